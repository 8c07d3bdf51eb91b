// Keys typed at once after the shortcut that opens a window, against real
// GTK 4 under Xvfb with real keys (xdotool): the shared rows of
// support/KeyContract.h, each typed in one burst as fast as xdotool types.
// One process per test case.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bridge-gtk/jx_gtk.h"
#include "support/GtkInput.h"
#include "support/GtkWatchdog.h"
#include "support/GtkWindowTest.h"
#include "support/KeyContract.h"
#include "toolkit/text/JXTextField.h"

using jxgui::pumpUntil;
using jxtest::HeldKeyProgram;

namespace {

class GtkHeldKeys : public jxgui::GtkWindowTest<JXView>, public ::testing::WithParamInterface<jxtest::HeldKeyRow> {
protected:
    GtkHeldKeys() : GtkWindowTest("beneath", 360, 200) {}
    void SetUp() override {
        GtkWindowTest::SetUp();
        if (HasFatalFailure()) return;
        char tmpl[] = "/tmp/jx-held-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        HeldKeyProgram::folder = tmpl;
        std::ofstream(HeldKeyProgram::folder + "/notes") << "notes";
        HeldKeyProgram::runPanel = [](JXFilePanel* p) {
            // Ends a panel whose keys went astray.
            jxgui::GtkWatchdog dog(30000);
            char* got = p->run("Open", HeldKeyProgram::folder.c_str());
            dog.stop();
            return got;
        };
        HeldKeyProgram::reset();
        app->setMenuBar(HeldKeyProgram::menu());
        beneath = make<JXTextField>();
        root->addSubview(beneath, JXRect{20, 20, 260, 28});
        ASSERT_TRUE(window->makeFirstResponder(beneath));
        pass();
    }
    void TearDown() override {
        HeldKeyProgram::reset();
        std::free(gFileLastDir);
        gFileLastDir = nullptr;
        if (app) app->setMenuBar(nullptr);
        if (!HeldKeyProgram::folder.empty()) std::filesystem::remove_all(HeldKeyProgram::folder);
        beneath = nullptr;
        GtkWindowTest::TearDown();
    }
    Ref<JXTextField> beneath;
};

TEST_P(GtkHeldKeys, EveryKeyTypedWithTheShortcutReachesTheWindowItWasTypedFor) {
    const jxtest::HeldKeyRow& row = GetParam();
    ASSERT_TRUE(jxgui::focusWindow(win));
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_has_focus(win, beneath->index()) == 1; }));
    std::string args = "key --delay 0 ctrl+o";
    for (const std::string& k : row.keys) args += " " + k;
    args += " ctrl+m";
    std::atomic<bool> typed{false};
    // A slow program: busy, without waiting for input, until xdotool is done.
    if (row.slowOpen)
        HeldKeyProgram::slowOpen = [&] {
            const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(jxgui::kXdoSeconds);
            while (!typed && std::chrono::steady_clock::now() < due) std::this_thread::yield();
        };
    std::thread burst([&] {
        jxgui::xdo(args);
        typed = true;
    });
    // Each held key takes a turn of the loop of its own, and so do its press
    // and release: the wait is bounded by time alone.
    const bool done = pumpUntil([&] { return typed && HeldKeyProgram::marks > 0; }, 1 << 30);
    burst.join();
    jx_gtk_test_take_input();
    EXPECT_TRUE(done) << "Mark never ran: a key before it went astray";
    HeldKeyProgram::expectRow(row, beneath->text());
}

INSTANTIATE_TEST_SUITE_P(Rows, GtkHeldKeys, ::testing::ValuesIn(jxtest::heldKeyRows()),
                         [](const ::testing::TestParamInfo<jxtest::HeldKeyRow>& i) {
                             std::string n;
                             for (char c : i.param.what)
                                 if (std::isalnum(static_cast<unsigned char>(c))) n += c;
                             return n;
                         });

}  // namespace
