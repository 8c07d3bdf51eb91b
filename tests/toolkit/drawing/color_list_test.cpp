/*
 * Pins down how a JXColorList stores colours by name and what it answers for a name it lacks. The
 * first test grows one list step by step, so its count checks depend on the order of the set
 * calls. The second works on the one list that defaultTheme hands out, checks its ten entries
 * against a table and puts back the entry it swaps. Colours are compared by channel through ch
 * where the value matters, and by address where object identity does.
 */
#include <gtest/gtest.h>

#include <vector>

#include "toolkit/drawing/JXColorList.h"

namespace {

std::vector<int> ch(const JXColor* c) { return {c->r, c->g, c->b, c->a}; }

TEST(ColorList, SetReplaceAndFallbacks) {
    Ref<JXColorList> l = make<JXColorList>();
    EXPECT_EQ(l->count(), 0);
    EXPECT_EQ(ch(l->color("accent")), (std::vector<int>{0, 0, 0, 255}));
    Ref<JXColor> c = JXColor::rgb(1, 2, 3);
    EXPECT_EQ(l->colorOr("accent", c).get(), c.get());
    // Both results stay referenced while their addresses are compared; otherwise the second colour
    // could reuse the memory of the first and look like the same object.
    Ref<JXColor> b1 = l->colorOr("accent", nullptr), b2 = l->colorOr("accent", nullptr);
    EXPECT_EQ(ch(b1), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_NE(b1.get(), b2.get());

    Ref<JXColor> red = JXColor::rgb(255, 0, 0), blue = JXColor::rgb(0, 0, 255);
    l->set("accent", red);
    l->set("accent", blue);
    EXPECT_EQ(l->count(), 1);
    EXPECT_EQ(l->color("accent").get(), blue.get());

    // A null name is a key of its own; a null colour is stored and handed back.
    l->set(nullptr, c);
    EXPECT_TRUE(l->has(nullptr));
    EXPECT_FALSE(l->has(""));
    l->set("x", nullptr);
    EXPECT_EQ(l->colorOr("x", c).get(), nullptr);
    // The three keys are accent, the null name and x; the second set of accent replaced its entry.
    EXPECT_EQ(l->count(), 3);
    // Names compare by bytes, not by pointer.
    char name[] = "accent";
    EXPECT_EQ(l->color(name).get(), blue.get());
    EXPECT_TRUE(JXColorList::streq(nullptr, nullptr));
    EXPECT_FALSE(JXColorList::streq("a", nullptr));
    EXPECT_FALSE(JXColorList::streq("ab", "a"));
}

TEST(ColorList, DefaultThemeIsSharedAndExact) {
    Ref<JXColorList> t = JXColorList::defaultTheme();
    EXPECT_EQ(t.get(), JXColorList::defaultTheme().get());
    EXPECT_EQ(t->count(), 10);
    const struct {
        const char* name;
        std::vector<int> rgba;
    } rows[] = {
        {"windowBackground", {216, 216, 216, 255}}, {"controlFace", {192, 192, 192, 255}},
        {"controlShadow", {128, 128, 128, 255}},    {"controlHighlight", {255, 255, 255, 255}},
        {"text", {0, 0, 0, 255}},                   {"disabledText", {144, 144, 144, 255}},
        {"accent", {0, 122, 255, 255}},             {"selectionFill", {179, 215, 255, 255}},
        {"selectedText", {0, 0, 0, 255}},           {"separator", {160, 160, 160, 255}},
    };
    for (const auto& r : rows) EXPECT_EQ(ch(t->color(r.name)), r.rgba) << r.name;
    EXPECT_FALSE(t->has("Accent"));
    EXPECT_EQ(ch(t->color("Accent")), (std::vector<int>{0, 0, 0, 255}));
    Ref<JXColor> mine = JXColor::rgb(9, 9, 9);
    // Holding old keeps the original colour alive while it is out of the list. Without putting it
    // back, later users of the shared theme in this process would see 9, 9, 9.
    Ref<JXColor> old = t->color("separator");
    t->set("separator", mine);
    EXPECT_EQ(JXColorList::defaultTheme()->color("separator").get(), mine.get());
    t->set("separator", old);
}

}  // namespace
