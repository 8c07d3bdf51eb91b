// CharacterSet: membership of the predefined sets, ranges and set algebra.
#include <gtest/gtest.h>

#include <string>

#include "foundation/CharacterSet.h"
#include "foundation/String.h"

namespace {

std::string members(const CharacterSet* set) {
    std::string out;
    for (int b = 0; b < 256; ++b)
        if (set->contains(uint8_t(b))) out += char(b);
    return out;
}

TEST(CharacterSet, PredefinedSetsHoldExactlyTheirBytes) {
    struct Row { const char* name; Ref<CharacterSet> set; std::string expect; };
    const Row rows[] = {
        {"whitespace", CharacterSet::whitespace(), "\t "},
        {"newlines", CharacterSet::newlines(), "\n\v\f\r"},
        {"whitespaceAndNewlines", CharacterSet::whitespaceAndNewlines(), "\t\n\v\f\r "},
        {"decimalDigits", CharacterSet::decimalDigits(), "0123456789"},
        {"hexDigits", CharacterSet::hexDigits(), "0123456789ABCDEFabcdef"},
        {"letters", CharacterSet::letters(), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"},
        {"alphanumerics", CharacterSet::alphanumerics(),
         "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"},
        {"identifiers", CharacterSet::identifiers(),
         "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz"},
        {"uppercaseLetters", CharacterSet::uppercaseLetters(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"lowercaseLetters", CharacterSet::lowercaseLetters(), "abcdefghijklmnopqrstuvwxyz"},
        {"punctuation", CharacterSet::punctuation(), "!\"#%&'()*,-./:;?@[\\]_{}"},
        {"symbols", CharacterSet::symbols(), "$+<=>^`|~"},
    };
    for (const Row& r : rows) EXPECT_EQ(members(r.set), r.expect) << r.name;

    // Punctuation and symbols: the printable ASCII bytes that are neither
    // letters, digits nor space.
    Ref<CharacterSet> both = CharacterSet::punctuation();
    both->formUnion(CharacterSet::symbols());
    Ref<CharacterSet> rest = CharacterSet::withRange(0x21, 0x7E);
    rest->formIntersection(CharacterSet::alphanumerics()->inverted());
    EXPECT_EQ(members(both), members(rest));
    EXPECT_EQ(members(both).size(), 32u);
}

TEST(CharacterSet, RangesAndCStrings) {
    EXPECT_TRUE(CharacterSet::withRange(10, 5)->isEmpty());
    EXPECT_EQ(members(CharacterSet::withRange(250, 255)).size(), 6u);
    EXPECT_EQ(members(CharacterSet::withRange(0, 255)).size(), 256u);
    EXPECT_EQ(members(CharacterSet::withRange(7, 7)), "\a");
    EXPECT_TRUE(CharacterSet::withCString(nullptr)->isEmpty());
    Ref<CharacterSet> s = CharacterSet::withCString("ba\xC3\xA4");
    EXPECT_EQ(members(s), "ab\xA4\xC3");  // a multi-byte character is two separate bytes
    s->remove('a');
    s->remove('z');
    EXPECT_EQ(members(s), "b\xA4\xC3");
    Ref<CharacterSet> empty = make<CharacterSet>();
    EXPECT_TRUE(empty->isEmpty());
    empty->add(0);
    EXPECT_FALSE(empty->isEmpty());
    EXPECT_TRUE(empty->contains(0));
}

TEST(CharacterSet, AlgebraAndInversion) {
    Ref<CharacterSet> inv = make<CharacterSet>()->inverted();
    EXPECT_TRUE(inv->contains(0) && inv->contains(0xFF));
    Ref<CharacterSet> notLetters = CharacterSet::letters()->inverted();
    for (int b = 0x80; b <= 0xFF; ++b) EXPECT_TRUE(notLetters->contains(uint8_t(b)));
    EXPECT_EQ(members(notLetters).size(), 256u - 52u);

    Ref<CharacterSet> a = CharacterSet::withCString("abc");
    a->formIntersection(CharacterSet::withCString("bcd"));
    EXPECT_EQ(members(a), "bc");
    a->formUnion(CharacterSet::withCString("xy"));
    EXPECT_EQ(members(a), "bcxy");
    a->formUnion(nullptr);
    a->formIntersection(nullptr);
    EXPECT_EQ(members(a), "bcxy");
}

TEST(CharacterSet, IdentityEqualityAndPlainDescription) {
    Ref<CharacterSet> a = CharacterSet::letters(), b = CharacterSet::letters();
    EXPECT_FALSE(a->equals(b.get()));
    EXPECT_TRUE(a->equals(a.get()));
    EXPECT_NE(a.get(), b.get());  // every call makes a new set
    EXPECT_TRUE(a->description()->equalsCString("<Object>"));
    EXPECT_EQ(jxCompare(a, b), 0);
    Ref<Object> byName = Object::newInstanceOfClass(String::withCString("CharacterSet"));
    ASSERT_TRUE(byName);
    EXPECT_TRUE(jxCast<CharacterSet>(byName.get())->isEmpty());
}

TEST(CharacterSet, TrimmedDiffersFromWhitespaceAndNewlines) {
    Ref<String> s = String::withCString("\v a\f\n");
    EXPECT_TRUE(s->trimmed()->equalsCString("\v a\f"));
    EXPECT_TRUE(s->trimmed(CharacterSet::whitespaceAndNewlines())->equalsCString("a"));
    EXPECT_FALSE(CharacterSet::whitespace()->contains('\n'));
}

}  // namespace
