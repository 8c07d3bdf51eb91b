// What every driver's fileRename does, checked through the driver contract
// on real files in a folder the caller gives (its own temporary folder): a
// file takes the new name, replacing a file already there; a folder there is
// never replaced; a missing source changes nothing. Each answer and the files
// afterwards are compared.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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

    enum class At { Nothing, File, LinkToFile, LinkToFolder };
    struct Case {
        const char* name;
        At at;
        bool locked;
        int32_t answer;
    };
    const Case cases[] = {
        {"to a new name", At::Nothing, false, 1},
        {"onto a file", At::File, false, 1},
        {"onto a link to a file", At::LinkToFile, false, 1},
        {"onto a link to a folder", At::LinkToFolder, false, 1},
        {"the original cannot go, to a new name", At::Nothing, true, 0},
        {"the original cannot go, onto a file", At::File, true, 0},
        {"the original cannot go, onto a link", At::LinkToFile, true, 0},
    };
    int k = 0;
    for (const Case& c : cases) {
        if (!links && (c.at == At::LinkToFile || c.at == At::LinkToFolder)) continue;
        SCOPED_TRACE(c.name);
        const fs::path from = src / ("f" + std::to_string(k)), to = dst / ("t" + std::to_string(k));
        const fs::path named = dst / ("named" + std::to_string(k)), folder = dst / ("folder" + std::to_string(k));
        ++k;
        put(from, "moved");
        put(named, "named");
        fs::create_directory(folder);
        put(folder / "inside", "inside");
        if (c.at == At::File) put(to, "old");
        if (c.at == At::LinkToFile) fs::create_symlink(named, to);
        if (c.at == At::LinkToFolder) fs::create_directory_symlink(folder, to);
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
            EXPECT_EQ(text(from), "moved") << "the original stays";
            EXPECT_EQ(names(dst), before) << "nothing appears or goes beside the target";
            if (c.at == At::File) EXPECT_EQ(text(to), "old") << "the target stays";
            if (c.at == At::LinkToFile) EXPECT_TRUE(fs::is_symlink(to)) << "the link stays";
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
