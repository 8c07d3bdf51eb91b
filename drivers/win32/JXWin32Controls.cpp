// Native controls of the Windows driver: the realize pass that gives every
// native node kind its Win32 child control and keeps it in step with its view,
// the text helpers every control path uses, the per-kind placement, native
// value changes, and the measuring of text.
//
// Sections: process-wide state · text helpers · placement · the realize pass ·
// native value changes · text measuring.
#include <cstdlib>
#include <cstring>
#include <cwchar>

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

void JXWin32Driver::nativeFrameChanged(JXNodeStore* s, int32_t i) {
    W32Node* n = nodeOf(s, i);
    if (!n->ctrl) return;
    int32_t ax = 0, ay = 0, aw = 0, ah = 0;
    structAbsFrame(s, i, &ax, &ay, &aw, &ah);
    w32Place(n->ctrl, n->kind, ax, ay, aw, ah);
    if (n->kind == JXKindGLView) w32_gl_viewport(n->peer);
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

// The shield covers the controls this pass made.
void JXWin32Driver::realizeFinish(JXNodeStore* s, int32_t handle) {
    if (handle >= 0 && handle < W32_WINDOWS && gW32Shield[handle])
        SetWindowPos(gW32Shield[handle], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

namespace {
HWND childOf(HWND parent, const char* cls, DWORD style, DWORD ex, const char* text, int32_t i, int32_t x, int32_t y,
             int32_t w, int32_t h) {
    return w32Create(ex, cls, text, style, x, y, w, h, parent,
                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(i + W32_CTRL_ID_BASE)), gW32Inst, nullptr);
}

void setFont(HWND c) { SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(gW32Font), TRUE); }
void setUser(HWND c, void* p) { SetWindowLongPtrW(c, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(p)); }

// The length of a field buffer that may lack its zero at the very end.
int32_t fieldLength(const JXFieldEditor* f) {
    int32_t len = 0;
    while (f->buf && len < f->cap && f->buf[len]) ++len;
    return len;
}
}  // namespace

// Tables, scroll containers and text views are realized with their own
// areas (JXWin32Lists.cpp, JXWin32Scroll.cpp, JXWin32RichText.cpp).
bool JXWin32Driver::realizeNode(JXNodeStore* s, int32_t handle, int32_t i, int32_t ax, int32_t ay, int32_t aw,
                                int32_t ah, bool belowTable) {
    W32Node* n = nodeOf(s, i);
    const int32_t kind = n->kind;
    if (kind == JXKindGLView) return realizeGL(s, handle, i, ax, ay, aw, ah);
    if (kind == JXKindTextView) return realizeRichText(s, handle, i, ax, ay, aw, ah);
    if (kind == JXKindTable) return realizeList(s, handle, i, ax, ay, aw, ah);
    if (kind == JXKindScroll) return realizeScroll(s, handle, i, ax, ay, aw, ah, belowTable);
    HWND parent = windowNative(handle);
    Object* peer = n->peer;
    switch (kind) {
        case JXKindShield: {
            if (n->ctrl) MoveWindow(n->ctrl, ax, ay, aw, ah, TRUE);
            else if (parent && (n->ctrl = childOf(parent, "JXShield32", WS_CHILD | WS_VISIBLE, 0, "", i, ax, ay, aw, ah)))
                setUser(n->ctrl, peer);
            if (n->ctrl && handle >= 0 && handle < W32_WINDOWS) gW32Shield[handle] = n->ctrl;
            break;
        }
        case JXKindButton:
        case JXKindCheckbox:
        case JXKindRadio: {
            const char* title = static_cast<const char*>(n->spec);
            if (n->ctrl) {
                MoveWindow(n->ctrl, ax, ay, aw, ah, TRUE);
                w32SyncText(n->ctrl, title ? title : "");
            } else if (parent) {
                const DWORD style = kind == JXKindButton     ? WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
                                    : kind == JXKindCheckbox ? WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
                                                             : WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
                n->ctrl = childOf(parent, "BUTTON", style, 0, title ? title : "", i, ax, ay, aw, ah);
                if (n->ctrl) {
                    setFont(n->ctrl);
                    setUser(n->ctrl, peer);
                }
            }
            if (n->ctrl && kind != JXKindButton) SendMessageW(n->ctrl, BM_SETCHECK, toggleState(peer, kind), 0);
            break;
        }
        case JXKindField: {
            auto* f = static_cast<W32Field*>(static_cast<JXFieldEditor*>(n->spec));
            if (n->ctrl) {
                w32Place(n->ctrl, kind, ax, ay, aw, ah);
            } else if (parent) {
                const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | (f && f->secure ? ES_PASSWORD : 0);
                const int32_t len = f ? fieldLength(f) : 0;
                wchar_t tb[256];
                int32_t wn = 0;
                wchar_t* text = w32Wide(f ? f->buf : "", f ? len : -1, tb, 256, &wn);
                wchar_t cb[8] = L"EDIT";
                n->ctrl = CreateWindowExW(WS_EX_CLIENTEDGE, cb, text ? text : L"", style, ax, ay, aw, ah, parent,
                                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(i + W32_CTRL_ID_BASE)),
                                          gW32Inst, nullptr);
                w32WideDone(text, tb);
                if (!n->ctrl) break;
                setFont(n->ctrl);
                w32FieldSubclass(n->ctrl);
                if (f) {
                    setUser(n->ctrl, f);
                    f->field = peer;
                    f->ctrl = n->ctrl;
                    // The edit holds no more UTF-16 units than the buffer holds bytes.
                    SendMessageW(n->ctrl, EM_LIMITTEXT, WPARAM(f->cap > 1 ? f->cap - 1 : 1), 0);
                    if (f->placeholder) {
                        wchar_t pb[256];
                        if (MultiByteToWideChar(CP_UTF8, 0, f->placeholder, -1, pb, 256) > 1)
                            SendMessageW(n->ctrl, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(pb));
                    }
                }
            }
            // The buffer is pushed only when the edit shows something else, so
            // the caret of an edit being typed in stays put.
            if (f && n->ctrl && f->buf) syncBytes(n->ctrl, f->buf, fieldLength(f));
            break;
        }
        case JXKindSlider: {
            auto* v = jxCast<JXSlider>(peer);
            if (!v) break;
            if (n->ctrl) {
                MoveWindow(n->ctrl, ax, ay, aw, ah, TRUE);
            } else if (parent) {
                n->ctrl = childOf(parent, TRACKBAR_CLASSA, WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS, 0, "", i,
                                  ax, ay, aw, ah);
                if (!n->ctrl) break;
                SendMessageW(n->ctrl, TBM_SETRANGEMIN, FALSE, v->nativeMin());
                SendMessageW(n->ctrl, TBM_SETRANGEMAX, TRUE, v->nativeMax());
                setUser(n->ctrl, peer);
            }
            if (n->ctrl) SendMessageW(n->ctrl, TBM_SETPOS, TRUE, v->nativeValue());
            break;
        }
        case JXKindPopup: {
            auto* v = jxCast<JXPopUpButton>(peer);
            if (!v) break;
            if (!n->ctrl && parent) {
                n->ctrl = childOf(parent, "COMBOBOX", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                                  0, "", i, ax, ay, aw, ah + 120);
                if (!n->ctrl) break;
                setFont(n->ctrl);
                for (int32_t j = 0; j < v->nativeItemCount(); ++j) {
                    const char* t = v->nativeItemTitle(j);
                    w32Send(n->ctrl, CB_ADDSTRING, 0, t ? t : "");
                }
                setUser(n->ctrl, peer);
            }
            if (!n->ctrl) break;
            w32Place(n->ctrl, kind, ax, ay, aw, ah);
            SendMessageW(n->ctrl, CB_SETCURSEL, WPARAM(v->nativeSelected()), 0);
            break;
        }
        case JXKindStepper: {
            auto* v = jxCast<JXStepper>(peer);
            if (!v) break;
            if (!n->ctrl && parent) {
                n->ctrl = childOf(parent, UPDOWN_CLASSA, WS_CHILD | WS_VISIBLE | UDS_ARROWKEYS, 0, "", i, ax, ay, aw, ah);
                if (!n->ctrl) break;
                SendMessageW(n->ctrl, UDM_SETRANGE32, WPARAM(v->nativeMin()), LPARAM(v->nativeMax()));
                setUser(n->ctrl, peer);
            }
            if (!n->ctrl) break;
            w32Place(n->ctrl, kind, ax, ay, aw, ah);
            SendMessageW(n->ctrl, UDM_SETPOS32, 0, LPARAM(v->nativeValue()));
            break;
        }
        case JXKindProgress: {
            auto* v = jxCast<JXProgressBar>(peer);
            if (!v) break;
            if (n->ctrl) {
                MoveWindow(n->ctrl, ax, ay, aw, ah, TRUE);
            } else if (parent) {
                n->ctrl = childOf(parent, PROGRESS_CLASSA, WS_CHILD | WS_VISIBLE, 0, "", i, ax, ay, aw, ah);
                if (!n->ctrl) break;
                SendMessageW(n->ctrl, PBM_SETRANGE, 0, MAKELPARAM(0, 1000));
            }
            if (n->ctrl) SendMessageW(n->ctrl, PBM_SETPOS, WPARAM(v->nativeFractionMille()), 0);
            break;
        }
        case JXKindSegmented: {
            auto* v = jxCast<JXSegmentedControl>(peer);
            if (!v) break;
            if (!n->ctrl && parent) {
                HWND tb = w32MakeToolbar(parent, i, ax, ay, aw, ah);
                if (!tb) break;
                const int32_t style = BTNS_SHOWTEXT | (v->nativeMultiSelect() ? BTNS_CHECK : BTNS_CHECKGROUP);
                for (int32_t j = 0; j < v->nativeSegCount(); ++j)
                    w32ToolbarAdd(tb, j, v->nativeSegLabel(j), style, v->nativeSegSelected(j), -2);
                w32SegFit(tb, aw, ah);
                setUser(tb, peer);
                n->ctrl = tb;
            } else if (n->ctrl) {
                w32Place(n->ctrl, kind, ax, ay, aw, ah);
            }
            if (!n->ctrl) break;
            for (int32_t j = 0; j < v->nativeSegCount(); ++j)
                SendMessageW(n->ctrl, TB_CHECKBUTTON, WPARAM(j), MAKELPARAM(v->nativeSegSelected(j) ? 1 : 0, 0));
            break;
        }
        case JXKindToolbar: {
            auto* v = jxCast<JXToolbar>(peer);
            if (!v) break;
            if (n->ctrl) {
                MoveWindow(n->ctrl, ax, ay, aw, ah, TRUE);
                break;
            }
            if (!parent) break;
            HWND tb = w32MakeToolbar(parent, i, ax, ay, aw, ah);
            if (!tb) break;
            SendMessageW(tb, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(w32IconList()));
            for (int32_t j = 0; j < v->nativeItemCount(); ++j) {
                if (v->nativeItemType(j) != JXTB_ITEM) w32ToolbarAddSep(tb);
                else w32ToolbarAdd(tb, v->nativeItemTag(j), v->nativeItemLabel(j), BTNS_AUTOSIZE | BTNS_SHOWTEXT, 0,
                                   w32ItemImage(v, j));
            }
            SendMessageW(tb, TB_AUTOSIZE, 0, 0);
            // The control keeps the node's frame, whatever size it would choose.
            MoveWindow(tb, ax, ay, aw, ah, TRUE);
            setUser(tb, peer);
            n->ctrl = tb;
            break;
        }
        default:
            break;
    }
    if (n->ctrl && kind == JXKindField) pushAlign(n->ctrl, kind, alignOf(peer));
    return n->ctrl != nullptr;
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
