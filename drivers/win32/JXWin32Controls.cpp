// Native controls of the Windows driver: the realize pass that gives every
// native node kind its Win32 child control and keeps it in step with its view,
// the text helpers every control path uses, the per-kind placement, native
// value changes, the backgrounds of controls and the measuring of text.
//
// Sections: process-wide state · text helpers · placement · the realize pass ·
// native value changes · backgrounds · text measuring.
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "drivers/win32/JXWin32Driver.h"
#include "drivers/win32/JXWin32Services.h"
#include "drivers/win32/W32Wide.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/controls/JXPopUpButton.h"
#include "toolkit/controls/JXProgressBar.h"
#include "toolkit/controls/JXSegmentedControl.h"
#include "toolkit/controls/JXSlider.h"
#include "toolkit/controls/JXStepper.h"
#include "toolkit/controls/JXToolbar.h"
#include "toolkit/core/JXControl.h"
#include "toolkit/core/JXImage.h"
#include "toolkit/core/JXWindow.h"

// ---- process-wide state --------------------------------------------------------------------
JXNodeStore* gW32TreeOf[W32_WINDOWS] = {};
HWND gW32Shield[W32_WINDOWS] = {};
HDC gW32MeasureDC = nullptr;

// ---- text helpers ------------------------------------------------------------------------------
HWND w32Create(DWORD ex, const char* cls, const char* name, DWORD style, int32_t x, int32_t y, int32_t w, int32_t h,
               HWND par, HMENU menu, HINSTANCE inst, void* param) {
    wchar_t cb[64], nb[256];
    int32_t n = 0;
    wchar_t* c = w32Wide(cls, -1, cb, 64, &n);
    wchar_t* t = w32Wide(name ? name : "", -1, nb, 256, &n);
    HWND r = c && t ? CreateWindowExW(ex, c, t, style, x, y, w, h, par, menu, inst, param) : nullptr;
    w32WideDone(c, cb);
    w32WideDone(t, nb);
    return r;
}

void w32SetText(HWND hwnd, const char* s) {
    wchar_t buf[256];
    int32_t n = 0;
    wchar_t* w = w32Wide(s ? s : "", -1, buf, 256, &n);
    if (w) SetWindowTextW(hwnd, w);
    w32WideDone(w, buf);
}

// At most cap - 1 bytes and a zero; a character that does not fit whole is left
// out whole, a surrogate pair as one.
int32_t w32GetText(HWND hwnd, char* out, int32_t cap) {
    if (!out || cap < 1) return 0;
    out[0] = 0;
    const int32_t n = GetWindowTextLengthW(hwnd);
    if (n < 1) return 0;
    auto* units = static_cast<wchar_t*>(std::malloc((size_t(n) + 1) * sizeof(wchar_t)));
    if (!units) return 0;
    int32_t u = GetWindowTextW(hwnd, units, n + 1);
    auto bytesOf = [&](int32_t k) {
        return k > 0 ? WideCharToMultiByte(CP_UTF8, 0, units, k, nullptr, 0, nullptr, nullptr) : 0;
    };
    int32_t bytes = bytesOf(u);
    while (u > 0 && bytes > cap - 1) {
        const bool pair = u >= 2 && units[u - 1] >= 0xDC00 && units[u - 1] <= 0xDFFF;
        u -= pair ? 2 : 1;
        bytes = bytesOf(u);
    }
    if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, units, u, out, bytes, nullptr, nullptr);
    out[bytes > 0 ? bytes : 0] = 0;
    std::free(units);
    return bytes > 0 ? bytes : 0;
}

LRESULT w32Send(HWND hwnd, UINT msg, WPARAM wp, const char* s) {
    wchar_t buf[256];
    int32_t n = 0;
    wchar_t* w = w32Wide(s ? s : "", -1, buf, 256, &n);
    const LRESULT r = w ? SendMessageW(hwnd, msg, wp, reinterpret_cast<LPARAM>(w)) : 0;
    w32WideDone(w, buf);
    return r;
}

void w32DrawText(HDC hdc, int32_t x, int32_t y, const char* s) {
    if (!s) return;
    wchar_t buf[512];
    const int32_t n = MultiByteToWideChar(CP_UTF8, 0, s, -1, buf, 512);
    if (n > 1) TextOutW(hdc, x, y, buf, n - 1);
}

bool w32Same(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

namespace {
// Whether the control shows exactly `want` (UTF-16, wn units), compared whole
// whatever its length, so a long text is not sent again on every pass.
bool showsText(HWND c, const wchar_t* want, int32_t wn) {
    const int32_t n = GetWindowTextLengthW(c);
    if (n != wn) return false;
    wchar_t stack[256];
    wchar_t* have = n < 256 ? stack : static_cast<wchar_t*>(std::malloc((size_t(n) + 1) * sizeof(wchar_t)));
    if (!have) return false;
    const int32_t got = GetWindowTextW(c, have, n + 1);
    const bool same = got == wn && std::wmemcmp(have, want, size_t(wn)) == 0;
    if (have != stack) std::free(have);
    return same;
}

// Sets n bytes of UTF-8 as the control's text unless it shows them already.
void syncBytes(HWND c, const char* s, int32_t n) {
    wchar_t buf[256];
    int32_t wn = 0;
    wchar_t* w = w32Wide(s, n, buf, 256, &wn);
    if (w && !showsText(c, w, wn)) SetWindowTextW(c, w);
    w32WideDone(w, buf);
}
}  // namespace

// A button reads "&" as the mark of its access key: doubled, each shows as
// written and no letter of the title presses the button.
std::string w32PlainTitle(const char* s) {
    std::string out;
    for (const char* p = s ? s : ""; *p; ++p) {
        if (*p == '&') out += '&';
        out += *p;
    }
    return out;
}

void w32SyncText(HWND c, const char* s) {
    if (c && s) syncBytes(c, s, -1);
}

int32_t JXWin32Driver::toggleState(Object* peer, int32_t k) {
    if (k == JXKindCheckbox) {
        auto* c = jxCast<JXCheckbox>(peer);
        return c && c->isChecked() ? 1 : 0;
    }
    auto* r = jxCast<JXRadioButton>(peer);
    return r && r->isSelected() ? 1 : 0;
}

int32_t JXWin32Driver::alignOf(Object* peer) {
    auto* c = jxCast<JXControl>(peer);
    return c ? c->alignment() : 0;
}

// Right and centre map to the same low style bits for edits and statics.
void JXWin32Driver::pushAlign(HWND ctrl, int32_t kind, int32_t a) {
    if (!ctrl) return;
    const LONG_PTR bits = a == 1 ? 2 : a == 2 ? 1 : 0;
    const LONG_PTR style = GetWindowLongPtrW(ctrl, GWL_STYLE);
    if ((style & 3) == bits) return;  // unchanged: no repaint
    SetWindowLongPtrW(ctrl, GWL_STYLE, (style & ~LONG_PTR(3)) | bits);
    InvalidateRect(ctrl, nullptr, TRUE);
}

int32_t w32LabelDY(HFONT font) {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return gW32LabelDY;
    HGDIOBJ prev = SelectObject(dc, font);
    TEXTMETRICW tm{};
    int32_t dy = gW32LabelDY;
    if (GetTextMetricsW(dc, &tm)) {
        gW32FontH = tm.tmHeight;
        dy = 1 - tm.tmInternalLeading;
    }
    SelectObject(dc, prev);
    DeleteDC(dc);
    return dy;
}

// ---- placement ----------------------------------------------------------------------------------
void w32Place(HWND c, int32_t kind, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!c) return;
    if (kind == JXKindPopup) {
        // The list drops 120 pixels; the closed box is fitted to h through the
        // selection field's item height, never below the font's cell height.
        MoveWindow(c, x, y, w, h + 120, TRUE);
        RECT r{};
        GetWindowRect(c, &r);
        int32_t target = int32_t(SendMessageW(c, CB_GETITEMHEIGHT, WPARAM(-1), 0)) + h - (r.bottom - r.top);
        for (int k = 0; k < 2; ++k) {
            const int32_t v = target > gW32FontH ? target : gW32FontH;
            SendMessageW(c, CB_SETITEMHEIGHT, WPARAM(-1), v);
            GetWindowRect(c, &r);
            target = v + h - (r.bottom - r.top);
        }
    } else if (kind == JXKindSegmented) {
        MoveWindow(c, x, y, w, h, TRUE);
        w32SegFit(c, w, h);
    } else if (kind == JXKindStepper) {
        const int32_t sb = GetSystemMetrics(SM_CXVSCROLL);
        const int32_t cw = sb < w ? sb : w;
        MoveWindow(c, x + (w - cw) / 2, y, cw, h, TRUE);
    } else {
        MoveWindow(c, x, y, w, h, TRUE);
    }
}

// The widths add up to w exactly, the remainder going to the later buttons.
void w32SegFit(HWND c, int32_t w, int32_t h) {
    const int32_t n = int32_t(SendMessageW(c, TB_BUTTONCOUNT, 0, 0));
    if (n < 1) return;
    SendMessageW(c, TB_SETPADDING, 0, 0);
    SendMessageW(c, TB_SETBUTTONSIZE, 0, MAKELPARAM(w / n, h));
    for (int32_t j = 0; j < n; ++j) {
        TBBUTTONINFOW bi{};
        bi.cbSize = sizeof bi;
        bi.dwMask = TBIF_SIZE;
        bi.cx = WORD((j + 1) * w / n - j * w / n);
        SendMessageW(c, TB_SETBUTTONINFOW, WPARAM(j), reinterpret_cast<LPARAM>(&bi));
    }
}

HWND JXWin32Driver::hostOf(JXNodeStore* s, int32_t i, HWND top, int32_t* x, int32_t* y) {
    int32_t steps = 0;
    for (int32_t p = nodeOf(s, i)->parent; s->valid(p) && steps < s->count(); p = nodeOf(s, p)->parent, ++steps) {
        W32Node* n = nodeOf(s, p);
        if (n->kind != JXKindScroll || !n->ctrl) continue;
        // The container draws its document shifted by the bar's position.
        int32_t sx = 0, sy = 0, sw = 0, sh = 0;
        structAbsFrame(s, p, &sx, &sy, &sw, &sh);
        *x -= sx;
        *y -= sy + GetScrollPos(n->ctrl, SB_VERT);
        return n->ctrl;
    }
    return top;
}

void JXWin32Driver::placeControl(JXNodeStore* s, int32_t i) {
    W32Node* n = nodeOf(s, i);
    if (!n->ctrl) return;
    int32_t ax = 0, ay = 0, aw = 0, ah = 0;
    structAbsFrame(s, i, &ax, &ay, &aw, &ah);
    HWND host = hostOf(s, i, GetAncestor(n->ctrl, GA_ROOT), &ax, &ay);
    if (host && GetParent(n->ctrl) != host) SetParent(n->ctrl, host);
    w32Place(n->ctrl, n->kind, ax, ay, aw, ah);
    if (n->kind == JXKindGLView) w32_gl_viewport(n->peer);
}

void JXWin32Driver::nativeFrameChanged(JXNodeStore* s, int32_t i) { placeControl(s, i); }

// A view that clips its children (a split view's pane) clips their controls
// too: a child window shows whole wherever it is placed, so a field wider
// than its pane showed past the pane's edge, over the divider and the other
// pane, and took the clicks meant for them. A window region cuts both its
// drawing and its hit testing; the view beneath paints what it uncovers.
// Controls in a scroll container's document are clipped by the container
// and left alone here, and so are scroll containers, whose region is their
// rounded corners.
void JXWin32Driver::clipToViews(JXNodeStore* s, int32_t handle) {
    HWND top = windowNative(handle);
    for (int32_t i = 0; i < s->count(); ++i) {
        if (!s->valid(i)) continue;
        W32Node* n = nodeOf(s, i);
        if (!n->ctrl || n->kind == JXKindShield || n->kind == JXKindGLView || n->kind == JXKindScroll ||
            !IsWindow(n->ctrl))
            continue;
        // A hidden control is clipped again by the pass that shows it.
        if (!(GetWindowLongPtrW(n->ctrl, GWL_STYLE) & WS_VISIBLE)) continue;
        int32_t x = 0, y = 0, w = 0, h = 0;
        structAbsFrame(s, i, &x, &y, &w, &h);
        const int32_t clipped = clipByViews(
            s, i,
            [&](int32_t p) {
                const W32Node* a = nodeOf(s, p);
                return a->kind == JXKindScroll && a->ctrl;
            },
            &x, &y, &w, &h);
        if (clipped < 0) continue;
        const bool cut = clipped > 0;
        const RECT clip{x, y, x + w, y + h};
        RECT box{};
        const bool had = n->paneClipped && GetWindowRgnBox(n->ctrl, &box) != ERROR;
        // A changed region repaints the control's whole place, the window
        // beneath first and then the control (its children too: a list's
        // header), so neither keeps what the other showed there before.
        constexpr UINT kRepaint = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN;
        const auto repaint = [&] {
            RECT place{};
            GetWindowRect(n->ctrl, &place);
            MapWindowPoints(HWND_DESKTOP, GetParent(n->ctrl), reinterpret_cast<POINT*>(&place), 2);
            RedrawWindow(GetParent(n->ctrl), &place, nullptr, kRepaint);
        };
        if (!cut) {
            if (!had) continue;
            n->paneClipped = false;
            if (SetWindowRgn(n->ctrl, nullptr, TRUE)) repaint();
            continue;
        }
        // The clip in the control's own window coordinates.
        RECT wr{};
        GetWindowRect(n->ctrl, &wr);
        MapWindowPoints(HWND_DESKTOP, top, reinterpret_cast<POINT*>(&wr), 2);
        const int32_t l = clip.left - wr.left, t = clip.top - wr.top;
        const RECT want{l, t, l + (clip.right - clip.left), t + (clip.bottom - clip.top)};
        if (had && (EqualRect(&box, &want) || (IsRectEmpty(&box) && IsRectEmpty(&want)))) continue;
        // Edits and buttons are of classes that paint with their parent's
        // clipping (CS_PARENTDC), which ignores their own region: an edit
        // cut by its pane still painted its text area whole. The class's
        // style is the process's own copy; dropped, its windows paint within
        // their own bounds, as they show.
        if (const ULONG_PTR cs = GetClassLongPtrW(n->ctrl, GCL_STYLE); cs & CS_PARENTDC)
            SetClassLongPtrW(n->ctrl, GCL_STYLE, LONG_PTR(cs & ~ULONG_PTR(CS_PARENTDC)));
        if (HRGN r = CreateRectRgnIndirect(&want)) {
            if (SetWindowRgn(n->ctrl, r, TRUE)) {
                n->paneClipped = true;
                repaint();
            } else {
                DeleteObject(r);
            }
        }
    }
}

void JXWin32Driver::nativeShow(JXNodeStore* s, int32_t i, bool visible) {
    W32Node* n = nodeOf(s, i);
    if (!n->ctrl) return;
    // A GL view rendering offscreen is shown by its window's paint, never by its child.
    if (n->kind == JXKindGLView) {
        const int32_t slot = w32_gl_find(n->peer);
        if (slot >= 0 && gW32GlOff[slot]) visible = false;
    }
    ShowWindow(n->ctrl, visible ? SW_SHOW : SW_HIDE);
}

void JXWin32Driver::nativeEnable(JXNodeStore* s, int32_t i, bool on) {
    if (HWND c = nodeOf(s, i)->ctrl) EnableWindow(c, on ? TRUE : FALSE);
}

// ---- the realize pass ---------------------------------------------------------------------------------
void JXWin32Driver::realizeTree(int32_t handle, void* tree) {
    if (handle >= 1 && handle < W32_WINDOWS) gW32TreeOf[handle] = storeOf(tree);
    JXNodeStoreDriver::realizeTree(handle, tree);
}

// A container made in this pass after controls of its document takes them
// in; the shield covers the controls this pass made.
void JXWin32Driver::realizeFinish(JXNodeStore* s, int32_t handle) {
    HWND top = windowNative(handle);
    for (int32_t i = 0; i < s->count(); ++i) {
        if (!s->valid(i) || !nodeOf(s, i)->ctrl) continue;
        int32_t x = 0, y = 0;
        if (GetParent(nodeOf(s, i)->ctrl) != hostOf(s, i, top, &x, &y)) placeControl(s, i);
    }
    clipToViews(s, handle);
    if (handle >= 0 && handle < W32_WINDOWS && gW32Shield[handle])
        SetWindowPos(gW32Shield[handle], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    focusMadeControls(s, handle);
}

// A view focused before its control existed takes the focus now that the
// control is made, while it is still its window's first responder (a field's
// edit took it as it was made).
void JXWin32Driver::focusMadeControls(JXNodeStore* s, int32_t handle) {
    Ref<JXWindow> w = JXWindow::_withHandle(handle);
    auto* v = w ? jxCast<JXView>(w->firstResponder()) : nullptr;
    for (int32_t i = 0; i < s->count(); ++i) {
        if (!s->valid(i)) continue;
        W32Node* n = nodeOf(s, i);
        if (!n->wantsFocus || !n->ctrl || !IsWindow(n->ctrl)) continue;
        n->wantsFocus = false;
        const bool first = v && v->isAttached() && v->owner() && storeOf(v->owner()->objects()) == s && v->index() == i;
        HWND f = GetFocus();
        if (!first || n->kind == JXKindField || f == n->ctrl || IsChild(n->ctrl, f)) continue;
        w32FocusControl(n->ctrl);
    }
}

namespace {
// What one kind's make and push functions are given: the node, its view and
// spec, the window the control lives in and the rectangle there.
struct CtlArgs {
    JXWin32Driver* d;
    HWND parent;
    int32_t handle, i;
    Object* peer;
    void* spec;
    int32_t x, y, w, h;
};

HWND childOf(const CtlArgs& a, const char* cls, DWORD style, DWORD ex, const char* text, int32_t h) {
    return w32Create(ex, cls, text, style, a.x, a.y, a.w, h, a.parent,
                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(a.i + W32_CTRL_ID_BASE)), gW32Inst, nullptr);
}

void setFont(HWND c) { SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(gW32Font), TRUE); }
void setUser(HWND c, void* p) { SetWindowLongPtrW(c, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(p)); }

// The length of a field buffer that may lack its zero at the very end.
int32_t fieldLength(const JXFieldEditor* f) {
    int32_t len = 0;
    while (f->buf && len < f->cap && f->buf[len]) ++len;
    return len;
}

// A digest of a list of items as the control was last given them, kept on
// the control: the items are built again only when the view's list differs.
constexpr wchar_t kItemsProp[] = L"JXItems";
struct Digest {
    uint64_t v = 1469598103934665603ull;
    void add(const void* p, size_t n) {
        for (size_t k = 0; k < n; ++k) v = (v ^ static_cast<const uint8_t*>(p)[k]) * 1099511628211ull;
    }
    void add(const char* s) { add(s ? s : "", std::strlen(s ? s : "") + 1); }
    void add(int64_t n) { add(&n, sizeof n); }
    // True when the control was last given another list; remembers this one.
    bool changes(HWND c) const {
        const auto now = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(v | 1));
        if (GetPropW(c, kItemsProp) == now) return false;
        SetPropW(c, kItemsProp, now);
        return true;
    }
};

void clearToolbar(HWND tb) {
    for (auto n = SendMessageW(tb, TB_BUTTONCOUNT, 0, 0); n > 0; --n) SendMessageW(tb, TB_DELETEBUTTON, 0, 0);
}

// ---- push buttons, check boxes and radio buttons ----
HWND makeButtonCtl(const CtlArgs& a, int32_t kind) {
    const DWORD style = kind == JXKindButton     ? WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
                        : kind == JXKindCheckbox ? WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
                                                 : WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
    const std::string title = w32PlainTitle(static_cast<const char*>(a.spec));
    HWND c = childOf(a, "BUTTON", style, 0, title.c_str(), a.h);
    if (c) {
        setFont(c);
        setUser(c, a.peer);
    }
    return c;
}

void pushButtonCtl(const CtlArgs& a, int32_t kind, HWND c) {
    w32SyncText(c, w32PlainTitle(static_cast<const char*>(a.spec)).c_str());
    if (kind == JXKindButton) return;
    const LRESULT want = a.d->toggleState(a.peer, kind);
    if (SendMessageW(c, BM_GETCHECK, 0, 0) != want) SendMessageW(c, BM_SETCHECK, WPARAM(want), 0);
}

// ---- single-line fields ----
HWND makeFieldCtl(const CtlArgs& a) {
    auto* f = static_cast<W32Field*>(static_cast<JXFieldEditor*>(a.spec));
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | (f && f->secure ? ES_PASSWORD : 0);
    wchar_t tb[256];
    int32_t wn = 0;
    wchar_t* text = w32Wide(f ? f->buf : "", f ? fieldLength(f) : -1, tb, 256, &wn);
    wchar_t cb[8] = L"EDIT";
    HWND c = CreateWindowExW(WS_EX_CLIENTEDGE, cb, text ? text : L"", style, a.x, a.y, a.w, a.h, a.parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(a.i + W32_CTRL_ID_BASE)), gW32Inst, nullptr);
    w32WideDone(text, tb);
    if (!c) return nullptr;
    setFont(c);
    w32FieldSubclass(c);
    if (f) {
        setUser(c, f);
        f->field = a.peer;
        f->ctrl = c;
        // The edit holds no more UTF-16 units than the buffer holds bytes.
        SendMessageW(c, EM_LIMITTEXT, WPARAM(f->cap > 1 ? f->cap - 1 : 1), 0);
        if (f->wantsFocus) {
            f->wantsFocus = false;
            SendMessageW(c, EM_SETSEL, 0, -1);  // as nativeFocus gives it: typing replaces the text
            w32FocusControl(c);
        }
    }
    return c;
}

void pushFieldCtl(const CtlArgs& a, HWND c) {
    auto* f = static_cast<W32Field*>(static_cast<JXFieldEditor*>(a.spec));
    if (f) {
        // The buffer is pushed only when the edit shows something else, so
        // the caret of an edit being typed in stays put.
        if (f->buf) syncBytes(c, f->buf, fieldLength(f));
        wchar_t want[256] = {}, have[256] = {};
        if (f->placeholder && MultiByteToWideChar(CP_UTF8, 0, f->placeholder, -1, want, 256) < 1) want[0] = 0;
        if (!SendMessageW(c, EM_GETCUEBANNER, reinterpret_cast<WPARAM>(have), 256)) have[0] = 0;
        if (std::wcscmp(want, have) != 0) SendMessageW(c, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(want));
        // A field made secure (or plain) after its edit: bullets on or off.
        const auto bullet = SendMessageW(c, EM_GETPASSWORDCHAR, 0, 0);
        if (f->secure != (bullet != 0)) {
            SendMessageW(c, EM_SETPASSWORDCHAR, f->secure ? WPARAM(gW32Themed ? 0x25CF : '*') : 0, 0);
            InvalidateRect(c, nullptr, TRUE);
        }
    }
    a.d->pushAlign(c, JXKindField, a.d->alignOf(a.peer));
}

// ---- sliders ----
HWND makeSliderCtl(const CtlArgs& a) {
    if (!jxCast<JXSlider>(a.peer)) return nullptr;
    HWND c = childOf(a, TRACKBAR_CLASSA, WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS, 0, "", a.h);
    if (c) setUser(c, a.peer);
    return c;
}

void pushSliderCtl(const CtlArgs& a, HWND c) {
    auto* v = jxCast<JXSlider>(a.peer);
    if (!v) return;
    if (SendMessageW(c, TBM_GETRANGEMIN, 0, 0) != v->nativeMin() ||
        SendMessageW(c, TBM_GETRANGEMAX, 0, 0) != v->nativeMax()) {
        SendMessageW(c, TBM_SETRANGEMIN, FALSE, v->nativeMin());
        SendMessageW(c, TBM_SETRANGEMAX, TRUE, v->nativeMax());
    }
    if (SendMessageW(c, TBM_GETPOS, 0, 0) != v->nativeValue()) SendMessageW(c, TBM_SETPOS, TRUE, v->nativeValue());
}

// ---- pop-up buttons ----
HWND makePopupCtl(const CtlArgs& a) {
    if (!jxCast<JXPopUpButton>(a.peer)) return nullptr;
    HWND c = childOf(a, "COMBOBOX", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, "",
                     a.h + 120);
    if (c) {
        setFont(c);
        setUser(c, a.peer);
    }
    return c;
}

void pushPopupCtl(const CtlArgs& a, HWND c) {
    auto* v = jxCast<JXPopUpButton>(a.peer);
    if (!v) return;
    Digest items;
    const int32_t n = v->nativeItemCount();
    for (int32_t j = 0; j < n; ++j) items.add(v->nativeItemTitle(j));
    if (items.changes(c)) {
        SendMessageW(c, CB_RESETCONTENT, 0, 0);
        for (int32_t j = 0; j < n; ++j) w32Send(c, CB_ADDSTRING, 0, v->nativeItemTitle(j));
    }
    const LRESULT sel = v->nativeSelected() >= 0 && v->nativeSelected() < n ? v->nativeSelected() : -1;
    if (SendMessageW(c, CB_GETCURSEL, 0, 0) != sel) SendMessageW(c, CB_SETCURSEL, WPARAM(sel), 0);
}

// ---- steppers ----
HWND makeStepperCtl(const CtlArgs& a) {
    if (!jxCast<JXStepper>(a.peer)) return nullptr;
    HWND c = childOf(a, UPDOWN_CLASSA, WS_CHILD | WS_VISIBLE | UDS_ARROWKEYS, 0, "", a.h);
    if (c) setUser(c, a.peer);
    return c;
}

void pushStepperCtl(const CtlArgs& a, HWND c) {
    auto* v = jxCast<JXStepper>(a.peer);
    if (!v) return;
    int lo = 0, hi = 0;
    SendMessageW(c, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
    if (lo != v->nativeMin() || hi != v->nativeMax())
        SendMessageW(c, UDM_SETRANGE32, WPARAM(v->nativeMin()), LPARAM(v->nativeMax()));
    if (SendMessageW(c, UDM_GETPOS32, 0, 0) != v->nativeValue()) SendMessageW(c, UDM_SETPOS32, 0, LPARAM(v->nativeValue()));
}

// ---- progress bars ----
HWND makeProgressCtl(const CtlArgs& a) {
    if (!jxCast<JXProgressBar>(a.peer)) return nullptr;
    HWND c = childOf(a, PROGRESS_CLASSA, WS_CHILD | WS_VISIBLE, 0, "", a.h);
    if (c) SendMessageW(c, PBM_SETRANGE, 0, MAKELPARAM(0, 1000));
    return c;
}

void pushProgressCtl(const CtlArgs& a, HWND c) {
    auto* v = jxCast<JXProgressBar>(a.peer);
    if (v && SendMessageW(c, PBM_GETPOS, 0, 0) != v->nativeFractionMille())
        SendMessageW(c, PBM_SETPOS, WPARAM(v->nativeFractionMille()), 0);
}

// ---- segmented controls: a row of check buttons ----
HWND makeSegmentedCtl(const CtlArgs& a) {
    if (!jxCast<JXSegmentedControl>(a.peer)) return nullptr;
    HWND tb = a.d->w32MakeToolbar(a.parent, a.i, a.x, a.y, a.w, a.h);
    if (tb) setUser(tb, a.peer);
    return tb;
}

void pushSegmentedCtl(const CtlArgs& a, HWND c) {
    auto* v = jxCast<JXSegmentedControl>(a.peer);
    if (!v) return;
    const int32_t n = v->nativeSegCount();
    Digest segs;
    segs.add(int64_t(v->nativeMultiSelect()));
    for (int32_t j = 0; j < n; ++j) segs.add(v->nativeSegLabel(j));
    if (segs.changes(c)) {
        clearToolbar(c);
        const int32_t style = BTNS_SHOWTEXT | (v->nativeMultiSelect() ? BTNS_CHECK : BTNS_CHECKGROUP);
        for (int32_t j = 0; j < n; ++j) a.d->w32ToolbarAdd(c, j, v->nativeSegLabel(j), style, v->nativeSegSelected(j), -2);
    }
    for (int32_t j = 0; j < n; ++j) {
        const bool on = v->nativeSegSelected(j) != 0;
        if ((SendMessageW(c, TB_ISBUTTONCHECKED, WPARAM(j), 0) != 0) != on)
            SendMessageW(c, TB_CHECKBUTTON, WPARAM(j), MAKELPARAM(on ? 1 : 0, 0));
    }
}

// ---- toolbars ----
HWND makeToolbarCtl(const CtlArgs& a) {
    if (!jxCast<JXToolbar>(a.peer)) return nullptr;
    HWND tb = a.d->w32MakeToolbar(a.parent, a.i, a.x, a.y, a.w, a.h);
    if (!tb) return nullptr;
    SendMessageW(tb, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(a.d->w32IconList()));
    setUser(tb, a.peer);
    return tb;
}

void pushToolbarCtl(const CtlArgs& a, HWND c) {
    auto* v = jxCast<JXToolbar>(a.peer);
    if (!v) return;
    const int32_t n = v->nativeItemCount();
    Digest items;
    for (int32_t j = 0; j < n; ++j) {
        const bool item = v->nativeItemType(j) == JXTB_ITEM;
        items.add(int64_t(item));
        if (!item) continue;
        items.add(int64_t(v->nativeItemTag(j)));
        items.add(v->nativeItemLabel(j));
        items.add(v->nativeItemIcon(j));
        const Ref<JXImage> img = v->nativeItemImage(j);
        items.add(int64_t(reinterpret_cast<uintptr_t>(img.get())));
    }
    if (!items.changes(c)) return;
    clearToolbar(c);
    for (int32_t j = 0; j < n; ++j) {
        if (v->nativeItemType(j) != JXTB_ITEM) a.d->w32ToolbarAddSep(c);
        else a.d->w32ToolbarAdd(c, v->nativeItemTag(j), v->nativeItemLabel(j), BTNS_AUTOSIZE | BTNS_SHOWTEXT, 0,
                                a.d->w32ItemImage(v, j));
    }
    // Sized to its buttons; the placement then gives it the node's frame back.
    SendMessageW(c, TB_AUTOSIZE, 0, 0);
}

// ---- the shield ----
// The shield draws nothing: it is transparent, so the window, which clips its
// children, still paints its content beneath it (the shield takes the presses).
HWND makeShieldCtl(const CtlArgs& a) {
    HWND c = childOf(a, "JXShield32", WS_CHILD | WS_VISIBLE, WS_EX_TRANSPARENT, "", a.h);
    if (c) setUser(c, a.peer);
    return c;
}

void pushShieldCtl(const CtlArgs& a, HWND c) {
    if (a.handle >= 0 && a.handle < W32_WINDOWS) gW32Shield[a.handle] = c;
}

HWND makeCtl(const CtlArgs& a, int32_t kind) {
    switch (kind) {
        case JXKindShield: return makeShieldCtl(a);
        case JXKindButton:
        case JXKindCheckbox:
        case JXKindRadio: return makeButtonCtl(a, kind);
        case JXKindField: return makeFieldCtl(a);
        case JXKindSlider: return makeSliderCtl(a);
        case JXKindPopup: return makePopupCtl(a);
        case JXKindStepper: return makeStepperCtl(a);
        case JXKindProgress: return makeProgressCtl(a);
        case JXKindSegmented: return makeSegmentedCtl(a);
        case JXKindToolbar: return makeToolbarCtl(a);
        default: return nullptr;
    }
}

void pushCtl(const CtlArgs& a, int32_t kind, HWND c) {
    switch (kind) {
        case JXKindShield: pushShieldCtl(a, c); break;
        case JXKindButton:
        case JXKindCheckbox:
        case JXKindRadio: pushButtonCtl(a, kind, c); break;
        case JXKindField: pushFieldCtl(a, c); break;
        case JXKindSlider: pushSliderCtl(a, c); break;
        case JXKindPopup: pushPopupCtl(a, c); break;
        case JXKindStepper: pushStepperCtl(a, c); break;
        case JXKindProgress: pushProgressCtl(a, c); break;
        case JXKindSegmented: pushSegmentedCtl(a, c); break;
        case JXKindToolbar: pushToolbarCtl(a, c); break;
        default: break;
    }
}
}  // namespace

// Tables, scroll containers and text views are realized with their own
// areas (JXWin32Lists.cpp, JXWin32Scroll.cpp, JXWin32RichText.cpp). Every
// other kind: its control made once, then on every pass given what the view
// holds now (values, ranges, items, texts) and placed at the node's frame.
bool JXWin32Driver::realizeNode(JXNodeStore* s, int32_t handle, int32_t i, int32_t ax, int32_t ay, int32_t aw,
                                int32_t ah, bool belowTable) {
    W32Node* n = nodeOf(s, i);
    const int32_t kind = n->kind;
    // Controls of a scrolled document live in its container.
    HWND host = hostOf(s, i, windowNative(handle), &ax, &ay);
    bool has = false;
    if (kind == JXKindGLView) has = realizeGL(s, handle, i, ax, ay, aw, ah);
    else if (kind == JXKindTextView) has = realizeRichText(s, handle, i, ax, ay, aw, ah);
    else if (kind == JXKindTable) has = realizeList(s, handle, i, ax, ay, aw, ah);
    else if (kind == JXKindScroll) has = realizeScroll(s, handle, i, ax, ay, aw, ah, belowTable);
    else {
        const CtlArgs a{this, host, handle, i, n->peer, n->spec, ax, ay, aw, ah};
        if (!n->ctrl && a.parent) n->ctrl = makeCtl(a, kind);
        if (!n->ctrl) return false;
        pushCtl(a, kind, n->ctrl);
        if (kind == JXKindShield) MoveWindow(n->ctrl, ax, ay, aw, ah, TRUE);
        else w32Place(n->ctrl, kind, ax, ay, aw, ah);
        return true;
    }
    // Those areas make their controls in the top-level window: same place, new parent.
    if (has && n->ctrl && host && GetParent(n->ctrl) != host) SetParent(n->ctrl, host);
    return has;
}

void JXWin32Driver::syncFieldFromControl(HWND ctrl) { w32FieldChanged(ctrl); }

// ---- native value changes ---------------------------------------------------------------------------
void w32ValueChanged(HWND ctrl, int32_t value) {
    auto* c = jxCast<JXControl>(reinterpret_cast<Object*>(GetWindowLongPtrW(ctrl, GWLP_USERDATA)));
    if (!c) return;
    Ref<JXControl> keep(c);
    if (auto* s = jxCast<JXSlider>(c)) s->applyNativeValue(value);
    else if (auto* st = jxCast<JXStepper>(c)) st->applyNativeValue(value);
    else if (auto* p = jxCast<JXPopUpButton>(c)) p->applyNativeSelection(value);
    c->fire();
}

// ---- backgrounds ------------------------------------------------------------------------------------
namespace {
// The brush each control was last given, freed when it is replaced or its
// control is gone.
struct BackBrush {
    HWND control;
    HBRUSH brush;
};
std::vector<BackBrush> gBackBrushes;

void keepBackBrush(HWND control, HBRUSH brush) {
    size_t k = 0;
    for (const BackBrush& b : gBackBrushes) {
        if (b.control == control || !IsWindow(b.control)) DeleteObject(b.brush);
        else gBackBrushes[k++] = b;
    }
    gBackBrushes.resize(k);
    gBackBrushes.push_back(BackBrush{control, brush});
}
}  // namespace

namespace {
// A parent's content as its last paint left it (on the face colour), drawn
// the first time a control of that paint asks for the colour beneath it:
// every control of one repaint reads the same picture, instead of each
// drawing the whole window again. A paint of the parent forgets it.
struct Backdrop {
    HWND parent = nullptr;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    int32_t w = 0, h = 0;
};
std::vector<Backdrop> gBackdrops;
HWND gBackdropDrawing = nullptr;  // the parent whose picture is being drawn

void release(Backdrop& b) {
    if (b.dc) SelectObject(b.dc, b.old);
    if (b.bitmap) DeleteObject(b.bitmap);
    if (b.dc) DeleteDC(b.dc);
}

const Backdrop* backdropOf(HWND parent) {
    RECT pr{};
    GetClientRect(parent, &pr);
    for (const Backdrop& b : gBackdrops)
        if (b.parent == parent && b.w == pr.right && b.h == pr.bottom) return &b;
    w32BackdropForget(parent);  // of another size: drawn again
    Backdrop b;
    b.parent = parent;
    b.w = pr.right;
    b.h = pr.bottom;
    if (b.w < 1 || b.h < 1) return nullptr;
    HDC screen = GetDC(nullptr);
    b.dc = CreateCompatibleDC(screen);
    b.bitmap = CreateCompatibleBitmap(screen, b.w, b.h);
    ReleaseDC(nullptr, screen);
    if (!b.dc || !b.bitmap) {
        release(b);
        return nullptr;
    }
    b.old = SelectObject(b.dc, b.bitmap);
    const RECT all{0, 0, b.w, b.h};
    FillRect(b.dc, &all, gW32FaceBrush);
    HWND outer = gBackdropDrawing;
    gBackdropDrawing = parent;
    SendMessageW(parent, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(b.dc), PRF_CLIENT);
    gBackdropDrawing = outer;
    gBackdrops.push_back(b);
    return &gBackdrops.back();
}
}  // namespace

void w32BackdropForget(HWND parent) {
    size_t k = 0;
    for (Backdrop& b : gBackdrops) {
        if (b.parent == parent || !IsWindow(b.parent)) release(b);
        else gBackdrops[k++] = b;
    }
    gBackdrops.resize(k);
}

// Themed check boxes and radio buttons have their parent print its content
// behind them (WM_PRINTCLIENT), each: they get the picture of this paint.
bool w32BackdropPrint(HWND parent, HDC dc) {
    if (!parent || !dc || parent == gBackdropDrawing) return false;
    const Backdrop* b = backdropOf(parent);
    return b && BitBlt(dc, 0, 0, b->w, b->h, b->dc, 0, 0, SRCCOPY);
}

// A check box, radio button or slider has no look of its own behind it: it
// takes the colour of the views beneath, drawn by its parent (the window or a
// scroll container) at the control's middle. Edits keep the face colour of a
// read-only field.
LRESULT w32CtlColor(HDC dc, HWND control) {
    char cls[16] = {};
    GetClassNameA(control, cls, sizeof cls);
    HWND parent = control ? GetParent(control) : nullptr;
    RECT r{};
    GetClientRect(control, &r);
    if (!parent || _stricmp(cls, "Edit") == 0 || r.right < 1 || r.bottom < 1) {
        SetBkColor(dc, gW32Face);
        return reinterpret_cast<LRESULT>(gW32FaceBrush);
    }
    POINT at{r.right / 2, r.bottom / 2};
    MapWindowPoints(control, parent, &at, 1);
    const Backdrop* b = backdropOf(parent);
    const COLORREF beneath = b ? GetPixel(b->dc, at.x, at.y) : CLR_INVALID;
    HBRUSH brush = beneath != CLR_INVALID ? CreateSolidBrush(beneath) : nullptr;
    if (!brush) {
        SetBkColor(dc, gW32Face);
        return reinterpret_cast<LRESULT>(gW32FaceBrush);
    }
    SetBkColor(dc, beneath);
    keepBackBrush(control, brush);
    return reinterpret_cast<LRESULT>(brush);
}

// ---- text measuring -----------------------------------------------------------------------------------
namespace {
// The last font made for measuring, kept while the requests stay the same:
// laying out a text measures many runs of one font.
struct MeasureFont {
    HFONT font = nullptr;
    int32_t px = 0, weight = 0, quality = 0;
    bool italic = false;
    wchar_t face[LF_FACESIZE] = {};
};
MeasureFont gMeasure;

HFONT measureFont(const char* family, int32_t px, int32_t weight, bool italic, int32_t quality) {
    wchar_t face[LF_FACESIZE] = {};
    if (family && family[0] && MultiByteToWideChar(CP_UTF8, 0, family, -1, face, LF_FACESIZE) == 0) face[0] = 0;
    if (gMeasure.font && gMeasure.px == px && gMeasure.weight == weight && gMeasure.italic == italic &&
        gMeasure.quality == quality &&
        std::wcscmp(gMeasure.face, face) == 0)
        return gMeasure.font;
    HFONT f = CreateFontW(-px, 0, 0, 0, weight, italic, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          DWORD(quality), DEFAULT_PITCH, face);
    if (!f) return nullptr;
    if (gMeasure.font) DeleteObject(gMeasure.font);
    gMeasure.font = f;
    gMeasure.px = px;
    gMeasure.weight = weight;
    gMeasure.italic = italic;
    gMeasure.quality = quality;
    std::wcscpy(gMeasure.face, face);
    return f;
}

bool measureDC() {
    if (!gW32MeasureDC) gW32MeasureDC = CreateCompatibleDC(nullptr);
    return gW32MeasureDC != nullptr;
}

int32_t widthIn(HFONT f, const char* s) {
    if (!f || !s || !s[0]) return 0;
    wchar_t buf[256];
    int32_t n = 0;
    wchar_t* w = w32Wide(s, -1, buf, 256, &n);
    SIZE sz{0, 0};
    HGDIOBJ prev = SelectObject(gW32MeasureDC, f);
    if (!w || !GetTextExtentPoint32W(gW32MeasureDC, w, n, &sz)) sz.cx = 0;
    SelectObject(gW32MeasureDC, prev);
    w32WideDone(w, buf);
    return sz.cx;
}
}  // namespace

int32_t JXWin32Driver::textWidth(const char* s, int32_t size) {
    if (!measureDC()) return 0;
    if (size < 1) return widthIn(gW32Font, s);
    // The UI face at that size, smoothed as the controls draw it.
    return widthIn(measureFont(gW32UiFace, size, 400, false, CLEARTYPE_QUALITY), s);
}

int32_t JXWin32Driver::textWidthStyled(const char* s, const char* family, int32_t size, bool bold, bool italic) {
    return textWidthWeight(s, family, size, bold ? 600 : 400, italic);
}

int32_t JXWin32Driver::textWidthWeight(const char* s, const char* family, int32_t size, int32_t weight, bool italic) {
    if (!measureDC()) return 0;
    return widthIn(measureFont(family, size < 1 ? 12 : size, weight < 1 ? 400 : weight, italic, DEFAULT_QUALITY), s);
}

int32_t JXWin32Driver::textAscent(const char* family, int32_t size, int32_t weight, bool italic) {
    const int32_t px = size < 1 ? 12 : size;
    if (!measureDC()) return px;
    HFONT f = measureFont(family, px, weight < 1 ? 400 : weight, italic, DEFAULT_QUALITY);
    if (!f) return px;
    HGDIOBJ prev = SelectObject(gW32MeasureDC, f);
    TEXTMETRICW tm{};
    const int32_t a = GetTextMetricsW(gW32MeasureDC, &tm) ? tm.tmAscent : px;
    SelectObject(gW32MeasureDC, prev);
    return a;
}
