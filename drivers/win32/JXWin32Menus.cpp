// Menus of the Windows driver: the one menu bar every top-level window shows,
// with check marks, greyed items and shortcut labels; its Ctrl shortcuts,
// which the event pump runs whatever child window has the focus; modal pop-up
// menus; and the hook through which an automated harness answers pop-ups
// unseen.
//
// Sections: process-wide state · the menu bar · bars replaced · shortcuts ·
// pop-up menus.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/win32/JXWin32Driver.h"
#include "drivers/win32/W32Wide.h"
#include "foundation/Data.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXMenu.h"

// ---- process-wide state --------------------------------------------------------------------
int32_t gW32MenuTestPick = -2;  // -2: off
char gW32MenuTestTitles[512] = {};

namespace {
// The Ctrl shortcuts of the bars built so far, by bar: the pump looks up the
// shown bar's before any child window sees the key.
struct W32Shortcut {
    HMENU bar;
    UINT id;
    uint8_t key;  // upper case
    bool shift;
};
std::vector<W32Shortcut> gW32Shortcuts;

uint8_t upperKey(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }

// Identifiers travel in 16 bits and items are numbered in 8 per title: an
// item past either limit would collide with another, so it gets none.
constexpr int32_t kItemsPerTitle = 256;
bool idFits(int32_t titleOrd, int32_t itemOrd) {
    return titleOrd >= 0 && itemOrd >= 0 && itemOrd < kItemsPerTitle &&
           JXWin32Driver::menuId(titleOrd, itemOrd) <= 0xFFFF;
}

BOOL appendWide(HMENU menu, UINT flags, UINT_PTR id, const char* label) {
    wchar_t buf[256];
    int32_t n = 0;
    wchar_t* w = w32Wide(label ? label : "", -1, buf, 256, &n);
    const BOOL ok = w ? AppendMenuW(menu, flags, id, w) : FALSE;
    w32WideDone(w, buf);
    return ok;
}

// A menu reads "&" as the mark of the next character's access key (shown
// underlined) and "&&" as one "&": each is doubled, so an entry shows its
// text as given ("Save & Close", "R&D").
BOOL appendShown(HMENU menu, UINT flags, UINT_PTR id, const char* label) {
    const char* text = label ? label : "";
    if (!std::strchr(text, '&')) return appendWide(menu, flags, id, text);
    std::string doubled;
    for (const char* p = text; *p; ++p) {
        doubled += *p;
        if (*p == '&') doubled += '&';
    }
    return appendWide(menu, flags, id, doubled.c_str());
}
}  // namespace

int32_t w32AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrSubmenu, const char* label) {
    return appendWide(menu, flags, idOrSubmenu, label) ? 1 : 0;
}

int32_t JXWin32Driver::menuId(int32_t titleOrd, int32_t itemOrd) { return titleOrd * 256 + itemOrd + 1; }

// ---- bars replaced ------------------------------------------------------------------------------------
// A bar taken off every window (another shown, or none) is never named again
// and is destroyed: a process has a limited number of menus, and a program
// changes a menu by setting a new bar. Not while a menu is being tracked,
// which may be this very bar's, opened when a timer replaced it; the retry
// timer destroys it once the menu closes.
namespace {
std::vector<HMENU> gW32Retired;
UINT_PTR gW32RetiredRetry = 0;

bool menuTracking() {
    GUITHREADINFO gti{};
    gti.cbSize = sizeof gti;
    return GetGUIThreadInfo(GetCurrentThreadId(), &gti) && (gti.flags & GUI_INMENUMODE) != 0;
}

bool shownInAWindow(HMENU bar) {
    for (int32_t h = 1; h < gW32NextHandle && h < W32_WINDOWS; ++h)
        if (HWND w = gW32Hwnds[h]; w && GetMenu(w) == bar) return true;
    return false;
}

void destroyRetired();
void CALLBACK retryRetired(HWND, UINT, UINT_PTR, DWORD) { destroyRetired(); }

void destroyRetired() {
    if (!menuTracking()) {
        std::erase_if(gW32Retired, [](HMENU bar) {
            if (bar == gW32Menu || shownInAWindow(bar)) return false;
            std::erase_if(gW32Shortcuts, [bar](const W32Shortcut& s) { return s.bar == bar; });
            DestroyMenu(bar);  // its menus with it
            return true;
        });
    }
    if (gW32Retired.empty() && gW32RetiredRetry) {
        KillTimer(nullptr, gW32RetiredRetry);
        gW32RetiredRetry = 0;
    } else if (!gW32Retired.empty() && !gW32RetiredRetry) {
        gW32RetiredRetry = SetTimer(nullptr, 0, 100, &retryRetired);
    }
}

// wasTracking: a menu was tracked as the bar was replaced. Taking the bar off
// its window ends the tracking at once under Wine, but the menu's loop is
// still on the stack beneath: the bar goes from the retry timer, after it.
void retire(HMENU bar, bool wasTracking) {
    if (!bar || std::find(gW32Retired.begin(), gW32Retired.end(), bar) != gW32Retired.end()) return;
    gW32Retired.push_back(bar);
    if (!wasTracking) {
        destroyRetired();
    } else if (!gW32RetiredRetry) {
        gW32RetiredRetry = SetTimer(nullptr, 0, 100, &retryRetired);
    }
}
}  // namespace

int32_t w32MenuBarsKept() { return int32_t(gW32Retired.size()) + (gW32Menu ? 1 : 0); }

// ---- the menu bar ----------------------------------------------------------------------------------
// The bar carries labels only: the view core matches shortcuts from key events.
void* JXWin32Driver::menuBuild(const JXMenuDef* defs, int32_t n, int32_t screenW) {
    HMENU bar = CreateMenu();
    if (!bar) return nullptr;
    // Bars that are gone take their shortcuts with them (a handle may serve again).
    std::erase_if(gW32Shortcuts, [bar](const W32Shortcut& s) { return s.bar == bar || !IsMenu(s.bar); });
    for (int32_t t = 0; defs && t < n; ++t) {
        HMENU popup = CreatePopupMenu();
        if (!popup) continue;
        for (int32_t i = 0; i < defs[t].nitems && defs[t].items; ++i) {
            if (!defs[t].items[i] || !idFits(t, i)) continue;
            const JXMenuKey::Item item = JXMenuKey::decode(defs[t].items[i]);
            if (item.separator) {
                AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
                continue;
            }
            UINT flags = MF_STRING;
            if (item.checked) flags |= MF_CHECKED;
            if (item.disabled) flags |= MF_GRAYED;
            const char* text = item.text;
            if (const uint8_t key = upperKey(JXMenuKey::key(text)))
                gW32Shortcuts.push_back({bar, UINT(menuId(t, i)), key, JXMenuKey::shift(text)});
            Ref<ByteBuffer> label = JXMenuKey::labelled(text, "\t", "Ctrl+", "Shift+");
            appendShown(popup, flags, UINT_PTR(menuId(t, i)), label ? label->cString() : text);
        }
        appendShown(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), defs[t].title);
    }
    return bar;
}

// The menu row is added to (or taken from) each window's frame, so its content
// keeps the size the application gave it, as in a window opened with the bar.
// The bar shown before goes once no window shows it.
void JXWin32Driver::menuShow(void* menu, int32_t show) {
    HMENU before = gW32Menu;
    const bool tracking = menuTracking();
    gW32Menu = show ? static_cast<HMENU>(menu) : nullptr;
    for (int32_t h = 1; h < gW32NextHandle && h < W32_WINDOWS; ++h)
        if (HWND w = gW32Hwnds[h]) w32ApplyMenu(w);
    if (before != gW32Menu) retire(before, tracking);
}

int32_t JXWin32Driver::menuItemOrd(void* menu, int32_t titleOrd, int32_t itemObj) { return itemObj; }

void JXWin32Driver::menuCheck(void* menu, int32_t titleOrd, int32_t itemOrd, int32_t on) {
    if (menu && idFits(titleOrd, itemOrd))
        CheckMenuItem(static_cast<HMENU>(menu), UINT(menuId(titleOrd, itemOrd)), on ? MF_CHECKED : MF_UNCHECKED);
}

void JXWin32Driver::menuEnable(void* menu, int32_t titleOrd, int32_t itemOrd, int32_t on) {
    if (menu && idFits(titleOrd, itemOrd))
        EnableMenuItem(static_cast<HMENU>(menu), UINT(menuId(titleOrd, itemOrd)), on ? MF_ENABLED : MF_GRAYED);
}

// ---- shortcuts ------------------------------------------------------------------------------------
// The identifier of the shown bar's first enabled item whose shortcut is the
// key pressed (virtual key vk, with Ctrl and without Alt, which AltGr holds);
// 0 when none.
UINT w32MenuShortcut(WPARAM vk) {
    if (!gW32Menu || GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0) return 0;
    uint8_t key = 0;
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        key = uint8_t(vk);
    } else {
        const UINT ch = MapVirtualKeyW(UINT(vk), MAPVK_VK_TO_CHAR) & 0x7FFF;  // the top bit marks a dead key
        if (ch <= 0x20 || ch > 0x7E) return 0;
        key = upperKey(uint8_t(ch));
    }
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    for (const W32Shortcut& s : gW32Shortcuts) {
        if (s.bar != gW32Menu || s.key != key || s.shift != shift) continue;
        const UINT state = GetMenuState(gW32Menu, s.id, MF_BYCOMMAND);
        if (state != UINT(-1) && !(state & (MF_GRAYED | MF_DISABLED))) return s.id;
    }
    return 0;
}

// ---- pop-up menus -----------------------------------------------------------------------------------
namespace {
thread_local int gPopUpsUp = 0;  // pop-up menus tracking on this thread

void CALLBACK popupDeadline(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    EndMenu();
}
}  // namespace

bool w32PopUpUp() { return gPopUpsUp > 0; }

// A native pop-up button runs its own menu: nothing for the view core to run.
int32_t JXWin32Driver::runPopupMenu(Object* peer, int32_t x, int32_t y) { return -1; }

int32_t JXWin32Driver::menuPopUp(int32_t handle, const char* const* titles, const int32_t* flags, int32_t n,
                                 int32_t x, int32_t y) {
    if (gW32MenuTestPick != -2) {
        // The harness's answer: the entries as "a|-|b", at most 500 bytes.
        int32_t at = 0;
        for (int32_t j = 0; j < n && at < 500; ++j) {
            if (j > 0) gW32MenuTestTitles[at++] = '|';
            const char* t = flags && (flags[j] & 1) ? "-" : titles && titles[j] ? titles[j] : "";
            for (; *t && at < 500; ++t) gW32MenuTestTitles[at++] = *t;
        }
        gW32MenuTestTitles[at] = 0;
        const int32_t pick = gW32MenuTestPick;
        gW32MenuTestPick = -2;
        return pick;
    }
    // Before boot the application has no window to show a menu over.
    if (!jxDriverStarted(gW32Inst && gW32Gfx, "JXMenu.popUp", "no menu shows and nothing is chosen")) return -1;
    HWND win = windowNative(handle);
    if (!win || n < 1 || !titles) return -1;
    HMENU popup = CreatePopupMenu();
    if (!popup) return -1;
    for (int32_t j = 0; j < n; ++j) {
        const int32_t f = flags ? flags[j] : 0;
        if (f & 1) AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
        else appendShown(popup, (f & 2) ? MF_GRAYED : MF_STRING, UINT_PTR(j + 1), titles[j]);
    }
    POINT p{x, y};
    ClientToScreen(win, &p);
    // The menu's own loop: a quit queued before it or posted while it is up
    // waits until it is over (the loop would drop it),
    // and the run's deadline ends it as Escape does.
    W32HeldQuit quit = W32HeldQuit::take();
    const int32_t left = gApp ? gApp->deadlineLeftMs() : -1;
    const UINT_PTR deadline = left >= 0 ? SetTimer(nullptr, 0, UINT(left > 0 ? left : 1), &popupDeadline) : 0;
    ++gPopUpsUp;
    const int32_t id = int32_t(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY, p.x, p.y, 0, win, nullptr));
    --gPopUpsUp;
    if (deadline) KillTimer(nullptr, deadline);
    DestroyMenu(popup);
    quit.giveBack();
    return id - 1;
}
