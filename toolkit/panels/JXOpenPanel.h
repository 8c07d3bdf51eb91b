// JXOpenPanel: asks the user for a file to open, through the platform's
// native open dialog when the driver has one, else through the toolkit's own
// file panel. Both return a malloc'd path the caller frees, or null.
#pragma once

#include <cstdint>

#include "foundation/Object.h"

class JX_API JXOpenPanel : public Object {
    JX_CLASS(JXOpenPanel, Object)
public:
    JXOpenPanel() = default;

    // Room for the native dialog's answer; a path that fills it may have
    // been cut and counts as nothing chosen.
    static constexpr int32_t kPathCapacity = 8192;

    static char* run(const char* prompt, const char* startDir);
    static char* runToolkit(const char* prompt, const char* startDir);
};
