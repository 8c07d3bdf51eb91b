// Sections: process-wide state · node painting · window snapshots.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "drivers/win32/JXWin32Driver.h"
#include "drivers/win32/JXWin32Services.h"
#include "drivers/win32/W32Wide.h"

// ---- process-wide state --------------------------------------------------------------------
HDC gW32CurHdc = nullptr;
JXNodeStore* gW32DrawTree = nullptr;
JXUserDrawFn gW32UserFn = nullptr;
void* gW32UserUd = nullptr;
int32_t gW32DrawOX = 0, gW32DrawOY = 0;

using W32SaveDCFn = int(WINAPI*)(HDC);
using W32RestoreDCFn = BOOL(WINAPI*)(HDC, int);
using W32IntersectClipFn = int(WINAPI*)(HDC, int, int, int, int);
JX_API W32SaveDCFn gW32SaveDC = nullptr;
JX_API W32RestoreDCFn gW32RestoreDC = nullptr;
JX_API W32IntersectClipFn gW32IntersectClip = nullptr;

int32_t gW32SnapLoaded = 0;
int32_t gW32UnderWine = 0;
using W32CreateDIBFn = HBITMAP(WINAPI*)(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD);
using W32BitBltFn = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, DWORD);
using W32GetWindowFn = HWND(WINAPI*)(HWND, UINT);
using W32IsVisibleFn = BOOL(WINAPI*)(HWND);
JX_API W32CreateDIBFn gW32CreateDIBSection = nullptr;
JX_API W32BitBltFn gW32BitBlt = nullptr;
JX_API W32GetWindowFn gW32GetWindow = nullptr;
JX_API W32IsVisibleFn gW32IsVisible = nullptr;

// A GL view's surface: a "JXGl32" child with its own pixel format, attached
// to a GL slot; hidden while the view renders offscreen.
bool JXWin32Driver::realizeGL(JXNodeStore* s, int32_t handle, int32_t i, int32_t ax, int32_t ay, int32_t aw,
                              int32_t ah) {
    W32Node* n = nodeOf(s, i);
    // A view taken out of its tree holds no GL slot: it would keep one from a view in use.
    const bool detached = isDetached(s, i);
    if (n->ctrl) {
        MoveWindow(n->ctrl, ax, ay, aw, ah, TRUE);
        if (!detached) w32_gl_attach(n->peer, n->ctrl);
        w32_gl_viewport(n->peer);
    } else {
        HWND parent = windowNative(handle);
        if (!parent) return false;
        wchar_t cb[64], tb[8];
        int32_t len = 0;
        wchar_t* cls = w32Wide("JXGl32", -1, cb, 64, &len);
        wchar_t* text = w32Wide("", -1, tb, 8, &len);
        n->ctrl = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, ax, ay, aw, ah, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(i + W32_CTRL_ID_BASE)), gW32Inst,
                                  nullptr);
        w32WideDone(cls, cb);
        w32WideDone(text, tb);
        if (!n->ctrl) return false;
        if (!detached) w32_gl_attach(n->peer, n->ctrl);
    }
    const int32_t slot = w32_gl_find(n->peer);
    const bool off = slot >= 0 && gW32GlOff[slot];
    ShowWindow(n->ctrl, isEffectivelyHidden(s, i) || off ? SW_HIDE : SW_SHOW);
    return true;
}

// ---- node painting --------------------------------------------------------------------------------
void JXWin32Driver::treeSetUserDraw(JXUserDrawFn fn, void* ud) {
    gW32UserFn = fn;
    gW32UserUd = ud;
}

// The clip is not applied: GDI already limits drawing to the paint's update region.
void JXWin32Driver::treeDraw(void* tree, int32_t start, int32_t clx, int32_t cly, int32_t clw, int32_t clh) {
    gW32DrawTree = storeOf(tree);
    drawOne(gW32DrawTree, start);
}

Ref<JXGraphics> JXWin32Driver::beginViewDraw(int32_t ax, int32_t ay, int32_t aw, int32_t ah) {
    if (!gW32Gfx) gW32Gfx = make<JXGdiGraphics>().detach();
    gW32Gfx->bind(gW32CurHdc, JXRect{static_cast<int16_t>(ax - gW32DrawOX), static_cast<int16_t>(ay - gW32DrawOY),
                                     static_cast<int16_t>(aw), static_cast<int16_t>(ah)});
    return Ref<JXGraphics>(gW32Gfx);
}

void JXWin32Driver::endViewDraw() {}

void JXWin32Driver::setDrawOffset(int32_t x, int32_t y) {
    gW32DrawOX = x;
    gW32DrawOY = y;
}

namespace {
bool gClipTried = false;

void sunkenBox(HDC dc, RECT r) {
    HBRUSH white = CreateSolidBrush(0xFFFFFF);
    FillRect(dc, &r, white);
    DeleteObject(white);
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
}

void placeholderText(HDC dc, int32_t x, int32_t y, const char* s, COLORREF colour) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    gdiTextOut(dc, x, y, s, -1);
}

// Kinds a native control shows once their area gives them one; until then the
// view draws its own look.
bool selfDrawnUntilNative(int32_t kind) {
    return kind == JXKindSlider || kind == JXKindPopup || kind == JXKindStepper || kind == JXKindProgress ||
           kind == JXKindSegmented || kind == JXKindToolbar || kind == JXKindTextView || kind == JXKindScroll ||
           kind == JXKindCheckbox || kind == JXKindRadio;
}
}  // namespace

// Depth first, a node before its children, children in sibling order: later
// siblings paint over earlier ones, matching the hit order. Iterative and
// bounded by the node count, so neither a deep tree nor a cyclic link can
// exhaust the stack.
void JXWin32Driver::drawOne(JXNodeStore* t, int32_t start) {
    if (!t) return;
    if (!gClipTried) {
        gClipTried = true;
        gW32SaveDC = w32SystemFn<W32SaveDCFn>("gdi32.dll", "SaveDC");
        gW32RestoreDC = w32SystemFn<W32RestoreDCFn>("gdi32.dll", "RestoreDC");
        gW32IntersectClip = w32SystemFn<W32IntersectClipFn>("gdi32.dll", "IntersectClipRect");
    }
    std::vector<int32_t> pending;
    pending.reserve(64);
    pending.push_back(start);
    int32_t budget = t->count();
    while (!pending.empty() && budget-- > 0) {
        const int32_t i = pending.back();
        pending.pop_back();
        if (!t->valid(i)) continue;
        W32Node* n = nodeOf(t, i);
        if (n->hidden) continue;
        const int32_t kind = n->kind;
        // Native kinds with a control paint themselves, their subtree included.
        const bool native = kind == JXKindSlider || kind == JXKindPopup || kind == JXKindStepper ||
                            kind == JXKindProgress || kind == JXKindSegmented || kind == JXKindToolbar ||
                            kind == JXKindTextView || kind == JXKindScroll || kind == JXKindTable;
        if (native && n->ctrl) continue;
        int32_t ax = 0, ay = 0, aw = 0, ah = 0;
        structAbsFrame(t, i, &ax, &ay, &aw, &ah);
        // Everything is drawn in the coordinates of the paint in progress: a
        // scroll document or own surface moves its origin by the draw offset.
        const int32_t x = ax - gW32DrawOX, y = ay - gW32DrawOY;
        const RECT r{x, y, x + aw, y + ah};
        HDC dc = gW32CurHdc;
        // An offscreen GL view shows its last frame; one without a frame paints as a view.
        if (kind == JXKindGLView && w32_gl_blit(n->peer, x, y, aw, ah)) {
            // its subtree is drawn over the frame below
        } else if ((kind == JXKindView || kind == JXKindShield || kind == JXKindGLView || kind == JXKindSurface ||
                    (selfDrawnUntilNative(kind) && !n->ctrl)) &&
                   gW32UserFn) {
            int saved = 0;
            if (gW32SaveDC && gW32RestoreDC && gW32IntersectClip && dc) {
                saved = gW32SaveDC(dc);
                gW32IntersectClip(dc, x, y, x + aw, y + ah);
            }
            gW32UserFn(t, i, gW32UserUd);
            if (saved) gW32RestoreDC(dc, saved);
            // The callback may have changed the store.
            if (!t->valid(i)) continue;
            n = nodeOf(t, i);
        } else if (kind == JXKindButton && !n->ctrl) {
            RECT face = r;
            FillRect(dc, &face, gW32FaceBrush);
            DrawEdge(dc, &face, EDGE_RAISED, BF_RECT);
            if (n->spec)
                placeholderText(dc, x + 6, y + 4, static_cast<const char*>(n->spec),
                                isEffectivelyDisabled(t, i) ? 0x808080 : 0);
        } else if (kind == JXKindField && !n->ctrl) {
            sunkenBox(dc, r);
            auto* ed = static_cast<const JXFieldEditor*>(n->spec);
            if (ed && ed->buf && ed->cap > 0 && ed->buf[0]) {
                // The buffer may lack its zero at the very end: draw what it holds.
                int32_t len = 0;
                while (len < ed->cap && ed->buf[len]) ++len;
                SetBkMode(dc, TRANSPARENT);
                SetTextColor(dc, 0);
                if (ed->secure) {
                    // One bullet per character: a password is never drawn.
                    wchar_t dots[128];
                    int32_t k = 0;
                    for (int32_t b = 0; b < len && k < 128; ++b)
                        if ((uint8_t(ed->buf[b]) & 0xC0) != 0x80) dots[k++] = 0x2022;
                    TextOutW(dc, x + 4, y + 3, dots, k);
                } else {
                    gdiTextOut(dc, x + 4, y + 3, ed->buf, len);
                }
            }
        } else if (kind == JXKindTable && !n->ctrl) {
            sunkenBox(dc, r);
        } else if (kind == JXKindLabel && n->spec) {
            placeholderText(dc, x + 2, y + gW32LabelDY, static_cast<const char*>(n->spec), 0);
        }
        // Children in sibling order: pushed, then turned round in place so the
        // first pops first (no allocation per node).
        const size_t from = pending.size();
        int32_t seen = 0;
        for (int32_t c = n->head; t->valid(c) && seen < t->count(); c = nodeOf(t, c)->next, ++seen)
            pending.push_back(c);
        std::reverse(pending.begin() + std::ptrdiff_t(from), pending.end());
    }
}

// ---- window snapshots -------------------------------------------------------------------------------
void w32_snap_load() {
    if (gW32SnapLoaded) return;
    gW32SnapLoaded = 1;
    if (HMODULE gdi = w32SystemLibrary("gdi32.dll")) {
        gW32CreateDIBSection = w32ProcOf<W32CreateDIBFn>(gdi, "CreateDIBSection");
        gW32BitBlt = w32ProcOf<W32BitBltFn>(gdi, "BitBlt");
    }
    if (HMODULE user = w32SystemLibrary("user32.dll")) {
        gW32GetWindow = w32ProcOf<W32GetWindowFn>(user, "GetWindow");
        gW32IsVisible = w32ProcOf<W32IsVisibleFn>(user, "IsWindowVisible");
    }
    HMODULE ntdll = w32SystemLibrary("ntdll.dll");
    gW32UnderWine = ntdll && GetProcAddress(ntdll, "wine_get_version") ? 1 : 0;
}

HBITMAP w32NewDib(HDC dc, int32_t w, int32_t h, void** bits) {
    static const W32CreateDIBFn create = w32SystemFn<W32CreateDIBFn>("gdi32.dll", "CreateDIBSection");
    *bits = nullptr;
    if (!create) return nullptr;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    HBITMAP dib = create(dc, &bi, DIB_RGB_COLORS, bits, nullptr, 0);
    if (dib && !*bits) {
        DeleteObject(dib);
        dib = nullptr;
    }
    return dib;
}

namespace {
constexpr uint32_t kSentinel = 0x01FF00FF;

HBITMAP topDownDib(int32_t w, int32_t h, uint32_t** bits) {
    void* p = nullptr;
    HBITMAP dib = w32NewDib(nullptr, w, h, &p);
    if (dib) *bits = static_cast<uint32_t*>(p);
    return dib;
}
// A child whose client area starts inside its window (a border, a field's
// bands) prints its frame and its client apart, the client moved to where it
// shows: the default printing puts the client at the window's corner. An edge
// of the client-edge style is drawn last, as the field's frame paints it.
void printChild(HWND c, HDC mem, int32_t wc, int32_t hc) {
    RECT cr{};
    POINT o{0, 0};
    RECT wr{};
    GetClientRect(c, &cr);
    GetWindowRect(c, &wr);
    ClientToScreen(c, &o);
    const int32_t left = o.x - wr.left, top = o.y - wr.top;
    if (left == 0 && top == 0) {
        SendMessageW(c, WM_PRINT, reinterpret_cast<WPARAM>(mem), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
        return;
    }
    SendMessageW(c, WM_PRINT, reinterpret_cast<WPARAM>(mem), PRF_NONCLIENT | PRF_CHILDREN);
    const int saved = SaveDC(mem);
    SetViewportOrgEx(mem, left, top, nullptr);
    IntersectClipRect(mem, 0, 0, cr.right - cr.left, cr.bottom - cr.top);
    SendMessageW(c, WM_ERASEBKGND, reinterpret_cast<WPARAM>(mem), 0);
    SendMessageW(c, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT);
    RestoreDC(mem, saved);
    if (!(GetWindowLongPtrW(c, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)) return;
    if (w32FieldEdge(c, mem)) return;
    // Unthemed: the sunken edge of the classic look.
    RECT all{0, 0, wc, hc};
    DrawEdge(mem, &all, EDGE_SUNKEN, BF_RECT);
}
}  // namespace

void w32PrintChildren(HWND root, uint32_t* out, int32_t cw, int32_t ch) {
    if (!gW32GetWindow || !gW32IsVisible || !gW32CreateDIBSection || !out) return;
    for (HWND c = gW32GetWindow(root, GW_CHILD); c; c = gW32GetWindow(c, GW_HWNDNEXT)) {
        RECT wr;
        if (!GetWindowRect(c, &wr)) continue;
        const int32_t wc = wr.right - wr.left, hc = wr.bottom - wr.top;
        char cls[16] = {};
        GetClassNameA(c, cls, sizeof cls);
        if (!gW32IsVisible(c) || wc <= 0 || hc <= 0 || std::strcmp(cls, "JXGl32") == 0) continue;
        POINT o{wr.left, wr.top};
        ScreenToClient(root, &o);
        uint32_t* bits = nullptr;
        HBITMAP dib = topDownDib(wc, hc, &bits);
        if (!dib) continue;
        HDC mem = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(mem, dib);
        for (int32_t k = 0; k < wc * hc; ++k) bits[k] = kSentinel;
        printChild(c, mem, wc, hc);
        GdiFlush();
        for (int32_t i = 0; i < hc; ++i) {
            const int32_t oy = o.y + i;
            if (oy < 0 || oy >= ch) continue;
            for (int32_t j = 0; j < wc; ++j) {
                const int32_t ox = o.x + j;
                const uint32_t v = bits[i * wc + j];
                if (ox >= 0 && ox < cw && v != kSentinel) out[oy * cw + ox] = v;
            }
        }
        SelectObject(mem, old);
        DeleteDC(mem);
        DeleteObject(dib);
    }
}

int32_t JXWin32Driver::windowSnapshot(int32_t handle, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* out) {
    HWND win = windowNative(handle);
    w32_snap_load();
    if (!win || !out || !gW32CreateDIBSection || !gW32BitBlt) return 0;
    RECT cr{0, 0, 0, 0};
    GetClientRect(win, &cr);
    const int32_t cw = cr.right - cr.left, ch = cr.bottom - cr.top;
    if (cw < 1 || ch < 1 || x < 0 || y < 0 || w < 1 || h < 1 || x + w > cw || y + h > ch) return 0;
    uint32_t* bits = nullptr;
    HBITMAP dib = topDownDib(cw, ch, &bits);
    if (!dib) return 0;
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, dib);
    int32_t ok = 0;
    if (gW32UnderWine) {
        // Wine cannot print every control faithfully: copy what the window shows,
        // painted first, at once and whole, from the views as they are now (the
        // program may have changed them since the last paint: a timer's step
        // that asks for its own picture). The paint runs in this call, through
        // the window procedure; nothing of the program's queue runs.
        RedrawWindow(win, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        HDC wdc = GetDC(win);
        ok = gW32BitBlt(mem, 0, 0, cw, ch, wdc, 0, 0, SRCCOPY) ? 1 : 0;
        ReleaseDC(win, wdc);
    } else {
        RECT all{0, 0, cw, ch};
        FillRect(mem, &all, gW32FaceBrush);
        auto* ud = reinterpret_cast<void*>(GetWindowLongPtrW(win, GWLP_USERDATA));
        if (ud && gW32ContentFn) {
            HDC saved = gW32CurHdc;
            gW32CurHdc = mem;
            SelectObject(mem, gW32Font);
            gW32ContentFn(0, 0, 0, cw, ch, ud);
            gW32CurHdc = saved;
        }
        GdiFlush();
        w32PrintChildren(win, bits, cw, ch);
        ok = 1;
    }
    GdiFlush();
    // A failed copy leaves the caller's pixels as they were.
    if (ok)
        for (int32_t r = 0; r < h; ++r)
            for (int32_t c = 0; c < w; ++c) out[r * w + c] = (bits[(y + r) * cw + x + c] & 0xFFFFFF) | 0xFF000000u;
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(dib);
    return ok;
}
