// JXScrollbar and JXScrollView. Sections: JXScrollbar · metrics and layout ·
// scrolling · panning · shape and border · hit testing · the document callback.
#include "toolkit/views/JXScrollView.h"

#include <algorithm>
#include <climits>

#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/drawing/JXPainter.h"
#include "toolkit/drawing/JXShapePath.h"

// Scrolls a document taller than its viewport, inside a clipping view that relayout fits between
// header, border and bar. Either the driver's native container holds the position, or the code
// here moves the document's frame itself; nativePath decides between the two at each call. Line,
// page, wheel, thumb and pan input ends in scrollTo, which clamps the offset, moves the content,
// then tells the observers and the event tap. The bar stores no position: it works its thumb out
// from the scroll view's numbers. attachTo has to run first, since scrollTo and relayout do
// nothing without a tree.
JX_DEFINE_CLASS(JXScrollbar, JXView)
JX_DEFINE_CLASS(JXScrollView, JXView)

// ---- JXScrollbar ------------------------------------------------------------------------------
Ref<String> JXScrollbar::description() const {
    // Each value is cut to its low 16 bits.
    const uint16_t f[] = {uint16_t(capTop), uint16_t(capBottom), uint16_t(minThumb)};
    return String::_classDescribe("JXScrollbar", f, 3, 0x7);
}

void JXScrollbar::dealloc() {
    scroll = nullptr;
    JXView::dealloc();
}

void JXScrollbar::attachTo(JXViewTree* t, JXRect frame) {
    JXView::attachTo(t, frame);
    if (isAttached()) t->setPeerOf(index(), this);
}

void JXScrollbar::setNativeGeometry(int32_t top, int32_t bottom, int32_t shortest) {
    // A top of 0 or more switches the bar to native measurements; a negative one returns it to
    // arrows as tall as the bar is wide.
    capTop = top;
    capBottom = bottom;
    minThumb = shortest;
}

bool JXScrollbar::drawnNatively() const { return capTop >= 0; }
int16_t JXScrollbar::arrowH() const { return int16_t(capTop >= 0 ? capTop : bounds().w); }
int16_t JXScrollbar::arrowBottomH() const { return int16_t(capBottom >= 0 ? capBottom : bounds().w); }
int32_t JXScrollbar::trackTop() const { return arrowH(); }
// Negative when the bar is shorter than its two arrows: 20 high with 15-pixel arrows gives -10.
// thumbH and drawRect therefore test for less than 1.
int32_t JXScrollbar::trackH() const { return bounds().h - arrowH() - arrowBottomH(); }

// Without a scroll view the bar shows the whole document: a full page at 0.
int32_t JXScrollbar::pagePermille() const {
    Ref<JXScrollView> s = scroll.strong();
    const int32_t c = s ? s->contentPx() : 0;
    // A 200-pixel bar over an 800-pixel document gives 250. The clamp raises a very long
    // document's 0 to 1 and holds a short document at 1000.
    const int32_t v = c > 0 ? bounds().h * 1000 / c : 1000;
    return std::clamp(v, 1, 1000);
}

int32_t JXScrollbar::valuePermille() const {
    Ref<JXScrollView> s = scroll.strong();
    const int32_t m = s ? s->maxScroll() : 0;
    // 0 at the top, 1000 at the furthest offset. The product needs 64 bits once the offset passes
    // about 2.1 million pixels, and a document that cannot scroll answers 0 instead of dividing by
    // zero.
    return m > 0 ? int32_t(int64_t(s->scrollPx()) * 1000 / m) : 0;
}

int32_t JXScrollbar::thumbH() const {
    Ref<JXScrollView> s = scroll.strong();
    const int32_t c = s ? s->contentPx() : 0, t = trackH();
    // With no content the thumb fills the track, and the division below never sees a zero height.
    if (c < 1 || t < 1) return t;
    // A bar 200 high with 16-pixel arrows has a track of 168; over an 800-pixel document the thumb
    // is 200 * 168 / 800 = 42. The native form goes through permille and so rounds more coarsely.
    int32_t d = drawnNatively() ? t * pagePermille() / 1000 : int32_t(int64_t(bounds().h) * t / c);
    if (d < minThumb) d = minThumb;
    if (d > t) d = t;  // the track wins over the minimum
    return d;
}

int32_t JXScrollbar::thumbY() const {
    // The thumb's top moves only over the track minus the thumb. With track 168, thumb 42 and a
    // maximum offset of 600, offset 300 gives 16 + 126 * 300 / 600 = 79, and offset 600 gives 142,
    // where the thumb's end meets the lower arrow.
    const int32_t travel = trackH() - thumbH();
    if (drawnNatively()) return trackTop() + travel * valuePermille() / 1000;
    Ref<JXScrollView> s = scroll.strong();
    const int32_t m = s ? s->maxScroll() : 0;
    // 64-bit: travel times a 32-bit offset does not fit in 32 bits.
    return m > 0 ? trackTop() + int32_t(int64_t(travel) * s->scrollPx() / m) : trackTop();
}

void JXScrollbar::drawRect(JXGraphics* g, JXRect) {
    Ref<JXScrollView> s = scroll.strong();
    if (!s) return;
    const JXRect b = bounds();
    const int16_t w = b.w, h = b.h;
    g->fillRect(JXRect{0, 0, w, h}, JX_PEN_GREY);
    g->drawLine(0, 0, 0, h, JX_PEN_BLACK);
    const int16_t mid = int16_t(w / 2), a = arrowH(), ab = arrowBottomH();
    g->fillTriangle(mid, 4, int16_t(mid - 4), int16_t(a - 5), int16_t(mid + 4), int16_t(a - 5), JX_PEN_BLACK);
    g->fillTriangle(mid, int16_t(h - 5), int16_t(mid - 4), int16_t(h - ab + 4), int16_t(mid + 4),
                    int16_t(h - ab + 4), JX_PEN_BLACK);
    g->drawLine(0, a, w, a, JX_PEN_BLACK);
    g->drawLine(0, int16_t(h - ab), w, int16_t(h - ab), JX_PEN_BLACK);
    // No thumb when the document fits the bar or the arrows leave no track. The thumb's place
    // comes from the same methods mouseDown uses, so what is drawn is what a press hits.
    if (s->contentPx() > h && trackH() >= 1) {
        const int16_t ty = int16_t(thumbY()), th = int16_t(thumbH());
        g->fillRect(JXRect{2, ty, int16_t(w - 3), th}, JX_PEN_LIGHT_GREY);
        const int16_t bottom = int16_t(ty + th - 1), right = int16_t(w - 1);
        g->drawLine(2, ty, right, ty, JX_PEN_BLACK);
        g->drawLine(2, bottom, right, bottom, JX_PEN_BLACK);
        g->drawLine(2, ty, 2, bottom, JX_PEN_BLACK);
        g->drawLine(right, ty, right, bottom, JX_PEN_BLACK);
    }
}

// One action per press: a line, a page, or a thumb drag.
void JXScrollbar::mouseDown(JXEvent* e) {
    Ref<JXScrollView> s = scroll.strong();
    if (!s || !e) return;
    // Event positions are compared in the bar's own coordinates, the ones thumbY answers in.
    const int32_t y = e->y - absoluteFrame().y;
    const int32_t h = bounds().h;
    if (y < arrowH()) {
        s->scrollByLines(-1);
    } else if (y >= h - arrowBottomH()) {
        s->scrollByLines(1);
    } else {
        // A press above or below the thumb moves a page that way. On the thumb, y - ty records
        // where it was grabbed, so it does not jump to put its top under the pointer.
        const int32_t ty = thumbY(), th = thumbH();
        if (y < ty) s->scrollPage(-1);
        else if (y < ty + th) dragThumb(y - ty);
        else s->scrollPage(1);
    }
}

void JXScrollbar::dragThumb(int32_t grabDY) {
    Ref<JXScrollView> s = scroll.strong();
    if (!s || !gDriver) return;
    // The geometry is read once, before the loop, and stays fixed for the whole drag; scrollTo
    // still clamps to the current maximum. The strong reference keeps the scroll view alive while
    // observers run.
    const int32_t ay = absoluteFrame().y;
    const int32_t travel = trackH() - thumbH();
    const int32_t m = s->maxScroll();
    int32_t x = 0, y = 0;
    while (gDriver->trackDragStep(&x, &y) != 0) {
        // Clamped before it is narrowed: a step far past the track on a long
        // document works out beyond 32 bits.
        const int64_t off = travel > 0 ? int64_t(y - ay - trackTop() - grabDY) * m / travel : 0;
        // This inverts thumbY: with 126 pixels of travel and a maximum of 600, a thumb top 63
        // below the track's top gives 63 * 600 / 126 = 300.
        s->scrollTo(int32_t(off < 0 ? 0 : off > m ? m : off));
        // Control stays in this loop until the drag ends, so each step shows its own result.
        if (gApp) gApp->displayIfNeeded();
    }
}

// ---- JXScrollView: creation ----------------------------------------------------------------------
Ref<String> JXScrollView::description() const {
    // Only the low 16 bits of each field are passed: a document height of 70000 appears as 4464,
    // and a border colour loses its red byte.
    const uint16_t f[] = {uint16_t(scrollOffset_), uint16_t(sbWidth_),   uint16_t(headerH_),
                          uint16_t(lineHeight_),   uint16_t(docHeight_), uint16_t(cornerRadius_),
                          uint16_t(borderRGB_),    uint16_t(panning_),   uint16_t(panStartY_),
                          uint16_t(panStartOff_)};
    return String::_classDescribe("JXScrollView", f, 10, 0x7F);
}

void JXScrollView::dealloc() {
    observer_ = nullptr;
    ownerObserver_ = nullptr;
    clip_ = nullptr;
    doc_ = nullptr;
    vbar_ = nullptr;
    headerView_ = nullptr;
    JXView::dealloc();
}

// Worked out at each call, so layout, scrolling and drawing follow the present driver. A
// self-managed view stays off the native path whatever the driver offers.
bool JXScrollView::nativePath() const { return !selfManaged_ && gDriver && gDriver->scrollsNatively(); }

void JXScrollView::attachTo(JXViewTree* t, JXRect frame) {
    JXView::attachTo(t, frame);
    if (!isAttached()) return;  // the store refused the node
    t->setPeerOf(index(), this);
    const int16_t w = frame.w, h = frame.h;
    // The document sits inside the clip while the bar is the clip's sibling, so scrolled content
    // is cut at the viewport and the bar stays in place. The clip starts at full width, under the
    // bar, until relayout narrows it.
    clip_ = make<JXView>();
    addSubview(clip_, JXRect{0, 0, w, h});
    if (clip_->isAttached()) t->setClipsOf(clip_->index(), true);
    clip_->setAutoresizeMask(JX_FLEX_WIDTH | JX_FLEX_HEIGHT);
    doc_ = make<JXView>();
    clip_->addSubview(doc_, JXRect{0, 0, w, h});
    vbar_ = make<JXScrollbar>();
    // The bar's link back is read through strong(), so the bar has to cope with a scroll view that
    // is gone.
    vbar_->scroll = this;
    addSubview(vbar_, JXRect{int16_t(w - sbWidth_), 0, sbWidth_, h});
    vbar_->setAutoresizeMask(JX_ANCHOR_RIGHT | JX_FLEX_HEIGHT);
    // A radius or border set before attachment was only stored, because applyShape needs a tree;
    // it takes effect here.
    if (cornerRadius_ > 0 || borderRGB_ >= 0) applyShape();
}

Ref<JXView> JXScrollView::document() const { return doc_; }

// ---- metrics and layout --------------------------------------------------------------------------
int32_t JXScrollView::contentPx() const { return docHeight_; }
int32_t JXScrollView::nativeContentHeight() const { return docHeight_; }

int32_t JXScrollView::viewportPx() const {
    // Once the clip exists its height is the viewport, already less header and border, so a caller
    // that changes those must place the clip before asking for maxScroll.
    if (clip_) return clip_->frame().h;
    return frame().h - headerH_;
}

// An 800-pixel document in a 200-pixel viewport scrolls to at most 600; a shorter document gives
// 0.
int32_t JXScrollView::maxScroll() const { return std::max(docHeight_ - viewportPx(), 0); }
bool JXScrollView::needsBar() const { return viewportPx() < docHeight_; }

int32_t JXScrollView::scrollPx() const {
    if (nativePath()) {
        JXViewTree* t = owner();
        // The container's own position is the current one, since scrollOffset_ may lag behind what
        // the user did there.
        return t ? gDriver->nativeScrollPx(t->objects(), index()) : scrollOffset_;
    }
    return scrollOffset_;
}

// A negative colour means no border. The one-pixel edge insets the clip on all four sides so the
// content does not cover the line.
int32_t JXScrollView::edgePx() const { return !nativePath() && borderRGB_ >= 0 ? 1 : 0; }

void JXScrollView::relayout() {
    JXViewTree* t = owner();
    if (!clip_ || !t) return;
    const JXRect F = frame();
    const bool bar = needsBar();
    const bool native = nativePath();
    const int16_t e = int16_t(edgePx());
    // The bar is shortened at both ends by the corner radius, to stay out of the rounded corners.
    // Frame 200 by 300, header 20, radius 8, a border and a 16-pixel bar: the clip is 182 by 278
    // at y 21, the bar 264 high at y 28.
    const int16_t b = native ? 0 : int16_t(std::max<int32_t>(cornerRadius_, e));
    // A native container draws its own bar over the document.
    const int16_t cw = int16_t(F.w - 2 * e - (bar && !native ? sbWidth_ : 0));
    const int16_t bh = int16_t(F.h - headerH_);
    t->setFrameOf(clip_->index(), JXRect{e, int16_t(headerH_ + e), cw, int16_t(bh - 2 * e)});
    if (vbar_ && vbar_->isAttached()) {
        t->setFrameOf(vbar_->index(),
                      JXRect{int16_t(F.w - sbWidth_ - e), int16_t(headerH_ + b), sbWidth_, int16_t(bh - 2 * b)});
        t->setHiddenOf(vbar_->index(), !bar || native);
    }
    // Read after the clip has its new frame, because maxScroll measures the clip. If a document
    // shrinks to 500 in a 200-pixel viewport, an offset of 600 drops to 300.
    const int32_t m = maxScroll();
    const bool clamped = scrollOffset_ > m;
    if (clamped) scrollOffset_ = m;  // no event for this clamp
    // Runs even when the offset holds, since the clip's width may have changed; observers are told
    // afterwards and so find the document in place.
    placeDocument();
    if (clamped) tellObserver();
}

void JXScrollView::resizeSubviews(int32_t oldW, int32_t oldH, int32_t newW, int32_t newH) {
    // relayout can run observers and the document's layout code, which may release this view.
    Ref<JXScrollView> self(this);
    // The masks are applied first and relayout then overrides them for the clip and bar, since
    // masks know nothing of the header, the border or whether the bar shows.
    JXView::resizeSubviews(oldW, oldH, newW, newH);
    relayout();
}

// Nonzero only where the document's frame stays put and its owner must shift the content.
// Otherwise the frame or the native container already carries the offset, and adding it again
// would scroll twice.
int32_t JXScrollView::documentShift() const { return isTallDocument() && !nativePath() ? scrollOffset_ : 0; }

// Null, or an object without the observer interface, clears the current observer.
void JXScrollView::setScrollObserver(Object* o) { observer_ = dynamic_cast<JXScrollObserver*>(o) ? o : nullptr; }
void JXScrollView::setOwnerObserver(Object* o) { ownerObserver_ = dynamic_cast<JXScrollObserver*>(o) ? o : nullptr; }

// The owner first, so the program's observer sees the rows already placed
// for the new offset; an owner also set as the program's observer hears once.
void JXScrollView::tellObserver() {
    Ref<JXScrollView> self(this);  // an observer may drop the last other reference
    // Both are held before either is called, so the owner's callback cannot free the program's
    // observer midway, and an observer replaced during the callback is first heard at the next
    // notice.
    Ref<Object> own = ownerObserver_.strong();
    Ref<Object> prog = observer_.strong();
    if (own)
        if (auto* so = dynamic_cast<JXScrollObserver*>(own.get())) so->scrollViewDidScroll(this);
    if (prog && prog != own)
        if (auto* so = dynamic_cast<JXScrollObserver*>(prog.get())) so->scrollViewDidScroll(this);
}

// A document that fits moves whole on the self-managed path; a tall one
// stays put at the viewport's size while its owner moves the content.
void JXScrollView::placeDocument() {
    JXViewTree* t = owner();
    if (!t || !doc_ || !doc_->isAttached() || !clip_) return;
    Ref<JXView> doc = doc_;  // the content's own layout code may replace the document
    const JXRect was = doc->frame();
    const int16_t cw = clip_->frame().w;
    JXRect to;
    if (nativePath()) {
        // The frame's height is 16-bit, so it is capped here; nativeContentHeight still answers
        // the full height.
        to = JXRect{0, 0, cw, int16_t(std::min(docHeight_, kMaxFrameHeight))};
    } else if (isTallDocument()) {
        to = JXRect{0, 0, cw, clip_->frame().h};
    } else {
        // Offset 300 puts the document's top 300 pixels above the clip's. Offset and height are
        // narrowed to 16 bits, so isTallDocument has to catch documents beyond that range.
        to = JXRect{0, int16_t(-scrollOffset_), cw, int16_t(docHeight_)};
    }
    // The new frame is stored before the subviews are resized, so layout code that reads it sees
    // the new size. A frame narrower than its bar can give a negative width, which reaches the
    // subviews as 0.
    t->setFrameOf(doc->index(), to);
    // The document's subviews follow their masks, as any view's do when its
    // size changes (a scroll, which only moves it, leaves them alone).
    if (was.w != to.w || was.h != to.h)
        doc->resizeSubviews(std::max<int32_t>(was.w, 0), std::max<int32_t>(was.h, 0), std::max<int32_t>(to.w, 0),
                            std::max<int32_t>(to.h, 0));
}

void JXScrollView::setLineHeight(int16_t h) { lineHeight_ = h; }

void JXScrollView::setHeaderView(JXView* hv, int16_t h) {
    // Only reserves h pixels above the clip and the bar; the header view is neither attached nor
    // positioned here.
    headerView_ = hv;
    headerH_ = h;
    relayout();
}

void JXScrollView::setDocumentHeight(int32_t h) {
    docHeight_ = std::max(h, 0);
    relayout();
    // Sent even when the offset did not change, so observers can react to the new height. When
    // relayout had to clamp the offset they hear twice, and must accept repeated calls.
    tellObserver();
}

// ---- scrolling --------------------------------------------------------------------------------------
void JXScrollView::scrollTo(int32_t off) {
    JXViewTree* t = owner();
    if (!t) return;  // nothing to move before the view is attached
    const int32_t m = maxScroll();
    // With a maximum of 600, a request for 900 becomes 600 and one for -20 becomes 0; observers
    // and the event see only the clamped value.
    int32_t target = off >= 0 ? off : 0;
    if (target > m) target = m;
    // On the native path the user may have scrolled since the program last
    // did: the container's offset is the one to compare with.
    if (target == scrollPx()) {
        // The stored offset is brought level with the container's even though nothing moves.
        scrollOffset_ = target;
        return;
    }
    // Stored before the driver is called: should it report this scroll through nativeDidScroll,
    // the equal offset is ignored there and observers are not told twice.
    scrollOffset_ = target;
    if (nativePath()) {
        gDriver->nativeScrollTo(t->objects(), index(), target);
    } else {
        placeDocument();
        if (clip_) clip_->setNeedsDisplay();
        if (vbar_) vbar_->setNeedsDisplay();
    }
    tellObserver();
    if (jxEventTapWanted()) {
        Ref<JXEvent> ev = make<JXEvent>();
        ev->kind = JXEventScrolled;
        ev->a = index();
        ev->b = target;
        gEventTap(ev);
    }
}

namespace {
// Offsets worked out in 64 bits land in 0..INT32_MAX before scrollTo clamps them.
int32_t offsetIn32(int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, INT32_MAX)); }
}  // namespace

// Negative lines go up. At offset 100 with 16-pixel lines, 3 lines lead to 148.
void JXScrollView::scrollByLines(int32_t lines) { scrollTo(offsetIn32(int64_t(scrollPx()) + int64_t(lines) * lineHeight_)); }

void JXScrollView::nativeDidScroll(int32_t px) {
    const int32_t v = std::max(px, 0);
    // The container has already moved, so nothing is placed here; a repeated offset ends here
    // without a notice or an event. Negative offsets count as 0.
    if (v == scrollOffset_) return;
    scrollOffset_ = v;
    tellObserver();
    if (jxEventTapWanted()) {
        Ref<JXEvent> ev = make<JXEvent>();
        ev->kind = JXEventScrolled;
        ev->a = index();
        ev->b = v;
        gEventTap(ev);
    }
}

void JXScrollView::scrollPage(int32_t dir) {
    // A 200-pixel viewport with 16-pixel lines pages by 184. At 20 pixels high the difference is
    // 4, so the page becomes 16 and still moves.
    int32_t page = viewportPx() - lineHeight_;
    if (page < lineHeight_) page = lineHeight_;  // one line of overlap, at least one line of travel
    scrollTo(offsetIn32(int64_t(scrollPx()) + int64_t(dir) * page));
}

void JXScrollView::scrollWheel(JXEvent* e) {
    // Each wheel unit is three lines, and a positive amount scrolls towards the top.
    if (e) scrollByLines(-3 * e->a);
}

// ---- panning: only with a driver that does not track drags modally ----------------------------------
namespace {
bool pansDirectly() { return gDriver && !gDriver->dragTrackingIsModal(); }
}  // namespace

void JXScrollView::beginPan(int32_t y) {
    // Later drags are measured from this fixed start, not step by step, so a pan pushed past
    // either end returns to the same offset at the same pointer position.
    panning_ = true;
    panStartY_ = y;
    panStartOff_ = scrollOffset_;
}

void JXScrollView::mouseDown(JXEvent* e) {
    if (pansDirectly() && e) beginPan(e->y);
    else JXResponder::mouseDown(e);
}

void JXScrollView::mouseDragged(JXEvent* e) {
    if (!pansDirectly() || !e) {
        JXResponder::mouseDragged(e);
        return;
    }
    // A drag can arrive without mouseDown having started a pan here. Starting from the tree's
    // press position counts the distance already covered.
    if (!panning_) beginPan(owner() ? owner()->pressY : e->y);
    // The content follows the pointer: a pan begun at y 300 with offset 100 reaches offset 150 at
    // y 250.
    scrollTo(offsetIn32(int64_t(panStartOff_) - (e->y - panStartY_)));
}

void JXScrollView::mouseUp(JXEvent* e) {
    // The release that ends a pan is consumed; any other goes on to the responder's handling.
    if (panning_) panning_ = false;
    else JXResponder::mouseUp(e);
}

// ---- shape and border ----------------------------------------------------------------------------------
void JXScrollView::setCornerRadius(int32_t r) {
    cornerRadius_ = int16_t(std::max(r, 0));
    applyShape();
}

void JXScrollView::setBorderRGB(int32_t r, int32_t g, int32_t b) {
    // Each component keeps its low 8 bits, so 300 becomes 44. The packed value is never negative,
    // which leaves -1 free to mean no border.
    borderRGB_ = (r & 255) << 16 | (g & 255) << 8 | (b & 255);
    applyShape();
}

void JXScrollView::clearBorder() {
    borderRGB_ = -1;
    applyShape();
}

int32_t JXScrollView::nativeCornerRadius() const { return cornerRadius_; }
int32_t JXScrollView::nativeBorderRGB() const { return borderRGB_; }
int32_t JXScrollView::nativeDocNode() const { return doc_ && doc_->isAttached() ? doc_->index() : -1; }

void JXScrollView::applyShape() {
    JXViewTree* t = owner();
    if (t && !nativePath()) {
        const int32_t e = edgePx();
        // With neither radius nor border, clipping is switched off again, undoing an earlier
        // shape.
        t->setClipsOf(index(), cornerRadius_ > 0 || e > 0);
        // The clip's radius shrinks by the edge to stay concentric with the border: radius 8
        // inside a one-pixel edge gives 7. relayout follows because edge and radius also set the
        // clip's and bar's frames.
        t->setClipShapeOf(index(), std::max(cornerRadius_ - e, 0), e);
        relayout();
    }
    setNeedsDisplay();
}

void JXScrollView::drawRect(JXGraphics* g, JXRect) {
    if (borderRGB_ < 0 || nativePath()) return;
    const JXRect r = bounds();
    Ref<JXShapePath> p = JXShapePath::roundRect(0, 0, r.w, r.h, cornerRadius_);
    // The stored colour has an empty top byte, which is filled with FF here.
    JXPainter::strokePath(g, p, 2.0, int32_t(0xFF000000u | uint32_t(borderRGB_)));
}

// ---- hit testing ---------------------------------------------------------------------------------------
int32_t JXScrollView::hitScrollDoc() { return doc_ && doc_->isAttached() ? doc_->index() : -1; }

bool JXScrollView::hitScrollContains(int16_t x, int16_t y) {
    // Testing the clip leaves out the header and the bar. The right and bottom edges are
    // exclusive, so adjacent areas do not both claim a point.
    const JXRect r = clip_ ? clip_->absoluteFrame() : absoluteFrame();
    return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h;
}

// On the self-managed path the document node itself has moved.
int32_t JXScrollView::hitScrollOffset() { return nativePath() ? scrollPx() : 0; }

// ---- the document callback ---------------------------------------------------------------------------------
void jx_scroll_draw(void* sp, int32_t docW, int32_t docH) {
    // The cast is unchecked: sp must be null or a pointer that was a JXScrollView pointer when it
    // became void.
    auto* s = static_cast<JXScrollView*>(sp);
    if (!s || s->nativeDocNode() < 0) return;
    // The strong reference keeps the document alive while it draws, even if the scroll view lets
    // go of it.
    Ref<JXView> d = s->document();
    if (d && d->owner()) jx_draw_node_surface(d->owner(), d->index(), docW, docH);
}
