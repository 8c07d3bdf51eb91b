// Table selection and row dragging against the test driver: presses with and
// without modifiers through the window, drag-selection, row drags reported
// to the application, the native operations and the Selected event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/IndexSet.h"
#include "support/JXTestDriver.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/views/JXTableView.h"

namespace {

// Drives table selection and row dragging through window presses and through the calls a native
// table would make, then compares the selected rows, the anchor and what the delegate was told.
// Source supplies the cell texts, while Delegate, Deliveries and Taps append what reaches them to
// lists, so both the content and the order of notifications can be checked. The fixture joins
// table, source and delegate and reloads once, which fixes the table's row count at 10. Drag tests
// must queue the pointer steps on the driver before the press that uses them.
struct Source : Object, JXTableDataSource {
    // Kept apart from names so that a test can change the reported count without touching the
    // texts.
    int32_t rows = 10;
    std::vector<std::string> names;
    Source() {
        for (int i = 0; i < 10; ++i) names.push_back("item" + std::to_string(i));
    }
    int32_t numberOfRows(JXTableView*) override { return rows; }
    const char* valueForCell(JXTableView*, int32_t row, int32_t) override {
        // The limit is the number of names, not rows, so a row without a name reads "?" instead of
        // indexing past the vector.
        return row >= 0 && row < int32_t(names.size()) ? names[size_t(row)].c_str() : "?";
    }
};

struct Delegate : Object, JXTableDelegate {
    std::vector<int32_t> told;
    void tableSelectionDidChange(JXTableView*, int32_t row) override { told.push_back(row); }
};

// Records the application's row-drag deliveries as "hover x,y" and "drop x,y".
struct Deliveries : Object {
    // Hovers and drops share one list, which is what lets a test check that the last hover comes
    // before the drop.
    std::vector<std::string> seen;
    void hover(const char* item, int32_t, int32_t x, int32_t y) {
        seen.push_back(std::string("hover ") + item + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void drop(const char* item, int32_t, int32_t x, int32_t y) {
        seen.push_back(std::string("drop ") + item + " " + std::to_string(x) + "," + std::to_string(y));
    }
};

struct Taps : Object {
    std::vector<Ref<JXEvent>> selected;
    void see(JXEvent* e) {
        if (e->kind != JXEventSelected) return;
        // Takes the fields at the moment of the call, so a later change to the tapped event can't
        // alter the record.
        Ref<JXEvent> copy = make<JXEvent>();
        copy->a = e->a;
        copy->b = e->b;
        copy->data = e->data;
        selected.push_back(copy);
    }
};

// Rows are 16 high under a 20-pixel header; the table sits at (0, 0), so
// row r spans window y 20 + 16r .. 35 + 16r.
int16_t rowY(int32_t r) { return int16_t(20 + 16 * r + 8); }

class TableSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver = JXTestDriver::install(JXTestMode::Gtk);
        // With native scrolling and native tables off, the test's presses go through the window to
        // rows the toolkit lays out itself.
        driver->nativeScrolling = false;
        driver->nativeTables = false;
        gApp = make<JXApplication>();
        window = make<JXWindow>();
        Ref<JXView> root = make<JXView>();
        window->open("Table", JXRect{0, 0, 320, 300}, root);
        table = make<JXTableView>();
        root->addSubview(table, JXRect{0, 0, 300, 260});
        table->addColumn("Name", 200);
        table->setDataSource(source);
        table->setDelegate(delegate);
        table->reloadData();
    }
    void TearDown() override {
        // The tap is cleared first: the test that sets it binds a local object, whose Ref is
        // already out of scope here. The rest is released from the inside out, table, window,
        // application, then driver.
        gEventTap = nullptr;
        table = nullptr;
        window = nullptr;
        gApp = nullptr;
        gDriver = nullptr;
    }
    // x 50 lies inside the 200-pixel column. All ten rows end at y 20 + 160 = 180, within the
    // table's 260, so rowY needs no scroll offset.
    void press(int32_t row, uint16_t mods = 0, uint8_t kind = JXEventMouseDown) {
        Ref<JXEvent> e = make<JXEvent>();
        e->kind = kind;
        e->x = 50;
        e->y = rowY(row);
        e->modifiers = mods;
        if (kind == JXEventRightMouseDown) window->dispatchRightMouse(e);
        else window->dispatchMouse(e);
    }
    std::vector<int32_t> selected() {
        int32_t out[64];
        // Room for 64 rows is more than the ten there are, so the list is never cut short.
        int32_t n = table->selectedRowList(out, 64);
        return std::vector<int32_t>(out, out + n);
    }

    Ref<JXTestDriver> driver;
    Ref<JXWindow> window;
    Ref<JXTableView> table;
    Ref<Source> source = make<Source>();
    Ref<Delegate> delegate = make<Delegate>();
};

using Rows = std::vector<int32_t>;

// The steps build on each other, each starting from the selection and anchor the one before it
// left. From anchor 2, Shift to row 5 gives 2 to 5, and Shift to row 0 then gives 0 to 2: an
// extension replaces the earlier range and keeps the anchor. Control moves the anchor to a row it
// adds and sets it to -1 when it removes one. Mods 1 and 2 both act as Shift, and Control wins
// when combined with it.
TEST_F(TableSelectionTest, PressesWithAndWithoutModifiers) {
    struct Step {
        const char* what;
        bool multiple;
        int32_t row;
        uint16_t mods;
        Rows expect;
        int32_t anchor;
        Rows told;  // delegate calls of this step
    } steps[] = {
        {"single: a press selects", false, 2, 0, {2}, 2, {2}},
        {"single: the same row again changes nothing", false, 2, 0, {2}, 2, {}},
        {"single: another row", false, 4, 0, {4}, 4, {4}},
        {"single: Control is an ordinary press", false, 6, JX_MOD_CTRL, {6}, 6, {6}},
        {"multiple: a press", true, 2, 0, {2}, 2, {2}},
        {"multiple: Shift extends from the anchor", true, 5, 1, {2, 3, 4, 5}, 2, {5}},
        {"multiple: Shift again, upwards", true, 0, 2, {0, 1, 2}, 2, {0}},
        {"multiple: Control adds a row", true, 7, JX_MOD_CTRL, {0, 1, 2, 7}, 7, {7}},
        {"multiple: Control removes a selected row", true, 1, JX_MOD_CTRL, {0, 2, 7}, -1, {1}},
        {"multiple: Shift without an anchor selects the row", true, 4, 1, {4}, -1, {4}},
        {"multiple: Control+Shift toggles", true, 4, JX_MOD_CTRL | 1, {}, -1, {4}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Set again for each step, which must leave the selection alone when the mode is
        // unchanged, or the running sequence would break.
        table->setAllowsMultipleSelection(s.multiple);
        delegate->told.clear();
        press(s.row, s.mods);
        EXPECT_EQ(selected(), s.expect);
        EXPECT_EQ(table->selection(), s.anchor);
        EXPECT_EQ(delegate->told, s.told);
    }
}

// In multiple mode the range always runs from the pressed row to the pointer, so it can shrink: a
// press on 1, then row 4, then row 2 ends as {1, 2} with three delegate calls. Positions outside
// the rows count as the nearest end: y 5 is in the header and gives row 0, y 290 is below the
// table and gives row 9. In single mode the second step on row 3 is silent, leaving calls for 1, 3
// and 9.
TEST_F(TableSelectionTest, DragSelectionFollowsThePointer) {
    struct Row {
        bool multiple;
        std::vector<std::pair<int32_t, int32_t>> steps;
        Rows expect;
        size_t told;
    } rows[] = {
        {true, {{50, rowY(4)}, {50, rowY(2)}}, {1, 2}, 3},          // press, then one call per step
        {true, {{50, 5}}, {0, 1}, 2},                                // above the first row
        {true, {{50, 290}}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 2},         // below the last row
        {false, {{50, rowY(3)}, {50, rowY(3)}, {50, 290}}, {9}, 3},  // single: only changes notify
    };
    for (const Row& r : rows) {
        table->setAllowsMultipleSelection(r.multiple);
        // Empties the selection left by the previous case. It has to come before told is cleared,
        // so that a call it causes is not counted.
        table->selectRow(-1);
        delegate->told.clear();
        driver->dragSteps.assign(r.steps.begin(), r.steps.end());
        press(1);
        EXPECT_EQ(selected(), r.expect);
        EXPECT_EQ(delegate->told.size(), r.told);
        // Multiple mode keeps the pressed row as anchor; in single mode the anchor moves along
        // with the selected row.
        EXPECT_EQ(table->selection(), r.multiple ? 1 : r.expect.back());
    }
}

// The press is at (50, 76). A step to (53, 76) is still a click, while (53, 77) starts a drag.
// Each step then gives a hover, and the end gives a hover at -1,-1 to say the pointer has left,
// followed by the drop at the last position.
TEST_F(TableSelectionTest, RowDragsReachTheApplication) {
    Ref<Deliveries> got = make<Deliveries>();
    gApp->setItemHoverHandler(JXApplication::DropHandler(got.get(), &Deliveries::hover));
    gApp->setItemDropHandler(JXApplication::DropHandler(got.get(), &Deliveries::drop));
    table->setDragsRows(true);
    const int16_t y = rowY(3);
    struct Row {
        std::vector<std::pair<int32_t, int32_t>> steps;
        std::vector<std::string> seen;
    } rows[] = {
        {{{53, y}}, {}},  // 3 pixels: still a click
        {{{53, y + 1}, {80, 150}},
         {"hover item3 53," + std::to_string(y + 1), "hover item3 80,150", "hover item3 -1,-1", "drop item3 80,150"}},
    };
    for (const Row& r : rows) {
        got->seen.clear();
        driver->dragSteps.assign(r.steps.begin(), r.steps.end());
        press(3);
        EXPECT_EQ(got->seen, r.seen);
        // The pressed row is selected in both cases, and dragging it does not extend the selection
        // over the rows it passes.
        EXPECT_EQ(selected(), Rows{3});
    }
    // A right press drags too; without drag text it is passed on and selects nothing.
    got->seen.clear();
    driver->dragSteps = {{90, 200}};
    press(5, 0, JXEventRightMouseDown);
    // One step makes three deliveries: its hover, the leaving hover and the drop.
    EXPECT_EQ(got->seen.size(), 3u);
    EXPECT_EQ(selected(), Rows{5});
    table->setDragsRows(false);
    press(7, 0, JXEventRightMouseDown);
    // Row 5 is still selected from the earlier press; the right press on row 7 changed nothing.
    EXPECT_EQ(selected(), Rows{5});
}

TEST_F(TableSelectionTest, ListsAndFlags) {
    table->setAllowsMultipleSelection(true);
    for (int32_t r : {0, 3, 7}) table->toggleRow(r);
    int32_t out[2];
    // The two calls differ when the buffer is too small: selectedRows returns the full total, 3,
    // though it fills only two entries, while selectedRowList returns the number written, 2. Don't
    // use the first as the length of the filled part.
    EXPECT_EQ(table->selectedRows(out, 2), 3);
    EXPECT_EQ(Rows(out, out + 2), (Rows{0, 3}));
    EXPECT_EQ(table->selectedRowList(out, 2), 2);
    table->clearNativeSelectionPush();
    table->setRowSelected(3, true);  // already selected: still pushed again
    EXPECT_TRUE(table->nativeSelectionNeedsPush());
    table->clearNativeSelectionPush();
    // Valid rows are 0 to 9. An ignored row must not ask for a push either.
    table->setRowSelected(12, true);  // out of range: ignored
    EXPECT_FALSE(table->nativeSelectionNeedsPush());
    EXPECT_FALSE(table->isRowSelected(-1));
}

TEST_F(TableSelectionTest, NativeSelectionIsStoredNotPushedBackAndRecorded) {
    Ref<Taps> taps = make<Taps>();
    gEventTap = Bound<void(JXEvent*)>(taps.get(), &Taps::see);
    table->setAllowsMultipleSelection(true);
    table->selectRow(2);
    const int32_t list[] = {1, 4, 6};
    delegate->told.clear();
    table->applyNativeSelection(list, 3);
    EXPECT_EQ(selected(), (Rows{1, 4, 6}));
    // The last row in the list becomes the anchor, and the delegate hears once, with that row,
    // however many rows were reported.
    EXPECT_EQ(table->selection(), 6);
    EXPECT_EQ(delegate->told, Rows{6});
    // The rows came from the native side, so sending them back would be redundant.
    EXPECT_FALSE(table->nativeSelectionNeedsPush());
    // The tap was already set when selectRow(2) ran, so a single event shows that only the native
    // report is recorded, not the program's own selection.
    ASSERT_EQ(taps->selected.size(), 1u);
    EXPECT_EQ(taps->selected[0]->a, table->index());
    EXPECT_EQ(taps->selected[0]->b, 6);
    // The event carries the table's index in a, the anchor in b and the whole selection as an
    // index set in data.
    auto* set = jxCast<IndexSet>(taps->selected[0]->data.get());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->count(), 3);
    // A row past the reload's count is ignored but may become the anchor.
    const int32_t far[] = {2, 19};
    table->applyNativeSelection(far, 2);
    EXPECT_EQ(selected(), Rows{2});
    EXPECT_EQ(table->selection(), 19);
    // Extending from an anchor past the rows selects every row from the
    // clicked one to the last, and keeps the anchor.
    struct Extend { Rows native; int32_t to; Rows expect; } extends[] = {
        {{1, 19}, 7, {7, 8, 9}},
        {{1, 19}, 9, {9}},
        {{1, 10}, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {{8, 3}, 6, {3, 4, 5, 6}},
    };
    for (const Extend& x : extends) {
        table->applyNativeSelection(x.native.data(), int32_t(x.native.size()));
        delegate->told.clear();
        table->extendSelectionTo(x.to);
        EXPECT_EQ(selected(), x.expect) << "anchor " << x.native.back() << " to " << x.to;
        EXPECT_EQ(table->selection(), x.native.back());
        EXPECT_EQ(delegate->told, Rows{x.to});
    }
    // An empty list clears, with anchor -1 told to the delegate.
    delegate->told.clear();
    // A null list is accepted with a count of 0.
    table->applyNativeSelection(nullptr, 0);
    EXPECT_EQ(selected(), Rows{});
    EXPECT_EQ(delegate->told, Rows{-1});
}

// A selection reported as ranges ends where the same rows one by one end. A
// table that overrides applyNativeSelection hears the rows through it; a
// plain table takes the ranges as they are.
TEST_F(TableSelectionTest, NativeSelectionRangesReachAnOverrideAsRows) {
    // Stands for a subclass that relies on applyNativeSelection; it notes the rows and then lets
    // the base class store them.
    struct Heard : JXTableView {
        std::vector<Rows> heard;
        void applyNativeSelection(const int32_t* list, int32_t n) override {
            heard.emplace_back(list, list + n);
            JXTableView::applyNativeSelection(list, n);
        }
    };
    Ref<Heard> heard = make<Heard>();
    window->contentView()->addSubview(heard, JXRect{0, 0, 300, 260});
    heard->addColumn("Name", 200);
    heard->setDataSource(source);
    heard->setDelegate(delegate);
    heard->reloadData();
    // Pairs of first row and length: (1, 2) is rows 1 and 2, (5, 1) is row 5, (8, 0) is nothing.
    // The count passed along is the number of pairs, 3, not of integers.
    const int32_t ranges[] = {1, 2, 5, 1, 8, 0};  // an empty range adds nothing
    for (JXTableView* t : {table.get(), static_cast<JXTableView*>(heard.get())}) {
        SCOPED_TRACE(t == table.get() ? "a plain table" : "a subclass");
        t->setAllowsMultipleSelection(true);
        // Gives each table an earlier selection, to show that the reported ranges replace it
        // rather than add to it.
        t->selectRow(7);
        delegate->told.clear();
        t->applyNativeSelectionRanges(ranges, 3);
        int32_t out[16];
        const int32_t n = t->selectedRowList(out, 16);
        EXPECT_EQ(Rows(out, out + n), (Rows{1, 2, 5}));
        // The anchor is the last row actually selected; the empty range at 8 doesn't move it.
        EXPECT_EQ(t->selection(), 5);
        EXPECT_EQ(delegate->told, Rows{5});
        EXPECT_FALSE(t->nativeSelectionNeedsPush());
        t->applyNativeSelectionRanges(nullptr, 0);
        EXPECT_EQ(t->selectedCount(), 0);
    }
    // All ranges arrive in a single call as one flat list, and clearing arrives as a call with an
    // empty list, so an override sees one call per report.
    EXPECT_EQ(heard->heard, (std::vector<Rows>{{1, 2, 5}, {}}));
}

TEST_F(TableSelectionTest, NativeAnswersOfAFlatTable) {
    source->rows = 8;  // grown without a reload
    // nativeRowCount asks the source at the time of the call, whereas rowCount keeps the number
    // from the last reload. The two may differ until reloadData runs again.
    EXPECT_EQ(table->nativeRowCount(), 8);
    EXPECT_EQ(table->rowCount(), 10);
    EXPECT_STREQ(table->nativeCellText(3, 0), "item3");
    EXPECT_EQ(table->nativeIsOutline(), 0);
    EXPECT_EQ(table->nativeRowLevel(2), 0);
    EXPECT_EQ(table->nativeRowDisclosure(2), 0);
    // Still set from the reload in SetUp: the request stays until clearNativeReload is called.
    EXPECT_TRUE(table->nativeNeedsReload());
    table->clearNativeReload();
    EXPECT_FALSE(table->nativeNeedsReload());
    table->setDataSource(nullptr);
    // Without a source the answer is an empty string, not null, so a caller can use it as text
    // directly.
    EXPECT_STREQ(table->nativeCellText(0, 0), "");
}

}  // namespace
