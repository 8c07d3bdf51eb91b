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
