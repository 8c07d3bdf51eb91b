// JXBreadcrumb: a self-drawn path bar, a row of text segments between
// separators. When the row is too wide and has three segments or more, the
// middle gives way to "...": the first segment stays, then as many of the
// last ones as fit. Widths come from byte counts at a fixed advance, so the
// layout is the same in every build. A click on a segment selects it and fires.
#pragma once

#include <cstdint>

#include "foundation/Array.h"
#include "foundation/String.h"
#include "toolkit/core/JXControl.h"

class JX_API JXBreadcrumbSegment : public Object {
    JX_CLASS(JXBreadcrumbSegment, Object)
public:
    JXBreadcrumbSegment() = default;
    Ref<String> description() const override;
    const char* titleText() const { return title->cString(); }

    Ref<String> title = make<String>();  // the segment's own copy
    int32_t tag = 0;
    int16_t x = 0;  // box, set by layout
    int16_t w = 0;
    bool visible = true;  // hidden segments are neither drawn nor hit
};

class JX_API JXBreadcrumb : public JXControl {
    JX_CLASS(JXBreadcrumb, JXControl)
public:
    JXBreadcrumb() = default;

    // Bytes of s before its zero; 0 for null.
    static int32_t slen(const char* s);

    Ref<String> description() const override;
    // Selects the segment under the press (by the last layout) and fires.
    void mouseDown(JXEvent* e) override;
    // Lays out for the current width, then draws the visible segments.
    void drawRect(JXGraphics* g, JXRect dirty) override;
    int32_t kind() const override;

    // ---- operations (slot order) ----
    // The breadcrumb keeps its own copy of the title; no layout, no redraw.
    virtual void addSegment(const char* title, int32_t tag);
    // Removes every segment and the selection.
    virtual void clear();
    virtual int32_t count() const;
    virtual void layout(int16_t width);
    // 2 x segPad + charWidth x the title's bytes, saturated at INT16_MAX.
    virtual int16_t naturalWidth(const JXBreadcrumbSegment* s) const;
    // Segment i, or null outside 0..count()-1.
    virtual Ref<JXBreadcrumbSegment> segAt(int32_t i) const;
    // The first visible segment whose box holds lx, else -1.
    virtual int32_t segmentAtLocalX(int16_t lx) const;
    virtual int32_t selection() const { return selectedIndex_; }
    // Kept as a copy; null is taken as "".
    virtual void setSeparator(const char* s);
    virtual void setCharWidth(int16_t w) { charWidth_ = w; }
    // Tag of segment i; 0 outside the segments.
    virtual int32_t tagAt(int32_t i) const;
    // Title of segment i; "" outside the segments.
    virtual const char* titleAt(int32_t i) const;

    const char* separator() const { return separator_->cString(); }
    int16_t charWidth() const { return charWidth_; }
    int16_t segPad() const { return segPad_; }
    int16_t sepWidth() const { return sepWidth_; }
    bool elided() const { return elided_; }
    bool showEllipsis() const { return showEllipsis_; }
    int16_t ellipsisX() const { return ellipsisX_; }
    int16_t ellipsisW() const { return ellipsisW_; }

protected:
    void dealloc() override;

private:
    JXBreadcrumbSegment* seg(int32_t i) const;

    Ref<Array> segments_ = make<Array>();
    int16_t charWidth_ = 7;
    int16_t segPad_ = 6;
    int16_t sepWidth_ = 14;
    Ref<String> separator_ = String::withCString(">");
    int32_t selectedIndex_ = -1;
    bool elided_ = false;
    bool showEllipsis_ = false;
    int16_t ellipsisX_ = 0;
    int16_t ellipsisW_ = 0;
};
