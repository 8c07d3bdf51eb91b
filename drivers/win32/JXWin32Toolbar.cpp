// Native toolbars of the Windows driver: the "ToolbarWindow32" control with a
// label and a 16 x 16 picture per button, the pictures from one image list
// shared by every toolbar (the built-in icons first, then items' own images).
// Segmented controls are rows of check buttons made the same way.
//
// Sections: process-wide state · the control and its buttons · pictures.
#include <cstring>

#include "drivers/win32/JXWin32Driver.h"
#include "drivers/win32/W32Wide.h"
#include "toolkit/controls/JXToolbar.h"
#include "toolkit/core/JXImage.h"
#include "toolkit/drawing/JXIcon.h"

// ---- process-wide state --------------------------------------------------------------------
HIMAGELIST gW32TbImages = nullptr;

namespace {
constexpr int32_t kBuiltinIcons = 25;
constexpr int32_t kLabelUnits = 127;

// The image list calls of the common controls the toolbars are made from:
// looked up at run time under the activation context boot made active, as
// InitCommonControlsEx was. A static import binds version 5 in a program
// without a manifest, whose lists a version 6 toolbar cannot draw.
template <class Fn>
Fn imageListFn(const char* name) {
    return w32SystemFn<Fn>("comctl32.dll", name);
}
}  // namespace

// ---- the control and its buttons ------------------------------------------------------------------
// Labels right of the pictures, no divider, and the control keeps its frame.
HWND JXWin32Driver::w32MakeToolbar(HWND parent, int32_t nodeIdx, int32_t ax, int32_t ay, int32_t w, int32_t hh) {
    HWND tb = w32Create(0, "ToolbarWindow32", "",
                        WS_CHILD | WS_VISIBLE | TBSTYLE_LIST | CCS_NODIVIDER | CCS_NOPARENTALIGN | CCS_NORESIZE, ax, ay,
                        w, hh, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(nodeIdx + W32_CTRL_ID_BASE)),
                        gW32Inst, nullptr);
    if (!tb) return nullptr;
    SendMessageW(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(tb, WM_SETFONT, reinterpret_cast<WPARAM>(gW32Font), TRUE);
    return tb;
}

void JXWin32Driver::w32TbbInit(TBBUTTON* b) {
    if (b) std::memset(b, 0, sizeof *b);
}

// A label of 127 UTF-16 units or more is shown empty rather than cut.
void JXWin32Driver::w32ToolbarAdd(HWND tb, int32_t idCommand, const char* label, int32_t fsStyle, int32_t checked,
                                  int32_t image) {
    wchar_t text[kLabelUnits + 1] = {};
    const int32_t n = label && label[0] ? MultiByteToWideChar(CP_UTF8, 0, label, -1, text, kLabelUnits) : 0;
    if (n < 1) text[0] = 0;
    text[n > 0 ? n : 1] = 0;  // the string pool's list ends with an empty string
    const LRESULT str = SendMessageW(tb, TB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(text));
    TBBUTTON b;
    w32TbbInit(&b);
    b.iBitmap = image;
    b.idCommand = idCommand;
    b.fsState = BYTE(TBSTATE_ENABLED | (checked ? TBSTATE_CHECKED : 0));
    b.fsStyle = BYTE(fsStyle);
    b.iString = str;
    SendMessageW(tb, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&b));
}

void JXWin32Driver::w32ToolbarAddSep(HWND tb) {
    TBBUTTON b;
    w32TbbInit(&b);
    b.iBitmap = 8;  // the separator's width
    b.fsState = TBSTATE_ENABLED;
    b.fsStyle = BTNS_SEP;
    SendMessageW(tb, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&b));
}

// ---- pictures ------------------------------------------------------------------------------------------
HIMAGELIST JXWin32Driver::w32IconList() {
    if (gW32TbImages) return gW32TbImages;
    using CreateFn = HIMAGELIST(WINAPI*)(int, int, UINT, int, int);
    static const CreateFn create = imageListFn<CreateFn>("ImageList_Create");
    HIMAGELIST list = create ? create(16, 16, ILC_COLOR32, 32, 8) : nullptr;
    if (!list) return nullptr;
    for (int32_t k = 0; k < kBuiltinIcons; ++k) w32AddPicture(list, JXIcon::nameAt(k), nullptr);
    gW32TbImages = list;
    return list;
}

int32_t JXWin32Driver::w32AddPicture(HIMAGELIST himl, const char* icon, JXImage* img) {
    if (!himl) return -1;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, 16, 16);
    int32_t index = -1;
    if (mem && bm) {
        HGDIOBJ old = SelectObject(mem, bm);
        w32DrawPicture(mem, icon, img);
        SelectObject(mem, old);
        using AddFn = int(WINAPI*)(HIMAGELIST, HBITMAP, HBITMAP);
        static const AddFn add = imageListFn<AddFn>("ImageList_Add");
        index = add ? add(himl, bm, nullptr) : -1;
    }
    if (bm) DeleteObject(bm);
    if (mem) DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return index;
}

// On the button face: the picture has no transparency of its own.
void JXWin32Driver::w32DrawPicture(HDC hdc, const char* icon, JXImage* img) {
    w32FillRC(hdc, 0, 0, 16, 16, gW32Face);
    auto g = make<JXGdiGraphics>();
    g->bind(hdc, JXRect{0, 0, 16, 16});
    if (img) img->drawIn(g.get(), JXRect{0, 0, int16_t(img->width()), int16_t(img->height())}, JXRect{0, 0, 16, 16}, 255);
    else JXIcon::draw(g.get(), icon ? icon : "", 0, 0, 1);
}

void JXWin32Driver::w32FillRC(HDC hdc, int32_t x, int32_t y, int32_t w, int32_t h, COLORREF color) {
    HBRUSH b = CreateSolidBrush(color);
    const RECT r{x, y, x + w, y + h};
    FillRect(hdc, &r, b);
    DeleteObject(b);
}

// An item's own image is appended to the shared list each time its toolbar is built.
int32_t JXWin32Driver::w32ItemImage(Object* tbw, int32_t j) {
    auto* tb = jxCast<JXToolbar>(tbw);
    if (!tb) return -2;
    if (Ref<JXImage> img = tb->nativeItemImage(j)) return w32AddPicture(w32IconList(), "", img.get());
    const int32_t k = JXIcon::indexOf(tb->nativeItemIcon(j));
    return k >= 0 && k < kBuiltinIcons ? k : -2;
}
