// Native tables, outlines and scroll views of the macOS driver: realizing
// their nodes through the bridge, the jxAK callbacks through which AppKit
// reads rows, cells, trees and documents and reports selections and
// expansion, and the scroll offset both ways.
//
// Sections: handed views · callbacks · realizing · scrolling.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "drivers/appkit/JXAppKitDriver.h"
#include "drivers/appkit/jx_ak.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/views/JXOutlineView.h"
#include "toolkit/views/JXScrollView.h"
#include "toolkit/views/JXTableView.h"

// ---- handed views ---------------------------------------------------------------------------------
// AppKit may call a table's source or paint a document at any time: a view
// handed to the bridge is reached only while its node's slot still holds it.
namespace {
std::unordered_map<const void*, int32_t>& handed() {
    static auto* m = new std::unordered_map<const void*, int32_t>();  // lives as long as the process
    return *m;
}

void rememberPeer(Object* view, int32_t win, int32_t node) {
    gAKCtlPeer[JX_AK_TAG(win, node)] = view;
    handed()[view] = JX_AK_TAG(win, node);
}

Object* livePeer(const void* view) {
    if (!view) return nullptr;
    auto it = handed().find(view);
    if (it == handed().end() || gAKCtlPeer[it->second] != view) return nullptr;
    return static_cast<Object*>(const_cast<void*>(view));
}

JXTableView* tableOf(void* p) { return jxCast<JXTableView>(livePeer(p)); }
JXOutlineView* outlineOf(void* p) { return jxCast<JXOutlineView>(livePeer(p)); }
}  // namespace

// The view of a node is going: the bridge's sources and documents let go of it.
void JXAppKitDriver::forgetNativeView(int32_t win, int32_t node, Object* view) {
    jx_ak_table_forget(win, node);
    if (view) {
        jx_ak_scroll_forget(view);
        handed().erase(view);
    }
}

// ---- callbacks ---------------------------------------------------------------------------------------
extern "C" {
int32_t jxAKTableRows(void* tbl) {
    JXTableView* t = tableOf(tbl);
    return t ? t->nativeRowCount() : 0;
}
const char* jxAKTableCell(void* tbl, int32_t row, int32_t col) {
    JXTableView* t = tableOf(tbl);
    return t ? t->nativeCellText(row, col) : nullptr;
}
int32_t jxAKTableCols(void* tbl) {
    JXTableView* t = tableOf(tbl);
    return t ? t->numberOfColumns() : 0;
}
const char* jxAKTableColTitle(void* tbl, int32_t col) {
    JXTableView* t = tableOf(tbl);
    return t ? t->columnTitle(col) : nullptr;
}
int32_t jxAKTableColWidth(void* tbl, int32_t col) {
    JXTableView* t = tableOf(tbl);
    return t ? int32_t(t->columnWidth(col)) : 0;
}
int32_t jxAKTableMulti(void* tbl) {
    JXTableView* t = tableOf(tbl);
    return t && t->nativeAllowsMultiple() ? 1 : 0;
}
// What the table's own rowDragText answers, as a drag from the toolkit-drawn table carries.
const char* jxAKTableDragText(void* tbl, int32_t row) {
    JXTableView* t = tableOf(tbl);
    return t && row >= 0 ? t->rowDragText(row) : nullptr;
}
void jxAKTableSelectSet(void* tbl, const int32_t* rows, int32_t n) {
    Ref<JXTableView> t(tableOf(tbl));
    if (!t) return;
    t->applyNativeSelection(rows, n);
    jxAKAfterNative();
}
int32_t jxAKOutlineChildren(void* o, void* item) {
    JXOutlineView* v = outlineOf(o);
    return v ? v->nativeChildren(static_cast<Object*>(item)) : 0;
}
void* jxAKOutlineChild(void* o, void* item, int32_t i) {
    JXOutlineView* v = outlineOf(o);
    return v ? v->nativeChild(static_cast<Object*>(item), i) : nullptr;
}
int32_t jxAKOutlineExpandable(void* o, void* item) {
    JXOutlineView* v = outlineOf(o);
    return v && v->nativeExpandable(static_cast<Object*>(item)) ? 1 : 0;
}
const char* jxAKOutlineValue(void* o, void* item, int32_t col) {
    JXOutlineView* v = outlineOf(o);
    return v ? v->nativeItemValue(static_cast<Object*>(item), col) : nullptr;
}
const char* jxAKOutlineDragText(void* o, void* item, int32_t) {
    JXOutlineView* v = outlineOf(o);
    return v ? v->nativeDragText(static_cast<Object*>(item)) : nullptr;
}
int32_t jxAKOutlineIsExpanded(void* o, void* item) {
    JXOutlineView* v = outlineOf(o);
    return v && v->nativeIsItemExpanded(static_cast<Object*>(item)) ? 1 : 0;
}
void jxAKOutlineDidExpand(void* o, void* item, int32_t on) {
    Ref<JXOutlineView> v(outlineOf(o));
    if (v) v->nativeDidExpand(static_cast<Object*>(item), on);
}
// The document of a live scroll view only.
void jxAKScrollDraw(void* sp, int32_t docW, int32_t docH) {
    if (Object* sv = livePeer(sp)) jx_scroll_draw(sv, docW, docH);
}
// The user scrolled: the toolkit view records the offset and tells its observer.
void jxAKScrollChanged(int32_t win, int32_t node, int32_t px) {
    if (win < 1 || win >= JX_AK_WINDOWS || node < 0 || node >= JX_AK_NODES) return;
    Object* peer = gAKCtlPeer[JX_AK_TAG(win, node)];
    // A table's scroll view is its own: the table records the offset.
    if (Ref<JXTableView> tv = Ref<JXTableView>(jxCast<JXTableView>(peer))) {
        tv->nativeDidScroll(px);
        jxAKAfterNative();
        return;
    }
    Ref<JXScrollView> sv(jxCast<JXScrollView>(peer));
    if (!sv) return;
    sv->nativeDidScroll(px);
    jxAKAfterNative();
}
}  // extern "C"

void JXAppKitDriver::installViewHooks() {
    jx_ak_set_table_hooks(AKEdge<&jxAKTableRows>::call, AKEdge<&jxAKTableCell>::call, AKEdge<&jxAKTableCols>::call,
                          AKEdge<&jxAKTableColTitle>::call, AKEdge<&jxAKTableColWidth>::call,
                          AKEdge<&jxAKTableMulti>::call, AKEdge<&jxAKTableSelectSet>::call);
    jx_ak_set_table_drag_hook(AKEdge<&jxAKTableDragText>::call);
    jx_ak_set_outline_hooks(AKEdge<&jxAKOutlineChildren>::call, AKEdge<&jxAKOutlineChild>::call,
                            AKEdge<&jxAKOutlineExpandable>::call, AKEdge<&jxAKOutlineValue>::call,
                            AKEdge<&jxAKOutlineDidExpand>::call);
    jx_ak_set_outline_drag_hook(AKEdge<&jxAKOutlineDragText>::call);
    jx_ak_set_outline_expanded_hook(AKEdge<&jxAKOutlineIsExpanded>::call);
    jx_ak_set_scroll_content(AKEdge<&jxAKScrollDraw>::call);
    jx_ak_set_scroll_changed(AKEdge<&jxAKScrollChanged>::call);
}

// ---- realizing ---------------------------------------------------------------------------------------
// Rows are read when the native table is made and again only after the
// program reloaded its data, so a pass neither re-reads a long table nor
// drops the rows the user selected (a reload keeps those that remain). When
// the table or outline is made, after an outline's load, and whenever the
// program changed the selection, the native view is shown it.
void JXAppKitDriver::realizeTable(JXNodeStore* s, int32_t win, int32_t i, int32_t x, int32_t y, int32_t w,
                                  int32_t h) {
    auto* tv = jxCast<JXTableView>(s->node(i)->peer);
    if (!tv) return;
    const bool outline = tv->nativeIsOutline() != 0;
    rememberPeer(tv, win, i);  // before the native view is made: making it reads rows
    bool loaded = false, made = false;
    if (!jx_ak_has_control(win, i)) {
        if (outline) jx_ak_make_outline(win, i, x, y, w, h, tv);
        else jx_ak_make_table(win, i, x, y, w, h, tv);
        // With a mask AppKit moves and sizes it with the window; the toolkit's
        // frame is pushed only to the others, as for every native control.
        jx_ak_set_control_autoresize(win, i, s->record<JXAutoresizeNode>(i)->autoresize);
        loaded = made = true;
    } else {
        // In a scroll view's document it is placed in the document's
        // coordinates, as a control moved there is.
        const bool placed = s->record<JXAutoresizeNode>(i)->autoresize == 0;
        int32_t dx = 0, dy = 0, dw = 0, dh = 0;
        const int32_t outer = scrollDocumentFrame(s, win, i, &dx, &dy, &dw, &dh);
        if (outer >= 0) jx_ak_reparent_to_scroll(win, i, outer, dx, dy, dw, dh, placed ? 1 : 0);
        else if (placed) jx_ak_set_control_frame(win, i, x, y, w, h);
        if (tv->nativeNeedsReload()) {
            if (outline) jx_ak_outline_reload(win, i);
            else jx_ak_table_reload(win, i);
            loaded = true;
        }
    }
    if (!jx_ak_has_control(win, i)) return;
    tv->setShownNatively(true);
    if (loaded) tv->clearNativeReload();
    // An outline's rows may sit elsewhere after a load: it is shown its
    // selection again, every row of it.
    if (made || (outline && loaded) || tv->nativeSelectionNeedsPush()) {
        std::vector<int32_t> rows(size_t(std::max(tv->selectedCount(), 1)));
        const int32_t n = tv->selectedRowList(rows.data(), int32_t(rows.size()));
        jx_ak_table_select(win, i, rows.data(), std::clamp<int32_t>(n, 0, int32_t(rows.size())));
    }
    tv->clearNativeSelectionPush();
    // The heights the native table shows, then the offset the program gave
    // the table's scroll view, read against them.
    int32_t rowH = 0, strip = -1;
    jx_ak_table_metrics(win, i, &rowH, &strip);
    tv->setNativeRowMetrics(rowH, strip);
    if (tv->nativeScrollNeedsPush()) {
        jx_ak_table_scroll_set(win, i, tv->nativeScrollTarget());
        tv->clearNativeScrollPush();
    }
}

// A scroll view gets its native container once; later passes place it and
// follow the document's height. Its corner and border follow every pass.
void JXAppKitDriver::realizeScroll(JXNodeStore* s, int32_t win, int32_t i, int32_t x, int32_t y, int32_t w,
                                   int32_t h) {
    auto* sv = jxCast<JXScrollView>(s->node(i)->peer);
    if (!sv) return;
    rememberPeer(sv, win, i);
    const int32_t docH = sv->nativeContentHeight();
    if (!jx_ak_has_control(win, i)) {
        jx_ak_make_scroll(win, i, x, y, w, h, docH, sv);
        // An offset the program set before the view was shown.
        if (sv->scrollOffset() > 0) jx_ak_scroll_set(win, i, sv->scrollOffset());
    } else {
        // In another scroll view's document it is placed in the document's
        // coordinates, masked or not, as a control moved there is.
        int32_t dx = 0, dy = 0, dw = 0, dh = 0;
        const int32_t outer = scrollDocumentFrame(s, win, i, &dx, &dy, &dw, &dh);
        if (outer >= 0) jx_ak_reparent_to_scroll(win, i, outer, dx, dy, dw, dh, 1);
        else jx_ak_set_control_frame(win, i, x, y, w, h);
        jx_ak_scroll_reload(win, i, docH);
    }
    jx_ak_scroll_style(win, i, sv->nativeCornerRadius(), sv->nativeBorderRGB());
}

int32_t JXAppKitDriver::scrollDocumentFrame(JXNodeStore* s, int32_t win, int32_t j, int32_t* x, int32_t* y,
                                            int32_t* w, int32_t* h) {
    // c: the scroll view's child on the way up, the document the toolkit
    // paints into the native one at its own origin.
    int32_t c = j, p = s->node(j)->parent;
    for (int32_t steps = 0; s->valid(p) && steps < s->count(); ++steps, c = p, p = s->node(p)->parent) {
        if (s->node(p)->kind != JXKindScroll || p >= JX_AK_NODES || !jx_ak_has_control(win, p)) continue;
        int32_t ax = 0, ay = 0, dx = 0, dy = 0, dw = 0, dh = 0;
        structAbsFrame(s, j, &ax, &ay, w, h);
        if (c != j) structAbsFrame(s, c, &dx, &dy, &dw, &dh);
        *x = ax - dx;
        *y = ay - dy;
        return p;
    }
    return -1;
}

// Every control below a realized scroll view moves into the nearest one's
// document, whose clip view shows only what the view shows (a GL surface
// goes there as it is placed). A table, an outline or a scroll view left on the window
// stayed where the document shows it unscrolled, over whatever the view
// scrolled there, off by the offset from where the toolkit paints and
// hit-tests it.
void JXAppKitDriver::reparentIntoScrolls(JXNodeStore* s, int32_t win) {
    const int32_t n = std::min<int32_t>(s->count(), JX_AK_NODES);
    for (int32_t j = 0; j < n; ++j) {
        if (!jx_ak_has_control(win, j)) continue;
        int32_t x = 0, y = 0, w = 0, h = 0;
        const int32_t p = scrollDocumentFrame(s, win, j, &x, &y, &w, &h);
        if (p >= 0)
            jx_ak_reparent_to_scroll(win, j, p, x, y, w, h, s->record<JXAutoresizeNode>(j)->autoresize == 0 ? 1 : 0);
    }
}

// A control an ancestor that clips its children cuts (a split view's pane
// cut short) shows, and takes clicks, only in the part left; one in a native
// scroll view's document is cut by its clip view, and one shown whole stands
// on the window as it is.
void JXAppKitDriver::clipToViews(JXNodeStore* s, int32_t win) {
    const int32_t n = std::min<int32_t>(s->count(), JX_AK_NODES);
    for (int32_t j = 0; j < n; ++j) {
        const int32_t kind = s->node(j)->kind;
        if (kind == JXKindGLView || kind == JXKindShield) continue;
        if (!jx_ak_has_control(win, j)) {
            jx_ak_set_control_clip(win, j, 0, 0, -1, -1);  // a box its control left goes
            continue;
        }
        int32_t x = 0, y = 0, w = 0, h = 0;
        structAbsFrame(s, j, &x, &y, &w, &h);
        const int32_t cut = clipByViews(
            s, j,
            [&](int32_t p) {
                const int32_t k = s->node(p)->kind;
                return (k == JXKindScroll || k == JXKindTable) && p < JX_AK_NODES && jx_ak_has_control(win, p);
            },
            &x, &y, &w, &h);
        if (cut <= 0) jx_ak_set_control_clip(win, j, 0, 0, -1, -1);
        else jx_ak_set_control_clip(win, j, x, y, w, h);
    }
}

// ---- scrolling ----------------------------------------------------------------------------------------
// Scroll views are native only while native user interface is in use; a
// headless window scrolls its documents itself.
bool JXAppKitDriver::scrollsNatively() { return nativeUI(); }

void JXAppKitDriver::nativeScrollTo(void* h, int32_t node, int32_t px) {
    JXNodeStore* s = storeOf(h);
    if (s && s->win > 0) jx_ak_scroll_set(s->win, node, px);
}

int32_t JXAppKitDriver::nativeScrollPx(void* h, int32_t node) {
    JXNodeStore* s = storeOf(h);
    return s && s->win > 0 ? jx_ak_scroll_get(s->win, node) : 0;
}
