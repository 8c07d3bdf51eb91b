// Helpers shared by the codec tests: decoding into vectors, fixture files,
// and small independent writers (DEFLATE bits, stored zlib streams, PNG
// chunks) for building test inputs by hand.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/Data.h"
#include "toolkit/media/JXInflate.h"
#include "toolkit/media/JXJpeg.h"
#include "toolkit/media/JXMediaPixels.h"
#include "toolkit/media/JXPng.h"

namespace media_test {

using Bytes = std::vector<uint8_t>;

struct Pixels : JXPixelTarget {
    int32_t w = 0, h = 0;
    std::vector<uint32_t> px;
    bool asked = false;
    uint32_t* pixelsFor(int32_t width, int32_t height) override {
        asked = true;
        w = width;
        h = height;
        px.assign(size_t(width) * size_t(height), 0);
        return px.data();
    }
    uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
};

// Decoded pixels, or w == 0 when the decoder refused the input.
inline Pixels decodePng(const Bytes& b) {
    Pixels p;
    if (!JXPng::decodeInto(b.data(), int32_t(b.size()), p)) p = Pixels{};
    return p;
}
inline Pixels decodeJpeg(const Bytes& b) {
    Pixels p;
    if (!JXJpeg::decodeInto(b.data(), int32_t(b.size()), p)) p = Pixels{};
    return p;
}

// Fixtures live beside this header.
inline std::string dataPath(const char* name) {
    std::string f = __FILE__;
    size_t cut = f.find_last_of("/\\");
    return f.substr(0, cut + 1) + "data/" + name;
}

inline Bytes readFile(const std::string& path) {
    Bytes out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}

// Puts the vector-code switches back as they were when it goes out of scope:
// for tests that force each code path in turn.
struct VectorCodeRestore {
    bool was = jxMediaVectorCode(), wide = jxMediaWideVectorCode();
    ~VectorCodeRestore() {
        jxMediaSetVectorCode(was);
        jxMediaSetWideVectorCode(wide);
    }
};

// The bytes of a Data, none for null.
inline Bytes bytesOf(const Data* d) { return d ? Bytes(d->bytes(), d->bytes() + d->length()) : Bytes(); }

// A fixture's bytes; a missing or empty fixture fails the test.
inline Bytes fixture(const char* name) {
    Bytes b = readFile(dataPath(name));
    EXPECT_FALSE(b.empty()) << name;
    return b;
}

// DEFLATE bit writer: fields least significant bit first, Huffman codes most
// significant bit first.
struct BitWriter {
    Bytes out;
    uint32_t acc = 0;
    int n = 0;
    void put(uint32_t v, int bits) {
        for (int i = 0; i < bits; i++) {
            acc |= ((v >> i) & 1u) << n;
            if (++n == 8) {
                out.push_back(uint8_t(acc));
                acc = 0;
                n = 0;
            }
        }
    }
    void code(uint32_t c, int bits) {
        for (int i = bits - 1; i >= 0; i--) put((c >> i) & 1u, 1);
    }
    void flush() {
        if (n) out.push_back(uint8_t(acc));
        acc = 0;
        n = 0;
    }
};

// Canonical codes from code lengths (RFC 1951 3.2.2).
inline std::vector<uint32_t> canonical(const std::vector<int>& lens) {
    int count[16] = {}, next[16] = {};
    for (int l : lens) count[l]++;
    count[0] = 0;
    int code = 0;
    for (int b = 1; b < 16; b++) {
        code = (code + count[b - 1]) << 1;
        next[b] = code;
    }
    std::vector<uint32_t> codes(lens.size());
    for (size_t i = 0; i < lens.size(); i++)
        if (lens[i]) codes[i] = uint32_t(next[lens[i]]++);
    return codes;
}

// One dynamic block header: every length is sent as its own code-length
// symbol through a fixed complete code-length code (13 symbols of 4 bits,
// 6 of 5 bits). `lenSyms`, when given, replaces the plain list of
// code-length symbols ({symbol, extra value} pairs) to test repeats.
struct LenSym {
    int sym;
    int extra;
};
inline void dynamicHeader(BitWriter& w, int hlit, int hdist, const std::vector<int>& lens,
                          const std::vector<LenSym>* lenSyms = nullptr) {
    static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::vector<int> cl(19);
    for (int s = 0; s < 19; s++) cl[s] = s < 13 ? 4 : 5;
    std::vector<uint32_t> clc = canonical(cl);
    w.put(uint32_t(hlit - 257), 5);
    w.put(uint32_t(hdist - 1), 5);
    w.put(19 - 4, 4);
    for (int i = 0; i < 19; i++) w.put(uint32_t(cl[order[i]]), 3);
    if (lenSyms) {
        for (const LenSym& ls : *lenSyms) {
            w.code(clc[ls.sym], cl[ls.sym]);
            if (ls.sym == 16) w.put(uint32_t(ls.extra), 2);
            if (ls.sym == 17) w.put(uint32_t(ls.extra), 3);
            if (ls.sym == 18) w.put(uint32_t(ls.extra), 7);
        }
    } else {
        for (int l : lens) w.code(clc[l], cl[l]);
    }
}

inline uint32_t adler32(const uint8_t* p, size_t n) {
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < n; i++) {
        a = (a + p[i]) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

inline void be32(Bytes& d, uint32_t v) {
    d.push_back(uint8_t(v >> 24));
    d.push_back(uint8_t(v >> 16));
    d.push_back(uint8_t(v >> 8));
    d.push_back(uint8_t(v));
}

// A zlib stream of stored blocks (no compression), written independently of
// the library's encoder.
inline Bytes zlibStored(const Bytes& data) {
    Bytes z = {0x78, 0x01};
    size_t pos = 0;
    do {
        size_t n = data.size() - pos < 65535 ? data.size() - pos : 65535;
        bool last = pos + n == data.size();
        z.push_back(last ? 1 : 0);
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), data.begin() + long(pos), data.begin() + long(pos + n));
        pos += n;
    } while (pos < data.size());
    be32(z, adler32(data.data(), data.size()));
    return z;
}

// Bitwise CRC-32, independent of the library's table.
inline uint32_t crcBitwise(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; i++) {
        c ^= p[i];
        for (int k = 0; k < 8; k++) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return ~c;
}

inline void chunk(Bytes& f, const char* type, const Bytes& body) {
    be32(f, uint32_t(body.size()));
    Bytes tb(type, type + 4);
    tb.insert(tb.end(), body.begin(), body.end());
    f.insert(f.end(), tb.begin(), tb.end());
    be32(f, crcBitwise(tb.data(), tb.size()));
}

inline Bytes pngSignature() { return {137, 80, 78, 71, 13, 10, 26, 10}; }

inline Bytes ihdr(uint32_t w, uint32_t h, int depth, int colour, int interlace = 0) {
    Bytes b;
    be32(b, w);
    be32(b, h);
    b.push_back(uint8_t(depth));
    b.push_back(uint8_t(colour));
    b.push_back(0);
    b.push_back(0);
    b.push_back(uint8_t(interlace));
    return b;
}

// A complete PNG of the given filtered scanlines (filter bytes included).
inline Bytes pngFile(const Bytes& header, const Bytes& scanlines, const Bytes& plte = {},
                     const Bytes& trns = {}) {
    Bytes f = pngSignature();
    chunk(f, "IHDR", header);
    if (!plte.empty()) chunk(f, "PLTE", plte);
    if (!trns.empty()) chunk(f, "tRNS", trns);
    chunk(f, "IDAT", zlibStored(scanlines));
    chunk(f, "IEND", {});
    return f;
}

// Pixels of a binary PPM (P6) or PGM (P5) file with maxval 255; w == 0 for
// another kind of file or one too short for its header.
inline Pixels readPnm(const Bytes& f) {
    Pixels p;
    size_t i = 0;
    auto token = [&]() {
        while (i < f.size() && isspace(f[i])) i++;
        size_t s = i;
        while (i < f.size() && !isspace(f[i])) i++;
        return std::string(f.begin() + long(s), f.begin() + long(i));
    };
    std::string magic = token();
    if (magic != "P5" && magic != "P6") return p;
    int w = std::stoi(token()), h = std::stoi(token());
    token();
    i++;
    p.pixelsFor(w, h);
    size_t need = size_t(w) * h * (magic == "P5" ? 1 : 3);
    if (f.size() < i + need) return Pixels{};
    for (size_t k = 0; k < size_t(w) * h; k++) {
        uint32_t r, g, b;
        if (magic == "P5") r = g = b = f[i++];
        else r = f[i], g = f[i + 1], b = f[i + 2], i += 3;
        p.px[k] = 0xFF000000u | r << 16 | g << 8 | b;
    }
    return p;
}

}  // namespace media_test
