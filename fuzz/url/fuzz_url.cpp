// Url over arbitrary bytes: every accessor answers within the text, the parts
// keep their shapes (a path starts with "/", a host holds no separator and a
// colon only inside brackets, a port fits 16 bits), a file path carries no
// NUL, and a path made into a file URL comes back as the same path.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/String.h"
#include "foundation/Url.h"

namespace {
std::string str(const Ref<String>& s) { return s ? std::string(s->cString(), s->byteLength()) : std::string(); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    Ref<String> text = String::withBytes(data, uint32_t(size));
    Ref<Url> u = Url::withString(text);
    const std::string host = str(u->host()), path = str(u->path()), query = str(u->query());
    if (host.size() + str(u->scheme()).size() > size) __builtin_trap();
    if (host.find_first_of(!host.empty() && host[0] == '[' ? "/?#" : "/?:#") != std::string::npos) __builtin_trap();
    if (path.empty() || path[0] != '/' || path.find_first_of("?#") != std::string::npos) __builtin_trap();
    if (query.find('#') != std::string::npos) __builtin_trap();
    if (u->port() > 65535) __builtin_trap();
    if (Ref<String> fp = u->filePath()) {
        if (std::memchr(fp->cString(), 0, fp->byteLength())) __builtin_trap();
    }
    u->lastPathComponent();
    u->pathExtension();
    if (str(u->_redacted()).find_first_of("?#") != std::string::npos) __builtin_trap();

    // The bytes as an absolute path (no NUL): the file URL made of it names
    // it again, and has no host.
    std::string p = "/" + std::string(reinterpret_cast<const char*>(data), size);
    if (p.find('\0') == std::string::npos) {
#if defined(_WIN32)
        for (char& c : p)
            if (c == '\\') c = '/';
#endif
        Ref<Url> f = Url::fileURL(String::withBytes(p.data(), uint32_t(p.size())));
        if (str(f->filePath()) != p || !f->host()->isEmpty()) __builtin_trap();
    }
    return 0;
}
