/*
 * Checks that text styles survive the trip between attribute keys and resolved style objects.
 * Setters write keys over a start and length of an attributed string, and a lookup at one offset
 * turns the keys found there into a style, with defaults for absent ones. Style comparison goes by
 * resolved values, while runs compare as ranges.
 */
#include <gtest/gtest.h>

#include "foundation/Number.h"
#include "toolkit/text/JXTextStyle.h"
#include "support/TestText.h"

namespace {


TEST(TextStyle, ResolvesNumbersAndIgnoresOtherValues) {
    Ref<JXTextStyle> def = JXTextStyle::of(nullptr);
    EXPECT_FALSE(def->bold);
    EXPECT_EQ(def->pen, 1);
    // No colour is -1 because 0 is a real colour, black.
    EXPECT_EQ(def->color, -1);
    EXPECT_EQ(def->size, 0);
    EXPECT_EQ(def->alignment, 0);
    EXPECT_TRUE(def->sameAs(make<JXTextStyle>()));
    EXPECT_FALSE(def->sameAs(nullptr));

    Ref<Map> m = make<Map>();
    m->set(S("bold"), S("yes"));  // not a Number: ignored
    m->set(S("italic"), Number::withI32(2));
    // 70000 - 65536 = 4464, the size expected below.
    m->set(S("size"), Number::withI32(70000));  // read through its low 16 bits
    m->set(S("color"), Number::withI32(0x123456));
    // The fraction is dropped, not rounded: 9.7 gives pen 9.
    m->set(S("pen"), Number::withDouble(9.7));
    m->set(S("link"), S("elsewhere"));
    Ref<JXTextStyle> s = JXTextStyle::of(m);
    EXPECT_FALSE(s->bold);
    EXPECT_TRUE(s->italic);
    EXPECT_EQ(s->size, 4464);
    EXPECT_EQ(s->color, 0x123456);
    EXPECT_EQ(s->pen, 9);
    EXPECT_FALSE(s->sameAs(def));

    // Only the alignment differs from the defaults here, so this fails if the comparison leaves
    // that field out.
    Ref<JXTextStyle> aligned = make<JXTextStyle>();
    aligned->alignment = JX_ALIGN_RIGHT;
    EXPECT_FALSE(aligned->sameAs(def));
}

TEST(TextStyle, SettersWriteTheirKeysOverARange) {
    Ref<AttributedString> as = AttributedString::withString(S("abcdef"));
    JXTextStyle::setBold(as, true, 0, 2);
    JXTextStyle::setItalic(as, true, 1, 1);
    JXTextStyle::setUnderline(as, true, 2, 1);
    JXTextStyle::setMonospace(as, true, 3, 1);
    JXTextStyle::setPen(as, 250, 4, 1);
    JXTextStyle::setSize(as, 18, 5, 1);
    JXTextStyle::setAlignment(as, JX_ALIGN_CENTER, 5, 1);
    // The colour must go on before the next call takes it off byte 5; in the other order this
    // write over all six bytes would put it back.
    JXTextStyle::setColor(as, 0xFF0000, 0, 6);
    JXTextStyle::setColor(as, -1, 5, 1);  // removes the colour there
    JXTextStyle::setPen(as, 3, 10, 2);    // outside: nothing

    struct Case {
        int32_t at;
        bool bold, italic, underline, monospace;
        int32_t pen, color, size, align;
    };
    // One row per byte, plus offset 6, which equals the length. Byte 1 lies in both the bold range
    // 0-1 and the italic range 1, so it shows that setters add to earlier keys.
    const Case cases[] = {
        {0, true, false, false, false, 1, 0xFF0000, 0, 0},
        {1, true, true, false, false, 1, 0xFF0000, 0, 0},
        {2, false, false, true, false, 1, 0xFF0000, 0, 0},
        {3, false, false, false, true, 1, 0xFF0000, 0, 0},
        {4, false, false, false, false, 250, 0xFF0000, 0, 0},
        {5, false, false, false, false, 1, -1, 18, JX_ALIGN_CENTER},
        {6, false, false, false, false, 1, -1, 0, 0},  // outside the text: defaults
    };
    for (const Case& c : cases) {
        Ref<JXTextStyle> s = JXTextStyle::at(as, c.at);
        EXPECT_EQ(s->bold, c.bold) << c.at;
        EXPECT_EQ(s->italic, c.italic) << c.at;
        EXPECT_EQ(s->underline, c.underline) << c.at;
        EXPECT_EQ(s->monospace, c.monospace) << c.at;
        EXPECT_EQ(s->pen, c.pen) << c.at;
        EXPECT_EQ(s->color, c.color) << c.at;
        EXPECT_EQ(s->size, c.size) << c.at;
        EXPECT_EQ(s->alignment, c.align) << c.at;
    }

    // A false flag is stored, so its run stays apart from runs with no key,
    // yet both resolve to the same style.
    Ref<AttributedString> t = AttributedString::withString(S("ab"));
    JXTextStyle::setBold(t, false, 0, 1);
    EXPECT_EQ(t->runCount(), 2u);
    EXPECT_TRUE(JXTextStyle::at(t, 0)->sameAs(JXTextStyle::at(t, 1)));
}

TEST(TextStyle, RunsCompareAsRanges) {
    // The third arguments differ, 40 against 7, yet the runs are equal: only location and length
    // count.
    Ref<JXTextRun> a = JXTextRun::styled(2, 3, 40, nullptr);
    Ref<JXTextRun> b = JXTextRun::at(2, 3, 7);
    EXPECT_TRUE(a->equals(b));
    EXPECT_TRUE(a->equals(Range::make(2, 3)));
    EXPECT_FALSE(a->equals(JXTextRun::at(2, 4, 40)));
    EXPECT_STREQ(JXTextRun::at(0, 1, -5)->description()->cString(), "<JXTextRun>(-5)");
}

}  // namespace
