// Sockets over the loopback addresses only (127.0.0.1 and ::1). Every wait is
// bounded by a time-out and every loop by a count.
#include <gtest/gtest.h>

#if defined(_WIN32)
#  include <winsock2.h>
#  include <windows.h>
#else
#  include <fcntl.h>
#endif

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Data.h"
#include "foundation/Socket.h"
#include "foundation/String.h"

namespace {

using Clock = std::chrono::steady_clock;

long msSince(Clock::time_point t) {
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

std::string errorText() {
    Ref<SocketError> e = Socket::takeError();
    return e ? jxCStr(e->message()) : "(none)";
}

// A listening socket on a loopback address and a free port (a few random
// candidates are tried, so parallel test runs do not collide).
struct Listener {
    Ref<Socket> socket;
    uint16_t port = 0;
};

Listener listenLoopback(const char* address) {
    static std::mt19937 rng(std::random_device{}());
    Ref<String> a = String::withCString(address);
    for (int attempt = 0; attempt < 50; ++attempt) {
        uint16_t port = uint16_t(20000 + rng() % 30000);
        Ref<Socket> s = Socket::listenOn(a, port);
        if (s) return {s, port};
    }
    Socket::takeError();
    return {};
}

// A connected pair over the given loopback address: {client, server side}.
struct Pair {
    Ref<Socket> client, server;
};

Pair connectPair(const char* address) {
    Listener l = listenLoopback(address);
    if (!l.socket) return {};
    Ref<Socket> c = Socket::connectWithin(String::withCString(address), l.port, 2000);
    if (!c) return {};
    return {c, l.socket->accept(2000)};
}

class SocketLoopback : public ::testing::TestWithParam<const char*> {};

TEST_P(SocketLoopback, ConnectAcceptReadWrite) {
    Listener l = listenLoopback(GetParam());
    ASSERT_TRUE(l.socket) << "no loopback port";
    EXPECT_TRUE(l.socket->isOpen());
    Ref<Socket> client = Socket::connectWithin(String::withCString(GetParam()), l.port, 2000);
    ASSERT_TRUE(client) << errorText();
    client->setNoDelay();
    Ref<Socket> server = l.socket->accept(2000);
    ASSERT_TRUE(server);
    EXPECT_STREQ(jxCStr(server->peerAddress()), GetParam());
    EXPECT_NE(server->peerPort(), 0);
    EXPECT_STREQ(jxCStr(client->peerAddress()), GetParam());
    EXPECT_EQ(client->peerPort(), l.port);

    EXPECT_TRUE(client->writeString(String::withCString("hello")));
    char buf[6] = {};
    ASSERT_TRUE(server->readExact(buf, 5, 2000));
    EXPECT_STREQ(buf, "hello");
    EXPECT_TRUE(server->writeData(Data::withBytes("pong", 4)));
    ASSERT_TRUE(client->waitReadable(2000));
    Ref<Data> got = client->readAvailable(100);
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(got->bytes()), got->length()), "pong");
    // Nothing pending: a read answers 0 at once and keeps the connection (one
    // that blocked would wait for ever: nothing more is sent).
    EXPECT_EQ(client->read(buf, 5), 0);
    EXPECT_TRUE(client->isOpen());
    EXPECT_EQ(Socket::pendingError().get(), nullptr);
}

TEST_P(SocketLoopback, ClosedPeerEndsTheConnection) {
    Pair p = connectPair(GetParam());
    ASSERT_TRUE(p.client && p.server);
    p.client->writeString(String::withCString("last words"));
    p.client->close();
    char buf[64];
    std::string text;
    int32_t n = 0;
    for (int i = 0; i < 100 && p.server->waitReadable(2000); ++i) {
        n = p.server->read(buf, sizeof buf);
        if (n < 0) break;
        text.append(buf, size_t(n));
    }
    EXPECT_EQ(text, "last words");
    EXPECT_EQ(n, -1);
    EXPECT_FALSE(p.server->isOpen());
    EXPECT_EQ(p.server->fd(), -1);
    EXPECT_EQ(p.server->read(buf, 1), -1);
    EXPECT_EQ(p.server->readAvailable(10).get(), nullptr);
    EXPECT_FALSE(p.server->write("x", 1));
    EXPECT_EQ(Socket::pendingError().get(), nullptr);  // reported through results only
}

TEST_P(SocketLoopback, RefusedConnectionNamesHostAndPort) {
    Listener l = listenLoopback(GetParam());
    ASSERT_TRUE(l.socket);
    l.socket->close();  // nobody listens on the port any more
    Ref<Socket> s = Socket::connectWithin(String::withCString(GetParam()), l.port, 500);
    EXPECT_EQ(s.get(), nullptr);
    EXPECT_EQ(errorText(), std::string("cannot connect to ") + GetParam() + ":" + std::to_string(l.port));
}

TEST_P(SocketLoopback, ReadTimesOutWhenNothingArrives) {
    Pair p = connectPair(GetParam());
    ASSERT_TRUE(p.client && p.server);
    char buf[4];
    auto t0 = Clock::now();
    EXPECT_FALSE(p.server->readExact(buf, 4, 150));
    long took = msSince(t0);
    EXPECT_GE(took, 100);
    EXPECT_TRUE(p.server->isOpen());  // a time-out is not the end of the connection
    EXPECT_EQ(p.server->accept(0).get(), nullptr);  // not a listening socket
    EXPECT_EQ(Socket::pendingError().get(), nullptr);
}

TEST_P(SocketLoopback, LargeWriteArrivesWhole) {
    Pair p = connectPair(GetParam());
    ASSERT_TRUE(p.client && p.server);
    std::vector<uint8_t> out(3 << 20);
    for (size_t i = 0; i < out.size(); ++i) out[i] = uint8_t(i * 131 + (i >> 9));
    std::vector<uint8_t> in(out.size());
    bool readOk = false;
    std::thread reader([&] { readOk = p.server->readExact(in.data(), uint32_t(in.size()), 5000); });
    bool wrote = p.client->write(out.data(), uint32_t(out.size()));
    reader.join();
    EXPECT_TRUE(wrote);
    EXPECT_TRUE(readOk);
    EXPECT_TRUE(in == out);
}

TEST_P(SocketLoopback, PortInUseCannotBeListenedOnAgain) {
    Listener l = listenLoopback(GetParam());
    ASSERT_TRUE(l.socket);
    EXPECT_EQ(Socket::listenOn(String::withCString(GetParam()), l.port).get(), nullptr);
    EXPECT_EQ(errorText(), "cannot listen on the port");
}

// A program the application starts gets none of its sockets: the listening
// one, and both ends of a connection (made by connect and by accept).
TEST_P(SocketLoopback, SocketsAreKeptFromStartedPrograms) {
    Listener l = listenLoopback(GetParam());
    ASSERT_TRUE(l.socket) << errorText();
    Ref<Socket> c = Socket::connectWithin(String::withCString(GetParam()), l.port, 2000);
    ASSERT_TRUE(c) << errorText();
    Ref<Socket> s = l.socket->accept(2000);
    ASSERT_TRUE(s);
    const struct {
        const char* what;
        Socket* socket;
    } cases[] = {{"listening", l.socket.get()}, {"connected", c.get()}, {"accepted", s.get()}};
    for (const auto& k : cases) {
#if defined(_WIN32)
        DWORD flags = 0;
        ASSERT_TRUE(GetHandleInformation(reinterpret_cast<HANDLE>(k.socket->fd()), &flags)) << k.what;
        EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u) << k.what;
#else
        const int flags = fcntl(int(k.socket->fd()), F_GETFD);
        ASSERT_NE(flags, -1) << k.what;
        EXPECT_NE(flags & FD_CLOEXEC, 0) << k.what;
#endif
    }
}

INSTANTIATE_TEST_SUITE_P(Ipv4AndIpv6, SocketLoopback, ::testing::Values("127.0.0.1", "::1"));

TEST(Socket, FailuresWithoutTheNetwork) {
    EXPECT_EQ(Socket::connect(nullptr, 80).get(), nullptr);
    EXPECT_EQ(errorText(), "no host");
    EXPECT_EQ(Socket::listenOn(nullptr, 80).get(), nullptr);
    EXPECT_EQ(errorText(), "no host");
    // A 70-byte label is longer than any name may have, so it fails before
    // any lookup leaves the machine.
    std::string host(70, 'a');
    host += ".invalid";
    EXPECT_EQ(Socket::connectWithin(String::withCString(host.c_str()), 80, 500).get(), nullptr);
    EXPECT_EQ(errorText(), "cannot resolve the host '" + host + "'");
    EXPECT_EQ(Socket::takeError().get(), nullptr);  // taking clears the slot
}

TEST(Socket, ClosedSocketAnswersAtOnce) {
    Ref<Socket> s = make<Socket>();
    EXPECT_STREQ(jxCStr(s->description()), "<Socket>(-1, 0)");
    EXPECT_FALSE(s->isOpen());
    EXPECT_TRUE(s->waitReadable(10000));  // true without waiting
    char b[4];
    EXPECT_EQ(s->read(b, 4), -1);
    EXPECT_FALSE(s->write(b, 0));
    EXPECT_EQ(s->readAvailable(0).get(), nullptr);
    EXPECT_EQ(s->accept(10000).get(), nullptr);
    EXPECT_STREQ(jxCStr(s->peerAddress()), "");
    s->setNoDelay();
    s->close();
    s->close();
    EXPECT_STREQ(jxCStr(s->description()), "<Socket>(-1, 0)");
}

TEST(Socket, EmptyReadsAndWritesOnAnOpenSocket) {
    Pair p = connectPair("127.0.0.1");
    ASSERT_TRUE(p.client && p.server);
    char b[1];
    EXPECT_EQ(p.client->read(b, 0), 0);
    EXPECT_TRUE(p.client->write(b, 0));
    Ref<Data> none = p.client->readAvailable(0);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->length(), 0u);
    EXPECT_FALSE(p.client->writeString(nullptr));
    EXPECT_FALSE(p.client->writeData(nullptr));
    EXPECT_TRUE(p.client->isOpen());
    EXPECT_STREQ(jxCStr(p.client->description()),
                 jxCStr(String::withFormat("<Socket>(%d, 1)", int(int16_t(p.client->fd())))));
}

// Regression: each stored error leaked the one it replaced.
TEST(SocketErrorSlot, ReplacedErrorIsReleased) {
    Socket::connect(nullptr, 1);
    Weak<SocketError> first = Socket::pendingError().get();
    ASSERT_TRUE(first.get());
    Socket::listenOn(nullptr, 1);
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(errorText(), "no host");
}

// Regression: one slot shared by all threads handed errors across threads.
TEST(SocketErrorSlot, EachThreadHasItsOwn) {
    Socket::takeError();
    Weak<SocketError> other;
    std::string seenThere;
    std::thread t([&] {
        Socket::connect(nullptr, 1);
        other = Socket::pendingError().get();
        seenThere = jxCStr(Socket::pendingError()->message());
    });
    t.join();
    EXPECT_EQ(seenThere, "no host");
    EXPECT_EQ(Socket::pendingError().get(), nullptr);  // nothing leaked into this thread
    EXPECT_EQ(other.get(), nullptr);  // released when its thread ended
}

TEST(SocketErrorSlot, ErrorConformsToTheErrorProtocol) {
    Ref<SocketError> e = SocketError::withMessage("why");
    EXPECT_TRUE(_wqc_obj_conforms(e, Protocol::Error));
    EXPECT_STREQ(jxCStr(e->message()), "why");
    EXPECT_TRUE(Object::newInstanceOfClass(String::withCString("Socket")));
}

}  // namespace
