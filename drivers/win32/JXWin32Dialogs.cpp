// Dialogs and alerts of the Windows driver: the common file, colour and font
// dialogs (wide functions, so paths and face names keep their spelling) and
// the message box of the view core's alerts, its buttons titled as the caller
// asks.
//
// Sections: file dialogs · colour and font · alerts · navigation.
#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "drivers/win32/JXWin32Driver.h"
#include "drivers/win32/JXWin32Services.h"
#include "drivers/win32/W32Wide.h"
#include "toolkit/core/JXApplication.h"

UINT_PTR(CALLBACK* gW32TestDialogHook)(HWND, UINT, WPARAM, LPARAM) = nullptr;

namespace {
// Dialogs and alerts are modal to the whole application: the window the user
// works in owns the box (which disables it), and every other window of the
// thread is disabled until the box ends, so no click reaches one meanwhile.
// The owner is the active window, a toolkit window or a box already up (an
// alert over an alert or over a native dialog), else a shown toolkit window;
// without one the box has no owner and is task modal. Each box gives back
// exactly what it disabled, so nested boxes undo their own, innermost first:
// a window an outer box disabled stays so until that box ends. A toolkit
// window made while the box is up waits for it too (w32ModalAdopt), and the
// run's deadline ends the box as its Cancel does.
class ModalScope;
thread_local std::vector<ModalScope*> gBoxes;  // the boxes up on this thread, outermost first
void CALLBACK boxDeadline(HWND, UINT, UINT_PTR id, DWORD);

class ModalScope {
public:
    ModalScope() : sessionsBeneath_(w32ModalSessions()), quit_(W32HeldQuit::take()) {
        HWND active = GetActiveWindow();
        if (active && IsWindowVisible(active) && IsWindowEnabled(active) &&
            GetWindowThreadProcessId(active, nullptr) == GetCurrentThreadId())
            owner_ = active;
        for (int32_t h = 1; h < gW32NextHandle && h < W32_WINDOWS && !owner_; ++h)
            if (gW32Hwnds[h] && IsWindowVisible(gW32Hwnds[h]) && IsWindowEnabled(gW32Hwnds[h])) owner_ = gW32Hwnds[h];
        // The toolkit's windows, shown or not, and every other shown window of
        // the thread (a box or a dialog beneath this one).
        for (int32_t h = 1; h < gW32NextHandle && h < W32_WINDOWS; ++h) disable(gW32Hwnds[h]);
        EnumThreadWindows(GetCurrentThreadId(), &ModalScope::visit, reinterpret_cast<LPARAM>(this));
        gBoxes.push_back(this);
        // The application's loop waits beneath the box: its deadline ends the box.
        const int32_t left = gApp ? gApp->deadlineLeftMs() : -1;
        if (left >= 0) deadline_ = SetTimer(nullptr, 0, UINT(left > 0 ? left : 1), boxDeadline);
    }
    ~ModalScope() {
        if (deadline_) KillTimer(nullptr, deadline_);
        std::erase(gBoxes, this);
        for (auto it = disabled_.rbegin(); it != disabled_.rend(); ++it)
            if (IsWindow(*it)) EnableWindow(*it, TRUE);
        quit_.giveBack();
    }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
    HWND owner() const { return owner_; }
    UINT_PTR& deadlineTimer() { return deadline_; }
    size_t sessionsBeneath() const { return sessionsBeneath_; }
    // A window made while this box is up: it waits until the box ends.
    void adopt(HWND w) { disable(w); }
    bool holds(HWND w) const { return std::find(disabled_.begin(), disabled_.end(), w) != disabled_.end(); }
    void forget(HWND w) { std::erase(disabled_, w); }

private:
    static BOOL CALLBACK visit(HWND w, LPARAM self) {
        if (IsWindowVisible(w)) reinterpret_cast<ModalScope*>(self)->disable(w);
        return TRUE;
    }
    void disable(HWND w) {
        if (!w || w == owner_ || !IsWindowEnabled(w)) return;
        EnableWindow(w, FALSE);
        disabled_.push_back(w);
    }
    HWND owner_ = nullptr;
    std::vector<HWND> disabled_;
    size_t sessionsBeneath_ = 0;  // the toolkit's modal sessions running when the box began
    // A quit queued as the box began, or posted while it is up, would end
    // its loop with its first button as the answer: held until it is over.
    W32HeldQuit quit_;
    UINT_PTR deadline_ = 0;
};

// The run's deadline passed while boxes were up: each ends as its Cancel
// ends it (message boxes and the common dialogs alike), and the run's loop
// then stops. A dialog shows itself only once its queue is first empty, so
// the timer may come before it is on screen (a slow machine, a deadline
// already passed as the box began): then it is asked again shortly, until
// a box was there to end.
BOOL CALLBACK cancelBox(HWND w, LPARAM cancelled) {
    wchar_t cls[16] = {};
    if (IsWindowVisible(w) && GetClassNameW(w, cls, 16) && std::wcscmp(cls, L"#32770") == 0) {
        PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        ++*reinterpret_cast<int*>(cancelled);
    }
    return TRUE;
}
void CALLBACK boxDeadline(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    int cancelled = 0;
    EnumThreadWindows(GetCurrentThreadId(), &cancelBox, reinterpret_cast<LPARAM>(&cancelled));
    for (ModalScope* b : gBoxes) {
        if (b->deadlineTimer() != id) continue;
        b->deadlineTimer() = cancelled ? 0 : SetTimer(nullptr, 0, 50, boxDeadline);
        break;
    }
}

template <class Fn>
Fn comdlg(const char* name) {
    return w32SystemFn<Fn>("comdlg32.dll", name);
}

// Before boot the application has no windows for a dialog to serve.
bool dialogMayRun(const char* call) {
    return jxDriverStarted(gW32Inst && gW32Gfx, call, "no dialog opens and nothing is chosen");
}
}  // namespace

bool w32BoxAdopt(HWND w) {
    // Only a box begun outside every session: inside one, the outermost
    // session holds the window (w32ModalAdopt).
    if (gBoxes.empty() || gBoxes.front()->sessionsBeneath() != 0) return false;
    gBoxes.front()->adopt(w);
    return true;
}

bool w32BoxHolds(HWND w) {
    for (const ModalScope* b : gBoxes)
        if (b->holds(w)) return true;
    return false;
}

namespace {
// A box or a pop-up menu owned by the window being destroyed would go with
// it, and its loop would answer for the user (an alert its cancel, a dialog
// nothing, a menu no entry). It is cut loose instead, as the toolkit's own
// windows are (w32ModalForget): with no owner it stays shown and active, and
// its loop goes on until the user answers. Unowned, it is in the state of a
// box asked with no window open, which needs no other window to stay
// usable; a hidden stand-in owner would add a window the box depends on
// (the end of a dialog enables its owner and activates the next window).
// Putting off the window's destruction until the box ends is not needed
// either: the program closed it, its views are detached already, and it
// goes at once, so for the program it is closed like any other.
BOOL CALLBACK cutBoxLoose(HWND w, LPARAM owner) {
    wchar_t cls[16] = {};
    if (GetWindow(w, GW_OWNER) != reinterpret_cast<HWND>(owner) || !GetClassNameW(w, cls, 16)) return TRUE;
    // A dialog (the message box, a common dialog) or a pop-up menu's window.
    if (std::wcscmp(cls, L"#32770") == 0 || std::wcscmp(cls, L"#32768") == 0) SetWindowLongPtrW(w, GWLP_HWNDPARENT, 0);
    return TRUE;
}
}  // namespace

void w32BoxForget(HWND w) {
    for (ModalScope* b : gBoxes) b->forget(w);
    if (w && (!gBoxes.empty() || w32PopUpUp()))
        EnumThreadWindows(GetCurrentThreadId(), &cutBoxLoose, reinterpret_cast<LPARAM>(w));
}

// ---- file dialogs ---------------------------------------------------------------------------
namespace {
int32_t fileDialog(bool save, const char* prompt, const char* startDir, const char* defaultName, char* out,
                   int32_t outCap) {
    if (!out || outCap < 1) return 0;
    out[0] = 0;
    std::wstring title, dir, name;
    w32ToWide(prompt ? prompt : "", &title, false);
    w32ToWide(startDir ? startDir : "", &dir, false);
    if (save && defaultName) w32ToWide(defaultName, &name, false);
    // The chosen path comes back in UTF-16, in room for the longest path the
    // caller's buffer could hold once converted (at most the system's longest).
    const size_t units = size_t(outCap < 32767 ? outCap : 32767) + 1;
    std::vector<wchar_t> buf(units, 0);
    if (name.size() >= buf.size()) name.resize(buf.size() - 1);
    std::memcpy(buf.data(), name.c_str(), name.size() * sizeof(wchar_t));

    static const wchar_t filter[] = L"All\0*.*\0";
    ModalScope modal;
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = modal.owner();
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = buf.data();
    ofn.nMaxFile = DWORD(buf.size());
    ofn.lpstrInitialDir = dir.empty() ? nullptr : dir.c_str();
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY |
                (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    if (gW32TestDialogHook) {
        ofn.Flags |= OFN_ENABLEHOOK;
        ofn.lpfnHook = gW32TestDialogHook;
    }
    using OleInitFn = HRESULT(WINAPI*)(void*);
    using OleDoneFn = void(WINAPI*)();
    using RunFn = BOOL(WINAPI*)(OPENFILENAMEW*);
    auto oleInit = w32SystemFn<OleInitFn>("ole32.dll", "OleInitialize");
    auto oleDone = w32SystemFn<OleDoneFn>("ole32.dll", "OleUninitialize");
    auto run = comdlg<RunFn>(save ? "GetSaveFileNameW" : "GetOpenFileNameW");
    if (!run) return 0;
    // Only a successful initialization is undone: undoing a failed one would
    // take away the application's own.
    const bool inited = oleInit && SUCCEEDED(oleInit(nullptr));
    const BOOL ok = run(&ofn);
    if (inited && oleDone) oleDone();
    if (!ok) return 0;
    const std::string path = w32ToUtf8(buf.data(), -1);
    // A path the caller's buffer cannot hold whole is no answer.
    if (path.empty() || path.size() > size_t(outCap - 1)) return 0;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return 1;
}
}  // namespace

bool JXWin32Driver::hasNativeFileOpen() { return true; }
bool JXWin32Driver::hasNativeFileSave() { return true; }

int32_t JXWin32Driver::fileOpen(const char* prompt, const char* startDir, char* out, int32_t outCap) {
    if (!dialogMayRun("JXOpenPanel.run")) return 0;
    return fileDialog(false, prompt, startDir, nullptr, out, outCap);
}

int32_t JXWin32Driver::fileSave(const char* prompt, const char* startDir, const char* defaultName, char* out,
                                int32_t outCap) {
    if (!dialogMayRun("JXSavePanel.run")) return 0;
    return fileDialog(true, prompt, startDir, defaultName, out, outCap);
}

// ---- colour and font ------------------------------------------------------------------------
bool JXWin32Driver::hasNativeColorPicker() { return true; }
bool JXWin32Driver::hasNativeFontPicker() { return true; }

int32_t JXWin32Driver::pickColor(int32_t r, int32_t g, int32_t b, int32_t* outR, int32_t* outG, int32_t* outB) {
    if (!dialogMayRun("pickColor")) return 0;
    COLORREF custom[16];
    for (COLORREF& c : custom) c = 0xFFFFFF;
    ModalScope modal;
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = modal.owner();
    cc.rgbResult = COLORREF((r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16);
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (gW32TestDialogHook) {
        cc.Flags |= CC_ENABLEHOOK;
        cc.lpfnHook = gW32TestDialogHook;
    }
    using RunFn = BOOL(WINAPI*)(CHOOSECOLORW*);
    auto run = comdlg<RunFn>("ChooseColorW");
    if (!run || !run(&cc)) return 0;
    if (outR) *outR = int32_t(cc.rgbResult & 0xFF);
    if (outG) *outG = int32_t((cc.rgbResult >> 8) & 0xFF);
    if (outB) *outB = int32_t((cc.rgbResult >> 16) & 0xFF);
    return 1;
}

int32_t JXWin32Driver::pickFont(const char* inFamily, int32_t inSize, int32_t inBold, int32_t inItalic,
                                char* outFamily, int32_t outCap, int32_t* outSize, int32_t* outBold,
                                int32_t* outItalic) {
    if (!dialogMayRun("pickFont")) return 0;
    LOGFONTW lf{};
    lf.lfHeight = -((inSize * 96 + 36) / 72);
    lf.lfWeight = inBold ? 700 : 400;
    lf.lfItalic = inItalic ? 1 : 0;
    std::wstring face;
    w32ToWide(inFamily ? inFamily : "", &face, false);
    const size_t n = face.size() < 31 ? face.size() : 31;
    std::memcpy(lf.lfFaceName, face.c_str(), n * sizeof(wchar_t));
    ModalScope modal;
    CHOOSEFONTW cf{};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = modal.owner();
    cf.lpLogFont = &lf;
    cf.iPointSize = inSize * 10;
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_NOVERTFONTS;
    if (gW32TestDialogHook) {
        cf.Flags |= CF_ENABLEHOOK;
        cf.lpfnHook = gW32TestDialogHook;
    }
    using RunFn = BOOL(WINAPI*)(CHOOSEFONTW*);
    auto run = comdlg<RunFn>("ChooseFontW");
    if (!run || !run(&cf)) return 0;
    if (outFamily && outCap > 0) {
        // At most 31 bytes of the name, as the record holds it, cut whole.
        w32CopyUtf8(w32ToUtf8(lf.lfFaceName, -1), outFamily, outCap < 32 ? outCap : 32);
    }
    if (outSize) *outSize = (cf.iPointSize + 5) / 10;
    if (outBold) *outBold = lf.lfWeight >= 600 ? 1 : 0;
    if (outItalic) *outItalic = lf.lfItalic ? 1 : 0;
    return 1;
}

// ---- alerts -------------------------------------------------------------------------------------
// The message box shows the system's own labels; a hook renames its buttons
// to the caller's titles once the box has set itself up and before it is
// shown, so the user reads the choice the application offers.
namespace {
thread_local HHOOK gAlertHook = nullptr;
thread_local const std::vector<std::wstring>* gAlertTitles = nullptr;
thread_local const int* gAlertIds = nullptr;
thread_local int gAlertDefault = 0;  // the id of the caller's default button

// A button title as written: the box reads "&" as the mark of an access
// key, so each is doubled and no letter of the title answers the box.
std::wstring plainTitle(const std::wstring& t) {
    std::wstring out;
    for (wchar_t c : t) {
        if (c == L'&') out += L'&';
        out += c;
    }
    return out;
}

LRESULT CALLBACK alertHookProc(int code, WPARAM wParam, LPARAM lParam) {
    const auto* m = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && m && m->message == WM_INITDIALOG && gAlertTitles) {
        for (size_t k = 0; k < gAlertTitles->size(); ++k) {
            const std::wstring& t = (*gAlertTitles)[k];
            if (HWND b = GetDlgItem(m->hwnd, gAlertIds[k]); b && !t.empty()) SetWindowTextW(b, plainTitle(t).c_str());
        }
        // Return presses the default button too, not only a click on the focused one.
        if (HWND b = GetDlgItem(m->hwnd, gAlertDefault)) {
            SendMessageW(m->hwnd, DM_SETDEFID, WPARAM(gAlertDefault), 0);
            SendMessageW(m->hwnd, WM_NEXTDLGCTL, WPARAM(b), TRUE);
        }
        gAlertTitles = nullptr;  // the box only: no later dialog of this thread
    }
    return CallNextHookEx(gAlertHook, code, wParam, lParam);
}

// lines with every "|" a line break, at most 510 bytes and never cut inside a character.
std::string alertText(const char* lines) {
    std::string s = lines ? lines : "";
    if (s.size() > 510) {
        size_t n = 510;
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
        s.resize(n);
    }
    for (char& c : s)
        if (c == '|') c = '\n';
    return s;
}

// More buttons than the message box holds: a box of the driver's own, a
// dialog built in memory with one button per title, laid out once it knows
// its font. Escape and the close box answer the last button, as they answer
// the message box's last; Return presses the default.
constexpr int kFirstButtonId = 100;
struct OwnBox {
    std::wstring text;
    std::vector<std::wstring> titles;
    int defaultIndex = 0;  // 0-based
    bool error = false;
};

// Lays the box out in pixels: the icon, the text beside it, and the buttons
// in one row under them, right-aligned, in the order the caller added them.
void layOutOwnBox(HWND dlg, const OwnBox& box) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(dlg, WM_GETFONT, 0, 0));
    HDC dc = GetDC(dlg);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    RECT unit{0, 0, 4, 8};
    MapDialogRect(dlg, &unit);  // one dialog unit in pixels: right / 4 across, bottom / 8 down
    const int margin = MulDiv(7, unit.right, 4), gap = MulDiv(4, unit.right, 4);
    const int buttonH = MulDiv(14, unit.bottom, 8), minButtonW = MulDiv(50, unit.right, 4);
    const int icon = GetSystemMetrics(SM_CXICON);
    RECT text{0, 0, MulDiv(220, unit.right, 4), 0};
    DrawTextW(dc, box.text.empty() ? L" " : box.text.c_str(), -1, &text, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    std::vector<int> widths;
    int row = 0;
    for (const std::wstring& t : box.titles) {
        SIZE sz{};
        GetTextExtentPoint32W(dc, t.c_str(), int(t.size()), &sz);
        widths.push_back(std::max(minButtonW, int(sz.cx) + 2 * margin));
        row += widths.back();
    }
    row += gap * int(box.titles.size() - 1);
    if (old) SelectObject(dc, old);
    ReleaseDC(dlg, dc);

    const int textX = margin + icon + margin;
    const int topH = std::max(icon, int(text.bottom));
    const int clientW = std::max(textX + int(text.right), row) + 2 * margin;
    const int clientH = margin + topH + margin + buttonH + margin;
    SetWindowPos(GetDlgItem(dlg, kFirstButtonId - 1), nullptr, margin, margin, icon, icon, SWP_NOZORDER);
    SetWindowPos(GetDlgItem(dlg, kFirstButtonId - 2), nullptr, textX, margin + std::max(0, (icon - int(text.bottom)) / 2),
                 text.right, text.bottom, SWP_NOZORDER);
    int x = clientW - margin - row;
    for (size_t k = 0; k < box.titles.size(); ++k) {
        SetWindowPos(GetDlgItem(dlg, kFirstButtonId + int(k)), nullptr, x, clientH - margin - buttonH, widths[k], buttonH,
                     SWP_NOZORDER);
        x += widths[k] + gap;
    }
    // The whole box, centred over its owner (the screen without one).
    RECT frame{0, 0, clientW, clientH};
    AdjustWindowRectEx(&frame, DWORD(GetWindowLongPtrW(dlg, GWL_STYLE)), FALSE,
                       DWORD(GetWindowLongPtrW(dlg, GWL_EXSTYLE)));
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (HWND owner = GetWindow(dlg, GW_OWNER)) GetWindowRect(owner, &over);
    int left = (over.left + over.right - w) / 2, top = (over.top + over.bottom - h) / 2;
    left = std::clamp(left, 0, std::max(0, GetSystemMetrics(SM_CXSCREEN) - w));
    top = std::clamp(top, 0, std::max(0, GetSystemMetrics(SM_CYSCREEN) - h));
    SetWindowPos(dlg, nullptr, left, top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK ownBoxProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    const auto* box = reinterpret_cast<const OwnBox*>(GetWindowLongPtrW(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        box = reinterpret_cast<const OwnBox*>(lp);
        SetWindowLongPtrW(dlg, DWLP_USER, lp);
        SetWindowTextW(dlg, L"Alert");
        SetDlgItemTextW(dlg, kFirstButtonId - 2, box->text.c_str());
        SendDlgItemMessageW(dlg, kFirstButtonId - 1, STM_SETICON,
                            WPARAM(LoadIconW(nullptr, box->error ? IDI_ERROR : IDI_INFORMATION)), 0);
        for (size_t k = 0; k < box->titles.size(); ++k)
            SetDlgItemTextW(dlg, kFirstButtonId + int(k), plainTitle(box->titles[k]).c_str());
        layOutOwnBox(dlg, *box);
        const int def = kFirstButtonId + box->defaultIndex;
        SendMessageW(dlg, DM_SETDEFID, WPARAM(def), 0);
        SetFocus(GetDlgItem(dlg, def));
        return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
        if (!box || HIWORD(wp) != BN_CLICKED) break;
        const int id = LOWORD(wp), n = int(box->titles.size());
        // Escape, the close box and the run's deadline come as IDCANCEL.
        if (id == IDCANCEL) EndDialog(dlg, n);
        else if (id >= kFirstButtonId && id < kFirstButtonId + n) EndDialog(dlg, id - kFirstButtonId + 1);
        return TRUE;
    }
    case WM_CLOSE:
        if (box) EndDialog(dlg, INT_PTR(box->titles.size()));
        return TRUE;
    default:
        break;
    }
    return FALSE;
}

// The dialog template: the icon, the text and one button per title, placed
// by layOutOwnBox. Titles and text are set at WM_INITDIALOG.
std::vector<WORD> ownBoxTemplate(size_t buttons) {
    std::vector<WORD> t;
    auto align = [&] {
        if (t.size() % 2) t.push_back(0);  // DWORD alignment of each item
    };
    auto dword = [&](DWORD v) {
        t.push_back(LOWORD(v));
        t.push_back(HIWORD(v));
    };
    auto str = [&](const wchar_t* s) {
        for (; *s; ++s) t.push_back(WORD(*s));
        t.push_back(0);
    };
    dword(DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    dword(0);                      // extended style
    t.push_back(WORD(buttons + 2));  // items
    for (int k = 0; k < 4; ++k) t.push_back(0);  // x, y, cx, cy: set at layout
    t.push_back(0);                // no menu
    t.push_back(0);                // the dialog class
    t.push_back(0);                // title: set at WM_INITDIALOG
    t.push_back(8);
    str(L"MS Shell Dlg");
    auto item = [&](DWORD style, int id, WORD cls) {
        align();
        dword(style | WS_CHILD | WS_VISIBLE);
        dword(0);
        for (int k = 0; k < 4; ++k) t.push_back(0);
        t.push_back(WORD(id));
        t.push_back(0xFFFF);
        t.push_back(cls);
        t.push_back(0);  // no text
        t.push_back(0);  // no creation data
    };
    item(SS_ICON, kFirstButtonId - 1, 0x0082);
    item(SS_LEFT | SS_NOPREFIX, kFirstButtonId - 2, 0x0082);
    for (size_t k = 0; k < buttons; ++k) item(BS_PUSHBUTTON | WS_TABSTOP, kFirstButtonId + int(k), 0x0080);
    return t;
}
}  // namespace

int32_t JXWin32Driver::alertRun(int32_t icon, const char* lines, const char* buttons, int32_t defaultBtn) {
    if (!jxDriverStarted(gW32Inst && gW32Gfx, "JXAlert.runModal", "it answers its cancel"))
        return jxAlertCancelAnswer(buttons);
    std::vector<std::wstring> titles;
    {
        const char* p = buttons ? buttons : "";
        for (;;) {
            const char* bar = std::strchr(p, '|');
            const std::string t = bar ? std::string(p, size_t(bar - p)) : std::string(p);
            std::wstring w;
            w32ToWide(t.c_str(), &w, false);
            titles.push_back(w);
            if (!bar) break;
            p = bar + 1;
        }
    }
    const size_t count = titles.size();
    const int32_t shown = int32_t(count);
    // A default outside the buttons shown falls back to the first.
    const int32_t def = defaultBtn >= 1 && defaultBtn <= shown ? defaultBtn : 1;
    std::wstring text;
    w32ToWide(alertText(lines).c_str(), &text, false);
    if (count > 3) {
        OwnBox box{text, titles, def - 1, icon >= 3};
        const std::vector<WORD> tmpl = ownBoxTemplate(count);
        ModalScope modal;
        const INT_PTR r = DialogBoxIndirectParamW(gW32Inst, reinterpret_cast<const DLGTEMPLATE*>(tmpl.data()),
                                                  modal.owner(), ownBoxProc, reinterpret_cast<LPARAM>(&box));
        // A box that could not be made answers as one cancelled.
        return r >= 1 && r <= shown ? int32_t(r) : shown;
    }
    static const int okIds[] = {IDOK}, okCancelIds[] = {IDOK, IDCANCEL}, yncIds[] = {IDYES, IDNO, IDCANCEL};
    UINT type = MB_OK;
    const int* ids = okIds;
    if (count == 2) {
        type = MB_OKCANCEL;
        ids = okCancelIds;
    } else if (count == 3) {
        type = MB_YESNOCANCEL;
        ids = yncIds;
    }
    type |= icon < 3 ? MB_ICONINFORMATION : MB_ICONERROR;
    if (def == 2) type |= MB_DEFBUTTON2;
    if (def == 3) type |= MB_DEFBUTTON3;

    gAlertTitles = &titles;
    gAlertIds = ids;
    gAlertDefault = ids[def - 1];
    ModalScope modal;
    type |= modal.owner() ? MB_APPLMODAL : MB_TASKMODAL;
    gAlertHook = SetWindowsHookExW(WH_CALLWNDPROCRET, alertHookProc, nullptr, GetCurrentThreadId());
    const int r = MessageBoxW(modal.owner(), text.c_str(), L"Alert", type);
    if (gAlertHook) UnhookWindowsHookEx(gAlertHook);
    gAlertHook = nullptr;
    gAlertTitles = nullptr;
    if (shown == 1) return 1;
    if (shown == 2) return r == IDOK ? 1 : 2;
    return r == IDYES ? 1 : r == IDNO ? 2 : 3;
}

// ---- navigation --------------------------------------------------------------------------------
bool JXWin32Driver::hasNativeNavigation() { return false; }
void* JXWin32Driver::navAttach(int32_t win, int32_t navId, int32_t x, int32_t y, int32_t w, int32_t h) {
    return nullptr;
}
void JXWin32Driver::navPush(void* nav, const char* title, int32_t animated) {}
void JXWin32Driver::navPop(void* nav, int32_t animated) {}
