#include <gtest/gtest.h>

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
}

}  // namespace
