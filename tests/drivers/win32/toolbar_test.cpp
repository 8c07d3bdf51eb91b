// Native toolbars of the Windows driver under Wine: buttons with the built-in
// pictures and items' own images from the shared image list, separators for
// every kind of gap, labels, and a real click reporting its item's tag.
#include <gtest/gtest.h>

#include <string>

#include "support/win32/W32Fixture.h"
#include "toolkit/controls/JXToolbar.h"
#include "toolkit/core/JXColor.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXImage.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/drawing/JXIcon.h"

namespace {

// Action target for the toolbars under test. The handler gets only the sender, so it works back to
// the item through the toolbar's selection; the selection must already be set when the action
// fires.
class Clicks : public Object {
public:
    int fired = 0;
    int32_t tag = -1;
    void onAction(JXControl* c) {
        ++fired;
        auto* tb = jxCast<JXToolbar>(c);
        // A sender that is not a toolbar, or a selection with no item, leaves a tag of -1, which
        // no test item uses.
        Ref<JXToolbarItem> it = tb ? tb->itemAt(tb->selection()) : nullptr;
        tag = it ? it->tag : -1;
    }
};

class W32ToolbarTest : public W32Fixture {
protected:
    // The base fixture comes first because the window is opened through it. The root view covers
    // the 500 x 120 window from its origin, so frames given to subviews of the root are also
    // window coordinates.
    void SetUp() override {
        W32Fixture::SetUp();
        win = openWindow(500, 120, 30, 30);
        tree = make<JXViewTree>();
        root = make<JXView>();
        root->attachTo(tree, JXRect{0, 0, 500, 120});
        clicks = make<Clicks>();
    }
    // The views are let go before the base fixture tears down.
    void TearDown() override {
        root = nullptr;
        tree = nullptr;
        W32Fixture::TearDown();
    }
    // Gives an empty toolbar across the top 40 pixels with its action bound to the recorder. No
    // native control exists until realize() runs, so tests add their items first.
    Ref<JXToolbar> toolbar() {
        auto tb = make<JXToolbar>();
        root->addSubview(tb.get(), JXRect{0, 0, 500, 40});
        tb->setAction(JXControl::Action(clicks.get(), &Clicks::onAction));
        return tb;
    }
    // Runs a pass over the whole tree, not just the given view, then looks the control up by the
    // view's node index. The view must already be in the tree. Calling it again is how tests
    // deliver later changes.
    HWND realize(JXView* v) {
        d->realizeTree(win, tree->objects());
        return controlOf(tree->objects(), v->index());
    }
    // Reads a button by position, separators counted, whereas text() below takes the command id.
    static TBBUTTON button(HWND tb, int32_t i) {
        TBBUTTON b{};
        SendMessageW(tb, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&b));
        return b;
    }
    // The zeroed buffer makes a failed query read as an empty string.
    static std::wstring text(HWND tb, int32_t id) {
        wchar_t buf[256] = {};
        SendMessageW(tb, TB_GETBUTTONTEXTW, WPARAM(id), reinterpret_cast<LPARAM>(buf));
        return buf;
    }
    int32_t win = 0;
    Ref<JXViewTree> tree;
    Ref<JXView> root;
    Ref<Clicks> clicks;
};

TEST_F(W32ToolbarTest, ButtonsPicturesAndSeparators) {
    auto tb = toolbar();
    tb->addItem("save", "Save", 1, 48);
    tb->setItemIcon(1, "save");
    tb->addSpace();
    tb->addItem("folder", "Dossier é", 2, 48);
    tb->setItemIcon(2, "folder");
    tb->addFlexibleSpace();
    tb->addItem("odd", "Odd", 3, 48);
    tb->setItemIcon(3, "no-such-icon");
    tb->addSeparator();
    tb->addItem("own", "Own", 4, 48);
    // Twice the 16 x 16 cell size in each direction, so the picture must be scaled on its way into
    // the list.
    Ref<JXImage> img = JXImage::make(32, 32);
    auto red = make<JXColor>(200, 20, 20, 255);
    img->fill(red.get());
    tb->setItemImage(4, img.get());
    HWND c = realize(tb.get());
    ASSERT_TRUE(c);
    char cls[32] = {};
    GetClassNameA(c, cls, sizeof cls);
    EXPECT_STREQ(cls, "ToolbarWindow32");
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(c, TB_GETIMAGELIST, 0, 0)), gW32TbImages);
    ASSERT_EQ(SendMessageW(c, TB_BUTTONCOUNT, 0, 0), 7);
    // An image of -1 marks the row whose index is only checked against a lower bound; -2 is the
    // expected index for an item without a picture. Separator rows use neither id nor label.
    const struct {
        bool sep;
        int32_t id, image;
        const wchar_t* label;
    } rows[] = {
        {false, 1, JXIcon::indexOf("save"), L"Save"},
        {true, 0, 8, nullptr},
        {false, 2, 24, L"Dossier \u00E9"},
        {true, 0, 8, nullptr},
        {false, 3, -2, L"Odd"},
        {true, 0, 8, nullptr},
        {false, 4, -1, L"Own"},  // checked below: 25 or later
    };
    for (int32_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const TBBUTTON b = button(c, i);
        if (rows[i].sep) {
            EXPECT_EQ(b.fsStyle & BTNS_SEP, BTNS_SEP);
            // For a separator the Win32 field iBitmap holds its width in pixels, not a picture
            // index, so all three kinds of gap come out 8 wide.
            EXPECT_EQ(b.iBitmap, 8);
            continue;
        }
        // Compared whole rather than by mask, so an extra style bit fails too.
        EXPECT_EQ(b.fsStyle, BYTE(BTNS_AUTOSIZE | BTNS_SHOWTEXT));
        EXPECT_EQ(b.idCommand, rows[i].id);
        if (rows[i].image != -1) EXPECT_EQ(b.iBitmap, rows[i].image);
        else EXPECT_GE(b.iBitmap, 25);
        EXPECT_EQ(text(c, rows[i].id), rows[i].label);
    }
    // The table takes this index from the same lookup, so the number is pinned here once on its
    // own.
    EXPECT_EQ(JXIcon::indexOf("save"), 2);
    // The own image sits in the list, scaled to 16 x 16, in its colour.
    const int32_t own = button(c, 6).iBitmap;
    EXPECT_LT(own, ImageList_GetImageCount(gW32TbImages));
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    // The negative height makes the bitmap top-down; 32 bits per pixel keep the colours exact for
    // the comparison below.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP cell = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(cell);
    HGDIOBJ old = SelectObject(dc, cell);
    ASSERT_TRUE(ImageList_Draw(gW32TbImages, own, dc, 0, 0, ILD_NORMAL));
    const COLORREF mid = GetPixel(dc, 8, 8);
    // GDI does not delete a bitmap still selected into a device context, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(cell);
    DeleteDC(dc);
    EXPECT_EQ(GetRValue(mid), 200);
    EXPECT_EQ(GetGValue(mid), 20);
    // A toolbar of items only has no separators; a second build appends the image again.
    auto plain = make<JXToolbar>();
    root->addSubview(plain.get(), JXRect{0, 50, 500, 40});
    plain->addItem("own", "Own", 9, 48);
    plain->setItemImage(9, img.get());
    // Taken before the pass, so it is also the index the next appended picture gets. The pass
    // covers the first toolbar too; growth by exactly one shows that its picture was not added
    // again.
    const int32_t before = ImageList_GetImageCount(gW32TbImages);
    HWND p = realize(plain.get());
    ASSERT_EQ(SendMessageW(p, TB_BUTTONCOUNT, 0, 0), 1);
    EXPECT_EQ(button(p, 0).iBitmap, before);
    EXPECT_EQ(ImageList_GetImageCount(gW32TbImages), before + 1);
    // Later passes only move the control: the buttons stay.
    plain->setFrame(JXRect{10, 60, 400, 40});
    realize(plain.get());
    EXPECT_EQ(SendMessageW(p, TB_BUTTONCOUNT, 0, 0), 1);
    RECT r{};
    GetWindowRect(p, &r);
    // GetWindowRect answers in screen coordinates. The rectangle is mapped as two points into the
    // window, where it can be compared with the frame's 10 and 60.
    MapWindowPoints(HWND_DESKTOP, hwnd(win), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 60);
}

// Items the program adds, changes or clears after the control was made reach
// it on the next pass; a pass with nothing new builds nothing again.
TEST_F(W32ToolbarTest, LaterItemChangesReachTheControl) {
    auto tb = toolbar();
    tb->addItem("save", "Save", 1, 48);
    HWND c = realize(tb.get());
    ASSERT_TRUE(c);
    ASSERT_EQ(SendMessageW(c, TB_BUTTONCOUNT, 0, 0), 1);
    tb->addSeparator();
    tb->addItem("folder", "Open", 2, 48);
    tb->setItemIcon(2, "folder");
    tb->setItemIcon(1, "no-such-icon");
    Ref<JXImage> img = JXImage::make(16, 16);
    tb->addItem("own", "Own", 3, 48);
    tb->setItemImage(3, img.get());
    // The same handle must come back: changed items go into the existing control instead of a new
    // one.
    EXPECT_EQ(realize(tb.get()), c);
    ASSERT_EQ(SendMessageW(c, TB_BUTTONCOUNT, 0, 0), 4);
    EXPECT_EQ(button(c, 0).iBitmap, -2);
    EXPECT_EQ(button(c, 1).fsStyle & BTNS_SEP, BTNS_SEP);
    EXPECT_EQ(button(c, 2).idCommand, 2);
    EXPECT_EQ(button(c, 2).iBitmap, JXIcon::indexOf("folder"));
    EXPECT_EQ(text(c, 2), L"Open");
    EXPECT_EQ(button(c, 3).idCommand, 3);
    // Rebuilding the buttons would append the item's own picture again, so an unchanged list size
    // after two idle passes shows that neither rebuilt them.
    const int32_t images = ImageList_GetImageCount(gW32TbImages);
    realize(tb.get());
    realize(tb.get());
    EXPECT_EQ(ImageList_GetImageCount(gW32TbImages), images);
    EXPECT_EQ(SendMessageW(c, TB_BUTTONCOUNT, 0, 0), 4);
    tb->clear();
    realize(tb.get());
    EXPECT_EQ(SendMessageW(c, TB_BUTTONCOUNT, 0, 0), 0);
}

TEST_F(W32ToolbarTest, LabelsOfTooManyUnitsShowEmpty) {
    auto tb = toolbar();
    // Plain ASCII letters make bytes and UTF-16 units the same number, so 126 and 127 are the
    // label lengths on either side of the limit.
    const std::string fits(126, 'w'), tooLong(127, 'w');
    tb->addItem("a", fits.c_str(), 1, 48);
    tb->addItem("b", tooLong.c_str(), 2, 48);
    HWND c = realize(tb.get());
    ASSERT_TRUE(c);
    EXPECT_EQ(text(c, 1).size(), 126u);
    EXPECT_EQ(text(c, 2), L"");
}

TEST_F(W32ToolbarTest, RealClickReportsItsTag) {
    auto tb = toolbar();
    tb->addItem("a", "First", 7, 48);
    tb->addSeparator();
    tb->addItem("b", "Second", 11, 48);
    tb->addItem("c", "Twin", 7, 48);
    HWND c = realize(tb.get());
    ASSERT_TRUE(c);
    // Selections are positions that count the separator, so the second item is at 2. Clicking
    // index 3 with tag 7 reports selection 0, because the item is found again by its tag and index
    // 0 carries 7 as well.
    const struct {
        int32_t index, tag, selection;
    } rows[] = {{2, 11, 2}, {0, 7, 0}, {3, 7, 0}};  // a shared tag selects its first item
    for (const auto& r : rows) {
        SCOPED_TRACE(r.index);
        RECT ir{};
        ASSERT_TRUE(SendMessageW(c, TB_GETITEMRECT, WPARAM(r.index), reinterpret_cast<LPARAM>(&ir)));
        clicks->fired = 0;
        const LPARAM at = MAKELPARAM((ir.left + ir.right) / 2, (ir.top + ir.bottom) / 2);
        // Posted rather than sent, so press and release go through the queue that the driver's
        // nextEvent drains. The point is the button's centre in the control's own coordinates.
        PostMessageW(c, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(c, WM_LBUTTONUP, 0, at);
        auto ev = make<JXEvent>();
        MSG m;
        int events = 0;
        // Peeking without removing leaves the message for nextEvent to take, and the loop ends
        // once the queue is empty. The click must end in the action alone, so no toolkit event may
        // be counted.
        while (PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) {
            d->nextEvent(1000, ev.get());
            events += ev->kind != JXEventNone;
        }
        EXPECT_EQ(clicks->fired, 1);
        EXPECT_EQ(clicks->tag, r.tag);
        EXPECT_EQ(tb->selection(), r.selection);
        EXPECT_EQ(events, 0);
    }
}

}  // namespace
