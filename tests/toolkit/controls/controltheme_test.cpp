// The self-drawn look: every part is its theme slice, and without theme art
// the marks on top show the state that a plain grey fill would hide.
#include <gtest/gtest.h>

#include "support/ControlHarness.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/controls/JXControlTheme.h"
#include "toolkit/controls/JXPopUpButton.h"
#include "toolkit/controls/JXProgressBar.h"
#include "toolkit/controls/JXStepper.h"

using jxtest::ControlHarness;

namespace {

// A graphics with real theme art: the slice is all that is drawn.
struct ArtGraphics : JXTestGraphics {
    bool hasThemeArt() override {
        JXTestGraphics::hasThemeArt();
        return true;
    }
};

class ControlThemeTest : public ::testing::TestWithParam<JXTestMode> {
protected:
    void SetUp() override {
        h.open(GetParam(), {JXKindCheckbox, JXKindPopup, JXKindStepper, JXKindProgress});
        h.driver->graphics->strokes = false;  // the painter's own strokes land in the canvas
    }
    void TearDown() override { h.close(); }
    uint32_t pixel(int32_t x, int32_t y) { return h.driver->window(h.window->handle())->canvas->pixelRaw(x, y); }
    ControlHarness h;
};

// Window pixels of each part, with and without the state the mark shows.
TEST_P(ControlThemeTest, MarksShowTheStateTheFillHides) {
    Ref<JXCheckbox> on = h.add(make<JXCheckbox>(), {10, 10, 100, 21});
    Ref<JXCheckbox> off = h.add(make<JXCheckbox>(), {10, 40, 100, 21});
    on->setChecked(true);
    Ref<JXProgressBar> bar = h.add(make<JXProgressBar>(), {10, 80, 200, 16});
    Ref<Progress> p = make<Progress>();
    p->setTotalUnitCount(100);
    p->setCompletedUnitCount(50);
    bar->setProgress(p);
    Ref<JXPopUpButton> pop = h.add(make<JXPopUpButton>(), {10, 110, 120, 24});
    Ref<JXStepper> st = h.add(make<JXStepper>(), {150, 110, 25, 25});
    h.show();

    const uint32_t grey = jxPenColor(8), black = jxPenColor(1), fill = jxPenColor(JXControlTheme::kFillPen);
    // The tick crosses (9, 15) of the box; an unchecked box is grey there.
    EXPECT_EQ(pixel(10 + 9, 10 + 15), black);
    EXPECT_EQ(pixel(10 + 9, 40 + 15), grey);
    EXPECT_EQ(pixel(10, 40 + 10), jxPenColor(JXControlTheme::kEdgePen));  // its edge
    // Half a bar filled, half the empty track.
    EXPECT_EQ(pixel(10 + 50, 88), fill);
    EXPECT_EQ(pixel(10 + 150, 88), grey);
    // The pop-up's arrow sits at its right end; its title side stays grey.
    EXPECT_EQ(pixel(10 + 120 - 12, 110 + 12), black);
    EXPECT_EQ(pixel(10 + 60, 110 + 3), grey);
    // The stepper's two arrows, one in each half.
    EXPECT_EQ(pixel(150 + 12, 110 + 6), black);
    EXPECT_EQ(pixel(150 + 12, 110 + 13 + 6), black);
}

TEST_P(ControlThemeTest, ThemeArtDrawsTheSliceAlone) {
    Ref<JXCheckbox> on = h.add(make<JXCheckbox>(), {10, 10, 100, 21});
    on->setChecked(true);
    Ref<JXStepper> st = h.add(make<JXStepper>(), {150, 110, 25, 25});
    h.driver->graphics = make<ArtGraphics>();
    h.show();
    for (JXView* v : {static_cast<JXView*>(on.get()), static_cast<JXView*>(st.get())}) {
        for (const auto& c : h.drawnBy(v)) {
            // The test graphics renders a slice as its light-grey fill.
            const bool allowed = c.op == JXTestGraphics::DrawTheme || c.op == JXTestGraphics::HasThemeArt ||
                                 c.op == JXTestGraphics::DrawText || (c.op == JXTestGraphics::FillRect && c.pen == 8);
            EXPECT_TRUE(allowed) << "node " << v->index() << " op " << int(c.op);
        }
        EXPECT_FALSE(h.drawnBy(v, JXTestGraphics::DrawTheme).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ControlThemeTest, jxtest::kAllModes, jxtest::modeName);

}  // namespace
