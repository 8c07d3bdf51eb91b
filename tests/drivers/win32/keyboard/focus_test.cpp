// Tab, Shift+Tab and Ctrl+Tab with real keys (SendInput) in an application of
// two windows on the Windows driver under Wine: the focus moves among the key
// views of the window the user types in, whichever window the application
// last saw a toolkit press in; Ctrl+Tab runs no menu shortcut; a background
// window's field made first responder takes the focus when its window is
// next activated, without coming to the front. Real input goes to the shared
// display, so the suite runs alone (see tests/CMakeLists.txt).
//
// Sections: fixture · tabs among windows · a background window's field.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "support/TestText.h"
#include "support/win32/W32Fixture.h"
#include "support/win32/W32Input.h"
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

class W32FocusTest : public W32Fixture {
protected:
    void SetUp() override {
        W32Fixture::SetUp();
        savedApp = gApp;
        app = make<JXApplication>();
        gApp = app;
        Ref<JXMenu> format = bar->addMenu("Format");
        format->addItem("Italic", JXMenuItem::Action(italics.get(), &Italics::onItalic))->setShortcut('I', false);
        app->setMenuBar(bar);
        one.open(app.get(), "One", 20);
        two.open(app.get(), "Two", 520);
        ASSERT_TRUE(one.window->isOpen() && two.window->isOpen());
        ASSERT_TRUE(one.edit(one.first.get()) && two.edit(two.second.get()));
    }
    void TearDown() override {
        one.window->close();
        two.window->close();
        drain();
        app->setMenuBar(nullptr);
        gApp = savedApp;
        W32Fixture::TearDown();
    }
    // The application's loop, until `done` holds (at most 20 s).
    bool runUntil(const std::function<bool()>& done) {
        auto ev = make<JXEvent>();
        for (DWORD start = GetTickCount(); !done();) {
            if (GetTickCount() - start > 20000) return false;
            ev->init();
            d->nextEvent(20, ev.get());
            app->dispatchEvent(ev.get());
            app->displayIfNeeded();
        }
        return true;
    }
    // The user clicks into a field's edit: its window comes to the front
    // with the focus in the edit.
    void clickInto(const FieldWindow& w, JXTextField* f) {
        RECT r{};
        GetWindowRect(w.edit(f), &r);
        w32RealClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        ASSERT_TRUE(runUntil([&] { return GetFocus() == w.edit(f) && GetForegroundWindow() == w.top(); }));
        // Far apart in time from a later click, so the two are not one double click.
        const DWORD at = GetTickCount();
        runUntil([&] { return GetTickCount() - at > GetDoubleClickTime(); });
    }

    Ref<JXApplication> app, savedApp;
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
    Ref<JXWindow> w = make<JXWindow>();
    Ref<JXViewTree> tree = make<JXViewTree>();
    auto root = make<JXView>();
    root->attachTo(tree, JXRect{0, 0, 300, 260});
    Ref<JXTextField> field = make<JXTextField>();
    Ref<JXTableView> table = make<JXTableView>();
    Ref<JXTextView> text = make<JXTextView>();
    root->addSubview(field.get(), JXRect{10, 10, 200, 24});
    table->addColumn("Rows", 150);
    root->addSubview(table.get(), JXRect{10, 44, 200, 90});
    root->addSubview(text.get(), JXRect{10, 144, 200, 100});
    w->openWithTree("Three", JXRect{300, 300, 300, 260}, tree);
    app->addWindow(w);
    auto ctrl = [&](JXView* v) { return JXWin32Driver::nodeOf(JXNodeStoreDriver::storeOf(tree->objects()), v->index())->ctrl; };
    ASSERT_TRUE(ctrl(field.get()) && ctrl(table.get()) && ctrl(text.get()));
    RECT r{};
    GetWindowRect(ctrl(field.get()), &r);
    w32RealClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    ASSERT_TRUE(runUntil([&] { return GetFocus() == ctrl(field.get()); }));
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
        EXPECT_TRUE(runUntil([&] { return GetFocus() == ctrl(st.to); }));
        EXPECT_EQ(w->firstResponder(), st.to);
    }
    // A plain Tab in the text view is text, and the focus stays.
    w32RealKey(VK_TAB);
    EXPECT_TRUE(runUntil([&] { return str(text->text().get()) == "\t"; }));
    EXPECT_EQ(GetFocus(), ctrl(text.get()));
    EXPECT_EQ(italics->n, 0);
    w->close();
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

}  // namespace
