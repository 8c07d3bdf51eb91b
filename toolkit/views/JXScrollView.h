// JXScrollView: a tall document seen through a view of fixed size, with one
// vertical offset, an optional header strip and its scroll bar (JXScrollbar).
// Whether the installed driver's container scrolls the document (the native
// path) or the view moves the document node itself (the self-managed path)
// is asked anew at every use.
//
// Sections: JXScrollbar · JXScrollView · the document callback.
#pragma once

#include <cstdint>

#include "toolkit/core/JXView.h"

class JXScrollView;

// Told whenever a scroll view's offset or document height changes, so an
// owner that places the document's content itself (a tall document) can
// follow. Implemented on an Object subclass (the scroll view holds it weakly).
class JX_API JXScrollObserver {
public:
    virtual ~JXScrollObserver() = default;
    virtual void scrollViewDidScroll(JXScrollView* s) = 0;
};

// ---- JXScrollbar ----------------------------------------------------------------------------
// The self-drawn vertical bar of a scroll view: arrow buttons, a track and a
// thumb. It keeps no offset: it reads its scroll view and changes the offset
// only through it. Positions are relative to the bar's top left.
class JX_API JXScrollbar : public JXView {
    JX_CLASS(JXScrollbar, JXView)
public:
    JXScrollbar() = default;

    Ref<String> description() const override;
    void mouseDown(JXEvent* e) override;
    void attachTo(JXViewTree* t, JXRect frame) override;
    void drawRect(JXGraphics* g, JXRect dirty) override;
    int32_t kind() const override { return JXKindView; }

    // ---- geometry (slot order) ----
    virtual int16_t arrowBottomH() const;
    virtual int16_t arrowH() const;
    // Modal thumb drag; grabDY is the press's distance below the thumb's top.
    virtual void dragThumb(int32_t grabDY);
    virtual bool drawnNatively() const;
    virtual int32_t pagePermille() const;
    // Arrow heights (below 0: square) and the shortest thumb; no redraw.
    virtual void setNativeGeometry(int32_t top, int32_t bottom, int32_t shortest);
    virtual int32_t thumbH() const;
    virtual int32_t thumbY() const;
    virtual int32_t trackH() const;
    virtual int32_t trackTop() const;
    virtual int32_t valuePermille() const;

    Weak<JXScrollView> scroll;
    int32_t capTop = -1;
    int32_t capBottom = -1;
    int32_t minThumb = 20;

protected:
    void dealloc() override;
};

// ---- JXScrollView -----------------------------------------------------------------------------
class JX_API JXScrollView : public JXView {
    JX_CLASS(JXScrollView, JXView)
public:
    JXScrollView() = default;

    Ref<String> description() const override;
    void mouseDown(JXEvent* e) override;
    void mouseDragged(JXEvent* e) override;
    void mouseUp(JXEvent* e) override;
    void scrollWheel(JXEvent* e) override;
    // Builds the clip view, the document inside it and the bar.
    void attachTo(JXViewTree* t, JXRect frame) override;
    // Strokes the border on the self-managed path.
    void drawRect(JXGraphics* g, JXRect dirty) override;
    bool hitScrollContains(int16_t x, int16_t y) override;
    int32_t hitScrollDoc() override;
    int32_t hitScrollOffset() override;
    int32_t kind() const override { return JXKindScroll; }
    // The view core's autoresizing, then the layout for the new size: the
    // document takes the clip's new width at once.
    void resizeSubviews(int32_t oldW, int32_t oldH, int32_t newW, int32_t newH) override;

    // ---- operations (slot order) ----
    virtual void applyShape();
    virtual void beginPan(int32_t y);
    virtual void clearBorder();
    virtual int32_t contentPx() const;
    // The document view, where callers add their content; null before attachTo.
    virtual Ref<JXView> document() const;
    virtual int32_t edgePx() const;
    virtual int32_t maxScroll() const;
    virtual int32_t nativeBorderRGB() const;
    virtual int32_t nativeContentHeight() const;
    virtual int32_t nativeCornerRadius() const;
    // The user scrolled the native container to px: recorded and reported as
    // a Scrolled event when it moved.
    virtual void nativeDidScroll(int32_t px);
    virtual int32_t nativeDocNode() const;
    virtual bool needsBar() const;
    virtual void relayout();
    virtual void scrollByLines(int32_t lines);
    virtual void scrollPage(int32_t dir);
    virtual int32_t scrollPx() const;
    // Clamps into 0..maxScroll and applies; an unchanged offset does nothing.
    virtual void scrollTo(int32_t off);
    virtual void setBorderRGB(int32_t r, int32_t g, int32_t b);
    virtual void setCornerRadius(int32_t r);
    virtual void setDocumentHeight(int32_t h);
    // The header is owned and placed by the caller; the view keeps it weakly
    // and reserves a strip of height h at its top.
    virtual void setHeaderView(JXView* hv, int16_t h);
    virtual void setLineHeight(int16_t h);
    virtual int32_t viewportPx() const;

    JXView* clipView() const { return clip_.get(); }
    JXScrollbar* scrollbar() const { return vbar_.get(); }
    int32_t scrollOffset() const { return scrollOffset_; }
    // A document taller than a view frame can be (16 bits) is never moved
    // whole: on the self-managed path its node stays at the clip's top, no
    // taller than the viewport, and its owner places the content at
    // (document y - documentShift()). 0 for documents that fit.
    int32_t documentShift() const;
    bool isTallDocument() const { return docHeight_ > kMaxFrameHeight; }
    // The program's observer: one at a time, replaced by the next, cleared by
    // null. Held weakly; must implement JXScrollObserver. A table's own link
    // to its scroll view is kept apart and is told first: an observer set
    // here never stops the table from following its scrolling.
    void setScrollObserver(Object* o);
    // For a scroll view no driver realizes (one inside a table's subtree,
    // which drivers leave to the toolkit): it moves its document itself even
    // when the driver scrolls natively.
    void setSelfManaged(bool on) { selfManaged_ = on; }
    static constexpr int32_t kMaxFrameHeight = 32767;
    int16_t lineHeight() const { return lineHeight_; }
    int16_t headerHeight() const { return headerH_; }
    bool isPanning() const { return panning_; }

protected:
    void dealloc() override;

private:
    // Whether the installed driver scrolls the document itself.
    bool nativePath() const;
    // Places the document node for the current offset (no event).
    void placeDocument();
    void tellObserver();
    // The view that made this scroll view part of itself (a table) follows
    // every offset: held weakly, out of the program's reach.
    friend class JXTableView;
    void setOwnerObserver(Object* o);

    Ref<JXView> clip_;
    Ref<JXView> doc_;
    Ref<JXScrollbar> vbar_;
    Weak<JXView> headerView_;
    Weak<Object> observer_;
    Weak<Object> ownerObserver_;
    int32_t scrollOffset_ = 0;
    int16_t sbWidth_ = 14;
    int16_t headerH_ = 0;
    int16_t lineHeight_ = 16;
    int32_t docHeight_ = 0;
    int16_t cornerRadius_ = 0;
    int32_t borderRGB_ = -1;
    bool panning_ = false;
    bool selfManaged_ = false;
    int32_t panStartY_ = 0;
    int32_t panStartOff_ = 0;
};

// ---- the document callback -------------------------------------------------------------------
// Paints the document of scroll view sp into the current surface, clipped to
// docW x docH; drivers call it from their native container's paint.
extern "C" JX_API void jx_scroll_draw(void* sp, int32_t docW, int32_t docH);
