// JXWin32Driver's platform services under Wine: the UTC clock and the local
// offset, the INI settings file (in a folder of the test's own), font
// families, directory listing and file operations on real files, with names
// outside the system code page.
//
// Sections: fixture · clocks · settings · settings across processes · font
// families · files.
#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/FileRenameContract.h"
#include "support/RewrittenFileContract.h"
#include "support/SettingsContract.h"
#include "drivers/win32/JXWin32Services.h"
#include "support/win32/W32Fixture.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/panels/JXKeyValueStore.h"

namespace {

// ---- fixture ---------------------------------------------------------------------------------
std::wstring tempRoot() {
    wchar_t buf[MAX_PATH];
    GetTempPathW(MAX_PATH, buf);
    wchar_t dir[MAX_PATH];
    GetTempFileNameW(buf, L"jxs", 0, dir);  // a unique name, made as a file
    DeleteFileW(dir);
    CreateDirectoryW(dir, nullptr);
    return dir;
}

void removeTree(const std::wstring& dir) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = fd.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring p = dir + L"\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(p);
            else
                DeleteFileW(p.c_str());
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryW(dir.c_str());
}

std::string utf8(const std::wstring& w) { return w32ToUtf8(w.c_str(), -1); }

void writeFile(const std::wstring& path, const std::string& bytes) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    WriteFile(f, bytes.data(), DWORD(bytes.size()), &n, nullptr);
    CloseHandle(f);
}

std::string readFile(const std::wstring& path) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return "<missing>";
    std::string s(1 << 16, '\0');
    DWORD n = 0;
    ReadFile(f, s.data(), DWORD(s.size()), &n, nullptr);
    CloseHandle(f);
    s.resize(n);
    return s;
}

// All of a file's bytes, however large, or "<missing>".
std::string readFileWhole(const std::wstring& path) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return "<missing>";
    LARGE_INTEGER size{};
    GetFileSizeEx(f, &size);
    std::string s(size_t(size.QuadPart), '\0');
    DWORD n = 0;
    const BOOL ok = ReadFile(f, s.data(), DWORD(s.size()), &n, nullptr);
    CloseHandle(f);
    s.resize(ok ? n : 0);
    return s;
}

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A whole path in the form Windows takes as it is (names ending in a dot or
// a space stay theirs).
std::wstring exactly(const std::wstring& path) { return L"\\\\?\\" + path; }

// A driver whose settings live under a temporary APPDATA; the variable, the
// working directory and the driver's idea of the settings file are restored.
class W32ServicesTest : public W32Fixture {
public:
    void SetUp() override {
        W32Fixture::SetUp();
        root = tempRoot();
        wchar_t env[2048];
        const DWORD n = GetEnvironmentVariableW(L"APPDATA", env, 2048);
        hadAppData = n > 0 && n < 2048;
        if (hadAppData) savedAppData.assign(env, n);
        wchar_t cwd[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, cwd);
        savedCwd = cwd;
        useAppData(root);
    }
    void TearDown() override {
        SetCurrentDirectoryW(savedCwd.c_str());
        SetEnvironmentVariableW(L"APPDATA", hadAppData ? savedAppData.c_str() : nullptr);
        w32SettingsForget();
        removeTree(exactly(root));
        W32Fixture::TearDown();
    }
    void useAppData(const std::wstring& dir) {
        SetEnvironmentVariableW(L"APPDATA", dir.empty() ? nullptr : dir.c_str());
        w32SettingsForget();
    }
    // The value of a setting, or "<none>" when settingGet answers false.
    std::string get(const char* domain, const char* key, int32_t cap = 256) {
        std::vector<char> out(size_t(cap) + 1, 'x');
        const bool ok = d->settingGet(domain, key, out.data(), cap);
        EXPECT_EQ(out[0] == 0 || ok, true) << "a false answer leaves out empty";
        return ok ? std::string(out.data()) : std::string("<none>");
    }
    std::wstring iniPath() const { return root + L"\\Jaxtor\\Jaxtor.ini"; }

    std::wstring root, savedAppData, savedCwd;
    bool hadAppData = false;
};

// ---- clocks ---------------------------------------------------------------------------------------
struct OffsetCase {
    const char* what;
    SYSTEMTIME utc, local;
    int32_t minutes;
};

SYSTEMTIME stamp(int y, int mo, int d, int h, int mi) {
    SYSTEMTIME t{};
    t.wYear = WORD(y), t.wMonth = WORD(mo), t.wDay = WORD(d), t.wHour = WORD(h), t.wMinute = WORD(mi);
    return t;
}

TEST_F(W32ServicesTest, LocalOffsetCrossesMidnightsAndYearEnds) {
    const OffsetCase cases[] = {
        {"east across the year end", stamp(2026, 12, 31, 23, 30), stamp(2027, 1, 1, 1, 30), 120},
        {"west across the year end", stamp(2027, 1, 1, 0, 15), stamp(2026, 12, 31, 19, 15), -300},
        {"same day, half hour", stamp(2026, 6, 1, 10, 0), stamp(2026, 6, 1, 15, 30), 330},
        {"into a leap day", stamp(2024, 2, 28, 23, 0), stamp(2024, 2, 29, 1, 0), 120},
        {"out of a leap day", stamp(2024, 2, 29, 22, 0), stamp(2024, 3, 1, 0, 45), 165},
        {"no offset", stamp(2026, 3, 3, 3, 3), stamp(2026, 3, 3, 3, 3), 0},
    };
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(w32LocalOffsetOf(&c.utc, &c.local), c.minutes);
    }
}

TEST_F(W32ServicesTest, UtcClockGivesMicroseconds) {
    // Readings of the system clock on either side, in the same second and off
    // its first millisecond, bound the sub-second field.
    for (int attempt = 0; attempt < 100000; ++attempt) {
        SYSTEMTIME a, b;
        int32_t out[7] = {};
        GetSystemTime(&a);
        d->nowUTC(out);
        GetSystemTime(&b);
        if (a.wSecond != b.wSecond || a.wMinute != b.wMinute || a.wMilliseconds == 0) continue;
        EXPECT_EQ(out[0], a.wYear);
        EXPECT_EQ(out[1], a.wMonth);
        EXPECT_EQ(out[5], a.wSecond);
        EXPECT_GE(out[6], a.wMilliseconds * 1000);
        EXPECT_LE(out[6], b.wMilliseconds * 1000 + 999);
        return;
    }
    FAIL() << "no two clock readings within one second";
}

// ---- settings -------------------------------------------------------------------------------------
TEST_F(W32ServicesTest, SharedSectionEmptyMissingAndRemovedKeys) {
    EXPECT_EQ(std::string(w32SettingsFile()), utf8(iniPath()));
    EXPECT_TRUE(d->settingSet(nullptr, "volume", "7"));
    EXPECT_EQ(get("", "volume"), "7");
    const std::wstring shared = L"[Shared]\r\nvolume=7\r\n";
    EXPECT_NE(readFile(iniPath()).find(std::string(reinterpret_cast<const char*>(shared.data()), shared.size() * 2)),
              std::string::npos)
        << "the shared domain is the section \"Shared\"";
    // A domain of that name is not the shared domain: a section of its own.
    EXPECT_EQ(get("Shared", "volume"), "<none>");
    EXPECT_TRUE(d->settingSet("App", "empty", ""));
    EXPECT_EQ(get("App", "empty"), "");
    EXPECT_EQ(get("App", "never"), "<none>");
    EXPECT_EQ(get("Nowhere", "volume"), "<none>");
    EXPECT_TRUE(d->settingSet("App", "gone", "1"));
    EXPECT_TRUE(d->settingRemove("App", "gone"));
    EXPECT_EQ(get("App", "gone"), "<none>");
    EXPECT_EQ(get("App", "empty"), "");
    char out[4] = "abc";
    EXPECT_FALSE(d->settingGet("App", "volume", out, 0));
    EXPECT_FALSE(d->settingGet("App", "volume", nullptr, 8));
}

TEST_F(W32ServicesTest, ValuesAreCutAtTheCapacityOnACharacterBoundary) {
    ASSERT_TRUE(d->settingSet("App", "ascii", "abcdef"));
    ASSERT_TRUE(d->settingSet("App", "accents", "\xC3\xA9\xC3\xA9\xC3\xA9"));  // ééé
    const struct {
        const char* key;
        int32_t cap;
        const char* want;
    } cases[] = {
        {"ascii", 4, "abc"},      {"ascii", 7, "abcdef"},       {"ascii", 1, ""},
        {"accents", 4, "\xC3\xA9"}, {"accents", 5, "\xC3\xA9\xC3\xA9"}, {"accents", 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " cap " + std::to_string(c.cap));
        EXPECT_EQ(get("App", c.key, c.cap), c.want);
    }
}

TEST_F(W32ServicesTest, NonAsciiDomainsKeysAndValuesRoundTrip) {
    const char* domain = "R\xC3\xA9glages";                          // Réglages
    const char* key = "cl\xC3\xA9\xE6\x97\xA5\xE6\x9C\xAC";          // clé日本
    const char* value = "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80";  // été 日本 😀
    ASSERT_TRUE(d->settingSet(domain, key, value));
    EXPECT_EQ(get(domain, key), value);
    // Another spelling of the key is another key.
    EXPECT_EQ(get(domain, "cle\xE6\x97\xA5\xE6\x9C\xAC"), "<none>");
    // The file keeps the text itself, not a code-page guess at it.
    const std::string raw = readFile(iniPath());
    ASSERT_GE(raw.size(), 2u);
    const std::wstring text(reinterpret_cast<const wchar_t*>(raw.data() + 2), (raw.size() - 2) / 2);
    EXPECT_EQ(raw.substr(0, 2), "\xFF\xFE");
    EXPECT_NE(text.find(L"cl\u00E9\u65E5\u672C"), std::wstring::npos);
    EXPECT_TRUE(d->settingRemove(domain, key));
    EXPECT_EQ(get(domain, key), "<none>");
}

TEST_F(W32ServicesTest, NothingCanInjectAnotherKeyOrSection) {
    ASSERT_TRUE(d->settingSet("App", "a", "original"));
    ASSERT_TRUE(d->settingSet("Other", "x", "kept"));
    // Values: line breaks, brackets and "=" are ordinary text, kept whole.
    for (const char* value : {"1\r\n[Other]\r\nx=injected", "1\nb=2", "1\ra=3", "[Other]", "a=b", "x=injected"}) {
        SCOPED_TRACE(value);
        EXPECT_TRUE(d->settingSet("App", "v", value));
        EXPECT_EQ(get("App", "v"), value);
    }
    // Keys the format cannot hold are refused by every operation.
    const char* keys[] = {"a=b", "a = x", "[Other]", "k]", "line\nb", "line\rb", ";a", " a", "a ", "", "bad\xFF"};
    for (const char* k : keys) {
        SCOPED_TRACE(k);
        EXPECT_FALSE(d->settingSet("App", k, "injected"));
        EXPECT_EQ(get("App", k), "<none>");
        EXPECT_FALSE(d->settingRemove("App", k));
    }
    // So are such domains.
    const char* domains[] = {"Other]\r\n[App", "x]y", "[Other", " Other", "Other\n", "bad\xC3"};
    for (const char* dom : domains) {
        SCOPED_TRACE(dom);
        EXPECT_FALSE(d->settingSet(dom, "x", "injected"));
    }
    EXPECT_FALSE(d->settingSet("App", "v", "bad\xE6\x97"));  // invalid UTF-8
    EXPECT_EQ(get("App", "a"), "original");
    EXPECT_EQ(get("Other", "x"), "kept");
    EXPECT_EQ(get("App", "b"), "<none>");
    EXPECT_EQ(get("Other", "injected"), "<none>");
}

// Any UTF-8 value reads back byte for byte: line breaks (a multi-line note),
// spaces and tabs at its ends, quotes around it, backslashes, the escape's own
// mark. Values an earlier version wrote read as they did.
TEST_F(W32ServicesTest, AnyValueReadsBackByteForByteAndOldValuesReadAsTheyWere) {
    const char* values[] = {
        "first line\nsecond line\r\nthird\n",
        "\n\nleading breaks",
        "  two spaces either side  ",
        "\ttab\t",
        "\"quoted\"",
        "'single'",
        "C:\\new\\table\\s\\q",
        "\xEF\xB7\x90starts with the mark",  // U+FDD0
        "\xEF\xB7\x90",
        " ",
        "\\",
        "line\\nnot a break",
        "\xC3\xA9t\xC3\xA9\n\xF0\x9F\x98\x80 \\ \"",
        "",
    };
    for (const char* v : values) {
        SCOPED_TRACE(testing::PrintToString(std::string(v)));
        ASSERT_TRUE(d->settingSet("Notes", "body", v));
        EXPECT_EQ(get("Notes", "body", 4096), v);
        // The file keeps one line per key: nothing else was made of the value.
        EXPECT_EQ(get("Notes", "second line"), "<none>");
    }
    // Through the store: a multi-line note survives a new run (a new cache).
    Ref<JXKeyValueStore> notes = JXKeyValueStore::forDomain("Notes.App");
    ASSERT_TRUE(notes->setString("note", "Shopping:\n- milk\n- bread\n"));
    notes->invalidate();
    EXPECT_STREQ(notes->stringFor("note")->cString(), "Shopping:\n- milk\n- bread\n");

    // Written by an earlier version (plain values, no line breaks): read as then.
    writeFile(iniPath(), std::string("\xFF\xFE", 2));
    struct Old {
        const wchar_t* stored;
        const char* read;
    } old[] = {
        {L"C:\\new\\table", "C:\\new\\table"},
        {L"a \\n b", "a \\n b"},
        {L"100%", "100%"},
        {L"\\s\\q", "\\s\\q"},
    };
    for (const Old& o : old) {
        SCOPED_TRACE(o.read);
        ASSERT_TRUE(WritePrivateProfileStringW(L"Old", L"k", o.stored, iniPath().c_str()));
        EXPECT_EQ(get("Old", "k"), o.read);
    }
}

TEST_F(W32ServicesTest, WithoutAppDataSettingsStayOutOfTheWorkingDirectory) {
    // A settings file planted in the working directory is never read.
    const std::wstring work = root + L"\\work";
    CreateDirectoryW(work.c_str(), nullptr);
    CreateDirectoryW((work + L"\\Jaxtor").c_str(), nullptr);
    writeFile(work + L"\\Jaxtor\\Jaxtor.ini", "[Shared]\r\nplanted=1\r\n");
    ASSERT_TRUE(SetCurrentDirectoryW(work.c_str()));
    for (const wchar_t* appData : {L"", L".", L"relative\\dir"}) {
        SCOPED_TRACE(utf8(appData));
        useAppData(appData);
        const std::string path = w32SettingsFile();
        ASSERT_FALSE(path.empty());
        EXPECT_TRUE(path.size() > 3 && path[1] == ':' && path[2] == '\\') << path;
        EXPECT_EQ(path.find(utf8(work)), std::string::npos) << path;
        EXPECT_EQ(get(nullptr, "planted"), "<none>");
    }
    EXPECT_EQ(readFile(work + L"\\Jaxtor\\Jaxtor.ini"), "[Shared]\r\nplanted=1\r\n");
}

// ---- settings across processes ------------------------------------------------------------------
// Another run of this program, started with --gtest_filter of the child case
// below and told what to do through the environment (which also carries the
// fixture's APPDATA): what a user sees after a fresh start.
std::wstring envW(const wchar_t* name) {
    wchar_t buf[8192];
    const DWORD n = GetEnvironmentVariableW(name, buf, 8192);
    return n > 0 && n < 8192 ? std::wstring(buf, n) : std::wstring();
}

std::string hexOf(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
    return out;
}

// Starts a child with these variables set; its process handle, or null.
HANDLE startChild(const std::vector<std::pair<const wchar_t*, std::wstring>>& vars) {
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring cmd = L"\"" + std::wstring(exe) +
                       L"\" --gtest_also_run_disabled_tests --gtest_filter=DISABLED_W32SettingsChild.Run";
    for (const auto& v : vars) SetEnvironmentVariableW(v.first, v.second.c_str());
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    const BOOL ok = CreateProcessW(exe, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    for (const auto& v : vars) SetEnvironmentVariableW(v.first, nullptr);
    if (!ok) return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

// Waits for the child: its exit code, or -1.
int32_t finish(HANDLE child) {
    if (!child) return -1;
    DWORD code = DWORD(-1);
    if (WaitForSingleObject(child, 120000) == WAIT_OBJECT_0) GetExitCodeProcess(child, &code);
    CloseHandle(child);
    return int32_t(code);
}

// What a fresh process reads through the store for each key of the domain:
// the value's bytes, or "(none)".
std::vector<std::string> readInANewProcess(const std::wstring& dir, const char* domain,
                                           const std::vector<std::string>& keys) {
    std::string list;
    for (const std::string& k : keys) list += (list.empty() ? "" : ",") + k;
    std::wstring wdomain, wlist;
    w32ToWide(domain, &wdomain, true);
    w32ToWide(list.c_str(), &wlist, true);
    const std::wstring out = dir + L"\\read.txt";
    EXPECT_EQ(finish(startChild({{L"JX_SETTINGS_CHILD", L"read"},
                                 {L"JX_SETTINGS_DOMAIN", wdomain},
                                 {L"JX_SETTINGS_KEYS", wlist},
                                 {L"JX_SETTINGS_OUT", out}})),
              0);
    std::vector<std::string> values;
    const std::string text = readFile(out);
    size_t at = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        const size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (line == "-") {
            values.push_back("(none)");
            continue;
        }
        std::string bytes;
        for (size_t k = 0; k + 1 < line.size(); k += 2) bytes += char(std::stoi(line.substr(k, 2), nullptr, 16));
        values.push_back(bytes);
    }
    return values;
}

// A key the file holds twice (edited by hand, or its section twice): a
// removal removes every entry, so this run and a new process agree that it
// is gone, and the other keys stay.
TEST_F(W32ServicesTest, RemovingAKeyTheFileHoldsTwiceRemovesEveryEntry) {
    const char* files[] = {
        "[App]\r\nk=first\r\nk=second\r\nother=1\r\n",
        "[App]\r\nk=first\r\nother=1\r\n[App]\r\nk=second\r\n",
    };
    CreateDirectoryW((root + L"\\Jaxtor").c_str(), nullptr);
    for (const char* text : files) {
        SCOPED_TRACE(text);
        writeFile(iniPath(), text);
        ASSERT_EQ(get("App", "k"), "first");
        EXPECT_TRUE(d->settingRemove("App", "k"));
        EXPECT_EQ(get("App", "k"), "<none>");
        EXPECT_EQ(readInANewProcess(root, "App", {"k", "other"}), (std::vector<std::string>{"(none)", "1"}));
        const std::string after = readFile(iniPath());
        EXPECT_EQ(after.find("first"), std::string::npos) << after;
    }
}

// Bytes as the system code page reads them.
std::wstring codePage(const std::string& bytes) {
    std::wstring out(bytes.size(), L'\0');
    out.resize(size_t(MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), out.data(), int(out.size()))));
    return out;
}

// A settings file edited by hand (comments, blank lines, spaces around "=",
// a section twice): a change touches only the lines of its key, every other
// line keeps its bytes, and the key is found where the profile functions
// find it. A file saved as UTF-8, with or without its mark, stays UTF-8 (it
// used to be read in the code page and written back as UTF-16 holding that
// misreading); a file of ASCII alone stays as it was, and one in the code
// page stays so until a value does not fit there, when it becomes UTF-16.
TEST_F(W32ServicesTest, AChangeTouchesOnlyItsKeysLinesOfAFileEditedByHand) {
    auto utf16 = [](const std::wstring& text) {
        std::string bytes("\xFF\xFE", 2);
        bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
        return bytes;
    };
    struct Case {
        const char* what;
        std::string before;
        const char* key;
        const char* value;  // null: the key is removed
        std::string after;
    } cases[] = {
        {"spaces around \"=\"",
         utf16(L"; written by hand\r\n[App]\r\n; a note\r\n\r\n  Volume = 3 \r\nother = 1\r\n"), "Volume", "7",
         utf16(L"; written by hand\r\n[App]\r\n; a note\r\n\r\nVolume=7\r\nother = 1\r\n")},
        {"a new key after the section's last line",
         utf16(L"[App]\r\nx=1\r\n\r\n[Other]\r\ny=2\r\n"), "new", "5",
         utf16(L"[App]\r\nx=1\r\nnew=5\r\n\r\n[Other]\r\ny=2\r\n")},
        {"a new section after a last line without a break",
         utf16(L"[Other]\r\ny=2"), "k", "v",
         utf16(L"[Other]\r\ny=2\r\n[App]\r\nk=v\r\n")},
        {"the first of a section twice",
         utf16(L"[App]\r\nk=1\r\n[App]\r\nk=2\r\n"), "k", "3",
         utf16(L"[App]\r\nk=3\r\n[App]\r\nk=2\r\n")},
        {"a removal from a section twice",
         utf16(L"[App]\r\nk=1\r\n; keep me\r\n[App]\r\n k = 2\r\nother=1\r\n"), "k", nullptr,
         utf16(L"[App]\r\n; keep me\r\n[App]\r\nother=1\r\n")},
        {"a file of ASCII alone",
         "[App]\r\nold=1\r\n", "new", "2",
         "[App]\r\nold=1\r\nnew=2\r\n"},
        {"a file in the code page",
         "[App]\r\nold=Zo\xEB\r\n", "new", "2",
         "[App]\r\nold=Zo\xEB\r\nnew=2\r\n"},
        {"a value the code page cannot hold turns its file into UTF-16",
         "[App]\r\nold=Zo\xEB\r\n", "new", "\xE6\x97\xA5",
         utf16(codePage("[App]\r\nold=Zo\xEB\r\n") + L"new=\x65E5\r\n")},
        {"a file saved as UTF-8",
         "; Zo\xC3\xAB\n[App]\nold=\xE6\x97\xA5\xE6\x9C\xAC\n", "new", "\xC3\xA9",
         "; Zo\xC3\xAB\n[App]\nold=\xE6\x97\xA5\xE6\x9C\xAC\nnew=\xC3\xA9\n"},
        {"a header with spaces inside its brackets, written twice",
         "[ App ]\r\nk=1\r\n[App]\r\nk=2\r\n", "k", "3",
         "[ App ]\r\nk=3\r\n[App]\r\nk=2\r\n"},
        {"CR line ends, a new section",
         "[Other]\ry=2\r", "k", "v",
         "[Other]\ry=2\r[App]\rk=v\r"},
        {"a file saved as UTF-8 after its mark",
         "\xEF\xBB\xBF[App]\r\nold=1\r\n", "old", "\xC3\xA9",
         "\xEF\xBB\xBF[App]\r\nold=\xC3\xA9\r\n"},
        {"a removal from a file saved as UTF-8",
         "[App]\r\nk=Zo\xC3\xAB\r\n[Other]\r\nk=Zo\xC3\xAB\r\n", "k", nullptr,
         "[App]\r\n[Other]\r\nk=Zo\xC3\xAB\r\n"},
    };
    CreateDirectoryW((root + L"\\Jaxtor").c_str(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(iniPath(), c.before);
        if (c.value) {
            EXPECT_TRUE(d->settingSet("App", c.key, c.value));
            EXPECT_EQ(get("App", c.key), c.value);
        } else {
            EXPECT_TRUE(d->settingRemove("App", c.key));
            EXPECT_EQ(get("App", c.key), "<none>");
        }
        EXPECT_EQ(hexOf(readFile(iniPath())), hexOf(c.after));
    }
}

// A file edited by hand that holds a name twice, in two letter cases: each
// spelling reads its own line, a write of either is refused with the file
// left as it was (the profile functions, through which other programs read
// the file, would take one for the other), and a removal removes only its own.
TEST_F(W32ServicesTest, NamesTwiceInTwoCasesInAFileEditedByHand) {
    CreateDirectoryW((root + L"\\Jaxtor").c_str(), nullptr);
    const std::string before = "[Mail]\r\nServer=upper\r\nserver=lower\r\n[mail]\r\nport=143\r\n";
    writeFile(iniPath(), before);
    EXPECT_EQ(get("Mail", "Server"), "upper");
    EXPECT_EQ(get("Mail", "server"), "lower");
    EXPECT_EQ(get("Mail", "SERVER"), "<none>");
    EXPECT_EQ(get("mail", "port"), "143");
    EXPECT_EQ(get("Mail", "port"), "<none>");
    EXPECT_FALSE(d->settingSet("Mail", "Server", "changed"));
    EXPECT_FALSE(d->settingSet("Mail", "SERVER", "changed"));
    EXPECT_FALSE(d->settingSet("mail", "port", "993"));
    EXPECT_FALSE(d->settingSet("MAIL", "new", "1"));
    EXPECT_EQ(readFile(iniPath()), before);
    EXPECT_TRUE(d->settingRemove("Mail", "server"));
    EXPECT_EQ(get("Mail", "Server"), "upper");
    EXPECT_EQ(get("Mail", "server"), "<none>");
    EXPECT_TRUE(d->settingRemove("Mail", "SERVER"));  // never stored: nothing to remove
    EXPECT_EQ(get("Mail", "Server"), "upper");
}

// A file whose bytes are not text in the encoding it is read in (cut UTF-16,
// broken UTF-8 after its mark) is read as the profile functions read it, but
// never written back: its values would come back changed.
TEST_F(W32ServicesTest, AFileWhoseBytesAreNotTextIsReadButNeverRewritten) {
    CreateDirectoryW((root + L"\\Jaxtor").c_str(), nullptr);
    const std::string files[] = {
        std::string("\xEF\xBB\xBF[App]\r\nok=1\r\nbad=\xFF\xFEx\r\n"),
        std::string("\xFF\xFE[\0A\0p\0p\0]\0\r\0\n\0o\0k\0=\0001\0\r\0\n\0!", 29),
    };
    for (const std::string& before : files) {
        SCOPED_TRACE(hexOf(before));
        writeFile(iniPath(), before);
        EXPECT_EQ(get("App", "ok"), "1");
        EXPECT_FALSE(d->settingSet("App", "new", "2"));
        EXPECT_FALSE(d->settingRemove("App", "ok"));
        EXPECT_EQ(hexOf(readFile(iniPath())), hexOf(before));
    }
}

// ---- the settings every build keeps ----------------------------------------------------------
// One file for every domain, a section each, as an editor saves it.
std::string w32HandText(const std::vector<jxtest::SettingsSection>& sections, const jxtest::SettingsForm& form) {
    std::string text;
    for (const jxtest::SettingsSection& s : sections) {
        text += (form.paddedHeader ? "[ " + std::string(s.domain) + " ]" : "[" + std::string(s.domain) + "]") + form.eol;
        for (const std::string& line : s.lines) text += line + form.eol;
    }
    if (!form.codePage) return form.bom + text;
    std::wstring wide;
    EXPECT_TRUE(w32ToWide(text.c_str(), &wide, true));
    std::string bytes(wide.size() * 2, '\0');
    BOOL lost = FALSE;
    bytes.resize(size_t(WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), bytes.data(),
                                            int(bytes.size()), nullptr, &lost)));
    EXPECT_FALSE(lost) << "the system code page holds every character of the case";
    return form.bom + bytes;
}

jxtest::SettingsPlace w32SettingsPlace(JXViewDriver* d, const std::wstring& ini) {
    jxtest::SettingsPlace place{d, jxtest::settingsOnWindows};
    place.caseBlindFile = true;
    place.commentMark = ";";
    place.handText = [](const std::vector<jxtest::SettingsSection>& sections, const jxtest::SettingsForm& form,
                        const char*) { return w32HandText(sections, form); };
    place.saveByHand = [ini](const std::vector<jxtest::SettingsSection>& sections, const jxtest::SettingsForm& form) {
        CreateDirectoryW(ini.substr(0, ini.rfind(L'\\')).c_str(), nullptr);
        writeFile(ini, w32HandText(sections, form));
    };
    place.fileOf = [ini](const char*) { return readFileWhole(ini); };
    return place;
}

TEST_F(W32ServicesTest, SettingsKeepEveryNameTheStoreTakesAndNoOther) {
    jxtest::jxCheckSettingsNames(w32SettingsPlace(d.get(), iniPath()));
}

TEST_F(W32ServicesTest, SettingsValuesComeBackWholeInANewRun) {
    jxtest::jxCheckSettingsValues(w32SettingsPlace(d.get(), iniPath()));
}

// Names that differ only in case used both to answer true while one value
// was kept: the INI file is blind to case.
TEST_F(W32ServicesTest, SettingsNamesThatDifferOnlyInCaseKeepTheirOwnValues) {
    jxtest::jxCheckSettingsCaseTwins(w32SettingsPlace(d.get(), iniPath()));
}

// A file saved as UTF-8 without a mark used to be read in the code page, and
// the next write of any key wrote that misreading back as UTF-16.
TEST_F(W32ServicesTest, SettingsFilesSavedByHandReadAsWrittenAndTakeWrites) {
    jxtest::jxCheckSettingsFilesSavedByHand(w32SettingsPlace(d.get(), iniPath()));
}

// A domain named "Shared" used to be the shared domain's own section: its
// writes overwrote, and its removals deleted, the standard store's keys.
class W32SettingsDomains : public W32ServicesTest, public ::testing::WithParamInterface<jxtest::SettingsDomainRow> {};
TEST_P(W32SettingsDomains, KeepToTheirOwnKeys) {
    jxtest::jxCheckSettingsDomainKeepsToItsOwnKeys(w32SettingsPlace(d.get(), iniPath()), GetParam());
}
INSTANTIATE_TEST_SUITE_P(Rows, W32SettingsDomains, ::testing::ValuesIn(jxtest::settingsDomainRows()),
                         jxtest::settingsDomainRowName);

// A file of ASCII alone or in the code page used to become UTF-16 at the
// first write; one with CR line ends, or "[ Hand ]", read no key and took a
// second section at a write; a lone CR was read into the value before it.
class W32SettingsForms : public W32ServicesTest, public ::testing::WithParamInterface<jxtest::SettingsFormRow> {};
TEST_P(W32SettingsForms, AWriteKeepsTheFilesForm) {
    jxtest::jxCheckSettingsFileKeepsItsForm(w32SettingsPlace(d.get(), iniPath()), GetParam());
}
INSTANTIATE_TEST_SUITE_P(Rows, W32SettingsForms, ::testing::ValuesIn(jxtest::settingsFormRows()),
                         jxtest::settingsFormRowName);

// A file is replaced as on every build (MoveFileExW with REPLACE_EXISTING),
// a folder never.
TEST_F(W32ServicesTest, RenameKeepsTheDriverContract) {
    jxCheckFileRenameContract(d.get(), std::filesystem::path(root));
}

// A move to another volume that cannot delete the original (a read-only
// file) leaves the target as it was, where MoveFileExW's own copy replaces
// it and leaves the copy behind. Under Wine Z:\dev\shm is a memory file
// system, another volume than the temporary folder's disk.
TEST_F(W32ServicesTest, MoveAcrossVolumesKeepsTheDriverContract) {
    const std::filesystem::path other = L"Z:\\dev\\shm\\jx-other-volume-" + std::to_wstring(GetCurrentProcessId());
    std::error_code ec;
    std::filesystem::create_directories(other, ec);
    if (ec) GTEST_SKIP() << "no second volume: Z:\\dev\\shm is there only under Wine";
    auto readOnly = [](const std::function<int32_t()>& call, const std::filesystem::path& file) {
        // A read-only file cannot be deleted, though it can be renamed.
        EXPECT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
        const int32_t r = call();
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        return r;
    };
    jxCheckFileMoveAcrossDisks(d.get(), std::filesystem::path(root), other, readOnly, false);
    std::filesystem::remove_all(other, ec);
}

// The child: "read" writes what the store reads for each key, one line of
// hex digits (or "-") per key; "write" waits for the go event, then saves
// its keys <prefix><i> interleaved with a shared key and exits with the
// number of saves that answered false.
TEST(DISABLED_W32SettingsChild, Run) {
    const std::string early = utf8(envW(L"JX_SETTINGS_EARLY"));
    if (!early.empty()) {
        // An application's main before (and after) it makes its JXApplication:
        // exits with 0, or the bits of the steps that went wrong.
        int failed = 0;
        Ref<JXKeyValueStore> s = JXKeyValueStore::forDomain("Early");
        if (early == "write") {
            failed |= s->setString("colour", "blue") ? 0 : 1;
        } else if (early == "refused") {
            failed |= s->setString("colour", "blue") ? 1 : 0;
        } else if (early == "read") {
            Ref<String> before = s->stringFor("colour");
            failed |= before && !std::strcmp(before->cString(), "blue") ? 0 : 1;
            Ref<JXApplication> app = make<JXApplication>();
            s->invalidate();
            Ref<String> after = s->stringFor("colour");
            failed |= after && !std::strcmp(after->cString(), "blue") ? 0 : 2;
            failed |= s->setString("colour", "green") ? 0 : 4;
            gDriver = nullptr;
        }
        std::exit(failed);
    }
    Ref<JXWin32Driver> driver = make<JXWin32Driver>();
    gDriver = driver.get();
    const std::string op = utf8(envW(L"JX_SETTINGS_CHILD"));
    Ref<JXKeyValueStore> store = JXKeyValueStore::forDomain(utf8(envW(L"JX_SETTINGS_DOMAIN")).c_str());
    if (op == "read") {
        std::string out;
        std::string keys = utf8(envW(L"JX_SETTINGS_KEYS"));
        size_t at = 0;
        while (at <= keys.size()) {
            const size_t end = std::min(keys.find(',', at), keys.size());
            Ref<String> v = store->stringFor(keys.substr(at, end - at).c_str());
            out += (v ? hexOf(std::string(v->cString(), v->byteLength())) : "-") + "\n";
            at = end + 1;
        }
        writeFile(envW(L"JX_SETTINGS_OUT"), out);
    } else if (op == "write") {
        const std::string prefix = utf8(envW(L"JX_SETTINGS_PREFIX"));
        const int count = std::stoi(utf8(envW(L"JX_SETTINGS_COUNT")));
        HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, envW(L"JX_SETTINGS_GO").c_str());
        if (go) WaitForSingleObject(go, 60000);
        int failed = 0;
        for (int i = 0; i < count; ++i) {
            const std::string key = prefix + std::to_string(i);
            failed += store->setString(key.c_str(), key.c_str()) ? 0 : 1;
            failed += store->setString("last", prefix.c_str()) ? 0 : 1;
        }
        std::exit(failed);
    }
    gDriver = nullptr;
}

// An application that loads its preferences before making its application
// object: one process writes and ends, the next reads the value before and
// after making it; a value that cannot reach the disk is answered false.
TEST_F(W32ServicesTest, SettingsBeforeTheApplicationReachTheDisk) {
    ASSERT_EQ(finish(startChild({{L"JX_SETTINGS_EARLY", L"write"}})), 0) << "the setter answered false";
    EXPECT_NE(readFile(iniPath()).find(std::string("b\0l\0u\0e\0", 8)), std::string::npos) << "not in the file";
    EXPECT_EQ(finish(startChild({{L"JX_SETTINGS_EARLY", L"read"}})), 0)
        << "1: not read before the application, 2: not after, 4: not written after";
    // A settings folder below a plain file cannot be made.
    writeFile(root + L"\\plain", "x");
    useAppData(root + L"\\plain");
    EXPECT_EQ(finish(startChild({{L"JX_SETTINGS_EARLY", L"refused"}})), 0) << "the setter answered true";
}

// Values a user saves come back whole after a fresh start: long ones whose
// text crosses the first read's buffer in the middle of a character, and ones
// that start or end with characters reading the file takes for white space.
TEST_F(W32ServicesTest, EveryValueReadsBackWholeInANewProcess) {
    std::string ri;  // "Note:" and 400 x 日 (U+65E5): 1,205 bytes
    for (int i = 0; i < 400; ++i) ri += "\xE6\x97\xA5";
    const std::string values[] = {
        "Note:" + ri,
        std::string(1022, 'a') + "\xC3\xA9",             // é across byte 1023
        std::string(1021, 'a') + "\xF0\x9F\x98\x80" + "z",  // 😀 across byte 1023
        std::string(2046, 'b') + "\xE6\x97\xA5",         // across byte 2047
        "ends with a vertical tab\v",
        "ends with a form feed\f",
        "ends with ^Z\x1A",
        "\x1AStarts with ^Z",
        "\x1A",
        "\v\f",
        "\x01 control at the start",
        "no-break space at the end\xC2\xA0",
        "\xE3\x80\x80ideographic space first",  // U+3000
        "middle\vand\x1Aleft alone",
    };
    Ref<JXKeyValueStore> s = JXKeyValueStore::forDomain("Whole.App");
    std::vector<std::string> keys;
    for (size_t i = 0; i < std::size(values); ++i) {
        keys.push_back("v" + std::to_string(i));
        ASSERT_TRUE(s->setString(keys.back().c_str(), values[i].c_str())) << i;
    }
    const std::vector<std::string> back = readInANewProcess(root, "Whole.App", keys);
    ASSERT_EQ(back.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(hexOf(back[i]), hexOf(values[i])) << "value " << i;
}

// Two instances saving one domain at once: every save answers true and a
// fresh process reads every key afterwards.
TEST_F(W32ServicesTest, TwoProcessesSavingOneDomainLoseNoSave) {
    constexpr int kSaves = 100;
    const std::wstring goName = L"JaxtorSettingsGo-" + std::to_wstring(GetCurrentProcessId());
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, goName.c_str());
    ASSERT_NE(go, nullptr);
    HANDLE kids[2];
    const wchar_t* prefixes[2] = {L"a", L"b"};
    for (int k = 0; k < 2; ++k)
        kids[k] = startChild({{L"JX_SETTINGS_CHILD", L"write"},
                              {L"JX_SETTINGS_DOMAIN", L"Two.App"},
                              {L"JX_SETTINGS_PREFIX", prefixes[k]},
                              {L"JX_SETTINGS_COUNT", std::to_wstring(kSaves)},
                              {L"JX_SETTINGS_GO", goName}});
    SetEvent(go);  // both start together
    for (HANDLE kid : kids) EXPECT_EQ(finish(kid), 0) << "saves that answered false";
    CloseHandle(go);
    std::vector<std::string> keys;
    for (const char* p : {"a", "b"})
        for (int i = 0; i < kSaves; ++i) keys.push_back(p + std::to_string(i));
    keys.push_back("last");
    const std::vector<std::string> back = readInANewProcess(root, "Two.App", keys);
    ASSERT_EQ(back.size(), keys.size());
    int missing = 0;
    for (size_t i = 0; i + 1 < keys.size(); ++i) missing += back[i] == keys[i] ? 0 : 1;
    EXPECT_EQ(missing, 0);
    EXPECT_TRUE(back.back() == "a" || back.back() == "b") << back.back();
}

// A lock another instance holds and does not let go (stopped in a debugger):
// a save waits a bounded time, then answers false with the file unchanged;
// once the lock goes, saves work again.
TEST_F(W32ServicesTest, ASaveGivesUpOnALockThatIsNeverLetGo) {
    Ref<JXKeyValueStore> s = JXKeyValueStore::forDomain("Held.App");
    ASSERT_TRUE(s->setString("size", "old"));
    const std::string before = readFile(iniPath());
    HANDLE holder = CreateFileW((iniPath() + L".lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    OVERLAPPED at = {};
    ASSERT_TRUE(LockFileEx(holder, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));
    const ULONGLONG t0 = GetTickCount64();
    EXPECT_FALSE(s->setString("size", "new"));
    EXPECT_FALSE(s->removeKey("size"));
    EXPECT_LT(GetTickCount64() - t0, 30000u);
    EXPECT_EQ(readFile(iniPath()), before);
    EXPECT_STREQ(s->stringFor("size")->cString(), "old");
    UnlockFileEx(holder, 0, 1, 0, &at);
    CloseHandle(holder);
    EXPECT_TRUE(s->setString("size", "new"));
    EXPECT_EQ(readInANewProcess(root, "Held.App", {"size"}), std::vector<std::string>{"new"});
}

// The names of the writer's temporaries in the settings folder ("Jaxtor.ini.tmp-<pid>-<n>").
std::vector<std::wstring> tempsOf(const std::wstring& folder, DWORD pid) {
    std::vector<std::wstring> out;
    const std::wstring prefix = L"Jaxtor.ini.tmp-" + std::to_wstring(pid) + L"-";
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"\\" + prefix + L"*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do out.push_back(fd.cFileName);
        while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    return out;
}

// A writer killed in the middle of a save (TerminateProcess, as kill -9 ends
// it) leaves its temporary beside the settings file; the next save by
// another process removes it. Files there that the toolkit cannot prove it
// made stay: names of another pattern, one whose process still runs, a folder.
TEST_F(W32ServicesTest, ASaveRemovesTheTemporaryOfAWriterThatWasKilled) {
    const std::wstring folder = root + L"\\Jaxtor";
    Ref<JXKeyValueStore> s = JXKeyValueStore::forDomain("Killed.App");
    // A file of 1 MB: a save spends most of its time on its temporary.
    ASSERT_TRUE(s->setString("big", std::string(512 << 10, 'x').c_str()));
    // A process that runs all along (it waits for its go).
    const std::wstring goName = L"JaxtorSettingsLive-" + std::to_wstring(GetCurrentProcessId());
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, goName.c_str());
    ASSERT_NE(go, nullptr);
    HANDLE live = startChild({{L"JX_SETTINGS_CHILD", L"write"},
                              {L"JX_SETTINGS_DOMAIN", L"Killed.App"},
                              {L"JX_SETTINGS_PREFIX", L"live"},
                              {L"JX_SETTINGS_COUNT", L"0"},
                              {L"JX_SETTINGS_GO", goName}});
    ASSERT_NE(live, nullptr);
    struct LetGo {
        HANDLE go;
        ~LetGo() { SetEvent(go); }
    } letGo{go};
    // Writers are started and killed while their temporary is there, until
    // one leaves it behind (it may be renamed in place between the look and the kill).
    DWORD dead = 0;
    std::vector<std::wstring> left;
    const ULONGLONG until = GetTickCount64() + 40000;  // the live one waits 60 s at most
    while (left.empty() && GetTickCount64() < until) {
        HANDLE writer = startChild({{L"JX_SETTINGS_CHILD", L"write"},
                                    {L"JX_SETTINGS_DOMAIN", L"Killed.App"},
                                    {L"JX_SETTINGS_PREFIX", L"k"},
                                    {L"JX_SETTINGS_COUNT", L"100000"}});
        ASSERT_NE(writer, nullptr);
        dead = GetProcessId(writer);
        while (tempsOf(folder, dead).empty() && WaitForSingleObject(writer, 0) == WAIT_TIMEOUT &&
               GetTickCount64() < until)
            Sleep(1);
        TerminateProcess(writer, 9);
        EXPECT_EQ(WaitForSingleObject(writer, 30000), WAIT_OBJECT_0);
        CloseHandle(writer);
        left = tempsOf(folder, dead);
    }
    ASSERT_FALSE(left.empty()) << "no writer was killed while its temporary was there";
    const std::wstring deadId = std::to_wstring(dead), liveId = std::to_wstring(GetProcessId(live));
    const std::wstring lookAlikes[] = {
        L"Jaxtor.ini.tmp-" + liveId + L"-0",       // its process runs
        L"Jaxtor.ini.tmp-" + deadId + L"-1.bak",   // more after the pattern
        L"Jaxtor.ini.tmp-" + deadId,                // less
        L"Jaxtor.ini.tmp-0" + deadId + L"-1",      // a number as the writer never prints it
        L"Jaxtor.ini.tmp-" + deadId + L"-01",
        L"Jaxtor.ini.tmp-+" + deadId + L"-1",
        L"Jaxtor.ini.tmp-" + deadId + L"-1-2",
        L"Other.ini.tmp-" + deadId + L"-1",        // another file's
        L"Jaxtor.ini.tmp-" + deadId + L"-x",
    };
    for (const std::wstring& n : lookAlikes) writeFile(folder + L"\\" + n, "the user's");
    const std::wstring folderLike = folder + L"\\Jaxtor.ini.tmp-" + deadId + L"-999999";
    ASSERT_TRUE(CreateDirectoryW(folderLike.c_str(), nullptr));
    ASSERT_EQ(WaitForSingleObject(live, 0), WAIT_TIMEOUT) << "the live process ended";
    ASSERT_TRUE(s->setString("after", "1"));
    for (const std::wstring& n : left) EXPECT_FALSE(exists(folder + L"\\" + n)) << "the killed writer's " << utf8(n);
    for (const std::wstring& n : lookAlikes) EXPECT_EQ(readFile(folder + L"\\" + n), "the user's") << utf8(n);
    EXPECT_TRUE(GetFileAttributesW(folderLike.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    RemoveDirectoryW(folderLike.c_str());
    SetEvent(go);
    EXPECT_EQ(finish(live), 0);
    CloseHandle(go);
}

// ---- a full volume ---------------------------------------------------------------------------------
// Drive T: of the prefix is a 1 MiB volume of its own: scripts/run-wine-tests.sh
// mounts a memory file system there before Wine starts (root only) and says
// so in JX_WINE_SMALL_DISK, or why it could not in JX_WINE_SMALL_DISK_REFUSED.
// Each case works in a new folder of it, removed afterwards with what it holds.
// The names in a folder, sorted, one space between them.
std::string namesIn(const std::wstring& folder) {
    std::set<std::string> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring n = fd.cFileName;
            if (n != L"." && n != L"..") names.insert(utf8(n));
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    std::string r;
    for (const std::string& n : names) r += (r.empty() ? "" : " ") + n;
    return r;
}

// Values in a failure message: their lengths and first bytes.
std::string brief(const std::vector<std::string>& values) {
    std::string r;
    for (const std::string& v : values) r += "[" + std::to_string(v.size()) + " bytes: " + v.substr(0, 16) + "] ";
    return r;
}

class W32SmallVolume {
public:
    W32SmallVolume() {
        const std::wstring drive = envW(L"JX_WINE_SMALL_DISK");
        if (drive.empty()) {
            const std::string refused = utf8(envW(L"JX_WINE_SMALL_DISK_REFUSED"));
            why_ = refused.empty() ? "no small volume: run through scripts/run-wine-tests.sh" : refused;
            return;
        }
        static int serial;
        folder_ = drive + L"\\jx-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(serial++);
        if (!CreateDirectoryW(folder_.c_str(), nullptr)) {
            why_ = "drive " + utf8(drive) + " is mapped but a folder cannot be made there";
            folder_.clear();
        }
    }
    ~W32SmallVolume() {
        empty();
        if (!folder_.empty()) removeTree(folder_);
    }
    W32SmallVolume(const W32SmallVolume&) = delete;
    W32SmallVolume& operator=(const W32SmallVolume&) = delete;
    bool there() const { return !folder_.empty(); }
    const std::string& why() const { return why_; }
    const std::wstring& folder() const { return folder_; }
    // Uses up the room left, with a file beside the folder (never among its names).
    void fill() {
        filler_ = folder_ + L".filler";
        HANDLE f = CreateFileW(filler_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        static const std::string block(65536, 'f');
        for (DWORD size = 65536; size >= 1; size /= 2) {
            DWORD wrote = 0;
            while (WriteFile(f, block.data(), size, &wrote, nullptr) && wrote == size) {
            }
        }
        CloseHandle(f);
    }
    // Gives the room back.
    void empty() {
        if (!filler_.empty()) DeleteFileW(filler_.c_str());
        filler_.clear();
    }
    // The names in the folder.
    std::string names() const { return namesIn(folder_); }

private:
    std::wstring folder_, filler_;
    std::string why_;
};

// The settings file a write replaces stays the user's: its hard links, its
// Hidden and System attributes; one the user made read-only is left as it
// is, the write answering false.
class W32SettingsRewrite : public W32ServicesTest, public ::testing::WithParamInterface<jxtest::RewriteRow> {};

TEST_P(W32SettingsRewrite, TheSettingsFileStaysTheUsers) {
    // The row of a full disk keeps the settings on the small volume.
    W32SmallVolume volume;
    const bool onVolume = GetParam() == jxtest::RewriteRow::HardLinkOnAFullDiskKeepsTheOldBytes && volume.there();
    if (onVolume) useAppData(volume.folder());
    const std::wstring appData = onVolume ? volume.folder() : root;
    CreateDirectoryW((appData + L"\\Jaxtor").c_str(), nullptr);
    jxtest::RewrittenFileWriter w = jxtest::settingsRewriter(
        appData + L"\\Jaxtor\\Jaxtor.ini", "; the user's own settings\r\n[Rewritten]\r\nkept=old value\r\n",
        "Jaxtor.ini.lock");
    if (onVolume) w.notOnASmallDisk = "";
    jxtest::jxCheckRewrittenFile(w, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, W32SettingsRewrite, ::testing::ValuesIn(jxtest::kRewriteRows), jxtest::rewriteRowName);

// A settings file just under one 4 KiB block (4,094 bytes, as a user's grew),
// on a volume with no room left: a save that makes it longer answers false,
// the file stays byte for byte what it was and nothing is left beside it.
// With room again, the same save answers true and a fresh process reads it
// beside the file's other keys.
TEST_F(W32ServicesTest, ASettingThatDoesNotFitOnAFullVolumeAnswersFalseAndKeepsTheFile) {
    const std::string longer(3000, 'L');
    struct Case {
        const char* what;
        bool fileThere;
        const char* domain;
        const char* key;
        std::string value;
    } cases[] = {
        {"a longer value of a key the file holds", true, "Photo.App", "lastFolder", "C:\\" + longer},
        {"a new key", true, "Photo.App", "zoom", "150"},
        {"a new domain", true, "Other.App", "colour", "blue"},
        {"the first setting, no file yet", false, "Photo.App", "zoom", "150"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        W32SmallVolume vol;
        if (!vol.there()) GTEST_SKIP() << vol.why();
        useAppData(vol.folder());
        const std::wstring dir = vol.folder() + L"\\Jaxtor", ini = dir + L"\\Jaxtor.ini";
        ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
        std::wstring text = L"[Photo.App]\r\nlastFolder=C:\\Photos\r\npad=";
        const size_t padded = (4094 - 2) / 2 - text.size() - 2;
        text += std::wstring(padded, L'p') + L"\r\n";
        const std::string pad(padded, 'p');
        std::string bytes("\xFF\xFE", 2);
        bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
        ASSERT_EQ(bytes.size(), 4094u);
        if (c.fileThere) writeFile(ini, bytes);
        const std::string before = readFile(ini);
        vol.fill();
        Ref<JXKeyValueStore> store = JXKeyValueStore::forDomain(c.domain);
        EXPECT_FALSE(store->setString(c.key, c.value.c_str())) << "the value did not reach the disk";
        const std::string now = readFile(ini);
        EXPECT_TRUE(now == before) << "the file was changed: " << now.size() << " bytes, " << before.size() << " before";
        // The writers' lock file stays, as after every save.
        EXPECT_EQ(namesIn(dir), c.fileThere ? "Jaxtor.ini Jaxtor.ini.lock" : "Jaxtor.ini.lock")
            << "nothing is left beside the settings file";
        vol.empty();
        EXPECT_TRUE(store->setString(c.key, c.value.c_str())) << "with room";
        const auto back = readInANewProcess(root, c.domain, {c.key, "pad"});
        const bool photo = std::string(c.domain) == "Photo.App";
        const std::string padRead = c.fileThere && photo ? pad : "(none)";
        EXPECT_TRUE(back == (std::vector<std::string>{c.value, padRead})) << "a new process reads " << brief(back);
        if (!photo) {
            const auto kept = readInANewProcess(root, "Photo.App", {"lastFolder", "pad"});
            EXPECT_TRUE(kept == (std::vector<std::string>{"C:\\Photos", pad})) << "a new process reads " << brief(kept);
        }
        useAppData(root);
    }
}

// Copies and moves onto a file on a 1 MiB volume, from the temporary folder's
// volume: one that does not fit answers 0 with ENOSPC, the file there keeps
// its bytes, the original stays, and nothing is left beside the file (a next
// small move finds the room it had); one onto a read-only file, or one whose
// last step fails (the file there is held open by another), leaves nothing
// either and the original where it was; one that fits replaces the file whole.
TEST_F(W32ServicesTest, ACopyOrMoveThatDoesNotFitOnAFullVolumeKeepsTheFileAndLeavesNothing) {
    const std::string twoMegabytes(2 * 1024 * 1024, 'n'), sixHundred(600 * 1024, 's'), four = "four";
    const std::string three = "old", oldSixHundred(600 * 1024, 'o'), none = "<missing>";
    enum class Op { Copy, Move };
    struct Case {
        const char* what;
        Op op;
        const std::string& source;
        const std::string& old;  // what the target holds, or none
        bool readOnly;           // the target: read-only (copies), held open by another (moves)
        int32_t answer;
        int err;
    } cases[] = {
        {"copy 2 MB onto a file of 3 bytes", Op::Copy, twoMegabytes, three, false, 0, ENOSPC},
        {"copy 2 MB to a new name", Op::Copy, twoMegabytes, none, false, 0, ENOSPC},
        {"copy 600 KB onto a file of 600 KB", Op::Copy, sixHundred, oldSixHundred, false, 0, ENOSPC},
        {"copy 4 bytes onto a read-only file", Op::Copy, four, three, true, 0, EACCES},
        {"copy 4 bytes onto a file of 3 bytes", Op::Copy, four, three, false, 1, 0},
        {"move 2 MB onto a file of 3 bytes", Op::Move, twoMegabytes, three, false, 0, ENOSPC},
        {"move 2 MB to a new name", Op::Move, twoMegabytes, none, false, 0, ENOSPC},
        {"move 600 KB onto a file of 600 KB", Op::Move, sixHundred, oldSixHundred, false, 0, ENOSPC},
        {"move 4 bytes onto a file held open", Op::Move, four, three, true, 0, EACCES},
        {"move 4 bytes onto a file of 3 bytes", Op::Move, four, three, false, 1, 0},
        {"move 4 bytes to a new name", Op::Move, four, none, false, 1, 0},
    };
    W32SmallVolume vol;
    if (!vol.there()) GTEST_SKIP() << vol.why();
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "target" + std::to_string(k);
        const std::wstring from = root + L"\\source" + std::to_wstring(k++);
        const std::wstring to = vol.folder() + L"\\" + std::wstring(name.begin(), name.end());
        writeFile(from, c.source);
        if (&c.old != &none) writeFile(to, c.old);
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.readOnly && c.op == Op::Copy) SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_READONLY);
        if (c.readOnly && c.op == Op::Move)
            held = CreateFileW(to.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        const std::string namesBefore = vol.names();
        errno = 0;
        const int32_t got = c.op == Op::Copy ? d->fileCopy(utf8(from).c_str(), utf8(to).c_str())
                                             : d->fileRename(utf8(from).c_str(), utf8(to).c_str());
        const int err = errno;
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        EXPECT_EQ(got, c.answer);
        if (c.answer == 1) {
            EXPECT_TRUE(readFileWhole(to) == c.source) << "not the whole copy";
            EXPECT_EQ(exists(from), c.op == Op::Copy);
            EXPECT_EQ(vol.names(), name) << "nothing is left beside the file";
        } else {
            EXPECT_EQ(err, c.err);
            const std::string now = readFileWhole(to);
            EXPECT_EQ(now.size(), c.old.size());
            EXPECT_TRUE(now == c.old) << "the file there was changed";
            EXPECT_TRUE(readFileWhole(from) == c.source) << "the original stays";
            EXPECT_EQ(vol.names(), namesBefore) << "nothing is left beside the file";
        }
        SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(to.c_str());
        DeleteFileW(from.c_str());
    }
}

// Moves of a 600 KB file from the 1 MiB volume, full, to another volume.
// Where the last step fails the answer is 0 and, once every handle is
// closed, the original is under its name with its bytes, the file there as
// it was, and nothing of the move left on either volume: also when a reader
// holds the original open and lets it be deleted (a delete then only marks
// it: its name and its room stay until the reader closes it, and then it
// goes). Under Wine a file held open cannot be replaced by any rename, so the
// first try of the move fails before it finds the volumes differ; the file
// that cannot be replaced is a mount point (JX_WINE_BUSY_TARGET, made by
// scripts/run-wine-tests.sh), which a rename from another volume meets only
// after the volumes are found to differ. A move that succeeds leaves the file
// only at the target, a reader or not.
TEST_F(W32ServicesTest, AFailedMoveFromAFullVolumeKeepsTheOriginalUnderItsName) {
    const std::string sixHundred(600 * 1024, 's'), old = "old";
    struct Case {
        const char* what;
        bool busy;    // the target cannot be replaced
        bool reader;  // the original open by the test for reading, sharing its deletion
        int32_t answer;
    } cases[] = {
        {"the target cannot be replaced, a reader holds the original", true, true, 0},
        {"the target cannot be replaced, no reader", true, false, 0},
        {"the move succeeds, a reader holds the original", false, true, 1},
        {"the move succeeds, no reader", false, false, 1},
    };
    W32SmallVolume vol;
    if (!vol.there()) GTEST_SKIP() << vol.why();
    const std::wstring busy = envW(L"JX_WINE_BUSY_TARGET");
    if (busy.empty()) {
        const std::string refused = utf8(envW(L"JX_WINE_BUSY_TARGET_REFUSED"));
        GTEST_SKIP() << (refused.empty() ? "no mount point: run through scripts/run-wine-tests.sh" : refused);
    }
    const std::wstring busyDir = busy.substr(0, busy.find_last_of(L'\\'));
    const std::wstring dst = root + L"\\targets";
    ASSERT_TRUE(CreateDirectoryW(dst.c_str(), nullptr));
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring from = vol.folder() + L"\\source" + std::to_wstring(k);
        const std::wstring to = c.busy ? busy : dst + L"\\target" + std::to_wstring(k);
        const std::wstring toDir = c.busy ? busyDir : dst;
        ++k;
        writeFile(from, sixHundred);
        writeFile(to, old);
        vol.fill();
        const std::string sourceNames = vol.names(), targetNames = namesIn(toDir);
        HANDLE reader = INVALID_HANDLE_VALUE;
        if (c.reader) {
            reader = CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(reader, INVALID_HANDLE_VALUE);
        }
        const int32_t got = d->fileRename(utf8(from).c_str(), utf8(to).c_str());
        if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
        EXPECT_EQ(got, c.answer);
        if (c.answer == 1) {
            EXPECT_TRUE(readFileWhole(to) == sixHundred) << "not the whole file: " << brief({readFileWhole(to)});
            EXPECT_EQ(vol.names(), "") << "the original goes, and nothing is left in its place";
        } else {
            EXPECT_TRUE(readFileWhole(from) == sixHundred)
                << "the original stays under its name: " << brief({readFileWhole(from)});
            EXPECT_EQ(readFileWhole(to), old) << "the file there stays";
            EXPECT_EQ(vol.names(), sourceNames) << "nothing is left beside the original";
        }
        EXPECT_EQ(namesIn(toDir), targetNames) << "nothing is left beside the target";
        vol.empty();
        DeleteFileW(from.c_str());
        if (!c.busy) DeleteFileW(to.c_str());
    }
}

// ---- font families ------------------------------------------------------------------------------------
TEST_F(W32ServicesTest, FontFamilyTable) {
    EXPECT_EQ(d->fontFamilyCount(), 12);
    const struct {
        int32_t idx, cap, result;
        const char* name;
    } cases[] = {
        {0, 64, 5, "Arial"},    {11, 64, 8, "Segoe UI"}, {1, 4, 3, "Tim"}, {10, 64, 17, "Palatino Linotype"},
        {12, 64, -1, nullptr}, {-1, 64, -1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.idx);
        char out[64] = "untouched";
        EXPECT_EQ(d->fontFamilyName(c.idx, out, c.cap), c.result);
        if (c.name) {
            EXPECT_STREQ(out, c.name);
        }
    }
}

// ---- files ------------------------------------------------------------------------------------------
std::set<std::string> lines(const char* text) {
    std::set<std::string> r;
    for (const char* p = text; *p;) {
        const char* nl = std::strchr(p, '\n');
        if (!nl) {
            r.insert(std::string(p) + "<unterminated>");
            break;
        }
        r.insert(std::string(p, size_t(nl - p)));
        p = nl + 1;
    }
    return r;
}

TEST_F(W32ServicesTest, ListingLinesAndTheReserve) {
    const std::wstring dir = root + L"\\list";
    CreateDirectoryW(dir.c_str(), nullptr);
    writeFile(dir + L"\\five.txt", "12345");
    CreateDirectoryW((dir + L"\\sub").c_str(), nullptr);
    writeFile(dir + L"\\\u00E9\u65E5\u672C.bin", "");
    const std::string path = utf8(dir);
    std::vector<char> out(4096, 'x');
    EXPECT_EQ(d->listDir(path.c_str(), out.data(), int32_t(out.size())), 3);
    EXPECT_EQ(lines(out.data()),
              (std::set<std::string>{"f\t5\tfive.txt", "d\t0\tsub", "f\t0\t\xC3\xA9\xE6\x97\xA5\xE6\x9C\xAC.bin"}));
    // A buffer no larger than the reserve holds no line.
    std::vector<char> small(300, 'x');
    EXPECT_EQ(d->listDir(path.c_str(), small.data(), 300), 0);
    EXPECT_EQ(small[0], 0);
    // One byte past the reserve: the first line is written whole, then no more.
    std::vector<char> one(301, 'x');
    const int32_t n = d->listDir(path.c_str(), one.data(), 301);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(lines(one.data()).size(), 1u);
    EXPECT_EQ(one.data()[std::strlen(one.data()) - 1], '\n');
    // A folder that is not there.
    EXPECT_EQ(d->listDir((path + "\\missing").c_str(), out.data(), int32_t(out.size())), -1);
    EXPECT_EQ(out[0], 0);
}

// Sizes past 32 bits are listed whole (sparse files: no disk space is used).
TEST_F(W32ServicesTest, ListingShowsSizesOfFourGigabytesAndMore) {
    const std::wstring dir = root + L"\\big";
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    const struct {
        const wchar_t* name;
        uint64_t size;
    } files[] = {
        {L"under.bin", 0xFFFFFFFFull},
        {L"four.bin", 0x100000000ull},
        {L"five.bin", 5ull * 1024 * 1024 * 1024 + 7},
    };
    std::set<std::string> want;
    for (const auto& f : files) {
        const std::wstring path = dir + L"\\" + f.name;
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD got = 0;
        DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &got, nullptr);
        LARGE_INTEGER end;
        end.QuadPart = LONGLONG(f.size);
        const bool sized = SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
        CloseHandle(h);
        ASSERT_TRUE(sized) << utf8(f.name);
        want.insert("f\t" + std::to_string(f.size) + "\t" + utf8(f.name));
    }
    std::vector<char> out(4096);
    EXPECT_EQ(d->listDir(utf8(dir).c_str(), out.data(), int32_t(out.size())), 3);
    EXPECT_EQ(lines(out.data()), want);
    for (const auto& f : files) DeleteFileW((dir + L"\\" + f.name).c_str());
    RemoveDirectoryW(dir.c_str());
}

// Rename and copy replace an existing file (the panel asks first); a folder
// is neither copied nor replaced, and every failure leaves errno saying why.
TEST_F(W32ServicesTest, RenameAndCopyReplaceFilesAndFailuresSayWhy) {
    const std::wstring a = root + L"\\a.txt", b = root + L"\\b.txt", c = root + L"\\c.txt", sub = root + L"\\sub";
    writeFile(a, "first");
    writeFile(b, "second");
    ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
    EXPECT_EQ(d->fileCopy(utf8(a).c_str(), utf8(c).c_str()), 1);
    EXPECT_EQ(d->fileRename(utf8(a).c_str(), utf8(b).c_str()), 1);
    EXPECT_FALSE(exists(a));
    EXPECT_EQ(readFile(b), "first");
    writeFile(c, "third");
    EXPECT_EQ(d->fileCopy(utf8(c).c_str(), utf8(b).c_str()), 1);
    EXPECT_EQ(readFile(b), "third");
    struct Case {
        const char* what;
        std::function<int32_t()> op;
        int err;
    } cases[] = {
        {"copy a missing file", [&] { return d->fileCopy(utf8(root + L"\\none").c_str(), utf8(b).c_str()); }, ENOENT},
        {"copy a folder", [&] { return d->fileCopy(utf8(sub).c_str(), utf8(root + L"\\x").c_str()); }, EISDIR},
        {"copy onto a folder", [&] { return d->fileCopy(utf8(b).c_str(), utf8(sub).c_str()); }, EISDIR},
        {"delete a missing file", [&] { return d->fileDelete(utf8(a).c_str()); }, ENOENT},
        {"rename a missing file", [&] { return d->fileRename(utf8(a).c_str(), utf8(c).c_str()); }, ENOENT},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        errno = 0;
        EXPECT_EQ(k.op(), 0);
        EXPECT_EQ(errno, k.err);
    }
    EXPECT_EQ(readFile(b), "third");
    EXPECT_TRUE(exists(sub));
}

// A symbolic link of the system below Wine at link, naming target (made by
// its own ln); false where there is no such system or the link was not made.
bool unixLink(const std::wstring& target, const std::wstring& link) {
    using UnixName = char*(CDECL*)(LPCWSTR);
    auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName) return false;
    char* t = unixName(target.c_str());
    char* l = unixName(link.c_str());
    std::wstring cmd;
    if (t && l) {
        std::wstring wt, wl;
        w32ToWide(t, &wt, false);
        w32ToWide(l, &wl, false);
        cmd = L"Z:\\bin\\ln -s \"" + wt + L"\" \"" + wl + L"\"";
    }
    HeapFree(GetProcessHeap(), 0, t);
    HeapFree(GetProcessHeap(), 0, l);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (cmd.empty() || !CreateProcessW(L"Z:\\bin\\ln", cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    // The handle may end before the program has run: the link is waited for.
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    for (const ULONGLONG until = GetTickCount64() + 10000; !exists(link) && GetTickCount64() < until;) Sleep(10);
    return exists(link);
}

// A Copy onto a link to a file reaches the file it names, as a copy written
// into the target did: the link stays, and both read the copy.
TEST_F(W32ServicesTest, ACopyOntoALinkReachesTheFileItNames) {
    const std::wstring dir = root + L"\\links";
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    const std::wstring src = dir + L"\\src.txt", named = dir + L"\\named.txt", link = dir + L"\\link.txt";
    writeFile(src, "copied");
    writeFile(named, "named");
    if (!unixLink(named, link)) GTEST_SKIP() << "no symbolic link could be made (outside Wine)";
    EXPECT_EQ(d->fileCopy(utf8(src).c_str(), utf8(link).c_str()), 1);
    EXPECT_EQ(readFile(named), "copied") << "the file the link names gets the copy";
    EXPECT_EQ(readFile(link), "copied");
    writeFile(named, "again");
    EXPECT_EQ(readFile(link), "again") << "the link still names the file";
    EXPECT_EQ(namesIn(dir), "link.txt named.txt src.txt") << "nothing is left beside";
}

// Starts a program of the system below Wine (path in Z:\...) with the
// command line args and waits until done() holds, for ten seconds at most:
// Wine may signal the end of such a program before it has run, so what it
// does is looked for. Whether done() held in time.
bool runUnixProgram(const std::wstring& program, const std::wstring& args, const std::function<bool()>& done) {
    std::wstring cmd = program + L" " + args;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    for (const ULONGLONG until = GetTickCount64() + 10000; !done() && GetTickCount64() < until;) Sleep(10);
    return done();
}

// The name of a path in the system below Wine; empty outside Wine.
std::wstring unixNameOf(const std::wstring& path) {
    using UnixName = char*(CDECL*)(LPCWSTR);
    auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* n = unixName ? unixName(path.c_str()) : nullptr;
    std::wstring w;
    if (n) w32ToWide(n, &w, false);
    HeapFree(GetProcessHeap(), 0, n);
    return w;
}

// A second drive letter for a folder, for as long as this lives: made as
// subst makes it (DefineDosDeviceW) where the system resolves such letters;
// under Wine, which does not, a letter of its prefix naming a second mount
// of the folder (a bind mount, as a share or a container's volume shows a
// folder twice), or the folder itself where no mount can be made.
class SecondDriveLetter {
public:
    SecondDriveLetter(const std::wstring& folder, const std::wstring& probe) : probe_(probe) {
        const DWORD used = GetLogicalDrives();
        for (wchar_t c = L'P'; c <= L'Y' && letter_.empty(); ++c)
            if (!(used & (1u << (c - L'A')))) letter_ = std::wstring(1, c) + L":";
        if (letter_.empty()) {
            why_ = "no free drive letter";
            return;
        }
        if (DefineDosDeviceW(0, letter_.c_str(), folder.c_str())) {
            if (reaches(probe)) {
                defined_ = true;
                how_ = "subst";
                return;
            }
            DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, letter_.c_str(), folder.c_str());
        }
        wchar_t prefix[MAX_PATH] = {};
        const std::wstring unixFolder = unixNameOf(folder);
        if (unixFolder.empty() || !GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH)) {
            why_ = "no drive letter could be made for the folder";
            return;
        }
        std::wstring target = unixFolder;
        view_ = folder + L".view";
        CreateDirectoryW(view_.c_str(), nullptr);
        unixView_ = unixNameOf(view_);
        const std::wstring seen = view_ + L"\\" + probe;
        auto mounted = [&] { return GetFileAttributesW(seen.c_str()) != INVALID_FILE_ATTRIBUTES; };
        if (!unixView_.empty() &&
            runUnixProgram(L"Z:\\bin\\mount", L"--bind \"" + unixFolder + L"\" \"" + unixView_ + L"\"", mounted)) {
            target = unixView_;
            how_ = "a bind mount";
        } else {
            unixView_.clear();
            how_ = "the folder itself (no bind mount could be made)";
        }
        std::wstring name = letter_;  // the prefix names its letters in lower case
        for (wchar_t& c : name) c = wchar_t(towlower(c));
        link_ = std::wstring(prefix) + L"/dosdevices/" + name;
        if (!runUnixProgram(L"Z:\\bin\\ln", L"-sfn \"" + target + L"\" \"" + link_ + L"\"", [&] { return reaches(probe); }))
            why_ = "the prefix took no drive letter for the folder";
    }
    ~SecondDriveLetter() {
        if (defined_) DefineDosDeviceW(DDD_REMOVE_DEFINITION, letter_.c_str(), nullptr);
        if (!link_.empty()) runUnixProgram(L"Z:\\bin\\rm", L"-f \"" + link_ + L"\"", [&] { return !reaches(probe_); });
        if (!unixView_.empty()) {
            const std::wstring seen = view_ + L"\\" + probe_;
            runUnixProgram(L"Z:\\bin\\umount", L"-l \"" + unixView_ + L"\"",
                           [&] { return GetFileAttributesW(seen.c_str()) == INVALID_FILE_ATTRIBUTES; });
        }
        if (!view_.empty()) RemoveDirectoryW(view_.c_str());
    }
    SecondDriveLetter(const SecondDriveLetter&) = delete;
    SecondDriveLetter& operator=(const SecondDriveLetter&) = delete;
    bool there() const { return why_.empty() && !letter_.empty(); }
    const std::string& why() const { return why_; }
    const char* how() const { return how_; }
    std::wstring root() const { return letter_ + L"\\"; }

private:
    bool reaches(const std::wstring& name) const {
        return GetFileAttributesW((letter_ + L"\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    std::wstring probe_, letter_, view_, unixView_, link_;
    bool defined_ = false;
    const char* how_ = "";
    std::string why_;
};

// The identity of a file (volume and number), its number of names, or
// nothing when it cannot be opened.
struct FileIdentity {
    bool there = false;
    FILE_ID_INFO id{};
    DWORD links = 0;
    // The file's number alone: every path compared here is of one volume,
    // and Wine may answer another volume number for the same file while
    // another test changes the prefix's drive letters.
    bool operator==(const FileIdentity& o) const {
        return there == o.there && memcmp(&id.FileId, &o.id.FileId, sizeof id.FileId) == 0;
    }
};
FileIdentity identityOf(const std::wstring& path) {
    FileIdentity r;
    HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return r;
    BY_HANDLE_FILE_INFORMATION bi{};
    r.there = GetFileInformationByHandleEx(h, FileIdInfo, &r.id, sizeof r.id) && GetFileInformationByHandle(h, &bi);
    r.links = bi.nNumberOfLinks;
    CloseHandle(h);
    return r;
}

// A move or copy of a file onto itself through a second drive letter of its
// folder (subst, a share, or under Wine a letter of the prefix naming a
// second mount of the folder), or through a hard link, changes nothing: the
// file keeps its bytes, its identity and its other names, and nothing is
// left beside it. A move answers 1, as a rename onto a second name of a file
// does; a copy answers 0 (EEXIST).
TEST_F(W32ServicesTest, AMoveOrCopyOntoItselfThroughAnotherDriveLetterChangesNothing) {
    const std::wstring real = root + L"\\real", doc = real + L"\\doc.txt", hard = real + L"\\hard.txt",
                       sub = real + L"\\sub";
    ASSERT_TRUE(CreateDirectoryW(real.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
    writeFile(sub + L"\\inner.txt", "inner");
    SecondDriveLetter second(real, L"sub\\inner.txt");
    if (!second.there()) GTEST_SKIP() << second.why();
    const std::wstring other = second.root();
    struct Case {
        const char* what;
        bool copy;
        std::wstring from, to;
        int32_t answer;
    } cases[] = {
        {"a move onto its own name through another drive letter", false, doc, other + L"doc.txt", 1},
        {"a move back through the other drive letter", false, other + L"doc.txt", doc, 1},
        {"a folder moved onto itself through another drive letter", false, sub, other + L"sub", 1},
        {"a copy onto its own name", true, doc, doc, 0},
        {"a copy onto a hard link of itself", true, doc, hard, 0},
        {"a copy onto its own name through another drive letter", true, doc, other + L"doc.txt", 0},
        {"a copy onto a hard link of itself through another drive letter", true, doc, other + L"hard.txt", 0},
    };
    SCOPED_TRACE(second.how());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileW(hard.c_str());
        DeleteFileW(doc.c_str());
        writeFile(doc, "the user's document");
        ASSERT_TRUE(CreateHardLinkW(hard.c_str(), doc.c_str(), nullptr));
        const FileIdentity before = identityOf(doc), subBefore = identityOf(sub);
        ASSERT_TRUE(before.there);
        errno = 0;
        const int32_t got = c.copy ? d->fileCopy(utf8(c.from).c_str(), utf8(c.to).c_str())
                                   : d->fileRename(utf8(c.from).c_str(), utf8(c.to).c_str());
        EXPECT_EQ(got, c.answer);
        if (c.answer == 0) EXPECT_EQ(errno, EEXIST);
        const FileIdentity now = identityOf(doc);
        EXPECT_EQ(readFile(doc), "the user's document");
        EXPECT_TRUE(now == before) << "the document was replaced";
        EXPECT_EQ(now.links, 2u) << "the hard link was parted from it";
        EXPECT_EQ(readFile(hard), "the user's document");
        EXPECT_TRUE(identityOf(sub) == subBefore) << "the folder was replaced";
        EXPECT_EQ(readFile(sub + L"\\inner.txt"), "inner");
        EXPECT_EQ(namesIn(real), "doc.txt hard.txt sub") << "a name appeared or went";
    }
}

TEST_F(W32ServicesTest, NonAsciiNamesKeepTheirSpelling) {
    const struct {
        const wchar_t* name;
        const wchar_t* copy;
        const wchar_t* renamed;
    } cases[] = {
        {L"caf\u00E9.txt", L"caf\u00E9 copie.txt", L"na\u00EFve.txt"},
        {L"\u65E5\u672C.txt", L"\u65E5\u672C\u8A9E.txt", L"\u6771\u4EAC.txt"},
        {L"\u00E9\u65E5\U0001F600.txt", L"b\u00E9.txt", L"c\u65E5.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.name));
        const std::wstring src = root + L"\\" + c.name, cp = root + L"\\" + c.copy, mv = root + L"\\" + c.renamed;
        writeFile(src, "data");
        std::vector<char> out(4096);
        ASSERT_GE(d->listDir(utf8(root).c_str(), out.data(), int32_t(out.size())), 1);
        EXPECT_EQ(lines(out.data()).count("f\t4\t" + utf8(c.name)), 1u);
        EXPECT_EQ(d->fileCopy(utf8(src).c_str(), utf8(cp).c_str()), 1);
        EXPECT_EQ(readFile(cp), "data");
        EXPECT_EQ(d->fileRename(utf8(cp).c_str(), utf8(mv).c_str()), 1);
        EXPECT_FALSE(exists(cp));
        EXPECT_EQ(readFile(mv), "data");
        EXPECT_EQ(d->fileDelete(utf8(mv).c_str()), 1);
        EXPECT_EQ(d->fileDelete(utf8(src).c_str()), 1);
        EXPECT_FALSE(exists(mv));
        EXPECT_FALSE(exists(src));
    }
}

}  // namespace

// ---- names Windows would rewrite -------------------------------------------------------------------
// Windows cuts the dots and spaces that end a name ("x." names "x") unless a
// path comes in its "\\?\" form. Files of such names (made by another
// system, or through that form) are listed as they are, and every operation
// acts on exactly the name it is given, never on its plain twin beside it,
// however the path is written: whole, with '/', relative to the current
// folder, or from the current drive's root.
TEST_F(W32ServicesTest, NamesEndingInDotsOrSpacesAreActedOnExactly) {
    struct Case {
        const wchar_t* name;  // ends in dots or spaces
        const wchar_t* twin;  // the name Windows would make of it
    } cases[] = {
        {L"x.", L"x"}, {L"x..", L"x"}, {L"y ", L"y"}, {L"y. ", L"y"}, {L"z . .", L"z"},
    };
    enum class Form { whole, slashes, relative, fromDriveRoot };
    const Form forms[] = {Form::whole, Form::slashes, Form::relative, Form::fromDriveRoot};
    const char* const formNames[] = {"whole", "with '/'", "relative to the current folder",
                                     "from the current drive's root"};
    ASSERT_TRUE(root.size() > 3 && root[1] == L':') << "the test's folder is on no drive";
    wchar_t was[MAX_PATH] = {};
    ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, was), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(root.c_str()));
    struct Back {
        const wchar_t* to;
        ~Back() { SetCurrentDirectoryW(to); }
    } back{was};
    int n = 0;
    for (const Case& c : cases)
    for (const Form form : forms) {
        SCOPED_TRACE(utf8(c.name) + ", " + formNames[int(form)]);
        const std::wstring dir = root + L"\\names" + std::to_wstring(++n);
        ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
        const std::wstring odd = dir + L"\\" + c.name, twin = dir + L"\\" + c.twin;
        writeFile(exactly(odd), "odd");
        writeFile(twin, "twin!");
        ASSERT_EQ(readFile(exactly(odd)), "odd") << "the test's own file was not made under its name";
        auto given = [&](const std::wstring& p) {
            std::string s = utf8(p);
            if (form == Form::slashes) std::replace(s.begin(), s.end(), '\\', '/');
            if (form == Form::relative) s = s.substr(utf8(root).size() + 1);
            if (form == Form::fromDriveRoot) s = s.substr(2);
            return s;
        };
        std::vector<char> out(4096);
        EXPECT_EQ(d->listDir(given(dir).c_str(), out.data(), int32_t(out.size())), 2);
        EXPECT_EQ(lines(out.data()), (std::set<std::string>{"f\t3\t" + utf8(c.name), "f\t5\t" + utf8(c.twin)}));

        const std::wstring copy = dir + L"\\copy of " + c.name, moved = dir + L"\\moved " + c.name;
        EXPECT_EQ(d->fileCopy(given(odd).c_str(), given(copy).c_str()), 1);
        EXPECT_EQ(readFile(exactly(copy)), "odd") << "the copy holds another file's bytes";
        EXPECT_FALSE(exists(exactly(dir + L"\\copy of " + c.twin))) << "the copy went to another name";
        EXPECT_EQ(d->fileRename(given(odd).c_str(), given(moved).c_str()), 1);
        EXPECT_FALSE(exists(exactly(odd)));
        EXPECT_EQ(readFile(exactly(moved)), "odd");
        EXPECT_EQ(d->fileRename(given(moved).c_str(), given(odd).c_str()), 1);
        EXPECT_EQ(d->fileDelete(given(copy).c_str()), 1);
        EXPECT_EQ(d->fileDelete(given(odd).c_str()), 1);
        EXPECT_FALSE(exists(exactly(odd))) << "the file named was not deleted";
        EXPECT_FALSE(exists(exactly(copy)));
        EXPECT_EQ(readFile(twin), "twin!") << "its twin was touched";
        EXPECT_EQ(d->listDir(given(dir).c_str(), out.data(), int32_t(out.size())), 1);
        EXPECT_EQ(lines(out.data()), (std::set<std::string>{"f\t5\t" + utf8(c.twin)}));
        errno = 0;
        EXPECT_EQ(d->fileDelete(given(odd).c_str()), 0) << "a name that is gone is not its twin";
        EXPECT_EQ(errno, ENOENT);
        EXPECT_EQ(readFile(twin), "twin!");
    }
}

// The settings file's path is given to the system the same way: a profile
// folder whose name ends in a dot holds the settings, and its twin beside it
// is never touched (the driver reads and writes the file itself, so no
// profile function gets the chance to cut that dot).
TEST_F(W32ServicesTest, SettingsInAFolderEndingInADotNeverReachItsTwin) {
    const std::wstring dotted = root + L"\\data.", twin = root + L"\\data";
    ASSERT_TRUE(CreateDirectoryW(exactly(dotted).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(twin.c_str(), nullptr));
    useAppData(dotted);
    EXPECT_TRUE(d->settingSet("Dotted", "key", "value"));
    EXPECT_EQ(get("Dotted", "key"), "value");
    EXPECT_TRUE(exists(exactly(dotted + L"\\Jaxtor\\Jaxtor.ini"))) << "no settings file in the folder";
    EXPECT_FALSE(exists(twin + L"\\Jaxtor")) << "the settings went to the twin folder";
}

// A rename or copy onto "b." beside "b" makes "b." and leaves "b"; a folder
// "d." beside "d" is listed, entered, renamed and moved into as itself.
TEST_F(W32ServicesTest, ATargetEndingInADotIsNotItsTwin) {
    const std::wstring dir = root + L"\\targets";
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    const std::wstring a = dir + L"\\a", b = dir + L"\\b", bDot = dir + L"\\b.", c = dir + L"\\c";
    writeFile(a, "from a");
    writeFile(b, "the user's b");
    writeFile(c, "from c");
    EXPECT_EQ(d->fileRename(utf8(a).c_str(), utf8(bDot).c_str()), 1);
    EXPECT_EQ(readFile(b), "the user's b") << "a rename onto \"b.\" replaced \"b\"";
    EXPECT_EQ(readFile(exactly(bDot)), "from a");
    EXPECT_EQ(d->fileCopy(utf8(c).c_str(), utf8(dir + L"\\b ").c_str()), 1);
    EXPECT_EQ(readFile(b), "the user's b") << "a copy onto \"b \" replaced \"b\"";
    EXPECT_EQ(readFile(exactly(dir + L"\\b ")), "from c");
    // Onto "b " again, now that it is there (the copy follows a link at its
    // target: the file found must be "b " itself, not "b").
    writeFile(a, "from a again");
    EXPECT_EQ(d->fileCopy(utf8(a).c_str(), utf8(dir + L"\\b ").c_str()), 1);
    EXPECT_EQ(readFile(b), "the user's b") << "a copy onto the \"b \" there replaced \"b\"";
    EXPECT_EQ(readFile(exactly(dir + L"\\b ")), "from a again");
    // And a rename onto the "b." there replaces "b." alone.
    writeFile(a, "from a");
    EXPECT_EQ(d->fileRename(utf8(a).c_str(), utf8(bDot).c_str()), 1);
    EXPECT_EQ(readFile(b), "the user's b") << "a rename onto the \"b.\" there replaced \"b\"";
    EXPECT_EQ(readFile(exactly(bDot)), "from a");
    EXPECT_FALSE(exists(a));

    const std::wstring folder = dir + L"\\d", folderDot = dir + L"\\d.";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(exactly(folderDot).c_str(), nullptr));
    writeFile(folder + L"\\in d", "1");
    writeFile(exactly(folderDot + L"\\in d."), "22");
    std::vector<char> out(4096);
    EXPECT_EQ(d->listDir(utf8(dir).c_str(), out.data(), int32_t(out.size())), 6);
    EXPECT_EQ(lines(out.data()), (std::set<std::string>{"f\t6\tb.", "f\t12\tb ", "f\t12\tb", "f\t6\tc", "d\t0\td",
                                                         "d\t0\td."}));
    EXPECT_EQ(d->listDir(utf8(folderDot).c_str(), out.data(), int32_t(out.size())), 1);
    EXPECT_EQ(lines(out.data()), (std::set<std::string>{"f\t2\tin d."}));
    // Into the folder, by a path with a "." step and a trailing separator.
    EXPECT_EQ(d->fileRename(utf8(c).c_str(), (utf8(dir) + "/./d./c").c_str()), 1);
    EXPECT_EQ(readFile(exactly(folderDot + L"\\c")), "from c");
    EXPECT_FALSE(exists(folder + L"\\c")) << "moved into \"d\"";
    const std::wstring eDot = dir + L"\\e.";
    EXPECT_EQ(d->fileRename(utf8(folderDot).c_str(), utf8(eDot).c_str()), 1);
    EXPECT_TRUE(exists(exactly(eDot + L"\\in d.")));
    EXPECT_FALSE(exists(exactly(folderDot)));
    EXPECT_EQ(readFile(folder + L"\\in d"), "1") << "the folder \"d\" was touched";
    EXPECT_EQ(d->listDir((utf8(dir) + "\\sub\\..\\e.\\").c_str(), out.data(), int32_t(out.size())), 2);
    EXPECT_EQ(lines(out.data()), (std::set<std::string>{"f\t2\tin d.", "f\t6\tc"}));
}

// Names holding a tab or a line break, made by the system below Wine (which
// shows them to Windows programs), have no place in the listing's lines:
// they are left out, as on every build, and the names beside them are listed
// whole.
TEST_F(W32ServicesTest, NamesHoldingATabOrALineBreakAreLeftOutOfTheListing) {
    const std::wstring dir = root + L"\\odd";
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    writeFile(dir + L"\\new", "not the file");
    writeFile(dir + L"\\plain.txt", "12");
    const std::wstring unixDir = unixNameOf(dir);
    if (unixDir.empty()) GTEST_SKIP() << "not under Wine: no such names can be made";
    const wchar_t* odd[] = {L"new\nline.txt", L"tab\tname.txt", L"cr\rname.txt", L"end\n"};
    auto seen = [&] {
        WIN32_FIND_DATAW fd;
        HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
        int n = 0;
        if (h == INVALID_HANDLE_VALUE) return false;
        do n += std::wcspbrk(fd.cFileName, L"\t\n\r") != nullptr;
        while (FindNextFileW(h, &fd));
        FindClose(h);
        return n == int(std::size(odd));
    };
    std::wstring args;
    for (const wchar_t* name : odd) args += L" \"" + unixDir + L"/" + name + L"\"";
    ASSERT_TRUE(runUnixProgram(L"Z:\\bin\\touch", args, seen)) << "the system below did not make the names, or Wine "
                                                                   "does not show them";
    std::vector<char> out(4096);
    EXPECT_EQ(d->listDir(utf8(dir).c_str(), out.data(), int32_t(out.size())), 2);
    EXPECT_EQ(lines(out.data()), (std::set<std::string>{"f\t12\tnew", "f\t2\tplain.txt"}));
}
