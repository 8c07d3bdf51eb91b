// Platform. Sections: delegate · environment.
#include "foundation/Platform.h"

#include <cstdlib>

#include "foundation/Log.h"
#include "foundation/String.h"

#if defined(_WIN32)
#  include <windows.h>
#endif

// Forwards host requests to one process-wide delegate and reads environment variables. setDelegate
// installs the object; inject and pushState pass their arguments on to it, or log a warning when
// none is installed. Environment lookups report a missing value as an empty string, never as null.
JX_DEFINE_CLASS(Platform, Object)

// ---- delegate ------------------------------------------------------------------------
namespace {
Object* _plat_delegate = nullptr;  // strong
}

Ref<Object> Platform::delegate() { return Ref<Object>(_plat_delegate); }

void Platform::setDelegate(Object* d) {
    // Retain before release, so that setting the current delegate again cannot destroy it.
    jxRetain(d);
    Object* old = _plat_delegate;
    _plat_delegate = d;
    jxRelease(old);
}

PlatformDelegate* Platform::_delegateCalls() { return dynamic_cast<PlatformDelegate*>(_plat_delegate); }

void Platform::inject(Object* a, Object* b) {
    if (!_plat_delegate) {
        Log::warning(String::withCString("Platform.inject: no platform delegate installed"));
        return;
    }
    // Keeps the delegate alive through the call, even if it replaces itself with setDelegate.
    Ref<Object> keep(_plat_delegate);
    if (PlatformDelegate* d = _delegateCalls()) d->inject(a, b);
}

void Platform::pushState(Object* a) {
    if (!_plat_delegate) {
        Log::warning(String::withCString("Platform.pushState: no platform delegate installed"));
        return;
    }
    Ref<Object> keep(_plat_delegate);
    if (PlatformDelegate* d = _delegateCalls()) d->pushState(a);
}

// ---- environment ---------------------------------------------------------------------
Ref<String> Platform::env(const String* name) {
    if (!name) return make<String>();
#if defined(_WIN32)
    char buf[4096];
    DWORD n = GetEnvironmentVariableA(name->cString(), buf, sizeof buf);
    // 0 means unset or empty; a value too long for buf returns the size needed, and also yields an
    // empty string.
    if (n == 0 || n >= sizeof buf) return make<String>();
    return String::withBytes(buf, n);
#else
    const char* v = std::getenv(name->cString());
    return String::withCString(v ? v : "");
#endif
}

Ref<String> Platform::home() {
    Ref<String> h = env(String::withCString("HOME"));
    if (!h->isEmpty()) return h;
    return env(String::withCString("USERPROFILE"));
}
