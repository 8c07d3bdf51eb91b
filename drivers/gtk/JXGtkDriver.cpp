// Sections: process-wide state · frame and boot · loop and application ·
// windows · node store hooks · drawing · text metrics · services not
// served on Linux yet.
#include "drivers/gtk/JXGtkDriver.h"

#include <algorithm>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "foundation/String.h"
#include "toolkit/core/JXStr.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/controls/JXPopUpButton.h"
#include "toolkit/controls/JXProgressBar.h"
#include "toolkit/controls/JXSegmentedControl.h"
#include "toolkit/controls/JXSlider.h"
#include "toolkit/controls/JXStepper.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXControl.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXWindow.h"

JX_DEFINE_CLASS(JXGtkDriver, JXNodeStoreDriver)

// ---- process-wide state --------------------------------------------------------------------
JXCairoGraphics* gGtkGfx = nullptr;
Object* gGtkCtlPeer[JX_GTK_WINDOWS * JX_GTK_NODES] = {};
JXEvent* gGtkClickEvent = nullptr;
JXEvent* gGtkMouseEvent = nullptr;
int32_t gGtkMouseWin = 0;
int32_t gGtkDrawOX = 0, gGtkDrawOY = 0;
JXGtkUserDrawFn gGtkUserFn = nullptr;
void* gGtkUserUd = nullptr;
void (*gGtkEventSink)(JXEvent* ev) = nullptr;

// ---- native event callbacks -------------------------------------------------------------------
namespace {
bool pairInRange(int win, int node) { return win >= 0 && win < JX_GTK_WINDOWS && node >= 0 && node < JX_GTK_NODES; }

// The view behind a native control when it is a T, held for the call.
template <class T>
Ref<T> peerAt(int win, int node) {
    if (!pairInRange(win, node)) return Ref<T>();
    return Ref<T>(jxCast<T>(gGtkCtlPeer[win * JX_GTK_NODES + node]));
}

void displayAfterNative() {
    if (Ref<JXApplication> app = gApp) app->displayIfNeeded();
}

// The store realised in each window, so a window that closes stops pushing
// native changes and a handle given to a new window starts clean.
JXNodeStore* gGtkStoreOf[JX_GTK_WINDOWS] = {};

void clearPeerSlots(int32_t win) {
    if (win < 1 || win >= JX_GTK_WINDOWS) return;
    for (int32_t i = 0; i < JX_GTK_NODES; ++i) gGtkCtlPeer[win * JX_GTK_NODES + i] = nullptr;
}

// The toolkit window shown under each handle (set with its content), so a
// close request can reach a window no running application lists.
JXWindow* gGtkWindowOf[JX_GTK_WINDOWS] = {};

Ref<JXWindow> windowOfHandle(int win) {
    return win >= 1 && win < JX_GTK_WINDOWS ? Ref<JXWindow>(gGtkWindowOf[win]) : Ref<JXWindow>();
}
}  // namespace

extern "C" void jxGtkDispatch(int kind, int x, int y, int win, int extra) {
    Ref<JXApplication> app = gApp;
    if (!app && !gGtkEventSink) {
        // Nobody else answers the user's close request: the window closes.
        if (kind == JXEventClose)
            if (Ref<JXWindow> w = windowOfHandle(win)) w->close();
        return;
    }
    if (!gGtkMouseEvent) gGtkMouseEvent = new JXEvent();  // kept for the life of the process
    Ref<JXEvent> ev(gGtkMouseEvent);
    ev->init();
    ev->kind = static_cast<uint8_t>(kind);
    ev->handle = win;
    if (kind == JXEventKeyDown) {
        // The modifiers in the low byte of y, the text the key types above them.
        ev->key = static_cast<uint16_t>(x);
        ev->modifiers = static_cast<uint16_t>(y & 0xFF);
        ev->a = y >> 8;
        // A native control holding the keyboard focus (the user clicked into
        // it) is the first responder a Tab moves on from.
        if (extra > 0 && app)
            if (Ref<JXWindow> w = app->windowWithHandle(win)) w->_nativeFocusAt(extra - 1);
        // Ctrl+Tab moves the focus on in the window typed in, here: as a key
        // it would reach the menu shortcuts, which read its character 9 as
        // Ctrl+I.
        if ((x & 0xFF) == JX_KEY_TAB && (y & JX_MOD_CTRL) && app && !gGtkEventSink) {
            if (Ref<JXWindow> w = app->windowWithHandle(win)) {
                if (gEventTap.isLive()) gEventTap(ev);
                w->moveFocus((y & JX_MOD_SHIFT) == 0);
                app->displayIfNeeded();
            }
            return;
        }
    } else {
        ev->x = static_cast<int16_t>(x);
        ev->y = static_cast<int16_t>(y);
        // A press, a wheel turn or a move carries the modifiers held then.
        if (kind == JXEventMouseDown || kind == JXEventRightMouseDown || kind == JXEventWheel ||
            kind == JXEventMouseMoved)
            ev->modifiers = static_cast<uint16_t>(jx_gtk_pointer_modifiers());
    }
    if (kind == JXEventMenuSelect) {
        // The application's dispatch takes 2 off again for the title index.
        ev->a = x + 2;
        ev->b = y;
    } else if (kind == JXEventMouseDown) {
        ev->a = extra;  // its place in a multi-click
    } else if (kind == JXEventWheel) {
        ev->a = -(extra / 100);  // one wheel step up (-100) scrolls by +1
        ev->b = extra;
    }
    gGtkMouseWin = win;
    if (gGtkEventSink) {
        gGtkEventSink(ev);
        return;
    }
    app->dispatchEvent(ev);
    app->displayIfNeeded();
}

extern "C" void jxGtkFireControl(int win, int node) {
    Ref<JXControl> c = peerAt<JXControl>(win, node);
    if (!c) return;
    if (!gGtkClickEvent) gGtkClickEvent = new JXEvent();  // kept for the life of the process
    Ref<JXEvent> ev(gGtkClickEvent);
    ev->init();
    ev->kind = JXEventMouseDown;
    const JXRect f = c->absoluteFrame();
    ev->x = static_cast<int16_t>(f.x + f.w / 2);
    ev->y = static_cast<int16_t>(f.y + f.h / 2);
    ev->handle = win;
    if (gEventTap.isLive()) gEventTap(ev);
    c->mouseDown(ev);  // fires only when the control is enabled
    displayAfterNative();
}

// The user changed a value-bearing control: the control stores what the
// widget now shows, then fires. The bridge never reports values it was told
// to show, so nothing here echoes a program's change back.
extern "C" void jxGtkValueChanged(int win, int node, int value) {
    Ref<JXControl> c = peerAt<JXControl>(win, node);
    if (!c) return;
    if (auto* box = jxCast<JXCheckbox>(c.get())) box->setChecked(value != 0);
    if (auto* radio = jxCast<JXRadioButton>(c.get())) {
        // The native group turning the old choice off is no user action: the
        // new choice's report selects through the group and fires once.
        if (value == 0) return;
        if (Ref<JXRadioGroup> g = radio->group()) g->select(radio);
        else radio->setSelected(true);
    }
    if (auto* slider = jxCast<JXSlider>(c.get())) slider->applyNativeValue(value);
    if (auto* stepper = jxCast<JXStepper>(c.get())) stepper->applyNativeValue(value);
    if (auto* popup = jxCast<JXPopUpButton>(c.get())) popup->applyNativeSelection(value);
    if (auto* seg = jxCast<JXSegmentedControl>(c.get())) seg->applyNativeSelection(value);
    c->fire();
    displayAfterNative();
}

// The bridge has already copied the entry's text into the field's buffer.
extern "C" void jxGtkFieldChanged(int win, int node) {
    Ref<JXTextField> f = peerAt<JXTextField>(win, node);
    if (!f) return;
    f->fieldDidChange();
    displayAfterNative();
}

// Return in an entry: the field's submit callback takes it; without one it
// is a key of the window like any other Return, which presses the default
// button (the entry itself keeps every other key).
extern "C" void jxGtkFieldSubmitted(int win, int node) {
    Ref<JXTextField> f = peerAt<JXTextField>(win, node);
    if (!f) return;
    if (!f->takesReturn()) {
        jxGtkDispatch(JXEventKeyDown, JX_KEY_RETURN, 0, win, node + 1);
        return;
    }
    f->fieldDidSubmit();
    displayAfterNative();
}

// The user moved the keyboard focus into a native control: its view becomes
// the first responder at once, not at the next key.
extern "C" void jxGtkNativeFocus(int win, int node) {
    if (Ref<JXWindow> w = windowOfHandle(win)) {
        w->_nativeFocusAt(node);
        displayAfterNative();
    }
}

// The user works in the window (a press or key anywhere in it, native
// controls included, or the window system activated it).
extern "C" void jxGtkWindowInput(int win) {
    if (Ref<JXApplication> app = gApp) app->_windowTookInput(win);
}

extern "C" void jxGtkFileDrop(const char* path, int win, int x, int y) {
    if (Ref<JXApplication> app = gApp) app->deliverFileDrop(path, win, x, y);
}
extern "C" void jxGtkItemDrop(const char* text, int win, int x, int y) {
    if (Ref<JXApplication> app = gApp) app->deliverItemDrop(text, win, x, y);
}
extern "C" void jxGtkItemHover(const char* text, int win, int x, int y) {
    if (Ref<JXApplication> app = gApp) app->deliverItemHover(text, win, x, y);
}

// ---- frame and boot ------------------------------------------------------------------------
// The optional operations it serves: the minimum size, the line overlay, pop-up
// menus, the outline's item hit test, native text views (all but
// textViewUndo), modal sessions and the keyboard focus of push buttons.
JXGtkDriver::JXGtkDriver()
    : JXNodeStoreDriver(jxNodeStorePolicyGtk(), jxOptionalBit(JXOpWindowSetMinSize) | jxOptionalBit(JXOpWindowLine) |
                                             jxOptionalBit(JXOpMenuPopUp) | jxOptionalBit(JXOpOutlineItemAt) |
                                             jxGtkTextViewOps() | jxOptionalBit(JXOpTextViewTakeChange) |
                                             jxOptionalBit(JXOpTextViewReadRange) | jxOptionalBit(JXOpModalBegin) |
                                             jxOptionalBit(JXOpModalEnd) | jxOptionalBit(JXOpControlTakesFocus)) {}

void JXGtkDriver::init() {}

Ref<String> JXGtkDriver::description() const {
    const uint16_t fields[1] = {static_cast<uint16_t>(gGtkGlCount)};
    return String::_classDescribe("JXGtkDriver", fields, 1, 1);
}

bool JXGtkDriver::boot(int32_t* screenW, int32_t* screenH) {
    if (!gGtkGfx) {
        // First boot of the process: the one graphics object, then the hooks.
        gGtkGfx = new JXCairoGraphics();  // never freed: serves every paint
        // In the bridge's order.
        jx_gtk_set_control_fire(jxGtkFireControl);
        jx_gtk_set_value_changed(jxGtkValueChanged);
        jx_gtk_set_field_hooks(jxGtkFieldChanged);
        jx_gtk_set_field_submit_hooks(jxGtkFieldSubmitted);
        jx_gtk_textview_set_hooks(jxGtkTextViewChanged, jxGtkTextViewSelected, jxGtkTextViewUndo);
        jx_gtk_set_mouse(jxGtkDispatch);
        jx_gtk_set_focus_hook(jxGtkNativeFocus);
        jx_gtk_set_input_hook(jxGtkWindowInput);
        jxGtkInstallViewHooks();
    }
    int w = 0, h = 0;
    if (!jx_gtk_boot(&w, &h)) return false;
    if (screenW) *screenW = w;
    if (screenH) *screenH = h;
    return true;
}

int32_t JXGtkDriver::liveNativeCount() { return jx_gtk_native_count(); }

// ---- loop and application ---------------------------------------------------------------------
bool JXGtkDriver::setTurnHook(JXHookFn fn, int32_t ms) { return false; }
void JXGtkDriver::setPostedHook(JXHookFn fn) { jx_gtk_set_posted_hook(fn); }
void JXGtkDriver::wakeForPosted() { jx_gtk_wake_posted(); }
void JXGtkDriver::setBusy(bool busy, const char* reason) {}
int32_t JXGtkDriver::formFactorClass() { return JX_FORM_DESKTOP; }
int32_t JXGtkDriver::orientation() { return JX_ORIENT_NONE; }
bool JXGtkDriver::driverOwnsRunLoop() { return false; }
void JXGtkDriver::appAttached(JXApplication* app) {}
// A stop from inside the wait (a close, a posted stop) may come while GLib
// is about to block for the whole timeout: a wake-up ends that wait, so the
// loop sees the stop at once.
void JXGtkDriver::requestStop() { jx_gtk_wake_posted(); }
void JXGtkDriver::setHeadless(bool on) {}
bool JXGtkDriver::stopAfterMs(int32_t ms) { return false; }
void JXGtkDriver::runLoop() {}
void JXGtkDriver::modalBegin(int32_t handle, int32_t owner) { jx_gtk_modal_begin(handle, owner); }
void JXGtkDriver::modalEnd(int32_t handle, int32_t owner) { jx_gtk_modal_end(handle, owner); }

// Input never comes back through the record: the bridge's callbacks delivered
// it during the wait.
void JXGtkDriver::nextEvent(int32_t timeoutMs, JXEvent* ev) {
    if (ev) ev->init();
    jx_gtk_wait_event_ms(timeoutMs);
}

void JXGtkDriver::pumpMessages(int32_t timeoutMs, JXEvent* ev) {
    if (ev) ev->init();
    jx_gtk_pump();
}

// Pointer tracking, menus, alerts and dialogs: JXGtkMenus.cpp.

// ---- windows ------------------------------------------------------------------------------------
int32_t JXGtkDriver::windowCreate(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!jxDriverStarted(jx_gtk_booted(), "JXWindow.open", "the window stays closed")) return 0;
    return jx_gtk_window_create(x, y, w, h);
}
void JXGtkDriver::windowSetContent(int32_t handle, JXContentFn fn, void* ud) {
    if (handle >= 1 && handle < JX_GTK_WINDOWS)
        gGtkWindowOf[handle] = fn == &jx_window_draw ? static_cast<JXWindow*>(ud) : nullptr;
    jx_gtk_window_set_content(handle, fn, ud);
}
void JXGtkDriver::windowOpen(int32_t handle, int32_t x, int32_t y, int32_t w, int32_t h) {
    jx_gtk_window_open(handle, x, y, w, h);
}
void JXGtkDriver::windowDestroy(int32_t handle) {
    // The window's controls are gone with it: no callback may find their
    // views, and its store no longer names the handle a new window may get.
    clearPeerSlots(handle);
    glForgetWindow(handle);
    if (handle >= 1 && handle < JX_GTK_WINDOWS) gGtkWindowOf[handle] = nullptr;
    if (handle >= 1 && handle < JX_GTK_WINDOWS && gGtkStoreOf[handle]) {
        gGtkStoreOf[handle]->win = 0;
        gGtkStoreOf[handle] = nullptr;
    }
    jx_gtk_window_close(handle);
}
void JXGtkDriver::windowSetTitle(int32_t handle, const char* s) { jx_gtk_window_set_title(handle, s); }
void JXGtkDriver::windowSetSubtitle(int32_t handle, const char* s) {}
void JXGtkDriver::windowSetInfo(int32_t handle, const char* s) {}
void JXGtkDriver::windowSetIcon(int32_t handle, const char* slice) {}
bool JXGtkDriver::appSetIcon(const uint8_t* data, int32_t w, int32_t h, int32_t format) { return false; }
void JXGtkDriver::windowSetModified(int32_t handle, bool m) {}
void JXGtkDriver::windowContentSize(int32_t handle, int32_t w, int32_t h) {}
int32_t JXGtkDriver::windowScrollX(int32_t handle) { return 0; }
int32_t JXGtkDriver::windowScrollY(int32_t handle) { return 0; }
void JXGtkDriver::windowSetScroll(int32_t handle, int32_t x, int32_t y) {}
void JXGtkDriver::windowContentGeometry(int32_t handle, int32_t* w, int32_t* h) {
    jx_gtk_content_geometry(handle, w, h);
}
int32_t JXGtkDriver::windowSnapshot(int32_t handle, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* out) {
    return jx_gtk_window_snapshot(handle, x, y, w, h, out);
}
void JXGtkDriver::windowInvalidate(int32_t handle) { jx_gtk_window_invalidate(handle); }
// The whole content area repaints, whatever the rectangle.
void JXGtkDriver::windowInvalidateRect(int32_t handle, int32_t x, int32_t y, int32_t w, int32_t h) {
    jx_gtk_window_invalidate(handle);
}
void JXGtkDriver::windowOrderFront(int32_t handle) { jx_gtk_window_front(handle); }
void JXGtkDriver::windowSetMinSize(int32_t handle, int32_t w, int32_t h) {
    jx_gtk_window_set_min_size(handle, w, h);
}
void JXGtkDriver::windowLine(int32_t handle, int32_t on, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                             int32_t hx, int32_t hy, int32_t hw, int32_t hh) {
    jx_gtk_window_line(handle, on, x0, y0, x1, y1, hx, hy, hw, hh);
}

// ---- node store hooks ----------------------------------------------------------------------------
// Nodes beyond the bridge's table have no control: the bridge is never asked.
bool JXGtkDriver::hasNative(const JXNodeStore* s, int32_t i) const {
    return s && s->win != 0 && i >= 0 && i < JX_GTK_NODES && jx_gtk_has_control(s->win, i);
}

void JXGtkDriver::nativeFrameChanged(JXNodeStore* s, int32_t i) {
    if (!hasNative(s, i)) return;
    int32_t ax = 0, ay = 0, aw = 0, ah = 0;
    structAbsFrame(s, i, &ax, &ay, &aw, &ah);
    if (s->node(i)->kind == JXKindScroll) jxGtkScrollWidgetFrame(s, i, &ay, &ah);
    jx_gtk_set_control_frame(s->win, i, ax, ay, aw, ah);
}

void JXGtkDriver::nativeShow(JXNodeStore* s, int32_t i, bool visible) {
    if (hasNative(s, i)) jx_gtk_set_control_hidden(s->win, i, visible ? 0 : 1);
}

void JXGtkDriver::nativeEnable(JXNodeStore* s, int32_t i, bool on) {
    if (hasNative(s, i)) jx_gtk_set_control_enabled(s->win, i, on ? 1 : 0);
}

namespace {
bool boundStore(JXNodeStore* s) {
    return s && s->win >= 1 && s->win < JX_GTK_WINDOWS && gGtkStoreOf[s->win] == s;
}
}  // namespace

// A detached view is no longer reachable from its control.
void JXGtkDriver::structRemoveChild(void* h, int32_t parent, int32_t child) {
    JXNodeStoreDriver::structRemoveChild(h, parent, child);
    JXNodeStore* s = storeOf(h);
    if (!boundStore(s) || !s->valid(child)) return;
    s->forEachInSubtree(child, [&](int32_t n) {
        if (n < JX_GTK_NODES) gGtkCtlPeer[s->win * JX_GTK_NODES + n] = nullptr;
    });
}

void JXGtkDriver::structSetPeer(void* h, int32_t i, Object* peer) {
    JXNodeStoreDriver::structSetPeer(h, i, peer);
    JXNodeStore* s = storeOf(h);
    if (!boundStore(s) || i < 0 || i >= JX_GTK_NODES) return;
    Object*& slot = gGtkCtlPeer[s->win * JX_GTK_NODES + i];
    if (slot) slot = peer;
}

// The views go with their tree: nothing may reach them through the window's controls.
void JXGtkDriver::structFree(void* h) {
    JXNodeStore* s = storeOf(h);
    std::erase_if(pendingFocus_, [&](const PendingFocus& p) { return p.store == s; });
    if (boundStore(s)) {
        clearPeerSlots(s->win);
        gGtkStoreOf[s->win] = nullptr;
    }
    JXNodeStoreDriver::structFree(h);
}

// A view that becomes or stops being first responder takes or gives up the
// keyboard focus of its native control. One whose control is not made yet (a
// field added and focused in one turn, a view focused before its window
// first shows) takes it once the realize pass has made the control: until
// then its keys would reach it only through the toolkit's one-byte path.
void JXGtkDriver::nativeFocus(JXNodeStore* s, int32_t i, bool on) {
    std::erase_if(pendingFocus_, [&](const PendingFocus& p) { return p.store == s && (on || p.node == i); });
    if (hasNative(s, i)) jx_gtk_focus_control(s->win, i, on ? 1 : 0);
    else if (on && s) pendingFocus_.push_back({s, i});
}

// The pending focus of the store, once its control exists, and only while its
// view is still the window's first responder.
void JXGtkDriver::focusMadeControl(JXNodeStore* s, int32_t handle) {
    auto it = std::find_if(pendingFocus_.begin(), pendingFocus_.end(), [&](const PendingFocus& p) { return p.store == s; });
    if (it == pendingFocus_.end()) return;
    const int32_t i = it->node;
    if (i < 0 || i >= JX_GTK_NODES || !jx_gtk_has_control(handle, i)) return;
    pendingFocus_.erase(it);
    Ref<JXWindow> w = JXWindow::_withHandle(handle);
    auto* v = w ? jxCast<JXView>(w->firstResponder()) : nullptr;
    if (v && v->isAttached() && v->owner() && storeOf(v->owner()->objects()) == s && v->index() == i)
        jx_gtk_focus_control(handle, i, 1);
}

bool JXGtkDriver::controlTakesFocus(void* tree, int32_t obj) {
    JXNodeStore* s = storeOf(tree);
    return s && s->valid(obj) && s->node(obj)->kind == JXKindButton && hasNative(s, obj) &&
           jx_gtk_is_push_button(s->win, obj);
}

// ---- realizing the node store as widgets -------------------------------------------------------
int32_t JXGtkDriver::alignOf(Object* peer) {
    JXControl* c = jxCast<JXControl>(peer);
    return c ? c->alignment() : 0;
}

namespace {
bool isValueKind(int32_t kind) {
    return kind == JXKindCheckbox || kind == JXKindRadio || kind == JXKindSlider || kind == JXKindPopup ||
           kind == JXKindStepper || kind == JXKindProgress || kind == JXKindSegmented;
}

// The node of the widget a new radio button joins: its group's first button
// when that lives in the same tree and is not the button itself, else -1.
int32_t radioPartner(JXRadioButton* r) {
    JXRadioGroup* g = r->group();
    if (!g || !g->buttons() || g->buttons()->count() == 0) return -1;
    Ref<Object> o = g->buttons()->get(0);
    auto* first = jxCast<JXRadioButton>(o.get());
    if (!first || first == r || !first->isAttached() || first->owner() != r->owner()) return -1;
    return first->index();
}

// Makes the widget of a value-bearing control from its getters; the peer's
// class decides, and a peer of another class gets nothing.
void makeValueWidget(int32_t win, int32_t i, int32_t kind, Object* peer, const char* title, int32_t x, int32_t y,
                     int32_t w, int32_t h) {
    const char* t = title ? title : "";
    if (kind == JXKindCheckbox || kind == JXKindRadio) {
        if (auto* box = jxCast<JXCheckbox>(peer)) jx_gtk_make_check(win, i, x, y, w, h, t, box->isChecked() ? 1 : 0);
        if (auto* r = jxCast<JXRadioButton>(peer))
            jx_gtk_make_radio(win, i, x, y, w, h, t, r->isSelected() ? 1 : 0, radioPartner(r));
    } else if (auto* slider = kind == JXKindSlider ? jxCast<JXSlider>(peer) : nullptr) {
        jx_gtk_make_slider(win, i, x, y, w, h, slider->nativeMin(), slider->nativeMax(), slider->nativeValue());
    } else if (auto* popup = kind == JXKindPopup ? jxCast<JXPopUpButton>(peer) : nullptr) {
        jx_gtk_make_popup(win, i, x, y, w, h);
        for (int32_t k = 0; k < popup->nativeItemCount(); ++k) jx_gtk_popup_add_item(win, i, popup->nativeItemTitle(k));
        jx_gtk_popup_select(win, i, popup->nativeSelected());
    } else if (auto* st = kind == JXKindStepper ? jxCast<JXStepper>(peer) : nullptr) {
        jx_gtk_make_stepper(win, i, x, y, w, h, st->nativeMin(), st->nativeMax(), st->nativeStep(),
                            st->nativeWraps() ? 1 : 0, st->nativeValue());
    } else if (auto* bar = kind == JXKindProgress ? jxCast<JXProgressBar>(peer) : nullptr) {
        jx_gtk_make_progress(win, i, x, y, w, h, bar->nativeFractionMille());
    } else if (auto* seg = kind == JXKindSegmented ? jxCast<JXSegmentedControl>(peer) : nullptr) {
        // The native segments form one choice group: a multiple-selection
        // control stays self-drawn.
        if (seg->nativeMultiSelect()) return;
        jx_gtk_make_segmented(win, i, x, y, w, h, seg->nativeSegCount());
        for (int32_t k = 0; k < seg->nativeSegCount(); ++k) jx_gtk_seg_set_label(win, i, k, seg->nativeSegLabel(k));
        if (seg->nativeSelectedSeg() >= 0) jx_gtk_seg_select(win, i, seg->nativeSelectedSeg());
    }
}

// Shows what the program set since the last pass. The bridge's setters are
// muted and change nothing when the widget already shows the value, so a
// pass neither echoes a value back nor disturbs the user's widget.
void pushValue(int32_t win, int32_t i, int32_t kind, Object* peer) {
    if (kind == JXKindCheckbox || kind == JXKindRadio) {
        if (auto* box = jxCast<JXCheckbox>(peer)) jx_gtk_set_check(win, i, box->isChecked() ? 1 : 0);
        if (auto* r = jxCast<JXRadioButton>(peer)) jx_gtk_set_check(win, i, r->isSelected() ? 1 : 0);
    } else if (auto* slider = kind == JXKindSlider ? jxCast<JXSlider>(peer) : nullptr) {
        jx_gtk_set_slider_range(win, i, slider->nativeMin(), slider->nativeMax());
        jx_gtk_set_slider_value(win, i, slider->nativeValue());
    } else if (auto* popup = kind == JXKindPopup ? jxCast<JXPopUpButton>(peer) : nullptr) {
        int32_t k = 0;
        for (; k < popup->nativeItemCount(); ++k) jx_gtk_popup_set_item(win, i, k, popup->nativeItemTitle(k));
        jx_gtk_popup_truncate(win, i, k);
        jx_gtk_popup_select(win, i, popup->nativeSelected());
    } else if (auto* st = kind == JXKindStepper ? jxCast<JXStepper>(peer) : nullptr) {
        jx_gtk_set_stepper_range(win, i, st->nativeMin(), st->nativeMax(), st->nativeStep(), st->nativeWraps() ? 1 : 0);
        jx_gtk_set_stepper_value(win, i, st->nativeValue());
    } else if (auto* bar = kind == JXKindProgress ? jxCast<JXProgressBar>(peer) : nullptr) {
        jx_gtk_set_progress(win, i, bar->nativeFractionMille());
    } else if (auto* seg = kind == JXKindSegmented ? jxCast<JXSegmentedControl>(peer) : nullptr) {
        jx_gtk_seg_set_count(win, i, seg->nativeSegCount());
        for (int32_t k = 0; k < seg->nativeSegCount(); ++k) jx_gtk_seg_set_label(win, i, k, seg->nativeSegLabel(k));
        if (seg->nativeSelectedSeg() >= 0) jx_gtk_seg_select(win, i, seg->nativeSelectedSeg());
    }
}

void showPlaceholder(int32_t handle, int32_t i, Object* peer) {
    if (auto* f = jxCast<JXTextField>(peer)) jx_gtk_set_placeholder(handle, i, f->placeholder());
}
}  // namespace

// Buttons, labels, fields and the value-bearing controls get native widgets
// (once a label has a title and a field its editor); a GL view its GL area; a
// shield is the window's one shield widget. The peer slot follows the node's
// view while the view is attached.
bool JXGtkDriver::realizeNode(JXNodeStore* s, int32_t handle, int32_t i, int32_t ax, int32_t ay, int32_t aw,
                              int32_t ah, bool belowTable) {
    if (handle < 1 || handle >= JX_GTK_WINDOWS || i < 0 || i >= JX_GTK_NODES || belowTable) return false;
    gGtkStoreOf[handle] = s;
    JXNode* n = s->node(i);
    const int32_t kind = n->kind;
    if (kind == JXKindShield) {
        jx_gtk_make_shield(handle, ax, ay, aw, ah, isEffectivelyHidden(s, i) ? 1 : 0);
        return false;
    }
    if (kind == JXKindGLView) return realizeGL(s, handle, i, ax, ay, aw, ah);
    if (kind == JXKindScroll) return realizeScroll(s, handle, i, ax, ay, aw, ah);
    if (kind == JXKindTable) return realizeTable(s, handle, i, ax, ay, aw, ah);
    if (kind == JXKindTextView) return realizeTextView(s, handle, i, ax, ay, aw, ah);
    const bool valueKind = isValueKind(kind);
    if (kind != JXKindButton && kind != JXKindLabel && kind != JXKindField && !valueKind) return false;
    Object* peer = n->peer;
    Object*& slot = gGtkCtlPeer[handle * JX_GTK_NODES + i];
    const bool titled = kind != JXKindField && kind != JXKindSlider && kind != JXKindPopup &&
                        kind != JXKindStepper && kind != JXKindProgress && kind != JXKindSegmented;
    const char* title = titled ? static_cast<const char*>(n->spec) : nullptr;
    auto* editor = kind == JXKindField ? static_cast<JXFieldEditor*>(n->spec) : nullptr;
    if (jx_gtk_has_control(handle, i)) {
        jx_gtk_set_control_frame(handle, i, ax, ay, aw, ah);
        if (kind != JXKindLabel) slot = isDetached(s, i) ? nullptr : peer;
        if (valueKind) pushValue(handle, i, kind, peer);
        if (title) jx_gtk_set_text(handle, i, title);
        // The program's own changes to the field's text reach the entry.
        if (editor) jx_gtk_update_field(handle, i);
        if (kind == JXKindField) showPlaceholder(handle, i, peer);
        if (kind == JXKindField || kind == JXKindLabel) jx_gtk_set_align(handle, i, alignOf(peer));
        return true;
    }
    switch (kind) {
    case JXKindButton:
        jx_gtk_make_button(handle, i, ax, ay, aw, ah, title ? title : "");
        slot = peer;
        break;
    case JXKindLabel:
        if (!title) return false;
        jx_gtk_make_label(handle, i, ax, ay, aw, ah, title);
        break;
    case JXKindField:
        if (!editor) return false;
        jx_gtk_make_field(handle, i, ax, ay, aw, ah, editor->buf, editor->cap, editor->secure);
        showPlaceholder(handle, i, peer);
        slot = peer;
        break;
    default:
        makeValueWidget(handle, i, kind, peer, title, ax, ay, aw, ah);
        if (jx_gtk_has_control(handle, i)) slot = peer;
        break;
    }
    return jx_gtk_has_control(handle, i);
}

void JXGtkDriver::realizeFinish(JXNodeStore* s, int32_t handle) {
    if (handle >= 1 && handle < JX_GTK_WINDOWS) gGtkStoreOf[handle] = s;
    if (s && handle >= 1 && handle < JX_GTK_WINDOWS) reparentIntoScrolls(s, handle);
    if (s && handle >= 1 && handle < JX_GTK_WINDOWS) clipToViews(s, handle);
    if (jx_gtk_has_shield(handle)) jx_gtk_raise_shield(handle);
    if (s && handle >= 1 && handle < JX_GTK_WINDOWS) focusMadeControl(s, handle);
}

// ---- drawing ----------------------------------------------------------------------------------------
void JXGtkDriver::treeSetUserDraw(JXUserDrawFn fn, void* ud) {
    gGtkUserFn = fn;
    gGtkUserUd = ud;
}

// The clip arguments are not applied: the view core's user-draw function skips
// views outside the damage itself.
void JXGtkDriver::treeDraw(void* tree, int32_t start, int32_t clx, int32_t cly, int32_t clw, int32_t clh) {
    drawOne(storeOf(tree), start);
}

// Depth first, a node before its children, children in sibling order, so later
// siblings paint over earlier ones. A self-drawn node is clipped to its own
// rectangle; its clip shape (inset, radius) clips its children. Hidden nodes
// and their subtrees are skipped, and so are the children of native tables and
// scroll views, which paint themselves. Iterative and bounded by the node
// count, so neither a deep tree nor a cyclic link can exhaust the stack.
void JXGtkDriver::drawOne(JXNodeStore* t, int32_t start) {
    if (!t) return;
    struct Frame {
        int32_t node;
        int32_t nextChild;
        bool clipped;
    };
    std::vector<Frame> stack;
    int32_t budget = t->count();
    auto visit = [&](int32_t i) {
        if (!t->valid(i) || budget-- <= 0) return;
        if (t->node(i)->hidden) return;
        const bool native = hasNative(t, i);
        const int32_t kind = t->node(i)->kind;
        if (native && (kind == JXKindTable || kind == JXKindScroll)) return;
        int32_t ax = 0, ay = 0, aw = 0, ah = 0;
        if (!native && gGtkUserFn) {
            structAbsFrame(t, i, &ax, &ay, &aw, &ah);
            jx_gtk_clip(ax - gGtkDrawOX, ay - gGtkDrawOY, aw, ah);
            gGtkUserFn(t, i, gGtkUserUd);
            jx_gtk_clip_end();
        }
        // Read after the user-draw call, which may have changed the store.
        bool clipped = false;
        if (t->valid(i) && t->node(i)->clips) {
            structAbsFrame(t, i, &ax, &ay, &aw, &ah);
            const int32_t n = t->node(i)->clipIn;
            jx_gtk_clip_round(ax + n - gGtkDrawOX, ay + n - gGtkDrawOY, aw - 2 * n, ah - 2 * n, t->node(i)->clipR);
            clipped = true;
        }
        stack.push_back({i, t->node(i)->head, clipped});
    };
    visit(start);
    while (!stack.empty()) {
        Frame& f = stack.back();
        const int32_t c = f.nextChild;
        if (t->valid(c) && budget > 0) {
            f.nextChild = t->node(c)->next;
            visit(c);  // may grow the stack: f is not used after this
            continue;
        }
        if (f.clipped) jx_gtk_clip_end();
        stack.pop_back();
    }
}

Ref<JXGraphics> JXGtkDriver::beginViewDraw(int32_t ax, int32_t ay, int32_t aw, int32_t ah) {
    if (!gGtkGfx) gGtkGfx = new JXCairoGraphics();
    gGtkGfx->bind(JXRect{static_cast<int16_t>(ax - gGtkDrawOX), static_cast<int16_t>(ay - gGtkDrawOY),
                         static_cast<int16_t>(aw), static_cast<int16_t>(ah)});
    return Ref<JXGraphics>(gGtkGfx);
}

void JXGtkDriver::endViewDraw() {}

void JXGtkDriver::setDrawOffset(int32_t x, int32_t y) {
    gGtkDrawOX = x;
    gGtkDrawOY = y;
}


// ---- text metrics ----------------------------------------------------------------------------
// Measured as drawn: text that is not UTF-8 with U+FFFD in place of bad bytes.
int32_t JXGtkDriver::textWidth(const char* s, int32_t size) {
    Ref<ByteBuffer> repaired;
    return jx_gtk_text_width(JXStr::drawable(s, &repaired), "", size, 0, 0);
}
int32_t JXGtkDriver::textWidthStyled(const char* s, const char* family, int32_t size, bool bold, bool italic) {
    return textWidthWeight(s, family, size, bold ? 600 : 400, italic);
}
int32_t JXGtkDriver::textWidthWeight(const char* s, const char* family, int32_t size, int32_t weight, bool italic) {
    Ref<ByteBuffer> repaired;
    return jx_gtk_text_width_weight(JXStr::drawable(s, &repaired), family, size, weight, italic ? 1 : 0);
}
int32_t JXGtkDriver::textAscent(const char* family, int32_t size, int32_t weight, bool italic) {
    return jx_gtk_text_ascent(family, size, weight, italic ? 1 : 0);
}
int32_t JXGtkDriver::runPopupMenu(Object* peer, int32_t x, int32_t y) { return -1; }
int32_t JXGtkDriver::fontFamilyCount() { return 0; }
int32_t JXGtkDriver::fontFamilyName(int32_t idx, char* out, int32_t cap) { return -1; }

// ---- services not served on Linux yet ---------------------------------------------------------------
// Navigation controllers draw their own bar.
bool JXGtkDriver::hasNativeNavigation() { return false; }
void* JXGtkDriver::navAttach(int32_t win, int32_t navId, int32_t x, int32_t y, int32_t w, int32_t h) {
    return nullptr;
}
void JXGtkDriver::navPush(void* nav, const char* title, int32_t animated) {}
void JXGtkDriver::navPop(void* nav, int32_t animated) {}
