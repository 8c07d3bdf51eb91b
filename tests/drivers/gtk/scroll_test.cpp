// Native scroll views through the GTK driver, against real GTK 4 under Xvfb:
// the document scrolls in a GTK scrolled window, controls inside it move with
// it, the pixels shown are the document's, and the user's scrolling and
// presses reach the toolkit. One process per test case.
//
// Sections: fixture · realizing and painting · offsets · user input.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "drivers/gtk/JXGtkDriver.h"
#include "support/GtkInput.h"
#include "support/GtkWindowTest.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXControl.h"
#include "toolkit/views/JXScrollView.h"

using jxgui::pumpUntil;

namespace {

// ---- fixture ------------------------------------------------------------------------------
// A tall document of 100-pixel bands, each of its own colour, so a pixel
// tells which document row is shown.
constexpr int kBand = 100;
int bandRed(int y) { return 20 + (y / kBand) * 10; }

struct Stripes : JXView {
    std::vector<int16_t> pressY;
    void drawRect(JXGraphics* g, JXRect) override {
        const JXRect b = bounds();
        for (int y = 0; y < b.h; y += kBand)
            g->fillRectRGB(JXRect{0, int16_t(y), b.w, int16_t(kBand)}, bandRed(y), 90, 160);
    }
    void mouseDown(JXEvent* e) override { pressY.push_back(e->y); }
};

struct Button : JXControl {
    int32_t kind() const override { return JXKindButton; }
};

std::vector<int32_t> gScrolled;  // offsets of the Scrolled events seen
void tap(JXEvent* e) {
    if (e->kind == JXEventScrolled) gScrolled.push_back(e->b);
}

class GtkScroll : public jxgui::GtkWindowTest<> {
protected:
    GtkScroll() : GtkWindowTest("scroll", 320, 240) {}
    void SetUp() override {
        gScrolled.clear();
        GtkWindowTest::SetUp();
        if (HasFatalFailure()) return;
        sv = make<JXScrollView>();
        root->addSubview(sv, JXRect{kX, kY, kW, kH});
        sv->setDocumentHeight(2000);
        stripes = make<Stripes>();
        sv->document()->addSubview(stripes, JXRect{0, 0, kW, 2000});
    }
    void TearDown() override {
        stripes = nullptr;
        ref = nullptr;
        sv = nullptr;
        GtkWindowTest::TearDown();
    }
    // The colour of content point (x, y) as the window shows it, 0xRRGGBB.
    uint32_t pixel(int x, int y) {
        uint32_t px = 0;
        if (!jx_gtk_window_snapshot(win, x, y, 1, 1, &px)) return 0xFFFFFFFFu;
        return px & 0xFFFFFFu;
    }
    // Whether control b shows at content point (x, y), measured against a
    // reference button on the window itself (the theme may inset a button's
    // own origin).
    bool controlAt(JXView* b, int x, int y) {
        if (!ref) {
            ref = make<Button>();
            root->addSubview(ref, JXRect{250, 200, 60, 24});
            ref->setTitle("Ref");
            pass();
        }
        int bx = 0, by = 0, rx = 0, ry = 0, cx = 0, cy = 0, qx = 0, qy = 0;
        return pumpUntil([&] {
            return jx_gtk_test_surface_point(win, b->index(), 0, 0, &bx, &by) &&
                   jx_gtk_test_surface_point(win, ref->index(), 0, 0, &rx, &ry) &&
                   jx_gtk_test_surface_point(win, -1, x, y, &cx, &cy) &&
                   jx_gtk_test_surface_point(win, -1, 250, 200, &qx, &qy) && bx - cx == rx - qx && by - cy == ry - qy;
        });
    }
    // Repaints a large image at several places; defined with the case below.
    void repaintALargeImage();
    static uint32_t band(int docY) { return uint32_t(bandRed(docY)) << 16 | 90u << 8 | 160u; }
    // Whether GTK has laid out the scroll view so its document can move.
    bool scrollable() { return pumpUntil([&] { return jx_gtk_test_surface_point(win, sv->index(), 0, 0, nullptr, nullptr); }); }

    static constexpr int16_t kX = 20, kY = 20, kW = 200, kH = 150;
    Ref<JXScrollView> sv;
    Ref<Stripes> stripes;
    Ref<JXControl> ref;
};

class GtkScrollInput : public GtkScroll {};
// GTK's default (OpenGL) renderer, which turns a paint into pixels its own way.
class GtkScrollGL : public GtkScroll {};

// ---- realizing and painting ------------------------------------------------------------------

TEST_F(GtkScroll, TallDocumentScrollsNativelyAndShowsItsOwnPixels) {
    Ref<Button> b = make<Button>();
    stripes->addSubview(b, JXRect{10, 1060, 80, 24});
    b->setTitle("Inside");
    pass();
    ASSERT_TRUE(gDriver->scrollsNatively());
    ASSERT_TRUE(jx_gtk_test_scroll_native(win, sv->index()));
    ASSERT_TRUE(jx_gtk_has_control(win, b->index()));
    EXPECT_TRUE(jx_gtk_test_in_scroll_doc(win, b->index(), sv->index()));
    ASSERT_TRUE(scrollable());

    // At the top the first band shows; the bands below are the document's.
    EXPECT_EQ(pixel(kX + 150, kY + 10), band(10));
    EXPECT_EQ(pixel(kX + 150, kY + 120), band(120));

    sv->scrollTo(1000);
    pass();
    ASSERT_TRUE(pumpUntil([&] { return sv->scrollPx() == 1000; }));
    EXPECT_EQ(pixel(kX + 150, kY + 10), band(1010));
    EXPECT_EQ(pixel(kX + 150, kY + 120), band(1120));
    EXPECT_NE(pixel(kX + 150, kY + 10), band(10));

    // The button lies at its document position, 60 pixels below the view's top.
    EXPECT_TRUE(controlAt(b.get(), kX + 10, kY + 60));
}

// A large image in a scroll view, at zoom 1 and 1/2: every repaint reads
// only the image rows near what the view shows (the others are pages the
// process may not read, so reading them ends the test), and after each
// scroll the pixels shown are the image's at that place.
struct Picture : JXView {
    const uint8_t* data = nullptr;
    int32_t w = 0, h = 0, den = 1;
    int paints = 0;
    void drawRect(JXGraphics* g, JXRect) override {
        ++paints;
        g->drawPixels(data, w, h, JXPIX_RGBA, JXRect{0, 0, int16_t(w), int16_t(h)},
                      JXRect{0, 0, int16_t(w / den), int16_t(h / den)}, 255);
    }
};

void GtkScroll::repaintALargeImage() {
    // One page a row, so each row can be made readable or not on its own.
    constexpr int32_t kImgW = 1024, kImgH = 3000, kRowBytes = kImgW * 4, kStripe = 50;
    void* mem = mmap(nullptr, size_t(kImgH) * kRowBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);
    auto* img = static_cast<uint8_t*>(mem);
    auto red = [](int32_t row) { return 30 + (row / kStripe % 20) * 10; };
    for (int32_t y = 0; y < kImgH; ++y)
        for (int32_t x = 0; x < kImgW; ++x) {
            uint8_t* p = img + size_t(y) * kRowBytes + size_t(x) * 4;
            p[0] = uint8_t(red(y)), p[1] = 120, p[2] = 200, p[3] = 255;
        }
    // Rows [lo, hi) of the image readable, every other row not.
    auto readable = [&](int32_t lo, int32_t hi) {
        lo = std::max(lo, 0), hi = std::min(hi, kImgH);
        mprotect(mem, size_t(kImgH) * kRowBytes, PROT_NONE);
        if (hi > lo) mprotect(img + size_t(lo) * kRowBytes, size_t(hi - lo) * kRowBytes, PROT_READ);
    };
    // However the case ends, the image is readable again before anything paints it.
    struct Unguard {
        void* mem;
        size_t size;
        ~Unguard() { mprotect(mem, size, PROT_READ | PROT_WRITE); }
    } unguard{mem, size_t(kImgH) * kRowBytes};
    stripes->removeFromSuperview();
    Ref<Picture> pic = make<Picture>();
    pic->data = img, pic->w = kImgW, pic->h = kImgH;
    sv->document()->addSubview(pic, JXRect{0, 0, int16_t(kImgW), int16_t(kImgH)});
    pass();
    ASSERT_TRUE(scrollable());
    for (int32_t den : {1, 2}) {
        SCOPED_TRACE(den);
        const int32_t docH = kImgH / den;
        readable(0, kImgH);
        pic->den = den;
        pic->setFrame(JXRect{0, 0, int16_t(kImgW / den), int16_t(docH)});
        sv->setDocumentHeight(docH);
        sv->scrollTo(0);
        pass();
        int32_t at = 0;
        for (int32_t off : {0, docH / 2 - 37, sv->maxScroll(), 310}) {
            SCOPED_TRACE(off);
            // The rows of both places (GTK may paint the old one on its way),
            // then a repaint where only the new place's rows can be read.
            const int32_t margin = 16;
            readable((std::min(at, off) - margin) * den, (std::max(at, off) + kH + margin) * den);
            sv->scrollTo(off);
            pass();
            ASSERT_TRUE(pumpUntil([&] { return sv->scrollPx() == off; }));
            readable((off - margin) * den, (off + kH + margin) * den);
            const int before = pic->paints;
            pic->setNeedsDisplay();
            pass();
            // Points in the middle of image stripes, away from their edges.
            std::vector<std::pair<int32_t, uint32_t>> want;
            for (int32_t vy = 5; vy < kH - 5; vy += 9) {
                const int32_t row = (off + vy) * den;
                if (row % kStripe < 8 || row % kStripe > kStripe - 8) continue;
                want.push_back({vy, uint32_t(red(row)) << 16 | 120u << 8 | 200u});
            }
            ASSERT_FALSE(want.empty());
            const bool shown = pumpUntil([&] {
                if (pic->paints == before) return false;
                for (const auto& [vy, rgb] : want)
                    if (pixel(kX + 60, kY + vy) != rgb) return false;
                return true;
            });
            EXPECT_TRUE(shown);
            for (const auto& [vy, rgb] : want)
                EXPECT_EQ(pixel(kX + 60, kY + vy), rgb) << "view row " << vy;
            at = off;
        }
    }
    readable(0, kImgH);
}

TEST_F(GtkScroll, ALargeImageRepaintReadsOnlyTheRowsShownAndShowsThemAfterScrolling) { repaintALargeImage(); }
TEST_F(GtkScrollGL, ALargeImageRepaintReadsOnlyTheRowsShownAndShowsThemAfterScrolling) { repaintALargeImage(); }

// A closed window's styled scroll view leaves nothing behind: the next
// window, given the same handle and a plain scroll view at the same node,
// shows no border, and the display holds the live views' styles only.
TEST_F(GtkScroll, AStyledScrollViewLeavesNoStyleForTheNextWindow) {
    sv->setBorderRGB(255, 0, 0);
    pass();
    ASSERT_TRUE(scrollable());
    ASSERT_TRUE(pumpUntil([&] { return pixel(kX, kY + 75) == 0xFF0000u; }));
    const int32_t oldWin = win, oldNode = sv->index();
    const int styles = jx_gtk_test_scroll_styles();
    EXPECT_GE(styles, 1);
    window->close();
    EXPECT_EQ(jx_gtk_test_scroll_styles(), styles - 1);

    window = make<JXWindow>();
    root = jxgui::swatch(0xFFFFFF);
    window->open("scroll again", JXRect{0, 0, 320, 240}, root);
    app->addWindow(window);
    win = window->handle();
    ASSERT_EQ(win, oldWin);
    sv = make<JXScrollView>();
    root->addSubview(sv, JXRect{kX, kY, kW, kH});
    sv->setDocumentHeight(2000);
    stripes = make<Stripes>();
    sv->document()->addSubview(stripes, JXRect{0, 0, kW, 2000});
    ASSERT_EQ(sv->index(), oldNode);
    pass();
    ASSERT_TRUE(scrollable());
    ASSERT_TRUE(pumpUntil([&] { return pixel(kX + 150, kY + 75) == band(75); }));
    EXPECT_NE(pixel(kX, kY + 75), 0xFF0000u);
    EXPECT_EQ(jx_gtk_test_scroll_styles(), styles);
}

TEST_F(GtkScroll, AControlMovedInsideTheDocumentKeepsItsDocumentPlace) {
    Ref<Button> b = make<Button>();
    stripes->addSubview(b, JXRect{10, 40, 80, 24});
    b->setTitle("Move");
    pass();
    ASSERT_TRUE(jx_gtk_test_in_scroll_doc(win, b->index(), sv->index()));
    // A frame change between passes reaches the widget relative to the document.
    b->setFrame(JXRect{30, 70, 80, 24});
    EXPECT_TRUE(controlAt(b.get(), kX + 30, kY + 70));
}

// A header strip above the document (a table's column titles): the header's
// own pixels show in its strip and the document starts below it, scrolled or not.
TEST_F(GtkScroll, AHeaderStripShowsAboveTheDocumentsTop) {
    struct Header : JXView {
        void drawRect(JXGraphics* g, JXRect) override { g->fillRectRGB(bounds(), 30, 200, 40); }
    };
    constexpr int16_t kHeaderH = 30;
    Ref<Header> header = make<Header>();
    root->addSubview(header, JXRect{kX, kY, kW, kHeaderH});
    sv->setHeaderView(header, kHeaderH);
    pass();
    ASSERT_TRUE(jx_gtk_test_scroll_native(win, sv->index()));
    ASSERT_TRUE(scrollable());
    EXPECT_EQ(sv->viewportPx(), kH - kHeaderH);
    const uint32_t green = 30u << 16 | 200u << 8 | 40u;
    EXPECT_EQ(pixel(kX + 150, kY + 5), green);
    EXPECT_EQ(pixel(kX + 150, kY + kHeaderH + 5), band(5));
    EXPECT_EQ(pixel(kX + 150, kY + kHeaderH + 110), band(110));
    sv->scrollTo(1000);
    pass();
    ASSERT_TRUE(pumpUntil([&] { return sv->scrollPx() == 1000; }));
    EXPECT_EQ(pixel(kX + 150, kY + 5), green);
    EXPECT_EQ(pixel(kX + 150, kY + kHeaderH + 5), band(1005));
    // The last document row shows at the viewport's bottom at the end.
    sv->scrollTo(2000);
    pass();
    ASSERT_TRUE(pumpUntil([&] { return sv->scrollPx() == 2000 - (kH - kHeaderH); }));
    EXPECT_EQ(pixel(kX + 150, kY + kH - 2), band(1998));
}

// ---- offsets ------------------------------------------------------------------------------------

TEST_F(GtkScroll, OffsetsClampToTheDocumentAndAreReportedOncePerChange) {
    pass();
    ASSERT_TRUE(scrollable());
    gEventTap = Bound<void(JXEvent*)>(&tap);
    const int32_t end = 2000 - kH;
    struct Case {
        int16_t to;
        int32_t expect;
        size_t events;  // Scrolled events seen so far
    } cases[] = {{-5, 0, 0}, {120, 120, 1}, {120, 120, 1}, {30000, end, 2}, {0, 0, 3}};
    for (const Case& c : cases) {
        sv->scrollTo(c.to);
        EXPECT_EQ(sv->scrollPx(), c.expect) << c.to;
        EXPECT_EQ(jx_gtk_scroll_get(win, sv->index()), c.expect) << c.to;
        EXPECT_EQ(gScrolled.size(), c.events) << c.to;
    }
    // The program's own offsets are not reported back as the user's.
    for (int i = 0; i < 5; ++i) jx_gtk_wait_event_ms(1);
    EXPECT_EQ(gScrolled.size(), 3u);
    // A document no taller than the view stays at the top.
    sv->setDocumentHeight(100);
    pass();
    ASSERT_TRUE(pumpUntil([&] { jx_gtk_scroll_set(win, sv->index(), 50); return jx_gtk_scroll_get(win, sv->index()) == 0; }));
}

TEST_F(GtkScroll, AnOffsetSetBeforeTheViewIsShownAppliesOnceItIs) {
    sv->scrollTo(400);
    pass();
    ASSERT_TRUE(scrollable());
    EXPECT_TRUE(pumpUntil([&] { return sv->scrollPx() == 400; })) << sv->scrollPx();
}

// ---- user input -------------------------------------------------------------------------------------

// After the user scrolled, the program's "back to top" must still move the
// view: it compares with where the view is, not with its own last offset.
TEST_F(GtkScrollInput, WheelScrollingReachesTheModelAndBackToTopStillWorks) {
    pass();
    ASSERT_TRUE(scrollable());
    gEventTap = Bound<void(JXEvent*)>(&tap);
    ASSERT_TRUE(jxgui::moveTo(win, -1, kX + 100, kY + 75));
    ASSERT_TRUE(jxgui::xdo("click 5 click 5 click 5"));
    ASSERT_TRUE(pumpUntil([&] { return sv->scrollPx() > 0 && !gScrolled.empty(); }));
    ASSERT_TRUE(pumpUntil([&] { return gScrolled.back() == sv->scrollPx(); }));
    EXPECT_EQ(sv->scrollOffset(), sv->scrollPx());
    const size_t before = gScrolled.size();
    sv->scrollTo(0);
    EXPECT_EQ(sv->scrollPx(), 0);
    EXPECT_EQ(gScrolled.size(), before + 1);
    EXPECT_EQ(gScrolled.back(), 0);
    // Lines and pages start from where the user left the view.
    jx_gtk_scroll_set(win, sv->index(), 300);
    sv->scrollByLines(1);
    EXPECT_EQ(sv->scrollPx(), 300 + sv->lineHeight());
}

TEST_F(GtkScrollInput, APressOnTheDocumentReachesItAtItsDocumentPosition) {
    pass();
    ASSERT_TRUE(scrollable());
    sv->scrollTo(1000);
    pass();
    ASSERT_TRUE(pumpUntil([&] { return sv->scrollPx() == 1000; }));
    ASSERT_TRUE(jxgui::clickAt(win, -1, kX + 60, kY + 50));
    ASSERT_TRUE(pumpUntil([&] { return !stripes->pressY.empty(); }));
    // The view sees the document point under the pointer: 1000 + 50 below its top, in window terms.
    EXPECT_EQ(stripes->pressY[0], kY + 1050);
}

// A view of the document that tracks a press and notes, in its own pixels,
// where the press, each drag step and the release said the pointer was. It
// draws one pixel of its own colour at each point the hand visits, and
// moves the hand on from inside its tracking (which runs the drag).
struct Tracker : JXView {
    static constexpr int kPoints = 3;  // the press, one step on, the release
    JXPoint at[kPoints];
    unsigned long xid = 0;
    int hx[kPoints] = {}, hy[kPoints] = {};  // the points in the X window
    std::vector<JXPoint> presses, steps, releases;
    bool astray = false;
    static uint32_t colour(int k) { return 0x0A0AFAu + uint32_t(k) * 0x500000u; }
    void drawRect(JXGraphics* g, JXRect) override {
        g->fillRectRGB(bounds(), 250, 250, 240);
        for (int k = 0; k < kPoints; ++k)
            g->fillRectRGB(JXRect{at[k].x, at[k].y, 1, 1}, int(colour(k) >> 16), int(colour(k) >> 8 & 0xFF),
                           int(colour(k) & 0xFF));
    }
    JXPoint own(const JXEvent* e) const {
        const JXRect a = absoluteFrame();
        return JXPoint{int16_t(e->x - a.x), int16_t(e->y - a.y)};
    }
    void mouseDown(JXEvent* e) override {
        presses.push_back(own(e));
        trackMouse(e);
    }
    void mouseDragged(JXEvent* e) override {
        steps.push_back(own(e));
        // On to the last point once the pointer reached the second; let go
        // there, or at once at any other point (the case fails, and ends).
        const JXPoint p = own(e);
        if (p.x == at[1].x && p.y == at[1].y) astray |= !jxgui::movePointer(xid, hx[2], hy[2]);
        else astray |= !jxgui::xdo("mouseup 1");
    }
    void mouseUp(JXEvent* e) override { releases.push_back(own(e)); }
};

// The scroll view away from the window's origin and scrolled, the tracking
// view inside its document away from the document's origin: a real press,
// drag and release (xdotool) each name the pixel under the pointer, which
// shows that point's own colour.
TEST_F(GtkScrollInput, PressDragAndReleaseInTheDocumentNameThePixelUnderThePointer) {
    sv->setFrame(JXRect{50, 50, kW, kH});
    Ref<Tracker> t = make<Tracker>();
    stripes->addSubview(t, JXRect{30, 1010, 120, 120});
    t->at[0] = JXPoint{12, 5};
    t->at[1] = JXPoint{47, 41};
    t->at[2] = JXPoint{90, 100};
    pass();
    ASSERT_TRUE(scrollable());
    sv->scrollTo(1000);
    pass();
    ASSERT_TRUE(pumpUntil([&] { return sv->scrollPx() == 1000; }));
    // Content points: the scroll view's place, the tracker's in the document, less the scroll.
    int wx[Tracker::kPoints], wy[Tracker::kPoints];
    for (int k = 0; k < Tracker::kPoints; ++k) {
        wx[k] = 50 + 30 + t->at[k].x;
        wy[k] = 50 + 1010 - 1000 + t->at[k].y;
        SCOPED_TRACE(k);
        ASSERT_TRUE(pumpUntil([&] { return pixel(wx[k], wy[k]) == Tracker::colour(k); }))
            << std::hex << pixel(wx[k], wy[k]);
        ASSERT_TRUE(jxgui::windowPoint(win, -1, wx[k], wy[k], &t->xid, &t->hx[k], &t->hy[k]));
    }
    ASSERT_TRUE(jxgui::focusWindow(win));
    ASSERT_TRUE(jxgui::movePointer(t->xid, t->hx[0], t->hy[0]));
    ASSERT_TRUE(jxgui::mouseDown());
    ASSERT_TRUE(jxgui::movePointer(t->xid, t->hx[1], t->hy[1]));
    const bool released = pumpUntil([&] { return !t->releases.empty(); });
    if (!released) jxgui::xdo("mouseup 1");  // input astray: the case ends here
    ASSERT_TRUE(released);
    EXPECT_FALSE(t->astray);
    auto show = [](JXPoint p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; };
    ASSERT_EQ(t->presses.size(), 1u);
    EXPECT_TRUE(t->presses[0].x == t->at[0].x && t->presses[0].y == t->at[0].y)
        << "the press named " << show(t->presses[0]) << ", under the pointer was " << show(t->at[0]);
    // Each step names a point the pointer was moved onto, in order.
    int next = 1;
    for (const JXPoint& p : t->steps) {
        if (next < Tracker::kPoints && p.x == t->at[next].x && p.y == t->at[next].y) ++next;
        else if (!(p.x == t->at[next - 1].x && p.y == t->at[next - 1].y))
            ADD_FAILURE() << "a drag step named " << show(p) << ", under the pointer was " << show(t->at[next - 1]);
    }
    EXPECT_EQ(next, Tracker::kPoints) << "the steps did not reach every point";
    ASSERT_EQ(t->releases.size(), 1u);
    EXPECT_TRUE(t->releases[0].x == t->at[2].x && t->releases[0].y == t->at[2].y)
        << "the release named " << show(t->releases[0]) << ", under the pointer was " << show(t->at[2]);
}

TEST_F(GtkScrollInput, DraggingTheNativeScrollBarScrollsWithoutPressingTheDocument) {
    pass();
    ASSERT_TRUE(scrollable());
    gEventTap = Bound<void(JXEvent*)>(&tap);
    // The overlay bar shows once the pointer is near the right edge.
    ASSERT_TRUE(jxgui::moveTo(win, -1, kX + kW - 30, kY + 10));
    ASSERT_TRUE(jxgui::moveTo(win, -1, kX + kW - 4, kY + 10));
    unsigned long xid = 0;
    int x = 0, y = 0;
    ASSERT_TRUE(jxgui::windowPoint(win, -1, kX + kW - 4, kY + 10, &xid, &x, &y));
    // Wait until the bar is under the pointer: a press there is the bar's.
    jx_gtk_test_click_at(win, kX + 100, kY + 10);  // classified: on the document, dispatched
    ASSERT_EQ(stripes->pressY.size(), 1u);
    ASSERT_TRUE(jxgui::mouseDown());
    ASSERT_TRUE(jxgui::movePointer(xid, x, y + 60));
    ASSERT_TRUE(jxgui::xdo("mouseup 1"));
    EXPECT_TRUE(pumpUntil([&] { return sv->scrollPx() > 0 && !gScrolled.empty(); })) << sv->scrollPx();
    EXPECT_EQ(stripes->pressY.size(), 1u);
}

}  // namespace
