/* The POSIX file helpers of the file panel, shared by the GTK bridge library
 * (Linux) and the AppKit bridge (macOS): one C file built into both.
 *
 * Sections: directory listing · file operations. */
#ifndef JX_POSIX_H
#define JX_POSIX_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__) || defined(__clang__)
#define JX_POSIX_API __attribute__((visibility("default")))
#else
#define JX_POSIX_API
#endif

/* ---- directory listing ---- */
/* "%c\t%lu\t%s\n" per entry ("d" or "f", size, name), whole lines only;
 * names holding a tab or line break are left out. Entries listed, or -1. */
JX_POSIX_API int jx_posix_listdir(const char* path, char* out, int cap);

/* ---- file operations ---- */
/* Each answers 1 on success; on failure 0 with errno saying why. */
JX_POSIX_API int jx_posix_delete(const char* path);
/* Renames or moves, as the driver contract's fileRename: a file already
 * at to is replaced, a folder there never is (EISDIR), nor is a named pipe,
 * a device or a socket (ENOTSUP); a symbolic link at to is itself replaced,
 * whatever it names, and the file it names is untouched. Across file systems
 * a regular file is copied whole beside to, the copy takes to's place, and
 * only then is the original removed: the original keeps its name until the
 * move is done, so a move that fails at any step (no room, no free inode, a
 * sticky folder, a mount point) leaves it where it was, and only the copy is
 * removed. What was at to is kept aside until the original is gone and comes
 * back if the original cannot go; an original whose folder may not be
 * written is refused before anything is copied. The moved file keeps its
 * permissions, times, owner and group, and its extended attributes (Finder
 * tags, access control lists) where the other disk takes them; a file this
 * process could not give its owner and group is not moved across (EPERM). A
 * file that changes while it is copied is not moved (EIO). Folders and
 * links are not moved across (EXDEV). A move of a file or folder onto a
 * second name of itself (a hard link, or its own name seen through another
 * mount of its folder) changes nothing and answers 1, as rename does. */
JX_POSIX_API int jx_posix_rename(const char* from, const char* to);
/* Copies a regular file over to. A named pipe, a device or a folder is
 * refused at once (ENOTSUP, EISDIR), as are a folder as destination (EISDIR),
 * a named pipe, a device or a socket as destination, or a link to one
 * (ENOTSUP), and a destination that is the source itself (EEXIST), also
 * through a link, a hard link or another mount of its folder.
 * The copy is written to a new file beside to and renamed over it once whole,
 * so a failed copy leaves to as it was (or absent). That new file takes the
 * replaced file's permissions, and its owner and group where this process
 * may give them (else the copier's). What that means for links: a symbolic
 * link as to stays a link, and the file it names gets the copy, made when it
 * is not there yet (in a folder that is); a file with
 * other hard links becomes a new file, and the other links keep the old
 * contents. Where no file can be made beside to because its folder is not
 * writable, but to itself is, the copy is written into to in place, keeping
 * its owner and links: the source is first copied whole to a private file
 * (in the temporary folder, else beside the source), and room for the new
 * contents is made before any old byte is written, so a disk too full leaves
 * to as it was. Any other reason no file can be made beside to (no room, no
 * free inode) fails with to as it was. Either way a source cut, grown or
 * written to while it is read fails the copy (EIO) with to as it was: to
 * holds its old contents or the whole of one version of the source. A source
 * that reads fewer bytes than its size says while its size and time stay
 * (every sysfs file says 4,096 bytes) is copied as it reads. */
JX_POSIX_API int jx_posix_copy(const char* from, const char* to);
/* Rewrites the regular file at path (a file, never a link: the caller
 * follows links) with the length bytes at data, whole or not at all, or
 * makes it when it is not there. The bytes go to a new file beside it,
 * "<prefix><pid>-<n>", which is put on the disk and renamed over path. A
 * file already there stays the user's: the new file takes its owner and
 * group, its extended attributes (access control lists among them) and its
 * permissions. Where a new file cannot take them all (an owner or group
 * this process may not give, an attribute it may not set) or the file has
 * other hard links, which no new file keeps, the bytes are written into the
 * file itself: its old contents are first copied whole into the new file
 * beside it, put back should the write fail, and that copy is removed once
 * the write is done (a writer killed part-way leaves it, holding the old
 * contents). Either way the file holds its old contents or the whole new
 * ones when this returns. A file this process may not write (another
 * user's, left in this user's folder) is replaced as the folder allows and
 * becomes this user's. A file with no write permission for anyone (its owner
 * made it read-only) is left as it is (EACCES), even by root. Answers a
 * descriptor open on the file written (the caller closes it), or -1 with
 * errno. */
JX_POSIX_API int jx_posix_replace(const char* path, const void* data, size_t length, const char* prefix);

#ifdef __cplusplus
}
#endif

#endif
