// Internal: the view core's log lines, written through the foundation log
// under the subsystem name "view".
#pragma once

#include "foundation/String.h"

// A warning line "view: <message>".
void jxViewLog(uint8_t level, const String* message);

template <class... A>
void jxLogWarning(const char* format, const A&... args) {
    Ref<String> s = String::withFormat(format, args...);
    jxViewLog(2, s.get());
}
