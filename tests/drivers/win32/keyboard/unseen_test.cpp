// What the user cannot see takes no click and no key, on the Windows driver
// under Wine with real clicks and keys (SendInput): a text view of a scroll
// view's document reaching past the scroll view's edge takes no click on
// the window just outside that edge, and a field in a split view's pane
// collapsed to nothing shows nothing over the other pane and takes no
// click, Tab or key, and a control cut by its pane's edge shows and takes
// clicks only inside the pane; and a field or text view that Tab or
// Shift+Tab focuses outside the part of its scroll view shown is scrolled
// into view. Real input goes to the shared display, so the suite runs alone
// (see tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <cwchar>

#include "support/KeyContract.h"
#include "support/PointerContract.h"
#include "support/TestText.h"
#include "support/win32/W32AppFixture.h"
#include "support/win32/W32Input.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXWindow.h"

namespace {

class W32Clip : public W32AppFixture {
protected:
    void TearDown() override {
        if (window) window->close();
        window = nullptr;
        drain();
        W32AppFixture::TearDown();
    }
    // Opens `window` with `content` at the screen's (120, 90) and makes it the active one.
    bool show(JXView* content, int16_t w, int16_t h) {
        window = make<JXWindow>();
        window->open("Clip", JXRect{120, 90, w, h}, content);
        app->addWindow(window);
        return window->isOpen() && activate(gW32Hwnds[window->handle()]);
    }
    // Screen point of window content point p.
    POINT screenOf(JXPoint p) {
        POINT s{p.x, p.y};
        ClientToScreen(gW32Hwnds[window->handle()], &s);
        return s;
    }
    // The colour (0xRRGGBB) the screen shows at content point p.
    int shownAt(JXPoint p) {
        const POINT s = screenOf(p);
        HDC screen = GetDC(nullptr);
        const COLORREF c = GetPixel(screen, s.x, s.y);
        ReleaseDC(nullptr, screen);
        return int(GetRValue(c)) << 16 | int(GetGValue(c)) << 8 | int(GetBValue(c));
    }
    // The colours (0xRRGGBB) control c paints at window content points ps,
    // from its own painting into a bitmap: its frame (a field's bands), then
    // its client area where it lies in the frame.
    void paintedBy(HWND c, const JXPoint* ps, int* out, int n) {
        for (int k = 0; k < n; ++k) out[k] = -1;
        RECT wr{}, cr{};
        GetWindowRect(c, &wr);
        GetClientRect(c, &cr);
        POINT origin{0, 0};
        ClientToScreen(c, &origin);
        HDC screen = GetDC(nullptr);
        HDC mem = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, wr.right - wr.left, wr.bottom - wr.top);
        ReleaseDC(nullptr, screen);
        if (mem && bitmap) {
            HGDIOBJ old = SelectObject(mem, bitmap);
            SendMessageW(c, WM_PRINT, reinterpret_cast<WPARAM>(mem), PRF_NONCLIENT);
            const int saved = SaveDC(mem);
            SetViewportOrgEx(mem, origin.x - wr.left, origin.y - wr.top, nullptr);
            IntersectClipRect(mem, 0, 0, cr.right, cr.bottom);
            SendMessageW(c, WM_ERASEBKGND, reinterpret_cast<WPARAM>(mem), 0);
            SendMessageW(c, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT);
            RestoreDC(mem, saved);
            for (int k = 0; k < n; ++k) {
                const POINT q = screenOf(ps[k]);
                const COLORREF v = GetPixel(mem, q.x - wr.left, q.y - wr.top);
                if (v != CLR_INVALID) out[k] = int(GetRValue(v)) << 16 | int(GetGValue(v)) << 8 | int(GetBValue(v));
            }
            SelectObject(mem, old);
        }
        if (bitmap) DeleteObject(bitmap);
        if (mem) DeleteDC(mem);
    }
    static HWND ctrlOf(JXView* v) { return controlOf(v->owner()->objects(), v->index()); }
    // `v` is the first responder and its control has the Windows focus.
    bool focusedOn(JXView* v) {
        return runUntil([&] { return window->firstResponder() == v && GetFocus() == ctrlOf(v); });
    }

    Ref<JXWindow> window;
};

// Notes each time it becomes first responder.
struct CountedTextView : JXTextView {
    int became = 0;
    bool becomeFirstResponder() override {
        ++became;
        return JXTextView::becomeFirstResponder();
    }
};

// A click on the window just outside an edge of a scroll view, over a part
// of a text view of its document that the scroll view clips away, does not
// focus the text view, and the keys typed after it never land there; a click
// just inside the edge, on the part shown, does focus it (after the input
// before it was handled, in order).
TEST_F(W32Clip, AClickJustOutsideAScrollViewMissesTheDocumentItClipsAway) {
    for (const jxtest::PastTheEdge& c : jxtest::kPastTheEdge) {
        SCOPED_TRACE(c.name);
        Ref<JXView> content = make<JXView>();
        jxtest::PastTheEdgeScene s(c);
        Ref<CountedTextView> counted = make<CountedTextView>();
        s.hidden = counted;
        Ref<JXViewTree> tree = make<JXViewTree>();
        content->attachTo(tree, JXRect{0, 0, 360, 300});
        s.build(content, 24);
        window = make<JXWindow>();
        window->openWithTree("Clip", JXRect{120, 90, 360, 300}, tree);
        app->addWindow(window);
        ASSERT_TRUE(activate(gW32Hwnds[window->handle()]));
        s.scroll->scrollTo(c.offset);
        ASSERT_TRUE(runUntil([&] { return s.scroll->scrollPx() == c.offset; }));
        ASSERT_TRUE(window->makeFirstResponder(s.field));
        ASSERT_TRUE(focusedOn(s.field));
        counted->became = 0;
        outwaitDoubleClick();
        w32RealClickAt(screenOf(s.outside));
        w32RealType(L"Beta42");
        outwaitDoubleClick();
        w32RealClickAt(screenOf(s.inside));
        EXPECT_TRUE(focusedOn(s.hidden)) << "the click on the text view's shown part did not focus it";
        EXPECT_EQ(counted->became, 1) << "the click outside focused the text view";
        EXPECT_EQ(str(s.hidden->text().get()), "") << "keys typed after the click outside reached the text view";
        window->close();
        window = nullptr;
        drain();
        if (HasFatalFailure()) return;
    }
}

// A field in a split view's pane the program collapses to nothing: no pixel
// of it shows where it lay over the other pane, which shows its own view
// there; a click there reaches that view, not the field; Tab passes it by;
// and the focus it had moves on, so no key typed lands in it.
TEST_F(W32Clip, AFieldInACollapsedPaneShowsNothingAndTakesNoClickTabOrKey) {
    for (const jxtest::CollapsedPane& c : jxtest::kCollapsedPanes) {
        if (!c.collapsed()) continue;
        SCOPED_TRACE(c.name);
        Ref<JXView> content = make<JXView>();
        jxtest::CollapsedPaneScene s(c);
        s.build(content, 24);
        ASSERT_TRUE(show(content, 340, 280));
        if (!c.early) {
            ASSERT_TRUE(window->makeFirstResponder(s.gone));
            ASSERT_TRUE(focusedOn(s.gone));
            s.collapse();
            window->display();
            EXPECT_EQ(window->firstResponder(), s.next.get()) << "the focus stayed in the collapsed pane";
        }
        EXPECT_TRUE(runUntil([&] {
            for (const JXPoint& p : jxtest::CollapsedPaneScene::probes)
                if (shownAt(p) != jxtest::Cover::kRGB) return false;
            return true;
        })) << "the collapsed pane's field shows over the other pane";
        ASSERT_TRUE(window->makeFirstResponder(s.next));
        ASSERT_TRUE(focusedOn(s.next));
        outwaitDoubleClick();
        w32RealClickAt(screenOf(jxtest::CollapsedPaneScene::probes[1]));
        EXPECT_TRUE(runUntil([&] { return s.cover->presses == 1; })) << "the click never reached the view shown there";
        EXPECT_NE(window->firstResponder(), s.gone.get()) << "the click focused the collapsed field";
        ASSERT_TRUE(window->makeFirstResponder(s.next));
        ASSERT_TRUE(focusedOn(s.next));
        w32RealKey(VK_TAB);
        w32RealKey(VK_TAB);
        w32RealType(L"Beta42");
        EXPECT_TRUE(runUntil([&] { return std::string(s.next->text()) + s.gone->text() == "Beta42"; }))
            << "the field got \"" << s.next->text() << "\", the collapsed one \"" << s.gone->text() << "\"";
        EXPECT_STREQ(s.gone->text(), "") << "keys reached the collapsed field";
        window->close();
        window = nullptr;
        drain();
        if (HasFatalFailure()) return;
    }
}

// A field, table or button in a split view's pane the program narrows (or
// shortens) below it: past the pane's edge the other pane shows, and a click
// there reaches the view shown, not the control; the control's part left in
// the pane still takes a click, and the field the keys typed after it. The
// pane widened again shows the control whole.
TEST_F(W32Clip, AControlCutByItsPanesEdgeShowsAndTakesClicksOnlyInside) {
    for (const jxtest::CollapsedPane& c : jxtest::kCollapsedPanes) {
        if (c.collapsed()) continue;
        SCOPED_TRACE(c.name);
        Ref<JXView> content = make<JXView>();
        jxtest::CollapsedPaneScene s(c);
        JXView* cut = s.cut();
        s.build(content, 24);
        ASSERT_TRUE(show(content, 340, 280));
        if (!c.early) {
            ASSERT_TRUE(runUntil([&] { return ctrlOf(cut) != nullptr; }));
            s.collapse();
            window->display();
        }
        int seen = 0;
        EXPECT_TRUE(runUntil([&] {
            for (int k = 0; k < 4; ++k)
                if ((seen = shownAt(s.shown()[k])) != jxtest::Cover::kRGB) return false;
            return true;
        })) << "the control shows past its pane's edge: 0x" << std::hex << seen;
        ASSERT_TRUE(window->makeFirstResponder(s.next));
        ASSERT_TRUE(focusedOn(s.next));
        outwaitDoubleClick();
        w32RealClickAt(screenOf(s.shown()[1]));
        EXPECT_TRUE(runUntil([&] { return s.cover->presses == 1; })) << "the click past the edge never reached the view shown there";
        drain();
        EXPECT_NE(window->firstResponder(), cut) << "the click past the edge focused the control";
        EXPECT_EQ(s.controls->fired, 0) << "the click past the edge pressed the button";
        EXPECT_EQ(s.table->selectedCount(), 0) << "the click past the edge selected a row";
        // The part inside the pane is the control's.
        const int pressed = s.cover->presses;
        outwaitDoubleClick();
        w32RealClickAt(screenOf(s.inside));
        if (c.holds == jxtest::PaneCut::field) {
            EXPECT_TRUE(focusedOn(s.gone)) << "the click on the field's part inside did not focus it";
            w32RealType(L"Beta42");
            EXPECT_TRUE(runUntil([&] { return std::string(s.gone->text()) == "Beta42"; }))
                << "the field got \"" << s.gone->text() << "\", the other one \"" << s.next->text() << "\"";
        } else if (c.holds == jxtest::PaneCut::table) {
            EXPECT_TRUE(runUntil([&] { return s.table->selectedCount() == 1; }))
                << "the click on the table's part inside selected no row";
        } else {
            EXPECT_TRUE(runUntil([&] { return s.controls->fired == 1; }))
                << "the click on the button's part inside did not press it";
        }
        EXPECT_EQ(s.cover->presses, pressed) << "the click inside reached the other pane";
        // Widened again, the pane shows the whole control: where the cover
        // showed, neither the cover nor the bare pane (at its free corner),
        // unless the control itself paints the pane's colour there (a
        // table's grid lines are drawn in the face colour the pane shows).
        s.split->setDividerPos(300);
        window->display();
        int bare = 0, painted[4] = {}, at = 0;
        EXPECT_TRUE(runUntil([&] {
            bare = shownAt(JXPoint{5, 200});
            paintedBy(ctrlOf(cut), s.shown(), painted, 4);
            for (at = 0; at < 4; ++at) {
                seen = shownAt(s.shown()[at]);
                if (seen == jxtest::Cover::kRGB || (seen == bare && painted[at] != bare)) return false;
            }
            return true;
        })) << "the widened pane still cuts the control: at (" << s.shown()[at % 4].x << ", " << s.shown()[at % 4].y
            << ") the screen shows 0x" << std::hex << seen << ", the control paints 0x" << painted[at % 4];
        window->close();
        window = nullptr;
        drain();
        if (HasFatalFailure()) return;
    }
}

// ---- a view that takes the keyboard is shown ---------------------------------------------------
// The shared rows: after the real Tab or Shift+Tab the target has the focus
// and shows whole, as the scroll views' offsets say and on the screen (its
// control lies inside the shown part of every scroll container around it),
// and the keys typed next land in it.
class W32FocusShown : public W32Clip, public ::testing::WithParamInterface<jxtest::FocusShownRow> {
protected:
    // Whether every scroll container around control c shows it whole.
    static bool shownWhole(HWND c) {
        RECT r{};
        if (!c || !GetWindowRect(c, &r)) return false;
        for (HWND p = GetParent(c); p && (GetWindowLongW(p, GWL_STYLE) & WS_CHILD); p = GetParent(p)) {
            wchar_t cls[16] = {};
            if (GetClassNameW(p, cls, 16) < 1 || std::wcscmp(cls, L"JXScroll32") != 0) continue;
            RECT view{};
            GetClientRect(p, &view);
            MapWindowPoints(p, nullptr, reinterpret_cast<POINT*>(&view), 2);
            if (r.top < view.top || r.bottom > view.bottom || r.left < view.left || r.right > view.right) return false;
        }
        return true;
    }
};

TEST_P(W32FocusShown, TheViewTheKeyFocusesScrollsIntoView) {
    const jxtest::FocusShownRow& row = GetParam();
    Ref<JXView> content = make<JXView>();
    jxtest::FocusShownScene s(row);
    // The scroll views make their documents once in a tree.
    Ref<JXViewTree> tree = make<JXViewTree>();
    content->attachTo(tree, JXRect{0, 0, 340, 240});
    s.build(content, 24);
    window = make<JXWindow>();
    window->openWithTree("Clip", JXRect{120, 90, 340, 240}, tree);
    app->addWindow(window);
    ASSERT_TRUE(activate(gW32Hwnds[window->handle()]));
    ASSERT_TRUE(runUntil([&] { return ctrlOf(s.from) && ctrlOf(s.target()); }));
    s.scrollToStart();
    ASSERT_TRUE(window->makeFirstResponder(s.from));
    ASSERT_TRUE(focusedOn(s.from));
    ASSERT_FALSE(s.shown()) << "the target shows before the key: " << s.where();
    ASSERT_FALSE(shownWhole(ctrlOf(s.target())));
    w32RealKey(VK_TAB, row.backward);
    EXPECT_TRUE(focusedOn(s.target())) << "the key did not focus the target";
    EXPECT_TRUE(runUntil([&] { return s.shown(); })) << "the target is not shown: " << s.where();
    EXPECT_TRUE(runUntil([&] { return shownWhole(ctrlOf(s.target())); })) << "the target's control is off the part shown";
    w32RealType(L"Beta42");
    EXPECT_TRUE(runUntil([&] {
        return row.target == jxtest::ShownTarget::field ? std::string(s.field->text()) == "Beta42"
                                                         : (s.notes->pull(), str(s.notes->text().get()) == "Beta42");
    })) << "the keys typed next did not land in the target";
}

INSTANTIATE_TEST_SUITE_P(Rows, W32FocusShown, ::testing::ValuesIn(jxtest::kFocusShownRows), jxtest::focusShownRowName);

}  // namespace
