// The macOS driver's own decisions, against a recording stand-in of the
// bridge: boot and attachment, the two running modes, event decoding in
// jxAKDispatch, the node store (the shared conformance suite), the paint
// walk, the graphics object and the font answers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drivers/appkit/JXAppKitDriver.h"
#include "support/JXNodeStoreConformance.h"
#include "support/appkit/AKRecordingBridge.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXEvent.h"

namespace {

// ---- fixture ------------------------------------------------------------------------------
Ref<JXViewDriver> makeAppKitDriver() {
    // The recorder is a global shared by the whole program, so it is emptied before each driver is
    // made. Calls left by an earlier test would otherwise show up in this driver's log.
    gAKRec.reset();
    Ref<JXAppKitDriver> d = make<JXAppKitDriver>();
    int32_t w = 0, h = 0;
    // A boot that fails answers a null Ref instead of a driver in an unknown state.
    if (!d->boot(&w, &h)) return Ref<JXViewDriver>();
    return Ref<JXViewDriver>(d.get());
}

// No node gets a native control before native realization exists on macOS:
// the native-visibility cases are skipped (null controlState).
INSTANTIATE_TEST_SUITE_P(AppKit, JXNodeStoreConformance,
                         ::testing::Values(jxNodeStoreTargetFor("AppKitDriver", &makeAppKitDriver,
                                                                jxNodeStorePolicyAppKit(), nullptr)),
                         jxNodeStoreTargetName);

// An application that records what reaches it instead of acting on it.
class RecordingApp : public JXApplication {
public:
    // A flat copy of the event's fields, in the order dispatchEvent fills them. Tests compare
    // these copies because the JXEvent itself belongs to the driver and is not kept after the
    // call.
    struct Seen {
        int kind, x, y, key, handle, a, b;
    };
    std::vector<Seen> seen;
    // The answer of isRunning. A test clears it directly to play an application that has stopped
    // by itself, without counting a stop.
    bool running = true;
    // stops counts the calls of stop, redraws those of displayIfNeeded. The two are separate from
    // running so that a test can tell who ended the run.
    int stops = 0, redraws = 0;

    // Only records: a Close does not stop this application, so any stop a test sees came from the
    // driver.
    void dispatchEvent(JXEvent* ev) override {
        seen.push_back({ev->kind, ev->x, ev->y, ev->key, ev->handle, ev->a, ev->b});
        // The driver must not rely on the record after the call.
        if (ev->kind == JXEventClose && ev->handle) closes.push_back(ev->handle);
    }
    void displayIfNeeded() override { ++redraws; }
    bool isRunning() const override { return running; }
    void stop() override {
        ++stops;
        running = false;
    }
    // Window handles of the Close events, in order of arrival. A Close with handle 0 means quit
    // and is left out here, though it is still in seen.
    std::vector<int32_t> closes;
};

// Gives each test a driver that is not booted and has no application. These tests share state
// through globals (gAKRec, gDriver, gAKApp and the other gAK variables), so SetUp and TearDown
// must put back whatever a test may change.
class AppKitDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Keeps a reference to the driver that was current, so that it is still alive when
        // TearDown puts it back.
        saved = gDriver.get();
        gAKRec.reset();
        gAKHeadless = false;
        // The window of the last left press outlives the driver that stored it. Without this
        // reset, windowAtPoint could answer a window from an earlier test instead of its fallback.
        gAKMouseWin = 0;
        gAKTurnFn = nullptr;
        gAKDrawOX = gAKDrawOY = 0;
        d = make<JXAppKitDriver>();
        gDriver = d.get();
    }
    void TearDown() override {
        // Cut the link to the test's application, or a later jxAKDispatch would still deliver
        // events to it.
        gAKApp = nullptr;
        // The paint tests pass the address of a fixture member as user data, so neither the
        // callback nor that pointer may outlive the test.
        gAKUserFn = nullptr;
        gAKUserUd = nullptr;
        gAKDrawOX = gAKDrawOY = 0;
        gDriver = saved.get();
    }
    // Headless has to be set before setDriver, because attaching is the moment the driver decides
    // whether to ask the bridge for interactive mode. The caller gets the application so that it
    // can read what was recorded.
    Ref<RecordingApp> attach(bool headless) {
        if (headless) d->setHeadless(true);
        Ref<RecordingApp> app = make<RecordingApp>();
        app->setDriver(d.get());
        return app;
    }

    Ref<JXAppKitDriver> d;
    Ref<JXViewDriver> saved;
};

// ---- boot and attachment ---------------------------------------------------------------------
TEST_F(AppKitDriverTest, BootAnswersTheFixedScreenAndMakesTheGraphicsObject) {
    // Cleared first, so that the object found below can only have been made by boot.
    gAKGfx = nullptr;
    int32_t w = 0, h = 0;
    EXPECT_TRUE(d->boot(&w, &h));
    EXPECT_EQ(w, 1440);
    EXPECT_EQ(h, 900);
    ASSERT_TRUE(gAKGfx);
    EXPECT_EQ(gAKGfx->origin().x, 0);
    EXPECT_EQ(gAKRec.calls("boot").size(), 1u);
}

TEST_F(AppKitDriverTest, AttachingInstallsTheCallbacksInOrderThenGoesInteractive) {
    Ref<RecordingApp> app = attach(false);
    EXPECT_EQ(gAKApp.get(), app.get());
    // The whole log is compared, so both the order and the absence of other calls are checked.
    // Interactive mode comes last: every callback is in place before native events can arrive.
    const std::vector<std::string> want = {"set_dispatch fn", "set_file_drop fn", "set_item_drop fn",
                                           "set_item_hover fn", "set_control_fire fn",
                                           "set_value_changed fn", "set_interactive 1"};
    EXPECT_EQ(gAKRec.log, want);
}

TEST_F(AppKitDriverTest, HeadlessAttachmentStaysHeadlessAndAnswersFalse) {
    Ref<RecordingApp> app = attach(true);
    EXPECT_TRUE(gAKRec.calls("set_interactive 1").empty());
    // Setting headless turns capturing on in the bridge, and attaching does not undo it.
    EXPECT_EQ(gAKRec.calls("set_capture"), std::vector<std::string>{"set_capture 1"});
    EXPECT_FALSE(d->setTurnHook(+[] {}, 16));
    // The refused hook is not passed on: the bridge gets a null function and interval 0, not the
    // 16 asked for.
    EXPECT_EQ(gAKRec.calls("set_turn_hook").back(), "set_turn_hook null 0");
    EXPECT_FALSE(d->stopAfterMs(100));
    // With no native loop to end, a stop request must not reach the bridge, and neither must the
    // deadline refused above.
    d->requestStop();
    EXPECT_TRUE(gAKRec.calls("stop").empty());
    EXPECT_TRUE(gAKRec.calls("close_after_ms").empty());
}

TEST_F(AppKitDriverTest, InteractiveTurnHookAndDeadlineGoToTheBridge) {
    Ref<RecordingApp> app = attach(false);
    // The hook is a plain function pointer, so its lambda can capture nothing and the counter has
    // to be static. It is set to zero by hand because a static keeps its value when the test is
    // repeated in one process.
    static int turns = 0;
    turns = 0;
    EXPECT_TRUE(d->setTurnHook(+[] { ++turns; }, 33));
    EXPECT_EQ(gAKRec.calls("set_turn_hook").back(), "set_turn_hook fn 33");
    // The recorder keeps the function it was given, and calling it plays one tick. That function
    // runs the driver's hook and then looks at the application, so a null here would crash the
    // lines below.
    ASSERT_NE(gAKRec.turn, nullptr);
    gAKRec.turn();  // the display link ticks
    EXPECT_EQ(turns, 1);
    EXPECT_TRUE(gAKRec.calls("stop").empty());
    // The hook still runs on the tick that finds the application stopped, which is why turns
    // reaches 2 before the single stop.
    app->running = false;
    gAKRec.turn();  // a stopped application ends the native loop
    EXPECT_EQ(turns, 2);
    EXPECT_EQ(gAKRec.calls("stop").size(), 1u);
    EXPECT_TRUE(d->stopAfterMs(250));
    EXPECT_EQ(gAKRec.calls("close_after_ms"), std::vector<std::string>{"close_after_ms 250"});
}

TEST_F(AppKitDriverTest, BusyAndPostedWorkForward) {
    d->setBusy(true, nullptr);
    d->setBusy(false, nullptr);
    d->wakeForPosted();
    // No application is attached here, so these three calls are the whole log. The null second
    // argument is passed on as null and recorded as "(null)".
    const std::vector<std::string> want = {"set_busy 1 (null)", "set_busy 0 (null)", "wake_posted"};
    EXPECT_EQ(gAKRec.log, want);
}

// ---- next event ------------------------------------------------------------------------------------
TEST_F(AppKitDriverTest, HeadlessPollFillsTheEventByKind) {
    // Headless mode makes nextEvent take events from the bridge's poll instead of entering the
    // native loop.
    attach(true);
    struct Case {
        int kind, x, y, key;
        int wantHandle, wantA, wantB;
    } cases[] = {
        {JXEventKeyDown, 0, 0, 0x263A, 0, 0, 0},  // a UTF-16 unit beyond ASCII
        {JXEventMouseDown, 40, 7, 0, 0, 0, 0},
        {JXEventResize, 3, 0, 0, 3, 0, 0},
        {JXEventMenuSelect, 1, 4, 0, 0, 3, 4},
        {JXEventNone, 0, 0, 0, 0, 0, 0},
    };
    // What x, y and key mean depends on the kind. A resize also gives its x as the window handle
    // (3 gives handle 3), and a menu choice with x 1 and y 4 must come out as a 3 and b 4. For the
    // other kinds handle, a and b stay 0.
    for (const Case& c : cases) {
        gAKRec.nextKind = c.kind, gAKRec.nextX = c.x, gAKRec.nextY = c.y, gAKRec.nextKey = c.key;
        // A fresh event for each case, so that a field the driver forgets to fill cannot pass with
        // the value of the case before.
        Ref<JXEvent> ev = make<JXEvent>();
        d->nextEvent(0, ev.get());
        EXPECT_EQ(ev->kind, c.kind);
        EXPECT_EQ(ev->x, c.x);
        EXPECT_EQ(ev->y, c.y);
        EXPECT_EQ(ev->key, c.key);
        EXPECT_EQ(ev->handle, c.wantHandle) << int(c.kind);
        EXPECT_EQ(ev->a, c.wantA) << int(c.kind);
        EXPECT_EQ(ev->b, c.wantB) << int(c.kind);
    }
    EXPECT_TRUE(gAKRec.calls("run").empty());
}

TEST_F(AppKitDriverTest, InteractiveWaitRunsTheNativeLoopAndAnswersCloseOnlyWhenQuitting) {
    attach(false);
    Ref<JXEvent> ev = make<JXEvent>();
    // A stale kind is put in first: the None expected below must have been written by nextEvent,
    // not left over.
    ev->kind = JXEventKeyDown;
    d->nextEvent(-1, ev.get());
    EXPECT_EQ(ev->kind, JXEventNone);
    // Now the bridge reports that the native loop ended because of a quit. The same wait then
    // answers Close with handle 0, which stands for the application and not for a window.
    gAKRec.quit = 1;
    d->nextEvent(-1, ev.get());
    EXPECT_EQ(ev->kind, JXEventClose);
    EXPECT_EQ(ev->handle, 0);
    // Each of the two waits entered the native loop once, and neither fell back to the headless
    // poll.
    EXPECT_EQ(gAKRec.calls("run").size(), 2u);
    EXPECT_TRUE(gAKRec.calls("next_event").empty());
    ev->kind = JXEventKeyDown;
    // Pumping in interactive mode also overwrites the stale kind with None, since native events
    // reach the application through jxAKDispatch.
    d->pumpMessages(10, ev.get());
    EXPECT_EQ(ev->kind, JXEventNone);
}

// ---- jxAKDispatch ------------------------------------------------------------------------------------
TEST_F(AppKitDriverTest, DispatchDecodesEachKind) {
    Ref<RecordingApp> app = attach(false);
    // The fourth number is the bridge's packed extra. For a wheel its high 16 bits are the window
    // and its low 16 bits a signed delta: key keeps the raw low bits, b is the delta negated and a
    // counts whole lines, cut toward zero. So (63 << 16) | 250 gives window 63, key 250, a 2 and b
    // -250, while a delta of -12 gives a 0 and b 12.
    struct Case {
        int kind, x, y, extra;
        int key, handle, a, b;
    } cases[] = {
        {JXEventWheel, 10, 20, (3 << 16) | (-12 & 0xFFFF), 0xFFF4, 3, 0, 12},    // precise -12.5 points
        {JXEventWheel, 10, 20, (3 << 16) | (-100 & 0xFFFF), 0xFF9C, 3, -1, 100},  // one line up
        {JXEventWheel, 0, 0, (63 << 16) | 250, 250, 63, 2, -250},
        {JXEventMenuSelect, 1, 4, 0, 0, 0, 3, 4},
        {JXEventResize, 5, 0, 0, 0, 5, 0, 0},
        {JXEventMouseMoved, 7, 8, 2, 2, 2, 0, 0},
        {JXEventRightMouseDown, 7, 8, 4, 4, 4, 0, 0},
        {JXEventKeyDown, 0, 0, 97, 97, 0, 0, 0},
        {JXEventMouseDown, 30, 40, 6, 6, 0, 0, 0},  // the window goes to gAKMouseWin, not the event
    };
    for (const Case& c : cases) {
        app->seen.clear();
        jxAKDispatch(c.kind, c.x, c.y, c.extra);
        // One native event must give exactly one application event. The assertion also guards the
        // access to the first element below.
        ASSERT_EQ(app->seen.size(), 1u);
        const auto& s = app->seen[0];
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.x, c.x);
        EXPECT_EQ(s.y, c.y);
        EXPECT_EQ(s.key, c.key) << c.kind;
        EXPECT_EQ(s.handle, c.handle) << c.kind;
        EXPECT_EQ(s.a, c.a) << c.kind << " extra " << c.extra;
        EXPECT_EQ(s.b, c.b) << c.kind << " extra " << c.extra;
    }
    // Each of the nine cases asks for one redraw after its event, whatever its kind.
    EXPECT_EQ(app->redraws, 9);
    // The last case is the left press in window 6. windowAtPoint then answers that window whatever
    // point it is asked about.
    EXPECT_EQ(gAKMouseWin, 6);
    EXPECT_EQ(d->windowAtPoint(0, 0), 6);
    EXPECT_TRUE(gAKRec.calls("stop").empty());
}

TEST_F(AppKitDriverTest, WindowAtPointFallsBackToTheLastHeadlessClickThenOne) {
    // Both sources are 0 after SetUp, and 0 means no window is known, so the answer is 1.
    EXPECT_EQ(d->windowAtPoint(5, 5), 1);
    // The window of the bridge's last headless click is used only while gAKMouseWin is 0, as it is
    // here.
    gAKRec.lastMouseWin = 4;
    EXPECT_EQ(d->windowAtPoint(5, 5), 4);
}

TEST_F(AppKitDriverTest, DispatchWithoutAnApplicationDoesNothing) {
    gAKApp = nullptr;
    jxAKDispatch(JXEventMouseDown, 1, 1, 9);
    // The event is dropped before its window is stored: the 9 passed as extra must not reach
    // gAKMouseWin.
    EXPECT_EQ(gAKMouseWin, 0);
    EXPECT_TRUE(gAKRec.log.empty());
}

// Quit (a Close without a window) is the application's to decide: this one
// keeps running. The run's deadline (extra 1) ends the run whatever it says.
TEST_F(AppKitDriverTest, QuitIsTheApplicationsToDecideTheDeadlineStopsTheRun) {
    Ref<RecordingApp> app = attach(false);
    // For a Close, x is the window and extra marks the deadline. Both are 0 here, so this is a
    // plain quit and the driver leaves the decision to the application.
    jxAKDispatch(JXEventClose, 0, 0, 0);
    ASSERT_EQ(app->seen.size(), 1u);
    EXPECT_EQ(app->seen[0].handle, 0);
    EXPECT_EQ(app->stops, 0);
    EXPECT_TRUE(gAKRec.calls("stop").empty());
    jxAKDispatch(JXEventClose, 0, 0, 1);
    ASSERT_EQ(app->seen.size(), 2u);
    // The deadline mark stays inside the driver. Other kinds pass extra on as the key, but here
    // the application sees the same Close as for a quit.
    EXPECT_EQ(app->seen[1].key, 0);
    // The driver stops both sides: the application through stop, and the native loop through the
    // bridge.
    EXPECT_EQ(app->stops, 1);
    EXPECT_EQ(gAKRec.calls("stop").size(), 1u);
}

TEST_F(AppKitDriverTest, ClosingOneOfSeveralWindowsKeepsTheRunGoing) {
    Ref<RecordingApp> app = attach(false);
    // A Close with x 2 concerns window 2 alone. It reaches the application with that handle, and
    // nothing is stopped.
    jxAKDispatch(JXEventClose, 2, 0, 0);
    ASSERT_EQ(app->seen.size(), 1u);
    EXPECT_EQ(app->seen[0].handle, 2);
    EXPECT_EQ(app->closes, std::vector<int32_t>{2});
    EXPECT_EQ(app->stops, 0);
    EXPECT_TRUE(gAKRec.calls("stop").empty());
}

TEST_F(AppKitDriverTest, DropsReachTheApplication) {
    // Each override records different arguments: the file drop its window and x, the item drop its
    // window and y, the hover only its x. Together they show that no two numbers are swapped on
    // the way.
    struct DropApp : RecordingApp {
        std::vector<std::string> drops;
        void deliverFileDrop(const char* p, int32_t w, int32_t x, int32_t y) override {
            drops.push_back(std::string("file ") + p + " " + std::to_string(w) + " " + std::to_string(x));
        }
        void deliverItemDrop(const char* p, int32_t w, int32_t x, int32_t y) override {
            drops.push_back(std::string("item ") + p + " " + std::to_string(w) + " " + std::to_string(y));
        }
        void deliverItemHover(const char* p, int32_t w, int32_t x, int32_t y) override {
            drops.push_back(std::string("hover ") + p + " " + std::to_string(x));
        }
    };
    Ref<DropApp> app = make<DropApp>();
    // Attached directly, because the fixture's attach makes a plain RecordingApp.
    app->setDriver(d.get());
    jxAKFileDrop("/tmp/a.png", 2, 10, 20);
    // Negative coordinates are passed on as they are, neither clamped nor dropped.
    jxAKItemHover("row", 2, -1, -1);
    jxAKItemDrop("row", 3, 5, 6);
    const std::vector<std::string> want = {"file /tmp/a.png 2 10", "hover row -1", "item row 3 6"};
    EXPECT_EQ(app->drops, want);
}

// ---- windows forward -----------------------------------------------------------------------------------
TEST_F(AppKitDriverTest, WindowOperationsForwardWithTheRequestedPosition) {
    const int32_t h = d->windowCreate(100, 50, 400, 300);
    d->windowOpen(h, 1, 2, 3, 4);
    d->windowInvalidateRect(h, 5, 5, 10, 10);
    d->windowSetModified(h, true);
    // The log is compared before windowDestroy is called, so that call is not listed here. The
    // first handle made after a reset is 1.
    const std::vector<std::string> want = {"window_create 100 50 400 300", "window_open 1", "window_invalidate 1",
                                           "window_set_modified 1 1"};
    EXPECT_EQ(gAKRec.log, want);
    EXPECT_EQ(d->windowScrollY(h), 0);
    // The count follows creation and destruction, so a window that is never destroyed would show
    // here as a leftover.
    EXPECT_EQ(d->liveNativeCount(), 1);
    d->windowDestroy(h);
    EXPECT_EQ(d->liveNativeCount(), 0);
}

// ---- node store pushes ---------------------------------------------------------------------------------
// Under an autoresize mask too: the mask says how AppKit moves the control
// with its window, the program's frame where it is now.
TEST_F(AppKitDriverTest, ChangesReachAControlOnlyOnceRealisedMaskedOrNot) {
    void* t = d->structNew();
    const int32_t root = d->structAppend(t, JXKindView, 0, 0, 400, 300);
    const int32_t box = d->structAppend(t, JXKindBox, 10, 20, 100, 100);
    const int32_t btn = d->structAppend(t, JXKindButton, 5, 5, 80, 24);
    d->structAddChild(t, root, box);
    d->structAddChild(t, box, btn);
    gAKRec.controls.push_back(JX_AK_TAG(2, btn));
    d->structSetFrame(t, btn, 6, 6, 80, 24);
    EXPECT_TRUE(gAKRec.calls("control").empty());  // not realised yet
    gAKRec.interactive = 1;                         // realization needs native user interface
    d->realizeTree(2, t);
    // Realising makes calls of its own. Dropping them leaves only the pushes caused by the single
    // changes below.
    gAKRec.log.clear();
    // Node frames are relative to their parent, but a control is placed in its window: 5,5 inside
    // the box at 10,20 becomes 15,25.
    d->structSetFrame(t, btn, 5, 5, 90, 24);
    d->structSetEnabled(t, btn, 0);
    // The box has no control of its own, yet hiding it must hide the button inside it, and showing
    // it must bring the button back.
    d->structSetHidden(t, box, 1);
    d->structSetHidden(t, box, 0);
    // Setting the mask pushes nothing by itself. The frame set after it is still pushed exactly,
    // 7,7 becoming 17,27.
    d->structSetAutoresize(t, btn, JX_FLEX_WIDTH);
    d->structSetFrame(t, btn, 7, 7, 90, 24);
    const std::vector<std::string> want = {"control_frame 2 2 15 25 90 24", "control_enabled 2 2 0",
                                           "control_hidden 2 2 1", "control_hidden 2 2 0",
                                           "control_frame 2 2 17 27 90 24"};
    EXPECT_EQ(gAKRec.log, want);
    d->structFree(t);
}

// ---- paint walk -----------------------------------------------------------------------------------------
std::vector<int32_t> gVisits;
// Notes the node twice: gVisits gives the plain order of the walk, and the line in the bridge's
// log shows where the callback falls among the clips, fills and layers.
int32_t recordVisit(void*, int32_t node, void* ud) {
    gVisits.push_back(node);
    gAKRec.log.push_back("callback " + std::to_string(node));
    return 0;
}

// Adds a tree with one root view, always node 0, and a paint callback to the driver fixture. Tests
// build their nodes with add and then call paint, which clears the records first, so each check
// sees one walk only.
class AppKitPaintTest : public AppKitDriverTest {
protected:
    void SetUp() override {
        // Must come first: it resets the globals and makes the driver that owns the tree built
        // below.
        AppKitDriverTest::SetUp();
        gVisits.clear();
        t = d->structNew();
        root = add(-1, JXKindView, 0, 0, 400, 300);
        d->treeSetUserDraw(recordVisit, &marker);
    }
    void TearDown() override {
        // The tree is freed while its driver is still in place, before the base fixture undoes the
        // globals.
        d->structFree(t);
        AppKitDriverTest::TearDown();
    }
    // Nodes are numbered in the order they are added, from 0, and several tests rely on those
    // numbers in the expected logs. A negative parent leaves the node without one, as for the
    // root.
    int32_t add(int32_t parent, int32_t kind, int32_t x, int32_t y, int32_t w, int32_t h) {
        const int32_t i = d->structAppend(t, kind, x, y, w, h);
        if (parent >= 0) d->structAddChild(t, parent, i);
        return i;
    }
    void paint(int32_t interactive, int32_t capture) {
        // The two switches choose the mode of the walk: interactive means native controls are on
        // screen, capture means the headless picture is being taken. With both at 0 the walk draws
        // everything itself.
        gAKRec.interactive = interactive;
        gAKRec.capture = capture;
        gAKRec.log.clear();
        gVisits.clear();
        d->treeDraw(t, 0, 0, 0, 0, 0);  // a clip that misses everything changes nothing
    }

    void* t = nullptr;
    int32_t root = 0;
    int marker = 0;
};

TEST_F(AppKitPaintTest, NativeKindsAndTheirSubtreesAreSkippedWhileNativeUIIsInUse) {
    const int32_t kinds[] = {JXKindTable,  JXKindTextView, JXKindScroll,    JXKindCheckbox, JXKindRadio,
                             JXKindSlider, JXKindPopup,    JXKindStepper,   JXKindSegmented, JXKindProgress};
    std::vector<int32_t> inner;
    // Gives every kind one child view. The inner add runs first, so the child's number is that of
    // its control plus one, which is why the loop below finds the control as inner[k] - 1.
    for (int32_t k : kinds) inner.push_back(add(add(root, k, 0, 0, 50, 20), JXKindView, 1, 1, 5, 5));
    // A button is treated differently from the kinds above: the walk leaves out the button itself
    // but still visits what is inside it.
    const int32_t button = add(root, JXKindButton, 0, 0, 50, 20);
    const int32_t underButton = add(button, JXKindView, 2, 2, 5, 5);
    paint(1, 0);
    EXPECT_EQ(gVisits, (std::vector<int32_t>{root, underButton}));
    // Capturing skips the same nodes as interactive mode does.
    paint(0, 1);
    EXPECT_EQ(gVisits, (std::vector<int32_t>{root, underButton}));
    // Without native UI the self-drawn kinds among them (text view, checkbox,
    // radio) paint through the callback and every subtree is visited.
    paint(0, 0);
    std::vector<int32_t> want = {root};
    // The other kinds in the list do not reach the callback themselves, so only their children
    // appear.
    for (size_t k = 0; k < inner.size(); ++k) {
        if (kinds[k] == JXKindTextView || kinds[k] == JXKindCheckbox || kinds[k] == JXKindRadio)
            want.push_back(inner[k] - 1);
        want.push_back(inner[k]);
    }
    want.push_back(underButton);
    EXPECT_EQ(gVisits, want);
}

TEST_F(AppKitPaintTest, ToolbarIsSkippedInteractiveButDrawnWhileCapturing) {
    const int32_t bar = add(root, JXKindToolbar, 0, 0, 400, 30);
    // Unlike the controls in the test above, a toolbar is treated differently by the two modes, so
    // both are painted.
    paint(1, 0);
    EXPECT_EQ(gVisits, std::vector<int32_t>{root});
    paint(0, 1);
    EXPECT_EQ(gVisits, (std::vector<int32_t>{root, bar}));
}

TEST_F(AppKitPaintTest, HeadlessPlaceholdersForButtonsFieldsAndLabels) {
    char title[] = "OK";
    char label[] = "Name";
    char text[16] = "abc";
    char empty[4] = "";
    const int32_t b1 = add(root, JXKindButton, 10, 10, 60, 20);
    const int32_t b2 = add(root, JXKindButton, 10, 40, 60, 20);
    const int32_t f1 = add(root, JXKindField, 100, 10, 80, 20);
    const int32_t f2 = add(root, JXKindField, 100, 40, 80, 20);
    const int32_t l1 = add(root, JXKindLabel, 200, 10, 80, 20);
    add(root, JXKindSlider, 200, 40, 80, 20);
    d->structSetSpec(t, b1, title);
    d->structSetSpec(t, b2, title);
    d->structSetEnabled(t, b2, 0);
    // A node's spec is an untyped pointer whose meaning depends on the kind: a string for buttons
    // and labels, a field editor for fields.
    void* ed1 = d->fieldEditorNew(text, sizeof text);
    void* ed2 = d->fieldEditorNew(empty, sizeof empty);
    d->structSetSpec(t, f1, ed1);
    d->structSetSpec(t, f2, ed2);
    d->structSetSpec(t, l1, label);
    paint(0, 0);
    // Only the root goes through the callback; the rest are simple placeholders. Text is set in
    // from the frame by 6,3 in a button, 3,2 in a field and 2,2 in a label, so the button at 10,10
    // writes at 16,13. The disabled button differs only in its grey text, the empty field draws no
    // text, and the slider draws nothing.
    const std::vector<std::string> want = {
        "clip_push 0 0 400 300",         "callback 0",                    "clip_pop",
        "fill 10 10 60 20 192 192 192 255", "text OK 16 13 0 0 0 255 12",
        "fill 10 40 60 20 192 192 192 255", "text OK 16 43 128 128 128 255 12",
        "fill 100 10 80 20 255 255 255 255", "text abc 103 12 0 0 0 255 12",
        "fill 100 40 80 20 255 255 255 255", "text Name 202 12 0 0 0 255 12",
    };
    EXPECT_EQ(gAKRec.log, want);
    // With native UI none of them is painted by the walk.
    paint(1, 0);
    EXPECT_EQ(gAKRec.log, (std::vector<std::string>{"clip_push 0 0 400 300", "callback 0", "clip_pop"}));
    // The fields still point at their editors, so these are freed only after the last paint.
    d->fieldEditorFree(ed1);
    d->fieldEditorFree(ed2);
}

TEST_F(AppKitPaintTest, SurfaceSubtreeSitsInOneLayerAndClipShapesLimitChildren) {
    const int32_t surface = add(root, JXKindSurface, 20, 30, 100, 50);
    const int32_t child = add(surface, JXKindView, 5, 5, 10, 10);
    d->structSetClips(t, surface, 1);
    // Radius 8 and inset 2. The inset is taken from every side, so the surface 20,30,100,50 clips
    // its children to 22,32,96,46.
    d->structSetClipShape(t, surface, 8, 2);
    paint(1, 0);
    // The surface paints itself inside its plain frame. The round clip is pushed only afterwards,
    // around the children, and the layer holds both. Every clip must be popped before layer_end.
    const std::vector<std::string> want = {
        "clip_push 0 0 400 300", "callback 0", "clip_pop",
        "layer_begin 20 30 100 50", "clip_push 20 30 100 50", "callback 1", "clip_pop",
        "clip_round 22 32 96 46 8", "clip_push 25 35 10 10", "callback 2", "clip_pop", "clip_pop",
        "layer_end",
    };
    EXPECT_EQ(gAKRec.log, want);
    EXPECT_EQ(child, 2);
    // Headless and not capturing: no layer.
    paint(0, 0);
    EXPECT_TRUE(gAKRec.calls("layer").empty());
}

TEST_F(AppKitPaintTest, DrawOffsetMovesClipsAndTheGraphicsOrigin) {
    const int32_t doc = add(root, JXKindView, 120, 60, 50, 40);
    d->setDrawOffset(100, 50);
    paint(1, 0);
    // The offset is subtracted from window coordinates: 120,60 less 100,50 gives 20,10, while the
    // size stays.
    EXPECT_EQ(gAKRec.calls("clip_push").back(), "clip_push 20 10 50 40");
    // Takes the view's window position and applies the same offset to the origin of the graphics
    // object, so a fill at 0,0 lands on the corner of the clip checked above.
    Ref<JXGraphics> g = d->beginViewDraw(120, 60, 50, 40);
    gAKRec.log.clear();
    g->fillRect(JXRect{0, 0, 5, 5}, 2);
    EXPECT_EQ(gAKRec.log, std::vector<std::string>{"fill 20 10 5 5 255 0 0 255"});
    d->endViewDraw();
    EXPECT_EQ(doc, 1);
}

TEST_F(AppKitPaintTest, HiddenNodesAndNegativeStartsDrawNothing) {
    const int32_t v = add(root, JXKindView, 0, 0, 10, 10);
    // This child is not hidden itself. It must be left out because the walk does not go below a
    // hidden node.
    add(v, JXKindView, 0, 0, 5, 5);
    d->structSetHidden(t, v, 1);
    paint(1, 0);
    EXPECT_EQ(gVisits, std::vector<int32_t>{root});
    gAKRec.log.clear();
    // The second argument is the node to start from. A negative one ends the walk before any call
    // to the bridge, even with a clip that is not empty.
    d->treeDraw(t, -1, 0, 0, 10, 10);
    EXPECT_TRUE(gAKRec.log.empty());
}

TEST_F(AppKitPaintTest, IsUnderTableLooksOnlyAbove) {
    const int32_t table = add(root, JXKindTable, 0, 0, 100, 100);
    const int32_t scroll = add(table, JXKindScroll, 0, 0, 10, 10);
    const int32_t deep = add(scroll, JXKindView, 0, 0, 5, 5);
    const int32_t other = add(root, JXKindScroll, 0, 0, 5, 5);
    auto* s = JXNodeStoreDriver::storeOf(t);
    // A table does not count as being under itself; only its ancestors are looked at. The view two
    // levels down is still found, and the scroll beside the table is not.
    EXPECT_FALSE(d->isUnderTable(s, table));
    EXPECT_TRUE(d->isUnderTable(s, scroll));
    EXPECT_TRUE(d->isUnderTable(s, deep));
    EXPECT_FALSE(d->isUnderTable(s, other));
}

// ---- graphics object -----------------------------------------------------------------------------------
class CocoaGraphicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        gAKRec.reset();
        g = make<JXCocoaGraphics>();
        // Everything drawn is moved by the corner of the bound rectangle, so 100 is added to each
        // x and 200 to each y in the expected logs.
        g->bind(JXRect{100, 200, 50, 50});
    }
    Ref<JXCocoaGraphics> g;
};

TEST_F(CocoaGraphicsTest, PenPalette) {
    struct Case {
        int32_t pen;
        const char* want;
    } cases[] = {
        {0, "255 255 255"}, {1, "0 0 0"},       {2, "255 0 0"},       {3, "0 0 0"},   {8, "192 192 192"},
        {9, "128 128 128"}, {250, "179 215 255"}, {256, "0 0 0"}, {int32_t(0xFF102030), "0 0 0"}, {-1, "0 0 0"},
    };
    // Pens outside the palette come out black, including -1, 256 and a packed colour such as
    // 0xFF102030, which is not read as RGB. The alpha is 255 for all of them.
    for (const Case& c : cases) {
        gAKRec.log.clear();
        g->fillRect(JXRect{1, 2, 3, 4}, c.pen);
        EXPECT_EQ(gAKRec.log, std::vector<std::string>{std::string("fill 101 202 3 4 ") + c.want + " 255"})
            << c.pen;
    }
}

TEST_F(CocoaGraphicsTest, ShapesGoThroughTheirPrimitives) {
    // The bridge has no disc: a circle is a polygon of 128 points on it, from (cx + r, cy) round.
    g->fillCircle(10, 10, 4, 0);
    ASSERT_EQ(gAKRec.log.size(), 1u);
    EXPECT_EQ(gAKRec.log[0].substr(0, 17), "poly 128 114,210 ");
    EXPECT_NE(gAKRec.log[0].find("... 114,210 255 255 255 255"), std::string::npos) << gAKRec.log[0];
    gAKRec.log.clear();
    g->fillCircle(10, 10, 0, 0);  // no disc, no call
    g->fillTriangle(0, 0, 10, 0, 5, 5, 9);
    g->fillRectRGBA(JXRect{0, 0, 2, 2}, 1, 2, 3, 128);
    g->clearRect(JXRect{1, 1, 2, 2});
    g->drawTheme("button", JXRect{0, 0, 4, 4});
    // A size of 0 is passed on unchanged, as the last number of the text line.
    g->drawText("hi", 3, 4, 250, 0);
    g->drawTextFontRGBA("hi", 3, 4, "Menlo", 14, 700, true, 1, 2, 3, 4);
    const std::vector<std::string> want = {
        "tri 100 200 110 200 105 205 128 128 128",
        "fill 100 200 2 2 1 2 3 128",       "clear 101 201 2 2",
        "fill 100 200 4 4 192 192 192 255", "text hi 103 204 179 215 255 255 0",
        "text_weight hi 103 204 Menlo 14 700 1 1 2 3 4",
    };
    EXPECT_EQ(gAKRec.log, want);
}

TEST_F(CocoaGraphicsTest, OutlinesAreFourBands) {
    g->drawRect(JXRect{0, 0, 10, 6}, 2, 1);
    // The bands are top, bottom, left and right. With thickness 2 the bottom one starts at 200 + 6
    // - 2 = 204 and the right one at 100 + 10 - 2 = 108. The side bands run the full height, so
    // the corners are filled twice.
    const std::vector<std::string> want = {"fill 100 200 10 2 0 0 0 255", "fill 100 204 10 2 0 0 0 255",
                                           "fill 100 200 2 6 0 0 0 255", "fill 108 200 2 6 0 0 0 255"};
    EXPECT_EQ(gAKRec.log, want);
}

// A line is the one-pixel band of the drawing contract: one fill per row or
// column it runs along, both end pixels included.
TEST_F(CocoaGraphicsTest, LinesAreOnePixelBandsOfFills) {
    struct Case {
        int16_t x0, y0, x1, y1;
        std::vector<std::string> want;
    } cases[] = {
        {0, 0, 10, 0, {"fill 100 200 11 1 0 0 0 255"}},
        {0, 10, 0, 0, {"fill 100 200 1 11 0 0 0 255"}},
        {0, 0, 7, 1, {"fill 100 200 4 1 0 0 0 255", "fill 104 201 4 1 0 0 0 255"}},
        {0, 0, 2, 2, {"fill 100 200 1 1 0 0 0 255", "fill 101 201 1 1 0 0 0 255", "fill 102 202 1 1 0 0 0 255"}},
    };
    // The case from 0,0 to 7,1 covers eight columns, split into four on each row. The vertical one
    // is given from bottom to top and must still come out as one fill starting at the top, 11
    // pixels high.
    for (const Case& c : cases) {
        gAKRec.log.clear();
        g->drawLine(c.x0, c.y0, c.x1, c.y1, 1);
        EXPECT_EQ(gAKRec.log, c.want);
    }
}

TEST_F(CocoaGraphicsTest, PolygonsUseAtMost128PointsAndNeedThree) {
    std::vector<int16_t> xy;
    for (int i = 0; i < 200; ++i) xy.push_back(int16_t(i)), xy.push_back(int16_t(2 * i));
    // The count is in points, not in numbers. Points after the 128th are dropped, so the last one
    // drawn is number 127, at 127,254, which becomes 227,454 with the origin added.
    g->fillPolygon(xy.data(), 200, 1);
    // Two points make no area, so this call must leave nothing in the log; the size of 1 below
    // proves it.
    g->fillPolygonRGB(xy.data(), 2, 1, 2, 3);
    ASSERT_EQ(gAKRec.log.size(), 1u);
    EXPECT_EQ(gAKRec.log[0].substr(0, 9), "poly 128 ");
    EXPECT_NE(gAKRec.log[0].find("... 227,454 0 0 0 255"), std::string::npos) << gAKRec.log[0];
}

TEST_F(CocoaGraphicsTest, StrokesAreShiftedForTheCallAndRestoredExactly) {
    struct Case {
        std::vector<int32_t> ops;
        const char* shifted;
    } cases[] = {
        {{0, 1, 2, 1, 3, 4, 3}, "stroke_path 0 101 202 1 103 204 3"},
        {{2, 1, 2, 3, 4, 5, 6}, "stroke_path 2 101 202 103 204 105 206"},
        {{7, 1, 2, 3, 4}, "stroke_path 7 101 202 3 4"},                 // a non-opcode still takes one point
        {{1, 5, 6, 2, 1, 2, 3}, "stroke_path 1 105 206 2 101 202 3"},   // a curve cut short keeps its tail
        {{1, INT32_MAX, INT32_MIN}, "stroke_path 1 -2147483549 -2147483448"},
    };
    // The path mixes opcodes and coordinates in one array, so the shift must know how many points
    // follow each opcode: one after 0 and 1, three after 2, none after 3. The last case adds 100
    // to INT32_MAX, which must wrap round to -2147483549 so that subtracting it again gives back
    // the exact value.
    for (const Case& c : cases) {
        // A copy is passed because the driver changes the caller's array during the call.
        // Comparing it with c.ops afterwards shows that every number was put back.
        std::vector<int32_t> ops = c.ops;
        gAKRec.log.clear();
        const int32_t dash[2] = {4, 2};
        g->strokeNative(ops.data(), int32_t(ops.size()), 1.5, 1, 2, 0, dash, 2, 3, 2);
        ASSERT_EQ(gAKRec.log.size(), 1u);
        // The recorder writes the path, then " |", then the style, so the two halves can be
        // checked apart. The style is the same in each case.
        EXPECT_EQ(gAKRec.log[0].substr(0, gAKRec.log[0].find(" |")), c.shifted);
        EXPECT_EQ(gAKRec.log[0].substr(gAKRec.log[0].find(" |")), " | 1 2 0 2 3 1.5 255 0 0 255");
        EXPECT_EQ(ops, c.ops);
    }
}

TEST_F(CocoaGraphicsTest, PixelsShiftOnlyTheDestination) {
    const uint32_t px[4] = {1, 2, 3, 4};
    g->drawPixels(reinterpret_cast<const uint8_t*>(px), 2, 2, JXPIX_ARGB32, JXRect{1, 1, 1, 1}, JXRect{0, 0, 8, 8},
                  200);
    // The source rectangle 1,1,1,1 counts pixels of the image and must not move. Only the target
    // 0,0 becomes 100,200.
    EXPECT_EQ(gAKRec.log, std::vector<std::string>{"draw_pixels 2 2 1 1 1 1 1 100 200 8 8 200"});
}

// ---- text and fonts ---------------------------------------------------------------------------------
TEST_F(AppKitDriverTest, FontFamilyNames) {
    struct Case {
        int32_t idx, cap, answer;
        const char* text;
    } cases[] = {
        {5, 64, 5, "Menlo"}, {0, 64, 9, "Helvetica"}, {9, 64, 11, "Baskerville"}, {9, 4, 3, "Bas"},
        {9, 1, 0, ""},       {10, 64, -1, "#"},       {-1, 64, -1, "#"},          {2, 0, 0, "#"},
    };
    EXPECT_EQ(d->fontFamilyCount(), 10);
    // The answer is the number of characters written, without the closing zero: "Baskerville" with
    // room for 4 gives "Bas" and 3. A bad index answers -1, and a capacity of 0 answers 0.
    for (const Case& c : cases) {
        // The mark shows whether the buffer was touched: it must survive a bad index and a
        // capacity of 0, while a capacity of 1 replaces it with an empty string.
        char out[64] = "#";
        EXPECT_EQ(d->fontFamilyName(c.idx, out, c.cap), c.answer) << c.idx << " cap " << c.cap;
        EXPECT_STREQ(out, c.text) << c.idx << " cap " << c.cap;
    }
    // Unlike fontFamilyName, this lookup has no failure answer: an index outside the list gives
    // the last family.
    EXPECT_STREQ(akFamily(42), "Baskerville");
    EXPECT_STREQ(akFamily(-3), "Baskerville");
}

TEST_F(AppKitDriverTest, StyledWidthsMeasureBoldAsSemibold) {
    // Comparing the widths alone would not show which weight was asked for, so the log is checked
    // too. Bold must reach the bridge as 600, and plain text as 400.
    EXPECT_EQ(d->textWidthStyled("Hello", "Georgia", 14, true, false),
              d->textWidthWeight("Hello", "Georgia", 14, 600, false));
    // The width is not needed here, only the recorded call: the italic flag must arrive as 1
    // without changing the weight.
    d->textWidthStyled("Hello", "Georgia", 14, false, true);
    const std::vector<std::string> want = {"text_width_weight Hello Georgia 14 600 0",
                                           "text_width_weight Hello Georgia 14 600 0",
                                           "text_width_weight Hello Georgia 14 400 1"};
    EXPECT_EQ(gAKRec.calls("text_width_weight"), want);
}

}  // namespace
