// The macOS driver's native controls: realizeTree turns a window's node store
// into AppKit controls through the bridge and pushes the toolkit's state into
// them on every pass; the jxAK callbacks bring native clicks, values and edits
// back to the toolkit views; the menu bar and pop-up menus; the toolbar in the
// window chrome.
//
// Sections: process-wide state · peers · callbacks from the bridge ·
// realization · automation hooks · menus · toolbar.
#include <cstring>
#include <vector>

#include "drivers/appkit/JXAppKitDriver.h"
#include "drivers/appkit/jx_ak.h"
#include "foundation/Data.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/controls/JXPopUpButton.h"
#include "toolkit/controls/JXProgressBar.h"
#include "toolkit/controls/JXSegmentedControl.h"
#include "toolkit/controls/JXSlider.h"
#include "toolkit/controls/JXStepper.h"
#include "toolkit/controls/JXToolbar.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXControl.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXImage.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/drawing/JXIcon.h"
#include "toolkit/text/JXTextField.h"

static_assert(JX_AK_WINDOWS == 64 && JX_AK_NODES == 4096, "the peer table matches the bridge's control table");

// ---- process-wide state ------------------------------------------------------------------------
Object* gAKCtlPeer[64 * 4096] = {};
Ref<JXEvent> gAKClickEvent;
Object* gAKToolbarBuilt[64] = {};

namespace {
// The store realized in each window, so freeing it forgets that window's peers.
JXNodeStore* gAKStoreOf[JX_AK_WINDOWS] = {};

bool pairInRange(int32_t win, int32_t node) {
    return win >= 1 && win < JX_AK_WINDOWS && node >= 0 && node < JX_AK_NODES;
}

// The view behind a native control when it is a T, held for the call.
template <class T>
Ref<T> peerAt(int32_t win, int32_t node) {
    if (!pairInRange(win, node)) return Ref<T>();
    return Ref<T>(jxCast<T>(gAKCtlPeer[JX_AK_TAG(win, node)]));
}

bool boundStore(const JXNodeStore* s) {
    return s && s->win >= 1 && s->win < JX_AK_WINDOWS && gAKStoreOf[s->win] == s;
}
}  // namespace

// ---- peers ---------------------------------------------------------------------------------------
void JXAppKitDriver::clearNativePeers(int32_t handle) {
    if (handle < 1 || handle >= JX_AK_WINDOWS) return;
    for (int32_t i = 0; i < JX_AK_NODES; ++i)
        if (Object* v = gAKCtlPeer[JX_AK_TAG(handle, i)]) forgetNativeView(handle, i, v);
    std::memset(&gAKCtlPeer[JX_AK_TAG(handle, 0)], 0, sizeof(Object*) * JX_AK_NODES);
    gAKToolbarBuilt[handle] = nullptr;
    // The store no longer names the handle: a window opened later under it
    // must not take this tree's frame, visibility, enabling or focus changes.
    if (gAKStoreOf[handle]) gAKStoreOf[handle]->win = 0;
    gAKStoreOf[handle] = nullptr;
}

// A node that leaves its tree takes its subtree's views out of reach of their controls.
void JXAppKitDriver::structRemoveChild(void* h, int32_t parent, int32_t child) {
    JXNodeStoreDriver::structRemoveChild(h, parent, child);
    JXNodeStore* s = storeOf(h);
    if (!boundStore(s) || !s->valid(child)) return;
    s->forEachInSubtree(child, [&](int32_t n) {
        if (n >= JX_AK_NODES) return;
        Object*& slot = gAKCtlPeer[JX_AK_TAG(s->win, n)];
        if (slot && slot == gAKToolbarBuilt[s->win]) gAKToolbarBuilt[s->win] = nullptr;
        if (slot) forgetNativeView(s->win, n, slot);
        slot = nullptr;
    });
}

// A filled entry follows its node's view.
void JXAppKitDriver::structSetPeer(void* h, int32_t i, Object* peer) {
    JXNodeStoreDriver::structSetPeer(h, i, peer);
    JXNodeStore* s = storeOf(h);
    if (!boundStore(s) || i < 0 || i >= JX_AK_NODES) return;
    Object*& slot = gAKCtlPeer[JX_AK_TAG(s->win, i)];
    if (slot) slot = peer;
}

void JXAppKitDriver::structFree(void* h) {
    JXNodeStore* s = storeOf(h);
    if (boundStore(s)) clearNativePeers(s->win);
    JXNodeStoreDriver::structFree(h);
}

// ---- callbacks from the bridge ---------------------------------------------------------------------
// A native click: the control gets a MouseDown at its centre, as a real click there would.
extern "C" void jxAKFireControl(int32_t handle, int32_t node) {
    Ref<JXControl> c = peerAt<JXControl>(handle, node);
    if (!c) return;
    if (!gAKClickEvent) gAKClickEvent = make<JXEvent>();
    Ref<JXEvent> ev = gAKClickEvent;
    ev->init();
    ev->kind = JXEventMouseDown;
    const JXRect f = c->absoluteFrame();
    ev->x = static_cast<int16_t>(f.x + f.w / 2);
    ev->y = static_cast<int16_t>(f.y + f.h / 2);
    ev->handle = handle;
    if (gEventTap.isLive()) gEventTap(ev.get());
    c->mouseDown(ev.get());
    jxAKAfterNative();
}

// A native value: stored in the control, which then fires once.
extern "C" void jxAKValueChanged(int32_t handle, int32_t node, int32_t value) {
    Ref<JXControl> c = peerAt<JXControl>(handle, node);
    if (!c) return;
    if (auto* slider = jxCast<JXSlider>(c.get())) slider->applyNativeValue(value);
    else if (auto* stepper = jxCast<JXStepper>(c.get())) stepper->applyNativeValue(value);
    else if (auto* popup = jxCast<JXPopUpButton>(c.get())) popup->applyNativeSelection(value);
    else if (auto* seg = jxCast<JXSegmentedControl>(c.get())) seg->applyNativeSelection(value);
    else if (auto* bar = jxCast<JXToolbar>(c.get())) bar->applyNativeItemClick(value);
    c->fire();
    jxAKAfterNative();
}

// The bridge has already written the field's text into the toolkit's buffer.
extern "C" void jxAKFieldChanged(int32_t handle, int32_t node) {
    Ref<JXTextField> f = peerAt<JXTextField>(handle, node);
    if (!f) return;
    f->fieldDidChange();
    jxAKAfterNative();
}

extern "C" void jxAKFieldSubmitted(int32_t handle, int32_t node) {
    Ref<JXTextField> f = peerAt<JXTextField>(handle, node);
    if (!f) return;
    f->fieldDidSubmit();
    jxAKAfterNative();
}

// AppKit's first responder moved by the user: the toolkit's follows at once,
// so keys and Tab go on from the view the user is in.
extern "C" void jxAKNativeFocus(int32_t handle, int32_t node) {
    Ref<JXWindow> w = JXWindow::_withHandle(handle);
    if (!w) return;
    if (node >= 0) {
        w->_nativeFocusAt(node);
        return;
    }
    // The draw view took the keys: a first responder shown by a native view has lost them.
    auto* v = jxCast<JXView>(w->firstResponder());
    if (v && v->isAttached() && v->owner() == w->tree() && jx_ak_has_control(handle, v->index()))
        w->makeFirstResponder(nullptr);
}

// ---- keyboard focus ------------------------------------------------------------------------------------
void JXAppKitDriver::nativeFocus(JXNodeStore* s, int32_t i, bool on) {
    if (hasNative(s, i)) jx_ak_focus_control(s->win, i, on ? 1 : 0);
}

bool JXAppKitDriver::controlTakesFocus(void* tree, int32_t obj) {
    JXNodeStore* s = storeOf(tree);
    return hasNative(s, obj) && s->node(obj)->kind == JXKindButton && jx_ak_full_keyboard_access() != 0;
}

// A first responder the program chose before its native view was made takes
// AppKit's focus once the view is there (nothing when it holds it already).
void JXAppKitDriver::focusRealized(JXNodeStore* s) {
    Ref<JXWindow> w = JXWindow::_withHandle(s->win);
    auto* v = w ? jxCast<JXView>(w->firstResponder()) : nullptr;
    if (v && v->isAttached() && v->owner() && storeOf(v->owner()->objects()) == s && hasNative(s, v->index()))
        jx_ak_focus_control(s->win, v->index(), 1);
}

// ---- realization -------------------------------------------------------------------------------------
int32_t JXAppKitDriver::alignOf(Object* peer) {
    auto* c = jxCast<JXControl>(peer);
    return c ? c->alignment() : 0;
}

int32_t JXAppKitDriver::toggleState(Object* peer, int32_t kind) {
    if (kind == JXKindCheckbox) {
        auto* box = jxCast<JXCheckbox>(peer);
        return box && box->isChecked() ? 1 : 0;
    }
    auto* radio = jxCast<JXRadioButton>(peer);
    return radio && radio->isSelected() ? 1 : 0;
}

namespace {
struct Realizer {
    JXAppKitDriver* d;
    JXNodeStore* s;
    int32_t win;

    int32_t x = 0, y = 0, w = 0, h = 0;  // the node's absolute frame

    int32_t maskOf(int32_t i) const { return s->record<JXAutoresizeNode>(i)->autoresize; }
    void frameUpdate(int32_t i) const {
        if (maskOf(i) == 0) jx_ak_set_control_frame(win, i, x, y, w, h);
    }
    void madeWithPeer(int32_t i, Object* peer) const {
        gAKCtlPeer[JX_AK_TAG(win, i)] = peer;
        jx_ak_set_control_autoresize(win, i, maskOf(i));
    }
    void pushHidden(int32_t i) const { jx_ak_set_control_hidden(win, i, d->isEffectivelyHidden(s, i) ? 1 : 0); }

    void toolbar(int32_t i, JXToolbar* bar) const {
        if (gAKToolbarBuilt[win] == bar && gAKCtlPeer[JX_AK_TAG(win, i)]) return;  // built once per window's life
        jx_ak_toolbar_begin(win, i);
        for (int32_t k = 0; k < bar->nativeItemCount(); ++k) {
            const int32_t tag = bar->nativeItemTag(k);
            jx_ak_toolbar_add(win, i, tag, bar->nativeItemLabel(k), bar->nativeItemType(k));
            Ref<JXImage> img = bar->nativeItemImage(k);
            if (img && img->width() > 0 && img->height() > 0) {
                std::vector<uint32_t> px(size_t(img->width()) * size_t(img->height()));
                for (int32_t py = 0; py < img->height(); ++py)
                    for (int32_t pxl = 0; pxl < img->width(); ++pxl)
                        px[size_t(py) * size_t(img->width()) + size_t(pxl)] = img->pixelRaw(pxl, py);
                jx_ak_toolbar_pixels(tag, px.data(), img->width(), img->height());
            } else {
                jx_ak_toolbar_symbol(tag, JXIcon::sfSymbol(bar->nativeItemIcon(k)));
            }
        }
        jx_ak_toolbar_install(win, i);
        gAKCtlPeer[JX_AK_TAG(win, i)] = bar;
        gAKToolbarBuilt[win] = bar;
    }

    // ---- value-bearing controls: made once from the peer's getters, then
    // each pass pushes the peer's state. A peer of another class than the
    // kind calls for stays self-drawn; check boxes and radios take any peer.
    static bool valuePeerFits(int32_t kind, Object* peer) {
        switch (kind) {
            case JXKindCheckbox:
            case JXKindRadio:
                return true;
            case JXKindSlider:
                return jxCast<JXSlider>(peer) != nullptr;
            case JXKindPopup:
                return jxCast<JXPopUpButton>(peer) != nullptr;
            case JXKindStepper:
                return jxCast<JXStepper>(peer) != nullptr;
            case JXKindSegmented:
                return jxCast<JXSegmentedControl>(peer) != nullptr;
            case JXKindProgress:
                return jxCast<JXProgressBar>(peer) != nullptr;
            default:
                return false;
        }
    }

    void makeValue(int32_t i, int32_t kind, Object* peer, const char* title) const {
        switch (kind) {
            case JXKindCheckbox:
            case JXKindRadio: {
                const int32_t state = JXAppKitDriver::toggleState(peer, kind);
                jx_ak_make_check(win, i, x, y, w, h, title, state + (kind == JXKindRadio ? 2 : 0));
                madeWithPeer(i, peer);
                return;
            }
            case JXKindSlider: {
                auto* sl = static_cast<JXSlider*>(peer);
                jx_ak_make_slider(win, i, x, y, w, h, sl->nativeMin(), sl->nativeMax(), sl->nativeValue());
                madeWithPeer(i, peer);
                return;
            }
            case JXKindPopup: {
                auto* pop = static_cast<JXPopUpButton*>(peer);
                jx_ak_make_popup(win, i, x, y, w, h);
                for (int32_t k = 0; k < pop->nativeItemCount(); ++k)
                    jx_ak_popup_add_item(win, i, pop->nativeItemTitle(k));
                jx_ak_popup_select(win, i, pop->nativeSelected());
                madeWithPeer(i, peer);
                return;
            }
            case JXKindStepper: {
                auto* st = static_cast<JXStepper*>(peer);
                jx_ak_make_stepper(win, i, x, y, w, h, st->nativeMin(), st->nativeMax(), st->nativeStep(),
                                   st->nativeWraps() ? 1 : 0, st->nativeValue());
                madeWithPeer(i, peer);
                return;
            }
            case JXKindSegmented: {
                auto* seg = static_cast<JXSegmentedControl*>(peer);
                jx_ak_make_segmented(win, i, x, y, w, h, seg->nativeSegCount());
                for (int32_t k = 0; k < seg->nativeSegCount(); ++k)
                    jx_ak_seg_set_label(win, i, k, seg->nativeSegLabel(k));
                jx_ak_seg_select(win, i, seg->nativeSelectedSeg());
                madeWithPeer(i, peer);
                return;
            }
            case JXKindProgress: {
                auto* bar = static_cast<JXProgressBar*>(peer);
                jx_ak_make_progress(win, i, x, y, w, h);
                madeWithPeer(i, peer);
                jx_ak_set_progress(win, i, bar->nativeFractionMille(), bar->nativeIndeterminate());
                return;
            }
            default:
                return;
        }
    }

    void pushValue(int32_t i, int32_t kind, Object* peer, const char* title) const {
        frameUpdate(i);
        switch (kind) {
            case JXKindCheckbox:
            case JXKindRadio:
                jx_ak_set_control_check(win, i, JXAppKitDriver::toggleState(peer, kind));
                jx_ak_set_label_text(win, i, title);
                return;
            case JXKindSlider:
                jx_ak_set_slider_value(win, i, static_cast<JXSlider*>(peer)->nativeValue());
                return;
            case JXKindPopup:
                jx_ak_popup_select(win, i, static_cast<JXPopUpButton*>(peer)->nativeSelected());
                return;
            case JXKindStepper:
                jx_ak_set_stepper_value(win, i, static_cast<JXStepper*>(peer)->nativeValue());
                return;
            case JXKindSegmented:
                jx_ak_seg_select(win, i, static_cast<JXSegmentedControl*>(peer)->nativeSelectedSeg());
                return;
            case JXKindProgress: {
                auto* bar = static_cast<JXProgressBar*>(peer);
                jx_ak_set_progress(win, i, bar->nativeFractionMille(), bar->nativeIndeterminate());
                return;
            }
            default:
                return;
        }
    }

    // ---- buttons, fields and labels: buttons and fields report back through
    // their peer; labels never do and get no peer entry.
    void makeButtonFieldLabel(int32_t i, JXNode* n) const {
        if (n->kind == JXKindButton) {
            jx_ak_make_button(win, i, x, y, w, h, static_cast<const char*>(n->spec));
            gAKCtlPeer[JX_AK_TAG(win, i)] = n->peer;
        } else if (n->kind == JXKindField) {
            auto* ed = static_cast<JXFieldEditor*>(n->spec);
            jx_ak_make_field(win, i, x, y, w, h, ed ? ed->buf : nullptr, ed ? ed->cap : 0, ed ? ed->secure : 0);
            gAKCtlPeer[JX_AK_TAG(win, i)] = n->peer;
            if (ed && ed->placeholder) jx_ak_set_field_placeholder(win, i, ed->placeholder);
        } else {
            jx_ak_make_label(win, i, x, y, w, h, static_cast<const char*>(n->spec));
        }
        jx_ak_set_control_autoresize(win, i, maskOf(i));
    }

    void pushButtonFieldLabel(int32_t i, JXNode* n) const {
        frameUpdate(i);
        if (n->kind == JXKindField) jx_ak_update_field(win, i);
        else jx_ak_set_label_text(win, i, static_cast<const char*>(n->spec));
    }

    // ---- one node, by kind ----
    void node(int32_t i) {
        JXNode* n = s->node(i);
        Object* peer = n->peer;
        d->structAbsFrame(s, i, &x, &y, &w, &h);
        const bool has = jx_ak_has_control(win, i) != 0;
        switch (n->kind) {
            case JXKindShield:
                jx_ak_make_shield(win, x, y, w, h, d->isEffectivelyHidden(s, i) ? 1 : 0);
                return;
            case JXKindCheckbox:
            case JXKindRadio:
            case JXKindSlider:
            case JXKindPopup:
            case JXKindStepper:
            case JXKindSegmented:
            case JXKindProgress:
                if (!valuePeerFits(n->kind, peer)) return;
                if (has) pushValue(i, n->kind, peer, static_cast<const char*>(n->spec));
                else makeValue(i, n->kind, peer, static_cast<const char*>(n->spec));
                pushHidden(i);
                return;
            case JXKindToolbar:
                // A capture paints the self-drawn toolbar; the native one lives in the title bar.
                if (!jx_ak_capture())
                    if (auto* bar = jxCast<JXToolbar>(peer)) toolbar(i, bar);
                return;
            case JXKindTable:
                d->realizeTable(s, win, i, x, y, w, h);
                if (jx_ak_has_control(win, i)) pushHidden(i);
                return;
            case JXKindTextView:
                d->realizeTextView(s, win, i, x, y, w, h);
                if (jx_ak_has_control(win, i)) pushHidden(i);
                return;
            case JXKindScroll:
                if (d->isUnderTable(s, i)) return;
                d->realizeScroll(s, win, i, x, y, w, h);
                if (jx_ak_has_control(win, i)) pushHidden(i);
                return;
            case JXKindButton:
            case JXKindField:
            case JXKindLabel:
                if (d->isUnderTable(s, i)) return;
                if (has) pushButtonFieldLabel(i, n);
                else makeButtonFieldLabel(i, n);
                jx_ak_set_control_enabled(win, i, d->isEffectivelyDisabled(s, i) ? 0 : 1);
                pushHidden(i);
                return;
            default:
                return;  // self-drawn
        }
    }
};
}  // namespace

void JXAppKitDriver::realizeTree(int32_t handle, void* tree) {
    JXNodeStore* s = storeOf(tree);
    if (!s || handle < 1 || handle >= JX_AK_WINDOWS) return;
    // Without native user interface every node is self-drawn and the tree stays
    // unbound, unless it holds OpenGL views: their surfaces are native either way.
    if (!nativeUI()) {
        bool gl = false;
        for (int32_t i = 0; i < s->count() && !gl; ++i) gl = s->node(i)->kind == JXKindGLView && s->node(i)->peer;
        if (!gl) return;
        s->win = handle;
        for (int32_t i = 0; i < s->count(); ++i) placeGL(s, i);
        return;
    }
    s->win = handle;
    gAKStoreOf[handle] = s;
    Realizer r{this, s, handle};
    const int32_t count = s->count() < JX_AK_NODES ? s->count() : JX_AK_NODES;
    for (int32_t i = 0; i < count; ++i) r.node(i);
    reparentIntoScrolls(s, handle);
    clipToViews(s, handle);
    for (int32_t i = 0; i < count; ++i) {
        if (!jx_ak_has_control(handle, i)) continue;
        const JXNode* n = s->node(i);
        if (isEffectivelyDisabled(s, i)) jx_ak_set_control_enabled(handle, i, 0);
        if (n->hidden) jx_ak_set_control_hidden(handle, i, 1);
        if (n->kind == JXKindLabel || n->kind == JXKindField) jx_ak_set_control_align(handle, i, alignOf(n->peer));
    }
    for (int32_t i = 0; i < s->count(); ++i) placeGL(s, i);  // GL surfaces sit beneath the controls
    if (jx_ak_has_shield(handle)) jx_ak_raise_shield(handle);
    focusRealized(s);
}

// ---- automation hooks ----------------------------------------------------------------------------------
int32_t JXAppKitDriver::controlEnabled(void* tree, int32_t node) {
    JXNodeStore* s = storeOf(tree);
    return s && s->win > 0 ? jx_ak_control_enabled(s->win, node) : -1;
}

int32_t JXAppKitDriver::controlChecked(void* tree, int32_t node) {
    JXNodeStore* s = storeOf(tree);
    return s && s->win > 0 ? jx_ak_control_check(s->win, node) : -1;
}

int32_t JXAppKitDriver::controlFrame(void* tree, int32_t node, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
    JXNodeStore* s = storeOf(tree);
    return s && s->win > 0 ? jx_ak_control_frame(s->win, node, x, y, w, h) : 0;
}

int32_t JXAppKitDriver::controlAlign(void* tree, int32_t node) {
    JXNodeStore* s = storeOf(tree);
    return s && s->win > 0 ? jx_ak_control_align(s->win, node) : -1;
}

// ---- menus ------------------------------------------------------------------------------------------------
int32_t JXAppKitDriver::menuTag(int32_t titleOrd, int32_t itemOrd) {
    return static_cast<int32_t>(static_cast<uint32_t>(titleOrd) << 8) + itemOrd;
}

void* JXAppKitDriver::menuBuild(const JXMenuDef* defs, int32_t n, int32_t screenW) {
    void* main = jx_ak_menu_new();
    for (int32_t i = 0; defs && i < n; ++i) {
        void* sub = jx_ak_menu_add_title(main, defs[i].title);
        for (int32_t j = 0; defs[i].items && j < defs[i].nitems; ++j) {
            if (!defs[i].items[j]) continue;
            const int32_t tag = menuTag(i, j);
            const JXMenuKey::Item item = JXMenuKey::decode(defs[i].items[j]);
            if (item.separator) {
                jx_ak_menu_add_item(sub, "", tag, 0, 0, 1);
                continue;
            }
            const bool checked = item.checked, disabled = item.disabled;
            const char* rest = item.text;
            Ref<ByteBuffer> before = JXMenuKey::title(rest);  // the text before the tab, or all of it
            jx_ak_menu_add_item(sub, before ? before->cString() : rest, tag, checked ? 1 : 0, disabled ? 1 : 0, 0);
            const int32_t key = static_cast<uint8_t>(JXMenuKey::key(rest));
            if (key) jx_ak_menu_item_key(sub, tag, key, JXMenuKey::shift(rest) ? 1 : 0);
        }
    }
    return main;
}

void JXAppKitDriver::menuShow(void* menu, int32_t show) {
    if (show) jx_ak_menu_set_main(menu);
    else jx_ak_menu_remove(menu);
}

// The event already carries the item ordinal.
int32_t JXAppKitDriver::menuItemOrd(void* menu, int32_t titleOrd, int32_t itemObj) { return itemObj; }

void JXAppKitDriver::menuCheck(void* menu, int32_t titleOrd, int32_t itemOrd, int32_t on) {
    jx_ak_menu_check(menu, menuTag(titleOrd, itemOrd), on);
}

void JXAppKitDriver::menuEnable(void* menu, int32_t titleOrd, int32_t itemOrd, int32_t on) {
    jx_ak_menu_enable(menu, menuTag(titleOrd, itemOrd), on);
}

int32_t JXAppKitDriver::menuPopUp(int32_t handle, const char* const* titles, const int32_t* flags, int32_t n,
                                  int32_t x, int32_t y) {
    // Before boot there is no application object to show a menu.
    if (!jxDriverStarted(gAKBooted, "JXMenu.popUp", "no menu opens and nothing is chosen")) return -1;
    return akLoop([&] { return jx_ak_menu_popup(handle, titles, flags, n, x, y); });
}

// ---- toolbar -------------------------------------------------------------------------------------------------
bool JXAppKitDriver::toolbarInChrome() { return true; }
