// The text of the Windows driver's INI settings file, line by line: where
// a key is read, names that the file's other readers take for one, and the
// changes a write or a removal makes to the text (every other line keeps its
// characters). Free of the system, so a fuzzer runs it on any machine.
#pragma once

#include <cstddef>
#include <cwctype>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace w32ini {

// What reading the file takes for white space around names and values.
inline bool iniSpace(wchar_t c) { return iswspace(c) || c == L'\r' || c == 0x1A; }

// The profile functions, through which other programs (and earlier versions
// of this toolkit) read the file, take two names that differ only in letter
// case for one. This toolkit reads names exactly, as every other build does.
inline bool iniCaseBlindSame(const std::wstring& t, size_t at, size_t n, const std::wstring& name) {
    if (n != name.size()) return false;
#ifdef _WIN32
    if (n > 0 && CompareStringOrdinal(t.data() + at, int(n), name.data(), int(n), TRUE) == CSTR_EQUAL) return true;
#endif
    for (size_t i = 0; i < n; ++i) {
        const wchar_t a = t[at + i], b = name[i];
        if (a != b && towlower(a) != towlower(b) && towupper(a) != towupper(b)) return false;
    }
    return true;
}

inline bool iniSameName(const std::wstring& t, size_t at, size_t n, const std::wstring& name) {
    return n == name.size() && t.compare(at, n, name) == 0;
}

// One line of the file's text: where it starts, where its text ends (before
// its line break), where the next one starts, and the name it holds, a
// section's (between "[" and the last "]", white space taken off) or a key's
// (before the first "=", white space taken off), and a key's value (after
// the "=", white space at either end taken off); a key line without "=" has
// none. As the profile functions read the file, a line ends at a carriage
// return as well as at a line feed: a file saved with CR line ends reads as
// its lines, and a lone CR inside a line breaks it there.
struct IniLine {
    size_t start, end, next;
    bool header, blank, hasValue;
    size_t nameAt, nameLen, valueAt, valueLen;
};

inline std::vector<IniLine> iniLines(const std::wstring& t) {
    std::vector<IniLine> lines;
    for (size_t pos = 0; pos < t.size();) {
        const size_t br = t.find_first_of(L"\r\n", pos);
        IniLine l{};
        l.start = pos;
        l.end = br == std::wstring::npos ? t.size() : br;
        l.next = br == std::wstring::npos ? t.size() : br + (t.compare(br, 2, L"\r\n") == 0 ? 2 : 1);
        size_t a = pos, b = l.end;
        while (a < b && iniSpace(t[a])) ++a;
        while (b > a && iniSpace(t[b - 1])) --b;
        l.blank = a == b;
        if (!l.blank && t[a] == L'[') {
            const size_t close = t.rfind(L']', b - 1);
            if (close != std::wstring::npos && close > a) {
                size_t na = a + 1, nb = close;
                while (na < nb && iniSpace(t[na])) ++na;
                while (nb > na && iniSpace(t[nb - 1])) --nb;
                l.header = true;
                l.nameAt = na;
                l.nameLen = nb - na;
            }
        }
        if (!l.header && !l.blank) {
            size_t eq = t.find(L'=', a);
            if (eq == std::wstring::npos || eq > b) eq = b;
            if (eq < b) {
                l.hasValue = true;
                l.valueAt = eq + 1;
                while (l.valueAt < b && iniSpace(t[l.valueAt])) ++l.valueAt;
                l.valueLen = b - l.valueAt;
            }
            while (eq > a && iniSpace(t[eq - 1])) --eq;
            l.nameAt = a;
            l.nameLen = eq - a;
        }
        lines.push_back(l);
        pos = l.next;
    }
    return lines;
}

// The line break the file's lines end with, for the lines a change adds:
// its first one (CRLF, LF or CR); CRLF for a file of one line or none.
inline std::wstring iniLineEnd(const std::wstring& t) {
    const size_t br = t.find_first_of(L"\r\n");
    if (br == std::wstring::npos) return L"\r\n";
    if (t[br] == L'\n') return L"\n";
    return t.compare(br, 2, L"\r\n") == 0 ? L"\r\n" : L"\r";
}

// A key's value as the profile functions hand it back: quotes around it
// (the same one at either end) taken off.
inline std::wstring iniValueText(const std::wstring& t, const IniLine& l) {
    size_t at = l.valueAt, n = l.valueLen;
    if (n >= 2 && (t[at] == L'"' || t[at] == L'\'') && t[at + n - 1] == t[at]) ++at, n -= 2;
    return t.substr(at, n);
}

// Where a key is read: the first section of that name, and its first line
// of that name; a key line without "=" holds no value. False when the file
// holds none.
inline bool iniValue(const std::wstring& t, const std::vector<IniLine>& lines, const std::wstring& section,
              const std::wstring& key, std::wstring* out) {
    bool in = false;
    for (const IniLine& l : lines) {
        if (l.header) {
            if (in) return false;
            in = iniSameName(t, l.nameAt, l.nameLen, section);
            continue;
        }
        if (!in || l.blank || !iniSameName(t, l.nameAt, l.nameLen, key)) continue;
        if (!l.hasValue) return false;
        *out = iniValueText(t, l);
        return true;
    }
    return false;
}

// Whether the file holds the section, or the key in the part of the section
// where it is read, under a spelling that differs only in letter case: a
// program that reads the file through the profile functions would take the
// one for the other, so a write of such a name is refused and the value
// under the other spelling stays its own.
inline bool iniCaseTwin(const std::wstring& t, const std::vector<IniLine>& lines, const std::wstring& section,
                 const std::wstring& key) {
    bool in = false, seen = false;
    for (const IniLine& l : lines) {
        if (l.header) {
            const bool same = iniSameName(t, l.nameAt, l.nameLen, section);
            if (!same && iniCaseBlindSame(t, l.nameAt, l.nameLen, section)) return true;
            in = same && !seen;
            seen = seen || same;
            continue;
        }
        if (in && !l.blank && !iniSameName(t, l.nameAt, l.nameLen, key) &&
            iniCaseBlindSame(t, l.nameAt, l.nameLen, key))
            return true;
    }
    return false;
}

// Sets the key in the first section of that name, where it is read: its
// first line there takes the value, else a line is added after the
// section's last one, else the section is added at the end.
inline void iniSet(std::wstring* t, const std::wstring& section, const std::wstring& key, const std::wstring& value) {
    bool in = false, seen = false;
    size_t insertAt = t->size();
    for (const IniLine& l : iniLines(*t)) {
        if (l.header) {
            if (in) break;
            in = iniSameName(*t, l.nameAt, l.nameLen, section);
            if (in) seen = true, insertAt = l.next;
            continue;
        }
        if (!in || l.blank) continue;
        insertAt = l.next;
        if (iniSameName(*t, l.nameAt, l.nameLen, key)) {
            t->replace(l.start, l.end - l.start, key + L"=" + value);
            return;
        }
    }
    const std::wstring eol = iniLineEnd(*t);
    std::wstring add = key + L"=" + value + eol;
    if (!seen) add = L"[" + section + L"]" + eol + add;
    if (insertAt > 0 && (*t)[insertAt - 1] != L'\n' && (*t)[insertAt - 1] != L'\r') add = eol + add;
    t->insert(insertAt, add);
}

// Removes every line of the key in every section of that name (a file
// edited by hand may hold it twice, and a second one would be read in the
// first's place); false when there was none. A name that differs only in
// case is another key and stays.
inline bool iniRemove(std::wstring* t, const std::wstring& section, const std::wstring& key) {
    std::wstring out;
    size_t copied = 0;
    bool in = false;
    for (const IniLine& l : iniLines(*t)) {
        if (l.header) {
            in = iniSameName(*t, l.nameAt, l.nameLen, section);
            continue;
        }
        if (!in || l.blank || !iniSameName(*t, l.nameAt, l.nameLen, key)) continue;
        out.append(*t, copied, l.start - copied);
        copied = l.next;
    }
    if (copied == 0) return false;
    out.append(*t, copied, std::wstring::npos);
    *t = std::move(out);
    return true;
}

}  // namespace w32ini
