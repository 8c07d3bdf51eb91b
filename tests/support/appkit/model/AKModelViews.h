/* The model's tables, outlines and scroll views, C side for tests. Tables
 * and outlines ask their data source and tell their delegate the way AppKit
 * does: the row count at every reload, cells only for the rows in sight (17
 * points a row in the enclosing clip view), an outline's rows by walking the
 * children of the items it keeps expanded, which it knows by identity (the
 * object pointer), as AppKit does. Native views are opaque pointers. */
#ifndef AK_MODEL_VIEWS_H
#define AK_MODEL_VIEWS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* AppKit displays a view now (its drawRect: with a recording context). */
void ak_model_display_view(void* view);
/* The view hitTest: answers for point (x, y) of the view's own coordinates:
 * the farthest visible descendant holding it (the view itself included),
 * null when the point lies outside. */
void* ak_model_hit_test(void* view, double x, double y);
/* Subview i of a view, null when none. */
void* ak_model_view_child(void* view, int32_t i);
/* The document view of a scroll view (a table, an outline or a scroll document). */
void* ak_model_document(void* scrollView);

/* ---- tables and outlines ---- */
/* "rows", "cols", "header", "multi", "alternating", "autoresizing",
 * "mask-local", "mask-remote", "drag-types", "selected", "has-source",
 * "outline", "shown-cells" (cells asked so far), "expanded"; -1 when unknown. */
int64_t ak_model_table_int(void* table, const char* what);
/* Column i: identifier and header title; its width. */
const char* ak_model_column_text(void* table, int32_t i, const char* what);
double ak_model_column_width(void* table, int32_t i);
/* The selected rows, ascending (at most cap copied); their number. */
int32_t ak_model_table_selection(void* table, int32_t* out, int32_t cap);
/* The text a cell shows, asked of the data source as AppKit does when it draws the row. */
const char* ak_model_table_cell(void* table, int32_t row, int32_t col);
/* The user selects rows (the delegate hears of it when the selection changed). */
void ak_model_user_select(void* table, const int32_t* rows, int32_t n);
/* The user expands (on 1) or collapses (0) an outline row. */
void ak_model_user_expand(void* outline, int32_t row, int32_t on);
/* The item object shown at an outline row (its identity), and the pointer it wraps. */
void* ak_model_outline_item(void* outline, int32_t row);
void* ak_model_outline_pointer(void* outline, int32_t row);
/* The text a row drag puts on the pasteboard under the row type; null when the row cannot be dragged. */
const char* ak_model_row_drag(void* table, int32_t row);
/* A row string dragged over an outline at (x, y) in window coordinates:
 * the validation's answer; with accept, the drop follows when it was
 * allowed (answer 2 when it was accepted). The row the drop was retargeted
 * to comes back in *dropRow (-1 for none). */
int32_t ak_model_outline_drop(void* outline, const char* text, double x, double y, int32_t accept, int32_t* dropRow);

/* AppKit drags outline row `row` from window point (x, y) and the drag ends:
 * 0 when the row offers nothing to drag. */
int32_t ak_model_outline_drag_session(void* outline, int32_t row, double x, double y);

/* The user presses the right button on a view at (x, y) in window
 * coordinates; the events queued after it (ak_model_post_event) follow. */
void ak_model_user_right_press(void* view, double x, double y);
/* Drag sessions begun so far, and the row text of the last one's first item. */
int32_t ak_model_drag_sessions(const char** text);

/* ---- scroll views ---- */
/* "border" (type), "layer", "masks", "border-rgb"; -1 when unknown. */
int64_t ak_model_scroll_int(void* scrollView, const char* what);
/* "clip-y", "clip-h", "doc-h", "doc-w", "radius", "border-width", "inset-top", "inset-bottom". */
double ak_model_scroll_double(void* scrollView, const char* what);
/* The user scrolls the clip view to y (not clamped, as a rubber band may). */
void ak_model_user_scroll(void* scrollView, double y);

/* ---- the text view (the scroll view around it, or the text view itself) ---- */
void* ak_model_text_view(void* scrollView);
/* "length" (UTF-16 units), "undo" and "redo" (steps), "sel-start", "sel-len"
 * (UTF-16), "rich", "allows-undo", "has-delegate", "tracks-width", "editing"
 * (open beginEditing calls), "font-size" (points, at the first character); -1
 * when unknown. */
int64_t ak_model_text_int(void* tv, const char* what);
/* A text view made with initWithFrame: (released with ak_model_release), and
 * a new layout manager put into its container. */
void* ak_model_new_text_view(double w, double h);
void ak_model_release(void* o);
void ak_model_replace_layout_manager(void* tv);
/* [to convertPoint:(x, y) fromView:from], from null: the window. */
void ak_model_convert_point(void* to, void* from, double* x, double* y);
/* "string" (UTF-8), "ident", "class", "action" (the last of cut, copy, paste,
 * selectAll), "layout" (the layout manager's class). */
const char* ak_model_text_text(void* tv, const char* what);
/* The view refuses (1) or accepts (0) every change from now on. */
void ak_model_text_refuse(void* tv, int32_t refuse);
/* The user selects UTF-16 range [start, start + len). */
void ak_model_user_select_text(void* tv, int32_t start, int32_t len);
/* The number of attribute runs AppKit reports for the text. */
int32_t ak_model_text_runs(void* tv);
/* The layout manager fills a selection in the system's selection colour
 * (system 1) or another colour; the fill is logged as "fill-selection R,G,B". */
void ak_model_text_paint_selection(void* tv, int32_t system);

#ifdef __cplusplus
}
#endif

#endif
