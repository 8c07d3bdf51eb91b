/* Stored settings (one GLib key file per domain) and the clocks. The file
 * panel's file operations are the shared POSIX helpers (drivers/posix).
 *
 * Sections: settings · clocks. */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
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

/* Writers of one domain, in this process or others, take turns through a
 * lock on "<file>.lock": each reads, changes and writes the file whole while
 * it holds the lock, so no save is lost to another's and the last write
 * wins. The lock goes with the descriptor, so a writer that dies frees it.
 * Without a lock (a file system that has none) the write goes ahead. */
static int lock_settings(const char* path) {
    char* lock = g_strdup_printf("%s.lock", path);
    const int fd = open(lock, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    g_free(lock);
    if (fd < 0) return -1;
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) break;
    }
    return fd;
}

static void unlock_settings(int fd) {
    if (fd >= 0) close(fd); /* closing releases the lock */
}

/* A write goes to "<file>.tmp-<pid>-<n>" beside the file and is renamed over
 * it. Temporaries are removed only when their writer is gone: its process no
 * longer exists, or (for one whose process id was taken again, and for the
 * "<file>.XXXXXX" ones that earlier versions wrote through GLib, which name no
 * writer) it is older than any write takes. */
#define JXG_TEMP_STALE_SECONDS (10 * 60)

static int temp_writer(const char* suffix, long* pid) {
    /* suffix follows "<file>.": "tmp-<digits>-<digits>" */
    if (strncmp(suffix, "tmp-", 4) != 0) return 0;
    const char* p = suffix + 4;
    char* end = NULL;
    errno = 0;
    const long v = strtol(p, &end, 10);
    if (errno || end == p || *end != '-' || v <= 0) return 0;
    p = end + 1;
    if (!g_ascii_isdigit(*p)) return 0;
    while (g_ascii_isdigit(*p)) ++p;
    if (*p) return 0;
    *pid = v;
    return 1;
}

static int glib_temp(const char* suffix) {
    if (strlen(suffix) != 6) return 0;
    for (int i = 0; i < 6; ++i)
        if (!g_ascii_isalnum(suffix[i])) return 0;
    return 1;
}

static void remove_stale_temps(const char* path) {
    char* dir = g_path_get_dirname(path);
    char* base = g_path_get_basename(path);
    const size_t bn = strlen(base);
    const time_t now = time(NULL);
    DIR* d = opendir(dir);
    if (d) {
        struct dirent* e;
        while ((e = readdir(d)) != NULL) {
            const char* n = e->d_name;
            if (strncmp(n, base, bn) != 0 || n[bn] != '.') continue;
            const char* suffix = n + bn + 1;
            long pid = 0;
            const int ours = temp_writer(suffix, &pid);
            if (!ours && !glib_temp(suffix)) continue;
            char* full = g_build_filename(dir, n, NULL);
            struct stat st;
            if (lstat(full, &st) == 0 && S_ISREG(st.st_mode)) {
                const int old = now - st.st_mtime > JXG_TEMP_STALE_SECONDS;
                const int dead = ours && pid != (long)getpid() && kill((pid_t)pid, 0) != 0 && errno == ESRCH;
                if (dead || old) unlink(full);
            }
            g_free(full);
        }
        closedir(d);
    }
    g_free(base);
    g_free(dir);
}

/* The file a write replaces: the settings file, or the file its symbolic
 * link names (the link stays a link). Free with g_free. */
static char* write_target(const char* path) {
    struct stat st;
    if (lstat(path, &st) != 0 || !S_ISLNK(st.st_mode)) return g_strdup(path);
    char* real = realpath(path, NULL);
    if (real) {
        char* out = g_strdup(real);
        free(real);
        return out;
    }
    /* A link to a file not made yet: the name it holds, beside the link when relative. */
    char* to = g_file_read_link(path, NULL);
    if (!to) return g_strdup(path);
    if (g_path_is_absolute(to)) return to;
    char* dir = g_path_get_dirname(path);
    char* out = g_build_filename(dir, to, NULL);
    g_free(dir);
    g_free(to);
    return out;
}

static int write_whole(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return 0;
        p += w;
        n -= (size_t)w;
    }
    return 1;
}

static int save_settings(GKeyFile* kf, const char* path) {
    gsize len = 0;
    gchar* data = g_key_file_to_data(kf, &len, NULL);
    if (!data) return 0;
    char* target = write_target(path);
    remove_stale_temps(target);
    static unsigned counter;
    char* tmp = NULL;
    int fd = -1;
    for (int tries = 0; tries < 100 && fd < 0; ++tries) {
        g_free(tmp);
        tmp = g_strdup_printf("%s.tmp-%ld-%u", target, (long)getpid(), counter++);
        fd = open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    int ok = fd >= 0;
    if (ok) {
        struct stat st;
        if (stat(target, &st) == 0) (void)fchmod(fd, st.st_mode & 0777); /* the file keeps its permissions */
        ok = write_whole(fd, data, len);
        if (ok && fsync(fd) != 0) ok = 0;
        if (close(fd) != 0) ok = 0;
        if (ok && rename(tmp, target) != 0) ok = 0;
        if (!ok) unlink(tmp);
    }
    g_free(tmp);
    g_free(target);
    g_free(data);
    return ok;
}

int jx_gtk_setting_set(const char* domain, const char* key, const char* value) {
    if (!key_ok(key) || !value || !g_utf8_validate(value, -1, NULL)) return 0;
    char* path = setting_path(domain);
    if (!path) return 0;
    const int lock = lock_settings(path);
    GKeyFile* kf = g_key_file_new();
    int ok = 0;
    /* A file that is there but does not load is never overwritten: the
     * domain's other settings would be lost. */
    if (load_settings(kf, path, G_KEY_FILE_KEEP_COMMENTS) >= 0) {
        g_key_file_set_string(kf, JXG_SETTINGS_GROUP, key, value);
        ok = save_settings(kf, path);
    }
    g_key_file_free(kf);
    unlock_settings(lock);
    g_free(path);
    return ok;
}

/* 1 when the key is not stored afterwards: removed, or never there. */
int jx_gtk_setting_remove(const char* domain, const char* key) {
    if (!key_ok(key)) return 0;
    char* path = setting_path(domain);
    if (!path) return 0;
    const int lock = lock_settings(path);
    GKeyFile* kf = g_key_file_new();
    int ok = 0;
    const int loaded = load_settings(kf, path, G_KEY_FILE_KEEP_COMMENTS);
    if (loaded == 0) ok = 1;
    else if (loaded == 1 && !g_key_file_has_key(kf, JXG_SETTINGS_GROUP, key, NULL)) ok = 1;
    else if (loaded == 1 && g_key_file_remove_key(kf, JXG_SETTINGS_GROUP, key, NULL)) ok = save_settings(kf, path);
    g_key_file_free(kf);
    unlock_settings(lock);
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
