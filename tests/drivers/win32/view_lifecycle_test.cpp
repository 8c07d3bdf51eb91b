// A view the program keeps after its window closed, on the Windows driver
// under Wine: a window opened later takes the closed one's handle and has
// the same kinds of native views (text view, field, check box, slider, tree,
// toolbar, list, push button) at the same nodes, and nothing the program does to the kept views
// reaches those controls or their views.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "foundation/String.h"
#include "support/KeptViews.h"
#include "support/win32/W32AppFixture.h"
#include "support/win32/W32TreeItems.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/controls/JXSlider.h"
#include "toolkit/controls/JXToolbar.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextView.h"
#include "toolkit/views/JXOutlineView.h"
#include "toolkit/views/JXTableView.h"

namespace {

// The rows of window B's table.
struct RowsB : Object, JXTableDataSource {
    int32_t numberOfRows(JXTableView*) override { return 2; }
    const char* valueForCell(JXTableView*, int32_t row, int32_t) override { return row ? "b-two" : "b-one"; }
};

void ignore(JXControl*) {}

// One of each kind of native peer, in one order, so that two windows built
// alike give each kind the same node.
struct Peers {
    Ref<JXView> root = make<JXView>();
    Ref<JXTextView> text = make<JXTextView>();
    Ref<JXTextField> field = make<JXTextField>();
    Ref<JXCheckbox> box = make<JXCheckbox>();
    Ref<JXSlider> slider = make<JXSlider>();
    Ref<JXOutlineView> outline = make<JXOutlineView>();
    Ref<JXToolbar> toolbar = make<JXToolbar>();
    Ref<JXTableView> table = make<JXTableView>();
    Ref<JXButton> button = make<JXButton>();
    Ref<jxtest::ItemTree> tree = jxtest::keptFolders();
    Ref<JXWindow> window = make<JXWindow>();
    std::vector<JXView*> all() const {
        return {text.get(),    field.get(),   box.get(),   slider.get(),
                outline.get(), toolbar.get(), table.get(), button.get()};
    }
    // The table reads `rows` (none: no source).
    void open(const char* title, Object* rows = nullptr) {
        box->setTitle("Pinned");
        slider->setRange(0, 100);
        outline->addColumn("Folder", 120);
        outline->setOutlineSource(tree.get());
        jxtest::fillToolbar(toolbar.get());
        table->addColumn("Rows", 120);
        if (rows) table->setDataSource(rows);
        button->setTitle("Go");
        button->setAction(JXControl::Action(&ignore));
        root->addSubview(text.get(), JXRect{10, 10, 200, 60});
        root->addSubview(field.get(), JXRect{10, 80, 200, 24});
        root->addSubview(box.get(), JXRect{220, 10, 120, 24});
        root->addSubview(slider.get(), JXRect{220, 50, 120, 30});
        root->addSubview(outline.get(), JXRect{220, 90, 130, 100});
        root->addSubview(toolbar.get(), JXRect{10, 120, 200, 30});
        root->addSubview(table.get(), JXRect{220, 195, 130, 60});
        root->addSubview(button.get(), JXRect{10, 160, 100, 28});
        window->open(title, JXRect{40, 40, 360, 260}, root);
    }
};

class W32ViewLife : public W32AppFixture {
protected:
    static HWND ctrlOf(JXWindow* w, JXView* v) { return controlOf(w->tree()->objects(), v->index()); }
    std::string nativeText(int32_t win, int32_t node) {
        int32_t nb = 0, nr = 0;
        d->textViewSize(win, node, &nb, &nr);
        std::string text(size_t(nb) + 1, '\0');
        d->textViewRead(win, node, text.data(), nb + 1, nullptr, 0);
        return text.c_str();
    }
    // The names of a tree view's items in the order it shows them, expanded
    // items' children after them, and the selected one's name.
    static std::string treeRows(HWND tv, std::string* selected = nullptr) {
        std::string rows;
        for (HTREEITEM h = TreeView_GetRoot(tv); h;) {
            std::wstring w = w32TreeItemText(tv, h);
            rows += (rows.empty() ? "" : ",") + std::string(w.begin(), w.end());
            if (selected && h == TreeView_GetSelection(tv)) *selected = std::string(w.begin(), w.end());
            HTREEITEM c = (TreeView_GetItemState(tv, h, TVIS_EXPANDED) & TVIS_EXPANDED) ? TreeView_GetChild(tv, h) : nullptr;
            if (c) {
                h = c;
                continue;
            }
            while (h && !TreeView_GetNextSibling(tv, h)) h = TreeView_GetParent(tv, h);
            if (h) h = TreeView_GetNextSibling(tv, h);
        }
        return rows;
    }
    // A toolbar's buttons as "label" or "|" for a separator.
    static std::string toolbarItems(HWND tb) {
        std::string out;
        const int n = int(SendMessageW(tb, TB_BUTTONCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            TBBUTTON b{};
            SendMessageW(tb, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&b));
            std::string label = "|";
            if (!(b.fsStyle & BTNS_SEP)) {
                wchar_t buf[64] = {};
                SendMessageW(tb, TB_GETBUTTONTEXTW, WPARAM(b.idCommand), reinterpret_cast<LPARAM>(buf));
                label.clear();
                for (const wchar_t* p = buf; *p; ++p) label += char(*p);
            }
            out += (out.empty() ? "" : ",") + label;
        }
        return out;
    }
    static std::string windowText(HWND h) {
        wchar_t w[64] = {};
        GetWindowTextW(h, w, 64);
        std::string s;
        for (const wchar_t* p = w; *p; ++p) s += char(*p);
        return s;
    }
};

// Window A is closed and the program keeps its views; window B takes A's
// handle with the same kinds at the same nodes. The kept views' setters (the
// outline expanded, collapsed, reloaded and selected, the toolbar cleared,
// given other items and one selected, the table reloaded and selected, the
// button retitled) change neither B's controls (text, check, position, tree
// rows, toolbar buttons, list rows and selection, title, enabling,
// visibility, place)
// nor B's views; the kept text view holds what it was given. Put into B, the
// kept outline and toolbar get controls of their own showing their own rows
// and items, and the outline's selection.
TEST_F(W32ViewLife, AViewKeptPastItsWindowsCloseReachesNothingOfTheNextWindow) {
    Peers a;
    a.open("A");
    a.text->setText(String::withCString("document A"));
    a.window->displayAll();
    ASSERT_TRUE(a.text->isNative());
    const int32_t handle = a.window->handle();
    a.window->close();
    drain();

    Peers b;
    Ref<RowsB> rows = make<RowsB>();
    b.open("B", rows);
    ASSERT_EQ(b.window->handle(), handle) << "B must take A's handle for the case to mean anything";
    for (size_t k = 0; k < b.all().size(); ++k) ASSERT_EQ(b.all()[k]->index(), a.all()[k]->index());
    b.text->setText(String::withCString("document B"));
    b.field->setText("field B");
    b.slider->setValue(10);
    b.outline->reloadData();
    b.table->reloadData();
    b.window->displayAll();
    pump();
    ASSERT_EQ(SendMessageW(ctrlOf(b.window, b.table), LVM_GETITEMCOUNT, 0, 0), 2);
    ASSERT_EQ(treeRows(ctrlOf(b.window, b.outline)), "docs,music");
    ASSERT_EQ(toolbarItems(ctrlOf(b.window, b.toolbar)), "Open,Save");
    std::vector<RECT> places;
    for (JXView* v : b.all()) {
        HWND c = ctrlOf(b.window, v);
        ASSERT_TRUE(c) << v->index();
        RECT r{};
        GetWindowRect(c, &r);
        places.push_back(r);
    }

    jxtest::driveKeptViews(a.text, a.field, a.box, a.slider, JXRect{300, 150, 20, 20});
    jxtest::driveKeptOutlineAndToolbar(a.outline, a.tree, a.toolbar);
    a.table->reloadData();
    a.table->selectRow(0);
    a.button->setTitle("STALE");
    for (JXView* v : {static_cast<JXView*>(a.outline.get()), static_cast<JXView*>(a.toolbar.get()),
                      static_cast<JXView*>(a.table.get()), static_cast<JXView*>(a.button.get())}) {
        v->setFrame(JXRect{300, 150, 20, 20});
        v->setEnabled(false);
        v->setHidden(true);
    }
    b.window->displayAll();
    pump();

    EXPECT_EQ(nativeText(handle, b.text->index()), "document B");
    EXPECT_EQ(windowText(ctrlOf(b.window, b.field)), "field B");
    EXPECT_EQ(SendMessageW(ctrlOf(b.window, b.box), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(ctrlOf(b.window, b.slider), TBM_GETPOS, 0, 0), 10);
    std::string selected;
    EXPECT_EQ(treeRows(ctrlOf(b.window, b.outline), &selected), "docs,music");
    EXPECT_EQ(selected, "");
    EXPECT_EQ(toolbarItems(ctrlOf(b.window, b.toolbar)), "Open,Save");
    EXPECT_EQ(SendMessageW(ctrlOf(b.window, b.table), LVM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(ctrlOf(b.window, b.table), LVM_GETSELECTEDCOUNT, 0, 0), 0);
    EXPECT_EQ(windowText(ctrlOf(b.window, b.button)), "Go");
    for (size_t k = 0; k < b.all().size(); ++k) {
        JXView* v = b.all()[k];
        SCOPED_TRACE("node " + std::to_string(v->index()));
        HWND c = ctrlOf(b.window, v);
        EXPECT_TRUE(IsWindowEnabled(c));
        EXPECT_TRUE(IsWindowVisible(c));
        RECT r{};
        GetWindowRect(c, &r);
        EXPECT_TRUE(EqualRect(&r, &places[k]));
    }
    b.text->pull();
    EXPECT_EQ(std::string(b.text->text()->cString()), "document B");
    EXPECT_EQ(std::string(b.field->text()), "field B");
    EXPECT_FALSE(b.box->isChecked());
    EXPECT_EQ(b.slider->intValue(), 10);
    EXPECT_FALSE(a.text->isNative());
    EXPECT_NE(std::string(a.text->text()->cString()).find("STALE"), std::string::npos);
    EXPECT_EQ(b.outline->visibleCount(), 2);
    EXPECT_EQ(b.outline->selection(), -1);
    EXPECT_EQ(b.toolbar->count(), 2);
    EXPECT_EQ(b.toolbar->selection(), -1);
    EXPECT_EQ(a.outline->visibleCount(), 4);
    EXPECT_EQ(a.outline->selection(), 1);
    EXPECT_EQ(a.toolbar->selection(), 0);

    // Shown again, the kept outline and toolbar have controls of their own.
    for (JXView* v : {static_cast<JXView*>(a.outline.get()), static_cast<JXView*>(a.toolbar.get())}) {
        v->removeFromSuperview();
        const bool bar = v == a.toolbar.get();
        b.root->addSubview(v, JXRect{10, int16_t(bar ? 220 : 160), 200, int16_t(bar ? 30 : 55)});
        v->setHidden(false);
        v->setEnabled(true);
    }
    b.window->displayAll();
    pump();
    HWND keptTree = ctrlOf(b.window, a.outline), keptBar = ctrlOf(b.window, a.toolbar);
    ASSERT_TRUE(keptTree && keptBar);
    EXPECT_NE(keptTree, ctrlOf(b.window, b.outline));
    EXPECT_NE(keptBar, ctrlOf(b.window, b.toolbar));
    std::string keptSelected;
    EXPECT_EQ(treeRows(keptTree, &keptSelected), "docs,d1,d2,music");
    EXPECT_EQ(keptSelected, "d1");  // the row the program selected
    EXPECT_EQ(a.outline->selection(), 1);
    EXPECT_EQ(toolbarItems(keptBar), "Stale,|");
    EXPECT_EQ(treeRows(ctrlOf(b.window, b.outline)), "docs,music");
    EXPECT_EQ(toolbarItems(ctrlOf(b.window, b.toolbar)), "Open,Save");
    b.window->close();
    drain();
}

}  // namespace
