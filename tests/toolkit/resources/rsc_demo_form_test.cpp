// The demo's resource file: it is what the writer makes (regenerated on
// request, see rsc_demo_form.h), and it loads into the views the demo shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "rsc_demo_form.h"
#include "support/JXTestDriver.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/controls/JXProgressBar.h"
#include "toolkit/controls/JXSlider.h"
#include "toolkit/resources/JXDesignable.h"
#include "toolkit/resources/JXRsc.h"
#include "toolkit/resources/JXRscInstance.h"
#include "toolkit/text/JXTextField.h"

using namespace rsc_test;

namespace {

// Strips four trailing parts from the path of this source file: the file name, then resources,
// toolkit and tests, which leaves the directory that holds demo/. The count depends on how deep
// this file lies, so moving it means changing the loop.
std::string demoFormPath() {
    std::string here = __FILE__;  // .../tests/toolkit/resources/this file
    for (int up = 0; up < 4; ++up) here = here.substr(0, here.find_last_of("/\\"));
    return here + "/demo/form.rsc";
}

// Stands in for the application's owner object and records what the loader hands it. It accepts
// just the two names the writer connects, the outlet "nameField" and the action "close:", and
// answers false to others.
struct Owner : Object, JXDesignable {
    Ref<JXTextField> nameField;
    Ref<JXControl> closeButton;
    bool setOutlet(const char* name, Object* value) override {
        if (std::string(name) != "nameField") return false;
        nameField = jxCast<JXTextField>(value);
        return true;
    }
    bool wireAction(const char* name, JXControl* control) override {
        if (std::string(name) != "close:") return false;
        closeButton = control;
        return true;
    }
};

}  // namespace

TEST(RscDemoForm, FileInDemoMatchesItsWriter) {
    const Bytes want = demoFormFile();
    const std::string path = demoFormPath();
    if (const char* w = std::getenv("JX_WRITE_DEMO_FORM"); w && *w == '1') {
        // The stream lives in this block so that it is flushed and closed before the file is
        // opened again below for comparison.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(want.data()), std::streamsize(want.size()));
        ASSERT_TRUE(out.good()) << path;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << path;
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const Bytes have((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(have == want) << path << " differs from its writer; see rsc_demo_form.h to regenerate it";
}

TEST(RscDemoForm, LoadsWithItsControlsAndConnections) {
    Ref<JXTestDriver> driver = JXTestDriver::install(JXTestMode::Gtk);
    // Loads the writer's bytes directly, so this test does not depend on the copy on disk.
    const Bytes file = demoFormFile();
    Ref<Owner> owner = make<Owner>();
    Ref<JXRscInstance> ni = JXRsc::load(file.data(), int32_t(file.size()), demo_form::kFormId, owner, nullptr);
    ASSERT_TRUE(ni);
    EXPECT_EQ(ni->root->frame().w, demo_form::kWidth);
    EXPECT_EQ(ni->root->frame().h, demo_form::kHeight);
    // The root box plus the ten items of the form.
    EXPECT_EQ(ni->views->count(), 11u);
    EXPECT_EQ(ni->bound, 2);
    EXPECT_EQ(ni->skipped, 0);
    ASSERT_TRUE(owner->nameField);
    EXPECT_STREQ(owner->nameField->text(), "Ada Lovelace");
    EXPECT_EQ(owner->closeButton.get(), ni->viewForLogical(demo_form::kClose));
    auto* slider = jxCast<JXSlider>(ni->viewForLogical(demo_form::kSlider));
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->maxValue(), 10);
    EXPECT_EQ(slider->intValue(), 7);
    auto* bar = jxCast<JXProgressBar>(ni->viewForLogical(demo_form::kProgress));
    ASSERT_TRUE(bar && bar->progress());
    EXPECT_EQ(bar->progress()->completedUnitCount(), 60);
    // Nothing made the application's swatch here: a placeholder stands in.
    EXPECT_TRUE(ni->viewForLogical(demo_form::kSwatch));
    // Views are indexed by object number with the root at 0, so 4 is the check box, written with
    // state 0x04.
    auto* check = jxCast<JXCheckbox>(static_cast<JXView*>(ni->views->get(4).get()));
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->isChecked());
    const JXRect close = ni->viewForLogical(demo_form::kClose)->frame();
    EXPECT_EQ(close.x, 304);
    // 200 is not a multiple of the 16-pixel cell: it is packed as 12 cells plus 8 extra pixels
    // (0x080C), so this also covers the extra-pixel byte.
    EXPECT_EQ(close.y, 200);
    ni = nullptr;  // the view tree's store goes back to the driver
    // The owner holds references to two of the views, so it too is released before the global
    // driver.
    owner = nullptr;
    gDriver = nullptr;
}
