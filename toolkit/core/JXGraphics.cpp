#include "toolkit/core/JXGraphics.h"

#include <algorithm>
#include <cmath>
#include <vector>

JX_DEFINE_CLASS(JXGraphics, Object)

void jxPenRGB(int32_t pen, int32_t* red, int32_t* green, int32_t* blue) {
    uint32_t c = jxPenColor(pen);
    if (red) *red = static_cast<int32_t>(c >> 16 & 255);
    if (green) *green = static_cast<int32_t>(c >> 8 & 255);
    if (blue) *blue = static_cast<int32_t>(c & 255);
}

uint32_t jxPenColor(int32_t pen) {
    switch (pen) {
        case JX_PEN_WHITE: return 0xFFFFFFFFu;
        case JX_PEN_RED: return 0xFFFF0000u;
        case JX_PEN_LIGHT_GREY: return 0xFFC0C0C0u;
        case JX_PEN_GREY: return 0xFF808080u;
        case JX_PEN_SELECT: return 0xFFB3D7FFu;
        default: return 0xFF000000u;            // every other value draws black
    }
}

void jxOffsetStrokeOps(int32_t* ops, int32_t n, int32_t dx, int32_t dy) {
    if (!ops) return;
    int32_t i = 0;
    while (i < n) {
        const int32_t op = ops[i++];
        const int32_t points = op == JXSTROKE_CURVE ? 3 : op == JXSTROKE_CLOSE ? 0 : 1;
        for (int32_t p = 0; p < points; ++p) {
            if (i + 1 >= n) return;
            ops[i] = static_cast<int32_t>(static_cast<uint32_t>(ops[i]) + static_cast<uint32_t>(dx));
            ops[i + 1] = static_cast<int32_t>(static_cast<uint32_t>(ops[i + 1]) + static_cast<uint32_t>(dy));
            i += 2;
        }
    }
}

// Bresenham's walk, gathered into runs along the longer axis so a straight
// line costs one fill per row or column it changes in (an axis-aligned line is
// one fill). 64-bit differences: the ends may be any 32-bit values.
void jxGfxLineRuns(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                   void (*run)(void* ctx, int32_t x, int32_t y, int32_t w, int32_t h), void* ctx) {
    if (!run) return;
    const int64_t dx = x1 > x0 ? int64_t(x1) - x0 : int64_t(x0) - x1;
    const int64_t dy = -(y1 > y0 ? int64_t(y1) - y0 : int64_t(y0) - y1);
    const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    const bool steep = -dy > dx;
    int64_t err = dx + dy;
    int32_t x = x0, y = y0;
    int32_t runX = x, runY = y, len = 0;
    auto flush = [&] {
        if (len == 0) return;
        if (steep) run(ctx, runX, sy > 0 ? runY : runY - len + 1, 1, len);
        else run(ctx, sx > 0 ? runX : runX - len + 1, runY, len, 1);
        len = 0;
    };
    for (;;) {
        if (len == 0) runX = x, runY = y;
        ++len;
        if (x == x1 && y == y1) break;
        const int64_t e2 = 2 * err;
        const bool stepX = e2 >= dy, stepY = e2 <= dx;
        if (stepX) err += dy, x += sx;
        if (stepY) err += dx, y += sy;
        // A run continues along the long axis only.
        if (steep ? stepX : stepY) flush();
    }
    flush();
}

namespace {
struct LineFill {
    JXGraphics* g;
    int32_t pen;
};
void lineFillRun(void* ctx, int32_t x, int32_t y, int32_t w, int32_t h) {
    auto* f = static_cast<LineFill*>(ctx);
    // A run across the whole 16-bit span is longer than a JXRect side holds.
    for (; w > 32767; w -= 32767, x += 32767) lineFillRun(ctx, x, y, 32767, h);
    for (; h > 32767; h -= 32767, y += 32767) lineFillRun(ctx, x, y, w, 32767);
    f->g->fillRect(JXRect{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w),
                          static_cast<int16_t>(h)},
                   f->pen);
}
}  // namespace

void jxGfxDrawLine(JXGraphics* g, int16_t x0, int16_t y0, int16_t x1, int16_t y1, int32_t pen) {
    if (!g) return;
    LineFill f{g, pen};
    jxGfxLineRuns(x0, y0, x1, y1, lineFillRun, &f);
}

// ---- whole outlines ----------------------------------------------------------------------------
namespace {
struct OutlineEdge {
    int32_t top, bottom;  // the rows whose centre it crosses: top .. bottom - 1
    double x0, y0, dx, dy;  // from its first point, in ring order
    int32_t dir;
};
struct OutlineCross {
    double x;
    int32_t dir;
};
}  // namespace

void jxGfxOutlineRuns(const int16_t* xy, int32_t n, void (*run)(void* ctx, int32_t y, int32_t x, int32_t w),
                      void* ctx) {
    if (!xy || n < 3 || !run) return;
    std::vector<OutlineEdge> edges;
    edges.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const int32_t j = i + 1 < n ? i + 1 : 0;
        const int32_t ya = xy[2 * i + 1], yb = xy[2 * j + 1];
        if (ya == yb) continue;  // crosses no row's centre
        edges.push_back(OutlineEdge{ya < yb ? ya : yb, ya < yb ? yb : ya, double(xy[2 * i]), double(ya),
                                    double(xy[2 * j] - xy[2 * i]), double(yb - ya), yb > ya ? 1 : -1});
    }
    if (edges.empty()) return;
    std::sort(edges.begin(), edges.end(), [](const OutlineEdge& a, const OutlineEdge& b) { return a.top < b.top; });
    int32_t bottom = edges[0].bottom;
    for (const OutlineEdge& e : edges) bottom = e.bottom > bottom ? e.bottom : bottom;
    std::vector<const OutlineEdge*> active;
    std::vector<OutlineCross> xs;
    size_t next = 0;
    for (int32_t y = edges[0].top; y < bottom; ++y) {
        while (next < edges.size() && edges[next].top <= y) active.push_back(&edges[next++]);
        // Edges that end above this row's centre leave.
        size_t keep = 0;
        for (const OutlineEdge* e : active)
            if (e->bottom > y) active[keep++] = e;
        active.resize(keep);
        if (active.empty()) {
            // Nothing until the next edge starts.
            if (next < edges.size()) y = edges[next].top - 1;
            continue;
        }
        const double cy = y + 0.5;
        xs.clear();
        for (const OutlineEdge* e : active) xs.push_back(OutlineCross{e->x0 + (cy - e->y0) / e->dy * e->dx, e->dir});
        std::sort(xs.begin(), xs.end(), [](const OutlineCross& a, const OutlineCross& b) { return a.x < b.x; });
        int32_t winding = 0;
        bool open = false;
        int32_t from = 0;
        for (size_t k = 0; k + 1 < xs.size(); ++k) {
            winding += xs[k].dir;
            if (winding != 0 && !open) {
                open = true;
                from = static_cast<int32_t>(std::ceil(xs[k].x - 0.5));
            } else if (winding == 0 && open) {
                open = false;
                const int32_t to = static_cast<int32_t>(std::ceil(xs[k].x - 0.5));
                if (to > from) run(ctx, y, from, to - from);
            }
        }
        if (open) {
            const int32_t to = static_cast<int32_t>(std::ceil(xs.back().x - 0.5));
            if (to > from) run(ctx, y, from, to - from);
        }
    }
}

namespace {
struct OutlineFill {
    JXGraphics* g;
    bool channels;
    int32_t pen, red, green, blue, alpha;
};
void outlineFillRun(void* ctx, int32_t y, int32_t x, int32_t w) {
    auto* f = static_cast<OutlineFill*>(ctx);
    for (; w > 0; w -= 32767, x += 32767) {
        const JXRect r{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w > 32767 ? 32767 : w),
                       1};
        if (f->channels) f->g->fillRectRGBA(r, f->red, f->green, f->blue, f->alpha);
        else f->g->fillRect(r, f->pen);
    }
}
}  // namespace

void JXGraphics::fillOutline(const int16_t* xy, int32_t n, int32_t pen) {
    OutlineFill f{this, false, pen, 0, 0, 0, 255};
    jxGfxOutlineRuns(xy, n, outlineFillRun, &f);
}

void JXGraphics::fillOutlineRGBA(const int16_t* xy, int32_t n, int32_t red, int32_t green, int32_t blue,
                                 int32_t alpha) {
    if (alpha <= 0) return;
    OutlineFill f{this, true, 0, red, green, blue, alpha};
    jxGfxOutlineRuns(xy, n, outlineFillRun, &f);
}
