/*
 * Answers which platform the build is for, chosen by the preprocessor, and creates that platform's
 * driver at run time by looking up its class name.
 */
#include "toolkit/core/JXPlatform.h"

#include <cstring>

JX_DEFINE_CLASS(JXPlatform, Object)

const char* JXPlatform::name() {
#if defined(JX_PLATFORM_WIN32)
    return "win32";
#elif defined(JX_PLATFORM_APPKIT)
    return "appkit";
#else
    return "gtk";
#endif
}

const char* JXPlatform::displayName() {
#if defined(JX_PLATFORM_WIN32)
    return "Windows";
#elif defined(JX_PLATFORM_APPKIT)
    return "macOS";
#else
    return "Linux";
#endif
}

const char* JXPlatform::driverClassName() {
#if defined(JX_PLATFORM_WIN32)
    return "JXWin32Driver";
#elif defined(JX_PLATFORM_APPKIT)
    return "JXAppKitDriver";
#else
    return "JXGtkDriver";
#endif
}

Ref<JXViewDriver> JXPlatform::driver() {
    // Made by name, so the shared code needs no header of the build's driver.
    const char* n = driverClassName();
    const ClassInfo* c = jxLookupClass(n, uint32_t(std::strlen(n)));
    // Fails with null when no class is registered under that name or the class cannot be
    // instantiated.
    if (!c || !c->create) return nullptr;
    Ref<Object> o = Ref<Object>::adopt(c->create());
    // A class that is not a JXViewDriver also ends as null.
    return jxCast<JXViewDriver>(o.get());
}

extern "C" int32_t Jaxtor_abi_1_0() { return 0; }
