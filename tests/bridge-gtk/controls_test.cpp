// The bridge's native controls and input against real GTK 4 under Xvfb, driven
// by real pointer and key input (xdotool) where a user acts, and by the test
// entries where only the bridge's own bookkeeping is at stake. One process
// per test case.
//
// Sections: fixture · real clicks · fields · values set by the program ·
// items and ranges · grouping and shield · pointer input · keys · ranges of
// pairs.
#include <gtest/gtest.h>

#include <cmath>

#include <cstring>
#include <string>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "support/GtkInput.h"

using jxgui::pumpUntil;

namespace {

// ---- fixture ----------------------------------------------------------------------------
struct Call {
    int a, b, c, d, e;
};
std::vector<Call> gFires, gValues, gFieldChanges, gSubmits, gDispatch, gFocus;

void onFire(int w, int n) { gFires.push_back({w, n, 0, 0, 0}); }
void onValue(int w, int n, int v) { gValues.push_back({w, n, v, 0, 0}); }
void onField(int w, int n) { gFieldChanges.push_back({w, n, 0, 0, 0}); }
void onSubmit(int w, int n) { gSubmits.push_back({w, n, 0, 0, 0}); }
void onDispatch(int kind, int x, int y, int w, int extra) { gDispatch.push_back({kind, x, y, w, extra}); }
void onFocus(int w, int n) { gFocus.push_back({w, n, 0, 0, 0}); }

void content(int32_t, int32_t, int32_t, int32_t w, int32_t h, void*) { jx_gtk_fill(0, 0, w, h, 250, 250, 250, 255); }

int countKind(int kind) {
    int n = 0;
    for (const Call& c : gDispatch) n += c.a == kind;
    return n;
}

class BridgeControls : public ::testing::Test {
protected:
    void SetUp() override {
        gFires.clear();
        gValues.clear();
        gFieldChanges.clear();
        gSubmits.clear();
        gDispatch.clear();
        gFocus.clear();
        ASSERT_TRUE(jx_gtk_boot(&sw, &sh)) << "no display";
        jx_gtk_set_control_fire(onFire);
        jx_gtk_set_value_changed(onValue);
        jx_gtk_set_field_hooks(onField);
        jx_gtk_set_field_submit_hooks(onSubmit);
        jx_gtk_set_mouse(onDispatch);
        jx_gtk_set_focus_hook(onFocus);
        win = jx_gtk_window_create(0, 0, 320, 240);
        ASSERT_GT(win, 0);
        jx_gtk_window_set_content(win, content, nullptr);
        jx_gtk_window_open(win, 0, 0, 320, 240);
    }
    // Clicks the content area at (x, y) and waits for its press: X delivers in
    // order, so every event of earlier input has been handled by then.
    void settleWithAreaClick(int x, int y) {
        const size_t before = size_t(countKind(JX_GTK_EV_MOUSE_DOWN));
        ASSERT_TRUE(jxgui::clickAt(win, -1, x, y));
        ASSERT_TRUE(pumpUntil([&] { return size_t(countKind(JX_GTK_EV_MOUSE_DOWN)) > before; }));
        ASSERT_TRUE(pumpUntil([] { return jx_gtk_test_pointer_down() == 0; }));
    }
    int sw = 0, sh = 0, win = 0;
};

// Cases driven by real pointer and key input: the display's one pointer and
// keyboard are theirs alone while they run.
class BridgeInput : public BridgeControls {};

// ---- real clicks -----------------------------------------------------------------------------

TEST_F(BridgeInput, RealClickOnAButtonFiresOnceAndNeverReachesThePointerHandler) {
    jx_gtk_make_button(win, 3, 20, 20, 100, 32, "Press");
    ASSERT_TRUE(jxgui::clickAt(win, 3, 50, 16));
    ASSERT_TRUE(pumpUntil([] { return !gFires.empty(); }));
    settleWithAreaClick(250, 200);
    ASSERT_EQ(gFires.size(), 1u);
    EXPECT_EQ(gFires[0].a, win);
    EXPECT_EQ(gFires[0].b, 3);
    // Only the press on the content area reached the pointer handler.
    ASSERT_EQ(countKind(JX_GTK_EV_MOUSE_DOWN), 1);
    // The pressed state did not stick: motion is reported again.
    const int moves = countKind(JX_GTK_EV_MOUSE_MOVED);
    ASSERT_TRUE(jxgui::moveTo(win, -1, 200, 150));
    EXPECT_TRUE(pumpUntil([&] { return countKind(JX_GTK_EV_MOUSE_MOVED) > moves; }));
}

TEST_F(BridgeInput, RealClicksOnACheckBoxToggleItOnceEach) {
    jx_gtk_make_check(win, 5, 20, 60, 120, 24, "Check", 0);
    for (int expected : {1, 0}) {
        const size_t before = gValues.size();
        ASSERT_TRUE(jxgui::clickAt(win, 5, 10, 12));
        ASSERT_TRUE(pumpUntil([&] { return gValues.size() > before; }));
        settleWithAreaClick(250, 200);
        ASSERT_EQ(gValues.size(), before + 1);
        EXPECT_EQ(gValues.back().b, 5);
        EXPECT_EQ(gValues.back().c, expected);
        EXPECT_EQ(jx_gtk_get_check(win, 5), expected);
    }
    EXPECT_EQ(countKind(JX_GTK_EV_MOUSE_DOWN), 2);  // the two settling clicks only
}

TEST_F(BridgeInput, PressOnTheShieldReachesThePointerHandlerNotTheControlBelow) {
    jx_gtk_make_button(win, 1, 20, 20, 100, 32, "Under");
    jx_gtk_make_shield(win, 0, 0, 320, 240, 0);
    jx_gtk_raise_shield(win);
    ASSERT_TRUE(jxgui::clickAt(win, 1, 50, 16));
    ASSERT_TRUE(pumpUntil([] { return countKind(JX_GTK_EV_MOUSE_DOWN) == 1; }));
    EXPECT_TRUE(gFires.empty());
}

// ---- fields ----------------------------------------------------------------------------------

TEST_F(BridgeInput, TypingFillsTheBufferAndReturnSubmitsWithoutInserting) {
    char buf[64] = "";
    jx_gtk_make_field(win, 7, 20, 100, 200, 28, buf, sizeof buf, 0);
    ASSERT_TRUE(jxgui::focusWindow(win));
    ASSERT_TRUE(jxgui::clickAt(win, 7, 20, 14));
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_has_focus(win, 7) == 1; }));
    ASSERT_TRUE(jxgui::typeText("hello42"));
    ASSERT_TRUE(pumpUntil([&] { return std::strcmp(buf, "hello42") == 0; })) << buf;
    EXPECT_GE(gFieldChanges.size(), 7u);
    EXPECT_EQ(gFieldChanges.back().b, 7);
    ASSERT_TRUE(jxgui::pressKey("Return"));
    ASSERT_TRUE(pumpUntil([] { return !gSubmits.empty(); }));
    settleWithAreaClick(300, 220);
    EXPECT_EQ(gSubmits.size(), 1u);
    EXPECT_STREQ(buf, "hello42");
    // Typing into a native entry never passes through the toolkit's key path.
    EXPECT_EQ(countKind(JX_GTK_EV_KEY_DOWN), 0);
}

TEST_F(BridgeInput, SecureFieldTextNeverTravelsAsKeys) {
    char buf[32] = "";
    jx_gtk_make_field(win, 2, 20, 100, 200, 28, buf, sizeof buf, 1);
    ASSERT_TRUE(jxgui::focusWindow(win));
    ASSERT_TRUE(jxgui::clickAt(win, 2, 20, 14));
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_has_focus(win, 2) == 1; }));
    ASSERT_TRUE(jxgui::typeText("s3cret"));
    ASSERT_TRUE(pumpUntil([&] { return std::strcmp(buf, "s3cret") == 0; })) << buf;
    for (const Call& c : gDispatch) EXPECT_NE(c.a, JX_GTK_EV_KEY_DOWN) << "key " << c.b;
}

// The entry takes only what fits the field's buffer, cut before the first
// character that would not fit whole, so the entry shows what the buffer
// holds; an insertion of which nothing fits changes nothing and reports nothing.
TEST_F(BridgeControls, FieldCopiesCutAtACharacterBoundary) {
    struct Case {
        int cap;
        const char* typed;
        const char* stored;
    } cases[] = {
        {4, "abc", "abc"},
        {4, "abcd", "abc"},
        {4, "a\xC3\xA9", "a\xC3\xA9"},              // a + e-acute fits exactly
        {4, "aa\xC3\xA9", "aa"},                    // the two-byte character would be split
        {4, "\xE2\x82\xAC\xE2\x82\xAC", "\xE2\x82\xAC"},  // euro sign of three bytes
        {3, "\xE2\x82\xAC", ""},
        {1, "x", ""},
    };
    int node = 10;
    for (const Case& c : cases) {
        std::vector<char> buf(size_t(c.cap) + 4, 'Z');  // bytes past cap stay untouched
        buf[0] = 0;
        jx_gtk_make_field(win, node, 0, 0, 100, 24, buf.data(), c.cap, 0);
        const size_t before = gFieldChanges.size();
        jx_gtk_test_type_text(win, node, c.typed);
        EXPECT_STREQ(buf.data(), c.stored) << c.typed;
        EXPECT_EQ(gFieldChanges.size(), before + (c.stored[0] ? 1 : 0)) << c.typed;
        char shown[16];
        ASSERT_TRUE(jx_gtk_test_entry_text(win, node, shown, sizeof shown));
        EXPECT_STREQ(shown, c.stored) << c.typed;
        for (int k = c.cap; k < c.cap + 4; ++k) EXPECT_EQ(buf[size_t(k)], 'Z') << c.typed;
        ++node;
    }
}

TEST_F(BridgeControls, ProgramTextReachesTheEntryWithoutReportingAChange) {
    char buf[32] = "start";
    jx_gtk_make_field(win, 4, 0, 0, 100, 24, buf, sizeof buf, 0);
    char shown[32];
    ASSERT_TRUE(jx_gtk_test_item_text(win, 4, -1, shown, sizeof shown));
    EXPECT_STREQ(shown, "start");
    std::strcpy(buf, "changed by program");
    jx_gtk_update_field(win, 4);
    ASSERT_TRUE(jx_gtk_test_item_text(win, 4, -1, shown, sizeof shown));
    EXPECT_STREQ(shown, "changed by program");
    EXPECT_TRUE(gFieldChanges.empty());
    // A user edit is reported (GTK replaces a text in two steps) and stored.
    jx_gtk_test_type_text(win, 4, "typed");
    EXPECT_STREQ(buf, "typed");
    EXPECT_FALSE(gFieldChanges.empty());
}

// ---- values set by the program ---------------------------------------------------------------

TEST_F(BridgeControls, ProgramValuesAreShownButNeverReported) {
    jx_gtk_make_check(win, 1, 0, 0, 80, 20, "c", 0);
    jx_gtk_make_slider(win, 2, 0, 30, 120, 20, 0, 100, 10);
    jx_gtk_make_popup(win, 3, 0, 60, 120, 24);
    for (const char* t : {"one", "two", "three"}) jx_gtk_popup_add_item(win, 3, t);
    jx_gtk_make_segmented(win, 4, 0, 90, 150, 24, 3);
    jx_gtk_make_stepper(win, 5, 0, 120, 60, 24, 0, 10, 1, 0, 3);
    jx_gtk_make_progress(win, 6, 0, 150, 100, 10, 333);
    EXPECT_TRUE(gValues.empty());  // making reports nothing

    struct Case {
        int node;
        void (*set)(int win, int node, int v);
        int value, shown;
    } cases[] = {
        {1, jx_gtk_set_check, 1, 1},
        {1, jx_gtk_set_check, 1, 1},
        {1, jx_gtk_set_check, 0, 0},
        {2, jx_gtk_set_slider_value, 42, 42},
        {3, jx_gtk_popup_select, 2, 2},
        {3, jx_gtk_popup_select, -1, -1},  // no selection, not the first item
        {5, jx_gtk_set_stepper_value, 7, 7},
        {6, jx_gtk_set_progress, 500, 500},
    };
    for (const Case& c : cases) {
        c.set(win, c.node, c.value);
        EXPECT_EQ(jx_gtk_test_native_value(win, c.node), c.shown) << c.node;
    }
    jx_gtk_seg_select(win, 4, 1);
    for (const Call& c : gValues) ADD_FAILURE() << "reported " << c.b << " = " << c.c;

    // The same changes made as a user would are reported, once each.
    jx_gtk_test_activate_toggle(win, 1);
    jx_gtk_test_set_slider(win, 2, 60);
    jx_gtk_test_popup_choose(win, 3, 0);
    jx_gtk_test_seg_click(win, 4, 2);  // the segment turned off reports nothing
    ASSERT_EQ(gValues.size(), 4u);
    const int want[4][2] = {{1, 1}, {2, 60}, {3, 0}, {4, 2}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(gValues[size_t(k)].b, want[k][0]);
        EXPECT_EQ(gValues[size_t(k)].c, want[k][1]);
    }
}

TEST_F(BridgeControls, StepperClicksStepWrapAndStopAtTheEnds) {
    struct Case {
        int min, max, step, wraps, value, dir;
        int reported;  // -1: nothing reported
        int after;
    } cases[] = {
        {0, 10, 1, 0, 3, +1, 4, 4},
        {0, 10, 3, 0, 3, -1, 0, 0},
        {0, 10, 0, 0, 3, +1, 4, 4},   // a step below 1 steps by 1
        {0, 10, 1, 1, 10, +1, 0, 0},  // wraps to the minimum
        {0, 10, 1, 0, 10, +1, -1, 10},
        {0, 10, 1, 1, 0, -1, 10, 10},
        {0, 10, 4, 0, 8, +1, 10, 10},  // clamped to the maximum
        {-5, 2147483647, 2147483647, 0, 2147483600, +1, 2147483647, 2147483647},
    };
    int node = 0;
    for (const Case& c : cases) {
        jx_gtk_make_stepper(win, node, 0, 0, 60, 24, c.min, c.max, c.step, c.wraps, c.value);
        gValues.clear();
        jx_gtk_test_step_click(win, node, c.dir);
        if (c.reported < 0) {
            EXPECT_TRUE(gValues.empty()) << node;
        } else {
            ASSERT_EQ(gValues.size(), 1u) << node;
            EXPECT_EQ(gValues[0].c, c.reported) << node;
        }
        EXPECT_EQ(jx_gtk_test_native_value(win, node), c.after) << node;
        ++node;
    }
}

// ---- items and ranges ----------------------------------------------------------------------------

TEST_F(BridgeControls, PopupItemsSegmentsAndRangesAreRefreshed) {
    jx_gtk_make_popup(win, 1, 0, 0, 120, 24);
    jx_gtk_popup_add_item(win, 1, "a");
    jx_gtk_popup_add_item(win, 1, "b");
    jx_gtk_popup_select(win, 1, 1);
    // Replaced, appended, then cut back: the selection change is muted.
    jx_gtk_popup_set_item(win, 1, 0, "A");
    jx_gtk_popup_set_item(win, 1, 2, "C");
    jx_gtk_popup_set_item(win, 1, 9, "ignored");
    EXPECT_EQ(jx_gtk_popup_item_count(win, 1), 3);
    jx_gtk_popup_truncate(win, 1, 1);
    EXPECT_EQ(jx_gtk_popup_item_count(win, 1), 1);
    char t[16];
    ASSERT_TRUE(jx_gtk_test_item_text(win, 1, 0, t, sizeof t));
    EXPECT_STREQ(t, "A");

    jx_gtk_make_segmented(win, 2, 0, 30, 150, 24, 2);
    jx_gtk_seg_set_count(win, 2, 4);
    jx_gtk_seg_set_label(win, 2, 3, "four");
    EXPECT_EQ(jx_gtk_seg_count(win, 2), 4);
    ASSERT_TRUE(jx_gtk_test_item_text(win, 2, 3, t, sizeof t));
    EXPECT_STREQ(t, "four");
    jx_gtk_seg_set_count(win, 2, 1);
    EXPECT_EQ(jx_gtk_seg_count(win, 2), 1);

    jx_gtk_make_slider(win, 3, 0, 60, 120, 20, 0, 10, 5);
    jx_gtk_set_slider_range(win, 3, 50, 90);
    int lo = 0, hi = 0;
    ASSERT_TRUE(jx_gtk_test_range(win, 3, &lo, &hi));
    EXPECT_EQ(lo, 50);
    EXPECT_EQ(hi, 90);
    EXPECT_EQ(jx_gtk_test_native_value(win, 3), 50);  // the value moved into the range

    jx_gtk_make_stepper(win, 4, 0, 90, 60, 24, 0, 5, 1, 0, 5);
    jx_gtk_set_stepper_range(win, 4, 0, 20, 5, 0);
    jx_gtk_test_step_click(win, 4, +1);
    EXPECT_EQ(jx_gtk_test_native_value(win, 4), 10);
    for (const Call& c : gValues) EXPECT_EQ(c.b, 4) << "reported " << c.b << " = " << c.c;
    ASSERT_EQ(gValues.size(), 1u);  // the step, not the refreshes
}

// ---- grouping and shield ----------------------------------------------------------------------------

TEST_F(BridgeControls, RadiosJoinTheirPartnerOrStandAloneAsRadios) {
    jx_gtk_make_radio(win, 1, 0, 0, 80, 20, "A", 1, -1);
    jx_gtk_make_radio(win, 2, 0, 20, 80, 20, "B", 0, 1);
    jx_gtk_make_radio(win, 3, 0, 40, 80, 20, "C", 0, 99);  // no partner widget
    EXPECT_EQ(jx_gtk_test_toggle(win, 1), 7);
    EXPECT_EQ(jx_gtk_test_toggle(win, 2), 6);
    EXPECT_EQ(jx_gtk_test_toggle(win, 3), 6);
    jx_gtk_test_activate_toggle(win, 2);
    EXPECT_EQ(jx_gtk_get_check(win, 1), 0);
    EXPECT_EQ(jx_gtk_get_check(win, 3), 0);
    // B on, A off (the native group turned it off): two reports.
    ASSERT_EQ(gValues.size(), 2u);
    int on = -1, off = -1;
    for (const Call& c : gValues) (c.c ? on : off) = c.b;
    EXPECT_EQ(on, 2);
    EXPECT_EQ(off, 1);
}

TEST_F(BridgeControls, ShieldStaysTopmostAfterLaterControls) {
    EXPECT_FALSE(jx_gtk_has_shield(win));
    jx_gtk_make_shield(win, 0, 0, 100, 100, 0);
    EXPECT_TRUE(jx_gtk_has_shield(win));
    jx_gtk_raise_shield(win);
    EXPECT_TRUE(jx_gtk_shield_on_top(win));
    jx_gtk_make_button(win, 1, 0, 0, 50, 20, "late");
    EXPECT_FALSE(jx_gtk_shield_on_top(win));
    jx_gtk_raise_shield(win);
    EXPECT_TRUE(jx_gtk_shield_on_top(win));
    jx_gtk_window_close(win);
    EXPECT_FALSE(jx_gtk_has_shield(win));
}

TEST_F(BridgeControls, TextAlignmentAndEnabledState) {
    jx_gtk_make_label(win, 1, 0, 0, 100, 20, "label");
    jx_gtk_make_field(win, 2, 0, 30, 100, 24, nullptr, 0, 0);
    jx_gtk_make_button(win, 3, 0, 60, 100, 24, "button");
    const int aligns[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-4, 0}};
    for (const auto& a : aligns) {
        jx_gtk_set_align(win, 1, a[0]);
        jx_gtk_set_align(win, 2, a[0]);
        EXPECT_EQ(jx_gtk_get_align(win, 1), a[1]) << a[0];
        EXPECT_EQ(jx_gtk_get_align(win, 2), a[1]) << a[0];
    }
    EXPECT_EQ(jx_gtk_get_align(win, 3), -1);
    char t[32];
    jx_gtk_set_text(win, 3, "renamed");
    ASSERT_TRUE(jx_gtk_test_control_text(win, 3, t, sizeof t));
    EXPECT_STREQ(t, "renamed");
    jx_gtk_set_text(win, 2, "not for entries");
    EXPECT_FALSE(jx_gtk_test_control_text(win, 2, t, sizeof t));
    jx_gtk_set_control_enabled(win, 3, 0);
    EXPECT_EQ(jx_gtk_test_sensitive(win, 3), 0);
    jx_gtk_set_control_hidden(win, 3, 1);
    EXPECT_EQ(jx_gtk_test_visible(win, 3), 0);
    EXPECT_EQ(jx_gtk_test_sensitive(win, 40), -1);
}

// ---- pointer input -------------------------------------------------------------------------------

TEST_F(BridgeControls, PointerInputTable) {
    jx_gtk_post_release();
    struct Step {
        int type, button, wheel;
        double x, y;
        int kind;  // dispatched kind, 0 for none
        int extra;
        int down;  // pointer held afterwards
    } steps[] = {
        {3, 0, 0, 10.2, 5.0, JX_GTK_EV_MOUSE_MOVED, 0, 0},
        {3, 0, 0, 10.4, 4.6, 0, 0, 0},  // the same whole pixel
        // GTK's conversions answer a whole pixel as a hair less or more: the
        // nearest pixel is meant, wherever the fraction falls.
        {3, 0, 0, 15.999999, 16.000001, JX_GTK_EV_MOUSE_MOVED, 0, 0},
        {3, 0, 0, 16.0000001, 15.9999, 0, 0, 0},
        // A press carries its place in a multi-click: one given here is a single press.
        {1, 1, 0, 23.999999, 39.999998, JX_GTK_EV_MOUSE_DOWN, 1, 1},
        {2, 1, 0, 23.999999, 39.999998, 0, 0, 0},
        {1, 3, 0, 7.5000001, 0.999, JX_GTK_EV_RIGHT_MOUSE_DOWN, 0, 0},
        {4, 0, 100, 30.9999, 2.0001, JX_GTK_EV_WHEEL, 100, 0},
        {4, 0, 100, 10, 5, JX_GTK_EV_WHEEL, 100, 0},
        {4, 0, -100, 10, 5, JX_GTK_EV_WHEEL, -100, 0},
        {4, 0, 0, 10, 5, 0, 0, 0},
        {1, 3, 0, 20, 20, JX_GTK_EV_RIGHT_MOUSE_DOWN, 0, 0},  // leaves the pressed state alone
        // The middle button (and any other) is no press of the toolkit's.
        {1, 2, 0, 20, 20, 0, 0, 0},
        {2, 2, 0, 20, 20, 0, 0, 0},
        {1, 8, 0, 20, 20, 0, 0, 0},
        {1, 1, 0, 30, 30, JX_GTK_EV_MOUSE_DOWN, 1, 1},
        {3, 0, 0, 40, 30, 0, 0, 1},  // held: left for the tracking loop
        {2, 3, 0, 40, 30, 0, 0, 1},  // a right release changes nothing
        {2, 2, 0, 40, 30, 0, 0, 1},  // nor does a middle one
        {2, 1, 0, 40, 30, 0, 0, 0},
    };
    for (const Step& s : steps) {
        gDispatch.clear();
        jx_gtk_input(win, s.type, s.button, s.wheel, s.x, s.y);
        if (s.kind == 0) {
            EXPECT_TRUE(gDispatch.empty()) << s.type << " " << s.x;
        } else {
            ASSERT_EQ(gDispatch.size(), 1u) << s.type;
            EXPECT_EQ(gDispatch[0].a, s.kind);
            EXPECT_EQ(gDispatch[0].b, int(std::lround(s.x))) << s.x;
            EXPECT_EQ(gDispatch[0].c, int(std::lround(s.y))) << s.y;
            EXPECT_EQ(gDispatch[0].d, win);
            EXPECT_EQ(gDispatch[0].e, s.extra);
        }
        EXPECT_EQ(jx_gtk_test_pointer_down(), s.down) << s.type << " " << s.x;
    }
}

TEST_F(BridgeControls, TrackingStepsEndWithTheRelease) {
    jx_gtk_post_release();
    int x = -1, y = -1;
    EXPECT_EQ(jx_gtk_drag_next(&x, &y), 0);  // no button: no wait
    jx_gtk_post_press(win, 5, 5);
    jx_gtk_post_motion(40, 50);
    EXPECT_EQ(jx_gtk_drag_next(&x, &y), 1);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 50);
    jx_gtk_post_release();
    EXPECT_EQ(jx_gtk_drag_next(&x, &y), 0);
}

TEST_F(BridgeInput, RealDragReportsMovesToTheTrackingLoop) {
    ASSERT_TRUE(jxgui::moveTo(win, -1, 20, 20));
    ASSERT_TRUE(jxgui::mouseDown());
    ASSERT_TRUE(pumpUntil([] { return jx_gtk_test_pointer_down() == 1; }));
    const int moves = countKind(JX_GTK_EV_MOUSE_MOVED);
    ASSERT_TRUE(jxgui::moveTo(win, -1, 60, 70));
    int x = 0, y = 0;
    ASSERT_EQ(jx_gtk_drag_next(&x, &y), 1);
    EXPECT_EQ(x, 60);
    EXPECT_EQ(y, 70);
    ASSERT_TRUE(jxgui::xdo("mouseup 1"));
    EXPECT_EQ(jx_gtk_drag_next(&x, &y), 0);
    EXPECT_EQ(countKind(JX_GTK_EV_MOUSE_MOVED), moves);  // moves while held are the loop's
}

TEST_F(BridgeInput, RealWheelStepsAreHundredsPerStep) {
    ASSERT_TRUE(jxgui::moveTo(win, -1, 100, 100));
    ASSERT_TRUE(jxgui::xdo("click 5"));
    ASSERT_TRUE(pumpUntil([] { return countKind(JX_GTK_EV_WHEEL) == 1; }));
    ASSERT_TRUE(jxgui::xdo("click 4"));
    ASSERT_TRUE(pumpUntil([] { return countKind(JX_GTK_EV_WHEEL) == 2; }));
    std::vector<int> extras;
    for (const Call& c : gDispatch)
        if (c.a == JX_GTK_EV_WHEEL) extras.push_back(c.e);
    EXPECT_EQ(extras, (std::vector<int>{100, -100}));
}

TEST_F(BridgeControls, LateClickReachesHighNodesButNeverAWindowThatTookTheHandle) {
    jx_gtk_make_button(win, 300, 0, 0, 60, 24, "high");
    ASSERT_GT(jx_gtk_test_click_later(win, 300, 0), 0);
    ASSERT_TRUE(pumpUntil([] { return gFires.size() == 1; }));
    EXPECT_EQ(gFires[0].b, 300);

    jx_gtk_test_click_later(win, 300, 0);
    jx_gtk_window_close(win);
    const int again = jx_gtk_window_create(0, 0, 100, 100);
    ASSERT_EQ(again, win);
    jx_gtk_window_open(again, 0, 0, 100, 100);
    jx_gtk_make_button(again, 300, 0, 0, 60, 24, "new");
    // A click queued after the first one has run by the time this one does.
    jx_gtk_test_click_later(again, 300, 0);
    ASSERT_TRUE(pumpUntil([] { return gFires.size() == 2; }));
    jx_gtk_test_click_later(again, 300, 0);
    ASSERT_TRUE(pumpUntil([] { return gFires.size() == 3; }));
    EXPECT_EQ(gFires.size(), 3u);  // the stale click never fired
}

// ---- keys -----------------------------------------------------------------------------------------

TEST_F(BridgeInput, KeysReachTheToolkitUnlessANativeControlHasTheFocus) {
    char buf[16] = "";
    jx_gtk_make_field(win, 9, 20, 20, 150, 28, buf, sizeof buf, 0);
    ASSERT_TRUE(jxgui::focusWindow(win));
    settleWithAreaClick(250, 200);  // the content area takes the focus
    struct Key {
        const char* keysym;
        int code, mods, typed;
    } keys[] = {
        {"a", 'a', 0, 'a'}, {"Tab", 9, 0, 0}, {"shift+Tab", 9, 1, 0}, {"Return", 13, 0, 0}, {"BackSpace", 8, 0, 0},
        {"Left", 0x4B00, 0, 0}, {"ctrl+Right", 0x7400, 4, 0}, {"Delete", 0x5300, 0, 0}, {"shift+B", 'B', 1, 'B'},
    };
    for (const Key& k : keys) {
        const int before = countKind(JX_GTK_EV_KEY_DOWN);
        ASSERT_TRUE(jxgui::pressKey(k.keysym));
        ASSERT_TRUE(pumpUntil([&] { return countKind(JX_GTK_EV_KEY_DOWN) > before; })) << k.keysym;
        const Call& c = gDispatch.back();
        EXPECT_EQ(c.b, k.code) << k.keysym;
        EXPECT_EQ(c.c & 0xFF, k.mods) << k.keysym;
        EXPECT_EQ(c.c >> 8, k.typed) << k.keysym;
        EXPECT_EQ(c.e, 0) << k.keysym;
    }
    // Into the entry: typing stays native, Tab is reported with the entry's node.
    ASSERT_TRUE(jxgui::clickAt(win, 9, 10, 14));
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_has_focus(win, 9) == 1; }));
    const int before = countKind(JX_GTK_EV_KEY_DOWN);
    ASSERT_TRUE(jxgui::typeText("xy"));
    ASSERT_TRUE(pumpUntil([&] { return std::strcmp(buf, "xy") == 0; }));
    ASSERT_TRUE(jxgui::pressKey("Tab"));
    ASSERT_TRUE(pumpUntil([&] { return countKind(JX_GTK_EV_KEY_DOWN) > before; }));
    EXPECT_EQ(countKind(JX_GTK_EV_KEY_DOWN), before + 1);
    EXPECT_EQ(gDispatch.back().b, 9);
    EXPECT_EQ(gDispatch.back().e, 10);  // node 9 + 1
}

// A click moving the focus into an entry or a check box is reported at
// once with its node; a click on a push button leaves the focus where it
// is, and neither a press on the content nor the bridge's own focus moves
// are reported. On a focused check box Space toggles it natively, and
// Return goes to the toolkit (named by the box's node) for its default button.
TEST_F(BridgeInput, FocusTheUserMovesIntoAControlIsReportedAtOnce) {
    char buf[16] = "";
    jx_gtk_make_field(win, 1, 20, 20, 150, 28, buf, sizeof buf, 0);
    jx_gtk_make_check(win, 2, 20, 60, 120, 24, "Check", 0);
    jx_gtk_make_button(win, 3, 20, 100, 100, 32, "Press");
    ASSERT_TRUE(jxgui::focusWindow(win));
    settleWithAreaClick(250, 200);
    jx_gtk_focus_control(win, 1, 1);
    EXPECT_EQ(jx_gtk_test_has_focus(win, 1), 1);
    ASSERT_TRUE(jxgui::clickAt(win, 2, 10, 12));
    ASSERT_TRUE(pumpUntil([] { return !gFocus.empty(); }));
    EXPECT_EQ(jx_gtk_test_has_focus(win, 2), 1);
    ASSERT_TRUE(jxgui::clickAt(win, 3, 50, 16));
    ASSERT_TRUE(pumpUntil([] { return !gFires.empty(); }));
    EXPECT_EQ(jx_gtk_test_has_focus(win, 2), 1);

    const size_t values = gValues.size();
    ASSERT_TRUE(jxgui::pressKey("space"));
    ASSERT_TRUE(pumpUntil([&] { return gValues.size() > values; }));
    EXPECT_EQ(jx_gtk_get_check(win, 2), 0);  // the click ticked it, Space unticked it
    const int keys = countKind(JX_GTK_EV_KEY_DOWN);
    ASSERT_TRUE(jxgui::pressKey("Return"));
    ASSERT_TRUE(pumpUntil([&] { return countKind(JX_GTK_EV_KEY_DOWN) > keys; }));
    EXPECT_EQ(gDispatch.back().b, 13);
    EXPECT_EQ(gDispatch.back().e, 3);  // node 2 + 1
    EXPECT_EQ(jx_gtk_get_check(win, 2), 0);

    ASSERT_TRUE(jxgui::clickAt(win, 1, 20, 14));
    ASSERT_TRUE(pumpUntil([] { return gFocus.size() == 2; }));
    settleWithAreaClick(250, 200);
    jx_gtk_focus_control(win, 2, 1);
    jx_gtk_focus_control(win, 2, 0);
    jx_gtk_test_take_input();
    ASSERT_EQ(gFocus.size(), 2u);
    EXPECT_EQ(gFocus[0].a, win);
    EXPECT_EQ(gFocus[0].b, 2);
    EXPECT_EQ(gFocus[1].a, win);
    EXPECT_EQ(gFocus[1].b, 1);
    EXPECT_EQ(gFires.size(), 1u);
}

TEST_F(BridgeControls, OnlyAPushButtonCountsAsOne) {
    char buf[8] = "";
    jx_gtk_make_button(win, 1, 0, 0, 60, 24, "b");
    jx_gtk_make_check(win, 2, 0, 30, 60, 24, "c", 0);
    jx_gtk_make_field(win, 3, 0, 60, 60, 24, buf, sizeof buf, 0);
    jx_gtk_make_label(win, 4, 0, 90, 60, 24, "l");
    EXPECT_EQ(jx_gtk_is_push_button(win, 1), 1);
    for (int node : {2, 3, 4, 5, -1}) EXPECT_EQ(jx_gtk_is_push_button(win, node), 0) << node;
    EXPECT_EQ(jx_gtk_is_push_button(win + 1, 1), 0);
}

TEST_F(BridgeControls, FocusMovesBetweenAControlAndTheContent) {
    char buf[8] = "";
    jx_gtk_make_field(win, 1, 0, 0, 100, 24, buf, sizeof buf, 0);
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_surface_point(win, 1, 0, 0, nullptr, nullptr) == 1; }));
    jx_gtk_focus_control(win, 1, 1);
    EXPECT_EQ(jx_gtk_test_has_focus(win, 1), 1);
    jx_gtk_focus_control(win, 1, 0);
    EXPECT_EQ(jx_gtk_test_has_focus(win, 1), 0);
}

// ---- ranges of pairs ----------------------------------------------------------------------------------

TEST_F(BridgeControls, PairsOutOfRangeOrOfClosedWindowsMakeAndChangeNothing) {
    char buf[8] = "";
    const int pairs[][2] = {{0, 0}, {-1, 0}, {64, 0}, {win + 1, 0}, {win, -1}, {win, 4096}, {win, 1 << 20}};
    for (const auto& p : pairs) {
        const int w = p[0], n = p[1];
        jx_gtk_make_button(w, n, 0, 0, 10, 10, "x");
        jx_gtk_make_label(w, n, 0, 0, 10, 10, "x");
        jx_gtk_make_check(w, n, 0, 0, 10, 10, "x", 1);
        jx_gtk_make_radio(w, n, 0, 0, 10, 10, "x", 1, n);
        jx_gtk_make_slider(w, n, 0, 0, 10, 10, 0, 5, 1);
        jx_gtk_make_stepper(w, n, 0, 0, 10, 10, 0, 5, 1, 0, 1);
        jx_gtk_make_progress(w, n, 0, 0, 10, 10, 5);
        jx_gtk_make_popup(w, n, 0, 0, 10, 10);
        jx_gtk_make_segmented(w, n, 0, 0, 10, 10, 2);
        jx_gtk_make_field(w, n, 0, 0, 10, 10, buf, sizeof buf, 0);
        EXPECT_FALSE(jx_gtk_has_control(w, n)) << w << "," << n;
        jx_gtk_set_text(w, n, "y");
        jx_gtk_set_check(w, n, 0);
        jx_gtk_popup_add_item(w, n, "y");
        jx_gtk_popup_select(w, n, 0);
        jx_gtk_seg_select(w, n, 0);
        jx_gtk_update_field(w, n);
        jx_gtk_test_click(w, n);
        EXPECT_EQ(jx_gtk_test_click_later(w, n, 0), 0);
        EXPECT_EQ(jx_gtk_test_native_value(w, n), -9999);
        EXPECT_EQ(jx_gtk_get_check(w, n), -1);
        EXPECT_EQ(jx_gtk_get_align(w, n), -1);
    }
    for (int h : {0, -1, 64, 1000}) {
        jx_gtk_input(h, 1, 1, 0, 5, 5);
        jx_gtk_input(h, 4, 0, 100, 5, 5);
        jx_gtk_post_press(h, 5, 5);
        EXPECT_EQ(jx_gtk_test_pointer_down(), 0);
        EXPECT_TRUE(gDispatch.empty());
        jx_gtk_make_shield(h, 0, 0, 10, 10, 0);
        jx_gtk_raise_shield(h);
        EXPECT_FALSE(jx_gtk_has_shield(h));
    }
    // A second maker call for a node keeps the first control.
    jx_gtk_make_button(win, 5, 0, 0, 40, 20, "first");
    jx_gtk_make_label(win, 5, 0, 0, 40, 20, "second");
    char t[16];
    ASSERT_TRUE(jx_gtk_test_control_text(win, 5, t, sizeof t));
    EXPECT_STREQ(t, "first");
    EXPECT_TRUE(gValues.empty());
    EXPECT_TRUE(gFires.empty());
}

}  // namespace
