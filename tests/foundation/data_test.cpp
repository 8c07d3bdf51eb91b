#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/Data.h"
#include "foundation/String.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const Data* d) { return d->length() ? Bytes(d->bytes(), d->bytes() + d->length()) : Bytes{}; }
Ref<Data> dataOf(const Bytes& b) { return Data::withBytes(b.data(), uint32_t(b.size())); }
Ref<String> bytesText(const Bytes& b) { return String::withBytes(b.data(), uint32_t(b.size())); }

// ---- string encodings -----------------------------------------------------------------------
// U+00E9, U+20AC, U+1F600 as UTF-8.
const Bytes kMixed = {0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80};

struct EncodeRow {
    const char* name;
    Bytes text;        // the String's UTF-8 bytes
    uint32_t encoding;
    Bytes expected;
    bool roundTrips;   // String::withEncodedBytes gives the text back
};

const EncodeRow kEncode[] = {
    {"mixed utf8", kMixed, 0, kMixed, true},
    {"mixed ascii", kMixed, 1, {0x3F, 0x3F, 0x3F}, false},
    {"mixed latin1", kMixed, 2, {0xE9, 0x3F, 0x3F}, false},
    {"mixed utf16le", kMixed, 3, {0xE9, 0x00, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}, true},
    {"mixed utf16be", kMixed, 4, {0x00, 0xE9, 0x20, 0xAC, 0xD8, 0x3D, 0xDE, 0x00}, true},
    {"any other code is big-endian", kMixed, 200, {0x00, 0xE9, 0x20, 0xAC, 0xD8, 0x3D, 0xDE, 0x00}, false},
    {"only the low 8 bits count", kMixed, 256, kMixed, false},
    {"ascii text ascii", {'h', 'i', '~'}, 1, {'h', 'i', '~'}, true},
    {"latin1 text latin1", {'a', 0xC3, 0xBF}, 2, {'a', 0xFF}, true},
    {"edge of the BMP", {0xEF, 0xBF, 0xBF}, 3, {0xFF, 0xFF}, true},
    {"largest code point", {0xF4, 0x8F, 0xBF, 0xBF}, 4, {0xDB, 0xFF, 0xDF, 0xFF}, true},
    {"empty", {}, 3, {}, true},
    // Malformed UTF-8: each bad piece reads as U+FFFD, which is "?" in the 8-bit forms.
    {"stray continuation latin1", {'a', 0x80, 'b'}, 2, {'a', 0x3F, 'b'}, false},
    {"overlong ascii", {0xC0, 0x80}, 1, {0x3F, 0x3F}, false},
    {"surrogate utf16le", {0xED, 0xA0, 0x80}, 3, {0xFD, 0xFF, 0xFD, 0xFF, 0xFD, 0xFF}, false},
    {"truncated at end utf16be", {'x', 0xE2, 0x82}, 4, {0x00, 'x', 0xFF, 0xFD, 0xFF, 0xFD}, false},
    {"above U+10FFFF utf16be", {0xF4, 0x90, 0x80, 0x80}, 4, {0xFF, 0xFD, 0xFF, 0xFD, 0xFF, 0xFD, 0xFF, 0xFD}, false},
    {"malformed utf8 is copied as is", {0xFF, 0xFE}, 0, {0xFF, 0xFE}, false},
};

TEST(DataEncoding, StringEncodingTable) {
    for (const auto& r : kEncode) {
        SCOPED_TRACE(r.name);
        Ref<String> s = bytesText(r.text);
        Ref<Data> d = Data::withStringEncoded(s, r.encoding);
        EXPECT_EQ(bytesOf(d), r.expected);
        if (r.roundTrips) {
            Ref<String> back = String::withEncodedBytes(d->bytes(), d->length(), uint8_t(r.encoding));
            EXPECT_TRUE(back->equals(s.get())) << jxCStr(back);
        }
    }
}

TEST(DataEncoding, NullStringGivesEmptyData) {
    Ref<Data> e = Data::withStringEncoded(nullptr, 3);
    EXPECT_EQ(e->length(), 0u);
    EXPECT_EQ(e->bytes(), nullptr);
    Ref<Data> w = Data::withString(nullptr);
    EXPECT_EQ(w->length(), 0u);
    EXPECT_EQ(w->capacity(), 0u);
    EXPECT_NE(w->bytes(), nullptr);
    Ref<Data> plain = Data::withString(String::withCString("abc"));
    EXPECT_EQ(bytesOf(plain), (Bytes{'a', 'b', 'c'}));  // no terminator
}

struct HexRow {
    Bytes in;
    const char* hex;
    const char* description;
};

const HexRow kHex[] = {
    {{}, "", "<Data 0: >"},
    {{0x0A, 0xFF}, "0aff", "<Data 2: 0aff>"},
    {{0x00, 0x01, 0x7F, 0x80, 0xDE, 0xAD}, "00017f80dead", "<Data 6: 00017f80dead>"},
};

TEST(DataEncoding, HexAndDescriptionTable) {
    for (const auto& r : kHex) {
        Ref<Data> d = dataOf(r.in);
        EXPECT_STREQ(d->hexString()->cString(), r.hex);
        EXPECT_STREQ(d->description()->cString(), r.description);
    }
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(Data::_hexDigit(i), "0123456789abcdef"[i]);
    // Every byte value round-trips through its two digits.
    Ref<Data> all = make<Data>();
    for (int b = 0; b < 256; ++b) all->appendByte(uint8_t(b));
    std::string hex = all->hexString()->cString();
    ASSERT_EQ(hex.size(), 512u);
    for (int b = 0; b < 256; ++b) EXPECT_EQ(std::stoi(hex.substr(b * 2, 2), nullptr, 16), b);
}

TEST(DataEncoding, StringValueCopiesBytesUnchecked) {
    Bytes raw = {'a', 0x00, 0xFF};
    Ref<String> s = dataOf(raw)->stringValue();
    EXPECT_EQ(s->byteLength(), 3u);
    EXPECT_EQ(s->byteAt(2), 0xFF);
}

// ---- growth ----------------------------------------------------------------------------------------
TEST(DataGrowth, CapacityDoublesFromSixteenOrFromTheCurrentSize) {
    Ref<Data> d = make<Data>();
    EXPECT_EQ(d->capacity(), 0u);
    EXPECT_EQ(d->bytes(), nullptr);
    d->appendByte(1);
    EXPECT_EQ(d->capacity(), 16u);
    for (int i = 0; i < 15; ++i) d->appendByte(uint8_t(i));
    EXPECT_EQ(d->capacity(), 16u);
    d->appendByte(17);
    EXPECT_EQ(d->capacity(), 32u);

    Ref<Data> five = Data::withCapacity(5);
    const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    five->appendBytes(six, 6);
    EXPECT_EQ(five->capacity(), 10u);

    Ref<Data> big = make<Data>();
    big->reserve(100);
    EXPECT_EQ(big->capacity(), 128u);
}

TEST(DataGrowth, SetLengthKeepsBufferAndZeroFillsGrowth) {
    Ref<Data> d = dataOf({1, 2, 3, 4});
    d->setLength(2);
    EXPECT_EQ(d->capacity(), 4u);
    d->setLength(4);
    EXPECT_EQ(bytesOf(d), (Bytes{1, 2, 0, 0}));
    d->increaseLengthBy(0);
    EXPECT_EQ(d->length(), 4u);
}

TEST(DataGrowth, AppendingItselfDoublesTheContents) {
    Ref<Data> d = dataOf({1, 2, 3});
    d->append(d);
    EXPECT_EQ(bytesOf(d), (Bytes{1, 2, 3, 1, 2, 3}));
    // A source inside the own buffer stays valid when appending moves it.
    Ref<Data> e = Data::withBytes("abcd", 4);
    e->appendBytes(e->bytes() + 1, 3);
    EXPECT_EQ(bytesOf(e), (Bytes{'a', 'b', 'c', 'd', 'b', 'c', 'd'}));
    // And when there is room, so nothing moves.
    Ref<Data> roomy = Data::withCapacity(16);
    roomy->appendBytes("abcd", 4);
    roomy->appendBytes(roomy->bytes() + 1, 3);
    roomy->appendBytes(roomy->bytes(), 7);
    EXPECT_EQ(bytesOf(roomy), (Bytes{'a', 'b', 'c', 'd', 'b', 'c', 'd', 'a', 'b', 'c', 'd', 'b', 'c', 'd'}));
    EXPECT_EQ(roomy->capacity(), 16u);
    d->append(nullptr);
    d->append(make<Data>());
    EXPECT_EQ(d->length(), 6u);
}

// A subclass's _reserve sees every append, with room or without, as the
// appends' inline copies skip it only for Data itself.
TEST(DataGrowth, AnOverriddenReserveSeesEveryAppend) {
    struct CountingData : Data {
        std::vector<uint32_t> asked;
        void _reserve(uint32_t n) override {
            asked.push_back(n);
            Data::_reserve(n);
        }
    };
    Ref<CountingData> d = make<CountingData>();
    d->reserve(64);
    d->appendByte('a');
    d->appendBytes("bcd", 3);
    d->appendBytes(d->bytes(), 2);
    EXPECT_EQ(d->asked, (std::vector<uint32_t>{64, 1, 4, 6}));
    EXPECT_EQ(bytesOf(d), (Bytes{'a', 'b', 'c', 'd', 'a', 'b'}));
    EXPECT_EQ(d->capacity(), 64u);
}

TEST(DataGrowth, LengthOverflowIsRefused) {
    // A length that would pass 2^32 - 1 must not wrap into a small reservation.
    Ref<Data> d = dataOf({1, 2, 3});
    const uint8_t b = 9;
    d->appendBytes(&b, 0xFFFFFFFFu);
    d->increaseLengthBy(0xFFFFFFFEu);
    EXPECT_EQ(bytesOf(d), (Bytes{1, 2, 3}));
}

// Random edits against a std::vector model.
TEST(DataGrowth, RandomEditsMatchAVectorModel) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 50; ++round) {
        Ref<Data> d = round % 2 ? make<Data>() : Data::withCapacity(rng() % 7);
        Bytes model;
        for (int step = 0; step < 200; ++step) {
            switch (rng() % 6) {
            case 0: {
                uint8_t b = uint8_t(rng());
                d->appendByte(b);
                model.push_back(b);
                break;
            }
            case 1: {
                Bytes chunk(rng() % 40);
                for (auto& c : chunk) c = uint8_t(rng());
                d->appendBytes(chunk.data(), uint32_t(chunk.size()));
                model.insert(model.end(), chunk.begin(), chunk.end());
                break;
            }
            case 2: {
                uint32_t n = rng() % 64;
                d->setLength(n);
                model.resize(n, 0);
                break;
            }
            case 3: {
                uint32_t n = rng() % 20;
                d->increaseLengthBy(n);
                model.resize(model.size() + n, 0);
                break;
            }
            case 4:
                if (!model.empty() && model.size() < 300) {
                    d->append(d);
                    Bytes copy = model;
                    model.insert(model.end(), copy.begin(), copy.end());
                }
                break;
            case 5:
                if (!model.empty()) {
                    uint32_t i = rng() % model.size();
                    d->setByteAt(i, uint8_t(i));
                    model[i] = uint8_t(i);
                }
                break;
            }
            ASSERT_EQ(bytesOf(d), model);
            ASSERT_LE(d->length(), d->capacity());
        }
        uint32_t start = rng() % (model.size() + 3), len = rng() % 50;
        Bytes sub = start < model.size() ? Bytes(model.begin() + start, model.begin() + std::min<size_t>(model.size(), start + len)) : Bytes{};
        EXPECT_EQ(bytesOf(d->subdata(start, len)), sub);
        EXPECT_EQ(bytesOf(jxCast<Data>(Ref<Object>(d->copy()).get())), model);
    }
}

// ---- reading, comparison, hashing -------------------------------------------------------------------
TEST(DataRead, SubdataAndSearch) {
    Ref<Data> d = dataOf({7, 8, 9});
    EXPECT_EQ(bytesOf(d->subdata(1, 100)), (Bytes{8, 9}));
    EXPECT_EQ(d->subdata(3, 1)->length(), 0u);
    EXPECT_EQ(d->subdata(0xFFFFFFFFu, 0xFFFFFFFFu)->length(), 0u);
    EXPECT_EQ(bytesOf(d->subdataFrom(2)), (Bytes{9}));
    EXPECT_EQ(d->subdataFrom(5)->length(), 0u);
    EXPECT_EQ(d->indexOfByte(9), 2u);
    EXPECT_EQ(d->indexOfByte(0x108), 1u);  // only the low 8 bits count
    EXPECT_EQ(d->indexOfByte(1), Data::notFound());
    EXPECT_FALSE(make<Data>()->containsByte(0));
    EXPECT_TRUE(Data::withLength(3)->containsByte(0));
}

TEST(DataRead, OrderTable) {
    struct Row { Bytes a, b; int8_t expected; };
    const Row rows[] = {
        {{1, 2}, {1, 2, 0}, -1},
        {{0x7F}, {0x80}, -1},
        {{0x80}, {0x7F}, 1},
        {{}, {}, 0},
        {{}, {0}, -1},
        {{5, 5}, {5, 5}, 0},
        {{1, 3}, {1, 2, 9}, 1},
    };
    for (const auto& r : rows) {
        Ref<Data> a = dataOf(r.a), b = dataOf(r.b);
        EXPECT_EQ(a->compare(b.get()), r.expected);
        EXPECT_EQ(jxCompare(a, b), r.expected);
        EXPECT_EQ(a->equals(b.get()), r.expected == 0);
    }
    Ref<Data> ab = Data::withBytes("ab", 2);
    const Object* text = String::withCString("ab").detach();
    EXPECT_FALSE(ab->equals(text));
    EXPECT_EQ(ab->compare(text), 0);
    text->release();
    EXPECT_FALSE(ab->equals(static_cast<const Object*>(nullptr)));
}

TEST(DataRead, HashIsFnv1aOfTheContents) {
    EXPECT_EQ(make<Data>()->hash(), 0x811C9DC5u);
    EXPECT_EQ(Data::withBytes("a", 1)->hash(), 0xE40C292Cu);
    EXPECT_EQ(Data::withBytes("foobar", 6)->hash(), 0xBF9CF968u);
    // Same bytes hash alike whatever the capacity.
    Ref<Data> roomy = Data::withCapacity(100);
    roomy->appendBytes("foobar", 6);
    EXPECT_EQ(roomy->hash(), 0xBF9CF968u);
}

TEST(DataRead, MadeByNameIsEmpty) {
    Ref<Object> o = Object::newInstanceOfClass(String::withCString("Data"));
    Data* d = jxCast<Data>(o.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->length(), 0u);
    EXPECT_TRUE(d->isEmpty());
    EXPECT_TRUE(_wqc_obj_conforms(d, Protocol::Copying));
}

}  // namespace
