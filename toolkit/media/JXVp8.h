// The VP8 key-frame encoder (RFC 6386): JXVp8Encoder turns one frame of
// 0xAARRGGBB pixels into one complete key frame. Its entropy coder,
// transforms, predictors and tables are the library's own (JXVp8Inner.h).
#pragma once

#include <cstdint>

#include "foundation/Object.h"

class Data;

class JX_API JXVp8Encoder : public Object {
    JX_CLASS(JXVp8Encoder, Object)
public:
    // The frame header holds each dimension in 14 bits.
    static constexpr int32_t kMaxSide = 16383;
    // The frame tag holds the first partition's size in 19 bits.
    static constexpr int32_t kMaxFirstPartition = (1 << 19) - 1;

    // An encoder made by name, without make, has no frame: it encodes nothing.
    JXVp8Encoder() = default;

    // An encoder for width x height frames, or null when a side is below 1 or
    // above kMaxSide (the frame header could not hold it).
    static Ref<JXVp8Encoder> make(int32_t width, int32_t height, int32_t quantizer);
    // Quantiser index for the following frames, limited to 0..127.
    virtual void setQuantizer(int32_t q);
    // One key frame of the h rows of at least w pixels at px, rows pitch
    // pixels apart; null when px is null or the frame cannot be written (a
    // first partition beyond what the frame tag holds).
    virtual Ref<Data> encode(const uint32_t* px, int32_t pitch);
    // The decoded form of the last frame, planar 4:2:0.
    virtual Ref<Data> reconstruction() const;
};
