// JXIcon: the built-in set of 25 icons, their stock image names on other
// platforms, and one-pixel line art of each in a 16 x 16 cell.
#pragma once

#include <cstdint>

#include "foundation/Object.h"
#include "toolkit/core/JXGraphics.h"

constexpr int32_t JX_ICON_COUNT = 25;

// Static operations only; the tables are constants. Every drawing goes
// through the graphics' fillRect (and fillTriangle for two icons) with one pen.
class JX_API JXIcon {
public:
    JXIcon() = delete;

    static bool same(const char* a, const char* b);
    // 0..24, or -1 for a null, empty or unknown name.
    static int32_t indexOf(const char* name);
    static bool isKnown(const char* name);
    // The name of icon k; the empty string outside 0..24.
    static const char* nameAt(int32_t k);
    static const char* sfSymbol(const char* name);
    static const char* androidDrawable(const char* name);
    static int32_t win32Std(const char* name);

    static void ln(JXGraphics* g, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t pen);
    static void box(JXGraphics* g, int32_t x, int32_t y, int32_t w, int32_t h, int32_t pen);
    static void bar(JXGraphics* g, int32_t x, int32_t y, int32_t w, int32_t h, int32_t pen);
    static void ring(JXGraphics* g, int32_t cx, int32_t cy, int32_t r, int32_t pen);
    static void page(JXGraphics* g, int32_t x, int32_t y, int32_t w, int32_t h, int32_t pen);
    // Draws the named icon with its cell's top-left at (x, y); false, drawing
    // nothing, for a name not in the table.
    static bool draw(JXGraphics* g, const char* name, int32_t x, int32_t y, int32_t pen);
};
