/* The model's IOSurface framework, built as a library of its own so that the
 * bridge finds its entry points by path at run time as on the Mac. A surface
 * is w x h words of plain memory, bottom row first as GL writes it. */
#include "drivers/appkit/JXAppKitSDK.h"
#include "tests/support/appkit/model/AKIOSurface.h"

#include <stdlib.h>

/* Classes are looked up by name: this library is loaded into a program
 * whose classes it cannot link against. */
static int32_t ak_prop(id props, const char* key) {
    id string = (id)objc_getClass("NSString");
    id n = [props objectForKey:[string stringWithUTF8String:key]];
    return n ? (int32_t)[n doubleValue] : 0;
}

IOSurfaceRef IOSurfaceCreate(id props) {
    const int32_t w = ak_prop(props, "IOSurfaceWidth"), h = ak_prop(props, "IOSurfaceHeight");
    if (w < 1 || h < 1 || ak_prop(props, "IOSurfaceBytesPerElement") != 4 ||
        ak_prop(props, "IOSurfacePixelFormat") != 0x42475241 || w > 16384 || h > 16384)
        return NULL;
    struct __IOSurface* s = calloc(1, sizeof *s);
    s->refs = 1;
    s->w = w, s->h = h;
    s->rowBytes = 4 * (size_t)w;
    s->alloc = s->rowBytes * (size_t)h;
    s->base = calloc(1, s->alloc);
    return s;
}
void* IOSurfaceGetBaseAddress(IOSurfaceRef s) { return s->base; }
size_t IOSurfaceGetBytesPerRow(IOSurfaceRef s) { return s->rowBytes; }
size_t IOSurfaceGetWidth(IOSurfaceRef s) { return (size_t)s->w; }
size_t IOSurfaceGetHeight(IOSurfaceRef s) { return (size_t)s->h; }
size_t IOSurfaceGetAllocSize(IOSurfaceRef s) { return s->alloc; }
int32_t IOSurfaceLock(IOSurfaceRef s, uint32_t options, uint32_t* seed) {
    ++s->locks;
    ++s->lockCount;
    return 0;
}
int32_t IOSurfaceUnlock(IOSurfaceRef s, uint32_t options, uint32_t* seed) {
    --s->locks;
    return 0;
}
