// The keyboard focus through the GTK driver, against real GTK 4 under Xvfb
// with real keys and clicks (xdotool): Tab and Shift+Tab visit the native
// fields, tables, text views, check boxes and enabled push buttons in the
// key-view order, each holding GTK's focus, and keys on a focused control do
// what GTK's own do; a click into a native control makes its view the first
// responder at once; Return in a field is the window's, for its default
// button, unless the field has a submit callback; nothing inside a disabled
// view takes a click, Space or typing; the view the program focused before
// its window opened holds GTK's focus once it opens. One process per test case.
//
// Sections: fixture · Tab and keys on controls · clicks into native controls ·
// Return in a field · controls inside a disabled view · focus set before the
// window opens.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "bridge-gtk/jx_gtk_text.h"
#include "support/KeyContract.h"
#include "support/GtkInput.h"
#include "support/GtkWatchdog.h"
#include "support/GtkWindowTest.h"
#include "support/OutOfReach.h"
#include "support/TestText.h"
#include "support/gui/TypedText.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextView.h"
#include "toolkit/views/JXScrollView.h"
#include "toolkit/views/JXTabView.h"
#include "toolkit/views/JXTableView.h"

using jxgui::pumpUntil;

namespace {

// ---- fixture ------------------------------------------------------------------------------
std::vector<JXControl*> gFired;
void fired(JXControl* c) { gFired.push_back(c); }

const char* const kRows[] = {"one", "two", "three"};
struct Rows : Object, JXTableDataSource {
    int32_t numberOfRows(JXTableView*) override { return 3; }
    const char* valueForCell(JXTableView*, int32_t row, int32_t) override { return kRows[row]; }
};

int gItalics = 0;
void countItalic(JXMenuItem*) { ++gItalics; }

class GtkFocus : public jxgui::GtkWindowTest<JXView> {
protected:
    GtkFocus() : GtkWindowTest("focus", 320, 240) {}
    void SetUp() override {
        gFired.clear();
        GtkWindowTest::SetUp();
    }
    // The first responder is `v` and its control holds GTK's focus.
    bool focusedOn(JXView* v) {
        return pumpUntil([&] { return window->firstResponder() == v && jx_gtk_test_has_focus(win, v->index()) == 1; });
    }
    // Presses each step's keys and expects the focus on its view.
    struct Step {
        const char* keys;
        JXView* to;
    };
    void walk(std::initializer_list<Step> steps) {
        for (const Step& st : steps) {
            SCOPED_TRACE(std::string(st.keys) + " to node " + std::to_string(st.to->index()));
            ASSERT_TRUE(jxgui::pressKey(st.keys));
            EXPECT_TRUE(focusedOn(st.to));
        }
    }
    const JXControl::Action noted = JXControl::Action(&fired);
};

// ---- Tab and keys on controls ----------------------------------------------------------------
// Real Tab and Shift+Tab visit the field, the native table and the native
// text view in turn, each taking GTK's focus; in the text view a plain Tab
// is text, Shift+Tab goes back and Ctrl+Tab goes on.
TEST_F(GtkFocus, TabVisitsTheFieldTheTableAndTheTextView) {
    Ref<JXTextField> field = add<JXTextField>(JXRect{10, 10, 200, 28});
    Ref<JXTableView> table = make<JXTableView>();
    table->addColumn("Rows", 150);
    root->addSubview(table, JXRect{10, 44, 200, 80});
    Ref<JXTextView> text = add<JXTextView>(JXRect{10, 134, 200, 90});
    // Ctrl+Tab runs no Ctrl+I item.
    Ref<JXMenuBar> bar = make<JXMenuBar>();
    bar->addMenu("Format")->addItem("Italic", JXMenuItem::Action(&countItalic))->setShortcut('I', false);
    app->setMenuBar(bar);
    pass();
    ASSERT_TRUE(jx_gtk_has_control(win, field->index()));
    ASSERT_TRUE(jxgui::focusWindow(win));
    ASSERT_TRUE(jxgui::clickAt(win, field->index(), 10, 14));
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_has_focus(win, field->index()) == 1; }));
    walk({{"Tab", table}, {"Tab", text}, {"shift+Tab", table}, {"Tab", text}, {"ctrl+Tab", field},
          {"shift+Tab", text}});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(jxgui::pressKey("Tab"));
    EXPECT_TRUE(pumpUntil([&] {
        text->pull();
        return str(text->text().get()) == "\t";
    }));
    EXPECT_EQ(window->firstResponder(), text.get());
    EXPECT_EQ(jx_gtk_test_has_focus(win, text->index()), 1);
    EXPECT_EQ(gItalics, 0);
    app->setMenuBar(nullptr);
}

// A field, a check box, a radio button, two enabled push buttons (one the
// default) and a disabled one: Tab goes round all but the disabled button,
// Shift+Tab back. On the focused check box Space ticks it (the
// toolkit's state follows, its action fires once) and Return presses the
// default button; on a focused push button Space and Return press that
// button, once each, and not the default one.
TEST_F(GtkFocus, TabVisitsTheFieldTheCheckBoxAndTheEnabledButtonsWhoseKeysActAsGtks) {
    Ref<JXTextField> field = add<JXTextField>(JXRect{10, 10, 200, 28});
    Ref<JXCheckbox> box = add<JXCheckbox>(JXRect{10, 50, 150, 28}, "Pinned", noted);
    Ref<JXRadioButton> radio = add<JXRadioButton>(JXRect{170, 50, 140, 28}, "Large", noted);
    Ref<JXButton> apply = add<JXButton>(JXRect{10, 90, 100, 30}, "Apply", noted);
    Ref<JXButton> gone = add<JXButton>(JXRect{120, 90, 100, 30}, "Delete", noted);
    gone->setEnabled(false);
    Ref<JXButton> ok = add<JXButton>(JXRect{200, 190, 100, 30}, "OK", noted);
    window->setDefaultButton(ok);
    pass();
    for (JXView* v : std::initializer_list<JXView*>{field.get(), box.get(), radio.get(), apply.get(), gone.get(), ok.get()})
        ASSERT_TRUE(jx_gtk_has_control(win, v->index())) << v->index();
    ASSERT_TRUE(jxgui::focusWindow(win));
    window->makeFirstResponder(field);
    ASSERT_TRUE(focusedOn(field));

    walk({{"Tab", box}, {"Tab", radio}, {"Tab", apply}, {"Tab", ok}, {"Tab", field}, {"shift+Tab", ok},
          {"shift+Tab", apply}, {"shift+Tab", radio}, {"shift+Tab", box}, {"shift+Tab", field}, {"Tab", box}});
    if (HasFatalFailure()) return;
    ASSERT_EQ(window->firstResponder(), box.get());

    // Space on the check box ticks it, once.
    ASSERT_TRUE(jxgui::pressKey("space"));
    ASSERT_TRUE(pumpUntil([] { return gFired.size() == 1; }));
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(jx_gtk_get_check(win, box->index()), 1);
    // Return there presses the default button.
    ASSERT_TRUE(jxgui::pressKey("Return"));
    ASSERT_TRUE(pumpUntil([] { return gFired.size() == 2; }));
    EXPECT_TRUE(box->isChecked());

    // Space, then Return, on the focused push button press it.
    walk({{"Tab", radio}, {"Tab", apply}});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(jxgui::pressKey("space"));
    ASSERT_TRUE(pumpUntil([] { return gFired.size() == 3; }));
    ASSERT_TRUE(jxgui::pressKey("Return"));
    ASSERT_TRUE(pumpUntil([] { return gFired.size() == 4; }));
    // Each press was handled whole: a Tab after them lands where it should.
    ASSERT_TRUE(jxgui::pressKey("Tab"));
    ASSERT_TRUE(focusedOn(ok));
    EXPECT_EQ(gFired, (std::vector<JXControl*>{box.get(), ok.get(), apply.get(), apply.get()}));
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(radio->isSelected());
    EXPECT_STREQ(field->text(), "");
    // With no first responder no control keeps GTK's focus.
    window->makeFirstResponder(nullptr);
    EXPECT_EQ(jx_gtk_test_has_focus(win, ok->index()), 0);
}

// ---- clicks into native controls --------------------------------------------------------------
// The field is first responder by the program's choice. A real click into
// the native text view makes the text view first responder at once, with no
// key pressed; the program's makeFirstResponder(field) then moves GTK's focus
// back, and typing lands in the field. Clicks into a table's row, a check box
// and the entry make each first responder in turn; a click on a push button
// leaves the focus where it was.
TEST_F(GtkFocus, AClickIntoANativeControlMakesItsViewFirstResponderAtOnce) {
    Ref<JXTextField> field = add<JXTextField>(JXRect{10, 10, 200, 28});
    Ref<JXTextView> text = add<JXTextView>(JXRect{10, 44, 200, 60});
    Ref<Rows> rows = make<Rows>();
    Ref<JXTableView> table = make<JXTableView>();
    table->addColumn("Rows", 150);
    table->setDataSource(rows);
    root->addSubview(table, JXRect{10, 110, 200, 90});
    table->reloadData();
    Ref<JXCheckbox> box = add<JXCheckbox>(JXRect{220, 10, 90, 28}, "Pin", noted);
    Ref<JXButton> go = add<JXButton>(JXRect{220, 60, 90, 30}, "Go", noted);
    pass();
    ASSERT_TRUE(text->isNative());
    ASSERT_TRUE(table->isShownNatively());
    ASSERT_TRUE(jxgui::focusWindow(win));
    window->makeFirstResponder(field);
    ASSERT_TRUE(focusedOn(field));

    ASSERT_TRUE(jxgui::clickAt(win, text->index(), 30, 20));
    EXPECT_TRUE(focusedOn(text));
    window->makeFirstResponder(field);
    EXPECT_TRUE(focusedOn(field));
    ASSERT_TRUE(jxgui::typeText("abc"));
    EXPECT_TRUE(pumpUntil([&] { return std::strcmp(field->text(), "abc") == 0; })) << field->text();
    text->pull();
    EXPECT_EQ(str(text->text().get()), "");

    int rx = 0, ry = 0;
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_row_point(win, table->index(), 1, &rx, &ry) != 0; }));
    ASSERT_TRUE(jxgui::clickAt(win, -1, rx, ry));
    EXPECT_TRUE(focusedOn(table));
    ASSERT_TRUE(jxgui::clickAt(win, box->index(), 10, 14));
    EXPECT_TRUE(focusedOn(box));
    EXPECT_TRUE(pumpUntil([&] { return box->isChecked(); }));
    // Into the field past its text: the click's caret stays, typing goes on there.
    ASSERT_TRUE(jxgui::clickAt(win, field->index(), 150, 14));
    EXPECT_TRUE(focusedOn(field));
    ASSERT_TRUE(jxgui::typeText("d"));
    EXPECT_TRUE(pumpUntil([&] { return std::strcmp(field->text(), "abcd") == 0; })) << field->text();
    ASSERT_TRUE(jxgui::clickAt(win, go->index(), 20, 15));
    ASSERT_TRUE(pumpUntil([&] { return gFired.size() == 2; }));
    EXPECT_EQ(gFired, (std::vector<JXControl*>{box.get(), go.get()}));
    EXPECT_TRUE(focusedOn(field));
}

// ---- Return in a field --------------------------------------------------------------------------
// How often a dialog's OK button and its field's submit callback ran.
struct Answers : Object {
    int ok = 0, submits = 0;
    void onOk(JXControl*) { ++ok; }
    void onSubmit(JXTextField*) { ++submits; }
};

// A dialog of its own for each case: a field, then the field that the user
// types Return in, and an OK button given to the window as its default
// button (before the window opens, after, or not at all), enabled or not
// (disabled before it was in the window too), or put where the user cannot
// reach it (hidden, inside a hidden or disabled view, removed).
// The user reaches the field by a click, by Tab from the first field, or by
// a click and the keys sent in one burst (X queues the keys behind the
// click); types, or not, after any text the program set; and presses Return.
// A key typed after it, which lands in the field, shows that the Return was
// handled whole: then the button has run as often as the case says, and a
// Return that neither the button nor the field took has gone on past the
// window. A button out of reach is brought back, and Return presses it again.
TEST_F(GtkFocus, ReturnInAFieldPressesTheDefaultButtonUnlessTheFieldTakesIt) {
    enum class Reach { Click, Tab, Burst };
    enum class Default { BeforeOpen, AfterOpen, None };
    const struct Case {
        const char* what;
        Reach reach;
        const char* preset;  // the field's text set by the program, or none
        const char* typed;   // letters typed before Return
        Default given;
        bool enabled, submits, secure;
        int ok, submitted;
        bool early = false;  // the button's state set before it was in the window
        const jxtest::OutOfReach* gone = nullptr;  // how the button is out of reach
    } cases[] = {
        {"clicked and typed", Reach::Click, nullptr, "abc", Default::BeforeOpen, true, false, false, 1, 0},
        {"reached by Tab", Reach::Tab, nullptr, "abc", Default::BeforeOpen, true, false, false, 1, 0},
        {"click and keys in one burst", Reach::Burst, nullptr, "abc", Default::BeforeOpen, true, false, false, 1, 0},
        {"text set by the program, nothing typed", Reach::Click, "preset", "", Default::BeforeOpen, true, false,
         false, 1, 0},
        {"default button given after the window opened", Reach::Click, nullptr, "abc", Default::AfterOpen, true,
         false, false, 1, 0},
        {"a password field", Reach::Click, nullptr, "abc", Default::BeforeOpen, true, false, true, 1, 0},
        {"a disabled default button", Reach::Click, nullptr, "abc", Default::BeforeOpen, false, false, false, 0, 0},
        {"a default button disabled before it was in its window", Reach::Click, nullptr, "abc",
         Default::BeforeOpen, false, false, false, 0, 0, true},
        {"no default button", Reach::Click, nullptr, "abc", Default::None, true, false, false, 0, 0},
        {"a field with a submit callback", Reach::Click, nullptr, "abc", Default::BeforeOpen, true, true, false, 0,
         1},
        {"a submit callback, reached by Tab", Reach::Tab, nullptr, "abc", Default::BeforeOpen, true, true, false, 0,
         1},
        {"a default button hidden before it was in its window", Reach::Click, nullptr, "abc", Default::BeforeOpen,
         true, false, false, 0, 0, false, &jxtest::kOutOfReach[0]},
        {"a default button hidden after the window opened", Reach::Click, nullptr, "abc", Default::BeforeOpen, true,
         false, false, 0, 0, false, &jxtest::kOutOfReach[1]},
        {"a default button inside a hidden view", Reach::Tab, nullptr, "abc", Default::BeforeOpen, true, false,
         false, 0, 0, false, &jxtest::kOutOfReach[2]},
        {"a default button inside a view disabled after the window opened", Reach::Click, nullptr, "abc",
         Default::AfterOpen, true, false, false, 0, 0, false, &jxtest::kOutOfReach[3]},
        {"a default button removed from its window", Reach::Click, nullptr, "abc", Default::BeforeOpen, true, false,
         false, 0, 0, false, &jxtest::kOutOfReach[4]},
        {"a submit callback, its default button inside a disabled view", Reach::Click, nullptr, "abc",
         Default::BeforeOpen, true, true, false, 0, 1, false, &jxtest::kOutOfReach[3]},
    };
    // Where the clicks fall in a field, past any text: a little further each
    // time, so the pointer moves into each new window, and back near the
    // text's end before it would leave the field.
    int16_t at = 96;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        at = int16_t(at >= 180 ? 102 : at + 6);
        Ref<Answers> answers = make<Answers>();
        Ref<JXWindow> dialog = make<JXWindow>();
        Ref<JXTextField> first = make<JXTextField>(), field = make<JXTextField>();
        Ref<JXButton> ok = make<JXButton>();
        Ref<JXView> holder = make<JXView>();
        Ref<jxtest::ReturnsPast> past = make<jxtest::ReturnsPast>();
        ok->setTitle("OK");
        ok->setAction(JXControl::Action(answers.get(), &Answers::onOk));
        if (c.preset) field->setText(c.preset);
        if (c.secure) field->setSecure(true);
        if (c.submits) field->setOnSubmit(JXTextField::Callback(answers.get(), &Answers::onSubmit));
        if (c.given == Default::BeforeOpen) dialog->setDefaultButton(ok);
        dialog->open(c.what, JXRect{340, 40, 300, 150}, jxgui::swatch(0xE0E0E0));
        app->addWindow(dialog);
        past->setNextResponder(app);
        dialog->setNextResponder(past);
        JXView* content = dialog->contentView();
        if (c.early) ok->setEnabled(c.enabled);  // kept until the button is in the window
        if (c.gone && c.gone->early) c.gone->apply(ok, holder);
        content->addSubview(first, JXRect{10, 10, 200, 28});
        content->addSubview(field, JXRect{10, 50, 200, 28});
        if (c.gone) {
            content->addSubview(holder, JXRect{200, 100, 90, 30});
            holder->addSubview(ok, JXRect{0, 0, 90, 30});
        } else {
            content->addSubview(ok, JXRect{200, 100, 90, 30});
        }
        if (!c.early) ok->setEnabled(c.enabled);  // the view keeps it in its window's tree
        dialog->displayAll();
        if (c.given == Default::AfterOpen) dialog->setDefaultButton(ok);
        if (c.gone && !c.gone->early) {
            c.gone->apply(ok, holder);
            dialog->displayAll();
        }
        const int32_t h = dialog->handle();
        ASSERT_TRUE(jx_gtk_has_control(h, field->index()));
        ASSERT_TRUE(jxgui::focusWindow(h));
        auto focused = [&](JXView* v) {
            if (pumpUntil([&] { return dialog->firstResponder() == v && jx_gtk_test_has_focus(h, v->index()) == 1; }))
                return ::testing::AssertionSuccess();
            const JXResponder* r = dialog->firstResponder();
            return ::testing::AssertionFailure()
                   << "first responder " << (r == first.get() ? "the first field" : r == field.get() ? "the field" : r ? "another" : "none")
                   << ", GTK's focus in node " << v->index() << ": " << jx_gtk_test_has_focus(h, v->index())
                   << ", in the window: " << jx_gtk_test_has_focus(h, -1);
        };
        std::string keys;  // the typed letters and Return as keysyms
        for (const char* t = c.typed; *t; ++t) keys += std::string(" ") + *t;
        keys += " Return";
        switch (c.reach) {
        case Reach::Click:
            ASSERT_TRUE(jxgui::clickAt(h, field->index(), at, 14));
            ASSERT_TRUE(focused(field));
            ASSERT_TRUE(jxgui::xdo("key --delay 5" + keys));
            break;
        case Reach::Tab:
            ASSERT_TRUE(jxgui::clickAt(h, first->index(), at, 14));
            ASSERT_TRUE(focused(first));
            ASSERT_TRUE(jxgui::pressKey("Tab"));
            ASSERT_TRUE(focused(field));
            ASSERT_TRUE(jxgui::xdo("key --delay 5" + keys));
            break;
        case Reach::Burst:
            ASSERT_TRUE(jxgui::moveTo(h, field->index(), at, 14));
            ASSERT_TRUE(jxgui::press("click 1 key --delay 5" + keys, false));
            break;
        }
        ASSERT_TRUE(jxgui::pressKey("z"));
        const std::string before = std::string(c.preset ? c.preset : "") + c.typed;
        EXPECT_TRUE(pumpUntil([&] { return std::string(field->text()) == before + "z"; }))
            << "the field holds \"" << field->text() << "\"";
        EXPECT_EQ(answers->ok, c.ok);
        EXPECT_EQ(answers->submits, c.submitted);
        EXPECT_EQ(past->n, c.ok + c.submitted == 0 ? 1 : 0) << "Returns gone on past the window";
        EXPECT_EQ(dialog->firstResponder(), field.get());
        EXPECT_EQ(std::string(first->text()), "");
        if (c.gone && !HasFailure()) {
            // Back within reach: Return presses it again, unless the field takes it.
            c.gone->undo(ok, holder);
            dialog->displayAll();
            ASSERT_TRUE(jxgui::xdo("key --delay 5 Return y"));
            EXPECT_TRUE(pumpUntil([&] { return std::string(field->text()) == before + "zy"; }))
                << "the field holds \"" << field->text() << "\"";
            EXPECT_EQ(answers->ok, c.submits ? 0 : 1) << "brought back";
            EXPECT_EQ(answers->submits, c.submits ? 2 : 0) << "brought back";
            EXPECT_EQ(past->n, c.submits ? 0 : 1) << "brought back";
        }
        dialog->close();
    }
}

// ---- controls inside a disabled view ---------------------------------------------------------
// A window of its own for each way a program disables a view holding a push
// button (the window's default button), a button the program disabled
// itself, a field and a check box (see jxtest::kDisabledHolders). The user
// is in the field beside the view; the controls inside show insensitive. A
// real click on the button, Space, clicks on the check box and into the
// field and typing reach none of them: no action runs, nothing is ticked,
// the field stays empty and never first responder, and the keys land in the
// field outside. Enabled again, the button, the check box and the field
// show sensitive (the button is drawn otherwise than while disabled) and
// take a click and typing; the button the program disabled itself stays
// disabled.
TEST_F(GtkFocus, NothingInsideADisabledViewTakesAClickSpaceOrTyping) {
    int16_t at = 20;  // a little further each time, so the pointer moves into each new window
    for (const jxtest::DisabledHolder& row : jxtest::kDisabledHolders) {
        SCOPED_TRACE(row.name);
        at = int16_t(at + 4);
        gFired.clear();
        jxtest::DisabledScene sc(row);
        sc.button->setAction(noted);
        sc.mute->setAction(noted);
        sc.check->setAction(noted);
        Ref<JXWindow> w = make<JXWindow>();
        Ref<JXView> content = jxgui::swatch(0xE0E0E0);
        if (!row.scrolled) sc.build(content, 10, 10);
        w->open(row.name, JXRect{340, 40, 300, 200}, content);
        app->addWindow(w);
        if (row.scrolled) sc.build(content, 10, 10);
        w->setDefaultButton(sc.button);
        w->displayAll();
        sc.disableLate();
        w->displayAll();
        const int32_t h = w->handle();
        for (JXView* v : std::initializer_list<JXView*>{sc.button.get(), sc.mute.get(), sc.field.get(), sc.check.get(),
                                                        sc.outside.get()})
            ASSERT_TRUE(jx_gtk_has_control(h, v->index())) << v->index();
        auto sensitive = [&] {
            return std::to_string(jx_gtk_test_sensitive(h, sc.button->index())) +
                   std::to_string(jx_gtk_test_sensitive(h, sc.mute->index())) +
                   std::to_string(jx_gtk_test_sensitive(h, sc.field->index())) +
                   std::to_string(jx_gtk_test_sensitive(h, sc.check->index()));
        };
        auto focusedOn = [&](JXView* v) {
            return pumpUntil([&] { return w->firstResponder() == v && jx_gtk_test_has_focus(h, v->index()) == 1; });
        };
        // What the window shows where the button is.
        auto look = [&] {
            const JXRect r = sc.button->absoluteFrame();
            Ref<JXImage> img = w->snapshot(&r);
            return img ? std::vector<uint32_t>(img->pixels(), img->pixels() + size_t(img->width()) * img->height())
                       : std::vector<uint32_t>();
        };
        EXPECT_EQ(sensitive(), "0000") << "button, own disabled button, field, check box";
        const std::vector<uint32_t> disabledLook = look();
        EXPECT_FALSE(disabledLook.empty());
        ASSERT_TRUE(jxgui::focusWindow(h));
        ASSERT_TRUE(jxgui::clickAt(h, sc.outside->index(), at, 14));
        ASSERT_TRUE(focusedOn(sc.outside));

        ASSERT_TRUE(jxgui::clickAt(h, sc.button->index(), at, 15));
        ASSERT_TRUE(jxgui::pressKey("space"));
        ASSERT_TRUE(jxgui::clickAt(h, sc.check->index(), 10, 14));
        ASSERT_TRUE(jxgui::clickAt(h, sc.field->index(), at, 14));
        ASSERT_TRUE(jxgui::typeText("ab"));
        EXPECT_TRUE(pumpUntil([&] { return std::string(sc.outside->text()) == " ab"; }))
            << "the field outside holds \"" << sc.outside->text() << "\"";
        EXPECT_TRUE(gFired.empty()) << gFired.size() << " actions ran";
        EXPECT_STREQ(sc.field->text(), "");
        EXPECT_FALSE(sc.check->isChecked());
        EXPECT_EQ(w->firstResponder(), sc.outside.get());
        EXPECT_EQ(jx_gtk_test_has_focus(h, sc.field->index()), 0);

        // Enabled again: each control has its own state back.
        sc.holder->setEnabled(true);
        w->displayAll();
        EXPECT_EQ(sensitive(), "1011") << "button, own disabled button, field, check box";
        EXPECT_TRUE(pumpUntil([&] { return look() != disabledLook; })) << "the button looks as it did while disabled";
        ASSERT_TRUE(jxgui::clickAt(h, sc.mute->index(), at, 15));
        ASSERT_TRUE(jxgui::clickAt(h, sc.button->index(), at, 15));
        EXPECT_TRUE(pumpUntil([] { return gFired.size() >= 1; }));
        ASSERT_TRUE(jxgui::clickAt(h, sc.check->index(), 10, 14));
        EXPECT_TRUE(pumpUntil([&] { return sc.check->isChecked(); }));
        ASSERT_TRUE(jxgui::clickAt(h, sc.field->index(), at, 14));
        EXPECT_TRUE(focusedOn(sc.field));
        ASSERT_TRUE(jxgui::typeText("cd"));
        EXPECT_TRUE(pumpUntil([&] { return std::string(sc.field->text()) == "cd"; }))
            << "the field holds \"" << sc.field->text() << "\"";
        EXPECT_EQ(gFired, (std::vector<JXControl*>{sc.button.get(), sc.check.get()}));
        w->close();
        if (HasFailure()) return;
    }
}

// ---- focus set before the window opens ------------------------------------------------------------
// Where the view the program focuses before its window opens sits, or when
// the program focuses it.
enum class Before { Field, Secure, TextView, SelfDrawnTextView, InScrollView, InTabView, WhileClosed, AtStart };

std::string beforeName(const ::testing::TestParamInfo<Before>& i) {
    switch (i.param) {
    case Before::Field: return "Field";
    case Before::Secure: return "Secure";
    case Before::TextView: return "TextView";
    case Before::SelfDrawnTextView: return "SelfDrawnTextView";
    case Before::InScrollView: return "FieldInAScrollView";
    case Before::InTabView: return "FieldInATabView";
    case Before::WhileClosed: return "FieldFocusedWhileItsWindowWasClosed";
    case Before::AtStart: return "FieldFocusedInApplicationDidStart";
    }
    return "?";
}

int gSelectAlls = 0;
void selectAll(JXMenuItem*) { ++gSelectAlls; }

// The menu bar whose Select All (Ctrl+A) a view's own Ctrl+A must not run.
Ref<JXMenuBar> editMenu() {
    gSelectAlls = 0;
    Ref<JXMenuBar> bar = make<JXMenuBar>();
    bar->addMenu("Edit")->addItem("Select All", JXMenuItem::Action(&selectAll))->setShortcut('A', false);
    return bar;
}

std::string textOf(JXView* v) {
    if (auto* t = jxCast<JXTextView>(v)) {
        t->pull();
        return str(t->text().get());
    }
    return static_cast<JXTextField*>(v)->text();
}

// Adds the view the case focuses to `content`, the content of a window not
// open yet, where the case puts it.
Ref<JXView> addFocusTaker(Before b, JXView* content) {
    Ref<JXTextField> field = make<JXTextField>();
    switch (b) {
    case Before::Secure:
        field->setSecure(true);
        [[fallthrough]];
    case Before::Field:
    case Before::WhileClosed:
    case Before::AtStart:
        content->addSubview(field, JXRect{20, 20, 260, 28});
        return field;
    case Before::SelfDrawnTextView: {
        // Past the nodes the bridge makes controls for, a text view draws
        // itself and takes its keys through the toolkit.
        Ref<JXView> chain = make<JXView>();
        content->addSubview(chain, JXRect{0, 0, 10, 10});
        for (int i = 0; i < 4100; ++i) chain->addSubview(make<JXView>(), JXRect{0, 0, 1, 1});
    }
        [[fallthrough]];
    case Before::TextView: {
        Ref<JXTextView> t = make<JXTextView>();
        content->addSubview(t, JXRect{20, 20, 260, 200});
        return t;
    }
    case Before::InScrollView: {
        Ref<JXScrollView> scroll = make<JXScrollView>();
        content->addSubview(scroll, JXRect{10, 10, 300, 240});
        scroll->setDocumentHeight(1000);
        scroll->document()->addSubview(field, JXRect{10, 10, 260, 28});
        return field;
    }
    case Before::InTabView: {
        Ref<JXTabView> tabs = make<JXTabView>();
        Ref<JXView> page = make<JXView>();
        page->addSubview(field, JXRect{10, 10, 260, 28});
        tabs->addTab("First", page);
        tabs->addTab("Second", make<JXView>());
        content->addSubview(tabs, JXRect{10, 10, 320, 260});
        return field;
    }
    }
    return nullptr;
}

// `v`, the first responder of `w`, holds GTK's focus; typed text, non-ASCII
// included, lands in it whole, and its Ctrl+A selects its own text (what is
// typed next replaces it), the menu's Select All not run. A self-drawn view
// has no widget: the window's content holds the focus and hands the view
// its keys, which carry no text beyond ASCII (and a menu's shortcut comes
// first), so it is typed ASCII. Each step waits for the state, the keys X
// queued handled first, so a lost key fails at once.
void expectTheTypedTextIn(JXWindow* w, JXView* v) {
    const int win = w->handle();
    const bool native = jx_gtk_has_control(win, v->index());
    EXPECT_EQ(w->firstResponder(), v);
    if (native)
        EXPECT_TRUE(pumpUntil([&] { return jx_gtk_test_has_focus(win, v->index()) == 1; }, 300))
            << "the widget of the view focused before its window opened never had GTK's focus";
    ASSERT_TRUE(jxgui::focusWindow(win));
    ASSERT_TRUE(jxgui::keysForTypedText());
    const std::string typed = native ? jxgui::kTypedText : "Beta 42";
    ASSERT_TRUE(jxgui::xdo("type --delay 5 '" + typed + "'"));
    jx_gtk_test_take_input();
    EXPECT_TRUE(pumpUntil([&] { return textOf(v) == typed; }, 300)) << "typed text arrived as \"" << textOf(v) << "\"";
    if (!native) return;
    ASSERT_TRUE(jxgui::pressKey("ctrl+a"));
    ASSERT_TRUE(jxgui::typeText("Q"));
    jx_gtk_test_take_input();
    EXPECT_TRUE(pumpUntil([&] { return textOf(v) == "Q"; }, 300))
        << "after Ctrl+A and Q the view holds \"" << textOf(v) << "\"";
    EXPECT_EQ(gSelectAlls, 0) << "Ctrl+A ran the menu's Select All";
}

// Opens its window in applicationDidStart, with its field focused before
// the open.
struct FocusingStarter : JXApplicationDelegate {
    Ref<JXWindow> window;
    Ref<JXView> content, view;
    bool focusAnswer = false;
    int32_t applicationDidStart(JXApplication* app) override {
        app->setMenuBar(editMenu());
        window = make<JXWindow>();
        content = make<JXView>();
        view = addFocusTaker(Before::AtStart, content);
        focusAnswer = window->makeFirstResponder(view);
        window->open("started", JXRect{0, 0, 340, 280}, content);
        app->addWindow(window);
        return 0;
    }
};
FocusingStarter* gStarter = nullptr;

// Ends the run once the started window's field has its widget.
void stopOnceMade() {
    if (gStarter && gStarter->window && gApp &&
        jx_gtk_has_control(gStarter->window->handle(), gStarter->view->index()))
        gApp->stop();
}

class GtkFocusBeforeOpen : public jxgui::GtkWindowTest<JXView>, public ::testing::WithParamInterface<Before> {
protected:
    GtkFocusBeforeOpen() : GtkWindowTest("opener", 200, 120) {}
    void TearDown() override {
        if (other) other->close();
        other = nullptr;
        if (app) app->setMenuBar(nullptr);
        GtkWindowTest::TearDown();
    }
    Ref<JXWindow> other;  // the window the case opens
};

// The program builds a window, focuses a view in it, then opens it; the
// user types without a click. A window the program closed, focused again
// and reopened, and one opened in applicationDidStart, do the same.
TEST_P(GtkFocusBeforeOpen, TheViewFocusedBeforeItsWindowOpensTakesTheKeys) {
    const Before b = GetParam();
    if (b == Before::AtStart) {
        // The fixture's window goes: the run shows the program's own.
        window->close();
        window = nullptr;
        Ref<FocusingStarter> s = make<FocusingStarter>();
        gStarter = s.get();
        const int32_t r = jxgui::runWithTurn(app, s, &stopOnceMade);
        gStarter = nullptr;
        other = s->window;
        EXPECT_EQ(r, 0);
        EXPECT_TRUE(s->focusAnswer);
        ASSERT_TRUE(jx_gtk_has_control(other->handle(), s->view->index()));
        expectTheTypedTextIn(other, s->view);
        return;
    }
    app->setMenuBar(editMenu());
    other = make<JXWindow>();
    Ref<JXView> content = make<JXView>();
    const JXRect f{0, 0, 340, 280};
    // A scroll view has its document once in a tree: this window's content
    // is put in its tree before it opens, as a program opening a tree does.
    Ref<JXViewTree> tree;
    if (b == Before::InScrollView) {
        tree = make<JXViewTree>();
        content->attachTo(tree, f);
    }
    Ref<JXView> v = addFocusTaker(b, content);
    if (b == Before::WhileClosed) {
        // Focused after an open first, then another field while closed.
        Ref<JXTextField> first = make<JXTextField>();
        content->addSubview(first, JXRect{20, 60, 260, 28});
        other->open("reopened", f, content);
        app->addWindow(other);
        ASSERT_TRUE(other->makeFirstResponder(first));
        ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_has_focus(other->handle(), first->index()) == 1; }));
        other->close();
    }
    EXPECT_TRUE(other->makeFirstResponder(v));
    if (tree) other->openWithTree("focused before open", f, tree);
    else other->open("focused before open", f, content);
    app->addWindow(other);
    ASSERT_GT(other->handle(), 0);
    expectTheTypedTextIn(other, v);
}

using GtkFocusOutOfReachAtOpen = GtkFocusBeforeOpen;

// A field the program focused before the window opened, but made hidden or
// disabled (itself or through its container) before the open too, takes
// no key once the window opens: the focus moves on to the next view that
// takes keys, as it does when a focused view goes out of reach in an open
// window, and what the user types lands there.
TEST_F(GtkFocusOutOfReachAtOpen, AFocusedFieldOutOfReachGivesTheFocusToTheNext) {
    app->setMenuBar(editMenu());
    for (const jxtest::OutOfReachAtOpen& c : jxtest::kOutOfReachAtOpen) {
        SCOPED_TRACE(c.name);
        other = make<JXWindow>();
        jxtest::OutOfReachAtOpenScene s(260, 28, 20);
        EXPECT_TRUE(other->makeFirstResponder(s.gone));
        s.apply(c);
        other->open("out of reach at open", JXRect{0, 0, 340, 280}, s.content);
        app->addWindow(other);
        EXPECT_EQ(other->firstResponder(), s.next.get());
        expectTheTypedTextIn(other, s.next);
        EXPECT_STREQ(s.gone->text(), "") << "keys reached the field out of reach";
        other->close();
        if (HasFatalFailure()) return;
        gSelectAlls = 0;
    }
}

// A field the program focused in one window, then moved into another
// window's content (before the windows open, or while both are open): the
// first window's focus moves on to its next field, where what the user
// types into that window lands; the other window does not take the field
// as focused.
TEST_F(GtkFocusOutOfReachAtOpen, AFocusedFieldMovedToAnotherWindowTakesNoneOfTheFirstWindowsKeys) {
    app->setMenuBar(editMenu());
    for (const jxtest::MovedAway& c : jxtest::kMovedAway) {
        SCOPED_TRACE(c.name);
        other = make<JXWindow>();
        Ref<JXWindow> second = make<JXWindow>();
        jxtest::MovedAwayScene s(260, 28);
        EXPECT_TRUE(other->makeFirstResponder(s.moved));
        s.openBoth(c, other, second, JXRect{0, 0, 340, 280}, JXRect{360, 0, 340, 280});
        app->addWindow(second);
        app->addWindow(other);
        EXPECT_NE(second->firstResponder(), s.moved.get()) << "the other window took the field as focused";
        EXPECT_EQ(other->firstResponder(), s.stay.get());
        expectTheTypedTextIn(other, s.stay);
        EXPECT_STREQ(s.moved->text(), "") << "keys typed into the first window reached the field moved away";
        EXPECT_STREQ(s.there->text(), "");
        second->close();
        other->close();
        if (HasFatalFailure()) return;
        gSelectAlls = 0;
    }
}

// A self-drawn view that takes no focus from a click (acceptsFirstResponder
// false) but that the program made first responder before the open keeps
// it: the keys typed reach its keyDown.
struct Canvas : JXView {
    std::string typed;
    void keyDown(JXEvent* e) override {
        const int ch = e->key & JX_KEY_ASCII;
        if (ch >= 32 && ch < 127) typed += char(ch);
    }
};

TEST_F(GtkFocusOutOfReachAtOpen, ASelfDrawnViewTheProgramFocusedKeepsTheFocusOnceItsWindowOpens) {
    other = make<JXWindow>();
    Ref<JXView> content = make<JXView>();
    Ref<Canvas> canvas = make<Canvas>();
    content->addSubview(canvas, JXRect{10, 10, 300, 200});
    ASSERT_FALSE(canvas->acceptsFirstResponder());
    EXPECT_TRUE(other->makeFirstResponder(canvas));
    other->open("canvas", JXRect{0, 0, 340, 280}, content);
    app->addWindow(other);
    EXPECT_EQ(other->firstResponder(), canvas.get());
    ASSERT_TRUE(jxgui::focusWindow(other->handle()));
    ASSERT_TRUE(jxgui::typeText("Beta42"));
    jx_gtk_test_take_input();
    EXPECT_TRUE(pumpUntil([&] { return canvas->typed == "Beta42"; }, 300)) << "the view got \"" << canvas->typed << "\"";
}

INSTANTIATE_TEST_SUITE_P(Entrances, GtkFocusBeforeOpen,
                         ::testing::Values(Before::Field, Before::Secure, Before::TextView, Before::SelfDrawnTextView,
                                           Before::InScrollView, Before::InTabView, Before::WhileClosed,
                                           Before::AtStart),
                         beforeName);

}  // namespace
