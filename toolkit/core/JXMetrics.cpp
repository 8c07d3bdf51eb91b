#include "toolkit/core/JXMetrics.h"

#include "toolkit/core/JXViewDriver.h"

int32_t JXMetrics::stdHeightFor(int32_t kind, int32_t ff) {
    const bool dev = deviceRealm(ff);
    switch (kind) {
    case JXKindButton: return dev ? 44 : 28;
    case JXKindField: return dev ? 36 : 24;
    case JXKindLabel: return dev ? 20 : 16;
    case JXKindCheckbox:
    case JXKindRadio:
    case JXKindSlider: return dev ? 32 : 20;
    case JXKindPopup: return dev ? 36 : 26;
    case JXKindStepper:
    case JXKindSegmented: return dev ? 32 : 26;
    case JXKindProgress: return dev ? 8 : 12;  // thinner on devices
    default: return dev ? 44 : 24;
    }
}

int32_t JXMetrics::minWidthFor(int32_t kind, int32_t ff) {
    const bool dev = deviceRealm(ff);
    switch (kind) {
    case JXKindButton: return dev ? 64 : 80;
    case JXKindField:
    case JXKindSlider:
    case JXKindProgress:
    case JXKindSegmented: return 120;
    case JXKindPopup: return 100;
    case JXKindStepper: return dev ? 96 : 60;
    default: return 60;
    }
}

int32_t JXMetrics::navBarHeightFor(int32_t ff) { return deviceRealm(ff) ? 44 : 28; }
int32_t JXMetrics::rowSpacingFor(int32_t ff) { return deviceRealm(ff) ? 12 : 8; }
int32_t JXMetrics::gutterFor(int32_t ff) { return deviceRealm(ff) ? 16 : 12; }

int32_t JXMetrics::currentFormFactor() { return gDriver ? gDriver->formFactorClass() : JX_FORM_DESKTOP; }

int32_t JXMetrics::stdHeight(int32_t kind) { return stdHeightFor(kind, currentFormFactor()); }
int32_t JXMetrics::minWidth(int32_t kind) { return minWidthFor(kind, currentFormFactor()); }
int32_t JXMetrics::navBarHeight() { return navBarHeightFor(currentFormFactor()); }
int32_t JXMetrics::rowSpacing() { return rowSpacingFor(currentFormFactor()); }
int32_t JXMetrics::gutter() { return gutterFor(currentFormFactor()); }

JXRect JXMetrics::stdFrame(int32_t kind, int32_t x, int32_t y, int32_t w) {
    const int32_t ff = currentFormFactor();
    const int32_t width = w > 0 ? w : minWidthFor(kind, ff);
    return JXRect{int16_t(x), int16_t(y), int16_t(width), int16_t(stdHeightFor(kind, ff))};
}
