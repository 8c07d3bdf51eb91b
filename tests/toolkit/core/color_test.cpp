#include <gtest/gtest.h>

#include "foundation/String.h"
#include "toolkit/core/JXColor.h"

namespace {

struct Rgba { int r, g, b, a; };

void expectColor(const JXColor* c, Rgba e, const char* what) {
    ASSERT_NE(c, nullptr) << what;
    EXPECT_EQ(c->r, e.r) << what;
    EXPECT_EQ(c->g, e.g) << what;
    EXPECT_EQ(c->b, e.b) << what;
    EXPECT_EQ(c->a, e.a) << what;
}

TEST(JXColor, ConstructionClampsAndHexWords) {
    expectColor(JXColor::rgba(300, -5, 128, 999), {255, 0, 128, 255}, "rgba clamps");
    expectColor(JXColor::rgb(1, 2, 3), {1, 2, 3, 255}, "rgb");
    expectColor(make<JXColor>(), {0, 0, 0, 255}, "default is opaque black");
    auto h = JXColor::fromHex(0x12345678);
    expectColor(h, {0x34, 0x56, 0x78, 255}, "fromHex ignores the top byte");
    EXPECT_EQ(h->toHex(), 0x345678u);
    auto ha = JXColor::fromHexA(0x80FF0102);
    expectColor(ha, {255, 1, 2, 0x80}, "fromHexA");
    EXPECT_EQ(ha->toHex(), 0xFF0102u);
    EXPECT_EQ(JXColor::clamp(256), 255);
    EXPECT_EQ(JXColor::clamp(255), 255);
    EXPECT_EQ(JXColor::clamp(-1), 0);
}

TEST(JXColor, NamedColours) {
    struct { Ref<JXColor> c; Rgba e; } rows[] = {
        {JXColor::black(), {0, 0, 0, 255}},     {JXColor::white(), {255, 255, 255, 255}},
        {JXColor::red(), {255, 0, 0, 255}},     {JXColor::green(), {0, 255, 0, 255}},
        {JXColor::blue(), {0, 0, 255, 255}},    {JXColor::yellow(), {255, 255, 0, 255}},
        {JXColor::gray(), {128, 128, 128, 255}}, {JXColor::clear(), {0, 0, 0, 0}},
    };
    for (auto& row : rows) expectColor(row.c, row.e, "named");
}

TEST(JXColor, HsbToRgbTable) {
    struct { int h, s, v; Rgba e; } rows[] = {
        {0, 255, 255, {255, 0, 0, 255}},     {30, 255, 255, {255, 128, 0, 255}},
        {120, 255, 255, {0, 255, 0, 255}},   {200, 128, 200, {99, 167, 200, 255}},
        {-30, 255, 255, {255, 0, 128, 255}}, {330, 255, 255, {255, 0, 128, 255}},
        {765, 255, 255, {255, 192, 0, 255}}, {45, 255, 255, {255, 192, 0, 255}},
        {45, 0, 200, {200, 200, 200, 255}},  {30, 300, -5, {0, 0, 0, 255}},
        {240, 255, 255, {0, 0, 255, 255}},   {300, 255, 255, {255, 0, 255, 255}},
    };
    for (auto& row : rows) {
        std::string what = "hsb(" + std::to_string(row.h) + "," + std::to_string(row.s) + "," + std::to_string(row.v) + ")";
        expectColor(JXColor::hsb(row.h, row.s, row.v), row.e, what.c_str());
    }
}

TEST(JXColor, RgbToHsbTable) {
    struct { Rgba c; int h, s, v; } rows[] = {
        {{255, 128, 0, 255}, 30, 255, 255}, {{255, 0, 128, 255}, 330, 255, 255},
        {{10, 10, 10, 255}, 0, 0, 10},      {{0, 0, 0, 255}, 0, 0, 0},
        {{0, 255, 0, 7}, 120, 255, 255},    {{0, 0, 255, 255}, 240, 255, 255},
    };
    for (auto& row : rows) {
        int h = -1, s = -1, v = -1;
        JXColor::rgba(row.c.r, row.c.g, row.c.b, row.c.a)->toHSB(&h, &s, &v);
        EXPECT_EQ(h, row.h);
        EXPECT_EQ(s, row.s);
        EXPECT_EQ(v, row.v);
    }
}

TEST(JXColor, BlendLightenDarken) {
    auto black = JXColor::black(), white = JXColor::white();
    expectColor(black->blend(white, 128), {128, 128, 128, 255}, "black to white by 128");
    expectColor(JXColor::clear()->lightened(128), {128, 128, 128, 128}, "alpha moves too");
    expectColor(JXColor::rgb(200, 100, 50)->darkened(51), {160, 80, 40, 255}, "darkened");
    auto c = JXColor::rgba(10, 20, 30, 40);
    expectColor(c->blend(white, 255), {255, 255, 255, 255}, "by 255 gives the other");
    expectColor(c->blend(white, 400), {255, 255, 255, 255}, "t clamped");
    expectColor(c->blend(white, 0), {10, 20, 30, 40}, "by 0 unchanged");
    expectColor(c->blend(white, -9), {10, 20, 30, 40}, "negative t clamped");
    expectColor(c->blend(nullptr, 100), {10, 20, 30, 40}, "null other leaves it");
    expectColor(c->withAlpha(300), {10, 20, 30, 255}, "withAlpha clamps");
}

TEST(JXColor, LuminanceEqualityDescription) {
    EXPECT_EQ(JXColor::white()->luminance(), 255);
    EXPECT_EQ(JXColor::gray()->luminance(), 128);
    EXPECT_FALSE(JXColor::gray()->isDark());
    EXPECT_TRUE(JXColor::rgb(127, 127, 127)->isDark());
    EXPECT_TRUE(JXColor::rgb(1, 2, 3)->isEqualTo(JXColor::rgb(1, 2, 3)));
    EXPECT_FALSE(JXColor::rgb(1, 2, 3)->isEqualTo(JXColor::rgba(1, 2, 3, 254)));
    EXPECT_FALSE(JXColor::rgb(1, 2, 3)->isEqualTo(nullptr));
    EXPECT_STREQ(JXColor::rgba(1, 2, 3, 4)->description()->cString(), "<JXColor>(1, 2, 3, 4)");
}

}  // namespace
