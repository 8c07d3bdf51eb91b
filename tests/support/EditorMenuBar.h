// An editor's menu bar as a program with a Window menu rebuilds it: Window
// (one item per document, then Cycle, Ctrl+E) and File (New, Ctrl+N); the
// first bar alone may have Close All (Ctrl+W). What the user chose, by menu
// or by key, is noted in order in chosenItems().
#pragma once

#include <string>
#include <vector>

#include "toolkit/core/JXMenu.h"

namespace jxtest {

inline std::vector<std::string>& chosenItems() {
    static std::vector<std::string> chosen;
    return chosen;
}

inline void noteChosenItem(JXMenuItem* it) { chosenItems().push_back(it->title()); }

inline Ref<JXMenuBar> editorBar(const std::vector<std::string>& docs,
                                JXMenuItem::Action cycle = JXMenuItem::Action(&noteChosenItem), bool closeAll = false) {
    Ref<JXMenuBar> bar = make<JXMenuBar>();
    Ref<JXMenu> window = bar->addMenu("Window");
    for (const std::string& d : docs) window->addItem(d.c_str(), JXMenuItem::Action(&noteChosenItem));
    window->addItem("Cycle", cycle)->setShortcut('e', false);
    Ref<JXMenu> file = bar->addMenu("File");
    file->addItem("New", JXMenuItem::Action(&noteChosenItem))->setShortcut('n', false);
    if (closeAll) file->addItem("Close All", JXMenuItem::Action(&noteChosenItem))->setShortcut('w', false);
    return bar;
}

}  // namespace jxtest
