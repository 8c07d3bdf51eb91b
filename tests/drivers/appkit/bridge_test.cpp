// The AppKit bridge itself, run against the model of AppKit on the GNU
// Objective-C runtime, driven through JXAppKitDriver. Each case runs in a
// process of its own (the bridge's state is process-wide). Waits are on the
// model's virtual clock, so nothing here depends on real time.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "drivers/appkit/JXAppKitDriver.h"
#include "drivers/appkit/jx_ak.h"
#include "support/AlertAnswers.h"
#include "support/JXNodeStoreConformance.h"
#include "support/KeyWindowScene.h"
#include "support/PanelOrAlert.h"
#include "support/ScriptedPanel.h"
#include "support/SnapshotFromTimer.h"
#include "support/ItemTree.h"
#include "support/appkit/model/AKModel.h"
#include "support/appkit/model/AKModelServices.h"
#include "support/appkit/model/AKModelViews.h"
#include "foundation/Log.h"
#include "foundation/RunLoop.h"
#include "foundation/Thread.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/core/JXAlert.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/views/JXOutlineView.h"
#include "toolkit/panels/JXFilePanel.h"

// The GNU Objective-C runtime keeps its class and selector tables for the
// life of the process. Built into the program, so that listing its cases
// (which CTest does before running them) is covered too.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libobjc.so\n";
}

namespace {

Ref<JXViewDriver> makeModelDriver() {
    Ref<JXAppKitDriver> d = make<JXAppKitDriver>();
    int32_t w = 0, h = 0;
    if (!d->boot(&w, &h)) return Ref<JXViewDriver>();
    return Ref<JXViewDriver>(d.get());
}

INSTANTIATE_TEST_SUITE_P(AppKitModel, JXNodeStoreConformance,
                         ::testing::Values(jxNodeStoreTargetFor("AppKitBridge", &makeModelDriver,
                                                                jxNodeStorePolicyAppKit(), nullptr)),
                         jxNodeStoreTargetName);

std::vector<std::string> log() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < ak_model_log_count(); ++i) out.push_back(ak_model_log_line(i));
    return out;
}

// An application that records the events that reach it.
class RecordingApp : public JXApplication {
public:
    struct Seen {
        int kind, x, y, key, handle, a, b;
    };
    std::vector<Seen> seen;
    bool running = true;
    JXViewDriver* closeThrough = nullptr;  // closes a named window the way the view core does

    void dispatchEvent(JXEvent* ev) override {
        seen.push_back({ev->kind, ev->x, ev->y, ev->key, ev->handle, ev->a, ev->b});
        if (ev->kind == JXEventClose && ev->handle && closeThrough) closeThrough->windowDestroy(ev->handle);
    }
    void displayIfNeeded() override {}
    bool isRunning() const override { return running; }
    void stop() override {
        running = false;
        if (gDriver) gDriver->requestStop();
    }
    std::vector<Seen> ofKind(int kind) const {
        std::vector<Seen> out;
        for (const Seen& s : seen)
            if (s.kind == kind) out.push_back(s);
        return out;
    }
};

class AppKitBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        d = make<JXAppKitDriver>();
        gDriver = d.get();
    }
    void TearDown() override {
        gAKApp = nullptr;
        gDriver = nullptr;
    }
    // headless: windows never shown, repaints offscreen; otherwise interactive.
    Ref<RecordingApp> start(bool headless) {
        if (headless) d->setHeadless(true);
        app = make<RecordingApp>();
        app->setDriver(d.get());
        int32_t w = 0, h = 0;
        d->boot(&w, &h);
        return app;
    }
    Ref<JXEvent> next(int32_t timeoutMs) {
        Ref<JXEvent> ev = make<JXEvent>();
        d->nextEvent(timeoutMs, ev.get());
        return ev;
    }

    Ref<JXAppKitDriver> d;
    Ref<RecordingApp> app;
};

// ---- boot and windows ---------------------------------------------------------------------------
TEST_F(AppKitBridgeTest, InteractiveBootInstallsTheDelegateAndRegularPolicy) {
    start(false);
    EXPECT_EQ(jx_ak_interactive(), 1);
    EXPECT_EQ(ak_model_activation_policy(), 0);
    EXPECT_TRUE(ak_model_app_delegate_set());
}

TEST_F(AppKitBridgeTest, SixtyThreeWindowsThenNoneAndAFreedHandleIsReused) {
    start(true);
    for (int32_t i = 1; i <= 63; ++i) ASSERT_EQ(d->windowCreate(0, 0, 100, 100), i);
    EXPECT_EQ(d->windowCreate(0, 0, 100, 100), 0);
    EXPECT_EQ(d->liveNativeCount(), 63);
    d->windowDestroy(5);
    EXPECT_EQ(d->liveNativeCount(), 62);
    EXPECT_EQ(d->windowCreate(0, 0, 100, 100), 5);
    d->windowDestroy(0);   // no window: nothing happens
    d->windowDestroy(64);
    EXPECT_EQ(d->liveNativeCount(), 63);
}

TEST_F(AppKitBridgeTest, OpenedWindowSitsAtTheRequestedTopLeft) {
    start(false);
    const int32_t h = d->windowCreate(100, 50, 400, 300);
    const int32_t wn = ak_model_last_window_number();
    EXPECT_FALSE(ak_model_window_visible(wn));  // creation does not show it
    d->windowOpen(h, 0, 0, 0, 0);
    EXPECT_TRUE(ak_model_window_visible(wn));
    EXPECT_TRUE(ak_model_window_delegate_set(wn));
    double x = -1, y = -1;
    ak_model_window_topleft(wn, &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    d->windowSetTitle(h, "caf\xc3\xa9");
    EXPECT_STREQ(ak_model_window_title(wn), "caf\xc3\xa9");
    d->windowSetTitle(h, "caf\xe9");  // not UTF-8: read as Latin-1
    EXPECT_STREQ(ak_model_window_title(wn), "caf\xc3\xa9");
    d->windowSetTitle(h, nullptr);
    EXPECT_STREQ(ak_model_window_title(wn), "");
}

TEST_F(AppKitBridgeTest, HeadlessWindowsAreNeverShownAndGeometryIsTheDrawView) {
    start(true);
    const int32_t h = d->windowCreate(10, 10, 320, 200);
    d->windowOpen(h, 0, 0, 0, 0);
    EXPECT_FALSE(ak_model_window_visible(ak_model_last_window_number()));
    int32_t w = 0, ht = 0;
    d->windowContentGeometry(h, &w, &ht);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(ht, 200);
    d->windowContentGeometry(9, &w, &ht);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(ht, 0);
}

struct Painted {
    int calls = 0;
    int32_t handle = 0, w = 0, h = 0;
};
void paintFn(int32_t handle, int32_t x, int32_t y, int32_t w, int32_t h, void* ud) {
    auto* p = static_cast<Painted*>(ud);
    ++p->calls;
    p->handle = handle, p->w = w, p->h = h;
    jx_ak_fill(0, 0, 1, 1, 255, 0, 0, 255);
}

TEST_F(AppKitBridgeTest, HeadlessRepaintIsSynchronousAtOnePixelPerPoint) {
    start(true);
    ak_model_set_backing_scale(2);  // a high-resolution screen
    const int32_t h = d->windowCreate(0, 0, 400, 300);
    Painted p;
    d->windowSetContent(h, paintFn, &p);
    ak_model_log_clear();
    d->windowInvalidateRect(h, 5, 5, 1, 1);
    EXPECT_EQ(p.calls, 1);
    EXPECT_EQ(p.handle, h);
    EXPECT_EQ(p.w, 400);
    EXPECT_EQ(p.h, 300);
    int32_t bw = 0, bh = 0;
    ak_model_last_bitmap(&bw, &bh);
    EXPECT_EQ(bw, 400);
    EXPECT_EQ(bh, 300);
    EXPECT_EQ(log(), std::vector<std::string>{"rect 0 0 1 1 op=2 rgba(255,0,0,255)"});
}

// ---- headless polling --------------------------------------------------------------------------
TEST_F(AppKitBridgeTest, PendingResizesComeBeforeQueuedInput) {
    start(true);
    const int32_t h = d->windowCreate(0, 0, 400, 300);
    jx_ak_post_key('x');
    jx_ak_post_resize(h, 200, 100);
    jx_ak_post_resize(h, 210, 110);
    for (int k = 0; k < 2; ++k) {
        Ref<JXEvent> ev = next(0);
        EXPECT_EQ(ev->kind, JXEventResize);
        EXPECT_EQ(ev->handle, h);
    }
    int32_t w = 0, ht = 0;
    d->windowContentGeometry(h, &w, &ht);
    EXPECT_EQ(w, 210);
    EXPECT_EQ(ht, 110);
    Ref<JXEvent> ev = next(0);
    EXPECT_EQ(ev->kind, JXEventKeyDown);
    EXPECT_EQ(ev->key, 'x');
}

// A key's character arrives whole, beyond 16 bits too, as the text it
// types; its key code is 0 past ASCII (the UTF-16 unit of a CJK character
// would read as a scan code: 0x65E5). A key that gives no character gives
// no key event.
TEST_F(AppKitBridgeTest, KeyDownCarriesTheWholeCharacter) {
    start(true);
    const int32_t h = d->windowCreate(0, 0, 100, 100);
    const int32_t wn = ak_model_last_window_number();
    jx_ak_post_key(0x263A);
    ak_model_post_event(wn, 10, 0, 0, 0, 0, 0, "\xf0\x9f\x98\x80");  // U+1F600: a surrogate pair
    ak_model_post_event(wn, 10, 0, 0, 0, 0, 0, "\xe6\x97\xa5");      // U+65E5
    ak_model_post_event(wn, 10, 0, 0, 0, 0, 0, "");
    jx_ak_post_key('x');
    const struct {
        uint16_t key;
        int32_t a;
    } want[] = {{0, 0x263A}, {0, 0x1F600}, {0, 0x65E5}, {'x', 'x'}};
    for (const auto& k : want) {
        Ref<JXEvent> ev = next(0);
        if (ev->kind == JXEventNone) ev = next(0);  // the key without a character was taken as nothing
        EXPECT_EQ(ev->kind, JXEventKeyDown);
        EXPECT_EQ(ev->key, k.key);
        EXPECT_EQ(ev->a, k.a);
        EXPECT_EQ(ev->handle, 0);
    }
    EXPECT_EQ(h, 1);
}

TEST_F(AppKitBridgeTest, MouseDownIsMeasuredFromTheTop) {
    start(true);
    d->windowCreate(0, 0, 100, 100);
    const int32_t h = d->windowCreate(0, 0, 400, 300);
    jx_ak_post_click(h, 10, 20);
    Ref<JXEvent> ev = next(0);
    EXPECT_EQ(ev->kind, JXEventMouseDown);
    EXPECT_EQ(ev->x, 10);
    EXPECT_EQ(ev->y, 20);
    EXPECT_EQ(jx_ak_last_mouse_win(), h);
    EXPECT_EQ(d->windowAtPoint(0, 0), h);
    EXPECT_EQ(next(0)->kind, JXEventNone);  // the mouse-up went to the application
    EXPECT_EQ(ak_model_queued_events(), 0);
}

TEST_F(AppKitBridgeTest, IdleWaitsAnswerNoneWithinTheirLimit) {
    start(true);
    const struct {
        int32_t timeout;
        double waited;
    } cases[] = {{0, 0.07}, {-1, 0.07}, {250, 0.25}, {1, 0.001}};
    for (const auto& c : cases) {
        const double before = ak_model_now();
        EXPECT_EQ(next(c.timeout)->kind, JXEventNone);
        EXPECT_NEAR(ak_model_now() - before, c.waited, 1e-9) << c.timeout;
    }
}

TEST_F(AppKitBridgeTest, IdleWaitAnswersCloseOnceQuitting) {
    start(true);
    jx_ak_post_quit();
    EXPECT_EQ(next(0)->kind, JXEventClose);
    EXPECT_EQ(next(10)->kind, JXEventClose);
}

// The shared cases of one to six buttons, as NSAlert answers them: a press
// on each button answers it, Escape presses the button whose key equivalent
// it is, which must be the last (NSAlert gives it to a "Cancel" button,
// wherever that is). NSAlert's window has no close box, so the cases of a
// closed box have no counterpart here; nor has Escape with one button, which
// keeps Return, the first button's key (a button takes one key).
TEST_F(AppKitBridgeTest, AlertsOfOneToSixButtonsAnswerWhatTheUserChose) {
    start(false);
    for (const jxtest::AlertAnswerCase& c : jxtest::alertAnswerCases()) {
        if (c.act == jxtest::AlertAct::close) continue;
        SCOPED_TRACE(c.name);
        if (c.act == jxtest::AlertAct::escape) ak_model_alert_key("\033");
        else ak_model_alert_press(c.button - 1);
        Ref<JXAlert> a = make<JXAlert>();
        a->addLine("Replace the files?");
        for (const std::string& t : c.titles()) a->addButton(t.c_str());
        const int32_t answer = a->runModal();
        EXPECT_EQ(ak_model_alert_text(2), jxtest::alertTitleList(c.count));
        if (c.act == jxtest::AlertAct::escape && c.count == 1) {
            EXPECT_FALSE(ak_model_alert_key_pressed()) << "Escape took Return's place";
            continue;
        }
        if (c.act == jxtest::AlertAct::escape) EXPECT_TRUE(ak_model_alert_key_pressed()) << "Escape pressed no button";
        EXPECT_EQ(answer, c.answer);
    }
    ak_model_alert_press(0);
}

// The shared title cases, as NSAlert takes keys: by its buttons' key
// equivalents, one key per run of the model's alert. Each button shows its
// title as written; each letter after a mark presses no button; Escape
// answers the last. Alt with a letter has no counterpart (the model's alert
// takes a key by its characters alone, and Option changes those), nor has
// Space, which presses the focused button only under full keyboard access.
TEST_F(AppKitBridgeTest, AlertButtonsShowTheirTitlesAsWrittenAndOnlyTheAnswerAnswers) {
    start(false);
    auto run = [](const jxtest::AlertTitleCase& c) {
        Ref<JXAlert> a = make<JXAlert>();
        a->addLine("Close the report?");
        for (const std::string& t : c.titles) a->addButton(t.c_str());
        a->defaultButton = c.defaultButton;
        const int32_t answer = a->runModal();
        EXPECT_EQ(ak_model_alert_text(2), c.titleList());
        return answer;
    };
    for (const jxtest::AlertTitleCase& c : jxtest::alertTitleCases()) {
        SCOPED_TRACE(c.name);
        for (const std::string& k : c.strays) {
            if (k.rfind("alt+", 0) == 0) continue;
            ak_model_alert_key(k.c_str());
            run(c);
            EXPECT_FALSE(ak_model_alert_key_pressed()) << k << " pressed a button";
        }
        if (c.answerKey != "Escape") continue;
        ak_model_alert_key("\033");
        EXPECT_EQ(run(c), c.answer);
        EXPECT_TRUE(ak_model_alert_key_pressed()) << "Escape pressed no button";
    }
    ak_model_alert_press(0);
}

// Modal sessions nest: each end undoes exactly what its begin did,
// innermost first; a session's window closing first ends its session, and
// its end then changes nothing else. A session without a window of the
// toolkit's (a native alert's) leaves AppKit alone.
TEST_F(AppKitBridgeTest, ModalSessionsNestAndEachEndUndoesItsOwnBegin) {
    start(false);
    int32_t h[3], wn[3];
    for (int i = 0; i < 3; ++i) {
        h[i] = d->windowCreate(0, 0, 200, 100);
        wn[i] = ak_model_last_window_number();
        d->windowOpen(h[i], 0, 0, 0, 0);
    }
    d->modalBegin(0, h[0]);
    EXPECT_EQ(ak_model_modal_sessions(nullptr, nullptr), 0);
    d->modalBegin(h[1], h[0]);
    d->modalBegin(h[2], h[1]);
    EXPECT_EQ(ak_model_modal_sessions(nullptr, nullptr), 2);
    EXPECT_EQ(ak_model_modal_window(), wn[2]);
    EXPECT_EQ(ak_model_parent_window(wn[2]), wn[1]);
    EXPECT_EQ(ak_model_parent_window(wn[1]), wn[0]);
    d->modalEnd(h[2], h[1]);
    EXPECT_EQ(ak_model_modal_window(), wn[1]);
    EXPECT_EQ(ak_model_parent_window(wn[2]), 0);
    EXPECT_EQ(ak_model_parent_window(wn[1]), wn[0]);
    d->windowDestroy(h[1]);  // closed before its session's end
    EXPECT_EQ(ak_model_modal_sessions(nullptr, nullptr), 0);
    d->modalEnd(h[1], h[0]);
    d->modalEnd(0, h[0]);
    int32_t begun = 0, ended = 0;
    EXPECT_EQ(ak_model_modal_sessions(&begun, &ended), 0);
    EXPECT_EQ(begun, 2);
    EXPECT_EQ(ended, 2);
    d->windowDestroy(h[0]);
    d->windowDestroy(h[2]);
}

// Headless, no window is key: pump hands pending keys and presses to the
// application decoded, as the headless wait does, rather than to sendEvent:.
TEST_F(AppKitBridgeTest, HeadlessPumpDeliversPendingKeysAsTheWaitDoes) {
    start(true);
    const int32_t h = d->windowCreate(0, 0, 200, 100);
    const int32_t wn = ak_model_last_window_number();
    jx_ak_post_key('x');
    ak_model_post_event(wn, 1, 30, 100 - 20, 0, 0, 0, nullptr);  // a press at (30, 20)
    jx_ak_post_key('y');
    Ref<JXEvent> ev = make<JXEvent>();
    d->pumpMessages(0, ev.get());
    EXPECT_EQ(ev->kind, JXEventNone);
    EXPECT_EQ(ak_model_queued_events(), 0);
    ASSERT_EQ(app->seen.size(), 3u);
    EXPECT_EQ(app->seen[0].kind, JXEventKeyDown);
    EXPECT_EQ(app->seen[0].key, 'x');
    EXPECT_EQ(app->seen[1].kind, JXEventMouseDown);
    EXPECT_EQ(app->seen[1].x, 30);
    EXPECT_EQ(app->seen[1].y, 20);
    EXPECT_EQ(d->windowAtPoint(30, 20), h);
    EXPECT_EQ(app->seen[2].kind, JXEventKeyDown);
    EXPECT_EQ(app->seen[2].key, 'y');
    d->windowDestroy(h);
}

TEST_F(AppKitBridgeTest, HeadlessInputOverTheDrawViewReachesTheApplication) {
    start(true);
    const int32_t h = d->windowCreate(0, 0, 400, 300);
    const int32_t wn = ak_model_last_window_number();
    // Window coordinates count from the bottom; the draw view is flipped.
    ak_model_post_event(wn, 22, 10, 290, 0, -12.5, 1, nullptr);   // precise scroll
    ak_model_post_event(wn, 22, 10, 290, 0, -1, 0, nullptr);      // one wheel notch
    ak_model_post_event(wn, 5, 30, 250, 0, 0, 0, nullptr);        // moved
    ak_model_post_event(wn, 3, 40, 260, 0, 0, 0, nullptr);        // right button
    for (int k = 0; k < 4; ++k) EXPECT_EQ(next(0)->kind, JXEventNone);
    ASSERT_EQ(app->seen.size(), 4u);
    const auto& s = app->seen;
    EXPECT_EQ(s[0].kind, JXEventWheel);
    EXPECT_EQ(s[0].handle, h);
    EXPECT_EQ(s[0].a, 0);
    EXPECT_EQ(s[0].b, 12);
    EXPECT_EQ(s[0].y, 10);
    EXPECT_EQ(s[1].a, -1);
    EXPECT_EQ(s[1].b, 100);
    EXPECT_EQ(s[2].kind, JXEventMouseMoved);
    EXPECT_EQ(s[2].handle, h);
    EXPECT_EQ(s[2].x, 30);
    EXPECT_EQ(s[2].y, 50);
    EXPECT_EQ(s[3].kind, JXEventRightMouseDown);
    EXPECT_EQ(s[3].y, 40);
}

// ---- posted work, turn pacing, busy ---------------------------------------------------------------
std::atomic<int> gPostedRuns{0};
void countPosted() { ++gPostedRuns; }
int gWakeAgain = 0;
void postedThatWakes() {
    ++gPostedRuns;
    if (gWakeAgain-- > 0) jx_ak_wake_posted();
}

TEST_F(AppKitBridgeTest, TenWakesFromSeveralThreadsCauseOneRun) {
    start(true);
    d->setPostedHook(countPosted);
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    for (int t = 0; t < 5; ++t)
        threads.emplace_back([&] {
            while (!go) std::this_thread::yield();
            d->wakeForPosted();
            d->wakeForPosted();
        });
    go = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(ak_model_pending_blocks(), 1);
    EXPECT_EQ(gPostedRuns, 0);
    ak_model_advance(0);
    EXPECT_EQ(gPostedRuns, 1);
    EXPECT_EQ(ak_model_pending_blocks(), 0);
}

TEST_F(AppKitBridgeTest, AWakeDuringPostedWorkQueuesOneMoreRun) {
    start(true);
    gWakeAgain = 1;
    d->setPostedHook(postedThatWakes);
    d->wakeForPosted();
    ak_model_advance(0);
    EXPECT_EQ(gPostedRuns, 2);
    EXPECT_EQ(ak_model_pending_blocks(), 0);
}

int gTurns = 0;
void countTurn() { ++gTurns; }

TEST_F(AppKitBridgeTest, TurnPacingTable) {
    start(false);
    const struct {
        int32_t ms;
        int32_t byDisplay;
        double fps;       // the link's preferred rate (0: the display's own)
        double interval;  // of the timer: the watchdog, or the plain timer
    } cases[] = {
        {0, 1, 0, 1.0 / 60}, {-5, 1, 0, 1.0 / 60}, {33, 1, 1000.0f / 33.0f, 0.033},
        {16, 1, 1000.0f / 16.0f, 0.016}, {34, 0, -1, 0.034}, {250, 0, -1, 0.25},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(d->setTurnHook(countTurn, c.ms));
        EXPECT_EQ(jx_ak_turn_paced_by_display(), c.byDisplay) << c.ms;
        EXPECT_EQ(ak_model_live_links(), c.byDisplay) << c.ms;
        EXPECT_EQ(ak_model_live_timers(), 1) << c.ms;
        EXPECT_NEAR(ak_model_timer_interval(0), c.interval, 1e-12) << c.ms;
        if (c.byDisplay) {
            EXPECT_NEAR(ak_model_link_fps(0), c.fps, 1e-4) << c.ms;
            EXPECT_STREQ(ak_model_link_source(0), "screen");  // no window yet
        }
    }
    d->setTurnHook(nullptr, 0);
    EXPECT_EQ(jx_ak_turn_paced_by_display(), -1);
    EXPECT_EQ(ak_model_live_timers(), 0);
    EXPECT_EQ(ak_model_live_links(), 0);
}

TEST_F(AppKitBridgeTest, TurnLinkComesFromTheFirstWindowAndFallsBackToATimer) {
    start(false);
    d->windowCreate(0, 0, 100, 100);
    d->setTurnHook(countTurn, 16);
    EXPECT_STREQ(ak_model_link_source(0), "view");
    ak_model_set_display_links(0);
    d->setTurnHook(countTurn, 16);
    EXPECT_EQ(jx_ak_turn_paced_by_display(), 0);
    EXPECT_NEAR(ak_model_timer_interval(0), 0.016, 1e-12);
}

TEST_F(AppKitBridgeTest, TheTurnRunsAtTheLinkRateAndTheWatchdogCoversAStall) {
    start(false);
    gTurns = 0;
    d->setTurnHook(countTurn, 16);
    ak_model_advance(0.1);
    EXPECT_EQ(gTurns, 6);  // ticks at 16, 32, ... 96 ms; the watchdog stays quiet
    jx_ak_test_pause_turn_link(1);
    gTurns = 0;
    ak_model_advance(0.04);  // under 3 intervals since the last tick
    EXPECT_EQ(gTurns, 0);
    ak_model_advance(0.1);
    EXPECT_GT(gTurns, 0);
    jx_ak_test_pause_turn_link(0);
}

TEST_F(AppKitBridgeTest, HeadlessDriverKeepsTheTurnAndDeadlineToTheApplication) {
    start(true);
    EXPECT_FALSE(d->setTurnHook(countTurn, 16));
    EXPECT_EQ(jx_ak_turn_paced_by_display(), -1);
    EXPECT_FALSE(d->stopAfterMs(100));
    EXPECT_EQ(ak_model_pending_blocks(), 0);
}

TEST_F(AppKitBridgeTest, BusyDoesNotNest) {
    start(true);
    d->setBusy(true, nullptr);
    EXPECT_EQ(ak_model_activities(), 1);
    EXPECT_STREQ(ak_model_last_activity_reason(), "Working");
    EXPECT_EQ(ak_model_last_activity_options(), 0xEFFFFFu);
    d->setBusy(true, "Saving");
    EXPECT_EQ(ak_model_activities(), 1);
    EXPECT_STREQ(ak_model_last_activity_reason(), "Working");
    EXPECT_TRUE(jx_ak_test_busy());
    d->setBusy(false, nullptr);
    EXPECT_EQ(ak_model_activities(), 0);
    EXPECT_FALSE(jx_ak_test_busy());
    d->setBusy(false, nullptr);
    EXPECT_EQ(ak_model_activities(), 0);
}

// ---- the interactive run ------------------------------------------------------------------------------
TEST_F(AppKitBridgeTest, AutoQuitEndsTheRunWithACloseWithoutAWindow) {
    start(false);
    EXPECT_TRUE(d->stopAfterMs(500));
    Ref<JXEvent> ev = next(-1);
    EXPECT_EQ(ev->kind, JXEventClose);
    EXPECT_EQ(ev->handle, 0);
    EXPECT_NEAR(ak_model_now(), 0.5, 1e-9);
    ASSERT_EQ(app->ofKind(JXEventClose).size(), 1u);
    EXPECT_EQ(app->ofKind(JXEventClose)[0].handle, 0);
    EXPECT_FALSE(app->running);
}

void userClose(void* wn) { ak_model_user_close(static_cast<int32_t>(reinterpret_cast<intptr_t>(wn))); }
void* asArg(int32_t wn) { return reinterpret_cast<void*>(static_cast<intptr_t>(wn)); }

// Closing any window used to end the whole run.
TEST_F(AppKitBridgeTest, ClosingOneOfTwoWindowsKeepsTheRunGoing) {
    start(false);
    app->closeThrough = d.get();
    const int32_t h1 = d->windowCreate(0, 0, 200, 200);
    const int32_t wn1 = ak_model_last_window_number();
    d->windowOpen(h1, 0, 0, 0, 0);
    const int32_t h2 = d->windowCreate(0, 0, 200, 200);
    const int32_t wn2 = ak_model_last_window_number();
    d->windowOpen(h2, 0, 0, 0, 0);
    ak_model_at(0.1, userClose, asArg(wn1));
    ak_model_at(0.2, userClose, asArg(wn2));
    Ref<JXEvent> ev = next(-1);
    // Each close reached the application naming its window, and the run went
    // on until the application had closed the last one.
    const auto closes = app->ofKind(JXEventClose);
    ASSERT_EQ(closes.size(), 2u);
    EXPECT_EQ(closes[0].handle, h1);
    EXPECT_EQ(closes[1].handle, h2);
    EXPECT_NEAR(ak_model_now(), 0.2, 1e-9);
    EXPECT_EQ(ev->kind, JXEventClose);
    EXPECT_EQ(d->liveNativeCount(), 0);
}

TEST_F(AppKitBridgeTest, WithoutAnApplicationTheLastCloseEndsTheLoop) {
    d->setInteractive(true);
    int32_t w = 0, ht = 0;
    d->boot(&w, &ht);
    const int32_t h1 = d->windowCreate(0, 0, 200, 200);
    const int32_t wn1 = ak_model_last_window_number();
    d->windowOpen(h1, 0, 0, 0, 0);
    const int32_t h2 = d->windowCreate(0, 0, 200, 200);
    d->windowOpen(h2, 0, 0, 0, 0);
    ak_model_user_close(wn1);
    EXPECT_EQ(jx_ak_quit(), 0);  // one window is left
    d->windowDestroy(h2);
    EXPECT_EQ(jx_ak_quit(), 1);
    EXPECT_EQ(ak_model_queued_events(), 1);  // the wake event that ends a running loop
}

TEST_F(AppKitBridgeTest, ResizingByDraggingReportsDuringAndAfter) {
    start(false);
    const int32_t h = d->windowCreate(0, 0, 200, 200);
    const int32_t wn = ak_model_last_window_number();
    d->windowOpen(h, 0, 0, 0, 0);
    ak_model_user_resize(wn, 300, 260);
    EXPECT_EQ(app->ofKind(JXEventResize).size(), 2u);  // during the drag, at once
    ak_model_advance(0);
    ASSERT_EQ(app->ofKind(JXEventResize).size(), 3u);  // and once after it ended
    for (const auto& s : app->ofKind(JXEventResize)) EXPECT_EQ(s.handle, h);
    // Each update replaced the draw view's tracking area: one, for entering,
    // leaving and moving over the visible area while the application is
    // active (one "active" option only), and let NSView update its own.
    uint64_t options = 0;
    EXPECT_EQ(ak_model_tracking_areas(wn, &options), 1);
    EXPECT_EQ(options, 0x243u);
    EXPECT_GE(ak_model_super_tracking_updates(ak_model_draw_view(wn)), 2);
    int32_t w = 0, ht = 0;
    d->windowContentGeometry(h, &w, &ht);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(ht, 260);
}

TEST_F(AppKitBridgeTest, InteractiveRepaintWaitsForTheDisplayPass) {
    start(false);
    const int32_t h = d->windowCreate(0, 0, 120, 80);
    Painted p;
    d->windowSetContent(h, paintFn, &p);
    d->windowInvalidate(h);
    EXPECT_EQ(p.calls, 0);
    d->stopAfterMs(10);
    next(-1);
    EXPECT_EQ(p.calls, 1);
    EXPECT_EQ(p.w, 120);
    EXPECT_EQ(p.h, 80);
}

void postInput(void* wn) {
    const int32_t n = static_cast<int32_t>(reinterpret_cast<intptr_t>(wn));
    ak_model_post_event(n, 1, 15, 280, 0x40000, 0, 0, nullptr);  // control-click
    ak_model_post_event(n, 1, 15, 280, 0, 0, 0, nullptr);
    ak_model_post_event(n, 10, 0, 0, 0, 0, 0, "a");
}

TEST_F(AppKitBridgeTest, InteractiveInputIsDeliveredFromInsideTheNativeLoop) {
    start(false);
    const int32_t h = d->windowCreate(0, 0, 200, 300);
    d->windowOpen(h, 0, 0, 0, 0);
    ak_model_at(0.01, postInput, asArg(ak_model_last_window_number()));
    d->stopAfterMs(50);
    EXPECT_EQ(next(-1)->kind, JXEventClose);
    ASSERT_GE(app->seen.size(), 3u);
    EXPECT_EQ(app->seen[0].kind, JXEventRightMouseDown);
    EXPECT_EQ(app->seen[0].handle, h);
    EXPECT_EQ(app->seen[0].x, 15);
    EXPECT_EQ(app->seen[0].y, 20);
    EXPECT_EQ(app->seen[1].kind, JXEventMouseDown);
    EXPECT_EQ(app->seen[1].handle, 0);  // found through windowAtPoint
    EXPECT_EQ(d->windowAtPoint(0, 0), h);
    EXPECT_EQ(app->seen[2].kind, JXEventKeyDown);
    EXPECT_EQ(app->seen[2].key, 'a');
    EXPECT_EQ(app->seen[2].handle, h);  // the window it was typed in
}

TEST_F(AppKitBridgeTest, InteractiveDocumentsScrollInsideTheVisibleArea) {
    start(false);
    const int32_t h = d->windowCreate(0, 0, 400, 300);
    d->windowContentSize(h, 400, 2000);
    d->windowSetScroll(h, 0, 500);
    int32_t w = 0, ht = 0;
    d->windowContentGeometry(h, &w, &ht);
    EXPECT_EQ(w, 400);  // the visible size, not the document's
    EXPECT_EQ(ht, 300);
    EXPECT_EQ(d->windowScrollY(h), 0);
    d->windowSetMinSize(h, 100, 80);
    d->windowSetModified(h, true);
    EXPECT_EQ(jx_ak_window_modified(h), 1);
    d->windowSetSubtitle(h, "draft");
    char sub[4];
    EXPECT_EQ(jx_ak_window_subtitle(h, sub, sizeof sub), 1);
    EXPECT_STREQ(sub, "dra");
    EXPECT_EQ(jx_ak_window_subtitle(7, sub, sizeof sub), 0);
    EXPECT_STREQ(sub, "");
}

TEST_F(AppKitBridgeTest, AutomationProbesOfWindowsAndScreens) {
    start(false);
    EXPECT_EQ(jx_ak_test_screen_hz(), 120);  // the main screen, no window yet
    const int32_t h = d->windowCreate(30, 40, 200, 100);
    int32_t x = 0, y = 0;
    jx_ak_window_topleft(9, &x, &y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    d->windowOpen(h, 0, 0, 0, 0);
    jx_ak_window_topleft(h, &x, &y);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    jx_ak_test_live_resize(h, 260, 150, 100);
    EXPECT_EQ(jx_ak_test_live_done(), 0);
    ak_model_advance(0);
    EXPECT_EQ(jx_ak_test_live_done(), 1);
    jx_ak_window_topleft(h, &x, &y);
    EXPECT_EQ(y, 40);  // the top edge stayed
    int32_t w = 0, ht = 0;
    d->windowContentGeometry(h, &w, &ht);
    EXPECT_EQ(w, 260);
    EXPECT_EQ(ht, 150);
    EXPECT_EQ(jx_ak_in_live_resize(h), 0);
    EXPECT_EQ(jx_ak_in_live_resize(0), 0);
}

// ---- graphics against the recording context -------------------------------------------------------------
template <class F>
std::vector<std::string> drawn(F f) {
    ak_model_log_clear();
    ak_model_with_context([](void* arg) { (*static_cast<F*>(arg))(); }, &f);
    return log();
}

TEST(AppKitBridgeGraphics, StrokeStylesFromTheWalkCapsJoinsAndDashes) {
    const int32_t ops[] = {1, 0, 0, 1, 10, 0, 3, 3, 2, 1, 1, 2, 2, 5, 5, 9, 1, 1};
    const int32_t dash[10] = {4, 0, -3, 2, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(drawn([&] { jx_ak_stroke_path(ops, 18, 1, 2, 1, dash, 10, 3, 2.5, 255, 0, 0, 128); }),
              std::vector<std::string>{"stroke-path M 0 0 L 10 0 Z Z C 1 1 2 2 5 5 | width=2.5 cap=2 join=1 "
                                       "dash=[4 1 1 2 5 6 7 8 @3] rgba(255,0,0,128)"});
    EXPECT_EQ(drawn([&] { jx_ak_stroke_path(ops, 6, 0, 0, 0, nullptr, 0, 9, 1, 0, 0, 0, 255); }),
              std::vector<std::string>{"stroke-path M 0 0 L 10 0 | width=1 cap=0 join=0 dash=[] rgba(0,0,0,255)"});
    EXPECT_TRUE(drawn([&] { jx_ak_stroke_path(ops, 0, 0, 0, 0, nullptr, 0, 0, 1, 0, 0, 0, 255); }).empty());
}

TEST(AppKitBridgeGraphics, RoundedClipsTable) {
    const struct {
        int32_t x, y, w, h, r;
        std::vector<std::string> want;
    } cases[] = {
        {1, 2, 20, 10, 15, {"save", "clip-round 1 2 20 10 r=5"}},
        {1, 2, 30, 30, 8, {"save", "clip-round 1 2 30 30 r=8"}},
        {1, 2, 30, 30, 0, {"save", "clip 1 2 30 30"}},
        {1, 2, 0, 30, 8, {"save", "clip 0 0 0 0"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(drawn([&] { jx_ak_clip_round(c.x, c.y, c.w, c.h, c.r); }), c.want) << c.w << "x" << c.h;
    EXPECT_EQ(drawn([] {
                  jx_ak_layer_begin(0, 0, 5, 5);
                  jx_ak_clip_push(1, 1, 2, 2);
                  jx_ak_clip_pop();
                  jx_ak_layer_end();
              }),
              (std::vector<std::string>{"save", "layer 0 0 5 5", "save", "clip 1 1 2 2", "restore", "layer-end",
                                        "restore"}));
    // Without a current context the Core Graphics primitives do nothing.
    ak_model_log_clear();
    jx_ak_clip_round(0, 0, 10, 10, 2);
    jx_ak_clip_pop();
    jx_ak_layer_begin(0, 0, 5, 5);
    jx_ak_layer_end();
    const uint32_t px = 0;
    jx_ak_draw_pixels(reinterpret_cast<const uint8_t*>(&px), 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 255);
    EXPECT_EQ(ak_model_log_count(), 0);
}

TEST(AppKitBridgeGraphics, PixelsLandUprightAtTheirDestination) {
    const uint32_t px[6] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006};  // 2 x 3
    const auto* p = reinterpret_cast<const uint8_t*>(px);
    EXPECT_EQ(drawn([&] { jx_ak_draw_pixels(p, 2, 3, 1, 0, 1, 2, 2, 10, 20, 4, 6, 128); }),
              (std::vector<std::string>{"image-made 2x3 info=0x2004", "save", "alpha 0.502", "interpolation 3",
                                        "translate 10 26", "scale 1 -1", "draw-image 0 0 4 6 part=2x2 first=ff000003",
                                        "restore"}));
    // Alpha above 254 is opaque; bytes R, G, B, A use the other layout; empty
    // rectangles and a source outside the image draw nothing.
    const auto rgba = drawn([&] { jx_ak_draw_pixels(p, 2, 3, 0, 1, 0, 1, 1, 0, 0, 1, 1, 255); });
    ASSERT_GE(rgba.size(), 3u);
    EXPECT_EQ(rgba[0], "image-made 2x3 info=0x3");
    EXPECT_EQ(rgba[2], "alpha 1.000");
    EXPECT_TRUE(drawn([&] { jx_ak_draw_pixels(p, 2, 3, 1, 0, 0, 0, 1, 0, 0, 1, 1, 255); }).empty());
    EXPECT_TRUE(drawn([&] { jx_ak_draw_pixels(p, 2, 3, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0); }).empty());
    EXPECT_TRUE(drawn([&] { jx_ak_draw_pixels(p, 2, 3, 1, 5, 0, 1, 1, 0, 0, 1, 1, 255); }).empty());
}

int imagesMade(const std::vector<std::string>& lines) {
    int n = 0;
    for (const auto& l : lines) n += l.rfind("image-made", 0) == 0;
    return n;
}

// A cached image used to wrap the caller's buffer by address: a redrawn
// buffer showed its old picture, and a freed one stayed referenced.
TEST(AppKitBridgeGraphics, RedrawnBufferShowsItsNewPixels) {
    std::vector<uint32_t> px(4, 0xFF00FF00u);
    auto draw = [&] {
        return drawn([&] {
            jx_ak_draw_pixels(reinterpret_cast<const uint8_t*>(px.data()), 2, 2, 1, 0, 0, 2, 2, 0, 0, 2, 2, 255);
        });
    };
    EXPECT_EQ(imagesMade(draw()), 1);
    EXPECT_EQ(imagesMade(draw()), 0);  // same pixels: the cached image
    px[0] = 0xFFFF0000u;
    const auto again = draw();
    EXPECT_EQ(imagesMade(again), 1);
    ASSERT_GE(again.size(), 2u);
    EXPECT_NE(again[again.size() - 2].find("first=ffff0000"), std::string::npos) << again[again.size() - 2];
    // The cache keeps its own copy: drawing the cached image after the caller
    // freed its buffer reads nothing of the caller's.
    std::vector<uint32_t>* gone = new std::vector<uint32_t>(4, 0xFF123456u);
    const uint8_t* at = reinterpret_cast<const uint8_t*>(gone->data());
    drawn([&] { jx_ak_draw_pixels(at, 2, 2, 1, 0, 0, 2, 2, 0, 0, 2, 2, 255); });
    delete gone;
    const uint32_t other[4] = {0xFF123456u, 0xFF123456u, 0xFF123456u, 0xFF123456u};
    EXPECT_EQ(imagesMade(drawn([&] {
                  jx_ak_draw_pixels(reinterpret_cast<const uint8_t*>(other), 2, 2, 1, 0, 0, 2, 2, 0, 0, 2, 2, 255);
              })),
              1);
}

TEST(AppKitBridgeGraphics, NinthBufferEvictsTheOldest) {
    std::vector<std::vector<uint32_t>> bufs(9);
    for (size_t k = 0; k < bufs.size(); ++k) bufs[k].assign(4, 0xFF000000u + uint32_t(k));
    auto draw = [&](size_t k) {
        return imagesMade(drawn([&] {
            jx_ak_draw_pixels(reinterpret_cast<const uint8_t*>(bufs[k].data()), 2, 2, 1, 0, 0, 2, 2, 0, 0, 2, 2, 255);
        }));
    };
    for (size_t k = 0; k < 9; ++k) EXPECT_EQ(draw(k), 1) << k;
    EXPECT_EQ(draw(8), 0);
    EXPECT_EQ(draw(1), 0);
    EXPECT_EQ(draw(0), 1);  // evicted by the ninth
}

TEST(AppKitBridgeGraphics, FillsPolygonsAndTriangles) {
    const int16_t two[4] = {0, 0, 5, 5};
    const int16_t three[6] = {0, 0, 5, 0, 5, 5};
    EXPECT_EQ(drawn([&] {
                  jx_ak_fill(1, 2, 3, 4, 255, 255, 255, 128);
                  jx_ak_clear(0, 0, 2, 2);
                  jx_ak_poly(two, 2, 1, 2, 3, 255);
                  jx_ak_poly(three, 3, 1, 2, 3, 64);
                  jx_ak_tri(0, 0, 4, 0, 0, 4, 9, 9, 9);
              }),
              (std::vector<std::string>{"rect 1 2 3 4 op=2 rgba(255,255,255,128)", "rect 0 0 2 2 clear",
                                        "fill-path M 0 0 L 5 0 L 5 5 Z rgba(1,2,3,64)",
                                        "fill-path M 0 0 L 4 0 L 0 4 Z rgba(9,9,9,255)"}));
}

// ---- fonts ------------------------------------------------------------------------------------------------
TEST(AppKitBridgeFonts, WidthsAreRoundedUpAndSizesDefault) {
    // The model's system font advances half its size per UTF-16 unit.
    EXPECT_EQ(jx_ak_text_width("abc", 13), 20);  // 19.5
    EXPECT_EQ(jx_ak_text_width("abc", 0), jx_ak_text_width("abc", 12));
    EXPECT_EQ(jx_ak_text_width(nullptr, 12), 0);
    EXPECT_EQ(jx_ak_text_width("\xff\xfe", 10), 10);  // not UTF-8: two Latin-1 characters
    EXPECT_EQ(jx_ak_text_ascent("", 12, 400, 0), 10);  // 9.6
    EXPECT_EQ(jx_ak_text_ascent(nullptr, 0, 400, 0), 10);
}

TEST(AppKitBridgeFonts, WeightsReachTheFontAndUnknownFamiliesFallBack) {
    // 3 units of 6 points at weight v: 18 * (1 + v), rounded up.
    const struct {
        const char* family;
        int32_t weight, width;
    } cases[] = {{"Menlo", 700, 26}, {"Nope", 700, 26}, {"", 100, 4}, {nullptr, 400, 18}, {"Menlo", 900, 30}};
    for (const auto& c : cases)
        EXPECT_EQ(jx_ak_text_width_weight("abc", c.family, 12, c.weight, 0), c.width)
            << (c.family ? c.family : "null") << " " << c.weight;
    EXPECT_EQ(drawn([] { jx_ak_text_weight("hi", 1, 2, "Menlo", 14, 500, 1, 0, 0, 255, 255); }),
              std::vector<std::string>{"text 'hi' 1 2 font=Menlo/14/0.23/italic rgba(0,0,255,255)"});
    EXPECT_EQ(drawn([] { jx_ak_text_font("hi", 1, 2, 10, 20, 30, "Nope", 0, 1, 1); }),
              std::vector<std::string>{"text 'hi' 1 2 font=System/12/0.4/bold/italic rgba(10,20,30,255)"});
    EXPECT_EQ(drawn([] { jx_ak_text("hi", 3, 4, 1, 2, 3, 4, -2); }),
              std::vector<std::string>{"text 'hi' 3 4 font=System/12/0 rgba(1,2,3,4)"});
}

TEST_F(AppKitBridgeTest, DriverMeasuresBoldAsSemibold) {
    EXPECT_EQ(d->textWidthStyled("abcd", "Menlo", 14, true, false), d->textWidthWeight("abcd", "Menlo", 14, 600, false));
    EXPECT_NE(d->textWidthStyled("abcd", "Menlo", 14, true, false), d->textWidthWeight("abcd", "Menlo", 14, 700, false));
}

// ---- applications end to end ---------------------------------------------------------------------
struct AutoQuit {
    explicit AutoQuit(const char* v) { setenv("JX_AUTOQUIT", v, 1); }
    ~AutoQuit() { unsetenv("JX_AUTOQUIT"); }
};

struct Swatch : JXView {
    int32_t r = 200, g = 30, b = 40;
    int paints = 0;
    void drawRect(JXGraphics* gr, JXRect) override {
        ++paints;
        gr->fillRectRGB(bounds(), r, g, b);
    }
};

struct Backdrop : JXView {
    void drawRect(JXGraphics* gr, JXRect) override { gr->fillRectRGB(bounds(), 255, 255, 255); }
};

// One window of 200 x 120 with a swatch at (20, 10, 60, 40).
struct Delegate : JXApplicationDelegate {
    Ref<JXWindow> window;
    Ref<Swatch> swatch;
    int32_t applicationDidStart(JXApplication* app) override {
        window = make<JXWindow>();
        Ref<Backdrop> root = make<Backdrop>();
        swatch = make<Swatch>();
        window->open("Model", JXRect{0, 0, 200, 120}, root);
        root->addSubview(swatch, JXRect{20, 10, 60, 40});
        app->addWindow(window);
        started(app);
        return 0;
    }
    virtual void started(JXApplication*) {}
};

bool logged(const std::string& line) {
    const auto l = log();
    return std::find(l.begin(), l.end(), line) != l.end();
}

class AppKitApplicationTest : public ::testing::Test {
protected:
    Ref<JXApplication> makeApp(bool headless) {
        gDriver = nullptr;
        Ref<JXAppKitDriver> d = make<JXAppKitDriver>();
        gDriver = d.get();
        Ref<JXApplication> app = make<JXApplication>();
        app->setDriver(d.get());
        if (headless) app->setHeadless(true);
        ak_model_log_clear();
        return app;
    }
    void TearDown() override {
        gApp = nullptr;
        gAKApp = nullptr;
        gDriver = nullptr;
    }
};

TEST_F(AppKitApplicationTest, HeadlessRunPaintsOffscreenAndStopsAtTheDeadline) {
    AutoQuit q("300");
    Ref<JXApplication> app = makeApp(true);
    Ref<Delegate> d = make<Delegate>();
    app->setDelegate(d);
    EXPECT_EQ(app->run(), 0);
    EXPECT_FALSE(app->isRunning());
    EXPECT_GE(d->swatch->paints, 1);
    EXPECT_TRUE(logged("rect 0 0 200 120 op=2 rgba(255,255,255,255)"));
    EXPECT_TRUE(logged("rect 20 10 60 40 op=2 rgba(200,30,40,255)"));
    EXPECT_TRUE(logged("clip 20 10 60 40"));
    EXPECT_FALSE(ak_model_window_visible(ak_model_last_window_number()));
    EXPECT_GE(ak_model_now(), 0.3);
    EXPECT_LT(ak_model_now(), 0.4);
}

TEST_F(AppKitApplicationTest, InteractiveRunLivesInsideTheNativeLoopUntilTheDeadline) {
    AutoQuit q("300");
    Ref<JXApplication> app = makeApp(false);
    Ref<Delegate> d = make<Delegate>();
    app->setDelegate(d);
    EXPECT_EQ(app->run(), 0);
    EXPECT_NEAR(ak_model_now(), 0.3, 1e-9);  // the driver kept the deadline
    EXPECT_TRUE(ak_model_window_visible(ak_model_last_window_number()));
    EXPECT_GE(d->swatch->paints, 1);
    EXPECT_TRUE(logged("rect 20 10 60 40 op=2 rgba(200,30,40,255)"));
}

// A window holds as many views as on the other builds: past the 4,096 nodes
// the tables of native controls cover, plain views are attached, drawn and
// hit as every other. 4,200 cells of 6 x 4 in rows of 70, each its own
// colour; the user clicks cells on both sides of 4,096.
struct GridCell : JXView {
    static inline std::vector<int32_t> clicked;
    int32_t n = 0;
    void drawRect(JXGraphics* gr, JXRect) override { gr->fillRectRGB(bounds(), n % 256, n / 256, 7); }
    void mouseDown(JXEvent*) override { clicked.push_back(n); }
};
constexpr int32_t kGridCells = 4200, kGridCols = 70, kGridW = 420, kGridH = 240;
constexpr int32_t kClickedCells[] = {4199, 100, 4096};
int32_t gGridWn = 0;
void clickCell(void* arg) {
    const int32_t n = static_cast<int32_t>(reinterpret_cast<intptr_t>(arg));
    const int32_t x = (n % kGridCols) * 6 + 3, y = kGridH - ((n / kGridCols) * 4 + 2);  // window y grows upwards
    ak_model_post_event(gGridWn, 1 /* left mouse down */, x, y, 0, 0, 0, nullptr);
    ak_model_post_event(gGridWn, 2 /* left mouse up */, x, y, 0, 0, 0, nullptr);
}
std::vector<uint32_t> gGridPixels;
int32_t gGridHandle = 0;
void snapGrid(void*) {
    gGridPixels.assign(size_t(kGridW) * kGridH, 0);
    if (jx_ak_window_snapshot(gGridHandle, 0, 0, kGridW, kGridH, gGridPixels.data()) != 1) gGridPixels.clear();
}
TEST_F(AppKitApplicationTest, AWindowHoldsMoreThan4096ViewsDrawnAndHit) {
    gGridPixels.clear();
    static std::vector<std::string> warnings;
    warnings.clear();
    GridCell::clicked.clear();
    const Log::Monitor monitor([](const String*, uint8_t level, const String* message) {
        if (level == Log::levelWarning()) warnings.push_back(message->cString());
    });
    Log::addMonitor(monitor);
    AutoQuit q("300");
    struct Grid : JXApplicationDelegate {
        Ref<JXWindow> window;
        Ref<Backdrop> root;
        int32_t applicationDidStart(JXApplication* app) override {
            window = make<JXWindow>();
            root = make<Backdrop>();
            window->open("Grid", JXRect{0, 0, kGridW, kGridH}, root);
            app->addWindow(window);
            for (int32_t n = 0; n < kGridCells; ++n) {
                Ref<GridCell> c = make<GridCell>();
                c->n = n;
                root->addSubview(c, JXRect{int16_t((n % kGridCols) * 6), int16_t((n / kGridCols) * 4), 6, 4});
            }
            gGridWn = ak_model_last_window_number();
            gGridHandle = window->handle();
            ak_model_at(0.25, snapGrid, nullptr);
            double at = 0.05;
            for (const int32_t n : kClickedCells) {
                ak_model_at(at, clickCell, reinterpret_cast<void*>(static_cast<intptr_t>(n)));
                at += 0.05;
            }
            return 0;
        }
    };
    Ref<JXApplication> app = makeApp(true);  // painted offscreen, where the snapshot reads it
    Ref<Grid> d = make<Grid>();
    app->setDelegate(d);
    EXPECT_EQ(app->run(), 0);
    Log::removeMonitor(monitor);
    EXPECT_EQ(warnings, std::vector<std::string>{});
    EXPECT_EQ(d->root->subviews()->count(), kGridCells);
    // On screen while the run went on: the pixel at each cell's centre is the cell's own colour.
    const std::vector<uint32_t>& px = gGridPixels;
    ASSERT_EQ(px.size(), size_t(kGridW) * kGridH);
    for (const int32_t n : {0, 100, 4094, 4095, 4096, 4097, kGridCells - 1}) {
        const int32_t x = (n % kGridCols) * 6 + 3, y = (n / kGridCols) * 4 + 2;
        const uint32_t want = 0xFF000000u | uint32_t(n % 256) << 16 | uint32_t(n / 256) << 8 | 7u;
        EXPECT_EQ(px[size_t(y) * kGridW + size_t(x)], want) << "cell " << n << " at " << x << "," << y;
    }
    EXPECT_EQ(GridCell::clicked, std::vector<int32_t>(std::begin(kClickedCells), std::end(kClickedCells)));
    d->window->close();
}

// Every box run before the application started (as for bad command-line
// arguments) opens nothing: the alert answers its cancel, a dialog nothing,
// and each says why. Once started, the run goes on as usual.
TEST_F(AppKitApplicationTest, BoxesRunBeforeTheApplicationStartedAnswerCancelAndSayWhy) {
    static std::vector<std::string> warnings;
    const Log::Monitor monitor([](const String*, uint8_t level, const String* message) {
        if (level == Log::levelWarning()) warnings.push_back(message->cString());
    });
    Log::addMonitor(monitor);
    Ref<JXApplication> app = makeApp(false);
    for (const jxtest::Box box : jxtest::kEveryBox) {
        SCOPED_TRACE(jxtest::boxName(box));
        warnings.clear();
        EXPECT_EQ(jxtest::runBox(box, "Too early"), box == jxtest::Box::alert ? 2 : 0);
        ASSERT_GE(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("has not started"), std::string::npos) << warnings[0];
    }
    Log::removeMonitor(monitor);
    EXPECT_EQ(ak_model_modal_sessions(nullptr, nullptr), 0);
    AutoQuit q("300");
    Ref<Delegate> d = make<Delegate>();
    app->setDelegate(d);
    EXPECT_EQ(app->run(), 0);
    EXPECT_TRUE(d->window->isOpen());
}

std::atomic<int> gAppPosted{0};

// A program's 60 Hz timer takes a snapshot of its window at every step: each
// returns to its own step with that step's picture, and neither the timer's
// next firings nor work the step posted run inside it; on screen (the native
// loop turning in the wait) and headless. The model's run keeps its own
// clock, which a timer thread's real time does not follow: the steps come
// from the model's loop every 1/60 s of that clock.
void snapshotStep(void* p) {
    auto* d = static_cast<jxtest::SnapshotsFromATimer*>(p);
    d->fire();
    if (!d->ended) ak_model_at(1.0 / 60, snapshotStep, p);
}

TEST_F(AppKitApplicationTest, SnapshotsFromASixtyHertzTimerRunNothingOfTheProgram) {
    for (const bool headless : {false, true}) {
        SCOPED_TRACE(headless ? "headless" : "on screen");
        AutoQuit q("60000");  // a safety net: only ends a run whose snapshots never return
        Ref<JXApplication> app = makeApp(headless);
        Ref<jxtest::SnapshotsFromATimer> d = make<jxtest::SnapshotsFromATimer>();
        d->arm = [](jxtest::SnapshotsFromATimer* self) { ak_model_at(1.0 / 60, snapshotStep, self); };
        app->setDelegate(d);
        EXPECT_EQ(app->run(), 0);
        d->expectEachStepsOwnPicture();
        gApp = nullptr;
    }
}

TEST_F(AppKitApplicationTest, PostedWorkFromAnotherThreadCanStopTheRun) {
    AutoQuit q("20000");  // a safety net on the model's clock
    struct Poster : Delegate {
        void started(JXApplication* app) override {
            Ref<JXApplication> a(app);
            Ref<Thread> t = Thread::spawn(Thread::Entry(+[] {
                RunLoop::main()->post(makeBlock<void()>([] {
                    ++gAppPosted;
                    if (gApp) gApp->stop();
                }));
            }));
            if (t) t->join();
        }
    };
    Ref<JXApplication> app = makeApp(false);
    Ref<Poster> d = make<Poster>();
    app->setDelegate(d);
    EXPECT_EQ(app->run(), 0);
    EXPECT_EQ(gAppPosted.load(), 1);
    EXPECT_LT(ak_model_now(), 1.0);
}

void closeFirstWindow(void* wn) { ak_model_user_close(static_cast<int32_t>(reinterpret_cast<intptr_t>(wn))); }

TEST_F(AppKitApplicationTest, UserClosingTheOnlyWindowEndsTheRun) {
    AutoQuit q("20000");
    struct Closer : Delegate {
        void started(JXApplication*) override { ak_model_at(0.05, closeFirstWindow, asArg(ak_model_last_window_number())); }
    };
    Ref<JXApplication> app = makeApp(false);
    Ref<Closer> d = make<Closer>();
    app->setDelegate(d);
    EXPECT_EQ(app->run(), 0);
    EXPECT_FALSE(d->window->isOpen());
    EXPECT_EQ(app->windows()->count(), 0u);
    EXPECT_EQ(jx_ak_native_count(), 0);
    EXPECT_NEAR(ak_model_now(), 0.05, 1e-9);
}

// ---- the application's own work inside the native loop -----------------------------------------
Ref<Swatch> gTurnSwatch;
int gAnimTurns = 0;
void markSwatch() {
    ++gAnimTurns;
    if (gTurnSwatch) {
        gTurnSwatch->r = gAnimTurns % 256;
        gTurnSwatch->setNeedsDisplay();
    }
}

// An animation that marks its view on every turn is painted on every turn,
// not only when input happens to arrive.
TEST_F(AppKitApplicationTest, WhatEveryTurnMarksIsPaintedAfterThatTurn) {
    AutoQuit q("500");
    struct Animated : Delegate {
        void started(JXApplication* app) override {
            gTurnSwatch = swatch;
            gAnimTurns = 0;
            app->everyTurn(markSwatch, 16);
        }
    };
    Ref<JXApplication> app = makeApp(false);
    Ref<Animated> d = make<Animated>();
    app->setDelegate(d);
    EXPECT_EQ(app->run(), 0);
    gTurnSwatch = nullptr;
    ASSERT_GT(gAnimTurns, 20);
    EXPECT_GE(d->swatch->paints, gAnimTurns);
    const std::string last = "rect 20 10 60 40 op=2 rgba(" + std::to_string(gAnimTurns % 256) + ",30,40,255)";
    EXPECT_TRUE(logged(last)) << last;
}

// A window with a native Close button that closes its window later, as a
// form's Close button does: clicked at 0.05 s, the window goes then and,
// being the last, ends the run.
Ref<JXButton> gCloseButton;
void clickCloseButton(void*) {
    Ref<JXWindow> w = gApp ? gApp->keyWindow() : nullptr;
    ASSERT_TRUE(w && gCloseButton);
    void* c = ak_model_control_with_tag(ak_model_last_window_number(), JX_AK_TAG(w->handle(), gCloseButton->index()));
    ASSERT_NE(c, nullptr);
    ak_model_user_click(c);
}

TEST_F(AppKitApplicationTest, ANativeButtonThatClosesItsWindowLaterClosesIt) {
    AutoQuit q("1000");
    struct Form : JXApplicationDelegate {
        Ref<JXWindow> window;
        int32_t applicationDidStart(JXApplication* app) override {
            window = make<JXWindow>();
            Ref<Backdrop> root = make<Backdrop>();
            gCloseButton = make<JXButton>();
            gCloseButton->setTitle("Close");
            gCloseButton->setAction(JXControl::Action(+[](JXControl*) {
                if (gApp) gApp->closeWindowLater(gApp->keyWindow());
            }));
            root->addSubview(gCloseButton, JXRect{10, 10, 80, 24});
            window->open("Form", JXRect{0, 0, 200, 120}, root);
            app->addWindow(window);
            window->displayAll();
            ak_model_at(0.05, clickCloseButton, nullptr);
            return 0;
        }
    };
    Ref<JXApplication> app = makeApp(false);
    Ref<Form> d = make<Form>();
    app->setDelegate(d);
    EXPECT_EQ(app->run(), 0);
    gCloseButton = nullptr;
    EXPECT_FALSE(d->window->isOpen());
    EXPECT_EQ(jx_ak_native_count(), 0);
    EXPECT_LT(ak_model_now(), 0.1);
}

// A control added to a window after it opened is there before any input.
int32_t gHadControl = -1;
Ref<JXButton> gLateButton;
void probeLateButton(void*) {
    Ref<JXWindow> w = gApp ? gApp->keyWindow() : nullptr;
    gHadControl = w && gLateButton ? jx_ak_has_control(w->handle(), gLateButton->index()) : -1;
}

TEST_F(AppKitApplicationTest, AControlAddedAfterTheWindowOpenedAppearsWithoutInput) {
    AutoQuit q("1900");
    struct Late : Delegate {
        void started(JXApplication*) override {
            gLateButton = make<JXButton>();
            gLateButton->setTitle("Late");
            window->contentView()->addSubview(gLateButton, JXRect{100, 60, 80, 24});
            gHadControl = -1;
            ak_model_at(1.0, probeLateButton, nullptr);
        }
    };
    Ref<JXApplication> app = makeApp(false);
    Ref<Late> d = make<Late>();
    app->setDelegate(d);
    EXPECT_EQ(app->run(), 0);
    gLateButton = nullptr;
    EXPECT_EQ(gHadControl, 1);
}

// An application that runs its own loop hears pending input through pump,
// which does not wait for more.
struct Pressed : Swatch {
    std::vector<JXPoint> downs;
    void mouseDown(JXEvent* e) override { downs.push_back(JXPoint{e->x, e->y}); }
};

TEST_F(AppKitApplicationTest, PumpHandlesPendingInputWithoutWaiting) {
    Ref<JXApplication> app = makeApp(false);
    int32_t sw = 0, sh = 0;
    gDriver->boot(&sw, &sh);
    Ref<JXWindow> window = make<JXWindow>();
    Ref<Backdrop> root = make<Backdrop>();
    Ref<Pressed> target = make<Pressed>();
    window->open("Pumped", JXRect{0, 0, 200, 120}, root);
    root->addSubview(target, JXRect{20, 10, 60, 40});
    app->addWindow(window);
    const int32_t wn = ak_model_last_window_number();
    ak_model_post_event(wn, 1, 30, 120 - 25, 0, 0, 0, nullptr);  // window coordinates, y up
    const double before = ak_model_now();
    app->pump(0);
    ASSERT_EQ(target->downs.size(), 1u);
    EXPECT_EQ(ak_model_queued_events(), 0);
    app->pump(0);  // nothing pending: returns at once
    EXPECT_EQ(target->downs.size(), 1u);
    EXPECT_EQ(ak_model_now(), before);
    window->close();
}

// ---- modal sessions ---------------------------------------------------------------------------------
// The toolkit's file panel run from inside the native loop (a timer here, a
// menu action in an application) over a window with a native button: the
// panel runs as an AppKit modal session above that window, the button beneath
// takes no click meanwhile, and the panel returns as soon as it is cancelled
// at 0.07 s, between two of its steps (each waits up to 50 ms for input from
// 0.05 s on), the application then running on to its own end.
struct PanelRun {
    double returnedAt = -1;
    bool chosen = true;
    int32_t panelWn = 0, modalWn = 0, parentWn = 0, sessionsAfter = -1;
    int beneathPresses = 0;
};
PanelRun gPanel;
Ref<JXButton> gBeneath;
int32_t gMainWn = 0, gMainHandle = 0;
void (*gCancelPanel)(void*);

void runPanel(void*) {
    Ref<JXFilePanel> p = make<JXFilePanel>();
    char* path = p->run("Open", "/");
    gPanel.returnedAt = ak_model_now();
    gPanel.chosen = path != nullptr;
    std::free(path);
    gPanel.sessionsAfter = ak_model_modal_sessions(nullptr, nullptr);
}
void probeAndClickBeneath(void*) {
    gPanel.panelWn = ak_model_last_window_number();
    gPanel.modalWn = ak_model_modal_window();
    gPanel.parentWn = ak_model_parent_window(gPanel.panelWn);
    ak_model_user_click(ak_model_control_with_tag(gMainWn, JX_AK_TAG(gMainHandle, gBeneath->index())));
}
void* panelButton(const char* title) {
    for (int32_t i = 0; i < ak_model_subview_count(gPanel.panelWn); ++i) {
        void* v = ak_model_subview(gPanel.panelWn, i);
        const char* t = ak_model_text(v, "text");
        if (t && std::strcmp(t, title) == 0) return v;
    }
    return nullptr;
}
void clickCancel(void*) {
    void* b = panelButton("Cancel");
    ASSERT_NE(b, nullptr);
    ak_model_user_click(b);
}
void pressEscape(void*) { ak_model_post_event(gPanel.panelWn, 10, 0, 0, 0, 0, 0, "\x1b"); }
// The program's own work, posted to the main run loop, closes the panel's window.
void closeByPostedWork(void*) {
    RunLoop::main()->post(makeBlock<void()>([] {
        if (JXWindow* w = gApp ? gApp->modalWindow() : nullptr) w->close();
    }));
}

class AppKitPanelTest : public AppKitApplicationTest, public ::testing::WithParamInterface<void (*)(void*)> {};

TEST_P(AppKitPanelTest, AFilePanelRunFromTheNativeLoopIsModalAndReturnsOnceCancelled) {
    AutoQuit q("2000");
    gCancelPanel = GetParam();
    gPanel = PanelRun{};
    struct Beneath : Delegate {
        void started(JXApplication*) override {
            gBeneath = make<JXButton>();
            gBeneath->setTitle("Beneath");
            gBeneath->setAction(JXControl::Action(+[](JXControl*) { ++gPanel.beneathPresses; }));
            window->contentView()->addSubview(gBeneath, JXRect{100, 60, 80, 24});
            gMainWn = ak_model_last_window_number();
            gMainHandle = window->handle();
            ak_model_at(0.05, runPanel, nullptr);
            ak_model_at(0.06, probeAndClickBeneath, nullptr);
            ak_model_at(0.07, gCancelPanel, nullptr);
        }
    };
    Ref<JXApplication> app = makeApp(false);
    Ref<Beneath> d = make<Beneath>();
    app->setDelegate(d);
    EXPECT_EQ(app->run(), 0);
    gBeneath = nullptr;
    EXPECT_NEAR(gPanel.returnedAt, 0.07, 1e-9);  // at once, not when the step's wait is over
    EXPECT_FALSE(gPanel.chosen);
    EXPECT_NE(gPanel.panelWn, gMainWn);
    EXPECT_EQ(gPanel.modalWn, gPanel.panelWn);
    EXPECT_EQ(gPanel.parentWn, gMainWn);  // kept above the window it serves
    EXPECT_EQ(gPanel.beneathPresses, 0);
    EXPECT_EQ(gPanel.sessionsAfter, 0);
    int32_t begun = 0, ended = 0;
    EXPECT_EQ(ak_model_modal_sessions(&begun, &ended), 0);
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_NEAR(ak_model_now(), 2.0, 1e-9);
    EXPECT_TRUE(d->window->isOpen());
}

INSTANTIATE_TEST_SUITE_P(ByCancelByEscapeAndByPostedWork, AppKitPanelTest,
                         ::testing::Values(&clickCancel, &pressEscape, &closeByPostedWork));

// The run's deadline passes while the toolkit's file panel, run from inside
// the native loop at 0.05 s, waits with nothing to answer it: the panel ends
// cancelled at the deadline and the run with it. The driver ends the run
// with a close naming no window; a panel that waits on past it gives up
// after a bounded number of passes and the case fails.
Ref<jxtest::BoundedPanel> gBounded;
void runBoundedPanel(void*) {
    char* path = gBounded->run("Open", "/");
    gPanel.returnedAt = ak_model_now();
    gPanel.chosen = path != nullptr;
    std::free(path);
    gPanel.sessionsAfter = ak_model_modal_sessions(nullptr, nullptr);
}

TEST_F(AppKitApplicationTest, TheDeadlineEndsTheRunWhileThePanelWaits) {
    AutoQuit q("300");
    gPanel = PanelRun{};
    gBounded = make<jxtest::BoundedPanel>();
    struct Opener : Delegate {
        void started(JXApplication*) override { ak_model_at(0.05, runBoundedPanel, nullptr); }
    };
    Ref<JXApplication> app = makeApp(false);
    Ref<Opener> d = make<Opener>();
    app->setDelegate(d);
    EXPECT_EQ(app->run(), 0);
    EXPECT_FALSE(gBounded->guarded) << "the panel waited on past the run's deadline";
    gBounded = nullptr;
    EXPECT_NEAR(gPanel.returnedAt, 0.3, 1e-9);
    EXPECT_FALSE(gPanel.chosen);
    EXPECT_EQ(gPanel.sessionsAfter, 0);
    EXPECT_FALSE(app->isRunning());
    EXPECT_NEAR(ak_model_now(), 0.3, 1e-9);
}

// The program stops its run 1 s after the toolkit's file panel opened, from
// work the model's clock runs (as a timer's) or from work another thread
// posted; the panel waits on like every other box, and the name the user
// types 3 s later, with Open, is its answer; the run ends once it has
// returned. A panel that waits on past the user's answer gives up after a
// bounded number of passes and the case fails.
struct StopUnderPanel {
    double stoppedAt = -1, returnedAt = -1, answeredAt = -1;
    bool runningWhenAnswered = true;
    std::string dir, answer;
};
StopUnderPanel gStopPanel;
void runStopPanel(void*) {
    char* path = gBounded->run("Open", gStopPanel.dir.c_str());
    gStopPanel.returnedAt = ak_model_now();
    gStopPanel.answer = path ? path : "(null)";
    std::free(path);
}
void stopTheRunNow(void*) {
    gStopPanel.stoppedAt = ak_model_now();
    gApp->stop();
}
void stopTheRunFromPostedWork(void*) {
    std::thread([] { RunLoop::main()->post(makeBlock<void()>([] { stopTheRunNow(nullptr); })); }).join();
}
void userAnswersThePanel(void*) {
    gStopPanel.answeredAt = ak_model_now();
    gStopPanel.runningWhenAnswered = gApp->isRunning();
    gPanel.panelWn = ak_model_modal_window();
    JXFilePanel* p = gBounded.get();
    void* field = ak_model_control_with_tag(gPanel.panelWn, JX_AK_TAG(p->window()->handle(), p->selField()->index()));
    ASSERT_NE(field, nullptr);
    ak_model_user_focus(gPanel.panelWn, field);
    ak_model_user_types(field, "kept.txt");
    void* open = panelButton("Open");
    ASSERT_NE(open, nullptr);
    ak_model_user_click(open);
}

TEST_F(AppKitApplicationTest, AStopAskedWhileThePanelWaitsWaitsForTheUsersAnswer) {
    char tmpl[] = "/tmp/jx-stop-under-panel-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    if (FILE* f = std::fopen((dir + "/kept.txt").c_str(), "w")) std::fclose(f);
    for (void (*stop)(void*) : {&stopTheRunNow, &stopTheRunFromPostedWork}) {
        SCOPED_TRACE(stop == &stopTheRunNow ? "stop() from the model's clock" : "stop() from posted work");
        AutoQuit q("20000");  // a safety net on the model's clock
        std::free(gFileLastDir);  // the panel opens in dir
        gFileLastDir = nullptr;
        gStopPanel = StopUnderPanel{};
        gStopPanel.dir = dir;
        gPanel = PanelRun{};
        gBounded = make<jxtest::BoundedPanel>();
        static void (*gStop)(void*);
        gStop = stop;
        struct Opener : Delegate {
            void started(JXApplication*) override {
                ak_model_at(0.05, runStopPanel, nullptr);
                ak_model_at(1.05, gStop, nullptr);
                ak_model_at(4.05, userAnswersThePanel, nullptr);
            }
        };
        Ref<JXApplication> app = makeApp(false);
        Ref<Opener> d = make<Opener>();
        app->setDelegate(d);
        const double start = ak_model_now();
        EXPECT_EQ(app->run(), 0);
        EXPECT_FALSE(gBounded->guarded) << "the panel waited on past the user's answer";
        gBounded = nullptr;
        EXPECT_NEAR(gStopPanel.stoppedAt - start, 1.05, 1e-9);
        EXPECT_FALSE(gStopPanel.runningWhenAnswered) << "the stop had not been asked when the user answered";
        EXPECT_NEAR(gStopPanel.answeredAt - start, 4.05, 1e-9) << "the panel ended before the user answered";
        EXPECT_EQ(gStopPanel.answer, dir + "/kept.txt") << "the panel did not give the user's answer";
        EXPECT_NEAR(gStopPanel.returnedAt - start, 4.05, 1e-9);
        EXPECT_NEAR(ak_model_now() - start, 4.05, 1e-9) << "the run did not end once the panel returned";
        EXPECT_FALSE(app->isRunning());
        EXPECT_EQ(ak_model_modal_sessions(nullptr, nullptr), 0);
        if (d->window->isOpen()) d->window->close();
        gApp = nullptr;
        gAKApp = nullptr;
        std::free(gFileLastDir);
        gFileLastDir = nullptr;
    }
    std::remove((dir + "/kept.txt").c_str());
    rmdir(dir.c_str());
}

// The same with an alert up, unanswered, at the deadline: it ends as its
// cancel (the last button) ends it, and the run with it.
int32_t gAlertAnswer = 0;
double gAlertReturnedAt = -1;
void runWaitingAlert(void*) {
    Ref<JXAlert> a = make<JXAlert>();
    a->addLine("Deadline");
    a->addButton("Delete");
    a->addButton("Keep");
    gAlertAnswer = a->runModal();
    gAlertReturnedAt = ak_model_now();
}

TEST_F(AppKitApplicationTest, TheDeadlineEndsTheRunWhileAnAlertWaits) {
    AutoQuit q("300");
    gAlertAnswer = 0;
    gAlertReturnedAt = -1;
    struct Opener : Delegate {
        void started(JXApplication*) override { ak_model_at(0.05, runWaitingAlert, nullptr); }
    };
    Ref<JXApplication> app = makeApp(false);
    Ref<Opener> d = make<Opener>();
    app->setDelegate(d);
    ak_model_alert_waits(1);
    EXPECT_EQ(app->run(), 0);
    ak_model_alert_waits(0);
    EXPECT_EQ(gAlertAnswer, 2);
    EXPECT_NEAR(gAlertReturnedAt, 0.3, 1e-9);
    EXPECT_FALSE(app->isRunning());
    EXPECT_NEAR(ak_model_now(), 0.3, 1e-9) << "the native loop went on past the deadline";
}

// A window opened from the native loop (a timer) while a box is up: an alert
// alone, the toolkit's file panel, the native open or save dialog, the colour
// dialog. AppKit's modal loop takes events for the box's window only and
// discards or holds the rest, so the new window takes no input while it runs
// (https://developer.apple.com/documentation/appkit/nsapplication/runmodal(for:):
// "While the app is in that loop, it does not respond to any other events
// (including mouse, keyboard, or window-close events) unless they are
// associated with the window"; NSAlert's runModal and NSSavePanel's runModal
// run such a loop): a click on its button runs nothing, typing in its field
// lands nowhere. The run's deadline ends the box; then the window takes input.
struct LateRun {
    jxtest::Box kind = jxtest::Box::alert;
    bool boxUp = false, openedDuringBox = false;
    int pressed = -1;
    std::string typed = "?";
    Ref<jxtest::LateWindow> late;
    int32_t lateWn = 0;
};
LateRun gLate;
void* lateControl(JXView* v) {
    return ak_model_control_with_tag(gLate.lateWn, JX_AK_TAG(gLate.late->window->handle(), v->index()));
}
void runTheBox(void*) {
    gLate.boxUp = true;
    jxtest::runBox(gLate.kind, "Late test");
    gLate.boxUp = false;
}
void openLateAndTry(void*) {
    gLate.openedDuringBox = gLate.boxUp;
    gLate.late->open(gApp, 0);
    gLate.lateWn = ak_model_last_window_number();
    void* field = lateControl(gLate.late->field.get());
    ak_model_user_click(lateControl(gLate.late->button.get()));
    ak_model_user_focus(gLate.lateWn, field);
    ak_model_user_types(field, "zz");
    ak_model_post_event(gLate.lateWn, 10, 0, 0, 0, 0, 0, "z");
    ak_model_advance(0);  // what a click reports comes through the main queue
    gLate.pressed = gLate.late->pressed;
    gLate.typed = gLate.late->field->text();
}

// One run a row: each box in a process of its own.
class AppKitBoxLateTest : public AppKitApplicationTest, public ::testing::WithParamInterface<jxtest::Box> {};

TEST_P(AppKitBoxLateTest, AWindowOpenedWhileABoxIsUpTakesNoInputUntilTheBoxEnds) {
    const jxtest::Box kind = GetParam();
    SCOPED_TRACE(jxtest::boxName(kind));
    AutoQuit q("300");
    gLate = LateRun{};
    gLate.kind = kind;
    gLate.late = make<jxtest::LateWindow>();
    struct Opener : Delegate {
        void started(JXApplication*) override {
            ak_model_at(0.05, runTheBox, nullptr);
            ak_model_at(0.1, openLateAndTry, nullptr);
        }
    };
    Ref<JXApplication> app = makeApp(false);
    Ref<Opener> d = make<Opener>();
    app->setDelegate(d);
    ak_model_alert_waits(1);
    EXPECT_EQ(app->run(), 0);
    ak_model_alert_waits(0);
    ASSERT_TRUE(gLate.openedDuringBox) << "the box was not up when the window opened";
    EXPECT_EQ(gLate.pressed, 0) << "its button ran while the box was up";
    EXPECT_EQ(gLate.typed, "") << "typing landed in its field while the box was up";
    EXPECT_STREQ(gLate.late->field->text(), "") << "typing held back during the box landed after it";
    ASSERT_TRUE(gLate.late->window && gLate.late->window->isOpen());
    ak_model_user_click(lateControl(gLate.late->button.get()));
    ak_model_advance(0);
    EXPECT_EQ(gLate.late->pressed, 1) << "after the box";
    gLate.late->window->close();
    gLate.late = nullptr;
}

INSTANTIATE_TEST_SUITE_P(EveryBox, AppKitBoxLateTest, ::testing::ValuesIn(jxtest::kEveryBox));

// Quit, chosen from the standard application menu, pressed as Command-Q, or
// sent by the system (a log out, restart or shut down sends terminate: too).
void chooseQuit(void*) {
    void* appMenu = ak_model_submenu(ak_model_menu_item(ak_model_main_menu(), 0));
    ASSERT_STREQ(ak_model_menu_item_text(ak_model_menu_item(appMenu, 6), "action"), "terminate:");
    ak_model_user_choose(ak_model_menu_item(appMenu, 6));
}
void pressCommandQ(void*) { ak_model_post_event(ak_model_last_window_number(), 10, 0, 0, 0x100000, 0, 0, "q"); }
void systemTerminates(void*) { jx_ak_quit_after_ms(0); }

// The Quit of each case reaches the application at 0.05 s, in a program
// with a menu bar of its own or with none: the standard application menu,
// Quit and Command-Q included, is there from launch either way.
void (*gQuit)(void*);
bool gWithBar = true;
struct WithMenu : Delegate {
    Ref<JXMenuBar> bar;
    void started(JXApplication* app) override {
        if (gWithBar) {
            bar = make<JXMenuBar>();
            bar->addMenu("File")->addItem("Open", JXMenuItem::Action(+[](JXMenuItem*) {}));
            app->setMenuBar(bar);
        }
        ak_model_at(0.05, gQuit, nullptr);
    }
};

// An application with unsaved work: it answers Quit with "Cancel" and keeps
// running; any other event it handles as usual.
struct Declining : JXApplication {
    std::vector<double> quits;
    void dispatchEvent(JXEvent* ev) override {
        if (ev->kind == JXEventClose && ev->handle == 0) {
            quits.push_back(ak_model_now());
            return;
        }
        JXApplication::dispatchEvent(ev);
    }
};

// An application that accepts: its run ends, and says so before AppKit ends the process.
struct Accepting : JXApplication {
    void stop() override {
        std::fprintf(stderr, "run ended at %.3f\n", ak_model_now());
        JXApplication::stop();
    }
};

class AppKitQuitTest : public AppKitApplicationTest,
                       public ::testing::WithParamInterface<std::tuple<void (*)(void*), bool>> {
protected:
    template <class A>
    Ref<A> makeQuitApp() {
        gDriver = nullptr;
        Ref<JXAppKitDriver> drv = make<JXAppKitDriver>();
        gDriver = drv.get();
        Ref<A> app = make<A>();
        app->setDriver(drv.get());
        ak_model_log_clear();
        gQuit = std::get<0>(GetParam());
        gWithBar = std::get<1>(GetParam());
        return app;
    }
};

// Asked once, the application declines: its run goes on (until the run's
// deadline here) and AppKit hears NO, which cancels only this termination.
TEST_P(AppKitQuitTest, AQuitTheApplicationDeclinesIsAskedOnceAndTheRunGoesOn) {
    AutoQuit q("300");
    Ref<Declining> app = makeQuitApp<Declining>();
    Ref<WithMenu> d = make<WithMenu>();
    app->setDelegate(d);
    EXPECT_EQ(app->run(), 0);
    // Quit once, then the run's deadline once: a second Close at the
    // deadline would read as Quit asked again.
    ASSERT_EQ(app->quits.size(), 2u);
    EXPECT_NEAR(app->quits[0], 0.05, 1e-9);
    EXPECT_NEAR(app->quits[1], 0.3, 1e-9);
    EXPECT_NEAR(ak_model_now(), 0.3, 1e-9);
    EXPECT_EQ(ak_model_terminate_asks(), 1);
    EXPECT_EQ(ak_model_terminate_reply(), 0);
    EXPECT_TRUE(d->window->isOpen());
    // The application menu comes first, the program's own menus after it.
    const std::string name = program_invocation_short_name;
    ASSERT_NE(ak_model_menu_bar_title(0), nullptr);
    EXPECT_EQ(std::string(ak_model_menu_bar_title(0)), name);
    if (gWithBar) EXPECT_STREQ(ak_model_menu_bar_title(1), "File");
    else EXPECT_EQ(ak_model_menu_bar_title(1), nullptr);
}

// The application accepts: its run ends, then AppKit hears YES and ends the
// process itself (which the model reports), so a log out goes on.
TEST_P(AppKitQuitTest, AQuitTheApplicationAcceptsEndsItsRunThenAppKitEndsTheProcess) {
    EXPECT_EXIT(
        {
            AutoQuit q("2000");
            Ref<Accepting> app = makeQuitApp<Accepting>();
            Ref<WithMenu> d = make<WithMenu>();
            app->setDelegate(d);
            app->run();
            std::fprintf(stderr, "run returned at %.3f\n", ak_model_now());
            std::exit(0);
        },
        ::testing::ExitedWithCode(3), "run ended at 0\\.050\n(.|\n)*terminate: ended the process");
}

// An application whose handling of Quit fails: its handler throws at once,
// or asks "Save changes?" and work it posted just before throws while that
// alert waits for the user. Nothing was decided: AppKit hears Cancel, the
// process lives, the failure reaches the program's catch around run(), and
// the next run and its box work.
struct FailingQuit : JXApplication {
    static inline bool viaAlert = false;
    int quits = 0;
    bool alertReturned = false;
    void dispatchEvent(JXEvent* ev) override {
        if (ev->kind == JXEventClose && ev->handle == 0 && quits++ == 0) {
            if (!viaAlert) throw std::runtime_error("the quit's handling failed");
            RunLoop::main()->post(makeBlock<void()>([] { throw std::runtime_error("work posted during the alert failed"); }));
            Ref<JXAlert> a = make<JXAlert>();
            a->addLine("Save changes?");
            a->addButton("Save");
            a->addButton("Don't Save");
            a->addButton("Cancel");
            a->runModal();
            alertReturned = true;
            return;
        }
        JXApplication::dispatchEvent(ev);
    }
};

int32_t gNextBoxAnswer = -1;
void runNextBox(void*) { gNextBoxAnswer = jxtest::runBox(jxtest::Box::alert, "Next run"); }

TEST_P(AppKitQuitTest, AQuitWhoseHandlingFailsIsCancelledAndRunThrowsTheFailure) {
    for (const bool viaAlert : {false, true}) {
        SCOPED_TRACE(viaAlert ? "work posted during \"Save changes?\" throws" : "the handler throws");
        FailingQuit::viaAlert = viaAlert;
        const int32_t asksBefore = ak_model_terminate_asks();
        Ref<FailingQuit> app = makeQuitApp<FailingQuit>();
        Ref<WithMenu> d = make<WithMenu>();
        app->setDelegate(d);
        std::string caught;
        {
            AutoQuit q("2000");
            ak_model_alert_waits(viaAlert ? 1 : 0);
            const double start = ak_model_now();
            try {
                app->run();
            } catch (const std::runtime_error& e) {
                caught = e.what();
            }
            ak_model_alert_waits(0);
            EXPECT_EQ(caught, viaAlert ? "work posted during the alert failed" : "the quit's handling failed")
                << "the failure did not reach the program's catch around run()";
            EXPECT_NEAR(ak_model_now() - start, 0.05, 1e-9) << "the run did not end at the failure";
        }
        EXPECT_EQ(ak_model_terminate_asks(), asksBefore + 1);
        EXPECT_NE(ak_model_terminate_reply(), 1) << "AppKit was told to end the process";
        EXPECT_EQ(ak_model_exceptions_through_appkit(), 0);
        EXPECT_FALSE(app->alertReturned);
        if (viaAlert) EXPECT_STREQ(ak_model_alert_text(0), "Save changes?");
        EXPECT_EQ(ak_model_modal_sessions(nullptr, nullptr), 0);
        if (d->window->isOpen()) d->window->close();

        // The next run works: its alert waits for the user's answer and the
        // run lasts until its deadline.
        AutoQuit q("300");
        gNextBoxAnswer = -1;
        ak_model_alert_press(0);
        struct Next : Delegate {
            void started(JXApplication*) override { ak_model_at(0.05, runNextBox, nullptr); }
        };
        Ref<Next> next = make<Next>();
        app->setDelegate(next);
        const double start = ak_model_now();
        EXPECT_EQ(app->run(), 0);
        EXPECT_EQ(gNextBoxAnswer, 1) << "the next box did not give the user's answer";
        EXPECT_NEAR(ak_model_now() - start, 0.3, 1e-9);
        EXPECT_FALSE(app->isRunning());
        if (next->window->isOpen()) next->window->close();
        gApp = nullptr;
        gAKApp = nullptr;
    }
}

INSTANTIATE_TEST_SUITE_P(ByMenuByKeyAndBySystemWithAndWithoutAMenuBar, AppKitQuitTest,
                         ::testing::Combine(::testing::Values(&chooseQuit, &pressCommandQ, &systemTerminates),
                                            ::testing::Bool()));

// Quit while the toolkit's file panel runs its modal session: AppKit sends a
// menu item's action during a modal session only to a target that answers
// worksWhenModal with YES
// (https://developer.apple.com/documentation/appkit/nsmenuitem/target), and
// Quit still reaches the application, once, at once; it declines here, so
// the panel waits on until the run's deadline.
void runQuitPanel(void*) {
    char* path = gBounded->run("Open", "/");
    gPanel.returnedAt = ak_model_now();
    std::free(path);
}
void quitInPanel(void*) {
    gPanel.sessionsAfter = ak_model_modal_sessions(nullptr, nullptr);  // the panel's session is running
    gQuit(nullptr);
}
class AppKitQuitInPanelTest : public AppKitApplicationTest, public ::testing::WithParamInterface<void (*)(void*)> {};
TEST_P(AppKitQuitInPanelTest, QuitReachesTheApplicationDuringThePanelsSession) {
    AutoQuit q("300");
    gPanel = PanelRun{};
    gBounded = make<jxtest::BoundedPanel>();
    gQuit = GetParam();
    struct Opener : Delegate {
        void started(JXApplication*) override {
            ak_model_at(0.05, runQuitPanel, nullptr);
            ak_model_at(0.1, quitInPanel, nullptr);
        }
    };
    gDriver = nullptr;
    Ref<JXAppKitDriver> drv = make<JXAppKitDriver>();
    gDriver = drv.get();
    Ref<Declining> app = make<Declining>();
    app->setDriver(drv.get());
    Ref<Opener> d = make<Opener>();
    app->setDelegate(d);
    EXPECT_EQ(app->run(), 0);
    EXPECT_FALSE(gBounded->guarded) << "the panel waited on past the run's deadline";
    gBounded = nullptr;
    EXPECT_EQ(gPanel.sessionsAfter, 1);
    ASSERT_GE(app->quits.size(), 1u);
    EXPECT_NEAR(app->quits[0], 0.1, 1e-9);
    for (size_t i = 1; i < app->quits.size(); ++i) EXPECT_NEAR(app->quits[i], 0.3, 1e-9) << i;
    EXPECT_EQ(ak_model_terminate_asks(), 1);
    EXPECT_EQ(ak_model_terminate_reply(), 0);
    EXPECT_NEAR(gPanel.returnedAt, 0.3, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(ByMenuAndByKey, AppKitQuitInPanelTest, ::testing::Values(&chooseQuit, &pressCommandQ));

// A failure while a box waits for the user: the program's handling of Quit
// (by the menu, by Command-Q, or the system's terminate:) throws, or work it
// posted throws, or its turn (a timer) throws. The box is opened through each
// way the toolkit is entered: from posted work, from a menu item the user
// chose, from a native button the user clicked, or as the run starts. AppKit
// is not exception-safe, so nothing may unwind through its frames: the box
// and every loop beneath it end, run() throws the failure from the driver's
// frame, no modal session is left and the next run starts clean.
enum class Failing { quitByMenu, quitByKey, systemTerminates, postedWork, turn };
enum class OpenedBy { postedWork, menuItem, button, runStart };
struct FailUnderBox {
    jxtest::Box box = jxtest::Box::alert;
    bool font = false;  // the font picker, which PanelOrAlert.h does not list
    Failing source = Failing::postedWork;
    OpenedBy opener = OpenedBy::postedWork;
};
FailUnderBox gFail;
Ref<jxtest::BoundedPanel> gFailPanel;
Ref<JXButton> gFailButton;
int32_t gFailWn = 0, gFailHandle = 0;
bool gFailTurnThrows = false;
bool gFailBoxReturned = false;
int32_t gFailSessionsInside = -1;

struct FailingOnQuit : JXApplication {
    bool failsOnQuit = false;  // the first Quit only
    void dispatchEvent(JXEvent* ev) override {
        if (ev->kind == JXEventClose && ev->handle == 0 && failsOnQuit) {
            failsOnQuit = false;
            throw std::runtime_error("failed");
        }
        JXApplication::dispatchEvent(ev);
    }
};
void failingTurn() {
    if (!gFailTurnThrows) return;
    gFailTurnThrows = false;
    throw std::runtime_error("failed");
}
void runFailBox() {
    if (gFail.font) {
        char family[64] = {0};
        int32_t size = 0, bold = 0, italic = 0;
        gDriver->pickFont("Helvetica", 12, 0, 0, family, sizeof family, &size, &bold, &italic);
    } else if (gFail.box == jxtest::Box::panel) {
        std::free(gFailPanel->run("Open", "/"));
    } else {
        jxtest::runBox(gFail.box, "Under test");
    }
    gFailBoxReturned = true;
}
void openFailBox(void*) {
    switch (gFail.opener) {
        case OpenedBy::postedWork: RunLoop::main()->post(makeBlock<void()>([] { runFailBox(); })); break;
        case OpenedBy::menuItem: {
            void* file = ak_model_submenu(ak_model_menu_item(ak_model_main_menu(), 1));
            ASSERT_STREQ(ak_model_menu_item_text(ak_model_menu_item(file, 0), "title"), "Open");
            ak_model_user_choose(ak_model_menu_item(file, 0));
            break;
        }
        case OpenedBy::button:
            ak_model_user_click(ak_model_control_with_tag(gFailWn, JX_AK_TAG(gFailHandle, gFailButton->index())));
            break;
        case OpenedBy::runStart: break;
    }
}
void failNow(void*) {
    gFailSessionsInside = ak_model_modal_sessions(nullptr, nullptr);
    switch (gFail.source) {
        case Failing::quitByMenu: chooseQuit(nullptr); break;
        case Failing::quitByKey: pressCommandQ(nullptr); break;
        case Failing::systemTerminates: systemTerminates(nullptr); break;
        case Failing::postedWork:
            RunLoop::main()->post(makeBlock<void()>([] { throw std::runtime_error("failed"); }));
            break;
        case Failing::turn: gFailTurnThrows = true; break;
    }
}

std::string failingName(Failing f) {
    switch (f) {
        case Failing::quitByMenu: return "QuitByMenu";
        case Failing::quitByKey: return "QuitByCommandQ";
        case Failing::systemTerminates: return "SystemTerminate";
        case Failing::postedWork: return "PostedWork";
        case Failing::turn: return "Turn";
    }
    return "?";
}
std::string openerName(OpenedBy o) {
    switch (o) {
        case OpenedBy::postedWork: return "FromPostedWork";
        case OpenedBy::menuItem: return "FromAMenuItem";
        case OpenedBy::button: return "FromAButton";
        case OpenedBy::runStart: return "AsTheRunStarts";
    }
    return "?";
}
// Boxes 0..5: alert, toolkit file panel, open, save, colour, pop-up menu; 6: the font picker.
FailUnderBox failUnderBox(const std::tuple<int, Failing, OpenedBy>& p) {
    FailUnderBox f;
    if (std::get<0>(p) < 6) f.box = jxtest::kEveryBoxAndPopUp[std::get<0>(p)];
    else f.font = true;
    f.source = std::get<1>(p);
    f.opener = std::get<2>(p);
    return f;
}
std::string failBoxName(const FailUnderBox& f) {
    if (f.font) return "FontPicker";
    switch (f.box) {
        case jxtest::Box::alert: return "Alert";
        case jxtest::Box::panel: return "ToolkitFilePanel";
        case jxtest::Box::open: return "OpenPanel";
        case jxtest::Box::save: return "SavePanel";
        case jxtest::Box::colour: return "ColourPicker";
        case jxtest::Box::popUp: return "PopUpMenu";
    }
    return "?";
}

class AppKitFailureUnderABoxTest : public AppKitApplicationTest,
                                   public ::testing::WithParamInterface<std::tuple<int, Failing, OpenedBy>> {};

TEST_P(AppKitFailureUnderABoxTest, NothingUnwindsThroughAppKitAndRunThrowsTheFailure) {
    gFail = failUnderBox(GetParam());
    gFailTurnThrows = false;
    gFailBoxReturned = false;
    gFailSessionsInside = -1;
    gFailPanel = make<jxtest::BoundedPanel>();
    gDriver = nullptr;
    Ref<JXAppKitDriver> drv = make<JXAppKitDriver>();
    gDriver = drv.get();
    Ref<FailingOnQuit> app = make<FailingOnQuit>();
    app->setDriver(drv.get());
    app->failsOnQuit = gFail.source == Failing::quitByMenu || gFail.source == Failing::quitByKey ||
                       gFail.source == Failing::systemTerminates;
    ak_model_log_clear();
    struct Opener : Delegate {
        Ref<JXMenuBar> bar;
        void started(JXApplication* a) override {
            bar = make<JXMenuBar>();
            bar->addMenu("File")->addItem("Open", JXMenuItem::Action(+[](JXMenuItem*) { runFailBox(); }));
            a->setMenuBar(bar);
            a->everyTurn(&failingTurn, 16);
            gFailWn = ak_model_last_window_number();
            gFailHandle = window->handle();
            gFailButton = make<JXButton>();
            gFailButton->setTitle("Open");
            gFailButton->setAction(JXControl::Action(+[](JXControl*) { runFailBox(); }));
            window->contentView()->addSubview(gFailButton, JXRect{100, 60, 80, 24});
            window->displayAll();
            ak_model_at(0.1, failNow, nullptr);
            if (gFail.opener == OpenedBy::runStart) runFailBox();
            else ak_model_at(0.05, openFailBox, nullptr);
        }
    };
    Ref<Opener> d = make<Opener>();
    app->setDelegate(d);
    const int32_t throughBefore = ak_model_exceptions_through_appkit();
    std::string caught = "(nothing thrown)";
    const double started = ak_model_now();
    {
        AutoQuit q("2000");
        ak_model_alert_waits(1);
        ak_model_set_popup_choice(0);
        ak_model_set_popup_wait(60);  // the user never chooses
        try {
            app->run();
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
        ak_model_alert_waits(0);
        ak_model_set_popup_wait(0);
        ak_model_set_popup_choice(-1);
    }
    EXPECT_EQ(caught, "failed") << "run() did not throw the failure";
    EXPECT_EQ(ak_model_exceptions_through_appkit() - throughBefore, 0) << "exceptions unwound through AppKit";
    if (gFail.box == jxtest::Box::panel && !gFail.font) EXPECT_EQ(gFailSessionsInside, 1) << "the panel was not up";
    EXPECT_GE(ak_model_now() - started, 0.1 - 1e-9);
    EXPECT_LT(ak_model_now() - started, 0.5) << "the run did not end at the failure";
    EXPECT_FALSE(gFailBoxReturned) << "the box went on as if nothing failed";
    EXPECT_FALSE(gFailPanel->guarded) << "the panel waited on";
    EXPECT_EQ(ak_model_modal_sessions(nullptr, nullptr), 0) << "a modal session was left";
    if (d->window->isOpen()) d->window->close();
    gFailPanel = nullptr;
    gFailButton = nullptr;

    // The next run works: its alert waits for the user's answer and the run
    // lasts until its deadline.
    AutoQuit q("300");
    gNextBoxAnswer = -1;
    app->failsOnQuit = false;
    ak_model_alert_press(0);
    struct Next : Delegate {
        void started(JXApplication* a) override {
            a->everyTurn(nullptr, 0);
            ak_model_at(0.05, runNextBox, nullptr);
        }
    };
    Ref<Next> next = make<Next>();
    app->setDelegate(next);
    const double start = ak_model_now();
    EXPECT_EQ(app->run(), 0);
    EXPECT_EQ(gNextBoxAnswer, 1) << "the next box did not give the user's answer";
    EXPECT_NEAR(ak_model_now() - start, 0.3, 1e-9);
    EXPECT_EQ(ak_model_exceptions_through_appkit() - throughBefore, 0);
    EXPECT_EQ(ak_model_modal_sessions(nullptr, nullptr), 0);
    if (next->window->isOpen()) next->window->close();
}

// Every combination but Command-Q while a pop-up menu is open: the menu's
// tracking takes the keyboard, and where it sends a key equivalent AppKit's
// pages do not say, so the model delivers no key then.
std::vector<std::tuple<int, Failing, OpenedBy>> failUnderBoxCases() {
    std::vector<std::tuple<int, Failing, OpenedBy>> all;
    for (int box = 0; box < 7; ++box)
        for (Failing f : {Failing::quitByMenu, Failing::quitByKey, Failing::systemTerminates, Failing::postedWork,
                          Failing::turn})
            for (OpenedBy o : {OpenedBy::postedWork, OpenedBy::menuItem, OpenedBy::button, OpenedBy::runStart})
                if (!(box == 5 && f == Failing::quitByKey)) all.emplace_back(box, f, o);
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    EveryBoxEverySourceAndEveryEntrance, AppKitFailureUnderABoxTest, ::testing::ValuesIn(failUnderBoxCases()),
    [](const ::testing::TestParamInfo<std::tuple<int, Failing, OpenedBy>>& i) {
        const FailUnderBox f = failUnderBox(i.param);
        return failBoxName(f) + "_" + failingName(f.source) + "_" + openerName(f.opener);
    });

// ---- loops run inside an event --------------------------------------------------------------------
// What AppKit holds of the bridge's windows: the windows and their draw views.
struct LiveNative {
    int32_t windows = -1, views = -1;
    void take() {
        windows = ak_model_live("JXNativeWindow");
        views = ak_model_live("JXDrawView");
    }
};
bool operator==(const LiveNative& a, const LiveNative& b) { return a.windows == b.windows && a.views == b.views; }
void PrintTo(const LiveNative& l, std::ostream* os) { *os << l.windows << " windows, " << l.views << " draw views"; }

// A window closed while the user drags in it, by the program's posted work
// or by its turn (a timer), goes only once the press that began the drag is
// done: AppKit releases a closed window "after the current event is
// completed" (https://developer.apple.com/documentation/appkit/nswindow/close()),
// and the drag runs inside that press. The posted work and the turn run
// during the drag, before the button is released.
struct DragRun {
    enum class Closer { postedWork, turn };
    static inline Closer closer = Closer::postedWork;
    static inline Ref<JXWindow> dragged;
    static inline bool turnCloses = false;
    static inline int moves = 0;
    static inline bool closedBeforeRelease = false;
    static inline LiveNative before, inside, after;
    static void closeDragged() {
        if (dragged && dragged->isOpen()) dragged->close();
    }
    static void turn() {
        if (!turnCloses) return;
        turnCloses = false;
        closeDragged();
    }
};
struct Tracker : JXView {
    void drawRect(JXGraphics* gr, JXRect) override { gr->fillRectRGB(bounds(), 255, 255, 255); }
    void mouseDown(JXEvent* e) override { trackMouse(e); }
    void mouseDragged(JXEvent*) override {
        if (++DragRun::moves == 1) {
            DragRun::before.take();
            if (DragRun::closer == DragRun::Closer::turn) DragRun::turnCloses = true;
            else if (Ref<Thread> t = Thread::spawn(Thread::Entry(+[] {  // posted from another thread
                         RunLoop::main()->post(makeBlock<void()>([] { DragRun::closeDragged(); }));
                     })))
                t->join();
            return;
        }
        DragRun::inside.take();
        DragRun::closedBeforeRelease = DragRun::dragged && !DragRun::dragged->isOpen();
    }
};
int32_t gDragWn = 0;
void postDragEvent(void* type) {
    const int32_t t = static_cast<int32_t>(reinterpret_cast<intptr_t>(type));
    ak_model_post_event(gDragWn, t, t == 1 ? 50 : 50 + 10 * DragRun::moves, 60, 0, 0, 0, nullptr);
}
void takeAfter(void*) { DragRun::after.take(); }
void stopRunning(void*) {
    if (gApp) gApp->stop();
}

class AppKitDragTest : public AppKitApplicationTest, public ::testing::WithParamInterface<DragRun::Closer> {};

TEST_P(AppKitDragTest, AWindowClosedDuringADragInItGoesOnlyOnceThePressIsDone) {
    AutoQuit q("2000");  // a safety net on the model's clock
    DragRun::closer = GetParam();
    DragRun::moves = 0;
    DragRun::closedBeforeRelease = false;
    DragRun::before = DragRun::inside = DragRun::after = LiveNative{};
    struct TwoWindows : Delegate {
        void started(JXApplication* app) override {
            DragRun::dragged = make<JXWindow>();
            DragRun::dragged->open("Drag", JXRect{220, 0, 200, 120}, make<Tracker>());
            app->addWindow(DragRun::dragged);
            gDragWn = ak_model_last_window_number();
            app->everyTurn(&DragRun::turn, 16);
            ak_model_at(0.05, postDragEvent, asArg(1));  // left mouse down
            ak_model_at(0.10, postDragEvent, asArg(6));  // dragged: the close is asked
            ak_model_at(0.20, postDragEvent, asArg(6));  // dragged again, after the close
            ak_model_at(0.25, postDragEvent, asArg(2));  // the button goes up
            ak_model_at(0.30, takeAfter, nullptr);
            ak_model_at(0.35, stopRunning, nullptr);
        }
    };
    Ref<JXApplication> app = makeApp(false);
    Ref<TwoWindows> d = make<TwoWindows>();
    app->setDelegate(d);
    EXPECT_EQ(app->run(), 0);
    Ref<JXWindow> dragged = DragRun::dragged;
    DragRun::dragged = nullptr;
    ASSERT_EQ(DragRun::moves, 2);
    EXPECT_TRUE(DragRun::closedBeforeRelease) << "the close did not run during the drag";
    EXPECT_EQ(DragRun::before, (LiveNative{2, 2}));
    EXPECT_EQ(DragRun::inside, (LiveNative{2, 2})) << "freed inside its own press";
    EXPECT_EQ(DragRun::after, (LiveNative{1, 1}));
    EXPECT_TRUE(d->window->isOpen());
    EXPECT_NEAR(ak_model_now(), 0.35, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(ByPostedWorkAndByTheTurn, AppKitDragTest,
                         ::testing::Values(DragRun::Closer::postedWork, DragRun::Closer::turn),
                         [](const ::testing::TestParamInfo<DragRun::Closer>& info) {
                             return info.param == DragRun::Closer::turn ? std::string("Turn") : std::string("PostedWork");
                         });

// The run's deadline ends a drag whose button is never released: the view
// hears the button go up, and the run ends on time, while its turn goes on.
struct HeldDrag : JXView {
    static inline int moves = 0, ups = 0;
    static inline double upAt = -1;
    void drawRect(JXGraphics* gr, JXRect) override { gr->fillRectRGB(bounds(), 255, 255, 255); }
    void mouseDown(JXEvent* e) override { trackMouse(e); }
    void mouseDragged(JXEvent*) override { ++moves; }
    void mouseUp(JXEvent*) override {
        ++ups;
        upAt = ak_model_now();
    }
};
void noTurn() {}
TEST_F(AppKitApplicationTest, TheDeadlineEndsADragWhoseButtonIsHeld) {
    AutoQuit q("300");
    HeldDrag::moves = HeldDrag::ups = 0;
    HeldDrag::upAt = -1;
    struct Held : JXApplicationDelegate {
        Ref<JXWindow> window;
        int32_t applicationDidStart(JXApplication* app) override {
            window = make<JXWindow>();
            window->open("Held", JXRect{0, 0, 200, 120}, make<HeldDrag>());
            app->addWindow(window);
            app->everyTurn(&noTurn, 16);
            gDragWn = ak_model_last_window_number();
            ak_model_at(0.05, postDragEvent, asArg(1));
            ak_model_at(0.10, postDragEvent, asArg(6));
            ak_model_at(2.0, postDragEvent, asArg(2));  // a drag the deadline missed ends here, failing
            return 0;
        }
    };
    Ref<JXApplication> app = makeApp(false);
    Ref<Held> d = make<Held>();
    app->setDelegate(d);
    EXPECT_EQ(app->run(), 0);
    EXPECT_EQ(HeldDrag::moves, 1);
    EXPECT_EQ(HeldDrag::ups, 1);
    EXPECT_NEAR(HeldDrag::upAt, 0.3, 1e-9);
    EXPECT_NEAR(ak_model_now(), 0.3, 1e-9);
}

// Every loop the driver runs inside a press ends when the run ends, while
// the button is still held: the run's deadline, or the application stopping
// itself from posted work. The loops: a drag the view tracks, and the right
// button held on a row of an outline (the row could still be dragged). The
// release comes only at 2 s; the press and the run end at once instead.
enum class HeldLoop { drag, rightButton };
enum class RunEnds { atTheDeadline, byTheApplication };
struct HeldCase {
    const char* name;
    HeldLoop loop;
    RunEnds end;
};
void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }
constexpr HeldCase kHeldCases[] = {
    {"DragAtTheDeadline", HeldLoop::drag, RunEnds::atTheDeadline},
    {"DragWhenTheApplicationStops", HeldLoop::drag, RunEnds::byTheApplication},
    {"RightButtonOnAnOutlineRowAtTheDeadline", HeldLoop::rightButton, RunEnds::atTheDeadline},
    {"RightButtonOnAnOutlineRowWhenTheApplicationStops", HeldLoop::rightButton, RunEnds::byTheApplication},
};

// The native outline of a toolkit one in window wn (inside its scroll view).
void* nativeOutline(int32_t wn, JXView* v) {
    for (int32_t i = 0; i < ak_model_subview_count(wn); ++i)
        if (ak_model_double(ak_model_subview(wn, i), "x") == v->absoluteFrame().x)
            return ak_model_document(ak_model_subview(wn, i));
    return nullptr;
}

struct HeldPress {
    static inline void* outline = nullptr;
    static inline int32_t wn = 0;
    static inline double pressEndedAt = -1;
    static void rightPress(void*) {
        ak_model_user_right_press(outline, 40, 90);  // row 0, held
        pressEndedAt = ak_model_now();
    }
    static void rightRelease(void*) { ak_model_post_event(wn, 4 /* right mouse up */, 40, 90, 0, 0, 0, nullptr); }
    static void stopFromPostedWork(void*) {
        RunLoop::main()->post(makeBlock<void()>([] {
            if (gApp) gApp->stop();
        }));
    }
};

class AppKitHeldPressTest : public AppKitApplicationTest, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(AppKitHeldPressTest, TheLoopOfAHeldPressEndsWhenTheRunEnds) {
    const HeldCase c = GetParam();
    AutoQuit q("300");
    HeldDrag::moves = HeldDrag::ups = 0;
    HeldDrag::upAt = -1;
    HeldPress::outline = nullptr;
    HeldPress::pressEndedAt = -1;
    struct Held : JXApplicationDelegate {
        HeldCase c{};
        Ref<JXWindow> window;
        Ref<jxtest::DraggableItemTree> tree;
        Ref<JXOutlineView> outline;
        int32_t applicationDidStart(JXApplication* app) override {
            window = make<JXWindow>();
            app->addWindow(window);
            app->everyTurn(&noTurn, 16);
            if (c.end == RunEnds::byTheApplication) ak_model_at(0.2, HeldPress::stopFromPostedWork, nullptr);
            if (c.loop == HeldLoop::drag) {
                window->open("Held", JXRect{0, 0, 200, 120}, make<HeldDrag>());
                gDragWn = ak_model_last_window_number();
                ak_model_at(0.05, postDragEvent, asArg(1));
                ak_model_at(0.10, postDragEvent, asArg(6));
                ak_model_at(2.0, postDragEvent, asArg(2));  // a drag the run's end missed ends here, failing
                return 0;
            }
            Ref<Backdrop> root = make<Backdrop>();
            window->open("Held", JXRect{0, 0, 200, 120}, root);
            tree = make<jxtest::DraggableItemTree>();
            tree->root->children = {jxtest::item("docs"), jxtest::item("notes")};
            outline = make<JXOutlineView>();
            root->addSubview(outline, JXRect{10, 20, 180, 90});
            outline->setOutlineSource(tree.get());
            outline->reloadData();
            window->displayAll();
            HeldPress::wn = ak_model_last_window_number();
            HeldPress::outline = nativeOutline(HeldPress::wn, outline.get());
            ak_model_at(0.05, HeldPress::rightPress, nullptr);
            ak_model_at(2.0, HeldPress::rightRelease, nullptr);  // a press the run's end missed ends here, failing
            return 0;
        }
    };
    Ref<JXApplication> app = makeApp(false);
    Ref<Held> d = make<Held>();
    d->c = c;
    app->setDelegate(d);
    EXPECT_EQ(app->run(), 0);
    const double end = c.end == RunEnds::atTheDeadline ? 0.3 : 0.2;
    EXPECT_NEAR(ak_model_now(), end, 1e-9) << "the run";
    if (c.loop == HeldLoop::drag) {
        EXPECT_EQ(HeldDrag::moves, 1);
        EXPECT_EQ(HeldDrag::ups, 1);
        EXPECT_NEAR(HeldDrag::upAt, end, 1e-9) << "the drag";
    } else {
        EXPECT_NE(HeldPress::outline, nullptr);
        EXPECT_NEAR(HeldPress::pressEndedAt, end, 1e-9) << "the right button's press";
    }
    if (d->window->isOpen()) d->window->close();
}

INSTANTIATE_TEST_SUITE_P(DragAndRightButtonAtTheDeadlineAndWhenTheApplicationStops, AppKitHeldPressTest,
                         ::testing::ValuesIn(kHeldCases),
                         [](const ::testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

// A pop-up menu open when the run's deadline passes closes with nothing
// chosen, and the run ends on time: opened as the application starts, and
// later from its loop.
struct PopUpRun {
    static inline int opened = 0;
    static inline bool chose = true;
    static inline double returnedAt = -1;
    static inline int32_t handle = 0;
    static void open(void*) {
        Ref<JXMenu> m = make<JXMenu>();
        m->addItem("One", JXMenuItem::Action());
        m->addItem("Two", JXMenuItem::Action());
        ++opened;
        chose = m->popUp(handle, 20, 20);
        returnedAt = ak_model_now();
    }
};

class AppKitPopUpDeadlineTest : public AppKitApplicationTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AppKitPopUpDeadlineTest, APopUpMenuOpenAtTheDeadlineCloses) {
    const bool atStart = GetParam();
    AutoQuit q("300");
    PopUpRun::opened = 0;
    PopUpRun::chose = true;
    PopUpRun::returnedAt = -1;
    ak_model_set_popup_choice(0);
    ak_model_set_popup_wait(60);  // the user never chooses
    struct Opener : Delegate {
        bool atStart = false;
        void started(JXApplication*) override {
            PopUpRun::handle = window->handle();
            if (atStart) PopUpRun::open(nullptr);
            else ak_model_at(0.05, PopUpRun::open, nullptr);
        }
    };
    Ref<JXApplication> app = makeApp(false);
    Ref<Opener> d = make<Opener>();
    d->atStart = atStart;
    app->setDelegate(d);
    EXPECT_EQ(app->run(), 0);
    ak_model_set_popup_wait(0);
    ak_model_set_popup_choice(-1);
    EXPECT_EQ(PopUpRun::opened, 1);
    EXPECT_FALSE(PopUpRun::chose);
    EXPECT_NEAR(PopUpRun::returnedAt, 0.3, 1e-9);
    EXPECT_NEAR(ak_model_now(), 0.3, 1e-9);
    EXPECT_TRUE(logged("popup-cancelled"));
}

INSTANTIATE_TEST_SUITE_P(AtStartAndFromTheLoop, AppKitPopUpDeadlineTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("AtStart") : std::string("FromTheLoop");
                         });

// A pop-up menu before the application started opens nothing, chooses
// nothing and says why, as every box does then.
TEST_F(AppKitApplicationTest, APopUpBeforeTheApplicationStartedOpensNothingAndSaysWhy) {
    static std::vector<std::string> warnings;
    warnings.clear();
    const Log::Monitor monitor([](const String*, uint8_t level, const String* message) {
        if (level == Log::levelWarning()) warnings.push_back(message->cString());
    });
    Log::addMonitor(monitor);
    Ref<JXApplication> app = makeApp(false);
    ak_model_set_popup_choice(0);
    Ref<JXMenu> m = make<JXMenu>();
    m->addItem("One", JXMenuItem::Action());
    EXPECT_FALSE(m->popUp(1, 10, 10));
    Log::removeMonitor(monitor);
    ak_model_set_popup_choice(-1);
    EXPECT_EQ(ak_model_popups_shown(), 0);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("JXMenu.popUp"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("has not started"), std::string::npos) << warnings[0];
}

// ---- a second run in the same process ------------------------------------------------------------
// A program may run its application more than once (an assistant first, then
// its main window). However the first run ended (its deadline passing while a
// box of each kind waited unanswered, or an alert over the toolkit's file
// panel, the user closing its only window, the application stopping itself,
// an exception out of the run from posted work, from a native button's
// action or from inside the toolkit's file panel, which the program caught;
// an exception from posted work or from the turn while a loop waits inside
// an event: an alert, the toolkit's file panel, the open dialog, the colour
// panel, a pop-up menu, a drag, the right button held on an outline's row),
// the second starts clean: its window opens,
// the toolkit's file panel it runs (at once as it starts, or later from its
// loop) waits for the user and returns when cancelled, every native box
// takes the user's answer, the window's button takes a click, and the run
// ends when the user closes the window, neither before nor at a deadline
// left over from the first run.
enum class FirstEnd {
    deadlineInBox,
    deadlineInAlertOverPanel,
    userCloses,
    appStops,
    throwsFromPostedWork,
    throwsFromButton,
    throwsInPanel,
    throwsInBox,
    throwsInDrag,
    throwsInRightPress
};
enum class Thrower { none, postedWork, turn };
struct FirstRun {
    const char* name;
    FirstEnd end;
    jxtest::Box box;
    Thrower thrower = Thrower::none;
};
void PrintTo(const FirstRun& f, std::ostream* os) { *os << f.name; }
constexpr FirstRun kFirstRuns[] = {
    {"DeadlineWhileAnAlertWaits", FirstEnd::deadlineInBox, jxtest::Box::alert},
    {"DeadlineWhileThePanelWaits", FirstEnd::deadlineInBox, jxtest::Box::panel},
    {"DeadlineWhileTheOpenDialogWaits", FirstEnd::deadlineInBox, jxtest::Box::open},
    {"DeadlineWhileTheSaveDialogWaits", FirstEnd::deadlineInBox, jxtest::Box::save},
    {"DeadlineWhileTheColourDialogWaits", FirstEnd::deadlineInBox, jxtest::Box::colour},
    {"DeadlineWhileAnAlertWaitsOverThePanel", FirstEnd::deadlineInAlertOverPanel, jxtest::Box::alert},
    {"UserClosesTheOnlyWindow", FirstEnd::userCloses, jxtest::Box::alert},
    {"ApplicationStopsItself", FirstEnd::appStops, jxtest::Box::alert},
    {"ExceptionFromPostedWork", FirstEnd::throwsFromPostedWork, jxtest::Box::alert},
    {"ExceptionFromANativeButtonsAction", FirstEnd::throwsFromButton, jxtest::Box::alert},
    {"ExceptionInsideTheFilePanel", FirstEnd::throwsInPanel, jxtest::Box::alert},
    {"ExceptionFromPostedWorkWhileAnAlertWaits", FirstEnd::throwsInBox, jxtest::Box::alert, Thrower::postedWork},
    {"ExceptionFromTheTurnWhileAnAlertWaits", FirstEnd::throwsInBox, jxtest::Box::alert, Thrower::turn},
    {"ExceptionFromPostedWorkWhileThePanelWaits", FirstEnd::throwsInBox, jxtest::Box::panel, Thrower::postedWork},
    {"ExceptionFromTheTurnWhileThePanelWaits", FirstEnd::throwsInBox, jxtest::Box::panel, Thrower::turn},
    {"ExceptionFromPostedWorkWhileTheOpenDialogWaits", FirstEnd::throwsInBox, jxtest::Box::open, Thrower::postedWork},
    {"ExceptionFromTheTurnWhileTheColourDialogWaits", FirstEnd::throwsInBox, jxtest::Box::colour, Thrower::turn},
    {"ExceptionFromPostedWorkWhileAPopUpMenuIsOpen", FirstEnd::throwsInBox, jxtest::Box::popUp, Thrower::postedWork},
    {"ExceptionFromTheTurnWhileAPopUpMenuIsOpen", FirstEnd::throwsInBox, jxtest::Box::popUp, Thrower::turn},
    {"ExceptionFromPostedWorkDuringADrag", FirstEnd::throwsInDrag, jxtest::Box::alert, Thrower::postedWork},
    {"ExceptionFromTheTurnDuringADrag", FirstEnd::throwsInDrag, jxtest::Box::alert, Thrower::turn},
    {"ExceptionFromPostedWorkWhileTheRightButtonIsHeld", FirstEnd::throwsInRightPress, jxtest::Box::alert,
     Thrower::postedWork},
    {"ExceptionFromTheTurnWhileTheRightButtonIsHeld", FirstEnd::throwsInRightPress, jxtest::Box::alert,
     Thrower::turn},
};
bool throws(FirstEnd e) {
    return e == FirstEnd::throwsFromPostedWork || e == FirstEnd::throwsFromButton || e == FirstEnd::throwsInPanel ||
           e == FirstEnd::throwsInBox || e == FirstEnd::throwsInDrag || e == FirstEnd::throwsInRightPress;
}
// A loop waiting inside an event: opened from posted work, a press from the model's user.
bool throwsInLoop(FirstEnd e) {
    return e == FirstEnd::throwsInBox || e == FirstEnd::throwsInDrag || e == FirstEnd::throwsInRightPress;
}

struct SecondRun {
    double start = -1, panelReturnedAt = -1;
    bool panelChosen = true, panelGuarded = false;
    std::vector<int32_t> answers;
    int32_t wn = 0, handle = 0;
    Ref<JXButton> button;
    int pressed = 0;
};
SecondRun gSecond;
jxtest::Box gFirstBox = jxtest::Box::alert;

void runFirstBox(void*) { jxtest::runBox(gFirstBox, "First run"); }
void runAlertOverPanel(void*) {
    Ref<jxtest::ScriptedPanel> p = make<jxtest::ScriptedPanel>();
    p->onTurn = [] { jxtest::runBox(jxtest::Box::alert, "Over the panel"); };
    std::free(p->run("Open", "/"));
}
void stopTheApp(void*) {
    if (gApp) gApp->stop();
}
void throwFromPostedWork(void*) {
    RunLoop::main()->post(makeBlock<void()>([] { throw std::runtime_error("posted work failed"); }));
}
Ref<JXButton> gThrowingButton;
int32_t gFirstWn = 0, gFirstHandle = 0;
void clickThrowingButton(void*) {
    ak_model_user_click(ak_model_control_with_tag(gFirstWn, JX_AK_TAG(gFirstHandle, gThrowingButton->index())));
}
// The panel runs from posted work, one of the toolkit's own entrances: the
// exception leaves the panel's loop there.
void throwInsidePanel(void*) {
    RunLoop::main()->post(makeBlock<void()>([] {
        Ref<jxtest::ScriptedPanel> p = make<jxtest::ScriptedPanel>();
        p->onTurn = [] { throw std::runtime_error("the panel's work failed"); };
        std::free(p->run("Open", "/"));
    }));
}
Thrower gThrower = Thrower::none;
bool gTurnThrows = false;
void throwingTurn() {
    if (!gTurnThrows) return;
    gTurnThrows = false;
    throw std::runtime_error("the turn failed");
}
void throwNow(void*) {
    if (gThrower == Thrower::turn) gTurnThrows = true;
    else RunLoop::main()->post(makeBlock<void()>([] { throw std::runtime_error("posted work failed"); }));
}
void openFirstBoxFromPostedWork(void*) {
    RunLoop::main()->post(makeBlock<void()>([] { jxtest::runBox(gFirstBox, "First run"); }));
}
void runSecondBoxes(void*) {
    Ref<jxtest::BoundedPanel> p = make<jxtest::BoundedPanel>();
    char* path = p->run("Open", "/");
    gSecond.panelReturnedAt = ak_model_now();
    gSecond.panelChosen = path != nullptr;
    gSecond.panelGuarded = p->guarded;
    std::free(path);
    for (const jxtest::Box box : {jxtest::Box::alert, jxtest::Box::open, jxtest::Box::save, jxtest::Box::colour})
        gSecond.answers.push_back(jxtest::runBox(box, "Second run"));
}
void cancelSecondPanel(void*) {
    gPanel.panelWn = ak_model_last_window_number();
    clickCancel(nullptr);
}
void pressSecondButton(void*) {
    ak_model_user_click(ak_model_control_with_tag(gSecond.wn, JX_AK_TAG(gSecond.handle, gSecond.button->index())));
}

bool gBoxesAtStart = false;
int32_t gMenusAtStart = 0;

class AppKitSecondRunTest : public AppKitApplicationTest,
                            public ::testing::WithParamInterface<std::tuple<FirstRun, bool>> {};

TEST_P(AppKitSecondRunTest, ASecondRunStartsCleanHoweverTheFirstEnded) {
    const FirstRun first = std::get<0>(GetParam());
    gBoxesAtStart = std::get<1>(GetParam());
    gFirstBox = first.box;
    gSecond = SecondRun{};
    Ref<JXApplication> app = makeApp(false);
    {
        AutoQuit q("300");
        struct First : Delegate {
            FirstEnd end = FirstEnd::deadlineInBox;
            Ref<jxtest::DraggableItemTree> tree;
            Ref<JXOutlineView> outline;
            void started(JXApplication* app) override {
                if (throwsInLoop(end)) {
                    gMenusAtStart = ak_model_live("NSMenu");
                    if (gThrower == Thrower::turn) app->everyTurn(&throwingTurn, 16);
                    ak_model_at(0.1, throwNow, nullptr);
                }
                if (end == FirstEnd::throwsInBox) ak_model_at(0.05, openFirstBoxFromPostedWork, nullptr);
                if (end == FirstEnd::throwsInDrag) {
                    window->contentView()->addSubview(make<HeldDrag>(), JXRect{0, 0, 200, 120});
                    window->displayAll();
                    gDragWn = ak_model_last_window_number();
                    ak_model_at(0.05, postDragEvent, asArg(1));
                    ak_model_at(0.07, postDragEvent, asArg(6));
                }
                if (end == FirstEnd::throwsInRightPress) {
                    tree = make<jxtest::DraggableItemTree>();
                    tree->root->children = {jxtest::item("docs"), jxtest::item("notes")};
                    outline = make<JXOutlineView>();
                    window->contentView()->addSubview(outline, JXRect{10, 20, 180, 90});
                    outline->setOutlineSource(tree.get());
                    outline->reloadData();
                    window->displayAll();
                    HeldPress::wn = ak_model_last_window_number();
                    HeldPress::outline = nativeOutline(HeldPress::wn, outline.get());
                    ASSERT_NE(HeldPress::outline, nullptr);
                    ak_model_at(0.05, HeldPress::rightPress, nullptr);
                }
                if (throwsInLoop(end)) return;
                if (end == FirstEnd::deadlineInBox) ak_model_at(0.05, runFirstBox, nullptr);
                else if (end == FirstEnd::deadlineInAlertOverPanel) ak_model_at(0.05, runAlertOverPanel, nullptr);
                else if (end == FirstEnd::userCloses) ak_model_at(0.05, closeFirstWindow, asArg(ak_model_last_window_number()));
                else if (end == FirstEnd::throwsFromPostedWork) ak_model_at(0.05, throwFromPostedWork, nullptr);
                else if (end == FirstEnd::throwsInPanel) ak_model_at(0.05, throwInsidePanel, nullptr);
                else if (end == FirstEnd::throwsFromButton) {
                    gFirstWn = ak_model_last_window_number();
                    gFirstHandle = window->handle();
                    gThrowingButton = make<JXButton>();
                    gThrowingButton->setTitle("Fail");
                    gThrowingButton->setAction(
                        JXControl::Action(+[](JXControl*) { throw std::runtime_error("the action failed"); }));
                    window->contentView()->addSubview(gThrowingButton, JXRect{100, 60, 80, 24});
                    window->displayAll();
                    ak_model_at(0.05, clickThrowingButton, nullptr);
                } else ak_model_at(0.05, stopTheApp, nullptr);
            }
        };
        Ref<First> d = make<First>();
        d->end = first.end;
        app->setDelegate(d);
        const bool deadline = first.end == FirstEnd::deadlineInBox || first.end == FirstEnd::deadlineInAlertOverPanel;
        gThrower = first.thrower;
        gTurnThrows = false;
        ak_model_alert_waits(deadline || throwsInLoop(first.end) ? 1 : 0);
        if (throwsInLoop(first.end)) {
            ak_model_set_popup_choice(0);
            ak_model_set_popup_wait(60);  // the user never chooses
        }
        if (throws(first.end)) EXPECT_THROW(app->run(), std::runtime_error);
        else EXPECT_EQ(app->run(), 0);
        ak_model_alert_waits(0);
        ak_model_set_popup_wait(0);
        ak_model_set_popup_choice(-1);
        gThrowingButton = nullptr;
        // AppKit is not exception-safe: nothing passed through its frames.
        EXPECT_EQ(ak_model_exceptions_through_appkit(), 0);
        if (throwsInLoop(first.end)) {
            // Ended by the failure, at once (the turn's next tick after 0.1)...
            EXPECT_GE(ak_model_now(), 0.1) << "the first run";
            EXPECT_LT(ak_model_now(), 0.15) << "the first run";
            // ... with nothing of the loop left behind: the pop-up menu and its target went.
            EXPECT_EQ(ak_model_live("JXPopTarget"), 0);
            EXPECT_EQ(ak_model_live("NSMenu"), gMenusAtStart);
        } else if (first.end == FirstEnd::throwsInPanel) {  // at the panel's first pass
            EXPECT_GE(ak_model_now(), 0.05) << "the first run";
            EXPECT_LT(ak_model_now(), 0.3) << "the first run";
        } else {
            EXPECT_NEAR(ak_model_now(), deadline ? 0.3 : 0.05, 1e-9) << "the first run";
        }
        if (first.end == FirstEnd::deadlineInAlertOverPanel) EXPECT_STREQ(ak_model_alert_text(0), "Over the panel");
        if (d->window->isOpen()) d->window->close();
    }
    EXPECT_EQ(ak_model_modal_sessions(nullptr, nullptr), 0);

    AutoQuit q("5000");  // a safety net on the model's clock
    ak_model_alert_press(0);
    ak_model_panel_answer(1, "/tmp/notes.txt");
    ak_model_chooser_answer("Select", 0.2, 0.4, 0.6);
    struct Second : Delegate {
        void started(JXApplication*) override {
            gSecond.start = ak_model_now();
            gSecond.wn = ak_model_last_window_number();
            gSecond.handle = window->handle();
            gSecond.button = make<JXButton>();
            gSecond.button->setTitle("Press");
            gSecond.button->setAction(JXControl::Action(+[](JXControl*) { ++gSecond.pressed; }));
            window->contentView()->addSubview(gSecond.button, JXRect{100, 60, 80, 24});
            ak_model_at(0.1, cancelSecondPanel, nullptr);
            ak_model_at(0.2, pressSecondButton, nullptr);
            ak_model_at(0.4, userClose, asArg(gSecond.wn));
            if (gBoxesAtStart) runSecondBoxes(nullptr);
            else ak_model_at(0.05, runSecondBoxes, nullptr);
        }
    };
    Ref<Second> d = make<Second>();
    app->setDelegate(d);
    EXPECT_EQ(app->run(), 0);
    gSecond.button = nullptr;
    const double t0 = gSecond.start;
    EXPECT_FALSE(gSecond.panelGuarded) << "the panel waited on past its cancel";
    EXPECT_NEAR(gSecond.panelReturnedAt - t0, 0.1, 1e-9) << "the panel returned before the user cancelled it";
    EXPECT_FALSE(gSecond.panelChosen);
    EXPECT_EQ(gSecond.answers, (std::vector<int32_t>{1, 1, 1, 1})) << "alert, open, save, colour";
    EXPECT_EQ(gSecond.pressed, 1);
    EXPECT_NEAR(ak_model_now() - t0, 0.4, 1e-9) << "the second run ended before the user closed its window";
    EXPECT_FALSE(d->window->isOpen());
    EXPECT_FALSE(app->isRunning());
    EXPECT_EQ(jx_ak_native_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryFirstEnd, AppKitSecondRunTest,
                         ::testing::Combine(::testing::ValuesIn(kFirstRuns), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<FirstRun, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "BoxesAtStart" : "BoxesFromTheLoop");
                         });

// ---- a selection or an expansion the program sets while running ------------------------------------
// A running application with a native table (or outline) of 50 rows, row 1
// selected before its window opens, and a button of its own. On the model's
// clock the program changes the selection from the button's action (the
// user's click) and from work it posts to its run loop (as its timers'
// firings come), one change at a time, and once after the user selected a
// row; nothing calls a display pass. A little later on the same clock the
// native table must hold exactly the table's selection.
// The expansion run: the outline's row 2 is a folder of three, expanded
// before the window opens; the program expands and collapses it
// (setExpanded, toggleRow) from the button's action, posted work and a
// run-loop timer, and after the user selected a row (in the folder, or below
// it); when a collapse takes the selection, the program's delegate may
// redraw the window at once; at the end it gives the folder one more child
// and reloads. The outline's selection run also reloads. The native outline
// must also list the outline's rows: as many, each showing the same item.
struct SelectionRun {
    static inline bool outline = false;
    static inline bool expansions = false;
    static inline Ref<JXWindow> window;
    static inline Ref<JXTableView> table;
    static inline Ref<JXButton> button;
    static inline Ref<Object> source;
    static inline Ref<jxtest::Item> folder;  // the expansion run's row 2
    static inline Ref<Timer> timer;
    static inline std::vector<std::string> failures;
    static inline int32_t wn = 0;
    static inline void (*onPress)(JXTableView*) = nullptr;
    static inline bool passInDelegate = false;  // the delegate told of a selection change redraws the window
    static inline bool changed = false;         // the step's change came
    static inline int waits = 0;                // the look's waits for it
    static void* native() {
        for (int32_t i = 0; i < ak_model_subview_count(wn); ++i)
            if (ak_model_double(ak_model_subview(wn, i), "x") == 10) return ak_model_document(ak_model_subview(wn, i));
        return nullptr;
    }
    static void run(void (*fn)(JXTableView*)) {
        changed = true;
        if (table) fn(table.get());
    }
    static void post(void (*fn)(JXTableView*)) {
        RunLoop::main()->post(makeBlock<void()>([fn] { SelectionRun::run(fn); }));
    }
    // A run-loop timer of the program's makes the change. Its firing comes
    // from the loop's timer thread on the real clock, which the model's clock
    // does not wait for: the look waits for it (see step).
    static void later(void (*fn)(JXTableView*)) {
        timer = RunLoop::main()->after(10, makeBlock<void()>([fn] { SelectionRun::run(fn); }).get());
    }
    // The user clicks the program's button, whose action makes the change.
    static void press(void (*fn)(JXTableView*)) {
        onPress = fn;
        void* b = ak_model_control_with_tag(wn, JX_AK_TAG(window->handle(), button->index()));
        if (!b) failures.push_back("the button has no native control");
        else ak_model_user_click(b);
    }
    static void pressed(JXControl*) {
        if (onPress) run(onPress);
        onPress = nullptr;
    }
    struct Told : Object, JXTableDelegate {
        void tableSelectionDidChange(JXTableView*, int32_t) override {
            if (passInDelegate && window) window->displayAll();
        }
    };
    static inline Ref<Told> told;
    static void userSelects(int32_t row) {
        if (void* n = native()) ak_model_user_select(n, &row, 1);
        if (!table->isRowSelected(row))
            failures.push_back("the user's selection of row " + std::to_string(row) + " never arrived");
    }
    static JXOutlineView* outlineView(JXTableView* v) { return static_cast<JXOutlineView*>(v); }
    // A selection step k (even); false past the last.
    static bool selectionStep(intptr_t k) {
        switch (k) {
            case 0: break;  // the selection made before the window opened
            case 2: press([](JXTableView* v) { v->selectRow(5); }); break;
            case 4: post([](JXTableView* v) { v->setRowSelected(7, true); }); break;
            case 6: post([](JXTableView* v) { v->extendSelectionTo(12); }); break;
            case 8: press([](JXTableView* v) { v->deselectAllRows(); }); break;
            case 10: userSelects(3); break;
            case 12:
                post([](JXTableView* v) {
                    v->deselectAllRows();
                    v->setRowSelected(8, true);
                });
                break;
            case 14: press([](JXTableView* v) { v->selectRow(20); }); break;
            // An outline's reload: the same rows, none selected. (A table's
            // native selection keeps the rows that remain across a reload.)
            case 16: if (!outline) return false; later([](JXTableView* v) { v->reloadData(); }); break;
            case 18: post([](JXTableView* v) { v->selectRow(9); }); break;
            case 20: press([](JXTableView* v) { v->reloadData(); }); break;
            default: return false;
        }
        return true;
    }
    // An expansion step k (even), from the folder expanded; false past the last.
    static bool expansionStep(intptr_t k) {
        auto open = [](JXTableView* v) { outlineView(v)->setExpanded(folder.get(), true); };
        auto shut = [](JXTableView* v) { outlineView(v)->setExpanded(folder.get(), false); };
        auto toggle = [](JXTableView* v) { outlineView(v)->toggleRow(2); };
        // One more child in the folder, and a reload.
        auto grow = [](JXTableView* v) {
            folder->children.push_back(jxtest::item(("item 2." + std::to_string(folder->children.size())).c_str()));
            v->reloadData();
        };
        passInDelegate = false;
        switch (k) {
            case 0: break;  // expanded before the window opened
            case 2: press(shut); break;
            case 4: post(open); break;
            case 6: later(shut); break;
            case 8: press(toggle); break;   // opens
            case 10: post(toggle); break;   // shuts
            case 12: later(toggle); break;  // opens
            case 14: press(toggle); break;  // shuts
            case 16: post(toggle); break;   // opens
            case 18: later(toggle); break;  // shuts
            case 20: press(open); break;
            case 22: post(shut); break;
            case 24: later(open); break;
            case 26: userSelects(4); break;  // in the folder
            case 28:
                passInDelegate = true;  // the collapse takes the selection
                post(shut);
                break;
            case 30: userSelects(4); break;  // below the collapsed folder
            case 32: later(toggle); break;   // opens: the selection moves down
            case 34: userSelects(3); break;  // in the folder
            case 36:
                passInDelegate = true;
                press(toggle);  // shuts
                break;
            case 38: post(open); break;
            case 40: later(grow); break;
            case 42: press(grow); break;
            case 44: post(grow); break;
            default: return false;
        }
        return true;
    }
    // Step k: a change (even k) or a look at the native table (odd k).
    static void step(void* arg) {
        const intptr_t k = reinterpret_cast<intptr_t>(arg);
        if (k % 2 == 0) {
            // Steps that set up (the user's selections) change nothing of the program's.
            changed = k == 0 || (expansions ? k == 26 || k == 30 || k == 34 : k == 10);
            waits = 0;
            if (!(expansions ? expansionStep(k) : selectionStep(k))) {
                if (gApp) gApp->stop();
                return;
            }
        } else if (!changed && ++waits <= 3000) {
            // A change from a timer: the look comes once it fired (1 ms of the
            // real clock a wait, 3 s at most).
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ak_model_at(0.001, step, arg);
            return;
        } else {
            look(k);
        }
        ak_model_at(0.05, step, reinterpret_cast<void*>(k + 1));
    }
    static void look(intptr_t k) {
        void* n = native();
        const int32_t count = table->rowCount();
        std::vector<int32_t> want, shown(64);
        for (int32_t r = 0; r < count; ++r)
            if (table->isRowSelected(r)) want.push_back(r);
        shown.resize(size_t(n ? std::max(ak_model_table_selection(n, shown.data(), 64), 0) : 0));
        std::string s = "after step " + std::to_string(k - 1) + ": ";
        if (!changed) failures.push_back(s + "the change never came");
        if (!n || shown != want) {
            s += "selection {";
            for (int32_t r : want) s += " " + std::to_string(r);
            s += " }, the native table's {";
            for (int32_t r : shown) s += " " + std::to_string(r);
            failures.push_back(s + " }");
        }
        if (!n || !outline) return;
        // The rows: as many, each the outline's item.
        const int64_t rows = ak_model_table_int(n, "rows");
        std::string differ;
        int told = 0;  // the first few rows that differ are named
        for (int32_t r = 0; r < count; ++r) {
            Ref<JXOutlineNode> node = outlineView(table.get())->nodeAt(r);
            void* item = r < rows ? ak_model_outline_pointer(n, r) : nullptr;
            if (node && item == node->item.get()) continue;
            if (++told <= 4)
                differ += " " + std::to_string(r) + ":" + (node ? static_cast<jxtest::Item*>(node->item.get())->name : "-") +
                          "/" + (item ? static_cast<jxtest::Item*>(item)->name : "-");
            else if (told == 5) differ += " ...";
        }
        if (rows != count || !differ.empty())
            failures.push_back("after step " + std::to_string(k - 1) + ": " + std::to_string(count) +
                               " rows, the native outline's " + std::to_string(rows) + ", differing {" + differ +
                               " }");
    }
    struct Start : JXApplicationDelegate {
        int32_t applicationDidStart(JXApplication* app) override {
            SelectionRun::window = make<JXWindow>();
            Ref<JXView> root = make<JXView>();
            Ref<JXTableView> t;
            if (SelectionRun::outline) {
                std::vector<Ref<jxtest::Item>> items;
                for (int i = 0; i < 50; ++i) items.push_back(jxtest::item(("item " + std::to_string(i)).c_str()));
                Ref<jxtest::ItemTree> tree = make<jxtest::ItemTree>();
                if (SelectionRun::expansions) {
                    folder = items[2];
                    for (int i = 0; i < 3; ++i)
                        folder->children.push_back(jxtest::item(("item 2." + std::to_string(i)).c_str()));
                }
                tree->root = jxtest::item("", items);
                Ref<JXOutlineView> o = make<JXOutlineView>();
                root->addSubview(o, JXRect{10, 10, 300, 260});
                o->addColumn("Name", 120);
                o->setOutlineSource(tree.get());
                if (folder) o->setExpanded(folder.get(), true);  // before the window opens
                SelectionRun::source = tree;
                t = o;
            } else {
                struct Fifty : Object, JXTableDataSource {
                    int32_t numberOfRows(JXTableView*) override { return 50; }
                    const char* valueForCell(JXTableView*, int32_t, int32_t) override { return "row"; }
                };
                Ref<Fifty> rows = make<Fifty>();
                t = make<JXTableView>();
                root->addSubview(t, JXRect{10, 10, 300, 260});
                t->addColumn("Name", 120);
                t->setDataSource(rows.get());
                SelectionRun::source = rows;
            }
            t->setAllowsMultipleSelection(true);
            told = make<Told>();
            t->setDelegate(told.get());
            t->reloadData();
            t->selectRow(1);
            SelectionRun::table = t;
            SelectionRun::button = make<JXButton>();
            SelectionRun::button->setTitle("Change");
            SelectionRun::button->setAction(JXControl::Action(&SelectionRun::pressed));
            root->addSubview(SelectionRun::button, JXRect{320, 10, 70, 24});
            SelectionRun::window->open("Rows", JXRect{0, 0, 400, 300}, root);
            app->addWindow(SelectionRun::window);
            SelectionRun::wn = ak_model_last_window_number();
            ak_model_at(0.05, SelectionRun::step, reinterpret_cast<void*>(intptr_t(1)));
            return 0;
        }
    };
    // One run of the steps in app.
    static void runAll(JXApplication* app, bool outlineRun, bool expansionRun) {
        AutoQuit q("8000");  // a safety net on the model's clock
        outline = outlineRun;
        expansions = expansionRun;
        passInDelegate = false;
        changed = true;  // the first look is at what was set before the window opened
        failures.clear();
        Ref<Start> d = make<Start>();
        app->setDelegate(d);
        const double started = ak_model_now();
        EXPECT_EQ(app->run(), 0);
        EXPECT_LT(ak_model_now() - started, 7.0) << "the run ended on its deadline, not after the last step";
        EXPECT_EQ(failures, std::vector<std::string>{});
        if (timer) timer->cancel();
        if (window) window->close();
        window = nullptr;
        table = nullptr;
        button = nullptr;
        source = nullptr;
        folder = nullptr;
        timer = nullptr;
        told = nullptr;
    }
};

TEST_F(AppKitApplicationTest, ASelectionSetWhileRunningReachesTheNativeTableWithoutAPassByHand) {
    for (bool outline : {false, true}) {
        SCOPED_TRACE(outline ? "outline" : "table");
        Ref<JXApplication> app = makeApp(false);
        SelectionRun::runAll(app.get(), outline, false);
    }
}

TEST_F(AppKitApplicationTest, AnOutlinesExpansionSetWhileRunningReachesTheNativeOutlineWithoutAPassByHand) {
    Ref<JXApplication> app = makeApp(false);
    SelectionRun::runAll(app.get(), true, true);
}

}  // namespace
