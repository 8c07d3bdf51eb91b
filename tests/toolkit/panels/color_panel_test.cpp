// Colour panel model: hue wrap-around, clamped channels and the conversions
// to and from JXColor.
#include <gtest/gtest.h>

#include <climits>

#include "foundation/String.h"
#include "toolkit/panels/JXColorPanel.h"

namespace {

// Drives the colour panel through its setters and reads the result back as integers, as a JXColor
// and as a hex number. The first test checks each channel alone; the second goes through the
// colour conversions both ways on one shared panel, so its steps depend on their order. The last
// compares a panel made by class name with the generic field description.
TEST(ColorPanel, HueWrapsAndChannelsClamp) {
    const struct {
        int32_t in, hue, clamped;
    } rows[] = {
        {-30, 330, 0},   {720, 0, 255},      {359, 359, 255},  {360, 0, 255},
        {-360, 0, 0},    {-1, 359, 0},       {0, 0, 0},        {255, 255, 255},
        {300, 300, 255}, {INT_MIN, 232, 0},  {INT_MAX, 127, 255},
    };
    for (const auto& r : rows) {
        // A new panel for each row keeps one row's values from hiding a setter that did nothing.
        Ref<JXColorPanel> p = make<JXColorPanel>();
        p->setHue(r.in);
        p->setSaturation(r.in);
        p->setBrightness(r.in);
        p->setAlpha(r.in);
        EXPECT_EQ(p->hueValue(), r.hue) << r.in;
        EXPECT_EQ(p->saturationValue(), r.clamped) << r.in;
        EXPECT_EQ(p->brightnessValue(), r.clamped) << r.in;
        EXPECT_EQ(p->alphaValue(), r.clamped) << r.in;
    }
}

TEST(ColorPanel, ColourOutAndIn) {
    Ref<JXColorPanel> p = make<JXColorPanel>();
    // A new panel is opaque black: alpha starts at 255 while the colour is 0.
    Ref<JXColor> black = p->color();
    EXPECT_EQ(p->hex(), 0u);
    EXPECT_EQ(black->a, 255);

    p->setHue(0);
    p->setSaturation(255);
    p->setBrightness(255);
    p->setAlpha(128);
    Ref<JXColor> red = p->color();
    EXPECT_EQ(red->r, 255);
    EXPECT_EQ(red->g, 0);
    EXPECT_EQ(red->b, 0);
    EXPECT_EQ(red->a, 128);
    EXPECT_EQ(p->hex(), 0xFF0000u);

    // Greys, black and white have no hue of their own and must report 0, even right after yellow
    // left 60.
    const struct {
        int32_t r, g, b, a;
        int32_t hue, sat, bri;
    } rows[] = {
        {128, 128, 128, 100, 0, 0, 128}, {0, 255, 0, 255, 120, 255, 255}, {0, 0, 255, 7, 240, 255, 255},
        {255, 255, 0, 0, 60, 255, 255},  {0, 0, 0, 255, 0, 0, 0},         {255, 255, 255, 255, 0, 0, 255},
    };
    for (const auto& r : rows) {
        Ref<JXColor> in = JXColor::rgba(r.r, r.g, r.b, r.a);
        p->setColor(in);
        EXPECT_EQ(p->hueValue(), r.hue);
        EXPECT_EQ(p->saturationValue(), r.sat);
        EXPECT_EQ(p->brightnessValue(), r.bri);
        EXPECT_EQ(p->alphaValue(), r.a);
        // These colours survive the trip exactly.
        Ref<JXColor> out = p->color();
        EXPECT_TRUE(out->isEqualTo(in)) << r.r << "," << r.g << "," << r.b;
    }
    // The last row left the panel white, so null must not bring back the initial black.
    p->setColor(nullptr);
    EXPECT_EQ(p->hex(), 0xFFFFFFu);
}

TEST(ColorPanel, MadeByNameAndDescribed) {
    Ref<Object> o = Object::newInstanceOfClass(String::withCString("JXColorPanel"));
    JXColorPanel* p = jxCast<JXColorPanel>(o.get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->alphaValue(), 255);
    p->setHue(-30);
    const uint16_t f[4] = {330, 0, 0, 255};
    EXPECT_STREQ(p->description()->cString(), String::_classDescribe("JXColorPanel", f, 4, 0x0F)->cString());
}

}  // namespace
