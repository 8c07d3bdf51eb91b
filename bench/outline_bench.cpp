// The outline view next to GtkTreeListModel, in one run.
// Outlines of 50,000 items, 1,000 of them folders of 49 leaves, all expanded:
// the toolkit's JXOutlineView is measured on its model (no window: its row
// views would not fit one), GTK's GtkTreeListModel on its model too:
//   - collapsing and expanding one folder in the middle, as a click on its
//     triangle does (toggleRow) and as the native tree reports it
//     (nativeDidExpand, which finds the folder's row by a search);
//   - the row-count query (nativeRowCount, what the native tree asks), and
//     the full reload that lists every row again (countRows);
//   - data-source calls per expansion, per collapse and per query (counters).
//
// Sections: outlines · GtkTreeListModel.
#include <benchmark/benchmark.h>

#include <gtk/gtk.h>

#include <cstdio>
#include <string>
#include <vector>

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
}  // namespace

BENCHMARK(BM_OutlineCollapseExpand_Jaxtor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OutlineNativeCollapseExpand_Jaxtor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OutlineCollapseExpand_GtkTreeListModel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OutlineRowCount_Jaxtor)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_OutlineRowCount_GtkTreeListModel)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_OutlineReload_Jaxtor)->Unit(benchmark::kMillisecond);
