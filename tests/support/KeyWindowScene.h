// Two document windows and a menu shortcut that acts on the key window, for
// the tests of which window the user works in on each driver: File > Which
// (Control+P) records the key window when it runs. Window two holds one view
// of each kind the user may work in: its own drawn content, a field, a table,
// an outline, a text view and a push button (native where the driver has
// native ones).
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "toolkit/controls/JXButton.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextView.h"
#include "toolkit/views/JXOutlineView.h"
#include "toolkit/views/JXTableView.h"

namespace jxtest {

struct KeyWindowScene : Object, JXTableDataSource, JXOutlineDataSource {
    // Where the kinds of view sit in window two (content coordinates); the
    // drawn content is free at (20, 20).
    static constexpr JXRect kField{200, 10, 160, 26};
    static constexpr JXRect kTable{200, 50, 160, 90};
    static constexpr JXRect kOutline{10, 150, 170, 120};
    static constexpr JXRect kText{200, 150, 160, 80};
    static constexpr JXRect kButton{200, 240, 120, 30};

    Ref<JXWindow> one, two;
    Ref<JXTextField> field;
    Ref<JXTableView> table;
    Ref<JXOutlineView> outline;
    Ref<JXTextView> text;
    Ref<JXButton> button;
    Ref<JXMenuBar> bar;
    Ref<Object> folder = make<Object>();
    // The key window each run of File > Which saw: "one", "two" or "none".
    std::vector<std::string> seen;
    int pressed = 0;

    int32_t numberOfRows(JXTableView*) override { return 3; }
    const char* valueForCell(JXTableView*, int32_t row, int32_t) override {
        static const char* const rows[] = {"Alpha", "Beta", "Gamma"};
        return rows[row];
    }
    int32_t numberOfChildren(JXOutlineView*, Object* item) override { return item ? 0 : 3; }
    Ref<Object> childOfItem(JXOutlineView*, Object*, int32_t) override { return folder; }
    bool isExpandable(JXOutlineView*, Object*) override { return false; }
    const char* valueForItem(JXOutlineView*, Object*, int32_t) override { return "Folder"; }

    void which(JXMenuItem*) {
        JXWindow* k = gApp ? gApp->keyWindow() : nullptr;
        seen.push_back(k && k == one.get() ? "one" : k && k == two.get() ? "two" : "none");
    }
    void press(JXControl*) { ++pressed; }
    std::string last() const { return seen.empty() ? "" : seen.back(); }

    // Opens both windows side by side (one at x1, two at x2 on the screen),
    // one listed first, so it is the key window to begin with.
    void open(JXApplication* app, int16_t x1, int16_t x2, int16_t y = 0) {
        bar = make<JXMenuBar>();
        bar->addMenu("File")->addItem("Which", JXMenuItem::Action(this, &KeyWindowScene::which))->setShortcut('p', false);
        app->setMenuBar(bar);
        one = make<JXWindow>();
        one->open("One", JXRect{x1, y, 300, 280}, make<JXView>());
        app->addWindow(one);
        Ref<JXView> root = make<JXView>();
        two = make<JXWindow>();
        two->open("Two", JXRect{x2, y, 380, 280}, root);
        app->addWindow(two);
        field = make<JXTextField>();
        root->addSubview(field, kField);
        table = make<JXTableView>();
        table->addColumn("Name", 140);
        table->setDataSource(this);
        root->addSubview(table, kTable);
        table->reloadData();
        outline = make<JXOutlineView>();
        outline->addColumn("Folder", 150);
        outline->setOutlineSource(this);
        root->addSubview(outline, kOutline);
        outline->reloadData();
        text = make<JXTextView>();
        root->addSubview(text, kText);
        button = make<JXButton>();
        button->setTitle("Press");
        button->setAction(JXControl::Action(this, &KeyWindowScene::press));
        root->addSubview(button, kButton);
        one->displayAll();
        two->displayAll();
    }
    void close() {
        if (two) two->close();
        if (one) one->close();
        field = nullptr;
        table = nullptr;
        outline = nullptr;
        text = nullptr;
        button = nullptr;
        one = two = nullptr;
    }
};

// A window opened late, "Three" (200 x 100 at (x, 420) on the screen), with
// one push button, "Late", that counts its presses, and a field below it.
struct LateWindow : Object {
    Ref<JXWindow> window;
    Ref<JXButton> button;
    Ref<JXTextField> field;
    std::atomic<int> pressed{0};
    void press(JXControl*) { ++pressed; }
    void open(JXApplication* app, int16_t x) {
        Ref<JXView> root = make<JXView>();
        window = make<JXWindow>();
        window->open("Three", JXRect{x, 420, 200, 100}, root);
        app->addWindow(window);
        button = make<JXButton>();
        button->setTitle("Late");
        button->setAction(JXControl::Action(this, &LateWindow::press));
        root->addSubview(button, JXRect{10, 10, 120, 30});
        field = make<JXTextField>();
        root->addSubview(field, JXRect{10, 55, 120, 26});
        window->displayAll();
    }
};

}  // namespace jxtest
