// JXView: the base of everything shown in a window. A view's frame, hidden and
// enabled state live in its node of the window's view tree; the view keeps
// its tree and superview (weakly), its node index, its subviews (strongly),
// its autoresize mask and whether it paints into its own surface.
//
// Sections: process-wide redraw and tracking state · JXView · JXShieldView.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/Array.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXGeom.h"
#include "toolkit/core/JXViewDriver.h"
#include "toolkit/core/JXViewTree.h"

class JXGraphics;
class JXView;

// ---- process-wide redraw and tracking state ---------------------------------------------------
// Set by every view that needs repainting; cleared by the display pass.
extern JX_API bool gNeedsDisplay;
// Set while a window hands a press to a view; drag tracking runs only then.
extern JX_API bool gJXPressLive;
// Added to every tracked drag position.
extern JX_API int32_t gJXDragDX;
extern JX_API int32_t gJXDragDY;
// The modifiers the user holds at a tracked drag's latest step: the press's
// when tracking starts, then what the driver's trackDragStep saw at each step
// and at the release (a driver that cannot tell leaves them as they are).
extern JX_API uint16_t gJXDragModifiers;
// The modal mouse-tracking routine views call from trackMouse (null: none).
using JXTrackMouseFn = void (*)(JXView* view, JXEvent* press);
extern JX_API JXTrackMouseFn gJXTrackMouse;

// ---- JXView -----------------------------------------------------------------------------------
class JX_API JXView : public JXResponder {
    JX_CLASS(JXView, JXResponder)
public:
    JXView();

    JXViewTree* owner() const { return owner_.get(); }
    uint16_t index() const { return index_; }
    JXView* superview() const { return superview_.get(); }
    Array* subviews() const { return subviews_.get(); }
    int32_t autoresizeMask() const { return autoresizeMask_; }
    bool isAttached() const { return owner_.get() != nullptr; }

    // One axis of autoresizing: the new position and size of a subview at
    // `pos` with extent `size` when its superview goes from oldP to newP.
    static int32_t springPos(int32_t pos, int32_t size, int32_t oldP, int32_t newP, bool leadFlex, bool sizeFlex);
    static int32_t springSize(int32_t pos, int32_t size, int32_t oldP, int32_t newP, bool leadFlex, bool sizeFlex);

    Ref<String> description() const override;

    // ---- operations (slot order) ----
    virtual JXRect absoluteFrame() const;
    // Attaches v to this view's tree with frame f (relative to this view) and
    // links it as the last subview. A view that cannot be attached (a full
    // tree) is left unattached and unlinked. On a view that is not attached
    // yet (a hierarchy built before the window opens) v is kept with its
    // frame and attached, with its own subviews, when this view is.
    virtual void addSubview(JXView* v, JXRect f);
    virtual void adoptObject(JXViewTree* t, uint16_t i);
    // Appends a node of this view's kind to t; on refusal the view stays unattached.
    virtual void attachTo(JXViewTree* t, JXRect frame);
    virtual JXRect bounds() const;
    // Draws the view in its own coordinates; dirty is always its whole bounds.
    virtual void drawRect(JXGraphics* g, JXRect dirty);
    virtual JXRect frame() const;
    virtual bool hitScrollContains(int16_t x, int16_t y);
    virtual int32_t hitScrollDoc();
    virtual int32_t hitScrollOffset();
    virtual bool isEnabled() const;
    virtual bool isHidden() const;
    virtual int32_t kind() const;
    // The view no longer shows in the native window it was realised in (the
    // window closed, or the view left its tree): a view that keeps a link to
    // a native peer drops it here, so what the program does to it later
    // reaches only its own state, never a control a new window made under
    // the same handle and node. Shown again, it is linked anew.
    virtual void nativeDetach();
    virtual bool ownsGL() const;
    virtual bool paintsInOwnSurface() const;
    virtual void removeAllSubviews();
    virtual void removeFromSuperview();
    // Called with this view's old and new size whenever its size changes
    // through its superview's autoresizing, a window's resize, and once when
    // JXWindow::open gives a content view its size. The base moves and sizes
    // each subview by its autoresize mask and passes the change on to it. An
    // override that lays out its own children must call
    // JXView::resizeSubviews(oldW, oldH, newW, newH) to keep the other
    // subviews (and their subviews) autoresizing.
    virtual void resizeSubviews(int32_t oldW, int32_t oldH, int32_t newW, int32_t newH);
    // The autoresize mask says which of a subview's distances and sizes follow
    // its superview's size; each axis is read on its own. Horizontally (the
    // same with TOP, BOTTOM and FLEX_HEIGHT vertically):
    //   none, or JX_ANCHOR_LEFT           keeps its x and width (pinned to the left edge)
    //   JX_ANCHOR_RIGHT                   keeps its width and its distance to the right edge
    //   JX_FLEX_WIDTH, or LEFT | RIGHT    keeps both distances: the width takes the change
    //   JX_ANCHOR_RIGHT | JX_FLEX_WIDTH   keeps the right distance; the left distance and
    //                                     the width share the change in proportion
    // An anchor names the edge whose distance is kept; a flex bit lets the
    // size change. A size that would go below 0 stays 0.
    virtual void setAutoresizeMask(int32_t mask);
    virtual void setEnabled(bool e);
    virtual void setFrame(JXRect f);
    virtual void setHidden(bool h);
    virtual void setNeedsDisplay();
    virtual void setNeedsDisplayInRect(JXRect abs);
    virtual void setOwnSurface(bool on);
    // How a view follows a drag: called from mouseDown with the press, it hands
    // every move of the pointer to mouseDragged (repainting what that marked)
    // and the release to mouseUp, and returns once the button is up. Nothing
    // else delivers mouseDragged or mouseUp to a view: without this call a view
    // gets the press alone. Positions are window content coordinates, as the
    // press's. It tracks at most once per press.
    virtual void trackMouse(JXEvent* press);

    // nativeDetach on this view and every view below it.
    void detachNativeSubtree();

    // Whether the user can act on the view: it and every view above it are
    // enabled. isEnabled answers the view's own flag, which a disabled
    // superview leaves alone, so enabling the superview again gives the
    // view back its own state.
    bool _enabledWithSuperviews() const;

    // Attaches the subviews added while this view was not attached, with the
    // frames they were given. addSubview and JXWindow::open call it; code that
    // calls attachTo itself calls it afterwards.
    void attachPendingSubviews();

    // A zero-terminated copy of n bytes of s that lives exactly as long as
    // this view: for handing a borrowed text to a receiver that keeps it by
    // pointer (a table's column titles, a tab's label).
    const char* _keepText(const char* s, size_t n);

protected:
    void dealloc() override;
    // For a view taking (on) or giving up the first responder: tells the
    // driver, so a native control shows the keyboard focus where the toolkit
    // has it. Answers true, as becomeFirstResponder and resignFirstResponder do.
    bool focusNative(bool on);

private:
    void unlinkPending();

    JXRect pendingFrame_{};  // the frame of a view not attached yet
    // Hidden and enabled states set before the view was attached (-1: none),
    // given to its node when it is.
    int8_t pendingHidden_ = -1, pendingEnabled_ = -1;
    bool pending_ = false;   // kept by a superview that is not attached yet
    Weak<JXViewTree> owner_;
    uint16_t index_ = 0;
    Weak<JXView> superview_;
    Ref<Array> subviews_;
    int32_t autoresizeMask_ = 0;
    bool ownSurface_ = false;
    Ref<Array> keptTexts_;  // of _keepText, created on first use
};

// ---- JXShieldView -------------------------------------------------------------------------------
// A native layer above its siblings that takes mouse presses away from the
// native controls beneath it; never the keyboard focus. It is its node's peer:
// a driver whose shield forwards presses through that view finds it there.
class JX_API JXShieldView : public JXView {
    JX_CLASS(JXShieldView, JXView)
public:
    bool acceptsFirstResponder() override;
    void attachTo(JXViewTree* t, JXRect frame) override;
    int32_t kind() const override;
};
