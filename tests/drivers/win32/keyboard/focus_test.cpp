// Tab, Shift+Tab and Ctrl+Tab with real keys (SendInput) in an application of
// two windows on the Windows driver under Wine: the focus moves among the key
// views of the window the user types in, whichever window the application
// last saw a toolkit press in; Ctrl+Tab runs no menu shortcut; a background
// window's field made first responder takes the focus when its window is
// next activated, without coming to the front; a focused view that goes
// leaves the focus to the next view, or to its window when none is left to
// take the keys; Return in a field is the window's, for its default button,
// unless the field takes it with a submit callback; nothing inside a disabled
// view takes a click, Space or typing. Real input goes to the
// shared display, so the suite runs alone (see tests/CMakeLists.txt).
//
// Sections: fixture · tabs among windows · buttons and check boxes · Return in
// a field · a focused view that goes · clicks into native controls · controls
// inside a disabled view · a background window's field.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <type_traits>

#include "support/FocusLeaves.h"
#include "support/OutOfReach.h"
#include "support/TestText.h"
#include "support/win32/W32AppFixture.h"
#include "support/win32/W32Input.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextView.h"
#include "toolkit/views/JXTableView.h"

namespace {

// ---- fixture ---------------------------------------------------------------------------------
class Italics : public Object {
public:
    int n = 0;
    void onItalic(JXMenuItem*) { ++n; }
};

// How often each control's action ran.
class Presses : public Object {
public:
    int check = 0, press = 0, ok = 0;
    void onCheck(JXControl*) { ++check; }
    void onPress(JXControl*) { ++press; }
    void onOk(JXControl*) { ++ok; }
};

// Two fields in a window of the application.
struct FieldWindow {
    Ref<JXWindow> window = make<JXWindow>();
    Ref<JXViewTree> tree = make<JXViewTree>();
    Ref<JXTextField> first = make<JXTextField>(), second = make<JXTextField>();
    void open(JXApplication* app, const char* title, int16_t x) {
        auto root = make<JXView>();
        root->attachTo(tree, JXRect{0, 0, 300, 120});
        root->addSubview(first.get(), JXRect{10, 10, 200, 24});
        root->addSubview(second.get(), JXRect{10, 50, 200, 24});
        window->openWithTree(title, JXRect{x, 40, 300, 120}, tree);
        app->addWindow(window);
    }
    HWND top() const { return gW32Hwnds[window->handle()]; }
    HWND edit(JXTextField* f) const {
        return JXWin32Driver::nodeOf(JXNodeStoreDriver::storeOf(tree->objects()), f->index())->ctrl;
    }
};

// Views stacked down a 300-pixel-wide window: each added below the last,
// 10 pixels apart, titled when it is a control.
struct Form {
    Ref<JXViewTree> tree = make<JXViewTree>();
    Ref<JXView> root = make<JXView>();
    int16_t y = 10;
    explicit Form(int16_t h) { root->attachTo(tree, JXRect{0, 0, 300, h}); }
    template <class V>
    Ref<V> add(int16_t w, int16_t h, const char* title = nullptr, bool enabled = true) {
        auto v = make<V>();
        if constexpr (std::is_base_of_v<JXControl, V>)
            if (title) v->setTitle(title);
        if (!enabled) v->setEnabled(false);  // before it is in the form's tree
        root->addSubview(v.get(), JXRect{10, y, w, h});
        y = int16_t(y + h + 10);
        return v;
    }
};

class W32FocusTest : public W32AppFixture {
protected:
    void SetUp() override {
        W32AppFixture::SetUp();
        Ref<JXMenu> format = bar->addMenu("Format");
        format->addItem("Italic", JXMenuItem::Action(italics.get(), &Italics::onItalic))->setShortcut('I', false);
        app->setMenuBar(bar);
        one.open(app.get(), "One", 20);
        two.open(app.get(), "Two", 520);
        ASSERT_TRUE(one.window->isOpen() && two.window->isOpen());
        ASSERT_TRUE(one.edit(one.first.get()) && two.edit(two.second.get()));
        // Two, opened last, is the window Windows activated, so the key
        // window; the cases start with the user back in One.
        SetForegroundWindow(one.top());
        ASSERT_TRUE(runUntil([&] { return app->keyWindow() == one.window.get(); }));
    }
    void TearDown() override {
        one.window->close();
        two.window->close();
        drain();
        app->setMenuBar(nullptr);
        W32AppFixture::TearDown();
    }
    // A window of the application at (300, 300) showing the form, its
    // controls made.
    Ref<JXWindow> open(const Form& f) {
        Ref<JXWindow> w = make<JXWindow>();
        w->openWithTree("Three", JXRect{300, 300, 300, f.root->frame().h}, f.tree);
        app->addWindow(w);
        w->displayAll();
        return w;
    }
    static HWND ctrlOf(JXView* v) { return controlOf(v->owner()->objects(), v->index()); }
    // The user clicks into the middle of a view's native control.
    void clickOn(JXView* v) {
        w32RealClickAt(w32CentreOf(ctrlOf(v)));
        ASSERT_TRUE(runUntil([&] { return GetFocus() == ctrlOf(v); })) << "the click gave the control no focus";
    }
    // The application's loop, until the character c typed into window w
    // reached it as a key (false when it does not within 20 s).
    bool keyReaches(JXWindow* w, uint16_t c) {
        auto ev = make<JXEvent>();
        for (DWORD start = GetTickCount(); GetTickCount() - start <= 20000;) {
            ev->init();
            d->nextEvent(20, ev.get());
            const bool it = ev->kind == JXEventKeyDown && ev->key == c && ev->handle == w->handle();
            app->dispatchEvent(ev.get());
            app->displayIfNeeded();
            if (it) return true;
        }
        return false;
    }

    // The user clicks into a field's edit: its window comes to the front
    // with the focus in the edit.
    void clickInto(const FieldWindow& w, JXTextField* f) {
        RECT r{};
        GetWindowRect(w.edit(f), &r);
        w32RealClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        ASSERT_TRUE(runUntil([&] { return GetFocus() == w.edit(f) && GetForegroundWindow() == w.top(); }));
        outwaitDoubleClick();
    }

    Ref<JXMenuBar> bar = make<JXMenuBar>();
    Ref<Italics> italics = make<Italics>();
    FieldWindow one, two;
};

// ---- tabs among windows ---------------------------------------------------------------------------
// The application's key window is the first one; the user clicks into the
// second window's field and presses Tab (or Ctrl+Tab, or Shift+Tab from the
// other field): the focus moves to the second window's other field, the
// second window stays in front and the next typing lands there. Ctrl+Tab runs
// no Ctrl+I item.
TEST_F(W32FocusTest, TabsMoveTheFocusInTheWindowTypedIn) {
    const struct {
        const char* what;
        bool fromSecond, shift, ctrl;
    } cases[] = {
        {"Tab", false, false, false},
        {"Ctrl+Tab", false, false, true},
        {"Shift+Tab", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(app->keyWindow(), one.window.get());
        JXTextField* from = c.fromSecond ? two.second.get() : two.first.get();
        JXTextField* to = c.fromSecond ? two.first.get() : two.second.get();
        from->setText("");
        to->setText("");
        clickInto(two, from);
        w32RealKey(VK_TAB, c.shift, c.ctrl);
        EXPECT_TRUE(runUntil([&] { return GetFocus() == two.edit(to); })) << "the focus stayed or left the window";
        w32RealType(L"k");
        EXPECT_TRUE(runUntil([&] { return std::string(to->text()) == "k"; }));
        EXPECT_EQ(GetForegroundWindow(), two.top());
        EXPECT_EQ(two.window->firstResponder(), to);
        EXPECT_EQ(std::string(one.first->text()) + one.second->text(), "");
        EXPECT_EQ(italics->n, 0) << "Ctrl+Tab ran the Ctrl+I item";
        // The application's key window is the first one again for the next case.
        app->dispatchEvent([&] {
            static Ref<JXEvent> press = make<JXEvent>();
            press->init();
            press->kind = JXEventMouseDown;
            press->handle = one.window->handle();
            press->x = 250;
            press->y = 100;
            return press.get();
        }());
    }
    // Ctrl+I itself still runs the item.
    w32RealKey('I', false, true);
    EXPECT_TRUE(runUntil([&] { return italics->n == 1; }));
}

// Tab and Shift+Tab with real keys visit the field, the native table and the
// native text view of a window in turn; in the text view a plain Tab is text,
// Shift+Tab goes back and Ctrl+Tab goes on (to the field, first again).
TEST_F(W32FocusTest, TabVisitsTheFieldTheTableAndTheTextView) {
    Form f(260);
    Ref<JXTextField> field = f.add<JXTextField>(200, 24);
    Ref<JXTableView> table = f.add<JXTableView>(200, 90);
    table->addColumn("Rows", 150);
    Ref<JXTextView> text = f.add<JXTextView>(200, 100);
    Ref<JXWindow> w = open(f);
    ASSERT_TRUE(ctrlOf(field.get()) && ctrlOf(table.get()) && ctrlOf(text.get()));
    clickOn(field.get());
    const struct {
        const char* what;
        bool shift, ctrl;
        JXView* to;
    } steps[] = {
        {"Tab from the field", false, false, table.get()},
        {"Tab from the table", false, false, text.get()},
        {"Shift+Tab from the text view", true, false, table.get()},
        {"Tab from the table again", false, false, text.get()},
        {"Ctrl+Tab from the text view", false, true, field.get()},
        {"Shift+Tab from the field", true, false, text.get()},
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.what);
        w32RealKey(VK_TAB, st.shift, st.ctrl);
        EXPECT_TRUE(runUntil([&] { return GetFocus() == ctrlOf(st.to); }));
        EXPECT_EQ(w->firstResponder(), st.to);
    }
    // A plain Tab in the text view is text, and the focus stays.
    w32RealKey(VK_TAB);
    EXPECT_TRUE(runUntil([&] { return str(text->text().get()) == "\t"; }));
    EXPECT_EQ(GetFocus(), ctrlOf(text.get()));
    EXPECT_EQ(italics->n, 0);
    w->close();
}

// ---- buttons and check boxes -------------------------------------------------------------------------
// Tab and Shift+Tab with real keys visit the field, the check box and the
// enabled push buttons (not the disabled one), each holding the keyboard
// focus. On the focused check box Space toggles it and Return is the
// window's, for its default button; on a focused push button Space and
// Return press that button, once each, and not the default one.
TEST_F(W32FocusTest, TabVisitsCheckBoxesAndPushButtonsWhichTakeSpaceAndReturn) {
    Form f(220);
    Ref<Presses> fired = make<Presses>();
    Ref<JXTextField> field = f.add<JXTextField>(200, 24);
    Ref<JXCheckbox> check = f.add<JXCheckbox>(200, 24, "Check");
    Ref<JXButton> press = f.add<JXButton>(100, 30, "Press");
    Ref<JXButton> off = f.add<JXButton>(100, 30, "Off");
    Ref<JXButton> ok = f.add<JXButton>(100, 30, "OK");
    check->setAction(JXControl::Action(fired.get(), &Presses::onCheck));
    press->setAction(JXControl::Action(fired.get(), &Presses::onPress));
    off->setEnabled(false);
    ok->setAction(JXControl::Action(fired.get(), &Presses::onOk));
    Ref<JXWindow> w = open(f);
    w->setDefaultButton(ok.get());
    ASSERT_TRUE(ctrlOf(field.get()) && ctrlOf(check.get()) && ctrlOf(press.get()) && ctrlOf(off.get()) && ctrlOf(ok.get()));
    clickOn(field.get());
    const struct {
        const char* what;
        bool shift;
        JXView* to;
    } steps[] = {
        {"Tab from the field", false, check.get()},
        {"Tab from the check box", false, press.get()},
        {"Tab from the push button", false, ok.get()},
        {"Tab from the default button", false, field.get()},
        {"Shift+Tab from the field", true, ok.get()},
        {"Shift+Tab from the default button", true, press.get()},
        {"Shift+Tab from the push button", true, check.get()},
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.what);
        w32RealKey(VK_TAB, st.shift);
        EXPECT_TRUE(runUntil([&] { return GetFocus() == ctrlOf(st.to); }));
        EXPECT_EQ(w->firstResponder(), st.to);
    }

    w32RealKey(VK_SPACE);
    EXPECT_TRUE(runUntil([&] { return fired->check == 1; }));
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(SendMessageW(ctrlOf(check.get()), BM_GETCHECK, 0, 0), BST_CHECKED);
    w32RealKey(VK_RETURN);
    EXPECT_TRUE(runUntil([&] { return fired->ok == 1; })) << "Return on the check box did not reach the default button";

    w32RealKey(VK_TAB);
    ASSERT_TRUE(runUntil([&] { return GetFocus() == ctrlOf(press.get()); }));
    w32RealKey(VK_SPACE);
    EXPECT_TRUE(runUntil([&] { return fired->press == 1; }));
    w32RealKey(VK_RETURN);
    EXPECT_TRUE(runUntil([&] { return fired->press == 2; }));
    // Every key before this Tab was handled once it moves the focus on.
    w32RealKey(VK_TAB);
    EXPECT_TRUE(runUntil([&] { return GetFocus() == ctrlOf(ok.get()); }));
    EXPECT_EQ(fired->press, 2);
    EXPECT_EQ(fired->ok, 1) << "Return on the focused push button pressed the default button";
    EXPECT_EQ(fired->check, 1);
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(std::string(field->text()), "");
    w->close();
}

// ---- Return in a field ------------------------------------------------------------------------------
// How often a dialog's OK button and its field's submit callback ran.
class Answers : public Object {
public:
    int ok = 0, submits = 0;
    void onOk(JXControl*) { ++ok; }
    void onSubmit(JXTextField*) { ++submits; }
};

// A window of a field, then the field the user types Return in, and an OK
// button given to the window as its default button (before the window
// opens, after, or not at all), enabled or not, or put where the user
// cannot reach it (hidden, inside a hidden or disabled view, removed). The
// user reaches the field by a click or by Tab from the first field, types,
// or not, after any text the program set, and presses Return, all with real
// keys. A key typed after it, which lands in the field, shows that the
// Return was handled whole: then the button has run as often as the case
// says, and a Return that neither the button nor the field took has gone on
// past the window. A button out of reach is brought back, and Return presses
// it again.
TEST_F(W32FocusTest, ReturnInAFieldPressesTheDefaultButtonUnlessTheFieldTakesIt) {
    enum class Default { BeforeOpen, AfterOpen, None };
    const struct Case {
        const char* what;
        bool byTab;
        const char* preset;    // the field's text set by the program, or none
        const wchar_t* typed;  // typed before Return
        Default given;
        bool enabled, submits, secure;
        int ok, submitted;
        bool early = false;  // the button's state set before it was in the form
        const jxtest::OutOfReach* gone = nullptr;  // how the button is out of reach
    } cases[] = {
        {"clicked and typed", false, nullptr, L"abc", Default::BeforeOpen, true, false, false, 1, 0},
        {"reached by Tab", true, nullptr, L"abc", Default::BeforeOpen, true, false, false, 1, 0},
        {"text set by the program, nothing typed", false, "preset", L"", Default::BeforeOpen, true, false, false, 1,
         0},
        {"default button given after the window opened", false, nullptr, L"abc", Default::AfterOpen, true, false,
         false, 1, 0},
        {"a password field", false, nullptr, L"abc", Default::BeforeOpen, true, false, true, 1, 0},
        {"a disabled default button", false, nullptr, L"abc", Default::BeforeOpen, false, false, false, 0, 0},
        {"a default button disabled before it was in its window", false, nullptr, L"abc", Default::BeforeOpen, false,
         false, false, 0, 0, true},
        {"no default button", false, nullptr, L"abc", Default::None, true, false, false, 0, 0},
        {"a field with a submit callback", false, nullptr, L"abc", Default::BeforeOpen, true, true, false, 0, 1},
        {"a submit callback, reached by Tab", true, nullptr, L"abc", Default::BeforeOpen, true, true, false, 0, 1},
        {"a default button hidden before its window opened", false, nullptr, L"abc", Default::BeforeOpen, true, false,
         false, 0, 0, false, &jxtest::kOutOfReach[0]},
        {"a default button hidden after the window opened", false, nullptr, L"abc", Default::BeforeOpen, true, false,
         false, 0, 0, false, &jxtest::kOutOfReach[1]},
        {"a default button inside a hidden view", true, nullptr, L"abc", Default::BeforeOpen, true, false, false, 0,
         0, false, &jxtest::kOutOfReach[2]},
        {"a default button inside a view disabled after the window opened", false, nullptr, L"abc",
         Default::AfterOpen, true, false, false, 0, 0, false, &jxtest::kOutOfReach[3]},
        {"a default button removed from its window", false, nullptr, L"abc", Default::BeforeOpen, true, false, false,
         0, 0, false, &jxtest::kOutOfReach[4]},
        {"a submit callback, its default button inside a disabled view", false, nullptr, L"abc", Default::BeforeOpen,
         true, true, false, 0, 1, false, &jxtest::kOutOfReach[3]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<Answers> answers = make<Answers>();
        Ref<jxtest::ReturnsPast> past = make<jxtest::ReturnsPast>();
        Form f(150);
        Ref<JXTextField> first = f.add<JXTextField>(200, 24);
        Ref<JXTextField> field = f.add<JXTextField>(200, 24);
        Ref<JXView> holder = c.gone ? f.add<JXView>(100, 30) : make<JXView>();
        Ref<JXButton> ok = c.gone ? make<JXButton>() : f.add<JXButton>(100, 30, "OK", c.early ? c.enabled : true);
        if (c.gone) {
            ok->setTitle("OK");
            holder->addSubview(ok.get(), JXRect{0, 0, 100, 30});
            // In the form's tree, before the window shows it.
            if (c.gone->early) c.gone->apply(ok, holder);
        }
        ok->setAction(JXControl::Action(answers.get(), &Answers::onOk));
        if (!c.early) ok->setEnabled(c.enabled);
        if (c.preset) field->setText(c.preset);
        if (c.secure) field->setSecure(true);
        if (c.submits) field->setOnSubmit(JXTextField::Callback(answers.get(), &Answers::onSubmit));
        Ref<JXWindow> w = make<JXWindow>();
        if (c.given == Default::BeforeOpen) w->setDefaultButton(ok.get());
        w->openWithTree("Three", JXRect{300, 300, 300, f.root->frame().h}, f.tree);
        app->addWindow(w);
        past->setNextResponder(app.get());
        w->setNextResponder(past.get());
        w->displayAll();
        if (c.given == Default::AfterOpen) w->setDefaultButton(ok.get());
        ASSERT_TRUE(ctrlOf(first.get()) && ctrlOf(field.get()) && ctrlOf(ok.get()));
        if (c.gone && !c.gone->early) {
            c.gone->apply(ok, holder);
            w->displayAll();
        }
        if (c.byTab) {
            clickOn(first.get());
            w32RealKey(VK_TAB);
            ASSERT_TRUE(runUntil([&] { return GetFocus() == ctrlOf(field.get()); })) << "Tab did not reach the field";
        } else {
            clickOn(field.get());
            // The click's caret after any text the program set.
            SendMessageW(ctrlOf(field.get()), EM_SETSEL, 0x7FFF, 0x7FFF);
        }
        EXPECT_EQ(w->firstResponder(), field.get());
        w32RealType(c.typed);
        w32RealKey(VK_RETURN);
        w32RealType(L"z");
        std::string before = std::string(c.preset ? c.preset : "");
        for (const wchar_t* t = c.typed; *t; ++t) before += char(*t);
        EXPECT_TRUE(runUntil([&] { return std::string(field->text()) == before + "z"; }))
            << "the field holds \"" << field->text() << "\"";
        EXPECT_EQ(answers->ok, c.ok);
        EXPECT_EQ(answers->submits, c.submitted);
        EXPECT_EQ(past->n, c.ok + c.submitted == 0 ? 1 : 0) << "Returns gone on past the window";
        EXPECT_EQ(GetFocus(), ctrlOf(field.get()));
        EXPECT_EQ(std::string(first->text()), "");
        if (c.gone && !HasFailure()) {
            // Back within reach: Return presses it again, unless the field takes it.
            c.gone->undo(ok, holder);
            w->displayAll();
            w32RealKey(VK_RETURN);
            w32RealType(L"y");
            EXPECT_TRUE(runUntil([&] { return std::string(field->text()) == before + "zy"; }))
                << "the field holds \"" << field->text() << "\"";
            EXPECT_EQ(answers->ok, c.submits ? 0 : 1) << "brought back";
            EXPECT_EQ(answers->submits, c.submits ? 2 : 0) << "brought back";
            EXPECT_EQ(past->n, c.submits ? 0 : 1) << "brought back";
            EXPECT_EQ(GetFocus(), ctrlOf(field.get()));
        }
        w->close();
        drain();
        outwaitDoubleClick();
    }
}

// ---- a focused view that goes -------------------------------------------------------------------------
// A field, then the view the user tabbed into (a field, the default push
// button, a native text view), then another field. The program disables,
// hides or removes that view: the focus is on the next field at once, for
// the toolkit and for Windows, and three real Tabs go round the two fields.
TEST_F(W32FocusTest, TheFocusMovesOnWhenItsViewIsDisabledHiddenOrRemoved) {
    const auto& acts = jxtest::kFocusLeaves;
    const char* const kinds[] = {"field", "default button", "text view"};
    for (const auto& act : acts) {
        for (const char* kind : kinds) {
            SCOPED_TRACE(std::string(act.name) + " the focused " + kind);
            Form f(200);
            Ref<JXTextField> before = f.add<JXTextField>(200, 24);
            Ref<JXView> victim;
            if (kind == kinds[0]) victim = f.add<JXTextField>(200, 24);
            else if (kind == kinds[1]) victim = f.add<JXButton>(100, 30, "OK");
            else victim = f.add<JXTextView>(200, 50);
            Ref<JXTextField> after = f.add<JXTextField>(200, 24);
            Ref<JXWindow> w = open(f);
            if (auto* b = jxCast<JXButton>(victim.get())) w->setDefaultButton(b);
            ASSERT_TRUE(ctrlOf(before.get()) && ctrlOf(victim.get()) && ctrlOf(after.get()));
            clickOn(before.get());
            outwaitDoubleClick();
            w32RealKey(VK_TAB);
            ASSERT_TRUE(runUntil([&] { return GetFocus() == ctrlOf(victim.get()); }));
            ASSERT_EQ(w->firstResponder(), victim.get());

            act.apply(victim.get());
            w->displayAll();
            EXPECT_TRUE(runUntil([&] { return GetFocus() == ctrlOf(after.get()); })) << "the focus is on no view";
            EXPECT_EQ(w->firstResponder(), after.get());
            JXTextField* const round[] = {before.get(), after.get(), before.get()};
            for (JXTextField* to : round) {
                w32RealKey(VK_TAB);
                EXPECT_TRUE(runUntil([&] { return GetFocus() == ctrlOf(to); })) << "a Tab lost the focus";
                EXPECT_EQ(w->firstResponder(), to);
            }
            w->close();
            drain();
            if (HasFailure()) return;
        }
    }
}

// The view the user was in is the only one that takes keys (a field, the
// default push button, a native text view). The program disables, hides or
// removes it: the window itself takes the keys, for the toolkit and for
// Windows, so after three real Tabs a typed key still reaches the window and
// nothing of it the view. A field added then takes the user's click and typing.
TEST_F(W32FocusTest, WithNoOtherViewToTakeTheKeysTheWindowTakesThem) {
    const auto& acts = jxtest::kFocusLeaves;
    const char* const kinds[] = {"field", "default button", "text view"};
    for (const auto& act : acts) {
        for (const char* kind : kinds) {
            SCOPED_TRACE(std::string(act.name) + " the focused " + kind);
            Form f(200);
            Ref<JXView> victim;
            if (kind == kinds[0]) victim = f.add<JXTextField>(200, 24);
            else if (kind == kinds[1]) victim = f.add<JXButton>(100, 30, "OK");
            else victim = f.add<JXTextView>(200, 50);
            const bool typedInto = kind != kinds[1];
            auto textOf = [&] {
                if (auto* t = jxCast<JXTextView>(victim.get())) return str(t->text().get());
                return std::string(static_cast<JXTextField*>(victim.get())->text());
            };
            Ref<JXWindow> w = open(f);
            if (auto* b = jxCast<JXButton>(victim.get())) w->setDefaultButton(b);
            const HWND top = gW32Hwnds[w->handle()];
            const HWND gone = ctrlOf(victim.get());
            ASSERT_TRUE(gone);
            ASSERT_TRUE(activate(top));
            w->makeFirstResponder(victim.get());
            ASSERT_TRUE(runUntil([&] { return GetFocus() == gone; }));
            if (typedInto) {
                w32RealType(L"ab");
                ASSERT_TRUE(runUntil([&] { return textOf() == "ab"; }));
            }

            act.apply(victim.get());
            w->displayAll();
            EXPECT_EQ(w->firstResponder(), nullptr);
            EXPECT_TRUE(runUntil([&] { return GetFocus() == top; })) << "Windows' focus is not on the window";
            for (int k = 0; k < 3; ++k) w32RealKey(VK_TAB);
            w32RealType(L"z");
            EXPECT_TRUE(keyReaches(w.get(), 'z')) << "the keys no longer reach the window";
            EXPECT_EQ(GetFocus(), top);
            EXPECT_EQ(w->firstResponder(), nullptr);
            if (typedInto) EXPECT_EQ(textOf(), "ab");

            Ref<JXTextField> next = f.add<JXTextField>(200, 24);
            w->displayAll();
            ASSERT_TRUE(ctrlOf(next.get()));
            clickOn(next.get());
            EXPECT_EQ(w->firstResponder(), next.get());
            w32RealType(L"ok");
            EXPECT_TRUE(runUntil([&] { return std::string(next->text()) == "ok"; }));
            if (typedInto) EXPECT_EQ(textOf(), "ab");
            w->close();
            drain();
            if (HasFailure()) return;
        }
    }
}

// ---- clicks into native controls ---------------------------------------------------------------------
// The program made the field first responder; a real click into the native
// text view, the table, the check box or a push button makes that view the
// first responder at once, before any key. The program's makeFirstResponder
// of the field then gives the field's edit the focus back with its text
// selected (as GTK's entry takes it), and what the user types replaces it.
TEST_F(W32FocusTest, AClickIntoANativeControlMakesItsViewFirstResponder) {
    Form f(300);
    Ref<JXTextField> field = f.add<JXTextField>(200, 24);
    Ref<JXTextView> text = f.add<JXTextView>(200, 80);
    Ref<JXTableView> table = f.add<JXTableView>(200, 70);
    table->addColumn("Rows", 150);
    Ref<JXCheckbox> check = f.add<JXCheckbox>(200, 24, "Check");
    Ref<JXButton> press = f.add<JXButton>(100, 30, "Press");
    Ref<JXWindow> w = open(f);
    ASSERT_TRUE(ctrlOf(field.get()) && ctrlOf(text.get()) && ctrlOf(table.get()) && ctrlOf(check.get()) &&
                ctrlOf(press.get()));
    ASSERT_TRUE(activate(gW32Hwnds[w->handle()]));
    w->makeFirstResponder(field.get());
    ASSERT_TRUE(runUntil([&] { return GetFocus() == ctrlOf(field.get()); }));
    const struct {
        const char* what;
        JXView* view;
        const wchar_t* typed;
        const char* field;
    } cases[] = {
        {"the text view", text.get(), L"a", "a"},
        {"the table", table.get(), L"b", "b"},
        {"the check box", check.get(), L"c", "c"},
        {"the push button", press.get(), L"d", "d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        outwaitDoubleClick();
        clickOn(c.view);
        EXPECT_EQ(w->firstResponder(), c.view) << "the toolkit did not hear of the click's focus";
        w->makeFirstResponder(field.get());
        EXPECT_EQ(GetFocus(), ctrlOf(field.get()));
        w32RealType(c.typed);
        EXPECT_TRUE(runUntil([&] { return std::string(field->text()) == c.field; }));
    }
    EXPECT_EQ(str(text->text().get()), "");
    w->close();
}

// ---- controls inside a disabled view ------------------------------------------------------------
// A window of its own for each way a program disables a view holding a push
// button (the window's default button), a button the program disabled
// itself, a field and a check box (see jxtest::kDisabledHolders). The user
// is in the field beside the view; the controls inside are disabled
// windows. Real clicks on the button, Space, clicks on the check box and
// into the field and typing reach none of them: no action runs, nothing is
// ticked, the field stays empty and never takes the focus, and the keys land
// in the field outside. Enabled again, the button, the check box and the
// field take a click and typing; the button the program disabled itself
// stays disabled.
TEST_F(W32FocusTest, NothingInsideADisabledViewTakesAClickSpaceOrTyping) {
    for (const jxtest::DisabledHolder& row : jxtest::kDisabledHolders) {
        SCOPED_TRACE(row.name);
        Ref<Presses> fired = make<Presses>();
        Form f(170);
        jxtest::DisabledScene sc(row);
        sc.build(f.root.get(), 10, 10);
        sc.button->setAction(JXControl::Action(fired.get(), &Presses::onPress));
        sc.mute->setAction(JXControl::Action(fired.get(), &Presses::onOk));
        sc.check->setAction(JXControl::Action(fired.get(), &Presses::onCheck));
        Ref<JXWindow> w = open(f);
        w->setDefaultButton(sc.button.get());
        sc.disableLate();
        w->displayAll();
        for (JXView* v : {static_cast<JXView*>(sc.button.get()), static_cast<JXView*>(sc.mute.get()),
                          static_cast<JXView*>(sc.field.get()), static_cast<JXView*>(sc.check.get()),
                          static_cast<JXView*>(sc.outside.get())})
            ASSERT_TRUE(ctrlOf(v)) << v->index();
        auto enabled = [&] {
            std::string s;
            for (JXView* v : {static_cast<JXView*>(sc.button.get()), static_cast<JXView*>(sc.mute.get()),
                              static_cast<JXView*>(sc.field.get()), static_cast<JXView*>(sc.check.get())})
                s += IsWindowEnabled(ctrlOf(v)) ? '1' : '0';
            return s;
        };
        EXPECT_EQ(enabled(), "0000") << "button, own disabled button, field, check box";
        clickOn(sc.outside.get());
        outwaitDoubleClick();

        w32RealClickAt(w32CentreOf(ctrlOf(sc.button.get())));
        w32RealKey(VK_SPACE);
        w32RealClickAt(w32CentreOf(ctrlOf(sc.check.get())));
        w32RealClickAt(w32CentreOf(ctrlOf(sc.field.get())));
        w32RealType(L"ab");
        // The keys land where the focus was before the clicks.
        EXPECT_TRUE(runUntil([&] { return std::string(sc.outside->text()) == " ab"; }))
            << "the field outside holds \"" << sc.outside->text() << "\"";
        EXPECT_EQ(fired->press + fired->ok + fired->check, 0) << "actions ran";
        EXPECT_EQ(std::string(sc.field->text()), "");
        EXPECT_FALSE(sc.check->isChecked());
        EXPECT_EQ(w->firstResponder(), sc.outside.get());
        EXPECT_EQ(GetFocus(), ctrlOf(sc.outside.get()));

        // Enabled again: each control has its own state back.
        sc.holder->setEnabled(true);
        w->displayAll();
        EXPECT_EQ(enabled(), "1011") << "button, own disabled button, field, check box";
        outwaitDoubleClick();
        w32RealClickAt(w32CentreOf(ctrlOf(sc.mute.get())));
        w32RealClickAt(w32CentreOf(ctrlOf(sc.button.get())));
        EXPECT_TRUE(runUntil([&] { return fired->press == 1; }));
        w32RealClickAt(w32CentreOf(ctrlOf(sc.check.get())));
        EXPECT_TRUE(runUntil([&] { return fired->check == 1 && sc.check->isChecked(); }));
        outwaitDoubleClick();
        clickOn(sc.field.get());
        EXPECT_EQ(w->firstResponder(), sc.field.get());
        w32RealType(L"cd");
        EXPECT_TRUE(runUntil([&] { return std::string(sc.field->text()) == "cd"; }))
            << "the field holds \"" << sc.field->text() << "\"";
        EXPECT_EQ(fired->press, 1);
        EXPECT_EQ(fired->ok, 0) << "the button the program disabled ran";
        w->close();
        drain();
        outwaitDoubleClick();
        if (HasFailure()) return;
    }
}

// ---- a background window's field ---------------------------------------------------------------
// The program makes a field of the window behind the first responder: that
// window does not come to the front, the typing stays where it was, and the
// field has the focus once the user activates its window.
TEST_F(W32FocusTest, FirstResponderInABackgroundWindowStaysBehind) {
    clickInto(two, two.first.get());
    one.window->makeFirstResponder(one.second.get());
    runUntil([] { return true; });
    EXPECT_EQ(GetForegroundWindow(), two.top());
    EXPECT_EQ(GetFocus(), two.edit(two.first.get()));
    SetForegroundWindow(one.top());
    EXPECT_TRUE(runUntil([&] { return GetFocus() == one.edit(one.second.get()); }));
}

// The user left the first window with the focus in a field; while it is
// behind, the program takes the first responder from that field. When the
// user comes back, the field does not get the focus back (nor become first
// responder again): typing reaches no field until Tab moves into one.
TEST_F(W32FocusTest, AFieldThatResignedBehindDoesNotTakeTheFocusBack) {
    clickInto(one, one.first.get());
    clickInto(two, two.first.get());
    one.window->makeFirstResponder(nullptr);
    ASSERT_TRUE(activate(one.top()));
    EXPECT_EQ(GetFocus(), one.top());
    EXPECT_EQ(one.window->firstResponder(), nullptr);
    w32RealType(L"k");
    // Handled once the Tab typed after it has moved the focus.
    w32RealKey(VK_TAB);
    EXPECT_TRUE(runUntil([&] { return one.window->firstResponder() != nullptr; }));
    EXPECT_EQ(std::string(one.first->text()) + one.second->text(), "");
}

}  // namespace
