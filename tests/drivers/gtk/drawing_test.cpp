// The drawing conformance table against the Linux build's Cairo graphics,
// drawn by a real window's paint under Xvfb and read back from its snapshot.
#include <gtest/gtest.h>

#include <vector>

#include "drivers/gtk/JXGtkDriver.h"
#include "support/JXDrawingConformance.h"
#include "toolkit/text/JXTextField.h"

namespace {

std::vector<uint32_t> renderCairo(int32_t w, int32_t h, JXRect origin, void (*draw)(JXGraphics*, void*),
                                  void* arg) {
    Ref<JXGtkDriver> d = make<JXGtkDriver>();
    int32_t sw = 0, sh = 0;
    if (!d->boot(&sw, &sh)) return {};
    const int32_t win = d->windowCreate(0, 0, w, h);
    if (win <= 0) return {};
    JXDrawingPaint paint{d.get(), origin, draw, arg};
    d->windowSetContent(win, jxDrawingContent, &paint);
    d->windowOpen(win, 0, 0, w, h);
    d->windowInvalidate(win);
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    const bool ok = d->windowSnapshot(win, 0, 0, w, h, px.data()) == 1;
    d->windowDestroy(win);
    if (!ok) return {};
    for (uint32_t& p : px) p &= 0xFFFFFF;
    return px;
}

INSTANTIATE_TEST_SUITE_P(Gtk, JXDrawingConformance, ::testing::Values(JXDrawingTarget{"Cairo", &renderCairo}),
                         jxDrawingTargetName);
INSTANTIATE_TEST_SUITE_P(Gtk, JXLongStrokeConformance,
                         ::testing::Values(JXDrawingTarget{"Cairo", &renderCairo}), jxDrawingTargetName);
INSTANTIATE_TEST_SUITE_P(Gtk, JXLongFillConformance, ::testing::Values(JXDrawingTarget{"Cairo", &renderCairo}),
                         jxDrawingTargetName);
INSTANTIATE_TEST_SUITE_P(Gtk, JXClosedStrokeConformance,
                         ::testing::Values(JXDrawingTarget{"Cairo", &renderCairo}), jxDrawingTargetName);

// The self-drawn text field's caret is a line: on screen, one column of black
// from its top to its bottom pixel, not a wedge that thins towards the top.
TEST(CairoCaret, FocusedTextFieldShowsAOnePixelCaretColumn) {
    Ref<JXTextField> field = make<JXTextField>();
    field->setFrame(JXRect{0, 0, 120, 24});
    field->becomeFirstResponder();
    const JXRect at{10, 8, 120, 24};
    struct Field {
        JXTextField* f;
    } one{field.get()};
    auto draw = [](JXGraphics* g, void* arg) {
        g->fillRectRGB(JXRect{-10, -8, 160, 40}, 255, 255, 255);
        static_cast<Field*>(arg)->f->drawRect(g, JXRect{0, 0, 120, 24});
    };
    // The caret of an empty field: x 4, rows ty - 1 .. ty + 13 with ty = (24 - 12) / 2.
    const int32_t cx = at.x + 4, top = at.y + 5, bottom = at.y + 19;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::vector<uint32_t> px = renderCairo(160, 40, at, draw, &one);
        ASSERT_EQ(px.size(), 160u * 40u);
        for (int32_t y = top; y <= bottom; ++y) {
            EXPECT_EQ(px[size_t(y) * 160 + size_t(cx)], 0x000000u) << "caret row " << y;
            EXPECT_EQ(px[size_t(y) * 160 + size_t(cx + 1)], 0xFFFFFFu) << "right of the caret, row " << y;
        }
        EXPECT_EQ(px[size_t(top - 1) * 160 + size_t(cx)], 0xFFFFFFu);
        EXPECT_EQ(px[size_t(bottom + 1) * 160 + size_t(cx)], 0xFFFFFFu);
    }
}

}  // namespace
