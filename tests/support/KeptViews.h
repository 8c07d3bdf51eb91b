// Views a program keeps after their window closed, driven through their
// setters, for the tests that the next window under the same handle feels
// nothing of them.
#pragma once

#include "foundation/String.h"
#include "support/ItemTree.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/controls/JXSlider.h"
#include "toolkit/controls/JXToolbar.h"
#include "toolkit/core/JXView.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextView.h"
#include "toolkit/views/JXOutlineView.h"

namespace jxtest {

// New text ("STALE", then "+more"), a red background and the focus for the
// text view; "STALE" for the field; the box checked; the slider at 90; then
// each of the four moved to `frame`, disabled and hidden.
inline void driveKeptViews(JXTextView* text, JXTextField* field, JXCheckbox* box, JXSlider* slider, JXRect frame) {
    text->setText(String::withCString("STALE"));
    text->insertText(String::withCString("+more"));
    text->setBackgroundColor(0xFF0000);
    text->focus();
    field->setText("STALE");
    box->setChecked(true);
    slider->setValue(90);
    for (JXView* v : {static_cast<JXView*>(text), static_cast<JXView*>(field), static_cast<JXView*>(box),
                      static_cast<JXView*>(slider)}) {
        v->setFrame(frame);
        v->setEnabled(false);
        v->setHidden(true);
    }
}

// Two folders, "docs" (d1, d2) and "music" (m1), for the outlines of both windows.
inline Ref<ItemTree> keptFolders() {
    Ref<ItemTree> t = make<ItemTree>();
    t->root->children = {item("docs", {item("d1"), item("d2")}), item("music", {item("m1")})};
    return t;
}

// The toolbar both windows start with: "Open" (tag 1) and "Save" (tag 2).
inline void fillToolbar(JXToolbar* bar) {
    bar->addItem("open", "Open", 1, 48);
    bar->addItem("save", "Save", 2, 48);
}

// The outline of keptFolders() expanded at both folders, reloaded, collapsed
// at "music" and row 1 selected: it lists docs, d1, d2, music with d1
// selected. The toolbar cleared, given "Stale" (tag 9, with an icon) and a
// separator, and "Stale" selected.
inline void driveKeptOutlineAndToolbar(JXOutlineView* outline, ItemTree* tree, JXToolbar* bar) {
    Object* docs = tree->root->children[0].get();
    Object* music = tree->root->children[1].get();
    outline->setExpanded(docs, true);
    outline->setExpanded(music, true);
    outline->reloadData();
    outline->setExpanded(music, false);
    outline->selectRow(1);
    bar->clear();
    bar->addItem("stale", "Stale", 9, 60);
    bar->addSeparator();
    bar->setItemIcon(9, "folder");
    bar->applyNativeItemClick(9);
}

}  // namespace jxtest
