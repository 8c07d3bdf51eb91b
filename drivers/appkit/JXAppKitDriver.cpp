// Sections: process-wide state · callbacks from the bridge · frame and boot ·
// loop and application · windows · node store hooks · drawing · text and
// fonts · the peer pop-up menu.
#include "drivers/appkit/JXAppKitDriver.h"

#include <cstring>
#include <exception>
#include <string>

#include "drivers/appkit/jx_ak.h"
#include "foundation/String.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXGLView.h"
#include "toolkit/core/JXView.h"

JX_DEFINE_CLASS(JXAppKitDriver, JXNodeStoreDriver)

// ---- process-wide state ----------------------------------------------------------------
bool gAKHeadless = false;
Ref<JXApplication> gAKApp;
Ref<JXCocoaGraphics> gAKGfx;
bool gAKBooted = false;  // boot ran: the application object exists
JXHookFn gAKTurnFn = nullptr;
Ref<JXEvent> gAKEvent;
int32_t gAKMouseWin = 0;
JXUserDrawFn gAKUserFn = nullptr;
void* gAKUserUd = nullptr;
int32_t gAKDrawOX = 0, gAKDrawOY = 0;

std::string akBullets(const char* s, int32_t cap) {
    std::string out;
    for (int32_t i = 0; s && i < cap && s[i]; ++i)
        if ((static_cast<uint8_t>(s[i]) & 0xC0) != 0x80) out += "\xE2\x80\xA2";  // U+2022 per character
    return out;
}

JXNodeStorePolicy jxAKNodePolicy() { return jxNodeStorePolicyAppKit(); }

const char* akFamily(int32_t i) {
    static const char* const kFamilies[10] = {"Helvetica", "Times",    "Courier", "Georgia", "Verdana",
                                              "Menlo",     "Palatino", "Optima",  "Futura",  "Baskerville"};
    return i >= 0 && i <= 8 ? kFamilies[i] : kFamilies[9];
}

namespace {
std::exception_ptr gAKFailure;  // thrown inside a loop, to be thrown again once it returned
}  // namespace

void akFail() noexcept {
    // The first failure ends the loop; what the loop runs before it returns may
    // fail too, and is dropped.
    if (!gAKFailure) gAKFailure = std::current_exception();
    jx_ak_loop_fail();
}

void akRethrowFailure() {
    if (!gAKFailure) return;
    std::exception_ptr e = gAKFailure;
    gAKFailure = nullptr;
    jx_ak_loop_failure_taken();
    std::rethrow_exception(e);
}

// ---- callbacks from the bridge ------------------------------------------------------------
namespace {
bool gAKDrainQueued = false;
JXHookFn gAKPostedFn = nullptr;
JXContentFn gAKContentFn[JX_AK_WINDOWS];

void jxAKPosted() {
    if (gAKPostedFn) gAKPostedFn();
}

void jxAKContent(int32_t handle, int32_t x, int32_t y, int32_t w, int32_t h, void* ud) {
    if (handle > 0 && handle < JX_AK_WINDOWS && gAKContentFn[handle]) gAKContentFn[handle](handle, x, y, w, h, ud);
}

// Windows queued with closeWindowLater close here, on the main queue: never
// inside the native event or action that queued them, whose window and
// control AppKit still uses until that call returns.
extern "C" void jxAKDrainNow() {
    gAKDrainQueued = false;
    Ref<JXApplication> app = gAKApp;
    if (!app) return;
    app->drainPendingCloses();
    app->displayIfNeeded();
    if (!app->isRunning()) jx_ak_stop();
}
}  // namespace

void jxAKAfterNative() {
    jx_ak_modal_wake();  // what the toolkit did may have ended a panel waiting for input
    Ref<JXApplication> app = gAKApp;
    if (!app) return;
    app->displayIfNeeded();
    if (!gAKDrainQueued) {
        gAKDrainQueued = true;
        jx_ak_call_soon(AKEdge<&jxAKDrainNow>::call);
    }
    if (!app->isRunning()) jx_ak_stop();
}

// Every native event. One record is reused; the application handles the event
// and redraws inside this call.
extern "C" void jxAKDispatch(int32_t kind, int32_t x, int32_t y, int32_t extra) {
    if (!gAKApp) return;
    if (kind == JX_AK_BECAME_KEY) {
        Ref<JXApplication>(gAKApp)->_windowTookInput(x);
        return;
    }
    if (!gAKEvent) gAKEvent = make<JXEvent>();
    Ref<JXApplication> app = gAKApp;  // the handler may attach another application
    Ref<JXEvent> ev = gAKEvent;
    ev->init();
    ev->kind = static_cast<uint8_t>(kind);
    ev->x = static_cast<int16_t>(x);
    ev->y = static_cast<int16_t>(y);
    ev->key = static_cast<uint16_t>(extra);
    // A press, a wheel turn or a move carries the modifiers held then.
    if (kind == JXEventMouseDown || kind == JXEventRightMouseDown || kind == JXEventWheel || kind == JXEventMouseMoved)
        ev->modifiers = static_cast<uint16_t>(jx_ak_pointer_modifiers());
    switch (kind) {
        case JXEventMenuSelect:
            ev->a = x + 2;
            ev->b = y;
            break;
        case JXEventResize:
            ev->handle = x;
            break;
        case JXEventKeyDown:  // the window typed in becomes the application's key window
            ev->handle = x;
            ev->x = 0;
            ev->y = 0;
            ev->modifiers = static_cast<uint16_t>(y & 0xFF);  // the text the key types above them
            ev->a = y >> 8;
            break;
        case JXEventClose:  // a window's own close names it; Quit and the deadline name none
            ev->handle = x;
            ev->key = 0;
            break;
        case JXEventMouseDown:
            // The application finds the window through windowAtPoint; above
            // the handle, the press's place in a multi-click.
            gAKMouseWin = extra & 0xFFFF;
            ev->a = extra >> 16;
            break;
        case JXEventMouseMoved:
        case JXEventRightMouseDown:
            ev->handle = extra;
            break;
        case JXEventWheel: {
            ev->handle = extra >> 16;
            const int32_t d = static_cast<int16_t>(extra & 0xFFFF);
            ev->b = -d;
            ev->a = d / 100;
            break;
        }
        default:
            break;
    }
    app->dispatchEvent(ev.get());
    // Quit is the application's to decide (it may decline, keeping its run);
    // the run's deadline (extra 1) ends the run as the toolkit's own loop
    // ends it at its deadline.
    if (kind == JXEventClose && x == 0 && extra == 1 && app->isRunning()) app->stop();
    jxAKAfterNative();
}

// The timer or display link that paces the turn runs outside any native
// event, so what the turn marked is displayed and its queued closes happen
// at once, as after every pass of the application's own loop.
extern "C" void jxAKTurn() {
    if (gAKTurnFn) gAKTurnFn();
    Ref<JXApplication> app = gAKApp;
    if (!app) return;
    app->displayIfNeeded();
    app->drainPendingCloses();
    if (!app->isRunning()) jx_ak_stop();
}

extern "C" void jxAKFileDrop(const char* path, int32_t win, int32_t x, int32_t y) {
    if (gAKApp) gAKApp->deliverFileDrop(path, win, x, y);
}

extern "C" void jxAKItemDrop(const char* item, int32_t win, int32_t x, int32_t y) {
    if (gAKApp) gAKApp->deliverItemDrop(item, win, x, y);
}

extern "C" void jxAKItemHover(const char* item, int32_t win, int32_t x, int32_t y) {
    if (gAKApp) gAKApp->deliverItemHover(item, win, x, y);
}

// ---- frame and boot ------------------------------------------------------------------------
JXAppKitDriver::JXAppKitDriver()
    : JXNodeStoreDriver(jxAKNodePolicy(), jxOptionalBit(JXOpWindowSetMinSize) | jxOptionalBit(JXOpToolbarInChrome) |
                                              jxOptionalBit(JXOpMenuPopUp) | jxOptionalBit(JXOpWindowLine) |
                                              jxOptionalBit(JXOpOutlineItemAt) |
                                              jxOptionalBit(JXOpTextViewSetAll) | jxOptionalBit(JXOpTextViewReplace) |
                                              jxOptionalBit(JXOpTextViewSize) | jxOptionalBit(JXOpTextViewRead) |
                                              jxOptionalBit(JXOpTextViewSelection) |
                                              jxOptionalBit(JXOpTextViewSetSelection) |
                                              jxOptionalBit(JXOpTextViewUndo) | jxOptionalBit(JXOpTextViewSetTyping) |
                                              jxOptionalBit(JXOpTextViewFocus) | jxOptionalBit(JXOpTextViewSetLook) |
                                              jxOptionalBit(JXOpTextViewTakeChange) |
                                              jxOptionalBit(JXOpTextViewReadRange) |
                                              jxOptionalBit(JXOpModalBegin) | jxOptionalBit(JXOpModalEnd) |
                                              jxOptionalBit(JXOpControlTakesFocus)) {}

void JXAppKitDriver::init() {}

Ref<String> JXAppKitDriver::description() const {
    const uint16_t fields[1] = {static_cast<uint16_t>(jx_ak_native_count())};
    return String::_classDescribe("JXAppKitDriver", fields, 1, 1);
}

bool JXAppKitDriver::boot(int32_t* screenW, int32_t* screenH) {
    jx_ak_boot();
    jx_ak_set_field_hooks(AKEdge<&jxAKFieldChanged>::call);
    jx_ak_set_field_submit_hooks(AKEdge<&jxAKFieldSubmitted>::call);
    installViewHooks();
    jx_ak_textview_set_hooks(AKEdge<&jxAKTextViewChanged>::call, AKEdge<&jxAKTextViewSelected>::call);
    jx_ak_set_focus_hook(AKEdge<&jxAKNativeFocus>::call);
    gAKGfx = make<JXCocoaGraphics>();
    gAKBooted = true;
    // The real screen is not asked: fixed answers.
    if (screenW) *screenW = 1440;
    if (screenH) *screenH = 900;
    return true;
}

void JXAppKitDriver::attachApp(JXApplication* app) {
    gAKApp = app;
    jx_ak_set_dispatch(AKEdge<&jxAKDispatch>::call);
    jx_ak_set_file_drop(AKEdge<&jxAKFileDrop>::call);
    jx_ak_set_item_drop(AKEdge<&jxAKItemDrop>::call);
    jx_ak_set_item_hover(AKEdge<&jxAKItemHover>::call);
    jx_ak_set_control_fire(AKEdge<&jxAKFireControl>::call);
    jx_ak_set_value_changed(AKEdge<&jxAKValueChanged>::call);
}

void JXAppKitDriver::setInteractive(bool on) { jx_ak_set_interactive(on ? 1 : 0); }

bool JXAppKitDriver::nativeUI() { return jx_ak_interactive() != 0 || jx_ak_capture() != 0; }

int32_t JXAppKitDriver::liveNativeCount() { return jx_ak_native_count(); }

// ---- loop and application ---------------------------------------------------------------------
void JXAppKitDriver::appAttached(JXApplication* app) {
    attachApp(app);
    if (!gAKHeadless) jx_ak_set_interactive(1);
}

void JXAppKitDriver::setHeadless(bool on) {
    gAKHeadless = on;
    jx_ak_set_interactive(on ? 0 : 1);
    jx_ak_set_capture(on ? 1 : 0);
}

// Interactive: the whole run happens inside the native loop; when it returns,
// Close if the application is to end, else None (the caller asks again).
// While a modal session runs (a panel's own loop, often called from inside
// the native loop), one pass of the session instead: it returns once the
// input that came is handled, so the caller sees its session end at once.
// Headless: one poll of the native queue.
void JXAppKitDriver::nextEvent(int32_t timeoutMs, JXEvent* ev) {
    if (jx_ak_interactive()) {
        if (ev) ev->kind = JXEventNone;
        if (jx_ak_modal_active()) {
            akLoop([&] { jx_ak_modal_step(timeoutMs); });
            if (Ref<JXApplication> app = gAKApp) {
                app->displayIfNeeded();
                app->drainPendingCloses();
            }
            if (ev && jx_ak_quit()) ev->kind = JXEventClose;
            return;
        }
        // What the application did before its loop (windows filled after
        // they opened, closes it queued) is shown and done before the native
        // loop waits, rather than after the first input.
        if (Ref<JXApplication> app = gAKApp) {
            const bool running = app->isRunning();
            app->displayIfNeeded();
            app->drainPendingCloses();
            if (running && !app->isRunning()) {  // its last window closed
                if (ev && jx_ak_quit()) ev->kind = JXEventClose;
                return;
            }
        }
        {
            // Back to what it was however the run ends, an exception included.
            struct InNativeRun {
                bool& flag;
                const bool was;
                explicit InNativeRun(bool& f) : flag(f), was(f) { flag = true; }
                ~InNativeRun() { flag = was; }
            } inRun(inNativeRun_);
            akLoop([] { jx_ak_run(); });
        }
        if (ev && jx_ak_quit()) ev->kind = JXEventClose;
        return;
    }
    int32_t kind = 0, x = 0, y = 0, key = 0;
    akLoop([&] { jx_ak_next_event(timeoutMs, &kind, &x, &y, &key); });
    if (!ev) return;
    ev->kind = static_cast<uint8_t>(kind);
    ev->x = static_cast<int16_t>(x);
    ev->y = static_cast<int16_t>(y);
    ev->key = static_cast<uint16_t>(key);
    if (kind == JXEventMenuSelect) {
        ev->a = x + 2;
        ev->b = y;
    } else if (kind == JXEventResize) {
        ev->handle = x;
    } else if (kind == JXEventKeyDown) {
        ev->y = 0;
        ev->modifiers = static_cast<uint16_t>(y & 0xFF);  // the text the key types above them
        ev->a = y >> 8;
    } else if (kind == JXEventMouseDown) {
        ev->modifiers = static_cast<uint16_t>(jx_ak_pointer_modifiers());
    }
}

// Native input already pending is handled without waiting: it reaches the
// application through jxAKDispatch, as inside the native loop.
void JXAppKitDriver::pumpMessages(int32_t timeoutMs, JXEvent* ev) {
    if (ev) ev->kind = JXEventNone;
    akLoop([] { jx_ak_pump(); });
}

// AppKit's modal session: the other windows take no input, native controls
// included, and the session's window stays above the one it serves. A
// session without a window of the toolkit's (a native alert) runs its own.
void JXAppKitDriver::modalBegin(int32_t handle, int32_t owner) {
    if (handle > 0) jx_ak_modal_begin(handle, owner);
}

void JXAppKitDriver::modalEnd(int32_t handle, int32_t owner) {
    if (handle <= 0) return;
    jx_ak_modal_end(handle);
    // The application stopped while the session ran (its deadline, a Quit):
    // the session's passes may have taken the event that was to wake the
    // native loop beneath, which would then wait on for input; ask again.
    if (inNativeRun_ && gAKApp && !gAKApp->isRunning()) jx_ak_stop();
}

void JXAppKitDriver::requestStop() {
    if (jx_ak_interactive()) jx_ak_stop();
}

bool JXAppKitDriver::stopAfterMs(int32_t ms) {
    if (!jx_ak_interactive()) return false;
    jx_ak_close_after_ms(ms);
    return true;
}

bool JXAppKitDriver::setTurnHook(JXHookFn fn, int32_t ms) {
    if (jx_ak_interactive()) {
        gAKTurnFn = fn;
        jx_ak_set_turn_hook(fn ? AKEdge<&jxAKTurn>::call : nullptr, ms);
        return true;
    }
    jx_ak_set_turn_hook(nullptr, 0);
    return false;
}

void JXAppKitDriver::setPostedHook(JXHookFn fn) {
    gAKPostedFn = fn;
    jx_ak_set_posted_hook(fn ? AKEdge<&jxAKPosted>::call : nullptr);
}
void JXAppKitDriver::wakeForPosted() { jx_ak_wake_posted(); }
void JXAppKitDriver::setBusy(bool busy, const char* reason) { jx_ak_set_busy(busy ? 1 : 0, reason); }
bool JXAppKitDriver::driverOwnsRunLoop() { return false; }
void JXAppKitDriver::runLoop() {}
int32_t JXAppKitDriver::formFactorClass() { return JX_FORM_DESKTOP; }
int32_t JXAppKitDriver::orientation() { return JX_ORIENT_NONE; }
int32_t JXAppKitDriver::nowMs() { return jx_ak_now_ms(); }
int32_t JXAppKitDriver::nowUs() { return jx_ak_now_us(); }

// The point is not used: the window of the last mouse-down answers.
int32_t JXAppKitDriver::windowAtPoint(int32_t x, int32_t y) {
    if (gAKMouseWin) return gAKMouseWin;
    if (const int32_t w = jx_ak_last_mouse_win()) return w;
    return 1;
}

// One step of a drag the view core follows: the bridge pulls the next pointer
// event and answers the position in the draw view, or 0 once the button is up.
// The view core's grab offsets move each position into the view's frame of
// reference. A replay drives the view with its recorded events alone, so
// tracking ends at once and live pointer events stay queued.
int32_t JXAppKitDriver::trackDragStep(int32_t* x, int32_t* y) {
    if (gInputReplay) return 0;
    const int32_t r = akLoop([&] { return jx_ak_drag_next(x, y); });
    gJXDragModifiers = static_cast<uint16_t>(jx_ak_pointer_modifiers());
    if (r) {
        if (x) *x += gJXDragDX;
        if (y) *y += gJXDragDY;
    }
    return r;
}
Object* JXAppKitDriver::outlineItemAt(int32_t handle, int32_t node, int32_t x, int32_t y) {
    return static_cast<Object*>(jx_ak_outline_item_at(handle, node, x, y));
}
bool JXAppKitDriver::dragTrackingIsModal() { return true; }

// ---- windows ------------------------------------------------------------------------------------
int32_t JXAppKitDriver::windowCreate(int32_t x, int32_t y, int32_t w, int32_t h) {
    // Before boot there is no application object to own a window.
    if (!jxDriverStarted(gAKBooted, "JXWindow.open", "the window stays closed")) return 0;
    return jx_ak_window_create(x, y, w, h);
}
void JXAppKitDriver::windowSetContent(int32_t handle, JXContentFn fn, void* ud) {
    if (handle <= 0 || handle >= JX_AK_WINDOWS) return;
    gAKContentFn[handle] = fn;
    jx_ak_window_set_content(handle, fn ? AKEdge<&jxAKContent>::call : nullptr, ud);
}
// The position requested at creation is used.
void JXAppKitDriver::windowOpen(int32_t handle, int32_t x, int32_t y, int32_t w, int32_t h) {
    jx_ak_window_open(handle);
}
void JXAppKitDriver::windowDestroy(int32_t handle) {
    clearNativePeers(handle);
    jx_ak_window_close(handle);
}
void JXAppKitDriver::windowOrderFront(int32_t handle) { jx_ak_window_front(handle); }
void JXAppKitDriver::windowSetTitle(int32_t handle, const char* s) { jx_ak_window_set_title(handle, s); }
void JXAppKitDriver::windowSetSubtitle(int32_t handle, const char* s) { jx_ak_window_set_subtitle(handle, s); }
void JXAppKitDriver::windowSetInfo(int32_t handle, const char* s) {}
void JXAppKitDriver::windowSetModified(int32_t handle, bool m) { jx_ak_window_set_modified(handle, m ? 1 : 0); }
void JXAppKitDriver::windowContentSize(int32_t handle, int32_t w, int32_t h) { jx_ak_content_size(handle, w, h); }
// Scrolling is the scroll view's: the view core always works in document coordinates.
int32_t JXAppKitDriver::windowScrollX(int32_t handle) { return 0; }
int32_t JXAppKitDriver::windowScrollY(int32_t handle) { return 0; }
void JXAppKitDriver::windowSetScroll(int32_t handle, int32_t x, int32_t y) { jx_ak_set_scroll(handle, x, y); }
void JXAppKitDriver::windowContentGeometry(int32_t handle, int32_t* w, int32_t* h) {
    jx_ak_content_geometry(handle, w, h);
}
void JXAppKitDriver::windowInvalidate(int32_t handle) { jx_ak_window_invalidate(handle); }
// The whole window repaints; the rectangle is not used.
void JXAppKitDriver::windowInvalidateRect(int32_t handle, int32_t x, int32_t y, int32_t w, int32_t h) {
    windowInvalidate(handle);
}
void JXAppKitDriver::windowSetMinSize(int32_t handle, int32_t w, int32_t h) {
    jx_ak_window_set_min_size(handle, w, h);
}

// ---- node store hooks ----------------------------------------------------------------------------
// Nodes beyond the control table have no control: the bridge is never asked.
bool JXAppKitDriver::hasNative(const JXNodeStore* s, int32_t i) const {
    return s && s->win > 0 && i >= 0 && i < JX_AK_NODES && jx_ak_has_control(s->win, i);
}

// A control inside a scroll view's document is placed in the document's
// coordinates, one on the window in the window's.
void JXAppKitDriver::nativeFrameChanged(JXNodeStore* s, int32_t i) {
    placeGL(s, i);
    if (!hasNative(s, i)) return;
    int32_t x = 0, y = 0, w = 0, h = 0;
    const int32_t scroll = scrollDocumentFrame(s, s->win, i, &x, &y, &w, &h);
    if (scroll >= 0) {
        jx_ak_reparent_to_scroll(s->win, i, scroll, x, y, w, h, 1);
        return;
    }
    structAbsFrame(s, i, &x, &y, &w, &h);
    jx_ak_set_control_frame(s->win, i, x, y, w, h);
}

// The node store leaves a control with an autoresizing mask to AppKit, which
// moves it only when its superview's size changes; a frame the program sets
// is where the control goes at once (the mask then applies from there).
void JXAppKitDriver::structSetFrame(void* h, int32_t i, int32_t x, int32_t y, int32_t w, int32_t ht) {
    JXNodeStoreDriver::structSetFrame(h, i, x, y, w, ht);
    JXNodeStore* s = storeOf(h);
    if (s && s->valid(i) && i < JX_AK_NODES && nativeApplies(s) && s->record<JXAutoresizeNode>(i)->autoresize != 0)
        nativeFrameChanged(s, i);
}

void JXAppKitDriver::nativeShow(JXNodeStore* s, int32_t i, bool visible) {
    if (hasNative(s, i)) jx_ak_set_control_hidden(s->win, i, visible ? 0 : 1);
}

void JXAppKitDriver::nativeEnable(JXNodeStore* s, int32_t i, bool on) {
    if (hasNative(s, i)) jx_ak_set_control_enabled(s->win, i, on ? 1 : 0);
}

// ---- drawing ----------------------------------------------------------------------------------------
void JXAppKitDriver::treeSetUserDraw(JXUserDrawFn fn, void* ud) {
    gAKUserFn = fn;
    gAKUserUd = ud;
}

// The clip is not used: the whole subtree is walked and the view being drawn
// limits what reaches the screen.
void JXAppKitDriver::treeDraw(void* tree, int32_t start, int32_t clx, int32_t cly, int32_t clw, int32_t clh) {
    drawOne(storeOf(tree), start);
}

Ref<JXGraphics> JXAppKitDriver::beginViewDraw(int32_t ax, int32_t ay, int32_t aw, int32_t ah) {
    if (!gAKGfx) gAKGfx = make<JXCocoaGraphics>();
    gAKGfx->bind(JXRect{static_cast<int16_t>(ax - gAKDrawOX), static_cast<int16_t>(ay - gAKDrawOY),
                        static_cast<int16_t>(aw), static_cast<int16_t>(ah)});
    return Ref<JXGraphics>(gAKGfx.get());
}

void JXAppKitDriver::endViewDraw() {}

void JXAppKitDriver::setDrawOffset(int32_t x, int32_t y) {
    gAKDrawOX = x;
    gAKDrawOY = y;
}

bool JXAppKitDriver::isUnderTable(const JXNodeStore* t, int32_t i) const {
    if (!t || !t->valid(i)) return false;
    int32_t steps = 0;
    for (int32_t p = t->node(i)->parent; t->valid(p) && steps <= policy().walkBound; p = t->node(p)->parent, ++steps)
        if (t->node(p)->kind == JXKindTable) return true;
    return false;
}

void JXAppKitDriver::drawOne(JXNodeStore* t, int32_t i) {
    if (!t || !t->valid(i)) return;
    const JXNode* n = t->node(i);
    if (!n->hidden && n->kind == JXKindSurface && nativeUI()) {
        int32_t x = 0, y = 0, w = 0, h = 0;
        structAbsFrame(t, i, &x, &y, &w, &h);
        jx_ak_layer_begin(x - gAKDrawOX, y - gAKDrawOY, w, h);
        drawNode(t, i);
        jx_ak_layer_end();
        return;
    }
    drawNode(t, i);
}

namespace {
// Kinds whose native control draws itself (with everything below it) while
// native user interface is in use.
bool drawsNatively(int32_t kind) {
    switch (kind) {
        case JXKindTable: case JXKindTextView: case JXKindScroll: case JXKindCheckbox: case JXKindRadio:
        case JXKindSlider: case JXKindPopup: case JXKindStepper: case JXKindSegmented: case JXKindProgress:
            return true;
        default:
            return false;
    }
}

// Kinds painted through the view core's callback.
bool drawsThroughCallback(int32_t kind) {
    switch (kind) {
        case JXKindView: case JXKindCheckbox: case JXKindRadio: case JXKindToolbar: case JXKindShield:
        case JXKindGLView: case JXKindSurface: case JXKindTextView:
            return true;
        default:
            return false;
    }
}
}  // namespace

void JXAppKitDriver::drawNode(JXNodeStore* t, int32_t i) {
    if (!t || !t->valid(i)) return;
    const JXNode* n = t->node(i);
    if (n->hidden) return;
    const bool native = nativeUI();
    if (native && drawsNatively(n->kind)) return;
    // The native toolbar lives in the title bar; a capture paints the self-drawn one.
    if (native && n->kind == JXKindToolbar && !jx_ak_capture()) return;

    int32_t ax = 0, ay = 0, aw = 0, ah = 0;
    structAbsFrame(t, i, &ax, &ay, &aw, &ah);
    const int32_t x = ax - gAKDrawOX, y = ay - gAKDrawOY;

    // A GL view shows its latest presented frame when it has one.
    if (n->kind == JXKindGLView && n->peer &&
        jx_ak_gl_draw_view(static_cast<JXGLView*>(n->peer), x, y, aw, ah))
        return;
    if (drawsThroughCallback(n->kind)) {
        if (gAKUserFn) {
            jx_ak_clip_push(x, y, aw, ah);
            gAKUserFn(t, i, gAKUserUd);
            jx_ak_clip_pop();
        }
    } else if (!native) {
        // Placeholders while nothing native exists.
        if (n->kind == JXKindButton) {
            jx_ak_fill(x, y, aw, ah, 192, 192, 192, 255);
            if (n->spec) {
                const int32_t ink = isEffectivelyDisabled(t, i) ? 128 : 0;
                jx_ak_text(static_cast<const char*>(n->spec), x + 6, y + 3, ink, ink, ink, 255, 12);
            }
        } else if (n->kind == JXKindField) {
            jx_ak_fill(x, y, aw, ah, 255, 255, 255, 255);
            const JXFieldEditor* f = static_cast<const JXFieldEditor*>(n->spec);
            if (f && f->buf && f->buf[0]) {
                // A secure field never shows its text: one bullet per character.
                if (f->secure) jx_ak_text(akBullets(f->buf, f->cap).c_str(), x + 3, y + 2, 0, 0, 0, 255, 12);
                else jx_ak_text(f->buf, x + 3, y + 2, 0, 0, 0, 255, 12);
            }
        } else if (n->kind == JXKindLabel) {
            if (n->spec) jx_ak_text(static_cast<const char*>(n->spec), x + 2, y + 2, 0, 0, 0, 255, 12);
        }
    }

    // The node's clip shape limits its children only.
    const bool clipped = n->clips != 0;
    if (clipped) jx_ak_clip_round(x + n->clipIn, y + n->clipIn, aw - 2 * n->clipIn, ah - 2 * n->clipIn, n->clipR);
    // Bounded by the node count, so a sibling cycle cannot loop forever.
    int32_t seen = 0;
    for (int32_t c = n->head; t->valid(c) && seen <= t->count(); c = t->node(c)->next, ++seen) drawOne(t, c);
    if (clipped) jx_ak_clip_pop();
}

// ---- text and fonts ---------------------------------------------------------------------------------
int32_t JXAppKitDriver::textWidth(const char* s, int32_t size) { return jx_ak_text_width(s, size); }

// Bold is measured as semibold (600) through the weighted rule.
int32_t JXAppKitDriver::textWidthStyled(const char* s, const char* family, int32_t size, bool bold, bool italic) {
    return textWidthWeight(s, family, size, bold ? JXWEIGHT_SEMIBOLD : JXWEIGHT_NORMAL, italic);
}

int32_t JXAppKitDriver::textWidthWeight(const char* s, const char* family, int32_t size, int32_t weight,
                                        bool italic) {
    return jx_ak_text_width_weight(s, family, size, weight, italic ? 1 : 0);
}

int32_t JXAppKitDriver::textAscent(const char* family, int32_t size, int32_t weight, bool italic) {
    return jx_ak_text_ascent(family, size, weight, italic ? 1 : 0);
}

int32_t JXAppKitDriver::fontFamilyCount() { return 10; }

// Writes nothing when no byte fits (cap < 1).
int32_t JXAppKitDriver::fontFamilyName(int32_t idx, char* out, int32_t cap) {
    if (idx < 0 || idx > 9) return -1;
    if (!out || cap < 1) return 0;
    const char* name = akFamily(idx);
    int32_t n = static_cast<int32_t>(std::strlen(name));
    if (n > cap - 1) n = cap - 1;
    std::memcpy(out, name, static_cast<size_t>(n));
    out[n] = 0;
    return n;
}

// ---- the peer pop-up menu -------------------------------------------------------------------------
// A pop-up button shown natively is an NSPopUpButton that picks by itself
// (JXAppKitControls.cpp); a self-drawn one (headless windows) opens no menu,
// and -1 leaves its selection as it was, as on Linux. Menus from JXMenu run
// through menuPopUp. Services, panels, alerts and OpenGL are in
// JXAppKitDriverServices.cpp; controls, menus and the toolbar in
// JXAppKitControls.cpp; tables, outlines and scroll views in JXAppKitViews.cpp.
int32_t JXAppKitDriver::runPopupMenu(Object* peer, int32_t x, int32_t y) { return -1; }
