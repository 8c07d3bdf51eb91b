// Native scroll containers of the Windows driver under Wine: the range from
// the document height, the program's scrolling, a real wheel, page steps and
// a real drag of the scroll bar's thumb, clicks passed to the window at the
// right place, the document painted inside the container only, and a table's
// list view scrolled by pixels.
//
// Sections: fixture · range · scrolling · clicks and painting · lists.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <functional>

#include "support/win32/W32Fixture.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/controls/JXSlider.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/views/JXScrollView.h"
#include "toolkit/views/JXTableView.h"

namespace {

// ---- fixture ------------------------------------------------------------------------------------
// A document striped every 100 pixels: band k is blue when k is odd, else white.
struct Stripes : JXView {
    void drawRect(JXGraphics* g, JXRect) override {
        const JXRect b = bounds();
        for (int32_t y = 0; y < b.h; y += 100)
            g->fillRectRGB(JXRect{0, int16_t(y), b.w, 100}, (y / 100) % 2 ? 0 : 255, (y / 100) % 2 ? 0 : 255, 255);
    }
};

struct ScrollRows : Object, JXTableDataSource {
    int32_t numberOfRows(JXTableView*) override { return 100; }
    const char* valueForCell(JXTableView*, int32_t, int32_t) override { return "row"; }
};

class W32ScrollTest : public W32Fixture {
protected:
    void SetUp() override {
        W32Fixture::SetUp();
        win = openWindow(420, 320, 40, 40);
        tree = make<JXViewTree>();
        root = make<JXView>();
        root->attachTo(tree, JXRect{0, 0, 420, 320});
        // A client area of 200 pixels inside the container's one-pixel border.
        sv = make<JXScrollView>();
        root->addSubview(sv.get(), JXRect{100, 40, 200, 202});
        doc = make<Stripes>();
        sv->document()->addSubview(doc.get(), JXRect{0, 0, 180, 500});
        sv->setDocumentHeight(500);
        realize();
        c = controlOf(tree->objects(), sv->index());
        ASSERT_TRUE(c);
    }
    void TearDown() override {
        doc = nullptr;
        sv = nullptr;
        root = nullptr;
        tree = nullptr;
        W32Fixture::TearDown();
    }
    void realize() { d->realizeTree(win, tree->objects()); }
    int32_t pos() { return GetScrollPos(c, SB_VERT); }
    void range(int32_t* lo, int32_t* hi) {
        int lo_ = -1, hi_ = -1;
        GetScrollRange(c, SB_VERT, &lo_, &hi_);
        *lo = lo_;
        *hi = hi_;
    }
    // The container's own pixel at client (x, y), as it paints now.
    COLORREF pixel(int32_t x, int32_t y) {
        UpdateWindow(c);
        HDC dc = GetDC(c);
        const COLORREF v = GetPixel(dc, x, y);
        ReleaseDC(c, dc);
        return v;
    }

    int32_t win = 0;
    Ref<JXViewTree> tree;
    Ref<JXView> root;
    Ref<JXScrollView> sv;
    Ref<Stripes> doc;
    HWND c = nullptr;
};

// ---- range --------------------------------------------------------------------------------------
TEST_F(W32ScrollTest, TheRangeAndTheProgramsScrolling) {
    char cls[32] = {};
    GetClassNameA(c, cls, sizeof cls);
    EXPECT_STREQ(cls, "JXScroll32");
    RECT r{};
    GetClientRect(c, &r);
    ASSERT_EQ(r.bottom, 200);
    const struct {
        int32_t docH, lo, hi;
    } rows[] = {{500, 0, 300}, {150, 0, 0}};
    SetScrollPos(c, SB_VERT, 250, TRUE);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.docH);
        sv->setDocumentHeight(row.docH);
        realize();
        int32_t lo = 0, hi = 0;
        range(&lo, &hi);
        EXPECT_EQ(lo, row.lo);
        EXPECT_EQ(hi, row.hi);
    }
    EXPECT_EQ(pos(), 0) << "a shorter document pulls the position back into the range";
    // The program's scrolling moves the container and the view reads it
    // back; the document shows shifted inside.
    sv->setDocumentHeight(500);
    realize();
    {
        EXPECT_EQ(pixel(10, 10), COLORREF(0xFFFFFF));  // band 0
        sv->scrollTo(150);
        EXPECT_EQ(pos(), 150);
        EXPECT_EQ(sv->scrollPx(), 150);
        EXPECT_EQ(pixel(10, 10), COLORREF(0xFF0000)) << "band 1 (blue) at the top";
        EXPECT_EQ(pixel(10, 60), COLORREF(0xFFFFFF)) << "band 2 from 50 pixels down";
        sv->scrollTo(1000);
        EXPECT_EQ(sv->scrollPx(), sv->maxScroll());
        EXPECT_GT(sv->scrollPx(), 150);
    }
}

TEST_F(W32ScrollTest, WheelPageStepsAndTheThumbMoveThePosition) {
    SetScrollPos(c, SB_VERT, 200, TRUE);
    const struct {
        UINT msg;
        WPARAM wp;
        int32_t want;
    } steps[] = {
        {WM_MOUSEWHEEL, WPARAM(MAKELONG(0, 120)), 160},
        {WM_MOUSEWHEEL, WPARAM(MAKELONG(0, WORD(-240))), 240},
        {WM_MOUSEWHEEL, WPARAM(MAKELONG(0, 60)), 240},
        {WM_VSCROLL, SB_PAGEUP, 140},
        {WM_VSCROLL, SB_LINEDOWN, 160},
        {WM_VSCROLL, SB_PAGEDOWN, 260},
        {WM_VSCROLL, SB_PAGEDOWN, 300},  // clamped to the range
    };
    for (const auto& s : steps) {
        PostMessageW(c, s.msg, s.wp, MAKELPARAM(150, 100));
        pump();
        EXPECT_EQ(pos(), s.want) << "message " << s.msg << " wp " << s.wp;
    }
    EXPECT_EQ(sv->scrollPx(), 300);
    EXPECT_EQ(pixel(10, 10), COLORREF(0xFF0000));  // band 3 (blue) at the top
    // The thumb dragged down the bar with the mouse, as the system tracks
    // it: in a short document, and near the end of one past 65,535 pixels.
    const struct {
        int32_t docH, dy;  // dy 0: to the bar's lower end
    } drags[] = {{500, 60}, {100000, 0}};
    for (const auto& drag : drags) {
        SCOPED_TRACE(drag.docH);
        sv->setDocumentHeight(drag.docH);
        realize();
        SetScrollPos(c, SB_VERT, 0, TRUE);
        SCROLLBARINFO sbi{};
        sbi.cbSize = sizeof sbi;
        ASSERT_TRUE(GetScrollBarInfo(c, OBJID_VSCROLL, &sbi));
        const int32_t sx = (sbi.rcScrollBar.left + sbi.rcScrollBar.right) / 2;
        const int32_t sy = sbi.rcScrollBar.top + (sbi.xyThumbTop + sbi.xyThumbBottom) / 2;
        PostMessageW(c, WM_NCLBUTTONDOWN, HTVSCROLL, MAKELPARAM(sx, sy));
        POINT to{sx, drag.dy ? sy + drag.dy : sbi.rcScrollBar.bottom - sbi.dxyLineButton - 2};
        ScreenToClient(c, &to);
        PostMessageW(c, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        PostMessageW(c, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
        pump();
        EXPECT_GT(pos(), 0);
        EXPECT_EQ(sv->scrollPx(), pos());
        if (drag.docH > 65535) {
            EXPECT_GT(pos(), 65535) << "a position past 16 bits";
        }
    }
}

// ---- controls in the document ---------------------------------------------------------------------------
// Native controls of the document live in the container: the program's
// scrolling and the user's wheel move them with the document drawn around
// them, the container clips them, and their reports still reach their views.
TEST_F(W32ScrollTest, ControlsInTheDocumentScrollAndClipWithIt) {
    struct Fired : Object {
        int n = 0;
        void onAction(JXControl*) { ++n; }
    };
    auto fired = make<Fired>();
    auto button = make<JXButton>();
    doc->addSubview(button.get(), JXRect{10, 100, 80, 24});
    button->setAction(JXControl::Action(fired.get(), &Fired::onAction));
    auto slider = make<JXSlider>();
    doc->addSubview(slider.get(), JXRect{10, 300, 150, 30});
    slider->setRange(0, 10);
    slider->setAction(JXControl::Action(fired.get(), &Fired::onAction));
    realize();
    HWND b = controlOf(tree->objects(), button->index());
    HWND sl = controlOf(tree->objects(), slider->index());
    ASSERT_TRUE(b && sl);
    EXPECT_EQ(GetParent(b), c);
    EXPECT_EQ(GetParent(sl), c);
    // Where the control shows, in the container's client area and in the window.
    auto topIn = [](HWND ctl, HWND of) {
        RECT r{};
        GetWindowRect(ctl, &r);
        MapWindowPoints(HWND_DESKTOP, of, reinterpret_cast<POINT*>(&r), 2);
        return int32_t(r.top);
    };
    POINT client{0, 0};
    MapWindowPoints(c, hwnd(win), &client, 1);
    const struct {
        const char* how;
        std::function<void()> scroll;
        int32_t pos;
    } rows[] = {
        {"at the top", [] {}, 0},
        {"the program's scrollTo(60)", [&] { sv->scrollTo(60); }, 60},
        {"a wheel notch down", [&] { PostMessageW(c, WM_MOUSEWHEEL, WPARAM(MAKELONG(0, WORD(-120))), 0); pump(); }, 100},
        {"the program's scrollTo(250)", [&] { sv->scrollTo(250); }, 250},
        {"a realize pass after", [&] { realize(); }, 250},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.how);
        r.scroll();
        ASSERT_EQ(pos(), r.pos);
        EXPECT_EQ(topIn(b, c), 100 - r.pos);
        EXPECT_EQ(topIn(b, hwnd(win)), client.y + 100 - r.pos);
        EXPECT_EQ(topIn(sl, c), 300 - r.pos);
    }
    // Scrolled out above the container: no part of the button is visible in
    // the window, the container clips it.
    RECT vis{};
    HDC dc = GetDCEx(b, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
    const int kind = GetClipBox(dc, &vis);
    ReleaseDC(b, dc);
    EXPECT_EQ(kind, NULLREGION);
    // The slider, now in view, still reports to its view once per key.
    SetFocus(sl);
    PostMessageW(sl, WM_KEYDOWN, VK_RIGHT, 1);
    PostMessageW(sl, WM_KEYUP, VK_RIGHT, 0xC0000001);
    pump();
    EXPECT_EQ(slider->intValue(), 1);
    EXPECT_EQ(fired->n, 1);
    // And a click on the button, scrolled back into view, fires it once.
    sv->scrollTo(0);
    PostMessageW(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    PostMessageW(b, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    pump();
    EXPECT_EQ(fired->n, 2);
    // A view moved inside the document moves its control in the container.
    button->setFrame(JXRect{20, 140, 80, 24});
    EXPECT_EQ(topIn(b, c), 140);
}

// A check box in the document shows the document beneath it, and what the
// document paints next: the container clips its controls as the window does.
TEST_F(W32ScrollTest, ACheckBoxInTheDocumentShowsTheNewContentBeneathIt) {
    struct Plain : JXView {
        COLORREF fill = RGB(250, 240, 200);
        void drawRect(JXGraphics* g, JXRect) override {
            g->fillRectRGB(bounds(), GetRValue(fill), GetGValue(fill), GetBValue(fill));
        }
    };
    auto plain = make<Plain>();
    doc->addSubview(plain.get(), JXRect{0, 0, 180, 500});
    auto box = make<JXCheckbox>();
    plain->addSubview(box.get(), JXRect{10, 20, 160, 24});
    box->setTitle("On");
    realize();
    drain();
    HWND b = controlOf(tree->objects(), box->index());
    ASSERT_TRUE(b);
    ASSERT_EQ(GetParent(b), c);
    const auto beside = [&] {  // right of the label, inside the box
        HDC dc = GetDC(b);
        const COLORREF v = GetPixel(dc, 140, 12);
        ReleaseDC(b, dc);
        return v;
    };
    EXPECT_EQ(beside(), plain->fill);
    const struct {
        const char* how;
        COLORREF fill;
        std::function<void()> repaint;
    } rows[] = {
        {"the whole window", RGB(20, 60, 200), [&] { d->windowInvalidate(win); }},
        {"a part of the window", RGB(0, 128, 0), [&] { d->windowInvalidateRect(win, 100, 40, 200, 100); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.how);
        plain->fill = r.fill;
        r.repaint();
        drain();
        EXPECT_EQ(beside(), r.fill);
    }
}

// Check boxes the container scrolls into view by itself (its bar, no
// program call) show their box and the document's stripe beneath them,
// whether they were wholly below the container or cut by its edge.
TEST_F(W32ScrollTest, CheckBoxesScrolledIntoViewByTheContainerAreDrawn) {
    auto below = make<JXCheckbox>(), cut = make<JXCheckbox>();
    doc->addSubview(below.get(), JXRect{10, 250, 160, 24});
    doc->addSubview(cut.get(), JXRect{10, 185, 160, 24});
    below->setTitle("Below");
    cut->setTitle("Cut");
    realize();
    drain();
    HWND bb = controlOf(tree->objects(), below->index()), cb = controlOf(tree->objects(), cut->index());
    ASSERT_TRUE(bb && cb);
    // What the screen shows at a point of a check box: read from the window,
    // which holds what its children drew.
    const auto shown = [&](HWND box, int32_t x, int32_t y) {
        POINT p{x, y};
        MapWindowPoints(box, hwnd(win), &p, 1);
        HDC dc = GetDC(hwnd(win));
        const COLORREF v = GetPixel(dc, p.x, p.y);
        ReleaseDC(hwnd(win), dc);
        return v;
    };
    PostMessageW(c, WM_VSCROLL, SB_PAGEDOWN, 0);
    PostMessageW(c, WM_VSCROLL, SB_LINEDOWN, 0);
    PostMessageW(c, WM_VSCROLL, SB_LINEDOWN, 0);
    pump();
    drain();
    ASSERT_EQ(pos(), 140);
    const struct {
        const char* what;
        HWND box;
        COLORREF stripe;  // at the point beside the label, document y 255 or 190
    } cases[] = {{"wholly below", bb, RGB(255, 255, 255)}, {"cut by the edge", cb, RGB(0, 0, 255)}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(shown(k.box, 150, 5), k.stripe);
        int32_t ink = 0;
        for (int32_t y = 4; y < 20; ++y)
            for (int32_t x = 0; x < 16; ++x) ink += shown(k.box, x, y) != k.stripe;
        EXPECT_GT(ink, 20) << "no box drawn";
    }
}

// ---- clicks and painting -----------------------------------------------------------------------------------
// A large image in the container, at zoom 1 and 1/2: every paint reads only
// the image rows near what the container shows (the others are pages the
// process may not read, so reading them ends the test), and after each
// scroll the pixels shown are the image's at that place.
struct Picture : JXView {
    const uint8_t* data = nullptr;
    int32_t w = 0, h = 0, den = 1;
    void drawRect(JXGraphics* g, JXRect) override {
        g->drawPixels(data, w, h, JXPIX_RGBA, JXRect{0, 0, int16_t(w), int16_t(h)},
                      JXRect{0, 0, int16_t(w / den), int16_t(h / den)}, 255);
    }
};

TEST_F(W32ScrollTest, ALargeImagePaintReadsOnlyTheRowsShownAndShowsThemAfterScrolling) {
    constexpr int32_t kImgW = 1024, kImgH = 3000, kRowBytes = kImgW * 4, kStripe = 50, kViewH = 200;
    const size_t size = size_t(kImgH) * kRowBytes;
    void* mem = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_TRUE(mem);
    auto* img = static_cast<uint8_t*>(mem);
    auto red = [](int32_t row) { return 30 + (row / kStripe % 20) * 10; };
    for (int32_t y = 0; y < kImgH; ++y)
        for (int32_t x = 0; x < kImgW; ++x) {
            uint8_t* p = img + size_t(y) * kRowBytes + size_t(x) * 4;
            p[0] = uint8_t(red(y)), p[1] = 120, p[2] = 200, p[3] = 255;
        }
    DWORD old = 0;
    auto readable = [&](int32_t lo, int32_t hi) {
        lo = std::max(lo, 0), hi = std::min(hi, kImgH);
        VirtualProtect(mem, size, PAGE_NOACCESS, &old);
        if (hi > lo) VirtualProtect(img + size_t(lo) * kRowBytes, size_t(hi - lo) * kRowBytes, PAGE_READONLY, &old);
    };
    struct Unguard {
        void* mem;
        size_t size;
        ~Unguard() {
            DWORD was = 0;
            VirtualProtect(mem, size, PAGE_READWRITE, &was);
        }
    } unguard{mem, size};
    doc->removeFromSuperview();
    Ref<Picture> pic = make<Picture>();
    pic->data = img, pic->w = kImgW, pic->h = kImgH;
    sv->document()->addSubview(pic.get(), JXRect{0, 0, 180, int16_t(kImgH)});
    for (int32_t den : {1, 2}) {
        SCOPED_TRACE(den);
        const int32_t docH = kImgH / den;
        readable(0, kImgH);
        pic->den = den;
        pic->setFrame(JXRect{0, 0, 180, int16_t(docH)});
        sv->setDocumentHeight(docH);
        sv->scrollTo(0);
        realize();
        UpdateWindow(c);
        for (int32_t off : {0, docH / 2 - 37, sv->maxScroll(), 310}) {
            SCOPED_TRACE(off);
            const int32_t margin = 16;
            readable((std::min(pos(), off) - margin) * den, (std::max(pos(), off) + kViewH + margin) * den);
            sv->scrollTo(off);
            UpdateWindow(c);
            ASSERT_EQ(pos(), off);
            readable((off - margin) * den, (off + kViewH + margin) * den);
            InvalidateRect(c, nullptr, FALSE);
            for (int32_t vy = 5; vy < kViewH - 5; vy += 9) {
                const int32_t row = (off + vy) * den;
                if (row % kStripe < 8 || row % kStripe > kStripe - 8) continue;
                const COLORREF got = pixel(60, vy);
                EXPECT_NEAR(int(GetRValue(got)), red(row), 2) << "view row " << vy;
                EXPECT_NEAR(int(GetGValue(got)), 120, 2) << "view row " << vy;
                EXPECT_NEAR(int(GetBValue(got)), 200, 2) << "view row " << vy;
            }
        }
    }
    readable(0, kImgH);
}

TEST_F(W32ScrollTest, ClicksPaintingAndATablesList) {
    sv->scrollTo(120);
    PostMessageW(c, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
    auto ev = make<JXEvent>();
    bool seen = false;
    MSG m;
    for (int guard = 0; guard < 100 && PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE); ++guard) {
        d->nextEvent(1000, ev.get());
        if (ev->kind == JXEventMouseDown) {
            seen = true;
            EXPECT_EQ(ev->handle, win);
            EXPECT_EQ(ev->x, 110);
            EXPECT_EQ(ev->y, 45);
            break;
        }
    }
    EXPECT_TRUE(seen);
    // The window paints nothing of the document: below the container the
    // face shows although the document goes on (500 pixels).
    auto px = render(win, [&] {
        d->setDrawOffset(0, 0);
        d->treeSetUserDraw(&jx_surface_userdraw, tree.get());
        d->treeDraw(tree->objects(), root->index(), 0, 0, 420, 320);
    });
    EXPECT_EQ(at(px, 150, 270), face());
    EXPECT_EQ(at(px, 150, 300), face());
    {
        auto rows = make<ScrollRows>();
        auto t = make<JXTableView>();
        root->addSubview(t.get(), JXRect{10, 250, 80, 60});
        t->addColumn("A", 60);
        t->setDataSource(rows);
        t->reloadData();
        realize();
        HWND lv = controlOf(tree->objects(), t->index());
        ASSERT_TRUE(lv);
        EXPECT_FALSE(controlOf(tree->objects(), t->scrollView()->index())) << "no container inside a table";
        const int32_t rowH = d->listRowHeight(lv);
        ASSERT_GT(rowH, 0);
        d->nativeScrollTo(tree->objects(), t->scrollView()->index(), rowH);
        EXPECT_EQ(SendMessageW(lv, LVM_GETTOPINDEX, 0, 0), 1);
        d->nativeScrollTo(tree->objects(), t->scrollView()->index(), 4 * rowH + rowH / 2 + 1);
        EXPECT_EQ(SendMessageW(lv, LVM_GETTOPINDEX, 0, 0), 4);
        EXPECT_EQ(d->nativeScrollPx(tree->objects(), t->scrollView()->index()), 4 * rowH);
    }
}

}  // namespace
