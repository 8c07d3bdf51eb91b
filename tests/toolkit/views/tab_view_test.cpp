// The tab view: attach order, tabs added before and while attached, the
// strip's action, selection bounds and resizing.
#include <gtest/gtest.h>

#include <vector>

#include "support/ControlHarness.h"
#include "toolkit/views/JXTabView.h"

using jxtest::ControlHarness;

namespace {

// Checks that a tab view's segment strip, its mounted pages and its selection stay in agreement.
// Tests build a view with withTabs, which also keeps the pages in a list, then attach it through
// the harness; until then the view has no strip and its pages have no superview. After each action
// they read back the strip's tags and each page's hidden flag, where exactly the selected page
// should be visible. Fixture tests run once per driver mode, while the TabViewModel tests use a
// bare view with no harness.
class TabViewTest : public ::testing::TestWithParam<JXTestMode> {
protected:
    // The strip stays self-drawn so presses reach it through the hit test.
    void SetUp() override { h.open(GetParam(), {JXKindSegmented}); }
    void TearDown() override { h.close(); }

    // Pages are appended, so pages[i] is the content of tab i only for the first view a test
    // builds. A second call in the same test continues the list but starts the labels again at
    // "First". n may be at most 5, the length of kLabels.
    Ref<JXTabView> withTabs(int n) {
        Ref<JXTabView> t = make<JXTabView>();
        for (int i = 0; i < n; ++i) {
            pages.push_back(make<JXView>());
            t->addTab(kLabels[i], pages.back());
        }
        return t;
    }
    // Reads each page's own flag in the order the pages were made, so {true, false, true} means
    // that only the second page shows.
    std::vector<bool> hiddenFlags() const {
        std::vector<bool> out;
        for (const auto& p : pages) out.push_back(p->isHidden());
        return out;
    }
    // Tags are listed in segment order; a strip in step with its tabs gives 0, 1, 2 and so on,
    // each tag being the tab's index.
    std::vector<int32_t> stripTags(JXTabView* t) const {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < t->strip()->count(); ++i) out.push_back(t->strip()->tagAt(i));
        return out;
    }

    static constexpr const char* kLabels[] = {"First", "Second", "Third", "Fourth", "Fifth"};
    ControlHarness h;
    // Holding references here lets a test inspect a page whether or not the view has mounted it.
    std::vector<Ref<JXView>> pages;
};

TEST_P(TabViewTest, AttachingBuildsTheStripAndMountsTabsAddedBefore) {
    Ref<JXTabView> t = withTabs(3);
    // The strip is made by attaching, so code that runs earlier must expect null here.
    EXPECT_EQ(t->strip(), nullptr);
    EXPECT_EQ(pages[0]->superview(), nullptr);  // nothing is mounted yet
    h.add(t, {0, 0, 300, 200});
    ASSERT_NE(t->strip(), nullptr);
    EXPECT_EQ(t->strip()->frame(), (JXRect{0, 0, 300, 20}));
    EXPECT_EQ(stripTags(t), (std::vector<int32_t>{0, 1, 2}));
    // EXPECT_EQ on C strings compares addresses: the strip shows the tab's own label pointer, not
    // a copy.
    EXPECT_EQ(t->strip()->labelAt(1), kLabels[1]);
    EXPECT_EQ(t->strip()->selectedSegment(), 0);
    for (const auto& p : pages) {
        EXPECT_EQ(p->superview(), t.get());
        // The strip takes the top 20 of the 200 pixels and leaves 180. Hidden pages get the full
        // frame too, so switching tabs needs no layout.
        EXPECT_EQ(p->frame(), (JXRect{0, 20, 300, 180}));
    }
    EXPECT_EQ(hiddenFlags(), (std::vector<bool>{false, true, true}));
    // The strip comes first among the subviews, then the contents in tab order.
    ASSERT_EQ(t->subviews()->count(), 4u);
    EXPECT_EQ(t->subviews()->get(0).get(), t->strip());
    EXPECT_EQ(t->subviews()->get(3).get(), pages[2].get());
}

// Attaching must use the recorded index rather than start at the first tab, for the strip and the
// pages alike.
TEST_P(TabViewTest, SelectionRecordedBeforeAttachingIsShownAtAttach) {
    Ref<JXTabView> t = withTabs(3);
    t->selectTab(2);
    h.add(t, {0, 0, 300, 200});
    EXPECT_EQ(t->strip()->selectedSegment(), 2);
    EXPECT_EQ(hiddenFlags(), (std::vector<bool>{true, true, false}));
}

TEST_P(TabViewTest, AddingATabWhileAttachedKeepsStripAndContentsInStep) {
    Ref<JXTabView> t = withTabs(3);
    h.add(t, {0, 0, 300, 200});
    t->selectTab(1);
    pages.push_back(make<JXView>());
    t->addTab("Fourth", pages.back());
    EXPECT_EQ(stripTags(t), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_STREQ(t->strip()->labelAt(3), "Fourth");
    // Adding a segment must not disturb the choice made before it: tab 1 stays selected and the
    // new page arrives hidden.
    EXPECT_EQ(t->strip()->selectedSegment(), 1);
    EXPECT_EQ(pages[3]->superview(), t.get());
    EXPECT_EQ(pages[3]->frame(), (JXRect{0, 20, 300, 180}));
    EXPECT_EQ(hiddenFlags(), (std::vector<bool>{true, false, true, true}));
    // A tab without content has a segment and nothing to mount.
    t->addTab("Empty", nullptr);
    EXPECT_EQ(t->strip()->count(), 5);
    EXPECT_EQ(t->contentAt(4), nullptr);
    // Five tabs, yet five subviews and not six: the strip and four pages, as the last tab has no
    // content. Subview positions therefore can't be used as tab indexes.
    EXPECT_EQ(t->subviews()->count(), 5u);
}

// Two tabs may share one page. The tab count grows to 2 while the page stays a single subview.
TEST_P(TabViewTest, ContentAlreadyInsideIsNotMountedTwice) {
    Ref<JXTabView> t = withTabs(1);
    h.add(t, {0, 0, 300, 200});
    t->addTab("Again", pages[0]);
    EXPECT_EQ(t->subviews()->count(), 2u);  // strip and the one content
    EXPECT_EQ(t->count(), 2);
}

TEST_P(TabViewTest, ClickOnTheStripShowsThatTab) {
    Ref<JXTabView> t = withTabs(3);
    h.add(t, {10, 10, 300, 200});
    h.show();
    h.pressIn(t->strip(), 250, 10);  // the third segment (200..299)
    EXPECT_EQ(t->selectedIndex(), 2);
    EXPECT_STREQ(t->selectedLabel(), "Third");
    EXPECT_EQ(t->selectedContent().get(), pages[2].get());
    EXPECT_EQ(hiddenFlags(), (std::vector<bool>{true, true, false}));
    // Press positions are relative to the strip: the view starts at x 10, so a window x of 5 would
    // miss it.
    h.pressIn(t->strip(), 5, 10);
    EXPECT_EQ(hiddenFlags(), (std::vector<bool>{false, true, true}));
}

// A tab chosen by the program shows at once: its content alone, and its
// segment highlighted on the strip; the strip's action does not fire.
TEST_P(TabViewTest, SelectTabWhileAttachedShowsTheTabAndItsSegment) {
    // Counts the strip's action and passes it on to the base class, so the view still switches
    // tabs as usual.
    struct Watched : JXTabView {
        int onStrips = 0;
        void onStrip(JXControl* s) override {
            ++onStrips;
            JXTabView::onStrip(s);
        }
    };
    Ref<Watched> t = make<Watched>();
    for (int i = 0; i < 3; ++i) {
        pages.push_back(make<JXView>());
        t->addTab(kLabels[i], pages.back());
    }
    h.add(t, {0, 0, 300, 200});
    h.show();
    t->selectTab(1);
    EXPECT_EQ(t->strip()->selectedSegment(), 1);
    EXPECT_EQ(hiddenFlags(), (std::vector<bool>{true, false, true}));
    // With three tabs the valid indexes are 0 to 2, so 3 is the first one past the end. A bad
    // index is ignored, not clamped: tab 1 stays selected in both the view and the strip.
    for (int32_t bad : {5, 3, -1}) {
        t->selectTab(bad);
        EXPECT_EQ(t->selectedIndex(), 1) << bad;
        EXPECT_EQ(t->strip()->selectedSegment(), 1) << bad;
    }
    EXPECT_TRUE(t->isTabVisible(1));
    EXPECT_FALSE(t->isTabVisible(0));
    // The strip and the contents agree after a user's choice, too.
    h.pressIn(t->strip(), 250, 10);
    EXPECT_EQ(t->onStrips, 1);
    t->selectTab(0);
    // The count stays at the 1 left by the press, since selectTab updates the strip without
    // raising its action.
    EXPECT_EQ(t->onStrips, 1);
    EXPECT_EQ(t->strip()->selectedSegment(), 0);
    EXPECT_EQ(hiddenFlags(), (std::vector<bool>{false, true, true}));
    // Unattached, it only records the choice (shown at attach, see above).
    Ref<JXTabView> loose = withTabs(2);
    loose->selectTab(1);
    EXPECT_EQ(loose->selectedIndex(), 1);
    EXPECT_EQ(loose->strip(), nullptr);
}

TEST_P(TabViewTest, ResizingSizesStripAndEveryContent) {
    Ref<JXTabView> t = withTabs(3);
    h.add(t, {0, 0, 300, 200});
    t->setFrame({0, 0, 400, 250});
    // The arguments are the old width and height, then the new ones. The new size leaves 250 - 20
    // = 230 pixels for each page, hidden ones included.
    t->resizeSubviews(300, 200, 400, 250);
    EXPECT_EQ(t->strip()->frame(), (JXRect{0, 0, 400, 20}));
    for (const auto& p : pages) EXPECT_EQ(p->frame(), (JXRect{0, 20, 400, 230}));
    EXPECT_EQ(hiddenFlags(), (std::vector<bool>{false, true, true}));
}

INSTANTIATE_TEST_SUITE_P(Modes, TabViewTest, jxtest::kAllModes, jxtest::modeName);

TEST(TabViewModel, EmptyAndOutOfRangeAnswers) {
    Ref<JXTabView> t = make<JXTabView>();
    EXPECT_EQ(t->count(), 0);
    // An empty view answers index 0, not -1, so the index alone does not prove that a tab exists;
    // count or tabAt tells.
    EXPECT_EQ(t->selectedIndex(), 0);
    EXPECT_STREQ(t->selectedLabel(), "");
    EXPECT_EQ(t->selectedContent(), nullptr);
    t->selectTab(0);  // no tab to select
    EXPECT_EQ(t->selectedIndex(), 0);
    EXPECT_EQ(t->tabAt(0), nullptr);
    EXPECT_STREQ(t->labelAt(3), "");
    EXPECT_EQ(t->contentAt(-1), nullptr);
    const char* label = "Kept";
    t->addTab(label, nullptr);
    // Since the pointer is stored as it is, the caller's string has to live as long as the label
    // may be read.
    EXPECT_EQ(t->labelAt(0), label);  // the very pointer handed in
    EXPECT_STREQ(t->description()->cString(), "<JXTabView>(0, 20)");
}

TEST(TabViewModel, CreatableByName) {
    Ref<String> name = String::withCString("JXTabView");
    Ref<Object> o = Ref<Object>::adopt(_wqc_class_new(name));
    // The cast shows that the name produced this very class, not merely some object.
    ASSERT_NE(jxCast<JXTabView>(o.get()), nullptr);
}

}  // namespace
