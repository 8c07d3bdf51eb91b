/* Native rich text views of libJaxtorGtk: a GtkTextView per (window, node),
 * styled through tags named after packed runs. A packed run is five ints:
 * byte start, byte length, flags (1 bold, 2 italic, 4 underline, 8 monospace,
 * bits 4-5 alignment 0 left, 1 right, 2 centre, 3 justify), colour (0 default,
 * else 0x1000000 | 0xRRGGBB) and size in pixels (0 default). Offsets and
 * lengths are UTF-8 bytes; an offset inside a character moves back to its
 * start, one past the text is cut at its end.
 *
 * Every export but the maker does nothing (or answers zeros) for a pair out of
 * range, of a closed window, or without a text view. What the toolkit pushes
 * is never reported back through the hooks. */
#ifndef JX_GTK_TEXT_H
#define JX_GTK_TEXT_H

#include "jx_gtk.h"

#ifdef __cplusplus
extern "C" {
#endif

JXG_API void jx_gtk_make_textview(int win, int node, int x, int y, int w, int h);
JXG_API void jx_gtk_textview_set_all(int win, int node, const char* text, int nbytes, const int32_t* runs, int nruns);
/* Replaces bytes [start, start + len) by nbytes of text styled by runs counted
 * from start; with attrsOnly only restyles nbytes bytes from start. */
JXG_API void jx_gtk_textview_replace(int win, int node, int start, int len, const char* text, int nbytes,
                                     const int32_t* runs, int nruns, int attrsOnly);
JXG_API void jx_gtk_textview_size(int win, int node, int* nbytes, int* nruns);
/* Copies the text (whole segments that fit, then a zero right after the last
 * byte copied) and at most maxRuns runs; answers min(runs, maxRuns). */
JXG_API int jx_gtk_textview_read(int win, int node, char* buf, int cap, int32_t* runs, int maxRuns);
/* The user's edits since the last take or whole read as one replacement:
 * bytes [start, start + removed) of the text then are [start, start +
 * inserted) now, and the text is total bytes long. Answers 0 (outputs zero)
 * when nothing or something unknown changed: read the text whole then. */
JXG_API int jx_gtk_textview_take_change(int win, int node, int* start, int* removed, int* inserted, int* total);
/* 1 once after the user started a paste or a cut in the view (keys or the
 * context menu): the change reported next is an undo step of its own. */
JXG_API int jx_gtk_textview_take_own_step(int win, int node);
/* Bytes [start, start + len) (zero-terminated, cap > len) and their runs
 * counted from start; answers the number of runs (at most maxRuns copied),
 * or -1 when the range is not whole characters of the text. */
JXG_API int jx_gtk_textview_read_range(int win, int node, int start, int len, char* buf, int cap, int32_t* runs,
                                       int maxRuns);
JXG_API void jx_gtk_textview_selection(int win, int node, int* start, int* len);
JXG_API void jx_gtk_textview_set_selection(int win, int node, int start, int len);
/* The style of the next inserted text (once). */
JXG_API void jx_gtk_textview_set_typing(int win, int node, int flags, int colour, int size);
JXG_API void jx_gtk_textview_focus(int win, int node);
/* Packed colours (0: not set), text size in pixels (0: default), monospace. */
JXG_API void jx_gtk_textview_set_look(int win, int node, int background, int ink, int caret, int selection, int size,
                                      int monospace);

/* Test entries. */
JXG_API int jx_gtk_has_textview(int win, int node);
/* Replaces the selection by text as typing does. */
JXG_API void jx_gtk_test_textview_type(int win, int node, const char* text);
/* Runs the view's key handler for keyval with Control (and Shift) held;
 * answers whether it took the key. */
JXG_API int jx_gtk_test_textview_key(int win, int node, unsigned keyval, int shift);
/* The style sheet loaded for all text views, copied like jx_gtk_copy_text. */
JXG_API int jx_gtk_test_textview_css(char* buf, int cap);
/* 1 when the text view holds the keyboard focus. */
JXG_API int jx_gtk_test_textview_focused(int win, int node);
/* 1 once GTK has given the text view a size. */
JXG_API int jx_gtk_test_textview_sized(int win, int node);
/* How many times a sized view's scroll to its caret has run from a frame
 * (process-wide), and the frames the clock of the view's window has run
 * (-1 while the view has none). */
JXG_API int jx_gtk_test_textview_caret_ticks(void);
JXG_API long long jx_gtk_test_textview_frames(int win, int node);
/* The lines at the top and the bottom of what the view shows, and the
 * caret's line (0 for the first): 1, or 0 before the view has a size. */
JXG_API int jx_gtk_test_textview_lines_shown(int win, int node, int* first, int* last, int* caret);
/* The height GTK has laid the view's text out at so far (-1 without a view). */
JXG_API int jx_gtk_test_textview_height(int win, int node);
/* 1 while the text view's caret is shown (0 in the hidden half of a blink). */
JXG_API int jx_gtk_test_textview_caret_shown(int win, int node);
/* 1 while the text view holds the X primary selection. */
JXG_API int jx_gtk_test_textview_owns_primary(int win, int node);
/* 1 while a drag is over the text view. */
JXG_API int jx_gtk_test_textview_drag_over(int win, int node);
/* A point in the first half of character `at` (where a press finds that
 * character, not the place after it), in the view's control as
 * jx_gtk_test_surface_point takes it: 1, or 0 before the view has a size. */
JXG_API int jx_gtk_test_textview_char_point(int win, int node, int at, int* px, int* py);
/* The text this process put on the clipboard (a copy in buf): 1, or 0 when
 * the clipboard holds no text of this process's. */
JXG_API int jx_gtk_test_clipboard_text(char* buf, int cap);
/* Puts text on the display's clipboard as another program's copy would. */
JXG_API void jx_gtk_test_set_clipboard_text(const char* text);

#ifdef __cplusplus
}
#endif

#endif
