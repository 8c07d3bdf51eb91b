// Native outlines through the GTK driver, against real GTK 4 under Xvfb: a
// row dragged with real input (xdotool press, moves past GTK's drag
// threshold, release) onto the window and onto another row, the application
// hearing hovers while the drag is over the window, then the drag leaving
// (-1, -1), then the drop with the row's text; and a collapse by the user
// that hides selected rows. One process and display per test case.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "foundation/IndexSet.h"
#include "drivers/gtk/JXGtkDriver.h"
#include "support/GtkInput.h"
#include "support/ItemTree.h"
#include "support/PathRows.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/views/JXOutlineView.h"
#include "toolkit/views/JXTableView.h"

using jxgui::pumpUntil;

namespace {

struct Backdrop : JXView {
    void drawRect(JXGraphics* g, JXRect) override { g->fillRectRGB(bounds(), 255, 255, 255); }
};

struct Delivery {
    bool drop;
    std::string text;
    int32_t window, x, y;
};

// Records what the driver delivers, in order.
struct RecordingApp : JXApplication {
    std::vector<Delivery> got;
    void deliverItemDrop(const char* item, int32_t window, int32_t x, int32_t y) override {
        got.push_back({true, item ? item : "", window, x, y});
        JXApplication::deliverItemDrop(item, window, x, y);
    }
    void deliverItemHover(const char* item, int32_t window, int32_t x, int32_t y) override {
        got.push_back({false, item ? item : "", window, x, y});
        JXApplication::deliverItemHover(item, window, x, y);
    }
    bool dropped() const {
        for (const Delivery& d : got)
            if (d.drop) return true;
        return false;
    }
    std::string log() const {
        std::string s;
        for (const Delivery& d : got)
            s += (d.drop ? " drop " : " hover ") + d.text + "@" + std::to_string(d.x) + "," + std::to_string(d.y);
        return s;
    }
};

using jxtest::Item;
using jxtest::item;

// The tree, which also counts the selection changes it is told of.
struct Files : jxtest::DraggableItemTree, JXTableDelegate {
    int32_t selectionReports = 0;
    void tableSelectionDidChange(JXTableView*, int32_t) override { ++selectionReports; }
};

// The rows of every Selected event, in order.
std::vector<std::vector<int32_t>> gSelected;
void tapSelected(JXEvent* e) {
    if (e->kind != JXEventSelected) return;
    std::vector<int32_t> rows;
    if (auto* set = jxCast<IndexSet>(e->data.get()))
        for (int32_t r = 0; r < 100; ++r)
            if (set->containsIndex(r)) rows.push_back(r);
    gSelected.push_back(rows);
}

// Presses on row `row` of the native table or outline `node`, moves past
// the threshold, then to (tx, ty) of the window's content, waiting at each
// stage for what the driver reports.
bool dragRow(RecordingApp* app, int32_t win, int32_t node, int row, int tx, int ty) {
    int x = 0, y = 0;
    if (!pumpUntil([&] { return jx_gtk_test_row_point(win, node, row, &x, &y) != 0; }) ||
        !jxgui::moveTo(win, -1, x, y) || !jxgui::mouseDown())
        return false;
    // The drag starts with a hover at the press once the pointer is past the threshold.
    for (int step = 1; step <= 6 && app->got.empty(); ++step) {
        if (!jxgui::moveTo(win, -1, x + 6 * step, y + 2 * step)) return false;
        pumpUntil([&] { return !app->got.empty(); }, 20);
    }
    if (app->got.empty()) return false;
    auto hoveredAt = [&] {
        for (const Delivery& d : app->got)
            if (!d.drop && std::abs(d.x - tx) <= 2 && std::abs(d.y - ty) <= 2) return true;
        return false;
    };
    for (int i = 0; i < 4 && !hoveredAt(); ++i) {
        if (!jxgui::moveTo(win, -1, tx + (i % 2), ty)) return false;
        pumpUntil(hoveredAt, 50);
    }
    return jxgui::xdo("mouseup 1") && pumpUntil([&] { return app->dropped(); });
}

class GtkOutline : public ::testing::Test {
protected:
    void SetUp() override {
        gSelected.clear();
        app = make<RecordingApp>();
        ASSERT_TRUE(app->boot()) << "no display";
        gApp = app;
        gEventTap = Bound<void(JXEvent*)>(&tapSelected);
        window = make<JXWindow>();
        root = make<Backdrop>();
        window->open("drag", JXRect{0, 0, 400, 320}, root);
        app->addWindow(window);
        win = window->handle();
        ASSERT_GT(win, 0);
        files->root = item("", {item("docs", {item("notes"), item("plan")}), item("music")});
        outline = make<JXOutlineView>();
        root->addSubview(outline, JXRect{10, 10, 300, 240});
        outline->addColumn("File", 200);
        outline->setOutlineSource(files);
        outline->setDelegate(files);
        outline->setAllowsMultipleSelection(true);
        outline->setExpanded(files->root->children[0], true);
        outline->reloadData();
        window->displayAll();
        ASSERT_TRUE(jx_gtk_has_control(win, outline->index()));
    }
    void TearDown() override {
        jxgui::xdo("mouseup 1");
        gEventTap = nullptr;
        outline = nullptr;
        window = nullptr;
        root = nullptr;
        gApp = nullptr;
        app = nullptr;
        gDriver = nullptr;
    }
    bool rowPoint(int row, int* x, int* y) {
        return pumpUntil([&] { return jx_gtk_test_row_point(win, outline->index(), row, x, y) != 0; });
    }
    bool dragRowTo(int row, int tx, int ty) { return dragRow(app.get(), win, outline->index(), row, tx, ty); }

    Ref<RecordingApp> app;
    Ref<JXWindow> window;
    Ref<Backdrop> root;
    Ref<JXOutlineView> outline;
    Ref<Files> files = make<Files>();
    int32_t win = 0;
};

class GtkOutlineDrag : public GtkOutline {};
class GtkOutlineRows : public GtkOutline {};

// hover ... hover(-1, -1), drop, then at most the source's own word that
// the drag is over (-1, -1): the order every drop is reported in. Answers the drop.
Delivery expectDragOrder(const std::vector<Delivery>& got, const std::string& text, int32_t win) {
    size_t drop = 0, drops = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].text, text);
        EXPECT_EQ(got[i].window, win);
        if (got[i].drop) drop = i, ++drops;
    }
    EXPECT_EQ(drops, 1u);
    EXPECT_GE(drop, 2u);  // a hover over the window, then the leave
    if (drop < 2) return {};
    EXPECT_EQ(got[drop - 1].x, -1);
    EXPECT_EQ(got[drop - 1].y, -1);
    EXPECT_GE(got[drop - 2].x, 0);
    for (size_t i = drop + 1; i < got.size(); ++i) EXPECT_EQ(got[i].x, -1);
    return got[drop];
}

TEST_F(GtkOutlineDrag, ARowDraggedOntoTheWindowIsDroppedThere) {
    ASSERT_TRUE(dragRowTo(1, 360, 290)) << "GTK never completed the drag:" << app->log();
    const Delivery drop = expectDragOrder(app->got, "notes", win);
    EXPECT_NEAR(drop.x, 360, 2);
    EXPECT_NEAR(drop.y, 290, 2);
}

TEST_F(GtkOutlineDrag, ARowDraggedOntoAnotherRowIsDroppedOnIt) {
    int x = 0, y = 0;
    ASSERT_TRUE(rowPoint(3, &x, &y));  // music
    ASSERT_TRUE(dragRowTo(2, x, y)) << "GTK never completed the drag:" << app->log();
    const Delivery drop = expectDragOrder(app->got, "plan", win);
    // The drop point lies on the target row.
    Ref<Object> under = outline->itemAtWindowPoint(drop.x, drop.y);
    EXPECT_EQ(under.get(), files->root->children[1].get());
}

using jxtest::PathRows;
using jxtest::PathTable;

// A real drag of a native table's row onto the window carries what the
// table's rowDragText answers: the program's own drop handler hears the path
// from the hover at its start to the drop.
TEST(GtkTableDrag, ARowDragCarriesWhatTheTableAnswers) {
    Ref<RecordingApp> app = make<RecordingApp>();
    ASSERT_TRUE(app->boot()) << "no display";
    gApp = app;
    Ref<JXWindow> window = make<JXWindow>();
    Ref<Backdrop> root = make<Backdrop>();
    window->open("drag", JXRect{0, 0, 400, 320}, root);
    app->addWindow(window);
    const int32_t win = window->handle();
    Ref<PathRows> rows = make<PathRows>();
    Ref<PathTable> table;
    // The override alone makes the rows draggable, as on the toolkit-drawn
    // table; with dragsRows set too it still decides what they carry.
    for (const bool dragsRows : {false, true}) {
        SCOPED_TRACE(dragsRows ? "dragsRows set" : "dragsRows not set");
        if (table) table->removeFromSuperview();
        app->got.clear();
        table = make<PathTable>("/home/user/");
        table->dragsRows = dragsRows;
        root->addSubview(table, JXRect{10, 10, 300, 200});
        table->addColumn("Name", 180);
        table->addColumn("Size", 80);
        table->setDataSource(rows.get());
        table->reloadData();
        window->displayAll();
        ASSERT_TRUE(jx_gtk_has_control(win, table->index()));
        const bool dragged = dragRow(app.get(), win, table->index(), 1, 360, 290);
        jxgui::xdo("mouseup 1");
        EXPECT_TRUE(dragged) << "GTK never completed the drag:" << app->log();
        if (!dragged) continue;
        const Delivery drop = expectDragOrder(app->got, "/home/user/plan.txt", win);
        EXPECT_NEAR(drop.x, 360, 2);
        EXPECT_NEAR(drop.y, 290, 2);
    }
    table = nullptr;
    window = nullptr;
    root = nullptr;
    gApp = nullptr;
    app = nullptr;
    gDriver = nullptr;
}

// The user collapses a folder holding selected rows: they leave the selection
// on both sides with one report, and the rows after them keep theirs.
TEST_F(GtkOutlineRows, ACollapseDropsTheHiddenRowsFromTheSelectionOnBothSides) {
    const int32_t o = outline->index();
    // docs, notes, plan, music: music to notes selected, music the anchor.
    outline->selectRow(3);
    outline->extendSelectionTo(1);
    window->displayAll();
    ASSERT_EQ(jx_gtk_test_table_selected(win, o, 1), 1);
    ASSERT_EQ(jx_gtk_test_table_selected(win, o, 3), 1);
    gSelected.clear();
    const int32_t reports = files->selectionReports;
    jx_gtk_test_outline_expand(win, o, 0, 0);
    EXPECT_EQ(outline->visibleCount(), 2);
    EXPECT_EQ(jx_gtk_test_table_rows(win, o), 2);
    EXPECT_FALSE(outline->isRowSelected(0));
    EXPECT_TRUE(outline->isRowSelected(1));
    EXPECT_EQ(outline->selection(), 1);  // the anchor moved with music
    EXPECT_EQ(files->selectionReports - reports, 1);
    ASSERT_EQ(gSelected.size(), 1u);
    EXPECT_EQ(gSelected[0], (std::vector<int32_t>{1}));
    window->displayAll();
    EXPECT_EQ(jx_gtk_test_table_selected(win, o, 0), 0);
    EXPECT_EQ(jx_gtk_test_table_selected(win, o, 1), 1);
}

}  // namespace

// Two folders of three bookmarks each, both expanded, in every order of
// expansion, loading and opening the window: the row the program selects
// shows selected, and a real click on the row the screen shows under a name
// selects the node of that name, on both sides.
namespace {
enum class Step { Expand, Reload, Open };
struct Order {
    const char* name;
    std::vector<Step> steps;
};

class GtkOutlineOrder : public ::testing::TestWithParam<Order> {
protected:
    void TearDown() override {
        outline = nullptr;
        if (window) window->close();
        window = nullptr;
        gApp = nullptr;
        app = nullptr;
        gDriver = nullptr;
    }
    Ref<JXApplication> app;
    Ref<JXWindow> window;
    Ref<JXOutlineView> outline;
};

TEST_P(GtkOutlineOrder, ARealClickOnAShownRowSelectsThatRow) {
    app = make<JXApplication>();
    ASSERT_TRUE(app->boot()) << "no display";
    gApp = app;
    Ref<Files> files = make<Files>();
    files->root = item("", {item("Work", {item("Work-0"), item("Work-1"), item("Work-2")}),
                            item("Home", {item("Home-0"), item("Home-1"), item("Home-2")})});
    window = make<JXWindow>();
    Ref<Backdrop> root = make<Backdrop>();
    outline = make<JXOutlineView>();
    root->addSubview(outline, JXRect{10, 10, 300, 240});  // built before opening
    outline->addColumn("Name", 200);
    outline->setOutlineSource(files);
    for (Step s : GetParam().steps) switch (s) {
            case Step::Expand:
                for (const Ref<Item>& f : files->root->children) outline->setExpanded(f, true);
                break;
            case Step::Reload: outline->reloadData(); break;
            case Step::Open:
                window->open("order", JXRect{0, 0, 400, 320}, root);
                app->addWindow(window);
                window->displayAll();
                break;
        }
    window->displayAll();
    const int32_t win = window->handle(), o = outline->index();
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_table_rows(win, o) == 8; }));
    EXPECT_EQ(outline->visibleCount(), 8);
    // The row on the screen whose label reads `name`.
    auto shown = [&](const std::string& name) {
        int32_t at = -1;
        pumpUntil([&] {
            for (int32_t r = 0; r < 8 && at < 0; ++r) {
                char buf[64];
                if (jx_gtk_test_row_text(win, o, r, buf, sizeof buf) && name == buf) at = r;
            }
            return at >= 0;
        }, 500);
        return at;
    };
    // The screen selects row r alone.
    auto onlySelected = [&](int32_t r) {
        for (int32_t k = 0; k < 8; ++k)
            if (jx_gtk_test_table_selected(win, o, k) != (k == r ? 1 : 0)) return false;
        return true;
    };
    // The program's choice shows on the screen.
    const int32_t picked = shown("Home-1");
    ASSERT_GE(picked, 0) << "no row shows it";
    outline->selectRow(picked);
    window->displayAll();
    EXPECT_TRUE(pumpUntil([&] { return onlySelected(picked); }));
    EXPECT_EQ(outline->selection(), picked);
    for (const char* name : {"Work-0", "Work-1", "Home-0"}) {
        SCOPED_TRACE(name);
        const int32_t r = shown(name);
        ASSERT_GE(r, 0) << "no row shows it";
        int x = 0, y = 0;
        ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_row_point(win, o, r, &x, &y) != 0; }));
        ASSERT_TRUE(jxgui::clickAt(win, -1, x, y));
        auto selectedName = [&]() -> std::string {
            Ref<JXOutlineNode> node = outline->nodeAt(outline->selection());
            return node ? static_cast<Item*>(node->item.get())->name : "(none)";
        };
        EXPECT_TRUE(pumpUntil([&] { return selectedName() == name; })) << selectedName();
        window->displayAll();
        EXPECT_TRUE(onlySelected(r));
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, GtkOutlineOrder,
                         ::testing::Values(Order{"OpenReloadExpand", {Step::Open, Step::Reload, Step::Expand}},
                                           Order{"ExpandReloadOpen", {Step::Expand, Step::Reload, Step::Open}},
                                           Order{"OpenExpandReload", {Step::Open, Step::Expand, Step::Reload}}),
                         [](const ::testing::TestParamInfo<Order>& i) { return std::string(i.param.name); });
}  // namespace
