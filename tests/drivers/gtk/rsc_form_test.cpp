// A form loaded from a resource file and shown by real GTK under Xvfb: the
// views land where the file puts them (pixels checked at chosen points), and a
// real click on the loaded "Close" button reaches the action the owner wired.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bridge-gtk/jx_gtk.h"
#include "drivers/gtk/JXGtkDriver.h"
#include "support/GtkInput.h"
#include "support/GtkWindowTest.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/resources/JXDesignable.h"
#include "toolkit/resources/JXRsc.h"
#include "toolkit/resources/JXRscInstance.h"
#include "toolkit/resources/rsc_demo_form.h"
#include "toolkit/text/JXTextField.h"

using jxgui::pumpUntil;
namespace df = rsc_test::demo_form;

namespace {

struct Swatch : JXView {
    void drawRect(JXGraphics* g, JXRect) override {
        g->fillRectRGB(bounds(), (df::kSwatchRGB >> 16) & 255, (df::kSwatchRGB >> 8) & 255, df::kSwatchRGB & 255);
    }
};

Object* swatchFactory(const char* cls) { return cls && std::strcmp(cls, "DemoSwatch") == 0 ? new Swatch() : nullptr; }

struct Owner : Object, JXDesignable {
    int closes = 0;
    Ref<JXTextField> name;
    bool setOutlet(const char* n, Object* v) override {
        if (std::strcmp(n, "nameField") != 0) return false;
        name = jxCast<JXTextField>(v);
        return true;
    }
    bool wireAction(const char* n, JXControl* c) override {
        if (std::strcmp(n, "close:") != 0) return false;
        c->setAction(JXControl::Action(this, &Owner::close));
        return true;
    }
    void close(JXControl*) { ++closes; }
};

class GtkRscForm : public jxgui::GtkWindowTest<> {
protected:
    GtkRscForm() : GtkWindowTest("form", df::kWidth, df::kHeight) {}
    void SetUp() override {
        JXRsc::registerViewFactory(&swatchFactory);
        GtkWindowTest::SetUp();
        if (HasFatalFailure()) return;
        const rsc_test::Bytes file = rsc_test::demoFormFile();
        owner = make<Owner>();
        form = JXRsc::load(file.data(), int32_t(file.size()), df::kFormId, owner, root);
        ASSERT_TRUE(form);
        window->displayAll();
    }
    void TearDown() override {
        form = nullptr;
        owner = nullptr;
        GtkWindowTest::TearDown();
    }
    Ref<Owner> owner;
    Ref<JXRscInstance> form;
};

}  // namespace

TEST_F(GtkRscForm, LoadedViewsDrawWhereTheFilePutsThem) {
    const int32_t sx = df::kSwatchX, sy = df::kSwatchY, sw = df::kSwatchW, sh = df::kSwatchH;
    ASSERT_TRUE(pumpUntil([&] { return pixel(sx + sw / 2, sy + sh / 2) == df::kSwatchRGB; }));
    // The factory's view fills exactly its frame from the file.
    const struct {
        int32_t x, y, rgb;
    } points[] = {
        {sx, sy, df::kSwatchRGB},
        {sx + sw - 1, sy + sh - 1, df::kSwatchRGB},
        {sx - 1, sy + 10, 0xFFFFFF},
        {sx + sw, sy + 10, 0xFFFFFF},
        {sx + 10, sy - 1, 0xFFFFFF},
        {sx + 10, sy + sh, 0xFFFFFF},
        {392, 4, 0xFFFFFF},  // no object there
    };
    for (const auto& p : points) EXPECT_EQ(pixel(p.x, p.y), p.rgb) << p.x << ',' << p.y;
    // The native controls draw something of their own inside their frames:
    // the title label's text, the Close button (theme colours, checked loosely).
    auto drawsIn = [&](JXRect r) {
        Ref<JXImage> img = window->snapshot(nullptr);
        for (int32_t y = r.y; y < r.y + r.h; ++y)
            for (int32_t x = r.x; x < r.x + r.w; ++x)
                if ((img->pixels()[size_t(y) * size_t(img->width()) + size_t(x)] & 0xFFFFFF) != 0xFFFFFF) return true;
        return false;
    };
    EXPECT_TRUE(pumpUntil([&] { return drawsIn(JXRect{16, 12, 368, 20}); }));
    EXPECT_TRUE(pumpUntil([&] { return drawsIn(JXRect{304, 200, 80, 24}); }));
    ASSERT_TRUE(owner->name);
    EXPECT_STREQ(owner->name->text(), "Ada Lovelace");
}

TEST_F(GtkRscForm, RealClickOnTheLoadedButtonReachesTheOwner) {
    JXView* close = form->viewForLogical(df::kClose);
    ASSERT_TRUE(close);
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_has_control(window->handle(), close->index()); }));
    ASSERT_TRUE(jxgui::clickAt(window->handle(), close->index(), 40, 12));
    ASSERT_TRUE(pumpUntil([&] { return owner->closes == 1; }));
    // Released instance: the window's views and the wired action live on.
    form = nullptr;
    ASSERT_TRUE(jxgui::clickAt(window->handle(), close->index(), 40, 12));
    ASSERT_TRUE(pumpUntil([&] { return owner->closes == 2; }));
}
