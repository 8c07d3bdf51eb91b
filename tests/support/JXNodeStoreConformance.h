// The node-store conformance suite: what every driver's node store must do,
// checked through the driver contract only, so the same tests run against
// every driver. A test file instantiates it for its driver:
//
//   #include "support/JXNodeStoreConformance.h"
//   INSTANTIATE_TEST_SUITE_P(MyDriver, JXNodeStoreConformance,
//                            ::testing::Values(JXNodeStoreTarget{...}),
//                            jxNodeStoreTargetName);
//
// Include it in exactly one test file per test executable.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/String.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXNodeStore.h"
#include "toolkit/core/JXViewDriver.h"
#include "toolkit/core/JXViewTree.h"

// What the suite needs to know about a driver: how to make one, and the
// values its build differs in.
struct JXNodeStoreTarget {
    const char* name;
    // A fresh driver, booted and ready for windows.
    Ref<JXViewDriver> (*create)();
    int32_t walkBound;         // 256 or 4096
    int32_t refusedKeyAnswer;  // editText's answer for a key that changes nothing
    int32_t maxNodes;          // nodes a store holds
    bool nativeAfterRealize;   // native changes wait for realizeTree
    // Native control of node i: -1 none, 0 hidden, 1 shown. Null when the
    // driver cannot tell; the tests of native visibility are then skipped.
    int (*controlState)(JXViewDriver* d, void* h, int32_t i);
};

// A target that must behave as its build's policy says.
inline JXNodeStoreTarget jxNodeStoreTargetFor(const char* name, Ref<JXViewDriver> (*create)(),
                                              const JXNodeStorePolicy& p,
                                              int (*controlState)(JXViewDriver*, void*, int32_t)) {
    return JXNodeStoreTarget{name, create, p.walkBound, p.refusedKeyAnswer, p.maxNodes, p.nativeAfterRealize,
                             controlState};
}

inline std::string jxNodeStoreTargetName(const ::testing::TestParamInfo<JXNodeStoreTarget>& info) {
    return info.param.name;
}

class JXNodeStoreConformance : public ::testing::TestWithParam<JXNodeStoreTarget> {
protected:
    void SetUp() override {
        d = GetParam().create();
        ASSERT_TRUE(d);
        saved = gDriver.get();
        gDriver = d.get();
        h = d->structNew();
        ASSERT_NE(h, nullptr);
    }
    void TearDown() override {
        if (d && h) d->structFree(h);
        gDriver = saved.get();
    }

    int32_t add(int32_t kind, int32_t x, int32_t y, int32_t w, int32_t ht) {
        return d->structAppend(h, kind, x, y, w, ht);
    }
    std::vector<int32_t> frameOf(int32_t i) {
        int32_t x = -99, y = -99, w = -99, ht = -99;
        d->structFrame(h, i, &x, &y, &w, &ht);
        return {x, y, w, ht};
    }
    std::vector<int32_t> absOf(int32_t i) {
        int32_t x = -99, y = -99, w = -99, ht = -99;
        d->structAbsFrame(h, i, &x, &y, &w, &ht);
        return {x, y, w, ht};
    }
    int32_t hit(int32_t x, int32_t y, int32_t start = 0) { return d->treeHitTest(d->structObjects(h), start, x, y); }
    // The children of `parent` in sibling order, found through the contract
    // alone: every child covers (x, y), the last one wins the hit test, and
    // hiding the winner uncovers the one before it. Flags are restored.
    std::vector<int32_t> childrenAt(int32_t x, int32_t y) {
        std::vector<int32_t> order;
        for (int32_t k = 0; k < 64; ++k) {
            int32_t i = hit(x, y);
            if (i <= 0) break;
            order.insert(order.begin(), i);
            d->structSetHidden(h, i, 1);
        }
        for (int32_t i : order) d->structSetHidden(h, i, 0);
        return order;
    }
    int control(int32_t i) { return GetParam().controlState(d.get(), h, i); }

    Ref<JXViewDriver> d;
    Ref<JXViewDriver> saved;
    void* h = nullptr;
};

// ---- append and node fields ---------------------------------------------------------------------

TEST_P(JXNodeStoreConformance, AppendReturnsOldCountAndNewNodeDefaults) {
    EXPECT_EQ(d->structLength(h), 0);
    EXPECT_EQ(d->structObjects(h), h);
    EXPECT_EQ(add(JXKindView, 1, 2, 3, 4), 0);
    EXPECT_EQ(add(JXKindButton, 70000, -70000, 32768, 5), 1);
    EXPECT_EQ(d->structLength(h), 2);
    EXPECT_EQ(frameOf(0), (std::vector<int32_t>{1, 2, 3, 4}));
    // Frame values are kept in 16 bits and read back sign-extended.
    EXPECT_EQ(frameOf(1), (std::vector<int32_t>{4464, -4464, -32768, 5}));
    EXPECT_EQ(d->structIsEnabled(h, 1), 1);
    EXPECT_EQ(d->structIsHidden(h, 1), 0);
    EXPECT_EQ(d->structIsSelected(h, 1), 0);
    int32_t ax = 7, ay = 7;
    d->treeOffset(d->structObjects(h), 1, &ax, &ay);
    EXPECT_EQ(ax, 0);
    EXPECT_EQ(ay, 0);
    EXPECT_FALSE(d->driverAutoresizes());
}

TEST_P(JXNodeStoreConformance, GrowingKeepsEveryNode) {
    for (int32_t i = 0; i < 100; ++i) ASSERT_EQ(add(JXKindBox, i, i * 2, i + 1, 3), i);
    for (int32_t i = 0; i < 100; ++i) ASSERT_EQ(frameOf(i), (std::vector<int32_t>{i, i * 2, i + 1, 3}));
}

TEST_P(JXNodeStoreConformance, FlagsReadBackAsStored) {
    add(JXKindView, 0, 0, 10, 10);
    d->structSetEnabled(h, 0, 0);
    d->structSetSelected(h, 0, 1);
    d->structSetHidden(h, 0, 1);
    d->structSetClips(h, 0, 1);
    d->structSetClipShape(h, 0, 4, 2);
    d->structSetSelectable(h, 0, 1);
    d->structSetEditable(h, 0, 1);
    d->structSetAutoresize(h, 0, JX_FLEX_WIDTH);
    EXPECT_EQ(d->structIsEnabled(h, 0), 0);
    EXPECT_EQ(d->structIsSelected(h, 0), 1);
    EXPECT_EQ(d->structIsHidden(h, 0), 1);
    d->structSetFrame(h, 0, 5, 6, 7, 8);
    EXPECT_EQ(frameOf(0), (std::vector<int32_t>{5, 6, 7, 8}));
}

TEST_P(JXNodeStoreConformance, AppendBeyondTheLimitFailsCleanly) {
    const int32_t limit = GetParam().maxNodes;
    for (int32_t i = 0; i < limit; ++i) ASSERT_EQ(add(JXKindBox, 0, 0, 1, 1), i);
    EXPECT_EQ(add(JXKindBox, 0, 0, 1, 1), -1);
    EXPECT_EQ(add(JXKindBox, 0, 0, 1, 1), -1);
    EXPECT_EQ(d->structLength(h), limit);
    // The last node still works and links stay within 16 bits.
    d->structAddChild(h, 0, limit - 1);
    d->structSetFrame(h, limit - 1, 3, 3, 2, 2);
    EXPECT_EQ(absOf(limit - 1), (std::vector<int32_t>{3, 3, 2, 2}));
}

// ---- links -----------------------------------------------------------------------------------------

TEST_P(JXNodeStoreConformance, AddAndRemoveChildKeepSiblingOrder) {
    add(JXKindView, 0, 0, 100, 100);
    for (int k = 1; k <= 4; ++k) add(JXKindView, 0, 0, 50, 50);
    d->structAddChild(h, 0, 1);
    d->structAddChild(h, 0, 2);
    d->structAddChild(h, 0, 3);
    EXPECT_EQ(childrenAt(5, 5), (std::vector<int32_t>{1, 2, 3}));
    d->structRemoveChild(h, 0, 2);
    EXPECT_EQ(childrenAt(5, 5), (std::vector<int32_t>{1, 3}));
    // Removing the tail makes its predecessor the tail: a new child follows it.
    d->structRemoveChild(h, 0, 3);
    d->structAddChild(h, 0, 4);
    EXPECT_EQ(childrenAt(5, 5), (std::vector<int32_t>{1, 4}));
    d->structRemoveChild(h, 0, 4);
    d->structRemoveChild(h, 0, 1);
    EXPECT_EQ(childrenAt(5, 5), (std::vector<int32_t>{}));
    // With the list empty, a new child is both head and tail.
    d->structAddChild(h, 0, 2);
    d->structAddChild(h, 0, 3);
    EXPECT_EQ(childrenAt(5, 5), (std::vector<int32_t>{2, 3}));
    // A removed node keeps its frame and can be linked again.
    EXPECT_EQ(frameOf(1), (std::vector<int32_t>{0, 0, 50, 50}));
}

TEST_P(JXNodeStoreConformance, RemovingANonChildOnlyDetachesIt) {
    add(JXKindView, 0, 0, 100, 100);
    add(JXKindView, 10, 10, 50, 50);  // 1 under 0
    add(JXKindView, 5, 5, 20, 20);    // 2 under 1
    add(JXKindView, 0, 0, 90, 90);    // 3 under 0
    d->structAddChild(h, 0, 1);
    d->structAddChild(h, 1, 2);
    d->structAddChild(h, 0, 3);
    d->structRemoveChild(h, 3, 2);  // 2 is not 3's child
    EXPECT_EQ(childrenAt(1, 1), (std::vector<int32_t>{3}));
    // 1's list is untouched, so 2 is still reached from it; only 2's own links
    // were cleared, so its absolute frame no longer includes 1's origin.
    EXPECT_EQ(childrenAt(20, 20), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(absOf(2), (std::vector<int32_t>{5, 5, 20, 20}));  // its parent link is gone
}

TEST_P(JXNodeStoreConformance, AbsoluteFramesSumTheAncestors) {
    add(JXKindView, 3, 4, 500, 500);
    add(JXKindView, 10, 20, 100, 100);
    add(JXKindView, -5, 7, 30, 40);
    add(JXKindView, 1, 1, 2, 2);  // detached
    d->structAddChild(h, 0, 1);
    d->structAddChild(h, 1, 2);
    EXPECT_EQ(absOf(0), (std::vector<int32_t>{3, 4, 500, 500}));
    EXPECT_EQ(absOf(2), (std::vector<int32_t>{8, 31, 30, 40}));
    EXPECT_EQ(absOf(3), (std::vector<int32_t>{1, 1, 2, 2}));
}

// ---- hit testing -----------------------------------------------------------------------------------

TEST_P(JXNodeStoreConformance, HitTestingTable) {
    add(JXKindView, 0, 0, 200, 200);  // 0 root
    add(JXKindView, 10, 10, 50, 50);  // 1
    add(JXKindView, 30, 30, 50, 50);  // 2 overlaps 1
    add(JXKindView, 5, 5, 10, 10);    // 3 child of 1 (abs 15..25)
    add(JXKindView, 100, 100, 20, 20);  // 4 hidden, under 0
    add(JXKindView, 2, 2, 5, 5);      // 5 child of hidden 4 (abs 102..107)
    add(JXKindView, 300, 0, 10, 10);  // 6 child of 1 lying outside it (abs 310..320, 10..20)
    add(JXKindView, 150, 10, 10, 10); // 7 disabled
    d->structAddChild(h, 0, 1);
    d->structAddChild(h, 0, 2);
    d->structAddChild(h, 1, 3);
    d->structAddChild(h, 0, 4);
    d->structAddChild(h, 4, 5);
    d->structAddChild(h, 1, 6);
    d->structAddChild(h, 0, 7);
    d->structSetHidden(h, 4, 1);
    d->structSetEnabled(h, 7, 0);
    struct { int32_t x, y, start, expected; } rows[] = {
        {40, 40, 0, 2},     // overlapping siblings: the later one
        {12, 12, 0, 1},
        {16, 16, 0, 3},     // a child over its parent
        {60, 60, 0, 2},
        {104, 104, 0, 0},   // nothing below a hidden node is found, nor the node itself
        {101, 101, 0, 0},
        {315, 15, 0, 6},    // outside its parent, still found
        {155, 15, 0, 7},    // disabled nodes are hit
        {200, 5, 0, -1},    // right edge exclusive
        {199, 199, 0, 0},
        {-1, 5, 0, -1},
        {16, 16, 1, 3},     // from node 1: (x, y) in its parent's space
        {12, 12, 1, 1},
        {6, 6, 1, -1},
        {5, 5, -1, -1},     // negative start
        {104, 104, 4, -1},  // a hidden start finds nothing
    };
    for (const auto& r : rows)
        EXPECT_EQ(hit(r.x, r.y, r.start), r.expected) << r.x << "," << r.y << " from " << r.start;
}

// ---- native visibility and bounded walks -------------------------------------------------------------

TEST_P(JXNodeStoreConformance, HiddenDetachedAndRemovedControlsAreHidden) {
    if (!GetParam().controlState) GTEST_SKIP() << "driver does not report native controls";
    const int32_t win = d->windowCreate(0, 0, 400, 300);
    ASSERT_GT(win, 0);
    add(JXKindView, 0, 0, 400, 300);  // 0
    add(JXKindView, 10, 10, 200, 200);  // 1
    add(JXKindButton, 5, 5, 80, 20);  // 2 under 1
    add(JXKindButton, 5, 40, 80, 20);  // 3 never linked
    add(JXKindButton, 250, 10, 100, 20);  // 4 under 0
    d->structAddChild(h, 0, 1);
    d->structAddChild(h, 1, 2);
    d->structAddChild(h, 0, 4);
    // Buttons need no particular peer class, so every build makes a control.
    d->structSetSpec(h, 2, const_cast<char*>("OK"));
    d->structSetSpec(h, 3, const_cast<char*>("Detached"));
    d->structSetSpec(h, 4, const_cast<char*>("Other"));
    d->realizeTree(win, d->structObjects(h));
    EXPECT_EQ(control(2), 1);
    EXPECT_LE(control(3), 0);  // detached: hidden, or never made
    EXPECT_EQ(control(4), 1);
    d->structSetHidden(h, 1, 1);  // hiding an ancestor hides the control
    EXPECT_EQ(control(2), 0);
    d->structSetHidden(h, 1, 0);
    EXPECT_EQ(control(2), 1);
    d->structRemoveChild(h, 0, 1);  // unlinking hides the detached subtree
    EXPECT_EQ(control(2), 0);
    d->structAddChild(h, 0, 1);
    d->realizeTree(win, d->structObjects(h));
    EXPECT_EQ(control(2), 1);
    d->windowDestroy(win);
}

TEST_P(JXNodeStoreConformance, WalksGiveUpAtTheBuildsBound) {
    if (!GetParam().controlState) GTEST_SKIP() << "driver does not report native controls";
    const int32_t win = d->windowCreate(0, 0, 400, 300);
    ASSERT_GT(win, 0);
    // A chain root -> 299 boxes -> button; the root is hidden. A walk of 256
    // steps never reaches it, so the button counts as attached and visible; a
    // walk of 4096 does and hides it.
    add(JXKindView, 0, 0, 400, 300);
    for (int32_t i = 1; i < 300; ++i) {
        add(JXKindBox, 0, 0, 400, 300);
        d->structAddChild(h, i - 1, i);
    }
    const int32_t button = add(JXKindButton, 1, 1, 50, 20);
    d->structAddChild(h, 299, button);
    d->structSetSpec(h, button, const_cast<char*>("Deep"));
    d->structSetHidden(h, 0, 1);
    d->realizeTree(win, d->structObjects(h));
    if (GetParam().walkBound < 300) EXPECT_EQ(control(button), 1);
    else EXPECT_LE(control(button), 0);
    // A detached chain deeper than the bound also counts as attached there.
    d->structRemoveChild(h, 0, 1);
    d->structSetHidden(h, 0, 0);
    d->realizeTree(win, d->structObjects(h));
    if (GetParam().walkBound < 300) EXPECT_EQ(control(button), 1);
    else EXPECT_LE(control(button), 0);
    d->windowDestroy(win);
}

// ---- field editing ---------------------------------------------------------------------------------

TEST_P(JXNodeStoreConformance, FieldEditingUnderATemplate) {
    const int32_t refused = GetParam().refusedKeyAnswer;
    char buf[8] = "";
    void* ed = d->fieldEditorNew(buf, sizeof buf);
    ASSERT_NE(ed, nullptr);
    {
        // The template is handed over in a temporary; the editor keeps its own copy.
        std::string temporary = "99";
        d->fieldEditorSetValid(ed, temporary.c_str());
        temporary.assign("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
    }
    add(JXKindField, 0, 0, 100, 20);
    d->structSetSpec(h, 0, ed);
    void* t = d->structObjects(h);
    struct { int32_t key, caret, mode, answer, caretAfter; const char* text; } rows[] = {
        {0, 5, JXEditBegin, 1, 0, ""},
        {'1', 0, JXEditKey, 1, 1, "1"},
        {'x', 1, JXEditKey, refused, 1, "1"},        // the template wants a digit
        {'2', 7, JXEditKey, 1, 2, "12"},             // caret clamped to the length
        {'z', 2, JXEditKey, 1, 3, "12z"},            // past the template: anything
        {0x100 | 'q', 3, JXEditKey, 1, 4, "12zq"},   // only the low byte counts
        {JX_KEY_BACKSPACE, 0, JXEditKey, refused, 0, "12zq"},  // at the start
        {JX_KEY_BACKSPACE, 3, JXEditKey, 1, 2, "12q"},
        {0x1B, 1, JXEditKey, 0, 1, "12q"},           // escape: not an editing key
        {0, 1, JXEditEnd, 1, 3, "12q"},
    };
    for (const auto& r : rows) {
        int32_t caret = r.caret;
        EXPECT_EQ(d->editText(t, 0, r.key, &caret, r.mode), r.answer) << r.key;
        EXPECT_EQ(caret, r.caretAfter) << r.key;
        EXPECT_STREQ(buf, r.text) << r.key;
    }
    // Nodes without an editor consume nothing.
    add(JXKindField, 0, 0, 10, 10);
    int32_t caret = 0;
    EXPECT_EQ(d->editText(t, 1, 'a', &caret, JXEditKey), 0);
    d->structSetSpec(h, 0, nullptr);
    d->fieldEditorFree(ed);
    d->fieldEditorFree(nullptr);
}

// Typed text beyond ASCII goes in whole (Char mode: a code point), and
// Backspace and Delete take out whole characters, never half of one; a
// character that does not fit, or that a template position refuses (it asks
// for an ASCII class), changes nothing.
TEST_P(JXNodeStoreConformance, FieldEditingKeepsWholeCharacters) {
    const int32_t refused = GetParam().refusedKeyAnswer;
    char buf[9] = "";
    void* ed = d->fieldEditorNew(buf, sizeof buf);
    ASSERT_NE(ed, nullptr);
    add(JXKindField, 0, 0, 100, 20);
    d->structSetSpec(h, 0, ed);
    void* t = d->structObjects(h);
    struct { int32_t key, caret, mode, answer, caretAfter; const char* text; } rows[] = {
        {'a', 0, JXEditChar, 1, 1, "a"},
        {0xE9, 1, JXEditChar, 1, 3, "a\xC3\xA9"},                                 // é
        {0x65E5, 3, JXEditChar, 1, 6, "a\xC3\xA9\xE6\x97\xA5"},                 // 日
        {0x1F600, 6, JXEditChar, refused, 6, "a\xC3\xA9\xE6\x97\xA5"},          // four bytes: no room
        {0x0A, 6, JXEditChar, 0, 6, "a\xC3\xA9\xE6\x97\xA5"},                   // no text
        {JX_KEY_BACKSPACE, 6, JXEditKey, 1, 3, "a\xC3\xA9"},
        {JX_KEY_BACKSPACE, 2, JXEditKey, 1, 1, "a"},                               // inside é: the whole of it
        {0xFC, 0, JXEditChar, 1, 2, "\xC3\xBC" "a"},                               // ü
        {JX_KEY_DELETE, 0, JXEditKey, 1, 0, "a"},
        {JX_KEY_DELETE, 1, JXEditKey, refused, 1, "a"},                            // at the end
    };
    for (const auto& r : rows) {
        int32_t caret = r.caret;
        EXPECT_EQ(d->editText(t, 0, r.key, &caret, r.mode), r.answer) << r.key;
        EXPECT_EQ(caret, r.caretAfter) << r.key;
        EXPECT_STREQ(buf, r.text) << r.key;
    }
    d->fieldEditorSetValid(ed, "a9");
    buf[0] = 0;
    int32_t caret = 0;
    EXPECT_EQ(d->editText(t, 0, 0xE9, &caret, JXEditChar), refused) << "a letter position takes A to Z only";
    EXPECT_STREQ(buf, "");
    d->structSetSpec(h, 0, nullptr);
    d->fieldEditorFree(ed);
}

TEST_P(JXNodeStoreConformance, FieldEditingStopsAtTheBuffer) {
    char buf[4] = "abc";
    void* ed = d->fieldEditorNew(buf, sizeof buf);
    d->fieldEditorSetValid(ed, "Aa");
    add(JXKindField, 0, 0, 100, 20);
    d->structSetSpec(h, 0, ed);
    void* t = d->structObjects(h);
    int32_t caret = 3;
    EXPECT_EQ(d->editText(t, 0, 'd', &caret, JXEditKey), GetParam().refusedKeyAnswer);  // full
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(d->editText(t, 0, JX_KEY_BACKSPACE, &caret, JXEditKey), 1);
    EXPECT_STREQ(buf, "ab");
    EXPECT_EQ(caret, 2);
    caret = 0;
    EXPECT_EQ(d->editText(t, 0, 'x', &caret, JXEditKey), GetParam().refusedKeyAnswer);  // 'A': upper case
    EXPECT_EQ(d->editText(t, 0, ' ', &caret, JXEditKey), 1);
    EXPECT_STREQ(buf, " ab");
    d->structSetSpec(h, 0, nullptr);
    d->fieldEditorFree(ed);
}

// ---- the view tree facade over this driver --------------------------------------------------------

TEST_P(JXNodeStoreConformance, ViewTreeForwardsAndAccumulatesDamage) {
    auto tree = make<JXViewTree>();
    auto a = make<Object>(), b = make<Object>();
    EXPECT_EQ(tree->append(JXKindView, JXRect{0, 0, 100, 100}, a), 0);
    EXPECT_EQ(tree->append(JXKindView, JXRect{10, 20, 30, 40}, b), 1);
    tree->addChild(0, 1);
    EXPECT_EQ(tree->length(), 2);
    EXPECT_EQ(tree->viewAt(1).get(), b.get());
    EXPECT_EQ(tree->viewAt(2).get(), nullptr);
    EXPECT_EQ(tree->frameOf(1), (JXRect{10, 20, 30, 40}));
    EXPECT_EQ(tree->hitTest(15, 25), 1);
    EXPECT_TRUE(tree->enabledOf(1));
    tree->setHiddenOf(1, true);
    EXPECT_TRUE(tree->hiddenOf(1));
    EXPECT_EQ(tree->hitTest(15, 25), 0);

    EXPECT_FALSE(tree->isDirty());
    tree->markDirty(JXRect{5, 5, 0, 10});
    EXPECT_FALSE(tree->isDirty());
    tree->markDirty(JXRect{0, 0, 10, 10});
    tree->markDirty(JXRect{20, 20, 5, 5});
    EXPECT_TRUE(tree->isDirty());
    EXPECT_EQ(tree->takeDirty(), (JXRect{0, 0, 25, 25}));
    EXPECT_FALSE(tree->isDirty());
    EXPECT_EQ(tree->takeDirty(), (JXRect{0, 0, 0, 0}));
    EXPECT_STREQ(tree->description()->cString(), "<JXViewTree>(0, 0, 0, 0)");
}
