// Native single-line fields of the Windows driver: the field editor record,
// the subclassed EDIT that centres its one line of text in a taller frame,
// holds every insertion (typing and paste) to the field's template and
// capacity, and the two roads back to the field view (every change, and
// Return).
//
// Sections: process-wide state · field editor records · the edit's window
// procedure · bands and borders · changes and Return.
#include <cstdlib>
#include <cstring>
#include <string>

#include "drivers/win32/JXWin32Driver.h"
#include "drivers/win32/W32Wide.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/text/JXTextField.h"

// ---- process-wide state --------------------------------------------------------------------
WNDPROC gW32EditProc = nullptr;

namespace {
using OpenThemeFn = HANDLE(WINAPI*)(HWND, LPCWSTR);
using DrawThemeFn = HRESULT(WINAPI*)(HANDLE, HDC, int, int, const RECT*, const RECT*);
using CloseThemeFn = HRESULT(WINAPI*)(HANDLE);
OpenThemeFn gW32OpenTheme = nullptr;
DrawThemeFn gW32DrawTheme = nullptr;
CloseThemeFn gW32CloseTheme = nullptr;
bool gThemeLooked = false;
const wchar_t gW32EditClass[5] = L"Edit";
}  // namespace

// ---- field editor records -----------------------------------------------------------------------
void* JXWin32Driver::fieldEditorNew(char* buf, int32_t cap) {
    auto* f = new (std::nothrow) W32Field();
    if (!f) return nullptr;
    f->buf = buf;
    f->cap = cap;
    return static_cast<JXFieldEditor*>(f);
}

// The edit outlives the record: it is cut loose first, so a later change,
// Return or pass finds no record instead of a freed one.
void JXWin32Driver::fieldEditorFree(void* ed) {
    auto* f = static_cast<W32Field*>(static_cast<JXFieldEditor*>(ed));
    if (!f) return;
    if (f->ctrl && IsWindow(f->ctrl) &&
        reinterpret_cast<W32Field*>(GetWindowLongPtrW(f->ctrl, GWLP_USERDATA)) == f)
        SetWindowLongPtrW(f->ctrl, GWLP_USERDATA, 0);
    if (f->store && f->store->valid(f->node) && f->store->node(f->node)->spec == static_cast<JXFieldEditor*>(f))
        f->store->node(f->node)->spec = nullptr;
    std::free(f->valid);
    std::free(f->placeholder);
    delete f;
}

// A field's record learns which node holds it, so freeing it clears that node
// even when the view no longer reaches its node.
void JXWin32Driver::structSetSpec(void* h, int32_t i, void* spec) {
    JXNodeStore* s = storeOf(h);
    if (s && s->valid(i) && s->node(i)->kind == JXKindField) {
        if (auto* old = static_cast<W32Field*>(static_cast<JXFieldEditor*>(s->node(i)->spec)); old && old != spec)
            old->store = nullptr;
        if (auto* f = static_cast<W32Field*>(static_cast<JXFieldEditor*>(spec))) {
            f->store = s;
            f->node = i;
        }
    }
    JXNodeStoreDriver::structSetSpec(h, i, spec);
}

// Records outliving their store forget it; the window table forgets it too.
void JXWin32Driver::structFree(void* h) {
    JXNodeStore* s = storeOf(h);
    if (s) {
        for (int32_t i = 0; i < s->count(); ++i) {
            JXNode* n = s->node(i);
            if (n->kind == JXKindField && n->spec) {
                auto* f = static_cast<W32Field*>(static_cast<JXFieldEditor*>(n->spec));
                if (f->store == s) f->store = nullptr;
            }
        }
        for (auto& t : gW32TreeOf)
            if (t == s) t = nullptr;
    }
    JXNodeStoreDriver::structFree(h);
}

// ---- the edit's window procedure --------------------------------------------------------------------
void w32FieldSubclass(HWND c) {
    // The wide setter keeps the edit a UTF-16 window: typed text never passes
    // through the ANSI code page.
    auto prev = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(c, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&w32FieldProc)));
    if (prev && prev != &w32FieldProc) gW32EditProc = prev;
    SetWindowPos(c, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

namespace {
LRESULT callEdit(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return gW32EditProc ? CallWindowProcW(gW32EditProc, hwnd, msg, wp, lp) : DefWindowProcW(hwnd, msg, wp, lp);
}

W32Field* fieldOf(HWND edit) { return reinterpret_cast<W32Field*>(GetWindowLongPtrW(edit, GWLP_USERDATA)); }

// UTF-8 bytes of n units of UTF-16.
int32_t utf8Bytes(const wchar_t* w, int32_t n) {
    return n > 0 ? WideCharToMultiByte(CP_UTF8, 0, w, n, nullptr, 0, nullptr, nullptr) : 0;
}

// What of `units` (UTF-16) the field takes in place of the edit's selection,
// as if its characters were typed one after another: a character the template
// refuses at its byte position is left out, and the text stops before the
// first character that would not fit the buffer whole, or at a line break
// (the edit holds one line). Surrogate pairs are taken or left whole; a lone
// half is never taken.
std::wstring fieldTakes(HWND hwnd, const W32Field* f, const wchar_t* units, int32_t n) {
    std::wstring out;
    const int32_t len = GetWindowTextLengthW(hwnd);
    std::wstring text(size_t(len) + 1, L'\0');
    const int32_t got = GetWindowTextW(hwnd, text.data(), len + 1);
    DWORD s0 = 0, s1 = 0;
    SendMessageW(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&s0), reinterpret_cast<LPARAM>(&s1));
    const int32_t a = int32_t(s0) < got ? int32_t(s0) : got, b = int32_t(s1) < got ? int32_t(s1) : got;
    int32_t pos = utf8Bytes(text.data(), a);
    int32_t kept = utf8Bytes(text.data(), got) - (utf8Bytes(text.data(), b) - pos);
    for (int32_t i = 0; i < n; ++i) {
        const wchar_t u = units[i];
        if (u == L'\r' || u == L'\n') break;
        const bool pair = u >= 0xD800 && u <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
        if (!pair && u >= 0xD800 && u <= 0xDFFF) continue;
        const int32_t add = pair ? 4 : u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        const uint8_t probe = u < 0x80 ? uint8_t(u) : 0x80;  // no template class takes a non-ASCII character
        if (!jxTemplateAllows(f->valid, pos, probe)) {
            i += pair;
            continue;
        }
        if (kept + add > f->cap - 1) break;
        out.push_back(u);
        if (pair) out.push_back(units[++i]);
        pos += add;
        kept += add;
    }
    return out;
}

// Puts taken text in place of the selection, as the edit's own typing would.
void fieldInsert(HWND hwnd, const std::wstring& units) {
    if (units.empty() || (GetWindowLongPtrW(hwnd, GWL_STYLE) & ES_READONLY)) return;
    SendMessageW(hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(units.c_str()));
}

// The clipboard's text, empty when it holds none.
std::wstring clipboardText(HWND owner) {
    std::wstring text;
    if (!OpenClipboard(owner)) return text;
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
            const size_t most = GlobalSize(h) / sizeof(wchar_t);
            size_t n = 0;
            while (n < most && p[n]) ++n;
            text.assign(p, n);
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    return text;
}
}  // namespace

LRESULT CALLBACK w32FieldProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_NCCALCSIZE: {
            const LRESULT r = callEdit(hwnd, msg, wParam, lParam);
            auto* rc = reinterpret_cast<RECT*>(lParam);
            if (rc) {
                const int32_t e = (rc->bottom - rc->top - gW32FontH) / 2;
                if (e > 0) {
                    rc->top += e;
                    rc->bottom -= e;
                }
            }
            return r;
        }
        case WM_NCPAINT: {
            const LRESULT r = callEdit(hwnd, msg, wParam, lParam);
            if (HDC dc = GetWindowDC(hwnd)) {
                w32FieldBands(hwnd, dc);
                ReleaseDC(hwnd, dc);
            }
            return r;
        }
        case WM_PRINT: {
            const LRESULT r = callEdit(hwnd, msg, wParam, lParam);
            if (lParam & PRF_NONCLIENT) w32FieldBands(hwnd, reinterpret_cast<HDC>(wParam));
            return r;
        }
        case WM_NCHITTEST: {
            const LRESULT r = callEdit(hwnd, msg, wParam, lParam);
            RECT wr;
            const int32_t x = int16_t(LOWORD(lParam)), y = int16_t(HIWORD(lParam));
            if (r != HTCLIENT && GetWindowRect(hwnd, &wr) && wr.left <= x && x < wr.right && wr.top <= y &&
                y < wr.bottom)
                return HTCLIENT;
            return r;
        }
        case WM_CHAR:
        case WM_IME_CHAR: {
            // Return submits through the event pump and is never text; a
            // printable character must pass the field's template and capacity.
            if (wParam == '\r' || wParam == '\n') return 0;
            W32Field* f = fieldOf(hwnd);
            if (!f || wParam < 0x20 || wParam == 0x7F) break;
            const auto u = wchar_t(wParam);
            // A character outside the basic plane comes as two messages: the
            // first half waits for the second, and the pair goes in whole or not at all.
            if (u >= 0xD800 && u <= 0xDBFF) {
                f->high = u;
                return 0;
            }
            if (u >= 0xDC00 && u <= 0xDFFF) {
                const wchar_t pair[2] = {f->high, u};
                f->high = 0;
                if (pair[0]) fieldInsert(hwnd, fieldTakes(hwnd, f, pair, 2));
                return 0;
            }
            f->high = 0;
            if (fieldTakes(hwnd, f, &u, 1).empty()) return 0;
            break;
        }
        case WM_PASTE: {
            // A paste is held to the template and the capacity as typing is.
            const W32Field* f = fieldOf(hwnd);
            if (!f) break;
            const std::wstring text = clipboardText(hwnd);
            fieldInsert(hwnd, fieldTakes(hwnd, f, text.c_str(), int32_t(text.size())));
            return 0;
        }
        default:
            break;
    }
    return callEdit(hwnd, msg, wParam, lParam);
}

// ---- bands and borders --------------------------------------------------------------------------------
int32_t w32FieldBand(HWND hwnd, int32_t* box) {
    RECT wr{}, cr{};
    POINT o{0, 0};
    GetWindowRect(hwnd, &wr);
    GetClientRect(hwnd, &cr);
    ClientToScreen(hwnd, &o);
    const int32_t left = o.x - wr.left, top = o.y - wr.top;
    if (box) {
        box[0] = left;
        box[1] = top;
        box[2] = left + (cr.right - cr.left);
        box[3] = top + (cr.bottom - cr.top);
    }
    return top - left;
}

void w32FieldBands(HWND hwnd, HDC hdc) {
    int32_t box[4];
    const int32_t band = w32FieldBand(hwnd, box);
    if (band < 1 || !hdc) return;
    const bool grey = !IsWindowEnabled(hwnd) || (GetWindowLongPtrW(hwnd, GWL_STYLE) & ES_READONLY);
    HBRUSH b = CreateSolidBrush(GetSysColor(grey ? COLOR_BTNFACE : COLOR_WINDOW));
    const RECT above{box[0], box[1] - band, box[2], box[1]}, below{box[0], box[3], box[2], box[3] + band};
    FillRect(hdc, &above, b);
    FillRect(hdc, &below, b);
    DeleteObject(b);
}

int32_t w32FieldEdge(HWND hwnd, HDC hdc) {
    if (!gW32Themed) return 0;
    if (!gThemeLooked) {
        gThemeLooked = true;
        if (HMODULE ux = w32SystemLibrary("uxtheme.dll")) {
            gW32OpenTheme = w32ProcOf<OpenThemeFn>(ux, "OpenThemeData");
            gW32DrawTheme = w32ProcOf<DrawThemeFn>(ux, "DrawThemeBackground");
            gW32CloseTheme = w32ProcOf<CloseThemeFn>(ux, "CloseThemeData");
        }
    }
    if (!gW32OpenTheme || !gW32DrawTheme || !gW32CloseTheme) {
        gW32Themed = false;
        return 0;
    }
    HANDLE theme = gW32OpenTheme(hwnd, gW32EditClass);
    if (!theme) return 0;
    int32_t box[4];
    const int32_t band = w32FieldBand(hwnd, box);
    RECT wr{};
    GetWindowRect(hwnd, &wr);
    const RECT all{0, 0, wr.right - wr.left, wr.bottom - wr.top};
    HRGN outer = CreateRectRgn(all.left, all.top, all.right, all.bottom);
    HRGN inner = CreateRectRgn(box[0], box[1] - band, box[2], box[3] + band);
    CombineRgn(outer, outer, inner, RGN_DIFF);
    SelectClipRgn(hdc, outer);
    const int state = !IsWindowEnabled(hwnd) ? 4 : GetFocus() == hwnd ? 3 : 1;
    const HRESULT r = gW32DrawTheme(theme, hdc, 6, state, &all, nullptr);
    SelectClipRgn(hdc, nullptr);
    DeleteObject(outer);
    DeleteObject(inner);
    gW32CloseTheme(theme);
    return SUCCEEDED(r) ? 1 : 0;
}

// ---- changes and Return ---------------------------------------------------------------------------------
// The edit's text into the field's buffer, then the field told.
void w32FieldChanged(HWND edit) {
    W32Field* f = fieldOf(edit);
    if (!f || !f->buf) return;
    w32GetText(edit, f->buf, f->cap);
    if (auto* tf = jxCast<JXTextField>(f->field)) {
        Ref<JXTextField> keep(tf);
        tf->fieldDidChange();
    }
}

// Return in an edit: the field's submit callback takes it; without one it
// is a key of the field's window like any other Return, which presses the
// default button, and comes back in ev. Either way the edit, which has no use
// for it, never sees it. False when the edit has no field.
bool w32FieldSubmit(HWND edit, JXEvent* ev) {
    W32Field* f = fieldOf(edit);
    auto* tf = f ? jxCast<JXTextField>(f->field) : nullptr;
    if (!tf) return false;
    if (!tf->takesReturn()) {
        const int32_t k = w32TopHandle(edit, nullptr);
        if (!k || !ev) return false;
        ev->kind = JXEventKeyDown;
        ev->key = JX_KEY_RETURN;
        ev->a = 0;
        ev->modifiers = uint16_t(GetKeyState(VK_SHIFT) < 0 ? 1 : 0);
        ev->handle = k;
        return true;
    }
    {
        Ref<JXTextField> keep(tf);
        tf->fieldDidSubmit();
    }
    if (gApp) gApp->displayIfNeeded();
    return true;
}
