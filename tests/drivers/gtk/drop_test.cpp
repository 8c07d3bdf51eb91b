// Files dragged onto a window from another GTK 4 program, against real GTK 4
// under Xvfb: the other program (tests/support/gui/drag_source.c, run by the
// case) offers one file the way GTK 4 applications do, as a URI list and as
// plain text, or in one of those alone; the pointer (xdotool) drags it onto
// the window. One process per test case.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "support/GtkInput.h"
#include "support/GtkWatchdog.h"
#include "support/GtkWindowTest.h"
#include "support/gui/Pointer.h"

extern char** environ;

using jxgui::pumpUntil;

namespace {

struct Drop {
    std::string path;
    int32_t window;
};
std::vector<Drop> gDrops;
void recordDrop(const char* path, int32_t window, int32_t, int32_t) { gDrops.push_back({path, window}); }

// The other program, its output read as it comes.
struct Source {
    pid_t pid = -1;
    int out = -1;
    std::string said;
    bool start(const char* mode, const char* path) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        char* argv[] = {const_cast<char*>(JX_DRAG_SOURCE), const_cast<char*>(mode), const_cast<char*>(path), nullptr};
        const int r = posix_spawn(&pid, JX_DRAG_SOURCE, &fa, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&fa);
        close(fds[1]);
        out = fds[0];
        fcntl(out, F_SETFL, O_NONBLOCK);
        return r == 0;
    }
    // Whether it said `word` (a line of its own) by now.
    bool saidIt(const std::string& word) {
        char buf[256];
        for (ssize_t n; (n = read(out, buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
        return said.find(word + "\n") != std::string::npos;
    }
    ~Source() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0) close(out);
    }
};

// What xdotool prints for `args`, without its line end.
std::string xdoOutput(const std::string& args) {
    std::string cmd = "timeout -k 5 " + std::to_string(jxgui::kXdoSeconds) + " xdotool " + args + " 2>/dev/null";
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return "";
    std::string s;
    char buf[128];
    while (fgets(buf, sizeof buf, f)) s += buf;
    pclose(f);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// Runs the main loop for `ms`: the drag's messages go both ways meanwhile.
void settle(int ms) {
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < due) jx_gtk_wait_event_ms(10);
}

struct Offer {
    const char* name;
    const char* mode;  // drag_source.c's first argument
    bool arrives;      // the file reaches the application's file drop handler
};

const Offer kOffers[] = {
    {"a URI list and plain text, as GTK 4 applications offer a file", "both", true},
    {"a URI list alone", "uri", true},
    {"plain text alone, which names no file", "text", false},
};

class GtkDrop : public jxgui::GtkWindowTest<> {
protected:
    GtkDrop() : GtkWindowTest("drop", 360, 300) {}
    void SetUp() override {
        GtkWindowTest::SetUp();
        gDrops.clear();
        app->setFileDropHandler(JXApplication::DropHandler(&recordDrop));
    }
    void TearDown() override {
        gDrops.clear();
        GtkWindowTest::TearDown();
    }
};

// The other program's window, moved beside this one; the pointer presses in
// it, drags in steps to the middle of this window and lets go there. The
// file offered as a URI list, with plain text or alone, reaches the file drop
// handler once, with its path; plain text alone reaches it not at all. Each
// case waits for the other program's word that its drag ended.
TEST_F(GtkDrop, AFileDraggedFromAnotherGtkProgramReachesTheFileDropHandler) {
    const char* path = "/tmp/jx drop \xC3\xA9t\xC3\xA9.txt";
    unsigned long xid = 0;
    int cx = 0, cy = 0, tx = 0, ty = 0;
    ASSERT_TRUE(jxgui::windowPoint(win, -1, 180, 150, &xid, &cx, &cy));
    ASSERT_TRUE(jxgui::screenPoint(xid, cx, cy, &tx, &ty));
    for (const Offer& o : kOffers) {
        SCOPED_TRACE(o.name);
        gDrops.clear();
        Source src;
        ASSERT_TRUE(src.start(o.mode, path));
        ASSERT_TRUE(pumpUntil([&] { return src.saidIt("shown"); }, 1000)) << "the other program never showed";
        const std::string other = xdoOutput("search --sync --name '^drag source$'");
        ASSERT_FALSE(other.empty());
        ASSERT_TRUE(jxgui::xdo("windowmove --sync " + other + " 440 40"));
        settle(100);
        const int sx = 440 + 80, sy = 40 + 60;
        ASSERT_TRUE(jxgui::xdo("mousemove --sync " + std::to_string(sx) + " " + std::to_string(sy)));
        settle(100);
        ASSERT_TRUE(jxgui::xdo("mousedown 1"));
        settle(100);
        const int steps = 12;
        for (int k = 1; k <= steps; ++k) {
            const int x = sx + (tx - sx) * k / steps, y = sy + (ty - sy) * k / steps;
            ASSERT_TRUE(jxgui::xdo("mousemove " + std::to_string(x) + " " + std::to_string(y)));
            settle(60);
        }
        for (int k = 1; k <= 3; ++k) {
            ASSERT_TRUE(jxgui::xdo("mousemove " + std::to_string(tx + k) + " " + std::to_string(ty)));
            settle(60);
        }
        ASSERT_TRUE(jxgui::xdo("mouseup 1"));
        // The drop is handled before the other program hears that its drag ended.
        EXPECT_TRUE(pumpUntil([&] { return src.saidIt("ended"); }, 1500)) << "the drag never ended";
        if (o.arrives) {
            ASSERT_EQ(gDrops.size(), 1u) << "the dragged file never reached the file drop handler";
            EXPECT_EQ(gDrops[0].path, path);
            EXPECT_EQ(gDrops[0].window, win);
        } else {
            EXPECT_TRUE(gDrops.empty()) << "plain text reached the file drop handler as " << gDrops[0].path;
        }
        // Out of the way of the next case's window.
        ASSERT_TRUE(jxgui::xdo("mousemove --sync 5 290"));
    }
}

}  // namespace
