// Codec benchmarks against the libraries an application would otherwise use,
// on the same inputs in the same run: inflate against zlib's uncompress and
// libdeflate; PNG decoding against libpng (simplified API) and libspng; PNG
// encoding against libpng; JPEG decoding against libjpeg-turbo (TurboJPEG),
// with its SIMD code and without (a second copy of the library loaded with
// JSIMD_FORCENONE=1). Inputs: a photo-like and a screenshot-like image,
// pictures with detail at every scale as photographs have (the JPEG matrix),
// and for inflate real data found on the machine (nothing is downloaded):
// text (/usr/share/common-licenses and the packages' copyright files under
// /usr/share/doc), programs (/usr/bin) and pixels (the icons' PNG files under
// /usr/share/icons, decoded), each compressed by zlib at level 6. The end of
// the run prints our time over the peer's.
//
// Sections: inputs · peers · inflate · PNG decode · PNG encode · JPEG decode ·
// ratio report.
// Ours first: libpng's header defines macros named like our filter constants.
#include "toolkit/core/JXImage.h"
#include "toolkit/media/JXInflate.h"
#include "toolkit/media/JXJpeg.h"
#include "toolkit/media/JXPng.h"
#include "toolkit/media/JXPngEncode.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <libdeflate.h>
#include <png.h>
#include <spng.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>


namespace {

using Bytes = std::vector<uint8_t>;

// ---- inputs -------------------------------------------------------------------------
struct Image {
    int w = 0, h = 0;
    std::vector<uint32_t> px;  // 0xAARRGGBB
};

Image photo(int w, int h) {
    Image im{w, h, std::vector<uint32_t>(size_t(w) * h)};
    std::mt19937 rng(1);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            double r = 128 + 90 * std::sin(x / 37.0) * std::cos(y / 23.0) + int(rng() % 17) - 8;
            double g = 120 + 80 * std::sin((x + 2 * y) / 61.0) + int(rng() % 11) - 5;
            double b = 100 + 60 * std::cos((x - y) / 41.0) + 40 * std::sin(y / 7.0) + int(rng() % 9) - 4;
            auto c = [](double v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
            im.px[size_t(y) * w + x] = 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
        }
    return im;
}

Image screenshot(int w, int h) {
    Image im{w, h, std::vector<uint32_t>(size_t(w) * h)};
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint32_t c;
            if (y < 28) c = x % 140 < 128 ? 0xFF3C3C46 : 0xFFC8C8D2;
            else if (x < 220) c = (y / 22) % 2 ? 0xFFEBEBF0 : 0xFFFAFAFA;
            else if (y % 20 >= 6 && y % 20 <= 14 && (x * 7 + y * 3) % 13 < 6 && x % 300 < 260) c = 0xFF141414;
            else if (x > 1000 && y > 600) c = 0xFF2060C0 + uint32_t((x + y) % 32);
            else c = 0xFFFFFFFF;
            im.px[size_t(y) * w + x] = c;
        }
    return im;
}

// A picture with detail at every scale, as photographs have: colour noise
// summed over octaves with amplitudes falling as 1/f, over a few shapes with
// hard edges, and a little sensor grain.
Image picture(int w, int h, uint32_t seed) {
    std::mt19937 rng(seed);
    constexpr int kOctaves = 7;
    struct Lattice {
        int step, cols;
        std::vector<float> v;  // three channels per point
    };
    std::vector<Lattice> octaves;
    for (int o = 0, step = 512; o < kOctaves; ++o, step /= 2) {
        Lattice l{step, w / step + 2, {}};
        const int rows = h / step + 2;
        l.v.resize(size_t(l.cols) * rows * 3);
        for (float& x : l.v) x = float(int(rng() % 2001) - 1000) / 1000.0f;
        octaves.push_back(std::move(l));
    }
    struct Disc {
        int x, y, r;
        float c[3];
    };
    std::vector<Disc> discs;
    for (int k = 0; k < 24; ++k)
        discs.push_back({int(rng() % uint32_t(w)), int(rng() % uint32_t(h)), 20 + int(rng() % 200),
                         {float(rng() % 120) - 60, float(rng() % 120) - 60, float(rng() % 120) - 60}});
    Image im{w, h, std::vector<uint32_t>(size_t(w) * h)};
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            float c[3] = {120, 110, 100};
            float amp = 70;
            for (const Lattice& l : octaves) {
                const int gx = x / l.step, gy = y / l.step;
                const float fx = float(x % l.step) / float(l.step), fy = float(y % l.step) / float(l.step);
                const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
                for (int ch = 0; ch < 3; ++ch) {
                    auto at = [&](int cx, int cy) { return l.v[(size_t(cy) * l.cols + size_t(cx)) * 3 + size_t(ch)]; };
                    const float top = at(gx, gy) + (at(gx + 1, gy) - at(gx, gy)) * sx;
                    const float bottom = at(gx, gy + 1) + (at(gx + 1, gy + 1) - at(gx, gy + 1)) * sx;
                    c[ch] += amp * (top + (bottom - top) * sy) * (ch == 0 ? 1.0f : 0.8f);
                }
                amp *= 0.55f;
            }
            for (const Disc& d : discs)
                if ((x - d.x) * (x - d.x) + (y - d.y) * (y - d.y) < d.r * d.r)
                    for (int ch = 0; ch < 3; ++ch) c[ch] += d.c[ch];
            auto q = [&](float v) {
                v += float(int(rng() % 7) - 3);
                return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v);
            };
            im.px[size_t(y) * w + x] = 0xFF000000u | q(c[0]) << 16 | q(c[1]) << 8 | q(c[2]);
        }
    return im;
}

Bytes zlibCompress(const Bytes& in, int level) {
    uLongf n = compressBound(uLong(in.size()));
    Bytes out(n);
    compress2(out.data(), &n, in.data(), uLong(in.size()), level);
    out.resize(n);
    return out;
}

// ---- peers ------------------------------------------------------------------------------
Bytes libpngEncode(const Image& im) {
    png_image pi{};
    pi.version = PNG_IMAGE_VERSION;
    pi.width = png_uint_32(im.w);
    pi.height = png_uint_32(im.h);
    pi.format = PNG_FORMAT_BGRA;
    bool opaque = true;
    for (uint32_t v : im.px) opaque = opaque && (v >> 24) == 0xFF;
    // Opaque images are written as RGB, as ours are.
    std::vector<uint8_t> rgb;
    const void* buf = im.px.data();
    if (opaque) {
        pi.format = PNG_FORMAT_RGB;
        rgb.resize(im.px.size() * 3);
        for (size_t i = 0; i < im.px.size(); i++)
            rgb[3 * i] = uint8_t(im.px[i] >> 16), rgb[3 * i + 1] = uint8_t(im.px[i] >> 8), rgb[3 * i + 2] = uint8_t(im.px[i]);
        buf = rgb.data();
    }
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&pi, nullptr, &size, 0, buf, 0, nullptr);
    Bytes out(size);
    if (!png_image_write_to_memory(&pi, out.data(), &size, 0, buf, 0, nullptr)) out.clear();
    out.resize(size);
    return out;
}

bool libpngDecode(const Bytes& f, std::vector<uint32_t>& out) {
    png_image pi{};
    pi.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&pi, f.data(), f.size())) return false;
    pi.format = PNG_FORMAT_BGRA;
    out.resize(size_t(pi.width) * pi.height);
    bool ok = png_image_finish_read(&pi, nullptr, out.data(), 0, nullptr);
    png_image_free(&pi);
    return ok;
}

bool spngDecode(const Bytes& f, std::vector<uint8_t>& out) {
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, f.data(), f.size());
    size_t n = 0;
    bool ok = spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &n) == 0;
    if (ok) {
        out.resize(n);
        ok = spng_decode_image(ctx, out.data(), n, SPNG_FMT_RGBA8, 0) == 0;
    }
    spng_ctx_free(ctx);
    return ok;
}

Bytes turboEncode(const Image& im, int subsamp, int quality) {
    tjhandle h = tjInitCompress();
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    tjCompress2(h, reinterpret_cast<const unsigned char*>(im.px.data()), im.w, 0, im.h, TJPF_BGRA, &buf, &size,
                subsamp, quality, 0);
    Bytes out(buf, buf + size);
    tjFree(buf);
    tjDestroy(h);
    return out;
}


// A small JPEG that makes each copy of TurboJPEG settle its SIMD choice.
const Bytes& turboProbe() {
    static const Bytes probe = [] {
        Image im{64, 64, std::vector<uint32_t>(64 * 64, 0xFF808080u)};
        return turboEncode(im, TJSAMP_420, 80);
    }();
    return probe;
}

// TurboJPEG's decoder entry points, from the linked library or from a private
// copy loaded after JSIMD_FORCENONE=1 was set (the library reads it once).
struct Turbo {
    tjhandle (*init)() = nullptr;
    int (*decompress)(tjhandle, const unsigned char*, unsigned long, unsigned char*, int, int, int, int, int) = nullptr;
    int (*destroy)(tjhandle) = nullptr;
    tjhandle handle = nullptr;
};

Turbo& turboSimd() {
    static Turbo t = [] {
        Turbo x;
        x.init = tjInitDecompress;
        x.decompress = tjDecompress2;
        x.destroy = tjDestroy;
        x.handle = tjInitDecompress();
        return x;
    }();
    return t;
}

Turbo& turboScalar() {
    static Turbo t = [] {
        Turbo x;
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void*>(&tjInitDecompress), &info) || !info.dli_fname) return x;
        // A copy under another name is a separate instance with its own state.
        std::string copy = "/tmp/jx-bench-turbojpeg-" + std::to_string(getpid()) + ".so";
        std::string cmd = "cp '" + std::string(info.dli_fname) + "' '" + copy + "'";
        if (std::system(cmd.c_str()) != 0) return x;
        // The library decides on SIMD at its first coding call and keeps the
        // answer: the linked copy decides now (without the variable), the
        // private copy while the variable is set.
        const Bytes& probe = turboProbe();
        std::vector<uint32_t> scratch(64 * 64);
        Turbo& simd = turboSimd();
        simd.decompress(simd.handle, probe.data(), probe.size(), reinterpret_cast<unsigned char*>(scratch.data()),
                        64, 0, 64, TJPF_BGRA, 0);
        setenv("JSIMD_FORCENONE", "1", 1);
        void* lib = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
        std::remove(copy.c_str());
        if (lib) {
            x.init = reinterpret_cast<tjhandle (*)()>(dlsym(lib, "tjInitDecompress"));
            x.decompress = reinterpret_cast<decltype(x.decompress)>(dlsym(lib, "tjDecompress2"));
            x.destroy = reinterpret_cast<int (*)(tjhandle)>(dlsym(lib, "tjDestroy"));
            if (x.init && x.decompress) {
                x.handle = x.init();
                x.decompress(x.handle, probe.data(), probe.size(), reinterpret_cast<unsigned char*>(scratch.data()),
                             64, 0, 64, TJPF_BGRA, 0);
            }
        }
        unsetenv("JSIMD_FORCENONE");
        return x;
    }();
    return t;
}

// ---- real data on the machine ----------------------------------------------------------------
// Files in name order, so every run reads the same bytes.
std::vector<std::string> filesUnder(const std::string& dir, bool recursive, const std::string& suffix = "") {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    std::error_code ec;
    auto take = [&](const fs::directory_entry& e) {
        std::error_code e2;
        const std::string p = e.path().string();
        if (e.is_regular_file(e2) && (suffix.empty() || (p.size() >= suffix.size() &&
                                                         p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0)))
            out.push_back(p);
    };
    if (recursive) {
        for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec))
            take(*it);
    } else {
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) take(*it);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void appendFile(Bytes& out, const std::string& path, size_t cap) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return;
    uint8_t buf[65536];
    size_t n;
    while (out.size() < cap && (n = std::fread(buf, 1, std::min(sizeof buf, cap - out.size()), f)) > 0)
        out.insert(out.end(), buf, buf + n);
    std::fclose(f);
}

// Text: the licences, then the packages' copyright files, up to cap bytes.
Bytes realText(size_t cap) {
    Bytes out;
    for (const std::string& p : filesUnder("/usr/share/common-licenses", false)) appendFile(out, p, cap);
    for (const std::string& d : filesUnder("/usr/share/doc", true, "/copyright")) appendFile(out, d, cap);
    return out;
}

// Programs: the executables of /usr/bin, whole, up to cap bytes.
Bytes realPrograms(size_t cap) {
    Bytes out;
    for (const std::string& p : filesUnder("/usr/bin", false)) {
        if (out.size() >= cap) break;
        Bytes head;
        appendFile(head, p, 4);
        if (head.size() == 4 && std::memcmp(head.data(), "\x7f" "ELF", 4) == 0) appendFile(out, p, cap);
    }
    return out;
}

// Pixels: the icons' PNG files decoded to 8-bit BGRA rows, up to cap bytes.
Bytes realPixels(size_t cap) {
    Bytes out;
    std::vector<uint32_t> px;
    for (const std::string& p : filesUnder("/usr/share/icons", true, ".png")) {
        if (out.size() >= cap) break;
        Bytes file;
        appendFile(file, p, 16 << 20);
        if (!libpngDecode(file, px)) continue;
        const auto* b = reinterpret_cast<const uint8_t*>(px.data());
        out.insert(out.end(), b, b + std::min(px.size() * 4, cap - out.size()));
    }
    return out;
}

// ---- shared inputs, built once --------------------------------------------------------------
struct Inputs {
    Image photo = ::photo(1024, 768);
    Image screen = ::screenshot(1280, 800);
    // Real data, each with its zlib stream (level 6): 0 text, 1 the first
    // KiB of that text, 2 programs, 3 pixels.
    std::vector<Bytes> corpus = [] {
        std::vector<Bytes> v{realText(8 << 20), {}, realPrograms(8 << 20), realPixels(8 << 20)};
        v[1].assign(v[0].begin(), v[0].begin() + long(std::min<size_t>(v[0].size(), 1024)));
        return v;
    }();
    std::vector<Bytes> corpusZ = [this] {
        std::vector<Bytes> v;
        for (const Bytes& b : corpus) v.push_back(zlibCompress(b, 6));
        return v;
    }();
    Bytes photoPng = libpngEncode(photo);
    Bytes screenPng = libpngEncode(screen);
    Bytes photoJpg = turboEncode(photo, TJSAMP_420, 85);
    Bytes screenJpg = turboEncode(screen, TJSAMP_444, 90);
    // Photos at two sizes, 4:2:0 and 4:4:4, quality 75 and 90 (see jpegCase).
    Image photoVga = ::picture(640, 480, 3), photoHd = ::picture(1920, 1080, 4);
    // A large picture with an alpha channel (a soft-edged overlay): RGBA rows.
    Image overlay = [] {
        Image im = ::photo(2560, 1440);
        for (int y = 0; y < im.h; y++)
            for (int x = 0; x < im.w; x++) {
                const uint32_t a = uint32_t(255 * (x + y) / (im.w + im.h - 2));
                uint32_t& p = im.px[size_t(y) * im.w + x];
                p = (p & 0x00FFFFFFu) | a << 24;
            }
        return im;
    }();
    Bytes overlayPng = libpngEncode(overlay);
    std::vector<Bytes> jpegMatrix = [this] {
        std::vector<Bytes> v;
        for (const Image* im : {&photoVga, &photoHd})
            for (int samp : {TJSAMP_420, TJSAMP_444})
                for (int q : {75, 90}) v.push_back(turboEncode(*im, samp, q));
        return v;
    }();
};

const Inputs& in() {
    static const Inputs inputs;
    return inputs;
}

struct Target : JXPixelTarget {
    std::vector<uint32_t> px;
    uint32_t* pixelsFor(int32_t w, int32_t h) override {
        px.resize(size_t(w) * h);
        return px.data();
    }
};

// ---- inflate ---------------------------------------------------------------------------------
// Argument 0: text (the licences and copyright files, 8 MiB or what the
// machine has), 1: its first KiB, 2: programs (/usr/bin), 3: pixels (icons).
// A corpus the machine lacks is skipped, not replaced by made-up data.
void Inflate_Corpus_Jaxtor(benchmark::State& st) {
    const Bytes& raw = in().corpus[size_t(st.range(0))];
    const Bytes& z = in().corpusZ[size_t(st.range(0))];
    if (raw.empty()) return st.SkipWithError("no such files on this machine");
    for (auto _ : st) {
        Ref<JXInflate> d = make<JXInflate>();
        d->reserve(int32_t(raw.size()));
        if (!d->run(z.data(), int32_t(z.size())) || size_t(d->length()) != raw.size())
            st.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(d->bytes());
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(raw.size()));
    st.counters["raw_KiB"] = double(raw.size()) / 1024.0;
}
void Inflate_Corpus_Zlib(benchmark::State& st) {
    const Bytes& raw = in().corpus[size_t(st.range(0))];
    const Bytes& z = in().corpusZ[size_t(st.range(0))];
    if (raw.empty()) return st.SkipWithError("no such files on this machine");
    Bytes out(raw.size());
    for (auto _ : st) {
        uLongf n = uLongf(out.size());
        if (uncompress(out.data(), &n, z.data(), uLong(z.size())) != Z_OK || n != out.size())
            st.SkipWithError("zlib failed");
        benchmark::DoNotOptimize(out.data());
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(raw.size()));
}
void Inflate_Corpus_Libdeflate(benchmark::State& st) {
    const Bytes& raw = in().corpus[size_t(st.range(0))];
    const Bytes& z = in().corpusZ[size_t(st.range(0))];
    if (raw.empty()) return st.SkipWithError("no such files on this machine");
    Bytes out(raw.size());
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    for (auto _ : st) {
        if (libdeflate_zlib_decompress(d, z.data(), z.size(), out.data(), out.size(), nullptr) != LIBDEFLATE_SUCCESS)
            st.SkipWithError("libdeflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    libdeflate_free_decompressor(d);
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(raw.size()));
}
BENCHMARK(Inflate_Corpus_Jaxtor)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(Inflate_Corpus_Zlib)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(Inflate_Corpus_Libdeflate)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// Outputs of 32 and 64 MiB: the real text corpus repeated, built on first
// use. The decoder's own buffer is fresh on every call, so its pages fault in
// each time, as they do for the FreshBuffer peers; the other peers and runInto
// write into one buffer the caller keeps.
struct LargeText {
    Bytes text, z;
};
const LargeText& largeText(int64_t mib) {
    static std::map<int64_t, LargeText> made;
    LargeText& t = made[mib];
    if (t.text.empty()) {
        const Bytes& unit = in().corpus[0];
        while (!unit.empty() && t.text.size() < (size_t(mib) << 20)) t.text.insert(t.text.end(), unit.begin(), unit.end());
        t.text.resize(size_t(mib) << 20);
        t.z = zlibCompress(t.text, 6);
    }
    return t;
}

void Inflate_Large_Jaxtor(benchmark::State& st) {
    const LargeText& t = largeText(st.range(0));
    for (auto _ : st) {
        Ref<JXInflate> d = make<JXInflate>();
        d->reserve(int32_t(t.text.size()));
        if (!d->run(t.z.data(), int32_t(t.z.size())) || size_t(d->length()) != t.text.size())
            st.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(d->bytes());
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(t.text.size()));
}
void Inflate_LargeIntoBuffer_Jaxtor(benchmark::State& st) {
    const LargeText& t = largeText(st.range(0));
    Bytes out(t.text.size());
    for (auto _ : st) {
        Ref<JXInflate> d = make<JXInflate>();
        if (!d->runInto(t.z.data(), int32_t(t.z.size()), out.data(), int32_t(out.size())) ||
            size_t(d->length()) != t.text.size())
            st.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(t.text.size()));
}
void Inflate_Large_Zlib(benchmark::State& st) {
    const LargeText& t = largeText(st.range(0));
    Bytes out(t.text.size());
    for (auto _ : st) {
        uLongf n = uLongf(out.size());
        if (uncompress(out.data(), &n, t.z.data(), uLong(t.z.size())) != Z_OK || n != out.size())
            st.SkipWithError("zlib failed");
        benchmark::DoNotOptimize(out.data());
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(out.size()));
}
void Inflate_Large_Libdeflate(benchmark::State& st) {
    const LargeText& t = largeText(st.range(0));
    Bytes out(t.text.size());
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    for (auto _ : st) {
        if (libdeflate_zlib_decompress(d, t.z.data(), t.z.size(), out.data(), out.size(), nullptr) !=
            LIBDEFLATE_SUCCESS)
            st.SkipWithError("libdeflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    libdeflate_free_decompressor(d);
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(out.size()));
}
// The peers of Inflate_Large_Jaxtor: a buffer made for each stream and freed
// after it (not zeroed, as the decoder's own is not), so the same fresh pages
// fault in on every call.
void Inflate_LargeFreshBuffer_Zlib(benchmark::State& st) {
    const LargeText& t = largeText(st.range(0));
    for (auto _ : st) {
        std::unique_ptr<uint8_t[]> out(new uint8_t[t.text.size()]);
        uLongf n = uLongf(t.text.size());
        if (uncompress(out.get(), &n, t.z.data(), uLong(t.z.size())) != Z_OK || n != t.text.size())
            st.SkipWithError("zlib failed");
        benchmark::DoNotOptimize(out.get());
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(t.text.size()));
}
void Inflate_LargeFreshBuffer_Libdeflate(benchmark::State& st) {
    const LargeText& t = largeText(st.range(0));
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    for (auto _ : st) {
        std::unique_ptr<uint8_t[]> out(new uint8_t[t.text.size()]);
        if (libdeflate_zlib_decompress(d, t.z.data(), t.z.size(), out.get(), t.text.size(), nullptr) !=
            LIBDEFLATE_SUCCESS)
            st.SkipWithError("libdeflate failed");
        benchmark::DoNotOptimize(out.get());
    }
    libdeflate_free_decompressor(d);
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(t.text.size()));
}
BENCHMARK(Inflate_Large_Jaxtor)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(Inflate_LargeIntoBuffer_Jaxtor)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(Inflate_Large_Zlib)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(Inflate_Large_Libdeflate)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(Inflate_LargeFreshBuffer_Zlib)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(Inflate_LargeFreshBuffer_Libdeflate)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

// ---- PNG decode --------------------------------------------------------------------------------
const Bytes& pngOf(int which) {
    return which == 0 ? in().photoPng : which == 1 ? in().screenPng : in().overlayPng;
}

void PngDecode_Jaxtor(benchmark::State& st) {
    const Bytes& f = pngOf(int(st.range(0)));
    Target t;
    for (auto _ : st) {
        if (!JXPng::decodeInto(f.data(), int32_t(f.size()), t)) st.SkipWithError("decode failed");
        benchmark::DoNotOptimize(t.px.data());
    }
}
void PngDecode_Libpng(benchmark::State& st) {
    const Bytes& f = pngOf(int(st.range(0)));
    std::vector<uint32_t> out;
    for (auto _ : st) {
        if (!libpngDecode(f, out)) st.SkipWithError("libpng failed");
        benchmark::DoNotOptimize(out.data());
    }
}
void PngDecode_Spng(benchmark::State& st) {
    const Bytes& f = pngOf(int(st.range(0)));
    std::vector<uint8_t> out;
    for (auto _ : st) {
        if (!spngDecode(f, out)) st.SkipWithError("spng failed");
        benchmark::DoNotOptimize(out.data());
    }
}
// Argument 0: photo, 1: screenshot, 2: a large RGBA overlay (2560 x 1440).
BENCHMARK(PngDecode_Jaxtor)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(PngDecode_Libpng)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(PngDecode_Spng)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// What an application calls: the public JXPng::decode, a new image for each
// file, next to the peers each given a new buffer for each file (the rows
// above write into one buffer kept from call to call).
void PngDecodeImage_Jaxtor(benchmark::State& st) {
    const Bytes& f = pngOf(int(st.range(0)));
    for (auto _ : st) {
        Ref<JXImage> im = JXPng::decode(f.data(), int32_t(f.size()));
        if (!im) st.SkipWithError("decode failed");
        benchmark::DoNotOptimize(im.get());
    }
}
void PngDecodeImage_Libpng(benchmark::State& st) {
    const Bytes& f = pngOf(int(st.range(0)));
    for (auto _ : st) {
        std::vector<uint32_t> out;
        if (!libpngDecode(f, out)) st.SkipWithError("libpng failed");
        benchmark::DoNotOptimize(out.data());
    }
}
void PngDecodeImage_Spng(benchmark::State& st) {
    const Bytes& f = pngOf(int(st.range(0)));
    for (auto _ : st) {
        std::vector<uint8_t> out;
        if (!spngDecode(f, out)) st.SkipWithError("spng failed");
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(PngDecodeImage_Jaxtor)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(PngDecodeImage_Libpng)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(PngDecodeImage_Spng)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// ---- PNG encode ---------------------------------------------------------------------------------
const Image& imageOf(int which) {
    return which == 0 ? in().photo : which == 1 ? in().screen : which < 6 ? in().photoVga : in().photoHd;
}

void PngEncode_Jaxtor(benchmark::State& st) {
    const Image& im = imageOf(int(st.range(0)));
    int64_t size = 0;
    for (auto _ : st) {
        JXByteBuf out;
        if (!JXPngEncode::encodePixels(im.px.data(), im.w, im.h, out)) st.SkipWithError("encode failed");
        size = out.length;
    }
    st.counters["bytes"] = double(size);
}
void PngEncode_Libpng(benchmark::State& st) {
    const Image& im = imageOf(int(st.range(0)));
    int64_t size = 0;
    for (auto _ : st) size = int64_t(libpngEncode(im).size());
    st.counters["bytes"] = double(size);
}
BENCHMARK(PngEncode_Jaxtor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PngEncode_Libpng)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ---- JPEG decode ---------------------------------------------------------------------------------
// Argument 0: the photo (1024 x 768, 4:2:0, q85); 1: the screenshot (4:4:4,
// q90); 2 + k: photo k of the matrix, k = size * 4 + (4:4:4) * 2 + (q90):
// 2-5 at 640 x 480, 6-9 at 1920 x 1080.
const Bytes& jpgOf(int which) {
    return which == 0 ? in().photoJpg : which == 1 ? in().screenJpg : in().jpegMatrix[size_t(which - 2)];
}

void JpegDecode_Jaxtor(benchmark::State& st) {
    const Bytes& f = jpgOf(int(st.range(0)));
    Target t;
    for (auto _ : st) {
        if (!JXJpeg::decodeInto(f.data(), int32_t(f.size()), t)) st.SkipWithError("decode failed");
        benchmark::DoNotOptimize(t.px.data());
    }
}
void turboBench(benchmark::State& st, Turbo& tj) {
    const Bytes& f = jpgOf(int(st.range(0)));
    const Image& im = imageOf(int(st.range(0)));
    if (!tj.handle) {
        st.SkipWithError("TurboJPEG copy not loaded");
        return;
    }
    std::vector<uint32_t> out(im.px.size());
    for (auto _ : st) {
        if (tj.decompress(tj.handle, f.data(), f.size(), reinterpret_cast<unsigned char*>(out.data()), im.w, 0, im.h,
                          TJPF_BGRA, 0) != 0)
            st.SkipWithError("TurboJPEG failed");
        benchmark::DoNotOptimize(out.data());
    }
}
void JpegDecode_TurboSimd(benchmark::State& st) { turboBench(st, turboSimd()); }
void JpegDecode_TurboScalar(benchmark::State& st) { turboBench(st, turboScalar()); }
BENCHMARK(JpegDecode_Jaxtor)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);
BENCHMARK(JpegDecode_TurboSimd)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);
BENCHMARK(JpegDecode_TurboScalar)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

// ---- ratio report ----------------------------------------------------------------------------------
// Console output as usual, plus the time of each of our benchmarks divided by
// the peer's in CPU time, which a busy machine disturbs less (below 1: we
// are faster).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatios() {
        struct {
            const char* ours;
            const char* peer;
        } pairs[] = {
            {"Inflate_Corpus_Jaxtor/0", "Inflate_Corpus_Zlib/0"},
            {"Inflate_Corpus_Jaxtor/1", "Inflate_Corpus_Zlib/1"},
            {"Inflate_Corpus_Jaxtor/2", "Inflate_Corpus_Zlib/2"},
            {"Inflate_Corpus_Jaxtor/3", "Inflate_Corpus_Zlib/3"},
            {"Inflate_Corpus_Jaxtor/0", "Inflate_Corpus_Libdeflate/0"},
            {"Inflate_Corpus_Jaxtor/3", "Inflate_Corpus_Libdeflate/3"},
            {"Inflate_Large_Jaxtor/32", "Inflate_LargeFreshBuffer_Zlib/32"},
            {"Inflate_Large_Jaxtor/64", "Inflate_LargeFreshBuffer_Zlib/64"},
            {"Inflate_Large_Jaxtor/32", "Inflate_LargeFreshBuffer_Libdeflate/32"},
            {"Inflate_Large_Jaxtor/64", "Inflate_LargeFreshBuffer_Libdeflate/64"},
            {"Inflate_LargeIntoBuffer_Jaxtor/32", "Inflate_Large_Zlib/32"},
            {"Inflate_LargeIntoBuffer_Jaxtor/64", "Inflate_Large_Zlib/64"},
            {"Inflate_LargeIntoBuffer_Jaxtor/32", "Inflate_Large_Libdeflate/32"},
            {"Inflate_LargeIntoBuffer_Jaxtor/64", "Inflate_Large_Libdeflate/64"},
            {"PngDecode_Jaxtor/0", "PngDecode_Libpng/0"},
            {"PngDecode_Jaxtor/1", "PngDecode_Libpng/1"},
            {"PngDecode_Jaxtor/0", "PngDecode_Spng/0"},
            {"PngDecode_Jaxtor/1", "PngDecode_Spng/1"},
            {"PngEncode_Jaxtor/0", "PngEncode_Libpng/0"},
            {"PngEncode_Jaxtor/1", "PngEncode_Libpng/1"},
            {"JpegDecode_Jaxtor/0", "JpegDecode_TurboScalar/0"},
            {"JpegDecode_Jaxtor/1", "JpegDecode_TurboScalar/1"},
            {"JpegDecode_Jaxtor/0", "JpegDecode_TurboSimd/0"},
            {"JpegDecode_Jaxtor/1", "JpegDecode_TurboSimd/1"},
            {"JpegDecode_Jaxtor/2", "JpegDecode_TurboSimd/2"},
            {"JpegDecode_Jaxtor/3", "JpegDecode_TurboSimd/3"},
            {"JpegDecode_Jaxtor/4", "JpegDecode_TurboSimd/4"},
            {"JpegDecode_Jaxtor/5", "JpegDecode_TurboSimd/5"},
            {"JpegDecode_Jaxtor/6", "JpegDecode_TurboSimd/6"},
            {"JpegDecode_Jaxtor/7", "JpegDecode_TurboSimd/7"},
            {"JpegDecode_Jaxtor/8", "JpegDecode_TurboSimd/8"},
            {"JpegDecode_Jaxtor/9", "JpegDecode_TurboSimd/9"},
        };
        std::printf("\nCPU time ratios (ours / peer; below 1.00 is faster; inflate /0 text, /1 1 KiB of text, /2 programs,\n"
                    "/3 pixels; PNG /0 photo, /1 screenshot;\n"
                    "JPEG /2../9: 640x480 then 1920x1080, each 4:2:0 q75, 4:2:0 q90, 4:4:4 q75, 4:4:4 q90):\n");
        for (auto& p : pairs) {
            auto a2 = times.find(p.ours), b2 = times.find(p.peer);
            if (a2 == times.end() || b2 == times.end()) continue;
            std::printf("  %-22s vs %-26s %.2f\n", p.ours, p.peer, a2->second / b2->second);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    in();           // inputs first: encoding them settles the linked copy on SIMD
    turboScalar();  // then the private copy, without SIMD
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
