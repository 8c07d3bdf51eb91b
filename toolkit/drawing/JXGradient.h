// JXGradient: maps a position 0..255 to a colour by integer interpolation
// between sorted colour stops.
#pragma once

#include <cstdint>

#include "foundation/Array.h"
#include "foundation/Object.h"
#include "foundation/String.h"
#include "toolkit/core/JXColor.h"

class JX_API JXGradientStop : public Object {
    JX_CLASS(JXGradientStop, Object)
public:
    Ref<String> description() const override;

    int32_t pos = 0;
    Ref<JXColor> color;  // the caller's colour object itself, shared

protected:
    void dealloc() override;
};

class JX_API JXGradient : public Object {
    JX_CLASS(JXGradient, Object)
public:
    JXGradient();

    // A new gradient with the stops (0, a) and (255, b).
    static Ref<JXGradient> twoColor(JXColor* a, JXColor* b);

    // Inserts a stop after every stop at or below pos (clamped to 0..255). A
    // null colour is ignored: a stop without a colour would be read through.
    virtual void addStop(int32_t pos, JXColor* c);
    // At or beyond the end stops their own colour object; between stops a new
    // blended colour; opaque black when there are no stops.
    virtual Ref<JXColor> colorAt(int32_t t);
    virtual Ref<JXGradientStop> stopAt(int32_t i);
    virtual int32_t stopCount();

    Ref<Array> stops;

protected:
    void dealloc() override;
};
