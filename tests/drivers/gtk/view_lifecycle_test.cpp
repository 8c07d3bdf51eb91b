// A view's native link over its life, against real GTK 4 under Xvfb: a view
// the program keeps after its window closed reaches nothing of a window
// opened later under the same handle, and the keyboard focus leaves a view
// the program disables, hides or removes for the next view of the key-view
// order, where a real Tab goes on from, or for the window when no view is
// left to take the keys. One process per test case.
//
// Sections: fixture · views kept past their window · the focus of a view that goes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "support/GtkInput.h"
#include "support/GtkWindowTest.h"
#include "support/TestText.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/controls/JXSlider.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextView.h"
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
// alike give each kind the same node.
struct Peers {
    Ref<JXTextView> text;
    Ref<JXTextField> field;
    Ref<JXCheckbox> box;
    Ref<JXSlider> slider;
    Ref<JXTableView> table;
    Ref<JXButton> button;
    std::vector<JXView*> all() const {
        return {text.get(), field.get(), box.get(), slider.get(), table.get(), button.get()};
    }
};

Peers buildPeers(JXView* root, Object* rows) {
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
    return p;
}

// ---- views kept past their window -----------------------------------------------------------------
// Window A with one view of each native kind is closed and the program keeps
// the views; window B opens under A's handle with the same kinds at the same
// nodes. Driving every kept view through its setters changes nothing B's
// native views show and nothing of B's views; put into B, a kept text view
// gets a native view of its own that shows its own text.
TEST_F(GtkViewLife, AViewKeptPastItsWindowsCloseReachesNothingOfTheNextWindow) {
    Peers a = buildPeers(root, nullptr);
    a.text->setText(S("document A"));
    pass();
    ASSERT_TRUE(a.text->isNative());
    window->close();

    other = make<JXWindow>();
    Ref<JXView> rootB = make<JXView>();
    other->open("B", JXRect{0, 0, 360, 300}, rootB);
    app->addWindow(other);
    const int32_t b = other->handle();
    ASSERT_EQ(b, win) << "B must take A's handle for the case to mean anything";
    Ref<RowsB> rows = make<RowsB>();
    Peers p = buildPeers(rootB, rows);
    for (size_t k = 0; k < p.all().size(); ++k) ASSERT_EQ(p.all()[k]->index(), a.all()[k]->index());
    p.text->setText(S("document B"));
    p.field->setText("field B");
    p.slider->setValue(10);
    p.table->reloadData();
    other->displayAll();
    for (JXView* v : p.all()) ASSERT_TRUE(jx_gtk_has_control(b, v->index())) << v->index();
    ASSERT_TRUE(p.text->isNative());
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_table_rows(b, p.table->index()) == 2; }));

    a.text->setText(S("STALE"));
    a.text->insertText(S("+more"));
    a.text->setBackgroundColor(0xFF0000);
    a.text->focus();
    a.field->setText("STALE");
    a.box->setChecked(true);
    a.slider->setValue(90);
    a.table->reloadData();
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
    for (JXView* v : p.all()) {
        SCOPED_TRACE("node " + std::to_string(v->index()));
        EXPECT_EQ(jx_gtk_test_sensitive(b, v->index()), 1);
        EXPECT_EQ(jx_gtk_test_visible(b, v->index()), 1);
    }
    // B's views keep theirs; the kept views hold what the program gave them.
    p.text->pull();
    EXPECT_EQ(str(p.text->text().get()), "document B");
    EXPECT_STREQ(p.field->text(), "field B");
    EXPECT_FALSE(p.box->isChecked());
    EXPECT_EQ(p.slider->intValue(), 10);
    EXPECT_FALSE(a.text->isNative());
    const std::string kept = str(a.text->text().get());
    EXPECT_NE(kept.find("STALE"), std::string::npos);
    EXPECT_NE(kept.find("+more"), std::string::npos);

    // Shown again, the kept text view is linked to a native view of its own.
    a.text->removeFromSuperview();
    rootB->addSubview(a.text, JXRect{10, 220, 200, 60});
    other->displayAll();
    ASSERT_TRUE(a.text->isNative());
    EXPECT_EQ(a.text->nativeWin, b);
    EXPECT_EQ(a.text->nativeNode, a.text->index());
    EXPECT_EQ(nativeText(b, a.text->index()), kept);
    EXPECT_EQ(nativeText(b, p.text->index()), "document B");
}

// ---- the focus of a view that goes --------------------------------------------------------------
// A field, then the first responder (a field, a native text view or a
// native push button), then another field. The program disables, hides or
// removes the first responder: the focus is on the next field at once, on
// both sides, and a real Tab takes it on to the first field.
TEST_F(GtkViewLife, TheFocusMovesOnWhenItsViewIsDisabledHiddenOrRemoved) {
    struct Act {
        const char* name;
        std::function<void(JXView*)> apply;
    };
    const Act acts[] = {
        {"disable", [](JXView* v) { v->setEnabled(false); }},
        {"hide", [](JXView* v) { v->setHidden(true); }},
        {"remove", [](JXView* v) { v->removeFromSuperview(); }},
    };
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
        for (const Act& act : acts) {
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
    struct Act {
        const char* name;
        std::function<void(JXView*)> apply;
    };
    const Act acts[] = {
        {"disable", [](JXView* v) { v->setEnabled(false); }},
        {"hide", [](JXView* v) { v->setHidden(true); }},
        {"remove", [](JXView* v) { v->removeFromSuperview(); }},
    };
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
        for (const Act& act : acts) {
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
