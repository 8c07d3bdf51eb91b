// JXMarkdown: a small inline markdown subset to attributed text: "**" toggles
// bold, "*" italic, "`" code (shown with pen JXMD_CODE_PEN only, in the text's
// own face), and a backslash emits the next byte literally. Everything else,
// newlines and block syntax included, passes through unchanged; malformed
// input is never an error.
#pragma once

#include <cstdint>

#include "toolkit/text/AttributedString.h"

enum : int32_t { JXMD_CODE_PEN = 9 };

class JX_API JXMarkdown : public Object {
    JX_CLASS(JXMarkdown, Object)
public:
    // A new attributed string; a null pointer gives the empty one.
    static Ref<AttributedString> parse(const char* md);
    static uint8_t flagByte(bool bold, bool ital, bool code);
    static int32_t slen(const char* s);
};
