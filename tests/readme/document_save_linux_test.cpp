// The README's way to save a document, compiled from the README itself (its
// compiled snippets, scripts/readme-snippets.sh, are part of this program)
// and run as an application runs it: onto a disk with room, through a link,
// and onto a full disk, where the old document must stay whole.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "support/FullDisk.h"

// The README's own (compiled snippet).
bool saveDocument(const char* path, const void* bytes, size_t length);

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : "<none>";
}

using jxtest::namesIn;

TEST(ReadmeDocumentSave, TheDocumentIsTheOldOneOrTheWholeNewOne) {
    char tmpl[] = "/tmp/jx-readme-save-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string top = tmpl, disk = top + "/disk";
    ASSERT_EQ(mkdir(disk.c_str(), 0700), 0);
    {
        jxtest::FullDisk full(disk);
        const std::string doc = disk + "/Notes.txt", link = disk + "/Link to notes.txt";
        std::string old(100000, 'o');
        for (size_t i = 0; i < old.size(); i += 97) old[i] = '\n';
        std::ofstream(doc, std::ios::binary) << old;
        ASSERT_EQ(chmod(doc.c_str(), 0640), 0);
        ASSERT_EQ(symlink("Notes.txt", link.c_str()), 0);
        struct Case {
            const char* what;
            std::string path;
            size_t bytes;
            bool full;  // no room left on the disk
            bool saved;
        } cases[] = {
            {"room", doc, 120000, false, true},
            {"through a link", link, 110000, false, true},
            {"no room left, a longer document", doc, 300000, true, false},
            {"no room left, a shorter document", link, 50000, true, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            if (c.full) ASSERT_TRUE(full.fill()) << (full.isTmpfs() ? "tmpfs" : "file-size limit");
            const std::string before = readAll(doc);
            std::string fresh(c.bytes, 'n');
            for (size_t i = 0; i < fresh.size(); i += 89) fresh[i] = '\n';
            EXPECT_EQ(saveDocument(c.path.c_str(), fresh.data(), fresh.size()), c.saved);
            const std::string now = readAll(doc);
            EXPECT_EQ(now.size(), (c.saved ? fresh : before).size());
            EXPECT_TRUE(now == (c.saved ? fresh : before)) << (c.saved ? "not the whole new document"
                                                                      : "the old document was cut");
            EXPECT_EQ(namesIn(disk), (std::set<std::string>{"Notes.txt", "Link to notes.txt"}))
                << "nothing is left beside the document";
            struct stat st {};
            ASSERT_EQ(lstat(link.c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
            ASSERT_EQ(stat(doc.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0640u) << "the document keeps its permissions";
        }
    }
    std::system(("rm -rf '" + top + "'").c_str());
}

}  // namespace
