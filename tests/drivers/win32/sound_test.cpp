// JXWin32Driver's sound output under Wine through waveOut, on the ALSA null
// device of the test environment: overlapping sounds up to the slot limit,
// slots freed once their sound is done, the caller's buffer free at once, a
// play that never waits for the device, and a quit while sounds play.
// Every case stops its sounds, so the slots are free for the next.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "drivers/win32/JXWin32Driver.h"
#include "drivers/win32/JXWin32Services.h"
#include "foundation/Callback.h"
#include "foundation/RunLoop.h"
#include "support/win32/W32Fixture.h"
#include "support/win32/W32Watchdog.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXWindow.h"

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
    // Polls `cond` until it holds; the bound only ends a hang, it decides nothing.
    template <class F>
    static bool waitFor(F cond) {
        for (const DWORD start = GetTickCount(); GetTickCount() - start < 60000;) {
            if (cond()) return true;
            Sleep(1);
        }
        return cond();
    }
    // Waits until slot i is free again: its sound played to its end and the
    // driver closed its device by itself.
    static bool waitFree(int32_t i) {
        return waitFor([i] { return !w32_sound_header(i) && !w32_sound_device(i); });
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
        // The device opens on the driver's sound thread, after the call.
        ASSERT_TRUE(waitFor([k] { return w32_sound_device(k) != nullptr; })) << k;
        ASSERT_EQ(pause(w32_sound_device(k)), MMSYSERR_NOERROR) << k;
    }
    ASSERT_EQ(w32_sound_prune(), W32_MAXSOUNDS);
    EXPECT_FALSE(d->audioPlay(pcm.data(), int32_t(pcm.size()), 8000));
    EXPECT_EQ(w32_sound_prune(), W32_MAXSOUNDS);
    for (int32_t k = 0; k < W32_MAXSOUNDS; ++k) EXPECT_NE(w32_sound_header(k), nullptr);
}

TEST_F(W32SoundTest, AFinishedSoundsSlotIsFreedAndReused) {
    const std::vector<int16_t> shortPcm = tone(441), longPcm = tone(441000);
    ASSERT_TRUE(d->audioPlay(shortPcm.data(), int32_t(shortPcm.size()), 44100));
    ASSERT_TRUE(d->audioPlay(longPcm.data(), int32_t(longPcm.size()), 44100));
    ASSERT_NE(w32_sound_header(0), nullptr);
    // Played to its end, its device is closed without another call.
    ASSERT_TRUE(waitFree(0));
    EXPECT_EQ(w32_sound_prune(), 1) << "the long sound still plays";
    ASSERT_TRUE(d->audioPlay(shortPcm.data(), int32_t(shortPcm.size()), 44100));
    EXPECT_NE(w32_sound_header(0), nullptr) << "the new sound takes the freed slot";
    EXPECT_NE(w32_sound_header(1), nullptr) << "the long sound keeps its slot";
    EXPECT_EQ(w32_sound_header(2), nullptr);
}

TEST_F(W32SoundTest, TheCallersBufferIsFreeAtOnce) {
    // Ten seconds: the header stays while the case reads it.
    constexpr int32_t kFrames = 441000;
    auto pcm = std::make_unique<int16_t[]>(kFrames);
    for (int k = 0; k < kFrames; ++k) pcm[size_t(k)] = int16_t(k * 7);
    ASSERT_TRUE(d->audioPlay(pcm.get(), kFrames, 44100));
    const int16_t* const callers = pcm.get();
    std::memset(pcm.get(), 0x55, size_t(kFrames) * 2);
    pcm.reset();
    const WAVEHDR* h = w32_sound_header(0);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(reinterpret_cast<const int16_t*>(h->lpData), callers);
    ASSERT_EQ(h->dwBufferLength, DWORD(kFrames) * 2);
    const auto* played = reinterpret_cast<const int16_t*>(h->lpData);
    for (int k = 0; k < kFrames; ++k)
        if (played[k] != int16_t(k * 7)) FAIL() << "sample " << k;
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

// A game's 60 Hz timer plays a sound at each of its steps: every call hands
// the sound over and returns before its device is open (the driver's sound
// thread opens it), where a call that opens the device itself returns only
// once it is. Each sound still opens and plays to its end by itself. The
// first sound, which finds out whether there is sound output at all, is
// played before the run.
struct SoundsFromATimer : JXApplicationDelegate {
    static constexpr int32_t kSteps = 12;
    std::vector<int16_t> pcm;
    Ref<JXWindow> window;
    Ref<Timer> timer;
    int32_t step = 0, started = 0, openAtReturn = 0, slotless = 0;
    int32_t applicationDidStart(JXApplication* app) override {
        window = make<JXWindow>();
        window->open("Sounds from a timer", JXRect{0, 0, 120, 80}, make<JXView>().get());
        if (!window->isOpen()) return 1;
        app->addWindow(window);
        Ref<SoundsFromATimer> self(this);
        timer = RunLoop::main()->every(16, makeBlock<void()>([self] { self->fire(); }).get());
        return 0;
    }
    void fire() {
        if (step >= kSteps) return;
        ++step;
        if (gDriver->audioPlay(pcm.data(), int32_t(pcm.size()), 44100)) ++started;
        // Every sound lasts the run, so sound k is in slot k.
        const int32_t slot = step - 1;
        if (!w32_sound_header(slot)) ++slotless;
        else if (w32_sound_device(slot)) ++openAtReturn;
        if (step == kSteps) {
            timer->cancel();
            timer = nullptr;
            Ref<SoundsFromATimer> self(this);
            RunLoop::main()->post(makeBlock<void()>([self] { gApp->closeWindow(self->window); }).get());
        }
    }
};

TEST(W32SoundFromATimer, EachPlayReturnsBeforeItsDeviceIsOpen) {
    auto app = make<JXApplication>();
    auto d = make<SoundsFromATimer>();
    // Three seconds each: every sound lasts the run.
    d->pcm.assign(44100 * 3, 1200);
    app->setDelegate(d);
    W32Watchdog dog(60000, [&d] {
        if (d->window && d->window->handle()) PostMessageA(gW32Hwnds[d->window->handle()], WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    // The first sound of the process, before the run, opens its own device.
    const std::vector<int16_t> first(441, 300);
    ASSERT_TRUE(w32_sound_play(first.data(), int32_t(first.size()), 44100));
    for (DWORD t0 = GetTickCount(); w32_sound_prune() > 0 || w32_sound_header(0);) {
        ASSERT_LT(GetTickCount() - t0, 60000u) << "the first sound never ended";
        Sleep(1);
    }
    EXPECT_EQ(app->run(), 0);
    dog.stop();
    EXPECT_EQ(d->step, SoundsFromATimer::kSteps);
    EXPECT_EQ(d->started, SoundsFromATimer::kSteps);
    EXPECT_EQ(d->slotless, 0);
    // The sound thread may win the race for a sound now and then; a play
    // that opens its own device never lets it.
    EXPECT_LT(d->openAtReturn, SoundsFromATimer::kSteps) << "every call waited for its device";
    // Each sound opens, plays to its end and frees its slot by itself (the
    // bound only ends a hang).
    const auto allFree = [] {
        for (int32_t i = 0; i < W32_MAXSOUNDS; ++i)
            if (w32_sound_header(i) || w32_sound_device(i)) return false;
        return true;
    };
    for (DWORD t0 = GetTickCount(); !allFree() && GetTickCount() - t0 < 60000;) Sleep(5);
    EXPECT_TRUE(allFree());
    w32_sound_close_all();
}

// A program that quits while its sounds play (and while one still waits for
// its device) ends at once: the test's own program, started again as that
// program, plays two minute-long sounds and returns from main.
TEST_F(W32SoundTest, QuittingWhileSoundsPlayEndsAtOnce) {
    if (GetEnvironmentVariableW(L"JX_SOUND_QUIT_CHILD", nullptr, 0) > 0) {
        const std::vector<int16_t> pcm = tone(44100 * 60);
        const bool a = d->audioPlay(pcm.data(), int32_t(pcm.size()), 44100);
        const bool b = d->audioPlay(pcm.data(), int32_t(pcm.size()), 44100);
        ExitProcess(a && b ? 0 : 3);
    }
    wchar_t exe[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
    std::wstring cmd = L"\"" + std::wstring(exe) + L"\" --gtest_filter=W32SoundTest.QuittingWhileSoundsPlayEndsAtOnce";
    SetEnvironmentVariableW(L"JX_SOUND_QUIT_CHILD", L"1");
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const BOOL made = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableW(L"JX_SOUND_QUIT_CHILD", nullptr);
    ASSERT_TRUE(made);
    // The bound only ends a child that hangs: its sounds last a minute.
    const bool ended = WaitForSingleObject(pi.hProcess, 45000) == WAIT_OBJECT_0;
    DWORD code = 99;
    if (!ended) TerminateProcess(pi.hProcess, 9);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_TRUE(ended) << "the program went on while its sounds played";
    EXPECT_EQ(code, 0u);
}

}  // namespace
