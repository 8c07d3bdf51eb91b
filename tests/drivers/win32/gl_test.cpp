// JXWin32Driver's OpenGL views under Wine with Mesa's GL through WGL: the
// context, offscreen frames and their read-back, the frame shown in the
// window's paint, the slot table over many views, and clicks passed through.
//
// Sections: fixture · contexts · offscreen frames · slots · clicks.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "drivers/win32/JXWin32Services.h"
#include "support/GLTriangle.h"
#include "support/win32/W32Fixture.h"
#include "toolkit/core/JXGLView.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/core/JXWindow.h"

namespace {

// ---- fixture ---------------------------------------------------------------------------------
JXWin32Driver* gGlDriver = nullptr;
// A plain function, because `Triangle::build` is given a function's address and no object. It goes
// through `gGlDriver`, so it works only between the fixture's `SetUp` and `TearDown`.
void* lookup(const char* name) { return gGlDriver->glProc(name); }

using ClearColorFn = void(WINAPI*)(float, float, float, float);
using ClearFn = void(WINAPI*)(unsigned);
using EnableFn = void(WINAPI*)(unsigned);
using ScissorFn = void(WINAPI*)(int, int, int, int);
using GetIntFn = void(WINAPI*)(unsigned, int*);

// A window whose root view holds GL views; every view and window is closed at the end.
class W32GLTest : public W32Fixture {
public:
    void SetUp() override {
        W32Fixture::SetUp();
        gGlDriver = d.get();
        // The bound is a global that outlives the test, and one test below changes it; `TearDown`
        // puts this value back.
        savedMax = gW32GlTestMax;
    }
    // The views give up their GL first, while the driver is still there, then the windows close,
    // and the base fixture goes last. Views whose GL a test has already destroyed, and windows it
    // has already closed, pass through here again, so both calls must bear being repeated.
    void TearDown() override {
        for (Ref<JXGLView>& v : views) v->destroyGL();
        views.clear();
        for (Ref<JXWindow>& w : windows) w->close();
        windows.clear();
        gW32GlTestMax = savedMax;
        // Undoes the interval of 0 that the swap test sets.
        d->glSetSwapInterval(1);
        gGlDriver = nullptr;
        W32Fixture::TearDown();
    }
    // A window of w x h with a plain root view.
    JXView* window(int16_t w = 240, int16_t h = 160) {
        auto tree = make<JXViewTree>();
        auto root = make<JXView>();
        root->attachTo(tree, JXRect{0, 0, w, h});
        auto win = make<JXWindow>();
        win->openWithTree("GL", JXRect{0, 0, w, h}, tree);
        EXPECT_TRUE(win->isOpen());
        windows.push_back(win);
        roots.push_back(root);
        // The raw pointer stays good for the whole test because `roots` holds a reference.
        return root.get();
    }
    // Adds the view without asking for a context; the test calls `makeGL` itself. The reference in
    // `views` keeps the returned pointer good even after the view is removed from its superview.
    JXGLView* glView(JXView* root, JXRect frame) {
        auto v = make<JXGLView>();
        root->addSubview(v.get(), frame);
        views.push_back(v);
        return v.get();
    }
    template <class Fn>
    Fn gl(const char* name) {
        // The cast checks nothing: `Fn` must match the function's real signature and calling
        // convention. A name that is not found gives null, so callers test the pointer before the
        // first call.
        return reinterpret_cast<Fn>(d->glProc(name));
    }
    // Clears the view's frame to blue with its bottom-left pixel red, and presents.
    void drawMarked(JXGLView* v) {
        // A failed assertion here leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(v->makeGL());
        auto clearColor = gl<ClearColorFn>("glClearColor");
        auto clear = gl<ClearFn>("glClear");
        auto enable = gl<EnableFn>("glEnable");
        auto disable = gl<EnableFn>("glDisable");
        auto scissor = gl<ScissorFn>("glScissor");
        ASSERT_TRUE(clearColor && clear && enable && disable && scissor);
        clearColor(0, 0, 1, 1);
        clear(0x4000);
        enable(0x0C11);  // scissor test
        // GL counts rows from the bottom, so the 1 x 1 box at 0,0 is the bottom-left pixel, and
        // the second clear touches nothing else. A mark in one corner shows up a frame that is
        // flipped either way.
        scissor(0, 0, 1, 1);
        clearColor(1, 0, 0, 1);
        clear(0x4000);
        // The scissor test is state of the context: left on, it would hold later clears to that
        // one pixel.
        disable(0x0C11);
        v->presentGL();
    }
    // The "JXGl32" child of the last window.
    HWND glChild() {
        HWND parent = gW32Hwnds[windows.back()->handle()];
        // Walks the direct children from the top of the Z order and gives the first match, so with
        // several GL views in a window it finds just one of them.
        for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            char cls[16] = {};
            GetClassNameA(c, cls, 16);
            if (std::string(cls) == "JXGl32") return c;
        }
        return nullptr;
    }
    std::vector<Ref<JXWindow>> windows;
    std::vector<Ref<JXView>> roots;
    std::vector<Ref<JXGLView>> views;
    int32_t savedMax = 0;
};

// ---- contexts ---------------------------------------------------------------------------------------
TEST_F(W32GLTest, NoContextBeforeTheViewIsRealized) {
    EXPECT_EQ(d->glKind(), JX_GL_GL33);
    EXPECT_FALSE(d->compositesWithGL());
    auto loose = make<JXGLView>();
    // The view was never added to a tree, so there is no window to make a context in; the driver
    // and the view must both refuse, and no slot may be taken.
    EXPECT_EQ(d->makeGLContext(loose.get()), nullptr);
    EXPECT_FALSE(loose->makeGL());
    EXPECT_EQ(w32_gl_find(static_cast<Object*>(loose.get())), -1);
    int32_t w = -1, h = -1;
    EXPECT_FALSE(loose->drawableSize(&w, &h));
}

TEST_F(W32GLTest, ContextIsCoreProfileOfAtLeast33) {
    JXView* root = window();
    JXGLView* v = glView(root, JXRect{10, 10, 64, 48});
    ASSERT_TRUE(v->makeGL());
    auto getInt = gl<GetIntFn>("glGetIntegerv");
    ASSERT_TRUE(getInt);
    // Zeros make a query that writes nothing fail the checks below.
    int major = 0, minor = 0, profile = 0;
    getInt(0x821B, &major);  // GL_MAJOR_VERSION
    getInt(0x821C, &minor);  // GL_MINOR_VERSION
    getInt(0x9126, &profile);  // GL_CONTEXT_PROFILE_MASK
    // Version 3.3 gives 33 and 4.1 gives 41; the sum orders versions rightly while the minor
    // number is below 10.
    EXPECT_GE(major * 10 + minor, 33);
    EXPECT_TRUE(profile & 1) << "profile mask " << profile;
    // A core context runs the application's shader program.
    jxgl::Triangle tri;
    EXPECT_TRUE(tri.build(&lookup));
}

// ---- offscreen frames ----------------------------------------------------------------------------------
TEST_F(W32GLTest, OffscreenSizesKeepTheAspectWithinTheBound) {
    // The longer side is cut to the bound and the other follows, rounded down: 1000 * 2048 / 3000
    // is 682.67, so 682. For 1 x 5000 bound to 100 the width would come to 0, but a side is at
    // least 1. A bound of 0 leaves 64 x 48 as it is.
    const struct {
        int16_t w, h;
        int32_t max, pw, ph;
    } cases[] = {
        {3000, 1000, 2048, 2048, 682}, {3000, 1000, 100, 100, 33}, {1, 5000, 100, 1, 100}, {64, 48, 0, 64, 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " bound " + std::to_string(c.max));
        // Set before `makeGL`, so that the frame is made under this bound.
        gW32GlTestMax = c.max;
        JXView* root = window();
        JXGLView* v = glView(root, JXRect{0, 0, c.w, c.h});
        ASSERT_TRUE(v->makeGL());
        int32_t pw = 0, ph = 0;
        ASSERT_TRUE(v->drawableSize(&pw, &ph));
        EXPECT_EQ(pw, c.pw);
        EXPECT_EQ(ph, c.ph);
        v->destroyGL();
    }
}

TEST_F(W32GLTest, ReadBackIsTopRowFirst) {
    JXView* root = window();
    JXGLView* v = glView(root, JXRect{20, 30, 40, 24});
    drawMarked(v);
    int32_t pw = 0, ph = 0;
    ASSERT_TRUE(v->drawableSize(&pw, &ph));
    ASSERT_EQ(pw, 40);
    ASSERT_EQ(ph, 24);
    std::vector<uint32_t> px(size_t(pw) * ph, 0);
    ASSERT_EQ(d->glReadFrame(v, px.data(), pw, ph), 1);
    // Word 23 * 40 = 920 begins the last row. GL hands rows over bottom first, so without the flip
    // the red pixel would be at word 0. The blue word after it shows that the mark is one pixel
    // wide.
    EXPECT_EQ(px[size_t(ph - 1) * pw], 0xFFFF0000u) << "bottom-left: first word of the last row";
    EXPECT_EQ(px[0], 0xFF0000FFu);
    EXPECT_EQ(px[size_t(ph - 1) * pw + 1], 0xFF0000FFu);
    // Another size is refused and leaves out alone.
    std::vector<uint32_t> other(size_t(pw + 1) * ph, 7);
    // The buffer really has the size asked for, 41 x 24, so even a mistaken write would stay
    // inside it and show as a changed 7.
    EXPECT_EQ(d->glReadFrame(v, other.data(), pw + 1, ph), 0);
    EXPECT_EQ(other[0], 7u);
    // The view's own snapshot is the same frame.
    Ref<JXImage> img = v->snapshot();
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixelRaw(0, ph - 1), 0xFFFF0000u);
}

TEST_F(W32GLTest, TheWindowsPaintShowsThePresentedFrame) {
    JXView* root = window();
    JXGLView* v = glView(root, JXRect{20, 30, 40, 24});
    drawMarked(v);
    JXWindow* win = windows.back().get();
    // Realized again, the child stays hidden: the window's paint shows the frame.
    v->owner()->realize();
    ASSERT_TRUE(glChild());
    EXPECT_FALSE(IsWindowVisible(glChild()));
    win->displayAll();
    Ref<JXImage> img = win->snapshot(nullptr);
    ASSERT_TRUE(img);
    // Window coordinates: the view starts at 20,30 and is 24 rows high, so its last row is 30 + 23
    // = 53.
    EXPECT_EQ(img->pixelRaw(20, 30 + 23), 0xFFFF0000u);  // the frame's bottom-left
    EXPECT_EQ(img->pixelRaw(40, 40), 0xFF0000FFu);
    EXPECT_NE(img->pixelRaw(10, 10), 0xFF0000FFu);  // outside the view
}

TEST_F(W32GLTest, APresentedFrameIsInTheWindowAtOnce) {
    JXView* root = window();
    JXGLView* v = glView(root, JXRect{20, 30, 40, 24});
    drawMarked(v);
    // No paint asked for and no message dispatched: the frame is in the
    // window once the present returns.
    Ref<JXImage> img = windows.back()->snapshot(nullptr);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixelRaw(20, 30 + 23), 0xFFFF0000u);
    EXPECT_EQ(img->pixelRaw(40, 40), 0xFF0000FFu);
}

// ---- slots --------------------------------------------------------------------------------------------
TEST_F(W32GLTest, SlotsAreReleasedWithTheirViews) {
    JXView* root = window(320, 200);
    std::vector<JXGLView*> eight;
    for (int16_t k = 0; k < 8; ++k) {
        // The last view starts at 7 * 36 = 252 and ends at 284, inside the window's 320, so no two
        // views overlap.
        JXGLView* v = glView(root, JXRect{int16_t(k * 36), 0, 32, 32});
        ASSERT_TRUE(v->makeGL()) << "view " << k;
        eight.push_back(v);
    }
    JXGLView* ninth = glView(root, JXRect{0, 40, 32, 32});
    // Eight views fill the slot table, so the ninth gets no context until one of them goes.
    EXPECT_FALSE(ninth->makeGL());
    // Leaving the tree must free the slot by itself; `destroyGL` is not called, and `views` still
    // holds the view.
    eight[3]->removeFromSuperview();
    EXPECT_TRUE(ninth->makeGL());
    // A closed window gives back the slots of its views.
    windows.back()->close();
    JXView* again = window();
    JXGLView* fresh = glView(again, JXRect{0, 0, 32, 32});
    EXPECT_TRUE(fresh->makeGL());
    // Eight slots were in use before the close, seven of the first views and the ninth; only the
    // fresh view's is left.
    EXPECT_EQ(gW32GlCount, 1);
}

TEST_F(W32GLTest, SwapIntervalLeavesTheLastContextCurrent) {
    using GetCurFn = HGLRC(WINAPI*)();
    auto current = gl<GetCurFn>("wglGetCurrentContext");
    ASSERT_TRUE(current);
    JXView* root = window();
    JXGLView* a = glView(root, JXRect{0, 0, 32, 32});
    JXGLView* b = glView(root, JXRect{40, 0, 32, 32});
    ASSERT_TRUE(a->makeGL());
    ASSERT_TRUE(b->makeGL());
    const HGLRC hb = current();
    // Makes the first view's context current again, so that the check at the end can tell the two
    // apart.
    ASSERT_NE(d->makeGLContext(a), nullptr);
    ASSERT_NE(current(), hb);
    d->glSetSwapInterval(0);
    EXPECT_EQ(gW32GlSwap, 0);
    // The call does not go back to the context that was current before it, the first view's: it
    // ends on the second's. Code that draws after changing the interval must make its own context
    // current again.
    EXPECT_EQ(current(), hb);
}

// ---- clicks -------------------------------------------------------------------------------------------
TEST_F(W32GLTest, ClicksReachTheWindowInItsCoordinates) {
    JXView* root = window();
    JXGLView* v = glView(root, JXRect{20, 30, 64, 48});
    ASSERT_TRUE(v->makeGL());
    const int32_t slot = w32_gl_find(static_cast<Object*>(v));
    ASSERT_GE(slot, 0);
    HWND parent = gW32Hwnds[windows.back()->handle()];
    HWND child = glChild();
    ASSERT_TRUE(child);
    // Empties the queue, so that a message left from opening the window is not taken for the
    // click.
    drain();
    // A point in the child moves by the view's origin: 5,5 becomes 20 + 5, 30 + 5 = 25,35. The
    // point 63,47 is the last pixel of the 64 x 48 view.
    const struct {
        int cx, cy, wx, wy;
    } cases[] = {{5, 5, 25, 35}, {0, 0, 20, 30}, {63, 47, 83, 77}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cx) + "," + std::to_string(c.cy));
        SendMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.cx, c.cy));
        MSG msg{};
        // `SendMessageW` returns once the child has handled the click, so the parent's message
        // must be queued by now. Taking it off the queue keeps it from answering for the next
        // case.
        ASSERT_TRUE(PeekMessageW(&msg, parent, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
        EXPECT_EQ(int(short(LOWORD(msg.lParam))), c.wx);
        EXPECT_EQ(int(short(HIWORD(msg.lParam))), c.wy);
        EXPECT_EQ(msg.wParam, WPARAM(MK_LBUTTON));
    }
}

}  // namespace
