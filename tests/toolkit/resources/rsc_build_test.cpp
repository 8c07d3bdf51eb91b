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
#include "toolkit/controls/JXBreadcrumb.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/controls/JXComboBox.h"
#include "toolkit/controls/JXDatePicker.h"
#include "toolkit/controls/JXGroupBox.h"
#include "toolkit/controls/JXPopUpButton.h"
#include "toolkit/controls/JXProgressBar.h"
#include "toolkit/controls/JXSegmentedControl.h"
#include "toolkit/controls/JXSlider.h"
#include "toolkit/controls/JXStepper.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/panels/JXDate.h"
#include "toolkit/resources/JXRsc.h"
#include "toolkit/resources/JXRscInstance.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextView.h"
#include "toolkit/views/JXCollectionView.h"
#include "toolkit/views/JXNavigationView.h"
#include "toolkit/views/JXOutlineView.h"
#include "toolkit/views/JXScrollView.h"
#include "toolkit/views/JXSplitView.h"
#include "toolkit/views/JXTabView.h"
#include "toolkit/views/JXTableView.h"

#if defined(__has_feature)
#    if __has_feature(address_sanitizer)
// The feature test sits in its own nested #if because a compiler without __has_feature could not
// parse the call, even behind a defined() check on the same line.
#        define JX_TEST_ASAN 1
#    endif
#endif
#if !defined(JX_TEST_ASAN) && defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__ when AddressSanitizer is on. The check that JX_TEST_ASAN is
// still undefined keeps it from being defined a second time.
#    define JX_TEST_ASAN 1
#endif
#if defined(JX_TEST_ASAN)
#    include <sanitizer/asan_interface.h>
#else
// From here on the macro has a value, 1 or 0, so tests can write a plain #if JX_TEST_ASAN.
#    define JX_TEST_ASAN 0
#endif

using namespace rsc_test;

namespace {

// One form (id 7) whose desktop variant is tree 0: a root box holding `kids`.
struct OneForm {
    // Open to the tests, which add their overrides and attributes here after construction and
    // before load().
    DocBuilder b;
    int32_t treeIndex = 0;
    // The root becomes object 0 and the kids follow depth first, each one directly followed by its
    // own children. Tests count on this order when they index the instance's views.
    explicit OneForm(std::initializer_list<Ref<JXRscObject>> kids) {
        treeIndex = b.tree(with(obj(JXR_T_BOX, 0, 0, 400, 300), kids));
        b.form(7, {{JXR_V_DESKTOP, 0, 0}});
    }
    // Call this after the last override or attribute is added: the views are made and set up
    // during the load. The last argument is the view to build into, and none is given here.
    Ref<JXRscInstance> load() { return JXRsc::loadDocAs(b.doc, 7, JXR_V_DESKTOP, 0, nullptr, nullptr); }
};

// Fixture for tests that load forms or attach views to a tree. Tests declared with plain TEST work
// on detached views or on parsers and do without the driver.
class RscBuild : public ::testing::Test {
protected:
    void SetUp() override { driver = JXTestDriver::install(JXTestMode::Gtk); }
    // Clears the global after each test so that a later one cannot pick up this test's driver.
    void TearDown() override { gDriver = nullptr; }
    Ref<JXTestDriver> driver;
};

// The theme of the desktop variant without orientation, as loading computes it.
constexpr int32_t kDesktopTheme = 1 << 3;

}  // namespace

// ---- parsers ---------------------------------------------------------------------------------
TEST(RscParsers, AttrIntReadsSignAndDigitsOnly) {
    // The default of 42 stands in only for a missing or empty value. A text that is present but
    // has no usable number gives 0 instead, as "+5" and " 1" do, because only a minus sign may
    // come before the digits. Reading stops at the first other character, so "12px" is 12. Digits
    // wrap instead of saturating: 4294967297 is 2^32 + 1 and gives 1.
    struct Case {
        const char* value;
        int32_t expected;
    } cases[] = {
        {"-7", -7}, {"-", 0}, {"+5", 0}, {" 1", 0}, {"12px", 12}, {"007", 7},
        {"", 42},  // empty: the default
        {"4294967297", 1},  // wraps modulo 2^32
        {"-2147483648", INT32_MIN},
    };
    // Each case gets a document of its own; in a shared one, every case would have an attribute
    // "n" under the same form and id.
    for (const Case& c : cases) {
        DocBuilder b;
        // The attribute is stored without a theme, which makes it shared: the lookup below asks
        // for the desktop theme and still finds it.
        b.attr(1, 3, "n", c.value);
        EXPECT_EQ(JXRsc::attrInt(b.doc, 1, 3, kDesktopTheme, "n", 42), c.expected) << '"' << c.value << '"';
    }
    DocBuilder b;
    EXPECT_EQ(JXRsc::attrInt(b.doc, 1, 3, kDesktopTheme, "missing", 42), 42);
}

// Stricter than attrInt: no sign is accepted, and a text that does not start with a digit gives
// the default, not 0. So "-3" is 80 here, where attrInt would read -3.
TEST(RscParsers, IntFromTakesLeadingDigitsOrDefault) {
    EXPECT_EQ(JXRsc::intFrom(nullptr, 80), 80);
    EXPECT_EQ(JXRsc::intFrom("", 80), 80);
    EXPECT_EQ(JXRsc::intFrom("abc", 80), 80);
    EXPECT_EQ(JXRsc::intFrom("-3", 80), 80);
    EXPECT_EQ(JXRsc::intFrom("120:9", 80), 120);
    // A written 0 is a number like any other and must not be mistaken for "nothing found".
    EXPECT_EQ(JXRsc::intFrom("0", 80), 0);
}

// Exactly three fields are needed, with nothing after the day, not even another dash. An empty
// year counts as 0, so "-05-07" is valid, while month 13 and day 0 are refused. The limit on long
// fields goes by the number of digits and not by their value: "0000000000001" is refused as a
// month although it equals 1.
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
        // A fatal check, so that a wrong result ends the test before the date is used. For rows
        // marked invalid, the null result is the expected one and their zero fields are never
        // compared.
        ASSERT_EQ(d != nullptr, c.valid) << c.text;
        if (!d) continue;
        EXPECT_EQ(d->year, c.y) << c.text;
        EXPECT_EQ(d->month, c.m) << c.text;
        EXPECT_EQ(d->day, c.d) << c.text;
        // A text with only a date stands for midnight in a zone with offset 0, and that zone is
        // really set and not left null.
        EXPECT_EQ(d->hour, 0);
        EXPECT_EQ(d->zoneOffsetMinutes(), 0);
        ASSERT_TRUE(d->zone);
    }
    EXPECT_FALSE(JXRsc::dateFrom(nullptr));
}

// The return value is the number of separators plus one, so "" is one empty part and "|" is two.
// Only a null text has no parts. With a null target the parts are just counted.
TEST(RscParsers, EachPartCountsEmptyParts) {
    EXPECT_EQ(JXRsc::eachPart(nullptr, nullptr, 0), 0);
    EXPECT_EQ(JXRsc::eachPart("", nullptr, 0), 1);
    EXPECT_EQ(JXRsc::eachPart("A||B", nullptr, 0), 3);
    EXPECT_EQ(JXRsc::eachPart("|", nullptr, 1), 2);
    // A target of another class than the mode names gets nothing.
    Ref<JXSlider> s = make<JXSlider>();
    // The third argument is the mode, which says what kind of view receives the parts; 4 goes with
    // a tab view. The slider does not match, yet the count is returned as usual.
    EXPECT_EQ(JXRsc::eachPart("One|Two", s, 4), 2);
    EXPECT_EQ(s->intValue(), 0);
}

TEST(RscParsers, EachColumnSplitsTitlesAndWidths) {
    Ref<JXTableView> t = make<JXTableView>();
    // Each part is a title with an optional width after a colon. "Size" has no width and
    // "Kind:abc" has no digits in it, so both get 80. ":40" has an empty title and still makes a
    // column.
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
    // The title ends at the first colon and the width at the first character that is not a digit,
    // so ":9" is dropped.
    EXPECT_EQ(JXRsc::eachColumn("Name:120:9", u), 1);
    EXPECT_STREQ(u->columnTitle(0), "Name");
    EXPECT_EQ(u->columnWidth(0), 120);
    EXPECT_EQ(JXRsc::eachColumn(nullptr, u), 0);
    // Unlike eachPart, which counts parts without a target, a missing table gives 0.
    EXPECT_EQ(JXRsc::eachColumn("A", nullptr), 0);
}

// The table keeps column titles by pointer: they must outlive the text they
// were parsed from.
TEST(RscParsers, ColumnTitlesOutliveTheirList) {
    Ref<JXTableView> t = make<JXTableView>();
    {
        // "Planet" is followed by a colon in the list and not by a terminator, so a title could
        // not point into this text even while it lives.
        std::string list = "Planet:90|Moons";
        JXRsc::eachColumn(list.c_str(), t);
        // Overwrites the characters in place, since the size stays the same, before the string
        // goes away. A title still pointing into the list would then read as x's, where merely
        // freed memory might happen to show the old text.
        list.assign(list.size(), 'x');
    }
    EXPECT_STREQ(t->columnTitle(0), "Planet");
    EXPECT_STREQ(t->columnTitle(1), "Moons");
}

// The copies handed to receivers that keep a text by pointer belong to their
// view: once the view is gone, so is the copy (memory kept past the view
// accumulated across loads and made every load look like a leak).
TEST(RscParsers, KeptTextsAreFreedWithTheirView) {
#if JX_TEST_ASAN
    // Each row builds a view that keeps a copied text, and names the getter that hands out the raw
    // pointer to that copy. The lambdas capture nothing, which lets them convert to the plain
    // function pointers in the struct.
    const struct {
        const char* what;
        Ref<JXView> (*build)();
        const char* (*text)(JXView*);
    } cases[] = {
        {"placeholder title", [] { return JXRsc::viewFor(obj(JXR_T_IMAGE, 0, 0, 1, 1), "MissingWidget"); },
         [](JXView* v) { return jxCast<JXGroupBox>(v)->title(); }},
        {"column title",
         [] {
             // The local reference ends with the lambda, so the returned one is the only one left.
             // Without that, clearing `v` in the loop would not destroy the view.
             Ref<JXTableView> t = make<JXTableView>();
             JXRsc::eachColumn("Planet:90|Moons", t);
             return Ref<JXView>(t.get());
         },
         [](JXView* v) { return jxCast<JXTableView>(v)->columnTitle(1); }},
        {"segment label",
         [] {
             Ref<JXSegmentedControl> c = make<JXSegmentedControl>();
             JXRsc::eachPart("One|Two", c, 0);
             return Ref<JXView>(c.get());
         },
         [](JXView* v) { return jxCast<JXSegmentedControl>(v)->labelAt(0); }},
        {"tab label",
         [] {
             Ref<JXTabView> t = make<JXTabView>();
             JXRsc::eachPart("First|Second", t, 4);
             return Ref<JXView>(t.get());
         },
         [](JXView* v) { return jxCast<JXTabView>(v)->labelAt(1); }},
    };
    for (const auto& c : cases) {
        Ref<JXView> v = c.build();
        // The pointer is fetched while the view lives. After the view is gone it serves only as an
        // address to ask about and must not be read through.
        const char* text = c.text(v);
        ASSERT_TRUE(text && *text) << c.what;
        // Shows that the memory is live first, so that the poisoned result below can only come
        // from the view's end.
        EXPECT_FALSE(__asan_address_is_poisoned(text)) << c.what;
        // Drops the sole reference, which destroys the view and with it the copy. AddressSanitizer
        // poisons freed heap memory and holds it back from reuse for a while, so the address can
        // still be queried.
        v = nullptr;
        EXPECT_TRUE(__asan_address_is_poisoned(text)) << c.what << ": the copy outlived its view";
    }
#else
    // Skipped, not passed: an ordinary build has no defined way to ask whether memory was freed.
    GTEST_SKIP() << "needs AddressSanitizer to see that memory was freed";
#endif
}

// ---- creation by class name ----------------------------------------------------------------------
TEST(RscMake, BuiltInNamesAreExact) {
    // The complete set these tests expect to be creatable by name. Each name is paired with the
    // class object that the result must report as its own.
    const struct {
        const char* name;
        const ClassInfo* cls;
    } made[] = {
        {"JXSlider", JXSlider::staticClass()},       {"JXStepper", JXStepper::staticClass()},
        {"JXProgressBar", JXProgressBar::staticClass()}, {"JXTextView", JXTextView::staticClass()},
        {"JXTableView", JXTableView::staticClass()}, {"JXOutlineView", JXOutlineView::staticClass()},
        {"JXScrollView", JXScrollView::staticClass()},
        {"JXSegmentedControl", JXSegmentedControl::staticClass()}, {"JXComboBox", JXComboBox::staticClass()},
        {"JXDatePicker", JXDatePicker::staticClass()}, {"JXBreadcrumb", JXBreadcrumb::staticClass()},
        {"JXCollectionView", JXCollectionView::staticClass()}, {"JXSplitView", JXSplitView::staticClass()},
        {"JXTabView", JXTabView::staticClass()}, {"JXNavigationView", JXNavigationView::staticClass()},
    };
    for (const auto& m : made) {
        Ref<Object> o = JXRsc::makeJaxtor(m.name);
        ASSERT_TRUE(o) << m.name;
        // Compares the class itself. A cast would also accept a subclass.
        EXPECT_EQ(o->isa(), m.cls) << m.name;
    }
    // Only the fixed list: never a class found by an arbitrary name.
    for (const char* name : {"jxslider", "JXSlider ", "JXButton", "JXView", "JXGroupBox", "JXToolbar", "JXRscDoc",
                             "JXNavigationController", "String", "", "JX"}) {
        // Covers wrong case, a trailing space, a bare prefix and an empty name, as well as real
        // classes such as JXButton that are left to the object type. make() must refuse them too,
        // with makeJaxtor() alone not being enough.
        EXPECT_FALSE(JXRsc::makeJaxtor(name)) << name;
        EXPECT_FALSE(JXRsc::make(name)) << name;
    }
    EXPECT_FALSE(JXRsc::makeJaxtor(nullptr));
}

TEST(RscMake, DefaultClassAndTypeNames) {
    // Types without an entry, here 45, 46 and 0, fall back to JXView and "?". A default class of
    // JXView does not settle what viewFor builds: an image object becomes a titled group box
    // there, with the name from this table as its title.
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
    // A null class name leaves the choice to the object's type.
    Ref<JXView> v = JXRsc::viewFor(button, nullptr);
    ASSERT_TRUE(jxCast<JXButton>(v.get()));
    EXPECT_STREQ(jxCast<JXButton>(v.get())->title(), "OK");

    Ref<JXRscObject> check = obj(JXR_T_CHECKBOX, 0, 0, 10, 10, "Tick");
    // viewFor already reads the mark from the state; applyState is not called here.
    check->state = JXR_S_CHECKED;
    v = JXRsc::viewFor(check, nullptr);
    ASSERT_TRUE(jxCast<JXCheckbox>(v.get()));
    EXPECT_TRUE(jxCast<JXCheckbox>(v.get())->isChecked());

    Ref<JXRscObject> radio = obj(JXR_T_RADIO, 0, 0, 10, 10, "One");
    // Radio buttons take their mark from the selected bit, where checkboxes use the checked bit.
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
    // A popup object carries only one text. It becomes the single item and is selected at once, so
    // the control shows it.
    EXPECT_EQ(p->count(), 1);
    EXPECT_EQ(p->selectedIndex(), 0);
    EXPECT_STREQ(p->selectedTitle(), "Choice");

    v = JXRsc::viewFor(obj(JXR_T_IBOX, 0, 0, 1, 1), nullptr);
    // The exact class is compared because every view here is a JXView and a cast would prove
    // nothing.
    EXPECT_EQ(v->isa(), JXView::staticClass());

    // Boxes are untitled group boxes; types without a view of their own are
    // group boxes titled with the class name asked for, or the type's name.
    const struct {
        // "NoSuchView" gives an image box its title but leaves a BOXCHAR untitled, since that type
        // has a view of its own. An empty class name counts as none, so the type's name is used.
        // "JXButton" cannot be created by name, so the box stays a box.
        int32_t type;
        const char* cls;
        const char* title;
    } boxes[] = {{JXR_T_BOX, nullptr, ""},          {JXR_T_BOXCHAR, "NoSuchView", ""},
                 {JXR_T_IMAGE, "NoSuchView", "NoSuchView"}, {JXR_T_IMAGE, nullptr, "image"},
                 {JXR_T_IMAGE, "", "image"},        {46, nullptr, "?"},
                 {JXR_T_BOX, "JXButton", ""}};
    for (const auto& b : boxes) {
        // Every object carries the text "text", which must not turn up as a title in any row.
        v = JXRsc::viewFor(obj(b.type, 0, 0, 1, 1, "text"), b.cls);
        auto* g = jxCast<JXGroupBox>(v.get());
        ASSERT_TRUE(g) << b.type;
        EXPECT_STREQ(g->title(), b.title) << b.type;
    }
}

// The placeholder's title is a class name from the document, which the box
// keeps by pointer: it must outlive the document.
TEST(RscViewFor, PlaceholderTitleOutlivesTheDocument) {
    // Declared outside the block so that the view outlives the string its title came from.
    Ref<JXView> v;
    {
        std::string cls = "MissingWidget";
        v = JXRsc::viewFor(obj(JXR_T_IMAGE, 0, 0, 1, 1), cls.c_str());
        // Same size, so the buffer is overwritten in place: a borrowed pointer would show x's and
        // not the name by luck.
        cls.assign(cls.size(), 'x');
    }
    EXPECT_STREQ(jxCast<JXGroupBox>(v.get())->title(), "MissingWidget");
}

TEST(RscViewFor, FieldTakesTheTedinfoTextOnly) {
    // The object has a text of its own to show that viewFor does not use it for a field. That
    // differs from textOf, which prefers the own text, and from applyText, which does put it into
    // a field.
    Ref<JXRscObject> f = obj(JXR_T_FTEXT, 0, 0, 10, 10, "own text");
    // The temporary returned by viewFor lives until the end of the statement, so the view is still
    // held when the new Ref takes hold of it.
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
    // Neither an own text nor a TEDINFO gives an empty string and not null, so callers can compare
    // the result directly. A null object does the same at the end.
    EXPECT_STREQ(JXRsc::textOf(o), "");
    o->ted = make<JXRscTedinfo>();
    o->ted->text = jxRscText("word");
    EXPECT_STREQ(JXRsc::textOf(o), "word");
    // The choice depends on whether a text is present, not on its length: the empty own text now
    // hides "word".
    o->text = jxRscText("");
    EXPECT_STREQ(JXRsc::textOf(o), "");  // empty is a text of its own
    EXPECT_STREQ(JXRsc::textOf(nullptr), "");
}

TEST(RscViewFor, ClassNameOverridesTheType) {
    // A built-in name replaces the type's view and gets no text.
    Ref<JXView> v = JXRsc::viewFor(obj(JXR_T_BUTTON, 0, 0, 1, 1, "OK"), "JXSlider");
    ASSERT_TRUE(jxCast<JXSlider>(v.get()));
    // The object's "OK" is dropped because the class came from the name and not from the type.
    EXPECT_STREQ(jxCast<JXSlider>(v.get())->title(), "");
    v = JXRsc::viewFor(obj(JXR_T_BUTTON, 0, 0, 1, 1, "OK"), "JXComboBox");
    ASSERT_TRUE(jxCast<JXComboBox>(v.get()));
    EXPECT_STREQ(jxCast<JXComboBox>(v.get())->text(), "");
    // A name nothing makes falls back to the type.
    v = JXRsc::viewFor(obj(JXR_T_BUTTON, 0, 0, 1, 1, "OK"), "JXButton");
    // This button comes from the object's type, as the name is not one that can be created. That
    // is why it carries the title, unlike the slider above.
    ASSERT_TRUE(jxCast<JXButton>(v.get()));
    EXPECT_STREQ(jxCast<JXButton>(v.get())->title(), "OK");
}

TEST_F(RscBuild, ApplyStateSetsEnabledHiddenAndMarks) {
    // State bit 4 marks a checkbox, 1 marks a radio button and 8 disables; 12 is 4 + 8, a checked
    // box that is disabled. Flag 0x80 hides. The bits act independently, so a view can be disabled
    // and hidden at once, as in the last row.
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
        // Built while state and flags are still unset. Whatever the checks find afterwards was put
        // there by applyState and not by viewFor.
        Ref<JXView> v = JXRsc::viewFor(o, nullptr);
        Ref<JXViewTree> t = make<JXViewTree>();  // enabled and hidden live in the node
        // Must come before applyState, which would otherwise have no node to write enabled and
        // hidden to.
        v->attachTo(t, JXRect{0, 0, 10, 10});
        o->state = r.state;
        o->flags = r.flags;
        JXRsc::applyState(v, o);
        EXPECT_EQ(v->isEnabled(), r.enabled) << r.type << '/' << r.state;
        EXPECT_EQ(v->isHidden(), r.hidden) << r.type << '/' << r.flags;
        // Only checkboxes and radio buttons have a mark, so the column means nothing for the
        // button row.
        if (auto* c = jxCast<JXCheckbox>(v.get())) {
            EXPECT_EQ(c->isChecked(), r.mark);
        }
        if (auto* rb = jxCast<JXRadioButton>(v.get())) {
            EXPECT_EQ(rb->isSelected(), r.mark);
        }
    }
    // Null arguments must be harmless. The test passes here if the call simply returns.
    JXRsc::applyState(nullptr, nullptr);
}

TEST(RscViewFor, ApplyStateTakesTheTedinfoAlignment) {
    Ref<JXRscObject> o = obj(JXR_T_TEXT, 0, 0, 1, 1, "x");
    o->ted = make<JXRscTedinfo>();
    o->ted->just = 2;
    Ref<JXView> v = JXRsc::viewFor(o, nullptr);
    JXRsc::applyState(v, o);
    // Unlike enabled and hidden, the alignment can be read back from a view that was never
    // attached to a tree.
    EXPECT_EQ(jxCast<JXControl>(v.get())->alignment(), 2);
}

TEST(RscViewFor, ApplyTextByKind) {
    Ref<JXRscObject> o = obj(JXR_T_BUTTON, 0, 0, 1, 1, "Later");
    Ref<JXButton> b = make<JXButton>();
    JXRsc::applyText(b, o);
    EXPECT_STREQ(b->title(), "Later");
    Ref<JXTextField> f = make<JXTextField>();
    // applyText gives a field the object's own text, although viewFor leaves a field empty when
    // there is no TEDINFO.
    JXRsc::applyText(f, o);
    EXPECT_STREQ(f->text(), "Later");
    Ref<JXSlider> s = make<JXSlider>();
    JXRsc::applyText(s, o);  // not a kind that shows a text
    EXPECT_STREQ(s->title(), "");
}

// ---- attributes ----------------------------------------------------------------------------------
TEST_F(RscBuild, AttributesOfBuiltInClassesWithDefaults) {
    // The last argument of each object is its logical id, 1 to 7. Overrides and attributes find
    // the objects through form id 7 and that number, not through their place in the tree.
    OneForm f({obj(JXR_T_IBOX, 0, 0, 100, 20, nullptr, 1), obj(JXR_T_IBOX, 0, 30, 100, 20, nullptr, 2),
               obj(JXR_T_IBOX, 0, 60, 100, 20, nullptr, 3), obj(JXR_T_IBOX, 0, 90, 100, 20, nullptr, 4),
               obj(JXR_T_IBOX, 0, 120, 100, 80, nullptr, 5), obj(JXR_T_IBOX, 0, 210, 100, 80, nullptr, 6),
               obj(JXR_T_IBOX, 200, 0, 100, 80, nullptr, 7)});
    const char* classes[] = {"JXSlider", "JXSlider", "JXStepper", "JXProgressBar", "JXTextView", "JXOutlineView",
                             "JXScrollView"};
    // Gives object i + 1 the class at index i. All seven are plain IBOX objects, so each class
    // below comes from its override alone.
    for (int32_t i = 0; i < 7; ++i) f.b.override(JXR_REF_LOGICAL, 7, i + 1, classes[i]);
    f.b.attr(7, 1, "min", "10");
    f.b.attr(7, 1, "max", "5");
    f.b.attr(7, 2, "value", "250");
    f.b.attr(7, 3, "step", "5");
    // The value is listed before the minimum that makes room for it. The stepper must still end at
    // -3 within -10 to 100, so the result may not depend on the order in the document.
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
    // No range was given, so the default of 0 to 100 applies and 250 is held to 100.
    EXPECT_EQ(s2->intValue(), 100);
    auto* st = jxCast<JXStepper>(ni->viewForLogical(3));
    ASSERT_TRUE(st);
    EXPECT_EQ(st->minValue(), -10);
    EXPECT_EQ(st->maxValue(), 100);
    EXPECT_EQ(st->stepSize(), 5);
    EXPECT_EQ(st->intValue(), -3);
    auto* pb = jxCast<JXProgressBar>(ni->viewForLogical(4));
    ASSERT_TRUE(pb && pb->progress());
    // Only "completed" was set. The total comes from the default, and the bar gets a progress
    // object to hold both.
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
    // Range and value differ from the defaults of 0, 100 and 0, so an unwanted reset would show.
    Ref<JXSlider> s = make<JXSlider>();
    s->setRange(5, 50);
    s->setValue(20);
    Ref<JXProgressBar> p = make<JXProgressBar>();
    // The document has no attributes at all, and then applyAttrs leaves the view alone: not even
    // defaults are written, and the bar gets no progress object.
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
    // The slider goes from 5..50 at 20 back to 0..100 at 0. Once the document has any attribute, a
    // view with a logical id is reset to the defaults even where none of its own are listed.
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
    // The shared value is added first and shares its key with the themed one, so a search that
    // took the first match regardless of theme would return 30.
    b.attr(7, 1, "value", "30");
    b.attr(7, 1, "value", "60", kDesktopTheme);
    Ref<JXSlider> s = make<JXSlider>();
    JXRsc::applyAttrs(s, b.doc, 7, 1, kDesktopTheme);
    EXPECT_EQ(s->intValue(), 60);
    // No attribute names this theme, so the lookup falls back to the shared value.
    JXRsc::applyAttrs(s, b.doc, 7, 1, 1 << 9);
    EXPECT_EQ(s->intValue(), 30);
}

TEST_F(RscBuild, AutoresizeFromLetters) {
    DocBuilder b;
    b.attr(7, 1, "autoresize", "LR");
    EXPECT_EQ(JXRsc::autoresizeOf(b.doc, 7, 1, kDesktopTheme), JXRscDoc::maskFrom("LR"));
    // Guards the line above, which would also hold if both sides were 0.
    EXPECT_NE(JXRsc::autoresizeOf(b.doc, 7, 1, kDesktopTheme), 0);
    EXPECT_EQ(JXRsc::autoresizeOf(b.doc, 7, 0, kDesktopTheme), 0);
    EXPECT_EQ(JXRsc::autoresizeOf(b.doc, 7, 2, kDesktopTheme), 0);
    // No document, logical id 0 and an object without the attribute all mean the same: a mask of
    // 0.
    EXPECT_EQ(JXRsc::autoresizeOf(nullptr, 7, 1, kDesktopTheme), 0);
}

// ---- building ------------------------------------------------------------------------------------
TEST_F(RscBuild, ViewsPerObjectWithFramesAndState) {
    // Among the arguments, the 2 at the end is the logical id. Objects created without one, such
    // as the hidden button, can be reached only by index.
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
        // Row i describes view i, depth first: 0 is the root, 4 the IBOX and 5 the text inside it.
        // The root's object is a box, yet its view is a plain JXView and not the group box that
        // viewFor makes of that type.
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
        // Rows without a title are plain views. They are not controls, so the cast would yield
        // null and must be skipped.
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
    // The view is 100 pixels high while child B runs from 100 to 130, wholly below the visible
    // part.
    OneForm f({with(obj(JXR_T_IBOX, 10, 10, 200, 100, nullptr, 1),
                    {obj(JXR_T_STRING, 5, 10, 80, 20, "A"), obj(JXR_T_STRING, 5, 100, 80, 30, "B")})});
    f.b.override(JXR_REF_LOGICAL, 7, 1, "JXScrollView");
    Ref<JXRscInstance> ni = f.load();
    ASSERT_TRUE(ni);
    auto* sv = jxCast<JXScrollView>(ni->viewForLogical(1));
    ASSERT_TRUE(sv);
    // The content reaches to the bottom of the lowest child: B starts at 100 and is 30 high, which
    // makes 130.
    EXPECT_EQ(sv->contentPx(), 130);
    Ref<JXView> doc = sv->document();
    ASSERT_TRUE(doc);
    // Index 3 is B: the root is 0, the scroll view 1 and A 2.
    auto* b = static_cast<JXView*>(ni->views->get(3).get());
    EXPECT_EQ(b->superview(), doc.get());
    // Moving a child into the document keeps the position its object gives relative to the scroll
    // view.
    EXPECT_EQ(b->frame().y, 100);
    EXPECT_EQ(b->frame().x, 5);
}

TEST_F(RscBuild, OverridesByViewAndLogicalReference) {
    // Objects: 0 root, 1 button, 2 button (logical 5), 3 button.
    OneForm f({obj(JXR_T_BUTTON, 0, 0, 10, 10, "a"), obj(JXR_T_BUTTON, 0, 20, 10, 10, "b", 5),
               obj(JXR_T_BUTTON, 0, 40, 10, 10, "c")});
    // A view reference names a tree and an object index in it; a logical reference names a form id
    // and a logical id.
    f.b.override(JXR_REF_VIEW, 0, 1, "JXSlider");
    f.b.override(JXR_REF_VIEW, 0, 1, "JXStepper");  // the earlier one wins
    f.b.override(JXR_REF_LOGICAL, 7, 5, "JXStepper");
    // Objects 1 and 3 have logical id 0 as well, so this entry would reach them if the form id
    // were ignored.
    f.b.override(JXR_REF_LOGICAL, 8, 0, "JXSlider");   // another form
    // Object 3 of tree 0 must stay a button, which shows that the tree number is compared along
    // with the index.
    f.b.override(JXR_REF_VIEW, 1, 3, "JXSlider");      // another tree
    Ref<JXRscInstance> ni = f.load();
    ASSERT_TRUE(ni);
    EXPECT_TRUE(jxCast<JXSlider>(static_cast<JXView*>(ni->views->get(1).get())));
    EXPECT_TRUE(jxCast<JXStepper>(static_cast<JXView*>(ni->views->get(2).get())));
    EXPECT_TRUE(jxCast<JXButton>(static_cast<JXView*>(ni->views->get(3).get())));
    Ref<JXRscObject> loose = obj(JXR_T_BUTTON, 0, 0, 1, 1);
    // Neither reference fits: index 3 of tree 0 has no override, and the object has no logical id.
    EXPECT_EQ(JXRsc::classFor(f.b.doc, 7, 0, loose, 3), nullptr);
    // Objects are looked up by identity, so one that resembles the others but is not in the list
    // gives -1.
    EXPECT_EQ(JXRsc::indexIn(ni->objs, loose), -1);
}

// Objects can nest as deep as a document has objects; building must not run
// out of call stack on the way down. (Into a view outside any window, so the
// view core's own per-level work stays out of the way.)
TEST_F(RscBuild, DeeplyNestedObjectsBuildWithoutExhaustingTheStack) {
    Ref<JXRscObject> root = obj(JXR_T_BOX, 0, 0, 400, 300);
    // Moves down to the newest object at each step. A plain pointer is enough because the parent
    // holds the child once it has been added.
    JXRscObject* at = root.get();
    constexpr int kDepth = 100000;
    // The chain is made in a loop, as a recursive helper would run into the very limit the test is
    // about.
    for (int i = 0; i < kDepth; ++i) {
        Ref<JXRscObject> c = obj(JXR_T_IBOX, 0, 0, 10, 10);
        at->addChild(c);
        at = c.get();
    }
    DocBuilder b;
    b.tree(root);
    Ref<JXView> loose = make<JXView>();
    // The last argument is the view to build into. It has no window and no tree.
    Ref<JXRscInstance> ni = JXRsc::loadDocAs(b.doc, 0, 1, 0, nullptr, loose);
    ASSERT_TRUE(ni);
    // One view for the root and one for each nested object; the build may not stop early at some
    // depth.
    EXPECT_EQ(ni->views->count(), uint32_t(kDepth + 1));
    // `at` is now the innermost object. In a chain, order and depth agree, so its view is the last
    // one, at index kDepth.
    EXPECT_EQ(ni->viewFor(at), ni->views->get(kDepth).get());
}

// ---- attributes of the composite classes ------------------------------------------------------
namespace {

// Loads form 7 whose objects 1..n (logical ids 1..n) are made as `classes`,
// with the attributes given, and hands the instance to the checks.
struct ClassForm {
    // Tests reach the document through `f.b` to add attributes, then call `f.load()`.
    OneForm f;
    // Starts with an empty root and adds the objects afterwards. That works because no view exists
    // until load().
    explicit ClassForm(std::initializer_list<const char*> classes) : f({}) {
        int32_t id = 1;
        for (const char* cls : classes) {
            // Ids start at 1 because attributes are not applied to logical id 0. Rows are 40 apart
            // and 30 high, so objects do not overlap: id 1 is at y 10 and id 3 at y 90.
            f.b.doc->treeAt(0)->root->addChild(obj(JXR_T_IBOX, 10, 10 + 40 * (id - 1), 300, 30, nullptr, id));
            f.b.override(JXR_REF_LOGICAL, 7, id, cls);
            ++id;
        }
    }
};

}  // namespace

TEST_F(RscBuild, SegmentsComboBreadcrumbAndDateAttributes) {
    ClassForm c({"JXSegmentedControl", "JXSegmentedControl", "JXSegmentedControl", "JXComboBox", "JXBreadcrumb",
                 "JXBreadcrumb", "JXDatePicker", "JXDatePicker"});
    auto& b = c.f.b;
    b.attr(7, 1, "segments", "A||B");
    b.attr(7, 1, "selected", "2");
    // An empty list is not the same as no list. It has one empty part, so the control gets one
    // segment and "selected" can apply to it.
    b.attr(7, 2, "segments", "");
    b.attr(7, 2, "selected", "0");
    b.attr(7, 3, "selected", "0");  // no segments: not applied
    b.attr(7, 4, "items", "Red|Green");
    b.attr(7, 4, "text", "Blue");
    b.attr(7, 5, "separator", "");
    b.attr(7, 5, "segments", "Home|Docs");
    b.attr(7, 6, "separator", "/");
    b.attr(7, 7, "date", "1999-12-31");
    // Month 13 is refused by the date parser, so this picker gets no date at all.
    b.attr(7, 8, "date", "1999-13-31");
    Ref<JXRscInstance> ni = c.f.load();
    ASSERT_TRUE(ni);

    auto* s1 = jxCast<JXSegmentedControl>(ni->viewForLogical(1));
    ASSERT_TRUE(s1);
    ASSERT_EQ(s1->count(), 3);
    const char* labels[] = {"A", "", "B"};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(s1->labelAt(i), labels[i]);
        // Tags are the positions in the list, and the empty middle part takes number 1 like any
        // other. Dropping it would shift "B" and its selection at 2.
        EXPECT_EQ(s1->tagAt(i), i);
    }
    EXPECT_EQ(s1->selectedSegment(), 2);
    auto* s2 = jxCast<JXSegmentedControl>(ni->viewForLogical(2));
    EXPECT_EQ(s2->count(), 1);
    EXPECT_EQ(s2->selectedSegment(), 0);
    auto* s3 = jxCast<JXSegmentedControl>(ni->viewForLogical(3));
    EXPECT_EQ(s3->count(), 0);
    // -1 means that nothing is selected: with no segments, the "selected" attribute has nothing to
    // point at.
    EXPECT_EQ(s3->selectedSegment(), -1);

    auto* combo = jxCast<JXComboBox>(ni->viewForLogical(4));
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_STREQ(combo->itemAt(1), "Green");
    // The text need not be one of the items, and filling the list must not replace it.
    EXPECT_STREQ(combo->text(), "Blue");

    auto* crumbs = jxCast<JXBreadcrumb>(ni->viewForLogical(5));
    ASSERT_TRUE(crumbs);
    EXPECT_STREQ(crumbs->separator(), ">");  // an empty separator keeps the default
    EXPECT_EQ(crumbs->count(), 2);
    EXPECT_STREQ(crumbs->titleAt(1), "Docs");
    EXPECT_EQ(crumbs->tagAt(1), 1);
    EXPECT_STREQ(jxCast<JXBreadcrumb>(ni->viewForLogical(6))->separator(), "/");

    auto* d1 = jxCast<JXDatePicker>(ni->viewForLogical(7));
    ASSERT_TRUE(d1);
    EXPECT_EQ(d1->year(), 1999);
    EXPECT_EQ(d1->month(), 12);
    EXPECT_EQ(d1->day(), 31);
    auto* d2 = jxCast<JXDatePicker>(ni->viewForLogical(8));
    EXPECT_EQ(d2->year(), 2000);  // a malformed date keeps the picker's own
    EXPECT_EQ(d2->month(), 1);
    EXPECT_EQ(d2->day(), 1);
}

TEST_F(RscBuild, CollectionSplitTabsAndNavigationAttributes) {
    ClassForm c({"JXCollectionView", "JXCollectionView", "JXSplitView", "JXSplitView", "JXTabView",
                 "JXNavigationView", "JXNavigationView", "JXNavigationView", "JXNavigationView"});
    auto& b = c.f.b;
    // A size of 0 is not usable, so the width stays at 64. For the spacing, 0 is a real value and
    // is applied to both gaps.
    b.attr(7, 1, "itemSize", "0");
    b.attr(7, 1, "spacing", "0");
    b.attr(7, 1, "items", "One|Two|Three");
    b.attr(7, 2, "itemSize", "48");
    b.attr(7, 3, "vertical", "1");
    b.attr(7, 3, "divider", "90");
    b.attr(7, 5, "tabs", "One|Two");
    // The two tabs have indexes 0 and 1, so 5 is out of range and the first tab stays selected.
    b.attr(7, 5, "selected", "5");
    b.attr(7, 7, "panes", "3");
    b.attr(7, 8, "panes", "100000");  // held to the documented range
    b.attr(7, 9, "panes", "-4");
    Ref<JXRscInstance> ni = c.f.load();
    ASSERT_TRUE(ni);

    auto* c1 = jxCast<JXCollectionView>(ni->viewForLogical(1));
    ASSERT_TRUE(c1);
    EXPECT_EQ(c1->itemWidth(), 64);
    EXPECT_EQ(c1->hGap(), 0);
    EXPECT_EQ(c1->vGap(), 0);
    ASSERT_EQ(c1->count(), 3);
    EXPECT_STREQ(c1->itemAt(2)->label->cString(), "Three");
    // Items made from the list have a label only, with no object attached.
    EXPECT_FALSE(c1->itemAt(2)->obj);
    auto* c2 = jxCast<JXCollectionView>(ni->viewForLogical(2));
    EXPECT_EQ(c2->itemWidth(), 48);
    // One "itemSize" sets width and height alike.
    EXPECT_EQ(c2->itemHeight(), 48);
    EXPECT_EQ(c2->hGap(), 16);  // no "spacing": the gaps stay

    auto* sp1 = jxCast<JXSplitView>(ni->viewForLogical(3));
    ASSERT_TRUE(sp1);
    EXPECT_TRUE(sp1->isVertical());
    // 90 does not fit the form's 30-pixel height yet; it is where the divider
    // goes once the split view is tall enough.
    EXPECT_EQ(sp1->dividerPosition(), 5);
    // Keeps the old size, which resizeSubviews needs below after the frame has changed.
    const JXRect f1 = sp1->frame();
    sp1->setFrame({f1.x, f1.y, f1.w, 200});
    // Takes the old size and then the new one. With a height of 200 the requested 90 fits, which
    // shows that the attribute's value was remembered and not replaced by the cramped position.
    sp1->resizeSubviews(f1.w, f1.h, f1.w, 200);
    EXPECT_EQ(sp1->dividerPosition(), 90);
    auto* sp2 = jxCast<JXSplitView>(ni->viewForLogical(4));
    EXPECT_FALSE(sp2->isVertical());

    auto* tabs = jxCast<JXTabView>(ni->viewForLogical(5));
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_STREQ(tabs->labelAt(1), "Two");
    EXPECT_EQ(tabs->selectedIndex(), 0);
    // A tab made from the attribute also has a content view, even when it is not the selected one.
    EXPECT_TRUE(tabs->contentAt(1));

    // Expected for objects 6 to 9: no attribute gives 2, "3" is taken as it is, 100000 is cut to
    // the maximum and -4 is raised to the minimum.
    const int32_t panes[] = {2, 3, JXRsc::kMaxPanes, JXRsc::kMinPanes};
    for (int32_t i = 0; i < 4; ++i) {
        auto* nav = jxCast<JXNavigationView>(ni->viewForLogical(6 + i));
        ASSERT_TRUE(nav);
        EXPECT_EQ(nav->count(), panes[i]) << i;
    }
}

// Children ask for a slot through an attribute of their own, under their own logical id. Their
// object frames stay relative to the container, so placing a child in an inner view means
// converting its position.
TEST_F(RscBuild, ContainerSlotsPlaceChildrenInInnerViews) {
    // 1 split view (divider 120) with a child in slot 1 at x 150 and one without a slot;
    // 2 tab view with two tabs and a child in slot 2; 3 navigation view with a child in slot -1.
    OneForm f({with(obj(JXR_T_IBOX, 0, 0, 300, 100, nullptr, 1),
                    {obj(JXR_T_STRING, 150, 10, 60, 20, "right", 11), obj(JXR_T_STRING, 20, 10, 60, 20, "left", 12)}),
               with(obj(JXR_T_IBOX, 0, 110, 300, 100, nullptr, 2), {obj(JXR_T_STRING, 5, 5, 60, 20, "tab", 21)}),
               with(obj(JXR_T_IBOX, 0, 220, 300, 60, nullptr, 3), {obj(JXR_T_STRING, 5, 5, 60, 20, "nav", 31)})});
    f.b.override(JXR_REF_LOGICAL, 7, 1, "JXSplitView");
    f.b.override(JXR_REF_LOGICAL, 7, 2, "JXTabView");
    f.b.override(JXR_REF_LOGICAL, 7, 3, "JXNavigationView");
    f.b.attr(7, 1, "divider", "120");
    f.b.attr(7, 11, "slot", "1");
    f.b.attr(7, 2, "tabs", "A|B");
    // Slots count from 0, so two tabs offer 0 and 1, and 2 is one too many.
    f.b.attr(7, 21, "slot", "2");
    f.b.attr(7, 31, "slot", "-1");
    Ref<JXRscInstance> ni = f.load();
    ASSERT_TRUE(ni);

    auto* split = jxCast<JXSplitView>(ni->viewForLogical(1));
    ASSERT_TRUE(split);
    JXView* right = ni->viewForLogical(11);
    EXPECT_EQ(right->superview(), split->secondPane().get());
    // Where it was in the split view: the second pane starts 5 after the divider.
    EXPECT_EQ(right->frame().x, 25);
    // The child stays where the form put it on screen. The second pane starts at 120 + 5 = 125, so
    // x 150 becomes 25 inside it, and both add up to 150 again.
    EXPECT_EQ(right->absoluteFrame().x, split->absoluteFrame().x + 150);
    JXView* left = ni->viewForLogical(12);
    // Without a slot a child goes to the first pane. That pane starts at the split view's left
    // edge, so x stays 20.
    EXPECT_EQ(left->superview(), split->firstPane().get());
    EXPECT_EQ(left->frame().x, 20);

    auto* tabs = jxCast<JXTabView>(ni->viewForLogical(2));
    EXPECT_EQ(ni->viewForLogical(21)->superview(), tabs);  // slot out of range: the tab view itself

    auto* nav = jxCast<JXNavigationView>(ni->viewForLogical(3));
    ASSERT_TRUE(nav);
    // A negative slot ends up in pane 0, whereas the tab view keeps a child itself when the slot
    // is too high.
    EXPECT_EQ(ni->viewForLogical(31)->superview(), nav->paneAt(0).get());
}
