#include "toolkit/panels/JXSavePanel.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "toolkit/core/JXViewDriver.h"
#include "toolkit/panels/JXFilePanel.h"

JX_DEFINE_CLASS(JXSavePanel, Object)

char* JXSavePanel::run(const char* prompt, const char* startDir, const char* defaultName) {
    if (!gDriver) return nullptr;
    if (!gDriver->hasNativeFileSave()) return runToolkit(prompt, startDir, defaultName);
    // Freed however the dialog ends, an exception out of it included.
    std::unique_ptr<char, void (*)(void*)> owned(static_cast<char*>(std::malloc(kPathCapacity)), &std::free);
    char* buf = owned.get();
    if (!buf) return nullptr;
    buf[0] = 0;
    const int32_t chosen = gDriver->fileSave(prompt, startDir, defaultName, buf, kPathCapacity);
    // A cancelled native dialog answers null; it does not fall back.
    if (!chosen || std::memchr(buf, 0, kPathCapacity - 1) == nullptr || !buf[0]) return nullptr;
    return owned.release();
}

char* JXSavePanel::runToolkit(const char* prompt, const char* startDir, const char* defaultName) {
    Ref<JXFilePanel> panel = make<JXFilePanel>();
    return panel->runSave(prompt, startDir, defaultName);
}
