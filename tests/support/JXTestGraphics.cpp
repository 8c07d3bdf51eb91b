/*
 * Keeps a log of the drawing calls made on the object and, when canvas_ is set, paints fills and
 * pixel draws into that image. Each contract method first appends a Call through record(), fills
 * in its arguments in view coordinates, and then passes any shape on to be rasterised. The raster
 * steps add origin_ with 16-bit sums and blend through over(), except clearRect, which writes
 * zeros. Text, strokes and capability questions are logged but leave no pixels. bind() has to come
 * before the calls it should shift, because the log entry and the pixels both use the origin_ of
 * that moment.
 */
#include "JXTestGraphics.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

JX_DEFINE_CLASS(JXTestGraphics, JXGraphics)

namespace {
// Sums in 32 bits, then wraps to 16: 32760 + 10 gives -32766, not 32770. Logged and painted
// positions both go through here, so they wrap alike.
inline int16_t add16(int32_t a, int32_t b) { return static_cast<int16_t>(a + b); }
// Components are masked, not clamped: 256 becomes 0 and -1 becomes 255.
inline uint32_t argb(int32_t a, int32_t r, int32_t g, int32_t b) {
    return uint32_t(a & 255) << 24 | uint32_t(r & 255) << 16 | uint32_t(g & 255) << 8 | uint32_t(b & 255);
}
// Straight-alpha "over" of src onto dst in exact integer arithmetic.
uint32_t over(uint32_t dst, uint32_t src) {
    uint32_t sa = src >> 24;
    // The two shortcuts return a pixel untouched: an opaque source replaces dst outright, and a
    // fully transparent one leaves it as it was.
    if (sa == 255) return src;
    if (sa == 0) return dst;
    uint32_t da = dst >> 24;
    // Over an opaque pixel the result stays opaque: sa = 128 gives 128 + 255 * 127 / 255 = 255.
    uint32_t out = (sa + da * (255 - sa) / 255) << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t s = src >> shift & 255, d = dst >> shift & 255;
        // The two weights add up to 255, so the quotient is at most 255 and cannot spill into the
        // next channel. With sa = 128, s = 255 over d = 0 gives 128.
        out |= ((s * sa + d * (255 - sa)) / 255) << shift;
    }
    return out;
}
}  // namespace

// Uses the origin saved in the call, so a later bind() does not move rectangles already logged.
// Width and height pass through unchanged.
JXRect JXTestGraphics::Call::abs() const {
    return JXRect{add16(origin.x, r.x), add16(origin.y, r.y), r.w, r.h};
}

// The returned reference points into the calls vector: the next record() may reallocate it, so
// callers must finish with it before anything else is logged. Since recording comes first, a call
// that paints nothing is still logged.
JXTestGraphics::Call& JXTestGraphics::record(Op op) {
    calls.push_back(Call{});
    Call& c = calls.back();
    c.op = op;
    c.origin = origin_;
    return c;
}

void JXTestGraphics::paint(JXRect r, uint32_t color) {
    if (!canvas_ || r.w < 1 || r.h < 1) return;
    const int32_t x0 = add16(origin_.x, r.x), y0 = add16(origin_.y, r.y);
    // The left edge has already wrapped to 16 bits, but the right edge is a 32-bit sum and is
    // exclusive. With x0 = -5, a width of 10 and a canvas 100 wide, columns 0 to 4 are painted.
    const int32_t xa = std::max(x0, 0), xb = std::min(x0 + r.w, canvas_->width());
    const int32_t ya = std::max(y0, 0), yb = std::min(y0 + r.h, canvas_->height());
    for (int32_t y = ya; y < yb; ++y)
        for (int32_t x = xa; x < xb; ++x) plot(x, y, color);
}

void JXTestGraphics::plot(int32_t x, int32_t y, uint32_t color) {
    // Polygons, circles and lines can pass points off the canvas, so the bounds test here is what
    // keeps the write below inside the pixel buffer.
    if (!canvas_ || !canvas_->inBounds(x, y)) return;
    uint32_t& d = canvas_->pixels()[x + y * canvas_->width()];
    d = over(d, color);
}

void JXTestGraphics::rasterPolygon(const int16_t* xy, int32_t n, uint32_t color, int32_t limit) {
    if (!canvas_ || !xy || n < 3) return;
    // Points past the limit are dropped, and the shape closes from the last kept point back to the
    // first.
    if (n > limit) n = limit;
    std::vector<int32_t> px(static_cast<size_t>(n)), py(static_cast<size_t>(n));
    int32_t y0 = INT32_MAX, y1 = INT32_MIN;
    for (int32_t i = 0; i < n; ++i) {
        px[size_t(i)] = add16(origin_.x, xy[2 * i]);
        py[size_t(i)] = add16(origin_.y, xy[2 * i + 1]);
        y0 = std::min(y0, py[size_t(i)]);
        y1 = std::max(y1, py[size_t(i)]);
    }
    // Rows run from the topmost vertex up to, but not including, the lowest, clipped to the
    // canvas. Columns are not clipped here; plot() rejects those outside.
    y0 = std::max(y0, 0);
    y1 = std::min(y1, canvas_->height());
    struct Cross { double x; int dir; };
    std::vector<Cross> xs;
    for (int32_t y = y0; y < y1; ++y) {
        const double cy = y + 0.5;
        xs.clear();
        for (int32_t i = 0; i < n; ++i) {
            const int32_t j = (i + 1) % n;
            const double ya = py[size_t(i)], yb = py[size_t(j)];
            // Vertices are whole numbers and cy ends in .5, so no vertex lies on the sampling
            // line. Horizontal edges always land here, which keeps yb - ya below from being zero.
            if ((ya <= cy) == (yb <= cy)) continue;  // the edge does not cross this row's centre
            const double t = (cy - ya) / (yb - ya);
            xs.push_back({px[size_t(i)] + t * (px[size_t(j)] - px[size_t(i)]), yb > ya ? 1 : -1});
        }
        // Spans are taken between neighbouring crossings, so these must run left to right. For the
        // triangle (0,0), (4,0), (0,4), row 0 crosses at x = 0 and x = 3.5, which fills pixels 0
        // to 2; pixel 3 has its centre exactly on 3.5 and stays out.
        std::sort(xs.begin(), xs.end(), [](const Cross& a, const Cross& b) { return a.x < b.x; });
        int winding = 0;
        for (size_t k = 0; k + 1 < xs.size(); ++k) {
            winding += xs[k].dir;
            // Zero winding means the span lies outside. Either direction counts as inside, so
            // clockwise and anticlockwise outlines fill the same.
            if (winding == 0) continue;
            // Pixels whose centre lies in [xs[k], xs[k+1]).
            for (int32_t x = int32_t(std::ceil(xs[k].x - 0.5)); x + 0.5 < xs[k + 1].x; ++x) plot(x, y, color);
        }
    }
}

void JXTestGraphics::fillRect(JXRect r, int32_t pen) {
    Call& c = record(FillRect);
    c.r = r;
    c.pen = pen;
    // The pen's colour is logged beside its number, so a test can compare fills by colour
    // whichever form was used.
    jxPenRGB(pen, &c.red, &c.green, &c.blue);
    paint(r, jxPenColor(pen));
}

void JXTestGraphics::fillRectRGB(JXRect r, int32_t red, int32_t green, int32_t blue) {
    Call& c = record(FillRectRGB);
    c.r = r;
    c.red = red, c.green = green, c.blue = blue;
    paint(r, argb(255, red, green, blue));
}

void JXTestGraphics::fillRectRGBA(JXRect r, int32_t red, int32_t green, int32_t blue, int32_t alpha) {
    Call& c = record(FillRectRGBA);
    c.r = r;
    c.red = red, c.green = green, c.blue = blue, c.alpha = alpha;
    paint(r, argb(alpha, red, green, blue));
}

void JXTestGraphics::drawRect(JXRect r, int32_t lineWidth, int32_t pen) {
    Call& c = record(DrawRect);
    c.r = r, c.n = lineWidth, c.pen = pen;
    // The entry is complete before `this` is handed over: any call the helper makes back into this
    // object may grow calls and leave c dangling.
    jxGfxDrawRect(this, r, lineWidth, false, pen, 0, 0, 0);
}

void JXTestGraphics::drawRectRGB(JXRect r, int32_t lineWidth, int32_t red, int32_t green, int32_t blue) {
    Call& c = record(DrawRectRGB);
    c.r = r, c.n = lineWidth, c.red = red, c.green = green, c.blue = blue;
    jxGfxDrawRect(this, r, lineWidth, true, 0, red, green, blue);
}

void JXTestGraphics::clearRect(JXRect r) {
    Call& c = record(ClearRect);
    c.r = r;
    c.alpha = 0;
    if (!canvas_) return;
    const int32_t x0 = add16(origin_.x, r.x), y0 = add16(origin_.y, r.y);
    const int32_t xa = std::max(x0, 0), xb = std::min(x0 + r.w, canvas_->width());
    const int32_t ya = std::max(y0, 0), yb = std::min(y0 + r.h, canvas_->height());
    // Writes zero directly instead of using plot(), because over() treats a source with zero alpha
    // as nothing to draw and would leave the old pixel in place.
    for (int32_t y = ya; y < yb; ++y)
        for (int32_t x = xa; x < xb; ++x) canvas_->setPixelRaw(x, y, 0);
}

void JXTestGraphics::drawPixels(const uint8_t* data, int32_t w, int32_t h, int32_t format, JXRect src,
                                JXRect dst, int32_t alpha) {
    Call& c = record(DrawPixels);
    c.r = dst, c.src = src, c.alpha = alpha, c.n = format;
    c.values = {w, h};
    // Clip the source to the buffer; nothing to draw for empty parts or alpha <= 0.
    int32_t sx = src.x, sy = src.y, sw = src.w, sh = src.h;
    // Cutting a negative start moves it to 0 and shortens the size: x = -2 with width 10 becomes 0
    // with width 8. dst is not shortened, so what remains is stretched over the whole of it.
    if (sx < 0) { sw += sx; sx = 0; }
    if (sy < 0) { sh += sy; sy = 0; }
    // A source starting beyond the buffer gets a zero or negative size here, which the test below
    // turns away.
    if (sx + sw > w) sw = w - sx;
    if (sy + sh > h) sh = h - sy;
    if (!data || sw < 1 || sh < 1 || dst.w < 1 || dst.h < 1 || alpha <= 0 || !canvas_) return;
    // The log keeps the alpha as passed; the clamp affects the pixels alone.
    if (alpha > 255) alpha = 255;
    const int32_t x0 = add16(origin_.x, dst.x), y0 = add16(origin_.y, dst.y);
    // Only destination pixels on the canvas are visited.
    const int32_t ja = std::max(0, -y0), jb = std::min<int32_t>(dst.h, canvas_->height() - y0);
    const int32_t ia = std::max(0, -x0), ib = std::min<int32_t>(dst.w, canvas_->width() - x0);
    for (int32_t j = ja; j < jb; ++j) {
        for (int32_t i = ia; i < ib; ++i) {
            // i and j count from the true corner of dst even when the canvas cuts it, so clipping
            // does not shift the image. Two source columns over four destination ones give 0, 0,
            // 1, 1. As i < dst.w, the result stays below sx + sw.
            int32_t px = sx + i * sw / dst.w, py = sy + j * sh / dst.h;  // nearest neighbour
            uint32_t v;
            // JXPIX_ARGB32 is read as whole 32-bit words; any other format is read as four bytes
            // in the order red, green, blue, alpha. Rows are w pixels apart in both cases.
            if (format == JXPIX_ARGB32) {
                v = reinterpret_cast<const uint32_t*>(data)[px + py * w];
            } else {
                const uint8_t* p = data + 4 * (px + py * w);
                v = argb(p[3], p[0], p[1], p[2]);
            }
            // The pixel's own alpha is scaled by the call's: 128 with 128 gives 64.
            uint32_t a = (v >> 24) * uint32_t(alpha) / 255;
            v = (v & 0xFFFFFFu) | a << 24;
            int32_t x = x0 + i, y = y0 + j;
            if (canvas_->inBounds(x, y)) canvas_->setPixelRaw(x, y, over(canvas_->pixelRaw(x, y), v));
        }
    }
}

void JXTestGraphics::drawTheme(const char* slice, JXRect r) {
    Call& c = record(DrawTheme);
    c.r = r;
    c.text = slice ? slice : "";
    // Leaves a second entry in the log, a FillRect with pen 8 after the DrawTheme. c must not be
    // used after this line.
    fillRect(r, 8);  // no theme art: light grey
}

// Text is logged, not rasterised, and its rectangle carries the position with zero size. A null
// string is stored as "", since std::string cannot be built from null.
void JXTestGraphics::drawText(const char* s, int16_t x, int16_t y, int32_t pen, int32_t size) {
    Call& c = record(DrawText);
    c.r = JXRect{x, y, 0, 0};
    c.pen = pen, c.size = size;
    c.text = s ? s : "";
}

void JXTestGraphics::drawTextRGBA(const char* s, int16_t x, int16_t y, int32_t red, int32_t green,
                                  int32_t blue, int32_t alpha, int32_t size) {
    Call& c = record(DrawTextRGBA);
    c.r = JXRect{x, y, 0, 0};
    c.red = red, c.green = green, c.blue = blue, c.alpha = alpha, c.size = size;
    c.text = s ? s : "";
}

void JXTestGraphics::drawTextFont(const char* s, int16_t x, int16_t y, int32_t pen, const char* family,
                                  int32_t size, bool bold, bool italic) {
    Call& c = record(DrawTextFont);
    c.r = JXRect{x, y, 0, 0};
    c.pen = pen, c.size = size;
    c.text = s ? s : "";
    // Holds weight and italic in the same slots as drawTextFontRGBA, with bold as 700 and regular
    // as 400.
    c.values = {bold ? 700 : 400, italic ? 1 : 0};
}

void JXTestGraphics::drawTextFontRGBA(const char* s, int16_t x, int16_t y, const char* family, int32_t size,
                                      int32_t weight, bool italic, int32_t red, int32_t green, int32_t blue,
                                      int32_t alpha) {
    Call& c = record(DrawTextFontRGBA);
    c.r = JXRect{x, y, 0, 0};
    c.size = size;
    c.red = red, c.green = green, c.blue = blue, c.alpha = alpha;
    c.text = s ? s : "";
    c.family = family ? family : "";
    // A weight below 1 is logged as 400, so the entry does not show the number that was passed.
    c.values = {weight < 1 ? 400 : weight, italic ? 1 : 0};
}

void JXTestGraphics::fillTriangle(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                                  int32_t pen) {
    Call& c = record(FillTriangle);
    c.pen = pen;
    c.values = {x0, y0, x1, y1, x2, y2};
    const int16_t xy[6] = {x0, y0, x1, y1, x2, y2};
    rasterPolygon(xy, 3, jxPenColor(pen));
}

void JXTestGraphics::fillCircle(int16_t cx, int16_t cy, int16_t r, int32_t pen) {
    Call& c = record(FillCircle);
    c.pen = pen;
    c.r = JXRect{static_cast<int16_t>(cx - r), static_cast<int16_t>(cy - r), static_cast<int16_t>(2 * r),
                 static_cast<int16_t>(2 * r)};
    c.values = {cx, cy, r};
    const int32_t ox = add16(origin_.x, cx), oy = add16(origin_.y, cy);
    // Tests pixel centres against the radius, in window coordinates. With r = 1 the four pixels
    // around the centre are each 0.5 away squared, so a 2 by 2 block is filled; a radius of 0 or
    // less paints nothing.
    for (int32_t y = oy - r; y < oy + r; ++y)
        for (int32_t x = ox - r; x < ox + r; ++x) {
            const double dx = x + 0.5 - ox, dy = y + 0.5 - oy;
            if (dx * dx + dy * dy <= double(r) * r) plot(x, y, jxPenColor(pen));
        }
}

// Questions are logged like drawing calls, so they count when a test looks at the size or order of
// calls.
bool JXTestGraphics::hasThemeArt() {
    record(HasThemeArt);
    return false;
}

void JXTestGraphics::drawLine(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int32_t pen) {
    Call& c = record(DrawLine);
    c.pen = pen;
    c.values = {x0, y0, x1, y1};
    // The contract's one-pixel band, run by run (without recording the runs as fills).
    struct Ctx {
        JXTestGraphics* g;
        uint32_t color;
    } ctx{this, jxPenColor(pen)};
    // The origin is added to both ends beforehand, so the runs arrive in window coordinates and go
    // straight to plot(). The callback captures nothing; the object and colour reach it through
    // ctx.
    jxGfxLineRuns(add16(origin_.x, x0), add16(origin_.y, y0), add16(origin_.x, x1), add16(origin_.y, y1),
                  [](void* p, int32_t x, int32_t y, int32_t w, int32_t h) {
                      auto* c = static_cast<Ctx*>(p);
                      for (int32_t j = y; j < y + h; ++j)
                          for (int32_t i = x; i < x + w; ++i) c->g->plot(i, j, c->color);
                  },
                  &ctx);
}

// Completes the newest entry, so record() must have been called just before with nothing logged in
// between. The cap equals rasterPolygon's default limit, so the logged points are the ones filled.
void JXTestGraphics::recordPolygon(Op op, const int16_t* xy, int32_t n) {
    Call& c = calls.back();
    (void)op;
    if (n > kMaxPolygonPoints) n = kMaxPolygonPoints;
    // Fewer than three points are logged as a count of 0 with no values. A null xy with a larger n
    // keeps its count but also has no values.
    c.n = n < 3 ? 0 : n;
    if (!xy || n < 3) return;
    c.values.assign(xy, xy + 2 * n);
}

void JXTestGraphics::fillPolygon(const int16_t* xy, int32_t n, int32_t pen) {
    record(FillPolygon).pen = pen;
    recordPolygon(FillPolygon, xy, n);
    rasterPolygon(xy, n, jxPenColor(pen));
}

void JXTestGraphics::fillPolygonRGB(const int16_t* xy, int32_t n, int32_t red, int32_t green, int32_t blue) {
    Call& c = record(FillPolygonRGB);
    c.red = red, c.green = green, c.blue = blue;
    recordPolygon(FillPolygonRGB, xy, n);
    rasterPolygon(xy, n, argb(255, red, green, blue));
}

void JXTestGraphics::fillPolygonRGBA(const int16_t* xy, int32_t n, int32_t red, int32_t green, int32_t blue,
                                     int32_t alpha) {
    Call& c = record(FillPolygonRGBA);
    c.red = red, c.green = green, c.blue = blue, c.alpha = alpha;
    recordPolygon(FillPolygonRGBA, xy, n);
    rasterPolygon(xy, n, argb(alpha, red, green, blue));
}

void JXTestGraphics::fillOutline(const int16_t* xy, int32_t n, int32_t pen) {
    Call& c = record(FillOutline);
    c.pen = pen;
    // No cap applies here: the log takes the full outline and INT32_MAX lifts the raster limit
    // too. A null or too short outline is logged as 0 and paints nothing.
    c.n = n < 3 || !xy ? 0 : n;
    if (c.n) c.values.assign(xy, xy + 2 * n);
    rasterPolygon(xy, n, jxPenColor(pen), INT32_MAX);
}

void JXTestGraphics::fillOutlineRGBA(const int16_t* xy, int32_t n, int32_t red, int32_t green, int32_t blue,
                                     int32_t alpha) {
    Call& c = record(FillOutlineRGBA);
    c.red = red, c.green = green, c.blue = blue, c.alpha = alpha;
    c.n = n < 3 || !xy ? 0 : n;
    if (c.n) c.values.assign(xy, xy + 2 * n);
    rasterPolygon(xy, n, argb(alpha, red, green, blue), INT32_MAX);
}

// The answer comes from a public flag that a test can change between calls; the question is logged
// whichever way it goes.
bool JXTestGraphics::blendsAlpha() {
    record(BlendsAlpha);
    return blends;
}

bool JXTestGraphics::strokesNatively() {
    record(StrokesNatively);
    return strokes;
}

bool JXTestGraphics::dashesNatively() {
    record(DashesNatively);
    return dashes;
}

// Also works on the newest entry, so it must follow record() directly. n is kept as passed even
// when ops is null, and size is reused for the number of dash entries.
void JXTestGraphics::recordStroke(Op op, const int32_t* ops, int32_t n, int32_t ndash) {
    Call& c = calls.back();
    (void)op;
    c.n = n;
    c.size = ndash;
    if (ops && n > 0) c.values.assign(ops, ops + n);
}

// Logs the pen, the op words and the two counts. Width, caps, join, dash lengths and phase are not
// kept, so a test cannot check them from the log.
void JXTestGraphics::strokeNative(int32_t* ops, int32_t n, double width, int32_t startCap, int32_t endCap,
                                  int32_t join, const int32_t* dash, int32_t ndash, int32_t phase, int32_t pen) {
    record(StrokeNative).pen = pen;
    recordStroke(StrokeNative, ops, n, ndash);
}

void JXTestGraphics::strokeNativeRGB(int32_t* ops, int32_t n, double width, int32_t startCap, int32_t endCap,
                                     int32_t join, const int32_t* dash, int32_t ndash, int32_t phase,
                                     int32_t red, int32_t green, int32_t blue) {
    Call& c = record(StrokeNativeRGB);
    c.red = red, c.green = green, c.blue = blue;
    recordStroke(StrokeNativeRGB, ops, n, ndash);
}

void JXTestGraphics::strokeNativeRGBA(int32_t* ops, int32_t n, double width, int32_t startCap, int32_t endCap,
                                      int32_t join, const int32_t* dash, int32_t ndash, int32_t phase,
                                      int32_t red, int32_t green, int32_t blue, int32_t alpha) {
    Call& c = record(StrokeNativeRGBA);
    c.red = red, c.green = green, c.blue = blue, c.alpha = alpha;
    recordStroke(StrokeNativeRGBA, ops, n, ndash);
}
