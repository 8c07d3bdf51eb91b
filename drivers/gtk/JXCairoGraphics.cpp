/*
 * Hands the shared bridge graphics a constant table of GTK drawing functions.
 */
#include "drivers/gtk/JXCairoGraphics.h"

#include "bridge-gtk/jx_gtk.h"

JX_DEFINE_CLASS(JXCairoGraphics, JXBridgeGraphics)

namespace {
// Filled by position, so the order must match JXDrawBridge's fields.
const JXDrawBridge kCairoBridge = {
    jx_gtk_fill, jx_gtk_clear, jx_gtk_circle, jx_gtk_tri, jx_gtk_poly, jx_gtk_draw_pixels,
    jx_gtk_text, jx_gtk_text_font, jx_gtk_text_weight, jx_gtk_stroke_path,
};
}  // namespace

JXCairoGraphics::JXCairoGraphics() : JXBridgeGraphics(&kCairoBridge) {}
