// Repainting a large image shown in a scroll view, next to GTK 4 + cairo.
// The same pixels (one 0xAARRGGBB buffer, opaque), in a window of the same
// size (800 x 600), scrolled to the middle of the document, at zoom 1 and
// 1/2, for images of 8000 x 8000 and 16000 x 16000:
//   - Jaxtor: a JXScrollView whose document holds a view drawing the image
//     with JXGraphics::drawPixels; one repaint is the view marked dirty, the
//     window's display pass and a frame of the window;
//   - GTK + cairo: a GtkScrolledWindow over a GtkDrawingArea the size of the
//     zoomed image whose draw function paints the buffer as a cairo image
//     surface; one repaint is gtk_widget_queue_draw and a frame.
// A repaint ends when the window's frame clock has painted the frame (its
// after-paint): what the user waits for, the same kind of frame on both sides.
// Counter peak_MiB: how far the process's peak resident memory rises above
// its resident memory during one repaint (the highest of three, after the
// timed ones).
// Times are the process's CPU time per repaint, with GTK's default renderer
// (OpenGL) or, run with GSK_RENDERER=cairo, its Cairo renderer (`make bench`
// runs both).
// Needs a display: scripts/run-bench.sh gives it one. Run the two sides
// interleaved and repeated, e.g.
//   scripts/run-bench.sh build/release/bin/bench_image --benchmark_repetitions=9
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
//
// Sections: the image · memory · Jaxtor · GTK + cairo.
#include <benchmark/benchmark.h>

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench/GtkBenchWindow.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/views/JXScrollView.h"

namespace {

constexpr int kWinW = 800, kWinH = 600;

// ---- the image --------------------------------------------------------------------------------------
// One buffer of 16000 x 16000 words; a smaller image is its first w x h words.
constexpr int kMaxSide = 16000;
uint32_t* imageWords() {
    static std::unique_ptr<uint32_t[]> words;
    if (!words) {
        words.reset(new uint32_t[size_t(kMaxSide) * kMaxSide]);
        for (size_t i = 0; i < size_t(kMaxSide) * kMaxSide; ++i)
            words[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8 & 0xFFFFFFu);
    }
    return words.get();
}

struct Shape {
    int side, den;  // the image is side x side, shown at 1/den
    int docH() const { return side / den; }
};
Shape shapeOf(const benchmark::State& state) { return Shape{int(state.range(0)), int(state.range(1))}; }

// ---- memory -----------------------------------------------------------------------------------------
long statusKiB(const char* field) {
    long v = -1;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const size_t n = std::strlen(field);
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, field, n) == 0) v = std::atol(line + n);
        std::fclose(f);
    }
    return v;
}

// The rise of the peak resident memory above the resident memory over one
// call of repaint, in MiB; 0 when the kernel does not let the peak be reset.
template <class Repaint>
double peakRiseMiB(Repaint repaint) {
    double worst = 0;
    for (int k = 0; k < 3; ++k) {
        FILE* f = std::fopen("/proc/self/clear_refs", "w");
        if (!f) return 0;
        std::fputs("5", f);  // resets the peak to the resident size
        std::fclose(f);
        const long before = statusKiB("VmRSS:");
        repaint();
        const long peak = statusKiB("VmHWM:");
        if (before >= 0 && peak >= 0 && double(peak - before) / 1024.0 > worst) worst = double(peak - before) / 1024.0;
    }
    return worst;
}

// ---- Jaxtor -------------------------------------------------------------------------------------------
struct Picture : JXView {
    const uint8_t* data = nullptr;
    int32_t side = 0, den = 1;
    int64_t paints = 0;
    void drawRect(JXGraphics* g, JXRect) override {
        ++paints;
        const int16_t shown = int16_t(side / den);
        g->drawPixels(data, side, side, JXPIX_ARGB32, JXRect{0, 0, int16_t(side), int16_t(side)},
                      JXRect{0, 0, shown, shown}, 255);
    }
};

void BM_ScrolledImageRepaint_Jaxtor(benchmark::State& state) {
    const Shape s = shapeOf(state);
    if (!benchApp()->boot()) {
        state.SkipWithError("no display");
        return;
    }
    auto win = make<JXWindow>();
    auto root = make<JXView>();
    win->open("image", JXRect{0, 0, kWinW, kWinH}, root.get());
    auto sv = make<JXScrollView>();
    root->addSubview(sv, JXRect{0, 0, kWinW, kWinH});
    sv->setDocumentHeight(s.docH());
    auto pic = make<Picture>();
    pic->data = reinterpret_cast<const uint8_t*>(imageWords());
    pic->side = s.side;
    pic->den = s.den;
    sv->document()->addSubview(pic, JXRect{0, 0, int16_t(kWinW), int16_t(s.docH())});
    win->displayAll();
    settleGtk();
    sv->scrollTo(s.docH() / 2);
    win->displayAll();
    settleGtk();
    GtkWidget* top = toplevelBesides(nullptr);
    if (!top || !waitForPaint(top)) {
        state.SkipWithError("the window was never shown");
        win->close();
        settleGtk();
        return;
    }
    bool painted = true;
    auto repaint = [&] {
        pic->setNeedsDisplay();
        win->displayAll();
        painted = waitForPaint(top) && painted;
    };
    const int64_t before = pic->paints;
    for (auto _ : state) repaint();
    if (!painted) state.SkipWithError("the window painted no frame");
    state.counters["draws"] = double(pic->paints - before) / double(state.iterations());
    state.counters["peak_MiB"] = peakRiseMiB(repaint);
    state.counters["offset"] = sv->scrollPx();
    win->close();
    settleGtk();
}

// ---- GTK + cairo ---------------------------------------------------------------------------------------
struct CairoImage {
    cairo_surface_t* surface = nullptr;
    int den = 1;
    int64_t paints = 0;
};

void drawImage(GtkDrawingArea*, cairo_t* cr, int, int, gpointer p) {
    auto* img = static_cast<CairoImage*>(p);
    ++img->paints;
    cairo_scale(cr, 1.0 / img->den, 1.0 / img->den);
    cairo_set_source_surface(cr, img->surface, 0, 0);
    cairo_paint(cr);
}

void BM_ScrolledImageRepaint_GtkCairo(benchmark::State& state) {
    const Shape s = shapeOf(state);
    if (!benchApp()->boot()) {
        state.SkipWithError("no display");
        return;
    }
    CairoImage img;
    img.den = s.den;
    img.surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(imageWords()),
                                                      CAIRO_FORMAT_ARGB32, s.side, s.side, s.side * 4);
    GtkWidget* area = gtk_drawing_area_new();
    gtk_widget_set_size_request(area, kWinW, s.docH());
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(area), drawImage, &img, nullptr);
    PlainGtkWindow plain;
    const bool shown = plain.open(area, kWinW, kWinH);
    if (shown) {
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(plain.scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
        plain.layout();
        GtkAdjustment* adj = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(plain.scrolled));
        gtk_adjustment_set_value(adj, s.docH() / 2);
        settleGtk();
        waitForPaint(plain.window);
        bool painted = true;
        auto repaint = [&] {
            gtk_widget_queue_draw(area);
            painted = waitForPaint(plain.window) && painted;
        };
        const int64_t before = img.paints;
        for (auto _ : state) repaint();
        if (!painted) state.SkipWithError("the window painted no frame");
        state.counters["draws"] = double(img.paints - before) / double(state.iterations());
        state.counters["peak_MiB"] = peakRiseMiB(repaint);
        state.counters["offset"] = gtk_adjustment_get_value(adj);
    } else {
        state.SkipWithError("the window was never shown");
    }
    plain.close();
    cairo_surface_destroy(img.surface);
}

void shapes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"side", "den"});
    b->Args({8000, 1})->Args({16000, 1})->Args({16000, 2});
    b->Unit(benchmark::kMillisecond);
    // GTK's GL renderer rasterizes on threads of its own (Mesa's software GL
    // here): the process's time counts them on both sides.
    b->MeasureProcessCPUTime();
}

// The renderer is GTK's choice for the whole process (GSK_RENDERER): the
// names say which one ran, so one run of each pairs up in one table.
const bool registered = [] {
    const char* r = std::getenv("GSK_RENDERER");
    const std::string stem = r && std::strcmp(r, "cairo") == 0 ? "BM_ScrolledImageRepaintCairoRenderer"
                                                               : "BM_ScrolledImageRepaint";
    shapes(benchmark::RegisterBenchmark((stem + "_Jaxtor").c_str(), BM_ScrolledImageRepaint_Jaxtor));
    shapes(benchmark::RegisterBenchmark((stem + "_GtkCairo").c_str(), BM_ScrolledImageRepaint_GtkCairo));
    return true;
}();

}  // namespace
