// The bridge's alerts and file, colour and font dialogs against real GTK 4
// under Xvfb, answered by their armed automatic answers, by a real Escape
// key, and nested inside each other. One process per test case.
//
// Sections: fixture · alerts · nested alerts · file dialogs · colour and
// font · watchdog.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "bridge-gtk/jx_gtk_menus.h"
#include "support/GtkInput.h"
#include "support/GtkWatchdog.h"

using jxgui::pumpUntil;

namespace {

// ---- fixture ----------------------------------------------------------------------------
void (*gOnFire)(int win, int node) = nullptr;
void onFire(int w, int n) {
    if (gOnFire) gOnFire(w, n);
}

class BridgeDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        gOnFire = nullptr;
        int sw = 0, sh = 0;
        ASSERT_TRUE(jx_gtk_boot(&sw, &sh)) << "no display";
        jx_gtk_test_watchdog(270000, 2);  // a lost key or click fails the case, just before CTest would stop it
        jx_gtk_set_control_fire(onFire);
        win = jx_gtk_window_create(0, 0, 320, 240);
        ASSERT_GT(win, 0);
        jx_gtk_window_open(win, 0, 0, 320, 240);
        jx_gtk_make_button(win, 1, 0, 0, 20, 20, "timer");
        sWin = win;
    }
    // A folder of this case's own with one file in it.
    std::string makeFile(const char* name) {
        char tmpl[] = "/tmp/jx-dialogs-XXXXXX";
        dir = mkdtemp(tmpl);
        const std::string path = dir + "/" + name;
        std::ofstream(path) << "x";
        return path;
    }
    void TearDown() override {
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }
    int win = 0;
    std::string dir;
    static int sWin;
};
int BridgeDialogs::sWin = 0;

// ---- alerts ------------------------------------------------------------------------------------

TEST_F(BridgeDialogs, AlertWithoutButtonsAnswersOneAtOnce) {
    EXPECT_EQ(jx_gtk_alert(win, "Nothing", "", 1), 1);
    EXPECT_EQ(jx_gtk_alert(win, "Nothing", nullptr, 1), 1);
    EXPECT_EQ(jx_gtk_test_alerts_open(), 0);
}

TEST_F(BridgeDialogs, ArmedAlertEndsWithItsCancelButton) {
    const struct {
        const char* buttons;
        int answer;
    } rows[] = {{"OK", 1}, {"OK|Cancel", 2}, {"Save|Don't Save|Cancel", 3}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.buttons);
        jx_gtk_alert_auto(20, 0);
        EXPECT_EQ(jx_gtk_alert(win, "Question", r.buttons, 1), r.answer);
    }
}

TEST_F(BridgeDialogs, FirstLineIsTheMessageAndTheOthersTheDetail) {
    struct Row {
        const char* lines;
        const char* message;
        const char* detail;
    };
    static const Row rows[] = {
        {"Title|First|Second", "Title", "First\nSecond"},
        {"Title", "Title", ""},
        {"100% done|", "100% done", ""},  // per cent signs show as written
        {"", "", ""},
        // A cut-short sequence shows as one U+FFFD, as the toolkit draws it.
        {"Caf\xE6\x97|na\xE6\x97ve", "Caf\xEF\xBF\xBD", "na\xEF\xBF\xBDve"},
    };
    static std::vector<std::pair<std::string, std::string>> seen;
    seen.clear();
    gOnFire = [](int, int) {
        ASSERT_TRUE(pumpUntil([] { return jx_gtk_test_alerts_open() == 1; }));
        char m[128], d[128];
        ASSERT_EQ(jx_gtk_test_alert_text(m, sizeof m, d, sizeof d), 1);
        seen.push_back({m, d});
    };
    for (const Row& r : rows) {
        jx_gtk_test_click_later(win, 1, 1);
        jx_gtk_alert_auto(30, 0);
        jx_gtk_alert(win, r.lines, "OK", 1);
    }
    ASSERT_EQ(seen.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(seen[i].first, rows[i].message) << i;
        EXPECT_EQ(seen[i].second, rows[i].detail) << i;
    }
    EXPECT_EQ(jx_gtk_test_alert_text(nullptr, 0, nullptr, 0), 0);
}

TEST_F(BridgeDialogs, EscapeAnswersTheLastButton) {
    // A lost Escape leaves the alert waiting: the watchdog cancels it and
    // the case fails.
    jxgui::GtkWatchdog dog(20000);
    gOnFire = [](int, int) {
        unsigned long xid = 0;
        ASSERT_TRUE(pumpUntil([&] { return (xid = jx_gtk_test_alert_xid()) != 0; }));
        ASSERT_TRUE(jxgui::xdo("windowfocus --sync " + std::to_string(xid)));
        ASSERT_TRUE(jxgui::pressKey("Escape"));
    };
    jx_gtk_test_click_later(win, 1, 1);
    EXPECT_EQ(jx_gtk_alert(win, "Close?", "OK|Cancel", 1), 2);
    dog.stop();
}

TEST_F(BridgeDialogs, ArmedShotCapturesTheAlert) {
    jx_gtk_alert_auto(20, 1);
    EXPECT_EQ(jx_gtk_alert(win, "Picture", "OK|Cancel", 1), 2);
    EXPECT_NE(jx_gtk_pixel(1, 1), -1);  // the shot holds the alert
}

// ---- nested alerts -----------------------------------------------------------------------------------
// An alert opened from a timer while another is up ends with its own answer,
// then the outer one with its own; the inner one never quits the outer's wait.
TEST_F(BridgeDialogs, AlertOpenedWhileAnotherIsUpEndsWithItsOwnAnswer) {
    static std::vector<std::string> order;
    order.clear();
    gOnFire = [](int, int) {
        ASSERT_TRUE(pumpUntil([] { return jx_gtk_test_alerts_open() == 1; }));
        jx_gtk_alert_auto(1, 0);
        const int inner = jx_gtk_alert(sWin, "Inner", "Yes|No|Maybe|Later", 1);
        order.push_back("inner " + std::to_string(inner));
        EXPECT_EQ(jx_gtk_test_alerts_open(), 1);
    };
    jx_gtk_test_click_later(win, 1, 1);
    jx_gtk_alert_auto(300, 0);  // due after the timer above, whatever the load
    const int outer = jx_gtk_alert(win, "Outer", "OK|Cancel", 1);
    order.push_back("outer " + std::to_string(outer));
    EXPECT_EQ(order, (std::vector<std::string>{"inner 4", "outer 2"}));
    EXPECT_EQ(jx_gtk_test_alerts_open(), 0);
}

// ---- file dialogs ---------------------------------------------------------------------------------

TEST_F(BridgeDialogs, ArmedOpenDialogAnswersThePath) {
    const std::string path = makeFile("chosen.txt");
    jx_gtk_dialog_auto(20, path.c_str(), 0, 0, 0, "", 0);
    char out[1024] = "untouched";
    ASSERT_EQ(jx_gtk_file_open("Open a file", dir.c_str(), out, sizeof out), 1);
    EXPECT_EQ(std::string(out), path);
    EXPECT_EQ(jx_gtk_dialog_auto_seen(), 1);
}

TEST_F(BridgeDialogs, CancelledDialogsAnswerZeroAndLeaveTheOutputsAlone) {
    const std::string path = makeFile("a.txt");
    char out[64] = "untouched";
    jx_gtk_dialog_auto(20, path.c_str(), 0, 0, 0, "", 1);
    EXPECT_EQ(jx_gtk_file_open(nullptr, nullptr, out, sizeof out), 0);
    EXPECT_EQ(jx_gtk_dialog_auto_seen(), 1);
    jx_gtk_dialog_auto(20, path.c_str(), 0, 0, 0, "", 1);
    EXPECT_EQ(jx_gtk_file_save("", "", "b.txt", out, sizeof out), 0);
    int r = -1, g = -1, b = -1;
    jx_gtk_dialog_auto(20, "", 255, 0, 0, "", 1);
    EXPECT_EQ(jx_gtk_pick_color(1, 2, 3, &r, &g, &b), 0);
    EXPECT_EQ(r, -1);
    EXPECT_STREQ(out, "untouched");
}

// An accepted dialog goes into GTK's recently used files: GTK names the
// application there, and warns on stderr when it has no name.
TEST_F(BridgeDialogs, AnAcceptedDialogPrintsNoWarning) {
    const std::string path = makeFile("chosen.txt");
    char log[] = "/tmp/jx-dialogs-stderr-XXXXXX";
    const int fd = mkstemp(log);
    ASSERT_GE(fd, 0);
    fflush(stderr);
    const int saved = dup(2);
    dup2(fd, 2);
    jx_gtk_dialog_auto(20, path.c_str(), 0, 0, 0, "", 0);
    char out[1024] = "";
    const int answered = jx_gtk_file_open("Open", dir.c_str(), out, sizeof out);
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    pumpUntil([&] { return std::chrono::steady_clock::now() > due; });  // what GTK does after the dialog
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(fd);
    std::ifstream in(log);
    const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(log);
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(std::string(out), path);
    EXPECT_EQ(printed.find("WARNING"), std::string::npos) << printed;
}

TEST_F(BridgeDialogs, SaveDialogAnswersTheFolderAndName) {
    makeFile("existing.txt");
    const std::string want = dir + "/new name.txt";
    jx_gtk_dialog_auto(20, want.c_str(), 0, 0, 0, "", 0);
    char out[1024] = "";
    ASSERT_EQ(jx_gtk_file_save("Save", dir.c_str(), "Untitled", out, sizeof out), 1);
    EXPECT_EQ(std::string(out), want);
}

// The file, colour and font dialogs sit over the window the user works in
// (the window manager keeps a dialog above the window it is transient for):
// the active window, whichever was opened first; inside a modal session,
// the session's window.
TEST_F(BridgeDialogs, DialogsSitOverTheActiveWindowOrTheSessionsWindow) {
    const int other = jx_gtk_window_create(400, 0, 320, 240);
    ASSERT_GT(other, 0);
    jx_gtk_window_open(other, 400, 0, 320, 240);
    const std::string path = makeFile("a.txt");
    char out[1024] = "";
    int r = 0, g = 0, b = 0;
    const struct {
        const char* what;
        int active, sessionOver, want;
    } cases[] = {
        {"the second window active", other, 0, other},
        {"the first window active", win, 0, win},
        {"a session's window over the active one", other, win, win},
    };
    // Each dialog runs with the window made active again: without a window
    // manager, the focus a closed dialog leaves goes to no chosen window.
    const std::function<int()> dialogs[] = {
        [&] { return jx_gtk_file_save("Save", dir.c_str(), "b.txt", out, sizeof out); },
        [&] { return jx_gtk_file_open("Open", dir.c_str(), out, sizeof out); },
        [&] { return jx_gtk_pick_color(1, 2, 3, &r, &g, &b); },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.sessionOver) jx_gtk_modal_begin(c.sessionOver, c.active);
        for (size_t i = 0; i < std::size(dialogs); ++i) {
            SCOPED_TRACE("dialog " + std::to_string(i));
            ASSERT_TRUE(jxgui::focusWindow(c.active));
            ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_active_window() == c.active; }));
            jx_gtk_dialog_auto(20, path.c_str(), 255, 0, 0, "", 1);
            EXPECT_EQ(dialogs[i](), 0);
            EXPECT_EQ(jx_gtk_dialog_auto_parent(), c.want);
        }
        if (c.sessionOver) jx_gtk_modal_end(c.sessionOver, c.active);
    }
    jx_gtk_window_close(other);
}

TEST_F(BridgeDialogs, PathLongerThanTheBufferIsNoAnswer) {
    const std::string path = makeFile("a-rather-long-file-name.txt");
    char out[16] = "untouched";
    jx_gtk_dialog_auto(20, path.c_str(), 0, 0, 0, "", 0);
    EXPECT_EQ(jx_gtk_file_open(nullptr, dir.c_str(), out, sizeof out), 0);
    EXPECT_STREQ(out, "untouched");
    jx_gtk_dialog_auto(20, path.c_str(), 0, 0, 0, "", 0);
    EXPECT_EQ(jx_gtk_file_open(nullptr, dir.c_str(), out, 0), 0);
}

// ---- colour and font ----------------------------------------------------------------------------------

TEST_F(BridgeDialogs, PureRedComesBackAsFullChannels) {
    const struct {
        int r, g, b;
    } rows[] = {{255, 0, 0}, {0, 128, 255}, {17, 34, 51}};
    for (const auto& c : rows) {
        jx_gtk_dialog_auto(20, "", c.r, c.g, c.b, "", 0);
        int r = -1, g = -1, b = -1;
        ASSERT_EQ(jx_gtk_pick_color(200, 200, 200, &r, &g, &b), 1);
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(b, c.b);
    }
}

TEST_F(BridgeDialogs, FontChoiceComesBackInWholePoints) {
    jx_gtk_dialog_auto(20, "", 0, 0, 0, "Monospace Bold Italic 10.5", 0);
    char family[64] = "";
    int size = 0, bold = 0, italic = 0;
    ASSERT_EQ(jx_gtk_pick_font("", 0, 0, 0, family, sizeof family, &size, &bold, &italic), 1);
    EXPECT_STREQ(family, "Monospace");
    EXPECT_EQ(size, 11);
    EXPECT_EQ(bold, 1);
    EXPECT_EQ(italic, 1);
    jx_gtk_dialog_auto(20, "", 0, 0, 0, "Sans 12", 0);
    ASSERT_EQ(jx_gtk_pick_font("Serif", 20, 1, 1, family, sizeof family, &size, &bold, &italic), 1);
    EXPECT_STREQ(family, "Sans");
    EXPECT_EQ(size, 12);
    EXPECT_EQ(bold, 0);
    EXPECT_EQ(italic, 0);
}

// ---- watchdog --------------------------------------------------------------------------------------------

[[noreturn]] void hangWithWatchdog() {
    int w = 0;
    int h = 0;
    if (!jx_gtk_boot(&w, &h)) _exit(1);
    jx_gtk_test_watchdog(10, 3);
    for (;;) jx_gtk_wait_event();
}

TEST(BridgeWatchdog, HungProcessEndsWithTheGivenStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hangWithWatchdog(), ::testing::ExitedWithCode(3), "jx_gtk: watchdog fired");
}

}  // namespace
