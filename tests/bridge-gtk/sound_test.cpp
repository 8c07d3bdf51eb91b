// Sound output: without a server the call answers 0 at once; against a real
// PulseAudio started here (null sink, private runtime folder) the samples
// reach the sink, recorded from its monitor with parec.
//
// Sections: fixture · without a server · with a real server.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bridge-gtk/jx_gtk.h"

extern char** environ;

namespace {

// ---- fixture ------------------------------------------------------------------------------
// Polls `done` until it holds; the bound only ends a hang, it decides nothing.
template <typename F>
bool waitFor(F done) {
    for (int i = 0; i < 30000; ++i) {
        if (done()) return true;
        struct timespec ts = {0, 1000000};
        nanosleep(&ts, nullptr);
    }
    return done();
}

// A read of the recorder's pipe that waits at most kReadMs for bytes: a
// recorder that stalls fails the case in seconds (-1, errno ETIMEDOUT).
constexpr int kReadMs = 20000;
ssize_t readWithin(int fd, void* buf, size_t n) {
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, kReadMs);
    if (ready == 0) errno = ETIMEDOUT;
    return ready > 0 ? read(fd, buf, n) : -1;
}

pid_t spawn(const std::vector<std::string>& args, int stdoutFd = -1) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&fa, stdoutFd, 1);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Asks pid to end; one that has not ended 10 s later is killed.
void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > due) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return;
        }
        struct timespec ts = {0, 5000000};
        nanosleep(&ts, nullptr);
    }
}

// A PulseAudio server of this test's own, with a null sink, in a temporary
// runtime folder; the process's client settings point at it.
class PulseServer : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/jx-pulse-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        socket = dir + "/pulse/native";
        setenv("HOME", dir.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir + "/.config").c_str(), 1);
        setenv("PULSE_RUNTIME_PATH", (dir + "/pulse").c_str(), 1);
        setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
        server = spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "-L", "module-null-sink", "-L",
                        "module-native-protocol-unix"});
        if (server <= 0) GTEST_SKIP() << "pulseaudio is not installed (scripts/deps/test-sound.txt)";
        // The socket's file appears when the server binds it, before it
        // listens: a client connecting in between is refused.
        ASSERT_TRUE(waitFor([&] { return accepts() || waitpid(server, nullptr, WNOHANG) != 0; }));
        ASSERT_TRUE(accepts()) << "the server did not start";
    }
    // Whether the server takes a connection on its socket now.
    bool accepts() const {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (socket.size() >= sizeof addr.sun_path) return false;
        std::memcpy(addr.sun_path, socket.c_str(), socket.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
        close(fd);
        return ok;
    }
    void TearDown() override {
        stop(recorder);
        if (pipeFd >= 0) close(pipeFd);
        stop(server);
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    // Starts parec on the null sink's monitor (mono, 16-bit, 44100 Hz) and
    // waits for its first bytes: from then on everything played is recorded.
    void record() {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        recorder = spawn({"parec", "-d", "null.monitor", "--raw", "--format=s16le", "--channels=1", "--rate=44100",
                          "--latency-msec=20"},
                         fds[1]);
        close(fds[1]);
        pipeFd = fds[0];
        ASSERT_GT(recorder, 0);
        int16_t first[64];
        ASSERT_GT(readWithin(pipeFd, first, sizeof first), 0) << "parec recorded nothing: " << std::strerror(errno);
    }
    // Reads the recording until `run` samples in a row equal `value`, or at
    // most `maxSamples` samples; whether the run was found.
    bool heard(int16_t value, int run, size_t maxSamples) {
        int streak = 0;
        size_t seen = 0;
        int16_t buf[4096];
        size_t carry = 0;
        uint8_t* bytes = reinterpret_cast<uint8_t*>(buf);
        while (seen < maxSamples) {
            const ssize_t r = readWithin(pipeFd, bytes + carry, sizeof buf - carry);
            if (r <= 0) return false;
            const size_t total = carry + static_cast<size_t>(r);
            const size_t n = total / 2;
            for (size_t i = 0; i < n; ++i) {
                streak = (buf[i] >= value - 1 && buf[i] <= value + 1) ? streak + 1 : 0;
                if (streak >= run) return true;
            }
            seen += n;
            carry = total % 2;
            if (carry) bytes[0] = bytes[total - 1];
        }
        return false;
    }
    // Reads the recording until a second has passed without `value` after it
    // was heard, or at most `maxSamples` samples; how many samples held it.
    size_t samplesOf(int16_t value, size_t maxSamples) {
        size_t count = 0, seen = 0, quiet = 0;
        int16_t buf[4096];
        size_t carry = 0;
        uint8_t* bytes = reinterpret_cast<uint8_t*>(buf);
        while (seen < maxSamples && (count == 0 || quiet < 44100)) {
            const ssize_t r = readWithin(pipeFd, bytes + carry, sizeof buf - carry);
            if (r <= 0) break;
            const size_t total = carry + static_cast<size_t>(r);
            const size_t n = total / 2;
            for (size_t i = 0; i < n; ++i) {
                const bool is = buf[i] >= value - 1 && buf[i] <= value + 1;
                count += is;
                quiet = is ? 0 : quiet + 1;
            }
            seen += n;
            carry = total % 2;
            if (carry) bytes[0] = bytes[total - 1];
        }
        return count;
    }
    std::string dir, socket;
    pid_t server = -1, recorder = -1;
    int pipeFd = -1;
};

// ---- without a server ---------------------------------------------------------------------------
TEST(SoundNoServer, InvalidArgumentsAnswerZeroWithoutLoadingAnything) {
    const bool loadedBefore = dlopen("libpulse-simple.so.0", RTLD_LAZY | RTLD_NOLOAD) != nullptr;
    int16_t pcm[4] = {1, 2, 3, 4};
    EXPECT_EQ(jx_gtk_audio_play(pcm, 0, 44100), 0);
    EXPECT_EQ(jx_gtk_audio_play(pcm, 4, 0), 0);
    EXPECT_EQ(jx_gtk_audio_play(pcm, -1, 44100), 0);
    EXPECT_EQ(jx_gtk_audio_play(nullptr, 4, 44100), 0);
    if (!loadedBefore) {
        EXPECT_EQ(dlopen("libpulse-simple.so.0", RTLD_LAZY | RTLD_NOLOAD), nullptr);
    }
    EXPECT_EQ(jx_gtk_audio_playing(), 0);
}

TEST(SoundNoServer, MissingServerIsAQuietFalseEveryTime) {
    char tmpl[] = "/tmp/jx-nopulse-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    setenv("HOME", tmpl, 1);
    setenv("XDG_RUNTIME_DIR", tmpl, 1);
    setenv("PULSE_SERVER", (std::string("unix:") + tmpl + "/no-such-socket").c_str(), 1);
    std::vector<int16_t> pcm(4410, 1000);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(jx_gtk_audio_play(pcm.data(), static_cast<int>(pcm.size()), 44100), 0);
    EXPECT_EQ(jx_gtk_audio_playing(), 0);
    std::system((std::string("rm -rf '") + tmpl + "'").c_str());
}

// ---- with a real server -----------------------------------------------------------------------------
TEST_F(PulseServer, PlayedSamplesReachTheSinkAndTheCountFollowsPlayback) {
    record();
    // A constant level survives mixing unchanged: easy to find in the recording.
    std::vector<int16_t> pcm(22050, 12000);
    ASSERT_EQ(jx_gtk_audio_play(pcm.data(), static_cast<int>(pcm.size()), 44100), 1);
    std::fill(pcm.begin(), pcm.end(), int16_t(0));  // the bridge has its own copy
    EXPECT_EQ(jx_gtk_audio_playing(), 1);
    EXPECT_TRUE(heard(12000, 10000, 44100 * 20)) << "the note never reached the sink";
    EXPECT_TRUE(waitFor([] { return jx_gtk_audio_playing() == 0; }));
}

TEST_F(PulseServer, SoundsStartedBackToBackPlayTogether) {
    std::vector<int16_t> pcm(44100, 500);
    ASSERT_EQ(jx_gtk_audio_play(pcm.data(), static_cast<int>(pcm.size()), 44100), 1);
    ASSERT_EQ(jx_gtk_audio_play(pcm.data(), static_cast<int>(pcm.size()), 44100), 1);
    EXPECT_EQ(jx_gtk_audio_playing(), 2);
    EXPECT_TRUE(waitFor([] { return jx_gtk_audio_playing() == 0; }));
}

// Once the server has answered, a sound is handed to its thread and the call
// returns without waiting for the server: here the server is stopped
// (SIGSTOP) while the program plays, and the call returns before it is let go
// again. The sound still plays whole once it runs. The helper only ends a
// call that waits for the server: it lets the server go 10 s on.
TEST_F(PulseServer, APlayReturnsWithoutWaitingForTheServerAndTheSoundPlaysWhole) {
    record();
    std::vector<int16_t> first(441, 300);
    ASSERT_EQ(jx_gtk_audio_play(first.data(), static_cast<int>(first.size()), 44100), 1);
    ASSERT_TRUE(waitFor([] { return jx_gtk_audio_playing() == 0; }));
    ASSERT_EQ(kill(server, SIGSTOP), 0);
    std::atomic<bool> resumed{false}, returned{false};
    std::thread helper([&] {
        for (int i = 0; i < 1000 && !returned; ++i) usleep(10000);
        resumed = true;
        kill(server, SIGCONT);
    });
    std::vector<int16_t> pcm(22050, 9000);  // half a second
    const int started = jx_gtk_audio_play(pcm.data(), static_cast<int>(pcm.size()), 44100);
    const bool beforeResume = !resumed;
    returned = true;
    helper.join();
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(beforeResume) << "the call waited for the server";
    // The monitor misses the first few hundredths of a second of a new stream
    // (what the server mixed again when it came): 2 to 4 % here, with or
    // without the stop.
    const size_t got = samplesOf(9000, 44100 * 30);
    EXPECT_GE(got, pcm.size() * 95 / 100) << "the sound did not play whole";
    EXPECT_LE(got, pcm.size());
    EXPECT_TRUE(waitFor([] { return jx_gtk_audio_playing() == 0; }));
}

// A program that quits while its sound plays ends at once: the sound's thread
// does not hold the process. The child plays a minute-long sound and returns
// from main; the bound only ends a child that hangs.
TEST_F(PulseServer, QuittingWhileASoundPlaysEndsAtOnce) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::vector<int16_t> pcm(44100 * 60, 4000);
        const int a = jx_gtk_audio_play(pcm.data(), static_cast<int>(pcm.size()), 44100);
        const int b = jx_gtk_audio_play(pcm.data(), static_cast<int>(pcm.size()), 44100);
        exit(a == 1 && b == 1 && jx_gtk_audio_playing() >= 1 ? 0 : 3);
    }
    int status = -1;
    const bool ended = waitFor([&] { return waitpid(child, &status, WNOHANG) == child; });
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    EXPECT_TRUE(ended) << "the process went on while its sound played";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(PulseServer, RateTheServerRejectsAnswersZeroAndLaterCallsTryAgain) {
    std::vector<int16_t> pcm(441, 500);
    EXPECT_EQ(jx_gtk_audio_play(pcm.data(), static_cast<int>(pcm.size()), 10000000), 0);
    EXPECT_EQ(jx_gtk_audio_playing(), 0);
    EXPECT_EQ(jx_gtk_audio_play(pcm.data(), static_cast<int>(pcm.size()), 44100), 1);
    EXPECT_TRUE(waitFor([] { return jx_gtk_audio_playing() == 0; }));
}

}  // namespace
