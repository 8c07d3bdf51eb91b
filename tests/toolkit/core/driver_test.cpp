#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/FileRenameContract.h"
#include "support/JXTestDriver.h"
#include "toolkit/core/JXView.h"

namespace {

TEST(DriverContract, OptionalOperationsArePresentOnlyWhereProvided) {
    gDriver = nullptr;
    EXPECT_FALSE(jxDriverProvides(JXOpWindowSetMinSize));
    EXPECT_FALSE(jxDriverProvides(JXOpWindowCreate));  // no driver: nothing to call

    struct Row { JXTestMode mode; bool toolbarInChrome, textViewUndo; } rows[] = {
        {JXTestMode::Win32, false, false}, {JXTestMode::Gtk, false, false}, {JXTestMode::AppKit, true, true}};
    for (const auto& r : rows) {
        auto d = JXTestDriver::install(r.mode);
        EXPECT_EQ(jxDriverProvides(JXOpToolbarInChrome), r.toolbarInChrome) << jxTestModeName(r.mode);
        EXPECT_EQ(jxDriverProvides(JXOpTextViewUndo), r.textViewUndo) << jxTestModeName(r.mode);
        // The test driver has no native text view whose changes it could report.
        EXPECT_FALSE(jxDriverProvides(JXOpTextViewTakeChange)) << jxTestModeName(r.mode);
        EXPECT_FALSE(jxDriverProvides(JXOpTextViewReadRange)) << jxTestModeName(r.mode);
        for (int32_t op = 0; op < JXOpTextViewTakeChange; ++op) {
            if (op == JXOpToolbarInChrome || op == JXOpTextViewUndo) continue;
            EXPECT_TRUE(jxDriverProvides(op)) << op;
        }
        EXPECT_FALSE(jxDriverProvides(-1));
        EXPECT_FALSE(jxDriverProvides(JXOpCount));
    }
    gDriver = nullptr;
}

// The optional operations are 20-34 and 143-147, each with its own mask bit;
// a driver that names none provides none of them and every other operation.
TEST(DriverContract, OptionalBitsCoverBothRangesWithoutOverlap) {
    uint32_t seen = 0;
    int32_t optional = 0;
    for (int32_t op = 0; op < JXOpCount; ++op) {
        if (!jxIsOptionalOp(op)) continue;
        ++optional;
        EXPECT_EQ(seen & jxOptionalBit(op), 0u) << op;
        seen |= jxOptionalBit(op);
    }
    EXPECT_EQ(optional, 20);
    EXPECT_EQ(seen, JX_ALL_OPTIONAL_OPS);
    EXPECT_TRUE(jxIsOptionalOp(JXOpTextViewTakeChange));
    EXPECT_TRUE(jxIsOptionalOp(JXOpTextViewReadRange));
    EXPECT_TRUE(jxIsOptionalOp(JXOpModalBegin));
    EXPECT_TRUE(jxIsOptionalOp(JXOpModalEnd));
    EXPECT_TRUE(jxIsOptionalOp(JXOpControlTakesFocus));
    EXPECT_FALSE(jxIsOptionalOp(JXOpOrientation));
}

TEST(TestDriver, WindowHandlesOneToSixtyThreeWithReuse) {
    auto d = make<JXTestDriver>(JXTestMode::Win32);
    for (int32_t i = 1; i <= 63; ++i) ASSERT_EQ(d->windowCreate(0, 0, 10, 10), i);
    EXPECT_EQ(d->windowCreate(0, 0, 10, 10), 0);  // all in use
    d->windowDestroy(5);
    EXPECT_EQ(d->windowCreate(0, 0, 20, 30), 5);
    int32_t w = 0, h = 0;
    d->windowContentGeometry(5, &w, &h);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 30);
    // A handle that names no window leaves the caller's zeros.
    w = h = 0;
    d->windowContentGeometry(0, &w, &h);
    d->windowContentGeometry(64, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    d->windowSetTitle(0, "ignored");
    EXPECT_EQ(d->liveNativeCount(), 63);
}

int gPaints = 0;
void countPaint(int32_t, int32_t, int32_t, int32_t, int32_t, void*) { ++gPaints; }

TEST(TestDriver, RepaintTimingFollowsTheBuild) {
    for (JXTestMode mode : {JXTestMode::Win32, JXTestMode::Gtk}) {
        auto d = make<JXTestDriver>(mode);
        const int32_t win = d->windowCreate(0, 0, 50, 50);
        d->windowSetContent(win, &countPaint, nullptr);
        gPaints = 0;
        d->windowInvalidateRect(win, 1, 1, 5, 5);
        d->windowInvalidateRect(win, 10, 10, 5, 5);
        const bool synchronous = mode == JXTestMode::Win32;
        EXPECT_EQ(gPaints, synchronous ? 2 : 0);
        auto ev = make<JXEvent>();
        d->nextEvent(1, ev);  // the wait runs pending paints, merged into one
        EXPECT_EQ(gPaints, synchronous ? 2 : 1);
    }
}

TEST(TestDriver, EventsAndTheFakeClock) {
    auto d = make<JXTestDriver>(JXTestMode::Win32);
    auto ev = make<JXEvent>();
    d->windowCreate(0, 0, 100, 100);
    ev->kind = JXEventKeyDown, ev->handle = 9, ev->a = 5;
    d->nextEvent(15, ev);  // nothing queued: times out on the fake clock
    EXPECT_EQ(ev->kind, JXEventNone);
    EXPECT_EQ(ev->handle, 0);
    EXPECT_EQ(ev->a, 5);  // Windows resets only kind and handle
    EXPECT_EQ(d->nowMs(), 15);
    d->queueEvent(JXEventWheel, 3, 4, 1, 1, -100);
    d->nextEvent(0, ev);
    EXPECT_EQ(ev->kind, JXEventWheel);
    EXPECT_EQ(ev->b, -100);
    d->windowDestroy(1);
    d->nextEvent(10, ev);  // no window left: the loop has ended
    EXPECT_EQ(ev->kind, JXEventClose);
    EXPECT_EQ(ev->handle, 0);

    // GTK-like: input goes to the application from inside the wait and the
    // event handed in stays empty.
    auto g = make<JXTestDriver>(JXTestMode::Gtk);
    static int dispatched = 0;
    dispatched = 0;
    g->dispatchHook = [](JXEvent* e, void*) { dispatched += e->kind == JXEventMouseDown; };
    g->queueEvent(JXEventMouseDown, 1, 2, 1);
    ev->a = 77;
    g->nextEvent(0, ev);
    EXPECT_EQ(dispatched, 1);
    EXPECT_EQ(ev->kind, JXEventNone);
    EXPECT_EQ(ev->a, 0);  // GTK resets every field
}

TEST(TestDriver, ScriptedDragPopUpAndAlert) {
    auto d = make<JXTestDriver>(JXTestMode::Gtk);
    d->dragSteps = {{10, 10}, {12, 15}};
    gJXDragDX = 100;
    int32_t x = 0, y = 0;
    EXPECT_EQ(d->trackDragStep(&x, &y), 1);
    EXPECT_EQ(x, 110);
    EXPECT_EQ(d->trackDragStep(&x, &y), 1);
    EXPECT_EQ(y, 15);
    EXPECT_EQ(d->trackDragStep(&x, &y), 0);  // released
    gJXDragDX = 0;
    d->dragSteps = {{1, 1}};
    gInputReplay = true;
    EXPECT_EQ(d->trackDragStep(&x, &y), 0);  // replaying: at once
    gInputReplay = false;

    const char* titles[] = {"a", "b"};
    const int32_t flags[] = {0, 0};
    d->popUpAnswers = {1};
    EXPECT_EQ(d->menuPopUp(1, titles, flags, 2, 0, 0), 1);
    EXPECT_EQ(d->menuPopUp(1, titles, flags, 2, 0, 0), -1);
    d->alertAnswers = {2};
    EXPECT_EQ(d->alertRun(0, "Save?", "Yes|No", 1), 2);
    EXPECT_EQ(d->alertRun(0, "Save?", "Yes|No", 1), 1);
    EXPECT_EQ(d->runPopupMenu(nullptr, 0, 0), -1);
    EXPECT_EQ(d->formFactorClass(), JX_FORM_DESKTOP);
    EXPECT_EQ(d->orientation(), JX_ORIENT_NONE);
    // The call log keeps the order of calls.
    EXPECT_EQ(d->opSequence().back(), JXOpOrientation);
    EXPECT_EQ(d->callCount(JXOpTrackDragStep), 4);
}

int gDriverPostedRuns = 0;
JXTestDriver* gPostDriver = nullptr;
void postedOnce() {
    if (++gDriverPostedRuns == 1) gPostDriver->wakeForPosted();  // a post from inside the hook
}

TEST(TestDriver, WakesMergeAndAPostFromTheHookRunsAgain) {
    auto d = make<JXTestDriver>(JXTestMode::Gtk);
    gPostDriver = d.get();
    gDriverPostedRuns = 0;
    d->setPostedHook(&postedOnce);
    d->wakeForPosted();  // before boot: nothing
    auto ev = make<JXEvent>();
    d->nextEvent(1, ev);
    EXPECT_EQ(gDriverPostedRuns, 0);
    d->boot(nullptr, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] { for (int i = 0; i < 100; ++i) d->wakeForPosted(); });
    for (auto& t : threads) t.join();
    d->nextEvent(1, ev);
    EXPECT_EQ(gDriverPostedRuns, 1);
    d->nextEvent(1, ev);
    EXPECT_EQ(gDriverPostedRuns, 2);
    d->nextEvent(1, ev);
    EXPECT_EQ(gDriverPostedRuns, 2);
}

TEST(TestDriver, SettingsAndMenusKeepCopies) {
    auto d = make<JXTestDriver>(JXTestMode::Gtk);
    char out[16] = "untouched";
    EXPECT_FALSE(d->settingGet(nullptr, "k", out, 0));
    EXPECT_STREQ(out, "untouched");
    EXPECT_FALSE(d->settingGet(nullptr, "k", out, sizeof out));
    EXPECT_STREQ(out, "");
    EXPECT_TRUE(d->settingSet(nullptr, "k", "a long value here"));
    EXPECT_TRUE(d->settingGet("", "k", out, 5));
    EXPECT_STREQ(out, "a lo");
    EXPECT_TRUE(d->settingRemove(nullptr, "k"));

    std::string title = "File", item = "Open";
    const char* items[] = {item.c_str()};
    JXMenuDef def{title.c_str(), items, 1};
    void* m = d->menuBuild(&def, 1, 800);
    title.assign("XXXXXXXXXXXXXXXXXXXXXXXXX");
    item.assign("YYYYYYYYYYYYYYYYYYYYYYYYY");
    auto* menu = static_cast<JXTestDriver::Menu*>(m);
    EXPECT_EQ(menu->titles[0], "File");
    EXPECT_EQ(menu->items[0][0], "Open");
    EXPECT_EQ(d->menuItemOrd(m, 0, 42), 42);
    char name[8];
    EXPECT_EQ(d->fontFamilyName(d->fontFamilyCount(), name, sizeof name), -1);
}

}  // namespace

// The test driver renames files as every platform driver does.
TEST(TestDriverFiles, RenameKeepsTheDriverContract) {
    auto d = make<JXTestDriver>(JXTestMode::Gtk);
    jxCheckFileRenameContract(d.get(), std::filesystem::temp_directory_path());
}
