// The gallery window's frame: a toolbar under the title bar, and below it a
// split view with a shelf of the built-in icons on the left and, on the
// right, a tab view holding the gallery's pages (drawings and text; tables).
// The toolbar's first items switch the pages.
#pragma once

#include "demo/GalleryTables.h"
#include "demo/GalleryViews.h"
#include "toolkit/controls/JXToolbar.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/core/JXView.h"
#include "toolkit/drawing/JXIcon.h"
#include "toolkit/text/JXMarkdown.h"
#include "toolkit/text/JXTextView.h"
#include "toolkit/views/JXSplitView.h"
#include "toolkit/views/JXTabView.h"

namespace gallery {

// The built-in icons with their names, two to a row.
class IconShelf : public JXView {
public:
    void drawRect(JXGraphics* g, JXRect) override {
        const JXRect b = bounds();
        g->fillRectRGB(b, 232, 236, 244);
        const int32_t colW = b.w / 2 > 40 ? b.w / 2 : 40;
        for (int32_t k = 0; JXIcon::nameAt(k)[0]; ++k) {
            const int32_t x = 8 + (k % 2) * colW, y = 8 + (k / 2) * 26;
            JXIcon::draw(g, JXIcon::nameAt(k), x, y, 1);
            g->drawText(JXIcon::nameAt(k), int16_t(x + 22), int16_t(y + 2), 1, 11);
        }
    }
};

class GalleryShell : public Object {
public:
    static constexpr int16_t kTitleH = 44;  // the backdrop's title bar
    static constexpr int16_t kToolbarH = 32;

    // Fills root (attached, w x h) with the toolbar, the split view and the pages.
    void build(JXView* root, int16_t w, int16_t h, Planets* planets, FileTree* files) {
        toolbar = make<JXToolbar>();
        toolbar->addItem("drawings", "Drawings", 0, 96);
        toolbar->addItem("data", "Tables", 1, 84);
        toolbar->setItemIcon(0, "edit");
        toolbar->setItemIcon(1, "folder");
        toolbar->addSeparator();
        toolbar->addItem("sidebar", "Icons", 2, 76);
        toolbar->setItemIcon(2, "info");
        toolbar->addFlexibleSpace();
        toolbar->addItem("about", "Jaxtor 1.0", 3, 96);
        toolbar->setAction(JXControl::Action(this, &GalleryShell::toolbarClicked));
        root->addSubview(toolbar, JXRect{0, kTitleH, w, kToolbarH});
        toolbar->setAutoresizeMask(JX_FLEX_WIDTH);

        split = make<JXSplitView>();
        const int16_t top = kTitleH + kToolbarH;
        root->addSubview(split, JXRect{0, top, w, int16_t(h - top)});
        split->setAutoresizeMask(JX_FLEX_WIDTH | JX_FLEX_HEIGHT);
        split->setDividerPos(kShelfW);
        Ref<IconShelf> shelf = make<IconShelf>();
        split->firstPane()->addSubview(shelf, JXRect{0, 0, kShelfW, int16_t(h - top)});
        shelf->setAutoresizeMask(JX_FLEX_WIDTH | JX_FLEX_HEIGHT);

        Ref<JXView> pane = split->secondPane();
        const JXRect pf = pane->frame();
        tabs = make<JXTabView>();
        pane->addSubview(tabs, JXRect{0, 0, pf.w, pf.h});
        tabs->setAutoresizeMask(JX_FLEX_WIDTH | JX_FLEX_HEIGHT);

        // Drawings and text.
        Ref<JXView> drawings = make<JXView>();
        tabs->addTab("Drawings and text", drawings);
        drawings->addSubview(make<Swatches>().get(), JXRect{14, 14, 220, 100});
        drawings->addSubview(make<Strokes>().get(), JXRect{250, 14, 210, 130});
        drawings->addSubview(make<Shapes>().get(), JXRect{14, 160, 300, 90});
        // Self-drawn rich text built from markdown; click and type to edit it.
        Ref<JXTextView> notes = make<JXTextView>();
        drawings->addSubview(notes.get(), JXRect{330, 160, 240, 140});
        notes->setAttributedText(
            JXMarkdown::parse("Text from **markdown**: *italic*, `code` and plain words that wrap."));

        // A multi-select table and an outline.
        Ref<JXView> data = make<JXView>();
        tabs->addTab("Tables", data);
        addDataViews(data, JXRect{14, 14, 260, 200}, JXRect{290, 14, 270, 200}, planets, files);
    }

    void toolbarClicked(JXControl*) {
        const int32_t i = toolbar->selection();
        const int32_t tag = i >= 0 ? toolbar->nativeItemTag(i) : -1;
        if (tag == 0 || tag == 1) {
            tabs->selectTab(tag);
            tabs->strip()->applyNativeSelection(tag);
            tabs->layoutTabs();
            tabs->strip()->setNeedsDisplay();
            tabs->setNeedsDisplay();
        } else if (tag == 2) {
            // Folds the icon shelf away and back.
            split->setDividerPos(split->dividerPosition() > JX_SPLIT_MIN ? JX_SPLIT_MIN : kShelfW);
        }
    }

    static constexpr int16_t kShelfW = 170;
    Ref<JXToolbar> toolbar;
    Ref<JXSplitView> split;
    Ref<JXTabView> tabs;
};

}  // namespace gallery
