// Outline expansion in place against a plain recursive listing: random trees
// (shared items, items that list their own ancestors) under random
// expansions, collapses, reloads and selections; the data-source calls an
// expansion costs; and the row limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/IndexSet.h"
#include "support/JXTestDriver.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/views/JXOutlineView.h"

namespace {

struct Node : Object {
    std::string name;
    bool folder = false;
    std::vector<Ref<Node>> kids;
};

// Counts every call, as a recording source would.
struct Forest : Object, JXOutlineDataSource, JXTableDelegate {
    Ref<Node> root = make<Node>();
    int64_t calls = 0;
    int32_t selectionReports = 0;
    const std::vector<Ref<Node>>& kids(Object* it) const { return (it ? static_cast<Node*>(it) : root.get())->kids; }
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
        return it && static_cast<Node*>(it)->folder;
    }
    const char* valueForItem(JXOutlineView*, Object* it, int32_t) override {
        ++calls;
        return it ? static_cast<Node*>(it)->name.c_str() : "";
    }
    void tableSelectionDidChange(JXTableView*, int32_t) override { ++selectionReports; }
};

// One row of the plain listing, with the child indices that lead to it.
struct Row {
    const Object* item;
    int32_t level;
    bool expandable, expanded;
    std::string path;
};

// The rows as a reload lists them: depth first, an expanded item inside its
// own subtree listed collapsed, at most `limit` rows.
std::vector<Row> plainListing(Forest& f, const std::function<bool(const Object*)>& open,
                              size_t limit = JXOutlineView::kMaxRows) {
    std::vector<Row> out;
    std::set<const Object*> onPath;
    std::function<void(Object*, int32_t, const std::string&)> walk = [&](Object* it, int32_t level,
                                                                         const std::string& path) {
        onPath.insert(it);
        const auto& kids = f.kids(it);
        for (size_t i = 0; i < kids.size() && out.size() < limit; ++i) {
            Node* k = kids[i].get();
            const bool o = k->folder && open(k) && !onPath.count(k);
            const std::string p = path + "/" + std::to_string(i);
            out.push_back({k, level, k->folder, o, p});
            if (o) walk(k, level + 1, p);
        }
        onPath.erase(it);
    };
    walk(nullptr, 0, "");
    return out;
}

std::vector<Row> listedRows(JXOutlineView* o) {
    std::vector<Row> out;
    for (int32_t r = 0; r < o->visibleCount(); ++r) {
        Ref<JXOutlineNode> n = o->nodeAt(r);
        out.push_back({n->item.get(), n->level, n->expandable, n->expanded, ""});
    }
    return out;
}

void expectSameRows(const std::vector<Row>& got, const std::vector<Row>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t r = 0; r < got.size(); ++r) {
        SCOPED_TRACE("row " + std::to_string(r) + " " + want[r].path);
        EXPECT_EQ(got[r].item, want[r].item);
        EXPECT_EQ(got[r].level, want[r].level);
        EXPECT_EQ(got[r].expandable, want[r].expandable);
        EXPECT_EQ(got[r].expanded, want[r].expanded);
    }
}

int32_t gSelectedEvents = 0;
void countSelected(JXEvent* e) {
    if (e->kind == JXEventSelected) ++gSelectedEvents;
}

class OutlineExpansion : public ::testing::Test {
protected:
    void TearDown() override {
        gEventTap = nullptr;
        outline = nullptr;
        window = nullptr;
        gDriver = nullptr;
        // Items that list their ancestors hold each other: undo that.
        for (auto& n : pool) n->kids.clear();
        forest->root->kids.clear();
    }
    void attach() {
        driver = JXTestDriver::install(JXTestMode::Gtk);
        driver->nativeScrolling = false;
        driver->nativeTables = false;
        window = make<JXWindow>();
        Ref<JXView> root = make<JXView>();
        window->open("Outline", JXRect{0, 0, 320, 300}, root);
        root->addSubview(outline, JXRect{0, 0, 300, 260});
        outline->addColumn("Name", 200);
    }
    Ref<Node> node(const std::string& name, bool folder) {
        Ref<Node> n = make<Node>();
        n->name = name;
        n->folder = folder;
        pool.push_back(n);
        return n;
    }
    // Folders up to three levels down; now and then a child is an item
    // listed elsewhere already, or one of its own ancestors.
    Ref<Node> grow(std::mt19937& rng, int depth, std::vector<Node*>& ancestors) {
        Ref<Node> n = node("n" + std::to_string(pool.size()), depth < 3 && rng() % 2 == 0);
        if (!n->folder) return n;
        ancestors.push_back(n.get());
        const int kids = int(rng() % 5);
        for (int i = 0; i < kids; ++i) {
            const unsigned pick = rng() % 12;
            if (pick == 0) n->kids.push_back(pool[rng() % pool.size()]);
            else if (pick == 1) n->kids.push_back(Ref<Node>(ancestors[rng() % ancestors.size()]));
            else n->kids.push_back(grow(rng, depth + 1, ancestors));
        }
        ancestors.pop_back();
        return n;
    }
    std::function<bool(const Object*)> expandedNow() {
        return [this](const Object* it) { return outline->isExpanded(it); };
    }

    Ref<JXTestDriver> driver;
    Ref<JXWindow> window;
    Ref<JXOutlineView> outline = make<JXOutlineView>();
    Ref<Forest> forest = make<Forest>();
    std::vector<Ref<Node>> pool;
};

// After every step the rows are those a reload would list, the counts agree
// without asking the source, and the selection and anchor follow the rows
// they were on (by their place in the tree), with one report when rows left it.
TEST_F(OutlineExpansion, InPlaceChangesListWhatAReloadWould) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        TearDown();
        pool.clear();
        outline = make<JXOutlineView>();
        attach();
        std::vector<Node*> ancestors;
        for (int i = 0; i < 5; ++i) forest->root->kids.push_back(grow(rng, 0, ancestors));
        // An item at two places, expanded at both when expanded at one.
        forest->root->kids.push_back(forest->root->kids[0]);
        outline->setOutlineSource(forest);
        outline->setDelegate(forest);
        outline->setAllowsMultipleSelection(true);
        gEventTap = Bound<void(JXEvent*)>(&countSelected);
        outline->reloadData();

        for (int step = 0; step < 150; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const std::vector<Row> before = plainListing(*forest, expandedNow());
            const int32_t n = outline->visibleCount();
            ASSERT_EQ(int32_t(before.size()), n);
            // The selection by place in the tree, before the step.
            std::set<std::string> selected;
            for (int32_t r = 0; r < n; ++r)
                if (outline->isRowSelected(r)) selected.insert(before[size_t(r)].path);
            const std::string anchor = outline->selection() >= 0 ? before[size_t(outline->selection())].path : "";
            const int32_t reports = forest->selectionReports, events = gSelectedEvents;
            const unsigned what = rng() % 20;
            const int32_t r = n > 0 ? int32_t(rng() % unsigned(n)) : 0;
            bool expansion = true, native = false;
            if (what < 8 && n > 0) {
                // A click in a disclosure triangle; large listings only shrink.
                if (n > 200 && !before[size_t(r)].expanded) continue;
                outline->toggleRow(r);
            } else if (what < 12 && !pool.empty()) {
                Node* it = pool[rng() % pool.size()].get();
                const bool on = n < 200 && rng() % 2 == 0;
                native = true;
                outline->nativeDidExpand(it, on ? 1 : 0);
            } else if (what < 13) {
                expansion = false;
                outline->reloadData();
            } else if (n > 0) {
                expansion = false;
                const int32_t r2 = int32_t(rng() % unsigned(n));
                switch (what % 4) {
                case 0: outline->selectRow(r); break;
                case 1: outline->extendSelectionTo(r); break;
                case 2: outline->JXTableView::toggleRow(r); break;
                default: {
                    const int32_t list[] = {std::min(r, r2), std::max(r, r2)};
                    outline->applyNativeSelection(list, r == r2 ? 1 : 2);
                }
                }
            }
            const std::vector<Row> after = plainListing(*forest, expandedNow());
            ASSERT_NO_FATAL_FAILURE(expectSameRows(listedRows(outline), after));
            const int64_t calls = forest->calls;
            EXPECT_EQ(outline->nativeRowCount(), int32_t(after.size()));
            EXPECT_EQ(outline->rowCount(), int32_t(after.size()));
            EXPECT_EQ(forest->calls, calls);  // counted without the source
            if (!expansion) continue;
            int32_t kept = 0, wantAnchor = -1;
            for (size_t q = 0; q < after.size(); ++q) {
                const bool was = selected.count(after[q].path) != 0;
                EXPECT_EQ(outline->isRowSelected(int32_t(q)), was) << "row " << q;
                kept += was;
                if (!anchor.empty() && after[q].path == anchor) wantAnchor = int32_t(q);
            }
            EXPECT_EQ(outline->selectedCount(), kept);
            EXPECT_EQ(outline->selection(), wantAnchor);
            const bool lost = kept < int32_t(selected.size());
            EXPECT_EQ(forest->selectionReports - reports, lost ? 1 : 0);
            EXPECT_EQ(gSelectedEvents - events, lost && native ? 1 : 0);
        }
    }
}

// Listings of thousands of rows, where changes and searches cross the row
// list's internal blocks: big folders open and close (some around a folder
// with a thousand rows, some listed twice), by row and by item as a native
// tree reports them, and the rows stay those a reload would list.
TEST_F(OutlineExpansion, LargeListingsChangeInPlace) {
    std::mt19937 rng(7);
    std::vector<Ref<Node>> folders;
    for (int f = 0; f < 24; ++f) {
        Ref<Node> folder = node("f" + std::to_string(f), true);
        const int leaves = f % 7 == 3 ? 700 : int(rng() % 80);
        for (int l = 0; l < leaves; ++l) folder->kids.push_back(node("l", l % 50 == 49));
        if (f % 5 == 1) folder->kids.insert(folder->kids.begin() + ptrdiff_t(folder->kids.size() / 2), folders.back());
        forest->root->kids.push_back(folder);
        folders.push_back(folder);
        outline->setExpanded(folder, true);
    }
    outline->setOutlineSource(forest);
    outline->countRows();
    ASSERT_GT(outline->visibleCount(), 3000);  // some 6 blocks
    for (int step = 0; step < 24; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        Node* folder = folders[rng() % folders.size()].get();
        if (step % 2 == 0) {
            const int32_t row = outline->rowForItem(folder);
            ASSERT_GE(row, 0);
            EXPECT_EQ(outline->nodeAt(row)->item.get(), folder);
            outline->toggleRow(row);
        } else {
            outline->nativeDidExpand(folder, outline->isExpanded(folder) ? 0 : 1);
        }
        const std::vector<Row> want = plainListing(*forest, expandedNow());
        ASSERT_NO_FATAL_FAILURE(expectSameRows(listedRows(outline), want));
        for (Node* f : {folder, folders[rng() % folders.size()].get()}) {
            auto first = std::find_if(want.begin(), want.end(), [&](const Row& r) { return r.item == f; });
            EXPECT_EQ(outline->rowForItem(f), first == want.end() ? -1 : int32_t(first - want.begin()));
        }
    }
}

// Expanding costs calls for the rows it lists; collapsing and counting cost
// none; a reload walks everything again.
TEST_F(OutlineExpansion, DataSourceCallsFollowTheSubtree) {
    // f0 (s (5 leaves), 20 leaves), f1 (20 leaves) ... f49, all expanded.
    for (int f = 0; f < 50; ++f) {
        Ref<Node> folder = node("f" + std::to_string(f), true);
        if (f == 0) {
            Ref<Node> s = node("s", true);
            for (int l = 0; l < 5; ++l) s->kids.push_back(node("s" + std::to_string(l), false));
            folder->kids.push_back(s);
            outline->setExpanded(s, true);
        }
        for (int l = 0; l < 20; ++l) folder->kids.push_back(node("l" + std::to_string(l), false));
        forest->root->kids.push_back(folder);
        outline->setExpanded(folder, true);
    }
    outline->setOutlineSource(forest);
    const int64_t walk0 = forest->calls;
    ASSERT_EQ(outline->countRows(), 50 + 50 * 20 + 6);
    const int64_t fullWalk = forest->calls - walk0;

    struct Case {
        const char* name;
        int folder;
        int32_t rows;    // listed by the expansion
        int32_t opened;  // items whose children are asked for
    } cases[] = {{"a folder of leaves", 25, 20, 1},
                 {"the last folder", 49, 20, 1},
                 {"a folder holding an expanded folder", 0, 26, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* folder = forest->root->kids[size_t(c.folder)].get();
        const int32_t row = outline->rowForItem(folder);
        int64_t calls = forest->calls;
        outline->toggleRow(row);
        EXPECT_EQ(forest->calls, calls);  // a collapse asks nothing
        EXPECT_EQ(outline->visibleCount(), 1056 - c.rows);
        calls = forest->calls;
        outline->toggleRow(row);
        // Per listed row its child and whether it expands; per opened item its count.
        EXPECT_EQ(forest->calls - calls, 2 * c.rows + c.opened);
        EXPECT_EQ(outline->visibleCount(), 1056);
        calls = forest->calls;
        EXPECT_EQ(outline->nativeRowCount(), 1056);
        EXPECT_EQ(forest->calls, calls);
    }
    const int64_t calls = forest->calls;
    outline->countRows();
    EXPECT_EQ(forest->calls - calls, fullWalk);
}

// A list cut at the row limit stays the one a reload would give, whether an
// expansion runs past the limit or a collapse brings cut rows back.
TEST_F(OutlineExpansion, TheRowLimitCutsAsAReloadWould) {
    Ref<Node> big = node("big", true), more = node("more", true), last = node("last", false);
    for (int i = 0; i < JXOutlineView::kMaxRows - 500; ++i) big->kids.push_back(node("b", false));
    for (int i = 0; i < 1000; ++i) more->kids.push_back(node("m", false));
    forest->root->kids = {big, more, last};
    outline->setOutlineSource(forest);
    outline->countRows();
    outline->toggleRow(0);  // big: 65,035 + 3 rows
    expectSameRows(listedRows(outline), plainListing(*forest, expandedNow()));
    outline->toggleRow(outline->rowForItem(more));  // runs past the limit
    EXPECT_EQ(outline->visibleCount(), int32_t{JXOutlineView::kMaxRows});
    expectSameRows(listedRows(outline), plainListing(*forest, expandedNow()));
    outline->toggleRow(0);  // big closes: more's rows and the last item come back
    EXPECT_EQ(outline->visibleCount(), 1003);
    expectSameRows(listedRows(outline), plainListing(*forest, expandedNow()));
}

}  // namespace
