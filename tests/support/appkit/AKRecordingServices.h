// The recording stand-in's services, panels and GL surfaces (see
// AKRecordingBridge.h): calls are logged into gAKRec.log; answers come from
// gAKRecSvc.
#pragma once

#include <cstdint>

struct AKRecordingServices {
    int32_t answer = 1;                   // of settings, sound, icons, snapshots, alerts and panels
    int32_t glMake = 1;                   // jx_ak_gl_make
    int32_t glDrew = 0;                   // jx_ak_gl_draw_view
    int32_t glSizes[4] = {0, 0, 0, 0};    // jx_ak_gl_backing; all zero answers 0
    void reset() { *this = AKRecordingServices(); }
};

extern AKRecordingServices gAKRecSvc;
