// JXControlTheme: the one place self-drawn controls get their look. A part is
// drawn as its named theme slice through the graphics' drawTheme; when the
// graphics has no theme art (every slice a plain light-grey fill), marks
// drawn through the painter on top of the slice show what the fill alone
// cannot: the tick of a checked box, the filled part of a progress bar, the
// arrows of a pop-up and a stepper, and the edges of boxes and knobs.
#pragma once

#include <cstdint>

#include "toolkit/core/JXGeom.h"

class JXGraphics;

class JX_API JXControlTheme {
public:
    // Draws the slice into r (control coordinates), with its marks when the
    // graphics has no art of its own.
    static void drawSlice(JXGraphics* g, const char* slice, JXRect r);

    // The white box with grey one-pixel edges that self-drawn text-bearing
    // controls (combo box, date picker) show their text in; r at the origin.
    static void drawFieldBox(JXGraphics* g, JXRect r);

    // Pens of the marks.
    static constexpr int32_t kEdgePen = 9;   // grey edges
    static constexpr int32_t kInkPen = 1;    // black ticks and arrows
    static constexpr int32_t kFillPen = 250; // the filled part of a bar (the selection colour)
};
