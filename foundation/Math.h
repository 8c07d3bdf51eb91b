// Math: a seeded pseudo-random generator with bounded helpers, the elementary
// functions in 32- and 64-bit float forms, and the usual constants.
//
// Sections: constants · random numbers · elementary functions.
#pragma once

#include <cstdint>

#include "foundation/Object.h"

// ---- constants: Math::PI<> is the double, Math::PI<float> the nearest float ----
// Kept in a base outside the exported class: a Windows DLL class cannot carry
// member variable templates (each use would define a dllimport'd member).
struct MathConstants {
    template <class T = double> static constexpr T E = T(2.718281828459045);
    template <class T = double> static constexpr T LOG2E = T(1.4426950408889634);
    template <class T = double> static constexpr T LOG10E = T(0.4342944819032518);
    template <class T = double> static constexpr T LN2 = T(0.6931471805599453);
    template <class T = double> static constexpr T LN10 = T(2.302585092994046);
    template <class T = double> static constexpr T PI = T(3.141592653589793);
    template <class T = double> static constexpr T PI_2 = T(1.5707963267948966);
    template <class T = double> static constexpr T PI_4 = T(0.7853981633974483);
    template <class T = double> static constexpr T INV_PI = T(0.3183098861837907);
    template <class T = double> static constexpr T TWO_PI = T(6.283185307179586);
    template <class T = double> static constexpr T TWO_SQRTPI = T(1.1283791670955126);
    template <class T = double> static constexpr T SQRT2 = T(1.4142135623730951);
    template <class T = double> static constexpr T SQRT1_2 = T(0.7071067811865476);
};

class JX_API Math : public Object, public MathConstants {
    JX_CLASS(Math, Object)
public:
    Math() = default;
    // Shows the low byte and the next byte of the last draw.
    Ref<String> description() const override;

    // ---- random numbers ----
    // The generator is process-wide and unlocked: draws from several threads
    // may interleave or repeat values.
    static void setSeed(uint16_t seed);
    static uint8_t step();  // bits 8..15 of one draw
    // rand<uint8_t>(), rand<uint16_t>(), rand<uint32_t>() (two draws),
    // rand<float>() and rand<double>() in [0, 1).
    template <class T> static T rand();
    // Bounded forms, inclusive, keeping the bias of a plain remainder.
    static uint8_t rand(uint8_t max);
    static uint8_t rand(uint8_t min, uint8_t max);
    static uint16_t rand(uint16_t max);
    static uint16_t rand(uint16_t min, uint16_t max);

    static uint8_t lastLowByte;
    static uint8_t lastHighByte;

    // ---- elementary functions ----
    static float sqrt(float x);
    static double sqrt(double x);
    static float abs(float x) { return x < 0 ? -x : x; }  // -0.0 and NaN unchanged
    static double abs(double x) { return x < 0 ? -x : x; }
    // The most negative value comes back unchanged, as two's complement has it.
    static int8_t abs(int8_t x) { return x < 0 ? int8_t(-uint8_t(x)) : x; }
    static int16_t abs(int16_t x) { return x < 0 ? int16_t(-uint16_t(x)) : x; }
    static int32_t abs(int32_t x) { return x < 0 ? int32_t(0u - uint32_t(x)) : x; }
    static float ln(float x);
    static double ln(double x);
    static float exp(float x);
    static double exp(double x);
    static float pow(float base, float e);
    static float pow(float base, int16_t e);
    static double pow(double base, double e);
    static double pow(double base, int16_t e);
    static double pow(double base, int32_t e);
    static double pow(double base, uint32_t e);
    static float sin(float x);
    static double sin(double x);
    static float cos(float x);
    static double cos(double x);
    static float tan(float x);
    static double tan(double x);
    static float atan(float x);
    static double atan(double x);
};

template <> JX_API uint8_t Math::rand<uint8_t>();
template <> JX_API uint16_t Math::rand<uint16_t>();
template <> JX_API uint32_t Math::rand<uint32_t>();
template <> JX_API float Math::rand<float>();
template <> JX_API double Math::rand<double>();

// One step of the Windows and Linux generator: advances the 64-bit xorshift
// state and yields bits 17..47 of it (a value below 2^31).
JX_API uint32_t jxMathXorshiftDraw(uint64_t& state);
