// The Windows driver's spine: boot (window classes, the UI font, common
// controls 6 through the library's own manifest), the table of top-level
// windows addressed by handle and the window operations on it, titles, the
// window's own scrolling, lookup by point, busy state, the driver's fixed
// answers and its clock. Every other area has a file of its own
// (JXWin32Driver.h lists them).
//
// Sections: process-wide state · frame and boot · windows · titles · scrolling
// · lookup and busy state · fixed answers · time.
#include "drivers/win32/JXWin32Driver.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "drivers/win32/JXWin32Services.h"
#include "drivers/win32/W32Wide.h"
#include "foundation/String.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXStr.h"

JX_DEFINE_CLASS(JXWin32Driver, JXNodeStoreDriver)

// ---- process-wide state --------------------------------------------------------------------
HINSTANCE gW32Inst = nullptr;
int32_t gW32NextHandle = 1;
int32_t gW32Native = 0;
COLORREF gW32Face = 0;
HBRUSH gW32FaceBrush = nullptr;
HFONT gW32Font = nullptr;
int32_t W32_UI_PX = 13;
const char* gW32UiFace = nullptr;
int32_t gW32FontH = 16;
int32_t gW32LabelDY = 2;
char gW32SysPath[300] = {};
ULONG_PTR gW32ActCookie = 0;
bool gW32Themed = false;
JXContentFn gW32ContentFn = nullptr;
JXGdiGraphics* gW32Gfx = nullptr;
HWND gW32PostedWin = nullptr;
HMENU gW32Menu = nullptr;

HWND gW32Hwnds[W32_WINDOWS] = {};
char* gW32Title[W32_WINDOWS] = {};
char* gW32Subtitle[W32_WINDOWS] = {};
bool gW32Modified[W32_WINDOWS] = {};
int32_t gW32WinW[W32_WINDOWS] = {}, gW32WinH[W32_WINDOWS] = {};
int32_t gW32ScrollX[W32_WINDOWS] = {}, gW32ScrollY[W32_WINDOWS] = {};
int32_t gW32ScrollMaxX[W32_WINDOWS] = {}, gW32ScrollMax[W32_WINDOWS] = {};
int32_t gW32MinW[W32_WINDOWS] = {}, gW32MinH[W32_WINDOWS] = {};
int32_t gW32ClientW[W32_WINDOWS] = {}, gW32ClientH[W32_WINDOWS] = {};
bool gW32ResizeQueued[W32_WINDOWS] = {};

// The Windows build's store, with the driver's own record (its control).
JXNodeStorePolicy jxWin32NodePolicy() {
    JXNodeStorePolicy p = jxNodeStorePolicyWin32();
    p.useRecord<W32Node>();
    return p;
}

namespace {
inline bool inTable(int32_t handle) { return handle >= 1 && handle < W32_WINDOWS; }

// Check boxes, radio buttons, group boxes and sliders have no ground of their
// own: they show the window's content behind them (w32CtlColor).
bool seeThrough(HWND c) {
    wchar_t cls[32] = {};
    GetClassNameW(c, cls, 32);
    if (_wcsicmp(cls, TRACKBAR_CLASSW) == 0) return true;
    if (_wcsicmp(cls, L"Button") != 0) return false;
    const LONG_PTR type = GetWindowLongPtrW(c, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_3STATE ||
           type == BS_AUTO3STATE || type == BS_GROUPBOX || type == BS_AUTORADIOBUTTON;
}

// Unicode classes: titles, typed characters and every text message pass in
// UTF-16 whatever the code page. Windows the pointer passes over show the
// arrow unless their procedure says otherwise.
void registerClass(const wchar_t* name, UINT style, WNDPROC proc, HBRUSH background, bool arrow) {
    WNDCLASSW wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = gW32Inst;
    wc.hbrBackground = background;
    wc.hCursor = arrow ? LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)) : nullptr;
    wc.lpszClassName = name;
    RegisterClassW(&wc);  // a second boot finds the classes registered: nothing to do
}

}  // namespace

// ---- frame and boot ------------------------------------------------------------------------
// The optional operations it serves: the minimum size, pop-up menus, the drop
// indicator, the outline hit test, the native text view (whose undo stays
// with the toolkit), modal sessions and which controls Tab visits.
JXWin32Driver::JXWin32Driver()
    : JXNodeStoreDriver(jxWin32NodePolicy(),
                        jxOptionalBit(JXOpWindowSetMinSize) | jxOptionalBit(JXOpMenuPopUp) |
                            jxOptionalBit(JXOpWindowLine) | jxOptionalBit(JXOpOutlineItemAt) |
                            jxOptionalBit(JXOpTextViewSetAll) | jxOptionalBit(JXOpTextViewReplace) |
                            jxOptionalBit(JXOpTextViewSize) | jxOptionalBit(JXOpTextViewRead) |
                            jxOptionalBit(JXOpTextViewSelection) | jxOptionalBit(JXOpTextViewSetSelection) |
                            jxOptionalBit(JXOpTextViewSetTyping) | jxOptionalBit(JXOpTextViewFocus) |
                            jxOptionalBit(JXOpTextViewSetLook) | jxOptionalBit(JXOpTextViewReadRange) |
                            jxOptionalBit(JXOpTextViewTakeChange) |
                            jxOptionalBit(JXOpModalBegin) |
                            jxOptionalBit(JXOpModalEnd) | jxOptionalBit(JXOpControlTakesFocus)) {}

void JXWin32Driver::init() {}

Ref<String> JXWin32Driver::description() const {
    const uint16_t fields[2] = {static_cast<uint16_t>(gW32NextHandle), static_cast<uint16_t>(gW32Native)};
    return String::_classDescribe("JXWin32Driver", fields, 2, 0);
}

void w32DpiScaling() {
    using Fn = BOOL(WINAPI*)(HANDLE);
    auto fn = w32SystemFn<Fn>("user32.dll", "SetProcessDpiAwarenessContext");
    if (fn) fn(reinterpret_cast<HANDLE>(static_cast<intptr_t>(-5)));  // unaware, GDI scaled
}

HFONT w32UiFont(int32_t px) {
    return CreateFontA(-px, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       CLEARTYPE_QUALITY, 0, gW32UiFace);
}

namespace {
// The activation context of the library's own manifest (JXWin32.rc): common
// controls 6 whether or not the application's manifest asks for them.
HANDLE ownManifestContext() {
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&w32VisualStyles), &self))
        return INVALID_HANDLE_VALUE;
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
    if (n < 1 || n >= MAX_PATH) return INVALID_HANDLE_VALUE;
    ACTCTXW ctx{};
    ctx.cbSize = sizeof ctx;
    ctx.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID | ACTCTX_FLAG_HMODULE_VALID;
    ctx.lpSource = path;
    ctx.hModule = self;
    ctx.lpResourceName = MAKEINTRESOURCEW(JX_W32_MANIFEST_ID);
    return CreateActCtxW(&ctx);
}

// The system's common-controls 6 manifest in shell32, where it has one.
HANDLE systemManifestContext() {
    const UINT n = GetSystemDirectoryA(gW32SysPath, 260);
    if (n < 1 || n > 260) return INVALID_HANDLE_VALUE;
    std::strcat(gW32SysPath, "\\shell32.dll");
    ACTCTXA ctx{};
    ctx.cbSize = sizeof ctx;
    ctx.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    ctx.lpSource = gW32SysPath;
    ctx.lpResourceName = MAKEINTRESOURCEA(124);
    return CreateActCtxA(&ctx);
}
}  // namespace

// Activated on the user-interface thread for the life of the process, so every
// control the driver makes there is of common controls 6.
bool w32VisualStyles(const INITCOMMONCONTROLSEX* icc) {
    HANDLE h = ownManifestContext();
    if (h == INVALID_HANDLE_VALUE) h = systemManifestContext();
    if (h == INVALID_HANDLE_VALUE) return false;
    if (!ActivateActCtx(h, &gW32ActCookie)) {
        ReleaseActCtx(h);  // never active: nothing else holds it
        return false;
    }
    using Fn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    auto fn = w32SystemFn<Fn>("comctl32.dll", "InitCommonControlsEx");
    if (fn && fn(icc)) {
        gW32Themed = true;
        return true;
    }
    return false;
}

bool JXWin32Driver::boot(int32_t* screenW, int32_t* screenH) {
    // Every run boots first and starts clean: a quit message an earlier run
    // left queued (its last window closed) would end this one at once.
    MSG quit;
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    gW32Inst = GetModuleHandleA(nullptr);
    w32DpiScaling();
    // A window still open from an earlier run keeps its handle: a new one
    // must not be given it too.
    bool live = false;
    for (int32_t h = 1; h < gW32NextHandle && h < W32_WINDOWS; ++h) live = live || gW32Hwnds[h];
    if (!live) gW32NextHandle = 1;
    // A new graphics object, the previous one released.
    JXGdiGraphics* old = gW32Gfx;
    gW32Gfx = make<JXGdiGraphics>().detach();
    if (old) old->release();
    gW32Face = GetSysColor(COLOR_BTNFACE);
    if (!gW32FaceBrush) gW32FaceBrush = CreateSolidBrush(gW32Face);
    registerClass(L"JXWin32", CS_VREDRAW | CS_HREDRAW, JXWin32Proc, gW32FaceBrush, true);
    registerClass(L"JXScroll32", CS_VREDRAW | CS_HREDRAW, JXScroll32Proc, gW32FaceBrush, true);
    registerClass(L"JXShield32", 0, JXShield32Proc, nullptr, true);
    registerClass(L"JXGl32", CS_OWNDC, JXGl32Proc, nullptr, true);
    registerClass(L"JXPosted32", 0, JXPosted32Proc, nullptr, false);
    if (!gW32PostedWin) {
        wchar_t cb[64], nb[64];
        int32_t n = 0;
        wchar_t* cls = w32Wide("JXPosted32", -1, cb, 64, &n);
        wchar_t* name = w32Wide("", -1, nb, 64, &n);
        gW32PostedWin = CreateWindowExW(0, cls, name, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, gW32Inst, nullptr);
        w32WideDone(cls, cb);
        w32WideDone(name, nb);
    }
    if (!gW32Font) {
        gW32Font = w32UiFont(W32_UI_PX);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ prev = SelectObject(dc, gW32Font);
        TEXTMETRICA tm{};
        if (GetTextMetricsA(dc, &tm)) {
            gW32FontH = tm.tmHeight;
            gW32LabelDY = 1 - tm.tmInternalLeading;
        }
        SelectObject(dc, prev);
        DeleteDC(dc);
    }
    INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), 0x3F};
    if (!gW32Themed && !w32VisualStyles(&icc)) InitCommonControlsEx(&icc);
    if (screenW) *screenW = 1024;
    if (screenH) *screenH = 768;
    return true;
}

int32_t JXWin32Driver::liveNativeCount() { return gW32Native; }

// ---- windows --------------------------------------------------------------------------------
HWND JXWin32Driver::windowNative(int32_t handle) { return inTable(handle) ? gW32Hwnds[handle] : nullptr; }

int32_t w32HandleOf(HWND hwnd) {
    if (!hwnd) return 0;
    for (int32_t h = 1; h < gW32NextHandle && h < W32_WINDOWS; ++h)
        if (gW32Hwnds[h] == hwnd) return h;
    return 0;
}

int32_t w32TopHandle(HWND hwnd, HWND* out) {
    for (HWND w = hwnd; w; w = GetParent(w)) {
        if (int32_t h = w32HandleOf(w)) {
            if (out) *out = w;
            return h;
        }
    }
    return 0;
}

int32_t JXWin32Driver::handleOf(HWND hwnd) { return w32HandleOf(hwnd); }
int32_t JXWin32Driver::isJXWindow(HWND hwnd) { return w32HandleOf(hwnd) != 0 ? 1 : 0; }

int32_t JXWin32Driver::windowCreate(int32_t x, int32_t y, int32_t w, int32_t h) {
    // Before boot the window classes and the graphics object do not exist.
    if (!jxDriverStarted(gW32Inst && gW32Gfx, "JXWindow.open", "the window stays closed")) return 0;
    // The lowest free handle; with all 63 live there is none, and no window is made.
    int32_t k = 0;
    for (int32_t i = 1; i < gW32NextHandle && i < W32_WINDOWS; ++i)
        if (!gW32Hwnds[i]) {
            k = i;
            break;
        }
    if (k == 0) {
        if (gW32NextHandle >= W32_WINDOWS) return 0;
        k = gW32NextHandle;
    }
    RECT r{0, 0, w, h};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, gW32Menu != nullptr);
    wchar_t cb[64], tb[64];
    int32_t n = 0;
    wchar_t* cls = w32Wide("JXWin32", -1, cb, 64, &n);
    wchar_t* title = w32Wide("Jaxtor", -1, tb, 64, &n);
    // Children clipped: a paint of the content does not erase the native
    // controls (each would draw itself again after).
    HWND hwnd = CreateWindowExW(0, cls, title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, x, y, r.right - r.left,
                                r.bottom - r.top, nullptr, nullptr, gW32Inst, nullptr);
    w32WideDone(cls, cb);
    w32WideDone(title, tb);
    // A window that could not be made takes no handle.
    if (!hwnd) return 0;
    if (k == gW32NextHandle) ++gW32NextHandle;
    gW32Hwnds[k] = hwnd;
    w32ModalAdopt(hwnd);
    DragAcceptFiles(hwnd, TRUE);
    w32AcceptDrags(hwnd);
    gW32MinW[k] = gW32MinH[k] = 0;
    // Sizes from here on are resizes.
    RECT client{0, 0, 0, 0};
    GetClientRect(hwnd, &client);
    gW32ClientW[k] = client.right - client.left;
    gW32ClientH[k] = client.bottom - client.top;
    gW32ResizeQueued[k] = false;
    w32_app_icon_apply(hwnd);
    gW32WinW[k] = w;
    gW32WinH[k] = h;
    gW32ScrollX[k] = gW32ScrollY[k] = gW32ScrollMaxX[k] = gW32ScrollMax[k] = 0;
    std::free(gW32Title[k]);
    std::free(gW32Subtitle[k]);
    gW32Title[k] = gW32Subtitle[k] = nullptr;
    gW32Modified[k] = false;
    ++gW32Native;
    if (gW32Menu) SetMenu(hwnd, gW32Menu);
    return k;
}

void JXWin32Driver::windowSetContent(int32_t handle, JXContentFn fn, void* ud) {
    gW32ContentFn = fn;
    if (HWND w = windowNative(handle)) SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(ud));
}

void JXWin32Driver::windowOpen(int32_t handle, int32_t x, int32_t y, int32_t w, int32_t h) {
    // A window waiting for a modal session (w32ModalAdopt) must not take the
    // activation, and with it the keys, from the session's window.
    if (HWND win = windowNative(handle)) ShowWindow(win, w32ModalWaits(win) ? SW_SHOWNA : SW_SHOW);
}

void JXWin32Driver::windowDestroy(int32_t handle) {
    HWND w = windowNative(handle);
    if (!w) return;
    // A window destroys the menu it holds, and every window holds the one bar:
    // taken off first, it stays for the others and for windows still to come.
    if (GetMenu(w)) SetMenu(w, nullptr);
    w32ModalForget(w);
    DestroyWindow(w);
    gW32Hwnds[handle] = nullptr;
    // No quit message, even for the last native window: that may be a
    // splash, a panel's or another unlisted window closing before the main
    // window opens. The application ends its run when its last listed window
    // closes; a quit message stays the program's own request.
    --gW32Native;
}

void JXWin32Driver::windowSetMinSize(int32_t handle, int32_t w, int32_t h) {
    if (!inTable(handle)) return;
    gW32MinW[handle] = w;
    gW32MinH[handle] = h;
}

void JXWin32Driver::windowContentGeometry(int32_t handle, int32_t* w, int32_t* h) {
    RECT r{0, 0, 0, 0};
    if (HWND win = windowNative(handle)) GetClientRect(win, &r);
    if (w) *w = r.right - r.left;
    if (h) *h = r.bottom - r.top;
}

// The window clips its children: a repaint of its content leaves the native
// controls alone, but for those that show the content behind them.
void w32InvalidateSeeThrough(HWND win, const RECT* r) {
    for (HWND c = GetWindow(win, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!IsWindowVisible(c)) continue;
        RECT cr{}, common{};
        GetWindowRect(c, &cr);
        MapWindowPoints(HWND_DESKTOP, win, reinterpret_cast<POINT*>(&cr), 2);
        if (r && !IntersectRect(&common, &cr, r)) continue;
        if (seeThrough(c)) {
            InvalidateRect(c, nullptr, TRUE);
        } else if (GetWindowLongPtrW(c, GWL_STYLE) & WS_CLIPCHILDREN) {
            // A scroll container clips the controls of its document in turn.
            RECT inner = common;
            if (r) MapWindowPoints(win, c, reinterpret_cast<POINT*>(&inner), 2);
            w32InvalidateSeeThrough(c, r ? &inner : nullptr);
        }
    }
}

void JXWin32Driver::windowInvalidate(int32_t handle) {
    HWND w = windowNative(handle);
    if (!w) return;
    InvalidateRect(w, nullptr, TRUE);
    w32InvalidateSeeThrough(w, nullptr);
    w32ScrollersInvalidate(handle);
    UpdateWindow(w);  // the repaint happens before the call returns
}

void JXWin32Driver::windowInvalidateRect(int32_t handle, int32_t x, int32_t y, int32_t w, int32_t h) {
    HWND win = windowNative(handle);
    if (!win) return;
    RECT r{x, y, x + w, y + h};
    // The paint below draws the toolkit's damage alone. Whatever else of the
    // window already waited for a paint (all of it after a frame change,
    // such as the menu bar taken off a panel as it opens) is kept out of it
    // and left waiting, so the next paint draws it whole: inside this one it
    // would be erased and counted as painted, left blank.
    HRGN rest = CreateRectRgn(0, 0, 0, 0);
    HRGN damage = CreateRectRgnIndirect(&r);
    const bool waiting = rest && damage && GetUpdateRgn(win, rest, FALSE) > NULLREGION &&
                         CombineRgn(rest, rest, damage, RGN_DIFF) > NULLREGION;
    if (waiting) ValidateRgn(win, rest);
    InvalidateRect(win, &r, TRUE);
    w32InvalidateSeeThrough(win, &r);
    w32ScrollersInvalidate(handle);
    UpdateWindow(win);
    if (waiting) InvalidateRgn(win, rest, TRUE);
    if (rest) DeleteObject(rest);
    if (damage) DeleteObject(damage);
}

void JXWin32Driver::windowOrderFront(int32_t handle) {
    HWND w = windowNative(handle);
    if (!w) return;
    BringWindowToTop(w);
    SetForegroundWindow(w);
}

// ---- modal sessions ------------------------------------------------------------------------------
// While a session's window runs, every other window of the application is
// disabled (its native controls then take no input either) and the session's
// window is owned by the window it serves, so it stays above it. Each session
// remembers what it changed and its end undoes exactly that, innermost first.
// A session without a window of its own (a native box) leaves it to the box.
namespace {
struct W32ModalFrame {
    int32_t handle = 0;
    HWND self = nullptr;
    bool owned = false;         // whether this session set self's owner
    HWND prevOwner = nullptr;   // self's owner before
    HWND ownerWin = nullptr;    // the window the session serves
    std::vector<HWND> disabled; // the windows this session disabled
    bool freedSelf = false;     // self was waiting for an outer session: enabled for this one
    bool tookMenu = false;      // this session took the menu bar off self
    W32HeldQuit quit;           // a quit queued as it began or posted meanwhile, queued again at its end
};
std::vector<W32ModalFrame> gW32Modal;

// Puts the menu bar on window w or takes it off, keeping its content's size.
void setMenuKeepingContent(HWND w, HMENU menu) {
    RECT before{}, after{}, frame{};
    GetClientRect(w, &before);
    SetMenu(w, menu);
    DrawMenuBar(w);
    GetClientRect(w, &after);
    const int32_t dh = (before.bottom - before.top) - (after.bottom - after.top);
    if (dh != 0 && GetWindowRect(w, &frame))
        SetWindowPos(w, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top + dh,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
}  // namespace

bool w32IsModalOwnWindow(HWND w) {
    for (const W32ModalFrame& f : gW32Modal)
        if (w && f.self == w) return true;
    return false;
}

void w32ApplyMenu(HWND w) {
    // A session's own window is a panel: it has no menu bar, whose items
    // take no input while it runs and belong to the windows beneath.
    HMENU want = w32IsModalOwnWindow(w) ? nullptr : gW32Menu;
    if (GetMenu(w) == want) {
        if (want) DrawMenuBar(w);
        return;
    }
    setMenuKeepingContent(w, want);
    // The frame change may leave the content and its controls unpainted
    // (Wine makes a new window surface): everything is drawn again.
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

namespace {
// The holds begun on this thread and not yet ended, the hook that takes the
// quit out while one is, and the quit it took.
thread_local int gW32QuitHolds = 0;
thread_local HHOOK gW32QuitHook = nullptr;
thread_local bool gW32QuitHeld = false;
thread_local int gW32QuitCode = 0;

// Every loop takes its messages through GetMessage or PeekMessage, which
// show each one to this hook first: a quit becomes a message of no meaning
// (and once it is removed from the queue, a held one), so no loop inside a
// box ever sees it.
LRESULT CALLBACK holdQuit(int code, WPARAM remove, LPARAM lp) {
    auto* m = reinterpret_cast<MSG*>(lp);
    if (code == HC_ACTION && m && m->message == WM_QUIT) {
        if (remove & PM_REMOVE) {
            gW32QuitHeld = true;
            gW32QuitCode = int(m->wParam);
        }
        m->message = WM_NULL;
    }
    return CallNextHookEx(nullptr, code, remove, lp);
}
}  // namespace

W32HeldQuit W32HeldQuit::take() {
    W32HeldQuit q;
    q.holding = true;
    if (gW32QuitHolds++ == 0) gW32QuitHook = SetWindowsHookExW(WH_GETMESSAGE, &holdQuit, nullptr, GetCurrentThreadId());
    // One queued already (the hook, when it is in, holds it on the way).
    MSG quit;
    if (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && quit.message == WM_QUIT) {
        gW32QuitHeld = true;
        gW32QuitCode = int(quit.wParam);
    }
    return q;
}

void W32HeldQuit::giveBack() {
    if (!holding) return;
    holding = false;
    if (gW32QuitHolds < 1 || --gW32QuitHolds > 0) return;
    if (gW32QuitHook) UnhookWindowsHookEx(gW32QuitHook);
    gW32QuitHook = nullptr;
    if (gW32QuitHeld) PostQuitMessage(gW32QuitCode);
    gW32QuitHeld = false;
}

bool w32DeadlinePassed() { return gApp && gApp->deadlineLeftMs() == 0; }

void JXWin32Driver::modalBegin(int32_t handle, int32_t owner) {
    W32ModalFrame f;
    f.handle = handle;
    // The panel's loop would take a quit queued now, or posted while it
    // runs, for the user's Cancel.
    f.quit = W32HeldQuit::take();
    f.self = windowNative(handle);
    if (f.self) {
        // A window made during an outer session waits for it (w32ModalAdopt):
        // as this session's own window it takes input until this one ends.
        if (!IsWindowEnabled(f.self)) {
            EnableWindow(f.self, TRUE);
            f.freedSelf = true;
        }
        for (int32_t h = 1; h < gW32NextHandle && h < W32_WINDOWS; ++h) {
            HWND w = gW32Hwnds[h];
            if (!w || w == f.self || !IsWindowEnabled(w)) continue;
            EnableWindow(w, FALSE);
            f.disabled.push_back(w);
        }
        HWND o = windowNative(owner);
        f.ownerWin = o;
        if (o && o != f.self) {
            f.prevOwner = GetWindow(f.self, GW_OWNER);
            SetWindowLongPtrW(f.self, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(o));
            f.owned = true;
        }
        if (IsWindowVisible(f.self)) {
            SetWindowPos(f.self, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            SetForegroundWindow(f.self);
        }
    }
    HWND self = f.self;
    f.tookMenu = self && GetMenu(self) != nullptr;
    gW32Modal.push_back(std::move(f));
    if (self) w32ApplyMenu(self);
}

void JXWin32Driver::modalEnd(int32_t handle, int32_t owner) {
    // The innermost session of this window (normally the last one begun).
    size_t at = gW32Modal.size();
    while (at > 0 && gW32Modal[at - 1].handle != handle) --at;
    if (at == 0) return;
    W32ModalFrame f = std::move(gW32Modal[at - 1]);
    gW32Modal.erase(gW32Modal.begin() + std::ptrdiff_t(at - 1));
    f.quit.giveBack();
    if (f.owned && f.self && IsWindow(f.self))
        SetWindowLongPtrW(f.self, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(f.prevOwner));
    // What the session disabled, enabled again in the reverse order.
    for (auto it = f.disabled.rbegin(); it != f.disabled.rend(); ++it)
        if (IsWindow(*it)) EnableWindow(*it, TRUE);
    // Still open, its own window waits for the outer session again.
    if (f.freedSelf && f.self && IsWindow(f.self) && w32ModalWaits(f.self)) EnableWindow(f.self, FALSE);
    // A window run as a session's own takes the menu bar back after it.
    if (f.tookMenu && f.self && IsWindow(f.self)) w32ApplyMenu(f.self);
    // The session's window usually closed before its end, while the window
    // it served was still disabled: the activation went nowhere, or to
    // whichever window came next (one that waited for the session, another
    // window of the thread), so the user's window takes it back. Only the
    // session's own window, still shown and active, keeps it.
    HWND active = GetActiveWindow();
    const bool selfKeeps = active && active == f.self && IsWindowVisible(f.self);
    if (f.ownerWin && IsWindow(f.ownerWin) && IsWindowVisible(f.ownerWin) && active != f.ownerWin && !selfKeeps) {
        SetForegroundWindow(f.ownerWin);
        SetActiveWindow(f.ownerWin);
    }
}

size_t w32ModalSessions() { return gW32Modal.size(); }

bool w32ModalWaits(HWND w) {
    for (const W32ModalFrame& f : gW32Modal)
        if (std::find(f.disabled.begin(), f.disabled.end(), w) != f.disabled.end()) return true;
    return w32BoxHolds(w);
}

void w32ModalAdopt(HWND w) {
    // A window made while a session or a box runs waits for the outermost
    // one, whatever runs inside it (an alert, a native dialog, a nested
    // panel): an inner one's end leaves it disabled.
    if (!w || !IsWindowEnabled(w) || w32BoxAdopt(w) || gW32Modal.empty()) return;
    W32ModalFrame& outer = gW32Modal.front();
    if (w == outer.self) return;
    EnableWindow(w, FALSE);
    outer.disabled.push_back(w);
}

// A window about to be destroyed: windows it owns would go with it, so they
// are cut loose first, and no session restores it afterwards.
void w32ModalForget(HWND w) {
    for (W32ModalFrame& f : gW32Modal) {
        if (f.self == w) f.self = nullptr;
        if (f.prevOwner == w) f.prevOwner = nullptr;
        if (f.ownerWin == w) f.ownerWin = nullptr;
        std::erase(f.disabled, w);
    }
    w32BoxForget(w);
    for (int32_t h = 1; h < gW32NextHandle && h < W32_WINDOWS; ++h)
        if (HWND o = gW32Hwnds[h]; o && o != w && GetWindow(o, GW_OWNER) == w)
            SetWindowLongPtrW(o, GWLP_HWNDPARENT, 0);
}

// ---- titles -----------------------------------------------------------------------------------
void JXWin32Driver::composeTitle(int32_t handle) {
    HWND w = windowNative(handle);
    if (!w) return;
    // "*" for the modified mark, " - " before a non-empty subtitle.
    const char* title = gW32Title[handle] ? gW32Title[handle] : "";
    const char* sub = gW32Subtitle[handle];
    char* t = JXStr::cat(gW32Modified[handle] ? "*" : "", 0, title);
    if (t && sub && sub[0]) {
        char* a = JXStr::cat(t, 0, " - ");
        char* b = a ? JXStr::cat(a, 0, sub) : nullptr;
        std::free(a);
        std::free(t);
        t = b;
    }
    if (!t) return;  // out of memory: the old title stays
    wchar_t buf[256];
    int32_t n = 0;
    wchar_t* text = w32Wide(t, -1, buf, 256, &n);
    if (text) DefWindowProcW(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    w32WideDone(text, buf);
    std::free(t);
}

namespace {
void storeText(char** slot, const char* s) {
    std::free(*slot);
    const char* v = s ? s : "";
    const size_t n = std::strlen(v) + 1;
    *slot = static_cast<char*>(std::malloc(n));
    if (*slot) std::memcpy(*slot, v, n);
}
}  // namespace

void JXWin32Driver::windowSetTitle(int32_t handle, const char* s) {
    if (!inTable(handle)) return;
    storeText(&gW32Title[handle], s);
    composeTitle(handle);
}

void JXWin32Driver::windowSetSubtitle(int32_t handle, const char* s) {
    if (!inTable(handle)) return;
    storeText(&gW32Subtitle[handle], s);
    composeTitle(handle);
}

void JXWin32Driver::windowSetModified(int32_t handle, bool m) {
    if (!inTable(handle)) return;
    gW32Modified[handle] = m;
    composeTitle(handle);
}

void JXWin32Driver::windowSetInfo(int32_t handle, const char* s) {}

// ---- scrolling ----------------------------------------------------------------------------------
// The document gets margins of 40 (vertical) and 24 (horizontal); a range of 0
// shows no scroll bar.
void JXWin32Driver::windowContentSize(int32_t handle, int32_t w, int32_t h) {
    HWND win = windowNative(handle);
    if (!win) return;
    int32_t v = h + 40 - gW32WinH[handle];
    gW32ScrollMax[handle] = v = v > 0 ? v : 0;
    if (gW32ScrollY[handle] > v) gW32ScrollY[handle] = v;
    SetScrollRange(win, SB_VERT, 0, v, TRUE);
    SetScrollPos(win, SB_VERT, gW32ScrollY[handle], TRUE);
    int32_t hr = w + 24 - gW32WinW[handle];
    gW32ScrollMaxX[handle] = hr = hr > 0 ? hr : 0;
    if (gW32ScrollX[handle] > hr) gW32ScrollX[handle] = hr;
    SetScrollRange(win, SB_HORZ, 0, hr, TRUE);
    SetScrollPos(win, SB_HORZ, gW32ScrollX[handle], TRUE);
}

int32_t JXWin32Driver::windowScrollX(int32_t handle) { return inTable(handle) ? gW32ScrollX[handle] : 0; }
int32_t JXWin32Driver::windowScrollY(int32_t handle) { return inTable(handle) ? gW32ScrollY[handle] : 0; }

void JXWin32Driver::windowSetScroll(int32_t handle, int32_t x, int32_t y) {
    HWND win = windowNative(handle);
    if (!win) return;
    y = y < 0 ? 0 : y > gW32ScrollMax[handle] ? gW32ScrollMax[handle] : y;
    x = x < 0 ? 0 : x > gW32ScrollMaxX[handle] ? gW32ScrollMaxX[handle] : x;
    gW32ScrollY[handle] = y;
    gW32ScrollX[handle] = x;
    SetScrollPos(win, SB_VERT, y, TRUE);
    SetScrollPos(win, SB_HORZ, x, TRUE);
    InvalidateRect(win, nullptr, TRUE);
    w32InvalidateSeeThrough(win, nullptr);
    UpdateWindow(win);
}

// ---- lookup and busy state ------------------------------------------------------------------------
// Frames count (title bar and borders); of overlapping windows the highest
// handle wins, whatever the stacking order.
int32_t JXWin32Driver::windowAtPoint(int32_t x, int32_t y) {
    for (int32_t h = (gW32NextHandle < W32_WINDOWS ? gW32NextHandle : W32_WINDOWS) - 1; h >= 1; --h) {
        RECT r;
        if (gW32Hwnds[h] && GetWindowRect(gW32Hwnds[h], &r) && r.left <= x && x < r.right && r.top <= y &&
            y < r.bottom)
            return h;
    }
    return 0;
}

void w32SetBusy(bool busy) {
    struct W32PowerThrottling {
        ULONG version, controlMask, stateMask;
    } info{1, busy ? 1u : 0u, 0};
    using Fn = BOOL(WINAPI*)(HANDLE, int, void*, DWORD);
    auto fn = w32SystemFn<Fn>("kernel32.dll", "SetProcessInformation");
    if (fn) fn(GetCurrentProcess(), 4, &info, sizeof info);
}

void JXWin32Driver::setBusy(bool busy, const char* reason) { w32SetBusy(busy); }

// ---- fixed answers -------------------------------------------------------------------------------------
// A desktop without orientation. The application's own loop drives this
// driver: it keeps no run loop, turn function, auto-quit deadline or headless
// mode of its own. Scroll views scroll through their native containers
// (JXWin32Scroll.cpp).
bool JXWin32Driver::setTurnHook(JXHookFn fn, int32_t ms) { return false; }
int32_t JXWin32Driver::formFactorClass() { return JX_FORM_DESKTOP; }
int32_t JXWin32Driver::orientation() { return JX_ORIENT_NONE; }
bool JXWin32Driver::driverOwnsRunLoop() { return false; }
void JXWin32Driver::appAttached(JXApplication* app) {}
void JXWin32Driver::requestStop() {}
void JXWin32Driver::setHeadless(bool on) {}
bool JXWin32Driver::stopAfterMs(int32_t ms) { return false; }
void JXWin32Driver::runLoop() {}
bool JXWin32Driver::scrollsNatively() { return true; }

// ---- time ---------------------------------------------------------------------------------------------
// The application's auto-quit deadline runs on this clock.
namespace {
int64_t monotonicUs() {
    static LARGE_INTEGER freq{};
    if (freq.QuadPart == 0) QueryPerformanceFrequency(&freq);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return freq.QuadPart ? int64_t(now.QuadPart / freq.QuadPart * 1000000 +
                                   now.QuadPart % freq.QuadPart * 1000000 / freq.QuadPart)
                         : 0;
}
}  // namespace

int32_t JXWin32Driver::nowMs() { return static_cast<int32_t>(monotonicUs() / 1000); }
int32_t JXWin32Driver::nowUs() { return static_cast<int32_t>(monotonicUs()); }
void JXWin32Driver::nowUTC(int32_t* out7) {
    if (!out7) return;
    SYSTEMTIME st;
    GetSystemTime(&st);
    // The sub-second field in microseconds, as the view core's dates keep it.
    const int32_t v[7] = {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds * 1000};
    for (int k = 0; k < 7; ++k) out7[k] = v[k];
}
