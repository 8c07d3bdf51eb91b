// JXSound, a synthesiser of short sound effects: up to eight tones or noise
// bursts, each with its own start, length, volume, pitch slide, attack and
// decay, rendered deterministically into mono signed 16-bit samples at 44100
// Hz and played through the installed driver.
#pragma once

#include <cstdint>

#include "foundation/Object.h"

class Array;

enum : int32_t {
    JXSND_SINE = 0,
    JXSND_TRIANGLE = 1,
    JXSND_SQUARE = 2,
    JXSND_SAWTOOTH = 3,
    JXSND_NOISE = 4,
    JXSND_RATE = 44100,
};

class JX_API JXSoundPart : public Object {
    JX_CLASS(JXSoundPart, Object)
public:
    JXSoundPart() = default;
    Ref<String> description() const override;

    int32_t kind = JXSND_SINE;  // any value outside 0..4 sounds as a sawtooth
    double hz = 440;            // start frequency; for noise the filter's cut-off
    double slideTo = 0;         // end of the slide; 0 or less: no slide
    double secs = double(0.1f);
    double vol = double(0.1f);
    double at = 0;
    bool attack = true;
};

class JX_API JXSound : public Object {
    JX_CLASS(JXSound, Object)
public:
    static constexpr int32_t kMaxParts = 8;
    // Longest sound rendered, in seconds: the render allocates the whole
    // sound at once, so its length is bounded; parts past it are cut off.
    static constexpr int32_t kMaxSeconds = 60;

    JXSound();

    // The factor that takes a to b in n multiplications; 1 when n < 2 or
    // either value is not positive.
    static double rampFactor(double a, double b, int32_t n);

    // ---- operations (slot order) ----
    // A noise burst sliding from 900 to 120 Hz over half a second.
    virtual Ref<JXSound> boom(double vol, double at);
    virtual int32_t frameCount();
    virtual uint32_t nextNoise();
    // Appends a part while fewer than eight exist; returns the receiver.
    virtual Ref<JXSound> note(int32_t kind, double hz, double secs, double vol, double slideTo, double at);
    virtual Ref<JXSoundPart> part(int32_t k) const;
    // False without parts or without a driver; otherwise the driver's answer.
    virtual bool play();
    virtual void render();
    virtual void renderPart(const JXSoundPart* p, double* mix, int32_t n);
    virtual const int16_t* samples();

    Ref<String> description() const override;

    Ref<Array> parts;
    int32_t count = 0;
    int16_t* pcm = nullptr;
    int32_t frames = 0;
    uint32_t noiseSeed = 0x12345678u;

protected:
    void dealloc() override;
    void _dropSamples();
    Ref<JXSound> _append(Ref<JXSoundPart> p);
};
