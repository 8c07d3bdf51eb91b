// A file panel that runs a test's next step once, from inside its modal loop
// (its first pass through syncMask). A step that stopped at a failed
// assertion of its own and left the panel open cancels it, so the loop does
// not wait for ever for input the step never gave (cases run in a loop each
// get the same guard).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/panels/JXFilePanel.h"

namespace jxtest {

struct ScriptedPanel : JXFilePanel {
    std::function<void()> onTurn;
    void syncMask() override {
        JXFilePanel::syncMask();
        if (!onTurn) return;
        auto f = std::move(onTurn);
        onTurn = nullptr;
        const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
        const int before = result->total_part_count();
        f();
        for (int i = before; i < result->total_part_count() && !isDone(); ++i)
            if (result->GetTestPartResult(i).fatally_failed()) onCancel(nullptr);
    }
};

// A file panel whose loop gives up after `limit` passes: it cancels itself
// and says so (guarded), so a case whose panel waits on past the end of its
// run fails instead of hanging. For loops on a clock of the test's own (the
// test driver's, the macOS model's), where no real time passes to bound them.
struct BoundedPanel : JXFilePanel {
    int passes = 0, limit = 20000;
    bool guarded = false;
    void syncMask() override {
        JXFilePanel::syncMask();
        if (++passes > limit && !isDone()) {
            guarded = true;
            onCancel(nullptr);
        }
    }
};

// A document window under a modal panel, with the application's File menu:
// Save (Control+S) and Close (Control+W, which closes the document). The
// items that ran are listed in `ran`, so a test sees whether a shortcut or a
// menu choice got past the panel.
struct DocumentMenus {
    static inline std::vector<std::string> ran;
    static inline Ref<JXWindow> document;
    static void save(JXMenuItem*) { ran.push_back("save"); }
    static void close(JXMenuItem*) {
        ran.push_back("close");
        if (gApp && document) gApp->closeWindow(document);
    }
    // Installs the menu bar on app and opens the document at frame.
    static void install(JXApplication* app, JXRect frame) {
        ran.clear();
        Ref<JXMenuBar> bar = make<JXMenuBar>();
        Ref<JXMenu> file = bar->addMenu("File");
        file->addItem("Save", JXMenuItem::Action(&save))->setShortcut('s', false);
        file->addItem("Close", JXMenuItem::Action(&close))->setShortcut('w', false);
        app->setMenuBar(bar);
        document = make<JXWindow>();
        document->open("Document", frame, make<JXView>());
        app->addWindow(document);
    }
    static void remove() {
        if (document) document->close();
        document = nullptr;
    }
};

}  // namespace jxtest
