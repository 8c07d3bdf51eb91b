// What every driver's fileRename does, checked through the driver contract
// on real files in a folder the caller gives (its own temporary folder): a
// file takes the new name, replacing a file already there; a folder there is
// never replaced; a missing source changes nothing. Each answer and the files
// afterwards are compared.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "toolkit/core/JXViewDriver.h"

inline void jxCheckFileRenameContract(JXViewDriver* d, const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    const fs::path root = folder / ("rename-contract-" + std::to_string(std::random_device{}()));
    fs::remove_all(root);
    fs::create_directories(root);
    auto put = [](const fs::path& p, const char* text) { std::ofstream(p, std::ios::binary) << text; };
    auto text = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : "<none>";
    };
    auto call = [&](const fs::path& a, const fs::path& b) {
        const std::u8string x = a.u8string(), y = b.u8string();
        return d->fileRename(reinterpret_cast<const char*>(x.c_str()), reinterpret_cast<const char*>(y.c_str()));
    };
    const fs::path a = root / "a.txt", b = root / "b.txt", dir = root / "folder", dir2 = root / "other";

    put(a, "A");
    EXPECT_EQ(call(a, b), 1) << "to a new name";
    EXPECT_EQ(text(a), "<none>");
    EXPECT_EQ(text(b), "A");

    put(a, "new");
    EXPECT_EQ(call(a, b), 1) << "onto an existing file: replaced";
    EXPECT_EQ(text(a), "<none>");
    EXPECT_EQ(text(b), "new");

    fs::create_directory(dir);
    EXPECT_EQ(call(b, dir), 0) << "onto a folder: refused";
    EXPECT_EQ(text(b), "new");
    EXPECT_TRUE(fs::is_directory(dir));

    fs::create_directory(dir2);
    put(dir2 / "inside.txt", "kept");
    EXPECT_EQ(call(dir2, dir), 0) << "a folder onto a folder: refused";
    EXPECT_EQ(text(dir2 / "inside.txt"), "kept");
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_EQ(call(dir2, b), 0) << "a folder onto a file: refused";
    EXPECT_EQ(text(dir2 / "inside.txt"), "kept");
    EXPECT_EQ(text(b), "new");
    EXPECT_EQ(call(dir2, root / "renamed"), 1) << "a folder to a new name";
    EXPECT_EQ(text(root / "renamed" / "inside.txt"), "kept");

    EXPECT_EQ(call(root / "missing.txt", b), 0) << "no source";
    EXPECT_EQ(text(b), "new");
    fs::remove_all(root);
}

// A move between two file systems (disk and other, two folders of the
// caller's on different disks) does what a rename on one does: the file
// moves whole, a file at the target is replaced, a link at the target is
// itself replaced (the file or folder it names untouched), and a move that
// cannot remove the original leaves both the original and the target as
// they were, with nothing left beside the target. lockedCall runs the call
// it is given while the source file it is given cannot be removed (its
// folder may not be written, or the file is in use) and answers the call's
// answer. Links are checked where the build makes them.
using JXLockedCall = std::function<int32_t(const std::function<int32_t()>&, const std::filesystem::path&)>;

inline void jxCheckFileMoveAcrossDisks(JXViewDriver* d, const std::filesystem::path& disk,
                                       const std::filesystem::path& other, const JXLockedCall& lockedCall,
                                       bool links) {
    namespace fs = std::filesystem;
    const std::string tag = "move-across-" + std::to_string(std::random_device{}());
    const fs::path src = disk / tag, dst = other / tag;
    fs::remove_all(src);
    fs::remove_all(dst);
    fs::create_directories(src);
    fs::create_directories(dst);
    fs::permissions(dst, fs::perms::all);  // the mover may be another user
    auto put = [](const fs::path& p, const char* text) { std::ofstream(p, std::ios::binary) << text; };
    auto text = [](const fs::path& p) -> std::string {
        std::error_code ec;
        if (fs::is_directory(p, ec)) return "<folder>";
        std::ifstream in(p, std::ios::binary);
        return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : "<none>";
    };
    auto call = [&](const fs::path& a, const fs::path& b) {
        const std::u8string x = a.u8string(), y = b.u8string();
        return d->fileRename(reinterpret_cast<const char*>(x.c_str()), reinterpret_cast<const char*>(y.c_str()));
    };
    auto names = [](const fs::path& folder) {
        std::set<std::string> s;
        for (const auto& e : fs::directory_iterator(folder)) s.insert(e.path().filename().string());
        std::string all;
        for (const std::string& n : s) all += n + " ";
        return all;
    };

    enum class At { Nothing, File, LinkToFile, LinkToFolder, Folder };
    struct Case {
        const char* name;
        At at;
        bool locked;
        int32_t answer;
        bool folder = false;    // the source is a folder (holding a file)
        size_t nameBytes = 0;   // the length of both names, else short ones
    };
    const Case cases[] = {
        {"to a new name", At::Nothing, false, 1},
        {"onto a file", At::File, false, 1},
        {"onto a link to a file", At::LinkToFile, false, 1},
        {"onto a link to a folder", At::LinkToFolder, false, 1},
        {"the original cannot go, to a new name", At::Nothing, true, 0},
        {"the original cannot go, onto a file", At::File, true, 0},
        {"the original cannot go, onto a link", At::LinkToFile, true, 0},
        {"names of 250 bytes, to a new name", At::Nothing, false, 1, false, 250},
        {"names of 250 bytes, onto a file", At::File, false, 1, false, 250},
        {"names of 255 bytes, onto a file", At::File, false, 1, false, 255},
        {"onto a folder", At::Folder, false, 0},
        {"a folder, to a new name", At::Nothing, false, 0, true},
        {"a folder onto a file", At::File, false, 0, true},
        {"a folder onto a link to a file", At::LinkToFile, false, 0, true},
        {"a folder onto a folder", At::Folder, false, 0, true},
    };
    int k = 0;
    for (const Case& c : cases) {
        if (!links && (c.at == At::LinkToFile || c.at == At::LinkToFolder)) continue;
        SCOPED_TRACE(c.name);
        auto named_ = [&](const char* stem) {
            std::string n = stem + std::to_string(k);
            if (c.nameBytes > n.size()) n += std::string(c.nameBytes - n.size(), 'n');
            return n;
        };
        const fs::path from = src / named_("f"), to = dst / named_("t");
        const fs::path named = dst / ("named" + std::to_string(k)), folder = dst / ("folder" + std::to_string(k));
        ++k;
        const fs::path content = c.folder ? from / "inner" : from;
        if (c.folder) fs::create_directory(from);
        put(content, "moved");
        put(named, "named");
        fs::create_directory(folder);
        put(folder / "inside", "inside");
        if (c.at == At::File) put(to, "old");
        if (c.at == At::LinkToFile) fs::create_symlink(named, to);
        if (c.at == At::LinkToFolder) fs::create_directory_symlink(folder, to);
        if (c.at == At::Folder) {
            fs::create_directory(to);
            put(to / "kept", "kept");
        }
        const std::string before = names(dst);
        const int32_t got = c.locked ? lockedCall([&] { return call(from, to); }, from) : call(from, to);
        EXPECT_EQ(got, c.answer);
        EXPECT_EQ(text(named), "named") << "the file a link names is never written";
        EXPECT_EQ(text(folder / "inside"), "inside");
        if (c.answer == 1) {
            EXPECT_EQ(text(from), "<none>");
            EXPECT_FALSE(fs::is_symlink(to)) << "the link itself is replaced";
            EXPECT_EQ(text(to), "moved");
        } else {
            EXPECT_EQ(text(content), "moved") << "the original stays";
            EXPECT_EQ(names(dst), before) << "nothing appears or goes beside the target";
            if (c.at == At::File) EXPECT_EQ(text(to), "old") << "the target stays";
            if (c.at == At::LinkToFile) EXPECT_TRUE(fs::is_symlink(to)) << "the link stays";
            if (c.at == At::Folder) EXPECT_EQ(text(to / "kept"), "kept") << "the folder stays";
        }
    }
    // What a failed case left read-only must not stop the clean-up.
    for (const fs::path& top : {src, dst}) {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(top, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
        fs::remove_all(top, ec);
    }
}

#ifndef _WIN32
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

// The exit status of child pid, or -1 when it was killed by a signal or did
// not end within limit (it is killed then, so no test waits for ever).
inline int jxWaitChild(pid_t pid, std::chrono::milliseconds limit) {
    if (pid < 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the call where the file's folder may not be written: as root (whom
// permissions do not stop) in a child that has become "nobody"; otherwise
// with the folder made read-only for the time of the call. A child that does
// not answer within ten seconds is killed and the call counts as -1.
inline int32_t jxCallUnableToWrite(const std::function<int32_t()>& f, const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    if (geteuid() != 0) {
        chmod(folder.c_str(), 0555);
        const int32_t r = f();
        chmod(folder.c_str(), 0755);
        return r;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        const int32_t r = f();
        _exit(r == 1 ? 1 : r == 0 ? 0 : 2);
    }
    const int status = jxWaitChild(pid, std::chrono::seconds(10));
    if (status < 0) return -1;
    EXPECT_NE(status, 3) << "could not become another user";
    return status <= 1 ? status : -1;
}

// A folder on a file system other than near's, for moves across disks:
// /dev/shm (a memory file system) when near is not on it; empty when none.
inline std::filesystem::path jxOtherDiskFolder(const std::filesystem::path& near) {
    struct stat a {}, b {};
    if (stat(near.c_str(), &a) != 0 || stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev) return {};
    char tmpl[] = "/dev/shm/jx-other-disk-XXXXXX";
    if (!mkdtemp(tmpl)) return {};
    chmod(tmpl, 0777);  // the target folder of a move made as another user
    return tmpl;
}
#endif

#if defined(__linux__)
#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/mount.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

// Runs f in a child that has become "nobody" (root only): its answer 0 or 1,
// 3 when the child could not become nobody, -1 when it gave no answer within
// ten seconds (it is killed then).
inline int32_t jxCallAsNobody(const std::function<int32_t()>& f) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        const int32_t r = f();
        _exit(r == 1 ? 1 : r == 0 ? 0 : 2);
    }
    const int status = jxWaitChild(pid, std::chrono::seconds(10));
    return status < 0 || status == 2 ? -1 : status;
}

// A small memory file system of its own on a new folder at (root only; see
// mounted()): unmounted and removed when it goes, whatever the test did.
class JXSmallDisk {
public:
    JXSmallDisk(std::filesystem::path at, const char* options) : at_(std::move(at)) {
        std::filesystem::create_directories(at_);
        mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, options) == 0;
        if (!mounted_) why_ = std::strerror(errno);
    }
    ~JXSmallDisk() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
        std::error_code ec;
        std::filesystem::remove(at_, ec);
    }
    JXSmallDisk(const JXSmallDisk&) = delete;
    JXSmallDisk& operator=(const JXSmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    // Uses up what room is left, with one file.
    void fillRoom() const {
        const int fd = ::open((at_ / ".filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        char block[4096] = {};
        while (fd >= 0 && ::write(fd, block, sizeof block) > 0) {
        }
        if (fd >= 0) ::close(fd);
    }
    // Uses up the free inodes, with empty files.
    void fillInodes() const {
        for (int i = 0; i < 100000; ++i) {
            const int fd = ::open((at_ / (".inode" + std::to_string(i))).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0) break;
            ::close(fd);
        }
    }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
    std::string why_;
};

// The names in a folder, but the fillers of a JXSmallDisk.
inline std::set<std::string> jxNamesIn(const std::filesystem::path& folder) {
    std::set<std::string> s;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string n = e.path().filename().string();
        if (n.rfind(".filler", 0) != 0 && n.rfind(".inode", 0) != 0) s.insert(n);
    }
    return s;
}

inline std::string jxReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : "<none>";
}

// When a watcher cuts a copy's source to ten bytes: never; once the copy
// has read its first chunk (at its second read); or at the first read after
// the target's first bytes stopped being what they were.
enum class JXCut { Never, AfterTheFirstRead, OnceTheTargetChanges };

// Runs call in a child (as "nobody" when asNobody, root only) while a watcher
// here holds each read of source until it has looked whether to cut source
// first (fanotify permission events: the reader waits for the answer, so the
// cut falls between two reads by state, never by time). The child's answer 0
// or 1; -1 when it gave none within twenty seconds (it is killed then); -2
// when no watcher could be set, with the reason in why.
inline int32_t jxCallCuttingTheSource(const std::function<int32_t()>& call, bool asNobody,
                                      const std::filesystem::path& source, const std::filesystem::path& target,
                                      JXCut when, std::string& why) {
    const int fan = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY);
    if (fan < 0 || fanotify_mark(fan, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, source.c_str()) != 0) {
        why = std::string("no watcher of reads (fanotify): ") + std::strerror(errno);
        if (fan >= 0) ::close(fan);
        return -2;
    }
    const std::string before = jxReadAll(target).substr(0, 4096);
    const pid_t pid = fork();
    if (pid == 0) {
        if (asNobody && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        const int32_t r = call();
        _exit(r == 1 ? 1 : r == 0 ? 0 : 2);
    }
    int reads = 0, status = 0;
    bool cut = when == JXCut::Never, ended = pid < 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        struct pollfd p = {fan, POLLIN, 0};
        if (::poll(&p, 1, 10) > 0) {
            alignas(struct fanotify_event_metadata) char buf[4096];
            ssize_t n = ::read(fan, buf, sizeof buf);
            for (auto* e = reinterpret_cast<struct fanotify_event_metadata*>(buf); n > 0 && FAN_EVENT_OK(e, n);
                 e = FAN_EVENT_NEXT(e, n)) {
                if (e->mask & FAN_ACCESS_PERM) {
                    ++reads;
                    const bool now = when == JXCut::AfterTheFirstRead ? reads == 2
                                                                       : jxReadAll(target).substr(0, 4096) != before;
                    if (!cut && now) cut = ::truncate(source.c_str(), 10) == 0;
                    struct fanotify_response allow = {e->fd, FAN_ALLOW};
                    (void)!::write(fan, &allow, sizeof allow);
                }
                if (e->fd >= 0) ::close(e->fd);
            }
        }
        ended = waitpid(pid, &status, WNOHANG) == pid;
    }
    ::close(fan);  // any read still held goes on
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) <= 1 ? WEXITSTATUS(status) : -1;
}

// A Copy onto a file that is there ("Replace it?" answered yes), on a small
// disk of its own under scratch: with no room left, no free inode, names up to
// 255 bytes, a folder the copier may not write (the copy then goes into the
// file in place), and a source cut while it is read. Either the answer is 1
// and the file holds the whole copy, or it is 0 and the file holds what it
// held; it keeps its owner, and nothing is left beside it. Skipped where no
// file system can be mounted.
inline void jxCheckFileCopyOntoAFileOnASmallDisk(JXViewDriver* d, const std::filesystem::path& scratch) {
    namespace fs = std::filesystem;
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small disk and copying as another user need root";
    fs::permissions(scratch, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);  // read by nobody
    const fs::path src = scratch / "copy-source";
    // Bytes that differ from one 64 KiB read to the next, so a copy of the
    // wrong part of the source shows.
    std::string fresh(300000, 'n');
    for (size_t i = 0; i < fresh.size(); ++i) fresh[i] = char('a' + (i / 1000) % 26);
    const std::string old(100000, 'o');
    enum class Fill { Nothing, Room, Inodes };
    struct Case {
        const char* what;
        size_t nameBytes;
        Fill fill;
        bool asNobody;  // in a folder nobody may write, onto a file anyone may
        int32_t answer;
        JXCut cut = JXCut::Never;  // the source is cut while it is read
    } cases[] = {
        {"a name of 250 bytes, no room left", 250, Fill::Room, false, 0},
        {"a name of 255 bytes, room", 255, Fill::Nothing, false, 1},
        {"no free inode", 8, Fill::Inodes, false, 0},
        {"a name of 250 bytes, no free inode", 250, Fill::Inodes, false, 0},
        {"a folder the copier may not write, no room left", 240, Fill::Room, true, 0},
        {"a folder the copier may not write, room", 240, Fill::Nothing, true, 1},
        {"the source cut after its first read", 8, Fill::Nothing, false, 0, JXCut::AfterTheFirstRead},
        {"a folder the copier may not write, the source cut after its first read", 8, Fill::Nothing, true, 0,
         JXCut::AfterTheFirstRead},
        // The copy reads the whole source before it writes the file, so the
        // watcher never sees the file change while a read waits.
        {"a folder the copier may not write, the source cut once the file changes", 8, Fill::Nothing, true, 1,
         JXCut::OnceTheTargetChanges},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(src, std::ios::binary | std::ios::trunc) << fresh;
        fs::permissions(src, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                 fs::perms::others_read);
        JXSmallDisk disk(scratch / ("small-disk-" + std::to_string(k++)), "size=1m,nr_inodes=64,mode=0755");
        if (!disk.mounted()) GTEST_SKIP() << "no small disk could be mounted: " << disk.why();
        const fs::path folder = scratch / ("small-disk-" + std::to_string(k - 1));
        std::string name = "target";
        if (c.nameBytes > name.size()) name += std::string(c.nameBytes - name.size(), 't');
        const fs::path to = folder / name;
        std::ofstream(to, std::ios::binary) << old;
        fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
        if (c.fill == Fill::Room) disk.fillRoom();
        if (c.fill == Fill::Inodes) disk.fillInodes();
        auto call = [&] { return d->fileCopy(src.c_str(), to.c_str()); };
        std::string why;
        const int32_t got = c.cut != JXCut::Never ? jxCallCuttingTheSource(call, c.asNobody, src, to, c.cut, why)
                            : c.asNobody          ? jxCallAsNobody(call)
                                                  : call();
        if (got == -2) GTEST_SKIP() << why;
        EXPECT_EQ(got, c.answer);
        const std::string now = jxReadAll(to);
        EXPECT_TRUE(now == old || now == fresh) << "neither the old file nor the whole copy (" << now.size()
                                                << " bytes): a mix of both, or cut";
        EXPECT_EQ(now.size(), (c.answer == 1 ? fresh : old).size());
        EXPECT_TRUE(now == (c.answer == 1 ? fresh : old)) << (c.answer == 1 ? "not the whole copy" : "the file was cut");
        EXPECT_EQ(jxNamesIn(folder), std::set<std::string>{name}) << "nothing is left beside the file";
        struct stat st {};
        EXPECT_EQ(stat(to.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u) << "the file keeps its owner";
    }
    fs::remove(src);
}

// Whether files in folder take the extended attribute name (value given).
inline bool jxFolderTakesAttribute(const std::filesystem::path& folder, const char* name, const std::string& value) {
    const std::filesystem::path probe = folder / ".attribute-probe";
    std::ofstream(probe) << "probe";
    const bool takes = ::setxattr(probe.c_str(), name, value.data(), value.size(), 0) == 0;
    std::filesystem::remove(probe);
    return takes;
}

// The value of a file's extended attribute, or "<none>".
inline std::string jxAttribute(const std::filesystem::path& file, const char* name) {
    char buf[4096];
    const ssize_t n = ::lgetxattr(file.c_str(), name, buf, sizeof buf);
    return n < 0 ? std::string("<none>") : std::string(buf, size_t(n));
}

// A Move across disks that fails at its last step (a sticky folder where the
// file at the target is another user's; a file that is a mount point) puts
// the original back as it was, with its owner, group, permissions, times and
// extended attributes (a tag, an access control list), and a Move that
// succeeds keeps them too, also on its way back. A mover who could not give
// the original its owner back (not root, the file root's) is refused before
// the original goes. disk and other are folders on two file systems; the
// attributes are checked where both take them.
inline void jxCheckFailedMoveAcrossDisksKeepsTheOriginal(JXViewDriver* d, const std::filesystem::path& disk,
                                                         const std::filesystem::path& other) {
    namespace fs = std::filesystem;
    if (geteuid() != 0) GTEST_SKIP() << "files of other users and a mount point need root";
    const std::string tag = "keep-original-" + std::to_string(std::random_device{}());
    const fs::path from = disk / tag, sticky = other / tag;
    fs::create_directories(from);
    fs::create_directories(sticky);
    // A user tag with a zero byte in it, as the Finder's binary ones have,
    // and an access control list that lets one more user (65533) read: the
    // kernel's own form of "user::rw-, user:65533:r--, group::r--, mask::r--,
    // other::r--", which leaves the permissions 0644.
    const std::string userTag("Red\0Important", 13);
    const auto entry = [](uint16_t tagKind, uint16_t perm, uint32_t id) {
        std::string e(8, '\0');
        std::memcpy(&e[0], &tagKind, 2);
        std::memcpy(&e[2], &perm, 2);
        std::memcpy(&e[4], &id, 4);
        return e;
    };
    const uint32_t version = 2;
    const std::string acl = std::string(reinterpret_cast<const char*>(&version), 4) + entry(0x01, 6, ~0u) +
                            entry(0x02, 4, 65533) + entry(0x04, 4, ~0u) + entry(0x10, 4, ~0u) + entry(0x20, 4, ~0u);
    const bool tags = jxFolderTakesAttribute(from, "user.tag", userTag) &&
                      jxFolderTakesAttribute(sticky, "user.tag", userTag);
    const bool acls = jxFolderTakesAttribute(from, "system.posix_acl_access", acl) &&
                      jxFolderTakesAttribute(sticky, "system.posix_acl_access", acl);
    if (!tags) std::printf("extended attributes not checked: %s or %s takes no user.* attribute\n", from.c_str(),
                           sticky.c_str());
    if (!acls) std::printf("access control lists not checked: %s or %s takes none\n", from.c_str(), sticky.c_str());
    ASSERT_EQ(chown(from.c_str(), 65534, 65534), 0);  // the mover's own folder
    ASSERT_EQ(chmod(from.c_str(), 0755), 0);
    ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
    const struct timespec times[2] = {{1000000000, 111111111}, {1000000000, 222222222}};
    enum class Mover { Root, Nobody };
    struct Case {
        const char* what;
        uid_t owner;  // of the original
        Mover mover;
        bool mountPoint;  // the target is a file with another mounted on it
        bool rootsTarget;  // else no file is at the target
        int32_t answer;
        bool andBack = false;  // moved back to where it came from afterwards
    } cases[] = {
        {"the mover's own file onto root's file in a sticky folder", 65534, Mover::Nobody, false, true, 0},
        {"root's file onto root's file in a sticky folder, moved by another", 0, Mover::Nobody, false, true, 0},
        {"root's file, moved by another to a new name", 0, Mover::Nobody, false, false, 0},
        {"onto a mount point", 0, Mover::Root, true, true, 0},
        {"the mover's own file to a new name", 65534, Mover::Nobody, false, false, 1},
        {"root's file to a new name and back", 0, Mover::Root, false, false, 1, true},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path original = from / ("f" + std::to_string(k)), to = sticky / ("t" + std::to_string(k));
        const fs::path cover = sticky / ("cover" + std::to_string(k));
        ++k;
        std::ofstream(original, std::ios::binary) << "the original";
        ASSERT_EQ(chown(original.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(chmod(original.c_str(), 0644), 0);
        ASSERT_EQ(utimensat(AT_FDCWD, original.c_str(), times, 0), 0);
        if (tags) ASSERT_EQ(::setxattr(original.c_str(), "user.tag", userTag.data(), userTag.size(), 0), 0);
        if (acls) ASSERT_EQ(::setxattr(original.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
        if (c.rootsTarget) std::ofstream(to, std::ios::binary) << "the target";
        bool bound = false;
        if (c.mountPoint) {
            std::ofstream(cover, std::ios::binary) << "the target";
            bound = ::mount(cover.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) == 0;
            if (!bound) {
                ADD_FAILURE() << "no file could be mounted on the target: " << std::strerror(errno);
                continue;
            }
        }
        const std::set<std::string> before = jxNamesIn(sticky), beside = jxNamesIn(from);
        auto call = [&] { return d->fileRename(original.c_str(), to.c_str()); };
        const int32_t got = c.mover == Mover::Nobody ? jxCallAsNobody(call) : call();
        if (bound) ::umount2(to.c_str(), MNT_DETACH);
        EXPECT_EQ(got, c.answer);
        fs::path now = got == 1 ? to : original;
        if (c.andBack && got == 1) {
            if (tags) EXPECT_EQ(jxAttribute(to, "user.tag"), userTag) << "the tag, moved there";
            EXPECT_EQ(d->fileRename(to.c_str(), original.c_str()), 1) << "moved back";
            now = original;
        }
        EXPECT_EQ(jxReadAll(now), "the original");
        struct stat st {};
        ASSERT_EQ(lstat(now.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.owner) << "the owner";
        EXPECT_EQ(st.st_gid, c.owner) << "the group";
        EXPECT_EQ(st.st_mode & 07777, 0644u) << "the permissions";
        EXPECT_EQ(st.st_mtim.tv_sec, times[1].tv_sec) << "the modification time";
        EXPECT_EQ(st.st_mtim.tv_nsec, times[1].tv_nsec) << "the modification time";
        if (tags) EXPECT_EQ(jxAttribute(now, "user.tag"), userTag) << "the tag";
        if (acls) EXPECT_EQ(jxAttribute(now, "system.posix_acl_access"), acl) << "the access control list";
        if (got != 1) {
            EXPECT_EQ(jxNamesIn(sticky), before) << "nothing appears or goes beside the target";
            EXPECT_EQ(jxNamesIn(from), beside) << "nothing appears or goes beside the original";
            if (c.rootsTarget) EXPECT_EQ(jxReadAll(to), "the target");
        }
    }
    fs::remove_all(from);
    fs::remove_all(sticky);
}

// A folder seen at a second place of its own (a bind mount, as a
// container's volume or a home folder seen twice), at view, for as long as
// this lives (root only; see mounted()).
class JXSecondMount {
public:
    JXSecondMount(const std::filesystem::path& folder, std::filesystem::path view) : view_(std::move(view)) {
        std::filesystem::create_directories(view_);
        mounted_ = ::mount(folder.c_str(), view_.c_str(), nullptr, MS_BIND, nullptr) == 0;
        if (!mounted_) why_ = std::string("a bind mount was refused: ") + std::strerror(errno);
    }
    ~JXSecondMount() {
        if (mounted_) ::umount2(view_.c_str(), MNT_DETACH);
        std::error_code ec;
        std::filesystem::remove(view_, ec);
    }
    JXSecondMount(const JXSecondMount&) = delete;
    JXSecondMount& operator=(const JXSecondMount&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }

private:
    std::filesystem::path view_;
    bool mounted_ = false;
    std::string why_;
};

// A move or copy whose source and target are one file under two names
// changes nothing: the file keeps its bytes, its identity (device and inode)
// and its other names, and nothing is left beside it. The names: its own
// name seen through a second mount of its folder (rename calls that another
// disk), a hard link, a symbolic link to it, a link to its folder. A move
// answers 1, as rename answers for two names of one file on one disk; a
// copy answers 0 (EEXIST, a folder EISDIR). The cases through the second
// mount need root and are skipped, saying why, where it cannot be made;
// the others run everywhere.
inline void jxCheckSameFileUnderTwoNames(JXViewDriver* d, const std::filesystem::path& scratch) {
    namespace fs = std::filesystem;
    const fs::path top = scratch / ("same-file-" + std::to_string(std::random_device{}()));
    const fs::path real = top / "real", view = top / "view", doc = real / "doc.txt", sub = real / "sub";
    fs::remove_all(top);
    fs::create_directories(real);
    fs::create_directory_symlink(real, top / "folder-link");
    // The document with a hard link and a link to it, and a folder, made
    // anew for each case so that one case's damage shows in its own.
    struct stat before {}, subBefore {};
    auto make = [&] {
        for (const auto& e : fs::directory_iterator(real)) fs::remove_all(e.path());
        fs::create_directory(sub);
        std::ofstream(doc, std::ios::binary) << "the user's document";
        std::ofstream(sub / "inner.txt", std::ios::binary) << "inner";
        fs::create_hard_link(doc, real / "hard.txt");
        fs::create_symlink("doc.txt", real / "link.txt");
        return ::stat(doc.c_str(), &before) == 0 && ::stat(sub.c_str(), &subBefore) == 0;
    };
    ASSERT_TRUE(make());
    const std::set<std::string> names = jxNamesIn(real);
    auto second = std::make_unique<JXSecondMount>(real, view);
    auto call = [&](bool copy, const fs::path& a, const fs::path& b) {
        return copy ? d->fileCopy(a.c_str(), b.c_str()) : d->fileRename(a.c_str(), b.c_str());
    };
    struct Case {
        const char* what;
        bool copy;
        fs::path from, to;
        bool throughMount;
        int32_t answer;
        int err;  // for an answer 0
    };
    const Case cases[] = {
        {"a move onto its own name", false, doc, doc, false, 1, 0},
        {"a move onto a hard link of itself", false, doc, real / "hard.txt", false, 1, 0},
        {"a move onto its own name through a link to its folder", false, doc, top / "folder-link" / "doc.txt", false,
         1, 0},
        {"a move onto its own name through a second mount", false, doc, view / "doc.txt", true, 1, 0},
        {"a move back from the second mount", false, view / "doc.txt", doc, true, 1, 0},
        {"a move onto a hard link of itself through a second mount", false, doc, view / "hard.txt", true, 1, 0},
        {"a folder moved onto itself through a second mount", false, sub, view / "sub", true, 1, 0},
        {"a copy onto its own name", true, doc, doc, false, 0, EEXIST},
        {"a copy onto a hard link of itself", true, doc, real / "hard.txt", false, 0, EEXIST},
        {"a copy onto a link to itself", true, doc, real / "link.txt", false, 0, EEXIST},
        {"a copy onto its own name through a second mount", true, doc, view / "doc.txt", true, 0, EEXIST},
        {"a copy onto a link to itself through a second mount", true, doc, view / "link.txt", true, 0, EEXIST},
        {"a folder copied onto itself through a second mount", true, sub, view / "sub", true, 0, EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.throughMount && !second->mounted()) continue;
        ASSERT_TRUE(make());
        errno = 0;
        EXPECT_EQ(call(c.copy, c.from, c.to), c.answer);
        if (c.answer == 0) EXPECT_EQ(errno, c.err);
        struct stat now {};
        EXPECT_EQ(::stat(doc.c_str(), &now), 0) << "the document is gone";
        EXPECT_EQ(jxReadAll(doc), "the user's document");
        EXPECT_TRUE(now.st_dev == before.st_dev && now.st_ino == before.st_ino) << "the document was replaced";
        EXPECT_EQ(now.st_nlink, 2u) << "the hard link was split or removed";
        EXPECT_EQ(jxReadAll(real / "hard.txt"), "the user's document");
        EXPECT_TRUE(fs::is_symlink(real / "link.txt")) << "the link is gone";
        EXPECT_EQ(jxReadAll(sub / "inner.txt"), "inner");
        EXPECT_EQ(::stat(sub.c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, subBefore.st_ino) << "the folder was replaced";
        EXPECT_EQ(jxNamesIn(real), names) << "a name appeared or went";
    }
    // A move onto a link to the file replaces the link, as rename does, on
    // one mount and through the second: the file arrives whole under the
    // link's name.
    for (const bool throughMount : {false, true}) {
        SCOPED_TRACE(throughMount ? "a move onto a link to itself through a second mount"
                                  : "a move onto a link to itself");
        if (throughMount && !second->mounted()) continue;
        ASSERT_TRUE(make());
        EXPECT_EQ(call(false, doc, (throughMount ? view : real) / "link.txt"), 1);
        EXPECT_FALSE(fs::is_symlink(real / "link.txt")) << "the link itself is replaced";
        EXPECT_EQ(jxReadAll(real / "link.txt"), "the user's document");
        EXPECT_EQ(jxReadAll(real / "hard.txt"), "the user's document");
        EXPECT_FALSE(fs::exists(doc));
        EXPECT_EQ(jxNamesIn(real), (std::set<std::string>{"hard.txt", "link.txt", "sub"})) << "nothing is left beside";
    }
    const bool mounted = second->mounted();
    const std::string why = second->why();
    second.reset();  // unmounted before anything is removed, so nothing is removed twice
    std::error_code ec;
    fs::remove_all(top, ec);
    if (!mounted) GTEST_SKIP() << "the cases through a second mount were not run: " << why;
}
#endif
