// What a file of the user's keeps when the toolkit rewrites it, on every
// build: the settings file, and the README's saveDocument over a document.
// After a write the file is still the user's: its owner, group and mode
// (also when the program runs as root for another user's file), its other
// hard links (one file under two names, both showing the write), its
// extended attributes, its Windows attributes; and a file its owner made
// read-only is left as it is, the write answering false.
//
// Each build's test gives its writer and runs every row:
//
//   class DocumentRewrite : public ::testing::TestWithParam<jxtest::RewriteRow> {};
//   TEST_P(DocumentRewrite, TheFileStaysTheUsers) { jxtest::jxCheckRewrittenFile(writer, GetParam()); }
//   INSTANTIATE_TEST_SUITE_P(Rows, DocumentRewrite, ::testing::ValuesIn(jxtest::kRewriteRows),
//                            jxtest::rewriteRowName);
//
// A row a build cannot express is skipped there, saying why.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#endif
#ifdef __linux__
#include "support/FileRenameContract.h"  // jxCallAsNobody
#endif

namespace jxtest {

// One program that rewrites a file of the user's.
struct RewrittenFileWriter {
    // The file it rewrites; its folder is there. Empty: the build keeps no
    // such file (notAFile says why) and every row is skipped.
    std::filesystem::path file;
    const char* notAFile = "";
    // What the file holds before each row, in the writer's own format.
    std::string before;
    // One write of token (each row gives a new one): what the write answers.
    std::function<bool(const std::string& token)> write;
    // What a new run reads back of the writes ("" when none is there).
    std::function<std::string()> readBack;
    // Why the file is on no small disk of the test's own, which the row of a
    // full disk fills; empty when it is.
    const char* notOnASmallDisk = "the file is on no small disk of the test's own";
    // Names the writer keeps beside the file for itself (a lock file).
    std::function<bool(const std::string& name)> isOwnFile = [](const std::string&) { return false; };
};

enum class RewriteRow {
    OwnerGroupAndModeWrittenByRoot,
    OwnerKeptWhereTheWriterCannotGiveIt,
    HardLinkStaysOneFile,
    HardLinkOnAFullDiskKeepsTheOldBytes,
    ExtendedAttributesKept,
    WindowsAttributesKept,
    ReadOnlyFileLeftAsItIs,
};

inline constexpr RewriteRow kRewriteRows[] = {
    RewriteRow::OwnerGroupAndModeWrittenByRoot, RewriteRow::OwnerKeptWhereTheWriterCannotGiveIt,
    RewriteRow::HardLinkStaysOneFile,           RewriteRow::HardLinkOnAFullDiskKeepsTheOldBytes,
    RewriteRow::ExtendedAttributesKept,
    RewriteRow::WindowsAttributesKept,          RewriteRow::ReadOnlyFileLeftAsItIs,
};

inline const char* rewriteRowText(RewriteRow r) {
    switch (r) {
        case RewriteRow::OwnerGroupAndModeWrittenByRoot: return "OwnerGroupAndModeWrittenByRoot";
        case RewriteRow::OwnerKeptWhereTheWriterCannotGiveIt: return "OwnerKeptWhereTheWriterCannotGiveIt";
        case RewriteRow::HardLinkStaysOneFile: return "HardLinkStaysOneFile";
        case RewriteRow::HardLinkOnAFullDiskKeepsTheOldBytes: return "HardLinkOnAFullDiskKeepsTheOldBytes";
        case RewriteRow::ExtendedAttributesKept: return "ExtendedAttributesKept";
        case RewriteRow::WindowsAttributesKept: return "WindowsAttributesKept";
        case RewriteRow::ReadOnlyFileLeftAsItIs: return "ReadOnlyFileLeftAsItIs";
    }
    return "?";
}
inline void PrintTo(RewriteRow r, std::ostream* o) { *o << rewriteRowText(r); }
inline std::string rewriteRowName(const ::testing::TestParamInfo<RewriteRow>& i) { return rewriteRowText(i.param); }

inline std::string rewrittenBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : "<none>";
}

// The file's second name in its folder, named so no writer takes it for
// one of its own (no settings domain, no document of the test's).
inline std::filesystem::path secondNameOf(const std::filesystem::path& file) {
    return file.parent_path() / "second-name-of-the-file";
}

#ifdef _WIN32
// The file's identity: the volume and the file's index on it.
inline bool rewrittenIdentity(const std::filesystem::path& p, BY_HANDLE_FILE_INFORMATION* info) {
    HANDLE h = CreateFileW(p.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(h, info);
    CloseHandle(h);
    return ok;
}
#endif

// The file back as the row found it: only its own name, writable, no
// attributes, holding before.
inline void resetRewrittenFile(const RewrittenFileWriter& w) {
    std::error_code ec;
#ifdef _WIN32
    SetFileAttributesW(w.file.c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
    std::filesystem::remove(w.file, ec);
    std::filesystem::remove(secondNameOf(w.file), ec);
    std::ofstream(w.file, std::ios::binary) << w.before;
}

// The names in the file's folder but the writer's own.
inline std::set<std::string> namesBesideRewrittenFile(const RewrittenFileWriter& w) {
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(w.file.parent_path(), ec)) {
        const std::u8string n = e.path().filename().u8string();
        const std::string name(n.begin(), n.end());
        if (!w.isOwnFile(name)) out.insert(name);
    }
    return out;
}

// One row over the writer's file. The file is made anew for the row; when
// the row ends nothing else is left beside it.
inline void jxCheckRewrittenFile(const RewrittenFileWriter& w, RewriteRow row) {
    if (w.file.empty()) GTEST_SKIP() << w.notAFile;
    static int written = 0;
    const std::string token = "written " + std::to_string(++written);
    resetRewrittenFile(w);
    ASSERT_EQ(rewrittenBytes(w.file), w.before) << "the test's file was not made";
    struct Cleanup {
        const RewrittenFileWriter& w;
        const std::set<std::string> names = namesBesideRewrittenFile(w);
        ~Cleanup() {
            if (::testing::Test::IsSkipped()) return;
            EXPECT_EQ(namesBesideRewrittenFile(w), names) << "something was left beside the file";
#ifdef _WIN32
            SetFileAttributesW(w.file.c_str(), FILE_ATTRIBUTE_NORMAL);
#else
            chmod(w.file.c_str(), 0600);
#endif
        }
    } cleanup{w};
    switch (row) {
        case RewriteRow::OwnerGroupAndModeWrittenByRoot: {
            // A program run as root for the user (sudo without -H, an
            // installer's step) writes the user's file: it stays the user's.
#ifdef _WIN32
            GTEST_SKIP() << "Wine keeps no owner of a file apart from the Unix user running it";
#else
            if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
            constexpr uid_t kUser = 4242;
            constexpr gid_t kGroup = 4343;
            ASSERT_EQ(chown(w.file.c_str(), kUser, kGroup), 0);
            ASSERT_EQ(chmod(w.file.c_str(), 0640), 0);
            EXPECT_TRUE(w.write(token));
            EXPECT_EQ(w.readBack(), token);
            struct stat st {};
            ASSERT_EQ(stat(w.file.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, kUser) << "the file's owner";
            EXPECT_EQ(st.st_gid, kGroup) << "the file's group";
            EXPECT_EQ(st.st_mode & 07777, 0640u) << "the file's mode";
#endif
            break;
        }
        case RewriteRow::OwnerKeptWhereTheWriterCannotGiveIt: {
            // Another member of the file's group writes it (the file is
            // group-writable); no new file of that writer's can be given
            // the owner, so the file is written as it stands.
#ifndef __linux__
            GTEST_SKIP() << "Wine keeps no owner of a file apart from the Unix user running it";
#else
            if (geteuid() != 0) GTEST_SKIP() << "a file of another user, written as a third, needs root";
            constexpr uid_t kUser = 4242;
            constexpr gid_t kShared = 65534;  // the group "nobody" is in
            ASSERT_EQ(chown(w.file.c_str(), kUser, kShared), 0);
            ASSERT_EQ(chmod(w.file.c_str(), 0664), 0);
            const std::filesystem::path folder = w.file.parent_path();
            struct stat was {};
            ASSERT_EQ(stat(folder.c_str(), &was), 0);
            ASSERT_EQ(chmod(folder.c_str(), 0777), 0);  // the writer's kept copy goes beside the file
            EXPECT_EQ(jxCallAsNobody([&] { return int32_t(w.write(token) ? 1 : 0); }), 1)
                << "the write answered false (0), or the writer did not run as nobody (3) or end (-1)";
            chmod(folder.c_str(), was.st_mode & 07777);
            EXPECT_EQ(w.readBack(), token);
            struct stat st {};
            ASSERT_EQ(stat(w.file.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, kUser) << "the file's owner";
            EXPECT_EQ(st.st_gid, kShared) << "the file's group";
            EXPECT_EQ(st.st_mode & 07777, 0664u) << "the file's mode";
            EXPECT_EQ(st.st_nlink, 1u);
#endif
            break;
        }
        case RewriteRow::HardLinkStaysOneFile: {
            // The file under a second name (a dotfiles folder's copy made
            // with ln): both names show the write, and it is one file still.
            const std::filesystem::path second = secondNameOf(w.file);
            std::error_code ec;
            std::filesystem::create_hard_link(w.file, second, ec);
            if (ec) GTEST_SKIP() << "no hard link could be made here: " << ec.message();
            EXPECT_TRUE(w.write(token));
            EXPECT_EQ(w.readBack(), token);
            EXPECT_EQ(rewrittenBytes(second), rewrittenBytes(w.file)) << "the second name kept the old bytes";
            // (The C library's count of links is always 1 under Wine; the
            // system's own is asked there.)
#ifdef _WIN32
            BY_HANDLE_FILE_INFORMATION a{}, b{};
            ASSERT_TRUE(rewrittenIdentity(w.file, &a) && rewrittenIdentity(second, &b));
            EXPECT_TRUE(a.nFileIndexLow == b.nFileIndexLow && a.nFileIndexHigh == b.nFileIndexHigh)
                << "two files now";
            EXPECT_EQ(a.nNumberOfLinks, 2u) << "the file is no longer under both names";
#else
            struct stat a {}, b {};
            ASSERT_EQ(stat(w.file.c_str(), &a), 0);
            ASSERT_EQ(stat(second.c_str(), &b), 0);
            EXPECT_EQ(a.st_ino, b.st_ino) << "two files now";
            EXPECT_EQ(a.st_nlink, 2u) << "the file is no longer under both names";
#endif
            std::filesystem::remove(second, ec);
            break;
        }
        case RewriteRow::HardLinkOnAFullDiskKeepsTheOldBytes: {
            // Written in place, the file has room for a copy of its old
            // bytes beside it but not for the longer new ones: the write
            // answers false and both names keep the old bytes whole.
            if (*w.notOnASmallDisk) GTEST_SKIP() << w.notOnASmallDisk;
            const std::filesystem::path second = secondNameOf(w.file), filler = w.file.parent_path() / ".filler";
            std::error_code ec;
            std::filesystem::create_hard_link(w.file, second, ec);
            if (ec) GTEST_SKIP() << "no hard link could be made here: " << ec.message();
            {
                std::ofstream fill(filler, std::ios::binary);
                const std::string block(65536, 'f');
                for (int n = 0; n < 4096 && fill.write(block.data(), block.size()); ++n) {
                }
            }
            const uintmax_t full = std::filesystem::file_size(filler, ec);
            const uintmax_t room = w.before.size() + 64 * 1024;  // the copy of the old bytes, and a little
            ASSERT_GT(full, room) << "the disk is not small";
            std::filesystem::resize_file(filler, full - room, ec);
            ASSERT_FALSE(ec) << ec.message();
            const std::string longer = token + " " + std::string(512 * 1024, 'n');
            EXPECT_FALSE(w.write(longer)) << "the write answered true";
            std::filesystem::remove(filler, ec);
            EXPECT_EQ(rewrittenBytes(w.file), w.before) << "the file is not its old self";
            EXPECT_EQ(rewrittenBytes(second), w.before) << "the second name is not the old file";
            EXPECT_NE(w.readBack(), longer);
            std::filesystem::remove(second, ec);
            break;
        }
        case RewriteRow::ExtendedAttributesKept: {
#ifdef _WIN32
            GTEST_SKIP() << "Windows programs under Wine reach no extended attributes";
#else
            // What other programs keep on the file: a tag, a comment, a
            // value with a zero byte in it.
            const struct {
                const char* name;
                std::string value;
            } attributes[] = {
                {"user.xdg.tags", "blue,work"},
                {"user.xdg.comment", "kept by the user"},
                {"user.jaxtor.binary", std::string("a\0b", 3)},
            };
            for (const auto& a : attributes) {
#ifdef __APPLE__
                const int set = setxattr(w.file.c_str(), a.name, a.value.data(), a.value.size(), 0, 0);
#else
                const int set = setxattr(w.file.c_str(), a.name, a.value.data(), a.value.size(), 0);
#endif
                if (set != 0 && errno == ENOTSUP) GTEST_SKIP() << "this file system keeps no extended attributes";
                ASSERT_EQ(set, 0) << a.name << ": " << std::strerror(errno);
            }
            EXPECT_TRUE(w.write(token));
            EXPECT_EQ(w.readBack(), token);
            for (const auto& a : attributes) {
                char value[64] = {};
#ifdef __APPLE__
                const ssize_t n = getxattr(w.file.c_str(), a.name, value, sizeof value, 0, 0);
#else
                const ssize_t n = getxattr(w.file.c_str(), a.name, value, sizeof value);
#endif
                EXPECT_EQ(std::string(value, size_t(n > 0 ? n : 0)), a.value) << a.name << " was dropped or changed";
            }
#endif
            break;
        }
        case RewriteRow::WindowsAttributesKept: {
#ifndef _WIN32
            GTEST_SKIP() << "no Windows attributes here: a file is hidden by its name";
#else
            // Hidden and System, as a user or an installer sets them.
            constexpr DWORD kGiven = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
            ASSERT_TRUE(SetFileAttributesW(w.file.c_str(), kGiven));
            if ((GetFileAttributesW(w.file.c_str()) & kGiven) != kGiven)
                GTEST_SKIP() << "this file system keeps no Hidden and System attributes under Wine";
            EXPECT_TRUE(w.write(token));
            EXPECT_EQ(w.readBack(), token);
            EXPECT_EQ(GetFileAttributesW(w.file.c_str()) & kGiven, kGiven) << "Hidden or System was dropped";
#endif
            break;
        }
        case RewriteRow::ReadOnlyFileLeftAsItIs: {
            // Made read-only by its owner: also a program run as root,
            // which may write any file, leaves it as it is.
#ifdef _WIN32
            ASSERT_TRUE(SetFileAttributesW(w.file.c_str(), FILE_ATTRIBUTE_READONLY));
#else
            ASSERT_EQ(chmod(w.file.c_str(), 0444), 0);
#endif
            EXPECT_FALSE(w.write(token)) << "the write answered true";
            EXPECT_EQ(rewrittenBytes(w.file), w.before) << "the read-only file was changed";
            EXPECT_NE(w.readBack(), token);
#ifdef _WIN32
            EXPECT_TRUE(GetFileAttributesW(w.file.c_str()) & FILE_ATTRIBUTE_READONLY) << "the attribute was dropped";
#else
            struct stat st {};
            ASSERT_EQ(stat(w.file.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0444u) << "the file's mode";
#endif
            break;
        }
    }
}

}  // namespace jxtest
