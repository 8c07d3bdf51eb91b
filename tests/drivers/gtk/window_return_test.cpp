// The keys of a window the user comes back to, against real GTK 4 under
// Xvfb with real keys and clicks (xdotool): a program opens window A with a
// focused field, then a second window (left open or closed) or a box (the
// toolkit's file panel, an alert, the native open or colour dialog) run to
// its end; the user returns to A (the window system gives it the focus, a
// click on its background, a click in the field) and types. What he types
// lands in A's field, none of it in the other window; so do the keys typed
// after he went back while keys typed for a window still opening were held
// for it. A native dialog may end at any moment, even while it still loads
// its folder: nothing of it stays on screen. One process per test case.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "support/GtkInput.h"
#include "support/GtkWatchdog.h"
#include "support/GtkWindowTest.h"
#include "support/KeyContract.h"
#include "support/PanelOrAlert.h"
#include "toolkit/text/JXTextField.h"

using jxgui::pumpUntil;
using jxtest::HeldKeyProgram;

namespace {

// How the user comes back to the first window.
enum class Back { WindowSystem, Background, Field };

// What the program opened over it: another window, left open or closed, or
// a box (the toolkit's file panel, an alert, a native dialog) run to its end.
struct ReturnRow {
    bool window;
    bool closed;         // the window: closed before the user comes back
    jxtest::Box box;     // else
    Back back;
    bool atOnce = false;  // the user presses Escape as the box shows, its folder still loading (file reads slow)
};

std::string rowName(const ReturnRow& r) {
    std::string n = !r.window ? jxtest::boxName(r.box) : r.closed ? "a window closed" : "a window left open";
    if (r.atOnce) n += " ended while its folder loads";
    switch (r.back) {
    case Back::WindowSystem: n += ", the window system gives the focus back"; break;
    case Back::Background: n += ", a click on the background"; break;
    case Back::Field: n += ", a click in the field"; break;
    }
    std::string id;
    bool up = true;
    for (char c : n) {
        if (c == '\'') continue;
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            up = true;
            continue;
        }
        id += up ? char(std::toupper(static_cast<unsigned char>(c))) : c;
        up = false;
    }
    return id;
}

std::vector<ReturnRow> returnRows() {
    std::vector<ReturnRow> rows;
    for (Back b : {Back::WindowSystem, Back::Background, Back::Field}) {
        rows.push_back({true, false, jxtest::Box::alert, b});
        rows.push_back({true, true, jxtest::Box::alert, b});
        for (jxtest::Box box : jxtest::kEveryBox)
            rows.push_back({false, false, box, b});
        rows.push_back({false, false, jxtest::Box::save, b, true});
    }
    return rows;
}

// Ends the box once it is up: the program's answer is not what the case is
// about, the keys after it are.
int endOnceUp(void* ended) {
    if (jx_gtk_test_end_modals() <= 0) {
        if (!gApp || !gApp->modalWindow()) return 1;
        jx_gtk_test_close_request(gApp->modalWindow()->handle());
    }
    *static_cast<bool*>(ended) = true;
    return 0;
}

Display* display() {
    static Display* d = XOpenDisplay(nullptr);
    return d;
}

// The window the display sends the keys to now.
unsigned long keyboardWindow() {
    Display* d = display();
    Window w = 0;
    int revert = 0;
    if (d) XGetInputFocus(d, &w, &revert);
    return w;
}

// The user presses Escape once the box has the keyboard.
struct EscapeOnceUp {
    unsigned long first;  // the first window's X11 window
    bool ended = false;
};
int escapeOnceUp(void* data) {
    auto* e = static_cast<EscapeOnceUp*>(data);
    const unsigned long k = keyboardWindow();
    if (k == None || k == PointerRoot || k == e->first || k == DefaultRootWindow(display())) return 1;
    e->ended = jxgui::xdo("key Escape");
    return 0;
}

// The top-level windows on screen now, as the window system lists them.
size_t shownToplevels() {
    Display* d = display();
    if (!d) return 0;
    XSync(d, False);
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0, shown = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) return 0;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable) ++shown;
    }
    if (kids) XFree(kids);
    return shown;
}

// GIO's file workers all busy with reads that wait (as on a slow disk): what
// a native dialog asks of its folder waits behind them until they go.
class SlowFileReads {
public:
    SlowFileReads() {
        char where[] = "/tmp/jx-slow-reads-XXXXXX";
        if (!mkdtemp(where)) return;
        dir_ = where;
        for (int i = 0; i < kWorkers; ++i) {
            const std::string p = dir_ + "/" + std::to_string(i);
            if (mkfifo(p.c_str(), 0600) != 0) continue;
            fifos_.push_back(p);
            writers_.push_back(-1);
            GFile* f = g_file_new_for_path(p.c_str());
            g_file_read_async(f, G_PRIORITY_DEFAULT, nullptr, &SlowFileReads::opened, nullptr);
            g_object_unref(f);
        }
    }
    ~SlowFileReads() {
        release();
        for (int fd : writers_)
            if (fd >= 0) close(fd);
        for (const std::string& p : fifos_) unlink(p.c_str());
        if (!dir_.empty()) rmdir(dir_.c_str());
    }
    // Lets every read go (a writer opens each pipe once its reader waits);
    // true once all came back.
    bool release() {
        return pumpUntil([&] {
            for (size_t i = 0; i < fifos_.size(); ++i)
                if (writers_[i] < 0) writers_[i] = open(fifos_[i].c_str(), O_WRONLY | O_NONBLOCK);
            return back_ >= static_cast<int>(fifos_.size());
        });
    }
    bool ready() const { return !fifos_.empty() && fifos_.size() == static_cast<size_t>(kWorkers); }

private:
    static constexpr int kWorkers = 10;  // the size of GIO's pool for file work
    static inline int back_ = 0;         // one process per case
    static void opened(GObject* f, GAsyncResult* r, gpointer) {
        GFileInputStream* s = g_file_read_finish(G_FILE(f), r, nullptr);
        if (s) g_object_unref(s);
        ++back_;
    }
    std::string dir_;
    std::vector<std::string> fifos_;
    std::vector<int> writers_;
};

class GtkWindowReturn : public jxgui::GtkWindowTest<JXView>, public ::testing::WithParamInterface<ReturnRow> {
protected:
    GtkWindowReturn() : GtkWindowTest("first", 340, 200) {}
    void TearDown() override {
        if (over && over->isOpen()) over->close();
        over = nullptr;
        field = overField = nullptr;
        GtkWindowTest::TearDown();
    }
    Ref<JXWindow> over;
    Ref<JXTextField> field, overField;
};

TEST_P(GtkWindowReturn, KeysTypedIntoTheWindowTheUserCameBackToLandInItsFocusedField) {
    const ReturnRow& row = GetParam();
    field = add<JXTextField>(JXRect{20, 20, 260, 28});
    ASSERT_TRUE(window->makeFirstResponder(field));
    pass();
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_has_focus(win, field->index()) == 1; }));
    ASSERT_TRUE(jxgui::focusWindow(win));

    if (row.window) {
        over = make<JXWindow>();
        Ref<JXView> content = make<JXView>();
        overField = make<JXTextField>();
        content->addSubview(overField, JXRect{20, 20, 260, 28});
        over->makeFirstResponder(overField);
        over->open("over", JXRect{360, 0, 340, 200}, content);
        app->addWindow(over);
        // Beside the first window, as a window manager would place it: with
        // none, every window opens at the top left, over the one before.
        const unsigned long xid = jx_gtk_test_xid(over->handle());
        ASSERT_NE(xid, 0u);
        ASSERT_TRUE(jxgui::xdo("windowmove --sync " + std::to_string(xid) + " 360 0"));
        ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_has_focus(over->handle(), overField->index()) == 1; }));
        if (row.closed) over->close();
    } else {
        const size_t before = shownToplevels();
        jxgui::GtkWatchdog dog(30000);
        std::optional<SlowFileReads> slow;
        if (row.atOnce) ASSERT_TRUE(slow.emplace().ready());
        bool ended = false;
        EscapeOnceUp escape{jx_gtk_test_xid(win)};
        const unsigned ender = row.atOnce ? jx_gtk_test_every(10, &escapeOnceUp, &escape)
                                          : jx_gtk_test_every(50, &endOnceUp, &ended);
        jxtest::runBox(row.box, "over the first window");
        if (row.atOnce) ended = escape.ended;
        if (!ended) jx_gtk_test_every_stop(ender);
        ASSERT_TRUE(ended) << "the box ended before it was up";
        if (slow) ASSERT_TRUE(slow->release());
        // What GTK still does for the ended dialog comes and goes first.
        ASSERT_TRUE(pumpUntil([] { return jx_gtk_test_choosers_ending() == 0; })) << "the dialog's work never ended";
        EXPECT_TRUE(pumpUntil([&] { return shownToplevels() == before; }, 500))
            << shownToplevels() << " windows on screen, " << before << " before the box";
    }

    switch (row.back) {
    case Back::WindowSystem:
        ASSERT_TRUE(jxgui::focusWindow(win));
        break;
    case Back::Background:
        ASSERT_TRUE(jxgui::clickAt(win, -1, 300, 150));
        break;
    case Back::Field:
        ASSERT_TRUE(jxgui::clickAt(win, field->index(), 10, 14));
        break;
    }
    ASSERT_TRUE(jxgui::typeText("Beta42"));
    jx_gtk_test_take_input();
    EXPECT_TRUE(pumpUntil([&] { return field->text() == std::string("Beta42"); }, 300))
        << "the field got \"" << field->text() << "\"";
    if (overField) EXPECT_STREQ(overField->text(), "") << "keys went to the other window";
}

class GtkWindowReturnWhileHeld : public GtkWindowReturn {
protected:
    void TearDown() override {
        HeldKeyProgram::reset();
        if (app) app->setMenuBar(nullptr);
        GtkWindowReturn::TearDown();
    }
};

// The program is slow to open its second window: busy before the open
// until the user typed ahead, and after it until he is done.
std::function<void()> gBeforeOpen;
void newWindowSlowly(JXMenuItem* item) {
    if (gBeforeOpen) gBeforeOpen();
    HeldKeyProgram::newWindow(item);
}

// Runs the main loop without waiting for input (nor typing a held key)
// until cond() holds, or the deadline.
bool busyUntil(const std::function<bool()>& cond, bool pump) {
    const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(jxgui::kXdoSeconds);
    while (!cond() && std::chrono::steady_clock::now() < due) {
        if (pump) jx_gtk_pump();
        std::this_thread::yield();
    }
    return cond();
}

// The user types right after the shortcut that opens a second window, then,
// the second window shown, goes back to the first one and types on, while
// the program is still busy opening the second (it handles events without
// waiting for input meanwhile, as a program showing progress does): what he
// typed before he went is the second window's (held for it until it could
// take it), what he typed after lands in the first window's field.
TEST_F(GtkWindowReturnWhileHeld, KeysTypedAfterTheUserWentBackLandInTheFirstWindow) {
    HeldKeyProgram::reset();
    Ref<JXMenuBar> bar = make<JXMenuBar>();
    Ref<JXMenu> file = bar->addMenu("File");
    file->addItem("New", JXMenuItem::Action(&newWindowSlowly))->setShortcut('o', false);
    file->addItem("Mark", JXMenuItem::Action(&HeldKeyProgram::mark))->setShortcut('m', false);
    app->setMenuBar(bar);
    field = add<JXTextField>(JXRect{20, 20, 260, 28});
    ASSERT_TRUE(window->makeFirstResponder(field));
    pass();
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_has_focus(win, field->index()) == 1; }));
    ASSERT_TRUE(jxgui::focusWindow(win));
    const unsigned long first = jx_gtk_test_xid(win);
    const std::string ahead = jxtest::heldLetters(60);
    std::atomic<bool> opening{false}, typedAhead{false}, back{false}, typed{false};
    std::atomic<unsigned long> second{0};
    gBeforeOpen = [&] {
        opening = true;
        busyUntil([&] { return typedAhead || typed; }, false);
    };
    HeldKeyProgram::slowOpen = [&] {
        JXWindow* w = HeldKeyProgram::opened.at(0).first.get();
        if (busyUntil([&] { return keyboardWindow() == jx_gtk_test_xid(w->handle()) && app->keyWindow() == w; }, true))
            second = jx_gtk_test_xid(w->handle());
        // The user goes back; the program hears it.
        if (busyUntil([&] { return app->keyWindow() == window.get() || typed; }, true)) back = true;
        busyUntil([&] { return bool(typed); }, false);
    };
    std::thread user([&] {
        if (jxgui::xdo("key ctrl+o") && busyUntil([&] { return bool(opening); }, false) && jxgui::typeText(ahead)) {
            typedAhead = true;
            if (busyUntil([&] { return second != 0; }, false) &&
                jxgui::xdo("windowfocus --sync " + std::to_string(first)) && busyUntil([&] { return bool(back); }, false))
                jxgui::typeText("xyz");
        }
        jxgui::xdo("key ctrl+m");
        typed = true;
    });
    const bool done = pumpUntil([&] { return typed && HeldKeyProgram::marks > 0; }, 1 << 30);
    user.join();
    gBeforeOpen = nullptr;
    jx_gtk_test_take_input();
    EXPECT_NE(second, 0u) << "the second window never had the keyboard";
    EXPECT_TRUE(back) << "the program never heard the user go back";
    EXPECT_TRUE(done) << "Mark never ran: a key went astray";
    ASSERT_EQ(HeldKeyProgram::opened.size(), 1u);
    JXTextView* there = HeldKeyProgram::opened[0].second.get();
    there->pull();
    EXPECT_EQ(str(there->text().get()), ahead) << "the second window";
    EXPECT_EQ(std::string(field->text()), "xyz") << "the first window's field";
}

INSTANTIATE_TEST_SUITE_P(Ways, GtkWindowReturn, ::testing::ValuesIn(returnRows()),
                         [](const ::testing::TestParamInfo<ReturnRow>& i) { return rowName(i.param); });

}  // namespace
