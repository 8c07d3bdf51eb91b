// Url and FetchReq. Sections: FetchReq · making · parts · escaping · fetching.
#include "foundation/Url.h"

#include <cerrno>
#include <cstring>
#include <string>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <unistd.h>
#endif

#include "foundation/Log.h"
#include "foundation/Platform.h"
#include "foundation/String.h"

JX_DEFINE_CLASS(FetchReq, Object)
JX_DEFINE_CLASS(Url, Object)

namespace {
constexpr uint32_t kNotFound = 0xFFFFFFFFu;

// A backslash separates folders only in Windows paths; elsewhere it is a
// byte of a name like any other, escaped so that the name comes back.
#if defined(_WIN32)
constexpr bool kUrlBackslashSeparates = true;
#else
constexpr bool kUrlBackslashSeparates = false;
#endif

bool isLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "C:..." names a drive only on Windows; on POSIX it is a file name like any.
bool startsWithDrive(const uint8_t* b, uint32_t len) {
    return kUrlBackslashSeparates && len > 1 && b[1] == ':' && isLetter(b[0]);
}

// The current folder in UTF-8, empty when the system cannot tell.
std::string currentFolder() {
#if defined(_WIN32)
    wchar_t wide[32768];
    const DWORD n = GetCurrentDirectoryW(32768, wide);
    if (n == 0 || n >= 32768) return {};
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, int(n), nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string out(size_t(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, int(n), out.data(), bytes, nullptr, nullptr);
    return out;
#else
    std::string out(4096, '\0');
    while (!getcwd(out.data(), out.size())) {
        if (errno != ERANGE || out.size() > (1u << 20)) return {};
        out.resize(out.size() * 2);
    }
    out.resize(std::strlen(out.c_str()));
    return out;
#endif
}

// The pending fetches, newest first, and the next token. Used from the one
// thread that runs the application.
FetchReq* _url_reqs = nullptr;  // strong
int32_t _url_next_token = 1;
}  // namespace

// ---- FetchReq --------------------------------------------------------------------------
Ref<String> FetchReq::description() const {
    const uint16_t fields[1] = {uint16_t(token)};
    return String::_classDescribe("FetchReq", fields, 1, 0x1);
}

void FetchReq::fire(uint32_t status, String* body) {
    if (Ref<FetchCompletion> c = completion) c->invoke(status, body);
}

void FetchReq::dealloc() {
    completion = nullptr;
    next = nullptr;
    Object::dealloc();
}

// ---- making -------------------------------------------------------------------------------
// A Url made plainly (by name, or by make) reads as the empty URL.
Url::Url() : text_(make<String>().detach()) {}

void Url::setText(Ref<String> t) {
    jxRelease(text_);
    text_ = t.detach();
}

Ref<Url> Url::withString(const String* s) {
    Ref<Url> u = make<Url>();
    u->setText(s ? String::withString(s) : make<String>());
    return u;
}

Ref<Url> Url::withCString(const char* text) {
    Ref<Url> u = make<Url>();
    u->setText(String::withCString(text ? text : ""));
    return u;
}

Ref<String> Url::toString() const { return text_ ? Ref<String>(text_) : make<String>(); }

void Url::dealloc() {
    jxRelease(text_);
    text_ = nullptr;
    Object::dealloc();
}

// ---- parts ---------------------------------------------------------------------------------
uint32_t Url::_find(const String* needle, uint32_t start) const {
    if (!needle || !text_) return kNotFound;
    uint32_t n = needle->byteLength(), len = text_->byteLength();
    if (n == 0 || len < n) return kNotFound;
    const uint8_t* t = text_->_bytesAt(0);
    const uint8_t* p = needle->_bytesAt(0);
    for (uint32_t i = start; i <= len - n; ++i)
        if (std::memcmp(t + i, p, n) == 0) return i;
    return kNotFound;
}

uint32_t Url::findByte(uint8_t b, uint32_t start, uint32_t stop) const {
    for (uint32_t i = start; i < stop; ++i)
        if (text_->byteAt(i) == b) return i;
    return kNotFound;
}

// The first byte at or after start that is one of stops, else the length.
uint32_t Url::scanTo(uint32_t start, const char* stops) const {
    uint32_t len = text_->byteLength();
    for (uint32_t i = start; i < len; ++i)
        if (std::strchr(stops, text_->byteAt(i))) return i;
    return len;
}

// A text that starts with "file:" but not "file://" ("file:/etc/hosts") is
// a file URL without an authority: scheme "file", no host, the path after it.
bool Url::isBareFileForm() const {
    static const char kFile[] = "file:";
    if (text_->byteLength() < 5) return false;
    for (uint32_t i = 0; i < 5; ++i) {
        uint8_t c = text_->byteAt(i);
        if (c >= 'A' && c <= 'Z') c = uint8_t(c - 'A' + 'a');
        if (c != uint8_t(kFile[i])) return false;
    }
    return !(text_->byteLength() >= 7 && text_->byteAt(5) == '/' && text_->byteAt(6) == '/');
}

uint32_t Url::_afterScheme() const {
    if (isBareFileForm()) return 5;
    uint32_t i = _find(String::withCString("://"), 0);
    return i == kNotFound ? 0 : i + 3;
}

uint32_t Url::_hostStart() const {
    if (isBareFileForm()) return 5;
    uint32_t a = _afterScheme();
    if (a == 0) return 0;  // no authority without "://"
    uint32_t end = scanTo(a, "/?#");
    // The last "@" of the authority ends the user information.
    uint32_t at = kNotFound;
    for (uint32_t i = a; i < end; ++i)
        if (text_->byteAt(i) == '@') at = i;
    return at == kNotFound ? a : at + 1;
}

// Where the host that starts at s ends: at the first "/", "?", ":" or "#",
// except that a host in brackets (an IPv6 address, "[::1]") runs to its
// closing bracket, colons and all. An unclosed bracket runs to the end of
// the authority.
uint32_t Url::hostEnd(uint32_t s) const {
    if (s < text_->byteLength() && text_->byteAt(s) == '[') {
        uint32_t end = scanTo(s, "/?#");
        uint32_t close = findByte(']', s, end);
        return close == kNotFound ? end : close + 1;
    }
    return scanTo(s, "/?:#");
}

Ref<String> Url::scheme() const {
    if (isBareFileForm()) return text_->substringBytes(0, 4);
    uint32_t i = _find(String::withCString("://"), 0);
    return i == kNotFound ? make<String>() : text_->substringBytes(0, i);
}

Ref<String> Url::host() const {
    if (isBareFileForm()) return make<String>();
    uint32_t s = _hostStart();
    return text_->substringBytes(s, hostEnd(s) - s);
}

uint32_t Url::port() const {
    if (isBareFileForm()) return 0;
    uint32_t i = hostEnd(_hostStart()), len = text_->byteLength();
    if (i >= len || text_->byteAt(i) != ':') return 0;
    uint32_t v = 0;
    for (++i; i < len; ++i) {
        uint8_t c = text_->byteAt(i);
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
        if (v > 65535) return 0;  // no such port: invalid rather than wrapped
    }
    return v;
}

Ref<String> Url::path() const {
    uint32_t s = scanTo(_afterScheme(), "/?#");
    if (s >= text_->byteLength() || text_->byteAt(s) != '/') return String::withCString("/");
    return text_->substringBytes(s, scanTo(s, "?#") - s);
}

Ref<String> Url::query() const {
    uint32_t q = scanTo(0, "?#");
    if (q >= text_->byteLength() || text_->byteAt(q) != '?') return make<String>();
    return text_->substringBytes(q + 1, scanTo(q + 1, "#") - (q + 1));
}

bool Url::isFileURL() const { return scheme()->lowercased()->equalsCString("file"); }

Ref<String> Url::filePath() const {
    if (!isFileURL()) return nullptr;
    // Without a "/" where the path begins ("file:", "file:x", "file:?q",
    // "file://") the URL names no file, not the root folder.
    const uint32_t at = isBareFileForm() ? 5 : scanTo(_afterScheme(), "/?#");
    if (at >= text_->byteLength() || text_->byteAt(at) != '/') return nullptr;
    Ref<String> p = percentDecode(path());
    // An escaped NUL would make the path that is checked differ from the file
    // that is opened.
    if (std::memchr(p->cString(), 0, p->byteLength())) return nullptr;
    // A host other than this machine's names a file on another machine, never
    // the local file of the same path.
    Ref<String> h = host();
    if (!h->isEmpty() && !h->lowercased()->equalsCString("localhost")) {
#if defined(_WIN32)
        // There it is reached as a UNC path, \\host\share\...; a host that
        // would change where that leads (separators, escapes, a port, user
        // information, brackets) is none.
        const uint8_t* hb = h->_bytesAt(0);
        for (uint32_t i = 0; i < h->byteLength(); ++i)
            if (std::strchr("\\/%:@[]", hb[i]) || hb[i] < 0x20) return nullptr;
        if (hostEnd(_hostStart()) != scanTo(_hostStart(), "/?#") || _hostStart() != _afterScheme()) return nullptr;
        if (p->byteLength() < 2) return nullptr;  // a share is needed
        Ref<String> unc = String::withCString("\\\\");
        unc->append(h);
        for (uint32_t i = 0; i < p->byteLength(); ++i) {
            uint8_t b = p->byteAt(i);
            unc->appendByte(b == '/' ? uint8_t('\\') : b);
        }
        return unc;
#else
        return nullptr;
#endif
    }
    // "/C:/x" is the drive path "C:/x" on Windows; elsewhere it is the
    // folder "C:" at the root, a path like any other.
    if (p->byteLength() > 2 && p->byteAt(0) == '/' && startsWithDrive(p->_bytesAt(1), p->byteLength() - 1))
        return p->substringBytes(1, p->byteLength() - 1);
    return p;
}

Ref<String> Url::lastPathComponent() const {
    Ref<String> p = percentDecode(path());
    if (p->equalsCString("/")) return make<String>();
    return p->lastPathComponent();
}

Ref<String> Url::pathExtension() const { return percentDecode(path())->pathExtension(); }

// ---- escaping --------------------------------------------------------------------------------
int32_t Url::_hex(uint8_t ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

Ref<String> Url::percentDecode(const String* s) {
    Ref<String> out = make<String>();
    if (!s) return out;
    uint32_t len = s->byteLength();
    out->reserve(len);
    for (uint32_t i = 0; i < len;) {
        uint8_t b = s->byteAt(i);
        if (b == '%' && i + 2 < len && _hex(s->byteAt(i + 1)) >= 0 && _hex(s->byteAt(i + 2)) >= 0) {
            out->appendByte(uint8_t(_hex(s->byteAt(i + 1)) * 16 + _hex(s->byteAt(i + 2))));
            i += 3;
        } else {
            out->appendByte(b);
            i += 1;
        }
    }
    return out;
}

Ref<Url> Url::fileURL(const String* path) {
    Ref<String> t = String::withCString("file://");
    if (path && path->byteLength() > 0) {
        Ref<String> full = String::withString(path);
        const uint8_t first = path->byteAt(0);
        const bool rooted = first == '/' || (kUrlBackslashSeparates && first == '\\');
        const bool drive = startsWithDrive(path->_bytesAt(0), path->byteLength());
        // A relative path is taken from the current folder: written as it is,
        // its first name would read as the URL's host.
        if (!rooted && !drive) {
            const std::string cwd = currentFolder();
            full = String::withBytes(cwd.data(), uint32_t(cwd.size()));
            if (cwd.empty() || (cwd.back() != '/' && !(kUrlBackslashSeparates && cwd.back() == '\\')))
                full->appendByte(kUrlBackslashSeparates ? '\\' : '/');
            full->append(path);
        }
        const uint32_t len = full->byteLength();
        const bool driveFirst = startsWithDrive(full->_bytesAt(0), len);
        if (driveFirst) t->appendByte('/');
        for (uint32_t i = 0; i < len; ++i) {
            uint8_t b = full->byteAt(i);
            if (b == '\\' && kUrlBackslashSeparates) {
                t->appendByte('/');
            } else if (isLetter(b) || (b >= '0' && b <= '9') || (b && std::strchr("_~-./", b))) {
                t->appendByte(b);
            } else if (b == ':' && i == 1 && driveFirst) {
                t->appendByte(b);
            } else {
                t->appendByte('%');
                t->appendByte(_hexUpper(b >> 4));
                t->appendByte(_hexUpper(b & 15));
            }
        }
    }
    Ref<Url> u = make<Url>();
    u->setText(std::move(t));
    return u;
}

// ---- fetching ------------------------------------------------------------------------------------
Ref<String> Url::_redacted() const {
    // Everything from the first "?" or "#" goes, as query() reads it; so does
    // the user information of an authority that lies before that point.
    Ref<String> out = make<String>();
    uint32_t cut = scanTo(0, "?#"), a = _afterScheme();
    if (a > 0 && a <= cut) {
        uint32_t h = _hostStart();  // within the authority, so before cut
        out->appendBytes(text_->_bytesAt(0), a);
        out->appendBytes(text_->_bytesAt(h), cut - h);
    } else {
        out->appendBytes(text_->_bytesAt(0), cut);
    }
    return out;
}

Ref<String> Url::noTransportWarning() const {
    // Never the full text: user information and query strings carry secrets.
    return String::withFormat("Url.fetch(%s): no transport for this URL - completing with status 0",
                              _redacted()->cString());
}

void Url::fetch(FetchCompletion* completion) {
    Ref<FetchReq> r = make<FetchReq>();
    r->token = _url_next_token;
    _url_next_token = int32_t(uint32_t(_url_next_token) + 1);
    r->completion = completion;
    r->next = _url_reqs;
    jxRelease(_url_reqs);
    _url_reqs = r.get();
    jxRetain(_url_reqs);
    if (Ref<Object> keep = Platform::delegate()) {
        if (PlatformDelegate* d = Platform::_delegateCalls()) d->fetch(r->token, this);
        return;
    }
    Log::warning(noTransportWarning());
    complete(r->token, 0, nullptr);
}

Ref<FetchReq> Url::take(int32_t token) {
    FetchReq* prev = nullptr;
    for (FetchReq* r = _url_reqs; r; prev = r, r = r->next) {
        if (r->token != token) continue;
        Ref<FetchReq> found(r);
        if (prev) {
            prev->next = r->next;
        } else {
            _url_reqs = r->next.get();
            jxRetain(_url_reqs);
            r->release();  // the list head's reference
        }
        found->next = nullptr;
        return found;
    }
    return nullptr;
}

void Url::complete(int32_t token, uint32_t status, String* body) {
    if (Ref<FetchReq> r = take(token)) r->fire(status, body);
}
