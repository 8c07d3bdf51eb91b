// The toolkit's file panel on Windows, driven by real clicks and keys: its
// Delete and Rename act on exactly the name of the row the user chose or the
// name typed, one ending in a dot too, never on the plain twin beside it
// (Windows would cut the dot: "x." names "x").
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <thread>

#include "drivers/win32/JXWin32Services.h"
#include "support/ScriptedPanel.h"
#include "support/win32/W32Fixture.h"
#include "support/win32/W32Input.h"
#include "support/win32/W32Watchdog.h"
#include "toolkit/panels/JXFilePanel.h"

namespace {

// A whole path in the form Windows takes as it is.
std::wstring exactPath(const std::wstring& p) { return L"\\\\?\\" + p; }

bool writeExactly(const std::wstring& path, const std::string& bytes) {
    HANDLE f = CreateFileW(exactPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD n = 0;
    const bool ok = WriteFile(f, bytes.data(), DWORD(bytes.size()), &n, nullptr) && n == bytes.size();
    CloseHandle(f);
    return ok;
}

std::string readExactly(const std::wstring& path) {
    HANDLE f = CreateFileW(exactPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return "<missing>";
    std::string s(4096, '\0');
    DWORD n = 0;
    ReadFile(f, s.data(), DWORD(s.size()), &n, nullptr);
    CloseHandle(f);
    s.resize(n);
    return s;
}

// The visible button of that title among the window's children; null when none.
HWND buttonTitled(HWND window, const wchar_t* title) {
    return w32ChildWhere(window, [title](HWND w) {
        return IsWindowVisible(w) && _wcsicmp(w32Class(w).c_str(), L"Button") == 0 && w32TitleNoWait(w) == title;
    });
}

// The edit among the window's children that shows text; null when none. Its
// text is asked with a limit: the thread that owns it may be busy.
HWND editShowing(HWND window, const wchar_t* text) {
    return w32ChildWhere(window, [text](HWND w) {
        if (_wcsicmp(w32Class(w).c_str(), L"Edit") != 0) return false;
        wchar_t t[256] = {};
        DWORD_PTR got = 0;
        return SendMessageTimeoutW(w, WM_GETTEXT, 256, LPARAM(t), SMTO_BLOCK, 2000, &got) && std::wcscmp(t, text) == 0;
    });
}

class W32PanelNamesTest : public W32Fixture {
protected:
    void SetUp() override {
        W32Fixture::SetUp();
        std::free(gFileLastDir);
        gFileLastDir = nullptr;
        wchar_t base[MAX_PATH] = {}, made[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, base);
        GetTempFileNameW(base, L"jxn", 0, made);
        DeleteFileW(made);
        ASSERT_TRUE(CreateDirectoryW(made, nullptr));
        dir = made;
    }
    void TearDown() override {
        for (const wchar_t* name : {L"x.", L"x", L"a", L"b", L"b."}) DeleteFileW(exactPath(dir + L"\\" + name).c_str());
        RemoveDirectoryW(dir.c_str());
        std::free(gFileLastDir);
        gFileLastDir = nullptr;
        W32Fixture::TearDown();
    }
    std::wstring dir;
};

// Delete on the row "x." beside "x", confirmed, deletes "x."; Rename of "a"
// to "b." beside "b" makes "b." without asking to replace anything, and "b"
// stays.
TEST_F(W32PanelNamesTest, DeleteAndRenameActOnTheNameEndingInADot) {
    const DWORD ui = GetCurrentThreadId();
    ASSERT_TRUE(writeExactly(dir + L"\\x.", "odd"));
    ASSERT_TRUE(writeExactly(dir + L"\\x", "twin"));
    ASSERT_TRUE(writeExactly(dir + L"\\a", "from a"));
    ASSERT_TRUE(writeExactly(dir + L"\\b", "the user's b"));
    ASSERT_EQ(readExactly(dir + L"\\x."), "odd") << "the test's own file was not made under its name";

    Ref<jxtest::ScriptedPanel> panel = make<jxtest::ScriptedPanel>();
    std::atomic<int32_t> rowOfA{-1}, rowOfXDot{-1};
    std::atomic<bool> listed{false};
    panel->onTurn = [&] {
        for (int32_t i = 0; i < panel->count(); ++i) {
            const std::string name = panel->rowAt(i)->name();
            if (name == "a") rowOfA = i;
            if (name == "x.") rowOfXDot = i;
        }
        listed = true;
    };
    std::atomic<bool> askedToReplace{false};
    W32Watchdog dog(40000, [ui] {
        w32CloseShown(ui, L"Alert");
        w32CloseShown(ui, L"Files");
    });
    std::thread helper([&] {
        HWND p = w32AwaitShownWindow(ui, L"Files");
        if (!p || !w32WaitUntil([&] { return listed.load(); })) return dog.fire("the panel did not show its rows");
        if (rowOfXDot < 0 || rowOfA < 0 || rowOfA > rowOfXDot) return dog.fire("the rows are not the folder's");
        // In front, as a panel the user opened is: the keys typed go to it.
        SetForegroundWindow(p);
        if (!w32WaitUntil([p] { return GetForegroundWindow() == p; })) return dog.fire("the panel is not in front");
        auto rowAt = [p](int32_t row) {
            POINT at{10 + 150, 98 + row * FP_ROWH + FP_ROWH / 2};
            ClientToScreen(p, &at);
            return at;
        };
        // Delete on "x.", confirmed in the box.
        w32RealClickAt(rowAt(rowOfXDot));
        HWND del = buttonTitled(p, L"Delete");
        if (!del) return dog.fire("no Delete button");
        w32RealClickAt(w32CentreOf(del));
        HWND box = w32AwaitShownWindow(ui, L"Alert");
        HWND yes = box ? buttonTitled(box, L"Delete") : nullptr;
        if (!yes) return dog.fire("no question before the delete");
        w32RealClickAt(w32CentreOf(yes));
        const bool deleted = w32WaitUntil([&] {
            return GetFileAttributesW(exactPath(dir + L"\\x.").c_str()) == INVALID_FILE_ATTRIBUTES ||
                   GetFileAttributesW(exactPath(dir + L"\\x").c_str()) == INVALID_FILE_ATTRIBUTES;
        });
        if (!deleted) return dog.fire("nothing was deleted");
        // Rename "a" to the name typed, "b.". The row of "a" comes before
        // "x." and stays where it was.
        if (!w32WaitUntil([&] { return !w32ShownWindowTitled(ui, L"Alert"); })) return dog.fire("the box stays up");
        // The panel in front again once the box is gone, as the user's click
        // on it makes it (Wine's unmanaged windows are not activated by one).
        SetForegroundWindow(p);
        if (!w32WaitUntil([p] { return GetForegroundWindow() == p; })) return dog.fire("the panel is not in front");
        w32RealClickAt(rowAt(rowOfA));
        // The name field, once the click put the row's name there (the mask
        // and find fields are edits too).
        HWND edit = nullptr;
        w32WaitUntil([&] { return (edit = editShowing(p, L"a")) != nullptr; });
        HWND rename = buttonTitled(p, L"Rename");
        if (!edit || !rename) return dog.fire("no name field or Rename button");
        w32RealClickAt(w32CentreOf(edit));
        w32RealKey('A', false, true);
        w32RealType(L"b.");
        w32RealClickAt(w32CentreOf(rename));
        w32WaitUntil([&] {
            if (w32ShownWindowTitled(ui, L"Alert")) askedToReplace = true;
            return askedToReplace || GetFileAttributesW(exactPath(dir + L"\\b.").c_str()) != INVALID_FILE_ATTRIBUTES;
        });
        w32CancelBoxes(ui, L"Alert");
        w32CloseShown(ui, L"Files");
    });
    char* got = panel->run("Files", [&] {
        std::string s = w32ToUtf8(dir.c_str(), -1);
        for (char& c : s)
            if (c == '\\') c = '/';
        return s;
    }().c_str());
    helper.join();
    dog.stop();
    std::free(got);
    EXPECT_FALSE(dog.fired()) << dog.why();
    EXPECT_EQ(readExactly(dir + L"\\x."), "<missing>") << "the row chosen was not deleted";
    EXPECT_EQ(readExactly(dir + L"\\x"), "twin") << "its twin was deleted";
    EXPECT_FALSE(askedToReplace) << "the panel asked to replace \"b.\", which is not there";
    EXPECT_EQ(readExactly(dir + L"\\b."), "from a");
    EXPECT_EQ(readExactly(dir + L"\\a"), "<missing>");
    EXPECT_EQ(readExactly(dir + L"\\b"), "the user's b") << "the rename replaced \"b\"";
}

}  // namespace
