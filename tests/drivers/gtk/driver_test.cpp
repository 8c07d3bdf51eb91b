// JXGtkDriver and JXCairoGraphics against real GTK 4 under Xvfb (one process
// per test case). Self-drawn pixels are checked exactly.
//
// Sections: fixture · node-store conformance · frame and boot · loop and
// windows · drawing the node store · Cairo graphics · native strokes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "support/gui/DisplaySize.h"
#include "drivers/gtk/JXGtkDriver.h"
#include "foundation/String.h"
#include "support/JXNodeStoreConformance.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/drawing/JXPainter.h"
#include "toolkit/drawing/JXShapePath.h"

namespace {

// ---- fixture ------------------------------------------------------------------------------
Ref<JXViewDriver> makeGtkDriver() {
    // A failed boot yields an empty Ref, which is how the conformance suite's factory reports that
    // no display came up. Otherwise the driver is handed on as its base type through a second Ref,
    // which keeps the object alive once the local one goes out of scope.
    Ref<JXGtkDriver> d = make<JXGtkDriver>();
    int32_t w = 0, h = 0;
    if (!d->boot(&w, &h)) return Ref<JXViewDriver>();
    return Ref<JXViewDriver>(d.get());
}

// The native control of node i as the bridge shows it.
int gtkControlState(JXViewDriver*, void* h, int32_t i) {
    // A handle without a node store answers -1, which keeps it apart from an answer the bridge
    // gives for the control of node i.
    JXNodeStore* s = JXNodeStoreDriver::storeOf(h);
    return s ? jx_gtk_test_visible(s->win, i) : -1;
}

INSTANTIATE_TEST_SUITE_P(Gtk, JXNodeStoreConformance,
                         ::testing::Values(jxNodeStoreTargetFor("GtkDriver", &makeGtkDriver,
                                                                jxNodeStorePolicyGtk(), &gtkControlState)),
                         jxNodeStoreTargetName);

// The painting of the test that is running. The window's content callback is a plain function, so
// it reaches the test's closure through this global. An empty function paints nothing, which lets
// a window open before a test has chosen its picture.
std::function<void()> gPaint;
void contentFn(int32_t, int32_t, int32_t, int32_t, int32_t, void*) {
    if (gPaint) gPaint();
}

// Boots a fresh driver for each test and clears the process-wide hooks around it. Derived fixtures
// must call these SetUp and TearDown methods themselves, because their overrides replace them.
class GtkDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        d = make<JXGtkDriver>();
        ASSERT_TRUE(d->boot(&screenW, &screenH)) << "no display";
        gPaint = nullptr;
    }
    // Paint closures capture test locals or the fixture, and the sink, draw offset and user draw
    // would outlive the test body. They are all dropped here, so that nothing later calls into a
    // finished test or draws shifted.
    void TearDown() override {
        gPaint = nullptr;
        gGtkEventSink = nullptr;
        d->setDrawOffset(0, 0);
        d->treeSetUserDraw(nullptr, nullptr);
    }
    int32_t openWindow(int32_t w, int32_t h) {
        // The content callback is set between create and open, so the first paint of the opened
        // window already goes through gPaint. A bad handle is only an EXPECT failure: the helper
        // returns a value, and gtest's fatal assertions work only in void functions.
        int32_t win = d->windowCreate(0, 0, w, h);
        EXPECT_GT(win, 0);
        d->windowSetContent(win, contentFn, nullptr);
        d->windowOpen(win, 0, 0, w, h);
        return win;
    }
    // Renders the self-drawn content of `win` with `paint` and reads (x, y).
    int renderPixel(int32_t win, int x, int y) {
        jx_gtk_render(win);
        return jx_gtk_pixel(x, y);
    }
    Ref<JXGtkDriver> d;
    int32_t screenW = 0, screenH = 0;
};

// ---- frame and boot ------------------------------------------------------------------------

TEST_F(GtkDriverTest, BootOnceKeepsTheOneGraphicsObject) {
    int displayW = 0, displayH = 0;
    ASSERT_TRUE(jxTestDisplaySize(&displayW, &displayH));
    EXPECT_EQ(screenW, displayW);
    EXPECT_EQ(screenH, displayH);
    // The graphics object is shared by the process, not owned by one driver. A second driver's
    // boot must succeed and leave the pointer alone, and beginViewDraw on either driver must
    // return that same object, whatever rectangle is asked for.
    JXCairoGraphics* first = gGtkGfx;
    ASSERT_NE(first, nullptr);
    auto other = make<JXGtkDriver>();
    int32_t w = 0, h = 0;
    EXPECT_TRUE(other->boot(&w, &h));
    EXPECT_EQ(gGtkGfx, first);
    Ref<JXGraphics> g1 = d->beginViewDraw(0, 0, 1, 1);
    Ref<JXGraphics> g2 = other->beginViewDraw(5, 5, 1, 1);
    EXPECT_EQ(g1.get(), first);
    EXPECT_EQ(g2.get(), first);
    EXPECT_STREQ(d->description()->cString(), "<JXGtkDriver>(0)");
}

TEST_F(GtkDriverTest, CapabilityAnswers) {
    EXPECT_FALSE(d->driverOwnsRunLoop());
    EXPECT_FALSE(d->setTurnHook(nullptr, 16));
    EXPECT_FALSE(d->stopAfterMs(100));
    EXPECT_EQ(d->formFactorClass(), JX_FORM_DESKTOP);
    EXPECT_EQ(d->orientation(), JX_ORIENT_NONE);
    EXPECT_FALSE(d->driverAutoresizes());
    EXPECT_FALSE(d->appSetIcon(nullptr, 1, 1, 0));
    EXPECT_TRUE(d->dragTrackingIsModal());
    EXPECT_TRUE(d->scrollsNatively());
    // The ordinal comes back unchanged, and the popup call below answers -1, the value for no
    // chosen item, when there is no menu to show.
    EXPECT_EQ(d->menuItemOrd(nullptr, 0, 17), 17);
    EXPECT_EQ(d->runPopupMenu(nullptr, 0, 0), -1);
    EXPECT_FALSE(d->hasNativeNavigation());
    EXPECT_EQ(d->navAttach(1, 0, 0, 0, 10, 10), nullptr);
    EXPECT_TRUE(d->provides(JXOpWindowSetMinSize));
    EXPECT_TRUE(d->provides(JXOpWindowLine));
    EXPECT_TRUE(d->provides(JXOpOutlineItemAt));
    EXPECT_FALSE(d->provides(JXOpToolbarInChrome));
    // Native text views, with the undo history kept by the toolkit.
    EXPECT_FALSE(d->provides(JXOpTextViewUndo));
    // Walks the opcodes as one contiguous range, so an opcode added between these two ends is
    // required of the driver as well. Undo lies in the range but is skipped, as it has just been
    // checked to be absent.
    for (int32_t op = JXOpTextViewSetAll; op <= JXOpTextViewSetLook; ++op) {
        if (op != JXOpTextViewUndo) {
            EXPECT_TRUE(d->provides(op)) << op;
        }
    }
    // The native text view reports its changes as one replacement.
    EXPECT_TRUE(d->provides(JXOpTextViewTakeChange));
    EXPECT_TRUE(d->provides(JXOpTextViewReadRange));
}

// ---- loop and windows -------------------------------------------------------------------------

TEST_F(GtkDriverTest, NextEventLeavesAnEmptyRecord) {
    // The record is filled with stale values first. With no event to deliver, the driver must
    // still reset the kind, position, handle, argument and data, or a caller that reuses one
    // record would handle an old event again.
    auto ev = make<JXEvent>();
    ev->kind = JXEventMouseDown;
    ev->x = 5;
    ev->handle = 3;
    ev->a = 9;
    ev->data = make<Object>();
    d->nextEvent(10, ev.get());
    EXPECT_EQ(ev->kind, JXEventNone);
    EXPECT_EQ(ev->x, 0);
    EXPECT_EQ(ev->handle, 0);
    EXPECT_EQ(ev->a, 0);
    EXPECT_EQ(ev->data.get(), nullptr);
    // pumpMessages has the same duty, so the kind is made stale again before the call.
    ev->kind = JXEventKeyDown;
    d->pumpMessages(0, ev.get());
    EXPECT_EQ(ev->kind, JXEventNone);
}

TEST_F(GtkDriverTest, WindowsComeAndGo) {
    EXPECT_EQ(d->liveNativeCount(), 0);
    int32_t a = openWindow(120, 80);
    // This window is created but not opened, and it still counts as live: the count follows
    // windowCreate and windowDestroy, not visibility.
    int32_t b = d->windowCreate(0, 0, 10, 10);
    EXPECT_EQ(d->liveNativeCount(), 2);
    int32_t w = 0, h = 0;
    d->windowContentGeometry(a, &w, &h);
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 80);
    d->windowSetModified(a, true);
    d->windowSetSubtitle(a, "sub");
    d->windowSetTitle(a, "Gallery");
    char title[32];
    ASSERT_TRUE(jx_gtk_test_title(a, title, sizeof title));
    EXPECT_STREQ(title, "Gallery");  // exactly the title: no mark, no subtitle
    // Scrolling the window itself has no effect in this driver. Even with an offset of 30, 40 and
    // a content size far larger than the 120 by 80 window, both offsets read back as 0.
    d->windowSetScroll(a, 30, 40);
    d->windowContentSize(a, 1000, 1000);
    EXPECT_EQ(d->windowScrollX(a), 0);
    EXPECT_EQ(d->windowScrollY(a), 0);
    d->windowDestroy(b);
    EXPECT_EQ(d->liveNativeCount(), 1);
    d->windowDestroy(a);
    EXPECT_EQ(d->liveNativeCount(), 0);
}

TEST_F(GtkDriverTest, AnyInvalidatedRectangleRepaintsTheWholeWindow) {
    int32_t win = openWindow(60, 40);
    int colour = 10;
    // The closure reads colour by reference, so a changed value shows up only if the window is
    // really painted again. Grey 10 reads back as 0xFF0A0A0A and grey 20 as 0xFF141414, with the
    // opaque alpha in the top byte.
    gPaint = [&] { jx_gtk_fill(0, 0, 60, 40, colour, colour, colour, 255); };
    d->windowInvalidate(win);
    uint32_t px[2] = {};
    ASSERT_EQ(d->windowSnapshot(win, 0, 0, 1, 1, px), 1);
    EXPECT_EQ(px[0], 0xFF0A0A0Au);
    colour = 20;
    // The rectangle has no area and lies away from the pixel that is read, (0, 0). The new colour
    // can appear there only if the invalidation covers the whole window.
    d->windowInvalidateRect(win, 50, 30, 0, 0);  // empty, in a corner
    ASSERT_EQ(d->windowSnapshot(win, 0, 0, 2, 1, px), 1);
    EXPECT_EQ(px[0], 0xFF141414u);
}

TEST_F(GtkDriverTest, UserCloseReachesTheApplicationAsACloseEvent) {
    // The sink's lambda captures nothing, so the list it appends to has static storage and is
    // emptied before use.
    static std::vector<std::pair<int, int>> seen;
    seen.clear();
    gGtkEventSink = [](JXEvent* ev) { seen.push_back({ev->kind, ev->handle}); };
    int32_t win = openWindow(50, 50);
    // The request is followed by two frames before the check. Exactly one event must arrive,
    // carrying the window's handle, and the same handle is left in gGtkMouseWin. Destroying the
    // window remains the application's step, done by the test below.
    jx_gtk_test_close_request(win);
    jx_gtk_frames(2);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, JXEventClose);
    EXPECT_EQ(seen[0].second, win);
    EXPECT_EQ(gGtkMouseWin, win);
    d->windowDestroy(win);
    EXPECT_EQ(d->liveNativeCount(), 0);
}

// ---- drawing the node store -----------------------------------------------------------------------

// Each self-drawn node fills its whole rectangle (and a margin beyond it, which
// the node clip must cut) with a colour of its own.
struct SceneNode {
    // Index of the parent in the scene list, or -1 for the root. A parent has to be listed before
    // its children, because build() links each node as soon as it is appended. The frame is
    // relative to the parent.
    int32_t parent;
    JXRect frame;
    uint32_t rgb;
};
// Colours are looked up by node index, and gDrawn records the indices in the order the walk visits
// them.
std::vector<uint32_t> gNodeColour;
std::vector<int32_t> gDrawn;

// The user draw callback for one node. It asks for the absolute frame, binds the graphics there
// and paints in local coordinates. An 80 by 60 node fills from (-20, -20) with size 120 by 100, so
// 20 pixels spill over each side unless the walk has clipped to the node.
int32_t fillNode(void* tree, int32_t node, void* ud) {
    auto* drv = static_cast<JXGtkDriver*>(ud);
    gDrawn.push_back(node);
    int32_t ax, ay, aw, ah;
    drv->structAbsFrame(tree, node, &ax, &ay, &aw, &ah);
    Ref<JXGraphics> g = drv->beginViewDraw(ax, ay, aw, ah);
    const uint32_t c = gNodeColour[size_t(node)];
    g->fillRectRGB(JXRect{-20, -20, int16_t(aw + 40), int16_t(ah + 40)}, int32_t(c >> 16 & 255),
                   int32_t(c >> 8 & 255), int32_t(c & 255));
    drv->endViewDraw();
    return 0;
}

class GtkTreeDraw : public GtkDriverTest {
protected:
    // Appends the nodes to an empty store, so that a node's index equals its place in the list and
    // in gNodeColour. The window is opened only after the scene exists, and each paint clears
    // gDrawn, so the list holds the latest walk and does not grow with repaints.
    void build(const std::vector<SceneNode>& nodes) {
        h = d->structNew();
        gNodeColour.clear();
        for (const auto& n : nodes) {
            int32_t i = d->structAppend(h, JXKindView, n.frame.x, n.frame.y, n.frame.w, n.frame.h);
            if (n.parent >= 0) d->structAddChild(h, n.parent, i);
            gNodeColour.push_back(n.rgb);
        }
        win = openWindow(200, 150);
        gPaint = [this] {
            gDrawn.clear();
            d->treeSetUserDraw(fillNode, d.get());
            d->treeDraw(d->structObjects(h), 0, 0, 0, 1, 1);  // the clip rectangle is not applied
        };
        d->windowInvalidate(win);
    }
    void TearDown() override {
        // h is null if the test stopped before making a store. The check also covers a store that
        // a test made itself without build().
        if (h) d->structFree(h);
        GtkDriverTest::TearDown();
    }
    void* h = nullptr;
    int32_t win = 0;
};

TEST_F(GtkTreeDraw, PaintsAKnownSceneExactly) {
    build({
        {-1, {0, 0, 200, 150}, 0xFFFFFF},   // 0 root
        {0, {10, 10, 80, 60}, 0xFF0000},    // 1
        {1, {20, 20, 100, 20}, 0x00FF00},   // 2 sticks out of 1: clipped to itself only
        {0, {60, 40, 50, 50}, 0x0000FF},    // 3 later sibling over 1
        {0, {120, 100, 40, 40}, 0x808080},  // 4 hidden
        {4, {5, 5, 10, 10}, 0x00FFFF},      // 5 under hidden 4
    });
    // Hiding node 4 must take node 5 with it, although node 5 carries no hidden flag of its own.
    d->structSetHidden(h, 4, 1);
    std::vector<uint32_t> px(200 * 150);
    ASSERT_EQ(d->windowSnapshot(win, 0, 0, 200, 150, px.data()), 1);
    // Drops the alpha byte, so the pixels compare directly with the scene's RGB values.
    auto at = [&](int x, int y) { return px[size_t(y) * 200 + size_t(x)] & 0xFFFFFF; };
    // Frames add up along the parents: node 2 starts at 10 + 20 = 30 in both directions and covers
    // x 30 to 129, y 30 to 49. So (125, 35) is green although node 1 ends at x 89, while (135, 35)
    // lies in node 2's spill and must stay white.
    struct { int x, y; uint32_t rgb; const char* why; } rows[] = {
        {5, 5, 0xFFFFFF, "root"},
        {15, 15, 0xFF0000, "node 1"},
        {35, 35, 0x00FF00, "child over parent"},
        {125, 35, 0x00FF00, "child outside its parent still drawn"},
        {135, 35, 0xFFFFFF, "child clipped to its own rectangle"},
        {9, 9, 0xFFFFFF, "node 1's margin clipped"},
        {70, 50, 0x0000FF, "later sibling paints over"},
        {130, 110, 0xFFFFFF, "hidden node not drawn"},
        {127, 107, 0xFFFFFF, "hidden node's child not drawn"},
    };
    for (const auto& r : rows) EXPECT_EQ(at(r.x, r.y), r.rgb) << r.why;
    std::vector<int32_t> order(gDrawn.begin(), gDrawn.end());
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(GtkTreeDraw, ClipShapeCutsTheChildrenNotTheNode) {
    build({
        {-1, {0, 0, 200, 150}, 0xFFFFFF},
        {0, {10, 10, 100, 50}, 0xFF0000},   // clips: inset 2, radius 8
        {1, {-5, -5, 200, 200}, 0x00FF00},  // covers all of 1
    });
    d->structSetClips(h, 1, 1);
    // Radius 8, inset 2. Node 1 covers x 10 to 109 and y 10 to 59, so the clip covers x 12 to 107
    // and y 12 to 57. Pixel (12, 12) is inside that box, but its centre is about 10.6 from the
    // corner's arc centre (20, 20), beyond the radius, so it keeps the node's own red.
    d->structSetClipShape(h, 1, 8, 2);
    jx_gtk_render(win);
    struct { int x, y; int rgb; } rows[] = {
        {11, 11, 0xFF0000},  // inside the node, outside the inset clip: the node's own fill
        {60, 35, 0x00FF00},  // inside the clip
        {12, 12, 0xFF0000},  // the rounded corner of the clip
        {107, 35, 0x00FF00}, // right edge of the clip (12 + 96 = 108)
        {108, 35, 0xFF0000},
        {60, 58, 0xFF0000},  // bottom inset
        {5, 35, 0xFFFFFF},   // the child does not reach beyond the clip
    };
    for (const auto& r : rows) EXPECT_EQ(jx_gtk_pixel(r.x, r.y), r.rgb) << r.x << "," << r.y;
}

TEST_F(GtkTreeDraw, DrawOffsetMovesClipsAndTheGraphicsOrigin) {
    build({
        {-1, {0, 0, 200, 150}, 0xFFFFFF},
        {0, {50, 320, 20, 10}, 0xFF0000},
    });
    // The offset is subtracted from absolute positions: the node at (50, 320) lands at (10, 20)
    // and covers x 10 to 29, y 20 to 29. Clip and graphics origin must move together, or the fill
    // would be cut away or shifted.
    d->setDrawOffset(40, 300);
    gPaint = [this] {
        d->treeSetUserDraw(fillNode, d.get());
        // The walk starts at node 1, so the root is not painted and the white around the node is
        // the window's own background.
        d->treeDraw(d->structObjects(h), 1, 0, 0, 0, 0);
    };
    jx_gtk_render(win);
    EXPECT_EQ(jx_gtk_pixel(10, 20), 0xFF0000);
    EXPECT_EQ(jx_gtk_pixel(29, 29), 0xFF0000);
    EXPECT_EQ(jx_gtk_pixel(30, 20), 0xFFFFFF);
    EXPECT_EQ(jx_gtk_pixel(9, 20), 0xFFFFFF);
    EXPECT_EQ(gGtkGfx->origin(), (JXRect{10, 20, 20, 10}));
    d->endViewDraw();
    EXPECT_EQ(gGtkGfx->origin(), (JXRect{10, 20, 20, 10}));  // left as bound
}

TEST_F(GtkTreeDraw, DeepAndCyclicTreesEndTheWalk) {
    h = d->structNew();
    // A chain of 5001 nodes, each the single child of the one before, checks that the depth of a
    // tree does not cut the walk short or exhaust the stack.
    gNodeColour.assign(5001, 0x000000);
    d->structAppend(h, JXKindView, 0, 0, 10, 10);
    for (int32_t i = 1; i <= 5000; ++i) {
        d->structAppend(h, JXKindBox, 0, 0, 10, 10);
        d->structAddChild(h, i - 1, i);
    }
    gDrawn.clear();
    d->treeSetUserDraw([](void*, int32_t node, void*) -> int32_t {
        gDrawn.push_back(node);
        return 0;
    }, nullptr);
    d->treeDraw(d->structObjects(h), 0, 0, 0, 0, 0);  // outside a paint: clips do nothing
    EXPECT_EQ(gDrawn.size(), 5001u);
    d->structAddChild(h, 5, 2);  // a cycle: 2 -> ... -> 5 -> 2
    gDrawn.clear();
    d->treeDraw(d->structObjects(h), 0, 0, 0, 0, 0);
    // Only an upper bound is asked for: the walk has to end and may not visit more nodes than the
    // store holds. How many it draws inside a cycle is left open.
    EXPECT_LE(gDrawn.size(), 5001u);
}

// ---- Cairo graphics ---------------------------------------------------------------------------------

class CairoGraphicsTest : public GtkDriverTest {
protected:
    // The tests use a graphics object of their own rather than the shared gGtkGfx, so a test can
    // bind an origin without touching the driver's state.
    void SetUp() override {
        GtkDriverTest::SetUp();
        win = openWindow(200, 120);
        g = make<JXCairoGraphics>();
    }
    // Renders the window once with f as its whole content, then reads one pixel of that render.
    // Each probe is therefore independent of what earlier calls painted.
    int draw(std::function<void(JXCairoGraphics*)> f, int x, int y) {
        gPaint = [&] { f(g.get()); };
        jx_gtk_render(win);
        return jx_gtk_pixel(x, y);
    }
    int32_t win = 0;
    Ref<JXCairoGraphics> g;
};

TEST_F(CairoGraphicsTest, PenPalette) {
    // Pens outside the palette, negative ones included, fall back to black. The same rows check
    // both the painted pixel and penRGB, so the two cannot drift apart.
    struct { int32_t pen; int rgb; } rows[] = {
        {0, 0xFFFFFF}, {1, 0x000000}, {2, 0xFF0000}, {3, 0x000000}, {8, 0xC0C0C0}, {9, 0x808080},
        {250, 0xB3D7FF}, {255, 0x000000}, {-1, 0x000000},
        {int32_t(0xFF00FF00u), 0x000000},  // a colour word is no pen: black
    };
    for (const auto& r : rows) {
        EXPECT_EQ(draw([&](JXCairoGraphics* c) { c->fillRect(JXRect{0, 0, 10, 10}, r.pen); }, 5, 5), r.rgb) << r.pen;
        // Starting from -1 makes an output that penRGB leaves unwritten show up as a wrong colour,
        // which 0 would hide for the black pens.
        int32_t R = -1, G = -1, B = -1;
        g->penRGB(r.pen, &R, &G, &B);
        EXPECT_EQ((R << 16) | (G << 8) | B, r.rgb) << r.pen;
    }
    EXPECT_EQ(draw([](JXCairoGraphics* c) { c->fillRectRGBA(JXRect{0, 0, 10, 10}, 0, 255, 0, 255); }, 5, 5),
              0x00FF00);
}

TEST_F(CairoGraphicsTest, OriginIsAddedOnceToEveryOperation) {
    g->bind(JXRect{10, 20, 50, 50});
    // Each row gives a pixel in window coordinates for an operation in view coordinates. With
    // origin (10, 20), a rectangle at (5, 5) starts at (15, 25), so (14, 25) is just outside. Were
    // the origin added twice, it would start at (25, 45) and (15, 25) would stay white.
    struct Row {
        const char* name;
        std::function<void(JXCairoGraphics*)> op;
        int x, y, rgb;
    } rows[] = {
        {"fillRect", [](JXCairoGraphics* c) { c->fillRect(JXRect{5, 5, 30, 40}, 0); }, 15, 25, 0xFFFFFF},
        {"fillRect outside", [](JXCairoGraphics* c) { c->fillRect(JXRect{5, 5, 30, 40}, 1); }, 14, 25, 0xFFFFFF},
        {"fillRect inside", [](JXCairoGraphics* c) { c->fillRect(JXRect{5, 5, 30, 40}, 1); }, 15, 25, 0x000000},
        {"drawRect band", [](JXCairoGraphics* c) { c->drawRect(JXRect{0, 0, 20, 20}, 2, 2); }, 11, 21, 0xFF0000},
        {"drawRect hollow", [](JXCairoGraphics* c) { c->drawRect(JXRect{0, 0, 20, 20}, 2, 2); }, 20, 30, 0xFFFFFF},
        {"drawRectRGB right band", [](JXCairoGraphics* c) { c->drawRectRGB(JXRect{0, 0, 20, 20}, 1, 0, 0, 255); },
         29, 30, 0x0000FF},
        {"drawTheme", [](JXCairoGraphics* c) { c->drawTheme("button", JXRect{0, 0, 10, 10}); }, 12, 22, 0xC0C0C0},
        {"clearRect", [](JXCairoGraphics* c) { c->clearRect(JXRect{0, 0, 10, 10}); }, 12, 22, 0x000000},
        {"fillCircle", [](JXCairoGraphics* c) { c->fillCircle(20, 20, 5, 2); }, 30, 40, 0xFF0000},
        {"fillTriangle", [](JXCairoGraphics* c) { c->fillTriangle(0, 0, 20, 0, 0, 20, 9); }, 12, 22, 0x808080},
        {"polygon of 2", [](JXCairoGraphics* c) {
             // Two points enclose no area, so the call must paint nothing.
             const int16_t xy[] = {0, 0, 20, 20};
             c->fillPolygonRGB(xy, 2, 255, 0, 0);
         }, 15, 25, 0xFFFFFF},
        {"polygon", [](JXCairoGraphics* c) {
             const int16_t xy[] = {0, 0, 20, 0, 20, 20, 0, 20};
             c->fillPolygonRGBA(xy, 4, 0, 0, 255, 255);
         }, 15, 25, 0x0000FF},
        {"drawPixels", [](JXCairoGraphics* c) {
             // One opaque green pixel stretched to 8 by 8 at (4, 4), which covers x 14 to 21 and y
             // 24 to 31 in the window.
             static const uint8_t px[] = {0, 255, 0, 255};
             c->drawPixels(px, 1, 1, JXPIX_RGBA, JXRect{0, 0, 1, 1}, JXRect{4, 4, 8, 8}, 255);
         }, 15, 25, 0x00FF00},
    };
    for (const auto& r : rows) EXPECT_EQ(draw(r.op, r.x, r.y), r.rgb) << r.name;
}

TEST_F(CairoGraphicsTest, CoordinatesWrapAtSixteenBits) {
    g->bind(JXRect{32000, 0, 10, 10});
    // 1000 + 32000 wraps to -32536: nothing lands on the window.
    EXPECT_EQ(draw([](JXCairoGraphics* c) { c->fillRect(JXRect{1000, 0, 30000, 10}, 1); }, 5, 5), 0xFFFFFF);
    // A negative origin cancels against the coordinate: 100 - 100 = 0, so the rectangle shows at
    // the window's left edge.
    g->bind(JXRect{-100, 0, 10, 10});
    EXPECT_EQ(draw([](JXCairoGraphics* c) { c->fillRect(JXRect{100, 0, 10, 10}, 1); }, 5, 5), 0x000000);
}

// A line is a one-pixel band from end pixel to end pixel, never a wedge.
TEST_F(CairoGraphicsTest, LinesAreOnePixelBandsInEveryDirection) {
    // Both end pixels belong to the line, so x 100 is painted too. Probes near either end and one
    // pixel beside the line catch a band that changes width along its length, and the reversed
    // line must match the forward one.
    EXPECT_EQ(draw([](JXCairoGraphics* c) { c->drawLine(0, 0, 100, 0, 1); }, 1, 0), 0x000000);
    EXPECT_EQ(draw([](JXCairoGraphics* c) { c->drawLine(0, 0, 100, 0, 1); }, 100, 0), 0x000000);
    EXPECT_EQ(draw([](JXCairoGraphics* c) { c->drawLine(0, 0, 100, 0, 1); }, 90, 1), 0xFFFFFF);
    EXPECT_EQ(draw([](JXCairoGraphics* c) { c->drawLine(50, 0, 50, 100, 1); }, 50, 1), 0x000000);
    EXPECT_EQ(draw([](JXCairoGraphics* c) { c->drawLine(50, 0, 50, 100, 1); }, 51, 90), 0xFFFFFF);
    EXPECT_EQ(draw([](JXCairoGraphics* c) { c->drawLine(50, 100, 50, 0, 1); }, 50, 10), 0x000000);
    // A slanted line: at row 90 it has moved 1.8 columns from x 50, so column 52 is painted and
    // column 53 is not.
    EXPECT_EQ(draw([](JXCairoGraphics* c) { c->drawLine(50, 0, 52, 100, 1); }, 52, 90), 0x000000);
    EXPECT_EQ(draw([](JXCairoGraphics* c) { c->drawLine(50, 0, 52, 100, 1); }, 53, 90), 0xFFFFFF);
}

TEST_F(CairoGraphicsTest, PolygonsUseTheirFirst128Points) {
    // 200 points: 128 trace a square, the rest would add a far spike.
    std::vector<int16_t> xy;
    for (int i = 0; i < 128; ++i) {
        // Thirty-two points per side, three pixels apart, around a square from 10 to 106. Point
        // 40, for example, is on side 1 with t = 8 * 3 = 24, which gives (106, 34).
        int side = i / 32, t = (i % 32) * 3;
        int x = side == 0 ? 10 + t : side == 1 ? 106 : side == 2 ? 106 - t : 10;
        int y = side == 0 ? 10 : side == 1 ? 10 + t : side == 2 ? 106 : 106 - t;
        xy.push_back(int16_t(x));
        xy.push_back(int16_t(y > 110 ? 110 : y));
    }
    for (int i = 128; i < 200; ++i) {
        xy.push_back(190);
        xy.push_back(5);
    }
    auto poly = [&](JXCairoGraphics* c) { c->fillPolygon(xy.data(), 200, 1); };
    EXPECT_EQ(draw(poly, 50, 50), 0x000000);
    EXPECT_EQ(draw(poly, 150, 20), 0xFFFFFF);
    EXPECT_FALSE(g->hasThemeArt());
    EXPECT_TRUE(g->blendsAlpha());
    EXPECT_TRUE(g->strokesNatively());
    EXPECT_TRUE(g->dashesNatively());
}

TEST_F(CairoGraphicsTest, TextFollowsPenAndOrigin) {
    g->bind(JXRect{100, 50, 90, 60});
    auto text = [](JXCairoGraphics* c) { c->drawText("MMMM", 0, 0, 2, 20); };
    gPaint = [&] { text(g.get()); };
    jx_gtk_render(win);
    // Counts every pixel that is not white, since antialiased glyph edges are blends rather than
    // the pure pen colour. The bound of 30 is loose because glyph shapes depend on the installed
    // font. The origin is what keeps the area left of x 100 and above y 50 empty.
    int red = 0, elsewhere = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x) {
            int p = jx_gtk_pixel(x, y);
            if (p == 0xFFFFFF) continue;
            if (x >= 100 && y >= 50) ++red;
            else ++elsewhere;
        }
    EXPECT_GT(red, 30);
    EXPECT_EQ(elsewhere, 0);
}

// ---- native strokes -----------------------------------------------------------------------------------

TEST_F(CairoGraphicsTest, StreamShiftTable) {
    // The stream mixes opcodes and coordinates in one array, so the shift has to know each
    // opcode's length: 0 and 1 take one point, 2 takes three, 3 takes none. In the third row the 0
    // after the 3 is thus an opcode and stays, while the 5, 5 after it becomes 15, 25.
    struct Row {
        std::vector<int32_t> in, out;
    } rows[] = {
        {{0, 1, 2, 1, 3, 4}, {0, 11, 22, 1, 13, 24}},
        {{2, 1, 1, 2, 2, 3, 3, 3}, {2, 11, 21, 12, 22, 13, 23, 3}},
        {{3, 0, 5, 5}, {3, 0, 15, 25}},
        {{0, 5, 5, 1, 7}, {0, 15, 25, 1, 7}},  // a point cut short stays
        {{9, 1, 1}, {9, 11, 21}},              // unknown opcodes take one point
        {{}, {}},
    };
    for (auto& r : rows) {
        // offsetOps works in place, so each row is shifted in a copy.
        std::vector<int32_t> ops = r.in;
        g->offsetOps(ops.data(), int32_t(ops.size()), 10, 20);
        EXPECT_EQ(ops, r.out);
    }
}

TEST_F(CairoGraphicsTest, NativeStrokeLeavesTheStreamAsItFoundIt) {
    g->bind(JXRect{20, 30, 100, 60});
    // The stream ends in a line opcode with only its x, a point cut short, which must also survive
    // the call unchanged. The array is the caller's and may be stroked again, so an origin left in
    // it would add up with every paint.
    std::vector<int32_t> ops = {0, 0, 10, 1, 60, 10, 2, 60, 20, 70, 30, 80, 40, 3, 1, 5};
    const std::vector<int32_t> before = ops;
    const int32_t dash[] = {4, 2};
    gPaint = [&] {
        g->strokeNativeRGB(ops.data(), int32_t(ops.size()), 3.0, 0, 0, 0, dash, 2, 0, 255, 0, 0);
    };
    jx_gtk_render(win);
    EXPECT_EQ(ops, before);
    EXPECT_EQ(jx_gtk_pixel(21, 40), 0xFF0000);   // (1, 10) + origin: inside the first dash
    // Without the origin the first segment would run along row 10 from x 0, and with dashes of 4
    // and gaps of 2 the stretch from 18 to 22 is drawn. This pixel would then be red.
    EXPECT_EQ(jx_gtk_pixel(21, 10), 0xFFFFFF);   // not at the view's coordinates
    // No dash array and a count of 0 mean a solid line. It runs along y 5 + 30 = 35 from x 20 to
    // 70, so (45, 35) is on it.
    std::vector<int32_t> line = {0, 0, 5, 1, 50, 5};
    EXPECT_EQ(draw([&](JXCairoGraphics* c) { c->strokeNative(line.data(), 6, 2.0, 0, 0, 0, nullptr, 0, 0, 2); },
                   45, 35),
              0xFF0000);
}

// A path's own element codes differ from the stream's (curve and close swap):
// the painter's stream must reach Cairo as the same line, curve and close.
TEST_F(CairoGraphicsTest, PainterPathStrokesNativelyThroughTheStream) {
    Ref<JXShapePath> p = make<JXShapePath>();
    p->moveTo(10, 10);
    p->lineTo(150, 10);
    p->curveTo(190, 60, 150, 110, 100, 100);
    p->close();
    g->bind(JXRect{0, 0, 200, 120});
    gPaint = [&] { JXPainter::strokePath(g.get(), p.get(), 4.0, JXPainter::rgb(0, 0, 255)); };
    jx_gtk_render(win);
    // The probes are midpoints. The curve at its half-way parameter has x = (150 + 3 * 190 + 3 *
    // 150 + 100) / 8 = 158.75 and y = 77.5, and the closing segment from (100, 100) to (10, 10)
    // passes (55, 55). The white inside shows that the path is stroked and not filled.
    struct { const char* where; int x, y, rgb; } rows[] = {
        {"on the line", 80, 10, 0x0000FF},
        {"on the curve", 159, 77, 0x0000FF},
        {"on the closing segment", 55, 55, 0x0000FF},
        {"inside", 100, 45, 0xFFFFFF},
        {"outside the curve", 185, 77, 0xFFFFFF},
    };
    for (const auto& r : rows) EXPECT_EQ(jx_gtk_pixel(r.x, r.y), r.rgb) << r.where;
}

}  // namespace
