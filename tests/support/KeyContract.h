// The key contract every build keeps: what the user types reaches the view
// it was typed for, whole and as typed, and a chord runs what it names and
// nothing else. Each build presses the keys with its own real input (xdotool
// on GTK, SendInput under Wine, AppKit's key events on the macOS model); the
// rows, the programs and what must hold are the same everywhere.
//
// Sections: strokes · what a self-drawn view hears · what a field or a text
// view holds · keys held while windows open · menu shortcuts whatever has the
// focus · a focused field moved to another window · a field in a collapsed
// pane · a view that takes the keyboard is shown.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "support/ItemTree.h"
#include "support/TestText.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/core/JXAlert.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/panels/JXFilePanel.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextView.h"
#include "toolkit/views/JXOutlineView.h"
#include "toolkit/views/JXScrollView.h"
#include "toolkit/views/JXSplitView.h"
#include "toolkit/views/JXTableView.h"

namespace jxtest {

// ---- strokes ----------------------------------------------------------------------------------
// A key the user presses: one character's key (`text`, UTF-8), a named key,
// a dead acute accent, or a click on the character at byte `at` of the text.
enum class K : uint8_t { text, left, right, up, down, home, end, pageUp, pageDown, del, backspace, tab, enter, escape,
                         deadAcute, click };
enum : uint8_t { kShift = 1, kCtrl = 2, kAlt = 4, kSuper = 8 };

struct Stroke {
    K key;
    const char* text = nullptr;  // K::text: the characters, each pressed as its own key
    uint8_t mods = 0;            // held around each key
    int at = 0;                  // K::click: the byte whose character is clicked
};

inline std::string describe(const Stroke& s) {
    std::string m;
    if (s.mods & kCtrl) m += "Ctrl+";
    if (s.mods & kAlt) m += "Alt+";
    if (s.mods & kSuper) m += "Super+";
    if (s.mods & kShift) m += "Shift+";
    static const char* const names[] = {"",     "Left",     "Right",     "Up",     "Down",   "Home",
                                        "End",  "PageUp",   "PageDown",  "Delete", "BackSpace", "Tab",
                                        "Return", "Escape", "dead acute", "click"};
    if (s.key == K::text) return m + "'" + s.text + "'";
    if (s.key == K::click) return "click at byte " + std::to_string(s.at);
    return m + names[int(s.key)];
}

// ---- what a self-drawn view hears -------------------------------------------------------------
// A key event as a view reads it.
struct Heard {
    uint16_t key = 0, modifiers = 0;
    int32_t a = 0;
    bool operator==(const Heard&) const = default;
};

inline std::string describe(const std::vector<Heard>& keys) {
    std::string s;
    char one[48];
    for (const Heard& h : keys) {
        std::snprintf(one, sizeof one, "%s0x%04X/%u/U+%04X", s.empty() ? "" : " ", unsigned(h.key),
                      unsigned(h.modifiers), unsigned(h.a));
        s += one;
    }
    return s.empty() ? "(none)" : s;
}

// A view that draws itself and takes the focus, noting every key it hears.
struct KeyView : JXView {
    std::vector<Heard> heard;
    bool acceptsFirstResponder() override { return true; }
    void drawRect(JXGraphics* g, JXRect) override { g->fillRectRGB(bounds(), 230, 230, 200); }
    void keyDown(JXEvent* e) override { heard.push_back({e->key, e->modifiers, e->a}); }
};

// How often the "New" item of keyViewScene's menu ran: the item of the
// shortcut N (Ctrl+N; Command+N on macOS), which N with that modifier and
// the other system key must never run.
inline int gNewChosen = 0;
inline void newChosen(JXMenuItem*) { ++gNewChosen; }

// The self-drawn view's scene: the application's menu bar with a File menu
// whose "New" has the shortcut N, and a KeyView in `root` at the rows' frame.
inline Ref<KeyView> keyViewScene(JXApplication* app, JXView* root) {
    Ref<JXMenuBar> bar = make<JXMenuBar>();
    bar->addMenu("File")->addItem("New", JXMenuItem::Action(&newChosen))->setShortcut('N', false);
    app->setMenuBar(bar);
    Ref<KeyView> view = make<KeyView>();
    root->addSubview(view.get(), JXRect{20, 20, 300, 200});
    return view;
}

struct ViewKeyRow {
    const char* what;
    Stroke stroke;
    // What the view hears; none for a chord that is neither a character nor
    // another shortcut (Alt, Super).
    bool hears;
    Heard heard;
};

// The marker typed after each row: everything the row's key made has been
// handed on once it is heard.
inline constexpr Stroke kMarkerStroke{K::text, "z"};
inline constexpr Heard kMarker{'z', 0, 'z'};
// Whether the marker came (by its key alone: what it carries besides is checked with the row).
inline bool markerHeard(const std::vector<Heard>& heard) {
    return !heard.empty() && heard.back().key == kMarker.key && heard.back().modifiers == 0;
}

// A Control chord gives the same key on every build: Control with a
// letter is the letter's control character (Ctrl+C = 3), Shift or not;
// Control with [, \ or ] is 27, 28 or 29; Control with any other key that
// types a character is that character, as the key types it with Shift or
// without (Ctrl+/ = '/', Ctrl+Shift+/ = '?'). The modifiers name Control
// (and Shift), and the chord types no text.
inline constexpr ViewKeyRow kViewKeyRows[] = {
    {"a letter", {K::text, "a"}, true, {'a', 0, 'a'}},
    {"Shift with a letter", {K::text, "a", kShift}, true, {'A', 1, 'A'}},
    {"a digit", {K::text, "1"}, true, {'1', 0, '1'}},
    {"Control with a letter", {K::text, "c", kCtrl}, true, {3, JX_MOD_CTRL, 0}},
    {"Control+Shift with a letter", {K::text, "x", kCtrl | kShift}, true, {0x18, JX_MOD_CTRL | 1, 0}},
    {"Control with [", {K::text, "[", kCtrl}, true, {27, JX_MOD_CTRL, 0}},
    {"Control with \\", {K::text, "\\", kCtrl}, true, {28, JX_MOD_CTRL, 0}},
    {"Control with ]", {K::text, "]", kCtrl}, true, {29, JX_MOD_CTRL, 0}},
    {"Control with /", {K::text, "/", kCtrl}, true, {'/', JX_MOD_CTRL, 0}},
    {"Control+Shift with /", {K::text, "/", kCtrl | kShift}, true, {'?', JX_MOD_CTRL | 1, 0}},
    {"Control with a digit", {K::text, "1", kCtrl}, true, {'1', JX_MOD_CTRL, 0}},
    {"Control with =", {K::text, "=", kCtrl}, true, {'=', JX_MOD_CTRL, 0}},
    {"a Latin letter beyond ASCII", {K::text, "\xC3\xA9"}, true, {0, 0, 0xE9}},
    {"a CJK character", {K::text, "\xE6\x97\xA5"}, true, {0, 0, 0x65E5}},
    {"a character beyond 16 bits", {K::text, "\xF0\x9F\x98\x80"}, true, {0, 0, 0x1F600}},
    {"Left", {K::left}, true, {JX_KEY_LEFT, 0, 0}},
    {"Right", {K::right}, true, {JX_KEY_RIGHT, 0, 0}},
    {"Up", {K::up}, true, {JX_KEY_UP, 0, 0}},
    {"Down", {K::down}, true, {JX_KEY_DOWN, 0, 0}},
    {"Home", {K::home}, true, {JX_KEY_HOME, 0, 0}},
    {"End", {K::end}, true, {JX_KEY_END, 0, 0}},
    {"Page Up", {K::pageUp}, true, {JX_KEY_PAGE_UP, 0, 0}},
    {"Page Down", {K::pageDown}, true, {JX_KEY_PAGE_DOWN, 0, 0}},
    {"Delete", {K::del}, true, {JX_KEY_DELETE, 0, 0}},
    {"Backspace", {K::backspace}, true, {JX_KEY_BACKSPACE, 0, 0}},
    {"Return", {K::enter}, true, {JX_KEY_RETURN, 0, 0}},
    {"Escape", {K::escape}, true, {27, 0, 0}},
    {"Shift+Left", {K::left, nullptr, kShift}, true, {JX_KEY_LEFT, 1, 0}},
    {"Shift+Up", {K::up, nullptr, kShift}, true, {JX_KEY_UP, 1, 0}},
    {"Shift+Home", {K::home, nullptr, kShift}, true, {JX_KEY_HOME, 1, 0}},
    {"Shift+End", {K::end, nullptr, kShift}, true, {JX_KEY_END, 1, 0}},
    {"Shift+Page Down", {K::pageDown, nullptr, kShift}, true, {JX_KEY_PAGE_DOWN, 1, 0}},
    {"Shift+Delete", {K::del, nullptr, kShift}, true, {JX_KEY_DELETE, 1, 0}},
    {"Control+Left", {K::left, nullptr, kCtrl}, true, {JX_KEY_CTRL_LEFT, JX_MOD_CTRL, 0}},
    {"Control+Shift+Right", {K::right, nullptr, kCtrl | kShift}, true, {JX_KEY_CTRL_RIGHT, JX_MOD_CTRL | 1, 0}},
    {"Control+Home", {K::home, nullptr, kCtrl}, true, {JX_KEY_HOME, JX_MOD_CTRL, 0}},
    {"Control+Delete", {K::del, nullptr, kCtrl}, true, {JX_KEY_DELETE, JX_MOD_CTRL, 0}},
    {"Alt with a letter", {K::text, "k", kAlt}, false, {}},
    {"Super with a letter", {K::text, "k", kSuper}, false, {}},
    {"Control+Super with a menu shortcut's letter", {K::text, "n", kCtrl | kSuper}, false, {}},
};

// What the view heard for one row, its marker after it, is what the row
// asks, each once.
inline void expectHeard(const ViewKeyRow& row, const std::vector<Heard>& heard) {
    std::vector<Heard> want;
    if (row.hears) want.push_back(row.heard);
    want.push_back(kMarker);
    EXPECT_EQ(describe(heard), describe(want)) << "what the view heard";
}

// ---- what a field or a text view holds --------------------------------------------------------
// Each row starts from an empty, focused field or text view; the strokes end
// with a key that types, so once the text is one of the answers everything
// before it was handled.
struct EditRow {
    const char* what;
    std::vector<Stroke> strokes;
    const char* text;
    const char* orText = nullptr;  // the other side of a click between two characters
    // Only for what the toolkit draws: a native view's own input method may
    // give the chord a meaning of its own (GTK's starts a code point's entry
    // with Ctrl+Shift+U).
    bool drawnOnly = false;
};

inline const std::vector<EditRow>& editRows() {
    static const std::vector<EditRow> rows = {
        {"text beyond ASCII arrives whole",
         {{K::text, "B\xC3\xA9ta \xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC"}},
         "B\xC3\xA9ta \xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC"},
        {"Backspace removes the whole character before the caret",
         {{K::text, "ab\xD7\xA9"}, {K::backspace}, {K::text, "c"}},
         "abc"},
        {"Delete removes the whole character after the caret",
         {{K::text, "a\xC3\xA9" "b"}, {K::home}, {K::right}, {K::del}, {K::text, "c"}},
         "acb"},
        {"Home, End, Left and Right move the caret; Delete and Backspace erase where it is",
         {{K::text, "abcdef"}, {K::home}, {K::right}, {K::del}, {K::end}, {K::left}, {K::backspace}, {K::text, "X"}},
         "acdXf"},
        {"Shift with the arrows selects, and typing replaces the selection",
         {{K::text, "abcdef"}, {K::home}, {K::right, nullptr, kShift}, {K::right, nullptr, kShift}, {K::text, "X"}},
         "Xcdef"},
        {"Shift+End selects to the end, and Backspace erases the selection",
         {{K::text, "abcdef"}, {K::home}, {K::right}, {K::end, nullptr, kShift}, {K::backspace}, {K::text, "X"}},
         "aX"},
        {"Ctrl+A selects everything",
         {{K::text, "abc"}, {K::text, "a", kCtrl}, {K::text, "X"}},
         "X"},
        {"a Control chord types nothing",
         {{K::text, "abc"}, {K::text, "u", kCtrl | kShift}, {K::text, "d"}},
         "abcd",
         nullptr,
         true},
        {"Alt and Super with a letter type nothing",
         {{K::text, "ab"}, {K::text, "k", kAlt}, {K::text, "k", kSuper}, {K::text, "c"}},
         "abc"},
        {"a click puts the caret where it lands",
         {{K::text, "abcdefghij"}, {K::click, nullptr, 0, 5}, {K::text, "X"}},
         "abcdeXfghij",
         "abcdefXghij"},
        {"a dead key and a letter type one character",
         {{K::text, "a"}, {K::deadAcute}, {K::text, "e"}},
         "a\xC3\xA9"},
    };
    return rows;
}

// Whether the text is what the row asks (either side of a clicked character).
// The view the edit rows go to, a field or a text view, placed in `root` at
// the frame the rows' clicks were written for; `taker` is whichever it is.
inline void addEditTaker(JXView* root, bool isField, Ref<JXTextField>& field, Ref<JXTextView>& notes,
                         Ref<JXView>& taker) {
    if (isField) {
        field = make<JXTextField>();
        taker = field;
        root->addSubview(field.get(), JXRect{20, 40, 300, 28});
    } else {
        notes = make<JXTextView>();
        taker = notes;
        root->addSubview(notes.get(), JXRect{20, 40, 300, 160});
    }
}

inline bool holdsWhatTheRowAsks(const EditRow& row, const std::string& text) {
    return text == row.text || (row.orText && text == row.orText);
}

inline std::string describe(const EditRow& row) {
    std::string s;
    for (const Stroke& k : row.strokes) s += (s.empty() ? "" : ", ") + describe(k);
    return s;
}

// ---- keys held while windows open --------------------------------------------------------------
// Keys a user types at once after the shortcut that opens a window, all
// delivered while the window opens: more than any buffer holds, and keys that
// open another window or a modal panel on the way. Every key reaches the
// window it was typed for, in order, whatever opened meanwhile; none goes to
// the window beneath, none is lost. Each build types the rows' keys with its
// own real input; the program and what must hold afterwards are the same.
//
// The program: a window with a focused field (the one beneath); File > New
// (Ctrl+O) opens a window whose text view has the focus (a field's 127 bytes
// would not hold the rows' text), File > Open (Ctrl+P)
// runs the toolkit's file panel on a folder holding "notes", File > Ask
// (Ctrl+K) an alert with the buttons Replace (the default) and Keep (the
// cancel), and File > Mark (Ctrl+M) ends every burst: once it ran, every key
// before it was handled.

// `n` letters, a to z over and over: their keys and the text they type.
inline std::vector<std::string> heldLetterKeys(int n) {
    std::vector<std::string> keys;
    for (int i = 0; i < n; ++i) keys.push_back(std::string(1, char('a' + i % 26)));
    return keys;
}
inline std::string heldLetters(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += char('a' + i % 26);
    return s;
}

// One row: the keys typed after Ctrl+O and before Ctrl+M (a letter, "Return",
// "Escape", "ctrl+" and a letter, or "click:" and a title: a click on the
// box's button of that title), the text each window opened holds at
// the end, in the order they opened, and what each box answered: the file's
// name for a panel ("" cancelled), the button's for an alert.
struct HeldKeyRow {
    std::string what;
    std::vector<std::string> keys;
    std::vector<std::string> fields;
    std::vector<std::string> panels;
    // The program is slow to wait again after it opened the first window:
    // every key is typed before it does (the display sent many of them to
    // the window beneath).
    bool slowOpen = false;
    // When not 0, the user waits before the key of this index: the keys
    // before it (Ctrl+O first) are one burst, and the rest, Ctrl+M last,
    // another, typed only once the box the first burst opened shows and
    // takes the keys itself (every key before has reached it, nothing is
    // still held for it).
    size_t waitBefore = 0;
};

inline std::vector<std::string> joinKeys(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

inline std::vector<HeldKeyRow> heldKeyRows() {
    const std::vector<std::string> panel = {"ctrl+p", "n", "o", "t", "e", "s", "Return"};
    return {
        {"1,000 letters", heldLetterKeys(1000), {heldLetters(1000)}, {}},
        {"1,000 letters, the window slow to open", heldLetterKeys(1000), {heldLetters(1000)}, {}, true},
        {"a, a panel the keys opened, b", joinKeys({{"a"}, panel, {"b"}}), {"ab"}, {"notes"}},
        {"a panel, then 600 letters", joinKeys({panel, heldLetterKeys(600)}), {heldLetters(600)}, {"notes"}},
        {"a, b, a second window, then 600 letters", joinKeys({{"a", "b", "ctrl+o"}, heldLetterKeys(600)}),
         {"ab", heldLetters(600)}, {}},
        {"600 letters, a panel, c", joinKeys({heldLetterKeys(600), panel, {"c"}}), {heldLetters(600) + "c"}, {"notes"}},
        // The box has been open a while: the key or click that ends it, and
        // the letters typed at once after it for the window beneath it.
        {"a panel shown a while, its name, Return and letters at once",
         {"ctrl+p", "n", "o", "t", "e", "s", "Return", "x", "y", "z"}, {"xyz"}, {"notes"}, false, 1},
        {"a panel shown a while, Escape and letters at once",
         {"ctrl+p", "n", "o", "Escape", "x", "y", "z"}, {"xyz"}, {""}, false, 1},
        {"an alert shown a while, Return and letters at once",
         {"ctrl+k", "Return", "x", "y", "z"}, {"xyz"}, {"Replace"}, false, 1},
        {"an alert shown a while, Escape and letters at once",
         {"ctrl+k", "Escape", "x", "y", "z"}, {"xyz"}, {"Keep"}, false, 1},
        {"a panel shown a while, its name, a click on Open and letters at once",
         {"ctrl+p", "n", "o", "t", "e", "s", "click:Open", "x", "y", "z"}, {"xyz"}, {"notes"}, false, 1},
        {"an alert shown a while, a click on Keep and letters at once",
         {"ctrl+k", "click:Keep", "x", "y", "z"}, {"xyz"}, {"Keep"}, false, 1},
    };
}

// A held-key row's case name: the letters and digits of its words.
inline std::string heldKeyRowName(const ::testing::TestParamInfo<HeldKeyRow>& i) {
    std::string n;
    for (char c : i.param.what)
        if (std::isalnum(static_cast<unsigned char>(c))) n += c;
    return n;
}

// The program's side, shared by every build.
struct HeldKeyProgram {
    static inline std::vector<std::pair<Ref<JXWindow>, Ref<JXTextView>>> opened;
    static inline std::vector<std::string> answered;  // by each panel: the file's name
    static inline std::string folder;                 // the panel's, holding "notes"
    static inline int marks = 0;
    // Set by a build for a row slow to open: returns once every key of the
    // row has been typed (the build's own input is done).
    static inline std::function<void()> slowOpen;
    // Runs a panel; a build sets it to guard the panel with its own deadline.
    static inline std::function<char*(JXFilePanel*)> runPanel = [](JXFilePanel* p) {
        return p->run("Open", folder.c_str());
    };
    // Runs an alert; a build sets it as runPanel.
    static inline std::function<int32_t(JXAlert*)> runAlert = [](JXAlert* a) { return a->runModal(); };

    static void newWindow(JXMenuItem*) {
        Ref<JXWindow> w = make<JXWindow>();
        Ref<JXView> root = make<JXView>();
        const int16_t at = int16_t(380 + 20 * int(opened.size()));
        w->open("held", JXRect{at, 20, 300, 120}, root);
        gApp->addWindow(w);
        Ref<JXTextView> f = make<JXTextView>();
        root->addSubview(f, JXRect{10, 10, 280, 100});
        w->makeFirstResponder(f);
        opened.push_back({w, f});
        if (slowOpen && opened.size() == 1) slowOpen();
    }
    static void openPanel(JXMenuItem*) {
        Ref<JXFilePanel> p = make<JXFilePanel>();
        char* got = runPanel(p.get());
        std::string name = got ? got : "";
        std::free(got);
        // The file's own name: a build may spell the folder its own way.
        if (const size_t cut = name.find_last_of("/\\"); cut != std::string::npos) name = name.substr(cut + 1);
        answered.push_back(name);
    }
    static void ask(JXMenuItem*) {
        Ref<JXAlert> a = make<JXAlert>();
        a->addLine("Replace notes?");
        a->addButton("Replace");
        a->addButton("Keep");
        a->defaultButton = 1;
        const int32_t got = runAlert(a.get());
        answered.push_back(got == 1 ? "Replace" : got == 2 ? "Keep" : "answer " + std::to_string(got));
    }
    static void mark(JXMenuItem*) { ++marks; }

    static Ref<JXMenuBar> menu() {
        Ref<JXMenuBar> bar = make<JXMenuBar>();
        Ref<JXMenu> file = bar->addMenu("File");
        file->addItem("New", JXMenuItem::Action(&newWindow))->setShortcut('o', false);
        file->addItem("Open", JXMenuItem::Action(&openPanel))->setShortcut('p', false);
        file->addItem("Ask", JXMenuItem::Action(&ask))->setShortcut('k', false);
        file->addItem("Mark", JXMenuItem::Action(&mark))->setShortcut('m', false);
        return bar;
    }
    static void reset() {
        closeAll();
        answered.clear();
        marks = 0;
        slowOpen = nullptr;
    }
    static void closeAll() {
        for (auto& [w, f] : opened)
            if (w->isOpen()) w->close();
        opened.clear();
    }

    // Every key reached the window it was typed for: the windows opened hold
    // the row's texts, the panels answered its names, the window beneath
    // (its field's text `beneath`) took nothing, and Mark ran once.
    static void expectRow(const HeldKeyRow& row, const std::string& beneath) {
        EXPECT_EQ(marks, 1) << "Mark ran " << marks << " times";
        EXPECT_EQ(beneath, "") << "the window beneath took " << beneath.size() << " keys";
        ASSERT_EQ(opened.size(), row.fields.size()) << "windows opened";
        for (size_t i = 0; i < row.fields.size(); ++i) {
            opened[i].second->pull();
            const std::string got = str(opened[i].second->text().get());
            EXPECT_EQ(got.size(), row.fields[i].size()) << "letters in window " << i + 1;
            EXPECT_EQ(got, row.fields[i]) << "window " << i + 1;
        }
        EXPECT_EQ(answered, row.panels) << "what the boxes answered";
    }
};

// ---- menu shortcuts whatever has the focus -----------------------------------------------------
// A menu item's shortcut runs its item once whatever view has the focus, with
// Shift or without: a native field or text view keeps its own editing chords
// but not the program's, and no chord of the platform's own (GTK's
// Ctrl+Shift+D and Ctrl+Shift+I open its inspector) comes before an item
// the program put on it. Each build presses the chords with its own real
// input, into each kind of focused view; the program and the checks are
// the same. After each chord the build presses Ctrl+M (Mark): once it ran,
// the chord before it has been handled.

// Ctrl with `key` (a lowercase letter, a digit or a symbol), and Shift when
// `shift`: the item's shortcut is setShortcut(key, shift). A symbol's or a
// digit's key with Shift types another character (`shifted`, on the US
// layout every build's tests type with): the item still names the key, as
// its menu shows it ("Shift+Ctrl+="), and runs for it.
struct ShortcutChord {
    const char* what;
    char key;
    bool shift;
    char shifted = 0;  // what the key types with Shift, for a digit or a symbol
};
inline constexpr ShortcutChord kShortcutChords[] = {
    {"Ctrl+E", 'e', false},
    {"Ctrl+Shift+Y", 'y', true},
    {"Ctrl+Shift+D", 'd', true},
    {"Ctrl+Shift+I", 'i', true},
    {"Ctrl+Shift+1", '1', true, '!'},
    {"Ctrl+Shift+2", '2', true, '@'},
    {"Ctrl+Shift+3", '3', true, '#'},
    {"Ctrl+Shift+4", '4', true, '$'},
    {"Ctrl+Shift+5", '5', true, '%'},
    {"Ctrl+Shift+6", '6', true, '^'},
    {"Ctrl+Shift+7", '7', true, '&'},
    {"Ctrl+Shift+8", '8', true, '*'},
    {"Ctrl+Shift+9", '9', true, '('},
    {"Ctrl+Shift+0", '0', true, ')'},
    {"Ctrl+Shift+-", '-', true, '_'},
    {"Ctrl+Shift+=", '=', true, '+'},
    {"Ctrl+Shift+[", '[', true, '{'},
    {"Ctrl+Shift+]", ']', true, '}'},
    {"Ctrl+Shift+\\", '\\', true, '|'},
    {"Ctrl+Shift+;", ';', true, ':'},
    {"Ctrl+Shift+'", '\'', true, '"'},
    {"Ctrl+Shift+,", ',', true, '<'},
    {"Ctrl+Shift+.", '.', true, '>'},
    {"Ctrl+Shift+/", '/', true, '?'},
    {"Ctrl+Shift+`", '`', true, '~'},
};
inline constexpr size_t kShortcutChordCount = std::size(kShortcutChords);

enum class FocusedKind { field, textView, table, outline, selfDrawn };
inline constexpr FocusedKind kFocusedKinds[] = {FocusedKind::field, FocusedKind::textView, FocusedKind::table,
                                                FocusedKind::outline, FocusedKind::selfDrawn};
inline const char* focusedName(FocusedKind k) {
    switch (k) {
    case FocusedKind::field: return "Field";
    case FocusedKind::textView: return "TextView";
    case FocusedKind::table: return "Table";
    case FocusedKind::outline: return "Outline";
    case FocusedKind::selfDrawn: return "SelfDrawn";
    }
    return "?";
}
inline std::string focusedKindName(const ::testing::TestParamInfo<FocusedKind>& i) { return focusedName(i.param); }

// A view that draws itself and notes every key it hears.
struct ShortcutPad : JXView {
    std::vector<uint16_t> heard;
    bool acceptsFirstResponder() override { return true; }
    void drawRect(JXGraphics* g, JXRect) override { g->fillRectRGB(bounds(), 220, 230, 200); }
    void keyDown(JXEvent* e) override { heard.push_back(e->key); }
};

struct ShortcutRows : Object, JXTableDataSource {
    int32_t numberOfRows(JXTableView*) override { return 3; }
    const char* valueForCell(JXTableView*, int32_t row, int32_t) override {
        static const char* const rows[] = {"one", "two", "three"};
        return rows[row];
    }
};

struct MenuShortcutProgram {
    static inline int ran[kShortcutChordCount] = {};  // per chord of kShortcutChords
    static inline int marks = 0;
    template <size_t I>
    static void chosen(JXMenuItem*) {
        ++ran[I];
    }
    template <size_t... I>
    static constexpr std::array<void (*)(JXMenuItem*), sizeof...(I)> actions(std::index_sequence<I...>) {
        return {&chosen<I>...};
    }
    static void mark(JXMenuItem*) { ++marks; }

    // The Tools menu: an item per chord ("Export", "Yank", "Duplicate",
    // "Inspect", then one named after each symbol's chord), and Mark.
    static Ref<JXMenuBar> menu() {
        static constexpr auto kActions = actions(std::make_index_sequence<kShortcutChordCount>());
        static const char* const named[] = {"Export", "Yank", "Duplicate", "Inspect"};
        Ref<JXMenuBar> bar = make<JXMenuBar>();
        Ref<JXMenu> tools = bar->addMenu("Tools");
        for (size_t i = 0; i < kShortcutChordCount; ++i) {
            const ShortcutChord& c = kShortcutChords[i];
            const std::string title = i < std::size(named) ? named[i] : std::string("Symbol ") + c.key;
            tools->addItem(title.c_str(), JXMenuItem::Action(kActions[i]))->setShortcut(c.key, c.shift);
        }
        tools->addItem("Mark", JXMenuItem::Action(&mark))->setShortcut('m', false);
        return bar;
    }
    static void reset() {
        for (int& r : ran) r = 0;
        marks = 0;
    }

    // The focused view of kind k, added to `parent`; a field or text view
    // holds "keep".
    static Ref<JXView> addFocused(FocusedKind k, JXView* parent) {
        switch (k) {
        case FocusedKind::field: {
            Ref<JXTextField> f = make<JXTextField>();
            parent->addSubview(f, JXRect{20, 20, 240, 28});
            f->setText("keep");
            return f;
        }
        case FocusedKind::textView: {
            Ref<JXTextView> t = make<JXTextView>();
            parent->addSubview(t, JXRect{20, 20, 260, 160});
            t->setText(S("keep"));
            return t;
        }
        case FocusedKind::table: {
            static Ref<ShortcutRows> rows = make<ShortcutRows>();
            Ref<JXTableView> t = make<JXTableView>();
            t->addColumn("Rows", 150);
            t->setDataSource(rows);
            parent->addSubview(t, JXRect{20, 20, 260, 160});
            t->reloadData();
            return t;
        }
        case FocusedKind::outline: {
            static Ref<ItemTree> tree = [] {
                Ref<ItemTree> t = make<ItemTree>();
                t->root = item("", {item("docs", {item("notes")}), item("music")});
                return t;
            }();
            Ref<JXOutlineView> o = make<JXOutlineView>();
            o->addColumn("File", 150);
            o->setOutlineSource(tree);
            parent->addSubview(o, JXRect{20, 20, 260, 160});
            o->reloadData();
            return o;
        }
        case FocusedKind::selfDrawn: {
            Ref<ShortcutPad> p = make<ShortcutPad>();
            parent->addSubview(p, JXRect{20, 20, 200, 120});
            return p;
        }
        }
        return nullptr;
    }

    static std::string textOf(FocusedKind k, JXView* v) {
        if (k == FocusedKind::field) return static_cast<JXTextField*>(v)->text();
        if (k == FocusedKind::textView) {
            auto* t = static_cast<JXTextView*>(v);
            t->pull();
            return str(t->text().get());
        }
        return "keep";
    }

    // After chord c and Mark: the chord's item ran once and no other, the
    // view's text is unchanged and a view that draws itself heard nothing.
    static void expectChord(const ShortcutChord& c, FocusedKind k, JXView* v) {
        SCOPED_TRACE(std::string(c.what) + " into the focused " + focusedName(k));
        EXPECT_EQ(marks, 1) << "Mark ran " << marks << " times";
        for (size_t i = 0; i < std::size(kShortcutChords); ++i)
            EXPECT_EQ(ran[i], &kShortcutChords[i] == &c ? 1 : 0) << kShortcutChords[i].what << "'s item";
        EXPECT_EQ(textOf(k, v), "keep");
        if (k == FocusedKind::selfDrawn)
            EXPECT_TRUE(static_cast<ShortcutPad*>(v)->heard.empty())
                << "the view heard " << static_cast<ShortcutPad*>(v)->heard.size() << " keys";
    }
};

// ---- a focused field moved to another window ---------------------------------------------------
// A field the program focused in one window and then moved into another
// window's content: the first window keeps none of it, and the other does
// not take it as focused unless asked.
struct MovedAway {
    const char* name;
    bool thisFirst;  // the window it was focused in opens before the other one
    bool removed;    // taken out of its superview before it is added to the other content
    bool inBox;      // the field lies in a box, and the box moves
    bool whileOpen;  // both windows are open when it moves (else it moves before either opens)
};

inline constexpr MovedAway kMovedAway[] = {
    {"removed, then added to the other content, its window opening first", true, true, false, false},
    {"added to the other content, the other window opening first", false, false, false, false},
    {"in a box added to the other content, its window opening first", true, false, true, false},
    {"in a box removed, then added to the other content, the other window opening first", false, true, true, false},
    {"added to the other content while both windows are open", false, false, false, true},
    {"in a box added to the other content while both windows are open", true, false, true, true},
};

// One case's views: `content`, the content of the window the program
// focuses `moved` in, holds `box`, which holds `moved`, and below the box
// `stay`, where the focus goes once `moved` has left. `otherContent`, the
// other window's content, holds `there`. The fields are w x h (each build's
// field height).
struct MovedAwayScene {
    Ref<JXView> content = make<JXView>(), otherContent = make<JXView>(), box = make<JXView>();
    Ref<JXTextField> moved = make<JXTextField>(), stay = make<JXTextField>(), there = make<JXTextField>();

    MovedAwayScene(int16_t w, int16_t h) {
        content->addSubview(box, JXRect{10, 10, 300, 60});
        box->addSubview(moved, JXRect{10, 10, w, h});
        content->addSubview(stay, JXRect{20, 100, w, h});
        otherContent->addSubview(there, JXRect{20, 100, w, h});
    }
    // Moves `moved` (or its box) into the other content the way `row` says.
    void move(const MovedAway& row) {
        Ref<JXView> going = row.inBox ? box.get() : static_cast<JXView*>(moved.get());
        if (row.removed) going->removeFromSuperview();
        otherContent->addSubview(going, JXRect{10, 10, 300, 60});
    }
    // Opens both windows, in the row's order, moving the field before or
    // after the opens as the row says. `mine` is the window the program
    // focused `moved` in (before this).
    void openBoth(const MovedAway& row, JXWindow* mine, JXWindow* other, JXRect mineAt, JXRect otherAt) {
        if (!row.whileOpen) move(row);
        if (row.thisFirst) mine->open("focused here", mineAt, content);
        other->open("moved here", otherAt, otherContent);
        if (!row.thisFirst) mine->open("focused here", mineAt, content);
        if (row.whileOpen) {
            move(row);
            mine->display();
            other->display();
        }
    }
};

// ---- a field in a collapsed pane ---------------------------------------------------------------
// A field in a split view's pane that the program collapses: nothing of it
// shows over the other pane, and it takes no click, no Tab and no key. A
// pane the program narrows (or shortens) but leaves open cuts what lies in
// it at its edge the same way: past the edge the other pane shows and takes
// the click, while the part inside still takes clicks (and, a field, keys).
enum class PaneCut { field, table, button };  // what the first pane holds at (10, 10)

struct CollapsedPane {
    const char* name;
    bool vertical;  // the panes stacked, the top one collapsed (or cut)
    bool early;     // collapsed (or cut) before the window opened
    bool boxed;     // the field lies in a box in the pane
    int16_t divider = 0;          // where the program puts the divider: 0 collapses the first pane
    PaneCut holds = PaneCut::field;
    bool collapsed() const { return divider == 0; }
};

inline constexpr CollapsedPane kCollapsedPanes[] = {
    {"the first pane collapsed in an open window", false, false, false},
    {"the top pane collapsed in an open window", true, false, false},
    {"the first pane collapsed before its window opened", false, true, false},
    {"a box in the first pane collapsed in an open window", false, false, true},
    {"a field cut by the first pane's edge in an open window", false, false, false, 60},
    {"a field cut by the top pane's edge before its window opened", true, true, false, 20},
    {"a field in a box cut by the top pane's edge in an open window", true, false, true, 20},
    {"a table cut by the top pane's edge in an open window", true, false, false, 100, PaneCut::table},
    {"a table cut by the first pane's edge before its window opened", false, true, false, 100, PaneCut::table},
    {"a button cut by the first pane's edge before its window opened", false, true, false, 60, PaneCut::button},
    {"a button cut by the top pane's edge in an open window", true, false, false, 20, PaneCut::button},
};

// A view filling the second pane in one colour that counts its presses.
struct Cover : JXView {
    static constexpr int32_t kRGB = 0x1EC828;
    int presses = 0;
    void drawRect(JXGraphics* g, JXRect) override { g->fillRectRGB(bounds(), 0x1E, 0xC8, 0x28); }
    void mouseDown(JXEvent*) override { ++presses; }
};

// The rows of a cut table, and the presses of a cut button.
struct CutControls : Object, JXTableDataSource {
    int fired = 0;
    int32_t numberOfRows(JXTableView*) override { return 3; }
    const char* valueForCell(JXTableView*, int32_t row, int32_t) override {
        static const char* const rows[] = {"Alpha", "Beta", "Gamma"};
        return rows[row];
    }
    void press(JXControl*) { ++fired; }
};

// One case's views in a content of 340 x 280: `split` fills it, its divider
// at 150; the first pane holds `gone` at (10, 10) (in `box` when the row
// says; `table` or `button` instead when the row cuts one), the second
// `cover`, filling it, and `next` 150 down. Collapsed, the second pane
// starts at 10 (x or y) and `gone`'s place lies over it: `probes` are window
// points there, which must show the cover. Cut, the second pane starts 5
// past the divider and `past` are window points of the cut control's place
// there, which must show the cover; `inside` is a point of the control's
// part left in the first pane.
struct CollapsedPaneScene {
    const CollapsedPane& row;
    Ref<JXSplitView> split = make<JXSplitView>();
    Ref<JXView> box = make<JXView>();
    Ref<JXTextField> gone = make<JXTextField>(), next = make<JXTextField>();
    Ref<Cover> cover = make<Cover>();
    Ref<JXTableView> table = make<JXTableView>();
    Ref<JXButton> button = make<JXButton>();
    Ref<CutControls> controls = make<CutControls>();
    static constexpr JXPoint probes[] = {{60, 16}, {120, 24}, {200, 32}, {240, 20}};
    JXPoint past[4] = {};
    JXPoint inside = {};

    explicit CollapsedPaneScene(const CollapsedPane& r) : row(r) {}
    // The control the first pane holds.
    JXView* cut() const {
        return row.holds == PaneCut::table ? static_cast<JXView*>(table.get())
               : row.holds == PaneCut::button ? static_cast<JXView*>(button.get())
                                               : static_cast<JXView*>(gone.get());
    }
    void build(JXView* content, int16_t fieldH) {
        split->setVertical(row.vertical);
        content->addSubview(split, JXRect{0, 0, 340, 280});
        split->setDividerPos(150);
        JXView* pane = split->firstPane().get();
        if (row.boxed) {
            pane->addSubview(box, JXRect{0, 0, 300, 100});
            pane = box.get();
        }
        const JXRect at{10, 10, 260, row.holds == PaneCut::table ? int16_t(150) : fieldH};
        if (row.holds == PaneCut::table) {
            table->addColumn("Name", 200);
            table->setDataSource(controls);
            pane->addSubview(table, at);
            table->reloadData();
        } else if (row.holds == PaneCut::button) {
            button->setTitle("Press");
            button->setAction(JXControl::Action(controls.get(), &CutControls::press));
            pane->addSubview(button, at);
        } else {
            pane->addSubview(gone, at);
        }
        Ref<JXView> second = split->secondPane();
        const JXRect b = second->bounds();
        second->addSubview(cover, JXRect{0, 0, b.w, b.h});
        cover->setAutoresizeMask(JX_FLEX_WIDTH | JX_FLEX_HEIGHT);
        second->addSubview(next, JXRect{20, 150, 260, fieldH});
        // Four points spread over the control's part past the divider, and
        // one in the middle of its part left in the first pane.
        const int32_t end0 = row.divider - JX_SPLIT_DIVIDER / 2, start1 = row.divider + JX_SPLIT_DIVIDER / 2;
        for (int k = 0; k < 4; ++k) {
            if (row.vertical)
                past[k] = JXPoint{int16_t(40 + 60 * k), int16_t(start1 + (k + 1) * (at.y + at.h - start1) / 5)};
            else
                past[k] = JXPoint{int16_t(start1 + (k + 1) * (at.x + at.w - start1) / 5), int16_t(at.y + (k + 1) * at.h / 5)};
        }
        inside = row.vertical ? JXPoint{int16_t(at.x + 30), int16_t(at.y + (end0 - at.y) / 2)}
                              : JXPoint{int16_t(at.x + (end0 - at.x) / 2), int16_t(at.y + at.h / 2)};
        // A table's: on a row below its header, on every build.
        if (row.holds == PaneCut::table) inside.y = int16_t(at.y + 50);
        if (row.early) collapse();
    }
    // Collapses the first pane, or cuts it, as the row says.
    void collapse() { split->setDividerPos(row.divider); }
    // The window points that must show the cover.
    const JXPoint* shown() const { return row.collapsed() ? probes : past; }
};

// ---- a view that takes the keyboard is shown -----------------------------------------------------
// Tab or Shift+Tab into a field or a text view of a scroll view's document
// that lies outside the part shown: the scroll view (and a scroll view
// around it) scrolls until the whole view shows, so the user never types
// into a view they cannot see. Each build presses the key with its own real
// input; the scene and what must hold are the same.
enum class ShownTarget { field, textView };

struct FocusShownRow {
    const char* name;
    bool backward;   // Shift+Tab from a field below the target; else Tab from one above it
    ShownTarget target;
    bool nested;     // the target lies in a scroll view of the outer one's document
};

inline constexpr FocusShownRow kFocusShownRows[] = {
    {"TabIntoAFieldBelowThePartShown", false, ShownTarget::field, false},
    {"ShiftTabIntoAFieldAboveThePartShown", true, ShownTarget::field, false},
    {"TabIntoATextViewBelowThePartShown", false, ShownTarget::textView, false},
    {"ShiftTabIntoATextViewAboveThePartShown", true, ShownTarget::textView, false},
    {"TabIntoAFieldOfANestedScrollView", false, ShownTarget::field, true},
    {"ShiftTabIntoAFieldOfANestedScrollView", true, ShownTarget::field, true},
};
inline std::string focusShownRowName(const ::testing::TestParamInfo<FocusShownRow>& i) { return i.param.name; }

// One row's views in `root`: `outer` at (10, 10), 300 x 150, its document
// 600 high. Forward: the field `from` at the document's top, the target
// (or `inner`, 120 high with a document of 500, holding the target near its
// bottom) at 400. Backward: the target (or `inner`, holding it at its
// top) at the document's top, `from` at 450, and the scroll views scrolled
// to their ends. The fields are each build's field height `fieldH`.
struct FocusShownScene {
    const FocusShownRow& row;
    Ref<JXScrollView> outer = make<JXScrollView>(), inner = make<JXScrollView>();
    Ref<JXTextField> from = make<JXTextField>(), field = make<JXTextField>();
    Ref<JXTextView> notes = make<JXTextView>();
    JXRect targetAt{};  // the target's frame in its document
    JXRect innerAt{};   // inner's frame in the outer document

    explicit FocusShownScene(const FocusShownRow& r) : row(r) {}
    JXView* target() const {
        return row.target == ShownTarget::field ? static_cast<JXView*>(field.get()) : static_cast<JXView*>(notes.get());
    }
    void build(JXView* root, int16_t fieldH) {
        root->addSubview(outer, JXRect{10, 10, 300, 150});
        outer->setDocumentHeight(600);
        JXView* doc = outer->document().get();
        const int16_t h = row.target == ShownTarget::field ? fieldH : int16_t(80);
        const int16_t at = row.backward ? int16_t(10) : int16_t(400);
        if (!row.backward) doc->addSubview(from, JXRect{10, 10, 200, fieldH});
        if (row.nested) {
            innerAt = JXRect{10, at, 260, 120};
            doc->addSubview(inner, innerAt);
            inner->setDocumentHeight(500);
            targetAt = JXRect{10, row.backward ? int16_t(10) : int16_t(400), 200, h};
            inner->document()->addSubview(target(), targetAt);
        } else {
            targetAt = JXRect{10, at, 200, h};
            doc->addSubview(target(), targetAt);
        }
        if (row.backward) doc->addSubview(from, JXRect{10, 450, 200, fieldH});
    }
    // Backward rows start with the scroll views at their ends, `from`
    // showing; call once the window is open.
    void scrollToStart() {
        if (!row.backward) return;
        if (row.nested) inner->scrollTo(inner->maxScroll());
        outer->scrollTo(outer->maxScroll());
    }
    // Whether the target shows whole in the scroll views around it, as
    // their offsets say.
    bool shown() const {
        auto within = [](int32_t top, int32_t h, const JXScrollView* sv) {
            return top >= sv->scrollOffset() && top + h <= sv->scrollOffset() + sv->viewportPx();
        };
        if (!row.nested) return within(targetAt.y, targetAt.h, outer.get());
        if (!within(targetAt.y, targetAt.h, inner.get())) return false;
        return within(innerAt.y + targetAt.y - inner->scrollOffset(), targetAt.h, outer.get());
    }
    std::string where() const {
        return "outer offset " + std::to_string(outer->scrollOffset()) +
               (row.nested ? ", inner offset " + std::to_string(inner->scrollOffset()) : std::string());
    }
};

}  // namespace jxtest
