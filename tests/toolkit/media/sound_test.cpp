// The sound synthesiser: lengths, determinism, mixing and clipping, the part
// limit, the length cap, parts that start before the sound, and playing
// through the driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "foundation/Array.h"
#include "support/JXTestDriver.h"
#include "toolkit/core/JXViewDriver.h"
#include "toolkit/media/JXSound.h"

namespace {

std::vector<int16_t> pcmOf(JXSound* s) {
    const int16_t* p = s->samples();
    return std::vector<int16_t>(p, p + s->frameCount());
}

// A driver with a sound device: it takes every sound handed to it.
class PlayingDriver : public JXTestDriver {
public:
    std::vector<int16_t> played;
    bool audioPlay(const int16_t* pcm, int32_t frames, int32_t rate) override {
        JXTestDriver::audioPlay(pcm, frames, rate);
        played.assign(pcm, pcm + frames);
        return true;
    }
};

}  // namespace

TEST(Sound, FrameCountsOfTheSound) {
    const struct {
        const char* what;
        std::function<void(JXSound*)> build;
        int32_t frames;
    } cases[] = {
        {"no parts", [](JXSound*) {}, 1},
        {"one tenth of a second of sine", [](JXSound* s) { s->note(JXSND_SINE, 440, 0.1, 0.5, 0, 0); }, 5292},
        {"boom", [](JXSound* s) { s->boom(0.8, 0); }, 22932},
        {"a late part sets the length",
         [](JXSound* s) { s->note(JXSND_SQUARE, 300, 0.1, 0.3, 0, 0)->note(JXSND_SINE, 500, 0.2, 0.3, 0, 1.0); },
         int32_t(44100 * (1.0 + 0.2 + double(0.02f))) + 1},
        {"an overlong part is cut at 60 s", [](JXSound* s) { s->note(JXSND_SINE, 440, 1e5, 0.5, 0, 0); },
         JXSound::kMaxSeconds * 44100 + 1},
        {"a start far beyond 32-bit sample counts", [](JXSound* s) { s->note(JXSND_SINE, 440, 0.1, 0.5, 0, 1e9); },
         JXSound::kMaxSeconds * 44100 + 1},
    };
    for (const auto& c : cases) {
        Ref<JXSound> s = make<JXSound>();
        c.build(s.get());
        EXPECT_EQ(s->frameCount(), c.frames) << c.what;
        EXPECT_EQ(s->frames, c.frames) << c.what;
    }
}

TEST(Sound, SilenceWhereNoPartSounds) {
    Ref<JXSound> empty = make<JXSound>();
    EXPECT_EQ(pcmOf(empty.get()), std::vector<int16_t>{0});

    Ref<JXSound> boom = make<JXSound>();
    boom->boom(0.8, 0);
    std::vector<int16_t> p = pcmOf(boom.get());
    EXPECT_TRUE(std::all_of(p.begin() + 22050, p.end(), [](int16_t v) { return v == 0; }));
    EXPECT_GT(*std::max_element(p.begin(), p.begin() + 22050), 1000);

    Ref<JXSound> tone = make<JXSound>();
    tone->note(JXSND_SINE, 440, 0.1, 0.5, 0, 0);
    p = pcmOf(tone.get());
    EXPECT_EQ(p.back(), 0);
    EXPECT_GT(*std::max_element(p.begin(), p.begin() + 4410), 10000);
}

TEST(Sound, RendersAreIdenticalNoiseIncluded) {
    auto build = [] {
        Ref<JXSound> s = make<JXSound>();
        s->boom(0.7, 0)->note(JXSND_TRIANGLE, 220, 0.3, 0.4, 330, 0.05)->note(JXSND_SAWTOOTH, 110, 0.2, 0.2, 0, 0.1);
        return s;
    };
    Ref<JXSound> a = build(), b = build();
    std::vector<int16_t> first = pcmOf(a.get());
    a->render();
    EXPECT_EQ(pcmOf(a.get()), first);
    EXPECT_EQ(pcmOf(b.get()), first);
    EXPECT_EQ(a->noiseSeed, b->noiseSeed);
}

TEST(Sound, PartsAreSummedBeforeClipping) {
    Ref<JXSound> one = make<JXSound>(), two = make<JXSound>();
    one->note(JXSND_SQUARE, 200, 0.2, 1.0, 0, 0);
    two->note(JXSND_SQUARE, 200, 0.2, 1.0, 0, 0)->note(JXSND_SQUARE, 200, 0.2, 1.0, 0, 0);
    std::vector<int16_t> a = pcmOf(one.get()), b = pcmOf(two.get());
    EXPECT_LE(*std::max_element(a.begin(), a.end()), 32767);
    EXPECT_GE(*std::min_element(a.begin(), a.end()), -32767);
    EXPECT_EQ(*std::max_element(b.begin(), b.end()), 32767);
    EXPECT_EQ(*std::min_element(b.begin(), b.end()), -32768);
}

TEST(Sound, NinthPartIsIgnored) {
    Ref<JXSound> s = make<JXSound>();
    for (int i = 0; i < 8; i++) {
        Ref<JXSound> r = s->note(JXSND_SINE, 200 + 50 * i, 0.05, 0.1, 0, 0.01 * i);
        EXPECT_EQ(r.get(), s.get());
    }
    EXPECT_EQ(s->count, 8);
    std::vector<int16_t> before = pcmOf(s.get());
    EXPECT_EQ(s->note(JXSND_SQUARE, 1000, 2, 1, 0, 0).get(), s.get());
    EXPECT_EQ(s->boom(1, 0).get(), s.get());
    EXPECT_EQ(s->count, 8);
    EXPECT_EQ(pcmOf(s.get()), before);
}

TEST(Sound, PartsKeepTheirSettings) {
    Ref<JXSound> s = make<JXSound>();
    s->note(JXSND_TRIANGLE, 523.25, 0.25, 0.6, 261.5, 0.125)->boom(0.9, 0.5);
    Ref<JXSoundPart> n = s->part(0), b = s->part(1);
    ASSERT_TRUE(n && b);
    EXPECT_EQ(n->kind, JXSND_TRIANGLE);
    EXPECT_EQ(n->hz, 523.25);
    EXPECT_EQ(n->slideTo, 261.5);
    EXPECT_EQ(n->secs, 0.25);
    EXPECT_EQ(n->vol, 0.6);
    EXPECT_EQ(n->at, 0.125);
    EXPECT_TRUE(n->attack);
    EXPECT_EQ(b->kind, JXSND_NOISE);
    EXPECT_EQ(b->hz, 900);
    EXPECT_EQ(b->slideTo, 120);
    EXPECT_EQ(b->secs, 0.5);
    EXPECT_FALSE(b->attack);
    EXPECT_FALSE(s->part(2));
    EXPECT_FALSE(s->part(-1));
    Ref<JXSoundPart> fresh = make<JXSoundPart>();
    EXPECT_EQ(fresh->secs, double(0.1f));
    EXPECT_EQ(fresh->vol, double(0.1f));
    EXPECT_EQ(fresh->hz, 440);
}

TEST(Sound, RampFactorAndNoise) {
    const struct {
        double a, b;
        int n;
        double want;
    } cases[] = {
        {1, 2, 1, 1.0}, {0, 2, 10, 1.0}, {2, -1, 10, 1.0}, {1, 1024, 10, 2.0}, {880, 440, 2, std::sqrt(0.5)},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(JXSound::rampFactor(c.a, c.b, c.n), c.want);
    Ref<JXSound> s = make<JXSound>();
    uint32_t x = 0x12345678u;
    for (int i = 0; i < 5; i++) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        EXPECT_EQ(s->nextNoise(), x);
    }
}

TEST(Sound, PartStartingBeforeTheSoundIsCutNotMoved) {
    // Its samples before time 0 are dropped: what remains is the tail of the
    // same part started at 0.
    Ref<JXSound> early = make<JXSound>(), whole = make<JXSound>();
    early->note(JXSND_SQUARE, 440, 0.1, 0.5, 0, -0.05);
    whole->note(JXSND_SQUARE, 440, 0.1, 0.5, 0, 0);
    std::vector<int16_t> a = pcmOf(early.get()), b = pcmOf(whole.get());
    const int skip = int(0.05 * 44100);
    ASSERT_EQ(int(a.size()), int(44100 * (0.05 + double(0.02f))) + 1);
    for (size_t k = 0; k + 1 < a.size(); k++) ASSERT_EQ(a[k], b[k + size_t(skip)]) << k;

    // Entirely before the start: silence.
    Ref<JXSound> gone = make<JXSound>();
    gone->note(JXSND_SINE, 440, 0.1, 0.5, 0, -3)->boom(0.5, -2);
    EXPECT_EQ(pcmOf(gone.get()), std::vector<int16_t>{0});
}

namespace {

// Counts the noise values a render draws: the work a noise part does.
class CountingSound : public JXSound {
public:
    int64_t draws = 0;
    uint32_t nextNoise() override {
        ++draws;
        return JXSound::nextNoise();
    }
};

}  // namespace

// A part that starts seconds before the sound: its state is carried over the
// samples before the buffer without stepping through each one, and what
// remains is still the tail of the same part started at 0 (the noise too:
// the generator is where stepping would have left it).
TEST(Sound, PartStartingLongBeforeTheSoundIsTheTailOfTheWholePart) {
    const struct {
        const char* what;
        int32_t kind;
        double hz, slideTo;
    } rows[] = {
        {"sine", JXSND_SINE, 441, 0},          {"triangle", JXSND_TRIANGLE, 300, 0},
        {"square", JXSND_SQUARE, 220, 0},      {"sawtooth", JXSND_SAWTOOTH, 97.5, 0},
        {"sine sliding", JXSND_SINE, 880, 440}, {"square sliding up", JXSND_SQUARE, 200, 1200},
        {"noise", JXSND_NOISE, 900, 120},      {"noise steady", JXSND_NOISE, 2000, 0},
    };
    const double before = 2.0, secs = 2.5;
    const size_t skip = size_t(before * 44100);
    for (auto& r : rows) {
        Ref<JXSound> early = make<JXSound>(), whole = make<JXSound>();
        early->note(r.kind, r.hz, secs, 0.5, r.slideTo, -before);
        whole->note(r.kind, r.hz, secs, 0.5, r.slideTo, 0);
        std::vector<int16_t> a = pcmOf(early.get()), b = pcmOf(whole.get());
        ASSERT_EQ(a.size() + skip, b.size()) << r.what;
        int worst = 0;
        for (size_t k = 0; k < a.size(); k++) worst = std::max(worst, std::abs(a[k] - b[k + skip]));
        // Closed form and stepping round differently in the last place.
        EXPECT_LE(worst, 2) << r.what;
    }
}

// A part that starts 48,000 s early renders its few samples in bounded work:
// the noise drawn is the buffer's and a settling stretch, not 2 billion.
TEST(Sound, PartStartingHoursEarlyRendersOnlyWhatIsHeard) {
    for (int32_t kind : {JXSND_SINE, JXSND_TRIANGLE, JXSND_SQUARE, JXSND_SAWTOOTH, JXSND_NOISE}) {
        Ref<CountingSound> s = make<CountingSound>();
        s->note(kind, 900, 48000, 0.5, 0, -48000);
        ASSERT_EQ(s->frameCount(), 882) << kind;
        EXPECT_LT(s->draws, 20000) << kind;
        // Its gain has decayed to near silence by now: no full-scale junk.
        std::vector<int16_t> pcm = pcmOf(s.get());
        for (int16_t v : pcm) ASSERT_LE(std::abs(int(v)), 8) << kind;
    }
}

TEST(Sound, PlayGoesThroughTheDriver) {
    Ref<JXSound> s = make<JXSound>();
    s->note(JXSND_SINE, 660, 0.05, 0.3, 0, 0);
    gDriver = nullptr;
    EXPECT_FALSE(s->play());

    Ref<PlayingDriver> d = make<PlayingDriver>();
    gDriver = d;
    Ref<JXSound> none = make<JXSound>();
    EXPECT_FALSE(none->play());
    EXPECT_EQ(d->callCount(JXOpAudioPlay), 0);

    EXPECT_TRUE(s->play());
    ASSERT_EQ(d->callCount(JXOpAudioPlay), 1);
    EXPECT_EQ(d->log.back().args, (std::vector<int64_t>{s->frameCount(), 44100}));
    EXPECT_EQ(d->played, pcmOf(s.get()));

    // The plain test driver has no sound device: its answer is passed on.
    gDriver = make<JXTestDriver>();
    EXPECT_FALSE(s->play());
    gDriver = nullptr;
}

TEST(Sound, SlideEndsAtItsTargetAndHoldsThroughTheTail) {
    // Sign changes of a square wave count half periods, even at the
    // near-silent gain of the end and the tail: 881 samples hold 17 or 18
    // of them at 440 Hz, twice that at 880 Hz.
    auto halfPeriods = [](const std::vector<int16_t>& p, size_t from, size_t n) {
        int changes = 0, last = 0;
        for (size_t k = from; k < from + n; k++) {
            int s = (p[k] > 0) - (p[k] < 0);
            if (s && last && s != last) changes++;
            if (s) last = s;
        }
        return changes;
    };
    const struct {
        double hz, slideTo;
        int endLow, endHigh;  // half periods in the last 881 samples of the duration
    } cases[] = {
        {440, 0, 17, 18},
        {880, 440, 17, 18},
        {440, 880, 34, 36},
    };
    for (const auto& c : cases) {
        Ref<JXSound> s = make<JXSound>();
        s->note(JXSND_SQUARE, c.hz, 0.5, 1.0, c.slideTo, 0);
        std::vector<int16_t> p = pcmOf(s.get());
        const size_t d = 22050;
        int atEnd = halfPeriods(p, d - 881, 881), tail = halfPeriods(p, d, 881);
        EXPECT_GE(atEnd, c.endLow) << c.hz << "->" << c.slideTo;
        EXPECT_LE(atEnd, c.endHigh) << c.hz << "->" << c.slideTo;
        EXPECT_GE(tail, c.endLow) << c.hz << "->" << c.slideTo;
        EXPECT_LE(tail, c.endHigh) << c.hz << "->" << c.slideTo;
        EXPECT_LE(std::abs(p[d + 100]), 3);  // the tail plays at the near-silence gain
        EXPECT_NE(p[d + 100], 0);
    }
}
