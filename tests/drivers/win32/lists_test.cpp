// Native list and tree views of the Windows driver under Wine: tables as
// owner-data list views and outlines as tree views, real clicks, Shift- and
// Ctrl-clicks, keys and drags posted to the controls, what reaches the views,
// the drop indicator, and a table of 100,000 rows.
//
// Sections: fixture · lists · trees · drags · drop indicator · a long table.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/ItemTree.h"
#include "support/RunningSelectionScript.h"
#include "support/ScrollObserverSpy.h"
#include "support/win32/W32AppFixture.h"
#include "support/win32/W32Input.h"
#include "support/win32/W32TreeItems.h"
#include "foundation/IndexSet.h"
#include "foundation/RunLoop.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/views/JXOutlineView.h"
#include "toolkit/views/JXTableView.h"

namespace {

// ---- fixture ------------------------------------------------------------------------------------
// Rows of "r<row>c<col>" texts, kept in a ring long enough for every caller.
struct Rows : Object, JXTableDataSource {
    int32_t rows = 0;
    int32_t asked = 0;  // cell texts asked for
    std::string ring[64];
    int32_t next = 0;
    int32_t numberOfRows(JXTableView*) override { return rows; }
    const char* valueForCell(JXTableView*, int32_t row, int32_t col) override {
        ++asked;
        std::string& s = ring[next++ % 64];
        s = "r" + std::to_string(row) + "c" + std::to_string(col);
        return s.c_str();
    }
};

// A table that records every selection the control reports.
struct RecTable : JXTableView {
    std::vector<std::vector<int32_t>> reports;
    void applyNativeSelection(const int32_t* list, int32_t n) override {
        reports.emplace_back(list, list + n);
        JXTableView::applyNativeSelection(list, n);
    }
};

using jxtest::Item;
using jxtest::item;

struct RecOutline : JXOutlineView {
    std::vector<std::vector<int32_t>> reports;
    std::vector<std::pair<std::string, int32_t>> expansions;
    void applyNativeSelection(const int32_t* list, int32_t n) override {
        reports.emplace_back(list, list + n);
        JXOutlineView::applyNativeSelection(list, n);
    }
    void nativeDidExpand(Object* it, int32_t on) override {
        expansions.emplace_back(static_cast<Item*>(it)->name, on);
        JXOutlineView::nativeDidExpand(it, on);
    }
};

struct Delivery {
    bool drop;
    std::string text;
    int32_t x, y;
};
struct RecordingApp : JXApplication {
    std::vector<Delivery> got;
    void deliverItemDrop(const char* it, int32_t, int32_t x, int32_t y) override {
        got.push_back({true, it ? it : "", x, y});
    }
    void deliverItemHover(const char* it, int32_t, int32_t x, int32_t y) override {
        got.push_back({false, it ? it : "", x, y});
    }
};

class W32ListsTest : public W32AppFixtureOf<RecordingApp> {
protected:
    void SetUp() override {
        W32AppFixtureOf::SetUp();
        win = openWindow(420, 320, 40, 40);
        tree = make<JXViewTree>();
        root = make<JXView>();
        root->attachTo(tree, JXRect{0, 0, 420, 320});
        GetKeyboardState(savedKeys);
    }
    void TearDown() override {
        SetKeyboardState(savedKeys);
        root = nullptr;
        tree = nullptr;
        for (int32_t h = 1; h < W32_WINDOWS; ++h)
            if (gW32Hwnds[h]) d->windowDestroy(h);
        drain();
        W32AppFixtureOf::TearDown();
    }
    void realize() { d->realizeTree(win, tree->objects()); }
    HWND ctrl(JXView* v) { return controlOf(tree->objects(), v->index()); }
    // A press and release at the middle of list item `row`, with MK_ modifier bits.
    void clickRow(HWND lv, int32_t row, WPARAM mods = 0) {
        SendMessageW(lv, LVM_ENSUREVISIBLE, WPARAM(row), FALSE);
        RECT r{};
        r.left = LVIR_LABEL;
        ASSERT_TRUE(SendMessageW(lv, LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&r)));
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        setModifiers((mods & MK_CONTROL) != 0, (mods & MK_SHIFT) != 0);
        PostMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON | mods, at);
        PostMessageW(lv, WM_LBUTTONUP, mods, at);
        pump();
        setModifiers(false, false);
    }
    Ref<RecTable> table(int32_t rows, bool multi, int32_t cols = 3) {
        source->rows = rows;
        auto t = make<RecTable>();
        root->addSubview(t.get(), JXRect{10, 10, 380, 260});
        for (int32_t c = 0; c < cols; ++c) t->addColumn(c == 0 ? "Name" : c == 1 ? "Size" : "Kind", 100);
        t->setDataSource(source);
        t->setAllowsMultipleSelection(multi);
        t->reloadData();
        realize();
        return t;
    }
    // A table of ten rows that drags them, its list view, and where a drag of
    // row 1 starts (on its label) and where it moves away to.
    struct RowDrag {
        Ref<RecTable> t;
        HWND lv;
        LPARAM start, away;
    };
    RowDrag rowDrag() {
        auto t = table(10, false);
        t->setDragsRows(true);
        HWND lv = ctrl(t.get());
        RECT r{};
        r.left = LVIR_LABEL;
        SendMessageW(lv, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
        const int y = (r.top + r.bottom) / 2;
        return {t, lv, MAKELPARAM(r.left + 10, y), MAKELPARAM(r.left + 60, y + 40)};
    }
    static std::wstring cell(HWND lv, int32_t row, int32_t col) {
        wchar_t buf[64] = {};
        LVITEMW it{};
        it.iSubItem = col;
        it.pszText = buf;
        it.cchTextMax = 64;
        SendMessageW(lv, LVM_GETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&it));
        return buf;
    }
    static int32_t count(HWND lv) { return int32_t(SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0)); }
    static int32_t columns(HWND lv) {
        auto hdr = reinterpret_cast<HWND>(SendMessageW(lv, LVM_GETHEADER, 0, 0));
        return int32_t(SendMessageW(hdr, HDM_GETITEMCOUNT, 0, 0));
    }
    static std::vector<int32_t> selected(JXTableView* t) {
        std::vector<int32_t> rows(size_t(t->selectedCount() + 1));
        rows.resize(size_t(t->selectedRowList(rows.data(), int32_t(rows.size()))));
        return rows;
    }

    int32_t win = 0;
    Ref<JXViewTree> tree;
    Ref<JXView> root;
    Ref<Rows> source = make<Rows>();
    BYTE savedKeys[256] = {};
};

// ---- lists ------------------------------------------------------------------------------------
TEST_F(W32ListsTest, ColumnsRowsAndPushedSelectionsFollowTheView) {
    auto t = table(2, false);
    HWND lv = ctrl(t.get());
    ASSERT_TRUE(lv);
    char cls[32] = {};
    GetClassNameA(lv, cls, sizeof cls);
    EXPECT_STREQ(cls, "SysListView32");
    EXPECT_TRUE(GetWindowLongPtrW(lv, GWL_STYLE) & LVS_SINGLESEL);
    EXPECT_TRUE(t->isShownNatively());
    EXPECT_EQ(columns(lv), 3);
    EXPECT_EQ(count(lv), 2);
    EXPECT_EQ(cell(lv, 1, 0), L"r1c0");
    EXPECT_EQ(cell(lv, 1, 2), L"r1c2");
    source->rows = 4;
    t->reloadData();
    realize();
    EXPECT_EQ(columns(lv), 3);
    EXPECT_EQ(count(lv), 4);
    EXPECT_EQ(cell(lv, 3, 1), L"r3c1");
    EXPECT_FALSE(t->nativeNeedsReload());
    {
        auto t = table(400, true);
        HWND lv = ctrl(t.get());
        clickRow(lv, 0);
        const size_t before = t->reports.size();
        t->deselectAllRows();
        t->setRowSelected(1, true);
        t->setRowSelected(3, true);
        realize();
        EXPECT_EQ(t->reports.size(), before);
        EXPECT_EQ(SendMessageW(lv, LVM_GETSELECTEDCOUNT, 0, 0), 2);
        EXPECT_EQ(SendMessageW(lv, LVM_GETITEMSTATE, 1, LVIS_SELECTED), LVIS_SELECTED);
        EXPECT_EQ(SendMessageW(lv, LVM_GETITEMSTATE, 3, LVIS_SELECTED), LVIS_SELECTED);
        EXPECT_EQ(SendMessageW(lv, LVM_GETITEMSTATE, 0, LVIS_SELECTED), 0);
        // 300 rows pushed: the control shows all of them.
        for (int32_t r = 0; r < 300; ++r) t->setRowSelected(r, true);
        realize();
        EXPECT_EQ(SendMessageW(lv, LVM_GETSELECTEDCOUNT, 0, 0), 300);
        EXPECT_EQ(t->reports.size(), before);
    }
}

// Every selected row reaches the view, in order, however many there are.
TEST_F(W32ListsTest, ShiftAndCtrlClicksReportEverySelectedRow) {
    auto t = table(400, true);
    HWND lv = ctrl(t.get());
    clickRow(lv, 2);
    ASSERT_FALSE(t->reports.empty());
    EXPECT_EQ(t->reports.back(), (std::vector<int32_t>{2}));
    clickRow(lv, 5, MK_SHIFT);
    EXPECT_EQ(t->reports.back(), (std::vector<int32_t>{2, 3, 4, 5}));
    clickRow(lv, 3, MK_CONTROL);
    EXPECT_EQ(t->reports.back(), (std::vector<int32_t>{2, 4, 5}));
    EXPECT_EQ(selected(t.get()), (std::vector<int32_t>{2, 4, 5}));
    // Past 256 rows: a range of 300 reaches the view whole.
    clickRow(lv, 0);
    clickRow(lv, 299, MK_SHIFT);
    ASSERT_EQ(t->reports.back().size(), 300u);
    EXPECT_EQ(t->reports.back().front(), 0);
    EXPECT_EQ(t->reports.back().back(), 299);
    EXPECT_EQ(t->selectedCount(), 300);
}

// ---- trees ---------------------------------------------------------------------------------------
class W32TreeTest : public W32ListsTest {
protected:
    void SetUp() override {
        W32ListsTest::SetUp();
        files->root = item("", {item("docs", {item("notes"), item("plan")}), item("music", {item("song")})});
        outline = make<RecOutline>();
        root->addSubview(outline.get(), JXRect{10, 10, 300, 240});
        outline->addColumn("File", 200);
        outline->setOutlineSource(files);
        outline->setAllowsMultipleSelection(false);
        outline->setExpanded(files->root->children[0], true);
        outline->reloadData();
        realize();
        tv = ctrl(outline.get());
        ASSERT_TRUE(tv);
    }
    void TearDown() override {
        outline = nullptr;
        W32ListsTest::TearDown();
    }
    HTREEITEM find(const wchar_t* name, HTREEITEM from = nullptr) {
        for (HTREEITEM h = from ? from : TreeView_GetRoot(tv); h; h = TreeView_GetNextSibling(tv, h)) {
            if (w32TreeItemText(tv, h) == name) return h;
            if (HTREEITEM c = TreeView_GetChild(tv, h))
                if (HTREEITEM f = find(name, c)) return f;
        }
        return nullptr;
    }
    // The middle of an item's text, in the tree's client coordinates.
    POINT middle(HTREEITEM h) {
        RECT r{};
        *reinterpret_cast<HTREEITEM*>(&r) = h;
        SendMessageW(tv, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void click(POINT p) {
        PostMessageW(tv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        PostMessageW(tv, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
        pump();
    }
    void key(UINT vk) {
        PostMessageW(tv, WM_KEYDOWN, vk, 1);
        PostMessageW(tv, WM_KEYUP, vk, 0xC0000001);
        pump();
    }

    Ref<jxtest::DraggableItemTree> files = make<jxtest::DraggableItemTree>();
    Ref<RecOutline> outline;
    HWND tv = nullptr;
};

TEST_F(W32TreeTest, ItemsExpansionSelectionAndHitTests) {
    char cls[32] = {};
    GetClassNameA(tv, cls, sizeof cls);
    EXPECT_STREQ(cls, "SysTreeView32");
    EXPECT_EQ(TreeView_GetCount(tv), 5u);  // every item, expanded or not
    HTREEITEM music = find(L"music");
    ASSERT_TRUE(music);
    click(middle(music));
    ASSERT_FALSE(outline->reports.empty());
    EXPECT_EQ(outline->reports.back(), (std::vector<int32_t>{3}));  // docs, notes, plan, music
    key(VK_RIGHT);
    ASSERT_EQ(outline->expansions.size(), 1u);
    EXPECT_EQ(outline->expansions.back(), std::make_pair(std::string("music"), 1));
    EXPECT_TRUE(outline->isExpanded(files->root->children[1].get()));
    EXPECT_EQ(outline->nativeRowCount(), 5);
    key(VK_LEFT);
    ASSERT_EQ(outline->expansions.size(), 2u);
    EXPECT_EQ(outline->expansions.back(), std::make_pair(std::string("music"), 0));
    EXPECT_EQ(outline->nativeRowCount(), 4);
    {
        POINT p = middle(find(L"notes"));
        MapWindowPoints(tv, hwnd(win), &p, 1);
        Object* at = d->outlineItemAt(win, outline->index(), p.x, p.y);
        ASSERT_TRUE(at);
        EXPECT_EQ(static_cast<Item*>(at)->name, "notes");
        RECT r{};
        GetClientRect(tv, &r);
        POINT below{20, r.bottom - 4};
        MapWindowPoints(tv, hwnd(win), &below, 1);
        EXPECT_EQ(d->outlineItemAt(win, outline->index(), below.x, below.y), nullptr);
        EXPECT_EQ(d->outlineItemAt(win, outline->index(), 415, 315), nullptr);  // outside the control
        EXPECT_EQ(d->outlineItemAt(0, outline->index(), p.x, p.y), nullptr);
    }
}

// A row the program selects shows as the tree's selected item after the next
// pass, and still after a collapse above it moved the row; none selected
// shows none. The program's choices are not reported back as the user's; a
// click on another item then moves both sides.
TEST_F(W32TreeTest, TheProgramsSelectionShowsAsTheTreesSelectedItem) {
    auto shown = [&] {
        HTREEITEM h = TreeView_GetSelection(tv);
        return h ? w32TreeItemText(tv, h) : std::wstring(L"(none)");
    };
    outline->selectRow(2);  // docs, notes, plan, music
    realize();
    EXPECT_EQ(shown(), L"plan");
    EXPECT_EQ(outline->selection(), 2);
    outline->selectRow(3);
    realize();
    EXPECT_EQ(shown(), L"music");
    outline->setExpanded(files->root->children[0], false);
    realize();
    EXPECT_EQ(outline->selection(), 1);
    EXPECT_EQ(shown(), L"music");
    outline->deselectAllRows();
    realize();
    EXPECT_EQ(shown(), L"(none)");
    outline->selectRow(0);
    realize();
    EXPECT_EQ(shown(), L"docs");
    EXPECT_TRUE(outline->reports.empty()) << "the program's choices are not the user's";

    click(middle(find(L"music")));
    ASSERT_FALSE(outline->reports.empty());
    EXPECT_EQ(outline->reports.back(), (std::vector<int32_t>{1}));
    EXPECT_EQ(outline->selection(), 1);
    realize();
    EXPECT_EQ(shown(), L"music");
    EXPECT_EQ(outline->selection(), 1);
}

// An item the data source let go of stays alive while the tree shows it; a
// click on it reports nothing (the outline no longer lists it), and the
// refill after the reload lets it go.
TEST_F(W32TreeTest, ItemsDroppedByTheSourceNeverReachTheOutlineFreed) {
    Weak<Item> plan(files->root->children[0]->children[1].get());
    HTREEITEM h = find(L"plan");
    ASSERT_TRUE(h);
    files->root->children[0]->children.pop_back();
    outline->reloadData();
    ASSERT_TRUE(plan.strong()) << "the tree item keeps its outline item";
    const size_t before = outline->reports.size();
    click(middle(h));
    EXPECT_EQ(outline->reports.size(), before) << "a row the outline does not list is not reported";
    realize();  // the reload refills the tree
    EXPECT_EQ(TreeView_GetCount(tv), 4u);
    EXPECT_FALSE(find(L"plan"));
    EXPECT_FALSE(plan.strong());
}

// ---- drags --------------------------------------------------------------------------------------------
// A row dragged out of a list: hovers from the first move, then the drop; the
// other button's release does not end a drag, Escape ends it without a drop,
// and a quit message ends it and is kept for the application's loop.
TEST_F(W32ListsTest, RowDragsAndTheDropIndicator) {
    const auto [t, lv, start, away] = rowDrag();
    const struct {
        const char* what;
        int end;  // 0 release, 1 Escape, 2 quit
    } cases[] = {{"release", 0}, {"escape", 1}, {"quit", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app->got.clear();
        PostMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON, start);
        PostMessageW(lv, WM_MOUSEMOVE, MK_LBUTTON, away);
        PostMessageW(hwnd(win), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 290));
        PostMessageW(hwnd(win), WM_RBUTTONUP, 0, MAKELPARAM(300, 290));
        if (c.end == 0) PostMessageW(hwnd(win), WM_LBUTTONUP, 0, MAKELPARAM(310, 295));
        if (c.end == 1) PostMessageW(hwnd(win), WM_KEYDOWN, VK_ESCAPE, 1);
        if (c.end == 2) PostQuitMessage(7);
        bool closed = false;
        auto ev = make<JXEvent>();
        MSG pm;
        for (int guard = 0; guard < 1000 && PeekMessageW(&pm, nullptr, 0, 0, PM_NOREMOVE); ++guard) {
            d->nextEvent(1000, ev.get());
            closed = closed || (ev->kind == JXEventClose && ev->handle == 0);
        }
        ASSERT_GE(app->got.size(), 2u);
        const Delivery& first = app->got.front();
        EXPECT_FALSE(first.drop);
        EXPECT_EQ(first.text, "r1c0");
        const Delivery& fromWin = app->got[app->got.size() - (c.end == 0 ? 3 : 2)];
        EXPECT_EQ(fromWin.x, 300);
        EXPECT_EQ(fromWin.y, 290);
        const Delivery& leave = app->got[app->got.size() - (c.end == 0 ? 2 : 1)];
        EXPECT_FALSE(leave.drop);
        EXPECT_EQ(leave.x, -1);
        EXPECT_EQ(leave.y, -1);
        const bool dropped = app->got.back().drop;
        EXPECT_EQ(dropped, c.end == 0);
        if (dropped) {
            EXPECT_EQ(app->got.back().text, "r1c0");
            EXPECT_EQ(app->got.back().x, 310);
            EXPECT_EQ(app->got.back().y, 295);
        }
        EXPECT_EQ(closed, c.end == 2) << "the quit message reaches the application's loop";
        EXPECT_EQ(GetCapture(), nullptr);
    }
    {
        int32_t x = 0, y = 0;
        EXPECT_EQ(w32TestLine(win, &x, &y), 0);
        d->windowLine(win, 1, 10, 10, 50, 40, 0, 0, 0, 0);
        ASSERT_EQ(w32TestLine(win, &x, &y), 1);
        EXPECT_EQ(x, 50);
        EXPECT_EQ(y, 40);
        HWND ov = gW32LineWin[win];
        ASSERT_TRUE(ov);
        EXPECT_TRUE(GetWindowLongPtrW(ov, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
        HDC dc = GetDC(ov);
        EXPECT_EQ(GetPixel(dc, 50, 40), COLORREF(0xF27326));  // the dot at the end
        EXPECT_EQ(GetPixel(dc, 200, 200), COLORREF(0xFF00FF));  // see-through elsewhere
        ReleaseDC(ov, dc);
        d->windowLine(win, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(w32TestLine(win, &x, &y), 0);
        EXPECT_FALSE(IsWindowVisible(ov));
    }
}

// The program closes the window while a row is dragged out of its list
// (from a timer): the drag ends there, without a drop, its hover ends and the
// pointer is let go; the release, which then goes to no window of the
// program, is not waited for. A second timer presses Escape 2 s on, so a
// drag that outlives its window fails instead of hanging.
namespace {
int32_t gClosingWin = 0;
bool gEscapePressed = false;
void CALLBACK closeWindowTimer(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    if (gDriver && gClosingWin) gDriver->windowDestroy(gClosingWin);
}
void CALLBACK escapeTimer(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    gEscapePressed = true;
    PostThreadMessageW(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 1);
}
}  // namespace

TEST_F(W32ListsTest, ARowDragEndsWhenTheProgramClosesItsWindow) {
    const auto [t, lv, start, away] = rowDrag();
    gClosingWin = win;
    gEscapePressed = false;
    PostMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON, start);
    PostMessageW(lv, WM_MOUSEMOVE, MK_LBUTTON, away);
    PostMessageW(hwnd(win), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 290));
    const UINT_PTR closer = SetTimer(nullptr, 0, 50, closeWindowTimer);
    const UINT_PTR escape = SetTimer(nullptr, 0, 2000, escapeTimer);
    ASSERT_TRUE(closer && escape);
    auto ev = make<JXEvent>();
    MSG pm;
    for (int guard = 0; guard < 1000 && gW32Hwnds[win]; ++guard) d->nextEvent(100, ev.get());
    KillTimer(nullptr, escape);
    gClosingWin = 0;
    EXPECT_EQ(gW32Hwnds[win], nullptr) << "the window never closed";
    EXPECT_FALSE(gEscapePressed) << "the drag went on after its window closed";
    std::string seen;
    for (const Delivery& g : app->got)
        seen += std::string(g.drop ? " drop " : " hover ") + g.text + "@" + std::to_string(g.x) + "," + std::to_string(g.y);
    ASSERT_GE(app->got.size(), 2u) << seen;
    EXPECT_EQ(app->got.front().text, "r1c0");
    EXPECT_EQ(app->got.front().x, 300);
    EXPECT_FALSE(app->got.back().drop) << seen;
    EXPECT_EQ(app->got.back().x, -1) << "the hover did not end";
    EXPECT_EQ(GetCapture(), nullptr);
    while (PeekMessageW(&pm, nullptr, 0, 0, PM_REMOVE)) {
    }
}

TEST_F(W32TreeTest, ATreeDragHoversFromWhereItStarts) {
    HTREEITEM h = find(L"notes");
    POINT p = middle(h);
    POINT inWin = p;
    MapWindowPoints(tv, hwnd(win), &inWin, 1);
    PostMessageW(tv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    PostMessageW(tv, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x + 40, p.y + 30));
    PostMessageW(hwnd(win), WM_LBUTTONUP, 0, MAKELPARAM(350, 300));
    pump();
    ASSERT_GE(app->got.size(), 3u);
    EXPECT_EQ(app->got.front().text, "notes");
    EXPECT_NEAR(app->got.front().x, inWin.x, 8);  // where the control saw the drag begin
    EXPECT_NEAR(app->got.front().y, inWin.y, 8);
    EXPECT_TRUE(app->got.back().drop);
    EXPECT_EQ(app->got.back().x, 350);
    EXPECT_EQ(GetCapture(), nullptr);
}

// ---- scrolling through the scroll view ----------------------------------------------------------------
namespace {
// The client area's pixels of a control, as the screen shows them.
std::vector<uint32_t> grab(HWND c) {
    RECT r{};
    GetClientRect(c, &r);
    const int w = r.right, h = r.bottom;
    std::vector<uint32_t> px(size_t(w > 0 && h > 0 ? w * h : 0));
    if (px.empty()) return px;
    UpdateWindow(c);
    HDC dc = GetDC(c);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bm = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ old = SelectObject(mem, bm);
    BitBlt(mem, 0, 0, w, h, dc, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    GetDIBits(mem, bm, 0, UINT(h), px.data(), &bi, DIB_RGB_COLORS);
    DeleteObject(bm);
    DeleteDC(mem);
    ReleaseDC(c, dc);
    return px;
}
int changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
    return n;
}
// The first and last rows a list shows whole.
std::pair<int32_t, int32_t> shownRows(HWND lv) {
    const int32_t top = int32_t(SendMessageW(lv, LVM_GETTOPINDEX, 0, 0));
    const int32_t n = int32_t(SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0));
    RECT cr{};
    GetClientRect(lv, &cr);
    int32_t last = top - 1;
    for (int32_t r = top; r < n; ++r) {
        RECT ir{};
        ir.left = LVIR_BOUNDS;
        if (!SendMessageW(lv, LVM_GETITEMRECT, WPARAM(r), reinterpret_cast<LPARAM>(&ir)) || ir.bottom > cr.bottom) break;
        last = r;
    }
    return {top, last};
}
// An outline of the tree's items, or a table of the list's rows, at f of
// holder: a Name column and, for a table with size, a Size column.
Ref<JXTableView> placeRows(JXView* holder, JXRect f, bool outline, Object* tree, Object* list, bool size) {
    if (outline) {
        Ref<JXOutlineView> o = make<JXOutlineView>();
        holder->addSubview(o, f);
        o->addColumn("Name", 200);
        o->setOutlineSource(tree);
        return Ref<JXTableView>(o.get());
    }
    Ref<JXTableView> t = make<JXTableView>();
    holder->addSubview(t, f);
    t->addColumn("Name", 100);
    if (size) t->addColumn("Size", 100);
    t->setDataSource(list);
    return t;
}
// The first row a list or tree shows, and its text.
std::pair<int32_t, std::wstring> firstRowShown(HWND c, bool tree) {
    if (!tree) {
        const int32_t top = int32_t(SendMessageW(c, LVM_GETTOPINDEX, 0, 0));
        wchar_t buf[64] = {};
        LVITEMW it{};
        it.pszText = buf;
        it.cchTextMax = 64;
        SendMessageW(c, LVM_GETITEMTEXTW, WPARAM(top), reinterpret_cast<LPARAM>(&it));
        return {top, buf};
    }
    HTREEITEM firstItem = TreeView_GetFirstVisible(c);
    int32_t i = 0;
    for (HTREEITEM h = TreeView_GetRoot(c); h && h != firstItem; h = TreeView_GetNextSibling(c, h)) ++i;
    return {i, w32TreeItemText(c, firstItem)};
}
}  // namespace

// The heights the table reports are those the list shows, and each way a
// program scrolls the table's scroll view moves the rows the list shows.
TEST_F(W32ListsTest, ScrollingTheScrollViewMovesTheRowsShown) {
    enum How { kToEnd, kToEndBeforeShown, kByLines, kShowSelected, kReloadLongerToEnd };
    const struct {
        const char* name;
        How how;
    } cases[] = {
        {"scrollTo(maxScroll())", kToEnd},
        {"scrollTo(maxScroll()) right after reloadData, before the list is made", kToEndBeforeShown},
        {"scrollByLines (the wheel's way)", kByLines},
        {"selectRow(199) and scroll to show it", kShowSelected},
        {"reload with more rows, then scroll to the end", kReloadLongerToEnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t n = 200;
        Ref<RecTable> t;
        if (c.how == kToEndBeforeShown) {
            source->rows = n;
            t = make<RecTable>();
            root->addSubview(t.get(), JXRect{10, 10, 380, 260});
            t->addColumn("Name", 100);
            t->setDataSource(source);
            t->reloadData();
            t->scrollView()->scrollTo(t->scrollView()->maxScroll());
            realize();
            realize();  // a second pass reads the list's heights
        } else {
            t = table(n, false);
        }
        HWND lv = ctrl(t.get());
        ASSERT_TRUE(lv);
        JXScrollView* sv = t->scrollView();
        RECT ir{}, cr{};
        ir.left = LVIR_BOUNDS;
        ASSERT_TRUE(SendMessageW(lv, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&ir)));
        GetClientRect(lv, &cr);
        const int32_t rowH = ir.bottom - ir.top;
        auto hdr = reinterpret_cast<HWND>(SendMessageW(lv, LVM_GETHEADER, 0, 0));
        RECT hr{};
        GetWindowRect(hdr, &hr);
        EXPECT_EQ(t->rowHeightValue(), rowH);
        EXPECT_EQ(t->contentHeight(), n * rowH);
        EXPECT_EQ(sv->viewportPx(), cr.bottom - (hr.bottom - hr.top));
        const std::vector<uint32_t> before = grab(lv);
        int32_t wantTop = -1, wantLast = -1;
        switch (c.how) {
            case kToEnd:
                sv->scrollTo(sv->maxScroll());
                wantLast = n - 1;
                break;
            case kToEndBeforeShown:
                wantLast = n - 1;
                break;
            case kByLines:
                sv->scrollByLines(6);
                wantTop = 6;
                break;
            case kShowSelected:
                t->selectRow(199);
                sv->scrollTo((199 + 1) * t->rowHeightValue() - sv->viewportPx());
                wantLast = 199;
                break;
            case kReloadLongerToEnd:
                n = source->rows = 400;
                t->reloadData();
                sv->scrollTo(sv->maxScroll());
                wantLast = n - 1;
                break;
        }
        realize();
        const auto shown = shownRows(lv);
        if (wantTop >= 0) EXPECT_EQ(shown.first, wantTop);
        if (wantLast >= 0) EXPECT_EQ(shown.second, wantLast);
        EXPECT_EQ(cell(lv, shown.second, 0), L"r" + std::to_wstring(shown.second) + L"c0");
        if (c.how != kToEndBeforeShown) EXPECT_GT(changed(before, grab(lv)), 1000);
        t->removeFromSuperview();
        realize();
    }
}

// The user's scrolling reaches the scroll view, so the program's next scroll
// starts from what the user sees; at the list's end the scroll view is at
// its own end.
TEST_F(W32ListsTest, TheUsersScrollingReachesTheScrollView) {
    const struct {
        const char* what;
        std::function<void(HWND)> input;
        int32_t top;  // -1: the end
    } cases[] = {
        {"five lines down on the scroll bar", [](HWND lv) {
             for (int i = 0; i < 5; ++i) PostMessageW(lv, WM_VSCROLL, SB_LINEDOWN, 0);
             PostMessageW(lv, WM_VSCROLL, SB_ENDSCROLL, 0);
         }, 5},
        {"End", [](HWND lv) {
             SetFocus(lv);
             PostMessageW(lv, WM_KEYDOWN, VK_END, 1);
             PostMessageW(lv, WM_KEYUP, VK_END, 0xC0000001);
         }, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = table(200, false);
        HWND lv = ctrl(t.get());
        ASSERT_TRUE(lv);
        c.input(lv);
        pump();
        JXScrollView* sv = t->scrollView();
        if (c.top >= 0) {
            ASSERT_EQ(shownRows(lv).first, c.top);
            EXPECT_EQ(sv->scrollPx(), c.top * t->rowHeightValue());
        } else {
            ASSERT_EQ(shownRows(lv).second, 199);
            EXPECT_EQ(sv->scrollPx(), sv->maxScroll());
        }
        sv->scrollTo(0);
        realize();
        EXPECT_EQ(shownRows(lv).first, 0);
        t->removeFromSuperview();
        realize();
    }
}

// An outline's scroll view moves the rows of its tree the same way.
TEST_F(W32ListsTest, ScrollingAnOutlinesScrollViewMovesItsRows) {
    Ref<jxtest::ItemTree> files = make<jxtest::ItemTree>();
    std::vector<Ref<Item>> items;
    for (int i = 0; i < 120; ++i) items.push_back(item(("item " + std::to_string(i)).c_str()));
    files->root = item("", items);
    Ref<JXOutlineView> o = make<JXOutlineView>();
    root->addSubview(o.get(), JXRect{10, 10, 380, 260});
    o->addColumn("Name", 200);
    o->setOutlineSource(files.get());
    o->reloadData();
    JXScrollView* sv = o->scrollView();
    sv->scrollTo(sv->maxScroll());
    realize();
    HWND tv = ctrl(o.get());
    ASSERT_TRUE(tv);
    const int32_t rowH = int32_t(SendMessageW(tv, TVM_GETITEMHEIGHT, 0, 0));
    RECT cr{};
    GetClientRect(tv, &cr);
    EXPECT_EQ(o->rowHeightValue(), rowH);
    EXPECT_EQ(o->contentHeight(), 120 * rowH);
    EXPECT_EQ(sv->viewportPx(), cr.bottom);
    // The last item shows whole; the first is out of sight.
    auto rectOf = [&](int32_t i) {
        HTREEITEM h = TreeView_GetRoot(tv);
        for (int32_t k = 0; h && k < i; ++k) h = TreeView_GetNextSibling(tv, h);
        RECT r{};
        *reinterpret_cast<HTREEITEM*>(&r) = h;
        SendMessageW(tv, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&r));
        return r;
    };
    const RECT last = rectOf(119);
    EXPECT_GE(last.top, 0);
    EXPECT_LE(last.bottom, cr.bottom);
    EXPECT_NE(w32TreeItemText(tv, TreeView_GetFirstVisible(tv)), L"item 0");
    sv->scrollTo(0);
    realize();
    EXPECT_EQ(w32TreeItemText(tv, TreeView_GetFirstVisible(tv)), L"item 0");
}

// Every arrangement of a native table or outline in a program's window
// scrolls when the program scrolls its scroll view, and scrollPx() is the
// offset of the rows on screen (to the whole row the control shows first):
// straight in the window filling it, inset in it, or in a scroll view's
// document; the first scroll in the turn of the reload, once the control is
// shown, or with a selection made at the start and another in the turn of
// the scroll. Then back to the top and to the middle.
TEST_F(W32ListsTest, EveryArrangementInAWindowScrollsToWhereTheProgramSays) {
    enum Place { kFillsWindow, kInset, kInScrollView };
    enum When { kSameTurn, kLater, kLaterWithSelection };
    struct Case {
        bool outline;
        Place place;
        When when;
    };
    std::vector<Case> cases;
    for (bool o : {false, true})
        for (Place p : {kFillsWindow, kInset, kInScrollView})
            for (When w : {kSameTurn, kLater, kLaterWithSelection}) cases.push_back({o, p, w});
    const int32_t n = 200;
    Ref<jxtest::ItemTree> files = make<jxtest::ItemTree>();
    std::vector<Ref<Item>> items;
    for (int i = 0; i < n; ++i) items.push_back(item(("r" + std::to_string(i) + "c0").c_str()));
    files->root = item("", items);
    source->rows = n;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.outline ? "outline" : "table") +
                     (c.place == kFillsWindow ? ", filling the window" : c.place == kInset ? ", inset" : ", in a scroll view") +
                     (c.when == kSameTurn ? ", first scroll in the reload's turn"
                                          : c.when == kLater ? ", first scroll later" : ", first scroll later with a selection"));
        Ref<JXView> content = make<JXView>();
        Ref<JXWindow> window = make<JXWindow>();
        window->open("Rows", JXRect{40, 40, 300, 300}, content);
        app->addWindow(window);
        Ref<JXView> holder = content;
        JXRect f{0, 0, 300, 300};
        if (c.place == kInset) f = JXRect{10, 10, 260, 260};
        if (c.place == kInScrollView) {
            Ref<JXScrollView> outer = make<JXScrollView>();
            content->addSubview(outer, JXRect{0, 0, 300, 300});
            outer->setDocumentHeight(300);
            holder = outer->document();
            f = JXRect{0, 0, 260, 280};
        }
        Ref<JXTableView> t = placeRows(holder.get(), f, c.outline, files.get(), source.get(), true);
        t->reloadData();
        JXScrollView* sv = t->scrollView();
        if (c.when == kLaterWithSelection) t->selectRow(2);
        if (c.when == kSameTurn) sv->scrollTo(sv->maxScroll());
        app->displayIfNeeded();
        ASSERT_TRUE(runUntil([&] { return controlOf(window->tree()->objects(), t->index()) != nullptr; }));
        HWND ctl = controlOf(window->tree()->objects(), t->index());
        auto firstShown = [&] { return firstRowShown(ctl, c.outline); };
        // What the screen shows at each offset: the control's first row is
        // the one the offset reaches (lists and trees show whole rows), and
        // the scroll view says that offset.
        auto shows = [&](int32_t off, const char* step) {
            SCOPED_TRACE(step);
            const int32_t rowH = t->rowHeightValue();
            const int32_t want = (off + rowH - 1) / rowH;
            std::pair<int32_t, std::wstring> shown;
            const bool placed = runUntil([&] {
                shown = firstShown();
                return shown.first == want && sv->scrollPx() == off;
            });
            EXPECT_TRUE(placed) << "asked " << off << ", scrollPx " << sv->scrollPx() << ", first row shown "
                                << shown.first << " where " << want << " is due";
            EXPECT_EQ(shown.second, L"r" + std::to_wstring(shown.first) + L"c0");
        };
        if (c.when != kSameTurn) {
            // Shown at the top, with the control's heights, before the program scrolls.
            ASSERT_TRUE(runUntil([&] { return t->rowHeightValue() > 0 && firstShown().first == 0 && sv->maxScroll() > 0; }));
            const DWORD at = GetTickCount();
            runUntil([at] { return GetTickCount() - at > 100; });
            sv->scrollTo(sv->maxScroll());
            if (c.when == kLaterWithSelection) t->selectRow(n - 1);
            app->displayIfNeeded();
        }
        const int32_t m = sv->maxScroll();
        ASSERT_GT(m, 0);
        shows(m, "to the end");
        const std::vector<uint32_t> atEnd = grab(ctl);
        sv->scrollTo(0);
        app->displayIfNeeded();
        shows(0, "back to the top");
        EXPECT_GT(changed(atEnd, grab(ctl)), 500);
        sv->scrollTo(m / 2);
        app->displayIfNeeded();
        shows(m / 2, "to the middle");
        window->close();
        drain();
    }
}

// How long a step of the scripts below may wait for the list to show what
// it was asked: only a list that never shows it reaches this, so it is
// generous for a machine whose two cores are busy with other work.
constexpr DWORD kStepMs = 30000;

// A running program that works through a long job in small pieces, each
// posting the next to its run loop, so posted work is always waiting: its
// table, filling its window with a row selected, is scrolled from that work
// with another selection in the same turn, then back to the top. The list
// shows each offset: its first row is the one the offset reaches and nothing
// of it is left unpainted.
struct BusyScroller : JXApplicationDelegate {
    Ref<Rows> rows = make<Rows>();
    Ref<JXWindow> window;
    Ref<JXTableView> table;
    std::vector<std::string> failures;
    int step = 0;
    DWORD stepStart = 0;
    int32_t applicationDidStart(JXApplication* app) override {
        rows->rows = 200;
        window = make<JXWindow>();
        Ref<JXView> root = make<JXView>();
        window->open("Busy", JXRect{40, 40, 300, 300}, root);
        table = make<JXTableView>();
        root->addSubview(table, JXRect{0, 0, 300, 300});
        table->addColumn("Name", 100);
        table->setDataSource(rows);
        app->addWindow(window);
        table->reloadData();
        table->selectRow(2);
        stepStart = GetTickCount();
        piece();
        return 0;
    }
    // One piece of the job: a little work, a look at the screen, and the next piece.
    void piece() {
        const DWORD busy = GetTickCount();
        while (GetTickCount() - busy < 2) {
        }
        tick();
        if (step == 99) return;
        Ref<BusyScroller> self(this);
        RunLoop::main()->post(makeBlock<void()>([self] { self->piece(); }).get());
    }
    HWND list() const {
        return JXWin32Driver::nodeOf(JXNodeStoreDriver::storeOf(window->tree()->objects()), table->index())->ctrl;
    }
    // The list shows offset `off` whole: its top row, and no area left to paint.
    bool shows(int32_t off) const {
        HWND lv = list();
        const int32_t rowH = table->rowHeightValue();
        if (!lv || rowH < 1) return false;
        const int32_t top = int32_t(SendMessageW(lv, LVM_GETTOPINDEX, 0, 0));
        return top == (off + rowH - 1) / rowH && table->scrollView()->scrollPx() == off && !GetUpdateRect(lv, nullptr, FALSE);
    }
    void tick() {
        const bool late = GetTickCount() - stepStart > kStepMs;
        JXScrollView* sv = table->scrollView();
        HWND lv = list();
        if (step == 0 && lv && table->rowHeightValue() > 0 && sv->maxScroll() > 0) {
            sv->scrollTo(sv->maxScroll());
            table->selectRow(199);
            step = 1;
            stepStart = GetTickCount();
        } else if (step == 1 || step == 2) {
            const int32_t want = step == 1 ? sv->maxScroll() : 0;
            if (!shows(want) && !late) return;
            if (!shows(want)) {
                const int32_t top = lv ? int32_t(SendMessageW(lv, LVM_GETTOPINDEX, 0, 0)) : -1;
                failures.push_back((step == 1 ? "to the end: top row " : "to the top: top row ") + std::to_string(top) +
                                   ", scrollPx " + std::to_string(sv->scrollPx()) +
                                   (lv && GetUpdateRect(lv, nullptr, FALSE) ? ", not painted" : ""));
            }
            if (step == 1) {
                sv->scrollTo(0);
                step = 2;
                stepStart = GetTickCount();
            } else {
                finish();
            }
        } else if (late) {
            failures.push_back("never shown");
            finish();
        }
    }
    void finish() {
        step = 99;
        if (gApp) gApp->stop();
    }
};

TEST_F(W32ListsTest, AProgramKeepingItsLoopBusySeesItsScrollsOnScreen) {
    Ref<JXApplication> running = make<JXApplication>();
    Ref<BusyScroller> script = make<BusyScroller>();
    running->setDelegate(script);
    gApp = running;
    EXPECT_EQ(running->run(), 0);
    EXPECT_EQ(script->step, 99) << "the run ended before the script";
    EXPECT_EQ(script->failures, std::vector<std::string>{});
    if (script->window) script->window->close();
    drain();
    gApp = app;
}

// A program as an application writes it: the table (or outline) of 200 rows
// straight in a 300x300 window's root view, reloaded and a row selected
// before the window opens; 1.5 s later a timer of the run loop scrolls it to
// the end and selects the last row, then (later turns) back to the top and to
// the middle. Each step waits, with a deadline, for the control to show the
// offset scrollPx() says, painted; then the user's wheel (SendInput) moves
// the rows on from where they are shown. The script's own 20-ms timer either
// does almost nothing or takes `busyMs` each time, more than its period (as
// a loaded machine makes a short one): the windows are drawn and the user
// heard all the same.
struct TimerScroller : JXApplicationDelegate {
    bool outline = false;
    DWORD busyMs = 0;
    const int32_t n = 200;
    Ref<Rows> rows = make<Rows>();
    Ref<jxtest::ItemTree> files;
    Ref<JXWindow> window;
    Ref<JXTableView> table;
    Ref<Timer> first, poll;
    std::vector<std::string> failures;
    int step = 0;  // 1 end, 2 top, 3 middle, 5 focusing the list, 4 after the wheel, 99 done
    int32_t mid = 0;
    DWORD stepStart = 0;
    int32_t applicationDidStart(JXApplication* app) override {
        window = make<JXWindow>();
        Ref<JXView> root = make<JXView>();
        if (outline) {
            files = make<jxtest::ItemTree>();
            std::vector<Ref<Item>> items;
            for (int i = 0; i < n; ++i) items.push_back(item(("r" + std::to_string(i) + "c0").c_str()));
            files->root = item("", items);
        } else {
            rows->rows = n;
        }
        table = placeRows(root.get(), JXRect{0, 0, 300, 300}, outline, files.get(), rows.get(), true);
        table->reloadData();
        table->selectRow(2);
        window->open("Rows", JXRect{40, 40, 300, 300}, root);
        app->addWindow(window);
        Ref<TimerScroller> self(this);
        stepStart = GetTickCount();
        first = RunLoop::main()->after(1500, makeBlock<void()>([self] {
            JXScrollView* sv = self->table->scrollView();
            sv->scrollTo(sv->maxScroll());
            self->table->selectRow(self->n - 1);
            self->next(1);
        }).get());
        poll = RunLoop::main()->every(20, makeBlock<void()>([self] { self->look(); }).get());
        return 0;
    }
    void next(int to) {
        step = to;
        stepStart = GetTickCount();
    }
    HWND ctrl() const {
        auto* node = JXWin32Driver::nodeOf(JXNodeStoreDriver::storeOf(window->tree()->objects()), table->index());
        return node ? node->ctrl : nullptr;
    }
    // The control shows offset `off` (to the whole row it shows first), painted,
    // with its text, and scrollPx() says it.
    bool shows(int32_t off, std::string* seen) const {
        HWND c = ctrl();
        const int32_t rowH = table->rowHeightValue();
        *seen = "asked " + std::to_string(off) + ", scrollPx " + std::to_string(table->scrollView()->scrollPx()) +
                ", no control or row height";
        if (!c || rowH < 1) return false;
        const auto s = firstRowShown(c, outline);
        const int32_t want = (off + rowH - 1) / rowH;
        const bool painted = !GetUpdateRect(c, nullptr, FALSE);
        *seen = "asked " + std::to_string(off) + ", scrollPx " + std::to_string(table->scrollView()->scrollPx()) +
                ", first row shown " + std::to_string(s.first) + " where " + std::to_string(want) + " is due" +
                (painted ? "" : ", not painted");
        return s.first == want && table->scrollView()->scrollPx() == off && painted &&
               s.second == L"r" + std::to_wstring(s.first) + L"c0";
    }
    void look() {
        for (const DWORD t0 = GetTickCount(); GetTickCount() - t0 < busyMs;) {
        }
        if (step == 0 || step == 99) {
            if (step == 0 && GetTickCount() - stepStart > kStepMs + 1500) {
                failures.push_back("the timer never fired");
                finish();
            }
            return;
        }
        const bool late = GetTickCount() - stepStart > kStepMs;
        JXScrollView* sv = table->scrollView();
        if (step == 5) {
            // The wheel goes to the focus: the list takes it first, as a click would give it.
            HWND c = ctrl();
            if (c && GetFocus() == c && GetForegroundWindow() == GetAncestor(c, GA_ROOT)) {
                wheel();
                next(4);
            } else if (late) {
                failures.push_back("the list never had the focus");
                finish();
            } else if (c) {
                SetForegroundWindow(GetAncestor(c, GA_ROOT));
                SetFocus(c);
            }
            return;
        }
        std::string seen;
        const char* what[] = {"", "to the end: ", "to the top: ", "to the middle: ", "after the wheel: "};
        const int32_t want = step == 1 ? sv->maxScroll() : step == 2 ? 0 : step == 3 ? mid : sv->scrollPx();
        bool ok = shows(want, &seen) && sv->maxScroll() > 0;
        if (step == 4) ok = ok && sv->scrollPx() > mid;  // on from the middle, not from elsewhere
        if (!ok && !late) return;
        if (!ok) failures.push_back(what[step] + seen);
        if (step == 1) {
            sv->scrollTo(0);
            next(2);
        } else if (step == 2) {
            mid = sv->maxScroll() / 2;
            sv->scrollTo(mid);
            next(3);
        } else if (step == 3 && ok) {
            next(5);
        } else {
            finish();
        }
    }
    // Three notches of the wheel down with the pointer over the list, which has the focus.
    void wheel() {
        HWND c = ctrl();
        RECT r{};
        GetClientRect(c, &r);
        POINT p{r.right / 2, r.bottom / 2};
        ClientToScreen(c, &p);
        INPUT in[4] = {w32PointerInput(p)};
        for (int k = 1; k < 4; ++k) in[k] = w32PointerInput(p, MOUSEEVENTF_WHEEL, -WHEEL_DELTA);
        SendInput(4, in, sizeof(INPUT));
    }
    void finish() {
        step = 99;
        if (first) first->cancel();
        if (poll) poll->cancel();
        if (gApp) gApp->stop();
    }
};

TEST_F(W32ListsTest, ATableOrOutlineScrolledFromATimerShowsEachOffsetAndTheWheelGoesOnFromIt) {
    const struct {
        bool outline;
        DWORD busyMs;
    } cases[] = {{false, 0}, {true, 0}, {false, 30}, {true, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.outline ? "outline" : "table") + ", the script's timer takes " +
                     std::to_string(c.busyMs) + " ms of its 20");
        Ref<JXApplication> running = make<JXApplication>();
        Ref<TimerScroller> script = make<TimerScroller>();
        script->outline = c.outline;
        script->busyMs = c.busyMs;
        running->setDelegate(script);
        gApp = running;
        EXPECT_EQ(running->run(), 0);
        EXPECT_EQ(script->step, 99) << "the run ended before the script";
        EXPECT_EQ(script->failures, std::vector<std::string>{});
        if (script->first) script->first->cancel();
        if (script->poll) script->poll->cancel();
        if (script->window) script->window->close();
        drain();
        gApp = app;
    }
}

namespace {

// ---- a program's own observer on a table's scroll view ---------------------------------------------
using jxtest::ScrollSpy;

// A program that observes a table's or an outline's scroll view itself
// (straight in the window, or inside a scroll view the program gave it):
// the program's scrolling still moves the rows the control shows, the
// user's scrolling (the wheel, the bar) goes on from the rows shown, and
// the program's observer hears each offset. Replacing the observer, or
// clearing it, leaves the table scrolling too.
TEST_F(W32ListsTest, AProgramsOwnScrollObserverNeitherStopsTheRowsNorMissesAnOffset) {
    const int32_t n = 200;
    Ref<jxtest::ItemTree> files = make<jxtest::ItemTree>();
    std::vector<Ref<Item>> items;
    for (int i = 0; i < n; ++i) items.push_back(item(("r" + std::to_string(i) + "c0").c_str()));
    files->root = item("", items);
    for (const auto& c : jxtest::kObserverCases) {
        SCOPED_TRACE(c.name);
        root->removeAllSubviews();
        realize();
        Ref<JXView> holder = root;
        if (c.inScrollView) {
            Ref<JXScrollView> outer = make<JXScrollView>();
            root->addSubview(outer, JXRect{0, 0, 420, 320});
            outer->setDocumentHeight(320);
            holder = outer->document();
        }
        if (!c.outline) source->rows = n;
        Ref<JXTableView> t = placeRows(holder.get(), JXRect{10, 10, 380, 260}, c.outline, files.get(), source.get(), false);
        JXScrollView* sv = t->scrollView();
        Ref<ScrollSpy> spy = make<ScrollSpy>();
        if (c.beforeReload) sv->setScrollObserver(spy);
        t->reloadData();
        if (!c.beforeReload) sv->setScrollObserver(spy);
        realize();
        HWND lv = ctrl(t.get());
        ASSERT_TRUE(lv);
        const int32_t rowH = t->rowHeightValue();
        ASSERT_GT(rowH, 0);
        ASSERT_GT(sv->maxScroll(), 0);
        // The control shows offset off (to the whole row it shows first) and scrollPx() says it.
        auto shows = [&](int32_t off, std::string* seen) {
            const auto s = firstRowShown(lv, c.outline);
            const int32_t want = (off + rowH - 1) / rowH;
            *seen = "scrollPx " + std::to_string(sv->scrollPx()) + ", first row shown " + std::to_string(s.first) +
                    " where " + std::to_string(want) + " is due";
            return s.first == want && sv->scrollPx() == off && s.second == L"r" + std::to_wstring(s.first) + L"c0";
        };
        std::string seen;
        sv->scrollTo(sv->maxScroll());
        realize();
        EXPECT_TRUE(shows(sv->maxScroll(), &seen)) << "to the end: " << seen;
        ASSERT_FALSE(spy->heard.empty());
        EXPECT_EQ(spy->heard.back(), sv->maxScroll());
        const int32_t mid = sv->maxScroll() / 2 / rowH * rowH;  // a whole row: the user's scrolling moves by rows
        sv->scrollTo(mid);
        realize();
        EXPECT_TRUE(shows(mid, &seen)) << "to the middle: " << seen;
        EXPECT_EQ(spy->heard.back(), mid);
        // The user: five lines down on the bar, then the wheel a notch down.
        for (int i = 0; i < 5; ++i) PostMessageW(lv, WM_VSCROLL, SB_LINEDOWN, 0);
        PostMessageW(lv, WM_VSCROLL, SB_ENDSCROLL, 0);
        pump();
        const int32_t afterBar = firstRowShown(lv, c.outline).first;
        EXPECT_EQ(afterBar, mid / rowH + 5) << "the bar went on from row " << mid / rowH;
        EXPECT_EQ(sv->scrollPx(), afterBar * rowH);
        EXPECT_EQ(spy->heard.back(), afterBar * rowH);
        RECT r{};
        GetWindowRect(lv, &r);
        PostMessageW(lv, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(-WHEEL_DELTA))),
                     MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        pump();
        const int32_t afterWheel = firstRowShown(lv, c.outline).first;
        EXPECT_GT(afterWheel, afterBar) << "the wheel went on from row " << afterBar;
        EXPECT_EQ(sv->scrollPx(), afterWheel * rowH);
        EXPECT_EQ(spy->heard.back(), afterWheel * rowH);
        // Another observer, then none: the rows still follow the program.
        jxtest::replaceThenClearObserver(sv, spy.get(), mid, [&] { realize(); }, [&](int32_t off, const char* step) {
            EXPECT_TRUE(shows(off, &seen)) << step << ": " << seen;
        });
        if (HasFatalFailure()) return;
    }
    root->removeAllSubviews();
    realize();
}

// ---- a selection or an expansion the program sets while running -------------------------------------
// The script of support/RunningSelectionScript.h on a list (or tree): the
// control agrees when it shows the table's selection: each list item's
// selected state (LVM_GETITEMSTATE), or the tree's selected item
// (TVGN_CARET), the anchor when it is selected, else the first selected row;
// and the tree lists the outline's rows (its items depth first below
// expanded items: as many, the same names, expanded alike).
struct SelectScript : jxtest::RunningSelectionScript {
    Ref<Rows> rows = make<Rows>();
    Ref<jxtest::ItemTree> files;

    SelectScript() {
        windowFrame = JXRect{40, 40, 300, 300};
        buttonFrame = JXRect{10, 268, 100, 26};
    }
    void build(const Ref<JXView>& root) override {
        if (outline) {
            files = make<jxtest::ItemTree>();
            std::vector<Ref<Item>> items;
            for (int i = 0; i < n; ++i) items.push_back(item(("r" + std::to_string(i) + "c0").c_str()));
            Ref<Item> f = items[2];
            for (int i = 0; i < 3; ++i) f->children.push_back(item(("r2." + std::to_string(i) + "c0").c_str()));
            folder = Ref<Object>(f.get());
            files->root = item("", items);
            placeOutline(root, files.get());
        } else {
            rows->rows = n;
            placeTable(root, rows.get(), 100);
        }
    }
    void addToFolder() override {
        auto* f = static_cast<Item*>(folder.get());
        f->children.push_back(item(("r2." + std::to_string(f->children.size()) + "c0").c_str()));
    }
    HWND ctrlOf(JXView* v) const {
        auto* node = JXWin32Driver::nodeOf(JXNodeStoreDriver::storeOf(window->tree()->objects()), v->index());
        return node ? node->ctrl : nullptr;
    }
    // The rows a tree lists: its items depth first, below expanded items only.
    static std::vector<HTREEITEM> treeRows(HWND c) {
        std::vector<HTREEITEM> rows;
        HTREEITEM h = TreeView_GetRoot(c);
        while (h && rows.size() < 1000) {
            rows.push_back(h);
            HTREEITEM child = (TreeView_GetItemState(c, h, TVIS_EXPANDED) & TVIS_EXPANDED) ? TreeView_GetChild(c, h)
                                                                                           : nullptr;
            if (child) {
                h = child;
                continue;
            }
            while (h && !TreeView_GetNextSibling(c, h)) h = TreeView_GetParent(c, h);
            if (h) h = TreeView_GetNextSibling(c, h);
        }
        return rows;
    }
    HTREEITEM treeItemAt(HWND c, int32_t row) const {
        const std::vector<HTREEITEM> rows = treeRows(c);
        return row >= 0 && size_t(row) < rows.size() ? rows[size_t(row)] : nullptr;
    }
    int32_t treeRowOf(HWND c, HTREEITEM item) const {
        const std::vector<HTREEITEM> rows = treeRows(c);
        auto it = std::find(rows.begin(), rows.end(), item);
        return it == rows.end() ? -1 : int32_t(it - rows.begin());
    }
    bool nativeAgrees(std::string* seen) const override {
        HWND c = ctrlOf(table.get());
        const int32_t count = table->rowCount();
        std::string want, shown;
        for (int32_t r = 0; r < count; ++r)
            if (table->isRowSelected(r)) want += " " + std::to_string(r);
        if (!c) {
            *seen = "no control";
            return false;
        }
        bool ok = true;
        if (!outline) {
            for (int32_t r = 0; r < count; ++r) {
                const bool on = (SendMessageW(c, LVM_GETITEMSTATE, WPARAM(r), LVIS_SELECTED) & LVIS_SELECTED) != 0;
                if (on) shown += " " + std::to_string(r);
                ok = ok && on == table->isRowSelected(r);
            }
        } else {
            int32_t due = table->isRowSelected(table->selection()) ? table->selection() : -1;
            for (int32_t r = 0; r < count && due < 0; ++r)
                if (table->isRowSelected(r)) due = r;
            auto caret = reinterpret_cast<HTREEITEM>(SendMessageW(c, TVM_GETNEXTITEM, TVGN_CARET, 0));
            const int32_t row = caret ? treeRowOf(c, caret) : -1;
            shown = " caret at " + std::to_string(row) + ", " + std::to_string(due) + " due";
            ok = row == due;
            // The rows: the tree's, named and expanded as the outline's.
            const std::vector<HTREEITEM> listed = treeRows(c);
            std::string rowsSeen;
            int told = 0;  // the first few rows that differ are named
            ok = ok && int32_t(listed.size()) == count;
            for (int32_t r = 0; r < count; ++r) {
                Ref<JXOutlineNode> node = static_cast<JXOutlineView*>(table.get())->nodeAt(r);
                const std::string name = node ? static_cast<Item*>(node->item.get())->name : "?";
                const bool open = node && node->expanded;
                HTREEITEM h = size_t(r) < listed.size() ? listed[size_t(r)] : nullptr;
                const std::wstring text = h ? w32TreeItemText(c, h) : L"-";
                const bool treeOpen = h && (TreeView_GetItemState(c, h, TVIS_EXPANDED) & TVIS_EXPANDED);
                const bool rowOk = node && h && text == std::wstring(name.begin(), name.end()) && treeOpen == open;
                if ((!rowOk && ++told <= 4) || (rowOk && open))
                    rowsSeen += " " + std::to_string(r) + ":" + name + (open ? "(open)" : "") +
                                (rowOk ? "" : " tree:" + std::string(text.begin(), text.end()) + (treeOpen ? "(open)" : ""));
                ok = ok && rowOk;
            }
            shown += "; " + std::to_string(count) + " rows, the tree's " + std::to_string(listed.size()) + " {" +
                     rowsSeen + " }";
        }
        *seen = "selection {" + want + " }, the control's {" + shown + " }";
        return ok;
    }
    // A real click at the middle of a rectangle of control c.
    void clickIn(HWND c, RECT r) {
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(c, &p);
        w32RealClickAt(p);
        lastClick = Clock::now();
    }
    bool clickRow(int32_t row) override {
        HWND c = ctrlOf(table.get());
        if (!c) return false;
        RECT r{};
        if (outline) {
            *reinterpret_cast<HTREEITEM*>(&r) = treeItemAt(c, row);
            if (!SendMessageW(c, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r))) return false;
        } else {
            r.left = LVIR_LABEL;
            if (!SendMessageW(c, LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&r))) return false;
        }
        SetForegroundWindow(GetAncestor(c, GA_ROOT));
        clickIn(c, r);
        return true;
    }
    // A row the tree has not listed yet is clicked later.
    std::string rowMissed() override { return "no row to click"; }
    void pressButton() override {
        if (!pastDoubleClick()) return;
        HWND b = ctrlOf(button.get());
        RECT r{};
        if (!b || !GetClientRect(b, &r)) return fail("the button has no control");
        next(2);
        SetForegroundWindow(GetAncestor(b, GA_ROOT));
        clickIn(b, r);
    }
    std::chrono::milliseconds doubleClickWait() const override {
        return std::chrono::milliseconds(GetDoubleClickTime() + 200);
    }
};

TEST_F(W32ListsTest, ASelectionOrExpansionSetWhileRunningReachesTheControlWithoutAPassByHand) {
    const std::vector<jxtest::SelCase> selections = jxtest::selectionCases(), expansions = jxtest::expansionCases();
    const struct {
        const char* name;
        bool outline;
        const std::vector<jxtest::SelCase>& cases;
    } runs[] = {{"table", false, selections}, {"outline", true, selections}, {"outline's expansions", true, expansions}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        Ref<JXApplication> running = make<JXApplication>();
        Ref<SelectScript> script = make<SelectScript>();
        gApp = running;
        script->runIn(running.get(), run.outline, run.cases);
        drain();
        gApp = app;
    }
}

}  // namespace

// What the program does to an outline keeps its scroll view and its tree
// together: a selected row the tree scrolls to show moves the scroll view
// with it, and a reload keeps the tree at the scroll view's offset; the
// program's next scroll then moves the tree from there.
TEST_F(W32ListsTest, TheProgramsChangesKeepAnOutlinesTreeAndScrollViewTogether) {
    enum How { kSelectOutOfSight, kReloadScrolled, kReloadShorterAtEnd };
    const struct {
        const char* name;
        How how;
    } cases[] = {
        {"selectRow(100), out of sight", kSelectOutOfSight},
        {"scrolled ten rows down, then reloadData", kReloadScrolled},
        {"scrolled to the end, then reloadData with fewer items", kReloadShorterAtEnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<jxtest::ItemTree> files = make<jxtest::ItemTree>();
        auto fill = [&](int n) {
            std::vector<Ref<Item>> items;
            for (int i = 0; i < n; ++i) items.push_back(item(("item " + std::to_string(i)).c_str()));
            files->root = item("", items);
        };
        fill(120);
        Ref<JXOutlineView> o = make<JXOutlineView>();
        root->addSubview(o.get(), JXRect{10, 10, 380, 260});
        o->addColumn("Name", 200);
        o->setOutlineSource(files.get());
        o->reloadData();
        realize();
        realize();  // a second pass reads the tree's heights
        HWND tv = ctrl(o.get());
        ASSERT_TRUE(tv);
        JXScrollView* sv = o->scrollView();
        const int32_t rowH = int32_t(SendMessageW(tv, TVM_GETITEMHEIGHT, 0, 0));
        auto firstShown = [&] { return firstRowShown(tv, true).first; };
        int32_t want = -1;  // the first item shown, -1: the tree's end
        switch (c.how) {
            case kSelectOutOfSight:
                o->selectRow(100);
                realize();
                break;
            case kReloadScrolled:
                sv->scrollTo(10 * rowH);
                realize();
                o->reloadData();
                realize();
                want = 10;
                break;
            case kReloadShorterAtEnd:
                sv->scrollTo(sv->maxScroll());
                realize();
                fill(30);
                o->reloadData();
                realize();
                break;
        }
        const int32_t shown = firstShown();
        if (want >= 0) EXPECT_EQ(shown, want);
        EXPECT_GT(shown, 0);
        if (c.how == kSelectOutOfSight) {
            RECT r{};
            *reinterpret_cast<HTREEITEM*>(&r) = TreeView_GetSelection(tv);
            ASSERT_TRUE(SendMessageW(tv, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&r)));
            RECT cr{};
            GetClientRect(tv, &cr);
            EXPECT_TRUE(r.top >= 0 && r.bottom <= cr.bottom) << "the selected row is out of sight";
        }
        EXPECT_EQ(sv->scrollPx(), std::min(shown * rowH, sv->maxScroll()));
        sv->scrollTo(0);
        realize();
        EXPECT_EQ(firstShown(), 0);
        o->removeFromSuperview();
        realize();
    }
}

// An outline longer than the tree's scroll bar can count (its position is a
// signed 16-bit number) fills in seconds, and its scroll view takes the tree
// to any row, down past that count, to the end and back up; the fill time is
// printed for the record, not judged.
TEST_F(W32ListsTest, AnOutlineOfThirtyThreeThousandItemsScrollsToAnyRow) {
    constexpr int32_t kItems = 33000;
    Ref<jxtest::ItemTree> files = make<jxtest::ItemTree>();
    std::vector<Ref<Item>> items;
    for (int32_t i = 0; i < kItems; ++i) items.push_back(item(("item " + std::to_string(i)).c_str()));
    files->root = item("", items);
    Ref<JXOutlineView> o = make<JXOutlineView>();
    root->addSubview(o.get(), JXRect{10, 10, 380, 260});
    o->addColumn("Name", 200);
    o->setOutlineSource(files.get());
    o->reloadData();
    const auto t0 = std::chrono::steady_clock::now();
    realize();
    const auto t1 = std::chrono::steady_clock::now();
    realize();  // a second pass reads the tree's heights
    HWND tv = ctrl(o.get());
    ASSERT_TRUE(tv);
    JXScrollView* sv = o->scrollView();
    const int32_t rowH = int32_t(SendMessageW(tv, TVM_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(rowH, 0);
    EXPECT_EQ(o->contentHeight(), kItems * rowH);
    const int32_t lastTop = sv->maxScroll() / rowH + (sv->maxScroll() % rowH ? 1 : 0);
    ASSERT_GT(lastTop, 32767);
    const struct {
        int32_t row;  // -1: the end
        int32_t shows;
    } steps[] = {
        {30000, 30000}, {32767, 32767}, {32800, 32800}, {-1, lastTop}, {32790, 32790}, {100, 100}, {0, 0},
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.row);
        sv->scrollTo(st.row < 0 ? sv->maxScroll() : st.row * rowH);
        realize();
        EXPECT_EQ(w32TreeItemText(tv, TreeView_GetFirstVisible(tv)), L"item " + std::to_wstring(st.shows));
        EXPECT_EQ(sv->scrollPx(), st.row < 0 ? sv->maxScroll() : st.row * rowH);
    }
    std::printf("[ 33,000 items ] fill %.1f ms\n", std::chrono::duration<double, std::milli>(t1 - t0).count());
    o->removeFromSuperview();
    realize();
}

// ---- a long table's selection ---------------------------------------------------------------------
// The list view's change notices that reach its parent, counted while on.
struct NoticeCount {
    HWND lv = nullptr;
    int32_t changed = 0;
    static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
        auto* self = reinterpret_cast<NoticeCount*>(ref);
        if (m == WM_NOTIFY) {
            auto* h = reinterpret_cast<NMHDR*>(lp);
            if (h->hwndFrom == self->lv && (h->code == LVN_ITEMCHANGED || h->code == LVN_ODSTATECHANGED))
                ++self->changed;
        }
        return DefSubclassProc(w, m, wp, lp);
    }
    explicit NoticeCount(HWND list) : lv(list) { SetWindowSubclass(GetParent(lv), proc, 77, reinterpret_cast<DWORD_PTR>(this)); }
    ~NoticeCount() { RemoveWindowSubclass(GetParent(lv), proc, 77); }
};

struct SelectionNotices : Object, JXTableDelegate {
    int32_t heard = 0;
    void tableSelectionDidChange(JXTableView*, int32_t) override { ++heard; }
};

bool gTimerRan = false;
void CALLBACK noteTimer(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    gTimerRan = true;
}

// The rows the list view shows selected, as ranges (first, count).
std::vector<std::pair<int32_t, int32_t>> shownRanges(HWND lv, int32_t n) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t r = 0; r < n; ++r) {
        if (!(SendMessageW(lv, LVM_GETITEMSTATE, WPARAM(r), LVIS_SELECTED) & LVIS_SELECTED)) continue;
        if (!out.empty() && out.back().first + out.back().second == r) ++out.back().second;
        else out.emplace_back(r, 1);
    }
    return out;
}

std::vector<std::pair<int32_t, int32_t>> programRanges(JXTableView* t) {
    std::vector<std::pair<int32_t, int32_t>> out;
    const IndexSet* sel = t->selectedIndexes();
    for (int32_t k = 0; k < sel->rangeCount(); ++k) out.emplace_back(sel->rangeAt(k)->location, sel->rangeAt(k)->length);
    return out;
}

// A program's table of 100,000 rows: selecting all of them, most, half, none
// or one again, as Edit > Select All and the like do. After the display
// pass, the control shows exactly the program's selection, row for row; the
// delegate hears each call that changes the selection once and the program
// hears nothing back from the control; a change of every row, of none, or of
// every row but one costs the control a few change notices (one a row, as
// it was pushed, held the window for seconds a thousand rows); and a timer
// due 1 ms after the change runs.
TEST_F(W32ListsTest, SelectingAllOfAHundredThousandRowsShowsThemAllAndTheWindowGoesOn) {
    constexpr int32_t n = 100000;
    struct Case {
        const char* what;
        std::function<void(JXTableView*)> before, change;
        std::vector<std::pair<int32_t, int32_t>> shown;
        int32_t heard;       // delegate notices of the change
        int32_t maxNotices;  // the control's change notices; -1: one a row is due
    };
    const Case cases[] = {
        {"select all from one row", [](JXTableView* t) { t->selectRow(7); },
         [](JXTableView* t) {
             t->selectRow(0);
             t->extendSelectionTo(n - 1);
         },
         {{0, n}}, 2, 2},
        {"every row but one", [](JXTableView* t) { t->selectRow(7); },
         [](JXTableView* t) {
             t->selectRow(0);
             t->extendSelectionTo(n - 1);
             t->setRowSelected(n / 2, false);
         },
         {{0, n / 2}, {n / 2 + 1, n - n / 2 - 1}}, 2, 4},
        {"extend to the middle", [](JXTableView* t) { t->selectRow(7); },
         [](JXTableView* t) {
             t->selectRow(0);
             t->extendSelectionTo(n / 2 - 1);
         },
         {{0, n / 2}}, 2, -1},
        {"clear every row",
         [](JXTableView* t) {
             t->selectRow(0);
             t->extendSelectionTo(n - 1);
         },
         [](JXTableView* t) { t->deselectAllRows(); }, {}, 0, 2},
        {"one row again from every row",
         [](JXTableView* t) {
             t->selectRow(0);
             t->extendSelectionTo(n - 1);
         },
         [](JXTableView* t) { t->selectRow(n - 3); }, {{n - 3, 1}}, 1, 4},
    };
    auto t = table(n, true);
    HWND lv = ctrl(t.get());
    ASSERT_TRUE(lv);
    Ref<SelectionNotices> notices = make<SelectionNotices>();
    t->setDelegate(notices.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before(t.get());
        realize();
        const size_t reports = t->reports.size();
        notices->heard = 0;
        gTimerRan = false;
        ASSERT_TRUE(SetTimer(nullptr, 0, 1, noteTimer));
        {
            NoticeCount count(lv);
            c.change(t.get());
            realize();  // the display pass
            if (c.maxNotices >= 0) EXPECT_LE(count.changed, c.maxNotices);
        }
        EXPECT_TRUE(runUntil([] { return gTimerRan; })) << "the timer never ran";
        EXPECT_EQ(programRanges(t.get()), c.shown);
        EXPECT_EQ(shownRanges(lv, n), c.shown);
        EXPECT_EQ(SendMessageW(lv, LVM_GETSELECTEDCOUNT, 0, 0), t->selectedCount());
        EXPECT_EQ(notices->heard, c.heard);
        EXPECT_EQ(t->reports.size(), reports) << "the control's notices of the push reached the program";
    }
    // The user's Shift+click over the rows reaches the program as the rows
    // the control shows.
    clickRow(lv, 0);
    SendMessageW(lv, LVM_ENSUREVISIBLE, WPARAM(n - 1), FALSE);
    clickRow(lv, n - 1, MK_SHIFT);
    EXPECT_EQ(programRanges(t.get()), (std::vector<std::pair<int32_t, int32_t>>{{0, n}}));
    ASSERT_FALSE(t->reports.empty());
    EXPECT_EQ(t->reports.back().size(), size_t(n));
}

// The same changes of an outline of as many items as an outline lists
// (65,535): the tree view, which selects one item, shows the outline's
// anchor row when it is selected.
TEST_F(W32ListsTest, SelectingAllOfALongOutlineShowsTheAnchorsItem) {
    constexpr int32_t n = JXOutlineView::kMaxRows;
    Ref<jxtest::ItemTree> files = make<jxtest::ItemTree>();
    std::vector<Ref<Item>> items;
    for (int32_t i = 0; i < n; ++i) items.push_back(item(("item " + std::to_string(i)).c_str()));
    files->root = item("", items);
    Ref<RecOutline> o = make<RecOutline>();
    root->addSubview(o.get(), JXRect{10, 10, 380, 260});
    o->addColumn("Name", 200);
    o->setOutlineSource(files.get());
    o->setAllowsMultipleSelection(true);
    o->reloadData();
    realize();
    HWND tv = ctrl(o.get());
    ASSERT_TRUE(tv);
    auto caret = [&] {
        auto h = reinterpret_cast<HTREEITEM>(SendMessageW(tv, TVM_GETNEXTITEM, TVGN_CARET, 0));
        return h ? w32TreeItemText(tv, h) : std::wstring(L"(none)");
    };
    const struct {
        const char* what;
        std::function<void()> change;
        int32_t count;
        const wchar_t* shows;
    } steps[] = {
        {"select all", [&] { o->selectRow(0); o->extendSelectionTo(n - 1); }, n, L"item 0"},
        {"one row far down", [&] { o->selectRow(n - 2); }, 1, L"item 65533"},
        {"extend back to the middle", [&] { o->extendSelectionTo(n / 2); }, n - 2 - n / 2 + 1, L"item 65533"},
        {"clear", [&] { o->deselectAllRows(); }, 0, L"(none)"},
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.what);
        const size_t reports = o->reports.size();
        gTimerRan = false;
        ASSERT_TRUE(SetTimer(nullptr, 0, 1, noteTimer));
        st.change();
        realize();
        EXPECT_TRUE(runUntil([] { return gTimerRan; })) << "the timer never ran";
        EXPECT_EQ(o->selectedCount(), st.count);
        EXPECT_EQ(caret(), st.shows);
        EXPECT_EQ(o->reports.size(), reports);
    }
    o->removeFromSuperview();
    realize();
}

// ---- very long texts ------------------------------------------------------------------------------------
// A cell, an outline item and a column title of four million characters: the
// controls hold and show their start, and the program's texts stay whole.
struct LongFirstCell : Rows {
    std::string text;
    const char* valueForCell(JXTableView* t, int32_t row, int32_t col) override {
        return row == 0 && col == 0 ? text.c_str() : Rows::valueForCell(t, row, col);
    }
};

// A start to find, then characters of one to four bytes (a cut by bytes
// would land inside one).
std::string veryLongText() {
    std::string s = "Start of a very long text ";
    const std::string unit = "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E ";  // a é € 𝄞 and a space
    for (int i = 0; i < 800000; ++i) s += unit;
    return s;
}

// Pixels of text (darker than the controls' light backgrounds) in r of a
// control's picture of width w.
int textPixelsIn(const std::vector<uint32_t>& px, int w, RECT r) {
    int n = 0;
    for (int y = std::max<int>(r.top, 0); y < r.bottom; ++y)
        for (int x = std::max<int>(r.left, 0); x < r.right && x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            if (i >= px.size()) return n;
            const uint32_t p = px[i];
            n += ((p >> 16 & 255) + (p >> 8 & 255) + (p & 255)) < 3 * 110;
        }
    return n;
}

int clientWidth(HWND c) {
    RECT r{};
    GetClientRect(c, &r);
    return r.right;
}

TEST_F(W32ListsTest, AVeryLongCellItemAndTitleShowTheirStartAndTheControlsRepaint) {
    const std::string text = veryLongText();
    const std::wstring start = L"Start of a very long text ";
    Ref<LongFirstCell> cells = make<LongFirstCell>();
    cells->text = text;
    cells->rows = 3;
    Ref<RecTable> t = make<RecTable>();
    root->addSubview(t.get(), JXRect{10, 10, 380, 120});
    t->addColumn(text.c_str(), 100);
    t->addColumn("Size", 100);
    t->setDataSource(cells);
    Ref<jxtest::ItemTree> files = make<jxtest::ItemTree>();
    files->root->children.push_back(jxtest::item(text.c_str()));
    files->root->children.push_back(jxtest::item("second"));
    Ref<JXOutlineView> o = make<JXOutlineView>();
    root->addSubview(o.get(), JXRect{10, 140, 380, 120});
    o->addColumn("File", 200);
    o->setOutlineSource(files);
    t->reloadData();
    o->reloadData();
    realize();
    HWND lv = ctrl(t.get()), tv = ctrl(o.get());
    ASSERT_TRUE(lv && tv);
    // What the controls hold: the start, whole characters, not the whole text.
    EXPECT_EQ(cell(lv, 0, 0).substr(0, start.size()), start);
    EXPECT_EQ(cell(lv, 1, 0), L"r1c0");
    std::vector<wchar_t> held(65536);
    HTREEITEM first = TreeView_GetRoot(tv);
    ASSERT_TRUE(first);
    TVITEMW it{};
    it.mask = TVIF_TEXT | TVIF_HANDLE;
    it.hItem = first;
    it.pszText = held.data();
    it.cchTextMax = int(held.size());
    SendMessageW(tv, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    std::wstring item = held.data();
    EXPECT_EQ(item.substr(0, start.size()), start);
    EXPECT_LT(item.size(), 16384u) << "the tree was handed the whole text";
    ASSERT_GT(item.size(), 2u);
    EXPECT_EQ(item.back(), L'\x2026');
    EXPECT_FALSE(item[item.size() - 2] >= 0xD800 && item[item.size() - 2] <= 0xDBFF) << "cut inside a character";
    auto hdr = reinterpret_cast<HWND>(SendMessageW(lv, LVM_GETHEADER, 0, 0));
    HDITEMW hi{};
    hi.mask = HDI_TEXT;
    hi.pszText = held.data();
    hi.cchTextMax = int(held.size());
    SendMessageW(hdr, HDM_GETITEMW, 0, reinterpret_cast<LPARAM>(&hi));
    const std::wstring title = held.data();
    EXPECT_EQ(title.substr(0, start.size()), start);
    EXPECT_LT(title.size(), 16384u) << "the header was handed the whole title";
    // The program's texts stay whole.
    EXPECT_STREQ(t->nativeCellText(0, 0), text.c_str());
    EXPECT_STREQ(t->columnTitle(0), text.c_str());
    // On screen: the start of the cell and of the item show text.
    RECT cellR{};
    cellR.left = LVIR_LABEL;
    ASSERT_TRUE(SendMessageW(lv, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&cellR)));
    cellR.right = std::min<LONG>(cellR.right, cellR.left + 60);
    EXPECT_GT(textPixelsIn(grab(lv), clientWidth(lv), cellR), 8) << "the cell's start is not on screen";
    RECT itemR{};
    *reinterpret_cast<HTREEITEM*>(&itemR) = first;
    ASSERT_TRUE(SendMessageW(tv, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&itemR)));
    itemR.right = std::min<LONG>(itemR.right, itemR.left + 60);
    const std::vector<uint32_t> before = grab(tv);
    EXPECT_GT(textPixelsIn(before, clientWidth(tv), itemR), 8) << "the item's start is not on screen";
    // A change of the data shows on the next paint: the second item's text.
    files->root->children[1]->name = "WWWW WWWW";
    o->reloadData();
    realize();
    pump();
    HTREEITEM second = TreeView_GetNextSibling(tv, TreeView_GetRoot(tv));
    ASSERT_TRUE(second);
    EXPECT_EQ(w32TreeItemText(tv, second), L"WWWW WWWW");
    EXPECT_GT(changed(before, grab(tv)), 8) << "the tree did not paint the change";
}

// ---- a long table ---------------------------------------------------------------------------------------
// 100,000 rows open without a row built up front and scroll to the end (the
// End key, as the user presses it); the time is printed for the record, not
// judged.
TEST_F(W32ListsTest, AHundredThousandRowsOpenAndScrollToTheEnd) {
    const auto t0 = std::chrono::steady_clock::now();
    auto t = table(100000, true);
    HWND lv = ctrl(t.get());
    UpdateWindow(lv);
    const auto t1 = std::chrono::steady_clock::now();
    EXPECT_EQ(count(lv), 100000);
    EXPECT_LT(source->asked, 2000) << "texts are asked for only for rows in sight";
    SetFocus(lv);
    PostMessageW(lv, WM_KEYDOWN, VK_END, 1);
    PostMessageW(lv, WM_KEYUP, VK_END, 0xC0000001);
    pump();
    UpdateWindow(lv);
    const auto t2 = std::chrono::steady_clock::now();
    const int32_t top = int32_t(SendMessageW(lv, LVM_GETTOPINDEX, 0, 0));
    const int32_t perPage = int32_t(SendMessageW(lv, LVM_GETCOUNTPERPAGE, 0, 0));
    EXPECT_GE(top + perPage, 99999 - 1);
    ASSERT_FALSE(t->reports.empty());
    EXPECT_EQ(t->reports.back(), (std::vector<int32_t>{99999}));
    EXPECT_EQ(cell(lv, 99999, 0), L"r99999c0");
    EXPECT_LT(source->asked, 4000);
    std::printf("[ 100,000 rows ] open %.1f ms, scroll to end %.1f ms, %d cell texts asked\n",
                std::chrono::duration<double, std::milli>(t1 - t0).count(),
                std::chrono::duration<double, std::milli>(t2 - t1).count(), source->asked);
}

}  // namespace
