// The Windows settings file's text as a user or another program left it,
// arbitrary UTF-16 units: every line's parts lie inside the text; a key set
// in a section reads back as set (and the other keys read as before, in
// other sections), a removed key reads as none, a write adds no second
// header for a section the file holds, and a name that differs from another
// only in case is found whenever the file holds such a pair. Lines end at CR,
// LF or CRLF, as the system's profile functions read them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "drivers/win32/W32IniText.h"

using namespace w32ini;

namespace {
// How many headers name the section, as a read finds them.
size_t headersOf(const std::wstring& t, const wchar_t* section) {
    size_t n = 0;
    for (const IniLine& l : iniLines(t))
        if (l.header && iniSameName(t, l.nameAt, l.nameLen, section)) ++n;
    return n;
}

std::wstring readBack(const std::wstring& t, const wchar_t* section, const wchar_t* key) {
    std::wstring v;
    return iniValue(t, iniLines(t), section, key, &v) ? L"=" + v : L"(none)";
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    std::wstring t;
    for (size_t i = 0; i + 1 < size; i += 2) t.push_back(wchar_t(data[i] | data[i + 1] << 8));
    for (const IniLine& l : iniLines(t)) {
        if (l.start > l.end || l.end > l.next || l.next > t.size()) __builtin_trap();
        if (!l.blank && l.nameAt + l.nameLen > l.end) __builtin_trap();
        if (l.hasValue && l.valueAt + l.valueLen > l.end) __builtin_trap();
    }
    const std::wstring other = readBack(t, L"Other", L"k");
    const bool twin = iniCaseTwin(t, iniLines(t), L"App", L"k");
    std::wstring set = t;
    iniSet(&set, L"App", L"k", L"v1");
    if (readBack(set, L"App", L"k") != L"=v1") __builtin_trap();
    // A write adds no second header for a section the file holds (however
    // its lines end, whatever spaces its header has), and one only when it
    // held none.
    const size_t headers = headersOf(t, L"App");
    if (headersOf(set, L"App") != (headers ? headers : 1)) __builtin_trap();
    if (readBack(set, L"Other", L"k") != other) __builtin_trap();
    // The change adds no pair of names differing in case that was not there.
    if (!twin && iniCaseTwin(set, iniLines(set), L"App", L"k")) __builtin_trap();
    std::wstring removed = set;
    if (!iniRemove(&removed, L"App", L"k")) __builtin_trap();
    if (readBack(removed, L"App", L"k") != L"(none)") __builtin_trap();
    if (readBack(removed, L"Other", L"k") != other) __builtin_trap();
    return 0;
}
