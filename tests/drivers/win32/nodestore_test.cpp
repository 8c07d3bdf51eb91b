// The shared node-store conformance suite against the Windows driver: real
// push buttons in a real window, their visibility read with IsWindowVisible.
#include <gtest/gtest.h>

#include "drivers/win32/JXWin32Driver.h"
#include "support/JXNodeStoreConformance.h"

namespace {

Ref<JXViewDriver> makeWin32Driver() {
    Ref<JXWin32Driver> d = make<JXWin32Driver>();
    int32_t w = 0, h = 0;
    if (!d->boot(&w, &h)) return Ref<JXViewDriver>();
    return Ref<JXViewDriver>(d.get());
}

int win32ControlState(JXViewDriver*, void* h, int32_t i) {
    HWND c = JXWin32Driver::nodeOf(JXNodeStoreDriver::storeOf(h), i)->ctrl;
    if (!c) return -1;
    // The suite makes its window without showing it: show it, so that
    // visibility is the control's own.
    ShowWindow(GetParent(c), SW_SHOWNA);
    return IsWindowVisible(c) ? 1 : 0;
}

INSTANTIATE_TEST_SUITE_P(Win32, JXNodeStoreConformance,
                         ::testing::Values(jxNodeStoreTargetFor("Win32Driver", &makeWin32Driver,
                                                                jxNodeStorePolicyWin32(), &win32ControlState)),
                         jxNodeStoreTargetName);

}  // namespace
