// Sections: state and helpers · own operations · rectangles · text · shapes
// and lines · whole outlines · pixels · native strokes · exported text output.
#include "drivers/win32/JXGdiGraphics.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "drivers/win32/JXWin32Driver.h"
#include "drivers/win32/W32Wide.h"
#include "foundation/String.h"
#include "toolkit/core/JXStr.h"

JX_DEFINE_CLASS(JXGdiGraphics, JXGraphics)

// ---- state and helpers ------------------------------------------------------------------------
// Entry points for drawPixels, looked up once per process.
using W32CreateDIBSectionFn = HBITMAP(WINAPI*)(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD);
using W32AlphaBlendFn = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);
JX_API W32CreateDIBSectionFn gGdiCreateDIBSection = nullptr;
JX_API W32AlphaBlendFn gGdiAlphaBlend = nullptr;
JX_API int32_t gGdiPixTried = 0;

namespace {
// The blending entry points, looked up on first use; false when missing.
bool gdiPixelFns() {
    if (!gGdiPixTried) {
        gGdiPixTried = 1;
        gGdiCreateDIBSection = w32SystemFn<W32CreateDIBSectionFn>("gdi32.dll", "CreateDIBSection");
        gGdiAlphaBlend = w32SystemFn<W32AlphaBlendFn>("gdi32.dll", "GdiAlphaBlend");
    }
    return gGdiCreateDIBSection && gGdiAlphaBlend;
}
inline int16_t t16(int32_t v) { return static_cast<int16_t>(v); }
inline uint32_t rgbRef(int32_t red, int32_t green, int32_t blue) {
    // Channels are not clamped: a value above 255 carries into the next one.
    return static_cast<uint32_t>(red) + (static_cast<uint32_t>(green) << 8) + (static_cast<uint32_t>(blue) << 16);
}
}  // namespace

void JXGdiGraphics::init() {
    hdc_ = nullptr;
    origin_ = JXRect{};
}

Ref<String> JXGdiGraphics::description() const {
    const uint16_t fields[2] = {static_cast<uint16_t>(origin_.x), static_cast<uint16_t>(origin_.y)};
    return String::_classDescribe("JXGdiGraphics", fields, 2, 3);
}

RECT JXGdiGraphics::shifted(JXRect r) const {
    const int16_t x = t16(r.x + origin_.x), y = t16(r.y + origin_.y);
    return RECT{x, y, t16(x + r.w), t16(y + r.h)};
}

// ---- own operations -----------------------------------------------------------------------------
void JXGdiGraphics::bind(HDC dc, JXRect abs) {
    hdc_ = dc;
    origin_ = abs;
}

uint32_t JXGdiGraphics::penColor(int32_t pen) {
    const uint32_t c = jxPenColor(pen);  // 0xFFRRGGBB
    return (c >> 16 & 0xFF) | (c & 0xFF00) | (c & 0xFF) << 16;
}

// ---- rectangles ------------------------------------------------------------------------------------
// FillRect fills a rectangle given with its corners swapped as well: an
// empty one must stop here.
void JXGdiGraphics::fillRect(JXRect r, int32_t pen) {
    if (r.w < 1 || r.h < 1) return;
    RECT rc = shifted(r);
    HBRUSH b = CreateSolidBrush(penColor(pen));
    FillRect(hdc_, &rc, b);
    DeleteObject(b);
}

void JXGdiGraphics::fillRectRGB(JXRect r, int32_t red, int32_t green, int32_t blue) {
    if (r.w < 1 || r.h < 1) return;
    RECT rc = shifted(r);
    HBRUSH b = CreateSolidBrush(rgbRef(red, green, blue));
    FillRect(hdc_, &rc, b);
    DeleteObject(b);
}

// GDI's own fills do not blend: a translucent fill goes through blendFill.
void JXGdiGraphics::fillRectRGBA(JXRect r, int32_t red, int32_t green, int32_t blue, int32_t alpha) {
    if (alpha >= 255) {
        fillRectRGB(r, red, green, blue);
        return;
    }
    const RECT rc = shifted(r);
    blendFill(rc, nullptr, 0, rgbRef(red, green, blue), alpha);
}

// The shape is drawn opaquely into a mask of its box (cut to the clip box),
// which becomes premultiplied pixels of the colour at alpha where the mask
// was painted and transparent elsewhere, blended in one AlphaBlend. Without
// a polygon the whole box is the shape.
void JXGdiGraphics::blendFill(RECT box, const POINT* pts, int32_t n, uint32_t colorref, int32_t alpha) {
    if (!hdc_ || alpha <= 0 || !gdiPixelFns()) return;
    RECT clip{};
    if (GetClipBox(hdc_, &clip) == ERROR || !IntersectRect(&box, &box, &clip)) return;
    const int32_t w = box.right - box.left, h = box.bottom - box.top;
    if (w < 1 || h < 1) return;
    void* bits = nullptr;
    HBITMAP dib = w32NewDib(hdc_, w, h, &bits);
    if (!dib) return;
    auto* px = static_cast<uint32_t*>(bits);
    const size_t count = size_t(w) * size_t(h);
    HDC mem = CreateCompatibleDC(hdc_);
    HGDIOBJ oldBitmap = SelectObject(mem, dib);
    if (pts) {
        std::fill(px, px + count, 0u);
        POINT small[kMaxPolygonPoints];
        std::vector<POINT> big;
        POINT* local = small;
        if (n > kMaxPolygonPoints) {
            big.resize(size_t(n));
            local = big.data();
        }
        for (int32_t k = 0; k < n; ++k) local[k] = POINT{pts[k].x - box.left, pts[k].y - box.top};
        HGDIOBJ oldBrush = SelectObject(mem, GetStockObject(WHITE_BRUSH));
        HGDIOBJ oldPen = SelectObject(mem, GetStockObject(NULL_PEN));
        SetPolyFillMode(mem, WINDING);
        Polygon(mem, local, n);
        SelectObject(mem, oldPen);
        SelectObject(mem, oldBrush);
        GdiFlush();
    }
    const uint32_t a = uint32_t(alpha), r = colorref & 0xFF, g = colorref >> 8 & 0xFF, b = colorref >> 16 & 0xFF;
    const uint32_t paint = a << 24 | ((r * a + 127) / 255) << 16 | ((g * a + 127) / 255) << 8 | ((b * a + 127) / 255);
    for (size_t i = 0; i < count; ++i) px[i] = !pts || (px[i] & 0xFFFFFF) ? paint : 0u;
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    gGdiAlphaBlend(hdc_, box.left, box.top, w, h, mem, 0, 0, w, h, bf);
    SelectObject(mem, oldBitmap);
    DeleteObject(dib);
    DeleteDC(mem);
}

void JXGdiGraphics::drawRect(JXRect r, int32_t lineWidth, int32_t pen) {
    jxGfxDrawRect(this, r, lineWidth, false, pen, 0, 0, 0);
}

void JXGdiGraphics::drawRectRGB(JXRect r, int32_t lineWidth, int32_t red, int32_t green, int32_t blue) {
    jxGfxDrawRect(this, r, lineWidth, true, 0, red, green, blue);
}

void JXGdiGraphics::clearRect(JXRect r) {
    if (r.w < 1 || r.h < 1) return;
    RECT rc = shifted(r);
    FillRect(hdc_, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

void JXGdiGraphics::drawTheme(const char* slice, JXRect r) { fillRect(r, 8); }

bool JXGdiGraphics::hasThemeArt() { return false; }
bool JXGdiGraphics::blendsAlpha() { return false; }
bool JXGdiGraphics::strokesNatively() { return true; }
bool JXGdiGraphics::dashesNatively() { return false; }

// ---- text ---------------------------------------------------------------------------------------------
void JXGdiGraphics::textCore(const char* s, int32_t x, int32_t y, uint32_t colorref, int32_t size) {
    if (!s) return;
    SetBkMode(hdc_, TRANSPARENT);
    SetTextColor(hdc_, colorref);
    HFONT font = nullptr, old = nullptr;
    if (size > 0) {
        font = CreateFontA(-size, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, "Segoe UI");
        old = static_cast<HFONT>(SelectObject(hdc_, font));
    }
    wchar_t buf[256];
    int32_t n = 0;
    Ref<ByteBuffer> repaired;  // text that is not UTF-8 is drawn with U+FFFD, as on every driver
    wchar_t* w = w32Wide(JXStr::drawable(s, &repaired), -1, buf, 256, &n);
    if (w) TextOutW(hdc_, t16(origin_.x + x), t16(origin_.y + y), w, n);
    w32WideDone(w, buf);
    if (font) {
        SelectObject(hdc_, old);
        DeleteObject(font);
    }
}

void JXGdiGraphics::textInFont(const char* s, int32_t x, int32_t y, uint32_t colorref, const char* family,
                               int32_t size, int32_t weight, bool italic) {
    if (!s) return;
    SetBkMode(hdc_, TRANSPARENT);
    SetTextColor(hdc_, colorref);
    HFONT font = CreateFontA(-(size <= 0 ? 12 : size), 0, 0, 0, weight, italic ? 1 : 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                             DEFAULT_QUALITY, 0, family ? family : "");
    HGDIOBJ old = SelectObject(hdc_, font);
    wchar_t buf[256];
    int32_t n = 0;
    Ref<ByteBuffer> repaired;  // text that is not UTF-8 is drawn with U+FFFD, as on every driver
    wchar_t* w = w32Wide(JXStr::drawable(s, &repaired), -1, buf, 256, &n);
    if (w) TextOutW(hdc_, t16(origin_.x + x), t16(origin_.y + y), w, n);
    w32WideDone(w, buf);
    SelectObject(hdc_, old);
    DeleteObject(font);
}

void JXGdiGraphics::drawText(const char* s, int16_t x, int16_t y, int32_t pen, int32_t size) {
    textCore(s, x, y, penColor(pen), size);
}

void JXGdiGraphics::drawTextRGBA(const char* s, int16_t x, int16_t y, int32_t red, int32_t green, int32_t blue,
                                 int32_t alpha, int32_t size) {
    textCore(s, x, y, rgbRef(red, green, blue), size);
}

void JXGdiGraphics::drawTextFont(const char* s, int16_t x, int16_t y, int32_t pen, const char* family, int32_t size,
                                 bool bold, bool italic) {
    textInFont(s, x, y, penColor(pen), family, size, bold ? 700 : 400, italic);
}

void JXGdiGraphics::drawTextFontRGBA(const char* s, int16_t x, int16_t y, const char* family, int32_t size,
                                     int32_t weight, bool italic, int32_t red, int32_t green, int32_t blue,
                                     int32_t alpha) {
    textInFont(s, x, y, rgbRef(red, green, blue), family, size, weight <= 0 ? 400 : weight, italic);
}

// ---- shapes and lines ----------------------------------------------------------------------------------
// A filled polygon without an outline, as every other fill.
void JXGdiGraphics::fillTriangle(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                                 int32_t pen) {
    const int16_t xy[6] = {x0, y0, x1, y1, x2, y2};
    fillPoly(xy, 3, penColor(pen));
}

// A disc: Ellipse without an outline fills the ellipse inscribed in its box.
void JXGdiGraphics::fillCircle(int16_t cx, int16_t cy, int16_t r, int32_t pen) {
    if (r < 1 || !hdc_) return;
    const int32_t x = t16(cx + origin_.x), y = t16(cy + origin_.y);
    HBRUSH b = CreateSolidBrush(penColor(pen));
    HGDIOBJ oldBrush = SelectObject(hdc_, b);
    HGDIOBJ oldPen = SelectObject(hdc_, GetStockObject(NULL_PEN));
    Ellipse(hdc_, x - r, y - r, x + r, y + r);
    SelectObject(hdc_, oldPen);
    SelectObject(hdc_, oldBrush);
    DeleteObject(b);
}

// A one-pixel band, as runs of fillRect (which adds the origin).
void JXGdiGraphics::drawLine(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int32_t pen) {
    jxGfxDrawLine(this, x0, y0, x1, y1, pen);
}

// GDI fills a polygon by the DC's fill mode, ALTERNATE (even-odd) unless
// told: the contract's rule is non-zero, so WINDING is set for the fill and
// the DC's own mode put back.
void JXGdiGraphics::fillRing(const int16_t* xy, int32_t n, uint32_t colorref, int32_t alpha) {
    if (!xy || n < 3 || alpha <= 0) return;
    POINT small[kMaxPolygonPoints];
    std::vector<POINT> big;
    POINT* p = small;
    if (n > kMaxPolygonPoints) {
        big.resize(size_t(n));
        p = big.data();
    }
    RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32_t k = 0; k < n; ++k) {
        p[k] = POINT{t16(xy[2 * k] + origin_.x), t16(xy[2 * k + 1] + origin_.y)};
        box.left = std::min<LONG>(box.left, p[k].x);
        box.top = std::min<LONG>(box.top, p[k].y);
        box.right = std::max<LONG>(box.right, p[k].x + 1);
        box.bottom = std::max<LONG>(box.bottom, p[k].y + 1);
    }
    if (alpha < 255) {
        blendFill(box, p, n, colorref, alpha);
        return;
    }
    HBRUSH b = CreateSolidBrush(colorref);
    HGDIOBJ oldBrush = SelectObject(hdc_, b);
    HGDIOBJ oldPen = SelectObject(hdc_, GetStockObject(NULL_PEN));
    const int oldMode = SetPolyFillMode(hdc_, WINDING);
    Polygon(hdc_, p, n);
    if (oldMode) SetPolyFillMode(hdc_, oldMode);
    SelectObject(hdc_, oldPen);
    SelectObject(hdc_, oldBrush);
    DeleteObject(b);
}

void JXGdiGraphics::fillPoly(const int16_t* xy, int32_t n, uint32_t colorref) {
    fillRing(xy, n < kMaxPolygonPoints ? n : kMaxPolygonPoints, colorref, 255);
}

void JXGdiGraphics::fillPolygon(const int16_t* xy, int32_t n, int32_t pen) { fillPoly(xy, n, penColor(pen)); }

void JXGdiGraphics::fillPolygonRGB(const int16_t* xy, int32_t n, int32_t red, int32_t green, int32_t blue) {
    fillPoly(xy, n, rgbRef(red, green, blue));
}

void JXGdiGraphics::fillPolygonRGBA(const int16_t* xy, int32_t n, int32_t red, int32_t green, int32_t blue,
                                    int32_t alpha) {
    if (alpha >= 255) {
        fillPolygonRGB(xy, n, red, green, blue);
        return;
    }
    fillRing(xy, n < kMaxPolygonPoints ? n : kMaxPolygonPoints, rgbRef(red, green, blue), alpha);
}

// ---- whole outlines ----------------------------------------------------------------------------------------
// GDI's Polygon takes any number of points: the whole outline in one fill.
void JXGdiGraphics::fillOutline(const int16_t* xy, int32_t n, int32_t pen) { fillRing(xy, n, penColor(pen), 255); }

void JXGdiGraphics::fillOutlineRGBA(const int16_t* xy, int32_t n, int32_t red, int32_t green, int32_t blue,
                                    int32_t alpha) {
    fillRing(xy, n, rgbRef(red, green, blue), alpha);
}

// ---- pixels -----------------------------------------------------------------------------------------------
// Only the part of the source inside the DC's clip is copied, averaged down
// by whole factors when it is drawn smaller: a paint costs memory for what it
// shows, not for the whole image.
void JXGdiGraphics::drawPixels(const uint8_t* data, int32_t w, int32_t h, int32_t format, JXRect src, JXRect dst,
                               int32_t alpha) {
    if (!hdc_ || !data || alpha < 1 || dst.w < 1 || dst.h < 1 || w < 1 || h < 1 || !gdiPixelFns()) return;
    // Source clip: a negative start moves to 0; the copy never reads past the
    // image on either side.
    const int32_t sx = src.x > 0 ? src.x : 0, sy = src.y > 0 ? src.y : 0;
    if (sx >= w || sy >= h) return;
    const int32_t cw = sx + src.w > w ? w - sx : src.w;
    const int32_t ch = sy + src.h > h ? h - sy : src.h;
    if (cw < 1 || ch < 1) return;
    // The destination in device units, and the part of it the clip lets show.
    const int64_t ox = int64_t(origin_.x) + dst.x, oy = int64_t(origin_.y) + dst.y;
    RECT clip{};
    int64_t vx0 = ox, vy0 = oy, vx1 = ox + dst.w, vy1 = oy + dst.h;
    const int clipKind = GetClipBox(hdc_, &clip);
    if (clipKind == NULLREGION) return;
    if (clipKind != ERROR) {
        vx0 = std::max<int64_t>(vx0, clip.left), vy0 = std::max<int64_t>(vy0, clip.top);
        vx1 = std::min<int64_t>(vx1, clip.right), vy1 = std::min<int64_t>(vy1, clip.bottom);
    }
    if (vx1 <= vx0 || vy1 <= vy0) return;
    // Source columns [x0, x1) and rows [y0, y1) cover it, a pixel of margin
    // round them; k source pixels become one when the image is drawn at 1/k
    // or less. Starts on multiples of k keep the averaged pixels steady.
    const double perX = double(cw) / dst.w, perY = double(ch) / dst.h;
    const int32_t kx = perX >= 2 ? int32_t(perX) : 1, ky = perY >= 2 ? int32_t(perY) : 1;
    auto clampTo = [](double v, int32_t hi) { return int32_t(std::clamp(v, 0.0, double(hi))); };
    int32_t x0 = clampTo(std::floor(double(vx0 - ox) * perX) - kx, cw);
    int32_t y0 = clampTo(std::floor(double(vy0 - oy) * perY) - ky, ch);
    const int32_t x1 = clampTo(std::ceil(double(vx1 - ox) * perX) + kx, cw);
    const int32_t y1 = clampTo(std::ceil(double(vy1 - oy) * perY) + ky, ch);
    x0 -= x0 % kx;
    y0 -= y0 % ky;
    if (x1 <= x0 || y1 <= y0) return;
    const int32_t pw = (x1 - x0 + kx - 1) / kx, ph = (y1 - y0 + ky - 1) / ky;
    void* bits = nullptr;
    HBITMAP dib = w32NewDib(hdc_, pw, ph, &bits);
    if (!dib) return;
    auto* out = static_cast<uint8_t*>(bits);
    for (int32_t i = 0; i < ph; ++i) {
        const int32_t r0 = y0 + i * ky, r1 = std::min(r0 + ky, y1);
        for (int32_t j = 0; j < pw; ++j) {
            const int32_t c0 = x0 + j * kx, c1 = std::min(c0 + kx, x1);
            uint64_t sum[4] = {0, 0, 0, 0};  // premultiplied b, g, r, and a
            for (int32_t r = r0; r < r1; ++r) {
                const uint8_t* p = data + (size_t(sy + r) * size_t(w) + size_t(sx + c0)) * 4;
                for (int32_t c = c0; c < c1; ++c, p += 4) {
                    uint32_t red, g, b, a = p[3];
                    if (format == JXPIX_ARGB32) b = p[0], g = p[1], red = p[2];
                    else red = p[0], g = p[1], b = p[2];
                    sum[0] += (b * a + 127) / 255;
                    sum[1] += (g * a + 127) / 255;
                    sum[2] += (red * a + 127) / 255;
                    sum[3] += a;
                }
            }
            const uint64_t n = uint64_t(r1 - r0) * uint64_t(c1 - c0), half = n / 2;
            uint8_t* q = out + (size_t(i) * size_t(pw) + size_t(j)) * 4;
            for (int c = 0; c < 4; ++c) q[c] = static_cast<uint8_t>((sum[c] + half) / n);
        }
    }
    // Where the copied part lands: its edges in destination units.
    const int32_t dx0 = int32_t(ox + std::llround(x0 / perX)), dy0 = int32_t(oy + std::llround(y0 / perY));
    // (A last box cut short by the image's edge ends at the image's edge.)
    const int32_t dx1 = int32_t(std::min<int64_t>(ox + std::llround((x0 + int64_t(pw) * kx) / perX), ox + dst.w));
    const int32_t dy1 = int32_t(std::min<int64_t>(oy + std::llround((y0 + int64_t(ph) * ky) / perY), oy + dst.h));
    HDC mem = CreateCompatibleDC(hdc_);
    HGDIOBJ old = SelectObject(mem, dib);
    BLENDFUNCTION bf{AC_SRC_OVER, 0, static_cast<BYTE>(alpha > 255 ? 255 : alpha), AC_SRC_ALPHA};
    if (dx1 > dx0 && dy1 > dy0)
        gGdiAlphaBlend(hdc_, t16(dx0), t16(dy0), dx1 - dx0, dy1 - dy0, mem, 0, 0, pw, ph, bf);
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
}

// ---- native strokes ------------------------------------------------------------------------------------------
void JXGdiGraphics::strokeOps(const int32_t* ops, int32_t n, double widthFx, int32_t startCap, int32_t endCap,
                              int32_t join, uint32_t colorref) {
    if (!ops || n < 1 || !hdc_) return;
    const double wr = std::floor(widthFx + 0.5);
    const int32_t width = (wr >= 0 && wr < 2147483647.0) ? static_cast<int32_t>(wr) : 0;
    if (width < 1) return;
    // GDI pens carry one cap for both ends: the larger one decides.
    const int32_t cap = startCap > endCap ? startCap : endCap;
    const DWORD capStyle = cap == JXCAP_ROUND ? PS_ENDCAP_ROUND : cap == JXCAP_SQUARE ? PS_ENDCAP_SQUARE : PS_ENDCAP_FLAT;
    const DWORD joinStyle = join == JXJOIN_MITER ? PS_JOIN_MITER : join == JXJOIN_BEVEL ? PS_JOIN_BEVEL : PS_JOIN_ROUND;
    LOGBRUSH lb{BS_SOLID, colorref, 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | capStyle | joinStyle, static_cast<DWORD>(width), &lb, 0, nullptr);
    if (!pen) return;
    HGDIOBJ old = SelectObject(hdc_, pen);
    const int32_t ox = origin_.x, oy = origin_.y;
    // The stream goes into one GDI path stroked at once: lines drawn one by
    // one with LineTo are each a separate wide line with its own ends, which
    // leaves gaps between them at the turns and at a closing point; in a path
    // the pen joins every turn and CloseFigure joins the end to the start.
    BeginPath(hdc_);
    bool open = false;
    POINT start{0, 0};
    int32_t k = 0;
    while (k < n) {
        const int32_t op = ops[k];
        if (op == JXSTROKE_MOVE || op == JXSTROKE_LINE) {
            if (k + 3 > n) break;
            POINT p{ops[k + 1] + ox, ops[k + 2] + oy};
            if (op == JXSTROKE_LINE && open) {
                LineTo(hdc_, p.x, p.y);
            } else {
                MoveToEx(hdc_, p.x, p.y, nullptr);
                start = p;
                open = true;
            }
            k += 3;
        } else if (op == JXSTROKE_CURVE) {
            if (k + 7 > n) break;
            POINT c[3] = {{ops[k + 1] + ox, ops[k + 2] + oy},
                          {ops[k + 3] + ox, ops[k + 4] + oy},
                          {ops[k + 5] + ox, ops[k + 6] + oy}};
            if (open) {
                PolyBezierTo(hdc_, c, 3);
            } else {
                MoveToEx(hdc_, c[2].x, c[2].y, nullptr);
                start = c[2];
                open = true;
            }
            k += 7;
        } else if (op == JXSTROKE_CLOSE) {
            if (open) {
                CloseFigure(hdc_);
                // A line after the close starts a new figure from the start.
                MoveToEx(hdc_, start.x, start.y, nullptr);
            }
            k += 1;
        } else {
            break;
        }
    }
    EndPath(hdc_);
    StrokePath(hdc_);
    SelectObject(hdc_, old);
    DeleteObject(pen);
}

void JXGdiGraphics::strokeNative(int32_t* ops, int32_t n, double width, int32_t startCap, int32_t endCap,
                                 int32_t join, const int32_t* dash, int32_t ndash, int32_t phase, int32_t pen) {
    strokeOps(ops, n, width, startCap, endCap, join, penColor(pen));
}

void JXGdiGraphics::strokeNativeRGB(int32_t* ops, int32_t n, double width, int32_t startCap, int32_t endCap,
                                    int32_t join, const int32_t* dash, int32_t ndash, int32_t phase, int32_t red,
                                    int32_t green, int32_t blue) {
    strokeOps(ops, n, width, startCap, endCap, join, rgbRef(red, green, blue));
}

void JXGdiGraphics::strokeNativeRGBA(int32_t* ops, int32_t n, double width, int32_t startCap, int32_t endCap,
                                     int32_t join, const int32_t* dash, int32_t ndash, int32_t phase, int32_t red,
                                     int32_t green, int32_t blue, int32_t alpha) {
    strokeNativeRGB(ops, n, width, startCap, endCap, join, dash, ndash, phase, red, green, blue);
}

// ---- exported text output ------------------------------------------------------------------------------------
void gdiTextOut(HDC hdc, int32_t x, int32_t y, const char* s, int32_t n) {
    if (!s) return;
    wchar_t buf[256];
    int32_t len = 0;
    wchar_t* w = w32Wide(s, n, buf, 256, &len);
    if (w) TextOutW(hdc, x, y, w, len);
    w32WideDone(w, buf);
}
