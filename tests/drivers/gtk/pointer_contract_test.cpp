// The pointer contract inside a scroll view (tests/support/PointerContract.h)
// against real GTK 4 under Xvfb with real input (xdotool): a native table or
// outline moves with its scrolled document, cut to the view, and the field
// now where it was takes the click and the typing; an OpenGL view's pixels
// move with the document the program or the wheel scrolled; a wheel notch in the
// middle of a drag moves the drag with the document; after wheel notches
// either way, or a drag of the native bar's thumb, the program reads the
// offset the document shows and a press lands on the pixel pressed. What
// shows is read from the window's snapshot. A press, its drag and release
// and a wheel notch carry the modifiers held, and a middle press reaches no
// view; a table's delegate hears each selection the user makes once, the
// native table and the toolkit-drawn one. One process per case.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "drivers/gtk/JXGtkDriver.h"
#include "support/GtkInput.h"
#include "support/GtkWindowTest.h"
#include "support/PointerContract.h"
#include "support/TableSelectionContract.h"
#include "support/gui/Pointer.h"

using jxgui::pumpUntil;
using jxtest::ContractCanvas;
using jxtest::PointerAct;
using jxtest::PointerRow;
using jxtest::PointerScene;

namespace {

class GtkPointerContract : public jxgui::GtkWindowTest<>, public ::testing::WithParamInterface<PointerRow> {
protected:
    GtkPointerContract() : GtkWindowTest("pointer contract", 320, 300) {}
    void TearDown() override {
        scene.reset();
        GtkWindowTest::TearDown();
    }

    // The scene, shown and scrolled by the program to its first offset.
    void show() {
        scene = std::make_unique<PointerScene>(GetParam());
        scene->build(root.get());
        pass();
        JXScrollView* sv = scene->scroll.get();
        ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_surface_point(win, sv->index(), 0, 0, nullptr, nullptr); }));
        // The GL view draws its frame before the document scrolls.
        if (scene->gl) ASSERT_TRUE(scene->paintGL()) << "no GL for the GL view";
        sv->scrollTo(scene->firstOffset());
        pass();
        ASSERT_TRUE(pumpUntil([&] { return sv->scrollPx() == scene->firstOffset(); }));
        ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_xid(win) != 0; }));
        ASSERT_TRUE(jxgui::focusWindow(win));
    }

    std::vector<uint32_t> snapshot() {
        std::vector<uint32_t> px(size_t(320) * 300);
        if (!jx_gtk_window_snapshot(win, 0, 0, 320, 300, px.data())) px.clear();
        return px;
    }
    static int at(const std::vector<uint32_t>& px, JXPoint p) {
        return px.empty() ? -1 : int(px[size_t(p.y) * 320 + size_t(p.x)] & 0xFFFFFF);
    }

    // Where each marker shows in the window, once every one shows exactly
    // once; the document's offset they show at.
    bool findMarks(JXPoint shown[ContractCanvas::kMarks], int32_t* offset) {
        const ContractCanvas& c = *scene->canvas;
        return pumpUntil([&] {
            const std::vector<uint32_t> px = snapshot();
            if (px.empty()) return false;
            if (!ContractCanvas::findMarks(px, 320, 300, shown)) return false;
            // The canvas fills the document from its top left.
            *offset = c.at[0].y - (shown[0].y - PointerScene::kScroll.y);
            for (int k = 0; k < ContractCanvas::kMarks; ++k)
                if (shown[k].x != PointerScene::kScroll.x + c.at[k].x ||
                    c.at[k].y - (shown[k].y - PointerScene::kScroll.y) != *offset)
                    return false;
            return true;
        });
    }

    // Where window point p lies in the X window, from the content's origin
    // there: (0, 0) converts exactly either way.
    void xPointOf(JXPoint p, unsigned long* xid, int* X, int* Y) {
        int ox = 0, oy = 0;
        ASSERT_TRUE(jxgui::windowPoint(win, -1, 0, 0, xid, &ox, &oy));
        *X = ox + p.x;
        *Y = oy + p.y;
    }

    // One wheel notch over the document (+ down), handled once the offset moved.
    void notch(int dir) {
        const int32_t before = scene->scroll->scrollPx();
        ASSERT_TRUE(jxgui::press(dir > 0 ? "click 5" : "click 4"));
        ASSERT_TRUE(pumpUntil([&] { return scene->scroll->scrollPx() != before; })) << "the wheel did not scroll";
    }

    // The user drags the native bar's thumb (at the top of its track, the
    // document at 0) 33 pixels down, handled once the offset moved. GTK's
    // track then leaves the document at a fraction past a half (335.66 or
    // 337.59 as the overlay bar's width settles), so a rounded offset would
    // be a pixel below the one shown.
    void dragTheBar() {
        using S = PointerScene;
        const JXPoint thumb{int16_t(S::kScroll.x + S::kScroll.w - 4), int16_t(S::kScroll.y + 8)};
        const int hidden = at(snapshot(), thumb);
        // GTK's overlay bar shows once the pointer comes near the view's edge.
        unsigned long xid = 0;
        int X = 0, Y = 0;
        xPointOf(JXPoint{int16_t(thumb.x - 26), thumb.y}, &xid, &X, &Y);
        ASSERT_TRUE(jxgui::movePointer(xid, X, Y));
        xPointOf(thumb, &xid, &X, &Y);
        ASSERT_TRUE(jxgui::movePointer(xid, X, Y));
        ASSERT_TRUE(pumpUntil([&] { return at(snapshot(), thumb) != hidden; })) << "the bar never showed";
        const int32_t before = scene->scroll->scrollPx();
        ASSERT_TRUE(jxgui::mouseDown());
        const bool moved = jxgui::movePointer(xid, X, Y + 16) && jxgui::movePointer(xid, X, Y + 33);
        ASSERT_TRUE(jxgui::xdo("mouseup 1"));
        ASSERT_TRUE(moved);
        ASSERT_TRUE(pumpUntil([&] { return scene->scroll->scrollPx() != before && jx_gtk_test_pointer_down() == 0; }))
            << "the thumb's drag did not scroll";
    }

    std::unique_ptr<PointerScene> scene;
};

TEST_P(GtkPointerContract, ThePixelPressedIsThePixelHeard) {
    const PointerRow& row = GetParam();
    show();
    if (HasFatalFailure()) return;
    unsigned long xid = 0;
    int X = 0, Y = 0;

    if (row.act == PointerAct::glInScrolledDocument) {
        using S = PointerScene;
        if (row.wheel) {
            xPointOf(JXPoint{int16_t(S::kScroll.x + 240), int16_t(S::kScroll.y + 100)}, &xid, &X, &Y);
            ASSERT_TRUE(jxgui::movePointer(xid, X, Y));
            for (int n = 0; n < 10 && scene->scroll->scrollPx() < S::kGLWheelLeast; ++n) {
                notch(1);
                if (HasFatalFailure()) return;
            }
        }
        jxtest::GLSeen seen;
        seen.offset = scene->scroll->scrollPx();
        const JXPoint strip{25, 25};
        const JXPoint ground{int16_t(S::kScroll.x + 230), int16_t(S::kScroll.y + 30)};
        ASSERT_TRUE(pumpUntil([&] {
            const std::vector<uint32_t> px = snapshot();
            return at(px, strip) == int(S::kAbove) && at(px, ground) == int(S::kGround);
        }));
        // What shows once the document shows at its offset, or what showed
        // when the wait ran out.
        std::vector<uint32_t> px;
        pumpUntil([&] {
            px = snapshot();
            return at(px, S::swatchPoint(seen.offset)) == int(S::kSwatch) &&
                   at(px, S::glRowPoint(1, seen.offset)) == int(S::kGLBand);
        }, 500);
        for (int k = 0; k < 2; ++k) seen.glRow[k] = at(px, S::glRowPoint(k, seen.offset));
        seen.swatch = at(px, S::swatchPoint(seen.offset));
        seen.above = at(px, S::abovePoint());
        seen.beyond = at(px, S::beyondPoint());
        xPointOf(S::fieldPoint(seen.offset), &xid, &X, &Y);
        ASSERT_TRUE(jxgui::movePointer(xid, X, Y));
        ASSERT_TRUE(jxgui::press("click 1"));
        ASSERT_TRUE(jxgui::typeText("hello"));
        pumpUntil([&] { return std::string(scene->field->text()) == "hello"; }, 300);
        seen.fieldText = scene->field->text();
        jxtest::expectGLMovedWithDocument(*scene, seen);
        return;
    }

    if (row.act == PointerAct::nativeInScrolledDocument) {
        // Once the window drew the document scrolled: the strip beside the
        // table's column and the ground right of the table show.
        const JXPoint strip{25, 25};
        const JXPoint ground{int16_t(PointerScene::kScroll.x + 230), int16_t(PointerScene::kScroll.y + 30)};
        ASSERT_TRUE(pumpUntil([&] {
            const std::vector<uint32_t> px = snapshot();
            return at(px, strip) == int(PointerScene::kAbove) && at(px, ground) == int(PointerScene::kGround);
        }));
        jxtest::NativeSeen seen;
        const std::vector<uint32_t> px = snapshot();
        seen.swatch = at(px, PointerScene::swatchPoint());
        seen.above = at(px, PointerScene::abovePoint());
        seen.tableTail = at(px, PointerScene::tableTailPoint());
        xPointOf(PointerScene::fieldPoint(), &xid, &X, &Y);
        ASSERT_TRUE(jxgui::movePointer(xid, X, Y));
        ASSERT_TRUE(jxgui::press("click 1"));
        ASSERT_TRUE(jxgui::typeText("hello"));
        pumpUntil([&] { return std::string(scene->field->text()) == "hello"; }, 300);
        seen.fieldText = scene->field->text();
        seen.selectedRows = scene->table->selectedCount();
        jxtest::expectNativeMovedWithDocument(*scene, seen);
        return;
    }

    ContractCanvas& c = *scene->canvas;
    JXPoint shown[ContractCanvas::kMarks];
    int32_t offset = -1;
    // The pointer over the document, away from where the markers show.
    xPointOf(JXPoint{int16_t(PointerScene::kScroll.x + 200), int16_t(PointerScene::kScroll.y + 160)}, &xid, &X, &Y);
    ASSERT_TRUE(jxgui::movePointer(xid, X, Y));

    if (row.act == PointerAct::wheelDuringDrag) {
        c.markFrom(scene->firstOffset());
        pass();
        ASSERT_TRUE(findMarks(shown, &offset)) << "the markers never showed once each";
        ASSERT_EQ(offset, scene->firstOffset());
        int X1 = 0, Y1 = 0;
        xPointOf(shown[0], &xid, &X, &Y);
        xPointOf(shown[1], &xid, &X1, &Y1);
        if (HasFatalFailure()) return;
        scene->spy->heard.clear();
        // Press, a step onto marker 1, a wheel notch down, a step one pixel
        // right, the release there: nothing pumped until the button is up.
        ASSERT_TRUE(jxgui::movePointer(xid, X, Y));
        ASSERT_TRUE(jxgui::mouseDown());
        ASSERT_TRUE(jxgui::movePointer(xid, X1, Y1));
        ASSERT_TRUE(jxgui::xdo("click 5"));
        ASSERT_TRUE(jxgui::movePointer(xid, X1 + 1, Y1));
        ASSERT_TRUE(jxgui::xdo("mouseup 1"));
        ASSERT_TRUE(pumpUntil([&] { return c.count(7) == 1 && jx_gtk_test_pointer_down() == 0; }))
            << ::testing::PrintToString(c.hits);
        const JXPoint m0 = c.at[0], m1 = c.at[1];
        // The markers where the document shows them now.
        ASSERT_TRUE(findMarks(shown, &offset)) << "the markers never showed once each";
        const int d = offset - scene->firstOffset();
        ASSERT_GT(d, 0) << "the wheel did not scroll during the drag";
        jxtest::expectUserScrollReported(*scene, offset);
        jxtest::expectDragFollowedTheDocument(c, m0, m1, d);
        return;
    }

    scene->spy->heard.clear();
    if (row.act == PointerAct::barDragged) {
        dragTheBar();
        if (HasFatalFailure()) return;
    } else {
        ASSERT_EQ(row.act, PointerAct::wheelNotches);
        for (int n : row.notches) {
            notch(n);
            if (HasFatalFailure()) return;
        }
    }
    c.markFrom(scene->scroll->scrollOffset());
    pass();
    ASSERT_TRUE(findMarks(shown, &offset)) << "the markers never showed once each";
    jxtest::expectUserScrollReported(*scene, offset);
    c.hits.clear();
    xPointOf(shown[0], &xid, &X, &Y);
    ASSERT_TRUE(jxgui::movePointer(xid, X, Y));
    ASSERT_TRUE(jxgui::press("click 1"));
    ASSERT_TRUE(pumpUntil([&] { return c.count(7) == 1; })) << ::testing::PrintToString(c.hits);
    jxtest::expectCanvasHeard(c, 1, c.at[0]);
    xPointOf(shown[2], &xid, &X, &Y);
    ASSERT_TRUE(jxgui::movePointer(xid, X, Y));
    ASSERT_TRUE(jxgui::press("click 3"));
    ASSERT_TRUE(pumpUntil([&] { return c.count(3) == 1; })) << ::testing::PrintToString(c.hits);
    jxtest::expectCanvasHeard(c, 3, c.at[2]);
}

INSTANTIATE_TEST_SUITE_P(Rows, GtkPointerContract, ::testing::ValuesIn(jxtest::pointerRowsFor(jxtest::onGtk)),
                         jxtest::pointerRowName);

// ---- what a press carries -------------------------------------------------------------------------
// xdotool holds the row's modifier keys (released however the case ends),
// presses, drags or turns the wheel over the pad, and GTK handles it all
// before the checks; a middle act is followed by a plain left click.
struct HeldKeys {
    std::vector<std::string> keys;
    bool hold(uint16_t m) {
        if (m & JX_MOD_CTRL) keys.push_back("ctrl");
        if (m & JX_MOD_SHIFT) keys.push_back("shift");
        for (const std::string& k : keys)
            if (!jxgui::xdo("keydown " + k)) return false;
        return true;
    }
    void release() {
        for (const std::string& k : keys) jxgui::xdo("keyup " + k);
        keys.clear();
    }
    ~HeldKeys() { release(); }
};

class GtkPressCarries : public jxgui::GtkWindowTest<>, public ::testing::WithParamInterface<jxtest::PressRow> {
protected:
    GtkPressCarries() : GtkWindowTest("press carries", 320, 300) {}
};

TEST_P(GtkPressCarries, TheViewHearsTheButtonAndTheModifiersHeld) {
    using jxtest::PressAct;
    using jxtest::PressButton;
    using jxtest::PressScene;
    const jxtest::PressRow& row = GetParam();
    if (!(row.builds & jxtest::onGtk)) GTEST_SKIP() << row.name << ": " << row.whyNot;
    PressScene s(row);
    s.build(root.get());
    pass();
    ASSERT_TRUE(jxgui::focusWindow(win));
    unsigned long xid = 0;
    int X = 0, Y = 0, X1 = 0, Y1 = 0;
    ASSERT_TRUE(jxgui::windowPoint(win, -1, PressScene::pressPoint().x, PressScene::pressPoint().y, &xid, &X, &Y));
    ASSERT_TRUE(jxgui::windowPoint(win, -1, PressScene::dragPoint().x, PressScene::dragPoint().y, &xid, &X1, &Y1));
    ASSERT_TRUE(jxgui::movePointer(xid, X, Y));
    const std::string button = row.button == PressButton::middle ? "2" : row.button == PressButton::right ? "3" : "1";
    HeldKeys held;
    ASSERT_TRUE(held.hold(row.modifiers));
    if (row.act == PressAct::click) {
        ASSERT_TRUE(jxgui::press("click " + button));
    } else if (row.act == PressAct::wheel) {
        ASSERT_TRUE(jxgui::press("click 5"));
    } else {
        // Nothing pumped until the button is up: the drag arrives whole.
        ASSERT_TRUE(jxgui::press("mousedown " + button, false));
        const bool moved = jxgui::movePointer(xid, X1, Y1);
        ASSERT_TRUE(jxgui::xdo("mouseup " + button));
        ASSERT_TRUE(moved);
    }
    held.release();
    if (row.button == PressButton::middle) ASSERT_TRUE(jxgui::press("click 1"));
    ASSERT_TRUE(pumpUntil([&] { return s.done() && jx_gtk_test_pointer_down() == 0; }))
        << ::testing::PrintToString(s.pad->heard);
    jx_gtk_test_take_input();
    jxtest::expectPressCarried(s);
}

INSTANTIATE_TEST_SUITE_P(Rows, GtkPressCarries, ::testing::ValuesIn(jxtest::pressRows()), jxtest::pressRowName);

// ---- a table's selection reports ----------------------------------------------------------------
class GtkTableSelection : public jxgui::GtkWindowTest<>,
                          public ::testing::WithParamInterface<jxtest::TableSelectionRow> {
protected:
    GtkTableSelection() : GtkWindowTest("table selection", 320, 300) {}

    // Where the middle of a data row shows, in the window's content.
    bool rowPoint(int32_t row, int* x, int* y) {
        JXTableView* t = scene->table.get();
        if (scene->row.shown == jxtest::TableShown::native)
            return pumpUntil([&] { return jx_gtk_test_row_point(win, t->index(), row, x, y) != 0; });
        // The toolkit's rows: the window lines the table maps to the row.
        JXPoint at{};
        if (!jxtest::rowMiddleInWindow(t, row, &at)) return false;
        *x = at.x;
        *y = at.y;
        return true;
    }
    // One step of the user's, handled whole by GTK before this returns.
    void step(const jxtest::TableStep& st) {
        using jxtest::Gesture;
        if (st.gesture == Gesture::down) {
            ASSERT_TRUE(jxgui::pressKey("Down"));
            jx_gtk_test_take_input();
            return;
        }
        int x = 0, y = 0;
        ASSERT_TRUE(rowPoint(st.row, &x, &y)) << "row " << st.row << " does not show";
        ASSERT_TRUE(jxgui::moveTo(win, -1, x, y));
        HeldKeys held;
        ASSERT_TRUE(held.hold(st.gesture == Gesture::ctrlClick    ? JX_MOD_CTRL
                              : st.gesture == Gesture::shiftClick ? uint16_t(1)
                                                                  : uint16_t(0)));
        ASSERT_TRUE(jxgui::press("click 1"));
        held.release();
        jx_gtk_test_take_input();
    }

    std::unique_ptr<jxtest::TableSelectionScene> scene;
};

TEST_P(GtkTableSelection, TheDelegateHearsTheUsersSelectionOnce) {
    const jxtest::TableSelectionRow& row = GetParam();
    if (!(row.builds & jxtest::tableOnGtk)) GTEST_SKIP() << row.name << ": " << row.whyNot;
    scene = std::make_unique<jxtest::TableSelectionScene>(row);
    scene->build(root.get(), JX_GTK_NODES);
    pass();
    if (row.shown == jxtest::TableShown::drawn) ASSERT_GE(scene->table->index(), JX_GTK_NODES) << "a native table";
    else ASSERT_TRUE(pumpUntil([&] { return jx_gtk_has_control(win, scene->table->index()) != 0; }));
    ASSERT_TRUE(jxgui::focusWindow(win));
    // The user's own first selection, each step taken before the next.
    std::vector<jxtest::TableStep> done;
    for (const jxtest::TableStep& st : row.before) {
        step(st);
        if (HasFatalFailure()) return;
        done.push_back(st);
        const std::vector<int32_t> want = jxtest::selectionAfter(done);
        ASSERT_TRUE(pumpUntil([&] { return jxtest::selectedRowsOf(scene->table.get()) == want; }))
            << "the first selection never came: " << ::testing::PrintToString(jxtest::selectedRowsOf(scene->table.get()));
    }
    scene->actStarts();
    step(row.act);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(pumpUntil([&] { return !scene->actReports().empty(); })) << "the delegate heard nothing";
    jx_gtk_test_take_input();
    pass();
    jx_gtk_test_take_input();
    jxtest::expectOneReport(*scene);
}

INSTANTIATE_TEST_SUITE_P(Rows, GtkTableSelection, ::testing::ValuesIn(jxtest::tableSelectionRows()),
                         jxtest::tableSelectionRowName);

}  // namespace
