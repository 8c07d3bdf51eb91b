/* See jx_posix.h. Sections: directory listing · file operations. */
#include "drivers/posix/jx_posix.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* Apple's headers name a file's times as they did before POSIX named them. */
#ifdef __DARWIN_C_LEVEL
#define JX_ATIME(st) ((st)->st_atimespec)
#define JX_MTIME(st) ((st)->st_mtimespec)
#else
#define JX_ATIME(st) ((st)->st_atim)
#define JX_MTIME(st) ((st)->st_mtim)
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
        char full[4096];
        struct stat st;
        char kind = 'f';
        unsigned long size = 0;
        const int n = snprintf(full, sizeof full, "%s/%s", path, name);
        if (n > 0 && (size_t)n < sizeof full && stat(full, &st) == 0) {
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
    if (lstat(to, &dst) == 0 && S_ISDIR(dst.st_mode) &&
        !(lstat(from, &src) == 0 && src.st_dev == dst.st_dev && src.st_ino == dst.st_ino)) {
        errno = EISDIR;
        return 0;
    }
    if (rename(from, to) == 0) return 1;
    if (errno != EXDEV) return 0;
    /* Another file system: a regular file is moved as rename would move it,
     * so a failure leaves both where they were and a symbolic link at to is
     * itself replaced, never followed. Folders and links are not copied
     * across. */
    struct stat st;
    if (lstat(from, &st) != 0) return 0;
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

/* Opens a new file beside target for the copy: ".jxcopy-<pid>-<n>" in the
 * target's folder, made with the usual creation mode (the umask applies).
 * The name does not repeat the target's, so it fits wherever the target's
 * name fits (a name of 255 bytes stays a name of 255 bytes). Its path goes to
 * tmp (tmpCap bytes); -1 when none can be made. */
static int open_beside(const char* target, char* tmp, size_t tmpCap) {
    const char* slash = strrchr(target, '/');
    const int dirLen = slash ? (int)(slash - target) : 1;
    const char* dir = slash ? target : ".";
    static unsigned counter;
    for (int tries = 0; tries < 100; ++tries) {
        const int n = snprintf(tmp, tmpCap, "%.*s/.jxcopy-%ld-%u", dirLen, dir, (long)getpid(), counter++);
        if (n < 0 || (size_t)n >= tmpCap) {
            errno = ENAMETOOLONG;
            return -1;
        }
        const int fd = open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

/* Copies in to out until the end of in; 0 on a read or write error. */
static int copy_data(int in, int out) {
    char buf[65536];
    for (;;) {
        const ssize_t r = read(in, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return 0; /* a read error is not the end of the file */
        if (r == 0) return 1;
        if (!write_all(out, buf, (size_t)r)) return 0;
    }
}

/* Copies the regular file at from into a new file beside to (its path goes
 * to tmp), with from's permissions and times and, where this process may give
 * them, its owner and group. 0 (nothing left behind) on failure. */
static int copy_beside(const char* from, const char* to, const struct stat* st, char* tmp, size_t tmpCap) {
    const int in = open(from, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (in < 0) return 0;
    const int out = open_beside(to, tmp, tmpCap);
    if (out < 0) {
        const int err = errno;
        close(in);
        errno = err;
        return 0;
    }
    int ok = copy_data(in, out);
    const int err = errno;
    close(in);
    if (ok && fsync(out) != 0) ok = 0; /* whole on disk before any name moves */
    if (ok) {
        /* The times while the copy is still this process's own (only the owner
         * sets them), then the owner, then the permissions, since changing the
         * owner may clear set-id bits. */
        const struct timespec times[2] = {JX_ATIME(st), JX_MTIME(st)};
        (void)futimens(out, times);
        if (fchown(out, st->st_uid, st->st_gid) != 0) (void)fchown(out, (uid_t)-1, st->st_gid);
        (void)fchmod(out, st->st_mode & 07777);
    }
    if (close(out) != 0) ok = 0;
    if (!ok) {
        const int why = errno ? errno : err;
        unlink(tmp);
        errno = why;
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

/* The move of a regular file across file systems. The copy waits beside to
 * under a new name while the original goes; only then does it take to's
 * place (one rename within a folder), so an original that cannot be removed
 * (a folder this process may not write) leaves the file at to untouched,
 * and only the copy is removed. When to cannot be replaced after all (a
 * sticky folder, a mount point), the original is put back from the copy:
 * hence a file whose owner this process cannot give a copy is not moved,
 * since it could not be put back as it was. */
static int move_across(const char* from, const char* to, const struct stat* st) {
    if (!may_give_owner(st)) {
        errno = EPERM;
        return 0;
    }
    char tmp[4200];
    if (!copy_beside(from, to, st, tmp, sizeof tmp)) return 0;
    if (unlink(from) != 0) {
        const int err = errno;
        unlink(tmp);
        errno = err;
        return 0;
    }
    if (rename(tmp, to) == 0) return 1;
    const int err = errno;
    char back[4200];
    if (copy_beside(tmp, from, st, back, sizeof back)) {
        if (rename(back, from) == 0) unlink(tmp);
        else unlink(back); /* the data stays under tmp's name rather than nowhere */
    }
    errno = err;
    return 0;
}

/* Writes the regular file in (size bytes) into out in place, where no new
 * file can be made beside out. The old contents survive a write that fails
 * for want of room: the bytes past the old end are written first, and a
 * failure there cuts out back to its old size. Only then are the old bytes
 * overwritten, which needs no more room. A source that cannot be read to its
 * end is found before anything is written. */
static int copy_in_place(int in, int out, off_t size) {
    struct stat ost;
    if (fstat(out, &ost) != 0) return 0;
    const off_t old = ost.st_size;
    char buf[65536];
    for (off_t at = 0; at < size;) { /* the source reads whole */
        const ssize_t r = pread(in, buf, sizeof buf, at);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return 0;
        if (r == 0) {
            errno = EIO; /* it shrank meanwhile */
            return 0;
        }
        at += r;
    }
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
            ssize_t r = pread(in, buf, want, at);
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
     * by a copy of itself. */
    const int exists = stat(to, &dst) == 0;
    if (exists && (S_ISDIR(dst.st_mode) || (dst.st_dev == sst.st_dev && dst.st_ino == sst.st_ino))) {
        close(in);
        errno = S_ISDIR(dst.st_mode) ? EISDIR : EEXIST;
        return 0;
    }
    /* The copy goes to a new file beside the target and replaces it only once
     * it is whole: a failed copy (a full disk) leaves the old target intact.
     * A symbolic link is followed, so the file it names gets the copy. */
    struct stat lst;
    char* target = NULL;
    if (lstat(to, &lst) == 0 && S_ISLNK(lst.st_mode)) target = realpath(to, NULL);
    const char* dest = target ? target : to;
    char tmp[4200];
    int ok = 1;
    const int out = open_beside(dest, tmp, sizeof tmp);
    if (out < 0) {
        /* No file can be made in the folder because the folder may not be
         * written, while the target itself may be: the copy is written into
         * it in place, as cp does, keeping its owner and links. Any other
         * reason (no room, no free inode) leaves the target as it was. */
        const int err = errno;
        const int direct = exists && S_ISREG(dst.st_mode) && (err == EACCES || err == EPERM)
                               ? open(dest, O_WRONLY | O_CLOEXEC | O_NOCTTY)
                               : -1;
        if (direct < 0) {
            free(target);
            close(in);
            errno = err;
            return 0;
        }
        ok = copy_in_place(in, direct, sst.st_size);
        const int why = errno;
        if (close(direct) != 0 && ok) ok = 0;
        else errno = why;
        free(target);
        close(in);
        return ok;
    }
    if (exists) {
        /* The replaced file's owner (where this process may give it) and
         * permissions; the owner first, since changing it may clear set-id bits. */
        if (fchown(out, dst.st_uid, dst.st_gid) != 0) (void)fchown(out, (uid_t)-1, dst.st_gid);
        (void)fchmod(out, dst.st_mode & 07777);
    }
    ok = copy_data(in, out);
    const int err = errno;
    close(in);
    if (ok && fsync(out) != 0) ok = 0; /* the data is on disk before the name moves */
    if (close(out) != 0) ok = 0;
    if (ok && rename(tmp, dest) != 0) ok = 0;
    if (!ok) {
        const int why = errno ? errno : err;
        unlink(tmp);
        errno = why;
    }
    free(target);
    return ok;
}
