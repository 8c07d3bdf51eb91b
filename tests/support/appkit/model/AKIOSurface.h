/* The model's IOSurface: plain memory, shared by the surface library the
 * bridge loads by path (AKIOSurface.m) and the model's GL (AKModelServices.m). */
#ifndef AK_IOSURFACE_H
#define AK_IOSURFACE_H

#include <stddef.h>
#include <stdint.h>

struct __IOSurface {
    int32_t refs;
    int32_t w, h;
    size_t rowBytes;
    size_t alloc;
    uint8_t* base;
    int32_t locks;        /* current lock depth */
    int32_t lockCount;    /* locks taken over its life */
};

#endif
