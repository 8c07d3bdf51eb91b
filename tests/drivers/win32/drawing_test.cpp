// The drawing conformance table against the Windows build's GDI graphics,
// drawn by a real window's paint under Wine and read back from its snapshot.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "support/JXDrawingConformance.h"
#include "support/win32/W32Fixture.h"

namespace {

// One driver and window serve every case of the table (booting one per case
// would take most of the suite's time), one window per surface size; each
// case paints its window anew.
std::vector<uint32_t> renderGdi(int32_t w, int32_t h, JXRect origin, void (*draw)(JXGraphics*, void*),
                                void* arg) {
    static Ref<JXWin32Driver> d;
    static std::map<std::pair<int32_t, int32_t>, int32_t> windows;
    if (!d) {
        d = make<JXWin32Driver>();
        int32_t sw = 0, sh = 0;
        if (!d->boot(&sw, &sh)) return {};
    }
    int32_t& win = windows[{w, h}];
    if (win <= 0) {
        win = d->windowCreate(0, 0, w, h);
        if (win <= 0) return {};
        d->windowOpen(win, 0, 0, w, h);
    }
    Ref<JXViewDriver> saved = gDriver.get();
    gDriver = d.get();
    JXDrawingPaint paint{d.get(), origin, draw, arg};
    d->windowSetContent(win, jxDrawingContent, &paint);
    d->windowInvalidate(win);
    std::vector<uint32_t> px(size_t(w) * size_t(h), 0);
    if (d->windowSnapshot(win, 0, 0, w, h, px.data()) != 1) px.clear();
    d->windowSetContent(win, nullptr, nullptr);
    W32Fixture::drain();
    gDriver = saved.get();
    for (uint32_t& p : px) p &= 0xFFFFFF;
    return px;
}

INSTANTIATE_TEST_SUITE_P(Win32, JXDrawingConformance, ::testing::Values(JXDrawingTarget{"Gdi", &renderGdi}),
                         jxDrawingTargetName);
INSTANTIATE_TEST_SUITE_P(Win32, JXLongStrokeConformance,
                         ::testing::Values(JXDrawingTarget{"Gdi", &renderGdi}), jxDrawingTargetName);
INSTANTIATE_TEST_SUITE_P(Win32, JXLongFillConformance, ::testing::Values(JXDrawingTarget{"Gdi", &renderGdi}),
                         jxDrawingTargetName);
INSTANTIATE_TEST_SUITE_P(Win32, JXClosedStrokeConformance, ::testing::Values(JXDrawingTarget{"Gdi", &renderGdi}),
                         jxDrawingTargetName);

}  // namespace
