// OpenGL views in a real window: the realize pass gives a GL view its GL area,
// what it renders reads back, what it made keeps drawing once the menu bar
// appears, and a real click on it reaches its mouseDown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "bridge-gtk/jx_gtk_menus.h"
#include "drivers/gtk/JXGtkDriver.h"
#include "support/GLTriangle.h"
#include "support/GtkInput.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXGLView.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/core/JXPlatform.h"
#include "toolkit/core/JXWindow.h"

namespace {

struct Backdrop : JXView {
    void drawRect(JXGraphics* gr, JXRect) override { gr->fillRectRGB(bounds(), 255, 255, 255); }
};

struct ClickGL : JXGLView {
    int presses = 0;
    void mouseDown(JXEvent*) override { ++presses; }
};

struct Pad : JXView {
    int presses = 0;
    void mouseDown(JXEvent*) override { ++presses; }
};

TEST(GLView, RendersThroughTheRealizePassAndReadsBack) {
    gDriver = JXPlatform::driver();
    ASSERT_TRUE(gDriver);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(gDriver->boot(&w, &h));
    Ref<JXWindow> window = make<JXWindow>();
    Ref<Backdrop> root = make<Backdrop>();
    Ref<JXGLView> gl = make<JXGLView>();
    window->open("GL", JXRect{0, 0, 200, 120}, root);
    root->addSubview(gl, JXRect{20, 10, 64, 48});
    ASSERT_TRUE(gl->makeGL());
    using ClearColor = void (*)(float, float, float, float);
    using Clear = void (*)(unsigned);
    auto clearColor = reinterpret_cast<ClearColor>(gDriver->glProc("glClearColor"));
    auto clear = reinterpret_cast<Clear>(gDriver->glProc("glClear"));
    ASSERT_TRUE(clearColor && clear);
    clearColor(1, 0, 0, 1);
    clear(0x4000);  // the colour buffer
    gl->presentGL();
    Ref<JXImage> img = gl->snapshot();
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width(), 64);
    EXPECT_EQ(img->pixels()[0], 0xFFFF0000u);
    window->close();
    // The window's node store is freed through the driver: release it first.
    img = nullptr;
    gl = nullptr;
    root = nullptr;
    window = nullptr;
    gDriver = nullptr;
}

// Windows with a GL view opened and closed one after another, as an
// application shows a 3D preview now and then: each window's view gets a
// context and draws, one more window than the driver has GL slots as the
// first, and its slot is free again as soon as its window closes or it leaves
// the window, while the program still holds the view (counted, so a slot kept
// by either way of going shows at once, not only once they have run out).
TEST(GLView, MoreWindowsOneAfterAnotherThanGLSlotsEachDraw) {
    gDriver = JXPlatform::driver();
    ASSERT_TRUE(gDriver);
    auto* gtk = jxCast<JXGtkDriver>(gDriver.get());
    ASSERT_TRUE(gtk);
    int32_t sw = 0, sh = 0;
    ASSERT_TRUE(gDriver->boot(&sw, &sh));
    using ClearColor = void (*)(float, float, float, float);
    using Clear = void (*)(unsigned);
    const int windows = int(std::size(gtk->gGtkGlPeer)) + 1;
    auto slotsInUse = [&] {
        int n = 0;
        for (void* peer : gtk->gGtkGlPeer) n += peer != nullptr;
        return n;
    };
    for (int k = 0; k < windows; ++k) {
        SCOPED_TRACE(k);
        Ref<JXWindow> window = make<JXWindow>();
        Ref<Backdrop> root = make<Backdrop>();
        window->open("GL", JXRect{0, 0, 120, 80}, root);
        Ref<JXGLView> gl = make<JXGLView>();
        root->addSubview(gl, JXRect{10, 10, 32, 24});
        ASSERT_TRUE(gl->makeGL());
        auto clearColor = reinterpret_cast<ClearColor>(gDriver->glProc("glClearColor"));
        auto clear = reinterpret_cast<Clear>(gDriver->glProc("glClear"));
        ASSERT_TRUE(clearColor && clear);
        const float green = float(k % 2);  // alternating, so a stale frame cannot pass
        clearColor(0, green, 1, 1);
        clear(0x4000);
        gl->presentGL();
        Ref<JXImage> img = gl->snapshot();
        ASSERT_TRUE(img);
        EXPECT_EQ(img->pixels()[0], k % 2 ? 0xFF00FFFFu : 0xFF0000FFu);
        // Every other time the view goes before its window. The program
        // still holds its view either way, as it may to show it again.
        if (k % 2) {
            gl->removeFromSuperview();
            ASSERT_EQ(slotsInUse(), 0) << "the view left its open window";
        }
        window->close();
        ASSERT_EQ(slotsInUse(), 0) << "the window closed";
        img = nullptr;
        gl = nullptr;
        root = nullptr;
        window = nullptr;
    }
    gDriver = nullptr;
}

void* driverLookup(const char* name) { return gDriver ? gDriver->glProc(name) : nullptr; }
void noAction(JXMenuItem*) {}

// An application makes its program and buffers once, then the menu bar is
// installed: showing it regroups the window's widgets, and the next frames
// must still draw the triangle, read back and on screen.
TEST(GLViewMenuBar, ATriangleMadeBeforeTheMenuBarStillDrawsAfterIt) {
    Ref<JXApplication> app = make<JXApplication>();
    ASSERT_TRUE(app->boot());
    gApp = app;
    Ref<JXWindow> window = make<JXWindow>();
    // Draws nothing over the GL view, so the window shows its frame.
    Ref<JXView> root = make<JXView>();
    window->open("GL", JXRect{0, 0, 200, 120}, root);
    app->addWindow(window);
    Ref<JXGLView> gl = make<JXGLView>();
    root->addSubview(gl, JXRect{20, 10, 64, 48});
    ASSERT_TRUE(gl->makeGL());
    jxgl::Triangle tri;
    ASSERT_TRUE(tri.build(&driverLookup));
    const int win = window->handle();
    // One frame as an animation draws it, then GTK's frames until it is shown.
    auto frame = [&](bool triangle, int want) {
        int32_t w = 0, h = 0;
        if (!gl->drawableSize(&w, &h)) return -1;
        gDriver->resizeGL(gl, w, h);
        tri.draw(triangle);
        gl->presentGL();
        for (int i = 0; i < 200 && jx_gtk_gl_test_corner(win, gl->index()) != want; ++i) jx_gtk_frames(1);
        return jx_gtk_gl_test_corner(win, gl->index());
    };
    ASSERT_EQ(frame(true, jxgl::kYellow), static_cast<int>(jxgl::kYellow));
    ASSERT_EQ(frame(false, jxgl::kBlue), static_cast<int>(jxgl::kBlue));

    Ref<JXMenuBar> bar = make<JXMenuBar>();
    bar->addMenu("File")->addItem("Open", JXMenuItem::Action(&noAction));
    app->setMenuBar(bar);
    ASSERT_EQ(jx_gtk_menu_test_titles(win), 1);

    EXPECT_EQ(frame(true, jxgl::kYellow), static_cast<int>(jxgl::kYellow));
    Ref<JXImage> img = gl->snapshot();
    ASSERT_TRUE(img);
    const int32_t w = img->width(), h = img->height();
    EXPECT_EQ(img->pixels()[w - 1], 0xFF000000u | jxgl::kYellow);        // top right
    EXPECT_EQ(img->pixels()[w * (h - 1)], 0xFF000000u | jxgl::kBlue);    // bottom left
    // And in the window as the user sees it, below the menu bar.
    std::vector<uint32_t> shot(64 * 48);
    ASSERT_EQ(jx_gtk_window_snapshot(win, 20, 10, 64, 48, shot.data()), 1);
    EXPECT_EQ(shot[2 * 64 + 61], 0xFF000000u | jxgl::kYellow);  // near the top right
    EXPECT_EQ(shot[45 * 64 + 2], 0xFF000000u | jxgl::kBlue);    // near the bottom left
    window->close();
    // The window's node store is freed through the driver: release it first.
    img = nullptr;
    gl = nullptr;
    root = nullptr;
    window = nullptr;
    bar = nullptr;
    gApp = nullptr;
    app = nullptr;
    gDriver = nullptr;
}

// Real clicks through the X server: the GL area lets the pointer through to
// the window, whose hit test finds the GL view.
TEST(GLViewInput, ARealClickReachesTheGLView) {
    Ref<JXApplication> app = make<JXApplication>();
    ASSERT_TRUE(app->boot());
    gApp = app;
    Ref<JXWindow> window = make<JXWindow>();
    Ref<Backdrop> root = make<Backdrop>();
    window->open("GL", JXRect{0, 0, 200, 120}, root);
    app->addWindow(window);
    Ref<ClickGL> gl = make<ClickGL>();
    root->addSubview(gl, JXRect{20, 10, 64, 48});
    ASSERT_TRUE(gl->makeGL());
    Ref<Pad> pad = make<Pad>();
    root->addSubview(pad, JXRect{120, 10, 40, 40});
    window->displayAll();
    ASSERT_TRUE(jxgui::focusWindow(window->handle()));
    // First a self-drawn view beside it, so the window is known to take clicks.
    ASSERT_TRUE(jxgui::clickAt(window->handle(), -1, 130, 20));
    ASSERT_TRUE(jxgui::pumpUntil([&] { return pad->presses > 0; }));
    ASSERT_TRUE(jxgui::clickAt(window->handle(), -1, 40, 30));
    EXPECT_TRUE(jxgui::pumpUntil([&] { return gl->presses > 0; }));
    EXPECT_EQ(pad->presses, 1);
    window->close();
    // The window's node store is freed through the driver: release it first.
    pad = nullptr;
    gl = nullptr;
    root = nullptr;
    window = nullptr;
    gApp = nullptr;
    app = nullptr;
    gDriver = nullptr;
}

// An animation still presenting when the program returns: the application and
// its windows are released by static destructors, after the GL library has torn
// itself down, and releasing a window runs GTK frames that render the pending
// frame while another window closes. The process must still exit cleanly.
void exitWithAnAnimationRunning() {
    Ref<JXApplication> app = make<JXApplication>();
    if (!app->boot()) std::_Exit(3);
    gApp = app;
    // Released first at exit: closing it runs the frames that show the GL window.
    Ref<JXWindow> first = make<JXWindow>();
    first->open("First", JXRect{0, 0, 100, 80}, make<Backdrop>());
    app->addWindow(first);
    first = nullptr;
    Ref<JXWindow> window = make<JXWindow>();
    Ref<Backdrop> root = make<Backdrop>();
    window->open("GL", JXRect{0, 0, 200, 120}, root);
    app->addWindow(window);
    Ref<JXGLView> gl = make<JXGLView>();
    root->addSubview(gl, JXRect{20, 10, 64, 48});
    if (!gl->makeGL()) std::_Exit(4);
    using ClearColor = void (*)(float, float, float, float);
    using Clear = void (*)(unsigned);
    auto clearColor = reinterpret_cast<ClearColor>(gDriver->glProc("glClearColor"));
    auto clear = reinterpret_cast<Clear>(gDriver->glProc("glClear"));
    if (!clearColor || !clear) std::_Exit(5);
    window->displayAll();
    // Frames as an animation timer makes them, each followed by one GTK frame.
    for (int frame = 0; frame < 40; ++frame) {
        int32_t w = 0, h = 0;
        if (!gl->drawableSize(&w, &h)) std::_Exit(6);
        gDriver->resizeGL(gl, w, h);
        clearColor(frame % 2 ? 1.0f : 0.0f, 0.5f, 0.0f, 1.0f);
        clear(0x4000);  // the colour buffer
        gl->presentGL();
        jx_gtk_frames(1);
    }
    // The last frame is still waiting to be shown as the program returns;
    // only the global keeps the application and so the window.
    gl->presentGL();
    gl = nullptr;
    root = nullptr;
    window = nullptr;
    app = nullptr;
    std::exit(0);
}

TEST(GLViewExit, ExitWithAFramePendingIsClean) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitWithAnAnimationRunning(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
