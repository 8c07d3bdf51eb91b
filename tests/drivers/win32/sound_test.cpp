// JXWin32Driver's sound output under Wine through waveOut, on the ALSA null
// device of the test environment: overlapping sounds up to the slot limit,
// slots reused once their sound is done, and the caller's buffer free at once.
// Every case stops its sounds, so the slots are free for the next.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <cstring>
#include <memory>
#include <vector>

#include "drivers/win32/JXWin32Services.h"
#include "support/win32/W32Fixture.h"

namespace {

class W32SoundTest : public W32Fixture {
public:
    void SetUp() override {
        W32Fixture::SetUp();
        w32_sound_close_all();
    }
    void TearDown() override {
        w32_sound_close_all();
        W32Fixture::TearDown();
    }
    // A tone of `frames` samples at 44100 per second.
    static std::vector<int16_t> tone(int32_t frames) {
        std::vector<int16_t> v;
        v.resize(size_t(frames));
        for (int32_t k = 0; k < frames; ++k) v[size_t(k)] = int16_t((k * 37) % 2000 - 1000);
        return v;
    }
    // Waits until the sound of slot i is done; false if that never happens.
    static bool waitDone(int32_t i) {
        for (int k = 0; k < 120000; ++k) {
            const WAVEHDR* h = w32_sound_header(i);
            if (h && (h->dwFlags & WHDR_DONE)) return true;
            Sleep(1);
        }
        return false;
    }
};

TEST_F(W32SoundTest, ThirtyTwoSoundsOverlapAndTheNextIsRefused) {
    // Each sound is paused as soon as it starts, so every one is still
    // playing while the test looks, however slowly the devices open (on a
    // loaded machine 32 opens took over four minutes, longer than any sound
    // the test could afford to wait out).
    using PauseFn = MMRESULT(WINAPI*)(HWAVEOUT);
    // A minute each: far longer than the moment from its start to its pause.
    const std::vector<int16_t> pcm = tone(8000 * 60);
    for (int32_t k = 0; k < W32_MAXSOUNDS; ++k) {
        ASSERT_TRUE(d->audioPlay(pcm.data(), int32_t(pcm.size()), 8000)) << k;
        // The driver loads winmm for its first sound.
        const auto pause = reinterpret_cast<PauseFn>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"winmm.dll"), "waveOutPause")));
        ASSERT_NE(pause, nullptr);
        ASSERT_NE(w32_sound_device(k), nullptr) << k;
        ASSERT_EQ(pause(w32_sound_device(k)), MMSYSERR_NOERROR) << k;
    }
    ASSERT_EQ(w32_sound_prune(), W32_MAXSOUNDS);
    EXPECT_FALSE(d->audioPlay(pcm.data(), int32_t(pcm.size()), 8000));
    EXPECT_EQ(w32_sound_prune(), W32_MAXSOUNDS);
    for (int32_t k = 0; k < W32_MAXSOUNDS; ++k) EXPECT_NE(w32_sound_header(k), nullptr);
}

TEST_F(W32SoundTest, AFinishedSoundsSlotIsReused) {
    const std::vector<int16_t> shortPcm = tone(441), longPcm = tone(441000);
    ASSERT_TRUE(d->audioPlay(shortPcm.data(), int32_t(shortPcm.size()), 44100));
    ASSERT_TRUE(d->audioPlay(longPcm.data(), int32_t(longPcm.size()), 44100));
    const WAVEHDR* first = w32_sound_header(0);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(waitDone(0));
    // Done, but its device stays open until the next sound starts.
    EXPECT_EQ(w32_sound_header(0), first);
    ASSERT_TRUE(d->audioPlay(shortPcm.data(), int32_t(shortPcm.size()), 44100));
    EXPECT_NE(w32_sound_header(0), nullptr);
    EXPECT_EQ(w32_sound_header(0)->dwBufferLength, DWORD(shortPcm.size() * 2));
    EXPECT_NE(w32_sound_header(1), nullptr) << "the long sound keeps its slot";
    EXPECT_EQ(w32_sound_header(2), nullptr);
}

TEST_F(W32SoundTest, TheCallersBufferIsFreeAtOnce) {
    auto pcm = std::make_unique<int16_t[]>(4410);
    for (int k = 0; k < 4410; ++k) pcm[size_t(k)] = int16_t(k * 7);
    ASSERT_TRUE(d->audioPlay(pcm.get(), 4410, 44100));
    const int16_t* const callers = pcm.get();
    std::memset(pcm.get(), 0x55, 4410 * 2);
    pcm.reset();
    const WAVEHDR* h = w32_sound_header(0);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(reinterpret_cast<const int16_t*>(h->lpData), callers);
    ASSERT_EQ(h->dwBufferLength, 4410u * 2);
    const auto* played = reinterpret_cast<const int16_t*>(h->lpData);
    for (int k = 0; k < 4410; ++k)
        if (played[k] != int16_t(k * 7)) FAIL() << "sample " << k;
    EXPECT_TRUE(waitDone(0));
}

TEST_F(W32SoundTest, NothingToPlayTakesNoSlot) {
    const std::vector<int16_t> pcm = tone(100);
    const struct {
        const char* what;
        const int16_t* pcm;
        int32_t frames, rate;
    } cases[] = {
        {"no samples", nullptr, 100, 44100},
        {"no frames", pcm.data(), 0, 44100},
        {"negative frames", pcm.data(), -5, 44100},
        {"no rate", pcm.data(), 100, 0},
        {"negative rate", pcm.data(), 100, -44100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(d->audioPlay(c.pcm, c.frames, c.rate));
        EXPECT_EQ(w32_sound_header(0), nullptr);
    }
}

}  // namespace
