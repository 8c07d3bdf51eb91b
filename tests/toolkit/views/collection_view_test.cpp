// The collection view: grid geometry and hit testing (gaps hit nothing),
// selection by click, Shift-click and clicks on empty space, drawing, and
// paints limited to the cells the dirty rectangle touches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ControlHarness.h"
#include "toolkit/views/JXCollectionView.h"

using jxtest::ActionCounter;
using jxtest::ControlHarness;
using Op = JXTestGraphics::Op;

namespace {

Ref<JXCollectionView> withItems(int n) {
    Ref<JXCollectionView> cv = make<JXCollectionView>();
    static const char* names[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};
    for (int i = 0; i < n; ++i) cv->addItem(nullptr, names[i % 12]);
    return cv;
}

TEST(CollectionGrid, ColumnsCellsAndContentHeight) {
    struct Case {
        int items;
        int16_t width, itemW, hGap, inset;
        int32_t cols, height;
        int32_t lastX, lastY;  // of the last item
    } cases[] = {
        {10, 400, 64, 16, 12, 4, 248, 92, 172},  // three rows
        {1, 400, 64, 16, 12, 4, 88, 12, 12},
        {0, 400, 64, 16, 30, 4, 0, 0, 0},        // empty: no height whatever the inset
        {3, 50, 64, 16, 12, 1, 248, 12, 172},    // too narrow for one cell: one column
        {4, 400, 16, -16, 12, 1, 328, 12, 252},  // itemW + hGap of 0: one column
        {5, 416, 64, 16, 12, 5, 88, 332, 12},
    };
    for (const Case& c : cases) {
        Ref<JXCollectionView> cv = withItems(c.items);
        cv->setItemSize(c.itemW, 64);
        cv->setSpacing(c.hGap, 16);
        cv->setInset(c.inset);
        EXPECT_EQ(cv->contentHeightFor(c.width), c.height) << c.items << " in " << c.width;
        EXPECT_EQ(cv->layoutCols(), c.cols) << c.items << " in " << c.width;
        if (c.items) {
            Ref<JXCollectionItem> last = cv->itemAt(c.items - 1);
            EXPECT_EQ(last->x, c.lastX) << c.items << " in " << c.width;
            EXPECT_EQ(last->y, c.lastY) << c.items << " in " << c.width;
            EXPECT_EQ(last->w, c.itemW);
            EXPECT_EQ(last->h, 64);
        }
    }
}

TEST(CollectionGrid, PointsInGapsAndOutsideHitNothing) {
    Ref<JXCollectionView> cv = withItems(6);
    cv->layout(400);
    struct Case {
        int16_t x, y;
        int32_t hit;
    } cases[] = {
        {100, 50, 1}, {160, 50, -1},  // inside item 1; in the gap after it
        {12, 12, 0},  {75, 75, 0},    {76, 50, -1}, {50, 76, -1},  // cell edges
        {11, 50, -1}, {50, 11, -1},   // in the inset
        {100, 100, 5}, {180, 100, -1},  // beyond the last item
        {340, 50, -1},                  // right of the last column
        {-5, -5, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(cv->itemAtPoint(c.x, c.y), c.hit) << c.x << "," << c.y;
}

// A grid whose item size plus gap is zero (or less) has no cell to divide
// into: every point misses instead of dividing by zero.
TEST(CollectionGrid, ZeroItemSizePlusGapHitsNothing) {
    struct Case {
        int16_t w, h, hGap, vGap;
    } cases[] = {{0, 0, 0, 0}, {64, 0, 16, 0}, {0, 64, 0, 16}, {10, 10, -20, -20}};
    for (const Case& c : cases) {
        Ref<JXCollectionView> cv = withItems(4);
        cv->setItemSize(c.w, c.h);
        cv->setSpacing(c.hGap, c.vGap);
        cv->layout(400);
        for (int16_t p : {0, 12, 13, 50, 300}) EXPECT_EQ(cv->itemAtPoint(p, p), -1) << c.w << "x" << c.h << " @" << p;
    }
    Ref<JXCollectionView> before = withItems(4);  // never laid out: every cell empty
    EXPECT_EQ(before->itemAtPoint(20, 20), -1);
}

TEST(CollectionSelection, OperationsTakeAnyIndex) {
    Ref<JXCollectionView> cv = withItems(3);
    EXPECT_EQ(cv->firstSelected(), -1);
    cv->selectItem(7);
    EXPECT_EQ(cv->selectionCount(), 1);
    EXPECT_EQ(cv->firstSelected(), 7);
    cv->addToSelection(2);
    cv->toggleSelection(7);
    cv->toggleSelection(0);
    EXPECT_TRUE(cv->isSelected(0));
    EXPECT_TRUE(cv->isSelected(2));
    EXPECT_FALSE(cv->isSelected(7));
    cv->addToSelection(-3);  // ignored by the index set
    EXPECT_EQ(cv->selectionCount(), 2);
    cv->clear();
    EXPECT_EQ(cv->count(), 0);
    EXPECT_EQ(cv->selectionCount(), 0);
    EXPECT_FALSE(cv->itemAt(0));
    Ref<Object> o = Ref<Object>::adopt(_wqc_class_new(String::withCString("JXCollectionView")));
    EXPECT_TRUE(jxCast<JXCollectionView>(o.get()));
}

class CollectionViewTest : public ::testing::TestWithParam<JXTestMode> {
protected:
    void TearDown() override { h.close(); }
    ControlHarness h;
};

// Clicks on a view placed at (20, 10): each step is a local point and Shift.
TEST_P(CollectionViewTest, ClicksSelectToggleAndClear) {
    h.open(GetParam());
    Ref<ActionCounter> target = make<ActionCounter>();
    Ref<JXCollectionView> cv = h.add(withItems(6), {20, 10, 360, 280});
    cv->setAction(target->action());
    h.show();
    struct Step {
        int16_t x, y;
        bool shift;
        std::vector<int32_t> selected;
        int fired;
    } steps[] = {
        {100, 50, false, {1}, 1},
        {20, 120, true, {1, 4}, 2},
        {100, 50, true, {4}, 3},  // Shift on a selected item deselects and still fires
        {160, 50, false, {}, 3},  // a gap clears without firing
        {30, 30, false, {0}, 4},
        {300, 250, false, {}, 4},  // empty space below the items
    };
    for (const Step& s : steps) {
        Ref<JXEvent> e = make<JXEvent>();
        e->kind = JXEventMouseDown;
        e->x = int16_t(20 + s.x);
        e->y = int16_t(10 + s.y);
        e->modifiers = s.shift ? 1 : 0;
        e->handle = h.window->handle();
        h.window->dispatchMouse(e);
        std::vector<int32_t> sel;
        for (int32_t i = 0; i < 8; ++i)
            if (cv->isSelected(i)) sel.push_back(i);
        EXPECT_EQ(sel, s.selected) << s.x << "," << s.y;
        EXPECT_EQ(target->fired, s.fired) << s.x << "," << s.y;
    }
    cv->setEnabled(false);
    h.pressIn(cv, 100, 50);
    EXPECT_EQ(target->fired, 4);
    EXPECT_EQ(cv->firstSelected(), -1);
}

TEST_P(CollectionViewTest, DrawsSelectionTilesBordersAndLabels) {
    h.open(GetParam());
    Ref<JXCollectionView> cv = h.add(withItems(2), {0, 0, 400, 200});
    cv->selectItem(1);
    cv->addToSelection(9);  // beyond the items: drawn nowhere
    h.show();
    auto fills = h.drawnBy(cv, Op::FillRect);
    ASSERT_EQ(fills.size(), 11u);  // item 0: tile + 4 border; item 1: selection + tile + 4 border
    EXPECT_EQ(fills[0].r, (JXRect{20, 12, 48, 48}));
    EXPECT_EQ(fills[0].pen, 0);
    EXPECT_EQ(fills[1].r, (JXRect{20, 12, 48, 1}));
    EXPECT_EQ(fills[2].r, (JXRect{20, 59, 48, 1}));
    EXPECT_EQ(fills[3].r, (JXRect{20, 12, 1, 48}));
    EXPECT_EQ(fills[4].r, (JXRect{67, 12, 1, 48}));
    EXPECT_EQ(fills[4].pen, 9);
    EXPECT_EQ(fills[5].r, (JXRect{92, 12, 64, 64}));
    EXPECT_EQ(fills[5].pen, JX_PEN_SELECT);
    auto texts = h.drawnBy(cv, Op::DrawText);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].text, "b");
    EXPECT_EQ(texts[1].r, (JXRect{92, 64, 0, 0}));
}

TEST_P(CollectionViewTest, PaintDrawsOnlyCellsTheDirtyRectTouches) {
    h.open(GetParam());
    Ref<JXCollectionView> cv = h.add(withItems(40), {0, 0, 400, 300});  // 4 columns, 10 rows
    h.show();
    EXPECT_EQ(cv->contentHeight(), 24 + 10 * 80 - 16);
    // Rows start at y 12, 92, 172...; columns at x 12, 92, 172, 252. Labels
    // are not clipped and may run right, so a row's cells left of the dirty
    // rectangle are drawn too.
    struct Case {
        JXRect dirty;
        std::vector<int32_t> items;  // the first and last item drawn; empty for none
        int32_t drawn;
    } cases[] = {
        {{0, 0, 400, 300}, {0, 15}, 16},     // the first screen: rows 0 to 3
        {{100, 100, 10, 10}, {4, 5}, 2},     // inside item 5
        {{0, 76, 400, 16}, {}, 0},           // the gap between rows 0 and 1
        {{160, 0, 12, 800}, {0, 37}, 20},    // a column gap: two cells of every row
        {{0, 500, 80, 10}, {24, 24}, 1},     // row 6, first column
        {{0, 900, 400, 50}, {}, 0},          // below the last row
    };
    for (auto& c : cases) {
        h.driver->graphics->clearCalls();
        cv->drawRect(h.driver->graphics, c.dirty);
        std::vector<int32_t> drawn;
        for (const auto& call : h.driver->graphics->calls)
            if (call.op == Op::DrawText) drawn.push_back(call.r.y);
        EXPECT_EQ(int32_t(drawn.size()), c.drawn) << c.dirty.x << "," << c.dirty.y;
        EXPECT_EQ(cv->lastPaintedItems(), c.drawn);
        if (!c.items.empty() && !drawn.empty()) {
            // Labels sit 52 below their row's top.
            EXPECT_EQ(drawn.front(), 12 + 80 * (c.items[0] / 4) + 52);
            EXPECT_EQ(drawn.back(), 12 + 80 * (c.items[1] / 4) + 52);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, CollectionViewTest, jxtest::kAllModes, jxtest::modeName);

}  // namespace
