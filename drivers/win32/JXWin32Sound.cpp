// Sound output of the Windows driver: each sound on its own waveOut device of
// the wave mapper, so sounds overlap; up to 32 in flight. winmm.dll is loaded
// on first use, so the library runs where there is no sound.
//
// Opening a device can take tens of milliseconds (seconds on a busy machine),
// far more than a frame of a game, so `play` only copies the samples into a
// free slot and hands it to the sound thread, which opens the device, starts
// it and closes it when the device reports it done. Only the first sound, and
// the first after a device could not be opened, is opened by the caller
// itself: its answer says whether there is sound output at all.
//
// Sections: slots · the sound thread · playing · harness entries.
#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "drivers/win32/JXWin32Driver.h"
#include "drivers/win32/JXWin32Services.h"
#include "drivers/win32/W32Wide.h"

namespace {
using OpenFn = MMRESULT(WINAPI*)(HWAVEOUT*, UINT, const WAVEFORMATEX*, DWORD_PTR, DWORD_PTR, DWORD);
using HdrFn = MMRESULT(WINAPI*)(HWAVEOUT, WAVEHDR*, UINT);
using DevFn = MMRESULT(WINAPI*)(HWAVEOUT);

// ---- slots ---------------------------------------------------------------------------------------
// A slot is free, queued (samples copied, no device yet), playing (device
// open, buffer written) or cancelled (queued, then stopped before it
// opened); the device's done flag marks a playing one finished.
enum class Slot : uint8_t { free, queued, playing, cancelled };

HMODULE gW32WinMM = nullptr;
OpenFn gOpen = nullptr;
HdrFn gPrepare = nullptr, gWrite = nullptr, gUnprepare = nullptr;
DevFn gClose = nullptr, gReset = nullptr;

// Guards the slot tables, which the caller's thread and the sound thread share.
CRITICAL_SECTION gLock;
HWAVEOUT gW32WaveOut[W32_MAXSOUNDS] = {};
WAVEHDR* gW32WaveHdr[W32_MAXSOUNDS] = {};
int32_t gRate[W32_MAXSOUNDS] = {};
Slot gState[W32_MAXSOUNDS] = {};
// Whether a device opened for the last sound tried: until then the caller opens.
std::atomic<bool> gOutputKnown{false};
HANDLE gWake = nullptr;  // new work for the sound thread
HANDLE gDone = nullptr;  // a device finished a buffer (or opened, or closed)

struct Locked {
    Locked() { EnterCriticalSection(&gLock); }
    ~Locked() { LeaveCriticalSection(&gLock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

void freeHeader(WAVEHDR* h) {
    if (!h) return;
    std::free(h->lpData);
    std::free(h);
}

bool done(const WAVEHDR* h) { return h && (reinterpret_cast<const volatile DWORD&>(h->dwFlags) & WHDR_DONE); }

// Opens a device for the header's samples at `rate` and starts it; null when
// the device refuses (nothing is left open then).
HWAVEOUT start(WAVEHDR* hdr, int32_t rate) {
    WAVEFORMATEX fmt{};
    fmt.wFormatTag = WAVE_FORMAT_PCM;
    fmt.nChannels = 1;
    fmt.nSamplesPerSec = DWORD(rate);
    fmt.nAvgBytesPerSec = DWORD(rate) * 2;
    fmt.nBlockAlign = 2;
    fmt.wBitsPerSample = 16;
    HWAVEOUT dev = nullptr;
    // The device signals gDone when it has played the buffer.
    if (gOpen(&dev, WAVE_MAPPER, &fmt, DWORD_PTR(gDone), 0, CALLBACK_EVENT) != MMSYSERR_NOERROR || !dev)
        return nullptr;
    if (gPrepare(dev, hdr, sizeof(WAVEHDR)) == MMSYSERR_NOERROR && gWrite(dev, hdr, sizeof(WAVEHDR)) == MMSYSERR_NOERROR)
        return dev;
    if (gUnprepare) gUnprepare(dev, hdr, sizeof(WAVEHDR));
    if (gClose) gClose(dev);
    return nullptr;
}

void finish(HWAVEOUT dev, WAVEHDR* hdr) {
    if (gUnprepare && hdr) gUnprepare(dev, hdr, sizeof(WAVEHDR));
    if (gClose) gClose(dev);
    freeHeader(hdr);
}

// ---- the sound thread ----------------------------------------------------------------------------
// Starts the queued sounds and closes the finished ones; the device work
// runs outside the lock, so the caller's `play` never waits for it.
void serve() {
    for (int32_t i = 0; i < W32_MAXSOUNDS; ++i) {
        WAVEHDR* hdr = nullptr;
        HWAVEOUT dev = nullptr;
        int32_t rate = 0;
        bool toStart = false, toFinish = false;
        {
            Locked l;
            if (gState[i] == Slot::cancelled) {
                freeHeader(gW32WaveHdr[i]);
                gW32WaveHdr[i] = nullptr;
                gState[i] = Slot::free;
            } else if (gState[i] == Slot::queued) {
                hdr = gW32WaveHdr[i];
                rate = gRate[i];
                toStart = true;
            } else if (gState[i] == Slot::playing && done(gW32WaveHdr[i])) {
                hdr = gW32WaveHdr[i];
                dev = gW32WaveOut[i];
                toFinish = true;
            }
        }
        if (toStart) {
            dev = start(hdr, rate);
            Locked l;
            if (gState[i] == Slot::cancelled && dev) {
                // Stopped while it opened: it ends at once.
                if (gReset) gReset(dev);
                gW32WaveOut[i] = dev;
                gState[i] = Slot::playing;
            } else if (dev) {
                gW32WaveOut[i] = dev;
                gState[i] = Slot::playing;
            } else {
                freeHeader(hdr);
                gW32WaveHdr[i] = nullptr;
                gState[i] = Slot::free;
                gOutputKnown = false;  // the next sound asks the device itself
            }
        } else if (toFinish) {
            finish(dev, hdr);
            Locked l;
            gW32WaveOut[i] = nullptr;
            gW32WaveHdr[i] = nullptr;
            gState[i] = Slot::free;
        }
    }
}

DWORD WINAPI soundThread(void*) {
    const HANDLE events[2] = {gWake, gDone};
    for (;;) {
        WaitForMultipleObjects(2, events, FALSE, INFINITE);
        serve();
    }
}

// Loads winmm and starts the sound thread once; false where there is no sound.
bool ready() {
    static bool tried = false, ok = false;
    if (tried) return ok;
    tried = true;
    gW32WinMM = w32SystemLibrary("winmm.dll");
    if (!gW32WinMM) return false;
    gOpen = w32ProcOf<OpenFn>(gW32WinMM, "waveOutOpen");
    gPrepare = w32ProcOf<HdrFn>(gW32WinMM, "waveOutPrepareHeader");
    gWrite = w32ProcOf<HdrFn>(gW32WinMM, "waveOutWrite");
    gUnprepare = w32ProcOf<HdrFn>(gW32WinMM, "waveOutUnprepareHeader");
    gClose = w32ProcOf<DevFn>(gW32WinMM, "waveOutClose");
    gReset = w32ProcOf<DevFn>(gW32WinMM, "waveOutReset");
    if (!gOpen || !gPrepare || !gWrite) return false;
    InitializeCriticalSection(&gLock);
    gWake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    gDone = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // The thread is never joined: it waits in the kernel, and the process
    // ends with it, whatever still plays.
    HANDLE t = gWake && gDone ? CreateThread(nullptr, 0, soundThread, nullptr, 0, nullptr) : nullptr;
    if (!t) return false;
    CloseHandle(t);
    ok = true;
    return true;
}
}  // namespace

// ---- playing -------------------------------------------------------------------------------------
bool w32_sound_play(const int16_t* pcm, int32_t frames, int32_t rate) {
    // Nothing to play is no sound; a rate of 0 or less no format. Two bytes a
    // frame; a length past 32 bits is refused rather than wrapped.
    if (!pcm || frames <= 0 || rate <= 0 || frames > 0x3FFFFFFF) return false;
    if (!ready()) return false;
    // The device plays from a private copy: the caller's buffer is free at once.
    const size_t bytes = size_t(frames) * 2;
    auto* data = static_cast<char*>(std::malloc(bytes));
    auto* hdr = static_cast<WAVEHDR*>(std::calloc(1, sizeof(WAVEHDR)));
    if (!data || !hdr) {
        std::free(data);
        std::free(hdr);
        return false;
    }
    std::memcpy(data, pcm, bytes);
    hdr->lpData = data;
    hdr->dwBufferLength = DWORD(bytes);
    int32_t slot = -1;
    {
        Locked l;
        for (int32_t i = 0; i < W32_MAXSOUNDS && slot < 0; ++i)
            if (gState[i] == Slot::free) slot = i;
        if (slot >= 0) {
            gW32WaveHdr[slot] = hdr;
            gRate[slot] = rate;
            gState[slot] = gOutputKnown ? Slot::queued : Slot::playing;
        }
    }
    if (slot < 0) {
        freeHeader(hdr);
        return false;
    }
    if (gOutputKnown) {
        SetEvent(gWake);
        return true;
    }
    // Whether there is sound output at all: asked here, once.
    HWAVEOUT dev = start(hdr, rate);
    Locked l;
    if (!dev) {
        freeHeader(hdr);
        gW32WaveHdr[slot] = nullptr;
        gState[slot] = Slot::free;
        return false;
    }
    gW32WaveOut[slot] = dev;
    gOutputKnown = true;
    SetEvent(gWake);  // its end may have come already
    return true;
}

// ---- harness entries -----------------------------------------------------------------------------
int32_t w32_sound_prune() {
    if (!gW32WinMM || !gWake) return 0;
    SetEvent(gWake);
    int32_t playing = 0;
    Locked l;
    for (int32_t i = 0; i < W32_MAXSOUNDS; ++i)
        if (gState[i] == Slot::queued || (gState[i] == Slot::playing && !done(gW32WaveHdr[i]))) ++playing;
    return playing;
}

void w32_sound_close_all() {
    if (!gW32WinMM || !gWake) return;
    {
        Locked l;
        for (int32_t i = 0; i < W32_MAXSOUNDS; ++i) {
            if (gState[i] == Slot::queued) gState[i] = Slot::cancelled;
            if (gState[i] == Slot::playing && gW32WaveOut[i] && gReset) gReset(gW32WaveOut[i]);  // marks it done
        }
    }
    // The sound thread closes them; a device that never lets go is left to the process's end.
    for (int k = 0; k < 20000; ++k) {
        SetEvent(gWake);
        bool busy = false;
        {
            Locked l;
            for (int32_t i = 0; i < W32_MAXSOUNDS && !busy; ++i) busy = gState[i] != Slot::free;
        }
        if (!busy) return;
        Sleep(1);
    }
}

WAVEHDR* w32_sound_header(int32_t i) {
    if (i < 0 || i >= W32_MAXSOUNDS || !gWake) return nullptr;
    Locked l;
    return gW32WaveHdr[i];
}
HWAVEOUT w32_sound_device(int32_t i) {
    if (i < 0 || i >= W32_MAXSOUNDS || !gWake) return nullptr;
    Locked l;
    return gW32WaveOut[i];
}

bool JXWin32Driver::audioPlay(const int16_t* pcm, int32_t frames, int32_t rate) {
    return w32_sound_play(pcm, frames, rate);
}
