// Shape paths: building, flattening, cap outlines and queries.
//
// Sections: helpers · arc tables · elements and edges · building and settings ·
// flattening in pixels · flattening in fixed point · cap outlines · queries.
#include "toolkit/drawing/JXShapePath.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <thread>
#include <typeinfo>

#if defined(__SANITIZE_ADDRESS__)
#    define JX_ELEMENT_POISON 1
#elif defined(__has_feature)
#    if __has_feature(address_sanitizer)
#        define JX_ELEMENT_POISON 1
#    endif
#endif
#if defined(JX_ELEMENT_POISON)
#    include <sanitizer/asan_interface.h>
#endif

JX_DEFINE_CLASS(JXPathElement, Object)
JX_DEFINE_CLASS(JXEdge, Object)
JX_DEFINE_CLASS(JXShapePath, Object)

// ---- helpers ----------------------------------------------------------------------
namespace {

inline int16_t w16(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v))); }
inline int32_t w32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
inline int64_t abs64(int64_t v) { return v < 0 ? -v : v; }

// Midpoint in 32-bit integers, truncating toward zero.
inline int32_t mid(int32_t a, int32_t b) { return w32((static_cast<int64_t>(a) + b) / 2); }

// Cap width: width + 0.5 truncated, 0 when that leaves the 32-bit range; a
// width of 0 or less falls back to the path's own cap width.
int32_t capPixels(double width, int16_t capWidth) {
    if (!(width > 0)) return capWidth;
    double v = width + 0.5;
    if (!(v < 2147483648.0)) return 0;
    return static_cast<int32_t>(v);
}

}  // namespace

int32_t jxIsqrt64(int64_t v) {
    if (v <= 0) return 0;
    if (v <= std::numeric_limits<int32_t>::max()) return JXGeom::isqrt(static_cast<int32_t>(v));
    int64_t x = v, y = 1;
    while (y < x) {
        x = x / 2 + y / 2 + (x % 2 + y % 2) / 2;
        y = v / x;
    }
    return static_cast<int32_t>(x);
}

// ---- arc tables -------------------------------------------------------------------
int32_t gJXArcC[9];
int32_t gJXArcS[9];
bool gJXArcReady = false;
int32_t gJXFlatFx[2 * JX_FLAT_MAX];

void jxArcInit() {
    if (gJXArcReady) return;
    static const int32_t c[9] = {256, 237, 181, 98, 0, -98, -181, -237, -256};
    static const int32_t s[9] = {0, 98, 181, 237, 256, 237, 181, 98, 0};
    for (int i = 0; i < 9; ++i) {
        gJXArcC[i] = c[i];
        gJXArcS[i] = s[i];
    }
    gJXArcReady = true;
}

// ---- elements and edges -----------------------------------------------------------
// Every element's storage is preceded by one word naming the block it lives
// in: null for an element made alone (its own heap block, kHeapHead bytes
// before it), else a block of many elements made together by `flattened`.
// The block counts the elements not yet freed plus one for the path that made
// it; whoever brings the count to 0 frees it, so an element the caller keeps
// outlives its path and its neighbours.
//
// The path's dealloc, which frees most elements at once, marks the block with
// its thread: elements freed on that thread meanwhile are tallied without an
// atomic operation and taken off the count in one step afterwards. The
// path's own share keeps the block alive until then.
namespace {

struct ElementBlock {
    std::atomic<size_t> live;
    std::atomic<std::thread::id> drainer;  // the thread in the path's dealloc, if any
    size_t drained = 0;                    // written by the drainer only
};

constexpr size_t kTag = sizeof(void*);
constexpr size_t kHeapHead = 16;  // keeps the heap block's alignment
constexpr size_t kBlockHead = (sizeof(ElementBlock) + 15) & ~size_t(15);
constexpr size_t kStride = (kTag + sizeof(JXPathElement) + alignof(JXPathElement) - 1) &
                           ~(alignof(JXPathElement) - 1);
static_assert(kTag % alignof(JXPathElement) == 0 && kBlockHead % alignof(JXPathElement) == 0);

inline ElementBlock*& blockOf(void* element) {
    return *reinterpret_cast<ElementBlock**>(static_cast<char*>(element) - kTag);
}

// Room for n elements; the caller constructs them with makeInBlock and sets
// `live` to the number it made.
ElementBlock* newElementBlock(size_t n) {
    void* raw = ::operator new(kBlockHead + n * kStride);
    return ::new (raw) ElementBlock{{0}, {std::thread::id()}};
}

void freeElementBlock(ElementBlock* b) {
#if defined(JX_ELEMENT_POISON)
    ASAN_UNPOISON_MEMORY_REGION(b, kBlockHead);
#endif
    b->~ElementBlock();
    ::operator delete(b);
}

// Takes `share` off the block's count, freeing it when nothing is left.
void dropFromBlock(ElementBlock* b, size_t share) {
    if (b->live.fetch_sub(share, std::memory_order_acq_rel) == share) freeElementBlock(b);
}

JXPathElement* makeInBlock(ElementBlock* b, size_t i) {
    char* slot = reinterpret_cast<char*>(b) + kBlockHead + i * kStride;
    void* at = slot + kTag;
    blockOf(at) = b;
    return ::new (at) JXPathElement();
}

}  // namespace

void* JXPathElement::operator new(std::size_t size) {
    char* raw = static_cast<char*>(::operator new(kHeapHead + size));
    void* at = raw + kHeapHead;
    blockOf(at) = nullptr;
    return at;
}

void JXPathElement::operator delete(void* p) {
    if (!p) return;
    ElementBlock* b = blockOf(p);
    if (!b) {
        ::operator delete(static_cast<char*>(p) - kHeapHead);
        return;
    }
#if defined(JX_ELEMENT_POISON)
    // A freed element of a block still in use must read as freed.
    ASAN_POISON_MEMORY_REGION(p, sizeof(JXPathElement));
#endif
    if (b->drainer.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
        ++b->drained;
        return;
    }
    dropFromBlock(b, 1);
}

Ref<String> JXPathElement::description() const {
    const uint16_t f[7] = {static_cast<uint16_t>(type), static_cast<uint16_t>(x),   static_cast<uint16_t>(y),
                           static_cast<uint16_t>(c1x),  static_cast<uint16_t>(c1y), static_cast<uint16_t>(c2x),
                           static_cast<uint16_t>(c2y)};
    return String::_classDescribe("JXPathElement", f, 7, 0x7F);
}

Ref<String> JXEdge::description() const {
    const uint16_t f[4] = {static_cast<uint16_t>(x0), static_cast<uint16_t>(y0), static_cast<uint16_t>(x1),
                           static_cast<uint16_t>(y1)};
    return String::_classDescribe("JXEdge", f, 4, 0x0F);
}

// ---- building and settings --------------------------------------------------------
JXShapePath::JXShapePath() : elements(make<Array>()) {}

void JXShapePath::dealloc() {
    auto* b = static_cast<ElementBlock*>(flatBlock_);
    flatBlock_ = nullptr;
    if (b) {
        b->drained = 0;
        b->drainer.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    elements = nullptr;
    if (b) {
        b->drainer.store(std::thread::id(), std::memory_order_relaxed);
        dropFromBlock(b, b->drained + 1);
    }
    Object::dealloc();
}

Ref<String> JXShapePath::description() const {
    const uint16_t f[10] = {static_cast<uint16_t>(curved ? 1 : 0), static_cast<uint16_t>(lastX),
                            static_cast<uint16_t>(lastY),          static_cast<uint16_t>(startCap),
                            static_cast<uint16_t>(endCap),         static_cast<uint16_t>(join),
                            static_cast<uint16_t>(dashN),          static_cast<uint16_t>(dashOff),
                            static_cast<uint16_t>(capWidth),       static_cast<uint16_t>(arrowLen)};
    // curved, capWidth and arrowLen print unsigned; the rest signed.
    return String::_classDescribe("JXShapePath", f, 10, 0xFE);
}

// Borrows e (the array takes its own reference): no count traffic beyond that
// one, which matters when a flattening appends hundreds of thousands.
bool JXShapePath::append(JXPathElement* e) {
    if (elements->count() >= static_cast<uint32_t>(INT32_MAX)) return false;
    elements->add(e);
    return true;
}

void JXShapePath::add(int32_t type, int16_t x, int16_t y) {
    Ref<JXPathElement> e = make<JXPathElement>();
    e->type = type;
    e->x = x;
    e->y = y;
    if (!append(e.get())) return;
    if (type != JXPE_CLOSE) {
        lastX = x;
        lastY = y;
    }
}

void JXShapePath::moveTo(int16_t x, int16_t y) { add(JXPE_MOVE, x, y); }
void JXShapePath::lineTo(int16_t x, int16_t y) { add(JXPE_LINE, x, y); }
void JXShapePath::close() { add(JXPE_CLOSE, 0, 0); }

void JXShapePath::curveTo(int16_t c1x, int16_t c1y, int16_t c2x, int16_t c2y, int16_t x, int16_t y) {
    Ref<JXPathElement> e = make<JXPathElement>();
    e->type = JXPE_CURVE;
    e->x = x;
    e->y = y;
    e->c1x = c1x;
    e->c1y = c1y;
    e->c2x = c2x;
    e->c2y = c2y;
    if (!append(e.get())) return;
    lastX = x;
    lastY = y;
    curved = true;
}

void JXShapePath::quadTo(int16_t cx, int16_t cy, int16_t x, int16_t y) {
    const int32_t lx = lastX, ly = lastY;
    curveTo(w16(lx + (2 * (cx - lx)) / 3), w16(ly + (2 * (cy - ly)) / 3), w16(x + (2 * (cx - x)) / 3),
            w16(y + (2 * (cy - y)) / 3), x, y);
}

int32_t JXShapePath::elementCount() const { return static_cast<int32_t>(elements->count()); }

Ref<JXPathElement> JXShapePath::elemAt(int32_t i) const {
    // The full index: a long flattened curve passes 65536 elements, and a
    // wrapped index would revisit the first ones instead.
    Ref<Object> o = elements->get(static_cast<uint32_t>(i));
    return Ref<JXPathElement>(static_cast<JXPathElement*>(o.get()));
}

bool JXShapePath::hasCurves() const { return curved; }
void JXShapePath::setStartCap(int32_t c) { startCap = c; }
void JXShapePath::setEndCap(int32_t c) { endCap = c; }
int32_t JXShapePath::startCapKind() const { return startCap; }
int32_t JXShapePath::endCapKind() const { return endCap; }
void JXShapePath::setJoin(int32_t j) { join = j; }
int32_t JXShapePath::joinKind() const { return join; }
void JXShapePath::setCapWidth(int16_t w) { capWidth = w; }
void JXShapePath::setArrowLength(int16_t n) { arrowLen = n; }
int16_t JXShapePath::arrowLength() const { return arrowLen; }

void JXShapePath::setDash(const int32_t* pat, int32_t n, int32_t phase) {
    dashN = 0;
    dashOff = phase;
    if (n < 1 || !pat) return;
    const int32_t k = n < JX_DASH_MAX ? n : JX_DASH_MAX;
    for (int32_t i = 0; i < k; ++i) dashPat[i] = pat[i] < 1 ? 1 : pat[i];
    dashN = k;
}

void JXShapePath::clearDash() { dashN = 0; }
int32_t JXShapePath::dashCount() const { return dashN; }
int32_t JXShapePath::dashAt(int32_t i) const { return dashPat[i]; }
int32_t JXShapePath::dashPhase() const { return dashOff; }

Ref<JXShapePath> JXShapePath::rect(int16_t x, int16_t y, int16_t w, int16_t h) {
    Ref<JXShapePath> p = make<JXShapePath>();
    p->moveTo(x, y);
    p->lineTo(w16(x + w), y);
    p->lineTo(w16(x + w), w16(y + h));
    p->lineTo(x, w16(y + h));
    p->close();
    return p;
}

Ref<JXShapePath> JXShapePath::roundRect(int16_t x, int16_t y, int16_t w, int16_t h, int32_t r) {
    const int32_t m = (w < h ? w : h) / 2;
    if (r > m) r = m;
    if (r < 1) return rect(x, y, w, h);
    // Each corner is a quarter circle drawn as one cubic Bezier curve whose
    // control points lie 0.5523 r along the tangents: 4/3 (sqrt 2 - 1), the
    // distance at which the curve passes through the arc's midpoint (off the
    // true circle by under 0.03%).
    const int32_t k = w32(static_cast<int64_t>(r) * 5523 / 10000);
    // Sums are 16-bit, as the fields they land in.
    auto s = [](int64_t v) { return w16(v); };
    Ref<JXShapePath> p = make<JXShapePath>();
    p->moveTo(s(x + r), y);
    p->lineTo(s(x + w - r), y);
    p->curveTo(s(x + w - r + k), y, s(x + w), s(y + r - k), s(x + w), s(y + r));
    p->lineTo(s(x + w), s(y + h - r));
    p->curveTo(s(x + w), s(y + h - r + k), s(x + w - r + k), s(y + h), s(x + w - r), s(y + h));
    p->lineTo(s(x + r), s(y + h));
    p->curveTo(s(x + r - k), s(y + h), x, s(y + h - r + k), x, s(y + h - r));
    p->lineTo(x, s(y + r));
    p->curveTo(x, s(y + r - k), s(x + r - k), y, s(x + r), y);
    p->close();
    return p;
}

// ---- flattening in pixels -----------------------------------------------------------
// Both flatness tests compare |c| with L = floor(sqrt(S)), S the squared
// chord. For a whole number c, c <= floor(sqrt(S)) exactly when c² <= S, so the
// square root is never taken: the same answers, without Newton's divisions.
namespace {
// S is below 2^62 for every input of the fixed-point test, so its root is below
// 2^31 and a larger c is beyond it.
inline bool withinRoot(int64_t c, int64_t S) {
    c = abs64(c);
    return c < (int64_t(1) << 31) && c * c <= S;
}
// The pixel test takes any 32-bit input: its squares need 128 bits.
inline bool withinRoot128(__int128 c, __int128 S) {
    if (c < 0) c = -c;
    return c < (__int128(1) << 33) && c * c <= S;
}

// Splits the cubic p0..p3 at its middle (de Casteljau, with midpoints that
// truncate as `mid` does) and hands each half to half(q0x, q0y, ..., q3x,
// q3y), the first half first. Both flatteners recurse through it.
template <class Half>
void splitCurve(int32_t p0x, int32_t p0y, int32_t p1x, int32_t p1y, int32_t p2x, int32_t p2y, int32_t p3x,
                int32_t p3y, Half&& half) {
    const int32_t p01x = mid(p0x, p1x), p01y = mid(p0y, p1y);
    const int32_t p12x = mid(p1x, p2x), p12y = mid(p1y, p2y);
    const int32_t p23x = mid(p2x, p3x), p23y = mid(p2y, p3y);
    const int32_t p012x = mid(p01x, p12x), p012y = mid(p01y, p12y);
    const int32_t p123x = mid(p12x, p23x), p123y = mid(p12y, p23y);
    const int32_t mx = mid(p012x, p123x), my = mid(p012y, p123y);
    half(p0x, p0y, p01x, p01y, p012x, p012y, mx, my);
    half(mx, my, p123x, p123y, p23x, p23y, p3x, p3y);
}
}  // namespace

bool JXShapePath::curveIsFlat(int32_t p0x, int32_t p0y, int32_t p1x, int32_t p1y, int32_t p2x, int32_t p2y,
                              int32_t p3x, int32_t p3y) {
    const __int128 dx = static_cast<int64_t>(p3x) - p0x, dy = static_cast<int64_t>(p3y) - p0y;
    const __int128 S = dx * dx + dy * dy;
    if (S < 4) return true;  // L < 2
    const __int128 c1 = dx * (static_cast<int64_t>(p1y) - p0y) - dy * (static_cast<int64_t>(p1x) - p0x);
    const __int128 c2 = dx * (static_cast<int64_t>(p2y) - p0y) - dy * (static_cast<int64_t>(p2x) - p0x);
    return withinRoot128(JX_FLATTEN_DEN * c1, S) && withinRoot128(JX_FLATTEN_DEN * c2, S);
}

void JXShapePath::flattenCurve(JXShapePath* out, int32_t p0x, int32_t p0y, int32_t p1x, int32_t p1y,
                               int32_t p2x, int32_t p2y, int32_t p3x, int32_t p3y, int32_t depth) {
    if (depth >= JX_FLATTEN_DEPTH || curveIsFlat(p0x, p0y, p1x, p1y, p2x, p2y, p3x, p3y)) {
        out->lineTo(w16(p3x), w16(p3y));
        return;
    }
    splitCurve(p0x, p0y, p1x, p1y, p2x, p2y, p3x, p3y, [&](auto... half) { flattenCurve(out, half..., depth + 1); });
}

// The fast form of `flattened` for a path that is exactly a JXShapePath (no
// operation overridden): the same subdivision and flatness test without the
// virtual calls, the points gathered first so that the elements are made in
// one block and the array is sized once. Every coordinate it meets is 16-bit
// (midpoints stay between their ends), so the test's squares fit in 64 bits.
namespace {

struct FlatPoint {
    int32_t type;
    int16_t x, y;
};

inline bool withinRoot16(int64_t c, int64_t S) {
    // S < 2^34 here, so c² <= S needs |c| < 2^17; beyond 2^32 the square
    // would not fit and is certainly larger.
    const uint64_t u = static_cast<uint64_t>(c < 0 ? -c : c);
    return u < (uint64_t(1) << 32) && u * u <= static_cast<uint64_t>(S);
}

inline bool curveIsFlat16(int32_t p0x, int32_t p0y, int32_t p1x, int32_t p1y, int32_t p2x, int32_t p2y, int32_t p3x,
                          int32_t p3y) {
    const int64_t dx = int64_t(p3x) - p0x, dy = int64_t(p3y) - p0y;
    const int64_t S = dx * dx + dy * dy;
    if (S < 4) return true;
    const int64_t c1 = dx * (p1y - p0y) - dy * (p1x - p0x);
    if (!withinRoot16(JX_FLATTEN_DEN * c1, S)) return false;
    const int64_t c2 = dx * (p2y - p0y) - dy * (p2x - p0x);
    return withinRoot16(JX_FLATTEN_DEN * c2, S);
}

// The points of one curve, as flattenCurve would add them, written at `out`;
// returns the new end. The caller leaves room for 2^JX_FLATTEN_DEPTH points.
FlatPoint* flattenCurve16(FlatPoint* out, int32_t p0x, int32_t p0y, int32_t p1x, int32_t p1y, int32_t p2x,
                          int32_t p2y, int32_t p3x, int32_t p3y, int32_t depth) {
    if (depth >= JX_FLATTEN_DEPTH || curveIsFlat16(p0x, p0y, p1x, p1y, p2x, p2y, p3x, p3y)) {
        *out = {JXPE_LINE, static_cast<int16_t>(p3x), static_cast<int16_t>(p3y)};
        return out + 1;
    }
    splitCurve(p0x, p0y, p1x, p1y, p2x, p2y, p3x, p3y,
               [&](auto... half) { out = flattenCurve16(out, half..., depth + 1); });
    return out;
}

// The general form: every step through the path's own operations, which a
// subclass may override.
void flattenVirtual(JXShapePath* self, JXShapePath* out) {
    int32_t cx = 0, cy = 0;
    const int32_t n = self->elementCount();
    for (int32_t i = 0; i < n; ++i) {
        Ref<JXPathElement> e = self->elemAt(i);
        if (e->type == JXPE_CURVE) {
            self->flattenCurve(out, cx, cy, e->c1x, e->c1y, e->c2x, e->c2y, e->x, e->y, 0);
            cx = e->x;
            cy = e->y;
        } else {
            out->add(e->type, e->x, e->y);
            if (e->type != JXPE_CLOSE) {
                cx = e->x;
                cy = e->y;
            }
        }
    }
}

}  // namespace

Ref<JXShapePath> JXShapePath::flattened() {
    if (!curved) return Ref<JXShapePath>(this);
    Ref<JXShapePath> out = make<JXShapePath>();
    out->startCap = startCap;
    out->endCap = endCap;
    out->join = join;
    out->dashN = dashN;
    out->dashOff = dashOff;
    for (int32_t i = 0; i < dashN && i < JX_DASH_MAX; ++i) out->dashPat[i] = dashPat[i];
    out->capWidth = capWidth;
    out->arrowLen = arrowLen;
    if (typeid(*this) != typeid(JXShapePath)) {
        flattenVirtual(this, out);
        return out;
    }

    constexpr size_t kCurveMax = size_t(1) << JX_FLATTEN_DEPTH;  // points of one curve at most
    const int32_t n = elementCount();
    // A guess that grows by doubling: a curve gives up to 512 points, a line one.
    size_t room = static_cast<size_t>(n) * 4 + kCurveMax;
    std::unique_ptr<FlatPoint[]> pts(new FlatPoint[room]);
    size_t used = 0;
    int32_t cx = 0, cy = 0;
    for (int32_t i = 0; i < n; ++i) {
        Ref<JXPathElement> e = elemAt(i);
        if (room - used < kCurveMax) {
            std::unique_ptr<FlatPoint[]> more(new FlatPoint[room * 2]);
            std::memcpy(more.get(), pts.get(), used * sizeof(FlatPoint));
            pts = std::move(more);
            room *= 2;
        }
        if (e->type == JXPE_CURVE) {
            used = flattenCurve16(pts.get() + used, cx, cy, e->c1x, e->c1y, e->c2x, e->c2y, e->x, e->y, 0) -
                   pts.get();
            cx = e->x;
            cy = e->y;
        } else {
            pts[used++] = {e->type, e->x, e->y};
            if (e->type != JXPE_CLOSE) {
                cx = e->x;
                cy = e->y;
            }
        }
    }
    // The plain route stops storing at a 32-bit count; so does this one.
    const size_t m = used < size_t(INT32_MAX) ? used : size_t(INT32_MAX);
    if (m == 0) return out;
    // The capacity the array would reach growing one element at a time.
    uint32_t cap = 8;
    while (cap < m) cap *= 2;
    out->elements = Array::withCapacity(cap);
    Array* arr = out->elements.get();
    ElementBlock* block = newElementBlock(m);
    block->live.store(m + 1, std::memory_order_relaxed);  // the elements and the path
    out->flatBlock_ = block;
    for (size_t i = 0; i < m; ++i) {
        const FlatPoint& q = pts[i];
        JXPathElement* e = makeInBlock(block, i);
        e->type = q.type;
        e->x = q.x;
        e->y = q.y;
        arr->_addAdopting(e);
        if (q.type != JXPE_CLOSE) {
            out->lastX = q.x;
            out->lastY = q.y;
        }
    }
    return out;
}

// ---- flattening in fixed point ------------------------------------------------------
bool JXShapePath::curveIsFlatFx(int32_t p0x, int32_t p0y, int32_t p1x, int32_t p1y, int32_t p2x, int32_t p2y,
                                int32_t p3x, int32_t p3y) {
    // Everything in quarter pixels: differences divided by 4 before squaring.
    const int64_t ax = (static_cast<int64_t>(p3x) - p0x) / 4, ay = (static_cast<int64_t>(p3y) - p0y) / 4;
    const int64_t S = ax * ax + ay * ay;
    if (S < 9) return true;  // L < 3
    const int64_t c1 =
        ax * ((static_cast<int64_t>(p1y) - p0y) / 4) - ay * ((static_cast<int64_t>(p1x) - p0x) / 4);
    const int64_t c2 =
        ax * ((static_cast<int64_t>(p2y) - p0y) / 4) - ay * ((static_cast<int64_t>(p2x) - p0x) / 4);
    // The threshold (L · JX_FLATTEN_DEN) / 4 is L itself.
    return withinRoot(c1, S) && withinRoot(c2, S);
}

int32_t JXShapePath::flattenCurveFx(int32_t* out, int32_t n, int32_t cap, int32_t p0x, int32_t p0y,
                                    int32_t p1x, int32_t p1y, int32_t p2x, int32_t p2y, int32_t p3x, int32_t p3y,
                                    int32_t depth) {
    if (static_cast<int64_t>(n) + 1 > cap) return n;
    if (depth < JX_FLATTEN_DEPTH && !curveIsFlatFx(p0x, p0y, p1x, p1y, p2x, p2y, p3x, p3y)) {
        splitCurve(p0x, p0y, p1x, p1y, p2x, p2y, p3x, p3y,
                   [&](auto... half) { n = flattenCurveFx(out, n, cap, half..., depth + 1); });
        return n;
    }
    out[2 * n] = p3x;
    out[2 * n + 1] = p3y;
    return n + 1;
}

int32_t JXShapePath::flattenFx(int32_t* out, int32_t cap) {
    int32_t n = 0;
    if (!out || cap <= 0) return 0;
    int32_t px = 0, py = 0;
    const int32_t count = elementCount();
    for (int32_t i = 0; i < count; ++i) {
        Ref<JXPathElement> e = elemAt(i);
        const int32_t X = e->x * JX_FX, Y = e->y * JX_FX;
        if (e->type == JXPE_CLOSE) {
            if (n + 1 > cap) break;
            out[2 * n] = JX_FX_CLOSE;
            out[2 * n + 1] = 0;
            n += 1;
        } else if (e->type == JXPE_CURVE) {
            n = flattenCurveFx(out, n, cap, px, py, e->c1x * JX_FX, e->c1y * JX_FX, e->c2x * JX_FX,
                               e->c2y * JX_FX, X, Y, 0);
            px = X;
            py = Y;
        } else if (e->type == JXPE_MOVE) {
            if (n + 2 > cap) break;
            out[2 * n] = JX_FX_MOVE;
            out[2 * n + 1] = 0;
            out[2 * n + 2] = X;
            out[2 * n + 3] = Y;
            n += 2;
            px = X;
            py = Y;
        } else {
            if (n + 1 > cap) break;
            out[2 * n] = X;
            out[2 * n + 1] = Y;
            n += 1;
            px = X;
            py = Y;
        }
    }
    return n;
}

// ---- cap outlines -------------------------------------------------------------------
namespace {
// Where a cap stands: its width in pixels, the path's end point it is drawn
// at, and the unit direction (times 256) pointing away from the path there.
struct CapFrame {
    int32_t w = 0;
    int16_t ax = 0, ay = 0;
    int64_t VX = 0, VY = 0;
};

// False when there is no cap to draw: no width, no end point or no direction.
bool capFrame(JXShapePath* p, bool atStart, double width, CapFrame* f) {
    f->w = capPixels(width, p->capWidth);
    if (f->w < 1) return false;
    int32_t dx = 0, dy = 0, ox = 0, oy = 0;
    if (!p->capDirection(atStart, &dx, &dy) || !p->capAnchor(atStart, &ox, &oy)) return false;
    const int64_t L = jxIsqrt64(static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dy) * dy);
    if (L < 1) return false;
    f->VX = w32(static_cast<int64_t>(dx) * 256 / L);
    f->VY = w32(static_cast<int64_t>(dy) * 256 / L);
    f->ax = w16(ox);
    f->ay = w16(oy);
    return true;
}

// A point of a cap outline: each offset is truncated to 16 bits before it is
// added to the anchor.
int16_t capPoint(int16_t a, int64_t off) { return w16(static_cast<int64_t>(a) + w16(off)); }
}  // namespace

bool JXShapePath::capDirection(bool atStart, int32_t* dx, int32_t* dy) {
    int32_t cx = 0, cy = 0, rx = 0, ry = 0;
    bool havePoint = false, found = false;
    const int32_t n = elementCount();
    for (int32_t i = 0; i < n; ++i) {
        Ref<JXPathElement> e = elemAt(i);
        if (e->type == JXPE_CLOSE) continue;
        if (e->type == JXPE_MOVE || !havePoint) {
            cx = e->x;
            cy = e->y;
            havePoint = true;
            continue;
        }
        if (atStart && found) break;
        if (atStart) {
            if (e->type == JXPE_CURVE && (cx != e->c1x || cy != e->c1y)) {
                rx = cx - e->c1x, ry = cy - e->c1y;
            } else if (e->type == JXPE_CURVE && (cx != e->c2x || cy != e->c2y)) {
                rx = cx - e->c2x, ry = cy - e->c2y;
            } else {
                rx = cx - e->x, ry = cy - e->y;
            }
        } else {
            if (e->type == JXPE_CURVE && (e->x != e->c2x || e->y != e->c2y)) {
                rx = e->x - e->c2x, ry = e->y - e->c2y;
            } else if (e->type == JXPE_CURVE && (e->x != e->c1x || e->y != e->c1y)) {
                rx = e->x - e->c1x, ry = e->y - e->c1y;
            } else {
                rx = e->x - cx, ry = e->y - cy;
            }
        }
        cx = e->x;
        cy = e->y;
        found = true;
    }
    if (!found || (rx == 0 && ry == 0)) return false;
    if (dx) *dx = rx;
    if (dy) *dy = ry;
    return true;
}

bool JXShapePath::capAnchor(bool atStart, int32_t* ox, int32_t* oy) {
    const int32_t n = elementCount();
    for (int32_t k = 0; k < n; ++k) {
        Ref<JXPathElement> e = elemAt(atStart ? k : n - 1 - k);
        if (e->type == JXPE_CLOSE) continue;
        if (ox) *ox = e->x;
        if (oy) *oy = e->y;
        return true;
    }
    return false;
}

Ref<JXShapePath> JXShapePath::capOutline(bool atStart, double width) {
    Ref<JXShapePath> out = make<JXShapePath>();
    const int32_t kind = atStart ? startCap : endCap;
    if (kind == JXCAP_NONE) return out;
    CapFrame f;
    if (!capFrame(this, atStart, width, &f)) return out;
    const int32_t w = f.w, r = w / 2;
    const int16_t ax = f.ax, ay = f.ay;
    const int64_t VX = f.VX, VY = f.VY;
    const auto P = capPoint;
    if (kind == JXCAP_SQUARE) {
        out->moveTo(P(ax, (-VY * r) / 256), P(ay, (VX * r) / 256));
        out->lineTo(P(ax, (VX * r - VY * r) / 256), P(ay, (VX * r + VY * r) / 256));
        out->lineTo(P(ax, (VX * r + VY * r) / 256), P(ay, (VY * r - VX * r) / 256));
        out->lineTo(P(ax, -((-VY * r) / 256)), P(ay, -((VX * r) / 256)));
        out->close();
    } else if (kind == JXCAP_ARROW) {
        const int64_t t = arrowLen > 0 ? arrowLen : (static_cast<int64_t>(w) * 5) / 2;
        out->moveTo(P(ax, (-VY * w) / 256), P(ay, (VX * w) / 256));
        out->lineTo(P(ax, (VX * t) / 256), P(ay, (VY * t) / 256));
        out->lineTo(P(ax, -((-VY * w) / 256)), P(ay, -((VX * w) / 256)));
        out->close();
    } else {
        // Round, and any unknown kind: a full 16-gon around the anchor.
        jxArcInit();
        int16_t ex[8], ey[8];
        for (int i = 0; i < 8; ++i) {
            const int64_t C = gJXArcC[i], S = gJXArcS[i];
            ex[i] = w16(((S * VX + C * VY) * r) / 65536);
            ey[i] = w16(((S * VY - C * VX) * r) / 65536);
        }
        out->moveTo(P(ax, ex[0]), P(ay, ey[0]));
        for (int i = 1; i < 8; ++i) out->lineTo(P(ax, ex[i]), P(ay, ey[i]));
        for (int i = 0; i < 8; ++i) out->lineTo(P(ax, -static_cast<int64_t>(ex[i])), P(ay, -static_cast<int64_t>(ey[i])));
        out->close();
    }
    return out;
}

Ref<JXShapePath> JXShapePath::capOutlineRim(bool atStart, double width, double rim) {
    const int32_t kind = atStart ? startCap : endCap;
    if (kind != JXCAP_ARROW) return capOutline(atStart, width + 2 * rim);
    Ref<JXShapePath> out = make<JXShapePath>();
    CapFrame f;
    if (!capFrame(this, atStart, width, &f)) return out;
    const int64_t VX = f.VX, VY = f.VY;
    const int64_t W = f.w;
    const int64_t t = arrowLen > 0 ? arrowLen : (W * 5) / 2;
    const int64_t s = jxIsqrt64(t * t + W * W);
    const int64_t A = (rim > -2147483649.0 && rim < 2147483648.0) ? static_cast<int64_t>(rim) : 0;
    const int64_t tg = t + (A * s + W / 2) / W;
    const int64_t wg = W + (W * A * (s + W) + (s * t) / 2) / (s * t) + (A * t + s / 2) / s;
    const int16_t ax = f.ax, ay = f.ay;
    const int16_t bx = w16(ax - (VX * A) / 256), by = w16(ay - (VY * A) / 256);
    const auto P = capPoint;
    out->moveTo(P(bx, (-VY * wg) / 256), P(by, (VX * wg) / 256));
    out->lineTo(P(ax, (VX * tg) / 256), P(ay, (VY * tg) / 256));
    out->lineTo(P(bx, -((-VY * wg) / 256)), P(by, -((VX * wg) / 256)));
    out->close();
    return out;
}

// ---- queries ----------------------------------------------------------------------
JXRect JXShapePath::boundingBox() {
    if (curved) {
        Ref<JXShapePath> f = flattened();
        if (f.get() != this) return f->boundingBox();
    }
    int16_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool any = false;
    const int32_t n = elementCount();
    for (int32_t i = 0; i < n; ++i) {
        Ref<JXPathElement> e = elemAt(i);
        if (e->type == JXPE_CLOSE) continue;
        if (!any) {
            minX = maxX = e->x;
            minY = maxY = e->y;
            any = true;
            continue;
        }
        if (e->x < minX) minX = e->x;
        if (e->x > maxX) maxX = e->x;
        if (e->y < minY) minY = e->y;
        if (e->y > maxY) maxY = e->y;
    }
    return JXRect{minX, minY, w16(maxX - minX), w16(maxY - minY)};
}

void JXShapePath::addEdge(Array* out, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    if (!out || (x0 == x1 && y0 == y1)) return;
    Ref<JXEdge> e = make<JXEdge>();
    e->x0 = x0;
    e->y0 = y0;
    e->x1 = x1;
    e->y1 = y1;
    out->add(e.get());
}

Ref<Array> JXShapePath::edges() {
    if (curved) {
        Ref<JXShapePath> f = flattened();
        if (f.get() != this) return f->edges();
    }
    Ref<Array> out = make<Array>();
    int16_t cx = 0, cy = 0, sx = 0, sy = 0;
    bool open = false;
    const int32_t n = elementCount();
    for (int32_t i = 0; i < n; ++i) {
        Ref<JXPathElement> e = elemAt(i);
        if (e->type == JXPE_MOVE) {
            if (open) addEdge(out, cx, cy, sx, sy);
            sx = cx = e->x;
            sy = cy = e->y;
            open = true;
        } else if (e->type == JXPE_LINE) {
            addEdge(out, cx, cy, e->x, e->y);
            cx = e->x;
            cy = e->y;
        } else if (open) {
            addEdge(out, cx, cy, sx, sy);
            open = false;
            cx = sx;
            cy = sy;
        }
    }
    if (open) addEdge(out, cx, cy, sx, sy);
    return out;
}

bool JXShapePath::containsPoint(int16_t px, int16_t py) {
    Ref<Array> list = edges();
    bool inside = false;
    const uint32_t n = list->count();
    for (uint32_t i = 0; i < n; ++i) {
        Ref<Object> o = list->get(i);
        const JXEdge* e = static_cast<const JXEdge*>(o.get());
        if ((e->y0 > py) == (e->y1 > py)) continue;
        const int64_t xcross =
            e->x0 + (static_cast<int64_t>(py - e->y0) * (e->x1 - e->x0)) / (e->y1 - e->y0);
        if (px < xcross) inside = !inside;
    }
    return inside;
}
