// The codecs against the tools everyone else trusts: zlib (through Python),
// ImageMagick, pngcheck and libjpeg-turbo's cjpeg/djpeg. The inputs are
// generated at test time into a temporary folder; a missing tool skips.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "media_test_util.h"
#include "toolkit/media/JXPngEncode.h"

using namespace media_test;

namespace {

// Each test runs peers.py with a mode word to fill a temporary folder, then puts the same files
// through a command-line tool and through the toolkit's own codec, and compares bytes or pixels
// exactly. The shell is the only link to the tools: commands are built as strings with paths
// quoted by q, and run turns the outcome into an exit code. Results come back as files, which
// readFile, readPnm and lines load. The tool checks have to come first in a test, because the
// later steps assume the tools exist.
bool have(const char* tool) {
    std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// std::system returns a wait status, not an exit code, so it is unpacked here. A command ended by
// a signal, or a shell that could not be started, gives -1, which no caller's test against 0
// accepts.
int run(const std::string& cmd) {
    int st = std::system((cmd + " >/dev/null 2>&1").c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Single quotes stop the shell from splitting or expanding the path; the string must hold no
// single quote itself.
std::string q(const std::string& s) { return "'" + s + "'"; }

struct TempDir {
    std::string path;
    TempDir() {
        char tmpl[] = "/tmp/jx-media-XXXXXX";
        // mkdtemp replaces the X's in place, so the template is a writable array rather than a
        // pointer to a literal. On failure the path stays empty and the destructor removes
        // nothing.
        path = mkdtemp(tmpl) ? tmpl : "";
    }
    ~TempDir() {
        if (!path.empty()) run("rm -rf " + q(path));
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// A file that cannot be opened gives an empty list, which the callers catch with their minimum
// manifest sizes.
std::vector<std::string> lines(const std::string& file) {
    std::vector<std::string> out;
    std::ifstream in(file);
    std::string l;
    while (std::getline(in, l))
        if (!l.empty()) out.push_back(l);
    return out;
}

std::string peersScript() {
    std::string f = __FILE__;
    // If the compiler was given a bare file name, find_last_of returns npos, npos + 1 wraps to 0
    // and the result is "peers.py" in the current directory.
    return f.substr(0, f.find_last_of('/') + 1) + "peers.py";
}

void writeFile(const std::string& path, const uint8_t* p, size_t n) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a tool opens the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(p), std::streamsize(n));
}

Pixels readPnm(const std::string& path) { return media_test::readPnm(readFile(path)); }

// GTEST_SKIP returns from the enclosing function, so this works only directly in a test body, not
// in a helper.
#define NEED(tool) \
    if (!have(tool)) GTEST_SKIP() << tool << " is not installed"

}  // namespace

TEST(ZlibPeer, StreamsOfEveryLevelAndStrategyDecodeExactly) {
    NEED("python3");
    TempDir d;
    ASSERT_EQ(run("python3 " + q(peersScript()) + " zlib " + q(d.path)), 0);
    auto rows = lines(d / "manifest");
    // The floor keeps a short or empty manifest from passing with hardly anything compared.
    ASSERT_GT(rows.size(), 300u);
    for (const std::string& row : rows) {
        std::istringstream s(row);
        std::string zf, rf;
        s >> zf >> rf;
        Bytes z = readFile(zf), raw = readFile(rf);
        Ref<JXInflate> inf = make<JXInflate>();
        ASSERT_TRUE(inf->run(z.data(), int32_t(z.size()))) << zf;
        ASSERT_EQ(Bytes(inf->bytes(), inf->bytes() + inf->length()), raw) << zf;
        // Into a heap buffer of exactly the content's size: nothing is
        // written past it (the address sanitizer watches) and the bytes agree.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[raw.size() + raw.empty()]);
        // A second decoder is needed because runInto fails on one that already has output.
        Ref<JXInflate> into = make<JXInflate>();
        // The capacity is the content's size, so empty content is decoded with capacity 0 although
        // the buffer has one byte.
        ASSERT_TRUE(into->runInto(z.data(), int32_t(z.size()), exact.get(), int32_t(raw.size()))) << zf;
        ASSERT_TRUE(std::equal(raw.begin(), raw.end(), exact.get())) << zf;
    }
}

TEST(PngPeer, EveryColourTypeAndDepthMatchesImageMagick) {
    NEED("python3");
    NEED("convert-im6.q16");
    TempDir d;
    ASSERT_EQ(run("python3 " + q(peersScript()) + " png " + q(d.path)), 0);
    auto files = lines(d / "manifest");
    ASSERT_GT(files.size(), 60u);
    // One peer run converts the whole matrix: 16-bit samples, of which our
    // decoder keeps the high byte.
    std::string all;
    // The order matters: the converter numbers its outputs from 0 in argument order, so file k is
    // later compared with ref-k.
    for (const std::string& f : files) all += " " + q(f);
    ASSERT_EQ(run("convert-im6.q16" + all + " -depth 16 -endian MSB +adjoin rgba:" + q(d / "ref-%d.rgba")), 0);
    for (size_t k = 0; k < files.size(); k++) {
        const std::string& f = files[k];
        Bytes ref = readFile(d / ("ref-" + std::to_string(k) + ".rgba"));
        Pixels p = decodePng(readFile(f));
        ASSERT_GT(p.w, 0) << f;
        // Four channels of two bytes make 8 bytes a pixel: 37x19 is 703 pixels, so 5624 bytes.
        ASSERT_EQ(ref.size(), size_t(p.w) * p.h * 8) << f;
        for (size_t i = 0; i < p.px.size(); i++) {
            const uint8_t* s = &ref[i * 8];
            // Big-endian samples put the high bytes at the even offsets, R, G, B, A at 0, 2, 4, 6,
            // packed here as ARGB. A sample 0x1234 counts as 0x12; an 8-bit 0xAB widened to 0xABAB
            // gives 0xAB back.
            uint32_t want = uint32_t(s[6]) << 24 | uint32_t(s[0]) << 16 | uint32_t(s[2]) << 8 | s[4];
            ASSERT_EQ(p.px[i], want) << f << " pixel " << i;
        }
        // The same file interlaced is refused.
        if (f.find("37x19_") != std::string::npos || f.find("_37x19") != std::string::npos) {
            std::string il = f + ".il.png";
            ASSERT_EQ(run("convert-im6.q16 " + q(f) + " -interlace PNG " + q(il)), 0);
            EXPECT_EQ(decodePng(readFile(il)).w, 0) << il;
        }
    }
}

TEST(PngPeer, EncodedFilesPassPngcheckAndDecodeElsewhere) {
    NEED("python3");
    NEED("pngcheck");
    NEED("convert-im6.q16");
    TempDir d;
    ASSERT_EQ(run("python3 " + q(peersScript()) + " photo " + q(d.path)), 0);
    for (const char* src : {"photo_67x45.ppm", "screen_200x120.ppm", "photo_1x1.ppm"}) {
        Pixels in = readPnm(d / src);
        ASSERT_GT(in.w, 0) << src;
        for (bool alpha : {false, true}) {
            std::vector<uint32_t> px = in.px;
            // 37 is odd, so the alphas run through all 256 values in any 256 pixels in a row;
            // pixel 7 gets 259 % 256 = 3. Pixel 0 gets alpha 0, and its colour must still survive
            // the encoder.
            if (alpha)
                for (size_t i = 0; i < px.size(); i++) px[i] = (px[i] & 0xFFFFFF) | uint32_t(i * 37 % 256) << 24;
            JXByteBuf out;
            ASSERT_TRUE(JXPngEncode::encodePixels(px.data(), in.w, in.h, out));
            std::string f = d / (std::string(src) + (alpha ? ".a.png" : ".png"));
            writeFile(f, out.bytes, size_t(out.length));
            EXPECT_EQ(run("pngcheck -vv " + q(f)), 0) << f;
            ASSERT_EQ(run("convert-im6.q16 " + q(f) + " -depth 8 rgba:" + q(f + ".rgba")), 0);
            Bytes ref = readFile(f + ".rgba");
            ASSERT_EQ(ref.size(), px.size() * 4);
            for (size_t i = 0; i < px.size(); i++) {
                uint32_t want = uint32_t(ref[4 * i + 3]) << 24 | uint32_t(ref[4 * i]) << 16 |
                                uint32_t(ref[4 * i + 1]) << 8 | ref[4 * i + 2];
                ASSERT_EQ(px[i], want) << f << " pixel " << i;
            }
        }
    }
}

TEST(JpegPeer, SequentialFilesMatchDjpegExactly) {
    media_test::VectorCodeRestore restore;
    NEED("python3");
    NEED("cjpeg");
    NEED("djpeg");
    TempDir d;
    ASSERT_EQ(run("python3 " + q(peersScript()) + " photo " + q(d.path)), 0);
    std::ofstream(d / "scans") << "0;\n1 2;\n";
    // Here a chroma component comes first and luma second, so planes must be matched by component,
    // not by scan order.
    std::ofstream(d / "scans3") << "2;\n0;\n1;\n";
    struct {
        const char* name;
        // Pasted into the command unquoted so that the shell splits it into options. A plain
        // -restart number counts MCU rows, one with B counts MCU blocks.
        std::string options;
    } variants[] = {
        {"444", "-sample 1x1"},
        {"422", "-sample 2x1"},
        {"420", "-sample 2x2"},
        {"440", "-sample 1x2"},
        {"411", "-sample 4x1"},
        {"grey", "-grayscale"},
        {"restart_rows", "-sample 2x2 -restart 1"},
        {"restart_blocks", "-sample 2x1 -restart 3B"},
        {"optimized", "-sample 2x2 -optimize"},
        {"quality1", "-sample 2x2 -quality 1"},
        {"quality100", "-sample 1x1 -quality 100"},
        {"two_scans", "-sample 2x2 -scans " + q(d / "scans")},
        {"three_scans", "-sample 2x1 -scans " + q(d / "scans3")},
        {"smooth", "-sample 2x2 -smooth 30"},
    };
    int checked = 0;
    for (const char* src : {"photo_67x45.ppm", "photo_2x9.ppm", "photo_1x1.ppm", "photo_130x33.ppm",
                            "screen_200x120.ppm", "grey_67x45.pgm"}) {
        for (auto& v : variants) {
            // Scan scripts name the colour components.
            if (src[0] == 'g' && v.options.find("-scans") != std::string::npos) continue;
            std::string base = d / (std::string(src) + "." + v.name);
            if (run("cjpeg " + v.options + " -outfile " + q(base + ".jpg") + " " + q(d / src)) != 0) {
                // A variant that fails to encode is reported, and the rest still run.
                ADD_FAILURE() << "cjpeg failed: " << v.options;
                continue;
            }
            // The accurate integer transform is the one to match bit for bit. Without -nosmooth
            // djpeg also keeps its smooth chroma upsampling, so that has to agree too.
            ASSERT_EQ(run("djpeg -dct int -pnm -outfile " + q(base + ".pnm") + " " + q(base + ".jpg")), 0);
            Pixels want = readPnm(base + ".pnm");
            // The AVX2, SSE2 and scalar code (2, 1, 0) each give djpeg's pixels.
            for (int vec : {2, 1, 0}) {
                jxMediaSetVectorCode(vec > 0);
                jxMediaSetWideVectorCode(vec > 1);
                Pixels got = decodeJpeg(readFile(base + ".jpg"));
                // Both sizes must match before the loop below indexes got.px by want's positions.
                ASSERT_EQ(got.w, want.w) << base << " vector " << vec;
                ASSERT_EQ(got.h, want.h) << base << " vector " << vec;
                // The increment runs only on a mismatch, and first is set only while diffs is
                // still 0: mismatches at 12 and 40 leave first 12 and diffs 2.
                size_t diffs = 0, first = 0;
                for (size_t i = 0; i < want.px.size(); i++)
                    if (got.px[i] != want.px[i] && !diffs++) first = i;
                EXPECT_EQ(diffs, 0u) << base << " vector " << vec << " first at " << first << ": " << std::hex
                                     << got.px[first] << " vs " << want.px[first];
            }
            // Counted once per image and variant: 6 images by 14 variants, less the 2 scan scripts
            // skipped for grey, is 82.
            checked++;
        }
    }
    EXPECT_GT(checked, 0);
}

TEST(JpegPeer, UnsupportedCodingsGiveNull) {
    NEED("python3");
    NEED("cjpeg");
    TempDir d;
    ASSERT_EQ(run("python3 " + q(peersScript()) + " photo " + q(d.path)), 0);
    std::string src = d / "photo_67x45.ppm";
    for (const char* opt : {"-progressive", "-arithmetic", "-progressive -grayscale", "-arithmetic -sample 2x2"}) {
        std::string f = d / "u.jpg";
        // The file name is reused, so a failed cjpeg must stop the test, or the previous option's
        // file would be decoded again.
        ASSERT_EQ(run(std::string("cjpeg ") + opt + " -outfile " + q(f) + " " + q(src)), 0) << opt;
        EXPECT_EQ(decodeJpeg(readFile(f)).w, 0) << opt;
    }
    // A plain condition, since NEED would mark the whole test skipped after its cjpeg cases had
    // already run.
    if (have("convert-im6.q16")) {
        std::string f = d / "cmyk.jpg";
        ASSERT_EQ(run("convert-im6.q16 " + q(src) + " -colorspace CMYK " + q(f)), 0);
        EXPECT_EQ(decodeJpeg(readFile(f)).w, 0);
    }
}

TEST(JpegPeer, ComponentsNoScanReachesReadAsZero) {
    NEED("python3");
    NEED("cjpeg");
    NEED("djpeg");
    TempDir d;
    ASSERT_EQ(run("python3 " + q(peersScript()) + " photo " + q(d.path)), 0);
    std::ofstream(d / "scans") << "0;\n1 2;\n";
    std::string f = d / "two.jpg";
    ASSERT_EQ(run("cjpeg -sample 2x2 -scans " + q(d / "scans") + " -outfile " + q(f) + " " + q(d / "photo_67x45.ppm")),
              0);
    // With -grayscale djpeg writes the luma plane alone, which is the Y that the expected pixels
    // are worked out from.
    ASSERT_EQ(run("djpeg -dct int -grayscale -pnm -outfile " + q(d / "y.pgm") + " " + q(f)), 0);
    // Drop the second scan (chroma): everything from its SOS up to EOI.
    Bytes b = readFile(f);
    size_t first = 0, second = 0;
    // The search starts after the two-byte SOI, so 0 can stand for "not found". In entropy-coded
    // data a 0xFF is followed by a stuffed zero or a restart marker, so the pair cannot turn up
    // there by chance.
    for (size_t i = 2; i + 1 < b.size(); i++)
        if (b[i] == 0xFF && b[i + 1] == 0xDA) {
            if (!first) first = i;
            else if (!second) second = i;
        }
    ASSERT_GT(second, first);
    Bytes cut(b.begin(), b.begin() + long(second));
    cut.insert(cut.end(), {0xFF, 0xD9});
    Pixels y = readPnm(d / "y.pgm");
    Pixels got = decodeJpeg(cut);
    ASSERT_EQ(got.w, y.w);
    auto clamp = [](int v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    for (size_t i = 0; i < y.px.size(); i++) {
        // The offsets come from chroma being 128 below its centre: -1.402 * 128 is about -179,
        // (0.344 + 0.714) * 128 about +135 and -1.772 * 128 about -227. Y = 200 gives 21, 335
        // clamped to 255, and -27 clamped to 0, so 0xFF15FF00.
        int Y = int(y.px[i] & 0xFF);
        // Cb = Cr = 0 through the fixed-point conversion.
        uint32_t want = 0xFF000000u | clamp(Y - 179) << 16 | clamp(Y + 135) << 8 | clamp(Y - 227);
        ASSERT_EQ(got.px[i], want) << i;
    }
}
