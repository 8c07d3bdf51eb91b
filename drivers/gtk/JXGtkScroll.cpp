// Native scroll views of the GTK driver: realizing scroll nodes as scrolled
// windows whose document the toolkit paints, moving controls of a document
// into it, the clipping of controls outside documents by the views above
// them, and the scroll offset both ways.
//
// Sections: realizing · documents' controls · controls clipped by views ·
// offset · the user's scrolling.
#include "drivers/gtk/JXGtkDriver.h"

#include <algorithm>

#include "toolkit/core/JXApplication.h"
#include "toolkit/views/JXScrollView.h"

// ---- realizing ------------------------------------------------------------------------------
// A header strip is the caller's own view, drawn on the window: the scrolled
// window covers only what lies below it, so the document starts under it.
void jxGtkScrollWidgetFrame(JXNodeStore* s, int32_t i, int32_t* ay, int32_t* ah) {
    auto* sv = s && s->valid(i) ? jxCast<JXScrollView>(s->node(i)->peer) : nullptr;
    if (!sv || !ay || !ah) return;
    const int32_t hh = std::clamp<int32_t>(sv->headerHeight(), 0, std::max(*ah, 0));
    *ay += hh;
    *ah -= hh;
}

// The document's top left is where controls moved into it are placed from.
bool JXGtkDriver::realizeScroll(JXNodeStore* s, int32_t handle, int32_t i, int32_t ax, int32_t ay, int32_t aw,
                                int32_t ah) {
    auto* sv = jxCast<JXScrollView>(s->node(i)->peer);
    if (!sv) return false;
    jxGtkScrollWidgetFrame(s, i, &ay, &ah);
    int32_t docX = ax, docY = ay;
    const int32_t doc = sv->nativeDocNode();
    if (doc >= 0 && s->valid(doc)) {
        int32_t w = 0, h = 0;
        structAbsFrame(s, doc, &docX, &docY, &w, &h);
    }
    const int32_t contentH = sv->nativeContentHeight();
    // The user's scrolling and the document's paint find the view through its slot.
    if (isDetached(s, i)) gGtkCtlPeer[handle * JX_GTK_NODES + i] = nullptr;
    else jxGtkRememberPeer(sv, handle, i);
    if (!jx_gtk_has_control(handle, i)) {
        jx_gtk_make_scroll(handle, i, ax, ay, aw, ah, contentH, sv, docX, docY);
        // An offset the program set before the view was shown.
        if (sv->scrollOffset() > 0) jx_gtk_scroll_set(handle, i, sv->scrollOffset());
    } else {
        jx_gtk_set_control_frame(handle, i, ax, ay, aw, ah);
        jx_gtk_scroll_reload(handle, i, aw, ah, contentH, docX, docY);
    }
    jx_gtk_scroll_style(handle, i, sv->nativeCornerRadius(), sv->nativeBorderRGB());
    if (!jx_gtk_has_control(handle, i)) return false;
    return true;
}

// ---- documents' controls ----------------------------------------------------------------------
int32_t jxGtkScrollAbove(JXNodeStore* s, int32_t handle, int32_t j) {
    if (!s || !s->valid(j)) return -1;
    int32_t p = s->node(j)->parent;
    for (int32_t steps = 0; s->valid(p) && steps < s->count(); ++steps, p = s->node(p)->parent)
        if (s->node(p)->kind == JXKindScroll && p < JX_GTK_NODES && jx_gtk_has_control(handle, p)) return p;
    return -1;
}

// Every native widget below a realized scroll view moves into the nearest
// one's document, at its place in the document, where the scrolled window
// clips it to what the view shows (a GL area goes there as it is placed,
// beneath the document's drawing area). Left on the window, a widget stayed
// where the document shows it unscrolled: a table or outline, or an inner
// scroll view, covered whatever the view scrolled there (a field: it took
// the field's click and typing), and the user pressed its pixels by the
// offset off from where the toolkit reads them.
void JXGtkDriver::reparentIntoScrolls(JXNodeStore* s, int32_t handle) {
    const int32_t n = std::min<int32_t>(s->count(), JX_GTK_NODES);
    for (int32_t j = 0; j < n; ++j) {
        const int32_t kind = s->node(j)->kind;
        if (kind == JXKindGLView || !jx_gtk_has_control(handle, j)) continue;
        const int32_t p = jxGtkScrollAbove(s, handle, j);
        if (p < 0) continue;
        int32_t ax = 0, ay = 0, aw = 0, ah = 0;
        structAbsFrame(s, j, &ax, &ay, &aw, &ah);
        if (kind == JXKindScroll) jxGtkScrollWidgetFrame(s, j, &ay, &ah);
        jx_gtk_reparent_to_scroll(handle, j, p, ax, ay);
    }
}

// ---- controls clipped by views --------------------------------------------------------------
// A view that clips its children (a split view's pane) clips their controls
// too: GTK draws a widget whole wherever it is placed, so a field wider than
// its pane showed past the pane's edge, over the divider and the other pane,
// and took the clicks meant for them. Controls in a scroll view's document
// are clipped by the scrolled window and left alone here.
void JXGtkDriver::clipToViews(JXNodeStore* s, int32_t handle) {
    const int32_t n = std::min<int32_t>(s->count(), JX_GTK_NODES);
    for (int32_t j = 0; j < n; ++j) {
        const int32_t kind = s->node(j)->kind;
        if (kind == JXKindGLView || kind == JXKindShield || !jx_gtk_has_control(handle, j)) continue;
        int32_t x = 0, y = 0, w = 0, h = 0;
        structAbsFrame(s, j, &x, &y, &w, &h);
        if (kind == JXKindScroll) jxGtkScrollWidgetFrame(s, j, &y, &h);
        const int32_t cut = clipByViews(
            s, j,
            [&](int32_t p) {
                const int32_t k = s->node(p)->kind;
                return (k == JXKindScroll || k == JXKindTable) && p < JX_GTK_NODES && jx_gtk_has_control(handle, p);
            },
            &x, &y, &w, &h);
        if (cut < 0) continue;
        if (cut == 0) jx_gtk_set_control_clip(handle, j, 0, 0, -1, -1);
        else jx_gtk_set_control_clip(handle, j, x, y, w, h);
    }
}

// ---- offset ----------------------------------------------------------------------------------
bool JXGtkDriver::scrollsNatively() { return true; }

void JXGtkDriver::nativeScrollTo(void* h, int32_t node, int32_t px) {
    JXNodeStore* s = storeOf(h);
    if (s && s->win != 0) jx_gtk_scroll_set(s->win, node, px);
}

int32_t JXGtkDriver::nativeScrollPx(void* h, int32_t node) {
    JXNodeStore* s = storeOf(h);
    return s && s->win != 0 ? jx_gtk_scroll_get(s->win, node) : 0;
}

// ---- the user's scrolling ----------------------------------------------------------------------
extern "C" void jxGtkScrollChanged(int win, int node, int px) {
    if (win < 1 || win >= JX_GTK_WINDOWS || node < 0 || node >= JX_GTK_NODES) return;
    Ref<JXScrollView> sv(jxCast<JXScrollView>(gGtkCtlPeer[win * JX_GTK_NODES + node]));
    if (!sv) return;
    sv->nativeDidScroll(px);
    if (Ref<JXApplication> app = gApp) app->displayIfNeeded();
}
