// A table of a million rows against the test driver: only rows in sight are
// asked for and built, the selection outlives the row views that showed it,
// and geometry holds at the far end of a document taller than 16 bits.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/JXTestDriver.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/views/JXTableView.h"

namespace {

constexpr int32_t kRows = 1000000;

// Texts made when asked and kept; every asked row is recorded.
struct Million : Object, JXTableDataSource, JXTableDelegate {
    std::vector<int32_t> asked;
    std::vector<int32_t> told;
    std::map<int64_t, std::string> texts;
    int32_t numberOfRows(JXTableView*) override { return kRows; }
    const char* valueForCell(JXTableView*, int32_t row, int32_t col) override {
        asked.push_back(row);
        std::string& t = texts[int64_t(row) * 4 + col];
        t = "r" + std::to_string(row) + "c" + std::to_string(col);
        return t.c_str();
    }
    void tableSelectionDidChange(JXTableView*, int32_t row) override { told.push_back(row); }
};

// The table fills (0, 0, 300, 200): a 20-pixel header, then a 180-pixel
// viewport of 16-pixel rows.
constexpr int32_t kViewport = 180;
constexpr int32_t kPool = kViewport / 16 + 2;
constexpr int32_t kMaxScroll = kRows * 16 - kViewport;

class LongTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver = JXTestDriver::install(JXTestMode::Gtk);
        driver->nativeScrolling = false;
        driver->nativeTables = false;
        gApp = make<JXApplication>();
        window = make<JXWindow>();
        Ref<JXView> root = make<JXView>();
        window->open("Long", JXRect{0, 0, 320, 220}, root);
        table = make<JXTableView>();
        root->addSubview(table, JXRect{0, 0, 300, 200});
        for (const char* title : {"A", "B", "C", "D"}) table->addColumn(title, 70);
        table->setAllowsMultipleSelection(true);
        table->setDataSource(source);
        table->setDelegate(source);
        table->reloadData();
    }
    void TearDown() override {
        table = nullptr;
        window = nullptr;
        gApp = nullptr;
        gDriver = nullptr;
    }
    JXScrollView* scroll() { return table->scrollView(); }
    int32_t firstVisible() { return scroll()->scrollOffset() / 16; }
    // The window y of the middle of data row r, which must be in sight.
    int16_t yOf(int32_t r) {
        return int16_t(20 + int64_t(r) * 16 - scroll()->scrollOffset() + 8);
    }
    void press(int16_t y, uint16_t mods = 0) {
        Ref<JXEvent> e = make<JXEvent>();
        e->kind = JXEventMouseDown;
        e->x = 40;
        e->y = y;
        e->modifiers = mods;
        window->dispatchMouse(e);
    }
    // Every shown data row sits at its document place, in sight, in one pooled view.
    void expectShownRowsInPlace() {
        const int32_t first = firstVisible();
        for (int32_t r = first; r < std::min(first + kPool - 1, kRows); ++r) {
            JXTableRow* rv = table->rowView(r);
            ASSERT_NE(rv, nullptr) << r;
            EXPECT_EQ(rv->absoluteFrame().y, yOf(r) - 8) << r;
            EXPECT_EQ(rv->isSelected(), table->isRowSelected(r)) << r;
            EXPECT_STREQ(static_cast<JXTableCell*>(rv->subviews()->get(3).get())->text,
                         ("r" + std::to_string(r) + "c3").c_str());
        }
    }

    Ref<JXTestDriver> driver;
    Ref<JXWindow> window;
    Ref<JXTableView> table;
    Ref<Million> source = make<Million>();
};

// Lines, pages, wheel steps and jumps: each asks only for rows it brings into
// sight, and the node count never grows past the first layout's.
TEST_F(LongTableTest, ScriptedScrollAsksOnlyForRowsInSight) {
    EXPECT_EQ(table->contentHeight(), kRows * 16);
    EXPECT_EQ(scroll()->maxScroll(), kMaxScroll);
    EXPECT_EQ(table->builtRows(), kPool);
    EXPECT_EQ(source->asked.size(), size_t(kPool) * 4);
    const uint16_t nodes = window->tree()->length();
    enum Op { Lines, Page, Wheel, To };
    struct Step {
        Op op;
        int32_t arg;
        size_t maxRowsAsked;
    } steps[] = {
        {Lines, 1, 1},       {Lines, 3, 3},           {Page, 1, kPool},      {Wheel, -1, 3},
        {To, 500000 * 16, kPool}, {Lines, 1, 1},     {Lines, -2, 2},        {To, kMaxScroll, kPool},
        {Page, 1, 0},        {Lines, -1, 1},          {To, 0, kPool},        {Page, -1, 0},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(std::to_string(int(st.op)) + " " + std::to_string(st.arg));
        source->asked.clear();
        switch (st.op) {
            case Lines: scroll()->scrollByLines(st.arg); break;
            case Page: scroll()->scrollPage(st.arg); break;
            case Wheel: {
                Ref<JXEvent> e = make<JXEvent>();
                e->a = st.arg;
                scroll()->scrollWheel(e);
                break;
            }
            case To: scroll()->scrollTo(st.arg); break;
        }
        const int32_t first = firstVisible();
        EXPECT_LE(source->asked.size(), st.maxRowsAsked * 4);
        for (int32_t r : source->asked) {
            EXPECT_GE(r, first - kPool);
            EXPECT_LT(r, first + kPool);
        }
        expectShownRowsInPlace();
        EXPECT_EQ(window->tree()->length(), nodes);
        EXPECT_EQ(table->builtRows(), kPool);
    }
    // The far end's rows paint their own texts.
    scroll()->scrollTo(kMaxScroll);
    window->displayAll();
    driver->graphics->clearCalls();
    driver->flushPaints();
    bool lastPainted = false;
    for (const auto& c : driver->graphics->calls)
        if (c.op == JXTestGraphics::Op::DrawText && c.text == "r999999c0") {
            lastPainted = true;
            EXPECT_LE(c.abs().y + c.abs().h, 200);
        }
    EXPECT_TRUE(lastPainted);
}

TEST_F(LongTableTest, SelectionOfTheLastRowSurvivesScrollingAwayAndBack) {
    scroll()->scrollTo(kMaxScroll);
    press(yOf(kRows - 1));
    EXPECT_TRUE(table->isRowSelected(kRows - 1));
    EXPECT_EQ(source->told, std::vector<int32_t>{kRows - 1});
    scroll()->scrollTo(0);
    EXPECT_EQ(table->rowView(kRows - 1), nullptr);
    EXPECT_TRUE(table->isRowSelected(kRows - 1));
    for (int32_t k = 0; k < table->builtRows(); ++k) EXPECT_FALSE(table->pooledRow(k)->isSelected()) << k;
    scroll()->scrollTo(kMaxScroll);
    ASSERT_NE(table->rowView(kRows - 1), nullptr);
    EXPECT_TRUE(table->rowView(kRows - 1)->isSelected());
    int32_t out[2] = {0, 0};
    EXPECT_EQ(table->selectedRows(out, 2), 1);
    EXPECT_EQ(out[0], kRows - 1);
}

// Shift-click half a million rows down: one range, the rows in sight at both
// ends show it, and the anchor stays for a second extension.
TEST_F(LongTableTest, ShiftClickExtendsAcrossRecycledRows) {
    press(yOf(5));
    scroll()->scrollTo(500000 * 16);
    press(yOf(500003), JX_MOD_SHIFT);
    EXPECT_EQ(table->selectedCount(), 500003 - 5 + 1);
    EXPECT_EQ(table->selection(), 5);
    EXPECT_EQ(source->told, (std::vector<int32_t>{5, 500003}));
    expectShownRowsInPlace();
    EXPECT_TRUE(table->rowView(500003)->isSelected());
    EXPECT_FALSE(table->rowView(500004)->isSelected());
    scroll()->scrollTo(0);
    expectShownRowsInPlace();
    EXPECT_FALSE(table->rowView(4)->isSelected());
    EXPECT_TRUE(table->rowView(5)->isSelected());
    press(yOf(2), JX_MOD_SHIFT);  // back above the anchor
    EXPECT_EQ(table->selectedCount(), 4);
    int32_t out[8];
    ASSERT_EQ(table->selectedRowList(out, 8), 4);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[3], 5);
}

TEST_F(LongTableTest, RowUnderAWindowPointAtTheFarEnd) {
    scroll()->scrollTo(kMaxScroll);
    struct Case {
        int16_t wy;
        int32_t row;
    } cases[] = {
        {20, (kMaxScroll) / 16},  // the viewport's top: a row cut by the top edge
        {199, kRows - 1},         // its last pixel row
        {3000, kRows - 1},
    };
    for (const Case& c : cases) EXPECT_EQ(table->rowAtWindowY(c.wy), c.row) << c.wy;
    scroll()->scrollTo(123456 * 16 + 5);
    EXPECT_EQ(table->rowAtWindowY(20), 123456);
    EXPECT_EQ(table->rowAtWindowY(20 + 11), 123457);
}

// A thumb drag from the top far past the bottom of the track: the last page,
// with the last row at the viewport's bottom.
TEST_F(LongTableTest, ThumbDragToTheEndLandsOnTheLastPage) {
    window->displayAll();
    JXScrollbar* bar = scroll()->scrollbar();
    const int32_t barY = bar->absoluteFrame().y;
    const int16_t grab = int16_t(barY + bar->thumbY() + 2);
    EXPECT_EQ(bar->thumbH(), bar->minThumb);  // a page is a sliver of a million rows
    driver->dragSteps = {{290, int16_t(grab + 50)}, {290, 30000}};
    Ref<JXEvent> e = make<JXEvent>();
    e->kind = JXEventMouseDown;
    e->x = 290;
    e->y = grab;
    window->dispatchMouse(e);
    EXPECT_EQ(scroll()->scrollOffset(), kMaxScroll);
    EXPECT_EQ(bar->thumbY() + bar->thumbH(), bar->trackTop() + bar->trackH());
    ASSERT_NE(table->rowView(kRows - 1), nullptr);
    const JXRect last = table->rowView(kRows - 1)->absoluteFrame();
    EXPECT_EQ(last.y + last.h, 200);
    expectShownRowsInPlace();
}

// Drivers leave a table's subtree to the toolkit, so its scroll view moves
// the rows itself even under a driver whose scroll views scroll natively.
TEST_F(LongTableTest, RowsScrollUnderADriverThatScrollsNatively) {
    driver->nativeScrolling = true;
    scroll()->scrollTo(1000 * 16);
    EXPECT_EQ(scroll()->scrollPx(), 1000 * 16);
    expectShownRowsInPlace();
    EXPECT_EQ(table->rowAtWindowY(20), 1000);
    ASSERT_NE(table->rowView(1000), nullptr);
    EXPECT_EQ(table->rowView(1000)->absoluteFrame().y, 20);
}

// Rows so tall that a million of them pass 2^31 - 1 pixels: every row can
// still be scrolled to, shown and hit, the last one included.
TEST_F(LongTableTest, TheLastRowOfRowsPastTheThirtyTwoBitRangeCanBeShown) {
    for (int16_t h : {int16_t(32767), int16_t(3000), int16_t(2148), int16_t(2147), int16_t(16)}) {
        SCOPED_TRACE(h);
        table->setRowHeight(h);
        table->reloadData();
        scroll()->scrollTo(scroll()->maxScroll());
        ASSERT_NE(table->rowView(kRows - 1), nullptr);
        EXPECT_FALSE(window->tree()->hiddenOf(table->rowView(kRows - 1)->index()));
        EXPECT_EQ(table->rowAtWindowY(199), kRows - 1);
        // Rows stay in order and as tall as fits: no row is skipped.
        const JXRect last = table->rowView(kRows - 1)->frame();
        EXPECT_GT(last.h, 0);
        EXPECT_LE(last.h, h);
        table->selectRow(kRows - 1);
        EXPECT_TRUE(table->isRowSelected(kRows - 1));
        EXPECT_TRUE(window->tree()->selectedOf(table->rowView(kRows - 1)->index()));
        scroll()->scrollTo(0);
        EXPECT_NE(table->rowView(0), nullptr);
    }
}

}  // namespace
