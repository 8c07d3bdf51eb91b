// A view's native link over its life, against real GTK 4 under Xvfb: a view
// the program keeps after its window closed reaches nothing of a window
// opened later under the same handle, and the keyboard focus leaves a view
// the program disables, hides or removes for the next view of the key-view
// order, where a real Tab goes on from, or for the window when no view is
// left to take the keys. One process per test case.
//
// Sections: fixture · views kept past their window · the focus of a view that goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "support/FocusLeaves.h"
#include "support/GtkInput.h"
#include "support/GtkWindowTest.h"
#include "support/KeptViews.h"
#include "support/TestText.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/controls/JXSlider.h"
#include "toolkit/controls/JXToolbar.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextView.h"
#include "toolkit/views/JXOutlineView.h"
#include "toolkit/views/JXTableView.h"

using jxgui::pumpUntil;

namespace {

// ---- fixture ------------------------------------------------------------------------------
void ignore(JXControl*) {}

const char* const kRowsB[] = {"b-one", "b-two"};
struct RowsB : Object, JXTableDataSource {
    int32_t numberOfRows(JXTableView*) override { return 2; }
    const char* valueForCell(JXTableView*, int32_t row, int32_t) override { return kRowsB[row]; }
};

class GtkViewLife : public jxgui::GtkWindowTest<JXView> {
protected:
    GtkViewLife() : GtkWindowTest("view life", 360, 300) {}
    void TearDown() override {
        if (other) other->close();
        other = nullptr;
        GtkWindowTest::TearDown();
    }
    // The text a native text view of window w shows, read through the driver.
    static std::string nativeText(int32_t w, int32_t node) {
        int32_t nbytes = 0, nruns = 0;
        gDriver->textViewSize(w, node, &nbytes, &nruns);
        std::string buf(size_t(nbytes) + 1, '\0');
        gDriver->textViewRead(w, node, buf.data(), nbytes + 1, nullptr, 0);
        return std::string(buf.c_str());
    }
    static std::string entryText(int32_t w, int32_t node) {
        char buf[64] = {};
        jx_gtk_test_entry_text(w, node, buf, sizeof buf);
        return buf;
    }
    // The first responder is `v` and its control holds GTK's focus.
    bool focusedOn(JXView* v) {
        return pumpUntil([&] { return window->firstResponder() == v && jx_gtk_test_has_focus(win, v->index()) == 1; });
    }
    Ref<JXWindow> other;
};

// One of each kind of native peer, in one order, so that two windows built
// alike give each kind the same node. The toolbar is drawn by the toolkit on
// this build.
struct Peers {
    Ref<JXTextView> text;
    Ref<JXTextField> field;
    Ref<JXCheckbox> box;
    Ref<JXSlider> slider;
    Ref<JXTableView> table;
    Ref<JXButton> button;
    Ref<JXOutlineView> outline;
    Ref<JXToolbar> toolbar;
    std::vector<JXView*> all() const {
        return {text.get(), field.get(), box.get(), slider.get(), table.get(), button.get(), outline.get(), toolbar.get()};
    }
};

constexpr JXRect kToolbarAt{10, 215, 340, 30};

Peers buildPeers(JXView* root, Object* rows, Object* tree) {
    Peers p;
    p.text = make<JXTextView>();
    root->addSubview(p.text, JXRect{10, 10, 200, 60});
    p.field = make<JXTextField>();
    root->addSubview(p.field, JXRect{10, 80, 200, 28});
    p.box = make<JXCheckbox>();
    p.box->setTitle("Pinned");
    root->addSubview(p.box, JXRect{220, 10, 120, 28});
    p.slider = make<JXSlider>();
    p.slider->setRange(0, 100);
    root->addSubview(p.slider, JXRect{220, 50, 120, 28});
    p.table = make<JXTableView>();
    p.table->addColumn("Rows", 150);
    if (rows) p.table->setDataSource(rows);
    root->addSubview(p.table, JXRect{10, 120, 200, 90});
    p.button = make<JXButton>();
    p.button->setTitle("Go");
    p.button->setAction(JXControl::Action(&ignore));
    root->addSubview(p.button, JXRect{220, 90, 100, 30});
    p.outline = make<JXOutlineView>();
    p.outline->addColumn("Folder", 120);
    p.outline->setOutlineSource(tree);
    root->addSubview(p.outline, JXRect{220, 130, 130, 80});
    p.toolbar = make<JXToolbar>();
    jxtest::fillToolbar(p.toolbar);
    p.toolbar->setAction(JXControl::Action(&ignore));
    root->addSubview(p.toolbar, kToolbarAt);
    return p;
}

// ---- views kept past their window -----------------------------------------------------------------
// Window A with one view of each native kind is closed and the program keeps
// the views; window B opens under A's handle with the same kinds at the same
// nodes. Driving every kept view through its setters (the outline expanded,
// collapsed, reloaded and selected, the toolbar cleared, given other items and
// one selected) changes nothing B's native views or drawn toolbar show and
// nothing of B's views; put into B, a kept text view and a kept outline get
// native views of their own that show their own state, the outline's
// selection among it.
TEST_F(GtkViewLife, AViewKeptPastItsWindowsCloseReachesNothingOfTheNextWindow) {
    Ref<jxtest::ItemTree> tree = jxtest::keptFolders();
    Peers a = buildPeers(root, nullptr, tree);
    a.text->setText(S("document A"));
    pass();
    ASSERT_TRUE(a.text->isNative());
    ASSERT_TRUE(jx_gtk_has_control(win, a.outline->index()));
    window->close();

    other = make<JXWindow>();
    Ref<JXView> rootB = make<JXView>();
    other->open("B", JXRect{0, 0, 360, 300}, rootB);
    app->addWindow(other);
    const int32_t b = other->handle();
    ASSERT_EQ(b, win) << "B must take A's handle for the case to mean anything";
    Ref<RowsB> rows = make<RowsB>();
    Peers p = buildPeers(rootB, rows, tree);
    for (size_t k = 0; k < p.all().size(); ++k) ASSERT_EQ(p.all()[k]->index(), a.all()[k]->index());
    p.text->setText(S("document B"));
    p.field->setText("field B");
    p.slider->setValue(10);
    p.table->reloadData();
    p.outline->reloadData();
    other->displayAll();
    for (JXView* v : p.all())
        if (v != p.toolbar.get()) ASSERT_TRUE(jx_gtk_has_control(b, v->index())) << v->index();
    ASSERT_TRUE(p.text->isNative());
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_table_rows(b, p.table->index()) == 2; }));
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_table_rows(b, p.outline->index()) == 2; }));
    const Ref<JXImage> barBefore = other->snapshot(&kToolbarAt);
    ASSERT_TRUE(barBefore);
    const uint32_t* px = barBefore->pixels();
    const size_t npx = size_t(barBefore->width()) * size_t(barBefore->height());
    ASSERT_FALSE(std::all_of(px, px + npx, [&](uint32_t c) { return c == px[0]; })) << "B's toolbar is not drawn";

    a.text->setText(S("STALE"));
    a.text->insertText(S("+more"));
    a.text->setBackgroundColor(0xFF0000);
    a.text->focus();
    a.field->setText("STALE");
    a.box->setChecked(true);
    a.slider->setValue(90);
    a.table->reloadData();
    jxtest::driveKeptOutlineAndToolbar(a.outline, tree, a.toolbar);
    for (JXView* v : a.all()) {
        v->setFrame(JXRect{300, 250, 20, 20});
        v->setEnabled(false);
        v->setHidden(true);
    }
    other->displayAll();
    for (int i = 0; i < 5; ++i) jx_gtk_pump();

    // B's native views show B's state.
    EXPECT_EQ(nativeText(b, p.text->index()), "document B");
    EXPECT_EQ(entryText(b, p.field->index()), "field B");
    EXPECT_EQ(jx_gtk_get_check(b, p.box->index()), 0);
    EXPECT_EQ(jx_gtk_test_native_value(b, p.slider->index()), 10);
    EXPECT_EQ(jx_gtk_test_table_rows(b, p.table->index()), 2);
    EXPECT_EQ(jx_gtk_test_table_rows(b, p.outline->index()), 2);
    EXPECT_EQ(jx_gtk_test_outline_expanded(b, p.outline->index(), 0), 0);
    EXPECT_EQ(jx_gtk_test_table_selected(b, p.outline->index(), 1), 0);
    char row0[32] = {};
    EXPECT_TRUE(pumpUntil([&] { return jx_gtk_test_row_text(b, p.outline->index(), 0, row0, sizeof row0) == 1; }));
    EXPECT_STREQ(row0, "docs");
    for (JXView* v : p.all()) {
        if (v == p.toolbar.get()) continue;
        SCOPED_TRACE("node " + std::to_string(v->index()));
        EXPECT_EQ(jx_gtk_test_sensitive(b, v->index()), 1);
        EXPECT_EQ(jx_gtk_test_visible(b, v->index()), 1);
    }
    // B's toolbar is drawn as it was.
    const Ref<JXImage> barAfter = other->snapshot(&kToolbarAt);
    ASSERT_TRUE(barAfter);
    ASSERT_EQ(size_t(barAfter->width()) * size_t(barAfter->height()), npx);
    EXPECT_TRUE(std::equal(px, px + npx, barAfter->pixels()));
    // B's views keep theirs; the kept views hold what the program gave them.
    p.text->pull();
    EXPECT_EQ(str(p.text->text().get()), "document B");
    EXPECT_STREQ(p.field->text(), "field B");
    EXPECT_FALSE(p.box->isChecked());
    EXPECT_EQ(p.slider->intValue(), 10);
    EXPECT_EQ(p.outline->visibleCount(), 2);
    EXPECT_FALSE(p.outline->isExpanded(tree->root->children[0].get()));
    EXPECT_EQ(p.outline->selection(), -1);
    EXPECT_EQ(p.toolbar->count(), 2);
    EXPECT_EQ(p.toolbar->selection(), -1);
    EXPECT_FALSE(a.text->isNative());
    const std::string kept = str(a.text->text().get());
    EXPECT_NE(kept.find("STALE"), std::string::npos);
    EXPECT_NE(kept.find("+more"), std::string::npos);
    EXPECT_EQ(a.outline->visibleCount(), 4);  // docs, d1, d2, music
    EXPECT_EQ(a.outline->selection(), 1);
    EXPECT_EQ(a.toolbar->count(), 2);
    EXPECT_EQ(a.toolbar->selection(), 0);

    // Shown again, the kept text view and outline are linked to native views of their own.
    a.text->removeFromSuperview();
    rootB->addSubview(a.text, JXRect{10, 250, 200, 45});
    a.outline->removeFromSuperview();
    rootB->addSubview(a.outline, JXRect{220, 250, 130, 45});
    a.outline->setHidden(false);
    a.outline->setEnabled(true);
    other->displayAll();
    ASSERT_TRUE(a.text->isNative());
    EXPECT_EQ(a.text->nativeWin, b);
    EXPECT_EQ(a.text->nativeNode, a.text->index());
    EXPECT_EQ(nativeText(b, a.text->index()), kept);
    EXPECT_EQ(nativeText(b, p.text->index()), "document B");
    ASSERT_TRUE(jx_gtk_has_control(b, a.outline->index()));
    EXPECT_NE(a.outline->index(), p.outline->index());
    EXPECT_TRUE(pumpUntil([&] { return jx_gtk_test_table_rows(b, a.outline->index()) == 4; }));
    EXPECT_EQ(jx_gtk_test_outline_expanded(b, a.outline->index(), 0), 1);
    EXPECT_EQ(jx_gtk_test_outline_expanded(b, a.outline->index(), 3), 0);
    // What the program selected stays the kept outline's, and shows.
    EXPECT_EQ(a.outline->selection(), 1);
    EXPECT_TRUE(a.outline->isRowSelected(1));
    EXPECT_TRUE(pumpUntil([&] { return jx_gtk_test_table_selected(b, a.outline->index(), 1) == 1; }));
    for (int32_t r : {0, 2, 3}) EXPECT_EQ(jx_gtk_test_table_selected(b, a.outline->index(), r), 0) << r;
    EXPECT_EQ(jx_gtk_test_table_selected(b, p.outline->index(), 1), 0);
    EXPECT_EQ(jx_gtk_test_table_rows(b, p.outline->index()), 2);
    EXPECT_EQ(jx_gtk_test_outline_expanded(b, p.outline->index(), 0), 0);
}

// ---- the focus of a view that goes --------------------------------------------------------------
// A field, then the first responder (a field, a native text view or a
// native push button), then another field. The program disables, hides or
// removes the first responder: the focus is on the next field at once, on
// both sides, and a real Tab takes it on to the first field.
TEST_F(GtkViewLife, TheFocusMovesOnWhenItsViewIsDisabledHiddenOrRemoved) {
    const auto& acts = jxtest::kFocusLeaves;
    struct Kind {
        const char* name;
        std::function<Ref<JXView>()> make;
    };
    const Kind kinds[] = {
        {"field", [] { return Ref<JXView>(make<JXTextField>()); }},
        {"text view", [] { return Ref<JXView>(make<JXTextView>()); }},
        {"push button",
         [] {
             Ref<JXButton> b = make<JXButton>();
             b->setTitle("Go");
             b->setAction(JXControl::Action(&ignore));
             return Ref<JXView>(b);
         }},
    };
    pass();
    ASSERT_TRUE(jxgui::focusWindow(win));
    for (const Kind& kind : kinds) {
        for (const auto& act : acts) {
            SCOPED_TRACE(std::string(act.name) + " the focused " + kind.name);
            Ref<JXTextField> before = add<JXTextField>(JXRect{10, 10, 200, 28});
            Ref<JXView> victim = kind.make();
            root->addSubview(victim, JXRect{10, 50, 200, 60});
            Ref<JXTextField> after = add<JXTextField>(JXRect{10, 130, 200, 28});
            pass();
            ASSERT_TRUE(jx_gtk_has_control(win, victim->index()));
            window->makeFirstResponder(victim);
            ASSERT_TRUE(focusedOn(victim));

            act.apply(victim);
            pass();
            EXPECT_TRUE(focusedOn(after));
            EXPECT_EQ(jx_gtk_test_has_focus(win, victim->index()), 0);
            ASSERT_TRUE(jxgui::pressKey("Tab"));
            EXPECT_TRUE(focusedOn(before));

            // The row's views leave.
            before->removeFromSuperview();
            victim->removeFromSuperview();
            after->removeFromSuperview();
            window->makeFirstResponder(nullptr);
            pass();
            if (HasFailure()) return;
        }
    }
}

// The user clicked into the only view that takes keys (a field or a native
// text view) and typed. The program disables, hides or removes it: the window
// itself takes the keys, on both sides (GTK's focus on the content area), and
// what the user types next changes nothing of it. A field the program then
// puts where the pointer rests takes the user's click there, without the
// pointer moving, and the typing after it.
TEST_F(GtkViewLife, WithNoOtherViewToTakeTheKeysTheWindowTakesThem) {
    const auto& acts = jxtest::kFocusLeaves;
    struct Kind {
        const char* name;
        std::function<Ref<JXView>()> make;
        std::function<std::string(JXView*)> text;
    };
    const Kind kinds[] = {
        {"field", [] { return Ref<JXView>(make<JXTextField>()); },
         [](JXView* v) { return std::string(static_cast<JXTextField*>(v)->text()); }},
        {"text view", [] { return Ref<JXView>(make<JXTextView>()); },
         [](JXView* v) {
             auto* t = static_cast<JXTextView*>(v);
             t->pull();
             return str(t->text().get());
         }},
    };
    const JXRect place{10, 50, 200, 60};
    pass();
    ASSERT_TRUE(jxgui::focusWindow(win));
    for (const Kind& kind : kinds) {
        for (const auto& act : acts) {
            SCOPED_TRACE(std::string(act.name) + " the focused " + kind.name);
            Ref<JXView> victim = kind.make();
            root->addSubview(victim, place);
            pass();
            ASSERT_TRUE(jx_gtk_has_control(win, victim->index()));
            ASSERT_TRUE(jxgui::clickAt(win, victim->index(), 30, 14));
            ASSERT_TRUE(focusedOn(victim));
            ASSERT_TRUE(jxgui::typeText("ab"));
            ASSERT_TRUE(pumpUntil([&] { return kind.text(victim) == "ab"; }));

            act.apply(victim);
            pass();
            EXPECT_EQ(window->firstResponder(), nullptr);
            EXPECT_EQ(jx_gtk_test_has_focus(win, victim->index()), 0);
            EXPECT_EQ(jx_gtk_test_has_focus(win, -1), 1) << "GTK's focus is not on the content area";
            ASSERT_TRUE(jxgui::typeText("zz"));

            // Over the spot the pointer rests on.
            Ref<JXTextField> next = add<JXTextField>(place);
            pass();
            ASSERT_TRUE(jx_gtk_has_control(win, next->index()));
            ASSERT_TRUE(jxgui::clickAt(win, next->index(), 30, 14));
            ASSERT_TRUE(focusedOn(next)) << "the click into the new field gave it no focus";
            ASSERT_TRUE(jxgui::typeText("ok"));
            // Keys reach the window in order: once "ok" is in, "zz" went before it.
            EXPECT_TRUE(pumpUntil([&] { return std::string(next->text()) == "ok"; })) << next->text();
            EXPECT_EQ(kind.text(victim), "ab");

            victim->removeFromSuperview();
            next->removeFromSuperview();
            pass();
            if (HasFailure()) return;
        }
    }
}

}  // namespace
