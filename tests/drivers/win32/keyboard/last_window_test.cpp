// A run on the Windows driver under Wine, with real input (SendInput): it
// lasts until its last listed window closes, whatever window closed before
// (the toolkit's panel, a splash), and a box asked right after the last
// window closed (in a close handler, or in a button's action that closed
// it) waits for the user's answer; a box asked while a timer keeps the loop
// busy hears the user too, and so does a box the program posts a quit
// into, or whose window the program closes. Real input goes to the shared
// display, so the suite runs alone (see tests/CMakeLists.txt).
//
// Sections: fixture · windows closed before the main window · boxes after the
// last window · boxes while the loop is kept busy · a quit posted while a box
// is up · the program closes the box's window.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "drivers/win32/JXWin32Driver.h"
#include "support/AlertAnswers.h"
#include "support/PanelOrAlert.h"
#include "support/win32/W32Fixture.h"
#include "support/win32/W32Input.h"
#include "support/win32/W32Watchdog.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/core/JXAlert.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/panels/JXFilePanel.h"
#include "foundation/RunLoop.h"

namespace {

// ---- fixture ---------------------------------------------------------------------------------
// A folder of its own for what the panel and the dialogs are given.
struct TempFolder {
    std::wstring path;
    TempFolder() {
        wchar_t tmp[MAX_PATH];
        GetTempPathW(MAX_PATH, tmp);
        path = std::wstring(tmp) + L"jx-last-window-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(path.c_str(), nullptr);
    }
    ~TempFolder() {
        DeleteFileW((path + L"\\present.txt").c_str());
        RemoveDirectoryW(path.c_str());
    }
    std::string utf8() const { return std::string(path.begin(), path.end()); }  // the temporary folder's name is ASCII
};

// The toolkit's save panel in `dir`, titled "Save as", with no name proposed.
int32_t askSaveAs(const std::string& dir) {
    Ref<JXFilePanel> p = make<JXFilePanel>();
    char* got = p->runSave("Save as", dir.c_str(), nullptr);
    const int32_t answer = got && std::string(got).find("kept.txt") != std::string::npos ? 1 : 0;
    std::free(got);
    return answer;
}

// Every dialog of the thread, shown or still waiting to show itself (a
// dialog shows once its queue is first empty), ends as cancelled; a pop-up
// menu as by Escape.
BOOL CALLBACK cancelEveryDialog(HWND w, LPARAM) {
    wchar_t cls[16] = {};
    if (!GetClassNameW(w, cls, 16)) return TRUE;
    if (std::wstring(cls) == L"#32770") PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    if (std::wstring(cls) == L"#32768" && IsWindowVisible(w)) PostMessageW(w, WM_KEYDOWN, VK_ESCAPE, 0);
    return TRUE;
}

// Ends whatever the case left up on the thread: boxes as cancelled, the
// panel and the windows by their close boxes.
void endEverything(DWORD ui) {
    EnumThreadWindows(ui, &cancelEveryDialog, 0);
    for (const wchar_t* t : {L"Save as", L"Splash", L"Main", L"Document"}) w32CloseShown(ui, t);
}

// The user at the keyboard: once the thread shows a window titled `title`,
// active, types `text` and presses `key` (Return unless told).
void typeInto(DWORD ui, const wchar_t* title, const wchar_t* text, WORD key = VK_RETURN) {
    HWND w = nullptr;
    if (!w32WaitUntil([&] { return (w = w32ShownWindowTitled(ui, title)) != nullptr; })) return;
    SetForegroundWindow(w);
    w32WaitUntil([&] {
        GUITHREADINFO info{sizeof info};
        return GetGUIThreadInfo(ui, &info) && (info.hwndActive == w || GetAncestor(info.hwndFocus, GA_ROOT) == w);
    });
    if (*text) w32RealType(text);
    w32RealKey(key);
}

// How the user answers each box (in the window titled so: a name typed, then
// a key) and the answer that gives; `present` names a file that exists.
struct UserAnswer {
    const wchar_t* title;
    std::wstring typed;
    WORD key;
    int32_t answer;
};
UserAnswer userAnswer(jxtest::Box box, const std::wstring& present) {
    using jxtest::Box;
    switch (box) {
    case Box::panel:
    case Box::save: return {L"Save as", L"kept.txt", VK_RETURN, 1};
    // Keep, its last button; an alert ended by a quit answers its first.
    case Box::alert: return {L"Alert", L"", VK_ESCAPE, 2};
    case Box::open: return {L"Save as", present, VK_RETURN, 1};
    case Box::colour: return {L"Color", L"", VK_RETURN, 1};
    case Box::popUp: return {L"", L"", 0, 1};  // the menu's first entry
    }
    return {};
}

// The user picks the first entry of the thread's pop-up menu once it shows.
void pickFirstOfMenu(DWORD ui) {
    auto menuShown = [ui] {
        HWND found = nullptr;
        EnumThreadWindows(
            ui,
            [](HWND w, LPARAM out) {
                wchar_t cls[16] = {};
                if (IsWindowVisible(w) && GetClassNameW(w, cls, 16) && std::wstring(cls) == L"#32768") {
                    *reinterpret_cast<HWND*>(out) = w;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found != nullptr;
    };
    if (!w32WaitUntil(menuShown)) return;
    w32RealKey(VK_DOWN);
    w32RealKey(VK_RETURN);
}

// ---- windows closed before the main window ---------------------------------------------------------
// applicationDidStart runs the toolkit's panel first (the user types a name
// and Return), or opens a splash window it never lists and closes it a few
// turns on; then the main window opens and is listed. The run lasts until
// the main window's close box is pressed twenty turns later: neither the
// panel's window nor the splash ends it. The watchdog closes what is still
// up 15 s on, so a fault fails instead of hanging.
class MainAfter : public JXApplicationDelegate {
public:
    enum class First { panel, splash };
    First first = First::panel;
    std::string dir;
    int32_t panelAnswer = -1;
    Ref<JXWindow> splash, main;
    static inline MainAfter* current = nullptr;
    static inline int turns = 0, mainAt = 0;

    int32_t applicationDidStart(JXApplication* app) override {
        current = this;
        turns = 0;
        mainAt = 0;
        if (first == First::panel) {
            std::thread user([ui = GetCurrentThreadId()] { typeInto(ui, L"Save as", L"kept.txt"); });
            panelAnswer = askSaveAs(dir);
            user.join();
            openMain(app);
        } else {
            splash = make<JXWindow>();
            splash->openWithTree("Splash", JXRect{60, 60, 160, 90}, make<JXViewTree>());
            if (!splash->isOpen()) return 1;
        }
        app->everyTurn(&MainAfter::turn, 10);
        return 0;
    }
    void openMain(JXApplication* app) {
        main = make<JXWindow>();
        main->openWithTree("Main", JXRect{40, 40, 220, 140}, make<JXViewTree>());
        if (!main->isOpen()) return;
        app->addWindow(main);
        mainAt = turns;
    }
    // The splash goes on turn 3 and the main window comes; the user presses
    // the main window's close box twenty turns after it came.
    static void turn() {
        MainAfter* self = current;
        ++turns;
        if (self->splash && turns == 3) {
            self->splash->close();
            self->openMain(gApp.get());
        }
        if (self->main && self->main->isOpen() && turns == self->mainAt + 20)
            PostMessageW(gW32Hwnds[self->main->handle()], WM_SYSCOMMAND, SC_CLOSE, 0);
    }
};

TEST(W32LastWindow, AWindowClosedBeforeTheMainWindowOpenedEndsNoRun) {
    TempFolder folder;
    const struct {
        MainAfter::First first;
        const char* what;
    } cases[] = {{MainAfter::First::panel, "the toolkit's panel ran first"},
                 {MainAfter::First::splash, "a splash window opened and closed first"}};
    const DWORD ui = GetCurrentThreadId();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto app = make<JXApplication>();
        auto delegate = make<MainAfter>();
        delegate->first = c.first;
        delegate->dir = folder.utf8();
        app->setDelegate(delegate);
        W32Watchdog dog(15000, [ui] { endEverything(ui); });
        EXPECT_EQ(app->run(), 0);
        dog.stop();
        EXPECT_FALSE(dog.fired()) << "the run went on past its main window's close";
        if (c.first == MainAfter::First::panel) EXPECT_EQ(delegate->panelAnswer, 1) << "the panel took the typed name";
        ASSERT_TRUE(delegate->main);
        EXPECT_GE(MainAfter::turns, delegate->mainAt + 20) << "the run ended before its main window's close box was pressed";
        EXPECT_FALSE(delegate->main->isOpen());
        EXPECT_FALSE(app->isRunning());
        app->everyTurn(nullptr, 0);
        for (JXWindow* w : {delegate->main.get(), delegate->splash.get()})
            if (w && w->isOpen()) w->close();
        gApp = nullptr;
    }
}

// ---- boxes after the last window -----------------------------------------------------------------
// The document's last window closes, by a real click on its Done button
// (whose action closes it) or by its close box, and its close handler then
// asks a box: the toolkit's "Save as" panel, an alert, the native open or
// save dialog or the colour dialog. Each waits for the user, who answers by
// the keyboard (a name and Return, Return alone, or Escape for the alert's
// Keep), and gives what the user chose; then the run ends. The watchdog cancels what is still up 15 s on,
// so a fault fails instead of hanging.
class AsksWhenClosed : public JXWindow {
public:
    std::function<void()> onClosed;
    void close() override {
        const bool wasOpen = isOpen();
        JXWindow::close();
        if (wasOpen && onClosed) onClosed();
    }
};

class Closer : public Object {
public:
    JXWindow* window = nullptr;
    void onDone(JXControl*) { window->close(); }
};

class Document : public JXApplicationDelegate {
public:
    Ref<AsksWhenClosed> window;
    Ref<JXButton> done;
    Ref<Closer> closer = make<Closer>();
    std::function<void()> onClosed;
    int32_t applicationDidStart(JXApplication* app) override {
        auto tree = make<JXViewTree>();
        auto root = make<JXView>();
        root->attachTo(tree, JXRect{0, 0, 240, 140});
        done = make<JXButton>();
        done->setTitle("Done");
        closer->window = nullptr;
        done->setAction(JXControl::Action(closer.get(), &Closer::onDone));
        root->addSubview(done.get(), JXRect{20, 20, 120, 40});
        window = make<AsksWhenClosed>();
        window->onClosed = onClosed;
        window->openWithTree("Document", JXRect{40, 40, 240, 140}, tree);
        if (!window->isOpen()) return 1;
        closer->window = window.get();
        app->addWindow(window);
        return 0;
    }
};

TEST(W32LastWindow, ABoxAskedRightAfterTheLastWindowClosedWaitsForTheUser) {
    TempFolder folder;
    const std::wstring present = folder.path + L"\\present.txt";
    CloseHandle(CreateFileW(present.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    using jxtest::Box;
    enum class Way { doneButton, closeBox };
    struct Case {
        Box box;
        Way way;
    } const cases[] = {
        {Box::panel, Way::doneButton}, {Box::panel, Way::closeBox}, {Box::alert, Way::doneButton},
        {Box::open, Way::doneButton},  {Box::save, Way::doneButton}, {Box::colour, Way::closeBox},
    };
    const DWORD ui = GetCurrentThreadId();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(jxtest::boxName(c.box)) +
                     (c.way == Way::doneButton ? ", after the Done button" : ", after the close box"));
        const UserAnswer a = userAnswer(c.box, present);
        auto app = make<JXApplication>();
        auto delegate = make<Document>();
        int32_t answer = -1;
        delegate->onClosed = [&] {
            std::thread user([ui, &a] { typeInto(ui, a.title, a.typed.c_str(), a.key); });
            answer = c.box == Box::panel ? askSaveAs(folder.utf8()) : jxtest::runBox(c.box, "Save as");
            user.join();
        };
        app->setDelegate(delegate);
        // The user closes the document once it shows.
        std::thread closing([ui, &c, &delegate] {
            HWND doc = nullptr;
            if (!w32WaitUntil([&] { return (doc = w32ShownWindowTitled(ui, L"Document")) != nullptr; })) return;
            if (c.way == Way::closeBox) {
                PostMessageW(doc, WM_SYSCOMMAND, SC_CLOSE, 0);
                return;
            }
            HWND button = nullptr;
            w32WaitUntil([&] { return (button = w32ChildWhere(doc, [](HWND w) { return w32Text(w) == L"Done"; })); });
            SetForegroundWindow(doc);
            w32WaitUntil([&] { return GetForegroundWindow() == doc; });
            if (button) w32RealClickAt(w32CentreOf(button));
        });
        W32Watchdog dog(15000, [ui] { endEverything(ui); });
        EXPECT_EQ(app->run(), 0);
        dog.stop();
        closing.join();
        EXPECT_FALSE(dog.fired()) << "a box was left waiting, or the window never closed";
        EXPECT_EQ(answer, a.answer) << "the box ended before the user answered";
        EXPECT_FALSE(delegate->window->isOpen());
        gApp = nullptr;
    }
}

// ---- boxes while the loop is kept busy -----------------------------------------------------------
// A 20-ms timer of the run loop whose work takes 30 ms, as a short timer
// becomes on a loaded machine: posted work is waiting whenever the loop
// looks. A box asked meanwhile, from a timer's work or from a turn of the
// loop, goes on firing the timer while it is up and still hears the user's
// keys (a name and Return, Escape, a menu's first entry). The
// watchdog cancels what is still up 30 s on, so a fault fails instead of hanging.
class BusyAsker : public JXApplicationDelegate {
public:
    enum class From { timer, turn };
    jxtest::Box box = jxtest::Box::alert;
    From from = From::timer;
    std::string dir;
    UserAnswer how;  // the user answers so
    int32_t answer = -1;
    std::atomic<int> firedDuringBox{0};
    bool inBox = false, asked = false;
    Ref<JXWindow> window;
    Ref<Timer> busy, ask;
    static inline BusyAsker* current = nullptr;

    int32_t applicationDidStart(JXApplication* app) override {
        current = this;
        window = make<JXWindow>();
        window->openWithTree("Busy", JXRect{40, 40, 240, 140}, make<JXViewTree>());
        if (!window->isOpen()) return 1;
        app->addWindow(window);
        Ref<BusyAsker> self(this);
        busy = RunLoop::main()->every(20, makeBlock<void()>([self] {
            if (self->inBox) ++self->firedDuringBox;
            for (const DWORD t0 = GetTickCount(); GetTickCount() - t0 < 30;) {
            }
        }).get());
        if (from == From::timer)
            ask = RunLoop::main()->after(200, makeBlock<void()>([self] { self->askNow(); }).get());
        else
            app->everyTurn(&BusyAsker::turn, 10);
        return 0;
    }
    static void turn() {
        if (current && !current->asked) current->askNow();
    }
    void askNow() {
        asked = true;
        const DWORD ui = GetCurrentThreadId();
        std::thread user([this, ui] {
            // The user answers once the timer has fired with the box up.
            w32WaitUntil([this] { return firedDuringBox.load() >= 3; });
            if (box == jxtest::Box::popUp) pickFirstOfMenu(ui);
            else typeInto(ui, how.title, how.typed.c_str(), how.key);
        });
        inBox = true;
        answer = box == jxtest::Box::panel ? askSaveAs(dir) : jxtest::runBox(box, "Save as");
        inBox = false;
        user.join();
        busy->cancel();
        window->close();  // the last window: the run ends
    }
};

TEST(W32LastWindow, EveryBoxHearsTheUserWhileATimerOutlastsItsPeriod) {
    TempFolder folder;
    const std::wstring present = folder.path + L"\\present.txt";
    CloseHandle(CreateFileW(present.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    using jxtest::Box;
    using From = BusyAsker::From;
    struct Case {
        Box box;
        From from;
    } const cases[] = {
        {Box::panel, From::timer}, {Box::panel, From::turn}, {Box::alert, From::timer}, {Box::alert, From::turn},
        {Box::open, From::timer},  {Box::save, From::timer}, {Box::colour, From::timer}, {Box::popUp, From::timer},
    };
    const DWORD ui = GetCurrentThreadId();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(jxtest::boxName(c.box)) + (c.from == From::timer ? ", from a timer" : ", from a turn"));
        auto app = make<JXApplication>();
        auto delegate = make<BusyAsker>();
        delegate->box = c.box;
        delegate->from = c.from;
        delegate->dir = folder.utf8();
        delegate->how = userAnswer(c.box, present);
        app->setDelegate(delegate);
        W32Watchdog dog(30000, [ui] {
            endEverything(ui);
            w32CloseShown(ui, L"Busy");
        });
        EXPECT_EQ(app->run(), 0);
        dog.stop();
        EXPECT_FALSE(dog.fired()) << "the box never heard the user";
        EXPECT_EQ(delegate->answer, delegate->how.answer);
        EXPECT_GE(delegate->firedDuringBox.load(), 3) << "the timer stopped while the box was up";
        app->everyTurn(nullptr, 0);
        if (delegate->busy) delegate->busy->cancel();
        if (delegate->ask) delegate->ask->cancel();
        if (delegate->window && delegate->window->isOpen()) delegate->window->close();
        BusyAsker::current = nullptr;
        gApp = nullptr;
    }
}

// ---- a quit posted while a box is up ----------------------------------------------------------------
// The program asks to end the run (PostQuitMessage, or the application's
// stop()) while a box waits for the user: from a run-loop timer due 0.6 s
// after the box was asked, or from work posted once the box shows. The box
// goes on waiting; the user answers it by the keyboard once the quit has
// been asked and taken from the queue (a timer of the thread's own has fired
// three times since: the queue hands over a quit before any timer); the box
// gives the user's answer, and the run ends at once after it, by that quit,
// with its window still open. The watchdog cancels what is still up a
// minute on (a loaded machine may take seconds to show a native dialog), so
// a fault fails instead of hanging.
class QuitDuringBox : public JXApplicationDelegate {
public:
    enum class Kind { alert, panel, open, save, colour, font, popUp, session };
    enum class From { timer, posted };
    enum class How { postQuit, stop };
    Kind kind = Kind::alert;
    From from = From::timer;
    How how_ = How::postQuit;
    std::string dir;
    UserAnswer how;
    int32_t answer = -1;
    bool boxDone = false;
    std::atomic<bool> quitPosted{false};
    Ref<JXWindow> window, sessionWindow;
    Ref<Timer> ask, quit;
    static inline std::atomic<int> ticks{0};  // of the thread's own timer
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) { ++ticks; }

    int32_t applicationDidStart(JXApplication* app) override {
        window = make<JXWindow>();
        window->openWithTree("Quitting", JXRect{40, 40, 240, 140}, make<JXViewTree>());
        if (!window->isOpen()) return 1;
        app->addWindow(window);
        Ref<QuitDuringBox> self(this);
        ask = RunLoop::main()->after(200, makeBlock<void()>([self] { self->askNow(); }).get());
        return 0;
    }
    void postQuit() {
        if (how_ == How::stop) gApp->stop();
        else PostQuitMessage(0);
        quitPosted = true;
    }
    // The program's own modal loop over a window of its own; Escape ends it.
    int32_t runSession() {
        sessionWindow = make<JXWindow>();
        sessionWindow->openWithTree("Session", JXRect{80, 80, 200, 100}, make<JXViewTree>());
        if (!sessionWindow->isOpen()) return -1;
        bool done = false;
        struct Escape : Object {
            bool* done = nullptr;
            void cancel() { *done = true; }
        };
        Ref<Escape> esc = make<Escape>();
        esc->done = &done;
        {
            JXModalSession session(sessionWindow.get(), Bound<void()>(esc.get(), &Escape::cancel));
            Ref<JXEvent> ev = make<JXEvent>();
            while (!done) {
                ev->init();
                gDriver->nextEvent(20, ev);
                gApp->dispatchEvent(ev);
                gApp->displayIfNeeded();
            }
        }
        sessionWindow->close();
        return 1;
    }
    int32_t runBox() {
        switch (kind) {
        case Kind::alert: return jxtest::runBox(jxtest::Box::alert, "Save as");
        case Kind::panel: return askSaveAs(dir);
        case Kind::open: return jxtest::runBox(jxtest::Box::open, "Save as");
        case Kind::save: return jxtest::runBox(jxtest::Box::save, "Save as");
        case Kind::colour: return jxtest::runBox(jxtest::Box::colour, "Save as");
        case Kind::font: {
            char family[64] = {};
            int32_t size = 0, bold = 0, italic = 0;
            return gDriver->pickFont("Arial", 12, 0, 0, family, sizeof family, &size, &bold, &italic);
        }
        case Kind::popUp: return jxtest::runBox(jxtest::Box::popUp, "Menu");
        case Kind::session: return runSession();
        }
        return -1;
    }
    void askNow() {
        const DWORD ui = GetCurrentThreadId();
        Ref<QuitDuringBox> self(this);
        if (from == From::timer)
            quit = RunLoop::main()->after(600, makeBlock<void()>([self] { self->postQuit(); }).get());
        const UINT_PTR own = SetTimer(nullptr, 0, 20, &QuitDuringBox::tick);
        std::thread user([this, self, ui] {
            // The box shows; the program posts its quit (from posted work, or
            // its timer does); the quit is taken from the queue; the user answers.
            const wchar_t* shows = kind == Kind::session ? L"Session" : how.title;
            if (kind == Kind::popUp) w32WaitUntil([ui] { return w32ThreadWindowWhere(ui, [](HWND w) {
                                                          return IsWindowVisible(w) && w32Class(w) == L"#32768";
                                                      }) != nullptr; });
            else w32WaitUntil([&] { return w32ShownWindowTitled(ui, shows) != nullptr; }, 45000);
            if (from == From::posted) RunLoop::main()->post(makeBlock<void()>([self] { self->postQuit(); }));
            if (!w32WaitUntil([this] { return quitPosted.load(); }, 45000)) return;
            const int at = ticks.load();
            w32WaitUntil([at] { return ticks.load() >= at + 3; });
            if (kind == Kind::popUp) pickFirstOfMenu(ui);
            else typeInto(ui, kind == Kind::session ? L"Session" : how.title, how.typed.c_str(), how.key);
        });
        answer = runBox();
        boxDone = true;
        user.join();
        KillTimer(nullptr, own);
        // The window stays open: only the quit ends the run.
    }
};

TEST(W32LastWindow, AQuitPostedWhileABoxIsUpWaitsForTheUsersAnswer) {
    TempFolder folder;
    const std::wstring present = folder.path + L"\\present.txt";
    CloseHandle(CreateFileW(present.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    using Kind = QuitDuringBox::Kind;
    using From = QuitDuringBox::From;
    using How = QuitDuringBox::How;
    struct Case {
        Kind kind;
        From from;
        const char* what;
        How how = How::postQuit;
    } const cases[] = {
        {Kind::alert, From::timer, "an alert"},
        {Kind::alert, From::posted, "an alert"},
        {Kind::panel, From::timer, "the toolkit's panel"},
        {Kind::panel, From::posted, "the toolkit's panel"},
        {Kind::open, From::timer, "the native open dialog"},
        {Kind::save, From::posted, "the native save dialog"},
        {Kind::colour, From::timer, "the colour dialog"},
        {Kind::font, From::posted, "the font dialog"},
        {Kind::popUp, From::timer, "a pop-up menu"},
        {Kind::popUp, From::posted, "a pop-up menu"},
        {Kind::session, From::timer, "the program's modal session"},
        {Kind::session, From::posted, "the program's modal session"},
        {Kind::panel, From::timer, "the toolkit's panel", How::stop},
        {Kind::panel, From::posted, "the toolkit's panel", How::stop},
        {Kind::alert, From::timer, "an alert", How::stop},
        {Kind::open, From::posted, "the native open dialog", How::stop},
        {Kind::save, From::timer, "the native save dialog", How::stop},
        {Kind::colour, From::posted, "the colour dialog", How::stop},
        {Kind::popUp, From::timer, "a pop-up menu", How::stop},
        {Kind::session, From::posted, "the program's modal session", How::stop},
    };
    const DWORD ui = GetCurrentThreadId();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.how == How::stop ? ", stop()" : ", PostQuitMessage") +
                     (c.from == From::timer ? " from a timer" : " from posted work"));
        auto app = make<JXApplication>();
        auto delegate = make<QuitDuringBox>();
        delegate->kind = c.kind;
        delegate->from = c.from;
        delegate->how_ = c.how;
        delegate->dir = folder.utf8();
        switch (c.kind) {
        case Kind::alert: delegate->how = userAnswer(jxtest::Box::alert, present); break;
        case Kind::panel: delegate->how = userAnswer(jxtest::Box::panel, present); break;
        case Kind::open: delegate->how = userAnswer(jxtest::Box::open, present); break;
        case Kind::save: delegate->how = userAnswer(jxtest::Box::save, present); break;
        case Kind::colour: delegate->how = userAnswer(jxtest::Box::colour, present); break;
        case Kind::font: delegate->how = {L"Font", L"", VK_RETURN, 1}; break;
        case Kind::popUp: delegate->how = userAnswer(jxtest::Box::popUp, present); break;
        case Kind::session: delegate->how = {L"Session", L"", VK_ESCAPE, 1}; break;
        }
        app->setDelegate(delegate);
        W32Watchdog dog(60000, [ui] {
            endEverything(ui);
            w32PostToShown(ui, L"Session", WM_KEYDOWN, VK_ESCAPE);
            w32CloseShown(ui, L"Quitting");
        });
        EXPECT_EQ(app->run(), 0);
        dog.stop();
        EXPECT_FALSE(dog.fired()) << "the box or the run never ended";
        EXPECT_TRUE(delegate->quitPosted.load());
        EXPECT_EQ(delegate->answer, delegate->how.answer) << "the box did not give the user's answer";
        EXPECT_TRUE(delegate->boxDone) << "the run ended with the box still up";
        EXPECT_TRUE(delegate->window->isOpen()) << "the run ended otherwise than by the quit";
        if (delegate->ask) delegate->ask->cancel();
        if (delegate->quit) delegate->quit->cancel();
        if (delegate->sessionWindow && delegate->sessionWindow->isOpen()) delegate->sessionWindow->close();
        if (delegate->window->isOpen()) delegate->window->close();
        gApp = nullptr;
    }
}

// ---- the program closes the box's window -----------------------------------------------------------
// A box is up over the program's only window, which it belongs to, and the
// program closes that window: from a run-loop timer due 0.6 s after the box
// was asked, or from work posted once the box shows. The window is closed
// for the program at once, but the box stays on screen and waits: once the
// close is done and the thread's own timer has fired three times since, the
// box is still shown, and the user answers it by the keyboard with what no
// ending of the box gives (an alert's first button, a file typed, the
// colour or font dialog's OK, a menu's first entry). The box gives that
// answer, and the run ends once it is over. The
// watchdog cancels what is still up a minute on (a loaded machine may take
// seconds to show a native dialog), so a fault fails instead of hanging.
class ClosedUnderBox : public JXApplicationDelegate {
public:
    enum class Kind { alert, alertOfSix, panel, open, save, colour, font, popUp };
    enum class From { timer, posted };
    Kind kind = Kind::alert;
    From from = From::timer;
    std::string dir;
    UserAnswer how;
    int32_t answer = -1;
    bool boxDone = false, openAfterClose = true, runningAfterBox = true, shownAfterClose = false;
    std::atomic<bool> closed{false};
    Ref<JXWindow> window;
    Ref<Timer> ask, close;
    static inline std::atomic<int> ticks{0};  // of the thread's own timer
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) { ++ticks; }

    int32_t applicationDidStart(JXApplication* app) override {
        window = make<JXWindow>();
        window->openWithTree("Owner", JXRect{40, 40, 240, 140}, make<JXViewTree>());
        if (!window->isOpen()) return 1;
        app->addWindow(window);
        Ref<ClosedUnderBox> self(this);
        ask = RunLoop::main()->after(200, makeBlock<void()>([self] { self->askNow(); }).get());
        return 0;
    }
    // The window closes itself from the timer, and through the application
    // (as a document's last window does) from posted work.
    void closeOwner() {
        if (from == From::timer) window->close();
        else gApp->closeWindow(window);
        openAfterClose = window->isOpen();
        closed = true;
    }
    int32_t runBox() {
        switch (kind) {
        case Kind::alert: return jxtest::runBox(jxtest::Box::alert, "Save as");
        case Kind::alertOfSix: {
            // More buttons than the system's message box holds: the driver's own box.
            Ref<JXAlert> a = make<JXAlert>();
            a->addLine("Replace the files?");
            for (const char* t : jxtest::kAlertTitles) a->addButton(t);
            return a->runModal();
        }
        case Kind::panel: return askSaveAs(dir);
        case Kind::open: return jxtest::runBox(jxtest::Box::open, "Save as");
        case Kind::save: return jxtest::runBox(jxtest::Box::save, "Save as");
        case Kind::colour: return jxtest::runBox(jxtest::Box::colour, "Save as");
        case Kind::font: {
            char family[64] = {};
            int32_t size = 0, bold = 0, italic = 0;
            return gDriver->pickFont("Arial", 12, 0, 0, family, sizeof family, &size, &bold, &italic);
        }
        case Kind::popUp: return jxtest::runBox(jxtest::Box::popUp, "Menu");
        }
        return -1;
    }
    HWND boxShown(DWORD ui) const {
        if (kind != Kind::popUp) return w32ShownWindowTitled(ui, how.title);
        return w32ThreadWindowWhere(ui, [](HWND w) { return IsWindowVisible(w) && w32Class(w) == L"#32768"; });
    }
    void askNow() {
        const DWORD ui = GetCurrentThreadId();
        Ref<ClosedUnderBox> self(this);
        if (from == From::timer)
            close = RunLoop::main()->after(600, makeBlock<void()>([self] { self->closeOwner(); }).get());
        const UINT_PTR own = SetTimer(nullptr, 0, 20, &ClosedUnderBox::tick);
        std::thread user([this, self, ui] {
            if (!w32WaitUntil([&] { return boxShown(ui) != nullptr; }, 45000)) return;
            if (from == From::posted) RunLoop::main()->post(makeBlock<void()>([self] { self->closeOwner(); }));
            if (!w32WaitUntil([this] { return closed.load(); }, 45000)) return;
            const int at = ticks.load();
            w32WaitUntil([at] { return ticks.load() >= at + 3; });
            shownAfterClose = boxShown(ui) != nullptr;
            if (kind == Kind::popUp) pickFirstOfMenu(ui);
            else typeInto(ui, how.title, how.typed.c_str(), how.key);
        });
        answer = runBox();
        boxDone = true;
        runningAfterBox = gApp->isRunning();
        user.join();
        KillTimer(nullptr, own);
    }
};

// A suite of its own: under Wine's managed windows each close waits for a window
// manager that never answers, which makes this table long.
TEST(W32BoxOwnerClosed, EveryBoxWaitsForTheUserWhenTheProgramClosesItsWindow) {
    TempFolder folder;
    const std::wstring present = folder.path + L"\\present.txt";
    CloseHandle(CreateFileW(present.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    using Kind = ClosedUnderBox::Kind;
    using From = ClosedUnderBox::From;
    struct Case {
        Kind kind;
        const char* what;
        UserAnswer how;
    } const cases[] = {
        // Return: Delete, the first button (an alert that ends answers its last).
        {Kind::alert, "an alert", {L"Alert", L"", VK_RETURN, 1}},
        // Escape: the last of six buttons.
        {Kind::alertOfSix, "an alert of six buttons", {L"Alert", L"", VK_ESCAPE, jxtest::kMostAlertButtons}},
        {Kind::open, "the native open dialog", userAnswer(jxtest::Box::open, present)},
        {Kind::save, "the native save dialog", userAnswer(jxtest::Box::save, present)},
        {Kind::colour, "the colour dialog", userAnswer(jxtest::Box::colour, present)},
        {Kind::font, "the font dialog", {L"Font", L"", VK_RETURN, 1}},
        {Kind::popUp, "a pop-up menu", userAnswer(jxtest::Box::popUp, present)},
        {Kind::panel, "the toolkit's panel", userAnswer(jxtest::Box::panel, present)},
    };
    const DWORD ui = GetCurrentThreadId();
    for (const Case& c : cases) {
        for (const From from : {From::timer, From::posted}) {
            SCOPED_TRACE(std::string(c.what) + (from == From::timer ? ", closed from a timer" : ", closed from posted work"));
            auto app = make<JXApplication>();
            auto delegate = make<ClosedUnderBox>();
            delegate->kind = c.kind;
            delegate->from = from;
            delegate->how = c.how;
            delegate->dir = folder.utf8();
            app->setDelegate(delegate);
            W32Watchdog dog(60000, [ui] {
                endEverything(ui);
                w32CloseShown(ui, L"Owner");
            });
            EXPECT_EQ(app->run(), 0);
            dog.stop();
            EXPECT_FALSE(dog.fired()) << "the box or the run never ended";
            EXPECT_TRUE(delegate->closed.load()) << "the program never closed the box's window";
            EXPECT_FALSE(delegate->openAfterClose) << "the window was not closed for the program";
            EXPECT_TRUE(delegate->shownAfterClose) << "the box went with its window";
            EXPECT_EQ(delegate->answer, c.how.answer) << "the box did not give the user's answer";
            EXPECT_TRUE(delegate->boxDone);
            EXPECT_FALSE(delegate->runningAfterBox) << "the run went on once the box was over";
            if (delegate->ask) delegate->ask->cancel();
            if (delegate->close) delegate->close->cancel();
            if (delegate->window->isOpen()) delegate->window->close();
            gApp = nullptr;
        }
    }
}

}  // namespace
