// The README's way to save a document, compiled from the README itself (its
// compiled snippets, scripts/readme-snippets.sh, are part of this program)
// and run on Windows: a first save and Save As to names not there yet (one
// outside the ANSI code page), and a save beside files that only look like
// its own, which it leaves as they were.
#include <gtest/gtest.h>
#include <process.h>
#include <windows.h>

#include <filesystem>
#include <system_error>

#include "support/ReadmeDocumentSave.h"

namespace {

// A folder of the test's own in the temporary folder, removed with what it
// holds when the test ends.
struct Scratch {
    std::filesystem::path path;
    Scratch() {
        wchar_t base[MAX_PATH] = {}, dir[MAX_PATH] = {};
        if (GetTempPathW(MAX_PATH, base) && GetTempFileNameW(base, L"jxs", 0, dir) && DeleteFileW(dir) &&
            CreateDirectoryW(dir, nullptr))
            path = dir;
    }
    ~Scratch() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

TEST(ReadmeDocumentSave, AFirstSaveOrASaveAsToANewNameMakesTheDocument) {
    Scratch top;
    ASSERT_FALSE(top.path.empty());
    jxreadme::checkFirstSaves(top.path);
}

TEST(ReadmeDocumentSave, FilesThatOnlyLookLikeItsOwnAreLeftAsTheyAre) {
    Scratch top;
    ASSERT_FALSE(top.path.empty());
    jxreadme::checkLookAlikesAreLeftAlone(top.path, long(_getpid()));
}

}  // namespace
