// JPEG decoder: markers and scans. The inverse transforms are in
// JXJpegTransform.cpp, upsampling and colour in JXJpegColor.cpp.
//
// Sections: shared tables · Huffman tables · components · decoder lifetime ·
// bit reader · blocks · segments · scans · marker walk · entry point.
#include "toolkit/media/JXJpegInner.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/String.h"
#include "toolkit/core/JXImage.h"

// ---- shared tables --------------------------------------------------------------------
const int32_t gJpegZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
uint8_t gJpegRange[1024];
bool gJpegRangeBuilt = false;
uint8_t gJpegClampTab[768];

namespace {
// Both tables are filled by one thread-safe static initialiser, so two
// decoders starting at once never see a half-built table.
struct TableInit {
    TableInit() {
        for (int i = 0; i < 1024; i++) {
            int x = i < 512 ? i : i - 1024;
            int v = x + 128;
            gJpegRange[i] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
        }
        for (int i = 0; i < 768; i++) {
            int v = i - 256;
            gJpegClampTab[i] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    }
};
void buildTables() {
    static const TableInit once;
    (void)once;
}
}  // namespace

void jpegBuildRange() {
    buildTables();
    gJpegRangeBuilt = true;
}

void jpegBuildClamp() { buildTables(); }

int32_t jpegClamp(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// ---- Huffman tables ---------------------------------------------------------------------
JX_DEFINE_CLASS(JXJpegHuff, Object)
JX_DEFINE_CLASS(JXJpegComp, Object)
JX_DEFINE_CLASS(JXJpeg, Object)
JX_DEFINE_CLASS(JXJpegDecoder, Object)

JXJpegHuff::JXJpegHuff() = default;

bool JXJpegHuff::build(const uint8_t* counts, const uint8_t* symbols, int32_t n) {
    if (n > 256 || n < 0) return false;
    int32_t sum = 0;
    for (int L = 0; L < 16; L++) sum += counts[L];
    if (sum != n) return false;
    // A table whose counts need more codes than a length offers would index
    // past the fast table; the standard forbids it, so it is refused.
    int32_t code = 0;
    for (int L = 1; L <= 16; L++) {
        code += counts[L - 1];
        if (code > (1 << L)) return false;
        code *= 2;
    }
    std::memcpy(vals, symbols, size_t(n));
    code = 0;
    int32_t k = 0;
    for (int L = 1; L <= 16; L++) {
        valptr[L] = k;
        mincode[L] = code;
        code += counts[L - 1];
        maxcode[L] = counts[L - 1] ? code - 1 : -1;
        k += counts[L - 1];
        code *= 2;
    }
    maxcode[17] = 0x7FFFFFFF;
    std::memset(fast, 0, sizeof fast);
    for (int L = 1; L <= 9; L++) {
        for (int32_t c = mincode[L]; c <= maxcode[L]; c++) {
            int32_t sym = vals[c + valptr[L] - mincode[L]];
            int32_t span = 1 << (9 - L);
            for (int32_t i = 0; i < span; i++) fast[c * span + i] = sym * 16 + L;
        }
    }
    std::memset(fastAc, 0, sizeof fastAc);
    constexpr int32_t B = kFastAcBits;
    for (int L = 1; L <= B; L++) {
        for (int32_t c = mincode[L]; c <= maxcode[L]; c++) {
            int32_t rs = vals[(c + valptr[L] - mincode[L]) & 255], sz = rs & 15, run = rs >> 4;
            int32_t span = 1 << (B - L);
            if (sz == 0) {
                // End of block: a run no block has room for. ZRL keeps the
                // slow path.
                if (run == 15) continue;
                for (int32_t i = 0; i < span; i++) fastAc[c * span + i] = kFastAcEnd << 8 | L;
                continue;
            }
            if (L + sz > B) continue;
            for (int32_t i = 0; i < span; i++) {
                int32_t v = (i >> (B - L - sz)) & ((1 << sz) - 1);
                if (v < (1 << (sz - 1))) v = v - (1 << sz) + 1;
                fastAc[c * span + i] = int32_t(uint32_t(v) << 16) | run << 8 | (L + sz);
            }
        }
    }
    defined = true;
    return true;
}

Ref<String> JXJpegHuff::description() const {
    const uint16_t f[1] = {uint16_t(defined)};
    return String::_classDescribe("JXJpegHuff", f, 1, 0);
}

// ---- components ---------------------------------------------------------------------------
JXJpegComp::JXJpegComp() = default;

void JXJpegComp::dealloc() {
    std::free(plane);
    plane = nullptr;
    Object::dealloc();
}

Ref<String> JXJpegComp::description() const {
    const uint16_t f[9] = {uint16_t(id), uint16_t(h),    uint16_t(v),  uint16_t(tq), uint16_t(td),
                           uint16_t(ta), uint16_t(pred), uint16_t(bw), uint16_t(bh)};
    return String::_classDescribe("JXJpegComp", f, 9, 0xFF);
}

// ---- decoder lifetime ----------------------------------------------------------------------
JXJpegDecoder::JXJpegDecoder() {
    for (auto& t : tabs) t = make<JXJpegHuff>();
    for (auto& c : comps) c = make<JXJpegComp>();
}

void JXJpegDecoder::dealloc() {
    jpegFreeRows(rows);
    rows = nullptr;
    std::free(flatRowBuf);
    flatRowBuf = nullptr;
    for (auto& t : tabs) t = nullptr;
    for (auto& c : comps) c = nullptr;
    Object::dealloc();
}

Ref<String> JXJpegDecoder::description() const {
    const uint16_t f[17] = {uint16_t(len),      uint16_t(pos),      uint16_t(bad),
                            uint16_t(width),    uint16_t(height),   uint16_t(ncomp),
                            uint16_t(hmax),     uint16_t(vmax),     uint16_t(mcusX),
                            uint16_t(mcusY),    uint16_t(restartInterval),
                            uint16_t(adobeTransform), uint16_t(frameSeen),
                            uint16_t(bitBuf >> 32), uint16_t(bitCnt), uint16_t(markerHit),
                            uint16_t(exhausted)};
    return String::_classDescribe("JXJpegDecoder", f, 17, 0xFF);
}

int32_t JXJpegDecoder::u16at(int32_t p) {
    if (p < 0 || p + 2 > len) {
        bad = true;
        return 0;
    }
    return data[p] << 8 | data[p + 1];
}

// ---- bit reader ------------------------------------------------------------------------------
void JXJpegDecoder::resetBits() {
    bitBuf = 0;
    bitCnt = 0;
    padCnt = 0;
    markerHit = false;
    exhausted = false;
}

// Tops the buffer up to more than 56 bits, a byte at a time: a 0xFF byte is
// either a stuffed 0xFF (followed by 0) or the start of a marker, where the
// reader stops and feeds zero bits from then on.
static inline __attribute__((always_inline)) void refillBits(JXJpegDecoder* d) {
    // Whole bytes at once while the next eight hold no 0xFF.
    if (d->bitCnt <= 56 && !d->markerHit && int64_t(d->pos) + 8 <= d->len) {
        const uint8_t* p = d->data + d->pos;
        uint64_t w = 0;
        for (int i = 0; i < 8; i++) w = w << 8 | p[i];
        if ((((~w) - 0x0101010101010101ull) & w & 0x8080808080808080ull) == 0) {
            int32_t n = (64 - d->bitCnt) >> 3;
            if (n > 7) n = 7;
            d->bitBuf |= (w >> (64 - 8 * n)) << (64 - 8 * n - d->bitCnt);
            d->pos += n;
            d->bitCnt += 8 * n;
        }
    }
    while (d->bitCnt <= 56) {
        uint32_t b = 0;
        if (d->markerHit) {
            d->padCnt += 8;
        } else {
            if (d->pos >= d->len) {
                d->exhausted = true;
                d->padCnt += 8;
            } else {
                b = d->data[d->pos];
                if (b == 0xFF) {
                    uint32_t next = d->pos + 1 < d->len ? d->data[d->pos + 1] : 0;
                    if (next != 0) {
                        d->markerHit = true;
                        d->padCnt += 8;
                        b = 0;
                    } else {
                        d->pos += 2;
                    }
                } else {
                    d->pos += 1;
                }
            }
        }
        d->bitBuf |= uint64_t(b) << (56 - d->bitCnt);
        d->bitCnt += 8;
    }
}

void JXJpegDecoder::refill() { refillBits(this); }

int32_t JXJpegDecoder::bit() {
    if (bitCnt <= 0) refill();
    int32_t v = int32_t(bitBuf >> 63);
    bitBuf <<= 1;
    bitCnt--;
    return v;
}

int32_t JXJpegDecoder::extend(int32_t v, int32_t s) {
    if (s == 0) return 0;
    return v < (1 << (s - 1)) ? v - (1 << s) + 1 : v;
}

int32_t JXJpegDecoder::decodeHuff(const JXJpegHuff* t) {
    if (bitCnt < 16) refill();
    int32_t e = t->fast[bitBuf >> 55];
    if (e) {
        int32_t L = e & 15;
        bitBuf <<= L;
        bitCnt -= L;
        return e >> 4;
    }
    // Longer codes: at least 16 bits are buffered, so the code is read from
    // the top of the buffer and consumed once its length is known.
    for (int L = 1; L <= 16; L++) {
        int32_t code = int32_t(bitBuf >> (64 - L));
        if (code <= t->maxcode[L]) {
            bitBuf <<= L;
            bitCnt -= L;
            int32_t idx = code + t->valptr[L] - t->mincode[L];
            return t->vals[idx & 255];
        }
    }
    bad = true;
    return 0;
}

// ---- blocks ---------------------------------------------------------------------------------------
// The block loop's own copies of the bit reader operations, so that the
// compiler can keep everything in registers.
#define JX_JPEG_INLINE inline __attribute__((always_inline))

JX_JPEG_INLINE static int32_t huffFast(JXJpegDecoder* d, const JXJpegHuff* t) {
    if (d->bitCnt < 16) refillBits(d);
    int32_t e = t->fast[d->bitBuf >> 55];
    if (e) {
        int32_t L = e & 15;
        d->bitBuf <<= L;
        d->bitCnt -= L;
        return e >> 4;
    }
    return d->decodeHuff(t);
}

JX_JPEG_INLINE static int32_t receiveExtend(JXJpegDecoder* d, int32_t s) {
    if (d->bitCnt < s) refillBits(d);
    int32_t v = int32_t(d->bitBuf >> (64 - s));
    d->bitBuf <<= s;
    d->bitCnt -= s;
    return v < (1 << (s - 1)) ? v - (1 << s) + 1 : v;
}

void JXJpegDecoder::decodeBlock(JXJpegComp* c) {
    // Only the positions the last block wrote can be non-zero.
    for (int32_t i = 0; i < blkUsedCount; i++) blk[blkUsed[i]] = 0;
    blkUsedCount = 0;
    const JXJpegHuff* dc = dcTab(c->td);
    const JXJpegHuff* ac = acTab(c->ta);
    if (!dc->defined || !ac->defined) {
        bad = true;
        return;
    }
    const uint16_t* q = quant + c->tq * 64;
    int32_t s = huffFast(this, dc);
    // A magnitude category above 16 cannot come from any encoder; reading
    // that many bits would shift by 32 or more.
    if (s > 16) {
        bad = true;
        return;
    }
    int32_t diff = s ? receiveExtend(this, s) : 0;
    // Wrapping arithmetic, as the predictor of a corrupt file may run away.
    c->pred = int32_t(uint32_t(c->pred) + uint32_t(diff));
    // Coefficients are 16-bit values, as in the reference decoder.
    int32_t* out = blk;
    uint8_t* usedAt = blkUsed;
    out[0] = int32_t(int16_t(c->pred)) * q[0];
    int32_t mx = out[0] < 0 ? -out[0] : out[0];
    int32_t used = 0;
    // The bit buffer lives in locals for the loop (the block's stores could
    // otherwise alias it), and goes back to the object around refills.
    uint64_t buf = bitBuf;
    int32_t cnt = bitCnt;
    const int32_t* fastAc = ac->fastAc;
    for (int32_t k = 1; k < 64;) {
        if (cnt < 32) {
            bitBuf = buf;
            bitCnt = cnt;
            refillBits(this);
            buf = bitBuf;
            cnt = bitCnt;
        }
        int32_t e = fastAc[buf >> (64 - JXJpegHuff::kFastAcBits)];
        int32_t r, v;
        if (e) {
            // A short code with its magnitude bits, decoded at once (or the
            // end of the block, whose run ends the loop below).
            r = (e >> 8) & 255;
            buf <<= e & 255;
            cnt -= e & 255;
            v = e >> 16;
        } else {
            bitBuf = buf;
            bitCnt = cnt;
            int32_t rs = huffFast(this, ac);
            int32_t sz = rs & 15;
            r = rs >> 4;
            if (!sz) {
                buf = bitBuf;
                cnt = bitCnt;
                if (r != 15) break;
                k += 16;
                continue;
            }
            v = int32_t(int16_t(receiveExtend(this, sz)));
            buf = bitBuf;
            cnt = bitCnt;
        }
        k += r;
        if (k > 63) {
            if (r == JXJpegHuff::kFastAcEnd) break;
            bad = true;
            break;
        }
        int32_t z = gJpegZigzag[k];
        v *= q[z];
        out[z] = v;
        usedAt[used++] = uint8_t(z);
        mx |= v < 0 ? -v : v;
        k++;
    }
    bitBuf = buf;
    bitCnt = cnt;
    // An OR of magnitudes: at least the largest, below twice it.
    blkMax = mx;
    blkUsedCount = used;
}

// ---- segments --------------------------------------------------------------------------------------
bool JXJpegDecoder::readDQT(int32_t p, int32_t l) {
    int32_t end = p + l;
    while (p < end && !bad) {
        int32_t pq = data[p], t = pq & 15;
        if (t > 3) return false;
        p++;
        bool wide = pq >= 16;
        if (p + (wide ? 128 : 64) > end) return false;
        for (int i = 0; i < 64; i++) {
            uint16_t v = wide ? uint16_t(u16at(p + 2 * i)) : data[p + i];
            quant[t * 64 + gJpegZigzag[i]] = v;
        }
        p += wide ? 128 : 64;
    }
    return !bad && p == end;
}

bool JXJpegDecoder::readDHT(int32_t p, int32_t l) {
    int32_t end = p + l;
    while (p < end) {
        if (end - p < 17) return false;
        int32_t tc = data[p] >> 4, th = data[p] & 15;
        if (th > 3 || tc > 1) return false;
        const uint8_t* counts = data + p + 1;
        int32_t n = 0;
        for (int i = 0; i < 16; i++) n += counts[i];
        if (p + 17 + n > end) return false;
        JXJpegHuff* t = tc == 0 ? dcTab(th) : acTab(th);
        if (!t->build(counts, data + p + 17, n)) return false;
        p += 17 + n;
    }
    return true;
}

bool JXJpegDecoder::readSOF(int32_t p, int32_t l) {
    if (l <= 5 || data[p] != 8) return false;
    height = data[p + 1] << 8 | data[p + 2];
    width = data[p + 3] << 8 | data[p + 4];
    ncomp = data[p + 5];
    if (width == 0 || height == 0 || (ncomp != 1 && ncomp != 3) || l < 6 + 3 * ncomp) return false;
    // Planes and image are sized from these values; refuse what cannot be held.
    if (!jxMediaSizeAllowed(width, height, maxPixels)) return false;
    hmax = vmax = 1;
    for (int i = 0; i < ncomp; i++) {
        JXJpegComp* c = comp(i);
        c->id = data[p + 6 + 3 * i];
        c->h = data[p + 7 + 3 * i] >> 4;
        c->v = data[p + 7 + 3 * i] & 15;
        c->tq = data[p + 8 + 3 * i];
        if (c->h < 1 || c->h > 4 || c->v < 1 || c->v > 4 || c->tq > 3) return false;
        if (c->h > hmax) hmax = c->h;
        if (c->v > vmax) vmax = c->v;
    }
    mcusX = (width + 8 * hmax - 1) / (8 * hmax);
    mcusY = (height + 8 * vmax - 1) / (8 * vmax);
    for (int i = 0; i < ncomp; i++) {
        JXJpegComp* c = comp(i);
        c->bw = mcusX * c->h;
        c->bh = mcusY * c->v;
        // Planes are made by the first scan, whole or as a few rows when
        // the scan is converted while decoded.
        std::free(c->plane);
        c->plane = nullptr;
        c->ringBlockRows = 0;
        c->covered = false;
    }
    frameSeen = true;
    return true;
}

// ---- scans ------------------------------------------------------------------------------------------
// The conversion of a streamed scan (defined with the output code): the
// output rows of MCU row k, and every row not yet converted.
void JXJpegDecoder::skipToMarker() {
    if (markerHit) return;
    while (pos + 1 < len && !(data[pos] == 0xFF && data[pos + 1] != 0 && data[pos + 1] != 0xFF)) pos++;
    // No marker up to the end: the entropy-coded data ran off the input.
    if (pos + 1 >= len) {
        pos = len;
        exhausted = true;
    }
}

bool JXJpegDecoder::readScan(int32_t p, int32_t l) {
    if (!frameSeen || l < 1) return false;
    int32_t ns = data[p];
    if (ns < 1 || ns > ncomp || l < 4 + 2 * ns) return false;
    JXJpegComp* sc[4] = {};
    for (int i = 0; i < ns; i++) {
        int32_t sel = data[p + 1 + 2 * i];
        int32_t tdta = data[p + 2 + 2 * i];
        JXJpegComp* found = nullptr;
        for (int k = 0; k < ncomp; k++)
            if (comp(k)->id == sel) found = comp(k);
        if (!found || (tdta >> 4) > 3 || (tdta & 15) > 3) return false;
        found->td = tdta >> 4;
        found->ta = tdta & 15;
        found->pred = 0;
        found->covered = true;
        found->flatFrom = 0x7FFFFFFF;
        sc[i] = found;
    }
    bool stream = canStream(sc, ns);
    if (stream ? !startRows() : !allocPlanes()) return false;
    JXJpegRows* conv = stream ? rows : nullptr;
    // Rows of MCUs a conversion runs behind the decode: one where the
    // upsampling filter reads the next row of samples.
    const int32_t lag = conv && comp(0)->ringBlockRows > comp(0)->v ? 1 : 0;
    pos = p + l;
    resetBits();
    int64_t across, down;
    if (ns == 1) {
        JXJpegComp* c = sc[0];
        int64_t cw = (int64_t(width) * c->h + hmax - 1) / hmax;
        int64_t ch = (int64_t(height) * c->v + vmax - 1) / vmax;
        across = (cw + 7) / 8;
        down = (ch + 7) / 8;
    } else {
        across = mcusX;
        down = mcusY;
    }
    int64_t total = across * down;
    // Once a read has gone past the entropy data, the rest of the interval is
    // not decoded: its blocks are flat, as if they held no coefficients. Zero
    // bits would decode to the same junk block after block, so a few bytes
    // declaring a huge frame would otherwise buy seconds of work.
    bool ended = false;
    for (int64_t m = 0; m < total && !bad; m++) {
        if (restartInterval > 0 && m > 0 && m % restartInterval == 0) {
            skipToMarker();
            bool rst = pos + 1 < len && data[pos] == 0xFF && data[pos + 1] >= 0xD0 && data[pos + 1] <= 0xD7;
            if (rst) pos += 2;
            resetBits();
            for (int i = 0; i < ns; i++) sc[i]->pred = 0;
            // Data resumes only after a restart marker; any other marker
            // leaves the scan without data.
            if (rst) ended = false;
        }
        int32_t mx = int32_t(m % across), my = int32_t(m / across);
        if (ns == 1) {
            if (ended) flatBlock(sc[0], mx, my);
            else {
                decodeBlock(sc[0]);
                if (!bad) idct(sc[0], mx, my);
            }
        } else {
            for (int i = 0; i < ns && !bad; i++) {
                JXJpegComp* c = sc[i];
                for (int by = 0; by < c->v && !bad; by++)
                    for (int bx = 0; bx < c->h && !bad; bx++) {
                        if (ended) {
                            flatBlock(c, mx * c->h + bx, my * c->v + by);
                            continue;
                        }
                        decodeBlock(c);
                        if (!bad) idct(c, mx * c->h + bx, my * c->v + by);
                    }
            }
        }
        // Input that ends without a marker fails the decode whatever follows.
        if (exhausted) return false;
        if (conv && !bad && mx == across - 1 && my >= lag) jpegConvertRows(conv, int32_t(my - lag));
        if (!ended && pastData()) {
            ended = true;
            // Unless a restart marker follows, nothing more of this scan is
            // decoded: the rest of this row of MCUs is written flat, and the
            // rows below are only marked, so they cost neither time nor memory.
            bool rstNext = restartInterval > 0 && pos + 1 < len && data[pos] == 0xFF && data[pos + 1] >= 0xD0 &&
                           data[pos + 1] <= 0xD7;
            if (!rstNext) {
                int64_t rowEnd = (m / across + 1) * across;
                for (int64_t k = m + 1; k < rowEnd && k < total; k++) {
                    int32_t kx = int32_t(k % across), ky = int32_t(k / across);
                    for (int i = 0; i < ns; i++) {
                        JXJpegComp* c = sc[i];
                        if (ns == 1) {
                            flatBlock(c, kx, ky);
                            continue;
                        }
                        for (int by = 0; by < c->v; by++)
                            for (int bx = 0; bx < c->h; bx++) flatBlock(c, kx * c->h + bx, ky * c->v + by);
                    }
                }
                for (int i = 0; i < ns; i++) sc[i]->flatFrom = int32_t(my + 1) * (ns == 1 ? 1 : sc[i]->v);
                break;
            }
        }
    }
    bool ranOut = exhausted;
    skipToMarker();
    if (bad || ranOut || exhausted) return false;
    if (conv) {
        // The rest of the picture: the rows behind, and any left flat.
        if (!prepareFlat()) return false;
        jpegFinishRows(conv);
        streamed = true;
    }
    return true;
}

// ---- marker walk ---------------------------------------------------------------------------------------
bool JXJpegDecoder::parse() {
    if (len < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
    jpegBuildRange();
    jpegBuildClamp();
    pos = 2;
    bool scanned = false;
    while (pos + 3 < len) {
        if (data[pos] != 0xFF) return false;
        int32_t m = data[pos + 1];
        if (m == 0xFF) {
            pos += 1;
            continue;
        }
        if (m == 0xD9) break;
        if (m >= 0xD0 && m <= 0xD7) {
            pos += 2;
            continue;
        }
        int32_t L = u16at(pos + 2);
        if (bad || L < 2 || int64_t(pos) + 2 + L > len) return false;
        int32_t p = pos + 4, l = L - 2;
        bool ok = true;
        switch (m) {
            case 0xC0:
            case 0xC1:
                if (streamed) return restartWhole = true, false;
                ok = readSOF(p, l);
                break;
            case 0xC2: case 0xC3: case 0xC5: case 0xC6: case 0xC7: case 0xC9:
            case 0xCA: case 0xCB: case 0xCD: case 0xCE: case 0xCF: return false;
            case 0xC4: ok = readDHT(p, l); break;
            case 0xDB: ok = readDQT(p, l); break;
            case 0xDD:
                restartInterval = l >= 2 ? u16at(p) : 0;
                break;
            case 0xEE:
                if (streamed) return restartWhole = true, false;
                if (l >= 12 && data[p] == 'A' && data[p + 1] == 'd') adobeTransform = data[p + 11];
                break;
            case 0xDA:
                if (streamed) return restartWhole = true, false;
                if (!readScan(p, l)) return false;
                scanned = true;
                continue;
            default: break;
        }
        if (!ok) return false;
        pos += 2 + L;
    }
    return scanned && !bad;
}

// ---- entry point ------------------------------------------------------------------------------------------
Ref<JXImage> JXJpeg::decode(const uint8_t* bytes, int32_t n, int64_t maxPixels) {
    JXImageTarget t;
    if (!decodeInto(bytes, n, t, maxPixels)) return nullptr;
    return t.image;
}

bool JXJpeg::decodeInto(const uint8_t* bytes, int32_t n, JXPixelTarget& target, int64_t maxPixels) {
    if (!bytes || n <= 0) return false;
    Ref<JXJpegDecoder> d = make<JXJpegDecoder>();
    d->data = bytes;
    d->len = n;
    d->maxPixels = maxPixels;
    d->vector = jxMediaVectorCode();
    d->wide = jxMediaWideVectorCode();
    d->target = &target;
    if (d->parse()) return d->image(target);
    if (!d->restartWhole) return false;
    // The file goes on after its streamed scan in a way that changes the
    // pixels: decoded again into whole planes, into the same buffer.
    Ref<JXJpegDecoder> w = make<JXJpegDecoder>();
    w->data = bytes;
    w->len = n;
    w->maxPixels = maxPixels;
    w->vector = d->vector;
    w->wide = d->wide;
    w->noStream = true;
    w->pixels = d->pixels;
    w->pixelsW = d->pixelsW;
    w->pixelsH = d->pixelsH;
    return w->parse() && w->image(target);
}
