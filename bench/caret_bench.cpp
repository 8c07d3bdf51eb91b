// The CPU a focused, idle window spends while its caret blinks, per blink
// period (GTK's cursor-blink-time), counting every thread of the process:
//   - NativeCaretBlink: a JXTextView shown by the GTK driver's native
//     text view, holding the keyboard focus in a toolkit window, the
//     application's loop turning (wait for an event, display what is due);
//   - PlainGtkCaretBlink: a plain GTK 4 window of the same size with a
//     focused GtkTextView holding the same text, GLib's loop turning.
// Each period starts with the caret put at the end of the text (as a user's
// click does), which restarts the blinking on both sides.
// Needs a display: scripts/run-bench.sh gives it one.
#include <benchmark/benchmark.h>

#include <gtk/gtk.h>

#include <string>

#include "bridge-gtk/jx_gtk.h"
#include "bridge-gtk/jx_gtk_text.h"
#include "foundation/String.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/text/JXTextView.h"

namespace {

constexpr int kW = 640, kH = 480;

// A few paragraphs of plain text, about 2 KB.
std::string document() {
    std::string text;
    for (int p = 0; p < 6; ++p) {
        for (int s = 0; s < 5; ++s) text += "The quick brown fox jumps over the lazy dog near the river. ";
        text += "\n";
    }
    return text;
}

int blinkMs() {
    int ms = 1200;
    g_object_get(gtk_settings_get_default(), "gtk-cursor-blink-time", &ms, nullptr);
    return ms > 0 ? ms : 1200;
}

// Frames the window's clock ran, reported per blink period.
void countFrame(GdkFrameClock*, int* frames) { ++*frames; }

gulong countFrames(GtkWidget* top, int* frames) {
    return g_signal_connect(gtk_widget_get_frame_clock(top), "after-paint", G_CALLBACK(countFrame), frames);
}

gboolean endPeriod(gpointer done) {
    *static_cast<bool*>(done) = true;
    return G_SOURCE_REMOVE;
}

void drain() {
    while (g_main_context_iteration(nullptr, FALSE)) {}
}

// Until GTK has mapped the widget and given it the keyboard focus; a bound
// keeps a broken display from hanging the run.
bool settle(GtkWidget* w) {
    for (int i = 0; i < 100000 && !(gtk_widget_get_mapped(w) && gtk_widget_has_focus(w)); ++i)
        g_main_context_iteration(nullptr, TRUE);
    drain();
    return gtk_widget_get_mapped(w) && gtk_widget_has_focus(w);
}

GtkWidget* findTextView(GtkWidget* w) {
    if (GTK_IS_TEXT_VIEW(w)) return w;
    for (GtkWidget* c = gtk_widget_get_first_child(w); c; c = gtk_widget_get_next_sibling(c))
        if (GtkWidget* tv = findTextView(c)) return tv;
    return nullptr;
}

void BM_NativeCaretBlink(benchmark::State& state) {
    static Ref<JXApplication> app = make<JXApplication>();
    if (!app->boot()) {
        state.SkipWithError("no display");
        return;
    }
    gApp = app;
    Ref<JXWindow> window = make<JXWindow>();
    Ref<JXTextView> tv = make<JXTextView>();
    window->open("caret", JXRect{0, 0, kW, kH}, tv);
    app->addWindow(window);
    const std::string text = document();
    tv->setText(String::withCString(text.c_str()));
    tv->focus();
    app->displayIfNeeded();
    GtkWidget* top = nullptr;
    for (GList* l = gtk_window_list_toplevels(); l; l = g_list_delete_link(l, l))
        if (!top && findTextView(GTK_WIDGET(l->data))) top = GTK_WIDGET(l->data);
    if (!tv->isNative() || !top || !settle(findTextView(top))) {
        state.SkipWithError("no focused native text view");
        return;
    }
    const int period = blinkMs();
    Ref<JXEvent> ev = make<JXEvent>();
    int frames = 0;
    const gulong counting = countFrames(top, &frames);
    for (auto _ : state) {
        Range end(tv->length(), 0);
        tv->setSelectedRange(&end);
        bool done = false;
        g_timeout_add(guint(period), endPeriod, &done);
        // The application's loop, as JXApplication::run turns it.
        while (!done) {
            gDriver->nextEvent(0, ev);
            if (gNeedsDisplay) app->displayIfNeeded();
        }
    }
    g_signal_handler_disconnect(gtk_widget_get_frame_clock(top), counting);
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    window->close();
    drain();
}

void BM_PlainGtkCaretBlink(benchmark::State& state) {
    if (!gtk_init_check()) {
        state.SkipWithError("no display");
        return;
    }
    GtkWidget* top = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(top), kW, kH);
    GtkWidget* sw = gtk_scrolled_window_new();
    GtkWidget* view = gtk_text_view_new();
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD_CHAR);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(sw), view);
    gtk_window_set_child(GTK_WINDOW(top), sw);
    // GTK's own blink, as a plain GTK program has it (the toolkit's text
    // views turn it off for the display while they blink their own caret).
    g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", TRUE, nullptr);
    GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    const std::string text = document();
    gtk_text_buffer_set_text(b, text.c_str(), int(text.size()));
    gtk_window_present(GTK_WINDOW(top));
    gtk_widget_grab_focus(view);
    if (!settle(view)) {
        state.SkipWithError("no focused text view");
        gtk_window_destroy(GTK_WINDOW(top));
        return;
    }
    const int period = blinkMs();
    int frames = 0;
    const gulong counting = countFrames(top, &frames);
    for (auto _ : state) {
        GtkTextIter end;
        gtk_text_buffer_get_end_iter(b, &end);
        gtk_text_buffer_place_cursor(b, &end);
        bool done = false;
        g_timeout_add(guint(period), endPeriod, &done);
        while (!done) g_main_context_iteration(nullptr, TRUE);
    }
    g_signal_handler_disconnect(gtk_widget_get_frame_clock(top), counting);
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    gtk_window_destroy(GTK_WINDOW(top));
    drain();
}

// Whole periods of about a second each; for a comparison under load run with
// --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true.
BENCHMARK(BM_NativeCaretBlink)->MeasureProcessCPUTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainGtkCaretBlink)->MeasureProcessCPUTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
