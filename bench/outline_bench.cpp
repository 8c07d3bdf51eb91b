// The outline view next to GtkTreeListModel, in one run.
// Outlines of 50,000 items, 1,000 of them folders of 49 leaves, all expanded:
// the toolkit's JXOutlineView is measured on its model (no window: its row
// views would not fit one), GTK's GtkTreeListModel on its model too:
//   - collapsing and expanding one folder in the middle, as a click on its
//     triangle does (toggleRow) and as the native tree reports it
//     (nativeDidExpand, which finds the folder's row by a search);
//   - the row-count query (nativeRowCount, what the native tree asks), and
//     the full reload that lists every row again (countRows);
//   - data-source calls per expansion, per collapse and per query (counters);
//   - in a realized window ("Window"): the user's expansion and collapse of a
//     folder of the native outline, each followed by the frame it causes
//     (layout and a render by GSK's Cairo renderer), next to a plain
//     GtkColumnView over a GtkTreeListModel whose folders hold their child
//     models, toggled and framed the same way.
//
// Sections: outlines · GtkTreeListModel.
#include <benchmark/benchmark.h>

#include <gtk/gtk.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/GtkBenchWindow.h"
#include "bridge-gtk/jx_gtk.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/views/JXOutlineView.h"

namespace {

// ---- outlines ---------------------------------------------------------------------------------------
constexpr int kFolders = 1000, kLeaves = 49;  // 1,000 + 49,000 = 50,000 items

struct Node : Object {
    std::string name;
    std::vector<Ref<Node>> children;
};

struct Forest : Object, JXOutlineDataSource {
    std::vector<Ref<Node>> roots;
    int64_t calls = 0;
    Forest() {
        for (int f = 0; f < kFolders; ++f) {
            Ref<Node> folder = make<Node>();
            char buf[32];
            std::snprintf(buf, sizeof buf, "folder %d", f);
            folder->name = buf;
            for (int l = 0; l < kLeaves; ++l) {
                Ref<Node> leaf = make<Node>();
                std::snprintf(buf, sizeof buf, "item %d.%d", f, l);
                leaf->name = buf;
                folder->children.push_back(leaf);
            }
            roots.push_back(folder);
        }
    }
    const std::vector<Ref<Node>>& kids(Object* it) const { return it ? static_cast<Node*>(it)->children : roots; }
    int32_t numberOfChildren(JXOutlineView*, Object* it) override {
        ++calls;
        return int32_t(kids(it).size());
    }
    Ref<Object> childOfItem(JXOutlineView*, Object* it, int32_t i) override {
        ++calls;
        return kids(it)[size_t(i)];
    }
    bool isExpandable(JXOutlineView*, Object* it) override {
        ++calls;
        return it && !static_cast<Node*>(it)->children.empty();
    }
    const char* valueForItem(JXOutlineView*, Object* it, int32_t) override {
        ++calls;
        return it ? static_cast<Node*>(it)->name.c_str() : "";
    }
};

struct OutlineModel {
    Ref<Forest> forest = make<Forest>();
    Ref<JXOutlineView> outline = make<JXOutlineView>();
    OutlineModel() {
        outline->setOutlineSource(forest.get());
        for (auto& f : forest->roots) outline->setExpanded(f.get(), true);
        outline->countRows();
    }
};

// What a click on a disclosure triangle does, less the row views a window
// would lay out.
void BM_OutlineCollapseExpand_Jaxtor(benchmark::State& state) {
    OutlineModel m;
    const int32_t row = m.outline->rowForItem(m.forest->roots[kFolders / 2].get());
    int64_t expandCalls = 0, collapseCalls = 0;
    for (auto _ : state) {
        const int64_t c0 = m.forest->calls;
        m.outline->toggleRow(row);
        const int64_t c1 = m.forest->calls;
        m.outline->toggleRow(row);
        expandCalls = m.forest->calls - c1;
        collapseCalls = c1 - c0;
    }
    state.counters["visible"] = m.outline->visibleCount();
    state.counters["calls_per_expand"] = double(expandCalls);
    state.counters["calls_per_collapse"] = double(collapseCalls);
}

// The native tree's report of the same change: the folder's row is searched for.
void BM_OutlineNativeCollapseExpand_Jaxtor(benchmark::State& state) {
    OutlineModel m;
    Object* folder = m.forest->roots[kFolders / 2].get();
    int64_t calls = 0;
    for (auto _ : state) {
        m.outline->nativeDidExpand(folder, 0);
        const int64_t before = m.forest->calls;
        m.outline->nativeDidExpand(folder, 1);
        calls = m.forest->calls - before;
    }
    state.counters["visible"] = m.outline->visibleCount();
    state.counters["calls_per_expand"] = double(calls);
}

void BM_OutlineRowCount_Jaxtor(benchmark::State& state) {
    OutlineModel m;
    const int64_t before = m.forest->calls;
    for (auto _ : state) benchmark::DoNotOptimize(m.outline->nativeRowCount());
    state.counters["visible"] = m.outline->visibleCount();
    state.counters["calls_per_query"] = benchmark::Counter(double(m.forest->calls - before),
                                                           benchmark::Counter::kAvgIterations);
}

// What a reload by the application costs: every row listed again.
void BM_OutlineReload_Jaxtor(benchmark::State& state) {
    OutlineModel m;
    int64_t calls = 0;
    for (auto _ : state) {
        const int64_t before = m.forest->calls;
        benchmark::DoNotOptimize(m.outline->countRows());
        calls = m.forest->calls - before;
    }
    state.counters["visible"] = m.outline->visibleCount();
    state.counters["calls_per_reload"] = double(calls);
}

// ---- GtkTreeListModel -------------------------------------------------------------------------------
struct GtkForest {
    GListStore* roots = nullptr;
    GtkTreeListModel* tree = nullptr;
    int64_t calls = 0;

    static GListModel* children(gpointer item, gpointer self) {
        ++static_cast<GtkForest*>(self)->calls;
        auto* store = static_cast<GListModel*>(g_object_get_data(G_OBJECT(item), "children"));
        return store ? G_LIST_MODEL(g_object_ref(store)) : nullptr;
    }

    GtkForest() {
        roots = g_list_store_new(GTK_TYPE_STRING_OBJECT);
        for (int f = 0; f < kFolders; ++f) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "folder %d", f);
            GtkStringObject* folder = gtk_string_object_new(buf);
            GtkStringList* leaves = gtk_string_list_new(nullptr);
            for (int l = 0; l < kLeaves; ++l) {
                std::snprintf(buf, sizeof buf, "item %d.%d", f, l);
                gtk_string_list_append(leaves, buf);
            }
            g_object_set_data_full(G_OBJECT(folder), "children", leaves, g_object_unref);
            g_list_store_append(roots, folder);
            g_object_unref(folder);
        }
        tree = gtk_tree_list_model_new(G_LIST_MODEL(g_object_ref(roots)), FALSE, FALSE, children, this, nullptr);
        // Expanding from the end keeps each folder's position unchanged.
        for (int f = kFolders - 1; f >= 0; --f) rowAt(guint(f), true);
    }
    // The folder at a position of the top-level list, expanded or collapsed.
    void rowAt(guint folder, bool open) {
        GtkTreeListRow* row = gtk_tree_list_model_get_child_row(tree, folder);
        gtk_tree_list_row_set_expanded(row, open);
        g_object_unref(row);
    }
    ~GtkForest() {
        g_object_unref(tree);
        g_object_unref(roots);
    }
};

void BM_OutlineCollapseExpand_GtkTreeListModel(benchmark::State& state) {
    GtkForest g;
    int64_t expandCalls = 0, collapseCalls = 0;
    for (auto _ : state) {
        const int64_t c0 = g.calls;
        g.rowAt(kFolders / 2, false);
        const int64_t c1 = g.calls;
        g.rowAt(kFolders / 2, true);
        expandCalls = g.calls - c1;
        collapseCalls = c1 - c0;
    }
    state.counters["visible"] = double(g_list_model_get_n_items(G_LIST_MODEL(g.tree)));
    state.counters["calls_per_expand"] = double(expandCalls);
    state.counters["calls_per_collapse"] = double(collapseCalls);
}

// GTK keeps the count as the rows change: asking for it costs a lookup.
void BM_OutlineRowCount_GtkTreeListModel(benchmark::State& state) {
    GtkForest g;
    for (auto _ : state) benchmark::DoNotOptimize(g_list_model_get_n_items(G_LIST_MODEL(g.tree)));
    state.counters["visible"] = double(g_list_model_get_n_items(G_LIST_MODEL(g.tree)));
}
// ---- in a realized window ------------------------------------------------------------------------------
constexpr int kWinW = 600, kWinH = 400;

// The toolkit's outline shown natively in its window, a folder in sight (the
// second, at the top of the window) expanded and collapsed by the user (as a
// click on its arrow does).
void BM_OutlineWindowCollapseExpand_Jaxtor(benchmark::State& state) {
    if (!benchApp()->boot()) return state.SkipWithError("no display");
    OutlineModel m;
    Ref<JXWindow> win = make<JXWindow>();
    Ref<JXView> root = make<JXView>();
    win->open("outline", JXRect{0, 0, kWinW, kWinH}, root.get());
    root->addSubview(m.outline, JXRect{0, 0, kWinW, kWinH});
    m.outline->addColumn("Name", 300);
    m.outline->reloadData();
    win->displayAll();
    settleGtk();
    const int32_t node = m.outline->index();
    GtkWidget* top = toplevelBesides(nullptr);
    WidgetFrame frame;
    if (!m.outline->isShownNatively() || !top || !frame.open(gtk_window_get_child(GTK_WINDOW(top)))) {
        state.SkipWithError("the outline was never shown natively");
        win->close();
        return;
    }
    // The first folder closed, so the second is row 1, in sight at the top
    // of the window with its leaves below it: the one toggled.
    jx_gtk_test_outline_expand(win->handle(), node, 0, 0);
    benchApp()->displayIfNeeded();
    frame.run();
    const int32_t row = 1;
    if (jx_gtk_test_outline_expanded(win->handle(), node, row) != 1) {
        state.SkipWithError("the folder toggled is not the expanded second folder");
        frame.close();
        win->close();
        return;
    }
    for (auto _ : state) {
        jx_gtk_test_outline_expand(win->handle(), node, row, 0);
        benchApp()->displayIfNeeded();
        frame.run();
        jx_gtk_test_outline_expand(win->handle(), node, row, 1);
        benchApp()->displayIfNeeded();
        frame.run();
    }
    state.counters["visible"] = jx_gtk_test_table_rows(win->handle(), node);
    frame.close();
    win->close();
    settleGtk();
}

void setupName(GtkSignalListItemFactory*, GtkListItem* item, gpointer) {
    GtkWidget* expander = gtk_tree_expander_new();
    gtk_tree_expander_set_child(GTK_TREE_EXPANDER(expander), gtk_label_new(""));
    gtk_list_item_set_child(item, expander);
}

void bindName(GtkSignalListItemFactory*, GtkListItem* item, gpointer) {
    auto* row = GTK_TREE_LIST_ROW(gtk_list_item_get_item(item));
    GtkWidget* expander = gtk_list_item_get_child(item);
    gtk_tree_expander_set_list_row(GTK_TREE_EXPANDER(expander), row);
    auto* text = GTK_STRING_OBJECT(gtk_tree_list_row_get_item(row));
    gtk_label_set_text(GTK_LABEL(gtk_tree_expander_get_child(GTK_TREE_EXPANDER(expander))),
                       gtk_string_object_get_string(text));
    g_object_unref(text);
}

// A plain GtkColumnView over the same forest, the same folder toggled.
void BM_OutlineWindowCollapseExpand_GtkTreeListModel(benchmark::State& state) {
    if (!benchApp()->boot()) return state.SkipWithError("no display");
    GtkForest g;
    GtkListItemFactory* f = gtk_signal_list_item_factory_new();
    g_signal_connect(f, "setup", G_CALLBACK(setupName), nullptr);
    g_signal_connect(f, "bind", G_CALLBACK(bindName), nullptr);
    GtkWidget* view = gtk_column_view_new(GTK_SELECTION_MODEL(gtk_single_selection_new(G_LIST_MODEL(g_object_ref(g.tree)))));
    GtkColumnViewColumn* col = gtk_column_view_column_new("Name", f);
    gtk_column_view_column_set_fixed_width(col, 300);
    gtk_column_view_append_column(GTK_COLUMN_VIEW(view), col);
    g_object_unref(col);
    PlainGtkWindow plain;
    if (!plain.open(view, kWinW, kWinH)) {
        state.SkipWithError("the column view was never shown");
        plain.close();
        return;
    }
    g.rowAt(0, false);  // as on the toolkit's side: the second folder is row 1, in sight
    plain.layout();
    plain.paint();
    for (auto _ : state) {
        g.rowAt(1, false);
        plain.layout();
        plain.paint();
        g.rowAt(1, true);
        plain.layout();
        plain.paint();
    }
    state.counters["visible"] = double(g_list_model_get_n_items(G_LIST_MODEL(g.tree)));
    plain.close();
}

}  // namespace

BENCHMARK(BM_OutlineWindowCollapseExpand_Jaxtor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OutlineWindowCollapseExpand_GtkTreeListModel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OutlineCollapseExpand_Jaxtor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OutlineNativeCollapseExpand_Jaxtor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OutlineCollapseExpand_GtkTreeListModel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OutlineRowCount_Jaxtor)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_OutlineRowCount_GtkTreeListModel)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_OutlineReload_Jaxtor)->Unit(benchmark::kMillisecond);
