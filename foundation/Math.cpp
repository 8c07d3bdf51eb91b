// Math. Sections: generator · random numbers · elementary functions.
#include "foundation/Math.h"

#include <atomic>
#include <cmath>
#include <cstdlib>

#include "foundation/String.h"

JX_DEFINE_CLASS(Math, Object)

uint8_t Math::lastLowByte = 0;
uint8_t Math::lastHighByte = 0;

Ref<String> Math::description() const {
    const uint16_t fields[2] = {lastLowByte, lastHighByte};
    return String::_classDescribe("Math", fields, 2, 0);
}

// ---- generator -------------------------------------------------------------------
uint32_t jxMathXorshiftDraw(uint64_t& state) {
    uint64_t x = state;
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    state = x;
    return uint32_t(x >> 17) & 0x7FFFFFFFu;
}

namespace {

// Unlocked by design (concurrent draws may repeat values); atomic only so that
// such use is not undefined behaviour.
std::atomic<uint64_t> gState{1};

void note(uint32_t d) {
    Math::lastLowByte = uint8_t(d);
    Math::lastHighByte = uint8_t(d >> 8);
}

// A draw for the integer forms.
uint32_t drawInt() {
    uint32_t d;
#if defined(__APPLE__)
    uint32_t r1 = uint32_t(::random()), r2 = uint32_t(::random());
    d = r2 ^ (r1 << 16);
#else
    uint64_t s = gState.load(std::memory_order_relaxed);
    d = jxMathXorshiftDraw(s);
    gState.store(s, std::memory_order_relaxed);
#endif
    note(d);
    return d;
}

// A draw for the float forms: below 2^31 on every build.
uint32_t drawFloat() {
#if defined(__APPLE__)
    uint32_t d = uint32_t(::random());
    note(d);
    return d;
#else
    return drawInt();
#endif
}

}  // namespace

// ---- random numbers ----------------------------------------------------------------
void Math::setSeed(uint16_t seed) {
#if defined(__APPLE__)
    ::srandom(seed);
#else
    gState.store(seed ? seed : 1, std::memory_order_relaxed);
#endif
}

uint8_t Math::step() { return uint8_t(drawInt() >> 8); }

template <> uint8_t Math::rand<uint8_t>() { return uint8_t(drawInt()); }
template <> uint16_t Math::rand<uint16_t>() { return uint16_t(drawInt()); }
template <> uint32_t Math::rand<uint32_t>() {
    uint32_t d1 = drawInt(), d2 = drawInt();
    return (d2 & 0xFFFFu) << 16 | (d1 & 0xFFFFu);
}
// A draw is a 31-bit value, so scaling by 2^-31 covers [0, 1) evenly. The float
// form keeps the top 24 bits, since a float cannot hold more below 1 without
// rounding up to 1.0.
template <> float Math::rand<float>() { return float(drawFloat() >> 7) * 0x1p-24f; }
template <> double Math::rand<double>() { return double(drawFloat() & 0x7FFFFFFFu) * 0x1p-31; }

uint8_t Math::rand(uint8_t max) {
    uint8_t b = rand<uint8_t>();
    return max == 255 ? b : uint8_t(b % (max + 1));
}
uint8_t Math::rand(uint8_t min, uint8_t max) { return uint8_t(min + rand(uint8_t(max - min))); }
uint16_t Math::rand(uint16_t max) {
    uint16_t v = rand<uint16_t>();
    return max == 65535 ? v : uint16_t(v % (uint32_t(max) + 1));
}
uint16_t Math::rand(uint16_t min, uint16_t max) { return uint16_t(min + rand(uint16_t(max - min))); }

// ---- elementary functions ---------------------------------------------------------------
float Math::sqrt(float x) { return std::sqrt(x); }
double Math::sqrt(double x) { return std::sqrt(x); }
float Math::ln(float x) { return std::log(x); }
double Math::ln(double x) { return std::log(x); }
float Math::exp(float x) { return std::exp(x); }
double Math::exp(double x) { return std::exp(x); }
float Math::pow(float base, float e) { return std::pow(base, e); }
float Math::pow(float base, int16_t e) { return std::pow(base, float(e)); }
double Math::pow(double base, double e) { return std::pow(base, e); }
double Math::pow(double base, int16_t e) { return std::pow(base, double(e)); }
double Math::pow(double base, int32_t e) { return std::pow(base, double(e)); }
double Math::pow(double base, uint32_t e) { return std::pow(base, double(e)); }
float Math::sin(float x) { return std::sin(x); }
double Math::sin(double x) { return std::sin(x); }
float Math::cos(float x) { return std::cos(x); }
double Math::cos(double x) { return std::cos(x); }
float Math::tan(float x) { return std::tan(x); }
double Math::tan(double x) { return std::tan(x); }
float Math::atan(float x) { return std::atan(x); }
double Math::atan(double x) { return std::atan(x); }
