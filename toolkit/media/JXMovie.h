// JXWebM, a small EBML element writer (RFC 8794 encoding, Matroska/WebM
// element IDs), and JXMovie, which records frames of one size as a WebM movie
// with one VP8 track of key frames.
//
// Sections: element writer · movie recorder.
#pragma once

#include <cstdint>

#include "foundation/Object.h"

class Array;
class Data;
class JXImage;
class JXVp8Encoder;

// ---- element writer -------------------------------------------------------------
// Element IDs are passed with their length-marker bits, as written.
class JX_API JXWebM {
public:
    static void id(Data* d, uint32_t v);
    // n as a size in the fewest bytes; the reserved all-ones value of a width
    // is never written.
    static void sizeOf(Data* d, int64_t n);
    static void sizeIn(Data* d, int64_t n, int32_t len);
    static void master(Data* d, uint32_t v, const Data* payload);
    static void uint(Data* d, uint32_t v, int64_t n);
    static void uintFixed(Data* d, uint32_t v, int64_t n);
    static void text(Data* d, uint32_t v, const char* s);
    // An 8-byte float element holding the whole number n (0 <= n < 2^53).
    static void wholeFloat(Data* d, uint32_t v, int64_t n);
};

// ---- movie recorder ------------------------------------------------------------
class JX_API JXMovie : public Object {
    JX_CLASS(JXMovie, Object)
public:
    static constexpr int32_t kMaxSide = 16383;

    JXMovie() = default;

    // A movie of width x height frames (each side limited to 1..16383) at
    // framesPerSecond (at least 1), quantiser index 10.
    static Ref<JXMovie> make(int32_t width, int32_t height, int32_t framesPerSecond);
    void setQuantizer(int32_t q);
    int32_t frameCount() const;
    int32_t durationMs() const;
    // Records one frame shown for one tick (add) or held ticks. A frame equal
    // to the previous one only extends its hold. False, with the recording
    // unchanged, for a null or wrongly sized frame, a hold below 1, a frame
    // after finish, or one that would take the movie past 2^31 - 1 ticks,
    // milliseconds or file bytes.
    bool add(const JXImage* img);
    bool addHeld(const JXImage* img, int32_t held);
    // rgba: width x height pixels of 4 bytes, R, G, B, A.
    bool addPixels(const uint8_t* rgba, int32_t width, int32_t height, int32_t held);
    bool _addARGB(const uint32_t* px, int32_t held);
    // The decoded form of the last encoded frame, planar 4:2:0.
    Ref<Data> reconstruction() const;
    int64_t _tickMs(int32_t t) const;
    // The WebM file; afterwards no frame is accepted. Calling it again gives
    // the same file.
    Ref<Data> finish();
    void _seekEntry(Data* d, uint32_t target, int64_t at) const;
    Ref<String> description() const override;

    int32_t w = 0, h = 0;
    int32_t fps = 1;
    Ref<JXVp8Encoder> enc;
    Ref<Array> frames;
    int32_t* startTick = nullptr;
    int32_t cap = 0;
    int32_t ticks = 0;
    uint32_t* lastPx = nullptr;
    bool finished = false;
    // Bytes of the encoded frames so far, kept so that the file stays within
    // a signed 32-bit length.
    int64_t frameBytes = 0;

protected:
    void dealloc() override;
};
