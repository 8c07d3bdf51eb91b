// Native tables and outlines of the GTK driver: realizing table nodes as
// column views, the relays through which the bridge reads rows, cells, trees
// and reports the user's selections, expansions and drops, and the item
// under a point of an outline.
//
// Sections: realizing · table relays · outline relays · drop relays ·
// installing the hooks · outline hit test.
#include "drivers/gtk/JXGtkDriver.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "toolkit/core/JXApplication.h"
#include "toolkit/views/JXOutlineView.h"
#include "toolkit/views/JXScrollView.h"

// ---- handed peers ---------------------------------------------------------------------------------
namespace {
std::unordered_map<const void*, int32_t>& handedPeers() {
    static auto* m = new std::unordered_map<const void*, int32_t>();  // lives as long as the process
    return *m;
}
}  // namespace

void jxGtkRememberPeer(Object* view, int32_t win, int32_t node) {
    if (!view || win < 1 || win >= JX_GTK_WINDOWS || node < 0 || node >= JX_GTK_NODES) return;
    gGtkCtlPeer[win * JX_GTK_NODES + node] = view;
    handedPeers()[view] = win * JX_GTK_NODES + node;
}

Object* jxGtkLivePeer(void* view) {
    auto it = handedPeers().find(view);
    if (it == handedPeers().end() || gGtkCtlPeer[it->second] != view) return nullptr;
    return static_cast<Object*>(view);
}

// ---- realizing ---------------------------------------------------------------------------------
// Rows are loaded when the widget is made and again only after the program
// reloaded its data, so a paint pass neither rebuilds a long table nor drops
// the rows the user selected. After a reload, and whenever the program
// changed the selection, the widget is shown the table's whole selection.
bool JXGtkDriver::realizeTable(JXNodeStore* s, int32_t handle, int32_t i, int32_t ax, int32_t ay, int32_t aw,
                               int32_t ah) {
    auto* tv = jxCast<JXTableView>(s->node(i)->peer);
    if (!tv) return false;
    const bool outline = tv->nativeIsOutline() != 0;
    // Before the widget is made: making it reads the rows through the relays.
    if (isDetached(s, i)) gGtkCtlPeer[handle * JX_GTK_NODES + i] = nullptr;
    else jxGtkRememberPeer(tv, handle, i);
    bool loaded = false;
    if (!jx_gtk_has_control(handle, i)) {
        if (outline) jx_gtk_make_outline(handle, i, ax, ay, aw, ah, tv);
        else jx_gtk_make_table(handle, i, ax, ay, aw, ah, tv);
        loaded = true;
    } else {
        jx_gtk_set_control_frame(handle, i, ax, ay, aw, ah);
        if (tv->nativeNeedsReload()) {
            if (outline) jx_gtk_outline_reload(handle, i);
            else jx_gtk_table_reload(handle, i);
            loaded = true;
        }
    }
    if (!jx_gtk_has_control(handle, i)) return false;
    // The widget reads rows from the data source: the table builds no rows of its own.
    tv->setShownNatively(true);
    if (loaded) tv->clearNativeReload();
    if (loaded || tv->nativeSelectionNeedsPush()) {
        // The selection as ranges: two values a range, whatever its length.
        const IndexSet* sel = tv->selectedIndexes();
        std::vector<int32_t> ranges;
        ranges.reserve(size_t(sel->rangeCount()) * 2);
        for (int32_t k = 0; k < sel->rangeCount(); ++k) {
            Ref<Range> r = sel->rangeAt(k);
            ranges.push_back(r->location);
            ranges.push_back(r->length);
        }
        jx_gtk_table_select_ranges(handle, i, ranges.data(), int32_t(ranges.size() / 2));
        tv->clearNativeSelectionPush();
    }
    // After the rows: an offset past the old rows is kept until GTK has the new ones.
    if (tv->nativeScrollNeedsPush()) {
        jx_gtk_table_scroll_set(handle, i, tv->nativeScrollTarget());
        tv->clearNativeScrollPush();
    }
    return true;
}

// ---- table relays --------------------------------------------------------------------------------
// Tables and outlines alike: an outline is a table.
namespace {
JXTableView* tableOf(void* p) { return jxCast<JXTableView>(jxGtkLivePeer(p)); }
JXOutlineView* outlineOf(void* p) { return jxCast<JXOutlineView>(jxGtkLivePeer(p)); }

// The document of a live scroll view only.
void scrollDraw(void* peer, int w, int h) {
    if (Object* sv = jxGtkLivePeer(peer)) jx_scroll_draw(sv, w, h);
}
}  // namespace

extern "C" {
JX_API int jxGtkTableRows(void* tbl) {
    JXTableView* t = tableOf(tbl);
    return t ? t->nativeRowCount() : 0;
}
JX_API const char* jxGtkTableCell(void* tbl, int row, int col) {
    JXTableView* t = tableOf(tbl);
    return t ? t->nativeCellText(row, col) : nullptr;
}
JX_API int jxGtkTableCols(void* tbl) {
    JXTableView* t = tableOf(tbl);
    return t ? t->numberOfColumns() : 0;
}
JX_API const char* jxGtkTableColTitle(void* tbl, int col) {
    JXTableView* t = tableOf(tbl);
    return t ? t->columnTitle(col) : nullptr;
}
JX_API int jxGtkTableColWidth(void* tbl, int col) {
    JXTableView* t = tableOf(tbl);
    return t ? int(t->columnWidth(col)) : 0;
}
JX_API int jxGtkTableMulti(void* tbl) {
    JXTableView* t = tableOf(tbl);
    return t && t->nativeAllowsMultiple() ? 1 : 0;
}
JX_API void jxGtkTableSelectSet(void* tbl, int* ranges, int n) {
    Ref<JXTableView> t(tableOf(tbl));
    if (!t) return;
    t->applyNativeSelectionRanges(ranges, n);
    if (Ref<JXApplication> app = gApp) app->displayIfNeeded();
}

// The widget's row and header heights, and the offset the table wants after
// following them (-1: none to set).
JX_API int jxGtkTableMetrics(void* tbl, int rowH, int headerH) {
    Ref<JXTableView> t(tableOf(tbl));
    if (!t) return -1;
    t->setNativeRowMetrics(rowH, headerH);
    if (!t->nativeScrollNeedsPush()) return -1;
    t->clearNativeScrollPush();
    return t->nativeScrollTarget();
}
JX_API void jxGtkTableScrolled(void* tbl, int px) {
    Ref<JXTableView> t(tableOf(tbl));
    if (t) t->nativeDidScroll(px);
}

// ---- outline relays --------------------------------------------------------------------------------
JX_API int jxGtkOutlineChildren(void* o, void* item) {
    JXOutlineView* v = outlineOf(o);
    return v ? v->nativeChildren(static_cast<Object*>(item)) : 0;
}
JX_API void* jxGtkOutlineChild(void* o, void* item, int i) {
    JXOutlineView* v = outlineOf(o);
    return v ? v->nativeChild(static_cast<Object*>(item), i) : nullptr;
}
JX_API int jxGtkOutlineExpandable(void* o, void* item) {
    JXOutlineView* v = outlineOf(o);
    return v && v->nativeExpandable(static_cast<Object*>(item)) ? 1 : 0;
}
JX_API const char* jxGtkOutlineValue(void* o, void* item, int col) {
    JXOutlineView* v = outlineOf(o);
    return v ? v->nativeItemValue(static_cast<Object*>(item), col) : nullptr;
}
JX_API void jxGtkOutlineDidExpand(void* o, void* item, int on) {
    Ref<JXOutlineView> v(outlineOf(o));
    if (v) v->nativeDidExpand(static_cast<Object*>(item), on);
}
JX_API int jxGtkOutlineIsExpanded(void* o, void* item) {
    JXOutlineView* v = outlineOf(o);
    return v && v->nativeIsItemExpanded(static_cast<Object*>(item)) ? 1 : 0;
}

// ---- drop relays (files, items and hovers are in JXGtkDriver.cpp) ------------------------------------
// What the table's own rowDragText answers, as a drag from the toolkit-drawn table carries.
JX_API const char* jxGtkTableDragText(void* tbl, int row) {
    JXTableView* t = tableOf(tbl);
    return t && row >= 0 ? t->rowDragText(row) : nullptr;
}
JX_API const char* jxGtkOutlineDragText(void* o, void* item, int) {
    JXOutlineView* v = outlineOf(o);
    return v ? v->nativeDragText(static_cast<Object*>(item)) : nullptr;
}
JX_API void jxGtkScrollChanged(int win, int node, int px);
}  // extern "C"

// ---- installing the hooks --------------------------------------------------------------------------
void jxGtkInstallViewHooks() {
    jx_gtk_set_scroll_content(scrollDraw);
    jx_gtk_set_scroll_changed(jxGtkScrollChanged);
    jx_gtk_set_table_hooks(jxGtkTableRows, jxGtkTableCell, jxGtkTableCols, jxGtkTableColTitle, jxGtkTableColWidth,
                           jxGtkTableMulti, jxGtkTableSelectSet);
    jx_gtk_set_table_scroll_hooks(jxGtkTableMetrics, jxGtkTableScrolled);
    jx_gtk_set_outline_hooks(jxGtkOutlineChildren, jxGtkOutlineChild, jxGtkOutlineExpandable, jxGtkOutlineValue,
                             jxGtkOutlineDidExpand, jxGtkOutlineIsExpanded);
    jx_gtk_set_drop_hooks(jxGtkFileDrop, jxGtkItemDrop, jxGtkItemHover, jxGtkTableDragText, jxGtkOutlineDragText);
}

// ---- outline hit test --------------------------------------------------------------------------------
Object* JXGtkDriver::outlineItemAt(int32_t handle, int32_t node, int32_t x, int32_t y) {
    return static_cast<Object*>(jx_gtk_outline_item_at(handle, node, x, y));
}
