// Which window the user works in, on real GTK 4 under Xvfb with real input
// (xdotool): a press on any kind of view of window two (drawn content, native
// field, table, outline, text view, button), on its title bar, or its
// activation makes it the key window, and File > Which (Control+P) typed
// there names it; the toolkit's panel serves that window and gives it the
// focus back when it ends; a window opened while the panel runs takes no
// input until it ends. One process per case.
//
// Sections: fixture · presses and activation · the title bar · the panel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bridge-gtk/jx_gtk.h"
#include "bridge-gtk/jx_gtk_menus.h"
#include "support/GtkInput.h"
#include "support/GtkPanelTest.h"
#include "support/KeyWindowScene.h"
#include "support/ScriptedPanel.h"

// Last: Xlib's macros (None, Bool, Status) would clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using jxgui::pumpUntil;
using jxtest::KeyWindowScene;
using jxtest::LateWindow;
using jxtest::ScriptedPanel;

namespace {

// ---- fixture ---------------------------------------------------------------------------------
// Window one at the screen's corner, window two beside it (no window manager
// places them). The X focus stays where the test puts it: without a window
// manager a click does not move it, so a press is told apart from an activation.
class GtkKeyWindow : public jxgui::GtkPanelTest {
protected:
    GtkKeyWindow() : GtkPanelTest("keywin") {}
    void SetUp() override {
        GtkPanelTest::SetUp();
        if (HasFatalFailure()) return;
        scene = make<KeyWindowScene>();
        scene->open(app, 0, 320);
        unsigned long xid = 0;
        ASSERT_TRUE(pumpUntil([&] { return (xid = jx_gtk_test_xid(two())) != 0; }));
        ASSERT_TRUE(jxgui::xdo("windowmove --sync " + std::to_string(xid) + " 320 0"));
        jx_gtk_test_take_input();
    }
    void TearDown() override {
        if (scene) scene->close();
        scene = nullptr;
        GtkPanelTest::TearDown();
    }
    int32_t one() const { return scene->one->handle(); }
    int32_t two() const { return scene->two->handle(); }
    // The X focus on window two, and the key window one after a press on
    // one's drawn content.
    bool workInOne() {
        if (!jxgui::focusWindow(two())) return false;
        if (!jxgui::clickAt(one(), -1, 20, 20)) return false;
        return pumpUntil([&] { return app->keyWindow() == scene->one.get(); });
    }
    // Control+P, typed in the window with the X focus; the name it recorded.
    std::string which() {
        const size_t before = scene->seen.size();
        if (!jxgui::pressKey("ctrl+p")) return "no key";
        if (!pumpUntil([&] { return scene->seen.size() > before; })) return "did not run";
        return scene->last();
    }

    Ref<KeyWindowScene> scene;
};

// ---- presses and activation ----------------------------------------------------------------------
// Each kind of view of window two: a press on it makes window two key at
// once, typing there goes on in it, and the shortcut then names window two.
TEST_F(GtkKeyWindow, APressOnAnyKindOfViewMakesItsWindowKey) {
    struct Case {
        const char* what;
        JXView* view;  // null: the drawn content
        JXRect at;
        bool types;
    };
    const Case cases[] = {
        {"drawn content", nullptr, {20, 20, 0, 0}, false},
        {"native field", scene->field.get(), KeyWindowScene::kField, true},
        {"native table", scene->table.get(), KeyWindowScene::kTable, false},
        {"native outline", scene->outline.get(), KeyWindowScene::kOutline, false},
        {"native text view", scene->text.get(), KeyWindowScene::kText, true},
        {"native button", scene->button.get(), KeyWindowScene::kButton, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(workInOne());
        if (c.view) ASSERT_TRUE(jxgui::clickAt(two(), c.view->index(), 12, 12));
        else ASSERT_TRUE(jxgui::clickAt(two(), -1, c.at.x, c.at.y));
        EXPECT_TRUE(pumpUntil([&] { return app->keyWindow() == scene->two.get(); }));
        if (c.types) ASSERT_TRUE(jxgui::typeText("k"));
        EXPECT_EQ(which(), "two");
    }
    EXPECT_EQ(scene->pressed, 1);  // the button's own action ran as well
}

// The window system activating window two (its frame clicked, or the focus
// given to it) makes it key, with no press in its content.
TEST_F(GtkKeyWindow, ActivationMakesTheWindowKey) {
    ASSERT_TRUE(jxgui::focusWindow(one()));
    ASSERT_TRUE(jxgui::clickAt(one(), -1, 20, 20));
    ASSERT_TRUE(pumpUntil([&] { return app->keyWindow() == scene->one.get(); }));
    ASSERT_TRUE(jxgui::focusWindow(two()));
    EXPECT_TRUE(pumpUntil([&] { return app->keyWindow() == scene->two.get(); }));
    EXPECT_EQ(which(), "two");
}

// ---- the title bar -----------------------------------------------------------------------------
// Xvfb runs no window manager, so no window has a title bar. GTK 4 on X11
// draws one of its own, a header bar, when told to (GTK_CSD=1) and only
// where the frame can be the client's: a window manager that takes
// _GTK_FRAME_EXTENTS (the root window names, in _NET_SUPPORTING_WM_CHECK, a
// window that names itself there too, and lists the atom in
// _NET_SUPPORTED) and a compositor (an owner of _NET_WM_CM_S0); it draws
// none with any one of the three missing. This stand-in only announces
// them, on the case's own display, before the application connects; nothing
// answers for a window manager, and all of it is taken back when the case ends.
class FrameLeavingWindowManager {
public:
    FrameLeavingWindowManager() : dpy_(XOpenDisplay(nullptr)) {
        if (!dpy_) return;
        setenv("GTK_CSD", "1", 1);
        const Window root = DefaultRootWindow(dpy_);
        check_ = XCreateSimpleWindow(dpy_, root, -10, -10, 1, 1, 0, 0, 0);
        const long self[1] = {long(check_)};
        const long supported[1] = {long(XInternAtom(dpy_, "_GTK_FRAME_EXTENTS", False))};
        XChangeProperty(dpy_, check_, atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(self), 1);
        XChangeProperty(dpy_, root, atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(self), 1);
        XChangeProperty(dpy_, root, atom("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(supported), 1);
        XSetSelectionOwner(dpy_, atom("_NET_WM_CM_S0"), check_, CurrentTime);
        XSync(dpy_, False);
    }
    ~FrameLeavingWindowManager() {
        if (!dpy_) return;
        unsetenv("GTK_CSD");
        const Window root = DefaultRootWindow(dpy_);
        XDeleteProperty(dpy_, root, atom("_NET_SUPPORTED"));
        XDeleteProperty(dpy_, root, atom("_NET_SUPPORTING_WM_CHECK"));
        XSetSelectionOwner(dpy_, atom("_NET_WM_CM_S0"), 0, CurrentTime);
        XDestroyWindow(dpy_, check_);
        XCloseDisplay(dpy_);
    }
    FrameLeavingWindowManager(const FrameLeavingWindowManager&) = delete;
    FrameLeavingWindowManager& operator=(const FrameLeavingWindowManager&) = delete;
    bool announced() const { return dpy_ != nullptr; }

private:
    Atom atom(const char* name) const { return XInternAtom(dpy_, name, False); }
    Display* dpy_;
    Window check_ = 0;
};

class GtkKeyWindowTitleBar : public GtkKeyWindow {
protected:
    void SetUp() override {
        wm = std::make_unique<FrameLeavingWindowManager>();
        ASSERT_TRUE(wm->announced()) << "no display";
        GtkKeyWindow::SetUp();
    }
    void TearDown() override {
        GtkKeyWindow::TearDown();
        wm.reset();
    }
    std::unique_ptr<FrameLeavingWindowManager> wm;
};

// A press on window two's title bar makes window two key, and the shortcut
// typed there then names it.
TEST_F(GtkKeyWindowTitleBar, APressOnTheTitleBarMakesItsWindowKey) {
    ASSERT_TRUE(workInOne());
    const unsigned long xid = jx_gtk_test_xid(two());
    int x = 0, y = 0;
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_titlebar_point(two(), &x, &y) != 0; })) << "GTK drew no title bar";
    int contentX = 0, contentY = 0;
    ASSERT_TRUE(jx_gtk_test_surface_point(two(), -1, 0, 0, &contentX, &contentY));
    ASSERT_LT(y, contentY) << "the title bar lies above the content";
    ASSERT_TRUE(jxgui::movePointer(xid, x, y));
    ASSERT_TRUE(jxgui::press("click 1"));
    EXPECT_TRUE(pumpUntil([&] { return app->keyWindow() == scene->two.get(); }));
    EXPECT_EQ(which(), "two");
}

// ---- the panel --------------------------------------------------------------------------------------
// After work in window two's native field, the panel serves window two (it
// sits over it); a window opened while the panel runs takes no click on its
// native button; once the panel ends window two is active and key again, and
// the new window takes input.
TEST_F(GtkKeyWindow, ThePanelServesTheWorkingWindowAndAWindowOpenedMeanwhileWaits) {
    ASSERT_TRUE(workInOne());
    ASSERT_TRUE(jxgui::clickAt(two(), scene->field->index(), 12, 12));
    ASSERT_TRUE(pumpUntil([&] { return app->keyWindow() == scene->two.get(); }));

    Ref<LateWindow> late = make<LateWindow>();
    int over = -1;
    bool stepRan = false;
    Ref<ScriptedPanel> panel = make<ScriptedPanel>();
    panel->onTurn = [&] {
        stepRan = true;
        over = jx_gtk_test_transient_for(panel->window()->handle());
        late->open(app, 0);
        ASSERT_TRUE(
            pumpUntil([&] { return jx_gtk_has_control(late->window->handle(), late->button->index()) != 0; }));
        ASSERT_TRUE(jxgui::clickAt(late->window->handle(), late->button->index(), 20, 10));
        // A press on the panel's own content after it: handled in order.
        ASSERT_TRUE(jxgui::clickAt(panel->window()->handle(), panel->selField()->index(), 20, 10));
        jx_gtk_test_take_input();
        EXPECT_EQ(late->pressed, 0);
        panel->onCancel(nullptr);
    };
    std::free(panel->run("Open", dir.c_str()));
    ASSERT_TRUE(stepRan);
    EXPECT_EQ(over, two());
    EXPECT_EQ(app->keyWindow(), scene->two.get());
    EXPECT_TRUE(pumpUntil([&] { return jx_gtk_test_active_window() == two(); }));
    ASSERT_TRUE(late->window);
    ASSERT_TRUE(jxgui::clickAt(late->window->handle(), late->button->index(), 20, 10));
    EXPECT_TRUE(pumpUntil([&] { return late->pressed == 1; }));
    late->window->close();
}

}  // namespace
