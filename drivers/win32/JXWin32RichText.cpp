// The rich text view of the Windows driver: a "RICHEDIT50W" control from the
// system's Msftedit.dll per text view node, its styled runs both ways (UTF-8
// bytes and packed runs on the toolkit's side, UTF-16 positions and character
// and paragraph formats in the control), the selection and typing style, and
// the control's change and selection reports. The toolkit keeps the undo
// history: the control keeps none and its undo keys go to the view.
//
// Sections: process-wide state · records · conversions · formats · bulk
// operations · reports · driver operations · realizing · event pump.
#include <richedit.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "drivers/win32/JXWin32Driver.h"
#include "drivers/win32/W32Wide.h"
#include "foundation/Array.h"
#include "foundation/String.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/text/JXTextView.h"

static_assert(sizeof(CHARFORMAT2W) == 116 && sizeof(PARAFORMAT2) == 188);

JX_DEFINE_CLASS(W32TextView, Object)

// ---- process-wide state --------------------------------------------------------------------
Array* gW32TextViews = nullptr;
HMODULE gW32RichLib = nullptr;
// The record armed for the key being handled, if any.
static W32TextView* gArmedText = nullptr;

namespace {
// Units read past a byte offset being converted (beyond it; before it, when
// read back from a later place), kept for the next conversions, and the most
// units kept.
constexpr int32_t kNearReach = 64, kNearBack = 4096, kNearCap = 1 << 18;
// Wine's control removes text in time growing with the square of its
// paragraphs (a megabyte of lines takes minutes), whatever message removes
// it, while a control is destroyed in time growing with its text: a text of
// at least this many units is replaced by a fresh control instead.
constexpr int32_t kRenewFrom = 1 << 15;
constexpr DWORD kRichStyle = WS_CHILD | WS_VSCROLL | WS_TABSTOP | ES_WANTRETURN | ES_AUTOVSCROLL | ES_MULTILINE;
constexpr DWORD kRunMask = CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE;  // 0xE0000007

int32_t colourWord(COLORREF c) { return 0x1000000 | GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c); }
COLORREF colourRef(int32_t w) { return RGB((w >> 16) & 0xFF, (w >> 8) & 0xFF, w & 0xFF); }

// Raises a record's quiet count for the length of a scope.
struct Quiet {
    W32TextView* r;
    explicit Quiet(W32TextView* v) : r(v) { ++r->quiet; }
    ~Quiet() { --r->quiet; }
};

// The control's drawing held back for a scope of many selection moves. Turning
// redraw off throws away the paint still pending (that of the key just typed)
// and turning it on paints nothing, so the control is drawn again whole at the
// end. With `keepScroll` the lines the user looks at stay in view: the
// selections made meanwhile would scroll the control. A hidden control, or
// one already held back, is left as it is (turning redraw on would show it).
struct Frozen {
    HWND hwnd;
    bool held = false, keepScroll;
    POINT scroll{0, 0};
    Frozen(HWND h, bool keep) : hwnd(h), keepScroll(keep) {
        held = (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
        if (keepScroll) SendMessageW(hwnd, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll));
        if (held) SendMessageW(hwnd, WM_SETREDRAW, FALSE, 0);
    }
    ~Frozen() {
        POINT now{0, 0};
        if (keepScroll) SendMessageW(hwnd, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&now));
        if (keepScroll && (now.x != scroll.x || now.y != scroll.y))
            SendMessageW(hwnd, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll));
        if (!held) return;
        SendMessageW(hwnd, WM_SETREDRAW, TRUE, 0);
        RedrawWindow(hwnd, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
    }
};

// The lines in view kept for a scope that moves the selection without
// changing the text: unlike Frozen, the control's drawing stays on (turning
// it back on lays out and paints the whole text again).
struct KeptScroll {
    HWND hwnd;
    POINT scroll{0, 0};
    explicit KeptScroll(HWND h) : hwnd(h) { SendMessageW(hwnd, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll)); }
    ~KeptScroll() {
        POINT now{0, 0};
        SendMessageW(hwnd, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&now));
        if (now.x != scroll.x || now.y != scroll.y) SendMessageW(hwnd, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll));
    }
};

}  // namespace

// ---- records -------------------------------------------------------------------------------------
Ref<String> W32TextView::description() const {
    const uint16_t f[8] = {uint16_t(handle), uint16_t(node),     uint16_t(quiet),   uint16_t(userMoved),
                           uint16_t(defHeight), uint16_t(lookInk), uint16_t(lookSize), uint16_t(lookMono)};
    return String::_classDescribe("W32TextView", f, 8, 0);
}

// The newest record of a live control wins: a record outliving its window
// never shadows one made later at the same handle and node.
W32TextView* W32TextView::of(HWND hwnd) {
    if (!gW32TextViews || !hwnd) return nullptr;
    for (int32_t k = int32_t(gW32TextViews->count()) - 1; k >= 0; --k) {
        auto* r = jxCast<W32TextView>(gW32TextViews->_readSlot(uint32_t(k)));
        if (r && r->hwnd == hwnd) return r;
    }
    return nullptr;
}

W32TextView* W32TextView::at(int32_t handle, int32_t node) {
    if (!gW32TextViews) return nullptr;
    for (int32_t k = int32_t(gW32TextViews->count()) - 1; k >= 0; --k) {
        auto* r = jxCast<W32TextView>(gW32TextViews->_readSlot(uint32_t(k)));
        if (r && r->handle == handle && r->node == node && IsWindow(r->hwnd)) return r;
    }
    return nullptr;
}

// The records of a window go with it, and with them their views.
void w32TextViewDropWindow(int32_t handle) {
    if (!gW32TextViews) return;
    for (int32_t k = int32_t(gW32TextViews->count()) - 1; k >= 0; --k) {
        auto* r = jxCast<W32TextView>(gW32TextViews->_readSlot(uint32_t(k)));
        if (r && r->handle == handle) gW32TextViews->removeAt(uint32_t(k));
    }
}

Ref<W32TextView> W32TextView::make(int32_t handle, int32_t node, HWND parent, int32_t x, int32_t y, int32_t w,
                                   int32_t h, JXTextView* tv) {
    if (!gW32RichLib) gW32RichLib = w32SystemLibrary("Msftedit.dll");
    HWND c = w32Create(WS_EX_CLIENTEDGE, "RICHEDIT50W", "", kRichStyle | WS_VISIBLE, x, y, w, h, parent,
                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(node + W32_CTRL_ID_BASE)), gW32Inst, nullptr);
    if (!c) return Ref<W32TextView>();
    Ref<W32TextView> r = ::make<W32TextView>();
    r->hwnd = c;
    r->tv = tv;
    r->handle = handle;
    r->node = node;
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(gW32Font), TRUE);
    SendMessageW(c, EM_SETUNDOLIMIT, 0, 0);
    SendMessageW(c, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE);
    r->resolveDefault();
    if (!gW32TextViews) gW32TextViews = ::make<Array>().detach();  // lives as long as the process
    gW32TextViews->add(r.get());
    return r;
}

// The control starts in the bold "System" face, and with the UI face left to
// the font mapper its default format names no face: the face and height of
// the UI font as GDI resolved them become the default, so the plain text and
// what reads back as plain are the same.
void W32TextView::resolveDefault() {
    wchar_t face[LF_FACESIZE] = {};
    int32_t px = 0;
    if (HDC dc = CreateCompatibleDC(nullptr)) {
        HGDIOBJ prev = SelectObject(dc, gW32Font);
        GetTextFaceW(dc, LF_FACESIZE, face);
        TEXTMETRICW tm{};
        if (GetTextMetricsW(dc, &tm)) px = tm.tmHeight - tm.tmInternalLeading;
        SelectObject(dc, prev);
        DeleteDC(dc);
    }
    CHARFORMAT2W cf;
    if (face[0]) {
        zero(&cf, sizeof cf);
        cf.cbSize = sizeof cf;
        cf.dwMask = CFM_FACE | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | (px > 0 ? CFM_SIZE : 0);
        cf.dwEffects = 0;
        if (px > 0) cf.yHeight = px * 15;
        std::wcsncpy(cf.szFaceName, face, LF_FACESIZE - 1);
        SendMessageW(hwnd, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
        SendMessageW(hwnd, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&cf));
    }
    zero(&cf, sizeof cf);
    cf.cbSize = sizeof cf;
    SendMessageW(hwnd, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
    defHeight = cf.yHeight;
    std::wmemcpy(defFace, cf.szFaceName, 32);
    defFace[31] = 0;
    if (!defFace[0]) std::wcsncpy(defFace, face, 31);
}

// Made hidden as make() made the old one, in its place in the tab order,
// with what was set on it since: the default format, options (read-only
// among them), event mask and background (the driver neither zooms nor
// subclasses it). Answers the old control, which the caller drops once the
// new one is shown (taking the focus); null when no new one could be made
// (the old one stays, emptied the slow way).
HWND W32TextView::renew() {
    HWND old = hwnd, parent = GetParent(old);
    RECT rc{};
    GetWindowRect(old, &rc);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
    // The style make() gave, disabled where the old one is (its scroll bar
    // comes with the text).
    const DWORD style = kRichStyle | (DWORD(GetWindowLongPtrW(old, GWL_STYLE)) & WS_DISABLED);
    HWND c = w32Create(WS_EX_CLIENTEDGE, "RICHEDIT50W", "", style, rc.left, rc.top, rc.right - rc.left,
                       rc.bottom - rc.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(GetDlgCtrlID(old))),
                       gW32Inst, nullptr);
    if (!c) return nullptr;
    SetWindowPos(c, old, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
    SendMessageW(c, WM_SETFONT, WPARAM(SendMessageW(old, WM_GETFONT, 0, 0)), FALSE);
    SendMessageW(c, EM_SETUNDOLIMIT, 0, 0);
    SendMessageW(c, EM_SETOPTIONS, ECOOP_SET, SendMessageW(old, EM_GETOPTIONS, 0, 0));
    CHARFORMAT2W cf;
    zero(&cf, sizeof cf);
    cf.cbSize = sizeof cf;
    SendMessageW(old, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
    SendMessageW(c, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
    if (lookBackground & 0x1000000) SendMessageW(c, EM_SETBKGNDCOLOR, 0, LPARAM(colourRef(lookBackground)));
    SendMessageW(c, EM_SETEVENTMASK, 0, SendMessageW(old, EM_GETEVENTMASK, 0, 0));
    hwnd = c;
    return old;
}

void W32TextView::dealloc() {
    if (gArmedText == this) disarmKeys();
    tv = nullptr;
    Object::dealloc();
}

// ---- conversions -----------------------------------------------------------------------------------
void W32TextView::zero(void* p, size_t n) { std::memset(p, 0, n); }

// The control finds a selection by walking its text from the start: one it
// has already is not sent again.
void W32TextView::select(int32_t a, int32_t b) {
    CHARRANGE cr{0, 0};
    SendMessageW(hwnd, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    if (cr.cpMin == a && cr.cpMax == b) return;
    cr = CHARRANGE{a, b};
    SendMessageW(hwnd, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    typingSet = false;
}

void W32TextView::selection(int32_t* a, int32_t* b) {
    CHARRANGE cr{0, 0};
    SendMessageW(hwnd, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    if (a) *a = cr.cpMin;
    if (b) *b = cr.cpMax;
}

wchar_t* W32TextView::wide(int32_t* n) {
    GETTEXTLENGTHEX gl{GTL_PRECISE | GTL_NUMCHARS, 1200};
    int32_t len = int32_t(SendMessageW(hwnd, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&gl), 0));
    if (len < 0) len = 0;
    auto* w = static_cast<wchar_t*>(std::malloc((size_t(len) + 1) * sizeof(wchar_t)));
    if (!w) {
        if (n) *n = 0;
        return nullptr;
    }
    GETTEXTEX gt{};
    gt.cb = DWORD((len + 1) * sizeof(wchar_t));
    gt.flags = GT_DEFAULT;
    gt.codepage = 1200;
    int32_t got = len > 0 ? int32_t(SendMessageW(hwnd, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&gt),
                                                 reinterpret_cast<LPARAM>(w)))
                          : 0;
    if (got < 0 || got > len) got = 0;
    w[got] = 0;
    if (n) *n = got;
    return w;
}

char* W32TextView::utf8Of(wchar_t* w, int32_t n, int32_t* nb) {
    for (int32_t k = 0; k < n; ++k)
        if (w[k] == 13) w[k] = 10;
    const int32_t m = n > 0 ? WideCharToMultiByte(CP_UTF8, 0, w, n, nullptr, 0, nullptr, nullptr) : 0;
    auto* t = static_cast<char*>(std::malloc(size_t(m > 0 ? m : 0) + 1));
    if (!t) {
        if (nb) *nb = 0;
        return nullptr;
    }
    if (m > 0) WideCharToMultiByte(CP_UTF8, 0, w, n, t, m, nullptr, nullptr);
    t[m > 0 ? m : 0] = 0;
    if (nb) *nb = m > 0 ? m : 0;
    return t;
}

wchar_t* W32TextView::wideOf(const char* t, int32_t nb, int32_t* n) {
    const int32_t m = t && nb > 0 ? MultiByteToWideChar(CP_UTF8, 0, t, nb, nullptr, 0) : 0;
    auto* w = static_cast<wchar_t*>(std::malloc((size_t(m > 0 ? m : 0) + 1) * sizeof(wchar_t)));
    if (!w) {
        if (n) *n = 0;
        return nullptr;
    }
    if (m > 0) MultiByteToWideChar(CP_UTF8, 0, t, nb, w, m);
    const int32_t k = m > 0 ? m : 0;
    for (int32_t j = 0; j < k; ++j)
        if (w[j] == 10) w[j] = 13;
    w[k] = 0;
    if (n) *n = k;
    return w;
}

namespace {
// The unit offsets of ascending byte offsets of one text, each found from the
// last one: the runs of a whole document cost one pass over it.
struct UnitWalk {
    const char* t;
    int32_t nb, byte = 0, unit = 0;
    int32_t at(int32_t bytes) {
        int32_t k = bytes < nb ? bytes : nb;
        if (k < 1 || !t) return 0;
        while (k > 0 && k < nb && (uint8_t(t[k]) & 0xC0) == 0x80) --k;
        if (k < byte) byte = unit = 0;
        if (k > byte) unit += MultiByteToWideChar(CP_UTF8, 0, t + byte, k - byte, nullptr, 0);
        byte = k;
        return unit;
    }
};
}  // namespace

int32_t W32TextView::u16At(const char* t, int32_t nb, int32_t bytes) { return UnitWalk{t, nb}.at(bytes); }

int32_t W32TextView::u8At(const wchar_t* w, int32_t n, int32_t i) {
    int32_t k = i < n ? i : n;
    if (k < 1 || !w) return 0;
    if (k < n && w[k] >= 0xDC00 && w[k] <= 0xDFFF) --k;
    return k > 0 ? WideCharToMultiByte(CP_UTF8, 0, w, k, nullptr, 0, nullptr, nullptr) : 0;
}

// ---- offsets ------------------------------------------------------------------------------------
namespace {
bool highSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool lowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// UTF-8 bytes of n units, as WideCharToMultiByte makes them (a lone
// surrogate becomes U+FFFD, three bytes; CR is one byte, as LF).
int32_t u8Count(const wchar_t* w, int32_t n) {
    int32_t b = 0;
    for (int32_t k = 0; k < n; ++k) {
        const wchar_t c = w[k];
        if (c < 0x80) b += 1;
        else if (c < 0x800) b += 2;
        else if (highSurrogate(c) && k + 1 < n && lowSurrogate(w[k + 1])) b += 4, ++k;
        else b += 3;
    }
    return b;
}
}  // namespace

int32_t W32TextView::unitCount() {
    GETTEXTLENGTHEX gl{GTL_PRECISE | GTL_NUMCHARS, 1200};
    const int32_t n = int32_t(SendMessageW(hwnd, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&gl), 0));
    return n < 0 ? 0 : n;
}

// Units [a, b) of the control's text, clipped to it; a new buffer.
wchar_t* W32TextView::stretch(int32_t a, int32_t b, int32_t* n) {
    const int32_t units = unitCount();
    a = a < 0 ? 0 : a > units ? units : a;
    b = b < a ? a : b > units ? units : b;
    auto* w = static_cast<wchar_t*>(std::malloc((size_t(b - a) + 1) * sizeof(wchar_t)));
    if (!w) {
        *n = 0;
        return nullptr;
    }
    TEXTRANGEW tr{};
    tr.chrg.cpMin = a;
    tr.chrg.cpMax = b;
    tr.lpstrText = w;
    int32_t got = b > a ? int32_t(SendMessageW(hwnd, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&tr))) : 0;
    if (got < 0 || got > b - a) got = 0;
    w[got] = 0;
    *n = got;
    return w;
}

// The text's length is known unless a change of the user's came since it
// was (or the length in units says something unforeseen changed it): then
// the whole text is read once.
void W32TextView::knowOffsets() {
    const int32_t units = unitCount();
    if (knownBytes >= 0 && units == knownUnits) return;
    int32_t n = 0;
    wchar_t* w = wide(&n);
    knownBytes = w ? u8Count(w, n) : 0;
    knownUnits = n;
    ancUnit = ancByte = 0;
    nearText.clear();
    std::free(w);
}

// Units [unit, unit + n) of the text kept, the first at byte `byte` (with
// `byteAtEnd`, the one after the last): a conversion inside them reads
// nothing (a selection made by bytes converts both its ends, near each other).
void W32TextView::keepNear(const wchar_t* w, int32_t n, int32_t unit, int32_t byte, bool byteAtEnd) {
    if (byteAtEnd && n > 0 && lowSurrogate(w[0])) ++w, --n, ++unit;  // the start inside a pair
    if (!byteAtEnd && n > 0 && highSurrogate(w[n - 1])) --n;           // the end inside one
    // Units read just before those kept join them.
    if (byteAtEnd && !nearText.empty() && nearUnit == unit + n && int64_t(n) + int64_t(nearText.size()) <= kNearCap) {
        const int32_t bytes = u8Count(w, n);
        nearText.insert(0, w, size_t(n > 0 ? n : 0));
        nearUnit = unit;
        nearByte -= bytes;
        nearBytes += bytes;
        return;
    }
    nearText.assign(w, size_t(n > 0 ? n : 0));
    nearUnit = unit;
    nearBytes = u8Count(w, n);
    nearByte = byteAtEnd ? byte - nearBytes : byte;
}

int32_t W32TextView::unitOfByte(int32_t at, int32_t* landed) {
    knowOffsets();
    if (at <= 0 || knownUnits == 0) {
        *landed = 0;
        return 0;
    }
    if (at >= knownBytes) {
        *landed = knownBytes;
        return knownUnits;
    }
    if (at == ancByte) {
        *landed = at;
        return ancUnit;
    }
    // From the nearest known place: a unit is at least one byte, so the
    // units between are no more than the bytes between.
    int32_t u0 = 0, b0 = 0;
    const int32_t fromAnchor = at >= ancByte ? at - ancByte : ancByte - at;
    if (fromAnchor < at && fromAnchor <= knownBytes - at) u0 = ancUnit, b0 = ancByte;
    else if (knownBytes - at < at) u0 = knownUnits, b0 = knownBytes;
    const bool kept = !nearText.empty() && at >= nearByte && at <= nearByte + nearBytes;
    if (kept) u0 = nearUnit, b0 = nearByte;
    // Just before the units kept: read back from their start, and join them.
    if (!kept && !nearText.empty() && at < nearByte && nearByte - at < (at >= b0 ? at - b0 : b0 - at))
        u0 = nearUnit, b0 = nearByte;
    int32_t u = u0, b = b0;
    if (at >= b0) {
        // Read a little past it: the other end of a selection is often near.
        int32_t n = 0;
        wchar_t* w = kept ? nearText.data() : stretch(u0, u0 + (at - b0) + 1 + kNearReach, &n);
        if (kept) n = int32_t(nearText.size());
        for (int32_t k = 0; w && k < n && b < at;) {
            const bool pair = highSurrogate(w[k]) && k + 1 < n && lowSurrogate(w[k + 1]);
            const int32_t size = u8Count(w + k, pair ? 2 : 1);
            if (b + size > at) break;  // inside this character: its start
            b += size;
            k += pair ? 2 : 1;
            u = u0 + k;
        }
        if (!kept && w) keepNear(w, n, u0, b0, false);
        if (!kept) std::free(w);
    } else {
        // Read further back: the next offset asked for is often before this one.
        const int32_t a = u0 - (b0 - at) - 1 - kNearBack > 0 ? u0 - (b0 - at) - 1 - kNearBack : 0;
        int32_t n = 0;
        wchar_t* w = stretch(a, u0, &n);
        for (int32_t k = n; w && k > 0 && b > at;) {
            const bool pair = lowSurrogate(w[k - 1]) && k - 2 >= 0 && highSurrogate(w[k - 2]);
            k -= pair ? 2 : 1;
            b -= u8Count(w + k, pair ? 2 : 1);
            u = a + k;
        }
        if (w && n == u0 - a) keepNear(w, n, a, b0, true);
        std::free(w);
    }
    ancUnit = u;
    ancByte = b;
    *landed = b;
    return u;
}

int32_t W32TextView::byteOfUnit(int32_t u) {
    knowOffsets();
    if (u <= 0) return 0;
    if (u >= knownUnits) return knownBytes;
    if (u == ancUnit) return ancByte;
    if (!nearText.empty() && u >= nearUnit && u <= nearUnit + int32_t(nearText.size())) {
        const int32_t k = u - nearUnit;
        const bool inPair = k > 0 && k < int32_t(nearText.size()) && lowSurrogate(nearText[size_t(k)]) &&
                            highSurrogate(nearText[size_t(k) - 1]);
        ancUnit = inPair ? u - 1 : u;
        ancByte = nearByte + u8Count(nearText.data(), ancUnit - nearUnit);
        return ancByte;
    }
    const int32_t fromAnchor = u >= ancUnit ? u - ancUnit : ancUnit - u;
    int32_t u0 = 0, b0 = 0;
    if (fromAnchor < u && fromAnchor <= knownUnits - u) u0 = ancUnit, b0 = ancByte;
    else if (knownUnits - u < u) u0 = knownUnits, b0 = knownBytes;
    // One unit more either side: whether u falls inside a surrogate pair.
    const int32_t a = (u < u0 ? u : u0) - 1 > 0 ? (u < u0 ? u : u0) - 1 : 0;
    const int32_t z = (u > u0 ? u : u0) + 1;
    int32_t n = 0;
    wchar_t* w = stretch(a, z, &n);
    if (!w) return 0;
    if (u - a < n && u - a > 0 && lowSurrogate(w[u - a]) && highSurrogate(w[u - a - 1])) --u;
    const int32_t b = u >= u0 ? b0 + u8Count(w + (u0 - a), u - u0) : b0 - u8Count(w + (u - a), u0 - u);
    std::free(w);
    ancUnit = u;
    ancByte = b;
    return b;
}

int32_t W32TextView::defaultHeight() const { return lookSize > 0 ? lookSize * 15 : defHeight; }

// ---- formats -----------------------------------------------------------------------------------------
void W32TextView::setFormat(int32_t flags, int32_t colour, int32_t size) {
    CHARFORMAT2W cf;
    zero(&cf, sizeof cf);
    cf.cbSize = sizeof cf;
    cf.dwMask = kRunMask;
    cf.dwEffects = DWORD(flags & 7);
    const int32_t c = (colour & 0x1000000) ? colour : lookInk;
    if (c & 0x1000000) cf.crTextColor = colourRef(c);
    else cf.dwEffects |= CFE_AUTOCOLOR;
    cf.yHeight = size > 0 ? size * 15 : defaultHeight();
    if ((flags & 8) || lookMono) std::wcscpy(cf.szFaceName, L"Consolas");
    else std::wmemcpy(cf.szFaceName, defFace, 32);
    SendMessageW(hwnd, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
}

void W32TextView::setAlignment(int32_t al) {
    PARAFORMAT2 pf;
    zero(&pf, sizeof pf);
    pf.cbSize = sizeof pf;
    pf.dwMask = PFM_ALIGNMENT;
    pf.wAlignment = WORD(al == 1 ? PFA_RIGHT : al == 2 ? PFA_CENTER : al == 3 ? PFA_JUSTIFY : PFA_LEFT);
    SendMessageW(hwnd, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
}

bool W32TextView::formatOf(int32_t a, int32_t b, int32_t* flags, int32_t* colour, int32_t* size) {
    select(a, b);
    return selectionFormat(flags, colour, size);
}

bool W32TextView::selectionFormat(int32_t* flags, int32_t* colour, int32_t* size) {
    CHARFORMAT2W cf;
    zero(&cf, sizeof cf);
    cf.cbSize = sizeof cf;
    SendMessageW(hwnd, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    int32_t f = int32_t(cf.dwEffects & 7);
    if (std::wcsncmp(cf.szFaceName, L"Cons", 4) == 0 && !lookMono) f |= 8;
    int32_t c = 0;
    if (!(cf.dwEffects & CFE_AUTOCOLOR)) {
        c = colourWord(cf.crTextColor);
        if (c == lookInk) c = 0;
    }
    const int32_t s = cf.yHeight == defaultHeight() ? 0 : (cf.yHeight + 7) / 15;
    if (flags) *flags = f;
    if (colour) *colour = c;
    if (size) *size = s;
    return (cf.dwMask & kRunMask) == kRunMask;
}

int32_t W32TextView::alignmentAt(int32_t a) {
    select(a, a);
    bool uniform = true;
    return paraAlignment(&uniform);
}

// The alignment of the selection's paragraphs; *uniform false where they differ.
int32_t W32TextView::paraAlignment(bool* uniform) {
    PARAFORMAT2 pf;
    zero(&pf, sizeof pf);
    pf.cbSize = sizeof pf;
    SendMessageW(hwnd, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
    *uniform = (pf.dwMask & PFM_ALIGNMENT) != 0;
    return pf.wAlignment == PFA_RIGHT ? 1 : pf.wAlignment == PFA_CENTER ? 2 : pf.wAlignment == PFA_JUSTIFY ? 3 : 0;
}

void W32TextView::applyRuns(const char* t, int32_t nb, int32_t base, const int32_t* runs, int32_t nruns) {
    if (!runs) return;
    UnitWalk units{t, nb};
    for (int32_t k = 0; k < nruns; ++k) {
        const int32_t* r = runs + 5 * k;
        const int32_t p = base + units.at(r[0]), q = base + units.at(r[0] + r[1]);
        select(p, q);
        setFormat(r[2], r[3], r[4]);
        if (r[2] & 0x30) setAlignment((r[2] >> 4) & 3);
    }
}

// The whole styled text in one message, as RTF: a selection and a format per
// run cost a walk of the control's document each, so a long document loaded
// run by run takes minutes. False, and nothing changed, where the text has no
// exact RTF form (a control character, a face name RTF would have to escape);
// then the runs are applied one by one. RTF gives sizes in half points: a
// height between them is set after, over the whole text where it is the most
// common one, run by run elsewhere. Alignments, which hold for whole
// paragraphs, are applied after too.
bool W32TextView::streamAll(const wchar_t* w, int32_t n, const char* t, int32_t nb, const int32_t* runs,
                            int32_t nruns) {
    if (!w || u8Count(w, n) != nb) return false;
    for (int32_t k = 0; defFace[k]; ++k)
        if (defFace[k] < 0x20 || defFace[k] > 0x7E || defFace[k] == ';' || defFace[k] == '{' || defFace[k] == '}' ||
            defFace[k] == '\\')
            return false;
    struct Look {
        int32_t face, height, effects, colour;  // colour: 0 automatic, else 1 + its index in the table
    };
    std::vector<COLORREF> colours;
    auto lookOf = [&](int32_t flags, int32_t colour, int32_t size) {
        const int32_t c = (colour & 0x1000000) ? colour : lookInk;
        int32_t index = 0;
        if (c & 0x1000000) {
            const COLORREF ref = colourRef(c);
            auto at = std::find(colours.begin(), colours.end(), ref);
            if (at == colours.end()) at = colours.insert(colours.end(), ref);
            index = int32_t(at - colours.begin()) + 1;
        }
        return Look{((flags & 8) || lookMono) ? 1 : 0, size > 0 ? size * 15 : defaultHeight(), flags & 7, index};
    };
    // The document as stretches of one look: the runs in order, the text
    // between and around them plain.
    struct Stretch {
        int32_t from, to;  // units
        Look look;
    };
    std::vector<Stretch> stretches;
    stretches.reserve(size_t(nruns) * 2 + 1);
    const Look plain = lookOf(0, 0, 0);
    UnitWalk units{t, nb};
    int32_t done = 0;
    for (int32_t k = 0; runs && k < nruns; ++k) {
        const int32_t* r = runs + 5 * k;
        if (r[0] < 0 || r[1] < 0 || int64_t(r[0]) + r[1] > nb) return false;
        const int32_t p = units.at(r[0]), q = units.at(r[0] + r[1]);
        if (p < done) return false;  // runs out of order or overlapping
        if (p > done) stretches.push_back({done, p, plain});
        if (q > p) stretches.push_back({p, q, lookOf(r[2], r[3], r[4])});
        done = q;
    }
    if (done < n) stretches.push_back({done, n, plain});
    // The height most of the text has, when RTF cannot say it.
    int32_t common = 0;
    {
        std::vector<std::pair<int32_t, int64_t>> heights;
        for (const Stretch& st : stretches) {
            auto at = std::find_if(heights.begin(), heights.end(),
                                   [&](const std::pair<int32_t, int64_t>& h) { return h.first == st.look.height; });
            if (at == heights.end()) heights.push_back({st.look.height, st.to - st.from});
            else at->second += st.to - st.from;
        }
        int64_t most = -1;
        for (const auto& h : heights)
            if (h.second > most) most = h.second, common = h.first;
        if (common % 10 == 0) common = 0;
    }
    std::string rtf = "{\\rtf1\\ansi\\deff0\\uc1{\\fonttbl{\\f0 ";
    for (int32_t k = 0; defFace[k]; ++k) rtf += char(defFace[k]);
    rtf += ";}{\\f1 Consolas;}}{\\colortbl ;";
    char word[64];
    for (COLORREF c : colours) {
        std::snprintf(word, sizeof word, "\\red%d\\green%d\\blue%d;", GetRValue(c), GetGValue(c), GetBValue(c));
        rtf += word;
    }
    rtf += "}\\pard ";
    rtf.reserve(rtf.size() + size_t(n) + stretches.size() * 24 + 16);
    // Each stretch a group of its own: where its height is the common one,
    // between half points, it names none and keeps the height the text it
    // replaces was given (checked below).
    for (const Stretch& st : stretches) {
        const Look& l = st.look;
        std::snprintf(word, sizeof word, "{\\f%d\\b%s\\i%s\\ul%s\\cf%d", l.face, (l.effects & 1) ? "" : "0",
                      (l.effects & 2) ? "" : "0", (l.effects & 4) ? "" : "none", l.colour);
        rtf += word;
        if (!common || l.height != common) {
            std::snprintf(word, sizeof word, "\\fs%d", std::max(1, (l.height + 5) / 10));
            rtf += word;
        }
        rtf += ' ';
        for (int32_t k = st.from; k < st.to; ++k) {
            const wchar_t c = w[k];
            if (c == 13) rtf += "\\par\n";
            else if (c == 9) rtf += "\\tab ";
            else if (c < 0x20) return false;
            else if (c == '\\' || c == '{' || c == '}') rtf += '\\', rtf += char(c);
            else if (c < 0x7F) rtf += char(c);
            else {
                std::snprintf(word, sizeof word, "\\u%d?", int(int16_t(c)));
                rtf += word;
            }
        }
        rtf += '}';
    }
    // The last paragraph mark read is the document's own end, which the
    // control may or may not count as text: one more, checked below.
    rtf += "\\par}";
    struct Feed {
        const std::string* s;
        size_t at;
    } feed{&rtf, 0};
    EDITSTREAM es{};
    es.dwCookie = reinterpret_cast<DWORD_PTR>(&feed);
    es.pfnCallback = [](DWORD_PTR cookie, LPBYTE buf, LONG cb, LONG* got) -> DWORD {
        auto* f = reinterpret_cast<Feed*>(cookie);
        const size_t m = std::min(size_t(cb > 0 ? cb : 0), f->s->size() - f->at);
        std::memcpy(buf, f->s->data() + f->at, m);
        f->at += m;
        *got = LONG(m);
        return 0;
    };
    // Read in place of a selected space: RTF read as a whole document would
    // set the control's default format from the document's, and Wine's
    // control measures its default line (what a scroll by lines or by the
    // wheel counts) only on text laid out in that format.
    SETTEXTEX space{ST_DEFAULT, 1200};
    SendMessageW(hwnd, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&space), reinterpret_cast<LPARAM>(L" "));
    auto setHeight = [&](int32_t a, int32_t b, int32_t height) {
        select(a, b);
        CHARFORMAT2W cf;
        zero(&cf, sizeof cf);
        cf.cbSize = sizeof cf;
        cf.dwMask = CFM_SIZE;
        cf.yHeight = height;
        SendMessageW(hwnd, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    };
    if (common) setHeight(0, -1, common);
    select(0, -1);
    SendMessageW(hwnd, EM_STREAMIN, SF_RTF | SFF_SELECTION, reinterpret_cast<LPARAM>(&es));
    int32_t held = unitCount();
    if (held == n + 1) {
        select(n, n + 1);
        SETTEXTEX st{ST_SELECTION, 1200};
        SendMessageW(hwnd, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&st), reinterpret_cast<LPARAM>(L""));
        held = unitCount();
    }
    // The text must be exactly what was given; the caller starts again otherwise.
    int32_t m = 0;
    wchar_t* back = held == n ? wide(&m) : nullptr;
    const bool same = back && m == n && std::wmemcmp(back, w, size_t(n)) == 0;
    std::free(back);
    if (!same) return false;
    // A control that started the stream from a height of its own has the
    // common height set over the whole text, and the others again.
    bool heldCommon = true;
    for (const Stretch& st : stretches) {
        if (!common || st.look.height != common) continue;
        select(st.from, st.from + 1);
        CHARFORMAT2W cf;
        zero(&cf, sizeof cf);
        cf.cbSize = sizeof cf;
        SendMessageW(hwnd, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
        heldCommon = cf.yHeight == common;
        break;
    }
    if (!heldCommon) setHeight(0, -1, common);
    for (const Stretch& st : stretches)
        if (st.look.height != common && (!heldCommon || st.look.height % 10 != 0))
            setHeight(st.from, st.to, st.look.height);
    select(0, -1);
    setAlignment(0);
    UnitWalk again{t, nb};
    for (int32_t k = 0; runs && k < nruns; ++k) {
        const int32_t* r = runs + 5 * k;
        if (!(r[2] & 0x30)) continue;
        select(again.at(r[0]), again.at(r[0] + r[1]));
        setAlignment((r[2] >> 4) & 3);
    }
    return true;
}

// ---- bulk operations -----------------------------------------------------------------------------------
void W32TextView::setAll(const char* text, int32_t nb, const int32_t* runs, int32_t nruns) {
    if (gArmedText == this) disarmKeys();
    changeKnown = false;
    written.valid = false;
    Quiet q(this);
    // The new control is filled hidden, and shown in place of the old one
    // once it holds the text.
    const bool shown = (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
    HWND old = unitCount() >= kRenewFrom ? renew() : nullptr;
    fill(text, nb, runs, nruns);
    if (old) {
        if (shown) ShowWindow(hwnd, SW_SHOWNA);
        const bool focused = GetFocus() == old;
        if (focused) SetFocus(hwnd);
        w32ControlReplaced(old, hwnd);
        w32TextViewRenewed(handle, node, old, hwnd);
        DestroyWindow(old);
    }
}

void W32TextView::fill(const char* text, int32_t nb, const int32_t* runs, int32_t nruns) {
    Frozen f(hwnd, false);
    int32_t n = 0;
    wchar_t* w = wideOf(text, nb, &n);
    if (!streamAll(w, n, text, nb, runs, nruns)) {
        SETTEXTEX st{ST_DEFAULT, 1200};
        SendMessageW(hwnd, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&st), reinterpret_cast<LPARAM>(w ? w : L""));
        select(0, -1);
        setFormat(0, 0, 0);
        setAlignment(0);
        applyRuns(text, nb, 0, runs, nruns);
    }
    knownUnits = unitCount();
    knownBytes = w && knownUnits <= n ? u8Count(w, knownUnits) : -1;
    ancUnit = ancByte = 0;
    nearText.clear();
    std::free(w);
    select(0, 0);
}

void W32TextView::replace(int32_t start, int32_t len, const char* text, int32_t nb, const int32_t* runs, int32_t nruns,
                          bool attrsOnly) {
    if (gArmedText == this) disarmKeys();
    changeKnown = false;
    written.valid = false;
    // Text put in moves the caret: a typing format set before it is spent.
    if (!attrsOnly) typingSet = false;
    Quiet q(this);
    // A program's change, often away from the caret: the lines in view stay.
    Frozen f(hwnd, true);
    int32_t sa = 0, sb = 0;
    selection(&sa, &sb);
    // Only the units between the edit and a known place are read.
    int32_t bp = 0, bq = 0;
    const int32_t p = unitOfByte(start, &bp);
    const int32_t qq = unitOfByte(int32_t(std::min<int64_t>(int64_t(start) + (len > 0 ? len : 0), INT32_MAX)), &bq);
    select(p, qq);
    bool caretAfter = false;
    if (!attrsOnly) {
        int32_t wn = 0;
        wchar_t* piece = wideOf(text, nb, &wn);
        const int32_t before = unitCount();
        const bool byRuns = knownBytes >= 0 && piece && insertRuns(piece, text, nb, runs, nruns, bp);
        if (!byRuns) {
            SETTEXTEX st{ST_SELECTION, 1200};
            SendMessageW(hwnd, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&st),
                         reinterpret_cast<LPARAM>(piece ? piece : L""));
        }
        // The length follows the edit; a piece the control did not take
        // whole leaves it to be read again.
        const int32_t after = unitCount();
        if (knownBytes >= 0 && piece && after - before + (qq - p) == wn) {
            knownBytes += u8Count(piece, wn) - (bq - bp);
            knownUnits = after;
            ancUnit = p;
            ancByte = bp;
            keepAfterInsertion(p, qq, piece, wn);
        } else {
            knownBytes = -1;
            written.valid = false;
        }
        std::free(piece);
        if (!byRuns) applyRuns(text, nb, p, runs, nruns);
        // What replaced the selection leaves the caret after it, as typing
        // does; the selection elsewhere is put back.
        caretAfter = byRuns && sa == p && sb == qq;
    } else {
        applyRuns(text, nb, p, runs, nruns);
        if (runs && nruns == 1 && runs[0] == 0 && runs[1] == nb && nb == bq - bp) noteRestyle(p, qq, bp);
    }
    if (!caretAfter) select(sa, sb);
}

// A piece put in run by run at the caret, each in the format set there just
// before it (text put at a caret takes the format set there), so no run is
// found again by its offset: every offset the control is given walks its
// text from the start. Only a piece its runs tile that sets no alignment
// (an alignment is set on whole paragraphs after the text). The format each
// run took is kept as the control reports it at the caret.
bool W32TextView::insertRuns(const wchar_t* piece, const char* t, int32_t nb, const int32_t* runs, int32_t nruns,
                             int32_t atByte) {
    if (!runs || nruns < 1 || nb < 1) return false;
    for (int32_t k = 0, end = 0; k < nruns; ++k) {
        const int32_t* r = runs + 5 * k;
        if (r[0] != end || r[1] < 1 || (r[2] & 0x30)) return false;
        end += r[1];
        if (k == nruns - 1 && end != nb) return false;
    }
    // What the piece replaces goes first: a format set now is the caret's.
    int32_t a = 0, b = 0;
    selection(&a, &b);
    SETTEXTEX st{ST_SELECTION, 1200};
    if (a != b) SendMessageW(hwnd, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&st), reinterpret_cast<LPARAM>(L""));
    bool known = true;
    const int32_t align = paraAlignment(&known) << 4;
    const int32_t base = unitCount();
    written.byte = atByte;
    written.bytes = nb;
    written.text.clear();
    written.runs.clear();
    UnitWalk units{t, nb};
    std::wstring part;
    for (int32_t k = 0, u = 0; k < nruns; ++k) {
        const int32_t* r = runs + 5 * k;
        const int32_t next = units.at(r[0] + r[1]);
        setFormat(r[2], r[3], r[4]);
        int32_t f = 0, c = 0, size = 0;
        known = selectionFormat(&f, &c, &size) && known;
        part.assign(piece + u, size_t(next - u));
        SendMessageW(hwnd, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&st), reinterpret_cast<LPARAM>(part.c_str()));
        known = known && unitCount() == base + next;
        written.text += part;
        written.add(r[0], r[1], f | align, c, size);
        u = next;
    }
    // Every paragraph the piece made has the alignment of the one it went in.
    bool uniform = false;
    written.valid = known && (paraAlignment(&uniform) << 4) == align && uniform;
    return true;
}

// Units kept that end where a piece went in (a line appended after the ones
// read) go on with it; any other change of the text drops them.
void W32TextView::keepAfterInsertion(int32_t p, int32_t q, const wchar_t* piece, int32_t wn) {
    if (q != p || nearText.empty() || nearUnit + int32_t(nearText.size()) != p) {
        nearText.clear();
        return;
    }
    nearText.append(piece, size_t(wn));
    nearBytes += u8Count(piece, wn);
    if (int32_t(nearText.size()) <= kNearCap) return;
    // Too many: the oldest go, never half a pair.
    size_t drop = nearText.size() - size_t(kNearCap);
    if (drop < nearText.size() && lowSurrogate(nearText[drop])) ++drop;
    const int32_t bytes = u8Count(nearText.data(), int32_t(drop));
    nearText.erase(0, drop);
    nearUnit += int32_t(drop);
    nearByte += bytes;
    nearBytes -= bytes;
}

void W32TextView::Written::add(int32_t start, int32_t len, int32_t flags, int32_t colour, int32_t size) {
    const size_t n = runs.size();
    if (n >= 5 && runs[n - 3] == flags && runs[n - 2] == colour && runs[n - 1] == size) {
        runs[n - 4] += len;
        return;
    }
    runs.insert(runs.end(), {start, len, flags, colour, size});
}

// A restyled selection of one run, read while it is selected: its text and
// format as the control holds them, kept for the read-back that follows.
void W32TextView::noteRestyle(int32_t p, int32_t q, int32_t bp) {
    int32_t a = 0, b = 0;
    selection(&a, &b);
    int32_t f = 0, c = 0, size = 0;
    bool uniform = false;
    if (a != p || b != q || q <= p || !selectionFormat(&f, &c, &size)) return;
    const int32_t align = paraAlignment(&uniform) << 4;
    if (!uniform) return;
    std::wstring w(size_t(q - p) + 1, L'\0');
    GETTEXTEX gt{};
    gt.cb = DWORD(w.size() * sizeof(wchar_t));
    gt.flags = GT_SELECTION;
    gt.codepage = 1200;
    const int32_t got = int32_t(
        SendMessageW(hwnd, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&gt), reinterpret_cast<LPARAM>(w.data())));
    if (got != q - p) return;
    w.resize(size_t(got));
    written.byte = bp;
    written.bytes = u8Count(w.data(), got);
    written.text = std::move(w);
    written.runs.clear();
    written.add(0, written.bytes, f | align, c, size);
    written.valid = true;
}

int32_t W32TextView::walk(char* buf, int32_t cap, int32_t* runs, int32_t maxRuns, int32_t* nbytes) {
    changeKnown = false;
    Quiet q(this);
    // Read on every key the user types: what the control shows stays put.
    Frozen frozen(hwnd, true);
    int32_t sa = 0, sb = 0;
    selection(&sa, &sb);
    int32_t n = 0, nb = 0;
    wchar_t* w = wide(&n);
    wchar_t* copy = w ? static_cast<wchar_t*>(std::malloc((size_t(n) + 1) * sizeof(wchar_t))) : nullptr;
    if (copy) std::wmemcpy(copy, w, size_t(n) + 1);
    char* text = copy ? utf8Of(copy, n, &nb) : nullptr;
    if (!text) nb = 0;
    if (buf && cap >= 1) {
        const int32_t k = nb < cap - 1 ? nb : cap - 1;
        if (k > 0) std::memcpy(buf, text, size_t(k));
        buf[k > 0 ? k : 0] = 0;
    }
    const int32_t count = w && text ? runsOf(w, n, 0, runs, maxRuns) : 0;
    if (w && text) {
        knownBytes = nb;
        knownUnits = n;
        ancUnit = ancByte = 0;
    }
    std::free(text);
    std::free(copy);
    std::free(w);
    select(sa, sb);
    if (nbytes) *nbytes = nb;
    return count;
}

// Stretches of whole paragraphs probed at once (one selection gives their
// character format and their alignment), halved where either is mixed: a
// pasted text of one format costs one probe however many lines it has (a
// probe a paragraph held the window for seconds), one of a format a line
// two a paragraph, as reading paragraph by paragraph does. Inside a
// paragraph of mixed formats, its stretches of one format are found by
// doubling and halving probes. Equal neighbours merge. Every probe selects,
// and the control finds a selection by walking its text.
int32_t W32TextView::runsOf(const wchar_t* w, int32_t n, int32_t base, int32_t* runs, int32_t maxRuns) {
    int32_t count = 0;
    int32_t lastFlags = 0, lastColour = 0, lastSize = 0, lastStart = 0;
    int32_t bytesAt = 0;  // the byte offset of the next stretch
    auto emit = [&](int32_t p, int32_t hi, int32_t f, int32_t c, int32_t s) {
        const int32_t bs = bytesAt, be = bytesAt + u8Count(w + p, hi - p);
        if (count > 0 && f == lastFlags && c == lastColour && s == lastSize) {
            if (runs && count - 1 < maxRuns) runs[5 * (count - 1) + 1] = be - lastStart;
        } else {
            if (runs && count < maxRuns) {
                int32_t* r = runs + 5 * count;
                r[0] = bs;
                r[1] = be - bs;
                r[2] = f;
                r[3] = c;
                r[4] = s;
            }
            ++count;
            lastFlags = f;
            lastColour = c;
            lastSize = s;
            lastStart = bs;
        }
        bytesAt = be;
    };
    // One paragraph [d, i) of alignment `align` whose characters differ.
    auto mixedParagraph = [&](int32_t d, int32_t i, int32_t align) {
        for (int32_t p = d; p < i;) {
            // The format of [p, hi) once a probe found it uniform.
            int32_t f = 0, c = 0, s = 0, hi = p + 1;
            bool known = p > d && formatOf(base + p, base + i, &f, &c, &s);
            if (known) {
                hi = i;
            } else {
                int32_t lo = i;
                for (int32_t g = 2; p + g < lo; g *= 2) {
                    int32_t gf = 0, gc = 0, gs = 0;
                    if (!formatOf(base + p, base + p + g, &gf, &gc, &gs)) {
                        lo = p + g;
                        break;
                    }
                    hi = p + g, f = gf, c = gc, s = gs, known = true;
                }
                while (lo - hi > 1) {
                    const int32_t mid = (lo + hi) / 2;
                    int32_t mf = 0, mc = 0, ms = 0;
                    if (formatOf(base + p, base + mid, &mf, &mc, &ms)) hi = mid, f = mf, c = mc, s = ms, known = true;
                    else lo = mid;
                }
                if (!known) formatOf(base + p, base + p + 1, &f, &c, &s);
            }
            if (hi < n && lowSurrogate(w[hi]) && highSurrogate(w[hi - 1])) ++hi;  // a pair stays whole
            emit(p, hi, f | align, c, s);
            p = hi;
        }
    };
    // Where each paragraph ends (after its paragraph mark; the last at n).
    std::vector<int32_t> ends;
    for (int32_t i = 0; i < n;) {
        while (i < n && w[i] != 13) ++i;
        if (i < n) ++i;
        ends.push_back(i);
    }
    // Paragraphs [a, b) still to read, the next one last.
    std::vector<std::pair<int32_t, int32_t>> todo;
    if (!ends.empty()) todo.push_back({0, int32_t(ends.size())});
    while (!todo.empty()) {
        const auto [a, b] = todo.back();
        todo.pop_back();
        const int32_t from = a > 0 ? ends[size_t(a) - 1] : 0, to = ends[size_t(b) - 1];
        int32_t f = 0, c = 0, s = 0;
        const bool same = formatOf(base + from, base + to, &f, &c, &s);
        bool aligned = false;
        int32_t align = paraAlignment(&aligned) << 4;
        if (same && aligned) {
            emit(from, to, f | align, c, s);
        } else if (b - a > 1) {
            const int32_t mid = a + (b - a) / 2;
            todo.push_back({mid, b});
            todo.push_back({a, mid});
        } else {
            if (!aligned) align = alignmentAt(base + from) << 4;
            if (same) emit(from, to, f | align, c, s);
            else mixedParagraph(from, to, align);
        }
    }
    return count;
}

int32_t W32TextView::readRange(int32_t start, int32_t len, char* buf, int32_t cap, int32_t* runs, int32_t maxRuns) {
    if (!buf || start < 0 || len < 0 || cap <= len) return -1;
    Quiet q(this);
    knowOffsets();
    if (int64_t(start) + len > knownBytes) return -1;
    if (written.valid && start == written.byte && len == written.bytes) {
        std::wstring w = written.text;
        int32_t nb = 0;
        char* text = utf8Of(w.data(), int32_t(w.size()), &nb);
        const bool whole = text && nb == len;
        if (whole) std::memcpy(buf, text, size_t(len) + 1);
        std::free(text);
        if (whole) {
            const int32_t count = int32_t(written.runs.size() / 5);
            if (runs && maxRuns > 0)
                std::memcpy(runs, written.runs.data(), size_t(std::min(count, maxRuns)) * 5 * sizeof(int32_t));
            return count;
        }
    }
    int32_t bp = 0, bq = 0;
    const int32_t p = unitOfByte(start, &bp);
    if (bp != start) return -1;
    const int32_t qq = unitOfByte(start + len, &bq);
    if (bq != start + len) return -1;
    int32_t n = 0, nb = 0;
    wchar_t* w = stretch(p, qq, &n);
    wchar_t* copy = w ? static_cast<wchar_t*>(std::malloc((size_t(n) + 1) * sizeof(wchar_t))) : nullptr;
    if (copy) std::wmemcpy(copy, w, size_t(n) + 1);
    char* text = copy ? utf8Of(copy, n, &nb) : nullptr;
    int32_t count = -1;
    if (text && n == qq - p && nb == len) {
        std::memcpy(buf, text, size_t(len));
        buf[len] = 0;
        // The probes select: what the control shows stays put.
        KeptScroll kept(hwnd);
        int32_t sa = 0, sb = 0;
        selection(&sa, &sb);
        count = runsOf(w, n, p, runs, runs ? maxRuns : 0);
        select(sa, sb);
    }
    std::free(text);
    std::free(copy);
    std::free(w);
    return count;
}

void W32TextView::selectionBytes(int32_t* start, int32_t* len) {
    int32_t a = 0, b = 0;
    selection(&a, &b);
    const int32_t e = byteOfUnit(a), f = byteOfUnit(b);
    if (start) *start = e < f ? e : f;
    if (len) *len = e < f ? f - e : e - f;
}

void W32TextView::setSelectionBytes(int32_t start, int32_t len) {
    int32_t bp = 0, bq = 0;
    const int32_t p = unitOfByte(start, &bp);
    const int32_t q = unitOfByte(int32_t(std::min<int64_t>(int64_t(start) + (len > 0 ? len : 0), INT32_MAX)), &bq);
    Quiet quiet(this);
    // A typing format set at the caret lasts until the caret is placed
    // again, where it was too: such a selection is sent even when unchanged.
    if (typingSet) {
        CHARRANGE cr{p, q};
        SendMessageW(hwnd, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
        typingSet = false;
    } else {
        select(p, q);
    }
    SendMessageW(hwnd, EM_SCROLLCARET, 0, 0);
}

void W32TextView::setTyping(int32_t flags, int32_t colour, int32_t size) {
    Quiet q(this);
    setFormat(flags, colour, size);
    typingSet = true;
}

void W32TextView::setLook(int32_t background, int32_t ink, int32_t size, bool mono) {
    written.valid = false;  // its formats were read in the old look
    lookBackground = background;
    lookInk = ink;
    lookSize = size;
    lookMono = mono;
    if (background & 0x1000000) SendMessageW(hwnd, EM_SETBKGNDCOLOR, 0, LPARAM(colourRef(background)));
    else SendMessageW(hwnd, EM_SETBKGNDCOLOR, 1, 0);
}

// ---- the user's keys -------------------------------------------------------------------------------------
namespace {
// Units either side of the selection kept before a key: the reach of what a
// key can take (a word for Ctrl+Backspace) and the context checked after.
constexpr int32_t kKeyReach = 256, kKeyContext = 8;
}  // namespace

void W32TextView::disarmKeys() {
    if (gArmedText) {
        gArmedText->keyArmed = false;
        gArmedText->keyWin.clear();
    }
    gArmedText = nullptr;
}

void W32TextView::armKey() {
    disarmKeys();
    Quiet q(this);
    knowOffsets();
    if (knownBytes < 0) return;
    selection(&keyA, &keyB);
    if (keyA > keyB) std::swap(keyA, keyB);
    keyUnits = knownUnits;
    keyBytes = knownBytes;
    if (keyA < 0 || keyB > keyUnits) return;
    int32_t from = keyA > kKeyReach ? keyA - kKeyReach : 0;
    const int32_t to = keyUnits - keyB > kKeyReach ? keyB + kKeyReach : keyUnits;
    int32_t n = 0;
    wchar_t* w = stretch(from, to, &n);
    if (!w || n != to - from) {
        std::free(w);
        return;
    }
    // A window starting inside a pair starts after it.
    int32_t skip = 0, fromByte = byteOfUnit(from);
    if (n > 0 && lowSurrogate(w[0]) && from > 0) skip = 1, fromByte += 4;
    keyWin.assign(w + skip, size_t(n - skip));
    std::free(w);
    keyFrom = from + skip;
    keyFromByte = fromByte;
    keyArmed = true;
    changeKnown = false;
    gArmedText = this;
}

// The key's change as one replacement at the selection it found: what it
// typed over (or the characters before or after the caret it took), checked
// by the length and the caret after it and by the characters either side,
// which must be the ones that were there. Anything else (a key that changed
// text away from the caret) is not measured: the text is read whole.
bool W32TextView::measureKeyChange() {
    Quiet q(this);
    const int32_t units = unitCount();
    int32_t c0 = 0, c1 = 0;
    selection(&c0, &c1);
    if (c0 != c1) return false;
    int32_t s = 0, removed = 0, inserted = 0;
    if (c1 >= keyA) {
        s = keyA;
        inserted = c1 - keyA;
        removed = keyUnits - units + inserted;
    } else if (keyA == keyB) {
        s = c1;
        removed = keyUnits - units;
        if (s + removed != keyA) return false;
    } else {
        return false;
    }
    const int32_t winEnd = keyFrom + int32_t(keyWin.size());
    if (removed < 0 || inserted < 0 || (removed == 0 && inserted == 0) || s < keyFrom || s + removed > winEnd)
        return false;
    // The new text from a little before the change to a little after it;
    // the text either side must be what was there.
    int32_t before = std::min(kKeyContext, s - keyFrom);
    int32_t after = std::min(kKeyContext, winEnd - s - removed);
    int32_t n = 0;
    wchar_t* w = stretch(s - before, s + inserted + after, &n);
    const wchar_t* old = keyWin.data() + (s - keyFrom);
    const bool same = w && n == before + inserted + after && std::wmemcmp(w, old - before, size_t(before)) == 0 &&
                      std::wmemcmp(w + before + inserted, old + removed, size_t(after)) == 0;
    if (!same) {
        std::free(w);
        return false;
    }
    // The change grows to whole characters where it splits a pair, in the
    // text before or after it (the halves of a pair typed as two keys come
    // as two changes: the second makes one character of two).
    const wchar_t* nw = w + before;  // the new text at s
    // At the start: a high half before it, a low half after it in the old
    // text or the new.
    auto splitAtStart = [&] {
        return before > 0 && highSurrogate(nw[-1]) &&
               ((s < winEnd && lowSurrogate(old[0])) || ((inserted > 0 || after > 0) && lowSurrogate(nw[0])));
    };
    if (splitAtStart()) --s, --old, --nw, --before, ++removed, ++inserted;
    // At the end: a low half after it, a high half before it in either.
    auto splitAtEnd = [&] {
        return after > 0 && lowSurrogate(nw[inserted]) &&
               ((removed > 0 && highSurrogate(old[removed - 1])) || (inserted > 0 && highSurrogate(nw[inserted - 1])));
    };
    if (splitAtEnd()) ++removed, ++inserted, --after;
    if (splitAtStart() || splitAtEnd()) {
        std::free(w);
        return false;
    }
    const int32_t startByte = keyFromByte + u8Count(keyWin.data(), s - keyFrom);
    const int32_t removedBytes = u8Count(old, removed), insertedBytes = u8Count(nw, inserted);
    chStart = startByte;
    chRemoved = removedBytes;
    chInserted = insertedBytes;
    // From the length before the key: the offsets may have been read again
    // meanwhile (a report of the caret the change moved, heard first).
    chTotal = keyBytes - removedBytes + insertedBytes;
    knownBytes = chTotal;
    knownUnits = units;
    ancUnit = s;
    nearText.clear();
    ancByte = startByte;
    // A key can make more than one change (what it typed over goes, then
    // what it typed comes): the next is measured against this one's result.
    keyWin.replace(size_t(s - keyFrom), size_t(removed), nw, size_t(inserted));
    keyUnits = units;
    keyBytes = chTotal;
    keyA = keyB = c1;
    std::free(w);
    return true;
}

bool W32TextView::takeChange(int32_t* start, int32_t* removed, int32_t* inserted, int32_t* total) {
    if (!changeKnown) return false;
    changeKnown = false;
    *start = chStart;
    *removed = chRemoved;
    *inserted = chInserted;
    *total = chTotal;
    return true;
}

// ---- reports ----------------------------------------------------------------------------------------------
void W32TextView::changed() {
    if (quiet) return;
    written.valid = false;
    changeKnown = keyArmed && measureKeyChange();
    if (!changeKnown) {
        keyArmed = false;
        forgetOffsets();
    }
    if (!tv) return;
    Ref<JXTextView> v = tv;
    Ref<W32TextView> keep(this);
    v->nativeDidChange();
    w32DisplayNow();
}

void W32TextView::selected() {
    if (quiet || !tv || !userMoved) return;
    userMoved = false;
    Ref<JXTextView> v = tv;
    Ref<W32TextView> keep(this);
    v->nativeDidSelect();
    w32DisplayNow();
}

void W32TextView::undoKey(bool redo) {
    if (!tv) return;
    Ref<JXTextView> v = tv;
    if (redo) v->redo();
    else v->undo();
    w32DisplayNow();
}

bool w32TextViewCommand(HWND control, int32_t code) {
    W32TextView* r = W32TextView::of(control);
    if (!r) return false;
    if (code == EN_CHANGE) r->changed();
    return true;
}

bool w32TextViewNotify(LPARAM lParam) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (!hdr || hdr->code != EN_SELCHANGE) return false;
    W32TextView* r = W32TextView::of(hdr->hwndFrom);
    if (!r) return false;
    r->selected();
    return true;
}

// ---- driver operations ---------------------------------------------------------------------------------------
void JXWin32Driver::textViewSetAll(int32_t handle, int32_t node, const char* text, int32_t nbytes, const int32_t* runs,
                                   int32_t nruns) {
    if (W32TextView* r = W32TextView::at(handle, node)) r->setAll(text, nbytes, runs, nruns);
}

// The node's control is the one made in place of its old one.
void w32TextViewRenewed(int32_t handle, int32_t node, HWND old, HWND now) {
    JXNodeStore* s = handle > 0 && handle < W32_WINDOWS ? gW32TreeOf[handle] : nullptr;
    if (s && s->valid(node) && JXWin32Driver::nodeOf(s, node)->ctrl == old) JXWin32Driver::nodeOf(s, node)->ctrl = now;
}

void JXWin32Driver::textViewReplace(int32_t handle, int32_t node, int32_t start, int32_t len, const char* text,
                                    int32_t nbytes, const int32_t* runs, int32_t nruns, int32_t attrsOnly) {
    if (W32TextView* r = W32TextView::at(handle, node)) r->replace(start, len, text, nbytes, runs, nruns, attrsOnly != 0);
}

void JXWin32Driver::textViewSize(int32_t handle, int32_t node, int32_t* nbytes, int32_t* nruns) {
    if (nbytes) *nbytes = 0;
    if (nruns) *nruns = 0;
    W32TextView* r = W32TextView::at(handle, node);
    if (!r) return;
    const int32_t k = r->walk(nullptr, 0, nullptr, 0, nbytes);
    if (nruns) *nruns = k;
}

int32_t JXWin32Driver::textViewRead(int32_t handle, int32_t node, char* buf, int32_t cap, int32_t* runs,
                                    int32_t maxRuns) {
    W32TextView* r = W32TextView::at(handle, node);
    if (!r || cap <= 0) return 0;
    const int32_t k = r->walk(buf, cap, runs, maxRuns, nullptr);
    return k < maxRuns ? k : (maxRuns > 0 ? maxRuns : 0);
}

bool JXWin32Driver::textViewTakeChange(int32_t handle, int32_t node, int32_t* start, int32_t* removed,
                                       int32_t* inserted, int32_t* total) {
    W32TextView* r = W32TextView::at(handle, node);
    return r && r->takeChange(start, removed, inserted, total);
}

int32_t JXWin32Driver::textViewReadRange(int32_t handle, int32_t node, int32_t start, int32_t len, char* buf,
                                         int32_t cap, int32_t* runs, int32_t maxRuns) {
    W32TextView* r = W32TextView::at(handle, node);
    return r ? r->readRange(start, len, buf, cap, runs, maxRuns) : -1;
}

void JXWin32Driver::textViewSelection(int32_t handle, int32_t node, int32_t* start, int32_t* len) {
    if (start) *start = 0;
    if (len) *len = 0;
    if (W32TextView* r = W32TextView::at(handle, node)) r->selectionBytes(start, len);
}

void JXWin32Driver::textViewSetSelection(int32_t handle, int32_t node, int32_t start, int32_t len) {
    if (W32TextView* r = W32TextView::at(handle, node)) r->setSelectionBytes(start, len);
}

void JXWin32Driver::textViewSetTyping(int32_t handle, int32_t node, int32_t flags, int32_t colour, int32_t size) {
    if (W32TextView* r = W32TextView::at(handle, node)) r->setTyping(flags, colour, size);
}

void JXWin32Driver::textViewFocus(int32_t handle, int32_t node) {
    if (W32TextView* r = W32TextView::at(handle, node)) w32FocusControl(r->hwnd);
}

void JXWin32Driver::textViewSetLook(int32_t handle, int32_t node, int32_t background, int32_t ink, int32_t caret,
                                   int32_t selection, int32_t size, int32_t monospace) {
    if (W32TextView* r = W32TextView::at(handle, node)) r->setLook(background, ink, size, monospace != 0);
}

// ---- realizing --------------------------------------------------------------------------------------------
bool JXWin32Driver::realizeRichText(JXNodeStore* s, int32_t handle, int32_t i, int32_t ax, int32_t ay, int32_t aw,
                                    int32_t ah) {
    W32Node* n = nodeOf(s, i);
    if (n->ctrl) {
        MoveWindow(n->ctrl, ax, ay, aw, ah, TRUE);
        ShowWindow(n->ctrl, isEffectivelyHidden(s, i) ? SW_HIDE : SW_SHOW);
        EnableWindow(n->ctrl, isEffectivelyDisabled(s, i) ? FALSE : TRUE);
        return true;
    }
    HWND parent = windowNative(handle);
    if (!parent) return false;
    auto* tv = jxCast<JXTextView>(n->peer);
    Ref<W32TextView> r = W32TextView::make(handle, i, parent, ax, ay, aw, ah, tv);
    if (!r) return false;
    n->ctrl = r->hwnd;
    if (tv) {
        Ref<JXTextView> keep(tv);
        tv->nativeAttach(handle, i);
    }
    return true;
}

// ---- event pump -----------------------------------------------------------------------------------------------
// Marks the user's caret moves and takes the undo keys to the view; true when
// the message was consumed.
bool w32TextViewPump(const MSG* msg) {
    // A key armed before stays armed only while it is handled.
    W32TextView::disarmKeys();
    if (!msg || !gW32TextViews) return false;
    W32TextView* r = W32TextView::of(msg->hwnd);
    if (!r) return false;
    const UINT m = msg->message;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    // The keys that edit: characters, and the keys the control edits with on
    // their way down (a paste and a cut among them).
    if (r->tv && (m == WM_CHAR || (m == WM_KEYDOWN && (msg->wParam == VK_BACK || msg->wParam == VK_DELETE ||
                                                        msg->wParam == VK_RETURN || msg->wParam == VK_INSERT ||
                                                        (ctrl && (msg->wParam == 'V' || msg->wParam == 'X')))))) {
        // The caret the key's edit moves is not a move of the user's,
        // whatever an earlier click that moved nothing left marked.
        r->userMoved = false;
        r->armKey();
    }
    // Select-all and a double click's word select the user's text as the
    // arrows and a drag do: the view hears of each, and typing over it then
    // starts an undo step of its own.
    if (m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK || (m == WM_MOUSEMOVE && (msg->wParam & MK_LBUTTON)) ||
        (m == WM_KEYDOWN && ((msg->wParam >= 0x21 && msg->wParam <= 0x28) || (ctrl && msg->wParam == 'A'))))
        r->userMoved = true;
    // The control reports a paste or a cut as a change like any key's: the
    // view hears first that this one is an undo step of its own, and after
    // the key that a paste of nothing or a cut of nothing made no step.
    if (m == WM_KEYDOWN && r->tv) {
        const WPARAM k = msg->wParam;
        if ((ctrl && !shift && (k == 'V' || k == 'X')) || (shift && !ctrl && (k == VK_INSERT || k == VK_DELETE))) {
            Ref<W32TextView> keep(r);
            Ref<JXTextView> v = r->tv;
            v->nativeEditOfItsOwn();
            TranslateMessage(msg);
            DispatchMessageW(msg);
            v->nativeEditOver();
            return true;
        }
    }
    // Ctrl+Shift+Y is no undo key: a menu item may have it.
    if (m == WM_KEYDOWN && ctrl && ((msg->wParam == 'Y' && !shift) || msg->wParam == 'Z')) {
        Ref<W32TextView> keep(r);
        r->undoKey(msg->wParam == 'Y' || shift);
        return true;
    }
    return false;
}
