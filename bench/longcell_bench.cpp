// A table reloaded with one very long cell, until the window on the screen
// has painted the frame that shows it, next to a GtkColumnView given the
// same cell.
// A table of 20 rows x 2 columns in a GTK window (the driver's column view);
// row 0, column 0 holds a text of N characters (32: a short cell, as every
// other; 4,000,000: a file's one very long field), whose start changes with
// every reload; the cell beside it is short. Each iteration reloads the data
// and runs the main loop until the window has painted (its frame clock's
// after-paint) a frame whose label shows the new start: what the user waits
// for. The peer is a plain GtkColumnView of the same rows and cells in a
// window of the same size, relabelling its bound cells in place with the
// whole texts, as a GTK program whose data changed does. Real time.
// Needs a display: scripts/run-bench.sh gives it one.
//
// Sections: set-up · the table · GtkColumnView.
#include <benchmark/benchmark.h>

#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "bench/GtkBenchWindow.h"
#include "bridge-gtk/jx_gtk.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/views/JXTableView.h"

namespace {

// ---- set-up -------------------------------------------------------------------------------------
constexpr int kScreenW = 600, kScreenH = 400;
constexpr int kRows = 20;

// The cells: row 0, column 0 is "v<version> " and words up to n characters;
// the others are short.
struct Cells {
    std::string longCell;
    std::string shortCells[kRows][2];
    int version = 0;
    void make(int n) {
        ++version;
        longCell = "v" + std::to_string(version) + " ";
        const std::string words = "lorem ipsum dolor sit amet ";
        longCell.reserve(size_t(n) + words.size());
        while (longCell.size() < size_t(n)) longCell += words;
        longCell.resize(size_t(n));
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < 2; ++c) shortCells[r][c] = "r" + std::to_string(r) + " c" + std::to_string(c);
    }
    const char* at(int row, int col) const { return row == 0 && col == 0 ? longCell.c_str() : shortCells[row][col].c_str(); }
    std::string start() const { return "v" + std::to_string(version) + " "; }
};
Cells gCells;

// Whether a label under w shows a text that begins with start.
bool labelStarts(GtkWidget* w, const std::string& start) {
    if (GTK_IS_LABEL(w) && std::strncmp(gtk_label_get_text(GTK_LABEL(w)), start.c_str(), start.size()) == 0)
        return true;
    for (GtkWidget* c = gtk_widget_get_first_child(w); c; c = gtk_widget_get_next_sibling(c))
        if (labelStarts(c, start)) return true;
    return false;
}

// Runs the main loop until the window has painted a frame in which a label
// under view begins with start; false when none came within a minute (a
// stalled window is measured, never waited for without end).
bool paintedWithStart(GtkWidget* window, GtkWidget* view, const std::string& start) {
    GdkSurface* surface = window ? gtk_native_get_surface(GTK_NATIVE(window)) : nullptr;
    if (!surface) return false;
    struct Wait {
        GtkWidget* view;
        const std::string* start;
        bool painted;
    } wait{view, &start, false};
    GdkFrameClock* clock = gdk_surface_get_frame_clock(surface);
    const gulong id = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer p) {
                                           auto* w = static_cast<Wait*>(p);
                                           if (labelStarts(w->view, *w->start)) w->painted = true;
                                       }),
                                       &wait);
    gtk_widget_queue_draw(window);
    const gint64 until = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
    while (!wait.painted && g_get_monotonic_time() < until) g_main_context_iteration(nullptr, FALSE);
    g_signal_handler_disconnect(clock, id);
    return wait.painted;
}

// ---- the table ------------------------------------------------------------------------------------
struct Rows : Object, JXTableDataSource {
    int32_t numberOfRows(JXTableView*) override { return kRows; }
    const char* valueForCell(JXTableView*, int32_t row, int32_t col) override { return gCells.at(row, col); }
};

GtkWidget* columnViewIn(GtkWidget* w) {
    if (GTK_IS_COLUMN_VIEW(w)) return w;
    for (GtkWidget* c = gtk_widget_get_first_child(w); c; c = gtk_widget_get_next_sibling(c))
        if (GtkWidget* v = columnViewIn(c)) return v;
    return nullptr;
}

void BM_TableLongCellReloadOnScreen_Jaxtor(benchmark::State& state) {
    const int n = int(state.range(0));
    if (!benchApp()->boot()) {
        state.SkipWithError("no display");
        return;
    }
    gCells.make(n);
    Ref<Rows> rows = make<Rows>();
    Ref<JXWindow> win = make<JXWindow>();
    Ref<JXView> root = make<JXView>();
    win->open("long cell", JXRect{0, 0, kScreenW, kScreenH}, root.get());
    Ref<JXTableView> table = make<JXTableView>();
    table->addColumn("Name", 200);
    table->addColumn("Info", 200);
    root->addSubview(table, JXRect{0, 0, kScreenW, kScreenH});
    table->setDataSource(rows.get());
    table->reloadData();
    win->displayAll();
    GtkWidget* top = toplevelBesides(nullptr);
    GtkWidget* view = top ? columnViewIn(top) : nullptr;
    if (!view || !paintedWithStart(top, view, gCells.start())) {
        state.SkipWithError("the table was never painted");
        win->close();
        settleGtk();
        return;
    }
    for (auto _ : state) {
        gCells.make(n);
        table->reloadData();
        win->displayAll();
        if (!paintedWithStart(top, view, gCells.start())) {
            state.SkipWithError("the window painted no frame with the new cell within a minute");
            break;
        }
    }
    state.counters["chars"] = n;
    win->close();
    settleGtk();
}

// ---- GtkColumnView ----------------------------------------------------------------------------------
// The cells bound now, with their columns: relabelled in place on a change.
std::map<GtkListItem*, int> gBound;

void setupCell(GtkSignalListItemFactory*, GtkListItem* item, gpointer) {
    GtkWidget* l = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(l), 0.0f);
    gtk_label_set_ellipsize(GTK_LABEL(l), PANGO_ELLIPSIZE_END);
    gtk_list_item_set_child(item, l);
}
void bindCell(GtkSignalListItemFactory*, GtkListItem* item, gpointer col) {
    const int row = int(gtk_list_item_get_position(item));
    gtk_label_set_text(GTK_LABEL(gtk_list_item_get_child(item)), gCells.at(row, GPOINTER_TO_INT(col)));
    gBound[item] = GPOINTER_TO_INT(col);
}
void unbindCell(GtkSignalListItemFactory*, GtkListItem* item, gpointer) { gBound.erase(item); }

void BM_TableLongCellReloadOnScreen_GtkColumnView(benchmark::State& state) {
    const int n = int(state.range(0));
    if (!benchApp()->boot()) {
        state.SkipWithError("no display");
        return;
    }
    gCells.make(n);
    gBound.clear();
    GtkStringList* strings = gtk_string_list_new(nullptr);
    for (int r = 0; r < kRows; ++r) gtk_string_list_append(strings, "");
    GtkWidget* view = gtk_column_view_new(GTK_SELECTION_MODEL(gtk_single_selection_new(G_LIST_MODEL(strings))));
    for (int c = 0; c < 2; ++c) {
        GtkListItemFactory* f = gtk_signal_list_item_factory_new();
        g_signal_connect(f, "setup", G_CALLBACK(setupCell), nullptr);
        g_signal_connect(f, "bind", G_CALLBACK(bindCell), GINT_TO_POINTER(c));
        g_signal_connect(f, "unbind", G_CALLBACK(unbindCell), nullptr);
        GtkColumnViewColumn* col = gtk_column_view_column_new(c == 0 ? "Name" : "Info", f);
        gtk_column_view_column_set_fixed_width(col, 200);
        gtk_column_view_append_column(GTK_COLUMN_VIEW(view), col);
        g_object_unref(col);
    }
    PlainGtkWindow plain;
    if (!plain.open(view, kScreenW, kScreenH) || !paintedWithStart(plain.window, view, gCells.start())) {
        state.SkipWithError("the column view was never painted");
        plain.close();
        return;
    }
    for (auto _ : state) {
        gCells.make(n);
        for (const auto& [item, col] : gBound)
            gtk_label_set_text(GTK_LABEL(gtk_list_item_get_child(item)),
                               gCells.at(int(gtk_list_item_get_position(item)), col));
        if (!paintedWithStart(plain.window, view, gCells.start())) {
            state.SkipWithError("the window painted no frame with the new cell within a minute");
            break;
        }
    }
    state.counters["chars"] = n;
    plain.close();
    gBound.clear();
}

}  // namespace

BENCHMARK(BM_TableLongCellReloadOnScreen_Jaxtor)->Arg(32)->Arg(4000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TableLongCellReloadOnScreen_GtkColumnView)
    ->Arg(32)
    ->Arg(4000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
