// String formatting. (Interim engine over the C library; the exact engine replaces it.)
#include <cstdio>
#include <string>

#include "foundation/String.h"

void String::appendFormatArgs(const char* f, const FmtArg* args, uint32_t count) {
    uint32_t ai = 0;
    auto next = [&]() { return ai < count ? args[ai++] : FmtArg{}; };
    while (*f) {
        if (*f != '%') { appendByte(uint8_t(*f++)); continue; }
        const char* start = f++;
        while (*f && std::strchr("-+ #0123456789.*hljzLt", *f)) ++f;
        if (!*f) return;
        char conv = *f++;
        std::string spec(start, f);
        char buf[512];
        FmtArg a;
        switch (conv) {
        case '%': appendByte('%'); break;
        case '@': {
            a = next();
            auto* o = static_cast<const Object*>(a.p);
            if (o) { Ref<String> d = o->description(); append(d); } else appendCString("(null)");
            break;
        }
        case 's': a = next(); appendCString(a.p ? static_cast<const char*>(a.p) : "(null)"); break;
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
            a = next(); std::snprintf(buf, sizeof buf, spec.c_str(), a.d); appendCString(buf); break;
        case 'p': a = next(); std::snprintf(buf, sizeof buf, "%p", a.p); appendCString(buf); break;
        default: {
            a = next();
            std::string s2(start, f - 1);
            while (!s2.empty() && std::strchr("hljzLt", s2.back())) s2.pop_back();
            s2 += "ll"; s2 += conv;
            std::snprintf(buf, sizeof buf, s2.c_str(), (long long)a.u);
            appendCString(buf);
        }
        }
    }
}

Ref<String> String::withU32(uint32_t v) { return withFormat("%u", v); }
Ref<String> String::withI32(int32_t v) { return withFormat("%d", v); }
Ref<String> String::withU64(uint64_t v) { return withFormat("%llu", v); }
Ref<String> String::withI64(int64_t v) { return withFormat("%lld", v); }
void String::_appendU32(uint32_t v) { appendFormat("%u", v); }
void String::_appendI32(int32_t v) { appendFormat("%d", v); }

Ref<String> String::_classDescribe(const char* name, const uint16_t* fields, uint8_t count, uint8_t signedMask) {
    Ref<String> s = make<String>();
    s->appendFormat("<%s>(", name);
    for (uint8_t i = 0; i < count; ++i) {
        if (i) s->appendCString(", ");
        if (i < 8 && (signedMask >> i & 1)) s->_appendI32(int16_t(fields[i]));
        else s->_appendU32(fields[i]);
    }
    s->appendByte(')');
    return s;
}
