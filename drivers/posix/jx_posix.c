/* See jx_posix.h. Sections: directory listing · file operations. */
#include "drivers/posix/jx_posix.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
#include <sys/xattr.h>
#endif

/* Apple's headers name a file's times as they did before POSIX named them. */
#ifdef __DARWIN_C_LEVEL
#define JX_ATIME(st) ((st)->st_atimespec)
#define JX_MTIME(st) ((st)->st_mtimespec)
#else
#define JX_ATIME(st) ((st)->st_atim)
#define JX_MTIME(st) ((st)->st_mtim)
#endif

#ifdef __APPLE__
/* <copyfile.h>, as Apple documents it (copyfile(3)): the one call that copies
 * a file's extended attributes (Finder tags and info, resource fork) and its
 * access control list from one open file to another. */
struct _copyfile_state;
int fcopyfile(int from, int to, struct _copyfile_state* state, uint32_t flags);
#define JX_COPYFILE_ACL (1u << 0)
#define JX_COPYFILE_XATTR (1u << 2)
/* <stdio.h>, as Apple documents it (rename(2)): a rename that swaps two
 * names, or that fails when the new name is taken. */
int renamex_np(const char* from, const char* to, unsigned int flags);
#define JX_RENAME_SWAP 0x00000002u
#define JX_RENAME_EXCL 0x00000004u
#endif

/* ---- directory listing -------------------------------------------------------------------- */
int jx_posix_listdir(const char* path, char* out, int cap) {
    if (!out || cap <= 0 || !path) return -1;
    out[0] = 0;
    DIR* d = opendir(path);
    if (!d) return -1;
    size_t used = 0;
    int count = 0;
    struct dirent* e;
    while ((e = readdir(d)) != NULL) {
        const char* name = e->d_name;
        if (!strcmp(name, ".") || !strcmp(name, "..")) continue;
        /* The listing is tab- and line-separated: such a name would read as
         * fake entries. */
        if (strpbrk(name, "\t\n\r")) continue;
        /* Asked relative to the open folder: a whole path past PATH_MAX
         * would be refused, and each name is looked up once, not again from
         * the root. A link is followed, as to what it names. */
        struct stat st;
        char kind = 'f';
        unsigned long size = 0;
        if (fstatat(dirfd(d), name, &st, 0) == 0) {
            if (S_ISDIR(st.st_mode)) kind = 'd';
            else size = (unsigned long)st.st_size;
        }
        char line[1200];
        const int len = snprintf(line, sizeof line, "%c\t%lu\t%s\n", kind, size, name);
        if (len < 0 || (size_t)len >= sizeof line) continue;
        if (used + (size_t)len + 1 > (size_t)cap) break;
        memcpy(out + used, line, (size_t)len + 1);
        used += (size_t)len;
        ++count;
    }
    closedir(d);
    return count;
}

/* ---- file operations ------------------------------------------------------------------------- */
int jx_posix_delete(const char* path) {
    if (!path) {
        errno = EINVAL;
        return 0;
    }
    return unlink(path) == 0 ? 1 : 0;
}

static int move_across(const char* from, const char* to, const struct stat* st);

int jx_posix_rename(const char* from, const char* to) {
    if (!from || !to) {
        errno = EINVAL;
        return 0;
    }
    /* A folder in to's place is never replaced (rename would replace an
     * empty one), as on Windows; renaming a file onto itself stays allowed. */
    struct stat src, dst;
    if (lstat(to, &dst) == 0 && !S_ISREG(dst.st_mode) && !S_ISLNK(dst.st_mode) &&
        !(lstat(from, &src) == 0 && src.st_dev == dst.st_dev && src.st_ino == dst.st_ino)) {
        /* Nor is a named pipe, a device or a socket: rename would put a
         * plain file in place of a node under /dev. */
        errno = S_ISDIR(dst.st_mode) ? EISDIR : ENOTSUP;
        return 0;
    }
    if (rename(from, to) == 0) return 1;
    if (errno != EXDEV) return 0;
    /* Another file system, or only another mount of the same one: a folder
     * seen at a second place (a bind mount) gives the same file a second
     * name that rename refuses as another disk. Moved as across disks, the
     * copy would take the original's own entry and then be removed with it.
     * Two names of one file are left as they are, answered as rename answers
     * them on one mount. */
    struct stat st, at;
    if (lstat(from, &st) != 0) return 0;
    if (lstat(to, &at) == 0 && at.st_dev == st.st_dev && at.st_ino == st.st_ino) return 1;
    /* A regular file is moved as rename would move it, so a failure leaves
     * both where they were and a symbolic link at to is itself replaced,
     * never followed. Folders and links are not copied across. */
    if (!S_ISREG(st.st_mode)) {
        errno = EXDEV;
        return 0;
    }
    return move_across(from, to, &st);
}

static int write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w == 0) errno = ENOSPC;
        if (w <= 0) return 0;
        p += w;
        n -= (size_t)w;
    }
    return 1;
}

/* Opens a new file beside target: "<prefix><pid>-<n>" in the target's
 * folder (".jxcopy-" for a copy), made with the usual creation mode (the
 * umask applies). The name does not repeat the target's, so it fits wherever
 * the target's name fits (a name of 255 bytes stays a name of 255 bytes). Its
 * path goes to tmp (tmpCap bytes); -1 when none can be made. */
static int open_named_beside(const char* target, const char* prefix, char* tmp, size_t tmpCap) {
    const char* slash = strrchr(target, '/');
    const int dirLen = slash ? (int)(slash - target) : 1;
    const char* dir = slash ? target : ".";
    static unsigned counter;
    for (int tries = 0; tries < 100; ++tries) {
        const int n = snprintf(tmp, tmpCap, "%.*s/%s%ld-%u", dirLen, dir, prefix, (long)getpid(), counter++);
        if (n < 0 || (size_t)n >= tmpCap) {
            errno = ENAMETOOLONG;
            return -1;
        }
        const int fd = open(tmp, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

static int open_beside(const char* target, char* tmp, size_t tmpCap) {
    return open_named_beside(target, ".jxcopy-", tmp, tmpCap);
}

/* Copies in to out until the end of in, the bytes copied counted in
 * *copied: 1 when whole, 0 when out could not take them, -1 when in could
 * not be read (a read error is not the end of the file). */
static int copy_data(int in, int out, off_t* copied) {
    char buf[65536];
    *copied = 0;
    for (;;) {
        const ssize_t r = read(in, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) return 1;
        if (!write_all(out, buf, (size_t)r)) return 0;
        *copied += r;
    }
}

/* Whether in (st described it before it was read) is the same version now:
 * a file cut, grown or written to while it is read changes its size or its
 * modification time (EIO then). */
static int same_version(int in, const struct stat* st) {
    struct stat now;
    if (fstat(in, &now) != 0) return 0;
    if (now.st_dev != st->st_dev || now.st_ino != st->st_ino || now.st_size != st->st_size ||
        JX_MTIME(&now).tv_sec != JX_MTIME(st).tv_sec || JX_MTIME(&now).tv_nsec != JX_MTIME(st).tv_nsec) {
        errno = EIO;
        return 0;
    }
    return 1;
}

/* Whether what was read from in (copied bytes, up to its end) is the whole
 * of the version st describes, and not a mix of two versions or a cut one.
 * More bytes than the size says come from files that make their contents as
 * they are read (/proc). Fewer bytes are a file that was cut while it was
 * read, unless the file still reads no further while its size and time are
 * what they were: a file that reports more than it holds (every sysfs file
 * says 4,096 bytes), which a regular file of that size never does. */
static int read_whole_version(int in, const struct stat* st, off_t copied) {
    if (!same_version(in, st)) return 0;
    if (copied >= st->st_size) return 1;
    char probe;
    ssize_t r;
    while ((r = pread(in, &probe, 1, copied)) < 0 && errno == EINTR) {
    }
    if (r < 0) return 0;
    if (r > 0 || !same_version(in, st)) {
        errno = EIO;
        return 0;
    }
    return 1;
}

/* ---- extended attributes ---- */
/* Gives out the extended attributes of in (on the Mac its Finder tags and
 * information and its access control list; on Linux every attribute this
 * process can read, the access control list, stored as one, included). An
 * attribute the copy cannot hold is left out: one of a kind the disk of out
 * does not take, or one the system keeps for itself that this process may
 * not set (security labels, trusted attributes). 0 (errno) on any other
 * failure, so that a move never quietly drops them. With all set nothing is
 * left out: 0 as soon as one attribute cannot be given. */
#if defined(__linux__)
static int may_leave_out(const char* name, int err) {
    if (err == ENOTSUP) return 1; /* EOPNOTSUPP on Linux too */
    if (err == EPERM || err == EACCES) return !strncmp(name, "security.", 9) || !strncmp(name, "trusted.", 8);
    return 0;
}

static int copy_attributes(int in, int out, int all) {
    /* The names, read again while attributes are added meanwhile. */
    char* names = NULL;
    ssize_t len = -1;
    for (int tries = 0; tries < 8 && len < 0; ++tries) {
        const ssize_t want = flistxattr(in, NULL, 0);
        if (want < 0) return errno == ENOTSUP; /* a disk without attributes: nothing to keep */
        if (want == 0) return 1;
        free(names);
        names = malloc((size_t)want);
        if (!names) {
            errno = ENOMEM;
            return 0;
        }
        len = flistxattr(in, names, (size_t)want);
        if (len < 0 && errno != ERANGE) break;
    }
    size_t cap = 256;
    char* value = len >= 0 ? malloc(cap) : NULL;
    int ok = value != NULL;
    if (len >= 0 && !value) errno = ENOMEM;
    for (const char* name = names; ok && name < names + len; name += strlen(name) + 1) {
        ssize_t n = -1;
        for (int tries = 0; tries < 8; ++tries) {
            n = fgetxattr(in, name, value, cap);
            if (n >= 0 || errno != ERANGE) break;
            const ssize_t need = fgetxattr(in, name, NULL, 0);
            if (need < 0) break;
            char* grown = realloc(value, (size_t)need + 1);
            if (!grown) {
                errno = ENOMEM;
                break;
            }
            value = grown;
            cap = (size_t)need + 1;
        }
        if (n < 0) {
            if (errno == ENODATA) continue; /* removed meanwhile */
            ok = 0;
        } else if (fsetxattr(out, name, value, (size_t)n, 0) != 0 && (all || !may_leave_out(name, errno))) {
            ok = 0;
        }
    }
    const int err = errno;
    free(value);
    free(names);
    errno = err;
    return ok;
}
#elif defined(__APPLE__)
static int copy_attributes(int in, int out, int all) {
    if (fcopyfile(in, out, NULL, JX_COPYFILE_XATTR | JX_COPYFILE_ACL) == 0) return 1;
    return !all && errno == ENOTSUP; /* a disk that takes none */
}
#else
static int copy_attributes(int in, int out, int all) {
    (void)in;
    (void)out;
    (void)all;
    return 1;
}
#endif

/* Copies the regular file open as in (st describes it) into a new file
 * beside to (its path goes to tmp), with in's permissions, times, extended
 * attributes and, where this process may give them, its owner and group.
 * 0 (nothing left behind) on failure, also when in changed while it was
 * read. */
static int copy_beside(int in, const char* to, const struct stat* st, char* tmp, size_t tmpCap) {
    const int out = open_beside(to, tmp, tmpCap);
    if (out < 0) return 0;
    off_t copied = 0;
    int ok = copy_data(in, out, &copied) > 0 && read_whole_version(in, st, copied);
    if (ok) {
        /* The times while the copy is still this process's own (only the owner
         * sets them), then the owner, then the attributes (giving a file an
         * owner clears its file capabilities), then the permissions, since
         * changing the owner may clear set-id bits. */
        const struct timespec times[2] = {JX_ATIME(st), JX_MTIME(st)};
        (void)futimens(out, times);
        if (fchown(out, st->st_uid, st->st_gid) != 0) (void)fchown(out, (uid_t)-1, st->st_gid);
        ok = copy_attributes(in, out, 0);
        if (ok) (void)fchmod(out, st->st_mode & 07777);
    }
    if (ok && fsync(out) != 0) ok = 0; /* whole on disk before any name moves */
    int err = ok ? 0 : errno;
    if (close(out) != 0 && ok) {
        ok = 0;
        err = errno;
    }
    if (!ok) {
        unlink(tmp);
        errno = err;
    }
    return ok;
}

/* Whether this process may give a file it makes st's owner and group: as
 * root, or as that owner when the group is its own or one of its groups. */
static int may_give_owner(const struct stat* st) {
    if (geteuid() == 0) return 1;
    if (st->st_uid != geteuid()) return 0;
    if (st->st_gid == getegid()) return 1;
    gid_t groups[256];
    const int n = getgroups(256, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] == st->st_gid) return 1;
    return 0;
}

/* The folder of path ("." for a bare name, "/" for a name at the root)
 * into out (cap bytes); 0 when it does not fit. */
static int folder_of(const char* path, char* out, size_t cap) {
    const char* slash = strrchr(path, '/');
    const int n = !slash ? snprintf(out, cap, ".")
                         : snprintf(out, cap, "%.*s", slash == path ? 1 : (int)(slash - path), path);
    if (n < 0 || (size_t)n >= cap) {
        errno = ENAMETOOLONG;
        return 0;
    }
    return 1;
}

/* One rename within a folder that either swaps the two names (swap: both
 * files stay, each under the other's name) or gives from the name to only
 * while nothing has it (EEXIST otherwise). ENOTSUP where the file system or
 * the system has no such rename. */
static int rename_atomic(const char* from, const char* to, int swap) {
#if defined(__linux__) && defined(SYS_renameat2)
    /* <linux/fs.h>'s RENAME_NOREPLACE and RENAME_EXCHANGE */
    if (syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, swap ? 2u : 1u) == 0) return 1;
    if (errno == EINVAL || errno == ENOSYS) errno = ENOTSUP;
    return 0;
#elif defined(__APPLE__)
    if (renamex_np(from, to, swap ? JX_RENAME_SWAP : JX_RENAME_EXCL) == 0) return 1;
    if (errno == EINVAL) errno = ENOTSUP;
    return 0;
#else
    (void)from;
    (void)to;
    (void)swap;
    errno = ENOTSUP;
    return 0;
#endif
}

/* The move of a regular file across file systems. The copy is made whole
 * beside to under a new name, then takes to's place, and only then does the
 * original go: until the last step the original keeps its name, so a move
 * that cannot end (a sticky folder, a mount point, a full disk) leaves it
 * where it was, with nothing to put back, and only the copy is removed.
 * What was at to is swapped out of the way rather than replaced, so that it
 * comes back (one more swap, needing no room) when the original cannot go
 * after all; an original in a folder this process may not write is refused
 * before anything is copied. A file whose owner this process cannot give the copy
 * is not moved, as it would arrive as someone else's. */
static int move_across(const char* from, const char* to, const struct stat* st) {
    if (!may_give_owner(st)) {
        errno = EPERM;
        return 0;
    }
    char folder[4200];
    if (!folder_of(from, folder, sizeof folder) || faccessat(AT_FDCWD, folder, W_OK | X_OK, AT_EACCESS) != 0)
        return 0;
    const int in = open(from, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (in < 0) return 0;
    char tmp[4200];
    int ok = copy_beside(in, to, st, tmp, sizeof tmp);
    int err = errno;
    close(in);
    if (!ok) {
        errno = err;
        return 0;
    }
    /* The copy takes to's place; swapped says what was there is now at tmp. */
    struct stat old;
    const int had = lstat(to, &old) == 0;
    int swapped = 0;
    ok = rename_atomic(tmp, to, had);
    if (ok) swapped = had;
    else if (errno == ENOTSUP) ok = rename(tmp, to) == 0; /* a disk with no such rename */
    if (!ok) {
        err = errno;
        unlink(tmp);
        errno = err;
        return 0;
    }
    if (unlink(from) != 0) {
        /* The original stays: to becomes what it was. */
        err = errno;
        if (swapped) {
            if (rename_atomic(tmp, to, 1)) unlink(tmp);
            /* else both stay: to holds the copy, tmp what to held */
        } else if (!had) {
            unlink(to);
        }
        errno = err;
        return 0;
    }
    if (swapped) unlink(tmp);
    return 1;
}

/* A new file that no other process can reach, in dir: unnamed where the
 * system makes such files, else named and removed at once; -1 when none can
 * be made there. */
static int private_file_in(const char* dir) {
#if defined(__linux__) && defined(O_TMPFILE)
    const int fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
#endif
    char path[4200];
    const int n = snprintf(path, sizeof path, "%s/.jxsnapshot-XXXXXX", dir);
    if (n < 0 || (size_t)n >= sizeof path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = mkstemp(path);
    if (fd < 0) return -1;
    unlink(path);
    (void)fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

/* A private copy of the regular file open as in (st describes it): its
 * whole contents as one version (*size bytes), which nothing can change
 * while it is written elsewhere. Made in the temporary folder, else in
 * from's own folder. -1 when none can be made (no room) or when in changed
 * while it was read (EIO) or cannot be read. */
static int snapshot_of(int in, const struct stat* st, const char* from, off_t* size) {
    const char* env = getenv("TMPDIR");
    char own[4200];
    const char* dirs[2] = {env && env[0] ? env : "/tmp", folder_of(from, own, sizeof own) ? own : NULL};
    int err = ENOSPC;
    for (int i = 0; i < 2; ++i) {
        if (!dirs[i]) continue;
        const int fd = private_file_in(dirs[i]);
        if (fd < 0) {
            err = errno;
            continue;
        }
        off_t copied = 0;
        const int r = lseek(in, 0, SEEK_SET) == 0 ? copy_data(in, fd, &copied) : -1;
        if (r > 0 && read_whole_version(in, st, copied)) {
            *size = copied;
            return fd;
        }
        err = errno;
        close(fd);
        if (r != 0) break; /* the source itself failed: no other folder helps */
    }
    errno = err;
    return -1;
}

/* Writes the private copy snap (size bytes) into out in place, where no new
 * file can be made beside out. The old contents survive a write that fails
 * for want of room: the bytes past the old end are written first, and a
 * failure there cuts out back to its old size. Only then are the old bytes
 * overwritten, which needs no more room. */
static int copy_in_place(int snap, int out, off_t size) {
    struct stat ost;
    if (fstat(out, &ost) != 0) return 0;
    const off_t old = ost.st_size;
    char buf[65536];
#ifdef __linux__
    /* Room for the whole copy, holes of the old file included, before any
     * byte is written; the old bytes stay as they are. */
    if (size > 0) {
        const int e = posix_fallocate(out, 0, size);
        if (e == ENOSPC || e == EFBIG || e == EDQUOT) {
            if (size > old) (void)ftruncate(out, old);
            errno = e;
            return 0;
        }
    }
#endif
    const off_t from = old < size ? old : size;
    for (int pass = 0; pass < 2; ++pass) {
        const off_t end = pass == 0 ? size : (old < size ? old : size);
        off_t at = pass == 0 ? from : 0;
        while (at < end) {
            const size_t want = (size_t)(end - at < (off_t)sizeof buf ? end - at : (off_t)sizeof buf);
            ssize_t r = pread(snap, buf, want, at);
            if (r < 0 && errno == EINTR) continue;
            if (r == 0) errno = EIO;
            int ok = r > 0;
            for (ssize_t done = 0; ok && done < r;) {
                const ssize_t w = pwrite(out, buf + done, (size_t)(r - done), at + done);
                if (w < 0 && errno == EINTR) continue;
                if (w == 0) errno = ENOSPC;
                if (w <= 0) ok = 0;
                else done += w;
            }
            if (!ok) {
                if (pass == 0) {
                    const int err = errno;
                    (void)ftruncate(out, old);
                    errno = err;
                }
                return 0;
            }
            at += r;
        }
        if (pass == 0 && size > old && fsync(out) != 0) {
            const int err = errno;
            (void)ftruncate(out, old);
            errno = err;
            return 0;
        }
    }
    if (size < old && ftruncate(out, size) != 0) return 0;
    return fsync(out) == 0;
}

/* Where the symbolic link at link ends when the file it names (through any
 * further links) is not there yet: that file's path in its folder, which is
 * there (to free); NULL with errno when a folder on the way is missing
 * (ENOENT), the links loop (ELOOP) or a file appeared meanwhile (EEXIST). */
static char* dangling_end(const char* link) {
    char cur[4200], text[4200], folder[4200];
    if (snprintf(cur, sizeof cur, "%s", link) >= (int)sizeof cur) {
        errno = ENAMETOOLONG;
        return NULL;
    }
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(cur, &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                errno = EEXIST;
                return NULL;
            }
            const ssize_t n = readlink(cur, text, sizeof text - 1);
            if (n < 0) return NULL;
            text[n] = 0;
            const int len = text[0] == '/' ? snprintf(cur, sizeof cur, "%s", text)
                            : folder_of(cur, folder, sizeof folder) ? snprintf(cur, sizeof cur, "%s/%s", folder, text)
                                                                   : -1;
            if (len < 0 || len >= (int)sizeof cur) {
                errno = ENAMETOOLONG;
                return NULL;
            }
            continue;
        }
        if (errno != ENOENT) return NULL;
        const char* slash = strrchr(cur, '/');
        const char* name = slash ? slash + 1 : cur;
        if (!name[0] || !strcmp(name, ".") || !strcmp(name, "..")) {
            errno = ENOENT;
            return NULL;
        }
        if (!folder_of(cur, folder, sizeof folder)) return NULL;
        char* real = realpath(folder, NULL);
        if (!real) return NULL;
        const size_t size = strlen(real) + strlen(name) + 2;
        char* out = malloc(size);
        if (out) snprintf(out, size, "%s/%s", strcmp(real, "/") ? real : "", name);
        else errno = ENOMEM;
        free(real);
        return out;
    }
    errno = ELOOP;
    return NULL;
}

int jx_posix_copy(const char* from, const char* to) {
    if (!from || !to) {
        errno = EINVAL;
        return 0;
    }
    /* Opened without waiting: a named pipe would block here until a writer
     * came. Only a regular file is read; anything else is refused at once. */
    const int in = open(from, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (in < 0) return 0;
    struct stat sst, dst;
    if (fstat(in, &sst) != 0) {
        close(in);
        return 0;
    }
    if (!S_ISREG(sst.st_mode)) {
        close(in);
        errno = S_ISDIR(sst.st_mode) ? EISDIR : ENOTSUP;
        return 0;
    }
    (void)fcntl(in, F_SETFL, fcntl(in, F_GETFL) & ~O_NONBLOCK);
    /* A folder is never replaced by a file, and a destination that is the
     * source itself (same file, hard link or symbolic link) would be replaced
     * by a copy of itself. Nor is a named pipe, a device or a socket, or a
     * link to one, replaced by a plain file: they are refused, as cp and the
     * file managers refuse them. */
    const int exists = stat(to, &dst) == 0;
    if (exists && (!S_ISREG(dst.st_mode) || (dst.st_dev == sst.st_dev && dst.st_ino == sst.st_ino))) {
        close(in);
        errno = S_ISDIR(dst.st_mode) ? EISDIR : S_ISREG(dst.st_mode) ? EEXIST : ENOTSUP;
        return 0;
    }
    /* The copy goes to a new file beside the target and replaces it only once
     * it is whole: a failed copy (a full disk) leaves the old target intact.
     * A symbolic link is followed, so the file it names gets the copy, also
     * when that file is not there yet: the link stays a link. */
    struct stat lst;
    char* target = NULL;
    if (lstat(to, &lst) == 0 && S_ISLNK(lst.st_mode)) {
        target = exists ? realpath(to, NULL) : dangling_end(to);
        if (!target) {
            const int err = errno;
            close(in);
            errno = err;
            return 0;
        }
    }
    const char* dest = target ? target : to;
    char tmp[4200];
    int ok = 1;
    const int out = open_beside(dest, tmp, sizeof tmp);
    if (out < 0) {
        /* No file can be made in the folder because the folder may not be
         * written, while the target itself may be: the copy is written into
         * it in place, as cp does, keeping its owner and links. Any other
         * reason (no room, no free inode) leaves the target as it was. The
         * source is first copied whole to a private file, and the target
         * written from that: a source cut or changed while it is read is
         * found before the target's first byte changes. */
        int err = errno;
        const int direct = exists && S_ISREG(dst.st_mode) && (err == EACCES || err == EPERM)
                               ? open(dest, O_WRONLY | O_CLOEXEC | O_NOCTTY)
                               : -1;
        off_t size = 0;
        const int snap = direct >= 0 ? snapshot_of(in, &sst, from, &size) : -1;
        ok = snap >= 0 && copy_in_place(snap, direct, size);
        if (!ok && direct >= 0) err = errno;
        if (snap >= 0) close(snap);
        if (direct >= 0 && close(direct) != 0 && ok) {
            ok = 0;
            err = errno;
        }
        free(target);
        close(in);
        if (!ok) errno = err;
        return ok;
    }
    if (exists) {
        /* The replaced file's owner (where this process may give it) and
         * permissions; the owner first, since changing it may clear set-id bits. */
        if (fchown(out, dst.st_uid, dst.st_gid) != 0) (void)fchown(out, (uid_t)-1, dst.st_gid);
        (void)fchmod(out, dst.st_mode & 07777);
    }
    /* A source cut or changed while it is read leaves the target as it was. */
    off_t copied = 0;
    ok = copy_data(in, out, &copied) > 0 && read_whole_version(in, &sst, copied);
    int err = ok ? 0 : errno;
    close(in);
    if (ok && fsync(out) != 0) { /* the data is on disk before the name moves */
        ok = 0;
        err = errno;
    }
    if (close(out) != 0 && ok) {
        ok = 0;
        err = errno;
    }
    if (ok && rename(tmp, dest) != 0) {
        ok = 0;
        err = errno;
    }
    if (!ok) {
        unlink(tmp);
        errno = err;
    }
    free(target);
    return ok;
}

/* ---- rewriting a file ---- */
/* Writes the length bytes at data over the open file fd from its start and
 * ends it there, on the disk before it answers. Room for a longer file is
 * made first where the system can, so a full disk leaves the file as it was;
 * the caller puts the old bytes back after any other failure. */
static int write_over(int fd, const void* data, size_t length, off_t old) {
#ifdef __linux__
    if ((off_t)length > old) {
        const int e = posix_fallocate(fd, 0, (off_t)length);
        if (e == ENOSPC || e == EFBIG || e == EDQUOT) {
            (void)ftruncate(fd, old);
            errno = e;
            return 0;
        }
    }
#else
    (void)old;
#endif
    const char* p = data;
    for (size_t at = 0; at < length;) {
        const ssize_t w = pwrite(fd, p + at, length - at, (off_t)at);
        if (w < 0 && errno == EINTR) continue;
        if (w == 0) errno = ENOSPC;
        if (w <= 0) return 0;
        at += (size_t)w;
    }
    return ftruncate(fd, (off_t)length) == 0 && fsync(fd) == 0;
}

/* The file open as fd rewritten in place with data: its old contents (old
 * bytes) are first copied whole into kept and put on the disk, so that a
 * write that fails part-way can put them back, and a writer killed
 * part-way leaves them in kept's file. */
static int rewrite_in_place(int fd, int kept, off_t old, const void* data, size_t length) {
    off_t copied = 0;
    if (lseek(fd, 0, SEEK_SET) != 0 || ftruncate(kept, 0) != 0 || lseek(kept, 0, SEEK_SET) != 0 ||
        copy_data(fd, kept, &copied) <= 0 || fsync(kept) != 0)
        return 0;
    if (copied != old) { /* changed while it was read: nothing is written */
        errno = EIO;
        return 0;
    }
    if (write_over(fd, data, length, old)) return 1;
    const int err = errno;
    char buf[65536];
    for (off_t at = 0; at < old;) {
        const ssize_t r = pread(kept, buf, sizeof buf, at);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        if (pwrite(fd, buf, (size_t)r, at) != r) break;
        at += r;
    }
    (void)ftruncate(fd, old);
    (void)fsync(fd);
    errno = err;
    return 0;
}

int jx_posix_replace(const char* path, const void* data, size_t length, const char* prefix) {
    if (!path || (!data && length) || !prefix) {
        errno = EINVAL;
        return -1;
    }
    struct stat st;
    int fd = -1, writable = 0;
    const int exists = lstat(path, &st) == 0;
    if (exists) {
        if (!S_ISREG(st.st_mode)) {
            errno = S_ISDIR(st.st_mode) ? EISDIR : ENOTSUP;
            return -1;
        }
        /* A file with no write permission for anyone was made read-only by
         * its owner: a program run as root (who writes any file) leaves it
         * as the user does. */
        if ((st.st_mode & 0222) == 0) {
            errno = EACCES;
            return -1;
        }
        /* Opened to be written in place should that be needed; one this
         * process may not write (another user's, left in this user's folder)
         * is only read, for what the new file takes from it. */
        fd = open(path, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        writable = fd >= 0;
        if (fd < 0 && errno == EACCES) fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            close(fd);
            errno = ENOTSUP;
            return -1;
        }
    } else if (errno != ENOENT) {
        return -1;
    }
    char tmp[4200];
    const int out = open_named_beside(path, prefix, tmp, sizeof tmp);
    if (out < 0) {
        const int err = errno;
        if (fd >= 0) close(fd);
        errno = err;
        return -1;
    }
    /* The new file takes the old one's owner and group first (giving it an
     * owner may clear set-id bits and file capabilities), then its extended
     * attributes (access control lists among them), then its permissions.
     * What it cannot take, and the old file's other hard links, which no new
     * file keeps, make the rewrite go into the old file itself. */
    int inPlace = 0;
    if (exists) {
        struct stat made;
        if (fchown(out, st.st_uid, st.st_gid) != 0 &&
            (fstat(out, &made) != 0 || made.st_uid != st.st_uid || made.st_gid != st.st_gid))
            inPlace = 1;
        if (fd >= 0 && !copy_attributes(fd, out, 1)) inPlace = 1;
        if (fchmod(out, st.st_mode & 07777) != 0) inPlace = 1;
        if (st.st_nlink > 1) inPlace = 1;
        /* A file this process may not write is replaced as its folder lets
         * it be, becoming this user's (the new file keeps its permissions). */
        if (!writable) inPlace = 0;
    }
    int ok, err = 0;
    if (inPlace) {
        ok = rewrite_in_place(fd, out, st.st_size, data, length);
        err = errno;
        close(out);
        unlink(tmp);
        if (!ok) {
            close(fd);
            errno = err;
            return -1;
        }
        return fd;
    }
    if (fd >= 0) close(fd);
    ok = write_all(out, data, length) && fsync(out) == 0 && lseek(out, 0, SEEK_SET) == 0;
    if (ok && rename(tmp, path) != 0) ok = 0;
    if (!ok) {
        err = errno;
        close(out);
        unlink(tmp);
        errno = err;
        return -1;
    }
    return out;
}
