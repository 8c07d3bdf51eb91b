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

#include "drivers/posix/jx_posix.h"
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
/* A key the key file can hold and hand back: "=" would end it early, "["
 * and "]" mark groups and locales, a leading "#" makes the line a comment,
 * white space at either end is dropped on reading, and control characters
 * are refused as the toolkit's own store refuses them. */
static int key_ok(const char* key) {
    if (!key || !key[0] || key[0] == '#') return 0;
    const size_t n = strlen(key);
    if (g_ascii_isspace(key[0]) || g_ascii_isspace(key[n - 1])) return 0;
    for (const unsigned char* p = (const unsigned char*)key; *p; ++p)
        if (*p < 0x20 || *p == 0x7F) return 0;
    return strpbrk(key, "=[]") == NULL && g_utf8_validate(key, -1, NULL);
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

/* ---- parsed files ---- */
/* The parsed contents of the domains' files last read or written, so that
 * reading N keys parses a file once and a save does not parse it again. A
 * file that does not parse is remembered too, as damaged, so that it costs
 * one read until it changes. An entry stands for one version of its file:
 * the file's identity (device, inode, size, modification and change times)
 * when it was parsed or written.
 * A writer replaces the file by renaming a new one over it, so any other
 * process's save gives the path a new inode and the next call parses again.
 * The entry keeps a descriptor open on its version, so that inode number
 * cannot be given to a newer file while the entry stands for it. An edit in
 * place by another program changes the size or the times; one that keeps the
 * size within one tick of a file system's coarse clock is seen at the file's
 * next change. */
#define JXG_PARSED_FILES 8

typedef struct {
    char* path;   /* as setting_path built it; null for a free entry */
    GKeyFile* kf; /* comments kept; null: damaged */
    char* text;   /* the text kf was parsed from (after any byte-order mark), which a change edits */
    gsize len;
    int bom;      /* the file starts with a UTF-8 byte-order mark, which a save keeps */
    int pin;      /* open on the version parsed or written */
    dev_t dev;
    ino_t ino;
    off_t size;
    struct timespec mtime, ctime;
    guint64 used; /* for dropping the least recently used */
} ParsedFile;

static ParsedFile parsed_files[JXG_PARSED_FILES];
static guint64 parsed_clock;
static GMutex parsed_lock;

static void parsed_drop(ParsedFile* p) {
    if (!p || !p->path) return;
    g_free(p->path);
    if (p->kf) g_key_file_free(p->kf);
    g_free(p->text);
    if (p->pin >= 0) close(p->pin);
    memset(p, 0, sizeof *p);
}

static void parsed_note(ParsedFile* p, const struct stat* st) {
    p->dev = st->st_dev;
    p->ino = st->st_ino;
    p->size = st->st_size;
    p->mtime = st->st_mtim;
    p->ctime = st->st_ctim;
}

static int parsed_is(const ParsedFile* p, const struct stat* st) {
    return p->dev == st->st_dev && p->ino == st->st_ino && p->size == st->st_size &&
           p->mtime.tv_sec == st->st_mtim.tv_sec && p->mtime.tv_nsec == st->st_mtim.tv_nsec &&
           p->ctime.tv_sec == st->st_ctim.tv_sec && p->ctime.tv_nsec == st->st_ctim.tv_nsec;
}

static ParsedFile* parsed_entry(const char* path) {
    for (int i = 0; i < JXG_PARSED_FILES; ++i)
        if (parsed_files[i].path && strcmp(parsed_files[i].path, path) == 0) return &parsed_files[i];
    return NULL;
}

/* A free entry for path, the least recently used one dropped when none is free. */
static ParsedFile* parsed_slot(const char* path) {
    ParsedFile* slot = &parsed_files[0];
    for (int i = 0; i < JXG_PARSED_FILES; ++i) {
        if (!parsed_files[i].path) {
            slot = &parsed_files[i];
            break;
        }
        if (parsed_files[i].used < slot->used) slot = &parsed_files[i];
    }
    parsed_drop(slot);
    slot->path = g_strdup(path);
    slot->pin = -1;
    return slot;
}

static int read_whole(int fd, GString* into) {
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return 0;
        if (n == 0) return 1;
        g_string_append_len(into, buf, n);
    }
}

/* The domain's file as parsed now: *state 1 with its entry when it loaded, 0
 * (null) when it does not exist, -1 (null) when it exists but cannot be read
 * or parsed. Called with parsed_lock held. */
static ParsedFile* settings_of(const char* path, int* state) {
    ParsedFile* p = parsed_entry(path);
    struct stat st;
    if (stat(path, &st) != 0) {
        *state = errno == ENOENT ? 0 : -1;
        parsed_drop(p);
        return NULL;
    }
    if (p && parsed_is(p, &st)) {
        p->used = ++parsed_clock;
        *state = p->kf ? 1 : -1;
        return p->kf ? p : NULL;
    }
    parsed_drop(p);
    *state = -1;
    /* Without waiting: a named pipe in the file's place would block here for
     * a writer that never comes; it is refused below as no regular file. */
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) *state = 0;
        return NULL;
    }
    /* The identity of what is read, taken first: a change while reading
     * makes the next call parse again. */
    GString* data = g_string_new(NULL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !read_whole(fd, data)) {
        g_string_free(data, TRUE);
        close(fd);
        return NULL;
    }
    /* A byte-order mark, as some editors save UTF-8, is no part of the text. */
    static const char bom[] = "\xEF\xBB\xBF";
    const gsize skip = data->len >= 3 && memcmp(data->str, bom, 3) == 0 ? 3 : 0;
    GKeyFile* kf = g_key_file_new();
    if (!g_key_file_load_from_data(kf, data->str + skip, data->len - skip, G_KEY_FILE_KEEP_COMMENTS, NULL)) {
        g_key_file_free(kf);
        kf = NULL; /* damaged: remembered, so the next call does not read it again */
    }
    p = parsed_slot(path);
    p->kf = kf;
    p->len = data->len - skip;
    p->text = g_malloc(p->len + 1);
    memcpy(p->text, data->str + skip, p->len + 1);
    g_string_free(data, TRUE);
    p->bom = skip != 0;
    p->pin = fd;
    parsed_note(p, &st);
    p->used = ++parsed_clock;
    *state = kf ? 1 : -1;
    return kf ? p : NULL;
}

int jx_gtk_setting_get(const char* domain, const char* key, char* out, int cap) {
    if (!out || cap <= 0 || !key_ok(key)) return 0;
    char* path = setting_path(domain);
    if (!path) return 0;
    int ok = 0, state = 0;
    g_mutex_lock(&parsed_lock);
    ParsedFile* p = settings_of(path, &state);
    char* v = p ? g_key_file_get_string(p->kf, JXG_SETTINGS_GROUP, key, NULL) : NULL;
    g_mutex_unlock(&parsed_lock);
    if (v) {
        g_strlcpy(out, v, (gsize)cap);
        g_free(v);
        ok = 1;
    }
    g_free(path);
    return ok;
}

/* Writers of one domain, in this process or others, take turns through a
 * lock on "<file>.lock": each reads, changes and writes the file whole while
 * it holds the lock, so no save is lost to another's and the last write
 * wins. The lock goes with the descriptor, so a writer that dies frees it.
 * Without a lock (a file system that has none) the write goes ahead. A
 * holder that does not let go (a stopped process, one in a debugger, an
 * outside "flock") is waited for a bounded time, then the save is refused:
 * the user-interface thread never waits for ever.
 *
 * The lock file may be one this user cannot open: another user's (the
 * program once run as root in the user's folder; lock files are made 0600)
 * or one made read-only. A read-only one is opened for reading, which is
 * all a flock needs. One that cannot be opened at all (nor made) is never
 * written around: such a writer takes the settings folder's own flock,
 * exclusive, and every other writer holds that flock shared while it holds
 * the file's lock, so the two kinds exclude each other and writers of the
 * usual kind never wait for one another there. A writer that cannot have
 * the folder's lock either changes nothing. (Older writers, which know only
 * the file's lock, write without one beside such a lock file; nothing here
 * can stop them.)
 *
 * A busy lock is waited for by a blocking flock in a thread of its own, so
 * the kernel hands the lock over the moment its holder lets go (polling
 * could miss every such moment while another writer saves in a loop). A
 * wait given up goes on: when it gets the lock it lets go at once, and the
 * next save that needs that lock the same way waits on it rather than
 * starting another, so a holder that never lets go costs one thread.
 *
 * Writers queue for the lock: a lock on byte 1 of the same file (an
 * open-file-description lock, apart from the flock) is a place in the queue,
 * held while waiting and let go once the flock is taken. A writer that saves
 * in a loop would otherwise take the flock again before a waiter's thread
 * runs, and on a busy machine starve it past its bounded wait. A writer that
 * finds the place taken waits its turn. Older writers, which take the flock
 * alone, still take turns with these. The place needs a descriptor open for
 * writing: a lock file opened read-only, and the folder, have no queue. */
#define JXG_LOCK_WAIT_US (2 * G_USEC_PER_SEC)
#define JXG_LOCK_BUSY (-2)

typedef struct LockWait {
    char* lock_path;
    int op;        /* LOCK_EX or LOCK_SH */
    int fd;
    int got;       /* the thread holds the lock on fd */
    int given_up;  /* nobody waits for it: it lets go once it has the lock */
    int queued;    /* it holds the queue place already */
    struct LockWait* next;
} LockWait;

static GMutex lock_wait_mutex;
static GCond lock_wait_done;
static LockWait* given_up_waits;

static void lock_wait_free(LockWait* w) {
    g_free(w->lock_path);
    g_free(w);
}

static void lock_wait_unlist(LockWait* w) {
    for (LockWait** at = &given_up_waits; *at; at = &(*at)->next)
        if (*at == w) {
            *at = w->next;
            return;
        }
}

/* Open-file-description locks (Linux 3.15) are declared by the C library
 * only for _GNU_SOURCE, which a file compiled with others may not see first. */
#ifndef F_OFD_SETLK
#define F_OFD_SETLK 37
#define F_OFD_SETLKW 38
#endif

/* The queue place on byte 1 of the lock file: 1 taken, 0 someone else has
 * it (only without waiting), -1 no such locks here (the queue is skipped). */
static int queue_place(int fd, int wait) {
    struct flock fl = {0};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 1;
    fl.l_len = 1;
    int r;
    while ((r = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl)) != 0 && errno == EINTR) {
    }
    if (r == 0) return 1;
    return errno == EAGAIN || errno == EACCES ? 0 : -1;
}

static void queue_leave(int fd) {
    struct flock fl = {0};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 1;
    fl.l_len = 1;
    (void)fcntl(fd, F_OFD_SETLK, &fl);
}

static gpointer lock_wait_thread(gpointer data) {
    LockWait* w = data;
    if (!w->queued) (void)queue_place(w->fd, 1);
    while (flock(w->fd, w->op) != 0 && errno == EINTR) {
    }
    queue_leave(w->fd);
    g_mutex_lock(&lock_wait_mutex);
    w->got = 1;
    if (w->given_up) {
        lock_wait_unlist(w);
        close(w->fd);
        lock_wait_free(w);
    } else {
        g_cond_broadcast(&lock_wait_done); /* the waiting caller takes w */
    }
    g_mutex_unlock(&lock_wait_mutex);
    return NULL;
}

/* What taking one lock came to. */
enum { TURN_HELD, TURN_NO_LOCKS, TURN_BUSY };

/* Takes the flock op on fd, the open lock_path, waiting until `until`. Held
 * or no locks here: *fd is the descriptor to close when done. Busy: the
 * descriptor is gone (closed, or left with a wait that goes on) and *fd is
 * -1. Takes lock_path. */
static int take_turn(char* lock_path, int* fd, int op, gint64 until) {
    const int place = queue_place(*fd, 0);
    if (place != 0) { /* nobody queued before us */
        int r;
        while ((r = flock(*fd, op | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (r == 0 || errno != EWOULDBLOCK) {
            if (place == 1) queue_leave(*fd);
            g_free(lock_path);
            return r == 0 ? TURN_HELD : TURN_NO_LOCKS;
        }
    }
    g_mutex_lock(&lock_wait_mutex);
    LockWait* w = given_up_waits;
    while (w && (w->op != op || strcmp(w->lock_path, lock_path) != 0)) w = w->next;
    if (w) {
        lock_wait_unlist(w);
        w->given_up = 0;
        close(*fd);
        g_free(lock_path);
    } else {
        w = g_new0(LockWait, 1);
        w->lock_path = lock_path;
        w->op = op;
        w->fd = *fd;
        w->queued = place == 1;
        g_thread_unref(g_thread_new("jx-settings-lock", lock_wait_thread, w));
    }
    while (!w->got && g_cond_wait_until(&lock_wait_done, &lock_wait_mutex, until)) {
    }
    int turn = TURN_HELD;
    if (w->got) {
        *fd = w->fd;
        lock_wait_free(w);
    } else {
        *fd = -1;
        turn = TURN_BUSY;
        w->given_up = 1;
        w->next = given_up_waits;
        given_up_waits = w;
    }
    g_mutex_unlock(&lock_wait_mutex);
    return turn;
}

/* The locks a writer holds: descriptors, -1 for none. */
typedef struct SettingsLock {
    int file;
    int folder;
} SettingsLock;

static void unlock_settings(SettingsLock* held) {
    /* Closing releases a lock. */
    if (held->folder >= 0) close(held->folder);
    if (held->file >= 0) close(held->file);
    held->folder = held->file = -1;
}

/* 1 when the writer may change the file at path (held has what to let go
 * afterwards), JXG_LOCK_BUSY when it may not (it holds nothing). */
static int lock_settings(const char* path, SettingsLock* held) {
    held->file = held->folder = -1;
    const gint64 until = g_get_monotonic_time() + JXG_LOCK_WAIT_US;
    char* lock = g_strdup_printf("%s.lock", path);
    int fd = open(lock, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) fd = open(lock, O_RDONLY | O_NONBLOCK | O_CLOEXEC); /* a pipe there must not block */
    const int shut_out = fd < 0;
    if (fd >= 0) {
        if (take_turn(lock, &fd, LOCK_EX, until) == TURN_BUSY) return JXG_LOCK_BUSY;
        held->file = fd;
    } else {
        g_free(lock);
    }
    char* dir = g_path_get_dirname(path);
    const int op = shut_out ? LOCK_EX : LOCK_SH;
    int dfd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int turn = dfd >= 0 ? take_turn(g_strconcat(dir, "/", NULL), &dfd, op, until) : TURN_NO_LOCKS;
    g_free(dir);
    held->folder = dfd;
    if (turn == TURN_BUSY || (shut_out && turn != TURN_HELD)) {
        unlock_settings(held);
        return JXG_LOCK_BUSY;
    }
    return 1;
}

/* A write goes to a new file beside the file it replaces, renamed over it
 * once whole: ".jxsettings-<pid>-<n>", a name of the toolkit's own that does
 * not repeat the file's (so it fits wherever the file's name fits). A writer
 * killed mid-write leaves one behind; the next write in that folder removes
 * those whose writer is gone (its process no longer exists) or that are older
 * than any write takes (for a process id taken again). Nothing else is ever
 * removed: the folder may be the user's own (a settings file that is a link
 * into a dotfiles folder), and "<file>.backup" or "<file>.2024q1" there are
 * the user's. */
#define JXG_TEMP_PREFIX ".jxsettings-"
#define JXG_TEMP_STALE_SECONDS (10 * 60)

/* Whether name is one of this toolkit's temporaries, and the writer's process. */
static int temp_writer(const char* name, long* pid) {
    const size_t pn = strlen(JXG_TEMP_PREFIX);
    if (strncmp(name, JXG_TEMP_PREFIX, pn) != 0) return 0;
    const char* p = name + pn;
    if (*p < '1' || *p > '9') return 0;
    char* end = NULL;
    errno = 0;
    const long v = strtol(p, &end, 10);
    if (errno || *end != '-' || v <= 0) return 0;
    p = end + 1;
    if (!g_ascii_isdigit(*p)) return 0;
    while (g_ascii_isdigit(*p)) ++p;
    if (*p) return 0;
    *pid = v;
    return 1;
}

static void remove_stale_temps(const char* dir) {
    const time_t now = time(NULL);
    DIR* d = opendir(dir);
    if (!d) return;
    struct dirent* e;
    while ((e = readdir(d)) != NULL) {
        long pid = 0;
        if (!temp_writer(e->d_name, &pid)) continue;
        char* full = g_build_filename(dir, e->d_name, NULL);
        struct stat st;
        /* Only a plain file this process's user made can be one. */
        if (lstat(full, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()) {
            const int old = now - st.st_mtime > JXG_TEMP_STALE_SECONDS;
            const int dead = pid != (long)getpid() && kill((pid_t)pid, 0) != 0 && errno == ESRCH;
            if (dead || old) unlink(full);
        }
        g_free(full);
    }
    closedir(d);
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

/* Writes the entry's contents over its file. On success the entry stands
 * for the file written (its identity, a descriptor kept on it); on failure
 * the entry no longer stands for anything on disk and is dropped. */
static int save_settings(ParsedFile* p) {
    gsize len = p->len;
    gchar* text = g_malloc(len + 1);
    memcpy(text, p->text ? p->text : "", len);
    text[len] = 0;
    gchar* data = text;
    if (p->bom) {
        data = g_strconcat("\xEF\xBB\xBF", text, NULL);
        len += 3;
        g_free(text);
    }
    char* target = write_target(p->path);
    char* dir = g_path_get_dirname(target);
    remove_stale_temps(dir);
    /* The file stays the user's: its owner, group, permissions, extended
     * attributes and hard links are kept, and one made read-only is left
     * as it is (the write answers false). */
    int pin = jx_posix_replace(target, data, len, JXG_TEMP_PREFIX);
    struct stat st;
    /* The identity after the write, which changes the change time. */
    int ok = pin >= 0 && fstat(pin, &st) == 0;
    if (ok) {
        if (p->pin >= 0) close(p->pin);
        p->pin = pin;
        parsed_note(p, &st);
        pin = -1;
    }
    if (pin >= 0) close(pin);
    if (!ok) parsed_drop(p);
    g_free(dir);
    g_free(target);
    g_free(data);
    return ok;
}

/* ---- a change to a key file's text ---- */
/* A change is made to the file's text line by line, as an editor would make
 * it: the lines of the key change, every other line keeps its bytes
 * (comments, blank lines, other groups, translations, its line ends), and a
 * line added takes the line end the file's lines have. The changed text is
 * read again and must hold, group by group and key by key, what GLib's own
 * change of the parsed file holds; a text this reading of lines does not
 * follow is written from GLib's parse instead (as every write used to be). */
typedef struct {
    gsize start, end, next; /* the line, its end before the line break, the next line */
    int settings_header;    /* the header of a group "settings" (GLib joins two of them) */
    int settings_key;       /* a line of some key in a group "settings" */
    int key_line;           /* a line of the key there */
    gsize value_at;         /* where a key line's value starts */
} KfLine;

/* The lines of a text as GLib reads them: a line ends at a line feed (a
 * carriage return before it is no part of the line); white space before the
 * first character is skipped; "#" starts a comment, "[" a group's header
 * (its name up to the last "]"), and any other line is a key, up to the
 * first "=" without the white space before it, whose value starts after the
 * white space that follows the "=". */
static GArray* kf_lines(const char* t, gsize n, const char* key) {
    GArray* lines = g_array_new(FALSE, TRUE, sizeof(KfLine));
    const gsize klen = strlen(key);
    int settings = 0;
    for (gsize pos = 0; pos < n;) {
        const char* nl = memchr(t + pos, '\n', n - pos);
        KfLine l = {0};
        l.start = pos;
        l.end = nl ? (gsize)(nl - t) : n;
        l.next = nl ? l.end + 1 : n;
        if (nl && l.end > pos && t[l.end - 1] == '\r') --l.end;
        gsize a = pos;
        while (a < l.end && g_ascii_isspace(t[a])) ++a;
        if (a < l.end && t[a] == '[') {
            gsize close = l.end;
            while (close > a && t[close - 1] != ']') --close;
            settings = close > a + 1 && close - 1 - (a + 1) == strlen(JXG_SETTINGS_GROUP) &&
                       memcmp(t + a + 1, JXG_SETTINGS_GROUP, strlen(JXG_SETTINGS_GROUP)) == 0;
            l.settings_header = settings;
        } else if (a < l.end && t[a] != '#') {
            const char* eq = memchr(t + a, '=', l.end - a);
            if (eq) {
                gsize k = (gsize)(eq - t);
                while (k > a && g_ascii_isspace(t[k - 1])) --k;
                l.settings_key = settings;
                l.key_line = settings && k - a == klen && memcmp(t + a, key, klen) == 0;
                l.value_at = (gsize)(eq - t) + 1;
                while (l.value_at < l.end && g_ascii_isspace(t[l.value_at])) ++l.value_at;
            }
        }
        g_array_append_val(lines, l);
        pos = l.next;
    }
    return lines;
}

static GKeyFile* kf_parse(const char* t, gsize n) {
    GKeyFile* kf = g_key_file_new();
    if (g_key_file_load_from_data(kf, n ? t : "", n, G_KEY_FILE_KEEP_COMMENTS, NULL)) return kf;
    g_key_file_free(kf);
    return NULL;
}

/* Whether a and b hold the same groups, keys and stored values in the same
 * order, leaving out the key in the group "settings"; b may hold that group
 * when a does not, last and with that key alone (a write's new group). */
static int kf_same_but(GKeyFile* a, GKeyFile* b, const char* key) {
    gsize na = 0, nb = 0;
    gchar** ga = g_key_file_get_groups(a, &na);
    gchar** gb = g_key_file_get_groups(b, &nb);
    int same = na == nb;
    if (nb == na + 1 && strcmp(gb[na], JXG_SETTINGS_GROUP) == 0 && !g_key_file_has_group(a, JXG_SETTINGS_GROUP)) {
        gsize k = 0;
        gchar** keys = g_key_file_get_keys(b, gb[na], &k, NULL);
        same = 1;
        for (gsize i = 0; i < k; ++i) same = same && strcmp(keys[i], key) == 0;
        g_strfreev(keys);
    }
    for (gsize g = 0; same && g < na; ++g) {
        same = strcmp(ga[g], gb[g]) == 0;
        const int settings = strcmp(ga[g], JXG_SETTINGS_GROUP) == 0;
        gsize ka = 0, kb = 0;
        gchar** keysA = same ? g_key_file_get_keys(a, ga[g], &ka, NULL) : NULL;
        gchar** keysB = same ? g_key_file_get_keys(b, gb[g], &kb, NULL) : NULL;
        gsize i = 0, j = 0;
        while (same) {
            while (i < ka && settings && strcmp(keysA[i], key) == 0) ++i;
            while (j < kb && settings && strcmp(keysB[j], key) == 0) ++j;
            if (i == ka || j == kb) {
                same = i == ka && j == kb;
                break;
            }
            gchar* va = g_key_file_get_value(a, ga[g], keysA[i], NULL);
            gchar* vb = g_key_file_get_value(b, gb[g], keysB[j], NULL);
            same = strcmp(keysA[i], keysB[j]) == 0 && va && vb && strcmp(va, vb) == 0;
            g_free(va);
            g_free(vb);
            ++i, ++j;
        }
        g_strfreev(keysA);
        g_strfreev(keysB);
    }
    g_strfreev(ga);
    g_strfreev(gb);
    return same;
}

static int remove_every_entry(GKeyFile** kf, const char* key);

/* The key's value as the file stores it (escaped). Free with g_free. */
static gchar* kf_stored(const char* key, const char* value) {
    GKeyFile* one = g_key_file_new();
    g_key_file_set_string(one, JXG_SETTINGS_GROUP, key, value);
    gchar* stored = g_key_file_get_value(one, JXG_SETTINGS_GROUP, key, NULL);
    g_key_file_free(one);
    return stored;
}

/* Whether result holds the change of before (the text's parse): the key set
 * to value in the group "settings" (value null: no longer there), every
 * other group, key and value as before holds them. */
static int kf_is_change(GKeyFile* before, GKeyFile* result, const char* key, const char* value) {
    if (!before || !result || !kf_same_but(before, result, key)) return 0;
    if (!value) return !g_key_file_has_key(result, JXG_SETTINGS_GROUP, key, NULL);
    gchar* stored = kf_stored(key, value);
    gchar* got = g_key_file_get_value(result, JXG_SETTINGS_GROUP, key, NULL);
    const int same = stored && got && strcmp(stored, got) == 0;
    g_free(stored);
    g_free(got);
    return same;
}

/* The text with the key set to value (null: every line of it removed),
 * changed line by line, and its parse (*kfp, the text's parse, changed in
 * place when the text is not read again); null when the change read again
 * (verify, or a text holding a zero byte) is not that change of *kfp. */
static GString* kf_change_lines(const char* t, gsize n, GKeyFile** kfp, const char* key, const char* value,
                                int verify, GKeyFile** parsed) {
    GArray* lines = kf_lines(t, n, key);
    const KfLine* ls = (const KfLine*)lines->data;
    const char* nl = memchr(t, '\n', n);
    const char* eol = nl && nl > t && nl[-1] == '\r' ? "\r\n" : "\n";
    gchar* stored = value ? kf_stored(key, value) : NULL;
    GString* out = g_string_sized_new(n + 64);
    if (!value) {
        /* Every line of the key goes. */
        gsize copied = 0;
        for (guint i = 0; i < lines->len; ++i) {
            if (!ls[i].key_line) continue;
            g_string_append_len(out, t + copied, (gssize)(ls[i].start - copied));
            copied = ls[i].next;
        }
        g_string_append_len(out, t + copied, (gssize)(n - copied));
    } else {
        /* The key's last line takes the value (GLib reads the last); else a
         * line is added after the group's last key, or after its header,
         * or the group is added at the end. */
        gint last_key = -1, last_line = -1, last_header = -1;
        for (guint i = 0; i < lines->len; ++i) {
            if (ls[i].key_line) last_key = (gint)i;
            if (ls[i].settings_key) last_line = (gint)i;
            if (ls[i].settings_header) last_header = (gint)i;
        }
        if (last_key >= 0) {
            const KfLine* l = &ls[last_key];
            g_string_append_len(out, t, (gssize)l->value_at);
            g_string_append(out, stored);
            g_string_append_len(out, t + l->end, (gssize)(n - l->end));
        } else {
            const gint after = last_line >= 0 ? last_line : last_header;
            const gsize at = after >= 0 ? ls[after].next : n;
            g_string_append_len(out, t, (gssize)at);
            /* A last line without its line end gets one; a carriage return
             * ending it stays its own (GLib takes one before a line feed
             * for part of the line end). */
            if (at > 0 && t[at - 1] != '\n') g_string_append(out, t[at - 1] == '\r' ? "\r\n" : eol);
            if (after < 0) g_string_append_printf(out, "[%s]%s", JXG_SETTINGS_GROUP, eol);
            g_string_append_printf(out, "%s=%s%s", key, stored, eol);
            g_string_append_len(out, t + at, (gssize)(n - at));
        }
    }
    g_array_free(lines, TRUE);
    g_free(stored);
    /* A text GLib loaded, without a zero byte, has its lines read here as
     * GLib reads them (the fuzz target checks it): its parse is GLib's
     * change made to *kfp, with no need to read the text again. */
    if (!verify && !memchr(t, 0, n)) {
        if (value) g_key_file_set_string(*kfp, JXG_SETTINGS_GROUP, key, value);
        else if (!remove_every_entry(kfp, key)) {
            g_string_free(out, TRUE);
            return NULL;
        }
        *parsed = *kfp;
        return out;
    }
    GKeyFile* again = kf_parse(out->str, out->len);
    const int faithful = kf_is_change(*kfp, again, key, value);
    if (faithful) *parsed = again;
    else if (again) g_key_file_free(again);
    if (faithful) return out;
    g_string_free(out, TRUE);
    return NULL;
}

/* Removes every entry of key from the group. A file may hold a key twice
 * (written by hand, or two "[settings]" groups, which GLib joins), and GLib
 * removes only the entry it reads, the last; the one before it would be
 * written back and read by the next process. So the contents are read again
 * after each removal until none is left. 0 when a removal fails. */
static int remove_every_entry(GKeyFile** kf, const char* key) {
    while (g_key_file_has_key(*kf, JXG_SETTINGS_GROUP, key, NULL)) {
        if (!g_key_file_remove_key(*kf, JXG_SETTINGS_GROUP, key, NULL)) return 0;
        gsize len = 0;
        gchar* data = g_key_file_to_data(*kf, &len, NULL);
        GKeyFile* again = data ? kf_parse(data, len) : NULL;
        g_free(data);
        if (!again) return 0;
        g_key_file_free(*kf);
        *kf = again;
    }
    return 1;
}

/* Makes the change to a text and its parse: line by line where that reads
 * back as GLib's change, else GLib's change written whole. 0, with both as
 * they were, when neither can be made. */
static int change_text(char** text, gsize* len, GKeyFile** kf, const char* key, const char* value, int verify,
                       int* by_lines) {
    GKeyFile* again = NULL;
    GString* out = kf_change_lines(*text, *len, kf, key, value, verify, &again);
    if (by_lines) *by_lines = out != NULL;
    if (out && again == *kf) {
        /* *kf was changed in place and stands for the new text. */
        g_free(*text);
        *len = out->len;
        *text = g_string_free(out, FALSE);
        return 1;
    }
    if (!out) {
        /* GLib's change written whole: only when it reads back as that
         * change (a parse written back can read otherwise: a value cut at a
         * zero byte, a carriage return that ended the last line). */
        GKeyFile* glib = kf_parse(*text, *len);
        if (!glib) return 0;
        if (value) g_key_file_set_string(glib, JXG_SETTINGS_GROUP, key, value);
        gsize n = 0;
        gchar* data = value || remove_every_entry(&glib, key) ? g_key_file_to_data(glib, &n, NULL) : NULL;
        again = data ? kf_parse(data, n) : NULL;
        const int same = kf_is_change(*kf, again, key, value);
        g_key_file_free(glib);
        if (!same) {
            if (again) g_key_file_free(again);
            g_free(data);
            return 0;
        }
        out = g_string_new_len(data, (gssize)n);
        g_free(data);
    }
    g_key_file_free(*kf);
    *kf = again;
    g_free(*text);
    *len = out->len;
    *text = g_string_free(out, FALSE);
    return 1;
}

static int take_change(ParsedFile* p, const char* key, const char* value) {
    return change_text(&p->text, &p->len, &p->kf, key, value, 0, NULL);
}

char* jx_gtk_keyfile_change(const char* text, size_t len, const char* key, const char* value, size_t* out_len,
                            int* by_lines) {
    if (!text || !key_ok(key) || (value && !g_utf8_validate(value, -1, NULL))) return NULL;
    GKeyFile* kf = kf_parse(text, len);
    if (!kf) return NULL;
    gsize n = len;
    char* t = g_malloc(len + 1);
    memcpy(t, text, len);
    t[len] = 0;
    char* out = NULL;
    if (change_text(&t, &n, &kf, key, value, 1, by_lines)) {
        out = malloc(n + 1);
        if (out) memcpy(out, t, n + 1);
        if (out_len) *out_len = n;
    }
    g_free(t);
    g_key_file_free(kf);
    return out;
}

int jx_gtk_keyfile_get(const char* text, size_t len, const char* key, char* out, int cap) {
    if (!text || !out || cap <= 0 || !key_ok(key)) return 0;
    GKeyFile* kf = kf_parse(text, len);
    char* v = kf ? g_key_file_get_string(kf, JXG_SETTINGS_GROUP, key, NULL) : NULL;
    if (kf) g_key_file_free(kf);
    if (!v) return 0;
    g_strlcpy(out, v, (gsize)cap);
    g_free(v);
    return 1;
}

/* The entry a change is made in: the file as parsed now, or (no file yet) a
 * new empty one. Null when the file is there but does not load: it is never
 * overwritten, or the domain's other settings would be lost. */
static ParsedFile* settings_to_change(const char* path, int* state) {
    ParsedFile* p = settings_of(path, state);
    if (*state != 0) return p;
    p = parsed_slot(path);
    p->kf = g_key_file_new();
    p->text = g_strdup("");
    p->used = ++parsed_clock;
    return p;
}

int jx_gtk_setting_set(const char* domain, const char* key, const char* value) {
    if (!key_ok(key) || !value || !g_utf8_validate(value, -1, NULL)) return 0;
    char* path = setting_path(domain);
    if (!path) return 0;
    SettingsLock held;
    const int lock = lock_settings(path, &held);
    int ok = 0, state = 0;
    if (lock != JXG_LOCK_BUSY) {
        g_mutex_lock(&parsed_lock);
        ParsedFile* p = settings_to_change(path, &state);
        if (p && take_change(p, key, value)) ok = save_settings(p);
        else parsed_drop(p);
        g_mutex_unlock(&parsed_lock);
    }
    unlock_settings(&held);
    g_free(path);
    return ok;
}

/* 1 when the key is not stored afterwards: removed, or never there. */
int jx_gtk_setting_remove(const char* domain, const char* key) {
    if (!key_ok(key)) return 0;
    char* path = setting_path(domain);
    if (!path) return 0;
    SettingsLock held;
    const int lock = lock_settings(path, &held);
    int ok = 0, state = 0;
    if (lock != JXG_LOCK_BUSY) {
        g_mutex_lock(&parsed_lock);
        ParsedFile* p = settings_of(path, &state);
        if (state == 0) ok = 1;
        else if (p && !g_key_file_has_key(p->kf, JXG_SETTINGS_GROUP, key, NULL)) ok = 1;
        else if (p && take_change(p, key, NULL)) ok = save_settings(p);
        else parsed_drop(p); /* half removed: parsed again from the file next time */
        g_mutex_unlock(&parsed_lock);
    }
    unlock_settings(&held);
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
