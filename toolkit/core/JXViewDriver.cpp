#include "toolkit/core/JXViewDriver.h"

#include "toolkit/core/JXApplication.h"

JX_DEFINE_CLASS(JXViewDriver, Object)

// Both defined here, in this order: at exit, globals go in reverse order of
// definition, so an application still holding open windows releases them
// while the driver they close through is still there.
Ref<JXViewDriver> gDriver;
Ref<JXApplication> gApp;
