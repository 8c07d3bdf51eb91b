#include "toolkit/core/JXViewDriver.h"

#include "foundation/Log.h"
#include "toolkit/core/JXApplication.h"

JX_DEFINE_CLASS(JXViewDriver, Object)

// Both defined here, in this order: at exit, globals go in reverse order of
// definition, so an application still holding open windows releases them
// while the driver they close through is still there.
Ref<JXViewDriver> gDriver;
Ref<JXApplication> gApp;

void jxWarnWindowBeforeBoot() {
    Log::warning("JXWindow.open: the application has not started: the window stays closed (open windows "
                 "in applicationDidStart)");
}
