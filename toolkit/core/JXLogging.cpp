#include "toolkit/core/JXLogging.h"

#include <cstdio>

void jxViewLog(uint8_t level, const String* message) {
    // Until the foundation log is wired in: one console line.
    std::fprintf(stdout, "%sview: %s\n", level >= 3 ? "error: " : level == 2 ? "warning: " : "",
                 message ? message->cString() : "");
}
