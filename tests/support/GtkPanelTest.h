// A GUI test case that runs the toolkit's file panel on real GTK: a
// temporary folder of its own (removed with all it holds), the panel's
// remembered folder forgotten before and after, so no case starts where
// another left it, and the application booted on the case's own display.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "toolkit/core/JXApplication.h"
#include "toolkit/panels/JXFilePanel.h"

namespace jxgui {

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
