// OpenGL views against a test driver with fake GL surfaces: contexts only on
// realised surfaces of open windows, one context per view, release on removal
// and teardown, drawable sizes and frame snapshots.
#include <gtest/gtest.h>

#include "support/JXTestDriver.h"
#include "toolkit/core/JXGLView.h"
#include "toolkit/core/JXWindow.h"

namespace {

// The test driver plus fake GL surfaces: a context exists for a view whose
// node was realised as a native GL control, up to `maxSurfaces` of them.
struct GLDriver : JXTestDriver {
    using JXTestDriver::JXTestDriver;
    int32_t kind = JX_GL_GL33;
    size_t maxSurfaces = 8;
    int32_t drawW = 0, drawH = 0;
    int32_t sizeResult = 1, readResult = 1;
    int reads = 0;

    int32_t glKind() override {
        JXTestDriver::glKind();
        return kind;
    }
    void* makeGLContext(JXGLView* view) override {
        JXTestDriver::makeGLContext(view);
        size_t slot = 0;
        for (const Control& c : controls) {
            if (c.kind != JXKindGLView) continue;
            if (c.peer == view) return slot < maxSurfaces ? reinterpret_cast<void*>(slot + 1) : nullptr;
            ++slot;
        }
        return nullptr;
    }
    int32_t glDrawableSize(JXGLView* view, int32_t* pw, int32_t* ph) override {
        JXTestDriver::glDrawableSize(view, pw, ph);
        *pw = drawW;
        *ph = drawH;
        return sizeResult;
    }
    int32_t glReadFrame(JXGLView* view, uint32_t* out, int32_t pw, int32_t ph) override {
        JXTestDriver::glReadFrame(view, out, pw, ph);
        ++reads;
        for (int32_t i = 0; i < pw * ph; ++i) out[i] = 0xFF000000u | uint32_t(i);
        return readResult;
    }
};

// A GL view that counts its self-drawn paints.
struct CountingGLView : JXGLView {
    int draws = 0;
    void drawRect(JXGraphics*, JXRect) override { ++draws; }
};

class GLViewTest : public ::testing::TestWithParam<JXTestMode> {
protected:
    void SetUp() override {
        driver = make<GLDriver>(GetParam());
        gDriver = driver;
    }
    void TearDown() override {
        // The views and trees go first: their node stores are freed through the driver.
        window = nullptr;
        root = nullptr;
        tree = nullptr;
        gDriver = nullptr;
    }

    // A tree with a root view and one GL view, not shown in any window.
    Ref<CountingGLView> treeWithGLView() {
        tree = make<JXViewTree>();
        root = make<JXView>();
        root->attachTo(tree, {0, 0, 200, 100});
        Ref<CountingGLView> v = make<CountingGLView>();
        root->addSubview(v, {10, 10, 64, 48});
        return v;
    }
    void openWindow() {
        window = make<JXWindow>();
        window->openWithTree("GL", {0, 0, 200, 100}, tree);
    }

    Ref<GLDriver> driver;
    Ref<JXViewTree> tree;
    Ref<JXView> root;
    Ref<JXWindow> window;
};

TEST_P(GLViewTest, ContextOnlyOnceTheWindowIsOpen) {
    Ref<CountingGLView> v = treeWithGLView();
    EXPECT_EQ(v->kind(), JXKindGLView);
    EXPECT_EQ(v->glKind(), JX_GL_GL33);
    EXPECT_FALSE(v->makeGL());  // no open window, no surface
    EXPECT_FALSE(v->ownsGL());
    EXPECT_EQ(v->glContext(), nullptr);

    openWindow();
    EXPECT_TRUE(v->makeGL());
    EXPECT_TRUE(v->ownsGL());
    EXPECT_NE(v->glContext(), nullptr);
    EXPECT_TRUE(v->makeGL());  // a view has at most one context
    EXPECT_EQ(driver->callCount(JXOpMakeGLContext), 2);  // the failed try and one success
    v->presentGL();
    EXPECT_EQ(driver->callCount(JXOpPresentGL), 1);
}

TEST_P(GLViewTest, RemovalAndTeardownReleaseTheContext) {
    Ref<CountingGLView> v = treeWithGLView();
    openWindow();
    ASSERT_TRUE(v->makeGL());
    v->removeFromSuperview();
    EXPECT_FALSE(v->ownsGL());
    EXPECT_EQ(driver->callCount(JXOpDestroyGLContext), 1);
    v->destroyGL();  // nothing left to release
    v->presentGL();
    EXPECT_EQ(driver->callCount(JXOpDestroyGLContext), 1);
    EXPECT_EQ(driver->callCount(JXOpPresentGL), 0);

    // A view dropped while it holds a context gives it back.
    Ref<CountingGLView> w = make<CountingGLView>();
    root->addSubview(w, {80, 10, 32, 32});
    ASSERT_TRUE(w->makeGL());
    root->removeAllSubviews();
    EXPECT_EQ(driver->callCount(JXOpDestroyGLContext), 2);
    Ref<CountingGLView> x = make<CountingGLView>();
    root->addSubview(x, {80, 50, 32, 32});
    ASSERT_TRUE(x->makeGL());
    x->destroyGL();
    ASSERT_TRUE(x->makeGL());
    window = nullptr;
    tree = nullptr;
    root = nullptr;
    const int before = driver->callCount(JXOpDestroyGLContext);
    x = nullptr;
    EXPECT_EQ(driver->callCount(JXOpDestroyGLContext), before + 1);
}

// The window's per-view paint callback (as a driver calls it for the node)
// leaves a view with a context to OpenGL; surface paints still draw it.
TEST_P(GLViewTest, WindowPaintLeavesContextViewsToOpenGL) {
    Ref<CountingGLView> v = treeWithGLView();
    openWindow();
    jx_userdraw(tree->objects(), v->index(), window.get());
    EXPECT_EQ(v->draws, 1);  // without a context it draws like any view
    ASSERT_TRUE(v->makeGL());
    jx_userdraw(tree->objects(), v->index(), window.get());
    EXPECT_EQ(v->draws, 1);
    jx_surface_userdraw(tree->objects(), v->index(), tree.get());
    EXPECT_EQ(v->draws, 2);
    v->destroyGL();
    jx_userdraw(tree->objects(), v->index(), window.get());
    EXPECT_EQ(v->draws, 3);
}

TEST_P(GLViewTest, NoOpenGLOrNoSurfaceLeft) {
    Ref<CountingGLView> v = treeWithGLView();
    openWindow();
    driver->kind = JX_GL_NONE;
    EXPECT_FALSE(v->makeGL());
    EXPECT_EQ(driver->callCount(JXOpMakeGLContext), 0);
    driver->kind = JX_GL_GL33;
    driver->maxSurfaces = 1;
    Ref<CountingGLView> second = make<CountingGLView>();
    root->addSubview(second, {100, 10, 32, 32});
    EXPECT_TRUE(v->makeGL());
    EXPECT_FALSE(second->makeGL());  // beyond the driver's surface limit
    EXPECT_FALSE(second->ownsGL());
}

struct SnapRow {
    int32_t w, h, sizeResult, readResult;
    bool image;
    int reads;
};

TEST_P(GLViewTest, SnapshotTable) {
    const SnapRow rows[] = {
        {4, 3, 1, 1, true, 1},
        {0, 0, 1, 1, false, 0},         // empty drawable: no image is even made
        {5, 0, 1, 1, false, 0},
        {-4, 3, 1, 1, false, 0},
        {4, 3, 0, 1, false, 0},         // the driver reports no drawable
        {4, 3, 1, 0, false, 1},         // the read fails
        {100000, 100000, 1, 1, false, 0},  // a size no image may have
    };
    Ref<CountingGLView> v = treeWithGLView();
    openWindow();
    ASSERT_TRUE(v->makeGL());
    for (const auto& r : rows) {
        SCOPED_TRACE(r.w);
        driver->drawW = r.w;
        driver->drawH = r.h;
        driver->sizeResult = r.sizeResult;
        driver->readResult = r.readResult;
        driver->reads = 0;
        int32_t w = -1, h = -1;
        EXPECT_EQ(v->drawableSize(&w, &h), r.sizeResult != 0);
        Ref<JXImage> img = v->snapshot();
        EXPECT_EQ(img.get() != nullptr, r.image);
        EXPECT_EQ(driver->reads, r.reads);
        if (img) {
            EXPECT_EQ(img->width(), r.w);
            EXPECT_EQ(img->height(), r.h);
            EXPECT_EQ(img->pixelRaw(0, 0), 0xFF000000u);
            EXPECT_EQ(img->pixelRaw(3, 2), 0xFF000000u | 11u);  // top row first
        }
    }
}

TEST(GLViewNoDriver, AnswersNothing) {
    gDriver = nullptr;
    Ref<JXGLView> v = make<JXGLView>();
    int32_t w = 7, h = 7;
    EXPECT_FALSE(v->drawableSize(&w, &h));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(v->glKind(), JX_GL_NONE);
    EXPECT_FALSE(v->makeGL());
    EXPECT_EQ(v->snapshot().get(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Modes, GLViewTest,
                         ::testing::Values(JXTestMode::Win32, JXTestMode::Gtk, JXTestMode::AppKit),
                         [](const auto& info) { return std::string(jxTestModeName(info.param)); });

}  // namespace
