// JXWindow and the exported drawing callbacks.
//
// Sections: life cycle · driver forwarding · layout and redraw · snapshots ·
// input and focus · drawing callbacks.
#include "toolkit/core/JXWindow.h"

#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/core/JXNodeStore.h"
#include "toolkit/core/JXViewDriver.h"

JX_DEFINE_CLASS(JXWindow, JXResponder)

uint32_t gUserDrawVisits = 0;
uint32_t gUserDrawDraws = 0;

// ---- life cycle ---------------------------------------------------------------------------
JXWindow::JXWindow() : tree_(make<JXViewTree>()) { setNextResponder(nullptr); }

Ref<String> JXWindow::description() const {
    const uint16_t f[] = {uint16_t(handle_), resizesContent, uint16_t(grabDX_), uint16_t(grabDY_), hasDamage_,
                          uint16_t(contentW_), uint16_t(contentH_), uint16_t(prevW_), uint16_t(prevH_)};
    // handle, grabDX, grabDY, contentW, contentH and prevW print signed; prevH
    // is the ninth field, which the generated form always prints unsigned.
    return String::_classDescribe("JXWindow", f, 9, 0b11101101);
}

void JXWindow::open(const char* title, JXRect f, JXView* content) {
    contentView_ = content;
    if (content) {
        // The size the content had before (a frame the program gave it while
        // building), or the window's own when it had none.
        const JXRect before = content->frame();
        const bool sized = before.w > 0 && before.h > 0;
        content->attachTo(tree_, JXRect{0, 0, f.w, f.h});
        content->setNextResponder(this);
        content->attachPendingSubviews();
        // The size given here reaches resizeSubviews as any later change does,
        // so a content view that lays out its children there shows them laid
        // out from the first paint.
        Ref<JXView> keep(content);
        content->resizeSubviews(sized ? before.w : f.w, sized ? before.h : f.h, f.w, f.h);
    }
    prevW_ = f.w;
    prevH_ = f.h;
    showNative(title, f);
    tree_->finalise();
    displayAll();
    focusOpened();
}

void JXWindow::openWithTree(const char* title, JXRect f, JXViewTree* vt) {
    tree_ = vt;
    resizesContent = false;
    Ref<Object> root = vt ? vt->viewAt(0) : nullptr;
    contentView_ = jxCast<JXView>(root.get());
    if (contentView_) contentView_->setNextResponder(this);
    showNative(title, f);
    displayAll();
    focusOpened();
}

namespace {
// Every open window by its handle (weak: set while open, cleared by close,
// which dealloc calls).
JXWindow* gJXOpenWindows[JX_MAX_WINDOWS + 1] = {};
}  // namespace

Ref<JXWindow> JXWindow::_withHandle(int32_t handle) {
    return handle >= 1 && handle <= JX_MAX_WINDOWS ? Ref<JXWindow>(gJXOpenWindows[handle]) : Ref<JXWindow>();
}

void JXWindow::showNative(const char* title, JXRect f) {
    // A handle of 0 (the driver refused) leaves the window closed; the calls
    // below then name no window, which every driver ignores.
    handle_ = gDriver ? gDriver->windowCreate(f.x, f.y, f.w, f.h) : 0;
    if (tree_) tree_->winHandle = handle_;
    if (handle_ >= 1 && handle_ <= JX_MAX_WINDOWS) gJXOpenWindows[handle_] = this;
    setTitle(title);
    if (gDriver) {
        gDriver->windowSetContent(handle_, &jx_window_draw, this);
        gDriver->windowOpen(handle_, f.x, f.y, f.w, f.h);
    }
}

// A view made first responder before the window opened (or while it was
// closed) had no native control then to take the keyboard focus: it takes
// it now that the open's display pass has made the window's controls, as
// it would have had it been focused after the open. One the user cannot
// reach (hidden or disabled before the open) gives the focus up instead,
// as it does when that happens to it in an open window. So does one the
// program moved out of this window's views before the open (into another
// window's, or none): it is let go without being asked to resign, since
// whatever it resigns now belongs to the window that holds it.
void JXWindow::focusOpened() {
    auto* v = jxCast<JXView>(firstResponder_.get());
    if (!v || !tree_ || !handle_) return;
    Ref<JXView> keep(v);
    if (v->owner() != tree_.get()) {
        firstResponder_ = nullptr;
        moveFocus(true);
        return;
    }
    if (!reaches(v)) {
        _focusLeaving();
        return;
    }
    tree_->editText(v->index(), 0, nullptr, JXEditBegin);
}

void JXWindow::close() {
    if (!handle_) return;
    Ref<JXApplication> app = jxCast<JXApplication>(nextResponder());
    // Views the program keeps past the close must not reach the native views
    // of a window that opens later under the same handle.
    if (tree_) {
        Ref<Array> views = Array::withArray(tree_->views());
        for (uint32_t k = 0; k < views->count(); ++k)
            if (JXView* v = jxCast<JXView>(views->get(k).get()); v && v->owner() == tree_.get()) v->nativeDetach();
    }
    if (gDriver) gDriver->windowDestroy(handle_);
    if (handle_ >= 1 && handle_ <= JX_MAX_WINDOWS && gJXOpenWindows[handle_] == this) gJXOpenWindows[handle_] = nullptr;
    handle_ = 0;
    if (tree_) tree_->winHandle = 0;
    // The application that lists this window forgets it, as it does when the
    // user closes it, so the run ends once no window is left. After the
    // native window is gone: its destruction may run pending native events,
    // which must not swallow the stop's wake-up.
    if (app) app->_windowClosing(this);
}

void JXWindow::dealloc() {
    close();
    tree_ = nullptr;
    contentView_ = nullptr;
    mouseGrab_ = nullptr;
    firstResponder_ = nullptr;
    defaultButton_ = nullptr;
    JXResponder::dealloc();
}

// ---- driver forwarding ------------------------------------------------------------------------
void JXWindow::setTitle(const char* s) { if (gDriver) gDriver->windowSetTitle(handle_, s); }
void JXWindow::setSubtitle(const char* s) { if (gDriver) gDriver->windowSetSubtitle(handle_, s); }
void JXWindow::setInfo(const char* s) { if (gDriver) gDriver->windowSetInfo(handle_, s); }
void JXWindow::setIcon(const char* slice) { if (gDriver) gDriver->windowSetIcon(handle_, slice); }
void JXWindow::setModified(bool m) { if (gDriver) gDriver->windowSetModified(handle_, m); }

void JXWindow::setMinimumSize(int32_t w, int32_t h) {
    if (jxDriverProvides(JXOpWindowSetMinSize)) gDriver->windowSetMinSize(handle_, w, h);
}

bool JXWindow::toolbarInChrome() {
    return jxDriverProvides(JXOpToolbarInChrome) && gDriver->toolbarInChrome();
}

bool JXWindow::showLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, JXRect hot) {
    if (!jxDriverProvides(JXOpWindowLine)) return false;
    gDriver->windowLine(handle_, 1, x0, y0, x1, y1, hot.x, hot.y, hot.w, hot.h);
    return true;
}

void JXWindow::hideLine() {
    if (jxDriverProvides(JXOpWindowLine)) gDriver->windowLine(handle_, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

void JXWindow::setContentSize(int16_t w, int16_t h) {
    if (w == contentW_ && h == contentH_) return;
    contentW_ = w;
    contentH_ = h;
    if (gDriver) gDriver->windowContentSize(handle_, w, h);
}

int16_t JXWindow::scrollX() const { return gDriver ? int16_t(gDriver->windowScrollX(handle_)) : 0; }
int16_t JXWindow::scrollY() const { return gDriver ? int16_t(gDriver->windowScrollY(handle_)) : 0; }
void JXWindow::scrollTo(int16_t x, int16_t y) { if (gDriver) gDriver->windowSetScroll(handle_, x, y); }

void JXWindow::orderFront() {
    if (handle_ && gDriver) gDriver->windowOrderFront(handle_);
}

Ref<JXView> JXWindow::viewAt(uint16_t i) const {
    if (!tree_) return nullptr;
    Ref<Object> o = tree_->viewAt(i);
    return jxCast<JXView>(o.get());
}

// ---- layout and redraw --------------------------------------------------------------------------
void JXWindow::layoutFor(int32_t wx, int32_t wy, int32_t ww, int32_t wh) {
    if (!tree_ || !gDriver) return;
    const JXRect cur = tree_->frameOf(0);
    const int32_t x = wx - gDriver->windowScrollX(handle_);
    const int32_t y = wy - gDriver->windowScrollY(handle_);
    int32_t w, h;
    if (resizesContent) {
        w = ww;
        h = contentH_ >= 1 ? contentH_ : wh;
    } else {
        w = cur.w;
        h = cur.h;
    }
    const JXRect f{int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
    tree_->setFrameOf(0, f);
    if (!contentView_) return;
    if (prevW_ > 0 && (f.w != prevW_ || f.h != prevH_)) contentView_->resizeSubviews(prevW_, prevH_, f.w, f.h);
    prevW_ = f.w;
    prevH_ = f.h;
}

void JXWindow::display() {
    if (!tree_ || !tree_->isDirty()) return;
    damage_ = tree_->takeDirty();
    hasDamage_ = true;
    if (gDriver) {
        gDriver->realizeTree(handle_, tree_->objects());
        // On Windows this paints synchronously, inside the damage.
        gDriver->windowInvalidateRect(handle_, damage_.x, damage_.y, damage_.w, damage_.h);
    }
    hasDamage_ = false;
}

void JXWindow::displayAll() {
    if (!tree_) return;
    tree_->takeDirty();
    if (!gDriver) return;
    gDriver->realizeTree(handle_, tree_->objects());
    gDriver->windowInvalidate(handle_);
}

// ---- snapshots ---------------------------------------------------------------------------------------
Ref<JXImage> JXWindow::snapshot(const JXRect* r) {
    if (!handle_ || !gDriver) return nullptr;
    int32_t cw = 0, ch = 0;
    gDriver->windowContentGeometry(handle_, &cw, &ch);
    int32_t x0 = 0, y0 = 0, x1 = cw, y1 = ch;
    if (r) {
        x0 = r->x > 0 ? r->x : 0;
        y0 = r->y > 0 ? r->y : 0;
        x1 = r->x + r->w < cw ? r->x + r->w : cw;
        y1 = r->y + r->h < ch ? r->y + r->h : ch;
    }
    if (x0 >= x1 || y0 >= y1) return nullptr;
    Ref<JXImage> img = JXImage::make(x1 - x0, y1 - y0);
    if (!img) return nullptr;
    if (!gDriver->windowSnapshot(handle_, x0, y0, x1 - x0, y1 - y0, img->pixels())) return nullptr;
    return img;
}

// ---- input and focus -------------------------------------------------------------------------------
int32_t JXWindow::hitScrolled(JXEvent* e) {
    if (!tree_) return -1;
    int32_t hit = tree_->hitTest(e->x, e->y);
    int32_t doc = 0;
    for (int level = 0; level < 8 && hit >= 0;) {
        Ref<JXView> v = viewAt(uint16_t(hit));
        if (!v) return hit;
        // The outermost scroll container between the hit view and the current document.
        JXView* sc = nullptr;
        for (JXView* p = v; p && p->index() != doc; p = p->superview())
            if (p->hitScrollDoc() >= 0) sc = p;
        if (!sc) return hit;
        const int32_t off = sc->hitScrollOffset();
        if (!sc->hitScrollContains(e->x, e->y)) {
            // Past the scroll view's clip, what its document has there is
            // not shown: the press goes to what shows there, the view
            // holding the scroll view (a bar or a header of its own keeps it).
            bool inDoc = false;
            for (JXView* p = v; p && p != sc; p = p->superview())
                if (p->index() == sc->hitScrollDoc()) inDoc = true;
            if (!inDoc) return hit;
            for (JXView* p = sc->superview(); p; p = p->superview())
                if (JXGeom::contains(p->absoluteFrame(), e->x, e->y)) return p->index();
            return -1;
        }
        if (off == 0) {
            doc = sc->hitScrollDoc();
            ++level;
            continue;
        }
        const int32_t d = sc->hitScrollDoc();
        JXRect p{};
        if (Ref<JXView> dv = viewAt(uint16_t(d)))
            if (JXView* sup = dv->superview()) p = sup->absoluteFrame();
        const int32_t k = gDriver ? gDriver->treeHitTest(tree_->structHandle(), d, e->x - p.x, e->y + off - p.y) : -1;
        e->y = int16_t(e->y + off);
        doc = d;
        ++level;
        if (k < 0) return hit;
        hit = k;
    }
    return hit;
}

namespace {
// Whether a view above v is disabled: then nothing inside it takes a press,
// neither the focus nor the action, whatever v's own state. A view disabled
// itself still hears the press and ignores it.
bool insideDisabled(JXView* v) {
    JXView* sup = v->superview();
    return sup && !sup->_enabledWithSuperviews();
}
}  // namespace

void JXWindow::dispatchMouse(JXEvent* e) {
    const int32_t x0 = e->x, y0 = e->y;
    const int32_t hit = hitScrolled(e);
    if (hit < 0) return;
    Ref<JXView> v = viewAt(uint16_t(hit));
    if (!v || insideDisabled(v)) return;
    if (v->acceptsFirstResponder()) makeFirstResponder(v);
    mouseGrab_ = v;
    grabDX_ = e->x - x0;
    grabDY_ = e->y - y0;
    tree_->pressX = e->x;
    tree_->pressY = e->y;
    gJXDragDX = grabDX_;
    gJXDragDY = grabDY_;
    gJXPressLive = true;
    v->mouseDown(e);  // a dragging view runs its whole tracking loop in here
    gJXPressLive = false;
    gJXDragDX = 0;
    gJXDragDY = 0;
}

void JXWindow::dispatchMouseDragged(JXEvent* e) {
    if (!mouseGrab_) return;
    e->x = int16_t(e->x + grabDX_);
    e->y = int16_t(e->y + grabDY_);
    Ref<JXView> v = mouseGrab_;
    v->mouseDragged(e);
}

void JXWindow::dispatchMouseUp(JXEvent* e) {
    if (Ref<JXView> v = mouseGrab_) {
        mouseGrab_ = nullptr;
        e->x = int16_t(e->x + grabDX_);
        e->y = int16_t(e->y + grabDY_);
        v->mouseUp(e);
    }
    grabDX_ = 0;
    grabDY_ = 0;
}

void JXWindow::dispatchMouseMoved(JXEvent* e) {
    const int32_t hit = hitScrolled(e);
    if (Ref<JXView> v = hit >= 0 ? viewAt(uint16_t(hit)) : nullptr) v->mouseMoved(e);
}

void JXWindow::dispatchRightMouse(JXEvent* e) {
    const int32_t hit = hitScrolled(e);
    if (Ref<JXView> v = hit >= 0 ? viewAt(uint16_t(hit)) : nullptr)
        if (!insideDisabled(v)) v->rightMouseDown(e);
}

void JXWindow::dispatchWheel(JXEvent* e) {
    const int32_t hit = hitScrolled(e);
    if (Ref<JXView> v = hit >= 0 ? viewAt(uint16_t(hit)) : nullptr) v->scrollWheel(e);
}

void JXWindow::dispatchKey(JXEvent* e) {
    Ref<JXResponder> r = firstResponder_.get();
    if (r) r->keyDown(e);
    else keyDown(e);
}

void JXWindow::keyDown(JXEvent* e) {
    const int32_t ch = e->key & JX_KEY_ASCII;
    if (ch == JX_KEY_TAB) {
        moveFocus((e->modifiers & JX_MOD_SHIFT) == 0);
        return;
    }
    if (ch == JX_KEY_RETURN) {
        // A default button the user cannot reach counts as none: Return goes on.
        Ref<JXControl> b = defaultButton_.get();
        if (b && reaches(b)) {
            b->fire();
            return;
        }
    }
    JXResponder::keyDown(e);
}

bool JXWindow::makeFirstResponder(JXResponder* r) {
    JXResponder* cur = firstResponder_.get();
    if (r == cur) return true;
    if (cur && !cur->resignFirstResponder()) return false;
    firstResponder_ = r;
    return r ? r->becomeFirstResponder() : true;
}

void JXWindow::_nativeFocusAt(int32_t node) {
    if (node < 0 || node > 0xFFFF) return;
    Ref<JXView> v = viewAt(uint16_t(node));
    if (v && v.get() != firstResponder() && _takesKeys(v)) makeFirstResponder(v);
}

bool JXWindow::reaches(JXView* v) const {
    if (!v || !tree_ || v->owner() != tree_.get()) return false;
    // A view's enabled state is its own: a disabled ancestor disables it too.
    if (!v->_enabledWithSuperviews()) return false;
    // Hidden through an ancestor, or out of the tree with its subtree, counts
    // as hidden: typing the user cannot see would go there.
    if (auto* d = jxCast<JXNodeStoreDriver>(gDriver.get()))
        return !d->isEffectivelyHidden(JXNodeStoreDriver::storeOf(tree_->structHandle()), v->index());
    return !tree_->hiddenOf(v->index());
}

bool JXWindow::_takesKeys(JXView* v) const { return reaches(v) && v->acceptsFirstResponder(); }

void JXWindow::_focusLeaving() {
    Ref<JXResponder> cur = firstResponder_.get();
    auto* v = jxCast<JXView>(cur.get());
    if (!v || _takesKeys(v)) return;
    moveFocus(true);
    // No other view takes the keys: the window keeps them itself.
    if (firstResponder_.get() == cur.get()) makeFirstResponder(nullptr);
}

void JXWindow::moveFocus(bool forward) {
    if (!tree_) return;
    const int32_t n = tree_->length();
    if (n == 0) return;
    int32_t i = -1;
    JXResponder* cur = firstResponder_.get();
    for (int32_t k = 0; cur && k < n; ++k) {
        Ref<Object> o = tree_->viewAt(uint16_t(k));
        if (o.get() == cur) { i = k; break; }
    }
    for (int32_t step = 0; step < n; ++step) {
        i += forward ? 1 : -1;
        if (i < 0) i = n - 1;
        if (i >= n) i = 0;
        Ref<JXView> v = viewAt(uint16_t(i));
        if (_takesKeys(v)) {
            makeFirstResponder(v);
            return;
        }
    }
}

// ---- drawing callbacks ------------------------------------------------------------------------------
namespace {
// Draws the view at `node` in its own coordinates. A window paint skips OpenGL
// views (the driver shows them), skips views outside `damage` when there is
// one, and counts what it draws; surface paints draw every view.
void drawViewAt(JXViewTree* vt, int32_t node, bool windowPaint, const JXRect* damage) {
    Ref<Object> o = vt->viewAt(uint16_t(node));
    JXView* v = jxCast<JXView>(o.get());
    if (!v) return;
    if (windowPaint && v->ownsGL()) return;
    const JXRect af = vt->absoluteFrame(uint16_t(node));
    if (damage && !JXGeom::intersects(af, *damage)) return;
    if (windowPaint) ++gUserDrawDraws;
    Ref<JXGraphics> g = gDriver->beginViewDraw(af.x, af.y, af.w, af.h);
    v->drawRect(g, JXRect{0, 0, af.w, af.h});
    gDriver->endViewDraw();
}
}  // namespace

extern "C" void jx_window_draw(int32_t, int32_t wx, int32_t wy, int32_t ww, int32_t wh, void* ud) {
    auto* w = static_cast<JXWindow*>(ud);
    if (!w || !gDriver || !w->tree()) return;
    Ref<JXWindow> keep(w);
    w->layoutFor(wx, wy, ww, wh);
    const JXRect clip = w->hasDamage() ? w->damage() : JXRect{int16_t(wx), int16_t(wy), int16_t(ww), int16_t(wh)};
    gDriver->treeSetUserDraw(&jx_userdraw, w);
    gDriver->treeDraw(w->tree()->structHandle(), 0, clip.x, clip.y, clip.w, clip.h);
}

extern "C" int32_t jx_userdraw(void*, int32_t node, void* ud) {
    ++gUserDrawVisits;
    auto* w = static_cast<JXWindow*>(ud);
    if (!w || !w->tree() || !gDriver) return 0;
    const JXRect damage = w->damage();
    drawViewAt(w->tree(), node, true, w->hasDamage() ? &damage : nullptr);
    return 0;
}

extern "C" int32_t jx_surface_userdraw(void*, int32_t node, void* ud) {
    auto* vt = static_cast<JXViewTree*>(ud);
    if (vt && gDriver) drawViewAt(vt, node, false, nullptr);
    return 0;
}

extern "C" void jx_draw_node_surface(JXViewTree* vt, int32_t node, int32_t w, int32_t h) {
    if (!vt || node < 0 || !gDriver) return;
    const JXRect af = vt->absoluteFrame(uint16_t(node));
    gDriver->setDrawOffset(af.x, af.y);
    gDriver->treeSetUserDraw(&jx_surface_userdraw, vt);
    gDriver->treeDraw(vt->structHandle(), node, 0, 0, w, h);
    gDriver->setDrawOffset(0, 0);
}

extern "C" void jx_view_surface_draw(JXView* v, int32_t w, int32_t h) {
    if (v) jx_draw_node_surface(v->owner(), v->index(), w, h);
}
