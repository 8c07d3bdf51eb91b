// JXApplication: windows, event dispatch, the main loop, posted work and mouse
// tracking.
//
// gApp is defined beside gDriver in JXViewDriver.cpp, for their order at exit.
//
// Sections: set-up · windows · busy, drops and icons · event dispatch · main
// loop · posted work · mouse tracking.
#include "toolkit/core/JXApplication.h"

#include "toolkit/core/JXGraphics.h"

#include "foundation/Map.h"
#include "foundation/Notification.h"
#include "foundation/Number.h"
#include "foundation/Platform.h"
#include "foundation/RunLoop.h"
#include "toolkit/core/JXPlatform.h"
#include "toolkit/core/JXStr.h"

JX_DEFINE_CLASS(JXApplication, JXResponder)

// ---- set-up ----------------------------------------------------------------------------------
JXApplication::JXApplication() {
    gJXTrackMouse = &jxTrackMouse;
    if (!gDriver) {
        Ref<JXViewDriver> d = JXPlatform::driver();
        if (d) setDriver(d);
    }
}

Ref<String> JXApplication::description() const {
    const uint16_t f[] = {running_, uint16_t(screenW_), uint16_t(screenH_), uint16_t(turnMs_), driverCallsTurn_,
                          uint16_t(busyCount_)};
    return String::_classDescribe("JXApplication", f, 6, 0b101110);
}

void JXApplication::setDriver(JXViewDriver* d) {
    gDriver = d;
    if (d) d->appAttached(this);
}

void JXApplication::setMenuBar(JXMenuBar* mb) {
    Ref<JXMenuBar> old = menuBar_;
    menuBar_ = mb;
    if (old && old.get() != mb) {
        // Null takes the bar off the screen; either way its native menu is
        // the driver's to free from now on (once another is shown, or it is
        // taken off), and the old bar never names it again.
        if (!mb && gDriver && old->tree()) gDriver->menuShow(old->tree(), 0);
        old->_forgetNative();
    }
    if (!mb) return;
    // A bar set while a modal session runs shows its items disabled too.
    mb->setSuspended(inModal());
    mb->install(screenW_);
}

void JXApplication::setHeadless(bool on) {
    if (gDriver) gDriver->setHeadless(on);
}

void JXApplication::setEventTap(const Bound<void(JXEvent*)>& t) { gEventTap = t; }

bool JXApplication::boot() { return gDriver && gDriver->boot(&screenW_, &screenH_); }

void JXApplication::dealloc() {
    delegate_ = nullptr;
    windows_ = nullptr;
    menuBar_ = nullptr;
    pendingCloses_ = nullptr;
    keyWindow_ = nullptr;
    fileDropped_ = itemDropped_ = itemHovered_ = nullptr;
    JXResponder::dealloc();
}

// ---- windows ------------------------------------------------------------------------------------
void JXApplication::addWindow(JXWindow* w) {
    if (!w) return;
    windows_->add(w);
    w->setNextResponder(this);
    if (tookInputUnlisted_.get() == w) {
        tookInputUnlisted_ = nullptr;
        if (modal_.empty() && keyWindow_.get() != w) {
            keyBeforeListing_ = keyWindow_.get();
            keyWindow_ = w;
        }
    }
    if (!keyWindow_) keyWindow_ = w;
}

Ref<JXWindow> JXApplication::windowWithHandle(int32_t h) {
    for (uint32_t i = 0, n = windows_->count(); i < n; ++i) {
        JXWindow* w = jxCast<JXWindow>(windows_->_readSlot(i));
        if (w && w->handle() == h) return w;
    }
    return nullptr;
}

Ref<JXWindow> JXApplication::windowAt(int32_t x, int32_t y) {
    return gDriver ? windowWithHandle(gDriver->windowAtPoint(x, y)) : nullptr;
}

bool JXApplication::forgetWindow(JXWindow* w) {
    if (!w || !windows_) return false;
    bool found = false;
    for (uint32_t i = 0, n = windows_->count(); i < n; ++i) {
        JXWindow* x = jxCast<JXWindow>(windows_->_readSlot(i));
        if (x && (x == w || (w->handle() != 0 && x->handle() == w->handle()))) {
            windows_->removeAt(i);
            found = true;
            break;
        }
    }
    if (keyWindow_.get() == w) keyWindow_ = windows_->count() ? jxCast<JXWindow>(windows_->_readSlot(0)) : nullptr;
    return found;
}

void JXApplication::closeWindow(JXWindow* w) {
    if (!w) return;
    Ref<JXWindow> keep(w);
    forgetWindow(w);
    w->close();
    if (ownWindowCount() == 0) lastWindowClosed();
}

void JXApplication::_windowClosing(JXWindow* w) {
    Ref<JXApplication> self(this);
    if (forgetWindow(w) && ownWindowCount() == 0 && running_) lastWindowClosed();
}

void JXApplication::_windowTookInput(int32_t handle) {
    if (!modal_.empty() || handle == 0) return;
    tookInputUnlisted_ = nullptr;
    keyBeforeListing_ = nullptr;
    if (Ref<JXWindow> w = windowWithHandle(handle)) keyWindow_ = w.get();
    else tookInputUnlisted_ = JXWindow::_withHandle(handle).get();
}

uint32_t JXApplication::ownWindowCount() const {
    uint32_t n = 0;
    for (uint32_t i = 0, c = windows_ ? windows_->count() : 0; i < c; ++i) {
        const JXWindow* w = jxCast<JXWindow>(windows_->_readSlot(i));
        bool session = false;
        for (const Modal& m : modal_) session = session || (w && m.win.get() == w);
        if (!session) ++n;
    }
    return n;
}

void JXApplication::lastWindowClosed() {
    // A panel lists its window while it runs: the run ends once it is over,
    // as it would have when the window closed.
    if (!modal_.empty()) {
        stopAfterModal_ = true;
        return;
    }
    stop();
}

void JXApplication::closeWindowLater(JXWindow* w) {
    if (w) pendingCloses_->add(w);
}

void JXApplication::drainPendingCloses() {
    while (pendingCloses_->count() > 0) {
        Ref<Object> first = pendingCloses_->get(0);
        pendingCloses_->removeAt(0);
        JXWindow* w = jxCast<JXWindow>(first.get());
        if (w && w->isOpen()) closeWindow(w);
    }
}

void JXApplication::stop() {
    running_ = false;
    if (gDriver) gDriver->requestStop();
}

// ---- busy, drops and icons ---------------------------------------------------------------------
void JXApplication::beginBusy(const char* reason) {
    if (++busyCount_ == 1 && gDriver) gDriver->setBusy(true, reason);
}

void JXApplication::endBusy() {
    if (busyCount_ == 0) return;
    if (--busyCount_ == 0 && gDriver) gDriver->setBusy(false, nullptr);
}

void JXApplication::deliverFileDrop(const char* path, int32_t window, int32_t x, int32_t y) {
    fileDropped_(path, window, x, y);
    displayIfNeeded();
}

void JXApplication::deliverItemDrop(const char* item, int32_t window, int32_t x, int32_t y) {
    itemDropped_(item, window, x, y);
    displayIfNeeded();
}

void JXApplication::deliverItemHover(const char* item, int32_t window, int32_t x, int32_t y) {
    itemHovered_(item, window, x, y);
    displayIfNeeded();
}

bool JXApplication::setIcon(const JXImage* img) {
    if (!img || !img->pixels() || !gDriver) return false;
    return gDriver->appSetIcon(reinterpret_cast<const uint8_t*>(img->pixels()), img->width(), img->height(),
                               JXPIX_ARGB32);
}

bool JXApplication::setIconPixels(const uint8_t* data, int32_t w, int32_t h, int32_t format) {
    if (!data || w <= 0 || h <= 0 || !gDriver) return false;
    return gDriver->appSetIcon(data, w, h, format);
}

// ---- modal sessions --------------------------------------------------------------------------------
void JXApplication::beginModal(JXWindow* w, const Bound<void()>& cancel) {
    const int32_t handle = w && w->isOpen() ? w->handle() : 0;
    if (w && keyWindow_.get() == w && keyBeforeListing_) keyWindow_ = keyBeforeListing_.get();
    keyBeforeListing_ = nullptr;
    // The session serves the window of the session it runs over (an alert
    // asked by a panel belongs to the panel), or else the window the user
    // was working in.
    int32_t owner = 0;
    for (auto it = modal_.rbegin(); it != modal_.rend() && !owner; ++it)
        if (JXWindow* o = it->win.get(); o && o->isOpen() && o->handle() != handle) owner = o->handle();
    JXWindow* key = keyWindow_.get();
    if (!owner && key && key->isOpen() && key->handle() != handle) owner = key->handle();
    // No item of the menu bar can run until the outermost session ends.
    if (modal_.empty() && menuBar_) menuBar_->setSuspended(true);
    modal_.push_back(Modal{w, cancel, handle, owner});
    if (jxDriverProvides(JXOpModalBegin)) gDriver->modalBegin(handle, owner);
}

void JXApplication::endModal() {
    if (modal_.empty()) return;
    Ref<JXApplication> self(this);
    const Modal m = modal_.back();
    modal_.pop_back();
    if (jxDriverProvides(JXOpModalEnd)) gDriver->modalEnd(m.handle, m.owner);
    if (!modal_.empty()) return;
    if (menuBar_) menuBar_->setSuspended(false);
    // The window the session served is the one the user goes back to.
    if (Ref<JXWindow> o = m.owner ? windowWithHandle(m.owner) : nullptr; o && o->isOpen()) keyWindow_ = o.get();
    if (stopAfterModal_) {
        stopAfterModal_ = false;
        // Unless a window was opened meanwhile, as a replacement opened
        // before the last one closed keeps the run going.
        if (ownWindowCount() == 0) stop();
    }
}

bool JXApplication::isCancelKey(const JXEvent* e) {
    return e && e->kind == JXEventKeyDown && e->key == 27 && !(e->modifiers & JX_MOD_CTRL);
}

bool JXApplication::dispatchModal(JXEvent* ev) {
    if (modal_.empty()) return false;
    const Modal top = modal_.back();  // a copy: the cancel may end the session
    Ref<JXWindow> own = top.win.get();
    if (own && !own->isOpen()) own = nullptr;
    // Whether the event's window is the session's own.
    auto ownsHandle = [&](int32_t h) { return own && h != 0 && h == own->handle(); };
    auto ownsPointer = [&] {
        if (!own) return false;
        if (ev->handle) return ownsHandle(ev->handle);
        Ref<JXWindow> w = windowAt(ev->x, ev->y);
        return w && w->handle() == own->handle();
    };
    switch (ev->kind) {
    case JXEventMouseDown:
    case JXEventRightMouseDown:
    case JXEventMouseMoved:
        // The session's window takes its own presses (a window the
        // application does not list included); the windows beneath none.
        if (ownsPointer()) {
            if (ev->kind == JXEventMouseMoved) own->dispatchMouseMoved(ev);
            else if (ev->kind == JXEventRightMouseDown) own->dispatchRightMouse(ev);
            else own->dispatchMouse(ev);
        }
        return true;
    case JXEventWheel:
        if (ownsHandle(ev->handle)) own->dispatchWheel(ev);
        return true;
    case JXEventKeyDown:
        // No menu shortcut: the keys are the session's, whatever window had them.
        if (isCancelKey(ev)) {
            if (top.cancel.isLive()) top.cancel();
        } else if (own) {
            own->dispatchKey(ev);
        }
        return true;
    case JXEventMenuSelect:
        return true;  // the menu's items act on the windows beneath
    case JXEventClose:
        // The close box of the session's own window means Cancel: the session
        // ends as cancelled and closes its window itself, and never ends the
        // run, even as the only window listed. The windows beneath keep
        // theirs closed; a close of the whole loop (handle 0) still stops.
        if (ev->handle == 0) return false;
        if (ownsHandle(ev->handle)) {
            if (top.cancel.isLive()) {
                top.cancel();
            } else {
                forgetWindow(own);
                own->close();
            }
        }
        return true;
    default:
        return false;  // repaints, moves and resizes of every window go on
    }
}

// ---- event dispatch ------------------------------------------------------------------------------
void JXApplication::dispatchEvent(JXEvent* ev) {
    if (!ev) return;
    Ref<JXApplication> self(this);
    if (gEventTap.isLive()) gEventTap(ev);
    if (dispatchModal(ev)) return;
    auto pointerWindow = [&] { return ev->handle ? windowWithHandle(ev->handle) : windowAt(ev->x, ev->y); };
    switch (ev->kind) {
    case JXEventMouseDown:
        if (Ref<JXWindow> w = pointerWindow()) {
            keyWindow_ = w.get();
            w->dispatchMouse(ev);
        }
        break;
    case JXEventRightMouseDown:
        if (Ref<JXWindow> w = pointerWindow()) {
            keyWindow_ = w.get();
            w->dispatchRightMouse(ev);
        }
        break;
    case JXEventMouseMoved:
        if (Ref<JXWindow> w = pointerWindow()) w->dispatchMouseMoved(ev);
        break;
    case JXEventWheel:
        if (Ref<JXWindow> w = windowWithHandle(ev->handle)) w->dispatchWheel(ev);
        break;
    case JXEventKeyDown: {
        // The window the key was typed in, when the driver names it, is the
        // key window from now on, before a shortcut acts on the key window;
        // else the last one the user pressed in.
        Ref<JXWindow> w = ev->handle ? windowWithHandle(ev->handle) : nullptr;
        if (w) keyWindow_ = w.get();
        if (Ref<JXMenuBar> mb = menuBar_; mb && mb->performShortcut(ev)) break;
        if (!w) w = keyWindow_.get();
        if (w) w->dispatchKey(ev);
        break;
    }
    case JXEventMenuSelect:
        if (Ref<JXMenuBar> mb = menuBar_) mb->handleSelection(ev->a, ev->b);
        break;
    case JXEventClose:
        // A close box closes its own window (the run ends with the last one),
        // listed or not; only a close of the whole loop, naming no window,
        // stops it.
        if (ev->handle == 0) stop();
        else if (Ref<JXWindow> w = windowWithHandle(ev->handle)) closeWindow(w);
        else if (Ref<JXWindow> loose = JXWindow::_withHandle(ev->handle)) loose->close();
        break;
    case JXEventRedraw:
    case JXEventMove:
        if (Ref<JXWindow> w = windowWithHandle(ev->handle)) w->displayAll();
        break;
    case JXEventResize:
        if (Ref<JXWindow> w = windowWithHandle(ev->handle)) {
            int32_t width = 0, height = 0;
            if (gDriver) gDriver->windowContentGeometry(w->handle(), &width, &height);
            Ref<Map> info = make<Map>();
            info->set(String::withCString("width"), Number::with(width));
            info->set(String::withCString("height"), Number::with(height));
            NotificationCenter::shared()->post(String::withCString("JXWindowDidResize"), w, info);
            if (Ref<JXApplicationDelegate> d = delegate_) d->windowDidResize(this, w, width, height);
            w->displayAll();
        }
        break;
    default:
        break;
    }
}

void JXApplication::displayIfNeeded() {
    if (!gNeedsDisplay) return;
    gNeedsDisplay = false;
    const uint32_t n = windows_->count();
    for (uint32_t i = 0; i < n && i < windows_->count(); ++i) {
        Ref<JXWindow> w = jxCast<JXWindow>(windows_->_readSlot(i));
        if (w) w->display();
    }
}

JXModalSession::JXModalSession(JXWindow* w, const Bound<void()>& cancel) : app_(gApp) {
    if (app_) app_->beginModal(w, cancel);
}

JXModalSession::~JXModalSession() {
    if (app_) app_->endModal();
}

// ---- main loop -------------------------------------------------------------------------------------
int32_t jxAutoQuitMs() {
    Ref<String> v = Platform::env(String::withCString("JX_AUTOQUIT"));
    return v ? JXStr::toInt(v->cString()) : 0;
}

int32_t JXApplication::deadlineLeftMs() const {
    if (!hasDeadline_ || !gDriver) return -1;
    // A 32-bit difference, so the deadline survives the clock wrapping.
    const int32_t left = int32_t(uint32_t(deadline_) - uint32_t(gDriver->nowMs()));
    return left > 0 ? left : 0;
}

void JXApplication::everyTurn(TurnFn fn, int32_t ms) {
    turnFn_ = fn;
    turnMs_ = ms;
    driverCallsTurn_ = gDriver && gDriver->setTurnHook(fn, ms);
}

void JXApplication::pump(int32_t ms) {
    if (!gDriver) return;
    Ref<JXEvent> ev = make<JXEvent>();
    gDriver->pumpMessages(ms, ev);
    dispatchEvent(ev);
}

int32_t JXApplication::startDelegate() {
    if (!delegate_) return 2;
    if (gDriver) gDriver->boot(&screenW_, &screenH_);
    const int32_t r = delegate_->applicationDidStart(this);
    if (r == 0) displayIfNeeded();
    return r;
}

int32_t JXApplication::run() {
    if (!boot()) return 1;
    if (!delegate_) return 2;
    const bool runningBefore = running_ && gApp.get() == this;
    gApp = this;
    running_ = true;
    gDriver->setPostedHook(&jxRunPosted);
    {
        // Posts from any thread wake the driver's native loop, which then calls
        // jxRunPosted. The hook runs on the posting thread, so it holds the
        // driver it wakes rather than read gDriver, which belongs to this one.
        Ref<JXViewDriver> driver = gDriver;
        Ref<RunLoop::Work> wake = makeBlock<void()>([driver] { driver->wakeForPosted(); });
        RunLoop::main()->setWakeHook(wake, true);
    }
    // Once the run is over, posts no longer wake this driver; a run nested in
    // a running one leaves the hook to that run, which still needs it.
    struct WakeHookOff {
        bool keep;
        ~WakeHookOff() {
            if (!keep) RunLoop::main()->setWakeHook(nullptr, false);
        }
    } wakeHookOff{runningBefore};
    gDriver->wakeForPosted();
    if (gDriver->driverOwnsRunLoop()) {
        gDriver->runLoop();
        return 0;
    }
    // Armed before the delegate starts: a box it runs at once ends on time too.
    // A run nested in a running one keeps that run's deadline: it ends there
    // too, rather than a whole deadline after it began.
    const bool nestedInDeadline = hasDeadline_ && runningBefore;
    const int32_t quitMs = jxAutoQuitMs();
    if (!nestedInDeadline && quitMs > 0 && !gDriver->stopAfterMs(quitMs)) {
        hasDeadline_ = true;
        deadline_ = int32_t(uint32_t(gDriver->nowMs()) + uint32_t(quitMs));
    }
    // The deadline belongs to this run alone (and to the run it is nested in).
    struct DeadlineOff {
        bool& on;
        bool keep;
        ~DeadlineOff() {
            if (!keep) on = false;
        }
    } deadlineOff{hasDeadline_, nestedInDeadline};
    const int32_t r = delegate_->applicationDidStart(this);
    if (r != 0) return r;

    Ref<JXEvent> ev = make<JXEvent>();
    while (running_) {
        const bool callTurn = turnFn_ && !driverCallsTurn_;
        int32_t t = callTurn ? turnMs_ : 0;
        if (hasDeadline_) {
            const int32_t remaining = deadlineLeftMs();
            if (remaining < 1) {
                stop();
                break;
            }
            t = (t > 0 && t < remaining) ? t : remaining;
        }
        ev->kind = JXEventNone;
        ev->handle = 0;
        ev->a = ev->b = 0;
        gDriver->nextEvent(t, ev);
        // Stopped during the wait (its deadline, a Quit heard inside the
        // driver's native loop): the event that ended the wait is that end
        // again, which the application has heard already.
        if (!running_) break;
        dispatchEvent(ev);
        if (gNeedsDisplay) displayIfNeeded();
        drainPendingCloses();
        if (turnFn_ && !driverCallsTurn_) turnFn_();
    }
    return 0;
}

// ---- posted work ----------------------------------------------------------------------------------
extern "C" void jxRunPosted() {
    Ref<JXApplication> app = gApp;
    if (!app) return;
    if (RunLoop::main()->runPending() == 0) return;
    app->displayIfNeeded();
    app->drainPendingCloses();
}

// ---- mouse tracking -------------------------------------------------------------------------------
namespace {
// What the scroll views whose documents hold v add to a window point's y on
// its way to v, as they are scrolled now.
int32_t scrolledAbove(JXView* v) {
    int32_t dy = 0;
    for (JXView* p = v ? v->superview() : nullptr; p; p = p->superview()) {
        const int32_t doc = p->hitScrollDoc();
        if (doc < 0) continue;
        // Only a view of the document scrolls: not the scroll view's bar.
        for (JXView* c = v; c && c != p; c = c->superview())
            if (c->isAttached() && c->index() == doc) {
                dy += p->hitScrollOffset();
                break;
            }
    }
    return dy;
}
}  // namespace

// The drivers add the press's shift (gJXDragDX, gJXDragDY: the offsets of
// the scroll views the press went through) to each step. The user may scroll
// one of them mid-drag (a wheel turn): each step, and the release, then
// takes the offsets as they are now, so the view hears its own place of the
// pixel under the pointer, not the one the document showed at the press.
extern "C" void jxTrackMouse(JXView* view, JXEvent* press) {
    Ref<JXView> v(view);
    Ref<JXEvent> p(press);
    if (!gDriver || !gDriver->dragTrackingIsModal() || !v) return;
    if (!gJXPressLive) return;
    gJXPressLive = false;  // tracking runs at most once per delivered press
    int32_t x = p ? p->x : 0, y = p ? p->y : 0;
    Ref<JXEvent> drag = make<JXEvent>();
    drag->kind = JXEventMouseDragged;
    drag->handle = p ? p->handle : 0;
    gJXDragModifiers = p ? p->modifiers : 0;
    drag->x = int16_t(x);
    drag->y = int16_t(y);
    const int32_t pressDY = gJXDragDY, scrolledAtPress = scrolledAbove(v);
    // The window point under the pointer, before any scroll view's offset.
    int32_t wx = x - gJXDragDX, wy = y - gJXDragDY;
    auto follow = [&] {
        // A view the program took out of its window keeps the press's shift.
        if (v->superview()) gJXDragDY = pressDY + scrolledAbove(v) - scrolledAtPress;
        x = wx + gJXDragDX;
        y = wy + gJXDragDY;
    };
    int32_t nx = x, ny = y;
    while (gDriver && gDriver->trackDragStep(&nx, &ny)) {
        wx = nx - gJXDragDX;
        wy = ny - gJXDragDY;
        follow();
        drag->x = int16_t(x);
        drag->y = int16_t(y);
        drag->modifiers = gJXDragModifiers;
        v->mouseDragged(drag);
        if (gApp) gApp->displayIfNeeded();
        nx = x;
        ny = y;
    }
    follow();
    drag->kind = JXEventMouseUp;
    drag->x = int16_t(x);
    drag->y = int16_t(y);
    drag->modifiers = gJXDragModifiers;
    v->mouseUp(drag);
}
