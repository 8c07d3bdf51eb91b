// A directory listing text as a driver writes it, arbitrary bytes: the panel
// reads rows only from whole lines of the form kind TAB size TAB name, every
// name is a non-empty piece of one line, and a full buffer's unterminated
// last line never becomes a row.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "toolkit/panels/JXFilePanel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 16) return 0;
    const bool full = data[0] & 1;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    text = text.c_str();  // up to the first zero, as the panel reads it
    Ref<Array> dirs = make<Array>(), files = make<Array>();
    JXFilePanel::parseListing(text.c_str(), full, dirs, files);
    auto names = [](Array* a) {
        std::string all;
        for (uint32_t i = 0; i < a->count(); ++i) all += std::string(jxCast<JXFileRow>(a->_readSlot(i))->name()) + '\n';
        return all;
    };
    for (Array* a : {dirs.get(), files.get()}) {
        for (uint32_t i = 0; i < a->count(); ++i) {
            auto* row = jxCast<JXFileRow>(a->_readSlot(i));
            if (!row) __builtin_trap();
            const std::string name = row->name();
            if (name.empty() || name.find('\n') != std::string::npos) __builtin_trap();
            if (row->isDir != (a == dirs.get())) __builtin_trap();
            if (text.find(name) == std::string::npos) __builtin_trap();
        }
    }
    if (full) {
        // Exactly the rows of the text up to its last line break.
        const size_t lastBreak = text.rfind('\n');
        const std::string whole = lastBreak == std::string::npos ? "" : text.substr(0, lastBreak + 1);
        Ref<Array> d2 = make<Array>(), f2 = make<Array>();
        JXFilePanel::parseListing(whole.c_str(), false, d2, f2);
        if (names(d2) != names(dirs) || names(f2) != names(files)) __builtin_trap();
    }
    return 0;
}
