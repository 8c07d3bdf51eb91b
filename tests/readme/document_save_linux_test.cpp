// The README's way to save a document, compiled from the README itself (its
// compiled snippets, scripts/readme-snippets.sh, are part of this program)
// and run as an application runs it: onto a disk with room, through a link,
// and onto a full disk, where the old document must stay whole; a first save
// and Save As to names not there yet; beside files that only look like its
// own; in folders another user may not change; and after a save killed
// part-way by a process whose id the next one has too.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "support/FileRenameContract.h"
#include "support/FullDisk.h"
#include "support/ReadmeDocumentSave.h"
#include "support/RewrittenFileContract.h"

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

// A folder of the test's own, removed with what it holds when the test ends.
struct Scratch {
    std::string path;
    Scratch() {
        char tmpl[] = "/tmp/jx-readme-save-XXXXXX";
        if (mkdtemp(tmpl)) path = tmpl;
    }
    ~Scratch() {
        if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
    }
};

using jxreadme::linesOf;

TEST(ReadmeDocumentSave, AFirstSaveOrASaveAsToANewNameMakesTheDocument) {
    Scratch top;
    ASSERT_FALSE(top.path.empty());
    const mode_t mask = umask(0);
    umask(mask);
    jxreadme::checkFirstSaves(top.path, [mask](const std::filesystem::path& made) {
        struct stat st {};
        ASSERT_EQ(stat(made.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << "a new file's permissions";
    });
}

// A first save through a link to a file not there yet makes the file the
// link names; the link stays a link.
TEST(ReadmeDocumentSave, AFirstSaveThroughALinkToNothingYetMakesTheFileItNames) {
    Scratch top;
    ASSERT_FALSE(top.path.empty());
    jxreadme::checkFirstSavesThroughLinks(top.path, [](const std::filesystem::path& text,
                                                       const std::filesystem::path& at) {
        return symlink(text.c_str(), at.c_str()) == 0;
    });
}

TEST(ReadmeDocumentSave, FilesThatOnlyLookLikeItsOwnAreLeftAsTheyAre) {
    Scratch top;
    ASSERT_FALSE(top.path.empty());
    jxreadme::checkLookAlikesAreLeftAlone(top.path, long(getpid()));
}

// In a folder the user may not write, the save answers false and changes
// nothing. In a sticky one, where another user's document may not be
// replaced, a document the user may write is written in place and stays its
// owner's, and one the user may not write is refused; a new name in the
// sticky folder is the user's to make.
TEST(ReadmeDocumentSave, AFolderTheUserMayNotChangeKeepsWhatItHolds) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as another user needs root";
    Scratch top;
    ASSERT_FALSE(top.path.empty());
    ASSERT_EQ(chmod(top.path.c_str(), 0755), 0);
    const std::string old = linesOf(100000, 'o'), fresh = linesOf(120000, 'n');
    struct Case {
        const char* what;
        mode_t folderMode;
        bool usersFolder;  // the folder and the document are the user's, else root's
        const char* name;
        bool saved;
        mode_t docMode = 0666;  // the user may write the bytes, not the folder
    } cases[] = {
        {"a read-only folder, onto the document", 0555, true, "Notes.txt", false},
        {"a read-only folder, a new name", 0555, true, "New.txt", false},
        {"a sticky folder, onto another user's document", 01777, false, "Notes.txt", true},
        {"a sticky folder, onto another user's read-only document", 01777, false, "Notes.txt", false, 0644},
        {"a sticky folder, a new name", 01777, false, "New.txt", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = top.path + "/" + std::to_string(++n), doc = folder + "/Notes.txt";
        const std::string path = folder + "/" + c.name;
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        std::ofstream(doc, std::ios::binary) << old;
        ASSERT_EQ(chmod(doc.c_str(), c.docMode), 0);
        if (c.usersFolder) {
            ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
            ASSERT_EQ(chown(doc.c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        EXPECT_EQ(jxCallAsNobody([&] { return saveDocument(path.c_str(), fresh.data(), fresh.size()) ? 1 : 0; }),
                  c.saved ? 1 : 0);
        const bool ontoDoc = path == doc;
        EXPECT_TRUE(readAll(doc) == (c.saved && ontoDoc ? fresh : old)) << "the document is not what it should be";
        struct stat st {};
        ASSERT_EQ(stat(doc.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.usersFolder ? 65534u : 0u) << "the document's owner";
        EXPECT_EQ(st.st_mode & 07777, c.docMode) << "the document's mode";
        std::set<std::string> expected{"Notes.txt"};
        if (c.saved) expected.insert(c.name);
        EXPECT_EQ(namesIn(folder), expected) << "nothing is left beside the document";
        if (c.saved) EXPECT_TRUE(readAll(path) == fresh) << "not the whole new document";
    }
}

// A document its owner made read-only (mode 0444) in a folder the user may
// write is refused with the error a write into it gets ("Permission
// denied"), also through a link, and stays as it was: its bytes, its mode,
// nothing beside it. The owner's writable document beside it is saved.
TEST(ReadmeDocumentSave, ADocumentItsOwnerMadeReadOnlyIsRefusedAndKept) {
    Scratch top;
    ASSERT_FALSE(top.path.empty());
    const bool root = geteuid() == 0;  // root writes any file: the save runs as nobody then
    if (root) ASSERT_EQ(chown(top.path.c_str(), 65534, 65534), 0);
    const std::string old = linesOf(100000, 'o'), fresh = linesOf(120000, 'n');
    struct Case {
        const char* what;
        const char* name;
        mode_t mode;
        bool throughLink;
        bool saved;
    } cases[] = {
        {"read-only", "Read-only.txt", 0444, false, false},
        {"read-only, through a link", "Linked.txt", 0444, true, false},
        {"readable only by its owner, no write", "Owner only.txt", 0400, false, false},
        {"writable", "Writable.txt", 0644, false, true},
    };
    std::set<std::string> names;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string doc = top.path + "/" + c.name, link = top.path + "/Link to " + c.name;
        std::ofstream(doc, std::ios::binary) << old;
        if (root) ASSERT_EQ(chown(doc.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chmod(doc.c_str(), c.mode), 0);
        names.insert(c.name);
        if (c.throughLink) {
            ASSERT_EQ(symlink(c.name, link.c_str()), 0);
            names.insert("Link to " + std::string(c.name));
        }
        const std::string target = c.throughLink ? link : doc;
        // 1 when the save answers as a write into the document does: saved
        // where it is let in, else false with the write's own error.
        auto asAWrite = [&]() -> int32_t {
            const int plain = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
            const int plainErr = errno;
            if (plain >= 0) ::close(plain);
            errno = 0;
            const bool saved = saveDocument(target.c_str(), fresh.data(), fresh.size());
            return saved == c.saved && (saved ? plain >= 0 : plain < 0 && errno == plainErr && errno == EACCES);
        };
        EXPECT_EQ(root ? jxCallAsNobody(asAWrite) : asAWrite(), 1)
            << "not answered as a write into it is (saved, or refused with \"Permission denied\")";
        EXPECT_TRUE(readAll(doc) == (c.saved ? fresh : old)) << (c.saved ? "not the whole new document"
                                                                         : "the read-only document was replaced");
        struct stat st {};
        ASSERT_EQ(stat(doc.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode) << "the document keeps its mode";
        if (c.throughLink) {
            ASSERT_EQ(lstat(link.c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
        }
        EXPECT_EQ(namesIn(top.path), names) << "nothing is left beside the document";
    }
}

// A save onto a document already there keeps what the document has: its
// owner, group and mode (the program run as root for a user's document), its
// hard links, its extended attributes; a read-only one is left as it is.
class ReadmeDocumentRewrite : public ::testing::TestWithParam<jxtest::RewriteRow> {};

TEST_P(ReadmeDocumentRewrite, TheDocumentStaysTheUsers) {
    Scratch top;
    ASSERT_FALSE(top.path.empty());
    jxtest::RewrittenFileWriter w;
    w.file = top.path + "/Notes.txt";
    // The row of a full disk saves on a small disk of its own.
    std::unique_ptr<JXSmallDisk> disk;
    if (GetParam() == jxtest::RewriteRow::HardLinkOnAFullDiskKeepsTheOldBytes) {
        disk = std::make_unique<JXSmallDisk>(top.path + "/disk", "size=2m,mode=0700");
        if (disk->mounted()) w.file = top.path + "/disk/Notes.txt", w.notOnASmallDisk = "";
    }
    w.before = linesOf(100000, 'o');
    w.write = [&w](const std::string& token) { return jxreadme::save(w.file, token); };
    w.readBack = [&w] { return readAll(w.file); };
    jxtest::jxCheckRewrittenFile(w, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, ReadmeDocumentRewrite, ::testing::ValuesIn(jxtest::kRewriteRows),
                         jxtest::rewriteRowName);

// Runs work as the first process of a process id namespace of its own (pid 1,
// as a program run as a container's first process is), its answer the exit
// status. pid() is that process as seen from here, to kill it (0 when none
// could be made: why() says why).
class FirstProcess {
public:
    explicit FirstProcess(const std::function<int()>& work) {
        int link[2];
        if (pipe2(link, O_CLOEXEC) != 0) {
            why_ = std::strerror(errno);
            return;
        }
        keeper_ = fork();
        if (keeper_ == 0) {
            // The keeper, here, stays in this namespace; its first child is pid 1
            // of the new one. It answers that child's status as its own.
            ::close(link[0]);
            int answer[2] = {-1, 0};
            if (unshare(CLONE_NEWPID) == 0) answer[0] = fork();
            if (answer[0] == 0) _exit(work());
            answer[1] = answer[0] < 0 ? errno : 0;
            (void)!::write(link[1], answer, sizeof answer);
            if (answer[0] < 0) _exit(125);
            int status = 0;
            waitpid(answer[0], &status, 0);
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        }
        ::close(link[1]);
        int answer[2] = {-1, 0};
        struct pollfd p = {link[0], POLLIN, 0};
        if (keeper_ < 0)
            why_ = std::string("fork: ") + std::strerror(errno);
        else if (::poll(&p, 1, 30000) != 1 || ::read(link[0], answer, sizeof answer) != sizeof answer)
            why_ = "the keeper of the namespace gave no answer in 30 s";
        else if (answer[0] < 0)
            why_ = std::string("no process id namespace (unshare, fork): ") + std::strerror(answer[1]);
        else
            first_ = answer[0];
        ::close(link[0]);
    }
    ~FirstProcess() { (void)status(std::chrono::milliseconds(0)); }
    FirstProcess(const FirstProcess&) = delete;
    FirstProcess& operator=(const FirstProcess&) = delete;

    pid_t pid() const { return first_; }
    const std::string& why() const { return why_; }

    // Whether it has ended, without waiting.
    bool ended() {
        int status = 0;
        if (!ended_ && keeper_ > 0 && waitpid(keeper_, &status, WNOHANG) == keeper_) {
            ended_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return ended_ || keeper_ <= 0;
    }
    // Its exit status (128 + the signal when a signal ended it); -1 when it did
    // not end within limit (it is killed then).
    int status(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!ended() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (ended()) return status_;
        if (first_ > 0) kill(first_, SIGKILL);
        kill(keeper_, SIGKILL);
        waitpid(keeper_, nullptr, 0);
        ended_ = true;
        return status_;
    }

private:
    pid_t keeper_ = -1, first_ = 0;
    bool ended_ = false;
    int status_ = -1;
    std::string why_;
};

// The first save's new file once it holds some bytes ("" while there is none).
std::string partWithBytes(const std::string& folder) {
    for (const std::string& name : namesIn(folder)) {
        struct stat st {};
        if (name.rfind(".saving-", 0) == 0 && stat((folder + "/" + name).c_str(), &st) == 0 && st.st_size > 0)
            return name;
    }
    return "";
}

// A save killed while it writes leaves its new file; the next program with
// the same process id (pid 1 both times, as in a container) saves all the
// same, and the old document was whole in between.
TEST(ReadmeDocumentSave, ASaveKilledPartWayBlocksNoLaterSaveWithTheSameProcessId) {
    Scratch top;
    ASSERT_FALSE(top.path.empty());
    const std::string doc = top.path + "/Notes.txt";
    const std::string old = linesOf(100000, 'o'), big = linesOf(size_t(64) << 20, 'b'),
                      fresh = linesOf(120000, 'n');
    std::ofstream(doc, std::ios::binary) << old;
    auto savingAsPidOne = [&doc](const std::string& bytes) {
        return std::function<int()>([&doc, &bytes] {
            if (getpid() != 1) return 3;
            return saveDocument(doc.c_str(), bytes.data(), bytes.size()) ? 0 : 1;
        });
    };
    constexpr int kKilled = 128 + SIGKILL, kNotPidOne = 3;
    // Killed once its new file holds bytes; a save that ended before the kill
    // came (a fast disk) is made again from the old document.
    std::string leftover;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (leftover.empty() && std::chrono::steady_clock::now() < deadline) {
        FirstProcess writer(savingAsPidOne(big));
        if (writer.pid() <= 0) GTEST_SKIP() << writer.why();
        std::string part;
        while (part.empty() && !writer.ended() && std::chrono::steady_clock::now() < deadline)
            part = partWithBytes(top.path);
        if (!writer.ended()) kill(writer.pid(), SIGKILL);
        const int status = writer.status(std::chrono::seconds(30));
        ASSERT_NE(status, kNotPidOne) << "the writer was not the first process of its namespace";
        if (status == kKilled && !part.empty() && namesIn(top.path).count(part)) {
            leftover = part;
        } else if (status == 0 || (status == kKilled && readAll(doc) == big)) {
            std::ofstream(doc, std::ios::binary | std::ios::trunc) << old;  // saved before the kill came
        } else {
            FAIL() << "the save answered false (1) or did not end in 30 s (-1): " << status;
        }
    }
    ASSERT_FALSE(leftover.empty()) << "no save was caught part-way in two minutes";
    EXPECT_TRUE(readAll(doc) == old) << "the killed save cut the document";
    EXPECT_EQ(namesIn(top.path), (std::set<std::string>{"Notes.txt", leftover}));
    const std::string leftBytes = readAll(top.path + "/" + leftover);

    FirstProcess next(savingAsPidOne(fresh));
    ASSERT_GT(next.pid(), 0) << next.why();
    EXPECT_EQ(next.status(std::chrono::seconds(30)), 0)
        << "the next save, pid 1 as the killed one was, answered false (1), was not pid 1 (3) or did not end (-1)";
    EXPECT_TRUE(readAll(doc) == fresh) << "the document is not the new one";
    std::set<std::string> left = namesIn(top.path);
    left.erase("Notes.txt");
    EXPECT_TRUE(left.empty() || left == std::set<std::string>{leftover}) << "something else is left beside the document";
    if (left.count(leftover)) EXPECT_TRUE(readAll(top.path + "/" + leftover) == leftBytes) << "the leftover changed";
}

}  // namespace
