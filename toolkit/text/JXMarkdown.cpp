#include "toolkit/text/JXMarkdown.h"

#include <cstring>
#include <vector>

#include "foundation/Number.h"

JX_DEFINE_CLASS(JXMarkdown, Object)

uint8_t JXMarkdown::flagByte(bool bold, bool ital, bool code) {
    return uint8_t((bold ? 1 : 0) | (ital ? 2 : 0) | (code ? 4 : 0));
}

int32_t JXMarkdown::slen(const char* s) { return s ? int32_t(std::strlen(s)) : 0; }

Ref<AttributedString> JXMarkdown::parse(const char* md) {
    const int32_t len = slen(md);
    std::vector<char> out(size_t(len) + 1);
    std::vector<uint8_t> flags(size_t(len) + 1);
    bool bold = false, italic = false, code = false;
    int32_t n = 0;
    auto emit = [&](char b) {
        out[size_t(n)] = b;
        flags[size_t(n)] = flagByte(bold, italic, code);
        ++n;
    };
    for (int32_t i = 0; i < len;) {
        const char b = md[i];
        if (b == '\\' && i + 1 < len) {
            emit(md[i + 1]);
            i += 2;
        } else if (b == '*' && i + 1 < len && md[i + 1] == '*') {
            bold = !bold;
            i += 2;
        } else if (b == '*') {
            italic = !italic;
            ++i;
        } else if (b == '`') {
            code = !code;
            ++i;
        } else {
            emit(b);
            ++i;
        }
    }
    out[size_t(n)] = 0;
    Ref<AttributedString> as = AttributedString::withString(String::withBytes(out.data(), uint32_t(n)));

    // The runs are built in one pass and handed over at once: neighbouring
    // stretches differ in their flags, so none merge. Runs of one style share
    // one map, with its keys in the order bold, italic, pen. Code is marked by
    // its pen alone: the face stays the text's own.
    Ref<String> kBold = String::withCString("bold"), kItalic = String::withCString("italic"),
                kPen = String::withCString("pen");
    Ref<Number> yes = Number::withBool(true), pen = Number::withI32(JXMD_CODE_PEN);
    uint32_t stretches = 0;
    for (int32_t i = 0; i < n; ++i)
        if (i == 0 || flags[size_t(i)] != flags[size_t(i - 1)]) ++stretches;
    Ref<Array> runs = Array::withCapacity(stretches);
    Ref<Map> styles[8];
    for (int32_t s = 0; s < n;) {
        int32_t e = s + 1;
        while (e < n && flags[size_t(e)] == flags[size_t(s)]) ++e;
        const uint8_t f = flags[size_t(s)];
        Ref<Map>& m = styles[f & 7];
        if (!m) {
            m = make<Map>();
            if (f & 1) m->set(kBold, yes);
            if (f & 2) m->set(kItalic, yes);
            if (f & 4) m->set(kPen, pen);
        }
        runs->add(AttributedString::_run(s, e - s, m));
        s = e;
    }
    if (n > 0) as->_adoptTiledRuns(runs);
    return as;
}
