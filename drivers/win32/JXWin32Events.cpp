// Sections: process-wide state · event pump · the top-level window procedure
// (painting, commands, scrolling) · shield and posted-work procedures · posted
// work · drag tracking · files dropped.
#include <ole2.h>

#include <cstdlib>
#include <cstring>

#include <string>

#include "drivers/win32/JXWin32Driver.h"
#include "drivers/win32/JXWin32Services.h"
#include "drivers/win32/W32Wide.h"
#include "toolkit/controls/JXSegmentedControl.h"
#include "toolkit/controls/JXStepper.h"
#include "toolkit/controls/JXToolbar.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXControl.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXWindow.h"

// ---- process-wide state --------------------------------------------------------------------
JXHookFn gW32PostedFn = nullptr;
std::atomic<int32_t> gW32PostedQueued{0};
JXEvent* gW32ClickEvent = nullptr;

namespace {
// The child that had the focus when each window was last left.
HWND gW32FocusChild[W32_WINDOWS] = {};

// Close requests that reached the window procedure (a loop other than the
// pump dispatched them, or they were sent), each waiting for the pump; the
// wake message makes a pump blocked in its wait look at them.
bool gW32ClosePending[W32_WINDOWS] = {};
constexpr UINT kCloseWake = 0x8010;

// A waiting close request as the Close event of its window.
bool takePendingClose(JXEvent* ev) {
    for (int32_t k = 1; k < gW32NextHandle && k < W32_WINDOWS; ++k) {
        if (!gW32ClosePending[k]) continue;
        gW32ClosePending[k] = false;
        if (!gW32Hwnds[k]) continue;
        ev->kind = JXEventClose;
        ev->handle = k;
        return true;
    }
    return false;
}

inline bool keyDown(int vk) { return GetKeyState(vk) < 0; }
// The modifiers a pointer message says were held when it happened (the key
// flags in its wParam's low word: a press, a move, a release, a wheel turn).
inline uint16_t pointerModifiers(WPARAM w) {
    return uint16_t(((w & MK_CONTROL) ? JX_MOD_CTRL : 0) | ((w & MK_SHIFT) ? 1 : 0));
}
// The Windows key with another is the desktop's: no shortcut of the
// program's and no typing.
inline bool windowsKeyDown() { return keyDown(VK_LWIN) || keyDown(VK_RWIN); }

// The first half of a character beyond 16 bits, typed as two WM_CHARs.
wchar_t gW32HighSurrogate = 0;

bool editClass(HWND hwnd) {
    wchar_t name[16] = {};
    return GetClassNameW(hwnd, name, 16) > 0 && _wcsicmp(name, L"EDIT") == 0;
}

// The handle whose table entry is hwnd, 0 when none.
int32_t tableHandle(HWND hwnd) { return w32HandleOf(hwnd); }

// A native edit keeps the Control keys it uses itself: copy, paste, cut,
// select all and undo (a rich text view's undo goes to the toolkit).
bool editKeeps(HWND hwnd, WPARAM vk) {
    if (vk != 'C' && vk != 'V' && vk != 'X' && vk != 'A' && vk != 'Z') return false;
    wchar_t name[16] = {};
    if (GetClassNameW(hwnd, name, 16) < 1) return false;
    return _wcsicmp(name, L"EDIT") == 0 || _wcsicmp(name, L"RICHEDIT50W") == 0;
}

// The node whose native control is hwnd or holds it, in window k's store; -1
// when none.
int32_t nodeOfControl(int32_t k, HWND top, HWND hwnd) {
    JXNodeStore* s = k > 0 && k < W32_WINDOWS ? gW32TreeOf[k] : nullptr;
    if (!s) return -1;
    for (HWND w = hwnd; w && w != top; w = GetParent(w)) {
        const int32_t node = GetDlgCtrlID(w) - W32_CTRL_ID_BASE;
        if (node >= 0 && s->valid(node) && JXWin32Driver::nodeOf(s, node)->ctrl == w) return node;
    }
    return -1;
}

// A native push button (not a check box, radio button or group box).
bool pushButton(HWND hwnd) {
    wchar_t name[16] = {};
    if (GetClassNameW(hwnd, name, 16) < 1 || _wcsicmp(name, L"BUTTON") != 0) return false;
    const LONG type = GetWindowLongW(hwnd, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// Return on the native button, check box or radio button of a view, which
// has the keyboard focus. A push button is pressed, as the focused push
// button of a dialog is its default one while it has the focus; on the
// others Return is the window's key, which its default button takes. The
// button itself would drop it. False: not such a key.
bool returnOnButton(const MSG& msg, JXEvent* ev) {
    if (msg.wParam != VK_RETURN || keyDown(VK_MENU) || keyDown(VK_CONTROL)) return false;
    HWND top = nullptr;
    const int32_t k = w32TopHandle(msg.hwnd, &top);
    if (!k || top == msg.hwnd) return false;
    const int32_t node = nodeOfControl(k, top, msg.hwnd);
    if (node < 0) return false;
    const W32Node* n = JXWin32Driver::nodeOf(gW32TreeOf[k], node);
    if (n->ctrl != msg.hwnd || (n->kind != JXKindButton && n->kind != JXKindCheckbox && n->kind != JXKindRadio))
        return false;
    if (pushButton(msg.hwnd)) {
        // Pressed as a click presses it, so its view hears of it the same way.
        SendMessageW(msg.hwnd, BM_CLICK, 0, 0);
        return true;
    }
    ev->kind = JXEventKeyDown;
    ev->key = 13;
    ev->a = 0;
    ev->modifiers = uint16_t(keyDown(VK_SHIFT) ? 1 : 0);
    ev->handle = k;
    return true;
}

// The keyboard focus as the pump last saw it.
HWND gW32SeenFocus = nullptr;

// The user moves the keyboard focus into a native control with a click, and
// Windows gives a window's last focused control the focus back when the
// window is activated: the control's view becomes its window's first
// responder at once, so the toolkit's focus is the one the user sees before
// any key (a later makeFirstResponder of the view that had it then moves
// the focus back). Moves the toolkit made itself find their view first
// responder already and change nothing.
void noteFocusChange() {
    HWND f = GetFocus();
    if (f == gW32SeenFocus) return;
    gW32SeenFocus = f;
    HWND top = nullptr;
    const int32_t k = f ? w32TopHandle(f, &top) : 0;
    if (!k || top == f) return;
    const int32_t node = nodeOfControl(k, top, f);
    if (node < 0) return;
    if (Ref<JXWindow> w = JXWindow::_withHandle(k)) w->_nativeFocusAt(node);
    // The view taking the first responder may have moved the focus again.
    gW32SeenFocus = GetFocus();
    // The control that took the keyboard is shown, unless a press gave it
    // the focus: the view stays where the user pointed.
    if (gW32SeenFocus && GetKeyState(VK_LBUTTON) >= 0) w32ScrollFocusIntoView(gW32SeenFocus);
}

// Tab and Shift+Tab in a native control, and Ctrl+Tab anywhere in a
// toolkit window, move the focus through the key views of the window they
// were typed in (not the application's key window, which follows toolkit
// presses only): the control's view becomes the first responder first (the
// user may have clicked into the control). The move is made here, so a
// Ctrl+Tab never reaches the menu shortcuts, which read its character 9 as
// Ctrl+I. A plain Tab in a rich text view is text, and a plain Tab in the
// window itself goes to its first responder as a key. False: the key is not
// such a Tab.
bool tabFromControl(const MSG& msg) {
    if (msg.wParam != VK_TAB || keyDown(VK_MENU)) return false;
    HWND top = nullptr;
    const int32_t k = w32TopHandle(msg.hwnd, &top);
    if (!k) return false;
    const bool shift = keyDown(VK_SHIFT), ctrl = keyDown(VK_CONTROL);
    if (top == msg.hwnd && !ctrl) return false;
    if (!shift && !ctrl && W32TextView::of(msg.hwnd)) return false;
    Ref<JXWindow> w = gApp ? Ref<JXApplication>(gApp)->windowWithHandle(k) : nullptr;
    if (!w) return false;
    const int32_t node = top == msg.hwnd ? -1 : nodeOfControl(k, top, msg.hwnd);
    w->_nativeFocusAt(node);
    w->moveFocus(!shift);
    return true;
}

// Escape in a native control of a toolkit window goes to the toolkit, as
// from the window itself: it cancels a modal panel or alert. False: not such
// a key.
bool escapeFromControl(const MSG& msg, JXEvent* ev) {
    if (msg.wParam != VK_ESCAPE || keyDown(VK_MENU)) return false;
    HWND top = nullptr;
    const int32_t k = w32TopHandle(msg.hwnd, &top);
    if (!k || top == msg.hwnd || !(GetWindowLongW(msg.hwnd, GWL_STYLE) & WS_CHILD)) return false;
    // An open combo box list closes on it, as its own.
    for (HWND w = msg.hwnd; w && w != top; w = GetParent(w)) {
        wchar_t name[16] = {};
        if (GetClassNameW(w, name, 16) > 0 && _wcsicmp(name, L"ComboBox") == 0 && SendMessageW(w, CB_GETDROPPEDSTATE, 0, 0))
            return false;
    }
    ev->kind = JXEventKeyDown;
    ev->key = 27;
    ev->a = 0;
    ev->modifiers = uint16_t((keyDown(VK_CONTROL) ? JX_MOD_CTRL : 0) | (keyDown(VK_SHIFT) ? 1 : 0));
    ev->handle = k;
    return true;
}

// Over a view that takes typing and draws itself, the I-beam.
bool textUnderPointer(HWND top) {
    const int32_t k = w32HandleOf(top);
    JXNodeStore* s = k > 0 ? gW32TreeOf[k] : nullptr;
    if (!s || !gDriver) return false;
    POINT p{0, 0};
    GetCursorPos(&p);
    ScreenToClient(top, &p);
    const int32_t hit = gDriver->treeHitTest(s, 0, p.x, p.y);
    if (!s->valid(hit)) return false;
    const W32Node* n = JXWin32Driver::nodeOf(s, hit);
    return !n->ctrl && (n->editable || n->kind == JXKindField || n->kind == JXKindTextView);
}

// The toolkit's code of a key that types no character (arrows, Home, End,
// Delete; Control+Left and Control+Right have codes of their own), as the
// other builds give it; 0 for the other keys, which come as characters.
uint16_t keyCode(WPARAM vk, bool ctrl) {
    switch (vk) {
        case VK_HOME: return JX_KEY_HOME;
        case VK_END: return JX_KEY_END;
        case VK_UP: return JX_KEY_UP;
        case VK_DOWN: return JX_KEY_DOWN;
        case VK_LEFT: return ctrl ? JX_KEY_CTRL_LEFT : JX_KEY_LEFT;
        case VK_RIGHT: return ctrl ? JX_KEY_CTRL_RIGHT : JX_KEY_RIGHT;
        case VK_DELETE: return JX_KEY_DELETE;
        case VK_PRIOR: return JX_KEY_PAGE_UP;
        case VK_NEXT: return JX_KEY_PAGE_DOWN;
        default: return 0;
    }
}

// Control with a key whose character has no control character of its own
// (a digit, '/', '='): that character, as the key types it with Shift or
// without; 0 for any other key. A letter and [, \ and ] come as their
// control characters (Ctrl+C = 3) by WM_CHAR, which gives none for these.
uint16_t chordChar(WPARAM vk) {
    if (vk >= 'A' && vk <= 'Z') return 0;
    const UINT plain = MapVirtualKeyW(UINT(vk), MAPVK_VK_TO_CHAR);
    if ((plain & 0x80000000u) || plain <= 0x20 || plain > 0x7E) return 0;  // a dead key, or no character
    if (plain == '[' || plain == '\\' || plain == ']') return 0;
    BYTE state[256] = {};
    if (keyDown(VK_SHIFT)) state[VK_SHIFT] = 0x80;
    wchar_t out[4] = {};
    const int n = ToUnicode(UINT(vk), MapVirtualKeyW(UINT(vk), MAPVK_VK_TO_VSC), state, out, 4, 0);
    return n == 1 && out[0] > 0x20 && out[0] < 0x7F ? uint16_t(out[0]) : 0;
}

// Menu identifiers are title * 256 + item + 1.
void menuSelect(JXEvent* ev, int32_t id) {
    ev->kind = JXEventMenuSelect;
    ev->a = (id - 1) / 256 + 2;
    ev->b = (id - 1) % 256;
}
}  // namespace

// ---- event pump -------------------------------------------------------------------------------
namespace {
// The pointer's screen position at the last left press or drag step.
POINT gW32DragLast{INT32_MIN, INT32_MIN};
// Where the last left press's event coordinates have their origin on the
// screen: every drag step is measured from it, so the steps and the release
// name points as the press did, whichever window is active and whatever
// child (a scroll container inside its border) passed the press on.
POINT gW32DragOrigin{0, 0};
// The window of the last left press, and whether the drag from it has ended
// (its release taken, or the drag given up).
HWND gW32DragWin = nullptr;
bool gW32DragOver = true;
// The drag is over: its window lets the pointer go.
void dragOver() {
    gW32DragOver = true;
    if (gW32DragWin && GetCapture() == gW32DragWin) ReleaseCapture();
}
// A press a child passed on to its window, and where it was on the screen.
struct NotedPress {
    HWND top = nullptr;
    int32_t x = 0, y = 0;
    POINT screen{0, 0};
} gW32NotedPress;
// A press or key in a window, whatever child takes it (a native edit, list,
// tree or button handles it without the toolkit), or on its frame: the user
// works in that window, which a shortcut then acts on. Heard before the
// message is dispatched or turned into a menu shortcut.
void noteUserInput(const MSG& msg) {
    // A release the application's loop took ends the drag of its press, and
    // the window lets the pointer go.
    if (msg.message == WM_LBUTTONUP) dragOver();
    switch (msg.message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (const int32_t k = w32TopHandle(msg.hwnd, nullptr); k && gApp) gApp->_windowTookInput(k);
            break;
        default:
            break;
    }
}
}  // namespace

namespace {
// The place of a left press in its multi-click, as the system counts one:
// each press in the same window within the double-click time of the one
// before (the messages' own times, so a press handled late on a busy machine
// still counts) and inside the double-click rectangle around it.
int32_t leftPressCount(const MSG& m) {
    static HWND lastWin = nullptr;
    static DWORD lastTime = 0;
    static POINT lastAt{};
    static int32_t count = 0;
    const POINT at{w32Lo16(m.lParam), w32Hi16(m.lParam)};
    const bool again = count > 0 && m.hwnd == lastWin && m.time - lastTime <= GetDoubleClickTime() &&
                       std::abs(at.x - lastAt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                       std::abs(at.y - lastAt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    count = again ? count + 1 : 1;
    lastWin = m.hwnd;
    lastTime = m.time;
    lastAt = at;
    return count;
}
}  // namespace

void w32NotePress(HWND top, int32_t x, int32_t y, POINT screen) {
    gW32NotedPress.top = top;
    gW32NotedPress.x = x;
    gW32NotedPress.y = y;
    gW32NotedPress.screen = screen;
}

void JXWin32Driver::nextEvent(int32_t timeoutMs, JXEvent* ev) {
    if (!ev) return;
    // Whatever this call dispatched may have moved the keyboard focus: the
    // toolkit hears of it before the caller looks (every return path).
    struct FocusWatch {
        ~FocusWatch() { noteFocusChange(); }
    } watch;
    ev->kind = JXEventNone;
    ev->handle = 0;
    if (takePendingClose(ev)) return;
    MSG msg{};
    if (timeoutMs > 0) {
        // Queued input first: a wait only wakes for input that arrived since the
        // queue was last looked at, so after one of several queued messages was
        // read the next wait would sleep its whole timeout with input pending.
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(timeoutMs), QS_ALLINPUT,
                                            MWMO_INPUTAVAILABLE) == WAIT_TIMEOUT)
                return;
            if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return;
        }
        if (msg.message == WM_QUIT) {
            // Taken by PeekMessage it would be dispatched to nowhere and lost.
            ev->kind = JXEventClose;
            return;
        }
    } else if (GetMessageW(&msg, nullptr, 0, 0) < 1) {
        ev->kind = JXEventClose;  // the quit message, or a failure
        return;
    }
    noteUserInput(msg);
    if (w32TextViewPump(&msg)) return;
    const bool own = isJXWindow(msg.hwnd) != 0;
    switch (msg.message) {
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE:
        case WM_RBUTTONDOWN:
            if (!own) break;
            ev->kind = msg.message == WM_LBUTTONDOWN ? JXEventMouseDown
                       : msg.message == WM_MOUSEMOVE ? JXEventMouseMoved
                                                     : JXEventRightMouseDown;
            ev->x = w32Lo16(msg.lParam);
            ev->y = w32Hi16(msg.lParam);
            ev->handle = handleOf(msg.hwnd);
            ev->modifiers = pointerModifiers(msg.wParam);
            if (msg.message == WM_LBUTTONDOWN) {
                ev->a = leftPressCount(msg);
                // Where a drag from this press starts: its first step is the first move away.
                POINT at{ev->x, ev->y};
                const NotedPress n = gW32NotedPress;
                gW32NotedPress.top = nullptr;
                if (n.top == msg.hwnd && n.x == ev->x && n.y == ev->y) at = n.screen;
                else ClientToScreen(msg.hwnd, &at);
                gW32DragLast = at;
                gW32DragOrigin = POINT{at.x - ev->x, at.y - ev->y};
                gW32DragWin = msg.hwnd;
                gW32DragOver = false;
            }
            return;
        case WM_MOUSEWHEEL: {
            if (!own) break;
            const int32_t delta = static_cast<int16_t>(HIWORD(msg.wParam));
            POINT p{w32Lo16(msg.lParam), w32Hi16(msg.lParam)};
            ScreenToClient(msg.hwnd, &p);
            ev->kind = JXEventWheel;
            ev->x = static_cast<int16_t>(p.x);
            ev->y = static_cast<int16_t>(p.y);
            ev->a = delta / 120;
            ev->b = -(delta * 100 / 120);
            ev->handle = handleOf(msg.hwnd);
            ev->modifiers = pointerModifiers(msg.wParam);
            return;
        }
        case WM_CHAR: {
            if (windowsKeyDown()) return;
            if (!own) break;
            // A character beyond 16 bits comes as its two UTF-16 halves.
            const uint32_t unit = uint32_t(msg.wParam & 0xFFFF);
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                gW32HighSurrogate = wchar_t(unit);
                return;
            }
            uint32_t c = unit;
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                if (!gW32HighSurrogate) return;
                c = 0x10000 + ((uint32_t(gW32HighSurrogate) - 0xD800) << 10) + (unit - 0xDC00);
            }
            gW32HighSurrogate = 0;
            if (c >= 0x80 && c < 0xA0) return;  // no text and no key
            // Control and Alt together are AltGr, which types the layout's
            // third characters: text, not a Control chord.
            const bool altGr = keyDown(VK_CONTROL) && keyDown(VK_MENU);
            const bool ctrl = keyDown(VK_CONTROL) && !altGr;
            ev->kind = JXEventKeyDown;
            ev->key = static_cast<uint16_t>(c < 0x80 ? c : 0);  // beyond ASCII: only the text
            ev->a = int32_t(c >= 0x20 && c != 0x7F && !ctrl ? c : 0);
            ev->modifiers = static_cast<uint16_t>((ctrl ? JX_MOD_CTRL : 0) | (keyDown(VK_SHIFT) ? 1 : 0));
            // The window it was typed in: a modal panel takes only its own keys.
            ev->handle = handleOf(msg.hwnd);
            return;
        }
        case WM_CLOSE:
            if (!own) break;
            ev->kind = JXEventClose;
            ev->handle = handleOf(msg.hwnd);
            return;
        case WM_SIZE: {
            if (!own) break;
            const int32_t k = handleOf(msg.hwnd);
            gW32WinW[k] = LOWORD(msg.lParam);
            gW32WinH[k] = HIWORD(msg.lParam);
            ev->kind = JXEventResize;
            ev->handle = k;
            return;
        }
        case kCloseWake:
            if (own && takePendingClose(ev)) return;
            break;
        case JX_W32_WM_RESIZED: {
            // Queued by the window procedure when the content size changed.
            if (!own) break;
            const int32_t k = handleOf(msg.hwnd);
            gW32ResizeQueued[k] = false;
            ev->kind = JXEventResize;
            ev->handle = k;
            return;
        }
        case WM_COMMAND: {
            const int32_t id = LOWORD(msg.wParam);
            if (msg.lParam != 0 || id == 0) break;
            menuSelect(ev, id);
            return;
        }
        case WM_KEYDOWN:
            // Return in a field's edit submits the field, or is its window's
            // Return; it is not passed on.
            if (msg.wParam == VK_RETURN && isEditClass(msg.hwnd) && w32FieldSubmit(msg.hwnd, ev)) return;
            if (returnOnButton(msg, ev)) return;
            if (tabFromControl(msg)) return;
            if (escapeFromControl(msg, ev)) return;
            if (windowsKeyDown()) {
                DispatchMessageW(&msg);  // never translated: it types nothing
                return;
            }
            // A menu shortcut runs before the window or child with the focus
            // sees the key, as the menu choice it stands for; never
            // translated, the key gives no character to run it again.
            if (w32TopHandle(msg.hwnd, nullptr) && !editKeeps(msg.hwnd, msg.wParam))
                if (const UINT id = w32MenuShortcut(msg.wParam)) {
                    menuSelect(ev, int32_t(id));
                    return;
                }
            // A key without a character typed into the window itself (a view
            // that draws itself has the focus; a native control has its own
            // window and keeps its keys) is the toolkit's key, and so is a
            // Control chord the system gives no character for. Not
            // translated: it types nothing more.
            if (own && !keyDown(VK_MENU)) {
                const bool ctrl = keyDown(VK_CONTROL);
                uint16_t key = keyCode(msg.wParam, ctrl);
                if (!key && ctrl) key = chordChar(msg.wParam);
                if (key) {
                    ev->kind = JXEventKeyDown;
                    ev->key = key;
                    ev->a = 0;
                    ev->modifiers = static_cast<uint16_t>((ctrl ? JX_MOD_CTRL : 0) | (keyDown(VK_SHIFT) ? 1 : 0));
                    ev->handle = handleOf(msg.hwnd);
                    return;
                }
            }
            break;
        default:
            break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

void JXWin32Driver::pumpMessages(int32_t timeoutMs, JXEvent* ev) {
    if (ev) ev->kind = JXEventNone;
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        noteUserInput(msg);
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        noteFocusChange();
    }
}

// The focus goes into a control only while its window is the active one and
// shows it: SetFocus on a background window's control would activate that
// window and bring it in front. Otherwise the control takes the focus when
// its window is next activated.
void w32FocusControl(HWND c) {
    if (!c || !IsWindow(c) || !IsWindowEnabled(c)) return;
    HWND top = GetAncestor(c, GA_ROOT);
    if (top == GetActiveWindow() && IsWindowVisible(c)) {
        SetFocus(c);
    } else if (const int32_t k = w32HandleOf(top)) {
        gW32FocusChild[k] = c;
    }
}

// A control made again in place of another: the focus remembered for its
// window, and as the pump last saw it, go to the new one.
void w32ControlReplaced(HWND old, HWND now) {
    for (HWND& f : gW32FocusChild)
        if (f == old) f = now;
    if (gW32SeenFocus == old && GetFocus() == now) gW32SeenFocus = now;
}

int32_t JXWin32Driver::isEditClass(HWND hwnd) { return editClass(hwnd) ? 1 : 0; }

// A view that becomes the first responder takes the keyboard focus into its
// native control (a field's edit, a list, a button), unless the focus is in
// it already; one that resigns it while its control holds the focus gives it
// to the window.
void JXWin32Driver::nativeFocus(JXNodeStore* s, int32_t i, bool on) {
    HWND c = nodeOf(s, i)->ctrl;
    // A view whose control is not made yet (added and focused in one turn)
    // takes the focus when it is: a field as its edit is made, the others
    // at the end of that realize pass.
    nodeOf(s, i)->wantsFocus = on && (!c || !IsWindow(c));
    if (s->node(i)->kind == JXKindField)
        if (auto* f = static_cast<W32Field*>(static_cast<JXFieldEditor*>(s->node(i)->spec)))
            f->wantsFocus = on && (!c || !IsWindow(c));
    if (!c || !IsWindow(c)) return;
    HWND f = GetFocus();
    const bool holds = f && (f == c || IsChild(c, f));
    if (on) {
        if (holds) return;
        // A field the program gives the focus to shows its text selected, so
        // typing replaces it, as a dialog's Tab does and as the other drivers'
        // entries do; a click put the focus in already and keeps its caret.
        if (s->node(i)->kind == JXKindField) SendMessageW(c, EM_SETSEL, 0, -1);
        w32FocusControl(c);
        return;
    }
    HWND top = GetAncestor(c, GA_ROOT);
    if (holds) SetFocus(top);
    // Nor does the control get the focus back when its window is next
    // activated: that would make its view the first responder again.
    if (const int32_t k = w32HandleOf(top); k && (gW32FocusChild[k] == c || IsChild(c, gW32FocusChild[k])))
        gW32FocusChild[k] = nullptr;
}

// Windows' Tab visits push buttons; check boxes and radio buttons take the
// first responder of their own accord.
bool JXWin32Driver::controlTakesFocus(void* tree, int32_t obj) {
    JXNodeStore* s = storeOf(tree);
    if (!s || !s->valid(obj) || nodeOf(s, obj)->kind != JXKindButton) return false;
    HWND c = nodeOf(s, obj)->ctrl;
    return c && IsWindow(c) && pushButton(c);
}

// ---- the top-level window procedure ------------------------------------------------------------
namespace {
void paintContent(HWND hwnd, HDC dc) {
    auto* ud = reinterpret_cast<void*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    SelectObject(dc, gW32Font);
    if (ud && gW32ContentFn) {
        RECT r;
        GetClientRect(hwnd, &r);
        gW32ContentFn(0, 0, 0, r.right - r.left, r.bottom - r.top, ud);
    }
}

// Windows sends WM_SIZE straight to the window procedure (SetWindowPos, the
// user's drag of the frame), so it never reaches the pump: a change of the
// content size queues one resize message per window, which the pump turns
// into a Resize event. The size is read when the event is handled, so
// changes that come while one is queued merge into it.
void noteResize(HWND hwnd, WPARAM kind, LPARAM size) {
    const int32_t k = w32HandleOf(hwnd);
    if (!k || kind == SIZE_MINIMIZED) return;
    const int32_t w = LOWORD(size), h = HIWORD(size);
    if (w == gW32ClientW[k] && h == gW32ClientH[k]) return;
    gW32ClientW[k] = w;
    gW32ClientH[k] = h;
    if (gW32ResizeQueued[k]) return;
    gW32ResizeQueued[k] = PostMessageW(hwnd, JX_W32_WM_RESIZED, 0, 0) != 0;
}

// A resize message dispatched by a loop other than the pump (the frame's own
// modal sizing loop, a dialog's) reaches the application from here.
void deliverResize(HWND hwnd) {
    const int32_t k = w32HandleOf(hwnd);
    if (!k) return;
    gW32ResizeQueued[k] = false;
    if (!gApp) return;
    Ref<JXApplication> app(gApp);
    Ref<JXEvent> ev = make<JXEvent>();
    ev->kind = JXEventResize;
    ev->handle = k;
    app->dispatchEvent(ev.get());
    app->displayIfNeeded();
}

// The end of the session (log off, shut down) asks the application once, as a
// Close of the application (handle 0), which may refuse (unsaved work): the
// answer is yes when its run ended. The system asks each top-level window in
// turn; the others get the same answer, and a question that comes while the
// application is still deciding (an alert of its own running) leaves the
// answer to that first one. The round ends with WM_ENDSESSION, or once every
// window had its answer.
enum class EndQuery { none, asking, answered };
EndQuery gW32EndQuery = EndQuery::none;
bool gW32EndAgreed = false;
int32_t gW32EndLeft = 0;  // windows still to be answered this round

LRESULT queryEndSession(HWND hwnd) {
    if (gW32EndQuery == EndQuery::asking) return TRUE;
    if (gW32EndQuery == EndQuery::answered) {
        const bool agreed = gW32EndAgreed;
        if (--gW32EndLeft <= 0) gW32EndQuery = EndQuery::none;
        return agreed ? TRUE : FALSE;
    }
    if (!gApp || !gApp->isRunning()) return TRUE;
    gW32EndQuery = EndQuery::asking;
    Ref<JXApplication> app(gApp);
    Ref<JXEvent> ev = make<JXEvent>();
    ev->kind = JXEventClose;
    ev->handle = 0;
    app->dispatchEvent(ev.get());
    app->displayIfNeeded();
    gW32EndAgreed = !app->isRunning();
    gW32EndLeft = -1;  // this window answered; the others follow
    for (int32_t k = 1; k < gW32NextHandle && k < W32_WINDOWS; ++k) gW32EndLeft += gW32Hwnds[k] != nullptr;
    gW32EndQuery = gW32EndLeft > 0 ? EndQuery::answered : EndQuery::none;
    // The question came as a sent message, inside the pump's wait, which a
    // stop does not wake: a posted message brings the run to its end.
    if (gW32EndAgreed) PostMessageW(hwnd, kCloseWake, 0, 0);
    return gW32EndAgreed ? TRUE : FALSE;
}

// A press on a native push button reaches its view as a MouseDown at its centre.
void clickControl(HWND control, JXControl* peer) {
    if (!gW32ClickEvent) gW32ClickEvent = make<JXEvent>().detach();  // kept for the life of the process
    JXEvent* ev = gW32ClickEvent;
    Ref<JXControl> keep(peer);
    ev->kind = JXEventMouseDown;
    const JXRect r = peer->absoluteFrame();
    ev->x = static_cast<int16_t>(r.x + r.w / 2);
    ev->y = static_cast<int16_t>(r.y + r.h / 2);
    ev->handle = w32HandleOf(GetAncestor(control, GA_ROOT));  // its parent may be a scroll container
    if (gEventTap.isLive()) gEventTap(ev);
    peer->mouseDown(ev);
}

LRESULT scrollWindow(HWND hwnd, int bar, int32_t value) {
    const int32_t k = tableHandle(hwnd);
    if (!k) return 0;
    int32_t& pos = bar == SB_VERT ? gW32ScrollY[k] : gW32ScrollX[k];
    const int32_t max = bar == SB_VERT ? gW32ScrollMax[k] : gW32ScrollMaxX[k];
    pos = value < 0 ? 0 : value > max ? max : value;
    SetScrollPos(hwnd, bar, pos, TRUE);
    InvalidateRect(hwnd, nullptr, TRUE);
    w32InvalidateSeeThrough(hwnd, nullptr);
    UpdateWindow(hwnd);
    return 0;
}

int32_t barStep(int32_t p, WPARAM wParam) {
    switch (LOWORD(wParam)) {
        case SB_LINEUP: return p - 10;
        case SB_LINEDOWN: return p + 10;
        case SB_PAGEUP: return p - 50;
        case SB_PAGEDOWN: return p + 50;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: return HIWORD(wParam);
        default: return p;
    }
}
}  // namespace

// Each file of a drop list to the application, at client point p of hwnd.
// Paths are read in UTF-16 and handed on in UTF-8, whatever the code page.
void w32DeliverDropList(HWND hwnd, HDROP drop, POINT p) {
    const int32_t k = w32HandleOf(hwnd);
    const UINT n = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < n; ++i) {
        std::wstring w(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        w.resize(DragQueryFileW(drop, i, w.data(), UINT(w.size())));
        const std::string path = w32ToUtf8(w.c_str(), int32_t(w.size()));
        if (gApp && !path.empty()) gApp->deliverFileDrop(path.c_str(), k, p.x, p.y);
    }
}

LRESULT CALLBACK JXWin32Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PRINTCLIENT: {
            if (w32BackdropPrint(hwnd, reinterpret_cast<HDC>(wParam))) return 0;
            HDC saved = gW32CurHdc;
            gW32CurHdc = reinterpret_cast<HDC>(wParam);
            paintContent(hwnd, gW32CurHdc);
            gW32CurHdc = saved;
            return 0;
        }
        case WM_DROPFILES: {
            auto drop = reinterpret_cast<HDROP>(wParam);
            POINT p{0, 0};
            DragQueryPoint(drop, &p);
            w32DeliverDropList(hwnd, drop, p);
            DragFinish(drop);
            return 0;
        }
        case WM_DESTROY: {
            w32RevokeDrags(hwnd);
            // A document window's file icons die with it; the application's stays.
            auto big = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0));
            auto small = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0));
            if (big && big != gW32AppIcon) w32DestroyIcon(big);
            if (small && small != gW32AppIcon && small != big) w32DestroyIcon(small);
            // A drag in it ends with it: its release goes wherever the
            // pointer is then, maybe to no window of the program.
            if (hwnd == gW32DragWin) {
                gW32DragOver = true;
                gW32DragWin = nullptr;
            }
            // Its shield and store go with it: a later window of the same handle starts clean.
            if (const int32_t k = w32HandleOf(hwnd)) {
                gW32Shield[k] = nullptr;
                // The store a view kept past the close names no destroyed control.
                if (JXNodeStore* s = gW32TreeOf[k])
                    for (int32_t i = 0; i < s->count(); ++i) JXWin32Driver::nodeOf(s, i)->ctrl = nullptr;
                gW32TreeOf[k] = nullptr;
                // So do its containers, drop indicator and text-view records.
                w32ScrollerDropWindow(k);
                w32LineDropWindow(k);
                w32TextViewDropWindow(k);
                w32BackdropForget(hwnd);
                gW32FocusChild[k] = nullptr;
                gW32ClosePending[k] = false;
            }
            break;
        }
        case WM_ACTIVATE:
            // An activated window takes the focus itself: the child that had
            // it when the window was left gets it back instead, so the user's
            // typing goes on where it was (as a dialog does).
            if (const int32_t k = w32HandleOf(hwnd)) {
                if (LOWORD(wParam) == WA_INACTIVE) {
                    HWND f = GetFocus();
                    gW32FocusChild[k] = f && IsChild(hwnd, f) ? f : nullptr;
                } else if (!HIWORD(wParam)) {
                    // Activated (its frame clicked, the system's switch): the
                    // window the user works in from now on.
                    if (gApp) gApp->_windowTookInput(k);
                    HWND f = gW32FocusChild[k];
                    if (f && IsChild(hwnd, f) && IsWindowVisible(f) && IsWindowEnabled(f)) {
                        SetFocus(f);
                        return 0;
                    }
                }
            }
            break;
        case WM_NOTIFY: {
            // Lists, trees and rich edits report to their views.
            LRESULT r = 0;
            if (w32ListNotify(hwnd, lParam, &r)) return r;
            if (w32TextViewNotify(lParam)) return 0;
            break;
        }
        case WM_SIZE:
            noteResize(hwnd, wParam, lParam);
            break;
        case JX_W32_WM_RESIZED:
            deliverResize(hwnd);
            return 0;
        case WM_GETMINMAXINFO: {
            const int32_t k = w32HandleOf(hwnd);
            if (k > 0 && gW32MinW[k] > 0) {
                RECT r{0, 0, gW32MinW[k], gW32MinH[k]};
                AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, gW32Menu != nullptr);
                auto* mm = reinterpret_cast<MINMAXINFO*>(lParam);
                mm->ptMinTrackSize.x = r.right - r.left;
                mm->ptMinTrackSize.y = r.bottom - r.top;
                return 0;
            }
            break;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            w32BackdropForget(hwnd);
            HDC dc = BeginPaint(hwnd, &ps);
            gW32CurHdc = dc;
            paintContent(hwnd, dc);
            EndPaint(hwnd, &ps);
            w32BackdropForget(hwnd);  // a control asking while the content was drawn
            return 0;
        }
        case WM_CLOSE:
            // Never closed by default processing, behind the toolkit's back:
            // the request waits for the pump, which hands it to the toolkit.
            if (const int32_t k = w32HandleOf(hwnd)) {
                if (!gW32ClosePending[k]) {
                    gW32ClosePending[k] = true;
                    PostMessageW(hwnd, kCloseWake, 0, 0);
                }
                return 0;
            }
            break;
        case kCloseWake:
            return 0;
        case WM_QUERYENDSESSION:
            return queryEndSession(hwnd);
        case WM_ENDSESSION:
            gW32EndQuery = EndQuery::none;
            return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                // Not closed here: the pump turns the posted message into a Close event.
                PostMessageW(hwnd, WM_CLOSE, 0, 0);
                return 0;
            }
            break;
        case WM_SETCURSOR:
            // The window's own drawing: the class's arrow, the I-beam over
            // text. Native children show their own.
            if (reinterpret_cast<HWND>(wParam) == hwnd && LOWORD(lParam) == HTCLIENT) {
                SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(textUnderPointer(hwnd) ? IDC_IBEAM : IDC_ARROW)));
                return TRUE;
            }
            break;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            return w32CtlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
        case WM_COMMAND: {
            auto control = reinterpret_cast<HWND>(lParam);
            if (!control) break;
            // A toolbar's buttons carry their own command identifiers: an
            // item's tag, or a segment's index.
            if (GetDlgCtrlID(control) >= W32_CTRL_ID_BASE && HIWORD(wParam) == BN_CLICKED) {
                auto* peer = reinterpret_cast<Object*>(GetWindowLongPtrW(control, GWLP_USERDATA));
                if (auto* tb = jxCast<JXToolbar>(peer)) {
                    Ref<JXToolbar> keep(tb);
                    tb->applyNativeItemClick(LOWORD(wParam));
                    tb->fire();
                    return 0;
                }
                if (auto* seg = jxCast<JXSegmentedControl>(peer)) {
                    Ref<JXSegmentedControl> keep(seg);
                    seg->applyNativeSelection(LOWORD(wParam));
                    seg->fire();
                    return 0;
                }
            }
            if (LOWORD(wParam) < W32_CTRL_ID_BASE) break;
            if (w32TextViewCommand(control, HIWORD(wParam))) return 0;
            if (HIWORD(wParam) == EN_CHANGE && editClass(control)) {
                w32FieldChanged(control);
                return 0;
            }
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                w32ValueChanged(control, int32_t(SendMessageW(control, CB_GETCURSEL, 0, 0)));
                return 0;
            }
            auto* peer = reinterpret_cast<Object*>(GetWindowLongPtrW(control, GWLP_USERDATA));
            if (HIWORD(wParam) == BN_CLICKED) {
                if (auto* c = jxCast<JXControl>(peer)) clickControl(control, c);
            }
            return 0;
        }
        case WM_VSCROLL:
            if (lParam) {
                // A stepper's arrows; the closing message of a press repeats the value.
                auto control = reinterpret_cast<HWND>(lParam);
                if (LOWORD(wParam) != SB_ENDSCROLL &&
                    jxCast<JXStepper>(reinterpret_cast<Object*>(GetWindowLongPtrW(control, GWLP_USERDATA))))
                    w32ValueChanged(control, int32_t(SendMessageW(control, UDM_GETPOS32, 0, 0)));
                return 0;
            }
            return scrollWindow(hwnd, SB_VERT, barStep(gW32ScrollY[tableHandle(hwnd)], wParam));
        case WM_HSCROLL:
            if (lParam) {
                // A slider; the end of a drag or key press repeats the value.
                auto control = reinterpret_cast<HWND>(lParam);
                if (LOWORD(wParam) != TB_ENDTRACK)
                    w32ValueChanged(control, int32_t(SendMessageW(control, TBM_GETPOS, 0, 0)));
                return 0;
            }
            return scrollWindow(hwnd, SB_HORZ, barStep(gW32ScrollX[tableHandle(hwnd)], wParam));
        case WM_MOUSEWHEEL: {
            const int32_t delta = static_cast<int16_t>(HIWORD(wParam));
            return scrollWindow(hwnd, SB_VERT, gW32ScrollY[tableHandle(hwnd)] - (delta / 120) * 30);
        }
        default:
            break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// ---- shield and posted-work procedures ---------------------------------------------------------------
// A shield passes a press (of the left or the right button) on to its
// parent at the same point in the parent's own pixels: the top-level window,
// or the scroll container of a document it lies in, which passes it on in
// turn (a shield's window position would count the container's place and
// scroll a second time).
LRESULT CALLBACK JXShield32Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_ERASEBKGND) return 1;
    if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN) {
        auto* peer = jxCast<JXView>(reinterpret_cast<Object*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
        HWND parent = GetParent(hwnd);
        if (peer && parent) {
            POINT p{w32Lo16(lParam), w32Hi16(lParam)};
            MapWindowPoints(hwnd, parent, &p, 1);
            PostMessageW(parent, msg, wParam, MAKELPARAM(p.x & 0xFFFF, p.y & 0xFFFF));
        }
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

namespace {
// The timer that runs posted work behind the input and painting it found waiting.
constexpr UINT_PTR kPostedBehindTimer = 1;
bool gW32PostedBehind = false;
// Posted work that keeps asking for more while it runs (a timer whose work
// outlasts its period, work that posts work) is a chain, and when it began.
bool gW32PostedChained = false;
DWORD gW32PostedChainSince = 0;
// How long a chain runs before it lets the queue go empty once.
constexpr DWORD kPostedChainMs = 50;

void runPostedWork(HWND hwnd) {
    if (gW32PostedBehind) {
        KillTimer(hwnd, kPostedBehindTimer);
        gW32PostedBehind = false;
    }
    // Cleared first: a wake that comes while the hook runs posts again.
    gW32PostedQueued.store(0);
    if (!gW32PostedChained) gW32PostedChainSince = GetTickCount();
    if (gW32PostedFn) gW32PostedFn();
    gW32PostedChained = gW32PostedQueued.load() != 0;
}
}  // namespace

LRESULT CALLBACK JXPosted32Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == JX_W32_WM_POSTED) {
        // A posted message comes before the user's input and before painting,
        // and a queue that always holds one is never empty, so work that
        // keeps coming (a timer whose work outlasts its period, or a machine
        // too busy to keep up with a short one) would leave the windows
        // frozen: never drawn, deaf to the user, and a dialog that shows
        // itself once the queue is first empty never shown. So input or
        // painting found waiting go first, and a chain that has run for a
        // while lets the queue go empty once: the work then runs from a
        // timer's message, which comes only after everything else. The wake
        // stays queued meanwhile, so later wakes merge into it.
        const bool waiting = HIWORD(GetQueueStatus(QS_INPUT | QS_PAINT)) != 0;
        const bool longChain = gW32PostedChained && GetTickCount() - gW32PostedChainSince >= kPostedChainMs;
        if (waiting || longChain) {
            if (!gW32PostedBehind) gW32PostedBehind = SetTimer(hwnd, kPostedBehindTimer, USER_TIMER_MINIMUM, nullptr) != 0;
            if (gW32PostedBehind) return 0;
        }
        runPostedWork(hwnd);
        return 0;
    }
    if (msg == WM_TIMER && wParam == kPostedBehindTimer) {
        gW32PostedChained = false;  // everything else was served: a new chain begins
        runPostedWork(hwnd);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Loops of the driver's own that keep input queued (a drag) run the work at once.
void w32RunPostedNow() {
    if (!gW32PostedWin) return;
    MSG m;
    bool woken = false;
    while (PeekMessageW(&m, gW32PostedWin, JX_W32_WM_POSTED, JX_W32_WM_POSTED, PM_REMOVE)) woken = true;
    if (woken || gW32PostedBehind) runPostedWork(gW32PostedWin);
}

// ---- posted work ---------------------------------------------------------------------------------------
void JXWin32Driver::setPostedHook(JXHookFn fn) { gW32PostedFn = fn; }

// Any thread. Wakes before the message arrives merge into one.
void JXWin32Driver::wakeForPosted() {
    if (!gW32PostedWin) return;
    int32_t expected = 0;
    if (!gW32PostedQueued.compare_exchange_strong(expected, 1)) return;
    if (!PostMessageW(gW32PostedWin, JX_W32_WM_POSTED, 0, 0)) gW32PostedQueued.store(0);
}

// ---- drag tracking ----------------------------------------------------------------------------------------
namespace {
// Where a drag message happened, on the screen.
POINT dragPoint(const MSG& m) {
    POINT p{w32Lo16(m.lParam), w32Hi16(m.lParam)};
    ClientToScreen(m.hwnd, &p);
    return p;
}

// A step to screen point s, when the pointer is elsewhere than at the last one.
bool dragStepTo(POINT s, int32_t* x, int32_t* y) {
    if (s.x == gW32DragLast.x && s.y == gW32DragLast.y) return false;
    gW32DragLast = s;
    if (x) *x = s.x - gW32DragOrigin.x + gJXDragDX;
    if (y) *y = s.y - gW32DragOrigin.y + gJXDragDY;
    return true;
}
}  // namespace

// The pointer's moves and the release are taken from the queue in the order
// the user made them, so a drag made while the program was busy arrives
// whole, its release where the user let go; the button's state now would
// say only where the drag ended up, or that it is over before its moves
// were read. Only a move to another point is a step: a pointer held still
// reports nothing, as on the other builds. The press's window holds the
// pointer meanwhile, so the drag's input comes to it wherever the pointer
// goes. Other input stays queued for after the drag. While waiting, work
// posted from other threads and the run loop's timers run, as they do while
// the application waits. The run's deadline ends the drag as a release does,
// and so does the press's window closing: its release may then go to no
// window of the program, and the user's keys would wait behind it.
int32_t JXWin32Driver::trackDragStep(int32_t* x, int32_t* y) {
    if (gInputReplay || gW32DragOver) return 0;
    if (gW32DragWin && IsWindow(gW32DragWin) && GetCapture() != gW32DragWin) SetCapture(gW32DragWin);
    for (;;) {
        // Ended while it waited: work run meanwhile closed the press's window.
        if (gW32DragOver) return 0;
        if (w32DeadlinePassed()) {
            dragOver();
            return 0;
        }
        MSG m;
        // Moves, presses and releases of the left button, in order.
        if (PeekMessageW(&m, nullptr, WM_MOUSEMOVE, WM_LBUTTONDBLCLK, PM_NOREMOVE)) {
            // Another press, or a move with the button up: this drag's
            // release went elsewhere. What follows is the application's.
            if (m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONDBLCLK ||
                (m.message == WM_MOUSEMOVE && !(m.wParam & MK_LBUTTON))) {
                dragOver();
                return 0;
            }
            PeekMessageW(&m, nullptr, WM_MOUSEMOVE, WM_LBUTTONUP, PM_REMOVE);
            // A step and the release carry the modifiers their message says
            // were held; a move to the same point is no step and says nothing.
            if (m.message == WM_LBUTTONUP) {
                gJXDragModifiers = pointerModifiers(m.wParam);
                // Let go elsewhere than the last move: the drag's last step is there.
                dragOver();
                return dragStepTo(dragPoint(m), x, y) ? 1 : 0;
            }
            if (m.message == WM_MOUSEMOVE && dragStepTo(dragPoint(m), x, y)) {
                gJXDragModifiers = pointerModifiers(m.wParam);
                return 1;
            }
            continue;
        }
        // The button is up and its release not queued: let go over another
        // program, before the press's window held the pointer. Asked again
        // after the state: a release just come is queued by then.
        if (GetAsyncKeyState(VK_LBUTTON) >= 0 && !PeekMessageW(&m, nullptr, WM_MOUSEMOVE, WM_LBUTTONDBLCLK, PM_NOREMOVE)) {
            dragOver();
            return 0;
        }
        w32RunPostedNow();
        // Woken early by new input or a posted-work wake.
        MsgWaitForMultipleObjectsEx(0, nullptr, 8, QS_MOUSE | QS_POSTMESSAGE, 0);
        w32RunPostedNow();
    }
}

bool JXWin32Driver::dragTrackingIsModal() { return true; }

// ---- files dropped -------------------------------------------------------------------------
// Another program's drag (DoDragDrop) of files reaches a window through an
// OLE drop target: Windows hands such a drag to a window that only accepts
// WM_DROPFILES through a compatibility path of its own, which Wine lacks
// (the drop is refused there). The target takes a drag that carries a file
// drop list (CF_HDROP), whatever else it carries, and refuses text alone.
namespace {
const IID kW32DropIUnknown = {0x00000000, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID kW32DropIDropTarget = {0x00000122, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

FORMATETC w32DropListFormat() { return FORMATETC{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

class W32FileDropTarget final : public IDropTarget {
public:
    explicit W32FileDropTarget(HWND hwnd) : hwnd_(hwnd) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (IsEqualIID(id, kW32DropIUnknown) || IsEqualIID(id, kW32DropIDropTarget)) {
            *out = static_cast<IDropTarget*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG r = InterlockedDecrement(&refs_);
        if (r == 0) delete this;
        return ULONG(r);
    }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        FORMATETC f = w32DropListFormat();
        files_ = data && data->QueryGetData(&f) == S_OK;
        answer(effect);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
        answer(effect);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override {
        files_ = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL at, DWORD* effect) override {
        files_ = false;
        FORMATETC f = w32DropListFormat();
        STGMEDIUM m{};
        if (!data || data->GetData(&f, &m) != S_OK) {
            if (effect) *effect = DROPEFFECT_NONE;
            return S_OK;
        }
        if (m.tymed == TYMED_HGLOBAL && m.hGlobal) {
            POINT p{at.x, at.y};
            ScreenToClient(hwnd_, &p);
            w32DeliverDropList(hwnd_, static_cast<HDROP>(m.hGlobal), p);
            files_ = true;
            answer(effect);
            files_ = false;
        } else if (effect) {
            *effect = DROPEFFECT_NONE;
        }
        using ReleaseFn = void(WINAPI*)(STGMEDIUM*);
        static const auto release = w32SystemFn<ReleaseFn>("ole32.dll", "ReleaseStgMedium");
        if (release) release(&m);
        return S_OK;
    }

private:
    void answer(DWORD* effect) const {
        if (!effect) return;
        if (!files_) *effect = DROPEFFECT_NONE;
        else if (*effect & DROPEFFECT_COPY) *effect = DROPEFFECT_COPY;
        else *effect &= DROPEFFECT_MOVE | DROPEFFECT_LINK;
    }
    HWND hwnd_;
    LONG refs_ = 1;
    bool files_ = false;
};
}  // namespace

void w32AcceptDrags(HWND hwnd) {
    using InitFn = HRESULT(WINAPI*)(void*);
    using RegisterFn = HRESULT(WINAPI*)(HWND, IDropTarget*);
    static const auto init = w32SystemFn<InitFn>("ole32.dll", "OleInitialize");
    static const auto reg = w32SystemFn<RegisterFn>("ole32.dll", "RegisterDragDrop");
    // OLE once per thread that makes windows, for the life of the thread; a
    // thread the program made multithreaded keeps WM_DROPFILES alone.
    thread_local const bool ole = init && SUCCEEDED(init(nullptr));
    if (!ole || !reg) return;
    auto* t = new W32FileDropTarget(hwnd);
    reg(hwnd, t);  // holds its own reference when it succeeds
    t->Release();
}

void w32RevokeDrags(HWND hwnd) {
    using RevokeFn = HRESULT(WINAPI*)(HWND);
    static const auto revoke = w32SystemFn<RevokeFn>("ole32.dll", "RevokeDragDrop");
    if (revoke) revoke(hwnd);
}
