// The printf engine, number text, the truncating float printer and generated
// descriptions; the engine is checked against the C library's snprintf.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "foundation/String.h"
#include "support/TestText.h"

namespace {


// The Ref keeps each formatted string alive until checkRows compares it. A whole table is
// formatted before its first comparison, so a crash in one row hides the results of the others.
struct Row {
    const char* expect;
    Ref<String> got;
};

void checkRows(const std::vector<Row>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(str(rows[i].got), rows[i].expect) << "row " << i;
}

// Copies the bits instead of converting the number: fromBits(1) is the smallest subnormal, about
// 4.94e-324, not 1.0.
double fromBits(uint64_t b) {
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
}

TEST(Format, IntegerRows) {
    int32_t minus1 = -1;
    // Length modifiers narrow the argument first: 255 under %hhd is -1 and 65537 under %hu is 1. A
    // precision switches off the zero flag, so %05.3d of 7 gives two spaces and 007. A negative
    // star width means left-justified, and a negative star precision counts as none.
    checkRows({
        {"   42|42   |00042", String::withFormat("%5d|%-5d|%05d", 42, 42, 42)},
        {"+0", String::withFormat("%+d", 0)},
        {" 7", String::withFormat("% d", 7)},
        {"", String::withFormat("%.0d", 0)},
        {"  007", String::withFormat("%05.3d", 7)},
        {"-1", String::withFormat("%hhd", 255)},
        {"1", String::withFormat("%hu", 65537)},
        {"4294967296|-4294967296", String::withFormat("%ld|%lld", int64_t(1) << 32, -(int64_t(1) << 32))},
        {"4294967295", String::withFormat("%u", minus1)},
        {"0xff|0|0XFF", String::withFormat("%#x|%#x|%#X", 255, 0, 255)},
        {"010|0|0", String::withFormat("%#o|%#o|%#.0o", 8, 0, 0)},
        {"7   |ab|abcdef", String::withFormat("%*d|%.*s|%.*s", -4, 7, 2, "abcdef", -1, "abcdef")},
        {"-2147483648|-9223372036854775808", String::withFormat("%d|%lld", INT32_MIN, INT64_MIN)},
        {"18446744073709551615", String::withFormat("%llu", UINT64_MAX)},
        {"-0042", String::withFormat("%05d", -42)},
        {"0x00ff", String::withFormat("%#06x", 255)},
    });
}

TEST(Format, TextAndObjectRows) {
    Ref<String> hello = String::withCString("hello");
    const String* none = nullptr;
    // The nulls are typed variables because withFormat sees the argument's type: a null char
    // pointer prints (null) under %s, while a null void pointer prints 0x0 under %p.
    const char* nullText = nullptr;
    const void* nullPtr = nullptr;
    // An unknown conversion is copied through, an unfinished one at the end of the format is
    // dropped, and %n prints nothing. %c keeps the low byte, so 0x141 gives A (0x41). An object is
    // accepted both as a Ref and as a raw pointer.
    checkRows({
        {"(null)|(null)", String::withFormat("%s|%@", nullText, none)},
        {"hello|  hel|hello   |", String::withFormat("%@|%5.3@|%-8s|", hello, hello.get(), "hello")},
        {"0x0|0xff", String::withFormat("%p|%p", nullPtr, reinterpret_cast<const void*>(uintptr_t(255)))},
        {"A", String::withFormat("%c", 0x141)},
        {"%q", String::withFormat("%q")},
        {"%", String::withFormat("%5%")},
        {"a", String::withFormat("a%-")},
        {"ab", String::withFormat("a%nb", nullPtr)},
        {"<Object>", String::withFormat("%@", make<Object>())},
    });
}

// A format of null and arguments that are not text under %s: nothing may be
// read through them (an int* under %s once ran strlen off the stack).
TEST(Format, NullFormatAndNonTextArgumentsUnderS) {
    // None of the four bytes of this number is zero, so reading it as text would run on past the
    // variable. The row that uses it expects (null) instead.
    int number = 0x41414141;
    int* numberPtr = &number;
    const uint8_t bytes[] = {'o', 'k', 0};
    const signed char sbytes[] = {'s', 0};
    checkRows({
        {"", String::withFormat(nullptr)},
        {"", String::withFormat(nullptr, 1, "x")},
        {"(null)", String::withFormat("%s", numberPtr)},
        {"(null)|(null)", String::withFormat("%s|%s", 42, 1.5)},
        {"ok|s", String::withFormat("%s|%s", bytes, sbytes)},
    });
    // Appending with a null format leaves the existing text alone rather than clearing it.
    Ref<String> s = String::withCString("a");
    s->appendFormat(nullptr);
    EXPECT_EQ(str(s), "a");
}

TEST(Format, FloatRows) {
    double negZero = -0.0;
    // Exact ties go to the even digit: 0.5 and 2.5 print as 0 and 2, 0.125 as 0.12 and 0.375 as
    // 0.38. The double nearest 0.05 lies slightly above it, so it is no tie and gives 0.1. The
    // zero flag does not apply to infinities and NaN, which are padded with spaces.
    checkRows({
        {"1.000000", String::withFormat("%f", 1.0)},
        {"0|2|2", String::withFormat("%.0f|%.0f|%.0f", 0.5, 1.5, 2.5)},
        {"0.12|0.38", String::withFormat("%.2f|%.2f", 0.125, 0.375)},
        {"0.1", String::withFormat("%.1f", 0.05)},
        {"0.000000e+00", String::withFormat("%e", 0.0)},
        {"1.23e+04", String::withFormat("%.2e", 12345.0)},
        {"1.000000E+100", String::withFormat("%E", 1e100)},
        {"100000|1e+06|0.0001|1e-05", String::withFormat("%g|%g|%g|%g", 100000.0, 1000000.0, 0.0001, 0.00001)},
        {"1.00000|0", String::withFormat("%#g|%g", 1.0, 0.0)},
        {"-0.000000", String::withFormat("%f", negZero)},
        {"-0001.50", String::withFormat("%08.2f", -1.5)},
        {"  inf|NAN|-inf  ", String::withFormat("%5f|%F|%-6f", HUGE_VAL, std::nan(""), -HUGE_VAL)},
        {"  nan", String::withFormat("%05f", std::nan(""))},
        {"4.940656e-324", String::withFormat("%e", fromBits(1))},
        {"1.000000", String::withFormat("%f", 1)},  // an integer argument taken by value
    });
}

TEST(Format, HugeFixedPrintsEveryIntegerDigit) {
    Ref<String> s = String::withFormat("%.3f", 1e300);
    std::string t = str(s);
    // 1e300 has 301 digits before the point; the point and three decimals add 4.
    ASSERT_EQ(t.size(), 301u + 4u);
    char expect[400];
    std::snprintf(expect, sizeof expect, "%.3f", 1e300);
    EXPECT_EQ(t, expect);
    EXPECT_EQ(t.substr(0, 6), "100000");
}

// The digit and description buffers grow with what they hold.
TEST(Format, LongPrecisionsAndNamesNeedNoFixedBuffer) {
    // A precision is a minimum digit count, so 7 at .200 becomes 199 zeros and the 7.
    std::string d200(199, '0');
    d200 += "7";
    EXPECT_EQ(str(String::withFormat("%.200d", 7)), d200);
    EXPECT_EQ(str(String::withFormat("%.200x", 0)), std::string(200, '0'));
    char expect[2000];
    std::snprintf(expect, sizeof expect, "%.1074e", fromBits(1));
    EXPECT_EQ(str(String::withFormat("%.1074e", fromBits(1))), expect);
    // The smallest subnormal, 2 to the power -1074, has exactly 1074 decimals, so 1100 places also
    // exercise 26 trailing zeros after its last real digit.
    std::snprintf(expect, sizeof expect, "%.1100f", fromBits(1));
    EXPECT_EQ(str(String::withFormat("%.1100f", fromBits(1))), expect);

    std::string name(300, 'N');
    std::vector<uint16_t> fields(40, 65535);
    // The last argument is a bit mask in which bit i marks field i as signed. 0xFF covers fields 0
    // to 7, so 65535 prints as -1 eight times and as 65535 for the other 32.
    Ref<String> s = String::_classDescribe(name.c_str(), fields.data(), 40, 0xFF);
    std::string want = "<" + name + ">(";
    for (int i = 0; i < 40; ++i) want += std::string(i ? ", " : "") + (i < 8 ? "-1" : "65535");
    want += ")";
    EXPECT_EQ(str(s), want);
}

TEST(Format, DescriptionRows) {
    uint16_t one[] = {65535};
    uint16_t two[] = {3, 8};
    uint16_t mixed[] = {5, 65534};
    // With mask 2 only field 1 is signed: 5 stays 5 and 65534 becomes -2.
    checkRows({
        {"<JXControl>(-1)", String::_classDescribe("JXControl", one, 1, 1)},
        {"<Array>(3, 8)", String::_classDescribe("Array", two, 2, 0)},
        {"<Empty>()", String::_classDescribe("Empty", nullptr, 0, 0)},
        {"<X>(5, -2)", String::_classDescribe("X", mixed, 2, 2)},
    });
}

TEST(Format, NumberTextRows) {
    Ref<String> hex = make<String>();
    hex->_appendHex(0xBEEF, 4);
    hex->appendByte('|');
    hex->_appendHex(0xBEEF, 2);
    hex->appendByte('|');
    hex->_appendHex64(0x0123456789ABCDEFull, 16);
    // A digit count of zero appends nothing, so the expected text ends with the 64-bit value.
    hex->_appendHex(0xBEEF, 0);
    Ref<String> padded = String::withCString("42");
    padded->_padTo(0, 5, true);
    Ref<String> notPadded = String::withCString("123456");
    notPadded->_padTo(0, 5, true);
    Ref<String> tail = String::withCString("x=7");
    // Padding goes in at the start index, not at the front of the string: the part from byte 2,
    // "7", is widened to four places, giving "x=   7".
    tail->_padTo(2, 4, false);
    checkRows({
        {"-2147483648", String::withI32(INT32_MIN)},
        {"18446744073709551615", String::withU64(UINT64_MAX)},
        {"-9223372036854775808", String::withI64(INT64_MIN)},
        {"0|65535|-32768", String::withFormat("%@|%@|%@", String::withU32(0), String::withU16(65535),
                                               String::withI16(-32768))},
        {"BEEF|EF|0123456789ABCDEF", hex},
        {"00042", padded},
        {"123456", notPadded},
        {"x=   7", tail},
    });
}

TEST(Format, TruncatingFloatRows) {
    // withFloat cuts digits off where %f rounds: 1.15f is stored just below 1.15 and gives 1.14. A
    // precision of 0 still prints one decimal. Unlike %f it drops the sign of negative zero, and
    // 3e9 and NaN both come out as 0.000000.
    checkRows({
        {"1.50", String::withFloat(1.5f, 2)},
        {"-0.250000", String::withFloat(-0.25f)},
        {"0.001", String::withFloat(0.001f, 3)},
        {"0.000000", String::withFloat(3e9f)},
        {"2.0", String::withFloat(2.0f, 0)},
        {"1.14", String::withFloat(1.15f, 2)},
        {"0.000000", String::withFloat(-0.0f)},
        {"0.000000", String::withFloat(std::nanf(""))},
    });
}

// ---- differential against snprintf -------------------------------------------------
// The peer is glibc's printf, which is exact and follows the C standard; the
// mingw-w64 runtime's printf gets the space flag of unsigned conversions and
// some wide %g fields wrong, so it is no reference there.
#if defined(__GLIBC__)
#define JX_SKIP_WITHOUT_TRUSTED_PRINTF()
#else
// GTEST_SKIP returns from the enclosing function, so the macro has to stand in the test body
// itself. The test for __GLIBC__ relies on a library header having been included above it.
#define JX_SKIP_WITHOUT_TRUSTED_PRINTF() GTEST_SKIP() << "no exact C library printf on this build"
#endif

// The attribute makes the compiler check literal formats against their arguments. It sits on a
// separate declaration because GCC does not accept it in this position on a definition.
std::string cFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string cFormat(const char* fmt, ...) {
    va_list ap, ap2;
    va_start(ap, fmt);
    // The measuring call uses up ap, so the writing call needs its own copy of the arguments.
    va_copy(ap2, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    std::string out(size_t(n), '\0');
    std::vsnprintf(out.data(), size_t(n) + 1, fmt, ap2);
    va_end(ap2);
    va_end(ap);
    return out;
}

// Flags, width and precision of one random conversion specification.
std::string randomSpec(std::mt19937_64& rng, int maxPrecision) {
    std::string spec = "%";
    const char* flags = "-+ #0";
    // Each flag is drawn on its own, so combinations in which one overrides another, such as "-0"
    // or "+ ", turn up too.
    for (int i = 0; i < 5; ++i)
        if (rng() % 4 == 0) spec += flags[i];
    // A width drawn as 0 is read as one more zero flag, not as a width.
    if (rng() % 2) spec += std::to_string(rng() % 30);
    switch (rng() % 4) {
    case 0: break;  // none
    // A lone point means precision 0, which differs from giving no precision: %.0d of 0 prints
    // nothing.
    case 1: spec += "."; break;
    default: spec += "." + std::to_string(rng() % (maxPrecision + 1)); break;
    }
    return spec;
}

double randomDouble(std::mt19937_64& rng) {
    switch (rng() % 8) {
    case 0: return fromBits(rng());                                          // any bit pattern
    case 1: return fromBits(rng() % (uint64_t(1) << 52));                    // subnormal
    // The exponent field runs from 0x7E0 to 0x7FE, one short of the 0x7FF that marks infinity and
    // NaN, so these values are finite.
    case 2: return fromBits((uint64_t(0x7E0 + rng() % 0x1F) << 52) | (rng() >> 12));  // huge
    case 3: return double(int64_t(rng() % 2000001) - 1000000) / 8.0;         // exact ties at low precision
    case 4: return std::ldexp(double(rng() % 100000 * 2 + 1), -int(rng() % 20));  // halves, quarters, ...
    case 5: return double(int64_t(rng() % 20000001) - 10000000) / 1000.0;    // everyday decimals
    // Exponents run from -1074 to 1023, from the smallest subnormal to the largest power of two a
    // double can hold.
    case 6: return std::ldexp(1.0, int(rng() % 2098) - 1074);                // powers of two
    default: return (rng() % 2 ? 1 : -1) * std::pow(10.0, double(int(rng() % 60) - 30));
    }
}

TEST(FormatDifferential, FloatConversionsMatchSnprintf) {
    JX_SKIP_WITHOUT_TRUSTED_PRINTF();
    std::mt19937_64 rng(20261213);
    const char convs[] = "feEgGF";
    int failures = 0;
    // Ends after ten mismatches, so that one broken rule does not flood the log with thousands of
    // lines.
    for (int i = 0; i < 6000 && failures < 10; ++i) {
        double x = randomDouble(rng);
        if (std::isnan(x)) continue;  // the C library's NaN sign rules vary; covered by rows
        std::string spec = randomSpec(rng, 40) + convs[i % 6];
        std::string expect = cFormat(spec.c_str(), x);
        std::string got = str(String::withFormat(spec.c_str(), x));
        if (got != expect) {
            ++failures;
            // %a shows the double exactly in hexadecimal, so the failing value can be rebuilt from
            // the message.
            ADD_FAILURE() << spec << " of " << cFormat("%a", x) << ": got '" << got << "' want '" << expect << "'";
        }
    }
}

TEST(FormatDifferential, IntegerConversionsMatchSnprintf) {
    JX_SKIP_WITHOUT_TRUSTED_PRINTF();
    std::mt19937_64 rng(7);
    const char convs[] = "diuxXo";
    const char* lengths[] = {"", "hh", "h", "l", "ll", "j", "z", "t"};
    int failures = 0;
    for (int i = 0; i < 6000 && failures < 10; ++i) {
        uint64_t raw = rng();
        // Plain random values are nearly always huge, so the other cases draw varied bit lengths,
        // numbers from -10 to 10, and the four values around 2^63 where the sign flips.
        switch (rng() % 4) {
        case 0: raw >>= rng() % 64; break;
        case 1: raw = uint64_t(int64_t(rng() % 21) - 10); break;
        case 2: raw = (rng() % 2 ? uint64_t(1) << 63 : ~uint64_t(0) >> 1) + rng() % 3 - 1; break;
        default: break;
        }
        char conv = convs[rng() % 6];
        const char* len = lengths[rng() % 8];
        std::string spec = randomSpec(rng, 30);
        // "l", "ll", "j", "z" and "t" are taken as 64 bits; no length, "h" and "hh" get a 32-bit
        // argument.
        bool wide = len[0] && len[0] != 'h';
        bool isSigned = conv == 'd' || conv == 'i';
        std::string mine = spec + len + conv;
        // The C side reads 64 bits through "ll" whatever the platform's long is.
        std::string theirs = spec + (wide ? "ll" : len) + conv;
        std::string expect, got;
        if (wide) {
            expect = isSigned ? cFormat(theirs.c_str(), (long long)raw) : cFormat(theirs.c_str(), (unsigned long long)raw);
            got = str(String::withFormat(mine.c_str(), raw));
        } else {
            expect = isSigned ? cFormat(theirs.c_str(), int(raw)) : cFormat(theirs.c_str(), unsigned(raw));
            // The engine gets a signed value even for %u, %x and %o and has to reinterpret it, as
            // IntegerRows does with -1 and 4294967295.
            got = str(String::withFormat(mine.c_str(), int32_t(raw)));
        }
        if (got != expect) {
            ++failures;
            ADD_FAILURE() << mine << " of " << raw << ": got '" << got << "' want '" << expect << "'";
        }
    }
}

TEST(FormatDifferential, TextConversionsMatchSnprintf) {
    JX_SKIP_WITHOUT_TRUSTED_PRINTF();
    std::mt19937_64 rng(99);
    // The last text is four bytes but two characters. Width and precision count bytes, so a
    // precision of 1 cuts it after the lone lead byte C3, and both sides must do the same.
    const char* texts[] = {"", "a", "hello, world", "\xC3\xA4\xC3\xB6"};
    for (int i = 0; i < 500; ++i) {
        // Only the flags and fields the C library defines for text.
        std::string spec = std::string("%") + (rng() % 2 ? "-" : "") + std::to_string(rng() % 20);
        std::string precision = rng() % 2 ? "." + std::to_string(rng() % 15) : "";
        const char* t = texts[rng() % 4];
        std::string s = spec + precision + "s|" + spec + "c";
        EXPECT_EQ(str(String::withFormat(s.c_str(), t, 'x')), cFormat(s.c_str(), t, 'x')) << s;
    }
}

}  // namespace
