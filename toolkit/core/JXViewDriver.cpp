#include "toolkit/core/JXViewDriver.h"

#include "foundation/Log.h"
#include "toolkit/core/JXApplication.h"

JX_DEFINE_CLASS(JXViewDriver, Object)

// Both defined here, in this order: at exit, globals go in reverse order of
// definition, so an application still holding open windows releases them
// while the driver they close through is still there.
Ref<JXViewDriver> gDriver;
Ref<JXApplication> gApp;

bool jxDriverStarted(bool started, const char* call, const char* instead) {
    if (started) return true;
    Log::warning("%s: the application has not started: %s (open windows and run alerts and dialogs in "
                 "applicationDidStart or later)",
                 call, instead);
    return false;
}

int32_t jxAlertCancelAnswer(const char* buttons) {
    int32_t n = 1;
    for (const char* p = buttons; p && *p; ++p) n += *p == '|';
    return n;
}
