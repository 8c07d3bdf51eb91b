// JXMetrics: standard control heights, minimum widths and spacings, in one set
// for desktops and one for touch devices (tablet and phone). The ...For forms
// take the form factor; the others ask the installed driver on every call and
// use the desktop set when no driver is installed.
#pragma once

#include <cstdint>

#include "foundation/Object.h"
#include "toolkit/core/JXGeom.h"

class JX_API JXMetrics {
public:
    JXMetrics() = delete;

    // Tablet or phone; every other number, 0 and numbers beyond 3 included, is desktop.
    static bool deviceRealm(int32_t ff) { return ff == 2 || ff == 3; }

    static int32_t stdHeightFor(int32_t kind, int32_t ff);
    static int32_t minWidthFor(int32_t kind, int32_t ff);
    static int32_t navBarHeightFor(int32_t ff);
    static int32_t rowSpacingFor(int32_t ff);
    static int32_t gutterFor(int32_t ff);

    static int32_t stdHeight(int32_t kind);
    static int32_t minWidth(int32_t kind);
    static int32_t navBarHeight();
    static int32_t rowSpacing();
    static int32_t gutter();
    // (x, y) with width w when w > 0, else the kind's minimum width, and the
    // kind's standard height, for the driver's form factor.
    static JXRect stdFrame(int32_t kind, int32_t x, int32_t y, int32_t w);

    // The installed driver's form factor; desktop without a driver.
    static int32_t currentFormFactor();
};
