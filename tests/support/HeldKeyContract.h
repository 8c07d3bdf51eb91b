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
// runs the toolkit's file panel on a folder holding "notes", and File > Mark
// (Ctrl+M) ends every burst: once it ran, every key before it was handled.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/panels/JXFilePanel.h"
#include "support/TestText.h"
#include "toolkit/text/JXTextView.h"

namespace jxtest {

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
// or "ctrl+" and a letter), the text each window opened holds at the end,
// in the order they opened, and the name each panel answered.
struct HeldKeyRow {
    std::string what;
    std::vector<std::string> keys;
    std::vector<std::string> fields;
    std::vector<std::string> panels;
    // The program is slow to wait again after it opened the first window:
    // every key is typed before it does (the display sent many of them to
    // the window beneath).
    bool slowOpen = false;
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
    };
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
    static void mark(JXMenuItem*) { ++marks; }

    static Ref<JXMenuBar> menu() {
        Ref<JXMenuBar> bar = make<JXMenuBar>();
        Ref<JXMenu> file = bar->addMenu("File");
        file->addItem("New", JXMenuItem::Action(&newWindow))->setShortcut('o', false);
        file->addItem("Open", JXMenuItem::Action(&openPanel))->setShortcut('p', false);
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
        EXPECT_EQ(answered, row.panels) << "the names the panels answered";
    }
};

}  // namespace jxtest
