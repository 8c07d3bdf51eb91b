// Trees, forms, references and connections: names, origins, regrouping by
// geometry, logical ids, scopes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>

#include "toolkit/resources/JXRscTree.h"
#include "support/TestText.h"

namespace {


// An id of 0, the default, leaves the object unnumbered, so a test passes an id only where logical
// ids matter. The position is relative to the parent the object is later added to.
Ref<JXRscObject> obj(int32_t type, int32_t x, int32_t y, int32_t w, int32_t h, int32_t id = 0) {
    Ref<JXRscObject> o = JXRscObject::make(type, x, y, w, h);
    o->logicalId = id;
    return o;
}

// "type(children)" with each object's position relative to its parent.
std::string layout(JXRscObject* o) {
    // The width serves as an object's label, so tests that need to tell objects apart give them
    // different widths. A box 50 wide at 10,10 holding a button 10 wide at 5,5 reads
    // "50@10,10(10@5,5)".
    std::string s = std::to_string(o->w) + "@" + std::to_string(o->x) + "," + std::to_string(o->y);
    if (o->childCount() == 0) return s;
    s += "(";
    // Children are written in list order, so a changed sibling order fails the comparison as well
    // as a wrong parent does.
    for (int32_t i = 0; i < o->childCount(); ++i) s += (i ? " " : "") + layout(o->childAt(i));
    return s + ")";
}

}  // namespace

TEST(RscTree, JoinsNamesAndMeasuresThem) {
    Ref<JXRscTree> t = make<JXRscTree>();
    EXPECT_EQ(text(t->name), "");
    t->setNameJoined("MAIN", "_PHONE");
    EXPECT_EQ(text(t->name), "MAIN_PHONE");
    ASSERT_TRUE(t->nameStore);
    // The store's length counts the ending zero byte: 4 + 6 characters + 1 = 11. JXRscTree::len
    // leaves it out.
    EXPECT_EQ(t->nameStore->length(), 11u);
    // A null part counts as empty, and the new name replaces the old one instead of extending it.
    t->setNameJoined(nullptr, "_PHONE");
    EXPECT_EQ(text(t->name), "_PHONE");
    EXPECT_EQ(JXRscTree::len("_PHONE"), 6);
}

TEST(RscTree, FindsOriginsAndParentsOnlyInsideTheTree) {
    Ref<JXRscTree> t = make<JXRscTree>();
    // A tree without a root must still answer with an empty list.
    EXPECT_EQ(t->allObjects()->count(), 0u);
    EXPECT_EQ(t->parentOf(nullptr), nullptr);
    t->root = obj(G_BOX, 5, 7, 100, 100);
    Ref<JXRscObject> a = obj(G_BOX, 10, 20, 50, 50), a1 = obj(G_BUTTON, 1, 2, 5, 5);
    t->root->addChild(a);
    a->addChild(a1);
    int32_t x = -1, y = -1;
    ASSERT_TRUE(t->absoluteOriginOf(t->root, &x, &y));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 7);
    // The origin sums the positions from the root down, the root's own included: x is 5 + 10 + 1 =
    // 16, y is 7 + 20 + 2 = 29.
    ASSERT_TRUE(t->absoluteOriginOf(a1, &x, &y));
    EXPECT_EQ(x, 16);
    EXPECT_EQ(y, 29);
    Ref<JXRscObject> stranger = obj(G_BOX, 1, 1, 1, 1);
    // The marker value shows that a failed lookup leaves the caller's x untouched.
    x = y = 42;
    EXPECT_FALSE(t->absoluteOriginOf(stranger, &x, &y));
    EXPECT_FALSE(t->absoluteOriginOf(nullptr, &x, &y));
    EXPECT_EQ(x, 42);
    EXPECT_EQ(t->parentOf(t->root), nullptr);
    EXPECT_EQ(t->parentOf(a1), a.get());
}

// Containment is judged on absolute rectangles, and a moved object gets a position relative to its
// new parent, so it stays where it was on the form.
TEST(RscTree, RegroupsObjectsUnderTheirSmallestContainer) {
    struct Row {
        const char* what;
        // A builder, not a finished tree, because regrouping changes the tree in place.
        std::function<Ref<JXRscObject>()> build;
        int32_t changed;
        const char* after;
    };
    const Row rows[] = {
        {"already in place",
         [] {
             Ref<JXRscObject> r = obj(G_BOX, 0, 0, 100, 100), b = obj(G_BOX, 10, 10, 50, 50);
             b->addChild(obj(G_BUTTON, 5, 5, 10, 10));
             r->addChild(b);
             r->addChild(obj(G_BUTTON, 70, 70, 10, 10));
             return r;
         },
         0, "100@0,0(50@10,10(10@5,5) 10@70,70)"},
        {"a flat list finds its boxes",
         [] {
             Ref<JXRscObject> r = obj(G_BOX, 0, 0, 100, 100);
             r->addChild(obj(G_BOX, 10, 10, 50, 50));
             r->addChild(obj(G_BUTTON, 15, 15, 10, 10));
             r->addChild(obj(G_BUTTON, 80, 80, 10, 10));
             return r;
         },
         1, "100@0,0(50@10,10(10@5,5) 10@80,80)"},
        {"equal boxes: the earlier holds the later",
         [] {
             Ref<JXRscObject> r = obj(G_BOX, 0, 0, 100, 100);
             r->addChild(obj(G_BOX, 10, 10, 20, 20));
             r->addChild(obj(G_BOX, 10, 10, 20, 20));
             return r;
         },
         1, "100@0,0(20@10,10(20@0,0))"},
        {"sticking out of every box goes to the root",
         [] {
             Ref<JXRscObject> r = obj(G_BOX, 0, 0, 100, 100), b = obj(G_BOX, 10, 10, 20, 20);
             // In absolute terms the button spans 25 to 35 while its box ends at 30, so it moves
             // up to the root at 25,25, after the box.
             b->addChild(obj(G_BUTTON, 15, 15, 10, 10));
             r->addChild(b);
             return r;
         },
         1, "100@0,0(20@10,10 10@25,25)"},
        {"a string never holds a button",
         [] {
             Ref<JXRscObject> r = obj(G_BOX, 0, 0, 100, 100);
             r->addChild(obj(G_STRING, 10, 10, 50, 50));
             r->addChild(obj(G_BUTTON, 15, 15, 10, 10));
             return r;
         },
         0, "100@0,0(50@10,10 10@15,15)"},
        {"a string that holds children may",
         [] {
             Ref<JXRscObject> r = obj(G_BOX, 0, 0, 100, 100), s = obj(G_STRING, 10, 10, 50, 50);
             // With this flag set the string takes the button that the row before leaves under the
             // root.
             s->holdsChildren = true;
             r->addChild(s);
             r->addChild(obj(G_BUTTON, 15, 15, 10, 10));
             return r;
         },
         1, "100@0,0(50@10,10(10@5,5))"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Ref<JXRscTree> t = make<JXRscTree>();
        t->root = row.build();
        EXPECT_EQ(t->reparentByGeometry(), row.changed);
        EXPECT_EQ(layout(t->root), row.after);
    }
}

TEST(RscForm, FindsVariantsAndNextLogicalId) {
    Ref<JXRscForm> f = make<JXRscForm>();
    // Numbering starts at 1 when the form has no variants.
    EXPECT_EQ(f->nextLogicalId(), 1);
    Ref<JXRscTree> t1 = make<JXRscTree>(), t2 = make<JXRscTree>();
    t1->root = obj(G_BOX, 0, 0, 1, 1, 3);
    t1->root->addChild(obj(G_BUTTON, 0, 0, 1, 1, 0));
    t2->root = obj(G_BOX, 0, 0, 1, 1, 0);
    t2->root->addChild(obj(G_BUTTON, 0, 0, 1, 1, 7));
    for (auto [k, o, t] : {std::tuple{1, 0, t1.get()}, std::tuple{3, 2, t2.get()}}) {
        Ref<JXRscVariant> v = make<JXRscVariant>();
        v->klass = k;
        v->orient = o;
        v->tree = t;
        f->variants->add(v);
    }
    // The highest id over the trees of both variants, children included, is 7, so the next is 8.
    EXPECT_EQ(f->nextLogicalId(), 8);
    EXPECT_EQ(f->find(3, 2)->tree.get(), t2.get());
    EXPECT_EQ(f->find(3, 1), nullptr);
    EXPECT_EQ(f->variantFor(t1)->klass, 1);
    // Variants are matched by the tree object itself: this tree shares t1's root and still belongs
    // to no variant.
    Ref<JXRscTree> lookalike = make<JXRscTree>();
    lookalike->root = t1->root;
    EXPECT_EQ(f->variantFor(lookalike), nullptr);
}

TEST(RscConnection, ScopesAndReferences) {
    struct Row {
        uint32_t scope;
        int32_t klass, orient;
        bool in;
    };
    // A scope of 0 admits the class and orientation tried here. Otherwise the scope is a bit mask:
    // 8 is bit 3, for class 1 and orientation 0.
    const Row rows[] = {{0, 3, 2, true}, {8, 1, 0, true}, {8, 1, 1, false}, {2048, 3, 2, true}, {2048, 3, 1, false}};
    for (const Row& r : rows) {
        Ref<JXRscConnection> c = make<JXRscConnection>();
        c->scope = r.scope;
        EXPECT_EQ(c->inScope(r.klass, r.orient), r.in) << r.scope << " " << r.klass << " " << r.orient;
    }
    // The expected values fit bit klass * 3 + orient: 3 * 3 + 2 = 11 gives 2048, and 2 * 3 + 1 = 7
    // gives 128.
    EXPECT_EQ(JXRscConnection::themeBit(3, 2), 2048u);
    EXPECT_EQ(JXRscConnection::themeBit(2, 1), 128u);
    EXPECT_FALSE(JXRscRef::make(1, 5, 0)->same(nullptr));
    // A difference in the last number alone makes two references unequal.
    EXPECT_FALSE(JXRscRef::make(1, 5, 0)->same(JXRscRef::make(1, 5, 9)));
    EXPECT_TRUE(JXRscRef::make(4, 2, 9)->same(JXRscRef::make(4, 2, 9)));
}
