/*
 * Places path segments in one row, draws them and turns a press into a selection. layout() writes
 * each box and visibility flag into the segments; painting and hit testing read them back. Every
 * paint lays out first, while a press uses the boxes already there, so a segment added since has
 * width 0 and can't be hit. Changing the segments, separator or character width requests no
 * repaint.
 */
#include "toolkit/controls/JXBreadcrumb.h"

#include <cstdint>
#include <cstring>

#include "toolkit/core/JXGraphics.h"

JX_DEFINE_CLASS(JXBreadcrumbSegment, Object)
JX_DEFINE_CLASS(JXBreadcrumb, JXControl)

Ref<String> JXBreadcrumbSegment::description() const {
    const uint16_t f[] = {uint16_t(tag), uint16_t(x), uint16_t(w), uint16_t(visible)};
    return String::_classDescribe("JXBreadcrumbSegment", f, 4, 0x7);
}

int32_t JXBreadcrumb::slen(const char* s) {
    if (!s) return 0;
    const size_t n = std::strlen(s);
    return n > size_t(INT32_MAX) ? INT32_MAX : int32_t(n);
}

namespace {
// Widths and positions are 16-bit: a long title or path saturates at the
// largest one instead of wrapping round to a negative width.
int16_t sat16(int64_t v) { return int16_t(v > INT16_MAX ? INT16_MAX : (v < INT16_MIN ? INT16_MIN : v)); }
}  // namespace

Ref<String> JXBreadcrumb::description() const {
    const uint16_t f[] = {uint16_t(charWidth_),     uint16_t(segPad_),       uint16_t(sepWidth_),
                          uint16_t(selectedIndex_), uint16_t(elided_),       uint16_t(showEllipsis_),
                          uint16_t(ellipsisX_),     uint16_t(ellipsisW_)};
    return String::_classDescribe("JXBreadcrumb", f, 8, 0xCF);
}

void JXBreadcrumb::dealloc() {
    segments_ = nullptr;
    separator_ = nullptr;
    JXControl::dealloc();
}

int32_t JXBreadcrumb::kind() const { return JXKindView; }

// Does no range check of its own: callers keep i within 0..count()-1.
JXBreadcrumbSegment* JXBreadcrumb::seg(int32_t i) const {
    return static_cast<JXBreadcrumbSegment*>(segments_->get(uint32_t(i)).get());
}

void JXBreadcrumb::addSegment(const char* title, int32_t tag) {
    Ref<JXBreadcrumbSegment> s = make<JXBreadcrumbSegment>();
    s->title = String::withCString(title ? title : "");
    s->tag = tag;
    segments_->add(s);
}

void JXBreadcrumb::clear() {
    segments_->removeAll();
    selectedIndex_ = -1;
}

int32_t JXBreadcrumb::count() const { return int32_t(segments_->count()); }

Ref<JXBreadcrumbSegment> JXBreadcrumb::segAt(int32_t i) const {
    if (i < 0 || i >= count()) return nullptr;
    return Ref<JXBreadcrumbSegment>(seg(i));
}

int32_t JXBreadcrumb::tagAt(int32_t i) const { return i >= 0 && i < count() ? seg(i)->tag : 0; }
const char* JXBreadcrumb::titleAt(int32_t i) const { return i >= 0 && i < count() ? seg(i)->titleText() : ""; }

void JXBreadcrumb::setSeparator(const char* s) { separator_ = String::withCString(s ? s : ""); }

int16_t JXBreadcrumb::naturalWidth(const JXBreadcrumbSegment* s) const {
    // With the default padding of 6 and advance of 7, a 4-byte title gives 12 + 28 = 40. An empty
    // title still takes 12.
    return sat16(2 * int64_t(segPad_) + int64_t(charWidth_) * slen(s->titleText()));
}

void JXBreadcrumb::layout(int16_t width) {
    // Reset ahead of the empty return, so a bar cleared after an elided layout doesn't keep the
    // old flags.
    showEllipsis_ = elided_ = false;
    const int32_t n = count();
    if (n == 0) return;
    int64_t total = int64_t(sepWidth_) * (n - 1);
    for (int32_t i = 0; i < n; ++i) total += naturalWidth(seg(i));
    // One or two segments have no middle to drop, so they are placed in full even when they run
    // past the width.
    if (total <= width || n < 3) {
        int16_t x = 0;
        for (int32_t i = 0; i < n; ++i) {
            JXBreadcrumbSegment* s = seg(i);
            s->visible = true;
            s->x = x;
            s->w = naturalWidth(s);
            x = sat16(int64_t(x) + s->w + (i < n - 1 ? sepWidth_ : 0));
        }
        return;
    }
    elided_ = showEllipsis_ = true;
    for (int32_t i = 1; i < n; ++i) seg(i)->visible = false;
    JXBreadcrumbSegment* first = seg(0);
    const int16_t w0 = naturalWidth(first);
    first->visible = true;
    first->x = 0;
    first->w = w0;
    ellipsisX_ = sat16(int64_t(w0) + sepWidth_);
    ellipsisW_ = sat16(int64_t(segPad_) + 3 * int64_t(charWidth_));
    // What is left for the tail after the first segment, the dots and the separators on either
    // side of them. Four segments of 40 in a width of 200 leave 200 - 40 - 27 - 28 = 105.
    const int64_t room = int64_t(width) - w0 - ellipsisW_ - 2 * int64_t(sepWidth_);
    int64_t used = 0;
    int32_t k = n;
    // Walks back from the end and stops at the first misfit, so the shown tail has no gaps. With
    // room 105 the last segment takes 40, the one before 54 with its separator (94 used), and the
    // next would make 148. If even the last doesn't fit, k stays n and only the first segment and
    // the dots remain.
    for (int32_t i = n - 1; i >= 1; --i) {
        const int64_t need = int64_t(naturalWidth(seg(i))) + (i < n - 1 ? sepWidth_ : 0);
        if (used + need > room) break;
        seg(i)->visible = true;
        used += need;
        k = i;
    }
    int16_t x = sat16(int64_t(ellipsisX_) + ellipsisW_ + sepWidth_);
    for (int32_t i = k; i < n; ++i) {
        JXBreadcrumbSegment* s = seg(i);
        s->x = x;
        s->w = naturalWidth(s);
        x = sat16(int64_t(x) + s->w + (i < n - 1 ? sepWidth_ : 0));
    }
}

int32_t JXBreadcrumb::segmentAtLocalX(int16_t lx) const {
    const int32_t n = count();
    for (int32_t i = 0; i < n; ++i) {
        const JXBreadcrumbSegment* s = seg(i);
        // Boxes are half-open and exclude separators and dots, so a press there finds nothing.
        if (s->visible && s->x <= lx && lx < s->x + s->w) return i;
    }
    return -1;
}

void JXBreadcrumb::mouseDown(JXEvent* e) {
    if (!_enabledWithSuperviews()) return;
    Ref<JXBreadcrumb> self(this);  // the action may release the breadcrumb
    const int32_t i = segmentAtLocalX(int16_t(e->x - absoluteFrame().x));
    if (i < 0) return;
    // Set before fire(), so an action that reads selection() gets the new index.
    selectedIndex_ = i;
    setNeedsDisplay();
    fire();
}

void JXBreadcrumb::drawRect(JXGraphics* g, JXRect) {
    const JXRect b = bounds();
    layout(b.w);
    const int16_t y = int16_t((b.h - 12) / 2);
    const int32_t n = count();
    const char* sep = separator();
    for (int32_t i = 0; i < n; ++i) {
        const JXBreadcrumbSegment* s = seg(i);
        if (!s->visible) continue;
        // The differing value goes by position, not selection: the last segment gets 1, the others
        // 9.
        g->drawText(s->titleText(), sat16(int64_t(s->x) + segPad_), y, i == n - 1 ? 1 : 9, 0);
        if (i >= n - 1) continue;
        const int16_t sx = sat16(int64_t(s->x) + s->w + 3);
        g->drawText(sep, sx, y, 9, 0);
        // Drawn along with segment 0, which stays visible in an elided layout, so the dots appear
        // once.
        if (i == 0 && showEllipsis_) {
            g->drawText("...", ellipsisX_, y, 9, 0);
            g->drawText(sep, sat16(int64_t(ellipsisX_) + ellipsisW_ + 3), y, 9, 0);
        }
    }
}
