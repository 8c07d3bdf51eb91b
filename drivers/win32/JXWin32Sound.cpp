// Sound output of the Windows driver: each sound on its own waveOut device of
// the wave mapper, so sounds overlap; up to 32 in flight, finished ones closed
// at the next start. winmm.dll is loaded on first use, so the library runs
// where there is no sound.
#include <windows.h>
#include <mmsystem.h>

#include <cstdlib>
#include <cstring>

#include "drivers/win32/JXWin32Driver.h"
#include "drivers/win32/JXWin32Services.h"
#include "drivers/win32/W32Wide.h"

namespace {
HMODULE gW32WinMM = nullptr;
HWAVEOUT gW32WaveOut[W32_MAXSOUNDS] = {};
WAVEHDR* gW32WaveHdr[W32_MAXSOUNDS] = {};

using OpenFn = MMRESULT(WINAPI*)(HWAVEOUT*, UINT, const WAVEFORMATEX*, DWORD_PTR, DWORD_PTR, DWORD);
using HdrFn = MMRESULT(WINAPI*)(HWAVEOUT, WAVEHDR*, UINT);
using CloseFn = MMRESULT(WINAPI*)(HWAVEOUT);

void freeHeader(WAVEHDR* h) {
    if (!h) return;
    std::free(h->lpData);
    std::free(h);
}
}  // namespace

int32_t w32_sound_prune() {
    if (!gW32WinMM) return 0;
    auto unprepare = w32ProcOf<HdrFn>(gW32WinMM, "waveOutUnprepareHeader");
    auto close = w32ProcOf<CloseFn>(gW32WinMM, "waveOutClose");
    int32_t playing = 0;
    for (int32_t i = 0; i < W32_MAXSOUNDS; ++i) {
        if (!gW32WaveOut[i]) continue;
        WAVEHDR* h = gW32WaveHdr[i];
        if (h && !(h->dwFlags & WHDR_DONE)) {
            ++playing;
            continue;
        }
        if (unprepare && h) unprepare(gW32WaveOut[i], h, sizeof(WAVEHDR));
        if (close) close(gW32WaveOut[i]);
        freeHeader(h);
        gW32WaveOut[i] = nullptr;
        gW32WaveHdr[i] = nullptr;
    }
    return playing;
}

bool w32_sound_play(const int16_t* pcm, int32_t frames, int32_t rate) {
    // Nothing to play is no sound; a rate of 0 or less no format.
    if (!pcm || frames <= 0 || rate <= 0) return false;
    if (!gW32WinMM) gW32WinMM = w32SystemLibrary("winmm.dll");
    if (!gW32WinMM) return false;
    w32_sound_prune();
    int32_t slot = -1;
    for (int32_t i = 0; i < W32_MAXSOUNDS && slot < 0; ++i)
        if (!gW32WaveOut[i]) slot = i;
    auto open = w32ProcOf<OpenFn>(gW32WinMM, "waveOutOpen");
    auto prepare = w32ProcOf<HdrFn>(gW32WinMM, "waveOutPrepareHeader");
    auto write = w32ProcOf<HdrFn>(gW32WinMM, "waveOutWrite");
    auto close = w32ProcOf<CloseFn>(gW32WinMM, "waveOutClose");
    if (slot < 0 || !open || !prepare || !write) return false;
    // Two bytes a frame; a length past 32 bits is refused rather than wrapped.
    if (frames > 0x3FFFFFFF) return false;

    WAVEFORMATEX fmt{};
    fmt.wFormatTag = WAVE_FORMAT_PCM;
    fmt.nChannels = 1;
    fmt.nSamplesPerSec = DWORD(rate);
    fmt.nAvgBytesPerSec = DWORD(rate) * 2;
    fmt.nBlockAlign = 2;
    fmt.wBitsPerSample = 16;
    HWAVEOUT dev = nullptr;
    if (open(&dev, WAVE_MAPPER, &fmt, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR || !dev) return false;

    // The device plays from a private copy: the caller's buffer is free at once.
    const size_t bytes = size_t(frames) * 2;
    auto* data = static_cast<char*>(std::malloc(bytes));
    auto* hdr = static_cast<WAVEHDR*>(std::calloc(1, sizeof(WAVEHDR)));
    if (!data || !hdr) {
        std::free(data);
        std::free(hdr);
        if (close) close(dev);
        return false;
    }
    std::memcpy(data, pcm, bytes);
    hdr->lpData = data;
    hdr->dwBufferLength = DWORD(bytes);
    if (prepare(dev, hdr, sizeof(WAVEHDR)) == MMSYSERR_NOERROR && write(dev, hdr, sizeof(WAVEHDR)) == MMSYSERR_NOERROR) {
        gW32WaveOut[slot] = dev;
        gW32WaveHdr[slot] = hdr;
        return true;
    }
    if (auto unprepare = w32ProcOf<HdrFn>(gW32WinMM, "waveOutUnprepareHeader")) unprepare(dev, hdr, sizeof(WAVEHDR));
    if (close) close(dev);
    freeHeader(hdr);
    return false;
}

void w32_sound_close_all() {
    if (!gW32WinMM) return;
    auto reset = w32ProcOf<CloseFn>(gW32WinMM, "waveOutReset");
    for (int32_t i = 0; i < W32_MAXSOUNDS; ++i)
        if (gW32WaveOut[i] && reset) reset(gW32WaveOut[i]);  // marks the header done
    w32_sound_prune();
}

WAVEHDR* w32_sound_header(int32_t i) { return i >= 0 && i < W32_MAXSOUNDS ? gW32WaveHdr[i] : nullptr; }
HWAVEOUT w32_sound_device(int32_t i) { return i >= 0 && i < W32_MAXSOUNDS ? gW32WaveOut[i] : nullptr; }

bool JXWin32Driver::audioPlay(const int16_t* pcm, int32_t frames, int32_t rate) {
    return w32_sound_play(pcm, frames, rate);
}
