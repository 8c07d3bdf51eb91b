// The README's way to save a document, compiled from the README itself (its
// compiled snippets, scripts/readme-snippets.sh, are part of this program)
// and run on Windows: a first save and Save As to names not there yet (one
// outside the ANSI code page), and a save beside files that only look like
// its own, which it leaves as they were.
#include <gtest/gtest.h>
#include <process.h>
#include <windows.h>

#include <filesystem>
#include <cstdlib>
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

// A first save through a link to a file not there yet makes the file the
// link names; the link stays a link. Wine makes no link of its own
// (CreateSymbolicLinkW answers true and makes none) but follows those of the
// system below it: scripts/run-wine-tests.sh makes them, as the cases name
// them, in a folder of their own (JX_WINE_LINKS). Wine lists no link to
// nothing, so a link shows in its folder once its file is there.
TEST(ReadmeDocumentSave, AFirstSaveThroughALinkToNothingYetMakesTheFileItNames) {
    const char* where = std::getenv("JX_WINE_LINKS");
    if (!where || !*where)
        GTEST_SKIP() << "no links made beforehand (JX_WINE_LINKS; scripts/run-wine-tests.sh makes them under Wine)";
    namespace fs = std::filesystem;
    const fs::path top = fs::u8path(where);
    const fs::path made[] = {top / "notyet.txt", top / "Letters" / "Letter.txt", top / "Letters" / "Chained.txt"};
    std::error_code ec;
    for (const fs::path& f : made) fs::remove(f, ec);  // left by an earlier run: the links name nothing again
    jxreadme::checkFirstSavesThroughLinks(top, [](const fs::path&, const fs::path&) { return true; });
    for (const fs::path& f : made) fs::remove(f, ec);
}

TEST(ReadmeDocumentSave, FilesThatOnlyLookLikeItsOwnAreLeftAsTheyAre) {
    Scratch top;
    ASSERT_FALSE(top.path.empty());
    jxreadme::checkLookAlikesAreLeftAlone(top.path, long(_getpid()));
}

}  // namespace
