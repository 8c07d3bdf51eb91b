// The drawing conformance table against the macOS build's Cocoa graphics:
// the driver and the real bridge draw into the model of AppKit, whose bitmap
// contexts paint rectangle and path fills, read back through the window's
// snapshot.
#include <gtest/gtest.h>

#include <vector>

#include "drivers/appkit/JXAppKitDriver.h"
#include "support/JXDrawingConformance.h"

// The GNU Objective-C runtime keeps its class and selector tables for the
// life of the process.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libobjc.so\n";
}

namespace {

// One headless driver and window serve every case: the bridge's state is
// process-wide and booted once.
std::vector<uint32_t> renderCocoa(int32_t w, int32_t h, JXRect origin, void (*draw)(JXGraphics*, void*),
                                  void* arg) {
    static Ref<JXAppKitDriver> d;
    static int32_t win = 0;
    if (!d) {
        d = make<JXAppKitDriver>();
        d->setHeadless(true);
        int32_t sw = 0, sh = 0;
        if (!d->boot(&sw, &sh)) return {};
        win = d->windowCreate(0, 0, w, h);
    }
    if (win <= 0) return {};
    Ref<JXViewDriver> saved = gDriver.get();
    gDriver = d.get();
    JXDrawingPaint paint{d.get(), origin, draw, arg};
    d->windowSetContent(win, jxDrawingContent, &paint);
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    const bool ok = d->windowSnapshot(win, 0, 0, w, h, px.data()) == 1;
    d->windowSetContent(win, nullptr, nullptr);
    gDriver = saved.get();
    if (!ok) return {};
    for (uint32_t& p : px) p &= 0xFFFFFF;
    return px;
}

INSTANTIATE_TEST_SUITE_P(AppKitModel, JXDrawingConformance,
                         ::testing::Values(JXDrawingTarget{"Cocoa", &renderCocoa}), jxDrawingTargetName);

}  // namespace
