#include <gtest/gtest.h>

#include <algorithm>

#include <random>
#include <string>
#include <vector>

#include "foundation/Number.h"
#include "toolkit/text/JXMarkdown.h"

namespace {

// One run as (location, length, flags) with the flags as JXMarkdown packs them.
struct MdRun {
    int32_t location, length, flags;
    bool operator==(const MdRun&) const = default;
};

std::vector<MdRun> runs(const AttributedString* as) {
    std::vector<MdRun> out;
    for (uint32_t k = 0; k < as->runCount(); ++k) {
        Ref<Range> r = as->runRange(k);
        Ref<Map> m = as->runAttributes(k);
        auto flag = [&](const char* key) {
            Number* n = jxCast<Number>(m->get(String::withCString(key)).get());
            return n && n->asBool();
        };
        Number* pen = jxCast<Number>(m->get(String::withCString("pen")).get());
        EXPECT_TRUE(!pen || pen->asI32() == JXMD_CODE_PEN);
        // Code is drawn with its pen only: no run changes the face.
        EXPECT_FALSE(m->get(String::withCString("monospace"))) << "run " << k;
        out.push_back({r->location, r->length, JXMarkdown::flagByte(flag("bold"), flag("italic"), pen != nullptr)});
    }
    return out;
}

TEST(Markdown, InputsToTextAndRuns) {
    struct Case {
        const char* md;
        const char* text;
        std::vector<MdRun> want;
    };
    const Case cases[] = {
        {"a **b** c", "a b c", {{0, 2, 0}, {2, 1, 1}, {3, 2, 0}}},
        {"*a*b", "ab", {{0, 1, 2}, {1, 1, 0}}},
        {"\\*a", "*a", {{0, 2, 0}}},
        {"\\`", "`", {{0, 1, 0}}},
        {"`x*y*`", "xy", {{0, 1, 4}, {1, 1, 6}}},  // markers toggle inside code
        {"**a", "a", {{0, 1, 1}}},
        {"***a", "a", {{0, 1, 3}}},  // "**" then "*"
        {"**`*", "", {}},
        {"", "", {}},
        {"end\\", "end\\", {{0, 4, 0}}},  // a last backslash is itself
        {"# h\n- *i*", "# h\n- i", {{0, 6, 0}, {6, 1, 2}}},  // block syntax passes through
        {"**\xC3\xA9**x", "\xC3\xA9x", {{0, 2, 1}, {2, 1, 0}}},
        {"\\\xC3\xA9", "\xC3\xA9", {{0, 2, 0}}},  // an escaped lead byte keeps its sequence whole
        {"a** b **c", "a b c", {{0, 1, 0}, {1, 3, 1}, {4, 1, 0}}},
    };
    for (const Case& c : cases) {
        Ref<AttributedString> as = JXMarkdown::parse(c.md);
        EXPECT_EQ(std::string(as->text()->cString()), c.text) << c.md;
        EXPECT_EQ(runs(as), c.want) << c.md;
    }
}

TEST(Markdown, NullInputGivesAnEmptyString) {
    Ref<AttributedString> as = JXMarkdown::parse(nullptr);
    ASSERT_TRUE(as);
    EXPECT_EQ(as->length(), 0);
    EXPECT_EQ(as->runCount(), 0u);
}

TEST(Markdown, FlagBytes) {
    EXPECT_EQ(JXMarkdown::flagByte(false, false, false), 0);
    EXPECT_EQ(JXMarkdown::flagByte(true, false, true), 5);
    EXPECT_EQ(JXMarkdown::flagByte(true, true, true), 7);
}

// Many alternating runs: each one its own run, in order, none merged.
TEST(Markdown, AlternatingEmphasisGivesOneRunPerStretch) {
    std::string md;
    for (int k = 0; k < 3000; ++k) md += "*a*b";
    Ref<AttributedString> as = JXMarkdown::parse(md.c_str());
    std::vector<MdRun> want;
    for (int32_t k = 0; k < 6000; ++k) want.push_back({k, 1, k % 2 == 0 ? 2 : 0});
    EXPECT_EQ(runs(as), want);
    // The runs of one style share one map: two maps for 6,000 runs.
    std::vector<const Map*> maps;
    for (uint32_t k = 0; k < as->runCount(); ++k) maps.push_back(as->_runAt(k)->attributes.get());
    std::sort(maps.begin(), maps.end());
    EXPECT_EQ(std::unique(maps.begin(), maps.end()) - maps.begin(), 2);
}

// The attributed string built one attribute at a time through setAttribute,
// from a plain per-byte reading of the same markdown: what parse must give.
Ref<AttributedString> parsedOneAttributeAtATime(const std::string& md) {
    std::string text;
    std::vector<uint8_t> flags;
    bool bold = false, italic = false, code = false;
    for (size_t i = 0; i < md.size();) {
        if (md[i] == '\\' && i + 1 < md.size()) {
            text += md[i + 1];
            flags.push_back(JXMarkdown::flagByte(bold, italic, code));
            i += 2;
        } else if (md.compare(i, 2, "**") == 0) {
            bold = !bold, i += 2;
        } else if (md[i] == '*') {
            italic = !italic, ++i;
        } else if (md[i] == '`') {
            code = !code, ++i;
        } else {
            text += md[i++];
            flags.push_back(JXMarkdown::flagByte(bold, italic, code));
        }
    }
    Ref<AttributedString> as = AttributedString::withString(String::withBytes(text.data(), uint32_t(text.size())));
    Ref<String> kBold = String::withCString("bold"), kItalic = String::withCString("italic"),
                kPen = String::withCString("pen");
    Ref<Number> yes = Number::withBool(true), pen = Number::withI32(JXMD_CODE_PEN);
    for (size_t s = 0; s < flags.size();) {
        size_t e = s + 1;
        while (e < flags.size() && flags[e] == flags[s]) ++e;
        Range r(int32_t(s), int32_t(e - s));
        if (flags[s] & 1) as->setAttribute(kBold, yes, &r);
        if (flags[s] & 2) as->setAttribute(kItalic, yes, &r);
        if (flags[s] & 4) as->setAttribute(kPen, pen, &r);
        s = e;
    }
    return as;
}

// Runs with their keys in map order, so a different order shows too.
std::vector<std::string> runKeys(const AttributedString* as) {
    std::vector<std::string> out;
    for (uint32_t k = 0; k < as->runCount(); ++k) {
        Ref<Map> m = as->runAttributes(k);
        std::string keys;
        for (uint32_t j = 0; j < m->count(); ++j) keys += std::string(jxCast<String>(m->enumAt(j).get())->cString()) + ",";
        out.push_back(keys);
    }
    return out;
}

// Markers in every mix, escapes, a last backslash, multi-byte text: parse
// gives exactly what applying each stretch's attributes one by one gives.
TEST(Markdown, RunsMatchApplyingEachStretchOneByOne) {
    std::vector<std::string> inputs = {"", "a", "**a*b*`c`**d", "*a**b*c**", "`**`a", "\\", "x\\*y*", "***a***b"};
    std::mt19937 rng(45);
    const char pieces[] = {'*', '*', '`', '\\', 'a', 'b', '\n', '\xC3', '\xA9'};
    for (int t = 0; t < 300; ++t) {
        std::string md;
        const int len = int(rng() % 40);
        for (int i = 0; i < len; ++i) md += pieces[rng() % sizeof pieces];
        inputs.push_back(md);
    }
    for (const std::string& md : inputs) {
        Ref<AttributedString> got = JXMarkdown::parse(md.c_str());
        Ref<AttributedString> want = parsedOneAttributeAtATime(md);
        EXPECT_TRUE(got->equals(want)) << md;
        EXPECT_EQ(runs(got), runs(want)) << md;
        EXPECT_EQ(runKeys(got), runKeys(want)) << md;
    }
}

}  // namespace
