// What a driver's fileRename and fileCopy do with files the user has at the
// edges (Linux, as root where other users, device nodes or small disks are
// needed): a Move whose original sits on a full disk and whose last step
// fails; a Copy or a Move onto what is not a regular file (a named pipe, a
// device node, a socket, links to those and links to nothing yet); a Copy of
// a file that reports more bytes than it holds (sysfs).
#pragma once

#if defined(__linux__)
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include "support/FileRenameContract.h"

// Runs f in a child (as "nobody" when asNobody; root only): its answer 0 or
// 1; 3 when the child could not become nobody; -1 when it gave no answer
// within ten seconds (it is killed then), so a call that blocks (opening a
// named pipe waits for the other end) fails the case instead of hanging it.
inline int32_t jxCallInChild(const std::function<int32_t()>& f, bool asNobody) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (asNobody && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        const int32_t r = f();
        _exit(r == 1 ? 1 : r == 0 ? 0 : 2);
    }
    const int status = jxWaitChild(pid, std::chrono::seconds(10));
    return status < 0 || status == 2 ? -1 : status;
}

// Sets or clears a folder's append-only flag (names may be added to it, none
// removed); false with errno when the file system has no such flag.
inline bool jxSetAppendOnly(const std::filesystem::path& folder, bool on) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

// A Move across disks of a 600 KB document on a 1 MiB disk filled to its
// last block, whose last step fails: the target is a mount point; the target
// is root's file in a sticky folder and the mover another user; the
// original's folder lets no name go (append-only). The original stays where
// it was under its name, whole, with nothing beside it, and the target stays
// as it was: putting the original back needs no room on its full disk. The
// moves that can end still do.
inline void jxCheckFailedMoveFromAFullDiskKeepsTheOriginal(JXViewDriver* d, const std::filesystem::path& scratch) {
    namespace fs = std::filesystem;
    if (geteuid() != 0) GTEST_SKIP() << "small disks, mount points and moves as another user need root";
    fs::permissions(scratch, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);  // reached by nobody
    std::string document(600 * 1024, 'd');
    for (size_t i = 0; i < document.size(); ++i) document[i] = char('a' + (i / 1000) % 26);
    enum class Fails { Nothing, MountPoint, StickyFolder, FolderKeepsNames };
    struct Case {
        const char* what;
        Fails fails;
        bool asNobody;  // the original and its folder are nobody's, who moves it
        bool ontoFile;  // else to a new name
        int32_t answer;
    } cases[] = {
        {"onto a mount point", Fails::MountPoint, false, true, 0},
        {"onto root's file in a sticky folder, moved by another user", Fails::StickyFolder, true, true, 0},
        {"onto a file, from a folder that lets no name go", Fails::FolderKeepsNames, false, true, 0},
        {"to a new name, from a folder that lets no name go", Fails::FolderKeepsNames, false, false, 0},
        {"to a new name in a sticky folder, moved by another user", Fails::Nothing, true, false, 1},
        {"onto a file", Fails::Nothing, false, true, 1},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string n = std::to_string(k++);
        JXSmallDisk full(scratch / ("full-" + n), "size=1m,mode=0755");
        JXSmallDisk other(scratch / ("other-" + n), "size=2m,mode=0755");
        if (!full.mounted() || !other.mounted()) GTEST_SKIP() << "no small disk could be mounted: " << full.why();
        const fs::path folder = scratch / ("full-" + n) / "documents", original = folder / "document";
        const fs::path targets = scratch / ("other-" + n) / "shared", to = targets / "document";
        const fs::path cover = scratch / ("other-" + n) / "cover";
        const uid_t owner = c.asNobody ? 65534 : 0;
        fs::create_directory(folder);
        ASSERT_EQ(chown(folder.c_str(), owner, owner), 0);
        std::ofstream(original, std::ios::binary) << document;
        ASSERT_EQ(chown(original.c_str(), owner, owner), 0);
        ASSERT_EQ(chmod(original.c_str(), 0644), 0);
        fs::create_directory(targets);
        ASSERT_EQ(chmod(targets.c_str(), c.asNobody ? 01777 : 0755), 0);
        if (c.ontoFile) std::ofstream(to, std::ios::binary) << "the target";
        full.fillRoom();
        {
            std::ofstream more(folder / "more", std::ios::binary);
            more << std::string(4096, 'm') << std::flush;
            ASSERT_FALSE(more.good()) << "the disk has room left";
        }
        fs::remove(folder / "more");
        bool bound = false, appendOnly = false;
        if (c.fails == Fails::MountPoint) {
            std::ofstream(cover, std::ios::binary) << "the target";
            bound = ::mount(cover.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) == 0;
            if (!bound) GTEST_SKIP() << "no file could be mounted on the target: " << std::strerror(errno);
        }
        if (c.fails == Fails::FolderKeepsNames) {
            appendOnly = jxSetAppendOnly(folder, true);
            if (!appendOnly) {
                std::printf("case \"%s\" not run: no append-only folders here (%s)\n", c.what, std::strerror(errno));
                continue;
            }
        }
        const std::set<std::string> beside = jxNamesIn(folder), before = jxNamesIn(targets);
        const int32_t got = jxCallInChild([&] { return d->fileRename(original.c_str(), to.c_str()); }, c.asNobody);
        if (bound) ::umount2(to.c_str(), MNT_DETACH);
        if (appendOnly) jxSetAppendOnly(folder, false);
        EXPECT_EQ(got, c.answer);
        if (c.answer == 1) {
            EXPECT_TRUE(jxReadAll(to) == document) << "not the whole document at the target";
            EXPECT_EQ(jxNamesIn(folder), std::set<std::string>{}) << "the original went";
            continue;
        }
        EXPECT_TRUE(jxReadAll(original) == document)
            << "the original is not where it was, whole (" << jxReadAll(original).size() << " bytes there)";
        EXPECT_EQ(jxNamesIn(folder), beside) << "nothing appears or goes beside the original";
        EXPECT_EQ(jxNamesIn(targets), before) << "nothing appears or goes beside the target";
        if (c.ontoFile) EXPECT_EQ(jxReadAll(to), "the target") << "the target stays";
        struct stat st {};
        if (stat(original.c_str(), &st) == 0) EXPECT_EQ(st.st_uid, owner) << "the original keeps its owner";
    }
}

// A Copy or a Move (on one disk, and to the other disk where there is one)
// onto what is not a regular file: a named pipe, a device node (the numbers
// of /dev/null), a socket, or a link to one of those, to a folder or to a
// name not made yet. A pipe, a device or a socket, reached through a link or
// not, is never replaced by a plain file (nor opened: a pipe would block).
// A Copy through a link to nothing yet makes that file, and the link stays a
// link; a Move replaces a link itself, whatever it names, as a rename does.
inline void jxCheckCopyAndMoveOntoWhatIsNoRegularFile(JXViewDriver* d, const std::filesystem::path& scratch,
                                                      const std::filesystem::path& other) {
    namespace fs = std::filesystem;
    const fs::path folder = scratch / "no-regular-file-targets";
    const fs::path across = other.empty() ? fs::path() : other / "no-regular-file-targets";
    fs::create_directories(folder);
    if (!across.empty()) fs::create_directories(across);
    enum class Node { Pipe, Device, Socket, LinkToPipe, LinkToDevice, LinkToFolder, LinkToNothingYet, LinkIntoNoFolder };
    enum class Op { Copy, Move, MoveAcross };
    struct Case {
        Node node;
        Op op;
        int32_t answer;
    } cases[] = {
        {Node::Pipe, Op::Copy, 0},
        {Node::Pipe, Op::Move, 0},
        {Node::Pipe, Op::MoveAcross, 0},
        {Node::Device, Op::Copy, 0},
        {Node::Device, Op::Move, 0},
        {Node::Device, Op::MoveAcross, 0},
        {Node::Socket, Op::Copy, 0},
        {Node::Socket, Op::Move, 0},
        {Node::Socket, Op::MoveAcross, 0},
        {Node::LinkToPipe, Op::Copy, 0},
        {Node::LinkToPipe, Op::Move, 1},
        {Node::LinkToPipe, Op::MoveAcross, 1},
        {Node::LinkToDevice, Op::Copy, 0},
        {Node::LinkToDevice, Op::MoveAcross, 1},
        {Node::LinkToFolder, Op::Copy, 0},
        {Node::LinkToNothingYet, Op::Copy, 1},
        {Node::LinkToNothingYet, Op::Move, 1},
        {Node::LinkToNothingYet, Op::MoveAcross, 1},
        {Node::LinkIntoNoFolder, Op::Copy, 0},
        {Node::LinkIntoNoFolder, Op::MoveAcross, 1},
    };
    const char* nodeNames[] = {"a named pipe",       "a device node",  "a socket",
                               "a link to a pipe",   "a link to a device node", "a link to a folder",
                               "a link to a name not made yet", "a link into a folder that is not there"};
    const char* opNames[] = {"copy onto ", "move on one disk onto ", "move across disks onto "};
    auto kind = [](const fs::path& p) -> std::string {
        struct stat st {};
        if (lstat(p.c_str(), &st) != 0) return "nothing";
        if (S_ISFIFO(st.st_mode)) return "pipe";
        if (S_ISCHR(st.st_mode)) return st.st_rdev == makedev(1, 3) ? "device 1,3" : "another device";
        if (S_ISSOCK(st.st_mode)) return "socket";
        if (S_ISLNK(st.st_mode)) return "link";
        if (S_ISDIR(st.st_mode)) return "folder";
        return "file";
    };
    int k = 0;
    for (const Case& c : cases) {
        const std::string what = std::string(opNames[int(c.op)]) + nodeNames[int(c.node)];
        SCOPED_TRACE(what);
        if (c.op == Op::MoveAcross && other.empty()) {
            std::printf("case \"%s\" not run: no second file system\n", what.c_str());
            continue;
        }
        const std::string n = std::to_string(k++);
        const fs::path from = scratch / ("no-regular-file-source-" + n);
        const fs::path base = c.op == Op::MoveAcross ? across : folder;
        const fs::path node = base / ("node-" + n), to = base / ("to-" + n);
        const fs::path nothingYet = base / ("made-through-the-link-" + n), sub = base / ("folder-" + n);
        std::ofstream(from, std::ios::binary) << "the source";
        const bool linked = c.node == Node::LinkToPipe || c.node == Node::LinkToDevice ||
                            c.node == Node::LinkToFolder || c.node == Node::LinkToNothingYet ||
                            c.node == Node::LinkIntoNoFolder;
        const fs::path at = linked ? node : to;  // where the pipe, device or socket is
        bool made = true;
        std::string why;
        switch (c.node) {
            case Node::Pipe:
            case Node::LinkToPipe: made = mkfifo(at.c_str(), 0666) == 0; break;
            case Node::Device:
            case Node::LinkToDevice:
                made = mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
                if (!made) why = std::string("no device node can be made here: ") + std::strerror(errno);
                break;
            case Node::Socket: {
                const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                struct sockaddr_un addr {};
                addr.sun_family = AF_UNIX;
                made = at.native().size() < sizeof addr.sun_path;
                if (made) {
                    std::strcpy(addr.sun_path, at.c_str());
                    made = bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
                }
                if (!made) why = std::string("no socket can be made here: ") + std::strerror(errno);
                if (s >= 0) ::close(s);
                break;
            }
            case Node::LinkToFolder: fs::create_directory(sub); break;
            default: break;
        }
        if (!made) {
            if (why.empty()) why = std::strerror(errno);
            std::printf("case \"%s\" not run: %s\n", what.c_str(), why.c_str());
            fs::remove(from);
            continue;
        }
        if (c.node == Node::LinkToPipe || c.node == Node::LinkToDevice) fs::create_symlink(node, to);
        if (c.node == Node::LinkToFolder) fs::create_directory_symlink(sub, to);
        if (c.node == Node::LinkToNothingYet) fs::create_symlink(nothingYet.filename(), to);  // a relative link
        if (c.node == Node::LinkIntoNoFolder) fs::create_symlink(base / "no-such-folder" / "file", to);
        const std::string kindBefore = kind(to), nodeBefore = kind(node);
        const std::set<std::string> before = jxNamesIn(base);
        const int32_t got = jxCallInChild(
            [&] {
                return c.op == Op::Copy ? d->fileCopy(from.c_str(), to.c_str()) : d->fileRename(from.c_str(), to.c_str());
            },
            false);
        EXPECT_EQ(got, c.answer);
        EXPECT_EQ(kind(node), nodeBefore) << "what the link names is left alone";
        if (c.node == Node::LinkToFolder) EXPECT_EQ(jxNamesIn(sub), std::set<std::string>{});
        const bool moved = c.op != Op::Copy && got == 1;
        EXPECT_EQ(jxReadAll(from), moved ? "<none>" : "the source") << "the source";
        if (c.answer == 0) {
            EXPECT_EQ(kind(to), kindBefore) << "the target stays what it was";
            EXPECT_EQ(jxNamesIn(base), before) << "nothing appears or goes beside the target";
        } else if (c.op == Op::Copy) {
            EXPECT_EQ(kind(to), "link") << "the link stays a link";
            EXPECT_EQ(jxReadAll(nothingYet), "the source") << "the file the link names is made";
        } else {
            EXPECT_EQ(kind(to), "file") << "the link itself is replaced";
            EXPECT_EQ(jxReadAll(to), "the source");
            EXPECT_EQ(kind(nothingYet), "nothing") << "nothing is made through the link";
        }
    }
    fs::remove_all(folder);
    if (!across.empty()) fs::remove_all(across);
    for (int i = 0; i < k; ++i) fs::remove(scratch / ("no-regular-file-source-" + std::to_string(i)));
}

// A Copy of files that report more bytes than they hold (every sysfs file
// says 4,096) or fewer (a /proc file says 0): the whole of what they read
// arrives, to a new name, over a file, and into a file in place where its
// folder may not be written (as another user, root only).
inline void jxCheckCopyOfFilesWhoseSizeIsNotWhatTheyRead(JXViewDriver* d, const std::filesystem::path& scratch) {
    namespace fs = std::filesystem;
    const char* sources[] = {"/sys/devices/system/cpu/online", "/sys/devices/system/cpu/possible", "/proc/version"};
    enum class Onto { NewName, File, FileInAFolderNobodyMayWrite };
    const char* ontoNames[] = {" to a new name", " over a file", " into a file in a folder the copier may not write"};
    const fs::path locked = scratch / "size-locked";
    fs::create_directories(locked);
    fs::permissions(scratch, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(locked, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    int k = 0;
    for (const char* source : sources) {
        struct stat st {};
        const std::string contents = jxReadAll(source);
        if (stat(source, &st) != 0 || contents == "<none>") {
            std::printf("%s not copied: it cannot be read here\n", source);
            continue;
        }
        if (st.st_size == off_t(contents.size()))
            std::printf("%s reports the size it reads (%zu bytes) here\n", source, contents.size());
        for (Onto onto : {Onto::NewName, Onto::File, Onto::FileInAFolderNobodyMayWrite}) {
            const std::string what = std::string(source) + ontoNames[int(onto)];
            SCOPED_TRACE(what);
            if (onto == Onto::FileInAFolderNobodyMayWrite && geteuid() != 0) {
                std::printf("case \"%s\" not run: copying as another user needs root\n", what.c_str());
                continue;
            }
            const fs::path to = (onto == Onto::FileInAFolderNobodyMayWrite ? locked : scratch) /
                                ("size-copy-" + std::to_string(k++));
            if (onto != Onto::NewName) {
                std::ofstream(to, std::ios::binary) << "old contents";
                fs::permissions(to, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec |
                                                       fs::perms::others_exec));
            }
            const int32_t got = jxCallInChild([&] { return d->fileCopy(source, to.c_str()); },
                                              onto == Onto::FileInAFolderNobodyMayWrite);
            EXPECT_EQ(got, 1);
            EXPECT_EQ(jxReadAll(to), contents);
        }
    }
    fs::remove_all(locked);
}
#endif
