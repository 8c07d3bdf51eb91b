// The table view next to GtkColumnView, in one run.
// Tables of N rows x 4 columns, in a real window of the GTK driver for the
// toolkit and a GtkColumnView over a GtkStringList of the same rows in a
// scrolled window of the same size:
//   - reloadData (GTK: a new model of N rows handed to the column view);
//   - reload plus the first painted frame (the toolkit: displayAll, which
//     refills the native column view the driver shows for the table, and the
//     bridge's software render of the window's own drawing; GTK: layout and a
//     snapshot rendered by GSK's Cairo renderer);
//   - one scroll step: scroll to the middle and back, each followed by a
//     paint (the toolkit: the table's own scroll view, whose rows the driver
//     leaves undrawn while the native widget shows the table: see the
//     first frame's "rows_drawn");
//   - select-all by a Shift-click on the last row after a click on row 0,
//     and the native select-all (every row handed to applyNativeSelection;
//     GTK: gtk_selection_model_select_all on a GtkMultiSelection).
// Counters say how many of the N rows the window really holds: every data
// row is one row view and four cell views of the window's view tree, so a
// large table may not fit it (see "attached" and "placed").
// Needs a display: scripts/run-bench.sh gives it one.
//
// Sections: set-up · tables · GtkColumnView.
#include <benchmark/benchmark.h>

#include <gtk/gtk.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "bench/GtkBenchWindow.h"
#include "bridge-gtk/jx_gtk.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/views/JXTableView.h"

namespace {

// ---- set-up -------------------------------------------------------------------------------------
constexpr int kScreenW = 800, kScreenH = 600;
constexpr int kCols = 4;
constexpr int kRowH = 16;

constexpr int kMostRows = 10000;

// Every cell's text, made once: the tables borrow these pointers.
const std::vector<std::string>& cellTexts() {
    static const std::vector<std::string> t = [] {
        std::vector<std::string> v;
        char buf[32];
        for (int r = 0; r < kMostRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                std::snprintf(buf, sizeof buf, "r%d c%d", r, c);
                v.emplace_back(buf);
            }
        return v;
    }();
    return t;
}

struct Rows : Object, JXTableDataSource {
    int32_t n = 0;
    int64_t calls = 0;
    int32_t numberOfRows(JXTableView*) override { return n; }
    const char* valueForCell(JXTableView*, int32_t row, int32_t col) override {
        ++calls;
        return cellTexts()[size_t(row) * kCols + size_t(col)].c_str();
    }
};

// ---- tables ---------------------------------------------------------------------------------------
// A table larger than the window's tree warns on standard output for every
// row view it cannot attach, on each reload; the counters report that
// instead, so the toolkit's table benchmarks run with the output muted.
class QuietStdout {
public:
    QuietStdout() {
        std::cout.flush();
        std::fflush(stdout);
        saved_ = dup(1);
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && devnull >= 0) dup2(devnull, 1);
        if (devnull >= 0) ::close(devnull);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        if (saved_ < 0) return;
        dup2(saved_, 1);
        ::close(saved_);
    }

private:
    int saved_ = -1;
};

struct TableWindow {
    QuietStdout quiet;
    Ref<JXWindow> win;
    Ref<JXView> root;
    Ref<JXTableView> table;
    Ref<Rows> rows;

    bool open(int n) {
        if (!benchApp()->boot()) return false;
        rows = make<Rows>();
        rows->n = n;
        win = make<JXWindow>();
        root = make<JXView>();
        win->open("table", JXRect{0, 0, kScreenW, kScreenH}, root.get());
        if (!win->isOpen()) return false;
        table = make<JXTableView>();
        table->setRowHeight(kRowH);
        for (int c = 0; c < kCols; ++c) table->addColumn("Column", 150);
        table->setAllowsMultipleSelection(true);
        root->addSubview(table, JXRect{0, 0, kScreenW, kScreenH});
        table->setDataSource(rows.get());
        table->reloadData();
        win->displayAll();
        jx_gtk_render(win->handle());
        return table->isAttached();
    }
    void paint() {
        win->displayAll();
        jx_gtk_render(win->handle());
    }
    // Rows whose view the window's tree holds, and of those, rows placed at
    // their own offset (a frame's 16-bit y wraps past 32,767 pixels).
    void count(benchmark::State& state) {
        int attached = 0, placed = 0;
        for (int i = 0; i < table->builtRows(); ++i) {
            JXTableRow* rv = table->rowView(i);
            if (!rv || !rv->isAttached()) continue;
            ++attached;
            placed += rv->frame().y == i * kRowH;
        }
        state.counters["rows"] = rows->n;
        state.counters["attached"] = attached;
        state.counters["placed"] = placed;
    }
    void close() {
        if (win) win->close();
        while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    }
};

void BM_TableReload_Jaxtor(benchmark::State& state) {
    TableWindow w;
    if (!w.open(int(state.range(0)))) {
        state.SkipWithError("the table was never shown");
        w.close();
        return;
    }
    for (auto _ : state) w.table->reloadData();
    w.count(state);
    w.close();
}

void BM_TableReloadAndFirstFrame_Jaxtor(benchmark::State& state) {
    TableWindow w;
    if (!w.open(int(state.range(0)))) {
        state.SkipWithError("the table was never shown");
        w.close();
        return;
    }
    int32_t drawn = 0;
    for (auto _ : state) {
        w.table->reloadData();
        const int32_t before = w.table->drawCount;
        w.paint();
        drawn = w.table->drawCount - before;
    }
    state.counters["rows_drawn"] = drawn;
    w.count(state);
    w.close();
}

void BM_TableScrollStep_Jaxtor(benchmark::State& state) {
    TableWindow w;
    if (!w.open(int(state.range(0)))) {
        state.SkipWithError("the table was never shown");
        w.close();
        return;
    }
    JXScrollView* sv = w.table->scrollView();
    const int mid = std::min(w.rows->n * kRowH / 2, 32767);
    for (auto _ : state) {
        sv->scrollTo(int16_t(mid));
        w.paint();
        sv->scrollTo(0);
        w.paint();
    }
    sv->scrollTo(int16_t(mid));
    state.counters["offset"] = sv->scrollOffset();
    state.counters["wanted"] = mid;
    w.count(state);
    w.close();
}

void BM_TableShiftClickSelectAll_Jaxtor(benchmark::State& state) {
    TableWindow w;
    if (!w.open(int(state.range(0)))) {
        state.SkipWithError("the table was never shown");
        w.close();
        return;
    }
    const int last = w.rows->n - 1;
    Ref<JXEvent> shift = make<JXEvent>();
    shift->modifiers = JX_MOD_SHIFT;
    for (auto _ : state) {
        w.table->selectRow(0);
        if (JXTableRow* rv = w.table->rowView(last)) rv->mouseDown(shift.get());
        else w.table->extendSelectionTo(last);  // no view for it: the call its click would make
    }
    state.counters["selected"] = w.table->selectedCount();
    w.count(state);
    w.close();
}

void BM_TableNativeSelectAll_Jaxtor(benchmark::State& state) {
    TableWindow w;
    if (!w.open(int(state.range(0)))) {
        state.SkipWithError("the table was never shown");
        w.close();
        return;
    }
    std::vector<int32_t> all(size_t(w.rows->n));
    for (int i = 0; i < w.rows->n; ++i) all[size_t(i)] = i;
    for (auto _ : state) w.table->applyNativeSelection(all.data(), int32_t(all.size()));
    state.counters["selected"] = w.table->selectedCount();
    w.count(state);
    w.close();
}

// ---- GtkColumnView ----------------------------------------------------------------------------------
void setupCell(GtkSignalListItemFactory*, GtkListItem* item, gpointer) {
    gtk_list_item_set_child(item, gtk_label_new(""));
}

void bindCell(GtkSignalListItemFactory*, GtkListItem* item, gpointer col) {
    const guint r = gtk_list_item_get_position(item);
    const std::vector<std::string>& t = cellTexts();
    const size_t k = size_t(r) * kCols + size_t(GPOINTER_TO_INT(col));
    gtk_label_set_text(GTK_LABEL(gtk_list_item_get_child(item)), k < t.size() ? t[k].c_str() : "");
}

GtkMultiSelection* rowModel(int n) {
    GtkStringList* list = gtk_string_list_new(nullptr);
    std::vector<const char*> ptrs;
    for (int i = 0; i < n; ++i) ptrs.push_back(cellTexts()[size_t(i) * kCols].c_str());
    ptrs.push_back(nullptr);
    gtk_string_list_splice(list, 0, 0, ptrs.data());
    return gtk_multi_selection_new(G_LIST_MODEL(list));
}

// A GtkColumnView of rowModel(rows) with four fixed-width columns, in a
// plain window; reload hands it a new model, paint lays out and renders.
struct ColumnWindow {
    PlainGtkWindow plain;
    GtkWidget* view = nullptr;
    int n = 0;

    bool open(int rows) {
        if (!benchApp()->boot()) return false;  // starts GTK once for the process
        n = rows;
        view = gtk_column_view_new(GTK_SELECTION_MODEL(rowModel(n)));
        for (int c = 0; c < kCols; ++c) {
            GtkListItemFactory* f = gtk_signal_list_item_factory_new();
            g_signal_connect(f, "setup", G_CALLBACK(setupCell), nullptr);
            g_signal_connect(f, "bind", G_CALLBACK(bindCell), GINT_TO_POINTER(c));
            GtkColumnViewColumn* col = gtk_column_view_column_new("Column", f);
            gtk_column_view_column_set_fixed_width(col, 150);
            gtk_column_view_append_column(GTK_COLUMN_VIEW(view), col);
            g_object_unref(col);
        }
        return plain.open(view, kScreenW, kScreenH);
    }
    void reload() { gtk_column_view_set_model(GTK_COLUMN_VIEW(view), GTK_SELECTION_MODEL(rowModel(n))); }
    GtkSelectionModel* model() { return gtk_column_view_get_model(GTK_COLUMN_VIEW(view)); }
    void paint() {
        plain.layout();
        plain.paint();
    }
    void close() { plain.close(); }
};

template <class Body>
void columnBench(benchmark::State& state, Body body) {
    ColumnWindow w;
    if (!w.open(int(state.range(0)))) {
        state.SkipWithError("the column view was never shown");
        w.close();
        return;
    }
    body(state, w);
    state.counters["rows"] = double(g_list_model_get_n_items(G_LIST_MODEL(w.model())));
    w.close();
}

void BM_TableReload_GtkColumnView(benchmark::State& state) {
    columnBench(state, [](benchmark::State& st, ColumnWindow& w) {
        for (auto _ : st) w.reload();
    });
}

void BM_TableReloadAndFirstFrame_GtkColumnView(benchmark::State& state) {
    columnBench(state, [](benchmark::State& st, ColumnWindow& w) {
        for (auto _ : st) {
            w.reload();
            w.paint();
        }
    });
}

void BM_TableScrollStep_GtkColumnView(benchmark::State& state) {
    columnBench(state, [](benchmark::State& st, ColumnWindow& w) {
        w.paint();
        GtkAdjustment* adj = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(w.plain.scrolled));
        const double mid = (gtk_adjustment_get_upper(adj) - gtk_adjustment_get_page_size(adj)) / 2;
        for (auto _ : st) {
            gtk_adjustment_set_value(adj, mid);
            w.paint();
            gtk_adjustment_set_value(adj, 0);
            w.paint();
        }
        gtk_adjustment_set_value(adj, mid);
        st.counters["offset"] = gtk_adjustment_get_value(adj);
    });
}

void BM_TableShiftClickSelectAll_GtkColumnView(benchmark::State& state) {
    // A click on row 0 then a Shift-click on the last: select_item exclusive,
    // then select_range from the anchor, exclusive, as GtkListView does.
    columnBench(state, [](benchmark::State& st, ColumnWindow& w) {
        GtkSelectionModel* m = w.model();
        for (auto _ : st) {
            gtk_selection_model_select_item(m, 0, TRUE);
            gtk_selection_model_select_range(m, 0, guint(w.n), TRUE);
        }
        st.counters["selected"] = double(gtk_bitset_get_size(gtk_selection_model_get_selection(m)));
    });
}

void BM_TableNativeSelectAll_GtkColumnView(benchmark::State& state) {
    columnBench(state, [](benchmark::State& st, ColumnWindow& w) {
        GtkSelectionModel* m = w.model();
        for (auto _ : st) {
            gtk_selection_model_unselect_all(m);
            gtk_selection_model_select_all(m);
        }
        st.counters["selected"] = double(gtk_bitset_get_size(gtk_selection_model_get_selection(m)));
    });
}

}  // namespace

#define JX_TABLE_SIZES ->Arg(1000)->Arg(2048)->Arg(10000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_TableReload_Jaxtor) JX_TABLE_SIZES;
BENCHMARK(BM_TableReload_GtkColumnView) JX_TABLE_SIZES;
BENCHMARK(BM_TableReloadAndFirstFrame_Jaxtor) JX_TABLE_SIZES;
BENCHMARK(BM_TableReloadAndFirstFrame_GtkColumnView) JX_TABLE_SIZES;
BENCHMARK(BM_TableScrollStep_Jaxtor) JX_TABLE_SIZES;
BENCHMARK(BM_TableScrollStep_GtkColumnView) JX_TABLE_SIZES;
BENCHMARK(BM_TableShiftClickSelectAll_Jaxtor) JX_TABLE_SIZES;
BENCHMARK(BM_TableShiftClickSelectAll_GtkColumnView) JX_TABLE_SIZES;
BENCHMARK(BM_TableNativeSelectAll_Jaxtor) JX_TABLE_SIZES;
BENCHMARK(BM_TableNativeSelectAll_GtkColumnView) JX_TABLE_SIZES;
