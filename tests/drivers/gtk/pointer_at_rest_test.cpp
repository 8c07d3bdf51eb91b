// A window that opens under a pointer that has not moved takes its first
// click, against real GTK 4 under Xvfb with real input (xdotool): the pointer
// is parked where the window's view will be before the window opens, one
// click lands on the view without the pointer moving, and the text typed
// then reaches it. For a native field, a field the toolkit draws itself (past
// the bridge's native ones) and a view that draws itself; several rounds,
// each with a window of its own. One process per test case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "drivers/gtk/JXGtkDriver.h"
#include "support/GtkInput.h"
#include "support/GtkWindowTest.h"
#include "support/gui/Pointer.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/text/JXTextField.h"

using jxgui::pumpUntil;

namespace {

enum class Target { nativeField, drawnField, selfDrawn };

// A view that draws itself and keeps the letters typed into it.
struct LetterPad : JXView {
    std::string typed;
    bool acceptsFirstResponder() override { return true; }
    void drawRect(JXGraphics* g, JXRect) override { g->fillRectRGB(bounds(), 200, 220, 240); }
    void keyDown(JXEvent* e) override {
        if (e->key >= 'a' && e->key <= 'z') typed += char(e->key);
    }
};

constexpr JXRect kDecoy{20, 20, 240, 28};   // the field the program focuses
constexpr JXRect kTarget{20, 80, 240, 60};  // the view the user clicks

struct Opened {
    Ref<JXWindow> window;
    Ref<JXTextField> decoy;
    Ref<JXView> target;
    std::vector<Ref<JXView>> pads;
};

// A window holding a focused field and the target view below it.
Opened openWindow(Target t) {
    Opened o;
    o.window = make<JXWindow>();
    Ref<JXView> root = make<JXView>();
    o.window->open("at rest", JXRect{0, 0, 300, 180}, root);
    gApp->addWindow(o.window);
    o.decoy = make<JXTextField>();
    root->addSubview(o.decoy, kDecoy);
    if (t == Target::drawnField) {
        // Views enough that the field lands past the bridge's native ones.
        while (o.pads.empty() || o.pads.back()->index() < JX_GTK_NODES - 1) {
            Ref<JXView> v = make<JXView>();
            root->addSubview(v, JXRect{0, 0, 1, 1});
            o.pads.push_back(v);
            if (o.pads.size() > size_t(JX_GTK_NODES) + 8) break;
        }
    }
    if (t == Target::selfDrawn) o.target = make<LetterPad>();
    else o.target = make<JXTextField>();
    root->addSubview(o.target, kTarget);
    o.window->makeFirstResponder(o.decoy);
    return o;
}

std::string typedInto(Target t, JXView* v) {
    if (t == Target::selfDrawn) return static_cast<LetterPad*>(v)->typed;
    return static_cast<JXTextField*>(v)->text();
}

class GtkPointerAtRest : public jxgui::GtkWindowTest<JXView>, public ::testing::WithParamInterface<Target> {
protected:
    GtkPointerAtRest() : GtkWindowTest("beneath", 360, 300) {}
};

TEST_P(GtkPointerAtRest, AWindowOpenedUnderAStillPointerTakesItsFirstClickAndTheKeysAfter) {
    const Target t = GetParam();
    if (t == Target::drawnField) {
        Opened probe = openWindow(t);
        ASSERT_GE(probe.target->index(), JX_GTK_NODES) << "the field is a native one";
        probe.window->close();
    }
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        // Where the target's middle lies on the screen, learnt from a window
        // opened and closed before.
        int sx = 0, sy = 0;
        {
            Opened probe = openWindow(t);
            probe.window->displayAll();
            unsigned long xid = 0;
            int x = 0, y = 0;
            ASSERT_TRUE(jxgui::windowPoint(probe.window->handle(), -1, kTarget.x + 30, kTarget.y + kTarget.h / 2, &xid,
                                           &x, &y));
            ASSERT_TRUE(jxgui::screenPoint(xid, x, y, &sx, &sy));
            probe.window->close();
            jx_gtk_pump();
        }
        // The pointer parked there over the window beneath, which has the keys.
        ASSERT_TRUE(jxgui::focusWindow(win));
        int px = -1, py = -1;
        ASSERT_TRUE(jxgui::pointerOnScreen(&px, &py));
        if (px != sx || py != sy) ASSERT_TRUE(jxgui::xdo("mousemove --sync " + std::to_string(sx) + " " + std::to_string(sy)));
        jx_gtk_test_take_input();
        Opened o = openWindow(t);
        o.window->displayAll();
        const int w = o.window->handle();
        ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_has_focus(w, o.decoy->index()) == 1; }));
        ASSERT_TRUE(jxgui::pointerOnScreen(&px, &py));
        ASSERT_EQ(px, sx);
        ASSERT_EQ(py, sy);
        // One click where the pointer rests, then the text.
        ASSERT_TRUE(jxgui::press("click 1"));
        ASSERT_TRUE(pumpUntil([&] { return o.window->firstResponder() == o.target.get(); }))
            << "the click did not focus the view under the pointer";
        ASSERT_TRUE(jxgui::typeText("abc"));
        jx_gtk_test_take_input();
        EXPECT_TRUE(pumpUntil([&] { return typedInto(t, o.target) == "abc"; }))
            << "the view holds \"" << typedInto(t, o.target) << "\"";
        EXPECT_STREQ(o.decoy->text(), "");
        o.window->close();
        jx_gtk_pump();
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, GtkPointerAtRest,
                         ::testing::Values(Target::nativeField, Target::drawnField, Target::selfDrawn),
                         [](const ::testing::TestParamInfo<Target>& i) {
                             switch (i.param) {
                             case Target::nativeField: return std::string("NativeField");
                             case Target::drawnField: return std::string("DrawnField");
                             case Target::selfDrawn: return std::string("SelfDrawn");
                             }
                             return std::string("?");
                         });

}  // namespace
