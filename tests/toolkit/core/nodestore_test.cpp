/*
 * Runs the shared conformance suite for view-node stores against the test driver in its three
 * modes, then looks inside the store and at the view tree built on it. Nodes are appended to a
 * structure handle and linked by index, and realizeTree turns them into the native controls that
 * controlOf reads back. The modes differ in which kinds get a control and in when a change reaches
 * it, so several expectations depend on the mode. The tests that install a driver share the global
 * gDriver and must clear it when they finish.
 */
#include "support/JXNodeStoreConformance.h"
#include "foundation/Log.h"
#include "support/JXTestDriver.h"
#include "toolkit/core/JXView.h"

namespace {

// The mode is a template argument so that each instance is a plain function whose address can be
// handed to the conformance suite.
template <JXTestMode M>
Ref<JXViewDriver> makeTestDriver() {
    Ref<JXTestDriver> d = make<JXTestDriver>(M);
    d->boot(nullptr, nullptr);
    return Ref<JXViewDriver>(d.get());
}

// Answers 1 for a visible control, 0 for a hidden one and -1 when the node has no native control.
// The cast is sound because the targets below pair this function with drivers from makeTestDriver.
int testControlState(JXViewDriver* d, void* h, int32_t i) {
    const JXTestDriver::Control* c = static_cast<JXTestDriver*>(d)->controlOf(h, i);
    return c ? (c->visible ? 1 : 0) : -1;
}

INSTANTIATE_TEST_SUITE_P(
    TestDriver, JXNodeStoreConformance,
    ::testing::Values(jxNodeStoreTargetFor("Win32Like", &makeTestDriver<JXTestMode::Win32>, jxNodeStorePolicyWin32(),
                                           &testControlState),
                      jxNodeStoreTargetFor("GtkLike", &makeTestDriver<JXTestMode::Gtk>, jxNodeStorePolicyGtk(),
                                           &testControlState),
                      jxNodeStoreTargetFor("AppKitLike", &makeTestDriver<JXTestMode::AppKit>,
                                           jxNodeStorePolicyAppKit(), &testControlState)),
    jxNodeStoreTargetName);

// ---- the shared store itself, seen from inside ---------------------------------------------------

class NodeStoreInside : public ::testing::TestWithParam<JXTestMode> {
protected:
    // The order matters: the structure is made by the booted driver, and the store is looked up
    // from the structure's handle.
    void SetUp() override {
        d = JXTestDriver::install(GetParam());
        d->boot(nullptr, nullptr);
        h = d->structNew();
        s = JXNodeStoreDriver::storeOf(h);
    }
    void TearDown() override {
        // s points at the store behind this handle, so it must not be used after this call.
        d->structFree(h);
        gDriver = nullptr;
    }
    Ref<JXTestDriver> d;
    void* h = nullptr;
    JXNodeStore* s = nullptr;
};

// The sixteenth node still fits and the seventeenth doubles the capacity to 32. Node 3 was written
// before the growth and node 16 after it, so reading both shows that old nodes were carried over
// and the new one landed in its place.
TEST_P(NodeStoreInside, CapacityDoublesFromSixteen) {
    EXPECT_EQ(s->capacity(), 16);
    for (int i = 0; i < 16; ++i) d->structAppend(h, JXKindBox, i, 0, 1, 1);
    EXPECT_EQ(s->capacity(), 16);
    d->structAppend(h, JXKindBox, 16, 0, 1, 1);
    EXPECT_EQ(s->capacity(), 32);
    EXPECT_EQ(s->node(3)->x, 3);
    EXPECT_EQ(s->node(16)->x, 16);
}

TEST_P(NodeStoreInside, LinksAfterRemoval) {
    for (int i = 0; i < 4; ++i) d->structAppend(h, JXKindView, 0, 0, 10, 10);
    d->structAddChild(h, 0, 1);
    d->structAddChild(h, 0, 2);
    d->structAddChild(h, 0, 3);
    // Children form a singly linked list, here 1, 2, 3. Taking out the middle one must join 1 to
    // 3, leave the tail at 3 and clear the removed node's own links, or it would still lead into
    // the list.
    d->structRemoveChild(h, 0, 2);
    EXPECT_EQ(s->node(0)->head, 1);
    EXPECT_EQ(s->node(1)->next, 3);
    EXPECT_EQ(s->node(0)->tail, 3);
    EXPECT_EQ(s->node(2)->parent, -1);
    EXPECT_EQ(s->node(2)->next, -1);
    // Removing the last child moves the tail back to its predecessor, and removing the sole
    // remaining one resets both ends to -1.
    d->structRemoveChild(h, 0, 3);
    EXPECT_EQ(s->node(0)->tail, 1);
    d->structRemoveChild(h, 0, 1);
    EXPECT_EQ(s->node(0)->head, -1);
    EXPECT_EQ(s->node(0)->tail, -1);
}

// Titles handed to a node are copied: a caller's temporary is gone by the
// time the next realizeTree reads the title.
TEST_P(NodeStoreInside, TitleSpecOutlivesTheCallersText) {
    const int32_t win = d->windowCreate(0, 0, 100, 100);
    d->structAppend(h, JXKindView, 0, 0, 100, 100);
    d->structAppend(h, JXKindButton, 0, 0, 50, 20);
    d->structAddChild(h, 0, 1);
    {
        std::string temporary = "Press me";
        d->structSetSpec(h, 1, temporary.data());
        temporary.assign(64, '#');
    }
    d->realizeTree(win, h);
    ASSERT_NE(d->controlOf(h, 1), nullptr);
    EXPECT_EQ(d->controlOf(h, 1)->title, "Press me");
    // The parameter is not const, so a literal needs the cast.
    d->structSetSpec(h, 1, const_cast<char*>("Again"));
    d->realizeTree(win, h);
    EXPECT_EQ(d->controlOf(h, 1)->title, "Again");
    EXPECT_EQ(d->controls.size(), 1u);  // a second pass creates nothing
}

TEST_P(NodeStoreInside, NativeChangesWaitForRealizeWhereTheBuildSaysSo) {
    // The Windows-like mode passes changes to a control at once. The other two hold them back
    // while the store has no window.
    const bool waits = GetParam() != JXTestMode::Win32;
    const int32_t win = d->windowCreate(0, 0, 300, 300);
    d->structAppend(h, JXKindView, 0, 0, 300, 300);
    d->structAppend(h, JXKindSlider, 10, 10, 100, 20);
    d->structAddChild(h, 0, 1);
    // Pretend an earlier window realised the control: only the Windows-like
    // store pushes the change at once.
    d->realizeTree(win, h);
    // Forgets the window that the realize above recorded in the store, while the control itself
    // stays in place.
    s->win = 0;
    const int placements = d->controlOf(h, 1)->placements;
    d->structSetFrame(h, 1, 20, 30, 40, 50);
    d->structSetEnabled(h, 1, 0);
    const JXTestDriver::Control* c = d->controlOf(h, 1);
    // One structSetFrame means one more placement where changes go through at once, and none where
    // they wait.
    EXPECT_EQ(c->placements, waits ? placements : placements + 1);
    // The expected value is waits itself: a control whose change is pending still has its old
    // state, enabled, while the Windows-like one is already disabled.
    EXPECT_EQ(c->enabled, waits);
    d->realizeTree(win, h);
    EXPECT_EQ(c->x, 20);
    EXPECT_EQ(c->y, 30);
    EXPECT_FALSE(c->enabled);
    // The Windows-like mode does not record the window again, so its store keeps the 0 set above.
    EXPECT_EQ(s->win, waits ? win : 0);
}

TEST_P(NodeStoreInside, AutoresizedControlsAreLeftToTheNativeSide) {
    const int32_t win = d->windowCreate(0, 0, 300, 300);
    d->structAppend(h, JXKindView, 0, 0, 300, 300);
    d->structAppend(h, JXKindSlider, 10, 10, 100, 20);
    d->structAddChild(h, 0, 1);
    d->realizeTree(win, h);
    // With a flexible width the AppKit-like mode leaves the control's frame to the native side, so
    // it keeps x at 10. The other modes move it to 20.
    d->structSetAutoresize(h, 1, JX_FLEX_WIDTH);
    d->structSetFrame(h, 1, 20, 30, 40, 50);
    const bool nativeResizes = GetParam() == JXTestMode::AppKit;
    EXPECT_EQ(d->controlOf(h, 1)->x, nativeResizes ? 10 : 20);
}

TEST_P(NodeStoreInside, NativeKindsPerBuild) {
    const int32_t win = d->windowCreate(0, 0, 300, 300);
    const int32_t kinds[] = {JXKindBox, JXKindView, JXKindLabel, JXKindToolbar, JXKindSurface, JXKindShield};
    d->structAppend(h, JXKindView, 0, 0, 300, 300);
    // The node just appended has the index length - 1. The root is node 0, so kinds[i] ends up as
    // node i + 1 and the label is node 3.
    for (int32_t k : kinds) d->structAppend(h, k, 0, 0, 10, 10), d->structAddChild(h, 0, d->structLength(h) - 1);
    d->structSetSpec(h, 3, const_cast<char*>("label"));
    d->realizeTree(win, h);
    std::vector<bool> native;
    for (int32_t i = 1; i <= 6; ++i) native.push_back(d->controlOf(h, i) != nullptr);
    // Read against kinds, the vectors say that the shield gets a control in all three modes, and
    // the box, plain view and surface in none. The label has one in the Gtk-like and AppKit-like
    // modes, the toolbar in the Windows-like and AppKit-like modes.
    switch (GetParam()) {
        case JXTestMode::Win32: EXPECT_EQ(native, (std::vector<bool>{0, 0, 0, 1, 0, 1})); break;
        case JXTestMode::Gtk: EXPECT_EQ(native, (std::vector<bool>{0, 0, 1, 0, 0, 1})); break;
        case JXTestMode::AppKit: EXPECT_EQ(native, (std::vector<bool>{0, 0, 1, 1, 0, 1})); break;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, NodeStoreInside,
                         ::testing::Values(JXTestMode::Win32, JXTestMode::Gtk, JXTestMode::AppKit),
                         [](const auto& info) { return std::string(jxTestModeName(info.param)); });

struct LogLines : Object {
    std::vector<std::string> seen;
    // Flattens a message to "subsystem/level: text", so a single string comparison covers all
    // three.
    void take(const String* subsystem, uint8_t level, const String* message) {
        seen.push_back(std::string(subsystem->cString()) + "/" + std::to_string(level) + ": " + message->cString());
    }
};

// A view tree that is full refuses further views: the view stays unattached,
// nothing is linked, and the refusal is logged.
TEST(ViewTreeLimits, AppendBeyondTheStoreLeavesTheViewUnattached) {
    auto d = JXTestDriver::install(JXTestMode::Gtk);
    const int32_t limit = d->policy().maxNodes;
    auto tree = make<JXViewTree>();
    auto root = make<JXView>();
    root->attachTo(tree, JXRect{0, 0, 100, 100});
    // The root took node 0, so limit - 1 boxes fill the store exactly. The index returned by each
    // append is checked, so a store that fills up early stops the test here.
    for (int i = 1; i < limit; ++i) ASSERT_EQ(tree->append(JXKindBox, JXRect{0, 0, 1, 1}, root), i);
    auto late = make<JXView>();
    auto lines = make<LogLines>();
    Log::addMonitor(Log::Monitor(lines.get(), &LogLines::take));
    root->addSubview(late, JXRect{0, 0, 10, 10});
    // The monitor is removed by an equal one built from the same target and method. It is
    // registered around the one call under test, so that seen holds messages from that call.
    Log::removeMonitor(Log::Monitor(lines.get(), &LogLines::take));
    EXPECT_FALSE(late->isAttached());
    EXPECT_EQ(late->superview(), nullptr);
    // The boxes were appended without being linked to the root as children, so the count would be
    // 1 had the refused view been linked.
    EXPECT_EQ(root->subviews()->count(), 0u);
    EXPECT_EQ(tree->length(), limit);
    // The tree keeps its list of views beside the driver's nodes. Both must stop at the limit, or
    // indices would no longer match between them.
    EXPECT_EQ(int64_t(tree->views()->count()), limit);
    ASSERT_EQ(lines->seen.size(), 1u);
    EXPECT_EQ(lines->seen[0], "view/2: the window's view tree has no room for another node (" +
                                  std::to_string(limit) + " in use); the view was not attached");
    tree = nullptr;
    gDriver = nullptr;
}

}  // namespace

namespace {

TEST(ViewTreeFacade, AdoptBindAndRealize) {
    auto d = JXTestDriver::install(JXTestMode::Win32);
    auto tree = make<JXViewTree>();
    auto a = make<JXView>(), b = make<JXView>(), c = make<JXView>();
    tree->append(JXKindView, JXRect{0, 0, 10, 10}, a);
    tree->append(JXKindButton, JXRect{0, 0, 10, 10}, b);
    tree->addChild(0, 1);
    // winHandle has not been set, and until it is, realize returns without calling the driver.
    tree->realize();  // not shown in a window yet: nothing
    EXPECT_EQ(d->callCount(JXOpRealizeTree), 0);
    tree->winHandle = d->windowCreate(0, 0, 50, 50);
    tree->realize();
    EXPECT_EQ(d->callCount(JXOpRealizeTree), 1);
    EXPECT_NE(d->controlOf(tree->objects(), 1), nullptr);

    // After adopt the views are bound in call order, whichever node a call names.
    tree->adopt(nullptr, 2);
    EXPECT_EQ(tree->views()->count(), 0u);
    EXPECT_EQ(tree->viewAt(0).get(), nullptr);
    // c names node 1 and remembers it as its index, yet takes slot 0 of the list because it is
    // bound first. After adopt, viewAt therefore follows the order of binding and agrees with node
    // indices just when views are adopted in node order.
    c->adoptObject(tree, 1);
    a->adoptObject(tree, 0);
    EXPECT_EQ(c->index(), 1);
    EXPECT_EQ(tree->viewAt(0).get(), c.get());
    EXPECT_EQ(tree->viewAt(1).get(), a.get());
    EXPECT_EQ(tree->viewAt(2).get(), nullptr);

    // Without a driver the facade answers neutrally.
    tree = nullptr;
    gDriver = nullptr;
    auto orphan = make<JXViewTree>();
    EXPECT_EQ(orphan->append(JXKindView, JXRect{0, 0, 1, 1}, a), -1);
    EXPECT_EQ(orphan->length(), 0);
    EXPECT_EQ(orphan->hitTest(0, 0), -1);
}

}  // namespace
