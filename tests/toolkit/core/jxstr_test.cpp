/*
 * Exercises the C-string and text helpers, mainly through tables of inputs and expected results.
 * Results come back in three forms, each with its own reader: heap strings are copied and freed,
 * byte buffers are read by their size, and arrays are flattened into vectors of strings. The
 * tables lean on the edges: null and empty input, separators at either end, 32-bit wraparound and
 * bytes outside ASCII. The last test covers the repair of malformed UTF-8, including when the
 * input pointer itself is handed back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/Array.h"
#include "foundation/CharacterSet.h"
#include "toolkit/core/JXStr.h"

namespace {

// C-heap results: read, then freed.
std::string take(char* p) {
    // A std::string may not be built from null, so a null result becomes a visible marker that
    // fails the comparison instead of crashing.
    std::string s = p ? p : "<null>";
    std::free(p);
    return s;
}

// Uses size() rather than the terminator, so a wrong length or a stray zero byte shows up in the
// comparison.
std::string text(const Ref<ByteBuffer>& b) { return b ? std::string(b->cString(), b->size()) : "<null>"; }

// Reads through partAt, so a fault there shows up in the split and tokenize tables as well. The
// strings are copies and outlive the array.
std::vector<std::string> parts(const Array* a) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < a->count(); ++i) out.push_back(JXText::partAt(a, int32_t(i)));
    return out;
}

using Parts = std::vector<std::string>;

// ---- JXStr ---------------------------------------------------------------------------------------
TEST(JXStrHeap, CatTable) {
    // The separator is dropped when the first string is empty but kept when the second is: "" and
    // "b" give "b", while "a" and "" give "a|". A zero separator joins directly.
    struct Row { const char* a; char sep; const char* b; const char* want; };
    const Row rows[] = {
        {"a", '|', "b", "a|b"},
        {"", '|', "b", "b"},
        {"a", '|', "", "a|"},
        {"ab", 0, "cd", "abcd"},
        {"", 0, "", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(take(JXStr::cat(r.a, r.sep, r.b)), r.want);
    EXPECT_EQ(take(JXStr::append("x", "y")), "xy");
    EXPECT_EQ(take(JXStr::dup("copy")), "copy");
    EXPECT_EQ(JXStr::len("four"), 4);
    EXPECT_EQ(JXStr::len(""), 0);
}

TEST(JXStrHeap, ToIntTable) {
    // Leading spaces and tabs are skipped but a newline is not, one sign is accepted, and reading
    // stops at the first non-digit. Large values wrap modulo 2^32 instead of saturating:
    // 4294967297 is 2^32 + 1 and gives 1, and 2147483648 gives INT32_MIN.
    struct Row { const char* s; int32_t want; };
    const Row rows[] = {
        {"  -42x", -42}, {"+7", 7}, {"abc", 0}, {nullptr, 0}, {"\n5", 0}, {"4294967297", 1},
        {"\t 12 3", 12}, {"-", 0}, {"-2147483648", INT32_MIN}, {"2147483648", INT32_MIN},
        {"0009", 9}, {"--1", 0},
    };
    for (const auto& r : rows) EXPECT_EQ(JXStr::toInt(r.s), r.want) << (r.s ? r.s : "(null)");
}

TEST(JXStrHeap, FromIntAndHexTable) {
    struct Row { int32_t v; const char* text; };
    // INT32_MIN is the row to keep: it has no positive counterpart in 32 bits, so code that simply
    // negates before extracting digits would overflow.
    const Row ints[] = {{0, "0"}, {7, "7"}, {-1, "-1"}, {INT32_MIN, "-2147483648"}, {INT32_MAX, "2147483647"}};
    for (const auto& r : ints) {
        EXPECT_EQ(take(JXStr::fromInt(r.v)), r.text);
        EXPECT_EQ(JXStr::toInt(r.text), r.v);  // round trip
    }
    // Hex text is lowercase, with no prefix and no zero padding, and the value is unsigned.
    struct HexRow { uint32_t v; const char* text; };
    const HexRow hexes[] = {{0, "0"}, {255, "ff"}, {0x10, "10"}, {0xFFFFFFFFu, "ffffffff"}, {0xABC, "abc"}};
    for (const auto& r : hexes) EXPECT_EQ(take(JXStr::fromHex(r.v)), r.text);
}

TEST(JXStrData, CstrAndToData) {
    Ref<Data> d = JXStr::toData("ab\xC3\xA9");
    EXPECT_EQ(d->length(), 4u);  // no terminator
    Ref<ByteBuffer> c = JXStr::cstr(d);
    EXPECT_STREQ(c->cString(), "ab\xC3\xA9");
    // A zero inside the Data ends the text early for C readers; the bytes stay.
    Ref<Data> z = Data::withBytes("a\0b", 3);
    Ref<ByteBuffer> cz = JXStr::cstr(z);
    EXPECT_STREQ(cz->cString(), "a");
    EXPECT_EQ(cz->size(), 3u);
    // The size counts the three stored bytes; the terminator sits just past them, at index 3.
    EXPECT_EQ(cz->bytes()[2], 'b');
    EXPECT_EQ(cz->bytes()[3], 0);
    // Empty and null Data both give a usable empty string, so callers can read the result without
    // a null check.
    EXPECT_STREQ(JXStr::cstr(make<Data>())->cString(), "");
    EXPECT_STREQ(JXStr::cstr(nullptr)->cString(), "");
}

// ---- JXText ----------------------------------------------------------------------------------------
TEST(JXTextParts, SplitTable) {
    // N delimiters always give N + 1 parts, with empty ones kept: "a,b," has two commas and three
    // parts. Null and empty text therefore give one empty part, not an empty array.
    struct Row { const char* s; char delim; Parts want; };
    const Row rows[] = {
        {"a,,b", ',', {"a", "", "b"}},
        {",", ',', {"", ""}},
        {nullptr, ',', {""}},
        {"", ',', {""}},
        {"abc", ',', {"abc"}},
        {"a,b,", ',', {"a", "b", ""}},
    };
    for (const auto& r : rows) EXPECT_EQ(parts(JXText::split(r.s, r.delim)), r.want) << (r.s ? r.s : "(null)");
}

TEST(JXTextParts, TokenizeTable) {
    Ref<CharacterSet> space = CharacterSet::withCString(" ");
    Ref<CharacterSet> punct = CharacterSet::withCString(",; ");
    // Unlike split, runs of separators count as one and the ends add nothing, so "; " between y
    // and z leaves no empty part and blank text gives no parts at all.
    struct Row { const char* s; const CharacterSet* sep; Parts want; };
    const Row rows[] = {
        {"  a  b ", space, {"a", "b"}},
        {"", space, {}},
        {nullptr, space, {}},
        {"   ", space, {}},
        {"x,y; z", punct, {"x", "y", "z"}},
        {"one", space, {"one"}},
        {"a b", nullptr, {"a b"}},  // no set: nothing separates
    };
    for (const auto& r : rows) EXPECT_EQ(parts(JXText::tokenize(r.s, r.sep)), r.want) << (r.s ? r.s : "(null)");
}

TEST(JXTextParts, JoinAndPartAt) {
    Ref<Array> abc = JXText::split("a,b,c", ',');
    EXPECT_EQ(text(JXText::join(abc, ", ")), "a, b, c");
    EXPECT_EQ(text(JXText::join(make<Array>(), ", ")), "");
    // One empty part joins to the same text as no parts, so join does not tell the two apart. Two
    // empty parts, as on the next line, leave just the separator.
    EXPECT_EQ(text(JXText::join(JXText::split("", ','), "-")), "");
    EXPECT_EQ(text(JXText::join(JXText::split(",", ','), "-")), "-");
    // Items are copies: the source can go away.
    Ref<Array> out = make<Array>();
    {
        std::string src = "hello world";
        // The numbers are start and length: 5 bytes from offset 6 are "world". A negative length
        // still appends an item, an empty one.
        JXText::addPart(out, src.c_str(), 6, 5);
        JXText::addPart(out, src.c_str(), 0, -3);
    }
    EXPECT_EQ(parts(out), (Parts{"world", ""}));
    // Only the low 16 bits of the index count, so 65536 reads item 0. An index past the end gives
    // empty text rather than null.
    EXPECT_STREQ(JXText::partAt(out, 65536), "world");  // a 16-bit ordinal
    EXPECT_STREQ(JXText::partAt(out, 2), "");
    // An item made by name holds the empty text.
    Ref<Object> item = Object::newInstanceOfClass(String::withCString("JXStrItem"));
    ASSERT_NE(jxCast<JXStrItem>(item.get()), nullptr);
    EXPECT_STREQ(jxCast<JXStrItem>(item.get())->s(), "");
}

TEST(JXTextCopies, TrimCaseAndReplaceTable) {
    // Trimming strips line ends, vertical tabs and form feeds too, a wider set than the blanks
    // toInt skips. Blanks inside the text stay.
    EXPECT_EQ(text(JXText::trimWhitespace("\t x\r\n")), "x");
    EXPECT_EQ(text(JXText::trimWhitespace("    ")), "");
    EXPECT_EQ(text(JXText::trimWhitespace("\v\fa b\f")), "a b");
    EXPECT_EQ(text(JXText::trimWhitespace(nullptr)), "");
    Ref<CharacterSet> xs = CharacterSet::withCString("x");
    // Only the ends are trimmed, so the x between a and b survives. A null set trims nothing.
    EXPECT_EQ(text(JXText::trim("xxaxbxx", xs)), "axb");
    EXPECT_EQ(text(JXText::trim(" a ", nullptr)), " a ");

    // Case changes touch ASCII letters alone; the two bytes of an accented letter pass through,
    // which keeps the UTF-8 intact.
    EXPECT_EQ(text(JXText::toUpper("abc-XYZ 09\xC3\xA9")), "ABC-XYZ 09\xC3\xA9");
    EXPECT_EQ(text(JXText::toLower("ABC-xyz 09\xC3\x89")), "abc-xyz 09\xC3\x89");
    EXPECT_EQ(text(JXText::toUpper(nullptr)), "");
    for (int c = 0; c < 256; ++c) {
        const bool up = c >= 'A' && c <= 'Z', low = c >= 'a' && c <= 'z';
        EXPECT_EQ(JXText::lower(uint8_t(c)), up ? c + 32 : c);
        EXPECT_EQ(JXText::upper(uint8_t(c)), low ? c - 32 : c);
    }
    EXPECT_EQ(text(JXText::replaceChar("a/b/c", '/', '\\')), "a\\b\\c");
    EXPECT_EQ(text(JXText::dup("hello", 1, 3)), "ell");
    EXPECT_EQ(JXText::slen(nullptr), 0);
    EXPECT_EQ(JXText::slen("abc"), 3);
}

TEST(JXTextSearch, PrefixSuffixContainsTable) {
    // An empty second string matches in every way. "aaab" with "aab" needs a search that restarts
    // one byte on: the try at offset 0 fails on its third byte, and the one at offset 1 succeeds.
    struct Row { const char* a; const char* b; bool prefix, suffix, contains; };
    const Row rows[] = {
        {"abc", "bc", false, true, true},
        {"abc", "ab", true, false, true},
        {"ab", "abc", false, false, false},
        {"abc", "", true, true, true},
        {"", "", true, true, true},
        {"aaab", "aab", false, true, true},
        {"abc", "x", false, false, false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(JXText::hasPrefix(r.a, r.b), r.prefix) << r.a << " " << r.b;
        EXPECT_EQ(JXText::hasSuffix(r.a, r.b), r.suffix) << r.a << " " << r.b;
        EXPECT_EQ(JXText::contains(r.a, r.b), r.contains) << r.a << " " << r.b;
    }
    EXPECT_TRUE(JXText::hasSuffix("abc", nullptr));
    EXPECT_TRUE(JXText::contains("abc", nullptr));
}

// Text handed to drawing: kept as it is when UTF-8, else each bad sequence
// becomes one U+FFFD and the good text around it stays.
TEST(JXStrDrawable, BadSequencesBecomeReplacementMarks) {
    const std::string R = "\xEF\xBF\xBD";
    // A cut-off sequence, a surrogate or a value past the limit becomes one mark as a whole, while
    // the overlong pair becomes two. The literal before "d.txt" is split because a hex escape
    // takes in every hex digit that follows, and d is one.
    struct Case {
        const char* in;
        bool utf8;
        std::string out;
    } cases[] = {
        {"", true, ""},
        {"plain.txt", true, "plain.txt"},
        {"caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80", true, "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80"},
        {"b\xff\xfe" "d.txt", false, "b" + R + R + "d.txt"},
        {"cut\xc3", false, "cut" + R},
        {"\xe6\x97x", false, R + "x"},
        {"\xc0\xaf", false, R + R},                  // overlong '/'
        {"\xed\xa0\x80", false, R},          // a surrogate
        {"\xf4\x90\x80\x80", false, R},      // past U+10FFFF
        {"\x80lead", false, R + "lead"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(JXStr::isUtf8(c.in), c.utf8);
        // Declared before the call and fresh for each case: it holds the repaired copy, so it must
        // live as long as got is read.
        Ref<ByteBuffer> repaired;
        const char* got = JXStr::drawable(c.in, &repaired);
        EXPECT_EQ(std::string(got), c.out);
        EXPECT_EQ(got == c.in, c.utf8);  // valid text is not copied
        EXPECT_TRUE(JXStr::isUtf8(got));
    }
    Ref<ByteBuffer> none;
    // Null stays null here, whereas cstr turns it into empty text, so a caller must still be ready
    // for a null result.
    EXPECT_EQ(JXStr::drawable(nullptr, &none), nullptr);
    EXPECT_FALSE(JXStr::isUtf8(nullptr));
}

}  // namespace
