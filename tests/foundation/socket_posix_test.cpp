// Socket behaviour under signals (POSIX builds), over 127.0.0.1 only.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <random>
#include <thread>

#include "foundation/Socket.h"
#include "foundation/String.h"

namespace {

void onSignal(int) {}

// Regression: a signal arriving during a wait ended the read as if the
// connection had failed.
TEST(SocketSignals, WaitSurvivesAnInterruptingSignal) {
    struct sigaction sa {};
    sa.sa_handler = onSignal;  // no SA_RESTART: the wait sees EINTR
    struct sigaction old {};
    ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);

    std::mt19937 rng(std::random_device{}());
    Ref<Socket> l;
    uint16_t port = 0;
    for (int i = 0; i < 50 && !l; ++i) {
        port = uint16_t(20000 + rng() % 30000);
        l = Socket::listenOn(String::withCString("127.0.0.1"), port);
    }
    ASSERT_TRUE(l);
    Ref<Socket> c = Socket::connectWithin(String::withCString("127.0.0.1"), port, 2000);
    ASSERT_TRUE(c);
    Ref<Socket> s = l->accept(2000);
    ASSERT_TRUE(s);

    pthread_t reader = pthread_self();
    std::thread poke([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        pthread_kill(reader, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        c->write("abcd", 4);
    });
    char buf[5] = {};
    bool ok = s->readExact(buf, 4, 1500);
    poke.join();
    sigaction(SIGUSR1, &old, nullptr);
    EXPECT_TRUE(ok);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_TRUE(s->isOpen());
}

}  // namespace
