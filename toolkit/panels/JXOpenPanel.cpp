#include "toolkit/panels/JXOpenPanel.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "toolkit/core/JXViewDriver.h"
#include "toolkit/panels/JXFilePanel.h"

JX_DEFINE_CLASS(JXOpenPanel, Object)

char* JXOpenPanel::run(const char* prompt, const char* startDir) {
    if (!gDriver) return nullptr;
    if (!gDriver->hasNativeFileOpen()) return runToolkit(prompt, startDir);
    // Freed however the dialog ends, an exception out of it included.
    std::unique_ptr<char, void (*)(void*)> owned(static_cast<char*>(std::malloc(kPathCapacity)), &std::free);
    char* buf = owned.get();
    if (!buf) return nullptr;
    buf[0] = 0;
    const int32_t chosen = gDriver->fileOpen(prompt, startDir, buf, kPathCapacity);
    // A cancelled native dialog answers null; it does not fall back.
    if (!chosen || std::memchr(buf, 0, kPathCapacity - 1) == nullptr || !buf[0]) return nullptr;
    return owned.release();
}

char* JXOpenPanel::runToolkit(const char* prompt, const char* startDir) {
    Ref<JXFilePanel> panel = make<JXFilePanel>();
    return panel->run(prompt, startDir);
}
