// JXGtkDriver's services through the real bridge under Xvfb: settings behind
// JXKeyValueStore, clocks, files, sound without a server, and OpenGL views
// bound to real GTK GL areas.
//
// Sections: fixture · settings · time · files and sound · OpenGL peers ·
// OpenGL operations.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "drivers/gtk/JXGtkDriver.h"
#include "support/FileEdgeCases.h"
#include "support/FileRenameContract.h"
#include "support/FullDisk.h"
#include "support/ListingEdgeCases.h"
#include "support/RewrittenFileContract.h"
#include "support/SettingsContract.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXGLView.h"
#include "toolkit/panels/JXKeyValueStore.h"

namespace {

// ---- settings before the application, in processes of their own ----------------------------
// This program started again with JX_EARLY_SETTINGS set plays the part of an
// application's main before (and after) it makes its JXApplication, then
// ends before GoogleTest starts. Its exit status is 0 when each step saw
// what it should, else the bits of the steps that did not.
int earlySettingsRole() {
    const char* role = std::getenv("JX_EARLY_SETTINGS");
    if (!role) return 0;
    int failed = 0;
    Ref<JXKeyValueStore> s = JXKeyValueStore::forDomain("Early");
    if (!std::strcmp(role, "write")) {
        if (!s->setString("colour", "blue")) failed |= 1;
    } else if (!std::strcmp(role, "refused")) {
        if (s->setString("colour", "blue")) failed |= 1;  // it cannot reach the disk
    } else if (!std::strcmp(role, "read")) {
        Ref<String> before = s->stringFor("colour");
        if (!before || std::strcmp(before->cString(), "blue")) failed |= 1;
        Ref<JXApplication> app = make<JXApplication>();
        s->invalidate();
        Ref<String> after = s->stringFor("colour");
        if (!after || std::strcmp(after->cString(), "blue")) failed |= 2;
        if (!s->setString("colour", "green")) failed |= 4;  // through the application's driver
    } else {
        failed = 64;
    }
    std::fflush(nullptr);
    std::_Exit(failed);
}
const int gEarlySettingsRole = earlySettingsRole();

// Runs this program in the given role with the settings in folder; its exit
// status, or -1 when it did not end by itself within a minute.
int runEarlySettings(const char* role, const std::string& folder) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return -1;
    self[n] = 0;
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("JX_EARLY_SETTINGS", role, 1);
        setenv("JX_GTK_SETTINGS_DIR", folder.c_str(), 1);
        execl(self, self, "--gtest_list_tests", static_cast<char*>(nullptr));
        _exit(127);
    }
    return jxWaitChild(pid, std::chrono::seconds(60));
}

// ---- fixture ------------------------------------------------------------------------------
class GtkServices : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/jx-gtksvc-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        setenv("JX_GTK_SETTINGS_DIR", (dir + "/settings").c_str(), 1);
        d = make<JXGtkDriver>();
        ASSERT_TRUE(d->boot(&screenW, &screenH)) << "no display";
    }
    void TearDown() override {
        gDriver = nullptr;
        unsetenv("JX_GTK_SETTINGS_DIR");
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::string dir;
    Ref<JXGtkDriver> d;
    int32_t screenW = 0, screenH = 0;
};

// ---- settings ------------------------------------------------------------------------------
TEST_F(GtkServices, KeyValueStoreValuesSurviveANewStoreOnTheSameFolder) {
    gDriver = Ref<JXViewDriver>(d.get());
    {
        Ref<JXKeyValueStore> first = make<JXKeyValueStore>();
        ASSERT_TRUE(first->setString("title", "Hello = world [1]"));
        ASSERT_TRUE(first->setInt("count", -42));
        ASSERT_TRUE(first->setBool("shown", true));
        ASSERT_TRUE(first->setString("gone", "x"));
        ASSERT_TRUE(first->removeKey("gone"));
    }
    Ref<JXKeyValueStore> second = make<JXKeyValueStore>();
    Ref<String> title = second->stringFor("title");
    ASSERT_TRUE(title);
    EXPECT_STREQ(title->cString(), "Hello = world [1]");
    EXPECT_EQ(second->intFor("count"), -42);
    EXPECT_TRUE(second->boolFor("shown"));
    EXPECT_FALSE(second->hasKey("gone"));
}

TEST_F(GtkServices, SettingOperationsAnswerTheBridgesResult) {
    char out[8] = "keep";
    EXPECT_FALSE(d->settingGet("app", "k", out, sizeof out));
    EXPECT_STREQ(out, "");  // a missing key reads as the empty text
    EXPECT_TRUE(d->settingSet("app", "k", "value"));
    EXPECT_TRUE(d->settingGet("app", "k", out, 4));
    EXPECT_STREQ(out, "val");
    EXPECT_FALSE(d->settingSet("../escape", "k", "v"));
    EXPECT_FALSE(d->settingSet("app", "a=b", "v"));
    EXPECT_TRUE(d->settingRemove("app", "k"));
    EXPECT_TRUE(d->settingRemove("app", "k"));  // gone already: nothing stays
    EXPECT_FALSE(d->settingRemove("app", "a=b"));
}

// An application that loads its preferences before making its application
// object: one process writes and ends, the next reads the value before and
// after making it; a value that cannot reach the disk is answered false.
TEST_F(GtkServices, SettingsBeforeTheApplicationReachTheDisk) {
    const std::string folder = dir + "/early";
    ASSERT_EQ(runEarlySettings("write", folder), 0) << "the setter answered false";
    std::ifstream file(folder + "/Early.conf");
    const std::string kept((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(kept.find("colour=blue"), std::string::npos) << kept;
    EXPECT_EQ(runEarlySettings("read", folder), 0) << "1: not read before the application, 2: not after, "
                                                      "4: not written after";

    // A settings folder below a plain file cannot be made, even by root.
    std::ofstream(dir + "/plain") << "x";
    EXPECT_EQ(runEarlySettings("refused", dir + "/plain/settings"), 0) << "the setter answered true";
}

TEST_F(GtkServices, RenameKeepsTheDriverContract) { jxCheckFileRenameContract(d.get(), dir); }

// A file or folder moved or copied onto another name of itself, through a
// second mount of its folder too, stays as it was.
TEST_F(GtkServices, AMoveOrCopyOntoItselfUnderAnotherNameChangesNothing) {
    jxCheckSameFileUnderTwoNames(d.get(), dir);
}

// The file panel's Move between disks: a failure leaves both files, and a
// link at the target is replaced, not written through.
TEST_F(GtkServices, MoveAcrossDisksKeepsTheDriverContract) {
    const std::filesystem::path other = jxOtherDiskFolder(dir);
    if (other.empty()) GTEST_SKIP() << "no second file system: /dev/shm is missing or on the same disk as " << dir;
    chmod(dir.c_str(), 0755);  // the source folder is read by another user
    jxCheckFileMoveAcrossDisks(d.get(), dir, other, &jxCallUnableToWrite, true);
    std::filesystem::remove_all(other);
}

// The file panel's Copy after "Replace it?": a disk with no room or no free
// inode left, or a folder the user may not write, never leaves the file cut.
TEST_F(GtkServices, CopyOntoAFileOnAFullDiskLeavesItWholeOrReplaced) {
    jxCheckFileCopyOntoAFileOnASmallDisk(d.get(), dir);
}

// A Move between disks that cannot end leaves the original as it was, owner
// and times included.
TEST_F(GtkServices, FailedMoveAcrossDisksKeepsTheOriginalsOwnerAndTimes) {
    const std::filesystem::path other = jxOtherDiskFolder(dir);
    if (other.empty()) GTEST_SKIP() << "no second file system: /dev/shm is missing or on the same disk as " << dir;
    chmod(dir.c_str(), 0755);  // the source folder is read by another user
    jxCheckFailedMoveAcrossDisksKeepsTheOriginal(d.get(), dir, other);
    std::filesystem::remove_all(other);
}

// A Move between disks whose original is on a full disk and whose last step
// fails (a mount point, a sticky folder) leaves the original under its name.
TEST_F(GtkServices, FailedMoveFromAFullDiskKeepsTheOriginalUnderItsName) {
    jxCheckFailedMoveFromAFullDiskKeepsTheOriginal(d.get(), dir);
}

// Copy and Move never put a plain file in place of a named pipe, a device
// node or a socket, and a link at the target stays as each promises.
TEST_F(GtkServices, CopyAndMoveOntoWhatIsNoRegularFile) {
    const std::filesystem::path other = jxOtherDiskFolder(dir);
    jxCheckCopyAndMoveOntoWhatIsNoRegularFile(d.get(), dir, other);
    if (!other.empty()) std::filesystem::remove_all(other);
}

// A file that reports more bytes than it holds (sysfs) is copied whole.
TEST_F(GtkServices, CopyOfAFileWhoseSizeIsNotWhatItReads) { jxCheckCopyOfFilesWhoseSizeIsNotWhatTheyRead(d.get(), dir); }

// Names users write reach the key files and come back; names that would
// leave the settings folder or be misread in a key file are refused there,
// with nothing written anywhere and no other key changed.
TEST_F(GtkServices, SettingsNamesRoundTripOrAreRefusedWithNothingWritten) {
    gDriver = Ref<JXViewDriver>(d.get());
    const std::string folder = dir + "/settings";
    Ref<JXKeyValueStore> shared = make<JXKeyValueStore>();
    ASSERT_TRUE(shared->setString("other", "untouched"));
    const std::string sharedFile = folder + "/.conf";
    auto slurp = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    auto listing = [](const std::string& path) {
        std::vector<std::string> names;
        if (DIR* dd = opendir(path.c_str())) {
            while (dirent* e = readdir(dd)) names.push_back(e->d_name);
            closedir(dd);
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    struct Case {
        const char* name;
        bool ok;
    } keys[] = {
        {"My App", true}, {"caf\xc3\xa9", true}, {"Window Size", true},
        {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", true},  // 日本語
        {"a\nb", false},  {"k=v", false},            {"[grp]", false},      {"bad\xff\xfe", false},
    };
    for (const Case& c : keys) {
        SCOPED_TRACE(c.name);
        const std::string before = slurp(sharedFile);
        EXPECT_EQ(shared->setString(c.name, "value of the key"), c.ok);
        Ref<JXKeyValueStore> fresh = make<JXKeyValueStore>();  // nothing cached
        Ref<String> back = fresh->stringFor(c.name);
        if (c.ok) {
            ASSERT_TRUE(back);
            EXPECT_STREQ(back->cString(), "value of the key");
        } else {
            EXPECT_FALSE(back);
            EXPECT_EQ(slurp(sharedFile), before);
        }
        Ref<String> other = fresh->stringFor("other");
        ASSERT_TRUE(other);
        EXPECT_STREQ(other->cString(), "untouched");
    }
    Case domains[] = {
        {"My App", true}, {"caf\xc3\xa9", true}, {"Window Size", true},
        {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", true},
        {"../x", false},  {"a/b", false},            {".hidden", false},    {"a\nb", false},
        {"bad\xff\xfe", false},
    };
    for (const Case& c : domains) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> outside = listing(dir), inside = listing(folder);
        Ref<JXKeyValueStore> dom = JXKeyValueStore::forDomain(c.name);
        ASSERT_TRUE(dom);
        EXPECT_EQ(dom->setString("Window Size", "640x480"), c.ok);
        dom->invalidate();  // read from the file again
        Ref<String> back = dom->stringFor("Window Size");
        EXPECT_EQ(listing(dir), outside);
        if (c.ok) {
            ASSERT_TRUE(back);
            EXPECT_STREQ(back->cString(), "640x480");
            struct stat st;
            EXPECT_EQ(stat((folder + "/" + c.name + ".conf").c_str(), &st), 0);
        } else {
            EXPECT_FALSE(back);
            EXPECT_EQ(listing(folder), inside);
        }
    }
    EXPECT_EQ(access((dir + "/x.conf").c_str(), F_OK), -1);
}

// A value that never reaches the disk (the disk is full, or the key file
// cannot hold it) is reported as a failure; the file and what this run reads
// stay the old value, which the next run reads too.
TEST_F(GtkServices, SettingsThatNeverReachTheDiskAreReportedAndLeaveTheFile) {
    gDriver = Ref<JXViewDriver>(d.get());
    const std::string folder = dir + "/settings";
    const std::string file = folder + "/Full.App.conf";
    auto slurp = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    jxtest::FullDisk disk(folder);
    Ref<JXKeyValueStore> s = JXKeyValueStore::forDomain("Full.App");
    ASSERT_TRUE(s->setString("size", "old"));
    const std::string before = slurp(file);
    ASSERT_NE(before.find("old"), std::string::npos);

    EXPECT_FALSE(s->setString("size", "bad\xff\xfe utf-8"));
    EXPECT_STREQ(s->stringFor("size")->cString(), "old");

    ASSERT_TRUE(disk.fill()) << (disk.isTmpfs() ? "tmpfs" : "file-size limit");
    const std::string big(20000, 'n');
    EXPECT_FALSE(s->setString("size", big.c_str()));
    EXPECT_FALSE(s->setInt("count", 12));
    EXPECT_FALSE(s->setBool("shown", true));
    EXPECT_STREQ(s->stringFor("size")->cString(), "old");
    EXPECT_FALSE(s->hasKey("count"));
    EXPECT_EQ(slurp(file), before);
    s->invalidate();
    EXPECT_STREQ(s->stringFor("size")->cString(), "old");
}

// A write killed part-way leaves its temporary behind, under a name of the
// toolkit's own (".jxsettings-<pid>-<n>"). The next write in that folder
// removes those whose writer is gone (its process ended) or that are older
// than any write takes; one another live writer may still be writing stays.
// Files of the user's beside the settings file are never removed, however
// old and whatever they look like, also in the folder a settings file that
// is a link points into (a dotfiles folder).
TEST_F(GtkServices, OnlyTemporariesOfGoneWritersGoAtTheNextWrite) {
    gDriver = Ref<JXViewDriver>(d.get());
    const std::string folder = dir + "/settings", dotfiles = dir + "/dotfiles";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dotfiles.c_str(), 0700), 0);
    std::ofstream(dotfiles + "/app.conf") << "[settings]\nkept=1\n";
    ASSERT_EQ(symlink((dotfiles + "/app.conf").c_str(), (folder + "/Linked.App.conf").c_str()), 0);
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string dead = std::to_string(gone), live = std::to_string(getppid());
    enum class In { Settings, Dotfiles };
    struct Case {
        In in;
        std::string name;
        bool old;  // written an hour ago
        bool removed;
    } cases[] = {
        {In::Settings, ".jxsettings-" + dead + "-0", false, true},
        {In::Settings, ".jxsettings-" + live + "-4", false, false},
        {In::Settings, ".jxsettings-" + live + "-5", true, true},
        {In::Dotfiles, ".jxsettings-" + dead + "-1", false, true},
        // The user's own files, which only look like temporaries.
        {In::Settings, "Temp.App.conf.backup", true, false},
        {In::Settings, "Temp.App.conf.orig01", true, false},
        {In::Settings, "Temp.App.conf.bak", true, false},
        {In::Settings, "Temp.App.conf.backup2", true, false},
        {In::Settings, "Temp.App.conf.Ab3xQ9", true, false},
        {In::Settings, "Temp.App.conf.Zz9yY8", false, false},
        {In::Settings, "Temp.App.conf.keep", true, false},
        {In::Settings, "Temp.App.conf.tmp-" + dead + "-0", true, false},
        {In::Settings, "Temp.App.conf.tmp-2024-01", true, false},
        {In::Settings, ".jxsettings-notes", true, false},
        {In::Settings, ".jxsettings-" + dead + "-0.txt", true, false},
        {In::Settings, "Other.conf.Ab3xQ9", true, false},
        {In::Dotfiles, "app.conf.2024q1", true, false},
        {In::Dotfiles, "app.conf.backup", true, false},
        {In::Dotfiles, "app.conf.orig01", true, false},
    };
    for (const Case& c : cases) {
        const std::string path = (c.in == In::Settings ? folder : dotfiles) + "/" + c.name;
        std::ofstream(path) << "half-written";
        if (c.old) {
            struct timeval then[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
            ASSERT_EQ(utimes(path.c_str(), then), 0);
        }
    }
    ASSERT_TRUE(JXKeyValueStore::forDomain("Temp.App")->setString("k", "v"));
    ASSERT_TRUE(JXKeyValueStore::forDomain("Linked.App")->setString("k", "v"));
    for (const Case& c : cases) {
        const std::string path = (c.in == In::Settings ? folder : dotfiles) + "/" + c.name;
        EXPECT_EQ(access(path.c_str(), F_OK) != 0, c.removed) << path;
    }
    struct stat st;
    ASSERT_EQ(lstat((folder + "/Linked.App.conf").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    std::ifstream in(dotfiles + "/app.conf");
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("kept=1"), std::string::npos) << saved;
    EXPECT_NE(saved.find("k=v"), std::string::npos) << saved;
}

// "Forget my password" on a full disk: the key stays, and removeKey says so.
TEST_F(GtkServices, RemoveKeyOnAFullDiskAnswersFalseAndTheKeyStays) {
    gDriver = Ref<JXViewDriver>(d.get());
    const std::string folder = dir + "/settings";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    jxtest::FullDisk disk(folder);
    Ref<JXKeyValueStore> s = JXKeyValueStore::forDomain("Secret.App");
    ASSERT_TRUE(s->setString("password", "hunter2"));
    ASSERT_TRUE(s->removeKey("never-stored"));  // nothing to remove: nothing stays
    ASSERT_TRUE(disk.fill()) << (disk.isTmpfs() ? "tmpfs" : "file-size limit");
    EXPECT_FALSE(s->removeKey("password"));
    EXPECT_STREQ(s->stringFor("password")->cString(), "hunter2");
    s->invalidate();
    EXPECT_STREQ(s->stringFor("password")->cString(), "hunter2");  // what the next run reads
}

// ---- the settings every build keeps ----------------------------------------------------------
// One key file per domain in the settings folder, group "settings"; a file
// saved by hand is written in place, as an editor saves it.
jxtest::SettingsPlace gtkSettingsPlace(JXViewDriver* d, const std::string& folder) {
    jxtest::SettingsPlace place{d, jxtest::settingsOnGtk};
    place.handText = [](const std::vector<jxtest::SettingsSection>& sections, const jxtest::SettingsForm& form,
                        const char* domain) {
        std::string text;
        for (const jxtest::SettingsSection& s : sections) {
            if (std::strcmp(s.domain, domain) != 0) continue;
            text = form.bom + "[settings]" + form.eol;
            for (const std::string& line : s.lines) text += line + form.eol;
        }
        return text;
    };
    place.saveByHand = [folder, text = place.handText](const std::vector<jxtest::SettingsSection>& sections,
                                                       const jxtest::SettingsForm& form) {
        mkdir(folder.c_str(), 0700);
        for (const jxtest::SettingsSection& s : sections)
            std::ofstream(folder + "/" + s.domain + ".conf", std::ios::binary | std::ios::trunc)
                << text(sections, form, s.domain);
    };
    place.fileOf = [folder](const char* domain) {
        std::ifstream in(folder + "/" + domain + ".conf", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    return place;
}

TEST_F(GtkServices, SettingsKeepEveryNameTheStoreTakesAndNoOther) {
    jxtest::jxCheckSettingsNames(gtkSettingsPlace(d.get(), dir + "/settings"));
}

TEST_F(GtkServices, SettingsValuesComeBackWholeInANewRun) {
    jxtest::jxCheckSettingsValues(gtkSettingsPlace(d.get(), dir + "/settings"));
}

TEST_F(GtkServices, SettingsNamesThatDifferOnlyInCaseKeepTheirOwnValues) {
    jxtest::jxCheckSettingsCaseTwins(gtkSettingsPlace(d.get(), dir + "/settings"));
}

// A key file saved with a byte-order mark used to read as damaged: every key
// its default, every write refused.
TEST_F(GtkServices, SettingsFilesSavedByHandReadAsWrittenAndTakeWrites) {
    jxtest::jxCheckSettingsFilesSavedByHand(gtkSettingsPlace(d.get(), dir + "/settings"));
}

// A settings file a write replaces stays the user's: owner, group and mode
// (the program run as root for the user's home), hard links, extended
// attributes; one the user made read-only is left as it is.
class GtkSettingsRewrite : public GtkServices, public ::testing::WithParamInterface<jxtest::RewriteRow> {};

TEST_P(GtkSettingsRewrite, TheSettingsFileStaysTheUsers) {
    gDriver = Ref<JXViewDriver>(d.get());
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);  // a writer run as another user reaches the settings
    ASSERT_EQ(mkdir((dir + "/settings").c_str(), 0700), 0);
    jxtest::RewrittenFileWriter w = jxtest::settingsRewriter(
        dir + "/settings/Rewritten.conf", "# the user's own settings\n[settings]\nkept=old value\n", "Rewritten.conf.lock");
    // The row of a full disk keeps the settings on a small disk of its own.
    std::unique_ptr<JXSmallDisk> disk;
    if (GetParam() == jxtest::RewriteRow::HardLinkOnAFullDiskKeepsTheOldBytes) {
        disk = std::make_unique<JXSmallDisk>(dir + "/settings", "size=2m,mode=0700");
        if (disk->mounted()) w.notOnASmallDisk = "";
    }
    jxtest::jxCheckRewrittenFile(w, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, GtkSettingsRewrite, ::testing::ValuesIn(jxtest::kRewriteRows), jxtest::rewriteRowName);

class GtkSettingsDomains : public GtkServices, public ::testing::WithParamInterface<jxtest::SettingsDomainRow> {};
TEST_P(GtkSettingsDomains, KeepToTheirOwnKeys) {
    jxtest::jxCheckSettingsDomainKeepsToItsOwnKeys(gtkSettingsPlace(d.get(), dir + "/settings"), GetParam());
}
INSTANTIATE_TEST_SUITE_P(Rows, GtkSettingsDomains, ::testing::ValuesIn(jxtest::settingsDomainRows()),
                         jxtest::settingsDomainRowName);

// A file with a byte-order mark and CRLF lines used to come back with LF
// lines and a blank line after its top comment.
class GtkSettingsForms : public GtkServices, public ::testing::WithParamInterface<jxtest::SettingsFormRow> {};
TEST_P(GtkSettingsForms, AWriteKeepsTheFilesForm) {
    jxtest::jxCheckSettingsFileKeepsItsForm(gtkSettingsPlace(d.get(), dir + "/settings"), GetParam());
}
INSTANTIATE_TEST_SUITE_P(Rows, GtkSettingsForms, ::testing::ValuesIn(jxtest::settingsFormRows()),
                         jxtest::settingsFormRowName);

// ---- time -------------------------------------------------------------------------------------
TEST_F(GtkServices, MicrosecondsAreTheMillisecondClockTimesAThousandWrapping) {
    // Taken between two readings of the millisecond clock, the microsecond
    // value is one of the products of the readings in between.
    const int32_t before = d->nowMs();
    const int32_t us = d->nowUs();
    const int32_t after = d->nowMs();
    EXPECT_GE(before, 0);
    bool matched = false;
    for (int64_t m = before; m <= after && !matched; ++m)
        matched = us == static_cast<int32_t>(static_cast<uint32_t>(m) * 1000u);
    EXPECT_TRUE(matched) << us << " from " << before << ".." << after;
    int32_t utc[7] = {};
    d->nowUTC(utc);
    EXPECT_GE(utc[0], 2024);
    EXPECT_LT(utc[6], 1000000);
}

TEST_F(GtkServices, LocalOffsetFollowsTheZone) {
    setenv("TZ", "Asia/Kolkata", 1);
    tzset();
    EXPECT_EQ(d->localOffsetMinutes(), 330);
    setenv("TZ", "America/Sao_Paulo", 1);
    tzset();
    EXPECT_EQ(d->localOffsetMinutes(), -180);
    unsetenv("TZ");
}

// ---- files and sound -------------------------------------------------------------------------------
TEST_F(GtkServices, FileOperationsReachTheFiles) {
    const std::string a = dir + "/a.txt", b = dir + "/b.txt", c = dir + "/c.txt";
    std::ofstream(a) << "12345";
    EXPECT_EQ(d->fileCopy(a.c_str(), b.c_str()), 1);
    EXPECT_EQ(d->fileCopy(a.c_str(), a.c_str()), 0);
    EXPECT_EQ(d->fileRename(b.c_str(), c.c_str()), 1);
    char out[128];
    EXPECT_EQ(d->listDir(dir.c_str(), out, sizeof out), 2);  // a.txt and c.txt
    EXPECT_NE(std::strstr(out, "f\t5\tc.txt\n"), nullptr) << out;
    EXPECT_EQ(d->fileDelete(c.c_str()), 1);
    EXPECT_EQ(d->fileDelete(c.c_str()), 0);
    EXPECT_EQ(d->listDir(nullptr, out, sizeof out), -1);
}

// A name the listing's lines cannot carry is left out; an entry deep in a
// tree, past PATH_MAX, keeps its kind and size.
TEST_F(GtkServices, ListingLeavesOutOddNamesAndKnowsEntriesPastPathMax) {
    jxCheckListingOfOddNamesAndLongPaths(d.get(), dir);
}

TEST_F(GtkServices, SoundWithoutAServerIsFalse) {
    setenv("PULSE_SERVER", ("unix:" + dir + "/no-socket").c_str(), 1);
    std::vector<int16_t> pcm(441, 100);
    EXPECT_FALSE(d->audioPlay(pcm.data(), static_cast<int32_t>(pcm.size()), 44100));
    EXPECT_FALSE(d->audioPlay(pcm.data(), 0, 44100));
    EXPECT_FALSE(d->audioPlay(nullptr, 10, 44100));
}

// ---- OpenGL peers ------------------------------------------------------------------------------------
class GtkGL : public GtkServices {
protected:
    // A window with a store of `n` GL views under one root, realised.
    void openWithViews(int32_t n, int32_t w = 80, int32_t h = 60) {
        win = d->windowCreate(0, 0, 400, 300);
        ASSERT_GT(win, 0);
        d->windowOpen(win, 0, 0, 400, 300);
        store = d->structNew();
        root = d->structAppend(store, JXKindBox, 0, 0, 400, 300);
        for (int32_t k = 0; k < n; ++k) {
            Ref<JXGLView> v = make<JXGLView>();
            const int32_t node = d->structAppend(store, JXKindGLView, 10 + (k % 4) * 90, 10 + (k / 4) * 70, w, h);
            d->structAddChild(store, root, node);
            d->structSetPeer(store, node, v.get());
            views.push_back(v);
            nodes.push_back(node);
        }
    }
    void realize() {
        for (size_t k = 0; k < nodes.size(); ++k) {
            int32_t ax = 0, ay = 0, aw = 0, ah = 0;
            d->structAbsFrame(JXNodeStoreDriver::storeOf(store), nodes[k], &ax, &ay, &aw, &ah);
            EXPECT_TRUE(d->realizeGL(JXNodeStoreDriver::storeOf(store), win, nodes[k], ax, ay, aw, ah));
        }
    }
    void TearDown() override {
        if (store) d->structFree(store);
        GtkServices::TearDown();
    }
    int32_t win = 0, root = -1;
    void* store = nullptr;
    std::vector<Ref<JXGLView>> views;
    std::vector<int32_t> nodes;
};

TEST_F(GtkGL, ContextOnlyAfterRealizeWithTokensInBindingOrder) {
    openWithViews(2);
    EXPECT_EQ(d->makeGLContext(views[0].get()), nullptr);
    int32_t w = -7, h = -7;
    EXPECT_EQ(d->glDrawableSize(views[0].get(), &w, &h), 0);
    EXPECT_EQ(w, -7);
    realize();
    EXPECT_EQ(d->makeGLContext(views[0].get()), reinterpret_cast<void*>(1));
    EXPECT_EQ(d->makeGLContext(views[1].get()), reinterpret_cast<void*>(2));
    EXPECT_EQ(d->glSlot(views[1].get()), 1);
    EXPECT_EQ(d->glDrawableSize(views[1].get(), &w, &h), 1);
    EXPECT_EQ(w, 80);
    EXPECT_EQ(h, 60);
}

TEST_F(GtkGL, AViewKeepsItsFirstPair) {
    openWithViews(1);
    realize();
    d->glBindPeer(views[0].get(), win + 1, 999);
    d->glBindPeer(nullptr, win, 5);
    EXPECT_EQ(d->gGtkGlCount, 1);
    EXPECT_EQ(d->gGtkGlHandle[0], win);
    EXPECT_EQ(d->gGtkGlNode[0], nodes[0]);
}

TEST_F(GtkGL, TheSeventeenthViewIsNeverBound) {
    openWithViews(17, 40, 30);
    realize();
    EXPECT_EQ(d->gGtkGlCount, 16);
    EXPECT_NE(d->makeGLContext(views[15].get()), nullptr);
    EXPECT_EQ(d->makeGLContext(views[16].get()), nullptr);
    int32_t w = 0, h = 0;
    uint32_t px = 0;
    EXPECT_EQ(d->glDrawableSize(views[16].get(), &w, &h), 0);
    EXPECT_EQ(d->glReadFrame(views[16].get(), &px, 1, 1), 0);
}

// A view under a hidden parent is realised hidden: no context until a later
// pass shows it.
TEST_F(GtkGL, ViewUnderAHiddenParentGetsAContextOnceShown) {
    openWithViews(1);
    d->structSetHidden(store, root, 1);
    realize();
    EXPECT_EQ(d->makeGLContext(views[0].get()), nullptr);
    d->structSetHidden(store, root, 0);
    realize();
    EXPECT_EQ(d->makeGLContext(views[0].get()), reinterpret_cast<void*>(1));
}

// ---- OpenGL operations ----------------------------------------------------------------------------------
TEST_F(GtkGL, RedClearReadsBackAsOpaqueRed) {
    typedef void (*ClearColorFn)(float, float, float, float);
    typedef void (*ClearFn)(unsigned);
    EXPECT_EQ(d->glKind(), JX_GL_GL33);
    EXPECT_TRUE(d->compositesWithGL());
    openWithViews(1);
    realize();
    ASSERT_NE(d->makeGLContext(views[0].get()), nullptr);
    d->resizeGL(views[0].get(), 5000, 1);  // the viewport follows the drawable anyway
    auto clearColor = reinterpret_cast<ClearColorFn>(d->glProc("glClearColor"));
    auto clearFn = reinterpret_cast<ClearFn>(d->glProc("glClear"));
    ASSERT_TRUE(clearColor && clearFn);
    clearColor(1.0f, 0.0f, 0.0f, 1.0f);
    clearFn(0x4000);
    d->presentGL(views[0].get());
    int32_t w = 0, h = 0;
    ASSERT_EQ(d->glDrawableSize(views[0].get(), &w, &h), 1);
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    EXPECT_EQ(d->glReadFrame(views[0].get(), px.data(), w - 1, h), 0);
    ASSERT_EQ(d->glReadFrame(views[0].get(), px.data(), w, h), 1);
    EXPECT_EQ(px[0], 0xFFFF0000u);
    // The view's own snapshot goes the same way.
    gDriver = Ref<JXViewDriver>(d.get());
    Ref<JXImage> shot = views[0]->snapshot();
    EXPECT_TRUE(shot);
}

TEST_F(GtkGL, AfterTheWindowClosesEveryGLCallFails) {
    openWithViews(1);
    realize();
    ASSERT_NE(d->makeGLContext(views[0].get()), nullptr);
    d->windowDestroy(win);
    int32_t w = -7, h = -7;
    uint32_t px[80 * 60];
    EXPECT_EQ(d->makeGLContext(views[0].get()), nullptr);
    EXPECT_EQ(d->glDrawableSize(views[0].get(), &w, &h), 0);
    EXPECT_EQ(w, -7);
    EXPECT_EQ(d->glReadFrame(views[0].get(), px, 80, 60), 0);
    d->presentGL(views[0].get());
    d->resizeGL(views[0].get(), 80, 60);
    d->destroyGLContext(views[0].get());
}

}  // namespace
