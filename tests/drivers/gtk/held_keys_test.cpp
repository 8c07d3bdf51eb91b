// Keys typed at once after the shortcut that opens a window, against real
// GTK 4 under Xvfb with real keys (xdotool): the shared rows of
// support/KeyContract.h, each typed in one burst as fast as xdotool types
// (two bursts for a row that waits for the box it opened). One process per
// test case.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bridge-gtk/jx_gtk.h"
#include "bridge-gtk/jx_gtk_menus.h"
#include "support/GtkInput.h"
#include "support/GtkWatchdog.h"
#include "support/GtkWindowTest.h"
#include "support/KeyContract.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/text/JXTextField.h"

using jxgui::pumpUntil;
using jxtest::HeldKeyProgram;

namespace {

// The X window the display sends the keys to now, as xdotool reads it; 0 when unknown.
unsigned long focusedXid() {
    FILE* p = popen("timeout -k 2 10 xdotool getwindowfocus 2>/dev/null", "r");
    if (!p) return 0;
    unsigned long xid = 0;
    if (std::fscanf(p, "%lu", &xid) != 1) xid = 0;
    pclose(p);
    return xid;
}

// The X window of the box running now (the innermost alert, else the modal
// window), once no key is held for it any more and, for a row with a click,
// its button titled gClickTitle is on screen (at gClickX, gClickY of that
// window); 0 until then. Read from the main loop, which every box's loop
// turns.
std::atomic<unsigned long> gBoxTakesKeys{0};
std::atomic<bool> gBoxIsAlert{false};
std::string gClickTitle;
std::atomic<int> gClickX{0}, gClickY{0};
bool buttonPoint(int* x, int* y) {
    if (gBoxIsAlert) {
        char title[64];
        for (int i = 0; jx_gtk_test_alert_button(i, title, sizeof title, x, y); ++i)
            if (gClickTitle == title) return true;
        return false;
    }
    JXWindow* w = gApp->modalWindow();
    Array* subs = w->contentView()->subviews();
    for (uint32_t i = 0; i < subs->count(); ++i) {
        auto* b = jxCast<JXButton>(subs->_readSlot(i));
        if (b && gClickTitle == b->title())
            return jx_gtk_test_surface_point(w->handle(), b->index(), b->frame().w / 2, b->frame().h / 2, x, y) != 0;
    }
    return false;
}
int noteBox(void*) {
    unsigned long xid = 0;
    gBoxIsAlert = jx_gtk_test_alerts_open() > 0;
    if (gBoxIsAlert) xid = jx_gtk_test_alert_xid();
    else if (gApp && gApp->modalWindow()) xid = jx_gtk_test_xid(gApp->modalWindow()->handle());
    int x = 0, y = 0;
    if (xid && !gClickTitle.empty() && !buttonPoint(&x, &y)) xid = 0;
    gClickX = x;
    gClickY = y;
    gBoxTakesKeys = jx_gtk_test_keys_held() ? 0 : xid;
    return 1;
}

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
        HeldKeyProgram::runAlert = [](JXAlert* a) {
            jxgui::GtkWatchdog dog(30000);
            const int32_t got = a->runModal();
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
        gClickTitle.clear();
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
    // The first burst, and the rest once the box it opened takes the keys.
    const size_t wait = row.waitBefore ? row.waitBefore : row.keys.size();
    std::string args = "key --delay 0 ctrl+o";
    std::vector<std::string> rest;  // the keys after the wait, a click as "click"
    for (size_t i = 0; i < row.keys.size(); ++i) {
        const std::string& k = row.keys[i];
        if (i < wait) args += " " + k;
        else if (k.rfind("click:", 0) != 0) rest.push_back(k);
        else {
            gClickTitle = k.substr(6);
            rest.push_back("click");
        }
    }
    if (row.waitBefore) rest.push_back("ctrl+m");
    else args += " ctrl+m";
    gBoxTakesKeys = 0;
    const unsigned watch = jx_gtk_test_every(10, &noteBox, nullptr);
    std::atomic<bool> boxShown{false};
    std::atomic<bool> typed{false};
    // A slow program: busy, without waiting for input, until xdotool is done.
    if (row.slowOpen)
        HeldKeyProgram::slowOpen = [&] {
            const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(jxgui::kXdoSeconds);
            while (!typed && std::chrono::steady_clock::now() < due) std::this_thread::yield();
        };
    std::thread burst([&] {
        jxgui::xdo(args);
        if (row.waitBefore) {
            const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(jxgui::kXdoSeconds);
            while (std::chrono::steady_clock::now() < due) {
                const unsigned long box = gBoxTakesKeys;
                if (box && focusedXid() == box) {
                    boxShown = true;
                    break;
                }
                // The user clicks into an alert shown without the keyboard:
                // no window manager gives it here.
                if (box && gBoxIsAlert) jxgui::xdo("windowfocus --sync " + std::to_string(box));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            // Typed either way, in one run of xdotool (a click where the
            // button is): a box that never took the keys fails the row.
            std::string then;
            bool typing = false;
            for (const std::string& k : rest) {
                if (k == "click") {
                    then += " mousemove --window " + std::to_string(gBoxTakesKeys.load()) + " " +
                            std::to_string(gClickX.load()) + " " + std::to_string(gClickY.load()) + " click 1";
                    typing = false;
                } else {
                    then += (typing ? " " : " key --delay 0 ") + k;
                    typing = true;
                }
            }
            jxgui::xdo(then);
        }
        typed = true;
    });
    // Each held key takes a turn of the loop of its own, and so do its press
    // and release: the wait is bounded by time alone.
    const bool done = pumpUntil([&] { return typed && HeldKeyProgram::marks > 0; }, 1 << 30);
    burst.join();
    jx_gtk_test_every_stop(watch);
    jx_gtk_test_take_input();
    EXPECT_TRUE(done) << "Mark never ran: a key before it went astray";
    if (row.waitBefore) {
        EXPECT_TRUE(boxShown) << "the box the first keys opened never took the keys";
    }
    HeldKeyProgram::expectRow(row, beneath->text());
}

INSTANTIATE_TEST_SUITE_P(Rows, GtkHeldKeys, ::testing::ValuesIn(jxtest::heldKeyRows()),
                         jxtest::heldKeyRowName);

}  // namespace
