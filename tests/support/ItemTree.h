// A small outline for the tests of outline views: a tree of named items and
// its data source.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Object.h"
#include "toolkit/views/JXOutlineView.h"

namespace jxtest {

// An item of the outline: a name, and the items under it.
struct Item : Object {
    std::string name;
    std::vector<Ref<Item>> children;
};

inline Ref<Item> item(const char* name, std::vector<Ref<Item>> children = {}) {
    Ref<Item> it = make<Item>();
    it->name = name;
    it->children = std::move(children);
    return it;
}

// The data source of a tree of items under `root` (null stands for it, and it
// has no name): an item shows its name and is expandable when it has
// children. No item can be dragged.
struct ItemTree : Object, JXOutlineDataSource {
    Ref<Item> root = item("");
    Item* of(Object* it) { return it ? static_cast<Item*>(it) : root.get(); }
    int32_t numberOfChildren(JXOutlineView*, Object* it) override { return int32_t(of(it)->children.size()); }
    Ref<Object> childOfItem(JXOutlineView*, Object* it, int32_t i) override { return of(it)->children[size_t(i)]; }
    bool isExpandable(JXOutlineView*, Object* it) override { return !of(it)->children.empty(); }
    const char* valueForItem(JXOutlineView*, Object* it, int32_t) override { return of(it)->name.c_str(); }
};

// The same tree, whose items can be dragged: a drag carries the item's name.
// An item without a name cannot be dragged.
struct DraggableItemTree : ItemTree {
    const char* dragTextForItem(JXOutlineView*, Object* it) override {
        return it && !static_cast<Item*>(it)->name.empty() ? static_cast<Item*>(it)->name.c_str() : nullptr;
    }
};

}  // namespace jxtest
