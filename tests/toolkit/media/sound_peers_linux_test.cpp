// Synthesised sounds measured by sox: the pitch of a steady note and the
// course of an exponential slide.
#include <gtest/gtest.h>

#include <cstdlib>

#include "media_peers.h"
#include "toolkit/media/JXSound.h"

using namespace media_peers;

namespace {

// sox's rough frequency of [start, start + len) seconds of the samples.
double roughFrequency(const TempDir& d, JXSound* s, double start, double len) {
    std::string raw = d / "s.raw";
    writeFile(raw, reinterpret_cast<const uint8_t*>(s->samples()), size_t(s->frameCount()) * 2);
    std::string out = capture("sox -t raw -r 44100 -e signed -b 16 -c 1 " + q(raw) + " -n trim " +
                              std::to_string(start) + " " + std::to_string(len) + " stat");
    size_t at = out.find("Rough   frequency:");
    return at == std::string::npos ? -1 : std::atof(out.c_str() + at + 18);
}

}  // namespace

TEST(SoundPeers, SoxHearsThePitchAlongASlide) {
    if (!have("sox")) GTEST_SKIP() << "sox is not installed";
    TempDir d;
    const struct {
        double hz, slideTo, at, want;
    } cases[] = {
        {440, 0, 0.3, 440},
        {440, 0, 0.7, 440},
        {880, 440, 0.25, 880 * 0.8408964},  // 880 * 2^-0.25
        {880, 440, 0.5, 880 * 0.7071068},
        {880, 440, 0.75, 880 * 0.5946036},
        {300, 1200, 0.5, 600},
    };
    for (const auto& c : cases) {
        Ref<JXSound> s = make<JXSound>();
        s->note(JXSND_SINE, c.hz, 1.0, 1.0, c.slideTo, 0);
        double f = roughFrequency(d, s.get(), c.at - 0.02, 0.04);
        EXPECT_NEAR(f, c.want, c.want * 0.03) << c.hz << "->" << c.slideTo << " at " << c.at;
    }
}
