/* Another GTK 4 program to drop on, for the tests of what a drag out of a
 * window gives other programs: one window titled "drop target" that takes
 * plain text dropped anywhere on it, as a text editor does, or, given the
 * argument "mime" and a MIME type, the bytes offered as that type alone. It
 * prints "shown" once its window is mapped, then for the drop "got N H" (the
 * text's length in bytes and its FNV-1a hash, in hex) and "head T" (its
 * first 40 bytes, each byte below a space or above '~' as \xHH), and quits
 * after the first drop or 60 s. */
#include <gtk/gtk.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

static GMainLoop* gLoop = NULL;

static void say(const char* s, size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) h = (h ^ (uint8_t)s[i]) * 1099511628211ull;
    printf("got %zu %016llx\nhead ", n, (unsigned long long)h);
    for (size_t i = 0; i < n && i < 40; ++i) {
        const unsigned char c = (unsigned char)s[i];
        if (c < 32 || c > 126) printf("\\x%02X", c);
        else putchar(c);
    }
    printf("\n");
    fflush(stdout);
    g_main_loop_quit(gLoop);
}

static gboolean drop_cb(GtkDropTarget* t, const GValue* v, double x, double y, gpointer data) {
    (void)t, (void)x, (void)y, (void)data;
    if (!G_VALUE_HOLDS_STRING(v)) return FALSE;
    const char* s = g_value_get_string(v);
    if (!s) s = "";
    say(s, strlen(s));
    return TRUE;
}

/* ---- the bytes of one MIME type ---- */
static const char* gMime = NULL;

static void bytes_read(GObject* mem, GAsyncResult* res, gpointer drop) {
    const gssize n = g_output_stream_splice_finish(G_OUTPUT_STREAM(mem), res, NULL);
    if (n >= 0) say(g_memory_output_stream_get_data(G_MEMORY_OUTPUT_STREAM(mem)), (size_t)n);
    gdk_drop_finish(drop, n >= 0 ? GDK_ACTION_COPY : 0);
    g_object_unref(mem);
    g_object_unref(drop);
}

static void stream_opened(GObject* drop, GAsyncResult* res, gpointer data) {
    (void)data;
    GInputStream* in = gdk_drop_read_finish(GDK_DROP(drop), res, NULL, NULL);
    if (!in) {
        gdk_drop_finish(GDK_DROP(drop), 0);
        g_object_unref(drop);
        return;
    }
    GOutputStream* mem = g_memory_output_stream_new_resizable();
    g_output_stream_splice_async(mem, in, G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE | G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET,
                                 G_PRIORITY_DEFAULT, NULL, bytes_read, drop);
    g_object_unref(in);
}

static GdkDragAction mime_accept(GtkDropTargetAsync* t, GdkDrop* drop, double x, double y, gpointer data) {
    (void)t, (void)x, (void)y, (void)data;
    return gdk_content_formats_contain_mime_type(gdk_drop_get_formats(drop), gMime) ? GDK_ACTION_COPY : 0;
}

static gboolean mime_drop(GtkDropTargetAsync* t, GdkDrop* drop, double x, double y, gpointer data) {
    (void)t, (void)x, (void)y, (void)data;
    const char* mimes[] = {gMime, NULL};
    gdk_drop_read_async(drop, mimes, G_PRIORITY_DEFAULT, NULL, stream_opened, g_object_ref(drop));
    return TRUE;
}

static void map_cb(GtkWidget* w, gpointer data) {
    (void)w, (void)data;
    printf("shown\n");
    fflush(stdout);
}

static gboolean give_up(gpointer data) {
    (void)data;
    g_main_loop_quit(gLoop);
    return G_SOURCE_REMOVE;
}

int main(int argc, char** argv) {
    if (argc > 2 && strcmp(argv[1], "mime") == 0) gMime = argv[2];
    gtk_init();
    gLoop = g_main_loop_new(NULL, FALSE);
    GtkWidget* win = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(win), "drop target");
    gtk_window_set_default_size(GTK_WINDOW(win), 160, 120);
    GtkWidget* label = gtk_label_new("drop here");
    gtk_widget_set_hexpand(label, TRUE);
    gtk_widget_set_vexpand(label, TRUE);
    gtk_window_set_child(GTK_WINDOW(win), label);
    if (gMime) {
        const char* mimes[] = {gMime, NULL};
        GtkDropTargetAsync* drop =
            gtk_drop_target_async_new(gdk_content_formats_new(mimes, 1), GDK_ACTION_COPY);
        g_signal_connect(drop, "drag-enter", G_CALLBACK(mime_accept), NULL);
        g_signal_connect(drop, "drag-motion", G_CALLBACK(mime_accept), NULL);
        g_signal_connect(drop, "drop", G_CALLBACK(mime_drop), NULL);
        gtk_widget_add_controller(label, GTK_EVENT_CONTROLLER(drop));
    } else {
        GtkDropTarget* drop = gtk_drop_target_new(G_TYPE_STRING, GDK_ACTION_COPY);
        g_signal_connect(drop, "drop", G_CALLBACK(drop_cb), NULL);
        gtk_widget_add_controller(label, GTK_EVENT_CONTROLLER(drop));
    }
    g_signal_connect(win, "map", G_CALLBACK(map_cb), NULL);
    g_timeout_add_seconds(60, give_up, NULL);
    gtk_window_present(GTK_WINDOW(win));
    g_main_loop_run(gLoop);
    return 0;
}
