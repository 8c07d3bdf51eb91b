// Drags between a window and other GTK 4 programs, against real GTK 4 under
// Xvfb with real input (xdotool): files dragged onto a window from another
// program (the shared rows of tests/support/PointerContract.h; the other
// program, tests/support/gui/drag_source.c, run by the case, offers files
// the way GTK 4 applications do, as a URI list and as plain text, or the
// list alone, or plain text alone), and a native table's row dragged out
// onto another program (tests/support/gui/drop_target.c) or onto a native
// field of the window. One process per test case.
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
#include "support/PointerContract.h"
#include "support/gui/Pointer.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/views/JXTableView.h"

extern char** environ;

using jxgui::pumpUntil;

namespace {

using jxtest::DragInRow;

jxtest::DragInHeard gHeard;
void recordFile(const char* path, int32_t window, int32_t x, int32_t y) { gHeard.files.push_back({path, window, x, y}); }
void recordRow(const char* text, int32_t window, int32_t x, int32_t y) { gHeard.rows.push_back({text, window, x, y}); }

// The other program, its output read as it comes.
struct Source {
    pid_t pid = -1;
    int out = -1;
    std::string said;
    // Starts drag_source.c to offer `paths` and `text` as `mode` says.
    bool start(const char* mode, const std::string& text, const std::vector<std::string>& paths) {
        std::vector<const char*> args = {JX_DRAG_SOURCE, mode, text.c_str()};
        for (const std::string& p : paths) args.push_back(p.c_str());
        return run(args);
    }
    bool run(std::vector<const char*> args) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        std::vector<char*> argv;
        for (const char* a : args) argv.push_back(const_cast<char*>(a));
        argv.push_back(nullptr);
        const int r = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        close(fds[1]);
        out = fds[0];
        fcntl(out, F_SETFL, O_NONBLOCK);
        return r == 0;
    }
    // Whether it said `word` (a line of its own) by now.
    bool saidIt(const std::string& word) {
        read();
        return said.find(word + "\n") != std::string::npos;
    }
    // The rest of the first line it said starting with `word` and a space,
    // once it said it whole.
    bool saidLine(const std::string& word, std::string* rest) {
        read();
        const size_t at = said.find(word + " ");
        const size_t end = at == std::string::npos ? at : said.find('\n', at);
        if (end == std::string::npos) return false;
        *rest = said.substr(at + word.size() + 1, end - at - word.size() - 1);
        return true;
    }
    void read() {
        char buf[256];
        for (ssize_t n; (n = ::read(out, buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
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

// Presses at the screen point (sx, sy), drags in steps past GTK's threshold
// to (tx, ty), moves a little there and lets go, running the main loop
// meanwhile.
void dragInSteps(int sx, int sy, int tx, int ty) {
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
}

// How the other program offers the row: the files as a URI list, with
// their paths as plain text or alone; text alone as plain text.
const char* modeOf(const DragInRow& r) { return r.files.empty() ? "text" : r.withText ? "both" : "uri"; }

class GtkDrop : public jxgui::GtkWindowTest<>, public ::testing::WithParamInterface<DragInRow> {
protected:
    GtkDrop() : GtkWindowTest("drop", 360, 300) {}
    void SetUp() override {
        GtkWindowTest::SetUp();
        gHeard = {};
        app->setFileDropHandler(JXApplication::DropHandler(&recordFile));
        app->setItemDropHandler(JXApplication::DropHandler(&recordRow));
    }
    void TearDown() override {
        gHeard = {};
        GtkWindowTest::TearDown();
    }
};

// The other program's window, moved beside this one; the pointer presses in
// it, drags in steps to the middle of this window and lets go there. The
// files offered as a URI list, with plain text or alone, reach the file drop
// handler each once, with their paths; plain text alone reaches no handler.
// Each case waits for the other program's word that its drag ended.
TEST_P(GtkDrop, WhatIsDraggedInFromAnotherGtkProgramReachesItsHandler) {
    const DragInRow& row = GetParam();
    if (!(row.builds & jxtest::onGtk)) GTEST_SKIP() << row.name << ": " << row.whyNot;
    const std::vector<std::string> paths = jxtest::dragInPaths(row, "/tmp", '/');
    unsigned long xid = 0;
    int cx = 0, cy = 0, tx = 0, ty = 0;
    ASSERT_TRUE(jxgui::windowPoint(win, -1, 180, 150, &xid, &cx, &cy));
    ASSERT_TRUE(jxgui::screenPoint(xid, cx, cy, &tx, &ty));
    Source src;
    ASSERT_TRUE(src.start(modeOf(row), jxtest::dragInText(row, "/tmp", '/'), paths));
    ASSERT_TRUE(pumpUntil([&] { return src.saidIt("shown"); }, 1000)) << "the other program never showed";
    const std::string other = xdoOutput("search --sync --name '^drag source$'");
    ASSERT_FALSE(other.empty());
    ASSERT_TRUE(jxgui::xdo("windowmove --sync " + other + " 440 40"));
    settle(100);
    const int sx = 440 + 80, sy = 40 + 60;
    dragInSteps(sx, sy, tx, ty);
    if (::testing::Test::HasFatalFailure()) return;
    // The drop is handled before the other program hears that its drag ended.
    EXPECT_TRUE(pumpUntil([&] { return src.saidIt("ended"); }, 1500)) << "the drag never ended";
    jxtest::expectDragInHeard(row, paths, gHeard, win, 360, 300);
}

INSTANTIATE_TEST_SUITE_P(Offers, GtkDrop, ::testing::ValuesIn(jxtest::dragInRows()), jxtest::dragInRowName);

// ---- a row dragged out ----------------------------------------------------------------------
class GtkRowOut : public jxgui::GtkWindowTest<> {
protected:
    GtkRowOut() : GtkWindowTest("drop", 360, 300) {}
};

// A table whose rows carry a text of the program's choosing.
struct CarryingTable : JXTableView {
    std::string carried;
    const char* rowDragText(int32_t) override { return carried.c_str(); }
};

struct Names : Object, JXTableDataSource {
    int32_t numberOfRows(JXTableView*) override { return 3; }
    const char* valueForCell(JXTableView*, int32_t row, int32_t) override {
        static const char* const names[] = {"notes.txt", "plan.txt", "music"};
        return names[row];
    }
};

// `lines` lines of a log, about 64 bytes each, beyond ASCII too.
std::string logText(int lines) {
    std::string s;
    for (int i = 0; i < lines; ++i)
        s += "2026-12-18 05:30:" + std::to_string(i % 60) + " caf\xC3\xA9 entry " + std::to_string(i) +
             " of the day's log, and so on\n";
    return s;
}

std::string fnv(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    char out[32];
    std::snprintf(out, sizeof out, "%zu %016llx", s.size(), static_cast<unsigned long long>(h));
    return out;
}

// Presses on row 1 of `table`, drags in steps to the screen point (tx, ty)
// and lets go there.
void dragRowOut(int32_t win, JXTableView* table, int tx, int ty) {
    int rx = 0, ry = 0, sx = 0, sy = 0;
    unsigned long xid = 0;
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_row_point(win, table->index(), 1, &rx, &ry) != 0; }));
    ASSERT_TRUE(jxgui::windowPoint(win, -1, rx, ry, &xid, &sx, &sy));
    ASSERT_TRUE(jxgui::screenPoint(xid, sx, sy, &sx, &sy));
    dragInSteps(sx, sy, tx, ty);
}

struct Carried {
    const char* name;
    std::string text;
    bool asRow = false;  // read as the row it is, the way another program of ours reads it
};

// What the other program or the field gets is the row's text alone: no mark
// of the toolkit's own, every byte of it however long, and the window keeps
// running while the other program reads it. A program of ours, which reads
// it as a row (its own type), gets the same text.
TEST_F(GtkRowOut, ARowDraggedOutGivesTheOtherProgramOrAFieldItsTextAlone) {
    Ref<Names> names = make<Names>();
    Ref<CarryingTable> table = make<CarryingTable>();
    table->setDragsRows(true);
    root->addSubview(table, JXRect{10, 10, 300, 160});
    table->addColumn("Name", 200);
    table->setDataSource(names);
    table->reloadData();
    Ref<JXTextField> field = make<JXTextField>();
    root->addSubview(field, JXRect{10, 200, 300, 28});
    window->displayAll();
    ASSERT_TRUE(jx_gtk_has_control(win, table->index()));
    ASSERT_TRUE(jx_gtk_has_control(win, field->index()));
    const Carried carried[] = {
        {"a path", "/home/user/plan.txt"},
        {"a megabyte of text", logText(16000)},
        {"a path, read as a row", "/home/user/plan.txt", true},
        {"a megabyte of text, read as a row", logText(16000), true},
    };
    for (const Carried& c : carried) {
        SCOPED_TRACE(c.name);
        table->carried = c.text;
        Source target;
        ASSERT_TRUE(c.asRow ? target.run({JX_DROP_TARGET, "mime", "application/x-jaxtor-row"})
                            : target.run({JX_DROP_TARGET}));
        ASSERT_TRUE(pumpUntil([&] { return target.saidIt("shown"); }, 1000)) << "the other program never showed";
        const std::string other = xdoOutput("search --sync --name '^drop target$'");
        ASSERT_FALSE(other.empty());
        ASSERT_TRUE(jxgui::xdo("windowmove --sync " + other + " 440 40"));
        settle(100);
        dragRowOut(win, table.get(), 440 + 80, 40 + 60);
        if (HasFatalFailure()) return;
        std::string got, head;
        ASSERT_TRUE(pumpUntil([&] { return target.saidLine("got", &got); }, 5000))
            << "the other program got nothing; it said: " << target.said;
        ASSERT_TRUE(pumpUntil([&] { return target.saidLine("head", &head); }, 1000));
        EXPECT_EQ(got, fnv(c.text)) << "the other program got other bytes, starting \"" << head << "\"";
        ASSERT_TRUE(jxgui::xdo("mousemove --sync 5 290"));
    }
    // Onto the field of the window itself.
    table->carried = "/home/user/plan.txt";
    unsigned long xid = 0;
    int fx = 0, fy = 0;
    ASSERT_TRUE(jxgui::windowPoint(win, -1, 150, 214, &xid, &fx, &fy));
    ASSERT_TRUE(jxgui::screenPoint(xid, fx, fy, &fx, &fy));
    dragRowOut(win, table.get(), fx, fy);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(pumpUntil([&] { return std::string(field->text()) == table->carried; }, 3000))
        << "the field holds \"" << field->text() << "\"";
    table->removeFromSuperview();
    field->removeFromSuperview();
}

}  // namespace
