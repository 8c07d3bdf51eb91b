// The composite controls under real GTK 4: the segmented control as native
// linked toggle buttons, a tab switched by a real click showing its page's
// pixels and a tab chosen by the program highlighting its segment, a split
// view's divider moved by a real drag (also between native panes), a
// self-drawn toolbar clicked for real.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "bridge-gtk/jx_gtk_text.h"
#include "drivers/gtk/JXGtkDriver.h"
#include "support/GtkInput.h"
#include "support/GtkWindowTest.h"
#include "toolkit/controls/JXSegmentedControl.h"
#include "toolkit/controls/JXToolbar.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXImage.h"
#include "toolkit/text/JXTextView.h"
#include "toolkit/views/JXTableView.h"
#include "toolkit/views/JXSplitView.h"
#include "toolkit/views/JXTabView.h"

using jxgui::pumpUntil;

namespace {

int gFired = 0;
void noteFire(JXControl*) { ++gFired; }

using jxgui::swatch;

class GtkComposite : public jxgui::GtkWindowTest<> {
protected:
    GtkComposite() : GtkWindowTest("composite", 360, 300) {}
    void SetUp() override {
        gFired = 0;
        GtkWindowTest::SetUp();
    }
};

TEST_F(GtkComposite, SingleChoiceSegmentedControlIsNativeAndReportsTheUsersChoice) {
    Ref<JXSegmentedControl> seg = make<JXSegmentedControl>();
    const char* labels[] = {"Day", "Week", "Month"};
    for (int i = 0; i < 3; ++i) seg->addSegment(labels[i], i);
    seg->selectSegment(2);
    seg->setAction(JXControl::Action(&noteFire));
    root->addSubview(seg, {10, 10, 240, 28});
    Ref<JXSegmentedControl> multi = make<JXSegmentedControl>();
    multi->setMultiSelect(true);
    multi->addSegment("B", 0);
    multi->addSegment("I", 1);
    root->addSubview(multi, {10, 50, 120, 28});
    pass();
    ASSERT_TRUE(jx_gtk_has_control(win, seg->index()));
    EXPECT_EQ(jx_gtk_seg_count(win, seg->index()), 3);
    char buf[32];
    ASSERT_GT(jx_gtk_test_item_text(win, seg->index(), 1, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "Week");
    // Toggle buttons make one choice: the multiple-selection control stays self-drawn.
    EXPECT_FALSE(jx_gtk_has_control(win, multi->index()));
    EXPECT_EQ(gFired, 0);  // showing the program's choice is no user action

    jx_gtk_test_seg_click(win, seg->index(), 0);
    ASSERT_TRUE(pumpUntil([&] { return seg->selectedSegment() == 0; }));
    EXPECT_EQ(gFired, 1);
    // A segment added later reaches the widget at the next pass.
    seg->addSegment("Year", 3);
    pass();
    EXPECT_EQ(jx_gtk_seg_count(win, seg->index()), 4);
    ASSERT_GT(jx_gtk_test_item_text(win, seg->index(), 3, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "Year");
    EXPECT_EQ(gFired, 1);
}

TEST_F(GtkComposite, RealClickOnATabShowsItsPage) {
    Ref<JXTabView> tabs = make<JXTabView>();
    tabs->addTab("Red", swatch(0xC81E28));
    tabs->addTab("Blue", swatch(0x2850C8));
    root->addSubview(tabs, {10, 10, 300, 220});
    tabs->addTab("Green", swatch(0x28A040));  // added while attached
    pass();
    JXSegmentedControl* strip = tabs->strip();
    ASSERT_TRUE(jx_gtk_has_control(win, strip->index()));
    ASSERT_TRUE(pumpUntil([&] { return pixel(160, 120) == 0xC81E28; }));
    // The middle of the second of three segments, 300 pixels wide.
    ASSERT_TRUE(jxgui::clickAt(win, strip->index(), 150, 10));
    ASSERT_TRUE(pumpUntil([&] { return tabs->selectedIndex() == 1; }));
    ASSERT_TRUE(pumpUntil([&] { return pixel(160, 120) == 0x2850C8; }));
    ASSERT_TRUE(jxgui::clickAt(win, strip->index(), 250, 10));
    ASSERT_TRUE(pumpUntil([&] { return pixel(160, 120) == 0x28A040; }));
    EXPECT_EQ(tabs->selectedIndex(), 2);
    EXPECT_TRUE(tabs->contentAt(0)->isHidden());
    EXPECT_TRUE(tabs->contentAt(1)->isHidden());
}

TEST_F(GtkComposite, RealDragMovesTheSplitDivider) {
    Ref<JXSplitView> split = make<JXSplitView>();
    root->addSubview(split, {20, 20, 320, 240});
    split->firstPane()->addSubview(swatch(0xC81E28), {0, 0, 400, 400});
    pass();
    ASSERT_EQ(split->dividerPosition(), 120);
    // Where the press and the release land, found before the button goes
    // down: pumping with the button held would enter the drag loop early.
    unsigned long xid = 0;
    int fromX = 0, fromY = 0, toX = 0, toY = 0;
    ASSERT_TRUE(jxgui::windowPoint(win, -1, 20 + 120, 100, &xid, &fromX, &fromY));
    ASSERT_TRUE(jxgui::windowPoint(win, -1, 20 + 200, 130, &xid, &toX, &toY));
    ASSERT_TRUE(jxgui::movePointer(xid, fromX, fromY));
    ASSERT_TRUE(jxgui::mouseDown());
    ASSERT_TRUE(jxgui::movePointer(xid, toX, toY));
    ASSERT_TRUE(jxgui::xdo("mouseup 1"));
    ASSERT_TRUE(pumpUntil([&] { return split->dividerPosition() == 200 && jx_gtk_test_pointer_down() == 0; }));
    EXPECT_EQ(split->secondPane()->frame(), (JXRect{205, 0, 115, 240}));
    // The first pane now shows its content up to the new divider line.
    ASSERT_TRUE(pumpUntil([&] { return pixel(20 + 190, 100) == 0xC81E28; }));
}

// A tab chosen by the program: the strip highlights its segment as a click
// would have, and shows its page.
TEST_F(GtkComposite, ProgramsTabChoiceHighlightsItsSegmentOnScreen) {
    Ref<JXTabView> tabs = make<JXTabView>();
    tabs->addTab("One", swatch(0xC81E28));
    tabs->addTab("Two", swatch(0x2850C8));
    root->addSubview(tabs, {10, 10, 300, 220});
    pass();
    JXSegmentedControl* strip = tabs->strip();
    ASSERT_TRUE(jx_gtk_has_control(win, strip->index()));
    ASSERT_TRUE(pumpUntil([&] { return pixel(160, 120) == 0xC81E28; }));
    // A chosen segment is drawn darker than a plain one (GTK's checked
    // toggle button; hovered, darker still): read near each segment's left
    // end, clear of the labels, from the green channel.
    const int left = 10 + 6, right = 10 + 150 + 6, y = 10 + 10;
    auto chosen = [&](int x) { return ((pixel(x, y) >> 8) & 0xFF) < 0xE6; };
    auto plain = [&](int x) { return ((pixel(x, y) >> 8) & 0xFF) > 0xEE; };
    ASSERT_TRUE(pumpUntil([&] { return chosen(left) && plain(right); }));
    ASSERT_TRUE(jxgui::clickAt(win, strip->index(), 225, 10));
    ASSERT_TRUE(pumpUntil([&] { return pixel(160, 120) == 0x2850C8; }));
    ASSERT_TRUE(pumpUntil([&] { return chosen(right) && plain(left); }));
    // The pointer leaves the strip: a hovered segment is drawn darker too.
    ASSERT_TRUE(jxgui::moveTo(win, -1, 340, 280));
    for (int round = 0; round < 3; ++round) {
        tabs->selectTab(0);
        pass();
        ASSERT_TRUE(pumpUntil([&] { return pixel(160, 120) == 0xC81E28; })) << round;
        ASSERT_TRUE(pumpUntil([&] { return chosen(left) && plain(right); })) << round;
        EXPECT_EQ(strip->selectedSegment(), 0);
        tabs->selectTab(1);
        pass();
        ASSERT_TRUE(pumpUntil([&] { return pixel(160, 120) == 0x2850C8; })) << round;
        ASSERT_TRUE(pumpUntil([&] { return chosen(right) && plain(left); })) << round;
    }
    EXPECT_EQ(tabs->selectedIndex(), 1);
}

// A table and a native text view on either side of the divider: the whole
// 10-pixel band shows (its line too) and a real drag from its middle moves
// it, the native panes following.
struct Planets : Object, JXTableDataSource {
    const char* names[4] = {"Mercury", "Venus", "Earth", "Mars"};
    int32_t numberOfRows(JXTableView*) override { return 4; }
    const char* valueForCell(JXTableView*, int32_t row, int32_t) override { return names[row & 3]; }
};

TEST_F(GtkComposite, RealDragFromTheBandsMiddleBetweenNativePanes) {
    root->rgb = 0x30A050;  // what shows through the band beside its line
    pass();
    Ref<JXSplitView> split = make<JXSplitView>();
    Ref<Planets> planets = make<Planets>();
    Ref<JXTableView> table = make<JXTableView>();
    table->addColumn("Planet", 100);
    table->setDataSource(planets);
    table->setAutoresizeMask(JX_FLEX_WIDTH | JX_FLEX_HEIGHT);
    Ref<JXTextView> text = make<JXTextView>();
    text->setAutoresizeMask(JX_FLEX_WIDTH | JX_FLEX_HEIGHT);
    // Built before the split view is shown: the panes are there already.
    Ref<JXView> box = make<JXView>();
    box->addSubview(split, {0, 0, 320, 240});
    split->firstPane()->addSubview(table, split->firstPane()->bounds());
    split->secondPane()->addSubview(text, split->secondPane()->bounds());
    root->addSubview(box, {20, 20, 320, 240});
    pass();
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_table_rows(win, table->index()) == 4; }));
    ASSERT_TRUE(jx_gtk_has_textview(win, text->index()));
    text->setText(String::withCString("notes"));
    pass();
    const int band = 20 + 120;  // the divider's line, in window coordinates
    for (int y : {40, 130, 250}) {
        // The line and the band on both sides of it, up to its edges.
        ASSERT_TRUE(pumpUntil([&] { return pixel(band, y) == 0x808080; })) << y;
        EXPECT_EQ(pixel(band - 4, y), 0x30A050) << y;
        EXPECT_EQ(pixel(band + 4, y), 0x30A050) << y;
        EXPECT_NE(pixel(band + 6, y), 0x30A050) << y;  // the text view's own
    }
    // Each drag starts from the band's middle, right of the line, where the
    // native pane used to take the press.
    const int targets[] = {220, 90, 180};
    int at = band;
    for (int to : targets) {
        unsigned long xid = 0;
        int fromX = 0, fromY = 0, toX = 0, toY = 0;
        ASSERT_TRUE(jxgui::windowPoint(win, -1, at + 3, 120, &xid, &fromX, &fromY));
        ASSERT_TRUE(jxgui::windowPoint(win, -1, to, 140, &xid, &toX, &toY));
        ASSERT_TRUE(jxgui::movePointer(xid, fromX, fromY));
        ASSERT_TRUE(jxgui::mouseDown());
        ASSERT_TRUE(jxgui::movePointer(xid, toX, toY));
        ASSERT_TRUE(jxgui::xdo("mouseup 1"));
        // The divider's line is where the pointer let go (3 pixels right of
        // where it was pressed: no grab offset).
        const int16_t want = int16_t(to - 20);
        ASSERT_TRUE(pumpUntil([&] { return split->dividerPosition() == want && jx_gtk_test_pointer_down() == 0; }))
            << to << " " << split->dividerPosition();
        EXPECT_EQ(split->secondPane()->frame(), (JXRect{int16_t(want + 5), 0, int16_t(320 - want - 5), 240}));
        EXPECT_EQ(text->frame(), split->secondPane()->bounds());
        EXPECT_EQ(table->frame(), split->firstPane()->bounds());
        ASSERT_TRUE(pumpUntil([&] { return pixel(to, 130) == 0x808080 && pixel(to + 4, 130) == 0x30A050; })) << to;
        at = to;
    }
    EXPECT_STREQ(text->text()->cString(), "notes");  // the presses never went to the text view
}

TEST_F(GtkComposite, RealClickOnASelfDrawnToolbarItemFiresIt) {
    Ref<JXToolbar> bar = make<JXToolbar>();
    bar->addItem("new", "New", 11, 60);
    bar->addFlexibleSpace();
    bar->addItem("save", "Save", 12, 60);
    bar->setItemIcon(12, "save");
    bar->setAction(JXControl::Action(&noteFire));
    root->addSubview(bar, {0, 0, 360, 32});
    pass();
    EXPECT_FALSE(jx_gtk_has_control(win, bar->index()));
    // Clicks use the layout of the last paint: wait until the bar was drawn.
    // The second item sits at 360 - 8 - 60 = 292.
    ASSERT_TRUE(pumpUntil([&] { return bar->itemAt(2)->x == 292; }));
    ASSERT_TRUE(jxgui::clickAt(win, -1, 300, 16));
    ASSERT_TRUE(pumpUntil([&] { return gFired == 1; }));
    EXPECT_EQ(bar->selection(), 2);
    EXPECT_EQ(bar->nativeItemTag(bar->selection()), 12);
}

}  // namespace
