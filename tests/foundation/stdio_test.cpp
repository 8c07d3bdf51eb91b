/*
 * Runs the printing functions under a capture and compares the bytes that reach the console with
 * literal text. Tables of rows drive most tests: each row's call runs inside captureStdout, which
 * hands back what was written. Float text is checked twice, first by calling the truncating and
 * rounding formatters directly on a local buffer, then by printing the same value and expecting
 * the form that the build's platform uses. Separate tests cover the error stream, the write result
 * and the limits of the truncating form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/Stdio.h"
#include "foundation/String.h"
#include "foundation/console_capture.h"

namespace {

// The call is kept as a captureless lambda in a plain function pointer, so building the table
// prints nothing; output starts when captureStdout invokes run.
struct PrintRow {
    const char* what;
    void (*run)();
    const char* expected;
};

// The hex helpers take a digit count: 0x12345 with 3 keeps the low digits 345, and 0xAB with 10 is
// filled with zeros on the left to 00000000AB.
const PrintRow kPrint[] = {
    {"i32 min", [] { Stdio::print(int32_t(INT32_MIN)); }, "-2147483648"},
    {"i32 -7", [] { Stdio::print(int32_t(-7)); }, "-7"},
    {"i16 min widens signed", [] { Stdio::print(int16_t(-32768)); }, "-32768"},
    {"u16 max", [] { Stdio::print(uint16_t(65535)); }, "65535"},
    {"u32 max", [] { Stdio::print(uint32_t(0xFFFFFFFFu)); }, "4294967295"},
    {"zero", [] { Stdio::print(uint32_t(0)); }, "0"},
    {"u64 max", [] { Stdio::_emitU64(UINT64_MAX); }, "18446744073709551615"},
    {"i64 min", [] { Stdio::_emitI64(INT64_MIN); }, "-9223372036854775808"},
    {"hex u8", [] { Stdio::printHex(uint8_t(10)); }, "0A"},
    {"hex u16", [] { Stdio::printHex(uint16_t(0xBEEF)); }, "BEEF"},
    {"hex u32", [] { Stdio::printHex(uint32_t(255)); }, "000000FF"},
    {"hex u64", [] { Stdio::printHex(uint64_t(1)); }, "0000000000000001"},
    {"hex u64 full", [] { Stdio::printHex(uint64_t(0xFEDCBA9876543210ull)); }, "FEDCBA9876543210"},
    {"hex low nibbles", [] { Stdio::_emitHex(0x12345, 3); }, "345"},
    {"hex past the width", [] { Stdio::_emitHex(0xAB, 10); }, "00000000AB"},
    {"hex64 past the width", [] { Stdio::_emitHex64(0xAB, 18); }, "0000000000000000AB"},
    {"c string", [] { Stdio::print("h\xC3\xA9llo\n"); }, "h\xC3\xA9llo\n"},
    {"string", [] { Stdio::_putString(String::withCString("abc")); }, "abc"},
    {"null string", [] { Stdio::_putString(nullptr); }, ""},
    {"printf", [] { Stdio::printf("x=%d %s", 5, "y"); }, "x=5 y"},
    {"printf object", [] { Stdio::printf("[%@]", String::withCString("s").get()); }, "[s]"},
    {"printfAt ignores the position", [] { Stdio::printfAt(3, 4, "x=%d", 5); }, "x=5"},
    {"setCursor", [] { Stdio::setCursor(1, 2); }, ""},
    {"printStruct", [] { struct { int a, b; } r{1, 2}; Stdio::printStruct(r); }, "?"},
    {"_putc low byte", [] { _putc(0x141); }, "A"},
};

TEST(StdioOutput, ExactBytesTable) {
    for (const auto& r : kPrint) EXPECT_EQ(captureStdout(r.run), r.expected) << r.what;
}

TEST(StdioOutput, ErrorGoesToStandardErrorOnly) {
    std::string err, out;
    out = captureStdout([&] {
        // The captures are nested so that anything error wrote to standard output by mistake would
        // land in out, which must stay empty.
        err = captureConsole(2, [] {
            Stdio::error(String::withCString("bad\n"));
            Stdio::error(String::withCString(""));
            Stdio::error(nullptr);
            // Written after the empty and null strings, the '!' shows that those two added nothing
            // and that the stream still works.
            EXPECT_EQ(_putc_err('!'), 1);
        });
    });
    EXPECT_EQ(err, "bad\n!");
    EXPECT_EQ(out, "");
}

TEST(StdioOutput, WriteResultIsReported) {
    int r = 0;
    captureStdout([&] { r = _putc('z'); });
    // Checked after the capture has ended, since a failure message printed inside it would go into
    // the captured text.
    EXPECT_EQ(r, 1);
}

// ---- floats --------------------------------------------------------------------------------------
// Each build's float text; both forms are plain functions, tested on every build.
struct FloatRow {
    double v;
    uint8_t precision;  // as passed to print: 0 means the default
    // Selects the float overload and its default of 6 digits; otherwise the double overload with
    // 10 is used.
    bool single;
    const char* truncated;  // Windows and Linux
    const char* rounded;    // macOS
};

// The two columns differ only for 1.9996 and 1.9999 at two digits, 1.99 against 2.00. The second
// form is not round-to-nearest in general: 2.71828 at two digits reads 2.71 in both.
const FloatRow kFloat[] = {
    {double(0.1f), 0, true, "0.100000", "0.100000"},
    {0.1, 0, false, "0.1000000000", "0.1000000000"},
    // Digits come off the fraction by repeated times-ten steps, so 0.3 (just
    // below 3/10 in binary) still reads 0.3 rather than 0.2999999999.
    {0.3, 0, false, "0.3000000000", "0.3000000000"},
    {-1.23456, 3, false, "-1.234", "-1.234"},
    {1.9996, 2, false, "1.99", "2.00"},
    {1.9999, 2, false, "1.99", "2.00"},
    {2.71828, 2, false, "2.71", "2.71"},
    {2.5, 1, true, "2.5", "2.5"},
    {1234567.0, 0, false, "1234567.0000000000", "1234567.0000000000"},
    {-0.001, 2, false, "-0.00", "-0.00"},
    {0.0, 0, false, "0.0000000000", "0.0000000000"},
    {1e19, 1, false, "10000000000000000000.0", "10000000000000000000.0"},
};

TEST(StdioFloat, EachBuildFormTable) {
    for (const auto& r : kFloat) {
        // The truncating form takes its precision literally, so the default is worked out here.
        // The rounding form below gets the raw 0 and the single flag and picks the default itself.
        const uint8_t p = r.precision ? r.precision : (r.single ? 6 : 10);
        char buf[96];
        uint32_t n = jxFloatTextTruncated(buf, r.v, p);
        EXPECT_EQ(std::string(buf, n), r.truncated) << r.v << " p" << int(r.precision);
        char small[64];
        n = jxFloatTextRounded(small, r.v, r.precision, r.single);
        EXPECT_EQ(std::string(small, n), r.rounded) << r.v << " p" << int(r.precision);

        const std::string printed = captureStdout([&] {
            if (r.single) Stdio::print(float(r.v), r.precision);
            else Stdio::print(r.v, r.precision);
        });
#if defined(__APPLE__)
        EXPECT_EQ(printed, r.rounded);
#else
        EXPECT_EQ(printed, r.truncated);
#endif
    }
}

TEST(StdioFloat, DefaultPrecisions) {
#if !defined(__APPLE__)
    EXPECT_EQ(captureStdout([] { Stdio::print(0.1f); }), "0.100000");
    EXPECT_EQ(captureStdout([] { Stdio::print(2.0); }), "2.0000000000");
#endif
    EXPECT_EQ(captureStdout([] { Stdio::print(-3.25, 1); }), "-3.2");
}

TEST(StdioFloat, TruncatingFormEdges) {
    struct Row { double v; uint8_t p; const char* text; };
    const Row rows[] = {
        {-0.5, 0, "-0"},
        {7.9, 0, "7"},
        {0.125, 30, "0.125000000000000000000000"},  // at most 24 fraction digits
        {9.75, 1, "9.7"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(captureStdout([&] { Stdio::emitFloat(r.v, r.p); }), r.text) << r.v;
    }
    // Values outside the 64-bit integer range, infinities and NaN stay bounded.
    char buf[96];
    // Asks for 255 digits with a 96-byte buffer, so the length must be capped at 95 whatever the
    // value.
    for (double v : {1e300, -1e300, HUGE_VAL, -HUGE_VAL, std::nan("")}) {
        uint32_t n = jxFloatTextTruncated(buf, v, 255);
        EXPECT_GE(n, 1u);
        EXPECT_LE(n, 95u);
    }
    // 1e300 has 301 integer digits; the leading ones are kept and the text is cut at 95
    // characters, before any fraction.
    uint32_t n = jxFloatTextTruncated(buf, 1e300, 2);
    EXPECT_EQ(std::string(buf, 5), "10000");
    EXPECT_EQ(n, 95u);
}

}  // namespace
