// What a driver's listDir answers at the edges on the POSIX builds (Linux,
// and the macOS driver run on Linux): names the listing's lines cannot carry
// (a tab, a line feed, a carriage return) are left out and the names beside
// them listed whole; entries whose whole path passes PATH_MAX (4,096 bytes),
// deep in a tree, keep their kind and size.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "toolkit/core/JXViewDriver.h"

// The listing of dir as a set of lines ("<unterminated>" marks a last line
// without its line feed); -2 in *count when the driver answered no count.
inline std::set<std::string> jxListingLines(JXViewDriver* d, const std::string& dir, int32_t* count) {
    std::vector<char> out(1 << 16, 'x');
    *count = d->listDir(dir.c_str(), out.data(), int32_t(out.size()));
    std::set<std::string> lines;
    for (const char* p = out.data(); *count >= 0 && *p;) {
        const char* nl = std::strchr(p, '\n');
        if (!nl) {
            lines.insert(std::string(p) + "<unterminated>");
            break;
        }
        lines.insert(std::string(p, size_t(nl - p)));
        p = nl + 1;
    }
    return lines;
}

// Makes a file of bytes bytes named name in the folder open at dir.
inline bool jxMakeFileAt(int dir, const std::string& name, size_t bytes) {
    const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::string text(bytes, 'b');
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

inline void jxCheckListingOfOddNamesAndLongPaths(JXViewDriver* d, const std::filesystem::path& scratch) {
    char tmpl[] = "jx-listing-XXXXXX";
    const std::string top = (scratch / tmpl).string();
    std::vector<char> made(top.begin(), top.end());
    made.push_back(0);
    ASSERT_NE(mkdtemp(made.data()), nullptr);
    const std::string root = made.data();
    {
        SCOPED_TRACE("names holding a tab or a line break");
        const std::string dir = root + "/odd";
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
        const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        for (const char* name : {"new\nline.txt", "tab\tname.txt", "cr\rname.txt", "end\n"})
            EXPECT_TRUE(jxMakeFileAt(fd, name, 1));
        EXPECT_TRUE(jxMakeFileAt(fd, "new", 12));
        EXPECT_TRUE(jxMakeFileAt(fd, "plain.txt", 2));
        ::close(fd);
        int32_t count = 0;
        const std::set<std::string> lines = jxListingLines(d, dir, &count);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(lines, (std::set<std::string>{"f\t12\tnew", "f\t2\tplain.txt"}));
    }
    {
        SCOPED_TRACE("entries whose whole path passes PATH_MAX");
        // Folders of 250-byte names, one in the other, made relative to each
        // other (a whole path that long is refused), down to a folder whose
        // own path still opens, but none of whose entries' paths would.
        std::string path = root;
        int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        for (int level = 0; path.size() + 251 < 4095; ++level) {
            const std::string name = std::to_string(level) + std::string(250 - std::to_string(level).size(), 'f');
            ASSERT_EQ(mkdirat(fd, name.c_str(), 0700), 0) << level;
            const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            ASSERT_GE(next, 0) << level;
            fd = next;
            path += "/" + name;
        }
        const std::string file = "file" + std::string(251, 'n'), folder = "folder" + std::string(249, 'n'),
                          link = "link" + std::string(251, 'n');
        ASSERT_GT(path.size() + 1 + file.size(), 4096u) << "the entries' paths pass PATH_MAX";
        EXPECT_TRUE(jxMakeFileAt(fd, file, 1234));
        EXPECT_EQ(mkdirat(fd, folder.c_str(), 0700), 0);
        const int inner = ::openat(fd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_GE(inner, 0);
        if (inner >= 0) {
            EXPECT_TRUE(jxMakeFileAt(inner, "inside", 99));
            ::close(inner);
        }
        EXPECT_EQ(symlinkat(folder.c_str(), fd, link.c_str()), 0);
        ::close(fd);
        int32_t count = 0;
        const std::set<std::string> lines = jxListingLines(d, path, &count);
        EXPECT_EQ(count, 3);
        EXPECT_EQ(lines, (std::set<std::string>{"f\t1234\t" + file, "d\t0\t" + folder, "d\t0\t" + link}))
            << "kind and size as the folder holds them (a link as what it names)";
    }
    std::system(("rm -rf '" + root + "'").c_str());
}
