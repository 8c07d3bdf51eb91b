#include "toolkit/controls/JXGroupBox.h"

#include "toolkit/core/JXGraphics.h"

JX_DEFINE_CLASS(JXGroupBox, JXView)

void JXGroupBox::drawRect(JXGraphics* g, JXRect) {
    const JXRect r = bounds();
    // The frame starts 8 pixels down, level with the middle of the title.
    g->fillRect(JXRect{0, 8, 1, int16_t(r.h - 8)}, 9);
    g->fillRect(JXRect{int16_t(r.w - 1), 8, 1, int16_t(r.h - 8)}, 9);
    g->fillRect(JXRect{0, int16_t(r.h - 1), r.w, 1}, 9);
    g->fillRect(JXRect{0, 8, r.w, 1}, 9);
    if (title_ && title_[0]) {
        // A fixed patch breaks the top edge behind the title, whatever its length.
        g->fillRect(JXRect{6, 1, 60, 14}, 8);
        g->drawText(title_, 10, 1, 1, 0);
    }
}

int32_t JXGroupBox::kind() const { return JXKindView; }
