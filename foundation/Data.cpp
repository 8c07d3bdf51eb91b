// ByteBuffer and Data.
//
// Sections: ByteBuffer · creation · growth and editing · reading · comparison
// and text · string encoding.
#include "foundation/Data.h"

#include <typeinfo>

#include <cstdlib>
#include <cstring>

#include "foundation/String.h"

JX_DEFINE_CLASS(Data, Object, {Protocol::Comparable, JX_OP_EQUALS | JX_OP_COMPARE},
                {Protocol::Copying, JX_OP_COPY})

// ---- ByteBuffer -------------------------------------------------------------------------
Ref<ByteBuffer> ByteBuffer::withSize(uint32_t n) {
    Ref<ByteBuffer> b = Ref<ByteBuffer>::adopt(new ByteBuffer);
    b->bytes_ = static_cast<uint8_t*>(std::calloc(size_t(n) + 1, 1));
    if (!b->bytes_) return nullptr;
    b->size_ = n;
    return b;
}

Ref<ByteBuffer> ByteBuffer::withBytes(const void* p, uint32_t n) {
    Ref<ByteBuffer> b = withSize(n);
    if (b && n) std::memcpy(b->bytes_, p, n);
    return b;
}

void ByteBuffer::dealloc() {
    std::free(bytes_);
    bytes_ = nullptr;
    Object::dealloc();
}

// ---- creation ---------------------------------------------------------------------------------
Ref<Data> Data::withCapacity(uint32_t n) {
    Ref<Data> d = make<Data>();
    // An empty Data still owns a buffer, so bytes() is not null.
    d->bytes_ = static_cast<uint8_t*>(std::malloc(n ? n : 1));
    if (d->bytes_) d->capacity_ = n;
    return d;
}

Ref<Data> Data::withBytes(const void* p, uint32_t n) {
    Ref<Data> d = withCapacity(n);
    if (n && d->capacity_ == n) {
        std::memcpy(d->bytes_, p, n);
        d->length_ = n;
    }
    return d;
}

Ref<Data> Data::withLength(uint32_t n) {
    Ref<Data> d = withCapacity(n);
    if (n && d->capacity_ == n) {
        std::memset(d->bytes_, 0, n);
        d->length_ = n;
    }
    return d;
}

Ref<Data> Data::withData(const Data* d) { return d ? withBytes(d->bytes_, d->length_) : withBytes(nullptr, 0); }

Ref<Object> Data::copy() const { return withData(this); }

Ref<Data> Data::withString(const String* s) {
    return s ? withBytes(s->cString(), s->byteLength()) : withData(nullptr);
}

Ref<Data> Data::subdata(uint32_t start, uint32_t len) const {
    if (start >= length_) return withData(nullptr);
    const uint32_t rest = length_ - start;
    return withBytes(bytes_ + start, len < rest ? len : rest);
}

Ref<Data> Data::subdataFrom(uint32_t start) const {
    return start < length_ ? subdata(start, length_ - start) : withData(nullptr);
}

void Data::dealloc() {
    std::free(bytes_);
    bytes_ = nullptr;
    length_ = capacity_ = 0;
    Object::dealloc();
}

// ---- growth and editing -----------------------------------------------------------------------
// Doubling from the current capacity (16 when there is none); when doubling would
// overflow 32 bits the request itself is taken. A failed allocation leaves the
// Data as it was, and the callers then write nothing.
void Data::_reserve(uint32_t n) {
    if (bytes_ && n <= capacity_) return;
    uint32_t c = capacity_ ? capacity_ : 16;
    while (c < n) {
        if (c * 2 <= c) {
            c = n;
            break;
        }
        c *= 2;
    }
    // realloc grows the block in place when the heap has room after it (no
    // copy at all), but when it moves it copies the whole old block: taken
    // when the contents fill most of it, as they do when appending.
    uint8_t* fresh;
    if (bytes_ && length_ >= capacity_ / 2) {
        fresh = static_cast<uint8_t*>(std::realloc(bytes_, c));
        if (!fresh) return;  // the old block is kept
    } else {
        fresh = static_cast<uint8_t*>(std::malloc(c ? c : 1));
        if (!fresh) return;
        if (length_) std::memcpy(fresh, bytes_, length_);
        std::free(bytes_);
    }
    bytes_ = fresh;
    capacity_ = c;
}

void Data::_appendByteGrowing(uint8_t b) {
    if (!canGrowBy(1)) return;
    _reserve(length_ + 1);
    plainReserve_ = bytes_ && typeid(*this) == typeid(Data);
    if (!bytes_ || capacity_ < length_ + 1) return;
    bytes_[length_++] = b;
}

void Data::_appendBytesGrowing(const void* p, uint32_t n) {
    if (n == 0 || !canGrowBy(n)) return;
    // The source may lie in this Data's own buffer, which growth moves.
    const uint8_t* src = static_cast<const uint8_t*>(p);
    const bool inside = bytes_ && src >= bytes_ && src < bytes_ + capacity_;
    const size_t offset = inside ? size_t(src - bytes_) : 0;
    _reserve(length_ + n);
    plainReserve_ = bytes_ && typeid(*this) == typeid(Data);
    if (!bytes_ || capacity_ < length_ + n) return;
    if (inside) src = bytes_ + offset;
    std::memmove(bytes_ + length_, src, n);
    length_ += n;
}

void Data::append(const Data* other) {
    if (!other || other->length_ == 0) return;
    // Appending a Data to itself doubles it: the length is taken before the growth.
    appendBytes(other->bytes_, other->length_);
}

void Data::increaseLengthBy(uint32_t n) {
    if (n == 0 || !canGrowBy(n)) return;
    _reserve(length_ + n);
    if (!bytes_ || capacity_ < length_ + n) return;
    std::memset(bytes_ + length_, 0, n);
    length_ += n;
}

void Data::setLength(uint32_t n) {
    if (n > length_) increaseLengthBy(n - length_);
    else length_ = n;
}

// ---- reading ------------------------------------------------------------------------------------
uint32_t Data::indexOfByte(uint32_t b) const {
    if (length_ == 0) return notFound();
    const void* hit = std::memchr(bytes_, static_cast<uint8_t>(b), length_);
    return hit ? static_cast<uint32_t>(static_cast<const uint8_t*>(hit) - bytes_) : notFound();
}

// ---- comparison and text -------------------------------------------------------------------------
bool Data::equals(const Data* other) const {
    return length_ == other->length_ && (length_ == 0 || std::memcmp(bytes_, other->bytes_, length_) == 0);
}

bool Data::equals(const Object* other) const {
    const Data* d = jxCast<const Data>(other);
    return d && equals(d);
}

int8_t Data::compare(const Data* other) const {
    const uint32_t n = length_ < other->length_ ? length_ : other->length_;
    if (n) {
        const int c = std::memcmp(bytes_, other->bytes_, n);  // compares as unsigned bytes
        if (c) return c < 0 ? -1 : 1;
    }
    if (length_ == other->length_) return 0;
    return length_ < other->length_ ? -1 : 1;
}

int8_t Data::compare(const Object* other) const {
    const Data* d = jxCast<const Data>(other);
    return d ? compare(d) : 0;
}

uint32_t Data::hash() const {
    uint32_t h = 0x811C9DC5u;
    for (uint32_t i = 0; i < length_; ++i) h = (h ^ bytes_[i]) * 16777619u;
    return h;
}

char Data::_hexDigit(uint32_t d) { return static_cast<char>(d < 10 ? '0' + d : 'a' + (d - 10)); }

Ref<String> Data::hexString() const {
    Ref<String> s = make<String>();
    s->reserve(length_ <= 0x7FFFFFFFu ? length_ * 2 : length_);
    for (uint32_t i = 0; i < length_; ++i) {
        s->appendByte(static_cast<uint8_t>(_hexDigit(bytes_[i] >> 4)));
        s->appendByte(static_cast<uint8_t>(_hexDigit(bytes_[i] & 15)));
    }
    return s;
}

Ref<String> Data::description() const {
    Ref<String> s = String::withCString("<Data ");
    s->_appendU32(length_);
    s->appendCString(": ");
    s->append(hexString());
    s->appendByte('>');
    return s;
}

Ref<String> Data::stringValue() const { return String::withBytes(bytes_, length_); }

// ---- string encoding ------------------------------------------------------------------------------
Ref<Data> Data::withStringEncoded(const String* s, uint32_t encoding) {
    Ref<Data> d = make<Data>();
    if (!s) return d;
    const uint32_t n = s->byteLength();
    d->_reserve(n);
    const uint8_t code = static_cast<uint8_t>(encoding);
    if (code == 0) {
        d->appendBytes(s->cString(), n);
        return d;
    }
    if (code == 1 || code == 2) {
        const uint32_t top = code == 1 ? 127 : 255;
        for (uint32_t i = 0; i < n; i = s->nextCharByte(i)) {
            const uint32_t cp = s->charAtByte(i);
            d->appendByte(cp > top ? '?' : static_cast<uint8_t>(cp));
        }
        return d;
    }
    const bool little = code == 3;
    auto unit = [&](uint32_t u) {
        const uint8_t hi = static_cast<uint8_t>(u >> 8), lo = static_cast<uint8_t>(u);
        d->appendByte(little ? lo : hi);
        d->appendByte(little ? hi : lo);
    };
    for (uint32_t i = 0; i < n; i = s->nextCharByte(i)) {
        const uint32_t cp = s->charAtByte(i);  // malformed input reads as U+FFFD
        if (cp <= 0xFFFF) {
            unit(cp);
        } else {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    return d;
}
