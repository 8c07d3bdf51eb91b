// String against what a C++ program would otherwise use: appending against
// std::string, formatting against snprintf, hashing against std::hash.
// Each pair runs the same work in the same binary; compare the times per pair.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/String.h"

namespace {

// The word benchmarks pass the length 9 as a literal, so changing this text means changing those
// calls too. sizeof would give 10, as it counts the terminator.
const char kWord[] = "component";  // 9 bytes

// ---- append ---------------------------------------------------------------------
void BM_Append_Bytes_String(benchmark::State& state) {
    for (auto _ : state) {
        // A new string per iteration means growth from empty is timed, not just writes into
        // storage that is already large enough.
        Ref<String> s = make<String>();
        // The mask cycles through 'a' to 'p': i = 15 gives 'p' and i = 16 starts again at 'a'.
        for (int i = 0; i < 1000; ++i) s->appendByte(uint8_t('a' + (i & 15)));
        benchmark::DoNotOptimize(s->cString());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
void BM_Append_Bytes_StdString(benchmark::State& state) {
    for (auto _ : state) {
        std::string s;
        for (int i = 0; i < 1000; ++i) s.push_back(char('a' + (i & 15)));
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_Append_Words_String(benchmark::State& state) {
    for (auto _ : state) {
        Ref<String> s = make<String>();
        for (int i = 0; i < 1000; ++i) s->appendBytes(kWord, 9);
        benchmark::DoNotOptimize(s->cString());
    }
    // An item is one append call, not one byte: 1000 items here stand for 9000 bytes.
    state.SetItemsProcessed(state.iterations() * 1000);
}
void BM_Append_Words_StdString(benchmark::State& state) {
    for (auto _ : state) {
        std::string s;
        for (int i = 0; i < 1000; ++i) s.append(kWord, 9);
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_Append_Strings_String(benchmark::State& state) {
    // Made once outside the loop, so only the appends and the growing target are timed, not the
    // conversion from a C string.
    Ref<String> piece = String::withCString(kWord);
    for (auto _ : state) {
        Ref<String> s = make<String>();
        for (int i = 0; i < 1000; ++i) s->append(piece);
        benchmark::DoNotOptimize(s->cString());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
void BM_Append_Strings_StdString(benchmark::State& state) {
    // A std::string source carries its length, so += need not scan for a terminator as it would
    // with kWord itself.
    std::string piece = kWord;
    for (auto _ : state) {
        std::string s;
        for (int i = 0; i < 1000; ++i) s += piece;
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

// ---- format ----------------------------------------------------------------------
void BM_Format_Ints_String(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        // The unsigned constant makes the product unsigned, so it wraps modulo 2^32 instead of
        // overflowing an int: i = 1 prints 9e3779b1 and i = 2 prints 3c6ef362. The counter changes
        // the text on each pass.
        Ref<String> s = String::withFormat("item %d of %u at 0x%08x", i, 1000u, i * 2654435761u);
        benchmark::DoNotOptimize(s->cString());
        ++i;
    }
}
void BM_Format_Ints_Snprintf(benchmark::State& state) {
    int i = 0;
    char buf[64];
    for (auto _ : state) {
        // snprintf returns the full length the text needs, even when it truncates, so building the
        // string from n is valid only while the text fits. Here it takes at most 38 characters of
        // the 64-byte buffer; a longer format needs a larger buffer.
        int n = std::snprintf(buf, sizeof buf, "item %d of %u at 0x%08x", i, 1000u, i * 2654435761u);
        std::string s(buf, size_t(n));  // the result as an owned string, as String gives
        benchmark::DoNotOptimize(s.data());
        ++i;
    }
}

void BM_Format_Floats_String(benchmark::State& state) {
    double x = 3.14159265358979;
    for (auto _ : state) {
        Ref<String> s = String::withFormat("%.2f %g %e", x, x * 1e5, x / 7);
        benchmark::DoNotOptimize(s->cString());
        // Moving x a little each pass keeps the formatter from being given the same numbers every
        // time.
        x += 0.001;
    }
}
void BM_Format_Floats_Snprintf(benchmark::State& state) {
    double x = 3.14159265358979;
    char buf[96];
    for (auto _ : state) {
        // The three conversions cover fixed, shortest-style and exponent output; the first pass
        // gives "3.14 314159 4.487990e-01".
        int n = std::snprintf(buf, sizeof buf, "%.2f %g %e", x, x * 1e5, x / 7);
        std::string s(buf, size_t(n));
        benchmark::DoNotOptimize(s.data());
        x += 0.001;
    }
}

void BM_Format_Text_String(benchmark::State& state) {
    Ref<String> name = String::withCString("window");
    for (auto _ : state) {
        // %@ takes the String reference itself, where the snprintf version has to pass a char
        // pointer for %s.
        Ref<String> s = String::withFormat("<%s>(%@, %-8s|)", "JXView", name, "left");
        benchmark::DoNotOptimize(s->cString());
    }
}
void BM_Format_Text_Snprintf(benchmark::State& state) {
    std::string name = "window";
    char buf[96];
    for (auto _ : state) {
        // %-8s pads on the right to eight columns, so "left" is followed by four spaces before the
        // bar. The owned copy below matches the String that withFormat returns.
        int n = std::snprintf(buf, sizeof buf, "<%s>(%s, %-8s|)", "JXView", name.c_str(), "left");
        std::string s(buf, size_t(n));
        benchmark::DoNotOptimize(s.data());
    }
}

// ---- hash -------------------------------------------------------------------------
void BM_Hash_String(benchmark::State& state) {
    Ref<String> s = make<String>();
    // The text is filled before the timed loop, repeating 'a' to 'z', and matches the bytes built
    // for std::hash. Only the hash calls are timed.
    for (int64_t i = 0; i < state.range(0); ++i) s->appendByte(uint8_t('a' + i % 26));
    for (auto _ : state) benchmark::DoNotOptimize(s->hash());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
void BM_Hash_StdHash(benchmark::State& state) {
    std::string s;
    for (int64_t i = 0; i < state.range(0); ++i) s.push_back(char('a' + i % 26));
    std::hash<std::string_view> h;
    // The view wraps the existing bytes without copying them, so no allocation is mixed into the
    // hash time.
    for (auto _ : state) benchmark::DoNotOptimize(h(std::string_view(s)));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_Append_Bytes_String);
BENCHMARK(BM_Append_Bytes_StdString);
BENCHMARK(BM_Append_Words_String);
BENCHMARK(BM_Append_Words_StdString);
BENCHMARK(BM_Append_Strings_String);
BENCHMARK(BM_Append_Strings_StdString);
BENCHMARK(BM_Format_Ints_String);
BENCHMARK(BM_Format_Ints_Snprintf);
BENCHMARK(BM_Format_Floats_String);
BENCHMARK(BM_Format_Floats_Snprintf);
BENCHMARK(BM_Format_Text_String);
BENCHMARK(BM_Format_Text_Snprintf);
// Reporting bytes rather than items lets the three lengths be compared as throughput, showing how
// much fixed cost per call weighs on short strings.
BENCHMARK(BM_Hash_String)->Arg(8)->Arg(64)->Arg(1024);
BENCHMARK(BM_Hash_StdHash)->Arg(8)->Arg(64)->Arg(1024);
