// The user's own scrolling of an outline's tree view on the Windows driver
// under Wine, with real input (SendInput): the wheel, the tree's scroll bar
// and keys move the rows the tree shows, and the outline's scroll view
// follows (its offset is the rows out of sight above, its scroll hooks run),
// so the program's next scroll starts from what the user sees. Real input
// goes to the shared display, so the suite runs alone (see
// tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "support/ItemTree.h"
#include "support/win32/W32AppFixture.h"
#include "support/win32/W32Input.h"
#include "support/win32/W32TreeItems.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/views/JXOutlineView.h"
#include "toolkit/views/JXScrollView.h"

namespace {

using jxtest::Item;
using jxtest::item;

// The offsets the scroll view reported as Scrolled events.
struct ScrollTap : Object {
    int32_t node = -1;
    std::vector<int32_t> seen;
    void onTap(JXEvent* e) {
        if (e && e->kind == JXEventScrolled && e->a == node) seen.push_back(e->b);
    }
};

// An outline of 120 items in a window of the application, shown natively.
class W32OutlineScrollTest : public W32AppFixture {
protected:
    void SetUp() override {
        W32AppFixture::SetUp();
        std::vector<Ref<Item>> items;
        for (int i = 0; i < kItems; ++i) items.push_back(item(("item " + std::to_string(i)).c_str()));
        files->root = item("", items);
        root->attachTo(tree, JXRect{0, 0, 420, 320});
        root->addSubview(outline.get(), JXRect{10, 10, 380, 260});
        outline->addColumn("Name", 200);
        outline->setOutlineSource(files.get());
        outline->reloadData();
        window->openWithTree("Outline", JXRect{40, 40, 420, 320}, tree);
        app->addWindow(window);
        window->displayAll();
        tv = controlOf(tree->objects(), outline->index());
        ASSERT_TRUE(tv);
        ASSERT_TRUE(activate(top()));
        tap->node = outline->scrollView()->index();
        gEventTap = Bound<void(JXEvent*)>(tap.get(), &ScrollTap::onTap);
    }
    void TearDown() override {
        gEventTap = Bound<void(JXEvent*)>();
        window->close();
        drain();
        W32AppFixture::TearDown();
    }
    HWND top() const { return gW32Hwnds[window->handle()]; }
    int32_t rowH() const { return int32_t(SendMessageW(tv, TVM_GETITEMHEIGHT, 0, 0)); }
    // The index of the first item the tree shows.
    int32_t firstShown() const {
        HTREEITEM first = TreeView_GetFirstVisible(tv);
        int32_t i = 0;
        for (HTREEITEM h = TreeView_GetRoot(tv); h && h != first; h = TreeView_GetNextSibling(tv, h)) ++i;
        return i;
    }
    // Whether the last item shows whole.
    bool lastShownWhole() const {
        HTREEITEM h = TreeView_GetRoot(tv);
        for (HTREEITEM n = h; n; n = TreeView_GetNextSibling(tv, n)) h = n;
        RECT r{}, cr{};
        *reinterpret_cast<HTREEITEM*>(&r) = h;
        SendMessageW(tv, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&r));
        GetClientRect(tv, &cr);
        return r.top >= 0 && r.bottom <= cr.bottom;
    }
    // The application's loop until `done` holds, for at most `ms`.
    bool within(DWORD ms, const std::function<bool()>& done) {
        auto ev = make<JXEvent>();
        for (DWORD start = GetTickCount(); !done();) {
            if (GetTickCount() - start > ms) return false;
            ev->init();
            d->nextEvent(20, ev.get());
            app->dispatchEvent(ev.get());
            app->displayIfNeeded();
        }
        return true;
    }
    POINT treeCentre() const { return w32CentreOf(tv); }

    static constexpr int kItems = 120;
    Ref<jxtest::ItemTree> files = make<jxtest::ItemTree>();
    Ref<JXViewTree> tree = make<JXViewTree>();
    Ref<JXView> root = make<JXView>();
    Ref<JXOutlineView> outline = make<JXOutlineView>();
    Ref<JXWindow> window = make<JXWindow>();
    Ref<ScrollTap> tap = make<ScrollTap>();
    HWND tv = nullptr;
};

// Each way the user scrolls the tree moves its rows and the outline's scroll
// view with them: the scroll view's offset is the rows scrolled out of sight
// (at the end, its own end), its Scrolled hook saw that offset, and the
// program's next scrolling goes on from there: two lines further shows the
// item two further down, and scrolling to 0 brings the first item back.
TEST_F(W32OutlineScrollTest, TheUsersScrollingOfTheTreeReachesTheScrollView) {
    SCROLLBARINFO sbi{};
    auto bar = [&] {
        sbi = SCROLLBARINFO{};
        sbi.cbSize = sizeof sbi;
        return GetScrollBarInfo(tv, OBJID_VSCROLL, &sbi) != 0;
    };
    auto barX = [&] { return (sbi.rcScrollBar.left + sbi.rcScrollBar.right) / 2; };
    const struct Case {
        const char* what;
        bool focusInTree;
        bool toEnd;
        std::function<void()> input;
    } cases[] = {
        {"a wheel notch down, the focus in the tree", true, false,
         [&] { w32RealPointer(treeCentre(), MOUSEEVENTF_WHEEL, -WHEEL_DELTA); }},
        {"a wheel notch down, the focus in the window", false, false,
         [&] { w32RealPointer(treeCentre(), MOUSEEVENTF_WHEEL, -WHEEL_DELTA); }},
        {"a click on the scroll bar's down arrow", false, false,
         [&] {
             if (bar()) w32RealClickAt(POINT{barX(), sbi.rcScrollBar.bottom - sbi.dxyLineButton / 2});
         }},
        {"a click in the scroll bar's track below the thumb", false, false,
         [&] {
             if (bar())
                 w32RealClickAt(POINT{barX(), sbi.rcScrollBar.top +
                                                  (sbi.xyThumbBottom + sbi.rcScrollBar.bottom - sbi.rcScrollBar.top -
                                                   sbi.dxyLineButton) / 2});
         }},
        {"the scroll bar's thumb dragged down", false, false,
         [&] {
             if (!bar()) return;
             const POINT from{barX(), sbi.rcScrollBar.top + (sbi.xyThumbTop + sbi.xyThumbBottom) / 2};
             const POINT to{from.x, from.y + 60};
             w32RealPointer(from, MOUSEEVENTF_LEFTDOWN);
             w32RealPointer(POINT{from.x, from.y + 30});
             w32RealPointer(to);
             w32RealPointer(to, MOUSEEVENTF_LEFTUP);
         }},
        {"a click on the row half shown at the bottom", false, false,
         [&] {
             RECT cr{};
             GetClientRect(tv, &cr);
             POINT at{60, cr.bottom - 2};
             ClientToScreen(tv, &at);
             w32RealClickAt(at);
         }},
        {"Page Down in the tree", true, false, [] { w32RealKey(VK_NEXT); }},
        {"End in the tree", true, true, [] { w32RealKey(VK_END); }},
    };
    JXScrollView* sv = outline->scrollView();
    ASSERT_TRUE(sv);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(firstShown(), 0);
        ASSERT_EQ(sv->scrollPx(), 0);
        SetFocus(c.focusInTree ? tv : top());
        ASSERT_TRUE(within(5000, [&] { return GetFocus() == (c.focusInTree ? tv : top()); }));
        outwaitDoubleClick();
        tap->seen.clear();
        c.input();
        ASSERT_TRUE(within(10000, [&] { return firstShown() > 0; })) << "the input did not scroll the tree";
        // The tree may take a few more steps of the same input (the bar's
        // repeat): what it shows once it stops is what the scroll view holds.
        int32_t shown = -1;
        ASSERT_TRUE(within(5000, [&] {
            const int32_t was = shown;
            shown = firstShown();
            return shown == was;
        }));
        const int32_t want = c.toEnd ? sv->maxScroll() : shown * rowH();
        EXPECT_TRUE(within(5000, [&] { return sv->scrollPx() == want; }))
            << "scroll view at " << sv->scrollPx() << ", the tree shows item " << shown << " first, want " << want;
        if (c.toEnd) EXPECT_TRUE(lastShownWhole());
        EXPECT_FALSE(tap->seen.empty()) << "no Scrolled event";
        if (!tap->seen.empty()) EXPECT_EQ(tap->seen.back(), sv->scrollPx());
        if (!c.toEnd) {
            sv->scrollByLines(2);
            EXPECT_TRUE(within(5000, [&] { return firstShown() == shown + 2; }))
                << "two lines on from item " << shown << " the tree shows item " << firstShown();
        }
        sv->scrollTo(0);
        EXPECT_TRUE(within(5000, [&] { return firstShown() == 0; })) << "the tree stays at item " << firstShown();
        if (firstShown() != 0) {
            // Back to the top for the next case, whatever the scroll view holds.
            SendMessageW(tv, WM_VSCROLL, SB_TOP, 0);
            sv->nativeDidScroll(0);
        }
    }
}

}  // namespace
