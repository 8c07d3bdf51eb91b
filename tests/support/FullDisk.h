// A folder on a disk that fills up: a small tmpfs mounted on it where this
// process may mount one (root), else the process's file-size limit lowered to
// nothing, so that from fill() on every write of new bytes there fails for
// real (ENOSPC or EFBIG). Files made before fill() keep their contents. Linux
// only; the destructor unmounts and restores the limit and the signal.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <set>
#include <string>

namespace jxtest {

class FullDisk {
public:
    explicit FullDisk(std::string dir) : dir_(std::move(dir)) {
        mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=256k,mode=0700") == 0;
    }
    ~FullDisk() {
        if (limited_) {
            ::setrlimit(RLIMIT_FSIZE, &oldLimit_);
            ::sigaction(SIGXFSZ, &oldAction_, nullptr);
        }
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool isTmpfs() const { return mounted_; }

    // From now on no write of new bytes into the folder succeeds.
    bool fill() {
        if (mounted_) {
            const std::string filler = dir_ + "/.filler";
            const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0) return false;
            char block[4096] = {};
            while (::write(fd, block, sizeof block) > 0) {
            }
            ::close(fd);
            return true;
        }
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        if (::sigaction(SIGXFSZ, &ignore, &oldAction_) != 0) return false;
        if (::getrlimit(RLIMIT_FSIZE, &oldLimit_) != 0) return false;
        struct rlimit none = oldLimit_;
        none.rlim_cur = 0;
        limited_ = ::setrlimit(RLIMIT_FSIZE, &none) == 0;
        return limited_;
    }

private:
    std::string dir_;
    bool mounted_ = false;
    bool limited_ = false;
    struct rlimit oldLimit_ = {};
    struct sigaction oldAction_ = {};
};

// The names in a folder, but the filler a full disk may hold.
inline std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> out;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != ".." && n != ".filler") out.insert(n);
        }
        ::closedir(d);
    }
    return out;
}

}  // namespace jxtest
