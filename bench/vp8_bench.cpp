// VP8 key-frame encoding against libvpx on the same frames in the same run:
// libvpx with every frame a key frame, the realtime deadline, one thread and
// its quantiser fixed at our index (10), at its default speed and at its
// fastest (cpu-used 16). Inputs: a 1280x720 screenshot and a 1280x720
// photo-like frame. Counters: frames per second, bytes per frame and the
// luma PSNR of what a decoder shows. libvpx is handed the frame already in
// 4:2:0 (our conversion, untimed); our time includes the colour conversion.
// The movie benchmarks record 1280x720 windows as an application would.
//
// Sections: inputs · quality · our encoder · libvpx · movie recording.
#include <benchmark/benchmark.h>

#include <vpx/vp8cx.h>
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>
#include <vpx/vpx_encoder.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "../tests/toolkit/media/media_peers.h"
#include "foundation/Data.h"
#include "toolkit/core/JXImage.h"
#include "toolkit/media/JXMovie.h"
#include "toolkit/media/JXVp8Inner.h"

namespace {

using media_peers::Content;

constexpr int kW = 1280, kH = 720;
constexpr int kQuantizer = 10;     // the recorder's quantiser index
constexpr int kLibvpxQuantizer = 9;  // libvpx's 0..63 scale: 9 is index 10

// ---- inputs -------------------------------------------------------------------------
struct Input {
    std::vector<uint32_t> px;
    std::vector<uint8_t> y, u, v;  // our 4:2:0 conversion, cropped
};

const Input& input(Content c) {
    static Input cache[5];
    Input& in = cache[int(c)];
    if (in.px.empty()) {
        in.px = media_peers::frame(c, kW, kH, 1);
        Ref<JXVp8EncoderCore> e = JXVp8EncoderCore::make(kW, kH, kQuantizer);
        e->convert(in.px.data(), kW);
        for (int r = 0; r < kH; r++) in.y.insert(in.y.end(), e->srcY + r * e->yp, e->srcY + r * e->yp + kW);
        for (int r = 0; r < kH / 2; r++) {
            in.u.insert(in.u.end(), e->srcU + r * e->cp, e->srcU + r * e->cp + kW / 2);
            in.v.insert(in.v.end(), e->srcV + r * e->cp, e->srcV + r * e->cp + kW / 2);
        }
    }
    return in;
}

// ---- quality ------------------------------------------------------------------------
double psnr(const uint8_t* a, const uint8_t* b, size_t n) {
    double se = 0;
    for (size_t i = 0; i < n; i++) se += double(int(a[i]) - int(b[i])) * (int(a[i]) - int(b[i]));
    return se == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * double(n) / se);
}

void report(benchmark::State& state, double bytes, double yPsnr) {
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes_per_frame"] = bytes;
    state.counters["y_psnr"] = yPsnr;
}

// ---- our encoder --------------------------------------------------------------------
void BM_JaxtorVp8(benchmark::State& state, Content c) {
    const Input& in = input(c);
    Ref<JXVp8Encoder> e = JXVp8Encoder::make(kW, kH, kQuantizer);
    size_t bytes = 0;
    for (auto _ : state) {
        Ref<Data> f = e->encode(in.px.data(), kW);
        bytes = f->length();
        benchmark::DoNotOptimize(f.get());
    }
    Ref<Data> rec = e->reconstruction();
    report(state, double(bytes), psnr(rec->bytes(), in.y.data(), in.y.size()));
}
BENCHMARK_CAPTURE(BM_JaxtorVp8, screen720, Content::Screen)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JaxtorVp8, photo720, Content::Photo)->Unit(benchmark::kMillisecond);

// ---- libvpx -------------------------------------------------------------------------
void BM_LibvpxVp8(benchmark::State& state, Content c, int cpuUsed) {
    const Input& in = input(c);
    vpx_codec_enc_cfg_t cfg;
    if (vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &cfg, 0) != VPX_CODEC_OK) {
        state.SkipWithError("libvpx has no VP8 encoder");
        return;
    }
    cfg.g_w = kW;
    cfg.g_h = kH;
    cfg.g_threads = 1;
    cfg.g_timebase = {1, 30};
    cfg.g_lag_in_frames = 0;
    cfg.g_pass = VPX_RC_ONE_PASS;
    cfg.rc_end_usage = VPX_VBR;
    cfg.rc_target_bitrate = 1000000;
    cfg.rc_min_quantizer = cfg.rc_max_quantizer = kLibvpxQuantizer;
    cfg.kf_mode = VPX_KF_AUTO;
    cfg.kf_min_dist = cfg.kf_max_dist = 0;
    vpx_codec_ctx_t ctx;
    if (vpx_codec_enc_init(&ctx, vpx_codec_vp8_cx(), &cfg, 0) != VPX_CODEC_OK) {
        state.SkipWithError("libvpx refused the configuration");
        return;
    }
    vpx_codec_control(&ctx, VP8E_SET_CPUUSED, cpuUsed);
    vpx_image_t img;
    vpx_img_wrap(&img, VPX_IMG_FMT_I420, kW, kH, 1, const_cast<uint8_t*>(in.y.data()));
    img.planes[0] = const_cast<uint8_t*>(in.y.data());
    img.planes[1] = const_cast<uint8_t*>(in.u.data());
    img.planes[2] = const_cast<uint8_t*>(in.v.data());
    img.stride[0] = kW;
    img.stride[1] = img.stride[2] = kW / 2;
    std::vector<uint8_t> last;
    vpx_codec_pts_t pts = 0;
    for (auto _ : state) {
        vpx_codec_encode(&ctx, &img, pts++, 1, VPX_EFLAG_FORCE_KF, VPX_DL_REALTIME);
        vpx_codec_iter_t it = nullptr;
        while (const vpx_codec_cx_pkt_t* p = vpx_codec_get_cx_data(&ctx, &it))
            if (p->kind == VPX_CODEC_CX_FRAME_PKT)
                last.assign(static_cast<const uint8_t*>(p->data.frame.buf),
                            static_cast<const uint8_t*>(p->data.frame.buf) + p->data.frame.sz);
    }
    vpx_codec_destroy(&ctx);
    // What a decoder shows, loop filter included.
    double q = 0;
    vpx_codec_ctx_t dec;
    if (vpx_codec_dec_init(&dec, vpx_codec_vp8_dx(), nullptr, 0) == VPX_CODEC_OK) {
        if (vpx_codec_decode(&dec, last.data(), unsigned(last.size()), nullptr, 0) == VPX_CODEC_OK) {
            vpx_codec_iter_t it = nullptr;
            if (vpx_image_t* out = vpx_codec_get_frame(&dec, &it)) {
                std::vector<uint8_t> y;
                for (int r = 0; r < kH; r++) y.insert(y.end(), out->planes[0] + r * out->stride[0],
                                                      out->planes[0] + r * out->stride[0] + kW);
                q = psnr(y.data(), in.y.data(), y.size());
            }
        }
        vpx_codec_destroy(&dec);
    }
    report(state, double(last.size()), q);
}
BENCHMARK_CAPTURE(BM_LibvpxVp8, screen720_default, Content::Screen, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LibvpxVp8, screen720_cpu16, Content::Screen, 16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LibvpxVp8, photo720_default, Content::Photo, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LibvpxVp8, photo720_cpu16, Content::Photo, 16)->Unit(benchmark::kMillisecond);

// ---- movie recording ----------------------------------------------------------------
// A window that changes every frame: every frame encoded.
void BM_MovieRecordChanging720(benchmark::State& state) {
    Ref<JXImage> a = JXImage::make(kW, kH), b = JXImage::make(kW, kH);
    const Input& in = input(Content::Screen);
    std::memcpy(a->pixels(), in.px.data(), in.px.size() * 4);
    std::memcpy(b->pixels(), in.px.data(), in.px.size() * 4);
    b->pixels()[size_t(kW) * kH / 2] ^= 0xFFFFFF;  // a caret blinking
    Ref<JXMovie> m = JXMovie::make(kW, kH, 30);
    bool odd = false;
    for (auto _ : state) {
        // A fresh movie now and then keeps memory bounded over long runs.
        if (m->frameCount() >= 300) {
            state.PauseTiming();
            m = JXMovie::make(kW, kH, 30);
            state.ResumeTiming();
        }
        m->add((odd = !odd) ? a.get() : b.get());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MovieRecordChanging720)->Unit(benchmark::kMillisecond);

// A still window: every frame held.
void BM_MovieRecordStill720(benchmark::State& state) {
    Ref<JXImage> a = JXImage::make(kW, kH);
    const Input& in = input(Content::Screen);
    std::memcpy(a->pixels(), in.px.data(), in.px.size() * 4);
    Ref<JXMovie> m = JXMovie::make(kW, kH, 30);
    for (auto _ : state) m->add(a.get());
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MovieRecordStill720)->Unit(benchmark::kMicrosecond);

// Finishing a 10-second recording of changing 1280x720 frames.
void BM_MovieFinish720(benchmark::State& state) {
    const Input& in = input(Content::Screen);
    Ref<JXMovie> m = JXMovie::make(kW, kH, 30);
    std::vector<uint32_t> px = in.px;
    for (int i = 0; i < 300; i++) {
        px[size_t(i) * 7] ^= 0xFFFFFF;
        m->_addARGB(px.data(), 1);
    }
    size_t bytes = 0;
    for (auto _ : state) {
        Ref<Data> f = m->finish();
        bytes = f->length();
    }
    state.counters["file_bytes"] = double(bytes);
}
BENCHMARK(BM_MovieFinish720)->Unit(benchmark::kMillisecond);

}  // namespace
