/*
 * Drives the static Log functions and the named channels, then checks the result at three places:
 * text on standard output, calls on an installed sink, and lines handed to monitors. A line must
 * pass its channel's minimum and the global one before it reaches the sink and the monitors.
 * Levels run from 0 for debug through info and warning to 3 for error. Logger, global minimum,
 * monitor list and channels are state shared by the whole process. The fixture resets the first
 * two, so a test that adds monitors or raises a channel's level has to undo that itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Log.h"
#include "foundation/String.h"
#include "foundation/console_capture.h"
#include "support/TestText.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// A sink that records what it is handed; with or without its own debug.
struct RecordingSink : Object, Logger {
    JX_CLASS(RecordingSink, Object)
public:
    // Each entry starts with a letter for the method that was called, so a line routed to the
    // wrong method fails the comparison. The text already carries the subsystem prefix, as in "W
    // strict: kept".
    std::vector<std::string> lines;
    void error(const String* l) override { lines.push_back(std::string("E ") + l->cString()); }
    void warning(const String* l) override { lines.push_back(std::string("W ") + l->cString()); }
    void info(const String* l) override { lines.push_back(std::string("I ") + l->cString()); }
    void debug(const String* l) override { lines.push_back(std::string("D ") + l->cString()); }
};

// Still inherits a working debug(). What sets it apart is its class definition below, which
// declares only the required logger operations, so Log has to go by that declaration and not by
// the C++ override.
struct SinkWithoutDebug : RecordingSink {
    JX_CLASS(SinkWithoutDebug, RecordingSink)
};

// Watches lines as a monitor does.
struct Watcher : Object {
    // Entries read subsystem|level|message, for example "net|3|down". A line sent without a
    // channel has nothing before the first bar.
    std::vector<std::string> seen;
    void saw(const String* subsystem, uint8_t level, const String* message) {
        seen.push_back(std::string(subsystem->cString()) + "|" + std::to_string(level) + "|" + message->cString());
    }
    // Builds a new Monitor on each call. Removal works with such a fresh one because a monitor is
    // matched by its object and method.
    Log::Monitor monitor() { return Log::Monitor(this, &Watcher::saw); }
};

}  // namespace

JX_DEFINE_CLASS(RecordingSink, Object, {Protocol::Logger, JX_OP_LOGGER_ALL})
JX_DEFINE_CLASS(SinkWithoutDebug, RecordingSink, {Protocol::Logger, JX_OP_LOGGER_REQUIRED})

namespace {


// Each test starts from the default settings with a fresh console sink (its
// terminal check is cached per sink).
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setLogger(make<ConsoleLogger>());
        Log::setMinLevel(1);
    }
    // Keeps a recording or null sink, or a changed minimum, from leaking into whatever runs next.
    void TearDown() override {
        Log::setLogger(make<ConsoleLogger>());
        Log::setMinLevel(1);
    }
};

TEST_F(LogTest, ConsoleLinesThroughAPipeAreExactAndUncoloured) {
    Ref<LogChannel> net = Log::forSubsystem(S("net"));
    const std::string out = captureStdout([&] {
        // The fixture's minimum of 1 drops level 0, in the plain and the formatted form alike.
        Log::debug(S("hidden"));
        Log::debug("hidden %d", 1);
        Log::info(S("ready"));
        net->error(S("down"));
        net->warning("retry %d of %d", 2, 3);
        Log::error("code %d", 7);
        Log::setMinLevel(0);
        Log::debug(S("shown"));
        net->debug("n=%d", 4);
    });
    EXPECT_EQ(out,
              "ready\n"
              "error: net: down\n"
              "warning: net: retry 2 of 3\n"
              "error: code 7\n"
              "debug: shown\n"
              "debug: net: n=4\n");
}

TEST_F(LogTest, EmptySubsystemAddsNoPrefix) {
    const std::string out = captureStdout([] {
        Log::forSubsystem(S(""))->info(S("plain"));
        // A null subsystem behaves like an empty one: the level word is printed, but no name.
        Log::_send(nullptr, 2, S("bare"));
        Log::_send(S("x"), 1, nullptr);  // a null message is dropped
    });
    EXPECT_EQ(out, "plain\nwarning: bare\n");
}

TEST_F(LogTest, ChannelsAreOnePerNameAndKeepTheirLevel) {
    Ref<String> name = S("ui");
    Ref<LogChannel> a = Log::forSubsystem(name);
    EXPECT_STREQ(a->description()->cString(), "<LogChannel>(0)");
    a->setMinLevel(2);
    name->setCString("changed");  // the channel keeps its own name
    // A new String with the same content must find the channel, although the String it was created
    // with now reads "changed".
    Ref<LogChannel> b = Log::forSubsystem(S("ui"));
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(b->minLevel(), 2);
    EXPECT_STREQ(b->subsystem()->cString(), "ui");
    EXPECT_NE(Log::forSubsystem(S("UI")).get(), a.get());
    // Lowers the level again so that later users of this channel do not lose their info lines.
    a->setMinLevel(0);
}

TEST_F(LogTest, LevelFilteringTable) {
    auto sink = make<RecordingSink>();
    Log::setLogger(sink);
    Ref<LogChannel> strict = Log::forSubsystem(S("strict"));
    Ref<LogChannel> loose = Log::forSubsystem(S("loose"));
    strict->setMinLevel(2);
    loose->setMinLevel(0);

    // With the global minimum at 0, only the channel's own minimum of 2 can stop the info line (1
    // < 2).
    Log::setMinLevel(0);
    strict->info(S("dropped by the channel"));
    strict->warning(S("kept"));
    // Now the roles are swapped: the channel lets level 0 through and the global minimum of 1
    // stops it.
    Log::setMinLevel(1);
    loose->debug(S("dropped by the global minimum"));
    loose->debug("also %s", "dropped");
    loose->info(S("kept"));
    // A level beyond 3 is still delivered, through the sink's error method.
    Log::_send(nullptr, 7, S("above error"));
    // A minimum of 4 silences even errors, which are level 3.
    Log::setMinLevel(4);
    Log::error(S("below the minimum"));

    const std::vector<std::string> want = {"W strict: kept", "I loose: kept", "E above error"};
    EXPECT_EQ(sink->lines, want);
    strict->setMinLevel(0);
}

TEST_F(LogTest, SinkWithoutDebugGetsDebugLinesAsInfo) {
    auto plain = make<SinkWithoutDebug>();
    Log::setLogger(plain);
    Log::setMinLevel(0);
    Log::debug(S("d"));
    EXPECT_EQ(plain->lines, std::vector<std::string>{"I d"});

    auto full = make<RecordingSink>();
    Log::setLogger(full);
    Log::debug(S("d"));
    EXPECT_EQ(full->lines, std::vector<std::string>{"D d"});
}

TEST_F(LogTest, DefaultSinkIsAConsoleLoggerAndNullMeansNone) {
    Ref<Object> sink = Log::logger();
    ASSERT_NE(jxCast<ConsoleLogger>(sink.get()), nullptr);
    EXPECT_EQ(Log::logger().get(), sink.get());

    auto w = make<Watcher>();
    Log::addMonitor(w->monitor());
    // Without a sink nothing is printed, yet monitors must go on receiving lines.
    Log::setLogger(nullptr);
    EXPECT_EQ(Log::logger().get(), nullptr);
    const std::string out = captureStdout([] { Log::info(S("to monitors only")); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(w->seen, std::vector<std::string>{"|1|to monitors only"});
    Log::removeMonitor(w->monitor());
}

TEST_F(LogTest, MonitorsSeeSubsystemLevelAndBareMessage) {
    Log::setLogger(make<RecordingSink>());
    auto w = make<Watcher>();
    Log::addMonitor(w->monitor());
    Log::forSubsystem(S("net"))->error(S("down"));
    Log::info(S("direct"));
    // Monitors get the name and the message apart, where a sink would get "net: down" as one text.
    const std::vector<std::string> want = {"net|3|down", "|1|direct"};
    EXPECT_EQ(w->seen, want);
    Log::removeMonitor(w->monitor());
}

TEST_F(LogTest, RemovingAMonitorAddedTwiceRemovesOnlyTheFirst) {
    Log::setLogger(nullptr);
    auto w = make<Watcher>();
    Log::addMonitor(w->monitor());
    Log::addMonitor(w->monitor());
    Log::info(S("a"));
    // Two registrations mean two deliveries of "a". After one removal "b" arrives once, which
    // makes three.
    EXPECT_EQ(w->seen.size(), 2u);
    Log::removeMonitor(w->monitor());
    Log::info(S("b"));
    EXPECT_EQ(w->seen.size(), 3u);
    Log::removeMonitor(w->monitor());
    Log::removeMonitor(w->monitor());  // none left: nothing happens
    Log::info(S("c"));
    EXPECT_EQ(w->seen.size(), 3u);
}

TEST_F(LogTest, DeadMonitorIsDroppedAndThoseBehindItStillReceive) {
    Log::setLogger(nullptr);
    auto before = make<Watcher>();
    auto gone = make<Watcher>();
    auto after = make<Watcher>();
    Log::addMonitor(before->monitor());
    Log::addMonitor(gone->monitor());
    Log::addMonitor(after->monitor());
    Log::Monitor goneMonitor = gone->monitor();
    // Drops the test's reference to the middle watcher while its registration still stands between
    // two live ones.
    gone = nullptr;
    Log::info(S("x"));
    EXPECT_EQ(before->seen.size(), 1u);
    EXPECT_EQ(after->seen.size(), 1u);
    Log::removeMonitor(before->monitor());
    Log::removeMonitor(after->monitor());
}

// A monitor that removes itself while the line is being handed out.
struct SelfRemover : Object {
    int calls = 0;
    void saw(const String*, uint8_t, const String*) {
        ++calls;
        Log::removeMonitor(Log::Monitor(this, &SelfRemover::saw));
    }
};

TEST_F(LogTest, MonitorRemovingItselfDoesNotMakeTheNextOneMissTheLine) {
    Log::setLogger(nullptr);
    auto self = make<SelfRemover>();
    auto w = make<Watcher>();
    Log::addMonitor(Log::Monitor(self.get(), &SelfRemover::saw));
    Log::addMonitor(w->monitor());
    Log::info(S("x"));
    Log::info(S("y"));
    // The first line removes entry 0 during delivery. If that shifted the list under the loop, the
    // watcher behind it would miss "x".
    EXPECT_EQ(self->calls, 1);
    EXPECT_EQ(w->seen, (std::vector<std::string>{"|1|x", "|1|y"}));
    Log::removeMonitor(w->monitor());
}

// A monitor that removes another one and adds a third while a line is handed out.
struct Meddler : Object {
    // Plain pointers that own nothing; the test holds the references that keep both watchers
    // alive.
    Watcher* victim = nullptr;
    Watcher* newcomer = nullptr;
    void saw(const String*, uint8_t, const String*) {
        if (victim) Log::removeMonitor(victim->monitor());
        if (newcomer) Log::addMonitor(newcomer->monitor());
        // Makes the meddling happen once. Otherwise "y" would register the newcomer again, and the
        // single removal at the end of the test would leave one registration behind.
        victim = newcomer = nullptr;
    }
};

TEST_F(LogTest, MonitorsRemovedOrAddedDuringALineWaitForTheNextOne) {
    Log::setLogger(nullptr);
    auto meddler = make<Meddler>();
    auto victim = make<Watcher>(), newcomer = make<Watcher>(), tail = make<Watcher>();
    meddler->victim = victim.get();
    meddler->newcomer = newcomer.get();
    Log::addMonitor(Log::Monitor(meddler.get(), &Meddler::saw));
    Log::addMonitor(victim->monitor());
    Log::addMonitor(tail->monitor());
    Log::info(S("x"));
    // A removal counts at once, even for the line being handed out, while an addition counts from
    // the next line on.
    EXPECT_TRUE(victim->seen.empty());
    EXPECT_TRUE(newcomer->seen.empty());
    EXPECT_EQ(tail->seen, std::vector<std::string>{"|1|x"});
    Log::info(S("y"));
    EXPECT_EQ(newcomer->seen, std::vector<std::string>{"|1|y"});
    Log::removeMonitor(Log::Monitor(meddler.get(), &Meddler::saw));
    Log::removeMonitor(tail->monitor());
    Log::removeMonitor(newcomer->monitor());
}

TEST_F(LogTest, ConsoleLoggerDescription) {
    auto c = make<ConsoleLogger>();
    EXPECT_STREQ(c->description()->cString(), "<ConsoleLogger>(0, 0)");
    // Printed only for its effect: the first line makes the sink check its output, which turns the
    // second number from 0 to 1.
    captureStdout([&] { c->info(S("x")); });
    EXPECT_STREQ(c->description()->cString(), "<ConsoleLogger>(0, 1)");  // a pipe is no terminal
}

#if !defined(_WIN32)
// A pseudo-terminal on standard output: the colours and resets appear.
TEST_F(LogTest, ConsoleColoursOnlyOnATerminal) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // The slave side can be opened only after grantpt and unlockpt have succeeded.
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios t;
    tcgetattr(slave, &t);
    cfmakeraw(&t);  // no newline translation
    tcsetattr(slave, TCSANOW, &t);

    // Needs a sink that has not printed yet, since the terminal check is made once and kept.
    auto console = make<ConsoleLogger>();
    Log::setLogger(console);
    Log::setMinLevel(0);
    // Text still buffered must go to the old output before descriptor 1 is pointed at the
    // terminal.
    fflush(stdout);
    const int saved = dup(1);
    dup2(slave, 1);
    Ref<LogChannel> net = Log::forSubsystem(S("net"));
    net->error(S("down"));
    Log::warning(S("w"));
    Log::info(S("i"));
    Log::debug(S("d"));
    // Restored before any check, so that test reports do not end up in the pseudo-terminal.
    dup2(saved, 1);
    close(saved);
    close(slave);

    std::string got;
    char buf[512];
    pollfd p{master, POLLIN, 0};
    // Reads until nothing arrives for 200 ms, or until read reports the end or an error because
    // the slave side is closed.
    while (poll(&p, 1, 200) > 0) {
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, size_t(n));
    }
    close(master);
    // Standard output is restored by now, so this is the answer the sink kept from its first line.
    EXPECT_TRUE(console->tty());
    EXPECT_EQ(got,
              "\x1b[31merror: net: down\x1b[0m\n"
              "\x1b[33mwarning: w\x1b[0m\n"
              "i\n"
              "\x1b[2mdebug: d\x1b[0m\n");
}
#endif

}  // namespace
