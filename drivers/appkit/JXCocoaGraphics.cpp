/*
 * Routes the shared bridge graphics to AppKit through one constant table of C drawing functions,
 * whose address the constructor passes to the base.
 */
#include "drivers/appkit/JXCocoaGraphics.h"

#include "drivers/appkit/jx_ak.h"

JX_DEFINE_CLASS(JXCocoaGraphics, JXBridgeGraphics)

namespace {
// The AppKit bridge takes the stroke width after the dashes.
void cocoaStroke(const int32_t* ops, int32_t n, double width, int32_t startCap, int32_t endCap, int32_t join,
                 const int32_t* dash, int32_t ndash, int32_t phase, int32_t r, int32_t g, int32_t b, int32_t a) {
    // Numeric arguments convert implicitly, so a misplaced width would still compile.
    jx_ak_stroke_path(ops, n, startCap, endCap, join, dash, ndash, phase, width, r, g, b, a);
}

// Entries bind by position, so their order must follow JXDrawBridge's members; the null one is the
// missing disc primitive.
const JXDrawBridge kCocoaBridge = {
    jx_ak_fill, jx_ak_clear, nullptr, jx_ak_tri, jx_ak_poly, jx_ak_draw_pixels,
    jx_ak_text, jx_ak_text_font, jx_ak_text_weight, cocoaStroke,
};
}  // namespace

JXCocoaGraphics::JXCocoaGraphics() : JXBridgeGraphics(&kCocoaBridge) {}
