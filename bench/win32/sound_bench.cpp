// How long a sound effect holds the caller on Windows (run under Wine, on the
// ALSA null device of the tests): `JXSound::play` of a short two-tone
// effect, as a game calls it from its 60 Hz step. Play: one call, timed from
// the call to its return, after the process's first sound (which opens its
// own device to find out whether there is sound output at all). A frame of
// a 60 Hz game is 16.7 ms: the goal is a small fraction of it.
//
// Google Benchmark is not built for mingw-w64: this uses the Windows
// benchmarks' small runner. Every repetition plays `--sounds` effects, one
// call at a time, and waits until each has played and freed its device. It
// prints the median time of a call with the spread of the repetitions and
// writes them as Google Benchmark JSON (for scripts/bench-table.py).
//   bench_sound_win32 [--sounds=20] [--repetitions=5] [--out=file.json]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/win32/W32BenchRunner.h"
#include "drivers/win32/JXWin32Services.h"
#include "toolkit/media/JXSound.h"

namespace {

// Waits until every sound has played and freed its slot; false after a minute.
bool allPlayed() {
    for (const DWORD t0 = GetTickCount(); GetTickCount() - t0 < 60000; Sleep(2)) {
        bool busy = w32_sound_prune() > 0;
        for (int32_t i = 0; i < W32_MAXSOUNDS && !busy; ++i) busy = w32_sound_header(i) != nullptr;
        if (!busy) return true;
    }
    return false;
}

struct Case {
    std::string name;
    std::vector<double> us;
};

}  // namespace

int main(int argc, char** argv) {
    const jxbench::BenchArgs args(argc, argv);
    const int sounds = std::atoi(args.value("sounds", "20").c_str());
    if (!jxbench::bootBenchDriver() || sounds < 1 || sounds > W32_MAXSOUNDS) return 1;
    Ref<JXSound> effect = make<JXSound>();
    effect->note(JXSND_SQUARE, 880, 0.06, 0.2, 440, 0);
    effect->note(JXSND_SINE, 1320, 0.08, 0.15, 0, 0.03);
    effect->frameCount();  // rendered once, outside the timing
    if (!effect->play() || !allPlayed()) {
        std::fprintf(stderr, "no sound output here\n");
        return 1;
    }
    Case play{"Play", {}};
    jxbench::BenchJson json;
    for (int rep = 0; rep < args.reps; ++rep) {
        double total = 0;
        for (int k = 0; k < sounds; ++k) {
            const double t0 = jxbench::nowUs();
            const bool ok = effect->play();
            total += jxbench::nowUs() - t0;
            if (!ok) {
                std::fprintf(stderr, "a sound did not start\n");
                return 1;
            }
        }
        if (!allPlayed()) {
            std::fprintf(stderr, "the sounds did not end\n");
            return 1;
        }
        play.us.push_back(total / sounds);
        json.row(play.name, args.reps, rep, sounds, total / sounds);
    }
    const std::vector<Case> cases{play};
    jxbench::printMedians(cases, 8, 3);
    json.write(args.out);
    return 0;
}
