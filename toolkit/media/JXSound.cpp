// Sound synthesiser.
//
// Sections: parts · sound lifetime · parts list · rendering · playing.
#include "toolkit/media/JXSound.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/Array.h"
#include "foundation/String.h"
#include "toolkit/core/JXViewDriver.h"

namespace {
// Renderer constants; the single-precision ones are widened as stored.
constexpr int32_t kAttack = 529;
constexpr int32_t kRelease = 881;
constexpr double kTail = double(0.02f);
constexpr double kSilence = double(0.0001f);
constexpr double kTurn = double(6.2831855f);
constexpr double kFilterDiv = double(2.244037f);
constexpr double kNoiseScale = 8388608.0;
constexpr double kOut = 32767.0;
constexpr double kRate = JXSND_RATE;

// Truncation toward zero; NaN and values outside 32 bits give 0.
int32_t trunc32(double x) {
    if (!(x > -2147483649.0 && x < 2147483648.0)) return 0;
    return int32_t(x);
}

// Samples of a part before the buffer that are stepped one by one; the rest
// before them are skipped arithmetically. They settle the noise filter's
// memory (it forgets within a few hundred samples at the cut-offs used).
constexpr int64_t kSettle = 8192;

// The noise generator's state after k steps: xorshift is linear over bits,
// so k steps are one 32 x 32 bit matrix raised to the k-th power.
struct BitMatrix {
    uint32_t col[32];  // the image of bit b
    uint32_t apply(uint32_t v) const {
        uint32_t r = 0;
        for (int b = 0; v; ++b, v >>= 1)
            if (v & 1) r ^= col[b];
        return r;
    }
    BitMatrix then(const BitMatrix& next) const {  // this, then next
        BitMatrix m;
        for (int b = 0; b < 32; ++b) m.col[b] = next.apply(col[b]);
        return m;
    }
};

uint32_t xorshiftStep(uint32_t x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

uint32_t xorshiftJump(uint32_t x, uint64_t k) {
    BitMatrix step;
    for (int b = 0; b < 32; ++b) step.col[b] = xorshiftStep(uint32_t(1) << b);
    while (k) {
        if (k & 1) x = step.apply(x);
        k >>= 1;
        if (k) step = step.then(step);
    }
    return x;
}
}  // namespace

// ---- parts ------------------------------------------------------------------------
JX_DEFINE_CLASS(JXSoundPart, Object)
JX_DEFINE_CLASS(JXSound, Object)

Ref<String> JXSoundPart::description() const {
    const uint16_t f[2] = {uint16_t(kind), uint16_t(attack)};
    return String::_classDescribe("JXSoundPart", f, 2, 0x01);
}

// ---- sound lifetime ---------------------------------------------------------------
JXSound::JXSound() : parts(::make<Array>()) {}

void JXSound::dealloc() {
    std::free(pcm);
    pcm = nullptr;
    parts = nullptr;
    Object::dealloc();
}

void JXSound::_dropSamples() {
    std::free(pcm);
    pcm = nullptr;
    frames = 0;
}

Ref<String> JXSound::description() const {
    const uint16_t f[3] = {uint16_t(count), uint16_t(frames), uint16_t(noiseSeed)};
    return String::_classDescribe("JXSound", f, 3, 0x03);
}

double JXSound::rampFactor(double a, double b, int32_t n) {
    if (n < 2 || a <= 0 || b <= 0) return 1.0;
    return std::pow(b / a, 1.0 / n);
}

// ---- parts list -------------------------------------------------------------------
Ref<JXSound> JXSound::_append(Ref<JXSoundPart> p) {
    if (count < kMaxParts) {
        parts->add(p.get());
        count++;
        _dropSamples();
    }
    return Ref<JXSound>(this);
}

Ref<JXSound> JXSound::note(int32_t kind, double hz, double secs, double vol, double slideTo, double at) {
    Ref<JXSoundPart> p = ::make<JXSoundPart>();
    p->kind = kind;
    p->hz = hz;
    p->secs = secs;
    p->vol = vol;
    p->slideTo = slideTo;
    p->at = at;
    p->attack = true;
    return _append(p);
}

Ref<JXSound> JXSound::boom(double vol, double at) {
    Ref<JXSoundPart> p = ::make<JXSoundPart>();
    p->kind = JXSND_NOISE;
    p->hz = 900;
    p->slideTo = 120;
    p->secs = 0.5;
    p->vol = vol;
    p->at = at;
    p->attack = false;
    return _append(p);
}

Ref<JXSoundPart> JXSound::part(int32_t k) const {
    if (k < 0 || k >= count) return nullptr;
    Ref<Object> o = parts->get(uint32_t(k));
    if (!o || !o->isKindOf<JXSoundPart>()) return nullptr;
    return Ref<JXSoundPart>(static_cast<JXSoundPart*>(o.get()));
}

uint32_t JXSound::nextNoise() {
    uint32_t x = noiseSeed;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    noiseSeed = x;
    return x;
}

// ---- rendering --------------------------------------------------------------------
void JXSound::render() {
    double T = 0;
    for (int32_t k = 0; k < count; k++) {
        Ref<JXSoundPart> p = part(k);
        if (!p) continue;
        double end = p->at + p->secs + kTail;
        if (end > T) T = end;
    }
    if (T > kMaxSeconds) T = kMaxSeconds;
    const int32_t N = trunc32(kRate * T) + 1;
    std::vector<double> mix(size_t(N), 0.0);
    noiseSeed = 0x12345678u;
    for (int32_t k = 0; k < count; k++) {
        Ref<JXSoundPart> p = part(k);
        if (p) renderPart(p.get(), mix.data(), N);
    }
    auto* out = static_cast<int16_t*>(std::malloc(size_t(N) * sizeof(int16_t)));
    if (!out) {
        _dropSamples();
        return;
    }
    for (int32_t k = 0; k < N; k++) {
        double s = mix[size_t(k)] * kOut;
        if (s > 32767) s = 32767;
        if (s < -32768) s = -32768;
        out[k] = s == s ? int16_t(s) : 0;
    }
    std::free(pcm);
    pcm = out;
    frames = N;
}

void JXSound::renderPart(const JXSoundPart* p, double* mix, int32_t N) {
    if (!p || !mix) return;
    const bool noise = p->kind == JXSND_NOISE;
    const int32_t d = trunc32(p->secs * kRate);
    const int32_t s0 = trunc32(p->at * kRate);
    const int64_t n = noise ? int64_t(d) : int64_t(d) + kRelease;
    const int32_t h = p->attack ? kAttack : 0;
    double g = p->attack ? kSilence : p->vol;
    const double ka = rampFactor(kSilence, p->vol, h);
    const double kd = rampFactor(p->vol, kSilence, d - h);
    double f = p->hz;
    const double kf = p->slideTo > 0 ? rampFactor(p->hz, p->slideTo, d) : 1.0;
    double phase = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    int64_t i = 0;
    // A part that starts long before the buffer: its gain, frequency, phase
    // and noise state are carried over the samples before it in closed form
    // rather than stepped through (a part may start hours early). The last
    // kSettle samples before the buffer are stepped to settle the filter.
    const int64_t before = s0 < 0 ? std::min<int64_t>(-int64_t(s0), n) : 0;
    if (before > kSettle) {
        int64_t k = before - kSettle;
        k -= k % 16;  // the filter's coefficients follow f every 16 samples
        const int64_t c = std::min<int64_t>(k, d);  // steps that slide f
        g *= std::pow(ka, double(std::min<int64_t>(k, h))) *
             std::pow(kd, double(std::max<int64_t>(0, std::min<int64_t>(k, d) - h)));
        if (noise) {
            noiseSeed = xorshiftJump(noiseSeed, uint64_t(k));
        } else {
            // The phase advances by f / rate per sample: a geometric sum while f slides.
            double cycles = f / kRate * double(k);
            if (kf != 1.0) {
                const double q = kf - 1.0;
                cycles = f / kRate * (std::expm1(double(c) * std::log1p(q)) / q) +
                         f * std::pow(kf, double(c)) / kRate * double(k - c);
            }
            phase = std::fmod(cycles, 1.0);
        }
        f *= std::pow(kf, double(c));
        i = k;
    }
    for (; i < n; i++) {
        const int64_t j = s0 + i;
        if (j >= N) break;
        // Samples before the start of the sound have no place in it; the
        // part's state still advances through them.
        const bool audible = j >= 0;
        double v = 0;
        if (noise) {
            if (i % 16 == 0) {
                double w = kTurn * f / kRate;
                double c = std::cos(w), alpha = std::sin(w) / kFilterDiv;
                double a0 = 1 + alpha;
                b0 = (1 - c) / 2 / a0;
                b1 = (1 - c) / a0;
                b2 = b0;
                a1 = -2 * c / a0;
                a2 = (1 - alpha) / a0;
            }
            double fade = 1 - double(i) / d;
            double x = (double(nextNoise() >> 8) / kNoiseScale - 1) * fade * fade;
            v = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = v;
        } else {
            if (audible) {
                switch (p->kind) {
                case JXSND_SINE: v = std::sin(kTurn * phase); break;
                case JXSND_TRIANGLE: v = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase; break;
                case JXSND_SQUARE: v = phase < 0.5 ? 1 : -1; break;
                default: v = 2 * phase - 1; break;
                }
            }
            phase += f / kRate;
            phase -= std::trunc(phase);
        }
        if (audible) mix[j] += v * g;
        if (i < h) g *= ka;
        else if (i < d) g *= kd;
        if (i < d) f *= kf;
    }
}

const int16_t* JXSound::samples() {
    if (!pcm) render();
    return pcm;
}

int32_t JXSound::frameCount() {
    if (!pcm) render();
    return frames;
}

// ---- playing ----------------------------------------------------------------------
bool JXSound::play() {
    if (count == 0 || !gDriver) return false;
    const int16_t* s = samples();
    if (!s) return false;
    return gDriver->audioPlay(s, frames, JXSND_RATE);
}
