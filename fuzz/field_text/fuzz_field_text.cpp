// The copy of a native entry's text into a field's buffer: any bytes and any
// capacity give a terminated prefix of the text within the buffer, never a
// byte past it, and never half a character of a well-formed text. The repair
// of text before GTK sees it: any bytes give well-formed UTF-8 without a zero
// inside, the toolkit's own repair where that one applies, and an offset map
// that never runs backwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "toolkit/core/JXStr.h"

namespace {
bool wellFormedUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}
}  // namespace

namespace {
void checkRepair(const uint8_t* data, size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    std::vector<int> map(size + 1, -1);
    char* owned = nullptr;
    int len = -1;
    const char* out = jx_gtk_utf8(raw.data(), int(size), &owned, &len, map.data());
    if (!out || len < 0 || std::memchr(out, 0, size_t(len)) || out[len] != 0) std::abort();
    if (!JXStr::isUtf8(out) || std::strlen(out) != size_t(len)) std::abort();
    if (map[0] != 0 || map[size] != len) std::abort();
    for (size_t b = 0; b < size; ++b)
        if (map[b] > map[b + 1]) std::abort();
    std::free(owned);
    // Up to the first zero, the same text the toolkit draws.
    Ref<ByteBuffer> drawn;
    char* owned2 = nullptr;
    const std::string z = raw.c_str();
    if (std::strcmp(jx_gtk_utf8(z.c_str(), -1, &owned2, nullptr, nullptr), JXStr::drawable(z.c_str(), &drawn)) != 0)
        std::abort();
    std::free(owned2);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    checkRepair(data, size);
    const int cap = data[0];  // 0..255, 0 meaning no room at all
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    text = text.c_str();  // the entry's text ends at its first zero
    std::vector<char> buf(size_t(cap) + 8, '\x7F');
    const int n = jx_gtk_copy_text(buf.data(), cap, text.c_str());
    if (cap == 0) {
        if (n != -1) std::abort();
        for (char c : buf)
            if (c != '\x7F') std::abort();
        return 0;
    }
    if (n < 0 || n > cap - 1 || size_t(n) > text.size()) std::abort();
    if (std::memcmp(buf.data(), text.data(), size_t(n)) != 0) std::abort();
    for (int k = n; k < cap; ++k)
        if (buf[size_t(k)] != 0) std::abort();
    for (size_t k = size_t(cap); k < buf.size(); ++k)
        if (buf[k] != '\x7F') std::abort();
    // Whole characters: a well-formed text cut anywhere stays well-formed.
    if (wellFormedUtf8(text) && !wellFormedUtf8(text.substr(0, size_t(n)))) std::abort();
    // Nothing is dropped that would have fitted.
    if (size_t(n) < text.size() && size_t(n) + 4 < size_t(cap) && wellFormedUtf8(text)) std::abort();
    return 0;
}
