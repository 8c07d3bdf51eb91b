// The selection reports of a table, which every build keeps: the user's
// click, Ctrl+click, Shift+click or Down key changes a table's selection
// once, and its delegate hears that change once, with the selection as the
// user left it, never a state between two (nothing selected on the way from
// one row to the next); a multiple-selection table keeps the row Ctrl+click
// added and the range Shift+click made. A native table and the toolkit-drawn
// one alike, where a build shows both, in a window or in a scroll view's
// document. Each build's test makes the scene,
// drives it with its own real input and checks what the delegate heard with
// the checks here; a row a build cannot express is skipped there by name.
//
// Sections: the rows · the scene · the checks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Object.h"
#include "toolkit/core/JXView.h"
#include "toolkit/views/JXScrollView.h"
#include "toolkit/views/JXTableView.h"

namespace jxtest {

// ---- the rows ---------------------------------------------------------------------------------
enum TableBuilds { tableOnGtk = 1, tableOnWindows = 2, tableOnMac = 4 };

enum class Gesture { click, ctrlClick, shiftClick, down };
// The table the build shows: its native one, or the toolkit's own rows (a
// build shows those for a table past the nodes it gives native controls).
enum class TableShown { native, drawn };

struct TableStep {
    Gesture gesture;
    int32_t row = -1;  // the row pressed; none for a key
};

struct TableSelectionRow {
    const char* name;
    TableShown shown;
    bool multiple;
    std::vector<TableStep> before;  // the user's own steps that make the first selection
    TableStep act;                  // the step whose report the row checks
    std::vector<int32_t> want;      // the selection the user left
    int builds = tableOnGtk | tableOnWindows | tableOnMac;
    const char* whyNot = nullptr;   // on the builds the row leaves out
    bool inScrollView = false;      // the table lies in a scroll view's document
};

inline constexpr const char* kMacControlClick =
    "Control with a click is the Mac's secondary click: it reaches the program as a right press";
inline constexpr const char* kModelPlainClicks = "the model of AppKit's table takes plain clicks only";
inline constexpr const char* kDrawnOnGtkAndMac = "every table the Windows build shows is a native one";
inline constexpr const char* kDrawnCtrl =
    "every table the Windows build shows is a native one, and Control with a click is the Mac's secondary click";

inline const std::vector<TableSelectionRow>& tableSelectionRows() {
    using G = Gesture;
    constexpr int gtkWin = tableOnGtk | tableOnWindows, gtkMac = tableOnGtk | tableOnMac;
    static const std::vector<TableSelectionRow> rows = {
        {"NativeClickMovesTheSelection", TableShown::native, true, {{G::click, 0}}, {G::click, 2}, {2}},
        {"NativeCtrlClickAddsARow", TableShown::native, true, {{G::click, 0}}, {G::ctrlClick, 2}, {0, 2}, gtkWin,
         kMacControlClick},
        {"NativeCtrlClickTakesARowAway", TableShown::native, true, {{G::click, 0}, {G::ctrlClick, 2}},
         {G::ctrlClick, 2}, {0}, gtkWin, kMacControlClick},
        {"NativeShiftClickExtends", TableShown::native, true, {{G::click, 1}}, {G::shiftClick, 4}, {1, 2, 3, 4},
         gtkWin, kModelPlainClicks},
        {"NativeDownMovesTheSelection", TableShown::native, true, {{G::click, 1}}, {G::down}, {2}, gtkWin,
         kModelPlainClicks},
        {"NativeSingleClickMovesTheSelection", TableShown::native, false, {{G::click, 3}}, {G::click, 1}, {1}},
        {"DrawnClickMovesTheSelection", TableShown::drawn, true, {{G::click, 0}}, {G::click, 2}, {2}, gtkMac,
         kDrawnOnGtkAndMac},
        {"DrawnCtrlClickAddsARow", TableShown::drawn, true, {{G::click, 0}}, {G::ctrlClick, 2}, {0, 2}, tableOnGtk,
         kDrawnCtrl},
        {"DrawnCtrlClickTakesARowAway", TableShown::drawn, true, {{G::click, 0}, {G::ctrlClick, 2}},
         {G::ctrlClick, 2}, {0}, tableOnGtk, kDrawnCtrl},
        {"DrawnShiftClickExtends", TableShown::drawn, true, {{G::click, 1}}, {G::shiftClick, 4}, {1, 2, 3, 4},
         gtkMac, kDrawnOnGtkAndMac},
        {"NativeClickInAScrollView", TableShown::native, true, {{G::click, 0}}, {G::click, 2}, {2},
         tableOnGtk | tableOnWindows | tableOnMac, nullptr, true},
        {"NativeCtrlClickAddsARowInAScrollView", TableShown::native, true, {{G::click, 0}}, {G::ctrlClick, 2},
         {0, 2}, gtkWin, kMacControlClick, true},
        {"DrawnCtrlClickAddsARowInAScrollView", TableShown::drawn, true, {{G::click, 0}}, {G::ctrlClick, 2}, {0, 2},
         tableOnGtk, kDrawnCtrl, true},
    };
    return rows;
}
inline void PrintTo(const TableSelectionRow& r, std::ostream* o) { *o << r.name; }
inline std::string tableSelectionRowName(const ::testing::TestParamInfo<TableSelectionRow>& i) {
    return i.param.name;
}

// The selection of a multiple-selection table after the user's steps from
// none (a single-selection one takes only plain clicks here), for a hand
// that waits for each step to be taken.
inline std::vector<int32_t> selectionAfter(const std::vector<TableStep>& steps) {
    std::vector<int32_t> sel;
    int32_t anchor = -1;
    for (const TableStep& st : steps) {
        if (st.gesture == Gesture::click || (st.gesture == Gesture::down && anchor >= 0)) {
            anchor = st.gesture == Gesture::down ? anchor + 1 : st.row;
            sel = {anchor};
        } else if (st.gesture == Gesture::ctrlClick) {
            if (std::erase(sel, st.row) == 0) {
                sel.push_back(st.row);
                std::sort(sel.begin(), sel.end());
            }
            anchor = st.row;
        } else if (st.gesture == Gesture::shiftClick) {
            const int32_t a = anchor < 0 ? st.row : anchor;
            sel.clear();
            for (int32_t r = std::min(a, st.row); r <= std::max(a, st.row); ++r) sel.push_back(r);
        }
    }
    return sel;
}

// ---- the scene ---------------------------------------------------------------------------------
// What the delegate heard at one report: the row it was told and the
// selection the table held then.
struct SelectionReport {
    int32_t row;
    std::vector<int32_t> selected;
    bool operator==(const SelectionReport&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const SelectionReport& r) {
    o << r.row << ":{";
    for (size_t i = 0; i < r.selected.size(); ++i) o << (i ? "," : "") << r.selected[i];
    return o << "}";
}

inline std::vector<int32_t> selectedRowsOf(JXTableView* t) {
    std::vector<int32_t> rows(size_t(t->selectedCount()) + 1);
    rows.resize(size_t(t->selectedRowList(rows.data(), int32_t(rows.size()))));
    return rows;
}

// The rows ("row 0" … "row 9") and the delegate, which notes every report.
struct SelectionRows : Object, JXTableDataSource, JXTableDelegate {
    std::vector<std::string> names;
    std::vector<SelectionReport> heard;
    SelectionRows() {
        for (int i = 0; i < 10; ++i) names.push_back("row " + std::to_string(i));
    }
    int32_t numberOfRows(JXTableView*) override { return int32_t(names.size()); }
    const char* valueForCell(JXTableView*, int32_t row, int32_t) override { return names[size_t(row)].c_str(); }
    void tableSelectionDidChange(JXTableView* t, int32_t row) override { heard.push_back({row, selectedRowsOf(t)}); }
};

// A window of 320 by 300 holding the table at kTable, one column "Name",
// or a scroll view there whose document (600 tall) holds it at kInDocument.
// For the drawn table the build asks for `padTo`: plain views before the
// table until its index reaches it (past the native ones its bridge makes).
struct TableSelectionScene {
    static constexpr JXRect kTable{20, 20, 260, 240};
    static constexpr JXRect kInDocument{10, 10, 220, 200};
    const TableSelectionRow& row;
    Ref<SelectionRows> rows = make<SelectionRows>();
    Ref<JXTableView> table;
    Ref<JXScrollView> scroll;
    std::vector<Ref<JXView>> pads;

    explicit TableSelectionScene(const TableSelectionRow& r) : row(r) {}
    // Builds the table in `root`, which must be in its window's tree.
    void build(JXView* root, int32_t padTo = 0) {
        if (row.shown == TableShown::drawn)
            while (pads.size() < size_t(padTo) + 8 && (pads.empty() || pads.back()->index() < padTo - 1)) {
                Ref<JXView> v = make<JXView>();
                root->addSubview(v, JXRect{0, 0, 1, 1});
                pads.push_back(v);
            }
        table = make<JXTableView>();
        if (row.inScrollView) {
            scroll = make<JXScrollView>();
            root->addSubview(scroll, kTable);
            scroll->setDocumentHeight(600);
            scroll->document()->addSubview(table, kInDocument);
        } else {
            root->addSubview(table, kTable);
        }
        table->addColumn("Name", 200);
        table->setAllowsMultipleSelection(row.multiple);
        table->setDataSource(rows);
        table->setDelegate(rows);
        table->reloadData();
    }
    // The reports heard from now on are the act's.
    size_t actFrom = 0;
    void actStarts() { actFrom = rows->heard.size(); }
    std::vector<SelectionReport> actReports() const {
        return {rows->heard.begin() + std::ptrdiff_t(std::min(actFrom, rows->heard.size())), rows->heard.end()};
    }
};

// ---- the checks --------------------------------------------------------------------------------
// The act changed the selection to the row's, and the delegate heard that
// once, with that selection.
// Where the middle of data row `row` lies in the window, for a table the
// toolkit lays out (the native table's rows or its own): rows 1 and 2 begin
// at the first window lines the table maps to them (lines above the first
// row map to row 0), and row r lies r - 1 rows below row 1. False when rows 1
// and 2 do not both show.
inline bool rowMiddleInWindow(JXTableView* t, int32_t row, JXPoint* at) {
    const JXRect f = t->absoluteFrame();
    int first1 = -1, first2 = -1;
    for (int wy = f.y; wy < f.y + f.h && first2 < 0; ++wy) {
        const int32_t r = t->rowAtWindowY(int16_t(wy));
        if (r == 1 && first1 < 0) first1 = wy;
        if (r == 2) first2 = wy;
    }
    if (first1 < 0 || first2 <= first1) return false;
    const int rowH = first2 - first1;
    *at = JXPoint{int16_t(f.x + 40), int16_t(first1 + (int(row) - 1) * rowH + rowH / 2)};
    return true;
}

inline void expectOneReport(const TableSelectionScene& s) {
    const std::vector<int32_t>& want = s.row.want;
    const std::vector<SelectionReport> heard = s.actReports();
    EXPECT_EQ(selectedRowsOf(s.table.get()), want) << "the selection the user left is not the table's";
    ASSERT_EQ(heard.size(), 1u) << "the delegate heard " << ::testing::PrintToString(heard);
    EXPECT_EQ(heard[0].selected, want) << "the delegate heard a selection the user never made";
}

}  // namespace jxtest
