// EventQueue on each build's mechanism, with real descriptors and threads.
// Timing checks are lower bounds or generous upper bounds; every wait is bounded.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/EventQueue.h"
#include "foundation/String.h"
#include "foundation/Thread.h"
#include "support/TestThreads.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

namespace {

// A descriptor the test can make readable: a pipe on POSIX, a loopback UDP
// socket on Windows (WSAPoll watches sockets only).
struct Readable {
#if defined(_WIN32)
    SOCKET s = INVALID_SOCKET;
    sockaddr_in addr{};
    Readable() {
        s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        int len = sizeof addr;
        getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    }
    ~Readable() { closesocket(s); }
    int64_t fd() const { return int64_t(s); }
    void makeReadable() { sendto(s, "x", 1, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr); }
    void drain() {
        char buf[16];
        recv(s, buf, sizeof buf, 0);
    }
#else
    int p[2] = {-1, -1};
    Readable() { EXPECT_EQ(pipe(p), 0); }
    ~Readable() {
        close(p[0]);
        close(p[1]);
    }
    int64_t fd() const { return p[0]; }
    void makeReadable() { EXPECT_EQ(write(p[1], "x", 1), 1); }
    void drain() {
        char c;
        EXPECT_EQ(read(p[0], &c, 1), 1);
    }
#endif
};

uint32_t elapsedMs(uint32_t startTicks) { return Time::ticksSince(startTicks) / 1000; }

class EventQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        q = EventQueue::make();
        ASSERT_TRUE(q);
    }
    Ref<EventQueue> q;
};

TEST_F(EventQueueTest, WakeBeforeWaitEndsOnlyTheNextWait) {
    q->wake();
    EXPECT_TRUE(q->wait(5000));  // true: ended by the wake, not by the time-out
    uint32_t t0 = Time::timerValue();
    EXPECT_FALSE(q->wait(40));
    EXPECT_GE(elapsedMs(t0), 30u);
}

TEST_F(EventQueueTest, SeveralWakesMergeIntoOneWait) {
    q->wake();
    q->wake();
    q->wake();
    EXPECT_TRUE(q->wait(5000));
    uint32_t t0 = Time::timerValue();
    EXPECT_FALSE(q->wait(50));
    EXPECT_GE(elapsedMs(t0), 40u);
}

TEST_F(EventQueueTest, TimeoutZeroOnlyLooks) {
    // A wait of 0 that blocked would never return here (nothing wakes it): the
    // test's own timeout would end it.
    EXPECT_FALSE(q->wait(0));
}

TEST_F(EventQueueTest, WakeFromAnotherThreadEndsAWait) {
    Ref<Job> job = make<Job>([this] {
        Thread::sleepMs(30);
        q->wake();
    });
    Ref<Thread> t = Thread::spawn(Thread::Entry(job.get(), &Job::run));
    ASSERT_TRUE(t->isValid());
    EXPECT_TRUE(q->wait(-1));  // returns only when woken
    EXPECT_TRUE(t->join());
}

TEST_F(EventQueueTest, WatchedDescriptorEndsTheWaitUntilUnwatched) {
    Readable r;
    ASSERT_TRUE(q->watch(r.fd()));
    EXPECT_FALSE(q->wait(0));
    r.makeReadable();
    EXPECT_TRUE(q->wait(5000));
    EXPECT_TRUE(q->wait(0));  // still readable: level-triggered
    q->unwatch(r.fd());
    EXPECT_FALSE(q->wait(0));
    r.drain();
}

TEST_F(EventQueueTest, NegativeDescriptorsAreRefused) {
    EXPECT_FALSE(q->watch(-1));
    q->unwatch(-1);
    q->wake();
    EXPECT_TRUE(q->wait(0));  // the queue still works
}

TEST_F(EventQueueTest, EverythingIsANoOpAfterClose) {
    Readable r;
    q->close();
    EXPECT_FALSE(q->wait(2000));
    EXPECT_FALSE(q->wait(-1));  // would block for ever if it waited
    EXPECT_FALSE(q->watch(r.fd()));
    q->wake();
    q->unwatch(r.fd());
    q->close();
    EXPECT_STREQ(String::withFormat("%@", q.get())->cString(), "<EventQueue>(0, 0, 0)");
}

#if defined(_WIN32)
TEST_F(EventQueueTest, SocketWatchedTwiceStaysWatchedAfterOneUnwatch) {
    Readable r;
    ASSERT_TRUE(q->watch(r.fd()));
    ASSERT_TRUE(q->watch(r.fd()));
    r.makeReadable();
    q->unwatch(r.fd());
    EXPECT_TRUE(q->wait(0));
    q->unwatch(r.fd());
    EXPECT_FALSE(q->wait(0));
    r.drain();
}
#else
TEST_F(EventQueueTest, DescriptorAlreadyWatchedIsRefused) {
    Readable r;
    EXPECT_TRUE(q->watch(r.fd()));
    EXPECT_FALSE(q->watch(r.fd()));
}

int openDescriptorCount() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

TEST(EventQueue, ReleasedWithoutCloseGivesItsDescriptorsBack) {
    int before = openDescriptorCount();
    for (int i = 0; i < 8; ++i) {
        Ref<EventQueue> q = EventQueue::make();
        ASSERT_TRUE(q);
        EXPECT_EQ(openDescriptorCount(), before + 2);
    }
    EXPECT_EQ(openDescriptorCount(), before);
}
#endif

TEST(EventQueue, DescriptionShowsTheDescriptorsAndOpenFlag) {
    Ref<EventQueue> q = EventQueue::make();
    ASSERT_TRUE(q);
    std::string d = String::withFormat("%@", q.get())->cString();
#if defined(_WIN32)
    EXPECT_EQ(d.rfind("<EventQueue>(0, ", 0), 0u) << d;  // no poll descriptor on Windows
#else
    EXPECT_EQ(d.rfind("<EventQueue>(", 0), 0u) << d;
    EXPECT_NE(d.find(", 1)"), std::string::npos) << d;
#endif
    Ref<EventQueue> byName = make<EventQueue>();
    EXPECT_STREQ(String::withFormat("%@", byName.get())->cString(), "<EventQueue>(0, 0, 0)");
    EXPECT_FALSE(byName->wait(-1));
    EXPECT_FALSE(byName->watch(0));
}

}  // namespace
