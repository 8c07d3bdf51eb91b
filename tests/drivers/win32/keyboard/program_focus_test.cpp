// The focus a program gives a view before the view's native control exists,
// on the Windows driver under Wine with real keys (SendInput): a field, a
// secure field, a text view, a table and an outline added to a window on
// screen and made first responder in one turn hold the Windows focus once
// the display pass makes their control; text typed then, non-ASCII included,
// lands whole, and Ctrl+A selects the view's own text instead of running the
// menu's Select All. So does a view the program focused before its window
// opened (in a tab view too, or while its window was closed), once the window
// opens. Real input goes to the shared display, so the suite runs alone (see
// tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "support/KeyContract.h"
#include "support/ItemTree.h"
#include "support/OutOfReach.h"
#include "support/TestText.h"
#include "support/win32/W32AppFixture.h"
#include "support/win32/W32Input.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextView.h"
#include "toolkit/views/JXOutlineView.h"
#include "toolkit/views/JXTabView.h"
#include "toolkit/views/JXTableView.h"

namespace {

const char kTyped[] = "B\xC3\xA9ta \xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC";  // Béta ü 日本
const wchar_t kTypedW[] = L"B\u00E9ta \u00FC \u65E5\u672C";

enum class Kind { Field, Secure, TextView, Table, Outline };
const char* name(Kind k) {
    switch (k) {
    case Kind::Field: return "Field";
    case Kind::Secure: return "Secure";
    case Kind::TextView: return "TextView";
    case Kind::Table: return "Table";
    case Kind::Outline: return "Outline";
    }
    return "?";
}

const char* const kRows[] = {"one", "two", "three"};
struct Rows : Object, JXTableDataSource {
    int32_t numberOfRows(JXTableView*) override { return 3; }
    const char* valueForCell(JXTableView*, int32_t row, int32_t) override { return kRows[row]; }
};

class SelectAlls : public Object {
public:
    int n = 0;
    void onSelectAll(JXMenuItem*) { ++n; }
};

class W32ProgramFocus : public W32AppFixture, public ::testing::WithParamInterface<Kind> {
protected:
    void SetUp() override {
        W32AppFixture::SetUp();
        bar->addMenu("Edit")
            ->addItem("Select All", JXMenuItem::Action(selectAlls.get(), &SelectAlls::onSelectAll))
            ->setShortcut('A', false);
        app->setMenuBar(bar);
        root->attachTo(tree, JXRect{0, 0, 320, 260});
        window->openWithTree("Program focus", JXRect{60, 60, 320, 260}, tree);
        app->addWindow(window);
        window->displayAll();
        ASSERT_TRUE(activate(gW32Hwnds[window->handle()]));
    }
    void TearDown() override {
        if (later) later->close();
        window->close();
        drain();
        app->setMenuBar(nullptr);
        W32AppFixture::TearDown();
    }
    static HWND ctrlOf(JXView* v) { return controlOf(v->owner()->objects(), v->index()); }

    // The view of kind k, added to `parent` (the window's root when none) at f.
    Ref<JXView> addTaker(Kind k, JXRect f, JXView* parent = nullptr) {
        if (!parent) parent = root;
        switch (k) {
        case Kind::Field:
        case Kind::Secure: {
            Ref<JXTextField> t = make<JXTextField>();
            if (k == Kind::Secure) t->setSecure(true);
            parent->addSubview(t, JXRect{f.x, f.y, f.w, 24});
            return t;
        }
        case Kind::TextView: {
            Ref<JXTextView> t = make<JXTextView>();
            parent->addSubview(t, f);
            return t;
        }
        case Kind::Table: {
            Ref<JXTableView> t = make<JXTableView>();
            t->addColumn("Rows", 150);
            t->setDataSource(rows);
            parent->addSubview(t, f);
            t->reloadData();
            return t;
        }
        case Kind::Outline: {
            items->root = jxtest::item("", {jxtest::item("docs", {jxtest::item("notes")}), jxtest::item("music")});
            Ref<JXOutlineView> o = make<JXOutlineView>();
            o->addColumn("File", 150);
            o->setOutlineSource(items);
            parent->addSubview(o, f);
            o->reloadData();
            return o;
        }
        }
        return nullptr;
    }
    // `v`, the first responder of `w`, holds the Windows focus in its control;
    // typed text, non-ASCII included, lands whole, and Ctrl+A selects the
    // view's own text (what is typed next replaces it), the menu's Select All
    // not run.
    void expectTheKeys(JXWindow* w, Kind k, JXView* v) {
        ASSERT_TRUE(ctrlOf(v));
        EXPECT_TRUE(runUntil([&] { return GetFocus() == ctrlOf(v); }))
            << "the control of the view the program focused never had the focus";
        EXPECT_EQ(w->firstResponder(), v);
        if (!typesText(k)) return;
        w32RealType(kTypedW);
        EXPECT_TRUE(runUntil([&] { return textOf(k, v) == kTyped; })) << "typed text arrived as \"" << textOf(k, v) << "\"";
        w32RealKey('A', false, true);
        w32RealType(L"Q");
        EXPECT_TRUE(runUntil([&] { return textOf(k, v) == "Q"; }))
            << "after Ctrl+A and Q the view holds \"" << textOf(k, v) << "\"";
        EXPECT_EQ(selectAlls->n, 0) << "Ctrl+A ran the menu's Select All";
    }
    static bool typesText(Kind k) { return k == Kind::Field || k == Kind::Secure || k == Kind::TextView; }
    static std::string textOf(Kind k, JXView* v) {
        if (k == Kind::TextView) return str(static_cast<JXTextView*>(v)->text().get());
        return static_cast<JXTextField*>(v)->text();
    }

    Ref<JXWindow> window = make<JXWindow>();
    Ref<JXWindow> later;  // a window the case opens itself
    Ref<JXViewTree> tree = make<JXViewTree>();
    Ref<JXView> root = make<JXView>();
    Ref<JXMenuBar> bar = make<JXMenuBar>();
    Ref<SelectAlls> selectAlls = make<SelectAlls>();
    Ref<Rows> rows = make<Rows>();
    Ref<jxtest::ItemTree> items = make<jxtest::ItemTree>();
};

using W32ProgramFocusBeforeOpen = W32ProgramFocus;

std::string kindName(const ::testing::TestParamInfo<Kind>& i) { return name(i.param); }

// The program adds the view to its window on screen and focuses it in one
// turn; the display pass that follows makes its control, which then has the
// keys: typed text lands whole and Ctrl+A selects the view's own text.
TEST_P(W32ProgramFocus, AViewAddedAndFocusedInOneTurnTakesTheKeys) {
    const Kind k = GetParam();
    Ref<JXView> v = addTaker(k, JXRect{20, 20, 260, 200});
    EXPECT_TRUE(window->makeFirstResponder(v));
    window->displayAll();
    expectTheKeys(window, k, v);
}

// ---- focus set before the window opens ----------------------------------------------------------
// The program builds a window, focuses a view in it and opens it; the user
// types without a click.
TEST_P(W32ProgramFocus, AViewFocusedBeforeItsWindowOpensTakesTheKeys) {
    const Kind k = GetParam();
    later = make<JXWindow>();
    Ref<JXView> content = make<JXView>();
    Ref<JXView> v = addTaker(k, JXRect{20, 20, 260, 200}, content);
    EXPECT_TRUE(later->makeFirstResponder(v));
    later->open("Focused before open", JXRect{120, 90, 320, 260}, content);
    app->addWindow(later);
    ASSERT_TRUE(runUntil([&] { return GetActiveWindow() == gW32Hwnds[later->handle()]; }))
        << "the window that opened is not the active one";
    expectTheKeys(later, k, v);
}

// The same for a field on a tab view's page, and for a field the program
// focuses while its window is closed (another one had the focus while it
// was open), then opens the window again.
TEST_F(W32ProgramFocusBeforeOpen, AFieldInATabViewOrFocusedWhileItsWindowWasClosedTakesTheKeys) {
    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "focused while its window was closed" : "on a tab view's page");
        later = make<JXWindow>();
        Ref<JXView> content = make<JXView>();
        Ref<JXTextField> field = make<JXTextField>();
        const JXRect f{120, 90, 320, 260};
        if (reopened) {
            content->addSubview(field, JXRect{20, 20, 260, 24});
            Ref<JXTextField> first = make<JXTextField>();
            content->addSubview(first, JXRect{20, 60, 260, 24});
            later->open("Reopened", f, content);
            app->addWindow(later);
            ASSERT_TRUE(later->makeFirstResponder(first));
            ASSERT_TRUE(runUntil([&] { return GetFocus() == ctrlOf(first.get()); }));
            later->close();
            drain();
        } else {
            Ref<JXTabView> tabs = make<JXTabView>();
            Ref<JXView> page = make<JXView>();
            page->addSubview(field, JXRect{10, 10, 260, 24});
            tabs->addTab("First", page);
            tabs->addTab("Second", make<JXView>());
            content->addSubview(tabs, JXRect{10, 10, 300, 240});
        }
        EXPECT_TRUE(later->makeFirstResponder(field));
        later->open("Focused before open", f, content);
        app->addWindow(later);
        ASSERT_TRUE(runUntil([&] { return GetActiveWindow() == gW32Hwnds[later->handle()]; }));
        expectTheKeys(later, Kind::Field, field);
        if (HasFatalFailure()) return;
        later->close();
        drain();
        selectAlls->n = 0;
    }
}

// A field focused before the window opened, but hidden or disabled (itself
// or through its container) before the open too, takes no key once the
// window opens: the focus moves on to the next view that takes keys, and
// what the user types lands there.
TEST_F(W32ProgramFocusBeforeOpen, AFocusedFieldOutOfReachWhenItsWindowOpensGivesTheFocusToTheNext) {
    for (const jxtest::OutOfReachAtOpen& c : jxtest::kOutOfReachAtOpen) {
        SCOPED_TRACE(c.name);
        later = make<JXWindow>();
        jxtest::OutOfReachAtOpenScene s(260, 24, 20);
        EXPECT_TRUE(later->makeFirstResponder(s.gone));
        s.apply(c);
        later->open("Out of reach at open", JXRect{120, 90, 320, 260}, s.content);
        app->addWindow(later);
        ASSERT_TRUE(runUntil([&] { return GetActiveWindow() == gW32Hwnds[later->handle()]; }));
        EXPECT_EQ(later->firstResponder(), s.next.get());
        expectTheKeys(later, Kind::Field, s.next);
        EXPECT_STREQ(s.gone->text(), "") << "keys reached the field out of reach";
        if (HasFatalFailure()) return;
        later->close();
        drain();
        selectAlls->n = 0;
    }
}

// A field the program focused in one window, then moved into another
// window's content (before the windows open, or while both are open): the
// first window's focus moves on to its next field, where what the user
// types into that window lands; the other window does not take the field
// as focused.
TEST_F(W32ProgramFocusBeforeOpen, AFocusedFieldMovedToAnotherWindowTakesNoneOfTheFirstWindowsKeys) {
    for (const jxtest::MovedAway& c : jxtest::kMovedAway) {
        SCOPED_TRACE(c.name);
        later = make<JXWindow>();
        Ref<JXWindow> second = make<JXWindow>();
        jxtest::MovedAwayScene s(260, 24);
        EXPECT_TRUE(later->makeFirstResponder(s.moved));
        s.openBoth(c, later, second, JXRect{120, 90, 320, 260}, JXRect{460, 90, 320, 260});
        app->addWindow(second);
        app->addWindow(later);
        EXPECT_NE(second->firstResponder(), s.moved.get()) << "the other window took the field as focused";
        ASSERT_TRUE(activate(gW32Hwnds[later->handle()]));
        EXPECT_EQ(later->firstResponder(), s.stay.get());
        expectTheKeys(later, Kind::Field, s.stay);
        EXPECT_STREQ(s.moved->text(), "") << "keys typed into the first window reached the field moved away";
        EXPECT_STREQ(s.there->text(), "");
        second->close();
        if (HasFatalFailure()) return;
        later->close();
        drain();
        selectAlls->n = 0;
    }
}

// A window the program opens while an alert is up waits behind it: the
// field focused before that open takes neither the activation nor the keys
// from the box, and has the focus once the user comes to its window.
struct OpenedBehind {
    Ref<JXWindow> window;
    Ref<JXTextField> field;
    HWND box = nullptr, activeAfterOpen = nullptr, focusAfterOpen = nullptr;
};
OpenedBehind gBehind;

void CALLBACK openBehindTheBox(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    OpenedBehind& b = gBehind;
    b.box = GetActiveWindow();
    b.window = make<JXWindow>();
    Ref<JXView> content = make<JXView>();
    b.field = make<JXTextField>();
    content->addSubview(b.field, JXRect{20, 20, 260, 24});
    b.window->makeFirstResponder(b.field);
    b.window->open("Opened behind a box", JXRect{120, 90, 320, 260}, content);
    gApp->addWindow(b.window);
    b.activeAfterOpen = GetActiveWindow();
    b.focusAfterOpen = GetFocus();
    if (b.box) PostMessageW(b.box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

TEST_F(W32ProgramFocusBeforeOpen, AFieldFocusedBeforeItsWindowOpensBehindABoxWaitsForTheUser) {
    gBehind = OpenedBehind{};
    // The timer runs inside the box's own loop, once the box is up.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, &openBehindTheBox);
    ASSERT_NE(timer, 0u);
    // A box the timer did not end is ended here, so a failure cannot hang the suite.
    std::atomic<bool> over{false};
    const DWORD ui = GetCurrentThreadId();
    std::thread guard([&] {
        HWND box = w32AwaitShownWindow(ui, L"Alert", &over);
        for (int k = 0; k < 2000 && box && IsWindow(box) && !over; ++k) Sleep(10);
        if (box && IsWindow(box) && !over) PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    const int32_t answer = d->alertRun(0, "Wait", "", 1);
    over = true;
    guard.join();
    KillTimer(nullptr, timer);
    EXPECT_EQ(answer, 1);
    later = gBehind.window;
    ASSERT_TRUE(later && gBehind.box) << "the window was not opened while the box was up";
    EXPECT_EQ(gBehind.activeAfterOpen, gBehind.box) << "the window opened behind the box took the activation";
    EXPECT_NE(gBehind.focusAfterOpen, ctrlOf(gBehind.field.get())) << "the field behind the box took the focus";
    EXPECT_EQ(later->firstResponder(), gBehind.field.get());
    // The user comes to the window: its field has the keys.
    ASSERT_TRUE(activate(gW32Hwnds[later->handle()]));
    expectTheKeys(later, Kind::Field, gBehind.field);
    gBehind = OpenedBehind{};
}

INSTANTIATE_TEST_SUITE_P(Kinds, W32ProgramFocus,
                         ::testing::Values(Kind::Field, Kind::Secure, Kind::TextView, Kind::Table, Kind::Outline),
                         kindName);

}  // namespace
