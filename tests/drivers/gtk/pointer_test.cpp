// The pixel under the pointer, against real GTK 4 under Xvfb with real input
// (xdotool): every press, right press, wheel step, move and drag a
// self-drawn view receives names the window pixel the pointer is on, in a
// window with and without a menu bar, under a toolbar, in a split view's
// pane and in a scrolled native scroll view, with the window at the screen's
// corner and elsewhere; a drag of 100 pixels moves a box 100 pixels; in
// scroll views inside scroll views, each scrolled, placed away from the
// window's origin, under a toolbar, in a split view's pane and in a tab, a
// press, a right press, the steps of a drag and its release land on the
// pixel the view drew under the pointer. GTK
// converts window points to the content in floating point (a whole pixel
// comes back as 15.999999), so a cut instead of a rounding lands one pixel
// off on some rows. A drag whose window the program closes ends with it.
// One process per test case.
//
// Sections: fixture · presses, moves and wheel steps · drags · the window
// closed during a drag · containers inside containers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "foundation/Callback.h"
#include "foundation/RunLoop.h"
#include "support/DragWindowGone.h"
#include "support/GtkInput.h"
#include "support/GtkWindowTest.h"
#include "support/PointerContract.h"
#include "support/gui/Pointer.h"
#include "toolkit/controls/JXToolbar.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/views/JXScrollView.h"
#include "toolkit/views/JXSplitView.h"
#include "toolkit/views/JXTabView.h"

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

// ---- the window closed during a drag ------------------------------------------------------------
using jxtest::Abandoned;
using jxtest::Watched;

std::atomic<int> gNewChosen{0};
void chooseNew(JXMenuItem*) { ++gNewChosen; }

// The fixture's window is the program's other window; the case opens the
// drag's window beside it.
class GtkDragWindowGone : public jxgui::GtkWindowTest<Watched> {
protected:
    GtkDragWindowGone() : GtkWindowTest("other", 240, 160) {}
    // Posted work and the run loop's timers reach the main loop, as in a run.
    void SetUp() override {
        GtkWindowTest::SetUp();
        if (HasFatalFailure()) return;
        gDriver->setPostedHook(&jxRunPosted);
        Ref<JXViewDriver> driver = gDriver;
        RunLoop::main()->setWakeHook(makeBlock<void()>([driver] { driver->wakeForPosted(); }), true);
    }
    void TearDown() override {
        RunLoop::main()->setWakeHook(nullptr, false);
        if (gDriver) gDriver->setPostedHook(nullptr);
        if (app) app->setMenuBar(nullptr);
        if (dragWindow && dragWindow->isOpen()) dragWindow->close();
        dragWindow = nullptr;
        GtkWindowTest::TearDown();
    }
    Ref<JXWindow> dragWindow;
};

// The program closes the drag's window while the user drags in it, from a
// timer or from posted work (and lets the window go). The drag ends with the
// window: the view hears its release, and no step after the window went; the
// user lets go where the window was and types Ctrl+N in the other window,
// and File > New runs; the pointer then goes over the other window, which
// hears it move, and the old drag hears nothing. A view the program removes
// from its window mid-drag leaves the window there: its drag ends at the
// user's release, and the keys after it work as well. The user is a thread of its
// own (the drag's loop runs inside the press), each of its waits has a
// deadline, and a drag still going is ended by a click, so a fault fails in
// seconds.
TEST_F(GtkDragWindowGone, ADragEndsWhenTheProgramClosesItsWindow) {
    Ref<JXMenuBar> bar = make<JXMenuBar>();
    bar->addMenu("File")->addItem("New", JXMenuItem::Action(&chooseNew))->setShortcut('N', false);
    app->setMenuBar(bar);
    for (const jxtest::DragWindowGone& c : jxtest::kDragWindowGone) {
        SCOPED_TRACE(c.what);
        gNewChosen = 0;
        root->moves = 0;
        Ref<Abandoned> view = make<Abandoned>();
        dragWindow = make<JXWindow>();
        Ref<JXView> content = make<JXView>();
        content->addSubview(view, JXRect{0, 0, 240, 160});
        dragWindow->open("drag", JXRect{0, 0, 240, 160}, content);
        app->addWindow(dragWindow);
        const int32_t dw = dragWindow->handle();
        ASSERT_GT(dw, 0);
        dragWindow->displayAll();
        window->displayAll();
        // Beside the other window, at the screen's (300, 0).
        ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_xid(dw) != 0; }));
        const unsigned long dragXid = jx_gtk_test_xid(dw);
        ASSERT_TRUE(jxgui::xdo("windowmove --sync " + std::to_string(dragXid) + " 300 0"));
        int sx = -1, sy = -1;
        ASSERT_TRUE(pumpUntil([&] { return jxgui::screenPoint(dragXid, 0, 0, &sx, &sy) && sx == 300 && sy == 0; }));
        // The screen points of the drag and of the other window's content.
        unsigned long xid = 0, otherXid = 0;
        int X = 0, Y = 0, OX = 0, OY = 0;
        ASSERT_TRUE(jxgui::windowPoint(dw, -1, 60, 60, &xid, &X, &Y));
        ASSERT_TRUE(jxgui::screenPoint(xid, X, Y, &X, &Y));
        ASSERT_TRUE(jxgui::windowPoint(win, -1, 100, 80, &otherXid, &OX, &OY));
        ASSERT_TRUE(jxgui::screenPoint(otherXid, OX, OY, &OX, &OY));
        ASSERT_TRUE(jxgui::xdo("windowfocus --sync " + std::to_string(dragXid)));
        ASSERT_TRUE(jxgui::startClickSequence());

        std::atomic<bool> done{false};
        jxtest::DragGone g(c, view.get(), &dragWindow);
        auto waitFor = [](const std::function<bool()>& cond, int ms = 5000) {
            const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            while (!cond() && std::chrono::steady_clock::now() < due) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return cond();
        };
        auto to = [](int x, int y) { return "mousemove --sync " + std::to_string(x) + " " + std::to_string(y); };
        std::thread user([&] {
            if (!jxgui::xdo(to(X, Y)) || !jxgui::xdo("mousedown 1") || !waitFor([&] { return view->pressed.load(); })) {
                g.astray = "the press never arrived";
            } else {
                jxgui::xdo(to(X + 10, Y + 6));
                if (!waitFor([&] { return view->steps > 0 || view->released; }) || view->released) {
                    g.astray = "the drag ended before the program closed its window";
                } else {
                    g.schedule();
                    if (!waitFor([&] { return g.closed.load(); })) g.astray = "the program's close never ran";
                    if (g.windowCloses()) g.endedWithWindow = waitFor([&] { return view->released.load(); });
                }
            }
            // The user, button still down, moves on and lets go where the window was.
            jxgui::xdo(to(X + 20, Y + 12));
            jxgui::xdo(to(X + 30, Y + 20));
            jxgui::xdo("mouseup 1");
            if (g.windowCloses()) jxgui::xdo("windowfocus --sync " + std::to_string(otherXid));
            jxgui::xdo("key ctrl+n");
            g.shortcutRan = waitFor([&] { return gNewChosen > 0; });
            // Over the other window: it hears the pointer, or the old drag a step.
            const int stepsBefore = view->steps;
            jxgui::xdo(to(OX, OY));
            jxgui::xdo(to(OX + 5, OY + 5));
            g.pointerReachedOther =
                waitFor([&] { return root->moves > 0 || view->steps > stepsBefore; }) && root->moves > 0;
            // A drag that outlived its window ends at a press elsewhere.
            g.endedByItself = view->released;
            if (!view->released) jxgui::xdo("click 1");
            waitFor([&] { return view->released.load(); });
            done = true;
        });
        const bool finished = pumpUntil([&] { return done.load(); });
        user.join();
        ASSERT_TRUE(finished) << "the user's thread did not finish";
        EXPECT_EQ(g.astray, "");
        g.expectTheDragEnded(gNewChosen, root->steps);
        EXPECT_EQ(jx_gtk_test_pointer_down(), 0);
        if (dragWindow && dragWindow->isOpen()) dragWindow->close();
        dragWindow = nullptr;
        if (HasFatalFailure()) return;
    }
}

// ---- containers inside containers ------------------------------------------------------------------
// Where the chain of scroll views sits: on the window, below a menu bar and
// a toolbar, in a split view's second pane, in a tab's content.
enum class Holder { Window, Toolbar, Split, Tab };

struct Nesting {
    const char* name;
    Holder holder;
    std::vector<int> offsets;  // one scroll view per offset, the outermost first
    int16_t header = 0;        // a header strip this tall above the innermost one's document
};

// A view that draws a marker pixel of its own colour at each point the hand
// visits and notes, in its own pixels, where each event said the pointer
// was. Marker 0 takes the press, 1 a drag step, 2 the next step and the
// release, 3 a right press.
using Marked = jxtest::MarkedCanvas<4>;

class GtkNestedPointer : public jxgui::GtkWindowTest<>, public ::testing::WithParamInterface<Nesting> {
protected:
    GtkNestedPointer() : GtkWindowTest("nested", 360, 300) {}
    void TearDown() override {
        if (app) app->setMenuBar(nullptr);
        marked = nullptr;
        chain.clear();
        GtkWindowTest::TearDown();
    }

    // The holder, then the scroll views, each in the document of the one
    // before, away from its top left, and the marked view in the last one's
    // document; each scrolled by its offset. The innermost one may have a
    // header strip (its own view, on the outer document) above its document.
    void build(const Nesting& n) {
        Ref<JXView> holder = root;
        if (n.holder == Holder::Toolbar) {
            Ref<JXMenuBar> bar = make<JXMenuBar>();
            bar->addMenu("File")->addItem("Close", JXMenuItem::Action());
            app->setMenuBar(bar);
            Ref<JXToolbar> tb = make<JXToolbar>();
            tb->addItem("a", "Open", 1, 60);
            root->addSubview(tb, JXRect{0, 0, 360, 37});
            holder = make<JXView>();
            root->addSubview(holder, JXRect{0, 37, 360, 263});
        } else if (n.holder == Holder::Split) {
            Ref<JXSplitView> split = make<JXSplitView>();
            root->addSubview(split, JXRect{3, 5, 354, 292});
            split->setDividerPos(60);
            holder = split->secondPane();
        } else if (n.holder == Holder::Tab) {
            Ref<JXTabView> tabs = make<JXTabView>();
            Ref<JXView> first = make<JXView>();
            tabs->addTab("One", first);
            tabs->addTab("Two", make<JXView>());
            root->addSubview(tabs, JXRect{6, 4, 350, 292});
            holder = first;
        }
        pass();
        JXRect f{17, 9, int16_t(holder->bounds().w - 34), int16_t(holder->bounds().h - 18)};
        for (size_t k = 0; k < n.offsets.size(); ++k) {
            Ref<JXScrollView> sv = make<JXScrollView>();
            (k == 0 ? holder : chain.back()->document())->addSubview(sv, f);
            sv->setDocumentHeight(1000);
            chain.push_back(sv);
            f = JXRect{11, 40, int16_t(f.w - 30), int16_t(f.h - 60)};
        }
        if (n.header > 0) {
            const JXRect inner = chain.back()->frame();
            Ref<JXView> strip = jxgui::swatch(0x1EC828);
            chain.back()->superview()->addSubview(strip, JXRect{inner.x, inner.y, inner.w, n.header});
            chain.back()->setHeaderView(strip, n.header);
        }
        marked = make<Marked>();
        chain.back()->document()->addSubview(marked, JXRect{5, kMarkedY, int16_t(f.w), 900});
        // The marked view's first row shown, and the markers below it.
        const int top = std::max(n.offsets.back() - kMarkedY, 0);
        const JXPoint marks[Marked::kMarks] = {{12, 6}, {47, 30}, {70, 62}, {31, 85}};
        for (int k = 0; k < Marked::kMarks; ++k) marked->at[k] = JXPoint{marks[k].x, int16_t(top + marks[k].y)};
        pass();
        for (size_t k = 0; k < chain.size(); ++k) {
            Ref<JXScrollView> sv = chain[k];
            ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_surface_point(win, sv->index(), 0, 0, nullptr, nullptr); }));
            sv->scrollTo(n.offsets[k]);
            pass();
            ASSERT_TRUE(pumpUntil([&] { return sv->scrollPx() == n.offsets[k]; }));
        }
        ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_xid(win) != 0; }));
    }

    // Where each marker shows in the window, once every one shows exactly once.
    bool findMarks(JXPoint at[Marked::kMarks]) {
        std::vector<uint32_t> px(size_t(360) * 300);
        return pumpUntil([&] {
            return jx_gtk_window_snapshot(win, 0, 0, 360, 300, px.data()) && Marked::findMarks(px, 360, 300, at);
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

    static constexpr int16_t kMarkedY = 30;
    Ref<Marked> marked;
    std::vector<Ref<JXScrollView>> chain;
};

// The marked view shows where its place in its window lies less every
// offset above it; a right press there, then a press, two drag steps and
// the release (the pointer moved with the button held, no pumping until it
// is let go) each name the marker's pixel.
TEST_P(GtkNestedPointer, PressesDragsAndReleasesNameThePixelUnderThePointer) {
    const Nesting& n = GetParam();
    build(n);
    if (HasFatalFailure()) return;
    JXPoint shown[Marked::kMarks];
    ASSERT_TRUE(findMarks(shown)) << "the markers never showed once each";
    const JXRect a = marked->absoluteFrame();
    int scrolled = 0;
    for (int off : n.offsets) scrolled += off;
    for (int k = 0; k < Marked::kMarks; ++k) {
        EXPECT_EQ(shown[k].x, a.x + marked->at[k].x) << "marker " << k;
        EXPECT_EQ(shown[k].y, a.y - scrolled + marked->at[k].y) << "marker " << k;
    }
    auto own = [&](int kind, int k) { return jxtest::PointerHit{kind, marked->at[k].x, marked->at[k].y}; };
    unsigned long xid = 0;
    int X[Marked::kMarks], Y[Marked::kMarks];
    for (int k = 0; k < Marked::kMarks; ++k) xPointOf(shown[k], &xid, &X[k], &Y[k]);
    if (HasFatalFailure()) return;

    ASSERT_TRUE(jxgui::movePointer(xid, X[3], Y[3]));
    ASSERT_TRUE(jxgui::press("click 3"));
    ASSERT_TRUE(pumpUntil([&] { return marked->count(3) == 1; })) << ::testing::PrintToString(marked->hits);
    EXPECT_EQ(marked->hits, std::vector<jxtest::PointerHit>{own(3, 3)});

    marked->hits.clear();
    ASSERT_TRUE(jxgui::movePointer(xid, X[0], Y[0]));
    ASSERT_TRUE(jxgui::mouseDown());
    ASSERT_TRUE(jxgui::movePointer(xid, X[1], Y[1]));
    ASSERT_TRUE(jxgui::movePointer(xid, X[2], Y[2]));
    ASSERT_TRUE(jxgui::xdo("mouseup 1"));
    ASSERT_TRUE(pumpUntil([&] { return marked->count(7) == 1 && jx_gtk_test_pointer_down() == 0; }))
        << ::testing::PrintToString(marked->hits);
    const std::vector<jxtest::PointerHit>& got = marked->hits;
    ASSERT_GE(got.size(), 3u) << ::testing::PrintToString(got);
    EXPECT_EQ(got.front(), own(1, 0));
    EXPECT_EQ(got.back(), own(7, 2));
    // Each step names a marker the pointer was moved onto, in order.
    int next = 1;
    for (size_t i = 1; i + 1 < got.size(); ++i) {
        if (next < 2 && got[i] == own(6, 2)) next = 2;
        EXPECT_EQ(got[i], own(6, next)) << "step " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Nestings, GtkNestedPointer,
    ::testing::Values(Nesting{"OneScrolled", Holder::Window, {37}},
                      Nesting{"InnerOfTwoScrolled", Holder::Window, {0, 37}},
                      Nesting{"OuterOfTwoScrolled", Holder::Window, {23, 0}},
                      Nesting{"BothOfTwoScrolled", Holder::Window, {23, 37}},
                      Nesting{"ThreeDeepEachScrolled", Holder::Window, {23, 11, 37}},
                      Nesting{"TwoBelowAToolbar", Holder::Toolbar, {23, 37}},
                      Nesting{"TwoTheInnerUnderAHeader", Holder::Window, {23, 37}, 20},
                      Nesting{"TwoInASplitPane", Holder::Split, {23, 37}},
                      Nesting{"OneInATab", Holder::Tab, {37}},
                      Nesting{"TwoInATab", Holder::Tab, {23, 37}}),
    [](const ::testing::TestParamInfo<Nesting>& i) { return std::string(i.param.name); });

}  // namespace
