// The README's way to save a document, compiled from the README itself (its
// compiled snippets, scripts/readme-snippets.sh, are part of this program)
// and run on Windows: a first save and Save As to names not there yet (one
// outside the ANSI code page), and a save beside files that only look like
// its own, which it leaves as they were.
#include <gtest/gtest.h>
#include <process.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

#include "support/ReadmeDocumentSave.h"
#include "support/RewrittenFileContract.h"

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

// A document with the read-only attribute is refused with the error a write
// into it gets (EACCES, "Permission denied") and stays as it was: its bytes,
// its attribute, nothing beside it. A writable one beside it is saved.
TEST(ReadmeDocumentSave, AReadOnlyDocumentIsRefusedAndKept) {
    namespace fs = std::filesystem;
    Scratch top;
    ASSERT_FALSE(top.path.empty());
    const std::string old = jxreadme::linesOf(100000, 'o'), fresh = jxreadme::linesOf(120000, 'n');
    struct Case {
        const char* what;
        const wchar_t* name;
        bool readOnly;
    } cases[] = {
        {"read-only", L"Read-only.txt", true},
        {"writable", L"Writable.txt", false},
    };
    std::set<std::string> names;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path doc = top.path / c.name;
        std::ofstream(doc, std::ios::binary) << old;
        if (c.readOnly) {
            ASSERT_TRUE(SetFileAttributesW(doc.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        names.insert(jxreadme::utf8(c.name));
        errno = 0;
        const bool saved = jxreadme::save(doc, fresh);
        EXPECT_EQ(saved, !c.readOnly);
        // What _wfopen answers for a read-only file opened to write. (Wine
        // run as root lets that write in: the attribute is the Unix mode.)
        if (c.readOnly) {
            EXPECT_EQ(errno, EACCES) << std::strerror(errno);
        }
        EXPECT_TRUE(jxreadme::readAll(doc) == (c.readOnly ? old : fresh))
            << (c.readOnly ? "the read-only document was replaced" : "not the whole new document");
        EXPECT_EQ((GetFileAttributesW(doc.c_str()) & FILE_ATTRIBUTE_READONLY) != 0, c.readOnly)
            << "the document keeps its attribute";
        EXPECT_EQ(jxreadme::namesIn(top.path), names) << "nothing is left beside the document";
    }
    for (const Case& c : cases) SetFileAttributesW((top.path / c.name).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Windows cuts the dots and spaces that end a name unless the path comes in
// its "\\?\" form: a save to "x." makes "x." and one onto "y " replaces
// "y ", each beside its plain twin, which stays as it was.
TEST(ReadmeDocumentSave, ANameEndingInADotOrASpaceIsSavedAsItself) {
    namespace fs = std::filesystem;
    Scratch top;
    ASSERT_FALSE(top.path.empty());
    auto exactly = [](const fs::path& p) { return fs::path(L"\\\\?\\" + p.native()); };
    struct Case {
        const wchar_t* name;
        const wchar_t* twin;
        bool there;  // the document is there already
    } cases[] = {
        {L"x.", L"x", false},
        {L"y ", L"y", true},
        {L"z. .", L"z", true},
    };
    std::set<std::string> names;
    for (const Case& c : cases) {
        SCOPED_TRACE(jxreadme::utf8(c.name));
        const fs::path doc = top.path / c.name, twin = top.path / c.twin;
        std::ofstream(twin, std::ios::binary) << "the twin";
        names.insert(jxreadme::utf8(c.twin));
        if (c.there) {
            std::ofstream(exactly(doc), std::ios::binary) << "the old document";
            ASSERT_EQ(jxreadme::readAll(exactly(doc)), "the old document") << "the test's own file was not made";
        }
        const std::string fresh = jxreadme::linesOf(30000, 'n');
        EXPECT_TRUE(jxreadme::save(doc, fresh));
        names.insert(jxreadme::utf8(c.name));
        EXPECT_TRUE(jxreadme::readAll(exactly(doc)) == fresh) << "not the whole new document under its own name";
        EXPECT_EQ(jxreadme::readAll(twin), "the twin") << "the save reached the twin";
        // Given with '/' between names, and a "." step, it is the same document.
        std::string slashes = jxreadme::utf8(top.path) + "/./" + jxreadme::utf8(c.name);
        std::replace(slashes.begin(), slashes.end(), '\\', '/');
        EXPECT_TRUE(saveDocument(slashes.c_str(), "again", 5));
        EXPECT_EQ(jxreadme::readAll(exactly(doc)), "again");
        EXPECT_EQ(jxreadme::readAll(twin), "the twin");
        EXPECT_EQ(jxreadme::namesIn(top.path), names) << "nothing is left beside the document";
    }
    std::error_code ec;
    for (const Case& c : cases) fs::remove(exactly(top.path / c.name), ec);
}

// A save onto a document already there keeps what the document has: its
// hard links and its Hidden and System attributes; a read-only one is left
// as it is.
class ReadmeDocumentRewrite : public ::testing::TestWithParam<jxtest::RewriteRow> {};

TEST_P(ReadmeDocumentRewrite, TheDocumentStaysTheUsers) {
    Scratch top;
    ASSERT_FALSE(top.path.empty());
    jxtest::RewrittenFileWriter w;
    w.file = top.path / L"Notes.txt";
    // The row of a full disk saves on drive T:, a 1 MiB volume of its own that
    // scripts/run-wine-tests.sh mounts (JX_WINE_SMALL_DISK), in a folder of its own.
    std::filesystem::path small;
    const char* drive = std::getenv("JX_WINE_SMALL_DISK");
    if (GetParam() == jxtest::RewriteRow::HardLinkOnAFullDiskKeepsTheOldBytes && drive && *drive) {
        small = std::filesystem::path(std::string(drive) + "\\jx-readme-" + std::to_string(_getpid()));
        std::error_code ec;
        std::filesystem::remove_all(small, ec);  // left by a run killed part-way
        if (std::filesystem::create_directory(small, ec)) w.file = small / L"Notes.txt", w.notOnASmallDisk = "";
        else small.clear();
    }
    struct Gone {
        std::filesystem::path& p;
        ~Gone() {
            std::error_code ec;
            if (!p.empty()) std::filesystem::remove_all(p, ec);
        }
    } gone{small};
    w.before = jxreadme::linesOf(100000, 'o');
    w.write = [&w](const std::string& token) { return jxreadme::save(w.file, token); };
    w.readBack = [&w] { return jxreadme::readAll(w.file); };
    jxtest::jxCheckRewrittenFile(w, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, ReadmeDocumentRewrite, ::testing::ValuesIn(jxtest::kRewriteRows),
                         jxtest::rewriteRowName);

TEST(ReadmeDocumentSave, FilesThatOnlyLookLikeItsOwnAreLeftAsTheyAre) {
    Scratch top;
    ASSERT_FALSE(top.path.empty());
    jxreadme::checkLookAlikesAreLeftAlone(top.path, long(_getpid()));
}

}  // namespace
