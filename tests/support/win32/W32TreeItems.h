// Reading the items of a native tree view.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

// The text of a tree view's item (up to 63 characters).
inline std::wstring w32TreeItemText(HWND tree, HTREEITEM h) {
    wchar_t buf[64] = {};
    TVITEMW it{};
    it.mask = TVIF_TEXT | TVIF_HANDLE;
    it.hItem = h;
    it.pszText = buf;
    it.cchTextMax = 64;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    return buf;
}
