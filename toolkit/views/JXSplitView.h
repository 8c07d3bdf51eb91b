// JXSplitView and JXSplitDivider: two panes side by side (or stacked) with a
// divider the user drags. The panes and the divider exist from the start, so
// a split view's panes can be filled before it is shown; the panes leave the
// divider's band free, so the whole band shows and takes presses also when a
// pane holds a native widget (a text view, a table).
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

// Geometry, with the split view's extent S along its axis (its width, or its
// height when vertical) and the divider position p (the divider line's
// centre): the first pane ends 5 pixels before p, the second starts 5 pixels
// after it, and the divider's 10-pixel band lies between them. The position
// always fits: p is at most S - JX_SPLIT_MIN, never leaves a pane negative,
// and with holdLast is at least JX_SPLIT_MIN. The position asked for (by
// setDividerPos or a drag) is kept apart from the fitted one, so a split view
// shrunk and grown again gets its layout back.
class JX_API JXSplitView : public JXView {
    JX_CLASS(JXSplitView, JXView)
public:
    // Makes the two panes and the divider (added as subviews waiting for the
    // split view's tree).
    JXSplitView();

    Ref<String> description() const override;
    // Attaches the panes and the divider with the split view and lays them out.
    void attachTo(JXViewTree* t, JXRect frame) override;
    int32_t kind() const override;
    // Fits the divider to the new size (with holdLast, moving it by the size
    // change so the second pane keeps its extent), then lays out; the panes
    // are not spring-resized.
    void resizeSubviews(int32_t oldW, int32_t oldH, int32_t newW, int32_t newH) override;

    // ---- operations (slot order) ----
    // Follows the pointer until the button is released, clamping the divider.
    virtual void beginDragDivider();
    virtual int16_t dividerPosition() const { return dividerPos_; }
    // Never null. Before the split view is attached the pane is laid out for
    // the frame the split view has so far (its bounds are 0 x 0 until it has one).
    virtual Ref<JXView> firstPane() const;
    virtual bool isVertical() const { return vertical_; }
    // Fits the divider to the split view's frame and places panes and divider.
    // A pane's contents autoresize with it, laid out for no less than
    // JX_SPLIT_MIN pixels each way: a smaller pane clips them, and they are
    // whole again when it grows (a split view collapsed to nothing and
    // restored shows its contents as before).
    virtual void layoutPanes();
    virtual Ref<JXView> secondPane() const;
    // Asks for the divider at p, fitted to the split view's size (now and at
    // every later resize), then lays out and redraws.
    virtual void setDividerPos(int16_t p);
    virtual void setHoldsLast(bool on) { holdLast_ = on; }
    virtual void setVertical(bool v);

    bool holdsLast() const { return holdLast_; }
    JXSplitDivider* divider() const { return divider_.get(); }

protected:
    void dealloc() override;

private:
    int32_t fitted(int32_t want, int32_t extent) const;
    void layoutPane(JXView* pane, JXRect n, int which);

    Ref<JXView> pane0_;
    Ref<JXView> pane1_;
    Ref<JXSplitDivider> divider_;
    bool vertical_ = false;
    bool holdLast_ = false;
    int16_t dividerPos_ = 120;
    // The position asked for, moved by resizes under holdLast but never
    // clamped: what dividerPos_ returns to once the view is large enough.
    int32_t wantPos_ = 120;
    // The size each pane's contents were last laid out for (0 x 0: none yet).
    JXSize laid_[2] = {};
    // Whether each pane was collapsed to nothing, and so hidden, at the last layout.
    bool collapsed_[2] = {};
};
