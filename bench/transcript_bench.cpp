// A chat transcript that grows by appended styled lines, shown in a native
// text view: documents of 1,000, 10,000 and 100,000 lines of four style runs
// each, and the two edits a chat client makes there:
//   - Append: one line of about 60 bytes inserted at the end in a colour;
//   - Restyle: five bytes of the last lines made bold or plain again;
// each through the toolkit's JXTextView shown by the GTK driver (_Jaxtor),
// and the same edit made directly in a plain GtkTextView with tags
// (_GtkTextView), what a GTK program would otherwise write. After each run
// the process's resident memory (rss_MB) and what it grew by per edit
// (grew_KB) are counters. Needs a display: scripts/run-bench.sh gives it one.
//
// Sections: memory and the main loop · GTK set-up · the toolkit's view · plain GtkTextView.
#include <benchmark/benchmark.h>

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/GtkBenchWindow.h"
#include "bench/TranscriptDocument.h"
#include "bridge-gtk/jx_gtk.h"
#include "foundation/String.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/text/AttributedString.h"
#include "toolkit/text/JXTextStyle.h"
#include "toolkit/text/JXTextView.h"

namespace {

// ---- memory and the main loop -------------------------------------------------------------
void drain() {
    while (g_main_context_iteration(nullptr, FALSE)) {}
}

void memoryCounters(benchmark::State& state, double before) {
    const double after = residentBytes();
    state.counters["rss_MB"] = after / (1024.0 * 1024.0);
    state.counters["grew_KB"] = (after - before) / 1024.0 / double(state.iterations());
}

// ---- GTK set-up ---------------------------------------------------------------------------
BenchGui& gui() { return benchGui("transcript bench"); }

// ---- the toolkit's view -------------------------------------------------------------------
// The view shown, loaded with the transcript, laid out and drawn once.
Ref<JXTextView> shownTranscript(benchmark::State& state) {
    BenchGui& g = gui();
    if (!g.ok) {
        state.SkipWithError("no display");
        return Ref<JXTextView>();
    }
    Ref<JXTextView> tv = make<JXTextView>();
    g.root->addSubview(tv, JXRect{10, 10, 600, 440});
    g.window->displayAll();
    if (!tv->isNative()) {
        state.SkipWithError("no native text view");
        return Ref<JXTextView>();
    }
    tv->setAttributedText(transcript(state.range(0)));
    drain();
    return tv;
}

void BM_TranscriptAppend_Jaxtor(benchmark::State& state) {
    Ref<JXTextView> tv = shownTranscript(state);
    if (!tv) return;
    Ref<String> line = String::withCString(kTranscriptAppended);
    const double before = residentBytes();
    for (auto _ : state) {
        Range end(tv->length(), 0);
        tv->setSelectedRange(&end);
        tv->setColor(kTranscriptAppendColour);  // the typing style of the new line
        tv->insertText(line);
        drain();
    }
    memoryCounters(state, before);
    tv->removeFromSuperview();
    drain();
}

void BM_TranscriptRestyle_Jaxtor(benchmark::State& state) {
    Ref<JXTextView> tv = shownTranscript(state);
    if (!tv) return;
    const double before = residentBytes();
    int64_t k = 0;
    for (auto _ : state) {
        // Five bytes of one of the last lines, bold one time, plain the next.
        Range five(tv->length() - 30 - int32_t(k++ % 64) * int32_t(transcriptLine(0).size()), 5);
        tv->setSelectedRange(&five);
        tv->toggleBold();
        drain();
    }
    memoryCounters(state, before);
    tv->removeFromSuperview();
    drain();
}

// ---- plain GtkTextView --------------------------------------------------------------------
struct PlainView {
    GtkWidget* top = nullptr;
    GtkWidget* view = nullptr;
    GtkTextBuffer* b = nullptr;
    GtkTextTag *bold = nullptr, *colour = nullptr, *appended = nullptr;
};

PlainView shownPlain(benchmark::State& state) {
    PlainView p;
    if (!gui().ok) {
        state.SkipWithError("no display");
        return p;
    }
    p.top = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(p.top), 640, 480);
    GtkWidget* sw = gtk_scrolled_window_new();
    p.view = gtk_text_view_new();
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(p.view), GTK_WRAP_WORD_CHAR);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(sw), p.view);
    gtk_window_set_child(GTK_WINDOW(p.top), sw);
    gtk_window_present(GTK_WINDOW(p.top));
    p.b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(p.view));
    p.bold = gtk_text_buffer_create_tag(p.b, nullptr, "weight", PANGO_WEIGHT_BOLD, nullptr);
    p.colour = gtk_text_buffer_create_tag(p.b, nullptr, "foreground", "#2040a0", nullptr);
    p.appended = gtk_text_buffer_create_tag(p.b, nullptr, "foreground", "#109030", nullptr);
    Ref<AttributedString> doc = transcript(state.range(0));
    gtk_text_buffer_set_text(p.b, doc->_text()->cString(), doc->length());
    const int32_t len = int32_t(transcriptLine(0).size());  // ASCII: characters are bytes
    for (int32_t at = 0; at < doc->length(); at += len) {
        GtkTextIter s, e;
        gtk_text_buffer_get_iter_at_offset(p.b, &s, at);
        gtk_text_buffer_get_iter_at_offset(p.b, &e, at + kTranscriptNameLen);
        gtk_text_buffer_apply_tag(p.b, p.bold, &s, &e);
        gtk_text_buffer_get_iter_at_offset(p.b, &s, at + kTranscriptTimeAt);
        gtk_text_buffer_get_iter_at_offset(p.b, &e, at + kTranscriptTimeAt + kTranscriptTimeLen);
        gtk_text_buffer_apply_tag(p.b, p.colour, &s, &e);
    }
    drain();
    return p;
}

void BM_TranscriptAppend_GtkTextView(benchmark::State& state) {
    PlainView p = shownPlain(state);
    if (!p.top) return;
    const double before = residentBytes();
    for (auto _ : state) {
        GtkTextIter end;
        gtk_text_buffer_get_end_iter(p.b, &end);
        gtk_text_buffer_place_cursor(p.b, &end);
        gtk_text_buffer_insert_with_tags(p.b, &end, kTranscriptAppended, -1, p.appended, nullptr);
        // The view shows the new line, as the toolkit's view shows its caret.
        gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(p.view), gtk_text_buffer_get_insert(p.b));
        drain();
    }
    memoryCounters(state, before);
    gtk_window_destroy(GTK_WINDOW(p.top));
    drain();
}

void BM_TranscriptRestyle_GtkTextView(benchmark::State& state) {
    PlainView p = shownPlain(state);
    if (!p.top) return;
    const double before = residentBytes();
    const int32_t len = int32_t(transcriptLine(0).size());
    int64_t k = 0;
    for (auto _ : state) {
        const int32_t chars = gtk_text_buffer_get_char_count(p.b);
        const int32_t at = chars - 30 - int32_t(k % 64) * len;
        GtkTextIter s, e;
        gtk_text_buffer_get_iter_at_offset(p.b, &s, at);
        gtk_text_buffer_get_iter_at_offset(p.b, &e, at + 5);
        gtk_text_buffer_select_range(p.b, &s, &e);
        gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(p.view), gtk_text_buffer_get_insert(p.b));
        // Bold one time, plain the next, as the toolkit's toggle does.
        if ((k++ / 64) % 2 == 0) gtk_text_buffer_apply_tag(p.b, p.bold, &s, &e);
        else gtk_text_buffer_remove_tag(p.b, p.bold, &s, &e);
        drain();
    }
    memoryCounters(state, before);
    gtk_window_destroy(GTK_WINDOW(p.top));
    drain();
}

void Lines(benchmark::internal::Benchmark* b) {
    b->ArgName("lines")->Arg(1000)->Arg(10000)->Arg(100000);
    b->Unit(benchmark::kMicrosecond)->Iterations(200)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_TranscriptAppend_Jaxtor)->Apply(Lines);
BENCHMARK(BM_TranscriptAppend_GtkTextView)->Apply(Lines);
BENCHMARK(BM_TranscriptRestyle_Jaxtor)->Apply(Lines);
BENCHMARK(BM_TranscriptRestyle_GtkTextView)->Apply(Lines);
