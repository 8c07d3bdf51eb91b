// Scroll bars and scroll views against the test driver: geometry, layout,
// offsets and their events, clicks and thumb drags through the window, the
// native path and painting of a scrolled document.
#include <gtest/gtest.h>

#include <vector>

#include "support/JXTestDriver.h"
#include "toolkit/core/JXColor.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/views/JXScrollView.h"

namespace {

// A document block painted in one colour, to find where it lands.
struct Block : JXView {
    int32_t r = 0, g = 0, b = 0;
    void drawRect(JXGraphics* gr, JXRect) override { gr->fillRectRGB(bounds(), r, g, b); }
};

// Collects the events handed to the event tap.
struct Tap : Object {
    std::vector<std::pair<int32_t, int32_t>> scrolled;  // (node, offset)
    void see(JXEvent* e) {
        if (e->kind == JXEventScrolled) scrolled.push_back({e->a, e->b});
    }
};

Ref<JXEvent> press(int16_t x, int16_t y, uint8_t kind = JXEventMouseDown, int32_t a = 0) {
    Ref<JXEvent> e = make<JXEvent>();
    e->kind = kind;
    e->x = x;
    e->y = y;
    e->a = a;
    return e;
}

class ScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver = JXTestDriver::install(JXTestMode::Gtk);
        driver->nativeScrolling = false;  // the self-managed path unless a test says otherwise
        gEventTap = Bound<void(JXEvent*)>(tap.get(), &Tap::see);
    }
    void TearDown() override {
        gEventTap = nullptr;
        gInputReplay = false;
        window = nullptr;  // its tree's store goes back to the driver
        gDriver = nullptr;
    }
    // A window whose content holds one scroll view at `f` over a document of height docH.
    Ref<JXScrollView> openScroll(JXRect f, int32_t docH) {
        window = make<JXWindow>();
        Ref<JXView> root = make<JXView>();
        window->open("Scroll", JXRect{0, 0, 300, 300}, root);
        Ref<JXScrollView> s = make<JXScrollView>();
        root->addSubview(s, f);
        s->setDocumentHeight(docH);
        return s;
    }

    Ref<JXTestDriver> driver;
    Ref<Tap> tap = make<Tap>();
    Ref<JXWindow> window;
};

// ---- the bar's geometry ------------------------------------------------------------------------
TEST_F(ScrollViewTest, ThumbLengthAndPositionRows) {
    struct Row {
        const char* what;
        int16_t barH;
        int32_t docH;
        int16_t offset;
        int32_t top, bottom, minThumb;  // setNativeGeometry when top >= 0
        int32_t trackH, thumbH, thumbY;
    } rows[] = {
        {"document five times the viewport, at the top", 200, 1000, 0, -1, -1, 20, 172, 34, 14},
        {"the same, at offset 400 of 800", 200, 1000, 400, -1, -1, 20, 172, 34, 83},
        {"a raw 3-pixel thumb is raised to the minimum", 200, 10000, 0, -1, -1, 20, 172, 20, 14},
        {"a minimum above the track gives the track", 200, 10000, 0, -1, -1, 500, 172, 172, 14},
        {"per-mille geometry with given arrow heights", 200, 1000, 400, 10, 12, 8, 178, 35, 81},
        {"no document: the whole track", 200, 0, 0, -1, -1, 20, 172, 172, 14},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Ref<JXScrollView> s = openScroll(JXRect{0, 0, 100, r.barH}, r.docH);
        JXScrollbar* bar = s->scrollbar();
        ASSERT_NE(bar, nullptr);
        bar->minThumb = r.minThumb;
        if (r.top >= 0) bar->setNativeGeometry(r.top, r.bottom, r.minThumb);
        s->scrollTo(r.offset);
        EXPECT_EQ(s->scrollPx(), r.offset);
        EXPECT_EQ(bar->trackH(), r.trackH);
        EXPECT_EQ(bar->thumbH(), r.thumbH);
        EXPECT_EQ(bar->thumbY(), r.thumbY);
    }
}

// ---- layout ---------------------------------------------------------------------------------------
TEST_F(ScrollViewTest, LayoutRows) {
    struct Row {
        const char* what;
        int32_t docH, radius, border;  // border -1: none
        int16_t header;
        JXRect clip, bar;
        bool barHidden;
    } rows[] = {
        {"short document: no bar, the clip has the full width", 100, 0, -1, 0, {0, 0, 200, 150}, {186, 0, 14, 150}, true},
        {"tall document: the bar narrows the clip", 1000, 0, -1, 0, {0, 0, 186, 150}, {186, 0, 14, 150}, false},
        {"a header strip of 20", 1000, 0, -1, 20, {0, 20, 186, 130}, {186, 20, 14, 130}, false},
        {"radius 6 without border: the bar is inset, the clip is not", 1000, 6, -1, 0, {0, 0, 186, 150}, {186, 6, 14, 138}, false},
        {"border and radius 4", 1000, 4, 0x102030, 0, {1, 1, 184, 148}, {185, 4, 14, 142}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Ref<JXScrollView> s = openScroll(JXRect{0, 0, 200, 150}, r.docH);
        if (r.radius) s->setCornerRadius(r.radius);
        if (r.border >= 0) s->setBorderRGB(r.border >> 16, (r.border >> 8) & 255, r.border & 255);
        if (r.header) s->setHeaderView(nullptr, r.header);
        JXViewTree* t = s->owner();
        EXPECT_EQ(t->frameOf(s->clipView()->index()), r.clip);
        EXPECT_EQ(t->frameOf(s->scrollbar()->index()), r.bar);
        EXPECT_EQ(t->hiddenOf(s->scrollbar()->index()), r.barHidden);
        EXPECT_EQ(s->viewportPx(), r.clip.h);
    }
}

TEST_F(ScrollViewTest, BorderAndShapeSetters) {
    Ref<JXScrollView> s = openScroll(JXRect{0, 0, 200, 150}, 1000);
    s->setBorderRGB(300, 0, 0);
    EXPECT_EQ(s->nativeBorderRGB(), 0x2C0000);
    EXPECT_EQ(s->edgePx(), 1);
    s->clearBorder();
    EXPECT_EQ(s->nativeBorderRGB(), -1);
    EXPECT_EQ(s->edgePx(), 0);
    s->setCornerRadius(-3);
    EXPECT_EQ(s->nativeCornerRadius(), 0);
}

// ---- offsets and their events -----------------------------------------------------------------------
TEST_F(ScrollViewTest, ScrollToClampsAndPostsOneEventPerChange) {
    Ref<JXScrollView> s = openScroll(JXRect{0, 0, 200, 200}, 1000);  // maxScroll 800
    const int32_t node = s->index();
    const int32_t doc = s->document()->index();
    struct Step {
        int16_t to;
        int16_t expect;
        bool event;
    } steps[] = {{-5, 0, false}, {300, 300, true}, {300, 300, false}, {5000, 800, true}, {0, 0, true}};
    for (const Step& st : steps) {
        SCOPED_TRACE(st.to);
        tap->scrolled.clear();
        s->scrollTo(st.to);
        EXPECT_EQ(s->scrollOffset(), st.expect);
        EXPECT_EQ(s->owner()->frameOf(doc).y, -st.expect);  // the document node moved
        std::vector<std::pair<int32_t, int32_t>> want;
        if (st.event) want.push_back({node, st.expect});
        EXPECT_EQ(tap->scrolled, want);
    }
    // A shrinking document clamps the offset without an event.
    s->scrollTo(700);
    tap->scrolled.clear();
    s->setDocumentHeight(500);
    EXPECT_EQ(s->scrollOffset(), 300);
    EXPECT_EQ(s->owner()->frameOf(doc).y, -300);
    EXPECT_TRUE(tap->scrolled.empty());
    // Replayed input posts no synthetic events.
    gInputReplay = true;
    s->scrollTo(0);
    EXPECT_TRUE(tap->scrolled.empty());
}

TEST_F(ScrollViewTest, LinePageAndWheelSteps) {
    struct Row {
        int16_t viewport;
        int16_t start;
        int action;  // 0 page down, 1 wheel with a = -2, 2 wheel with a = 1, 3 one line up
        int16_t expect;
    } rows[] = {
        {20, 0, 0, 16},     // a page of 4 is raised to one line
        {200, 0, 0, 184},   // a page keeps one line of overlap
        {200, 0, 1, 96},    // three lines per wheel step, downwards for a negative a
        {200, 100, 2, 52},  // and upwards for a positive one
        {200, 100, 3, 84},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.action);
        Ref<JXScrollView> s = openScroll(JXRect{0, 0, 200, r.viewport}, 2000);
        s->scrollTo(r.start);
        if (r.action == 0) s->scrollPage(1);
        if (r.action == 1) s->scrollWheel(press(0, 0, JXEventWheel, -2));
        if (r.action == 2) s->scrollWheel(press(0, 0, JXEventWheel, 1));
        if (r.action == 3) s->scrollByLines(-1);
        EXPECT_EQ(s->scrollOffset(), r.expect);
    }
}

// ---- the bar through the window's input ---------------------------------------------------------------
TEST_F(ScrollViewTest, ClicksOnTheBarScrollByLineAndPage) {
    // Bar at x 186..199, y 0..199; arrows 14 high; document 1000 in a 200 viewport.
    Ref<JXScrollView> s = openScroll(JXRect{0, 0, 200, 200}, 1000);
    struct Click {
        int16_t y;
        int16_t expect;
    } clicks[] = {
        {190, 16},   // bottom arrow: one line down
        {199, 32},
        {186, 48},   // its first pixel row counts
        {5, 32},     // top arrow: one line up
        {150, 216},  // below the thumb: one page down
        {20, 32},    // above the thumb: one page up
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.y);
        window->dispatchMouse(press(190, c.y));
        EXPECT_EQ(s->scrollOffset(), c.expect);
    }
}

TEST_F(ScrollViewTest, ThumbDragFollowsThePointerAndAStillReleaseDoesNothing) {
    Ref<JXScrollView> s = openScroll(JXRect{0, 0, 200, 200}, 1000);
    JXScrollbar* bar = s->scrollbar();
    ASSERT_EQ(bar->thumbY(), 14);
    // Press 5 pixels into the thumb, then nothing: released without moving.
    tap->scrolled.clear();
    window->dispatchMouse(press(190, 19));
    EXPECT_EQ(s->scrollOffset(), 0);
    EXPECT_TRUE(tap->scrolled.empty());
    // Drag the grab point to y 88 and then past the end of the track.
    driver->dragSteps = {{190, 88}, {190, 500}};
    window->dispatchMouse(press(190, 19));
    EXPECT_EQ(s->scrollOffset(), 800);  // clamped at maxScroll
    ASSERT_EQ(tap->scrolled.size(), 2u);
    EXPECT_EQ(tap->scrolled[0].second, (88 - 14 - 5) * 800 / 138);
}

// A step far past the track on a long document: the offset it works out is
// beyond 16 bits and must be clamped before it is narrowed.
TEST_F(ScrollViewTest, ThumbDragFarPastTheEndOfALongDocumentStaysAtTheEnd) {
    Ref<JXScrollView> s = openScroll(JXRect{0, 0, 200, 200}, 30000);
    JXScrollbar* bar = s->scrollbar();
    const int16_t grab = int16_t(bar->thumbY() + 2);
    driver->dragSteps = {{190, 150}, {190, 2000}};
    window->dispatchMouse(press(190, grab));
    EXPECT_EQ(s->scrollOffset(), 29800);
}

// ---- the native path -----------------------------------------------------------------------------------
TEST_F(ScrollViewTest, NativePathHandsOffsetsToTheDriver) {
    driver->nativeScrolling = true;
    Ref<JXScrollView> s = openScroll(JXRect{0, 0, 200, 200}, 1000);
    const int32_t doc = s->document()->index();
    s->scrollTo(120);
    EXPECT_EQ(driver->callCount(JXOpNativeScrollTo), 1);
    EXPECT_EQ(s->scrollPx(), 120);
    EXPECT_EQ(s->owner()->frameOf(doc).y, 0);  // the container moves, not the node
    EXPECT_EQ(s->hitScrollOffset(), 120);
    // The user scrolls the container: going back to the program's last
    // offset still moves it, and lines start from where the user left it.
    driver->nativeScrollTo(s->owner()->objects(), s->index(), 400);
    EXPECT_EQ(s->scrollPx(), 400);
    const int calls = driver->callCount(JXOpNativeScrollTo);
    s->scrollTo(120);
    EXPECT_EQ(driver->callCount(JXOpNativeScrollTo), calls + 1);
    EXPECT_EQ(s->scrollPx(), 120);
    s->scrollTo(120);
    EXPECT_EQ(driver->callCount(JXOpNativeScrollTo), calls + 1);  // unchanged: nothing to do
    driver->nativeScrollTo(s->owner()->objects(), s->index(), 400);
    s->scrollByLines(1);
    EXPECT_EQ(s->scrollPx(), 400 + s->lineHeight());
    EXPECT_EQ(s->nativeDocNode(), doc);
    EXPECT_EQ(s->nativeContentHeight(), 1000);
}

TEST_F(ScrollViewTest, PanningOnlyWithoutModalTracking) {
    Ref<JXScrollView> s = openScroll(JXRect{0, 0, 200, 200}, 1000);
    s->mouseDown(press(50, 100));
    EXPECT_FALSE(s->isPanning());  // modal tracking: the press is passed on
    driver->modalDragTracking = false;
    s->mouseDown(press(50, 100));
    EXPECT_TRUE(s->isPanning());
    s->mouseDragged(press(50, 40, JXEventMouseDragged));
    EXPECT_EQ(s->scrollOffset(), 60);  // the document follows the pointer up
    s->mouseUp(press(50, 40, JXEventMouseUp));
    EXPECT_FALSE(s->isPanning());
}

// ---- painting ------------------------------------------------------------------------------------------
TEST_F(ScrollViewTest, ScrolledDocumentPaintsClippedAtItsOffset) {
    Ref<JXScrollView> s = openScroll(JXRect{10, 10, 200, 100}, 400);
    Ref<Block> red = make<Block>();
    red->r = 255;
    s->document()->addSubview(red, JXRect{0, 150, 50, 20});
    s->scrollTo(140);  // the block now sits 10 pixels below the clip's top
    window->display();
    driver->flushPaints();
    JXImage* canvas = driver->window(window->handle())->canvas;
    ASSERT_NE(canvas, nullptr);
    auto isRed = [&](int x, int y) {
        Ref<JXColor> c = canvas->pixelAt(x, y);
        return c->r == 255 && c->g == 0 && c->b == 0;
    };
    EXPECT_TRUE(isRed(15, 25));   // window y = 10 + 150 - 140 + 5
    EXPECT_FALSE(isRed(15, 45));  // below the block
    s->scrollTo(0);               // the block is now below the visible part
    window->display();
    driver->flushPaints();
    canvas = driver->window(window->handle())->canvas;
    for (int y = 10; y < 110; ++y) EXPECT_FALSE(isRed(15, y)) << y;
}

TEST(ScrollViewCallback, DrawWithoutAnAttachedViewDoesNothing) {
    jx_scroll_draw(nullptr, 100, 100);
    Ref<JXScrollView> s = make<JXScrollView>();
    EXPECT_EQ(s->document(), nullptr);
    EXPECT_EQ(s->nativeDocNode(), -1);
    EXPECT_EQ(s->hitScrollDoc(), -1);
    jx_scroll_draw(s.get(), 100, 100);
    s->scrollTo(50);  // not attached: ignored
    EXPECT_EQ(s->scrollOffset(), 0);
}

}  // namespace
