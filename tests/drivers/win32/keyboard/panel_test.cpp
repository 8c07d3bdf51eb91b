// The toolkit's file panel over an application window on the Windows driver
// under Wine, with real input (SendInput): while the panel runs, nothing in
// the window beneath takes a click (its native list, toolbar and button
// included), the panel stays above that window, which owns it, and the keys
// typed reach the panel (Escape cancels it). A helper thread gives the input
// while the panel's own loop runs on the test's thread; input-ordered marks
// (W32InputMark) tell it when what it sent was handled. Real input goes to
// the shared display, so the suite runs alone (see tests/CMakeLists.txt).
//
// Sections: fixture · the window beneath · keys in the panel.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/win32/W32AppFixture.h"
#include "support/win32/W32Input.h"
#include "support/win32/W32InputMark.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/controls/JXToolbar.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/panels/JXFilePanel.h"
#include "toolkit/views/JXTableView.h"

namespace {

// ---- fixture ---------------------------------------------------------------------------------
struct PanelRows : Object, JXTableDataSource {
    std::vector<std::string> names{"A", "B", "C"};
    int32_t numberOfRows(JXTableView*) override { return int32_t(names.size()); }
    const char* valueForCell(JXTableView*, int32_t row, int32_t) override { return names[size_t(row)].c_str(); }
};

class PanelBeneathFired : public Object {
public:
    std::atomic<int> toolbar{0}, button{0};
    void onToolbar(JXControl*) { ++toolbar; }
    void onButton(JXControl*) { ++button; }
};

// Whether a is above b in the stacking order of top-level windows.
bool stackedAbove(HWND a, HWND b) {
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w == a) return true;
        if (w == b) return false;
    }
    return false;
}

// The centre of a rectangle of a window's client area, on the screen.
POINT panelScreenCentre(HWND w, RECT r) {
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(w, &p);
    return p;
}

// An application with one document window to the right of where the panel
// opens: a toolbar with one item, a three-row native table and a button.
class W32PanelTest : public W32AppFixture {
protected:
    void SetUp() override {
        W32AppFixture::SetUp();
        std::free(gFileLastDir);
        gFileLastDir = nullptr;
        wchar_t tmp[MAX_PATH];
        GetTempPathW(MAX_PATH, tmp);
        dirW = std::wstring(tmp) + L"jx-panel-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(dirW.c_str(), nullptr);
        dir = std::string(dirW.begin(), dirW.end());  // the temporary folder's name is ASCII

        auto root = make<JXView>();
        root->attachTo(tree, JXRect{0, 0, 320, 300});
        toolbar = make<JXToolbar>();
        root->addSubview(toolbar.get(), JXRect{0, 0, 320, 36});
        toolbar->addItem("new", "New", 1, 60);
        toolbar->setAction(JXControl::Action(fired.get(), &PanelBeneathFired::onToolbar));
        table->addColumn("Documents", 180);
        table->setDataSource(rows.get());
        root->addSubview(table.get(), JXRect{10, 44, 200, 140});
        button->setTitle("Press");
        button->setAction(JXControl::Action(fired.get(), &PanelBeneathFired::onButton));
        root->addSubview(button.get(), JXRect{10, 200, 120, 30});
        table->reloadData();
        window->openWithTree("Documents", JXRect{660, 40, 320, 300}, tree);
        ASSERT_TRUE(window->isOpen());
        app->addWindow(window);
        main = hwnd(window->handle());
        list = controlOf(tree->objects(), table->index());
        tb = controlOf(tree->objects(), toolbar->index());
        press = controlOf(tree->objects(), button->index());
        ASSERT_TRUE(list && tb && press);
        ASSERT_TRUE(activate(main));
    }
    void TearDown() override {
        window->close();
        drain();
        std::free(gFileLastDir);
        gFileLastDir = nullptr;
        RemoveDirectoryW(dirW.c_str());
        W32AppFixture::TearDown();
    }

    POINT rowCentre(int32_t row) {
        RECT r{};
        r.left = LVIR_BOUNDS;
        SendMessageW(list, LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&r));
        return panelScreenCentre(list, r);
    }
    POINT centreOf(HWND w) {
        RECT r{};
        GetClientRect(w, &r);
        return panelScreenCentre(w, r);
    }
    int32_t selected() const {
        int32_t r = -1;
        return table->selectedRowList(&r, 1) == 1 ? r : -1;
    }

    // Runs a panel titled `title` through `run` while a helper thread waits
    // for the panel's window and hands it to `input`; a panel still up 20 s
    // after the helper ended is closed, so a fault fails instead of hanging.
    // Answers the chosen path ("" for none).
    std::string runWithInput(const wchar_t* title, const std::function<void(W32InputMark&, HWND panel)>& input,
                             const std::function<char*()>& run) {
        W32InputMark mark;
        EXPECT_TRUE(mark.hooked());
        const DWORD ui = GetCurrentThreadId();
        std::atomic<bool> ended{false};
        forced = false;
        std::thread t([&] {
            HWND shown = w32AwaitShownWindow(ui, title);
            if (shown) input(mark, shown);
            for (int k = 0; k < 4000 && !ended; ++k) Sleep(5);
            if (!ended) {
                forced = true;
                if (HWND p = w32ShownWindowTitled(ui, title)) PostMessageW(p, WM_CLOSE, 0, 0);
            }
        });
        char* got = run();
        ended = true;
        t.join();
        std::string out = got ? got : "";
        std::free(got);
        return out;
    }

    // Runs the save panel as the application's Save does (the name proposed
    // from the selected row) while `helper` gives the input, as runWithInput
    // runs it.
    std::string runSave(const std::function<void(W32InputMark&, DWORD ui)>& helper) {
        proposed = rows->names[size_t(selected() < 0 ? 0 : selected())] + ".txt";
        const DWORD ui = GetCurrentThreadId();
        Ref<JXFilePanel> panel;
        return runWithInput(
            L"Save document", [&](W32InputMark& mark, HWND) { helper(mark, ui); },
            [&] {
                panel = make<JXFilePanel>();
                return panel->runSave("Save document", dir.c_str(), proposed.c_str());
            });
    }

    // The open panel over the temporary folder, run as runSave runs the
    // save panel; `helper` gets the panel's window.
    std::string runOpen(const std::function<void(W32InputMark&, HWND panel)>& helper) {
        Ref<JXFilePanel> panel;
        std::string out = runWithInput(L"Open document", helper, [&] {
            panel = make<JXFilePanel>();
            return panel->run("Open document", dir.c_str());
        });
        for (char& c : out)
            if (c == '\\') c = '/';
        return out;
    }

    Ref<JXWindow> window = make<JXWindow>();
    Ref<JXViewTree> tree = make<JXViewTree>();
    Ref<JXTableView> table = make<JXTableView>();
    Ref<JXToolbar> toolbar;
    Ref<JXButton> button = make<JXButton>();
    Ref<PanelRows> rows = make<PanelRows>();
    Ref<PanelBeneathFired> fired = make<PanelBeneathFired>();
    HWND main = nullptr, list = nullptr, tb = nullptr, press = nullptr;
    std::wstring dirW;
    std::string dir, proposed;
    std::atomic<bool> forced{false};
};

// ---- the window beneath --------------------------------------------------------------------------
// Row A is selected and Save proposes A.txt; while the panel is up, real
// clicks on row C, the toolbar's item and the button beneath do nothing: the
// window beneath is disabled, owns the panel and stays below it. Return saves
// under A's name with A still selected, and the window takes input again.
TEST_F(W32PanelTest, ClicksOnTheWindowBeneathDoNothingAndThePanelStaysAbove) {
    w32RealClickAt(rowCentre(0));
    ASSERT_TRUE(runUntil([&] { return selected() == 0; }));

    struct Seen {
        bool marked = false;
        bool panelAbove = false, mainEnabled = true;
        HWND owner = nullptr, panel = nullptr;
        int32_t selectedDuring = -1;
    } seen;
    const POINT rowC = rowCentre(2), item = centreOf(tb), pressAt = centreOf(press);
    const std::string path = runSave([&](W32InputMark& mark, DWORD ui) {
        if (!mark.mark()) return;
        w32RealClickAt(rowC);
        w32RealClickAt(item);
        w32RealClickAt(pressAt);
        seen.marked = mark.mark([&] {
            seen.panel = w32ShownWindowTitled(ui, L"Save document");
            seen.panelAbove = stackedAbove(seen.panel, main);
            seen.mainEnabled = IsWindowEnabled(main) != 0;
            seen.owner = GetWindow(seen.panel, GW_OWNER);
            seen.selectedDuring = selected();
        });
        w32RealKey(VK_RETURN);
    });
    ASSERT_TRUE(seen.marked);
    EXPECT_TRUE(seen.panelAbove) << "the click raised the window beneath over the panel";
    EXPECT_FALSE(seen.mainEnabled);
    EXPECT_EQ(seen.owner, main);
    EXPECT_EQ(seen.selectedDuring, 0);
    EXPECT_FALSE(forced) << "the panel did not take Return";
    // The document written is the one the name was proposed for.
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(proposed, "A.txt");
    std::string want = dir + "/A.txt";
    for (char& c : want)
        if (c == '\\') c = '/';
    std::string got = path;
    for (char& c : got)
        if (c == '\\') c = '/';
    EXPECT_EQ(got, want);
    EXPECT_EQ(fired->toolbar, 0);
    EXPECT_EQ(fired->button, 0);
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_EQ(GetWindow(main, GW_OWNER), nullptr);
}

// ---- keys in the panel -------------------------------------------------------------------------------
// Escape cancels the panel, with the focus in its name field or on the panel
// itself; text typed while the panel has the focus reaches its name field.
TEST_F(W32PanelTest, EscapeCancelsAndTypingReachesTheNameField) {
    const struct {
        const char* what;
        bool focusOnPanel;
    } cases[] = {{"focus in the name field", false}, {"focus on the panel", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring typed;
        bool marked = false;
        const std::string path = runSave([&](W32InputMark& mark, DWORD ui) {
            if (!mark.mark([&] {
                    HWND p = w32ShownWindowTitled(ui, L"Save document");
                    SetFocus(c.focusOnPanel ? p : GetFocus());
                }))
                return;
            w32RealType(L"zq");
            marked = mark.mark([&] {
                HWND p = w32ShownWindowTitled(ui, L"Save document");
                HWND edit = w32ChildWhere(p, [](HWND w) {
                    return _wcsicmp(w32Class(w).c_str(), L"Edit") == 0 && w32Text(w).find(L"zq") != std::wstring::npos;
                });
                if (edit) typed = w32Text(edit);
            });
            w32RealKey(VK_ESCAPE);
        });
        EXPECT_TRUE(marked);
        EXPECT_NE(typed.find(L"zq"), std::wstring::npos) << "the typing never reached the name field";
        EXPECT_EQ(path, "");
        EXPECT_FALSE(forced) << "Escape did not cancel the panel";
        drain();
    }
}

// A name typed as the save panel opens takes the place of the proposed one,
// which opens selected: at once, 40 ms and 400 ms after the panel shows.
TEST_F(W32PanelTest, ANameTypedAsThePanelOpensReplacesTheProposedName) {
    w32RealClickAt(rowCentre(0));
    ASSERT_TRUE(runUntil([&] { return selected() == 0; }));
    for (int delayMs : {0, 40, 400}) {
        SCOPED_TRACE("typed " + std::to_string(delayMs) + " ms after the panel showed");
        const std::string path = runSave([&](W32InputMark&, DWORD) {
            if (delayMs) Sleep(DWORD(delayMs));
            w32RealType(L"new");
            w32RealKey(VK_RETURN);
        });
        EXPECT_EQ(proposed, "A.txt");
        EXPECT_FALSE(forced) << "the panel did not take Return";
        std::string got = path;
        for (char& c : got)
            if (c == '\\') c = '/';
        std::string want = dir + "/new";
        for (char& c : want)
            if (c == '\\') c = '/';
        EXPECT_EQ(got, want);
        drain();
    }
}

// The open panel's name field with real typing and Return: a name of a file
// in the folder shown opens it, a whole path typed over a selected row's
// name opens that path, a name of nothing leaves the panel open (Escape then
// cancels it).
TEST_F(W32PanelTest, ReturnInTheOpenPanelsNameFieldOpensATypedNameOrWholePath) {
    const std::wstring sub = dirW + L"\\sub";
    ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
    for (const std::wstring& f : {dirW + L"\\beta.dat", sub + L"\\inner.txt"}) {
        HANDLE h = CreateFileW(f.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
    }
    std::string base = dir;
    for (char& c : base)
        if (c == '\\') c = '/';
    const std::wstring whole = sub + L"\\inner.txt";
    const struct Case {
        const char* what;
        bool selectRow;  // click the row of beta.dat first
        std::wstring typed;
        std::string chosen;  // "": the panel stays open
    } cases[] = {
        {"a name, no row selected", false, L"beta.dat", base + "/beta.dat"},
        {"a whole path over the selected row's name", true, whole, base + "/sub/inner.txt"},
        {"a name of nothing", false, L"missing.txt", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool open = false, rowSelected = !c.selectRow;
        const std::string path = runOpen([&](W32InputMark& mark, HWND panel) {
            if (!mark.mark()) return;
            auto at = [&](int x, int y) {
                POINT p{x, y};
                ClientToScreen(panel, &p);
                return p;
            };
            if (c.selectRow) {
                // Rows: "..", "sub", "beta.dat".
                w32RealClickAt(at(10 + 150, 98 + 2 * FP_ROWH + FP_ROWH / 2));
                if (!mark.mark()) return;
                // The name field, its text selected with the keys.
                w32RealClickAt(at(80 + 120, 54 + 10));
                w32RealKey(VK_END);
                w32RealKey(VK_HOME, true);
                rowSelected = mark.mark([&] {
                    HWND edit = w32ChildWhere(panel, [](HWND w) {
                        return _wcsicmp(w32Class(w).c_str(), L"Edit") == 0 && w32Text(w) == L"beta.dat";
                    });
                    rowSelected = edit != nullptr;
                }) && rowSelected;
            }
            w32RealType(c.typed.c_str());
            w32RealKey(VK_RETURN);
            if (c.chosen.empty()) {
                mark.mark([&] { open = IsWindowVisible(panel) != 0; });
                w32RealKey(VK_ESCAPE);
            }
        });
        EXPECT_TRUE(rowSelected);
        EXPECT_FALSE(forced) << "the panel did not end";
        EXPECT_EQ(path, c.chosen);
        if (c.chosen.empty()) EXPECT_TRUE(open) << "Return ended the panel";
        std::free(gFileLastDir);
        gFileLastDir = nullptr;
        drain();
    }
    DeleteFileW((sub + L"\\inner.txt").c_str());
    DeleteFileW((dirW + L"\\beta.dat").c_str());
    RemoveDirectoryW(sub.c_str());
}

// A real double click on a row acts once: the second press lands on the
// listing the first brought up and is no click on the row under it then. On
// a folder holding a folder the panel enters it once, on ".." under ".." it
// goes up one level, on a file it puts the file's name in the field as a
// click does; two clicks further apart are two clicks. The name typed then
// is saved in the folder the user chose.
TEST_F(W32PanelTest, ADoubleClickOnARowActsOnce) {
    const std::wstring sub = dirW + L"\\sub", deeper = sub + L"\\deeper";
    ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(deeper.c_str(), nullptr));
    HANDLE h = CreateFileW((dirW + L"\\beta.dat").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    auto slashed = [](std::wstring w) {
        std::string s(w.begin(), w.end());  // the temporary folder's name is ASCII
        for (char& c : s)
            if (c == '\\') c = '/';
        return s;
    };
    const struct {
        const char* what;
        std::wstring start;
        int32_t row;          // rows: "..", then folders, then files
        std::wstring folder;  // where the name is saved
        bool apart = false;   // two clicks further apart than the double-click time instead
    } cases[] = {
        {"a folder holding a folder", dirW, 1, sub},
        {"\"..\" under \"..\"", deeper, 0, sub},
        {"a file", dirW, 2, dirW},
        {"two clicks on a folder holding a folder", dirW, 1, deeper, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string start = slashed(c.start);
        Ref<JXFilePanel> panel;
        std::string field;
        const std::string saved = runWithInput(
            L"Save document",
            [&](W32InputMark& mark, HWND shown) {
                if (!mark.mark()) return;
                POINT p{10 + 150, 98 + c.row * FP_ROWH + FP_ROWH / 2};
                ClientToScreen(shown, &p);
                w32RealClickAt(p);
                if (c.apart) {
                    if (!mark.mark()) return;
                    Sleep(GetDoubleClickTime() + 100);
                }
                w32RealClickAt(p);
                if (!mark.mark([&] { field = panel->selName(); })) return;
                w32RealType(L"new.txt");
                w32RealKey(VK_RETURN);
            },
            [&] {
                panel = make<JXFilePanel>();
                return panel->runSave("Save document", start.c_str(), "proposed.txt");
            });
        EXPECT_FALSE(forced) << "the panel did not end";
        std::string got = saved;
        for (char& ch : got)
            if (ch == '\\') ch = '/';
        EXPECT_EQ(got, slashed(c.folder) + "/new.txt");
        EXPECT_EQ(field, c.row == 2 ? "beta.dat" : "");
        DeleteFileW((c.folder + L"\\new.txt").c_str());
        std::free(gFileLastDir);
        gFileLastDir = nullptr;
        drain();
    }
    DeleteFileW((dirW + L"\\beta.dat").c_str());
    RemoveDirectoryW(deeper.c_str());
    RemoveDirectoryW(sub.c_str());
}

}  // namespace
