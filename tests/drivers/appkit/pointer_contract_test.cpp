// The pointer contract's rows of a window that opens under the resting
// pointer, of files dragged in and of what a press carries
// (tests/support/PointerContract.h), and the table selection reports
// (tests/support/TableSelectionContract.h) on the macOS driver: the real bridge against the model of AppKit, driven through
// JXAppKitDriver and real toolkit windows. The bridge's state is
// process-wide, so each case runs in a process of its own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/appkit/JXAppKitDriver.h"
#include "drivers/appkit/jx_ak.h"
#include "support/appkit/AKInteractive.h"
#include "support/PointerContract.h"
#include "support/TableSelectionContract.h"
#include "support/appkit/model/AKModel.h"
#include "support/appkit/model/AKModelServices.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXWindow.h"

extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libobjc.so\n";
}

namespace {

using jxtest::DragInRow;
using jxtest::RestingRow;
using jxtest::RestingScene;

// The driver booted with native controls, an application attached, and a
// window of 360 by 300 ("beneath").
class AKPointerRows : public ::testing::Test {
protected:
    void SetUp() override {
        app = jxtest::akBootInteractive(d);
        window = make<JXWindow>();
        root = make<JXView>();
        window->open("beneath", JXRect{0, 0, 360, 300}, root);
        app->addWindow(window);
        window->displayAll();
        wn = ak_model_last_window_number();
    }
    void TearDown() override {
        window = nullptr;
        root = nullptr;
        gApp = nullptr;
        gAKApp = nullptr;
        app = nullptr;
        gDriver = nullptr;
    }
    // Every event the model holds, handed to the application.
    void pump() {
        Ref<JXEvent> ev = make<JXEvent>();
        for (int n = 0; n < 64 && ak_model_queued_events() > 0; ++n) d->pumpMessages(0, ev.get());
    }
    Ref<JXAppKitDriver> d;
    Ref<JXApplication> app;
    Ref<JXWindow> window;
    Ref<JXView> root;
    int32_t wn = 0;
};

// ---- a window that opens under the resting pointer ----------------------------------------------
class AKPointerAtRest : public AKPointerRows, public ::testing::WithParamInterface<RestingRow> {};

// The pointer comes to rest over the window beneath, where the new window's
// view will be; the window opens there (made key, its decoy focused) and the
// press and release come at the pointer's place with no move before them;
// then the letters. Window coordinates are y up from the content's bottom.
TEST_P(AKPointerAtRest, AWindowOpenedUnderAStillPointerTakesItsFirstClickAndTheKeysAfter) {
    const RestingRow& row = GetParam();
    if (!(row.builds & jxtest::onMac)) GTEST_SKIP() << row.name << ": " << row.whyNot;
    const JXPoint at = RestingScene::clickPoint();
    const double x = at.x, y = RestingScene::kWindow.h - at.y;
    for (int round = 0; round < jxtest::kRestingRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        ak_model_post_event(wn, 5 /* mouse moved */, x, 300 - at.y, 0, 0, 0, nullptr);
        pump();
        Ref<JXWindow> w = make<JXWindow>();
        Ref<JXView> content = make<JXView>();
        w->open(RestingScene::kTitle, RestingScene::kWindow, content);
        app->addWindow(w);
        RestingScene s(row);
        s.build(content);
        w->makeFirstResponder(s.decoy);
        w->displayAll();
        const int32_t opened = ak_model_last_window_number();
        ASSERT_NE(opened, wn);
        ASSERT_EQ(w->firstResponder(), s.decoy.get());
        ak_model_post_event(opened, 1 /* left mouse down */, x, y, 0, 0, 0, nullptr);
        ak_model_post_event(opened, 2 /* left mouse up */, x, y, 0, 0, 0, nullptr);
        pump();
        EXPECT_EQ(w->firstResponder(), static_cast<JXResponder*>(s.target.get()))
            << "the click did not focus the view under the pointer";
        if (row.target == jxtest::RestTarget::nativeField) {
            // The model's field editor takes no typed letters from key
            // events: the native field being edited, which AppKit's typing
            // goes to, is the one clicked, and the letters are typed there.
            void* nf = ak_model_control_with_tag(opened, JX_AK_TAG(w->handle(), s.target->index()));
            ASSERT_NE(nf, nullptr);
            EXPECT_EQ(ak_model_key_view(opened), nf) << "another field is being edited";
            ak_model_user_types(nf, jxtest::kRestingTyped);
            pump();
        } else {
            for (const char* c = jxtest::kRestingTyped; *c; ++c) {
                const char one[2] = {*c, 0};
                ak_model_post_key(opened, 0, one, one);
                pump();
            }
        }
        jxtest::expectRestingClickTook(s, w->firstResponder());
        w->close();
        pump();
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, AKPointerAtRest, ::testing::ValuesIn(jxtest::restingRows()), jxtest::restingRowName);

// ---- files dragged in -----------------------------------------------------------------------------
class AKDragIn : public AKPointerRows, public ::testing::WithParamInterface<DragInRow> {
protected:
    void SetUp() override {
        AKPointerRows::SetUp();
        gHeard = {};
        app->setFileDropHandler(JXApplication::DropHandler(&recordFile));
        app->setItemDropHandler(JXApplication::DropHandler(&recordRow));
    }
    void TearDown() override {
        gHeard = {};
        AKPointerRows::TearDown();
    }
    static void recordFile(const char* path, int32_t w, int32_t x, int32_t y) { gHeard.files.push_back({path, w, x, y}); }
    static void recordRow(const char* text, int32_t w, int32_t x, int32_t y) { gHeard.rows.push_back({text, w, x, y}); }
    static jxtest::DragInHeard gHeard;
};
jxtest::DragInHeard AKDragIn::gHeard;

// The other program's pasteboard holds the files' URLs, with a string or
// alone, or a string alone; the drag enters the window's middle and is let
// go there. The window takes (copy) a drag with files and refuses one of
// text alone.
TEST_P(AKDragIn, WhatIsDraggedInFromAnotherProgramReachesItsHandler) {
    const DragInRow& row = GetParam();
    if (!(row.builds & jxtest::onMac)) GTEST_SKIP() << row.name << ": " << row.whyNot;
    const std::vector<std::string> paths = jxtest::dragInPaths(row, "/tmp", '/');
    std::string files;
    for (const std::string& p : paths) files += (files.empty() ? "" : "\n") + p;
    const std::string text = jxtest::dragInText(row, "/tmp", '/');
    const char* plain = row.withText ? text.c_str() : nullptr;
    const int64_t taken = row.files.empty() ? 0 : 1;  // NSDragOperationCopy, or none
    EXPECT_EQ(ak_model_drag_offer(wn, 0, 180, 150, plain, files.c_str()), taken) << "the answer on entering";
    EXPECT_EQ(ak_model_drag_offer(wn, 1, 182, 150, plain, files.c_str()), taken) << "the answer as it moves";
    EXPECT_EQ(ak_model_drag_offer(wn, 3, 183, 150, plain, files.c_str()), taken) << "the answer to the drop";
    pump();
    jxtest::expectDragInHeard(row, paths, gHeard, window->handle(), 360, 300);
}

INSTANTIATE_TEST_SUITE_P(Offers, AKDragIn, ::testing::ValuesIn(jxtest::dragInRows()), jxtest::dragInRowName);

// ---- what a press carries -------------------------------------------------------------------------
// The model's events, as AppKit's (type numbers and modifier flags of
// NSEvent): the row's modifiers held through its act over the pad, a plain
// click after a middle act. Window coordinates are y up from the content's
// bottom.
class AKPressCarries : public AKPointerRows, public ::testing::WithParamInterface<jxtest::PressRow> {};

TEST_P(AKPressCarries, TheViewHearsTheButtonAndTheModifiersHeld) {
    using jxtest::PressAct;
    using jxtest::PressButton;
    using jxtest::PressScene;
    const jxtest::PressRow& row = GetParam();
    if (!(row.builds & jxtest::onMac)) GTEST_SKIP() << row.name << ": " << row.whyNot;
    PressScene s(row);
    s.build(root.get());
    window->displayAll();
    const uint64_t flags = ((row.modifiers & JX_MOD_SHIFT) ? 0x20000u : 0u) | ((row.modifiers & JX_MOD_CTRL) ? 0x40000u : 0u);
    const JXPoint p = PressScene::pressPoint(), q = PressScene::dragPoint();
    auto post = [&](int32_t type, JXPoint at, uint64_t f, double deltaY = 0) {
        ak_model_post_event(wn, type, at.x, 300 - at.y, f, deltaY, 0, nullptr);
    };
    // Left 1 down, 2 up, 6 dragged; right 3 down, 4 up; other 25 down, 26
    // up, 27 dragged; 22 the wheel.
    const int32_t down = row.button == PressButton::left ? 1 : row.button == PressButton::right ? 3 : 25;
    const int32_t up = down == 1 ? 2 : down == 3 ? 4 : 26;
    const int32_t dragged = down == 1 ? 6 : down == 3 ? 7 : 27;
    if (row.act == PressAct::wheel) {
        post(22, p, flags, -1);
    } else {
        post(down, p, flags);
        if (row.act == PressAct::drag) {
            post(dragged, JXPoint{int16_t((p.x + q.x) / 2), int16_t((p.y + q.y) / 2)}, flags);
            post(dragged, q, flags);
        }
        post(up, row.act == PressAct::drag ? q : p, flags);
    }
    if (row.button == PressButton::middle) {
        post(1, p, 0);
        post(2, p, 0);
    }
    pump();
    ASSERT_TRUE(s.done()) << ::testing::PrintToString(s.pad->heard);
    jxtest::expectPressCarried(s);
}

INSTANTIATE_TEST_SUITE_P(Rows, AKPressCarries, ::testing::ValuesIn(jxtest::pressRows()), jxtest::pressRowName);

// ---- a table's selection reports ----------------------------------------------------------------
// The user's clicks come as the model's events at a row's middle, found
// through the rows the table maps window lines to (the native table's
// metrics, or the toolkit's own rows), Shift held as a step asks.
class AKTableSelection : public AKPointerRows, public ::testing::WithParamInterface<jxtest::TableSelectionRow> {
protected:
    void step(JXTableView* t, const jxtest::TableStep& st) {
        JXPoint at{};
        ASSERT_TRUE(jxtest::rowMiddleInWindow(t, st.row, &at)) << "row " << st.row << " does not show";
        const uint64_t flags = st.gesture == jxtest::Gesture::shiftClick ? 0x20000u
                               : st.gesture == jxtest::Gesture::ctrlClick ? 0x40000u
                                                                          : 0u;
        ak_model_post_event(wn, 1, at.x, 300 - at.y, flags, 0, 0, nullptr);
        ak_model_post_event(wn, 2, at.x, 300 - at.y, flags, 0, 0, nullptr);
        pump();
    }
};

TEST_P(AKTableSelection, TheDelegateHearsTheUsersSelectionOnce) {
    const jxtest::TableSelectionRow& row = GetParam();
    if (!(row.builds & jxtest::tableOnMac)) GTEST_SKIP() << row.name << ": " << row.whyNot;
    jxtest::TableSelectionScene s(row);
    s.build(root.get(), JX_AK_NODES);
    window->displayAll();
    if (row.shown == jxtest::TableShown::drawn) ASSERT_GE(s.table->index(), JX_AK_NODES) << "a native table";
    else ASSERT_TRUE(s.table->isShownNatively());
    std::vector<jxtest::TableStep> done;
    for (const jxtest::TableStep& st : row.before) {
        step(s.table.get(), st);
        if (HasFatalFailure()) return;
        done.push_back(st);
        window->displayAll();
        ASSERT_EQ(jxtest::selectedRowsOf(s.table.get()), jxtest::selectionAfter(done)) << "the first selection";
    }
    s.actStarts();
    step(s.table.get(), row.act);
    if (HasFatalFailure()) return;
    window->displayAll();
    pump();
    jxtest::expectOneReport(s);
}

INSTANTIATE_TEST_SUITE_P(Rows, AKTableSelection, ::testing::ValuesIn(jxtest::tableSelectionRows()),
                         jxtest::tableSelectionRowName);

}  // namespace
