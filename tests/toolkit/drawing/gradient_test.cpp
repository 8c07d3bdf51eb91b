/*
 * Checks how a gradient keeps its colour stops and which colour it gives for a position from 0 to
 * 255. Positions at or beyond the outer stops return the stop's own colour object, so those cases
 * compare addresses; positions in between give mixed colours, compared by value. The remaining
 * cases cover stops sharing a position, a single stop, no stops and a null colour.
 */
#include <gtest/gtest.h>

#include <vector>

#include "toolkit/drawing/JXGradient.h"

namespace {

std::vector<int> rgba(const JXColor* c) { return {c->r, c->g, c->b, c->a}; }

TEST(Gradient, InterpolationTable) {
    Ref<JXColor> black = JXColor::rgb(0, 0, 0), white = JXColor::rgb(255, 255, 255);
    // Only the end alpha differs from opaque, so the alpha column runs against the others and
    // shows the truncation: at 128 it is (255 * 127 + 55 * 128) / 255 = 154, at 254 it is 55
    // already.
    Ref<JXGradient> g = JXGradient::twoColor(black, JXColor::rgba(255, 255, 255, 55));
    const struct {
        int t;
        std::vector<int> want;
    } cases[] = {
        {-5, {0, 0, 0, 255}},       {0, {0, 0, 0, 255}},        {1, {1, 1, 1, 254}},
        {128, {128, 128, 128, 154}}, {254, {254, 254, 254, 55}}, {255, {255, 255, 255, 55}},
        {300, {255, 255, 255, 55}},
    };
    for (const auto& c : cases) EXPECT_EQ(rgba(g->colorAt(c.t)), c.want) << c.t;
    Ref<JXGradient> bw = JXGradient::twoColor(black, white);
    EXPECT_EQ(rgba(bw->colorAt(128)), (std::vector<int>{128, 128, 128, 255}));
    // The end stops hand back the caller's own objects.
    EXPECT_EQ(bw->colorAt(0).get(), black.get());
    EXPECT_EQ(bw->colorAt(-5).get(), black.get());
    EXPECT_EQ(bw->colorAt(255).get(), white.get());
    EXPECT_EQ(bw->colorAt(300).get(), white.get());
    EXPECT_NE(bw->colorAt(100).get(), white.get());
}

TEST(Gradient, StopOrderAndJumps) {
    Ref<JXColor> red = JXColor::rgb(255, 0, 0), green = JXColor::rgb(0, 255, 0), blue = JXColor::rgb(0, 0, 255),
                 white = JXColor::rgb(255, 255, 255);
    Ref<JXGradient> g = make<JXGradient>();
    // Added out of order on purpose. Stops are kept sorted by position, and the two at 100 stay in
    // the order they were added, green before blue.
    g->addStop(100, green), g->addStop(0, red), g->addStop(100, blue), g->addStop(255, white);
    ASSERT_EQ(g->stopCount(), 4);
    const int pos[4] = {0, 100, 100, 255};
    const JXColor* col[4] = {red, green, blue, white};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g->stopAt(i)->pos, pos[i]);
        EXPECT_EQ(g->stopAt(i)->color.get(), col[i]);
    }
    EXPECT_STREQ(g->stopAt(1)->description()->cString(), "<JXGradientStop>(100)");
    // At the shared position the later stop wins, which makes a hard jump: green rules just below
    // 100 and blue from 100 on.
    Ref<JXColor> at100 = g->colorAt(100);
    EXPECT_TRUE(at100->isEqualTo(blue));
    // The position is rescaled to 0..255 between its two stops: 99 * 255 / 100 truncates to 252,
    // and one step past 100 gives 1 * 255 / 155 = 1.
    EXPECT_TRUE(g->colorAt(99)->isEqualTo(red->blend(green, 252)));
    EXPECT_TRUE(g->colorAt(101)->isEqualTo(blue->blend(white, 1)));

    Ref<JXGradient> one = make<JXGradient>();
    one->addStop(128, green);
    for (int t : {-1, 0, 128, 200, 999}) EXPECT_EQ(one->colorAt(t).get(), green.get());
    Ref<JXGradient> clamp = make<JXGradient>();
    clamp->addStop(-10, red), clamp->addStop(300, blue);
    EXPECT_EQ(clamp->stopAt(0)->pos, 0);
    EXPECT_EQ(clamp->stopAt(1)->pos, 255);
}

TEST(Gradient, EmptyGivesFreshBlack) {
    Ref<JXGradient> g = make<JXGradient>();
    // Both colours are held at once, so differing addresses prove two separate objects.
    Ref<JXColor> a = g->colorAt(10), b = g->colorAt(10);
    EXPECT_EQ(rgba(a), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_NE(a.get(), b.get());
}

TEST(Gradient, NullColourStopIsIgnored) {
    Ref<JXGradient> g = make<JXGradient>();
    Ref<JXColor> red = JXColor::rgb(255, 0, 0);
    g->addStop(0, red);
    g->addStop(255, nullptr);
    // With the null stop dropped, red is the only stop and answers for the whole range, including
    // 255.
    EXPECT_EQ(g->stopCount(), 1);
    ASSERT_TRUE(g->colorAt(255));
    EXPECT_EQ(g->colorAt(200).get(), red.get());
}

}  // namespace
