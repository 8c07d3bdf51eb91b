// Outline views against the test driver: the rows a tree gives, expansion by
// identity, presses in and beside the disclosure area, the native getters,
// and sources that are not trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/JXTestDriver.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/views/JXOutlineView.h"

namespace {

// A named tree item; children are other items (possibly shared).
struct Item : Object {
    std::string name;
    bool expandable = false;
    std::vector<Ref<Item>> children;
};

Ref<Item> item(const char* name, bool expandable = false, std::vector<Ref<Item>> kids = {}) {
    Ref<Item> i = make<Item>();
    i->name = name;
    i->expandable = expandable || !kids.empty();
    i->children = std::move(kids);
    return i;
}

struct Tree : Object, JXOutlineDataSource {
    Ref<Item> root = make<Item>();
    bool drags = false;
    int32_t numberOfChildren(JXOutlineView*, Object* it) override {
        return int32_t((it ? static_cast<Item*>(it) : root.get())->children.size());
    }
    Ref<Object> childOfItem(JXOutlineView*, Object* it, int32_t i) override {
        return (it ? static_cast<Item*>(it) : root.get())->children[size_t(i)];
    }
    bool isExpandable(JXOutlineView*, Object* it) override { return static_cast<Item*>(it)->expandable; }
    const char* valueForItem(JXOutlineView*, Object* it, int32_t) override {
        return static_cast<Item*>(it)->name.c_str();
    }
    const char* dragTextForItem(JXOutlineView*, Object* it) override {
        return drags ? static_cast<Item*>(it)->name.c_str() : nullptr;
    }
};

class OutlineViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver = JXTestDriver::install(JXTestMode::Gtk);
        driver->nativeScrolling = false;
        driver->nativeTables = false;
        window = make<JXWindow>();
        Ref<JXView> root = make<JXView>();
        window->open("Outline", JXRect{0, 0, 320, 300}, root);
        outline = make<JXOutlineView>();
        root->addSubview(outline, JXRect{0, 0, 300, 260});
        outline->addColumn("Name", 200);
        outline->addColumn("Kind", 80);
        a1 = item("A1", true, {item("A1x")});
        a = item("A", true, {a1, item("A2")});
        b = item("B", true, {item("B1")});
        tree->root->children = {a, b};
        outline->setOutlineSource(tree);
    }
    void TearDown() override {
        outline = nullptr;
        window = nullptr;
        gDriver = nullptr;
    }
    // "name/level/disclosure" for every visible row.
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        for (int32_t r = 0; r < outline->visibleCount(); ++r)
            out.push_back(std::string(outline->nativeCellText(r, 0)) + "/" +
                          std::to_string(outline->nativeRowLevel(r)) + "/" +
                          std::to_string(outline->nativeRowDisclosure(r)));
        return out;
    }
    void press(int32_t row, int16_t x) {
        Ref<JXEvent> e = make<JXEvent>();
        e->kind = JXEventMouseDown;
        e->x = x;
        e->y = int16_t(20 + 16 * row + 8);
        window->dispatchMouse(e);
    }
    using Rows = std::vector<std::string>;

    Ref<JXTestDriver> driver;
    Ref<JXWindow> window;
    Ref<JXOutlineView> outline;
    Ref<Tree> tree = make<Tree>();
    Ref<Item> a, a1, b;
};

TEST_F(OutlineViewTest, RowsFollowTheExpandedItems) {
    outline->setExpanded(a, true);
    outline->reloadData();
    EXPECT_EQ(rows(), (Rows{"A/0/3", "A1/1/1", "A2/1/0", "B/0/1"}));
    EXPECT_EQ(outline->rowCount(), 4);
    // Expanding A1, collapsing A and expanding it again keeps A1 open.
    outline->setExpanded(a1, true);
    outline->setExpanded(a, false);
    outline->reloadData();
    EXPECT_EQ(rows(), (Rows{"A/0/1", "B/0/1"}));
    outline->setExpanded(a, true);
    outline->reloadData();
    EXPECT_EQ(rows(), (Rows{"A/0/3", "A1/1/3", "A1x/2/0", "A2/1/0", "B/0/1"}));
    // An expanded item that is no longer expandable shows as a collapsed leaf.
    a1->expandable = false;
    outline->reloadData();
    EXPECT_EQ(rows(), (Rows{"A/0/3", "A1/1/0", "A2/1/0", "B/0/1"}));
    // An empty source gives no rows, and the row views are hidden.
    tree->root->children.clear();
    outline->reloadData();
    EXPECT_EQ(outline->rowCount(), 0);
    EXPECT_TRUE(window->tree()->hiddenOf(outline->pooledRow(0)->index()));
}

TEST_F(OutlineViewTest, ExpansionIsByIdentityAndStoredOnce) {
    Ref<Item> shared = item("S", true, {item("S1")});
    tree->root->children = {shared, item("mid"), shared};
    outline->setExpanded(shared, true);
    outline->setExpanded(shared, true);
    outline->reloadData();
    EXPECT_EQ(rows(), (Rows{"S/0/3", "S1/1/0", "mid/0/0", "S/0/3", "S1/1/0"}));
    EXPECT_EQ(outline->rowForItem(shared), 0);
    outline->setExpanded(shared, false);  // one call removes it
    EXPECT_FALSE(outline->isExpanded(shared));
    Ref<Item> lookalike = item("S", true);
    EXPECT_FALSE(outline->isExpanded(lookalike));
    EXPECT_EQ(outline->rowForItem(lookalike), -1);
}

TEST_F(OutlineViewTest, PressesInTheDisclosureAreaToggleOthersSelect) {
    outline->setExpanded(a, true);
    outline->reloadData();  // A, A1 (level 1), A2, B
    struct Step {
        int32_t row;
        int16_t x;
        Rows after;
        int32_t selected;
    } steps[] = {
        {1, 12 + 5, {"A/0/3", "A1/1/3", "A1x/2/0", "A2/1/0", "B/0/1"}, -1},  // A1's triangle opens it
        {1, 11, {"A/0/3", "A1/1/3", "A1x/2/0", "A2/1/0", "B/0/1"}, 1},       // left of it: a selection
        {1, 24, {"A/0/3", "A1/1/3", "A1x/2/0", "A2/1/0", "B/0/1"}, 1},       // right of it: a selection
        {0, 3, {"A/0/1", "B/0/1"}, -1},                                      // A's triangle closes it
        {0, 40, {"A/0/1", "B/0/1"}, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.row * 100 + s.x);
        press(s.row, s.x);
        EXPECT_EQ(rows(), s.after);
        EXPECT_EQ(outline->selection(), s.selected);
    }
}

TEST_F(OutlineViewTest, ControlClickTogglesTheSelectionNotTheExpansion) {
    outline->setAllowsMultipleSelection(true);
    outline->reloadData();
    Ref<JXEvent> e = make<JXEvent>();
    e->kind = JXEventMouseDown;
    e->x = 40;
    e->y = 20 + 8;
    e->modifiers = JX_MOD_CTRL;
    window->dispatchMouse(e);
    EXPECT_TRUE(outline->isRowSelected(0));
    EXPECT_EQ(rows(), (Rows{"A/0/1", "B/0/1"}));
}

TEST_F(OutlineViewTest, CellsAreIndentedByLevel) {
    outline->setExpanded(a, true);
    outline->reloadData();
    JXTableRow* rv = outline->rowView(1);  // A1, level 1
    auto* first = static_cast<JXTableCell*>(rv->subviews()->get(0).get());
    auto* second = static_cast<JXTableCell*>(rv->subviews()->get(1).get());
    EXPECT_EQ(window->tree()->frameOf(first->index()), (JXRect{24, 0, 176, 16}));
    EXPECT_EQ(window->tree()->frameOf(second->index()), (JXRect{200, 0, 80, 16}));
    EXPECT_STREQ(first->text, "A1");
}

TEST_F(OutlineViewTest, NativeGettersAndNativeExpansion) {
    EXPECT_EQ(outline->nativeIsOutline(), 1);
    EXPECT_EQ(outline->nativeChildren(nullptr), 2);
    Object* first = outline->nativeChild(nullptr, 0);
    EXPECT_EQ(first, a.get());
    EXPECT_EQ(outline->nativeExpandable(first), 1);
    EXPECT_STREQ(outline->nativeItemValue(first, 0), "A");
    EXPECT_EQ(outline->nativeIsItemExpanded(first), 0);
    outline->reloadData();
    outline->nativeDidExpand(first, 1);
    EXPECT_EQ(outline->visibleCount(), 4);  // rebuilt at once
    EXPECT_EQ(outline->rowCount(), 4);      // and the rows follow, so selections past the old count land
    EXPECT_EQ(outline->nativeIsItemExpanded(first), 1);
    EXPECT_EQ(outline->rowDragText(0), nullptr);
    tree->drags = true;
    EXPECT_STREQ(outline->rowDragText(0), "A");
    EXPECT_TRUE(outline->reportsDragStart());
    outline->setOutlineSource(nullptr);
    EXPECT_EQ(outline->nativeChildren(nullptr), 0);
    EXPECT_STREQ(outline->nativeItemValue(first, 0), "");
}

TEST_F(OutlineViewTest, ItemUnderAWindowPoint) {
    outline->reloadData();
    // A driver that finds items itself is asked first.
    driver->outlineItemAnswer = b;
    if (driver->provides(JXOpOutlineItemAt)) {
        EXPECT_EQ(outline->itemAtWindowPoint(50, 5).get(), b.get());
    }
    // Otherwise the rows answer.
    driver->withdraw(JXOpOutlineItemAt);
    EXPECT_EQ(outline->itemAtWindowPoint(50, 20 + 16 + 3).get(), b.get());
    EXPECT_EQ(outline->itemAtWindowPoint(50, 5).get(), a.get());  // above the rows: the first
    EXPECT_EQ(outline->itemAtWindowPoint(300, 40), nullptr);      // right edge is outside
    window->tree()->setHiddenOf(outline->index(), true);
    EXPECT_EQ(outline->itemAtWindowPoint(50, 40), nullptr);
}

// A source whose "tree" holds an expanded item among its own descendants, or
// is deep: the walk ends, in bounded stack.
TEST_F(OutlineViewTest, CyclesAndDeepTreesEnd) {
    Ref<Item> loop = item("L", true);
    loop->children = {item("L1", true)};
    loop->children[0]->children = {loop};
    tree->root->children = {loop};
    outline->setExpanded(loop, true);
    outline->setExpanded(loop->children[0], true);
    outline->reloadData();
    EXPECT_EQ(rows(), (Rows{"L/0/3", "L1/1/3", "L/2/1"}));
    loop->children[0]->children.clear();  // break the cycle so the items can go

    Ref<Item> top = item("d0", true);
    Item* at = top.get();
    for (int i = 1; i < 20000; ++i) {
        at->children = {item("d", true)};
        outline->setExpanded(at, true);
        at = at->children[0].get();
    }
    tree->root->children = {top};
    EXPECT_EQ(outline->countRows(), 20000);
    // Items are freed one level at a time by the test's own chain: take it apart.
    std::vector<Ref<Item>> chain;
    for (Ref<Item> it = top; it; it = it->children.empty() ? nullptr : it->children[0]) chain.push_back(it);
    outline = nullptr;  // drops the expanded list and the rows
    tree->root->children.clear();
    for (auto& it : chain) it->children.clear();
}

}  // namespace

// Two folders of three items each, both expanded, in every order of
// expansion, loading, opening and attaching: a press on the row the screen
// shows under a name selects the node of that name.
namespace {
enum class Step { Expand, Reload, Open, Attach };
struct Order {
    const char* name;
    std::vector<Step> steps;
};
}  // namespace

class OutlineOrderTest : public ::testing::TestWithParam<Order> {};

TEST_P(OutlineOrderTest, APressOnAShownRowSelectsThatRow) {
    Ref<JXTestDriver> driver = JXTestDriver::install(JXTestMode::Gtk);
    driver->nativeScrolling = false;
    driver->nativeTables = false;
    Ref<Tree> tree = make<Tree>();
    for (const char* folder : {"Work", "Home"}) {
        Ref<Item> f = item(folder, true);
        for (int i = 0; i < 3; ++i) f->children.push_back(item((std::string(folder) + "-" + std::to_string(i)).c_str()));
        tree->root->children.push_back(f);
    }
    Ref<JXWindow> window = make<JXWindow>();
    Ref<JXView> root = make<JXView>();
    Ref<JXOutlineView> outline = make<JXOutlineView>();
    outline->addColumn("Name", 200);
    outline->setOutlineSource(tree);
    const std::vector<Step>& steps = GetParam().steps;
    // Built before opening, unless the outline joins the open window later.
    if (std::find(steps.begin(), steps.end(), Step::Attach) == steps.end())
        root->addSubview(outline, JXRect{0, 0, 300, 260});
    for (Step s : steps) switch (s) {
            case Step::Expand:
                for (const Ref<Item>& f : tree->root->children) outline->setExpanded(f, true);
                break;
            case Step::Reload: outline->reloadData(); break;
            case Step::Open:
                window->open("Outline", JXRect{0, 0, 320, 300}, root);
                break;
            case Step::Attach:  // into the open window
                root->addSubview(outline, JXRect{0, 0, 300, 260});
                break;
        }
    window->displayAll();
    EXPECT_EQ(outline->visibleCount(), 8);
    EXPECT_EQ(outline->rowCount(), 8);
    // The row view on the screen whose first cell reads `name`.
    auto shown = [&](const std::string& name) -> JXTableRow* {
        for (int32_t k = 0; JXTableRow* rv = outline->pooledRow(k); ++k) {
            if (rv->row < 0 || window->tree()->hiddenOf(rv->index()) || rv->subviews()->count() == 0) continue;
            auto* cell = static_cast<JXTableCell*>(rv->subviews()->get(0).get());
            if (cell->text && name == cell->text) return rv;
        }
        return nullptr;
    };
    for (const char* name : {"Work-0", "Work-1", "Home-0"}) {
        SCOPED_TRACE(name);
        JXTableRow* rv = shown(name);
        ASSERT_NE(rv, nullptr) << "no row shows it";
        const JXRect f = rv->absoluteFrame();
        Ref<JXEvent> e = make<JXEvent>();
        e->kind = JXEventMouseDown;
        e->x = int16_t(f.x + 100);
        e->y = int16_t(f.y + f.h / 2);
        window->dispatchMouse(e);
        Ref<JXOutlineNode> node = outline->nodeAt(outline->selection());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(static_cast<Item*>(node->item.get())->name, name);
    }
    outline = nullptr;
    window = nullptr;
    gDriver = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Orders, OutlineOrderTest,
    ::testing::Values(Order{"OpenReloadExpand", {Step::Open, Step::Reload, Step::Expand}},
                      Order{"ExpandReloadOpen", {Step::Expand, Step::Reload, Step::Open}},
                      Order{"OpenExpandReload", {Step::Open, Step::Expand, Step::Reload}},
                      Order{"ExpandReloadAttach", {Step::Open, Step::Expand, Step::Reload, Step::Attach}},
                      Order{"AttachExpandOnly", {Step::Open, Step::Attach, Step::Expand}}),
    [](const ::testing::TestParamInfo<Order>& i) { return std::string(i.param.name); });
