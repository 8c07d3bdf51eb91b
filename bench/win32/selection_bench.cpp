// Selecting rows of a large table on Windows (run under Wine): 100,000 rows
// in a toolkit window, each change made as a program makes it and timed until
// the control shows it and the window is free again (the program's calls and
// the display pass that pushes them, then the repaint). Each through the
// toolkit's JXTableView (or JXOutlineView) shown by the Windows driver
// (_Jaxtor), and the same selection made directly in a plain owner-data list
// view (or tree view) of a plain window, what a Windows program would
// otherwise be (_ListView, _TreeView):
//   SelectAll   selectRow(0) then extendSelectionTo(last), from one row selected;
//               LVM_SETITEMSTATE of every item (-1)
//   Clear       deselectAllRows() from every row selected; the same with state 0
//   ExtendHalf  selectRow(0) then extendSelectionTo(half - 1), from one row
//               selected; every item cleared, then one LVM_SETITEMSTATE a row
//   Reselect    selectRow(half) from every row selected; every item cleared,
//               then the one row
//   Outline*    the outline's selectRow(0) and extendSelectionTo(last), and
//               selectRow(half) from there, of as many items as an outline
//               lists (65,535 at most); the tree view selects its item
//
// Google Benchmark is not built for mingw-w64: this is its own small runner,
// as paste_bench.cpp. Every repetition runs each case once, the cases in a
// random order each time. It prints each case's median time with the spread
// of the repetitions, and writes the repetitions as Google Benchmark JSON.
//   bench_selection_win32 [--rows=100000] [--repetitions=5] [--out=file.json]
//
// Sections: the toolkit's window · the plain window · runner.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/win32/W32BenchRunner.h"
#include "drivers/win32/JXWin32Driver.h"
#include "tests/support/ItemTree.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/views/JXOutlineView.h"
#include "toolkit/views/JXTableView.h"

namespace {

using namespace jxbench;  // the shared runner

// Rows of "r<row>" texts.
struct Rows : Object, JXTableDataSource {
    int32_t rows = 0;
    std::string text;
    int32_t numberOfRows(JXTableView*) override { return rows; }
    const char* valueForCell(JXTableView*, int32_t row, int32_t) override {
        text = "r" + std::to_string(row);
        return text.c_str();
    }
};

int32_t listSelected(HWND lv) { return int32_t(SendMessageW(lv, LVM_GETSELECTEDCOUNT, 0, 0)); }

void setAllItems(HWND lv, bool on) {
    LVITEMW it{};
    it.stateMask = LVIS_SELECTED;
    it.state = on ? LVIS_SELECTED : 0;
    SendMessageW(lv, LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&it));
}

void setItem(HWND lv, int32_t row) {
    LVITEMW it{};
    it.stateMask = LVIS_SELECTED;
    it.state = LVIS_SELECTED;
    SendMessageW(lv, LVM_SETITEMSTATE, WPARAM(row), reinterpret_cast<LPARAM>(&it));
}

// The messages waiting, handled as a plain program's loop does.
void drainPlain() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

// ---- the toolkit's window -------------------------------------------------------------------------
struct Ours {
    Ref<JXApplication> app;
    Ref<JXWindow> window;
    Ref<JXViewTree> tree;
    Ref<JXTableView> table;
    Ref<JXOutlineView> outline;
    Ref<Rows> rows = make<Rows>();
    Ref<jxtest::ItemTree> items = make<jxtest::ItemTree>();
    int32_t n = 0, outlineRows = 0;  // rows of the table, and of the outline

    HWND ctrlOf(JXView* v) {
        return JXWin32Driver::nodeOf(JXNodeStoreDriver::storeOf(tree->objects()), v->index())->ctrl;
    }
    // The program's loop turns while messages wait, then its display pass
    // pushes what changed and the controls repaint.
    void settle() {
        auto ev = make<JXEvent>();
        app->displayIfNeeded();
        MSG m;
        for (int k = 0; k < 10000 && PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE); ++k) {
            ev->init();
            gBenchDriver->nextEvent(1, ev.get());
            app->dispatchEvent(ev.get());
            app->displayIfNeeded();
        }
        UpdateWindow(ctrlOf(table.get()));
        UpdateWindow(ctrlOf(outline.get()));
    }
    bool open(int32_t count) {
        n = count;
        app = make<JXApplication>();
        gApp = app;
        tree = make<JXViewTree>();
        auto root = make<JXView>();
        root->attachTo(tree, JXRect{0, 0, 820, 330});
        rows->rows = n;
        table = make<JXTableView>();
        root->addSubview(table.get(), JXRect{10, 10, 390, 310});
        table->addColumn("Name", 200);
        table->setDataSource(rows);
        table->setAllowsMultipleSelection(true);
        table->reloadData();
        std::vector<Ref<jxtest::Item>> list;
        outlineRows = std::min(n, int32_t{JXOutlineView::kMaxRows});
        for (int32_t i = 0; i < outlineRows; ++i) list.push_back(jxtest::item(("item " + std::to_string(i)).c_str()));
        items->root = jxtest::item("", list);
        outline = make<JXOutlineView>();
        root->addSubview(outline.get(), JXRect{420, 10, 390, 310});
        outline->addColumn("Name", 200);
        outline->setOutlineSource(items.get());
        outline->setAllowsMultipleSelection(true);
        outline->reloadData();
        window = make<JXWindow>();
        window->openWithTree("Files", JXRect{20, 20, 820, 330}, tree);
        app->addWindow(window);
        window->displayAll();
        settle();
        return ctrlOf(table.get()) && ctrlOf(outline.get()) && table->isShownNatively() &&
               outline->isShownNatively();
    }
    HWND list() { return ctrlOf(table.get()); }
};

// ---- the plain window -----------------------------------------------------------------------------
LRESULT CALLBACK plainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_NOTIFY) {
        auto* h = reinterpret_cast<NMHDR*>(lp);
        if (h->code == LVN_GETDISPINFOW) {
            static wchar_t text[32];
            auto* di = reinterpret_cast<NMLVDISPINFOW*>(lp);
            if (di->item.mask & LVIF_TEXT) {
                std::swprintf(text, 32, L"r%d", di->item.iItem);
                lstrcpynW(di->item.pszText, text, di->item.cchTextMax);
            }
            return 0;
        }
    }
    return DefWindowProcW(w, m, wp, lp);
}

struct Plain {
    HWND top = nullptr, lv = nullptr, tv = nullptr;
    HTREEITEM first = nullptr, half = nullptr;
    int32_t n = 0, items = 0;

    void settle() {
        drainPlain();
        UpdateWindow(lv);
        UpdateWindow(tv);
    }
    bool open(int32_t count) {
        n = count;
        WNDCLASSW wc{};
        wc.lpfnWndProc = plainProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = L"JXSelectionBenchPlain";
        RegisterClassW(&wc);
        top = CreateWindowExW(0, wc.lpszClassName, L"Files", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 380, 840, 370,
                              nullptr, nullptr, wc.hInstance, nullptr);
        lv = CreateWindowExW(0, WC_LISTVIEWW, L"",
                             WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDATA, 10, 10,
                             390, 310, top, nullptr, wc.hInstance, nullptr);
        tv = CreateWindowExW(0, WC_TREEVIEWW, L"",
                             WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                 TVS_SHOWSELALWAYS,
                             420, 10, 390, 310, top, nullptr, wc.hInstance, nullptr);
        if (!top || !lv || !tv) return false;
        SendMessageW(lv, WM_SETFONT, reinterpret_cast<WPARAM>(gW32Font), TRUE);
        SendMessageW(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES,
                     LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH;
        col.cx = 200;
        col.pszText = const_cast<wchar_t*>(L"Name");
        SendMessageW(lv, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
        SendMessageW(lv, LVM_SETITEMCOUNT, WPARAM(n), 0);
        SendMessageW(tv, WM_SETFONT, reinterpret_cast<WPARAM>(gW32Font), TRUE);
        SendMessageW(tv, WM_SETREDRAW, FALSE, 0);
        items = std::min(n, int32_t{JXOutlineView::kMaxRows});
        for (int32_t i = 0; i < items; ++i) {
            std::wstring t = L"item " + std::to_wstring(i);
            TVINSERTSTRUCTW ins{};
            ins.hParent = TVI_ROOT;
            ins.hInsertAfter = TVI_LAST;
            ins.item.mask = TVIF_TEXT;
            ins.item.pszText = t.data();
            auto h = reinterpret_cast<HTREEITEM>(SendMessageW(tv, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
            if (i == 0) first = h;
            if (i == items / 2) half = h;
        }
        SendMessageW(tv, WM_SETREDRAW, TRUE, 0);
        settle();
        return first && half;
    }
};

// ---- runner -------------------------------------------------------------------------------
struct Case {
    std::string name;
    std::function<void()> before;  // the state the change starts from, untimed
    std::function<void()> change;  // the change, until the window is free
    std::function<bool()> shown;   // whether the control shows it
    std::vector<double> us;
};

}  // namespace

int main(int argc, char** argv) {
    const BenchArgs args(argc, argv);
    const int reps = args.reps;
    const int32_t n = std::atoi(args.value("rows", "100000").c_str());
    if (n < 4) return 1;
    if (!bootBenchDriver()) return 1;
    Ours ours;
    Plain plain;
    if (!ours.open(n) || !plain.open(n)) {
        std::fprintf(stderr, "no window to select in\n");
        return 1;
    }
    JXTableView* t = ours.table.get();
    JXOutlineView* o = ours.outline.get();
    const int32_t half = n / 2;
    auto ourFrom = [&](JXTableView* v, int32_t last) {
        return [&ours, v, last] {
            v->selectRow(0);
            if (last > 0) v->extendSelectionTo(last);
            ours.settle();
        };
    };
    auto treeCaret = [&] { return reinterpret_cast<HTREEITEM>(SendMessageW(plain.tv, TVM_GETNEXTITEM, TVGN_CARET, 0)); };
    const std::string arg = "/rows:" + std::to_string(n);
    std::vector<Case> cases = {
        {"BM_SelectAll_Jaxtor" + arg, ourFrom(t, 0), ourFrom(t, n - 1),
         [&] { return listSelected(ours.list()) == n; }, {}},
        {"BM_SelectAll_ListView" + arg,
         [&] {
             setAllItems(plain.lv, false);
             setItem(plain.lv, 0);
             plain.settle();
         },
         [&] {
             setAllItems(plain.lv, true);
             plain.settle();
         },
         [&] { return listSelected(plain.lv) == n; }, {}},
        {"BM_Clear_Jaxtor" + arg, ourFrom(t, n - 1),
         [&] {
             t->deselectAllRows();
             ours.settle();
         },
         [&] { return listSelected(ours.list()) == 0; }, {}},
        {"BM_Clear_ListView" + arg,
         [&] {
             setAllItems(plain.lv, true);
             plain.settle();
         },
         [&] {
             setAllItems(plain.lv, false);
             plain.settle();
         },
         [&] { return listSelected(plain.lv) == 0; }, {}},
        {"BM_ExtendHalf_Jaxtor" + arg, ourFrom(t, 0), ourFrom(t, half - 1),
         [&] { return listSelected(ours.list()) == half; }, {}},
        {"BM_ExtendHalf_ListView" + arg,
         [&] {
             setAllItems(plain.lv, false);
             setItem(plain.lv, 0);
             plain.settle();
         },
         [&] {
             setAllItems(plain.lv, false);
             for (int32_t r = 0; r < half; ++r) setItem(plain.lv, r);
             plain.settle();
         },
         [&] { return listSelected(plain.lv) == half; }, {}},
        {"BM_Reselect_Jaxtor" + arg, ourFrom(t, n - 1),
         [&] {
             t->selectRow(half);
             ours.settle();
         },
         [&] { return listSelected(ours.list()) == 1; }, {}},
        {"BM_Reselect_ListView" + arg,
         [&] {
             setAllItems(plain.lv, true);
             plain.settle();
         },
         [&] {
             setAllItems(plain.lv, false);
             setItem(plain.lv, half);
             plain.settle();
         },
         [&] { return listSelected(plain.lv) == 1; }, {}},
        {"BM_OutlineSelectAll_Jaxtor" + arg, ourFrom(o, 0), ourFrom(o, ours.outlineRows - 1),
         [&] { return o->selectedCount() == ours.outlineRows; }, {}},
        {"BM_OutlineSelectAll_TreeView" + arg,
         [&] {
             SendMessageW(plain.tv, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(plain.half));
             plain.settle();
         },
         [&] {
             SendMessageW(plain.tv, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(plain.first));
             plain.settle();
         },
         [&] { return treeCaret() == plain.first; }, {}},
        {"BM_OutlineReselect_Jaxtor" + arg, ourFrom(o, ours.outlineRows - 1),
         [&] {
             o->selectRow(ours.outlineRows / 2);
             ours.settle();
         },
         [&] { return o->selectedCount() == 1; }, {}},
        {"BM_OutlineReselect_TreeView" + arg,
         [&] {
             SendMessageW(plain.tv, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(plain.first));
             plain.settle();
         },
         [&] {
             SendMessageW(plain.tv, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(plain.half));
             plain.settle();
         },
         [&] { return treeCaret() == plain.half; }, {}},
    };
    BenchJson json;
    const bool ran = inRandomOrder(reps, cases.size(), 20261218, [&](int rep, size_t k) {
        Case& c = cases[k];
        c.before();
        const double t0 = nowUs();
        c.change();
        const double us = nowUs() - t0;
        if (!c.shown()) {
            std::fprintf(stderr, "%s: the control does not show the selection (%d rows of the table, %d of the outline)\n",
                         c.name.c_str(), t->selectedCount(), o->selectedCount());
            return false;
        }
        c.us.push_back(us);
        std::fprintf(stderr, "%s: %.2f ms\n", c.name.c_str(), us / 1000.0);
        json.row(c.name, reps, rep, 1, us);
        return true;
    });
    if (!ran) return 1;
    printMedians(cases, 44, 2);
    json.write(args.out);
    ours.window->close();
    DestroyWindow(plain.top);
    gApp = nullptr;
    gDriver = nullptr;
    return 0;
}
