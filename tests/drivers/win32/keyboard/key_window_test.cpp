// Which window the user works in, on the Windows driver under Wine with real
// input (SendInput): a click on any kind of view of window two (drawn content,
// native edit, list view, tree view, rich edit, button) or on its frame makes
// it the key window, and File > Which (Control+P) then names it; a window
// opened while the toolkit's panel runs is disabled until the panel ends.
// Real input goes to the shared display, so the suite runs alone (see
// tests/CMakeLists.txt).
//
// Sections: fixture · clicks · the panel.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/KeyWindowScene.h"
#include "support/win32/W32AppFixture.h"
#include "support/win32/W32Input.h"
#include "support/win32/W32InputMark.h"
#include "toolkit/panels/JXFilePanel.h"

using jxtest::KeyWindowScene;
using jxtest::LateWindow;

namespace {

// ---- fixture ---------------------------------------------------------------------------------
class W32KeyWindow : public W32AppFixture {
protected:
    void SetUp() override {
        W32AppFixture::SetUp();
        scene = make<KeyWindowScene>();
        scene->open(app, 20, 360, 40);
        ASSERT_TRUE(scene->one->isOpen() && scene->two->isOpen());
    }
    void TearDown() override {
        scene->close();
        drain();
        W32AppFixture::TearDown();
    }
    HWND windowOf(JXWindow* w) { return hwnd(w->handle()); }
    // A screen point of window two's content.
    POINT inTwo(int32_t x, int32_t y) {
        POINT p{x, y};
        ClientToScreen(windowOf(scene->two), &p);
        return p;
    }
    // Window one active and key after a click on its drawn content.
    bool workInOne() {
        if (!activate(windowOf(scene->one))) return false;
        outwaitDoubleClick();
        POINT p{20, 20};
        ClientToScreen(windowOf(scene->one), &p);
        w32RealClickAt(p);
        return runUntil([&] { return app->keyWindow() == scene->one.get(); });
    }
    static std::string titleOf(HWND w) {
        char t[128] = "";
        if (w) GetWindowTextA(w, t, sizeof t);
        return w ? std::string("\"") + t + "\"" : "none";
    }
    std::string which() {
        const size_t before = scene->seen.size();
        w32RealKey('P', false, true);
        if (!runUntil([&] { return scene->seen.size() > before; })) return "did not run";
        return scene->last();
    }

    Ref<KeyWindowScene> scene;
};

// ---- clicks ----------------------------------------------------------------------------------------
// Each kind of view of window two, and its title bar: after a real click
// there (and typing, for the edits), the shortcut names window two.
TEST_F(W32KeyWindow, AClickOnAnyKindOfViewOrTheFrameMakesItsWindowKey) {
    struct Case {
        const char* what;
        JXView* view;  // null: the drawn content, or the title bar
        bool titleBar, types;
    };
    const Case cases[] = {
        {"drawn content", nullptr, false, false},
        {"native field", scene->field.get(), false, true},
        {"native table", scene->table.get(), false, false},
        {"native outline", scene->outline.get(), false, false},
        {"native text view", scene->text.get(), false, true},
        {"native button", scene->button.get(), false, false},
        {"title bar", nullptr, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(workInOne());
        outwaitDoubleClick();
        POINT at = inTwo(20, 20);
        if (c.view) {
            HWND ctl = controlOf(scene->two->tree()->objects(), c.view->index());
            ASSERT_TRUE(ctl);
            at = w32CentreOf(ctl);
        } else if (c.titleBar) {
            RECT frame{};
            GetWindowRect(windowOf(scene->two), &frame);
            const POINT content = inTwo(0, 0);
            ASSERT_GT(content.y, frame.top) << "no title bar drawn";
            at = POINT{(frame.left + frame.right) / 2, (frame.top + content.y) / 2};
            ASSERT_EQ(SendMessageW(windowOf(scene->two), WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)), HTCAPTION);
        }
        w32RealClickAt(at);
        EXPECT_TRUE(runUntil([&] { return app->keyWindow() == scene->two.get(); }));
        if (c.types) w32RealType(L"k");
        EXPECT_EQ(which(), "two");
    }
}

// ---- the panel --------------------------------------------------------------------------------------
// A window opened while the panel runs is disabled: a real click on its
// button does nothing; once the panel ends it is enabled and the click runs
// the action. The panel serves window two, where the user worked, and window
// two is active and key after it.
TEST_F(W32KeyWindow, AWindowOpenedWhileThePanelRunsWaitsForIt) {
    ASSERT_TRUE(workInOne());
    outwaitDoubleClick();
    w32RealClickAt(w32CentreOf(controlOf(scene->two->tree()->objects(), scene->field->index())));
    ASSERT_TRUE(runUntil([&] { return app->keyWindow() == scene->two.get(); }));

    Ref<LateWindow> late = make<LateWindow>();
    std::atomic<HWND> lateCtl{nullptr};
    std::atomic<bool> enabledDuring{true}, ended{false}, marked{false};
    HWND owner = nullptr;
    W32InputMark mark;
    ASSERT_TRUE(mark.hooked());
    const DWORD ui = GetCurrentThreadId();
    std::thread helper([&] {
        HWND shown = w32AwaitShownWindow(ui, L"Open document");
        if (shown && mark.mark([&] {
                owner = GetWindow(w32ShownWindowTitled(ui, L"Open document"), GW_OWNER);
                late->open(app, 20);
                lateCtl = controlOf(late->window->tree()->objects(), late->button->index());
                enabledDuring = IsWindowEnabled(hwnd(late->window->handle())) != 0;
            })) {
            if (HWND b = lateCtl) {
                RECT r{};
                GetWindowRect(b, &r);
                w32RealClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
            }
            marked = mark.mark();
            w32RealKey(VK_ESCAPE);
        }
        for (int k = 0; k < 4000 && !ended; ++k) Sleep(5);
        if (!ended)
            if (HWND p = w32ShownWindowTitled(ui, L"Open document")) PostMessageW(p, WM_CLOSE, 0, 0);
    });
    auto panel = make<JXFilePanel>();
    std::free(panel->run("Open document", nullptr));
    ended = true;
    helper.join();
    ASSERT_TRUE(marked);
    EXPECT_EQ(owner, windowOf(scene->two));
    EXPECT_FALSE(enabledDuring);
    EXPECT_EQ(late->pressed, 0) << "the late window's button ran while the panel was up";
    EXPECT_EQ(app->keyWindow(), scene->two.get());
    EXPECT_TRUE(runUntil([&] { return GetActiveWindow() == windowOf(scene->two); })) << "active: " << titleOf(GetActiveWindow());
    ASSERT_TRUE(late->window && lateCtl);
    EXPECT_TRUE(IsWindowEnabled(hwnd(late->window->handle())));
    outwaitDoubleClick();
    w32RealClickAt(w32CentreOf(lateCtl));
    EXPECT_TRUE(runUntil([&] { return late->pressed == 1; }));
    late->window->close();
}

// A window opened during a session waits for it without taking the
// activation, also when a session of its own runs inside (a dialog the
// program shows in it): it takes input during that inner session, waits again
// when that ends, and is enabled with the others once the outer one ends.
TEST_F(W32KeyWindow, AWindowOpenedDuringASessionWaitsAgainAfterASessionOfItsOwn) {
    Ref<JXWindow> outer = make<JXWindow>();
    outer->open("Outer", JXRect{20, 420, 200, 100}, make<JXView>());
    ASSERT_TRUE(outer->isOpen());
    app->beginModal(outer, nullptr);
    const HWND o = hwnd(outer->handle());
    ASSERT_TRUE(runUntil([&] { return GetActiveWindow() == o; }));
    Ref<JXWindow> late = make<JXWindow>();
    late->open("Late", JXRect{240, 420, 200, 100}, make<JXView>());
    app->addWindow(late);
    const HWND l = hwnd(late->handle());
    EXPECT_FALSE(IsWindowEnabled(l));
    EXPECT_EQ(GetActiveWindow(), o) << "active: " << titleOf(GetActiveWindow());

    app->beginModal(late, nullptr);
    EXPECT_TRUE(IsWindowEnabled(l));
    EXPECT_FALSE(IsWindowEnabled(o));
    app->endModal();
    EXPECT_FALSE(IsWindowEnabled(l));
    EXPECT_TRUE(IsWindowEnabled(o));

    outer->close();
    app->endModal();
    EXPECT_TRUE(IsWindowEnabled(l));
    EXPECT_TRUE(IsWindowEnabled(windowOf(scene->two)));
    late->close();
}

}  // namespace
