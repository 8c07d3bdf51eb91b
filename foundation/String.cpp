// String storage, characters and comparison.
#include "foundation/String.h"

#include <cstdlib>
#include <cstring>

JX_DEFINE_CLASS(String, Object, {Protocol::Comparable, JX_OP_EQUALS | JX_OP_COMPARE},
                {Protocol::Copying, JX_OP_COPY})

// ---- construction -------------------------------------------------------------------
uint32_t String::_cstringLen(const char* s) { return static_cast<uint32_t>(std::strlen(s)); }

Ref<String> String::withBytes(const void* bytes, uint32_t n) {
    Ref<String> s = make<String>();
    s->bytes_ = static_cast<uint8_t*>(std::malloc(size_t(n) + 1));
    if (n) std::memcpy(s->bytes_, bytes, n);
    s->bytes_[n] = 0;
    s->length_ = s->capacity_ = n;
    return s;
}

Ref<String> String::withCString(const char* s) { return withBytes(s, _cstringLen(s)); }

Ref<String> String::withString(const String* other) {
    return other ? withCString(other->cString()) : make<String>();
}

Ref<String> String::withChar(uint32_t codePoint) {
    Ref<String> s = make<String>();
    s->appendChar(codePoint);
    return s;
}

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
        for (uint32_t i = 0; i < n; ++i) s->appendChar(b[i]);
        return s;
    default: {
        const bool le = encoding == UTF16LE;
        auto unit = [&](uint32_t i) -> uint32_t {
            return le ? uint32_t(b[i]) | uint32_t(b[i + 1]) << 8 : uint32_t(b[i]) << 8 | b[i + 1];
        };
        uint32_t i = 0;
        while (n - i >= 2) {
            uint32_t u = unit(i);
            i += 2;
            if (u >= 0xD800 && u <= 0xDBFF) {
                if (n - i >= 2) {
                    uint32_t v = unit(i);
                    if (v >= 0xDC00 && v <= 0xDFFF) {
                        s->appendChar(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                        i += 2;
                        continue;
                    }
                }
                s->appendChar(0xFFFD);
            } else if (u >= 0xDC00 && u <= 0xDFFF) {
                s->appendChar(0xFFFD);
            } else {
                s->appendChar(u);
            }
        }
        if (i < n) s->appendChar(0xFFFD);
        return s;
    }
    }
}

void String::dealloc() {
    std::free(bytes_);
    bytes_ = nullptr;
    length_ = capacity_ = 0;
}

// ---- storage ------------------------------------------------------------------------
const uint8_t* String::_bytesAt(uint32_t index) const {
    return reinterpret_cast<const uint8_t*>(cString()) + index;
}

uint8_t* String::_mutableBytesAt(uint32_t index) {
    cString();
    return bytes_ + index;
}

const char* String::cString() const {
    if (!bytes_) {
        // A string without a buffer gets a one-byte one; capacity stays 0.
        auto* self = const_cast<String*>(this);
        self->bytes_ = static_cast<uint8_t*>(std::malloc(1));
        self->bytes_[0] = 0;
        self->capacity_ = 0;
    }
    return reinterpret_cast<const char*>(bytes_);
}

char* String::copyCString() const {
    char* out = static_cast<char*>(std::malloc(size_t(length_) + 1));
    if (length_) std::memcpy(out, bytes_, length_);
    out[length_] = 0;
    return out;
}

uint32_t String::getBytes(void* destination, uint32_t max) const {
    if (!destination) return 0;
    uint32_t n = length_ < max ? length_ : max;
    if (n) std::memcpy(destination, bytes_, n);
    return n;
}

void String::_reserve(uint32_t n) {
    if (bytes_ && n <= capacity_) return;
    uint32_t c = capacity_ ? capacity_ : 16;
    while (c < n) {
        uint32_t d = c * 2;
        if (d <= c) { c = n; break; }
        c = d;
    }
    auto* nb = static_cast<uint8_t*>(std::malloc(size_t(c) + 1));
    if (length_) std::memcpy(nb, bytes_, length_);
    nb[length_] = 0;
    std::free(bytes_);
    bytes_ = nb;
    capacity_ = c;
}

Ref<Object> String::copy() const { return withString(this); }
Ref<String> String::copyString() const { return withString(this); }
Ref<String> String::description() const { return withString(this); }

// ---- appending ----------------------------------------------------------------------
void String::appendBytes(const void* bytes, uint32_t n) {
    if (!n) return;
    _reserve(length_ + n);
    std::memmove(bytes_ + length_, bytes, n);
    length_ += n;
    bytes_[length_] = 0;
}

void String::appendByte(uint8_t b) { appendBytes(&b, 1); }
void String::appendCString(const char* s) { if (s) appendBytes(s, _cstringLen(s)); }

void String::append(const String* other) {
    if (other && other->length_) appendBytes(other->bytes_, other->length_);
}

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
    if (other == this) return;
    clear();
    append(other);
}

// ---- comparison ---------------------------------------------------------------------
bool String::equals(const String* other) const {
    return length_ == other->length_ && (length_ == 0 || std::memcmp(bytes_, other->bytes_, length_) == 0);
}

bool String::equals(const Object* other) const {
    const String* s = jxCast<const String>(other);
    return s && equals(s);
}

bool String::equalsCString(const char* s) const {
    uint32_t n = s ? _cstringLen(s) : 0;
    return s && n == length_ && (n == 0 || std::memcmp(bytes_, s, n) == 0);
}

int8_t String::compare(const String* other) const {
    uint32_t n = length_ < other->length_ ? length_ : other->length_;
    int c = n ? std::memcmp(bytes_, other->bytes_, n) : 0;  // memcmp compares unsigned bytes
    if (c) return c < 0 ? -1 : 1;
    if (length_ == other->length_) return 0;
    return length_ < other->length_ ? -1 : 1;
}

int8_t String::compare(const Object* other) const {
    const String* s = jxCast<const String>(other);
    return s ? compare(s) : 0;
}

int8_t String::caseInsensitiveCompare(const String* other) const {
    if (!other) return 0;
    uint32_t n = length_ < other->length_ ? length_ : other->length_;
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t a = bytes_[i], b = other->bytes_[i];
        if (a >= 'A' && a <= 'Z') a += 32;
        if (b >= 'A' && b <= 'Z') b += 32;
        if (a != b) return a < b ? -1 : 1;
    }
    if (length_ == other->length_) return 0;
    return length_ < other->length_ ? -1 : 1;
}

bool String::equalsIgnoringCase(const String* other) const { return caseInsensitiveCompare(other) == 0; }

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
    if (b >= 0xC2 && b <= 0xDF) { k = 1; v = b & 0x1F; min = 0x80; }
    else if (b >= 0xE0 && b <= 0xEF) { k = 2; v = b & 0x0F; min = 0x800; }
    else if (b >= 0xF0 && b <= 0xF4) { k = 3; v = b & 0x07; min = 0x10000; }
    else return 0;
    if (uint64_t(i) + k >= length_) return 0;
    for (uint32_t j = 1; j <= k; ++j) {
        uint8_t c = bytes_[i + j];
        if ((c & 0xC0) != 0x80) return 0;
        v = (v << 6) | (c & 0x3F);
    }
    if (v < min || (v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) return 0;
    return k + 1;
}

uint32_t String::charByteLength(uint32_t index) const {
    uint32_t k = _decodeLenAt(index);
    return k ? k : 1;
}

uint32_t String::charAtByte(uint32_t i) const {
    uint32_t k = _decodeLenAt(i);
    if (k == 0) return 0xFFFD;
    uint8_t b = bytes_[i];
    if (k == 1) return b;
    uint32_t v = b & (k == 2 ? 0x1F : k == 3 ? 0x0F : 0x07);
    for (uint32_t j = 1; j < k; ++j) v = (v << 6) | (bytes_[i + j] & 0x3F);
    return v;
}

bool String::isCharBoundary(uint32_t index) const {
    return index >= length_ || (bytes_[index] & 0xC0) != 0x80;
}

uint32_t String::nextCharByte(uint32_t index) const {
    if (index >= length_) return length_;
    uint32_t n = index + charByteLength(index);
    return n < length_ ? n : length_;
}

uint32_t String::prevCharByte(uint32_t index) const {
    if (index == 0) return 0;
    uint32_t p = index - 1;
    while (p > 0 && !isCharBoundary(p)) --p;
    return p;
}

uint32_t String::charCount() const {
    uint32_t n = 0;
    for (uint32_t i = 0; i < length_; ++i)
        if ((bytes_[i] & 0xC0) != 0x80) ++n;
    return n;
}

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

Ref<String> String::sanitizedUtf8() const {
    Ref<String> out = make<String>();
    out->_reserve(length_);
    for (uint32_t i = 0; i < length_;) {
        uint32_t k = _decodeLenAt(i);
        if (k) {
            out->appendBytes(bytes_ + i, k);
            i += k;
            continue;
        }
        uint8_t b = bytes_[i];
        uint32_t more = (b >= 0xC2 && b <= 0xDF) ? 1 : (b >= 0xE0 && b <= 0xEF) ? 2 : (b >= 0xF0 && b <= 0xF4) ? 3 : 0;
        ++i;
        while (more-- && i < length_ && (bytes_[i] & 0xC0) == 0x80) ++i;
        out->appendChar(0xFFFD);
    }
    return out;
}

// ---- editing ---------------------------------------------------------------------------
Ref<String> String::substringBytes(uint32_t start, uint32_t length) const {
    if (start >= length_) return make<String>();
    uint32_t n = length_ - start < length ? length_ - start : length;
    return withBytes(bytes_ + start, n);
}

Ref<String> String::substringFromByte(uint32_t start) const { return substringBytes(start, notFound()); }
Ref<String> String::substringToByte(uint32_t count) const { return substringBytes(0, count); }

void String::_splice(uint32_t at, uint32_t removeCount, const void* bytes, uint32_t n) {
    if (at > length_) return;
    if (removeCount > length_ - at) removeCount = length_ - at;
    uint32_t newLength = length_ - removeCount + n;
    // The inserted bytes may point into this string's own buffer.
    uint8_t* tmp = nullptr;
    if (n && bytes_ && bytes >= bytes_ && bytes < bytes_ + capacity_ + 1) {
        tmp = static_cast<uint8_t*>(std::malloc(n));
        std::memcpy(tmp, bytes, n);
        bytes = tmp;
    }
    _reserve(newLength);
    cString();
    std::memmove(bytes_ + at + n, bytes_ + at + removeCount, length_ - at - removeCount);
    if (n) std::memcpy(bytes_ + at, bytes, n);
    length_ = newLength;
    bytes_[length_] = 0;
    std::free(tmp);
}
