// Text handed to a text field: arbitrary bytes, split into texts at each zero.
// The field keeps at most 127 bytes, an exact prefix of the text that ends on
// a character boundary, with the caret at its end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "toolkit/text/JXTextField.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    std::string all(reinterpret_cast<const char*>(data), size);
    Ref<JXTextField> f = make<JXTextField>();
    size_t at = 0;
    while (at <= all.size()) {
        const char* s = all.c_str() + at;
        const size_t len = std::strlen(s);
        f->setText(s);
        const size_t kept = std::strlen(f->text());
        if (kept > 127 || kept > len) __builtin_trap();
        if (std::memcmp(f->text(), s, kept) != 0) __builtin_trap();
        if (f->caret() != int32_t(kept)) __builtin_trap();
        if (len <= 127 && kept != len) __builtin_trap();
        if (len > 127) {
            // Backs off at most three bytes to the start of the cut character;
            // a longer run of continuation bytes is malformed and cut at 127.
            const auto cont = [&](size_t i) { return (uint8_t(s[i]) & 0xC0) == 0x80; };
            if (kept < 124) __builtin_trap();
            if (kept < 127 && cont(kept)) __builtin_trap();
            if (kept == 127 && cont(127) && !(cont(124) && cont(125) && cont(126))) __builtin_trap();
        }
        at += len + 1;
    }
    return 0;
}
