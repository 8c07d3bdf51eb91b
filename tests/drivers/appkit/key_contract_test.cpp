// The key contract every build keeps (support/KeyContract.h), on the macOS
// driver against the model of AppKit: the keys typed at once after the
// shortcut that opens a window all reach the window they were typed for,
// across windows and panels the keys opened; a menu item's shortcut, with
// Shift or without, runs its item once whatever view has the focus.
//
// The keys go into the model's event queue as AppKit queues them, the whole
// burst before the program runs again, and the program takes them in its
// own loop (the application's run, a panel's modal session). The rows'
// Control is Command here, as the driver maps a shortcut on macOS. The
// bridge's state is process-wide, so each case runs in a process of its own;
// waits are on the model's virtual clock.
//
// Sections: keys · held keys · menu shortcuts.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

#include "drivers/appkit/JXAppKitDriver.h"
#include "support/appkit/AKInteractive.h"
#include "support/KeyContract.h"
#include "support/appkit/model/AKModel.h"
#include "support/appkit/model/AKModelServices.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/panels/JXFilePanel.h"
#include "toolkit/text/JXTextField.h"

extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libobjc.so\n";
}

using jxtest::HeldKeyProgram;
using jxtest::MenuShortcutProgram;

namespace {

// ---- keys ---------------------------------------------------------------------------------------
// modifierFlags of the NSEvent documentation.
constexpr uint64_t kShiftFlag = 1 << 17, kCommandFlag = 1 << 20;

// A key of a held-key row as AppKit gives it: a letter, "Return", "Escape",
// or "ctrl+" and a letter, which is Command with the letter on macOS (its characters
// the letter itself). Window 0: AppKit hands a key to whichever window is key
// when the key's turn comes.
void postKey(const std::string& k) {
    const bool command = k.rfind("ctrl+", 0) == 0;
    std::string chars = command ? k.substr(5) : k;
    if (chars == "Return") chars = "\r";
    if (chars == "Escape") chars = "\x1b";
    ak_model_post_key(0, command ? kCommandFlag : 0, chars.c_str(), chars.c_str());
}

// A chord of the menu-shortcut section: Command (for its Control) with the
// key, and Shift, which makes the characters the capital, or the symbol the
// key types with Shift (`shifted`), as AppKit gives them.
void postChord(char key, bool shift, char shifted = 0) {
    const std::string chars(1, shift ? (shifted ? shifted : char(std::toupper(static_cast<unsigned char>(key)))) : key);
    ak_model_post_key(0, kCommandFlag | (shift ? kShiftFlag : 0), chars.c_str(), chars.c_str());
}

// The program runs its own loop until nothing is left to take; the run ends
// there, at a deadline on the virtual clock.
struct Started : JXApplicationDelegate {
    int32_t applicationDidStart(JXApplication*) override { return 0; }
};

class AKKeyContracts : public ::testing::Test {
protected:
    void SetUp() override {
        app = jxtest::akBootInteractive(d);
        app->setDelegate(make<Started>());
    }
    void TearDown() override {
        if (app) app->setMenuBar(nullptr);
        if (window && window->isOpen()) window->close();
        window = nullptr;
        gApp = nullptr;
        gAKApp = nullptr;
        app = nullptr;
        gDriver = nullptr;
    }
    // A window holding `v` (added by `add`), key, with the focus in v.
    Ref<JXView> openWith(const std::function<Ref<JXView>(JXView*)>& add) {
        window = make<JXWindow>();
        Ref<JXView> root = make<JXView>();
        window->open("beneath", JXRect{40, 40, 320, 220}, root);
        app->addWindow(window);
        Ref<JXView> v = add(root);
        EXPECT_TRUE(window->makeFirstResponder(v));
        window->displayAll();
        EXPECT_EQ(window->firstResponder(), v.get());
        return v;
    }
    // The program's run over what is queued, ending at a deadline of the
    // virtual clock well past the last key's handling.
    void run() {
        setenv("JX_AUTOQUIT", "5000", 1);
        EXPECT_EQ(app->run(), 0);
        unsetenv("JX_AUTOQUIT");
    }

    Ref<JXAppKitDriver> d;
    Ref<JXApplication> app;
    Ref<JXWindow> window;
};

// ---- held keys ---------------------------------------------------------------------------------
// The keys of a row after the user's wait, and Mark, queued at once. A
// click on a button of the box is pressed once the keys before it were
// taken, and the keys after it are queued as it is pressed.
std::vector<std::string> gRest;
size_t gRestAt = 0;

void* modalButton(const char* title) {
    const int32_t wn = ak_model_modal_window();
    for (int32_t i = 0; i < ak_model_subview_count(wn); ++i) {
        void* v = ak_model_subview(wn, i);
        const char* t = ak_model_text(v, "text");
        if (t && std::strcmp(t, title) == 0) return v;
    }
    return nullptr;
}

void postRest(void*) {
    for (; gRestAt < gRest.size(); ++gRestAt) {
        const std::string& k = gRest[gRestAt];
        if (k.rfind("click:", 0) != 0) {
            postKey(k);
            continue;
        }
        if (ak_model_queued_events() > 0) {
            ak_model_at(0.1, postRest, nullptr);
            return;
        }
        void* b = modalButton(k.c_str() + 6);
        EXPECT_NE(b, nullptr) << "no button " << k.substr(6) << " in the box";
        for (size_t j = gRestAt + 1; j < gRest.size(); ++j) postKey(gRest[j]);
        postKey("ctrl+m");
        gRestAt = gRest.size();
        if (b) ak_model_user_click(b);
        return;
    }
    postKey("ctrl+m");
}

class AKHeldKeys : public AKKeyContracts, public ::testing::WithParamInterface<jxtest::HeldKeyRow> {
protected:
    void SetUp() override {
        AKKeyContracts::SetUp();
        char tmpl[] = "/tmp/jx-ak-held-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        HeldKeyProgram::folder = tmpl;
        std::ofstream(HeldKeyProgram::folder + "/notes") << "notes";
        HeldKeyProgram::runPanel = [](JXFilePanel* p) {
            // Cancels a panel whose keys went astray, on the virtual clock
            // its modal session serves meanwhile.
            static JXFilePanel* running;
            running = p;
            ak_model_at(
                30, [](void* was) {
                    if (running && running == was && !running->isDone()) running->onCancel(nullptr);
                },
                p);
            char* got = p->run("Open", HeldKeyProgram::folder.c_str());
            running = nullptr;
            return got;
        };
        HeldKeyProgram::reset();
        app->setMenuBar(HeldKeyProgram::menu());
    }
    void TearDown() override {
        HeldKeyProgram::reset();
        std::free(gFileLastDir);
        gFileLastDir = nullptr;
        if (!HeldKeyProgram::folder.empty()) std::filesystem::remove_all(HeldKeyProgram::folder);
        AKKeyContracts::TearDown();
    }
};

TEST_P(AKHeldKeys, EveryKeyTypedWithTheShortcutReachesTheWindowItWasTypedFor) {
    const jxtest::HeldKeyRow& row = GetParam();
    Ref<JXView> beneath = openWith([](JXView* root) {
        Ref<JXTextField> f = make<JXTextField>();
        root->addSubview(f, JXRect{20, 20, 260, 28});
        return Ref<JXView>(f);
    });
    // A program slow to open its window finds every key typed already: here
    // every row is typed whole before the program runs.
    if (row.slowOpen) HeldKeyProgram::slowOpen = [] { ASSERT_GT(ak_model_queued_events(), 0); };
    postKey("ctrl+o");
    if (row.waitBefore == 0) {
        for (const std::string& k : row.keys) postKey(k);
        postKey("ctrl+m");
    } else {
        // The user waits for the box the first keys opened, then answers it
        // and types on at once.
        for (size_t i = 0; i < row.waitBefore; ++i) postKey(row.keys[i]);
        gRest.assign(row.keys.begin() + std::ptrdiff_t(row.waitBefore), row.keys.end());
        gRestAt = 0;
        if (row.keys[row.waitBefore - 1] == "ctrl+k") {
            // The model's alert takes its answer as the user gives it (a
            // key or a press) and no event of the queue, whose later keys
            // wait meanwhile, as in an alert's own loop.
            const std::string& answer = gRest.front();
            if (answer == "Return") ak_model_alert_key("\r");
            else if (answer == "Escape") ak_model_alert_key("\033");
            else if (answer == "click:Replace") ak_model_alert_press(0);
            else if (answer == "click:Keep") ak_model_alert_press(1);
            else FAIL() << "no alert answer for " << answer;
            gRest.erase(gRest.begin());
            postRest(nullptr);
        } else {
            // The rest once the panel's session has shown it a while.
            ak_model_at(1, postRest, nullptr);
        }
    }
    run();
    HeldKeyProgram::expectRow(row, static_cast<JXTextField*>(beneath.get())->text());
}

INSTANTIATE_TEST_SUITE_P(Rows, AKHeldKeys, ::testing::ValuesIn(jxtest::heldKeyRows()),
                         jxtest::heldKeyRowName);

// ---- menu shortcuts -----------------------------------------------------------------------------
class AKMenuShortcutFocus : public AKKeyContracts, public ::testing::WithParamInterface<jxtest::FocusedKind> {};

TEST_P(AKMenuShortcutFocus, EveryChordRunsItsItemOnceAndLeavesTheViewAsItWas) {
    const jxtest::FocusedKind k = GetParam();
    app->setMenuBar(MenuShortcutProgram::menu());
    Ref<JXView> v = openWith([k](JXView* root) { return MenuShortcutProgram::addFocused(k, root); });
    // AppKit's focus is where the program put it: a native view's own, or
    // the draw view's for the view that draws itself.
    const int32_t wn = ak_model_last_window_number();
    if (k == jxtest::FocusedKind::selfDrawn) ASSERT_EQ(ak_model_key_view(wn), ak_model_draw_view(wn));
    else ASSERT_NE(ak_model_key_view(wn), ak_model_draw_view(wn));
    for (const jxtest::ShortcutChord& c : jxtest::kShortcutChords) {
        MenuShortcutProgram::reset();
        postChord(c.key, c.shift, c.shifted);
        postChord('m', false);
        run();
        EXPECT_EQ(window->firstResponder(), v.get()) << "after " << c.what;
        MenuShortcutProgram::expectChord(c, k, v);
    }
}

INSTANTIATE_TEST_SUITE_P(Views, AKMenuShortcutFocus, ::testing::ValuesIn(jxtest::kFocusedKinds),
                         jxtest::focusedKindName);

// ---- a view that takes the keyboard is shown ---------------------------------------------------
// Not expressed on the model: its key view loop (Tab) makes the next view
// first responder as AppKit documents, and no AppKit page documents
// scrolling a scroll view to the key view Tab selects, so the model has
// nothing to follow.
class AKFocusShown : public ::testing::TestWithParam<jxtest::FocusShownRow> {};

TEST_P(AKFocusShown, TheViewTheKeyFocusesScrollsIntoView) {
    GTEST_SKIP() << GetParam().name
                 << ": the model of AppKit documents no scrolling to the key view Tab selects";
}

INSTANTIATE_TEST_SUITE_P(Rows, AKFocusShown, ::testing::ValuesIn(jxtest::kFocusShownRows), jxtest::focusShownRowName);

}  // namespace
