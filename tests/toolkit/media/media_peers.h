// Helpers of the VP8, WebM and sound tests: running peer tools in a
// temporary folder, and frames of the kinds of content a recorder meets
// (flat, gradients, noise, screenshots, photos).
#pragma once

#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

namespace media_peers {

inline bool have(const char* tool) {
    std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

inline int run(const std::string& cmd) {
    int st = std::system((cmd + " >/dev/null 2>&1").c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Standard output of cmd (standard error joined in), or "" when it failed.
inline std::string capture(const std::string& cmd) {
    std::string out;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

inline std::string q(const std::string& s) { return "'" + s + "'"; }

struct TempDir {
    std::string path;
    TempDir() {
        char tmpl[] = "/tmp/jx-vp8-XXXXXX";
        path = mkdtemp(tmpl) ? tmpl : "";
    }
    ~TempDir() {
        if (!path.empty()) run("rm -rf " + q(path));
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

inline void writeFile(const std::string& path, const uint8_t* p, size_t n) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(p), std::streamsize(n));
}

inline std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An IVF file (the plain frame container vpxdec and ffmpeg read) of VP8 frames.
inline std::vector<uint8_t> ivf(int w, int h, const std::vector<std::vector<uint8_t>>& frames) {
    std::vector<uint8_t> f;
    auto le = [&](uint64_t v, int n) {
        for (int i = 0; i < n; i++) f.push_back(uint8_t(v >> (8 * i)));
    };
    f.insert(f.end(), {'D', 'K', 'I', 'F'});
    le(0, 2);
    le(32, 2);
    f.insert(f.end(), {'V', 'P', '8', '0'});
    le(uint64_t(w), 2);
    le(uint64_t(h), 2);
    le(30, 4);
    le(1, 4);
    le(frames.size(), 4);
    le(0, 4);
    for (size_t i = 0; i < frames.size(); i++) {
        le(frames[i].size(), 4);
        le(i, 8);
        f.insert(f.end(), frames[i].begin(), frames[i].end());
    }
    return f;
}

enum class Content { Flat, Gradient, Noise, Screen, Photo };

inline const char* name(Content c) {
    switch (c) {
    case Content::Flat: return "flat";
    case Content::Gradient: return "gradient";
    case Content::Noise: return "noise";
    case Content::Screen: return "screen";
    default: return "photo";
    }
}

// w x h opaque 0xAARRGGBB pixels; seed varies the frame.
inline std::vector<uint32_t> frame(Content c, int w, int h, uint32_t seed) {
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    std::mt19937 rng(seed);
    auto rgb = [](int r, int g, int b) {
        auto cl = [](int v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
        return 0xFF000000u | cl(r) << 16 | cl(g) << 8 | cl(b);
    };
    switch (c) {
    case Content::Flat: {
        uint32_t v = rgb(int(rng() % 256), int(rng() % 256), int(rng() % 256));
        for (auto& p : px) p = v;
        break;
    }
    case Content::Gradient:
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                px[size_t(y) * w + x] = rgb(x * 255 / (w > 1 ? w - 1 : 1), y * 255 / (h > 1 ? h - 1 : 1),
                                            int(seed * 40 + (x + y) / 2) & 255);
        break;
    case Content::Noise:
        for (auto& p : px) p = 0xFF000000u | (rng() & 0xFFFFFF);
        break;
    case Content::Screen: {
        // A window: title bar, a sidebar, panels with hard edges, rows of
        // text-like glyph strokes and a few saturated controls.
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) px[size_t(y) * w + x] = y < 24 ? rgb(222, 222, 226) : rgb(250, 250, 250);
        auto rect = [&](int x0, int y0, int rw, int rh, uint32_t v) {
            for (int y = y0; y < y0 + rh && y < h; y++)
                for (int x = x0; x < x0 + rw && x < w; x++)
                    if (x >= 0 && y >= 0) px[size_t(y) * w + x] = v;
        };
        rect(0, 24, w / 5, h, rgb(236, 238, 242));
        for (int k = 0; k < 12; k++) {
            int x0 = int(rng() % uint32_t(w)), y0 = 24 + int(rng() % uint32_t(h > 24 ? h - 24 : 1));
            rect(x0, y0, 20 + int(rng() % 120), 10 + int(rng() % 60),
                 rgb(int(rng() % 256), int(rng() % 256), int(rng() % 256)));
        }
        // Text: words of glyphs from one small fixed font, in lines.
        std::mt19937 font(99);
        uint64_t glyphs[26];
        for (auto& g : glyphs) g = (uint64_t(font()) << 32 | font()) & 0x7FFFFFFFFFull;  // 5 x 8 bits
        for (int y = 30; y + 8 < h; y += 16) {
            if (rng() % 3 == 0) continue;  // blank lines and paragraph gaps
            int x = w / 5 + 8, end = x + int(rng() % uint32_t(w - x > 8 ? w - x : 8));
            while (x + 6 < end && x + 6 < w - 8) {
                int len = 2 + int(rng() % 7);
                for (int k = 0; k < len && x + 6 < w - 8; k++, x += 6) {
                    uint64_t g = glyphs[rng() % 26];
                    for (int r = 0; r < 8; r++)
                        for (int c = 0; c < 5; c++)
                            if (g >> (r * 5 + c) & 1) px[size_t(y + r) * w + x + c] = rgb(30, 30, 34);
                }
                x += 6;
            }
        }
        break;
    }
    case Content::Photo: {
        // Smooth shapes under soft lighting with fine grain, as a camera sees.
        double cx = w * 0.4, cy = h * 0.6;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                double d = std::hypot(x - cx, y - cy) / (w + h);
                double sky = 1.0 - double(y) / (h + 1);
                int n = int(rng() % 9) - 4;
                int r = int(90 + 120 * sky + 60 * std::sin(x * 0.05 + seed) - 100 * d) + n;
                int g = int(110 + 90 * sky + 50 * std::cos(y * 0.07) - 80 * d) + n;
                int b = int(140 + 100 * sky - 60 * std::sin((x + y) * 0.03)) + n;
                px[size_t(y) * w + x] = rgb(r, g, b);
            }
        break;
    }
    }
    return px;
}

}  // namespace media_peers
