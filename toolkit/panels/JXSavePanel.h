// JXSavePanel: asks the user for a path to save under, through the
// platform's native save dialog when the driver has one, else through the
// toolkit's own file panel in save mode. Both return a malloc'd path the
// caller frees, or null; the native dialog asks before replacing a file.
#pragma once

#include <cstdint>

#include "foundation/Object.h"

class JX_API JXSavePanel : public Object {
    JX_CLASS(JXSavePanel, Object)
public:
    JXSavePanel() = default;

    // Room for the native dialog's answer; a path that fills it may have
    // been cut and counts as nothing chosen.
    static constexpr int32_t kPathCapacity = 8192;

    // startDir null or "": the user's home folder (the toolkit panel) or the
    // dialog's own choice; defaultName pre-fills the name field.
    static char* run(const char* prompt, const char* startDir, const char* defaultName);
    static char* runToolkit(const char* prompt, const char* startDir, const char* defaultName);
};
