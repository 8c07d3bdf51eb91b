// Reading and loading at the sizes the format allows: tens of thousands of
// attribute records, forms, connections and objects under one root, and
// string offsets that all point into one long run. Each must cost work in
// proportion to the file; the results are checked record by record.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "rsc_forms.h"
#include "rsc_writer.h"
#include "support/JXTestDriver.h"
#include "toolkit/core/JXView.h"
#include "toolkit/resources/JXDesignable.h"
#include "toolkit/resources/JXRsc.h"
#include "toolkit/resources/JXRscInstance.h"
#include "toolkit/resources/JXRscReader.h"

using namespace rsc_test;

namespace {

Ref<JXRscDoc> readDoc(const Bytes& b) { return JXRscReader::read(b.data(), int32_t(b.size())); }

// One dialog tree: a box root with `children` buttons under it.
Classic oneTree(int children) {
    Classic c;
    Obj root;
    root.typeWord = JXR_T_BOX;
    root.w = 40;
    root.h = 20;
    if (children > 0) {
        root.head = 1;
        root.tail = int16_t(children);
    }
    c.add(root);
    const uint32_t text = c.addString("b");
    for (int i = 1; i <= children; ++i) {
        Obj o;
        o.typeWord = JXR_T_BUTTON;
        o.next = int16_t(i == children ? 0 : i + 1);
        o.spec = text;
        o.w = 2;
        o.h = 1;
        c.add(o);
    }
    c.tree(0);
    return c;
}

std::string attrValue(const JXRscAttr* a) { return a && a->value ? a->value->cString() : "<none>"; }

// An owner that counts the outlets it is given.
struct OutletCounter : Object, JXDesignable {
    int32_t outlets = 0;
    bool setOutlet(const char*, Object* value) override {
        outlets += jxCast<JXView>(value) ? 1 : 0;
        return true;
    }
    bool wireAction(const char*, JXControl*) override { return false; }
};

class RscScaleLoad : public ::testing::Test {
protected:
    void SetUp() override {
        saved = gDriver;
        driver = JXTestDriver::install(JXTestMode::Gtk);
    }
    void TearDown() override { gDriver = saved; }
    Ref<JXViewDriver> saved;
    Ref<JXTestDriver> driver;
};

}  // namespace

// Four sections of 65,535 records each (a 3 MB file): the first adds a record
// per logical id, the later ones replace values, some of them twice within
// one section. Every record keeps the place of the first of its keys and the
// value of the last.
TEST(RscScale, AttributeRecordsByTheHundredThousand) {
    constexpr int kPerSection = 65535;
    V2 v;
    for (int s = 0; s < 4; ++s) {
        std::vector<AttrRec> recs;
        recs.reserve(kPerSection);
        for (int i = 0; i < kPerSection; ++i) {
            // Sections 1 to 3 hit each id once and every tenth id a second time.
            const int id = s == 0 ? i + 1 : (i % 10 == 9 ? i : i + 1);
            recs.push_back({0, uint16_t(id), 0xFFFF, "k", std::to_string(s) + ":" + std::to_string(i)});
        }
        v.sections.push_back({"ATTR", attrBody(recs)});
    }
    const Bytes f = file(oneTree(1), v);
    ASSERT_GT(f.size(), 3000000u);
    // What the records mean, worked out apart: each keys' first place and last value.
    std::map<int, size_t> place;
    std::vector<std::string> want;
    for (int s = 0; s < 4; ++s)
        for (int i = 0; i < kPerSection; ++i) {
            const int id = s == 0 ? i + 1 : (i % 10 == 9 ? i : i + 1);
            auto [it, fresh] = place.emplace(id, want.size());
            if (fresh) want.emplace_back();
            want[it->second] = std::to_string(s) + ":" + std::to_string(i);
        }
    Ref<JXRscDoc> d = readDoc(f);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->attrs->count(), uint32_t(want.size()));
    for (const auto& [id, at] : place) {
        auto* a = static_cast<JXRscAttr*>(d->attrs->_readSlot(uint32_t(at)));
        ASSERT_EQ(a->logicalId, id) << at;
        ASSERT_EQ(attrValue(a), want[at]) << id;
    }
    // The copy keeps records, places and values.
    Ref<JXRscDoc> copy = d->deepCopy();
    ASSERT_EQ(copy->attrs->count(), d->attrs->count());
    for (uint32_t i = 0; i < copy->attrs->count(); i += 997) {
        auto* a = static_cast<JXRscAttr*>(copy->attrs->_readSlot(i));
        auto* b = static_cast<JXRscAttr*>(d->attrs->_readSlot(i));
        EXPECT_EQ(a->logicalId, b->logicalId);
        EXPECT_EQ(attrValue(a), attrValue(b));
    }
}

// Records that differ only in the form, the theme, or the key's bytes after a
// zero byte: the first two are different records, the last the same one.
TEST(RscScale, AttributeKeysAsSetAttrInMatchesThem) {
    V2 v;
    v.sections.push_back({"ATTR", attrBody({
                                      {0, 1, 0xFFFF, "k", "a"},
                                      {1, 1, 0xFFFF, "k", "b"},
                                      {0, 1, 8, "k", "c"},
                                      {0, 1, 0xFFFF, std::string("k\0x", 3), "d"},
                                      {0, 2, 0xFFFF, "k", "e"},
                                  })});
    v.sections.push_back({"ATTR", attrBody({{1, 1, 0xFFFF, "k", "f"}, {0, 2, 0xFFFF, "kk", "g"}})});
    Ref<JXRscDoc> d = readDoc(file(oneTree(1), v));
    ASSERT_TRUE(d);
    std::vector<std::string> got;
    for (uint32_t i = 0; i < d->attrs->count(); ++i) {
        auto* a = static_cast<JXRscAttr*>(d->attrs->_readSlot(i));
        got.push_back(std::to_string(a->formId) + "/" + std::to_string(a->logicalId) + "/" +
                      std::to_string(a->theme) + "/" + a->key->cString() + "=" + attrValue(a));
    }
    EXPECT_EQ(got, (std::vector<std::string>{"0/1/65535/k=d", "1/1/65535/k=f", "0/1/8/k=c", "0/2/65535/k=e",
                                             "0/2/65535/kk=g"}));
}

// 65,535 forms without variants and 65,535 outlets from the owner to views
// of a tree no form lists: every connection is judged and bound once.
TEST_F(RscScaleLoad, ConnectionsAmongTensOfThousandsOfForms) {
    constexpr int kForms = 65535, kConns = 65535, kViews = 4;
    V2 v;
    const uint32_t member = v.str("view");
    v.forms.resize(kForms);
    for (int i = 0; i < kForms; ++i) v.forms[size_t(i)].id = uint16_t(i + 1);
    v.conns.resize(kConns);
    for (int i = 0; i < kConns; ++i) {
        Conn& c = v.conns[size_t(i)];
        c.kind = JXR_CONN_OUTLET;
        c.src = {JXR_REF_OWNER, 0, 0};
        c.dst = {JXR_REF_VIEW, 0, uint16_t(i % kViews)};
        c.member = member;
    }
    Ref<JXRscDoc> d = readDoc(file(oneTree(kViews - 1), v));
    ASSERT_TRUE(d);
    ASSERT_EQ(d->formCount(), kForms);
    ASSERT_EQ(d->connections->count(), uint32_t(kConns));
    Ref<OutletCounter> owner = make<OutletCounter>();
    Ref<JXRscInstance> ni = JXRsc::loadDocAs(d, 0, JXR_V_DESKTOP, 0, owner.get(), nullptr);
    ASSERT_TRUE(ni);
    EXPECT_EQ(ni->bound, kConns);
    EXPECT_EQ(ni->skipped, 0);
    EXPECT_EQ(owner->outlets, kConns);

    // The same connections seen from form 1, which owns no tree: none concerns it.
    Ref<JXRscInstance> other = JXRsc::loadDocAs(d, 1, JXR_V_DESKTOP, 0, owner.get(), nullptr);
    EXPECT_FALSE(other);  // form 1 has no variant to load
}

// Tens of thousands of objects directly under the root each get their view,
// in order, and the ones a class override names by position get its class.
TEST_F(RscScaleLoad, TensOfThousandsOfObjectsUnderTheRoot) {
    constexpr int kChildren = 30000;  // a window's view tree holds 32,768 views
    DocBuilder b;
    Ref<JXRscObject> root = obj(JXR_T_BOX, 0, 0, 400, 300);
    for (int i = 0; i < kChildren; ++i) root->addChild(obj(JXR_T_STRING, i % 400, i / 400, 1, 1, "s"));
    b.tree(root);
    b.override(JXR_REF_VIEW, 0, kChildren, "JXSlider");  // the last child, by its place in the tree
    Ref<JXRscInstance> ni = JXRsc::loadDocAs(b.doc, 0, JXR_V_DESKTOP, 0, nullptr, nullptr);
    ASSERT_TRUE(ni);
    ASSERT_EQ(ni->objs->count(), uint32_t(kChildren + 1));
    ASSERT_EQ(ni->root->subviews()->count(), uint32_t(kChildren));
    for (int i = 0; i < kChildren; i += 1001) {
        EXPECT_EQ(ni->objs->get(uint32_t(i + 1)).get(), root->childAt(i));
        JXView* v = ni->viewFor(root->childAt(i));
        ASSERT_TRUE(v);
        EXPECT_EQ(v->frame().x, i % 400);
        EXPECT_EQ(v->frame().y, i / 400);
    }
    EXPECT_EQ(ni->viewFor(root->childAt(kChildren - 1))->kind(), JXKindSlider);
    EXPECT_EQ(ni->viewFor(root->childAt(kChildren - 2))->kind(), JXKindLabel);
}

// A form that overrides the class of every one of its 30,000 objects, by
// logical id or by place, with a few objects named twice: each view gets the
// class that JXRsc::classFor answers (the first override in the document's
// order), and the load costs work in proportion to the file.
TEST_F(RscScaleLoad, AClassOverrideForEveryObject) {
    constexpr int kChildren = 30000;
    DocBuilder b;
    Ref<JXRscObject> root = obj(JXR_T_BOX, 0, 0, 400, 300);
    for (int i = 0; i < kChildren; ++i) root->addChild(obj(JXR_T_STRING, i % 400, i / 400, 1, 1, "s", i + 1));
    b.tree(root);
    // Every fifth object is named twice: by place first where i % 10 == 0,
    // by logical id first where i % 10 == 5.
    for (int i = 0; i < kChildren; ++i) {
        const bool byPlace = i % 2 == 0;
        if (i % 10 == 0) b.override(JXR_REF_VIEW, 0, i + 1, "JXStepper");
        b.override(byPlace ? JXR_REF_VIEW : JXR_REF_LOGICAL, 0, i + 1, byPlace ? "JXSlider" : "JXProgressBar");
        if (i % 10 == 5) b.override(JXR_REF_VIEW, 0, i + 1, "JXStepper");
    }
    b.override(JXR_REF_LOGICAL, 1, 3, "JXStepper");  // another form's: never applies
    Ref<JXRscInstance> ni = JXRsc::loadDocAs(b.doc, 0, JXR_V_DESKTOP, 0, nullptr, nullptr);
    ASSERT_TRUE(ni);
    ASSERT_EQ(ni->root->subviews()->count(), uint32_t(kChildren));
    for (int i = 0; i < kChildren; ++i) {
        const JXKind want = i % 10 == 0 ? JXKindStepper : i % 2 == 0 ? JXKindSlider : JXKindProgress;
        // The views in build order (viewFor would search them all each time).
        ASSERT_EQ(ni->objs->get(uint32_t(i + 1)).get(), root->childAt(i));
        auto* v = static_cast<JXView*>(ni->views->get(uint32_t(i + 1)).get());
        ASSERT_TRUE(v);
        ASSERT_EQ(v->kind(), want) << "object " << i;
    }
    // The reference answer, on a sample (each call scans every override).
    for (int i = 0; i < kChildren; i += 997) {
        const char* cls = JXRsc::classFor(b.doc, 0, 0, root->childAt(i), i + 1);
        ASSERT_TRUE(cls);
        const char* want = i % 10 == 0 ? "JXStepper" : i % 2 == 0 ? "JXSlider" : "JXProgressBar";
        EXPECT_STREQ(cls, want) << "object " << i;
    }
}

// 32,767 free strings whose offsets all point into one 60 KB run without a
// zero byte (1.4 GB if each were copied whole): what the document holds stays
// within a bound set by the file's size.
TEST(RscScale, FreeStringsIntoOneLongRunAreBounded) {
    constexpr int kStrings = 32767, kRun = 60000;
    Classic c;
    c.data.assign(kRun, 'x');  // the free-string table follows; its first byte is 0
    for (int i = 0; i < kStrings; ++i) c.freeStrings.push_back(uint32_t(36 + i));
    Bytes f = c.build();
    Ref<JXRscDoc> d = readDoc(f);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->freeStrings->count(), uint32_t(kStrings));
    uint64_t total = 0;
    for (uint32_t i = 0; i < d->freeStrings->count(); ++i)
        total += static_cast<Data*>(d->freeStrings->_readSlot(i))->length();
    EXPECT_LE(total, uint64_t(JXRscReader::kStringBudgetFixed) + JXRscReader::kStringBudgetPerByte * f.size());
    // The first strings are whole.
    for (uint32_t i : {0u, 1u, 100u}) {
        auto* s = static_cast<Data*>(d->freeStrings->_readSlot(i));
        ASSERT_EQ(s->length(), uint32_t(kRun) - i) << i;
        EXPECT_EQ(s->byteAt(s->length() - 1), 'x') << i;
    }
}

// Object texts at one offset are one string, copied once.
TEST(RscScale, TextsAtOneOffsetShareOneCopy) {
    constexpr int kObjects = 2000, kRun = 16000;
    Classic c;
    c.data.assign(kRun, 'y');
    Obj root;
    root.typeWord = JXR_T_BOX;
    root.head = 1;
    root.tail = kObjects - 1;
    c.add(root);
    for (int i = 1; i < kObjects; ++i) {
        Obj o;
        o.typeWord = JXR_T_STRING;
        o.next = int16_t(i == kObjects - 1 ? 0 : i + 1);
        o.spec = 40;
        c.add(o);
    }
    c.tree(0);
    Ref<JXRscDoc> d = readDoc(c.build());
    ASSERT_TRUE(d);
    JXRscObject* r = d->treeAt(0)->root;
    ASSERT_EQ(r->childCount(), kObjects - 1);
    EXPECT_GE(r->childAt(0)->text->size(), uint32_t(kRun) - 4);
    EXPECT_EQ(r->childAt(0)->text.get(), r->childAt(kObjects - 2)->text.get());
}

// A classic string without its zero byte stops where the extension block
// begins; a string of the block's storage stops at the block's end.
TEST(RscScale, StringsStopAtTheEndOfTheirPart) {
    Classic c = oneTree(1);
    c.freeStrings = {0};
    // The free string starts at the last byte of the classic part (the low
    // byte of its own table entry), which the block's magic follows.
    uint32_t last = uint32_t(c.build().size()) - 1;
    if ((last & 0xFF) == 0) {
        c.addString("p");
        last = uint32_t(c.build().size()) - 1;
    }
    c.freeStrings = {last};
    V2 v;
    v.storage.insert(v.storage.end(), {'C', 'l', 's'});  // the block ends inside this name
    v.tops.push_back({7, 1, 0});
    Bytes f = file(c, v);
    appStr(f, "MORE");
    Ref<JXRscDoc> d = readDoc(f);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->freeStrings->count(), 1u);
    auto* s = static_cast<Data*>(d->freeStrings->_readSlot(0));
    ASSERT_EQ(s->length(), 1u);
    EXPECT_EQ(s->byteAt(0), uint8_t(last));
    ASSERT_EQ(d->topObjects->count(), 1u);
    EXPECT_STREQ(static_cast<JXRscTopObject*>(d->topObjects->_readSlot(0))->cls->cString(), "Cls");
}
