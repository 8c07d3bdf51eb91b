// What a program the application starts inherits: after the toolkit has kept
// settings, listened, connected, run its loop, listed a folder and copied a
// file, a child started with posix_spawn (as an application starts a helper
// program) holds its standard streams and nothing of the toolkit's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "bridge-gtk/jx_gtk.h"
#include "foundation/Callback.h"
#include "foundation/RunLoop.h"
#include "foundation/Socket.h"
#include "foundation/String.h"

extern char** environ;

namespace {

// Descriptor number -> what it refers to, as /proc lists it.
using Descriptors = std::map<int, std::string>;

Descriptors openInThisProcess() {
    Descriptors out;
    char link[4096];
    for (int fd = 0; fd < 1024; ++fd) {
        const std::string p = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = readlink(p.c_str(), link, sizeof link - 1);
        if (n > 0) out[fd] = std::string(link, size_t(n));
    }
    return out;
}

// The descriptors the child holds, from its own "ls -l /proc/self/fd" (its
// standard output goes to a file; nothing else is passed to it on purpose).
Descriptors openInAChild(const std::string& listing) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, listing.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char* argv[] = {const_cast<char*>("ls"), const_cast<char*>("-l"), const_cast<char*>("/proc/self/fd"), nullptr};
    pid_t pid = -1;
    const int r = posix_spawnp(&pid, "ls", &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    Descriptors out;
    if (r != 0) return out;
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        const size_t arrow = line.find(" -> ");
        if (arrow == std::string::npos) continue;
        const size_t start = line.rfind(' ', arrow - 1);
        out[std::atoi(line.substr(start + 1, arrow - start - 1).c_str())] = line.substr(arrow + 4);
    }
    return out;
}

TEST(ChildDescriptors, AStartedProgramInheritsNoneOfTheToolkitsDescriptors) {
    char tmpl[] = "/tmp/jx-inherit-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    setenv("JX_GTK_SETTINGS_DIR", dir.c_str(), 1);
    // Whatever the test runner handed this process is not the toolkit's.
    const Descriptors before = openInThisProcess();

    // Settings: a saved domain keeps a descriptor on its file; a read keeps one too.
    ASSERT_TRUE(jx_gtk_setting_set("Leak", "k", "v"));
    ASSERT_TRUE(jx_gtk_setting_set("Read", "k", "v"));
    char value[16];
    {
        std::ofstream(dir + "/Read.conf") << "[settings]\nk=w\n";  // replaced: the next read reopens it
    }
    ASSERT_TRUE(jx_gtk_setting_get("Read", "k", value, sizeof value));
    // A listening socket, and both ends of a connection.
    std::mt19937 rng(std::random_device{}());
    Ref<Socket> listener;
    uint16_t port = 0;
    for (int i = 0; i < 50 && !listener; ++i) {
        port = uint16_t(20000 + rng() % 30000);
        listener = Socket::listenOn(String::withCString("127.0.0.1"), port);
    }
    ASSERT_TRUE(listener);
    Ref<Socket> client = Socket::connectWithin(String::withCString("127.0.0.1"), port, 5000);
    ASSERT_TRUE(client);
    Ref<Socket> served = listener->accept(5000);
    ASSERT_TRUE(served);
    // The run loop and its wake-up.
    Ref<RunLoop> loop = RunLoop::main();
    bool ran = false;
    loop->post(makeBlock<void()>([&] { ran = true; }).get());
    loop->runPending();
    ASSERT_TRUE(ran);
    // A listing and a copy.
    char listing[4096];
    ASSERT_GE(jx_posix_listdir(dir.c_str(), listing, sizeof listing), 1);
    ASSERT_TRUE(jx_posix_copy((dir + "/Leak.conf").c_str(), (dir + "/Copy.conf").c_str()));

    const Descriptors now = openInThisProcess();
    const Descriptors child = openInAChild(dir + "/child-fds.txt");
    ASSERT_FALSE(child.empty()) << "the child listed nothing";
    std::string inherited;
    for (const auto& [fd, target] : child) {
        if (fd <= 2) continue;
        const auto was = before.find(fd);
        if (was != before.end() && was->second == target) continue;  // the runner's
        const auto ours = now.find(fd);
        if (ours != now.end() && ours->second == target) inherited += std::to_string(fd) + " -> " + target + "\n";
    }
    EXPECT_EQ(inherited, "") << "the child inherited these of the toolkit's descriptors";

    unsetenv("JX_GTK_SETTINGS_DIR");
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
