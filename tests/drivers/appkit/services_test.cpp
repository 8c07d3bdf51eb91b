// The plain logic of the AppKit bridge's services: calendar answers under an
// injected time zone, the in-memory WAVE file, icon and snapshot pixels, the
// panels' output copies, the alert's text parts, GL surface sizes and slots,
// and the PPM dumps (written to real files).
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drivers/appkit/jx_ak_services.h"

namespace {

// ---- clocks ----------------------------------------------------------------------------------
// Sets TZ for one scope and puts back what was there (set or not).
class ZoneScope {
public:
    explicit ZoneScope(const char* tz) {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ZoneScope() {
        if (had_) setenv("TZ", old_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

TEST(AppKitServices, UTCFieldsOfAKnownInstant) {
    // 2026-01-02 03:04:05 UTC.
    const int64_t t = 1767323045;
    int32_t f[7];
    jx_ak_utc_fields(t, 123456, f);
    const int32_t want[7] = {2026, 1, 2, 3, 4, 5, 123456};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(f[i], want[i]) << i;
    // Under any local zone the answer stays UTC.
    ZoneScope zone("<-0330>3:30");
    jx_ak_utc_fields(t, 0, f);
    EXPECT_EQ(f[3], 3);
}

TEST(AppKitServices, LocalOffsetFollowsTheZone) {
    const struct {
        const char* tz;
        int32_t minutes;
    } cases[] = {{"<-0330>3:30", -210}, {"UTC0", 0}, {"<+0545>-5:45", 345}, {"<+14>-14", 840}};
    for (const auto& c : cases) {
        ZoneScope zone(c.tz);
        EXPECT_EQ(jx_ak_local_offset_at(1767323045), c.minutes) << c.tz;
        EXPECT_EQ(jx_ak_local_offset_minutes(), c.minutes) << c.tz;
    }
}

TEST(AppKitServices, NowIsTodayInUTC) {
    int32_t f[7] = {0};
    const std::time_t before = std::time(nullptr);
    jx_ak_now_utc(f);
    std::tm tm{};
    gmtime_r(&before, &tm);
    EXPECT_GE(f[0], tm.tm_year + 1900);  // never the zero date
    EXPECT_GE(f[1], 1);
    EXPECT_GE(f[2], 1);
}

// ---- sound ---------------------------------------------------------------------------------------
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

TEST(AppKitServices, WaveOfOneSecond) {
    std::vector<int16_t> pcm(44100);
    pcm[0] = -2;
    pcm[44099] = 0x1234;
    ASSERT_EQ(jx_ak_wave_size(44100, 44100), 88244);
    std::vector<uint8_t> w(88244);
    ASSERT_EQ(jx_ak_wave_build(w.data(), pcm.data(), 44100, 44100), 88244);
    EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "RIFF");
    EXPECT_EQ(le32(w, 4), 88236u);
    EXPECT_EQ(std::string(w.begin() + 8, w.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(w, 16), 16u);
    EXPECT_EQ(le16(w, 20), 1);      // PCM
    EXPECT_EQ(le16(w, 22), 1);      // mono
    EXPECT_EQ(le32(w, 24), 44100u);
    EXPECT_EQ(le32(w, 28), 88200u);
    EXPECT_EQ(le16(w, 32), 2);
    EXPECT_EQ(le16(w, 34), 16);
    EXPECT_EQ(std::string(w.begin() + 36, w.begin() + 40), "data");
    EXPECT_EQ(le32(w, 40), 88200u);
    EXPECT_EQ(le16(w, 44), 0xFFFE);  // -2, little-endian
    EXPECT_EQ(le16(w, 44 + 2 * 44099), 0x1234);
}

TEST(AppKitServices, WaveRefusesWhatCannotPlay) {
    const int16_t one = 0;
    uint8_t buf[64] = {0};
    const struct {
        int32_t frames, rate;
    } bad[] = {{0, 44100}, {1, 0}, {-1, 44100}, {1, -8000}, {INT32_MAX, 44100}, {(INT32_MAX - 44) / 2 + 1, 8000}};
    for (const auto& c : bad) {
        EXPECT_EQ(jx_ak_wave_size(c.frames, c.rate), 0) << c.frames << " " << c.rate;
        EXPECT_EQ(jx_ak_wave_build(buf, &one, c.frames, c.rate), 0);
    }
    EXPECT_EQ(jx_ak_wave_build(buf, nullptr, 1, 8000), 0);
    EXPECT_EQ(jx_ak_wave_size(1, 8000), 46);
}

// ---- icons and snapshots -------------------------------------------------------------------------
TEST(AppKitServices, IconBytesByFormat) {
    // Opaque blue as a 0xAARRGGBB word in little-endian memory, and as R, G, B, A bytes.
    const uint8_t word[4] = {0xFF, 0x00, 0x00, 0xFF};
    const uint8_t bytes[4] = {0x10, 0x20, 0x30, 0x40};
    const struct {
        const uint8_t* src;
        int32_t format;
        uint8_t want[4];
    } cases[] = {{word, 1, {0, 0, 0xFF, 0xFF}}, {word, 0, {0xFF, 0, 0, 0xFF}}, {bytes, 7, {0x10, 0x20, 0x30, 0x40}}};
    for (const auto& c : cases) {
        uint8_t out[4] = {0};
        ASSERT_EQ(jx_ak_icon_rgba(c.src, 1, 1, c.format, out), 1);
        EXPECT_EQ(std::memcmp(out, c.want, 4), 0) << "format " << c.format;
    }
    uint8_t out[4];
    EXPECT_EQ(jx_ak_icon_rgba(word, 0, 1, 1, out), 0);
    EXPECT_EQ(jx_ak_icon_rgba(word, 1, -1, 1, out), 0);
    EXPECT_EQ(jx_ak_icon_rgba(word, 65536, 65536, 1, out), 0);  // w * 4 * h does not fit
    EXPECT_EQ(jx_ak_icon_rgba(nullptr, 1, 1, 1, out), 0);
}

TEST(AppKitServices, SnapshotOriginFlipsForUnflippedViews) {
    const struct {
        double by, bh;
        int32_t flipped, y, h;
        double vy;
    } cases[] = {
        {0, 300, 1, 0, 10, 0},     {0, 300, 1, 20, 10, 20},   {0, 300, 0, 0, 10, 290},
        {0, 300, 0, 20, 10, 270},  {5, 300, 0, 20, 10, 275},  {5, 300, 1, 20, 10, 25},
        {0, 300, 0, 0, 300, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(jx_ak_snapshot_vy(c.by, c.bh, c.flipped, c.y, c.h), c.vy)
            << c.by << " " << c.bh << " " << c.flipped << " " << c.y << " " << c.h;
}

TEST(AppKitServices, SnapshotWordsAreOpaqueAndSkipRowPadding) {
    // 2 x 2 pixels, 12 bytes a row (4 of padding), alpha as it may come.
    const uint8_t rgba[24] = {255, 0, 0, 0,   0, 255, 0, 128, 9, 9, 9, 9,
                              0, 0, 255, 255, 1, 2, 3, 4,     9, 9, 9, 9};
    uint32_t out[4] = {0};
    jx_ak_snapshot_words(rgba, 12, 2, 2, out);
    const uint32_t want[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF010203};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], want[i]) << i;
}

// ---- panels and alerts ------------------------------------------------------------------------------
// A path cut to the caller's buffer named another file and reported success.
TEST(AppKitServices, ChosenPathReachesTheCallerOnlyWhole) {
    const char* path = "/Users/ann/r\xC3\xA9sum\xC3\xA9.txt";  // 20 bytes, two of them two-byte characters
    const int32_t n = int32_t(std::strlen(path));
    const struct {
        int32_t cap, ok;
    } cases[] = {{n + 1, 1}, {n + 8, 1}, {n, 0}, {8, 0}, {1, 0}};
    for (const auto& c : cases) {
        std::vector<char> out(size_t(c.cap) + 1, 'x');
        out[size_t(c.cap)] = '#';
        EXPECT_EQ(jx_ak_copy_path(out.data(), c.cap, path), c.ok) << c.cap;
        if (c.ok) {
            EXPECT_STREQ(out.data(), path);
            for (int32_t i = n; i < c.cap; ++i) EXPECT_EQ(out[size_t(i)], 0) << i;
        } else {
            for (int32_t i = 0; i < c.cap; ++i) EXPECT_EQ(out[size_t(i)], 'x') << "untouched " << i;
        }
        EXPECT_EQ(out[size_t(c.cap)], '#');  // never past the buffer
    }
    char out[4] = "abc";
    EXPECT_EQ(jx_ak_copy_path(out, 0, "a"), 0);
    EXPECT_EQ(jx_ak_copy_path(nullptr, 4, "a"), 0);
    EXPECT_EQ(jx_ak_copy_path(out, 4, nullptr), 0);
    EXPECT_STREQ(out, "abc");
}

TEST(AppKitServices, CutCopies) {
    char out[4] = "zzz";
    jx_ak_copy_cut(out, 4, "Helvetica");
    EXPECT_STREQ(out, "Hel");
    jx_ak_copy_cut(out, 1, "Helvetica");
    EXPECT_STREQ(out, "");
    jx_ak_copy_cut(out, 4, nullptr);
    EXPECT_STREQ(out, "");
}

std::string take(char* s) {
    std::string r = s ? s : "(null)";
    std::free(s);
    return r;
}

TEST(AppKitServices, AlertTextParts) {
    const struct {
        const char* s;
        int32_t count;
        std::vector<std::string> parts;
        std::string rest;
    } cases[] = {
        {"Save changes?|Your edits|will be lost", 3, {"Save changes?", "Your edits", "will be lost"}, "Your edits\nwill be lost"},
        {"Only a message", 1, {"Only a message"}, ""},
        {"", 1, {""}, ""},
        {nullptr, 1, {""}, ""},
        {"OK|Cancel|", 3, {"OK", "Cancel", ""}, "Cancel\n"},
        {"|", 2, {"", ""}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jx_ak_part_count(c.s), c.count) << (c.s ? c.s : "null");
        for (size_t i = 0; i < c.parts.size(); ++i) EXPECT_EQ(take(jx_ak_part(c.s, int32_t(i))), c.parts[i]);
        EXPECT_EQ(take(jx_ak_part(c.s, c.count)), "");  // past the end
        EXPECT_EQ(take(jx_ak_part(c.s, -1)), "");
        EXPECT_EQ(take(jx_ak_parts_rest(c.s)), c.rest);
    }
}

// ---- GL surfaces --------------------------------------------------------------------------------------
TEST(AppKitServices, GLPixelSizes) {
    const int32_t big[4] = {16384, 16384, 16384, 16384};
    const int32_t mixed[4] = {8192, 0, 300, 0};  // a zero limit is not a limit
    const int32_t none[4] = {0, 0, 0, 0};
    const struct {
        double bw, bh, scale;
        const int32_t* limits;
        int32_t testMax, w, h;
    } cases[] = {
        {200, 100, 2, big, 0, 400, 200},     // Retina
        {200, 100, 2, big, 256, 256, 128},   // the automation cap, aspect kept
        {200, 100, 2, nullptr, 256, 400, 200},  // no current context: no limits at all
        {200, 100, 0, big, 0, 200, 100},     // no scale means 1
        {200, 100, -1, big, 0, 200, 100},
        {200, 100, 2, mixed, 0, 300, 150},
        {200, 100, 2, none, 100, 100, 50},   // the cap alone
        {0.4, 0, 1, big, 0, 1, 1},           // at least one pixel
        {1000, 10, 1, big, 256, 256, 2},
    };
    for (const auto& c : cases) {
        int32_t w = 0, h = 0;
        jx_ak_gl_fit(c.bw, c.bh, c.scale, c.limits, c.testMax, &w, &h);
        EXPECT_EQ(w, c.w) << c.bw << "x" << c.bh << " @" << c.scale << " cap " << c.testMax;
        EXPECT_EQ(h, c.h) << c.bw << "x" << c.bh << " @" << c.scale << " cap " << c.testMax;
    }
}

// Slots used to be taken in order and never given back: after eight GL views
// in the life of a process there was no GL at all.
TEST(AppKitServices, GLSlotsComeBack) {
    void* peers[JX_AK_GL_SLOTS] = {};
    int marks[20];
    for (int round = 0; round < 20; ++round) {
        const int32_t slot = jx_ak_gl_slot_free(peers);
        ASSERT_GE(slot, 0) << "round " << round;
        peers[slot] = &marks[round];
        EXPECT_EQ(jx_ak_gl_slot_of(peers, &marks[round]), slot);
        peers[slot] = nullptr;  // destroyed
        EXPECT_EQ(jx_ak_gl_slot_of(peers, &marks[round]), -1);
    }
    for (int i = 0; i < JX_AK_GL_SLOTS; ++i) peers[i] = &marks[i];
    EXPECT_EQ(jx_ak_gl_slot_free(peers), -1);  // eight at a time
    peers[5] = nullptr;
    EXPECT_EQ(jx_ak_gl_slot_free(peers), 5);
    EXPECT_EQ(jx_ak_gl_slot_of(peers, nullptr), -1);
}

// ---- drop indicator -----------------------------------------------------------------------------------
TEST(AppKitServices, IndicatorCurveMirrorsForLinesDrawnLeftwards) {
    const struct {
        double ax, ay, bx, by;
        double c[4];
    } cases[] = {
        {10, 20, 200, 20, {105, 20, 105, 20}},
        {200, 20, 10, 40, {105, 20, 105, 40}},   // leftwards: mirrored
        {0, 0, 10, 5, {30, 0, -20, 5}},          // short lines still leave horizontally by 30
        {10, 5, 0, 0, {-20, 5, 30, 0}},
        {7, 7, 7, 50, {37, 7, -23, 50}},         // straight down counts as rightwards
    };
    for (const auto& c : cases) {
        double got[4];
        jx_ak_line_controls(c.ax, c.ay, c.bx, c.by, got);
        for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(got[i], c.c[i]) << c.ax << "," << c.ay << " -> " << c.bx << "," << c.by;
    }
}

// ---- dumps ----------------------------------------------------------------------------------------------
struct Pixels {
    int32_t w;
    std::vector<std::vector<double>> px;  // r, g, b, a
    static void get(void* ctx, int32_t x, int32_t y, double rgba[4]) {
        const Pixels* p = static_cast<const Pixels*>(ctx);
        for (int k = 0; k < 4; ++k) rgba[k] = p->px[size_t(y * p->w + x)][size_t(k)];
    }
};

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class AppKitDumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/jx-ak-dump-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::remove((dir + "/a.ppm").c_str());
        rmdir(dir.c_str());
    }
    std::string dir;
};

TEST_F(AppKitDumpTest, RedAndTransparentPixels) {
    Pixels p{2, {{1, 0, 0, 1}, {0.3, 0.6, 0.9, 0}}};
    const std::string path = dir + "/a.ppm";
    ASSERT_EQ(jx_ak_ppm_write(path.c_str(), 2, 1, Pixels::get, &p), 1);
    EXPECT_EQ(readFile(path), std::string("P6\n2 1\n255\n\xFF\x00\x00\xFF\xFF\xFF", 17));
}

TEST_F(AppKitDumpTest, RowsTopFirstAndHalfTransparentBlackIsGrey) {
    Pixels p{1, {{0, 0, 0, 0.5}, {0, 0, 1, 1}}};
    const std::string path = dir + "/a.ppm";
    ASSERT_EQ(jx_ak_ppm_write(path.c_str(), 1, 2, Pixels::get, &p), 1);
    EXPECT_EQ(readFile(path), std::string("P6\n1 2\n255\n\x7F\x7F\x7F\x00\x00\xFF", 17));
}

TEST_F(AppKitDumpTest, UnwritablePathsAndEmptyImagesWriteNothing) {
    Pixels p{1, {{0, 0, 0, 1}}};
    const std::string missing = dir + "/no/such/folder.ppm";
    EXPECT_EQ(jx_ak_ppm_write(missing.c_str(), 1, 1, Pixels::get, &p), 0);
    const std::string path = dir + "/a.ppm";
    EXPECT_EQ(jx_ak_ppm_write(path.c_str(), 0, 1, Pixels::get, &p), 0);
    EXPECT_EQ(jx_ak_ppm_write(path.c_str(), 1, 0, Pixels::get, &p), 0);
    EXPECT_EQ(jx_ak_ppm_write(path.c_str(), 1, 1, nullptr, &p), 0);
    EXPECT_EQ(jx_ak_ppm_write(nullptr, 1, 1, Pixels::get, &p), 0);
    struct stat st;
    EXPECT_NE(stat(path.c_str(), &st), 0);
}

// Whether the descriptor this process has open on path is close-on-exec
// (-1: none is open on it).
int cloexecOfOpen(const std::string& path) {
    DIR* d = opendir("/proc/self/fd");
    if (!d) return -1;
    int found = -1;
    while (dirent* e = readdir(d)) {
        char link[4096];
        const std::string at = std::string("/proc/self/fd/") + e->d_name;
        const ssize_t n = readlink(at.c_str(), link, sizeof link - 1);
        if (n <= 0) continue;
        link[n] = 0;
        if (path == link) found = (fcntl(atoi(e->d_name), F_GETFD) & FD_CLOEXEC) ? 1 : 0;
    }
    closedir(d);
    return found;
}

// A program the application starts inherits none of the driver's files:
// the dump being written, and files opened to read or write.
TEST_F(AppKitDumpTest, TheDriversFilesAreCloseOnExec) {
    const std::string path = dir + "/a.ppm";
    struct Probe {
        std::string path;
        int seen = -2;
        static void get(void* ctx, int32_t, int32_t, double rgba[4]) {
            auto* p = static_cast<Probe*>(ctx);
            p->seen = cloexecOfOpen(p->path);
            rgba[0] = rgba[1] = rgba[2] = rgba[3] = 1;
        }
    } probe{path};
    ASSERT_EQ(jx_ak_ppm_write(path.c_str(), 1, 1, Probe::get, &probe), 1);
    EXPECT_EQ(probe.seen, 1);  // open while the pixels are read, and close-on-exec
    for (const char* mode : {"rb", "wb"}) {
        FILE* f = jx_ak_fopen(path.c_str(), mode);
        ASSERT_NE(f, nullptr) << mode;
        EXPECT_NE(fcntl(fileno(f), F_GETFD) & FD_CLOEXEC, 0) << mode;
        fclose(f);
    }
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);  // "wb" truncates
    errno = 0;
    EXPECT_EQ(jx_ak_fopen((dir + "/no/such/file").c_str(), "rb"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(jx_ak_fopen(path.c_str(), "a"), nullptr);  // only the two modes the driver uses
    EXPECT_EQ(jx_ak_fopen(nullptr, "rb"), nullptr);
}

TEST(AppKitServices, DumpAndProbeChannels) {
    const struct {
        double c, a;
        int32_t ppm;
    } dumps[] = {{1, 1, 255}, {0, 0, 255}, {0.7, 0, 255}, {0, 0.5, 127}, {1, 0.5, 255}, {0.5, 1, 127},
                 {0, 1, 0},   {2, 1, 255}, {-1, 1, 0},    {0, 2, 0}};
    for (const auto& d : dumps) EXPECT_EQ(jx_ak_ppm_channel(d.c, d.a), d.ppm) << d.c << " " << d.a;
    const struct {
        double c;
        int32_t probe;
    } probes[] = {{1, 255}, {0.5, 128}, {0, 0}, {0.499, 127}, {1.5, 255}, {-0.2, 0}};
    for (const auto& p : probes) EXPECT_EQ(jx_ak_probe_channel(p.c), p.probe) << p.c;
}

}  // namespace
