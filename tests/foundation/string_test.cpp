// String: storage and growth, UTF-8 decoding and encoding, other encodings,
// comparison and hashing, search, editing, derived strings and paths.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "foundation/Array.h"
#include "foundation/CharacterSet.h"
#include "foundation/Number.h"
#include "foundation/String.h"
#include "support/TestText.h"

namespace {

// Passes the length explicitly, so rows can contain zero bytes that a C string would end at.
Ref<String> B(const std::string& s) { return String::withBytes(s.data(), uint32_t(s.size())); }
// What the searches return for no match; StringPath's last test ties the same value to
// String::notFound().
constexpr uint32_t NF = 0xFFFFFFFFu;

// ---- storage ------------------------------------------------------------------------
TEST(StringStorage, CapacityGrowsByDoublingFromTheExactSize) {
    // An empty string starts with no capacity, and its first growth goes to 16. A string made from
    // text has exactly its own length, and later growth doubles that.
    Ref<String> empty = S("");
    EXPECT_EQ(empty->byteLength(), 0u);
    EXPECT_EQ(empty->capacity(), 0u);
    empty->appendByte('x');
    EXPECT_EQ(empty->capacity(), 16u);

    Ref<String> abc = S("abc");
    EXPECT_EQ(abc->capacity(), 3u);
    abc->appendByte('d');
    EXPECT_EQ(abc->capacity(), 6u);
    abc->reserve(100);
    // Doubling continues until the request fits: 6, 12, 24, 48, 96, 192. A smaller request
    // afterwards does not shrink the buffer.
    EXPECT_EQ(abc->capacity(), 192u);
    abc->reserve(5);
    EXPECT_EQ(abc->capacity(), 192u);
    EXPECT_EQ(str(abc), "abcd");

    Ref<String> fresh = make<String>();
    EXPECT_EQ(fresh->capacity(), 0u);
    // Even without a buffer, cString must return a terminated empty string, and asking for it must
    // not allocate one.
    const char* c = fresh->cString();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(fresh->capacity(), 0u);
}

TEST(StringStorage, CopiesStopAtTheFirstZeroByte) {
    // The string holds three bytes, but copy, description and withString keep only the text before
    // the zero. copyCString and getBytes below work on the full length.
    Ref<String> s = String::withBytes("a\0b", 3);
    EXPECT_EQ(s->byteLength(), 3u);
    EXPECT_EQ(str(jxCast<String>(s->copy().get())), "a");
    EXPECT_EQ(str(s->description()), "a");
    EXPECT_EQ(str(String::withString(s)), "a");
    EXPECT_EQ(String::withString(nullptr)->byteLength(), 0u);

    // The caller owns this buffer and releases it with free. Four bytes are compared because a
    // terminator follows the three stored bytes.
    char* c = s->copyCString();
    EXPECT_EQ(std::memcmp(c, "a\0b\0", 4), 0);
    std::free(c);
    char buf[8] = {};
    // Copies the smaller of the room given and the length held, and returns that count; a null
    // target copies nothing.
    EXPECT_EQ(s->getBytes(buf, 2), 2u);
    EXPECT_EQ(s->getBytes(buf, 8), 3u);
    EXPECT_EQ(s->getBytes(nullptr, 8), 0u);
}

TEST(StringStorage, AppendingAStringToItselfDoublesIt) {
    Ref<String> s = S("abcdefgh");
    // Capacity starts at exactly 8, so this append already has to grow the buffer that it is
    // reading from.
    s->append(s);
    EXPECT_EQ(str(s), "abcdefghabcdefgh");
    s->append(s);  // grows the buffer while reading from it
    EXPECT_EQ(str(s), "abcdefghabcdefghabcdefghabcdefgh");
    // The 32 bytes fill the buffer exactly, so adding three more forces growth while the source
    // pointer still points into the old contents.
    s->appendBytes(s->_bytesAt(2), 3);
    EXPECT_EQ(str(s).substr(32), "cde");
}

// A length that would pass 2^32 - 1 used to wrap and under-allocate.
TEST(StringStorage, GrowthPastFourGigabytesIsRefused) {
    static const char buf[1] = {'x'};  // never read: the append is refused first
    Ref<String> s = S("ab");
    // 2 + 0xFFFFFFFF is 2^32 + 1, which is 1 in 32 bits and would look as if it fitted. The text
    // must stay unchanged, both here and through _splice.
    s->appendBytes(buf, 0xFFFFFFFFu);
    EXPECT_EQ(str(s), "ab");
    s->_splice(1, 0, buf, 0xFFFFFFFFu);
    EXPECT_EQ(str(s), "ab");
}

TEST(StringStorage, StackStringFreesItsBuffer) {
    // Declared without a Ref, so the destructor runs at the end of the scope and has the buffer to
    // release. The assertion sees only the length; a leak shows up under a leak checker.
    String local;
    local.appendCString("lives on the stack");
    EXPECT_EQ(local.byteLength(), 18u);
}

// ---- comparison and hash -------------------------------------------------------------
TEST(StringCompare, Rows) {
    // The results are exactly -1, 0 or 1. Bytes compare as unsigned, so 0x80 sorts after 0x7F, and
    // a string sorts before a longer one that it begins. "Zeta" comes before "alpha" by bytes
    // (0x5A against 0x61) but after it once case is folded.
    struct Row { std::string a, b; int compare; int caseless; };
    const Row rows[] = {
        {"ab", "abc", -1, -1},
        {"abc", "abd", -1, -1},
        {"abc", "abc", 0, 0},
        {"\x80", "\x7F", 1, 1},
        {"ABC", "abc", -1, 0},
        {"\xC3\x84", "\xC3\xA4", -1, -1},  // only ASCII letters fold
        {"", "", 0, 0},
        {"Zeta", "alpha", -1, 1},
        {std::string("a\0B", 3), std::string("a\0c", 3), -1, 0},  // folding works on the copies, up to the zero
    };
    for (const Row& r : rows) {
        Ref<String> a = B(r.a), b = B(r.b);
        EXPECT_EQ(a->compare(b.get()), r.compare) << r.a << " vs " << r.b;
        // Swapping the sides must flip the sign exactly, which holds only because the result is
        // never some other positive or negative number.
        EXPECT_EQ(b->compare(a.get()), -r.compare);
        EXPECT_EQ(a->caseInsensitiveCompare(b), r.caseless) << r.a << " vs " << r.b;
        EXPECT_EQ(a->equalsIgnoringCase(b), r.caseless == 0);
        // The cast picks the overload that takes an Object, the one used when the other side's
        // type is not known.
        EXPECT_EQ(a->equals(static_cast<const Object*>(b.get())), r.compare == 0);
    }
    Ref<String> s = S("x");
    Ref<Object> plain = make<Object>();
    // Against an object that is not a string compare returns 0 while equals returns false, so a 0
    // here must not be read as equality.
    EXPECT_EQ(s->compare(static_cast<const Object*>(plain.get())), 0);
    EXPECT_FALSE(s->equals(static_cast<const Object*>(plain.get())));
    EXPECT_FALSE(s->equals(static_cast<const Object*>(nullptr)));
    EXPECT_TRUE(s->equalsIgnoringCase(nullptr));
    EXPECT_EQ(jxCompare(s, S("y")), -1);
}

TEST(StringCompare, HashIsFnv1a) {
    // With no bytes to mix in, the hash is the FNV-1a starting value itself. These constants fix
    // the function: changing the hash means changing them.
    EXPECT_EQ(S("")->hash(), 0x811C9DC5u);
    EXPECT_EQ(S("a")->hash(), 0xE40C292Cu);
    EXPECT_EQ(S("Comparable")->hash(), 0xE7A48CA9u);
    EXPECT_EQ(String::withBytes("a\0b", 3)->hash(), String::withBytes("a\0b", 3)->hash());
    // The hash covers the stored length, so bytes after a zero count, although a copy of the
    // string would lose them.
    EXPECT_NE(String::withBytes("a\0b", 3)->hash(), S("a")->hash());
}

// ---- UTF-8 ------------------------------------------------------------------------------
TEST(StringUtf8, SequenceLengthRows) {
    // A len of 0 marks a malformed sequence, for which charAtByte gives U+FFFD. The rows sit on
    // both sides of each limit, such as ED 9F BF (U+D7FF) next to ED A0 80, the first surrogate.
    struct Row { std::string bytes; uint32_t len; uint32_t cp; };
    const Row rows[] = {
        {"A", 1, 'A'},
        {"\xC2\x80", 2, 0x80},
        {"\xDF\xBF", 2, 0x7FF},
        {"\xE0\xA0\x80", 3, 0x800},
        {"\xE2\x82\xAC", 3, 0x20AC},
        {"\xEF\xBF\xBF", 3, 0xFFFF},
        {"\xF0\x90\x80\x80", 4, 0x10000},
        {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        {"\xC0\x80", 0, 0xFFFD},          // overlong
        {"\xC1\xBF", 0, 0xFFFD},          // overlong
        {"\xE0\x9F\xBF", 0, 0xFFFD},      // overlong
        {"\xF0\x8F\xBF\xBF", 0, 0xFFFD},  // overlong
        {"\xED\xA0\x80", 0, 0xFFFD},      // surrogate
        {"\xED\xBF\xBF", 0, 0xFFFD},      // surrogate
        {"\xED\x9F\xBF", 3, 0xD7FF},
        {"\xF4\x90\x80\x80", 0, 0xFFFD},  // above 0x10FFFF
        {"\xF5\x80\x80\x80", 0, 0xFFFD},
        {"\xFF", 0, 0xFFFD},
        {"\x80", 0, 0xFFFD},              // stray continuation
        {"\xE2\x82", 0, 0xFFFD},          // ends early
        {"\xE2\x82\x41", 0, 0xFFFD},      // not a continuation
    };
    for (const Row& r : rows) {
        Ref<String> s = B(r.bytes);
        EXPECT_EQ(s->_decodeLenAt(0), r.len) << testing::PrintToString(r.bytes);
        EXPECT_EQ(s->charAtByte(0), r.cp) << testing::PrintToString(r.bytes);
        // A malformed byte still has length 1, so a loop that advances by this value cannot stand
        // still.
        EXPECT_EQ(s->charByteLength(0), r.len ? r.len : 1u);
        // Each row holds a single sequence, so the string is valid exactly when the decoded length
        // covers all of its bytes.
        EXPECT_EQ(s->isValidUtf8(), r.len == r.bytes.size());
    }
    Ref<String> s = S("ab");
    // The end of the string is a legal index to ask about: it decodes as nothing and reads as
    // U+FFFD.
    EXPECT_EQ(s->_decodeLenAt(2), 0u);
    EXPECT_EQ(s->charAtByte(2), 0xFFFDu);
    EXPECT_TRUE(S("")->isValidUtf8());
}

TEST(StringUtf8, CharacterWalkRows) {
    // "a", U+00E4, stray 0x80, U+20AC, U+1F600, a broken lead E2 then "z".
    Ref<String> s = B("a\xC3\xA4\x80\xE2\x82\xAC\xF0\x9F\x98\x80\xE2z");
    // charCount counts the bytes that are not continuations: a, U+00E4, U+20AC, U+1F600, the lone
    // E2 and z. Stepping with byteIndexOfChar does stop at the stray byte, so it finds seven
    // positions, and here charCount is no upper limit for charAt.
    EXPECT_EQ(s->charCount(), 6u);  // the stray continuation byte counts as none
    const uint32_t starts[] = {0, 1, 3, 4, 7, 11, 12, 13};
    // Index 7 is one past the last step and gives the byte length, 13.
    for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(s->byteIndexOfChar(k), k < 7 ? starts[k] : 13u) << k;
    EXPECT_EQ(s->charAt(1), 0xE4u);
    EXPECT_EQ(s->charAt(2), 0xFFFDu);  // the stray byte, reached by stepping
    EXPECT_EQ(s->charAt(4), 0x1F600u);
    EXPECT_EQ(s->charAt(99), 0xFFFDu);
    // A whole sequence is stepped over at once (7 + 4 = 11), a broken lead byte costs one, and a
    // position past the end comes back as the length.
    EXPECT_EQ(s->nextCharByte(7), 11u);
    EXPECT_EQ(s->nextCharByte(11), 12u);
    EXPECT_EQ(s->nextCharByte(50), 13u);
    EXPECT_EQ(s->prevCharByte(11), 7u);
    EXPECT_EQ(s->prevCharByte(4), 1u);  // the stray byte is no boundary: back to U+00E4
    EXPECT_EQ(s->prevCharByte(0), 0u);
    EXPECT_TRUE(s->isCharBoundary(13));
    EXPECT_FALSE(s->isCharBoundary(2));
    // Character indexes follow the stepping order, so two characters from index 1 are U+00E4 and
    // the stray byte, bytes 1 to 3.
    EXPECT_EQ(str(s->substringChars(1, 2)), "\xC3\xA4\x80");
    EXPECT_EQ(str(s->substringChars(5, 10)), "\xE2z");
}

TEST(StringUtf8, SanitizingRows) {
    // One replacement can stand for several bytes: a sequence cut short, like F0 9F 98, costs one
    // in total, while C0 can never start a sequence, so it and the 80 after it are replaced
    // separately.
    struct Row { std::string in, out; };
    const std::string R = "\xEF\xBF\xBD";
    const Row rows[] = {
        {"\x41\xE2\x82\x42", "A" + R + "B"},
        {"\xC0\x80", R + R},
        {"\xED\xA0\x80", R},         // a surrogate sequence costs one replacement
        {"\xF4\x90\x80\x80", R},
        {"\xF5\x80\x80", R + R + R},  // cannot start a sequence: one per byte
        {"ok\xE2\x82\xAC", "ok\xE2\x82\xAC"},
        {"\xF0\x9F\x98", R},
        {"", ""},
    };
    for (const Row& r : rows) EXPECT_EQ(str(B(r.in)->sanitizedUtf8()), r.out) << testing::PrintToString(r.in);
}

TEST(StringUtf8, AppendCharReplacesUnencodableValues) {
    Ref<String> s = make<String>();
    // The two surrogates and the value above 0x10FFFF become three bytes of U+FFFD each. Zero is a
    // real character and adds a zero byte, which makes 10 bytes in all.
    s->appendChar(0xD800);
    s->appendChar(0xDFFF);
    s->appendChar(0x110000);
    s->appendChar(0);
    EXPECT_EQ(str(s), std::string("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\0", 10));
    EXPECT_EQ(str(String::withChar(0x1F600)), "\xF0\x9F\x98\x80");
}

// Every scalar value: encoded by appendChar, encoded again through UTF-16 by
// withEncodedBytes (both byte orders), decoded back by charAtByte.
TEST(StringUtf8, EveryScalarValueRoundTrips) {
    Ref<String> all = make<String>();
    // Four bytes per value are enough, since UTF-16 needs at most two units of two bytes; the
    // surplus is cut off after the loop.
    std::vector<uint8_t> le(0x110000 * 4), be(0x110000 * 4);
    uint8_t* l = le.data();
    uint8_t* b = be.data();
    // Writes one 16-bit unit to both buffers in opposite byte order and moves both write pointers
    // on.
    auto unit = [&](uint32_t u) {
        *l++ = uint8_t(u);
        *l++ = uint8_t(u >> 8);
        *b++ = uint8_t(u >> 8);
        *b++ = uint8_t(u);
    };
    for (uint32_t v = 0; v <= 0x10FFFF; ++v) {
        // Surrogates are not scalar values, and appendChar would turn each into U+FFFD and upset
        // the count below.
        if (v >= 0xD800 && v <= 0xDFFF) continue;
        all->appendChar(v);
        if (v < 0x10000) {
            unit(v);
        } else {
            // For U+1F600 the offset is 0xF600: its upper bits, 0x3D, give D83D, and its lower ten
            // bits, 0x200, give DE00.
            unit(0xD800 + ((v - 0x10000) >> 10));
            unit(0xDC00 + ((v - 0x10000) & 0x3FF));
        }
    }
    le.resize(size_t(l - le.data()));
    be.resize(size_t(b - be.data()));
    ASSERT_TRUE(all->isValidUtf8());
    EXPECT_EQ(all->charCount(), 0x110000u - 0x800u);
    uint32_t pos = 0, errors = 0;
    // Walks the string in step with the values. One wrong length would throw off everything after
    // it, so the loop stops after five errors.
    for (uint32_t v = 0; v <= 0x10FFFF && errors < 5; ++v) {
        if (v >= 0xD800 && v <= 0xDFFF) continue;
        uint32_t expectLen = v < 0x80 ? 1 : v < 0x800 ? 2 : v < 0x10000 ? 3 : 4;
        if (all->_decodeLenAt(pos) != expectLen || all->charAtByte(pos) != v) {
            ++errors;
            ADD_FAILURE() << "U+" << std::hex << v;
        }
        pos += expectLen;
    }
    // Ending exactly at the byte length shows that no encoded value was longer or shorter than
    // expected.
    EXPECT_EQ(pos, all->byteLength());
    EXPECT_TRUE(String::withEncodedBytes(le.data(), uint32_t(le.size()), String::UTF16LE)->equals(all.get()));
    EXPECT_TRUE(String::withEncodedBytes(be.data(), uint32_t(be.size()), String::UTF16BE)->equals(all.get()));
    EXPECT_TRUE(all->sanitizedUtf8()->equals(all.get()));
}

TEST(StringEncodings, Rows) {
    // The encoding is a plain number so that a value such as 9 can be tried. By the rows, 1
    // replaces bytes above 0x7F, 2 maps each byte to the character with that number, 3 and 4 are
    // UTF-16 with the low or high byte first, and 0 is UTF-8 with bad bytes replaced. A leftover
    // odd byte in UTF-16 becomes one U+FFFD.
    struct Row { std::string bytes; uint8_t encoding; std::string out; };
    const std::string R = "\xEF\xBF\xBD";
    const Row rows[] = {
        {std::string("\x3D\xD8\x00\xDE", 4), 3, "\xF0\x9F\x98\x80"},
        {std::string("\xD8\x3D\xDE\x00", 4), 4, "\xF0\x9F\x98\x80"},
        {std::string("\xD8\x3D\xDE\x00", 4), 9, "\xF0\x9F\x98\x80"},  // any other value is big-endian
        {std::string("\x00\xDC", 2), 3, R},
        {std::string("A\0B\0C", 5), 3, "AB" + R},
        {"\x3D\xD8" "A", 3, R + R},                    // a high surrogate with one byte left
        {std::string("\x3D\xD8" "A\0", 4), 3, R + "A"},  // a high surrogate before an ordinary unit
        {std::string("\0\0", 2), 3, std::string("\0", 1)},
        {"a\xE9", 1, "a" + R},
        {"a\xE9\xFF", 2, "a\xC3\xA9\xC3\xBF"},
        {"a\xC0\x80", 0, "a" + R + R},
    };
    for (const Row& r : rows)
        EXPECT_EQ(str(String::withEncodedBytes(r.bytes.data(), uint32_t(r.bytes.size()), r.encoding)), r.out)
            << testing::PrintToString(r.bytes) << " in encoding " << int(r.encoding);
}

// ---- search -------------------------------------------------------------------------------
TEST(StringSearch, Rows) {
    // An empty needle is found at the start position as long as that is not past the end: 3 works
    // in "abc" but not in "ab". Finding "aab" in "aaab" needs a fresh try at byte 1 after the
    // partial match at byte 0.
    struct Row { const char* hay; const char* needle; uint32_t from; uint32_t at; };
    const Row rows[] = {
        {"abc", "", 3, 3},
        {"ab", "", 3, NF},
        {"abcabc", "bc", 0, 1},
        {"abcabc", "bc", 2, 4},
        {"abcabc", "bc", 5, NF},
        {"aaab", "aab", 0, 1},
        {"abc", "abcd", 0, NF},
        {"", "", 0, 0},
        {"xyz", "z", 2, 2},
    };
    for (const Row& r : rows) EXPECT_EQ(S(r.hay)->byteIndexOf(S(r.needle), r.from), r.at) << r.hay << " / " << r.needle;

    Ref<String> s = S("a,b,c");
    EXPECT_EQ(s->byteIndexOf(nullptr), NF);
    // An empty string is contained in any text, while null is contained in none; hasPrefix makes
    // the same distinction.
    EXPECT_TRUE(s->contains(S("")));
    EXPECT_FALSE(s->contains(nullptr));
    EXPECT_TRUE(s->contains(S(",c")));
    EXPECT_EQ(s->indexOfByte(','), 1u);
    EXPECT_EQ(s->lastIndexOfByte(','), 3u);
    EXPECT_EQ(s->indexOfByte('z'), NF);
    EXPECT_EQ(s->lastIndexOfByte('z'), NF);
    EXPECT_TRUE(s->hasPrefix(S("a,")));
    EXPECT_TRUE(s->hasPrefix(S("")));
    EXPECT_FALSE(s->hasPrefix(nullptr));
    EXPECT_FALSE(s->hasPrefix(S("a,b,c,")));
    EXPECT_TRUE(s->hasSuffix(S(",c")));
    EXPECT_FALSE(s->hasSuffix(S("b")));
    EXPECT_TRUE(s->_matchesAt(2, S("b,c")));
    // Only two bytes are left from index 3, so a three-byte needle must be refused without reading
    // past the end.
    EXPECT_FALSE(s->_matchesAt(3, S("b,c")));
    EXPECT_FALSE(s->_matchesAt(0, nullptr));

    Ref<CharacterSet> digits = CharacterSet::decimalDigits();
    Ref<String> mixed = S("ab12cd3e");
    // The digits are at bytes 2, 3 and 6, so the first and last matches differ.
    EXPECT_EQ(mixed->byteIndexOfSet(digits), 2u);
    EXPECT_EQ(mixed->lastByteIndexOfSet(digits), 6u);
    EXPECT_EQ(S("abc")->byteIndexOfSet(digits), NF);
    EXPECT_EQ(mixed->byteIndexOfSet(nullptr), NF);
    EXPECT_TRUE(mixed->containsByteFromSet(digits));
}

// ---- editing -------------------------------------------------------------------------------
TEST(StringEdit, SpliceRows) {
    struct Row { const char* start; uint32_t pos, del; const char* insert; const char* out; };
    const Row rows[] = {
        {"hello", 0, 0, ">", ">hello"},
        {"hello", 5, 0, "!", "hello!"},
        {"hello", 99, 0, "!", "hello!"},  // position clamped to the end
        {"hello", 1, 3, "", "ho"},
        {"hello", 1, 99, "ey", "hey"},    // count clamped
        {"hello", 2, 2, "LLLL", "heLLLLo"},
        {"", 0, 5, "x", "x"},
    };
    for (const Row& r : rows) {
        Ref<String> s = S(r.start);
        // _splice removes del bytes at pos and puts the new ones there in a single step: "hello"
        // with 2 removed at 2 and LLLL inserted becomes he + LLLL + o.
        s->_splice(r.pos, r.del, r.insert, String::_cstringLen(r.insert));
        EXPECT_EQ(str(s), r.out) << r.start << " @" << r.pos;
        // Each edit has to put the terminator back at the new end, because cString hands out the
        // buffer directly.
        EXPECT_EQ(s->cString()[s->byteLength()], 0);
    }
}

TEST(StringEdit, InsertDeleteReplace) {
    Ref<String> s = S("abc");
    s->insertAtByte(1, S("XY"));
    EXPECT_EQ(str(s), "aXYbc");
    s->insertAtByte(0, s);  // a copy of the old contents
    EXPECT_EQ(str(s), "aXYbcaXYbc");
    s->deleteByteRange(3, 100);
    EXPECT_EQ(str(s), "aXY");
    s->insertByte(3, '!');
    s->insertCStringAtByte(0, "<<");
    EXPECT_EQ(str(s), "<<aXY!");
    // Removes the three bytes aXY from index 2 and puts "-" in their place. A null replacement, as
    // in the next call, simply deletes.
    s->replaceByteRange(2, 3, S("-"));
    EXPECT_EQ(str(s), "<<-!");
    s->replaceByteRange(0, 2, nullptr);
    EXPECT_EQ(str(s), "-!");
    // The string is its own replacement: the old "-!" goes in place of the "!", giving "-" + "-!".
    s->replaceByteRange(1, 1, s);
    EXPECT_EQ(str(s), "--!");
    s->insertAtByte(1, nullptr);
    EXPECT_EQ(str(s), "--!");
    // clear drops the contents but keeps the buffer for reuse.
    uint32_t cap = s->capacity();
    s->clear();
    EXPECT_EQ(s->byteLength(), 0u);
    EXPECT_EQ(s->capacity(), cap);
    s->setCString("new");
    // Setting a string to itself must not empty it before the text is read; setting it to null
    // does empty it.
    s->setTo(s);
    EXPECT_EQ(str(s), "new");
    s->setTo(nullptr);
    EXPECT_EQ(str(s), "");
}

TEST(StringEdit, ReplaceOccurrencesRows) {
    // Matches are taken from left to right without overlap, and inserted text is not searched
    // again. That is why "aaa" with a replaced by aa ends after 3 replacements instead of growing
    // for ever.
    struct Row { const char* start; const char* target; const char* repl; uint32_t count; const char* out; };
    const Row rows[] = {
        {"aaaa", "aa", "a", 2, "aa"},
        {"aaa", "a", "aa", 3, "aaaaaa"},
        {"a-b-c", "-", nullptr, 2, "abc"},
        {"abc", "", "x", 0, "abc"},
        {"ab", "abc", "x", 0, "ab"},
        {"x.y.z", ".", "::", 2, "x::y::z"},
    };
    for (const Row& r : rows) {
        Ref<String> s = S(r.start);
        // The temporary made by S(r.repl) lives until the end of the full expression, so the raw
        // pointer stays valid during the call. A null replacement deletes the matches.
        EXPECT_EQ(s->replaceOccurrences(S(r.target), r.repl ? S(r.repl).get() : nullptr), r.count) << r.start;
        EXPECT_EQ(str(s), r.out) << r.start;
        Ref<String> fresh = S(r.start);
        EXPECT_EQ(str(fresh->replacing(S(r.target), r.repl ? S(r.repl).get() : nullptr)), r.out) << r.start;
    }
    Ref<String> self = S("ab");
    // Target and receiver are the same object, so its bytes change while they are being used as
    // the pattern.
    EXPECT_EQ(self->replaceOccurrences(self, S("x")), 1u);
    EXPECT_EQ(str(self), "x");
    Ref<String> twice = S("ab");
    // Here the replacement is the receiver: the old "ab" must be inserted for b, giving "aab", not
    // a half-edited version of it.
    EXPECT_EQ(twice->replaceOccurrences(S("b"), twice), 1u);
    EXPECT_EQ(str(twice), "aab");
    EXPECT_EQ(str(S("a-b-")->replacing(S("-"), nullptr)), "ab");
    EXPECT_EQ(str(S("")->replacing(S("-"), S("+"))), "");
    EXPECT_EQ(str(S("abc")->replacing(nullptr, S("+"))), "abc");
}

// replaceOccurrences edits in place and replacing builds a copy: over random
// texts from a small alphabet (many overlapping candidates) they must agree,
// and both must agree with a plain left-to-right reference.
TEST(StringEdit, ReplaceOccurrencesMatchesReplacingOnRandomTexts) {
    std::mt19937 rng(7);
    auto randomText = [&](size_t maxLen) {
        std::string t(rng() % (maxLen + 1), 'a');
        for (char& c : t) c = "ab-"[rng() % 3];
        return t;
    };
    for (int i = 0; i < 2000; ++i) {
        std::string text = randomText(40), target = randomText(3), repl = randomText(4);
        // An empty target would match without moving p forward, and the reference loop below would
        // never end.
        if (target.empty()) target = "a";
        std::string expect;
        uint32_t count = 0;
        for (size_t p = 0; p < text.size();) {
            if (text.compare(p, target.size(), target) == 0 && p + target.size() <= text.size()) {
                expect += repl;
                p += target.size();
                ++count;
            } else {
                // Copies one byte and tries again at the next; after a match the scan jumps the
                // whole target, so matches cannot overlap.
                expect += text[p++];
            }
        }
        Ref<String> s = S(text.c_str());
        ASSERT_EQ(s->replaceOccurrences(S(target.c_str()), S(repl.c_str())), count) << text << " " << target;
        ASSERT_EQ(str(s), expect) << text << " " << target << " " << repl;
        ASSERT_EQ(str(S(text.c_str())->replacing(S(target.c_str()), S(repl.c_str()))), expect);
    }
}

TEST(StringDerived, CaseTrimAndAppend) {
    // Only ASCII letters change case; the two bytes of U+00E4 pass through untouched.
    EXPECT_EQ(str(S("abc\xC3\xA4z")->uppercased()), "ABC\xC3\xA4Z");
    EXPECT_EQ(str(S("ABC\xC3\x84Z")->lowercased()), "abc\xC3\x84z");
    EXPECT_EQ(str(S("\ta b\n")->trimmed()), "a b");
    EXPECT_EQ(str(S("\va\r ")->trimmed()), "\va");  // vertical tab is not trimmed
    // The default trim leaves vertical tab alone, as the row above shows, but this set contains
    // both vertical tab and form feed.
    EXPECT_EQ(str(S("\v\fa\f")->trimmed(CharacterSet::whitespaceAndNewlines())), "a");
    EXPECT_EQ(str(S(" \t \n")->trimmed()), "");
    EXPECT_EQ(str(S("xxhixx")->trimmed(CharacterSet::withCString("x"))), "hi");
    // A null set trims nothing; it does not fall back to the default whitespace.
    EXPECT_EQ(str(S(" a ")->trimmed(nullptr)), " a ");
    EXPECT_EQ(str(S("ab")->appending(S("cd"))), "abcd");
    EXPECT_EQ(str(S("ab")->appending(nullptr)), "ab");
    EXPECT_EQ(str(S("hello")->substringBytes(1, 3)), "ell");
    // A count past the end is clamped, and starting exactly at the end gives an empty string.
    EXPECT_EQ(str(S("hello")->substringBytes(3, 99)), "lo");
    EXPECT_EQ(str(S("hello")->substringBytes(5, 1)), "");
    EXPECT_EQ(str(S("hello")->substringFromByte(2)), "llo");
    EXPECT_EQ(str(S("hello")->substringToByte(2)), "he");

    Ref<CharacterSet> set = S("abca")->asCharacterSet();
    EXPECT_TRUE(set->contains('a') && set->contains('c'));
    EXPECT_FALSE(set->contains('d'));
    EXPECT_TRUE(make<String>()->asCharacterSet()->isEmpty());
    // The set is built from the text up to the first zero, so b is left out.
    EXPECT_FALSE(String::withBytes("a\0b", 3)->asCharacterSet()->contains('b'));
}

// ---- splitting and joining ---------------------------------------------------------------------
std::string pieces(const Array* a) {
    // The brackets make empty pieces visible: "a,,b," split on commas reads [a][][b][].
    std::string out;
    for (uint32_t i = 0; i < a->count(); ++i) {
        Ref<Object> o = a->get(i);
        out += "[" + str(jxCast<String>(o.get())) + "]";
    }
    return out;
}

TEST(StringSplit, Rows) {
    // n separators give n + 1 pieces, so a separator at either end adds an empty piece, and an
    // empty input yields one empty piece rather than none.
    struct Row { const char* in; const char* onComma; const char* onSpaceOrTab; };
    const Row rows[] = {
        {"a,,b,", "[a][][b][]", "[a,,b,]"},
        {"", "[]", "[]"},
        {",", "[][]", "[,]"},
        {"x y\tz", "[x y\tz]", "[x][y][z]"},
        {" a ", "[ a ]", "[][a][]"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(pieces(S(r.in)->splitOnByte(',')), r.onComma) << r.in;
        EXPECT_EQ(pieces(S(r.in)->splitOnSet(CharacterSet::whitespace())), r.onSpaceOrTab) << r.in;
    }
    EXPECT_EQ(pieces(String::withBytes("a\0b", 3)->splitOnSet(nullptr)), "[a]");  // one copy, up to the zero
    // Splitting on a byte works over the full stored length, so the zero itself can be the
    // separator.
    EXPECT_EQ(pieces(String::withBytes("a\0b", 3)->splitOnByte(0)), "[a][b]");
}

TEST(StringSplit, JoinSkipsNullAndNonStrings) {
    // The number and the null are skipped along with their separator, so the result is "x,y" and
    // not "x,,,y".
    Ref<Array> items = Array::with(S("x"), Number::with(int32_t(3)), nullptr, S("y"));
    EXPECT_EQ(str(String::join(items, S(","))), "x,y");
    EXPECT_EQ(str(String::join(items, nullptr)), "xy");
    EXPECT_EQ(str(String::join(nullptr, S(","))), "");
    // The separator depends on how many strings have been joined, not on whether any text has been
    // written, so two empty strings still give one "-".
    EXPECT_EQ(str(String::join(Array::with(S(""), S("")), S("-"))), "-");
    Ref<Array> split = S("a/b//c")->splitOnByte('/');
    EXPECT_EQ(str(String::join(split, S("/"))), "a/b//c");
}

// ---- a model check of the editing operations against std::string ----------------------------
TEST(StringEdit, RandomEditsMatchStdString) {
    std::mt19937 rng(5);
    Ref<String> s = make<String>();
    std::string model;
    for (int step = 0; step < 4000; ++step) {
        // The position can be up to two past the end and the count can run over it, so clamping is
        // tested together with normal edits.
        uint32_t pos = rng() % (model.size() + 3), n = rng() % 6;
        std::string piece;
        for (uint32_t i = rng() % 5; i > 0; --i) piece += char('a' + rng() % 3);
        switch (rng() % 6) {
        case 0: s->appendCString(piece.c_str()); model += piece; break;
        // std::string throws when the position is beyond the end, so the model clamps it first, as
        // String is expected to do by itself.
        case 1: s->insertCStringAtByte(pos, piece.c_str()); model.insert(std::min<size_t>(pos, model.size()), piece); break;
        case 2:
            s->deleteByteRange(pos, n);
            // Deleting at or past the end changes nothing, and erase would throw for a position
            // past the end.
            if (pos < model.size()) model.erase(pos, n);
            break;
        case 3: {
            size_t p = std::min<size_t>(pos, model.size());
            s->replaceByteRange(pos, n, S(piece.c_str()));
            model.replace(p, std::min<size_t>(n, model.size() - p), piece);
            break;
        }
        case 4:
            // Empties the string only once it has passed 200 bytes, so edits get to work on long
            // contents as well as short ones.
            if (model.size() > 200) { s->clear(); model.clear(); }
            break;
        default: {
            std::string t(1, char('a' + rng() % 3)), r = rng() % 2 ? "" : "ab";
            uint32_t count = 0;
            for (size_t i = 0; i + 1 <= model.size();) {
                // Moving on by r.size() skips the inserted text. With an empty replacement i stays
                // put, because the next byte has moved into its place.
                if (model[i] == t[0]) { model.replace(i, 1, r); i += r.size(); ++count; }
                else ++i;
            }
            ASSERT_EQ(s->replaceOccurrences(S(t.c_str()), S(r.c_str())), count);
        }
        }
        ASSERT_EQ(str(s), model) << "step " << step;
        // The length must never exceed the capacity, whatever order the edits came in.
        ASSERT_LE(s->byteLength(), s->capacity());
    }
}

// ---- paths ------------------------------------------------------------------------------------
using Rules = String::PathRules;
// Mac has no column of its own in the tables; it must give the same results as Posix in every row.
const Rules kAllRules[] = {Rules::Posix, Rules::Windows, Rules::Mac};

// One row: the input and the expected result under POSIX (Linux, macOS) and
// under Windows rules.
struct PathRow { const char* in; const char* posix; const char* windows; };

// Each row runs under all three rule sets. op receives a raw pointer to a temporary string that
// lives until the comparison is done, so it must return a new reference and not keep the pointer.
void checkPath(const char* what, const std::vector<PathRow>& rows, Ref<String> (*op)(const String*, Rules)) {
    for (const PathRow& r : rows)
        for (Rules rules : kAllRules)
            EXPECT_EQ(str(op(S(r.in), rules)), rules == Rules::Windows ? r.windows : r.posix)
                << what << " of '" << r.in << "' under rules " << int(rules);
}

TEST(StringPath, LastComponentAndDeleting) {
    // Trailing separators are ignored, so "a/b/" gives b. A path made only of separators gives the
    // root, written "/" even for backslashes under Windows rules; under the other rules a
    // backslash is an ordinary character.
    checkPath("lastPathComponent",
              {{"a/b/", "b", "b"},
               {"/", "/", "/"},
               {"//", "/", "/"},
               {"", "", ""},
               {"C:\\dir\\f.txt", "C:\\dir\\f.txt", "f.txt"},
               {"a/b\\c", "b\\c", "c"},
               {"\\\\", "\\\\", "/"},
               {"plain", "plain", "plain"}},
              [](const String* s, Rules r) { return s->lastPathComponent(r); });
    // A lone name has no parent and gives an empty string, while "/a" keeps its root. Separators
    // inside the kept part are not rewritten: C:\dir keeps its backslash.
    checkPath("deletingLastPathComponent",
              {{"/a", "/", "/"},
               {"a", "", ""},
               {"a//b//", "a", "a"},
               {"/", "/", "/"},
               {"", "", ""},
               {"/a/b", "/a", "/a"},
               {"C:\\dir\\f.txt", "", "C:\\dir"},
               {"\\x", "", "/"}},
              [](const String* s, Rules r) { return s->deletingLastPathComponent(r); });
}

TEST(StringPath, Extensions) {
    // Only a dot inside the last component counts, so dir.d/file has no extension, and neither a
    // leading nor a final dot starts one. Under POSIX rules dir.d\file is a single name, and its
    // extension is d\file.
    checkPath("pathExtension",
              {{"x/a.tar.gz", "gz", "gz"},
               {".profile", "", ""},
               {"a.", "", ""},
               {"a.txt/", "txt", "txt"},
               {"a.b.", "", ""},
               {"dir.d/file", "", ""},
               {"dir.d\\file", "d\\file", ""},
               {"", "", ""}},
              [](const String* s, Rules r) { return s->pathExtension(r); });
    // Only the last extension goes, so a.tar.gz becomes a.tar; a trailing separator is dropped as
    // well.
    checkPath("deletingPathExtension",
              {{"a.txt/", "a", "a"},
               {"x/a.tar.gz", "x/a.tar", "x/a.tar"},
               {".profile", ".profile", ".profile"},
               {"c.d\\e.f", "c.d\\e", "c.d\\e"}},
              [](const String* s, Rules r) { return s->deletingPathExtension(r); });
    checkPath("appendingPathExtension(txt)",
              {{"a", "a.txt", "a.txt"}, {"a/", "a.txt", "a.txt"}, {"a\\", "a\\.txt", "a.txt"}, {"", ".txt", ".txt"}},
              [](const String* s, Rules r) { return s->appendingPathExtension(S("txt"), r); });
    // Without an extension to add, no dot is written, but the trailing separator is still removed.
    EXPECT_EQ(str(S("a/")->appendingPathExtension(nullptr)), "a");
    EXPECT_EQ(str(S("a")->appendingPathExtension(S(""))), "a");
}

TEST(StringPath, AppendingComponent) {
    // Separators are stripped from both ends of the component and from the end of the base, and
    // then a single "/" joins them. A base of only separators remains the root, and a component
    // with nothing left adds no separator.
    struct Row { const char* base; const char* comp; const char* posix; const char* windows; };
    const Row rows[] = {
        {"a/", "/b/", "a/b", "a/b"},
        {"/", "x", "/x", "/x"},
        {"", "x", "x", "x"},
        {"a", nullptr, "a", "a"},
        {"a", "//", "a", "a"},
        {"//", "", "/", "/"},
        {"", "", "", ""},
        {"C:\\", "\\x\\", "C:\\/\\x\\", "C:/x"},
        {"a\\", "b", "a\\/b", "a/b"},
    };
    for (const Row& r : rows)
        for (Rules rules : kAllRules)
            EXPECT_EQ(str(S(r.base)->appendingPathComponent(r.comp ? S(r.comp).get() : nullptr, rules)),
                      rules == Rules::Windows ? r.windows : r.posix)
                << r.base << " + " << (r.comp ? r.comp : "null") << " rules " << int(rules);
}

TEST(StringPath, AbsoluteAndNormalized) {
    // Under Windows rules a drive needs a separator after the colon, so "C:" alone is not
    // absolute. The character before the colon is not required to be a letter, as "1:/" shows.
    struct Row { const char* in; bool posix; bool windows; };
    const Row rows[] = {
        {"/x", true, true},  {"C:/x", false, true}, {"Z:\\", false, true}, {"\\x", false, true},
        {"C:", false, false}, {"x", false, false},  {"", false, false},    {"1:/", false, true},
    };
    for (const Row& r : rows)
        for (Rules rules : kAllRules)
            EXPECT_EQ(S(r.in)->isAbsolutePath(rules), rules == Rules::Windows ? r.windows : r.posix) << r.in;

    // Each ".." removes the name before it. In "a/../../b" the first removes a, and the second has
    // nothing to remove and is kept, giving "../b". After a root or a drive such as C: the surplus
    // ones are dropped instead. Under Windows rules the result is written with "/".
    checkPath("normalizedPath",
              {{"/a/./b/../c", "/a/c", "/a/c"},
               {"a/../../b", "../b", "../b"},
               {"/..", "/", "/"},
               {"/../../x", "/x", "/x"},
               {"./", "", ""},
               {"a//b/", "a/b", "a/b"},
               {"../..", "../..", "../.."},
               {"C:\\a\\..\\x", "C:\\a\\..\\x", "C:/x"},
               {"C:\\..\\..", "C:\\..\\..", "C:"},
               {"\\a\\..\\..", "\\a\\..\\..", "/"},
               {"a/b/../../..", "..", ".."}},
              [](const String* s, Rules r) { return s->normalizedPath(r); });
}

TEST(StringPath, ComponentsAndBack) {
    // The root is a piece of its own, written "/" for either separator, and repeated separators
    // add no empty pieces. An empty path has no pieces, unlike splitOnByte, which gives one.
    struct Row { const char* in; const char* posix; const char* windows; };
    const Row rows[] = {
        {"/a//b/", "[/][a][b]", "[/][a][b]"},
        {"a/b", "[a][b]", "[a][b]"},
        {"", "", ""},
        {"///", "[/]", "[/]"},
        {"C:\\x\\y", "[C:\\x\\y]", "[C:][x][y]"},
        {"\\srv/x", "[\\srv][x]", "[/][srv][x]"},
    };
    for (const Row& r : rows)
        for (Rules rules : kAllRules)
            EXPECT_EQ(pieces(S(r.in)->pathComponents(rules)), rules == Rules::Windows ? r.windows : r.posix) << r.in;

    // Only an element that consists of the root alone makes the result absolute; "/a" loses its
    // leading separator like any other element.
    Ref<Array> parts = Array::with(S("/a"), S("b"));
    EXPECT_EQ(str(String::pathWithComponents(parts)), "a/b");  // an absolute element other than the root
    // Null and the number are skipped, and the root is not followed by a second separator, so the
    // result is "/usr" and not "//usr".
    Ref<Array> rooted = Array::with(S("/"), nullptr, Number::with(int32_t(1)), S("usr/"));
    EXPECT_EQ(str(String::pathWithComponents(rooted)), "/usr");
    EXPECT_EQ(str(String::pathWithComponents(nullptr)), "");
    // A lone backslash stands for the root only under Windows rules; under POSIX rules it is an
    // ordinary name.
    EXPECT_EQ(str(String::pathWithComponents(Array::with(S("\\"), S("x")), Rules::Windows)), "/x");
    EXPECT_EQ(str(String::pathWithComponents(Array::with(S("\\"), S("x")), Rules::Posix)), "\\/x");
    // Splitting and rebuilding returns the same text for paths with no repeated or trailing
    // separators apart from the root.
    for (const char* p : {"/usr/local/lib", "a/b/c", "/"})
        EXPECT_EQ(str(String::pathWithComponents(S(p)->pathComponents())), p);
}

TEST(StringPath, BuildRulesAreThisPlatformsRules) {
#if defined(_WIN32)
    EXPECT_EQ(String::buildPathRules(), Rules::Windows);
    EXPECT_TRUE(String::isPathSeparator('\\'));
#else
    EXPECT_NE(String::buildPathRules(), Rules::Windows);
    EXPECT_FALSE(String::isPathSeparator('\\'));
#endif
    // The forward slash is a separator on each platform and the one used when joining, even where
    // the backslash is accepted too.
    EXPECT_TRUE(String::isPathSeparator('/'));
    EXPECT_EQ(String::pathSeparator(), '/');
    EXPECT_EQ(String::notFound(), 0xFFFFFFFFu);
}

}  // namespace
