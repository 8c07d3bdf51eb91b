/*
 * Checks how a boxed number converts between integer, floating and boolean forms, and how it
 * compares, hashes and prints. Most of it is driven by tables whose rows pair an input with the
 * expected results, with rows placed at the limits where truncation, rounding or sign changes the
 * answer. The state tests follow which of the two stored forms is current after a set or a read.
 * The last test covers the shared null object and how it differs from a null pointer and from
 * zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/Number.h"
#include "foundation/String.h"

namespace {

// NaN is unequal even to itself, so a getter that should return it has to be checked with
// std::isnan.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// ---- per-build float-to-integer conversion ---------------------------------------------
struct FloatToIntRow {
    double in;
    // What does not fit into 64 signed bits becomes 0, so 1e20 and infinity give the same result
    // as a real zero.
    int64_t zeroing;     // Windows and Linux
    // What does not fit is moved to the nearer limit, so 1e20 gives INT64_MAX and -1e20 gives
    // INT64_MIN. NaN has no nearer limit and gives 0.
    int64_t saturating;  // macOS
};

// The range is not symmetric in doubles. 2^63 is just out of range, and the largest double below
// it is 2^63 - 1024, while -2^63 fits exactly and the next double below that is 2^63 + 2048 in
// size. A range check that treats both ends alike fails one of these rows.
const FloatToIntRow kFloatToInt[] = {
    {0.0, 0, 0},
    {-0.0, 0, 0},
    {2.7, 2, 2},
    {-2.7, -2, -2},
    {1e18, 1000000000000000000LL, 1000000000000000000LL},
    {9223372036854774784.0, 9223372036854774784LL, 9223372036854774784LL},  // largest below 2^63
    {9223372036854775808.0, 0, INT64_MAX},                                  // exactly 2^63
    {-9223372036854775808.0, INT64_MIN, INT64_MIN},                         // exactly -2^63
    {-9223372036854777856.0, 0, INT64_MIN},                                 // next below -2^63
    {1e20, 0, INT64_MAX},
    {-1e20, 0, INT64_MIN},
    {kInf, 0, INT64_MAX},
    {-kInf, 0, INT64_MIN},
    {kNaN, 0, 0},
};

// Both variants are called on every platform, so a change to either shows up everywhere. Only the
// choice between them depends on the build, and the expected value for that is picked by the same
// platform test.
TEST(NumberConversion, EachBuildVariantTable) {
    for (const auto& r : kFloatToInt) {
        EXPECT_EQ(jxFloatToI64Zeroing(r.in), r.zeroing) << r.in;
        EXPECT_EQ(jxFloatToI64Saturating(r.in), r.saturating) << r.in;
#if defined(__APPLE__)
        const int64_t mine = r.saturating;
#else
        const int64_t mine = r.zeroing;
#endif
        EXPECT_EQ(jxFloatToI64(r.in), mine) << r.in;
        // A boxed double must convert by the same rule as the free function, or the two would
        // disagree for values out of range.
        EXPECT_EQ(Number::withDouble(r.in)->asI64(), mine) << r.in;
    }
}

// ---- getters of every width --------------------------------------------------------------
struct WidthRow {
    // A function pointer rather than a finished number, so the objects are created while the test
    // runs and not during static initialisation.
    Ref<Number> (*make)();
    // The expected results of the getters, one for each width. Integers narrow by keeping the low
    // bits: 300 is 0x12C, whose low byte 0x2C reads as 44.
    int8_t i8; uint8_t u8; int16_t i16; uint16_t u16;
    int32_t i32; uint32_t u32; int64_t i64; uint64_t u64;
    // The truth value comes from the stored form, not from its integer conversion: 0.4 converts to
    // the integer 0 but is true, and NaN is true as well, while -0.0 is false.
    double d; bool b;
};

// Doubles are first cut toward zero and then narrowed, so -2.7 becomes -2 and reads as 254 in 8
// unsigned bits. Unsigned sources are widened with zeros: 200 stays 200 in 16 bits but reads as
// -56 in 8 signed bits.
const WidthRow kWidths[] = {
    {[] { return Number::withI8(-1); }, -1, 255, -1, 65535, -1, 0xFFFFFFFFu, -1, 0xFFFFFFFFFFFFFFFFull, -1.0, true},
    {[] { return Number::withI32(300); }, 44, 44, 300, 300, 300, 300, 300, 300, 300.0, true},
    {[] { return Number::withU8(200); }, -56, 200, 200, 200, 200, 200, 200, 200, 200.0, true},
    {[] { return Number::withU32(0xFFFFFFFFu); }, -1, 255, -1, 65535, -1, 0xFFFFFFFFu, 4294967295LL, 4294967295ull, 4294967295.0, true},
    // Above 2^63 - 1 the bit pattern is kept, so it reads negative as signed.
    {[] { return Number::withU64(0x8000000000000000ull); }, 0, 0, 0, 0, 0, 0, INT64_MIN, 0x8000000000000000ull, -9223372036854775808.0, true},
    {[] { return Number::withDouble(-2.7); }, -2, 254, -2, 65534, -2, 0xFFFFFFFEu, -2, 0xFFFFFFFFFFFFFFFEull, -2.7, true},
    {[] { return Number::withDouble(0.4); }, 0, 0, 0, 0, 0, 0, 0, 0, 0.4, true},
    {[] { return Number::withDouble(-0.0); }, 0, 0, 0, 0, 0, 0, 0, 0, -0.0, false},
    {[] { return Number::withDouble(kNaN); }, 0, 0, 0, 0, 0, 0, 0, 0, kNaN, true},
    {[] { return Number::withFloat(1.5f); }, 1, 1, 1, 1, 1, 1, 1, 1, 1.5, true},
    {[] { return Number::withBool(true); }, 1, 1, 1, 1, 1, 1, 1, 1, 1.0, true},
    {[] { return Number::withBool(false); }, 0, 0, 0, 0, 0, 0, 0, 0, 0.0, false},
    {[] { return Number::withI64(0x123456789ALL); }, int8_t(0x9A), 0x9A, 0x789A, 0x789A, 0x3456789A, 0x3456789Au, 0x123456789ALL, 0x123456789Aull, 78187493530.0, true},
};

TEST(NumberConversion, EveryWidthTable) {
    int row = 0;
    for (const auto& r : kWidths) {
        // Rows have no printable name, so a failure reports the row's index, counted from 0.
        SCOPED_TRACE(row++);
        // All getters are called on one object, so a conversion cached by an early call must not
        // disturb a later one.
        Ref<Number> n = r.make();
        EXPECT_EQ(n->asI8(), r.i8);
        EXPECT_EQ(n->asU8(), r.u8);
        EXPECT_EQ(n->asI16(), r.i16);
        EXPECT_EQ(n->asU16(), r.u16);
        EXPECT_EQ(n->asI32(), r.i32);
        EXPECT_EQ(n->asU32(), r.u32);
        EXPECT_EQ(n->asI64(), r.i64);
        EXPECT_EQ(n->asU64(), r.u64);
        if (std::isnan(r.d)) EXPECT_TRUE(std::isnan(n->asDouble()));
        else EXPECT_EQ(n->asDouble(), r.d);
        EXPECT_EQ(n->asBool(), r.b);
        // The template form has to agree with the named getter of the same width.
        EXPECT_EQ(n->value<uint16_t>(), r.u16);
        EXPECT_EQ(n->value<int64_t>(), r.i64);
        if (!std::isnan(r.d)) {
            // The expected float is narrowed from the double column, so values such as -2.7 are
            // compared after the same loss of precision.
            EXPECT_EQ(n->asFloat(), static_cast<float>(r.d));
        }
    }
}

TEST(NumberConversion, WideIntegerRoundsToNearestDouble) {
    // 2^53 + 1 lies halfway between two doubles, and the tie goes to the even one, 2^53. In the
    // next line INT64_MAX is 2^63 - 1 and rounds up to 2^63, a value that no longer fits into
    // int64_t.
    EXPECT_EQ(Number::withI64((1LL << 53) + 1)->asDouble(), 9007199254740992.0);
    EXPECT_EQ(Number::withI64(INT64_MAX)->asDouble(), 9223372036854775808.0);
}

TEST(NumberState, SettersReplaceKindAndValidSlot) {
    Ref<Number> n = make<Number>();
    EXPECT_TRUE(n->isInt());
    EXPECT_EQ(n->valid(), 1);
    // Comparing with a std::string compares the text. Two plain char pointers would be compared by
    // address.
    EXPECT_EQ(n->description()->cString(), std::string("0"));

    // The value of valid() is a set of bits: 1 for the integer form, 2 for the double form, 3 when
    // both are current. Setting a double drops the integer form, so the old 0 cannot be read.
    n->setDouble(2.5);
    EXPECT_TRUE(n->isFloat());
    EXPECT_EQ(n->valid(), 2);
    EXPECT_EQ(n->asI32(), 2);
    EXPECT_EQ(n->valid(), 3);  // the integer conversion is cached

    // The double form cached as 2.5 must be dropped here. If its bit stayed set, asDouble below
    // would return 2.5 instead of -7.
    n->set(int16_t(-7));
    EXPECT_TRUE(n->isInt());
    EXPECT_FALSE(n->isBool());
    EXPECT_EQ(n->valid(), 1);
    EXPECT_EQ(n->asDouble(), -7.0);
    EXPECT_EQ(n->valid(), 3);

    n->setBool(true);
    // A boolean is also an integer, so code that tells the two apart has to ask isBool first. A
    // later integer set clears the boolean mark again.
    EXPECT_TRUE(n->isBool());
    EXPECT_TRUE(n->isInt());
    n->set(uint8_t(255));
    EXPECT_FALSE(n->isBool());
    EXPECT_EQ(n->asI64(), 255);  // unsigned forms zero-extend
}

TEST(NumberState, MadeByNameIsIntegerZero) {
    // An object made by name has had no setter called on it, so it must already be in a readable
    // state, the same as from make<Number>.
    Ref<Object> o = Object::newInstanceOfClass(String::withCString("Number"));
    Number* n = jxCast<Number>(o.get());
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->asI64(), 0);
    EXPECT_EQ(n->description()->cString(), std::string("0"));
}

// ---- comparison, hash, text -----------------------------------------------------------------
TEST(NumberCompare, EqualityAcrossKinds) {
    EXPECT_TRUE(Number::withBool(true)->equals(Number::withI32(1).get()));
    EXPECT_TRUE(Number::withBool(true)->equals(Number::withDouble(1.0).get()));
    EXPECT_TRUE(Number::withDouble(0.0)->equals(Number::withDouble(-0.0).get()));
    EXPECT_FALSE(Number::withDouble(kNaN)->equals(Number::withDouble(kNaN).get()));
    // Mixed kinds are compared as doubles. Converting 1.5 to an integer first would give 1 and
    // wrongly match.
    EXPECT_FALSE(Number::withDouble(1.5)->equals(Number::withI32(1).get()));
    // Integers of one kind compare exactly, even where doubles cannot tell them apart.
    EXPECT_FALSE(Number::withI64((1LL << 53) + 1)->equals(Number::withI64(1LL << 53).get()));
    // The cast makes the argument a plain Object to the callee, which must find out for itself
    // that it is no number. Equal text does not help: "1" is not 1.
    EXPECT_FALSE(Number::withI32(1)->equals(static_cast<const Object*>(String::withCString("1").get())));
    EXPECT_FALSE(Number::withI32(1)->equals(static_cast<const Object*>(nullptr)));
}

TEST(NumberCompare, OrderTable) {
    struct Row { Ref<Number> a, b; int8_t expected; };
    // INT64_MAX and INT64_MAX - 1 round to the same double, so the result 1 shows that two
    // integers are compared as integers. A NaN on either side gives 0.
    const Row rows[] = {
        {Number::withDouble(2.5), Number::withI64(3), -1},
        {Number::withI64(3), Number::withDouble(2.5), 1},
        {Number::withI64(-5), Number::withI64(4), -1},
        {Number::withI64(INT64_MAX), Number::withI64(INT64_MAX - 1), 1},
        {Number::withDouble(kNaN), Number::withI64(3), 0},
        {Number::withI64(3), Number::withDouble(kNaN), 0},
        {Number::withU64(UINT64_MAX), Number::withI32(0), -1},  // reads as -1
        {Number::withBool(true), Number::withDouble(1.0), 0},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.a->compare(r.b.get()), r.expected) << jxCStr(r.a->description()) << " vs " << jxCStr(r.b->description());
        // The general helper must give the same answer as the direct call.
        EXPECT_EQ(jxCompare(r.a, r.b), r.expected);
    }
    // A result of 0 also stands for "cannot be ordered", here for a string and then for null, so
    // it must not be taken as a sign of equality.
    EXPECT_EQ(Number::withI32(1)->compare(static_cast<const Object*>(String::withCString("2").get())), 0);
    EXPECT_EQ(Number::withI32(1)->compare(static_cast<const Object*>(nullptr)), 0);
}

TEST(NumberCompare, EqualNumbersHashAlike) {
    // Numbers that are equal across kinds must hash alike, or a hash table would not find a key
    // stored as 1 when asked for 1.0.
    EXPECT_EQ(Number::withI32(1)->hash(), Number::withDouble(1.0)->hash());
    // The fraction does not enter the hash, so 1.9 shares the hash of 1 although the two are not
    // equal. Such collisions are harmless as long as equals decides.
    EXPECT_EQ(Number::withDouble(1.9)->hash(), Number::withI32(1)->hash());
    EXPECT_EQ(Number::withBool(true)->hash(), Number::withI32(1)->hash());
    EXPECT_NE(Number::withI32(1)->hash(), Number::withI32(2)->hash());
    // The mix itself: h = 1, e = 1 * 0x85EBCA77, e ^ (e >> 13).
    const uint32_t e = 0x85EBCA77u;
    // With these numbers e >> 13 is 0x42F5E and the result is 0x85EFE529. Changing the mix breaks
    // this line even if equal numbers still hash alike.
    EXPECT_EQ(Number::withI32(1)->hash(), e ^ (e >> 13));
}

TEST(NumberText, DescriptionTable) {
    struct Row { Ref<Number> n; const char* text; };
    // Booleans print as words, doubles with six decimals, and integers as signed 64-bit values,
    // which is why UINT64_MAX prints as -1.
    const Row rows[] = {
        {Number::withI32(-42), "-42"},
        {Number::withI32(1), "1"},
        {Number::withBool(true), "true"},
        {Number::withBool(false), "false"},
        {Number::withDouble(1.5), "1.500000"},
        {Number::withDouble(-2.7), "-2.700000"},
        {Number::withI64(INT64_MIN), "-9223372036854775808"},
        {Number::withU64(UINT64_MAX), "-1"},
    };
    for (const auto& r : rows) EXPECT_STREQ(r.n->description()->cString(), r.text);
}

// ---- Null ---------------------------------------------------------------------------------------
TEST(NullValue, SingletonAndTests) {
    Ref<Null> a = Null::null();
    Ref<Null> b = Null::null();
    EXPECT_EQ(a.get(), b.get());
    EXPECT_TRUE(Null::isNull(a));
    // The two checks differ for a null pointer: isNull accepts just the Null object, while
    // isNothing accepts that object or no object at all. The number zero passes neither.
    EXPECT_TRUE(Null::isNothing(a));
    EXPECT_FALSE(Null::isNull(nullptr));
    EXPECT_TRUE(Null::isNothing(nullptr));
    Ref<Number> zero = make<Number>();
    EXPECT_FALSE(Null::isNull(zero));
    EXPECT_FALSE(Null::isNothing(zero));
    EXPECT_STREQ(a->description()->cString(), "null");
    // Handing out references never ends the singleton.
    for (int i = 0; i < 10; ++i) Null::null();
    EXPECT_STREQ(Null::null()->description()->cString(), "null");
}

}  // namespace
