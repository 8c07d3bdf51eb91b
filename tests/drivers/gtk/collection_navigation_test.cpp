// The collection view and the navigation controller in a real GTK window,
// driven by real pointer input (xdotool) under Xvfb: a click on a tile
// selects it and the selection shows in the window's pixels; a click on the
// navigation bar's back area pops to the previous form, whose pixels show.
#include <gtest/gtest.h>

#include "bridge-gtk/jx_gtk.h"
#include "support/GtkInput.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/views/JXCollectionView.h"
#include "toolkit/views/JXNavigationController.h"

using jxgui::clickAt;
using jxgui::pumpUntil;

namespace {

int fires = 0;
void noteFire(JXControl*) { ++fires; }

// A view filled with one colour, for a backdrop and for the forms.
struct Fill : JXView {
    uint8_t r = 255, g = 255, b = 255;
    void drawRect(JXGraphics* gr, JXRect) override { gr->fillRectRGB(bounds(), r, g, b); }
};
Ref<Fill> fill(uint8_t r, uint8_t g, uint8_t b) {
    Ref<Fill> f = make<Fill>();
    f->r = r, f->g = g, f->b = b;
    return f;
}

uint32_t pixel(JXWindow* w, int32_t x, int32_t y) {
    Ref<JXImage> img = w->snapshot(nullptr);
    if (!img || x >= img->width() || y >= img->height()) return 0xFFFFFFFFu;
    return img->pixels()[size_t(y) * size_t(img->width()) + size_t(x)] & 0xFFFFFFu;
}

class GtkContainers : public ::testing::Test {
protected:
    void SetUp() override {
        fires = 0;
        app = make<JXApplication>();
        ASSERT_TRUE(app->boot()) << "no display";
        gApp = app;
        window = make<JXWindow>();
        root = fill(255, 255, 255);
        window->open("containers", JXRect{0, 0, 400, 300}, root);
        app->addWindow(window);
        win = window->handle();
        ASSERT_GT(win, 0);
    }
    void TearDown() override {
        window = nullptr;
        root = nullptr;
        gApp = nullptr;
        app = nullptr;
        gDriver = nullptr;
    }
    // Runs display passes until the window's pixel at (x, y) is rgb.
    bool showsAt(int32_t x, int32_t y, uint32_t rgb) {
        return pumpUntil([&] {
            window->displayAll();
            return pixel(window, x, y) == rgb;
        });
    }
    Ref<JXApplication> app;
    Ref<JXWindow> window;
    Ref<Fill> root;
    int32_t win = 0;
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
    EXPECT_TRUE(showsAt(sx, sy, jxPenColor(JX_PEN_SELECT) & 0xFFFFFF));
    // A click in the gap after it clears the selection without firing.
    ASSERT_TRUE(clickAt(win, -1, 20 + 160, 20 + 50));
    ASSERT_TRUE(pumpUntil([&] { return cv->selectionCount() == 0; }));
    EXPECT_EQ(fires, 1);
    EXPECT_TRUE(showsAt(sx, sy, 0xFFFFFF));
}

TEST_F(GtkContainers, RealClickOnTheBackBarPops) {
    Ref<JXNavigationController> nav = make<JXNavigationController>();
    root->addSubview(nav, JXRect{30, 10, 340, 280});
    Ref<Fill> home = fill(200, 40, 40), detail = fill(40, 40, 200);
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
