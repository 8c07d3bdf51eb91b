// The VP8 encoder against the decoders everyone else trusts: libvpx's vpxdec,
// ffmpeg's own VP8 decoder and libvpx in process must each produce exactly
// the encoder's reconstruction, frame by frame.
#include <gtest/gtest.h>

#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

#include <cstring>

#include "foundation/Data.h"
#include "media_peers.h"
#include "media_test_util.h"
#include "toolkit/media/JXVp8.h"

using media_test::bytesOf;

using namespace media_peers;

namespace {

using Bytes = std::vector<uint8_t>;


// Planar 4:2:0 of a decoded libvpx image, cropped to the display size.
Bytes planes(const vpx_image_t* img) {
    // Chroma sizes round up, so a 17x17 frame gives 289 luma bytes and two planes of 9x9. Rows are
    // copied one at a time because the stride may be wider than the row; the padding must not
    // enter the comparison.
    Bytes out;
    int w = int(img->d_w), h = int(img->d_h), cw = (w + 1) / 2, ch = (h + 1) / 2;
    for (int p = 0; p < 3; p++) {
        int pw = p ? cw : w, ph = p ? ch : h;
        for (int r = 0; r < ph; r++) {
            const uint8_t* row = img->planes[p] + r * img->stride[p];
            out.insert(out.end(), row, row + pw);
        }
    }
    return out;
}

// Owns one libvpx decoder context for its lifetime. The context is destroyed only if its
// initialisation succeeded, so a test must check ok before it calls decode.
struct Libvpx {
    vpx_codec_ctx_t ctx{};
    bool ok = false;
    Libvpx() { ok = vpx_codec_dec_init(&ctx, vpx_codec_vp8_dx(), nullptr, 0) == VPX_CODEC_OK; }
    ~Libvpx() {
        if (ok) vpx_codec_destroy(&ctx);
    }
    // The decoded frame, or nothing when libvpx refused it.
    Bytes decode(const Bytes& frame) {
        if (vpx_codec_decode(&ctx, frame.data(), unsigned(frame.size()), nullptr, 0) != VPX_CODEC_OK) return {};
        // The iterator has to start as null to get the first frame of this packet. The image still
        // belongs to the decoder and lasts only until the next decode, which is why planes copies
        // it out.
        vpx_codec_iter_t it = nullptr;
        vpx_image_t* img = vpx_codec_get_frame(&ctx, &it);
        return img ? planes(img) : Bytes();
    }
};

struct Case {
    int w, h, q;
    Content content;
};

}  // namespace

// Both programs write all their frames into one file, so the expected bytes are the two
// reconstructions joined in the order they were encoded.
TEST(Vp8Peers, VpxdecAndFfmpegDecodeTheReconstructionExactly) {
    if (!have("vpxdec")) GTEST_SKIP() << "vpxdec is not installed";
    if (!have("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    // The sizes sit around the 16-pixel macroblock: below it (15), on it (16) and just past it
    // (17, 33x18), where padding and rounded-up chroma matter. The quantisers include both ends, 0
    // and 127.
    const Case cases[] = {
        {1, 1, 0, Content::Noise},         {1, 1, 127, Content::Flat},       {2, 2, 10, Content::Noise},
        {15, 15, 63, Content::Gradient},   {15, 15, 0, Content::Noise},      {16, 16, 127, Content::Noise},
        {16, 16, 10, Content::Screen},     {17, 17, 0, Content::Gradient},   {17, 17, 63, Content::Noise},
        {33, 18, 10, Content::Photo},      {33, 18, 127, Content::Screen},   {64, 48, 0, Content::Flat},
        {320, 240, 0, Content::Noise},     {320, 240, 10, Content::Screen},  {320, 240, 63, Content::Photo},
        {320, 240, 127, Content::Gradient}, {1280, 720, 10, Content::Screen}, {1280, 720, 0, Content::Photo},
        {1280, 720, 127, Content::Noise},
    };
    TempDir d;
    for (const Case& c : cases) {
        std::string label = std::to_string(c.w) + "x" + std::to_string(c.h) + " q" + std::to_string(c.q) + " " +
                            name(c.content);
        Ref<JXVp8Encoder> enc = JXVp8Encoder::make(c.w, c.h, c.q);
        ASSERT_TRUE(enc) << label;
        std::vector<Bytes> frames;
        Bytes want;
        // One encoder codes both frames, so anything left over from the first would show up in the
        // second.
        for (uint32_t seed : {1u, 2u}) {
            std::vector<uint32_t> px = frame(c.content, c.w, c.h, seed);
            Ref<Data> f = enc->encode(px.data(), c.w);
            ASSERT_TRUE(f) << label;
            frames.push_back(bytesOf(f.get()));
            Bytes rec = bytesOf(enc->reconstruction().get());
            want.insert(want.end(), rec.begin(), rec.end());
        }
        std::string in = d / "in.ivf", a = d / "vpxdec.yuv", b = d / "ffmpeg.yuv";
        Bytes file = ivf(c.w, c.h, frames);
        writeFile(in, file.data(), file.size());
        // A failed command ends the test here, since its output file would have nothing useful to
        // compare.
        ASSERT_EQ(run("vpxdec --i420 -o " + q(a) + " " + q(in)), 0) << label;
        // Compared as a plain truth value: two 1280x720 frames are 2,764,800 bytes, far too many
        // to print on a mismatch.
        EXPECT_TRUE(readAll(a) == want) << label << ": vpxdec differs";
        // Naming the vp8 decoder selects ffmpeg's native one; its libvpx wrapper would only repeat
        // the vpxdec check.
        ASSERT_EQ(run("ffmpeg -v error -y -c:v vp8 -i " + q(in) + " -f rawvideo -pix_fmt yuv420p " + q(b)), 0)
            << label;
        EXPECT_TRUE(readAll(b) == want) << label << ": ffmpeg differs";
    }
}

// One decoder takes all 150 frames although their size keeps changing, which works because each of
// them is a key frame that carries its own dimensions. The fixed seed makes a reported case number
// repeatable.
TEST(Vp8Peers, LibvpxDecodesRandomFramesExactly) {
    Libvpx dec;
    ASSERT_TRUE(dec.ok);
    std::mt19937 rng(7);
    for (int k = 0; k < 150; k++) {
        // Widths run from 1 to 70, heights from 1 to 50 and quantisers over the whole range 0 to
        // 127.
        int w = 1 + int(rng() % 70), h = 1 + int(rng() % 50), q = int(rng() % 128);
        Content c = Content(rng() % 5);
        Ref<JXVp8Encoder> enc = JXVp8Encoder::make(w, h, q);
        std::vector<uint32_t> px = frame(c, w, h, rng());
        Ref<Data> f = enc->encode(px.data(), w);
        ASSERT_TRUE(f);
        Bytes got = dec.decode(bytesOf(f.get()));
        ASSERT_TRUE(got == bytesOf(enc->reconstruction().get()))
            << w << "x" << h << " q" << q << " " << name(c) << " (case " << k << ")";
    }
}

TEST(Vp8Peers, LibvpxDecodesEveryLevelSizeExactly) {
    // Noise at quantiser 0 drives levels through every token category,
    // the largest included; a pitch wider than the frame must be honoured.
    Libvpx dec;
    ASSERT_TRUE(dec.ok);
    const int w = 48, h = 32, pitch = 61;
    std::vector<uint32_t> px(size_t(pitch) * h);
    std::mt19937 rng(3);
    // Black and white 4x4 squares, with noise in the low four bits of each colour channel: black
    // becomes 0 to 15 and white 240 to 255. Alpha is left alone.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < pitch; x++)
            px[size_t(y) * pitch + x] = x < w ? ((x / 4 + y / 4) % 2 ? 0xFFFFFFFFu : 0xFF000000u) ^ (rng() & 0x0F0F0F)
                                              : 0xFF00FF00u;
    Ref<JXVp8Encoder> enc = JXVp8Encoder::make(w, h, 0);
    Ref<Data> f = enc->encode(px.data(), pitch);
    ASSERT_TRUE(f);
    EXPECT_TRUE(dec.decode(bytesOf(f.get())) == bytesOf(enc->reconstruction().get()));
    // The pitch's extra columns (pure green) never reach the frame: the
    // same pixels packed tightly give the same bytes.
    std::vector<uint32_t> packed;
    for (int y = 0; y < h; y++) packed.insert(packed.end(), &px[size_t(y) * pitch], &px[size_t(y) * pitch + w]);
    Ref<JXVp8Encoder> enc2 = JXVp8Encoder::make(w, h, 0);
    // A fresh encoder, so the equality depends on the pixels alone and not on anything the first
    // encoder kept.
    EXPECT_TRUE(bytesOf(enc2->encode(packed.data(), w).get()) == bytesOf(f.get()));
}
