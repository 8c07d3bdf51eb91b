// Inline markdown over arbitrary bytes (up to the first zero byte): every
// input gives a result whose runs tile its text, never longer than the input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/Number.h"
#include "toolkit/text/JXMarkdown.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const std::string md(reinterpret_cast<const char*>(data), size);
    Ref<AttributedString> as = JXMarkdown::parse(md.c_str());
    if (!as || as->length() > int32_t(std::char_traits<char>::length(md.c_str()))) __builtin_trap();
    int32_t at = 0;
    for (uint32_t k = 0; k < as->runCount(); ++k) {
        Ref<Range> r = as->runRange(k);
        if (r->location != at || r->length <= 0) __builtin_trap();
        if (k > 0 && AttributedString::_same(as->runAttributes(k), as->runAttributes(k - 1))) __builtin_trap();
        at += r->length;
    }
    if (at != as->length()) __builtin_trap();
    return 0;
}
