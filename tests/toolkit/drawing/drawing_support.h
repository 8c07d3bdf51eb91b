// Test graphics for the drawing tests: a recorder that keeps every call with
// its integer arguments and polygon points, and a software raster that fills
// into a 32-bit buffer, with switchable native stroking and dashing.
//
// Sections: recorder · raster · native stroker of the raster · PPM files.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "toolkit/core/JXGraphics.h"
#include "toolkit/drawing/JXShapePath.h"

namespace jxtest {

// ---- recorder -------------------------------------------------------------------
struct Call {
    std::string op;
    std::vector<int> args;  // integer arguments after the geometry
    std::vector<int> pts;   // polygon x, y pairs, stroke words, or rect/line geometry
    // Stays 0, and dash stays empty, for calls that are not native strokes; only recStroke fills
    // them.
    double width = 0;
    std::vector<int> dash;
};

// Answers the capability queries as configured; base of the raster too.
class RecordingGraphics : public JXGraphics {
public:
    // Set by a test before drawing: the toolkit code sees these two through strokesNatively and
    // dashesNatively. The raster also reads nativeDash to decide whether it draws dashes.
    bool native = false;
    bool nativeDash = false;
    std::vector<Call> calls;

    void rec(const char* op, std::vector<int> pts, std::vector<int> args) {
        Call c;
        c.op = op;
        c.pts = std::move(pts);
        c.args = std::move(args);
        calls.push_back(std::move(c));
    }
    // n counts points, so 2 * n values are copied. The copy widens to int, which lets tests
    // compare with plain int vectors and keeps the record valid after the caller's buffer is gone.
    static std::vector<int> poly(const int16_t* xy, int n) { return std::vector<int>(xy, xy + 2 * n); }
    static std::vector<int> rect(JXRect r) { return {r.x, r.y, r.w, r.h}; }
    // The pointers lead into calls, so they hold only until the next recorded call, which may
    // reallocate the vector. Query again after drawing more.
    std::vector<const Call*> only(const std::string& op) const {
        std::vector<const Call*> v;
        for (const Call& c : calls)
            if (c.op == op) v.push_back(&c);
        return v;
    }

    void fillRect(JXRect r, int32_t pen) override { rec("fillRect", rect(r), {pen}); }
    void fillRectRGB(JXRect r, int32_t red, int32_t green, int32_t blue) override {
        rec("fillRectRGB", rect(r), {red, green, blue});
    }
    void fillRectRGBA(JXRect r, int32_t red, int32_t green, int32_t blue, int32_t alpha) override {
        rec("fillRectRGBA", rect(r), {red, green, blue, alpha});
    }
    // Leaves no drawRect entry of its own. The shared helper gets this object as its target, so
    // the log shows whatever drawing calls the helper makes on it; false goes with a pen, true
    // with colour parts.
    void drawRect(JXRect r, int32_t lw, int32_t pen) override { jxGfxDrawRect(this, r, lw, false, pen, 0, 0, 0); }
    void drawRectRGB(JXRect r, int32_t lw, int32_t red, int32_t green, int32_t blue) override {
        jxGfxDrawRect(this, r, lw, true, 0, red, green, blue);
    }
    void clearRect(JXRect r) override { rec("clearRect", rect(r), {}); }
    void drawPixels(const uint8_t*, int32_t, int32_t, int32_t, JXRect, JXRect, int32_t) override {
        rec("drawPixels", {}, {});
    }
    void drawTheme(const char*, JXRect r) override { rec("drawTheme", rect(r), {}); }
    // The string is dropped here and in the other text calls; a test can check where text went but
    // not what it said. Of the four, only this one also keeps pen and size.
    void drawText(const char*, int16_t x, int16_t y, int32_t pen, int32_t size) override {
        rec("drawText", {x, y}, {pen, size});
    }
    void drawTextRGBA(const char*, int16_t x, int16_t y, int32_t, int32_t, int32_t, int32_t, int32_t) override {
        rec("drawTextRGBA", {x, y}, {});
    }
    void drawTextFont(const char*, int16_t x, int16_t y, int32_t, const char*, int32_t, bool, bool) override {
        rec("drawTextFont", {x, y}, {});
    }
    void drawTextFontRGBA(const char*, int16_t x, int16_t y, const char*, int32_t, int32_t, bool, int32_t, int32_t,
                          int32_t, int32_t) override {
        rec("drawTextFontRGBA", {x, y}, {});
    }
    void fillTriangle(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t pen) override {
        rec("fillTriangle", {x0, y0, x1, y1, x2, y2}, {pen});
    }
    void fillCircle(int16_t cx, int16_t cy, int16_t r, int32_t pen) override { rec("fillCircle", {cx, cy, r}, {pen}); }
    bool hasThemeArt() override { return false; }
    void drawLine(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int32_t pen) override {
        rec("drawLine", {x0, y0, x1, y1}, {pen});
    }
    void fillPolygon(const int16_t* xy, int32_t n, int32_t pen) override { rec("fillPolygon", poly(xy, n), {pen}); }
    void fillPolygonRGB(const int16_t* xy, int32_t n, int32_t red, int32_t green, int32_t blue) override {
        rec("fillPolygonRGB", poly(xy, n), {red, green, blue});
    }
    void fillPolygonRGBA(const int16_t* xy, int32_t n, int32_t red, int32_t green, int32_t blue,
                         int32_t alpha) override {
        rec("fillPolygonRGBA", poly(xy, n), {red, green, blue, alpha});
    }
    void fillOutline(const int16_t* xy, int32_t n, int32_t pen) override { rec("fillOutline", poly(xy, n), {pen}); }
    void fillOutlineRGBA(const int16_t* xy, int32_t n, int32_t red, int32_t green, int32_t blue,
                         int32_t alpha) override {
        rec("fillOutlineRGBA", poly(xy, n), {red, green, blue, alpha});
    }
    bool blendsAlpha() override { return true; }
    bool strokesNatively() override { return native; }
    bool dashesNatively() override { return nativeDash; }
    // Shared by the three native strokes. args holds start cap, end cap, join, dash count and
    // phase, so the colour begins at index 5: one value for a pen, three for RGB, four for RGBA.
    // pts holds the raw operation words, with opcodes mixed in among the coordinates. Words and
    // dashes are copied because both pointers belong to the caller.
    void recStroke(const char* op, int32_t* ops, int32_t n, double width, int32_t sc, int32_t ec, int32_t join,
                   const int32_t* dash, int32_t nd, int32_t phase, std::vector<int> colour) {
        Call c;
        c.op = op;
        c.pts.assign(ops, ops + n);
        c.width = width;
        c.args = {sc, ec, join, nd, phase};
        c.args.insert(c.args.end(), colour.begin(), colour.end());
        c.dash.assign(dash, dash + nd);
        calls.push_back(std::move(c));
    }
    void strokeNative(int32_t* ops, int32_t n, double width, int32_t sc, int32_t ec, int32_t join,
                      const int32_t* dash, int32_t nd, int32_t phase, int32_t pen) override {
        recStroke("strokeNative", ops, n, width, sc, ec, join, dash, nd, phase, {pen});
    }
    void strokeNativeRGB(int32_t* ops, int32_t n, double width, int32_t sc, int32_t ec, int32_t join,
                         const int32_t* dash, int32_t nd, int32_t phase, int32_t r, int32_t g, int32_t b) override {
        recStroke("strokeNativeRGB", ops, n, width, sc, ec, join, dash, nd, phase, {r, g, b});
    }
    void strokeNativeRGBA(int32_t* ops, int32_t n, double width, int32_t sc, int32_t ec, int32_t join,
                          const int32_t* dash, int32_t nd, int32_t phase, int32_t r, int32_t g, int32_t b,
                          int32_t a) override {
        recStroke("strokeNativeRGBA", ops, n, width, sc, ec, join, dash, nd, phase, {r, g, b, a});
    }
};

// ---- raster -------------------------------------------------------------------------
// Fills into 0xAARRGGBB pixels, sampling pixel centres with the non-zero rule,
// without anti-aliasing, so every image is exact and repeatable.
class RasterGraphics : public RecordingGraphics {
public:
    int W, H;
    // Row by row from the top, W pixels to a row: pixel (x, y) sits at y * W + x.
    std::vector<uint32_t> px;

    RasterGraphics(int w, int h, uint32_t background = 0xFFFFFFFFu) : W(w), H(h), px(size_t(w) * h, background) {}

    // Does no range check, unlike plot; x must lie in 0..W-1 and y in 0..H-1.
    uint32_t at(int x, int y) const { return px[size_t(y) * W + x]; }

    // All painting in this class ends here, so the shapes above it need no exact clipping of their
    // own. Alpha of 255 or more overwrites; anything less is mixed with the old pixel by
    // truncating integer division. Black at alpha 128 over white gives (0 * 128 + 255 * 127) / 255
    // = 127. The stored pixel is opaque either way.
    void plot(int x, int y, int r, int g, int b, int a) {
        if (x < 0 || y < 0 || x >= W || y >= H) return;
        uint32_t& d = px[size_t(y) * W + x];
        if (a >= 255) {
            d = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
            return;
        }
        auto mix = [a](int s, int t) { return (s * a + t * (255 - a)) / 255; };
        d = 0xFF000000u | uint32_t(mix(r, d >> 16 & 255)) << 16 | uint32_t(mix(g, d >> 8 & 255)) << 8 |
            uint32_t(mix(b, d & 255));
    }

    // Polygon of n points (doubles), non-zero winding at pixel centres.
    void fillPoly(const std::vector<double>& xy, int r, int g, int b, int a) {
        const int n = int(xy.size() / 2);
        if (n < 3) return;
        double minY = xy[1], maxY = xy[1];
        for (int i = 1; i < n; ++i) minY = std::min(minY, xy[2 * i + 1]), maxY = std::max(maxY, xy[2 * i + 1]);
        // The row range is deliberately a little wide, then cut to the image. A row outside the
        // polygon finds no crossings and paints nothing.
        const int y0 = std::max(0, int(std::floor(minY - 0.5))), y1 = std::min(H - 1, int(std::ceil(maxY)));
        std::vector<std::pair<double, int>> xs;
        for (int y = y0; y <= y1; ++y) {
            const double sy = y + 0.5;
            xs.clear();
            for (int i = 0; i < n; ++i) {
                const double ax = xy[2 * i], ay = xy[2 * i + 1];
                const double bx = xy[2 * ((i + 1) % n)], by = xy[2 * ((i + 1) % n) + 1];
                // A horizontal edge never crosses a sample line, and skipping it also keeps the
                // division by by - ay below away from zero.
                if (ay == by) continue;
                const bool up = ay < by;
                // The lower y belongs to the edge and the higher one does not. A vertex lying
                // exactly on a sample line, where one edge ends and the next goes on, is therefore
                // counted once; counting it twice would upset the winding sum for the rest of the
                // row.
                if ((up && ay <= sy && sy < by) || (!up && by <= sy && sy < ay))
                    xs.push_back({ax + (sy - ay) * (bx - ax) / (by - ay), up ? 1 : -1});
            }
            // The winding sum is built from left to right, so the crossings must be in x order
            // first.
            std::sort(xs.begin(), xs.end());
            int wind = 0;
            for (size_t k = 0; k + 1 < xs.size(); ++k) {
                wind += xs[k].second;
                if (wind == 0) continue;
                // A pixel is painted when its centre is at or right of the left crossing and
                // strictly left of the right one. A span from 2 to 5 gives xa = ceil(1.5) = 2 and
                // xb = ceil(4.5) - 1 = 4. A neighbour starting at 5 begins with pixel 5, so spans
                // that touch share no pixel and translucent colour is not blended twice along the
                // seam.
                const int xa = std::max(0, int(std::ceil(xs[k].first - 0.5)));
                const int xb = std::min(W - 1, int(std::ceil(xs[k + 1].first - 0.5)) - 1);
                for (int x = xa; x <= xb; ++x) plot(x, y, r, g, b, a);
            }
        }
    }
    void fillPoly16(const int16_t* xy, int n, int r, int g, int b, int a) {
        // Points beyond the polygon limit are ignored, so a caller that sends too many gets a
        // visibly different image. A negative count becomes an empty polygon, which fillPoly
        // rejects.
        n = std::min(n, int(JXGraphics::kMaxPolygonPoints));
        std::vector<double> v(xy, xy + 2 * std::max(n, 0));
        fillPoly(v, r, g, b, a);
    }
    void fillBox(JXRect q, int r, int g, int b, int a) {
        for (int y = q.y; y < q.y + q.h; ++y)
            for (int x = q.x; x < q.x + q.w; ++x) plot(x, y, r, g, b, a);
    }
    // Goes through int32_t locals because jxPenRGB writes through int32_t pointers, while the
    // painting code here works in int.
    static void pen(int32_t p, int* r, int* g, int* b) {
        int32_t rr, gg, bb;
        jxPenRGB(p, &rr, &gg, &bb);
        *r = rr, *g = gg, *b = bb;
    }

    // Calls the recorder first, so one drawing can be checked both by its log and by its pixels.
    void fillRect(JXRect q, int32_t p) override {
        RecordingGraphics::fillRect(q, p);
        int r, g, b;
        pen(p, &r, &g, &b);
        fillBox(q, r, g, b, 255);
    }
    void fillRectRGB(JXRect q, int32_t r, int32_t g, int32_t b) override { fillBox(q, r, g, b, 255); }
    void fillRectRGBA(JXRect q, int32_t r, int32_t g, int32_t b, int32_t a) override {
        RecordingGraphics::fillRectRGBA(q, r, g, b, a);
        fillBox(q, r, g, b, a);
    }
    void fillTriangle(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t p) override {
        RecordingGraphics::fillTriangle(x0, y0, x1, y1, x2, y2, p);
        int r, g, b;
        pen(p, &r, &g, &b);
        fillPoly({double(x0), double(y0), double(x1), double(y1), double(x2), double(y2)}, r, g, b, 255);
    }
    void fillPolygon(const int16_t* xy, int32_t n, int32_t p) override {
        RecordingGraphics::fillPolygon(xy, n, p);
        int r, g, b;
        pen(p, &r, &g, &b);
        fillPoly16(xy, n, r, g, b, 255);
    }
    void fillPolygonRGB(const int16_t* xy, int32_t n, int32_t r, int32_t g, int32_t b) override {
        fillPoly16(xy, n, r, g, b, 255);
    }
    void fillPolygonRGBA(const int16_t* xy, int32_t n, int32_t r, int32_t g, int32_t b, int32_t a) override {
        RecordingGraphics::fillPolygonRGBA(xy, n, r, g, b, a);
        fillPoly16(xy, n, r, g, b, a);
    }
    void fillOutline(const int16_t* xy, int32_t n, int32_t p) override {
        RecordingGraphics::fillOutline(xy, n, p);
        int r, g, b;
        pen(p, &r, &g, &b);
        // Goes straight to fillPoly, without the point limit that fillPoly16 applies to polygons;
        // an outline may therefore have more than kMaxPolygonPoints points.
        fillPoly(std::vector<double>(xy, xy + 2 * std::max(n, 0)), r, g, b, 255);
    }
    void fillOutlineRGBA(const int16_t* xy, int32_t n, int32_t r, int32_t g, int32_t b, int32_t a) override {
        RecordingGraphics::fillOutlineRGBA(xy, n, r, g, b, a);
        fillPoly(std::vector<double>(xy, xy + 2 * std::max(n, 0)), r, g, b, a);
    }

    // ---- native stroker of the raster ----
    // Flattens curves by fixed subdivision, strokes each piece as a quad, and
    // draws round joins and caps as discs, square caps as extended quads;
    // dashes are honoured only when nativeDash is set.
    void disc(double cx, double cy, double rad, int r, int g, int b, int a) {
        // A polygon of 24 corners, 15 degrees apart, with its corners on the circle; it lies
        // slightly inside the true disc.
        std::vector<double> v;
        for (int k = 0; k < 24; ++k) {
            const double t = k * 3.14159265358979323846 / 12;
            v.push_back(cx + rad * std::cos(t));
            v.push_back(cy + rad * std::sin(t));
        }
        fillPoly(v, r, g, b, a);
    }
    void quad(double x0, double y0, double x1, double y1, double hw, double ext0, double ext1, int r, int g, int b,
              int a) {
        const double dx = x1 - x0, dy = y1 - y0, L = std::sqrt(dx * dx + dy * dy);
        // A piece of no length has no direction, and dividing by L would spoil all the corners.
        // Curve steps and closes onto the current point can produce such pieces.
        if (L <= 0) return;
        // (ux, uy) is the unit direction and (nx, ny) the sideways offset of half the width. For
        // (0,0) to (10,0) with hw 1 and ext1 1, the offset is (0, 1) and the corners are (0,1),
        // (11,1), (11,-1), (0,-1).
        const double ux = dx / L, uy = dy / L, nx = -uy * hw, ny = ux * hw;
        x0 -= ux * ext0, y0 -= uy * ext0, x1 += ux * ext1, y1 += uy * ext1;
        fillPoly({x0 + nx, y0 + ny, x1 + nx, y1 + ny, x1 - nx, y1 - ny, x0 - nx, y0 - ny}, r, g, b, a);
    }
    // Works in two passes: the operation words are first turned into polylines, then each polyline
    // is stroked. It takes no join argument because inner corners are drawn round whatever the
    // caller asked for; the requested join shows up only in the log.
    void strokeList(int32_t* ops, int32_t n, double width, int32_t sc, int32_t ec, const int32_t* dash, int32_t nd,
                    int32_t phase, int r, int g, int b, int a) {
        // Polylines of the stream, one per subpath; a close repeats the start.
        std::vector<std::vector<double>> lines;
        // (cx, cy) is the current point and (sx, sy) the start of the subpath, to which a close
        // returns.
        double cx = 0, cy = 0, sx = 0, sy = 0;
        for (int i = 0; i < n;) {
            const int op = ops[i];
            // A move or line takes three words, a curve seven and a close one. Each test checks
            // that the whole operation fits in n before its coordinates are read, so a cut-off
            // stream falls through to the final branch.
            if (op == JXSTROKE_MOVE && i + 3 <= n) {
                cx = sx = ops[i + 1], cy = sy = ops[i + 2];
                lines.push_back({cx, cy});
                i += 3;
            } else if (op == JXSTROKE_LINE && i + 3 <= n) {
                // A stream that draws before any move starts at the origin, the initial current
                // point.
                if (lines.empty()) lines.push_back({cx, cy});
                cx = ops[i + 1], cy = ops[i + 2];
                lines.back().push_back(cx), lines.back().push_back(cy);
                i += 3;
            } else if (op == JXSTROKE_CURVE && i + 7 <= n) {
                if (lines.empty()) lines.push_back({cx, cy});
                const double x0 = cx, y0 = cy;
                // Sixteen chords stand in for the cubic. k starts at 1 because the start point is
                // already in the polyline, and at k = 16 u is 0, so the last point is exactly the
                // end point. Halfway, the four weights are 1/8, 3/8, 3/8 and 1/8.
                for (int k = 1; k <= 16; ++k) {
                    const double t = k / 16.0, u = 1 - t;
                    const double x = u * u * u * x0 + 3 * u * u * t * ops[i + 1] + 3 * u * t * t * ops[i + 3] +
                                     t * t * t * ops[i + 5];
                    const double y = u * u * u * y0 + 3 * u * u * t * ops[i + 2] + 3 * u * t * t * ops[i + 4] +
                                     t * t * t * ops[i + 6];
                    lines.back().push_back(x), lines.back().push_back(y);
                }
                cx = ops[i + 5], cy = ops[i + 6];
                i += 7;
            } else if (op == JXSTROKE_CLOSE) {
                if (!lines.empty()) lines.back().push_back(sx), lines.back().push_back(sy);
                // A line that follows a close without a move goes on from the start point, in the
                // same polyline.
                cx = sx, cy = sy;
                i += 1;
            } else {
                break;  // incomplete or unknown operation ends the stream
            }
        }
        const double hw = width / 2;
        const bool dashed = nativeDash && nd > 0;
        // Length of one full dash pattern. It is the divisor of fmod below, so dashing needs a sum
        // above zero.
        double total = 0;
        for (int k = 0; k < nd; ++k) total += dash[k];
        for (size_t li = 0; li < lines.size(); ++li) {
            const std::vector<double>& p = lines[li];
            const int m = int(p.size() / 2);
            // q is the position inside the pattern. It restarts from the phase for each subpath
            // but runs on across the segments of one, so dashes bend round corners. fmod keeps the
            // sign of the phase, hence the correction: with dashes 4, 2 and phase -1, q becomes 5,
            // inside the gap.
            double q = dashed ? std::fmod(double(phase), total) : 0;
            if (q < 0) q += total;
            for (int k = 0; k + 1 < m; ++k) {
                const double x0 = p[2 * k], y0 = p[2 * k + 1], x1 = p[2 * k + 2], y1 = p[2 * k + 3];
                const double L = std::hypot(x1 - x0, y1 - y0);
                if (!dashed) {
                    quad(x0, y0, x1, y1, hw, 0, 0, r, g, b, a);
                    // Discs fill the wedge left between two quads at inner points only; the two
                    // ends are left to the caps.
                    if (k + 2 < m) disc(x1, y1, hw, r, g, b, a);
                    continue;
                }
                double pos = 0;
                while (pos < L) {
                    // s ends up as the pattern position where the entry containing q begins, and
                    // idx as that entry's number.
                    double s = 0;
                    int idx = 0;
                    while (idx < nd && q >= s + dash[idx]) s += dash[idx], ++idx;
                    const double toEnd = idx < nd ? s + dash[idx] - q : total - q;
                    // Stops at whichever comes first, the end of the dash entry or the end of the
                    // segment. With dashes 4, 2 on a segment of length 10 from q = 0, it inks 0-4,
                    // skips 4-6 and inks 6-10; q is then 4, so the next segment opens with the
                    // gap.
                    const double step = std::min(toEnd, L - pos);
                    // Even entries are ink and odd ones gaps.
                    if (idx % 2 == 0) {
                        // L cannot be zero here, because a segment without length never enters the
                        // loop.
                        const double t0 = pos / L, t1 = (pos + step) / L;
                        quad(x0 + (x1 - x0) * t0, y0 + (y1 - y0) * t0, x0 + (x1 - x0) * t1, y0 + (y1 - y0) * t1, hw, 0,
                             0, r, g, b, a);
                    }
                    q += step;
                    if (q >= total) q -= total;
                    pos += step;
                }
            }
            // Caps on the ends of the whole path only.
            if (m >= 2 && !dashed) {
                // (ox, oy) is the point next to the end and gives the direction; a polyline of one
                // point has none, hence the m >= 2 test above. A square cap redraws the last piece
                // with hw added past the end. Other cap kinds add nothing.
                auto cap = [&](int kind, double x, double y, double ox, double oy) {
                    if (kind == JXCAP_ROUND) disc(x, y, hw, r, g, b, a);
                    else if (kind == JXCAP_SQUARE) quad(ox, oy, x, y, hw, 0, hw, r, g, b, a);
                };
                if (li == 0) cap(sc, p[0], p[1], p[2], p[3]);
                if (li + 1 == lines.size()) cap(ec, p[2 * m - 2], p[2 * m - 1], p[2 * m - 4], p[2 * m - 3]);
            }
        }
    }
    void strokeNative(int32_t* ops, int32_t n, double width, int32_t sc, int32_t ec, int32_t join,
                      const int32_t* dash, int32_t nd, int32_t phase, int32_t p) override {
        RecordingGraphics::strokeNative(ops, n, width, sc, ec, join, dash, nd, phase, p);
        int r, g, b;
        pen(p, &r, &g, &b);
        strokeList(ops, n, width, sc, ec, dash, nd, phase, r, g, b, 255);
    }
    void strokeNativeRGBA(int32_t* ops, int32_t n, double width, int32_t sc, int32_t ec, int32_t join,
                          const int32_t* dash, int32_t nd, int32_t phase, int32_t r, int32_t g, int32_t b,
                          int32_t a) override {
        RecordingGraphics::strokeNativeRGBA(ops, n, width, sc, ec, join, dash, nd, phase, r, g, b, a);
        strokeList(ops, n, width, sc, ec, dash, nd, phase, r, g, b, a);
    }

    // ---- PPM files ----
    bool writePPM(const std::string& path) const {
        // Binary mode matters: text mode on some platforms would rewrite pixel bytes that equal a
        // newline.
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        std::fprintf(f, "P6\n%d %d\n255\n", W, H);
        for (uint32_t c : px) {
            // Each conversion keeps the low eight bits, so 0xFF112233 is written as 11, 22, 33 and
            // alpha is dropped.
            const unsigned char rgb[3] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
            std::fwrite(rgb, 1, 3, f);
        }
        return std::fclose(f) == 0;
    }
};

// Reads a binary PPM into 0xFFRRGGBB pixels; false on any malformed input.
inline bool readPPM(const std::string& path, int* w, int* h, std::vector<uint32_t>* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    int maxv = 0;
    // The last fgetc takes exactly the one separator byte after the maximum value. A trailing
    // space in the scanf format would swallow every following whitespace byte, and a pixel can
    // begin with such a value. The size limits keep a bad header from asking for a huge buffer,
    // and a maximum of 255 means one byte per channel.
    const bool ok = std::fscanf(f, "P6 %d %d %d", w, h, &maxv) == 3 && maxv == 255 && *w > 0 && *h > 0 &&
                    *w <= 4096 && *h <= 4096 && std::fgetc(f) != EOF;
    if (!ok) {
        std::fclose(f);
        return false;
    }
    // From here on the outputs are already changed, so after a short file they hold a partial
    // image; use them only when the result is true.
    out->assign(size_t(*w) * *h, 0);
    for (uint32_t& c : *out) {
        unsigned char rgb[3];
        if (std::fread(rgb, 1, 3, f) != 3) {
            std::fclose(f);
            return false;
        }
        // Alpha is filled in as opaque, matching what plot stores, so the result can be compared
        // directly with px.
        c = 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }
    std::fclose(f);
    return true;
}

// The fixture folder beside this file.
inline std::string fixturePath(const char* name) {
    // __FILE__ is the path the compiler was given for this header, so a relative one resolves
    // against the directory the test runs in. Without any slash, npos + 1 wraps to 0 and the
    // prefix is empty.
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/') + 1) + "fixtures/" + name;
}

}  // namespace jxtest
