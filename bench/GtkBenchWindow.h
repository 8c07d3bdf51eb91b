// What the benchmarks that compare with plain GTK 4 widgets share: the
// process's application (GTK is started once), and a plain GTK window holding
// a widget in a scrolled window, laid out and rendered in software by GSK's
// Cairo renderer so both sides of a comparison pay for the same kind of frame.
#pragma once

#include <benchmark/benchmark.h>

#include <gtk/gtk.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXWindow.h"

inline JXApplication* benchApp() {
    static Ref<JXApplication> app = make<JXApplication>();
    return app.get();
}

// A toolkit window of 640 x 480 with an empty root view, opened once for the
// process by its own booted application; ok says whether it opened.
struct BenchGui {
    Ref<JXApplication> app;
    Ref<JXWindow> window;
    Ref<JXView> root;
    bool ok = false;
};

inline BenchGui& benchGui(const char* title) {
    static BenchGui g;
    static bool tried = false;
    if (!tried) {
        tried = true;
        g.app = make<JXApplication>();
        if (g.app->boot()) {
            gApp = g.app;
            g.window = make<JXWindow>();
            g.root = make<JXView>();
            g.window->open(title, JXRect{0, 0, 640, 480}, g.root);
            g.app->addWindow(g.window);
            g.ok = g.window->isOpen();
        }
    }
    return g;
}

// The process's resident memory, in bytes.
inline double residentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// Runs GTK's pending work until none is left.
inline void settleGtk() {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

// The mapped toplevel GTK window that is not `other`: the toolkit's window
// when `other` is a plain one (or null when only the toolkit's is open).
inline GtkWidget* toplevelBesides(GtkWidget* other) {
    GListModel* tops = gtk_window_get_toplevels();
    GtkWidget* found = nullptr;
    for (guint i = 0; i < g_list_model_get_n_items(tops) && !found; ++i) {
        auto* w = static_cast<GtkWidget*>(g_list_model_get_item(tops, i));
        if (w != other && gtk_widget_get_mapped(w)) found = w;
        g_object_unref(w);
    }
    return found;
}

// Whether a label under w shows text.
inline bool labelShows(GtkWidget* w, const char* text) {
    if (GTK_IS_LABEL(w) && std::strcmp(gtk_label_get_text(GTK_LABEL(w)), text) == 0) return true;
    for (GtkWidget* c = gtk_widget_get_first_child(w); c; c = gtk_widget_get_next_sibling(c))
        if (labelShows(c, text)) return true;
    return false;
}

// Runs the main loop until the window's surface has painted a frame (the
// frame clock's after-paint) in which a label under `view` shows `text`, or
// any next frame without a text: what the user sees. False when none came
// within two seconds.
inline bool waitForPaint(GtkWidget* window, GtkWidget* view = nullptr, const char* text = nullptr) {
    GdkSurface* surface = window ? gtk_native_get_surface(GTK_NATIVE(window)) : nullptr;
    if (!surface) return false;
    struct Wait {
        GtkWidget* view;
        const char* text;
        bool painted;
    } wait{view, text, false};
    GdkFrameClock* clock = gdk_surface_get_frame_clock(surface);
    const gulong id = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer p) {
                                           auto* w = static_cast<Wait*>(p);
                                           if (!w->text || labelShows(w->view, w->text)) w->painted = true;
                                       }),
                                       &wait);
    const gint64 until = g_get_monotonic_time() + 2 * G_USEC_PER_SEC;
    while (!wait.painted && g_get_monotonic_time() < until) g_main_context_iteration(nullptr, FALSE);
    g_signal_handler_disconnect(clock, id);
    return wait.painted;
}

// One frame of a shown widget, as GTK makes it: laid out at its size, then
// a snapshot rendered in software by GSK's Cairo renderer.
struct WidgetFrame {
    GtkWidget* widget = nullptr;
    GdkPaintable* paintable = nullptr;
    GskRenderer* renderer = nullptr;

    bool open(GtkWidget* w) {
        widget = w;
        paintable = gtk_widget_paintable_new(widget);
        renderer = gsk_cairo_renderer_new();
        return gsk_renderer_realize(renderer, nullptr, nullptr);
    }
    // At width x height, or the widget's own size when not given.
    void layout(int w = -1, int h = -1) {
        if (w < 0) w = gtk_widget_get_width(widget);
        if (h < 0) h = gtk_widget_get_height(widget);
        int minW, natW, minH, natH;
        gtk_widget_measure(widget, GTK_ORIENTATION_HORIZONTAL, -1, &minW, &natW, nullptr, nullptr);
        gtk_widget_measure(widget, GTK_ORIENTATION_VERTICAL, w, &minH, &natH, nullptr, nullptr);
        gtk_widget_allocate(widget, w, h, -1, nullptr);
    }
    void paint(int w = -1, int h = -1) {
        if (w < 0) w = gtk_widget_get_width(widget);
        if (h < 0) h = gtk_widget_get_height(widget);
        GtkSnapshot* s = gtk_snapshot_new();
        gdk_paintable_snapshot(paintable, GDK_SNAPSHOT(s), w, h);
        GskRenderNode* node = gtk_snapshot_free_to_node(s);
        if (!node) return;
        graphene_rect_t vp = GRAPHENE_RECT_INIT(0, 0, float(w), float(h));
        GdkTexture* t = gsk_renderer_render_texture(renderer, node, &vp);
        benchmark::DoNotOptimize(t);
        g_object_unref(t);
        gsk_render_node_unref(node);
    }
    void run() {
        layout();
        paint();
    }
    void close() {
        if (renderer) {
            gsk_renderer_unrealize(renderer);
            g_object_unref(renderer);
            renderer = nullptr;
        }
        if (paintable) g_object_unref(paintable);
        paintable = nullptr;
    }
};

struct PlainGtkWindow {
    GtkWidget* window = nullptr;
    GtkWidget* scrolled = nullptr;
    GtkWidget* view = nullptr;
    WidgetFrame frame;
    int w = 0, h = 0;

    // Shows view in a scrolled window of width x height; false when GTK never
    // mapped it (no display) or the renderer cannot start.
    bool open(GtkWidget* child, int width, int height) {
        view = child;
        w = width;
        h = height;
        scrolled = gtk_scrolled_window_new();
        gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), view);
        window = gtk_window_new();
        gtk_window_set_default_size(GTK_WINDOW(window), w, h);
        gtk_window_set_child(GTK_WINDOW(window), scrolled);
        gtk_window_present(GTK_WINDOW(window));
        // Until GTK has mapped and laid out the view; a bound keeps a broken
        // display from hanging the run.
        for (int i = 0; i < 100000 && !(gtk_widget_get_mapped(view) && gtk_widget_get_width(view) > 0); ++i)
            g_main_context_iteration(nullptr, TRUE);
        if (!gtk_widget_get_mapped(view)) return false;
        return frame.open(scrolled);
    }
    void layout() {
        gtk_widget_queue_resize(view);
        frame.layout(w, h);
    }
    void paint() {
        gtk_widget_queue_draw(view);
        frame.paint(w, h);
    }
    void close() {
        frame.close();
        if (window) gtk_window_destroy(GTK_WINDOW(window));
        settleGtk();
    }
};
