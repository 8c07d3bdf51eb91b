// Date formatter: the pattern letters, literal bytes, and fields far outside
// their ranges, which must print in full without running past the output or
// the name tables.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "foundation/String.h"
#include "toolkit/panels/JXDateFormatter.h"

namespace {

// Runs a pattern over a date and compares the text byte for byte. The helper turns the result into
// a std::string by its byte length, and a null result into "(null)", so a missing string cannot
// pass for an empty one. The table tests go through it with ordinary dates, then with fields that
// have no name or do not fit the usual width. The last test calls the run counter and the two
// writers directly, since format's output alone would not show their return values.
std::string formatted(const char* pattern, const JXDate* d) {
    Ref<String> s = JXDateFormatter::withPattern(pattern)->format(d);
    return s ? std::string(s->cString(), s->byteLength()) : std::string("(null)");
}

TEST(DateFormatter, PatternTable) {
    Ref<JXDate> d = JXDate::makeTime(2024, 3, 7, 9, 5, 3);  // a Thursday
    // The run length picks the form: one M gives 3, two 03, three Mar, four or more March. Extra
    // letters add no padding, so dddd is still 07. Quotes are not special, and h and a are copied
    // as they stand.
    const struct {
        const char* pattern;
        const char* output;
    } rows[] = {
        {"yyyy-MM-dd", "2024-03-07"},
        {"d/M/yy", "7/3/24"},
        {"EEEE, d MMMM yyyy", "Thursday, 7 March 2024"},
        {"EEE MMM dd HH:mm:ss", "Thu Mar 07 09:05:03"},
        {"hh:mm a", "hh:05 a"},
        {"'at' HH", "'at' 09"},
        {"dddd.yyyyy", "07.2024"},
        {"", ""},
        {"E EE EEEEEE", "Thu Thu Thursday"},
        {"MMMMMMMM|M|H|m|s", "March|3|9|5|3"},
        {"y", "24"},
        {"Sz\xc3\xa9", "Sz\xc3\xa9"},  // bytes of other letters and of UTF-8 copied
        {"--::", "--::"},
    };
    for (const auto& r : rows) EXPECT_EQ(formatted(r.pattern, d), r.output) << r.pattern;
}

TEST(DateFormatter, YearsWideNarrowAndNegative) {
    // The sign is dropped and yy takes the last two digits of the magnitude: 123456 gives 56.
    // INT_MIN has a magnitude one above INT_MAX, so negating it in 32 bits would overflow.
    const struct {
        int32_t year;
        const char* pattern;
        const char* output;
    } rows[] = {
        {5, "yyyy", "0005"},     {5, "yy", "05"},           {1900, "yy", "00"},
        {-44, "yyyy", "0044"},   {-44, "yy", "44"},         {123456, "yyyy", "123456"},
        {123456, "yy", "56"},    {0, "yyyy", "0000"},       {INT_MIN, "yyyy", "2147483648"},
        {INT_MAX, "yyy", "2147483647"},                     {INT_MIN, "yy", "48"},
    };
    for (const auto& r : rows) EXPECT_EQ(formatted(r.pattern, JXDate::make(r.year, 1, 1)), r.output) << r.year;
}

TEST(DateFormatter, MonthsWithoutANamePrintTheirNumber) {
    // Only 1 to 12 may index the name tables; other months print as unpadded digits without the
    // sign.
    const struct {
        int32_t month;
        const char* pattern;
        const char* output;
    } rows[] = {
        {13, "MMM", "13"},         {0, "MMMM", "0"},          {-1, "MMM", "1"},
        {INT_MIN, "MMMM", "2147483648"},                       {INT_MAX, "MMM", "2147483647"},
        {12, "MMM MMMM", "Dec December"},                     {1, "MMM", "Jan"},
    };
    for (const auto& r : rows) EXPECT_EQ(formatted(r.pattern, JXDate::make(2024, r.month, 1)), r.output) << r.month;
}

TEST(DateFormatter, HugeFieldsInShortPatternsOutgrowTheUsualSize) {
    // Each one-letter field prints ten digits where the usual size allows four
    // bytes: the text must grow and hold every digit.
    Ref<JXDate> d = JXDate::makeTime(INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN);
    // The 400 pattern bytes become 2200 bytes of output: 200 fields of ten digits, each with a
    // space.
    std::string pattern, expected;
    for (int i = 0; i < 40; ++i) {
        pattern += "d M H m s ";
        expected += "2147483648 2147483648 2147483648 2147483648 2147483648 ";
    }
    EXPECT_EQ(formatted(pattern.c_str(), d), expected);
    // The weekday stays a name whatever the fields hold.
    const std::string day = formatted("EEEE", d);
    // Every English weekday name ends in "day", so this proves a name without fixing which one.
    EXPECT_NE(day.find("day"), std::string::npos) << day;
}

TEST(DateFormatter, PiecesAndNulls) {
    Ref<JXDateFormatter> f = make<JXDateFormatter>();
    EXPECT_STREQ(f->pattern, "yyyy-MM-dd");
    f->setPattern("yyyy-MM");
    EXPECT_EQ(f->runLength(0), 4);
    EXPECT_EQ(f->runLength(4), 1);
    EXPECT_EQ(f->runLength(5), 2);
    EXPECT_EQ(f->runLength(7), 1);  // the terminator
    EXPECT_EQ(f->runLength(8), 0);
    EXPECT_EQ(f->runLength(-1), 0);

    Ref<String> out = make<String>();
    // Each call writes at the given position and returns the end of what it wrote, which is the
    // next call's position. The last argument is a minimum width: -7 at width 3 gives 007, 12345
    // at width 2 keeps all five digits, and 0 at width 0 still prints one digit.
    EXPECT_EQ(f->putNum(out, 0, -7, 3), 3);
    EXPECT_EQ(f->putNum(out, 3, 12345, 2), 8);
    EXPECT_EQ(f->putNum(out, 8, 0, 0), 9);
    EXPECT_EQ(f->putStr(out, 9, "ab"), 11);
    EXPECT_STREQ(out->cString(), "007123450ab");

    EXPECT_EQ(f->format(nullptr).get(), nullptr);
    f->setPattern(nullptr);
    // A null pattern formats to empty text, unlike a null date, which gives no string at all.
    EXPECT_EQ(formatted(nullptr, JXDate::make(2024, 1, 1)), "");
    EXPECT_EQ(JXDateFormatter::slen(nullptr), 0);

    Ref<Object> byName = Object::newInstanceOfClass(String::withCString("JXDateFormatter"));
    ASSERT_NE(jxCast<JXDateFormatter>(byName.get()), nullptr);
    EXPECT_STREQ(jxCast<JXDateFormatter>(byName.get())->format(JXDate::make(1999, 12, 31))->cString(), "1999-12-31");
}

}  // namespace
