/* Compiled for the Mac by the availability check (cmake/JaxtorAppKit.cmake):
 * with JX_PROBE_GUARDED the call newer than the deployment target sits under
 * its @available guard and compiles; without, the same call must fail. */
#include "drivers/appkit/JXAppKitSDK.h"

int jx_probe_screen_hz(void) {
#ifdef JX_PROBE_GUARDED
    if (@available(macOS 12.0, *)) return (int)[[NSScreen mainScreen] maximumFramesPerSecond];
    return 60;
#else
    return (int)[[NSScreen mainScreen] maximumFramesPerSecond];
#endif
}
