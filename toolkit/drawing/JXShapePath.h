// JXShapePath: the integer vector path (move, line, cubic curve, close) with the
// stroke settings the painter reads, its curve flattening in pixels and in
// 1/16-pixel fixed point, its cap outlines and its geometric queries.
//
// Sections: constants · arc tables · JXPathElement · JXEdge · JXShapePath.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/Array.h"
#include "foundation/Object.h"
#include "foundation/String.h"
#include "toolkit/core/JXGeom.h"
#include "toolkit/core/JXGraphics.h"

// ---- constants ------------------------------------------------------------------
// Element types.
enum : int32_t {
    JXPE_MOVE = 0,
    JXPE_LINE = 1,
    JXPE_CLOSE = 2,
    JXPE_CURVE = 3,
};

// Cap kinds beyond the native ones (none, round, square) of the drawing
// contract: arrow heads are always filled by the painter.
enum : int32_t { JXCAP_ARROW = 3 };

constexpr int32_t JX_DASH_MAX = 8;

// Fixed point of the flattened point stream: one pixel is 16 units.
constexpr int32_t JX_FX = 16;
constexpr int32_t JX_FX_MOVE = -2000000;
constexpr int32_t JX_FX_CLOSE = -2000001;
// Points of the shared flattening buffer.
constexpr int32_t JX_FLAT_MAX = 2000;
// Flatness tolerance 1/JX_FLATTEN_DEN pixel; a curve splits at most this deep.
constexpr int32_t JX_FLATTEN_DEN = 4;
constexpr int32_t JX_FLATTEN_DEPTH = 9;

// ---- arc tables -----------------------------------------------------------------
// 256·cos and 256·sin of 22.5°·k for k = 0..8, so round caps and joins need no
// floating-point trigonometry. jxArcInit fills them once; every user calls it.
extern "C" {
JX_API extern int32_t gJXArcC[9];
JX_API extern int32_t gJXArcS[9];
JX_API extern bool gJXArcReady;
JX_API void jxArcInit();
// The painter's flattening buffer: JX_FLAT_MAX points as x, y pairs.
JX_API extern int32_t gJXFlatFx[2 * JX_FLAT_MAX];
}

// ---- JXPathElement --------------------------------------------------------------
class JX_API JXPathElement : public Object {
    JX_CLASS(JXPathElement, Object)
public:
    Ref<String> description() const override;

    // Storage: an element made alone has a heap block of its own; the
    // elements of a flattened path share one block, which goes with the last
    // of them, whoever holds it.
    static void* operator new(std::size_t size);
    static void operator delete(void* p);

    int32_t type = JXPE_MOVE;
    int16_t x = 0, y = 0;
    int16_t c1x = 0, c1y = 0, c2x = 0, c2y = 0;
};

// ---- JXEdge -----------------------------------------------------------------------
class JX_API JXEdge : public Object {
    JX_CLASS(JXEdge, Object)
public:
    Ref<String> description() const override;

    int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// ---- JXShapePath ------------------------------------------------------------------
// Coordinates are signed 16-bit pixels; arithmetic is 32-bit and results wrap
// when stored. The own operations are virtual, in ASCII order of their names,
// and the path calls itself only through them.
class JX_API JXShapePath : public Object {
    JX_CLASS(JXShapePath, Object)
public:
    JXShapePath();

    static Ref<JXShapePath> rect(int16_t x, int16_t y, int16_t w, int16_t h);
    static Ref<JXShapePath> roundRect(int16_t x, int16_t y, int16_t w, int16_t h, int32_t r);

    Ref<String> description() const override;

    virtual void add(int32_t type, int16_t x, int16_t y);
    virtual void addEdge(Array* out, int16_t x0, int16_t y0, int16_t x1, int16_t y1);
    virtual int16_t arrowLength() const;
    virtual JXRect boundingBox();
    virtual bool capAnchor(bool atStart, int32_t* ox, int32_t* oy);
    virtual bool capDirection(bool atStart, int32_t* dx, int32_t* dy);
    virtual Ref<JXShapePath> capOutline(bool atStart, double width);
    virtual Ref<JXShapePath> capOutlineRim(bool atStart, double width, double rim);
    virtual void clearDash();
    virtual void close();
    virtual bool containsPoint(int16_t px, int16_t py);
    virtual bool curveIsFlat(int32_t p0x, int32_t p0y, int32_t p1x, int32_t p1y, int32_t p2x, int32_t p2y,
                             int32_t p3x, int32_t p3y);
    virtual bool curveIsFlatFx(int32_t p0x, int32_t p0y, int32_t p1x, int32_t p1y, int32_t p2x, int32_t p2y,
                               int32_t p3x, int32_t p3y);
    virtual void curveTo(int16_t c1x, int16_t c1y, int16_t c2x, int16_t c2y, int16_t x, int16_t y);
    virtual int32_t dashAt(int32_t i) const;
    virtual int32_t dashCount() const;
    virtual int32_t dashPhase() const;
    virtual Ref<Array> edges();
    virtual Ref<JXPathElement> elemAt(int32_t i) const;
    virtual int32_t elementCount() const;
    virtual int32_t endCapKind() const;
    virtual void flattenCurve(JXShapePath* out, int32_t p0x, int32_t p0y, int32_t p1x, int32_t p1y, int32_t p2x,
                              int32_t p2y, int32_t p3x, int32_t p3y, int32_t depth);
    virtual int32_t flattenCurveFx(int32_t* out, int32_t n, int32_t cap, int32_t p0x, int32_t p0y, int32_t p1x,
                                   int32_t p1y, int32_t p2x, int32_t p2y, int32_t p3x, int32_t p3y,
                                   int32_t depth);
    virtual int32_t flattenFx(int32_t* out, int32_t cap);
    virtual Ref<JXShapePath> flattened();
    virtual bool hasCurves() const;
    virtual int32_t joinKind() const;
    virtual void lineTo(int16_t x, int16_t y);
    virtual void moveTo(int16_t x, int16_t y);
    virtual void quadTo(int16_t cx, int16_t cy, int16_t x, int16_t y);
    virtual void setArrowLength(int16_t n);
    virtual void setCapWidth(int16_t w);
    virtual void setDash(const int32_t* pat, int32_t n, int32_t phase);
    virtual void setEndCap(int32_t c);
    virtual void setJoin(int32_t j);
    virtual void setStartCap(int32_t c);
    virtual int32_t startCapKind() const;

    // State; read directly by the painter and by tests.
    Ref<Array> elements;
    bool curved = false;
    int16_t lastX = 0, lastY = 0;
    int32_t startCap = JXCAP_NONE;
    int32_t endCap = JXCAP_NONE;
    int32_t join = JXJOIN_ROUND;
    int32_t dashN = 0;
    int32_t dashOff = 0;
    int32_t dashPat[JX_DASH_MAX] = {};
    int16_t capWidth = 0;
    int16_t arrowLen = 0;

protected:
    void dealloc() override;

private:
    // Appends one element, refusing it only when a 32-bit count is exhausted.
    // Returns whether it was stored.
    bool append(JXPathElement* e);

    // The block the elements made by `flattened` share, which the path keeps
    // alive until its own dealloc; null for every other path.
    void* flatBlock_ = nullptr;
};

// Floor of the square root for values that may exceed 32 bits (squared spans
// of 16-bit coordinates); 0 for v <= 0. Equal to JXGeom::isqrt wherever that
// one applies.
JX_API int32_t jxIsqrt64(int64_t v);
