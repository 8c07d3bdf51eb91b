// A window that opens under a pointer that has not moved takes its first
// click and the keys typed after (the shared rows of
// tests/support/PointerContract.h), on the Windows driver under Wine with
// real input (SendInput): the pointer is parked where the window's view will
// be while another window of the program has the keys, the window opens
// under it with a field of its own focused, and a press and release with no
// move before them land there; then the letters are typed. Several rounds,
// each with a window of its own.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "support/PointerContract.h"
#include "support/win32/W32Input.h"
#include "support/win32/W32KeyWindow.h"

namespace {

using jxtest::RestingRow;
using jxtest::RestingScene;

// The scene in a window of its own at (40, 40), its decoy focused.
struct Opened {
    Ref<JXViewTree> tree;
    Ref<JXWindow> window;
    std::unique_ptr<RestingScene> scene;
};

class W32PointerAtRest : public W32KeyWindowFixture, public ::testing::WithParamInterface<RestingRow> {
protected:
    W32PointerAtRest() : W32KeyWindowFixture("beneath", 360, 300) {}
    void TearDown() override {
        if (opened.window && opened.window->isOpen()) app->closeWindow(opened.window);
        opened = {};
        if (window) w32TakeInputGiven();  // nothing given when the row was skipped
        W32KeyWindowFixture::TearDown();
    }
    void openScene(const RestingRow& row) {
        opened.tree = make<JXViewTree>();
        Ref<JXView> root = make<JXView>();
        root->attachTo(opened.tree, RestingScene::kWindow);
        opened.scene = std::make_unique<RestingScene>(row);
        opened.scene->build(root);
        opened.window = make<JXWindow>();
        opened.window->openWithTree(RestingScene::kTitle, JXRect{40, 40, RestingScene::kWindow.w, RestingScene::kWindow.h},
                                    opened.tree);
        ASSERT_TRUE(opened.window->isOpen());
        app->addWindow(opened.window);
        opened.window->makeFirstResponder(opened.scene->decoy);
        opened.window->displayAll();
    }
    void closeScene() {
        app->closeWindow(opened.window);
        opened = {};
        turnsUntil([] { return true; });
    }
    Opened opened;
};

TEST_P(W32PointerAtRest, AWindowOpenedUnderAStillPointerTakesItsFirstClickAndTheKeysAfter) {
    const RestingRow& row = GetParam();
    if (!(row.builds & jxtest::onWindows)) GTEST_SKIP() << row.name << ": " << row.whyNot;
    open();
    for (int round = 0; round < jxtest::kRestingRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        // Where the target's middle lies on the screen, learnt from a window
        // opened and closed before.
        POINT at{RestingScene::clickPoint().x, RestingScene::clickPoint().y};
        openScene(row);
        ASSERT_TRUE(ClientToScreen(hwnd(opened.window->handle()), &at));
        closeScene();
        // The pointer parked there over the window beneath, which has the keys.
        focus(top());
        w32RealPointer(at);
        ASSERT_TRUE(w32TakeInputGiven());
        POINT rest{};
        ASSERT_TRUE(turnsUntil([&] {
            return GetCursorPos(&rest) && std::abs(rest.x - at.x) <= 1 && std::abs(rest.y - at.y) <= 1;
        }, 5000)) << "the pointer never came to rest there";
        openScene(row);
        RestingScene& s = *opened.scene;
        const HWND w = hwnd(opened.window->handle());
        ASSERT_TRUE(turnsUntil([&] {
            if (GetForegroundWindow() != w) SetForegroundWindow(w);
            return GetForegroundWindow() == w && opened.window->firstResponder() == s.decoy.get();
        }, 5000)) << "the window did not open in front with its field focused";
        POINT p{};
        ASSERT_TRUE(GetCursorPos(&p));
        ASSERT_EQ(p.x, rest.x) << "the pointer moved";
        ASSERT_EQ(p.y, rest.y) << "the pointer moved";
        // One press and release where the pointer rests, no move before
        // them, then the letters.
        INPUT click[2] = {};
        click[0].type = click[1].type = INPUT_MOUSE;
        click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(2, click, sizeof(INPUT));
        ASSERT_TRUE(turnsUntil([&] { return opened.window->firstResponder() == s.target.get(); }, 5000))
            << "the click did not focus the view under the pointer";
        std::wstring typed;
        for (const char* c = jxtest::kRestingTyped; *c; ++c) typed += wchar_t(*c);
        w32RealType(typed.c_str());
        turnsUntil([&] { return s.typed() == jxtest::kRestingTyped; }, 5000);
        jxtest::expectRestingClickTook(s, opened.window->firstResponder());
        closeScene();
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, W32PointerAtRest, ::testing::ValuesIn(jxtest::restingRows()),
                         jxtest::restingRowName);

}  // namespace
