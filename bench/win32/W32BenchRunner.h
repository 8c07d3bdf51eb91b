// The small runner the Windows benchmarks share (Google Benchmark is not
// built for mingw-w64): the clock, the driver booted for the run, the
// repetitions written as Google Benchmark JSON (for scripts/bench-table.py)
// and the median and spread a case's line prints.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "drivers/win32/JXWin32Driver.h"

namespace jxbench {

// Microseconds of the performance counter.
inline double nowUs() {
    static LARGE_INTEGER f = [] {
        LARGE_INTEGER q;
        QueryPerformanceFrequency(&q);
        return q;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1e6 / double(f.QuadPart);
}

inline Ref<JXWin32Driver> gBenchDriver;

// Boots the Windows driver as the run's driver; false, said on stderr, when it does not boot.
inline bool bootBenchDriver() {
    gBenchDriver = make<JXWin32Driver>();
    int32_t sw = 0, sh = 0;
    if (!gBenchDriver->boot(&sw, &sh)) {
        std::fprintf(stderr, "the Windows driver did not boot\n");
        return false;
    }
    gDriver = gBenchDriver.get();
    return true;
}

// The options every Windows benchmark takes, --repetitions=N and
// --out=FILE, and the value of each of its own `--name=value` options.
struct BenchArgs {
    int reps = 5;
    std::string out;
    std::vector<std::string> own;  // "name=value"

    BenchArgs(int argc, char** argv) {
        for (int k = 1; k < argc; ++k) {
            const std::string a = argv[k];
            if (a.rfind("--repetitions=", 0) == 0) reps = std::atoi(a.c_str() + 14);
            else if (a.rfind("--out=", 0) == 0) out = a.substr(6);
            else if (a.rfind("--", 0) == 0) own.push_back(a.substr(2));
        }
    }
    // The value given to --name=, or `otherwise`.
    std::string value(const char* name, const std::string& otherwise) const {
        const std::string key = std::string(name) + "=";
        for (const std::string& o : own)
            if (o.rfind(key, 0) == 0) return o.substr(key.size());
        return otherwise;
    }
};

// Runs every one of `cases` cases once a repetition, `reps` times, the cases
// in a random order (from `seed`) each time, so the two sides alternate:
// run(rep, k) for case k. False, at once, when a run is.
template <class Run>
bool inRandomOrder(int reps, size_t cases, uint32_t seed, Run run) {
    std::mt19937 rng(seed);
    std::vector<size_t> order(cases);
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    for (int rep = 0; rep < reps; ++rep) {
        std::shuffle(order.begin(), order.end(), rng);
        for (size_t k : order)
            if (!run(rep, k)) return false;
    }
    return true;
}

// The repetitions as Google Benchmark JSON: one row per case and repetition.
struct BenchJson {
    std::string text =
        "{\n  \"context\": {\"library_build_type\": \"debug\", \"load_avg\": [0]},\n  \"benchmarks\": [\n";
    bool first = true;

    // `extra`: more fields of the row, each after a comma (", \"rss_MB\": 1.00").
    void row(const std::string& name, int reps, int rep, int iterations, double us, const std::string& extra = "") {
        char r[512];
        std::snprintf(r, sizeof r,
                      "%s    {\"name\": \"%s\", \"run_name\": \"%s\", \"run_type\": \"iteration\", "
                      "\"repetitions\": %d, \"repetition_index\": %d, \"iterations\": %d, \"real_time\": %.3f, "
                      "\"cpu_time\": %.3f, \"time_unit\": \"us\"%s}",
                      first ? "" : ",\n", name.c_str(), name.c_str(), reps, rep, iterations, us, us, extra.c_str());
        text += r;
        first = false;
    }
    // Closes the list and writes it to `out` (nothing when empty).
    void write(const std::string& out) {
        text += "\n  ]\n}\n";
        if (out.empty()) return;
        if (FILE* f = std::fopen(out.c_str(), "w")) {
            std::fputs(text.c_str(), f);
            std::fclose(f);
        }
    }
};

// The median of a case's times, and their spread ("-3% +5%": the smallest
// and largest, as a percentage of the median) into `spread`.
inline double medianAndSpread(std::vector<double> s, char (&spread)[64]) {
    std::sort(s.begin(), s.end());
    const double med = s[s.size() / 2];
    std::snprintf(spread, sizeof spread, "-%.0f%% +%.0f%%", 100.0 * (med - s.front()) / med,
                  100.0 * (s.back() - med) / med);
    return med;
}

// The closing table: each case's median in milliseconds with its spread.
// `Cases` holds cases with a `name` (std::string) and their times `us`.
template <class Cases>
void printMedians(const Cases& cases, int nameWidth, int decimals) {
    std::printf("%-*s %12s %16s\n", nameWidth, "case", "median ms", "spread");
    for (const auto& c : cases) {
        char spread[64];
        const double med = medianAndSpread(c.us, spread);
        std::printf("%-*s %12.*f %16s\n", nameWidth, c.name.c_str(), decimals, med / 1000.0, spread);
    }
}

}  // namespace jxbench
