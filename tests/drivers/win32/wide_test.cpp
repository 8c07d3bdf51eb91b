// UTF-8 to UTF-16 conversion of the Windows driver.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "drivers/win32/W32Wide.h"

namespace {

std::string repeat(const char* unit, int n) {
    std::string s;
    for (int k = 0; k < n; ++k) s += unit;
    return s;
}

TEST(W32Wide, ConvertsIntoTheCallersBufferWhenItFits) {
    const std::string a255 = repeat("a", 255), a256 = repeat("a", 256);
    const std::string e200 = repeat("\xc3\xa9", 200);  // two bytes, one unit each
    const std::string clef = "\xf0\x9d\x84\x9e";       // one code point, two units
    struct Row {
        const char* what;
        const char* s;
        int32_t n;
        int32_t length;
        bool inBuffer;
        const wchar_t* expected;  // null: only the length is checked
    } rows[] = {
        {"null with a length", nullptr, 5, 0, true, L""},
        {"zero bytes", "abc", 0, 0, true, L""},
        {"terminated", "caf\xc3\xa9", -1, 4, true, L"caf\u00e9"},
        {"counted, stops early", "abcdef", 3, 3, true, L"abc"},
        {"counted, zero inside", "ab\0cd", 5, 5, true, nullptr},
        {"surrogate pair", clef.c_str(), -1, 2, true, L"\U0001D11E"},
        {"255 units fit 256", a255.c_str(), -1, 255, true, nullptr},
        {"256 units do not", a256.c_str(), -1, 256, false, nullptr},
        {"256 counted units do not", a256.c_str(), 256, 256, false, nullptr},
        {"200 units of two bytes", e200.c_str(), -1, 200, true, nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        wchar_t buf[256];
        int32_t len = -7;
        wchar_t* w = w32Wide(r.s, r.n, buf, 256, &len);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(len, r.length);
        EXPECT_EQ(w == buf, r.inBuffer);
        EXPECT_EQ(w[len], 0);
        if (r.expected) EXPECT_EQ(std::wstring(w), std::wstring(r.expected));
        if (r.length == 256) EXPECT_EQ(std::wstring(w), std::wstring(256, L'a'));
        w32WideDone(w, buf);
    }
}

TEST(W32Wide, MalformedBytesBecomeReplacementCharacters) {
    wchar_t buf[16];
    int32_t len = 0;
    wchar_t* w = w32Wide("a\xff" "b", -1, buf, 16, &len);
    ASSERT_EQ(w, buf);
    EXPECT_EQ(std::wstring(w), std::wstring(L"a\uFFFDb"));
    w32WideDone(w, buf);
}

TEST(W32Wide, TinyBufferGoesToTheHeap) {
    wchar_t one[1];
    int32_t len = 0;
    wchar_t* w = w32Wide("xy", -1, one, 1, &len);
    ASSERT_NE(w, one);
    EXPECT_EQ(std::wstring(w), std::wstring(L"xy"));
    w32WideDone(w, one);
    w = w32Wide("", -1, one, 1, &len);  // the empty text fits a buffer of one
    EXPECT_EQ(w, one);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(one[0], 0);
}

TEST(W32SystemLibrary, LoadsFromTheSystemFolderOnly) {
    EXPECT_NE(w32SystemLibrary("gdi32.dll"), nullptr);
    EXPECT_NE(w32SystemProc("user32.dll", "GetWindow"), nullptr);
    EXPECT_EQ(w32SystemProc("user32.dll", "NoSuchEntryPoint"), nullptr);
    EXPECT_EQ(w32SystemLibrary("jaxtor-no-such-library.dll"), nullptr);
    EXPECT_EQ(w32SystemLibrary(nullptr), nullptr);
}

// A library of a system name dropped beside the program is never picked up.
TEST(W32SystemLibrary, IgnoresALibraryInTheProgramsFolder) {
    char self[MAX_PATH] = {}, lib[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameA(nullptr, self, MAX_PATH), 0u);
    HMODULE jaxtor = GetModuleHandleA("libJaxtor.dll");
    ASSERT_NE(jaxtor, nullptr);
    ASSERT_GT(GetModuleFileNameA(jaxtor, lib, MAX_PATH), 0u);
    std::string planted(self);
    planted = planted.substr(0, planted.find_last_of("\\/") + 1) + "jxplanted.dll";
    ASSERT_TRUE(CopyFileA(lib, planted.c_str(), FALSE));
    EXPECT_EQ(w32SystemLibrary("jxplanted.dll"), nullptr);
    HMODULE byPlainName = LoadLibraryA("jxplanted.dll");  // what a bare-name load would find
    EXPECT_NE(byPlainName, nullptr);
    if (byPlainName) FreeLibrary(byPlainName);
    DeleteFileA(planted.c_str());
}

// A UTF-8 path as the toolkit answers it, opened the way the README's
// application section shows (the same lines): the file gets the name the user
// chose. The C library's fopen, given the same bytes, reads them in the ANSI
// code page and makes another name.
FILE* openPath(const char* path, const wchar_t* wideMode, const char* mode) {
#ifdef _WIN32
    const std::filesystem::path p(std::u8string(reinterpret_cast<const char8_t*>(path)));
    return _wfopen(p.c_str(), wideMode);  // p.c_str() is the UTF-16 name
#else
    (void)wideMode;
    return std::fopen(path, mode);
#endif
}

TEST(W32Paths, AUtf8PathOpensUnderItsOwnName) {
    wchar_t base[MAX_PATH] = {}, dir[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    ASSERT_TRUE(GetTempFileNameW(base, L"jxp", 0, dir));
    DeleteFileW(dir);
    ASSERT_TRUE(CreateDirectoryW(dir, nullptr));
    const std::wstring wideDir = dir;
    const std::wstring name = L"R\u00E9sum\u00E9 \u65E5\u672C.txt";
    const std::wstring full = wideDir + L"\\" + name;
    std::string utf8(size_t(WideCharToMultiByte(CP_UTF8, 0, full.c_str(), -1, nullptr, 0, nullptr, nullptr)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, full.c_str(), -1, utf8.data(), int(utf8.size()), nullptr, nullptr);
    utf8.pop_back();  // the terminating zero
    FILE* f = openPath(utf8.c_str(), L"wb", "wb");
    ASSERT_TRUE(f);
    EXPECT_EQ(std::fwrite("saved", 1, 5, f), 5u);
    EXPECT_EQ(std::fclose(f), 0);
    // The folder holds exactly that name, with its five bytes.
    WIN32_FIND_DATAW found{};
    HANDLE h = FindFirstFileW((wideDir + L"\\*.txt").c_str(), &found);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::wstring(found.cFileName), name);
    EXPECT_EQ(found.nFileSizeLow, 5u);
    EXPECT_FALSE(FindNextFileW(h, &found)) << "a second file";
    FindClose(h);
    // fopen with the same bytes: not the chosen name.
    if (FILE* g = std::fopen(utf8.c_str(), "rb")) {
        std::fclose(g);
        ADD_FAILURE() << "fopen found the file: the code page reads UTF-8";
    }
    DeleteFileW((wideDir + L"\\" + name).c_str());
    RemoveDirectoryW(dir);
}

}  // namespace
