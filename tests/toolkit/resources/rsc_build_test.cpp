// Building views from resource objects against the test driver: the class
// and setup per object type, state bits, built-in classes by name, factories,
// class overrides, attributes with their defaults and parsers, container
// placement and frames.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/Progress.h"
#include "rsc_forms.h"
#include "support/JXTestDriver.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/controls/JXPopUpButton.h"
#include "toolkit/controls/JXProgressBar.h"
#include "toolkit/controls/JXSlider.h"
#include "toolkit/controls/JXStepper.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/panels/JXDate.h"
#include "toolkit/resources/JXRsc.h"
#include "toolkit/resources/JXRscInstance.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextView.h"
#include "toolkit/views/JXOutlineView.h"
#include "toolkit/views/JXScrollView.h"
#include "toolkit/views/JXTableView.h"

using namespace rsc_test;

namespace {

// One form (id 7) whose desktop variant is tree 0: a root box holding `kids`.
struct OneForm {
    DocBuilder b;
    int32_t treeIndex = 0;
    explicit OneForm(std::initializer_list<Ref<JXRscObject>> kids) {
        treeIndex = b.tree(with(obj(JXR_T_BOX, 0, 0, 400, 300), kids));
        b.form(7, {{JXR_V_DESKTOP, 0, 0}});
    }
    Ref<JXRscInstance> load() { return JXRsc::loadDocAs(b.doc, 7, JXR_V_DESKTOP, 0, nullptr, nullptr); }
};

class RscBuild : public ::testing::Test {
protected:
    void SetUp() override { driver = JXTestDriver::install(JXTestMode::Gtk); }
    void TearDown() override { gDriver = nullptr; }
    Ref<JXTestDriver> driver;
};

// The theme of the desktop variant without orientation, as loading computes it.
constexpr int32_t kDesktopTheme = 1 << 3;

}  // namespace

// ---- parsers ---------------------------------------------------------------------------------
TEST(RscParsers, AttrIntReadsSignAndDigitsOnly) {
    struct Case {
        const char* value;
        int32_t expected;
    } cases[] = {
        {"-7", -7}, {"-", 0}, {"+5", 0}, {" 1", 0}, {"12px", 12}, {"007", 7},
        {"", 42},  // empty: the default
        {"4294967297", 1},  // wraps modulo 2^32
        {"-2147483648", INT32_MIN},
    };
    for (const Case& c : cases) {
        DocBuilder b;
        b.attr(1, 3, "n", c.value);
        EXPECT_EQ(JXRsc::attrInt(b.doc, 1, 3, kDesktopTheme, "n", 42), c.expected) << '"' << c.value << '"';
    }
    DocBuilder b;
    EXPECT_EQ(JXRsc::attrInt(b.doc, 1, 3, kDesktopTheme, "missing", 42), 42);
}

TEST(RscParsers, IntFromTakesLeadingDigitsOrDefault) {
    EXPECT_EQ(JXRsc::intFrom(nullptr, 80), 80);
    EXPECT_EQ(JXRsc::intFrom("", 80), 80);
    EXPECT_EQ(JXRsc::intFrom("abc", 80), 80);
    EXPECT_EQ(JXRsc::intFrom("-3", 80), 80);
    EXPECT_EQ(JXRsc::intFrom("120:9", 80), 120);
    EXPECT_EQ(JXRsc::intFrom("0", 80), 0);
}

TEST(RscParsers, DateFromAcceptsThreeDashedFields) {
    struct Case {
        const char* text;
        bool valid;
        int32_t y, m, d;
    } cases[] = {
        {"2000-5-7", true, 2000, 5, 7},
        {"2000-02-31", true, 2000, 2, 31},  // the month's length is not checked
        {"-05-07", true, 0, 5, 7},
        {"2000-05", false, 0, 0, 0},
        {"2000-13-01", false, 0, 0, 0},
        {"2000-05-00", false, 0, 0, 0},
        {"2000/05/07", false, 0, 0, 0},
        {"2000-05-07-", false, 0, 0, 0},
        {"2000-05-07T10", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"999999999-12-31", true, 999999999, 12, 31},
        // More digits than a field holds: refused instead of overflowing.
        {"99999999999-01-01", false, 0, 0, 0},
        {"2000-0000000000001-01", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Ref<JXDate> d = JXRsc::dateFrom(c.text);
        ASSERT_EQ(d != nullptr, c.valid) << c.text;
        if (!d) continue;
        EXPECT_EQ(d->year, c.y) << c.text;
        EXPECT_EQ(d->month, c.m) << c.text;
        EXPECT_EQ(d->day, c.d) << c.text;
        EXPECT_EQ(d->hour, 0);
        EXPECT_EQ(d->zoneOffsetMinutes(), 0);
        ASSERT_TRUE(d->zone);
    }
    EXPECT_FALSE(JXRsc::dateFrom(nullptr));
}

TEST(RscParsers, EachPartCountsEmptyParts) {
    EXPECT_EQ(JXRsc::eachPart(nullptr, nullptr, 0), 0);
    EXPECT_EQ(JXRsc::eachPart("", nullptr, 0), 1);
    EXPECT_EQ(JXRsc::eachPart("A||B", nullptr, 0), 3);
    EXPECT_EQ(JXRsc::eachPart("|", nullptr, 1), 2);
    // A target of another class than the mode names gets nothing.
    Ref<JXSlider> s = make<JXSlider>();
    EXPECT_EQ(JXRsc::eachPart("One|Two", s, 4), 2);
    EXPECT_EQ(s->intValue(), 0);
}

TEST(RscParsers, EachColumnSplitsTitlesAndWidths) {
    Ref<JXTableView> t = make<JXTableView>();
    EXPECT_EQ(JXRsc::eachColumn("Name:120|Size|Kind:abc|:40", t), 4);
    const struct {
        const char* title;
        int16_t width;
    } expected[] = {{"Name", 120}, {"Size", 80}, {"Kind", 80}, {"", 40}};
    ASSERT_EQ(t->numberOfColumns(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_STREQ(t->columnTitle(i), expected[i].title);
        EXPECT_EQ(t->columnWidth(i), expected[i].width);
    }
    Ref<JXTableView> u = make<JXTableView>();
    EXPECT_EQ(JXRsc::eachColumn("Name:120:9", u), 1);
    EXPECT_STREQ(u->columnTitle(0), "Name");
    EXPECT_EQ(u->columnWidth(0), 120);
    EXPECT_EQ(JXRsc::eachColumn(nullptr, u), 0);
    EXPECT_EQ(JXRsc::eachColumn("A", nullptr), 0);
}

// The table keeps column titles by pointer: they must outlive the text they
// were parsed from.
TEST(RscParsers, ColumnTitlesOutliveTheirList) {
    Ref<JXTableView> t = make<JXTableView>();
    {
        std::string list = "Planet:90|Moons";
        JXRsc::eachColumn(list.c_str(), t);
        list.assign(list.size(), 'x');
    }
    EXPECT_STREQ(t->columnTitle(0), "Planet");
    EXPECT_STREQ(t->columnTitle(1), "Moons");
}

// ---- creation by class name ----------------------------------------------------------------------
TEST(RscMake, BuiltInNamesAreExact) {
    const struct {
        const char* name;
        const ClassInfo* cls;
    } made[] = {
        {"JXSlider", JXSlider::staticClass()},       {"JXStepper", JXStepper::staticClass()},
        {"JXProgressBar", JXProgressBar::staticClass()}, {"JXTextView", JXTextView::staticClass()},
        {"JXTableView", JXTableView::staticClass()}, {"JXOutlineView", JXOutlineView::staticClass()},
        {"JXScrollView", JXScrollView::staticClass()},
    };
    for (const auto& m : made) {
        Ref<Object> o = JXRsc::makeJaxtor(m.name);
        ASSERT_TRUE(o) << m.name;
        EXPECT_EQ(o->isa(), m.cls) << m.name;
    }
    // Only the fixed list: never a class found by an arbitrary name.
    for (const char* name : {"jxslider", "JXSlider ", "JXButton", "JXView", "JXRscDoc", "String", "", "JX"}) {
        EXPECT_FALSE(JXRsc::makeJaxtor(name)) << name;
        EXPECT_FALSE(JXRsc::make(name)) << name;
    }
    EXPECT_FALSE(JXRsc::makeJaxtor(nullptr));
}

TEST(RscMake, DefaultClassAndTypeNames) {
    const struct {
        int32_t type;
        const char* cls;
        const char* name;
    } rows[] = {
        {20, "JXGroupBox", "box"},     {21, "JXLabel", "text"},      {22, "JXTextField", "boxtext"},
        {23, "JXView", "image"},       {24, "JXView", "userdef"},    {25, "JXView", "ibox"},
        {26, "JXButton", "button"},    {27, "JXGroupBox", "boxchar"}, {28, "JXLabel", "string"},
        {29, "JXTextField", "ftext"},  {30, "JXTextField", "fboxtext"}, {31, "JXView", "icon"},
        {32, "JXLabel", "title"},      {33, "JXView", "ciconblk"},   {40, "JXCheckbox", "checkbox"},
        {41, "JXRadioButton", "radio"}, {42, "JXPopUpButton", "popup"}, {43, "JXTextField", "field"},
        {44, "JXView", "cicon"},       {45, "JXView", "?"},          {46, "JXView", "?"},
        {0, "JXView", "?"},
    };
    for (const auto& r : rows) {
        EXPECT_STREQ(JXRsc::defaultClassFor(r.type), r.cls) << r.type;
        EXPECT_STREQ(JXRsc::typeName(r.type), r.name) << r.type;
    }
}

// ---- views by object type ------------------------------------------------------------------------
TEST(RscViewFor, EachTypeGetsItsViewAndSetup) {
    Ref<JXRscObject> button = obj(JXR_T_BUTTON, 0, 0, 10, 10, "OK");
    Ref<JXView> v = JXRsc::viewFor(button, nullptr);
    ASSERT_TRUE(jxCast<JXButton>(v.get()));
    EXPECT_STREQ(jxCast<JXButton>(v.get())->title(), "OK");

    Ref<JXRscObject> check = obj(JXR_T_CHECKBOX, 0, 0, 10, 10, "Tick");
    check->state = JXR_S_CHECKED;
    v = JXRsc::viewFor(check, nullptr);
    ASSERT_TRUE(jxCast<JXCheckbox>(v.get()));
    EXPECT_TRUE(jxCast<JXCheckbox>(v.get())->isChecked());

    Ref<JXRscObject> radio = obj(JXR_T_RADIO, 0, 0, 10, 10, "One");
    radio->state = JXR_S_SELECTED;
    v = JXRsc::viewFor(radio, nullptr);
    ASSERT_TRUE(jxCast<JXRadioButton>(v.get()));
    EXPECT_TRUE(jxCast<JXRadioButton>(v.get())->isSelected());

    for (int32_t t : {JXR_T_TEXT, JXR_T_STRING, JXR_T_TITLE}) {
        v = JXRsc::viewFor(obj(t, 0, 0, 1, 1, "Hi"), nullptr);
        ASSERT_TRUE(jxCast<JXLabel>(v.get())) << t;
        EXPECT_STREQ(jxCast<JXLabel>(v.get())->title(), "Hi");
    }

    Ref<JXRscObject> popup = obj(JXR_T_POPUP, 0, 0, 10, 10, "Choice");
    v = JXRsc::viewFor(popup, nullptr);
    JXPopUpButton* p = jxCast<JXPopUpButton>(v.get());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->count(), 1);
    EXPECT_EQ(p->selectedIndex(), 0);
    EXPECT_STREQ(p->selectedTitle(), "Choice");

    v = JXRsc::viewFor(obj(JXR_T_IBOX, 0, 0, 1, 1), nullptr);
    EXPECT_EQ(v->isa(), JXView::staticClass());
}

TEST(RscViewFor, FieldTakesTheTedinfoTextOnly) {
    Ref<JXRscObject> f = obj(JXR_T_FTEXT, 0, 0, 10, 10, "own text");
    Ref<JXTextField> tf = Ref<JXTextField>(jxCast<JXTextField>(JXRsc::viewFor(f, nullptr).get()));
    ASSERT_TRUE(tf);
    EXPECT_STREQ(tf->text(), "");  // no TEDINFO: nothing

    f->ted = make<JXRscTedinfo>();
    f->ted->text = jxRscText("");
    tf = Ref<JXTextField>(jxCast<JXTextField>(JXRsc::viewFor(f, nullptr).get()));
    EXPECT_STREQ(tf->text(), "");

    f->ted->text = jxRscText("typed");
    tf = Ref<JXTextField>(jxCast<JXTextField>(JXRsc::viewFor(f, nullptr).get()));
    EXPECT_STREQ(tf->text(), "typed");
}

TEST(RscViewFor, TextOfPrefersOwnTextThenTedinfo) {
    Ref<JXRscObject> o = obj(JXR_T_BUTTON, 0, 0, 1, 1);
    EXPECT_STREQ(JXRsc::textOf(o), "");
    o->ted = make<JXRscTedinfo>();
    o->ted->text = jxRscText("word");
    EXPECT_STREQ(JXRsc::textOf(o), "word");
    o->text = jxRscText("");
    EXPECT_STREQ(JXRsc::textOf(o), "");  // empty is a text of its own
    EXPECT_STREQ(JXRsc::textOf(nullptr), "");
}

TEST(RscViewFor, ClassNameOverridesTheType) {
    // A built-in name replaces the type's view and gets no text.
    Ref<JXView> v = JXRsc::viewFor(obj(JXR_T_BUTTON, 0, 0, 1, 1, "OK"), "JXSlider");
    ASSERT_TRUE(jxCast<JXSlider>(v.get()));
    EXPECT_STREQ(jxCast<JXSlider>(v.get())->title(), "");
    // A name nothing makes falls back to the type.
    v = JXRsc::viewFor(obj(JXR_T_BUTTON, 0, 0, 1, 1, "OK"), "JXButton");
    ASSERT_TRUE(jxCast<JXButton>(v.get()));
    EXPECT_STREQ(jxCast<JXButton>(v.get())->title(), "OK");
}

TEST_F(RscBuild, ApplyStateSetsEnabledHiddenAndMarks) {
    const struct {
        int32_t type, state, flags;
        bool enabled, hidden, mark;
    } rows[] = {
        {JXR_T_CHECKBOX, 4, 0, true, false, true},
        {JXR_T_CHECKBOX, 12, 0, false, false, true},
        {JXR_T_CHECKBOX, 0, 0x80, true, true, false},
        {JXR_T_RADIO, 1, 0, true, false, true},
        {JXR_T_RADIO, 8, 0, false, false, false},
        {JXR_T_BUTTON, 8, 0x80, false, true, false},
    };
    for (const auto& r : rows) {
        Ref<JXRscObject> o = obj(r.type, 0, 0, 1, 1, "x");
        Ref<JXView> v = JXRsc::viewFor(o, nullptr);
        Ref<JXViewTree> t = make<JXViewTree>();  // enabled and hidden live in the node
        v->attachTo(t, JXRect{0, 0, 10, 10});
        o->state = r.state;
        o->flags = r.flags;
        JXRsc::applyState(v, o);
        EXPECT_EQ(v->isEnabled(), r.enabled) << r.type << '/' << r.state;
        EXPECT_EQ(v->isHidden(), r.hidden) << r.type << '/' << r.flags;
        if (auto* c = jxCast<JXCheckbox>(v.get())) {
            EXPECT_EQ(c->isChecked(), r.mark);
        }
        if (auto* rb = jxCast<JXRadioButton>(v.get())) {
            EXPECT_EQ(rb->isSelected(), r.mark);
        }
    }
    JXRsc::applyState(nullptr, nullptr);
}

TEST(RscViewFor, ApplyStateTakesTheTedinfoAlignment) {
    Ref<JXRscObject> o = obj(JXR_T_TEXT, 0, 0, 1, 1, "x");
    o->ted = make<JXRscTedinfo>();
    o->ted->just = 2;
    Ref<JXView> v = JXRsc::viewFor(o, nullptr);
    JXRsc::applyState(v, o);
    EXPECT_EQ(jxCast<JXControl>(v.get())->alignment(), 2);
}

TEST(RscViewFor, ApplyTextByKind) {
    Ref<JXRscObject> o = obj(JXR_T_BUTTON, 0, 0, 1, 1, "Later");
    Ref<JXButton> b = make<JXButton>();
    JXRsc::applyText(b, o);
    EXPECT_STREQ(b->title(), "Later");
    Ref<JXTextField> f = make<JXTextField>();
    JXRsc::applyText(f, o);
    EXPECT_STREQ(f->text(), "Later");
    Ref<JXSlider> s = make<JXSlider>();
    JXRsc::applyText(s, o);  // not a kind that shows a text
    EXPECT_STREQ(s->title(), "");
}

// ---- attributes ----------------------------------------------------------------------------------
TEST_F(RscBuild, AttributesOfBuiltInClassesWithDefaults) {
    OneForm f({obj(JXR_T_IBOX, 0, 0, 100, 20, nullptr, 1), obj(JXR_T_IBOX, 0, 30, 100, 20, nullptr, 2),
               obj(JXR_T_IBOX, 0, 60, 100, 20, nullptr, 3), obj(JXR_T_IBOX, 0, 90, 100, 20, nullptr, 4),
               obj(JXR_T_IBOX, 0, 120, 100, 80, nullptr, 5), obj(JXR_T_IBOX, 0, 210, 100, 80, nullptr, 6),
               obj(JXR_T_IBOX, 200, 0, 100, 80, nullptr, 7)});
    const char* classes[] = {"JXSlider", "JXSlider", "JXStepper", "JXProgressBar", "JXTextView", "JXOutlineView",
                             "JXScrollView"};
    for (int32_t i = 0; i < 7; ++i) f.b.override(JXR_REF_LOGICAL, 7, i + 1, classes[i]);
    f.b.attr(7, 1, "min", "10");
    f.b.attr(7, 1, "max", "5");
    f.b.attr(7, 2, "value", "250");
    f.b.attr(7, 3, "step", "5");
    f.b.attr(7, 3, "value", "-3");
    f.b.attr(7, 3, "min", "-10");
    f.b.attr(7, 4, "completed", "30");
    f.b.attr(7, 5, "text", "Hello");
    f.b.attr(7, 5, "monospace", "1");
    f.b.attr(7, 6, "columns", "Name:120|Size");
    f.b.attr(7, 7, "lineHeight", "20");
    Ref<JXRscInstance> ni = f.load();
    ASSERT_TRUE(ni);

    auto* s1 = jxCast<JXSlider>(ni->viewForLogical(1));
    ASSERT_TRUE(s1);
    EXPECT_EQ(s1->minValue(), 10);
    EXPECT_EQ(s1->maxValue(), 11);  // the slider's own rule for max below min
    auto* s2 = jxCast<JXSlider>(ni->viewForLogical(2));
    ASSERT_TRUE(s2);
    EXPECT_EQ(s2->intValue(), 100);
    auto* st = jxCast<JXStepper>(ni->viewForLogical(3));
    ASSERT_TRUE(st);
    EXPECT_EQ(st->minValue(), -10);
    EXPECT_EQ(st->maxValue(), 100);
    EXPECT_EQ(st->stepSize(), 5);
    EXPECT_EQ(st->intValue(), -3);
    auto* pb = jxCast<JXProgressBar>(ni->viewForLogical(4));
    ASSERT_TRUE(pb && pb->progress());
    EXPECT_EQ(pb->progress()->totalUnitCount(), 100);
    EXPECT_EQ(pb->progress()->completedUnitCount(), 30);
    auto* tv = jxCast<JXTextView>(ni->viewForLogical(5));
    ASSERT_TRUE(tv);
    EXPECT_STREQ(tv->text()->cString(), "Hello");
    auto* ov = jxCast<JXOutlineView>(ni->viewForLogical(6));
    ASSERT_TRUE(ov);  // an outline view takes the table's keys
    EXPECT_EQ(ov->numberOfColumns(), 2);
    EXPECT_STREQ(ov->columnTitle(0), "Name");
    EXPECT_EQ(ov->columnWidth(0), 120);
    auto* sv = jxCast<JXScrollView>(ni->viewForLogical(7));
    ASSERT_TRUE(sv);
    EXPECT_EQ(sv->lineHeight(), 20);
}

TEST_F(RscBuild, NoAttributesAtAllChangesNothing) {
    DocBuilder b;
    Ref<JXSlider> s = make<JXSlider>();
    s->setRange(5, 50);
    s->setValue(20);
    Ref<JXProgressBar> p = make<JXProgressBar>();
    JXRsc::applyAttrs(s, b.doc, 7, 1, kDesktopTheme);
    JXRsc::applyAttrs(p, b.doc, 7, 1, kDesktopTheme);
    EXPECT_EQ(s->minValue(), 5);
    EXPECT_EQ(s->intValue(), 20);
    EXPECT_FALSE(p->progress());

    // With attributes elsewhere in the document, logical id 0 still changes nothing,
    b.attr(7, 9, "value", "1");
    JXRsc::applyAttrs(s, b.doc, 7, 0, kDesktopTheme);
    EXPECT_EQ(s->intValue(), 20);
    // and an object without attributes of its own gets the defaults.
    JXRsc::applyAttrs(s, b.doc, 7, 1, kDesktopTheme);
    EXPECT_EQ(s->minValue(), 0);
    EXPECT_EQ(s->maxValue(), 100);
    EXPECT_EQ(s->intValue(), 0);
    JXRsc::applyAttrs(p, b.doc, 7, 1, kDesktopTheme);
    ASSERT_TRUE(p->progress());
    EXPECT_EQ(p->progress()->totalUnitCount(), 100);
    EXPECT_EQ(p->progress()->completedUnitCount(), 0);
}

TEST_F(RscBuild, ThemedAttributeWinsOverShared) {
    DocBuilder b;
    b.attr(7, 1, "value", "30");
    b.attr(7, 1, "value", "60", kDesktopTheme);
    Ref<JXSlider> s = make<JXSlider>();
    JXRsc::applyAttrs(s, b.doc, 7, 1, kDesktopTheme);
    EXPECT_EQ(s->intValue(), 60);
    JXRsc::applyAttrs(s, b.doc, 7, 1, 1 << 9);
    EXPECT_EQ(s->intValue(), 30);
}

TEST_F(RscBuild, AutoresizeFromLetters) {
    DocBuilder b;
    b.attr(7, 1, "autoresize", "LR");
    EXPECT_EQ(JXRsc::autoresizeOf(b.doc, 7, 1, kDesktopTheme), JXRscDoc::maskFrom("LR"));
    EXPECT_NE(JXRsc::autoresizeOf(b.doc, 7, 1, kDesktopTheme), 0);
    EXPECT_EQ(JXRsc::autoresizeOf(b.doc, 7, 0, kDesktopTheme), 0);
    EXPECT_EQ(JXRsc::autoresizeOf(b.doc, 7, 2, kDesktopTheme), 0);
    EXPECT_EQ(JXRsc::autoresizeOf(nullptr, 7, 1, kDesktopTheme), 0);
}

// ---- building ------------------------------------------------------------------------------------
TEST_F(RscBuild, ViewsPerObjectWithFramesAndState) {
    Ref<JXRscObject> check = obj(JXR_T_CHECKBOX, 10, 40, 120, 20, "Remember", 2);
    check->state = JXR_S_CHECKED | JXR_S_DISABLED;
    Ref<JXRscObject> hidden = obj(JXR_T_BUTTON, 10, 70, 80, 24, "Secret");
    hidden->flags = JXR_F_HIDETREE;
    Ref<JXRscObject> inner = obj(JXR_T_STRING, 5, 6, 50, 16, "Inside");
    OneForm f({obj(JXR_T_STRING, 10, 10, 100, 16, "Name:", 1), check, hidden,
               with(obj(JXR_T_IBOX, 200, 100, 150, 100), {inner})});
    Ref<JXRscInstance> ni = f.load();
    ASSERT_TRUE(ni);
    ASSERT_EQ(ni->views->count(), 6u);  // root + 5

    const struct {
        const ClassInfo* cls;
        JXRect frame;
        const char* title;
    } rows[] = {
        {JXView::staticClass(), {0, 0, 400, 300}, nullptr},
        {JXLabel::staticClass(), {10, 10, 100, 16}, "Name:"},
        {JXCheckbox::staticClass(), {10, 40, 120, 20}, "Remember"},
        {JXButton::staticClass(), {10, 70, 80, 24}, "Secret"},
        {JXView::staticClass(), {200, 100, 150, 100}, nullptr},
        {JXLabel::staticClass(), {5, 6, 50, 16}, "Inside"},  // relative to its parent
    };
    for (uint32_t i = 0; i < 6; ++i) {
        auto* v = static_cast<JXView*>(ni->views->get(i).get());
        EXPECT_EQ(v->isa(), rows[i].cls) << i;
        const JXRect fr = v->frame();
        EXPECT_EQ(fr.x, rows[i].frame.x) << i;
        EXPECT_EQ(fr.y, rows[i].frame.y) << i;
        EXPECT_EQ(fr.w, rows[i].frame.w) << i;
        EXPECT_EQ(fr.h, rows[i].frame.h) << i;
        if (rows[i].title) {
            EXPECT_STREQ(jxCast<JXControl>(v)->title(), rows[i].title) << i;
        }
    }
    auto* cb = jxCast<JXCheckbox>(ni->viewForLogical(2));
    ASSERT_TRUE(cb);
    EXPECT_TRUE(cb->isChecked());
    EXPECT_FALSE(cb->isEnabled());
    EXPECT_TRUE(static_cast<JXView*>(ni->views->get(3).get())->isHidden());
    // Views sit under the views of their parent objects.
    EXPECT_EQ(static_cast<JXView*>(ni->views->get(5).get())->superview(), ni->views->get(4).get());
    EXPECT_EQ(static_cast<JXView*>(ni->views->get(1).get())->superview(), ni->root.get());
}

TEST_F(RscBuild, ScrollViewChildrenGoIntoTheDocument) {
    OneForm f({with(obj(JXR_T_IBOX, 10, 10, 200, 100, nullptr, 1),
                    {obj(JXR_T_STRING, 5, 10, 80, 20, "A"), obj(JXR_T_STRING, 5, 100, 80, 30, "B")})});
    f.b.override(JXR_REF_LOGICAL, 7, 1, "JXScrollView");
    Ref<JXRscInstance> ni = f.load();
    ASSERT_TRUE(ni);
    auto* sv = jxCast<JXScrollView>(ni->viewForLogical(1));
    ASSERT_TRUE(sv);
    EXPECT_EQ(sv->contentPx(), 130);
    Ref<JXView> doc = sv->document();
    ASSERT_TRUE(doc);
    auto* b = static_cast<JXView*>(ni->views->get(3).get());
    EXPECT_EQ(b->superview(), doc.get());
    EXPECT_EQ(b->frame().y, 100);
    EXPECT_EQ(b->frame().x, 5);
}

TEST_F(RscBuild, OverridesByViewAndLogicalReference) {
    // Objects: 0 root, 1 button, 2 button (logical 5), 3 button.
    OneForm f({obj(JXR_T_BUTTON, 0, 0, 10, 10, "a"), obj(JXR_T_BUTTON, 0, 20, 10, 10, "b", 5),
               obj(JXR_T_BUTTON, 0, 40, 10, 10, "c")});
    f.b.override(JXR_REF_VIEW, 0, 1, "JXSlider");
    f.b.override(JXR_REF_VIEW, 0, 1, "JXStepper");  // the earlier one wins
    f.b.override(JXR_REF_LOGICAL, 7, 5, "JXStepper");
    f.b.override(JXR_REF_LOGICAL, 8, 0, "JXSlider");   // another form
    f.b.override(JXR_REF_VIEW, 1, 3, "JXSlider");      // another tree
    Ref<JXRscInstance> ni = f.load();
    ASSERT_TRUE(ni);
    EXPECT_TRUE(jxCast<JXSlider>(static_cast<JXView*>(ni->views->get(1).get())));
    EXPECT_TRUE(jxCast<JXStepper>(static_cast<JXView*>(ni->views->get(2).get())));
    EXPECT_TRUE(jxCast<JXButton>(static_cast<JXView*>(ni->views->get(3).get())));
    Ref<JXRscObject> loose = obj(JXR_T_BUTTON, 0, 0, 1, 1);
    EXPECT_EQ(JXRsc::classFor(f.b.doc, 7, 0, loose, 3), nullptr);
    EXPECT_EQ(JXRsc::indexIn(ni->objs, loose), -1);
}

// Objects can nest as deep as a document has objects; building must not run
// out of call stack on the way down. (Into a view outside any window, so the
// view core's own per-level work stays out of the way.)
TEST_F(RscBuild, DeeplyNestedObjectsBuildWithoutExhaustingTheStack) {
    Ref<JXRscObject> root = obj(JXR_T_BOX, 0, 0, 400, 300);
    JXRscObject* at = root.get();
    constexpr int kDepth = 100000;
    for (int i = 0; i < kDepth; ++i) {
        Ref<JXRscObject> c = obj(JXR_T_IBOX, 0, 0, 10, 10);
        at->addChild(c);
        at = c.get();
    }
    DocBuilder b;
    b.tree(root);
    Ref<JXView> loose = make<JXView>();
    Ref<JXRscInstance> ni = JXRsc::loadDocAs(b.doc, 0, 1, 0, nullptr, loose);
    ASSERT_TRUE(ni);
    EXPECT_EQ(ni->views->count(), uint32_t(kDepth + 1));
    EXPECT_EQ(ni->viewFor(at), ni->views->get(kDepth).get());
}
