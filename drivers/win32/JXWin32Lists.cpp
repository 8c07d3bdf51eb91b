// Native list and tree views of the Windows driver: tables as report-style
// list views with owner data (the control asks for the texts of the rows in
// sight, so a long table costs nothing up front), outlines as tree views, the
// selection both ways, the notifications of both controls, the modal row drag
// and the drop indicator overlay.
//
// Sections: process-wide state · helpers · filling · realizing · selection ·
// notifications · row drag · outline hit test · drop indicator.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <unordered_map>
#include <vector>

#include "drivers/win32/JXWin32Driver.h"
#include "drivers/win32/W32Wide.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/views/JXOutlineView.h"
#include "toolkit/views/JXTableView.h"

// ---- process-wide state --------------------------------------------------------------------
int32_t gW32SelPush = 0;
HWND gW32LineWin[W32_WINDOWS] = {};
int32_t gW32LineOn[W32_WINDOWS] = {};
int32_t gW32LineV[W32_WINDOWS * 8] = {};
int32_t gW32LineClass = 0;

// The toolkit's views repainted now, after a native control reported a change.
void w32DisplayNow() {
    if (Ref<JXApplication> app = gApp) app->displayIfNeeded();
}

namespace {
// Set on a tree view whose items hold a reference to their outline items.
const char kRetainsProp[] = "JXTreeRetains";
// Nonzero while the driver itself fills or empties a tree: the control's
// selection notifications then are not the user's.
int32_t gTreeQuiet = 0;


Object* peerOf(HWND c) { return reinterpret_cast<Object*>(GetWindowLongPtrW(c, GWLP_USERDATA)); }

bool classIs(HWND c, const char* name) {
    char cls[32] = {};
    return c && GetClassNameA(c, cls, sizeof cls) > 0 && std::strcmp(cls, name) == 0;
}

// A cell, an outline item or a column title shows one row, and no row is
// wider than a window: a control is handed at most this many characters of
// the text, its start. The controls measure and draw the whole text they
// hold at every paint; an item of millions of characters made each paint of
// its tree take hundreds of milliseconds.
constexpr size_t kShownChars = 8192;

// The bytes of s's first `chars` characters, never ending inside one (a bad
// sequence counts as one); *more says whether s goes on.
size_t shownBytes(const char* s, size_t chars, bool* more) {
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    size_t at = 0;
    for (size_t n = 0; p[at] && n < chars; ++n) {
        const unsigned c = p[at++];
        int follow = (c >= 0xC2 && c <= 0xDF) ? 1 : (c >= 0xE0 && c <= 0xEF) ? 2 : (c >= 0xF0 && c <= 0xF4) ? 3 : 0;
        while (follow-- > 0 && (p[at] & 0xC0) == 0x80) ++at;
    }
    *more = p[at] != 0;
    return at;
}

// What a tree item or a column title shows of s: its start, with an
// ellipsis when it goes on. The program's text itself stays whole.
std::string shownText(const char* s) {
    bool more = false;
    std::string out(s ? s : "", shownBytes(s ? s : "", kShownChars, &more));
    if (more) out += "\xE2\x80\xA6";
    return out;
}

// Copies UTF-8 into a fixed UTF-16 buffer of cap units, cut before a
// character that does not fit whole. Only the characters that can fit are
// converted (each makes at least one unit).
void copyWide(const char* s, wchar_t* out, int32_t cap) {
    if (!out || cap < 1) return;
    out[0] = 0;
    wchar_t buf[256];
    int32_t n = 0;
    bool more = false;
    const size_t bytes = shownBytes(s ? s : "", size_t(cap), &more);
    wchar_t* w = w32Wide(s ? s : "", int32_t(bytes), buf, 256, &n);
    if (!w) return;
    int32_t k = n < cap - 1 ? n : cap - 1;
    if (k > 0 && k < n && w[k] >= 0xDC00 && w[k] <= 0xDFFF) --k;  // a pair stays whole
    std::wmemcpy(out, w, size_t(k));
    out[k] = 0;
    w32WideDone(w, buf);
}

void copyAnsi(const char* s, char* out, int32_t cap) {
    if (!out || cap < 1) return;
    out[0] = 0;
    wchar_t buf[256];
    int32_t n = 0;
    bool more = false;
    const size_t bytes = shownBytes(s ? s : "", size_t(cap), &more);
    wchar_t* w = w32Wide(s ? s : "", int32_t(bytes), buf, 256, &n);
    if (!w) return;
    const int32_t k = WideCharToMultiByte(CP_ACP, 0, w, n, out, cap - 1, nullptr, nullptr);
    out[k > 0 ? k : 0] = 0;
    w32WideDone(w, buf);
}

// What a tree was last seen to show, so only its own moves are reported, and
// the tree items of each outline item, so the one a row shows is found
// without walking the rows before it (a walk of a message a row took
// seconds for a row far down a long outline).
struct TreeScroll {
    int32_t shownPx = 0;
    std::unordered_multimap<Object*, HTREEITEM> items;
};
// Where a watched tree keeps what it last showed.
const char kTreeScrollProp[] = "JXTreeScroll";
TreeScroll* treeScrollOf(HWND c) { return reinterpret_cast<TreeScroll*>(GetPropA(c, kTreeScrollProp)); }

Object* treeItemData(HWND tree, HTREEITEM h) {
    if (!h) return nullptr;
    TVITEMW it;
    w32TvitemInit(&it);
    it.mask = TVIF_PARAM | TVIF_HANDLE;
    it.hItem = h;
    if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it))) return nullptr;
    return reinterpret_cast<Object*>(it.lParam);
}

// The item after h in the order the tree lists them: its first child when
// it is expanded, else the next sibling of it or of its nearest parent.
HTREEITEM nextListed(HWND tree, HTREEITEM h) {
    const auto next = [&](UINT how, HTREEITEM of) {
        return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(of)));
    };
    if (SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(h), TVIS_EXPANDED) & TVIS_EXPANDED)
        if (HTREEITEM child = next(TVGN_CHILD, h)) return child;
    for (; h; h = next(TVGN_PARENT, h))
        if (HTREEITEM sib = next(TVGN_NEXT, h)) return sib;
    return nullptr;
}

// Whether the tree lists h: every item above it is expanded.
bool treeListed(HWND tree, HTREEITEM h) {
    for (;;) {
        h = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(h)));
        if (!h) return true;
        if (!(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(h), TVIS_EXPANDED) & TVIS_EXPANDED))
            return false;
    }
}

// A tree view selects one item at most: it shows the outline's anchor row
// when that is selected, else its first selected row, else none. The item is
// the one listed at that row (the only one of the row's outline item, or
// found by walking the rows); were the lists ever to differ, the first item
// of the row's outline item.
void treeShowSelection(HWND tree, JXOutlineView* o) {
    int32_t row = o->selection();
    if (!o->isRowSelected(row)) {
        int32_t first = -1;
        row = o->selectedRowList(&first, 1) > 0 ? first : -1;
    }
    HTREEITEM pick = nullptr;
    Ref<JXOutlineNode> node = o->nodeAt(row);
    TreeScroll* ts = treeScrollOf(tree);
    HTREEITEM only = nullptr;  // the one tree item of the row's outline item
    if (node && ts && ts->items.count(node->item.get()) == 1) only = ts->items.find(node->item.get())->second;
    if (only && treeListed(tree, only)) {
        pick = only;
    } else if (node) {
        HTREEITEM h = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
        HTREEITEM first = nullptr;
        for (int32_t r = 0; h; ++r, h = nextListed(tree, h)) {
            if (treeItemData(tree, h) != node->item.get()) continue;
            if (!first) first = h;
            if (r == row) break;
        }
        pick = h ? h : first;
    }
    ++gTreeQuiet;
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(pick));
    --gTreeQuiet;
}

// The height of a row of a list or tree control framed ah high, and of the
// strip above its rows (border and header); a row of a list without items is
// not measured (0).
void controlRowMetrics(HWND c, bool tree, int32_t ah, int32_t* rowH, int32_t* strip) {
    RECT cr{};
    if (!c || !GetClientRect(c, &cr)) return;
    int32_t header = 0;
    if (tree) {
        *rowH = int32_t(SendMessageW(c, TVM_GETITEMHEIGHT, 0, 0));
    } else {
        RECT r{};
        r.left = LVIR_BOUNDS;
        *rowH = SendMessageW(c, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r)) ? r.bottom - r.top : 0;
        HWND hdr = reinterpret_cast<HWND>(SendMessageW(c, LVM_GETHEADER, 0, 0));
        RECT hr{};
        if (hdr && IsWindowVisible(hdr) && GetWindowRect(hdr, &hr)) header = hr.bottom - hr.top;
    }
    *strip = std::max<int32_t>(ah - (cr.bottom - cr.top - header), 0);
}

// A tree's offset: the first root item's rectangle lies as far above the
// client area as the rows scrolled out of sight.
int32_t treeTopPx(HWND c) {
    auto first = reinterpret_cast<HTREEITEM>(SendMessageW(c, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    RECT r{};
    *reinterpret_cast<HTREEITEM*>(&r) = first;
    if (!first || !SendMessageW(c, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&r))) return 0;
    return std::max<int32_t>(-r.top, 0);
}

// Lists and trees show whole rows from their top: an offset goes to the next
// whole row, so the end of the rows shows the last one whole.
void controlScrollTo(HWND c, bool tree, int32_t rowH, int32_t px) {
    if (!c || rowH < 1) return;
    const int32_t row = int32_t((int64_t(std::max(px, 0)) + rowH - 1) / rowH);
    if (tree) {
        if (row <= 32767) {
            SendMessageW(c, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, row), 0);
            return;
        }
        // The bar's position travels in 16 signed bits: further down, the
        // row-th item shown is walked to from the first one the tree shows.
        auto h = reinterpret_cast<HTREEITEM>(SendMessageW(c, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
        int32_t at = treeTopPx(c) / rowH;
        const WPARAM way = row > at ? TVGN_NEXTVISIBLE : TVGN_PREVIOUSVISIBLE;
        for (; h && at != row; at += row > at ? 1 : -1) {
            auto next = reinterpret_cast<HTREEITEM>(SendMessageW(c, TVM_GETNEXTITEM, way, reinterpret_cast<LPARAM>(h)));
            if (!next) break;
            h = next;
        }
        if (h) SendMessageW(c, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(h));
        return;
    }
    const int32_t top = int32_t(SendMessageW(c, LVM_GETTOPINDEX, 0, 0));
    if (row != top) SendMessageW(c, LVM_SCROLL, 0, LPARAM(int64_t(row - top) * rowH));
}

// Nonzero while the driver moves a tree to the scroll view's offset.
int32_t gTreeScrollPush = 0;

// A tree that moved since it was last seen takes its outline's scroll view
// with it; past the scroll view's end (the tree shows whole rows) is its end.
void noteTreeScroll(HWND c, TreeScroll* ts) {
    const int32_t px = treeTopPx(c);
    if (px == ts->shownPx) return;
    ts->shownPx = px;
    if (Ref<JXTableView> tv = Ref<JXTableView>(jxCast<JXTableView>(peerOf(c)))) {
        JXScrollView* sv = tv->scrollView();
        tv->nativeDidScroll(sv ? std::min(px, sv->maxScroll()) : px);
    }
}

// A tree scrolls itself for the scroll bar, the wheel and keys, and also to
// show an item clicked, expanded or typed to, telling no parent: after the
// user's input a move of its rows reaches its outline's scroll view, during
// a drag of the bar's thumb too (input only: the view may be gone before its
// control).
LRESULT CALLBACK treeScrollProc(HWND c, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR ref) {
    auto* ts = reinterpret_cast<TreeScroll*>(ref);
    if (msg == WM_NCDESTROY) {
        RemoveWindowSubclass(c, treeScrollProc, id);
        RemovePropA(c, kTreeScrollProp);
        delete ts;
        return DefSubclassProc(c, msg, wp, lp);
    }
    const bool input = msg == WM_VSCROLL || msg == WM_MOUSEWHEEL || msg == WM_KEYDOWN || msg == WM_CHAR ||
                       msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDOWN ||
                       msg == WM_NCLBUTTONDOWN;
    const LRESULT r = DefSubclassProc(c, msg, wp, lp);
    if (input && !gTreeQuiet && !gTreeScrollPush) noteTreeScroll(c, ts);
    return r;
}


void reportListSelection(HWND lv);

// A list moves its selection from one row to another in two changes, the
// old row's end and the new row's start, each notified at once: while it
// handles one press or key of the user's, its changes are held and its
// table hears the selection once, as the user left it.
HWND gW32SelHeldList = nullptr;
bool gW32SelHeldChanged = false;

// The held changes reach the table now (before a row drag starts, so the
// drag's handlers see the selection the press made).
void reportHeldSelection(HWND lv) {
    if (lv != gW32SelHeldList || !gW32SelHeldChanged) return;
    gW32SelHeldChanged = false;
    reportListSelection(lv);
}

// The list's own scrolling (scroll bar, wheel, keys) tells no parent: the
// list is watched, and a move of its top row reaches its table's scroll view.
LRESULT CALLBACK listScrollProc(HWND c, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    const bool mayScroll = msg == WM_VSCROLL || msg == WM_MOUSEWHEEL || msg == WM_KEYDOWN;
    const bool userInput = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDOWN ||
                           msg == WM_LBUTTONUP || msg == WM_KEYDOWN || msg == WM_CHAR;
    const LRESULT top0 = mayScroll ? SendMessageW(c, LVM_GETTOPINDEX, 0, 0) : 0;
    LRESULT r = 0;
    if (userInput && !gW32SelHeldList) {
        gW32SelHeldList = c;
        gW32SelHeldChanged = false;
        r = DefSubclassProc(c, msg, wp, lp);
        const bool changed = gW32SelHeldChanged && IsWindow(c);
        gW32SelHeldList = nullptr;
        gW32SelHeldChanged = false;
        if (changed) reportListSelection(c);
    } else {
        r = DefSubclassProc(c, msg, wp, lp);
    }
    if (!mayScroll) return r;
    const LRESULT top = SendMessageW(c, LVM_GETTOPINDEX, 0, 0);
    RECT ir{};
    ir.left = LVIR_BOUNDS;
    if (top == top0 || !SendMessageW(c, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&ir))) return r;
    // Past the scroll view's end (the list shows whole rows) is its end.
    if (Ref<JXTableView> tv = Ref<JXTableView>(jxCast<JXTableView>(peerOf(c)))) {
        const int32_t px = int32_t(top) * (ir.bottom - ir.top);
        JXScrollView* sv = tv->scrollView();
        tv->nativeDidScroll(sv ? std::min(px, sv->maxScroll()) : px);
    }
    return r;
}

bool untitled(JXTableView* tv) {
    for (int32_t k = 0; k < tv->numberOfColumns(); ++k) {
        const char* t = tv->columnTitle(k);
        if (t && t[0]) return false;
    }
    return true;
}
}  // namespace

void w32TvitemInit(TVITEMW* it) {
    if (it) std::memset(it, 0, sizeof *it);
}

void JXWin32Driver::lvitemInit(LVITEMW* it) {
    if (it) std::memset(it, 0, sizeof *it);
}

int32_t JXWin32Driver::listRowHeight(HWND lv) {
    RECT r{};
    r.left = LVIR_BOUNDS;
    if (!lv || !SendMessageW(lv, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r))) return 0;
    const int32_t h = r.bottom - r.top;
    return h >= 1 ? h : 0;
}

// ---- filling ----------------------------------------------------------------------------------
// Columns once; the rows are a count only: the control asks for the texts of
// the rows it shows (LVN_GETDISPINFO), so no row is built up front.
void JXWin32Driver::tableFill(HWND lv, JXTableView* tv) {
    if (!lv || !tv) return;
    const int32_t n = tv->numberOfColumns();
    for (int32_t k = 0; k < n; ++k) {
        wchar_t buf[128];
        int32_t wn = 0;
        const std::string shown = shownText(tv->columnTitle(k));
        wchar_t* title = w32Wide(shown.c_str(), int32_t(shown.size()), buf, 128, &wn);
        LVCOLUMNW c{};
        c.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        c.fmt = LVCFMT_LEFT;
        c.cx = tv->columnWidth(k);
        c.pszText = title ? title : const_cast<wchar_t*>(L"");
        c.iSubItem = k;
        SendMessageW(lv, LVM_INSERTCOLUMNW, WPARAM(k), reinterpret_cast<LPARAM>(&c));
        w32WideDone(title, buf);
    }
    tableReload(lv, tv);
}

void JXWin32Driver::tableReload(HWND lv, JXTableView* tv) {
    if (!lv || !tv) return;
    gW32SelPush = 1;  // emptying drops the selection: not the user's doing
    SendMessageW(lv, LVM_DELETEALLITEMS, 0, 0);
    SendMessageW(lv, LVM_SETITEMCOUNT, WPARAM(tv->nativeRowCount()), 0);
    gW32SelPush = 0;
    InvalidateRect(lv, nullptr, TRUE);
}

// Every tree item holds a reference to its outline item until the control
// deletes it (TVN_DELETEITEM), so a notification never hands over an item
// the data source has let go of.
void JXWin32Driver::treeFill(HWND tv, JXOutlineView* o, Object* item, HTREEITEM hParent) {
    if (!tv || !o) return;
    SetPropA(tv, kRetainsProp, reinterpret_cast<HANDLE>(1));
    // Depth first without recursion: a deep outline cannot exhaust the stack.
    struct Level {
        Object* item;
        HTREEITEM h;
        int32_t next, count;
    };
    std::vector<Level> stack;
    stack.push_back({item, hParent, 0, o->nativeChildren(item)});
    std::vector<HTREEITEM> expand;
    ++gTreeQuiet;
    // Each item inserted while the tree redraws has it measure all its items
    // again (minutes for tens of thousands under Wine): it redraws once, at
    // the end. Turning redraw back on may show a hidden control.
    const bool hidden = !(GetWindowLongW(tv, GWL_STYLE) & WS_VISIBLE);
    SendMessageW(tv, WM_SETREDRAW, FALSE, 0);
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.next >= top.count) {
            stack.pop_back();
            continue;
        }
        const int32_t i = top.next++;
        Object* parentItem = top.item;
        HTREEITEM parentH = top.h;
        Object* child = o->nativeChild(parentItem, i);
        if (!child) continue;
        wchar_t buf[256];
        int32_t wn = 0;
        const std::string shown = shownText(o->nativeItemValue(child, 0));
        wchar_t* text = w32Wide(shown.c_str(), int32_t(shown.size()), buf, 256, &wn);
        TVINSERTSTRUCTW ins{};
        ins.hParent = parentH;
        ins.hInsertAfter = TVI_LAST;
        ins.item.mask = TVIF_TEXT | TVIF_PARAM;
        ins.item.pszText = text ? text : const_cast<wchar_t*>(L"");
        ins.item.lParam = reinterpret_cast<LPARAM>(child);
        child->retain();
        auto h = reinterpret_cast<HTREEITEM>(SendMessageW(tv, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
        w32WideDone(text, buf);
        if (!h) {
            child->release();
            continue;
        }
        if (TreeScroll* ts = treeScrollOf(tv)) ts->items.emplace(child, h);
        if (o->nativeExpandable(child)) {
            if (o->nativeIsItemExpanded(child)) expand.push_back(h);
            // Bounded like the outline's own listing: an item among its own
            // descendants is not walked again.
            bool cycle = false;
            for (const Level& l : stack) cycle = cycle || l.item == child;
            if (!cycle && stack.size() < 4096) stack.push_back({child, h, 0, o->nativeChildren(child)});
        }
    }
    for (HTREEITEM h : expand) SendMessageW(tv, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(h));
    SendMessageW(tv, WM_SETREDRAW, TRUE, 0);
    if (hidden && (GetWindowLongW(tv, GWL_STYLE) & WS_VISIBLE)) ShowWindow(tv, SW_HIDE);
    InvalidateRect(tv, nullptr, TRUE);
    --gTreeQuiet;
}

// ---- realizing ----------------------------------------------------------------------------------
// A table's own scroll view, header and rows below it stay with the toolkit,
// which builds no rows while the control shows the table.
bool JXWin32Driver::realizeList(JXNodeStore* s, int32_t handle, int32_t i, int32_t ax, int32_t ay, int32_t aw,
                                int32_t ah) {
    W32Node* n = nodeOf(s, i);
    auto* tv = jxCast<JXTableView>(n->peer);
    auto* outline = tv && tv->nativeIsOutline() ? jxCast<JXOutlineView>(tv) : nullptr;
    HWND parent = windowNative(handle);
    bool loaded = false;
    if (n->ctrl) {
        MoveWindow(n->ctrl, ax, ay, aw, ah, TRUE);
        if (tv && tv->nativeNeedsReload()) {
            if (outline) {
                ++gTreeQuiet;
                SendMessageW(n->ctrl, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
                --gTreeQuiet;
                treeFill(n->ctrl, outline, nullptr, nullptr);
            } else {
                tableReload(n->ctrl, tv);
            }
            loaded = true;
        }
    } else if (parent) {
        const auto id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(i + W32_CTRL_ID_BASE));
        if (outline) {
            n->ctrl = w32Create(0, "SysTreeView32", "",
                                WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES |
                                    TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                                ax, ay, aw, ah, parent, id, gW32Inst, nullptr);
        } else {
            DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS |
                          LVS_OWNERDATA;
            if (!tv || !tv->nativeAllowsMultiple()) style |= LVS_SINGLESEL;
            if (tv && untitled(tv)) style |= LVS_NOCOLUMNHEADER;
            n->ctrl = w32Create(0, "SysListView32", "", style, ax, ay, aw, ah, parent, id, gW32Inst, nullptr);
        }
        if (!n->ctrl) return false;
        // Notifications in UTF-16, whatever the parent window's character set.
        SendMessageW(n->ctrl, CCM_SETUNICODEFORMAT, TRUE, 0);
        SendMessageW(n->ctrl, WM_SETFONT, reinterpret_cast<WPARAM>(gW32Font), TRUE);
        SetWindowLongPtrW(n->ctrl, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(tv));
        if (outline) {
            auto* ts = new TreeScroll;
            SetPropA(n->ctrl, kTreeScrollProp, ts);
            SetWindowSubclass(n->ctrl, treeScrollProc, 2, reinterpret_cast<DWORD_PTR>(ts));
            treeFill(n->ctrl, outline, nullptr, nullptr);
        } else {
            SendMessageW(n->ctrl, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES,
                         LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
            SetWindowSubclass(n->ctrl, listScrollProc, 1, 0);
            tableFill(n->ctrl, tv);
        }
        loaded = true;
    }
    if (!n->ctrl) return false;
    if (!tv) return true;
    tv->setShownNatively(true);
    if (loaded) tv->clearNativeReload();
    if (loaded || tv->nativeSelectionNeedsPush()) {
        if (outline) treeShowSelection(n->ctrl, outline);
        else tablePushSelection(n->ctrl, tv);
        tv->clearNativeSelectionPush();
    }
    // The heights the control shows, then the offset the program gave the
    // table's scroll view, read against them.
    int32_t rowH = 0, strip = -1;
    controlRowMetrics(n->ctrl, outline != nullptr, ah, &rowH, &strip);
    tv->setNativeRowMetrics(rowH, strip);
    // A refilled tree starts again at its top: it goes back to the offset too.
    if (tv->nativeScrollNeedsPush() || (outline && loaded)) {
        ++gTreeScrollPush;
        controlScrollTo(n->ctrl, outline != nullptr, tv->rowHeightValue(), tv->nativeScrollTarget());
        --gTreeScrollPush;
        tv->clearNativeScrollPush();
        if (TreeScroll* ts = outline ? treeScrollOf(n->ctrl) : nullptr) ts->shownPx = treeTopPx(n->ctrl);
    } else if (TreeScroll* ts = outline ? treeScrollOf(n->ctrl) : nullptr) {
        // Showing the program's selection may have moved the tree.
        noteTreeScroll(n->ctrl, ts);
    }
    return true;
}

// ---- selection ----------------------------------------------------------------------------------
// The control is shown exactly the view's selection, in as few messages as
// its shape allows: every row or none is one message (the control changes
// them all with one notice), and otherwise the rows that differ from that,
// one message each: the selected rows, or the rows left out when most are
// selected. Each of those changes a row with notices of its own and a
// repaint of the row, and the message of every row repaints each row it
// changes one by one (under Wine a request to its server each: 100,000 rows
// held the window for seconds), so the control's repaint waits for the end.
void JXWin32Driver::tablePushSelection(HWND lv, JXTableView* tv) {
    if (!lv || !tv) return;
    const int32_t want = tv->selectedCount();
    std::vector<int32_t> rows(size_t(want > 0 ? want : 1));
    const int32_t k = tv->selectedRowList(rows.data(), int32_t(rows.size()));
    rows.resize(size_t(std::max(k, 0)));
    const auto n = int32_t(SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0));
    // Rows of the control, ascending (a subclass's list may name others).
    std::vector<int32_t> in;
    in.reserve(rows.size());
    for (int32_t r : rows)
        if (r >= 0 && r < n && (in.empty() || r > in.back())) in.push_back(r);
    const bool multi = !(GetWindowLongW(lv, GWL_STYLE) & LVS_SINGLESEL);
    const bool most = multi && int64_t(in.size()) * 2 > n;
    // The rows that differ from every row (most) or none.
    std::vector<int32_t> odd;
    if (most) {
        odd.reserve(size_t(n) - in.size());
        size_t j = 0;
        for (int32_t r = 0; r < n; ++r) {
            if (j < in.size() && in[j] == r) ++j;
            else odd.push_back(r);
        }
    } else {
        odd = std::move(in);
    }
    gW32SelPush = 1;
    // A change that may touch many rows (the rows that differ, every row, or
    // a selection of several before it) holds the repaint; a change of a row
    // or two repaints just those. Turning redraw back on may show a hidden
    // control.
    const bool many = odd.size() > 1 || most || SendMessageW(lv, LVM_GETSELECTEDCOUNT, 0, 0) > 1;
    const bool hold = many && (GetWindowLongW(lv, GWL_STYLE) & WS_VISIBLE);
    if (hold) SendMessageW(lv, WM_SETREDRAW, FALSE, 0);
    LVITEMW it;
    lvitemInit(&it);
    it.stateMask = LVIS_SELECTED;
    it.state = most ? LVIS_SELECTED : 0;
    SendMessageW(lv, LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&it));  // every item
    it.state = most ? 0 : LVIS_SELECTED;
    for (int32_t r : odd) SendMessageW(lv, LVM_SETITEMSTATE, WPARAM(r), reinterpret_cast<LPARAM>(&it));
    if (hold) {
        SendMessageW(lv, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(lv, nullptr, TRUE);
    }
    gW32SelPush = 0;
    tv->clearNativeSelectionPush();
}

namespace {
// The list's whole selection, in row order.
std::vector<int32_t> listSelection(HWND lv) {
    std::vector<int32_t> rows;
    const LRESULT n = SendMessageW(lv, LVM_GETSELECTEDCOUNT, 0, 0);
    if (n > 0) rows.reserve(size_t(n));
    int32_t at = -1;
    for (;;) {
        at = int32_t(SendMessageW(lv, LVM_GETNEXTITEM, WPARAM(at), MAKELPARAM(LVNI_SELECTED, 0)));
        if (at < 0 || (!rows.empty() && at <= rows.back())) break;
        rows.push_back(at);
    }
    return rows;
}

void reportListSelection(HWND lv) {
    if (lv == gW32SelHeldList) {
        gW32SelHeldChanged = true;
        return;
    }
    Ref<JXTableView> tv(jxCast<JXTableView>(peerOf(lv)));
    if (!tv) return;
    // As ranges: a table keeps them as they are, however many rows they span.
    std::vector<int32_t> ranges;
    for (int32_t r : listSelection(lv)) {
        if (!ranges.empty() && int64_t(ranges[ranges.size() - 2]) + ranges.back() == r) {
            ++ranges.back();
        } else {
            ranges.push_back(r);
            ranges.push_back(1);
        }
    }
    tv->applyNativeSelectionRanges(ranges.data(), int32_t(ranges.size() / 2));
    w32DisplayNow();
}
}  // namespace

// ---- notifications ------------------------------------------------------------------------------
bool w32ListNotify(HWND top, LPARAM lParam, LRESULT* result) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (!hdr || !hdr->hwndFrom) return false;
    HWND c = hdr->hwndFrom;
    const UINT code = hdr->code;
    const bool list = classIs(c, "SysListView32");
    const bool tree = !list && classIs(c, "SysTreeView32");
    if (!list && !tree) return false;
    if (result) *result = 0;
    if (list) {
        switch (code) {
            case LVN_GETDISPINFOW:
            case LVN_GETDISPINFOA: {
                auto* tv = jxCast<JXTableView>(peerOf(c));
                if (code == LVN_GETDISPINFOW) {
                    auto* di = reinterpret_cast<NMLVDISPINFOW*>(lParam);
                    if ((di->item.mask & LVIF_TEXT) && di->item.pszText)
                        copyWide(tv ? tv->nativeCellText(di->item.iItem, di->item.iSubItem) : "", di->item.pszText,
                                 di->item.cchTextMax);
                } else {
                    auto* di = reinterpret_cast<NMLVDISPINFOA*>(lParam);
                    if ((di->item.mask & LVIF_TEXT) && di->item.pszText)
                        copyAnsi(tv ? tv->nativeCellText(di->item.iItem, di->item.iSubItem) : "", di->item.pszText,
                                 di->item.cchTextMax);
                }
                return true;
            }
            case LVN_ITEMCHANGED: {
                auto* nm = reinterpret_cast<NMLISTVIEW*>(lParam);
                if (gW32SelPush || !(nm->uChanged & LVIF_STATE) || !((nm->uNewState ^ nm->uOldState) & LVIS_SELECTED))
                    return true;
                reportListSelection(c);
                return true;
            }
            case LVN_ODSTATECHANGED: {
                auto* nm = reinterpret_cast<NMLVODSTATECHANGE*>(lParam);
                if (gW32SelPush || !((nm->uNewState ^ nm->uOldState) & LVIS_SELECTED)) return true;
                reportListSelection(c);
                return true;
            }
            case LVN_BEGINDRAG:
            case LVN_BEGINRDRAG: {
                auto* nm = reinterpret_cast<NMLISTVIEW*>(lParam);
                reportHeldSelection(c);
                Ref<JXTableView> tv(jxCast<JXTableView>(peerOf(c)));
                if (!tv || nm->iItem < 0) return true;
                // What the table's own rowDragText answers, as a drag from the
                // toolkit-drawn table carries; no text, no drag. The text is
                // the table's until its next answer: a copy travels.
                const char* t = tv->rowDragText(nm->iItem);
                if (!t) return true;
                std::string text(t);
                w32RowDrag(c, false, text.c_str(), code == LVN_BEGINRDRAG, nm->ptAction.x, nm->ptAction.y);
                return true;
            }
            default:
                return false;
        }
    }
    switch (code) {
        case TVN_SELCHANGEDW:
        case TVN_SELCHANGEDA: {
            if (gTreeQuiet) return true;
            Ref<JXOutlineView> o(jxCast<JXOutlineView>(peerOf(c)));
            if (!o) return true;
            auto h = reinterpret_cast<HTREEITEM>(SendMessageW(c, TVM_GETNEXTITEM, TVGN_CARET, 0));
            Object* item = treeItemData(c, h);
            if (!item) return true;
            const int32_t row = o->rowForItem(item);
            if (row < 0) return true;
            o->applyNativeSelection(&row, 1);
            w32DisplayNow();
            return true;
        }
        case TVN_ITEMEXPANDEDW:
        case TVN_ITEMEXPANDEDA: {
            if (gTreeQuiet) return true;
            auto* nm = reinterpret_cast<NMTREEVIEWW*>(lParam);
            Ref<JXOutlineView> o(jxCast<JXOutlineView>(peerOf(c)));
            Object* item = treeItemData(c, nm->itemNew.hItem);
            if (!o || !item) return true;
            Ref<Object> keep(item);
            o->nativeDidExpand(item, (nm->action & 3) == TVE_EXPAND ? 1 : 0);
            w32DisplayNow();
            return true;
        }
        case TVN_DELETEITEMW:
        case TVN_DELETEITEMA: {
            // The peer is not asked: the view may be gone before its window.
            auto* nm = reinterpret_cast<NMTREEVIEWW*>(lParam);
            if (TreeScroll* ts = treeScrollOf(c)) {
                auto [at, end] = ts->items.equal_range(reinterpret_cast<Object*>(nm->itemOld.lParam));
                for (; at != end; ++at)
                    if (at->second == nm->itemOld.hItem) {
                        ts->items.erase(at);
                        break;
                    }
            }
            if (GetPropA(c, kRetainsProp) && nm->itemOld.lParam)
                reinterpret_cast<Object*>(nm->itemOld.lParam)->release();
            return true;
        }
        case TVN_BEGINDRAGW:
        case TVN_BEGINDRAGA:
        case TVN_BEGINRDRAGW:
        case TVN_BEGINRDRAGA: {
            auto* nm = reinterpret_cast<NMTREEVIEWW*>(lParam);
            Ref<JXOutlineView> o(jxCast<JXOutlineView>(peerOf(c)));
            Object* item = treeItemData(c, nm->itemNew.hItem);
            if (!o || !item) return true;
            const char* t = o->nativeDragText(item);
            if (!t) return true;
            std::string text(t);
            w32RowDrag(c, true, text.c_str(), code == TVN_BEGINRDRAGW || code == TVN_BEGINRDRAGA, nm->ptDrag.x,
                       nm->ptDrag.y);
            return true;
        }
        default:
            return false;
    }
}

// ---- row drag -----------------------------------------------------------------------------------------
// A nested loop over every window of the thread until the dragging button
// comes up, Escape is pressed, the quit message arrives, the run's deadline
// passes or the program closes the window: the release may then go to no
// window of the program. A quit message is posted
// again afterwards so the application's loop still sees it.
void w32RowDrag(HWND src, bool isTree, const char* text, bool right, int32_t sx, int32_t sy) {
    HWND top = nullptr;
    const int32_t handle = w32TopHandle(src, &top);
    if (!handle || !top || !gApp || !text) return;
    Ref<JXApplication> app = gApp;
    POINT p{sx, sy};
    MapWindowPoints(src, top, &p, 1);
    if (isTree) app->deliverItemHover(text, handle, p.x, p.y);
    SetCapture(top);
    HTREEITEM lit = nullptr;
    bool dropped = false, quit = false;
    int32_t dx = 0, dy = 0;
    WPARAM quitCode = 0;
    const UINT release = right ? WM_RBUTTONUP : WM_LBUTTONUP;
    for (;;) {
        MSG msg;
        // Work run meanwhile closed the window: no drop.
        if (!IsWindow(top)) break;
        // The run's deadline ends the drag without a drop.
        const int32_t left = app->deadlineLeftMs();
        if (left == 0) break;
        BOOL got = 0;
        if (left > 0) {
            if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                MsgWaitForMultipleObjectsEx(0, nullptr, DWORD(left), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
                continue;
            }
            got = msg.message == WM_QUIT ? 0 : 1;
        } else {
            got = GetMessageW(&msg, nullptr, 0, 0);
        }
        if (got <= 0) {
            quit = got == 0;
            quitCode = msg.wParam;
            break;
        }
        if (msg.message == WM_MOUSEMOVE) {
            POINT m{w32Lo16(msg.lParam), w32Hi16(msg.lParam)};
            if (msg.hwnd != top) MapWindowPoints(msg.hwnd, top, &m, 1);
            if (isTree) {
                TVHITTESTINFO hit{};
                hit.pt = m;
                MapWindowPoints(top, src, &hit.pt, 1);
                auto h = reinterpret_cast<HTREEITEM>(SendMessageW(src, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
                if (h != lit) {
                    SendMessageW(src, TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(h));
                    lit = h;
                }
            }
            app->deliverItemHover(text, handle, m.x, m.y);
            continue;
        }
        if (msg.message == release) {
            POINT m{w32Lo16(msg.lParam), w32Hi16(msg.lParam)};
            if (msg.hwnd != top) MapWindowPoints(msg.hwnd, top, &m, 1);
            dx = m.x;
            dy = m.y;
            dropped = true;
            break;
        }
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) break;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    ReleaseCapture();
    if (isTree && IsWindow(src)) SendMessageW(src, TVM_SELECTITEM, TVGN_DROPHILITE, 0);
    app->deliverItemHover(text, handle, -1, -1);
    if (dropped) app->deliverItemDrop(text, handle, dx, dy);
    if (quit) PostQuitMessage(int(quitCode));
}

// ---- outline hit test -------------------------------------------------------------------------------
Object* JXWin32Driver::outlineItemAt(int32_t handle, int32_t node, int32_t x, int32_t y) {
    if (handle < 1 || handle >= W32_WINDOWS || !gW32TreeOf[handle] || !gW32Hwnds[handle]) return nullptr;
    JXNodeStore* s = gW32TreeOf[handle];
    if (!s->valid(node)) return nullptr;
    HWND c = nodeOf(s, node)->ctrl;
    if (!c || isEffectivelyHidden(s, node) || !classIs(c, "SysTreeView32")) return nullptr;
    POINT p{x, y};
    ClientToScreen(gW32Hwnds[handle], &p);
    ScreenToClient(c, &p);
    RECT r{};
    GetClientRect(c, &r);
    if (p.x < 0 || p.y < 0 || p.x >= r.right || p.y >= r.bottom) return nullptr;
    TVHITTESTINFO hit{};
    hit.pt = p;
    auto h = reinterpret_cast<HTREEITEM>(SendMessageW(c, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    // Only a point on an item's row: below the last row the hit test finds none.
    if (!h || !(hit.flags & (TVHT_ONITEM | TVHT_ONITEMINDENT | TVHT_ONITEMBUTTON | TVHT_ONITEMRIGHT))) return nullptr;
    return treeItemData(c, h);
}

// ---- drop indicator -----------------------------------------------------------------------------------
LRESULT CALLBACK JXLine32Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_PAINT) return DefWindowProcW(hwnd, msg, wParam, lParam);
    const auto handle = int32_t(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT all{};
    GetClientRect(hwnd, &all);
    HBRUSH key = CreateSolidBrush(0xFF00FF);
    FillRect(dc, &all, key);
    DeleteObject(key);
    if (handle >= 1 && handle < W32_WINDOWS) {
        const int32_t* v = gW32LineV + handle * 8;
        const int32_t x0 = v[0], y0 = v[1], x1 = v[2], y1 = v[3], hx = v[4], hy = v[5], hw = v[6], hh = v[7];
        HPEN pen = CreatePen(PS_SOLID, 2, 0xF27326);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        if (hw > 0 && hh > 0) Rectangle(dc, hx - 1, hy - 1, hx + hw + 1, hy + hh + 1);
        const int32_t d = x1 - x0;
        int32_t e = (d < 0 ? -d : d) / 2;
        if (e < 30) e = 30;
        if (d < 0) e = -e;
        MoveToEx(dc, x0, y0, nullptr);
        const POINT pts[3] = {{x0 + e, y0}, {x1 - e, y1}, {x1, y1}};
        PolyBezierTo(dc, pts, 3);
        HBRUSH dot = CreateSolidBrush(0xF27326);
        SelectObject(dc, dot);
        Ellipse(dc, x1 - 3, y1 - 3, x1 + 4, y1 + 4);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(dot);
        DeleteObject(pen);
    }
    EndPaint(hwnd, &ps);
    return 0;
}

void JXWin32Driver::windowLine(int32_t handle, int32_t on, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t hx,
                               int32_t hy, int32_t hw, int32_t hh) {
    if (handle < 1 || handle >= W32_WINDOWS || !gW32Hwnds[handle]) return;
    HWND win = gW32Hwnds[handle];
    if (!on) {
        if (gW32LineWin[handle]) ShowWindow(gW32LineWin[handle], SW_HIDE);
        gW32LineOn[handle] = 0;
        return;
    }
    const int32_t v[8] = {x0, y0, x1, y1, hx, hy, hw, hh};
    std::memcpy(gW32LineV + handle * 8, v, sizeof v);
    RECT r{};
    GetClientRect(win, &r);
    POINT o{0, 0};
    ClientToScreen(win, &o);
    if (!gW32LineClass) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = JXLine32Proc;
        wc.hInstance = gW32Inst;
        wc.lpszClassName = L"JXLine32";
        RegisterClassW(&wc);
        gW32LineClass = 1;
    }
    if (!gW32LineWin[handle]) {
        HWND ov = w32Create(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "JXLine32", "",
                            WS_POPUP, o.x, o.y, r.right, r.bottom, win, nullptr, gW32Inst, nullptr);
        if (!ov) return;
        SetLayeredWindowAttributes(ov, 0xFF00FF, 255, LWA_COLORKEY);
        SetWindowLongPtrW(ov, GWLP_USERDATA, LONG_PTR(handle));
        gW32LineWin[handle] = ov;
    }
    HWND ov = gW32LineWin[handle];
    SetWindowPos(ov, nullptr, o.x, o.y, r.right, r.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(ov, SW_SHOWNOACTIVATE);
    gW32LineOn[handle] = 1;
    InvalidateRect(ov, nullptr, TRUE);
    UpdateWindow(ov);
}

int32_t w32TestLine(int32_t handle, int32_t* x1, int32_t* y1) {
    if (handle < 1 || handle >= W32_WINDOWS || !gW32LineWin[handle] || !gW32LineOn[handle]) return 0;
    if (x1) *x1 = gW32LineV[handle * 8 + 2];
    if (y1) *y1 = gW32LineV[handle * 8 + 3];
    return 1;
}

// The overlay is owned by the window and goes with it.
void w32LineDropWindow(int32_t handle) {
    if (handle < 1 || handle >= W32_WINDOWS) return;
    gW32LineWin[handle] = nullptr;
    gW32LineOn[handle] = 0;
}
