// One real GTK window for a GUI test case: the application booted on the
// case's own Xvfb, a window of the case's size whose content view is a flat
// colour (or the fixture's own view), torn down so the next case starts
// from nothing. Colours are read back from the window's snapshot.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXControl.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/core/JXImage.h"
#include "toolkit/core/JXWindow.h"

namespace jxgui {

// A view filled with one colour (0xRRGGBB).
struct Swatch : JXView {
    int32_t rgb = 0xFFFFFF;
    void drawRect(JXGraphics* g, JXRect) override {
        g->fillRectRGB(bounds(), (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
    }
};

inline Ref<Swatch> swatch(int32_t rgb) {
    Ref<Swatch> s = make<Swatch>();
    s->rgb = rgb;
    return s;
}

// The colour (0xRRGGBB) at window point (x, y); -1 outside the picture or
// when the window gives no snapshot.
inline int windowPixel(JXWindow* w, int32_t x, int32_t y) {
    Ref<JXImage> img = w->snapshot(nullptr);
    if (!img || x < 0 || y < 0 || x >= img->width() || y >= img->height()) return -1;
    return int(img->pixels()[size_t(y) * size_t(img->width()) + size_t(x)] & 0xFFFFFF);
}

// Root is the content view's class; a fixture may set `root` before calling
// SetUp to show a view of its own making. The title names the window (and the
// case in a failing screenshot).
template <class Root = Swatch>
class GtkWindowTest : public ::testing::Test {
protected:
    GtkWindowTest(const char* title, int16_t w, int16_t h) : title_(title), w_(w), h_(h) {}

    void SetUp() override {
        app = make<JXApplication>();
        ASSERT_TRUE(app->boot()) << "no display";
        gApp = app;
        window = make<JXWindow>();
        if (!root) root = make<Root>();
        window->open(title_, JXRect{0, 0, w_, h_}, root);
        app->addWindow(window);
        win = window->handle();
        ASSERT_GT(win, 0);
    }
    void TearDown() override {
        gEventTap = nullptr;
        window = nullptr;
        root = nullptr;
        gApp = nullptr;
        app = nullptr;
        gDriver = nullptr;
    }
    // The display pass a running application makes after a change.
    void pass() { window->displayAll(); }
    // A new V added to the content view at f; a control gets the title and
    // the action, when given.
    template <class V>
    Ref<V> add(JXRect f, const char* title = nullptr, JXControl::Action action = JXControl::Action()) {
        Ref<V> v = make<V>();
        root->addSubview(v, f);
        if constexpr (std::is_base_of_v<JXControl, V>) {
            if (title) v->setTitle(title);
            if (action.isLive()) v->setAction(action);
        }
        return v;
    }
    int pixel(int32_t x, int32_t y) { return windowPixel(window, x, y); }

    Ref<JXApplication> app;
    Ref<JXWindow> window;
    Ref<Root> root;
    int32_t win = 0;

private:
    const char* title_;
    int16_t w_, h_;
};

}  // namespace jxgui
