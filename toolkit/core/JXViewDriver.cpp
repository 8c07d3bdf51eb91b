#include "toolkit/core/JXViewDriver.h"

JX_DEFINE_CLASS(JXViewDriver, Object)

Ref<JXViewDriver> gDriver;
