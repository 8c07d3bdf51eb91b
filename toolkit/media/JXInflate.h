// CRC-32 (the check of PNG chunks), Adler-32 (the check of zlib streams) and
// JXInflate, a decoder of one complete zlib stream held in memory. The
// decoder's inner operations and state are the library's own
// (JXInflateInner.h).
//
// Sections: CRC-32 · Adler-32 · JXInflate.
#pragma once

#include <cstdint>

#include "foundation/Object.h"

// ---- CRC-32 -------------------------------------------------------------------
// Reflected polynomial 0xEDB88320, register preset to all ones, result
// complemented.
//
// CRC-32 of len bytes; 0 for len <= 0.
JX_API uint32_t pngCrc32(const uint8_t* data, int32_t len);
// Advances a CRC register without the initial or final complement, so calls
// chain: pngCrc32(p, n) == ~jxCrc32Update(0xFFFFFFFF, p, n).
JX_API uint32_t jxCrc32Update(uint32_t crc, const uint8_t* data, int64_t len);

// ---- Adler-32 -----------------------------------------------------------------
// The check a zlib stream ends with (RFC 1950): 1 for no bytes.
JX_API uint32_t jxAdler32(const uint8_t* data, int64_t len);

// ---- JXInflate ----------------------------------------------------------------
// The decoder's tables, bit reader and output buffer (JXInflateInner.h).
struct JXInflateCore;

// Decodes one zlib stream (RFC 1950 around RFC 1951). The whole input is given
// at once and the whole output stays in memory; the output never grows past
// the limit (by default kDefaultLimit bytes), so a small hostile stream cannot
// make it allocate without bound.
class JX_API JXInflate : public Object {
    JX_CLASS(JXInflate, Object)
public:
    static constexpr int32_t kDefaultLimit = 1 << 30;

    JXInflate();

    // Announces n more bytes of output (the caller knows the decoded size).
    void reserve(int32_t n);
    // Output never exceeds max bytes. When the stream holds more, decoding
    // fails, or, with stopAtLimit, ends successfully once max bytes exist
    // (for a caller that wants only the first max bytes).
    void setLimit(int32_t max, bool stopAtLimit);
    // Decodes the stream; true when it ended without error and its content
    // matches the Adler-32 that ends it (not checked when it stopped at the limit).
    bool run(const uint8_t* data, int32_t len);
    // Decodes the stream into the caller's buffer of cap bytes instead of one
    // of the decoder's own, so a caller decoding many large outputs reuses one
    // buffer rather than paying for fresh pages on every call. Fails (false)
    // when the output does not fit, with tooSmall() then true, and on a
    // decoder that already produced output. bytes() is dst afterwards; the
    // decoder never frees it. Bytes of dst past length() may have been written.
    bool runInto(const uint8_t* data, int32_t len, uint8_t* dst, int32_t cap);
    bool tooSmall() const;
    bool failed() const;
    // The output; owned by the decoder and valid while it lives and produces
    // nothing more.
    const uint8_t* bytes() const;
    int32_t length() const;

    Ref<String> description() const override;

protected:
    void dealloc() override;

private:
    JXInflateCore* core = nullptr;  // null only when memory ran out
};
