// Vector drawing benchmarks: flattening and stroking 10,000 segments,
// filling 10,000 small rounded rectangles, and filling outlines of 1,000
// points that cross themselves, through the painter. Each runs into a
// null graphics (the painter's own geometry cost) and, when cairo is present,
// into a cairo image surface next to the same drawing done with cairo alone,
// the library an application would otherwise use.
//
// Sections: test paths · graphics targets · flattening · stroking · rounded
// rectangles · self-crossing fills.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "tests/support/JXCrossingOutlines.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/drawing/JXPainter.h"
#include "toolkit/drawing/JXShapePath.h"

#if defined(JX_BENCH_CAIRO)
#include <cairo.h>
#endif

namespace {

// ---- test paths -------------------------------------------------------------------------
uint32_t gSeed = 12345;
// A linear congruential generator on wrapping uint32_t arithmetic. The low bits of such a
// generator repeat with short periods, so the shift drops eight of them before the remainder is
// taken. The result runs from lo to hi - 1, so next(-60, 61) gives -60 to 60. hi must be greater
// than lo, or the remainder divides by zero.
int16_t next(int lo, int hi) {
    gSeed = gSeed * 1103515245u + 12345u;
    return int16_t(lo + int((gSeed >> 8) % uint32_t(hi - lo)));
}

// A step of a random walk over 1000 x 1000 pixels.
int16_t step(int16_t v, int reach) {
    // reach + 1 makes the upper bound inclusive, since next leaves out its hi. The sum is held in
    // an int and clamped to 20..1000 before it is narrowed: from 990 a draw of 35 gives 1025,
    // which becomes 1000.
    int w = v + next(-reach, reach + 1);
    return int16_t(w < 20 ? 20 : w > 1000 ? 1000 : w);
}

// 10,000 segments, alternately lines and curves, each within 60 pixels of
// the last point, as in drawn shapes and plots.
Ref<JXShapePath> tenThousandSegments() {
    // Starting from a fixed seed makes the path independent of which benchmarks ran before, so the
    // painter's and cairo's flattening get the same segments.
    gSeed = 12345;
    Ref<JXShapePath> p = make<JXShapePath>();
    int16_t x = 500, y = 500;
    p->moveTo(x, y);
    for (int i = 0; i < 10000; ++i) {
        // Odd steps are lines and even ones curves, so the path starts with a curve and holds
        // 5,000 of each.
        if (i % 2) {
            // The assignments inside the call move x and y on, so the next segment starts its walk
            // from this end point.
            p->lineTo(x = step(x, 60), y = step(y, 60));
        } else {
            // Both control points are steps from the segment's start, not from each other, which
            // keeps each of them within 60 pixels of it on either axis.
            const int16_t c1x = step(x, 60), c1y = step(y, 60), c2x = step(x, 60), c2y = step(y, 60);
            p->curveTo(c1x, c1y, c2x, c2y, x = step(x, 60), y = step(y, 60));
        }
    }
    return p;
}

// 10,000 straight segments as 100 polylines of 100, each well inside the
// painter's stroke buffers.
std::vector<Ref<JXShapePath>> hundredPolylines() {
    // Reseeding here gives the painter and the direct cairo benchmark identical polylines,
    // whichever runs first.
    gSeed = 777;
    std::vector<Ref<JXShapePath>> v;
    for (int k = 0; k < 100; ++k) {
        Ref<JXShapePath> p = make<JXShapePath>();
        // The start falls in 20..999, already inside the range that step clamps to.
        int16_t x = next(20, 1000), y = next(20, 1000);
        p->moveTo(x, y);
        // 100 lines in each of 100 paths make the 10,000 segments that the stroking benchmarks
        // report as items.
        for (int i = 0; i < 100; ++i) p->lineTo(x = step(x, 30), y = step(y, 30));
        v.push_back(p);
    }
    return v;
}

// ---- graphics targets ----------------------------------------------------------------------
// Counts what it is asked to draw and draws nothing.
class NullGraphics : public JXGraphics {
public:
    // The answer to both strokesNatively and dashesNatively. strokeAll sets it, so one graphics
    // class serves the benchmarks of both stroking routes.
    bool native = false;
    // Running totals over all iterations, never reset; a benchmark that wants a figure per fill
    // divides by the iteration count.
    int64_t polys = 0, points = 0;
    void fillRect(JXRect, int32_t) override {}
    void fillRectRGB(JXRect, int32_t, int32_t, int32_t) override {}
    void fillRectRGBA(JXRect, int32_t, int32_t, int32_t, int32_t) override {}
    void drawRect(JXRect, int32_t, int32_t) override {}
    void drawRectRGB(JXRect, int32_t, int32_t, int32_t, int32_t) override {}
    void clearRect(JXRect) override {}
    void drawPixels(const uint8_t*, int32_t, int32_t, int32_t, JXRect, JXRect, int32_t) override {}
    void drawTheme(const char*, JXRect) override {}
    void drawText(const char*, int16_t, int16_t, int32_t, int32_t) override {}
    void drawTextRGBA(const char*, int16_t, int16_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void drawTextFont(const char*, int16_t, int16_t, int32_t, const char*, int32_t, bool, bool) override {}
    void drawTextFontRGBA(const char*, int16_t, int16_t, const char*, int32_t, int32_t, bool, int32_t, int32_t,
                          int32_t, int32_t) override {}
    void fillTriangle(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int32_t) override {}
    void fillCircle(int16_t, int16_t, int16_t, int32_t) override {}
    bool hasThemeArt() override { return false; }
    void drawLine(int16_t, int16_t, int16_t, int16_t, int32_t) override {}
    // The polygon and outline overloads of this class all end here, so polys counts a fill
    // whichever of them the painter picks. DoNotOptimize makes the pointer count as used, which
    // keeps the work of producing the points from being removed.
    void fillPolygon(const int16_t* xy, int32_t n, int32_t) override { polys++, points += n, benchmark::DoNotOptimize(xy); }
    // The call is virtual: a subclass that overrides fillPolygon alone also receives these fills,
    // but without their colour.
    void fillPolygonRGB(const int16_t* xy, int32_t n, int32_t, int32_t, int32_t) override { fillPolygon(xy, n, 0); }
    void fillPolygonRGBA(const int16_t* xy, int32_t n, int32_t, int32_t, int32_t, int32_t) override {
        fillPolygon(xy, n, 0);
    }
    void fillOutline(const int16_t* xy, int32_t n, int32_t) override { fillPolygon(xy, n, 0); }
    void fillOutlineRGBA(const int16_t* xy, int32_t n, int32_t, int32_t, int32_t, int32_t) override {
        fillPolygon(xy, n, 0);
    }
    bool blendsAlpha() override { return true; }
    bool strokesNatively() override { return native; }
    bool dashesNatively() override { return native; }
    // n is the length of ops in ints, operation codes included, so what a native stroke adds to
    // points is not a number of vertices as it is for a polygon.
    void strokeNative(int32_t* ops, int32_t n, double, int32_t, int32_t, int32_t, const int32_t*, int32_t, int32_t,
                      int32_t) override {
        points += n, benchmark::DoNotOptimize(ops);
    }
    // Drops the colour and forwards through the virtual strokeNative, so a subclass that overrides
    // that one method receives coloured strokes too.
    void strokeNativeRGB(int32_t* ops, int32_t n, double w, int32_t a, int32_t b, int32_t c, const int32_t* d,
                         int32_t nd, int32_t ph, int32_t, int32_t, int32_t) override {
        strokeNative(ops, n, w, a, b, c, d, nd, ph, 0);
    }
    void strokeNativeRGBA(int32_t* ops, int32_t n, double w, int32_t a, int32_t b, int32_t c, const int32_t* d,
                          int32_t nd, int32_t ph, int32_t, int32_t, int32_t, int32_t) override {
        strokeNative(ops, n, w, a, b, c, d, nd, ph, 0);
    }
};

#if defined(JX_BENCH_CAIRO)
// Draws into a cairo image surface the way a Linux graphics would.
class CairoGraphics : public NullGraphics {
public:
    // Both are owned by this object, made in the constructor and released in the destructor. cr is
    // public because the direct cairo benchmarks draw on it, and so share the surface size and
    // tolerance of the painter's runs.
    cairo_surface_t* surface;
    cairo_t* cr;
    CairoGraphics() {
        // Large enough for the rectangles of smallRect without clipping: their left edge is at
        // most 999, so the right one is at most 1019.
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1024, 1024);
        cr = cairo_create(surface);
        // The largest distance in pixels between a curve and the lines that replace it. A finer
        // value would make cairo produce more segments than the quarter pixel that the flattening
        // benchmark gives it.
        cairo_set_tolerance(cr, 0.25);
    }
    ~CairoGraphics() override {
        // The context holds its own reference to the surface, so the pixels are freed once both
        // calls have been made.
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    void polygon(const int16_t* xy, int32_t n, double r, double g, double b, double a) {
        // Fewer than three points enclose no area, and with none at all xy[0] must not be read.
        if (n < 3) return;
        cairo_new_path(cr);
        cairo_move_to(cr, xy[0], xy[1]);
        // Takes at most the first 128 points: for n = 200 the shape closes from point 127 back to
        // point 0. Longer shapes belong in outline, which has no such limit.
        for (int i = 1; i < n && i < 128; ++i) cairo_line_to(cr, xy[2 * i], xy[2 * i + 1]);
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, r, g, b, a);
        cairo_fill(cr);
    }
    void fillRectRGBA(JXRect q, int32_t r, int32_t g, int32_t b, int32_t a) override {
        cairo_rectangle(cr, q.x, q.y, q.w, q.h);
        // Dividing by 255.0 rather than 255 keeps the fraction: 90 becomes about 0.353, where
        // integer division would give 0.
        cairo_set_source_rgba(cr, r / 255.0, g / 255.0, b / 255.0, a / 255.0);
        cairo_fill(cr);
    }
    void fillPolygon(const int16_t* xy, int32_t n, int32_t) override { polygon(xy, n, 0, 0, 0, 1); }
    void fillPolygonRGBA(const int16_t* xy, int32_t n, int32_t r, int32_t g, int32_t b, int32_t a) override {
        polygon(xy, n, r / 255.0, g / 255.0, b / 255.0, a / 255.0);
    }
    // A whole outline: one cairo path of every point, as the Linux bridge draws it.
    void outline(const int16_t* xy, int32_t n, double r, double g, double b, double a) {
        if (n < 3) return;
        cairo_new_path(cr);
        cairo_move_to(cr, xy[0], xy[1]);
        for (int i = 1; i < n; ++i) cairo_line_to(cr, xy[2 * i], xy[2 * i + 1]);
        cairo_close_path(cr);
        // With the winding rule an area that the outline circles twice in the same direction stays
        // filled. Under the even-odd rule the middle of a pentagram or of a doubled ring would be
        // left empty.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_set_source_rgba(cr, r, g, b, a);
        cairo_fill(cr);
    }
    void fillOutline(const int16_t* xy, int32_t n, int32_t) override { outline(xy, n, 0, 0, 0, 1); }
    void fillOutlineRGBA(const int16_t* xy, int32_t n, int32_t r, int32_t g, int32_t b, int32_t a) override {
        outline(xy, n, r / 255.0, g / 255.0, b / 255.0, a / 255.0);
    }
    // Replays the encoded path as one cairo path and strokes it once. The unnamed arguments are
    // not used: the join is round and the colour black whatever the caller passes.
    void strokeNative(int32_t* ops, int32_t n, double w, int32_t, int32_t, int32_t, const int32_t*, int32_t, int32_t,
                      int32_t) override {
        cairo_new_path(cr);
        // The loop header has no increment because operations differ in length: a move or line
        // takes 3 ints, a curve 7 and a close 1. For a move, a line and a close, n is 7 and i goes
        // 0, 3, 6, 7.
        for (int i = 0; i < n;) {
            switch (ops[i]) {
                case JXSTROKE_MOVE: cairo_move_to(cr, ops[i + 1], ops[i + 2]), i += 3; break;
                case JXSTROKE_LINE: cairo_line_to(cr, ops[i + 1], ops[i + 2]), i += 3; break;
                case JXSTROKE_CURVE:
                    cairo_curve_to(cr, ops[i + 1], ops[i + 2], ops[i + 3], ops[i + 4], ops[i + 5], ops[i + 6]);
                    i += 7;
                    break;
                // Any other code counts as a close and advances by one int. A new operation with
                // arguments needs its own case, or its arguments would be read as codes.
                default: cairo_close_path(cr), i += 1; break;
            }
        }
        cairo_set_line_width(cr, w);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        cairo_stroke(cr);
    }
};
#endif

// ---- flattening ------------------------------------------------------------------------------
void BM_FlattenFx_10kSegments(benchmark::State& state) {
    Ref<JXShapePath> p = tenThousandSegments();
    // Two ints a point for 4,000,000 points, or 32 MB, allocated once outside the timed loop. The
    // size must change together with the limit passed to flattenFx.
    std::vector<int32_t> buf(2u * 4000000u);
    int64_t pts = 0;
    for (auto _ : state) {
        pts = p->flattenFx(buf.data(), 4000000);
        benchmark::DoNotOptimize(buf.data());
    }
    state.counters["points"] = double(pts);
    // Counts segments, not paths, so the reported rate is segments per second and can be compared
    // with the other flattening benchmarks.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FlattenFx_10kSegments)->Unit(benchmark::kMillisecond);

// Unlike the run into a reused buffer, this one makes a path as its result, and f is released
// inside the loop, so letting go of that path is timed as well.
void BM_FlattenedPath_10kSegments(benchmark::State& state) {
    Ref<JXShapePath> p = tenThousandSegments();
    int64_t n = 0;
    for (auto _ : state) {
        Ref<JXShapePath> f = p->flattened();
        n = f->elementCount();
    }
    state.counters["elements"] = double(n);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FlattenedPath_10kSegments)->Unit(benchmark::kMillisecond);

#if defined(JX_BENCH_CAIRO)
void BM_CairoCopyPathFlat_10kSegments(benchmark::State& state) {
    Ref<JXShapePath> p = tenThousandSegments();
    // The context needs a surface, but nothing is drawn on it, so 16 x 16 pixels will do for a
    // path that spans 1,000.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
    cairo_t* cr = cairo_create(s);
    cairo_set_tolerance(cr, 0.25);  // the painter's quarter pixel
    int cx = 0, cy = 0;
    for (int i = 0; i < p->elementCount(); ++i) {
        Ref<JXPathElement> e = p->elemAt(i);
        if (e->type == JXPE_MOVE) cairo_move_to(cr, e->x, e->y);
        else if (e->type == JXPE_CURVE) cairo_curve_to(cr, e->c1x, e->c1y, e->c2x, e->c2y, e->x, e->y);
        else cairo_line_to(cr, e->x, e->y);
        cx = e->x, cy = e->y;
    }
    benchmark::DoNotOptimize(cx + cy);
    int64_t n = 0;
    for (auto _ : state) {
        // Copying leaves the context's current path in place, so each iteration flattens the same
        // path, built once before the loop. The copy belongs to the caller and is destroyed within
        // the timed part.
        cairo_path_t* f = cairo_copy_path_flat(cr);
        // num_data counts cairo's array entries, a header plus its points for each element, so a
        // line takes two. The figure is not directly comparable with the points counter of
        // flattenFx.
        n = f->num_data;
        cairo_path_destroy(f);
    }
    state.counters["data"] = double(n);
    state.SetItemsProcessed(state.iterations() * 10000);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}
BENCHMARK(BM_CairoCopyPathFlat_10kSegments)->Unit(benchmark::kMillisecond);
#endif

// ---- stroking -------------------------------------------------------------------------------
template <class G>
void strokeAll(benchmark::State& state, G* g, bool native, bool dashed) {
    std::vector<Ref<JXShapePath>> paths = hundredPolylines();
    const int32_t dash[2] = {6, 3};
    for (auto& p : paths) {
        p->setStartCap(JXCAP_ROUND);
        p->setEndCap(JXCAP_ROUND);
        // Alternates 6 on and 3 off, so a dash starts every 9 pixels along the line.
        if (dashed) p->setDash(dash, 2, 0);
    }
    // Must be set before the loop, since the graphics reads the flag each time it is asked whether
    // it strokes natively.
    g->native = native;
    for (auto _ : state)
        for (auto& p : paths) JXPainter::strokePath(g, p, 3, JXPainter::rgb(0, 0, 0));
    state.SetItemsProcessed(state.iterations() * 10000);
}

void BM_StrokePainter_Null(benchmark::State& state) {
    Ref<NullGraphics> g = make<NullGraphics>();
    strokeAll(state, g.get(), false, false);
}
BENCHMARK(BM_StrokePainter_Null)->Unit(benchmark::kMillisecond);

void BM_StrokePainterDashes_Null(benchmark::State& state) {
    Ref<NullGraphics> g = make<NullGraphics>();
    strokeAll(state, g.get(), false, true);
}
BENCHMARK(BM_StrokePainterDashes_Null)->Unit(benchmark::kMillisecond);

// Here the graphics says that it strokes natively and its strokeNative merely counts, so no
// drawing is timed, just the painter's work of handing the path over.
void BM_StrokeNativeEncode_Null(benchmark::State& state) {
    Ref<NullGraphics> g = make<NullGraphics>();
    strokeAll(state, g.get(), true, false);
}
BENCHMARK(BM_StrokeNativeEncode_Null)->Unit(benchmark::kMillisecond);

#if defined(JX_BENCH_CAIRO)
void BM_StrokePainter_CairoSurface(benchmark::State& state) {
    Ref<CairoGraphics> g = make<CairoGraphics>();
    strokeAll(state, g.get(), false, false);
}
BENCHMARK(BM_StrokePainter_CairoSurface)->Unit(benchmark::kMillisecond);

void BM_StrokeNative_CairoSurface(benchmark::State& state) {
    Ref<CairoGraphics> g = make<CairoGraphics>();
    strokeAll(state, g.get(), true, false);
}
BENCHMARK(BM_StrokeNative_CairoSurface)->Unit(benchmark::kMillisecond);

void BM_CairoStrokeDirect(benchmark::State& state) {
    std::vector<Ref<JXShapePath>> paths = hundredPolylines();
    Ref<CairoGraphics> g = make<CairoGraphics>();
    cairo_t* cr = g->cr;
    // Set once before the loop: cairo_stroke clears the path but keeps the width, cap, join and
    // source.
    cairo_set_line_width(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (auto _ : state) {
        for (auto& p : paths) {
            cairo_new_path(cr);
            for (int i = 0; i < p->elementCount(); ++i) {
                // Reading the elements back from the path is part of the timed work, so this is
                // cairo's cost for an application that keeps its shapes as JXShapePath objects.
                Ref<JXPathElement> e = p->elemAt(i);
                // The polylines hold one move followed by lines, so two branches are enough; a
                // curve would come out as a straight line to its end point.
                if (e->type == JXPE_MOVE) cairo_move_to(cr, e->x, e->y);
                else cairo_line_to(cr, e->x, e->y);
            }
            cairo_stroke(cr);
        }
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_CairoStrokeDirect)->Unit(benchmark::kMillisecond);
#endif

// ---- rounded rectangles ---------------------------------------------------------------------
JXRect smallRect(int i) { return JXRect{int16_t((i * 37) % 1000), int16_t((i * 53) % 1000), 20, 14}; }

// smallRect repeats after 1,000 rectangles, because 37 and 53 share no factor with 1,000. Each
// position is therefore filled ten times in an iteration.
void BM_RoundRects10k_Null(benchmark::State& state) {
    Ref<NullGraphics> g = make<NullGraphics>();
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i) JXPainter::fillRoundRectRGBA(g, smallRect(i), 4, 30, 90, 200, 255);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_RoundRects10k_Null)->Unit(benchmark::kMillisecond);

void BM_RoundRects10kAsPaths_Null(benchmark::State& state) {
    // The general route: a rounded-rectangle path filled with fillShape.
    Ref<NullGraphics> g = make<NullGraphics>();
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i) {
            const JXRect r = smallRect(i);
            // The path is built inside the loop, so the gap to the fillRoundRectRGBA run includes
            // making one path object for each rectangle.
            Ref<JXShapePath> p = JXShapePath::roundRect(r.x, r.y, r.w, r.h, 4);
            JXPainter::fillShape(g, p, JXPainter::rgb(30, 90, 200));
        }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_RoundRects10kAsPaths_Null)->Unit(benchmark::kMillisecond);

#if defined(JX_BENCH_CAIRO)
// Alpha is 255, so repainting the same places leaves the same picture, and later iterations do the
// same work as the first.
void BM_RoundRects10k_PainterOnCairo(benchmark::State& state) {
    Ref<CairoGraphics> g = make<CairoGraphics>();
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i) JXPainter::fillRoundRectRGBA(g, smallRect(i), 4, 30, 90, 200, 255);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_RoundRects10k_PainterOnCairo)->Unit(benchmark::kMillisecond);

void BM_RoundRects10k_CairoArcs(benchmark::State& state) {
    Ref<CairoGraphics> g = make<CairoGraphics>();
    cairo_t* cr = g->cr;
    const double kHalfPi = 1.5707963267948966;
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i) {
            const JXRect r = smallRect(i);
            const double x = r.x, y = r.y, w = r.w, h = r.h, t = 4;
            cairo_new_path(cr);
            // Quarter circles in the order top right, bottom right, bottom left, top left.
            // cairo_arc first draws a line from the current point to where its arc starts, which
            // gives the right, bottom and left sides; closing the path adds the top. For rectangle
            // 0 the centres are (16, 4), (16, 10), (4, 10) and (4, 4).
            cairo_arc(cr, x + w - t, y + t, t, -kHalfPi, 0);
            cairo_arc(cr, x + w - t, y + h - t, t, 0, kHalfPi);
            cairo_arc(cr, x + t, y + h - t, t, kHalfPi, 2 * kHalfPi);
            cairo_arc(cr, x + t, y + t, t, 2 * kHalfPi, 3 * kHalfPi);
            cairo_close_path(cr);
            cairo_set_source_rgb(cr, 30 / 255.0, 90 / 255.0, 200 / 255.0);
            cairo_fill(cr);
        }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_RoundRects10k_CairoArcs)->Unit(benchmark::kMillisecond);
#endif


// ---- self-crossing fills ----------------------------------------------------------------------
// Outlines of 1,000 points that cross themselves, as a user's lasso or a traced
// path: a pentagram traced point by point across 1,000 pixels (argument 0), a
// freehand scribble (1) and a ring that goes round twice (2). The painter
// fills each whole, in one graphics call; its cost grows with the points and
// the rows, never with the crossings. Rows: the painter's own work into the
// null graphics; the graphics' default row scan (for a graphics without a
// fill of its own) into the null graphics; the painter on a cairo surface
// beside cairo filling the same path itself.
Ref<JXShapePath> crossingPath(int64_t kind) {
    // Any value other than 0 or 1 gives the ring. The same mapping is spelled out again for the
    // labels in crossingLabel, so the two must change together.
    const jxtest::Crossing c = kind == 0 ? jxtest::Crossing::Pentagram
                               : kind == 1 ? jxtest::Crossing::Scribble
                                           : jxtest::Crossing::Ring;
    return jxtest::closedPath(jxtest::crossingRing(c, 1000, 10, 10, 1000));
}

// Called after the timed loop, when state.iterations() has its final value. The 1,000 must match
// the number of points in the outline for the rate to mean points per second.
void crossingLabel(benchmark::State& state) {
    state.SetLabel(state.range(0) == 0 ? "pentagram" : state.range(0) == 1 ? "scribble" : "ring");
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_SelfCrossingFill1k_Null(benchmark::State& state) {
    Ref<JXShapePath> p = crossingPath(state.range(0));
    Ref<NullGraphics> g = make<NullGraphics>();
    for (auto _ : state) JXPainter::fillShape(g, p, JXPainter::rgb(30, 90, 200));
    // Fills per iteration: 1 when the painter sends the whole outline in a single call. Rectangles
    // and triangles do not add to polys and would not show here.
    state.counters["calls"] = double(g->polys) / double(state.iterations());
    crossingLabel(state);
}
BENCHMARK(BM_SelfCrossingFill1k_Null)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// A graphics that leaves whole outlines to the contract's row scan.
class ScanGraphics : public NullGraphics {
public:
    // Counts fillRectRGBA calls; rectangles sent through the other fill methods are not included.
    int64_t runs = 0;
    void fillRectRGBA(JXRect r, int32_t, int32_t, int32_t, int32_t) override { runs++, benchmark::DoNotOptimize(r); }
    // The qualified call goes past the override in NullGraphics, which would count the outline and
    // return, to the scan in the base class that this benchmark is meant to time.
    void fillOutline(const int16_t* xy, int32_t n, int32_t pen) override { JXGraphics::fillOutline(xy, n, pen); }
    void fillOutlineRGBA(const int16_t* xy, int32_t n, int32_t r, int32_t g, int32_t b, int32_t a) override {
        JXGraphics::fillOutlineRGBA(xy, n, r, g, b, a);
    }
};

void BM_SelfCrossingFill1k_RowScan(benchmark::State& state) {
    Ref<JXShapePath> p = crossingPath(state.range(0));
    Ref<ScanGraphics> g = make<ScanGraphics>();
    for (auto _ : state) JXPainter::fillShape(g, p, JXPainter::rgb(30, 90, 200));
    state.counters["runs"] = double(g->runs) / double(state.iterations());
    crossingLabel(state);
}
BENCHMARK(BM_SelfCrossingFill1k_RowScan)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

#if defined(JX_BENCH_CAIRO)
void BM_SelfCrossingFill1k_PainterOnCairo(benchmark::State& state) {
    Ref<JXShapePath> p = crossingPath(state.range(0));
    Ref<CairoGraphics> g = make<CairoGraphics>();
    for (auto _ : state) JXPainter::fillShape(g, p, JXPainter::rgb(30, 90, 200));
    crossingLabel(state);
}
BENCHMARK(BM_SelfCrossingFill1k_PainterOnCairo)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_SelfCrossingFill1k_CairoDirect(benchmark::State& state) {
    Ref<JXShapePath> p = crossingPath(state.range(0));
    Ref<CairoGraphics> g = make<CairoGraphics>();
    cairo_t* cr = g->cr;
    // The same rule as in CairoGraphics::outline, so both sides fill the same area. It survives
    // cairo_fill, which clears the path and nothing else.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    for (auto _ : state) {
        cairo_new_path(cr);
        for (int i = 0; i < p->elementCount(); ++i) {
            Ref<JXPathElement> e = p->elemAt(i);
            if (e->type == JXPE_MOVE) cairo_move_to(cr, e->x, e->y);
            else if (e->type == JXPE_CLOSE) cairo_close_path(cr);
            else cairo_line_to(cr, e->x, e->y);
        }
        cairo_set_source_rgb(cr, 30 / 255.0, 90 / 255.0, 200 / 255.0);
        cairo_fill(cr);
    }
    crossingLabel(state);
}
BENCHMARK(BM_SelfCrossingFill1k_CairoDirect)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
