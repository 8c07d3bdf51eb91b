/* Tables and outlines: GTK column views in scrolled windows whose rows, cells,
 * columns, tree and selection mode come from the toolkit through the table
 * and outline hooks. The user's selections and expansions go back through
 * them; changes the bridge makes itself are muted and never reported.
 *
 * Sections: helpers · tables · outlines · selection · row drags and drops ·
 * hit test · test entries. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "jx_gtk_private.h"

static int gTblMute;

/* ---- helpers ---------------------------------------------------------------------------------- */
/* The column view of a table or outline control, or null. */
static GtkColumnView* view_at(int win, int node) {
    GtkWidget* c = jxg_control_at(win, node);
    GtkWidget* v = c ? g_object_get_data(G_OBJECT(c), "jx-view") : NULL;
    return v && GTK_IS_COLUMN_VIEW(v) ? GTK_COLUMN_VIEW(v) : NULL;
}

static void* peer_of(GtkColumnView* v) { return v ? g_object_get_data(G_OBJECT(v), "jx-peer") : NULL; }

static GtkColumnView* cell_view(GtkWidget* cell) {
    GtkWidget* v = cell ? g_object_get_data(G_OBJECT(cell), "jx-cv") : NULL;
    return v && GTK_IS_COLUMN_VIEW(v) ? GTK_COLUMN_VIEW(v) : NULL;
}

/* Marks a cell widget of factory f with its column view, list item and
 * column, which drags, drops and the test entries read back. */
static void tag_cell(GtkWidget* w, GtkSignalListItemFactory* f, GtkListItem* li, gpointer col) {
    g_object_set_data(G_OBJECT(w), "jx-cv", g_object_get_data(G_OBJECT(f), "jx-view"));
    g_object_set_data(G_OBJECT(w), "jx-li", li);
    g_object_set_data(G_OBJECT(w), "jx-col", col);
#if !GTK_CHECK_VERSION(4, 12, 0)
    /* Before 4.12 a column view's cell selects its row on a click as the row
     * itself does, so a Ctrl+click toggled the row twice: added, then taken
     * away again. The row alone selects. */
    gtk_list_item_set_selectable(li, FALSE);
#endif
}

/* A cell, an outline row or a column title shows one row of text, and no row
 * is wider than a window (32,767 pixels): the label is handed at most this
 * many characters of the text, its start. Pango lays a label's whole text
 * out to measure and ellipsize it, several times a frame; a text of millions
 * of characters stalls painting for seconds and runs past the widths Pango
 * can hold, and the row then shows nothing. */
#define JXG_SHOWN_CHARS 8192

/* The bytes of text's first `chars` characters, never ending inside one (a
 * bad sequence counts as the one character its repair makes); *more says
 * whether the text goes on. */
static size_t shown_bytes(const char* text, size_t chars, int* more) {
    const unsigned char* p = (const unsigned char*)text;
    size_t at = 0;
    for (size_t n = 0; p[at] && n < chars; ++n) {
        const unsigned c = p[at];
        int follow = (c >= 0xC2 && c <= 0xDF) ? 1 : (c >= 0xE0 && c <= 0xEF) ? 2 : (c >= 0xF0 && c <= 0xF4) ? 3 : 0;
        ++at;
        while (follow-- > 0 && (p[at] & 0xC0) == 0x80) ++at;
    }
    *more = p[at] != 0;
    return at;
}

/* What a label of a table shows for text: its start, as far as one row can
 * show, repaired to UTF-8, with an ellipsis when the text goes on (Pango
 * ellipsizes again where the column ends). The text itself is never kept.
 * Released with g_free. */
static char* shown_text(const char* text) {
    int more = 0;
    const size_t n = text ? shown_bytes(text, JXG_SHOWN_CHARS, &more) : 0;
    char* start = jxg_utf8_dup(text ? text : "", (gssize)n);
    if (!more) return start;
    char* cut = g_strconcat(start, "\xE2\x80\xA6", NULL);
    g_free(start);
    return cut;
}

static void show_in_label(GtkWidget* label, const char* text) {
    char* shown = shown_text(text);
    gtk_label_set_text(GTK_LABEL(label), shown);
    g_free(shown);
}

static GtkWidget* new_cell_label(void) {
    GtkWidget* l = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(l), 0.0f);
    gtk_label_set_ellipsize(GTK_LABEL(l), PANGO_ELLIPSIZE_END);
    return l;
}

/* ---- a dragged row ---------------------------------------------------------------------------- */
/* The row's text travels between programs of ours as JXG_ROW_MIME, read
 * from the drag's stream and written to it asynchronously, so a long one
 * never holds either main loop. */
static void row_written(GObject* out, GAsyncResult* res, gpointer ser) {
    GError* err = NULL;
    if (g_output_stream_write_all_finish(G_OUTPUT_STREAM(out), res, NULL, &err))
        gdk_content_serializer_return_success(ser);
    else gdk_content_serializer_return_error(ser, err);
}

static void row_serialize(GdkContentSerializer* ser) {
    const char* text = g_value_get_boxed(gdk_content_serializer_get_value(ser));
    if (!text) text = "";
    g_output_stream_write_all_async(gdk_content_serializer_get_output_stream(ser), text, strlen(text),
                                    gdk_content_serializer_get_priority(ser),
                                    gdk_content_serializer_get_cancellable(ser), row_written, ser);
}

static void row_read(GObject* mem, GAsyncResult* res, gpointer de) {
    GError* err = NULL;
    if (g_output_stream_splice_finish(G_OUTPUT_STREAM(mem), res, &err) < 0) {
        gdk_content_deserializer_return_error(de, err);
        return;
    }
    /* A string ends at its first NUL, as the sender's did. */
    const char* got = g_memory_output_stream_get_data(G_MEMORY_OUTPUT_STREAM(mem));
    const gsize n = g_memory_output_stream_get_data_size(G_MEMORY_OUTPUT_STREAM(mem));
    char* text = g_strndup(got ? got : "", n);
    if (!g_utf8_validate(text, -1, NULL)) {
        g_free(text);
        gdk_content_deserializer_return_error(
            de, g_error_new_literal(G_IO_ERROR, G_IO_ERROR_INVALID_DATA, "the row's text is not UTF-8"));
        return;
    }
    g_value_take_boxed(gdk_content_deserializer_get_value(de), text);
    gdk_content_deserializer_return_success(de);
}

static void row_deserialize(GdkContentDeserializer* de) {
    GOutputStream* mem = g_memory_output_stream_new_resizable();
    g_output_stream_splice_async(mem, gdk_content_deserializer_get_input_stream(de),
                                 G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE | G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET,
                                 gdk_content_deserializer_get_priority(de),
                                 gdk_content_deserializer_get_cancellable(de), row_read, de);
    g_object_unref(mem); /* the splice holds it until row_read */
}

GType jxg_row_get_type(void) {
    static gsize type = 0;
    if (g_once_init_enter(&type)) {
        const GType t = g_boxed_type_register_static(g_intern_static_string("JxgRow"), (GBoxedCopyFunc)g_strdup,
                                                     (GBoxedFreeFunc)g_free);
        gdk_content_register_serializer(t, JXG_ROW_MIME, row_serialize, NULL, NULL);
        gdk_content_register_deserializer(JXG_ROW_MIME, t, row_deserialize, NULL, NULL);
        g_once_init_leave(&type, t);
    }
    return (GType)type;
}

const char* jxg_row_payload(const GValue* v) {
    return v && G_VALUE_HOLDS(v, JXG_TYPE_ROW) ? g_value_get_boxed(v) : NULL;
}

/* What a drag of a row offers: the row to a window or outline of ours, and
 * its text alone, as plain text, to a field or another program. The text is
 * written to another program asynchronously: GDK's own writer of a value
 * would hold the main loop until the other program had read it all. */
typedef struct {
    GdkContentProvider parent;
    char* text;
} JxgRowContent;
typedef struct {
    GdkContentProviderClass parent;
} JxgRowContentClass;
GType jxg_row_content_get_type(void);
G_DEFINE_TYPE(JxgRowContent, jxg_row_content, GDK_TYPE_CONTENT_PROVIDER)

static GdkContentFormats* row_content_formats(GdkContentProvider* cp) {
    (void)cp;
    GdkContentFormatsBuilder* b = gdk_content_formats_builder_new();
    gdk_content_formats_builder_add_gtype(b, JXG_TYPE_ROW);
    gdk_content_formats_builder_add_mime_type(b, JXG_ROW_MIME);
    gdk_content_formats_builder_add_gtype(b, G_TYPE_STRING);
    return gdk_content_formats_union_serialize_mime_types(gdk_content_formats_builder_free_to_formats(b));
}

static gboolean row_content_value(GdkContentProvider* cp, GValue* value, GError** error) {
    JxgRowContent* r = (JxgRowContent*)cp;
    if (G_VALUE_HOLDS(value, JXG_TYPE_ROW)) {
        g_value_set_boxed(value, r->text);
        return TRUE;
    }
    if (G_VALUE_HOLDS(value, G_TYPE_STRING)) {
        g_value_set_string(value, r->text);
        return TRUE;
    }
    return GDK_CONTENT_PROVIDER_CLASS(jxg_row_content_parent_class)->get_value(cp, value, error);
}

static void row_content_write(GdkContentProvider* cp, const char* mime, GOutputStream* stream, int priority,
                              GCancellable* cancel, GAsyncReadyCallback done, gpointer data) {
    JxgRowContent* r = (JxgRowContent*)cp;
    if (strcmp(mime, JXG_ROW_MIME) == 0) {
        GValue v = G_VALUE_INIT;
        g_value_init(&v, JXG_TYPE_ROW);
        g_value_set_boxed(&v, r->text);
        jxg_serve_value_async(cp, &v, mime, stream, priority, cancel, done, data);
        g_value_unset(&v);
        return;
    }
    jxg_serve_text_async(cp, g_strdup(r->text), mime, stream, priority, cancel, done, data);
}

static gboolean row_content_write_finish(GdkContentProvider* cp, GAsyncResult* res, GError** error) {
    (void)cp;
    return g_task_propagate_boolean(G_TASK(res), error);
}

static void row_content_finalize(GObject* o) {
    g_free(((JxgRowContent*)o)->text);
    G_OBJECT_CLASS(jxg_row_content_parent_class)->finalize(o);
}

static void jxg_row_content_class_init(JxgRowContentClass* c) {
    G_OBJECT_CLASS(c)->finalize = row_content_finalize;
    GdkContentProviderClass* cp = GDK_CONTENT_PROVIDER_CLASS(c);
    cp->ref_formats = row_content_formats;
    cp->get_value = row_content_value;
    cp->write_mime_type_async = row_content_write;
    cp->write_mime_type_finish = row_content_write_finish;
}

static void jxg_row_content_init(JxgRowContent* r) { (void)r; }

static GdkContentProvider* row_content(const char* text) {
    JxgRowContent* r = g_object_new(jxg_row_content_get_type(), NULL);
    r->text = g_strdup(text ? text : "");
    return GDK_CONTENT_PROVIDER(r);
}

/* A point of widget w in the window's content coordinates (unconverted when
 * the window has no container or the conversion fails). */
static void to_content(GtkWidget* w, int win, double x, double y, int* px, int* py) {
    double cx = x, cy = y;
    if (!jxg_handle_ok(win) || !gFix[win] || !gtk_widget_translate_coordinates(w, gFix[win], x, y, &cx, &cy)) {
        cx = x;
        cy = y;
    }
    *px = jxg_px(cx);
    *py = jxg_px(cy);
}

static void row_drag_begin(GtkDragSource* src, GdkDrag* drag, gpointer unused) {
    (void)drag;
    (void)unused;
    GtkWidget* w = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(src));
    GdkPaintable* icon = gtk_widget_paintable_new(w);
    gtk_drag_source_set_icon(src, icon, 0, 0);
    g_object_unref(icon);
}

/* Hides the header row of a view none of whose columns has a title. */
static void hide_untitled_header(GtkColumnView* view, void* peer, int count) {
    if (g_tbl_col_title)
        for (int i = 0; i < count; ++i) {
            const char* t = g_tbl_col_title(peer, i);
            if (t && *t) return;
        }
    for (GtkWidget* c = gtk_widget_get_first_child(GTK_WIDGET(view)); c; c = gtk_widget_get_next_sibling(c))
        if (strcmp(gtk_widget_get_css_name(c), "header") == 0) gtk_widget_set_visible(c, FALSE);
}

typedef void (*jxg_item_fn)(GtkSignalListItemFactory*, GtkListItem*, gpointer);

/* Adds count columns (at least minCount) whose factories run setup and bind. */
static void add_columns(GtkColumnView* view, void* peer, int minCount, int defWidth, jxg_item_fn setup,
                        jxg_item_fn bind) {
    int count = g_tbl_cols ? g_tbl_cols(peer) : 1;
    if (count < minCount) count = minCount;
    for (int i = 0; i < count; ++i) {
        GtkListItemFactory* f = gtk_signal_list_item_factory_new();
        g_object_set_data(G_OBJECT(f), "jx-view", view);
        g_signal_connect(f, "setup", G_CALLBACK(setup), GINT_TO_POINTER(i));
        g_signal_connect(f, "bind", G_CALLBACK(bind), GINT_TO_POINTER(i));
        g_autofree char* title = shown_text(g_tbl_col_title ? g_tbl_col_title(peer, i) : NULL);
        GtkColumnViewColumn* col = gtk_column_view_column_new(title ? title : "", f);
        const int w = g_tbl_col_width ? g_tbl_col_width(peer, i) : defWidth;
        if (w > 0) gtk_column_view_column_set_fixed_width(col, w);
        gtk_column_view_column_set_resizable(col, TRUE);
        if (i == count - 1) gtk_column_view_column_set_expand(col, TRUE);
        gtk_column_view_append_column(view, col);
        g_object_unref(col);
    }
    hide_untitled_header(view, peer, count);
}

/* A selection model over model (taken over): multiple or single with
 * automatic selection off and unselecting allowed. */
static GtkSelectionModel* new_selection(GListModel* model, int multi) {
    if (multi) return GTK_SELECTION_MODEL(gtk_multi_selection_new(model));
    GtkSingleSelection* s = gtk_single_selection_new(model);
    gtk_single_selection_set_autoselect(s, FALSE);
    gtk_single_selection_set_can_unselect(s, TRUE);
    return GTK_SELECTION_MODEL(s);
}

static int peer_multi(void* peer) { return g_tbl_multi && g_tbl_multi(peer) ? 1 : 0; }

static void sel_changed_cb(GtkSelectionModel* m, guint pos, guint n, gpointer view);
static void range_changed_cb(GtkAdjustment* adj, gpointer view);
static void offset_changed_cb(GtkAdjustment* adj, gpointer view);

/* Puts the view, in a scrolled window, on the window at the pair. */
static void place_view(int win, int node, GtkColumnView* view, int x, int y, int w, int h) {
    gtk_column_view_set_show_row_separators(view, FALSE);
    g_signal_connect(gtk_column_view_get_model(view), "selection-changed", G_CALLBACK(sel_changed_cb), view);
    GtkWidget* sw = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(sw), GTK_WIDGET(view));
    GtkAdjustment* adj = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(sw));
    g_signal_connect_object(adj, "changed", G_CALLBACK(range_changed_cb), view, 0);
    g_signal_connect_object(adj, "value-changed", G_CALLBACK(offset_changed_cb), view, 0);
    g_object_set_data(G_OBJECT(sw), "jx-view", view);
    g_object_set_data(G_OBJECT(sw), "jx-handle", GINT_TO_POINTER(win));
    g_object_set_data(G_OBJECT(sw), "jx-node", GINT_TO_POINTER(node));
    gtk_widget_set_size_request(sw, w > 0 ? w : 0, h > 0 ? h : 0);
    gtk_fixed_put(GTK_FIXED(gFix[win]), sw, x, y);
    gCtl[jxg_index(win, node)] = sw;
    jxg_repick_later(win);
}

static int can_make_view(int win, int node) {
    return jxg_pair_ok(win, node) && gWin[win] && gFix[win] && !gCtl[jxg_index(win, node)];
}

/* ---- selection modes ---------------------------------------------------------------------------- */
/* Gives the view a multiple (multi != 0) or single selection model over the
 * same rows when it has the other kind; the new model selects nothing. */
static void set_mode(GtkColumnView* v, int multi) {
    GtkSelectionModel* m = gtk_column_view_get_model(v);
    if (!m || (GTK_IS_MULTI_SELECTION(m) ? 1 : 0) == (multi ? 1 : 0)) return;
    GListModel* rows = GTK_IS_MULTI_SELECTION(m) ? gtk_multi_selection_get_model(GTK_MULTI_SELECTION(m))
                                                 : gtk_single_selection_get_model(GTK_SINGLE_SELECTION(m));
    GtkSelectionModel* sel = new_selection(G_LIST_MODEL(g_object_ref(rows)), multi);
    g_signal_connect(sel, "selection-changed", G_CALLBACK(sel_changed_cb), v);
    ++gTblMute;
    gtk_column_view_set_model(v, sel);
    --gTblMute;
    g_object_unref(sel);
}

/* ---- tables ------------------------------------------------------------------------------------- */
/* A table's rows as a list model that holds only their number: cells are
 * read by position when bound, so an item is made only when GTK asks for
 * one, and a reload costs the same for a million rows as for ten. */
#define JXG_TYPE_ROW_LIST (jxg_row_list_get_type())
G_DECLARE_FINAL_TYPE(JxgRowList, jxg_row_list, JXG, ROW_LIST, GObject)

struct _JxgRowList {
    GObject parent_instance;
    guint n;
    /* The row count the table answered for the frame `frame`: cells are
     * bound only below it, and it is asked once a frame. */
    guint live;
    gint64 frame;
    guint made;  /* items handed to GTK so far (a test entry reads it) */
};

static GType row_list_item_type(GListModel* m) {
    (void)m;
    return GTK_TYPE_STRING_OBJECT;
}
static guint row_list_n_items(GListModel* m) { return JXG_ROW_LIST(m)->n; }
static gpointer row_list_get_item(GListModel* m, guint i) {
    JxgRowList* l = JXG_ROW_LIST(m);
    if (i >= l->n) return NULL;
    ++l->made;
    return gtk_string_object_new("");
}
static void row_list_iface_init(GListModelInterface* iface) {
    iface->get_item_type = row_list_item_type;
    iface->get_n_items = row_list_n_items;
    iface->get_item = row_list_get_item;
}
G_DEFINE_TYPE_WITH_CODE(JxgRowList, jxg_row_list, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(G_TYPE_LIST_MODEL, row_list_iface_init))
static void jxg_row_list_class_init(JxgRowListClass* k) { (void)k; }
static void jxg_row_list_init(JxgRowList* l) {
    l->n = 0;
    l->live = 0;
    l->frame = -1;
}

static gint64 frame_of(GtkWidget* w) {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(w);
    return clock ? gdk_frame_clock_get_frame_counter(clock) : -1;
}

/* The table's row count, asked once a frame: the rows GTK binds in one frame
 * are checked against one answer, and none at or past it is asked for. */
static guint live_rows(GtkColumnView* v, JxgRowList* store, void* peer) {
    const gint64 frame = frame_of(GTK_WIDGET(v));
    if (frame < 0 || frame != store->frame) {
        const int n = g_tbl_rows && peer ? g_tbl_rows(peer) : 0;
        store->live = n > 0 ? (guint)n : 0;
        store->frame = frame;
    }
    return store->live;
}

/* What a drag of the row carries, asked of the table (a program may answer
 * another text than the row shows); NULL when the row is not dragged. */
static const char* tbl_drag_text(GtkColumnView* v, void* peer, int row) {
    return v && peer && g_tbl_drag_text ? g_tbl_drag_text(peer, row) : NULL;
}

static GdkContentProvider* tbl_drag_prepare(GtkDragSource* src, double x, double y, gpointer li) {
    (void)x;
    (void)y;
    GtkWidget* cell = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(src));
    GtkColumnView* v = cell_view(cell);
    const char* text = tbl_drag_text(v, peer_of(v), (int)gtk_list_item_get_position(GTK_LIST_ITEM(li)));
    return text ? row_content(text) : NULL;
}

static void tbl_setup(GtkSignalListItemFactory* f, GtkListItem* li, gpointer col) {
    GtkWidget* l = new_cell_label();
    tag_cell(l, f, li, col);
    GtkDragSource* src = gtk_drag_source_new();
    gtk_drag_source_set_actions(src, GDK_ACTION_COPY);
    g_signal_connect(src, "prepare", G_CALLBACK(tbl_drag_prepare), li);
    g_signal_connect(src, "drag-begin", G_CALLBACK(row_drag_begin), NULL);
    gtk_widget_add_controller(l, GTK_EVENT_CONTROLLER(src));
    gtk_list_item_set_child(li, l);
}

/* Shows the text of the cell of column col in the row li is bound to. */
static void fill_cell(GtkColumnView* v, GtkListItem* li, int col) {
    void* peer = peer_of(v);
    JxgRowList* store = v ? g_object_get_data(G_OBJECT(v), "jx-store") : NULL;
    const guint row = gtk_list_item_get_position(li);
    const int shown = peer && g_tbl_cell && store && row < live_rows(v, store, peer);
    const char* text = shown ? g_tbl_cell(peer, (int)row, col) : NULL;
    GtkWidget* l = gtk_list_item_get_child(li);
    if (l && GTK_IS_LABEL(l)) show_in_label(l, text);
}

static void tbl_bind(GtkSignalListItemFactory* f, GtkListItem* li, gpointer col) {
    fill_cell(g_object_get_data(G_OBJECT(f), "jx-view"), li, GPOINTER_TO_INT(col));
}

/* Fills every cell of v bound to a row again: those in sight and those GTK
 * keeps around them. */
static void refill_cells(GtkWidget* w, GtkColumnView* v) {
    if (g_object_get_data(G_OBJECT(w), "jx-cv") == v) {
        GtkListItem* li = g_object_get_data(G_OBJECT(w), "jx-li");
        if (li && gtk_list_item_get_item(li) && gtk_list_item_get_position(li) != GTK_INVALID_LIST_POSITION)
            fill_cell(v, li, GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "jx-col")));
        return;
    }
    for (GtkWidget* c = gtk_widget_get_first_child(w); c; c = gtk_widget_get_next_sibling(c)) refill_cells(c, v);
}

void jx_gtk_make_table(int win, int node, int x, int y, int w, int h, void* peer) {
    if (!can_make_view(win, node)) return;
    JxgRowList* store = g_object_new(JXG_TYPE_ROW_LIST, NULL);
    GtkSelectionModel* sel = new_selection(G_LIST_MODEL(store), peer_multi(peer));
    GtkColumnView* view = GTK_COLUMN_VIEW(gtk_column_view_new(sel));
    g_object_set_data(G_OBJECT(view), "jx-peer", peer);
    g_object_set_data(G_OBJECT(view), "jx-store", store);
    add_columns(view, peer, 0, 80, tbl_setup, tbl_bind);
    place_view(win, node, view, x, y, w, h);
    jx_gtk_table_reload(win, node);
}

void jx_gtk_table_reload(int win, int node) {
    GtkColumnView* v = view_at(win, node);
    if (!v) return;
    JxgRowList* store = g_object_get_data(G_OBJECT(v), "jx-store");
    if (!store || !JXG_IS_ROW_LIST(store)) return;
    void* peer = peer_of(v);
    const int n = g_tbl_rows ? g_tbl_rows(peer) : 0;
    const guint old = store->n, now = n > 0 ? (guint)n : 0;
    ++gTblMute;
    /* The rows are placeholders read by position, so the rows both counts
     * share stay: only the rows past the shorter count come or go. GTK keeps
     * the rows it follows (the first in sight, the focus, the selection), so
     * the view stays where the user left it, and nothing asks for every row
     * as a replacement of all of them would. The cells bound to rows are
     * filled again from the new data. */
    store->n = now;
    store->live = now;
    store->frame = frame_of(GTK_WIDGET(v));
    if (now < old) g_list_model_items_changed(G_LIST_MODEL(store), now, old - now, 0);
    else if (now > old) g_list_model_items_changed(G_LIST_MODEL(store), old, 0, now - old);
    refill_cells(GTK_WIDGET(v), v);
    --gTblMute;
}

/* ---- outlines ------------------------------------------------------------------------------------- */
static GListModel* ol_children_store(void* peer, void* item) {
    GListStore* s = g_list_store_new(G_TYPE_OBJECT);
    const int n = g_ol_children ? g_ol_children(peer, item) : 0;
    for (int i = 0; i < n; ++i) {
        GObject* o = g_object_new(G_TYPE_OBJECT, NULL);
        g_object_set_data(o, "jx-item", g_ol_child ? g_ol_child(peer, item, i) : NULL);
        g_list_store_append(s, o);
        g_object_unref(o);
    }
    return G_LIST_MODEL(s);
}

/* A row's children, listed at its first expansion and kept on the row's
 * object: expanding it again hands GTK the model it already holds, as a
 * GtkTreeListModel's own users do. A reload makes new objects, so the
 * children are listed afresh after it. */
static GListModel* ol_create(gpointer obj, gpointer peer) {
    GListModel* kept = g_object_get_data(G_OBJECT(obj), "jx-children");
    if (kept) return g_object_ref(kept);
    void* item = g_object_get_data(G_OBJECT(obj), "jx-item");
    if (!g_ol_expandable || !g_ol_expandable(peer, item)) return NULL;
    GListModel* kids = ol_children_store(peer, item);
    g_object_set_data_full(G_OBJECT(obj), "jx-children", g_object_ref(kids), g_object_unref);
    return kids;
}

static void* row_item(GtkTreeListRow* row) {
    GObject* o = gtk_tree_list_row_get_item(row);
    void* item = o ? g_object_get_data(o, "jx-item") : NULL;
    if (o) g_object_unref(o);
    return item;
}

static void watch_row(GtkTreeListRow* row, void* peer, GtkTreeListModel* tree);

/* Expands, muted, every row from position `from` on whose item the toolkit
 * shows expanded, while the rows lie deeper than `depth` (-1: all rows).
 * Rows an expansion inserts come later in the walk, so nested expansions are
 * restored to any depth. */
static void restore_expansions(GtkTreeListModel* tree, void* peer, guint from, int depth) {
    ++gTblMute;
    for (guint pos = from; pos < g_list_model_get_n_items(G_LIST_MODEL(tree)); ++pos) {
        GtkTreeListRow* row = gtk_tree_list_model_get_row(tree, pos);
        if (!row) continue;
        if ((int)gtk_tree_list_row_get_depth(row) <= depth) {
            g_object_unref(row);
            break;
        }
        void* item = row_item(row);
        watch_row(row, peer, tree);
        if (g_ol_is_expanded && g_ol_is_expanded(peer, item) && g_ol_expandable && g_ol_expandable(peer, item) &&
            !gtk_tree_list_row_get_expanded(row))
            gtk_tree_list_row_set_expanded(row, TRUE);
        g_object_unref(row);
    }
    --gTblMute;
}

/* The user expanded or collapsed a row. Descendants the toolkit still shows
 * expanded open with it, so both sides keep listing the same rows. */
static void ol_row_expanded(GtkTreeListRow* row, GParamSpec* ps, gpointer peer) {
    (void)ps;
    if (gTblMute || !g_ol_did_expand) return;
    /* A row that leaves the tree (its parent collapsed) notifies too, with
     * its item gone: that is no change of the user's. */
    void* item = row_item(row);
    if (!item) return;
    const int on = gtk_tree_list_row_get_expanded(row) ? 1 : 0;
    /* GTK also notifies when a leaf is asked to expand and stays as it was. */
    if (g_ol_is_expanded && (g_ol_is_expanded(peer, item) ? 1 : 0) == on) return;
    g_ol_did_expand(peer, item, on);
    GtkTreeListModel* tree = g_object_get_data(G_OBJECT(row), "jx-tree");
    if (on && tree) restore_expansions(tree, peer, gtk_tree_list_row_get_position(row) + 1,
                                       (int)gtk_tree_list_row_get_depth(row));
}

/* Rows of the tree whose expansion the user may change report it once they
 * have been shown; rows expanded by the bridge are watched from the start. */
static void watch_row(GtkTreeListRow* row, void* peer, GtkTreeListModel* tree) {
    if (g_object_get_data(G_OBJECT(row), "jx-watched")) return;
    g_object_set_data(G_OBJECT(row), "jx-tree", tree);
    g_object_set_data(G_OBJECT(row), "jx-watched", GINT_TO_POINTER(1));
    g_signal_connect(row, "notify::expanded", G_CALLBACK(ol_row_expanded), peer);
}

static GdkContentProvider* ol_drag_prepare(GtkDragSource* src, double x, double y, gpointer unused) {
    (void)unused;
    GtkWidget* cell = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(src));
    GtkColumnView* v = cell_view(cell);
    void* peer = peer_of(v);
    void* item = g_object_get_data(G_OBJECT(cell), "jx-olitem");
    if (!peer || !item || !g_ol_drag_text) return NULL;
    const char* text = g_ol_drag_text(peer, item, 0);
    if (!text) return NULL;
    const int win = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(v), "jx-handle"));
    char* copy = g_strdup(text);
    g_object_set_data_full(G_OBJECT(src), "jx-text", copy, g_free);
    if (g_item_hover) {
        int px, py;
        to_content(cell, win, x, y, &px, &py);
        g_item_hover(copy, win, px, py);
    }
    return row_content(copy);
}

static void ol_drag_end(GtkDragSource* src, GdkDrag* drag, gboolean del, gpointer unused) {
    (void)drag;
    (void)del;
    (void)unused;
    const char* text = g_object_get_data(G_OBJECT(src), "jx-text");
    GtkColumnView* v = cell_view(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(src)));
    if (text && v && g_item_hover)
        g_item_hover(text, GPOINTER_TO_INT(g_object_get_data(G_OBJECT(v), "jx-handle")), -1, -1);
}

static GdkDragAction ol_drop_motion(GtkDropTarget* t, double x, double y, gpointer unused) {
    (void)unused;
    const GValue* v = gtk_drop_target_get_value(t);
    if (!v) return GDK_ACTION_COPY;
    const char* text = jxg_row_payload(v);
    if (!text) return 0;
    GtkWidget* cell = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(t));
    GtkColumnView* cv = cell_view(cell);
    if (g_item_hover && cv) {
        const int win = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(cv), "jx-handle"));
        int px, py;
        to_content(cell, win, x, y, &px, &py);
        g_item_hover(text, win, px, py);
    }
    return GDK_ACTION_COPY;
}

static gboolean ol_drop(GtkDropTarget* t, const GValue* value, double x, double y, gpointer unused) {
    (void)unused;
    const char* text = jxg_row_payload(value);
    GtkWidget* cell = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(t));
    GtkColumnView* cv = cell_view(cell);
    if (!text || !g_item_drop || !cv) return FALSE;
    const int win = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(cv), "jx-handle"));
    int px, py;
    to_content(cell, win, x, y, &px, &py);
    char* copy = g_strdup(text);
    if (g_item_hover) g_item_hover(copy, win, -1, -1);
    g_item_drop(copy, win, px, py);
    g_free(copy);
    return TRUE;
}

static void ol_setup(GtkSignalListItemFactory* f, GtkListItem* li, gpointer col) {
    GtkWidget* l = new_cell_label();
    GtkWidget* cell = l;
    if (GPOINTER_TO_INT(col) == 0) {
        cell = gtk_tree_expander_new();
        gtk_tree_expander_set_child(GTK_TREE_EXPANDER(cell), l);
    }
    tag_cell(cell, f, li, col);
    GtkDragSource* src = gtk_drag_source_new();
    gtk_drag_source_set_actions(src, GDK_ACTION_COPY);
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(src), 0);
    g_signal_connect(src, "prepare", G_CALLBACK(ol_drag_prepare), NULL);
    g_signal_connect(src, "drag-begin", G_CALLBACK(row_drag_begin), NULL);
    g_signal_connect(src, "drag-end", G_CALLBACK(ol_drag_end), NULL);
    gtk_widget_add_controller(cell, GTK_EVENT_CONTROLLER(src));
    GtkDropTarget* drop = gtk_drop_target_new(JXG_TYPE_ROW, GDK_ACTION_COPY);
    gtk_drop_target_set_preload(drop, TRUE);
    g_signal_connect(drop, "enter", G_CALLBACK(ol_drop_motion), NULL);
    g_signal_connect(drop, "motion", G_CALLBACK(ol_drop_motion), NULL);
    g_signal_connect(drop, "drop", G_CALLBACK(ol_drop), NULL);
    gtk_widget_add_controller(cell, GTK_EVENT_CONTROLLER(drop));
    gtk_list_item_set_child(li, cell);
}

static void ol_bind(GtkSignalListItemFactory* f, GtkListItem* li, gpointer col) {
    GtkColumnView* v = g_object_get_data(G_OBJECT(f), "jx-view");
    void* peer = peer_of(v);
    GtkTreeListRow* row = GTK_TREE_LIST_ROW(gtk_list_item_get_item(li));
    GtkWidget* cell = gtk_list_item_get_child(li);
    if (!row || !cell) return;
    GObject* o = gtk_tree_list_row_get_item(row);
    void* item = o ? g_object_get_data(o, "jx-item") : NULL;
    if (o) g_object_unref(o);
    g_object_set_data(G_OBJECT(cell), "jx-olitem", item);
    GtkWidget* label = cell;
    if (GTK_IS_TREE_EXPANDER(cell)) {
        gtk_tree_expander_set_list_row(GTK_TREE_EXPANDER(cell), row);
        label = gtk_tree_expander_get_child(GTK_TREE_EXPANDER(cell));
    }
    watch_row(row, peer, g_object_get_data(G_OBJECT(v), "jx-tree"));
    const char* text = peer && g_ol_value ? g_ol_value(peer, item, GPOINTER_TO_INT(col)) : NULL;
    if (label && GTK_IS_LABEL(label)) show_in_label(label, text);
}

void jx_gtk_make_outline(int win, int node, int x, int y, int w, int h, void* peer) {
    if (!can_make_view(win, node)) return;
    GListStore* root = g_list_store_new(G_TYPE_OBJECT);
    GtkTreeListModel* tree = gtk_tree_list_model_new(G_LIST_MODEL(root), FALSE, FALSE, ol_create, peer, NULL);
    GtkSelectionModel* sel = new_selection(G_LIST_MODEL(tree), peer_multi(peer));
    GtkColumnView* view = GTK_COLUMN_VIEW(gtk_column_view_new(sel));
    g_object_set_data(G_OBJECT(view), "jx-peer", peer);
    g_object_set_data(G_OBJECT(view), "jx-store", root);
    g_object_set_data(G_OBJECT(view), "jx-tree", tree);
    g_object_set_data(G_OBJECT(view), "jx-handle", GINT_TO_POINTER(win));
    add_columns(view, peer, 1, 120, ol_setup, ol_bind);
    place_view(win, node, view, x, y, w, h);
    jx_gtk_outline_reload(win, node);
}

void jx_gtk_outline_reload(int win, int node) {
    GtkColumnView* v = view_at(win, node);
    if (!v) return;
    GListStore* root = g_object_get_data(G_OBJECT(v), "jx-store");
    GtkTreeListModel* tree = g_object_get_data(G_OBJECT(v), "jx-tree");
    if (!root || !G_IS_LIST_STORE(root) || !tree) return;
    void* peer = peer_of(v);
    GListModel* fresh = ol_children_store(peer, NULL);
    const guint n = g_list_model_get_n_items(fresh);
    gpointer* items = g_new0(gpointer, n + 1);
    for (guint i = 0; i < n; ++i) items[i] = g_list_model_get_item(fresh, i);
    ++gTblMute;
    g_list_store_splice(root, 0, g_list_model_get_n_items(G_LIST_MODEL(root)), items, n);
    --gTblMute;
    restore_expansions(tree, peer, 0, -1);
    for (guint i = 0; i < n; ++i) g_object_unref(items[i]);
    g_free(items);
    g_object_unref(fresh);
}

/* ---- selection -------------------------------------------------------------------------------------- */
/* Reports the whole selection as ranges (first row, row count), ascending:
 * a select-all of any length is one range. */
static void sel_changed_cb(GtkSelectionModel* m, guint pos, guint n, gpointer view) {
    (void)pos;
    (void)n;
    if (gTblMute || !g_tbl_select) return;
    void* peer = peer_of(GTK_COLUMN_VIEW(view));
    GtkBitset* set = gtk_selection_model_get_selection(m);
    GArray* ranges = g_array_new(FALSE, FALSE, sizeof(int));
    const guint64 count = gtk_bitset_get_size(set);
    if (count > 0) {
        const guint lo = gtk_bitset_get_minimum(set), hi = gtk_bitset_get_maximum(set);
        if ((guint64)hi - lo + 1 == count) {
            const int r[2] = {(int)lo, (int)count};
            g_array_append_vals(ranges, r, 2);
        } else {
            GtkBitsetIter it;
            guint value;
            int r[2] = {-1, 0};
            for (gboolean ok = gtk_bitset_iter_init_first(&it, set, &value); ok; ok = gtk_bitset_iter_next(&it, &value)) {
                if (r[1] > 0 && (guint)r[0] + (guint)r[1] == value) {
                    ++r[1];
                    continue;
                }
                if (r[1] > 0) g_array_append_vals(ranges, r, 2);
                r[0] = (int)value;
                r[1] = 1;
            }
            if (r[1] > 0) g_array_append_vals(ranges, r, 2);
        }
    }
    gtk_bitset_unref(set);
    g_tbl_select(peer, (int*)(void*)ranges->data, (int)(ranges->len / 2));
    g_array_free(ranges, TRUE);
}

void jx_gtk_table_select_ranges(int win, int node, const int* ranges, int n) {
    GtkColumnView* v = view_at(win, node);
    if (!v) return;
    const guint total = g_list_model_get_n_items(G_LIST_MODEL(gtk_column_view_get_model(v)));
    /* The ranges within the rows, and how many rows they hold. */
    guint64 held = 0;
    guint last = GTK_INVALID_LIST_POSITION;
    for (int i = 0; ranges && i < n; ++i) {
        const gint64 first = MAX(ranges[2 * i], 0), end = MIN((gint64)ranges[2 * i] + ranges[2 * i + 1], (gint64)total);
        if (end <= first) continue;
        held += (guint64)(end - first);
        last = (guint)(end - 1);
    }
    /* A single selection model shows one row: several rows held need the
     * multiple one, whatever mode the table is in. */
    set_mode(v, peer_multi(peer_of(v)) || held > 1);
    GtkSelectionModel* m = gtk_column_view_get_model(v);
    ++gTblMute;
    if (GTK_IS_SINGLE_SELECTION(m)) {
        gtk_single_selection_set_selected(GTK_SINGLE_SELECTION(m), last);
    } else {
        GtkBitset* sel = gtk_bitset_new_empty();
        for (int i = 0; ranges && i < n; ++i) {
            const gint64 first = MAX(ranges[2 * i], 0), end = MIN((gint64)ranges[2 * i] + ranges[2 * i + 1], (gint64)total);
            if (end > first) gtk_bitset_add_range(sel, (guint)first, (guint)(end - first));
        }
        GtkBitset* mask = gtk_bitset_new_range(0, total);
        gtk_selection_model_set_selection(m, sel, mask);
        gtk_bitset_unref(mask);
        gtk_bitset_unref(sel);
    }
    --gTblMute;
}

void jx_gtk_table_select(int win, int node, const int* rows, int n) {
    /* Each row a range of its own; runs of rows are joined. */
    GArray* ranges = g_array_new(FALSE, FALSE, sizeof(int));
    for (int i = 0; rows && i < n; ++i) {
        const int r[2] = {rows[i], 1};
        g_array_append_vals(ranges, r, 2);
    }
    jx_gtk_table_select_ranges(win, node, (const int*)(void*)ranges->data, (int)(ranges->len / 2));
    g_array_free(ranges, TRUE);
}

/* ---- offset and row geometry ------------------------------------------------------------------------ */
/* GTK learns the rows' heights only as it lays them out, after the view is
 * mapped and after every reload: the offset the program asked for is kept on
 * the view ("jx-want", px + 1) and set again whenever the range changes,
 * until the user scrolls. What the bridge set itself ("jx-set", px + 1) is
 * not reported back. */
static jx_gtk_table_metrics_fn g_tbl_metrics;
static jx_gtk_table_scrolled_fn g_tbl_scrolled;

void jx_gtk_set_table_scroll_hooks(jx_gtk_table_metrics_fn metrics, jx_gtk_table_scrolled_fn scrolled) {
    g_tbl_metrics = metrics;
    g_tbl_scrolled = scrolled;
}

static GtkAdjustment* vadj_of(GtkColumnView* v) { return gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(v)); }

static int want_of(GtkColumnView* v) { return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(v), "jx-want")) - 1; }

static void apply_want(GtkColumnView* v) {
    const int want = want_of(v);
    GtkAdjustment* adj = vadj_of(v);
    if (want < 0 || !adj || gtk_adjustment_get_page_size(adj) <= 0) return;
    const double m = gtk_adjustment_get_upper(adj) - gtk_adjustment_get_page_size(adj);
    const double to = want > m ? (m > 0 ? m : 0) : want;
    g_object_set_data(G_OBJECT(v), "jx-set", GINT_TO_POINTER((int)(to + 0.5) + 1));
    if (gtk_adjustment_get_value(adj) != to) gtk_adjustment_set_value(adj, to);
}

/* Heights are read from the range: GTK's list makes its upper bound the sum
 * of its rows' heights, and its page the list below the header. */
static gboolean metrics_idle(gpointer data) {
    GtkColumnView* v = data;
    g_object_set_data(G_OBJECT(v), "jx-metrics-idle", NULL);
    GtkAdjustment* adj = vadj_of(v);
    void* peer = peer_of(v);
    GtkSelectionModel* model = gtk_column_view_get_model(v);
    const guint n = model ? g_list_model_get_n_items(G_LIST_MODEL(model)) : 0;
    const double page = adj ? gtk_adjustment_get_page_size(adj) : 0;
    if (page > 0 && gtk_widget_get_parent(GTK_WIDGET(v))) {
        const int rowH = n > 0 ? (int)(gtk_adjustment_get_upper(adj) / n + 0.5) : 0;
        const int headerH = gtk_widget_get_height(GTK_WIDGET(v)) - (int)(page + 0.5);
        if (g_tbl_metrics && peer) {
            const int to = g_tbl_metrics(peer, rowH, headerH > 0 ? headerH : 0);
            if (to >= 0) g_object_set_data(G_OBJECT(v), "jx-want", GINT_TO_POINTER(to + 1));
        }
        apply_want(v);
    }
    g_object_unref(v);
    return G_SOURCE_REMOVE;
}

/* Runs after GTK's layout: the toolkit is told nothing from inside it. */
static void range_changed_cb(GtkAdjustment* adj, gpointer view) {
    (void)adj;
    if (g_object_get_data(G_OBJECT(view), "jx-metrics-idle")) return;
    g_object_set_data(G_OBJECT(view), "jx-metrics-idle", GINT_TO_POINTER(1));
    g_idle_add_full(G_PRIORITY_HIGH_IDLE, metrics_idle, g_object_ref(view), NULL);
}

static void offset_changed_cb(GtkAdjustment* adj, gpointer view) {
    const int px = (int)(gtk_adjustment_get_value(adj) + 0.5);
    if (px == GPOINTER_TO_INT(g_object_get_data(G_OBJECT(view), "jx-set")) - 1) return;
    g_object_set_data(G_OBJECT(view), "jx-want", NULL);  /* the user's offset wins */
    g_object_set_data(G_OBJECT(view), "jx-set", GINT_TO_POINTER(px + 1));
    void* peer = peer_of(GTK_COLUMN_VIEW(view));
    if (g_tbl_scrolled && peer) g_tbl_scrolled(peer, px);
}

void jx_gtk_table_scroll_set(int win, int node, int px) {
    GtkColumnView* v = view_at(win, node);
    if (!v) return;
    g_object_set_data(G_OBJECT(v), "jx-want", GINT_TO_POINTER((px > 0 ? px : 0) + 1));
    apply_want(v);
}

int jx_gtk_table_scroll_get(int win, int node) {
    GtkColumnView* v = view_at(win, node);
    GtkAdjustment* adj = v ? vadj_of(v) : NULL;
    return adj ? (int)(gtk_adjustment_get_value(adj) + 0.5) : 0;
}

int jx_gtk_test_table_range(int win, int node, int* value, int* upper, int* page) {
    GtkColumnView* v = view_at(win, node);
    GtkAdjustment* adj = v ? vadj_of(v) : NULL;
    if (!adj) return 0;
    if (value) *value = (int)(gtk_adjustment_get_value(adj) + 0.5);
    if (upper) *upper = (int)(gtk_adjustment_get_upper(adj) + 0.5);
    if (page) *page = (int)(gtk_adjustment_get_page_size(adj) + 0.5);
    return 1;
}

/* ---- hit test ------------------------------------------------------------------------------------------ */
void* jx_gtk_outline_item_at(int win, int node, int x, int y) {
    if (!jxg_handle_ok(win) || !gFix[win]) return NULL;
    GtkColumnView* v = view_at(win, node);
    GtkWidget* c = jxg_control_at(win, node);
    if (!v || !c || !gtk_widget_get_visible(c)) return NULL;
    for (GtkWidget* w = gtk_widget_pick(gFix[win], x, y, GTK_PICK_DEFAULT); w; w = gtk_widget_get_parent(w)) {
        if (w == GTK_WIDGET(v)) return NULL;
        if (g_object_get_data(G_OBJECT(w), "jx-cv") == v) return g_object_get_data(G_OBJECT(w), "jx-olitem");
    }
    return NULL;
}

/* ---- test entries ------------------------------------------------------------------------------------------ */
int jx_gtk_test_table_rows(int win, int node) {
    GtkColumnView* v = view_at(win, node);
    return v ? (int)g_list_model_get_n_items(G_LIST_MODEL(gtk_column_view_get_model(v))) : -1;
}

int jx_gtk_test_table_items_made(int win, int node) {
    GtkColumnView* v = view_at(win, node);
    JxgRowList* store = v ? g_object_get_data(G_OBJECT(v), "jx-store") : NULL;
    return store && JXG_IS_ROW_LIST(store) ? (int)MIN(store->made, (guint)G_MAXINT) : -1;
}

int jx_gtk_test_table_multi(int win, int node) {
    GtkColumnView* v = view_at(win, node);
    return v ? (GTK_IS_MULTI_SELECTION(gtk_column_view_get_model(v)) ? 1 : 0) : -1;
}

int jx_gtk_test_table_selected(int win, int node, int row) {
    GtkColumnView* v = view_at(win, node);
    if (!v) return -1;
    if (row < 0) return 0;
    return gtk_selection_model_is_selected(gtk_column_view_get_model(v), (guint)row) ? 1 : 0;
}

void jx_gtk_test_table_user_select(int win, int node, int row) {
    GtkColumnView* v = view_at(win, node);
    if (v && row >= 0) gtk_selection_model_select_item(gtk_column_view_get_model(v), (guint)row, TRUE);
}

int jx_gtk_test_table_cell_is(int win, int node, int row, int col, const char* text) {
    GtkColumnView* v = view_at(win, node);
    void* peer = peer_of(v);
    if (!peer || !g_tbl_cell || !text) return 0;
    const char* t = g_tbl_cell(peer, row, col);
    return t && strcmp(t, text) == 0;
}

int jx_gtk_test_table_title_is(int win, int node, int col, const char* text) {
    GtkColumnView* v = view_at(win, node);
    if (!v || col < 0 || !text) return 0;
    GListModel* cols = gtk_column_view_get_columns(v);
    if ((guint)col >= g_list_model_get_n_items(cols)) return 0;
    GtkColumnViewColumn* c = g_list_model_get_item(cols, (guint)col);
    const char* t = gtk_column_view_column_get_title(c);
    /* The header holds what it shows of the text: its start. */
    char* shown = shown_text(text);
    const int same = strcmp(t ? t : "", shown) == 0;
    g_free(shown);
    g_object_unref(c);
    return same;
}

static GtkTreeListRow* outline_row(int win, int node, int row) {
    GtkColumnView* v = view_at(win, node);
    GtkTreeListModel* tree = v ? g_object_get_data(G_OBJECT(v), "jx-tree") : NULL;
    return tree && row >= 0 ? gtk_tree_list_model_get_row(tree, (guint)row) : NULL;
}

void jx_gtk_test_outline_expand(int win, int node, int row, int on) {
    GtkTreeListRow* r = outline_row(win, node, row);
    if (!r) return;
    watch_row(r, peer_of(view_at(win, node)), g_object_get_data(G_OBJECT(view_at(win, node)), "jx-tree"));
    gtk_tree_list_row_set_expanded(r, on != 0);
    g_object_unref(r);
}

int jx_gtk_test_outline_expanded(int win, int node, int row) {
    GtkTreeListRow* r = outline_row(win, node, row);
    if (!r) return -1;
    const int on = gtk_tree_list_row_get_expanded(r) ? 1 : 0;
    g_object_unref(r);
    return on;
}

int jx_gtk_test_drop_item(int win, const char* text, int x, int y) {
    if ((unsigned)win > 63 || !gFix[win] || !g_item_drop) return 0;
    g_item_drop(text, win, x, y);
    return 1;
}

int jx_gtk_test_hover_item(int win, const char* text, int x, int y) {
    if ((unsigned)win > 63 || !gFix[win] || !g_item_hover) return 0;
    g_item_hover(text, win, x, y);
    return 1;
}

int jx_gtk_test_outline_drag(int win, int node, void* item, char* buf, int cap) {
    if (buf && cap > 0) buf[0] = 0;
    if ((unsigned)win >= 64) return 0;
    void* peer = peer_of(view_at(win, node));
    if (!peer || !g_ol_drag_text) return 0;
    const char* t = g_ol_drag_text(peer, item, 0);
    if (!t) return 0;
    if (buf && cap > 0) snprintf(buf, (size_t)cap, "%s", t);
    return 1;
}

int jx_gtk_test_row_drag(int win, int node, int row, char* buf, int cap) {
    if (buf && cap > 0) buf[0] = 0;
    if ((unsigned)win >= 64) return 0;
    GtkColumnView* v = view_at(win, node);
    const char* t = tbl_drag_text(v, peer_of(v), row);
    if (!t) return 0;
    if (buf && cap > 0) snprintf(buf, (size_t)cap, "%s", t);
    return 1;
}

/* The cell of column 0 showing visible row `row`, searched depth first. */
static GtkWidget* find_cell(GtkWidget* w, GtkColumnView* v, int row) {
    if (g_object_get_data(G_OBJECT(w), "jx-cv") == v && GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "jx-col")) == 0) {
        GtkListItem* li = g_object_get_data(G_OBJECT(w), "jx-li");
        if (li && gtk_widget_get_mapped(w) && gtk_list_item_get_position(li) == (guint)row) return w;
    }
    for (GtkWidget* c = gtk_widget_get_first_child(w); c; c = gtk_widget_get_next_sibling(c)) {
        GtkWidget* hit = find_cell(c, v, row);
        if (hit) return hit;
    }
    return NULL;
}

int jx_gtk_test_row_point(int win, int node, int row, int* x, int* y) {
    GtkColumnView* v = view_at(win, node);
    if (!v || !gFix[win]) return 0;
    GtkWidget* cell = find_cell(GTK_WIDGET(v), v, row);
    if (!cell || gtk_widget_get_width(cell) < 1) return 0;
    /* An outline's label, right of the expander arrow (a press there would
     * toggle the row) and clear of the right edge, where the scrolled
     * window's overlay scroll bar takes the presses once the pointer comes
     * near it. */
    if (GTK_IS_TREE_EXPANDER(cell)) cell = gtk_tree_expander_get_child(GTK_TREE_EXPANDER(cell));
    if (!cell || gtk_widget_get_width(cell) < 1) return 0;
    double cx = 0, cy = 0;
    const double w = gtk_widget_get_width(cell), h = gtk_widget_get_height(cell);
    if (!gtk_widget_translate_coordinates(cell, gFix[win], w / 2, h / 2, &cx, &cy)) return 0;
    if (x) *x = jxg_px(cx);
    if (y) *y = jxg_px(cy);
    return 1;
}

/* Whether the row in sight shows itself selected: its row widget (or one of
 * the cell's widgets up to the view) carries the selected state. -1 when the
 * row is not in sight. */
int jx_gtk_test_row_looks_selected(int win, int node, int row) {
    GtkColumnView* v = view_at(win, node);
    if (!v || row < 0) return -1;
    GtkWidget* cell = find_cell(GTK_WIDGET(v), v, row);
    if (!cell || gtk_widget_get_width(cell) < 1) return -1;
    for (GtkWidget* w = cell; w && w != GTK_WIDGET(v); w = gtk_widget_get_parent(w))
        if (gtk_widget_get_state_flags(w) & GTK_STATE_FLAG_SELECTED) return 1;
    return 0;
}

int jx_gtk_test_row_text(int win, int node, int row, char* buf, int cap) {
    if (buf && cap > 0) buf[0] = 0;
    GtkColumnView* v = view_at(win, node);
    if (!v || row < 0) return 0;
    GtkWidget* cell = find_cell(GTK_WIDGET(v), v, row);
    if (!cell || gtk_widget_get_width(cell) < 1) return 0;
    /* An outline's label sits in its expander. */
    if (GTK_IS_TREE_EXPANDER(cell)) cell = gtk_tree_expander_get_child(GTK_TREE_EXPANDER(cell));
    if (!cell || !GTK_IS_LABEL(cell)) return 0;
    if (buf && cap > 0) snprintf(buf, (size_t)cap, "%s", gtk_label_get_text(GTK_LABEL(cell)));
    return 1;
}
