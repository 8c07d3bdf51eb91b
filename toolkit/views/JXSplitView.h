// JXSplitView and JXSplitDivider: two panes side by side (or stacked) with a
// divider the user drags. The panes and the divider exist only once the split
// view is attached; before that the pane accessors answer null.
#pragma once

#include <cstdint>

#include "foundation/String.h"
#include "toolkit/core/JXView.h"

constexpr int16_t JX_SPLIT_DIVIDER = 10;  // the divider's thickness
constexpr int16_t JX_SPLIT_MIN = 40;      // smallest pane extent resizing and dragging keep

class JXSplitView;

// The divider band: draws a one-pixel line through its middle and starts the
// split view's drag when pressed.
class JX_API JXSplitDivider : public JXView {
    JX_CLASS(JXSplitDivider, JXView)
public:
    JXSplitDivider() = default;

    void mouseDown(JXEvent* e) override;
    void drawRect(JXGraphics* g, JXRect dirty) override;
    int32_t kind() const override;

    void setSplit(JXSplitView* s) { split_ = s; }
    JXSplitView* split() const { return split_.get(); }

private:
    Weak<JXSplitView> split_;
};

class JX_API JXSplitView : public JXView {
    JX_CLASS(JXSplitView, JXView)
public:
    JXSplitView() = default;

    Ref<String> description() const override;
    // Creates fresh panes and a fresh divider, then lays them out.
    void attachTo(JXViewTree* t, JXRect frame) override;
    int32_t kind() const override;
    // Keeps the divider in range (and, with holdLast, the second pane's
    // extent), then lays out; the panes are not spring-resized. The range
    // clamps never forget the position asked for: growing back restores it.
    void resizeSubviews(int32_t oldW, int32_t oldH, int32_t newW, int32_t newH) override;

    // ---- operations (slot order) ----
    // Follows the pointer until the button is released, clamping the divider.
    virtual void beginDragDivider();
    virtual int16_t dividerPosition() const { return dividerPos_; }
    // Null before attachment.
    virtual Ref<JXView> firstPane() const { return pane0_; }
    virtual bool isVertical() const { return vertical_; }
    // Places panes and divider from the divider position; nothing before attachment.
    virtual void layoutPanes();
    virtual Ref<JXView> secondPane() const { return pane1_; }
    // Stored as given (no clamping), then laid out and redrawn.
    virtual void setDividerPos(int16_t p);
    virtual void setHoldsLast(bool on) { holdLast_ = on; }
    virtual void setVertical(bool v);

    bool holdsLast() const { return holdLast_; }
    JXSplitDivider* divider() const { return divider_.get(); }

protected:
    void dealloc() override;

private:
    Ref<JXView> pane0_;
    Ref<JXView> pane1_;
    Ref<JXSplitDivider> divider_;
    bool vertical_ = false;
    bool holdLast_ = false;
    int16_t dividerPos_ = 120;
    // The position asked for, moved by resizes under holdLast but never
    // clamped: what dividerPos_ returns to once the view is large enough.
    int32_t wantPos_ = 120;
};
