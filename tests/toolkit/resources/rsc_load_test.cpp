// Form loading against the test driver: variant choice, the root view and its
// view tree, top objects through factories, outlets and actions counted with
// a recording owner, the awakening order, and the lifetime of loaded views
// after the instance and the document are gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rsc_fixtures.h"
#include "rsc_forms.h"
#include "support/JXTestDriver.h"
#include "toolkit/controls/JXBreadcrumb.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/controls/JXComboBox.h"
#include "toolkit/controls/JXDatePicker.h"
#include "toolkit/controls/JXGroupBox.h"
#include "toolkit/controls/JXSegmentedControl.h"
#include "toolkit/controls/JXSlider.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/resources/JXDesignable.h"
#include "toolkit/resources/JXRsc.h"
#include "toolkit/resources/JXRscInstance.h"
#include "toolkit/resources/JXRscReader.h"
#include "toolkit/views/JXCollectionView.h"
#include "toolkit/views/JXTabView.h"
#include "toolkit/views/JXTableView.h"

using namespace rsc_test;

namespace {

std::vector<std::string>* gLog = nullptr;  // the awakening order of the current test

// An object that takes outlets and actions by name and writes down what it got.
struct Recorder : Object, JXDesignable, JXRscAwaking {
    std::string label;
    std::vector<std::string> outlets, actions;
    bool setOutlet(const char* name, Object* value) override {
        if (std::string(name) == "refuse") return false;
        outlets.push_back(std::string(name) + (jxCast<JXView>(value) ? "=view" : "=object"));
        return true;
    }
    bool wireAction(const char* name, JXControl* control) override {
        actions.push_back(std::string(name) + "<" + control->title());
        return true;
    }
    void awakeFromRsc() override {
        if (gLog) gLog->push_back(label);
    }
};

// A button that writes down its awakening.
struct AwakeButton : JXButton, JXRscAwaking {
    void awakeFromRsc() override {
        if (gLog) gLog->push_back(std::string("view:") + title());
    }
};

struct Counter : Object {};

// Factories of this test program; registered once, whatever order the cases run in.
Object* firstFactory(const char* cls) {
    const std::string c = cls ? cls : "";
    if (c == "Recorder") {
        auto* r = new Recorder();
        r->label = "top";
        return r;
    }
    if (c == "Shared") {
        auto* r = new Recorder();
        r->label = "first";
        return r;
    }
    if (c == "AwakeButton") return new AwakeButton();
    if (c == "Counter") return new Counter();
    return nullptr;
}
Object* secondFactory(const char* cls) {
    const std::string c = cls ? cls : "";
    if (c == "Shared" || c == "OnlySecond") {
        auto* r = new Recorder();
        r->label = "second";
        return r;
    }
    return nullptr;
}
Object* silentFactory(const char*) { return nullptr; }
Object* ninthFactory(const char* cls) { return std::string(cls ? cls : "") == "Ninth" ? new Counter() : nullptr; }

void ensureFactories() {
    static bool done = false;
    if (done) return;
    done = true;
    JXRsc::registerObjectFactory(&firstFactory);
    JXRsc::registerViewFactory(&secondFactory);
    for (int i = 2; i < JXRsc::kMaxFactories; ++i) JXRsc::registerObjectFactory(&silentFactory);
    JXRsc::registerObjectFactory(&ninthFactory);  // the table is full: dropped
}

class RscLoad : public ::testing::Test {
protected:
    void SetUp() override {
        driver = JXTestDriver::install(JXTestMode::Gtk);
        ensureFactories();
        gLog = &log;
    }
    void TearDown() override {
        gLog = nullptr;
        window = nullptr;
        gDriver = nullptr;
    }
    Ref<JXTestDriver> driver;
    Ref<JXWindow> window;
    std::vector<std::string> log;
};

// Form 3 with a desktop tree: root (logical 1) holding a button "OK" (logical
// 2), a box (logical 3) with a button "Inner" (logical 4), and a label.
struct ConnForm {
    DocBuilder b;
    ConnForm() {
        b.tree(with(obj(JXR_T_BOX, 0, 0, 300, 200, nullptr, 1),
                    {obj(JXR_T_BUTTON, 10, 10, 80, 24, "OK", 2),
                     with(obj(JXR_T_IBOX, 10, 50, 200, 100, nullptr, 3), {obj(JXR_T_BUTTON, 5, 5, 60, 20, "Inner", 4)}),
                     obj(JXR_T_STRING, 10, 160, 80, 16, "Label", 5)}));
        b.tree(obj(JXR_T_BOX, 0, 0, 100, 100));  // phone variant
        b.form(3, {{JXR_V_DESKTOP, 0, 0}, {JXR_V_PHONE, 1, 1}});
    }
};

}  // namespace

// ---- variant choice --------------------------------------------------------------------------
TEST_F(RscLoad, VariantChoiceFollowsClassThenOrientation) {
    const struct {
        std::vector<VariantSpec> variants;
        int32_t klass, orient;
        int32_t gotClass, gotOrient;
    } cases[] = {
        {{{1, 0, 0}, {3, 1, 1}}, 3, 2, 3, 1},  // phone landscape takes phone portrait
        {{{1, 2, 0}, {3, 1, 1}}, 2, 1, 1, 2},  // tablet falls back to desktop before phone
        {{{1, 2, 0}}, 1, 0, 1, 2},             // any orientation in the last pass
        {{{1, 0, 0}, {3, 1, 1}}, 3, 1, 3, 1},
        {{{0, 0, 0}}, 3, 2, 0, 0},             // the any class closes every chain
    };
    for (const auto& c : cases) {
        DocBuilder b;
        b.tree(obj(JXR_T_BOX, 0, 0, 50, 50));
        b.tree(obj(JXR_T_BOX, 0, 0, 60, 60));
        Ref<JXRscForm> f = make<JXRscForm>();
        f->formId = 4;
        for (const VariantSpec& s : c.variants) {
            Ref<JXRscVariant> v = make<JXRscVariant>();
            v->klass = s.klass;
            v->orient = s.orient;
            v->tree = b.doc->treeAt(s.tree);
            f->variants->add(v);
        }
        b.doc->forms->add(f);
        Ref<JXRscInstance> ni = JXRsc::loadDocAs(b.doc, 4, c.klass, c.orient, nullptr, nullptr);
        ASSERT_TRUE(ni) << c.klass << '/' << c.orient;
        EXPECT_EQ(ni->klass, c.gotClass) << c.klass << '/' << c.orient;
        EXPECT_EQ(ni->orient, c.gotOrient) << c.klass << '/' << c.orient;
    }
}

TEST_F(RscLoad, IdentifierAsTreeIndexOrNothing) {
    DocBuilder b;
    for (int i = 0; i < 6; ++i) b.tree(obj(JXR_T_BOX, 0, 0, 10 + i, 10));
    b.form(9, {{JXR_V_DESKTOP, 0, 2}});
    Ref<JXRscInstance> ni = JXRsc::loadDocAs(b.doc, 5, JXR_V_PHONE, 1, nullptr, nullptr);
    ASSERT_TRUE(ni);
    EXPECT_EQ(ni->klass, 0);
    EXPECT_EQ(ni->orient, 0);
    EXPECT_EQ(ni->root->frame().w, 15);
    EXPECT_FALSE(JXRsc::loadDocAs(b.doc, 2, 1, 0, nullptr, nullptr));   // a form's tree
    EXPECT_FALSE(JXRsc::loadDocAs(b.doc, -1, 1, 0, nullptr, nullptr));
    EXPECT_FALSE(JXRsc::loadDocAs(b.doc, 6, 1, 0, nullptr, nullptr));
    EXPECT_FALSE(JXRsc::loadDocAs(nullptr, 0, 1, 0, nullptr, nullptr));
    // A form whose variants all lie outside the known classes gives nothing.
    b.tree(obj(JXR_T_BOX, 0, 0, 10, 10));
    b.form(11, {{7, 0, 6}});
    EXPECT_FALSE(JXRsc::loadDocAs(b.doc, 11, 1, 0, nullptr, nullptr));
    // A tree without root gives nothing.
    Ref<JXRscTree> empty = make<JXRscTree>();
    b.doc->addTree(empty);
    EXPECT_FALSE(JXRsc::loadDocAs(b.doc, 7, 1, 0, nullptr, nullptr));
}

TEST_F(RscLoad, LoadDocAsksTheDriverForTheDevice) {
    ConnForm f;
    Ref<JXRscInstance> ni = JXRsc::loadDoc(f.b.doc, 3, nullptr, nullptr);
    ASSERT_TRUE(ni);
    EXPECT_EQ(ni->klass, JXR_V_DESKTOP);
    EXPECT_GE(driver->callCount(JXOpFormFactorClass), 1);
}

// ---- the root view ---------------------------------------------------------------------------
TEST_F(RscLoad, RootInAGivenViewOrInANewTree) {
    ConnForm f;
    Ref<JXRscInstance> own = JXRsc::loadDocAs(f.b.doc, 3, 1, 0, nullptr, nullptr);
    ASSERT_TRUE(own);
    ASSERT_TRUE(own->viewTree);
    EXPECT_EQ(own->root->owner(), own->viewTree.get());
    EXPECT_EQ(own->root->isa(), JXView::staticClass());  // a dialog's root box is a plain view

    window = make<JXWindow>();
    Ref<JXView> content = make<JXView>();
    window->open("Into", JXRect{0, 0, 400, 300}, content);
    Ref<JXRscInstance> into = JXRsc::loadDocAs(f.b.doc, 3, 1, 0, nullptr, content);
    ASSERT_TRUE(into);
    EXPECT_FALSE(into->viewTree);
    EXPECT_EQ(into->root->superview(), content.get());
    const JXRect r = into->root->frame();
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.w, 300);
    EXPECT_EQ(r.h, 200);
}

TEST_F(RscLoad, RootOverrideMustNameAView) {
    ConnForm f;
    f.b.override(JXR_REF_VIEW, 0, 0, "Counter");
    Ref<JXRscInstance> ni = JXRsc::loadDocAs(f.b.doc, 3, 1, 0, nullptr, nullptr);
    ASSERT_TRUE(ni);
    EXPECT_EQ(ni->root->isa(), JXView::staticClass());
    ConnForm g;
    g.b.override(JXR_REF_VIEW, 0, 0, "JXScrollView");
    ni = JXRsc::loadDocAs(g.b.doc, 3, 1, 0, nullptr, nullptr);
    EXPECT_STREQ(ni->root->isa()->name, "JXScrollView");
}

TEST_F(RscLoad, LookupsOfTheInstance) {
    ConnForm f;
    f.b.doc->treeAt(0)->root->childAt(2)->logicalId = 2;  // a second object with logical id 2
    Ref<JXRscInstance> ni = JXRsc::loadDocAs(f.b.doc, 3, 1, 0, nullptr, nullptr);
    ASSERT_TRUE(ni);
    EXPECT_EQ(ni->viewFor(f.b.doc->treeAt(0)->root), ni->root.get());
    EXPECT_EQ(ni->viewForLogical(0), nullptr);
    auto* ok = jxCast<JXButton>(ni->viewForLogical(2));  // the earlier in pre-order
    ASSERT_TRUE(ok);
    EXPECT_STREQ(ok->title(), "OK");
    EXPECT_EQ(ni->viewForLogical(99), nullptr);
    EXPECT_EQ(ni->viewFor(nullptr), nullptr);
}

// ---- factories and top objects -----------------------------------------------------------------
TEST_F(RscLoad, FactoriesInRegistrationOrderThenBuiltIns) {
    Ref<Object> shared = JXRsc::make("Shared");
    ASSERT_TRUE(dynamic_cast<Recorder*>(shared.get()));
    EXPECT_EQ(dynamic_cast<Recorder*>(shared.get())->label, "first");
    Ref<Object> second = JXRsc::make("OnlySecond");
    ASSERT_TRUE(second);
    EXPECT_EQ(dynamic_cast<Recorder*>(second.get())->label, "second");
    EXPECT_FALSE(JXRsc::make("Ninth"));  // registered after the table was full
    EXPECT_TRUE(jxCast<JXSlider>(JXRsc::make("JXSlider").get()));
    EXPECT_FALSE(JXRsc::make(nullptr));
}

TEST_F(RscLoad, TopObjectsThatCanBeMade) {
    ConnForm f;
    f.b.top(1, "Recorder");
    f.b.top(2, "NoSuchClass");
    f.b.top(3, "Counter");
    f.b.top(3, "Recorder");  // a second record with the same id
    Ref<JXRscInstance> ni = JXRsc::loadDocAs(f.b.doc, 3, 1, 0, nullptr, nullptr);
    ASSERT_TRUE(ni);
    EXPECT_EQ(ni->topObjectCount(), 3);
    EXPECT_TRUE(dynamic_cast<Recorder*>(ni->topObject(1)));
    EXPECT_EQ(ni->topObject(2), nullptr);
    EXPECT_TRUE(dynamic_cast<Counter*>(ni->topObject(3)));
    EXPECT_EQ(ni->topObjectAt(1), ni->topObject(3));
    EXPECT_EQ(ni->topObjectAt(5), nullptr);
    // Two loads make two sets of objects.
    Ref<JXRscInstance> again = JXRsc::loadDocAs(f.b.doc, 3, 1, 0, nullptr, nullptr);
    EXPECT_NE(again->topObject(1), ni->topObject(1));
    EXPECT_NE(again->root.get(), ni->root.get());
    EXPECT_NE(again->viewForLogical(2), ni->viewForLogical(2));
}

// ---- connections -----------------------------------------------------------------------------
TEST_F(RscLoad, ConnectionsAreCountedByOutcome) {
    ConnForm f;
    f.b.top(1, "Recorder");
    f.b.top(2, "NoSuchClass");
    const uint32_t desktop = JXRscConnection::themeBit(1, 0), phone = JXRscConnection::themeBit(3, 1);
    // bound: owner outlet to a view, top outlet to the owner, actions from buttons
    f.b.conn(JXR_CONN_OUTLET, ref(JXR_REF_OWNER), ref(JXR_REF_LOGICAL, 3, 2), "okButton");
    f.b.conn(JXR_CONN_OUTLET, ref(JXR_REF_TOP, 1), ref(JXR_REF_OWNER), "owner", desktop);
    f.b.conn(JXR_CONN_ACTION, ref(JXR_REF_VIEW, 0, 1), ref(JXR_REF_OWNER), "ok:");
    f.b.conn(JXR_CONN_ACTION, ref(JXR_REF_LOGICAL, 3, 4), ref(JXR_REF_TOP, 1), "inner:");
    // skipped: top object that was not made, first responder, a box as action
    // source, a refused name, a view of the other variant's tree, a label's outlet
    f.b.conn(JXR_CONN_OUTLET, ref(JXR_REF_TOP, 2), ref(JXR_REF_OWNER), "x");
    f.b.conn(JXR_CONN_ACTION, ref(JXR_REF_LOGICAL, 3, 2), ref(JXR_REF_FIRSTR), "copy:");
    f.b.conn(JXR_CONN_ACTION, ref(JXR_REF_LOGICAL, 3, 3), ref(JXR_REF_OWNER), "box:");
    f.b.conn(JXR_CONN_OUTLET, ref(JXR_REF_OWNER), ref(JXR_REF_LOGICAL, 3, 5), "refuse");
    f.b.conn(JXR_CONN_OUTLET, ref(JXR_REF_OWNER), ref(JXR_REF_VIEW, 1, 0), "phoneRoot");
    f.b.conn(JXR_CONN_OUTLET, ref(JXR_REF_LOGICAL, 3, 5), ref(JXR_REF_OWNER), "label");
    // out of scope: phone only
    f.b.conn(JXR_CONN_OUTLET, ref(JXR_REF_OWNER), ref(JXR_REF_LOGICAL, 3, 2), "phoneOnly", phone);
    // other forms: no counter moves
    f.b.conn(JXR_CONN_OUTLET, ref(JXR_REF_OWNER), ref(JXR_REF_LOGICAL, 4, 2), "elsewhere");
    f.b.conn(JXR_CONN_OUTLET, ref(JXR_REF_OWNER), ref(JXR_REF_VIEW, 9, 0), "noTree");

    Ref<Recorder> owner = make<Recorder>();
    owner->label = "owner";
    Ref<JXRscInstance> ni = JXRsc::loadDocAs(f.b.doc, 3, 1, 0, owner, nullptr);
    ASSERT_TRUE(ni);
    EXPECT_EQ(ni->bound, 4);
    EXPECT_EQ(ni->skipped, 6);
    EXPECT_EQ(ni->outOfScope, 1);
    EXPECT_EQ(owner->outlets, (std::vector<std::string>{"okButton=view"}));
    EXPECT_EQ(owner->actions, (std::vector<std::string>{"ok:<OK"}));
    auto* top = dynamic_cast<Recorder*>(ni->topObject(1));
    ASSERT_TRUE(top);
    EXPECT_EQ(top->outlets, (std::vector<std::string>{"owner=object"}));
    EXPECT_EQ(top->actions, (std::vector<std::string>{"inner:<Inner"}));

    // Without an owner, the owner's ends name nothing.
    Ref<JXRscInstance> alone = JXRsc::loadDocAs(f.b.doc, 3, 1, 0, nullptr, nullptr);
    EXPECT_EQ(alone->bound, 1);
    EXPECT_EQ(alone->skipped, 9);
    EXPECT_EQ(alone->outOfScope, 1);
}

TEST_F(RscLoad, AwakeningAfterConnectionsTopsThenViewsThenOwner) {
    ConnForm f;
    f.b.top(1, "Recorder");
    f.b.override(JXR_REF_LOGICAL, 3, 2, "AwakeButton");
    f.b.override(JXR_REF_LOGICAL, 3, 4, "AwakeButton");
    Ref<Recorder> owner = make<Recorder>();
    owner->label = "owner";
    Ref<JXRscInstance> ni = JXRsc::loadDocAs(f.b.doc, 3, 1, 0, owner, nullptr);
    ASSERT_TRUE(ni);
    // Overridden views get no title from the object: both log an empty title.
    EXPECT_EQ(log, (std::vector<std::string>{"top", "view:", "view:", "owner"}));
}

// ---- from bytes and lifetime -------------------------------------------------------------------
TEST_F(RscLoad, LoadFromBytesOrNull) {
    const Bytes file = formsFile(3);
    Ref<JXRscInstance> ni = JXRsc::load(file.data(), int32_t(file.size()), 0, nullptr, nullptr);
    ASSERT_TRUE(ni);
    EXPECT_EQ(ni->klass, JXR_V_DESKTOP);
    ASSERT_EQ(ni->views->count(), 4u);
    EXPECT_STREQ(jxCast<JXButton>(static_cast<JXView*>(ni->views->get(1).get()))->title(), "OK");
    const uint8_t junk[] = {1, 2, 3};
    EXPECT_FALSE(JXRsc::load(junk, 3, 0, nullptr, nullptr));
    EXPECT_FALSE(JXRsc::load(nullptr, 0, 0, nullptr, nullptr));
}

// The views shown in a window keep working after the instance and the
// document that made them are released.
TEST_F(RscLoad, ViewsOutliveInstanceAndDocument) {
    Ref<JXView> label, table;
    {
        const Bytes file = formsFile(3);
        Ref<JXRscDoc> doc = JXRscReader::read(file.data(), int32_t(file.size()));
        ASSERT_TRUE(doc);
        doc->setAttrIn(0, 1, JXR_ATTR_SHARED, jxRscText("columns"), jxRscText("Name:90|Size"));
        doc->classOverrides->removeAll();
        Ref<JXRscClassOverride> co = make<JXRscClassOverride>();
        co->view = JXRscRef::make(JXR_REF_VIEW, 0, 1);
        co->cls = jxRscText("JXTableView");
        doc->classOverrides->add(co);
        Ref<JXRscInstance> ni = JXRsc::loadDoc(doc, 0, nullptr, nullptr);
        ASSERT_TRUE(ni && ni->viewTree);
        window = make<JXWindow>();
        window->openWithTree("Loaded", JXRect{0, 0, 320, 200}, ni->viewTree);
        ASSERT_TRUE(window->isOpen());
        table = static_cast<JXView*>(ni->views->get(1).get());
        label = static_cast<JXView*>(ni->views->get(2).get());
        // the instance, then the document, go here
    }
    window->displayAll();
    driver->flushPaints();
    auto* l = jxCast<JXControl>(label.get());
    ASSERT_TRUE(l);
    EXPECT_STREQ(l->title(), "Hi");
    auto* t = jxCast<JXTableView>(table.get());
    ASSERT_TRUE(t);
    EXPECT_STREQ(t->columnTitle(0), "Name");
    EXPECT_STREQ(t->columnTitle(1), "Size");
    EXPECT_EQ(table->owner(), window->tree());
}

// Every text a loaded view shows or keeps (titles, labels, segments, tabs,
// columns, combo text, separators, placeholder titles) stays valid after the
// instance and the document are released, through a redraw.
TEST_F(RscLoad, CompositeViewsOutliveInstanceAndDocument) {
    Ref<JXView> views[8];
    {
        DocBuilder b;
        Ref<JXRscObject> root = obj(JXR_T_BOX, 0, 0, 400, 300);
        for (int32_t id = 1; id <= 8; ++id) root->addChild(obj(JXR_T_IMAGE, 10, 10 + 34 * (id - 1), 300, 30, "x", id));
        b.tree(root);
        b.form(3, {{JXR_V_DESKTOP, 0, 0}});
        const char* classes[] = {"JXSegmentedControl", "JXComboBox", "JXBreadcrumb", "JXTabView",
                                 "JXTableView", "JXCollectionView", "GoneWidget", "JXDatePicker"};
        for (int32_t i = 0; i < 8; ++i) b.override(JXR_REF_LOGICAL, 3, i + 1, classes[i]);
        b.attr(3, 1, "segments", "Day|Week");
        b.attr(3, 2, "items", "Red|Green");
        b.attr(3, 2, "text", "Teal");
        b.attr(3, 3, "separator", "::");
        b.attr(3, 3, "segments", "Home|Docs");
        b.attr(3, 4, "tabs", "General|Advanced");
        b.attr(3, 5, "columns", "Name:90|Size");
        b.attr(3, 6, "items", "Photo");
        b.attr(3, 8, "date", "2024-02-29");
        Ref<JXRscInstance> ni = JXRsc::loadDoc(b.doc, 3, nullptr, nullptr);
        ASSERT_TRUE(ni && ni->viewTree);
        window = make<JXWindow>();
        window->openWithTree("Loaded", JXRect{0, 0, 400, 300}, ni->viewTree);
        ASSERT_TRUE(window->isOpen());
        for (int32_t i = 0; i < 8; ++i) views[i] = ni->viewForLogical(i + 1);
    }
    window->displayAll();
    driver->flushPaints();
    EXPECT_STREQ(jxCast<JXSegmentedControl>(views[0].get())->labelAt(1), "Week");
    EXPECT_STREQ(jxCast<JXComboBox>(views[1].get())->text(), "Teal");
    EXPECT_STREQ(jxCast<JXComboBox>(views[1].get())->itemAt(0), "Red");
    EXPECT_STREQ(jxCast<JXBreadcrumb>(views[2].get())->separator(), "::");
    EXPECT_STREQ(jxCast<JXBreadcrumb>(views[2].get())->titleAt(0), "Home");
    EXPECT_STREQ(jxCast<JXTabView>(views[3].get())->labelAt(0), "General");
    EXPECT_STREQ(jxCast<JXTableView>(views[4].get())->columnTitle(1), "Size");
    EXPECT_STREQ(jxCast<JXCollectionView>(views[5].get())->itemAt(0)->labelText(), "Photo");
    EXPECT_STREQ(jxCast<JXGroupBox>(views[6].get())->title(), "GoneWidget");
    EXPECT_EQ(jxCast<JXDatePicker>(views[7].get())->day(), 29);
    // Another full redraw after the checks: nothing was freed under the views.
    window->displayAll();
    driver->flushPaints();
}
