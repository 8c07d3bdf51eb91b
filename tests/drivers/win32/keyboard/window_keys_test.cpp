// Real keys (SendInput) under Wine for the key contract every build keeps
// (support/KeyContract.h): the keys typed at once after the shortcut that
// opens a window all reach the window they were typed for, across a panel
// the keys opened, and those typed at once after the key or click that ends
// a panel or an alert the user waited for; a menu item's shortcut, with
// Shift or without, runs its item once whatever view has the focus. The
// input goes to whichever window has
// the focus on the shared display, so this suite runs alone (see
// tests/CMakeLists.txt).
//
// Sections: keys · held keys · menu shortcuts.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/KeyContract.h"
#include "support/win32/W32AppFixture.h"
#include "support/win32/W32Input.h"
#include "support/win32/W32Watchdog.h"
#include "toolkit/core/JXAlert.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/text/JXTextField.h"

using jxtest::HeldKeyProgram;
using jxtest::MenuShortcutProgram;

namespace {

// ---- keys ---------------------------------------------------------------------------------------
// The inputs of one key of a row: a letter, "Return", "Escape", or "ctrl+" and a letter.
void addKey(std::vector<INPUT>& in, const std::string& k) {
    const bool ctrl = k.rfind("ctrl+", 0) == 0;
    const std::string name = ctrl ? k.substr(5) : k;
    const WORD vk = name == "Return"   ? WORD(VK_RETURN)
                    : name == "Escape" ? WORD(VK_ESCAPE)
                                       : WORD(std::toupper(static_cast<unsigned char>(name[0])));
    for (const INPUT& i : w32KeyChord(vk, false, ctrl)) in.push_back(i);
}

class W32KeyContracts : public W32AppFixture {
protected:
    void SetUp() override {
        W32AppFixture::SetUp();
        GetKeyboardState(savedKeys);
        setModifiers(false, false);
    }
    void TearDown() override {
        app->setMenuBar(nullptr);
        if (window) app->closeWindow(window);
        window = nullptr;
        SetKeyboardState(savedKeys);
        W32AppFixture::TearDown();
    }
    // A window holding `v` (added by `add`), in front with the focus in v.
    Ref<JXView> openWith(const std::function<Ref<JXView>(JXView*)>& add) {
        window = make<JXWindow>();
        Ref<JXView> root = make<JXView>();
        window->open("beneath", JXRect{40, 40, 320, 220}, root);
        app->addWindow(window);
        Ref<JXView> v = add(root);
        EXPECT_TRUE(window->makeFirstResponder(v));
        window->displayAll();
        EXPECT_TRUE(activate(hwnd(window->handle())));
        EXPECT_TRUE(runUntil([&] { return window->firstResponder() == v.get(); }));
        return v;
    }

    Ref<JXWindow> window;
    BYTE savedKeys[256] = {};
};

// ---- held keys ---------------------------------------------------------------------------------
// The button of `box` (a child at any depth) whose text, without its
// mnemonic's "&", is `title`.
HWND buttonTitled(HWND box, const std::string& title) {
    struct Find {
        std::wstring want;
        HWND found = nullptr;
    } find;
    for (char c : title) find.want += wchar_t(c);
    EnumChildWindows(
        box,
        [](HWND w, LPARAM p) -> BOOL {
            auto* f = reinterpret_cast<Find*>(p);
            wchar_t cls[32] = {}, text[64] = {};
            GetClassNameW(w, cls, 32);
            GetWindowTextW(w, text, 64);
            std::wstring shown;
            for (const wchar_t* t = text; *t; ++t)
                if (*t != L'&') shown += *t;
            if (_wcsicmp(cls, L"Button") == 0 && shown == f->want) {
                f->found = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&find));
    return find.found;
}

class W32HeldKeys : public W32KeyContracts, public ::testing::WithParamInterface<jxtest::HeldKeyRow> {
protected:
    void SetUp() override {
        W32KeyContracts::SetUp();
        wchar_t tmp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, tmp);
        folderW = std::wstring(tmp) + L"jx-held-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(folderW.c_str(), nullptr);
        HANDLE h = CreateFileW((folderW + L"\\notes").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
        char folder[MAX_PATH * 3] = {};
        WideCharToMultiByte(CP_UTF8, 0, folderW.c_str(), -1, folder, sizeof folder, nullptr, nullptr);
        HeldKeyProgram::folder = folder;
        HeldKeyProgram::runPanel = [](JXFilePanel* p) {
            // Ends a panel whose keys went astray by its close box.
            W32Watchdog dog(30000, [p] {
                if (JXWindow* w = p->window(); w && w->handle() > 0 && gW32Hwnds[w->handle()])
                    PostMessageW(gW32Hwnds[w->handle()], WM_CLOSE, 0, 0);
            });
            char* got = p->run("Open", HeldKeyProgram::folder.c_str());
            dog.stop();
            return got;
        };
        HeldKeyProgram::runAlert = [](JXAlert* a) {
            // Ends an alert whose keys went astray: Escape answers it as cancelled.
            W32Watchdog dog(30000, [ui = GetCurrentThreadId()] {
                if (HWND box = GetForegroundWindow(); box && GetWindowThreadProcessId(box, nullptr) == ui)
                    PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
            });
            const int32_t got = a->runModal();
            dog.stop();
            return got;
        };
        HeldKeyProgram::reset();
        app->setMenuBar(HeldKeyProgram::menu());
    }
    void TearDown() override {
        HeldKeyProgram::reset();
        std::free(gFileLastDir);
        gFileLastDir = nullptr;
        DeleteFileW((folderW + L"\\notes").c_str());
        RemoveDirectoryW(folderW.c_str());
        W32KeyContracts::TearDown();
    }
    std::wstring folderW;
};

TEST_P(W32HeldKeys, EveryKeyTypedWithTheShortcutReachesTheWindowItWasTypedFor) {
    const jxtest::HeldKeyRow& row = GetParam();
    Ref<JXView> beneath = openWith([](JXView* root) {
        Ref<JXTextField> f = make<JXTextField>();
        root->addSubview(f, JXRect{20, 20, 260, 28});
        return Ref<JXView>(f);
    });
    // The first burst, and the rest once the box it opened takes the keys:
    // its keys, up to a click, the click's title, and the keys after it.
    const size_t wait = row.waitBefore ? row.waitBefore : row.keys.size();
    std::vector<INPUT> in, rest, after;
    std::string click;
    addKey(in, "ctrl+o");
    for (size_t i = 0; i < row.keys.size(); ++i) {
        const std::string& k = row.keys[i];
        if (i < wait) addKey(in, k);
        else if (k.rfind("click:", 0) == 0) click = k.substr(6);
        else addKey(click.empty() ? rest : after, k);
    }
    addKey(!row.waitBefore ? in : click.empty() ? rest : after, "ctrl+m");
    w32SendKeys(in);
    // A box (the panel, an alert) holds the keyboard once it is the
    // foreground window, enabled while every window of the program's is
    // not: the loop that waits for it runs inside the burst's shortcut, so
    // another thread waits and types the rest.
    const HWND under = hwnd(window->handle());
    const DWORD ui = GetCurrentThreadId();
    std::atomic<bool> boxShown{false};
    std::thread later;
    if (row.waitBefore)
        later = std::thread([&] {
            for (const DWORD start = GetTickCount(); GetTickCount() - start < 30000; Sleep(20)) {
                const HWND fg = GetForegroundWindow();
                if (fg && fg != under && GetWindowThreadProcessId(fg, nullptr) == ui && IsWindowEnabled(fg) &&
                    !IsWindowEnabled(under)) {
                    boxShown = true;
                    break;
                }
            }
            // Typed either way: a box that never took the keys fails the row.
            w32SendKeys(rest);
            if (!click.empty()) {
                // The box names its buttons as it comes up: the one titled
                // may follow the box's taking the keyboard.
                HWND button = nullptr;
                for (const DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(20))
                    if ((button = buttonTitled(GetForegroundWindow(), click)) != nullptr) break;
                RECT r{};
                if (button && GetWindowRect(button, &r))
                    w32RealClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                else
                    ADD_FAILURE() << "no button " << click << " in the box";
                w32SendKeys(after);
            }
        });
    // Under Wine on a busy machine 1,000 keys take longer than one wait: the
    // waits go on while keys still arrive somewhere, until Mark ran.
    const auto arrived = [&] {
        size_t n = std::strlen(static_cast<JXTextField*>(beneath.get())->text()) + HeldKeyProgram::answered.size();
        for (auto& [w, t] : HeldKeyProgram::opened) {
            t->pull();
            n += str(t->text().get()).size();
        }
        return n;
    };
    for (size_t seen = arrived(); !runUntil([] { return HeldKeyProgram::marks > 0; });) {
        const size_t now = arrived();
        if (now == seen) break;
        seen = now;
    }
    EXPECT_GT(HeldKeyProgram::marks, 0) << "Mark never ran: a key before it went astray";
    if (later.joinable()) later.join();
    if (row.waitBefore) {
        EXPECT_TRUE(boxShown) << "the box the first keys opened never took the keys";
    }
    HeldKeyProgram::expectRow(row, static_cast<JXTextField*>(beneath.get())->text());
}

INSTANTIATE_TEST_SUITE_P(Rows, W32HeldKeys, ::testing::ValuesIn(jxtest::heldKeyRows()),
                         jxtest::heldKeyRowName);

// ---- menu shortcuts -----------------------------------------------------------------------------
class W32MenuShortcutFocus : public W32KeyContracts, public ::testing::WithParamInterface<jxtest::FocusedKind> {};

TEST_P(W32MenuShortcutFocus, EveryChordRunsItsItemOnceAndLeavesTheViewAsItWas) {
    const jxtest::FocusedKind k = GetParam();
    app->setMenuBar(MenuShortcutProgram::menu());
    Ref<JXView> v = openWith([k](JXView* root) { return MenuShortcutProgram::addFocused(k, root); });
    for (const jxtest::ShortcutChord& c : jxtest::kShortcutChords) {
        MenuShortcutProgram::reset();
        // The key that types the chord's character without Shift on the layout.
        const WORD vk = WORD(LOBYTE(VkKeyScanW(wchar_t(c.key))));
        std::vector<INPUT> in = w32KeyChord(vk, c.shift, true);
        for (const INPUT& i : w32KeyChord('M', false, true)) in.push_back(i);
        w32SendKeys(in);
        EXPECT_TRUE(runUntil([] { return MenuShortcutProgram::marks > 0; })) << "Mark after " << c.what << " never ran";
        MenuShortcutProgram::expectChord(c, k, v);
    }
}

INSTANTIATE_TEST_SUITE_P(Views, W32MenuShortcutFocus, ::testing::ValuesIn(jxtest::kFocusedKinds),
                         jxtest::focusedKindName);

}  // namespace
