// The bridge's native scroll views, tables and outlines against real GTK 4
// under Xvfb, fed by hook functions of the test's own. One process per test
// case.
//
// Sections: fixture · scroll views · tables · outlines · drags and drops.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "support/GtkInput.h"

using jxgui::pumpUntil;

namespace {

// ---- fixture ----------------------------------------------------------------------------
struct Call {
    int a, b, c, d, e;
};
std::vector<Call> gDispatch, gDraws, gScrolls;
std::vector<std::vector<int>> gSelections;
std::vector<std::pair<void*, int>> gExpansions;
std::vector<std::string> gDrops;

void onDispatch(int kind, int x, int y, int w, int extra) { gDispatch.push_back({kind, x, y, w, extra}); }
void onScrollDraw(void* peer, int w, int h) {
    gDraws.push_back({peer != nullptr, w, h, 0, 0});
    jx_gtk_fill(0, 0, w, h, 10, 200, 30, 255);
}
void onScrolled(int win, int node, int px) { gScrolls.push_back({win, node, px, 0, 0}); }
void content(int32_t, int32_t, int32_t, int32_t w, int32_t h, void*) { jx_gtk_fill(0, 0, w, h, 250, 250, 250, 255); }

// A table: `rows` rows, two columns; the peer is the Table itself.
struct Table {
    int rows = 8;
    bool multi = true, drags = false;
    const char* titles[2] = {"", ""};
    std::string cell;
};
int tRows(void* p) { return static_cast<Table*>(p)->rows; }
const char* tCell(void* p, int row, int col) {
    auto* t = static_cast<Table*>(p);
    t->cell = "r" + std::to_string(row) + "c" + std::to_string(col);
    return t->cell.c_str();
}
int tCols(void*) { return 2; }
const char* tTitle(void* p, int col) { return static_cast<Table*>(p)->titles[col & 1]; }
int tWidth(void*, int) { return 90; }
int tMulti(void* p) { return static_cast<Table*>(p)->multi; }
// The selection arrives as ranges (first row, count); kept as its rows.
void tSelect(void*, int* ranges, int n) {
    std::vector<int> rows;
    for (int i = 0; i < n; ++i)
        for (int r = ranges[2 * i]; r < ranges[2 * i] + ranges[2 * i + 1]; ++r) rows.push_back(r);
    gSelections.push_back(rows);
}
const char* tDragText(void* p, int row) {
    auto* t = static_cast<Table*>(p);
    return t->drags ? tCell(p, row, 0) : nullptr;
}

// An outline over items: a (a1 (a1x), a2), b (a leaf that claims children).
struct Node {
    const char* name;
    std::vector<Node*> kids;
    bool expandable;
    bool open;
};
Node a1x{"a1x", {}, false, false}, a2{"a2", {}, false, false}, b{"b", {}, false, false};
Node a1{"a1", {&a1x}, true, false}, a{"a", {&a1, &a2}, true, false};
Node rootNode{"", {&a, &b}, true, true};
Node* nodeOf(void* item) { return item ? static_cast<Node*>(item) : &rootNode; }
int oChildren(void*, void* item) { return nodeOf(item) == &b ? 3 : int(nodeOf(item)->kids.size()); }
void* oChild(void*, void* item, int i) { return nodeOf(item)->kids[size_t(i)]; }
int oExpandable(void*, void* item) { return nodeOf(item)->expandable; }
const char* oValue(void*, void* item, int) { return nodeOf(item)->name; }
void oDidExpand(void*, void* item, int on) { gExpansions.emplace_back(item, on); }
int oIsExpanded(void*, void* item) { return nodeOf(item)->open; }
const char* oDragText(void*, void* item, int) { return nodeOf(item) == &a2 ? "a2-file" : nullptr; }
void onItemDrop(const char* text, int, int x, int y) { gDrops.push_back(std::string(text) + "@" + std::to_string(x) + "," + std::to_string(y)); }
void onItemHover(const char* text, int, int x, int y) { gDrops.push_back("hover " + std::string(text) + "@" + std::to_string(x) + "," + std::to_string(y)); }

class BridgeLists : public ::testing::Test {
protected:
    void SetUp() override {
        gDispatch.clear();
        gDraws.clear();
        gScrolls.clear();
        gSelections.clear();
        gExpansions.clear();
        gDrops.clear();
        a.open = a1.open = false;
        int sw = 0, sh = 0;
        ASSERT_TRUE(jx_gtk_boot(&sw, &sh)) << "no display";
        jx_gtk_set_mouse(onDispatch);
        jx_gtk_set_scroll_content(onScrollDraw);
        jx_gtk_set_scroll_changed(onScrolled);
        jx_gtk_set_table_hooks(tRows, tCell, tCols, tTitle, tWidth, tMulti, tSelect);
        jx_gtk_set_outline_hooks(oChildren, oChild, oExpandable, oValue, oDidExpand, oIsExpanded);
        jx_gtk_set_drop_hooks(nullptr, onItemDrop, onItemHover, tDragText, oDragText);
        win = jx_gtk_window_create(0, 0, 320, 260);
        ASSERT_GT(win, 0);
        jx_gtk_window_set_content(win, content, nullptr);
        jx_gtk_window_open(win, 0, 0, 320, 260);
    }
    int win = 0;
};

// ---- scroll views ----------------------------------------------------------------------------

TEST_F(BridgeLists, ScrollOffsetsClampToTheDocumentAndAreNotReportedBack) {
    int peer = 0;
    jx_gtk_make_scroll(win, 5, 20, 20, 200, 150, 2000, &peer, 20, 20);
    ASSERT_TRUE(jx_gtk_test_scroll_native(win, 5));
    jx_gtk_wait_allocated(win);
    struct Case {
        int set, expect;
    } cases[] = {{-5, 0}, {120, 120}, {99999, 2000 - 150}, {0, 0}};
    for (const Case& c : cases) {
        jx_gtk_scroll_set(win, 5, c.set);
        EXPECT_EQ(jx_gtk_scroll_get(win, 5), c.expect) << c.set;
    }
    EXPECT_TRUE(gScrolls.empty());
    // The document paints through the hook at its full height.
    ASSERT_TRUE(pumpUntil([] { return !gDraws.empty(); }));
    EXPECT_EQ(gDraws.back().a, 1);
    EXPECT_EQ(gDraws.back().c, 2000);
    // A second maker call changes nothing; a node without a scroll view answers 0.
    jx_gtk_make_scroll(win, 5, 0, 0, 10, 10, 10, nullptr, 0, 0);
    EXPECT_EQ(jx_gtk_scroll_get(win, 5), 0);
    EXPECT_EQ(jx_gtk_scroll_get(win, 6), 0);
    // A document no taller than the view stays at the top.
    jx_gtk_scroll_reload(win, 5, 200, 150, 100, 20, 20);
    ASSERT_TRUE(pumpUntil([&] {
        jx_gtk_scroll_set(win, 5, 40);
        return jx_gtk_scroll_get(win, 5) == 0;
    }));
}

TEST_F(BridgeLists, PressesOnADocumentAreTheToolkitsAndControlsMoveWithIt) {
    int peer = 0;
    jx_gtk_make_scroll(win, 5, 20, 20, 200, 150, 2000, &peer, 20, 20);
    jx_gtk_make_button(win, 9, 40, 60, 80, 24, "In");
    jx_gtk_reparent_to_scroll(win, 9, 5, 40, 60);
    EXPECT_TRUE(jx_gtk_test_in_scroll_doc(win, 9, 5));
    jx_gtk_set_control_frame(win, 9, 20 + 10, 20 + 20, 80, 24);  // (10, 20) inside the document
    jx_gtk_wait_allocated(win);
    jx_gtk_test_click_at(win, 150, 120);  // the document's drawing area
    jx_gtk_test_click_at(win, 280, 240);  // outside every scroll view
    ASSERT_EQ(gDispatch.size(), 2u);
    EXPECT_EQ(gDispatch[0].b, 150);
    EXPECT_EQ(gDispatch[1].b, 280);
    int bx = 0, by = 0, cx = 0, cy = 0;
    ASSERT_TRUE(jx_gtk_test_surface_point(win, 9, 0, 0, &bx, &by));
    ASSERT_TRUE(jx_gtk_test_surface_point(win, 5, 0, 0, &cx, &cy));
    EXPECT_GE(bx - cx, 10);
    EXPECT_GE(by - cy, 20);
}

// ---- tables ------------------------------------------------------------------------------------

TEST_F(BridgeLists, ProgramSelectionsAreMutedAndUserSelectionsReported) {
    Table multi, single;
    single.multi = false;
    jx_gtk_make_table(win, 3, 10, 10, 280, 100, &multi);
    jx_gtk_make_table(win, 4, 10, 120, 280, 100, &single);
    EXPECT_EQ(jx_gtk_test_table_rows(win, 3), 8);
    EXPECT_TRUE(jx_gtk_test_table_cell_is(win, 3, 2, 1, "r2c1"));
    const int both[] = {2, 5};
    jx_gtk_table_select(win, 3, both, 2);
    jx_gtk_table_select(win, 4, both, 2);
    EXPECT_EQ(jx_gtk_test_table_selected(win, 3, 2), 1);
    EXPECT_EQ(jx_gtk_test_table_selected(win, 3, 5), 1);
    // Two rows held by a single-selection table show both, in a multiple
    // model; one row again brings the single model back.
    EXPECT_EQ(jx_gtk_test_table_multi(win, 4), 1);
    EXPECT_EQ(jx_gtk_test_table_selected(win, 4, 2), 1);
    EXPECT_EQ(jx_gtk_test_table_selected(win, 4, 5), 1);
    const int five[] = {5, 1};
    jx_gtk_table_select_ranges(win, 4, five, 1);
    EXPECT_EQ(jx_gtk_test_table_multi(win, 4), 0);
    EXPECT_EQ(jx_gtk_test_table_selected(win, 4, 2), 0);
    EXPECT_EQ(jx_gtk_test_table_selected(win, 4, 5), 1);
    // Ranges past the rows are cut; the user's selection comes back as ranges.
    const int ranges[] = {1, 2, 6, 50};
    jx_gtk_table_select_ranges(win, 3, ranges, 2);
    for (int r = 0; r < 8; ++r) EXPECT_EQ(jx_gtk_test_table_selected(win, 3, r), r == 1 || r == 2 || r >= 6) << r;
    EXPECT_TRUE(gSelections.empty());
    jx_gtk_test_table_user_select(win, 3, 6);
    ASSERT_EQ(gSelections.size(), 1u);
    EXPECT_EQ(gSelections[0], (std::vector<int>{6}));
    // A reload replaces the rows; an unknown pair does nothing.
    multi.rows = 3;
    jx_gtk_table_reload(win, 3);
    EXPECT_EQ(jx_gtk_test_table_rows(win, 3), 3);
    EXPECT_EQ(jx_gtk_test_table_rows(win, 7), -1);
    jx_gtk_table_select(win, 7, both, 2);
    EXPECT_EQ(jx_gtk_test_table_selected(win, 7, 2), -1);
}

TEST_F(BridgeLists, TitlesAndRowDragsComeFromTheHooks) {
    Table t;
    t.titles[1] = "Size";
    jx_gtk_make_table(win, 3, 10, 10, 280, 200, &t);
    EXPECT_TRUE(jx_gtk_test_table_title_is(win, 3, 0, ""));
    EXPECT_TRUE(jx_gtk_test_table_title_is(win, 3, 1, "Size"));
    EXPECT_FALSE(jx_gtk_test_table_title_is(win, 3, 2, ""));
    // A title that is not UTF-8 shows repaired, one U+FFFD per bad sequence.
    Table latin1;
    latin1.titles[0] = "Caf\xE6\x97";
    jx_gtk_make_table(win, 4, 10, 10, 280, 200, &latin1);
    EXPECT_TRUE(jx_gtk_test_table_title_is(win, 4, 0, "Caf\xEF\xBF\xBD"));
    char buf[32] = "x";
    EXPECT_FALSE(jx_gtk_test_row_drag(win, 3, 1, buf, sizeof buf));
    EXPECT_STREQ(buf, "");
    t.drags = true;
    EXPECT_TRUE(jx_gtk_test_row_drag(win, 3, 1, buf, sizeof buf));
    EXPECT_STREQ(buf, "r1c0");
}

// ---- outlines -----------------------------------------------------------------------------------

TEST_F(BridgeLists, AnOutlineReopensWhatTheHookShowsExpandedWithoutReportingIt) {
    a.open = a1.open = true;
    Table peer;  // the table hooks give the outline its columns
    jx_gtk_make_outline(win, 3, 10, 10, 280, 200, &peer);
    EXPECT_EQ(jx_gtk_test_table_rows(win, 3), 5);  // a, a1, a1x, a2, b
    EXPECT_EQ(jx_gtk_test_outline_expanded(win, 3, 0), 1);
    EXPECT_EQ(jx_gtk_test_outline_expanded(win, 3, 1), 1);
    EXPECT_TRUE(gExpansions.empty());
    // b claims children but is no folder: no expansion.
    jx_gtk_test_outline_expand(win, 3, 4, 1);
    EXPECT_EQ(jx_gtk_test_table_rows(win, 3), 5);
    // The user collapses a: reported once; an item under a collapsed parent
    // stays collapsed whatever the hook says.
    jx_gtk_test_outline_expand(win, 3, 0, 0);
    ASSERT_EQ(gExpansions.size(), 1u);
    EXPECT_EQ(gExpansions[0], (std::pair<void*, int>{&a, 0}));
    a.open = false;
    jx_gtk_outline_reload(win, 3);
    EXPECT_EQ(jx_gtk_test_table_rows(win, 3), 2);
    EXPECT_EQ(gExpansions.size(), 1u);
}

TEST_F(BridgeLists, OutlineDragTextsAndItemDropsGoThroughTheHooks) {
    Table peer;  // the table hooks give the outline its columns
    jx_gtk_make_outline(win, 3, 10, 10, 280, 200, &peer);
    char buf[32];
    EXPECT_TRUE(jx_gtk_test_outline_drag(win, 3, &a2, buf, sizeof buf));
    EXPECT_STREQ(buf, "a2-file");
    EXPECT_FALSE(jx_gtk_test_outline_drag(win, 3, &a, buf, sizeof buf));
    EXPECT_STREQ(buf, "");
    EXPECT_TRUE(jx_gtk_test_hover_item(win, "x", 4, 5));
    EXPECT_TRUE(jx_gtk_test_drop_item(win, "x", 6, 7));
    EXPECT_FALSE(jx_gtk_test_drop_item(70, "x", 6, 7));
    EXPECT_EQ(gDrops, (std::vector<std::string>{"hover x@4,5", "x@6,7"}));
    // Over the empty area below the rows there is no item.
    jx_gtk_wait_allocated(win);
    EXPECT_EQ(jx_gtk_outline_item_at(win, 3, 150, 200), nullptr);
    EXPECT_EQ(jx_gtk_outline_item_at(win, 4, 150, 200), nullptr);
}

}  // namespace
