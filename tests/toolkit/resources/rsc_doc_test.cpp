// The resource document: attributes and their precedence, autoresize masks,
// device variants, logical ids, class overrides, top objects and
// connections, document copies and the flat GEM layout.
#include <gtest/gtest.h>

#include <string>

#include "toolkit/resources/JXRscDoc.h"
#include "support/TestText.h"

namespace {

Ref<ByteBuffer> T(const char* s) { return jxRscText(s); }

// A document of two dialog trees: 0 "MAIN" (box with a button and a box
// holding a string), 1 "OTHER" (a lone box).
struct Fixture {
    Ref<JXRscDoc> doc = make<JXRscDoc>();
    Ref<JXRscTree> main = make<JXRscTree>();
    Ref<JXRscTree> other = make<JXRscTree>();
    Ref<JXRscObject> root, button, inner, label;
    Fixture() {
        main->name = T("MAIN");
        root = JXRscObject::make(G_BOX, 0, 0, 100, 100);
        button = JXRscObject::make(G_BUTTON, 1, 1, 10, 10);
        inner = JXRscObject::make(G_BOX, 20, 20, 50, 50);
        label = JXRscObject::make(G_STRING, 2, 2, 5, 5);
        root->addChild(button);
        root->addChild(inner);
        inner->addChild(label);
        main->root = root;
        other->name = T("OTHER");
        other->root = JXRscObject::make(G_BOX, 0, 0, 10, 10);
        // The order of these calls fixes the tree indices: main becomes 0 and other 1. Neither
        // tree has a form yet, so its index also stands in as its form id in attributes,
        // references and formIdOf.
        doc->addTree(main);
        doc->addTree(other);
    }
};

// Builds a record that a test adds to the list itself, bypassing setAttrIn and its replacing of
// equal entries. Only so can two records with the same form, id, theme and key stand side by side.
Ref<JXRscAttr> rawAttr(int32_t form, int32_t id, int32_t theme, const char* k, const char* v) {
    Ref<JXRscAttr> a = make<JXRscAttr>();
    a->formId = form;
    a->logicalId = id;
    a->theme = theme;
    a->key = T(k);
    a->value = T(v);
    return a;
}

}  // namespace

// ---- attributes ------------------------------------------------------------------------------------
TEST(RscDocAttrs, AskedThemeBeatsSharedWhereverItStands) {
    // A record has to match form, logical id and key; among those, the one for the asked theme
    // wins, and the one for theme 0xFFFF, shared by all themes, is the fallback.
    struct Row {
        std::vector<std::tuple<int32_t, const char*>> records;  // theme, value; all key "k"
        int32_t asked;
        const char* found;
    };
    // With records for 0xFFFF and 8, asking for 8 finds "eight" in either order, while asking for
    // 16 falls back to "shared". A record for theme 8 alone is not lent to theme 16, so that
    // lookup yields null, which text() shows as "<absent>".
    const Row rows[] = {
        {{{0xFFFF, "shared"}, {8, "eight"}}, 8, "eight"},
        {{{8, "eight"}, {0xFFFF, "shared"}}, 8, "eight"},
        {{{0xFFFF, "shared"}, {8, "eight"}}, 16, "shared"},
        {{{0xFFFF, "shared"}, {8, "eight"}}, 0xFFFF, "shared"},
        {{{8, "eight"}}, 16, "<absent>"},
        {{{0xFFFF, "first"}, {0xFFFF, "second"}}, 8, "second"},  // the later shared record counts
        {{{0xFFFF, "first"}, {0xFFFF, "second"}}, 0xFFFF, "second"},
    };
    for (const Row& row : rows) {
        Ref<JXRscDoc> d = make<JXRscDoc>();
        for (auto [theme, v] : row.records) d->attrs->add(rawAttr(3, 4, theme, "k", v));
        EXPECT_EQ(text(d->attrIn(3, 4, row.asked, "k")), row.found) << row.asked;
        EXPECT_EQ(d->attrIn(3, 5, row.asked, "k"), nullptr);
        EXPECT_EQ(d->attrIn(3, 4, row.asked, "other"), nullptr);
    }
}

// A record is identified by form, logical id, theme and key together. Setting a value on an
// existing combination replaces it, a new combination adds a record, and a null value removes the
// one that matches.
TEST(RscDocAttrs, SetReplacesOrRemovesExactlyOneRecord) {
    Ref<JXRscDoc> d = make<JXRscDoc>();
    Ref<ByteBuffer> key = T("k"), v1 = T("v1");
    d->setAttrIn(1, 2, 0xFFFF, key, v1);
    d->setAttrIn(1, 2, 8, T("k"), T("t8"));
    EXPECT_EQ(d->attrs->count(), 2u);
    auto* held = static_cast<JXRscAttr*>(d->attrs->_readSlot(0));
    EXPECT_EQ(held->key.get(), key.get());  // the very texts handed in
    EXPECT_EQ(held->value.get(), v1.get());
    // The key is a buffer from another call to T, so the old record must be found by the
    // characters of the key. The count staying at 2 shows a replacement, not an addition.
    d->setAttrIn(1, 2, 0xFFFF, T("k"), T("v2"));
    EXPECT_EQ(d->attrs->count(), 2u);
    EXPECT_EQ(text(d->attrIn(1, 2, 0xFFFF, "k")), "v2");
    d->setAttrIn(1, 2, 16, T("k"), nullptr);  // no such record: nothing changes
    EXPECT_EQ(d->attrs->count(), 2u);
    d->setAttrIn(1, 2, 8, T("k"), nullptr);
    EXPECT_EQ(d->attrs->count(), 1u);
    // With theme 8's own record gone, the same question now reaches the shared record, which holds
    // "v2" since the replacement above.
    EXPECT_EQ(text(d->attrIn(1, 2, 8, "k")), "v2");
    // Absent and empty keys are different keys.
    d->setAttrIn(1, 2, 8, nullptr, T("absent-key"));
    d->setAttrIn(1, 2, 8, T(""), T("empty-key"));
    EXPECT_EQ(text(d->attrIn(1, 2, 8, nullptr)), "absent-key");
    EXPECT_EQ(text(d->attrIn(1, 2, 8, "")), "empty-key");
}

// Each letter stands for one bit: L 1, R 2, T 4, B 8, W 16, H 32. Letters come out in that fixed
// order, so 0x24, which is 4 + 32, reads "TH" and 17, which is 1 + 16, reads "LW".
TEST(RscDocAttrs, MasksAndLetters) {
    struct Row {
        int32_t mask;
        const char* letters;
    };
    const Row rows[] = {{0x3F, "LRTBWH"}, {0x41, "L"}, {0, ""}, {17, "LW"}, {0x24, "TH"}};
    for (const Row& r : rows) {
        EXPECT_EQ(text(JXRscDoc::maskLetters(r.mask)), r.letters);
        // Bits above 0x3F have no letter and are lost on the way through text: 0x41 becomes "L",
        // which reads back as 1. Hence the expected mask is cut to six bits.
        EXPECT_EQ(JXRscDoc::maskFrom(r.letters), r.mask & 0x3F);
    }
    // Reading accepts the letters in any order and skips what it does not know, lower case
    // included. A repeated letter sets its bit once, so "L?L" gives 1 and not 2.
    EXPECT_EQ(JXRscDoc::maskFrom("WL"), 17);
    EXPECT_EQ(JXRscDoc::maskFrom("lrtb"), 0);
    EXPECT_EQ(JXRscDoc::maskFrom("L?L"), 1);
    EXPECT_EQ(JXRscDoc::maskFrom(nullptr), 0);
    EXPECT_EQ(JXRscDoc::maskBit('H'), 32);
    EXPECT_EQ(JXRscDoc::maskBit('h'), 0);
    // In seq a null text equals only another null; an empty string is a different value. Attribute
    // keys follow the same distinction.
    EXPECT_TRUE(JXRscDoc::seq(nullptr, nullptr));
    EXPECT_FALSE(JXRscDoc::seq(nullptr, ""));
    EXPECT_TRUE(JXRscDoc::seq("ab", "ab"));
    EXPECT_FALSE(JXRscDoc::seq("ab", "abc"));
}

TEST(RscDocAttrs, AutoresizePerVariantFallsBackToShared) {
    Fixture f;
    EXPECT_EQ(f.doc->autoresizeOf(f.main, f.button), 0);
    EXPECT_EQ(f.button->logicalId, 0);  // asking gives no id
    // Writing through the object needs a key to store under, so this call gives the button its
    // first logical id, whereas the question above left it at 0.
    f.doc->setAttrOf(f.main, f.button, T("autoresize"), T("LR"));  // shared
    const int32_t id = f.button->logicalId;
    EXPECT_EQ(id, 1);
    // A tree without a form asks for theme 1 and falls back to the shared entry.
    EXPECT_EQ(f.doc->autoresizeOf(f.main, f.button), 3);
    // The setter writes for the tree's current theme, which is 1 here, and not into the shared
    // record. 16 | 32 is 48 and is stored as "WH", so the document now holds two autoresize
    // records for the button.
    f.doc->setAutoresizeOf(f.main, f.button, 16 | 32);
    EXPECT_EQ(f.doc->autoresizeOf(f.main, f.button), 48);
    EXPECT_EQ(text(f.doc->attrIn(0, id, 1, "autoresize")), "WH");
    EXPECT_EQ(f.doc->attrs->count(), 2u);
    f.doc->setAutoresizeOf(f.main, f.button, 0);  // removes only theme 1's entry
    EXPECT_EQ(f.doc->attrs->count(), 1u);
    EXPECT_EQ(f.doc->autoresizeOf(f.main, f.button), 3);
    // In a phone variant the theme is the variant's own bit.
    Ref<JXRscTree> phone = f.doc->addVariant(f.main, 3, 2);
    ASSERT_TRUE(phone);
    // Both values fit 1 << (3 * class + orientation): phone landscape is 3 * 3 + 2 = 11, giving
    // 2048, and desktop is 3 * 1 + 0 = 3, giving 8. Adding the variant put main into a form as its
    // desktop variant, so its theme moved from 1 to 8.
    EXPECT_EQ(f.doc->themeOf(phone), 2048u);
    EXPECT_EQ(f.doc->themeOf(f.main), 8u);
    // The first child of the phone's root is the copy of the button and carries the same logical
    // id, so the record lands under that id with only the theme differing.
    f.doc->setAutoresizeOf(phone, phone->root->childAt(0), 1);
    EXPECT_EQ(text(f.doc->attrIn(0, id, 2048, "autoresize")), "L");
    EXPECT_EQ(f.doc->autoresizeOf(phone, phone->root->childAt(0)), 1);
    // Main now asks for theme 8, which has no record of its own, and so still gets 3 from the
    // shared "LR".
    EXPECT_EQ(f.doc->autoresizeOf(f.main, f.button), 3);
}

// ---- variants and logical ids ----------------------------------------------------------------------
TEST(RscDocVariants, RefusesWhatCannotBeAdded) {
    struct Row {
        const char* what;
        int32_t klass, orient;
        bool added;
    };
    // All rows run against one fixture, so their order matters. The second phone portrait is
    // refused because the row before it was added, and plain desktop because the first successful
    // call entered the source itself as the desktop variant.
    const Row rows[] = {
        {"desktop with an orientation", 1, 1, false},
        {"any class with an orientation", 0, 2, false},
        {"phone portrait", 3, 1, true},
        {"phone portrait again", 3, 1, false},
        {"desktop, the source's own variant", 1, 0, false},
        {"tablet without orientation", 2, 0, true},
        {"any class", 0, 0, true},
    };
    Fixture f;
    for (const Row& row : rows) EXPECT_EQ(bool(f.doc->addVariant(f.main, row.klass, row.orient)), row.added) << row.what;
    EXPECT_FALSE(f.doc->addVariant(nullptr, 3, 0));
    Ref<JXRscTree> rootless = make<JXRscTree>();
    // This tree is part of the document, so the missing root is the only reason for the refusal.
    // The next case is the reverse: a tree with a root that was never added.
    f.doc->addTree(rootless);
    EXPECT_FALSE(f.doc->addVariant(rootless, 3, 0));
    Ref<JXRscTree> outside = make<JXRscTree>();
    outside->root = make<JXRscObject>();
    EXPECT_FALSE(f.doc->addVariant(outside, 3, 0));
}

TEST(RscDocVariants, FirstVariantMakesAFormOfTheTree) {
    Fixture f;
    for (int i = 0; i < 2; ++i) f.doc->addTree(make<JXRscTree>());
    f.doc->addTree(f.main);  // a second entry; the form uses the first
    Ref<JXRscTree> t4 = make<JXRscTree>();
    t4->name = T("FOUR");
    t4->root = JXRscObject::make(G_BOX, 0, 0, 9, 9);
    t4->root->addChild(JXRscObject::make(G_BUTTON, 0, 0, 1, 1));
    ASSERT_EQ(f.doc->treeCount(), 5);
    // Puts t4 in the last of the five slots in place of the second entry of main. Its index 4 is
    // therefore what the new form takes as its id.
    f.doc->trees->replaceAt(4, t4);
    Ref<JXRscTree> phone = f.doc->addVariant(t4, 3, 0);
    ASSERT_TRUE(phone);
    ASSERT_EQ(f.doc->formCount(), 1);
    JXRscForm* form = f.doc->formAt(0);
    EXPECT_EQ(form->formId, 4);
    EXPECT_EQ(text(form->name), "FOUR");
    ASSERT_EQ(form->variantCount(), 2);
    EXPECT_EQ(form->variantAt(0)->klass, 1);
    EXPECT_EQ(form->variantAt(0)->tree.get(), t4.get());
    EXPECT_EQ(form->variantAt(1)->klass, 3);
    // The copy is appended after the five existing trees, so it stands at index 5. Its form id
    // below is nevertheless 4, because a tree in a form answers with the form's id instead of its
    // own index.
    EXPECT_EQ(f.doc->treeAt(5), phone.get());
    EXPECT_EQ(text(phone->name), "FOUR_PHONE");
    EXPECT_EQ(phone->kind, t4->kind);
    // Source and copy name the same controls by the same new ids.
    EXPECT_EQ(t4->root->logicalId, 1);
    EXPECT_EQ(t4->root->childAt(0)->logicalId, 2);
    EXPECT_EQ(phone->root->childAt(0)->logicalId, 2);
    EXPECT_NE(phone->root.get(), t4->root.get());
    EXPECT_EQ(f.doc->formIdOf(phone), 4);
}

TEST(RscDocVariants, SuffixesPerClassAndOrientation) {
    struct Row {
        int32_t klass, orient;
        const char* suffix;
    };
    // Orientation 1 adds "_P" and 2 adds "_L", but only for tablet and phone; other values add
    // nothing, as {2, 3} shows. Desktop ignores the orientation, and a class outside the known
    // ones, such as 7, is named like class 0.
    const Row rows[] = {{1, 0, "_DESKTOP"}, {1, 2, "_DESKTOP"}, {2, 0, "_TABLET"}, {2, 1, "_TABLET_P"},
                        {2, 2, "_TABLET_L"}, {2, 3, "_TABLET"},  {3, 1, "_PHONE_P"},  {3, 2, "_PHONE_L"},
                        {3, 0, "_PHONE"},    {0, 1, "_ANY"},     {7, 0, "_ANY"}};
    for (const Row& r : rows) EXPECT_STREQ(JXRscDoc::variantSuffix(r.klass, r.orient), r.suffix);
}

TEST(RscDocIds, NewLogicalIdsFollowTheLargest) {
    Fixture f;
    EXPECT_EQ(f.doc->ensureLogicalId(f.main, f.button), 1);
    EXPECT_EQ(f.doc->ensureLogicalId(f.main, f.button), 1);
    // A new id is the largest in use plus one, and gaps are not filled: with 1 on the button and 5
    // set here, the next object gets 6 and not 2. The root then gets 7 through refFor, which
    // assigns an id when the object has none.
    f.label->logicalId = 5;
    EXPECT_EQ(f.doc->ensureLogicalId(f.main, f.inner), 6);
    Ref<JXRscRef> r = f.doc->refFor(f.main, f.root);
    EXPECT_TRUE(r->same(JXRscRef::make(JXR_REF_LOGICAL, 0, 7)));
    // In a form, ids are unique across all of its variants.
    Ref<JXRscTree> phone = f.doc->addVariant(f.main, 3, 0);
    Ref<JXRscObject> extra = JXRscObject::make(G_BUTTON, 0, 0, 1, 1);
    phone->root->addChild(extra);
    // The ids 1, 5, 6 and 7 are already taken in the form, so the object added only to the phone
    // tree gets 8.
    EXPECT_EQ(f.doc->ensureLogicalId(phone, extra), 8);
    EXPECT_EQ(f.doc->formIdOf(f.other), 1);
    Ref<JXRscTree> stranger = make<JXRscTree>();
    EXPECT_EQ(f.doc->formIdOf(stranger), -1);
}

// ---- class overrides, top objects, connections -------------------------------------------------------
TEST(RscDocClasses, SetReplacesAndEmptyRemoves) {
    Fixture f;
    EXPECT_EQ(f.doc->classOf(f.main, f.button), nullptr);
    f.doc->setClassOf(f.main, f.button, T("MyButton"));
    EXPECT_EQ(text(f.doc->classOf(f.main, f.button)), "MyButton");
    f.doc->setClassOf(f.main, f.button, T("Other"));
    EXPECT_EQ(f.doc->classOverrides->count(), 1u);
    EXPECT_EQ(text(f.doc->classOf(f.main, f.button)), "Other");
    // An empty class name removes the override just as null does. Doing either for an object
    // without an override, as with inner below, adds no record.
    f.doc->setClassOf(f.main, f.button, T(""));
    EXPECT_EQ(f.doc->classOverrides->count(), 0u);
    f.doc->setClassOf(f.main, f.inner, T(""));
    f.doc->setClassOf(f.main, f.inner, nullptr);
    EXPECT_EQ(f.doc->classOverrides->count(), 0u);
    EXPECT_NE(f.inner->logicalId, 0);  // the reference gave it an id all the same
}

TEST(RscDocConnections, RemovingTopObjectsRemovesTheirConnections) {
    Ref<JXRscDoc> d = make<JXRscDoc>();
    EXPECT_EQ(d->addTopObject(T("A"), T("a"))->id, 1);
    // A record with id 7 is put in directly to leave a gap after 1. The next id follows the
    // largest, so it is 8.
    Ref<JXRscTopObject> seven = make<JXRscTopObject>();
    seven->id = 7;
    d->topObjects->add(seven);
    EXPECT_EQ(d->addTopObject(T("B"), nullptr)->id, 8);
    auto conn = [&](Ref<JXRscRef> s, Ref<JXRscRef> t, const char* m) {
        Ref<JXRscConnection> c = make<JXRscConnection>();
        c->src = s;
        c->dst = t;
        c->member = T(m);
        d->connections->add(c);
    };
    // Connections "a" and "b" touch top object 7, one as source and one as target. "c" names top
    // object 8, and "d" has the number 7 in a view reference, where it means something else, so
    // both must survive the removal.
    conn(JXRscRef::make(JXR_REF_TOP, 7, 3), JXRscRef::make(JXR_REF_VIEW, 0, 1), "a");
    conn(JXRscRef::make(JXR_REF_VIEW, 0, 2), JXRscRef::make(JXR_REF_TOP, 7, 0), "b");
    conn(JXRscRef::make(JXR_REF_TOP, 8, 0), JXRscRef::make(JXR_REF_OWNER, 0, 0), "c");
    conn(JXRscRef::make(JXR_REF_VIEW, 7, 0), JXRscRef::make(JXR_REF_FIRSTR, 1, 1), "d");
    d->removeTopObject(7);
    EXPECT_EQ(d->topObjectById(7), nullptr);
    ASSERT_EQ(d->connections->count(), 2u);
    EXPECT_EQ(text(static_cast<JXRscConnection*>(d->connections->_readSlot(0))->member), "c");
    // An owner reference is matched by its space alone: 5, 5 still hits the 0, 0 stored in "c".
    d->removeConnectionsTo(JXRscRef::make(JXR_REF_OWNER, 5, 5));
    ASSERT_EQ(d->connections->count(), 1u);
    EXPECT_EQ(text(static_cast<JXRscConnection*>(d->connections->_readSlot(0))->member), "d");
    // In space 3 the numbers do not count, in space 0 both must agree, and equal numbers in
    // different spaces do not match.
    EXPECT_TRUE(JXRscDoc::refHits(JXRscRef::make(3, 0, 0), JXRscRef::make(3, 9, 9)));
    EXPECT_FALSE(JXRscDoc::refHits(JXRscRef::make(0, 1, 2), JXRscRef::make(0, 1, 3)));
    EXPECT_FALSE(JXRscDoc::refHits(JXRscRef::make(0, 1, 2), JXRscRef::make(4, 1, 2)));
}

// ---- copy and flat layout ----------------------------------------------------------------------------
TEST(RscDocCopy, CopiesRecordsAndSharesWhatTheModelShares) {
    Fixture f;
    f.doc->addVariant(f.main, 3, 1);
    f.doc->setAttrOf(f.main, f.button, T("k"), T("v"));
    f.doc->setClassOf(f.main, f.button, T("C"));
    f.doc->addTopObject(T("T"), T("t"));
    Ref<JXRscConnection> c = make<JXRscConnection>();
    c->scope = 8;
    f.doc->connections->add(c);
    Ref<JXRscExtSection> x = make<JXRscExtSection>();
    f.doc->extSections->add(x);
    f.doc->freeStrings->add(Data::withBytes("s", 1));
    f.doc->mainMenu = 1;
    f.doc->charWidth = 6;
    f.doc->bigEndian = false;
    f.main->nameStore = Data::withBytes("MAIN", 5);

    // The copy must not point back into the source: trees, objects, forms, overrides, top objects
    // and connections are new, and links between them lead to the copied ones. Name storage,
    // extension sections and the free string list remain the same objects in both documents.
    Ref<JXRscDoc> d = f.doc->deepCopy();
    ASSERT_EQ(d->treeCount(), 3);
    EXPECT_NE(d->treeAt(0), f.main.get());
    EXPECT_NE(d->treeAt(0)->root.get(), f.root.get());
    EXPECT_EQ(d->treeAt(0)->nameStore.get(), f.main->nameStore.get());
    ASSERT_EQ(d->formCount(), 1);
    EXPECT_NE(d->formAt(0), f.doc->formAt(0));
    // The variant was added third, so its tree is index 2. The copied form has to refer to the
    // copy's own tree there; otherwise edits through the form would reach the source document.
    EXPECT_EQ(d->formAt(0)->variantAt(1)->tree.get(), d->treeAt(2));
    auto* co = static_cast<JXRscClassOverride*>(d->classOverrides->_readSlot(0));
    EXPECT_NE(co->view.get(), static_cast<JXRscClassOverride*>(f.doc->classOverrides->_readSlot(0))->view.get());
    EXPECT_EQ(text(d->classOf(d->treeAt(0), d->treeAt(0)->root->childAt(0))), "C");
    EXPECT_NE(d->topObjects->_readSlot(0), f.doc->topObjects->_readSlot(0));
    auto* cc = static_cast<JXRscConnection*>(d->connections->_readSlot(0));
    EXPECT_NE(cc, c.get());
    // A new connection already has a src reference, as two null pointers would compare equal here.
    // The copy gets a reference object of its own.
    EXPECT_NE(cc->src.get(), c->src.get());
    EXPECT_EQ(cc->scope, 8u);
    EXPECT_EQ(d->extSections->_readSlot(0), x.get());
    EXPECT_EQ(d->freeStrings.get(), f.doc->freeStrings.get());
    EXPECT_EQ(text(d->attrOf(d->treeAt(0), d->treeAt(0)->root->childAt(0), "k")), "v");
    EXPECT_EQ(d->mainMenu, 1);
    EXPECT_EQ(d->charWidth, 6);
    EXPECT_FALSE(d->bigEndian);
}

TEST(RscDocFlatten, LaysANestedTreeOutWithGemLinks) {
    // R(A(A1 A2) B)
    Ref<JXRscTree> t = make<JXRscTree>();
    Ref<JXRscObject> R = JXRscObject::make(G_BOX, 0, 0, 9, 9), A = JXRscObject::make(G_BOX, 0, 0, 5, 5);
    Ref<JXRscObject> A1 = JXRscObject::make(G_BUTTON, 0, 0, 1, 1), A2 = JXRscObject::make(G_BUTTON, 0, 0, 1, 1);
    Ref<JXRscObject> B = JXRscObject::make(G_STRING, 0, 0, 1, 1);
    R->addChild(A);
    A->addChild(A1);
    A->addChild(A2);
    R->addChild(B);
    t->root = R;
    Ref<JXRscDoc> d = make<JXRscDoc>();
    Ref<Array> flat = d->flatten(t);
    struct Row {
        JXRscObject* obj;
        int32_t next, head, tail;
    };
    // Indices follow pre-order: R 0, A 1, A1 2, A2 3, B 4. next is the following sibling or, for a
    // last child, the parent: A2 goes back to 1 and B to 0. head and tail are the first and last
    // child, and -1 stands for no link.
    const Row rows[] = {{R, -1, 1, 4}, {A, 4, 2, 3}, {A1, 3, -1, -1}, {A2, 1, -1, -1}, {B, 0, -1, -1}};
    ASSERT_EQ(flat->count(), 5u);
    for (uint32_t i = 0; i < 5; ++i) {
        auto* n = static_cast<JXRscFlatNode*>(flat->_readSlot(i));
        EXPECT_EQ(n->obj.get(), rows[i].obj) << i;
        EXPECT_EQ(n->next, rows[i].next) << i;
        EXPECT_EQ(n->head, rows[i].head) << i;
        EXPECT_EQ(n->tail, rows[i].tail) << i;
        EXPECT_EQ(d->indexOf(flat, rows[i].obj), int32_t(i));
    }
    // The flag marks the end of the whole flat list, not the end of a group of siblings: A2 is the
    // last child of A and stays without it.
    EXPECT_EQ(B->flags & JXR_F_LASTOB, JXR_F_LASTOB);
    EXPECT_EQ(A2->flags & JXR_F_LASTOB, 0);
    // A null tree or one without a root yields an empty array rather than null, so callers can
    // count the result directly.
    EXPECT_EQ(d->flatten(nullptr)->count(), 0u);
    EXPECT_EQ(d->flatten(make<JXRscTree>())->count(), 0u);
    EXPECT_EQ(d->indexOf(flat, make<JXRscObject>()), -1);
}

TEST(RscDocMisc, EmptyDialogAndMainMenu) {
    Ref<JXRscDoc> d = JXRscDoc::emptyDialog();
    ASSERT_EQ(d->treeCount(), 1);
    JXRscTree* t = d->treeAt(0);
    EXPECT_EQ(text(t->name), "DIALOG");
    EXPECT_EQ(t->kind, JXR_K_DIALOG);
    EXPECT_EQ(t->root->type, G_BOX);
    EXPECT_EQ(t->root->w, 320);
    EXPECT_EQ(t->root->h, 200);
    EXPECT_TRUE(t->root->box);
    EXPECT_EQ(d->formCount(), 0);
    EXPECT_EQ(d->mainMenuTree(), nullptr);
    d->setMainMenuTree(t);
    EXPECT_EQ(d->mainMenuTree(), t);
    Ref<JXRscTree> stranger = make<JXRscTree>();
    // Naming a tree that is not in the document clears the earlier choice: the index becomes -1
    // instead of staying on the old tree.
    d->setMainMenuTree(stranger);
    EXPECT_EQ(d->mainMenu, -1);
    EXPECT_STREQ(d->description()->cString(), "<JXRscDoc>(-1, 1, 1, 1, 8, 16)");
}
