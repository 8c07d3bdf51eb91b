/*
 * Keeps colour stops in order of position and turns a position into a colour. The order is set by
 * addStop and relied on by colorAt, which tests the two end stops first and then blends the
 * neighbouring pair around t. Stops put straight into the public array would bypass the clamping,
 * the ordering and the null check.
 */
#include "toolkit/drawing/JXGradient.h"

JX_DEFINE_CLASS(JXGradientStop, Object)
JX_DEFINE_CLASS(JXGradient, Object)

Ref<String> JXGradientStop::description() const {
    const uint16_t f[1] = {static_cast<uint16_t>(pos)};
    return String::_classDescribe("JXGradientStop", f, 1, 0x01);
}

void JXGradientStop::dealloc() {
    color = nullptr;
    Object::dealloc();
}

JXGradient::JXGradient() : stops(make<Array>()) {}

void JXGradient::dealloc() {
    stops = nullptr;
    Object::dealloc();
}

Ref<JXGradient> JXGradient::twoColor(JXColor* a, JXColor* b) {
    Ref<JXGradient> g = make<JXGradient>();
    g->addStop(0, a);
    g->addStop(255, b);
    return g;
}

int32_t JXGradient::stopCount() { return static_cast<int32_t>(stops->count()); }

Ref<JXGradientStop> JXGradient::stopAt(int32_t i) {
    Ref<Object> o = stops->get(static_cast<uint16_t>(i));
    return Ref<JXGradientStop>(static_cast<JXGradientStop*>(o.get()));
}

void JXGradient::addStop(int32_t pos, JXColor* c) {
    if (!c) return;
    const int32_t p = pos < 0 ? 0 : pos > 255 ? 255 : pos;
    Ref<JXGradientStop> s = make<JXGradientStop>();
    s->pos = p;
    s->color = c;
    const int32_t n = stopCount();
    // Goes past equal positions too: adding 100 to stops at 0, 100 and 255 inserts at index 2.
    int32_t i = 0;
    while (i < n && stopAt(i)->pos <= p) ++i;
    stops->insert(i, s.get());
}

Ref<JXColor> JXGradient::colorAt(int32_t t) {
    const int32_t n = stopCount();
    if (n == 0) return JXColor::rgba(0, 0, 0, 255);
    Ref<JXGradientStop> first = stopAt(0);
    if (t <= first->pos) return first->color;
    Ref<JXGradientStop> last = stopAt(n - 1);
    if (t >= last->pos) return last->color;
    for (int32_t i = 0; i + 1 < n; ++i) {
        Ref<JXGradientStop> s0 = stopAt(i), s1 = stopAt(i + 1);
        // The upper end is excluded, so two stops at one position never match as a pair and t
        // there belongs to the later one.
        if (s0->pos <= t && t < s1->pos) {
            const int32_t d = s1->pos - s0->pos;
            // Rescales the distance into the pair to 0..255: with stops at 0 and 100, t = 25 gives
            // 6375 / 100 = 63.
            const int32_t k = d <= 0 ? 0 : ((t - s0->pos) * 255) / d;
            return s0->color->blend(s1->color, k);
        }
    }
    return last->color;
}
