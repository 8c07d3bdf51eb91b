// A selection or an expansion the program sets while running, for the tests
// of native tables and outlines on each driver. A running application with a
// table (or outline) of 50 rows, row 1 selected before the window opens, and
// a button of its own; the outline's row 2 is a folder of three, expanded
// before the window opens. Each case sets up a selection and, for an
// expansion, the folder's state (the program's, shown by a pass; or the
// user's real clicks on rows), then changes it with one call from a run-loop
// timer, from posted work or from the button's action (a real click).
// Nothing calls a display pass after the change: the script's own 20-ms
// timer only looks, with a deadline, until the native control agrees with
// the table (each driver says what agreeing means). In some cases the
// program's delegate, told that a collapse took the selection, redraws its
// window at once.
//
// A driver's script builds the table, reads its native control and clicks
// it; the cases, the calls and the steps of each case are here.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/RunLoop.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/views/JXOutlineView.h"
#include "toolkit/views/JXTableView.h"

namespace jxtest {

enum class SelCall {
    kSelectRow, kAddRow, kDeselectAll, kSelectMany, kClearThenAdd,
    kReload,  // reloadData(): the same rows, none selected
    // The outline's folder at row 2, from its start state; the last one
    // gives it one more child, then reloads.
    kExpand, kCollapse, kToggleOpen, kToggleShut, kGrowAndReload
};
enum class SelFrom { kTimer, kPosted, kButton };
struct SelCase {
    SelCall call;
    SelFrom from;
    bool userFirst;  // the user clicked row 3, then row 4, before the change
    bool passInDelegate = false;  // the table's delegate redraws the window when told of a selection change
};
inline bool expands(SelCall c) { return c >= SelCall::kExpand; }
// The folder's state before the call.
inline bool startsOpen(SelCall c) {
    return c == SelCall::kCollapse || c == SelCall::kToggleShut || c == SelCall::kGrowAndReload;
}
inline const char* selCallName(SelCall c) {
    switch (c) {
        case SelCall::kSelectRow: return "selectRow(5)";
        case SelCall::kAddRow: return "setRowSelected(7, true)";
        case SelCall::kDeselectAll: return "deselectAllRows()";
        case SelCall::kSelectMany: return "extendSelectionTo(12)";
        case SelCall::kClearThenAdd: return "deselectAllRows() + setRowSelected(8, true)";
        case SelCall::kExpand: return "setExpanded(folder, true)";
        case SelCall::kCollapse: return "setExpanded(folder, false)";
        case SelCall::kToggleOpen: return "toggleRow(2) of the collapsed folder";
        case SelCall::kToggleShut: return "toggleRow(2) of the expanded folder";
        case SelCall::kReload: return "reloadData()";
        case SelCall::kGrowAndReload: return "a child more in the expanded folder, reloadData()";
    }
    return "";
}
inline const char* selFromName(SelFrom f) {
    return f == SelFrom::kTimer ? "a timer" : f == SelFrom::kPosted ? "posted work" : "a button's action";
}

// The selection cases, for a table or an outline.
inline std::vector<SelCase> selectionCases() {
    std::vector<SelCase> cases;
    for (SelFrom from : {SelFrom::kTimer, SelFrom::kPosted, SelFrom::kButton})
        for (SelCall call :
             {SelCall::kSelectRow, SelCall::kAddRow, SelCall::kDeselectAll, SelCall::kSelectMany, SelCall::kReload})
            cases.push_back({call, from, false});
    for (SelFrom from : {SelFrom::kTimer, SelFrom::kPosted})
        cases.push_back({SelCall::kClearThenAdd, from, true});
    return cases;
}
// The expansion cases of an outline.
inline std::vector<SelCase> expansionCases() {
    std::vector<SelCase> cases;
    for (SelFrom from : {SelFrom::kTimer, SelFrom::kPosted, SelFrom::kButton})
        for (SelCall call : {SelCall::kExpand, SelCall::kCollapse, SelCall::kToggleOpen, SelCall::kToggleShut})
            cases.push_back({call, from, false});
    // The user's rows 3 and 4: below the collapsed folder they move down
    // with an expansion; in the expanded folder a collapse drops them, and
    // the delegate told of that may redraw the window at once.
    cases.push_back({SelCall::kExpand, SelFrom::kTimer, true});
    cases.push_back({SelCall::kCollapse, SelFrom::kPosted, true});
    cases.push_back({SelCall::kCollapse, SelFrom::kTimer, true, true});
    cases.push_back({SelCall::kToggleShut, SelFrom::kButton, true, true});
    for (SelFrom from : {SelFrom::kTimer, SelFrom::kPosted, SelFrom::kButton})
        cases.push_back({SelCall::kGrowAndReload, from, false});
    return cases;
}

struct RunningSelectionScript : JXApplicationDelegate, JXTableDelegate {
    using Clock = std::chrono::steady_clock;

    bool outline = false;
    const int32_t n = 50;
    std::vector<SelCase> cases;
    JXRect windowFrame{0, 0, 300, 300};
    JXRect buttonFrame{10, 270, 100, 26};
    Ref<JXWindow> window;
    Ref<JXTableView> table;
    Ref<JXButton> button;
    Ref<Object> folder;  // the outline's row 2
    Ref<Timer> poll, act;
    std::vector<std::string> failures;
    size_t at = 0;
    int phase = 0;  // 0 set up, 1 wait for the set-up, 2 change asked, 3 wait for the screen; 99 done
    int clicks = 0;  // the user's clicks of the set-up so far
    bool prepared = false;  // the folder is in the case's start state
    Clock::time_point phaseStart, lastClick;

    // ---- what each driver does its own way ----
    // The table (or outline, with `folder`) of n rows in root: its data
    // source, then placeOutline or placeTable.
    virtual void build(const Ref<JXView>& root) = 0;
    // One more child in the folder, named as its others.
    virtual void addToFolder() = 0;
    // The table's selection and the native control's, and whether they
    // agree; for an outline also its rows and the control's.
    virtual bool nativeAgrees(std::string* seen) const = 0;
    // A real click on row r; false when there is no row to click yet.
    virtual bool clickRow(int32_t r) = 0;
    // What a click on a row that went astray says (a driver may also bring
    // the rows back in sight for the next try).
    virtual std::string rowMissed() = 0;
    // A real click on the button, once past the double-click time; it moves
    // the script to phase 2 when it clicks.
    virtual void pressButton() = 0;
    // How long after a click the next one is not part of a multi-click.
    virtual std::chrono::milliseconds doubleClickWait() const = 0;

    // The outline of the source's items in root, its folder expanded
    // before the window opens too.
    void placeOutline(const Ref<JXView>& root, Object* source) {
        Ref<JXOutlineView> o = make<JXOutlineView>();
        root->addSubview(o, JXRect{0, 0, 300, 260});
        o->addColumn("Name", 200);
        o->setOutlineSource(source);
        o->setExpanded(folder.get(), true);
        table = Ref<JXTableView>(o.get());
    }
    // The table of the source's rows in root, its column nameWidth wide.
    void placeTable(const Ref<JXView>& root, Object* source, int32_t nameWidth) {
        table = make<JXTableView>();
        root->addSubview(table, JXRect{0, 0, 300, 260});
        table->addColumn("Name", nameWidth);
        table->setDataSource(source);
    }

    int32_t applicationDidStart(JXApplication* app) override {
        window = make<JXWindow>();
        Ref<JXView> root = make<JXView>();
        build(root);
        table->setAllowsMultipleSelection(true);
        table->setDelegate(this);
        button = make<JXButton>();
        button->setTitle("Change");
        button->setAction(JXControl::Action(this, &RunningSelectionScript::pressed));
        root->addSubview(button, buttonFrame);
        // Before the window opens: the first pass shows it.
        table->reloadData();
        table->selectRow(1);
        window->open("Rows", windowFrame, root);
        app->addWindow(window);
        lastClick = Clock::now() - std::chrono::seconds(5);
        next(1);  // first: the selection made before the window opened shows
        Ref<RunningSelectionScript> self(this);
        poll = RunLoop::main()->every(20, makeBlock<void()>([self] { self->look(); }).get());
        return 0;
    }
    void next(int to) {
        phase = to;
        phaseStart = Clock::now();
    }
    std::string caseName() const {
        if (at >= cases.size()) return "before the window opened";
        const SelCase& c = cases[at];
        return std::string(selCallName(c.call)) + " from " + selFromName(c.from) +
               (c.userFirst ? ", after the user's clicks" : "");
    }
    // Past the double-click time since the script's last click.
    bool pastDoubleClick() const { return Clock::now() - lastClick > doubleClickWait(); }
    void pressed(JXControl*) {
        if (phase == 2 && at < cases.size() && cases[at].from == SelFrom::kButton) change();
    }
    // A program that shows what its selection changed at once.
    void tableSelectionDidChange(JXTableView*, int32_t) override {
        if (phase == 3 && at < cases.size() && cases[at].passInDelegate) window->displayAll();
    }
    // The folder in the case's start state and the first rows in sight
    // (the native tree may have scrolled to keep a row it had focused),
    // shown by a pass.
    void prepare() {
        if (!prepared && at < cases.size() && expands(cases[at].call))
            static_cast<JXOutlineView*>(table.get())->setExpanded(folder.get(), startsOpen(cases[at].call));
        prepared = true;
        table->scrollView()->scrollTo(0);
        window->displayAll();
    }
    // The one call of the case.
    void change() {
        next(3);  // first: a delegate told of the change looks at the phase
        auto* o = outline ? static_cast<JXOutlineView*>(table.get()) : nullptr;
        switch (cases[at].call) {
            case SelCall::kSelectRow: table->selectRow(5); break;
            case SelCall::kAddRow: table->setRowSelected(7, true); break;
            case SelCall::kDeselectAll: table->deselectAllRows(); break;
            case SelCall::kSelectMany: table->extendSelectionTo(12); break;
            case SelCall::kClearThenAdd:
                table->deselectAllRows();
                table->setRowSelected(8, true);
                break;
            case SelCall::kExpand: o->setExpanded(folder.get(), true); break;
            case SelCall::kCollapse: o->setExpanded(folder.get(), false); break;
            case SelCall::kToggleOpen:
            case SelCall::kToggleShut: o->toggleRow(2); break;
            case SelCall::kReload: table->reloadData(); break;
            case SelCall::kGrowAndReload:
                addToFolder();
                table->reloadData();
                break;
        }
        phaseStart = Clock::now();
    }
    // What the user's clicks of the set-up select: row 4, clicked after row 3.
    bool userSetUpDone() const { return clicks >= 2 && table->selectedCount() == 1 && table->isRowSelected(4); }
    void look() {
        if (phase == 99) return;
        const bool late = Clock::now() - phaseStart > std::chrono::seconds(6);
        std::string seen;
        switch (phase) {
            case 0: {  // set up the case's starting selection
                const SelCase& c = cases[at];
                if (c.userFirst) {
                    if (!prepared) return prepare();
                    // The folder's rows in place before the clicks aim at them.
                    if (clicks == 0 && !nativeAgrees(&seen)) {
                        if (late) fail("set-up never shown: " + seen);
                        return;
                    }
                    if (!pastDoubleClick()) return;
                    if (userSetUpDone()) {
                        next(1);
                        return;
                    }
                    if (late) {
                        nativeAgrees(&seen);
                        return fail("the user's clicks never selected row 4: " + seen);
                    }
                    // Row 3, then row 4, each click once the one before is taken.
                    const bool onThree = table->selectedCount() == 1 && table->isRowSelected(3);
                    if (!clickRow(onThree ? 4 : 3)) {
                        const std::string why = rowMissed();
                        if (late) fail(why);
                        return;
                    }
                    clicks = onThree ? 2 : 1;
                    return;
                }
                table->selectRow(1);
                prepare();  // the set-up, not the change, is shown by hand
                next(1);
                return;
            }
            case 1: {  // the starting selection is on the screen
                if (!nativeAgrees(&seen)) {
                    if (late) fail("set-up never shown: " + seen);
                    return;
                }
                if (at == cases.size()) {  // what was set before the window opened
                    at = 0;
                    next(0);
                    return;
                }
                const SelCase& c = cases[at];
                Ref<RunningSelectionScript> self(this);
                if (c.from == SelFrom::kTimer) {
                    next(2);
                    act = RunLoop::main()->after(30, makeBlock<void()>([self] { self->change(); }).get());
                } else if (c.from == SelFrom::kPosted) {
                    next(2);
                    RunLoop::main()->post(makeBlock<void()>([self] { self->change(); }).get());
                } else {
                    pressButton();
                }
                return;
            }
            case 2:  // the change is on its way
                if (late) fail("the change never came");
                return;
            case 3: {  // the control follows, with no pass asked for by the script
                const bool ok = nativeAgrees(&seen);
                if (!ok && !late) return;
                if (!ok) failures.push_back(caseName() + ": " + seen);
                clicks = 0;
                prepared = false;
                if (++at >= cases.size()) finish();
                else next(0);
                return;
            }
            default:
                return;
        }
    }
    void fail(const std::string& why) {
        failures.push_back(caseName() + ": " + why);
        finish();
    }
    void finish() {
        phase = 99;
        if (poll) poll->cancel();
        if (act) act->cancel();
        if (gApp) gApp->stop();
    }

    // Runs the cases in app (the selection made before the window opened is
    // looked at first), checks that every one passed, and closes the window.
    void runIn(JXApplication* app, bool isOutline, const std::vector<SelCase>& theCases) {
        outline = isOutline;
        cases = theCases;
        at = cases.size();
        app->setDelegate(this);
        EXPECT_EQ(app->run(), 0);
        EXPECT_EQ(phase, 99) << "the run ended before the script";
        EXPECT_EQ(failures, std::vector<std::string>{});
        if (poll) poll->cancel();
        if (act) act->cancel();
        if (window) window->close();
        table = nullptr;
        button = nullptr;
    }
};

}  // namespace jxtest
