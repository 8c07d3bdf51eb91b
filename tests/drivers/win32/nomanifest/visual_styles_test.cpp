// A program built as the README builds applications, without a manifest of
// its own, under Wine: booting the driver activates the common-controls 6
// manifest of the library itself, so fields show their placeholders on screen
// and the driver's controls are those of the themed library.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "support/win32/W32Fixture.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/controls/JXToolbar.h"
#include "toolkit/text/JXTextField.h"

namespace {

class W32NoManifest : public W32Fixture {};

TEST_F(W32NoManifest, BootActivatesCommonControls6) {
    // The program asks for nothing: no manifest among its resources.
    ASSERT_FALSE(FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), RT_MANIFEST));
    EXPECT_TRUE(gW32Themed);
    const int32_t win = openWindow(320, 120, 20, 20);
    auto tree = make<JXViewTree>();
    auto root = make<JXView>();
    root->attachTo(tree, JXRect{0, 0, 320, 120});
    auto cued = make<JXTextField>();
    cued->setPlaceholder("Search notes");
    root->addSubview(cued.get(), JXRect{10, 10, 200, 24});
    auto bare = make<JXTextField>();
    root->addSubview(bare.get(), JXRect{10, 44, 200, 24});
    auto button = make<JXButton>();
    button->setTitle("Go");
    root->addSubview(button.get(), JXRect{220, 10, 80, 24});
    d->realizeTree(win, tree->objects());
    HWND field = controlOf(tree->objects(), cued->index());
    HWND push = controlOf(tree->objects(), button->index());
    ASSERT_TRUE(field && push);
    // Messages only the controls of common controls 6 answer.
    wchar_t cue[32] = {};
    ASSERT_TRUE(SendMessageW(field, EM_GETCUEBANNER, reinterpret_cast<WPARAM>(cue), 32));
    EXPECT_STREQ(cue, L"Search notes");
    SIZE ideal{};
    EXPECT_TRUE(SendMessageW(push, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)));
    // On screen the empty field with a placeholder shows its text; the one
    // without shows none.
    std::vector<uint32_t> px = snapshot(win);
    const uint32_t blank = at(px, 100, 44 + 12);
    EXPECT_EQ(inkIn(px, JXRect{16, 46, 180, 20}, blank), 0);
    EXPECT_GT(inkIn(px, JXRect{16, 12, 180, 20}, blank), 20);
}

// The names a module imports from a library, read from its import table.
std::vector<std::string> importsFrom(HMODULE module, const char* library) {
    std::vector<std::string> names;
    auto* base = reinterpret_cast<const uint8_t*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress) return names;
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
        if (_stricmp(reinterpret_cast<const char*>(base + d->Name), library) != 0) continue;
        auto* t = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
        for (; t->u1.AddressOfData; ++t)
            if (!IMAGE_SNAP_BY_ORDINAL(t->u1.Ordinal))
                names.push_back(reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + t->u1.AddressOfData)->Name);
    }
    return names;
}

// The toolbar's pictures live in an image list of the same common controls
// as the toolbar. A program without a manifest binds its imports of them to
// version 5, whose lists a version 6 toolbar cannot draw: the library imports
// none of the image list calls, it finds them where the toolbars come from.
TEST_F(W32NoManifest, ImageListCallsAreNotBoundAtLoad) {
    HMODULE library = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   reinterpret_cast<LPCWSTR>(&w32VisualStyles), &library));
    for (const std::string& name : importsFrom(library, "comctl32.dll"))
        EXPECT_NE(name.rfind("ImageList_", 0), 0u) << name;
}

TEST_F(W32NoManifest, ToolbarPicturesComeFromTheToolbarsCommonControls) {
    const int32_t win = openWindow(320, 80, 20, 20);
    auto tree = make<JXViewTree>();
    auto root = make<JXView>();
    root->attachTo(tree, JXRect{0, 0, 320, 80});
    auto bar = make<JXToolbar>();
    root->addSubview(bar.get(), JXRect{0, 0, 320, 40});
    bar->addItem("save", "Save", 1, 60);
    bar->setItemIcon(1, "save");
    d->realizeTree(win, tree->objects());
    HWND tb = controlOf(tree->objects(), bar->index());
    ASSERT_TRUE(tb);
    auto list = reinterpret_cast<HIMAGELIST>(SendMessageW(tb, TB_GETIMAGELIST, 0, 0));
    ASSERT_TRUE(list);
    // Asked of the library whose code runs the toolbar.
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(GetWindowLongPtrW(tb, GWLP_WNDPROC)), &module);
    using CountFn = int(WINAPI*)(HIMAGELIST);
    auto count = reinterpret_cast<CountFn>(reinterpret_cast<void*>(GetProcAddress(module, "ImageList_GetImageCount")));
    ASSERT_TRUE(count);
    EXPECT_GE(count(list), 25) << "the built-in pictures";
    // On screen the button shows its picture left of its label.
    RECT r{};
    ASSERT_TRUE(SendMessageW(tb, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r)));
    std::vector<uint32_t> px = snapshot(win);
    POINT o{0, 0};
    MapWindowPoints(tb, hwnd(win), &o, 1);
    const uint32_t ground = at(px, o.x + r.left + 1, o.y + r.top + 1);
    EXPECT_GT(inkIn(px, JXRect{int16_t(o.x + r.left + 3), int16_t(o.y + r.top + 2), 18, int16_t(r.bottom - r.top - 4)}, ground), 20);
}

}  // namespace
