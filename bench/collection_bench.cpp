// The collection view with 10,000 items, next to GtkGridView holding the same
// items (a GtkStringList under a multiple selection, each item a framed tile
// over a label, in a scrolled window of the same size):
//   - layout of the whole collection;
//   - a paint of one screen (1000 x 700), and layout plus that paint, both
//     rendered in software (the bridge's Cairo image render for the toolkit,
//     GSK's Cairo renderer to a texture for GTK);
//   - the same screen with 300 items (one screenful) and with 10,000: a paint
//     costs what the visible cells cost, not what the collection holds.
// Needs a display: scripts/run-bench.sh gives it one.
//
// Sections: set-up · layout · paint of one screen · GtkGridView.
#include <benchmark/benchmark.h>

#include <gtk/gtk.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/GtkBenchWindow.h"
#include "bridge-gtk/jx_gtk.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/views/JXCollectionView.h"

namespace {

// ---- set-up -------------------------------------------------------------------------------------
constexpr int kScreenW = 1000, kScreenH = 700;
constexpr int kTile = 40, kGap = 8;  // 20 columns: 10,000 items stay within 16-bit coordinates

const std::vector<std::string>& labels() {
    static std::vector<std::string> l = [] {
        std::vector<std::string> v;
        for (int i = 0; i < 10000; ++i) v.push_back("Item " + std::to_string(i));
        return v;
    }();
    return l;
}

Ref<JXCollectionView> collection(int n) {
    Ref<JXCollectionView> cv = make<JXCollectionView>();
    cv->setItemSize(kTile, kTile);
    cv->setSpacing(kGap, kGap);
    for (int i = 0; i < n; ++i) cv->addItem(nullptr, labels()[size_t(i)].c_str());
    cv->selectItem(3);
    return cv;
}

// ---- layout -------------------------------------------------------------------------------------
void BM_CollectionLayout_Jaxtor(benchmark::State& state) {
    Ref<JXCollectionView> cv = collection(int(state.range(0)));
    for (auto _ : state) {
        cv->layout(kScreenW);
        benchmark::DoNotOptimize(cv->contentHeight());
    }
    state.counters["items"] = double(state.range(0));
}

// ---- paint of one screen --------------------------------------------------------------------------
// A window of one screen holding the collection; `relayout` lays the whole
// collection out again before each paint.
void jaxtorScreen(benchmark::State& state, bool relayout) {
    if (!benchApp()->boot()) {
        state.SkipWithError("no display");
        return;
    }
    const int n = int(state.range(0));
    Ref<JXWindow> win = make<JXWindow>();
    Ref<JXCollectionView> cv = collection(n);
    Ref<JXView> root = make<JXView>();
    win->open("collection", JXRect{0, 0, kScreenW, kScreenH}, root.get());
    if (!win->isOpen()) {
        state.SkipWithError("no window handle left");
        return;
    }
    root->addSubview(cv, JXRect{0, 0, kScreenW, kScreenH});
    win->displayAll();
    jx_gtk_render(win->handle());
    // Checked once: only the cells of the screen were drawn, the selected
    // one where it belongs.
    const int visible = cv->lastPaintedItems();
    const int selectedX = 12 + 3 * (kTile + kGap) + 2, selectedY = 12 + kTile / 2;
    if (visible <= 0 || visible > 20 * 15 || (jx_gtk_pixel(selectedX, selectedY) & 0xFFFFFF) == 0xFFFFFF) {
        state.SkipWithError("the paint did not draw the screen's cells");
        win->close();
        return;
    }
    for (auto _ : state) {
        if (relayout) cv->layout(kScreenW);
        cv->setNeedsDisplay();
        win->displayAll();
        jx_gtk_render(win->handle());
    }
    state.counters["items"] = n;
    state.counters["drawn"] = visible;
    win->close();
}

void BM_CollectionPaintScreen_Jaxtor(benchmark::State& state) { jaxtorScreen(state, false); }
void BM_CollectionLayoutAndPaint_Jaxtor(benchmark::State& state) { jaxtorScreen(state, true); }

// ---- GtkGridView --------------------------------------------------------------------------------
void setupItem(GtkSignalListItemFactory*, GtkListItem* item, gpointer) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* tile = gtk_frame_new(nullptr);
    gtk_widget_set_size_request(tile, kTile - 16, kTile - 16);
    gtk_box_append(GTK_BOX(box), tile);
    gtk_box_append(GTK_BOX(box), gtk_label_new(""));
    gtk_list_item_set_child(item, box);
}

void bindItem(GtkSignalListItemFactory*, GtkListItem* item, gpointer) {
    GtkWidget* label = gtk_widget_get_last_child(gtk_list_item_get_child(item));
    auto* s = GTK_STRING_OBJECT(gtk_list_item_get_item(item));
    gtk_label_set_text(GTK_LABEL(label), gtk_string_object_get_string(s));
}

// A GtkGridView of n tiles under a multiple selection with item 3 selected.
GtkWidget* gridView(int n) {
    GtkStringList* list = gtk_string_list_new(nullptr);
    for (int i = 0; i < n; ++i) gtk_string_list_append(list, labels()[size_t(i)].c_str());
    GtkMultiSelection* sel = gtk_multi_selection_new(G_LIST_MODEL(list));
    gtk_selection_model_select_item(GTK_SELECTION_MODEL(sel), 3, TRUE);
    GtkListItemFactory* f = gtk_signal_list_item_factory_new();
    g_signal_connect(f, "setup", G_CALLBACK(setupItem), nullptr);
    g_signal_connect(f, "bind", G_CALLBACK(bindItem), nullptr);
    GtkWidget* grid = gtk_grid_view_new(GTK_SELECTION_MODEL(sel), f);
    gtk_grid_view_set_min_columns(GTK_GRID_VIEW(grid), 20);
    gtk_grid_view_set_max_columns(GTK_GRID_VIEW(grid), 20);
    return grid;
}

void gridScreen(benchmark::State& state, bool relayout) {
    if (!benchApp()->boot()) {  // starts GTK once for the process
        state.SkipWithError("no display");
        return;
    }
    PlainGtkWindow g;
    if (!g.open(gridView(int(state.range(0))), kScreenW, kScreenH) || !gtk_widget_get_first_child(g.view)) {
        state.SkipWithError("the grid view was never shown");
        g.close();
        return;
    }
    for (auto _ : state) {
        if (relayout) g.layout();
        g.paint();
    }
    state.counters["items"] = double(state.range(0));
    g.close();
}

void BM_CollectionPaintScreen_GtkGridView(benchmark::State& state) { gridScreen(state, false); }
void BM_CollectionLayoutAndPaint_GtkGridView(benchmark::State& state) { gridScreen(state, true); }

}  // namespace

BENCHMARK(BM_CollectionLayout_Jaxtor)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CollectionPaintScreen_Jaxtor)->Arg(300)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectionPaintScreen_GtkGridView)->Arg(300)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectionLayoutAndPaint_Jaxtor)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectionLayoutAndPaint_GtkGridView)->Arg(10000)->Unit(benchmark::kMillisecond);
