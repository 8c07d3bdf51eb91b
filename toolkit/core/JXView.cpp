// Sections: process-wide state · attaching · subviews · geometry and flags ·
// autoresizing · redisplay · drawing and hooks · JXShieldView.
#include "toolkit/core/JXView.h"

#include <vector>

#include "foundation/Data.h"
#include "foundation/String.h"
#include "toolkit/core/JXNodeStore.h"
#include "toolkit/core/JXWindow.h"

JX_DEFINE_CLASS(JXView, JXResponder)
JX_DEFINE_CLASS(JXShieldView, JXView)

// ---- process-wide state -------------------------------------------------------------------------
bool gNeedsDisplay = false;
bool gJXPressLive = false;
int32_t gJXDragDX = 0;
uint16_t gJXDragModifiers = 0;
int32_t gJXDragDY = 0;
JXTrackMouseFn gJXTrackMouse = nullptr;

JXView::JXView() : subviews_(make<Array>()) {}

void JXView::dealloc() {
    owner_ = nullptr;
    superview_ = nullptr;
    // A tree can be as deep as a document nests its objects; freeing it
    // level by level through each view's own teardown would exhaust the call
    // stack. The outermost teardown frees the subview lists of every level
    // in a loop instead, so a view's teardown never nests another's.
    static thread_local std::vector<Ref<Array>>* pending = nullptr;
    if (pending) {
        pending->push_back(std::move(subviews_));
    } else {
        std::vector<Ref<Array>> lists;
        pending = &lists;
        lists.push_back(std::move(subviews_));
        while (!lists.empty()) {
            Ref<Array> list = std::move(lists.back());
            lists.pop_back();
            list = nullptr;  // its views' teardowns queue their own lists here
        }
        pending = nullptr;
    }
    keptTexts_ = nullptr;
    JXResponder::dealloc();
}

const char* JXView::_keepText(const char* s, size_t n) {
    if (!keptTexts_) keptTexts_ = make<Array>();
    Ref<ByteBuffer> copy = ByteBuffer::withBytes(s, uint32_t(n));
    keptTexts_->add(copy);
    return copy->cString();
}

Ref<String> JXView::description() const {
    const uint16_t f[3] = {index_, uint16_t(autoresizeMask_), uint16_t(ownSurface_ ? 1 : 0)};
    return String::_classDescribe("JXView", f, 3, 0x02);
}

// ---- attaching ---------------------------------------------------------------------------------------

void JXView::attachTo(JXViewTree* t, JXRect frame) {
    owner_ = t;
    if (!t) return;
    const int32_t i = t->append(kind(), frame, this);
    if (i < 0) {
        owner_ = nullptr;  // refused: the view stays unattached
        return;
    }
    index_ = static_cast<uint16_t>(i);
    if (ownSurface_) t->setPeerOf(index_, this);
    if (pendingHidden_ >= 0) t->setHiddenOf(index_, pendingHidden_ != 0);
    if (pendingEnabled_ >= 0) t->setEnabledOf(index_, pendingEnabled_ != 0);
    pendingHidden_ = pendingEnabled_ = -1;
}

void JXView::adoptObject(JXViewTree* t, uint16_t i) {
    owner_ = t;
    index_ = i;
    if (t) t->bind(i, this);
}

// ---- subviews ------------------------------------------------------------------------------------------

void JXView::addSubview(JXView* v, JXRect f) {
    if (!v || v == this) return;
    Ref<JXView> keep(v);
    // A view still waiting for its tree moves to its new superview.
    if (v->pending_) v->unlinkPending();
    JXViewTree* t = owner();
    // One shown in another tree leaves it first, and with it that window's
    // focus, as when the program removes it itself.
    if (!v->pending_ && v->superview() && v->owner() && v->owner() != t) v->removeFromSuperview();
    if (!t) {
        // Kept with its frame and attached when this view is.
        v->pending_ = true;
        v->pendingFrame_ = f;
        v->superview_ = this;
        v->setNextResponder(this);
        subviews_->add(v);
        return;
    }
    v->attachTo(t, f);
    if (!v->isAttached()) return;
    t->addChild(index_, v->index_);
    v->superview_ = this;
    v->setNextResponder(this);
    subviews_->add(v);
    v->attachPendingSubviews();
    setNeedsDisplay();
}

void JXView::unlinkPending() {
    pending_ = false;
    Ref<JXView> sup(superview());
    if (!sup) return;
    Ref<JXView> keep(this);  // the superview's array may hold the last reference
    const uint32_t at = sup->subviews_->indexOf(this);
    if (at != Array::notFound()) sup->subviews_->removeAt(at);
    superview_ = nullptr;
}

void JXView::attachPendingSubviews() {
    JXViewTree* t = owner();
    if (!t) return;
    // A snapshot: each pending subview is taken out and added again, so the
    // array keeps the order of the tree's children.
    Ref<Array> subs = Array::withArray(subviews_.get());
    for (uint32_t k = 0; k < subs->count(); ++k) {
        Ref<JXView> v(jxCast<JXView>(subs->get(k).get()));
        if (!v || !v->pending_ || v->superview() != this) continue;
        v->unlinkPending();
        addSubview(v, v->pendingFrame_);
    }
}

namespace {
// The open window that shows tree t, if any.
Ref<JXWindow> windowShowing(JXViewTree* t) {
    if (!t || t->winHandle == 0) return nullptr;
    Ref<JXWindow> w = JXWindow::_withHandle(t->winHandle);
    return w && w->tree() == t ? w : nullptr;
}

// Whether v is `going` or lies inside it.
bool within(JXView* v, JXView* going) {
    for (JXView* p = v; p; p = p->superview())
        if (p == going) return true;
    return false;
}

// `going` (and what lies inside it) is about to leave the key-view order:
// when it holds the first responder, the focus moves first to the next view
// of the order that takes keys, or to the window itself when none does.
// First, so that the platform moves its focus away from a control that is
// still shown (a field still being edited ends its editing).
void focusLeaves(JXViewTree* t, JXView* going) {
    Ref<JXWindow> w = windowShowing(t);
    if (!w) return;
    Ref<JXView> cur(jxCast<JXView>(w->firstResponder()));
    if (!cur || !within(cur, going)) return;
    const int32_t n = t->length();
    int32_t i = cur->owner() == t ? cur->index() : -1;
    for (int32_t step = 0; step < n; ++step) {
        i = i + 1 >= n ? 0 : i + 1;
        Ref<JXView> v = w->viewAt(uint16_t(i));
        if (v && !within(v, going) && w->_takesKeys(v)) {
            w->makeFirstResponder(v);
            return;
        }
    }
    w->makeFirstResponder(nullptr);
}

// After the change: anything else that left the first responder unable to
// take keys.
void focusMayLeave(JXViewTree* t) {
    if (Ref<JXWindow> w = windowShowing(t)) w->_focusLeaving();
}
}  // namespace

void JXView::removeFromSuperview() {
    if (pending_) {
        unlinkPending();
        return;
    }
    Ref<JXView> sup(superview());
    if (!sup) return;
    Ref<JXView> keep(this);  // the superview's array may hold the last reference
    Ref<JXViewTree> t(sup->owner());
    focusLeaves(t, this);
    if (t) t->removeChild(sup->index_, index_);
    const uint32_t at = sup->subviews_->indexOf(this);
    if (at != Array::notFound()) sup->subviews_->removeAt(at);
    sup->setNeedsDisplay();
    superview_ = nullptr;
    // Out of the tree, the subtree's native peers (hidden, or made again under
    // new nodes when the view comes back) are no longer this view's.
    detachNativeSubtree();
    focusMayLeave(t);
}

void JXView::detachNativeSubtree() {
    // Iterative: a removed subtree can be as deep as a document nests.
    std::vector<Ref<JXView>> pending{Ref<JXView>(this)};
    while (!pending.empty()) {
        Ref<JXView> v = std::move(pending.back());
        pending.pop_back();
        v->nativeDetach();
        Array* subs = v->subviews_.get();
        for (uint32_t k = 0; subs && k < subs->count(); ++k)
            if (JXView* c = jxCast<JXView>(subs->get(k).get()); c && !c->pending_) pending.emplace_back(c);
    }
}

void JXView::removeAllSubviews() {
    while (subviews_->count() > 0) {
        const uint32_t before = subviews_->count();
        Ref<JXView> first(jxCast<JXView>(subviews_->get(0).get()));
        if (first) first->removeFromSuperview();
        if (subviews_->count() == before) subviews_->removeAt(0);  // not really ours
    }
    setNeedsDisplay();
}

// ---- geometry and flags ---------------------------------------------------------------------------------

JXRect JXView::frame() const {
    JXViewTree* t = owner();
    if (pending_ || !t) return pendingFrame_;
    return t->frameOf(index_);
}

JXRect JXView::bounds() const {
    JXRect f = frame();
    return JXRect{0, 0, f.w, f.h};
}

JXRect JXView::absoluteFrame() const {
    JXViewTree* t = owner();
    return t ? t->absoluteFrame(index_) : JXRect{};
}

void JXView::setFrame(JXRect f) {
    JXViewTree* t = owner();
    if (pending_ || !t) {
        pendingFrame_ = f;  // taken when the view is attached
        return;
    }
    t->setFrameOf(index_, f);
    setNeedsDisplay();
}

bool JXView::isHidden() const {
    JXViewTree* t = owner();
    return t && t->hiddenOf(index_);
}

void JXView::setHidden(bool h) {
    JXViewTree* t = owner();
    if (!t) {
        pendingHidden_ = h ? 1 : 0;  // a view built before its window: taken when attached
        return;
    }
    if (h) focusLeaves(t, this);
    t->setHiddenOf(index_, h);
    setNeedsDisplay();
    if (h) focusMayLeave(t);
}

bool JXView::focusNative(bool on) {
    if (JXViewTree* t = owner()) t->editText(index_, 0, nullptr, on ? JXEditBegin : JXEditEnd);
    return true;
}

bool JXView::isEnabled() const {
    JXViewTree* t = owner();
    return t && t->enabledOf(index_);
}

bool JXView::_enabledWithSuperviews() const {
    for (const JXView* p = this; p; p = p->superview())
        if (!p->isEnabled()) return false;
    return true;
}

void JXView::setEnabled(bool e) {
    JXViewTree* t = owner();
    if (!t) {
        pendingEnabled_ = e ? 1 : 0;  // a disabled button stays disabled once in its window
        return;
    }
    if (!e) focusLeaves(t, this);
    t->setEnabledOf(index_, e);
    setNeedsDisplay();
    if (!e) focusMayLeave(t);
}

void JXView::setAutoresizeMask(int32_t mask) {
    autoresizeMask_ = mask;
    if (JXViewTree* t = owner()) t->setAutoresizeOf(index_, mask);
}

// ---- autoresizing -----------------------------------------------------------------------------------------

int32_t JXView::springPos(int32_t pos, int32_t size, int32_t oldP, int32_t newP, bool leadFlex, bool sizeFlex) {
    const int32_t d = newP - oldP;
    if (leadFlex && sizeFlex) {
        const int32_t D = pos + size < 1 ? 1 : pos + size;
        return pos + d * pos / D;
    }
    return leadFlex ? pos + d : pos;
}

int32_t JXView::springSize(int32_t pos, int32_t size, int32_t oldP, int32_t newP, bool leadFlex, bool sizeFlex) {
    const int32_t d = newP - oldP;
    int32_t r = size;
    if (leadFlex && sizeFlex) {
        const int32_t D = pos + size < 1 ? 1 : pos + size;
        r = size + (d - d * pos / D);
    } else if (sizeFlex) {
        r = size + d;
    }
    return r < 0 ? 0 : r;
}

void JXView::resizeSubviews(int32_t oldW, int32_t oldH, int32_t newW, int32_t newH) {
    // A snapshot: a subview's own resizing may change this view's subviews.
    Ref<Array> subs = Array::withArray(subviews_.get());
    const bool driverResizes = gDriver && gDriver->driverAutoresizes();
    for (uint32_t k = 0; k < subs->count(); ++k) {
        JXView* v = jxCast<JXView>(subs->get(k).get());
        if (!v) continue;
        Ref<JXView> keep(v);
        const int32_t m = v->autoresizeMask_;
        const JXRect f = v->frame();
        const bool hLead = (m & JX_ANCHOR_RIGHT) && !(m & JX_ANCHOR_LEFT);
        const bool hSize = (m & JX_FLEX_WIDTH) || ((m & JX_ANCHOR_LEFT) && (m & JX_ANCHOR_RIGHT));
        const bool vLead = (m & JX_ANCHOR_BOTTOM) && !(m & JX_ANCHOR_TOP);
        const bool vSize = (m & JX_FLEX_HEIGHT) || ((m & JX_ANCHOR_TOP) && (m & JX_ANCHOR_BOTTOM));
        const int32_t x = springPos(f.x, f.w, oldW, newW, hLead, hSize);
        const int32_t w = springSize(f.x, f.w, oldW, newW, hLead, hSize);
        const int32_t y = springPos(f.y, f.h, oldH, newH, vLead, vSize);
        const int32_t h = springSize(f.y, f.h, oldH, newH, vLead, vSize);
        const int32_t k2 = v->kind();
        if (!driverResizes || k2 == JXKindView || k2 == JXKindSurface || k2 == JXKindGLView)
            v->setFrame(JXRect{int16_t(x), int16_t(y), int16_t(w), int16_t(h)});
        v->resizeSubviews(f.w, f.h, w, h);
    }
}

// ---- redisplay ---------------------------------------------------------------------------------------------

void JXView::setNeedsDisplay() { setNeedsDisplayInRect(absoluteFrame()); }

void JXView::setNeedsDisplayInRect(JXRect abs) {
    if (JXViewTree* t = owner()) t->markDirty(abs);
    gNeedsDisplay = true;
}

// ---- drawing and hooks ---------------------------------------------------------------------------------------

void JXView::drawRect(JXGraphics* g, JXRect dirty) {}

int32_t JXView::kind() const { return ownSurface_ ? JXKindSurface : JXKindView; }
void JXView::nativeDetach() {}
bool JXView::ownsGL() const { return false; }
bool JXView::paintsInOwnSurface() const { return ownSurface_; }

void JXView::setOwnSurface(bool on) {
    ownSurface_ = on;
    if (JXViewTree* t = owner()) t->setPeerOf(index_, this);
}

int32_t JXView::hitScrollDoc() { return -1; }
int32_t JXView::hitScrollOffset() { return 0; }
bool JXView::hitScrollContains(int16_t x, int16_t y) { return JXGeom::contains(absoluteFrame(), x, y); }

void JXView::trackMouse(JXEvent* press) {
    if (gJXTrackMouse) gJXTrackMouse(this, press);
}

// ---- JXShieldView ----------------------------------------------------------------------------------------------

bool JXShieldView::acceptsFirstResponder() { return false; }

void JXShieldView::attachTo(JXViewTree* t, JXRect frame) {
    JXView::attachTo(t, frame);
    if (t && isAttached()) t->setPeerOf(index(), this);
}

int32_t JXShieldView::kind() const { return JXKindShield; }
