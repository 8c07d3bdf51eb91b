// Resource objects: the colour word, payload seeding and copies, and the tree
// walks (parent search, pre-order collection, deep copy, teardown), which must
// also survive hierarchies thousands of levels deep.
#include <gtest/gtest.h>

#include <string>

#include "toolkit/resources/JXRscObject.h"
#include "support/TestText.h"

namespace {


}  // namespace

// The word holds border in bits 12 to 15, text in 8 to 11, replace in bit 7, pattern in 4 to 6 and
// inside in 0 to 3. The third row shows the cut: 17 & 15 is 1 and 9 & 7 is 1, which gives 0x1110.
TEST(RscColor, PacksAndUnpacksWithinFieldWidths) {
    struct Row {
        int32_t border, text, pattern, inside;
        bool replace;
        uint16_t packed;
    };
    const Row rows[] = {
        {1, 1, 0, 0, false, 0x1100},   // the default
        {15, 15, 7, 15, true, 0xFFFF},
        {17, 1, 9, 0, false, 0x1110},  // fields cut to their widths
        {0, 0, 0, 0, true, 0x0080},
    };
    for (const Row& r : rows) {
        Ref<JXRscColor> c = make<JXRscColor>();
        c->border = r.border;
        c->text = r.text;
        c->pattern = r.pattern;
        c->inside = r.inside;
        c->replace = r.replace;
        EXPECT_EQ(c->pack(), r.packed);
        Ref<JXRscColor> u = JXRscColor::unpack(r.packed);
        EXPECT_EQ(u->pack(), r.packed);
        // The fields accept numbers beyond their widths, but a copy holds the cut values: a border
        // stored as 17 comes back as 1.
        Ref<JXRscColor> k = c->copy();
        EXPECT_EQ(k->border, r.border & 15);
        EXPECT_EQ(k->pattern, r.pattern & 7);
        EXPECT_EQ(k->pack(), r.packed);
    }
    EXPECT_EQ(make<JXRscColor>()->pack(), 0x1100);
    EXPECT_EQ(JXRscColor::unpack(0xFFFF)->replace, true);
}

TEST(RscObject, MakeSeedsThePayloadsOfItsType) {
    struct Row {
        int32_t type;
        bool ted, box, icon, bitblk;
        const char* text;
        bool children;
    };
    // Button, title and popup start with an empty string, the other rows with no string at all,
    // shown as "<absent>". G_BOXTEXT gets two payloads, and the unknown type 99 is still built but
    // gets none.
    const Row rows[] = {
        {G_BOX, false, true, false, false, "<absent>", true},
        {G_TEXT, true, false, false, false, "<absent>", false},
        {G_BOXTEXT, true, true, false, false, "<absent>", false},
        {G_IMAGE, false, false, false, true, "<absent>", false},
        {G_IBOX, false, true, false, false, "<absent>", true},
        {G_BUTTON, false, false, false, false, "", false},
        {G_TITLE, false, false, false, false, "", true},
        {JXR_T_CICONBLK, false, false, true, false, "<absent>", false},
        {G_POPUP, false, false, false, false, "", false},
        {G_FIELD, true, false, false, false, "<absent>", false},
        {G_SCROLL, false, false, false, false, "<absent>", false},
        {99, false, false, false, false, "<absent>", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        Ref<JXRscObject> o = JXRscObject::make(r.type, 1, 2, 3, 4);
        EXPECT_EQ(bool(o->ted), r.ted);
        EXPECT_EQ(bool(o->box), r.box);
        EXPECT_EQ(bool(o->icon), r.icon);
        EXPECT_EQ(bool(o->bitblk), r.bitblk);
        EXPECT_EQ(text(o->text), r.text);
        EXPECT_EQ(o->canHaveChildren(), r.children);
        EXPECT_EQ(o->h, 4);
    }
    EXPECT_EQ(JXRscObject::make(G_BOXTEXT, 0, 0, 0, 0)->box->thickness, 1);
    EXPECT_EQ(JXRscObject::make(G_IMAGE, 0, 0, 0, 0)->bitblk->color, 1);
    EXPECT_EQ(JXRscObject::make(G_FTEXT, 0, 0, 0, 0)->ted->font, 5);
    // init alone seeds nothing.
    Ref<JXRscObject> bare = make<JXRscObject>();
    // A plain make reports type G_BOX yet has no box payload. Seeding takes JXRscObject::make or a
    // call to seedPayload, so code that builds objects this way must not expect payloads to be
    // there.
    EXPECT_EQ(bare->type, G_BOX);
    EXPECT_FALSE(bare->box);
}

TEST(RscObject, SeedingKeepsWhatIsThereAndHoldsChildrenWidensContainers) {
    Ref<JXRscObject> o = make<JXRscObject>();
    o->type = G_TEXT;
    Ref<JXRscTedinfo> mine = make<JXRscTedinfo>();
    o->ted = mine;
    o->seedPayload();
    // Pointer equality shows that seedPayload left the existing record in place and did not swap
    // in an equal one.
    EXPECT_EQ(o->ted.get(), mine.get());
    Ref<JXRscObject> s = JXRscObject::make(G_STRING, 0, 0, 0, 0);
    EXPECT_FALSE(s->canHoldChildren());
    // The flag opens this one object to children although its type, a string, does not take them.
    s->holdsChildren = true;
    EXPECT_TRUE(s->canHoldChildren());
}

TEST(RscObject, PayloadCopiesShareOnlyData) {
    // Seeding gives an image a bitblk alone. A ted and an icon are hung on it below, so the copy
    // has to go by which payloads are present, not by the type.
    Ref<JXRscObject> src = JXRscObject::make(G_IMAGE, 0, 0, 8, 8);
    src->bitblk->data = Data::withBytes("abc", 3);
    src->bitblk->wb = 2;
    src->ted = make<JXRscTedinfo>();
    src->ted->color = nullptr;  // a copy still gets a colour
    src->icon = make<JXRscIcon>();
    src->icon->pam = Data::withBytes("p", 1);
    src->icon->iconW = 32;
    Ref<JXRscObject> c = src->deepCopy();
    ASSERT_TRUE(c->bitblk);
    EXPECT_NE(c->bitblk.get(), src->bitblk.get());
    // Data blocks are shared by pointer while the records around them are new, as the write to wb
    // shows. Changing a block's bytes in place would therefore reach both objects.
    EXPECT_EQ(c->bitblk->data.get(), src->bitblk->data.get());
    c->bitblk->wb = 9;
    EXPECT_EQ(src->bitblk->wb, 2);
    ASSERT_TRUE(c->ted && c->ted->color);
    EXPECT_EQ(c->ted->color->pack(), 0x1100);
    EXPECT_EQ(c->icon->pam.get(), src->icon->pam.get());
    EXPECT_EQ(c->icon->iconW, 32);
    EXPECT_FALSE(c->box);  // a missing payload stays missing
}

TEST(RscObject, WalksInPreOrderAndFindsParents) {
    Ref<JXRscObject> root = JXRscObject::make(G_BOX, 0, 0, 100, 100);
    Ref<JXRscObject> a = JXRscObject::make(G_BOX, 0, 0, 10, 10), a1 = JXRscObject::make(G_BUTTON, 0, 0, 1, 1);
    Ref<JXRscObject> b = JXRscObject::make(G_STRING, 0, 0, 1, 1);
    root->addChild(a);
    a->addChild(a1);
    root->addChild(b);
    // A null child is ignored: the walk still counts four objects and the copy two children.
    root->addChild(nullptr);
    Ref<Array> out = make<Array>();
    root->collect(out);
    ASSERT_EQ(out->count(), 4u);
    const JXRscObject* order[] = {root, a, a1, b};
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(out->_readSlot(i), order[i]);
    EXPECT_EQ(root->parentOf(a1), a.get());
    EXPECT_EQ(root->parentOf(b), root.get());
    EXPECT_EQ(root->parentOf(root), nullptr);
    Ref<JXRscObject> stranger = make<JXRscObject>();
    EXPECT_EQ(root->parentOf(stranger), nullptr);

    Ref<JXRscObject> copy = root->deepCopy();
    ASSERT_EQ(copy->childCount(), 2);
    EXPECT_NE(copy->childAt(0), a.get());
    EXPECT_EQ(copy->childAt(0)->childAt(0)->type, G_BUTTON);
    // The search goes by identity, so an original object is not found in the copy although its
    // twin is there.
    EXPECT_EQ(copy->parentOf(a1), nullptr);
}

// Parent search, collection, copy and teardown once recursed once per level:
// a chain this deep exhausted the stack under AddressSanitizer.
TEST(RscObject, DeepHierarchiesCostNoStack) {
    const int depth = 200000;
    Ref<JXRscObject> root = make<JXRscObject>();
    // A bare pointer is enough, because the parent holds the child once c goes out of scope.
    JXRscObject* tip = root;
    for (int i = 0; i < depth; ++i) {
        Ref<JXRscObject> c = make<JXRscObject>();
        tip->addChild(c);
        tip = c;
    }
    EXPECT_NE(root->parentOf(tip), nullptr);
    Ref<Array> all = make<Array>();
    root->collect(all);
    EXPECT_EQ(all->count(), uint32_t(depth + 1));
    // With the list let go here, it cannot keep nodes alive when the chain is torn down at the
    // end.
    all = nullptr;
    Ref<JXRscObject> copy = root->deepCopy();
    int levels = 0;
    // Levels are counted in a loop, since a recursive count would itself need one stack frame per
    // level.
    for (JXRscObject* o = copy; o->childCount() > 0; o = o->childAt(0)) ++levels;
    EXPECT_EQ(levels, depth);
    copy = nullptr;
    root = nullptr;  // teardown of the whole chain
}

TEST(RscObject, TeardownLeavesObjectsOthersStillHold) {
    Ref<JXRscObject> root = make<JXRscObject>();
    Ref<JXRscObject> kept = make<JXRscObject>();
    Ref<JXRscObject> grandchild = make<JXRscObject>();
    kept->addChild(grandchild);
    root->addChild(kept);
    // kept still has an outside reference, so dropping root must release it without taking it
    // apart; an iterative teardown that emptied it anyway would lose grandchild.
    root = nullptr;
    ASSERT_EQ(kept->childCount(), 1);
    EXPECT_EQ(kept->childAt(0), grandchild.get());
}

TEST(RscObject, DescriptionsNameTheClassAndFields) {
    Ref<JXRscObject> o = JXRscObject::make(G_BUTTON, -3, 2, 5, 6);
    // The text is compared whole: the type comes first, 26 for a button, and the rectangle -3, 2,
    // 5, 6 fills places six to nine. Adding or moving a described field changes it.
    EXPECT_STREQ(o->description()->cString(), "<JXRscObject>(26, 0, 0, 0, 0, -3, 2, 5, 6, 0, 0)");
    EXPECT_STREQ(make<JXRscFlatNode>()->description()->cString(), "<JXRscFlatNode>(-1, -1, -1)");
    EXPECT_STREQ(make<JXRscColor>()->description()->cString(), "<JXRscColor>(1, 1, 0, 0, 0)");
}
