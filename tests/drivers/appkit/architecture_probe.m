/* Compiled for the Mac, once per architecture, by the per-architecture check
 * (cmake/JaxtorAppKit.cmake): the build names the values AppKit documents
 * for the architecture it targets, and the declarations the driver compiles
 * against must give the same. */
#include "drivers/appkit/JXAppKitSDK.h"

_Static_assert(NSTextAlignmentLeft == 0, "NSTextAlignmentLeft");
_Static_assert(NSTextAlignmentRight == JX_PROBE_ALIGN_RIGHT, "NSTextAlignmentRight differs from AppKit's for this architecture");
_Static_assert(NSTextAlignmentCenter == JX_PROBE_ALIGN_CENTER, "NSTextAlignmentCenter differs from AppKit's for this architecture");
_Static_assert(sizeof(BOOL) == 1, "BOOL");

int jx_probe_architecture(void) { return (int)NSTextAlignmentRight; }
