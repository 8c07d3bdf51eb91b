// The collection view and the navigation controller in a real GTK window,
// driven by real pointer input (xdotool) under Xvfb: a click on a tile
// selects it and the selection shows in the window's pixels; a click on the
// navigation bar's back area pops to the previous form, whose pixels show.
#include <gtest/gtest.h>

#include "bridge-gtk/jx_gtk.h"
#include "support/GtkInput.h"
#include "support/GtkWindowTest.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/views/JXCollectionView.h"
#include "toolkit/views/JXNavigationController.h"

using jxgui::clickAt;
using jxgui::pumpUntil;

namespace {

int fires = 0;
void noteFire(JXControl*) { ++fires; }

using jxgui::swatch;

class GtkContainers : public jxgui::GtkWindowTest<> {
protected:
    GtkContainers() : GtkWindowTest("containers", 400, 300) {}
    void SetUp() override {
        fires = 0;
        GtkWindowTest::SetUp();
    }
    // Runs display passes until the window's pixel at (x, y) is rgb.
    bool showsAt(int32_t x, int32_t y, int rgb) {
        return pumpUntil([&] {
            pass();
            return pixel(x, y) == rgb;
        });
    }
};

TEST_F(GtkContainers, RealClickOnATileSelectsItAndShowsTheSelection) {
    Ref<JXCollectionView> cv = make<JXCollectionView>();
    for (const char* s : {"one", "two", "three", "four", "five"}) cv->addItem(nullptr, s);
    cv->setAction(JXControl::Action(&noteFire));
    root->addSubview(cv, JXRect{20, 20, 360, 260});
    // Item 1's cell is (92, 12, 64, 64) in the view: its left strip beside
    // the tile shows the selection colour once selected.
    const int32_t sx = 20 + 92 + 3, sy = 20 + 12 + 30;
    ASSERT_TRUE(showsAt(sx, sy, 0xFFFFFF));
    ASSERT_TRUE(clickAt(win, -1, 20 + 92 + 32, 20 + 12 + 20));
    ASSERT_TRUE(pumpUntil([&] { return cv->isSelected(1); }));
    EXPECT_EQ(cv->selectionCount(), 1);
    EXPECT_EQ(fires, 1);
    EXPECT_TRUE(showsAt(sx, sy, int(jxPenColor(JX_PEN_SELECT) & 0xFFFFFF)));
    // A click in the gap after it clears the selection without firing.
    ASSERT_TRUE(clickAt(win, -1, 20 + 160, 20 + 50));
    ASSERT_TRUE(pumpUntil([&] { return cv->selectionCount() == 0; }));
    EXPECT_EQ(fires, 1);
    EXPECT_TRUE(showsAt(sx, sy, 0xFFFFFF));
}

TEST_F(GtkContainers, RealClickOnTheBackBarPops) {
    Ref<JXNavigationController> nav = make<JXNavigationController>();
    root->addSubview(nav, JXRect{30, 10, 340, 280});
    Ref<jxgui::Swatch> home = swatch(0xC82828), detail = swatch(0x2828C8);
    nav->push("Home", home);
    nav->push("Detail", detail);
    const int32_t cx = 30 + 170, cy = 10 + 150;  // inside the content area
    ASSERT_TRUE(showsAt(cx, cy, 0x2828C8));
    ASSERT_TRUE(clickAt(win, -1, 30 + 20, 10 + 14));
    ASSERT_TRUE(pumpUntil([&] { return nav->depth() == 1; }));
    EXPECT_STREQ(nav->topTitle(), "Home");
    EXPECT_TRUE(showsAt(cx, cy, 0xC82828));
}

}  // namespace
