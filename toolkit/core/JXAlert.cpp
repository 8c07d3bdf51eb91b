#include "toolkit/core/JXAlert.h"

#include <cstdlib>
#include <cstring>

#include "foundation/String.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXStr.h"
#include "toolkit/core/JXViewDriver.h"

JX_DEFINE_CLASS(JXAlert, Object)

namespace {
// Replaces *list with list | s; the old list is freed once the new one exists.
void appendEntry(char** list, const char* s) {
    if (!s) s = "";
    const char* old = *list ? *list : "";
    const size_t na = std::strlen(old), nb = std::strlen(s);
    const size_t total = na + (na > 0 ? 1 : 0) + nb;
    if (total > JXAlert::kMaxListBytes) return;
    char* joined = JXStr::cat(old, '|', s);
    if (!joined) return;
    std::free(*list);
    *list = joined;
}
}  // namespace

void JXAlert::dealloc() {
    std::free(lines_);
    std::free(buttons_);
    lines_ = buttons_ = nullptr;
    Object::dealloc();
}

Ref<String> JXAlert::description() const {
    const uint16_t f[2] = {uint16_t(icon), uint16_t(defaultButton)};
    return String::_classDescribe("JXAlert", f, 2, 0x03);
}

void JXAlert::addButton(const char* s) { appendEntry(&buttons_, s); }
void JXAlert::addLine(const char* s) { appendEntry(&lines_, s); }

int32_t JXAlert::runModal() {
    if (!gDriver) return 0;
    // While the alert waits, the application's menus and windows take no input.
    JXModalSession modal;
    return gDriver->alertRun(icon, lines(), buttons(), defaultButton);
}
