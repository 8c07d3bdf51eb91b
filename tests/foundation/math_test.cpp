/*
 * Checks the random generator behind Math and a handful of numeric functions and constants. The
 * generator is static state that each draw advances, so the tests call setSeed before drawing and
 * do not depend on their order. Exact values are checked only where the library's own generator
 * runs; the other random tests check repeatability and ranges on every platform.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "foundation/Math.h"
#include "foundation/String.h"

namespace {

// Windows and Linux share the library's own generator; macOS uses the C library.
#if !defined(__APPLE__)
TEST(MathRandom, FirstDrawFromStateOne) {
    uint64_t state = 1;
    // The draw equals the low 16 bits of the new state: 1082269761 mod 65536 is 8257.
    EXPECT_EQ(jxMathXorshiftDraw(state), 8257u);
    EXPECT_EQ(state, 1082269761u);
    // Seed 0 must act like seed 1, because an xorshift state of zero would stay zero forever.
    for (uint16_t seed : {0, 1}) {
        Math::setSeed(seed);
        EXPECT_EQ(Math::rand<uint8_t>(), 65);
        // 8257 is 32 * 256 + 65, so the low byte is 65 and the high byte 32.
        EXPECT_EQ(Math::lastLowByte, 65);
        EXPECT_EQ(Math::lastHighByte, 8257 >> 8);
        Math::setSeed(seed);
        EXPECT_EQ(Math::rand<uint16_t>(), 8257);
        Math::setSeed(seed);
        EXPECT_EQ(Math::step(), 8257 >> 8);
    }
    EXPECT_EQ(std::string(Math().description()->cString()), "<Math>(65, 32)");
}

TEST(MathRandom, ThirtyTwoBitFormJoinsTwoDraws) {
    uint64_t state = 77;
    // The declarators are evaluated from left to right, so d1 is the first draw. It becomes the
    // low half of the result and d2 the high half.
    uint32_t d1 = jxMathXorshiftDraw(state), d2 = jxMathXorshiftDraw(state);
    Math::setSeed(77);
    EXPECT_EQ(Math::rand<uint32_t>(), (d2 & 0xFFFF) << 16 | (d1 & 0xFFFF));
    EXPECT_EQ(Math::lastLowByte, uint8_t(d2));  // the second draw is the last one
}
#endif

TEST(MathRandom, SameSeedSameSequence) {
    uint16_t a[32], b[32];
    Math::setSeed(4242);
    for (auto& v : a) v = Math::rand<uint16_t>();
    Math::setSeed(4242);
    for (auto& v : b) v = Math::rand<uint16_t>();
    EXPECT_EQ(0, std::memcmp(a, b, sizeof a));
}

TEST(MathRandom, BoundedFormsStayInRange) {
    Math::setSeed(9);
    for (int i = 0; i < 2000; ++i) {
        // Upper bounds are inclusive, so a bound of 0 leaves 0 as the only result.
        EXPECT_EQ(Math::rand(uint8_t(0)), 0);
        EXPECT_EQ(Math::rand(uint8_t(5), uint8_t(5)), 5);
        EXPECT_LE(Math::rand(uint8_t(6)), 6);
        uint8_t r = Math::rand(uint8_t(3), uint8_t(9));
        EXPECT_TRUE(r >= 3 && r <= 9);
        // Reversed bounds wrap: 10 + (0..251) mod 256.
        uint8_t w = Math::rand(uint8_t(10), uint8_t(5));
        // The largest offset gives 10 + 251 = 261, which wraps to 5, so only 6 to 9 are
        // impossible.
        EXPECT_TRUE(w >= 10 || w <= 5);
        EXPECT_LE(Math::rand(uint16_t(1000)), 1000);
        uint16_t s = Math::rand(uint16_t(500), uint16_t(600));
        EXPECT_TRUE(s >= 500 && s <= 600);
    }
    // rand(255) hands out the byte itself.
    Math::setSeed(31);
    uint8_t plain = Math::rand<uint8_t>();
    Math::setSeed(31);
    EXPECT_EQ(Math::rand(uint8_t(255)), plain);
}

// Regression: the float forms once covered only [0.5, 1).
TEST(MathRandom, FloatFormsCoverZeroToOne) {
    Math::setSeed(1234);
    int lowerHalf[2] = {0, 0};
    double minD = 1, maxD = 0;
    for (int i = 0; i < 4000; ++i) {
        float f = Math::rand<float>();
        double d = Math::rand<double>();
        ASSERT_TRUE(f >= 0.0f && f < 1.0f) << f;
        ASSERT_TRUE(d >= 0.0 && d < 1.0) << d;
        lowerHalf[0] += f < 0.5f;
        lowerHalf[1] += d < 0.5;
        minD = std::fmin(minD, d);
        maxD = std::fmax(maxD, d);
    }
    // About 2000 of 4000 even draws fall below one half, so 1700 leaves wide room for chance,
    // while values confined to the upper half would count 0.
    EXPECT_GT(lowerHalf[0], 1700);
    EXPECT_GT(lowerHalf[1], 1700);
    EXPECT_LT(minD, 0.01);
    EXPECT_GT(maxD, 0.99);
}

TEST(MathFunctions, AbsKeepsTheEdgeValues) {
    // The smallest value of a signed type has no positive counterpart and must come back
    // unchanged.
    EXPECT_EQ(Math::abs(int32_t(INT32_MIN)), INT32_MIN);
    EXPECT_EQ(Math::abs(int8_t(-128)), -128);
    EXPECT_EQ(Math::abs(int16_t(-32768)), -32768);
    EXPECT_EQ(Math::abs(int16_t(-7)), 7);
    // Tested by sign bit, since -0.0 compares equal to 0.0.
    EXPECT_TRUE(std::signbit(Math::abs(-0.0)));
    EXPECT_TRUE(std::isnan(Math::abs(float(NAN))));
    EXPECT_EQ(Math::abs(-2.5f), 2.5f);
}

TEST(MathFunctions, ConstantsAndPlatformFunctions) {
    EXPECT_EQ(Math::TWO_PI<>, 6.283185307179586);
    EXPECT_EQ(Math::INV_PI<>, 0.3183098861837907);
    EXPECT_EQ(Math::PI<float>, float(3.141592653589793));
    EXPECT_EQ(Math::SQRT1_2<float>, float(0.7071067811865476));
    EXPECT_EQ(Math::pow(2.0, int16_t(-2)), 0.25);
    EXPECT_EQ(Math::pow(2.0, uint32_t(10)), 1024.0);
    EXPECT_EQ(Math::pow(3.0f, int16_t(2)), 9.0f);
    EXPECT_NEAR(Math::ln(Math::E<>), 1.0, 1e-15);
    EXPECT_NEAR(Math::atan(1.0f), Math::PI_4<float>, 1e-6f);
    EXPECT_EQ(Math::sqrt(16.0), 4.0);
}

}  // namespace
