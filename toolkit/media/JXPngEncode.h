// The PNG encoder: JXPngBits, the bit writer of DEFLATE, and JXPngEncode, the
// compressor (one fixed-code block, greedy matching over hash chains), the
// chunk writer, the row filters and the encoder entry.
#pragma once

#include <cstdint>

#include "foundation/Object.h"

// A growable byte buffer owned by the encoder until handed out.
struct JX_API JXByteBuf {
    uint8_t* bytes = nullptr;
    int64_t length = 0;
    int64_t capacity = 0;

    JXByteBuf() = default;
    JXByteBuf(const JXByteBuf&) = delete;
    JXByteBuf& operator=(const JXByteBuf&) = delete;
    ~JXByteBuf();
    bool reserve(int64_t n);  // room for n more bytes
    void appendByte(uint8_t b) {
        if (length < capacity || reserve(1)) bytes[length++] = b;
    }
    void appendBytes(const void* p, int64_t n);
    // Hands the bytes to the caller (free with std::free) and empties the buffer.
    uint8_t* detach();
    bool failed = false;  // an allocation failed; the contents are incomplete
};

class JX_API JXPngBits : public Object {
    JX_CLASS(JXPngBits, Object)
public:
    JXPngBits();
    void put(uint32_t v, int32_t bits);
    void code(uint32_t c, int32_t bits);
    void flush();
    Ref<String> description() const override;

    JXByteBuf out;
    uint32_t acc = 0;
    int32_t n = 0;
};

class Data;
class JXImage;

class JX_API JXPngEncode : public Object {
    JX_CLASS(JXPngEncode, Object)
public:
    // Largest filtered image (filter bytes included) the encoder takes on, so
    // that every size it computes, the compressed stream's included, fits in
    // a signed 32-bit length.
    static constexpr int64_t kMaxFiltered = 0x70000000;

    // The PNG file of the image: colour type 2 when every pixel is opaque,
    // else 6; null for a null or empty image, or one too large to write.
    static Ref<Data> encode(const JXImage* img);
    // The zlib stream of n bytes (one fixed-code block).
    static Ref<Data> zlib(const uint8_t* src, int32_t n);

    static void literal(JXPngBits* b, int32_t v);
    static void match(JXPngBits* b, int32_t len, int32_t dist);
    // The zlib stream of n bytes into out; false when memory ran out.
    static bool zlib(const uint8_t* src, int32_t n, JXByteBuf& out);
    static void be32(JXByteBuf& d, uint32_t v);
    static uint32_t crc(uint32_t c, const uint8_t* p, int32_t n);
    static void chunk(JXByteBuf& d, const char* type, const uint8_t* body, int32_t n);
    static uint32_t filterRow(int32_t f, const uint8_t* row, const uint8_t* up, int32_t stride,
                              int32_t bpp, uint8_t* out);
    // The PNG file of w x h pixels (0xAARRGGBB, row-major) into out; false for
    // no pixels, a side below 1, a size that cannot be written, or no memory.
    static bool encodePixels(const uint32_t* px, int32_t w, int32_t h, JXByteBuf& out);
};
