// Data: a growable byte buffer that compares and hashes by content, prints
// itself in hexadecimal and encodes Strings into UTF-8, ASCII, Latin-1 or UTF-16.
// ByteBuffer: a fixed, reference-counted block of bytes, the result type of the
// C-string helpers.
//
// Sections: ByteBuffer · Data.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/Object.h"

// ---- ByteBuffer ---------------------------------------------------------------------------
// A reference-counted byte block with one extra zero byte after its size, so
// text results can be read as C strings.
class JX_API ByteBuffer final : public Object {
public:
    // n bytes copied from p (p is read only when n > 0), then a terminator.
    static Ref<ByteBuffer> withBytes(const void* p, uint32_t n);
    // n zero bytes, then a terminator.
    static Ref<ByteBuffer> withSize(uint32_t n);

    uint8_t* bytes() { return bytes_; }
    const uint8_t* bytes() const { return bytes_; }
    const char* cString() const { return reinterpret_cast<const char*>(bytes_); }
    char* mutableCString() { return reinterpret_cast<char*>(bytes_); }
    uint32_t size() const { return size_; }

protected:
    void dealloc() override;

private:
    ByteBuffer() = default;
    uint8_t* bytes_ = nullptr;
    uint32_t size_ = 0;
};

// ---- Data -----------------------------------------------------------------------------------
class String;

class JX_API Data : public Object, public Copying {
    JX_CLASS(Data, Object)
public:
    Data() = default;  // no buffer, length 0, capacity 0

    // ---- creation (each returns a new Data) ----
    static Ref<Data> withBytes(const void* p, uint32_t n);
    static Ref<Data> withCapacity(uint32_t n);
    static Ref<Data> withLength(uint32_t n);
    static Ref<Data> withData(const Data* d);
    static Ref<Data> withString(const String* s);
    // Encoding codes as String decodes them: 0 UTF-8, 1 ASCII, 2 Latin-1,
    // 3 UTF-16LE, anything else UTF-16BE; only the low 8 bits count.
    static Ref<Data> withStringEncoded(const String* s, uint32_t encoding);
    static constexpr uint32_t notFound() { return 0xFFFFFFFFu; }
    static char _hexDigit(uint32_t d);

    Ref<Object> copy() const override;
    Ref<Data> subdata(uint32_t start, uint32_t len) const;
    Ref<Data> subdataFrom(uint32_t start) const;

    // ---- reading ----
    uint32_t length() const { return length_; }
    uint32_t capacity() const { return capacity_; }
    bool isEmpty() const { return length_ == 0; }
    // The buffer itself, valid until the next growth; null before the first one.
    uint8_t* bytes() { return bytes_; }
    const uint8_t* bytes() const { return bytes_; }
    uint8_t byteAt(uint32_t i) const { return bytes_[i]; }  // i < length
    uint32_t indexOfByte(uint32_t b) const;
    bool containsByte(uint32_t b) const { return indexOfByte(b) != notFound(); }

    bool equals(const Data* other) const;  // other must not be null
    bool equals(const Object* other) const override;
    int8_t compare(const Data* other) const;  // other must not be null
    int8_t compare(const Object* other) const override;
    uint32_t hash() const override;
    Ref<String> hexString() const;
    Ref<String> description() const override;
    Ref<String> stringValue() const;

    // ---- editing ----
    void reserve(uint32_t n) { _reserve(n); }
    virtual void _reserve(uint32_t n);
    // Both appends copy inline while there is room, costing no call; a
    // subclass may override _reserve, so theirs always go through it.
    void appendByte(uint8_t b) {
        if (plainReserve_ && length_ < capacity_) bytes_[length_++] = b;
        else _appendByteGrowing(b);
    }
    void appendBytes(const void* p, uint32_t n) {
        // Only a source outside the own buffer: growth would move it.
        const auto at = reinterpret_cast<uintptr_t>(p), own = reinterpret_cast<uintptr_t>(bytes_);
        if (n && plainReserve_ && n <= capacity_ - length_ && (at < own || at - own >= capacity_)) {
            std::memcpy(bytes_ + length_, p, n);
            length_ += n;
        } else {
            _appendBytesGrowing(p, n);
        }
    }
    void append(const Data* other);
    void setByteAt(uint32_t i, uint8_t b) { bytes_[i] = b; }  // i < length
    void increaseLengthBy(uint32_t n);
    void setLength(uint32_t n);

protected:
    void dealloc() override;

private:
    void _appendByteGrowing(uint8_t b);
    void _appendBytesGrowing(const void* p, uint32_t n);
    // Whether n more bytes fit the 32-bit length.
    bool canGrowBy(uint32_t n) const { return n <= 0xFFFFFFFFu - length_; }

    uint8_t* bytes_ = nullptr;
    uint32_t length_ = 0;
    uint32_t capacity_ = 0;
    // Set by the first append through _reserve: whether _reserve is Data's
    // own (this object is no subclass) and a buffer exists, so that skipping
    // it while there is room changes nothing.
    bool plainReserve_ = false;
};
