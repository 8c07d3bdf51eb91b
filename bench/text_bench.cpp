// Typing into styled documents of 10 KB and 100 KB, one keystroke at the
// start, middle or end of the text:
//   - Native: a JXTextView shown by the GTK driver's native text view; the
//     keystroke goes into the GtkTextView, which reports it, and the toolkit
//     pulls the text and runs back into its model;
//   - PlainGtk: the same text typed into a plain GtkTextView in the same
//     process, what an application would otherwise write;
//   - Model: the toolkit's own self-drawn text view typing (model, caret and
//     scrolling), and the attributed string's splice alone;
//   - SelfDrawnParagraph: the self-drawn view typing into the middle of one
//     paragraph of 16 KiB to 1 MiB, of words or of one word;
//   - UndoStep, UndoRedo: one separate editing step in the 100 KB document,
//     and undoing and redoing it;
//   - UndoMemory: heap held after 1,000 separate typing steps in the 100 KB
//     document (each step leaves one undo snapshot).
// Needs a display: scripts/run-bench.sh gives it one.
//
// Sections: documents · GTK set-up · native and plain GTK keystrokes · model
// keystrokes · undo memory.
#include <benchmark/benchmark.h>

#include <gtk/gtk.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>

#include <string>
#include <vector>

#include "bench/GtkBenchWindow.h"
#include "bridge-gtk/jx_gtk.h"
#include "bridge-gtk/jx_gtk_text.h"
#include "foundation/String.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/core/JXWindow.h"
#include "foundation/Number.h"
#include "toolkit/text/AttributedString.h"
#include "toolkit/text/JXMarkdown.h"
#include "toolkit/text/JXTextStyle.h"
#include "toolkit/text/JXTextView.h"

namespace {

// ---- documents ----------------------------------------------------------------------------
// Sentences of about 70 bytes, each with a bold, an italic and a coloured
// word, in paragraphs of five: three runs of style per sentence.
Ref<AttributedString> styledDocument(int32_t bytes) {
    static const char* kSentence = "The quick brown fox jumps over the lazy dog near the quiet river bank. ";
    std::string text;
    while (int32_t(text.size()) < bytes) {
        text += kSentence;
        if ((text.size() / 71) % 5 == 0) text += "\n";
    }
    text.resize(size_t(bytes));
    Ref<AttributedString> as = AttributedString::withString(String::withCString(text.c_str()));
    for (int32_t at = 0; at + 60 < bytes; at += 71) {
        JXTextStyle::setBold(as, true, at + 4, 5);
        JXTextStyle::setItalic(as, true, at + 20, 5);
        JXTextStyle::setColor(as, 0xC0392B, at + 35, 4);
    }
    return as;
}

int32_t positionOf(int32_t which, int32_t length) { return which == 0 ? 0 : which == 1 ? length / 2 : length; }

void drain() {
    while (g_main_context_iteration(nullptr, FALSE)) {}
}

// ---- GTK set-up ---------------------------------------------------------------------------
BenchGui& gui() { return benchGui("text bench"); }

// ---- native and plain GTK keystrokes -----------------------------------------------------
void BM_NativeKeystroke(benchmark::State& state) {
    BenchGui& g = gui();
    if (!g.ok) {
        state.SkipWithError("no display");
        return;
    }
    Ref<JXTextView> tv = make<JXTextView>();
    g.root->addSubview(tv, JXRect{10, 10, 600, 440});
    g.window->displayAll();
    if (!tv->isNative()) {
        state.SkipWithError("no native text view");
        return;
    }
    tv->setAttributedText(styledDocument(int32_t(state.range(0))));
    tv->focus();  // typed into: the view has the focus, as the plain one does
    drain();
    const int32_t win = tv->nativeWin, node = tv->nativeNode;
    for (auto _ : state) {
        // The toolkit's selection shows the caret, as a user's keystroke does.
        jx_gtk_textview_set_selection(win, node, positionOf(int32_t(state.range(1)), tv->length()), 0);
        jx_gtk_test_textview_type(win, node, "x");  // reported, pulled into the model
        drain();
    }
    benchmark::DoNotOptimize(tv->length());
    tv->removeFromSuperview();
    drain();
}

void BM_PlainGtkKeystroke(benchmark::State& state) {
    if (!gui().ok) {
        state.SkipWithError("no display");
        return;
    }
    GtkWidget* top = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(top), 640, 480);
    GtkWidget* sw = gtk_scrolled_window_new();
    GtkWidget* view = gtk_text_view_new();
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD_CHAR);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(sw), view);
    gtk_window_set_child(GTK_WINDOW(top), sw);
    gtk_window_present(GTK_WINDOW(top));
    GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    // The same text and styles as tags, set once.
    Ref<AttributedString> doc = styledDocument(int32_t(state.range(0)));
    gtk_text_buffer_set_text(b, doc->_text()->cString(), doc->length());
    GtkTextTag* bold = gtk_text_buffer_create_tag(b, nullptr, "weight", PANGO_WEIGHT_BOLD, nullptr);
    GtkTextTag* italic = gtk_text_buffer_create_tag(b, nullptr, "style", PANGO_STYLE_ITALIC, nullptr);
    GtkTextTag* red = gtk_text_buffer_create_tag(b, nullptr, "foreground", "#c0392b", nullptr);
    for (int32_t at = 0; at + 60 < doc->length(); at += 71) {
        GtkTextIter s, e;
        const struct {
            GtkTextTag* tag;
            int off, len;
        } spans[] = {{bold, 4, 5}, {italic, 20, 5}, {red, 35, 4}};
        for (const auto& sp : spans) {
            gtk_text_buffer_get_iter_at_offset(b, &s, at + sp.off);
            gtk_text_buffer_get_iter_at_offset(b, &e, at + sp.off + sp.len);
            gtk_text_buffer_apply_tag(b, sp.tag, &s, &e);
        }
    }
    drain();
    for (auto _ : state) {
        GtkTextIter it;
        const int32_t chars = gtk_text_buffer_get_char_count(b);
        gtk_text_buffer_get_iter_at_offset(b, &it, positionOf(int32_t(state.range(1)), chars));
        gtk_text_buffer_place_cursor(b, &it);
        // GtkTextView keeps the caret in view when the user types: so does this.
        gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(view), gtk_text_buffer_get_insert(b));
        gtk_text_buffer_begin_user_action(b);
        gtk_text_buffer_delete_selection(b, TRUE, TRUE);
        gtk_text_buffer_insert_interactive_at_cursor(b, "x", 1, TRUE);
        gtk_text_buffer_end_user_action(b);
        drain();
    }
    gtk_window_destroy(GTK_WINDOW(top));
    drain();
}

// A self-drawn text view of 600 x 440 in a view tree, given a text and laid
// out once, as a view on screen is before the user types.
struct SelfDrawnView {
    Ref<JXViewTree> tree = make<JXViewTree>();
    Ref<JXView> root = make<JXView>();
    Ref<JXTextView> tv = make<JXTextView>();
    explicit SelfDrawnView(const AttributedString* text) {
        root->attachTo(tree, JXRect{0, 0, 640, 480});
        root->addSubview(tv, JXRect{10, 10, 600, 440});
        tv->setAttributedText(text);
        (void)tv->drawnLines();
    }
};

// ---- model keystrokes -----------------------------------------------------------------------
// The self-drawn view: one typing run, so the keystroke is the model's
// splice, re-wrapping the paragraph typed into, the caret and keeping the
// caret in view.
void BM_ModelKeystroke(benchmark::State& state) {
    if (!gui().ok) {
        state.SkipWithError("no display");
        return;
    }
    SelfDrawnView view(styledDocument(int32_t(state.range(0))));
    JXTextView* tv = view.tv.get();
    Ref<String> key = String::withCString("x");
    for (auto _ : state) {
        tv->selStart = tv->caret = tv->anchor = positionOf(int32_t(state.range(1)), tv->length());
        tv->selLen = 0;
        tv->typeText(key);
    }
}

void BM_SpliceKeystroke(benchmark::State& state) {
    Ref<AttributedString> doc = styledDocument(int32_t(state.range(0)));
    Ref<AttributedString> key = AttributedString::withString(String::withCString("x"));
    for (auto _ : state) {
        Range at(positionOf(int32_t(state.range(1)), doc->length()), 0);
        doc->replaceWithAttributed(&at, key);
    }
}

// The self-drawn view typing into one paragraph of 16 KiB to 1 MiB, in its
// middle: words (sentences with styled words) or one word (the same without
// spaces, so every line is a piece of it). A keystroke re-wraps only the
// lines it can change.
Ref<AttributedString> paragraph(int32_t bytes, bool oneWord) {
    Ref<AttributedString> as = styledDocument(bytes);
    std::string text = as->_text()->cString();
    for (char& c : text) {
        if (c == '\n') c = ' ';
        if (oneWord && c == ' ') c = 'w';
    }
    Ref<AttributedString> out = AttributedString::withString(String::withCString(text.c_str()));
    for (int32_t at = 0; at + 60 < bytes; at += 71) {
        JXTextStyle::setBold(out, true, at + 4, 5);
        JXTextStyle::setItalic(out, true, at + 20, 5);
        JXTextStyle::setColor(out, 0xC0392B, at + 35, 4);
    }
    return out;
}

void BM_SelfDrawnParagraphKeystroke(benchmark::State& state) {
    if (!gui().ok) {
        state.SkipWithError("no display");
        return;
    }
    SelfDrawnView view(paragraph(int32_t(state.range(0)), state.range(1) == 1));
    JXTextView* tv = view.tv.get();
    Ref<String> key = String::withCString("x");
    for (auto _ : state) {
        tv->selStart = tv->caret = tv->anchor = tv->length() / 2;
        tv->selLen = 0;
        tv->typeText(key);
    }
    state.counters["lines"] = double(tv->drawnLines()->count());
}

// The self-drawn view typing one key into a document of 125,000 to 1,000,000
// lines (a line of about 40 bytes each, every tenth word bold), at its end
// (at:2) or in its middle (at:1), once it has been laid out and drawn, as on
// screen: a keystroke re-wraps only the lines it can change, so its cost
// should not grow with the document.
Ref<AttributedString> longDocument(int32_t lines) {
    std::string text;
    text.reserve(size_t(lines) * 42);
    std::vector<int32_t> bold;
    for (int32_t k = 0; k < lines; ++k) {
        if (k % 10 == 0) bold.push_back(int32_t(text.size()));
        text += "Line ";
        text += std::to_string(k);
        text += " of the long document, in words.\n";
    }
    Ref<AttributedString> as = AttributedString::withString(String::withCString(text.c_str()));
    for (int32_t at : bold) JXTextStyle::setBold(as, true, at, 4);
    return as;
}

// load: how the text came in and how keys arrive. 0: styled text handed over
// (setAttributedText), keys typed (one typing run); 1: plain text (setText),
// keys typed; 2: plain text, each key inserted by the program (insertText,
// an undo step each). The first key, which lays out the lines up to the caret,
// is pressed before the timing starts.
void BM_SelfDrawnDocumentKeystroke(benchmark::State& state) {
    if (!gui().ok) {
        state.SkipWithError("no display");
        return;
    }
    Ref<AttributedString> doc = longDocument(int32_t(state.range(0)));
    const int64_t load = state.range(2);
    SelfDrawnView view(load == 0 ? doc.get() : nullptr);
    JXTextView* tv = view.tv.get();
    if (load != 0) {
        tv->setText(doc->_text());
        (void)tv->drawnLines();
    }
    const int32_t at = state.range(1) == 2 ? tv->length() : tv->length() / 2;
    Range caret(at, 0);
    tv->setSelectedRange(&caret);
    Ref<String> key = String::withCString("x");
    auto press = [&] {
        if (load == 2) tv->insertText(key);
        else tv->typeText(key);  // one typing run: the caret moves on with each key
    };
    press();
    for (auto _ : state) press();
    state.counters["lines"] = double(tv->drawnLines()->count());
}

// A program's load and the keys after it, in a window: 62,500 to 500,000
// lines loaded (load 0: setText, 1: setAttributedText), the caret put at the
// end with setSelectedRange, then 200 keys typed, the window painted after
// each (displayAll and the bridge's render). Nothing lays the text out before
// the first key: the time of the 200 keys includes it.
class SelfDrawnTextView : public JXTextView {
public:
    // A GTK window would show a native text view: this one draws itself.
    int32_t kind() const override { return JXKindView; }
};

void BM_SelfDrawnLoadThenType(benchmark::State& state) {
    if (!gui().ok) {
        state.SkipWithError("no display");
        return;
    }
    constexpr int kKeys = 200;
    const int32_t lines = int32_t(state.range(0));
    std::string text;
    for (int32_t k = 0; k < lines; ++k) text += "line of text number " + std::to_string(k) + "\n";
    Ref<String> doc = String::withCString(text.c_str());
    Ref<JXWindow> win = make<JXWindow>();
    Ref<JXView> root = make<JXView>();
    win->open("load then type", JXRect{0, 0, 640, 480}, root);
    Ref<JXTextView> tv = make<SelfDrawnTextView>();
    root->addSubview(tv, JXRect{10, 10, 600, 440});
    win->displayAll();
    jx_gtk_render(win->handle());
    Ref<String> key = String::withCString("x");
    for (auto _ : state) {
        state.PauseTiming();
        if (state.range(1) == 0) tv->setText(doc);
        else tv->setAttributedText(AttributedString::withString(doc));
        Range end(tv->length(), 0);
        tv->setSelectedRange(&end);
        state.ResumeTiming();
        for (int k = 0; k < kKeys; ++k) {
            tv->typeText(key);
            win->displayAll();
            jx_gtk_render(win->handle());
        }
    }
    state.counters["per_key"] =
        benchmark::Counter(double(kKeys), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["native"] = double(tv->isNative());
    win->close();
}

void DocumentSizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"lines", "at", "load"});
    for (int64_t load : {0, 1, 2})
        for (int64_t at : {1, 2})
            for (int64_t lines : {125000, 250000, 500000, 1000000}) b->Args({lines, at, load});
    b->Unit(benchmark::kMicrosecond);
}

void ParagraphSizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"bytes", "one_word"});
    for (int64_t oneWord : {0, 1})
        for (int64_t bytes : {16 << 10, 64 << 10, 256 << 10, 1 << 20}) b->Args({bytes, oneWord});
    b->Unit(benchmark::kMicrosecond);
}

// ---- undo steps -------------------------------------------------------------------------------
// One undo step in the 100 KB document: a one-character insertion at a new
// place (its own step), as the user clicks elsewhere and types.
void BM_UndoStep(benchmark::State& state) {
    Ref<JXViewTree> tree = make<JXViewTree>();
    Ref<JXView> root = make<JXView>();
    root->attachTo(tree, JXRect{0, 0, 640, 480});
    Ref<JXTextView> tv = make<JXTextView>();
    tv->setAttributedText(styledDocument(100 * 1024));
    Ref<String> key = String::withCString("x");
    int32_t step = 0;
    for (auto _ : state) {
        const int32_t at = (++step * 7919) % tv->length();
        Range r(at, 0);
        tv->setSelectedRange(&r);
        tv->insertText(key);
    }
}

// Undoing and redoing one such step.
void BM_UndoRedo(benchmark::State& state) {
    Ref<JXViewTree> tree = make<JXViewTree>();
    Ref<JXView> root = make<JXView>();
    root->attachTo(tree, JXRect{0, 0, 640, 480});
    Ref<JXTextView> tv = make<JXTextView>();
    tv->setAttributedText(styledDocument(100 * 1024));
    Range r(tv->length() / 2, 0);
    tv->setSelectedRange(&r);
    tv->insertText(String::withCString("x"));
    for (auto _ : state) {
        tv->undo();
        tv->redo();
    }
}

// ---- many runs ------------------------------------------------------------------------------
// Alternating emphasis ("*a*a*a..."), one run per byte, and as many
// setAttribute calls one after another: each costs what it touches.
void BM_MarkdownAlternating(benchmark::State& state) {
    std::string md;
    while (int64_t(md.size()) < state.range(0)) md += "*a*a";
    for (auto _ : state) benchmark::DoNotOptimize(JXMarkdown::parse(md.c_str())->runCount());
}

void BM_SetAttributeRuns(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    Ref<String> key = String::withCString("bold");
    Ref<Number> yes = Number::withBool(true);
    for (auto _ : state) {
        Ref<AttributedString> as = AttributedString::withString(String::withCString(std::string(size_t(2 * n), 'a').c_str()));
        for (int32_t k = 0; k < n; ++k) {
            Range r(2 * k, 1);
            as->setAttribute(key, yes, &r);
        }
        benchmark::DoNotOptimize(as->runCount());
    }
}

// A find-and-style-all over 100,000 words: every other word made bold, from
// the first match to the last (arg 0) or from the last to the first (arg 1),
// the order that keeps earlier offsets valid while styling.
void BM_StyleEveryOtherWord(benchmark::State& state) {
    constexpr int32_t kWords = 100000;
    const bool backwards = state.range(0) != 0;
    std::string text;
    for (int32_t i = 0; i < kWords; ++i) text += "word ";
    Ref<String> plain = String::withCString(text.c_str());
    Ref<String> key = String::withCString("bold");
    Ref<Number> yes = Number::withBool(true);
    for (auto _ : state) {
        Ref<AttributedString> as = AttributedString::withString(plain);
        for (int32_t j = 0; j < kWords / 2; ++j) {
            const int32_t word = 2 * (backwards ? kWords / 2 - 1 - j : j) + 1;
            Range r(word * 5, 4);
            as->setAttribute(key, yes, &r);
        }
        benchmark::DoNotOptimize(as->runCount());
    }
}

// The heap 10 MB of styled text holds once parsed from markdown: alternating
// emphasis (a run every byte or two, arg 0) and prose (an emphasised word and
// a code word in each sentence, arg 1). The heap counts every block malloc
// hands out, those it maps from the system on their own included (large
// arrays); the growth of the resident memory is a counter beside it.
std::string markdownCorpus(bool prose) {
    std::string md;
    while (md.size() < (10u << 20)) {
        md += prose ? "The quick brown fox jumps over the *lazy* dog while `grep` reads the logs again. " : "*a*b";
    }
    return md;
}

double heapBytes() {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks) + double(m.hblkhd);
}

void BM_StyledTextMemory(benchmark::State& state) {
    const std::string md = markdownCorpus(state.range(0) != 0);
    for (auto _ : state) {
        malloc_trim(0);
        const double before = heapBytes(), rssBefore = residentBytes();
        Ref<AttributedString> as = JXMarkdown::parse(md.c_str());
        state.counters["held_MB"] = (heapBytes() - before) / (1024.0 * 1024.0);
        state.counters["rss_MB"] = (residentBytes() - rssBefore) / (1024.0 * 1024.0);
        state.counters["runs"] = double(as->runCount());
        benchmark::DoNotOptimize(as->runCount());
    }
}

// What the same styled text holds as Pango keeps it for a label or a text
// layout: the text and a PangoAttrList with one attribute per style of each
// run (the toolkit's runs of the parse above, made once, not timed).
void BM_StyledTextMemoryPango(benchmark::State& state) {
    const std::string md = markdownCorpus(state.range(0) != 0);
    Ref<AttributedString> as = JXMarkdown::parse(md.c_str());
    struct Span {
        guint start, end;
        bool bold, italic, mono;
    };
    std::vector<Span> spans;
    for (uint32_t k = 0; k < as->runCount(); ++k) {
        Ref<Range> r = as->runRange(k);
        Ref<JXTextStyle> st = JXTextStyle::of(as->_runAttributesRef(k));
        if (st->bold || st->italic || st->monospace)
            spans.push_back({guint(r->location), guint(r->location + r->length), st->bold, st->italic, st->monospace});
    }
    const std::string text = as->_text()->cString();
    as = nullptr;
    for (auto _ : state) {
        malloc_trim(0);
        const double before = heapBytes(), rssBefore = residentBytes();
        char* held = g_strndup(text.data(), text.size());
        PangoAttrList* list = pango_attr_list_new();
        auto add = [&](PangoAttribute* a, const Span& sp) {
            a->start_index = sp.start;
            a->end_index = sp.end;
            pango_attr_list_insert(list, a);
        };
        for (const Span& sp : spans) {
            if (sp.bold) add(pango_attr_weight_new(PANGO_WEIGHT_BOLD), sp);
            if (sp.italic) add(pango_attr_style_new(PANGO_STYLE_ITALIC), sp);
            if (sp.mono) add(pango_attr_family_new("monospace"), sp);
        }
        state.counters["held_MB"] = (heapBytes() - before) / (1024.0 * 1024.0);
        state.counters["rss_MB"] = (residentBytes() - rssBefore) / (1024.0 * 1024.0);
        state.counters["runs"] = double(spans.size());
        pango_attr_list_unref(list);
        g_free(held);
    }
}

// ---- undo memory ----------------------------------------------------------------------------
// 1,000 insertions at different places, each its own undo step; the heap
// the view holds afterwards, beyond the document itself.
void BM_UndoMemory(benchmark::State& state) {
    for (auto _ : state) {
        Ref<JXViewTree> tree = make<JXViewTree>();
        Ref<JXView> root = make<JXView>();
        root->attachTo(tree, JXRect{0, 0, 640, 480});
        Ref<JXTextView> tv = make<JXTextView>();
        tv->setAttributedText(styledDocument(100 * 1024));
        const double before = heapBytes();
        Ref<String> key = String::withCString("x");
        for (int32_t step = 0; step < 1000; ++step) {
            const int32_t at = (step * 7919) % tv->length();
            Range r(at, 0);
            tv->setSelectedRange(&r);
            tv->insertText(key);  // one undo step each
        }
        state.counters["held_MB"] = (heapBytes() - before) / (1024.0 * 1024.0);
        benchmark::DoNotOptimize(tv->canUndo());
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"bytes", "at"});
    for (int64_t bytes : {10 * 1024, 100 * 1024})
        for (int64_t at : {0, 1, 2}) b->Args({bytes, at});
    b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_NativeKeystroke)->Apply(Sizes);
BENCHMARK(BM_PlainGtkKeystroke)->Apply(Sizes);
BENCHMARK(BM_ModelKeystroke)->Apply(Sizes);
BENCHMARK(BM_SpliceKeystroke)->Apply(Sizes);
BENCHMARK(BM_SelfDrawnParagraphKeystroke)->Apply(ParagraphSizes);
BENCHMARK(BM_SelfDrawnDocumentKeystroke)->Apply(DocumentSizes);
BENCHMARK(BM_SelfDrawnLoadThenType)
    ->ArgNames({"lines", "load"})
    ->ArgsProduct({{62500, 500000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoRedo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkdownAlternating)->Arg(10 << 10)->Arg(160 << 10)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetAttributeRuns)->Arg(160000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleEveryOtherWord)->ArgName("backwards")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyledTextMemory)->ArgName("prose")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyledTextMemoryPango)->ArgName("prose")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
