// The Linux settings file's text as a user or another program left it, any
// bytes: a key set reads back as set and a removed key reads as none, the
// other key reads as before, and the text a change gives loads again; a text
// that does not load is never changed, and a change that would read back
// otherwise is refused (never one of a text of plain lines). Every line the change does not write
// keeps its bytes, in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bridge-gtk/jx_gtk.h"

namespace {
std::string readBack(const std::string& t, const char* key) {
    char out[4096];
    return jx_gtk_keyfile_get(t.data(), t.size(), key, out, sizeof out) ? std::string("=") + out : "(none)";
}

// The change, or "(refused)". A text of lines without a zero byte is
// changed line by line: the settings writer trusts its reading of such
// lines without reading the text again.
std::string change(const std::string& t, const char* key, const char* value) {
    size_t n = 0;
    int byLines = 0;
    char* out = jx_gtk_keyfile_change(t.data(), t.size(), key, value, &n, &byLines);
    if (out && !byLines && t.find('\0') == std::string::npos) __builtin_trap();
    if (!out) return "(refused)";
    std::string s(out, n);
    free(out);
    return s;
}

// Whether the lines of a (split at line feeds) other than those holding key
// appear in b in order.
bool keepsOtherLines(const std::string& a, const std::string& b, const std::string& key) {
    size_t at = 0;
    for (size_t pos = 0; pos < a.size();) {
        size_t nl = a.find('\n', pos);
        const size_t next = nl == std::string::npos ? a.size() : nl + 1;
        const std::string line = a.substr(pos, next - pos);
        pos = next;
        if (line.find(key) != std::string::npos || line.find('[') != std::string::npos) continue;
        const size_t found = b.find(line, at);
        if (found == std::string::npos) return false;
        at = found + line.size();
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    const std::string t(reinterpret_cast<const char*>(data), size);
    char probe[8];
    const bool loads = jx_gtk_keyfile_get(t.data(), t.size(), "k", probe, sizeof probe) ||
                       change(t, "other", "x") != "(refused)";
    const std::string other = readBack(t, "other");
    const std::string set = change(t, "k", " v1\n\"x\"");
    if (!loads) {
        if (set != "(refused)") __builtin_trap();
        return 0;
    }
    // A change is refused only where the text's lines cannot be changed one
    // by one and its parse written whole would read otherwise: never for a
    // text of plain lines (no zero byte, no carriage return).
    const bool plain = t.find('\0') == std::string::npos && t.find('\r') == std::string::npos;
    if (set == "(refused)" && !plain) return 0;
    if (set == "(refused)") __builtin_trap();
    if (readBack(set, "k") != "= v1\n\"x\"") __builtin_trap();
    if (readBack(set, "other") != other) __builtin_trap();
    const std::string removed = change(set, "k", nullptr);
    if (removed == "(refused)" && !plain) return 0;
    if (removed == "(refused)") __builtin_trap();
    if (readBack(removed, "k") != "(none)") __builtin_trap();
    if (readBack(removed, "other") != other) __builtin_trap();
    // A text of plain lines (no lines of the names changed) keeps them.
    if (plain && !keepsOtherLines(t, set, "k")) __builtin_trap();
    return 0;
}
