// The VP8 encoder's insides (RFC 6386): JXVp8Bits, the boolean entropy
// encoder; the 4x4 transforms and quantiser; JXVp8Pred, the whole-block intra
// predictors; the tables; and JXVp8EncoderCore, the encoder that
// JXVp8Encoder::make gives, with its frame state. Reached by the library's own
// code and tests; not installed: applications call JXVp8Encoder.
//
// Sections: boolean encoder · transforms · prediction · tables · encoder.
#pragma once

#include <bit>
#include <cstdint>

#include "toolkit/media/JXVp8.h"

// ---- boolean encoder ------------------------------------------------------------
// One boolean whose probability of being false is prob / 256, on any coder
// state with `range`, `bottom`, `count`, `carry()` and `emit(byte)`: the
// encoder object below and the register-held copy of it that the frame coder
// works on. After the interval is narrowed, all the shifts that bring range
// back to 128..255 happen at once. They cross at most one byte boundary (at
// most 7 shifts, count at least 1), and only the bit that leaves bit 31 on
// the way to that boundary can be a carry: below the boundary bottom holds
// fewer than 32 bits. No branch but the rare byte boundary, since the
// outcome of each boolean is close to a coin toss for the processor.
template <class Coder>
inline void jxVp8CodeBit(Coder& c, int32_t prob, bool v) {
    const uint32_t split = 1 + (((c.range - 1) * uint32_t(prob)) >> 8);
    const uint32_t r = v ? c.range - split : split;
    c.bottom += v ? split : 0;
    int32_t s = std::countl_zero(r) - 24;
    c.range = r << s;
    c.count -= s;
    if (c.count <= 0) {
        const int32_t offset = s + c.count;  // shifts up to the boundary, 1..7
        if ((c.bottom << (offset - 1)) & 0x80000000u) c.carry();
        c.emit(uint8_t(c.bottom >> (24 - offset)));
        c.bottom = (c.bottom << offset) & 0xFFFFFFu;
        s = -c.count;
        c.count += 8;
    }
    c.bottom <<= s;
}

class JX_API JXVp8Bits : public Object {
    JX_CLASS(JXVp8Bits, Object)
public:
    JXVp8Bits();

    void put(uint8_t b);
    // Adds one to the bytes already written, as one big-endian number.
    void carry();
    // One boolean whose probability of being false is prob / 256. Inline:
    // the encoder calls it for every coded decision.
    void bit(int32_t prob, bool v) { jxVp8CodeBit(*this, prob, v); }
    // A finished byte: into the buffer while it has room.
    void emit(uint8_t byte) {
        if (len < cap) buf[len++] = byte;
        else put(byte);
    }
    // The low n bits of v, most significant first, at probability 1/2.
    void literal(int32_t v, int32_t n);
    // Ends the stream; afterwards the first len bytes of buf are the partition.
    void flush();
    // An empty stream again, keeping the buffer (the encoder reuses its
    // writers from frame to frame instead of growing fresh ones).
    void restart();
    Ref<String> description() const override;

    uint8_t* buf = nullptr;
    int32_t len = 0;
    int32_t cap = 0;
    uint32_t range = 255;
    uint32_t bottom = 0;
    int32_t count = 24;
    // Set when the buffer could not grow (past 2^30 bytes or out of memory);
    // the partition is then incomplete and must not be used.
    bool failed = false;

protected:
    void dealloc() override;
};

// ---- transforms ------------------------------------------------------------------
// Blocks are 16 values in raster order: element 4r + c is row r, column c.
JX_API int32_t vp8Clamp(int32_t v);
// The level of coefficient c at step q, at most 2114 in magnitude.
JX_API int32_t vp8Quant(int32_t c, int32_t q);
// vp8Quant over a block of values below 2^21 in magnitude, value 0 at step q0
// and the rest at q1 (both 1 to 2^15 - 1), and the levels times their steps;
// by the vector code where it is on, as the encoder quantises.
JX_API void vp8QuantBlock(const int32_t* c, int32_t q0, int32_t q1, int32_t* levels, int32_t* dequantised);
JX_API void vp8Fdct(const int32_t* ip, int32_t* op);
JX_API void vp8Fwht(const int32_t* ip, int32_t* op);
JX_API void vp8Iwht(const int32_t* ip, int32_t* op);
JX_API void vp8IdctAdd(const int32_t* ip, uint8_t* p, int32_t pitch);

// ---- prediction ------------------------------------------------------------------
enum : int32_t { VP8_DC = 0, VP8_V = 1, VP8_H = 2, VP8_TM = 3 };

class JX_API JXVp8Pred : public Object {
    JX_CLASS(JXVp8Pred, Object)
public:
    JXVp8Pred() = default;

    // Loads the edges of the n x n block at (x, y) of a reconstructed plane;
    // outside the plane the format's 127 (above) and 129 (left) stand in.
    void edges(const uint8_t* plane, int32_t pitch, int32_t x, int32_t y, int32_t n);
    // Whether the encoder tries this mode for the loaded block.
    bool offers(int32_t mode) const;
    // The n x n prediction, rows n bytes apart.
    void predict(int32_t mode, int32_t n, uint8_t* out) const;
    // The value DC prediction fills the n x n block with.
    int32_t dcValue(int32_t n) const;
    Ref<String> description() const override;

    int32_t above[16] = {};
    int32_t left[16] = {};
    int32_t corner = 0;
    bool hasAbove = false;
    bool hasLeft = false;
};

// ---- tables ----------------------------------------------------------------------
extern JX_API const uint8_t gVp8CoefProbs[1056];
extern JX_API const uint8_t gVp8UpdateProbs[1056];
extern JX_API const int32_t gVp8DcQ[128];
extern JX_API const int32_t gVp8AcQ[128];
extern JX_API const int32_t gVp8Zigzag[16];
extern JX_API const int32_t gVp8Band[17];
extern JX_API const uint8_t gVp8Cat3[3];
extern JX_API const uint8_t gVp8Cat4[4];
extern JX_API const uint8_t gVp8Cat5[5];
extern JX_API const uint8_t gVp8Cat6[11];

// ---- encoder ---------------------------------------------------------------------
class JX_API JXVp8EncoderCore : public JXVp8Encoder {
    JX_CLASS(JXVp8EncoderCore, JXVp8Encoder)
public:
    JXVp8EncoderCore() = default;

    // What JXVp8Encoder::make gives, as its own class.
    static Ref<JXVp8EncoderCore> make(int32_t width, int32_t height, int32_t quantizer);
    void setQuantizer(int32_t q) override;
    Ref<Data> encode(const uint32_t* px, int32_t pitch) override;
    Ref<Data> reconstruction() const override;
    Ref<String> description() const override;

    void convert(const uint32_t* px, int32_t pitch);
    void macroblock(JXVp8Bits* hdr, JXVp8Bits* tok, int32_t mbx, int32_t mby);
    int32_t choose(const uint8_t* src, int32_t pitch, int32_t x, int32_t y, int32_t n, uint8_t* out);
    void residual(const uint8_t* src, int32_t pitch, int32_t x, int32_t y, const uint8_t* p, int32_t pp,
                  int32_t* out) const;
    void place(const uint8_t* p, int32_t n, uint8_t* rec, int32_t pitch, int32_t x, int32_t y) const;
    int32_t tokens(JXVp8Bits* bc, int32_t type, const int32_t* q, int32_t first, int32_t ctx) const;
    void extra(JXVp8Bits* bc, const uint8_t* probs, int32_t n, int32_t v) const;
    void chroma(JXVp8Bits* tok, const uint8_t* src, uint8_t* rec, const uint8_t* p, int32_t* above,
                int32_t* left, int32_t mbx, int32_t mby, int32_t slot);

    int32_t w = 0, h = 0;
    int32_t mbw = 0, mbh = 0;
    int32_t yp = 0, cp = 0;
    uint8_t* srcY = nullptr;
    uint8_t* srcU = nullptr;
    uint8_t* srcV = nullptr;
    uint8_t* recY = nullptr;
    uint8_t* recU = nullptr;
    uint8_t* recV = nullptr;
    int32_t y1dc = 0, y1ac = 0, y2dc = 0, y2ac = 0, uvdc = 0, uvac = 0;
    // Reciprocals of the steps above (2^40 / step + 1), so that quantising
    // multiplies instead of dividing, with the same results.
    uint64_t y1acInv = 0, y2dcInv = 0, y2acInv = 0, uvdcInv = 0, uvacInv = 0;
    int32_t qi = 0;
    int32_t* aboveY = nullptr;
    int32_t* aboveU = nullptr;
    int32_t* aboveV = nullptr;
    int32_t* aboveY2 = nullptr;
    int32_t leftY[4] = {};
    int32_t leftU[2] = {};
    int32_t leftV[2] = {};
    int32_t leftY2 = 0;
    Ref<JXVp8Pred> pred;
    // The two partitions' writers, kept for the next frame.
    Ref<JXVp8Bits> hdrBits;
    Ref<JXVp8Bits> tokBits;
    uint8_t predY[256] = {};
    uint8_t predU[64] = {};
    uint8_t predV[64] = {};
    uint8_t tryBuf[256] = {};
    int32_t coef[400] = {};
    int32_t dct[256] = {};

protected:
    void dealloc() override;
};
