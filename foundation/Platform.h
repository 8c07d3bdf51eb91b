// Platform: the host's platform delegate (inject, pushState, fetch), the
// environment and the home directory. All static.
#pragma once

#include <cstdint>

#include "foundation/Object.h"

class Url;

// What an embedding host implements to serve the library: a class deriving
// from Object and from PlatformDelegate, listing the protocol in its class
// record ({PlatformDelegate::protocolId, 7}).
class JX_API PlatformDelegate {
public:
    static constexpr uint32_t protocolId = jxFnv1a("PlatformDelegate");
    virtual void inject(Object* a, Object* b) = 0;
    virtual void pushState(Object* a) = 0;
    // Load url; answer later through Url::complete(token, status, body).
    virtual void fetch(int32_t token, Url* url) = 0;

protected:
    ~PlatformDelegate() = default;
};

class JX_API Platform : public Object {
    JX_CLASS(Platform, Object)
public:
    Platform() = default;

    // ---- the delegate (one thread: the one that runs the application) ----
    static Ref<Object> delegate();
    static void setDelegate(Object* d);  // null uninstalls
    static void inject(Object* a, Object* b);
    static void pushState(Object* a);
    // The installed delegate as a PlatformDelegate, or null (borrowed).
    static PlatformDelegate* _delegateCalls();

    // ---- environment ----
    // The variable's value; empty when name is null or it is unset (and on
    // Windows when the value is 4096 bytes or longer).
    static Ref<String> env(const String* name);
    static Ref<String> home();  // HOME, else USERPROFILE
};
