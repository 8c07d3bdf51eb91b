// A program built as the README builds applications, without a manifest of
// its own, under Wine: booting the driver activates the common-controls 6
// manifest of the library itself, so fields show their placeholders on screen
// and the driver's controls are those of the themed library.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "support/win32/W32Fixture.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/controls/JXButton.h"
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

}  // namespace
