// Table views against the test driver: pooled rows across reloads, cell and
// header geometry, rows under a window point, wiring, and painting.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/JXTestDriver.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/views/JXTableView.h"

namespace {

// Rows of "r<row>c<col>" texts, counting its calls.
struct CountingSource : Object, JXTableDataSource {
    int32_t rows = 0;
    int cellCalls = 0;
    int32_t highestAsked = -1;
    std::vector<std::string> texts;  // keeps every answered text alive
    int32_t numberOfRows(JXTableView*) override { return rows; }
    const char* valueForCell(JXTableView*, int32_t row, int32_t col) override {
        ++cellCalls;
        if (row > highestAsked) highestAsked = row;
        texts.push_back("r" + std::to_string(row) + "c" + std::to_string(col));
        return texts.back().c_str();
    }
    CountingSource() { texts.reserve(100000); }
};

struct NoDelegate : Object, JXTableDelegate {};

class TableViewTest : public ::testing::Test {
protected:
    void SetUp() override { setUpIn(JXTestMode::Gtk); }
    void setUpIn(JXTestMode mode) {
        driver = JXTestDriver::install(mode);
        driver->nativeScrolling = false;
        driver->nativeTables = false;  // the self-drawn rows are what these tests look at
        window = make<JXWindow>();
        Ref<JXView> root = make<JXView>();
        window->open("Table", JXRect{0, 0, 320, 240}, root);
        table = make<JXTableView>();
        root->addSubview(table, JXRect{10, 10, 300, 200});
        table->addColumn("Name", 120);
        table->addColumn("Size", 60);
        table->setDataSource(source);
    }
    void TearDown() override {
        table = nullptr;
        window = nullptr;
        gDriver = nullptr;
    }
    JXViewTree* tree() { return window->tree(); }
    bool hidden(int32_t slot) { return tree()->hiddenOf(table->pooledRow(slot)->index()); }

    Ref<JXTestDriver> driver;
    Ref<JXWindow> window;
    Ref<JXTableView> table;
    Ref<CountingSource> source = make<CountingSource>();
};

// The source shrinks before the application's reloadData: whatever brings
// rows into sight then (scrolling, a resize, a native table's cells), no row
// at or past the new count is asked for.
TEST_F(TableViewTest, ASourceThatShrankIsNeverAskedPastItsCount) {
    struct Case {
        const char* what;
        int32_t shrunkTo;
        std::function<void(JXTableView*)> bringIntoSight;
    } cases[] = {
        {"scroll to the middle", 10, [](JXTableView* t) { t->scrollView()->scrollTo(500 * 16); }},
        {"scroll to the end", 10, [](JXTableView* t) { t->scrollView()->scrollTo(t->scrollView()->maxScroll()); }},
        {"scroll by lines", 3, [](JXTableView* t) { t->scrollView()->scrollByLines(40); }},
        {"emptied, then scrolled", 0, [](JXTableView* t) { t->scrollView()->scrollTo(100 * 16); }},
        {"a native table's cells, after its count", 10,
         [](JXTableView* t) {
             t->nativeRowCount();  // a native widget's pass starts with the count
             for (int32_t r : {0, 9, 10, 500, 999}) EXPECT_NE(t->nativeCellText(r, 0), nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        source->rows = 1000;
        table->reloadData();
        table->scrollView()->scrollTo(0);
        source->rows = c.shrunkTo;
        source->highestAsked = -1;
        c.bringIntoSight(table.get());
        EXPECT_LT(source->highestAsked, c.shrunkTo);
        // The application's reloadData then brings the table in line.
        table->reloadData();
        EXPECT_EQ(table->rowCount(), c.shrunkTo);
    }
    // Rows within the count are still asked for, and shown.
    source->rows = 1000;
    table->reloadData();
    source->highestAsked = -1;
    table->scrollView()->scrollTo(500 * 16);
    EXPECT_GE(source->highestAsked, 500);
    ASSERT_NE(table->rowView(500), nullptr);
    EXPECT_STREQ(static_cast<JXTableCell*>(table->rowView(500)->subviews()->get(0).get())->text, "r500c0");
}

// The count is asked once per reload and once per pass, never per row or cell.
TEST_F(TableViewTest, TheCountIsAskedOncePerReloadAndPerPass) {
    struct Counting : CountingSource {
        int countCalls = 0;
        int32_t numberOfRows(JXTableView* t) override {
            ++countCalls;
            return CountingSource::numberOfRows(t);
        }
    };
    Ref<Counting> counting = make<Counting>();
    counting->rows = 1000;
    table->setDataSource(counting);
    const struct Step {
        const char* what;
        std::function<void(JXTableView*)> run;
        int asks;
    } steps[] = {
        {"a reload", [](JXTableView* t) { t->reloadData(); }, 1},
        {"a scroll that shows new rows", [](JXTableView* t) { t->scrollView()->scrollTo(300 * 16); }, 1},
        {"a native pass of 200 cells",
         [](JXTableView* t) {
             t->nativeRowCount();
             for (int32_t r = 0; r < 100; ++r)
                 for (int32_t c = 0; c < 2; ++c) t->nativeCellText(r, c);
         },
         1},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        const int cells = counting->cellCalls, asks = counting->countCalls;
        st.run(table.get());
        EXPECT_GT(counting->cellCalls, cells);  // rows were asked for
        EXPECT_EQ(counting->countCalls - asks, st.asks);
    }
}

TEST_F(TableViewTest, RowViewsArePooledAcrossReloads) {
    struct Step {
        int32_t rows;
        int32_t built;
        int32_t shown;
    } steps[] = {{5, 5, 5}, {3, 5, 3}, {0, 5, 0}, {7, 7, 7}, {7, 7, 7}};
    for (const Step& st : steps) {
        SCOPED_TRACE(st.rows);
        source->rows = st.rows;
        source->cellCalls = 0;
        table->reloadData();
        EXPECT_EQ(table->rowCount(), st.rows);
        EXPECT_EQ(table->builtRows(), st.built);
        for (int32_t i = 0; i < table->builtRows(); ++i) EXPECT_EQ(hidden(i), i >= st.shown) << "row " << i;
        EXPECT_EQ(table->scrollView()->contentPx(), st.rows * 16);
        EXPECT_EQ(source->cellCalls, st.rows * 2);  // once per shown cell
        EXPECT_TRUE(table->nativeReload);
        EXPECT_EQ(table->selectedRow, -1);
    }
    EXPECT_EQ(table->subviews()->count(), 2u);  // the scroll view and one header, however many reloads
}

// A program's own observer on the table's scroll view, set before or after
// the reload, replaced or cleared: the self-drawn rows still follow every
// offset (the rows in sight are shown, the cells filled) and the program's
// observer, while set, hears each one once.
TEST_F(TableViewTest, AProgramsScrollObserverLeavesTheRowsFollowingTheScrollView) {
    struct Spy : Object, JXScrollObserver {
        std::vector<int32_t> heard;
        void scrollViewDidScroll(JXScrollView* s) override { heard.push_back(s->scrollPx()); }
    };
    for (bool beforeReload : {true, false}) {
        SCOPED_TRACE(beforeReload ? "observer set before the reload" : "observer set after the reload");
        JXScrollView* sv = table->scrollView();
        Ref<Spy> spy = make<Spy>();
        source->rows = 1000;
        if (beforeReload) sv->setScrollObserver(spy);
        table->reloadData();
        if (!beforeReload) sv->setScrollObserver(spy);
        spy->heard.clear();
        // The row at the top of the clip shows data row `row`, its cells filled.
        auto topRowIs = [&](int32_t row) {
            JXTableRow* rv = table->rowView(row);
            if (!rv || tree()->hiddenOf(rv->index())) return false;
            const JXRect doc = sv->document()->absoluteFrame(), clip = sv->clipView()->absoluteFrame();
            const int32_t y = doc.y + rv->frame().y;
            auto* cell = static_cast<JXTableCell*>(rv->subviews()->get(0).get());
            return y <= clip.y && clip.y < y + 16 && cell && cell->text &&
                   std::string(cell->text) == "r" + std::to_string(row) + "c0";
        };
        sv->scrollTo(500 * 16);
        EXPECT_TRUE(topRowIs(500));
        EXPECT_EQ(spy->heard, (std::vector<int32_t>{500 * 16}));
        sv->scrollByLines(3);
        EXPECT_TRUE(topRowIs(503));
        EXPECT_EQ(spy->heard.back(), 503 * 16);
        Ref<Spy> second = make<Spy>();
        sv->setScrollObserver(second);
        sv->scrollTo(10 * 16);
        EXPECT_TRUE(topRowIs(10));
        EXPECT_EQ(spy->heard.size(), 2u);  // replaced: told no more
        EXPECT_EQ(second->heard, (std::vector<int32_t>{10 * 16}));
        sv->setScrollObserver(nullptr);
        sv->scrollTo(sv->maxScroll());
        EXPECT_TRUE(topRowIs(sv->maxScroll() / 16));
        EXPECT_EQ(second->heard.size(), 1u);  // cleared: told no more
        sv->scrollTo(0);
    }
}

TEST_F(TableViewTest, ReloadClearsTheSelectionAndEveryRowsFlag) {
    source->rows = 5;
    table->reloadData();
    for (int32_t i : {1, 4}) table->setRowSelected(i, true);
    EXPECT_TRUE(table->rowView(4)->isSelected());  // the shown row mirrors the table's selection
    source->rows = 3;
    table->reloadData();
    EXPECT_EQ(table->selectedCount(), 0);
    for (int32_t k = 0; k < table->builtRows(); ++k) EXPECT_FALSE(table->pooledRow(k)->isSelected()) << k;
}

TEST_F(TableViewTest, CellAndRowGeometry) {
    source->rows = 3;
    table->reloadData();
    JXTableRow* row2 = table->rowView(2);
    EXPECT_EQ(tree()->frameOf(row2->index()).y, 32);
    auto* name = static_cast<JXTableCell*>(row2->subviews()->get(0).get());
    auto* size = static_cast<JXTableCell*>(row2->subviews()->get(1).get());
    EXPECT_EQ(tree()->frameOf(name->index()), (JXRect{0, 0, 120, 16}));
    EXPECT_EQ(tree()->frameOf(size->index()), (JXRect{120, 0, 60, 16}));
    EXPECT_STREQ(name->text, "r2c0");
    EXPECT_STREQ(size->text, "r2c1");
    // The scroll view fills the table and reserves the header's strip.
    EXPECT_EQ(tree()->frameOf(table->scrollView()->index()), (JXRect{0, 0, 300, 200}));
    EXPECT_EQ(tree()->frameOf(table->headerView()->index()), (JXRect{0, 0, 300, 20}));
    EXPECT_EQ(table->scrollView()->viewportPx(), 180);
}

TEST_F(TableViewTest, ColumnLookupsOutOfRange) {
    for (int32_t c : {-1, 2}) {
        EXPECT_EQ(table->columnWidth(c), 80);
        EXPECT_STREQ(table->columnTitle(c), "");
    }
    EXPECT_STREQ(table->columnTitle(1), "Size");
}

TEST_F(TableViewTest, RowUnderAWindowPoint) {
    EXPECT_EQ(table->rowAtWindowY(50), -1);  // no rows yet
    source->rows = 40;
    table->reloadData();
    // The document starts at window y 10 + 20 (header strip).
    struct Row {
        int16_t wy;
        int32_t row;
    } rows[] = {{29, 0}, {30, 0}, {46, 1}, {45, 0}, {30 + 16 * 39, 39}, {3000, 39}};
    for (const Row& r : rows) EXPECT_EQ(table->rowAtWindowY(r.wy), r.row) << r.wy;
    table->scrollView()->scrollTo(32);  // two rows up
    EXPECT_EQ(table->rowAtWindowY(30), 2);
}

// 2,100 rows of 16 pixels are taller than 16 bits: neither the height wraps
// nor does the table build a row per data row.
TEST_F(TableViewTest, ContentHeightPastSixteenBitsDoesNotWrap) {
    source->rows = 2100;
    table->reloadData();
    EXPECT_EQ(table->contentHeight(), 33600);
    EXPECT_EQ(table->scrollView()->contentPx(), 33600);
    EXPECT_EQ(table->builtRows(), 180 / 16 + 2);
}

// A native widget's row and header heights become the table's: its row
// height, content height and its scroll view's range follow, what was in
// sight stays in sight, and offsets the program gives the scroll view are
// handed to the widget while the widget's own scrolling is not handed back.
TEST_F(TableViewTest, ANativeWidgetsHeightsBecomeTheTablesAndItsOffsetsGoToIt) {
    source->rows = 200;
    table->reloadData();
    JXScrollView* sv = table->scrollView();
    struct Case {
        const char* what;
        int32_t offsetBefore;  // -1: the end
        int32_t wantAfter;     // -1: the new end
    } cases[] = {
        {"at the top", 0, 0},
        {"row 10 at the top stays at the top", 10 * 16, 10 * 32},
        {"at the end stays at the end", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        table->setShownNatively(false);
        table->setShownNatively(true);
        sv->scrollTo(c.offsetBefore < 0 ? sv->maxScroll() : c.offsetBefore);
        table->clearNativeScrollPush();
        table->setNativeRowMetrics(32, 30);
        EXPECT_EQ(table->rowHeightValue(), 32);
        EXPECT_EQ(table->contentHeight(), 200 * 32);
        EXPECT_EQ(sv->contentPx(), 200 * 32);
        EXPECT_EQ(sv->viewportPx(), 200 - 30);
        EXPECT_EQ(sv->maxScroll(), 200 * 32 - 170);
        EXPECT_EQ(sv->scrollPx(), c.wantAfter < 0 ? sv->maxScroll() : c.wantAfter);
        EXPECT_TRUE(table->nativeScrollNeedsPush());
        EXPECT_EQ(table->nativeScrollTarget(), sv->scrollPx());
    }
    table->clearNativeScrollPush();
    // The same heights again change nothing.
    table->setNativeRowMetrics(32, 30);
    EXPECT_FALSE(table->nativeScrollNeedsPush());
    // The program's scroll is for the widget; the widget's own is not.
    sv->scrollTo(640);
    EXPECT_TRUE(table->nativeScrollNeedsPush());
    EXPECT_EQ(table->nativeScrollTarget(), 640);
    table->clearNativeScrollPush();
    table->nativeDidScroll(960);
    EXPECT_EQ(sv->scrollPx(), 960);
    EXPECT_FALSE(table->nativeScrollNeedsPush());
    sv->scrollTo(960);  // where the widget is already
    EXPECT_FALSE(table->nativeScrollNeedsPush());
    // Shown by the toolkit again: its own row height and header.
    table->setShownNatively(false);
    EXPECT_EQ(table->rowHeightValue(), 16);
    EXPECT_EQ(table->contentHeight(), 200 * 16);
    EXPECT_EQ(sv->viewportPx(), 200 - 20);
}

TEST_F(TableViewTest, OutletsTakeOnlyObjectsOfTheirProtocol) {
    Ref<NoDelegate> d = make<NoDelegate>();
    Ref<Object> plain = make<Object>();
    struct Row {
        const char* name;
        Object* value;
        bool answer;
    } rows[] = {
        {"dataSource", nullptr, true}, {"dataSource", source.get(), true}, {"delegate", plain.get(), false},
        {"delegate", d.get(), true},   {"target", d.get(), false},        {"dataSource", d.get(), false},
    };
    for (const Row& r : rows) EXPECT_EQ(table->setOutlet(r.name, r.value), r.answer) << r.name;
    source->rows = 4;
    table->reloadData();
    EXPECT_EQ(table->rowCount(), 0);  // the last row cleared the data source
    EXPECT_FALSE(table->wireAction("click", nullptr));
}

TEST_F(TableViewTest, PaintsHeaderTitlesCellTextAndTheSelection) {
    source->rows = 2;
    table->reloadData();
    table->setRowSelected(1, true);
    window->displayAll();
    driver->graphics->clearCalls();
    driver->flushPaints();
    std::vector<std::string> texts;
    bool selectionFilled = false;
    for (const auto& c : driver->graphics->calls) {
        if (c.op == JXTestGraphics::Op::DrawText) texts.push_back(c.text + "@" + std::to_string(c.size));
        if (c.op == JXTestGraphics::Op::FillRect && c.pen == JX_PEN_SELECT) {
            selectionFilled = true;
            EXPECT_EQ(c.abs(), (JXRect{10, 46, 300, 16}));  // row 1, below the 20-pixel header
        }
    }
    EXPECT_TRUE(selectionFilled);
    // The header is the second subview: it paints after the scroll view, over its strip.
    EXPECT_EQ(texts, (std::vector<std::string>{"r0c0@13", "r0c1@13", "r1c0@13", "r1c1@13", "Name@14", "Size@14"}));
    EXPECT_GE(table->drawCount, 2);
}

}  // namespace
