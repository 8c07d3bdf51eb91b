// Stored settings on Linux: N keys saved one by one through JXKeyValueStore
// over the GTK driver, then read back after invalidate (every read goes to the
// backend), next to what a plain GLib program does for the same work: one
// GKeyFile kept in memory, saved whole with g_key_file_save_to_file after each
// change, and loaded once to read the keys back. N runs from 500 to 4,000, so
// the fitted complexity shows how each side grows. The folder is on a RAM file
// system (/dev/shm when there is one): a disk's flush per save costs the same
// for every save and, on a busy machine, hides the work that grows with N. No
// display is needed: the settings operations never touch one.
//
// Run with --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// to interleave the two sides.
//
// Sections: folders and keys · the store · a large file, valid or damaged ·
// plain GLib.
#include <benchmark/benchmark.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "drivers/gtk/JXGtkDriver.h"
#include "toolkit/panels/JXKeyValueStore.h"

namespace {

// ---- folders and keys ------------------------------------------------------------------------
// A settings folder of its own for the whole run, emptied between rounds.
struct Folder {
    Folder() {
        char tmpl[] = "/dev/shm/jx-settings-bench-XXXXXX";
        char fallback[] = "/tmp/jx-settings-bench-XXXXXX";
        char* made = mkdtemp(tmpl);
        if (!made) made = mkdtemp(fallback);
        if (!made) std::abort();
        path = made;
        setenv("JX_GTK_SETTINGS_DIR", path.c_str(), 1);
    }
    ~Folder() { std::system(("rm -rf '" + path + "'").c_str()); }
    void empty() const { std::system(("rm -rf '" + path + "'/* '" + path + "'/.conf*").c_str()); }
    std::string file(const char* name) const { return path + "/" + name; }
    std::string path;
};

Folder& folder() {
    static Folder f;
    return f;
}

// Keys and values of the sizes a window or document list stores.
std::vector<std::string> names(int n, const char* prefix) {
    std::vector<std::string> out;
    char buf[64];
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%s.%05d", prefix, i);
        out.emplace_back(buf);
    }
    return out;
}

// ---- the store ----------------------------------------------------------------------------------
Ref<JXGtkDriver> driver() {
    static Ref<JXGtkDriver> d = make<JXGtkDriver>();
    gDriver = Ref<JXViewDriver>(d.get());
    return d;
}

void BM_StoreSaveKeys(benchmark::State& state) {
    driver();
    const int n = int(state.range(0));
    const std::vector<std::string> keys = names(n, "window.frame"), values = names(n, "12 40 800 600");
    for (auto _ : state) {
        state.PauseTiming();
        folder().empty();
        Ref<JXKeyValueStore> s = make<JXKeyValueStore>();
        state.ResumeTiming();
        for (int i = 0; i < n; ++i)
            if (!s->setString(keys[size_t(i)].c_str(), values[size_t(i)].c_str())) state.SkipWithError("save failed");
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_StoreReadBack(benchmark::State& state) {
    driver();
    const int n = int(state.range(0));
    const std::vector<std::string> keys = names(n, "window.frame"), values = names(n, "12 40 800 600");
    folder().empty();
    Ref<JXKeyValueStore> s = make<JXKeyValueStore>();
    for (int i = 0; i < n; ++i) s->setString(keys[size_t(i)].c_str(), values[size_t(i)].c_str());
    for (auto _ : state) {
        s->invalidate();
        for (int i = 0; i < n; ++i) {
            Ref<String> v = s->stringFor(keys[size_t(i)].c_str());
            if (!v) state.SkipWithError("key missing");
            benchmark::DoNotOptimize(v.get());
        }
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}

// ---- a large file, valid or damaged -------------------------------------------------------------
// A preferences window's Revert over a large settings file that another
// program has just changed: 100 keys read through a store that has cached
// nothing. The valid file answers each key from one parse; a damaged one
// (the same file with one line that is no setting) answers each its default,
// and must cost no more than the valid one, not a read of the whole file per
// key. Before each round the file's time is moved on, so the round reads the
// file as a new version, as the first Revert after a change does.
constexpr int kRevertKeys = 100;

void largeFile(const std::string& path, long long bytes, bool damaged) {
    std::string text = "[settings]\n";
    for (int i = 0; i < kRevertKeys; ++i) text += "key." + std::to_string(i) + "=value " + std::to_string(i) + "\n";
    if (damaged) text += "this line is no setting\n";
    for (int i = 0; text.size() < size_t(bytes); ++i) text += "filler." + std::to_string(i) + "=" + std::string(120, 'x') + "\n";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) std::abort();
    std::fclose(f);
}

void revertOver(benchmark::State& state, bool damaged) {
    driver();
    const long long bytes = state.range(0) << 20;
    const char* domain = damaged ? "Large.Damaged" : "Large.Valid";
    folder().empty();
    const std::string path = folder().file(damaged ? "Large.Damaged.conf" : "Large.Valid.conf");
    largeFile(path, bytes, damaged);
    Ref<JXKeyValueStore> s = JXKeyValueStore::forDomain(domain);
    std::vector<std::string> keys;
    for (int i = 0; i < kRevertKeys; ++i) keys.push_back("key." + std::to_string(i));
    long long round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000 + ++round, 0}};
        utimensat(AT_FDCWD, path.c_str(), times, 0);
        s->invalidate();
        state.ResumeTiming();
        for (const std::string& k : keys) {
            Ref<String> v = s->stringFor(k.c_str());
            if (bool(v) == damaged) state.SkipWithError(damaged ? "a damaged file answered" : "key missing");
            benchmark::DoNotOptimize(v.get());
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_RevertOverALargeValidFile(benchmark::State& state) { revertOver(state, false); }
void BM_RevertOverALargeDamagedFile(benchmark::State& state) { revertOver(state, true); }

// ---- plain GLib ---------------------------------------------------------------------------------
void BM_GKeyFileSaveKeys(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::vector<std::string> keys = names(n, "window.frame"), values = names(n, "12 40 800 600");
    const std::string path = folder().file("plain.conf");
    for (auto _ : state) {
        state.PauseTiming();
        folder().empty();
        GKeyFile* kf = g_key_file_new();
        state.ResumeTiming();
        for (int i = 0; i < n; ++i) {
            g_key_file_set_string(kf, "settings", keys[size_t(i)].c_str(), values[size_t(i)].c_str());
            if (!g_key_file_save_to_file(kf, path.c_str(), nullptr)) state.SkipWithError("save failed");
        }
        g_key_file_free(kf);
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_GKeyFileReadBack(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::vector<std::string> keys = names(n, "window.frame"), values = names(n, "12 40 800 600");
    const std::string path = folder().file("plain.conf");
    folder().empty();
    GKeyFile* kf = g_key_file_new();
    for (int i = 0; i < n; ++i)
        g_key_file_set_string(kf, "settings", keys[size_t(i)].c_str(), values[size_t(i)].c_str());
    g_key_file_save_to_file(kf, path.c_str(), nullptr);
    g_key_file_free(kf);
    for (auto _ : state) {
        GKeyFile* in = g_key_file_new();
        if (!g_key_file_load_from_file(in, path.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr))
            state.SkipWithError("load failed");
        for (int i = 0; i < n; ++i) {
            gchar* v = g_key_file_get_string(in, "settings", keys[size_t(i)].c_str(), nullptr);
            if (!v) state.SkipWithError("key missing");
            benchmark::DoNotOptimize(v);
            g_free(v);
        }
        g_key_file_free(in);
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

#define JX_SETTINGS_SIZES Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity()
BENCHMARK(BM_StoreSaveKeys)->JX_SETTINGS_SIZES;
BENCHMARK(BM_GKeyFileSaveKeys)->JX_SETTINGS_SIZES;
BENCHMARK(BM_StoreReadBack)->JX_SETTINGS_SIZES;
BENCHMARK(BM_GKeyFileReadBack)->JX_SETTINGS_SIZES;
// File sizes in MiB.
BENCHMARK(BM_RevertOverALargeValidFile)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RevertOverALargeDamagedFile)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond);
