// The pixel under the pointer, against real GTK 4 under Xvfb with real input
// (xdotool): every press, right press, wheel step, move and drag a
// self-drawn view receives names the window pixel the pointer is on, in a
// window with and without a menu bar, under a toolbar, in a split view's
// pane and in a scrolled native scroll view, with the window at the screen's
// corner and elsewhere; a drag of 100 pixels moves a box 100 pixels. GTK
// converts window points to the content in floating point (a whole pixel
// comes back as 15.999999), so a cut instead of a rounding lands one pixel
// off on some rows. One process per test case.
//
// Sections: fixture · presses, moves and wheel steps · drags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "support/GtkInput.h"
#include "support/GtkWindowTest.h"
#include "support/gui/Pointer.h"
#include "toolkit/controls/JXToolbar.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/views/JXScrollView.h"
#include "toolkit/views/JXSplitView.h"

using jxgui::pumpUntil;

namespace {

// ---- fixture ------------------------------------------------------------------------------
struct Hit {
    int kind;  // 1 press, 3 right press, 4 wheel, 5 move, 6 drag step, 7 release
    int x, y;
    bool operator==(const Hit&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Hit& h) { return o << h.kind << "@(" << h.x << "," << h.y << ")"; }

// A self-drawn pad that notes where each pointer event names the pointer
// (window coordinates, scroll offsets included, as the view core hands
// them); with `drags` set a press follows the drag to its release.
struct Pad : JXView {
    std::vector<Hit> hits;
    bool drags = false;
    void drawRect(JXGraphics* g, JXRect) override { g->fillRectRGB(bounds(), 230, 230, 200); }
    void note(int kind, JXEvent* e) { hits.push_back({kind, e->x, e->y}); }
    void mouseDown(JXEvent* e) override {
        note(1, e);
        if (drags) trackMouse(e);
    }
    void rightMouseDown(JXEvent* e) override { note(3, e); }
    void scrollWheel(JXEvent* e) override { note(4, e); }
    void mouseMoved(JXEvent* e) override { note(5, e); }
    void mouseDragged(JXEvent* e) override { note(6, e); }
    void mouseUp(JXEvent* e) override { note(7, e); }
    int count(int kind) const {
        int n = 0;
        for (const Hit& h : hits) n += h.kind == kind;
        return n;
    }
};

enum class Layout { Plain, MenuBar, Toolbar, Split, Scrolled };

class GtkPointer : public jxgui::GtkWindowTest<> {
protected:
    GtkPointer() : GtkWindowTest("pointer", 360, 300) {}
    void TearDown() override {
        if (app) app->setMenuBar(nullptr);
        pad = nullptr;
        scroll = nullptr;
        GtkWindowTest::TearDown();
    }

    // Builds the layout; `origin` is where the pad's (0, 0) lies in the
    // window and `shift` what the view core adds to a point's y (the scroll
    // offset) before the pad sees it.
    void build(Layout l) {
        pad = make<Pad>();
        if (l != Layout::Plain) {
            Ref<JXMenuBar> bar = make<JXMenuBar>();
            bar->addMenu("File")->addItem("Close", JXMenuItem::Action());
            bar->addMenu("Edit")->addItem("Copy", JXMenuItem::Action());
            app->setMenuBar(bar);
        }
        switch (l) {
        case Layout::Plain:
        case Layout::MenuBar:
            root->addSubview(pad, JXRect{0, 0, 360, 300});
            origin = {0, 0};
            break;
        case Layout::Toolbar: {
            Ref<JXToolbar> tb = make<JXToolbar>();
            tb->addItem("a", "Open", 1, 60);
            tb->addItem("b", "Save", 2, 60);
            root->addSubview(tb, JXRect{0, 0, 360, 37});
            root->addSubview(pad, JXRect{0, 37, 360, 263});
            origin = {0, 37};
            break;
        }
        case Layout::Split: {
            Ref<JXSplitView> split = make<JXSplitView>();
            root->addSubview(split, JXRect{3, 5, 350, 290});
            split->setDividerPos(90);
            pad = make<Pad>();
            split->secondPane()->addSubview(pad, JXRect{7, 3, 240, 280});
            pass();
            const JXRect f = pad->absoluteFrame();
            origin = {f.x, f.y};
            break;
        }
        case Layout::Scrolled:
            scroll = make<JXScrollView>();
            root->addSubview(scroll, JXRect{21, 13, 250, 270});
            scroll->setDocumentHeight(3000);
            scroll->document()->addSubview(pad, JXRect{0, 0, 250, 3000});
            origin = {21, 13};
            break;
        }
        pass();
        if (scroll) {
            ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_surface_point(win, scroll->index(), 0, 0, nullptr, nullptr); }));
            scroll->scrollTo(731);
            pass();
            ASSERT_TRUE(pumpUntil([&] { return scroll->scrollPx() == 731; }));
            shift = 731;
        }
        // The content has its place below the menu bar once GTK laid it out.
        int sx = 0, sy = 0;
        ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_surface_point(win, -1, 0, 0, &sx, &sy) && (sy > 0) == (l != Layout::Plain); }));
        ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_xid(win) != 0; }));
    }

    // Puts the window's top left corner at (x, y) of the screen.
    void placeWindow(int x, int y) {
        const unsigned long xid = jx_gtk_test_xid(win);
        ASSERT_TRUE(jxgui::xdo("windowmove --sync " + std::to_string(xid) + " " + std::to_string(x) + " " + std::to_string(y)));
        int sx = -1, sy = -1;
        ASSERT_TRUE(pumpUntil([&] { return jxgui::screenPoint(xid, 0, 0, &sx, &sy) && sx == x && sy == y; }));
    }

    // Where window point (x, y) lies in the X window, from the content's
    // origin there: (0, 0) converts exactly either way.
    void xPoint(int x, int y, unsigned long* xid, int* X, int* Y) {
        int ox = 0, oy = 0;
        ASSERT_TRUE(jxgui::windowPoint(win, -1, 0, 0, xid, &ox, &oy));
        *X = ox + x;
        *Y = oy + y;
    }

    // Points the pointer at window rows `rows` of the pad (columns 11 apart,
    // so no two presses in a double-click time are near each other), each
    // with a press, a right press or a wheel step, and expects the pad to be
    // told each pixel: the move and then the press.
    void sweep(const std::vector<int>& rows, bool wheel) {
        unsigned long xid = 0;
        int X = 0, Y = 0;
        xPoint(origin.x + 150, origin.y + 100, &xid, &X, &Y);
        ASSERT_TRUE(jxgui::movePointer(xid, X, Y));
        for (size_t i = 0; i < rows.size(); ++i) {
            const int x = origin.x + 9 + int(i % 8) * 11, y = rows[i];
            const int kind = i % 4 == 3 ? 3 : wheel && i % 4 == 1 ? 4 : 1;
            SCOPED_TRACE("window point (" + std::to_string(x) + ", " + std::to_string(y) + ") kind " +
                         std::to_string(kind));
            xPoint(x, y, &xid, &X, &Y);
            ASSERT_TRUE(jxgui::movePointer(xid, X, Y));
            pad->hits.clear();
            ASSERT_TRUE(jxgui::press(kind == 3 ? "click 3" : kind == 4 ? "click 5" : "click 1"));
            ASSERT_TRUE(pumpUntil([&] { return pad->count(kind) == 1; })) << ::testing::PrintToString(pad->hits);
            std::vector<Hit> want;
            if (pad->count(5) > 0) want.push_back({5, x, y + shift});
            want.push_back({kind, x, y + shift});
            EXPECT_EQ(pad->hits, want);
            EXPECT_EQ(pad->count(5), 1) << "the move to a new pixel reached the pad once";
        }
    }

    // Rows GTK 4.8 answers a hair short of the pixel (content rows 9 to 16
    // and from 41 on, below a menu bar) and rows between, those of the pad.
    std::vector<int> rowsToSweep(bool all) const {
        std::vector<int> rows;
        if (all)
            for (int y = 8; y <= 17; ++y)
                if (y >= origin.y) rows.push_back(y);
        for (int y = all ? 38 : 40; y <= 50; ++y) rows.push_back(y);
        return rows;
    }

    void sweepBothPlaces(Layout l) {
        build(l);
        if (HasFatalFailure()) return;
        const bool wheel = l != Layout::Scrolled;  // the native scroll view takes its own wheel
        for (const JXPoint at : {JXPoint{0, 0}, JXPoint{211, 157}}) {
            SCOPED_TRACE("window at (" + std::to_string(at.x) + ", " + std::to_string(at.y) + ")");
            placeWindow(at.x, at.y);
            if (HasFatalFailure()) return;
            sweep(rowsToSweep(at.x == 0), wheel);
            if (HasFatalFailure()) return;
        }
    }

    // A real drag of the pad's box from (x, y) by (dx, dy): the press, every
    // step and the release name the pixel, and the box moves by exactly that.
    void drag(int x, int y, int dx, int dy) {
        pad->drags = true;
        pad->hits.clear();
        unsigned long xid = 0;
        int X = 0, Y = 0, X1 = 0, Y1 = 0, Xm = 0, Ym = 0;
        x += origin.x;
        y += origin.y;
        // Where the press and the release land, found before the button goes
        // down: pumping with the button held would enter the drag loop early.
        xPoint(x, y, &xid, &X, &Y);
        xPoint(x + dx / 2, y + dy / 2, &xid, &Xm, &Ym);
        xPoint(x + dx, y + dy, &xid, &X1, &Y1);
        ASSERT_TRUE(jxgui::movePointer(xid, X, Y));
        ASSERT_TRUE(jxgui::mouseDown());
        ASSERT_TRUE(jxgui::movePointer(xid, Xm, Ym));
        ASSERT_TRUE(jxgui::movePointer(xid, X1, Y1));
        ASSERT_TRUE(jxgui::xdo("mouseup 1"));
        ASSERT_TRUE(pumpUntil([&] { return pad->count(7) == 1 && jx_gtk_test_pointer_down() == 0; }))
            << ::testing::PrintToString(pad->hits);
        std::vector<Hit> got;
        for (const Hit& h : pad->hits)
            if (h.kind != 5) got.push_back(h);
        ASSERT_GE(got.size(), 2u);
        const Hit down = got.front(), up = got.back();
        EXPECT_EQ(down, (Hit{1, x, y + shift}));
        EXPECT_EQ(up, (Hit{7, x + dx, y + dy + shift}));
        EXPECT_EQ(up.x - down.x, dx) << "the box moved by the drag";
        EXPECT_EQ(up.y - down.y, dy) << "the box moved by the drag";
        // Each step names a pixel the pointer was on.
        for (size_t i = 1; i + 1 < got.size(); ++i) {
            const Hit h = got[i];
            EXPECT_EQ(h.kind, 6);
            EXPECT_TRUE((h.x == x + dx / 2 && h.y == y + dy / 2 + shift) || (h.x == x + dx && h.y == y + dy + shift))
                << h;
        }
        pad->drags = false;
    }

    Ref<Pad> pad;
    Ref<JXScrollView> scroll;
    JXPoint origin{0, 0};
    int shift = 0;
};

// ---- presses, moves and wheel steps ----------------------------------------------------------------
TEST_F(GtkPointer, EveryEventNamesThePixelUnderThePointerWithoutAMenuBar) { sweepBothPlaces(Layout::Plain); }
TEST_F(GtkPointer, EveryEventNamesThePixelUnderThePointerBelowAMenuBar) { sweepBothPlaces(Layout::MenuBar); }
TEST_F(GtkPointer, EveryEventNamesThePixelUnderThePointerBelowAToolbar) { sweepBothPlaces(Layout::Toolbar); }
TEST_F(GtkPointer, EveryEventNamesThePixelUnderThePointerInASplitViewPane) { sweepBothPlaces(Layout::Split); }
TEST_F(GtkPointer, EveryEventNamesThePixelUnderThePointerInAScrolledScrollView) { sweepBothPlaces(Layout::Scrolled); }

// ---- drags -----------------------------------------------------------------------------------------
// A 100-pixel drag across, down and diagonally, started on rows a cut would
// have put one pixel off, moves the box by exactly 100, below a menu bar and
// in a scrolled scroll view.
TEST_F(GtkPointer, AHundredPixelDragMovesTheBoxAHundredPixels) {
    build(Layout::MenuBar);
    if (HasFatalFailure()) return;
    for (int y = 38; y < 50; y += 5) {
        SCOPED_TRACE("from row " + std::to_string(y));
        drag(20 + y, y, 100, 0);
        if (HasFatalFailure()) return;
        drag(200, y, 0, 100);
        if (HasFatalFailure()) return;
        drag(150, y + 1, -100, 100);
        if (HasFatalFailure()) return;
    }
}

TEST_F(GtkPointer, AHundredPixelDragInAScrolledScrollViewMovesTheBoxAHundredPixels) {
    build(Layout::Scrolled);
    if (HasFatalFailure()) return;
    placeWindow(117, 93);
    if (HasFatalFailure()) return;
    for (int y = 40; y < 50; y += 6) {
        SCOPED_TRACE("from row " + std::to_string(y));
        drag(30, y, 100, 0);
        if (HasFatalFailure()) return;
        drag(140, y + 2, 0, 100);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
