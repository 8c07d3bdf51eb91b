// A menu bar set again and again under Wine, as a document editor keeps its
// Window menu current: the bar replaced is destroyed (its handle no longer a
// menu), the driver keeps only the shown bar, every window shows the new bar
// past the number of menus a process may hold, and only the new bar's items
// and keys run; a bar replaced while a menu is open goes once it closes.
//
// Sections: fixture · many bars · from the bar's own item · with a menu open.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/EditorMenuBar.h"
#include "support/win32/W32Fixture.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXMenu.h"

namespace {

// ---- fixture ------------------------------------------------------------------------------
std::vector<std::string>& gChosen = jxtest::chosenItems();
void chosen(JXMenuItem* it) { jxtest::noteChosenItem(it); }
using jxtest::editorBar;

std::wstring itemText(HMENU m, UINT pos) {
    wchar_t buf[128] = {};
    GetMenuStringW(m, pos, buf, 128, MF_BYPOSITION);
    return buf;
}

class W32MenuBars : public W32Fixture {
protected:
    void SetUp() override {
        W32Fixture::SetUp();
        gChosen.clear();
        win = openWindow(300, 200, 30, 30);
        app = make<JXApplication>();
    }
    void TearDown() override {
        if (app) app->setMenuBar(nullptr);
        setModifiers(false, false);
        app = nullptr;
        W32Fixture::TearDown();
    }
    // Runs what is queued through the driver and the application, as the run loop does.
    void pumpApp() {
        auto ev = make<JXEvent>();
        MSG m;
        for (int guard = 0; guard < 2000 && PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE); ++guard) {
            d->nextEvent(1000, ev.get());
            app->dispatchEvent(ev.get());
        }
    }
    // Ctrl + key as the window takes it; what ran is in gChosen.
    void ctrlKey(UINT vk) {
        setModifiers(true, false);
        PostMessageW(hwnd(win), WM_KEYDOWN, vk, 1);
        PostMessageW(hwnd(win), WM_KEYUP, vk, 0xC0000001);
        pumpApp();
        setModifiers(false, false);
    }
    // Pumps until cond holds or 20 s passed.
    bool pumpUntil(const std::function<bool()>& cond) {
        const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!cond()) {
            if (std::chrono::steady_clock::now() > due) return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            pumpApp();
        }
        return true;
    }
    HMENU shown() const { return static_cast<HMENU>(app->menuBar() ? app->menuBar()->tree() : nullptr); }
    Ref<JXApplication> app;
    int32_t win = 0;
};

// ---- many bars ----------------------------------------------------------------------------------
// Bars set one after another, with a second window opened and closed now and
// then: each replaced bar's handle is no longer a menu and the driver keeps
// the shown bar alone; the process's USER objects stay as they were; the last
// bar shows on every window with its items, and runs its keys, while the
// first bar's key runs nothing.
TEST_F(W32MenuBars, ReplacedBarsAreDestroyedAndTheLastStillShows) {
    {
        const int rounds = 2000;
        SCOPED_TRACE(std::to_string(rounds) + " bars");
        app->setMenuBar(editorBar({"a.txt"}, JXMenuItem::Action(&chosen), true));
        pumpApp();
        const DWORD userBefore = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
        const DWORD gdiBefore = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
        int32_t other = 0;
        for (int round = 1; round <= rounds; ++round) {
            if (round % 250 == 0) {
                if (!other) {
                    other = openWindow(200, 100, 400, 60);
                    ASSERT_EQ(GetMenu(hwnd(other)), shown()) << round;
                } else {
                    d->windowDestroy(other);
                    other = 0;
                }
            }
            HMENU before = shown();
            app->setMenuBar(editorBar({"doc " + std::to_string(round)}));
            ASSERT_FALSE(IsMenu(before)) << "round " << round;
            ASSERT_EQ(w32MenuBarsKept(), 1) << "round " << round;
            ASSERT_EQ(GetMenu(hwnd(win)), shown()) << "round " << round;
            if (round % 100 == 0) pumpApp();
        }
        if (other) d->windowDestroy(other);
        pumpApp();
        // Wine answers 0 for both: these bite on Windows itself.
        EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), userBefore);
        EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), gdiBefore);
        HMENU last = shown();
        ASSERT_TRUE(IsMenu(last));
        ASSERT_EQ(GetMenu(hwnd(win)), last);
        HMENU window = GetSubMenu(last, 0);
        ASSERT_EQ(GetMenuItemCount(window), 2);
        EXPECT_EQ(itemText(window, 0), L"doc " + std::to_wstring(rounds));
        EXPECT_EQ(itemText(window, 1), L"Cycle\tCtrl+E");
        const int32_t later = openWindow(200, 100, 400, 60);
        EXPECT_EQ(GetMenu(hwnd(later)), last);
        d->windowDestroy(later);
        gChosen.clear();
        ctrlKey('W');  // the first bar's Close All: nothing now
        ctrlKey('E');
        ctrlKey('N');
        EXPECT_EQ(gChosen, (std::vector<std::string>{"Cycle", "New"}));
    }
}

// 17,000 bars go past the number of menus Wine lets a process hold at once
// (about 16,000; Windows allows 10,000 USER objects a process), after which
// bars left alive made a window lose its bar and no menu could be made. Set
// with no window open (a window showing each bar costs Wine about 10 ms a
// bar); a window opened then shows the last.
TEST_F(W32MenuBars, BarsPastTheMenusAProcessMayHoldStillShow) {
    d->windowDestroy(win);
    win = 0;
    app->setMenuBar(editorBar({"a.txt"}));
    for (int round = 1; round <= 17000; ++round) {
        HMENU before = shown();
        app->setMenuBar(editorBar({"doc " + std::to_string(round)}));
        ASSERT_TRUE(shown()) << "round " << round;
        ASSERT_FALSE(IsMenu(before)) << "round " << round;
    }
    ASSERT_EQ(w32MenuBarsKept(), 1);
    win = openWindow(300, 200, 30, 30);
    HMENU last = shown();
    ASSERT_EQ(GetMenu(hwnd(win)), last);
    ASSERT_EQ(GetMenuItemCount(GetSubMenu(last, 0)), 2);
    EXPECT_EQ(itemText(GetSubMenu(last, 0), 0), L"doc 17000");
    ctrlKey('E');
    EXPECT_EQ(gChosen, (std::vector<std::string>{"Cycle"}));
}

// ---- from the bar's own item ------------------------------------------------------------------------
// Cycle replaces the bar it belongs to, chosen in the open menu (the menu's
// own loop, from the keyboard) and by its key: each time the old bar is gone
// once the choice is done, and the new bar's Cycle is the one that runs next.
struct SelfReplacing {
    static inline JXApplication* app = nullptr;
    static inline int docs = 1;
};
void cycleAndReplace(JXMenuItem* it) {
    gChosen.push_back(it->title());
    ++SelfReplacing::docs;
    std::vector<std::string> docs;
    for (int i = 0; i < SelfReplacing::docs; ++i) docs.push_back("doc " + std::to_string(i));
    SelfReplacing::app->setMenuBar(editorBar(docs, JXMenuItem::Action(&cycleAndReplace)));
}

TEST_F(W32MenuBars, ABarReplacedFromItsOwnItemGoesOnceTheChoiceIsDone) {
    SelfReplacing::app = app.get();
    SelfReplacing::docs = 1;
    app->setMenuBar(editorBar({"doc 0"}, JXMenuItem::Action(&cycleAndReplace)));
    for (int round = 1; round <= 6; ++round) {
        SCOPED_TRACE(round);
        HMENU before = shown();
        const int docs = SelfReplacing::docs;
        if (round % 2) {
            // F10's command opens the first title; Up from its first item
            // wraps to the last, Cycle. The keys wait for the menu's own loop.
            for (UINT k : {VK_DOWN, VK_UP, VK_RETURN}) {
                PostMessageW(hwnd(win), WM_KEYDOWN, k, 1);
                PostMessageW(hwnd(win), WM_KEYUP, k, 0xC0000001);
            }
            SendMessageW(hwnd(win), WM_SYSCOMMAND, SC_KEYMENU, 0);
            pumpApp();
        } else {
            ctrlKey('E');
        }
        ASSERT_EQ(SelfReplacing::docs, docs + 1);
        ASSERT_EQ(gChosen.back(), "Cycle");
        EXPECT_TRUE(pumpUntil([&] { return !IsMenu(before) && w32MenuBarsKept() == 1; }));
        EXPECT_EQ(GetMenu(hwnd(win)), shown());
        EXPECT_EQ(GetMenuItemCount(GetSubMenu(shown(), 0)), docs + 2);
    }
}

// ---- with a menu open ---------------------------------------------------------------------------------
// A timer replaces the bar while the user has the old bar's menu open: the
// old bar stays while the menu's loop tracks it, the window shows the new
// one, and once the menu closes the old bar goes.
struct OpenMenuReplace {
    static inline JXApplication* app = nullptr;
    static inline HMENU old = nullptr;
    static inline bool oldAliveWhileOpen = false;
    static inline bool tracking = false;
    static inline int32_t keptWhileOpen = 0;
    static inline int fired = 0;
};
void CALLBACK replaceWhileOpen(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    ++OpenMenuReplace::fired;
    GUITHREADINFO gti{};
    gti.cbSize = sizeof gti;
    OpenMenuReplace::tracking = GetGUIThreadInfo(GetCurrentThreadId(), &gti) && (gti.flags & GUI_INMENUMODE);
    OpenMenuReplace::app->setMenuBar(editorBar({"from the timer"}));
    OpenMenuReplace::oldAliveWhileOpen = IsMenu(OpenMenuReplace::old) != 0;
    OpenMenuReplace::keptWhileOpen = w32MenuBarsKept();
    EndMenu();
}

TEST_F(W32MenuBars, ABarReplacedWhileItsMenuIsOpenGoesOnceTheMenuCloses) {
    OpenMenuReplace::app = app.get();
    OpenMenuReplace::fired = 0;
    app->setMenuBar(editorBar({"a.txt", "b.txt"}));
    OpenMenuReplace::old = shown();
    SetTimer(nullptr, 0, 200, &replaceWhileOpen);
    // The menu's own loop runs until the timer ends it.
    SendMessageW(hwnd(win), WM_SYSCOMMAND, SC_KEYMENU, 0);
    ASSERT_TRUE(pumpUntil([] { return OpenMenuReplace::fired == 1; }));
    EXPECT_TRUE(OpenMenuReplace::tracking) << "the timer fired inside the menu's loop";
    EXPECT_TRUE(OpenMenuReplace::oldAliveWhileOpen);
    EXPECT_EQ(OpenMenuReplace::keptWhileOpen, 2);
    EXPECT_TRUE(pumpUntil([] { return !IsMenu(OpenMenuReplace::old) && w32MenuBarsKept() == 1; }));
    EXPECT_EQ(GetMenu(hwnd(win)), shown());
    EXPECT_EQ(itemText(GetSubMenu(shown(), 0), 0), L"from the timer");
    ctrlKey('E');
    EXPECT_EQ(gChosen, (std::vector<std::string>{"Cycle"}));
}

}  // namespace
