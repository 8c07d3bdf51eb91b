#include <gtest/gtest.h>

#include "foundation/String.h"
#include "support/JXTestDriver.h"
#include "toolkit/core/JXView.h"

namespace {

// A window-sized tree with a content view as node 0 over the test driver.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        d = JXTestDriver::install(JXTestMode::Gtk);
        d->boot(nullptr, nullptr);
        tree = make<JXViewTree>();
        root = make<JXView>();
        root->attachTo(tree, JXRect{0, 0, 400, 300});
        gNeedsDisplay = false;
    }
    void TearDown() override {
        root = nullptr;
        tree = nullptr;
        gDriver = nullptr;
        gNeedsDisplay = false;
    }
    Ref<JXView> addTo(JXView* parent, JXRect f) {
        auto v = make<JXView>();
        parent->addSubview(v, f);
        return v;
    }
    Ref<JXTestDriver> d;
    Ref<JXViewTree> tree;
    Ref<JXView> root;
};

// ---- springs and autoresizing --------------------------------------------------------------------

TEST(ViewSprings, OneAxisTable) {
    struct Row { int32_t pos, size, oldP, newP; bool lead, flex; int32_t x, w; } rows[] = {
        {10, 20, 100, 150, false, false, 10, 20},
        {10, 20, 100, 150, true, false, 60, 20},
        {10, 20, 100, 150, false, true, 10, 70},
        {10, 20, 100, 150, true, true, 26, 54},   // 50 * 10 / 30 = 16 to the position
        {10, 20, 100, 40, false, true, 10, 0},    // shrinking below 0 gives 0
        {0, 0, 100, 150, true, true, 0, 50},      // D is 1
        {-10, 5, 100, 150, true, true, -510, 555},  // D below 1: divides by 1
        {30, 60, 100, 70, true, true, 20, 40},    // negative change splits too
    };
    for (const auto& r : rows) {
        EXPECT_EQ(JXView::springPos(r.pos, r.size, r.oldP, r.newP, r.lead, r.flex), r.x)
            << r.pos << "," << r.size << " " << r.lead << r.flex;
        EXPECT_EQ(JXView::springSize(r.pos, r.size, r.oldP, r.newP, r.lead, r.flex), r.w)
            << r.pos << "," << r.size << " " << r.lead << r.flex;
    }
}

TEST_F(ViewTest, AutoresizeMaskTable) {
    // The superview grows from 100 x 80 to 150 x 120 (dx 50, dy 40); the
    // subview sits at (10, 8) with size 20 x 16.
    const int32_t L = JX_ANCHOR_LEFT, R = JX_ANCHOR_RIGHT, T = JX_ANCHOR_TOP, B = JX_ANCHOR_BOTTOM;
    const int32_t W = JX_FLEX_WIDTH, H = JX_FLEX_HEIGHT;
    struct Row { int32_t mask; JXRect expected; } rows[] = {
        {0, {10, 8, 20, 16}},
        {L, {10, 8, 20, 16}},
        {R, {60, 8, 20, 16}},
        {L | R, {10, 8, 70, 16}},
        {W, {10, 8, 70, 16}},
        {W | L, {10, 8, 70, 16}},
        {W | R, {26, 8, 54, 16}},
        {W | L | R, {10, 8, 70, 16}},
        {T, {10, 8, 20, 16}},
        {B, {10, 48, 20, 16}},
        {T | B, {10, 8, 20, 56}},
        {H, {10, 8, 20, 56}},
        {H | B, {10, 21, 20, 43}},  // 40 * 8 / 24 = 13 to the position
        {R | B, {60, 48, 20, 16}},
        {W | H, {10, 8, 70, 56}},
        {W | R | H | B, {26, 21, 54, 43}},
    };
    for (const auto& r : rows) {
        auto box = addTo(root, JXRect{0, 0, 100, 80});
        auto v = addTo(box, JXRect{10, 8, 20, 16});
        v->setAutoresizeMask(r.mask);
        box->setFrame(JXRect{0, 0, 150, 120});
        box->resizeSubviews(100, 80, 150, 120);
        EXPECT_EQ(v->frame(), r.expected) << "mask " << r.mask;
    }
}

TEST_F(ViewTest, AutoresizingVisitsTheWholeSubtree) {
    auto box = addTo(root, JXRect{0, 0, 100, 100});
    auto mid = addTo(box, JXRect{0, 0, 100, 100});
    auto leaf = addTo(mid, JXRect{90, 0, 10, 10});
    mid->setAutoresizeMask(JX_FLEX_WIDTH);
    leaf->setAutoresizeMask(JX_ANCHOR_RIGHT);
    box->resizeSubviews(100, 100, 200, 100);
    EXPECT_EQ(mid->frame(), (JXRect{0, 0, 200, 100}));
    EXPECT_EQ(leaf->frame(), (JXRect{190, 0, 10, 10}));
}

// ---- subviews -------------------------------------------------------------------------------------

TEST_F(ViewTest, AddSubviewLinksNodeResponderAndArray) {
    auto a = addTo(root, JXRect{10, 20, 100, 50});
    auto b = addTo(a, JXRect{5, 5, 10, 10});
    EXPECT_TRUE(a->isAttached());
    EXPECT_EQ(a->owner(), tree.get());
    EXPECT_EQ(a->index(), 1);
    EXPECT_EQ(b->index(), 2);
    EXPECT_EQ(b->superview(), a.get());
    EXPECT_EQ(b->nextResponder(), a.get());
    EXPECT_EQ(a->nextResponder(), root.get());
    EXPECT_EQ(root->subviews()->count(), 1u);
    EXPECT_EQ(a->subviews()->get(0).get(), b.get());
    EXPECT_EQ(b->absoluteFrame(), (JXRect{15, 25, 10, 10}));
    EXPECT_EQ(b->bounds(), (JXRect{0, 0, 10, 10}));
    EXPECT_EQ(tree->hitTest(16, 26), 2);
    EXPECT_EQ(tree->viewAt(2).get(), b.get());
    EXPECT_STREQ(b->description()->cString(), "<JXView>(2, 0, 0)");
}

TEST_F(ViewTest, RemoveAndReparent) {
    auto a = addTo(root, JXRect{0, 0, 100, 100});
    auto b = addTo(root, JXRect{200, 0, 100, 100});
    auto c = addTo(a, JXRect{10, 10, 20, 20});
    const uint16_t oldIndex = c->index();
    Weak<JXView> watch(c.get());
    JXView* raw = c.get();
    c = nullptr;  // the superview and the tree keep it alive
    ASSERT_TRUE(watch.get());
    raw->removeFromSuperview();
    ASSERT_TRUE(watch.get());  // the tree's views array still holds it
    EXPECT_EQ(raw->superview(), nullptr);
    EXPECT_EQ(a->subviews()->count(), 0u);
    EXPECT_EQ(tree->hitTest(15, 15), 1);  // a, not c
    EXPECT_TRUE(raw->isAttached());       // keeps its tree and old node
    EXPECT_EQ(raw->index(), oldIndex);
    raw->removeFromSuperview();           // no superview: nothing happens

    b->addSubview(raw, JXRect{10, 10, 20, 20});
    EXPECT_NE(raw->index(), oldIndex);    // a fresh node; the old one stays detached
    EXPECT_EQ(raw->superview(), b.get());
    EXPECT_EQ(raw->nextResponder(), b.get());
    EXPECT_EQ(raw->absoluteFrame(), (JXRect{210, 10, 20, 20}));
    EXPECT_EQ(tree->hitTest(215, 15), raw->index());
    EXPECT_EQ(tree->length(), 5);
}

TEST_F(ViewTest, RemovingHidesNativeControlsOfTheSubtree) {
    const int32_t win = d->windowCreate(0, 0, 400, 300);
    tree->winHandle = win;
    struct Slider : JXView {
        int32_t kind() const override { return JXKindSlider; }
    };
    auto a = addTo(root, JXRect{0, 0, 100, 100});
    auto s = make<Slider>();
    a->addSubview(s, JXRect{0, 0, 50, 10});
    tree->realize();
    ASSERT_NE(d->controlOf(tree->objects(), s->index()), nullptr);
    EXPECT_TRUE(d->controlOf(tree->objects(), s->index())->visible);
    a->removeFromSuperview();
    EXPECT_FALSE(d->controlOf(tree->objects(), s->index())->visible);
}

TEST_F(ViewTest, RemoveAllSubviews) {
    auto a = addTo(root, JXRect{0, 0, 10, 10});
    auto b = addTo(root, JXRect{20, 0, 10, 10});
    root->removeAllSubviews();
    EXPECT_EQ(root->subviews()->count(), 0u);
    EXPECT_EQ(a->superview(), nullptr);
    EXPECT_EQ(b->superview(), nullptr);
    EXPECT_EQ(tree->hitTest(5, 5), 0);
}

TEST_F(ViewTest, OwnSurfaceKindIsReadWhenAttaching) {
    auto before = make<JXView>();
    before->setOwnSurface(true);
    root->addSubview(before, JXRect{0, 0, 10, 10});
    auto after = addTo(root, JXRect{0, 0, 10, 10});
    after->setOwnSurface(true);
    JXNodeStore* s = JXNodeStoreDriver::storeOf(tree->objects());
    EXPECT_EQ(s->node(before->index())->kind, JXKindSurface);
    EXPECT_EQ(s->node(before->index())->peer, before.get());
    EXPECT_EQ(s->node(after->index())->kind, JXKindView);  // a later change keeps the node's kind
    EXPECT_EQ(s->node(after->index())->peer, after.get());
    EXPECT_TRUE(after->paintsInOwnSurface());
    EXPECT_EQ(make<JXShieldView>()->kind(), JXKindShield);
    EXPECT_FALSE(make<JXShieldView>()->acceptsFirstResponder());
}

TEST(ViewDetached, AnswersNeutrallyAndStillAsksForDisplay) {
    gDriver = nullptr;
    auto v = make<JXView>();
    gNeedsDisplay = false;
    EXPECT_EQ(v->frame(), (JXRect{}));
    EXPECT_EQ(v->absoluteFrame(), (JXRect{}));
    EXPECT_FALSE(v->isHidden());
    EXPECT_FALSE(v->isEnabled());
    v->setFrame(JXRect{1, 2, 3, 4});
    v->setAutoresizeMask(JX_FLEX_WIDTH);
    EXPECT_EQ(v->autoresizeMask(), JX_FLEX_WIDTH);
    // Kept, unattached, until v is attached.
    auto sub = make<JXView>();
    v->addSubview(sub, JXRect{0, 0, 1, 1});
    EXPECT_EQ(v->subviews()->count(), 1u);
    EXPECT_FALSE(sub->isAttached());
    EXPECT_EQ(sub->superview(), v.get());
    gNeedsDisplay = false;
    v->setNeedsDisplayInRect(JXRect{0, 0, 5, 5});
    EXPECT_TRUE(gNeedsDisplay);
    gNeedsDisplay = false;
}

// Hidden and enabled states a program sets while building views outside a
// window (a view alone, or one under a superview not in a window yet) are
// the views' once they are in it; the other views keep the defaults.
TEST_F(ViewTest, StatesSetBeforeAViewIsInAWindowHoldOnceItIs) {
    auto panel = make<JXView>();
    auto ok = make<JXView>(), plain = make<JXView>(), note = make<JXView>();
    panel->addSubview(ok, JXRect{0, 0, 10, 10});
    panel->addSubview(plain, JXRect{0, 20, 10, 10});
    ok->setEnabled(false);
    note->setHidden(true);
    note->setEnabled(false);
    note->setEnabled(true);  // the last word holds
    panel->addSubview(note, JXRect{0, 40, 10, 10});
    root->addSubview(panel, JXRect{10, 10, 100, 100});
    ASSERT_TRUE(ok->isAttached() && note->isAttached());
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(ok->isHidden());
    EXPECT_TRUE(plain->isEnabled());
    EXPECT_FALSE(plain->isHidden());
    EXPECT_TRUE(note->isHidden());
    EXPECT_TRUE(note->isEnabled());
    EXPECT_TRUE(panel->isEnabled());
}

// A view outside any window keeps its subviews, so a chain as deep as a
// document nests is one tree; freeing it must not recurse level by level.
TEST(ViewDetached, AChainOfAHundredThousandLevelsIsFreedWithoutExhaustingTheStack) {
    gDriver = nullptr;
    Weak<JXView> deepest;
    {
        Ref<JXView> top = make<JXView>();
        JXView* at = top.get();
        for (int i = 0; i < 100000; ++i) {
            Ref<JXView> sub = make<JXView>();
            at->addSubview(sub, JXRect{0, 0, 1, 1});
            at = sub.get();
        }
        deepest = Weak<JXView>(at);
        EXPECT_TRUE(deepest.strong());
    }
    EXPECT_FALSE(deepest.strong());
}

// ---- redisplay -----------------------------------------------------------------------------------

TEST_F(ViewTest, ChangesMarkTheirNewRectangle) {
    auto a = addTo(root, JXRect{10, 10, 50, 50});
    auto b = addTo(a, JXRect{5, 5, 10, 10});
    tree->takeDirty();
    gNeedsDisplay = false;

    struct Step { void (*act)(JXView* a, JXView* b); JXRect damage; } steps[] = {
        {[](JXView*, JXView* b) { b->setNeedsDisplay(); }, {15, 15, 10, 10}},
        {[](JXView*, JXView* b) { b->setFrame(JXRect{20, 20, 4, 4}); }, {30, 30, 4, 4}},  // new place only
        {[](JXView*, JXView* b) { b->setHidden(true); }, {30, 30, 4, 4}},  // hidden views still mark
        {[](JXView*, JXView* b) { b->setEnabled(false); }, {30, 30, 4, 4}},
        {[](JXView* a, JXView*) { a->setNeedsDisplayInRect(JXRect{0, 0, 0, 9}); }, {0, 0, 0, 0}},
        {[](JXView* a, JXView* b) { b->removeFromSuperview(); }, {10, 10, 50, 50}},  // the superview
    };
    for (const auto& s : steps) {
        s.act(a, b);
        EXPECT_EQ(tree->takeDirty(), s.damage);
        EXPECT_TRUE(gNeedsDisplay);
        gNeedsDisplay = false;
    }
    // Damage accumulates; b is detached now, so its rectangle no longer
    // includes a's origin.
    b->setNeedsDisplay();
    a->setNeedsDisplayInRect(JXRect{100, 100, 10, 10});
    EXPECT_EQ(tree->takeDirty(), (JXRect{20, 20, 90, 90}));
}

// ---- drawing through the recording graphics -----------------------------------------------------

// Draws a fixed picture: its whole bounds in pen 2 and a 2 x 2 blue square at (1, 1).
struct Painted : JXView {
    int draws = 0;
    void drawRect(JXGraphics* g, JXRect dirty) override {
        ++draws;
        g->fillRect(dirty, 2);
        g->fillRectRGB(JXRect{1, 1, 2, 2}, 0, 0, 255);
    }
};

// The per-node callback of a window paint: draws the node's view bound to its
// absolute frame, as the window's draw callback does.
int32_t drawNode(void* treePtr, int32_t node, void* ud) {
    auto* tree = static_cast<JXViewTree*>(ud);
    Ref<Object> o = tree->viewAt(uint16_t(node));
    JXView* v = jxCast<JXView>(o.get());
    if (!v) return 0;
    JXRect af = tree->absoluteFrame(uint16_t(node));
    Ref<JXGraphics> g = gDriver->beginViewDraw(af.x, af.y, af.w, af.h);
    v->drawRect(g, JXRect{0, 0, af.w, af.h});
    gDriver->endViewDraw();
    return 0;
}

void paintWindow(int32_t, int32_t x, int32_t y, int32_t w, int32_t h, void* ud) {
    auto* tree = static_cast<JXViewTree*>(ud);
    gDriver->treeSetUserDraw(&drawNode, tree);
    gDriver->treeDraw(tree->objects(), 0, x, y, w, h);
}

TEST_F(ViewTest, DrawingLandsAtWindowCoordinates) {
    const int32_t win = d->windowCreate(0, 0, 400, 300);
    d->windowSetContent(win, &paintWindow, tree.get());
    auto outer = addTo(root, JXRect{100, 50, 40, 40});
    auto inner = make<Painted>();
    outer->addSubview(inner, JXRect{7, 3, 10, 10});
    auto hidden = make<Painted>();
    outer->addSubview(hidden, JXRect{0, 0, 5, 5});
    hidden->setHidden(true);
    d->windowOpen(win, 0, 0, 400, 300);
    d->flushPaints();

    EXPECT_EQ(inner->draws, 1);
    EXPECT_EQ(hidden->draws, 0);
    EXPECT_EQ(d->drawnNodes, (std::vector<int32_t>{0, 1, 2}));  // a node before its children
    // The calls were made in view coordinates with the view's origin bound.
    const auto& calls = d->graphics->calls;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].origin, (JXRect{107, 53, 10, 10}));
    EXPECT_EQ(calls[0].r, (JXRect{0, 0, 10, 10}));
    EXPECT_EQ(calls[1].abs(), (JXRect{108, 54, 2, 2}));
    // And the pixels landed at window coordinates.
    const JXImage* canvas = d->window(win)->canvas;
    struct { int x, y; uint32_t argb; } px[] = {
        {107, 53, 0xFFFF0000}, {116, 62, 0xFFFF0000}, {108, 54, 0xFF0000FF}, {109, 55, 0xFF0000FF},
        {110, 56, 0xFFFF0000}, {106, 53, 0xFFFFFFFF}, {117, 53, 0xFFFFFFFF}, {107, 63, 0xFFFFFFFF},
    };
    for (const auto& p : px) EXPECT_EQ(canvas->pixelRaw(p.x, p.y), p.argb) << p.x << "," << p.y;
    std::vector<uint32_t> snap(4);
    EXPECT_EQ(d->windowSnapshot(win, 107, 53, 2, 2, snap.data()), 1);
    EXPECT_EQ(snap, (std::vector<uint32_t>{0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFF0000FF}));
}

}  // namespace
