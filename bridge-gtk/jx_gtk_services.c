/* Stored settings (one GLib key file per domain), the clocks, and the few
 * file operations the toolkit's file panel needs (C library directly).
 *
 * Sections: settings · clocks · directory listing · file operations. */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "jx_gtk_private.h"

/* ---- settings ------------------------------------------------------------------------ */
#define JXG_SETTINGS_GROUP "settings"

/* A domain becomes a file name inside the settings folder: anything that
 * could leave the folder or name a hidden or special file is refused. */
static int domain_ok(const char* domain) {
    if (!domain || domain[0] == '.') return 0;
    return strchr(domain, '/') == NULL;
}

/* Keys the key-file format can hold as written: anything else would be
 * refused on write, or make the whole file unreadable afterwards. */
static int key_ok(const char* key) {
    if (!key || !key[0]) return 0;
    const size_t n = strlen(key);
    if (key[0] == ' ' || key[0] == '\t' || key[n - 1] == ' ' || key[n - 1] == '\t') return 0;
    return strpbrk(key, "=[]\r\n") == NULL && g_utf8_validate(key, -1, NULL);
}

/* The domain's key file, its folder created (mode 0700) on every call; null
 * for a refused domain. Free with g_free. */
static char* setting_path(const char* domain) {
    if (!domain_ok(domain)) return NULL;
    const char* env = g_getenv("JX_GTK_SETTINGS_DIR");
    char* dir = (env && env[0]) ? g_strdup(env) : g_build_filename(g_get_user_config_dir(), "jaxtor", NULL);
    g_mkdir_with_parents(dir, 0700);
    char* path = g_strdup_printf("%s/%s.conf", dir, domain);
    g_free(dir);
    return path;
}

/* Loads the domain's file into kf. 1 when it loaded, 0 when it does not
 * exist, -1 when it exists but cannot be read or parsed. */
static int load_settings(GKeyFile* kf, const char* path, GKeyFileFlags flags) {
    GError* err = NULL;
    if (g_key_file_load_from_file(kf, path, flags, &err)) return 1;
    const int missing = g_error_matches(err, G_FILE_ERROR, G_FILE_ERROR_NOENT);
    g_error_free(err);
    return missing ? 0 : -1;
}

int jx_gtk_setting_get(const char* domain, const char* key, char* out, int cap) {
    if (!out || cap <= 0 || !key_ok(key)) return 0;
    char* path = setting_path(domain);
    if (!path) return 0;
    GKeyFile* kf = g_key_file_new();
    int ok = 0;
    if (load_settings(kf, path, G_KEY_FILE_NONE) == 1) {
        char* v = g_key_file_get_string(kf, JXG_SETTINGS_GROUP, key, NULL);
        if (v) {
            g_strlcpy(out, v, (gsize)cap);
            g_free(v);
            ok = 1;
        }
    }
    g_key_file_free(kf);
    g_free(path);
    return ok;
}

/* GLib writes "<file>.XXXXXX" beside the file and renames it over the file;
 * a write killed half-way leaves that temporary behind. The next write of the
 * domain removes such leftovers. */
static void remove_stale_temps(const char* path) {
    char* dir = g_path_get_dirname(path);
    char* base = g_path_get_basename(path);
    const size_t bn = strlen(base);
    DIR* d = opendir(dir);
    if (d) {
        struct dirent* e;
        while ((e = readdir(d)) != NULL) {
            const char* n = e->d_name;
            if (strlen(n) != bn + 7 || strncmp(n, base, bn) != 0 || n[bn] != '.') continue;
            int tmpl = 1;
            for (int i = 1; i <= 6; ++i) tmpl &= g_ascii_isalnum(n[bn + i]) ? 1 : 0;
            if (!tmpl) continue;
            char* full = g_build_filename(dir, n, NULL);
            struct stat st;
            if (lstat(full, &st) == 0 && S_ISREG(st.st_mode)) unlink(full);
            g_free(full);
        }
        closedir(d);
    }
    g_free(base);
    g_free(dir);
}

static int save_settings(GKeyFile* kf, const char* path) {
    remove_stale_temps(path);
    return g_key_file_save_to_file(kf, path, NULL) ? 1 : 0;
}

int jx_gtk_setting_set(const char* domain, const char* key, const char* value) {
    if (!key_ok(key) || !value || !g_utf8_validate(value, -1, NULL)) return 0;
    char* path = setting_path(domain);
    if (!path) return 0;
    GKeyFile* kf = g_key_file_new();
    int ok = 0;
    /* A file that is there but does not load is never overwritten: the
     * domain's other settings would be lost. */
    if (load_settings(kf, path, G_KEY_FILE_KEEP_COMMENTS) >= 0) {
        g_key_file_set_string(kf, JXG_SETTINGS_GROUP, key, value);
        ok = save_settings(kf, path);
    }
    g_key_file_free(kf);
    g_free(path);
    return ok;
}

int jx_gtk_setting_remove(const char* domain, const char* key) {
    if (!key_ok(key)) return 0;
    char* path = setting_path(domain);
    if (!path) return 0;
    GKeyFile* kf = g_key_file_new();
    int ok = 0;
    if (load_settings(kf, path, G_KEY_FILE_KEEP_COMMENTS) == 1 &&
        g_key_file_remove_key(kf, JXG_SETTINGS_GROUP, key, NULL))
        ok = save_settings(kf, path);
    g_key_file_free(kf);
    g_free(path);
    return ok;
}

/* ---- clocks ----------------------------------------------------------------------------- */
int jx_gtk_now_ms(void) { return (int)((g_get_monotonic_time() / 1000) & 0x7FFFFFFF); }

void jx_gtk_now_utc(int* out) {
    if (!out) return;
    GDateTime* t = g_date_time_new_now_utc();
    if (!t) return;
    out[0] = g_date_time_get_year(t);
    out[1] = g_date_time_get_month(t);
    out[2] = g_date_time_get_day_of_month(t);
    out[3] = g_date_time_get_hour(t);
    out[4] = g_date_time_get_minute(t);
    out[5] = g_date_time_get_second(t);
    out[6] = g_date_time_get_microsecond(t);
    g_date_time_unref(t);
}

int jx_gtk_local_offset_minutes(void) {
    GDateTime* t = g_date_time_new_now_local();
    if (!t) return 0;
    const GTimeSpan off = g_date_time_get_utc_offset(t);
    g_date_time_unref(t);
    return (int)(off / 60000000);
}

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
    if (!path) return 0;
    return unlink(path) == 0 ? 1 : 0;
}

int jx_posix_rename(const char* from, const char* to) {
    if (!from || !to) return 0;
    return rename(from, to) == 0 ? 1 : 0;
}

static int write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return 0;
        p += w;
        n -= (size_t)w;
    }
    return 1;
}

/* Opens a new file beside target for the copy: ".<name>.jxcopy-<pid>-<n>" in
 * the target's folder, made with the usual creation mode (the umask applies).
 * Its path goes to tmp (a g_malloc'd text); -1 when none can be made. */
static int open_beside(const char* target, char** tmp) {
    char* dir = g_path_get_dirname(target);
    char* base = g_path_get_basename(target);
    static unsigned counter;
    int fd = -1;
    for (int tries = 0; tries < 100 && fd < 0; ++tries) {
        char* name = g_strdup_printf("%s/.%s.jxcopy-%ld-%u", dir, base, (long)getpid(), counter++);
        fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) *tmp = name;
        else g_free(name);
        if (fd < 0 && errno != EEXIST) break;
    }
    g_free(base);
    g_free(dir);
    return fd;
}

int jx_posix_copy(const char* from, const char* to) {
    if (!from || !to) return 0;
    const int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return 0;
    struct stat sst, dst;
    /* A directory reads as nothing, and a destination that is the source
     * itself (same file, hard link or symbolic link) would be replaced by a
     * copy of itself. */
    const int exists = stat(to, &dst) == 0;
    if (fstat(in, &sst) != 0 || S_ISDIR(sst.st_mode) || (exists && S_ISDIR(dst.st_mode)) ||
        (exists && dst.st_dev == sst.st_dev && dst.st_ino == sst.st_ino)) {
        close(in);
        return 0;
    }
    /* The copy goes to a new file beside the target and replaces it only once
     * it is whole: a failed copy (a full disk) leaves the old target intact.
     * A symbolic link is followed, so the file it names gets the copy. */
    struct stat lst;
    char* target = NULL;
    if (lstat(to, &lst) == 0 && S_ISLNK(lst.st_mode)) target = realpath(to, NULL);
    const char* dest = target ? target : to;
    char* tmp = NULL;
    const int out = open_beside(dest, &tmp);
    if (out < 0) {
        free(target);
        close(in);
        return 0;
    }
    if (exists) (void)fchmod(out, dst.st_mode & 07777); /* the replaced file's permissions */
    char buf[65536];
    int ok = 1;
    for (;;) {
        const ssize_t r = read(in, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            ok = 0; /* a read error is not the end of the file */
            break;
        }
        if (r == 0) break;
        if (!write_all(out, buf, (size_t)r)) {
            ok = 0;
            break;
        }
    }
    close(in);
    if (ok && fsync(out) != 0) ok = 0; /* the data is on disk before the name moves */
    if (close(out) != 0) ok = 0;
    if (ok && rename(tmp, dest) != 0) ok = 0;
    if (!ok) unlink(tmp);
    g_free(tmp);
    free(target);
    return ok;
}
