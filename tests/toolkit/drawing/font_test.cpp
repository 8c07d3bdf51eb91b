/*
 * Checks a font's text form, its equality, the methods that derive a changed font, and the
 * low-level writers that put numbers and strings into a char buffer. Derived fonts are new
 * objects, so the tests keep using the original after calling them. A small subclass with its own
 * dup shows that the derived fonts come from that one virtual copy step.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "toolkit/drawing/JXFont.h"

namespace {

// The C text comes as a malloc buffer that the caller must free, so it is copied into a string
// first.
std::string text(const JXFont* f) {
    char* s = f->cDescription();
    std::string r = s;
    std::free(s);
    return r;
}

TEST(Font, TextForms) {
    const struct {
        Ref<JXFont> font;
        const char* want;
    } cases[] = {
        {make<JXFont>(), "System 12"},
        {JXFont::makeTraits("Mono", 10, true, true), "Mono 10 Bold Italic"},
        {JXFont::makeTraits("Serif", 0, false, true), "Serif 0 Italic"},
        {JXFont::make("Sans", -12), "Sans 12"},
        {JXFont::make(nullptr, 9), " 9"},
    };
    // Both text routes must agree. A negative size prints without its sign, and a null family
    // prints as nothing, which leaves the leading space in " 9".
    for (const auto& c : cases) {
        EXPECT_EQ(text(c.font), c.want);
        EXPECT_STREQ(c.font->description()->cString(), c.want);
    }
}

TEST(Font, DescriptionIsAStringForGenericCallers) {
    Ref<JXFont> f = JXFont::makeTraits("Mono", 10, true, false);
    const Object* o = f.get();
    Ref<String> s = o->description();
    EXPECT_STREQ(s->cString(), "Mono 10 Bold");
    Ref<String> formatted = String::withFormat("font %@", o);
    EXPECT_STREQ(formatted->cString(), "font Mono 10 Bold");
}

TEST(Font, VariationsLeaveTheReceiverAlone) {
    Ref<JXFont> f = make<JXFont>();
    Ref<JXFont> b = f->bolded();
    EXPECT_FALSE(f->isBold());
    EXPECT_TRUE(b->isBold());
    EXPECT_FALSE(b->unbolded()->isBold());
    EXPECT_TRUE(f->togglingBold()->togglingBold()->isEqualTo(f));
    EXPECT_TRUE(f->italicized()->isItalic());
    EXPECT_FALSE(f->italicized()->togglingItalic()->isItalic());
    EXPECT_FALSE(f->isEqualTo(nullptr));
    EXPECT_FALSE(f->isEqualTo(f->italicized()));
    // A separate array gives the name another address than the literal, so equality must rest on
    // the characters.
    char other[] = "System";
    EXPECT_TRUE(f->isEqualTo(JXFont::make(other, 12)));
    EXPECT_FALSE(f->isEqualTo(f->withFamily("Mono")));
    EXPECT_EQ(f->withSize(30)->size, 30);
    // The percentage truncates: 12 * 33 / 100 is 3. The last row fixes what happens past the
    // 16-bit range: 400 * 10000 / 100 = 40000 wraps to 40000 - 65536 = -25536.
    const struct {
        int size, pct, want;
    } scale[] = {{12, 150, 18}, {12, 33, 3}, {12, 0, 0}, {400, 10000, -25536}};
    for (const auto& s : scale)
        EXPECT_EQ(JXFont::make("X", int16_t(s.size))->scaledBy(int16_t(s.pct))->size, s.want) << s.pct;
}

// A subclass keeps its class through every variation, which all go through dup.
struct TaggedFont : JXFont {
    Ref<JXFont> dup() const override {
        // The leading :: is needed because JXFont has a static make of its own, which would hide
        // the free template here.
        Ref<TaggedFont> f = ::make<TaggedFont>();
        f->family = family, f->size = size, f->bold = bold, f->italic = italic;
        return f;
    }
};

// The cast gives null for a plain JXFont, so a variation that built its result without dup would
// fail here.
TEST(Font, VariationsGoThroughDup) {
    Ref<TaggedFont> t = make<TaggedFont>();
    for (Ref<JXFont> v : {t->bolded(), t->withSize(3), t->scaledBy(50), t->withFamily("A"), t->togglingItalic()})
        EXPECT_NE(dynamic_cast<TaggedFont*>(v.get()), nullptr);
}

TEST(Font, NumberAndStringWriters) {
    Ref<JXFont> f = make<JXFont>();
    char buf[16] = {};
    EXPECT_EQ(f->putNum(buf, 0, 0), 1);
    EXPECT_EQ(buf[0], '0');
    // The writers return the index after the last character, not a length: five digits from index
    // 2 give 7.
    EXPECT_EQ(f->putNum(buf, 2, 32767), 7);
    EXPECT_EQ(std::string(buf + 2, 5), "32767");
    EXPECT_EQ(f->putNum(buf, 0, -12), 2);
    // INT32_MIN has no positive counterpart in 32 bits; the returned index equals the start, so
    // the text does not advance.
    EXPECT_EQ(f->putNum(buf, 3, INT32_MIN), 3);
    EXPECT_EQ(f->putStr(buf, 1, "ab"), 3);
    EXPECT_EQ(JXFont::slen("hello"), 5);
    EXPECT_TRUE(JXFont::streq("a", "a"));
    EXPECT_FALSE(JXFont::streq("a", "ab"));
}

}  // namespace
