// What the user cannot see takes no click and no key, on the macOS driver
// against the model of AppKit: a text view of a scroll view's document
// reaching past the scroll view's edge takes no click on the window just
// outside that edge, and a field in a split view's pane collapsed to nothing
// shows nothing over the other pane and takes no click, Tab or key, while
// a control a pane cut short shows and takes clicks only inside it. Clicks
// and keys are AppKit's events, posted to the window and taken by the
// bridge's loop; the picture is the model's display of the window with the
// native views AppKit shows over it. The bridge's state is process-wide, so
// each case runs in a process of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/appkit/JXAppKitDriver.h"
#include "drivers/appkit/jx_ak.h"
#include "support/appkit/AKInteractive.h"
#include "support/KeyContract.h"
#include "support/PointerContract.h"
#include "support/TestText.h"
#include "support/appkit/model/AKModel.h"
#include "support/appkit/model/AKModelViews.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXWindow.h"

extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libobjc.so\n";
}

namespace {

class AKClip : public ::testing::Test {
protected:
    void SetUp() override {
        app = jxtest::akBootInteractive(d);
    }
    void TearDown() override {
        if (other && other->isOpen()) other->close();
        if (window && window->isOpen()) window->close();
        other = window = nullptr;
        gApp = nullptr;
        app = nullptr;
        gDriver = nullptr;
    }
    // Opens a window of w x h showing `content`; answers the model's number for it.
    int32_t open(Ref<JXWindow>& win, JXView* content, int16_t w, int16_t h) {
        win = make<JXWindow>();
        win->open("clip", JXRect{0, 0, w, h}, content);
        app->addWindow(win);
        win->displayAll();
        return ak_model_last_window_number();
    }
    // The bridge's loop takes every event posted so far.
    void pump() { d->pumpMessages(0, make<JXEvent>().get()); }
    // The user types `text` (plain ASCII letters and digits), one key each,
    // into the key window; the bridge's loop takes them.
    void type(const char* text) {
        for (const char* p = text; *p; ++p) {
            const char one[2] = {*p, 0};
            ak_model_post_key(0, 0, one, one);
        }
        pump();
    }
    // The native view AppKit shows at content point p of window `wn` (y
    // down), over the toolkit's own drawing: the farthest visible descendant
    // of the draw view holding p, null where the draw view shows itself (or
    // a shield of the bridge, which draws nothing).
    static void* nativeShownAt(int32_t wn, JXPoint p) {
        void* draw = ak_model_draw_view(wn);
        void* v = ak_model_hit_test(draw, p.x, p.y);
        if (!v || v == draw || std::strcmp(ak_model_text(v, "class"), "JXShield") == 0) return nullptr;
        return v;
    }
    // The class of the native view holding AppKit's keys in window `wn` (a
    // field being edited, not its field editor).
    static std::string keyViewClass(int32_t wn) {
        void* k = ak_model_key_view(wn);
        return k ? ak_model_text(k, "class") : "(none)";
    }

    Ref<JXAppKitDriver> d;
    Ref<JXApplication> app;
    Ref<JXWindow> window, other;
};

// A click on the window just outside an edge of a scroll view, over a part
// of a text view of its document that the scroll view clips away (scrolled
// out of sight or past the document's side), does not focus the text view:
// the keys typed after it never land there. A click just inside the edge, on
// the part shown, does: the clicks above did arrive.
TEST_F(AKClip, AClickJustOutsideAScrollViewMissesTheDocumentItClipsAway) {
    for (const jxtest::PastTheEdge& c : jxtest::kPastTheEdge) {
        SCOPED_TRACE(c.name);
        Ref<JXView> content = make<JXView>();
        jxtest::PastTheEdgeScene s(c);
        const int32_t wn = open(window, content, 360, 300);
        s.build(content, 24);
        window->displayAll();
        s.scroll->scrollTo(c.offset);
        window->displayAll();
        ASSERT_EQ(s.scroll->scrollPx(), c.offset);
        const int32_t h = window->handle();
        ASSERT_TRUE(jx_ak_has_control(h, s.hidden->index())) << "the text view is not native";
        ASSERT_TRUE(window->makeFirstResponder(s.field));
        void* shown = nativeShownAt(wn, s.outside);
        EXPECT_EQ(shown, nullptr) << "a native " << ak_model_text(shown, "class") << " shows outside the scroll view";

        jx_ak_post_click(h, s.outside.x, s.outside.y);
        pump();
        type("Beta42");
        EXPECT_NE(window->firstResponder(), s.hidden.get()) << "the click outside focused the text view";
        EXPECT_EQ(keyViewClass(wn).find("TextView"), std::string::npos) << "AppKit's keys went to the text view";
        EXPECT_EQ(str(s.hidden->text().get()), "") << "keys typed after the click outside reached the text view";

        jx_ak_post_click(h, s.inside.x, s.inside.y);
        pump();
        EXPECT_EQ(window->firstResponder(), s.hidden.get()) << "the click on the text view's shown part did not focus it";
        EXPECT_NE(keyViewClass(wn).find("TextView"), std::string::npos) << "AppKit's keys are with " << keyViewClass(wn);
        // The keys typed now land there: those above had somewhere to go.
        type("ok");
        EXPECT_EQ(str(s.hidden->text().get()), "ok");
        window->close();
        window = nullptr;
        if (HasFatalFailure()) return;
    }
}

// A field in a split view's pane the program collapses to nothing: nothing
// of it shows where it lay over the other pane, which shows its own view
// there; a click there reaches that view, not the field; Tab passes it by;
// and the focus it had moves on, so no key typed lands in it.
TEST_F(AKClip, AFieldInACollapsedPaneShowsNothingAndTakesNoClickTabOrKey) {
    for (const jxtest::CollapsedPane& c : jxtest::kCollapsedPanes) {
        if (!c.collapsed()) continue;  // a pane cut short keeps the focus: its own case
        SCOPED_TRACE(c.name);
        Ref<JXView> content = make<JXView>();
        jxtest::CollapsedPaneScene s(c);
        int32_t wn = 0;
        if (c.early) {
            s.build(content, 24);
            wn = open(window, content, 340, 280);
        } else {
            wn = open(window, content, 340, 280);
            s.build(content, 24);
            window->displayAll();
            ASSERT_TRUE(jx_ak_has_control(window->handle(), s.gone->index()));
            ASSERT_TRUE(window->makeFirstResponder(s.gone));
            ASSERT_STREQ(keyViewClass(wn).c_str(), "NSTextField");
            s.collapse();
            window->display();
            EXPECT_EQ(window->firstResponder(), s.next.get()) << "the focus stayed in the collapsed pane";
        }
        const int32_t h = window->handle();
        void* gone = ak_model_control_with_tag(wn, JX_AK_TAG(h, s.gone->index()));
        void* next = ak_model_control_with_tag(wn, JX_AK_TAG(h, s.next->index()));
        ASSERT_NE(next, nullptr);
        EXPECT_NE(ak_model_key_view(wn), gone) << "AppKit's keys stayed with the collapsed field";

        // The picture: the cover's colour at every probe, no native view over it.
        std::vector<uint32_t> px(size_t(340) * 280);
        ASSERT_EQ(jx_ak_window_snapshot(h, 0, 0, 340, 280, px.data()), 1);
        for (const JXPoint& p : jxtest::CollapsedPaneScene::probes) {
            SCOPED_TRACE(testing::Message() << "at (" << p.x << ", " << p.y << ")");
            void* shown = nativeShownAt(wn, p);
            EXPECT_EQ(shown, nullptr) << "a native " << ak_model_text(shown, "class") << " shows over the other pane"
                                      << (shown == gone ? ": the collapsed field" : "");
            EXPECT_EQ(int32_t(px[size_t(p.y) * 340 + size_t(p.x)] & 0xFFFFFF), jxtest::Cover::kRGB);
        }

        // A click where the field lay reaches the view shown there.
        ASSERT_TRUE(window->makeFirstResponder(s.next));
        const JXPoint at = jxtest::CollapsedPaneScene::probes[1];
        jx_ak_post_click(h, at.x, at.y);
        pump();
        EXPECT_EQ(s.cover->presses, 1) << "the click never reached the view shown there";
        EXPECT_NE(window->firstResponder(), s.gone.get()) << "the click focused the collapsed field";
        EXPECT_NE(ak_model_key_view(wn), gone) << "the click gave AppKit's keys to the collapsed field";

        // Tab from the field shown passes the collapsed one by.
        const JXRect nf = s.next->absoluteFrame();
        jx_ak_post_click(h, nf.x + 20, nf.y + 12);
        pump();
        ASSERT_EQ(window->firstResponder(), s.next.get()) << "the click on the field shown did not focus it";
        for (int k = 0; k < 2; ++k) {
            ak_model_post_key(0, 0, "\t", "\t");
            pump();
            EXPECT_NE(window->firstResponder(), s.gone.get()) << "Tab went to the collapsed field";
            EXPECT_NE(ak_model_key_view(wn), gone) << "Tab gave AppKit's keys to the collapsed field";
        }

        // The keys typed go to the field AppKit edits, never to the collapsed one.
        type("Beta42");
        EXPECT_EQ(std::string(s.next->text()) + s.gone->text(), "Beta42")
            << "the field got \"" << s.next->text() << "\", the collapsed one \"" << s.gone->text() << "\"";
        EXPECT_STREQ(s.gone->text(), "") << "keys reached the collapsed field";
        window->close();
        window = nullptr;
        if (HasFatalFailure()) return;
    }
}

// A control the program leaves in a pane cut short (the divider moved across
// it): past the pane's edge no native view shows and the other pane's view
// is seen and takes the click, which neither focuses the control, presses
// it nor selects a row; on the part left inside the pane the click reaches
// the control (a field then takes the keys typed); widened again, the pane
// shows the control whole.
TEST_F(AKClip, AControlCutByItsPanesEdgeShowsAndTakesClicksOnlyInside) {
    for (const jxtest::CollapsedPane& c : jxtest::kCollapsedPanes) {
        if (c.collapsed()) continue;  // their own case above
        SCOPED_TRACE(c.name);
        Ref<JXView> content = make<JXView>();
        jxtest::CollapsedPaneScene s(c);
        JXView* cut = s.cut();
        int32_t wn = 0;
        if (c.early) {
            s.build(content, 24);
            wn = open(window, content, 340, 280);
        } else {
            wn = open(window, content, 340, 280);
            s.build(content, 24);
            window->displayAll();
            ASSERT_TRUE(jx_ak_has_control(window->handle(), cut->index()));
            s.collapse();
            window->display();
        }
        const int32_t h = window->handle();
        ASSERT_TRUE(jx_ak_has_control(h, cut->index())) << "the control is not native";
        void* native = ak_model_control_with_tag(wn, JX_AK_TAG(h, cut->index()));
        std::vector<uint32_t> px(size_t(340) * 280);
        ASSERT_EQ(jx_ak_window_snapshot(h, 0, 0, 340, 280, px.data()), 1);
        for (int k = 0; k < 4; ++k) {
            const JXPoint p = s.shown()[k];
            SCOPED_TRACE(testing::Message() << "past the edge at (" << p.x << ", " << p.y << ")");
            void* shown = nativeShownAt(wn, p);
            EXPECT_EQ(shown, nullptr) << "a native " << ak_model_text(shown, "class") << " shows past the pane's edge"
                                      << (shown == native ? ": the cut control" : "");
            EXPECT_EQ(int32_t(px[size_t(p.y) * 340 + size_t(p.x)] & 0xFFFFFF), jxtest::Cover::kRGB)
                << "the control shows past the pane's edge";
        }

        // A click past the edge reaches the view shown there.
        ASSERT_TRUE(window->makeFirstResponder(s.next));
        const JXPoint at = s.shown()[1];
        jx_ak_post_click(h, at.x, at.y);
        pump();
        EXPECT_EQ(s.cover->presses, 1) << "the click past the edge never reached the view shown there";
        EXPECT_NE(window->firstResponder(), cut) << "the click past the edge focused the control";
        EXPECT_EQ(s.controls->fired, 0) << "the click past the edge pressed the button";
        EXPECT_EQ(s.table->selectedCount(), 0) << "the click past the edge selected a row";

        // The part inside the pane is the control's.
        const int pressed = s.cover->presses;
        jx_ak_post_click(h, s.inside.x, s.inside.y);
        pump();
        if (c.holds == jxtest::PaneCut::field) {
            EXPECT_EQ(window->firstResponder(), s.gone.get()) << "the click on the field's part inside did not focus it";
            EXPECT_STREQ(keyViewClass(wn).c_str(), "NSTextField");
            type("Beta42");
            EXPECT_STREQ(s.gone->text(), "Beta42") << "the other field got \"" << s.next->text() << "\"";
        } else if (c.holds == jxtest::PaneCut::table) {
            EXPECT_EQ(s.table->selectedCount(), 1) << "the click on the table's part inside selected no row";
        } else {
            EXPECT_EQ(s.controls->fired, 1) << "the click on the button's part inside did not press it";
        }
        EXPECT_EQ(s.cover->presses, pressed) << "the click inside reached the other pane";

        // Widened again, the pane shows the whole control where the cover showed.
        s.split->setDividerPos(300);
        window->display();
        ASSERT_EQ(jx_ak_window_snapshot(h, 0, 0, 340, 280, px.data()), 1);
        for (int k = 0; k < 4; ++k) {
            const JXPoint p = s.shown()[k];
            SCOPED_TRACE(testing::Message() << "widened, at (" << p.x << ", " << p.y << ")");
            EXPECT_NE(nativeShownAt(wn, p), nullptr) << "the widened pane still cuts the control";
            EXPECT_NE(int32_t(px[size_t(p.y) * 340 + size_t(p.x)] & 0xFFFFFF), jxtest::Cover::kRGB)
                << "the widened pane still shows the other pane over the control";
        }
        window->close();
        window = nullptr;
        if (HasFatalFailure()) return;
    }
}

}  // namespace
