// The key contract every build keeps: what a focused view hears for each key
// the user presses, and what a field or a text view ends up holding after a
// few keys and clicks. Each build's test presses the strokes with its own
// real input (xdotool on GTK, SendInput under Wine, AppKit's key events on
// the macOS model); the rows and what must hold are the same everywhere.
//
// Sections: strokes · what a self-drawn view hears · what a field or a text
// view holds.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/core/JXView.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextView.h"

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

// Control with a letter is the letter's control code (Ctrl+A = 1) on some
// builds and the letter itself on others; the modifiers name Control either
// way and the key types no text.
inline constexpr uint16_t kControlLetter = 0xFFFF;

inline constexpr ViewKeyRow kViewKeyRows[] = {
    {"a letter", {K::text, "a"}, true, {'a', 0, 'a'}},
    {"Shift with a letter", {K::text, "a", kShift}, true, {'A', 1, 'A'}},
    {"a digit", {K::text, "1"}, true, {'1', 0, '1'}},
    {"Control with a letter", {K::text, "a", kCtrl}, true, {kControlLetter, JX_MOD_CTRL, 0}},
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
    if (row.hears && row.heard.key == kControlLetter && heard.size() == 2) {
        // Ctrl+A: 1, or the letter itself.
        const uint16_t k = heard[0].key;
        const char letter = row.stroke.text[0];
        EXPECT_TRUE(k == uint16_t(letter & 0x1F) || k == uint16_t(letter) || k == uint16_t(letter - 32))
            << "key 0x" << std::hex << k;
        want[0].key = k;
    }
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

}  // namespace jxtest
