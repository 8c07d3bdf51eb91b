// JXStrItem, JXStr and JXText.
//
// Sections: JXStrItem · JXStr · JXText.
#include "toolkit/core/JXStr.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/Array.h"
#include "foundation/CharacterSet.h"

// Converts, checks, cuts and joins zero-terminated byte strings. For JXStr, utf8SeqLen alone
// decides what a valid sequence is, so isUtf8 and drawable cannot disagree. In JXText, trim, split
// and tokenize work out index ranges and leave the copying to dup, the latter two by way of
// addPart; join reads such parts back through itemText. No state is kept between calls.
JX_DEFINE_CLASS(JXStrItem, Object)

namespace {
// Byte lengths of possibly-null strings, as size_t so long inputs never wrap.
size_t lengthOf(const char* s) { return s ? std::strlen(s) : 0; }
}  // namespace

// ---- JXStrItem ---------------------------------------------------------------------------------
void JXStrItem::dealloc() {
    s_ = nullptr;
    Object::dealloc();
}

// ---- JXStr --------------------------------------------------------------------------------------
uint16_t JXStr::len(const char* s) { return static_cast<uint16_t>(std::strlen(s)); }

char* JXStr::cat(const char* a, char sep, const char* b) {
    const size_t na = std::strlen(a), nb = std::strlen(b);
    // An empty a gets no separator, so "" and "x" with '/' give "x", while "a" and "" give "a/". A
    // sep of 0 is how append and dup switch it off.
    const size_t ns = sep != 0 && na > 0 ? 1 : 0;
    char* out = static_cast<char*>(std::malloc(na + ns + nb + 1));
    if (!out) return nullptr;
    std::memcpy(out, a, na);
    if (ns) out[na] = sep;
    std::memcpy(out + na + ns, b, nb);
    out[na + ns + nb] = 0;
    return out;
}

Ref<ByteBuffer> JXStr::cstr(const Data* d) {
    if (!d) return ByteBuffer::withSize(0);
    return ByteBuffer::withBytes(d->bytes(), d->length());
}

Ref<Data> JXStr::toData(const char* s) {
    return Data::withBytes(s, static_cast<uint32_t>(std::strlen(s)));
}

namespace {
// The length of the well-formed UTF-8 sequence at p, or 0 when it is not one.
int utf8SeqLen(const unsigned char* p) {
    const unsigned char c = p[0];
    if (c < 0x80) return 1;
    int more;
    uint32_t cp;
    // The lead byte gives the number of continuation bytes and the top bits of the code point. C0
    // and C1 could only start overlong forms, and F5 and up would pass U+10FFFF, so they are
    // refused along with stray continuation bytes.
    if (c >= 0xC2 && c <= 0xDF) more = 1, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) more = 2, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) more = 3, cp = c & 0x07;
    else return 0;
    for (int i = 1; i <= more; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;  // a terminator ends the check here too
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // The lead byte alone cannot rule out these cases: E0 80 80 decodes to 0, an overlong form,
    // and ED A0 80 to 0xD800, a surrogate.
    if (more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return 0;
    // Likewise F4 90 80 80 decodes to 0x110000, just past the last code point.
    if (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) return 0;
    return more + 1;
}
}  // namespace

bool JXStr::isUtf8(const char* s) {
    if (!s) return false;
    for (auto* p = reinterpret_cast<const unsigned char*>(s); *p;) {
        const int k = utf8SeqLen(p);
        if (!k) return false;
        p += k;
    }
    return true;
}

const char* JXStr::drawable(const char* s, Ref<ByteBuffer>* repaired) {
    // Text that needs no repair comes back as the same pointer and *repaired is left alone, so the
    // result then lives only as long as s.
    if (!s || isUtf8(s)) return s;
    std::string out;
    static const char kReplacement[] = "\xEF\xBF\xBD";
    for (auto* p = reinterpret_cast<const unsigned char*>(s); *p;) {
        const int k = utf8SeqLen(p);
        if (k) {
            out.append(reinterpret_cast<const char*>(p), size_t(k));
            p += k;
            continue;
        }
        // One replacement for a bad lead byte and the continuation bytes it claims.
        const unsigned char c = *p++;
        // For E2 82 followed by 'A', the lead claims two bytes but only 82 is a continuation, so
        // both bad bytes become one replacement and 'A' is kept. The terminator is no continuation
        // byte, so the skip cannot run past it.
        int more = (c >= 0xC2 && c <= 0xDF) ? 1 : (c >= 0xE0 && c <= 0xEF) ? 2 : (c >= 0xF0 && c <= 0xF4) ? 3 : 0;
        while (more-- > 0 && (*p & 0xC0) == 0x80) ++p;
        out.append(kReplacement, 3);
    }
    *repaired = ByteBuffer::withBytes(out.data(), uint32_t(out.size()));
    return (*repaired)->cString();
}

int32_t JXStr::toInt(const char* s) {
    if (!s) return 0;
    while (*s == ' ' || *s == '\t') ++s;
    const char sign = *s;
    if (sign == '-' || sign == '+') ++s;
    uint32_t v = 0;
    while (*s >= '0' && *s <= '9') v = v * 10u + uint32_t(*s++ - '0');  // wraps modulo 2^32
    // Negating in unsigned arithmetic lets "-2147483648" come out exactly, without signed
    // overflow. Reading stops at the first non-digit, so "-12px" gives -12, and text without
    // digits gives 0.
    return static_cast<int32_t>(sign == '-' ? 0u - v : v);
}

char* JXStr::fromInt(int32_t v) {
    // The longest result, "-2147483648", needs 11 characters and a terminator.
    char* out = static_cast<char*>(std::malloc(14));
    if (!out) return nullptr;
    char digits[12];
    int n = 0;
    // The magnitude is taken as unsigned because that of the smallest int32_t does not fit in an
    // int32_t.
    uint32_t u = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    // Digits come out lowest first, 305 as 5, 0, 3, and are copied back in reverse. Testing at the
    // end makes 0 yield one digit.
    do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    int k = 0;
    if (v < 0) out[k++] = '-';
    while (n) out[k++] = digits[--n];
    out[k] = 0;
    return out;
}

char* JXStr::fromHex(uint32_t v) {
    char* out = static_cast<char*>(std::malloc(12));
    if (!out) return nullptr;
    // Four bits per digit, so 32 bits need at most eight.
    char digits[8];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[v & 15];
        v >>= 4;
    } while (v);
    int k = 0;
    while (n) out[k++] = digits[--n];
    out[k] = 0;
    return out;
}

// ---- JXText --------------------------------------------------------------------------------------
int32_t JXText::slen(const char* s) { return static_cast<int32_t>(lengthOf(s)); }

Ref<ByteBuffer> JXText::dup(const char* s, int32_t start, int32_t len) {
    // A null s forces the length to 0, and the pointer sum below is then skipped.
    if (len < 0 || !s) len = 0;
    if (start < 0) start = 0;
    return ByteBuffer::withBytes(len ? s + start : nullptr, static_cast<uint32_t>(len));
}

namespace {
template <class F>
Ref<ByteBuffer> mapped(const char* s, F f) {
    const size_t n = lengthOf(s);
    Ref<ByteBuffer> b = ByteBuffer::withSize(static_cast<uint32_t>(n));
    if (!b) return b;
    // Bytes pass through as unsigned, and lower and upper change ASCII letters only, so multi-byte
    // UTF-8 text survives case mapping intact.
    for (size_t i = 0; i < n; ++i) b->bytes()[i] = f(static_cast<uint8_t>(s[i]));
    return b;
}

// A null set contains nothing, so tokenize with one returns a non-empty string as a single token.
bool inSet(const CharacterSet* cs, char c) { return cs && cs->contains(static_cast<uint8_t>(c)); }
}  // namespace

Ref<ByteBuffer> JXText::toLower(const char* s) { return mapped(s, [](uint8_t c) { return lower(c); }); }
Ref<ByteBuffer> JXText::toUpper(const char* s) { return mapped(s, [](uint8_t c) { return upper(c); }); }

Ref<ByteBuffer> JXText::replaceChar(const char* s, char from, char to) {
    // Both sides are compared as uint8_t; where char is signed, a from of 0xE9 would otherwise be
    // -23 and never equal 233.
    return mapped(s, [&](uint8_t c) { return c == uint8_t(from) ? uint8_t(to) : c; });
}

Ref<ByteBuffer> JXText::trim(const char* s, const CharacterSet* cs) {
    const int32_t n = slen(s);
    // For "  ab " with spaces in the set, i stops at 2 and end at 4, so two bytes are copied. The
    // second scan stops at i, so a string made up wholly of set bytes gives an empty result.
    int32_t i = 0, end = n;
    while (i < n && inSet(cs, s[i])) ++i;
    while (end > i && inSet(cs, s[end - 1])) --end;
    return dup(s, i, end - i);
}

Ref<ByteBuffer> JXText::trimWhitespace(const char* s) {
    Ref<CharacterSet> ws = CharacterSet::withCString(" \t\n\r\v\f");
    return trim(s, ws);
}

void JXText::addPart(Array* out, const char* s, int32_t start, int32_t len) {
    if (!out) return;
    Ref<JXStrItem> item = make<JXStrItem>();
    item->setBuffer(dup(s, start, len));
    out->add(item);
}

Ref<Array> JXText::split(const char* s, char delim) {
    Ref<Array> parts = make<Array>();
    const int32_t n = slen(s);
    int32_t start = 0;
    // Running up to and including n closes the last piece: "a,,b" gives "a", "" and "b", and an
    // empty string one empty piece. Testing i == n first also keeps a null s from being read.
    for (int32_t i = 0; i <= n; ++i) {
        if (i == n || s[i] == delim) {
            addPart(parts, s, start, i - start);
            start = i + 1;
        }
    }
    return parts;
}

Ref<Array> JXText::tokenize(const char* s, const CharacterSet* sep) {
    Ref<Array> parts = make<Array>();
    const int32_t n = slen(s);
    int32_t start = -1;  // -1: no token open
    // The extra round at i == n acts as a separator and closes a token that reaches the end: " ab
    // c" gives ranges (1, 2) and (4, 1) as start and length.
    for (int32_t i = 0; i <= n; ++i) {
        if (i < n && !inSet(sep, s[i])) {
            if (start < 0) start = i;
        } else if (start >= 0) {
            addPart(parts, s, start, i - start);
            start = -1;
        }
    }
    return parts;
}

namespace {
// The text of element i; "" past the end or for an element that is no item.
// The array keeps the item alive, so the text stays valid after o is dropped.
const char* itemText(const Array* parts, uint32_t i) {
    if (!parts || i >= parts->count()) return "";
    Ref<Object> o = parts->get(i);
    const JXStrItem* item = jxCast<const JXStrItem>(o.get());
    return item ? item->s() : "";
}
}  // namespace

const char* JXText::partAt(const Array* parts, int32_t i) { return itemText(parts, static_cast<uint16_t>(i)); }

Ref<ByteBuffer> JXText::join(const Array* parts, const char* sep) {
    const uint32_t count = parts ? parts->count() : 0;
    const size_t ns = lengthOf(sep);
    size_t total = 0;
    // The separator is counted for each element but the first. Both passes read through itemText,
    // so the size matches what is copied; an element that is no item adds no text but keeps its
    // separator.
    for (uint32_t i = 0; i < count; ++i) total += std::strlen(itemText(parts, i)) + (i ? ns : 0);
    if (total > 0xFFFFFFFEu) return nullptr;
    Ref<ByteBuffer> b = ByteBuffer::withSize(static_cast<uint32_t>(total));
    if (!b) return b;
    char* p = b->mutableCString();
    for (uint32_t i = 0; i < count; ++i) {
        // Testing ns keeps a null separator away from memcpy.
        if (i && ns) {
            std::memcpy(p, sep, ns);
            p += ns;
        }
        const char* t = itemText(parts, i);
        const size_t nt = std::strlen(t);
        std::memcpy(p, t, nt);
        p += nt;
    }
    return b;
}

bool JXText::hasPrefix(const char* s, const char* p) {
    const size_t ns = lengthOf(s), np = lengthOf(p);
    // The zero-length test comes before memcmp, so a null p, which counts as empty, is never read
    // and matches any s.
    return np <= ns && (np == 0 || std::memcmp(s, p, np) == 0);
}

bool JXText::hasSuffix(const char* s, const char* suf) {
    const size_t ns = lengthOf(s), nf = lengthOf(suf);
    // For "a.png" and "png" the comparison starts at 5 - 3 = 2. The length test must come first,
    // or the start could lie before s.
    return nf <= ns && (nf == 0 || std::memcmp(s + ns - nf, suf, nf) == 0);
}

bool JXText::contains(const char* hay, const char* needle) {
    const size_t nh = lengthOf(hay), nn = lengthOf(needle);
    if (nn == 0) return true;
    // Written as a sum because nh - nn would wrap around in size_t when the needle is longer than
    // the text.
    for (size_t i = 0; i + nn <= nh; ++i) {
        if (std::memcmp(hay + i, needle, nn) == 0) return true;
    }
    return false;
}
