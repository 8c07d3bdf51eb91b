// The navigation view: equal panes made at attachment, the minimum pane
// width, counts raised and lowered, and resizing.
#include <gtest/gtest.h>

#include <vector>

#include "support/ControlHarness.h"
#include "toolkit/views/JXNavigationView.h"

using jxtest::ControlHarness;

namespace {

std::vector<JXRect> paneFrames(JXNavigationView* nv, int32_t n) {
    std::vector<JXRect> out;
    for (int32_t i = 0; i < n; ++i) {
        Ref<JXView> p = nv->paneAt(i);
        out.push_back(p ? p->frame() : JXRect{-1, -1, -1, -1});
    }
    return out;
}

class NavigationViewTest : public ::testing::Test {
protected:
    void SetUp() override { h.open(JXTestMode::Gtk); }
    void TearDown() override { h.close(); }
    ControlHarness h;
};

TEST_F(NavigationViewTest, PanesShareTheWidthAtLeastSixtyEach) {
    struct Case {
        int16_t w;
        int32_t count;
        std::vector<JXRect> frames;
    } cases[] = {
        {300, 2, {{0, 0, 150, 200}, {150, 0, 150, 200}}},
        {301, 2, {{0, 0, 150, 200}, {150, 0, 150, 200}}},
        {200, 5, {{0, 0, 60, 200}, {60, 0, 60, 200}, {120, 0, 60, 200}, {180, 0, 60, 200}, {240, 0, 60, 200}}},
        {300, 1, {{0, 0, 300, 200}}},
    };
    for (const Case& c : cases) {
        Ref<JXNavigationView> nv = h.add(make<JXNavigationView>(), {10, 10, c.w, 200});
        if (c.count != 2) nv->setPaneCount(c.count);
        EXPECT_EQ(nv->count(), c.count);
        EXPECT_EQ(paneFrames(nv, c.count), c.frames) << c.w << " / " << c.count;
        nv->removeFromSuperview();
    }
}

TEST_F(NavigationViewTest, LoweringTheCountKeepsTheExtraPanesToTheRight) {
    Ref<JXNavigationView> nv = h.add(make<JXNavigationView>(), {0, 0, 300, 120});
    nv->setPaneCount(3);
    Ref<JXView> third = nv->paneAt(2);
    nv->setPaneCount(1);
    EXPECT_EQ(nv->count(), 1);
    EXPECT_EQ(paneFrames(nv, 3),
              (std::vector<JXRect>{{0, 0, 300, 120}, {300, 0, 300, 120}, {600, 0, 300, 120}}));
    EXPECT_EQ(nv->paneAt(2).get(), third.get());
    EXPECT_EQ(nv->paneAt(-1).get(), nv->paneAt(0).get());
    EXPECT_FALSE(nv->paneAt(7));
    EXPECT_EQ(nv->subviews()->count(), 3u);
    for (int32_t n : {0, -3}) {
        nv->setPaneCount(n);
        EXPECT_EQ(nv->count(), 1) << n;
    }
}

TEST_F(NavigationViewTest, UnattachedViewHasNoPanesUntilAttached) {
    Ref<JXNavigationView> nv = make<JXNavigationView>();
    nv->setPaneCount(3);
    EXPECT_FALSE(nv->paneAt(0));
    h.add(nv, JXRect{0, 0, 240, 50});
    EXPECT_EQ(paneFrames(nv, 3), (std::vector<JXRect>{{0, 0, 80, 50}, {80, 0, 80, 50}, {160, 0, 80, 50}}));
}

// A resize places the panes again; what lies inside a pane stays put.
TEST_F(NavigationViewTest, ResizeLaysOutPanesButNotTheirContent) {
    Ref<JXNavigationView> nv = h.add(make<JXNavigationView>(), {0, 0, 300, 200});
    Ref<JXView> inside = make<JXView>();
    nv->paneAt(1)->addSubview(inside, JXRect{5, 5, 100, 100});
    nv->setFrame(JXRect{0, 0, 400, 100});
    nv->resizeSubviews(300, 200, 400, 100);
    EXPECT_EQ(paneFrames(nv, 2), (std::vector<JXRect>{{0, 0, 200, 100}, {200, 0, 200, 100}}));
    EXPECT_EQ(inside->frame(), (JXRect{5, 5, 100, 100}));
}

TEST(NavigationViewClass, MadeByNameWithTwoPanes) {
    Ref<Object> o = Ref<Object>::adopt(_wqc_class_new(String::withCString("JXNavigationView")));
    auto* nv = jxCast<JXNavigationView>(o.get());
    ASSERT_TRUE(nv);
    EXPECT_EQ(nv->count(), 2);
    EXPECT_EQ(nv->kind(), JXKindView);
}

}  // namespace
