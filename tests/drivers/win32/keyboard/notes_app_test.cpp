// A notes application run as a user runs it, on the Windows driver under
// Wine: a menu bar with shortcuts, a list of notes beside a rich text view
// and a search field, its window size and its note kept in settings. Keys
// come as real keyboard input (SendInput) to the window with the focus (so
// the suite runs alone: see tests/CMakeLists.txt); the
// run ends when its window is closed, and a second run reads what the first
// left in the settings.
//
// Sections: settings folder · the application · the scenario.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "drivers/win32/JXWin32Driver.h"
#include "drivers/win32/JXWin32Services.h"
#include "foundation/String.h"
#include "support/TestText.h"
#include "support/win32/W32Input.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/panels/JXKeyValueStore.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextView.h"
#include "toolkit/views/JXTableView.h"

namespace {

constexpr const char* kNotesTyped = "Line one\nLine two";

// ---- settings folder ----------------------------------------------------------------------------
// The settings of both runs live under an APPDATA of the test's own.
class NotesSettingsFolder {
public:
    NotesSettingsFolder() {
        wchar_t tmp[MAX_PATH];
        GetTempPathW(MAX_PATH, tmp);
        root = std::wstring(tmp) + L"jx-notes-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(root.c_str(), nullptr);
        wchar_t env[2048];
        const DWORD n = GetEnvironmentVariableW(L"APPDATA", env, 2048);
        had = n > 0 && n < 2048;
        if (had) saved.assign(env, n);
        SetEnvironmentVariableW(L"APPDATA", root.c_str());
        w32SettingsForget();
    }
    ~NotesSettingsFolder() {
        DeleteFileW((root + L"\\Jaxtor\\Jaxtor.ini").c_str());
        RemoveDirectoryW((root + L"\\Jaxtor").c_str());
        RemoveDirectoryW(root.c_str());
        SetEnvironmentVariableW(L"APPDATA", had ? saved.c_str() : nullptr);
        w32SettingsForget();
    }
    std::wstring root, saved;
    bool had = false;
};

// ---- the application ----------------------------------------------------------------------------
struct NoteTitles : Object, JXTableDataSource {
    std::vector<std::string> titles{"Groceries", "Ideas"};
    int32_t numberOfRows(JXTableView*) override { return int32_t(titles.size()); }
    const char* valueForCell(JXTableView*, int32_t row, int32_t) override { return titles[size_t(row)].c_str(); }
};

void notesCtrlKey(WORD vk, bool shift = false) {
    std::vector<INPUT> in{w32KeyInput(VK_CONTROL, false)};
    if (shift) in.push_back(w32KeyInput(VK_SHIFT, false));
    in.push_back(w32KeyInput(vk, false));
    in.push_back(w32KeyInput(vk, true));
    if (shift) in.push_back(w32KeyInput(VK_SHIFT, true));
    in.push_back(w32KeyInput(VK_CONTROL, true));
    w32SendKeys(in);
}
void notesType(const char* text) {
    std::vector<INPUT> in;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            in.push_back(w32KeyInput(VK_RETURN, false));
            in.push_back(w32KeyInput(VK_RETURN, true));
        } else {
            in.push_back(w32KeyInput(0, false, wchar_t(*p)));
            in.push_back(w32KeyInput(0, true, wchar_t(*p)));
        }
    }
    w32SendKeys(in);
}

class NotesApp : public JXApplicationDelegate {
public:
    Ref<JXKeyValueStore> settings = JXKeyValueStore::forDomain("Notes");
    Ref<JXWindow> window = make<JXWindow>();
    Ref<JXViewTree> tree = make<JXViewTree>();
    Ref<JXTextView> note = make<JXTextView>();
    Ref<JXTableView> list = make<JXTableView>();
    Ref<JXTextField> search = make<JXTextField>();
    Ref<NoteTitles> titles = make<NoteTitles>();
    Ref<JXMenuBar> bar = make<JXMenuBar>();
    int newNotes = 0, bolds = 0, saves = 0;
    bool saveKept = false;
    std::vector<std::pair<int32_t, int32_t>> resizes;
    int32_t openedW = 0, openedH = 0;  // the content size the window opened with
    std::string startNote;             // the note the settings held at start
    bool firstRun = true;
    int step = 0, turnsInStep = 0;
    bool focusHeld = false;
    std::string stuck;  // the step that never finished, if one did not

    void onNew(JXMenuItem*) {
        ++newNotes;
        titles->titles.push_back("Untitled");
        list->reloadData();
    }
    void onBold(JXMenuItem*) { ++bolds; }
    void onSave(JXMenuItem*) {
        ++saves;
        saveKept = settings->setString("note", str(note->text().get()).c_str());
    }

    int32_t applicationDidStart(JXApplication* app) override {
        // What a new process reads: the settings file, not this one's memory.
        settings->invalidate();
        if (Ref<String> s = settings->stringFor("note")) startNote = s->cString();
        const int32_t w = settings->hasKey("width") ? settings->intFor("width") : 400;
        const int32_t h = settings->hasKey("height") ? settings->intFor("height") : 260;
        Ref<JXMenu> file = bar->addMenu("File");
        file->addItem("New Note", JXMenuItem::Action(this, &NotesApp::onNew))->setShortcut('N', false);
        file->addItem("Save", JXMenuItem::Action(this, &NotesApp::onSave))->setShortcut('S', false);
        Ref<JXMenu> format = bar->addMenu("Format");
        format->addItem("Bold", JXMenuItem::Action(this, &NotesApp::onBold))->setShortcut('B', false);
        app->setMenuBar(bar);
        auto root = make<JXView>();
        root->attachTo(tree, JXRect{0, 0, int16_t(w), int16_t(h)});
        root->addSubview(search.get(), JXRect{10, 8, 150, 24});
        list->addColumn("Notes", 140);
        list->setDataSource(titles.get());
        root->addSubview(list.get(), JXRect{10, 40, 150, 200});
        root->addSubview(note.get(), JXRect{170, 8, 220, 232});
        list->reloadData();
        window->openWithTree("Notes", JXRect{40, 40, int16_t(w), int16_t(h)}, tree);
        if (!window->isOpen()) return 1;
        app->addWindow(window);
        gDriver->windowContentGeometry(window->handle(), &openedW, &openedH);
        return 0;
    }

    void windowDidResize(JXApplication*, JXWindow*, int32_t width, int32_t height) override {
        resizes.emplace_back(width, height);
        settings->setInt("width", width);
        settings->setInt("height", height);
    }

    HWND top() const { return gW32Hwnds[window->handle()]; }
    HWND richEdit() const { return JXWin32Driver::nodeOf(JXNodeStoreDriver::storeOf(tree->objects()), note->index())->ctrl; }
    void next() {
        ++step;
        turnsInStep = 0;
    }
    void close() { PostMessageW(top(), WM_SYSCOMMAND, SC_CLOSE, 0); }

    // One turn of the user: each step acts once its precondition holds.
    void turn() {
        if (!window->isOpen()) return;
        if (++turnsInStep > 500) {  // 10 s without the state a step waits for
            const HWND f = GetFocus();
            stuck = "step " + std::to_string(step) + ", focus on " +
                    (f == richEdit() ? "the text" : f == top() ? "the window" : "another window");
            close();
            return;
        }
        if (!firstRun) {
            if (step == 0) {
                next();
                close();
            }
            return;
        }
        switch (step) {
            case 0: {
                // The user activates the window and clicks into the text; the
                // typing starts once that has held for a whole turn.
                if (!richEdit()) return;
                const bool focused = GetForegroundWindow() == top() && GetFocus() == richEdit();
                if (!focused || !focusHeld) {
                    if (GetForegroundWindow() != top()) SetForegroundWindow(top());
                    if (GetFocus() != richEdit()) SetFocus(richEdit());
                    focusHeld = focused;
                    return;
                }
                notesType(kNotesTyped);
                next();
                break;
            }
            case 1:
                if (str(note->text().get()) != kNotesTyped) return;
                notesCtrlKey('N');
                next();
                break;
            case 2:
                if (newNotes < 1) return;
                notesCtrlKey('B');
                next();
                break;
            case 3:
                if (bolds < 1) return;
                notesCtrlKey('S');
                next();
                break;
            case 4: {
                if (saves < 1) return;
                RECT r{0, 0, 520, 360};
                AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, GetMenu(top()) != nullptr);
                SetWindowPos(top(), nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
                next();
                break;
            }
            case 5:
                if (resizes.empty() || resizes.back() != std::make_pair(520, 360)) return;
                next();
                close();
                break;
            default:
                break;
        }
    }
};

NotesApp* gNotesApp = nullptr;
void notesTurn() {
    if (gNotesApp) gNotesApp->turn();
}

// One start of the application, run until its window is closed.
void runNotes(NotesApp* notes) {
    auto app = make<JXApplication>();
    app->setDelegate(notes);
    app->everyTurn(&notesTurn, 20);
    gNotesApp = notes;
    EXPECT_EQ(app->run(), 0);
    gNotesApp = nullptr;
    EXPECT_EQ(notes->stuck, "");
}

// ---- the scenario -------------------------------------------------------------------------------
TEST(W32NotesApp, ShortcutsResizeAndSettingsAcrossRuns) {
    NotesSettingsFolder folder;
    auto first = make<NotesApp>();
    runNotes(first.get());
    // Each shortcut ran its item once, with the focus in the rich text view,
    // which got none of the keys as text.
    EXPECT_EQ(first->newNotes, 1);
    EXPECT_EQ(first->bolds, 1);
    EXPECT_EQ(first->saves, 1);
    EXPECT_EQ(str(first->note->text().get()), kNotesTyped);
    EXPECT_EQ(first->titles->titles.size(), 3u);
    // The resize reached the delegate.
    ASSERT_FALSE(first->resizes.empty());
    EXPECT_EQ(first->resizes.back(), std::make_pair(520, 360));

    // The next start opens at the remembered size, with the saved note.
    auto second = make<NotesApp>();
    second->firstRun = false;
    runNotes(second.get());
    EXPECT_EQ(second->openedW, 520);
    EXPECT_EQ(second->openedH, 360);
    // The multi-line note came back byte for byte.
    EXPECT_TRUE(first->saveKept);
    EXPECT_EQ(second->startNote, kNotesTyped);
}

}  // namespace
