// Menu bars from menu trees: the root's first child holds the titles, its
// second child one box of entries per title. The menu objects copy every
// title and name, so the bar outlives the document it came from.
#include <cstring>

#include "toolkit/core/JXMenu.h"
#include "toolkit/resources/JXRsc.h"

Ref<JXMenuBar> JXRsc::loadMenuBar(const JXRscDoc* doc, int32_t treeIndex) {
    if (!doc || treeIndex < 0 || treeIndex >= doc->treeCount()) return nullptr;
    const JXRscTree* tree = doc->treeAt(treeIndex);
    if (!tree || !tree->isMenu() || !tree->root || tree->root->childCount() < 2) return nullptr;
    const JXRscObject* bar = tree->root->childAt(0);
    const JXRscObject* holder = tree->root->childAt(1);
    Ref<JXMenuBar> mb = ::make<JXMenuBar>();
    const int32_t titles = bar ? bar->childCount() : 0;
    for (int32_t i = 0; i < titles; ++i) {
        const JXRscObject* t = bar->childAt(i);
        const char* title = t ? jxRscCStr(t->text) : nullptr;
        Ref<JXMenu> menu = mb->addMenu(title && *title ? title : "Menu");
        if (!holder || i >= holder->childCount() || !menu) continue;
        const JXRscObject* box = holder->childAt(i);
        const int32_t entries = box ? box->childCount() : 0;
        for (int32_t k = 0; k < entries; ++k) {
            const JXRscObject* e = box->childAt(k);
            const char* text = e ? jxRscCStr(e->text) : nullptr;
            if (!text) text = "";
            if (std::strcmp(text, "-") == 0) {
                menu->addSeparator();
                continue;
            }
            Ref<JXMenuItem> item = menu->addItem(text, JXMenuItem::Action());
            const char* name = e ? jxRscCStr(e->name) : nullptr;
            if (item && name && *name) item->setName(name);
        }
    }
    return mb;
}

Ref<JXMenuBar> JXRsc::loadMainMenu(const JXRscDoc* doc) {
    if (!doc) return nullptr;
    const JXRscTree* t = doc->mainMenuTree();
    if (!t) return nullptr;
    return loadMenuBar(doc, doc->indexOfTree(t));
}
