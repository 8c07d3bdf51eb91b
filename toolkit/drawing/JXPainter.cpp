// The painter: fills and strokes of shape paths through JXGraphics.
//
// Sections: buffers and helpers · fills · rounded rectangles · scaled copies and
// radial gradients · stroke routes · painter stroke · painter dashes · pixel
// segments · native stream.
#include "toolkit/drawing/JXPainter.h"

#include <cmath>
#include <vector>

#include "toolkit/core/JXIntMath.h"

JX_DEFINE_CLASS(JXPainter, Object)

// ---- buffers and helpers ----------------------------------------------------------
int16_t gJXPaintXY[2 * JX_PAINT_MAX];
int32_t gJXOps[JX_OPS_MAX];
int32_t gJXDash[JX_DASH_MAX];

namespace {


// divRound in 64 bits: identical wherever the 32-bit form does not overflow,
// and sane for long segments and wide strokes where it would.
inline int64_t divRound64(int64_t a, int64_t b) {
    if (b == 0) return 0;
    return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
}

inline int64_t fxToPx64(int64_t v) { return v >= 0 ? (v + 8) / 16 : -((8 - v) / 16); }

// The stroke width in 1/16 pixel, rounded; 0 when it leaves the 32-bit range.
int32_t widthToFx(double w) {
    const double v = w * JX_FX + 0.5;
    if (!(v < 2147483648.0) || !(v > -2147483649.0)) return 0;
    return static_cast<int32_t>(v);
}

inline void splitColour(int32_t c, int32_t* r, int32_t* g, int32_t* b, int32_t* a) {
    *r = (c >> 16) & 0xFF;
    *g = (c >> 8) & 0xFF;
    *b = c & 0xFF;
    *a = JXPainter::alphaOf(c);
}

}  // namespace

int32_t JXPainter::divRound(int32_t a, int32_t b) { return jxWrap32(divRound64(a, b)); }

int32_t JXPainter::fxToPx(int32_t v) { return jxWrap32(fxToPx64(v)); }

void JXPainter::emit(JXGraphics* g, int32_t n, int32_t colour) {
    if (!g || n < 3) return;
    if (isRGB(colour)) {
        int32_t r, gr, b, a;
        splitColour(colour, &r, &gr, &b, &a);
        g->fillPolygonRGBA(gJXPaintXY, n, r, gr, b, a);
    } else {
        g->fillPolygon(gJXPaintXY, n, colour);
    }
}

// ---- fills --------------------------------------------------------------------------
namespace {

template <class Fn>
void forEachFlat(JXShapePath* p, Fn fn);

// p's outline into gJXPaintXY, as flatten describes it; *whole is false when
// the outline has more points than the buffer holds (or its flattened stream
// is longer than the flattening buffer), which were left out.
int32_t flattenInto(JXShapePath* p, bool* whole) {
    const int32_t m = p->flattenFx(gJXFlatFx, JX_FLAT_MAX);
    // Whatever the last entry was, two more would still have fitted: all of it.
    *whole = m <= JX_FLAT_MAX - 2;
    int32_t k = 0;
    for (int32_t j = 0; j < m; ++j) {
        const int32_t x = gJXFlatFx[2 * j], y = gJXFlatFx[2 * j + 1];
        if (x == JX_FX_MOVE || x == JX_FX_CLOSE) continue;
        if (k == JX_PAINT_MAX) {
            *whole = false;
            break;
        }
        gJXPaintXY[2 * k] = jxWrap16(fxToPx64(x));
        gJXPaintXY[2 * k + 1] = jxWrap16(fxToPx64(y));
        ++k;
    }
    return k;
}

// ---- outlines longer than one polygon ----
// An outline of more points than the graphics takes in one polygon goes to
// it whole, in one fillOutline call: one fill of the whole ring has the
// pixels of the whole outline (non-zero winding) however often it crosses
// itself, and a translucent colour is laid once.
struct FillSink {
    JXGraphics* g;
    bool channels;  // r, gr, b, a rather than the colour word
    int32_t colour, r, gr, b, a;
};

// The whole outline of p (every point of its flattened stream, however long),
// filled at once.
void fillLong(JXShapePath* p, const FillSink& sink) {
    std::vector<int16_t> ring;
    forEachFlat(p, [&](int32_t x, int32_t y, bool) {
        if (x == JX_FX_MOVE || x == JX_FX_CLOSE) return;
        const int16_t qx = jxWrap16(fxToPx64(x)), qy = jxWrap16(fxToPx64(y));
        const size_t m = ring.size();
        if (m >= 2 && ring[m - 2] == qx && ring[m - 1] == qy) return;
        ring.push_back(qx);
        ring.push_back(qy);
    });
    while (ring.size() > 2 && ring[0] == ring[ring.size() - 2] && ring[1] == ring[ring.size() - 1]) {
        ring.pop_back();
        ring.pop_back();
    }
    const int32_t n = static_cast<int32_t>(ring.size() / 2);
    if (n < 3) return;
    if (sink.channels) {
        sink.g->fillOutlineRGBA(ring.data(), n, sink.r, sink.gr, sink.b, sink.a);
    } else if (JXPainter::isRGB(sink.colour)) {
        int32_t r, gr, b, a;
        splitColour(sink.colour, &r, &gr, &b, &a);
        sink.g->fillOutlineRGBA(ring.data(), n, r, gr, b, a);
    } else {
        sink.g->fillOutline(ring.data(), n, sink.colour);
    }
}

}  // namespace

int32_t JXPainter::flatten(JXShapePath* p) {
    if (!p) return 0;
    bool whole = true;
    return flattenInto(p, &whole);
}

void JXPainter::fillShape(JXGraphics* g, JXShapePath* p, int32_t colour) {
    if (!g || !p) return;
    bool whole = true;
    const int32_t n = flattenInto(p, &whole);
    if (whole) emit(g, n, colour);
    else fillLong(p, FillSink{g, false, colour, 0, 0, 0, 0});
}

void JXPainter::fillShapeRGBA(JXGraphics* g, JXShapePath* p, int32_t r, int32_t gr, int32_t b, int32_t a) {
    if (!g || !p) return;
    bool whole = true;
    const int32_t n = flattenInto(p, &whole);
    if (!whole) {
        fillLong(p, FillSink{g, true, 0, r, gr, b, a});
        return;
    }
    if (n < 3) return;
    g->fillPolygonRGBA(gJXPaintXY, n, r, gr, b, a);
}

void JXPainter::fillShapeRGB(JXGraphics* g, JXShapePath* p, int32_t r, int32_t gr, int32_t b) {
    fillShapeRGBA(g, p, r, gr, b, 255);
}

// ---- rounded rectangles ---------------------------------------------------------------
void JXPainter::fillRoundRectRGBA(JXGraphics* g, JXRect r, int32_t radius, int32_t rr, int32_t gg, int32_t bb,
                                  int32_t aa) {
    if (!g) return;
    const int32_t m = (r.w < r.h ? r.w : r.h) / 2;
    const int32_t t = radius <= m ? radius : m;
    if (t < 1) {
        g->fillRectRGBA(r, rr, gg, bb, aa);
        return;
    }
    // cos(k · 11.25°) · 1000; the sines are the same table read backwards.
    static const int32_t kCos[9] = {1000, 981, 924, 831, 707, 556, 383, 195, 0};
    const int32_t left = r.x + t, right = r.x + r.w - t, top = r.y + t, bottom = r.y + r.h - t;
    const int32_t cx[4] = {right, right, left, left};
    const int32_t cy[4] = {top, bottom, bottom, top};
    int32_t n = 0;
    for (int corner = 0; corner < 4; ++corner) {
        for (int k = 0; k < 9; ++k) {
            const int32_t C = kCos[k] * t / 1000, S = kCos[8 - k] * t / 1000;
            int32_t x, y;
            switch (corner) {
                case 0: x = cx[0] + S, y = cy[0] - C; break;
                case 1: x = cx[1] + C, y = cy[1] + S; break;
                case 2: x = cx[2] - S, y = cy[2] + C; break;
                default: x = cx[3] - C, y = cy[3] - S; break;
            }
            gJXPaintXY[2 * n] = jxWrap16(x);
            gJXPaintXY[2 * n + 1] = jxWrap16(y);
            ++n;
        }
    }
    g->fillPolygonRGBA(gJXPaintXY, 36, rr, gg, bb, aa);
}

void JXPainter::fillRoundRectRGB(JXGraphics* g, JXRect r, int32_t radius, int32_t rr, int32_t gg, int32_t bb) {
    fillRoundRectRGBA(g, r, radius, rr, gg, bb, 255);
}

// ---- scaled copies and radial gradients ------------------------------------------------
Ref<JXShapePath> JXPainter::shrunk(JXShapePath* p, int32_t cx, int32_t cy, int32_t num, int32_t den) {
    Ref<JXShapePath> q = make<JXShapePath>();
    // A zero denominator has no scale; answer the empty path rather than trap.
    if (!p || den == 0) return q;
    Ref<JXShapePath> f = p->flattened();
    const int32_t n = f->elementCount();
    for (int32_t i = 0; i < n; ++i) {
        Ref<JXPathElement> e = f->elemAt(i);
        if (e->type == JXPE_CLOSE) {
            q->close();
        } else {
            q->add(e->type, jxWrap16(cx + (static_cast<int64_t>(e->x - cx) * num) / den),
                   jxWrap16(cy + (static_cast<int64_t>(e->y - cy) * num) / den));
        }
    }
    return q;
}

void JXPainter::fillShapeRadial(JXGraphics* g, JXShapePath* p, JXGradient* grad, int32_t bands) {
    if (!g || !p || !grad) return;
    const int32_t n = bands < 2 ? 2 : bands > 64 ? 64 : bands;
    const JXRect box = p->boundingBox();
    const int32_t cx = box.x + box.w / 2, cy = box.y + box.h / 2;
    // Every band scales the same flattened outline: flatten it once (the
    // flattened copy of a path without curves is the path itself).
    Ref<JXShapePath> flat = p->flattened();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t t = 255 - (i * 255) / (n - 1);
        Ref<JXColor> c = grad->colorAt(t);
        if (!c) continue;
        if (i == 0) {
            fillShapeRGBA(g, p, c->r, c->g, c->b, c->a);
        } else {
            Ref<JXShapePath> band = shrunk(flat, cx, cy, n - i, n);
            fillShapeRGBA(g, band, c->r, c->g, c->b, c->a);
        }
    }
}

// ---- stroke routes ----------------------------------------------------------------------
namespace {

void sendStream(JXGraphics* g, int32_t n, double w, int32_t sc, int32_t ec, int32_t join, int32_t nd,
                int32_t phase, int32_t colour) {
    if (JXPainter::isRGB(colour)) {
        int32_t r, gr, b, a;
        splitColour(colour, &r, &gr, &b, &a);
        g->strokeNativeRGBA(gJXOps, n, w, sc, ec, join, gJXDash, nd, phase, r, gr, b, a);
    } else {
        g->strokeNative(gJXOps, n, w, sc, ec, join, gJXDash, nd, phase, colour);
    }
}

// One element of a path too long for one stream, with where it starts: the
// point before it, the length of its subpath up to that point (for the dash
// phase of a stream that continues there) and its subpath's start.
struct LongElem {
    int32_t type = JXPE_MOVE;
    int32_t x = 0, y = 0, c1x = 0, c1y = 0, c2x = 0, c2y = 0;
    bool hasFrom = false;
    int32_t fx = 0, fy = 0;
    double lenFrom = 0;
    int32_t sx = 0, sy = 0;
    int32_t subStart = 0;  // the element that begins this element's subpath
    int32_t firstDraw = -1;  // its subpath's first line or curve, -1 before one
};

double chord(double x0, double y0, double x1, double y1) { return std::hypot(x1 - x0, y1 - y0); }

// 32 chords: close enough for a dash phase, which the stream carries in
// whole pixels anyway.
double curveLength(double x0, double y0, const LongElem& e) {
    double len = 0, px = x0, py = y0;
    for (int k = 1; k <= 32; ++k) {
        const double t = k / 32.0, u = 1 - t;
        const double x = u * u * u * x0 + 3 * u * u * t * e.c1x + 3 * u * t * t * e.c2x + t * t * t * e.x;
        const double y = u * u * u * y0 + 3 * u * u * t * e.c1y + 3 * u * t * t * e.c2y + t * t * t * e.y;
        len += chord(px, py, x, y);
        px = x;
        py = y;
    }
    return len;
}

std::vector<LongElem> describe(JXShapePath* p, int32_t count) {
    std::vector<LongElem> v(static_cast<size_t>(count));
    bool have = false;
    int32_t cx = 0, cy = 0, sx = 0, sy = 0, start = 0, first = -1;
    double len = 0;
    for (int32_t j = 0; j < count; ++j) {
        Ref<JXPathElement> pe = p->elemAt(j);
        LongElem& e = v[static_cast<size_t>(j)];
        e.type = pe->type == JXPE_MOVE || pe->type == JXPE_CLOSE || pe->type == JXPE_CURVE ? pe->type : JXPE_LINE;
        e.x = pe->x, e.y = pe->y, e.c1x = pe->c1x, e.c1y = pe->c1y, e.c2x = pe->c2x, e.c2y = pe->c2y;
        // A line or curve without a current point begins a subpath as a move does.
        if (e.type == JXPE_MOVE || (!have && e.type != JXPE_CLOSE)) {
            start = j;
            first = -1;
            len = 0;
            sx = e.x;
            sy = e.y;
        }
        e.hasFrom = have;
        e.fx = cx, e.fy = cy;
        e.lenFrom = len;
        e.sx = sx, e.sy = sy;
        e.subStart = start;
        if ((e.type == JXPE_LINE || e.type == JXPE_CURVE) && have && first < 0) first = j;
        e.firstDraw = first;
        if (e.type == JXPE_CLOSE) {
            if (!have) continue;
            len += chord(cx, cy, sx, sy);
            cx = sx, cy = sy;
            // What follows a close starts a new subpath at the same point.
            start = j + 1;
            first = -1;
            len = 0;
        } else if (e.type == JXPE_CURVE && have) {
            len += curveLength(cx, cy, e);
            cx = e.x, cy = e.y;
        } else {
            if (have && e.type == JXPE_LINE) len += chord(cx, cy, e.x, e.y);
            cx = e.x, cy = e.y;
            have = true;
        }
    }
    return v;
}

int32_t putElem(const LongElem& e, int32_t i) {
    if (e.type == JXPE_CLOSE) {
        gJXOps[i++] = JXSTROKE_CLOSE;
    } else if (e.type == JXPE_CURVE) {
        gJXOps[i++] = JXSTROKE_CURVE;
        gJXOps[i++] = e.c1x;
        gJXOps[i++] = e.c1y;
        gJXOps[i++] = e.c2x;
        gJXOps[i++] = e.c2y;
        gJXOps[i++] = e.x;
        gJXOps[i++] = e.y;
    } else {
        gJXOps[i++] = e.type == JXPE_MOVE ? JXSTROKE_MOVE : JXSTROKE_LINE;
        gJXOps[i++] = e.x;
        gJXOps[i++] = e.y;
    }
    return i;
}

int32_t putPoint(int32_t op, int32_t x, int32_t y, int32_t i) {
    gJXOps[i++] = op;
    gJXOps[i++] = x;
    gJXOps[i++] = y;
    return i;
}

// Whether the path runs straight on through the start of element k: there two
// streams can meet end to end with no join to draw.
bool straightAt(const std::vector<LongElem>& v, int32_t k) {
    const LongElem& a = v[static_cast<size_t>(k - 1)];
    const LongElem& b = v[static_cast<size_t>(k)];
    if (a.type != JXPE_LINE || b.type != JXPE_LINE || !a.hasFrom || !b.hasFrom) return false;
    const int64_t ax = int64_t(b.fx) - a.fx, ay = int64_t(b.fy) - a.fy;
    const int64_t bx = int64_t(b.x) - b.fx, by = int64_t(b.y) - b.fy;
    return ax * by - ay * bx == 0 && ax * bx + ay * by > 0;
}

// A path longer than one stream goes as several, each within JX_OPS_MAX
// words. A stream ends where the path runs straight on when it can (the two
// meet end to end, nothing drawn twice); otherwise the next stream begins one
// element back, so the native stroker draws the join between them itself.
// Each stream after the first starts with a move to where it continues and
// with the dash phase at that point of its subpath; only the path's own ends
// carry its caps.
void strokeLongNative(JXGraphics* g, JXShapePath* p, int32_t count, double w, int32_t sc, int32_t ec,
                      int32_t join, int32_t nd, int32_t colour) {
    const std::vector<LongElem> v = describe(p, count);
    int64_t period = 0;
    for (int32_t i = 0; i < nd; ++i) period += gJXDash[i] < 1 ? 1 : gJXDash[i];
    // An odd pattern repeats with its dashes and gaps swapped.
    if (nd % 2 == 1) period *= 2;
    const int32_t phase0 = p->dashPhase();
    auto at = [&](int32_t k) -> const LongElem& { return v[static_cast<size_t>(k)]; };
    // A close whose subpath began in an earlier stream: a line back to its
    // start, the subpath's first piece again for the join there, and a move
    // to go on from the start as after a close.
    auto closesEarlier = [&](int32_t k, int32_t j0) { return at(k).type == JXPE_CLOSE && at(k).hasFrom && at(k).subStart < j0; };
    auto words = [&](int32_t k, int32_t j0) {
        const LongElem& e = at(k);
        if (closesEarlier(k, j0)) return 6 + (e.firstDraw < 0 ? 0 : at(e.firstDraw).type == JXPE_CURVE ? 7 : 3);
        return e.type == JXPE_CLOSE ? 1 : e.type == JXPE_CURVE ? 7 : 3;
    };
    int32_t j0 = 0;
    while (j0 < count) {
        const LongElem& head = at(j0);
        const bool resumes = j0 > 0 && head.type != JXPE_MOVE && head.hasFrom;
        // The elements that fit, then where this stream ends and the next begins.
        int32_t used = resumes ? 3 : 0, j = j0;
        while (j < count && used + words(j, j0) <= JX_OPS_MAX) used += words(j++, j0);
        int32_t end = j, next = j;
        if (j < count && at(j).type != JXPE_MOVE) {
            // No straight place near: element j - 1 is drawn by both streams.
            if (j - 1 > j0) next = j - 1;
            for (int32_t k = j; k >= j0 + 2 && k > j - 32; --k) {
                if (at(k).type == JXPE_MOVE || straightAt(v, k)) {
                    end = next = k;
                    break;
                }
            }
        }
        int32_t i = 0, phase = phase0;
        if (resumes) {
            i = putPoint(JXSTROKE_MOVE, head.fx, head.fy, i);
            if (period > 0) {
                const int64_t along = std::llround(std::fmod(head.lenFrom, static_cast<double>(period)));
                phase = static_cast<int32_t>(((int64_t(phase0) % period) + along) % period);
            }
        }
        for (int32_t k = j0; k < end; ++k) {
            const LongElem& e = at(k);
            if (closesEarlier(k, j0)) {
                i = putPoint(JXSTROKE_LINE, e.sx, e.sy, i);
                if (e.firstDraw >= 0) i = putElem(at(e.firstDraw), i);
                i = putPoint(JXSTROKE_MOVE, e.sx, e.sy, i);
            } else {
                i = putElem(e, i);
            }
        }
        sendStream(g, i, w, j0 == 0 ? sc : JXCAP_NONE, end >= count ? ec : JXCAP_NONE, join, nd, phase, colour);
        j0 = next;
    }
}

// The elements encodeOps wrote into its n words.
int32_t encodedElements(JXShapePath* p, int32_t n) {
    int32_t i = 0, j = 0;
    for (const int32_t count = p->elementCount(); j < count && i < n; ++j) {
        const int32_t t = p->elemAt(j)->type;
        i += t == JXPE_CLOSE ? 1 : t == JXPE_CURVE ? 7 : 3;
    }
    return j;
}

void strokeNativeRoute(JXGraphics* g, JXShapePath* p, double w, int32_t colour) {
    const int32_t n = JXPainter::encodeOps(p);
    if (n > 0) {
        const int32_t sc = JXPainter::nativeCap(p->startCapKind());
        const int32_t ec = JXPainter::nativeCap(p->endCapKind());
        const int32_t join = p->joinKind();
        int32_t nd = p->dashCount();
        if (nd > JX_DASH_MAX) nd = JX_DASH_MAX;
        if (nd < 0) nd = 0;
        for (int32_t i = 0; i < nd; ++i) gJXDash[i] = p->dashAt(i);
        const int32_t count = p->elementCount();
        if (encodedElements(p, n) < count) strokeLongNative(g, p, count, w, sc, ec, join, nd, colour);
        else sendStream(g, n, w, sc, ec, join, nd, p->dashPhase(), colour);
    }
    // No native stroker draws arrow heads: the painter fills them.
    Ref<JXShapePath> a = p->capOutline(true, w);
    if (a->elementCount() >= 1 && p->startCapKind() == JXCAP_ARROW) JXPainter::fillShape(g, a, colour);
    Ref<JXShapePath> b = p->capOutline(false, w);
    if (b->elementCount() >= 1 && p->endCapKind() == JXCAP_ARROW) JXPainter::fillShape(g, b, colour);
}

// The entries of p's flattened point stream, all of them, in order: fn(x, y,
// more) for each, a move as its marker and then its point, with whether any
// entry follows. A stream longer than the buffer is flattened in pieces of
// whole elements (each piece after the first starting with a move to where
// the last one ended, which is not handed on), so a long path is walked to
// its end.
template <class Fn>
void forEachFlat(JXShapePath* p, Fn fn) {
    const int32_t m = p->flattenFx(gJXFlatFx, JX_FLAT_MAX);
    // Whatever the last entry was, two more would still have fitted: all of it.
    if (m <= JX_FLAT_MAX - 2) {
        for (int32_t j = 0; j < m; ++j) fn(gJXFlatFx[2 * j], gJXFlatFx[2 * j + 1], j + 1 < m);
        return;
    }
    const int32_t count = p->elementCount();
    // A curve flattens to at most 2^depth points.
    constexpr int32_t kCurveMost = 1 << JX_FLATTEN_DEPTH;
    int16_t cx = 0, cy = 0, sx = 0, sy = 0;
    bool have = false;
    int32_t a = 0;
    while (a < count) {
        Ref<JXShapePath> part = make<JXShapePath>();
        const bool resumes = a > 0 && have;
        if (resumes) part->moveTo(cx, cy);
        int32_t cost = resumes ? 2 : 0, b = a;
        for (; b < count; ++b) {
            Ref<JXPathElement> e = p->elemAt(b);
            const int32_t c = e->type == JXPE_MOVE ? 2 : e->type == JXPE_CURVE ? kCurveMost : 1;
            if (b > a && cost + c > JX_FLAT_MAX) break;
            cost += c;
            if (e->type == JXPE_CLOSE) {
                part->close();
                if (have) cx = sx, cy = sy;
            } else {
                if (e->type == JXPE_CURVE) part->curveTo(e->c1x, e->c1y, e->c2x, e->c2y, e->x, e->y);
                else part->add(e->type == JXPE_MOVE ? JXPE_MOVE : JXPE_LINE, e->x, e->y);
                if (e->type == JXPE_MOVE || !have) sx = e->x, sy = e->y;
                cx = e->x, cy = e->y;
                have = true;
            }
        }
        const int32_t n = part->flattenFx(gJXFlatFx, JX_FLAT_MAX);
        const bool last = b >= count;
        for (int32_t j = resumes ? 2 : 0; j < n; ++j) fn(gJXFlatFx[2 * j], gJXFlatFx[2 * j + 1], j + 1 < n || !last);
        a = b;
    }
}

void strokePainterRoute(JXGraphics* g, JXShapePath* p, double w, int32_t colour) {
    const int32_t widthFx = widthToFx(w);
    int32_t cx = 0, cy = 0, sx = 0, sy = 0;
    bool have = false, moving = false;
    forEachFlat(p, [&](int32_t x, int32_t y, bool more) {
        if (moving) {
            // The point of a move.
            moving = false;
            cx = sx = x;
            cy = sy = y;
            have = true;
        } else if (x == JX_FX_MOVE) {
            // A move that ends the stream has no point: nothing follows.
            moving = more;
        } else if (x == JX_FX_CLOSE) {
            if (!have) return;
            JXPainter::strokeSegmentFx(g, cx, cy, sx, sy, widthFx, colour);
            cx = sx;
            cy = sy;
        } else if (!have) {
            cx = sx = x;
            cy = sy = y;
            have = true;
        } else {
            JXPainter::strokeSegmentFx(g, cx, cy, x, y, widthFx, colour);
            if (more) JXPainter::strokeJoinFx(g, x, y, widthFx, colour);
            cx = x;
            cy = y;
        }
    });
    Ref<JXShapePath> a = p->capOutline(true, w);
    if (a->elementCount() >= 1) JXPainter::fillShape(g, a, colour);
    Ref<JXShapePath> b = p->capOutline(false, w);
    if (b->elementCount() >= 1) JXPainter::fillShape(g, b, colour);
}

}  // namespace

void JXPainter::strokePath(JXGraphics* g, JXShapePath* p, double width, int32_t colour) {
    if (!g || !p) return;
    const double w = width > 0 ? width : 1.0;
    if (p->dashCount() > 0) {
        if (!(g->strokesNatively() && g->dashesNatively())) {
            strokeDashedNeutral(g, p, w, colour);
            return;
        }
    }
    if (g->strokesNatively()) strokeNativeRoute(g, p, w, colour);
    else strokePainterRoute(g, p, w, colour);
}

void JXPainter::strokeOutlined(JXGraphics* g, JXShapePath* p, double width, int32_t fill, int32_t outline,
                               double rim) {
    if (!g || !p) return;
    const int32_t sc = p->startCapKind(), ec = p->endCapKind();
    if (sc == JXCAP_ARROW) p->setStartCap(JXCAP_NONE);
    if (ec == JXCAP_ARROW) p->setEndCap(JXCAP_NONE);
    strokePath(g, p, width + 2 * rim, outline);
    p->setStartCap(sc);
    p->setEndCap(ec);
    if (sc == JXCAP_ARROW) {
        Ref<JXShapePath> a = p->capOutlineRim(true, width, rim);
        fillShape(g, a, outline);
    }
    if (ec == JXCAP_ARROW) {
        Ref<JXShapePath> b = p->capOutlineRim(false, width, rim);
        fillShape(g, b, outline);
    }
    strokePath(g, p, width, fill);
}

// ---- painter stroke -------------------------------------------------------------------
void JXPainter::strokeSegmentFx(JXGraphics* g, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t widthFx,
                                int32_t colour) {
    if (x0 == x1 && y0 == y1) return;
    const int64_t dx = static_cast<int64_t>(x1) - x0, dy = static_cast<int64_t>(y1) - y0;
    // 64-bit length: segments longer than 2896 pixels stay exact too.
    const int64_t L = jxIsqrt64(dx * dx + dy * dy);
    if (L < 1) return;
    const int64_t h = widthFx / 2;
    const int64_t ox = divRound64(-dy * h, L), oy = divRound64(dx * h, L);
    const int64_t px[4] = {x0 + ox, x1 + ox, x1 - ox, x0 - ox};
    const int64_t py[4] = {y0 + oy, y1 + oy, y1 - oy, y0 - oy};
    for (int i = 0; i < 4; ++i) {
        gJXPaintXY[2 * i] = jxWrap16(fxToPx64(px[i]));
        gJXPaintXY[2 * i + 1] = jxWrap16(fxToPx64(py[i]));
    }
    emit(g, 4, colour);
}

void JXPainter::strokeJoinFx(JXGraphics* g, int32_t cx, int32_t cy, int32_t widthFx, int32_t colour) {
    const int64_t r = widthFx / 2;
    if (r < JX_FX) return;
    jxArcInit();
    for (int k = 0; k < 8; ++k) {
        const int64_t ox = divRound64(gJXArcC[k] * r, 256), oy = divRound64(gJXArcS[k] * r, 256);
        gJXPaintXY[2 * k] = jxWrap16(fxToPx64(cx + ox));
        gJXPaintXY[2 * k + 1] = jxWrap16(fxToPx64(cy + oy));
        gJXPaintXY[2 * (k + 8)] = jxWrap16(fxToPx64(cx - ox));
        gJXPaintXY[2 * (k + 8) + 1] = jxWrap16(fxToPx64(cy - oy));
    }
    emit(g, 16, colour);
}

// ---- painter dashes -------------------------------------------------------------------
bool JXPainter::dashRun(int32_t q, const int32_t* pat, int32_t np, int32_t total, int32_t* toEnd) {
    int64_t s = 0;
    for (int32_t i = 0; i < np; ++i) {
        s += pat[i];
        if (q < s) {
            if (toEnd) *toEnd = jxWrap32(s - q);
            return (i & 1) == 0;
        }
    }
    if (toEnd) *toEnd = jxWrap32(static_cast<int64_t>(total) - q);
    return false;
}

int32_t JXPainter::segLenFx(int32_t dx, int32_t dy) {
    int64_t f = 1, x = dx, y = dy;
    while (x > 16384 || x < -16384 || y > 16384 || y < -16384) {
        x /= 2;
        y /= 2;
        f *= 2;
    }
    return jxWrap32(f * jxIsqrt64(x * x + y * y));
}

int32_t JXPainter::dashSegment(JXGraphics* g, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t q,
                               const int32_t* pat, int32_t np, int32_t total, int32_t widthFx, int32_t colour) {
    const int32_t dx = x1 - x0, dy = y1 - y0;
    if (dx == 0 && dy == 0) return q;
    const int32_t L = segLenFx(dx, dy);
    if (L < 1 || total < 1 || !pat || np < 1) return q;
    if (L > 32000) {
        const int32_t mx = jxWrap32((static_cast<int64_t>(x0) + x1) / 2), my = jxWrap32((static_cast<int64_t>(y0) + y1) / 2);
        const int32_t q1 = dashSegment(g, x0, y0, mx, my, q, pat, np, total, widthFx, colour);
        return dashSegment(g, mx, my, x1, y1, q1, pat, np, total, widthFx, colour);
    }
    // A position outside the pattern would never advance; bring it into range.
    if (q < 0 || q >= total) q = ((q % total) + total) % total;
    int32_t pos = 0;
    while (pos < L) {
        int32_t toEnd = 0;
        const bool on = dashRun(q, pat, np, total, &toEnd);
        int32_t step = toEnd < L - pos ? toEnd : L - pos;
        if (step < 1) step = 1;
        if (on) {
            strokeSegmentFx(g, jxWrap32(x0 + divRound64(static_cast<int64_t>(dx) * pos, L)),
                            jxWrap32(y0 + divRound64(static_cast<int64_t>(dy) * pos, L)),
                            jxWrap32(x0 + divRound64(static_cast<int64_t>(dx) * (pos + step), L)),
                            jxWrap32(y0 + divRound64(static_cast<int64_t>(dy) * (pos + step), L)), widthFx, colour);
        }
        q += step;
        if (q >= total) q -= total;
        pos += step;
    }
    return q;
}

void JXPainter::strokeDashedNeutral(JXGraphics* g, JXShapePath* p, double width, int32_t colour) {
    if (!g || !p) return;
    int32_t np = p->dashCount();
    if (np < 1) return;
    if (np > JX_DASH_MAX) np = JX_DASH_MAX;
    int32_t pat[JX_DASH_MAX];
    int64_t T = 0;
    for (int32_t i = 0; i < np; ++i) {
        // Lengths beyond 2^22 pixels are as good as endless for 16-bit
        // coordinates; the cap keeps every sum of the pattern within 32 bits.
        int64_t v = p->dashAt(i);
        if (v > (1 << 22)) v = 1 << 22;
        v *= JX_FX;
        pat[i] = static_cast<int32_t>(v < 1 ? 1 : v);
        T += pat[i];
    }
    if (T < 1) return;
    const int32_t total = static_cast<int32_t>(T);
    int64_t q0 = (static_cast<int64_t>(p->dashPhase()) * JX_FX) % total;
    while (q0 < 0) q0 += total;
    const int32_t widthFx = widthToFx(width);
    int32_t cx = 0, cy = 0, sx = 0, sy = 0, q = 0;
    bool have = false, moving = false;
    forEachFlat(p, [&](int32_t x, int32_t y, bool more) {
        int32_t tx, ty;
        if (moving) {
            moving = false;
            cx = sx = x;
            cy = sy = y;
            have = true;
            q = static_cast<int32_t>(q0);
            return;
        } else if (x == JX_FX_MOVE) {
            moving = more;
            return;
        } else if (x == JX_FX_CLOSE) {
            if (!have) return;
            tx = sx;
            ty = sy;
        } else if (!have) {
            cx = sx = x;
            cy = sy = y;
            have = true;
            return;
        } else {
            tx = x;
            ty = y;
        }
        const int32_t q2 = dashSegment(g, cx, cy, tx, ty, q, pat, np, total, widthFx, colour);
        if (more && dashRun(q2, pat, np, total, nullptr)) strokeJoinFx(g, tx, ty, widthFx, colour);
        cx = tx;
        cy = ty;
        q = q2;
    });
}

// ---- pixel segments --------------------------------------------------------------------
void JXPainter::strokeSegment(JXGraphics* g, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int16_t width,
                              int32_t colour) {
    if (!g || (x0 == x1 && y0 == y1)) return;
    const int64_t dx = static_cast<int64_t>(x1) - x0, dy = static_cast<int64_t>(y1) - y0;
    const int64_t h = width / 2;
    const int64_t L = jxIsqrt64((dx * dx + dy * dy) * 256);
    if (L < 1) return;
    const int64_t ox = divRound64(-dy * h * 16, L), oy = divRound64(dx * h * 16, L);
    Ref<JXShapePath> s = make<JXShapePath>();
    s->moveTo(jxWrap16(x0 + ox), jxWrap16(y0 + oy));
    s->lineTo(jxWrap16(x1 + ox), jxWrap16(y1 + oy));
    s->lineTo(jxWrap16(x1 - ox), jxWrap16(y1 - oy));
    s->lineTo(jxWrap16(x0 - ox), jxWrap16(y0 - oy));
    s->close();
    fillShape(g, s, colour);
}

void JXPainter::strokeJoin(JXGraphics* g, int32_t cx, int32_t cy, int16_t width, int32_t colour) {
    if (!g) return;
    const int64_t r = width / 2;
    if (r < 1) return;
    jxArcInit();
    Ref<JXShapePath> s = make<JXShapePath>();
    for (int k = 0; k < 8; ++k) {
        const int16_t x = jxWrap16(cx + divRound64(r * gJXArcC[k], 256)), y = jxWrap16(cy + divRound64(r * gJXArcS[k], 256));
        if (k == 0) s->moveTo(x, y);
        else s->lineTo(x, y);
    }
    for (int k = 0; k < 8; ++k)
        s->lineTo(jxWrap16(cx - divRound64(r * gJXArcC[k], 256)), jxWrap16(cy - divRound64(r * gJXArcS[k], 256)));
    s->close();
    fillShape(g, s, colour);
}

// ---- native stream -----------------------------------------------------------------------
int32_t JXPainter::encodeOps(JXShapePath* p) {
    if (!p) return 0;
    int32_t i = 0;
    for (int32_t j = 0; j < p->elementCount(); ++j) {
        // Never begin an element with fewer than 7 words left: the stream
        // always ends on an operation boundary.
        if (i + 7 > JX_OPS_MAX) break;
        Ref<JXPathElement> e = p->elemAt(j);
        if (e->type == JXPE_CLOSE) {
            gJXOps[i++] = JXSTROKE_CLOSE;
        } else if (e->type == JXPE_CURVE) {
            gJXOps[i++] = JXSTROKE_CURVE;
            gJXOps[i++] = e->c1x;
            gJXOps[i++] = e->c1y;
            gJXOps[i++] = e->c2x;
            gJXOps[i++] = e->c2y;
            gJXOps[i++] = e->x;
            gJXOps[i++] = e->y;
        } else {
            gJXOps[i++] = e->type == JXPE_MOVE ? JXSTROKE_MOVE : JXSTROKE_LINE;
            gJXOps[i++] = e->x;
            gJXOps[i++] = e->y;
        }
    }
    return i;
}
