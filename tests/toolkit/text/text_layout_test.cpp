#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/JXTestDriver.h"
#include "toolkit/text/JXTextLayout.h"

namespace {

using Lines = std::vector<std::pair<int32_t, int32_t>>;

Lines lines(const Array* a) {
    Lines out;
    for (uint32_t k = 0; k < a->count(); ++k) {
        Ref<Object> o = a->get(k);
        const Range* r = static_cast<const Range*>(o.get());
        out.push_back({r->location, r->length});
    }
    return out;
}

struct Placed {
    int32_t location, length, x;
    bool bold;
    bool operator==(const Placed&) const = default;
};

std::vector<Placed> placed(const Array* a) {
    std::vector<Placed> out;
    for (uint32_t k = 0; k < a->count(); ++k) {
        Ref<Object> o = a->get(k);
        const JXTextRun* r = static_cast<const JXTextRun*>(o.get());
        out.push_back({r->location, r->length, r->x, r->attr && r->attr->bold});
    }
    return out;
}

// Headless: no driver, every byte 8 pixels wide.
class TextLayoutHeadless : public ::testing::Test {
protected:
    void SetUp() override { gDriver = nullptr; }
};

TEST_F(TextLayoutHeadless, WrapTables) {
    struct Case {
        const char* text;
        int32_t width;  // pixels; capacity = width / 8 for the count wrap
        Lines want;
    };
    const Case cases[] = {
        {"aaa bbb", 30, {{0, 3}, {4, 3}}},
        {"abcdefgh", 24, {{0, 3}, {3, 3}, {6, 2}}},
        {"ab\n\ncd", 100, {{0, 2}, {3, 0}, {4, 2}}},
        {"ab\n", 100, {{0, 2}}},
        {"\n", 100, {{0, 0}}},
        {"ab   \ncd", 100, {{0, 2}, {6, 2}}},
        {"", 100, {}},
        {"    ", 100, {}},
        {"aa bb cc", 40, {{0, 5}, {6, 2}}},
        {"  lead", 100, {{2, 4}}},
        // A long word is cut; its last piece gathers the next word.
        {"abcdefg hi", 32, {{0, 4}, {4, 3}, {8, 2}}},
        // Two-byte characters (é = C3 A9) are never cut inside: a piece of
        // three bytes would end in the middle of one.
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 24, {{0, 2}, {2, 2}, {4, 2}}},
        // A four-byte character wider than the width still goes out whole.
        {"\xF0\x9F\x98\x80x", 8, {{0, 4}, {4, 1}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lines(JXTextLayout::wrapFont(c.text, c.width, 0)), c.want) << "wrapFont '" << c.text << "'";
        EXPECT_EQ(lines(JXTextLayout::wrap(c.text, c.width, 8)), c.want) << "wrap '" << c.text << "'";
        EXPECT_EQ(JXTextLayout::lineCount(c.text, c.width, 8), int32_t(c.want.size()));
    }
    // charWidth 0: whole words stay on one line until a newline.
    EXPECT_EQ(lines(JXTextLayout::wrap("aaa bbb ccc\ndd", 1, 0)), (Lines{{0, 11}, {12, 2}}));
}

TEST_F(TextLayoutHeadless, MeasuringCapsAndFits) {
    std::string big(2000, 'x');
    EXPECT_EQ(JXTextLayout::spanWidth(big.c_str(), 0, 2000, 12), 1023 * 8);
    EXPECT_EQ(JXTextLayout::spanWidth("abc", 2, 1, 12), 0);
    // The cap never leaves half a character in the scratch buffer.
    std::string wide = std::string(1022, 'x') + "\xC3\xA9";
    EXPECT_EQ(JXTextLayout::spanWidth(wide.c_str(), 0, int32_t(wide.size()), 12), 1022 * 8);
    EXPECT_STREQ(gTLScratch, std::string(1022, 'x').c_str());

    struct Case {
        const char* text;
        int32_t start, end, width, want;
    };
    const Case cases[] = {
        {"abcdef", 0, 6, 20, 2},
        {"abcdef", 0, 6, 4, 1},  // even one byte is too wide
        {"abcdef", 3, 3, 100, 1},
        {"\xC3\xA9" "abc", 0, 5, 8, 2},  // one character that is two bytes
        {"a\xC3\xA9", 0, 3, 16, 1},  // the whole é does not fit after 'a'
    };
    for (const Case& c : cases)
        EXPECT_EQ(JXTextLayout::charsThatFit(c.text, c.start, c.end, 0, c.width), c.want) << c.text << " " << c.width;
}

TEST_F(TextLayoutHeadless, PlacingByAlignment) {
    struct Case {
        const char* text;
        int32_t measure, align;
        bool isLast;
        std::vector<Placed> want;
    };
    const Case cases[] = {
        {"abc", 31, JX_ALIGN_CENTER, false, {{0, 3, 3, false}}},  // 7 narrower: x = 3
        {"abc", 31, JX_ALIGN_RIGHT, false, {{0, 3, 7, false}}},
        {"abc", 31, JX_ALIGN_LEFT, false, {{0, 3, 0, false}}},
        {"abcdef", 24, JX_ALIGN_RIGHT, false, {{0, 6, 0, false}}},  // too wide: no negative x
        // Three words, natural width 56, slack 10 and 11.
        {"ab cd ef", 74, JX_ALIGN_JUSTIFY, false, {{0, 2, 0, false}, {3, 2, 29, false}, {6, 2, 58, false}}},
        {"ab cd ef", 75, JX_ALIGN_JUSTIFY, false, {{0, 2, 0, false}, {3, 2, 30, false}, {6, 2, 59, false}}},
        {"ab cd ef", 74, JX_ALIGN_JUSTIFY, true, {{0, 8, 0, false}}},
        {"abcd", 74, JX_ALIGN_JUSTIFY, false, {{0, 4, 0, false}}},
        {"", 74, JX_ALIGN_LEFT, false, {}},
    };
    for (const Case& c : cases) {
        Range ln(0, int32_t(std::string(c.text).size()));
        EXPECT_EQ(placed(JXTextLayout::layoutLine(c.text, &ln, c.measure, 0, c.align, c.isLast)), c.want)
            << c.text << " align " << c.align << " measure " << c.measure;
    }
}

TEST_F(TextLayoutHeadless, ParagraphEnds) {
    const char* text = "aaa bbb  \nccc";
    Ref<Array> ls = JXTextLayout::wrap(text, 24, 8);
    ASSERT_EQ(lines(ls), (Lines{{0, 3}, {4, 3}, {10, 3}}));
    EXPECT_FALSE(JXTextLayout::isParagraphEnd(text, ls, 0));
    EXPECT_TRUE(JXTextLayout::isParagraphEnd(text, ls, 1));  // spaces, then the newline
    EXPECT_TRUE(JXTextLayout::isParagraphEnd(text, ls, 2));  // the last line
}

// The test driver: (size + 1) / 2 pixels per byte (7 at size 0), one more when bold.
class TextLayoutDriven : public ::testing::Test {
protected:
    void SetUp() override { driver = JXTestDriver::install(); }
    void TearDown() override { gDriver = nullptr; }
    Ref<JXTestDriver> driver;
};

TEST_F(TextLayoutDriven, AttributedStretchesAreMeasuredAndPlacedByStyle) {
    Ref<AttributedString> as = AttributedString::withString(String::withCString("ab cd"));
    JXTextStyle::setBold(as, true, 1, 1);
    // a: 7, b: 8 (bold), " cd": 21.
    EXPECT_EQ(JXTextLayout::spanWidthAttr(as, 0, 5, 0), 36);
    EXPECT_EQ(JXTextLayout::spanWidthAttr(as, 0, 5, 12), 6 + 7 + 18);  // the base size applies
    JXTextStyle::setSize(as, 20, 3, 2);
    EXPECT_EQ(JXTextLayout::spanWidthAttr(as, 3, 5, 12), 2 * 10);

    Range ln(0, 2);
    EXPECT_EQ(placed(JXTextLayout::layoutLineAttr(as, &ln, 100, 0, JX_ALIGN_LEFT, false)),
              (std::vector<Placed>{{0, 1, 0, false}, {1, 1, 7, true}}));
    EXPECT_EQ(placed(JXTextLayout::layoutLineAttr(as, &ln, 100, 0, JX_ALIGN_RIGHT, false)),
              (std::vector<Placed>{{0, 1, 85, false}, {1, 1, 92, true}}));
    Range none(0, 0);
    EXPECT_EQ(JXTextLayout::layoutLineAttr(as, &none, 100, 0, JX_ALIGN_LEFT, false)->count(), 0u);
}

TEST_F(TextLayoutDriven, StyleStretchesCrossRunsThatOnlyDifferInIgnoredKeys) {
    Ref<AttributedString> as = AttributedString::withString(String::withCString("abcdef"));
    Range first(0, 3), rest(3, 3);
    as->setAttribute(String::withCString("link"), String::withCString("x"), &first);
    as->setAttribute(String::withCString("link"), String::withCString("y"), &rest);
    ASSERT_EQ(as->runCount(), 2u);
    EXPECT_EQ(JXTextLayout::styleEnd(as, 0, 6), 6);
    EXPECT_EQ(JXTextLayout::styleEnd(as, 1, 4), 4);
    JXTextStyle::setItalic(as, true, 4, 1);
    EXPECT_EQ(JXTextLayout::styleEnd(as, 0, 6), 4);
    // One driver call per stretch.
    driver->log.clear();
    JXTextLayout::spanWidthAttr(as, 0, 6, 0);
    EXPECT_EQ(driver->log.size(), 3u);
}

TEST_F(TextLayoutDriven, AttributedWrapUsesStyledWidths) {
    Ref<AttributedString> as = AttributedString::withString(String::withCString("aa bb cc"));
    // Plain: "aa bb" is 35 pixels and fits in 36; a bold "bb" makes it 37.
    EXPECT_EQ(lines(JXTextLayout::wrapAttr(as, 36, 0)), (Lines{{0, 5}, {6, 2}}));
    JXTextStyle::setBold(as, true, 3, 2);
    EXPECT_EQ(lines(JXTextLayout::wrapAttr(as, 36, 0)), (Lines{{0, 2}, {3, 2}, {6, 2}}));
}

}  // namespace
