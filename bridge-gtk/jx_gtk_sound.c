/* Sound output through PulseAudio's simple API, loaded by name at the first
 * sound so that the library runs, silently, where PulseAudio is missing. Each
 * sound plays on a detached thread of its own; PulseAudio mixes them.
 *
 * Opening a stream takes a few round trips to the server (milliseconds, more
 * on a busy machine), so once a stream has opened, the caller only copies the
 * samples and starts the thread, which opens its own stream. The first sound,
 * and the first after a stream could not be opened, is opened by the caller:
 * its answer says whether there is a server at all. */
#include <dlfcn.h>
#include <pthread.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "jx_gtk_private.h"

/* The few PulseAudio declarations used, as the simple API defines them. */
typedef struct jxg_pa_sample_spec {
    int format;
    uint32_t rate;
    uint8_t channels;
} jxg_pa_sample_spec;
enum { JXG_PA_SAMPLE_S16LE = 3, JXG_PA_STREAM_PLAYBACK = 1 };

typedef void* (*pa_new_fn)(const char* server, const char* name, int dir, const char* dev, const char* stream,
                           const jxg_pa_sample_spec* ss, const void* map, const void* attr, int* error);
typedef int (*pa_write_fn)(void* s, const void* data, size_t bytes, int* error);
typedef int (*pa_drain_fn)(void* s, int* error);
typedef void (*pa_free_fn)(void* s);

/* Written on the user-interface thread before any playback thread exists. */
static pa_new_fn g_paNew;
static pa_write_fn g_paWrite;
static pa_drain_fn g_paDrain;
static pa_free_fn g_paFree;
static int g_paTried;
static int g_paLive;  /* sounds whose thread has not finished; atomic only */
static int g_paKnown; /* a stream opened for the last sound tried; atomic only */

typedef struct play_rec {
    void* stream; /* null until the thread opens it */
    int16_t* pcm;
    size_t frames;
    int rate;
} play_rec;

static void* pa_open(int rate) {
    const jxg_pa_sample_spec ss = {JXG_PA_SAMPLE_S16LE, (uint32_t)rate, 1};
    int err = 0;
    return g_paNew(NULL, "Jaxtor", JXG_PA_STREAM_PLAYBACK, NULL, "sound", &ss, NULL, NULL, &err);
}

static void* pa_play_thread(void* arg) {
    play_rec* r = (play_rec*)arg;
    int err = 0;
    if (!r->stream) r->stream = pa_open(r->rate);
    if (!r->stream) {
        /* The server went: the next sound asks it from the caller again. */
        __atomic_store_n(&g_paKnown, 0, __ATOMIC_SEQ_CST);
        free(r->pcm);
        free(r);
        __atomic_sub_fetch(&g_paLive, 1, __ATOMIC_SEQ_CST);
        return NULL;
    }
    /* Errors while playing change nothing: the sound is simply cut short. */
    g_paWrite(r->stream, r->pcm, r->frames * sizeof(int16_t), &err);
    g_paDrain(r->stream, &err);
    g_paFree(r->stream);
    free(r->pcm);
    free(r);
    __atomic_sub_fetch(&g_paLive, 1, __ATOMIC_SEQ_CST);
    return NULL;
}

static void pa_load(void) {
    if (g_paTried) return;
    g_paTried = 1;
    void* lib = dlopen("libpulse-simple.so.0", RTLD_LAZY);
    if (!lib) return;
    g_paNew = (pa_new_fn)dlsym(lib, "pa_simple_new");
    g_paWrite = (pa_write_fn)dlsym(lib, "pa_simple_write");
    g_paDrain = (pa_drain_fn)dlsym(lib, "pa_simple_drain");
    g_paFree = (pa_free_fn)dlsym(lib, "pa_simple_free");
}

int jx_gtk_audio_play(const int16_t* pcm, int frames, int rate) {
    if (frames <= 0 || rate <= 0 || !pcm) return 0;
    pa_load();
    if (!g_paNew || !g_paWrite || !g_paDrain || !g_paFree) return 0;
    void* stream = NULL;
    if (!__atomic_load_n(&g_paKnown, __ATOMIC_SEQ_CST)) {
        stream = pa_open(rate);
        if (!stream) return 0;
        __atomic_store_n(&g_paKnown, 1, __ATOMIC_SEQ_CST);
    }
    const size_t bytes = (size_t)frames * sizeof(int16_t);
    play_rec* r = (play_rec*)malloc(sizeof *r);
    int16_t* copy = (int16_t*)malloc(bytes);
    if (!r || !copy) {
        free(r);
        free(copy);
        if (stream) g_paFree(stream);
        return 0;
    }
    memcpy(copy, pcm, bytes);
    r->stream = stream;
    r->pcm = copy;
    r->frames = (size_t)frames;
    r->rate = rate;
    __atomic_add_fetch(&g_paLive, 1, __ATOMIC_SEQ_CST);
    pthread_t th;
    pthread_attr_t attr;
    int started = 0;
    if (pthread_attr_init(&attr) == 0) {
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        started = pthread_create(&th, &attr, pa_play_thread, r) == 0;
        pthread_attr_destroy(&attr);
    }
    if (!started) {
        __atomic_sub_fetch(&g_paLive, 1, __ATOMIC_SEQ_CST);
        if (stream) g_paFree(stream);
        free(copy);
        free(r);
        return 0;
    }
    return 1;
}

int jx_gtk_audio_playing(void) { return __atomic_load_n(&g_paLive, __ATOMIC_SEQ_CST); }
