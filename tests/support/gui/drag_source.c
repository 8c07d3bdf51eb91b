/* Another GTK 4 program to drag from, for the tests of what a window takes
 * from a drag that comes from outside: one window titled "drag source"
 * whose whole area starts a drag offered the way the first argument says:
 * "both" (text/uri-list, then text/plain;charset=utf-8, as GTK 4
 * applications offer files), "uri" (the URI list alone) or "text" (the plain
 * text alone). The second argument is the plain text, the others the files'
 * paths, which the URI list names in order. It prints "shown" once its
 * window is mapped, "ended" when a drag ends, and quits after the drag or
 * 30 s. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>

static const char* gMode = "both";
static const char* gText = "";
static char** gPaths = NULL;
static int gPathCount = 0;
static GMainLoop* gLoop = NULL;

static GdkContentProvider* provider_for(const char* mime, const char* text) {
    GBytes* b = g_bytes_new(text, strlen(text));
    GdkContentProvider* p = gdk_content_provider_new_for_bytes(mime, b);
    g_bytes_unref(b);
    return p;
}

static GdkContentProvider* prepare_cb(GtkDragSource* src, double x, double y, gpointer data) {
    (void)src, (void)x, (void)y, (void)data;
    GString* list = g_string_new("");
    for (int i = 0; i < gPathCount; ++i) {
        char* uri = g_filename_to_uri(gPaths[i], NULL, NULL);
        if (uri) g_string_append_printf(list, "%s\r\n", uri);
        g_free(uri);
    }
    GdkContentProvider* parts[2];
    int n = 0;
    if (strcmp(gMode, "text") != 0) parts[n++] = provider_for("text/uri-list", list->str);
    if (strcmp(gMode, "uri") != 0) parts[n++] = provider_for("text/plain;charset=utf-8", gText);
    g_string_free(list, TRUE);
    return gdk_content_provider_new_union(parts, n);
}

static void end_cb(GtkDragSource* src, GdkDrag* drag, gboolean del, gpointer data) {
    (void)src, (void)drag, (void)del, (void)data;
    printf("ended\n");
    fflush(stdout);
    g_main_loop_quit(gLoop);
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
    if (argc > 1) gMode = argv[1];
    if (argc > 2) gText = argv[2];
    if (argc > 3) gPaths = argv + 3, gPathCount = argc - 3;
    gtk_init();
    gLoop = g_main_loop_new(NULL, FALSE);
    GtkWidget* win = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(win), "drag source");
    gtk_window_set_default_size(GTK_WINDOW(win), 160, 120);
    GtkWidget* label = gtk_label_new("drag me");
    gtk_widget_set_hexpand(label, TRUE);
    gtk_widget_set_vexpand(label, TRUE);
    gtk_window_set_child(GTK_WINDOW(win), label);
    GtkDragSource* src = gtk_drag_source_new();
    gtk_drag_source_set_actions(src, GDK_ACTION_COPY);
    g_signal_connect(src, "prepare", G_CALLBACK(prepare_cb), NULL);
    g_signal_connect(src, "drag-end", G_CALLBACK(end_cb), NULL);
    gtk_widget_add_controller(label, GTK_EVENT_CONTROLLER(src));
    g_signal_connect(win, "map", G_CALLBACK(map_cb), NULL);
    g_timeout_add_seconds(30, give_up, NULL);
    gtk_window_present(GTK_WINDOW(win));
    g_main_loop_run(gLoop);
    return 0;
}
