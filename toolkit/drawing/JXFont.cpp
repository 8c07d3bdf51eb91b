/*
 * Builds font descriptions, derives changed copies, compares them and writes their text form. Each
 * variation calls dup and then changes one field of the copy, so the receiver keeps its values.
 * For the text, cDescription threads a write offset through putStr and putNum: each takes the next
 * free index and returns the one after its output.
 */
#include "toolkit/drawing/JXFont.h"

#include <cstdlib>

JX_DEFINE_CLASS(JXFont, Object)

namespace {
inline const char* orEmpty(const char* s) { return s ? s : ""; }
}

Ref<JXFont> JXFont::make(const char* family, int16_t size) { return makeTraits(family, size, false, false); }

Ref<JXFont> JXFont::makeTraits(const char* family, int16_t size, bool bold, bool italic) {
    // The leading :: picks the global template; plain make would find this class's own static
    // member.
    Ref<JXFont> f = ::make<JXFont>();
    f->family = orEmpty(family);
    f->size = size;
    f->bold = bold;
    f->italic = italic;
    return f;
}

bool JXFont::streq(const char* a, const char* b) {
    a = orEmpty(a);
    b = orEmpty(b);
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

int32_t JXFont::slen(const char* s) {
    int32_t n = 0;
    if (s)
        while (s[n]) ++n;
    return n;
}

Ref<JXFont> JXFont::dup() const {
    Ref<JXFont> f = ::make<JXFont>();
    f->family = family;
    f->size = size;
    f->bold = bold;
    f->italic = italic;
    return f;
}

Ref<JXFont> JXFont::withSize(int16_t s) const {
    Ref<JXFont> f = dup();
    f->size = s;
    return f;
}

Ref<JXFont> JXFont::withFamily(const char* fam) const {
    Ref<JXFont> f = dup();
    f->family = orEmpty(fam);
    return f;
}

Ref<JXFont> JXFont::bolded() const {
    Ref<JXFont> f = dup();
    f->bold = true;
    return f;
}

Ref<JXFont> JXFont::unbolded() const {
    Ref<JXFont> f = dup();
    f->bold = false;
    return f;
}

Ref<JXFont> JXFont::italicized() const {
    Ref<JXFont> f = dup();
    f->italic = true;
    return f;
}

Ref<JXFont> JXFont::togglingBold() const {
    Ref<JXFont> f = dup();
    f->bold = !bold;
    return f;
}

Ref<JXFont> JXFont::togglingItalic() const {
    Ref<JXFont> f = dup();
    f->italic = !italic;
    return f;
}

Ref<JXFont> JXFont::scaledBy(int16_t pct) const {
    Ref<JXFont> f = dup();
    // The product of two 16-bit values fits in 32 bits, and the division drops the fraction: 12 at
    // 110 percent is 1320 / 100 = 13. The casts keep only the low 16 bits of a larger result.
    f->size = static_cast<int16_t>(static_cast<uint16_t>((static_cast<int32_t>(size) * pct) / 100));
    return f;
}

bool JXFont::isBold() const { return bold; }
bool JXFont::isItalic() const { return italic; }

bool JXFont::isEqualTo(const JXFont* o) const {
    if (!o) return false;
    return size == o->size && bold == o->bold && italic == o->italic && streq(family, o->family);
}

int32_t JXFont::putNum(char* out, int32_t o, int32_t v) const {
    if (v == INT32_MIN) return o;
    uint32_t m = static_cast<uint32_t>(v < 0 ? -v : v);
    char digits[10];
    int n = 0;
    // Digits come out lowest first and are copied back in reverse; testing at the end lets 0 give
    // one digit.
    do {
        digits[n++] = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m);
    while (n) out[o++] = digits[--n];
    return o;
}

int32_t JXFont::putStr(char* out, int32_t o, const char* s) const {
    for (s = orEmpty(s); *s; ++s) out[o++] = *s;
    return o;
}

char* JXFont::cDescription() const {
    const int32_t n = slen(family);
    // The 32 spare bytes cover the rest: a space, up to 5 digits, 5 for " Bold", 7 for " Italic"
    // and the terminator make 19.
    char* buf = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 32));
    if (!buf) return nullptr;
    int32_t p = putStr(buf, 0, family);
    buf[p++] = ' ';
    p = putNum(buf, p, size);
    if (bold) p = putStr(buf, p, " Bold");
    if (italic) p = putStr(buf, p, " Italic");
    buf[p] = 0;
    return buf;
}

Ref<String> JXFont::description() const {
    char* text = cDescription();
    Ref<String> s = String::withCString(text ? text : "");
    std::free(text);
    return s;
}
