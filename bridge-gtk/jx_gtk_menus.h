/* libJaxtorGtk: the application's menu bar, modal pop-up menus, alerts and
 * the file, colour and font dialogs, with the test entries that inspect and
 * answer them. Conventions as in jx_gtk.h.
 *
 * Every modal call (pop-up, alert, dialog) keeps its state on its own stack
 * frame: one may open while another is up (from a timer, a posted task or
 * input to another window) and each ends with its own answer.
 *
 * Sections: menu bar · pop-up menus · alerts and dialogs · test entries. */
#ifndef JX_GTK_MENUS_H
#define JX_GTK_MENUS_H

#include "jx_gtk.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- menu bar ----------------------------------------------------------------------- */
/* A menu record lives while it is shown or may still be: one replaced by
 * another shown record is freed once the event that replaced it is done
 * (never while one of its items' actions runs). Titles are counted from 0
 * (at most 32); items by their position in the title's list, separators
 * included (0..255). An item text may end in a tab, an optional "+" for Shift
 * and the shortcut key (Control + key). */
JXG_API void* jx_gtk_menu_new(void);
/* The title's index, or -1 (no record, or 32 titles already). */
JXG_API int jx_gtk_menu_add_title(void* menu, const char* title);
JXG_API void jx_gtk_menu_add_item(void* menu, int title, int item, const char* text, int checked, int disabled,
                                  int separator);
/* Makes the record the shown one on every window (its items and shortcuts
 * replace those of the record shown before, which is released); show 0 does
 * nothing. Checks and enabling act on the record made last. */
JXG_API void jx_gtk_menu_show(void* menu, int show);
JXG_API void jx_gtk_menu_check(int title, int item, int on);
JXG_API void jx_gtk_menu_enable(int title, int item, int on);

/* ---- pop-up menus ----------------------------------------------------------------------- */
/* Runs a pop-up menu at content point (x, y) of the window until it closes;
 * flags bit 0 marks a separator, bit 1 a disabled item. The chosen index, or
 * -1 (dismissed, no such window, no items). */
JXG_API int jx_gtk_menu_popup(int win, const char* const* titles, const int* flags, int n, int x, int y);

/* ---- alerts and dialogs -------------------------------------------------------------------- */
/* lines: "message|detail line|..."; buttons: "First|...|Cancel" (the last one
 * is the cancel button, also the answer to Escape). The chosen button counted
 * from 1; 1 at once without buttons. */
JXG_API int jx_gtk_alert(int win, const char* lines, const char* buttons, int defaultBtn);
/* The next alert, file, colour or font dialog or pop-up menu is cancelled
 * after ms unless answered first, and the next drag step ends the drag then
 * (the run's deadline, which its loop beneath cannot keep while the box or
 * the drag waits); ms < 0 for none. */
JXG_API void jx_gtk_alert_deadline(int ms);
/* 1 with the chosen file's path in out; 0 when cancelled, or when the path
 * does not fit in cap bytes (a cut path would name another file). */
JXG_API int jx_gtk_file_open(const char* prompt, const char* startDir, char* out, int cap);
JXG_API int jx_gtk_file_save(const char* prompt, const char* startDir, const char* defaultName, char* out,
                             int cap);
JXG_API int jx_gtk_pick_color(int r, int g, int b, int* outR, int* outG, int* outB);
JXG_API int jx_gtk_pick_font(const char* family, int size, int bold, int italic, char* outFamily, int cap,
                             int* outSize, int* outBold, int* outItalic);

/* ---- test entries ------------------------------------------------------------------------------ */
/* Activates the item as a user choice would (nothing when disabled). */
JXG_API void jx_gtk_menu_test_activate(int title, int item);
/* -1 without the item's action; else bit 0 enabled, bit 1 checked. */
JXG_API int jx_gtk_menu_test_state(int title, int item);
/* Titles in the window's menu bar; 0 without a bar. */
JXG_API int jx_gtk_menu_test_titles(int win);
/* The labels of the window's open menu-bar menu, "|"-joined into out; 0 when
 * none is open. */
JXG_API int jx_gtk_menu_test_bar_menu(int win, char* out, int cap);
/* The item's accelerator ("<Control><Shift>s") into out; 0 without one. */
JXG_API int jx_gtk_menu_test_accel(int title, int item, char* out, int cap);
/* The item's label as the menu model holds it; 0 when not found. */
JXG_API int jx_gtk_menu_test_label(int title, int item, char* out, int cap);
/* The window's shortcut count; activates shortcut i when 0 <= i < count. */
JXG_API int jx_gtk_menu_test_shortcuts(int win, int i);
/* The centre of title's entry in the window's menu bar, in its surface;
 * 0 until the entry is on screen and placed. */
JXG_API int jx_gtk_menu_test_title_point(int win, int title, int* sx, int* sy);
/* Menu records not freed yet; into objects (when given) how many of their
 * menu models and action groups are still alive. */
JXG_API int jx_gtk_menu_test_records(int* objects);
/* Arms the next pop-up's answer (-2 disarms): it returns pick without showing. */
JXG_API void jx_gtk_test_menu_pick(int pick);
/* The titles of the last pop-up answered by an armed pick, "|"-joined, "-" for separators. */
JXG_API const char* jx_gtk_test_menu_titles(void);
/* Pop-ups open now (nested ones counted), and whether the innermost is on screen. */
JXG_API int jx_gtk_test_menu_open(void);
JXG_API int jx_gtk_test_menu_shown(void);
/* Clicks item i of the innermost open pop-up; 0 when there is none or the item is no enabled one. */
JXG_API int jx_gtk_test_menu_choose(int i);
/* Alerts open now (nested ones counted); the innermost one's message and
 * detail (empty without one), 0 when none is open. */
JXG_API int jx_gtk_test_alerts_open(void);
/* Cancels every alert, dialog and pop-up menu running now, as Escape would; how many. */
JXG_API int jx_gtk_test_end_modals(void);
JXG_API int jx_gtk_test_alert_text(char* message, int mcap, char* detail, int dcap);
/* The innermost alert's X11 window once it is on screen, else 0. */
JXG_API unsigned long jx_gtk_test_alert_xid(void);
/* Button i (0-based, in the order added) of the innermost alert: its label as
 * shown and its centre in the alert's X11 window; 0 while it is not on screen. */
JXG_API int jx_gtk_test_alert_button(int i, char* title, int cap, int* x, int* y);
/* The handle of the window the innermost alert is transient for (0: none, -1:
 * no alert open), and whether it is modal. */
JXG_API int jx_gtk_test_alert_parent(int* modal);
/* Arms the next alert: after ms it is captured into the test shot (shot != 0)
 * and cancelled. */
JXG_API void jx_gtk_alert_auto(int ms, int shot);
/* Arms the next file, colour or font dialog: answered after ms with path,
 * colour or font (a font description string), or cancelled. */
JXG_API void jx_gtk_dialog_auto(int ms, const char* path, int r, int g, int b, const char* font, int cancel);
JXG_API int jx_gtk_dialog_auto_seen(void);
/* The window the armed dialog was transient for when it answered (0: none). */
JXG_API int jx_gtk_dialog_auto_parent(void);
/* Native open and save dialogs ended whose work GTK has not finished yet
 * (its error boxes for them still to come and be closed); 0 once none. */
JXG_API int jx_gtk_test_choosers_ending(void);
/* The toolkit window GTK counts as active (it has the keyboard), or 0. */
JXG_API int jx_gtk_test_active_window(void);
/* Ends the process with status after ms, saying so on standard error. */
JXG_API int jx_gtk_test_watchdog(int ms, int status);

#ifdef __cplusplus
}
#endif

#endif
