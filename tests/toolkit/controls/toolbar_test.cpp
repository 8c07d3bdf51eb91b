// The toolbar: placement with fixed and flexible spaces and overflow, the
// hit test and clicks, native reports, and the self-drawn look.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "support/ControlHarness.h"
#include "toolkit/controls/JXToolbar.h"
#include "toolkit/core/JXImage.h"

using jxtest::ActionCounter;
using jxtest::ControlHarness;

namespace {

// Entries written as a string: 'I' an item of natWidth 48, 'W' one of 100,
// 'S' a fixed space, 'F' a flexible space, '|' a separator. Item tags count from 1.
Ref<JXToolbar> toolbarOf(const char* spec) {
    Ref<JXToolbar> t = make<JXToolbar>();
    // Tags count items alone, while indexes count every entry. In "I|I" the second item has tag 2
    // and index 2, but in "IS|FI" it has tag 2 and index 4.
    int32_t tag = 1;
    for (const char* p = spec; *p; ++p) {
        // A character outside the five known ones adds nothing, so a typo in a spec shifts the
        // later indexes without an error.
        switch (*p) {
            case 'I': t->addItem("id", "Item", tag++, 48); break;
            case 'W': t->addItem("id", "Wide", tag++, 100); break;
            case 'S': t->addSpace(); break;
            case 'F': t->addFlexibleSpace(); break;
            case '|': t->addSeparator(); break;
        }
    }
    return t;
}

// (x, w) of every entry, with (-1, -1) for an overflowed one.
std::vector<std::pair<int16_t, int16_t>> placed(JXToolbar* t) {
    std::vector<std::pair<int16_t, int16_t>> out;
    for (int32_t i = 0; i < t->count(); ++i) {
        Ref<JXToolbarItem> it = t->itemAt(i);
        // The visible flag has to be checked first, because a hidden entry still carries the x and
        // w of its last placement.
        out.push_back(it->visible ? std::pair<int16_t, int16_t>{it->x, it->w} : std::pair<int16_t, int16_t>{-1, -1});
    }
    return out;
}

TEST(ToolbarLayout, FixedAndFlexibleSpacesAndOverflow) {
    // Positions follow from an inset of 8 and a gap of 6. In "IFI" at 200 the items take 96, the
    // gaps 12 and the insets 16, which leaves 76 for the flexible space. In "IIII" at 150 the
    // third item would end at 116 + 48 = 164, past the limit of 142, so it is hidden.
    struct Case {
        const char* spec;
        int16_t width;
        std::vector<std::pair<int16_t, int16_t>> placed;
        int32_t overflow;
    } cases[] = {
        {"ISI", 200, {{8, 48}, {62, 16}, {84, 48}}, 0},
        {"IFI", 200, {{8, 48}, {62, 76}, {144, 48}}, 0},  // the second item ends at the right inset
        {"IIII", 150, {{8, 48}, {62, 48}, {-1, -1}, {-1, -1}}, 2},
        {"IW|", 120, {{8, 48}, {-1, -1}, {62, 2}}, 1},  // a later, narrower entry takes the room
        {"IFIFI", 203, {{8, 48}, {62, 9}, {77, 48}, {131, 9}, {146, 48}}, 0},  // 19 / 2: one pixel left over
        {"WWFW", 200, {{8, 100}, {114, 100}, {220, 0}, {226, 100}}, 0},  // a flexible space never overflows
        {"II", 10, {{-1, -1}, {-1, -1}}, 2},  // narrower than the insets
        {"FI", 10, {{8, 0}, {14, 48}}, 0},
        {"", 100, {}, 0},
    };
    // Two rows are too narrow yet hide nothing, and both contain a flexible space. It shrinks to 0
    // and the other entries keep their widths, so "WWFW" in 200 runs on to 326.
    for (const Case& c : cases) {
        Ref<JXToolbar> t = toolbarOf(c.spec);
        t->layout(c.width);
        EXPECT_EQ(placed(t), c.placed) << c.spec << " in " << c.width;
        EXPECT_EQ(t->overflow(), c.overflow) << c.spec << " in " << c.width;
    }
}

TEST(ToolbarLayout, OverflowedEntriesKeepTheirLastPlace) {
    Ref<JXToolbar> t = toolbarOf("II");
    t->layout(200);
    // At 100 the right limit is 92, and the second item would end at 62 + 48 = 110.
    t->layout(100);  // the second no longer fits
    Ref<JXToolbarItem> second = t->itemAt(1);
    EXPECT_FALSE(second->visible);
    EXPECT_EQ(second->x, 62);
    EXPECT_EQ(second->w, 48);
    // 70 lies inside the stale span 62..109, so a hit test that looked at x and w alone would
    // return 1 here.
    EXPECT_EQ(t->itemAtLocalX(70), -1);  // hidden items are never hit
}

TEST(ToolbarLayout, HitTestFindsOnlyVisibleItems) {
    Ref<JXToolbar> t = toolbarOf("IS|FI");
    // The flexible space gets 200 - 16 insets - 24 gaps - 114 for the other entries = 46, so it
    // covers 92..137 and the last item starts at 144.
    t->layout(200);
    // Items at 8 (48) and 144 (48); space at 62, separator at 84, flexible at 92.
    const std::pair<int16_t, int32_t> cases[] = {{7, -1}, {8, 0}, {55, 0}, {56, -1}, {70, -1}, {84, -1},
                                                 {100, -1}, {144, 4}, {191, 4}, {192, -1}};
    // Results are entry indexes, not tags, so the second item answers 4. Spans are half-open: the
    // first item covers 8 to 55, and 56 already misses.
    for (auto [lx, want] : cases) EXPECT_EQ(t->itemAtLocalX(lx), want) << lx;
}

TEST(ToolbarModel, EntriesNativeGettersAndClear) {
    Ref<JXToolbar> t = make<JXToolbar>();
    EXPECT_EQ(t->count(), 0);
    EXPECT_EQ(t->selection(), -1);
    EXPECT_EQ(t->overflow(), 0);
    EXPECT_EQ(t->kind(), JXKindToolbar);
    // The pointers are kept in variables so that the checks below can compare addresses rather
    // than text. The toolbar hands back the same pointers, so the strings must outlive its use of
    // them.
    const char* ident = "open";
    const char* label = "Open";
    t->addItem(ident, label, 5, 60);
    t->addSpace();
    t->addFlexibleSpace();
    t->addSeparator();
    // A null label is accepted and reads back as an empty string, so callers of the getter need no
    // null check.
    t->addItem(nullptr, nullptr, 7, 30);
    EXPECT_EQ(t->nativeItemCount(), 5);
    const int32_t types[] = {JXTB_ITEM, JXTB_SPACE, JXTB_FLEX, JXTB_SEP, JXTB_ITEM};
    const int16_t widths[] = {60, 16, 0, 2, 30};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(t->nativeItemType(i), types[i]) << i;
        EXPECT_EQ(t->itemAt(i)->natWidth, widths[i]) << i;
    }
    EXPECT_EQ(t->nativeItemIdent(0), ident);  // the pointers handed in
    EXPECT_EQ(t->nativeItemLabel(0), label);
    EXPECT_STREQ(t->nativeItemLabel(4), "");
    EXPECT_STREQ(t->nativeItemIcon(0), "");
    EXPECT_EQ(t->nativeItemTag(4), 7);
    EXPECT_EQ(t->nativeItemTag(1), 0);
    EXPECT_EQ(t->nativeItemImage(0), nullptr);
    // Outside the entries.
    EXPECT_EQ(t->itemAt(5), nullptr);
    // An index outside the entries gives a neutral answer instead of failing: -1 for the type and
    // an empty string for the label.
    EXPECT_EQ(t->nativeItemType(-1), -1);
    EXPECT_STREQ(t->nativeItemLabel(9), "");

    // Icons and images are assigned by tag, not by index: tag 5 is entry 0 and tag 7 is entry 4.
    t->setItemIcon(5, "save");
    EXPECT_STREQ(t->nativeItemIcon(0), "save");
    Ref<JXImage> img = JXImage::make(4, 4);
    t->setItemImage(7, img);
    EXPECT_EQ(t->nativeItemImage(4).get(), img.get());
    t->setItemImage(7, nullptr);
    EXPECT_EQ(t->nativeItemImage(4), nullptr);

}

TEST(ToolbarModel, ClearKeepsTheOverflowUntilTheNextLayout) {
    Ref<JXToolbar> t = toolbarOf("IIII");
    t->layout(150);
    EXPECT_EQ(t->overflow(), 2);
    // The argument is a tag, so 2 selects the second item, which is index 1, although this layout
    // has room for just two of the four.
    t->applyNativeItemClick(2);
    EXPECT_EQ(t->selection(), 1);
    t->clear();
    EXPECT_EQ(t->count(), 0);
    EXPECT_EQ(t->selection(), -1);
    EXPECT_EQ(t->overflow(), 2);
    // Overflow is counted during layout, so laying out the empty bar is what brings it back to 0.
    t->layout(150);
    EXPECT_EQ(t->overflow(), 0);
}

TEST(ToolbarModel, FixedSpaceWidthIsReadWhenTheSpaceIsAdded) {
    Ref<JXToolbar> t = make<JXToolbar>();
    // The positions expected in the layout tests rest on these defaults: an item of 48 at 8 puts
    // the next entry at 8 + 48 + 6 = 62.
    EXPECT_EQ(t->inset(), 8);
    EXPECT_EQ(t->spacing(), 6);
    EXPECT_EQ(t->fixedSpaceWidth(), 16);
    EXPECT_EQ(JXToolbar::tbSlen("abc"), 3);
    EXPECT_EQ(JXToolbar::tbSlen(""), 0);
    // Null counts as an empty string here.
    EXPECT_EQ(JXToolbar::tbSlen(nullptr), 0);
    EXPECT_STREQ(t->description()->cString(), "<JXToolbar>(8, 6, 16, -1, 0)");
}

TEST(ToolbarModel, NativeItemClickSelectsTheFirstEntryWithTheTag) {
    Ref<JXToolbar> t = make<JXToolbar>();
    t->addItem("a", "A", 5, 48);
    t->addItem("b", "B", 7, 48);
    t->addItem("c", "C", 7, 48);
    t->addSpace();
    Ref<ActionCounter> target = make<ActionCounter>();
    t->setAction(target->action());
    // Two items share tag 7, and the lower index wins.
    t->applyNativeItemClick(7);
    EXPECT_EQ(t->selection(), 1);
    t->applyNativeItemClick(5);
    EXPECT_EQ(t->selection(), 0);
    // No entry has tag 9, so the previous selection stays rather than being reset to -1.
    t->applyNativeItemClick(9);
    EXPECT_EQ(t->selection(), 0);
    // A space has tag 0 and the search covers all entries, so 0 finds the space at index 3.
    t->applyNativeItemClick(0);
    EXPECT_EQ(t->selection(), 3);
    // This path changes the selection without sending the action, whereas a click on a self-drawn
    // bar does both.
    EXPECT_EQ(target->fired, 0);
}

TEST(ToolbarModel, CreatableByName) {
    Ref<String> name = String::withCString("JXToolbar");
    // The object is created from its class name at run time, and the cast then confirms that it
    // really is a toolbar.
    Ref<Object> o = Ref<Object>::adopt(_wqc_class_new(name));
    EXPECT_NE(jxCast<JXToolbar>(o.get()), nullptr);
}

class ToolbarTest : public ::testing::TestWithParam<JXTestMode> {
protected:
    // Needed for the loops below as well: a failed ASSERT returns before the close at the end of
    // the row.
    void TearDown() override { h.close(); }
    ControlHarness h;
};

TEST_P(ToolbarTest, ClicksOnItemsSelectAndFireElsewhereNothing) {
    struct Case {
        const char* what;
        bool enabled;
        // The items cover 8..55 and 144..191. In the row {150, 100} the second click lands in the
        // flexible space, so the selection stays at 4 and the count at 1.
        std::vector<int16_t> clicksX;  // toolbar-relative; layout of "IS|FI" at 200
        int32_t selection;
        int fired;
    } cases[] = {
        {"first item", true, {20}, 0, 1},
        {"last item", true, {150}, 4, 1},
        {"space, separator, flexible space, inset", true, {70, 84, 100, 2, 195}, -1, 0},
        {"item then empty space keeps the item", true, {150, 100}, 4, 1},
        {"disabled", false, {20}, -1, 0},
    };
    for (const Case& c : cases) {
        h.open(GetParam(), {JXKindToolbar});
        Ref<ActionCounter> target = make<ActionCounter>();
        Ref<JXToolbar> t = h.add(toolbarOf("IS|FI"), {10, 20, 200, 32});
        t->setAction(target->action());
        t->setEnabled(c.enabled);
        h.show();  // the paint lays out
        // No native control may exist here, otherwise the clicks would not exercise the toolbar's
        // own hit test.
        ASSERT_EQ(h.control(t), nullptr);
        for (int16_t x : c.clicksX) h.pressIn(t, x, 16);
        EXPECT_EQ(t->selection(), c.selection) << c.what;
        EXPECT_EQ(target->fired, c.fired) << c.what;
        // The sender is checked just for rows that fire, since without a call there is none to
        // compare.
        if (c.fired) {
            EXPECT_EQ(target->last, t.get());
        }
        h.close();
    }
}

// Icons go above the labels from 40 pixels of height on, beside them below.
TEST_P(ToolbarTest, TallBarsPutIconsAboveTheirLabels) {
    struct Case {
        int16_t height;
        const char* icon;
        // "Save" is 24 wide, so centring it in a 48-wide cell adds 12. Beside an icon it starts 26
        // into the cell, and 6 when the icon name is unknown. Above or without an icon the rows
        // differ: under an icon the label sits at height - 16, otherwise at (height - 12) / 2
        // rounded down, which gives 13 for 39.
        std::tuple<int16_t, int16_t> text;  // label position, toolbar-relative
        // Judged by the number of drawing calls. One item without art takes 7: the background, the
        // cell, four border lines and the label.
        bool drawsIcon;
    } cases[] = {
        {40, "save", {8 + (48 - 24) / 2, 24}, true},
        {39, "save", {8 + 26, 13}, true},
        {40, "", {8 + 12, 14}, false},
        {32, "no-such-icon", {8 + 6, 10}, false},
    };
    for (const Case& c : cases) {
        h.open(GetParam(), {JXKindToolbar});
        Ref<JXToolbar> t = make<JXToolbar>();
        t->addItem("s", "Save", 3, 48);
        t->setItemIcon(3, c.icon);
        h.add(t, {0, 0, 200, c.height});
        h.show();
        auto texts = h.drawnBy(t, JXTestGraphics::DrawText);
        ASSERT_EQ(texts.size(), 1u) << c.height;
        EXPECT_EQ(texts[0].text, "Save");
        EXPECT_EQ(std::make_tuple(texts[0].r.x, texts[0].r.y), c.text) << c.height << " " << c.icon;
        // Anything beyond background, cell, border and label is the icon's art.
        EXPECT_EQ(h.drawnBy(t).size() > 7, c.drawsIcon) << c.height << " " << c.icon;
        h.close();
    }
}

TEST_P(ToolbarTest, DrawsCellsBordersSeparatorsAndTheSelection) {
    h.open(GetParam(), {JXKindToolbar});
    Ref<JXToolbar> t = h.add(toolbarOf("I|I"), {0, 0, 200, 30});
    // The selection is made before the first paint, so a single paint shows a plain cell and a
    // selected one.
    t->applyNativeItemClick(2);
    h.show();
    std::vector<std::pair<JXRect, int32_t>> fills;
    // Rectangle and pen are collected in drawing order, so the comparison also fixes the order: a
    // cell is filled before its border, or the fill would cover the lines.
    for (const auto& c : h.drawnBy(t, JXTestGraphics::FillRect)) fills.push_back({c.r, c.pen});
    // Cells leave 2 pixels above and below, so a bar 30 high gives them 26. The far border lines
    // sit on the last pixel: 8 + 48 - 1 = 55 and 2 + 26 - 1 = 27. The separator takes up 2 pixels
    // in the layout but is drawn 1 wide.
    const std::vector<std::pair<JXRect, int32_t>> want = {
        {{0, 0, 200, 30}, 8},
        {{8, 2, 48, 26}, 0}, {{8, 2, 48, 1}, 9}, {{8, 27, 48, 1}, 9}, {{8, 2, 1, 26}, 9}, {{55, 2, 1, 26}, 9},
        {{62, 4, 1, 22}, 9},
        {{70, 2, 48, 26}, JX_PEN_SELECT}, {{70, 2, 48, 1}, 9}, {{70, 27, 48, 1}, 9}, {{70, 2, 1, 26}, 9},
        {{117, 2, 1, 26}, 9},
    };
    EXPECT_EQ(fills, want);
}

// The clicked item stays selected until the application clears it, which
// repaints the bar without any cell in the selection colour.
TEST_P(ToolbarTest, ClearSelectionUnselectsAndRepaints) {
    h.open(GetParam(), {JXKindToolbar});
    Ref<JXToolbar> t = h.add(toolbarOf("I|I"), {0, 0, 200, 30});
    // The first paint lays out the bar; before it the items have no places to click on.
    h.show();
    h.pressIn(t, 80, 15);
    ASSERT_EQ(t->selection(), 2);
    // This paint uses up the repaint caused by the click, so the dirty flag checked below can come
    // from clearSelection alone.
    h.show();
    ASSERT_FALSE(h.window->tree()->isDirty());
    t->clearSelection();
    EXPECT_EQ(t->selection(), -1);
    EXPECT_TRUE(h.window->tree()->isDirty());  // asks for its repaint
    h.show();
    const auto fills = h.drawnBy(t, JXTestGraphics::FillRect);
    // Without any fills the loop below would pass without checking anything.
    ASSERT_FALSE(fills.empty());
    for (const auto& c : fills) EXPECT_NE(c.pen, JX_PEN_SELECT);
}

TEST_P(ToolbarTest, ImageIsDrawnScaledIntoTheIconSquare) {
    h.open(GetParam(), {JXKindToolbar});
    Ref<JXToolbar> t = make<JXToolbar>();
    t->addItem("p", "Pic", 4, 48);
    Ref<JXImage> img = JXImage::make(32, 32);
    t->setItemImage(4, img);
    // The icon is set after the image, so the image wins by its kind and not by being the latest.
    t->setItemIcon(4, "save");  // the image wins over the icon
    h.add(t, {0, 0, 200, 48});
    h.show();
    auto pix = h.drawnBy(t, JXTestGraphics::DrawPixels);
    ASSERT_EQ(pix.size(), 1u);
    EXPECT_EQ(pix[0].src, (JXRect{0, 0, 32, 32}));
    // The whole 32 x 32 image is scaled to 16 x 16 and centred in the cell: (48 - 16) / 2 = 16
    // from its left edge.
    EXPECT_EQ(pix[0].r, (JXRect{8 + 16, 6, 16, 16}));
    auto texts = h.drawnBy(t, JXTestGraphics::DrawText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].r.y, 48 - 16);
}

// Runs each TEST_P above once for every mode in kAllModes, with modeName supplying the suffix of
// the test name.
INSTANTIATE_TEST_SUITE_P(Modes, ToolbarTest, jxtest::kAllModes, jxtest::modeName);

}  // namespace
