// The GTK bridge on its own, against real GTK 4 under Xvfb (each test case in
// a process of its own: the bridge's state is process-wide). Self-drawn pixels
// are checked exactly.
//
// Sections: fixture · start-up and loop · posted work · windows · closing ·
// snapshots · drawing primitives · text · stroke stream.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "support/gui/DisplaySize.h"

namespace {

// ---- fixture ------------------------------------------------------------------------
std::function<void(int w, int h)> gScene;
int gPaints = 0;

void content(int32_t win, int32_t x, int32_t y, int32_t w, int32_t h, void* ud) {
    ++gPaints;
    if (gScene) gScene(w, h);
}

struct DispatchCall {
    int kind, x, y, win, extra;
};
std::vector<DispatchCall> gDispatched;
void recordDispatch(int kind, int x, int y, int win, int extra) { gDispatched.push_back({kind, x, y, win, extra}); }

class Bridge : public ::testing::Test {
protected:
    void SetUp() override {
        gScene = nullptr;
        gPaints = 0;
        gDispatched.clear();
        ASSERT_TRUE(jx_gtk_boot(&screenW, &screenH)) << "no display";
    }
    // A w x h window painting `scene`, opened.
    int openWindow(int w, int h, std::function<void(int, int)> scene = nullptr) {
        gScene = std::move(scene);
        int win = jx_gtk_window_create(0, 0, w, h);
        EXPECT_GT(win, 0);
        jx_gtk_window_set_content(win, content, nullptr);
        jx_gtk_window_open(win, 0, 0, w, h);
        return win;
    }
    // The self-drawn content alone, as 0xRRGGBB at (x, y).
    int renderedPixel(int win, int x, int y) {
        jx_gtk_render(win);
        return jx_gtk_pixel(x, y);
    }
    int screenW = 0, screenH = 0;
};

// ---- start-up and loop ---------------------------------------------------------------

TEST_F(Bridge, BootReportsTheScreenOfTheDisplay) {
    int displayW = 0, displayH = 0;
    ASSERT_TRUE(jxTestDisplaySize(&displayW, &displayH));
    EXPECT_EQ(screenW, displayW);
    EXPECT_EQ(screenH, displayH);
    int w = 1, h = 2;
    EXPECT_TRUE(jx_gtk_boot(&w, &h));  // a second boot is harmless
    EXPECT_EQ(w, displayW);
    EXPECT_EQ(h, displayH);
}

// Without a display the boot fails, and GTK, which counts itself initialized
// all the same, is not started: no window is made (GTK would crash making
// one), and a second boot fails too.
TEST(BridgeWithoutADisplay, AFailedBootLeavesGtkUnstartedAndMakesNoWindow) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt ? "second boot" : "first boot");
        int w = 7, h = 9;
        EXPECT_FALSE(jx_gtk_boot(&w, &h));
        EXPECT_EQ(w, 7);
        EXPECT_EQ(h, 9);
        EXPECT_FALSE(jx_gtk_booted());
        EXPECT_EQ(jx_gtk_window_create(0, 0, 200, 120), 0);
    }
}

TEST_F(Bridge, WaitWithATimeoutReturnsAfterItWhenNothingHappens) {
    jx_gtk_pump();
    // GTK's own sources may end a wait early; waiting again for what is left
    // must still get past the timeout. A wait that never returns is ended by
    // the test's own timeout.
    auto t0 = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    };
    for (int i = 0; i < 200 && elapsed() < 60; ++i) jx_gtk_wait_event_ms(int(60 - elapsed()));
    EXPECT_GE(elapsed(), 60);
}

// ---- posted work -----------------------------------------------------------------------
std::atomic<int> gPostedRuns{0};
bool gRewake = false;
void postedHook() {
    ++gPostedRuns;
    if (gRewake) {
        gRewake = false;
        jx_gtk_wake_posted();  // asked from inside the hook: one more run
    }
}

// Runs the loop until the posted hook has run `runs` times in all, then
// dispatches whatever else is already pending, so a further run would show.
// Each wait blocks until something is dispatched: a wake-up that never comes
// is ended by a timer after kPostedDeadlineMs, and the answer is false.
constexpr int kPostedDeadlineMs = 10000;
bool runUntilPosted(int runs) {
    bool late = false;
    const unsigned deadline = jx_gtk_test_every(
        kPostedDeadlineMs, [](void* p) { return *static_cast<bool*>(p) = true, 0; }, &late);
    while (gPostedRuns.load() < runs && !late) jx_gtk_wait_event_ms(0);
    if (!late) jx_gtk_test_every_stop(deadline);
    jx_gtk_pump();
    return !late;
}

TEST_F(Bridge, WakeUpsFromManyThreadsMergeIntoOneRun) {
    jx_gtk_set_posted_hook(postedHook);
    gPostedRuns = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] {
            for (int k = 0; k < 50; ++k) jx_gtk_wake_posted();
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(gPostedRuns.load(), 0);  // runs only on the user-interface thread
    ASSERT_TRUE(runUntilPosted(1)) << "no posted run in 10 s";
    EXPECT_EQ(gPostedRuns.load(), 1);

    gRewake = true;
    jx_gtk_wake_posted();
    ASSERT_TRUE(runUntilPosted(3)) << "posted runs in 10 s: " << gPostedRuns.load() << " of 3";
    EXPECT_EQ(gPostedRuns.load(), 3);
}

TEST_F(Bridge, AWakeUpEndsABlockingWait) {
    jx_gtk_set_posted_hook(postedHook);
    gPostedRuns = 0;
    jx_gtk_pump();
    std::thread t([] {
        // Most likely once the wait below blocks; the verdict does not hang on it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        jx_gtk_wake_posted();
    });
    const bool woken = runUntilPosted(1);
    t.join();
    ASSERT_TRUE(woken) << "the wake-up did not end the blocking wait in 10 s";
    EXPECT_EQ(gPostedRuns.load(), 1);
}

// ---- windows ------------------------------------------------------------------------------

TEST_F(Bridge, WindowsGetFreshHandlesAndReportTheirContentSize) {
    int a = openWindow(200, 120);
    int b = jx_gtk_window_create(0, 0, 50, 40);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(jx_gtk_native_count(), 2);
    int w = 0, h = 0;
    jx_gtk_content_geometry(a, &w, &h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 120);
    jx_gtk_window_set_title(a, "Gallery \xC3\xA9");
    char title[64];
    ASSERT_TRUE(jx_gtk_test_title(a, title, sizeof title));
    EXPECT_STREQ(title, "Gallery \xC3\xA9");
    char small[4];
    ASSERT_TRUE(jx_gtk_test_title(a, small, sizeof small));
    EXPECT_STREQ(small, "Gal");  // truncated, terminated
    jx_gtk_window_close(b);
    EXPECT_EQ(jx_gtk_native_count(), 1);
    EXPECT_EQ(jx_gtk_window_create(0, 0, 10, 10), 2);  // the closed window's handle serves again
}

TEST_F(Bridge, TwoHundredWindowsOpenAndCloseInOneProcess) {
    // Software GL takes a quarter second to start per window; handles are
    // what this case is about.
    setenv("GSK_RENDERER", "cairo", 1);
    for (int i = 0; i < 200; ++i) {
        int win = jx_gtk_window_create(0, 0, 40, 30);
        ASSERT_EQ(win, 1) << "window " << i;
        jx_gtk_window_open(win, 0, 0, 40, 30);
        jx_gtk_make_button(win, 0, 0, 0, 40, 20, "b");
        jx_gtk_window_close(win);
        EXPECT_FALSE(jx_gtk_has_control(win, 0));
    }
    EXPECT_EQ(jx_gtk_native_count(), 0);
}

TEST_F(Bridge, SixtyThreeWindowsAtOnceAreTheLimit) {
    for (int i = 1; i <= 63; ++i) ASSERT_EQ(jx_gtk_window_create(0, 0, 10, 10), i);
    EXPECT_EQ(jx_gtk_window_create(0, 0, 10, 10), 0);
    jx_gtk_window_close(40);
    EXPECT_EQ(jx_gtk_window_create(0, 0, 10, 10), 40);
    EXPECT_EQ(jx_gtk_native_count(), 63);
}

TEST_F(Bridge, OutOfRangeHandlesAndNodesAreRefused) {
    int win = openWindow(100, 100);
    const int bad[] = {0, -1, 64, 1000, 1 << 30, win + 1};
    for (int h : bad) {
        int w = 7, ht = 7;
        jx_gtk_content_geometry(h, &w, &ht);
        EXPECT_EQ(w, 0) << h;
        EXPECT_EQ(ht, 0) << h;
        jx_gtk_window_set_title(h, "x");
        jx_gtk_window_invalidate(h);
        jx_gtk_window_front(h);
        jx_gtk_window_set_min_size(h, 10, 10);
        jx_gtk_window_line(h, 1, 0, 0, 5, 5, 0, 0, 0, 0);
        jx_gtk_window_close(h);
        uint32_t px = 0;
        EXPECT_EQ(jx_gtk_window_snapshot(h, 0, 0, 1, 1, &px), 0) << h;
        EXPECT_FALSE(jx_gtk_has_control(h, 0));
    }
    const int badNodes[] = {-1, 4096, 70000};
    for (int n : badNodes) {
        EXPECT_FALSE(jx_gtk_has_control(win, n));
        jx_gtk_set_control_frame(win, n, 0, 0, 10, 10);
        jx_gtk_set_control_hidden(win, n, 1);
        jx_gtk_set_control_enabled(win, n, 0);
    }
    EXPECT_EQ(jx_gtk_native_count(), 1);
}

TEST_F(Bridge, LineOverlayShowsAndHides) {
    int win = openWindow(300, 200);
    int x = -1, y = -1;
    jx_gtk_window_line(win, 0, 0, 0, 0, 0, 0, 0, 0, 0);  // creates it hidden
    EXPECT_EQ(jx_gtk_test_line(win, &x, &y), 0);
    jx_gtk_window_line(win, 1, 100, 50, 120, 80, 10, 10, 0, 20);
    EXPECT_EQ(jx_gtk_test_line(win, &x, &y), 1);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 80);
    jx_gtk_window_line(win, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(jx_gtk_test_line(win, &x, &y), 0);
}

// ---- closing -------------------------------------------------------------------------------

TEST_F(Bridge, ClosedWindowIsForgottenEverywhere) {
    int win = openWindow(80, 60, [](int w, int h) { jx_gtk_fill(0, 0, w, h, 0, 0, 255, 255); });
    jx_gtk_window_line(win, 1, 0, 0, 10, 10, 0, 0, 0, 0);
    jx_gtk_window_close(win);
    jx_gtk_window_close(win);  // twice is harmless
    EXPECT_EQ(jx_gtk_native_count(), 0);
    int w = 1, h = 1;
    jx_gtk_content_geometry(win, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    int x, y;
    EXPECT_EQ(jx_gtk_test_line(win, &x, &y), 0);
    std::vector<uint32_t> px(4);
    EXPECT_EQ(jx_gtk_window_snapshot(win, 0, 0, 2, 2, px.data()), 0);
    jx_gtk_window_invalidate(win);
    jx_gtk_render(win);
    EXPECT_EQ(jx_gtk_pixel(0, 0), -1);  // nothing was ever captured
}

TEST_F(Bridge, UserCloseIsReportedAsACloseEventAndLeavesTheWindowToTheToolkit) {
    jx_gtk_set_mouse(recordDispatch);
    int win = openWindow(80, 60);
    jx_gtk_test_close_request(win);
    jx_gtk_frames(2);
    ASSERT_EQ(gDispatched.size(), 1u);
    EXPECT_EQ(gDispatched[0].kind, JX_GTK_EV_CLOSE);
    EXPECT_EQ(gDispatched[0].win, win);
    EXPECT_EQ(jx_gtk_native_count(), 1);  // still there until the toolkit closes it
    jx_gtk_window_close(win);
    EXPECT_EQ(jx_gtk_native_count(), 0);
}

TEST_F(Bridge, UserCloseWithoutAHookForgetsTheWindow) {
    jx_gtk_set_mouse(nullptr);
    int win = openWindow(80, 60, [](int w, int h) { jx_gtk_fill(0, 0, w, h, 9, 9, 9, 255); });
    jx_gtk_test_close_request(win);
    jx_gtk_frames(2);
    EXPECT_EQ(jx_gtk_native_count(), 0);
    // Repaints and snapshots of the gone window touch nothing.
    jx_gtk_window_invalidate(win);
    uint32_t px;
    EXPECT_EQ(jx_gtk_window_snapshot(win, 0, 0, 1, 1, &px), 0);
    jx_gtk_frames(2);
}

// ---- snapshots -------------------------------------------------------------------------------

TEST_F(Bridge, SnapshotReadsTheSelfDrawnSceneExactly) {
    int win = openWindow(160, 100, [](int w, int h) {
        jx_gtk_fill(0, 0, w, h, 255, 255, 255, 255);
        jx_gtk_fill(10, 10, 40, 30, 255, 0, 0, 255);
        jx_gtk_fill(100, 50, 30, 30, 0, 128, 255, 255);
        jx_gtk_circle(80, 25, 10, 0, 200, 0);
    });
    std::vector<uint32_t> px(160 * 100, 0);
    ASSERT_EQ(jx_gtk_window_snapshot(win, 0, 0, 160, 100, px.data()), 1);
    auto at = [&](int x, int y) { return px[size_t(y) * 160 + size_t(x)]; };
    struct { int x, y; uint32_t rgb; } rows[] = {
        {10, 10, 0xFFFF0000}, {49, 39, 0xFFFF0000}, {50, 40, 0xFFFFFFFF}, {5, 5, 0xFFFFFFFF},
        {115, 65, 0xFF0080FF}, {80, 25, 0xFF00C800}, {80, 40, 0xFFFFFFFF},
    };
    for (const auto& r : rows) EXPECT_EQ(at(r.x, r.y), r.rgb) << r.x << "," << r.y;
    for (uint32_t p : px) ASSERT_EQ(p >> 24, 0xFFu);

    // A part at an offset.
    uint32_t part[4];
    ASSERT_EQ(jx_gtk_window_snapshot(win, 49, 39, 2, 2, part), 1);
    EXPECT_EQ(part[0], 0xFFFF0000u);
    EXPECT_EQ(part[1], 0xFFFFFFFFu);
    EXPECT_EQ(part[3], 0xFFFFFFFFu);
    // Invalid requests fail without writing.
    uint32_t keep = 0x12345678;
    EXPECT_EQ(jx_gtk_window_snapshot(win, 0, 0, 0, 1, &keep), 0);
    EXPECT_EQ(jx_gtk_window_snapshot(win, 0, 0, 1, 1, nullptr), 0);
    EXPECT_EQ(keep, 0x12345678u);
}

TEST_F(Bridge, InvalidateRepaintsThroughTheContentFunction) {
    int colour = 0;
    int win = openWindow(40, 40, [&](int w, int h) { jx_gtk_fill(0, 0, w, h, colour, 0, 0, 255); });
    uint32_t px = 0;
    ASSERT_EQ(jx_gtk_window_snapshot(win, 20, 20, 1, 1, &px), 1);
    EXPECT_EQ(px, 0xFF000000u);
    colour = 200;
    jx_gtk_window_invalidate(win);
    ASSERT_EQ(jx_gtk_window_snapshot(win, 20, 20, 1, 1, &px), 1);
    EXPECT_EQ(px, 0xFFC80000u);
    EXPECT_GT(gPaints, 1);
}

TEST_F(Bridge, PpmDumpOfATwoByOneShot) {
    int win = openWindow(2, 1, [](int, int) { jx_gtk_fill(1, 0, 1, 1, 1, 2, 3, 255); });
    jx_gtk_render(win);
    EXPECT_EQ(jx_gtk_pixel(0, 0), 0xFFFFFF);
    EXPECT_EQ(jx_gtk_pixel(1, 0), 0x010203);
    EXPECT_EQ(jx_gtk_pixel(-1, 0), -1);
    EXPECT_EQ(jx_gtk_pixel(2, 0), -1);
    std::string path = ::testing::TempDir() + "jx_shot.ppm";
    ASSERT_EQ(jx_gtk_dump_ppm(path.c_str()), 1);
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char buf[64];
    size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    std::remove(path.c_str());
    const char header[] = "P6\n2 1\n255\n";
    ASSERT_EQ(n, sizeof header - 1 + 6);
    EXPECT_EQ(std::memcmp(buf, header, sizeof header - 1), 0);
    const unsigned char pixels[] = {255, 255, 255, 1, 2, 3};
    EXPECT_EQ(std::memcmp(buf + sizeof header - 1, pixels, 6), 0);
    EXPECT_EQ(jx_gtk_dump_ppm("/nonexistent-dir/x.ppm"), 0);
}

// ---- drawing primitives ----------------------------------------------------------------------

TEST_F(Bridge, DrawingOutsideAPaintDoesNothing) {
    // A capture of a white window first: drawing that went astray into it shows.
    int win = openWindow(40, 30, [](int w, int h) { jx_gtk_fill(0, 0, w, h, 255, 255, 255, 255); });
    ASSERT_EQ(renderedPixel(win, 0, 0), 0xFFFFFF);
    jx_gtk_fill(0, 0, 10, 10, 1, 2, 3, 255);
    jx_gtk_clip(0, 0, 1, 1);
    jx_gtk_clip_end();
    int32_t ops[] = {0, 0, 0, 1, 5, 5};
    jx_gtk_stroke_path(ops, 6, 1.0, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 255);
    jx_gtk_text("x", 0, 0, 0, 0, 0, 255, 12);
    for (int xy : {0, 1, 3, 5, 9}) EXPECT_EQ(jx_gtk_pixel(xy, xy), 0xFFFFFF) << xy;
}

TEST_F(Bridge, RoundedClipsTakeTheRadiusFromTheNarrowSide) {
    // Each rectangle is filled black through its rounded clip; its corner pixel
    // shows whether the corner was cut, and a point well inside stays black.
    struct { int x, y, w, h, radius; bool cornerCut; } rows[] = {
        {0, 0, 10, 40, 8, true},    // radius 5 (half the width)
        {20, 0, 40, 10, 8, true},   // radius 5 (half the height)
        {0, 50, 40, 40, 0, false},  // plain rectangle
        {50, 50, 40, 40, 1, false}, // radius 1 leaves the corner pixel mostly covered
    };
    int win = openWindow(100, 100);
    for (const auto& r : rows) {
        gScene = [&](int, int) {
            jx_gtk_clip_round(r.x, r.y, r.w, r.h, r.radius);
            jx_gtk_fill(0, 0, 100, 100, 0, 0, 0, 255);
            jx_gtk_clip_end();
        };
        jx_gtk_render(win);
        EXPECT_EQ(jx_gtk_pixel(r.x + r.w / 2, r.y + r.h / 2), 0) << r.x << "," << r.y;
        if (r.cornerCut) EXPECT_EQ(jx_gtk_pixel(r.x, r.y), 0xFFFFFF) << r.x << "," << r.y;
        else EXPECT_NE(jx_gtk_pixel(r.x, r.y), 0xFFFFFF) << r.x << "," << r.y;
        EXPECT_EQ(jx_gtk_pixel(r.x + r.w, r.y + r.h / 2), 0xFFFFFF);  // right edge exclusive
    }
    // A width of 0 hides everything until the clip ends.
    gScene = [](int, int) {
        jx_gtk_clip_round(10, 10, 0, 50, 4);
        jx_gtk_fill(0, 0, 100, 100, 0, 0, 0, 255);
        jx_gtk_clip_end();
        jx_gtk_fill(90, 90, 5, 5, 255, 0, 0, 255);
    };
    jx_gtk_render(win);
    EXPECT_EQ(jx_gtk_pixel(50, 50), 0xFFFFFF);
    EXPECT_EQ(jx_gtk_pixel(92, 92), 0xFF0000);
}

TEST_F(Bridge, FillsClearsPolygonsAndTriangles) {
    int win = openWindow(100, 100);
    gScene = [](int, int) {
        jx_gtk_fill(0, 0, 20, 20, 255, 0, 0, 128);  // half red over white
        jx_gtk_fill(20, 0, 20, 20, 0, 0, 255, 255);
        jx_gtk_clear(25, 5, 5, 5);
        const int16_t two[] = {50, 0, 60, 10};
        jx_gtk_poly(two, 2, 0, 0, 0, 255);  // fewer than 3 points: nothing
        const int16_t square[] = {50, 50, 70, 50, 70, 70, 50, 70};
        jx_gtk_poly(square, 4, 0, 255, 0, 255);
        jx_gtk_tri(0, 50, 40, 50, 0, 90, 10, 20, 30);
    };
    jx_gtk_render(win);
    EXPECT_EQ(jx_gtk_pixel(5, 5), 0xFF7F7F);
    EXPECT_EQ(jx_gtk_pixel(22, 2), 0x0000FF);
    EXPECT_EQ(jx_gtk_pixel(27, 7), 0x000000);  // transparent, not white
    EXPECT_EQ(jx_gtk_pixel(55, 5), 0xFFFFFF);
    EXPECT_EQ(jx_gtk_pixel(60, 60), 0x00FF00);
    EXPECT_EQ(jx_gtk_pixel(5, 55), 0x0A141E);
    EXPECT_EQ(jx_gtk_pixel(35, 85), 0xFFFFFF);
}

TEST_F(Bridge, PixelBuffersInBothFormats) {
    int win = openWindow(60, 20);
    static const uint8_t bytes[] = {0x10, 0x20, 0x30, 0xFF, 255, 0, 0, 128};  // 2 x 1
    struct { int format; int first; } rows[] = {{1, 0x302010}, {0, 0x102030}};
    for (const auto& r : rows) {
        gScene = [&](int, int) {
            jx_gtk_fill(0, 0, 60, 20, 0, 0, 0, 255);
            jx_gtk_draw_pixels(bytes, 2, 1, r.format, 0, 0, 1, 1, 0, 0, 10, 10, 255);
            jx_gtk_draw_pixels(bytes, 2, 1, 0, 1, 0, 5, 5, 20, 0, 10, 10, 255);  // clipped to the buffer
            jx_gtk_draw_pixels(bytes, 2, 1, 0, 0, 0, 1, 1, 40, 0, 10, 10, 0);    // alpha 0: nothing
            jx_gtk_draw_pixels(bytes, 2, 1, 0, 5, 0, 1, 1, 40, 0, 10, 10, 255);  // outside: nothing
        };
        jx_gtk_render(win);
        EXPECT_EQ(jx_gtk_pixel(5, 5), r.first) << r.format;
        EXPECT_EQ(jx_gtk_pixel(25, 5), 0x800000) << r.format;  // red 255 at alpha 128 over black
        EXPECT_EQ(jx_gtk_pixel(45, 5), 0x000000) << r.format;
    }
}

// A large image shown scrolled, at full size and at half size: each paint
// copies what the window shows, not the image. The image is reserved, not
// written, except for the stripes shown, so only the paint's own copy can
// raise the peak resident size.
TEST_F(Bridge, ALargeImageCostsMemoryForWhatThePaintShows) {
    constexpr int kSide = 8000;
    const size_t bytes = size_t(kSide) * kSide * 4;
    auto* px = static_cast<uint8_t*>(mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    ASSERT_NE(px, MAP_FAILED);
    // Rows 0-399: red from column 1000 to 1099, blue from 1100 to 1299 (RGBA).
    for (int y = 0; y < 400; ++y)
        for (int x = 1000; x < 1300; ++x) {
            uint8_t* p = px + (size_t(y) * kSide + x) * 4;
            p[0] = x < 1100 ? 255 : 0, p[1] = 0, p[2] = x < 1100 ? 0 : 255, p[3] = 255;
        }
    auto peakKiB = [] {
        struct rusage u {};
        getrusage(RUSAGE_SELF, &u);
        return long(u.ru_maxrss);
    };
    int win = openWindow(200, 150);
    const struct {
        int dx, dw;  // where the image lands and how wide
        int redX, blueX, y;
    } views[] = {{-1000, kSide, 50, 150, 50}, {-500, kSide / 2, 25, 75, 100}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.dw);
        gScene = [&](int, int) {
            jx_gtk_fill(0, 0, 200, 150, 255, 255, 255, 255);
            jx_gtk_draw_pixels(px, kSide, kSide, 0, 0, 0, kSide, kSide, v.dx, 0, v.dw, v.dw, 255);
        };
        const long before = peakKiB();
        jx_gtk_render(win);
        EXPECT_LT(peakKiB() - before, 32 * 1024);
        EXPECT_EQ(jx_gtk_pixel(v.redX, v.y), 0xFF0000);
        EXPECT_EQ(jx_gtk_pixel(v.blueX, v.y), 0x0000FF);
    }
    munmap(px, bytes);
}

// ---- text ---------------------------------------------------------------------------------------

TEST_F(Bridge, TextMeasuresAndDraws) {
    EXPECT_EQ(jx_gtk_text_width("", "", 13, 0, 0), 0);
    EXPECT_EQ(jx_gtk_text_width(nullptr, nullptr, 13, 0, 0), 0);
    const int w13 = jx_gtk_text_width("Jaxtor", "", 13, 0, 0);
    EXPECT_GT(w13, 20);
    EXPECT_EQ(jx_gtk_text_width("Jaxtor", "", 0, 0, 0), w13);  // size below 1 is 13
    EXPECT_EQ(jx_gtk_text_width("Jaxtor", "sans-serif", 13, 0, 0), w13);
    EXPECT_EQ(jx_gtk_text_width_weight("Jaxtor", nullptr, 13, 400, 0), w13);
    EXPECT_GT(jx_gtk_text_width("Jaxtor", "", 26, 0, 0), w13 * 3 / 2);
    EXPECT_GE(jx_gtk_text_width_weight("Jaxtor", "", 13, 700, 0), w13);
    const int ascent = jx_gtk_text_ascent("", 20, 400, 0);
    EXPECT_GT(ascent, 10);
    EXPECT_LE(ascent, 20);

    int win = openWindow(120, 40, [](int, int) { jx_gtk_text("HH", 10, 5, 0, 0, 0, 255, 20); });
    jx_gtk_render(win);
    int dark = 0, above = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            if (jx_gtk_pixel(x, y) == 0) (y < 5 ? above : dark)++;
    EXPECT_GT(dark, 20);   // the glyphs are drawn
    EXPECT_EQ(above, 0);   // the line's top is at y
}

// Text that is not UTF-8 (a file name, say) is drawn with replacement marks
// and never stops what is drawn after it in the same paint, nor later
// measuring.
TEST_F(Bridge, TextThatIsNotUtf8NeverStopsLaterDrawingOrMeasuring) {
    const int w13 = jx_gtk_text_width("Jaxtor", "", 13, 0, 0);
    struct Case {
        const char* what;
        std::function<void(const char*)> draw;
    } cases[] = {
        {"plain", [](const char* s) { jx_gtk_text(s, 4, 4, 0, 0, 0, 255, 14); }},
        {"font", [](const char* s) { jx_gtk_text_font(s, 4, 4, 0, 0, 0, "sans-serif", 14, 1, 0); }},
        {"weight", [](const char* s) { jx_gtk_text_weight(s, 4, 4, "", 14, 700, 1, 0, 0, 0, 255); }},
    };
    for (const char* bad : {"b\xff\xfe" "d.txt", "\xc3", "ok\xe6\x97", "\xed\xa0\x80", "\xc0\xaf"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " " + bad);
            EXPECT_GT(jx_gtk_text_width(bad, "", 13, 0, 0), 0);
            EXPECT_GT(jx_gtk_text_width_weight(bad, "", 13, 700, 0), 0);
            EXPECT_EQ(jx_gtk_text_width("Jaxtor", "", 13, 0, 0), w13);  // measuring still works
            int win = openWindow(120, 40, [&](int w, int h) {
                jx_gtk_fill(0, 0, w, h, 255, 255, 255, 255);
                c.draw(bad);
                jx_gtk_fill(80, 20, 30, 15, 255, 0, 0, 255);  // drawn after the bad text
            });
            jx_gtk_render(win);
            EXPECT_EQ(jx_gtk_pixel(95, 27), 0xFF0000);
            int dark = 0;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 75; ++x) dark += jx_gtk_pixel(x, y) != 0xFFFFFF;
            EXPECT_GT(dark, 10);  // the text itself shows, marks for the bad bytes
            jx_gtk_window_close(win);
        }
    }
}

// ---- stroke stream ------------------------------------------------------------------------------

TEST_F(Bridge, StrokeStreamReplayTable) {
    int win = openWindow(100, 100);
    // Each row strokes a stream black, 4 pixels wide, and probes one pixel.
    struct Row {
        const char* name;
        std::vector<int32_t> ops;
        int startCap, endCap;
        std::vector<int32_t> dash;
        int px, py;
        int expected;
    } rows[] = {
        {"line", {0, 10, 50, 1, 90, 50}, 0, 0, {}, 50, 50, 0x000000},
        {"butt ends at the point", {0, 10, 50, 1, 90, 50}, 0, 0, {}, 92, 50, 0xFFFFFF},
        {"square caps reach past it", {0, 10, 50, 1, 90, 50}, 0, 2, {}, 91, 50, 0x000000},
        {"arrow code strokes butt", {0, 10, 50, 1, 90, 50}, 3, 0, {}, 91, 50, 0xFFFFFF},
        {"round and square: square", {0, 10, 50, 1, 90, 50}, 1, 2, {}, 91, 48, 0x000000},
        {"truncated line: nothing", {0, 10, 50, 1, 90}, 0, 0, {}, 50, 50, 0xFFFFFF},
        {"unknown opcode ends the replay", {0, 10, 50, 1, 50, 50, 9, 1, 90, 50}, 0, 0, {}, 70, 50, 0xFFFFFF},
        {"before the unknown opcode", {0, 10, 50, 1, 50, 50, 9, 1, 90, 50}, 0, 0, {}, 30, 50, 0x000000},
        {"close draws back to the start", {0, 10, 10, 1, 90, 10, 1, 90, 90, 3}, 0, 0, {}, 50, 50, 0x000000},
        {"curve", {0, 10, 90, 2, 10, 10, 90, 10, 90, 90}, 0, 0, {}, 50, 30, 0x000000},
        {"dash gap", {0, 0, 50, 1, 100, 50}, 0, 0, {10, 10}, 15, 50, 0xFFFFFF},
        {"dash on", {0, 0, 50, 1, 100, 50}, 0, 0, {10, 10}, 5, 50, 0x000000},
        {"zero dash counts as one", {0, 0, 50, 1, 100, 50}, 0, 0, {0, 20}, 10, 50, 0xFFFFFF},
    };
    for (const auto& r : rows) {
        gScene = [&](int, int) {
            jx_gtk_stroke_path(r.ops.data(), int(r.ops.size()), 4.0, r.startCap, r.endCap, 0,
                               r.dash.empty() ? nullptr : r.dash.data(), int(r.dash.size()), 0, 0, 0, 0, 255);
        };
        jx_gtk_render(win);
        EXPECT_EQ(jx_gtk_pixel(r.px, r.py), r.expected) << r.name;
    }
    // Only the first 8 dash entries are used: the ninth (a long gap) is ignored.
    std::vector<int32_t> dash = {5, 5, 5, 5, 5, 5, 5, 5, 200, 1};
    std::vector<int32_t> ops = {0, 0, 50, 1, 100, 50};
    gScene = [&](int, int) { jx_gtk_stroke_path(ops.data(), 6, 4.0, 0, 0, 0, dash.data(), 10, 0, 0, 0, 0, 255); };
    jx_gtk_render(win);
    EXPECT_EQ(jx_gtk_pixel(42, 50), 0x000000);
    // Width 0 strokes nothing.
    gScene = [&](int, int) { jx_gtk_stroke_path(ops.data(), 6, 0.0, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 255); };
    jx_gtk_render(win);
    EXPECT_EQ(jx_gtk_pixel(50, 50), 0xFFFFFF);
}

}  // namespace
