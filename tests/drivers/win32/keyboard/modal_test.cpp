// Alerts and dialogs of the Windows driver are modal to the application under
// Wine: the window the user works in owns the box, every toolkit window is
// disabled while it is up, so a real click (SendInput) on another window's
// button runs nothing, and all are enabled again afterwards. Real mouse and
// keyboard input go to the shared display, so the suite runs alone (see
// tests/CMakeLists.txt).
//
// Sections: fixture · owners and disabled windows · a real click during an
// alert · what an alert answers.
#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "drivers/win32/JXWin32Services.h"
#include "support/AlertAnswers.h"
#include "support/win32/W32Fixture.h"
#include "support/win32/W32InnerBox.h"
#include "support/win32/W32Input.h"
#include "support/win32/W32Watchdog.h"
#include "toolkit/core/JXAlert.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXViewTree.h"

namespace {

// ---- fixture ---------------------------------------------------------------------------------
// The buttons a box shows, left to right.
std::vector<HWND> buttonsLeftToRight(HWND box) {
    std::vector<std::pair<LONG, HWND>> placed;
    for (HWND ch = GetWindow(box, GW_CHILD); ch; ch = GetWindow(ch, GW_HWNDNEXT)) {
        if (_wcsicmp(w32Class(ch).c_str(), L"Button") != 0 || !IsWindowVisible(ch)) continue;
        RECT r{};
        GetWindowRect(ch, &r);
        placed.push_back({r.left, ch});
    }
    std::sort(placed.begin(), placed.end());
    std::vector<HWND> buttons;
    for (const auto& b : placed) buttons.push_back(b.second);
    return buttons;
}

// What a helper saw while a box was up.
struct ModalSeen {
    bool found = false;
    HWND owner = nullptr;
    bool firstEnabled = true, secondEnabled = true;
};

// The file dialog's hook: notes the owner and the windows' states once the
// dialog is up, then cancels it.
ModalSeen gDialogSeen;
HWND gFirst = nullptr, gSecond = nullptr;
constexpr UINT kLook = WM_APP + 0x4B;
UINT_PTR CALLBACK lookingHook(HWND hwnd, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) {
        PostMessageW(hwnd, kLook, 0, 0);
        return TRUE;
    }
    if (msg == kLook) {
        HWND dlg = GetParent(hwnd);  // an explorer-style dialog hooks a child
        gDialogSeen.found = true;
        gDialogSeen.owner = GetWindow(dlg, GW_OWNER);
        gDialogSeen.firstEnabled = IsWindowEnabled(gFirst) != 0;
        gDialogSeen.secondEnabled = IsWindowEnabled(gSecond) != 0;
        PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
    }
    return 0;
}

class Clicks : public Object {
public:
    std::atomic<int> n{0};  // read by the helper too
    void onClick(JXControl*) { ++n; }
};

class W32ModalTest : public W32Fixture {
protected:
    void SetUp() override {
        W32Fixture::SetUp();
        first = openWindow(300, 200, 20, 20);
        second = openWindow(300, 200, 900, 40);
        gFirst = hwnd(first);
        gSecond = hwnd(second);
    }
    void TearDown() override {
        gW32TestDialogHook = nullptr;
        W32Fixture::TearDown();
    }
    // Makes `win` the active window and waits until it is.
    void activate(int32_t win) {
        SetForegroundWindow(hwnd(win));
        SetActiveWindow(hwnd(win));
        for (int k = 0; k < 500 && GetActiveWindow() != hwnd(win); ++k) {
            drain();
            Sleep(2);
        }
        ASSERT_EQ(GetActiveWindow(), hwnd(win));
    }
    // Runs an alert while a helper finds it, notes its owner and the windows'
    // states, runs `during` and then presses its button.
    int32_t alertWhile(ModalSeen* seen, const std::function<void(HWND box)>& during = {}) {
        const DWORD ui = GetCurrentThreadId();
        std::thread helper([&] {
            HWND box = w32AwaitShownWindow(ui, L"Alert");
            if (!box) return;
            seen->found = true;
            seen->owner = GetWindow(box, GW_OWNER);
            seen->firstEnabled = IsWindowEnabled(gFirst) != 0;
            seen->secondEnabled = IsWindowEnabled(gSecond) != 0;
            if (during) during(box);
            // Still up (the real keys did not end it): ended here, so a
            // failure cannot hang the suite.
            if (IsWindow(box)) PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        const int32_t r = d->alertRun(0, "Wait", "", 1);
        helper.join();
        return r;
    }
    int32_t first = 0, second = 0;
};

// ---- owners and disabled windows ---------------------------------------------------------------
// Whichever window the user works in owns the box, and both are disabled
// while it is up; afterwards both take input again.
TEST_F(W32ModalTest, BoxesAreOwnedByTheActiveWindowAndDisableEveryWindow) {
    const struct {
        const char* what;
        bool alert;
        bool secondActive;
    } cases[] = {
        {"alert, first window active", true, false},
        {"alert, second window active", true, true},
        {"save dialog, first window active", false, false},
        {"save dialog, second window active", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        activate(c.secondActive ? second : first);
        ModalSeen seen;
        if (c.alert) {
            EXPECT_EQ(alertWhile(&seen), 1);
        } else {
            gDialogSeen = ModalSeen{};
            gW32TestDialogHook = &lookingHook;
            char out[260] = {};
            EXPECT_EQ(d->fileSave("Save", nullptr, "a.txt", out, sizeof out), 0);
            gW32TestDialogHook = nullptr;
            seen = gDialogSeen;
        }
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(seen.owner, c.secondActive ? gSecond : gFirst);
        EXPECT_FALSE(seen.firstEnabled);
        EXPECT_FALSE(seen.secondEnabled);
        EXPECT_TRUE(IsWindowEnabled(gFirst));
        EXPECT_TRUE(IsWindowEnabled(gSecond));
    }
}

// ---- a real click during an alert ----------------------------------------------------------------
// A real click on another window's button runs its action, except while an
// alert is up: then it runs nothing, during the alert or after it. The box
// is ended by a real Return, which the system delivers after the click.
TEST_F(W32ModalTest, RealClickOnAnotherWindowDuringAnAlertRunsNothing) {
    auto clicks = make<Clicks>();
    auto tree = make<JXViewTree>();
    auto root = make<JXView>();
    root->attachTo(tree, JXRect{0, 0, 300, 200});
    auto button = make<JXButton>();
    button->setTitle("Press");
    button->setAction(JXControl::Action(clicks.get(), &Clicks::onClick));
    root->addSubview(button.get(), JXRect{20, 20, 120, 30});
    d->realizeTree(second, tree->objects());
    HWND native = controlOf(tree->objects(), button->index());
    ASSERT_TRUE(native);
    RECT r{};
    GetWindowRect(native, &r);
    const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};

    // Without an alert the same click runs the action: the click lands.
    activate(first);
    w32RealClickAt(centre);
    for (int k = 0; k < 1000 && clicks->n == 0; ++k) {
        drain();
        if (clicks->n == 0) Sleep(5);
    }
    ASSERT_EQ(clicks->n, 1);
    // Far apart in time from the next click, so the two are not one double click.
    const DWORD at = GetTickCount();
    while (GetTickCount() - at <= GetDoubleClickTime()) {
        drain();
        Sleep(10);
    }

    activate(first);
    clicks->n = 0;
    ModalSeen seen;
    int during = -1;
    alertWhile(&seen, [&](HWND box) {
        w32RealClickAt(centre);
        w32RealKey(VK_RETURN);
        for (int k = 0; k < 1000 && IsWindow(box); ++k) Sleep(5);
        during = clicks->n;
    });
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(during, 0) << "the click ran the action inside the alert";
    drain();
    EXPECT_EQ(clicks->n, 0);
    EXPECT_TRUE(IsWindowEnabled(gFirst));
    EXPECT_TRUE(IsWindowEnabled(gSecond));
}

// ---- what an alert answers ---------------------------------------------------------------------
// The shared cases of one to six buttons: each button shows its own title, in
// the order the program added them; a real click on one answers it, and a
// real Escape or the close box answers the last. A click that goes astray
// leaves the box up: the watchdog cancels it and the case fails in seconds.
TEST_F(W32ModalTest, AlertsOfOneToSixButtonsAnswerWhatTheUserChose) {
    const DWORD ui = GetCurrentThreadId();
    DWORD lastClick = 0;
    for (const jxtest::AlertAnswerCase& c : jxtest::alertAnswerCases()) {
        SCOPED_TRACE(c.name);
        activate(first);
        std::vector<std::wstring> shown;
        W32Watchdog dog(20000, [ui] { w32CancelBoxes(ui, L"Alert"); });
        std::thread helper([&] {
            HWND box = w32AwaitShownWindow(ui, L"Alert");
            if (!box) return dog.fire("no box");
            const std::vector<HWND> buttons = buttonsLeftToRight(box);
            for (HWND b : buttons) shown.push_back(w32TitleNoWait(b));
            if (c.act == jxtest::AlertAct::press) {
                if (c.button > int32_t(buttons.size())) return dog.fire("the button is not offered");
                const HWND b = buttons[size_t(c.button - 1)];
                const POINT at = w32CentreOf(b);
                if (!w32WaitUntil([&] { return WindowFromPoint(at) == b && IsWindowEnabled(b); }))
                    return dog.fire("the button never came up under the pointer");
                // A click near the last one within the double-click time would be its second click.
                while (lastClick && GetTickCount() - lastClick <= GetDoubleClickTime()) Sleep(10);
                w32RealClickAt(at);
                lastClick = GetTickCount();
            } else if (c.act == jxtest::AlertAct::escape) {
                if (!w32WaitUntil([&] { return GetForegroundWindow() == box; }))
                    return dog.fire("the box never took the keyboard");
                w32RealKey(VK_ESCAPE);
            } else {
                PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);  // what its close box sends
            }
            if (!w32WaitUntil([&] { return !IsWindow(box); })) dog.fire("the box stayed up");
        });
        Ref<JXAlert> alert = make<JXAlert>();
        alert->addLine("Replace the files?");
        for (const std::string& t : c.titles()) alert->addButton(t.c_str());
        const int32_t answer = alert->runModal();
        helper.join();
        dog.stop();
        EXPECT_FALSE(dog.fired()) << dog.why();
        std::vector<std::wstring> want;
        for (const std::string& t : c.titles()) want.push_back(std::wstring(t.begin(), t.end()));
        EXPECT_EQ(shown, want);
        EXPECT_EQ(answer, c.answer);
    }
}

// The shared title cases: each button shows its title as written (the text
// a button draws, "&&" shown as "&" and a single "&" marking the letter
// after it), the letters after the marks, alone and with Alt, answer
// nothing, and the key after them answers the case's button. The keys come
// in order after the strays: a stray that answered would leave a wrong answer.
std::wstring shownTitle(const std::wstring& text) {
    std::wstring shown;
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] == L'&' && k + 1 < text.size()) ++k;
        shown += text[k];
    }
    return shown;
}

TEST_F(W32ModalTest, AlertButtonsShowTheirTitlesAsWrittenAndOnlyTheAnswerAnswers) {
    const DWORD ui = GetCurrentThreadId();
    for (const jxtest::AlertTitleCase& c : jxtest::alertTitleCases()) {
        SCOPED_TRACE(c.name);
        activate(first);
        std::vector<std::wstring> shown;
        W32Watchdog dog(20000, [ui] { w32CancelBoxes(ui, L"Alert"); });
        std::thread helper([&] {
            HWND box = w32AwaitShownWindow(ui, L"Alert");
            if (!box) return dog.fire("no box");
            const std::vector<HWND> buttons = buttonsLeftToRight(box);
            for (HWND b : buttons) shown.push_back(shownTitle(w32TitleNoWait(b)));
            if (!w32WaitUntil([&] { return GetForegroundWindow() == box; }))
                return dog.fire("the box never took the keyboard");
            std::vector<INPUT> in;
            for (const std::string& k : c.strays) {
                const bool alt = k.rfind("alt+", 0) == 0;
                const WORD vk = WORD(std::toupper(static_cast<unsigned char>(k.back())));
                if (alt) in.push_back(w32KeyInput(VK_MENU, false));
                in.push_back(w32KeyInput(vk, false));
                in.push_back(w32KeyInput(vk, true));
                if (alt) in.push_back(w32KeyInput(VK_MENU, true));
            }
            const WORD answer = c.answerKey == "space" ? WORD(VK_SPACE) : WORD(VK_ESCAPE);
            in.push_back(w32KeyInput(answer, false));
            in.push_back(w32KeyInput(answer, true));
            w32SendKeys(in);
            if (!w32WaitUntil([&] { return !IsWindow(box); })) dog.fire("the box stayed up");
        });
        Ref<JXAlert> alert = make<JXAlert>();
        alert->addLine("Close the report?");
        for (const std::string& t : c.titles) alert->addButton(t.c_str());
        alert->defaultButton = c.defaultButton;
        const int32_t answer = alert->runModal();
        helper.join();
        dog.stop();
        EXPECT_FALSE(dog.fired()) << dog.why();
        std::vector<std::wstring> want;
        for (const std::string& t : c.titles) want.push_back(std::wstring(t.begin(), t.end()));
        EXPECT_EQ(shown, want);
        EXPECT_EQ(answer, c.answer);
    }
}

// A push button, a check box and a radio button titled with an "&" show it
// as written.
TEST_F(W32ModalTest, ButtonsShowAnAmpersandAsWritten) {
    auto tree = make<JXViewTree>();
    auto root = make<JXView>();
    root->attachTo(tree, JXRect{0, 0, 300, 200});
    auto push = make<JXButton>();
    push->setTitle("R&D");
    root->addSubview(push.get(), JXRect{20, 20, 120, 30});
    d->realizeTree(second, tree->objects());
    HWND native = controlOf(tree->objects(), push->index());
    ASSERT_TRUE(native);
    EXPECT_EQ(shownTitle(w32TitleNoWait(native)), L"R&D");
    push->setTitle("Save & Close");
    d->realizeTree(second, tree->objects());
    EXPECT_EQ(shownTitle(w32TitleNoWait(controlOf(tree->objects(), push->index()))), L"Save & Close");
}

// An alert over an alert, either of them the driver's own box of more buttons
// than the message box holds: while the inner one is up the outer one takes
// no input; a real Escape answers the inner one's last button, and the outer
// box then takes input again, its close box answering its own last.
TEST_F(W32ModalTest, AnAlertOverAnAlertOfManyButtonsAnswersEachItsOwnLast) {
    const struct {
        const char* what;
        int32_t outer, inner;  // buttons of each
    } cases[] = {{"six over two", 2, 6}, {"two over six", 6, 2}, {"five over four", 4, 5}};
    const DWORD ui = GetCurrentThreadId();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        activate(first);
        int32_t innerAnswer = 0;
        bool outerEnabledDuring = true, outerEnabledAfter = false;
        W32InnerBox innerBox([&] {
            Ref<JXAlert> a = make<JXAlert>();
            a->addLine("Inner");
            for (int32_t k = 0; k < c.inner; ++k) a->addButton(jxtest::kAlertTitles[k]);
            innerAnswer = a->runModal();
        });
        W32Watchdog dog(20000, [ui] { w32CancelBoxes(ui, L"Alert"); });
        std::thread helper([&] {
            HWND outer = w32AwaitShownWindow(ui, L"Alert");
            if (!outer) return dog.fire("no outer box");
            innerBox.outerUp();
            HWND inner = nullptr;
            if (!w32WaitUntil([&] { return (inner = w32OtherShownWindowTitled(ui, L"Alert", outer)) != nullptr; }))
                return dog.fire("no inner box");
            outerEnabledDuring = IsWindowEnabled(outer) != 0;
            if (!w32WaitUntil([&] { return GetForegroundWindow() == inner; })) return dog.fire("the inner box never took the keyboard");
            w32RealKey(VK_ESCAPE);
            if (!w32WaitUntil([&] { return !IsWindow(inner); })) return dog.fire("Escape did not end the inner box");
            if (!w32WaitUntil([&] { return IsWindowEnabled(outer) != 0; })) return dog.fire("the outer box stayed disabled");
            outerEnabledAfter = true;
            PostMessageW(outer, WM_SYSCOMMAND, SC_CLOSE, 0);
            if (!w32WaitUntil([&] { return !IsWindow(outer); })) dog.fire("the outer box stayed up");
        });
        Ref<JXAlert> a = make<JXAlert>();
        a->addLine("Outer");
        for (int32_t k = 0; k < c.outer; ++k) a->addButton(jxtest::kAlertTitles[k]);
        const int32_t outerAnswer = a->runModal();
        helper.join();
        dog.stop();
        innerBox.stop();
        EXPECT_FALSE(dog.fired()) << dog.why();
        EXPECT_FALSE(outerEnabledDuring) << "the outer box took input during the inner one";
        EXPECT_TRUE(outerEnabledAfter);
        EXPECT_EQ(innerAnswer, c.inner);
        EXPECT_EQ(outerAnswer, c.outer);
        EXPECT_TRUE(IsWindowEnabled(gFirst));
    }
}

}  // namespace
