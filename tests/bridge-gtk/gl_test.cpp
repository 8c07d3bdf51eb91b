// OpenGL views in the bridge: real GTK GL areas under Xvfb with Mesa's
// software rasteriser (each test case in a process of its own).
//
// Sections: fixture · areas and contexts · offscreen size · read-back and
// presenting · regrouped windows · closing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "bridge-gtk/jx_gtk_menus.h"
#include "support/GLTriangle.h"

namespace {

// ---- fixture ------------------------------------------------------------------------------
typedef void (*ClearColorFn)(float, float, float, float);
typedef void (*ClearFn)(unsigned);
typedef void (*GetIntFn)(unsigned, int*);
constexpr unsigned kColorBufferBit = 0x4000;
constexpr unsigned kFramebufferBinding = 0x8CA6;

class BridgeGL : public ::testing::Test {
protected:
    void SetUp() override {
        int w = 0, h = 0;
        ASSERT_TRUE(jx_gtk_boot(&w, &h)) << "no display";
        jx_gtk_gl_test_max(0);
    }
    int openWindow(int w, int h) {
        const int win = jx_gtk_window_create(0, 0, w, h);
        EXPECT_GT(win, 0);
        jx_gtk_window_open(win, 0, 0, w, h);
        return win;
    }
    // Clears the current framebuffer to the colour.
    void clear(float r, float g, float b) {
        auto clearColor = reinterpret_cast<ClearColorFn>(jx_gtk_gl_proc("glClearColor"));
        auto clearFn = reinterpret_cast<ClearFn>(jx_gtk_gl_proc("glClear"));
        ASSERT_TRUE(clearColor && clearFn);
        clearColor(r, g, b, 1.0f);
        clearFn(kColorBufferBit);
    }
    int boundFramebuffer() {
        auto geti = reinterpret_cast<GetIntFn>(jx_gtk_gl_proc("glGetIntegerv"));
        int fb = -1;
        if (geti) geti(kFramebufferBinding, &fb);
        return fb;
    }
};

// ---- areas and contexts ---------------------------------------------------------------------
TEST_F(BridgeGL, LookupAnswersNullForNoNameAndUnknownNames) {
    EXPECT_EQ(jx_gtk_gl_proc(nullptr), nullptr);
    EXPECT_EQ(jx_gtk_gl_proc("glNoSuchFunctionAnywhere"), nullptr);
    EXPECT_NE(jx_gtk_gl_proc("glClear"), nullptr);
}

TEST_F(BridgeGL, PairsWithoutAnAreaOrOutOfRangeAnswerFailure) {
    const int win = openWindow(200, 100);
    struct Pair {
        int win, node;
    };
    for (const Pair& p : {Pair{win, 5}, Pair{0, 0}, Pair{64, 0}, Pair{-1, 0}, Pair{win, 4096}, Pair{win, -1}}) {
        SCOPED_TRACE(testing::Message() << p.win << "," << p.node);
        int w = -7, h = -7;
        uint32_t px = 0;
        EXPECT_EQ(jx_gtk_gl_make_current(p.win, p.node), 0);
        EXPECT_EQ(jx_gtk_gl_drawable(p.win, p.node, &w, &h), 0);
        EXPECT_EQ(w, -7);
        EXPECT_EQ(jx_gtk_gl_read(p.win, p.node, &px, 1, 1), 0);
        EXPECT_EQ(jx_gtk_gl_error(p.win, p.node), -1);
        jx_gtk_gl_present(p.win, p.node);
        jx_gtk_gl_viewport(p.win, p.node);
    }
    EXPECT_EQ(jx_gtk_gl_test_corner(0, 4096), -1);
    EXPECT_EQ(jx_gtk_gl_test_corner(64, 0), -1);
    EXPECT_EQ(jx_gtk_gl_test_corner(win, 5), 0);
}

TEST_F(BridgeGL, HiddenAreaNeverShownGetsNoContext) {
    const int win = openWindow(200, 100);
    jx_gtk_make_gl(win, 3, 0, 0, 50, 50, 1);
    EXPECT_EQ(jx_gtk_gl_error(win, 3), 0);
    EXPECT_EQ(jx_gtk_gl_make_current(win, 3), 0);
}

// ---- offscreen size ---------------------------------------------------------------------------
TEST_F(BridgeGL, OffscreenBufferIsClampedKeepingTheAspect) {
    const int win = openWindow(300, 200);
    struct Case {
        int max, w, h, ow, oh;
    };
    const Case cases[] = {{64, 200, 100, 64, 32}, {0, 200, 100, 200, 100}, {50, 30, 120, 12, 50}};
    int node = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.max << " area " << c.w << "x" << c.h);
        jx_gtk_gl_test_max(c.max);
        jx_gtk_make_gl(win, node, 10, 10, c.w, c.h, 0);
        ASSERT_EQ(jx_gtk_gl_make_current(win, node), 1);
        int w = 0, h = 0;
        EXPECT_EQ(jx_gtk_gl_drawable(win, node, &w, &h), 1);
        EXPECT_EQ(w, c.ow);
        EXPECT_EQ(h, c.oh);
        ++node;
    }
}

TEST_F(BridgeGL, OffscreenBufferIsKeptAtOneSizeAndRemadeOnResize) {
    const int win = openWindow(300, 200);
    jx_gtk_make_gl(win, 7, 0, 0, 120, 80, 0);
    ASSERT_EQ(jx_gtk_gl_make_current(win, 7), 1);
    const int first = boundFramebuffer();
    EXPECT_GT(first, 0);
    ASSERT_EQ(jx_gtk_gl_make_current(win, 7), 1);
    EXPECT_EQ(boundFramebuffer(), first);
    jx_gtk_make_gl(win, 7, 0, 0, 60, 40, 0);
    int w = 0, h = 0;
    // The new size reaches the area once GTK has laid it out again.
    for (int i = 0; i < 200 && w != 60; ++i) {
        jx_gtk_frames(1);
        ASSERT_EQ(jx_gtk_gl_make_current(win, 7), 1);
        jx_gtk_gl_drawable(win, 7, &w, &h);
    }
    EXPECT_EQ(w, 60);
    EXPECT_EQ(h, 40);
}

// ---- read-back and presenting -------------------------------------------------------------------
TEST_F(BridgeGL, ReadBackNeedsTheExactSizeAndGivesOpaqueRedFirst) {
    const int win = openWindow(200, 150);
    jx_gtk_make_gl(win, 2, 20, 20, 64, 48, 0);
    ASSERT_EQ(jx_gtk_gl_make_current(win, 2), 1);
    jx_gtk_gl_viewport(win, 2);
    clear(1.0f, 0.0f, 0.0f);
    int w = 0, h = 0;
    ASSERT_EQ(jx_gtk_gl_drawable(win, 2, &w, &h), 1);
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 48);
    std::vector<uint32_t> px(static_cast<size_t>(w + 1) * (h + 1), 0);
    struct Size {
        int w, h;
    };
    for (const Size& s : {Size{w - 1, h}, Size{w, h + 1}, Size{w + 1, h}, Size{0, 0}}) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
        EXPECT_EQ(jx_gtk_gl_read(win, 2, px.data(), s.w, s.h), 0);
    }
    EXPECT_EQ(jx_gtk_gl_read(win, 2, nullptr, w, h), 0);
    ASSERT_EQ(jx_gtk_gl_read(win, 2, px.data(), w, h), 1);
    EXPECT_EQ(px[0], 0xFFFF0000u);
    EXPECT_EQ(px[static_cast<size_t>(w) * h - 1], 0xFFFF0000u);
}

TEST_F(BridgeGL, ReadBackPutsTheTopRowFirst) {
    typedef void (*ScissorFn)(int, int, int, int);
    typedef void (*EnableFn)(unsigned);
    constexpr unsigned kScissorTest = 0x0C11;
    const int win = openWindow(200, 150);
    jx_gtk_make_gl(win, 2, 0, 0, 40, 30, 0);
    ASSERT_EQ(jx_gtk_gl_make_current(win, 2), 1);
    clear(0.0f, 0.0f, 1.0f);
    // The bottom row in GL terms becomes the last row of the output.
    auto scissor = reinterpret_cast<ScissorFn>(jx_gtk_gl_proc("glScissor"));
    auto enable = reinterpret_cast<EnableFn>(jx_gtk_gl_proc("glEnable"));
    auto disable = reinterpret_cast<EnableFn>(jx_gtk_gl_proc("glDisable"));
    ASSERT_TRUE(scissor && enable && disable);
    enable(kScissorTest);
    scissor(0, 0, 40, 1);
    clear(0.0f, 1.0f, 0.0f);
    disable(kScissorTest);
    std::vector<uint32_t> px(40 * 30);
    ASSERT_EQ(jx_gtk_gl_read(win, 2, px.data(), 40, 30), 1);
    EXPECT_EQ(px[0], 0xFF0000FFu);
    EXPECT_EQ(px[29 * 40], 0xFF00FF00u);
}

// Node 300 and node 44 share their low eight bits: each must still copy its own frame.
TEST_F(BridgeGL, PresentCopiesTheFrameIntoTheAreaOfItsOwnNode) {
    const int win = openWindow(300, 200);
    jx_gtk_make_gl(win, 44, 0, 0, 80, 60, 0);
    jx_gtk_make_gl(win, 300, 100, 0, 80, 60, 0);
    ASSERT_EQ(jx_gtk_gl_make_current(win, 44), 1);
    clear(0.0f, 1.0f, 0.0f);
    jx_gtk_gl_present(win, 44);
    ASSERT_EQ(jx_gtk_gl_make_current(win, 300), 1);
    clear(1.0f, 0.0f, 0.0f);
    jx_gtk_gl_present(win, 300);
    for (int i = 0; i < 200 && (jx_gtk_gl_test_corner(win, 44) == 0 || jx_gtk_gl_test_corner(win, 300) == 0); ++i)
        jx_gtk_frames(1);
    EXPECT_EQ(jx_gtk_gl_test_corner(win, 44), 0x00FF00);
    EXPECT_EQ(jx_gtk_gl_test_corner(win, 300), 0xFF0000);
}

// A process whose windows are released during exit (static destructors) still
// runs GTK frames after the GL library has begun to tear itself down: a frame
// an animation left pending must then be dropped, not rendered.
int gExitWin = 0;
void pumpFramesDuringExit() {
    jx_gtk_gl_present(gExitWin, 2);
    jx_gtk_frames(5);
    // The pending blue frame reaching the area means GL ran during exit.
    if (jx_gtk_gl_test_corner(gExitWin, 2) == 0x0000FF) std::_Exit(7);
}

void presentThenExitWithARenderPending(int win) {
    gExitWin = win;
    // Registered before any GL context exists, so it runs after the GL
    // library's own exit work, as a window released late in exit would.
    std::atexit(pumpFramesDuringExit);
    jx_gtk_make_gl(win, 2, 0, 0, 64, 48, 0);
    auto clearColor = reinterpret_cast<ClearColorFn>(jx_gtk_gl_proc("glClearColor"));
    auto clearFn = reinterpret_cast<ClearFn>(jx_gtk_gl_proc("glClear"));
    if (!clearColor || !clearFn) std::_Exit(4);
    for (int frame = 0; frame < 30; ++frame) {
        if (jx_gtk_gl_make_current(win, 2) != 1) std::_Exit(3);
        const float red = (frame % 2) ? 1.0f : 0.0f;
        clearColor(red, 1.0f - red, 0.0f, 1.0f);
        clearFn(kColorBufferBit);
        jx_gtk_gl_present(win, 2);
        // Wait until this frame is shown: its colour reaches the area's corner.
        const int want = (frame % 2) ? 0xFF0000 : 0x00FF00;
        for (int i = 0; i < 200 && jx_gtk_gl_test_corner(win, 2) != want; ++i) jx_gtk_frames(1);
        if (jx_gtk_gl_test_corner(win, 2) != want) std::_Exit(5);
    }
    // One more frame, still pending as the process exits.
    if (jx_gtk_gl_make_current(win, 2) != 1) std::_Exit(6);
    clearColor(0.0f, 0.0f, 1.0f, 1.0f);
    clearFn(kColorBufferBit);
    jx_gtk_gl_present(win, 2);
    std::exit(0);
}

TEST_F(BridgeGL, AFramePendingAtExitIsDroppedNotRendered) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int win = openWindow(200, 150);
    EXPECT_EXIT(presentThenExitWithARenderPending(win), ::testing::ExitedWithCode(0), "");
}

// ---- regrouped windows ---------------------------------------------------------------------------
void* glLookup(const char* name) { return jx_gtk_gl_proc(name); }

// Waits for a present to reach the area: the colour near its corner.
int shownCorner(int win, int node, int want) {
    for (int i = 0; i < 200 && jx_gtk_gl_test_corner(win, node) != want; ++i) jx_gtk_frames(1);
    return jx_gtk_gl_test_corner(win, node);
}

void* gBar = nullptr;
int showMenuBar(int win) {
    gBar = jx_gtk_menu_new();
    jx_gtk_menu_add_title(gBar, "File");
    jx_gtk_menu_add_item(gBar, 0, 0, "Open", 0, 0, 0);
    jx_gtk_menu_show(gBar, 1);
    return jx_gtk_menu_test_titles(win);
}

// GTK unrealizes a GL area whenever the window's widgets are regrouped (the
// menu bar arriving puts the content into a box): the program, buffer and
// vertex array made before must draw afterwards, into the same context.
TEST_F(BridgeGL, ObjectsMadeBeforeTheWindowIsRegroupedStillDraw) {
    const int win = openWindow(200, 150);
    jx_gtk_make_gl(win, 2, 10, 10, 64, 48, 0);
    ASSERT_EQ(jx_gtk_gl_make_current(win, 2), 1);
    jxgl::Triangle tri;
    ASSERT_TRUE(tri.build(&glLookup));
    tri.draw();
    jx_gtk_gl_present(win, 2);
    ASSERT_EQ(shownCorner(win, 2, jxgl::kYellow), static_cast<int>(jxgl::kYellow));
    struct Regroup {
        const char* name;
        int (*apply)(int win);
    };
    const Regroup regroups[] = {{"menu bar", &showMenuBar}, {"new container", &jx_gtk_gl_test_rehouse}};
    int w = 0, h = 0;
    ASSERT_EQ(jx_gtk_gl_drawable(win, 2, &w, &h), 1);
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (const Regroup& r : regroups) {
        SCOPED_TRACE(r.name);
        // A frame of the clear alone on screen, so that the triangle's return shows.
        ASSERT_EQ(jx_gtk_gl_make_current(win, 2), 1);
        tri.draw(false);
        jx_gtk_gl_present(win, 2);
        ASSERT_EQ(shownCorner(win, 2, jxgl::kBlue), static_cast<int>(jxgl::kBlue));
        // The application's context is current as the window changes, and stays so.
        ASSERT_EQ(jx_gtk_gl_make_current(win, 2), 1);
        ASSERT_GT(r.apply(win), 0);
        tri.draw();
        ASSERT_EQ(jx_gtk_gl_read(win, 2, px.data(), w, h), 1);
        EXPECT_EQ(px[static_cast<size_t>(w) - 1], 0xFF000000u | jxgl::kYellow);   // top right
        EXPECT_EQ(px[static_cast<size_t>(w) * (h - 1)], 0xFF000000u | jxgl::kBlue);  // bottom left
        jx_gtk_gl_present(win, 2);
        EXPECT_EQ(shownCorner(win, 2, jxgl::kYellow), static_cast<int>(jxgl::kYellow));
        EXPECT_EQ(jx_gtk_gl_error(win, 2), 0);
    }
}

// ---- closing -------------------------------------------------------------------------------------
TEST_F(BridgeGL, AfterTheWindowClosesEveryCallFails) {
    const int win = openWindow(200, 150);
    jx_gtk_make_gl(win, 2, 0, 0, 64, 48, 0);
    ASSERT_EQ(jx_gtk_gl_make_current(win, 2), 1);
    jx_gtk_window_close(win);
    int w = -7, h = -7;
    uint32_t px[64 * 48];
    EXPECT_EQ(jx_gtk_gl_make_current(win, 2), 0);
    EXPECT_EQ(jx_gtk_gl_drawable(win, 2, &w, &h), 0);
    EXPECT_EQ(w, -7);
    EXPECT_EQ(jx_gtk_gl_read(win, 2, px, 64, 48), 0);
    EXPECT_EQ(jx_gtk_gl_error(win, 2), -1);
    EXPECT_EQ(jx_gtk_gl_test_corner(win, 2), 0);
    jx_gtk_gl_present(win, 2);
    jx_gtk_gl_viewport(win, 2);
    jx_gtk_gl_forget(win);
    jx_gtk_gl_forget(-1);
    jx_gtk_gl_forget(64);
    // A window that takes the handle again starts without areas.
    const int again = openWindow(100, 100);
    if (again == win) {
        EXPECT_EQ(jx_gtk_gl_make_current(again, 2), 0);
    }
}

}  // namespace
