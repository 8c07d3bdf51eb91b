// What the user cannot see takes no click and no key, against real GTK 4
// under Xvfb with real clicks and keys (xdotool): a text view of a scroll
// view's document reaching past the scroll view's edge takes no click on
// the window just outside that edge, and a field in a split view's pane
// collapsed to nothing shows nothing over the other pane and takes no
// click, Tab or key, and a control cut by its pane's edge shows and takes
// clicks only inside the pane. One process per test case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "support/KeyContract.h"
#include "support/PointerContract.h"
#include "support/GtkInput.h"
#include "support/GtkWatchdog.h"
#include "support/GtkWindowTest.h"
#include "support/TestText.h"
#include "toolkit/core/JXViewTree.h"

using jxgui::pumpUntil;

namespace {

class GtkClip : public jxgui::GtkWindowTest<JXView> {
protected:
    GtkClip() : GtkWindowTest("clip", 360, 300) {}
    void TearDown() override {
        if (other) other->close();
        other = nullptr;
        GtkWindowTest::TearDown();
    }
    // The first responder of `w` is `v`, whose widget holds GTK's focus.
    static bool focusedOn(JXWindow* w, JXView* v) {
        return pumpUntil([&] { return w->firstResponder() == v && jx_gtk_test_has_focus(w->handle(), v->index()) == 1; },
                         300);
    }
    // Types plain letters, then runs the main loop until GTK handled them.
    static bool typed(const char* text) {
        if (!jxgui::typeText(text)) return false;
        jx_gtk_test_take_input();
        return true;
    }
    Ref<JXWindow> other;  // a window a case opens itself
};

std::string textOf(JXTextView* v) {
    v->pull();
    return str(v->text().get());
}

// A click on the window just outside an edge of a scroll view, over a part
// of a text view of its document that the scroll view clips away (scrolled
// out of sight or past the document's side), does not focus the text view:
// the keys typed after it never land there. A click just inside the edge,
// on the part shown, does.
TEST_F(GtkClip, AClickJustOutsideAScrollViewMissesTheDocumentItClipsAway) {
    for (const jxtest::PastTheEdge& c : jxtest::kPastTheEdge) {
        SCOPED_TRACE(c.name);
        root->removeAllSubviews();
        jxtest::PastTheEdgeScene s(c);
        s.build(root, 28);
        pass();
        ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_surface_point(win, s.scroll->index(), 0, 0, nullptr, nullptr); }));
        s.scroll->scrollTo(c.offset);
        pass();
        ASSERT_TRUE(pumpUntil([&] { return s.scroll->scrollPx() == c.offset; }));
        ASSERT_TRUE(jxgui::focusWindow(win));
        ASSERT_TRUE(window->makeFirstResponder(s.field));
        ASSERT_TRUE(focusedOn(window, s.field));
        ASSERT_TRUE(jxgui::clickAt(win, -1, s.outside.x, s.outside.y));
        ASSERT_TRUE(typed("Beta42"));
        EXPECT_NE(window->firstResponder(), s.hidden.get()) << "the click outside focused the text view";
        EXPECT_EQ(textOf(s.hidden), "") << "keys typed after the click outside reached the text view";
        // The click inside, on the part shown, reaches it: the clicks above did arrive.
        ASSERT_TRUE(jxgui::clickAt(win, -1, s.inside.x, s.inside.y));
        EXPECT_TRUE(focusedOn(window, s.hidden)) << "the click on the text view's shown part did not focus it";
        if (HasFatalFailure()) return;
    }
}

// A field in a split view's pane the program collapses to nothing: no pixel
// of it shows where it lay over the other pane, which shows its own view
// there; a click there reaches that view, not the field; Tab passes it by;
// and the focus it had moves on, so no key typed lands in it.
TEST_F(GtkClip, AFieldInACollapsedPaneShowsNothingAndTakesNoClickTabOrKey) {
    for (const jxtest::CollapsedPane& c : jxtest::kCollapsedPanes) {
        if (!c.collapsed()) continue;
        SCOPED_TRACE(c.name);
        root->removeAllSubviews();
        jxtest::CollapsedPaneScene s(c);
        JXWindow* w = window.get();
        if (c.early) {
            other = make<JXWindow>();
            Ref<JXView> content = make<JXView>();
            s.build(content, 28);
            other->open("collapsed before open", JXRect{0, 0, 340, 280}, content);
            app->addWindow(other);
            w = other.get();
        } else {
            s.build(root, 28);
            pass();
            ASSERT_TRUE(pumpUntil([&] { return jx_gtk_has_control(win, s.gone->index()); }));
            ASSERT_TRUE(jxgui::focusWindow(win));
            ASSERT_TRUE(w->makeFirstResponder(s.gone));
            ASSERT_TRUE(focusedOn(w, s.gone));
            s.collapse();
            w->display();
            EXPECT_EQ(w->firstResponder(), s.next.get()) << "the focus stayed in the collapsed pane";
        }
        const int h = w->handle();
        std::vector<uint32_t> px(size_t(340) * 280);
        auto coverShows = [&] {
            if (!jx_gtk_window_snapshot(h, 0, 0, 340, 280, px.data())) return false;
            for (const JXPoint& p : jxtest::CollapsedPaneScene::probes)
                if (int32_t(px[size_t(p.y) * 340 + size_t(p.x)] & 0xFFFFFF) != jxtest::Cover::kRGB) return false;
            return true;
        };
        EXPECT_TRUE(pumpUntil(coverShows, 300)) << "the collapsed pane's field shows over the other pane";
        ASSERT_TRUE(jxgui::focusWindow(h));
        ASSERT_TRUE(w->makeFirstResponder(s.next));
        ASSERT_TRUE(focusedOn(w, s.next));
        const JXPoint at = jxtest::CollapsedPaneScene::probes[1];
        ASSERT_TRUE(jxgui::clickAt(h, -1, at.x, at.y));
        EXPECT_TRUE(pumpUntil([&] { return s.cover->presses == 1; }, 300)) << "the click never reached the view shown there";
        EXPECT_NE(w->firstResponder(), s.gone.get()) << "the click focused the collapsed field";
        ASSERT_TRUE(jxgui::clickAt(h, s.next->index(), 20, 14));
        ASSERT_TRUE(focusedOn(w, s.next));
        for (int k = 0; k < 2; ++k) {
            ASSERT_TRUE(jxgui::pressKey("Tab"));
            jx_gtk_test_take_input();
            EXPECT_NE(w->firstResponder(), s.gone.get()) << "Tab went to the collapsed field";
        }
        ASSERT_TRUE(typed("Beta42"));
        EXPECT_STREQ(s.gone->text(), "") << "keys reached the collapsed field";
        if (other) other->close();
        other = nullptr;
        if (HasFatalFailure()) return;
    }
}

// A field, table or button in a split view's pane the program narrows (or
// shortens) below it: past the pane's edge the other pane shows, and a click
// there reaches the view shown, not the control; the control's part left in
// the pane still takes a click, and the field the keys typed after it. The
// pane widened again shows the control whole.
TEST_F(GtkClip, AControlCutByItsPanesEdgeShowsAndTakesClicksOnlyInside) {
    for (const jxtest::CollapsedPane& c : jxtest::kCollapsedPanes) {
        if (c.collapsed()) continue;
        SCOPED_TRACE(c.name);
        root->removeAllSubviews();
        jxtest::CollapsedPaneScene s(c);
        JXView* cut = s.cut();
        JXWindow* w = window.get();
        if (c.early) {
            other = make<JXWindow>();
            Ref<JXView> content = make<JXView>();
            s.build(content, 28);
            other->open("cut before open", JXRect{0, 0, 340, 280}, content);
            app->addWindow(other);
            w = other.get();
            ASSERT_TRUE(pumpUntil([&] { return jx_gtk_has_control(w->handle(), cut->index()); }));
        } else {
            s.build(root, 28);
            pass();
            ASSERT_TRUE(pumpUntil([&] { return jx_gtk_has_control(win, cut->index()); }));
            ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_surface_point(win, cut->index(), 0, 0, nullptr, nullptr); }));
            s.collapse();
            w->display();
        }
        const int h = w->handle();
        std::vector<uint32_t> px(size_t(340) * 280);
        int32_t seen = 0;
        auto coverShows = [&] {
            if (!jx_gtk_window_snapshot(h, 0, 0, 340, 280, px.data())) return false;
            for (int k = 0; k < 4; ++k) {
                const JXPoint p = s.shown()[k];
                seen = int32_t(px[size_t(p.y) * 340 + size_t(p.x)] & 0xFFFFFF);
                if (seen != jxtest::Cover::kRGB) return false;
            }
            return true;
        };
        EXPECT_TRUE(pumpUntil(coverShows, 300)) << "the control shows past its pane's edge: 0x" << std::hex << seen;
        ASSERT_TRUE(jxgui::focusWindow(h));
        ASSERT_TRUE(w->makeFirstResponder(s.next));
        ASSERT_TRUE(focusedOn(w, s.next));
        const JXPoint at = s.shown()[1];
        ASSERT_TRUE(jxgui::clickAt(h, -1, at.x, at.y));
        EXPECT_TRUE(pumpUntil([&] { return s.cover->presses == 1; }, 300)) << "the click past the edge never reached the view shown there";
        jx_gtk_test_take_input();
        EXPECT_NE(w->firstResponder(), cut) << "the click past the edge focused the control";
        EXPECT_EQ(s.controls->fired, 0) << "the click past the edge pressed the button";
        EXPECT_EQ(s.table->selectedCount(), 0) << "the click past the edge selected a row";
        // The part inside the pane is the control's.
        const int pressed = s.cover->presses;
        ASSERT_TRUE(jxgui::clickAt(h, -1, s.inside.x, s.inside.y));
        if (c.holds == jxtest::PaneCut::field) {
            EXPECT_TRUE(focusedOn(w, s.gone)) << "the click on the field's part inside did not focus it";
            ASSERT_TRUE(typed("Beta42"));
            EXPECT_TRUE(pumpUntil([&] { return std::string(s.gone->text()) == "Beta42"; }, 300))
                << "the field got \"" << s.gone->text() << "\", the other one \"" << s.next->text() << "\"";
        } else if (c.holds == jxtest::PaneCut::table) {
            EXPECT_TRUE(pumpUntil([&] { return s.table->selectedCount() == 1; }, 300))
                << "the click on the table's part inside selected no row";
        } else {
            EXPECT_TRUE(pumpUntil([&] { return s.controls->fired == 1; }, 300))
                << "the click on the button's part inside did not press it";
        }
        EXPECT_EQ(s.cover->presses, pressed) << "the click inside reached the other pane";
        // Widened again, the pane shows the whole control: where the cover
        // showed, neither the cover nor the bare pane (at its free corner).
        s.split->setDividerPos(300);
        w->display();
        int32_t bare = 0;
        auto wholeShows = [&] {
            if (!jx_gtk_window_snapshot(h, 0, 0, 340, 280, px.data())) return false;
            bare = int32_t(px[size_t(200) * 340 + 5] & 0xFFFFFF);
            for (int k = 0; k < 4; ++k) {
                const JXPoint p = s.shown()[k];
                seen = int32_t(px[size_t(p.y) * 340 + size_t(p.x)] & 0xFFFFFF);
                if (seen == jxtest::Cover::kRGB || seen == bare) return false;
            }
            return true;
        };
        EXPECT_TRUE(pumpUntil(wholeShows, 300)) << "the widened pane still cuts the control: 0x" << std::hex << seen;
        if (other) other->close();
        other = nullptr;
        if (HasFatalFailure()) return;
    }
}

}  // namespace
