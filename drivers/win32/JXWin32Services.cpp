// Platform services of the Windows driver: the local offset, the settings
// file, font families and file operations. Every name, path, key and value
// crosses into the system through the wide ("W") functions, so text outside
// the system code page keeps its spelling.
//
// Sections: text conversion · local offset · settings file · font families ·
// directory listing and file operations.
#include "drivers/win32/JXWin32Services.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <functional>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "drivers/win32/JXWin32Driver.h"
#include "drivers/win32/W32IniText.h"
#include "drivers/win32/W32Path.h"
#include "drivers/win32/W32Wide.h"
#include "foundation/Log.h"
#include "toolkit/panels/JXDate.h"

// ---- text conversion ----------------------------------------------------------------------
bool w32ToWide(const char* s, std::wstring* out, bool strict) {
    out->clear();
    if (!s || !*s) return s != nullptr || !strict;
    const DWORD flags = strict ? MB_ERR_INVALID_CHARS : 0;
    const int n = MultiByteToWideChar(CP_UTF8, flags, s, -1, nullptr, 0);
    if (n <= 0) return false;
    out->resize(size_t(n));
    if (MultiByteToWideChar(CP_UTF8, flags, s, -1, out->data(), n) != n) return false;
    out->resize(size_t(n - 1));
    return true;
}

namespace {
bool pathSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The process's current folder, empty when the system names none.
std::wstring currentFolder() {
    const DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0) return {};
    std::wstring cur(n, L'\0');
    const DWORD got = GetCurrentDirectoryW(n, cur.data());
    if (got == 0 || got >= n) return {};
    cur.resize(got);
    return cur;
}

// A relative path joined to the current folder (to its drive's or share's
// root when it starts with a separator); empty when it cannot be.
std::wstring joinedToCurrentFolder(const std::wstring& p) {
    const std::wstring cur = currentFolder();
    const size_t n = cur.size();
    if (n < 3) return {};
    if (!pathSeparator(p[0])) return cur + L"\\" + p;
    if (cur[1] == L':' && pathSeparator(cur[2])) return cur.substr(0, 2) + p;
    if (pathSeparator(cur[0]) && pathSeparator(cur[1]) && cur[2] != L'?' && cur[2] != L'.') {
        size_t server = 2;
        while (server < n && !pathSeparator(cur[server])) ++server;
        size_t share = server + 1;
        while (share < n && !pathSeparator(cur[share])) ++share;
        return cur.substr(0, share) + p;
    }
    return {};
}

// See w32FilePath: a wide path in the form the file functions are given.
std::wstring fileApiPath(std::wstring p, bool joined = false) {
    const size_t n = p.size();
    // The system's own forms ("\\?\", "\\.\") are taken as they are.
    if (n >= 4 && pathSeparator(p[0]) && pathSeparator(p[1]) && (p[2] == L'?' || p[2] == L'.') &&
        pathSeparator(p[3]))
        return p;
    std::wstring root;
    size_t at = 0;
    if (n >= 3 && ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z')) && p[1] == L':' &&
        pathSeparator(p[2])) {
        root = L"\\\\?\\" + p.substr(0, 2) + L"\\";
        at = 3;
    } else if (n >= 3 && pathSeparator(p[0]) && pathSeparator(p[1]) && !pathSeparator(p[2])) {
        // A share: its server and share names are the root.
        size_t server = 2;
        while (server < n && !pathSeparator(p[server])) ++server;
        size_t share = server + 1;
        while (share < n && !pathSeparator(p[share])) ++share;
        if (server + 1 >= share) return p;  // no share named: left to the system
        root = L"\\\\?\\UNC\\" + p.substr(2, server - 2) + L"\\" + p.substr(server + 1, share - server - 1);
        at = share;
    } else if (n == 0 || joined || (n >= 2 && p[1] == L':')) {
        return p;  // a drive's own current folder ("C:name") is left to the system
    } else {
        // Relative: joined to the current folder here, since the system's
        // own joining would cut the trailing dots and spaces of its names.
        std::wstring whole = joinedToCurrentFolder(p);
        return whole.empty() ? p : fileApiPath(std::move(whole), true);
    }
    std::vector<std::wstring> steps;
    while (at < n) {
        while (at < n && pathSeparator(p[at])) ++at;
        size_t end = at;
        while (end < n && !pathSeparator(p[end])) ++end;
        const std::wstring step = p.substr(at, end - at);
        if (step == L"..") {
            if (!steps.empty()) steps.pop_back();
        } else if (!step.empty() && step != L".") {
            steps.push_back(step);
        }
        at = end;
    }
    std::wstring out = std::move(root);
    for (size_t i = 0; i < steps.size(); ++i) {
        // A drive's root keeps its separator ("\\?\C:\"), a share's has none.
        if (i > 0 || out.back() != L'\\') out.push_back(L'\\');
        out.append(steps[i]);
    }
    return out;
}
}  // namespace

bool w32FilePath(const char* utf8, std::wstring* out) {
    std::wstring p;
    if (!w32ToWide(utf8, &p, true)) {
        out->clear();
        return false;
    }
    *out = fileApiPath(std::move(p));
    return true;
}

int32_t w32PathKind(const char* utf8) {
    std::wstring p;
    if (!w32FilePath(utf8, &p)) return 3;
    const DWORD attrs = GetFileAttributesW(p.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) {
        const DWORD err = GetLastError();
        return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? 0 : 3;
    }
    return attrs & FILE_ATTRIBUTE_DIRECTORY ? 2 : 1;
}

std::string w32ToUtf8(const wchar_t* s, int32_t n) {
    if (!s || n == 0) return {};
    const int len = WideCharToMultiByte(CP_UTF8, 0, s, n, nullptr, 0, nullptr, nullptr);
    if (len <= 0) return {};
    std::string r(size_t(len), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s, n, r.data(), len, nullptr, nullptr);
    if (n < 0 && !r.empty()) r.pop_back();  // the terminator it counted
    return r;
}

int32_t w32CopyUtf8(const std::string& s, char* out, int32_t cap) {
    if (!out || cap < 1) return 0;
    size_t n = s.size() < size_t(cap - 1) ? s.size() : size_t(cap - 1);
    // Never end inside a character: back off over continuation bytes.
    if (n < s.size())
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    std::memcpy(out, s.data(), n);
    out[n] = 0;
    return int32_t(n);
}

int32_t w32PutStr(char* dst, int32_t at, const char* s) {
    const size_t n = std::strlen(s);
    std::memcpy(dst + at, s, n + 1);
    return at + int32_t(n);
}

// ---- local offset ---------------------------------------------------------------------------
int32_t w32LocalOffsetOf(const SYSTEMTIME* utc, const SYSTEMTIME* local) {
    Ref<JXDate> u = JXDate::make(utc->wYear, utc->wMonth, utc->wDay);
    Ref<JXDate> l = JXDate::make(local->wYear, local->wMonth, local->wDay);
    return (local->wHour * 60 + local->wMinute) - (utc->wHour * 60 + utc->wMinute) +
           (l->dayNumber() - u->dayNumber()) * 1440;
}

int32_t JXWin32Driver::localOffsetMinutes() {
    SYSTEMTIME utc, local;
    GetSystemTime(&utc);
    GetLocalTime(&local);
    return w32LocalOffsetOf(&utc, &local);
}

// ---- settings file ------------------------------------------------------------------------------
namespace {
char gW32SetPath[1024] = {};
std::wstring gW32SetPathW;
bool gW32SetTried = false;
char gW32NoValue[2] = {};

bool isAbsolute(const std::wstring& p) {
    return (p.size() >= 3 && p[1] == L':' && (p[2] == L'\\' || p[2] == L'/')) ||
           (p.size() >= 2 && p[0] == L'\\' && p[1] == L'\\');
}

// The roaming application-data folder of the user's profile, empty when the
// system names none.
std::wstring profileAppData() {
    static const GUID roamingAppData = {
        0x3EB685DB, 0x65F9, 0x4CF6, {0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D}};
    using KnownFn = HRESULT(WINAPI*)(const GUID&, DWORD, HANDLE, PWSTR*);
    using FreeFn = void(WINAPI*)(void*);
    auto known = w32SystemFn<KnownFn>("shell32.dll", "SHGetKnownFolderPath");
    auto release = w32SystemFn<FreeFn>("ole32.dll", "CoTaskMemFree");
    if (!known) return {};
    PWSTR p = nullptr;
    std::wstring r;
    if (SUCCEEDED(known(roamingAppData, 0, nullptr, &p)) && p) r = p;
    if (p && release) release(p);
    return isAbsolute(r) ? r : std::wstring();
}

// APPDATA when it names an absolute folder, else the profile's folder; never
// the current directory, where a planted file would feed the application.
void buildSettingsPath() {
    gW32SetTried = true;
    gW32SetPathW.clear();
    gW32SetPath[0] = 0;
    std::wstring base;
    wchar_t env[1024];
    const DWORD n = GetEnvironmentVariableW(L"APPDATA", env, 1024);
    if (n > 0 && n < 1024) base.assign(env, n);
    if (!isAbsolute(base)) base = profileAppData();
    if (base.empty()) return;
    while (!base.empty() && (base.back() == L'\\' || base.back() == L'/')) base.pop_back();
    std::wstring dir = base + L"\\Jaxtor";
    CreateDirectoryW(fileApiPath(dir).c_str(), nullptr);  // an existing folder is fine
    std::wstring file = dir + L"\\Jaxtor.ini";
    const std::string utf8 = w32ToUtf8(file.c_str(), -1);
    if (utf8.size() >= sizeof gW32SetPath) return;
    gW32SetPathW = fileApiPath(file);
    std::memcpy(gW32SetPath, utf8.c_str(), utf8.size() + 1);
}

const std::wstring& settingsFileW() {
    if (!gW32SetTried) buildSettingsPath();
    return gW32SetPathW;
}

bool hasLineBreak(const std::wstring& s) { return s.find_first_of(L"\r\n") != std::wstring::npos; }
bool edgeSpace(const std::wstring& s) {
    return !s.empty() && (iswspace(s.front()) || iswspace(s.back()));
}

// A section the file can hold: a line break or a bracket would end the
// header early, and spaces at its ends are dropped when the file is read.
// The shared domain is the section "Shared", as the file has always held
// it; a domain of that name (in any letter case, which the file's readers
// take for the same) gets a section of its own, ".Shared", so it never
// reads or writes the shared domain's keys. No domain starts with a dot
// (the store refuses such names), so no other domain meets it there.
constexpr wchar_t kSharedSection[] = L"Shared";

bool sectionOf(const char* domain, std::wstring* out) {
    if (!domain || !*domain) {
        *out = kSharedSection;
        return true;
    }
    if (!w32ToWide(domain, out, true)) return false;
    if (hasLineBreak(*out) || out->find_first_of(L"[]") != std::wstring::npos || edgeSpace(*out) ||
        (*out)[0] == L'.')
        return false;
    if (w32ini::iniCaseBlindSame(*out, 0, out->size(), kSharedSection)) out->insert(0, 1, L'.');
    return true;
}

// A key the file can hold: "=" would end it early (turning the rest into the
// value of a shorter key), a leading "[" or ";" would make it a section header
// or a comment, and spaces at its ends make it collide with another key.
bool keyOf(const char* key, std::wstring* out) {
    if (!key || !*key || !w32ToWide(key, out, true)) return false;
    return !hasLineBreak(*out) && out->find_first_of(L"=[]") == std::wstring::npos && (*out)[0] != L';' &&
           !edgeSpace(*out);
}

// Values the profile functions would not hand back as written: a line break
// ends the value (its rest becomes keys or sections of its own), white space
// at either end is dropped (with the vertical tab, the form feed, the DOS end
// of file ^Z and the other control characters, and the Unicode spaces), and
// quotes around it are taken off. Such a value is stored escaped behind
// U+FDD0, a noncharacter no application text holds ("\\" for a backslash,
// "\n", "\r", "\t", "\s" for a space, "\q" and "\a" for the two quotes, "\u"
// and four hex digits for every other character that could be dropped), so
// the stored text neither starts nor ends with one: every other value, and
// every value an earlier version wrote, is stored and read as it is.
constexpr wchar_t kEscaped = 0xFDD0;

// What reading the file may take for white space at a value's ends: more
// than any reader drops is harmless, it is only escaped.
bool droppable(wchar_t c) {
    if (c <= 0x20 || c == 0x7F || c == 0x85 || c == 0xA0 || c == 0x1680 || c == 0x180E || c == 0x2028 ||
        c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF)
        return true;
    return (c >= 0x2000 && c <= 0x200B) || iswspace(c);
}

bool needsEscape(const std::wstring& v) {
    if (v.empty()) return false;
    if (v[0] == kEscaped || hasLineBreak(v) || droppable(v.front()) || droppable(v.back())) return true;
    const wchar_t a = v.front(), b = v.back();
    return v.size() >= 2 && (a == L'"' || a == L'\'') && (b == L'"' || b == L'\'');
}

// Each escaped character and the letter that follows the backslash for it.
constexpr struct {
    wchar_t c, code;
} kEscapes[] = {{L'\\', L'\\'}, {L'\n', L'n'}, {L'\r', L'r'}, {L'\t', L't'},
                {L' ', L's'},    {L'"', L'q'},  {L'\'', L'a'}};

constexpr wchar_t kUnitCode = L'u';
constexpr wchar_t kHex[] = L"0123456789ABCDEF";

std::wstring escapeValue(const std::wstring& v) {
    if (!needsEscape(v)) return v;
    std::wstring out(1, kEscaped);
    for (wchar_t c : v) {
        const auto* e = std::find_if(std::begin(kEscapes), std::end(kEscapes), [c](const auto& x) { return x.c == c; });
        if (e != std::end(kEscapes)) out += {L'\\', e->code};
        else if (droppable(c)) out += {L'\\', kUnitCode, kHex[(c >> 12) & 15], kHex[(c >> 8) & 15], kHex[(c >> 4) & 15], kHex[c & 15]};
        else out += c;
    }
    return out;
}

// The unit of "\uXXXX" whose digits start at v[i], or -1.
int32_t unitAt(const std::wstring& v, size_t i) {
    if (i + 4 > v.size()) return -1;
    int32_t unit = 0;
    for (size_t k = i; k < i + 4; ++k) {
        const wchar_t* d = std::wcschr(kHex, std::towupper(v[k]));
        if (!d || !*d) return -1;
        unit = unit * 16 + int32_t(d - kHex);
    }
    return unit;
}

std::wstring unescapeValue(const std::wstring& v) {
    if (v.empty() || v[0] != kEscaped) return v;
    std::wstring out;
    for (size_t i = 1; i < v.size(); ++i) {
        if (v[i] != L'\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        const wchar_t code = v[++i];
        if (code == kUnitCode) {
            const int32_t unit = unitAt(v, i + 1);
            if (unit >= 0) {
                out += wchar_t(unit);
                i += 4;
                continue;
            }
        }
        const auto* e = std::find_if(std::begin(kEscapes), std::end(kEscapes), [code](const auto& x) { return x.code == code; });
        out += e == std::end(kEscapes) ? code : e->c;  // an unknown letter stands for itself
    }
    return out;
}

// Writers of the settings file, in this process or others, take turns
// through a lock on "Jaxtor.ini.lock" beside it: each reads, changes and
// writes the file while it holds the lock (its byte 0), so no save is lost to
// another's. A writer first takes byte 1, the place in the queue, and lets it
// go once it holds the lock: a writer saving in a loop, which lets go of the
// lock only for the moment between two saves, then waits behind the one that
// waited first instead of taking the lock again at once. The change is made
// to the file as it is once the lock is held. A holder that does not let go (a stopped process, one in a debugger) is waited for a bounded
// time, then the change is refused. Without a lock file (a folder that cannot
// hold one) the change goes ahead.
constexpr ULONGLONG kTurnWaitMs = 2000;

class SettingsTurn {
public:
    explicit SettingsTurn(const std::wstring& file) {
        lock_ = CreateFileW((file + L".lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (lock_ != INVALID_HANDLE_VALUE) {
            const ULONGLONG until = GetTickCount64() + kTurnWaitMs;
            const Got queue = take(kQueueByte, until);
            if (queue == Got::Refused) return;
            const Got turn = take(kTurnByte, until);
            if (queue == Got::Yes) release(kQueueByte);
            if (turn == Got::Refused) return;
            locked_ = turn == Got::Yes;
        }
        held_ = true;
    }
    ~SettingsTurn() {
        if (locked_) release(kTurnByte);
        if (lock_ != INVALID_HANDLE_VALUE) CloseHandle(lock_);
    }
    SettingsTurn(const SettingsTurn&) = delete;
    SettingsTurn& operator=(const SettingsTurn&) = delete;

    // Whether the change may be made.
    bool held() const { return held_; }

private:
    static constexpr DWORD kTurnByte = 0, kQueueByte = 1;
    enum class Got { Yes, NoLocking, Refused };

    // Takes one byte of the lock file, asking every millisecond until the
    // deadline; NoLocking where the system has no such locks (go ahead).
    Got take(DWORD byte, ULONGLONG until) {
        for (;;) {
            OVERLAPPED at = {};
            at.Offset = byte;
            if (LockFileEx(lock_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return Got::Yes;
            if (GetLastError() != ERROR_LOCK_VIOLATION) return Got::NoLocking;
            if (GetTickCount64() >= until) return Got::Refused;
            Sleep(1);
        }
    }
    void release(DWORD byte) {
        OVERLAPPED at = {};
        at.Offset = byte;
        UnlockFileEx(lock_, 0, 1, 0, &at);
    }

    HANDLE lock_ = INVALID_HANDLE_VALUE;
    bool locked_ = false;
    bool held_ = false;
};

// ---- changes to the settings file ----
// The system's profile functions rewrite the file in place: a change that
// does not fit on the disk cuts it there, losing the keys after the cut, and
// is still answered as a success. So a change is made here to the file's
// text, which is written whole to a new file beside it ("Jaxtor.ini.tmp-
// <pid>-<n>"), put on the disk, read back through the profile functions,
// and only then put in the file's place; any failure removes the new file
// and leaves the old one as it was. The text is changed line by line as it
// is read, and every other line keeps its bytes.

// The file a path names once every link on the way is followed (a symbolic
// link, one made by another system under Wine): a file written beside it and
// renamed over it replaces the file, and a link keeps naming it, as when it
// was written in place. The path itself when it names nothing yet, or when
// the name the system gives names another file: Wine cuts the dots and
// spaces that end it, and "x" may be another file than "x.".
std::wstring linkedFile(const std::wstring& path) {
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE h = CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return path;
    std::wstring out(1024, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h, out.data(), DWORD(out.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n >= out.size()) {
        out.resize(n + 1);
        n = GetFinalPathNameByHandleW(h, out.data(), DWORD(out.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    BY_HANDLE_FILE_INFORMATION opened{}, named{};
    const bool known = GetFileInformationByHandle(h, &opened);
    CloseHandle(h);
    if (n == 0 || n >= out.size() || !known) return path;
    out.resize(n);
    h = CreateFileW(out.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return path;
    const bool same = GetFileInformationByHandle(h, &named) &&
                      named.dwVolumeSerialNumber == opened.dwVolumeSerialNumber &&
                      named.nFileIndexHigh == opened.nFileIndexHigh && named.nFileIndexLow == opened.nFileIndexLow;
    CloseHandle(h);
    return same ? out : path;
}

using namespace w32ini;

// ---- the file's text ----
// How the file's text is kept on disk. A rewrite keeps the form: UTF-16
// after its byte-order mark (a big-endian file is written little-endian),
// UTF-8 after its mark, UTF-8 without one (as editors save text, and a file
// of ASCII alone: its bytes stay as they were, and a value beyond ASCII is
// written as UTF-8, which is how such a file is then read), and the system
// code page for a file in it while every character fits there (a value
// that does not turns the file into UTF-16, which holds any text). A new or
// empty file is written as UTF-16.
enum class IniForm { Utf16, Utf8Marked, Utf8, CodePage };

struct IniFile {
    std::wstring text;
    IniForm form = IniForm::Utf16;
    bool exists = false;
    // Bytes the text cannot stand for (not valid in the form it was read
    // in): read as the profile functions read them, but never written back.
    bool lossy = false;
    DWORD attrs = INVALID_FILE_ATTRIBUTES;
    BY_HANDLE_FILE_INFORMATION id{};  // the version of the file read
};

bool iniDecode(const std::string& bytes, IniFile* out) {
    out->text.clear();
    const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    if (n >= 2 && ((u[0] == 0xFF && u[1] == 0xFE) || (u[0] == 0xFE && u[1] == 0xFF))) {
        const bool swap = u[0] == 0xFE;
        out->form = IniForm::Utf16;
        out->lossy = n % 2 != 0;
        for (size_t i = 2; i + 1 < n; i += 2)
            out->text.push_back(wchar_t(swap ? u[i] << 8 | u[i + 1] : u[i + 1] << 8 | u[i]));
        return true;
    }
    const bool marked = n >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF;
    const char* from = bytes.data() + (marked ? 3 : 0);
    const int len = int(n - (marked ? 3 : 0));
    const auto valid = [&](UINT page) { return MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, from, len, nullptr, 0) > 0; };
    const bool beyondAscii = std::any_of(from, from + len, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    const bool utf8 = beyondAscii && valid(CP_UTF8);
    if (len == 0) {
        out->form = marked ? IniForm::Utf8Marked : IniForm::Utf16;
        return true;
    }
    out->form = marked ? IniForm::Utf8Marked : utf8 || !beyondAscii ? IniForm::Utf8 : IniForm::CodePage;
    const UINT page = marked || utf8 ? CP_UTF8 : CP_ACP;
    out->lossy = beyondAscii && !utf8 && !valid(page);
    const int units = MultiByteToWideChar(page, 0, from, len, nullptr, 0);
    if (units <= 0) return false;
    out->text.resize(size_t(units));
    return MultiByteToWideChar(page, 0, from, len, out->text.data(), units) == units;
}

std::string iniEncode(const std::wstring& text, IniForm form) {
    if (form == IniForm::CodePage && !text.empty()) {
        // Only when every character has its own byte there: no stand-in
        // ("?"), no look-alike.
        BOOL lost = FALSE;
        const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), int(text.size()), nullptr, 0,
                                          nullptr, &lost);
        std::string out(size_t(n > 0 ? n : 0), '\0');
        if (n > 0 && !lost &&
            WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), int(text.size()), out.data(), n, nullptr,
                                &lost) == n &&
            !lost) {
            std::wstring back(text.size(), L'\0');
            const int m = MultiByteToWideChar(CP_ACP, 0, out.data(), n, back.data(), int(back.size()));
            // Bytes that also read as UTF-8 would be read so next time.
            const bool readAsUtf8 =
                std::any_of(out.begin(), out.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) &&
                MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, out.data(), n, nullptr, 0) > 0;
            if (m == int(text.size()) && back == text && !readAsUtf8) return out;
        }
    }
    if (form == IniForm::Utf8 || form == IniForm::Utf8Marked) {
        std::string out = form == IniForm::Utf8Marked ? "\xEF\xBB\xBF" : "";
        if (text.empty()) return out;
        const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
        const size_t at = out.size();
        out.resize(at + size_t(n > 0 ? n : 0));
        if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data() + at, n, nullptr, nullptr);
        return out;
    }
    std::string out("\xFF\xFE", 2);
    out.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return out;
}

// Files larger than this are not rewritten; reads take up to the second.
constexpr LONGLONG kSettingsFileLimit = 64ll << 20;
constexpr LONGLONG kSettingsReadLimit = 1ll << 30;

// The file open as f, whose identity is info.
bool iniReadFrom(HANDLE f, const BY_HANDLE_FILE_INFORMATION& info, LONGLONG limit, IniFile* out) {
    const LONGLONG size = LONGLONG(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    if (size > limit) return false;
    std::string bytes(size_t(size), '\0');
    for (size_t at = 0; at < bytes.size();) {
        DWORD got = 0;
        if (!ReadFile(f, bytes.data() + at, DWORD(bytes.size() - at), &got, nullptr) || got == 0) return false;
        at += got;
    }
    out->exists = true;
    out->id = info;
    return iniDecode(bytes, out);
}

HANDLE iniOpen(const std::wstring& file) {
    return CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The file's text as it is now (empty, and not existing, when there is no
// file yet), with its attributes. False when it cannot be read.
bool loadIni(const std::wstring& file, LONGLONG limit, IniFile* out) {
    *out = IniFile{};
    HANDLE f = iniOpen(file);
    if (f == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(f, &info) && iniReadFrom(f, info, limit, out);
    CloseHandle(f);
    if (ok) out->attrs = GetFileAttributesW(file.c_str());
    return ok;
}

// ---- reads ----
// Reads serve the keys of one version of the file from one reading: the
// version is told by the file's identity (volume, file index, size, last
// write). A save here or by another process replaces the file (a new
// index); an edit in place changes its size or its time, except one made
// within the tick of a coarse file clock (two seconds on FAT) of the write
// before. So a version is served again only when it was read at least that
// long after its last write: any later edit then gets a later time. A file
// written just now is read again at every read.
constexpr LONGLONG kCoarseClock = 2 * 10000000ll;  // in the file times' 100 ns

LONGLONG fileTime(const FILETIME& t) { return LONGLONG(t.dwHighDateTime) << 32 | t.dwLowDateTime; }
bool sameVersion(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow && a.nFileSizeHigh == b.nFileSizeHigh &&
           a.nFileSizeLow == b.nFileSizeLow && CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime) == 0;
}

struct ReadCache {
    std::wstring path;
    IniFile file;
    bool settled = false;  // read long enough after its last write to be served again
    // Section, a line feed, key -> the line it is read from, for the first
    // section of each name and the first line of each key in it.
    std::unordered_map<std::wstring, IniLine> at;
};
SRWLOCK gReadLock = SRWLOCK_INIT;
ReadCache* gRead = nullptr;

void indexIni(ReadCache* c) {
    c->at.clear();
    std::unordered_set<std::wstring> sections;
    const std::wstring& t = c->file.text;
    std::wstring section;
    bool first = false;
    for (const IniLine& l : iniLines(t)) {
        if (l.header) {
            section = t.substr(l.nameAt, l.nameLen);
            first = sections.insert(section).second;
            continue;
        }
        if (first && !l.blank) c->at.emplace(section + L'\n' + t.substr(l.nameAt, l.nameLen), l);
    }
}

// The stored text of the key, or false when the file holds none.
bool storedValue(const std::wstring& file, const std::wstring& section, const std::wstring& key, std::wstring* out) {
    HANDLE f = iniOpen(file);
    if (f == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(f, &info);
    AcquireSRWLockExclusive(&gReadLock);
    if (!gRead) gRead = new ReadCache;  // kept for the life of the process
    bool ok = known;
    if (ok && !(gRead->settled && gRead->path == file && sameVersion(gRead->file.id, info))) {
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        gRead->path = file;
        gRead->settled = false;
        ok = iniReadFrom(f, info, kSettingsReadLimit, &gRead->file);
        if (ok) indexIni(gRead);
        else gRead->file = IniFile{};
        gRead->settled = ok && fileTime(now) - fileTime(info.ftLastWriteTime) > kCoarseClock;
    }
    if (ok) {
        const auto it = gRead->at.find(section + L'\n' + key);
        ok = it != gRead->at.end() && it->second.hasValue;
        if (ok) *out = iniValueText(gRead->file.text, it->second);
    }
    ReleaseSRWLockExclusive(&gReadLock);
    CloseHandle(f);
    return ok;
}

bool writeWhole(HANDLE f, const char* p, size_t n) {
    while (n > 0) {
        DWORD wrote = 0;
        const DWORD chunk = DWORD(std::min<size_t>(n, 1u << 20));
        if (!WriteFile(f, p, chunk, &wrote, nullptr)) return false;
        if (wrote == 0) {
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
        p += wrote;
        n -= wrote;
    }
    return true;
}

// Renames from onto to; a reader of to in another process (the profile
// functions open the file without letting it be replaced) is waited for a
// short, bounded time.
bool replaceWith(const std::wstring& from, const std::wstring& to) {
    const ULONGLONG until = GetTickCount64() + 1000;
    for (;;) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        const DWORD err = GetLastError();
        if ((err != ERROR_SHARING_VIOLATION && err != ERROR_ACCESS_DENIED) || GetTickCount64() >= until) return false;
        Sleep(5);
    }
}

// A writer killed during a save leaves its new file ("<file>.tmp-<pid>-<n>")
// behind; the next save removes those whose writer is gone. Nothing else is
// ever removed: a name must be exactly of that pattern (the numbers as
// written, no sign, no leading zero), a plain file (never read-only: the
// writer makes none), and its process id must name no running process, or
// one that started after the file was made (the id was given again). A file
// of a process that still runs, or one the system will not say about, stays.
bool tempOfWriter(const std::wstring& name, const std::wstring& fileName, DWORD* pid) {
    const std::wstring prefix = fileName + L".tmp-";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    size_t at = prefix.size();
    // A decimal number as the writer prints one, at most 10 digits.
    auto number = [&](unsigned long long* v) {
        const size_t from = at;
        *v = 0;
        while (at < name.size() && at - from < 10 && name[at] >= L'0' && name[at] <= L'9')
            *v = *v * 10 + (name[at++] - L'0');
        return at > from && (name[from] != L'0' || at - from == 1);
    };
    unsigned long long id = 0, n = 0;
    if (!number(&id) || id == 0 || id > 0xFFFFFFFFull || at >= name.size() || name[at++] != L'-') return false;
    if (!number(&n) || at != name.size()) return false;
    *pid = DWORD(id);
    return true;
}

bool writerGone(DWORD pid, const FILETIME& made) {
    HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
    if (!p) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
    bool gone = WaitForSingleObject(p, 0) == WAIT_OBJECT_0;
    FILETIME start, end, kernel, user;
    if (!gone && GetProcessTimes(p, &start, &end, &kernel, &user)) gone = CompareFileTime(&start, &made) > 0;
    CloseHandle(p);
    return gone;
}

void removeGoneWritersTemps(const std::wstring& file) {
    const size_t slash = file.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return;
    const std::wstring folder = file.substr(0, slash + 1), fileName = file.substr(slash + 1);
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((file + L".tmp-*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    std::vector<std::wstring> gone;
    constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY;
    do {
        // Its last write when that is later than its creation (a name made
        // again soon after one was removed may be given the old one's).
        const FILETIME made =
            CompareFileTime(&fd.ftLastWriteTime, &fd.ftCreationTime) > 0 ? fd.ftLastWriteTime : fd.ftCreationTime;
        DWORD pid = 0;
        if (!(fd.dwFileAttributes & kNotPlain) && tempOfWriter(fd.cFileName, fileName, &pid) && writerGone(pid, made))
            gone.push_back(folder + fd.cFileName);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    for (const std::wstring& g : gone) DeleteFileW(g.c_str());
}

// Writes bytes over the file at file in place, where a new file in its
// place would split it from its other hard links. Its old bytes are first
// kept whole in kept (the new file beside it, which a writer killed
// part-way leaves holding them) and put back should the write fail;
// *whole says the file is its old or its new self (kept may go).
bool rewriteInPlace(const std::wstring& file, const std::wstring& kept, const std::string& bytes, bool* whole) {
    *whole = true;
    HANDLE f = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    std::string old;
    bool ok = GetFileSizeEx(f, &size) && size.QuadPart <= kSettingsFileLimit;
    if (ok) old.resize(size_t(size.QuadPart));
    for (size_t at = 0; ok && at < old.size();) {
        DWORD got = 0;
        ok = ReadFile(f, old.data() + at, DWORD(old.size() - at), &got, nullptr) && got > 0;
        at += got;
    }
    HANDLE k = ok ? CreateFileW(kept.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr)
                  : INVALID_HANDLE_VALUE;
    ok = k != INVALID_HANDLE_VALUE && writeWhole(k, old.data(), old.size()) && FlushFileBuffers(k);
    if (k != INVALID_HANDLE_VALUE) CloseHandle(k);
    auto writeOver = [f](const std::string& b) {
        LARGE_INTEGER zero{};
        return SetFilePointerEx(f, zero, nullptr, FILE_BEGIN) && writeWhole(f, b.data(), b.size()) &&
               SetEndOfFile(f) && FlushFileBuffers(f);
    };
    const bool written = ok && writeOver(bytes);
    if (ok && !written) {
        const DWORD err = GetLastError();
        *whole = writeOver(old);
        SetLastError(err);
    }
    CloseHandle(f);
    return written;
}

// Writes bytes as the settings file's new contents beside it, checks them
// with readsBack, and puts them in the file's place. False, with the old file
// untouched and nothing left beside it, on any failure.
bool replaceSettingsFile(const std::wstring& path, const std::string& bytes, DWORD attrs,
                         const std::function<bool(const std::wstring&)>& readsBack) {
    // A file its owner made read-only is left as it is, as the profile
    // functions leave it: the write answers false.
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    const std::wstring file = linkedFile(path);
    removeGoneWritersTemps(file);
    static unsigned counter;
    std::wstring tmp;
    HANDLE f = INVALID_HANDLE_VALUE;
    for (int tries = 0; tries < 100 && f == INVALID_HANDLE_VALUE; ++tries) {
        tmp = file + L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++);
        f = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return false;
    }
    if (f == INVALID_HANDLE_VALUE) return false;
    bool ok = writeWhole(f, bytes.data(), bytes.size()) && FlushFileBuffers(f);
    DWORD err = ok ? 0 : GetLastError();
    CloseHandle(f);
    if (ok) {
        ok = readsBack(tmp);
        if (!ok) err = ERROR_WRITE_FAULT;
    }
    // The file keeps the attributes a user gave it (hidden); a read-only one
    // is not replaced, as it was not written before.
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (ok && attrs != INVALID_FILE_ATTRIBUTES && (attrs & kKept)) SetFileAttributesW(tmp.c_str(), attrs & kKept);
    // A file with other hard links is written in place: a new file in its
    // place would leave the other names with the old settings.
    BY_HANDLE_FILE_INFORMATION info{};
    HANDLE h = ok ? iniOpen(file) : INVALID_HANDLE_VALUE;
    const bool linked = h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info) && info.nNumberOfLinks > 1;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (ok && linked) {
        SetFileAttributesW(tmp.c_str(), FILE_ATTRIBUTE_NORMAL);
        bool whole = true;
        if (!rewriteInPlace(file, tmp, bytes, &whole)) ok = false, err = GetLastError();
        if (whole) DeleteFileW(tmp.c_str());  // else it holds the old settings
        SetLastError(err);
        return ok;
    }
    if (ok && !replaceWith(tmp, file)) ok = false, err = GetLastError();
    if (!ok) {
        SetFileAttributesW(tmp.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(tmp.c_str());
        SetLastError(err);
        return false;
    }
    return true;
}
}  // namespace

std::wstring w32SettingEscape(const std::wstring& v) { return escapeValue(v); }
std::wstring w32SettingUnescape(const std::wstring& v) { return unescapeValue(v); }

const char* w32SettingsFile() {
    settingsFileW();
    return gW32SetPath;
}

void w32SettingsForget() {
    gW32SetTried = false;
    gW32SetPathW.clear();
    gW32SetPath[0] = 0;
}

const char* w32NoValue() {
    gW32NoValue[0] = 1;
    gW32NoValue[1] = 0;
    return gW32NoValue;
}

bool JXWin32Driver::settingGet(const char* domain, const char* key, char* out, int32_t cap) {
    if (!out || cap <= 0) return false;
    out[0] = 0;
    std::wstring section, k, value;
    const std::wstring& file = settingsFileW();
    if (file.empty() || !sectionOf(domain, &section) || !keyOf(key, &k)) return false;
    w32NoValue();
    if (!storedValue(file, section, k, &value)) return false;
    w32CopyUtf8(w32ToUtf8(unescapeValue(value).c_str(), -1), out, cap);
    return true;
}

namespace {
// The file as a change may be made to it: read whole with the lock held,
// never one whose bytes its text cannot stand for (they would be written
// back changed).
bool loadForChange(const std::wstring& file, IniFile* ini) {
    if (!loadIni(file, kSettingsFileLimit, ini)) return false;
    if (!ini->lossy) return true;
    Log::warning("Settings: %s holds bytes that are not text in its encoding; it is left as it is",
                 w32ToUtf8(file.c_str(), -1).c_str());
    return false;
}

// What a written file holds for the key, read as every read does.
bool readsBackAs(const std::wstring& written, const std::wstring& section, const std::wstring& key,
                 const std::wstring* stored) {
    IniFile back;
    std::wstring got;
    if (!loadIni(written, kSettingsFileLimit, &back) || back.lossy) return false;
    const bool found = iniValue(back.text, iniLines(back.text), section, key, &got);
    return stored ? found && got == *stored : !found;
}
}  // namespace

bool JXWin32Driver::settingSet(const char* domain, const char* key, const char* value) {
    std::wstring section, k, v;
    const std::wstring& file = settingsFileW();
    if (file.empty() || !sectionOf(domain, &section) || !keyOf(key, &k)) return false;
    if (!w32ToWide(value ? value : "", &v, true)) return false;
    SettingsTurn turn(file);
    IniFile ini;
    if (!turn.held() || !loadForChange(file, &ini)) return false;
    if (iniCaseTwin(ini.text, iniLines(ini.text), section, k)) {
        Log::warning("Settings: \"%s\" in \"%s\" refused: the settings file holds a name that differs from it "
                     "only in letter case, which programs reading the file take for the same",
                     key, w32ToUtf8(section.c_str(), -1).c_str());
        return false;
    }
    const std::wstring stored = escapeValue(v);
    iniSet(&ini.text, section, k, stored);
    return replaceSettingsFile(file, iniEncode(ini.text, ini.form), ini.attrs, [&](const std::wstring& written) {
        return readsBackAs(written, section, k, &stored);
    });
}

// A file may hold a key twice (edited by hand, or its section twice): every
// entry goes, or the next one would be read in its place, by this run or the
// next. A key that is not there needs no change.
bool JXWin32Driver::settingRemove(const char* domain, const char* key) {
    std::wstring section, k;
    const std::wstring& file = settingsFileW();
    if (file.empty() || !sectionOf(domain, &section) || !keyOf(key, &k)) return false;
    SettingsTurn turn(file);
    IniFile ini;
    if (!turn.held() || !loadForChange(file, &ini)) return false;
    if (!iniRemove(&ini.text, section, k)) return true;
    return replaceSettingsFile(file, iniEncode(ini.text, ini.form), ini.attrs, [&](const std::wstring& written) {
        return readsBackAs(written, section, k, nullptr);
    });
}

// ---- font families ------------------------------------------------------------------------------------
namespace {
const char* const kFamilies[12] = {"Arial",  "Times New Roman", "Courier New",   "Verdana",
                                   "Georgia", "Tahoma",         "Trebuchet MS",  "Comic Sans MS",
                                   "Impact", "Consolas",        "Palatino Linotype", "Segoe UI"};
const char* w32Family(int32_t i) { return i >= 0 && i <= 10 ? kFamilies[i] : kFamilies[11]; }
}  // namespace

int32_t JXWin32Driver::fontFamilyCount() { return 12; }

int32_t JXWin32Driver::fontFamilyName(int32_t idx, char* out, int32_t cap) {
    if (idx < 0 || idx > 11) return -1;
    if (!out || cap < 1) return 0;
    const char* name = w32Family(idx);
    int32_t n = int32_t(std::strlen(name));
    if (n > cap - 1) n = cap - 1;
    std::memcpy(out, name, size_t(n));
    out[n] = 0;
    return n;
}

// ---- directory listing and file operations -------------------------------------------------------------
// Lines of "d" or "f", a tab, the size, a tab, the name and a line feed. The
// last 300 bytes of out are kept in reserve, and a line that would not fit
// whole is left out with its entry: a line is never cut.
int32_t JXWin32Driver::listDir(const char* path, char* out, int32_t outCap) {
    if (!out || outCap < 1) return -1;
    out[0] = 0;
    std::wstring dir;
    if (!path || !w32FilePath(path, &dir)) return -1;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((dir + (!dir.empty() && dir.back() == L'\\' ? L"*" : L"\\*")).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return -1;
    int32_t at = 0, count = 0;
    do {
        if (std::wcscmp(fd.cFileName, L".") == 0 || std::wcscmp(fd.cFileName, L"..") == 0) continue;
        // The format has no escape: a name holding a tab or a line break
        // (one made by another system, seen through Wine) would read as
        // another entry, or break its own.
        if (std::wcspbrk(fd.cFileName, L"\t\n\r")) continue;
        if (at >= outCap - 300) continue;
        const bool isDir = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // Both halves of the size: files of 4 GiB and more are common.
        const uint64_t size = isDir ? 0 : uint64_t(fd.nFileSizeHigh) << 32 | fd.nFileSizeLow;
        const std::string line =
            std::string(isDir ? "d" : "f") + "\t" + std::to_string(size) + "\t" + w32ToUtf8(fd.cFileName, -1) + "\n";
        if (at + int32_t(line.size()) + 1 > outCap) continue;
        std::memcpy(out + at, line.data(), line.size());
        at += int32_t(line.size());
        ++count;
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    out[at] = 0;
    return count;
}

namespace {
// A failed file operation leaves errno saying why, as on the other systems,
// so the file panel can tell the user.
int32_t w32FileFailed() {
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: errno = EACCES; break;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: errno = EEXIST; break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
        case ERROR_NOT_SAME_DEVICE: errno = EXDEV; break;
        case ERROR_WRITE_PROTECT: errno = EROFS; break;
        case ERROR_DIRECTORY: errno = EISDIR; break;
        default: errno = EIO; break;
    }
    return 0;
}
}  // namespace

int32_t JXWin32Driver::fileDelete(const char* path) {
    std::wstring p;
    if (!path || !w32FilePath(path, &p)) {
        errno = EINVAL;
        return 0;
    }
    return DeleteFileW(p.c_str()) ? 1 : w32FileFailed();
}

namespace {
// A new name beside target for a copy on its way there: "<prefix><pid>-<n>"
// (".jxcopy-", ".jxmove-"). It does not repeat the target's name, so it fits
// wherever that name fits.
std::wstring besideName(const std::wstring& target, const wchar_t* prefix) {
    static unsigned counter;
    const size_t slash = target.find_last_of(L"\\/");
    const std::wstring dir = slash == std::wstring::npos ? std::wstring() : target.substr(0, slash + 1);
    return dir + prefix + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++);
}

// Removes a file this process made, read-only or not, keeping the last error.
void removeOwnFile(const std::wstring& p) {
    const DWORD err = GetLastError();
    SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(p.c_str());
    SetLastError(err);
}

// Puts a file's bytes on the disk (a read-only one too).
bool flushFile(const std::wstring& p) {
    const DWORD attrs = GetFileAttributesW(p.c_str());
    const bool readOnly = attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY);
    if (readOnly) SetFileAttributesW(p.c_str(), attrs & ~DWORD(FILE_ATTRIBUTE_READONLY));
    HANDLE h = CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = h != INVALID_HANDLE_VALUE && FlushFileBuffers(h);
    const DWORD err = ok ? 0 : GetLastError();
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (readOnly) SetFileAttributesW(p.c_str(), attrs);
    if (!ok) SetLastError(err);
    return ok;
}

// Copies the file from into a new file beside target, whole and on the disk;
// its name goes to *tmp. The system's copy leaves what it wrote when the disk
// fills, so a failure removes it: nothing is left, and the last error says why.
bool copyBeside(const std::wstring& from, const std::wstring& target, const wchar_t* prefix, std::wstring* tmp) {
    for (int tries = 0;; ++tries) {
        *tmp = besideName(target, prefix);
        if (CopyFileW(from.c_str(), tmp->c_str(), TRUE)) break;
        const DWORD err = GetLastError();
        if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS) {
            if (tries < 100) continue;  // another's file of that name: never touched
            return false;
        }
        removeOwnFile(*tmp);
        return false;
    }
    if (flushFile(*tmp)) return true;
    removeOwnFile(*tmp);
    return false;
}

bool isFolder(DWORD attrs) {
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attrs & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Whether a and b name one file (a change of case, a second name: a hard
// link, or the file seen through another drive letter or share). The full
// identity where the system gives it: the short one leaves out part of the
// file's number, and under Wine it says 0 for every volume's number.
bool sameFile(const std::wstring& a, const std::wstring& b) {
    FILE_ID_INFO ia{}, ib{};
    auto info = [](const std::wstring& p, FILE_ID_INFO* out) {
        HANDLE h = CreateFileW(p.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        bool ok = GetFileInformationByHandleEx(h, FileIdInfo, out, sizeof *out) != 0;
        BY_HANDLE_FILE_INFORMATION bi;
        if (!ok && GetFileInformationByHandle(h, &bi)) {  // before Windows 8
            ok = true;
            out->VolumeSerialNumber = bi.dwVolumeSerialNumber;
            memcpy(out->FileId.Identifier, &bi.nFileIndexLow, sizeof bi.nFileIndexLow);
            memcpy(out->FileId.Identifier + 4, &bi.nFileIndexHigh, sizeof bi.nFileIndexHigh);
        }
        CloseHandle(h);
        return ok;
    };
    return info(a, &ia) && info(b, &ib) && ia.VolumeSerialNumber == ib.VolumeSerialNumber &&
           memcmp(ia.FileId.Identifier, ib.FileId.Identifier, sizeof ia.FileId.Identifier) == 0;
}

// Whether the file can be deleted (it is not read-only, not a running
// program): asked of the system by marking it for deletion and taking the
// mark back at once, so the file stays.
bool deletable(const std::wstring& p) {
    HANDLE h = CreateFileW(p.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    FILE_DISPOSITION_INFO mark{TRUE};
    const bool ok = SetFileInformationByHandle(h, FileDispositionInfo, &mark, sizeof mark) != 0;
    const DWORD err = ok ? 0 : GetLastError();
    mark.DeleteFile = FALSE;
    if (ok) SetFileInformationByHandle(h, FileDispositionInfo, &mark, sizeof mark);
    CloseHandle(h);
    if (!ok) SetLastError(err);
    return ok;
}

// Renames the file from to a new name of ours beside it (on its own volume,
// so no room is needed); the name goes to *aside.
bool renameAside(const std::wstring& from, std::wstring* aside) {
    for (int tries = 0;; ++tries) {
        *aside = besideName(from, L".jxmove-");
        if (MoveFileExW(from.c_str(), aside->c_str(), MOVEFILE_WRITE_THROUGH)) return true;
        const DWORD err = GetLastError();
        if ((err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) || tries >= 100) return false;
    }
}

// The move of a file to another volume. MoveFileExW's own copy would put the
// copy in the target's place first and then, when the original cannot be
// deleted (in use, read-only), answer success with both files there and the
// old target gone. Here the copy waits beside the target while the original
// is renamed aside on its own volume, and takes the target's place only then
// (a rename on one volume). An original that cannot be renamed or deleted
// fails before the target is touched. A failure removes only the copy and
// renames the original back: no step of the undo needs room on a disk (a
// full one, or one whose room another took meanwhile), nor the original's
// name free (a delete only marks a file another holds open, its name stays).
int32_t moveAcrossVolumes(const std::wstring& s, const std::wstring& t) {
    const DWORD attrs = GetFileAttributesW(s.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) return w32FileFailed();
    if (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
        errno = EXDEV;  // folders and links are not copied across
        return 0;
    }
    const DWORD at = GetFileAttributesW(t.c_str());
    if (at != INVALID_FILE_ATTRIBUTES && (at & FILE_ATTRIBUTE_DIRECTORY) && !(at & FILE_ATTRIBUTE_REPARSE_POINT)) {
        errno = EISDIR;  // a folder is never replaced
        return 0;
    }
    std::wstring tmp, aside;
    if (!copyBeside(s, t, L".jxmove-", &tmp)) return w32FileFailed();
    if (!renameAside(s, &aside)) {
        removeOwnFile(tmp);
        return w32FileFailed();
    }
    if (deletable(aside) && MoveFileExW(tmp.c_str(), t.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // The move has happened. The original's bytes are at the target now;
        // one that goes only when a reader lets it go keeps our name till then.
        DeleteFileW(aside.c_str());
        return 1;
    }
    const DWORD err = GetLastError();
    MoveFileExW(aside.c_str(), s.c_str(), MOVEFILE_WRITE_THROUGH);
    removeOwnFile(tmp);
    SetLastError(err);
    return w32FileFailed();
}

// Whether the target's volume has the room to take the source's bytes in
// place of the target's.
bool roomInPlace(const std::wstring& s, const std::wstring& t) {
    WIN32_FILE_ATTRIBUTE_DATA a, b;
    if (!GetFileAttributesExW(s.c_str(), GetFileExInfoStandard, &a) ||
        !GetFileAttributesExW(t.c_str(), GetFileExInfoStandard, &b))
        return false;
    const uint64_t need = uint64_t(a.nFileSizeHigh) << 32 | a.nFileSizeLow;
    const uint64_t old = uint64_t(b.nFileSizeHigh) << 32 | b.nFileSizeLow;
    const size_t slash = t.find_last_of(L"\\/");
    const std::wstring dir = slash == std::wstring::npos ? std::wstring(L".") : t.substr(0, slash + 1);
    ULARGE_INTEGER room{};
    if (!GetDiskFreeSpaceExW(dir.c_str(), &room, nullptr, nullptr)) return false;
    return need <= old || need - old < room.QuadPart;
}
}  // namespace

// Replaces an existing file (the panel asked first); a folder is never
// replaced, and a folder replaces nothing. Across volumes see
// moveAcrossVolumes. The kinds are looked at before MoveFileExW is asked:
// asked to put a folder in a file's place on another volume, it deletes the
// file before it finds it cannot move the folder there.
int32_t JXWin32Driver::fileRename(const char* src, const char* dst) {
    std::wstring s, t;
    if (!src || !dst || !w32FilePath(src, &s) || !w32FilePath(dst, &t)) {
        errno = EINVAL;
        return 0;
    }
    const DWORD from = GetFileAttributesW(s.c_str());
    if (from == INVALID_FILE_ATTRIBUTES) return w32FileFailed();
    const DWORD to = GetFileAttributesW(t.c_str());
    if (to != INVALID_FILE_ATTRIBUTES && (isFolder(to) || (from & FILE_ATTRIBUTE_DIRECTORY)) && !sameFile(s, t)) {
        errno = isFolder(to) ? EISDIR : ENOTDIR;
        return 0;
    }
    // A file or folder seen through another drive letter or share is
    // another volume to MoveFileExW but the same file: moved across, its copy
    // would take its own name. It is left as it is, as a rename onto a
    // second name of a file is.
    if (from & FILE_ATTRIBUTE_DIRECTORY) {
        // Nothing to replace: a target that appears meanwhile makes the call fail.
        if (MoveFileExW(s.c_str(), t.c_str(), 0)) return 1;
        if (GetLastError() != ERROR_NOT_SAME_DEVICE) return w32FileFailed();
        if (sameFile(s, t)) return 1;
        errno = EXDEV;  // folders are not copied across
        return 0;
    }
    if (MoveFileExW(s.c_str(), t.c_str(), MOVEFILE_REPLACE_EXISTING)) return 1;
    if (GetLastError() != ERROR_NOT_SAME_DEVICE) return w32FileFailed();
    if (sameFile(s, t)) return 1;
    return moveAcrossVolumes(s, t);
}

// The copy is made beside the target and takes its place only once it is
// whole and on the disk: a copy that does not fit (a full disk) leaves the
// target as it was. Where no file can be made in the target's folder but the
// target itself may be written, it is copied over in place, as before, once
// the volume has the room.
int32_t JXWin32Driver::fileCopy(const char* src, const char* dst) {
    std::wstring s, t;
    if (!src || !dst || !w32FilePath(src, &s) || !w32FilePath(dst, &t)) {
        errno = EINVAL;
        return 0;
    }
    // A folder is neither copied nor replaced by a file.
    const DWORD from = GetFileAttributesW(s.c_str()), to = GetFileAttributesW(t.c_str());
    if ((from != INVALID_FILE_ATTRIBUTES && (from & FILE_ATTRIBUTE_DIRECTORY)) ||
        (to != INVALID_FILE_ATTRIBUTES && (to & FILE_ATTRIBUTE_DIRECTORY))) {
        errno = EISDIR;
        return 0;
    }
    // A link at the target is followed: the file it names gets the copy. A
    // read-only file is not replaced, as a copy written into it was refused
    // (a rename over it is refused by Windows but done by others).
    t = linkedFile(t);
    // Nor is a file replaced by a copy of itself (through a link, a hard link,
    // another drive letter): the copy would take its place as a new file,
    // parting it from its other names.
    if (sameFile(linkedFile(s), t)) {
        errno = EEXIST;
        return 0;
    }
    const DWORD target = GetFileAttributesW(t.c_str());
    if (target != INVALID_FILE_ATTRIBUTES && (target & FILE_ATTRIBUTE_READONLY)) {
        errno = EACCES;
        return 0;
    }
    std::wstring tmp;
    if (!copyBeside(s, t, L".jxcopy-", &tmp)) {
        const DWORD err = GetLastError();
        if (err == ERROR_ACCESS_DENIED && to != INVALID_FILE_ATTRIBUTES && roomInPlace(s, t))
            return CopyFileW(s.c_str(), t.c_str(), FALSE) ? 1 : w32FileFailed();
        SetLastError(err);
        return w32FileFailed();
    }
    if (MoveFileExW(tmp.c_str(), t.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 1;
    removeOwnFile(tmp);
    return w32FileFailed();
}
