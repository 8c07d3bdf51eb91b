// The bridge's settings, clocks, directory listing and file operations, on
// real files in a temporary folder.
//
// Sections: fixture · settings · clocks · listing · delete and rename · copy.
#include <dirent.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "support/FullDisk.h"

namespace {

// ---- fixture ------------------------------------------------------------------------------
std::string readAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void writeAll(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

using jxtest::namesIn;

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// A fresh folder, removed with everything in it afterwards; settings go to
// its "settings" subfolder.
class BridgeFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/jx-services-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        settings = dir + "/settings";
        setenv("JX_GTK_SETTINGS_DIR", settings.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("JX_GTK_SETTINGS_DIR");
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::string conf(const char* domain) const { return settings + "/" + domain + ".conf"; }
    std::string get(const char* domain, const char* key, int cap = 256) {
        char out[256];
        std::strcpy(out, "untouched");
        return jx_gtk_setting_get(domain, key, out, cap) ? std::string(out) : std::string("<missing>");
    }
    std::string dir, settings;
};

// ---- settings -------------------------------------------------------------------------------
TEST_F(BridgeFiles, SettingRoundTripsAndTheLatestValueWins) {
    EXPECT_EQ(get("app", "colour"), "<missing>");
    EXPECT_TRUE(jx_gtk_setting_set("app", "colour", "blue"));
    EXPECT_TRUE(jx_gtk_setting_set("app", "colour", "line one\nline two; = [x]"));
    EXPECT_EQ(get("app", "colour"), "line one\nline two; = [x]");
    const std::string text = readAll(conf("app"));
    EXPECT_NE(text.find("[settings]"), std::string::npos);
    EXPECT_EQ(text.find("colour="), text.rfind("colour=")) << text;
    struct stat st;
    ASSERT_EQ(stat(settings.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(BridgeFiles, SettingValueIsCutAtTheCallersCapacity) {
    ASSERT_TRUE(jx_gtk_setting_set("app", "k", "abcdef"));
    EXPECT_EQ(get("app", "k", 4), "abc");
    EXPECT_EQ(get("app", "k", 1), "");
    char out[4] = "xyz";
    EXPECT_EQ(jx_gtk_setting_get("app", "k", out, 0), 0);
    EXPECT_EQ(jx_gtk_setting_get("app", "k", nullptr, 4), 0);
    EXPECT_STREQ(out, "xyz");
}

TEST_F(BridgeFiles, HandWrittenCommentsAndOtherGroupsSurviveSetAndRemove) {
    mkdir(settings.c_str(), 0700);
    writeAll(conf("app"), "# kept by hand\n[settings]\n# about size\nsize=3\nold=1\n\n[other]\nx=y\n");
    ASSERT_TRUE(jx_gtk_setting_set("app", "size", "4"));
    ASSERT_TRUE(jx_gtk_setting_remove("app", "old"));
    const std::string text = readAll(conf("app"));
    EXPECT_NE(text.find("# kept by hand"), std::string::npos) << text;
    EXPECT_NE(text.find("# about size"), std::string::npos) << text;
    EXPECT_NE(text.find("[other]"), std::string::npos) << text;
    EXPECT_EQ(text.find("old="), std::string::npos) << text;
    EXPECT_EQ(get("app", "size"), "4");
}

// A key that is not stored is not stored afterwards either: the removal
// succeeds, and nothing is written.
TEST_F(BridgeFiles, RemovingAMissingKeySucceedsAndWritesNothing) {
    EXPECT_EQ(jx_gtk_setting_remove("app", "none"), 1);  // no file at all
    EXPECT_FALSE(exists(conf("app")));
    mkdir(settings.c_str(), 0700);
    const std::string original = "# mine\n[settings]\na=1\n";
    writeAll(conf("app"), original);
    EXPECT_EQ(jx_gtk_setting_remove("app", "none"), 1);
    EXPECT_EQ(readAll(conf("app")), original);
}

// A key the file holds twice (written by hand, or in two "[settings]"
// groups): a removal removes every entry, so this run and the next process
// (a fresh key file read from disk) agree that it is gone; the rest stays.
TEST_F(BridgeFiles, RemovingAKeyTheFileHoldsTwiceRemovesEveryEntry) {
    const char* files[] = {
        "[settings]\nk=first\nk=second\nother=1\n",
        "# mine\n[settings]\nk=first\nother=1\n[settings]\nk=second\n",
        "[settings]\nk=a\n[other]\nk=kept\n[settings]\nk=b\nk=c\nother=1\n",
    };
    mkdir(settings.c_str(), 0700);
    for (const char* text : files) {
        SCOPED_TRACE(text);
        writeAll(conf("app"), text);
        ASSERT_NE(get("app", "k"), "<missing>");
        EXPECT_EQ(jx_gtk_setting_remove("app", "k"), 1);
        EXPECT_EQ(get("app", "k"), "<missing>");
        // What the next process reads: the same bytes in a new file, which
        // this process has never parsed.
        const std::string after = readAll(conf("app"));
        writeAll(conf("app") + ".next", after);
        ASSERT_EQ(rename((conf("app") + ".next").c_str(), conf("app").c_str()), 0);
        EXPECT_EQ(get("app", "k"), "<missing>") << after;
        EXPECT_EQ(get("app", "other"), "1") << after;
        EXPECT_EQ(after.find("\nk=first"), std::string::npos) << after;
        if (text[0] == '#') EXPECT_NE(after.find("# mine"), std::string::npos) << after;
        if (std::strstr(text, "[other]")) EXPECT_NE(after.find("k=kept"), std::string::npos) << after;
    }
}

// Two processes saving one domain at once: every save answers true and is
// there afterwards (each writer waits for the other, never removes its
// temporary), and nothing is left beside the file. Each writer is this test
// program started afresh (the writer case below): a child forked from the
// test's process, which runs threads of its own (the case deadline's
// watcher), could hang in a lock one of them held at the fork. The writers
// are waited for with a deadline, and ended if it passes.
constexpr int kTwoWriterSaves = 200;

// The writer: saves its keys <who><i> interleaved with the shared key "last"
// (or, told to remove, removes its keys), reports each key whose change
// answered false (one line each) to the report descriptor, and exits with the
// number of false answers.
TEST(BridgeFilesWriter, DISABLED_SavesItsKeysWhenTold) {
    const char* who = std::getenv("JX_TEST_WRITER");
    const char* goFd = std::getenv("JX_TEST_WRITER_GO");
    const char* reportFd = std::getenv("JX_TEST_WRITER_REPORT");
    const char* count = std::getenv("JX_TEST_WRITER_COUNT");
    if (!who || !goFd || !reportFd || !count) GTEST_SKIP() << "started by runWriters only";
    char c;
    (void)!read(std::atoi(goFd), &c, 1);  // both start together
    int failed = 0;
    auto save = [&](const std::string& key, const char* value) {
        if (value ? jx_gtk_setting_set("Two.App", key.c_str(), value) : jx_gtk_setting_remove("Two.App", key.c_str()))
            return;
        ++failed;
        const std::string line = key + "\n";
        (void)!write(std::atoi(reportFd), line.data(), line.size());
    };
    const bool removes = std::getenv("JX_TEST_WRITER_REMOVES") != nullptr;
    for (int i = 0; i < std::atoi(count); ++i) {
        const std::string key = std::string(who) + std::to_string(i);
        if (removes) {
            save(key, nullptr);
            continue;
        }
        save(key, key.c_str());
        save("last", who);
    }
    _exit(failed > 100 ? 100 : failed);
}

// A writer process: its key prefix, the user it runs as (0: this one), and
// whether it removes its keys rather than saving them.
struct Writer {
    const char* who;
    uid_t uid;
    bool removes = false;
};

// What the writers told: the keys whose saves answered false, and each
// writer's exit status (127: it did not start).
struct WritersDone {
    std::set<std::string> refused;
    std::vector<int> status;
};

// Runs the writers at once, each saving count keys; fails the case when
// one is still saving after 120 s.
void runWriters(const std::vector<Writer>& writers, int count, WritersDone* done) {
    int go[2], report[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(report), 0);
    std::vector<pid_t> kids;
    for (const Writer& w : writers) {
        const pid_t kid = fork();
        ASSERT_GE(kid, 0);
        if (kid == 0) {
            close(go[1]);
            close(report[0]);
            setenv("JX_TEST_WRITER", w.who, 1);
            setenv("JX_TEST_WRITER_GO", std::to_string(go[0]).c_str(), 1);
            setenv("JX_TEST_WRITER_REPORT", std::to_string(report[1]).c_str(), 1);
            setenv("JX_TEST_WRITER_COUNT", std::to_string(count).c_str(), 1);
            if (w.removes) setenv("JX_TEST_WRITER_REMOVES", "1", 1);
            if (w.uid != 0 && (setgroups(0, nullptr) != 0 || setgid(w.uid) != 0 || setuid(w.uid) != 0)) _exit(126);
            execl("/proc/self/exe", "writer", "--gtest_also_run_disabled_tests",
                  "--gtest_filter=BridgeFilesWriter.DISABLED_SavesItsKeysWhenTold", (char*)nullptr);
            _exit(127);
        }
        kids.push_back(kid);
    }
    close(go[0]);
    close(report[1]);
    close(go[1]);  // end of file wakes them all
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::string lines;
    fcntl(report[0], F_SETFL, O_NONBLOCK);
    auto drain = [&] {
        char buf[4096];
        ssize_t n;
        while ((n = read(report[0], buf, sizeof buf)) > 0) lines.append(buf, size_t(n));
    };
    for (pid_t kid : kids) {
        int status = 0;
        pid_t r;
        while ((r = waitpid(kid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
            drain();
            usleep(20 * 1000);
        }
        if (r == 0) {
            for (pid_t k : kids) kill(k, SIGKILL);
            for (pid_t k : kids) waitpid(k, nullptr, 0);
            close(report[0]);
            FAIL() << "a writer was still saving after 120 s";
        }
        ASSERT_EQ(r, kid);
        ASSERT_TRUE(WIFEXITED(status));
        done->status.push_back(WEXITSTATUS(status));
    }
    drain();
    close(report[0]);
    for (size_t at = 0, nl; (nl = lines.find('\n', at)) != std::string::npos; at = nl + 1)
        done->refused.insert(lines.substr(at, nl - at));
}

TEST_F(BridgeFiles, TwoProcessesSavingOneDomainLoseNoSave) {
    WritersDone done;
    ASSERT_NO_FATAL_FAILURE(runWriters({{"a", 0}, {"b", 0}}, kTwoWriterSaves, &done));
    for (int status : done.status) EXPECT_EQ(status, 0) << "saves that answered false (127: the writer did not start)";
    int missing = 0;
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < kTwoWriterSaves; ++i) {
            const std::string key = std::string(k ? "b" : "a") + std::to_string(i);
            missing += get("Two.App", key.c_str()) == key ? 0 : 1;
        }
    EXPECT_EQ(missing, 0);
    const std::string last = get("Two.App", "last");
    EXPECT_TRUE(last == "a" || last == "b") << last;
    EXPECT_EQ(namesIn(settings), (std::set<std::string>{"Two.App.conf", "Two.App.conf.lock"}));
}

// A process that takes these flocks (a file or a folder, LOCK_EX or
// LOCK_SH) and is then stopped, as with Ctrl+Z or in a debugger; its id in
// *pid, to be killed when done.
struct HeldLock {
    std::string path;
    int op;
};

void startStoppedHolder(const std::vector<HeldLock>& locks, pid_t* pid) {
    int held[2];
    ASSERT_EQ(pipe(held), 0);
    *pid = fork();
    ASSERT_GE(*pid, 0);
    if (*pid == 0) {
        for (const HeldLock& l : locks) {
            const int fd = open(l.path.c_str(), O_RDONLY);
            if (fd < 0 || flock(fd, l.op) != 0) _exit(1);
        }
        (void)!write(held[1], "1", 1);
        for (;;) pause();
    }
    close(held[1]);
    char c = 0;
    ASSERT_EQ(read(held[0], &c, 1), 1) << "the holder never took the lock";
    close(held[0]);
    ASSERT_EQ(kill(*pid, SIGSTOP), 0);
}

// ---- settings of a user beside a lock file it cannot write ----------------------------------
// The program was once run as root with the user's settings folder: root's
// save left the domain's file and its lock file (0600) there, root's. Then
// writers run as the user (nobody), alone or beside a writer of root's, or
// the user's own lock file was made read-only. Every save that answered true
// is there afterwards; a save that answered false changed nothing (its key is
// not there); nothing is left beside the files.
constexpr uid_t kUser = 65534;  // nobody

class BridgeFilesOfAUser : public BridgeFiles {
protected:
    void SetUp() override {
        BridgeFiles::SetUp();
        if (geteuid() != 0) GTEST_SKIP() << "needs root, to run writers as another user";
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        ASSERT_NO_FATAL_FAILURE(rootsRun("settings"));
    }
    // Root's run with the settings in the folder of this name.
    void rootsRun(const std::string& name) {
        settings = dir + "/" + name;
        setenv("JX_GTK_SETTINGS_DIR", settings.c_str(), 1);
        ASSERT_TRUE(jx_gtk_setting_set("Two.App", "root", "1"));
        ASSERT_EQ(chmod(conf("Two.App").c_str(), 0644), 0);  // as root's usual umask leaves it
        ASSERT_EQ(chown(settings.c_str(), kUser, kUser), 0);  // the user's folder
        struct stat st;
        ASSERT_EQ(stat(lock().c_str(), &st), 0);
        ASSERT_EQ(st.st_uid, 0u);
    }
    std::string lock() const { return conf("Two.App") + ".lock"; }
};

TEST_F(BridgeFilesOfAUser, SavesBesideALockFileTheUserCannotWriteLoseNothing) {
    struct Case {
        const char* what;
        std::vector<Writer> writers;
        bool usersOwnReadOnlyLock;
    };
    const Case cases[] = {
        {"root's lock file, two writers of the user's", {{"a", kUser}, {"b", kUser}}, false},
        {"root's lock file, a writer of root's and one of the user's", {{"a", 0}, {"b", kUser}}, false},
        {"the user's own lock file made read-only, two writers of the user's", {{"a", kUser}, {"b", kUser}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (&c != &cases[0]) ASSERT_NO_FATAL_FAILURE(rootsRun("settings" + std::to_string(&c - cases)));
        if (c.usersOwnReadOnlyLock) {
            ASSERT_EQ(chown(lock().c_str(), kUser, kUser), 0);
            ASSERT_EQ(chmod(lock().c_str(), 0444), 0);
        }
        WritersDone done;
        ASSERT_NO_FATAL_FAILURE(runWriters(c.writers, kTwoWriterSaves, &done));
        for (int status : done.status) EXPECT_LT(status, 101) << "126: no user's rights; 127: not started";
        int lost = 0, changed = 0;
        std::string firstLost, firstChanged;
        for (const Writer& w : c.writers)
            for (int i = 0; i < kTwoWriterSaves; ++i) {
                const std::string key = w.who + std::to_string(i);
                const bool told = !done.refused.count(key);
                const bool there = get("Two.App", key.c_str()) == key;
                if (told && !there && !lost++) firstLost = key;
                if (!told && there && !changed++) firstChanged = key;
            }
        EXPECT_EQ(lost, 0) << "keys answered true and missing, the first " << firstLost;
        EXPECT_EQ(changed, 0) << "keys answered false and saved, the first " << firstChanged;
        const std::string last = get("Two.App", "last");
        EXPECT_TRUE(last == "a" || last == "b") << last;
        EXPECT_EQ(get("Two.App", "root"), "1");
        EXPECT_EQ(namesIn(settings), (std::set<std::string>{"Two.App.conf", "Two.App.conf.lock"}));
        std::printf("[ info ] %s: %zu saves answered false\n", c.what, done.refused.size());
    }
}

// A writer of root's stopped in the middle of a save (in a debugger, with
// Ctrl+Z) holds the domain's lock and, shared, the settings folder's: a
// user's save or removal beside root's lock file waits a bounded time, then
// answers 0 with the file unchanged; once the holder is gone the user's
// saves and removals work.
TEST_F(BridgeFilesOfAUser, AUsersChangeBesideRootsLockFileWaitsForRootsWriter) {
    ASSERT_TRUE(jx_gtk_setting_set("Two.App", "old0", "1"));
    const std::string before = readAll(conf("Two.App"));
    pid_t holder = -1;
    ASSERT_NO_FATAL_FAILURE(startStoppedHolder({{lock(), LOCK_EX}, {settings, LOCK_SH}}, &holder));
    WritersDone done;
    const time_t t0 = time(nullptr);
    runWriters({{"b", kUser}, {"old", kUser, true}}, 1, &done);
    EXPECT_LT(time(nullptr) - t0, 60);
    kill(holder, SIGKILL);
    ASSERT_EQ(waitpid(holder, nullptr, 0), holder);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(done.refused, (std::set<std::string>{"b0", "last", "old0"}));
    EXPECT_EQ(readAll(conf("Two.App")), before);
    done = {};
    ASSERT_NO_FATAL_FAILURE(runWriters({{"b", kUser}, {"old", kUser, true}}, 1, &done));
    EXPECT_EQ(done.status, (std::vector<int>{0, 0}));
    EXPECT_EQ(get("Two.App", "b0"), "b0");
    EXPECT_EQ(get("Two.App", "old0"), "<missing>");
    EXPECT_EQ(get("Two.App", "root"), "1");
}

// A process that holds the domain's lock and never lets go (stopped with
// Ctrl+Z, in a debugger): a save or removal waits a bounded time, then
// answers 0 with the file unchanged; once the holder is gone saves work.
TEST_F(BridgeFiles, ASaveGivesUpOnALockThatIsNeverLetGo) {
    ASSERT_TRUE(jx_gtk_setting_set("Held.App", "size", "old"));
    const std::string before = readAll(conf("Held.App"));
    pid_t holder = -1;
    ASSERT_NO_FATAL_FAILURE(startStoppedHolder({{conf("Held.App") + ".lock", LOCK_EX}}, &holder));
    const time_t t0 = time(nullptr);
    EXPECT_EQ(jx_gtk_setting_set("Held.App", "size", "new"), 0);
    EXPECT_EQ(jx_gtk_setting_remove("Held.App", "size"), 0);
    EXPECT_LT(time(nullptr) - t0, 30);
    EXPECT_EQ(readAll(conf("Held.App")), before);
    EXPECT_EQ(get("Held.App", "size"), "old");
    kill(holder, SIGKILL);
    ASSERT_EQ(waitpid(holder, nullptr, 0), holder);
    EXPECT_EQ(jx_gtk_setting_set("Held.App", "size", "new"), 1);
    EXPECT_EQ(get("Held.App", "size"), "new");
}

// Reads serve a file's keys from one parse, but every new version of the
// file is read: another process's save, a file replaced or edited by hand,
// a file removed.
TEST_F(BridgeFiles, ReadsFollowEveryNewVersionOfTheFile) {
    ASSERT_TRUE(jx_gtk_setting_set("Seen.App", "k", "mine"));
    ASSERT_EQ(get("Seen.App", "k"), "mine");
    const struct {
        const char* what;
        std::function<void()> change;
        const char* want;
    } cases[] = {
        {"another process saves",
         [] {
             const pid_t kid = fork();
             if (kid == 0) _exit(jx_gtk_setting_set("Seen.App", "k", "theirs") ? 0 : 1);
             int status = -1;
             waitpid(kid, &status, 0);
             EXPECT_EQ(status, 0);
         },
         "theirs"},
        {"replaced by hand",
         [this] {
             writeAll(conf("Seen.App") + ".new", "[settings]\nk=replaced\n");
             rename((conf("Seen.App") + ".new").c_str(), conf("Seen.App").c_str());
         },
         "replaced"},
        {"edited in place", [this] { writeAll(conf("Seen.App"), "[settings]\nk=edited in place\n"); },
         "edited in place"},
        {"removed", [this] { unlink(conf("Seen.App").c_str()); }, "<missing>"},
        {"made again", [this] { writeAll(conf("Seen.App"), "[settings]\nk=made again\n"); }, "made again"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(get("Seen.App", "k"), c.want);
        // A save after the change keeps what the change wrote besides.
        ASSERT_TRUE(jx_gtk_setting_set("Seen.App", "other", "x"));
        EXPECT_EQ(get("Seen.App", "k"), c.want);
    }
}

// A settings file that is a symbolic link (a dotfiles folder, say) stays one:
// the write goes to the file it names, also when that does not exist yet.
TEST_F(BridgeFiles, ASettingsFileThatIsALinkStaysALink) {
    mkdir(settings.c_str(), 0700);
    const std::string real = dir + "/real.conf";
    writeAll(real, "[settings]\nold=1\n");
    ASSERT_EQ(symlink(real.c_str(), conf("app").c_str()), 0);
    ASSERT_EQ(symlink("later.conf", conf("late").c_str()), 0);  // relative, dangling
    ASSERT_TRUE(jx_gtk_setting_set("app", "k", "v"));
    ASSERT_TRUE(jx_gtk_setting_remove("app", "old"));
    ASSERT_TRUE(jx_gtk_setting_set("late", "k", "w"));
    for (const char* domain : {"app", "late"}) {
        struct stat st;
        ASSERT_EQ(lstat(conf(domain).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << domain;
    }
    EXPECT_EQ(readAll(real).find("old="), std::string::npos);
    EXPECT_NE(readAll(real).find("k=v"), std::string::npos);
    EXPECT_NE(readAll(settings + "/later.conf").find("k=w"), std::string::npos);
    EXPECT_EQ(get("app", "k"), "v");
    EXPECT_EQ(get("late", "k"), "w");
}

// A damaged file reads as no settings, and is never replaced by a file
// holding only the newest key.
TEST_F(BridgeFiles, SettingsFileThatDoesNotLoadIsReportedNeverRewritten) {
    mkdir(settings.c_str(), 0700);
    const std::string damaged = "[settings]\nkeep=1\nthis line is no setting\n";
    writeAll(conf("app"), damaged);
    EXPECT_EQ(get("app", "keep"), "<missing>");
    EXPECT_EQ(jx_gtk_setting_set("app", "new", "2"), 0);
    EXPECT_EQ(jx_gtk_setting_remove("app", "keep"), 0);
    EXPECT_EQ(readAll(conf("app")), damaged);
}

// Bytes this process has read through read(2) so far (/proc/self/io).
long long bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string name;
    long long value = -1;
    while (io >> name >> value)
        if (name == "rchar:") return value;
    return -1;
}

// A large damaged file costs one read until it changes (each key read used
// to read and parse it whole again): a second read of it, of any key, reads
// next to nothing; a change, even to another damaged file, is read again; a
// repaired file reads its keys. Reads answer "not stored" and writes are
// refused all along, with the file left as it was.
TEST_F(BridgeFiles, ADamagedFileIsReadOnceUntilItChanges) {
    mkdir(settings.c_str(), 0700);
    std::string damaged = "[settings]\nkeep=1\nthis line is no setting\n";
    while (damaged.size() < (4u << 20)) damaged += "padding=" + std::string(100, 'x') + "\n";
    writeAll(conf("big"), damaged);
    const long long size = (long long)damaged.size();
    const long long start = bytesReadSoFar();
    ASSERT_GE(start, 0) << "no /proc/self/io";
    EXPECT_EQ(get("big", "keep"), "<missing>");
    const long long first = bytesReadSoFar() - start;
    EXPECT_GE(first, size);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(get("big", i % 2 ? "keep" : "padding"), "<missing>");
    EXPECT_EQ(jx_gtk_setting_set("big", "new", "2"), 0);
    EXPECT_EQ(jx_gtk_setting_remove("big", "keep"), 0);
    EXPECT_LT(bytesReadSoFar() - start - first, size / 4) << "the damaged file was read again";

    // Changed in place, still damaged: read again, once.
    damaged += "another line that is no setting\n";
    writeAll(conf("big"), damaged);
    const long long before = bytesReadSoFar();
    EXPECT_EQ(get("big", "keep"), "<missing>");
    EXPECT_EQ(get("big", "keep"), "<missing>");
    const long long again = bytesReadSoFar() - before;
    EXPECT_GE(again, size);
    EXPECT_LT(again, 2 * size);
    EXPECT_EQ(readAll(conf("big")), damaged);

    // Repaired by hand: its keys read, and it takes writes.
    writeAll(conf("big"), "[settings]\nkeep=1\n");
    EXPECT_EQ(get("big", "keep"), "1");
    EXPECT_EQ(jx_gtk_setting_set("big", "new", "2"), 1);
    EXPECT_EQ(get("big", "new"), "2");
}

// What op answers, run in a child process that an alarm ends if it does not
// return: -1 when it hung.
int answerWithin(unsigned seconds, const std::function<int()>& op) {
    const pid_t kid = fork();
    if (kid == 0) {
        alarm(seconds);
        _exit(op());
    }
    int status = 0;
    if (kid < 0 || waitpid(kid, &status, 0) != kid) return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A named pipe or a folder where the domain's file belongs (made by hand or
// by another program): reads answer "not stored" and saves fail, at once
// (opening a pipe waits for a writer that never comes), and what is there
// stays, with no file written beside it.
TEST_F(BridgeFiles, ASettingsFileThatIsNoRegularFileIsRefusedWithoutWaiting) {
    struct Case {
        const char* what;
        std::function<int(const std::string&)> make;
    };
    const Case cases[] = {
        {"named pipe", [](const std::string& p) { return mkfifo(p.c_str(), 0600); }},
        {"folder", [](const std::string& p) { return mkdir(p.c_str(), 0700); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::system(("rm -rf '" + settings + "'").c_str());
        ASSERT_EQ(mkdir(settings.c_str(), 0700), 0);
        ASSERT_EQ(c.make(conf("app")), 0);
        struct stat made;
        ASSERT_EQ(lstat(conf("app").c_str(), &made), 0);
        EXPECT_EQ(answerWithin(20, [] {
                      char out[16];
                      return jx_gtk_setting_get("app", "k", out, sizeof out);
                  }),
                  0);
        EXPECT_EQ(answerWithin(20, [] { return jx_gtk_setting_set("app", "k", "v"); }), 0);
        EXPECT_EQ(answerWithin(20, [] { return jx_gtk_setting_remove("app", "k"); }), 0);
        struct stat after;
        ASSERT_EQ(lstat(conf("app").c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & S_IFMT, made.st_mode & S_IFMT);
        EXPECT_EQ(after.st_ino, made.st_ino);
        for (const std::string& name : namesIn(settings))
            EXPECT_TRUE(name == "app.conf" || name == "app.conf.lock") << name;
    }
}

TEST_F(BridgeFiles, KeysTheFileCannotHoldAreRefused) {
    ASSERT_TRUE(jx_gtk_setting_set("app", "good", "1"));
    for (const char* key : {"", "a=b", "a[b", "a]b", "line\nbreak", "cr\rkey", " lead", "trail ", "#comment",
                            "#", "\tlead", "trail\t", "\vlead", "trail\f", "bell\a", "del\x7F"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(key)));
        EXPECT_EQ(jx_gtk_setting_set("app", key, "x"), 0);
        EXPECT_EQ(get("app", key), "<missing>");
        EXPECT_EQ(jx_gtk_setting_remove("app", key), 0);
    }
    // The domain's file still loads with everything it had.
    EXPECT_EQ(get("app", "good"), "1");
    EXPECT_EQ(jx_gtk_setting_set(nullptr, "k", "v"), 0);
    EXPECT_EQ(jx_gtk_setting_set("app", "k", nullptr), 0);
}

TEST_F(BridgeFiles, DomainsThatWouldLeaveTheSettingsFolderAreRefused) {
    for (const char* domain : {"../../x", "a/b", "/abs", ".hidden", "..", "."}) {
        SCOPED_TRACE(domain);
        EXPECT_EQ(jx_gtk_setting_set(domain, "k", "v"), 0);
        EXPECT_EQ(get(domain, "k"), "<missing>");
    }
    EXPECT_FALSE(exists(dir + "/x.conf"));
    EXPECT_FALSE(exists("/tmp/x.conf") && readAll("/tmp/x.conf").find("k=v") != std::string::npos);
    // An empty domain names the file ".conf" inside the folder.
    EXPECT_TRUE(jx_gtk_setting_set("", "k", "v"));
    EXPECT_TRUE(exists(settings + "/.conf"));
}

TEST_F(BridgeFiles, EmptySettingsVariableFallsBackToTheUserConfigFolder) {
    setenv("JX_GTK_SETTINGS_DIR", "", 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    ASSERT_TRUE(jx_gtk_setting_set("fallback", "k", "v"));
    EXPECT_TRUE(exists(dir + "/config/jaxtor/fallback.conf"));
    EXPECT_EQ(get("fallback", "k"), "v");
}

// ---- clocks ------------------------------------------------------------------------------------
TEST(BridgeClocks, MonotonicMillisecondsNeverNegativeAndNeverBack) {
    const int a = jx_gtk_now_ms();
    const int b = jx_gtk_now_ms();
    EXPECT_GE(a, 0);
    EXPECT_GE(b, a);
}

TEST(BridgeClocks, UtcFieldsMatchTheSystemClock) {
    // The precise clock: time() reads a coarse one that may still show the
    // second before the one the bridge just read.
    const auto now = [] {
        struct timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        return ts.tv_sec;
    };
    int out[7] = {};
    const time_t before = now();
    jx_gtk_now_utc(out);
    const time_t after = now();
    struct tm tm = {};
    tm.tm_year = out[0] - 1900;
    tm.tm_mon = out[1] - 1;
    tm.tm_mday = out[2];
    tm.tm_hour = out[3];
    tm.tm_min = out[4];
    tm.tm_sec = out[5];
    const time_t t = timegm(&tm);
    EXPECT_GE(t, before);
    EXPECT_LE(t, after);
    // The last field is microseconds, not milliseconds.
    EXPECT_GE(out[6], 0);
    EXPECT_LT(out[6], 1000000);
    jx_gtk_now_utc(nullptr);  // no output: nothing happens
}

TEST(BridgeClocks, LocalOffsetFollowsTheTimeZone) {
    struct Case {
        const char* tz;
        int minutes;
    };
    for (const Case& c : {Case{"Asia/Kolkata", 330}, Case{"America/Sao_Paulo", -180}, Case{"UTC", 0}}) {
        SCOPED_TRACE(c.tz);
        setenv("TZ", c.tz, 1);
        tzset();
        EXPECT_EQ(jx_gtk_local_offset_minutes(), c.minutes);
    }
    unsetenv("TZ");
}

// ---- listing ------------------------------------------------------------------------------------
TEST_F(BridgeFiles, ListingGivesKindSizeAndNameOfEachEntry) {
    writeAll(dir + "/a.txt", "12345");
    mkdir((dir + "/sub").c_str(), 0700);
    char out[256];
    EXPECT_EQ(jx_posix_listdir(dir.c_str(), out, sizeof out), 2);
    std::set<std::string> lines;
    std::stringstream ss(out);
    for (std::string l; std::getline(ss, l);) lines.insert(l);
    EXPECT_EQ(lines, (std::set<std::string>{"f\t5\ta.txt", "d\t0\tsub"}));
    EXPECT_EQ(out[std::strlen(out) - 1], '\n');
}

TEST_F(BridgeFiles, ListingKeepsOnlyWholeLines) {
    writeAll(dir + "/a.txt", "12345");
    writeAll(dir + "/b.txt", "1");
    char full[256];
    ASSERT_EQ(jx_posix_listdir(dir.c_str(), full, sizeof full), 2);
    const std::string first = std::string(full).substr(0, std::string(full).find('\n') + 1);
    char out[256];
    std::memset(out, 'x', sizeof out);
    // The first line fits only with its NUL.
    EXPECT_EQ(jx_posix_listdir(dir.c_str(), out, static_cast<int>(first.size())), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(jx_posix_listdir(dir.c_str(), out, static_cast<int>(first.size()) + 1), 1);
    EXPECT_EQ(std::string(out), first);
}

TEST_F(BridgeFiles, ListingFollowsSymlinksAndSkipsNamesThatBreakTheFormat) {
    mkdir((dir + "/real").c_str(), 0700);
    ASSERT_EQ(symlink((dir + "/real").c_str(), (dir + "/link").c_str()), 0);
    ASSERT_EQ(symlink((dir + "/nowhere").c_str(), (dir + "/broken").c_str()), 0);
    writeAll(dir + "/tab\tname", "x");
    writeAll(dir + "/new\nline", "x");
    char out[512];
    EXPECT_EQ(jx_posix_listdir(dir.c_str(), out, sizeof out), 3);
    std::set<std::string> lines;
    std::stringstream ss(out);
    for (std::string l; std::getline(ss, l);) lines.insert(l);
    EXPECT_EQ(lines, (std::set<std::string>{"d\t0\treal", "d\t0\tlink", "f\t0\tbroken"}));
}

TEST_F(BridgeFiles, ListingRefusesMissingArguments) {
    char out[16] = "keep";
    EXPECT_EQ(jx_posix_listdir(nullptr, out, sizeof out), -1);
    EXPECT_EQ(jx_posix_listdir(dir.c_str(), nullptr, 16), -1);
    EXPECT_EQ(jx_posix_listdir(dir.c_str(), out, 0), -1);
    EXPECT_STREQ(out, "keep");
    EXPECT_EQ(jx_posix_listdir((dir + "/missing").c_str(), out, sizeof out), -1);
    EXPECT_EQ(jx_posix_listdir(dir.c_str(), out, sizeof out), 0);  // empty folder
    EXPECT_STREQ(out, "");
}

// ---- delete and rename ----------------------------------------------------------------------------
TEST_F(BridgeFiles, DeleteAndRenameWorkOnFilesOnly) {
    const std::string a = dir + "/a", b = dir + "/b", sub = dir + "/sub";
    writeAll(a, "A");
    writeAll(b, "B");
    mkdir(sub.c_str(), 0700);
    EXPECT_EQ(jx_posix_rename(a.c_str(), b.c_str()), 1);  // replaces b
    EXPECT_FALSE(exists(a));
    EXPECT_EQ(readAll(b), "A");
    EXPECT_EQ(jx_posix_rename(a.c_str(), b.c_str()), 0);
    EXPECT_EQ(jx_posix_rename(nullptr, b.c_str()), 0);
    EXPECT_EQ(jx_posix_delete(sub.c_str()), 0);
    EXPECT_TRUE(exists(sub));
    EXPECT_EQ(jx_posix_delete(b.c_str()), 1);
    EXPECT_FALSE(exists(b));
    EXPECT_EQ(jx_posix_delete(b.c_str()), 0);
    EXPECT_EQ(jx_posix_delete(nullptr), 0);
}

// ---- copy ---------------------------------------------------------------------------------------
TEST_F(BridgeFiles, CopyReplacesTheDestinationWithTheWholeSource) {
    std::string big(100000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 8192);
    writeAll(dir + "/src", big);
    writeAll(dir + "/dst", "old and longer than nothing");
    EXPECT_EQ(jx_posix_copy((dir + "/src").c_str(), (dir + "/dst").c_str()), 1);
    EXPECT_EQ(readAll(dir + "/dst"), big);
    writeAll(dir + "/empty", "");
    EXPECT_EQ(jx_posix_copy((dir + "/empty").c_str(), (dir + "/dst").c_str()), 1);
    EXPECT_EQ(readAll(dir + "/dst"), "");
}

TEST_F(BridgeFiles, CopyRefusesWhatWouldLoseOrFakeData) {
    const std::string src = dir + "/src";
    writeAll(src, "precious");
    ASSERT_EQ(link(src.c_str(), (dir + "/hard").c_str()), 0);
    ASSERT_EQ(symlink(src.c_str(), (dir + "/soft").c_str()), 0);
    mkdir((dir + "/sub").c_str(), 0700);
    struct Case {
        std::string from, to;
    };
    for (const Case& c : {Case{src, src}, Case{src, dir + "/hard"}, Case{src, dir + "/soft"},
                          Case{dir + "/hard", src}, Case{dir + "/sub", dir + "/out"},
                          Case{dir + "/missing", dir + "/out"}, Case{src, dir + "/nofolder/out"}}) {
        SCOPED_TRACE(c.from + " -> " + c.to);
        EXPECT_EQ(jx_posix_copy(c.from.c_str(), c.to.c_str()), 0);
        EXPECT_EQ(readAll(src), "precious");
    }
    EXPECT_FALSE(exists(dir + "/out"));
    EXPECT_EQ(jx_posix_copy(nullptr, src.c_str()), 0);
    EXPECT_EQ(jx_posix_copy(src.c_str(), nullptr), 0);
}


// A copy that fails part-way (a read error, a full disk) leaves the file it
// was to replace whole, and no partial copy beside it. Reading this process's
// own memory at address 0 fails with a real I/O error.
TEST_F(BridgeFiles, AFailedCopyLeavesTheOldDestinationWhole) {
    const std::string disk = dir + "/disk";
    ASSERT_EQ(mkdir(disk.c_str(), 0700), 0);
    jxtest::FullDisk full(disk);
    const std::string src = dir + "/src", dst = disk + "/dst";
    writeAll(src, std::string(200000, 's'));
    writeAll(dst, "old contents");
    ASSERT_EQ(chmod(dst.c_str(), 0640), 0);

    EXPECT_EQ(jx_posix_copy("/proc/self/mem", dst.c_str()), 0);
    EXPECT_EQ(readAll(dst), "old contents");
    EXPECT_EQ(namesIn(disk), (std::set<std::string>{"dst"}));

    ASSERT_TRUE(full.fill()) << (full.isTmpfs() ? "tmpfs" : "file-size limit");
    struct Case {
        std::string to;
        std::string after;  // "(none)": there is none
    } cases[] = {
        {dst, "old contents"},
        {disk + "/new", "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        EXPECT_EQ(jx_posix_copy(src.c_str(), c.to.c_str()), 0);
        EXPECT_EQ(exists(c.to) ? readAll(c.to) : "(none)", c.after);
        EXPECT_EQ(namesIn(disk), (std::set<std::string>{"dst"}));
    }
    struct stat st;
    ASSERT_EQ(stat(dst.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A copy that succeeds replaces the file as a whole: the permissions of the
// replaced file stay, a symbolic link stays a link to the file that now holds
// the copy, and nothing is left beside it.
TEST_F(BridgeFiles, ACopyOverAFileKeepsItsPermissionsAndLinks) {
    const std::string src = dir + "/src", dst = dir + "/dst", link = dir + "/link";
    writeAll(src, "new contents");
    writeAll(dst, "old");
    ASSERT_EQ(chmod(dst.c_str(), 0604), 0);
    ASSERT_EQ(symlink(dst.c_str(), link.c_str()), 0);
    EXPECT_EQ(jx_posix_copy(src.c_str(), link.c_str()), 1);
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readAll(dst), "new contents");
    ASSERT_EQ(stat(dst.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"src", "dst", "link"}));
}

}  // namespace

namespace {

// ---- what copy and move refuse or fall back to ---------------------------------------------------
// Copy reads only regular files: a named pipe (which would block the copy
// until a writer came), a device and a folder are refused at once.
TEST_F(BridgeFiles, CopyRefusesPipesDevicesAndFoldersAtOnce) {
    const std::string fifo = dir + "/fifo", sub = dir + "/sub", out = dir + "/out";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    struct Case {
        std::string from;
        int err;
    } cases[] = {{fifo, ENOTSUP}, {"/dev/null", ENOTSUP}, {sub, EISDIR}};
    alarm(60);  // a copy that blocks ends the run instead of hanging it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        errno = 0;
        EXPECT_EQ(jx_posix_copy(c.from.c_str(), out.c_str()), 0);
        EXPECT_EQ(errno, c.err);
        EXPECT_FALSE(exists(out));
    }
    alarm(0);
    // A folder as the destination is refused as well, whatever it holds.
    writeAll(dir + "/src", "data");
    errno = 0;
    EXPECT_EQ(jx_posix_copy((dir + "/src").c_str(), sub.c_str()), 0);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(namesIn(sub), std::set<std::string>{});
}

// Nor is a named pipe, a device node or a link to one ever replaced by the
// copy or a moved file: refused at once with the reason, the node left as it
// was. A device node needs root to be made.
TEST_F(BridgeFiles, CopyAndMoveRefusePipesAndDevicesAsTargetsAtOnce) {
    const std::string fifo = dir + "/fifo", dev = dir + "/null", toFifo = dir + "/to-fifo", src = dir + "/src";
    writeAll(src, "data");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink(fifo.c_str(), toFifo.c_str()), 0);
    const bool device = mknod(dev.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (!device) std::printf("no device node case: %s\n", std::strerror(errno));
    struct Case {
        std::string to;
        bool copy;
        mode_t kind;  // what to (not followed) stays
    } cases[] = {{fifo, true, S_IFIFO}, {fifo, false, S_IFIFO}, {toFifo, true, S_IFLNK},
                 {dev, true, S_IFCHR},  {dev, false, S_IFCHR}};
    alarm(60);  // a copy that blocks ends the run instead of hanging it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to + (c.copy ? " (copy)" : " (move)"));
        if (c.kind == S_IFCHR && !device) continue;
        errno = 0;
        EXPECT_EQ(c.copy ? jx_posix_copy(src.c_str(), c.to.c_str()) : jx_posix_rename(src.c_str(), c.to.c_str()), 0);
        EXPECT_EQ(errno, ENOTSUP);
        struct stat st;
        ASSERT_EQ(lstat(c.to.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.kind);
        EXPECT_EQ(readAll(src), "data");
    }
    alarm(0);
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    std::set<std::string> names = {"src", "fifo", "to-fifo"};
    if (device) names.insert("null");
    EXPECT_EQ(namesIn(dir), names);
}

// A move to another file system copies the file and removes the original.
TEST_F(BridgeFiles, MoveToAnotherFileSystemCopiesAndRemovesTheOriginal) {
    char tmpl[] = "/dev/shm/jx-move-XXXXXX";
    if (!mkdtemp(tmpl)) GTEST_SKIP() << "no /dev/shm";
    const std::string other = tmpl;
    struct stat a, b;
    ASSERT_EQ(stat(dir.c_str(), &a), 0);
    ASSERT_EQ(stat(other.c_str(), &b), 0);
    if (a.st_dev == b.st_dev) {
        rmdir(other.c_str());
        GTEST_SKIP() << "/dev/shm is on the same file system";
    }
    const std::string src = dir + "/note.txt", dst = other + "/note.txt";
    writeAll(src, "moved across");
    ASSERT_EQ(chmod(src.c_str(), 0640), 0);
    EXPECT_EQ(jx_posix_rename(src.c_str(), dst.c_str()), 1);
    EXPECT_FALSE(exists(src));
    EXPECT_EQ(readAll(dst), "moved across");
    struct stat st;
    ASSERT_EQ(stat(dst.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // A folder does not move across: refused, and left where it was.
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
    errno = 0;
    EXPECT_EQ(jx_posix_rename((dir + "/sub").c_str(), (other + "/sub").c_str()), 0);
    EXPECT_EQ(errno, EXDEV);
    EXPECT_TRUE(exists(dir + "/sub"));
    std::system(("rm -rf '" + other + "'").c_str());
}

// Runs f as an ordinary user (nobody) in a child process: its answer.
int asNobody(const std::function<int()>& f) {
    const pid_t kid = fork();
    if (kid == 0) {
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
        _exit(f());
    }
    int status = 0;
    if (kid < 0 || waitpid(kid, &status, 0) != kid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Where the folder is not writable but the file is, the copy is written into
// the file in place (as cp does) instead of failing; where a new file is made,
// it keeps the replaced file's owner when this process may give it.
TEST_F(BridgeFiles, CopyWritesInPlaceWhereNoFileCanBeMadeAndKeepsTheOwner) {
    const std::string locked = dir + "/locked";
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
    const std::string src = dir + "/src", dst = locked + "/dst";
    writeAll(src, "new contents");
    writeAll(dst, "old");
    ASSERT_EQ(chmod(src.c_str(), 0644), 0);
    ASSERT_EQ(chmod(dst.c_str(), 0666), 0);  // anyone may write the file, not the folder
    const int answer = asNobody([&] {
        if (access(locked.c_str(), W_OK) == 0) return 98;  // the folder must refuse new files
        return jx_posix_copy(src.c_str(), dst.c_str());
    });
    ASSERT_NE(answer, 99) << "could not become an ordinary user";
    ASSERT_NE(answer, 98);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(readAll(dst), "new contents");
    EXPECT_EQ(namesIn(locked), (std::set<std::string>{"dst"}));

    if (getuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
    const std::string theirs = dir + "/theirs";
    writeAll(theirs, "old");
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    EXPECT_EQ(jx_posix_copy(src.c_str(), theirs.c_str()), 1);
    struct stat st;
    ASSERT_EQ(stat(theirs.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(readAll(theirs), "new contents");
}

}  // namespace
