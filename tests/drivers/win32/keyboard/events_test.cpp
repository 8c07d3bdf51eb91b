// The Windows event pump and window procedures with real Win32 messages
// posted to real windows under Wine: what becomes an event, what is
// dispatched, posted work, and clicks on native push buttons.
//
// Sections: the pump table · resizes · activation · close requests · waiting
// · posted work · native button clicks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "support/win32/W32Fixture.h"
#include "support/win32/W32Input.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXControl.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/controls/JXButton.h"

namespace {

class W32EventTest : public W32Fixture {
protected:
    void SetUp() override {
        W32Fixture::SetUp();
        win = openWindow(300, 200, 50, 60);
        GetKeyboardState(savedKeys);
    }
    void TearDown() override {
        SetKeyboardState(savedKeys);
        W32Fixture::TearDown();
    }
    // The first event the pump answers for what is queued, skipping the
    // messages it dispatches (kind None); None when the queue runs dry.
    Ref<JXEvent> nextReal() {
        auto ev = make<JXEvent>();
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) {
            d->nextEvent(1000, ev.get());
            if (ev->kind != JXEventNone) return ev;
        }
        return ev;
    }

    int32_t win = 0;
    BYTE savedKeys[256] = {};
};

// ---- the pump table -------------------------------------------------------------------------------
TEST_F(W32EventTest, PostedInputBecomesEvents) {
    POINT screen{40, 30};
    ClientToScreen(hwnd(win), &screen);
    struct Row {
        const char* what;
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        bool ctrl, shift;
        uint8_t kind;
        int32_t x, y, key, modifiers, handle, a, b;
    } rows[] = {
        {"press", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(12, 34), false, false, JXEventMouseDown, 12, 34, -1, -1, 1, -1, -1},
        {"press left of the content", WM_LBUTTONDOWN, 0, MAKELPARAM(-3 & 0xFFFF, 5), false, false, JXEventMouseDown, -3, 5, -1, -1, 1, -1, -1},
        {"move with button", WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(7, 8), false, false, JXEventMouseMoved, 7, 8, -1, -1, 1, -1, -1},
        {"right press", WM_RBUTTONDOWN, 0, MAKELPARAM(9, 10), false, false, JXEventRightMouseDown, 9, 10, -1, -1, 1, -1, -1},
        {"character a", WM_CHAR, 'a', 1, false, false, JXEventKeyDown, -1, -1, 0x61, 0, 1, -1, -1},
        {"key A typed", WM_KEYDOWN, 'A', 1, false, false, JXEventKeyDown, -1, -1, 'a', 0, 1, -1, -1},
        {"Ctrl+Shift+A typed", WM_KEYDOWN, 'A', 1, true, true, JXEventKeyDown, -1, -1, 1, 5, 1, -1, -1},
        {"Shift+b typed", WM_KEYDOWN, 'B', 1, false, true, JXEventKeyDown, -1, -1, 'B', 1, 1, -1, -1},
        {"wheel away", WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(screen.x, screen.y), false, false, JXEventWheel, 40, 30, -1, -1, 1, 1, -100},
        {"wheel toward", WM_MOUSEWHEEL, MAKEWPARAM(0, -120 & 0xFFFF), MAKELPARAM(screen.x, screen.y), false, false, JXEventWheel, 40, 30, -1, -1, 1, -1, 100},
        {"half notch", WM_MOUSEWHEEL, MAKEWPARAM(0, 60), MAKELPARAM(screen.x, screen.y), false, false, JXEventWheel, 40, 30, -1, -1, 1, 0, -50},
        {"menu item 3 of title 0", WM_COMMAND, 4, 0, false, false, JXEventMenuSelect, -1, -1, -1, -1, 0, 2, 3},
        {"menu item 0 of title 1", WM_COMMAND, 257, 0, false, false, JXEventMenuSelect, -1, -1, -1, -1, 0, 3, 0},
        {"close", WM_CLOSE, 0, 0, false, false, JXEventClose, -1, -1, -1, -1, 1, -1, -1},
        {"resize", WM_SIZE, 0, MAKELPARAM(320, 210), false, false, JXEventResize, -1, -1, -1, -1, 1, -1, -1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        setModifiers(r.ctrl, r.shift);
        ASSERT_TRUE(PostMessageA(hwnd(win), r.msg, r.wParam, r.lParam));
        Ref<JXEvent> ev = nextReal();
        EXPECT_EQ(ev->kind, r.kind);
        if (r.x >= 0 || r.kind == JXEventMouseDown) EXPECT_EQ(ev->x, r.x);
        if (r.y >= 0) EXPECT_EQ(ev->y, r.y);
        if (r.key >= 0) EXPECT_EQ(ev->key, r.key);
        if (r.modifiers >= 0) EXPECT_EQ(ev->modifiers, r.modifiers);
        EXPECT_EQ(ev->handle, r.handle == 1 ? win : 0);
        if (r.a != -1 || r.kind == JXEventWheel) EXPECT_EQ(ev->a, r.a);
        if (r.b != -1 || r.kind == JXEventWheel) EXPECT_EQ(ev->b, r.b);
        setModifiers(false, false);
        drain();
    }
    // The size of a queued resize becomes the window's content size.
    EXPECT_EQ(gW32WinW[win], 320);
    EXPECT_EQ(gW32WinH[win], 210);
}

TEST_F(W32EventTest, ReleasesKeyUpsAndControlMenusAreNoEvents) {
    const struct {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    } rows[] = {
        {WM_LBUTTONUP, 0, MAKELPARAM(5, 5)},
        {WM_RBUTTONUP, 0, MAKELPARAM(5, 5)},
        {WM_KEYUP, 'A', 0xC0000001},
        {WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5)},
        {WM_COMMAND, 0, 0},  // identifier 0: no menu item
    };
    for (const auto& r : rows) {
        ASSERT_TRUE(PostMessageA(hwnd(win), r.msg, r.wParam, r.lParam));
        EXPECT_EQ(nextReal()->kind, JXEventNone) << r.msg;
    }
    // Input addressed to a child window is dispatched, not returned.
    HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, hwnd(win), nullptr,
                                 gW32Inst, nullptr);
    ASSERT_TRUE(child);
    PostMessageA(child, WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));
    PostMessageA(child, WM_CHAR, 'x', 1);
    EXPECT_EQ(nextReal()->kind, JXEventNone);
}

// ---- resizes ---------------------------------------------------------------------------------------
class ResizeLog : public JXApplicationDelegate {
public:
    struct Heard {
        JXWindow* window;
        int32_t w, h;
    };
    std::vector<Heard> heard;
    int32_t applicationDidStart(JXApplication*) override { return 0; }
    void windowDidResize(JXApplication*, JXWindow* w, int32_t width, int32_t height) override {
        heard.push_back({w, width, height});
    }
};

// Windows sends WM_SIZE straight to the window procedure, whoever resizes:
// the delegate still hears every change of the content size, once per turn
// of the loop, through the pump or through another loop's dispatch.
TEST_F(W32EventTest, EveryResizeReachesTheDelegate) {
    auto app = make<JXApplication>();
    auto log = make<ResizeLog>();
    app->setDelegate(log);
    const Ref<JXApplication> savedApp = gApp;
    gApp = app;
    auto window = make<JXWindow>();
    window->open("Sizes", JXRect{0, 0, 240, 160}, make<JXView>().get());
    ASSERT_TRUE(window->isOpen());
    app->addWindow(window);
    HWND h = gW32Hwnds[window->handle()];
    auto resize = [&](int32_t w, int32_t ht) {
        RECT r{0, 0, w, ht};
        AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, GetMenu(h) != nullptr);
        SetWindowPos(h, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    };
    // The application's own turns until the queue runs dry.
    auto turns = [&] {
        auto ev = make<JXEvent>();
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) {
            d->nextEvent(1000, ev.get());
            app->dispatchEvent(ev.get());
        }
    };
    turns();
    log->heard.clear();
    resize(300, 200);
    turns();
    ASSERT_EQ(log->heard.size(), 1u);
    EXPECT_EQ(log->heard[0].window, window.get());
    EXPECT_EQ(log->heard[0].w, 300);
    EXPECT_EQ(log->heard[0].h, 200);
    // Two changes before the loop turns are heard once, at the last size.
    resize(320, 210);
    resize(330, 220);
    turns();
    ASSERT_EQ(log->heard.size(), 2u);
    EXPECT_EQ(log->heard[1].w, 330);
    EXPECT_EQ(log->heard[1].h, 220);
    // The same size again is no resize.
    resize(330, 220);
    turns();
    EXPECT_EQ(log->heard.size(), 2u);
    // Dispatched by a loop of its own, as the frame's sizing loop does.
    resize(280, 190);
    drain();
    ASSERT_EQ(log->heard.size(), 3u);
    EXPECT_EQ(log->heard[2].w, 280);
    EXPECT_EQ(log->heard[2].h, 190);
    app->closeWindow(window);
    gApp = savedApp;
}

// ---- activation -------------------------------------------------------------------------------------
// Leaving a window and coming back to it gives the focus back to the child
// that had it, not to the window itself.
TEST_F(W32EventTest, ActivationGivesTheFocusBackToItsChild) {
    const int32_t other = openWindow(120, 80, 400, 60);
    HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 24, hwnd(win), nullptr,
                                gW32Inst, nullptr);
    ASSERT_TRUE(edit);
    SetActiveWindow(hwnd(win));
    SetFocus(edit);
    ASSERT_EQ(GetFocus(), edit);
    SetActiveWindow(hwnd(other));
    drain();
    EXPECT_EQ(GetActiveWindow(), hwnd(other));
    SetActiveWindow(hwnd(win));
    drain();
    EXPECT_EQ(GetActiveWindow(), hwnd(win));
    EXPECT_EQ(GetFocus(), edit);
    // A child that went away leaves the focus to the window.
    SetActiveWindow(hwnd(other));
    DestroyWindow(edit);
    SetActiveWindow(hwnd(win));
    drain();
    EXPECT_EQ(GetFocus(), hwnd(win));
}

// ---- close requests ----------------------------------------------------------------------------------
TEST_F(W32EventTest, CloseBoxGivesCloseAndTheWindowStaysOpen) {
    PostMessageA(hwnd(win), WM_SYSCOMMAND, SC_CLOSE, 0);
    Ref<JXEvent> ev = nextReal();
    EXPECT_EQ(ev->kind, JXEventClose);
    EXPECT_EQ(ev->handle, win);
    EXPECT_TRUE(IsWindow(hwnd(win)));
    EXPECT_TRUE(IsWindowVisible(hwnd(win)));
    EXPECT_EQ(d->liveNativeCount(), 1);
}

// ---- waiting -------------------------------------------------------------------------------------------
TEST_F(W32EventTest, TimedWaitWithoutInputAnswersNone) {
    drain();
    auto ev = make<JXEvent>();
    ev->kind = JXEventKeyDown;
    ev->handle = 5;
    ev->key = 'q';
    d->nextEvent(50, ev.get());
    EXPECT_EQ(ev->kind, JXEventNone);
    EXPECT_EQ(ev->handle, 0);
    EXPECT_EQ(ev->key, 'q');  // fields the translation does not write keep their values
}

// Several queued inputs come back one per call with no wait in between: a
// timed wait that only notices input newer than the last look at the queue
// answers None after its timeout instead.
TEST_F(W32EventTest, QueuedInputIsReturnedAtOnce) {
    drain();
    for (char c : {'x', 'y', 'z'}) PostMessageA(hwnd(win), WM_CHAR, c, 1);
    auto ev = make<JXEvent>();
    for (char c : {'x', 'y', 'z'}) {
        d->nextEvent(3000, ev.get());
        EXPECT_EQ(ev->kind, JXEventKeyDown) << c;
        EXPECT_EQ(ev->key, c);
    }
}

// ---- posted work ----------------------------------------------------------------------------------------
int gHookRuns = 0;
void countRun() { ++gHookRuns; }

TEST_F(W32EventTest, ThreeWakesRunThePostedHookOnce) {
    drain();
    gHookRuns = 0;
    d->setPostedHook(&countRun);
    std::thread other([this] { d->wakeForPosted(); });
    other.join();
    d->wakeForPosted();
    d->wakeForPosted();
    EXPECT_EQ(gHookRuns, 0);  // runs only from a dispatch on this thread
    for (int k = 0; k < 100; ++k) {
        MSG m;
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) break;
        d->pumpMessages(0, nullptr);
    }
    EXPECT_EQ(gHookRuns, 1);
    EXPECT_EQ(gW32PostedQueued.load(), 0);
    // A later wake runs it again, through the pump's own dispatch.
    d->wakeForPosted();
    auto ev = make<JXEvent>();
    d->nextEvent(1000, ev.get());
    EXPECT_EQ(ev->kind, JXEventNone);
    EXPECT_EQ(gHookRuns, 2);
}

// ---- shields -------------------------------------------------------------------------------------------
// A press on a shield reaches the pump as a press on its window at the same
// window position.
TEST_F(W32EventTest, ShieldForwardsPressesToItsWindow) {
    auto tree = make<JXViewTree>();
    auto root = make<JXView>();
    root->attachTo(tree, JXRect{0, 0, 300, 200});
    auto shield = make<JXShieldView>();
    root->addSubview(shield.get(), JXRect{30, 40, 100, 80});
    HWND s = CreateWindowExA(0, "JXShield32", "", WS_CHILD | WS_VISIBLE, 30, 40, 100, 80, hwnd(win), nullptr,
                             gW32Inst, nullptr);
    ASSERT_TRUE(s);
    SetWindowLongPtrA(s, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(shield.get()));
    EXPECT_EQ(SendMessageA(s, WM_ERASEBKGND, 0, 0), 1);
    SendMessageA(s, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
    Ref<JXEvent> ev = nextReal();
    EXPECT_EQ(ev->kind, JXEventMouseDown);
    EXPECT_EQ(ev->x, 35);
    EXPECT_EQ(ev->y, 46);
    EXPECT_EQ(ev->handle, win);
    // Without a view behind it, a shield forwards nothing.
    SetWindowLongPtrA(s, GWLP_USERDATA, 0);
    SendMessageA(s, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
    EXPECT_EQ(nextReal()->kind, JXEventNone);
}

// ---- native button clicks ---------------------------------------------------------------------------------
class ActionCounter : public Object {
public:
    int fired = 0, tapped = 0;
    int16_t tapX = 0, tapY = 0;
    int32_t tapHandle = -1;
    void onAction(JXControl*) { ++fired; }
    void onTap(JXEvent* e) {
        ++tapped;
        tapX = e->x;
        tapY = e->y;
        tapHandle = e->handle;
    }
};

// A control whose node is a push button, as the toolkit's buttons are.
class PushControl : public JXControl {
public:
    int32_t kind() const override { return JXKindButton; }
};

// A shield the toolkit builds: a real click posted to its native window
// reaches the view under the pointer through the application, at the window
// position of the click, and the button the shield covers stays unpressed.
class Pressed : public JXShieldView {
public:
    int presses = 0;
    int16_t x = -1, y = -1;
    void mouseDown(JXEvent* e) override {
        ++presses;
        x = e->x;
        y = e->y;
    }
};

TEST_F(W32EventTest, ToolkitShieldForwardsARealClick) {
    const JXTrackMouseFn savedTrack = gJXTrackMouse;
    auto app = make<JXApplication>();
    auto tree = make<JXViewTree>();
    auto root = make<JXView>();
    root->attachTo(tree, JXRect{0, 0, 200, 150});
    auto counter = make<ActionCounter>();
    auto button = make<JXButton>();
    button->setTitle("Covered");
    button->setAction(JXControl::Action(counter.get(), &ActionCounter::onAction));
    root->addSubview(button.get(), JXRect{30, 40, 80, 24});
    auto shield = make<Pressed>();
    root->addSubview(shield.get(), JXRect{20, 30, 120, 80});
    auto window = make<JXWindow>();
    window->openWithTree("Shield", JXRect{0, 0, 200, 150}, tree);
    ASSERT_TRUE(window->isOpen());
    app->addWindow(window);
    window->displayAll();
    HWND s = gW32Shield[window->handle()];
    ASSERT_TRUE(s);
    EXPECT_EQ(GetWindow(gW32Hwnds[window->handle()], GW_CHILD), s);  // on top of the button
    PostMessageW(s, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(15, 12));
    PostMessageW(s, WM_LBUTTONUP, 0, MAKELPARAM(15, 12));
    // The application's own turn: the driver's next event, then its dispatch.
    for (int k = 0; k < 50 && shield->presses == 0; ++k) {
        auto ev = make<JXEvent>();
        d->nextEvent(100, ev.get());
        app->dispatchEvent(ev.get());
    }
    EXPECT_EQ(shield->presses, 1);
    EXPECT_EQ(shield->x, 35);
    EXPECT_EQ(shield->y, 42);
    EXPECT_EQ(counter->fired, 0);
    app->closeWindow(window);
    gJXTrackMouse = savedTrack;
}

TEST_F(W32EventTest, NativeButtonClickReachesTheViewAtItsCentre) {
    auto counter = make<ActionCounter>();
    auto button = make<PushControl>();
    button->setAction(JXControl::Action(counter.get(), &ActionCounter::onAction));
    auto tree = make<JXViewTree>();
    auto root = make<JXView>();
    root->attachTo(tree, JXRect{0, 0, 300, 200});
    root->addSubview(button.get(), JXRect{20, 30, 80, 24});
    void* store = tree->objects();
    const int32_t node = 1;
    d->structSetSpec(store, node, const_cast<char*>("Go"));
    tree->setPeerOf(node, button.get());  // the view a native control reports to
    d->realizeTree(win, store);
    HWND control = controlOf(store, node);
    ASSERT_TRUE(control);
    EXPECT_EQ(GetDlgCtrlID(control), node + W32_CTRL_ID_BASE);
    gEventTap = Bound<void(JXEvent*)>(counter.get(), &ActionCounter::onTap);
    ASSERT_EQ(reinterpret_cast<Object*>(GetWindowLongPtrA(control, GWLP_USERDATA)), button.get());
    // A press and release on the control, through the pump's dispatch.
    PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageA(control, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(nextReal()->kind, JXEventNone);
    EXPECT_EQ(counter->tapped, 1);
    EXPECT_EQ(counter->tapX, 60);
    EXPECT_EQ(counter->tapY, 42);
    EXPECT_EQ(counter->tapHandle, win);
    EXPECT_EQ(counter->fired, 1);
    // The control's own click message does the same.
    SendMessageA(control, BM_CLICK, 0, 0);
    EXPECT_EQ(counter->tapped, 2);
    EXPECT_EQ(counter->fired, 2);
    // Nothing of the click comes back from the pump.
    EXPECT_EQ(nextReal()->kind, JXEventNone);
    // A disabled control fires nothing.
    button->setEnabled(false);
    SendMessageA(hwnd(win), WM_COMMAND, MAKEWPARAM(node + W32_CTRL_ID_BASE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(control));
    EXPECT_EQ(counter->tapped, 3);
    EXPECT_EQ(counter->fired, 2);
    gEventTap = Bound<void(JXEvent*)>();
}

}  // namespace

// ---- drag steps -------------------------------------------------------------------------------------------
namespace {
// What the UI thread is kept busy with while the user's moves come, and
// until when: the posted-work hook, which runs while tracking waits.
std::atomic<bool> gBusyWorking{false}, gBusyUntil{false};
void busyUntilMovesAreMade() {
    gBusyWorking = true;
    for (const DWORD start = GetTickCount(); !gBusyUntil && GetTickCount() - start < 10000;) {
    }
}
}  // namespace

// A drag step is a pointer move: a press held still reports none, however
// long it is held, and each real move after it reports where the pointer is,
// once and in order. The moves and the release are made while the thread
// that tracks is busy (posted work runs), so they are all queued before it
// reads any: under Wine each move of the pointer also comes back later from
// the X server as a move to the same point, which a thread that reads as
// the moves come could take after a later move (a step back, and one more).
TEST_F(W32EventTest, DragStepsComeOnlyWhenThePointerMoves) {
    SetForegroundWindow(hwnd(win));
    drain();
    POINT press{60, 50};
    ClientToScreen(hwnd(win), &press);
    w32RealPointer(press);
    w32RealPointer(press, MOUSEEVENTF_LEFTDOWN);
    // The press, as the application's loop takes it.
    bool pressed = false;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         !pressed && std::chrono::steady_clock::now() < until;) {
        auto ev = make<JXEvent>();
        d->nextEvent(100, ev.get());
        pressed = ev->kind == JXEventMouseDown;
    }
    if (!pressed) w32RealPointer(press, MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(pressed) << "the real press never arrived";

    constexpr int kMoves = 3;
    std::atomic<bool> moving{false};
    gBusyWorking = false;
    gBusyUntil = false;
    d->setPostedHook(&busyUntilMovesAreMade);
    std::thread hand([&] {
        // Held still for a while (any step in it is wrong at any speed)...
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        // ...then moved while the tracking thread works, with a key between
        // the moves so that the system merges none of them, and released at
        // the last point.
        moving = true;
        d->wakeForPosted();
        for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
             !gBusyWorking && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (int k = 1; k <= kMoves; ++k) {
            w32RealPointer(POINT{press.x + 10 * k, press.y + 5 * k});
            w32RealKey(VK_F24);
        }
        w32RealPointer(POINT{press.x + 10 * kMoves, press.y + 5 * kMoves}, MOUSEEVENTF_LEFTUP);
        gBusyUntil = true;
    });
    struct Step {
        int32_t x, y;
        bool afterMoves;
    };
    std::vector<Step> steps;
    int32_t x = 0, y = 0;
    while (d->trackDragStep(&x, &y)) steps.push_back({x, y, moving.load()});
    hand.join();
    drain();
    EXPECT_TRUE(gBusyWorking) << "the posted work never ran";
    int still = 0;
    for (const Step& s : steps) still += s.afterMoves ? 0 : 1;
    EXPECT_EQ(still, 0) << "steps reported while the pointer stood still";
    ASSERT_EQ(int(steps.size()), kMoves) << "one step per move";
    for (int k = 1; k <= kMoves; ++k) {
        EXPECT_EQ(steps[k - 1].x, 60 + 10 * k) << "step " << k;
        EXPECT_EQ(steps[k - 1].y, 50 + 5 * k) << "step " << k;
    }
}
