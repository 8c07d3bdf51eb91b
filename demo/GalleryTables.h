// The demo gallery's data views: a multi-select table of planets, an outline
// over a small file tree, and a table of a million rows made when asked, each
// fed by its own data source.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "toolkit/views/JXOutlineView.h"
#include "toolkit/views/JXTableView.h"

namespace gallery {

// Rows of planets: name, moons, and the length of their day.
class Planets : public Object, public JXTableDataSource {
public:
    int32_t numberOfRows(JXTableView*) override { return int32_t(sizeof kRows / sizeof kRows[0]); }
    const char* valueForCell(JXTableView*, int32_t row, int32_t col) override {
        if (row < 0 || row >= numberOfRows(nullptr) || col < 0 || col > 2) return "";
        return kRows[row][col];
    }

private:
    static constexpr const char* kRows[][3] = {
        {"Mercury", "0", "176 d"}, {"Venus", "0", "117 d"},   {"Earth", "1", "24 h"},
        {"Mars", "2", "24.6 h"},   {"Jupiter", "95", "9.9 h"}, {"Saturn", "146", "10.7 h"},
        {"Uranus", "28", "17.2 h"}, {"Neptune", "16", "16.1 h"},
    };
};

// A file tree; folders are expandable.
class FileTree : public Object, public JXOutlineDataSource {
public:
    struct Node : Object {
        std::string name, size;
        std::vector<Ref<Node>> children;
        bool folder = false;
    };

    FileTree() {
        root_ = folder("", {folder("src", {file("main.cpp", "4 KB"), file("window.cpp", "12 KB"),
                                           folder("drawing", {file("painter.cpp", "9 KB"), file("path.cpp", "14 KB")})}),
                            folder("docs", {file("guide.md", "6 KB")}), file("README.md", "3 KB"),
                            file("Makefile", "1 KB")});
    }
    Node* top(int32_t i) const { return root_->children[size_t(i)].get(); }

    int32_t numberOfChildren(JXOutlineView*, Object* item) override { return int32_t(node(item)->children.size()); }
    Ref<Object> childOfItem(JXOutlineView*, Object* item, int32_t i) override {
        return node(item)->children[size_t(i)];
    }
    bool isExpandable(JXOutlineView*, Object* item) override { return node(item)->folder; }
    const char* valueForItem(JXOutlineView*, Object* item, int32_t col) override {
        return col == 0 ? node(item)->name.c_str() : node(item)->size.c_str();
    }

private:
    Node* node(Object* item) const { return item ? static_cast<Node*>(item) : root_.get(); }
    static Ref<Node> folder(const char* name, std::vector<Ref<Node>> kids) {
        Ref<Node> n = make<Node>();
        n->name = name;
        n->folder = true;
        n->children = std::move(kids);
        return n;
    }
    static Ref<Node> file(const char* name, const char* size) {
        Ref<Node> n = make<Node>();
        n->name = name;
        n->size = size;
        return n;
    }
    Ref<Node> root_;
};

// A million rows that exist only when the table asks for them: the row
// number, its square and its hexadecimal form. The table keeps a cell's text
// until it shows another row in that place, far fewer rows than the ring holds.
class MillionRows : public Object, public JXTableDataSource {
public:
    int32_t numberOfRows(JXTableView*) override { return 1000000; }
    const char* valueForCell(JXTableView*, int32_t row, int32_t col) override {
        if (row < 0 || col < 0 || col > 2) return "";
        char* out = ring_[size_t(row) % kRing][col];
        const long long r = row;
        if (col == 0) std::snprintf(out, kCell, "Row %lld", r + 1);
        else if (col == 1) std::snprintf(out, kCell, "%lld", r * r);
        else std::snprintf(out, kCell, "0x%llX", r);
        return out;
    }

private:
    static constexpr size_t kRing = 256, kCell = 24;
    char ring_[kRing][3][kCell] = {};
};

// A long table of `rows` (kept by the caller) in `frame` of `parent`, its
// third row selected.
inline void addLongTable(JXView* parent, JXRect frame, MillionRows* rows) {
    Ref<JXTableView> table = make<JXTableView>();
    parent->addSubview(table, frame);
    table->addColumn("Row", 150);
    table->addColumn("Square", 220);
    table->addColumn("Hex", 150);
    table->setAllowsMultipleSelection(true);
    table->setDataSource(rows);
    table->reloadData();
    table->selectRow(2);
}

// Adds a planets table and a file outline to `parent` in the two frames given;
// the sources are kept by the caller (the views hold them weakly).
inline void addDataViews(JXView* parent, JXRect tableFrame, JXRect outlineFrame, Planets* planets,
                         FileTree* files) {
    Ref<JXTableView> table = make<JXTableView>();
    parent->addSubview(table, tableFrame);
    table->addColumn("Planet", 90);
    table->addColumn("Moons", 60);
    table->addColumn("Day", 70);
    table->setAllowsMultipleSelection(true);
    table->setDataSource(planets);
    table->reloadData();
    table->selectRow(2);
    table->extendSelectionTo(3);

    Ref<JXOutlineView> outline = make<JXOutlineView>();
    parent->addSubview(outline, outlineFrame);
    outline->addColumn("Name", 150);
    outline->addColumn("Size", 70);
    outline->setOutlineSource(files);
    outline->setExpanded(files->top(0), true);
    outline->reloadData();
}

}  // namespace gallery
