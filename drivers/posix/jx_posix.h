/* The POSIX file helpers of the file panel, shared by the GTK bridge library
 * (Linux) and the AppKit bridge (macOS): one C file built into both.
 *
 * Sections: directory listing · file operations. */
#ifndef JX_POSIX_H
#define JX_POSIX_H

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
JX_POSIX_API int jx_posix_delete(const char* path);
JX_POSIX_API int jx_posix_rename(const char* from, const char* to);
/* Copies a file, replacing to; refuses a directory and a destination that is
 * the source itself. The copy is written beside to and renamed over it once
 * whole: 1 on success; a failed copy leaves to as it was (or absent). */
JX_POSIX_API int jx_posix_copy(const char* from, const char* to);

#ifdef __cplusplus
}
#endif

#endif
