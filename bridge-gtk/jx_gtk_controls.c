/* Placement of native controls that exist: frame, visibility and enabled
 * state, looked up by (window, node). Every pair is range-checked, so a node
 * beyond the table simply has no control. */
#include "jx_gtk_private.h"

static GtkWidget* control_at(int win, int node) {
    return jxg_pair_ok(win, node) && gWin[win] ? gCtl[jxg_index(win, node)] : NULL;
}

int jx_gtk_has_control(int win, int node) { return control_at(win, node) != NULL; }

void jx_gtk_set_control_frame(int win, int node, int x, int y, int w, int h) {
    GtkWidget* c = control_at(win, node);
    if (!c || !gFix[win] || gtk_widget_get_parent(c) != gFix[win]) return;
    gtk_fixed_move(GTK_FIXED(gFix[win]), c, x, y);
    gtk_widget_set_size_request(c, w > 0 ? w : 0, h > 0 ? h : 0);
}

void jx_gtk_set_control_hidden(int win, int node, int hidden) {
    GtkWidget* c = control_at(win, node);
    if (c) gtk_widget_set_visible(c, !hidden);
}

void jx_gtk_set_control_enabled(int win, int node, int on) {
    GtkWidget* c = control_at(win, node);
    if (c) gtk_widget_set_sensitive(c, on != 0);
}
