// String storage, characters, comparison, search, editing and paths.
//
// Sections: construction · storage · appending · comparison · characters ·
// search · substrings · editing · derived strings · splitting and joining ·
// paths.
#include "foundation/String.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/Array.h"
#include "foundation/CharacterSet.h"

// Text is kept as a byte buffer with a 32-bit length, held zero-terminated so that it can be
// handed out as a C string. A string starts without a buffer, and bytes_ stays null until
// something needs storage, which is why readers test the length before touching it. Growth goes
// through _reserve, reached from _appendGrowing, _splice and replaceOccurrences; it may replace
// the buffer, so a pointer from cString holds just until the next change. Positions are byte
// offsets unless the name says chars, and the character methods rest on _decodeLenAt for what
// counts as a well-formed sequence. The path methods find the last component by scanning back over
// separators, while normalizedPath and pathComponents work on the ranges splitPath cuts.
JX_DEFINE_CLASS(String, Object, {Protocol::Comparable, JX_OP_EQUALS | JX_OP_COMPARE},
                {Protocol::Copying, JX_OP_COPY})

// ---- construction -------------------------------------------------------------------
uint32_t String::_cstringLen(const char* s) { return s ? static_cast<uint32_t>(std::strlen(s)) : 0; }

// The allocation is one byte longer than n for the terminator, which neither length_ nor capacity_
// counts. Zero bytes inside the input are kept, since the length is given and not measured.
Ref<String> String::withBytes(const void* bytes, uint32_t n) {
    Ref<String> s = make<String>();
    s->bytes_ = static_cast<uint8_t*>(std::malloc(size_t(n) + 1));
    if (!s->bytes_) return s;  // a failed allocation answers the empty string, as a failed append appends nothing
    if (n) std::memcpy(s->bytes_, bytes, n);
    s->bytes_[n] = 0;
    s->length_ = s->capacity_ = n;
    return s;
}

Ref<String> String::withCString(const char* s) { return withBytes(s, _cstringLen(s)); }

// Copies through the C string, so the length is measured again and the copy ends at the first zero
// byte. copy, copyString, description, appending and the case conversions inherit this; withBytes
// takes the full length instead. Null gives an empty string.
Ref<String> String::withString(const String* other) {
    return other ? withCString(other->cString()) : make<String>();
}

Ref<String> String::withChar(uint32_t codePoint) {
    Ref<String> s = make<String>();
    s->appendChar(codePoint);
    return s;
}

// Converts input to UTF-8 and puts U+FFFD where it cannot be decoded. An encoding value other than
// UTF8, ASCII, Latin1 and UTF16LE is read as big-endian 16-bit units. A leading byte order mark is
// not stripped but appended as a character.
Ref<String> String::withEncodedBytes(const void* data, uint32_t n, uint8_t encoding) {
    const uint8_t* b = static_cast<const uint8_t*>(data);
    Ref<String> s = make<String>();
    switch (encoding) {
    case UTF8: {
        Ref<String> raw = withBytes(b, n);
        return raw->sanitizedUtf8();
    }
    case ASCII:
        for (uint32_t i = 0; i < n; ++i) s->appendChar(b[i] < 0x80 ? b[i] : 0xFFFD);
        return s;
    case Latin1:
        // Latin-1 bytes equal their code points, so appendChar does the whole conversion: 0xE9
        // becomes the two bytes C3 A9.
        for (uint32_t i = 0; i < n; ++i) s->appendChar(b[i]);
        return s;
    default: {
        const bool le = encoding == UTF16LE;
        auto unit = [&](uint32_t i) -> uint32_t {
            return le ? uint32_t(b[i]) | uint32_t(b[i + 1]) << 8 : uint32_t(b[i]) << 8 | b[i + 1];
        };
        uint32_t i = 0;
        // i never passes n, so the unsigned n - i cannot wrap; testing i + 2 <= n could wrap for
        // lengths near 2^32.
        while (n - i >= 2) {
            uint32_t u = unit(i);
            i += 2;
            if (u >= 0xD800 && u <= 0xDBFF) {
                if (n - i >= 2) {
                    uint32_t v = unit(i);
                    if (v >= 0xDC00 && v <= 0xDFFF) {
                        // Each half of a pair carries ten bits above 0x10000. For D83D DE00:
                        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                        s->appendChar(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                        i += 2;
                        continue;
                    }
                }
                // A high surrogate without its low half is replaced alone. The unit after it has
                // not been consumed and is decoded in the next round, so a valid character there
                // survives.
                s->appendChar(0xFFFD);
            } else if (u >= 0xDC00 && u <= 0xDFFF) {
                s->appendChar(0xFFFD);
            } else {
                s->appendChar(u);
            }
        }
        // An odd byte count leaves one byte that forms no unit; it becomes a single U+FFFD.
        if (i < n) s->appendChar(0xFFFD);
        return s;
    }
    }
}

// Resets the pointer as well as freeing it, so that the free in the destructor gets null if it
// runs afterwards.
void String::dealloc() {
    std::free(bytes_);
    bytes_ = nullptr;
    length_ = capacity_ = 0;
}

// Also frees the buffer of a string that never went through a release (one
// living on the stack or inside another object).
String::~String() { std::free(bytes_); }

// ---- storage ------------------------------------------------------------------------
const uint8_t* String::_bytesAt(uint32_t index) const {
    return reinterpret_cast<const uint8_t*>(cString()) + index;
}

// For writing in place within the existing text. It neither grows the buffer nor changes length_,
// so the caller has to have made room for the index beforehand.
uint8_t* String::_mutableBytesAt(uint32_t index) {
    if (!bytes_) {
        // A string without a buffer gets a one-byte one; capacity stays 0.
        bytes_ = static_cast<uint8_t*>(std::malloc(1));
        bytes_[0] = 0;
        capacity_ = 0;
    }
    return bytes_ + index;
}

const char* String::cString() const {
    // A const read never writes: a string without a buffer answers a shared
    // empty one, so several threads may read one string that nobody changes.
    static const char kEmpty[1] = {0};
    return bytes_ ? reinterpret_cast<const char*>(bytes_) : kEmpty;
}

// The result is a separate malloc block that the caller owns and releases with free. Zero bytes
// inside the text are copied too, so strlen of the result can be less than the length.
char* String::copyCString() const {
    char* out = static_cast<char*>(std::malloc(size_t(length_) + 1));
    if (length_) std::memcpy(out, bytes_, length_);
    out[length_] = 0;
    return out;
}

// Copies at most max bytes and returns how many. No terminator is written, and a cut at max can
// fall in the middle of a multi-byte character.
uint32_t String::getBytes(void* destination, uint32_t max) const {
    if (!destination) return 0;
    uint32_t n = length_ < max ? length_ : max;
    if (n) std::memcpy(destination, bytes_, n);
    return n;
}

// Makes room for n text bytes plus the terminator, leaving length_ and the text as they are.
// Without a buffer it allocates even for n = 0, which callers rely on when they write
// bytes_[length_] afterwards.
void String::_reserve(uint32_t n) {
    if (bytes_ && n <= capacity_) return;
    // Doubling keeps the cost of many small appends proportional to the text: from capacity 16 a
    // request for 40 goes through 32 to 64.
    uint32_t c = capacity_ ? capacity_ : 16;
    while (c < n) {
        uint32_t d = c * 2;
        // The doubled value wrapped past 32 bits (0x80000000 * 2 is 0), so the exact size is
        // taken; without this the loop would not end.
        if (d <= c) { c = n; break; }
        c = d;
    }
    auto* nb = static_cast<uint8_t*>(std::malloc(size_t(c) + 1));
    if (length_) std::memcpy(nb, bytes_, length_);
    nb[length_] = 0;
    // Freed only after the text has been copied over. Pointers into the old buffer are dead from
    // here on, which is why _appendGrowing and _splice deal with sources inside it first.
    std::free(bytes_);
    bytes_ = nb;
    capacity_ = c;
}

Ref<Object> String::copy() const { return withString(this); }
Ref<String> String::copyString() const { return withString(this); }
Ref<String> String::description() const { return withString(this); }

// ---- appending ----------------------------------------------------------------------
void String::_appendByteGrowing(uint8_t byte) { _appendGrowing(&byte, 1); }

void String::_appendGrowing(const void* bytes, uint32_t n) {
    // A length past 2^32 - 1 bytes cannot be represented: nothing is appended.
    if (!n || n > 0xFFFFFFFFu - length_) return;
    const uint8_t* src = static_cast<const uint8_t*>(bytes);
    // A source inside this string's buffer (appending a string to itself)
    // must survive the buffer being replaced by _reserve.
    if (bytes_ && src >= bytes_ && src <= bytes_ + capacity_) {
        // The offset is kept because the address changes with the buffer: it is still right after
        // _reserve has moved the text, while src would point into freed memory.
        size_t offset = size_t(src - bytes_);
        _reserve(length_ + n);
        src = bytes_ + offset;
    } else {
        _reserve(length_ + n);
    }
    std::memmove(bytes_ + length_, src, n);
    length_ += n;
    bytes_[length_] = 0;
}

void String::appendCString(const char* s) { if (s) appendBytes(s, _cstringLen(s)); }


// Encodes one code point as one to four UTF-8 bytes. Surrogates and values above 0x10FFFF have no
// UTF-8 form and are written as U+FFFD, so what this appends is well formed. Example: 0x20AC falls
// in the three-byte range and gives E2 82 AC.
void String::appendChar(uint32_t v) {
    if ((v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) v = 0xFFFD;
    if (v < 0x80) {
        appendByte(uint8_t(v));
    } else if (v < 0x800) {
        appendByte(uint8_t(0xC0 | (v >> 6)));
        appendByte(uint8_t(0x80 | (v & 0x3F)));
    } else if (v < 0x10000) {
        appendByte(uint8_t(0xE0 | (v >> 12)));
        appendByte(uint8_t(0x80 | ((v >> 6) & 0x3F)));
        appendByte(uint8_t(0x80 | (v & 0x3F)));
    } else {
        appendByte(uint8_t(0xF0 | (v >> 18)));
        appendByte(uint8_t(0x80 | ((v >> 12) & 0x3F)));
        appendByte(uint8_t(0x80 | ((v >> 6) & 0x3F)));
        appendByte(uint8_t(0x80 | (v & 0x3F)));
    }
}

void String::clear() { _truncateTo(0); }

// Shortens only; an n at or past the length changes nothing. A length above n means there is a
// buffer, so the write needs no null test. The capacity is kept for reuse, and the cut is not
// moved to a character boundary.
void String::_truncateTo(uint32_t n) {
    if (n < length_) {
        length_ = n;
        bytes_[n] = 0;
    }
}

void String::setCString(const char* s) {
    clear();
    appendCString(s);
}

void String::setTo(const String* other) {
    // Without this test clear() would empty the source before it is appended.
    if (other == this) return;
    clear();
    append(other);
}

// ---- comparison ---------------------------------------------------------------------
bool String::equals(const String* other) const {
    // Compares bytes, zero bytes included, with no Unicode normalization. The length test comes
    // first because an empty string may have no buffer to give memcmp. other must not be null; the
    // Object overload below checks that through its cast.
    return length_ == other->length_ && (length_ == 0 || std::memcmp(bytes_, other->bytes_, length_) == 0);
}

bool String::equals(const Object* other) const {
    const String* s = jxCast<const String>(other);
    return s && equals(s);
}

// Null equals nothing, not even the empty string. A string holding a zero byte equals no C string,
// because strlen stops before that byte and the lengths or contents differ.
bool String::equalsCString(const char* s) const {
    uint32_t n = s ? _cstringLen(s) : 0;
    return s && n == length_ && (n == 0 || std::memcmp(bytes_, s, n) == 0);
}

// Orders by unsigned bytes, then the shorter string first, so "ab" comes before "abc". For valid
// UTF-8 this is also code point order.
int8_t String::compare(const String* other) const {
    uint32_t n = length_ < other->length_ ? length_ : other->length_;
    int c = n ? std::memcmp(bytes_, other->bytes_, n) : 0;  // memcmp compares unsigned bytes
    if (c) return c < 0 ? -1 : 1;
    if (length_ == other->length_) return 0;
    return length_ < other->length_ ? -1 : 1;
}

// Answers 0 for an object that is not a String, so a 0 from this overload does not prove equality;
// equals answers false there.
int8_t String::compare(const Object* other) const {
    const String* s = jxCast<const String>(other);
    return s ? compare(s) : 0;
}

namespace {
// Changes ASCII letters alone. Bytes from 0x80 up pass through, so the bytes of multi-byte UTF-8
// characters stay intact, and the result does not depend on the locale.
uint8_t asciiLower(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }
uint8_t asciiUpper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }
}  // namespace

// Compares the lower-cased copies of both strings, without making them.
int8_t String::caseInsensitiveCompare(const String* other) const {
    if (!other) return 0;
    uint32_t la = jxTextLength(bytes_, length_), lb = jxTextLength(other->bytes_, other->length_);
    uint32_t n = la < lb ? la : lb;
    for (uint32_t i = 0; i < n; ++i) {
        // Folding to lower case decides where the characters between 'Z' and 'a' sort: '_' (0x5F)
        // comes before 'B', folded to 0x62, though compare puts it after 'B' (0x42).
        uint8_t a = asciiLower(bytes_[i]), b = asciiLower(other->bytes_[i]);
        if (a != b) return a < b ? -1 : 1;
    }
    if (la == lb) return 0;
    return la < lb ? -1 : 1;
}

bool String::equalsIgnoringCase(const String* other) const { return caseInsensitiveCompare(other) == 0; }

// Mixes in each byte up to length_ and lets the product wrap at 32 bits. It covers the same bytes
// equals compares, so equal strings have equal hashes; a change to one must keep that true for the
// other.
uint32_t String::hash() const {
    uint32_t h = 0x811C9DC5u;
    for (uint32_t i = 0; i < length_; ++i) h = (h ^ bytes_[i]) * 16777619u;
    return h;
}

// ---- characters -------------------------------------------------------------------
uint32_t String::_decodeLenAt(uint32_t i) const {
    if (i >= length_) return 0;
    uint8_t b = bytes_[i];
    if (b < 0x80) return 1;
    uint32_t k, v, min;
    // k is the number of continuation bytes, v the payload bits of the lead byte and min the
    // smallest value that needs this length. C0 and C1 are left out because they could only begin
    // overlong forms of ASCII.
    if (b >= 0xC2 && b <= 0xDF) { k = 1; v = b & 0x1F; min = 0x80; }
    else if (b >= 0xE0 && b <= 0xEF) { k = 2; v = b & 0x0F; min = 0x800; }
    else if (b >= 0xF0 && b <= 0xF4) { k = 3; v = b & 0x07; min = 0x10000; }
    else return 0;
    // The last byte needed is at i + k, so it has to lie below the length. The 64-bit sum cannot
    // wrap.
    if (uint64_t(i) + k >= length_) return 0;
    for (uint32_t j = 1; j <= k; ++j) {
        uint8_t c = bytes_[i + j];
        if ((c & 0xC0) != 0x80) return 0;
        v = (v << 6) | (c & 0x3F);
    }
    // Refuses overlong forms, surrogates and values past the Unicode range. E0 80 80 decodes to 0,
    // below min 0x800, so it gives 0; E2 82 AC decodes to 0x20AC and gives 3.
    if (v < min || (v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) return 0;
    return k + 1;
}

// A malformed byte counts as one byte long, so a loop that steps by this value moves forward on
// any input.
uint32_t String::charByteLength(uint32_t index) const {
    uint32_t k = _decodeLenAt(index);
    return k ? k : 1;
}

// Decodes without checking again, since _decodeLenAt has already accepted the sequence. Malformed
// input and a real U+FFFD both answer 0xFFFD; charByteLength tells them apart, with 1 for the
// first and 3 for the second.
uint32_t String::charAtByte(uint32_t i) const {
    uint32_t k = _decodeLenAt(i);
    if (k == 0) return 0xFFFD;
    uint8_t b = bytes_[i];
    if (k == 1) return b;
    uint32_t v = b & (k == 2 ? 0x1F : k == 3 ? 0x0F : 0x07);
    for (uint32_t j = 1; j < k; ++j) v = (v << 6) | (bytes_[i + j] & 0x3F);
    return v;
}

// Tests the bit pattern alone, not whether the sequence is valid. The end of the text and anything
// beyond it count as boundaries.
bool String::isCharBoundary(uint32_t index) const {
    return index >= length_ || (bytes_[index] & 0xC0) != 0x80;
}

uint32_t String::nextCharByte(uint32_t index) const {
    if (index >= length_) return length_;
    uint32_t n = index + charByteLength(index);
    return n < length_ ? n : length_;
}

// Steps back over continuation bytes to the nearest byte that is not one, or to 0. In malformed
// text it can therefore pass several stray bytes that nextCharByte visits one at a time.
uint32_t String::prevCharByte(uint32_t index) const {
    if (index == 0) return 0;
    uint32_t p = index - 1;
    while (p > 0 && !isCharBoundary(p)) --p;
    return p;
}

// Counts the bytes that begin a character, without decoding. For valid UTF-8 this equals the
// number of nextCharByte steps; a stray continuation byte adds nothing here but takes a step
// there.
uint32_t String::charCount() const {
    uint32_t n = 0;
    for (uint32_t i = 0; i < length_; ++i)
        if ((bytes_[i] & 0xC0) != 0x80) ++n;
    return n;
}

// Walks from the start, so the cost grows with k. Code that visits many characters should keep a
// byte index and use nextCharByte instead of calling charAt in a loop. A k past the end gives the
// length.
uint32_t String::byteIndexOfChar(uint32_t k) const {
    uint32_t p = 0;
    for (uint32_t i = 0; i < k && p < length_; ++i) p = nextCharByte(p);
    return p;
}

uint32_t String::charAt(uint32_t k) const {
    uint32_t p = byteIndexOfChar(k);
    return p < length_ ? charAtByte(p) : 0xFFFD;
}

Ref<String> String::substringChars(uint32_t start, uint32_t count) const {
    uint32_t from = byteIndexOfChar(start), to = from;
    for (uint32_t i = 0; i < count && to < length_; ++i) to = nextCharByte(to);
    return substringBytes(from, to - from);
}

bool String::isValidUtf8() const {
    for (uint32_t i = 0; i < length_;) {
        uint32_t k = _decodeLenAt(i);
        if (!k) return false;
        i += k;
    }
    return true;
}

Ref<String> String::sanitizedUtf8() const { return sanitizedUtf8(false, nullptr); }

// Copies the text with each malformed piece replaced by U+FFFD, and zero bytes as well if zeros is
// set. If map is given it must hold length_ + 1 entries and receives, for each source byte and for
// the end, its offset in the result. For 61 FF 62 the result has 5 bytes and the map is 0, 1, 4,
// 5.
Ref<String> String::sanitizedUtf8(bool zeros, int32_t* map) const {
    Ref<String> out = make<String>();
    // A first guess, not a bound: one bad byte turns into three, and the appends grow the buffer
    // further if needed.
    out->_reserve(length_);
    for (uint32_t i = 0; i < length_;) {
        uint32_t k = _decodeLenAt(i);
        if (k && !(zeros && bytes_[i] == 0)) {
            if (map)
                for (uint32_t j = 0; j < k; ++j) map[i + j] = int32_t(out->length_ + j);
            out->appendBytes(bytes_ + i, k);
            i += k;
            continue;
        }
        const uint32_t at = i;
        uint8_t b = bytes_[i];
        // The lead byte says how many continuation bytes may belong to the broken sequence. Those
        // present are swallowed with it, so E2 82 followed by 'x' gives one U+FFFD and then 'x'.
        uint32_t more = (b >= 0xC2 && b <= 0xDF) ? 1 : (b >= 0xE0 && b <= 0xEF) ? 2 : (b >= 0xF0 && b <= 0xF4) ? 3 : 0;
        ++i;
        while (more-- && i < length_ && (bytes_[i] & 0xC0) == 0x80) ++i;
        if (map)
            for (uint32_t j = at; j < i; ++j) map[j] = int32_t(out->length_);
        out->appendChar(0xFFFD);
    }
    if (map) map[length_] = int32_t(out->length_);
    return out;
}

// ---- search ---------------------------------------------------------------------------
uint32_t String::indexOfByte(uint8_t b) const {
    const void* p = length_ ? std::memchr(bytes_, b, length_) : nullptr;
    return p ? uint32_t(static_cast<const uint8_t*>(p) - bytes_) : notFound();
}

uint32_t String::lastIndexOfByte(uint8_t b) const {
    // The test happens before the decrement, so i runs from length_ - 1 down to 0 and an empty
    // string never enters the body.
    for (uint32_t i = length_; i-- > 0;)
        if (bytes_[i] == b) return i;
    return notFound();
}

bool String::_matchesAt(uint32_t position, const String* target) const {
    if (!target || uint64_t(position) + target->length_ > length_) return false;
    return target->length_ == 0 || std::memcmp(bytes_ + position, target->bytes_, target->length_) == 0;
}

// An empty target is found at from itself, including from equal to the length; a from beyond the
// length finds nothing. The result counts from the start of the string, not from from.
uint32_t String::byteIndexOf(const String* target, uint32_t from) const {
    if (!target || from > length_) return notFound();
    uint32_t t = target->length_;
    if (t == 0) return from;
    if (uint64_t(from) + t > length_) return notFound();
    // Find the first byte with memchr, then compare the rest.
    const uint8_t first = target->bytes_[0];
    const uint8_t* p = bytes_ + from;
    // The last position where the target still fits. Searching no further keeps the memcmp below
    // inside the text: for "aab" in "aaab" it is 1, and the match is found there after position 0
    // fails.
    const uint8_t* last = bytes_ + (length_ - t);
    while (p <= last) {
        p = static_cast<const uint8_t*>(std::memchr(p, first, size_t(last - p) + 1));
        if (!p) break;
        if (std::memcmp(p + 1, target->bytes_ + 1, t - 1) == 0) return uint32_t(p - bytes_);
        ++p;
    }
    return notFound();
}

bool String::contains(const String* target) const { return byteIndexOf(target, 0) != notFound(); }

bool String::hasPrefix(const String* s) const {
    if (!s || s->length_ > length_) return false;
    return s->length_ == 0 || std::memcmp(bytes_, s->bytes_, s->length_) == 0;
}

bool String::hasSuffix(const String* s) const {
    if (!s || s->length_ > length_) return false;
    return s->length_ == 0 || std::memcmp(bytes_ + length_ - s->length_, s->bytes_, s->length_) == 0;
}

uint32_t String::byteIndexOfSet(const CharacterSet* set) const {
    if (!set) return notFound();
    for (uint32_t i = 0; i < length_; ++i)
        if (set->contains(bytes_[i])) return i;
    return notFound();
}

uint32_t String::lastByteIndexOfSet(const CharacterSet* set) const {
    if (!set) return notFound();
    for (uint32_t i = length_; i-- > 0;)
        if (set->contains(bytes_[i])) return i;
    return notFound();
}

bool String::containsByteFromSet(const CharacterSet* set) const { return byteIndexOfSet(set) != notFound(); }

// ---- substrings -------------------------------------------------------------------------
Ref<String> String::substringBytes(uint32_t start, uint32_t count) const {
    if (start >= length_) return make<String>();
    uint32_t n = length_ - start < count ? length_ - start : count;
    return withBytes(bytes_ + start, n);
}

// Relies on notFound() being at least as large as what is left, so that substringBytes cuts the
// count down to the rest of the text.
Ref<String> String::substringFromByte(uint32_t start) const { return substringBytes(start, notFound()); }
Ref<String> String::substringToByte(uint32_t count) const { return substringBytes(0, count); }

// ---- editing ------------------------------------------------------------------------------
void String::_splice(uint32_t p, uint32_t d, const void* source, uint32_t n) {
    uint32_t L = length_;
    if (p > L) p = L;
    if (d > L - p) d = L - p;
    if (n > d && n - d > 0xFFFFFFFFu - L) return;  // the result would not fit a u32 length
    uint32_t newLength = L - d + n;
    // A source inside this buffer would not survive _reserve or the move:
    // take a copy first.
    std::vector<uint8_t> copy;
    const uint8_t* src = static_cast<const uint8_t*>(source);
    if (n && bytes_ && src >= bytes_ && src <= bytes_ + capacity_) {
        copy.assign(src, src + n);
        src = copy.data();
    }
    _reserve(newLength);
    // The tail moves before the new bytes are written, otherwise a longer insert would overwrite
    // it; the ranges can overlap, hence memmove. Replacing 3 bytes at 1 of "hello" with "a" moves
    // the "o" from 4 to 2 and gives "hao".
    if (n != d) std::memmove(bytes_ + p + n, bytes_ + p + d, L - p - d);
    if (n) std::memcpy(bytes_ + p, src, n);
    length_ = newLength;
    bytes_[length_] = 0;
}

void String::insertAtByte(uint32_t position, const String* other) {
    if (!other || !other->length_) return;
    _splice(position, 0, other->bytes_, other->length_);
}

void String::insertCStringAtByte(uint32_t position, const char* s) { _splice(position, 0, s, _cstringLen(s)); }
void String::insertByte(uint32_t position, uint8_t b) { _splice(position, 0, &b, 1); }
void String::deleteByteRange(uint32_t position, uint32_t count) { _splice(position, count, nullptr, 0); }

void String::replaceByteRange(uint32_t position, uint32_t count, const String* other) {
    if (!other) _splice(position, count, nullptr, 0);
    else _splice(position, count, other->bytes_, other->length_);
}

// Replaces in place and returns the number of matches. 0 means nothing changed: no match, an empty
// target, or a result too long for 32 bits. A null replacement deletes the matches.
uint32_t String::replaceOccurrences(const String* target, const String* replacement) {
    if (!target || target->length_ == 0 || target->length_ > length_) return 0;
    Ref<String> targetCopy, replacementCopy;
    if (target == this) target = targetCopy = withBytes(bytes_, length_);
    // rb below would otherwise point into the buffer that is being rewritten, or that _reserve
    // frees.
    if (replacement == this) replacement = replacementCopy = withBytes(bytes_, length_);
    const uint32_t t = target->length_, r = replacement ? replacement->length_ : 0;
    const uint8_t* rb = replacement ? replacement->bytes_ : nullptr;
    // Matches left to right, none overlapping and none inside inserted text.
    // Each byte then moves once (moving the tail once per match is quadratic):
    // forwards when the text shrinks, backwards from the end when it grows.
    std::vector<uint32_t> at;
    for (uint32_t p = byteIndexOf(target, 0); p != notFound(); p = byteIndexOf(target, p + t)) at.push_back(p);
    if (at.empty()) return 0;
    const uint64_t n = at.size();
    const uint64_t newLength = uint64_t(length_) - n * t + n * r;
    if (newLength > 0xFFFFFFFFu) return 0;  // refused whole, like any growth past a 32-bit length
    if (r <= t) {
        // w is the write position and never overtakes the text still to be read, because r <= t.
        // For "a--b--c" with "--" to "+", the matches are 1 and 4; "b" moves to 2, "c" to 4, and w
        // ends at 5, the new length.
        uint32_t w = at[0];
        for (size_t k = 0; k < at.size(); ++k) {
            if (r) std::memcpy(bytes_ + w, rb, r);
            w += r;
            uint32_t from = at[k] + t, to = k + 1 < at.size() ? at[k + 1] : length_;
            std::memmove(bytes_ + w, bytes_ + from, to - from);
            w += to - from;
        }
    } else {
        _reserve(uint32_t(newLength));
        // Working back from the new end keeps unread text from being overwritten. For "a,b,c" with
        // "," to ", ", the length goes from 5 to 7: "c" moves to 6, "b" to 3, and w stops at 1,
        // the first match, so the text before it need not move.
        uint32_t end = length_, w = uint32_t(newLength);
        for (size_t k = at.size(); k-- > 0;) {
            uint32_t from = at[k] + t;
            w -= end - from;
            std::memmove(bytes_ + w, bytes_ + from, end - from);
            w -= r;
            std::memcpy(bytes_ + w, rb, r);
            end = at[k];
        }
    }
    length_ = uint32_t(newLength);
    bytes_[length_] = 0;
    return uint32_t(n);
}

// ---- derived strings -------------------------------------------------------------------------
Ref<String> String::appending(const String* other) const {
    Ref<String> s = withString(this);
    s->append(other);
    return s;
}

// Builds a new string and leaves this one alone. The search resumes after each match in the
// source, so inserted text is not searched again.
Ref<String> String::replacing(const String* target, const String* replacement) const {
    if (!target || target->length_ == 0) return withString(this);
    Ref<String> out = make<String>();
    if (length_ == 0) return out;
    uint32_t t = target->length_;
    uint32_t c = 0;
    while (true) {
        uint32_t p = byteIndexOf(target, c);
        if (p == notFound()) {
            out->appendBytes(bytes_ + c, length_ - c);
            break;
        }
        out->appendBytes(bytes_ + c, p - c);
        out->append(replacement);
        c = p + t;
        // A match that ends the text leaves no tail to append.
        if (c >= length_) break;
    }
    return out;
}

Ref<String> String::uppercased() const {
    Ref<String> s = withString(this);
    for (uint32_t i = 0; i < s->length_; ++i) s->bytes_[i] = asciiUpper(s->bytes_[i]);
    return s;
}

Ref<String> String::lowercased() const {
    Ref<String> s = withString(this);
    for (uint32_t i = 0; i < s->length_; ++i) s->bytes_[i] = asciiLower(s->bytes_[i]);
    return s;
}

// Trims bytes, from the front and then from the back; the b > a test stops the second scan when
// everything was space, giving an empty string.
Ref<String> String::trimmed() const {
    uint32_t a = 0, b = length_;
    while (a < b && _isSpace(bytes_[a])) ++a;
    while (b > a && _isSpace(bytes_[b - 1])) --b;
    return substringBytes(a, b - a);
}

Ref<String> String::trimmed(const CharacterSet* set) const {
    if (!set) return withString(this);
    uint32_t a = 0, b = length_;
    while (a < b && set->contains(bytes_[a])) ++a;
    while (b > a && set->contains(bytes_[b - 1])) --b;
    return substringBytes(a, b - a);
}

Ref<CharacterSet> String::asCharacterSet() const {
    Ref<CharacterSet> set = make<CharacterSet>();
    if (bytes_) set->addCString(reinterpret_cast<const char*>(bytes_));
    return set;
}

// ---- splitting and joining ----------------------------------------------------------------
namespace {
template <class Cut>
Ref<Array> splitWhere(const uint8_t* b, uint32_t n, Cut cut) {
    Ref<Array> out = make<Array>();
    uint32_t start = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (!cut(b[i])) continue;
        out->add(String::withBytes(b + start, i - start));
        start = i + 1;
    }
    out->add(String::withBytes(b + start, n - start));
    return out;
}
}  // namespace

Ref<Array> String::splitOnByte(uint8_t sep) const {
    return splitWhere(bytes_, length_, [sep](uint8_t c) { return c == sep; });
}

Ref<Array> String::splitOnSet(const CharacterSet* set) const {
    if (!set) {
        Ref<Array> out = make<Array>();
        out->add(withString(this));
        return out;
    }
    return splitWhere(bytes_, length_, [set](uint8_t c) { return set->contains(c); });
}

// Items that are not Strings are skipped together with their separator, so first tracks what was
// appended and not the index. The Ref holds the item while its text is read.
Ref<String> String::join(const Array* items, const String* separator) {
    Ref<String> out = make<String>();
    if (!items) return out;
    bool first = true;
    for (uint32_t i = 0, n = items->count(); i < n; ++i) {
        Ref<Object> o = items->get(i);
        const String* s = jxCast<const String>(o.get());
        if (!s) continue;
        if (!first) out->append(separator);
        out->append(s);
        first = false;
    }
    return out;
}

// ---- paths ---------------------------------------------------------------------------------
uint32_t String::_lastComponentEnd(PathRules rules) const {
    uint32_t e = length_;
    while (e > 0 && isPathSeparator(bytes_[e - 1], rules)) --e;
    return e;
}

uint32_t String::_lastComponentStart(uint32_t end, PathRules rules) const {
    if (end > length_) end = length_;
    for (uint32_t i = end; i > 0; --i)
        if (isPathSeparator(bytes_[i - 1], rules)) return i;
    return 0;
}

bool String::isAbsolutePath(PathRules rules) const {
    if (length_ == 0) return false;
    if (isPathSeparator(bytes_[0], rules)) return true;
    // Windows: a drive root such as "C:\" (any byte before the colon).
    return rules == PathRules::Windows && length_ >= 3 && bytes_[1] == ':' && isPathSeparator(bytes_[2], rules);
}

Ref<String> String::lastPathComponent(PathRules rules) const {
    uint32_t e = _lastComponentEnd(rules);
    if (e == 0) return withCString(length_ ? "/" : "");
    uint32_t s = _lastComponentStart(e, rules);
    return withBytes(bytes_ + s, e - s);
}

// Drops the last component and the whole run of separators before it: "/usr//lib/" gives "/usr".
// If only the root remains, the result is "/", as for "/usr"; a lone relative name gives an empty
// string.
Ref<String> String::deletingLastPathComponent(PathRules rules) const {
    uint32_t e = _lastComponentEnd(rules);
    if (e == 0) return withCString(length_ ? "/" : "");
    uint32_t s = _lastComponentStart(e, rules);
    uint32_t g = s;
    while (g > 0 && isPathSeparator(bytes_[g - 1], rules)) --g;
    if (g > 0) return withBytes(bytes_, g);
    return withCString(s > 0 ? "/" : "");
}

// Index of the dot that begins the extension, or notFound(). The search stays within the last
// component, so the dot in "a.d/file" does not count. For "archive.tar.gz" it is 11, which makes
// the extension "gz".
uint32_t String::_extensionDot(PathRules rules) const {
    uint32_t e = _lastComponentEnd(rules);
    if (e == 0) return notFound();
    uint32_t s = _lastComponentStart(e, rules);
    for (uint32_t i = e; i-- > s;) {
        if (bytes_[i] != '.') continue;
        // Only the last dot counts: not for ".profile" nor for "name.".
        return i == s || i == e - 1 ? notFound() : i;
    }
    return notFound();
}

Ref<String> String::pathExtension(PathRules rules) const {
    uint32_t dot = _extensionDot(rules);
    if (dot == notFound()) return make<String>();
    uint32_t e = _lastComponentEnd(rules);
    return withBytes(bytes_ + dot + 1, e - dot - 1);
}

// With an extension, the cut at the dot also removes trailing separators, so "a.txt/" becomes "a";
// without one the path is copied with its separators.
Ref<String> String::deletingPathExtension(PathRules rules) const {
    uint32_t dot = _extensionDot(rules);
    if (dot == notFound()) return withString(this);
    return withBytes(bytes_, dot);
}

Ref<String> String::appendingPathExtension(const String* extension, PathRules rules) const {
    Ref<String> s = withBytes(bytes_, _lastComponentEnd(rules));
    if (extension && extension->length_) {
        s->appendByte('.');
        s->append(extension);
    }
    return s;
}

// Joins with exactly one "/": separators ending this path and those around the component are
// removed first, so "a/" and "/b/" give "a/b". A null component, or one made of separators alone,
// adds nothing.
Ref<String> String::appendingPathComponent(const String* component, PathRules rules) const {
    Ref<String> base = withBytes(bytes_, _lastComponentEnd(rules));
    uint32_t a = 0, b = component ? component->length_ : 0;
    while (a < b && isPathSeparator(component->bytes_[a], rules)) ++a;
    while (b > a && isPathSeparator(component->bytes_[b - 1], rules)) --b;
    if (a == b) {
        // base is empty though the path was not, so the path was all separators; the root has to
        // be put back.
        if (base->length_ == 0 && length_ != 0) return withCString("/");
        return base;
    }
    // The same distinction for a real component: "/" with "b" gives "/b", while an empty path with
    // "b" gives the relative "b".
    if (base->length_ == 0) {
        Ref<String> s = withCString(length_ ? "/" : "");
        s->appendBytes(component->bytes_ + a, b - a);
        return s;
    }
    base->appendByte('/');  // the joining separator is "/" on every build
    base->appendBytes(component->bytes_ + a, b - a);
    return base;
}

namespace {

// The components of a path as byte ranges of the text: "/" first for a path
// that begins with a separator, then every maximal run of other bytes.
struct PathPart {
    const uint8_t* bytes;
    uint32_t length;
    bool is(const char* s) const { return std::strlen(s) == length && std::memcmp(bytes, s, length) == 0; }
};

// A leading run of separators yields one "/" part, and other runs yield nothing: "/a//b/" gives
// "/", "a" and "b".
std::vector<PathPart> splitPath(const uint8_t* b, uint32_t n, String::PathRules rules) {
    std::vector<PathPart> parts;
    static const uint8_t root[] = "/";
    if (n && String::isPathSeparator(b[0], rules)) parts.push_back({root, 1});
    for (uint32_t i = 0; i < n;) {
        if (String::isPathSeparator(b[i], rules)) {
            ++i;
            continue;
        }
        uint32_t j = i;
        while (j < n && !String::isPathSeparator(b[j], rules)) ++j;
        parts.push_back({b + i, j - i});
        i = j;
    }
    return parts;
}

// One step of pathWithComponents: the root stays "/", every other component is
// added by appendingPathComponent.
Ref<String> addPathElement(const String* result, const String* element, String::PathRules rules) {
    if (result->isEmpty() && element->isAbsolutePath(rules) && element->lastPathComponent(rules)->equalsCString("/"))
        return String::withCString("/");
    return result->appendingPathComponent(element, rules);
}

}  // namespace

Ref<Array> String::pathComponents(PathRules rules) const {
    Ref<Array> out = make<Array>();
    for (const PathPart& p : splitPath(bytes_, length_, rules)) out->add(withBytes(p.bytes, p.length));
    return out;
}

Ref<String> String::pathWithComponents(const Array* components, PathRules rules) {
    Ref<String> result = make<String>();
    if (!components) return result;
    for (uint32_t i = 0, n = components->count(); i < n; ++i) {
        Ref<Object> o = components->get(i);
        if (const String* element = jxCast<const String>(o.get())) result = addPathElement(result, element, rules);
    }
    return result;
}

// Resolves "." and ".." by text alone, without asking the file system, so symbolic links are not
// considered. Kept parts form a stack that a ".." pops: "/a/./b/../c" gives "/a/c". An empty path,
// "." or "a/.." gives an empty string.
Ref<String> String::normalizedPath(PathRules rules) const {
    const uint8_t* b = length_ ? bytes_ : reinterpret_cast<const uint8_t*>("");
    std::vector<PathPart> parts = splitPath(b, length_, rules);
    bool absolute = isAbsolutePath(rules);
    // The root of an absolute path: "/", or on Windows the drive ("C:") it
    // begins with.
    bool driveRoot = rules == PathRules::Windows && absolute && !isPathSeparator(b[0], rules);
    std::vector<PathPart> stack;
    for (const PathPart& p : parts) {
        if (p.is(".")) continue;
        if (p.is("..")) {
            // With one part left on an absolute path, that part is the root and must not be
            // popped.
            bool atRoot = absolute && stack.size() == 1 && (stack[0].is("/") || driveRoot);
            // A ".." already on the stack is not popped by the next one, so the relative "../../a"
            // keeps both; one that finds nothing to pop is pushed below.
            if (!stack.empty() && !stack.back().is("..") && !atRoot) {
                stack.pop_back();
                continue;
            }
            if (absolute && stack.size() < 2) continue;  // nothing goes above the root
        }
        stack.push_back(p);
    }
    Ref<String> result = make<String>();
    // The parts still point into this string's buffer, so each is copied into a string of its own
    // before it is joined on.
    for (const PathPart& p : stack) result = addPathElement(result, withBytes(p.bytes, p.length), rules);
    return result;
}
