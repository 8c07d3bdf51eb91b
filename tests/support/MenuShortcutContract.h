// A menu item's shortcut runs its item once whatever view has the focus, with
// Shift or without: a native field or text view keeps its own editing chords
// but not the program's, and no chord of the platform's own (GTK's
// Ctrl+Shift+D and Ctrl+Shift+I open its inspector) comes before an item
// the program put on it. Each build presses the chords with its own real
// input, into each kind of focused view; the program and the checks are
// the same. After each chord the build presses Ctrl+M (Mark): once it ran,
// the chord before it has been handled.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ItemTree.h"
#include "support/TestText.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextView.h"
#include "toolkit/views/JXOutlineView.h"
#include "toolkit/views/JXTableView.h"

namespace jxtest {

// Ctrl with `key` (a lowercase letter), and Shift when `shift`.
struct ShortcutChord {
    const char* what;
    char key;
    bool shift;
};
inline constexpr ShortcutChord kShortcutChords[] = {
    {"Ctrl+E", 'e', false},
    {"Ctrl+Shift+Y", 'y', true},
    {"Ctrl+Shift+D", 'd', true},
    {"Ctrl+Shift+I", 'i', true},
};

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
    static inline int ran[4] = {};  // per chord of kShortcutChords
    static inline int marks = 0;
    template <int I>
    static void chosen(JXMenuItem*) {
        ++ran[I];
    }
    static void mark(JXMenuItem*) { ++marks; }

    static Ref<JXMenuBar> menu() {
        Ref<JXMenuBar> bar = make<JXMenuBar>();
        Ref<JXMenu> tools = bar->addMenu("Tools");
        tools->addItem("Export", JXMenuItem::Action(&chosen<0>))->setShortcut('e', false);
        tools->addItem("Yank", JXMenuItem::Action(&chosen<1>))->setShortcut('y', true);
        tools->addItem("Duplicate", JXMenuItem::Action(&chosen<2>))->setShortcut('d', true);
        tools->addItem("Inspect", JXMenuItem::Action(&chosen<3>))->setShortcut('i', true);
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

}  // namespace jxtest
