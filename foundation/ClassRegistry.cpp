// Creation by name: one explicit list of every class of the library, filled on
// first lookup. Each subsystem keeps its own list in its classes.inc; the build's
// driver adds its platform classes.
#include <cstring>
#include <mutex>

#include "foundation/Object.h"

#define JX_CLASS_ENTRY(Name) const ClassInfo* jxClass_##Name();
#include "foundation/classes.inc"
#include "toolkit/classes.inc"
#if defined(JX_DRIVER_GTK)
#include "drivers/gtk/classes.inc"
#elif defined(JX_DRIVER_WIN32)
#include "drivers/win32/classes.inc"
#elif defined(JX_DRIVER_APPKIT)
#include "drivers/appkit/classes.inc"
#endif
#undef JX_CLASS_ENTRY

namespace {

using ClassFn = const ClassInfo* (*)();

const ClassFn kClasses[] = {
#define JX_CLASS_ENTRY(Name) &jxClass_##Name,
#include "foundation/classes.inc"
#include "toolkit/classes.inc"
#if defined(JX_DRIVER_GTK)
#include "drivers/gtk/classes.inc"
#elif defined(JX_DRIVER_WIN32)
#include "drivers/win32/classes.inc"
#elif defined(JX_DRIVER_APPKIT)
#include "drivers/appkit/classes.inc"
#endif
#undef JX_CLASS_ENTRY
};

constexpr size_t kClassCount = sizeof kClasses / sizeof kClasses[0];
const ClassInfo* gClassTable[kClassCount];

void registerAllClasses() {
    for (size_t i = 0; i < kClassCount; ++i) gClassTable[i] = kClasses[i]();
}

}  // namespace

namespace {
void ensureRegistered() {
    static std::once_flag once;
    std::call_once(once, registerAllClasses);
}
}  // namespace

const ClassInfo* jxClassAt(uint32_t i) {
    ensureRegistered();
    return i < kClassCount ? gClassTable[i] : nullptr;
}

const ClassInfo* jxLookupClass(const char* name, uint32_t length) {
    ensureRegistered();
    if (!name) return nullptr;
    for (const ClassInfo* c : gClassTable) {
        if (c->name && std::strlen(c->name) == length && std::memcmp(c->name, name, length) == 0)
            return c;
    }
    return nullptr;
}
