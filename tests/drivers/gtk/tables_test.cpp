// Native tables and outlines through the GTK driver, against real GTK 4 under
// Xvfb: rows and cells come from the data source, the user's selection (real
// clicks) reaches the table once, the program's selection shows without an
// echo, paint passes keep the selection, and outlines keep their expansions.
// One process per test case.
//
// Sections: fixture · tables · selection · outlines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "foundation/IndexSet.h"
#include "drivers/gtk/JXGtkDriver.h"
#include "support/GtkInput.h"
#include "support/GtkWindowTest.h"
#include "support/RunningSelectionScript.h"
#include "support/ScrollObserverSpy.h"
#include "foundation/RunLoop.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/views/JXOutlineView.h"

using jxgui::pumpUntil;

namespace {

// ---- fixture ------------------------------------------------------------------------------
struct Rows : Object, JXTableDataSource, JXTableDelegate {
    int32_t n = 20;
    int32_t cellCalls = 0;
    int32_t countCalls = 0;
    std::vector<int32_t> changes;  // rows the delegate heard about
    std::vector<std::string> texts;
    std::string tag, textsTag;  // added to every text: new data, same rows
    std::string longCell;       // when set, the text of row 0, column 0
    int32_t numberOfRows(JXTableView*) override {
        ++countCalls;
        return n;
    }
    const char* valueForCell(JXTableView*, int32_t row, int32_t col) override {
        ++cellCalls;
        if (row == 0 && col == 0 && !longCell.empty()) return longCell.c_str();
        if (n > 100000) return "";  // long tables: no texts kept
        if (texts.size() < size_t(n) * 2 || textsTag != tag) {
            texts.clear();
            textsTag = tag;
            for (int32_t r = 0; r < n; ++r) {
                texts.push_back("row " + std::to_string(r) + tag);
                texts.push_back("info " + std::to_string(r) + tag);
            }
        }
        return texts[size_t(row) * 2 + size_t(col & 1)].c_str();
    }
    void tableSelectionDidChange(JXTableView*, int32_t row) override { changes.push_back(row); }
};

// A small file tree: each item names its children.
struct Item : Object {
    std::string name;
    std::vector<Ref<Item>> children;
    bool folder = false;
};
Ref<Item> treeItem(const char* name, std::vector<Ref<Item>> kids = {}, bool folder = false) {
    Ref<Item> i = make<Item>();
    i->name = name;
    i->folder = folder || !kids.empty();
    i->children = std::move(kids);
    return i;
}

struct Tree : Object, JXOutlineDataSource {
    Ref<Item> root;
    int32_t numberOfChildren(JXOutlineView*, Object* it) override {
        return int32_t((it ? static_cast<Item*>(it) : root.get())->children.size());
    }
    Ref<Object> childOfItem(JXOutlineView*, Object* it, int32_t i) override {
        return (it ? static_cast<Item*>(it) : root.get())->children[size_t(i)];
    }
    bool isExpandable(JXOutlineView*, Object* it) override { return it && static_cast<Item*>(it)->folder; }
    const char* valueForItem(JXOutlineView*, Object* it, int32_t) override {
        return it ? static_cast<Item*>(it)->name.c_str() : "";
    }
};

// Where a very long text is shown: a table's cell (arriving by a reload, or
// there when the widget is made), an outline's row, a column's title.
enum class LongIn { TableCell, TableCellAtStart, OutlineRow, Title };

struct Selected {
    int32_t anchor;
    std::vector<int32_t> rows;
};
std::vector<Selected> gSelected;
void tap(JXEvent* e) {
    if (e->kind != JXEventSelected) return;
    Selected s{e->b, {}};
    if (auto* set = jxCast<IndexSet>(e->data.get()))
        for (int32_t r = 0; r < 5000; ++r)
            if (set->containsIndex(r)) s.rows.push_back(r);
    gSelected.push_back(s);
}

class GtkTables : public jxgui::GtkWindowTest<> {
protected:
    GtkTables() : GtkWindowTest("tables", 360, 300) {}
    void SetUp() override {
        gSelected.clear();
        GtkWindowTest::SetUp();
        if (HasFatalFailure()) return;
        gEventTap = Bound<void(JXEvent*)>(&tap);
    }
    void TearDown() override {
        table = nullptr;
        outline = nullptr;
        GtkWindowTest::TearDown();
    }
    void makeTable(int32_t rows, bool multi, int columns = 2, Ref<JXTableView> made = nullptr) {
        rowsSource = make<Rows>();
        rowsSource->n = rows;
        table = made ? made : make<JXTableView>();
        root->addSubview(table, JXRect{10, 10, 300, 260});
        table->addColumn("Name", 120);
        if (columns > 1) table->addColumn("Info", 120);
        table->setAllowsMultipleSelection(multi);
        table->setDataSource(rowsSource);
        table->setDelegate(rowsSource);
        table->reloadData();
        pass();
    }
    void makeOutline() {
        tree = make<Tree>();
        a1 = treeItem("a1", {treeItem("a1x")});
        a = treeItem("a", {a1, treeItem("a2")});
        b = treeItem("b", {treeItem("b1")});
        tree->root = treeItem("", {a, b});
        outline = make<JXOutlineView>();
        root->addSubview(outline, JXRect{10, 10, 300, 260});
        outline->addColumn("File", 200);
        outline->setOutlineSource(tree);
    }
    int32_t node(JXView* v) const { return v->index(); }
    // In place of what the window held, a table or an outline of n rows
    // ("row 0" …): at f of the window's content or, inScrollView, at inDoc
    // of the document of a scroll view the program gave it, filling the
    // window. A table has a Name column and, with info, an Info column.
    void replaceWithRows(bool asOutline, int32_t n, bool inScrollView, JXRect f, JXRect inDoc, bool info) {
        root->removeAllSubviews();
        table = nullptr;
        outline = nullptr;
        pass();
        Ref<JXView> holder = root;
        if (inScrollView) {
            Ref<JXScrollView> outer = make<JXScrollView>();
            root->addSubview(outer, JXRect{0, 0, 360, 300});
            outer->setDocumentHeight(300);
            holder = outer->document();
            f = inDoc;
        }
        if (asOutline) {
            tree = make<Tree>();
            std::vector<Ref<Item>> items;
            for (int i = 0; i < n; ++i) items.push_back(treeItem(("row " + std::to_string(i)).c_str()));
            tree->root = treeItem("", items);
            outline = make<JXOutlineView>();
            table = Ref<JXTableView>(outline.get());
            holder->addSubview(outline, f);
            outline->addColumn("Name", 200);
            outline->setOutlineSource(tree);
        } else {
            rowsSource = make<Rows>();
            rowsSource->n = n;
            table = make<JXTableView>();
            holder->addSubview(table, f);
            table->addColumn("Name", 120);
            if (info) table->addColumn("Info", 120);
            table->setDataSource(rowsSource);
        }
    }
    // The program's scrolling of each arrangement of a table or an outline.
    void scrollEveryArrangement(bool outlines);
    // A text of millions of characters shown where a table shows texts.
    void showTheStartOfAVeryLongText(LongIn where);
    // The row, among rows near, whose first cell GTK shows nearest window
    // content height y (within half a row), or -1.
    int32_t rowShownAt(int y, int32_t near) {
        const int32_t t = node(table.get());
        int32_t best = -1, bestDist = 1 << 30, prevY = 0, rowH = 0;
        for (int32_t r = std::max(near - 50, 0); r < std::min(near + 50, rowsSource->n); ++r) {
            int x = 0, ry = 0;
            if (!jx_gtk_test_row_point(win, t, r, &x, &ry)) continue;
            if (prevY && !rowH) rowH = ry - prevY;
            prevY = ry;
            if (std::abs(ry - y) < bestDist) {
                bestDist = std::abs(ry - y);
                best = r;
            }
        }
        return rowH > 0 && bestDist * 2 <= rowH ? best : -1;
    }
    // Clicks the middle of a visible row (Shift held when asked).
    bool clickRow(JXView* v, int row, bool shift = false) {
        int x = 0, y = 0;
        if (!pumpUntil([&] { return jx_gtk_test_row_point(win, node(v), row, &x, &y) != 0; })) return false;
        if (shift && !jxgui::xdo("keydown shift")) return false;
        const bool ok = jxgui::clickAt(win, -1, x, y);
        if (shift) jxgui::xdo("keyup shift");
        return ok;
    }

    Ref<Rows> rowsSource;
    Ref<JXTableView> table;
    Ref<Tree> tree;
    Ref<Item> a, a1, b;
    Ref<JXOutlineView> outline;
};

class GtkTablesInput : public GtkTables {};

// ---- scrolling through the scroll view: helpers ----------------------------------------------
// GTK's own vertical range of the view: offset, upper bound and page.
struct Range3 {
    int value = -1, upper = -1, page = -1;
};
Range3 nativeRange(int win, int32_t node) {
    Range3 r;
    jx_gtk_test_table_range(win, node, &r.value, &r.upper, &r.page);
    return r;
}

// The rows GTK shows whole or in part inside the list below the header of a
// table framed at (y0, h) in the window: first and last, or -1 when none.
struct Shown {
    int32_t first = -1, last = -1;
};
Shown rowsShown(int win, JXTableView* v, int32_t n, int y0, int h) {
    const Range3 r = nativeRange(win, v->index());
    const int top = y0 + h - r.page, bottom = y0 + h;
    Shown s;
    for (int32_t row = 0; row < n; ++row) {
        int x = 0, y = 0;
        if (!jx_gtk_test_row_point(win, v->index(), row, &x, &y) || y < top || y >= bottom) continue;
        if (s.first < 0) s.first = row;
        s.last = row;
    }
    return s;
}

// How many pixels of rectangle (x, y, w, h) differ between two snapshots.
int pixelsChanged(JXImage* a, JXImage* b, int x0, int y0, int w, int h) {
    if (!a || !b || a->width() != b->width() || a->height() != b->height()) return -1;
    int n = 0;
    for (int y = y0; y < y0 + h && y < a->height(); ++y)
        for (int x = x0; x < x0 + w && x < a->width(); ++x) {
            const size_t i = size_t(y) * size_t(a->width()) + size_t(x);
            n += (a->pixels()[i] & 0xFFFFFF) != (b->pixels()[i] & 0xFFFFFF);
        }
    return n;
}

// ---- tables ---------------------------------------------------------------------------------------

TEST_F(GtkTables, RowsCellsAndTitlesComeFromTheTable) {
    makeTable(20, false);
    const int32_t t = node(table.get());
    ASSERT_TRUE(jx_gtk_has_control(win, t));
    EXPECT_EQ(jx_gtk_test_table_rows(win, t), 20);
    EXPECT_TRUE(jx_gtk_test_table_cell_is(win, t, 3, 1, "info 3"));
    EXPECT_TRUE(jx_gtk_test_table_title_is(win, t, 0, "Name"));
    EXPECT_TRUE(jx_gtk_test_table_title_is(win, t, 1, "Info"));
    EXPECT_FALSE(jx_gtk_test_table_title_is(win, t, 2, ""));
    // The widget reads the rows itself: the table keeps no row views.
    EXPECT_EQ(table->rowView(0), nullptr);
    EXPECT_EQ(table->builtRows(), 0);
    EXPECT_TRUE(table->isShownNatively());
    // A reload by the program reaches the widget on the next pass.
    rowsSource->n = 5;
    table->reloadData();
    pass();
    EXPECT_EQ(jx_gtk_test_table_rows(win, t), 5);
    rowsSource->n = 0;
    table->reloadData();
    pass();
    EXPECT_EQ(jx_gtk_test_table_rows(win, t), 0);
}

// The bridge keeps the view it was handed; once the view has left its window
// and is gone, nothing the widget still does may reach it.
TEST_F(GtkTables, ARemovedAndFreedTableIsNeverCalledAgain) {
    makeTable(20, false);
    const int32_t t = node(table.get());
    ASSERT_EQ(jx_gtk_test_table_rows(win, t), 20);
    table->removeFromSuperview();
    table = nullptr;
    pass();
    jx_gtk_table_reload(win, t);
    EXPECT_EQ(jx_gtk_test_table_rows(win, t), 0);
    EXPECT_FALSE(jx_gtk_test_table_cell_is(win, t, 1, 0, "row 1"));
    jx_gtk_test_table_user_select(win, t, 0);
    EXPECT_TRUE(gSelected.empty());
}

// ---- very long texts ---------------------------------------------------------------------------
// A text of about four million characters: a start to find on screen, then
// characters of one to four bytes, so a cut by bytes would land inside one.
std::string veryLongText(const char* start) {
    std::string s = start;
    const std::string unit = "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E ";  // a é € 𝄞 and a space
    s.reserve(s.size() + 800000 * unit.size());
    for (int i = 0; i < 800000; ++i) s += unit;
    return s;
}

// Pixels of text (the header's grey or darker) in rectangle (x, y, w, h) of
// a snapshot on white.
int inkIn(JXImage* img, int x0, int y0, int w, int h) {
    if (!img) return -1;
    int n = 0;
    for (int y = std::max(y0, 0); y < y0 + h && y < img->height(); ++y)
        for (int x = std::max(x0, 0); x < x0 + w && x < img->width(); ++x) {
            const uint32_t p = img->pixels()[size_t(y) * size_t(img->width()) + size_t(x)];
            n += ((p >> 16 & 255) + (p >> 8 & 255) + (p & 255)) < 3 * 180;
        }
    return n;
}

// The window shows the long text's start at once, as far as fits, and goes
// on painting changes; the program's text stays whole. The widget is handed
// only the start: what one row can show, never cut inside a character.
void GtkTables::showTheStartOfAVeryLongText(LongIn where) {
    const std::string text = veryLongText("Start of a very long text ");
    if (where == LongIn::Title) {
        // Columns come with the table: the title is there from the start.
        rowsSource = make<Rows>();
        rowsSource->n = 3;
        table = make<JXTableView>();
        root->addSubview(table, JXRect{10, 10, 300, 260});
        table->addColumn(text.c_str(), 120);
        table->addColumn("Info", 120);
        table->setDataSource(rowsSource);
    } else {
        replaceWithRows(where == LongIn::OutlineRow, 3, false, JXRect{10, 10, 300, 260}, JXRect{}, true);
        if (where != LongIn::OutlineRow) table->setDragsRows(true);
        if (where == LongIn::TableCellAtStart) rowsSource->longCell = text;
    }
    pass();
    const int32_t t = node(table.get());
    char first[64];
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_row_text(win, t, 0, first, sizeof first) != 0; }));
    // The long text arrives by a reload, as the program's file with it does.
    if (where == LongIn::OutlineRow) tree->root->children[0]->name = text;
    if (where == LongIn::TableCell) rowsSource->longCell = text;
    table->reloadData();
    pass();
    std::vector<char> held(text.size() + 16);
    if (where != LongIn::Title) {
        ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_row_text(win, t, 0, held.data(), int(held.size())) != 0; }));
        // Its start, whole characters only, and an ellipsis at most after it.
        std::string shown = held.data();
        ASSERT_GT(shown.size(), 40u);
        EXPECT_LT(shown.size(), 64u * 1024) << "the label was handed the whole text";
        const std::string ellipsis = "\xE2\x80\xA6";
        if (shown.size() < text.size() && shown.compare(shown.size() - 3, 3, ellipsis) == 0)
            shown.resize(shown.size() - 3);
        EXPECT_EQ(text.compare(0, shown.size(), shown), 0) << "not the text's start";
        char* owned = nullptr;
        EXPECT_EQ(jx_gtk_utf8(held.data(), -1, &owned, nullptr, nullptr), held.data()) << "cut inside a character";
        std::free(owned);
    } else {
        EXPECT_TRUE(jx_gtk_test_table_title_is(win, t, 0, text.c_str()));
    }
    // What the program reads stays whole.
    if (where == LongIn::TableCell || where == LongIn::TableCellAtStart) {
        EXPECT_TRUE(jx_gtk_test_table_cell_is(win, t, 0, 0, text.c_str()));
        ASSERT_TRUE(jx_gtk_test_row_drag(win, t, 0, held.data(), int(held.size())));
        EXPECT_EQ(std::strlen(held.data()), text.size());
    }
    // On screen: the start of the row (or of the header above it) shows text.
    int x = 0, y = 0;
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_row_point(win, t, 0, &x, &y) != 0; }));
    // The header's title sits above its bottom line, 16 pixels over the first row's middle.
    const int rowTop = where == LongIn::Title ? y - 33 : y - 6, rowH = 12;
    Ref<JXImage> before = window->snapshot(nullptr);
    EXPECT_GT(inkIn(before.get(), x - 40, rowTop, 80, rowH), 8) << "the long text's start is not on screen";
    // A change of the data shows on the next frames: the next row's text.
    int x1 = 0, y1 = 0;
    ASSERT_TRUE(jx_gtk_test_row_point(win, t, 1, &x1, &y1));
    if (where == LongIn::OutlineRow) tree->root->children[1]->name = "WWWW WWWW";
    else rowsSource->tag = " WWWW WWWW";
    table->reloadData();
    pass();
    ASSERT_TRUE(pumpUntil([&] {
        Ref<JXImage> now = window->snapshot(nullptr);
        return pixelsChanged(before.get(), now.get(), x1 - 40, y1 - 6, 80, 12) > 8;
    })) << "the window stopped painting";
    EXPECT_GT(inkIn(window->snapshot(nullptr).get(), x - 40, rowTop, 80, rowH), 8);
}

TEST_F(GtkTables, AVeryLongCellShowsItsStartAndTheWindowKeepsPainting) {
    showTheStartOfAVeryLongText(LongIn::TableCell);
}
TEST_F(GtkTables, AVeryLongCellInANewTableShowsItsStartAndTheWindowKeepsPainting) {
    showTheStartOfAVeryLongText(LongIn::TableCellAtStart);
}
TEST_F(GtkTables, AVeryLongOutlineRowShowsItsStartAndTheWindowKeepsPainting) {
    showTheStartOfAVeryLongText(LongIn::OutlineRow);
}
TEST_F(GtkTables, AVeryLongColumnTitleShowsItsStartAndTheWindowKeepsPainting) {
    showTheStartOfAVeryLongText(LongIn::Title);
}

// ---- selection ------------------------------------------------------------------------------------

TEST_F(GtkTablesInput, ClickAndShiftClickReachTheTableOnceEach) {
    makeTable(20, true);
    ASSERT_TRUE(clickRow(table.get(), 1));
    ASSERT_TRUE(pumpUntil([&] { return table->isRowSelected(1); }));
    ASSERT_EQ(gSelected.size(), 1u);
    EXPECT_EQ(gSelected[0].rows, (std::vector<int32_t>{1}));
    EXPECT_EQ(gSelected[0].anchor, 1);
    EXPECT_EQ(rowsSource->changes.size(), 1u);

    ASSERT_TRUE(clickRow(table.get(), 4, true));
    ASSERT_TRUE(pumpUntil([&] { return table->isRowSelected(4); }));
    ASSERT_EQ(gSelected.size(), 2u);
    EXPECT_EQ(gSelected[1].rows, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(table->selectedCount(), 4);
    EXPECT_EQ(rowsSource->changes.size(), 2u);
    // Nothing the next pass pushes comes back.
    pass();
    for (int i = 0; i < 5; ++i) jx_gtk_wait_event_ms(1);
    EXPECT_EQ(gSelected.size(), 2u);
}

TEST_F(GtkTables, AProgramSelectionShowsNativelyWithoutAnEcho) {
    makeTable(20, true);
    const int32_t t = node(table.get());
    table->selectRow(3);
    table->toggleRow(6);
    const size_t told = rowsSource->changes.size();
    pass();
    EXPECT_EQ(jx_gtk_test_table_selected(win, t, 3), 1);
    EXPECT_EQ(jx_gtk_test_table_selected(win, t, 6), 1);
    EXPECT_EQ(jx_gtk_test_table_selected(win, t, 4), 0);
    EXPECT_TRUE(gSelected.empty());
    EXPECT_EQ(rowsSource->changes.size(), told);
    // An empty selection, and a single-selection table shown its last row.
    table->deselectAllRows();
    pass();
    EXPECT_EQ(jx_gtk_test_table_selected(win, t, 3), 0);
    EXPECT_TRUE(gSelected.empty());
}

TEST_F(GtkTables, PaintPassesNeitherReloadNorDropTheUserSelection) {
    makeTable(20, true);
    const int32_t t = node(table.get());
    jx_gtk_test_table_user_select(win, t, 2);
    ASSERT_TRUE(table->isRowSelected(2));
    const int32_t calls = rowsSource->cellCalls;
    for (int i = 0; i < 3; ++i) {
        table->setNeedsDisplay();
        pass();
    }
    EXPECT_EQ(jx_gtk_test_table_selected(win, t, 2), 1);
    EXPECT_TRUE(table->isRowSelected(2));
    EXPECT_EQ(gSelected.size(), 1u);
    EXPECT_EQ(rowsSource->cellCalls, calls);  // no row was fetched again
    // A reload followed by the program's selection shows that selection.
    table->reloadData();
    table->selectRow(5);
    pass();
    EXPECT_EQ(jx_gtk_test_table_selected(win, t, 5), 1);
    EXPECT_EQ(jx_gtk_test_table_selected(win, t, 2), 0);
}

// More selected rows than a fixed buffer of 256 would hold, both ways.
TEST_F(GtkTablesInput, SelectAllOfSixHundredRowsCrossesWholeBothWays) {
    makeTable(600, true, 1);
    const int32_t t = node(table.get());
    table->selectRow(0);
    table->extendSelectionTo(599);
    pass();
    EXPECT_EQ(jx_gtk_test_table_selected(win, t, 599), 1);
    EXPECT_EQ(jx_gtk_test_table_selected(win, t, 300), 1);
    table->deselectAllRows();
    pass();
    ASSERT_EQ(jx_gtk_test_table_selected(win, t, 599), 0);
    // Select-all by the user: a click to focus the list, then Ctrl+A.
    ASSERT_TRUE(clickRow(table.get(), 0));
    ASSERT_TRUE(pumpUntil([&] { return table->isRowSelected(0); }));
    ASSERT_TRUE(jxgui::pressKey("ctrl+a"));
    ASSERT_TRUE(pumpUntil([&] { return table->selectedCount() == 600; })) << table->selectedCount();
    EXPECT_EQ(gSelected.back().rows.size(), 600u);
}

// A table far longer than a window has node slots: the window opens with a
// handful of nodes, a click selects the data row under it, and End scrolls
// the widget to the last rows, asking the data source only for rows shown.
TEST_F(GtkTablesInput, AHundredThousandRowTableSelectsAndScrollsToItsEnd) {
    makeTable(100000, false);
    const int32_t t = node(table.get());
    ASSERT_TRUE(jx_gtk_has_control(win, t));
    EXPECT_EQ(jx_gtk_test_table_rows(win, t), 100000);
    // At most the rows in sight were built before the widget took over.
    const uint16_t nodes = window->tree()->length();
    EXPECT_LT(nodes, 100);
    EXPECT_EQ(table->builtRows(), 0);
    ASSERT_TRUE(clickRow(table.get(), 3));
    ASSERT_TRUE(pumpUntil([&] { return table->isRowSelected(3); }));
    EXPECT_EQ(table->selectedCount(), 1);
    EXPECT_EQ(jx_gtk_test_table_selected(win, t, 3), 1);
    char text[32];
    ASSERT_TRUE(jx_gtk_test_row_text(win, t, 3, text, sizeof text));
    EXPECT_STREQ(text, "row 3");
    ASSERT_TRUE(jxgui::pressKey("End"));
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_row_text(win, t, 99999, text, sizeof text) != 0; }));
    EXPECT_STREQ(text, "row 99999");
    EXPECT_EQ(jx_gtk_test_row_text(win, t, 3, text, sizeof text), 0);  // the top is out of sight
    EXPECT_LT(rowsSource->cellCalls, 2000);
    pass();
    EXPECT_EQ(window->tree()->length(), nodes);
    EXPECT_EQ(table->builtRows(), 0);
}

// A reload costs what GTK's own fastest way costs: only the rows in sight
// are made, however long the table and wherever it was.
TEST_F(GtkTablesInput, AReloadMakesOnlyTheRowsInSight) {
    makeTable(1000000, true);
    const int32_t t = node(table.get());
    // The rows GTK follows (focus, the first in sight) lie far down.
    ASSERT_TRUE(clickRow(table.get(), 2));
    ASSERT_TRUE(pumpUntil([&] { return table->isRowSelected(2); }));
    ASSERT_TRUE(jxgui::pressKey("End"));
    char text[32];
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_row_text(win, t, 999999, text, sizeof text) != 0; }));
    const int made = jx_gtk_test_table_items_made(win, t);
    const int32_t asked = rowsSource->countCalls;
    table->reloadData();
    pass();
    EXPECT_EQ(jx_gtk_test_table_rows(win, t), 1000000);
    EXPECT_LT(jx_gtk_test_table_items_made(win, t) - made, 1000);
    // The view stays at the end, where the user left it.
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_row_text(win, t, 999999, text, sizeof text) != 0; }));
    // The count was asked by the reload and once a frame since, not per cell.
    EXPECT_LT(rowsSource->countCalls - asked, 20);
    EXPECT_LT(rowsSource->countCalls, rowsSource->cellCalls / 4);
}

// A reload keeps the view where the user scrolled it: the same rows are in
// sight, showing the new data, and the selection is the table's.
TEST_F(GtkTablesInput, AReloadKeepsTheRowsTheUserScrolledTo) {
    makeTable(1000, true);
    const int32_t t = node(table.get());
    constexpr int kMidY = 150;  // window content height inside the table
    ASSERT_TRUE(jxgui::moveTo(win, t, 150, kMidY - 10));
    // Wheel steps down, then a click on the row under the pointer once GTK
    // shows them: the clicked row is the one in sight there. GTK picks the
    // row by the last layout, so a click read with steps still to lay out
    // selects another row, and is made again.
    ASSERT_TRUE(jxgui::xdo("click --repeat 45 --delay 5 5"));
    ASSERT_TRUE(pumpUntil([&] { return rowShownAt(kMidY, 50) >= 20; }));
    int32_t mid = -1;
    for (int i = 0; i < 5 && (mid < 0 || rowShownAt(kMidY, mid) != mid); ++i) {
        table->deselectAllRows();
        pass();
        ASSERT_TRUE(jxgui::clickAt(win, t, 151, kMidY - 10));
        ASSERT_TRUE(pumpUntil([&] { return table->selectedCount() == 1; }));
        mid = table->selection();
    }
    ASSERT_EQ(rowShownAt(kMidY, mid), mid);
    char text[32];
    ASSERT_TRUE(jx_gtk_test_row_text(win, t, mid, text, sizeof text));
    EXPECT_EQ(std::string(text), "row " + std::to_string(mid));
    for (const char* tag : {"+", "++"}) {
        SCOPED_TRACE(tag);
        rowsSource->tag = tag;
        table->reloadData();
        pass();
        const std::string want = "row " + std::to_string(mid) + tag;
        EXPECT_TRUE(pumpUntil([&] {
            return rowShownAt(kMidY, mid) == mid && jx_gtk_test_row_text(win, t, mid, text, sizeof text) && want == text;
        })) << rowShownAt(kMidY, mid) << " " << text;
        // A reload drops the table's selection: GTK shows none either.
        for (int32_t r : {mid, mid + 1}) EXPECT_EQ(jx_gtk_test_table_selected(win, t, r), 0) << r;
        EXPECT_EQ(table->selectedCount(), 0);
        table->selectRow(mid + 1);
        pass();
        EXPECT_EQ(jx_gtk_test_table_selected(win, t, mid + 1), 1);
    }
    // A shorter table keeps the rows it still has where they were.
    rowsSource->n = 900;
    table->reloadData();
    pass();
    EXPECT_TRUE(pumpUntil([&] { return rowShownAt(kMidY, mid) == mid; })) << rowShownAt(kMidY, mid);
    EXPECT_EQ(jx_gtk_test_table_rows(win, t), 900);
}

// The selection model follows the table's mode whenever it changes, and a
// selection of several rows shows whole even on a single-selection table.
TEST_F(GtkTablesInput, TheNativeSelectionFollowsTheModeAndShowsWhatTheTableHolds) {
    makeTable(1000, false);
    const int32_t t = node(table.get());
    EXPECT_EQ(jx_gtk_test_table_multi(win, t), 0);
    // A range on a single-selection table.
    table->selectRow(0);
    table->extendSelectionTo(999);
    pass();
    ASSERT_EQ(table->selectedCount(), 1000);
    for (int r : {0, 500, 999}) EXPECT_EQ(jx_gtk_test_table_selected(win, t, r), 1) << r;
    // Multiple selection turned on after creation: a Shift-click extends.
    table->setAllowsMultipleSelection(true);
    table->selectRow(3);
    pass();
    EXPECT_EQ(jx_gtk_test_table_multi(win, t), 1);
    EXPECT_EQ(jx_gtk_test_table_selected(win, t, 500), 0);
    EXPECT_EQ(jx_gtk_test_table_selected(win, t, 3), 1);
    ASSERT_TRUE(clickRow(table.get(), 3));  // GTK extends from the row last clicked
    ASSERT_TRUE(clickRow(table.get(), 6, true));
    ASSERT_TRUE(pumpUntil([&] { return table->isRowSelected(6); }));
    EXPECT_EQ(table->selectedCount(), 4);
    for (int r = 3; r <= 6; ++r) EXPECT_EQ(jx_gtk_test_table_selected(win, t, r), 1) << r;
    // Turned off again, then a reload: a Shift-click selects one row.
    table->setAllowsMultipleSelection(false);
    table->reloadData();
    table->selectRow(2);
    pass();
    EXPECT_EQ(jx_gtk_test_table_multi(win, t), 0);
    EXPECT_EQ(jx_gtk_test_table_selected(win, t, 2), 1);
    ASSERT_TRUE(clickRow(table.get(), 2));
    ASSERT_TRUE(clickRow(table.get(), 5, true));
    ASSERT_TRUE(pumpUntil([&] { return table->isRowSelected(5); }));
    EXPECT_EQ(table->selectedCount(), 1);
    EXPECT_EQ(jx_gtk_test_table_selected(win, t, 2), 0);
}

// Every row of a long table selected, by the program or by the user, shows
// whole on the other side.
TEST_F(GtkTablesInput, EveryRowOfALongTableSelectedCrossesWholeBothWays) {
    constexpr int32_t kRows = 200000;
    makeTable(kRows, true, 1);
    const int32_t t = node(table.get());
    table->selectRow(0);
    table->extendSelectionTo(kRows - 1);
    pass();
    for (int32_t r : {0, kRows / 2, kRows - 1}) EXPECT_EQ(jx_gtk_test_table_selected(win, t, r), 1) << r;
    table->deselectAllRows();
    pass();
    ASSERT_TRUE(clickRow(table.get(), 0));
    ASSERT_TRUE(pumpUntil([&] { return table->isRowSelected(0); }));
    ASSERT_TRUE(jxgui::pressKey("ctrl+a"));
    ASSERT_TRUE(pumpUntil([&] { return table->selectedCount() == kRows; })) << table->selectedCount();
    EXPECT_EQ(table->selection(), kRows - 1);
}

// A table that overrides applyNativeSelection hears the user's selections
// through it, as rows.
TEST_F(GtkTablesInput, ASubclassHearsTheUsersSelectionThroughItsOverride) {
    struct Heard : JXTableView {
        std::vector<std::vector<int32_t>> heard;
        void applyNativeSelection(const int32_t* list, int32_t n) override {
            heard.emplace_back(list, list + n);
            JXTableView::applyNativeSelection(list, n);
        }
    };
    Ref<Heard> heard = make<Heard>();
    makeTable(20, true, 2, heard);
    ASSERT_TRUE(clickRow(table.get(), 1));
    ASSERT_TRUE(pumpUntil([&] { return table->isRowSelected(1); }));
    ASSERT_TRUE(clickRow(table.get(), 4, true));
    ASSERT_TRUE(pumpUntil([&] { return table->isRowSelected(4); }));
    EXPECT_EQ(heard->heard, (std::vector<std::vector<int32_t>>{{1}, {1, 2, 3, 4}}));
    EXPECT_EQ(table->selection(), 4);
}

// ---- scrolling through the scroll view ------------------------------------------------------------

// The heights the table reports are the ones GTK shows: its content height is
// GTK's range, its page the list under GTK's header, and its row height the
// distance between two rows on screen.
TEST_F(GtkTables, TheTableReportsTheHeightsGtkShows) {
    makeTable(200, false);
    const int32_t t = node(table.get());
    JXScrollView* sv = table->scrollView();
    // GTK lays the list out, then the table hears its row height: until both
    // have happened, or for at most pumpUntil's deadline.
    ASSERT_TRUE(pumpUntil([&] {
        const Range3 r = nativeRange(win, t);
        return r.page > 0 && table->contentHeight() == r.upper;
    })) << "GTK's list: upper " << nativeRange(win, t).upper << ", page " << nativeRange(win, t).page
        << " (0: not laid out); the table: content " << table->contentHeight() << ", row height "
        << table->rowHeightValue() << ", " << table->rowCount() << " rows";
    const Range3 r = nativeRange(win, t);
    EXPECT_EQ(sv->contentPx(), r.upper);
    EXPECT_EQ(sv->viewportPx(), r.page);
    EXPECT_EQ(sv->maxScroll(), r.upper - r.page);
    int x = 0, y0 = 0, y1 = 0;
    ASSERT_TRUE(jx_gtk_test_row_point(win, t, 0, &x, &y0));
    ASSERT_TRUE(jx_gtk_test_row_point(win, t, 1, &x, &y1));
    EXPECT_EQ(table->rowHeightValue(), y1 - y0);
    EXPECT_EQ(table->contentHeight(), 200 * (y1 - y0));
}

// Each way a program scrolls a native table through its scroll view moves
// the rows GTK shows: the offset, the rows in sight and the pixels.
TEST_F(GtkTables, ScrollingTheScrollViewMovesTheRowsShown) {
    enum How { kToEnd, kToEndBeforeShown, kByLines, kShowSelected, kReloadLongerToEnd };
    const struct {
        const char* name;
        How how;
    } cases[] = {
        {"scrollTo(maxScroll())", kToEnd},
        {"scrollTo(maxScroll()) right after reloadData, before the widget is made", kToEndBeforeShown},
        {"scrollByLines (the wheel's way)", kByLines},
        {"selectRow(199) and scroll to show it", kShowSelected},
        {"reload with more rows, then scroll to the end", kReloadLongerToEnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (table) table->removeFromSuperview();
        table = nullptr;
        pass();
        int32_t n = 200;
        JXScrollView* sv = nullptr;
        if (c.how == kToEndBeforeShown) {
            rowsSource = make<Rows>();
            rowsSource->n = n;
            table = make<JXTableView>();
            root->addSubview(table, JXRect{10, 10, 300, 260});
            table->addColumn("Name", 120);
            table->addColumn("Info", 120);
            table->setDataSource(rowsSource);
            table->reloadData();
            table->scrollView()->scrollTo(table->scrollView()->maxScroll());
            pass();
        } else {
            makeTable(n, false);
        }
        const int32_t t = node(table.get());
        sv = table->scrollView();
        ASSERT_TRUE(jx_gtk_has_control(win, t));
        // Laid out, with the toolkit's range GTK's.
        ASSERT_TRUE(pumpUntil([&] { return nativeRange(win, t).page > 0; }));
        EXPECT_TRUE(pumpUntil([&] { return sv->contentPx() == nativeRange(win, t).upper; }));
        Ref<JXImage> before = window->snapshot(nullptr);
        int32_t wantFirst = -1, wantLast = n - 1;
        switch (c.how) {
            case kToEnd:
                sv->scrollTo(sv->maxScroll());
                break;
            case kToEndBeforeShown:
                before = nullptr;  // it was never shown at the top
                break;
            case kByLines:
                sv->scrollByLines(6);
                wantFirst = 6 * sv->lineHeight() / table->rowHeightValue();
                wantLast = -1;
                break;
            case kShowSelected: {
                table->selectRow(199);
                const int32_t bottom = (199 + 1) * table->rowHeightValue();
                sv->scrollTo(bottom - sv->viewportPx());
                break;
            }
            case kReloadLongerToEnd:
                n = rowsSource->n = 400;
                wantLast = n - 1;
                table->reloadData();
                sv->scrollTo(sv->maxScroll());
                break;
        }
        pass();
        Shown shown;
        EXPECT_TRUE(pumpUntil([&] {
            shown = rowsShown(win, table.get(), n, 10, 260);
            return (wantFirst < 0 || shown.first == wantFirst) && (wantLast < 0 || shown.last == wantLast);
        })) << shown.first << "-" << shown.last;
        EXPECT_EQ(sv->scrollPx(), nativeRange(win, t).value);
        EXPECT_EQ(sv->contentPx(), nativeRange(win, t).upper);
        if (wantLast == n - 1) EXPECT_EQ(nativeRange(win, t).value, sv->maxScroll());
        char text[32];
        if (shown.last >= 0) {
            ASSERT_TRUE(jx_gtk_test_row_text(win, t, shown.last, text, sizeof text));
            EXPECT_EQ(std::string(text), "row " + std::to_string(shown.last));
        }
        if (before) {
            Ref<JXImage> after = window->snapshot(nullptr);
            // Rows of other text, not a few pixels of a scroll bar.
            EXPECT_GT(pixelsChanged(before.get(), after.get(), 10, 40, 300, 230), 1000);
        }
    }
}

// The user's scrolling reaches the scroll view, so the program's next
// scroll starts from what the user sees.
TEST_F(GtkTablesInput, TheUsersScrollingReachesTheScrollView) {
    makeTable(200, false);
    const int32_t t = node(table.get());
    JXScrollView* sv = table->scrollView();
    ASSERT_TRUE(pumpUntil([&] { return nativeRange(win, t).page > 0; }));
    ASSERT_TRUE(jxgui::moveTo(win, t, 150, 140));
    ASSERT_TRUE(jxgui::xdo("click --repeat 10 --delay 5 5"));
    ASSERT_TRUE(pumpUntil([&] { return nativeRange(win, t).value > 0 && sv->scrollPx() == nativeRange(win, t).value; }))
        << sv->scrollPx() << " " << nativeRange(win, t).value;
    sv->scrollTo(0);
    pass();
    Shown shown;
    EXPECT_TRUE(pumpUntil([&] {
        shown = rowsShown(win, table.get(), 200, 10, 260);
        return shown.first == 0;
    })) << shown.first;
    EXPECT_EQ(nativeRange(win, t).value, 0);
}

// An outline's scroll view moves its rows the same way.
TEST_F(GtkTables, ScrollingAnOutlinesScrollViewMovesItsRows) {
    tree = make<Tree>();
    std::vector<Ref<Item>> items;
    static std::vector<std::string> names;
    names.clear();
    for (int i = 0; i < 120; ++i) names.push_back("item " + std::to_string(i));
    for (int i = 0; i < 120; ++i) items.push_back(treeItem(names[size_t(i)].c_str()));
    tree->root = treeItem("", items);
    outline = make<JXOutlineView>();
    root->addSubview(outline, JXRect{10, 10, 300, 260});
    outline->addColumn("File", 200);
    outline->setOutlineSource(tree);
    outline->reloadData();
    outline->scrollView()->scrollTo(outline->scrollView()->maxScroll());
    pass();
    const int32_t t = node(outline.get());
    JXScrollView* sv = outline->scrollView();
    Shown shown;
    EXPECT_TRUE(pumpUntil([&] {
        shown = rowsShown(win, outline.get(), 120, 10, 260);
        return shown.last == 119 && sv->contentPx() == nativeRange(win, t).upper;
    })) << shown.first << "-" << shown.last << " " << sv->contentPx() << " " << nativeRange(win, t).upper;
    char text[32];
    ASSERT_TRUE(jx_gtk_test_row_text(win, t, 119, text, sizeof text));
    EXPECT_STREQ(text, "item 119");
    sv->scrollTo(0);
    pass();
    EXPECT_TRUE(pumpUntil([&] { return rowsShown(win, outline.get(), 120, 10, 260).first == 0; }));
}

// Every arrangement of a native table or outline scrolls when the program
// scrolls its scroll view, and scrollPx() is the offset the rows on screen
// show: straight in the window filling it (the cases above have it
// inset), or in a scroll view's document; the first scroll in the turn of the reload, once GTK has laid the
// rows out, or with a selection made at the start and another in the turn of
// the scroll. Then back to the top and to the middle.
void GtkTables::scrollEveryArrangement(bool outlines) {
    enum Place { kFillsWindow, kInScrollView };
    enum When { kSameTurn, kLater, kLaterWithSelection };
    struct Case {
        bool outline;
        Place place;
        When when;
    };
    std::vector<Case> cases;
    for (Place p : {kFillsWindow, kInScrollView})
        for (When w : {kSameTurn, kLater, kLaterWithSelection}) cases.push_back({outlines, p, w});
    const int32_t n = 200;
    static std::vector<std::string> names;
    names.clear();
    for (int i = 0; i < n; ++i) names.push_back("row " + std::to_string(i));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.outline ? "outline" : "table") +
                     (c.place == kFillsWindow ? ", filling the window" : ", in a scroll view") +
                     (c.when == kSameTurn ? ", first scroll in the reload's turn"
                                          : c.when == kLater ? ", first scroll later" : ", first scroll later with a selection"));
        replaceWithRows(c.outline, n, c.place == kInScrollView, JXRect{0, 0, 360, 300}, JXRect{0, 0, 340, 280}, true);
        table->reloadData();
        JXScrollView* sv = table->scrollView();
        const int32_t t = node(table.get());
        if (c.when == kLaterWithSelection) table->selectRow(2);
        if (c.when == kSameTurn) sv->scrollTo(sv->maxScroll());
        app->displayIfNeeded();
        ASSERT_TRUE(jx_gtk_has_control(win, t));
        const JXRect af = table->absoluteFrame();
        // What the screen shows at each offset: the rows GTK placed in the
        // list, their texts, and the offset both sides report.
        // The end (off -1) is read anew: GTK's row heights may change it.
        auto shows = [&](int32_t want, const char* step) {
            SCOPED_TRACE(step);
            Shown shown;
            int32_t off = want;
            const bool placed = pumpUntil([&] {
                app->displayIfNeeded();
                const Range3 r = nativeRange(win, t);
                off = want < 0 ? sv->maxScroll() : want;
                shown = rowsShown(win, table.get(), n, af.y, af.h);
                return r.page > 0 && r.upper == sv->contentPx() && r.value == off && sv->scrollPx() == off &&
                       std::abs(shown.first - off / std::max<int32_t>(table->rowHeightValue(), 1)) <= 1;
            }, 800);
            EXPECT_TRUE(placed) << "asked " << off << ", scrollPx " << sv->scrollPx() << ", GTK at "
                                << nativeRange(win, t).value << ", rows " << shown.first << "-" << shown.last;
            char text[32];
            if (shown.first >= 0 && jx_gtk_test_row_text(win, t, shown.first, text, sizeof text))
                EXPECT_EQ(std::string(text), names[size_t(shown.first)]);
            return shown;
        };
        if (c.when != kSameTurn) {
            // Laid out and settled at the top before the program scrolls.
            ASSERT_TRUE(pumpUntil([&] {
                const Range3 r = nativeRange(win, t);
                return r.page > 0 && r.upper == sv->contentPx() && rowsShown(win, table.get(), n, af.y, af.h).first == 0;
            }));
            for (int k = 0; k < 20; ++k) jx_gtk_wait_event_ms(5);
            sv->scrollTo(sv->maxScroll());
            if (c.when == kLaterWithSelection) table->selectRow(n - 1);
            app->displayIfNeeded();
        }
        Ref<JXImage> atEnd;
        ASSERT_GT(sv->maxScroll(), 0);
        EXPECT_EQ(shows(-1, "to the end").last, n - 1);
        atEnd = window->snapshot(nullptr);
        sv->scrollTo(0);
        app->displayIfNeeded();
        EXPECT_EQ(shows(0, "back to the top").first, 0);
        Ref<JXImage> atTop = window->snapshot(nullptr);
        // Rows of other text, not a few pixels of a scroll bar.
        EXPECT_GT(pixelsChanged(atEnd.get(), atTop.get(), af.x, af.y + 30, af.w - 20, af.h - 40), 1000);
        const int32_t mid = sv->maxScroll() / 2;
        sv->scrollTo(mid);
        app->displayIfNeeded();
        shows(mid, "to the middle");
    }
}

TEST_F(GtkTables, EveryArrangementOfATableScrollsToWhereTheProgramSays) { scrollEveryArrangement(false); }
TEST_F(GtkTables, EveryArrangementOfAnOutlineScrollsToWhereTheProgramSays) { scrollEveryArrangement(true); }

// How long a step of the scripts below may wait for the screen to show what
// it was asked: only a table that never shows it reaches this, so it is
// generous for a machine whose cores are busy with other work.
constexpr auto kStepWait = std::chrono::seconds(30);

// A running program that works through a long job in small pieces, each
// posting the next to its run loop, so posted work is always waiting: the
// table made when the application starts, with a row selected, is scrolled
// from that work with another selection in the same turn, then back to the
// top and to the middle. GTK still lays the rows out and shows each offset;
// each step waits for what the screen shows (GTK's rows and offset).
struct ScrollScript : JXApplicationDelegate {
    bool outline = false;
    int place = 0;  // 0 filling the window, 1 inset, 2 in a scroll view
    int when = 0;   // 0 in applicationDidStart, 1 from the job, 2 from the job with a selection
    int32_t n = 200;
    Ref<JXWindow> window;
    Ref<JXTableView> table;
    Ref<Rows> rows;
    Ref<Tree> tree;
    std::vector<std::string> failures;
    int step = 0;
    int32_t asked = -1;
    std::chrono::steady_clock::time_point stepStart;
    std::vector<std::string> names;

    int32_t applicationDidStart(JXApplication* app) override {
        for (int i = 0; i < n; ++i) names.push_back("row " + std::to_string(i));
        window = make<JXWindow>();
        Ref<JXView> root = make<JXView>();
        window->open("Rows", JXRect{0, 0, 300, 300}, root);
        Ref<JXView> holder = root;
        JXRect f{0, 0, 300, 300};
        if (place == 1) f = JXRect{10, 10, 260, 260};
        if (place == 2) {
            Ref<JXScrollView> outer = make<JXScrollView>();
            root->addSubview(outer, JXRect{0, 0, 300, 300});
            outer->setDocumentHeight(300);
            holder = outer->document();
            f = JXRect{0, 0, 280, 280};
        }
        if (outline) {
            tree = make<Tree>();
            std::vector<Ref<Item>> items;
            for (int i = 0; i < n; ++i) items.push_back(treeItem(names[size_t(i)].c_str()));
            tree->root = treeItem("", items);
            Ref<JXOutlineView> o = make<JXOutlineView>();
            holder->addSubview(o, f);
            o->addColumn("Name", 200);
            o->setOutlineSource(tree);
            table = Ref<JXTableView>(o.get());
        } else {
            rows = make<Rows>();
            rows->n = n;
            table = make<JXTableView>();
            holder->addSubview(table, f);
            table->addColumn("Name", 120);
            table->addColumn("Info", 120);
            table->setDataSource(rows);
        }
        app->addWindow(window);
        table->reloadData();
        table->selectRow(2);
        if (when == 0) scroll(-1);
        else step = 0;
        stepStart = std::chrono::steady_clock::now();
        piece();
        return 0;
    }
    // off -1: to the end.
    void scroll(int32_t off) {
        JXScrollView* sv = table->scrollView();
        asked = off;
        sv->scrollTo(off < 0 ? sv->maxScroll() : off);
        if (off < 0 && when == 2) table->selectRow(n - 1);
    }
    Range3 range() const { return nativeRange(window->handle(), table->index()); }
    bool laidOut() const {
        const Range3 r = range();
        return r.page > 0 && r.upper == table->scrollView()->contentPx();
    }
    // Whether the screen shows offset `want` (the end when -1) and scrollPx says it.
    bool shows(int32_t want, std::string* seen) const {
        JXScrollView* sv = table->scrollView();
        const int32_t off = want < 0 ? sv->maxScroll() : want;
        const JXRect af = table->absoluteFrame();
        const Shown s = rowsShown(window->handle(), table.get(), n, af.y, af.h);
        const Range3 r = range();
        char text[32] = {};
        if (s.first >= 0) jx_gtk_test_row_text(window->handle(), table->index(), s.first, text, sizeof text);
        *seen = "asked " + std::to_string(off) + ", scrollPx " + std::to_string(sv->scrollPx()) + ", GTK at " +
                std::to_string(r.value) + ", rows " + std::to_string(s.first) + "-" + std::to_string(s.last) +
                " '" + text + "'";
        const int32_t rowH = std::max<int32_t>(table->rowHeightValue(), 1);
        return laidOut() && r.value == off && sv->scrollPx() == off && std::abs(s.first - off / rowH) <= 1 &&
               (want >= 0 || s.last == n - 1) && s.first >= 0 && names[size_t(s.first)] == text;
    }
    void next(int to) {
        step = to;
        stepStart = std::chrono::steady_clock::now();
    }
    // One piece of the job: a little work, a look at the screen, and the next piece.
    void piece() {
        const auto busyUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
        while (std::chrono::steady_clock::now() < busyUntil) {
        }
        tick();
        if (step == 99) return;
        Ref<ScrollScript> self(this);
        RunLoop::main()->post(makeBlock<void()>([self] { self->piece(); }).get());
    }
    void tick() {
        const bool late = std::chrono::steady_clock::now() - stepStart > kStepWait;
        std::string seen;
        switch (step) {
            case 0:  // the first scroll, once GTK laid the rows out
                if (when == 0) {
                    next(1);
                } else if (laidOut()) {
                    scroll(-1);
                    next(1);
                } else if (late) {
                    failures.push_back("never laid out");
                    finish();
                }
                break;
            case 1: case 2: case 3: {
                const int32_t want = step == 1 ? -1 : step == 2 ? 0 : table->scrollView()->maxScroll() / 2;
                const bool ok = shows(want, &seen);
                if (!ok && !late) break;
                if (!ok) failures.push_back(std::string(step == 1 ? "to the end: " : step == 2 ? "to the top: " : "to the middle: ") + seen);
                if (step == 1) scroll(0);
                if (step == 2) scroll(table->scrollView()->maxScroll() / 2);
                if (step == 3) finish();
                else next(step + 1);
                break;
            }
            default:
                break;
        }
    }
    void finish() {
        step = 99;
        if (gApp) gApp->stop();
    }
};

TEST(GtkTablesRunning, AProgramKeepingItsLoopBusySeesItsScrollsOnScreen) {
    setenv("JX_AUTOQUIT", "150000", 1);  // only a safety net: the script stops the run
    Ref<JXApplication> app = make<JXApplication>();
    Ref<ScrollScript> script = make<ScrollScript>();
    script->when = 2;  // the table filling the window, scrolls and a selection from the job
    app->setDelegate(script);
    EXPECT_EQ(app->run(), 0);
    EXPECT_EQ(script->step, 99) << "the run ended before the script";
    EXPECT_EQ(script->failures, std::vector<std::string>{});
    if (script->window) script->window->close();
    script->table = nullptr;
    gApp = nullptr;
    gDriver = nullptr;
    unsetenv("JX_AUTOQUIT");
}

// A program as an application writes it: the table of 200 rows straight in a
// 300x300 window's root view, reloaded and a row selected before the window
// opens; 1.5 s later a timer of the run loop scrolls it to the end and
// selects the last row, then (later turns) back to the top and to the
// middle. Each step waits, with a deadline, for the screen to show the offset
// scrollPx() says; then the user's wheel moves the list on from where it is
// shown. The script's own 20-ms timer either does almost nothing or takes
// `busyMs` each time, more than its period (as a loaded machine makes a short
// one): the window is drawn and the user heard all the same.
struct TimerScript : JXApplicationDelegate {
    const int32_t n = 200;
    int busyMs = 0;
    Ref<JXWindow> window;
    Ref<JXTableView> table;
    Ref<Rows> rows;
    Ref<Timer> first, poll;
    std::vector<std::string> names;
    std::vector<std::string> failures;
    int step = 0;  // 1 end, 2 top, 3 middle, 4 after the wheel, 99 done
    int32_t mid = 0;
    std::chrono::steady_clock::time_point stepStart;

    int32_t applicationDidStart(JXApplication* app) override {
        for (int i = 0; i < n; ++i) names.push_back("row " + std::to_string(i));
        window = make<JXWindow>();
        Ref<JXView> root = make<JXView>();
        rows = make<Rows>();
        rows->n = n;
        table = make<JXTableView>();
        root->addSubview(table, JXRect{0, 0, 300, 300});
        table->addColumn("Name", 120);
        table->addColumn("Info", 120);
        table->setDataSource(rows);
        table->reloadData();
        table->selectRow(2);
        window->open("Rows", JXRect{0, 0, 300, 300}, root);
        app->addWindow(window);
        Ref<TimerScript> self(this);
        stepStart = std::chrono::steady_clock::now();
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
        stepStart = std::chrono::steady_clock::now();
    }
    // Whether the screen shows offset `off` (the end when -1) and scrollPx says it.
    bool shows(int32_t want, std::string* seen) const {
        JXScrollView* sv = table->scrollView();
        const int32_t off = want < 0 ? sv->maxScroll() : want;
        const JXRect af = table->absoluteFrame();
        const Shown s = rowsShown(window->handle(), table.get(), n, af.y, af.h);
        const Range3 r = nativeRange(window->handle(), table->index());
        char text[32] = {};
        if (s.first >= 0) jx_gtk_test_row_text(window->handle(), table->index(), s.first, text, sizeof text);
        *seen = "asked " + std::to_string(off) + ", scrollPx " + std::to_string(sv->scrollPx()) + ", GTK at " +
                std::to_string(r.value) + ", rows " + std::to_string(s.first) + "-" + std::to_string(s.last) +
                " '" + text + "', content " + std::to_string(sv->contentPx()) + " in " +
                std::to_string(sv->viewportPx()) + ", GTK's " + std::to_string(r.upper) + " in " + std::to_string(r.page);
        const int32_t rowH = std::max<int32_t>(table->rowHeightValue(), 1);
        return r.page > 0 && r.upper == sv->contentPx() && r.value == off && sv->scrollPx() == off &&
               std::abs(s.first - off / rowH) <= 1 && (want >= 0 || s.last == n - 1) && s.first >= 0 &&
               names[size_t(s.first)] == text;
    }
    void look() {
        for (const auto t0 = std::chrono::steady_clock::now();
             std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(busyMs);) {
        }
        if (step == 0 || step == 99) {
            if (step == 0 && std::chrono::steady_clock::now() - stepStart > kStepWait + std::chrono::milliseconds(1500)) {
                failures.push_back("the timer never fired");
                finish();
            }
            return;
        }
        const bool late = std::chrono::steady_clock::now() - stepStart > kStepWait;
        JXScrollView* sv = table->scrollView();
        std::string seen;
        const char* what[] = {"", "to the end: ", "to the top: ", "to the middle: ", "after the wheel: "};
        const int32_t want = step == 1 ? -1 : step == 2 ? 0 : step == 3 ? mid : sv->scrollPx();
        bool ok = shows(want, &seen);
        if (step == 4) ok = ok && sv->scrollPx() > mid;  // from the middle on, not from elsewhere
        if (!ok && !late) return;
        if (!ok) failures.push_back(what[step] + seen);
        if (step == 1) {
            sv->scrollTo(0);
            next(2);
        } else if (step == 2) {
            mid = sv->maxScroll() / 2;
            sv->scrollTo(mid);
            next(3);
        } else if (step == 3) {
            if (!ok || !wheel()) finish();
            else next(4);
        } else {
            finish();
        }
    }
    // Three notches of the wheel down over the list, without running the loop.
    bool wheel() {
        const int win = window->handle();
        const unsigned long xid = jx_gtk_test_xid(win);
        int x = 0, y = 0;
        if (!xid || !jx_gtk_test_surface_point(win, table->index(), 150, 150, &x, &y) || !jxgui::movePointer(xid, x, y)) {
            failures.push_back("the pointer never reached the list");
            return false;
        }
        if (!jxgui::xdo("click --repeat 3 --delay 5 5")) {
            failures.push_back("xdotool failed");
            return false;
        }
        return true;
    }
    void finish() {
        step = 99;
        if (first) first->cancel();
        if (poll) poll->cancel();
        if (gApp) gApp->stop();
    }
};

TEST(GtkTablesRunning, ATableScrolledFromATimerShowsEachOffsetAndTheWheelGoesOnFromIt) {
    for (int busyMs : {0, 30}) {
        SCOPED_TRACE("the script's timer takes " + std::to_string(busyMs) + " ms of its 20");
        setenv("JX_AUTOQUIT", "60000", 1);  // only a safety net: the script stops the run
        Ref<JXApplication> app = make<JXApplication>();
        Ref<TimerScript> script = make<TimerScript>();
        script->busyMs = busyMs;
        app->setDelegate(script);
        EXPECT_EQ(app->run(), 0);
        EXPECT_EQ(script->step, 99) << "the run ended before the script";
        EXPECT_EQ(script->failures, std::vector<std::string>{});
        if (script->first) script->first->cancel();
        if (script->poll) script->poll->cancel();
        if (script->window) script->window->close();
        script->table = nullptr;
        gApp = nullptr;
        gDriver = nullptr;
        unsetenv("JX_AUTOQUIT");
    }
}

// ---- a program's own observer on a table's scroll view ---------------------------------------------
using jxtest::ScrollSpy;

// A program that observes a table's or an outline's scroll view itself (the
// scroll view the table made, for a table straight in the window or inside a
// scroll view the program gave it): the program's scrolling still moves the
// rows GTK shows, the wheel goes on from the rows shown, and the program's
// observer hears each offset. Replacing the observer, or clearing it, leaves
// the table scrolling too.
TEST_F(GtkTablesInput, AProgramsOwnScrollObserverNeitherStopsTheRowsNorMissesAnOffset) {
    const int32_t n = 200;
    static std::vector<std::string> names;
    names.clear();
    for (int i = 0; i < n; ++i) names.push_back("row " + std::to_string(i));
    for (const auto& c : jxtest::kObserverCases) {
        SCOPED_TRACE(c.name);
        replaceWithRows(c.outline, n, c.inScrollView, JXRect{10, 10, 300, 260}, JXRect{10, 10, 300, 260}, false);
        JXScrollView* sv = table->scrollView();
        Ref<ScrollSpy> spy = make<ScrollSpy>();
        if (c.beforeReload) sv->setScrollObserver(spy);
        table->reloadData();
        if (!c.beforeReload) sv->setScrollObserver(spy);
        pass();
        const int32_t t = node(table.get());
        ASSERT_TRUE(jx_gtk_has_control(win, t));
        const JXRect af = table->absoluteFrame();
        ASSERT_TRUE(pumpUntil([&] {
            const Range3 r = nativeRange(win, t);
            return r.page > 0 && r.upper == sv->contentPx();
        }));
        // Whether GTK shows offset `want` (-1: the end), its first row's text
        // that row, and scrollPx() says the same.
        Shown shown;
        auto shows = [&](int32_t want) {
            const int32_t off = want < 0 ? sv->maxScroll() : want;
            shown = rowsShown(win, table.get(), n, af.y, af.h);
            char text[32] = {};
            if (shown.first >= 0) jx_gtk_test_row_text(win, t, shown.first, text, sizeof text);
            const int32_t rowH = std::max<int32_t>(table->rowHeightValue(), 1);
            return nativeRange(win, t).value == off && sv->scrollPx() == off && shown.first >= 0 &&
                   std::abs(shown.first - off / rowH) <= 1 && (want >= 0 || shown.last == n - 1) &&
                   names[size_t(shown.first)] == text;
        };
        // The program scrolls to the end, then to the middle.
        sv->scrollTo(sv->maxScroll());
        pass();
        EXPECT_TRUE(pumpUntil([&] { return shows(-1); }))
            << "scrollPx " << sv->scrollPx() << ", GTK at " << nativeRange(win, t).value << ", rows " << shown.first
            << "-" << shown.last;
        ASSERT_FALSE(spy->heard.empty());
        EXPECT_EQ(spy->heard.back(), sv->maxScroll());
        const int32_t mid = sv->maxScroll() / 2;
        sv->scrollTo(mid);
        pass();
        EXPECT_TRUE(pumpUntil([&] { return shows(mid); }))
            << "scrollPx " << sv->scrollPx() << ", GTK at " << nativeRange(win, t).value << ", rows " << shown.first
            << "-" << shown.last;
        EXPECT_EQ(spy->heard.back(), mid);
        // Another observer, then none: the rows still follow the program.
        size_t firstHeard = 0;
        jxtest::replaceThenClearObserver(
            sv, spy.get(), mid, [&] { pass(); },
            [&](int32_t off, const char*) {
                EXPECT_TRUE(pumpUntil([&] { return shows(off); })) << "rows " << shown.first << "-" << shown.last;
            },
            &firstHeard);
        if (HasFatalFailure()) return;
        // The user's wheel goes on from the middle, and the program's observer hears where.
        sv->setScrollObserver(spy);
        ASSERT_TRUE(jxgui::moveTo(win, t, 150, 140));
        ASSERT_TRUE(jxgui::xdo("click --repeat 3 --delay 5 5"));
        jx_gtk_test_take_input();  // every notch, before the next case's table
        EXPECT_TRUE(pumpUntil([&] {
            const int32_t v = nativeRange(win, t).value;
            return v > mid && sv->scrollPx() == v && spy->heard.size() > firstHeard && spy->heard.back() == v;
        })) << "GTK at " << nativeRange(win, t).value << ", scrollPx " << sv->scrollPx() << ", heard "
            << (spy->heard.empty() ? -1 : spy->heard.back());
    }
}

// ---- a selection or an expansion the program sets while running -------------------------------------
// The script of support/RunningSelectionScript.h on a native table (or
// outline): the control agrees when GTK's selection model holds exactly the
// table's selection, the rows in sight look selected as they are, and an
// outline's tree lists the outline's rows, each expanded or not as the
// outline has it.
struct SelectScript : jxtest::RunningSelectionScript {
    Ref<Rows> rows;
    Ref<Tree> tree;
    std::vector<std::string> names;

    void build(const Ref<JXView>& root) override {
        for (int i = 0; i < n; ++i) names.push_back("row " + std::to_string(i));
        if (outline) {
            tree = make<Tree>();
            std::vector<Ref<Item>> items;
            for (int i = 0; i < n; ++i) items.push_back(treeItem(names[size_t(i)].c_str()));
            Ref<Item> f = items[2];
            for (int i = 0; i < 3; ++i) f->children.push_back(treeItem(("row 2." + std::to_string(i)).c_str()));
            f->folder = true;
            folder = Ref<Object>(f.get());
            tree->root = treeItem("", items);
            placeOutline(root, tree.get());
        } else {
            rows = make<Rows>();
            rows->n = n;
            placeTable(root, rows.get(), 120);
        }
    }
    void addToFolder() override {
        auto* f = static_cast<Item*>(folder.get());
        f->children.push_back(treeItem(("row 2." + std::to_string(f->children.size())).c_str()));
    }
    // The selection model row by row, and the look of each row in sight;
    // for an outline also its rows: as many in GTK's tree, each expanded as
    // the outline's, and those in sight showing its item's name.
    bool nativeAgrees(std::string* seen) const override {
        const int win = window->handle(), t = table->index();
        const int32_t count = table->rowCount(), shown = jx_gtk_test_table_rows(win, t);
        std::string want, model, look, rowsSeen;
        int told = 0;  // the first few rows that differ are named
        bool ok = shown == count;
        for (int32_t r = 0; r < count; ++r) {
            const bool sel = table->isRowSelected(r);
            const int m = jx_gtk_test_table_selected(win, t, r);
            const int l = jx_gtk_test_row_looks_selected(win, t, r);
            if (sel) want += " " + std::to_string(r);
            if (m == 1) model += " " + std::to_string(r);
            if (l == 1) look += " " + std::to_string(r);
            ok = ok && m == (sel ? 1 : 0) && (l < 0 || l == (sel ? 1 : 0));
            if (!outline) continue;
            Ref<JXOutlineNode> node = static_cast<JXOutlineView*>(table.get())->nodeAt(r);
            const std::string name = node ? static_cast<Item*>(node->item.get())->name : "?";
            const bool open = node && node->expanded;
            char text[64] = {};
            const bool inSight = jx_gtk_test_row_text(win, t, r, text, sizeof text) != 0;
            const int gtkOpen = jx_gtk_test_outline_expanded(win, t, r);
            const bool rowOk = node && gtkOpen == (open ? 1 : 0) && (!inSight || name == text);
            if ((!rowOk && ++told <= 4) || (rowOk && open))
                rowsSeen += " " + std::to_string(r) + ":" + name + (open ? "(open)" : "") +
                            (rowOk ? "" : std::string(" GTK:") + (inSight ? text : "-") + (gtkOpen == 1 ? "(open)" : ""));
            ok = ok && rowOk;
        }
        *seen = "selection {" + want + " }, GTK's model {" + model + " }, rows looking selected {" + look + " }";
        if (outline)
            *seen += ", " + std::to_string(count) + " rows, GTK's tree " + std::to_string(shown) + " {" + rowsSeen + " }";
        return ok;
    }
    // The pointer to (x, y) of the window's content and one click, without
    // running the loop; the clicks of the script are never one multi-click.
    bool clickAt(int node, int x, int y) {
        const int win = window->handle();
        const unsigned long xid = jx_gtk_test_xid(win);
        int sx = 0, sy = 0;
        if (!xid || !jx_gtk_test_surface_point(win, node, x, y, &sx, &sy) || !jxgui::movePointer(xid, sx, sy))
            return false;
        if (!jxgui::xdo("click 1")) return false;
        lastClick = Clock::now();
        return true;
    }
    // A click on row r, when it is in sight below the header: GTK keeps rows
    // laid out beyond the list's edges too.
    bool clickRow(int32_t r) override {
        int x = 0, y = 0;
        if (!jx_gtk_test_row_point(window->handle(), table->index(), r, &x, &y)) return false;
        const JXRect f = table->absoluteFrame();
        const int page = nativeRange(window->handle(), table->index()).page;
        if (page <= 0 || y < f.y + f.h - page || y >= f.y + f.h) return false;
        return clickAt(-1, x, y);
    }
    // Out of sight (GTK, laying out the reloaded tree, may keep a row it
    // had focused in sight): back to the top, and the click comes once the
    // row is there.
    std::string rowMissed() override {
        table->scrollView()->scrollTo(0);
        return "the click on a row went astray";
    }
    void pressButton() override {
        if (!pastDoubleClick()) {
            next(1);  // the button once the last click is well past
            return;
        }
        next(2);
        if (!clickAt(button->index(), 50, 13)) fail("the click on the button went astray");
    }
    std::chrono::milliseconds doubleClickWait() const override { return std::chrono::milliseconds(600); }
};

// The selection cases of a table or an outline, or the expansion cases of an outline.
void runSelectScript(bool outline, bool expansions = false) {
    setenv("JX_AUTOQUIT", "150000", 1);  // only a safety net: the script stops the run
    Ref<JXApplication> app = make<JXApplication>();
    Ref<SelectScript> script = make<SelectScript>();
    script->runIn(app.get(), outline, expansions ? jxtest::expansionCases() : jxtest::selectionCases());
    gApp = nullptr;
    gDriver = nullptr;
    unsetenv("JX_AUTOQUIT");
}

TEST(GtkTablesRunning, ATablesSelectionSetWhileRunningReachesTheScreenWithoutAPassByHand) { runSelectScript(false); }
TEST(GtkTablesRunning, AnOutlinesSelectionSetWhileRunningReachesTheScreenWithoutAPassByHand) { runSelectScript(true); }
TEST(GtkTablesRunning, AnOutlinesExpansionSetWhileRunningReachesTheScreenWithoutAPassByHand) {
    runSelectScript(true, true);
}

// ---- outlines ---------------------------------------------------------------------------------------

TEST_F(GtkTables, AnOutlineRestoresItsExpansionsAfterAReload) {
    makeOutline();
    outline->setExpanded(a, true);
    outline->setExpanded(a1, true);
    outline->reloadData();
    pass();
    const int32_t o = node(outline.get());
    ASSERT_TRUE(jx_gtk_has_control(win, o));
    // a, a1, a1x, a2, b
    EXPECT_EQ(jx_gtk_test_table_rows(win, o), 5);
    EXPECT_EQ(outline->visibleCount(), 5);
    EXPECT_EQ(jx_gtk_test_outline_expanded(win, o, 0), 1);
    EXPECT_EQ(jx_gtk_test_outline_expanded(win, o, 1), 1);

    // The user collapses a and opens it again: a1 opens with it, on both sides.
    jx_gtk_test_outline_expand(win, o, 0, 0);
    EXPECT_FALSE(outline->isExpanded(a));
    EXPECT_EQ(jx_gtk_test_table_rows(win, o), 2);
    EXPECT_EQ(outline->visibleCount(), 2);
    jx_gtk_test_outline_expand(win, o, 0, 1);
    EXPECT_TRUE(outline->isExpanded(a));
    EXPECT_EQ(jx_gtk_test_table_rows(win, o), 5);
    EXPECT_EQ(outline->visibleCount(), 5);

    // The user opens b; a reload by the program keeps every expansion.
    jx_gtk_test_outline_expand(win, o, 4, 1);
    EXPECT_TRUE(outline->isExpanded(b));
    outline->reloadData();
    pass();
    EXPECT_EQ(jx_gtk_test_table_rows(win, o), 6);
    EXPECT_EQ(jx_gtk_test_outline_expanded(win, o, 4), 1);
    EXPECT_TRUE(gSelected.empty());
}

TEST_F(GtkTables, AnOutlineSelectionNamesTheRowsShownAfterAnExpansion) {
    makeOutline();
    outline->reloadData();
    pass();
    const int32_t o = node(outline.get());
    ASSERT_EQ(jx_gtk_test_table_rows(win, o), 2);
    jx_gtk_test_table_user_select(win, o, 1);  // b
    ASSERT_EQ(outline->selection(), 1);
    // Opening a moves b down to row 3 on both sides, and it stays selected.
    jx_gtk_test_outline_expand(win, o, 0, 1);
    EXPECT_EQ(outline->visibleCount(), 4);
    EXPECT_EQ(outline->rowCount(), 4);
    EXPECT_TRUE(outline->isRowSelected(3));
    EXPECT_EQ(outline->selection(), 3);
    EXPECT_EQ(jx_gtk_test_table_selected(win, o, 3), 1);
    // A selection past the old count reaches the table.
    jx_gtk_test_table_user_select(win, o, 2);
    EXPECT_TRUE(outline->isRowSelected(2));
    Ref<JXOutlineNode> n = outline->nodeAt(2);
    ASSERT_TRUE(n);
    EXPECT_EQ(static_cast<Item*>(n->item.get())->name, "a2");
}

TEST_F(GtkTablesInput, AClickOnAnOutlineRowSelectsItsItem) {
    makeOutline();
    outline->setExpanded(a, true);
    outline->reloadData();
    pass();
    ASSERT_TRUE(clickRow(outline.get(), 2));
    ASSERT_TRUE(pumpUntil([&] { return outline->isRowSelected(2); }));
    ASSERT_EQ(gSelected.size(), 1u);
    Ref<JXOutlineNode> n = outline->nodeAt(2);
    ASSERT_TRUE(n);
    EXPECT_EQ(static_cast<Item*>(n->item.get())->name, "a2");
    // The item under a point of the row is that item.
    int x = 0, y = 0;
    ASSERT_TRUE(jx_gtk_test_row_point(win, node(outline.get()), 2, &x, &y));
    Ref<Object> hit = outline->itemAtWindowPoint(x, y);
    EXPECT_EQ(hit.get(), n->item.get());
}

}  // namespace
