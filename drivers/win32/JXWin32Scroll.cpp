// Native scroll containers of the Windows driver: "JXScroll32" child windows
// with a vertical scroll bar that paint their scroll view's document through
// the node store, shifted by the bar's position; the registry through which a
// window's repaint reaches its containers; and the scroll offset both ways,
// for containers and for the list views that scroll a table.
//
// Sections: process-wide state · registry · range, border and paint · window
// procedure · realizing · offset.
#include <algorithm>
#include <string>

#include "drivers/win32/JXWin32Driver.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/views/JXScrollView.h"

// ---- process-wide state --------------------------------------------------------------------
HWND gW32Scrollers[W32_MAX_SCROLLERS] = {};
int32_t gW32ScrollerWin[W32_MAX_SCROLLERS] = {};
int32_t gW32ScrollerN = 0;

namespace {

// The container's scroll view, or null when its user data is anything else.
JXScrollView* scrollPeerOf(HWND hwnd) {
    return jxCast<JXScrollView>(reinterpret_cast<Object*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
}

void moveTo(HWND hwnd, int32_t pos) {
    SetScrollPos(hwnd, SB_VERT, pos, TRUE);
    w32ScrollPlaceChildren(hwnd);
    w32ScrollReframe(hwnd);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// The user moved the container (its bar, the wheel over it): the scroll view
// records the position the bar took, within its range, and tells its
// observer, as when the program scrolls it.
void userMovedTo(HWND hwnd, int32_t pos) {
    moveTo(hwnd, pos);
    Ref<JXScrollView> sv(scrollPeerOf(hwnd));
    if (!sv) return;
    sv->nativeDidScroll(GetScrollPos(hwnd, SB_VERT));
    if (Ref<JXApplication> app = gApp) app->displayIfNeeded();
}
}  // namespace

// ---- a focused control shown ---------------------------------------------------------------------
// A control that took the keyboard is shown: each container around it,
// innermost first, scrolls the least that brings the control into its
// visible part (the control's top, when it is taller than that part), and
// its scroll view hears of it as of the user's scroll.
void w32ScrollFocusIntoView(HWND focus) {
    HWND passed[8] = {};  // the containers inside this one, already scrolled
    int npassed = 0;
    for (HWND c = focus ? GetParent(focus) : nullptr; c && (GetWindowLongW(c, GWL_STYLE) & WS_CHILD); c = GetParent(c)) {
        wchar_t cls[16] = {};
        if (GetClassNameW(c, cls, 16) < 1 || std::wstring(cls) != L"JXScroll32") continue;
        JXScrollView* sv = scrollPeerOf(c);
        if (!sv) continue;
        RECT r{}, view{};
        GetWindowRect(focus, &r);
        // At an edge of a container inside, that container's border shows too.
        for (int k = 0; k < npassed; ++k) {
            RECT outside{}, inside{};
            GetWindowRect(passed[k], &outside);
            GetClientRect(passed[k], &inside);
            MapWindowPoints(passed[k], nullptr, reinterpret_cast<POINT*>(&inside), 2);
            if (r.top <= inside.top) r.top = outside.top;
            if (r.bottom >= inside.bottom) r.bottom = outside.bottom;
        }
        if (npassed < 8) passed[npassed++] = c;
        MapWindowPoints(nullptr, c, reinterpret_cast<POINT*>(&r), 2);
        GetClientRect(c, &view);
        int32_t by = 0;
        if (r.top < 0 || r.bottom - r.top > view.bottom) by = r.top;
        else if (r.bottom > view.bottom) by = r.bottom - view.bottom;
        if (by == 0) continue;
        w32ScrollRange(c, sv->nativeContentHeight(), 0);  // a document grown since the last realize
        int lo = 0, hi = 0;
        GetScrollRange(c, SB_VERT, &lo, &hi);
        const int32_t from = GetScrollPos(c, SB_VERT), to = std::clamp(from + by, int32_t(lo), int32_t(hi));
        if (to != from) userMovedTo(c, to);
    }
}

// ---- registry ----------------------------------------------------------------------------------
void w32ScrollerAdd(HWND hwnd, int32_t winHandle) {
    if (!hwnd || gW32ScrollerN >= W32_MAX_SCROLLERS) return;
    gW32Scrollers[gW32ScrollerN] = hwnd;
    gW32ScrollerWin[gW32ScrollerN] = winHandle;
    ++gW32ScrollerN;
}

void w32ScrollerDropWindow(int32_t winHandle) {
    int32_t k = 0;
    for (int32_t j = 0; j < gW32ScrollerN; ++j) {
        if (gW32ScrollerWin[j] == winHandle) continue;
        gW32Scrollers[k] = gW32Scrollers[j];
        gW32ScrollerWin[k] = gW32ScrollerWin[j];
        ++k;
    }
    for (int32_t j = k; j < gW32ScrollerN; ++j) {
        gW32Scrollers[j] = nullptr;
        gW32ScrollerWin[j] = 0;
    }
    gW32ScrollerN = k;
}

void w32ScrollersInvalidate(int32_t winHandle) {
    for (int32_t j = 0; j < gW32ScrollerN; ++j)
        if (gW32ScrollerWin[j] == winHandle) InvalidateRect(gW32Scrollers[j], nullptr, FALSE);
}

// The native controls of the container's document placed again at the bar's
// position: they scroll with the document drawn around them. Each is drawn
// again whole where it lands, its own children too: a move keeps the pixels
// it had (a container inside this one's document brings along what it last
// painted), and a repaint of that child that came before its move, or a
// scroll of its own set while those pixels were being copied, leaves the old
// picture on the screen with nothing left to draw over it.
void w32ScrollPlaceChildren(HWND hwnd) {
    int32_t win = 0;
    for (int32_t j = 0; j < gW32ScrollerN && !win; ++j)
        if (gW32Scrollers[j] == hwnd) win = gW32ScrollerWin[j];
    auto* d = jxCast<JXWin32Driver>(gDriver.get());
    JXNodeStore* s = win > 0 && win < W32_WINDOWS ? gW32TreeOf[win] : nullptr;
    if (!d || !s) return;
    for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const int32_t i = GetDlgCtrlID(c) - W32_CTRL_ID_BASE;
        if (s->valid(i) && JXWin32Driver::nodeOf(s, i)->ctrl == c) {
            d->placeControl(s, i);
            RedrawWindow(c, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        }
    }
}

// ---- range, border and paint ---------------------------------------------------------------------
void w32ScrollRange(HWND hwnd, int32_t contentH, int32_t winH) {
    if (!hwnd) return;
    RECT r{};
    GetClientRect(hwnd, &r);
    const int32_t viewport = r.bottom - r.top >= 1 ? r.bottom - r.top : winH;
    int32_t max = contentH - viewport;
    if (max < 0) max = 0;
    SetScrollRange(hwnd, SB_VERT, 0, max, TRUE);
    SetScrollPos(hwnd, SB_VERT, GetScrollPos(hwnd, SB_VERT), TRUE);
}

void w32ScrollFrame(HWND hwnd, HDC hdc, int32_t off) {
    JXScrollView* sv = scrollPeerOf(hwnd);
    if (!sv || !hdc) return;
    const int32_t radius = sv->nativeCornerRadius(), border = sv->nativeBorderRGB();
    if (radius < 1 && border < 0) return;
    const COLORREF colour = border < 0 ? GetSysColor(COLOR_WINDOWFRAME)
                                       : COLORREF((border & 0xFF) << 16 | ((border >> 8) & 0xFF) << 8 |
                                                  ((border >> 16) & 0xFF));
    const JXRect f = sv->frame();
    HRGN rgn = CreateRoundRectRgn(-off, -off, f.w - off + 1, f.h - off + 1, 2 * radius, 2 * radius);
    HBRUSH brush = CreateSolidBrush(colour);
    if (rgn && brush) FrameRgn(hdc, rgn, brush, 1, 1);
    if (brush) DeleteObject(brush);
    if (rgn) DeleteObject(rgn);
}

void w32ScrollReframe(HWND hwnd) {
    HDC dc = GetWindowDC(hwnd);
    if (!dc) return;
    w32ScrollFrame(hwnd, dc, 0);
    ReleaseDC(hwnd, dc);
}

void w32ScrollPaint(HWND hwnd, HDC hdc) {
    if (!hdc) return;
    SelectObject(hdc, gW32Font);
    RECT r{};
    GetClientRect(hwnd, &r);
    FillRect(hdc, &r, gW32FaceBrush);
    Ref<JXScrollView> sv(scrollPeerOf(hwnd));
    JXViewTree* t = sv ? sv->owner() : nullptr;
    if (sv && t && gDriver) {
        const int32_t pos = GetScrollPos(hwnd, SB_VERT);
        const JXRect abs = sv->absoluteFrame();
        HDC saved = gW32CurHdc;
        gW32CurHdc = hdc;
        gDriver->setDrawOffset(abs.x, abs.y + pos);
        gDriver->treeSetUserDraw(&jx_surface_userdraw, t);
        const int32_t doc = sv->nativeDocNode();
        if (doc >= 0) gDriver->treeDraw(t->objects(), doc, 0, 0, r.right - r.left, r.bottom - r.top);
        gDriver->setDrawOffset(0, 0);
        gW32CurHdc = saved;
    }
    w32ScrollFrame(hwnd, hdc, 1);
}

// ---- window procedure --------------------------------------------------------------------------------
namespace {
// A press in the document goes to the top-level window, whose hit test finds
// the view under it: the left button's and the right's alike, so both name
// the same pixel. The document is drawn from the container's client origin
// (inside its border) at the scroll view's window position: the press names
// that point, and a left press where it was on the screen (a drag is measured
// from there). In another scroll view's document (this container a child of
// that one's) the point goes straight to the window, less the scrolling of
// the containers it lies in, which the window's hit test adds back: their
// places are in the scroll view's own already.
void passPressOn(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    JXScrollView* sv = scrollPeerOf(hwnd);
    HWND top = GetAncestor(hwnd, GA_ROOT);
    if (!sv || !top || top == hwnd) return;
    POINT p{w32Lo16(lParam), w32Hi16(lParam)};
    const JXRect abs = sv->absoluteFrame();
    const int32_t x = abs.x + p.x;
    int32_t y = abs.y + p.y;
    for (HWND w = GetParent(hwnd); w && w != top; w = GetParent(w))
        if (scrollPeerOf(w)) y -= GetScrollPos(w, SB_VERT);
    if (msg == WM_LBUTTONDOWN) {
        ClientToScreen(hwnd, &p);
        w32NotePress(top, x, y, p);
    }
    PostMessageW(top, msg, wParam, LPARAM((y << 16) | (x & 0xFFFF)));
    InvalidateRect(hwnd, nullptr, TRUE);
}
}  // namespace

LRESULT CALLBACK JXScroll32Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            w32BackdropForget(hwnd);
            HDC dc = BeginPaint(hwnd, &ps);
            w32ScrollPaint(hwnd, dc);
            EndPaint(hwnd, &ps);
            w32BackdropForget(hwnd);
            return 0;
        }
        case WM_PRINTCLIENT:
            if (!w32BackdropPrint(hwnd, reinterpret_cast<HDC>(wParam))) w32ScrollPaint(hwnd, reinterpret_cast<HDC>(wParam));
            return 0;
        // What the document's controls tell their parent is the top-level
        // window's business, as for controls outside a container.
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_HSCROLL:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLOREDIT:
            if (HWND top = GetAncestor(hwnd, GA_ROOT); top && top != hwnd) return SendMessageW(top, msg, wParam, lParam);
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        case WM_NCPAINT: {
            const LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
            w32ScrollReframe(hwnd);
            return r;
        }
        case WM_VSCROLL: {
            // A stepper in the document: its parent's business, not this bar's.
            if (const auto from = reinterpret_cast<HWND>(lParam); from && IsWindow(from) && GetParent(from) == hwnd) {
                HWND top = GetAncestor(hwnd, GA_ROOT);
                return top && top != hwnd ? SendMessageW(top, msg, wParam, lParam) : 0;
            }
            int32_t pos = GetScrollPos(hwnd, SB_VERT);
            switch (LOWORD(wParam)) {
                case SB_LINEUP: pos -= 20; break;
                case SB_LINEDOWN: pos += 20; break;
                case SB_PAGEUP: pos -= 100; break;
                case SB_PAGEDOWN: pos += 100; break;
                case SB_THUMBPOSITION:
                case SB_THUMBTRACK: {
                    // The 32-bit position: the message carries only 16 bits,
                    // too few for a document past 65,535 pixels.
                    SCROLLINFO si{};
                    si.cbSize = sizeof si;
                    si.fMask = SIF_TRACKPOS;
                    pos = GetScrollInfo(hwnd, SB_VERT, &si) ? si.nTrackPos : HIWORD(wParam);
                    break;
                }
                default: break;
            }
            userMovedTo(hwnd, pos);
            return 0;
        }
        case WM_MOUSEWHEEL: {
            const int32_t delta = static_cast<int16_t>(HIWORD(wParam));
            userMovedTo(hwnd, GetScrollPos(hwnd, SB_VERT) - (delta / 120) * 40);
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            passPressOn(hwnd, msg, wParam, lParam);
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

// ---- realizing --------------------------------------------------------------------------------------
// A scroll view inside a table is the list view's own scrolling: no container.
bool JXWin32Driver::realizeScroll(JXNodeStore* s, int32_t handle, int32_t i, int32_t ax, int32_t ay, int32_t aw,
                                  int32_t ah, bool belowTable) {
    if (belowTable) return false;
    W32Node* n = nodeOf(s, i);
    auto* sv = jxCast<JXScrollView>(n->peer);
    const int32_t contentH = sv ? sv->nativeContentHeight() : 0;
    if (n->ctrl) {
        MoveWindow(n->ctrl, ax, ay, aw, ah, TRUE);
        w32ScrollRange(n->ctrl, contentH, ah);
        // The offset the program set, should the bar have lost it (a range
        // met while the document was shorter cuts the position to it).
        int lo = 0, hi = 0;
        GetScrollRange(n->ctrl, SB_VERT, &lo, &hi);
        const int32_t want = sv ? std::clamp<int32_t>(sv->scrollOffset(), lo, hi) : 0;
        if (sv && want != GetScrollPos(n->ctrl, SB_VERT)) {
            SetScrollPos(n->ctrl, SB_VERT, want, TRUE);
            w32ScrollPlaceChildren(n->ctrl);
            RedrawWindow(n->ctrl, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        }
    } else {
        HWND parent = windowNative(handle);
        if (!parent) return false;
        n->ctrl = w32Create(0, "JXScroll32", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_CLIPCHILDREN, ax, ay, aw, ah, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(i + W32_CTRL_ID_BASE)), gW32Inst, nullptr);
        if (!n->ctrl) return false;
        SetWindowLongPtrW(n->ctrl, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(sv));
        SendMessageW(n->ctrl, WM_SETFONT, reinterpret_cast<WPARAM>(gW32Font), TRUE);
        w32ScrollerAdd(n->ctrl, handle);
        w32ScrollRange(n->ctrl, contentH, ah);
        // An offset the program set before the container existed.
        if (sv && sv->scrollOffset() > 0) SetScrollPos(n->ctrl, SB_VERT, sv->scrollOffset(), TRUE);
    }
    const int32_t r = sv ? sv->nativeCornerRadius() : 0;
    SetWindowRgn(n->ctrl, r > 0 ? CreateRoundRectRgn(0, 0, aw + 1, ah + 1, 2 * r, 2 * r) : nullptr, TRUE);
    return true;
}

// ---- offset ---------------------------------------------------------------------------------------------
HWND JXWin32Driver::scrollContainer(void* h, int32_t node, int32_t* isList) {
    if (isList) *isList = 0;
    JXNodeStore* s = storeOf(h);
    if (!s || !s->valid(node)) return nullptr;
    if (HWND c = nodeOf(s, node)->ctrl) return c;
    int32_t steps = 0;
    for (int32_t p = nodeOf(s, node)->parent; s->valid(p) && steps < s->count(); p = nodeOf(s, p)->parent, ++steps) {
        W32Node* n = nodeOf(s, p);
        if (n->kind == JXKindTable && n->ctrl) {
            // A table shown as an outline scrolls its tree by itself.
            char cls[32] = {};
            GetClassNameA(n->ctrl, cls, sizeof cls);
            if (std::string(cls) != "SysListView32") return nullptr;
            if (isList) *isList = 1;
            return n->ctrl;
        }
    }
    return nullptr;
}

void JXWin32Driver::nativeScrollTo(void* h, int32_t node, int32_t px) {
    int32_t isList = 0;
    HWND c = scrollContainer(h, node, &isList);
    if (!c) return;
    if (isList) {
        const int32_t rowH = listRowHeight(c);
        if (rowH < 1) return;
        const int32_t row = px / rowH;
        const int32_t top = int32_t(SendMessageW(c, LVM_GETTOPINDEX, 0, 0));
        if (row != top) SendMessageW(c, LVM_SCROLL, 0, LPARAM(int64_t(row - top) * rowH));
        return;
    }
    // The range first: a document height set since the window last drew
    // reaches the container only at the next realize, and a position past
    // the old range would be cut to it (the offset lost, the document
    // shown unscrolled).
    if (JXScrollView* sv = scrollPeerOf(c)) w32ScrollRange(c, sv->nativeContentHeight(), 0);
    SetScrollPos(c, SB_VERT, px, TRUE);
    w32ScrollPlaceChildren(c);
    InvalidateRect(c, nullptr, TRUE);
    UpdateWindow(c);
}

int32_t JXWin32Driver::nativeScrollPx(void* h, int32_t node) {
    int32_t isList = 0;
    HWND c = scrollContainer(h, node, &isList);
    if (!c) return 0;
    if (isList) {
        const int32_t rowH = listRowHeight(c);
        return rowH < 1 ? 0 : rowH * int32_t(SendMessageW(c, LVM_GETTOPINDEX, 0, 0));
    }
    return GetScrollPos(c, SB_VERT);
}
