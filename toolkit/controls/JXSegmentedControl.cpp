/*
 * Keeps a row of segments, each holding its own selected flag and the position last given to it by
 * layout. A press is laid out, hit-tested by segmentAtLocalX and passed to selectSegment, after
 * which the control redraws and fires. A choice reported by the driver enters at
 * applyNativeSelection and shares only the selectSegment step. Drawing and hit-testing both read
 * the stored x and w, so layout has to run before either.
 */
#include "toolkit/controls/JXSegmentedControl.h"

#include "toolkit/controls/JXControlTheme.h"
#include "toolkit/core/JXGraphics.h"

JX_DEFINE_CLASS(JXSegment, Object)
JX_DEFINE_CLASS(JXSegmentedControl, JXControl)

// ---- JXSegment --------------------------------------------------------------------------------

Ref<String> JXSegment::description() const {
    const uint16_t f[] = {uint16_t(tag), uint16_t(selected), uint16_t(x), uint16_t(w)};
    return String::_classDescribe("JXSegment", f, 4, 0xD);
}

// ---- JXSegmentedControl -----------------------------------------------------------------------

Ref<String> JXSegmentedControl::description() const {
    const uint16_t f[] = {uint16_t(multiSelect_)};
    return String::_classDescribe("JXSegmentedControl", f, 1, 0);
}

void JXSegmentedControl::mouseDown(JXEvent* e) {
    if (!_enabledWithSuperviews() || !e) return;
    // Keeps the control alive until fire() returns, even if the action drops the last other
    // reference to it.
    Ref<JXSegmentedControl> self(this);
    const JXRect r = absoluteFrame();
    // Segments added since the last draw still have x and w of 0 and could not be hit without
    // this.
    layout(r.w);
    const int32_t i = segmentAtLocalX(int16_t(e->x - r.x));
    if (i < 0) return;
    selectSegment(i);
    setNeedsDisplay();
    fire();
}

void JXSegmentedControl::attachTo(JXViewTree* t, JXRect frame) {
    JXView::attachTo(t, frame);
    if (isAttached()) t->setPeerOf(index(), this);
}

void JXSegmentedControl::drawRect(JXGraphics* g, JXRect) {
    const JXRect r = bounds();
    layout(r.w);
    const int16_t textY = int16_t((r.h - 12) / 2);
    JXControlTheme::drawSlice(g, "button", JXRect{0, 0, r.w, r.h});
    for (int32_t i = 0; i < count(); ++i) {
        Ref<JXSegment> s = segAt(i);
        if (!s) continue;
        // The fill stays one pixel inside each side: a segment at x 50, 50 wide, is filled from 50
        // + 1 to 98, leaving column 50 to the divider.
        if (s->selected) g->fillRect(JXRect{int16_t(s->x + 1), 3, int16_t(s->w - 2), int16_t(r.h - 6)}, JX_PEN_SELECT);
        if (i > 0) g->fillRect(JXRect{s->x, 3, 1, int16_t(r.h - 6)}, 9);
        g->drawText(s->label, int16_t(s->x + 6), textY, 1, 0);
    }
}

int32_t JXSegmentedControl::kind() const { return JXKindSegmented; }

void JXSegmentedControl::addSegment(const char* label, int32_t tag) {
    Ref<JXSegment> s = make<JXSegment>();
    s->label = label ? label : "";
    s->tag = tag;
    segments_->add(s);
}

void JXSegmentedControl::applyNativeSelection(int32_t i) { selectSegment(i); }

int32_t JXSegmentedControl::count() const { return int32_t(segments_->count()); }

bool JXSegmentedControl::isSelected(int32_t i) const {
    if (i < 0 || i >= count()) return false;
    Ref<JXSegment> s = segAt(i);
    return s && s->selected;
}

const char* JXSegmentedControl::labelAt(int32_t i) const {
    Ref<JXSegment> s = segAt(i);
    return s ? s->label : "";
}

void JXSegmentedControl::layout(int16_t width) {
    const int32_t n = count();
    if (n <= 0) return;
    // A width of 100 over three segments gives per = 33: they start at 0, 33 and 66, and the last
    // is 100 - 66 = 34 wide. With fewer pixels than segments per is 0, so the last one takes the
    // whole width and the others cannot be hit.
    const int32_t per = int32_t(width) / n;
    for (int32_t i = 0; i < n; ++i) {
        Ref<JXSegment> s = segAt(i);
        if (!s) continue;
        s->x = int16_t(per * i);
        s->w = int16_t(i == n - 1 ? width - per * (n - 1) : per);
    }
}

Ref<JXSegment> JXSegmentedControl::segAt(int32_t i) const {
    if (i < 0 || i >= int32_t(segments_->count())) return nullptr;
    Ref<Object> o = segments_->get(uint32_t(i));
    return Ref<JXSegment>(jxCast<JXSegment>(o.get()));
}

int32_t JXSegmentedControl::segmentAtLocalX(int16_t lx) const {
    for (int32_t i = 0; i < count(); ++i) {
        Ref<JXSegment> s = segAt(i);
        // The right edge is exclusive, so a shared boundary belongs to the segment that starts
        // there and to no other.
        if (s && s->x <= lx && lx < s->x + s->w) return i;
    }
    return -1;
}

void JXSegmentedControl::selectSegment(int32_t i) {
    const int32_t n = count();
    // This test must come before the loop below, which would otherwise clear every flag for an
    // index that matches no segment.
    if (i < 0 || i >= n) return;
    if (multiSelect_) {
        if (Ref<JXSegment> s = segAt(i)) s->selected = !s->selected;
        return;
    }
    // Choosing the segment that is already selected keeps it selected; only the toggle above can
    // leave the row with none.
    for (int32_t k = 0; k < n; ++k)
        if (Ref<JXSegment> s = segAt(k)) s->selected = k == i;
}

int32_t JXSegmentedControl::selectedSegment() const {
    // Several flags can be set even in single selection, after multiple selection was switched
    // off; the lowest then counts until the next selectSegment clears the rest.
    for (int32_t i = 0; i < count(); ++i)
        if (isSelected(i)) return i;
    return -1;
}

int32_t JXSegmentedControl::tagAt(int32_t i) const {
    Ref<JXSegment> s = segAt(i);
    return s ? s->tag : -1;
}

void JXSegmentedControl::dealloc() {
    segments_ = nullptr;
    JXControl::dealloc();
}
