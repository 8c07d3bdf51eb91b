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
#include "support/PanelOrAlert.h"
#include "support/win32/W32Watchdog.h"
#include "toolkit/panels/JXFilePanel.h"

using jxtest::Box;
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
public:
    HWND windowOf(JXWindow* w) { return hwnd(w->handle()); }
    JXApplication* appOf() { return app.get(); }

protected:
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
    // The window at a screen point and the one in front, named with whether
    // they are this program's: where a click went that its window never got.
    static std::string whatIsAt(POINT p) {
        const auto named = [](HWND w) {
            DWORD pid = 0;
            if (w) GetWindowThreadProcessId(w, &pid);
            return titleOf(w) + (!w ? "" : pid == GetCurrentProcessId() ? " (ours)" : " (another program's)");
        };
        const HWND at = WindowFromPoint(p);
        return "at the point " + named(at ? GetAncestor(at, GA_ROOT) : nullptr) + ", in front " +
               named(GetForegroundWindow());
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
        const std::string before = whatIsAt(at);
        w32RealClickAt(at);
        EXPECT_TRUE(runUntil([&] { return app->keyWindow() == scene->two.get(); }))
            << "before the click " << before << "; after it " << whatIsAt(at);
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

// ---- boxes and nested sessions --------------------------------------------------------------------
// The box of a kind up on the thread now, titled "Alert" for an alert, else
// with the title it was given (the colour dialog has the system's own: any
// dialog of the thread); null when none.
HWND shownBox(DWORD ui, Box kind, const wchar_t* title) {
    if (kind == Box::alert) return w32ShownWindowTitled(ui, L"Alert");
    if (kind != Box::colour) return w32ShownWindowTitled(ui, title);
    return w32ThreadWindowWhere(ui, [](HWND w) { return IsWindowVisible(w) && w32Class(w) == L"#32770"; });
}

// Ends that box as its Cancel (a dialog) or its close box (the panel) does.
void cancelBox(HWND box, Box kind) {
    if (kind == Box::panel) PostMessageW(box, WM_CLOSE, 0, 0);
    else PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

// Ends everything modal of the thread: for the watchdogs.
void cancelEverything(DWORD ui) {
    EnumThreadWindows(
        ui,
        [](HWND w, LPARAM) {
            if (!IsWindowVisible(w)) return TRUE;
            if (w32Class(w) == L"#32770") PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            else if (w32TitleNoWait(w) == L"Outer" || w32TitleNoWait(w) == L"Inner") PostMessageW(w, WM_CLOSE, 0, 0);
            return TRUE;
        },
        0);
}

// What a window opened late did with real input while it waited.
struct LateInput {
    bool enabled = true, active = true, marked = false;
    int pressed = -1;
    std::string typed = "?";
};

// Opens the late window at the user-interface thread's next input mark, then
// clicks its button, clicks its field and types there (all real input), and
// reads back, at the next mark, what reached it.
bool openLateAndTry(W32KeyWindow* t, W32InputMark& mark, Ref<LateWindow>& late, LateInput* got,
                    std::atomic<HWND>* button, std::atomic<HWND>* field) {
    if (!mark.mark([&] {
            late->open(t->appOf(), 20);
            const HWND w = t->windowOf(late->window);
            *button = W32Fixture::controlOf(late->window->tree()->objects(), late->button->index());
            *field = W32Fixture::controlOf(late->window->tree()->objects(), late->field->index());
            got->enabled = IsWindowEnabled(w) != 0;
            got->active = GetActiveWindow() == w;
        }))
        return false;
    if (!*button || !*field) return false;
    w32RealClickAt(w32CentreOf(*button));
    w32RealClickAt(w32CentreOf(*field));
    w32RealType(L"zz");
    return got->marked = mark.mark([&] {
        got->pressed = late->pressed;
        got->typed = late->field->text();
        got->enabled = got->enabled || IsWindowEnabled(t->windowOf(late->window));
    });
}

// A window opened while a box is up (an alert alone, the native open or save
// dialog, the colour dialog) waits for it: it is disabled and not made
// active, a real click on its button runs nothing and typing into its field
// lands nowhere; once the box ends it takes input.
TEST_F(W32KeyWindow, AWindowOpenedWhileABoxIsUpWaitsForIt) {
    for (const Box kind : {Box::alert, Box::open, Box::save, Box::colour}) {
        SCOPED_TRACE(jxtest::boxName(kind));
        Ref<LateWindow> late = make<LateWindow>();
        std::atomic<HWND> button{nullptr}, field{nullptr};
        LateInput during;
        W32InputMark mark;
        ASSERT_TRUE(mark.hooked());
        const DWORD ui = GetCurrentThreadId();
        // The native dialogs come up slowly on a loaded machine (the open
        // dialog took over 9 s there): the box is waited for as long as it
        // takes, within the case's deadline.
        W32Watchdog dog(60000, [ui] { cancelEverything(ui); });
        std::thread helper([&] {
            HWND box = nullptr;
            if (!w32WaitUntil([&] { return (box = shownBox(ui, kind, L"Late test")) != nullptr; }, 45000))
                return dog.fire("the box never showed");
            if (!openLateAndTry(this, mark, late, &during, &button, &field))
                return dog.fire("the input never came back");
            cancelBox(box, kind);
        });
        jxtest::runBox(kind, "Late test");
        helper.join();
        dog.stop();
        ASSERT_FALSE(dog.fired()) << dog.why();
        ASSERT_TRUE(during.marked);
        EXPECT_FALSE(during.enabled) << "the late window took input while the box was up";
        EXPECT_FALSE(during.active) << "the late window took the activation from the box";
        EXPECT_EQ(during.pressed, 0) << "its button ran while the box was up";
        EXPECT_EQ(during.typed, "") << "typing landed in its field while the box was up";
        ASSERT_TRUE(late->window && button);
        EXPECT_TRUE(IsWindowEnabled(windowOf(late->window))) << "after the box";
        outwaitDoubleClick();
        w32RealClickAt(w32CentreOf(button));
        EXPECT_TRUE(runUntil([&] { return late->pressed == 1; })) << "after the box";
        late->window->close();
        drain();
    }
}

// Nested sessions (a panel in a panel, an alert in a panel, a panel in an
// alert): a window opened during the inner one stays disabled when the inner
// one ends while the outer one still runs (a real click runs nothing,
// typing lands nowhere), and takes input once the outer one ends.
TEST_F(W32KeyWindow, AWindowOpenedDuringAnInnerSessionWaitsForTheOutermost) {
    const struct {
        Box outer, inner;
    } cases[] = {{Box::panel, Box::panel}, {Box::panel, Box::alert}, {Box::alert, Box::panel}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(jxtest::boxName(c.inner)) + " in " + jxtest::boxName(c.outer));
        static Box innerKind;
        static std::atomic<bool> innerOpen;
        innerKind = c.inner;
        innerOpen = false;
        Ref<LateWindow> late = make<LateWindow>();
        std::atomic<HWND> button{nullptr}, field{nullptr};
        LateInput during, afterInner;
        W32InputMark mark;
        ASSERT_TRUE(mark.hooked());
        const DWORD ui = GetCurrentThreadId();
        // Two sessions (file panels listing folders) and the input between
        // them take over 25 s on a loaded machine, every step on time.
        W32Watchdog dog(60000, [ui] { cancelEverything(ui); });
        // The inner session, run from the outer one's loop.
        const UINT_PTR timer = SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            innerOpen = true;
            jxtest::runBox(innerKind, "Inner");
        });
        std::thread helper([&] {
            HWND outer = nullptr, inner = nullptr;
            if (!w32WaitUntil([&] { return (outer = shownBox(ui, c.outer, L"Outer")) != nullptr; }))
                return dog.fire("the outer box never showed");
            if (!w32WaitUntil([&] {
                    return innerOpen && (inner = c.inner == Box::alert ? w32ShownWindowTitled(ui, L"Alert")
                                                                        : w32ShownWindowTitled(ui, L"Inner")) != nullptr;
                }))
                return dog.fire("the inner box never showed");
            if (!openLateAndTry(this, mark, late, &during, &button, &field))
                return dog.fire("the input never came back during the inner box");
            cancelBox(inner, c.inner);
            if (!w32WaitUntil([&] { return !IsWindow(inner) || !IsWindowVisible(inner); }))
                return dog.fire("the inner box never ended");
            // Past the double-click time of the clicks before.
            Sleep(GetDoubleClickTime() + 50);
            afterInner.enabled = IsWindowEnabled(windowOf(late->window)) != 0;
            w32RealClickAt(w32CentreOf(button));
            w32RealClickAt(w32CentreOf(field));
            w32RealType(L"zz");
            if (!(afterInner.marked = mark.mark([&] {
                      afterInner.pressed = late->pressed;
                      afterInner.typed = late->field->text();
                      afterInner.enabled = afterInner.enabled || IsWindowEnabled(windowOf(late->window));
                  })))
                return dog.fire("the input never came back after the inner box");
            cancelBox(outer, c.outer);
        });
        jxtest::runBox(c.outer, "Outer");
        helper.join();
        dog.stop();
        KillTimer(nullptr, timer);
        ASSERT_FALSE(dog.fired()) << dog.why();
        ASSERT_TRUE(during.marked && afterInner.marked);
        EXPECT_FALSE(during.enabled) << "during the inner box";
        EXPECT_EQ(during.pressed, 0) << "its button ran during the inner box";
        EXPECT_EQ(during.typed, "") << "typing landed in its field during the inner box";
        EXPECT_FALSE(afterInner.enabled) << "enabled when the inner box ended, the outer one still up";
        EXPECT_EQ(afterInner.pressed, 0) << "its button ran after the inner box, the outer one still up";
        EXPECT_EQ(afterInner.typed, "") << "typing landed in its field after the inner box";
        ASSERT_TRUE(late->window && button);
        EXPECT_TRUE(IsWindowEnabled(windowOf(late->window))) << "after the outer box";
        outwaitDoubleClick();
        w32RealClickAt(w32CentreOf(button));
        EXPECT_TRUE(runUntil([&] { return late->pressed == 1; })) << "after the outer box";
        late->window->close();
        drain();
    }
}

}  // namespace
