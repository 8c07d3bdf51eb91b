// The focus a program gives a view before the view's native widget exists,
// against real GTK 4 under Xvfb with real keys (xdotool): a field, a secure
// field, a text view, a table and an outline added and made first responder
// in one turn (after the window shows, from a press's handler, in
// applicationDidStart before the window shows, in a window the user's
// shortcut opens) hold GTK's focus once their widget is made; text typed
// then, non-ASCII included, lands whole, and
// Ctrl+A selects the view's own text instead of typing an "a" or running the
// menu's Select All. Keys typed in the same burst as the shortcut do in the
// new window's view what they do when typed slowly; Alt with a letter types
// nothing. One process per test case.
//
// Sections: fixture · after the window shows · from a press's handler · in
// a window the user's shortcut opens · in applicationDidStart · Alt with a
// letter · a held key.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "bridge-gtk/jx_gtk_text.h"
#include "support/GtkInput.h"
#include "support/GtkWatchdog.h"
#include "support/GtkWindowTest.h"
#include "support/ItemTree.h"
#include "support/TestText.h"
#include "support/gui/TypedText.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextView.h"
#include "toolkit/views/JXOutlineView.h"
#include "toolkit/views/JXTableView.h"

using jxgui::pumpUntil;

namespace {

// ---- fixture ------------------------------------------------------------------------------
enum class Kind { Field, Secure, TextView, Table, Outline };
const char* name(Kind k) {
    switch (k) {
    case Kind::Field: return "Field";
    case Kind::Secure: return "Secure";
    case Kind::TextView: return "TextView";
    case Kind::Table: return "Table";
    case Kind::Outline: return "Outline";
    }
    return "?";
}

const char* const kRows[] = {"one", "two", "three"};
struct Rows : Object, JXTableDataSource {
    int32_t numberOfRows(JXTableView*) override { return 3; }
    const char* valueForCell(JXTableView*, int32_t row, int32_t) override { return kRows[row]; }
};

int gSelectAlls = 0;
void selectAll(JXMenuItem*) { ++gSelectAlls; }
// The menu's other editing items, whose keys a focused field keeps for itself.
int gMenuEdits = 0;
void menuEdit(JXMenuItem*) { ++gMenuEdits; }

// The view of kind k, added to `parent` at f (a table or outline with rows).
Ref<JXView> addTaker(Kind k, JXView* parent, JXRect f) {
    switch (k) {
    case Kind::Field:
    case Kind::Secure: {
        Ref<JXTextField> t = make<JXTextField>();
        if (k == Kind::Secure) t->setSecure(true);
        parent->addSubview(t, JXRect{f.x, f.y, f.w, 28});
        return t;
    }
    case Kind::TextView: {
        Ref<JXTextView> t = make<JXTextView>();
        parent->addSubview(t, f);
        return t;
    }
    case Kind::Table: {
        static Ref<Rows> rows = make<Rows>();
        Ref<JXTableView> t = make<JXTableView>();
        t->addColumn("Rows", 150);
        t->setDataSource(rows);
        parent->addSubview(t, f);
        t->reloadData();
        return t;
    }
    case Kind::Outline: {
        static Ref<jxtest::ItemTree> tree = [] {
            Ref<jxtest::ItemTree> t = make<jxtest::ItemTree>();
            t->root = jxtest::item("", {jxtest::item("docs", {jxtest::item("notes")}), jxtest::item("music")});
            return t;
        }();
        Ref<JXOutlineView> o = make<JXOutlineView>();
        o->addColumn("File", 150);
        o->setOutlineSource(tree);
        parent->addSubview(o, f);
        o->reloadData();
        return o;
    }
    }
    return nullptr;
}

// The menu bar whose Select All (Ctrl+A) a field's own Ctrl+A must not run.
Ref<JXMenuBar> editMenu() {
    gSelectAlls = 0;
    Ref<JXMenuBar> bar = make<JXMenuBar>();
    gMenuEdits = 0;
    Ref<JXMenu> edit = bar->addMenu("Edit");
    edit->addItem("Select All", JXMenuItem::Action(&selectAll))->setShortcut('A', false);
    for (auto [title, key] : {std::pair{"Undo", 'Z'}, {"Cut", 'X'}, {"Copy", 'C'}, {"Paste", 'V'}})
        edit->addItem(title, JXMenuItem::Action(&menuEdit))->setShortcut(uint8_t(key), false);
    return bar;
}

bool typesText(Kind k) { return k == Kind::Field || k == Kind::Secure || k == Kind::TextView; }

// The text the view holds now.
std::string textOf(Kind k, JXView* v) {
    if (k == Kind::TextView) {
        auto* t = static_cast<JXTextView*>(v);
        t->pull();
        return str(t->text().get());
    }
    return static_cast<JXTextField*>(v)->text();
}

// `v`, the window's first responder, holds GTK's focus; typed text lands in
// it whole and its Ctrl+A selects its own text (what is typed next replaces
// it), the menu's Select All not run. The user types at once, as a user
// does: the view may not be laid out yet, and the keys may come while the
// program has not waited for input since its window opened. Every step
// waits for the state, and the keys X has queued are handled first, so a
// lost key fails at once.
void expectTheKeys(JXWindow* window, int win, Kind k, JXView* v) {
    SCOPED_TRACE(name(k));
    EXPECT_EQ(window->firstResponder(), v);
    EXPECT_TRUE(pumpUntil([&] { return jx_gtk_test_has_focus(win, v->index()) == 1; }, 300))
        << "the native widget of the view the program focused never had GTK's focus";
    if (!typesText(k)) return;
    ASSERT_TRUE(jxgui::focusWindow(win));
    ASSERT_TRUE(jxgui::keysForTypedText());
    ASSERT_TRUE(jxgui::xdo(std::string("type --delay 5 '") + jxgui::kTypedText + "'"));
    // A text view's editing keys come in the same burst, in order with the text.
    std::string want = jxgui::kTypedText;
    if (k == Kind::TextView) {
        ASSERT_TRUE(jxgui::xdo("key --delay 5 x BackSpace Return period"));
        want += "\n.";
    }
    jx_gtk_test_take_input();
    EXPECT_TRUE(pumpUntil([&] { return textOf(k, v) == want; }, 300)) << "typed text arrived as \"" << textOf(k, v) << "\"";
    ASSERT_TRUE(jxgui::pressKey("ctrl+a"));
    ASSERT_TRUE(jxgui::typeText("Q"));
    jx_gtk_test_take_input();
    EXPECT_TRUE(pumpUntil([&] { return textOf(k, v) == "Q"; }, 300))
        << "after Ctrl+A and Q the view holds \"" << textOf(k, v) << "\"";
    EXPECT_EQ(gSelectAlls, 0) << "Ctrl+A ran the menu's Select All";
}

class GtkProgramFocus : public jxgui::GtkWindowTest<JXView>, public ::testing::WithParamInterface<Kind> {
protected:
    GtkProgramFocus() : GtkWindowTest("program focus", 360, 300) {}
    void TearDown() override {
        if (app) app->setMenuBar(nullptr);
        GtkWindowTest::TearDown();
    }
};

std::string kindName(const ::testing::TestParamInfo<Kind>& i) { return name(i.param); }

// ---- after the window shows --------------------------------------------------------------------
// The program adds the view to a window on screen and focuses it in one
// turn; the display pass that follows makes its widget.
TEST_P(GtkProgramFocus, AViewAddedAndFocusedInOneTurnTakesTheKeys) {
    app->setMenuBar(editMenu());
    pass();
    Ref<JXView> v = addTaker(GetParam(), root, JXRect{20, 20, 260, 200});
    EXPECT_TRUE(window->makeFirstResponder(v));
    pass();
    ASSERT_TRUE(jx_gtk_has_control(win, v->index()));
    expectTheKeys(window, win, GetParam(), v);
}

// ---- from a press's handler ----------------------------------------------------------------------
// "Press a box to edit it": a self-drawn box whose press handler adds the
// editor over itself and focuses it, then the user types.
struct Box : JXView {
    Kind kind = Kind::Field;
    JXWindow* in = nullptr;
    Ref<JXView> editor;
    void drawRect(JXGraphics* g, JXRect) override { g->fillRectRGB(bounds(), 200, 220, 250); }
    void mouseDown(JXEvent*) override {
        if (editor) return;
        editor = addTaker(kind, superview(), JXRect{frame().x, frame().y, frame().w, frame().h});
        in->makeFirstResponder(editor);
    }
};

TEST_P(GtkProgramFocus, AViewAddedAndFocusedByAPressHandlerTakesTheKeys) {
    app->setMenuBar(editMenu());
    Ref<Box> box = make<Box>();
    box->kind = GetParam();
    box->in = window.get();
    root->addSubview(box, JXRect{30, 40, 260, 200});
    pass();
    ASSERT_TRUE(jxgui::clickAt(win, -1, 60, 50));
    ASSERT_TRUE(pumpUntil([&] { return box->editor && jx_gtk_has_control(win, box->editor->index()); }));
    expectTheKeys(window, win, GetParam(), box->editor);
    box->editor = nullptr;
}

// ---- in a window the user's shortcut opens --------------------------------------------------------
// "New note": the menu's shortcut opens a window, the program adds the view
// to it and focuses it, and the user types on without waiting: xdotool types
// the shortcut and the text in one burst, as fast as it likes or slower, so
// the window opens while the keys come. Every key lands in the view, in order.
struct NoteOpener {
    static inline Kind kind = Kind::Field;
    static inline Ref<JXWindow> window;
    static inline Ref<JXView> view;
    // Every window opened and its view, for a burst that opens more than one.
    static inline std::vector<std::pair<Ref<JXWindow>, Ref<JXView>>> opened;
    static void open(JXMenuItem*) {
        window = make<JXWindow>();
        Ref<JXView> root = make<JXView>();
        window->open("note", JXRect{380, 20, 320, 260}, root);
        gApp->addWindow(window);
        view = addTaker(kind, root, JXRect{20, 20, 260, 200});
        window->makeFirstResponder(view);
        opened.push_back({window, view});
    }
    static void closeAll() {
        for (auto& [w, v] : opened)
            if (w->isOpen()) w->close();
        opened.clear();
        window = nullptr;
        view = nullptr;
    }
};

TEST_P(GtkProgramFocus, AViewFocusedInAWindowTheShortcutOpensTakesTheKeysTypedWithIt) {
    const Kind k = GetParam();
    Ref<JXMenuBar> bar = editMenu();
    bar->addMenu("File")->addItem("New Note", JXMenuItem::Action(&NoteOpener::open))->setShortcut('n', false);
    app->setMenuBar(bar);
    pass();
    ASSERT_TRUE(jxgui::keysForTypedText());
    NoteOpener::kind = k;
    for (int delay : {0, 12, 40}) {
        SCOPED_TRACE("--delay " + std::to_string(delay));
        ASSERT_TRUE(jxgui::focusWindow(win));
        std::atomic<bool> typed{false};
        std::thread burst([&] {
            jxgui::xdo("key ctrl+n type --delay " + std::to_string(delay) + " '" + jxgui::kTypedText + "'");
            typed = true;
        });
        const bool opened = pumpUntil([&] { return typed && NoteOpener::view; });
        burst.join();
        jx_gtk_test_take_input();
        if (opened) {
            JXView* v = NoteOpener::view.get();
            const int note = NoteOpener::window->handle();
            EXPECT_TRUE(pumpUntil([&] { return jx_gtk_test_has_focus(note, v->index()) == 1; }, 300))
                << "the native widget of the view the program focused never had GTK's focus";
            if (typesText(k))
                EXPECT_TRUE(pumpUntil([&] { return textOf(k, v) == jxgui::kTypedText; }, 300))
                    << "typed text arrived as \"" << textOf(k, v) << "\"";
        } else {
            ADD_FAILURE() << "the shortcut opened no window";
        }
        NoteOpener::closeAll();
    }
}

// What each kind of key does in the new window's view when it comes in the
// same burst as the shortcut: what it does there typed slowly. The menu's
// Undo, Cut, Copy and Paste never run for the view's own chords; the view's
// copy reaches the clipboard, and keys after a paste come after the pasted
// text. The burst ends with the shortcut of a menu item of the program's own
// (Ctrl+M): once it ran, every key before it has been handled.
int gMarks = 0;
void mark(JXMenuItem*) { ++gMarks; }

// The menu bar of the burst cases: Edit's items, and File's New Note (Ctrl+N)
// and Mark (Ctrl+M).
Ref<JXMenuBar> burstMenu() {
    Ref<JXMenuBar> bar = editMenu();
    Ref<JXMenu> file = bar->addMenu("File");
    file->addItem("New Note", JXMenuItem::Action(&NoteOpener::open))->setShortcut('n', false);
    file->addItem("Mark", JXMenuItem::Action(&mark))->setShortcut('m', false);
    return bar;
}

// Opens the note with its shortcut, typed alone, and waits until its view
// has GTK's focus: the keys after it are typed slowly.
bool openTheNote() {
    if (!jxgui::pressKey("ctrl+n")) return false;
    return pumpUntil([&] {
        return NoteOpener::view && jx_gtk_test_has_focus(NoteOpener::window->handle(), NoteOpener::view->index()) == 1;
    });
}

// xdotool's `args`, a burst ending in Ctrl+M, typed from a thread of its
// own while the loop runs: true once xdotool is done and Mark ran, so every
// key before it has been handled.
bool typedUntilMarked(const std::string& args) {
    std::atomic<bool> typed{false};
    std::thread burst([&] {
        jxgui::xdo(args);
        typed = true;
    });
    const bool done = pumpUntil([&] { return typed && gMarks > 0; });
    burst.join();
    return done;
}

class GtkBurstKeys : public GtkProgramFocus {};

TEST_P(GtkBurstKeys, KeysTypedWithTheShortcutDoWhatTheyDoTypedSlowly) {
    const Kind k = GetParam();
    app->setMenuBar(burstMenu());
    pass();
    NoteOpener::kind = k;
    const struct {
        const char* keys;
        const char* want;
        const char* clipboard;  // the text the view copied, or null: the clipboard keeps what it had
    } rows[] = {
        {"a b c Left Left X", "aXbc", nullptr},
        {"a b c Home X", "Xabc", nullptr},
        {"a b c Home End Left X", "abXc", nullptr},
        {"a b c Home Delete", "bc", nullptr},
        {"a b c BackSpace Return", k == Kind::TextView ? "ab\n" : "ab", nullptr},
        {"a b c shift+Home X", "X", nullptr},
        {"a b space c d ctrl+Left X", "ab Xcd", nullptr},
        {"a b Tab c", k == Kind::TextView ? "ab\tc" : "abc", nullptr},
        {"a b c ctrl+a Delete", "", nullptr},
        {"a b c ctrl+a ctrl+c End ctrl+v", "abcabc", "abc"},
        {"a b c ctrl+a ctrl+c Home ctrl+v x y", "abcxyabc", "abc"},
        {"a b c ctrl+a ctrl+x c", "c", "abc"},
        {"a b c ctrl+z", "", nullptr},
        {"a b alt+f c alt+x", "abc", nullptr},
    };
    for (const auto& row : rows) {
        // The burst as fast as xdotool types and a little slower; then the
        // same keys typed once the view has the focus, which shows what they
        // do typed slowly.
        for (int delay : {0, 12, -1}) {
            SCOPED_TRACE(std::string(row.keys) + (delay < 0 ? ", after the window opened" : ", --delay " + std::to_string(delay)));
            jx_gtk_test_set_clipboard_text("before");
            gMarks = gMenuEdits = gSelectAlls = 0;
            ASSERT_TRUE(jxgui::focusWindow(win));
            if (delay < 0) ASSERT_TRUE(openTheNote());
            const std::string keys = delay < 0 ? std::string("key --delay 20 ") + row.keys
                                               : "key --delay " + std::to_string(delay) + " ctrl+n " + row.keys;
            const bool done = typedUntilMarked(keys + " ctrl+m");
            if (done && NoteOpener::view) {
                JXView* v = NoteOpener::view.get();
                EXPECT_EQ(textOf(k, v), row.want);
                char copied[64] = "";
                jx_gtk_test_clipboard_text(copied, sizeof copied);
                EXPECT_STREQ(copied, row.clipboard ? row.clipboard : "before") << "on the clipboard";
                EXPECT_EQ(gMenuEdits + gSelectAlls, 0) << "the menu ran an editing item";
                EXPECT_EQ(gMarks, 1);
            } else {
                ADD_FAILURE() << (NoteOpener::view ? "the keys after the shortcut never all arrived"
                                                   : "the shortcut opened no window");
            }
            NoteOpener::closeAll();
        }
    }
}

// A shortcut in the burst that opens a second window hands the keys after it
// to that window, as when typed slowly; the first keeps the keys before it.
TEST_P(GtkBurstKeys, KeysAfterASecondShortcutGoToTheWindowItOpens) {
    const Kind k = GetParam();
    app->setMenuBar(burstMenu());
    pass();
    NoteOpener::kind = k;
    for (int delay : {0, 12}) {
        SCOPED_TRACE("--delay " + std::to_string(delay));
        gMarks = 0;
        ASSERT_TRUE(jxgui::focusWindow(win));
        const bool done = typedUntilMarked("key --delay " + std::to_string(delay) + " ctrl+n a b ctrl+n c d ctrl+m");
        EXPECT_TRUE(done) << "the keys after the shortcuts never all arrived";
        ASSERT_EQ(NoteOpener::opened.size(), 2u);
        EXPECT_EQ(textOf(k, NoteOpener::opened[0].second), "ab");
        EXPECT_EQ(textOf(k, NoteOpener::opened[1].second), "cd");
        NoteOpener::closeAll();
    }
}

// A table or outline in the new window moves its selection with the arrows
// of the burst as it does with arrows typed slowly.
class GtkBurstLists : public GtkProgramFocus {};

TEST_P(GtkBurstLists, ArrowsTypedWithTheShortcutMoveTheSelectionAsTypedSlowly) {
    const Kind k = GetParam();
    app->setMenuBar(burstMenu());
    pass();
    NoteOpener::kind = k;
    std::vector<std::string> seen;
    for (int delay : {0, 12, -1}) {
        SCOPED_TRACE(delay < 0 ? std::string("after the window opened") : "--delay " + std::to_string(delay));
        gMarks = 0;
        ASSERT_TRUE(jxgui::focusWindow(win));
        if (delay < 0) ASSERT_TRUE(openTheNote());
        const bool done = typedUntilMarked(delay < 0 ? std::string("key --delay 20 Down Down ctrl+m")
                                                     : "key --delay " + std::to_string(delay) +
                                                           " ctrl+n Down Down ctrl+m");
        EXPECT_TRUE(done);
        int32_t rows[8] = {};
        const int32_t n = NoteOpener::view ? static_cast<JXTableView*>(NoteOpener::view.get())->selectedRowList(rows, 8) : 0;
        std::string sel;
        for (int32_t i = 0; i < n; ++i) sel += std::to_string(rows[i]) + " ";
        seen.push_back(sel);
        NoteOpener::closeAll();
    }
    EXPECT_EQ(seen[0], seen[2]);
    EXPECT_EQ(seen[1], seen[2]);
    EXPECT_NE(seen[2], "") << "arrows typed slowly selected nothing";
}

INSTANTIATE_TEST_SUITE_P(Kinds, GtkBurstKeys, ::testing::Values(Kind::Field, Kind::TextView), kindName);
INSTANTIATE_TEST_SUITE_P(Kinds, GtkBurstLists, ::testing::Values(Kind::Table, Kind::Outline), kindName);

// ---- in applicationDidStart ----------------------------------------------------------------------
// The program opens its window, adds the view and focuses it before the run
// shows anything; the user then types. The loop's own turns drive the keys
// and stop the run once each step's state holds (or the watchdog does).
struct Starter : JXApplicationDelegate {
    Kind kind = Kind::Field;
    Ref<JXWindow> window;
    Ref<JXView> root, view;
    int32_t applicationDidStart(JXApplication* app) override {
        app->setMenuBar(editMenu());
        window = make<JXWindow>();
        root = make<JXView>();
        window->open("started", JXRect{0, 0, 360, 300}, root);
        app->addWindow(window);
        view = addTaker(kind, root, JXRect{20, 20, 260, 200});
        focusAnswer = window->makeFirstResponder(view);
        return 0;
    }
    bool focusAnswer = false;
};
Starter* gStarter = nullptr;
bool gSawFocus = false;

void stopOnceFocused() {
    Starter* s = gStarter;
    if (!s || !s->window || !gApp) return;
    if (jx_gtk_has_control(s->window->handle(), s->view->index()) &&
        jx_gtk_test_has_focus(s->window->handle(), s->view->index()) == 1) {
        gSawFocus = true;
        gApp->stop();
    }
}

TEST_P(GtkProgramFocus, AViewAddedAndFocusedInApplicationDidStartTakesTheKeys) {
    // The fixture's window goes: the run shows the program's own.
    window->close();
    window = nullptr;
    Ref<Starter> s = make<Starter>();
    s->kind = GetParam();
    gStarter = s.get();
    gSawFocus = false;
    const int32_t r = jxgui::runWithTurn(app, s, &stopOnceFocused);
    gStarter = nullptr;
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(s->focusAnswer);
    EXPECT_TRUE(gSawFocus) << "the native widget of the view focused in applicationDidStart never had GTK's focus";
    expectTheKeys(s->window, s->window->handle(), GetParam(), s->view);
    s->window->close();
}

// ---- Alt with a letter ---------------------------------------------------------------------------
// Alt+F and Alt+X are the window system's, never the letters: a focused view
// that draws itself hears nothing of them (it could not tell them from F and
// X, its event naming only Shift and Control), and the toolkit's field and
// text view type nothing. A plain "z" typed after them shows they were all handled.
struct KeyPad : JXView {
    std::vector<std::pair<uint16_t, uint16_t>> heard;  // key, modifiers
    bool acceptsFirstResponder() override { return true; }
    void drawRect(JXGraphics* g, JXRect) override { g->fillRectRGB(bounds(), 230, 230, 200); }
    void keyDown(JXEvent* e) override { heard.push_back({e->key, e->modifiers}); }
};

class GtkAltKeys : public GtkProgramFocus {};

TEST_F(GtkAltKeys, AltWithALetterIsNotTheLetter) {
    app->setMenuBar(editMenu());
    const struct {
        const char* what;
        bool selfDrawn;
        Kind kind;  // of the native view, when not self-drawn
    } views[] = {{"a view that draws itself", true, Kind::Field}, {"a field", false, Kind::Field},
                 {"a text view", false, Kind::TextView}};
    for (const auto& c : views) {
        SCOPED_TRACE(c.what);
        Ref<KeyPad> pad = make<KeyPad>();
        Ref<JXView> v = pad;
        if (c.selfDrawn) root->addSubview(pad, JXRect{20, 20, 200, 120});
        else v = addTaker(c.kind, root, JXRect{20, 20, 260, 200});
        ASSERT_TRUE(window->makeFirstResponder(v));
        pass();
        ASSERT_TRUE(jxgui::focusWindow(win));
        if (!c.selfDrawn) ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_has_focus(win, v->index()) == 1; }));
        ASSERT_TRUE(jxgui::pressKey("alt+f alt+x shift+alt+f z"));
        jx_gtk_test_take_input();
        if (c.selfDrawn) {
            ASSERT_TRUE(pumpUntil([&] { return !pad->heard.empty() && pad->heard.back().first == 'z'; }));
            EXPECT_EQ(pad->heard, (std::vector<std::pair<uint16_t, uint16_t>>{{'z', 0}}));
        } else {
            EXPECT_TRUE(pumpUntil([&] { return textOf(c.kind, v) == "z"; }))
                << "the view holds \"" << textOf(c.kind, v) << "\"";
        }
        v->removeFromSuperview();
        pass();
    }
}

// ---- a held key ----------------------------------------------------------------------------------
// The test display repeats no key, so the keys of every case above are
// pressed once each: a key xdotool holds down past the repeat delay (a
// loaded machine may stall it between the press and the release) types once.
class GtkHeldKey : public GtkProgramFocus {};

TEST_F(GtkHeldKey, AKeyHeldDownPastTheRepeatDelayTypesOnce) {
    Ref<JXView> v = addTaker(Kind::Field, root, JXRect{20, 20, 260, 200});
    ASSERT_TRUE(window->makeFirstResponder(v));
    pass();
    ASSERT_TRUE(jxgui::focusWindow(win));
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_has_focus(win, v->index()) == 1; }));
    // The plain "z" after the release shows the held key has all been handled.
    ASSERT_TRUE(jxgui::xdo("keydown a sleep 1.5 keyup a key z"));
    jx_gtk_test_take_input();
    ASSERT_TRUE(pumpUntil([&] { return !textOf(Kind::Field, v).empty() && textOf(Kind::Field, v).back() == 'z'; }))
        << "the field holds \"" << textOf(Kind::Field, v) << "\"";
    EXPECT_EQ(textOf(Kind::Field, v), "az");
}

INSTANTIATE_TEST_SUITE_P(Kinds, GtkProgramFocus,
                         ::testing::Values(Kind::Field, Kind::Secure, Kind::TextView, Kind::Table, Kind::Outline),
                         kindName);

}  // namespace
