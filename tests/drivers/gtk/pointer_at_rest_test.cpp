// A window that opens under a pointer that has not moved takes its first
// click (the shared rows of tests/support/PointerContract.h), against real
// GTK 4 under Xvfb with real input (xdotool): the pointer is parked where the
// window's view will be before the window opens, one click lands on the view
// without the pointer moving, and the text typed then reaches it. For a
// native field, a field the toolkit draws itself (past the bridge's native
// ones) and a view that draws itself; several rounds, each with a window of
// its own. One process per test case.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bridge-gtk/jx_gtk.h"
#include "drivers/gtk/JXGtkDriver.h"
#include "support/GtkInput.h"
#include "support/GtkWindowTest.h"
#include "support/PointerContract.h"
#include "support/gui/Pointer.h"

using jxgui::pumpUntil;
using jxtest::RestingRow;
using jxtest::RestingScene;

namespace {

// The scene in a window of its own, its decoy focused.
struct Opened {
    Ref<JXWindow> window;
    std::unique_ptr<RestingScene> scene;
};
Opened openWindow(const RestingRow& row) {
    Opened o;
    o.window = make<JXWindow>();
    Ref<JXView> root = make<JXView>();
    o.window->open(RestingScene::kTitle, RestingScene::kWindow, root);
    gApp->addWindow(o.window);
    o.scene = std::make_unique<RestingScene>(row);
    o.scene->build(root, JX_GTK_NODES);
    o.window->makeFirstResponder(o.scene->decoy);
    return o;
}

class GtkPointerAtRest : public jxgui::GtkWindowTest<JXView>, public ::testing::WithParamInterface<RestingRow> {
protected:
    GtkPointerAtRest() : GtkWindowTest("beneath", 360, 300) {}
};

TEST_P(GtkPointerAtRest, AWindowOpenedUnderAStillPointerTakesItsFirstClickAndTheKeysAfter) {
    const RestingRow& row = GetParam();
    if (!(row.builds & jxtest::onGtk)) GTEST_SKIP() << row.name << ": " << row.whyNot;
    if (row.target == jxtest::RestTarget::drawnField) {
        Opened probe = openWindow(row);
        ASSERT_GE(probe.scene->target->index(), JX_GTK_NODES) << "the field is a native one";
        probe.window->close();
    }
    for (int round = 0; round < jxtest::kRestingRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        // Where the target's middle lies on the screen, learnt from a window
        // opened and closed before.
        int sx = 0, sy = 0;
        const JXPoint at = RestingScene::clickPoint();
        {
            Opened probe = openWindow(row);
            probe.window->displayAll();
            unsigned long xid = 0;
            int x = 0, y = 0;
            ASSERT_TRUE(jxgui::windowPoint(probe.window->handle(), -1, at.x, at.y, &xid, &x, &y));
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
        Opened o = openWindow(row);
        RestingScene& s = *o.scene;
        o.window->displayAll();
        const int w = o.window->handle();
        ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_has_focus(w, s.decoy->index()) == 1; }));
        ASSERT_TRUE(jxgui::pointerOnScreen(&px, &py));
        ASSERT_EQ(px, sx);
        ASSERT_EQ(py, sy);
        // One click where the pointer rests, then the text.
        ASSERT_TRUE(jxgui::press("click 1"));
        ASSERT_TRUE(pumpUntil([&] { return o.window->firstResponder() == s.target.get(); }))
            << "the click did not focus the view under the pointer";
        ASSERT_TRUE(jxgui::typeText(jxtest::kRestingTyped));
        jx_gtk_test_take_input();
        pumpUntil([&] { return s.typed() == jxtest::kRestingTyped; });
        jxtest::expectRestingClickTook(s, o.window->firstResponder());
        o.window->close();
        jx_gtk_pump();
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, GtkPointerAtRest, ::testing::ValuesIn(jxtest::restingRows()),
                         jxtest::restingRowName);

}  // namespace
