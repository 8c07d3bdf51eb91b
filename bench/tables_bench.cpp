// The table view next to GtkColumnView, in one run.
// Tables of N rows x 4 columns (1k to 1M; reloads to 10M), texts made when
// asked, next to a GtkColumnView over a count-only list model of the same
// rows (cells read by position, as the table's are) in a scrolled window of
// the same size:
//   - reloadData (GTK: a fresh count-only model of N rows handed to the
//     column view, the old one freed, as a program that replaces its rows
//     does);
//   - reload plus the first painted frame, from reloadData until the frame
//     that shows the new texts is painted (GTK: the same view relabelling its
//     bound cells in place, and a new model handed to the view);
// Every reload changes the cells' texts (they carry the reload's number), as
// a program reloads because its data changed.
//   - the same reload until the window on the screen has painted it (the
//     frame clock's after-paint; real time, as the user waits);
//   - one scroll step: scroll to the middle and back, each followed by a
//     painted frame;
//   - select-all by a Shift-click on the last row after a click on row 0,
//     and the native select-all (every row handed to applyNativeSelection;
//     GTK: gtk_selection_model_select_all on a GtkMultiSelection).
// Rows named "SelfDrawn" measure the toolkit's own table: its window is never
// realized, so the GTK driver shows no native widget for it, and a frame is
// the bridge's software render of the window (the rows' own drawing). Rows
// named "Native" measure the table a GTK window shows, the driver's column
// view: reloads (refilled on the next pass), scroll steps and select-all,
// each frame laid out and rendered by GSK's Cairo renderer as GTK's side is.
// Both column views use the same cell labels (left-aligned, ellipsized).
// Counters: the window's node count, the row views built, and the growth of
// the process's resident memory over the benchmark, in KiB.
// Needs a display: scripts/run-bench.sh gives it one.
//
// Sections: set-up · tables · GtkColumnView.
#include <benchmark/benchmark.h>

#include <gtk/gtk.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <map>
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

// Cell texts made when asked, as an application with a million rows makes
// them. The table borrows a pointer until it configures the row again; the
// rows shown at once span far fewer than the ring's rows.
constexpr int kRing = 8192;
int gReloads = 0;  // the data's version: every reload shows new texts
const char* cellText(int row, int col) {
    static std::vector<std::array<char, 32>> ring(size_t(kRing) * kCols);
    char* b = ring[size_t(row % kRing) * kCols + size_t(col)].data();
    std::snprintf(b, 32, "r%d c%d v%d", row, col, gReloads);
    return b;
}

// Resident memory of the process, in KiB.
double residentKiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1024.0;
}

struct Rows : Object, JXTableDataSource {
    int32_t n = 0;
    int64_t calls = 0;
    int32_t numberOfRows(JXTableView*) override { return n; }
    const char* valueForCell(JXTableView*, int32_t row, int32_t col) override {
        ++calls;
        return cellText(row, col);
    }
};

// ---- tables ---------------------------------------------------------------------------------------
struct TableWindow {
    Ref<JXWindow> win;
    Ref<JXView> root;
    Ref<JXTableView> table;
    Ref<Rows> rows;
    double memBefore = 0;
    bool native = false;

    // Self-drawn unless native: the window is then never realized, so no
    // native widget replaces the table's rows.
    bool open(int n, bool nativeWidget = false) {
        if (!benchApp()->boot()) return false;
        memBefore = residentKiB();
        native = nativeWidget;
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
        paint();
        return table->isAttached() && table->isShownNatively() == native;
    }
    void paint() {
        if (native) win->displayAll();
        jx_gtk_render(win->handle());
    }
    void count(benchmark::State& state) {
        state.counters["rows"] = rows->n;
        state.counters["nodes"] = win->tree() ? win->tree()->length() : 0;
        state.counters["built"] = table->builtRows();
        state.counters["mem_KiB"] = residentKiB() - memBefore;
    }
    void close() {
        if (win) win->close();
        settleGtk();
    }
};

template <class Body>
void tableBench(benchmark::State& state, bool native, Body body) {
    TableWindow w;
    if (!w.open(int(state.range(0)), native)) {
        state.SkipWithError("the table was never shown as asked");
        w.close();
        return;
    }
    body(state, w);
    w.count(state);
    w.close();
}

void BM_TableReload_Jaxtor(benchmark::State& state) {
    tableBench(state, false, [](benchmark::State& st, TableWindow& w) {
        for (auto _ : st) {
            ++gReloads;
            w.table->reloadData();
        }
    });
}

void BM_TableReloadAndFirstFrame_Jaxtor(benchmark::State& state) {
    tableBench(state, false, [](benchmark::State& st, TableWindow& w) {
        int32_t drawn = 0;
        for (auto _ : st) {
            ++gReloads;
            w.table->reloadData();
            const int32_t before = w.table->drawCount;
            w.paint();
            drawn = w.table->drawCount - before;
        }
        st.counters["rows_drawn"] = drawn;
    });
}

void BM_TableScrollStepSelfDrawn_Jaxtor(benchmark::State& state) {
    tableBench(state, false, [](benchmark::State& st, TableWindow& w) {
        JXScrollView* sv = w.table->scrollView();
        const int32_t mid = sv->maxScroll() / 2;
        int64_t asked = 0;
        for (auto _ : st) {
            const int64_t before = w.rows->calls;
            sv->scrollTo(mid);
            w.paint();
            sv->scrollTo(0);
            w.paint();
            asked = w.rows->calls - before;
        }
        sv->scrollTo(mid);
        st.counters["offset"] = sv->scrollOffset();
        st.counters["cells_asked"] = double(asked);
    });
}

void BM_TableShiftClickSelectAllSelfDrawn_Jaxtor(benchmark::State& state) {
    tableBench(state, false, [](benchmark::State& st, TableWindow& w) {
        const int last = w.rows->n - 1;
        Ref<JXEvent> shift = make<JXEvent>();
        shift->modifiers = JX_MOD_SHIFT;
        for (auto _ : st) {
            w.table->selectRow(0);
            if (JXTableRow* rv = w.table->rowView(last)) rv->mouseDown(shift.get());
            else w.table->extendSelectionTo(last);  // out of sight: the call its click would make
        }
        st.counters["selected"] = w.table->selectedCount();
    });
}

void BM_TableNativeSelectAllSelfDrawn_Jaxtor(benchmark::State& state) {
    tableBench(state, false, [](benchmark::State& st, TableWindow& w) {
        std::vector<int32_t> all(size_t(w.rows->n));
        for (int i = 0; i < w.rows->n; ++i) all[size_t(i)] = i;
        for (auto _ : st) w.table->applyNativeSelection(all.data(), int32_t(all.size()));
        st.counters["selected"] = w.table->selectedCount();
    });
}

// The column view GTK shows for the toolkit's table, in its window.
GtkWidget* nativeColumnView(GtkWidget* w) {
    if (GTK_IS_COLUMN_VIEW(w)) return w;
    for (GtkWidget* c = gtk_widget_get_first_child(w); c; c = gtk_widget_get_next_sibling(c))
        if (GtkWidget* v = nativeColumnView(c)) return v;
    return nullptr;
}

// The table shown natively: its column view and a frame of its window (the
// same layout and Cairo render as GTK's side).
template <class Body>
void nativeTableBench(benchmark::State& state, Body body) {
    tableBench(state, true, [&](benchmark::State& st, TableWindow& w) {
        GtkWidget* top = toplevelBesides(nullptr);
        GtkWidget* view = top ? nativeColumnView(top) : nullptr;
        WidgetFrame frame;
        if (!view || !frame.open(gtk_window_get_child(GTK_WINDOW(top)))) {
            st.SkipWithError("the table's column view was never shown");
            frame.close();
            return;
        }
        frame.run();
        body(st, w, view, frame);
        frame.close();
    });
}

// The native table reloaded with changed texts, from reloadData to the
// painted frame that shows them: the driver refills the cells in sight, then
// the window's frame is laid out and rendered as GTK's side is.
void BM_TableReloadNative_Jaxtor(benchmark::State& state) {
    nativeTableBench(state, [](benchmark::State& st, TableWindow& w, GtkWidget* view, WidgetFrame& frame) {
        std::string shown;
        for (auto _ : st) {
            ++gReloads;
            w.table->reloadData();
            w.win->displayAll();
            frame.run();
        }
        // The frame showed the last reload's texts: a cell in sight holds them.
        const std::string want = cellText(0, 0);
        bool found = false;
        std::vector<GtkWidget*> stack{view};
        while (!stack.empty() && !found) {
            GtkWidget* x = stack.back();
            stack.pop_back();
            if (GTK_IS_LABEL(x)) found = want == gtk_label_get_text(GTK_LABEL(x));
            for (GtkWidget* c = gtk_widget_get_first_child(x); c; c = gtk_widget_get_next_sibling(c)) stack.push_back(c);
        }
        if (!found) st.SkipWithError("the frame did not show the new texts");
    });
}

// The same reload until the window on the screen has painted a frame that
// shows the new texts (GTK's own frame clock and renderer, not the software
// render above): what the user waits for.
void BM_TableReloadNativeOnScreen_Jaxtor(benchmark::State& state) {
    nativeTableBench(state, [](benchmark::State& st, TableWindow& w, GtkWidget* view, WidgetFrame&) {
        GtkWidget* top = toplevelBesides(nullptr);
        waitForPaint(top);
        for (auto _ : st) {
            ++gReloads;
            const std::string want = cellText(0, 0);
            w.table->reloadData();
            w.win->displayAll();
            if (!waitForPaint(top, view, want.c_str())) {
                st.SkipWithError("the window painted no frame");
                break;
            }
        }
    });
}

// The native table scrolled to the middle and back as the user's scroll bar
// does (its adjustment set), each step followed by the frame it causes.
void BM_TableScrollStepNative_Jaxtor(benchmark::State& state) {
    nativeTableBench(state, [](benchmark::State& st, TableWindow& w, GtkWidget* view, WidgetFrame& frame) {
        GtkAdjustment* adj = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view));
        const double mid = (gtk_adjustment_get_upper(adj) - gtk_adjustment_get_page_size(adj)) / 2;
        int64_t asked = 0;
        for (auto _ : st) {
            const int64_t before = w.rows->calls;
            gtk_adjustment_set_value(adj, mid);
            frame.run();
            gtk_adjustment_set_value(adj, 0);
            frame.run();
            asked = w.rows->calls - before;
        }
        gtk_adjustment_set_value(adj, mid);
        st.counters["offset"] = gtk_adjustment_get_value(adj);
        st.counters["cells_asked"] = double(asked);
    });
}

// The user's select-all in the native table (GTK's select_all on its
// selection model), reported to the table as the widget reports it.
void BM_TableNativeSelectAllNative_Jaxtor(benchmark::State& state) {
    nativeTableBench(state, [](benchmark::State& st, TableWindow& w, GtkWidget* view, WidgetFrame&) {
        GtkSelectionModel* m = gtk_column_view_get_model(GTK_COLUMN_VIEW(view));
        for (auto _ : st) {
            gtk_selection_model_unselect_all(m);
            gtk_selection_model_select_all(m);
        }
        st.counters["selected"] = w.table->selectedCount();
    });
}

// ---- GtkColumnView ----------------------------------------------------------------------------------
// A list model that holds only its number of rows: items are made when GTK
// asks for one, so a model of ten million rows costs what one of ten does.
struct CountModel {
    GObject parent_instance;
    guint n;
};
struct CountModelClass {
    GObjectClass parent_class;
};
GType countItemType(GListModel*) { return GTK_TYPE_STRING_OBJECT; }
guint countItems(GListModel* m) { return reinterpret_cast<CountModel*>(m)->n; }
gpointer countItem(GListModel* m, guint i) {
    return i < reinterpret_cast<CountModel*>(m)->n ? gtk_string_object_new("") : nullptr;
}
void countModelIface(gpointer iface, gpointer) {
    auto* list = static_cast<GListModelInterface*>(iface);
    list->get_item_type = countItemType;
    list->get_n_items = countItems;
    list->get_item = countItem;
}
GType countModelType() {
    static GType type = 0;
    if (!type) {
        GTypeInfo info{};
        info.class_size = sizeof(CountModelClass);
        info.instance_size = sizeof(CountModel);
        type = g_type_register_static(G_TYPE_OBJECT, "JxBenchCountModel", &info, GTypeFlags(0));
        const GInterfaceInfo list = {countModelIface, nullptr, nullptr};
        g_type_add_interface_static(type, G_TYPE_LIST_MODEL, &list);
    }
    return type;
}

// The label a user of a column view picks for cells whose texts may outgrow
// their column: left-aligned, cut with an ellipsis; the native table's cells
// are the same.
void setupCell(GtkSignalListItemFactory*, GtkListItem* item, gpointer) {
    GtkWidget* l = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(l), 0.0f);
    gtk_label_set_ellipsize(GTK_LABEL(l), PANGO_ELLIPSIZE_END);
    gtk_list_item_set_child(item, l);
}

// The cells bound now, with their columns: a program that changes its rows'
// texts in place relabels these, as cells bound to items that announce their
// changes are relabelled.
std::map<GtkListItem*, int> gBound;

void bindCell(GtkSignalListItemFactory*, GtkListItem* item, gpointer col) {
    const guint r = gtk_list_item_get_position(item);
    gtk_label_set_text(GTK_LABEL(gtk_list_item_get_child(item)), cellText(int(r), GPOINTER_TO_INT(col)));
    gBound[item] = GPOINTER_TO_INT(col);
}

void unbindCell(GtkSignalListItemFactory*, GtkListItem* item, gpointer) { gBound.erase(item); }

GtkMultiSelection* rowModel(int n) {
    auto* rows = static_cast<CountModel*>(g_object_new(countModelType(), nullptr));
    rows->n = guint(n);
    return gtk_multi_selection_new(G_LIST_MODEL(rows));
}

// A GtkColumnView of rowModel(rows) with four fixed-width columns, in a
// plain window; reload hands it a new model, paint lays out and renders.
struct ColumnWindow {
    PlainGtkWindow plain;
    GtkWidget* view = nullptr;
    int n = 0;
    double memBefore = 0;

    bool open(int rows) {
        if (!benchApp()->boot()) return false;  // starts GTK once for the process
        memBefore = residentKiB();
        n = rows;
        gBound.clear();  // an earlier window's cells
        view = gtk_column_view_new(GTK_SELECTION_MODEL(rowModel(n)));
        for (int c = 0; c < kCols; ++c) {
            GtkListItemFactory* f = gtk_signal_list_item_factory_new();
            g_signal_connect(f, "setup", G_CALLBACK(setupCell), nullptr);
            g_signal_connect(f, "bind", G_CALLBACK(bindCell), GINT_TO_POINTER(c));
            g_signal_connect(f, "unbind", G_CALLBACK(unbindCell), nullptr);
            GtkColumnViewColumn* col = gtk_column_view_column_new("Column", f);
            gtk_column_view_column_set_fixed_width(col, 150);
            gtk_column_view_append_column(GTK_COLUMN_VIEW(view), col);
            g_object_unref(col);
        }
        return plain.open(view, kScreenW, kScreenH);
    }
    // The view holds the new model; the old one is freed with its last reference.
    void reload() {
        GtkMultiSelection* m = rowModel(n);
        gtk_column_view_set_model(GTK_COLUMN_VIEW(view), GTK_SELECTION_MODEL(m));
        g_object_unref(m);
    }
    // The same view and model; every bound cell shows its row's new text.
    void relabel() {
        for (const auto& [item, col] : gBound)
            gtk_label_set_text(GTK_LABEL(gtk_list_item_get_child(item)),
                               cellText(int(gtk_list_item_get_position(item)), col));
    }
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
    state.counters["mem_KiB"] = residentKiB() - w.memBefore;
    w.close();
}

void BM_TableReload_GtkColumnView(benchmark::State& state) {
    columnBench(state, [](benchmark::State& st, ColumnWindow& w) {
        for (auto _ : st) {
            ++gReloads;
            w.reload();
        }
    });
}

// A new model of changed texts until the frame that shows them is painted.
void BM_TableReloadAndFirstFrame_GtkColumnView(benchmark::State& state) {
    columnBench(state, [](benchmark::State& st, ColumnWindow& w) {
        for (auto _ : st) {
            ++gReloads;
            w.reload();
            w.paint();
        }
    });
}

// The same view relabelling its cells in place, until the frame that shows
// the new texts is painted.
void BM_TableRelabelAndFirstFrame_GtkColumnView(benchmark::State& state) {
    columnBench(state, [](benchmark::State& st, ColumnWindow& w) {
        w.paint();
        for (auto _ : st) {
            ++gReloads;
            w.relabel();
            w.paint();
        }
        st.counters["cells_bound"] = double(gBound.size());
    });
}

// The same relabelling until the window on the screen has painted a frame
// that shows the new texts.
void BM_TableReloadNativeOnScreen_GtkColumnView(benchmark::State& state) {
    columnBench(state, [](benchmark::State& st, ColumnWindow& w) {
        waitForPaint(w.plain.window);
        for (auto _ : st) {
            ++gReloads;
            const std::string want = cellText(0, 0);
            w.relabel();
            if (!waitForPaint(w.plain.window, w.view, want.c_str())) {
                st.SkipWithError("the window painted no frame");
                break;
            }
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

#define JX_TABLE_SIZES ->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
#define JX_RELOAD_SIZES JX_TABLE_SIZES->Arg(10000000)
BENCHMARK(BM_TableReload_Jaxtor) JX_TABLE_SIZES;
BENCHMARK(BM_TableReloadNative_Jaxtor) JX_RELOAD_SIZES;
BENCHMARK(BM_TableReload_GtkColumnView) JX_RELOAD_SIZES;
BENCHMARK(BM_TableReloadAndFirstFrame_Jaxtor) JX_TABLE_SIZES;
BENCHMARK(BM_TableReloadAndFirstFrame_GtkColumnView) JX_RELOAD_SIZES;
BENCHMARK(BM_TableRelabelAndFirstFrame_GtkColumnView) JX_RELOAD_SIZES;
BENCHMARK(BM_TableReloadNativeOnScreen_Jaxtor) JX_TABLE_SIZES->UseRealTime();
BENCHMARK(BM_TableReloadNativeOnScreen_GtkColumnView) JX_TABLE_SIZES->UseRealTime();
BENCHMARK(BM_TableScrollStepSelfDrawn_Jaxtor) JX_TABLE_SIZES;
BENCHMARK(BM_TableScrollStepNative_Jaxtor) JX_TABLE_SIZES;
BENCHMARK(BM_TableScrollStep_GtkColumnView) JX_TABLE_SIZES;
BENCHMARK(BM_TableShiftClickSelectAllSelfDrawn_Jaxtor) JX_TABLE_SIZES;
BENCHMARK(BM_TableShiftClickSelectAll_GtkColumnView) JX_TABLE_SIZES;
BENCHMARK(BM_TableNativeSelectAllSelfDrawn_Jaxtor) JX_TABLE_SIZES;
BENCHMARK(BM_TableNativeSelectAllNative_Jaxtor) JX_TABLE_SIZES;
BENCHMARK(BM_TableNativeSelectAll_GtkColumnView) JX_TABLE_SIZES;
