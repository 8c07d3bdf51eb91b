// A GUI test case that runs the toolkit's file panel on real GTK: a
// temporary folder of its own (removed with all it holds), the panel's
// remembered folder forgotten before and after, so no case starts where
// another left it, and the application booted on the case's own display;
// clicks aimed at the panel once its window has settled.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bridge-gtk/jx_gtk.h"
#include "support/GtkInput.h"
#include "support/gui/Screen.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/panels/JXFilePanel.h"

namespace jxgui {

// Waits until the panel's window shows the panel alone, as the user sees it
// once it has opened: the X window has the panel's size and GTK has laid the
// panel out from the window's top-left corner. A panel opened over a window
// with a menu bar is first laid out under that bar; its session then hides
// the bar, the window shrinks by it, and GTK moves the panel up only once it
// has handled that resize. A click aimed at the panel before then lands the
// bar's height below its target, or on it only when GTK happens to handle
// the click before the resize.
inline bool panelSettled(JXWindow* w) {
    const int32_t win = w ? w->handle() : 0;
    if (win <= 0) return false;
    const JXRect want = w->contentView()->frame();
    return pumpUntil([&] {
        const unsigned long xid = jx_gtk_test_xid(win);
        int width = 0, height = 0, x0 = -1, y0 = -1, x1 = -1, y1 = -1;
        return xid && windowSize(xid, &width, &height) && width == want.w && height == want.h &&
               jx_gtk_test_surface_point(win, -1, 0, 0, &x0, &y0) && x0 == 0 && y0 == 0 &&
               jx_gtk_test_surface_point(win, -1, want.w, want.h, &x1, &y1) && x1 == want.w && y1 == want.h;
    });
}

class GtkPanelTest : public ::testing::Test {
protected:
    // The folder's name starts "/tmp/jx-<prefix>-".
    explicit GtkPanelTest(const char* prefix) : prefix_(prefix) {}

    void SetUp() override {
        std::string tmpl = "/tmp/jx-" + prefix_ + "-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        forgetLastDir();
        app = make<JXApplication>();
        ASSERT_TRUE(app->boot()) << "no display";
        gApp = app;
    }
    void TearDown() override {
        gApp = nullptr;
        app = nullptr;
        gDriver = nullptr;
        forgetLastDir();
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }

    std::string dir;
    Ref<JXApplication> app;

private:
    static void forgetLastDir() {
        std::free(gFileLastDir);
        gFileLastDir = nullptr;
    }
    std::string prefix_;
};

}  // namespace jxgui
