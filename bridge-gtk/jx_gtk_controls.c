/* Native controls: one GTK widget per (window, node) on the window's fixed
 * container, made by the driver's realize pass, moved, enabled, hidden and
 * given values by it, and reporting the user's changes through the hooks.
 * Values the bridge sets itself are muted, so they never come back as user
 * changes. Every export range-checks its pair, so a node beyond the tables
 * simply has no control.
 *
 * Sections: placement · makers · setters · refreshing items and ranges ·
 * fields · shield · signal handlers · test entries · forgetting a window. */
#include <stdlib.h>
#include <string.h>

#include "jx_gtk_private.h"

static int gValueMute, gSegMute, gFieldMute;
int gFocusMute;

/* Step record of a stepper. */
typedef struct {
    int min, max, step, wraps, value;
} JxgStep;

GtkWidget* jxg_control_at(int win, int node) {
    return jxg_pair_ok(win, node) && gWin[win] ? gCtl[jxg_index(win, node)] : NULL;
}

static int pair_of(GtkWidget* w, int* win, int* node) {
    if (!w) return 0;
    *win = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "jx-handle"));
    *node = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "jx-node"));
    /* A widget whose window is gone, or whose pair now names another widget,
     * reports nothing. */
    return jxg_pair_ok(*win, *node) && gCtl[jxg_index(*win, *node)] == w;
}

/* ---- placement ------------------------------------------------------------------ */
int jx_gtk_has_control(int win, int node) { return jxg_control_at(win, node) != NULL; }

/* Whether a maker may put a new control at the pair: the window is open and
 * the pair has none yet (a second maker call for one node makes nothing). */
static int can_make(int win, int node) {
    return jxg_pair_ok(win, node) && gWin[win] && gFix[win] && !gCtl[jxg_index(win, node)];
}

/* A click on a push button, slider or the like leaves the keyboard focus
 * where it was, so typing and Return keep going to the toolkit's first
 * responder (a button acting on a text must not take its typing). Entries,
 * check boxes and radio buttons take it, as the toolkit's first responder
 * they become. */
static void keep_focus_on_click(GtkWidget* w) {
    if (GTK_IS_EDITABLE(w) || GTK_IS_CHECK_BUTTON(w)) return;
    gtk_widget_set_focus_on_click(w, FALSE);
    for (GtkWidget* c = gtk_widget_get_first_child(w); c; c = gtk_widget_get_next_sibling(c)) keep_focus_on_click(c);
}

static void park(int win, int node, GtkWidget* w, int x, int y, int ww, int hh) {
    keep_focus_on_click(w);
    gtk_widget_set_size_request(w, ww > 0 ? ww : 0, hh > 0 ? hh : 0);
    g_object_set_data(G_OBJECT(w), "jx-handle", GINT_TO_POINTER(win));
    g_object_set_data(G_OBJECT(w), "jx-node", GINT_TO_POINTER(node));
    gtk_fixed_put(GTK_FIXED(gFix[win]), w, x, y);
    gCtl[jxg_index(win, node)] = w;
    jxg_repick_later(win);
}

/* A clip box holds one control on the window's fixed container and shows
 * only what of it lies within the box: GTK draws a widget whole wherever it
 * is placed, so a control reaching past a view that clips it (a split view's
 * pane narrower than the field in it) showed over the views beside and took
 * their clicks. The box has the size asked for it, not its child's; its
 * hidden overflow cuts the child's drawing and GTK's pick of it, and the box
 * itself is never picked, so a point outside the child reaches what lies
 * beneath. An open box (no clip) lets its child show whole. */
typedef struct {
    GtkWidget parent;
    int x, y, w, h; /* the box's place on the fixed container, and its size */
    int cx, cy;     /* the child's place on the fixed container */
    int open;
} JxgClipBox;
typedef struct {
    GtkWidgetClass parent;
} JxgClipBoxClass;
G_DEFINE_TYPE(JxgClipBox, jxg_clip_box, GTK_TYPE_WIDGET)

static void clip_box_measure(GtkWidget* w, GtkOrientation o, int for_size, int* min, int* nat, int* min_base,
                             int* nat_base) {
    (void)w, (void)o, (void)for_size;
    *min = *nat = 0;
    *min_base = *nat_base = -1;
}

static void clip_box_allocate(GtkWidget* w, int width, int height, int baseline) {
    (void)width, (void)height, (void)baseline;
    const JxgClipBox* b = (const JxgClipBox*)w;
    GtkWidget* c = gtk_widget_get_first_child(w);
    if (!c || !gtk_widget_should_layout(c)) return;
    GtkRequisition req;
    gtk_widget_get_preferred_size(c, &req, NULL);
    GskTransform* t = gsk_transform_translate(NULL, &GRAPHENE_POINT_INIT(b->cx - b->x, b->cy - b->y));
    gtk_widget_allocate(c, req.width, req.height, -1, t);
}

static gboolean clip_box_contains(GtkWidget* w, double x, double y) {
    (void)w, (void)x, (void)y;
    return FALSE;
}

static void clip_box_dispose(GObject* o) {
    GtkWidget* c;
    while ((c = gtk_widget_get_first_child(GTK_WIDGET(o)))) gtk_widget_unparent(c);
    G_OBJECT_CLASS(jxg_clip_box_parent_class)->dispose(o);
}

static void jxg_clip_box_class_init(JxgClipBoxClass* k) {
    GTK_WIDGET_CLASS(k)->measure = clip_box_measure;
    GTK_WIDGET_CLASS(k)->size_allocate = clip_box_allocate;
    GTK_WIDGET_CLASS(k)->contains = clip_box_contains;
    G_OBJECT_CLASS(k)->dispose = clip_box_dispose;
}
static void jxg_clip_box_init(JxgClipBox* b) {
    b->w = -1; /* placed by its first clip_box_place */
    gtk_widget_set_overflow(GTK_WIDGET(b), GTK_OVERFLOW_HIDDEN);
}

/* The clip box holding the control, or null. */
static JxgClipBox* clip_box_of(GtkWidget* c) {
    GtkWidget* p = c ? gtk_widget_get_parent(c) : NULL;
    return p && G_TYPE_CHECK_INSTANCE_TYPE(p, jxg_clip_box_get_type()) ? (JxgClipBox*)p : NULL;
}

void jxg_clip_release(GtkWidget* c) {
    JxgClipBox* b = clip_box_of(c);
    if (!b) return;
    GtkWidget* box = GTK_WIDGET(b);
    GtkWidget* fix = gtk_widget_get_parent(box);
    g_object_ref(c);
    gtk_widget_unparent(c);
    if (fix && GTK_IS_FIXED(fix)) gtk_fixed_remove(GTK_FIXED(fix), box);
    else if (fix) gtk_widget_unparent(box);
    /* The caller gives the control its new parent. */
    g_object_unref(c);
}

/* Places the box's child at window point (x, y) and the box at its clip. */
static void clip_box_place(JxgClipBox* b, GtkWidget* fix, int cx, int cy, int x, int y, int w, int h, int open) {
    /* Open, the box lies over its child, so the child's place is the box's. */
    GtkWidget* c = gtk_widget_get_first_child(GTK_WIDGET(b));
    if (open) {
        x = cx, y = cy, w = h = 0;
        if (c) gtk_widget_get_size_request(c, &w, &h);
    }
    if (b->cx == cx && b->cy == cy && b->open == open && b->x == x && b->y == y && b->w == w && b->h == h) return;
    b->cx = cx, b->cy = cy;
    b->open = open;
    b->x = x, b->y = y, b->w = w, b->h = h;
    gtk_widget_set_overflow(GTK_WIDGET(b), open ? GTK_OVERFLOW_VISIBLE : GTK_OVERFLOW_HIDDEN);
    gtk_widget_set_size_request(GTK_WIDGET(b), w > 0 ? w : 0, h > 0 ? h : 0);
    gtk_fixed_move(GTK_FIXED(fix), GTK_WIDGET(b), x, y);
    gtk_widget_queue_allocate(GTK_WIDGET(b));
}

void jx_gtk_set_control_clip(int win, int node, int x, int y, int w, int h) {
    GtkWidget* c = jxg_control_at(win, node);
    if (!c || !gFix[win]) return;
    JxgClipBox* b = clip_box_of(c);
    if (b && gtk_widget_get_parent(GTK_WIDGET(b)) != gFix[win]) return;
    if (!b && (w < 0 || gtk_widget_get_parent(c) != gFix[win])) return;
    jxg_repick_later(win);
    if (b) {
        clip_box_place(b, gFix[win], b->cx, b->cy, x, y, w, h, w < 0);
        return;
    }
    double px = 0, py = 0;
    gtk_fixed_get_child_position(GTK_FIXED(gFix[win]), c, &px, &py);
    /* The box takes the control's place among the window's widgets, and the
     * keyboard focus the control (or a part of it) held stays with it. */
    GtkWidget* f = gtk_root_get_focus(GTK_ROOT(gWin[win]));
    if (f && f != c && !gtk_widget_is_ancestor(f, c)) f = NULL;
    if (f) g_object_ref(f);
    b = g_object_new(jxg_clip_box_get_type(), NULL);
    gtk_fixed_put(GTK_FIXED(gFix[win]), GTK_WIDGET(b), x, y);
    gtk_widget_insert_before(GTK_WIDGET(b), gFix[win], c);
    ++gFocusMute;
    g_object_ref(c);
    gtk_fixed_remove(GTK_FIXED(gFix[win]), c);
    gtk_widget_set_parent(c, GTK_WIDGET(b));
    g_object_unref(c);
    clip_box_place(b, gFix[win], (int)px, (int)py, x, y, w, h, 0);
    if (f) {
        gtk_widget_grab_focus(f);
        g_object_unref(f);
    }
    --gFocusMute;
}

void jx_gtk_set_control_frame(int win, int node, int x, int y, int w, int h) {
    GtkWidget* c = jxg_control_at(win, node);
    if (c) jxg_repick_later(win);
    if (c && jxg_scroll_place(win, node, c, x, y, w, h)) return;
    JxgClipBox* b = clip_box_of(c);
    if (b && gFix[win] && gtk_widget_get_parent(GTK_WIDGET(b)) == gFix[win]) {
        gtk_widget_set_size_request(c, w > 0 ? w : 0, h > 0 ? h : 0);
        clip_box_place(b, gFix[win], x, y, b->x, b->y, b->w, b->h, b->open);
        return;
    }
    if (!c || !gFix[win] || gtk_widget_get_parent(c) != gFix[win]) return;
    gtk_widget_set_size_request(c, w > 0 ? w : 0, h > 0 ? h : 0);
    gtk_fixed_move(GTK_FIXED(gFix[win]), c, x, y);
}

void jx_gtk_set_control_hidden(int win, int node, int hidden) {
    GtkWidget* c = jxg_control_at(win, node);
    if (!c || gtk_widget_get_visible(c) == !hidden) return;
    gtk_widget_set_visible(c, !hidden);
    jxg_repick_later(win);
}

void jx_gtk_set_control_enabled(int win, int node, int on) {
    GtkWidget* c = jxg_control_at(win, node);
    if (c) gtk_widget_set_sensitive(c, on != 0);
}

/* ---- signal handlers (connected by the makers) ------------------------------------- */
static void clicked_cb(GtkButton* b, gpointer unused) {
    (void)unused;
    int win, node;
    if (pair_of(GTK_WIDGET(b), &win, &node) && g_fire) g_fire(win, node);
}

static void toggled_cb(GtkCheckButton* b, gpointer unused) {
    (void)unused;
    int win, node;
    if (gValueMute || !g_value || !pair_of(GTK_WIDGET(b), &win, &node)) return;
    g_value(win, node, gtk_check_button_get_active(b) ? 1 : 0);
}

static int rounded(double v) { return (int)(v + 0.5); }

static void range_cb(GtkRange* r, gpointer unused) {
    (void)unused;
    int win, node;
    if (gValueMute || !g_value || !pair_of(GTK_WIDGET(r), &win, &node)) return;
    g_value(win, node, rounded(gtk_range_get_value(r)));
}

static void dropdown_cb(GObject* o, GParamSpec* ps, gpointer unused) {
    (void)ps;
    (void)unused;
    int win, node;
    if (gValueMute || !g_value || !pair_of(GTK_WIDGET(o), &win, &node)) return;
    const guint sel = gtk_drop_down_get_selected(GTK_DROP_DOWN(o));
    g_value(win, node, sel == GTK_INVALID_LIST_POSITION ? -1 : (int)sel);
}

static void step_cb(GtkButton* b, gpointer box) {
    JxgStep* st = g_object_get_data(G_OBJECT(box), "jx-step");
    if (!st) return;
    const int dir = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(b), "jx-dir"));
    /* In 64 bits, so a step past the ends of the int range cannot wrap around. */
    long long next = (long long)st->value + (long long)dir * st->step;
    if (next > st->max) next = st->wraps ? st->min : (st->max < st->min ? st->min : st->max);
    else if (next < st->min) next = st->wraps ? st->max : st->min;
    if (next == st->value) return;
    st->value = (int)next;
    int win, node;
    if (!gValueMute && g_value && pair_of(GTK_WIDGET(box), &win, &node)) g_value(win, node, st->value);
}

static void seg_cb(GtkToggleButton* b, gpointer box) {
    int win, node;
    if (gSegMute || !gtk_toggle_button_get_active(b) || !g_value) return;
    if (!pair_of(GTK_WIDGET(box), &win, &node)) return;
    g_value(win, node, GPOINTER_TO_INT(g_object_get_data(G_OBJECT(b), "jx-seg")));
}

static void entry_cb(GtkEditable* e, gpointer unused) {
    (void)unused;
    int win, node;
    if (gFieldMute || !pair_of(GTK_WIDGET(e), &win, &node)) return;
    const int i = jxg_index(win, node);
    jx_gtk_copy_text(gFieldBuf[i], gFieldCap[i], gtk_editable_get_text(e));
    if (g_field_changed) g_field_changed(win, node);
}

/* Keeps an entry within its field's buffer: an insertion that would not fit
 * is cut before the first character that does not fit whole (typing at the
 * limit inserts nothing), so what the entry shows always fits the buffer. */
static void entry_insert_cb(GtkEditable* d, const char* text, int length, int* position, gpointer entry) {
    int win, node;
    if (!text || !pair_of(GTK_WIDGET(entry), &win, &node)) return;
    const int cap = gFieldCap[jxg_index(win, node)];
    if (cap <= 0) return;
    const char* cur = gtk_editable_get_text(d);
    const long room = (long)cap - 1 - (long)(cur ? strlen(cur) : 0);
    const long n = length < 0 ? (long)strlen(text) : (long)length;
    if (n <= room) return;
    long cut = room < 0 ? 0 : room;
    while (cut > 0 && ((unsigned char)text[cut] & 0xC0) == 0x80) --cut;
    g_signal_stop_emission_by_name(d, "insert-text");
    if (cut == 0) {
        gtk_widget_error_bell(GTK_WIDGET(entry));
        return;
    }
    g_signal_handlers_block_by_func(d, (gpointer)entry_insert_cb, entry);
    gtk_editable_insert_text(d, text, (int)cut, position);
    g_signal_handlers_unblock_by_func(d, (gpointer)entry_insert_cb, entry);
}

/* Text the program puts in an entry is no step of the user's: the entry's
 * history starts afresh there (GTK empties it when undo is switched off), so
 * the user's Undo takes back only what was typed since. */
static void entry_set_text_fresh(GtkWidget* e, const char* text) {
    GtkEditable* ed = GTK_EDITABLE(e);
    const gboolean undo = gtk_editable_get_enable_undo(ed);
    gtk_editable_set_enable_undo(ed, FALSE);
    gtk_editable_set_text(ed, text);
    gtk_editable_set_enable_undo(ed, undo);
}

static void entry_activate_cb(GtkWidget* e, gpointer unused) {
    (void)unused;
    int win, node;
    if (pair_of(e, &win, &node) && g_field_submitted) g_field_submitted(win, node);
}

/* ---- makers ------------------------------------------------------------------------ */
void jx_gtk_make_button(int win, int node, int x, int y, int w, int h, const char* title) {
    if (!can_make(win, node)) return;
    char* owned;
    GtkWidget* b = gtk_button_new_with_label(jx_gtk_utf8(title ? title : "", -1, &owned, NULL, NULL));
    free(owned);
    g_signal_connect(b, "clicked", G_CALLBACK(clicked_cb), NULL);
    park(win, node, b, x, y, w, h);
}

void jx_gtk_make_label(int win, int node, int x, int y, int w, int h, const char* text) {
    if (!can_make(win, node)) return;
    char* owned;
    GtkWidget* l = gtk_label_new(jx_gtk_utf8(text ? text : "", -1, &owned, NULL, NULL));
    free(owned);
    gtk_label_set_xalign(GTK_LABEL(l), 0.0f);
    gtk_label_set_yalign(GTK_LABEL(l), 0.0f);
    park(win, node, l, x, y, w, h);
}

void jx_gtk_make_check(int win, int node, int x, int y, int w, int h, const char* title, int on) {
    if (!can_make(win, node)) return;
    char* owned;
    GtkWidget* c = gtk_check_button_new_with_label(jx_gtk_utf8(title ? title : "", -1, &owned, NULL, NULL));
    free(owned);
    gtk_check_button_set_active(GTK_CHECK_BUTTON(c), on != 0);
    g_signal_connect(c, "toggled", G_CALLBACK(toggled_cb), NULL);
    park(win, node, c, x, y, w, h);
}

void jx_gtk_make_radio(int win, int node, int x, int y, int w, int h, const char* title, int on, int partner) {
    if (!can_make(win, node)) return;
    char* owned;
    GtkWidget* r = gtk_check_button_new_with_label(jx_gtk_utf8(title ? title : "", -1, &owned, NULL, NULL));
    free(owned);
    GtkWidget* mate = (unsigned)partner < JXG_MAX_NODE ? gCtl[jxg_index(win, partner)] : NULL;
    if (mate && GTK_IS_CHECK_BUTTON(mate)) {
        gtk_check_button_set_group(GTK_CHECK_BUTTON(r), GTK_CHECK_BUTTON(mate));
    } else {
        /* A group of its own, so it still draws as a radio button. */
        GtkWidget* hidden = gtk_check_button_new();
        g_object_ref_sink(hidden);
        gtk_check_button_set_group(GTK_CHECK_BUTTON(r), GTK_CHECK_BUTTON(hidden));
        g_object_set_data_full(G_OBJECT(r), "jx-radio-partner", hidden, g_object_unref);
    }
    gtk_check_button_set_active(GTK_CHECK_BUTTON(r), on != 0);
    g_signal_connect(r, "toggled", G_CALLBACK(toggled_cb), NULL);
    park(win, node, r, x, y, w, h);
}

void jx_gtk_make_slider(int win, int node, int x, int y, int w, int h, int min, int max, int value) {
    if (!can_make(win, node)) return;
    GtkWidget* s = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, min, max > min ? max : min + 1, 1.0);
    gtk_scale_set_draw_value(GTK_SCALE(s), FALSE);
    gtk_range_set_value(GTK_RANGE(s), value);
    g_signal_connect(s, "value-changed", G_CALLBACK(range_cb), NULL);
    park(win, node, s, x, y, w, h);
}

void jx_gtk_make_stepper(int win, int node, int x, int y, int w, int h, int min, int max, int step, int wraps,
                         int value) {
    if (!can_make(win, node)) return;
    JxgStep* st = g_new0(JxgStep, 1);
    st->min = min;
    st->max = max;
    st->step = step < 1 ? 1 : step;
    st->wraps = wraps != 0;
    st->value = value;
    GtkWidget* outer = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    g_object_set_data_full(G_OBJECT(outer), "jx-step", st, g_free);
    GtkWidget* inner = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_add_css_class(inner, "linked");
    gtk_widget_add_css_class(inner, "jx-stepper");
    gtk_widget_set_hexpand(inner, TRUE);
    gtk_widget_set_halign(inner, GTK_ALIGN_CENTER);
    static const char* const icons[2] = {"list-remove-symbolic", "list-add-symbolic"};
    for (int k = 0; k < 2; ++k) {
        GtkWidget* b = gtk_button_new_from_icon_name(icons[k]);
        g_object_set_data(G_OBJECT(b), "jx-dir", GINT_TO_POINTER(k == 0 ? -1 : 1));
        g_signal_connect(b, "clicked", G_CALLBACK(step_cb), outer);
        gtk_box_append(GTK_BOX(inner), b);
    }
    gtk_box_append(GTK_BOX(outer), inner);
    park(win, node, outer, x, y, w, h);
}

void jx_gtk_make_progress(int win, int node, int x, int y, int w, int h, int permille) {
    if (!can_make(win, node)) return;
    GtkWidget* p = gtk_progress_bar_new();
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(p), permille / 1000.0);
    for (GtkWidget* c = gtk_widget_get_first_child(p); c; c = gtk_widget_get_next_sibling(c)) {
        if (strcmp(gtk_widget_get_css_name(c), "trough") != 0) continue;
        gtk_widget_set_vexpand(c, TRUE);
        gtk_widget_set_valign(c, GTK_ALIGN_CENTER);
    }
    park(win, node, p, x, y, w, h);
}

void jx_gtk_make_popup(int win, int node, int x, int y, int w, int h) {
    if (!can_make(win, node)) return;
    GtkStringList* items = gtk_string_list_new(NULL);
    gPopupItems[jxg_index(win, node)] = items;
    /* The drop-down takes the list's reference. */
    GtkWidget* d = gtk_drop_down_new(G_LIST_MODEL(items), NULL);
    gtk_drop_down_set_selected(GTK_DROP_DOWN(d), GTK_INVALID_LIST_POSITION);
    g_signal_connect(d, "notify::selected", G_CALLBACK(dropdown_cb), NULL);
    park(win, node, d, x, y, w, h);
}

static GtkWidget* new_segment(GtkWidget* box, GtkWidget* first, int i) {
    GtkWidget* b = gtk_toggle_button_new_with_label("");
    g_object_set_data(G_OBJECT(b), "jx-seg", GINT_TO_POINTER(i));
    if (first) gtk_toggle_button_set_group(GTK_TOGGLE_BUTTON(b), GTK_TOGGLE_BUTTON(first));
    gtk_widget_set_hexpand(b, TRUE);
    gtk_widget_set_focus_on_click(b, FALSE);
    g_signal_connect(b, "toggled", G_CALLBACK(seg_cb), box);
    gtk_box_append(GTK_BOX(box), b);
    return b;
}

void jx_gtk_make_segmented(int win, int node, int x, int y, int w, int h, int count) {
    if (!can_make(win, node)) return;
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_add_css_class(box, "linked");
    GtkWidget* first = NULL;
    for (int i = 0; i < count; ++i) {
        GtkWidget* b = new_segment(box, first, i);
        if (!first) first = b;
    }
    park(win, node, box, x, y, w, h);
}

void jx_gtk_make_field(int win, int node, int x, int y, int w, int h, char* buf, int cap, int secure) {
    if (!can_make(win, node)) return;
    GtkWidget* e = secure ? gtk_password_entry_new() : gtk_entry_new();
    if (buf && buf[0]) {
        char* owned;
        entry_set_text_fresh(e, jx_gtk_utf8(buf, -1, &owned, NULL, NULL));
        free(owned);
    }
    gFieldBuf[jxg_index(win, node)] = buf;
    gFieldCap[jxg_index(win, node)] = cap;
    GtkEditable* inner = gtk_editable_get_delegate(GTK_EDITABLE(e));
    /* Tied to the entry's life: a paste the text part started may insert
     * after the entry is gone (its clipboard read holds the text part). */
    g_signal_connect_object(inner ? inner : GTK_EDITABLE(e), "insert-text", G_CALLBACK(entry_insert_cb), e, 0);
    g_signal_connect(e, "changed", G_CALLBACK(entry_cb), NULL);
    g_signal_connect(e, "activate", G_CALLBACK(entry_activate_cb), NULL);
    park(win, node, e, x, y, w, h);
}

/* ---- setters ------------------------------------------------------------------------ */
void jx_gtk_set_text(int win, int node, const char* text) {
    GtkWidget* c = jxg_control_at(win, node);
    if (!c || !text) return;
    const char* cur = NULL;
    if (GTK_IS_CHECK_BUTTON(c)) cur = gtk_check_button_get_label(GTK_CHECK_BUTTON(c));
    else if (GTK_IS_BUTTON(c)) cur = gtk_button_get_label(GTK_BUTTON(c));
    else if (GTK_IS_LABEL(c)) cur = gtk_label_get_text(GTK_LABEL(c));
    else return;
    char* owned;
    text = jx_gtk_utf8(text, -1, &owned, NULL, NULL);
    if (!cur || strcmp(cur, text) != 0) {
        if (GTK_IS_CHECK_BUTTON(c)) gtk_check_button_set_label(GTK_CHECK_BUTTON(c), text);
        else if (GTK_IS_BUTTON(c)) gtk_button_set_label(GTK_BUTTON(c), text);
        else gtk_label_set_text(GTK_LABEL(c), text);
    }
    free(owned);
}

void jx_gtk_set_align(int win, int node, int align) {
    GtkWidget* c = jxg_control_at(win, node);
    if (!c) return;
    const float a = align == 1 ? 1.0f : align == 2 ? 0.5f : 0.0f;
    if (GTK_IS_LABEL(c)) gtk_label_set_xalign(GTK_LABEL(c), a);
    else if (GTK_IS_ENTRY(c)) gtk_entry_set_alignment(GTK_ENTRY(c), a);
}

void jx_gtk_set_check(int win, int node, int on) {
    GtkWidget* c = jxg_control_at(win, node);
    if (!c || !GTK_IS_CHECK_BUTTON(c)) return;
    ++gValueMute;
    if (gtk_check_button_get_active(GTK_CHECK_BUTTON(c)) != (on != 0))
        gtk_check_button_set_active(GTK_CHECK_BUTTON(c), on != 0);
    --gValueMute;
}

void jx_gtk_set_slider_value(int win, int node, int value) {
    GtkWidget* c = jxg_control_at(win, node);
    if (!c || !GTK_IS_SCALE(c)) return;
    if (rounded(gtk_range_get_value(GTK_RANGE(c))) == value) return;
    ++gValueMute;
    gtk_range_set_value(GTK_RANGE(c), value);
    --gValueMute;
}

static JxgStep* step_of(int win, int node) {
    GtkWidget* c = jxg_control_at(win, node);
    return c ? g_object_get_data(G_OBJECT(c), "jx-step") : NULL;
}

void jx_gtk_set_stepper_value(int win, int node, int value) {
    JxgStep* st = step_of(win, node);
    if (st) st->value = value;
}

void jx_gtk_set_progress(int win, int node, int permille) {
    GtkWidget* c = jxg_control_at(win, node);
    if (c && GTK_IS_PROGRESS_BAR(c)) gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(c), permille / 1000.0);
}

static GtkStringList* items_of(int win, int node) {
    GtkWidget* c = jxg_control_at(win, node);
    return c && GTK_IS_DROP_DOWN(c) ? gPopupItems[jxg_index(win, node)] : NULL;
}

/* Muted: the drop-down selects a first item of its own accord, which is no
 * choice of the user's. */
void jx_gtk_popup_add_item(int win, int node, const char* title) {
    GtkStringList* items = items_of(win, node);
    if (!items) return;
    char* owned;
    ++gValueMute;
    gtk_string_list_append(items, jx_gtk_utf8(title ? title : "", -1, &owned, NULL, NULL));
    --gValueMute;
    free(owned);
}

void jx_gtk_popup_select(int win, int node, int index) {
    GtkWidget* c = jxg_control_at(win, node);
    if (!c || !GTK_IS_DROP_DOWN(c)) return;
    /* No selection shows as none, not as the first item. */
    const guint want = index < 0 ? GTK_INVALID_LIST_POSITION : (guint)index;
    if (gtk_drop_down_get_selected(GTK_DROP_DOWN(c)) == want) return;
    ++gValueMute;
    gtk_drop_down_set_selected(GTK_DROP_DOWN(c), want);
    --gValueMute;
}

static GtkWidget* segment_at(int win, int node, int i) {
    GtkWidget* c = jxg_control_at(win, node);
    if (!c || !GTK_IS_BOX(c)) return NULL;
    GtkWidget* b = gtk_widget_get_first_child(c);
    for (int k = i < 0 ? 0 : i; b && k > 0; --k) b = gtk_widget_get_next_sibling(b);
    return b && GTK_IS_TOGGLE_BUTTON(b) ? b : NULL;
}

void jx_gtk_seg_set_label(int win, int node, int i, const char* label) {
    GtkWidget* b = segment_at(win, node, i);
    if (!b || !label) return;
    char* owned;
    label = jx_gtk_utf8(label, -1, &owned, NULL, NULL);
    const char* cur = gtk_button_get_label(GTK_BUTTON(b));
    if (!cur || strcmp(cur, label) != 0) gtk_button_set_label(GTK_BUTTON(b), label);
    free(owned);
}

void jx_gtk_seg_select(int win, int node, int i) {
    GtkWidget* b = segment_at(win, node, i);
    ++gSegMute;
    if (b) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(b), TRUE);
    --gSegMute;
}

/* ---- refreshing items and ranges ---------------------------------------------------------- */
/* Item i of a pop-up becomes title: replaced when it differs, appended when
 * i is the item count. Muted: a change of the items may move the selection. */
void jx_gtk_popup_set_item(int win, int node, int i, const char* title) {
    GtkStringList* items = items_of(win, node);
    if (!items || i < 0) return;
    const guint n = g_list_model_get_n_items(G_LIST_MODEL(items));
    if ((guint)i > n) return;
    char* owned;
    const char* t = jx_gtk_utf8(title ? title : "", -1, &owned, NULL, NULL);
    ++gValueMute;
    if ((guint)i == n) {
        gtk_string_list_append(items, t);
    } else {
        const char* cur = gtk_string_list_get_string(items, (guint)i);
        if (!cur || strcmp(cur, t) != 0) {
            const char* one[2] = {t, NULL};
            gtk_string_list_splice(items, (guint)i, 1, one);
        }
    }
    --gValueMute;
    free(owned);
}

/* Drops the items from index n on. */
void jx_gtk_popup_truncate(int win, int node, int n) {
    GtkStringList* items = items_of(win, node);
    if (!items || n < 0) return;
    const guint have = g_list_model_get_n_items(G_LIST_MODEL(items));
    if ((guint)n >= have) return;
    ++gValueMute;
    gtk_string_list_splice(items, (guint)n, have - (guint)n, NULL);
    --gValueMute;
}

int jx_gtk_popup_item_count(int win, int node) {
    GtkStringList* items = items_of(win, node);
    return items ? (int)g_list_model_get_n_items(G_LIST_MODEL(items)) : -1;
}

void jx_gtk_set_slider_range(int win, int node, int min, int max) {
    GtkWidget* c = jxg_control_at(win, node);
    if (!c || !GTK_IS_SCALE(c)) return;
    GtkAdjustment* a = gtk_range_get_adjustment(GTK_RANGE(c));
    const double hi = max > min ? max : min + 1;
    if (gtk_adjustment_get_lower(a) == min && gtk_adjustment_get_upper(a) == hi) return;
    ++gValueMute;
    gtk_range_set_range(GTK_RANGE(c), min, hi);
    --gValueMute;
}

void jx_gtk_set_stepper_range(int win, int node, int min, int max, int step, int wraps) {
    JxgStep* st = step_of(win, node);
    if (!st) return;
    st->min = min;
    st->max = max;
    st->step = step < 1 ? 1 : step;
    st->wraps = wraps != 0;
}

/* The segmented control gets exactly count segments. */
void jx_gtk_seg_set_count(int win, int node, int count) {
    GtkWidget* box = jxg_control_at(win, node);
    if (!box || !GTK_IS_BOX(box) || count < 0) return;
    int have = 0;
    GtkWidget* first = gtk_widget_get_first_child(box);
    for (GtkWidget* b = first; b; b = gtk_widget_get_next_sibling(b)) ++have;
    ++gSegMute;
    while (have < count) {
        GtkWidget* b = new_segment(box, first, have++);
        if (!first) first = b;
    }
    while (have > count) {
        gtk_box_remove(GTK_BOX(box), gtk_widget_get_last_child(box));
        --have;
    }
    --gSegMute;
}

int jx_gtk_seg_count(int win, int node) {
    GtkWidget* box = jxg_control_at(win, node);
    if (!box || !GTK_IS_BOX(box) || g_object_get_data(G_OBJECT(box), "jx-step")) return -1;
    int n = 0;
    for (GtkWidget* b = gtk_widget_get_first_child(box); b; b = gtk_widget_get_next_sibling(b)) ++n;
    return n;
}

/* ---- fields ------------------------------------------------------------------------------- */
/* Shows the field buffer's text when the entry shows something else (the
 * program changed it). Muted: it is no user change and is not copied back. */
void jx_gtk_update_field(int win, int node) {
    GtkWidget* c = jxg_control_at(win, node);
    if (!c || !GTK_IS_EDITABLE(c)) return;
    if (!gFieldBuf[jxg_index(win, node)]) return;
    char* owned;
    const char* buf = jx_gtk_utf8(gFieldBuf[jxg_index(win, node)], -1, &owned, NULL, NULL);
    const char* cur = gtk_editable_get_text(GTK_EDITABLE(c));
    if (!cur || strcmp(cur, buf) != 0) {
        ++gFieldMute;
        jxg_type_over_forget();  /* the program's new text, its caret at the end */
        entry_set_text_fresh(c, buf);
        gtk_editable_set_position(GTK_EDITABLE(c), -1);
        --gFieldMute;
    }
    free(owned);
}

/* The grey hint an empty entry shows; null or "" shows none. */
void jx_gtk_set_placeholder(int win, int node, const char* text) {
    GtkWidget* c = jxg_control_at(win, node);
    if (!c || !GTK_IS_EDITABLE(c)) return;
    const char* want = text && text[0] ? text : NULL;
    char* cur = NULL;
    g_object_get(c, "placeholder-text", &cur, NULL);
    const int same = (!cur && !want) || (cur && want && strcmp(cur, want) == 0);
    g_free(cur);
    if (same) return;
    char* valid = want ? g_utf8_make_valid(want, -1) : NULL;
    g_object_set(c, "placeholder-text", valid, NULL);
    g_free(valid);
}

int jx_gtk_test_placeholder(int win, int node, char* buf, int cap) {
    if (buf && cap > 0) buf[0] = 0;
    GtkWidget* c = jxg_control_at(win, node);
    if (!c || !GTK_IS_EDITABLE(c)) return 0;
    char* cur = NULL;
    g_object_get(c, "placeholder-text", &cur, NULL);
    if (buf && cap > 0) g_strlcpy(buf, cur ? cur : "", (gsize)cap);
    const int has = cur && cur[0];
    g_free(cur);
    return has;
}

/* Gives the control the keyboard focus (a field when it becomes first
 * responder); focus 0 hands the focus back to the window's content. A
 * control holding the focus keeps it where it is inside (the row or the
 * caret a click just chose). Muted: the toolkit asked for the move. */
void jx_gtk_focus_control(int win, int node, int focus) {
    if (!jxg_handle_ok(win) || !gWin[win]) return;
    GtkWidget* c = jxg_control_at(win, node);
    GtkWidget* f = gtk_root_get_focus(GTK_ROOT(gWin[win]));
    const int inside = c && f && (f == c || gtk_widget_is_ancestor(f, c));
    ++gFocusMute;
    if (focus && c && gtk_widget_get_visible(c) && !inside) {
        /* A text view or list inside its scrolled window takes the focus
         * itself: on the scrolled window, keys (Tab as text, the arrows)
         * would not reach it. */
        GtkWidget* inner = GTK_IS_SCROLLED_WINDOW(c) ? gtk_scrolled_window_get_child(GTK_SCROLLED_WINDOW(c)) : NULL;
        if (GTK_IS_VIEWPORT(inner)) inner = gtk_viewport_get_child(GTK_VIEWPORT(inner));
        if (!inner || !gtk_widget_grab_focus(inner)) gtk_widget_grab_focus(c);
        jxg_type_over(c);
    } else if (!focus && inside) {
        jxg_type_over_forget();
        gtk_widget_grab_focus(gArea[win]);
    }
    --gFocusMute;
}

int jx_gtk_is_push_button(int win, int node) {
    GtkWidget* c = jxg_control_at(win, node);
    return c && GTK_IS_BUTTON(c) ? 1 : 0;
}

/* ---- shield ---------------------------------------------------------------------------------- */
void jx_gtk_make_shield(int win, int x, int y, int w, int h, int hidden) {
    if (!jxg_handle_ok(win) || !gWin[win] || !gFix[win]) return;
    if (!gShieldW[win]) {
        gShieldW[win] = gtk_drawing_area_new();
        gtk_fixed_put(GTK_FIXED(gFix[win]), gShieldW[win], x, y);
    } else {
        gtk_fixed_move(GTK_FIXED(gFix[win]), gShieldW[win], x, y);
    }
    gtk_widget_set_size_request(gShieldW[win], w > 0 ? w : 0, h > 0 ? h : 0);
    gtk_widget_set_visible(gShieldW[win], !hidden);
}

void jx_gtk_raise_shield(int win) {
    if (!jxg_handle_ok(win) || !gShieldW[win] || !gFix[win]) return;
    GtkWidget* last = gtk_widget_get_last_child(gFix[win]);
    if (last && last != gShieldW[win]) gtk_widget_insert_after(gShieldW[win], gFix[win], last);
}

int jx_gtk_has_shield(int win) { return jxg_handle_ok(win) && gShieldW[win] != NULL; }

int jx_gtk_shield_on_top(int win) {
    return jxg_handle_ok(win) && gShieldW[win] && gFix[win] && gtk_widget_get_last_child(gFix[win]) == gShieldW[win];
}

/* ---- test entries ---------------------------------------------------------------------------- */
int jx_gtk_test_toggle(int win, int node) {
    GtkWidget* c = jxg_control_at(win, node);
    if (!c || !GTK_IS_CHECK_BUTTON(c)) return 0;
    int r = 4 + (gtk_check_button_get_active(GTK_CHECK_BUTTON(c)) ? 1 : 0);
    for (GtkWidget* k = gtk_widget_get_first_child(c); k; k = gtk_widget_get_next_sibling(k))
        if (strcmp(gtk_widget_get_css_name(k), "radio") == 0) r += 2;
    return r;
}

int jx_gtk_test_sensitive(int win, int node) {
    GtkWidget* c = jxg_control_at(win, node);
    return c ? (gtk_widget_get_sensitive(c) ? 1 : 0) : -1;
}

int jx_gtk_test_visible(int win, int node) {
    GtkWidget* c = jxg_control_at(win, node);
    return c ? (gtk_widget_get_visible(c) ? 1 : 0) : -1;
}

void jx_gtk_test_activate_toggle(int win, int node) {
    GtkWidget* c = jxg_control_at(win, node);
    if (c && GTK_IS_CHECK_BUTTON(c)) gtk_check_button_set_active(GTK_CHECK_BUTTON(c), TRUE);
}

void jx_gtk_test_seg_click(int win, int node, int i) {
    GtkWidget* b = segment_at(win, node, i);
    if (b) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(b), TRUE);
}

void jx_gtk_test_step_click(int win, int node, int dir) {
    GtkWidget* c = jxg_control_at(win, node);
    if (!c || !g_object_get_data(G_OBJECT(c), "jx-step")) return;
    GtkWidget* inner = gtk_widget_get_first_child(c);
    GtkWidget* b = inner ? gtk_widget_get_first_child(inner) : NULL;
    if (b && dir > 0) b = gtk_widget_get_next_sibling(b);
    if (b) g_signal_emit_by_name(b, "clicked");
}

void jx_gtk_test_set_slider(int win, int node, int value) {
    GtkWidget* c = jxg_control_at(win, node);
    if (c && GTK_IS_SCALE(c)) gtk_range_set_value(GTK_RANGE(c), value);
}

void jx_gtk_test_popup_choose(int win, int node, int index) {
    GtkWidget* c = jxg_control_at(win, node);
    if (c && GTK_IS_DROP_DOWN(c)) gtk_drop_down_set_selected(GTK_DROP_DOWN(c), (guint)index);
}

/* The text an entry shows, copied like jx_gtk_test_control_text; 0 for other controls. */
int jx_gtk_test_entry_text(int win, int node, char* buf, int cap) {
    if (buf && cap > 0) buf[0] = 0;
    GtkWidget* c = jxg_control_at(win, node);
    if (!c || !GTK_IS_EDITABLE(c)) return 0;
    if (buf && cap > 0) g_strlcpy(buf, gtk_editable_get_text(GTK_EDITABLE(c)), (gsize)cap);
    return 1;
}

/* What becomes of one field's entry, watched from outside it: whether it is
 * gone (finalized), and how many insertions its text part was asked for,
 * counted by a handler that holds nothing of the entry's, so insertions after
 * the entry is gone count too. */
static int gWatchGone, gWatchInserts;
static void watch_gone_cb(gpointer unused, GObject* gone) {
    (void)unused;
    (void)gone;
    gWatchGone = 1;
}
static void watch_insert_cb(GtkEditable* d, const char* text, int length, int* position, gpointer unused) {
    (void)d, (void)text, (void)length, (void)position, (void)unused;
    ++gWatchInserts;
}
int jx_gtk_test_watch_field(int win, int node) {
    GtkWidget* c = jxg_control_at(win, node);
    if (!c || !(GTK_IS_ENTRY(c) || GTK_IS_PASSWORD_ENTRY(c))) return 0;
    gWatchGone = 0;
    gWatchInserts = 0;
    g_object_weak_ref(G_OBJECT(c), watch_gone_cb, NULL);
    GtkEditable* inner = gtk_editable_get_delegate(GTK_EDITABLE(c));
    g_signal_connect(inner ? inner : GTK_EDITABLE(c), "insert-text", G_CALLBACK(watch_insert_cb), NULL);
    return 1;
}
void jx_gtk_test_field_watched(int* gone, int* inserts) {
    if (gone) *gone = gWatchGone;
    if (inserts) *inserts = gWatchInserts;
}

/* GLib's own complaints about the objects it is handed (a cast of a freed
 * object, a call on one that is no object any more), counted from the watch's
 * start, with the first one's text; still printed as before. Memory freed
 * inside GLib is no instrumented read, so these are how such a use shows. */
static int gObjectFaults;
static char gObjectFault[256];
static void object_fault_cb(const char* domain, GLogLevelFlags level, const char* message, gpointer unused) {
    if (gObjectFaults++ == 0) g_strlcpy(gObjectFault, message ? message : "", sizeof gObjectFault);
    g_log_default_handler(domain, level, message, unused);
}
void jx_gtk_test_watch_object_faults(void) {
    static int installed;
    if (!installed) {
        installed = 1;
        const GLogLevelFlags levels = G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL;
        g_log_set_handler("GLib-GObject", levels, object_fault_cb, NULL);
        g_log_set_handler("GLib", levels, object_fault_cb, NULL);
    }
    gObjectFaults = 0;
    gObjectFault[0] = 0;
}
int jx_gtk_test_object_faults(char* buf, int cap) {
    if (buf && cap > 0) g_strlcpy(buf, gObjectFault, (gsize)cap);
    return gObjectFaults;
}

/* 1 when the display's clipboard (primary: the primary selection) is another
 * program's and offers text. */
int jx_gtk_test_clipboard_offers_text(int primary) {
    GdkDisplay* d = gdk_display_get_default();
    if (!d) return 0;
    GdkClipboard* cb = primary ? gdk_display_get_primary_clipboard(d) : gdk_display_get_clipboard(d);
    return !gdk_clipboard_is_local(cb) && gdk_content_formats_contain_gtype(gdk_clipboard_get_formats(cb), G_TYPE_STRING);
}

/* 1 while the drop-down's list is shown, 0 while not, -1 without a drop-down. */
int jx_gtk_test_popup_open(int win, int node) {
    GtkWidget* c = jxg_control_at(win, node);
    if (!c || !GTK_IS_DROP_DOWN(c)) return -1;
    for (GtkWidget* k = gtk_widget_get_first_child(c); k; k = gtk_widget_get_next_sibling(k))
        if (GTK_IS_POPOVER(k) && gtk_widget_get_mapped(k)) return 1;
    return 0;
}

/* Replaces an entry's text as the user's typing would: the change is reported. */
void jx_gtk_test_type_text(int win, int node, const char* text) {
    GtkWidget* c = jxg_control_at(win, node);
    if (c && GTK_IS_EDITABLE(c)) gtk_editable_set_text(GTK_EDITABLE(c), text ? text : "");
}

int jx_gtk_test_native_value(int win, int node) {
    GtkWidget* c = jxg_control_at(win, node);
    if (!c) return -9999;
    if (GTK_IS_CHECK_BUTTON(c)) return gtk_check_button_get_active(GTK_CHECK_BUTTON(c)) ? 1 : 0;
    JxgStep* st = g_object_get_data(G_OBJECT(c), "jx-step");
    if (st) return st->value;
    if (GTK_IS_SCALE(c)) return rounded(gtk_range_get_value(GTK_RANGE(c)));
    if (GTK_IS_PROGRESS_BAR(c)) return rounded(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(c)) * 1000.0);
    if (GTK_IS_DROP_DOWN(c)) {
        const guint sel = gtk_drop_down_get_selected(GTK_DROP_DOWN(c));
        return sel == GTK_INVALID_LIST_POSITION ? -1 : (int)sel;
    }
    return -9999;
}

int jx_gtk_test_control_text(int win, int node, char* buf, int cap) {
    if (buf && cap > 0) buf[0] = 0;
    GtkWidget* c = jxg_control_at(win, node);
    if (!c) return 0;
    const char* t = NULL;
    if (GTK_IS_CHECK_BUTTON(c)) t = gtk_check_button_get_label(GTK_CHECK_BUTTON(c));
    else if (GTK_IS_BUTTON(c)) t = gtk_button_get_label(GTK_BUTTON(c));
    else if (GTK_IS_LABEL(c)) t = gtk_label_get_text(GTK_LABEL(c));
    else return 0;
    if (!t) return 0;
    if (buf && cap > 0) g_strlcpy(buf, t, (gsize)cap);
    return 1;
}

/* The text an entry shows, or a pop-up's item i (i >= 0) or a segment's
 * label (i >= 0); false for other widgets. */
int jx_gtk_test_item_text(int win, int node, int i, char* buf, int cap) {
    if (buf && cap > 0) buf[0] = 0;
    GtkWidget* c = jxg_control_at(win, node);
    const char* t = NULL;
    if (!c) return 0;
    if (GTK_IS_EDITABLE(c)) {
        t = gtk_editable_get_text(GTK_EDITABLE(c));
    } else if (GTK_IS_DROP_DOWN(c)) {
        GtkStringList* items = gPopupItems[jxg_index(win, node)];
        if (!items || i < 0 || (guint)i >= g_list_model_get_n_items(G_LIST_MODEL(items))) return 0;
        t = gtk_string_list_get_string(items, (guint)i);
    } else if (segment_at(win, node, i)) {
        t = gtk_button_get_label(GTK_BUTTON(segment_at(win, node, i)));
    }
    if (!t) return 0;
    if (buf && cap > 0) g_strlcpy(buf, t, (gsize)cap);
    return 1;
}

int jx_gtk_test_range(int win, int node, int* min, int* max) {
    GtkWidget* c = jxg_control_at(win, node);
    if (!c) return 0;
    JxgStep* st = g_object_get_data(G_OBJECT(c), "jx-step");
    if (st) {
        if (min) *min = st->min;
        if (max) *max = st->max;
        return 1;
    }
    if (!GTK_IS_SCALE(c)) return 0;
    GtkAdjustment* a = gtk_range_get_adjustment(GTK_RANGE(c));
    if (min) *min = (int)gtk_adjustment_get_lower(a);
    if (max) *max = (int)gtk_adjustment_get_upper(a);
    return 1;
}

int jx_gtk_get_check(int win, int node) {
    GtkWidget* c = jxg_control_at(win, node);
    if (!c || !GTK_IS_CHECK_BUTTON(c)) return -1;
    return gtk_check_button_get_active(GTK_CHECK_BUTTON(c)) ? 1 : 0;
}

int jx_gtk_get_align(int win, int node) {
    GtkWidget* c = jxg_control_at(win, node);
    float a;
    if (!c) return -1;
    if (GTK_IS_LABEL(c)) a = gtk_label_get_xalign(GTK_LABEL(c));
    else if (GTK_IS_ENTRY(c)) a = gtk_entry_get_alignment(GTK_ENTRY(c));
    else return -1;
    if (a < 0) return -1;
    return a > 0.75f ? 1 : a > 0.25f ? 2 : 0;
}

int jx_gtk_test_has_focus(int win, int node) {
    GtkWidget* c = node < 0 && jxg_handle_ok(win) && gWin[win] ? gArea[win] : jxg_control_at(win, node);
    if (!c) return 0;
    GtkWidget* f = gtk_root_get_focus(GTK_ROOT(gWin[win]));
    return f && (f == c || gtk_widget_is_ancestor(f, c));
}

/* ---- forgetting a window ------------------------------------------------------------------------ */
void jxg_controls_forget(int win) {
    for (int node = 0; node < JXG_MAX_NODE; ++node) {
        const int i = jxg_index(win, node);
        gCtl[i] = NULL;
        gFieldBuf[i] = NULL;
        gFieldCap[i] = 0;
        gPopupItems[i] = NULL;
    }
    gShieldW[win] = NULL;
}
