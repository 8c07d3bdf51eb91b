// JXPlatform: which platform this build runs on, and its driver.
#pragma once

#include "foundation/Object.h"
#include "toolkit/core/JXViewDriver.h"

#define JAX_MAJOR 1
#define JAX_MINOR 0
#define JAX_PATCH 0
#define JAX_ABI_SYM Jaxtor_abi_1_0
#define JX_PLATFORM_DEFAULT 1
#define JX_HAS_RUNLOOP 1
#if defined(JX_DRIVER_WIN32)
#define JX_PLATFORM_WIN32 1
#elif defined(JX_DRIVER_APPKIT)
#define JX_PLATFORM_APPKIT 1
#else
#define JX_PLATFORM_GTK 1
#endif

class JX_API JXPlatform : public Object {
    JX_CLASS(JXPlatform, Object)
public:
    // A new, unbooted instance of this build's driver; null when the build
    // carries none.
    static Ref<JXViewDriver> driver();
    static bool fillsScreen() { return false; }
    static const char* displayName();
    static const char* name();
    // The class name of each build's driver, and the names, by build.
    static const char* driverClassName();
};

// Returns 0; its name carries the interface version for loaders and linkers.
extern "C" JX_API int32_t Jaxtor_abi_1_0();
