// JXWindow: a top-level window over a driver handle, with its view tree, root
// (content) view, keyboard focus, the view holding the mouse, and the damage
// being repainted. Input delivery and focus live here too.
//
// Sections: JXWindow · drawing callbacks and counters.
#pragma once

#include <cstdint>

#include "toolkit/core/JXControl.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXGeom.h"
#include "toolkit/core/JXImage.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXViewTree.h"

class JX_API JXWindow : public JXResponder {
    JX_CLASS(JXWindow, JXResponder)
public:
    JXWindow();

    int32_t handle() const { return handle_; }
    JXViewTree* tree() const { return tree_.get(); }
    JXView* contentView() const { return contentView_.get(); }
    JXResponder* firstResponder() const { return firstResponder_.get(); }
    JXControl* defaultButton() const { return defaultButton_.get(); }
    JXView* mouseGrab() const { return mouseGrab_.get(); }
    int32_t grabDX() const { return grabDX_; }
    int32_t grabDY() const { return grabDY_; }
    JXRect damage() const { return damage_; }
    bool hasDamage() const { return hasDamage_; }
    int16_t contentW() const { return contentW_; }
    int16_t contentH() const { return contentH_; }

    // The root view takes the window's size at every layout (true after init).
    bool resizesContent = true;

    Ref<String> description() const override;
    void keyDown(JXEvent* e) override;

    // ---- operations (slot order) ----
    // Closes the native window. A window the application lists (addWindow)
    // is forgotten by it, as when the user closes it: once the last one is
    // closed the application's run ends and `run` answers 0 (to replace the
    // last window by another, open the new one first). JXApplication::stop
    // ends the run and leaves the windows open.
    virtual void close();
    virtual void dispatchKey(JXEvent* e);
    virtual void dispatchMouse(JXEvent* e);
    virtual void dispatchMouseDragged(JXEvent* e);
    virtual void dispatchMouseMoved(JXEvent* e);
    virtual void dispatchMouseUp(JXEvent* e);
    virtual void dispatchRightMouse(JXEvent* e);
    virtual void dispatchWheel(JXEvent* e);
    virtual void display();
    virtual void displayAll();
    virtual void hideLine();
    // Node under (e.x, e.y), looking through up to 8 nested scroll documents;
    // may add their scroll offsets to e.y. -1 when nothing is hit.
    virtual int32_t hitScrolled(JXEvent* e);
    virtual bool isOpen() const { return handle_ != 0; }
    virtual void layoutFor(int32_t wx, int32_t wy, int32_t ww, int32_t wh);
    virtual bool makeFirstResponder(JXResponder* r);
    virtual void moveFocus(bool forward);
    // Shows a window of f's size with `content` as its root view, sized to
    // fill it. The content then gets resizeSubviews(old, new) as at any later
    // size change: old is the frame the program gave the content before (the
    // window's size when it had none), so its subviews autoresize from the
    // size they were built for, and an override that lays out its children
    // sees the window's size from the start. isOpen() tells whether the
    // driver made the window.
    virtual void open(const char* title, JXRect f, JXView* content);
    virtual void openWithTree(const char* title, JXRect f, JXViewTree* vt);
    virtual void orderFront();
    virtual void scrollTo(int16_t x, int16_t y);
    virtual int16_t scrollX() const;
    virtual int16_t scrollY() const;
    virtual void setContentSize(int16_t w, int16_t h);
    virtual void setDefaultButton(JXControl* b) { defaultButton_ = b; }
    virtual void setIcon(const char* slice);
    virtual void setInfo(const char* s);
    virtual void setMinimumSize(int32_t w, int32_t h);
    virtual void setModified(bool m);
    virtual void setSubtitle(const char* s);
    virtual void setTitle(const char* s);
    virtual bool showLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, JXRect hot);
    // Window pixels of r (whole content area when r is null) as 0xFFRRGGBB.
    virtual Ref<JXImage> snapshot(const JXRect* r);
    virtual Ref<JXView> viewAt(uint16_t i) const;

    static bool toolbarInChrome();
    // The open window shown under a driver handle, listed by an application
    // or not; null for none. For close requests no application can place.
    static Ref<JXWindow> _withHandle(int32_t handle);
    // A driver's report that the native control of node `node` took the
    // keyboard focus (the user clicked or tabbed into it): its view becomes
    // the first responder when it accepts, so the toolkit's focus and what
    // the user sees agree. Nothing for a node without such a view.
    void _nativeFocusAt(int32_t node);
    // Called after a view of this window was disabled, hidden or taken out
    // of the tree: when the first responder can no longer take the keys, the
    // focus moves on to the next view of the key-view order that can, or to
    // the window itself when none can.
    void _focusLeaving();
    // Whether v could hold the keys: a view of this window the user reaches
    // (enabled and shown, itself and its ancestors) that accepts the first
    // responder.
    bool _takesKeys(JXView* v) const;

protected:
    void dealloc() override;

private:
    void showNative(const char* title, JXRect f);
    void focusOpened();
    // Whether the user can reach v: in this window's tree, enabled and shown
    // (itself and its ancestors).
    bool reaches(JXView* v) const;

    int32_t handle_ = 0;
    Ref<JXViewTree> tree_;
    Ref<JXView> contentView_;
    Weak<JXResponder> firstResponder_;
    Weak<JXControl> defaultButton_;
    Ref<JXView> mouseGrab_;
    int32_t grabDX_ = 0;
    int32_t grabDY_ = 0;
    JXRect damage_{};
    bool hasDamage_ = false;
    int16_t contentW_ = 0;
    int16_t contentH_ = 0;
    int16_t prevW_ = 0;
    int16_t prevH_ = 0;
};

// ---- drawing callbacks and counters -------------------------------------------------------
// How many nodes window paints visited, and how many views they drew.
extern JX_API uint32_t gUserDrawVisits;
extern JX_API uint32_t gUserDrawDraws;

extern "C" {
// A window's content-draw callback: lays out the root view, then has the
// driver walk the node store. ud is the JXWindow.
JX_API void jx_window_draw(int32_t handle, int32_t wx, int32_t wy, int32_t ww, int32_t wh, void* ud);
// Per-node callback of a window paint: draws one view, skipping views outside
// the damage and OpenGL views. ud is the JXWindow.
JX_API int32_t jx_userdraw(void* tree, int32_t node, void* ud);
// Per-node callback of own surfaces and scroll documents: no culling. ud is the JXViewTree.
JX_API int32_t jx_surface_userdraw(void* tree, int32_t node, void* ud);
// Paints the subtree of `node` into the driver's current surface of w x h.
JX_API void jx_draw_node_surface(JXViewTree* vt, int32_t node, int32_t w, int32_t h);
JX_API void jx_view_surface_draw(JXView* v, int32_t w, int32_t h);
}
