// The gallery's collection of icons: the toolkit's built-in line-art icons as
// tiles of a collection view, named under each tile. Click to select one,
// Shift-click to select several, click beside them to clear the selection.
#pragma once

#include "toolkit/core/JXGraphics.h"
#include "toolkit/drawing/JXIcon.h"
#include "toolkit/views/JXCollectionView.h"

namespace gallery {

class IconCollection : public JXCollectionView {
public:
    // The collection's tiles, then each item's icon centred in its tile.
    void drawRect(JXGraphics* g, JXRect dirty) override {
        JXCollectionView::drawRect(g, dirty);
        for (int32_t i = 0; i < count(); ++i) {
            Ref<JXCollectionItem> it = itemAt(i);
            const int32_t tw = it->w - 16, th = it->h - 16;
            JXIcon::draw(g, it->labelText(), it->x + 8 + (tw - 16) / 2, it->y + (th - 16) / 2, 1);
        }
    }
};

// A collection of `n` icons (at most the 25 built in) with tiles sized for a
// strip two rows high at the gallery's width.
inline Ref<IconCollection> makeIconCollection(int32_t n = 24) {
    Ref<IconCollection> icons = make<IconCollection>();
    icons->setItemSize(52, 52);
    icons->setSpacing(6, 6);
    icons->setInset(8);
    for (int32_t k = 0; k < n && k < 25; ++k) icons->addItem(nullptr, JXIcon::nameAt(k));
    icons->selectItem(0);
    return icons;
}

}  // namespace gallery
