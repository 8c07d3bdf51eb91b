// The toolkit's file panel and the open panel, on a scripted driver: listings
// come from scripted text, file operations are recorded instead of run, and
// the modal loop is fed scripted events and steps. The GTK tests run the same
// panel on real files.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <filesystem>

#include "support/JXTestDriver.h"
#include "support/ScriptedPanel.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/panels/JXFilePanel.h"
#include "toolkit/panels/JXOpenPanel.h"
#include "toolkit/panels/JXSavePanel.h"
#include "toolkit/text/JXTextField.h"

using jxtest::DocumentMenus;

namespace {

// ---- the scripted driver -------------------------------------------------------------------------
struct PanelDriver : JXTestDriver {
    PanelDriver() : JXTestDriver(JXTestMode::Win32) {}

    // Listing text per directory; a directory without one fails to list.
    std::map<std::string, std::string> listings;
    // Writes the listing's bytes up to the buffer's end, cutting the last line
    // (else whole lines only, as the real drivers do).
    bool cutsLines = false;
    std::vector<std::string> listed;  // directories asked for
    std::vector<int32_t> listCaps;
    // File operations: "rename src dst", "copy src dst", "delete path".
    std::vector<std::string> ops;
    bool nativeOpen = false;
    std::vector<std::string> openStartDirs;
    // Run one by one whenever the loop asks for input and none is queued.
    std::deque<std::function<void()>> steps;
    int32_t lastWindow = 0;

    int32_t listDir(const char* path, char* out, int32_t cap) override {
        listed.push_back(path ? path : "");
        listCaps.push_back(cap);
        auto it = listings.find(path ? path : "");
        if (it == listings.end()) return realFolders ? JXTestDriver::listDir(path, out, cap) : -1;
        const std::string& text = it->second;
        size_t n = 0;
        if (cutsLines) {
            n = std::min(text.size(), size_t(cap - 1));
        } else {
            // Whole lines that fit, as the real drivers write them.
            for (size_t p = 0; p < text.size();) {
                size_t e = text.find('\n', p);
                e = e == std::string::npos ? text.size() : e + 1;
                if (e + 1 > size_t(cap)) break;
                n = e;
                p = e;
            }
        }
        std::memcpy(out, text.data(), n);
        out[n] = 0;
        return 1;
    }
    // A folder without a scripted listing is listed from the disk.
    bool realFolders = false;
    // Runs once, while the next alert waits for its answer.
    std::function<void()> duringAlert;
    int32_t alertRun(int32_t icon, const char* lines, const char* buttons, int32_t defaultBtn) override {
        if (auto f = std::move(duringAlert)) {
            duringAlert = nullptr;
            f();
        }
        return JXTestDriver::alertRun(icon, lines, buttons, defaultBtn);
    }
    // Non-zero: every file operation fails, with this errno when positive.
    int failWith = 0;
    int32_t answerOp() {
        if (!failWith) return 1;
        if (failWith > 0) errno = failWith;
        return 0;
    }
    int32_t fileRename(const char* s, const char* d) override {
        ops.push_back(std::string("rename ") + s + " " + d);
        return answerOp();
    }
    int32_t fileCopy(const char* s, const char* d) override {
        ops.push_back(std::string("copy ") + s + " " + d);
        return answerOp();
    }
    int32_t fileDelete(const char* p) override {
        ops.push_back(std::string("delete ") + p);
        return answerOp();
    }
    bool hasNativeFileOpen() override { return nativeOpen; }
    bool nativeSave = false;
    std::vector<std::string> saveCalls;  // "startDir|defaultName"
    bool hasNativeFileSave() override { return nativeSave; }
    int32_t fileSave(const char* prompt, const char* startDir, const char* name, char* out, int32_t cap) override {
        saveCalls.push_back(std::string(startDir ? startDir : "") + "|" + (name ? name : ""));
        return JXTestDriver::fileSave(prompt, startDir, name, out, cap);
    }
    int32_t fileOpen(const char* prompt, const char* startDir, char* out, int32_t cap) override {
        openStartDirs.push_back(startDir ? startDir : "");
        return JXTestDriver::fileOpen(prompt, startDir, out, cap);
    }
    int32_t windowCreate(int32_t x, int32_t y, int32_t w, int32_t h) override {
        return lastWindow = JXTestDriver::windowCreate(x, y, w, h);
    }
    void nextEvent(int32_t timeoutMs, JXEvent* ev) override {
        if (events.empty() && !steps.empty()) {
            auto step = std::move(steps.front());
            steps.pop_front();
            step();
        }
        if (events.empty() && steps.empty() && !ranOut) {
            // A script that ends without ending the panel: close it, so the
            // test fails instead of hanging.
            ranOut = true;
            queueEvent(JXEventClose, 0, 0, lastWindow);
        }
        JXTestDriver::nextEvent(timeoutMs, ev);
    }
    bool ranOut = false;

    int alerts() const { return callCount(JXOpAlertRun); }
    std::string lastAlertLines() const {
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->op == JXOpAlertRun) return it->text;
        return "";
    }
};

// A listing text from entries "d name" / "f size name".
std::string listing(std::initializer_list<const char*> entries) {
    std::string out;
    for (const char* e : entries) {
        std::string s(e);
        if (s[0] == 'd') {
            out += "d\t0\t" + s.substr(2) + "\n";
        } else {
            const size_t sp = s.find(' ', 2);
            out += "f\t" + s.substr(2, sp - 2) + "\t" + s.substr(sp + 1) + "\n";
        }
    }
    return out;
}

std::vector<std::string> shown(JXFilePanel* p) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < p->count(); ++i) out.push_back(p->rowAt(i)->name());
    return out;
}

int32_t row_of(JXFilePanel* p, const char* name) {
    for (int32_t i = 0; i < p->count(); ++i)
        if (std::strcmp(p->rowAt(i)->name(), name) == 0) return i;
    return -1;
}

std::string take(char* s) {
    std::string out = s ? s : "(null)";
    std::free(s);
    return out;
}

// Button centres in the panel window.
constexpr int16_t kOpen[] = {389, 305}, kCancel[] = {290, 306}, kFind[] = {224, 41}, kRecent[] = {384, 93},
                  kRename[] = {384, 156}, kCopy[] = {384, 186}, kMove[] = {384, 216}, kDelete[] = {384, 246},
                  kHidden[] = {20, 303};

class FilePanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver = make<PanelDriver>();
        gDriver = driver.get();
        std::free(gFileLastDir);
        gFileLastDir = nullptr;
        if (gFileRecents) gFileRecents->removeAll();
        driver->listings["/home"] = listing({"d docs", "f 10 b.txt", "f 2048 a.txt", "d Zed", "f 5 .profile",
                                             "d .cache", "f 0 notes"});
        driver->listings["/home/docs"] = listing({"f 7 report.txt", "f 9 draft.txt"});
        driver->listings["/"] = listing({"d home", "d etc"});
    }
    void TearDown() override {
        panel = nullptr;
        other = nullptr;
        gDriver = nullptr;
        driver = nullptr;
        std::free(gFileLastDir);
        gFileLastDir = nullptr;
        if (gFileRecents) gFileRecents->removeAll();
    }
    // A panel listing dir without a window (the model alone).
    Ref<JXFilePanel> modelAt(const char* dir) {
        Ref<JXFilePanel> p = make<JXFilePanel>();
        p->setCurDir(dir);
        p->reload();
        return p;
    }
    int32_t row(const char* name) const {
        for (int32_t i = 0; i < panel->count(); ++i)
            if (std::strcmp(panel->rowAt(i)->name(), name) == 0) return i;
        return -1;
    }
    // A click at the panel window's point (x, y) (window handle 0: the panel's).
    void click(int16_t x, int16_t y, int32_t handle = 0) {
        driver->queueEvent(JXEventMouseDown, x, y, handle ? handle : panel->window()->handle());
    }
    void clickRow(const char* name) {
        const int32_t i = row(name);
        ASSERT_GE(i, panel->scrollTop()) << name;
        click(20, int16_t(98 + (i - panel->scrollTop()) * FP_ROWH + 9));
    }
    void step(std::function<void()> f) { driver->steps.push_back(std::move(f)); }
    // An open panel at /home: a.txt selected, `typed` (null: nothing) typed
    // over the selection, the Manage button at `button` pressed, then Cancel.
    void runManage(const int16_t* button, const char* typed, const char* dir = "/home") {
        panel = make<JXFilePanel>();
        step([this] { clickRow("a.txt"); });
        step([this, button, typed] {
            if (typed) driver->userEditField(panel->window()->tree()->structHandle(), panel->selField()->index(), typed);
            click(button[0], button[1]);
        });
        step([this] { click(kCancel[0], kCancel[1]); });
        EXPECT_EQ(panel->run("Open", dir), nullptr);
    }

    Ref<PanelDriver> driver;
    Ref<JXFilePanel> panel;
    Ref<JXWindow> other;
};

// ---- order, masks, sizes, paths ------------------------------------------------------------------
TEST_F(FilePanelTest, NameOrderFoldsOnlyAsciiCapitals) {
    struct Case {
        const char *a, *b;
        bool ab, ba;
    } cases[] = {
        {"ABC", "abc", false, false}, {"a", "ab", true, false},   {"a", "B", true, false},
        {"Zed", "apple", false, true}, {"", "a", true, false},    {"a_", "aZ", true, false},  // 'Z' compares as 'z', past '_'
        {"\xC3\xA9", "z", false, true},  // bytes past ASCII sort after letters, unfolded
        {"same", "same", false, false},
    };
    Ref<JXFilePanel> p = make<JXFilePanel>();
    for (const Case& c : cases) {
        EXPECT_EQ(p->before(c.a, c.b), c.ab) << c.a << " < " << c.b;
        EXPECT_EQ(p->before(c.b, c.a), c.ba) << c.b << " < " << c.a;
    }
}

TEST_F(FilePanelTest, SortOrderByNameAndSizeBothWays) {
    driver->listings["/s"] = listing({"f 5 b", "f 5 ABC", "d zdir", "f 1 abc", "f 9 a", "d Adir", "f 5 B2"});
    struct Case {
        std::vector<int32_t> clicks;  // sortBy calls
        std::vector<std::string> want;
    } cases[] = {
        {{}, {"..", "Adir", "zdir", "a", "ABC", "abc", "b", "B2"}},
        {{FP_SORT_NAME}, {"..", "zdir", "Adir", "B2", "b", "ABC", "abc", "a"}},
        // Directories (size 0) and files mixed by size; ties by ascending name.
        {{FP_SORT_SIZE}, {"..", "Adir", "zdir", "abc", "ABC", "b", "B2", "a"}},
        {{FP_SORT_SIZE, FP_SORT_SIZE}, {"..", "a", "ABC", "b", "B2", "abc", "Adir", "zdir"}},
        {{FP_SORT_SIZE, FP_SORT_NAME}, {"..", "Adir", "zdir", "a", "ABC", "abc", "b", "B2"}},
    };
    for (const Case& c : cases) {
        Ref<JXFilePanel> p = modelAt("/s");
        for (int32_t k : c.clicks) p->sortBy(k);
        EXPECT_EQ(shown(p), c.want) << c.clicks.size();
    }
}

TEST_F(FilePanelTest, SortIsStableForNamesEqualWithoutCase) {
    driver->listings["/s"] = listing({"f 1 ABC", "f 1 abc", "f 1 Abc"});
    Ref<JXFilePanel> p = modelAt("/s");
    EXPECT_EQ(shown(p), (std::vector<std::string>{"..", "ABC", "abc", "Abc"}));
    p->sortBy(FP_SORT_NAME);  // descending keeps equal names in listing order too
    EXPECT_EQ(shown(p), (std::vector<std::string>{"..", "ABC", "abc", "Abc"}));
}

TEST_F(FilePanelTest, MasksMatchSuffixOrWholePrefix) {
    struct Case {
        const char *mask, *name;
        bool match;
    } cases[] = {
        {"*", "x", true},        {"", "x", true},           {"*.txt", "a.txt", true}, {"*.txt", "a.TXT", false},
        {"*.txt", "txt", false}, {"*.txt", ".txt", true},   {"a*", "abc", false},     {"a*", "a*b", true},
        {"doc", "docs", true},   {"doc", "do", false},      {"*", "", true},
    };
    Ref<JXFilePanel> p = make<JXFilePanel>();
    for (const Case& c : cases) EXPECT_EQ(p->matchMask(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

TEST_F(FilePanelTest, FormatSizeTable) {
    struct Case {
        uint32_t n;
        const char* text;
    } cases[] = {
        {0, "0"},          {1023, "1023"},     {1024, "1.0K"},         {1536, "1.5K"},       {1048575, "1023.9K"},
        {1048576, "1.0M"}, {1610612736, "1.5G"}, {4294967295u, "3.9G"}, {1073741823, "1023.9M"},
    };
    Ref<JXFilePanel> p = make<JXFilePanel>();
    for (const Case& c : cases) {
        char out[16];
        std::memset(out, 'x', sizeof out);
        p->formatSize(c.n, out);
        EXPECT_STREQ(out, c.text) << c.n;
        EXPECT_LE(std::strlen(out), 7u);
    }
}

TEST_F(FilePanelTest, GoingUpAndJoiningPaths) {
    struct Up {
        const char *from, *to;
    } ups[] = {{"/home/user", "/home"}, {"/home", "/"}, {"/", "/"}, {"/home/", "/home"}, {"rel", "/"}};
    for (const Up& u : ups) {
        Ref<JXFilePanel> p = make<JXFilePanel>();
        p->setCurDir(u.from);
        p->goUp();
        EXPECT_STREQ(p->curDir(), u.to) << u.from;
    }
    struct Join {
        const char *dir, *leaf, *path;
    } joins[] = {{"/", "etc", "/etc"}, {"/home", "a", "/home/a"}, {"/home/", "a", "/home//a"}, {"/", "", "/"}};
    Ref<JXFilePanel> p = make<JXFilePanel>();
    for (const Join& j : joins) EXPECT_EQ(take(p->join(j.dir, j.leaf)), j.path);
}

// A folder handed to the panel in the system's own form goes up one level
// on "..", however the user goes up (the ".." row, ".." typed and saved,
// "../" typed and opened) and however the folder came in (the start folder
// of either panel, the last folder of an earlier run, a folder gone into
// from there). On Windows a backslash separates as '/' does, and the panel
// shows its paths with '/'; elsewhere a backslash is a letter of a name.
TEST_F(FilePanelTest, GoingUpFromAFolderInEitherFormShowsItsParent) {
    enum class Way { OpenAt, SaveAt, LastFolder, OpenAtThenIntoAFolder };
    enum class Up { DotDotRow, DotDotSaved, DotDotSlashOpened };
#if defined(_WIN32)
    const char* const kUpTyped = "..\\";
#else
    const char* const kUpTyped = "../";
#endif
    struct Case {
        const char* what;
        Way way;
        const char* start;
        Up up;
        const char* inside;  // the folder shown before going up
        const char* parent;  // the folder shown after
    } cases[] = {
#if defined(_WIN32)
        {"the open panel at a folder in Windows form", Way::OpenAt, "C:\\Users\\someone\\Documents", Up::DotDotRow,
         "C:/Users/someone/Documents", "C:/Users/someone"},
        {"the save panel at a folder in Windows form", Way::SaveAt, "C:\\Users\\someone\\Documents",
         Up::DotDotSaved, "C:/Users/someone/Documents", "C:/Users/someone"},
        {"the last folder in Windows form", Way::LastFolder, "C:\\Users\\someone\\Documents", Up::DotDotRow,
         "C:/Users/someone/Documents", "C:/Users/someone"},
        {"a folder gone into from one in Windows form", Way::OpenAtThenIntoAFolder, "C:\\Users\\someone\\Documents",
         Up::DotDotRow, "C:/Users/someone/Documents/Letters", "C:/Users/someone/Documents"},
        {"\"..\\\" typed", Way::OpenAt, "C:\\Users\\someone\\Documents", Up::DotDotSlashOpened,
         "C:/Users/someone/Documents", "C:/Users/someone"},
        {"up to the drive", Way::OpenAt, "C:\\Users", Up::DotDotRow, "C:/Users", "C:/"},
        {"a share", Way::OpenAt, "\\\\server\\share\\Documents", Up::DotDotRow, "//server/share/Documents",
         "//server/share"},
        {"mixed separators", Way::OpenAt, "C:/Users\\someone/Documents", Up::DotDotRow, "C:/Users/someone/Documents",
         "C:/Users/someone"},
#else
        {"the open panel at a folder", Way::OpenAt, "/home/someone/Documents", Up::DotDotRow,
         "/home/someone/Documents", "/home/someone"},
        {"the save panel at a folder", Way::SaveAt, "/home/someone/Documents", Up::DotDotSaved,
         "/home/someone/Documents", "/home/someone"},
        {"a folder whose name holds a backslash", Way::OpenAt, "/home/someone/a\\b", Up::DotDotRow,
         "/home/someone/a\\b", "/home/someone"},
        {"a folder gone into from one whose name holds a backslash", Way::OpenAtThenIntoAFolder,
         "/home/someone/a\\b", Up::DotDotRow, "/home/someone/a\\b/Letters", "/home/someone/a\\b"},
        {"\"../\" typed", Way::OpenAt, "/home/someone/Documents", Up::DotDotSlashOpened, "/home/someone/Documents",
         "/home/someone"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* folder : {c.inside, c.parent})
            driver->listings[folder] = listing({"d Letters", "d Documents", "f 5 notes.txt"});
        // A path typed is asked of the folder above it.
        const std::string parent = c.parent;
        const size_t slash = parent.rfind('/');
        driver->listings[parent.substr(0, slash ? slash : 1)] = listing({("d " + parent.substr(slash + 1)).c_str()});
        driver->steps.clear();
        driver->ranOut = false;
        std::free(gFileLastDir);
        gFileLastDir = c.way == Way::LastFolder ? strdup(c.start) : nullptr;
        panel = nullptr;
        std::string before, after;
        bool dotDotAtTheTop = false;
        auto typeAndPress = [&](const char* text) {
            driver->userEditField(panel->window()->tree()->structHandle(), panel->selField()->index(), text);
            click(kOpen[0], kOpen[1]);
        };
        if (c.way == Way::OpenAtThenIntoAFolder) step([&] { clickRow("Letters"); });
        step([&] {
            before = panel->pathLabel()->text();
            if (c.up == Up::DotDotRow) clickRow("..");
            else typeAndPress(c.up == Up::DotDotSaved ? ".." : kUpTyped);
        });
        step([&] {
            after = panel->pathLabel()->text();
            dotDotAtTheTop = row("..") >= 0;
            click(kCancel[0], kCancel[1]);
        });
        const char* start = c.way == Way::LastFolder ? "/" : c.start;
        panel = make<JXFilePanel>();
        EXPECT_EQ(take(c.way == Way::SaveAt ? panel->runSave("Save", start, "new.txt") : panel->run("Open", start)),
                  "(null)");
        EXPECT_FALSE(driver->ranOut) << "the script did not end the panel";
        EXPECT_EQ(before, c.inside);
        EXPECT_EQ(after, c.parent) << "not one level up";
        EXPECT_EQ(std::string(gFileLastDir ? gFileLastDir : ""), c.parent) << "the next run's folder";
        const bool atARoot = std::strcmp(c.parent, "/") == 0 || std::strcmp(c.parent, "C:/") == 0;
        EXPECT_EQ(dotDotAtTheTop, !atARoot) << "\"..\" is offered where there is a level above";
    }
}

TEST_F(FilePanelTest, RecentsMoveToFrontAndKeepTwelve) {
    Ref<JXFilePanel> p = make<JXFilePanel>();
    auto names = [] {
        std::vector<std::string> out;
        for (uint32_t i = 0; gFileRecents && i < gFileRecents->count(); ++i)
            out.push_back(jxCast<JXFileRow>(gFileRecents->_readSlot(i))->name());
        return out;
    };
    p->addRecent("/a");
    p->addRecent("/b");
    p->addRecent("/a");
    EXPECT_EQ(names(), (std::vector<std::string>{"/a", "/b"}));
    for (int i = 0; i < 11; ++i) p->addRecent(("/f" + std::to_string(i)).c_str());
    std::vector<std::string> got = names();
    ASSERT_EQ(got.size(), size_t(FP_RECMAX));
    EXPECT_EQ(got.front(), "/f10");
    EXPECT_EQ(got.back(), "/a");  // the thirteenth distinct path dropped "/b"
    p->addRecent("/f0");
    EXPECT_EQ(names().front(), "/f0");
    EXPECT_EQ(names().size(), size_t(FP_RECMAX));
}

TEST_F(FilePanelTest, ScrollThumbGeometry) {
    struct Case {
        int32_t n, top;
        int16_t h, ty, th;
    } cases[] = {
        {25, 0, 180, 14, 60}, {25, 15, 180, 106, 60}, {25, 7, 180, 56, 60}, {10, 0, 180, 14, 152},
        {3, 0, 180, 14, 152}, {0, 0, 180, 14, 12},    {1000, 990, 180, 154, 12}, {11, 1, 180, 14 + 14, 138},
    };
    for (const Case& c : cases) {
        int16_t ty = 0, th = 0;
        JXFileListView::thumbGeometry(c.n, c.top, c.h, &ty, &th);
        EXPECT_EQ(th, c.th) << c.n << "@" << c.top;
        EXPECT_EQ(ty, c.ty) << c.n << "@" << c.top;
    }
}

// ---- listing ------------------------------------------------------------------------------------------
TEST_F(FilePanelTest, ListingHidesDotNamesUntilAskedAndKeepsDotDot) {
    Ref<JXFilePanel> p = modelAt("/home");
    EXPECT_EQ(shown(p), (std::vector<std::string>{"..", "docs", "Zed", "a.txt", "b.txt", "notes"}));
    EXPECT_TRUE(p->rowAt(0)->isDir);
    EXPECT_EQ(p->rowAt(3)->size, 2048u);
    Ref<JXFilePanel> root = modelAt("/");
    EXPECT_EQ(shown(root), (std::vector<std::string>{"etc", "home"}));  // no ".." at the root
    Ref<JXFilePanel> missing = modelAt("/nowhere");
    EXPECT_EQ(shown(missing), (std::vector<std::string>{".."}));
}

TEST_F(FilePanelTest, NamesHoldingLineBreaksMakeNoRows) {
    driver->listings["/n"] = "f\t3\tgood\nf\t4\tevil\nname\nd\t0\tdir\nf\t1\ttrail\n\nf\t2\tlast";
    Ref<JXFilePanel> p = modelAt("/n");
    // "evil\nname" and "trail\n" are left out whole; the last line is whole
    // (the buffer did not run full) and stays.
    EXPECT_EQ(shown(p), (std::vector<std::string>{"..", "dir", "good", "last"}));
}

// A driver that passes a name holding a tab or carriage return raw: that
// name is no row, and its neighbours stay.
TEST_F(FilePanelTest, NamesHoldingTabsOrCarriageReturnsMakeNoRows) {
    struct Case {
        const char* listing;
        std::vector<std::string> shown;
    } cases[] = {
        {"f\t1\tbefore\nf\t0\ta\tb\nf\t1\tafter\n", {"..", "after", "before"}},
        {"f\t1\tbefore\nf\t0\tfake\t0\trow\nd\t0\tdir\n", {"..", "dir", "before"}},
        {"f\t1\tbefore\nf\t0\tcr\r\nf\t1\tafter\n", {"..", "after", "before"}},
        {"f\t1\tcr\rin\tboth\n", {".."}},
    };
    for (const Case& c : cases) {
        driver->listings["/t"] = c.listing;
        EXPECT_EQ(shown(modelAt("/t")), c.shown) << c.listing;
    }
}

TEST_F(FilePanelTest, BigFolderIsListedWholeThroughALargerBuffer) {
    for (bool cuts : {false, true}) {
        driver->cutsLines = cuts;
        std::string text;
        for (int i = 0; i < 3000; ++i) text += "f\t" + std::to_string(i) + "\tfile-" + std::to_string(10000 + i) + "\n";
        driver->listings["/big"] = text;
        driver->listCaps.clear();
        Ref<JXFilePanel> p = modelAt("/big");
        EXPECT_EQ(p->count(), 3001) << cuts;
        EXPECT_GT(driver->listCaps.back(), 16384);
        EXPECT_EQ(driver->listCaps.front(), 16384);
    }
}

TEST_F(FilePanelTest, CutLastLineOfAFullBufferBecomesNoName) {
    // Larger than any buffer the panel grows to: the cut line must not
    // become a shortened name.
    driver->cutsLines = true;
    std::string text = "f\t1\tkeep\n";
    text += "f\t2\t" + std::string(size_t(JXFilePanel::kListMax) + 100, 'n') + "\n";
    driver->listings["/cut"] = text;
    Ref<JXFilePanel> p = modelAt("/cut");
    EXPECT_EQ(shown(p), (std::vector<std::string>{"..", "keep"}));
}

TEST_F(FilePanelTest, MaskChangeClearsTheSelectedNameToo) {
    Ref<JXFilePanel> p = modelAt("/home");
    p->select(3);
    EXPECT_STREQ(p->selName(), "a.txt");
    p->applyMask();
    EXPECT_EQ(p->selectedRow(), -1);
    EXPECT_STREQ(p->selName(), "");
    p->onRename(nullptr);
    p->onDelete(nullptr);
    EXPECT_TRUE(driver->ops.empty());
    EXPECT_EQ(driver->alerts(), 0);
}

TEST_F(FilePanelTest, ScrollClampsAndTrackPositionMapsToRows) {
    std::string text;
    for (int i = 0; i < 24; ++i) text += "f\t1\tf" + std::to_string(10 + i) + "\n";
    driver->listings["/many"] = text;
    Ref<JXFilePanel> p = modelAt("/many");  // 25 rows with ".."
    p->scrollBy(-1);
    EXPECT_EQ(p->scrollTop(), 0);
    p->scrollBy(100);
    EXPECT_EQ(p->scrollTop(), 15);
    p->scrollBy(1);
    EXPECT_EQ(p->scrollTop(), 15);
    struct Case {
        int32_t y, trk, top;
    } cases[] = {{0, 152, 0}, {76, 152, 7}, {152, 152, 15}, {400, 152, 15}, {-20, 152, 0}, {50, 0, 0}};
    for (const Case& c : cases) {
        p->setTopFromY(c.y, c.trk);
        EXPECT_EQ(p->scrollTop(), c.top) << c.y;
    }
}

TEST_F(FilePanelTest, FindSelectsFirstPrefixAndClampsTop) {
    std::string text;
    for (int i = 0; i < 20; ++i) text += "f\t1\tf" + std::to_string(10 + i) + "\n";
    text += "f\t1\tdoc\n";
    driver->listings["/f"] = text;
    Ref<JXFilePanel> p = modelAt("/f");
    p->onFind(nullptr);  // no field, no selection: nothing
    EXPECT_EQ(p->selectedRow(), -1);
    p->select(20);  // "f28" (after "..", "doc"); without a field the target is the selected name
    p->onFind(nullptr);
    EXPECT_EQ(p->selectedRow(), 20);
    EXPECT_EQ(p->scrollTop(), 12);  // clamped to the last page
}

// ---- file operations ------------------------------------------------------------------------------------
TEST_F(FilePanelTest, FileOperationsOnTheSelectedFile) {
    Ref<JXFilePanel> p = modelAt("/home");
    p->onRename(nullptr);
    p->onCopy(nullptr);
    p->onMove(nullptr);
    p->onDelete(nullptr);
    EXPECT_TRUE(driver->ops.empty());  // nothing selected
    EXPECT_EQ(driver->alerts(), 0);

    // Without a field the target is the selected name itself: onto itself, refused.
    p->select(row_of(p, "a.txt"));
    p->onCopy(nullptr);
    p->onRename(nullptr);
    EXPECT_TRUE(driver->ops.empty());

    p->select(row_of(p, "a.txt"));
    driver->alertAnswers = {2};
    p->onDelete(nullptr);
    EXPECT_TRUE(driver->ops.empty());
    EXPECT_EQ(driver->lastAlertLines(), "Delete this file?|a.txt");
    driver->alertAnswers = {1};
    p->onDelete(nullptr);
    EXPECT_EQ(driver->ops, (std::vector<std::string>{"delete /home/a.txt"}));
    EXPECT_EQ(p->selectedRow(), -1);  // listed again
}

// ---- the window and the modal loop ---------------------------------------------------------------
TEST_F(FilePanelTest, BuildsTheControlsForOpenAndSave) {
    for (bool save : {false, true}) {
        panel = make<JXFilePanel>();
        step([&] {
            EXPECT_EQ(driver->window(panel->window()->handle())->title, save ? "Save it" : "Open it");
            EXPECT_STREQ(panel->pathLabel()->text(), "/home");
            EXPECT_STREQ(panel->maskField()->text(), "*");
            EXPECT_STREQ(panel->selField()->text(), save ? "untitled.txt" : "");
            EXPECT_EQ(panel->recentBtn()->isHidden(), save);
            EXPECT_EQ(panel->list()->frame(), (JXRect{10, 98, 316, 180}));
            EXPECT_EQ(panel->header()->frame(), (JXRect{10, 80, 316, 18}));
            EXPECT_EQ(panel->header()->splitX(), 228);
            std::vector<std::string> titles;
            Array* subs = panel->window()->contentView()->subviews();
            for (uint32_t i = 0; i < subs->count(); ++i)
                if (auto* c = jxCast<JXControl>(subs->_readSlot(i))) titles.push_back(c->title());
            const std::vector<std::string> want = {
                "Directory:", "/home", "Mask:", "*", "Find", save ? "Save as:" : "Selection:",
                save ? "untitled.txt" : "", "Recent", "Rename", "Copy", "Move", "Delete", "Show hidden", "Cancel",
                save ? "Save" : "Open"};
            EXPECT_EQ(subs->count(), 18u);
            EXPECT_EQ(titles.size(), want.size());
            for (size_t i = 0; i < titles.size() && i < want.size(); ++i)
                if (i != 3 && i != 6) EXPECT_EQ(titles[i], want[i]) << i;  // fields keep their text apart
            click(kCancel[0], kCancel[1]);
        });
        char* r = save ? panel->runSave("Save it", "/home", "untitled.txt") : panel->run("Open it", "/home");
        EXPECT_EQ(r, nullptr);
        std::free(gFileLastDir);
        gFileLastDir = nullptr;
    }
}

TEST_F(FilePanelTest, ClickOnARowThenOpenAnswersItsPath) {
    panel = make<JXFilePanel>();
    step([&] { clickRow("docs"); });  // a directory row enters it
    step([&] {
        EXPECT_STREQ(panel->curDir(), "/home/docs");
        clickRow("report.txt");
    });
    step([&] {
        EXPECT_STREQ(panel->selField()->text(), "report.txt");
        click(20, 98 + 9 * FP_ROWH + 5);  // below the last row: nothing
    });
    step([&] {
        EXPECT_STREQ(panel->selName(), "report.txt");
        click(kOpen[0], kOpen[1]);
    });
    EXPECT_EQ(take(panel->run("Open", "/home")), "/home/docs/report.txt");
    EXPECT_FALSE(driver->ranOut);
    EXPECT_FALSE(panel->window()->isOpen());
    EXPECT_STREQ(gFileLastDir, "/home/docs");
    ASSERT_TRUE(gFileRecents);
    EXPECT_STREQ(jxCast<JXFileRow>(gFileRecents->_readSlot(0))->name(), "/home/docs/report.txt");
}

TEST_F(FilePanelTest, CloseAnswersNullAndTheNextRunStartsInTheLastFolder) {
    panel = make<JXFilePanel>();
    step([&] { clickRow("docs"); });
    step([&] { driver->queueEvent(JXEventClose, 0, 0, panel->window()->handle()); });
    EXPECT_EQ(panel->run("Open", "/home"), nullptr);
    EXPECT_FALSE(driver->ranOut);
    EXPECT_STREQ(gFileLastDir, "/home/docs");
    EXPECT_TRUE(!gFileRecents || gFileRecents->count() == 0);

    panel = make<JXFilePanel>();
    step([&] {
        EXPECT_STREQ(panel->curDir(), "/home/docs");  // whatever start it is given
        clickRow("..");
    });
    step([&] {
        EXPECT_STREQ(panel->curDir(), "/home");
        click(kCancel[0], kCancel[1]);
    });
    EXPECT_EQ(panel->run("Open", "/"), nullptr);
    EXPECT_STREQ(gFileLastDir, "/home");
}

TEST_F(FilePanelTest, EventsOfAnotherWindowAreIgnored) {
    panel = make<JXFilePanel>();
    step([&] {
        other = make<JXWindow>();
        other->open("Other", JXRect{0, 0, 444, 330}, make<JXView>());
        ASSERT_TRUE(other->isOpen());
        clickRow("a.txt");
    });
    step([&] {
        // At the panel's buttons' places, and its close and wheel, in another window.
        driver->events.clear();
        const int32_t h = other->handle();
        click(kCancel[0], kCancel[1], h);
        click(kDelete[0], kDelete[1], h);
        click(kRename[0], kRename[1], h);
        click(kOpen[0], kOpen[1], h);
        driver->queueEvent(JXEventWheel, 0, 0, h, 1);
        driver->queueEvent(JXEventClose, 0, 0, h);
    });
    step([&] {
        EXPECT_FALSE(panel->isDone());
        EXPECT_EQ(driver->alerts(), 0);
        EXPECT_TRUE(driver->ops.empty());
        EXPECT_STREQ(panel->selName(), "a.txt");
        click(kOpen[0], kOpen[1]);
    });
    EXPECT_EQ(take(panel->run("Open", "/home")), "/home/a.txt");
    EXPECT_FALSE(driver->ranOut);
}

TEST_F(FilePanelTest, WheelAndScrollBarClicksMoveTheList) {
    std::string text;
    for (int i = 0; i < 24; ++i) text += "f\t1\tf" + std::to_string(10 + i) + "\n";
    driver->listings["/many"] = text;
    const int16_t sbX = 10 + 316 - 7;  // the scroll bar's column
    panel = make<JXFilePanel>();
    // The drivers report a wheel turned towards the user as a negative a:
    // that moves the list towards its end, as it does a scroll view.
    step([&] { driver->queueEvent(JXEventWheel, 100, 150, panel->window()->handle(), -1); });
    step([&] {
        EXPECT_EQ(panel->scrollTop(), 3);
        driver->queueEvent(JXEventWheel, 100, 150, panel->window()->handle(), 1);
    });
    step([&] {
        EXPECT_EQ(panel->scrollTop(), 0);
        click(sbX, 98 + 5);  // up arrow at the top: nothing
    });
    step([&] {
        EXPECT_EQ(panel->scrollTop(), 0);
        click(sbX, 98 + 180 - 5);  // down arrow
    });
    step([&] {
        EXPECT_EQ(panel->scrollTop(), 1);
        // The track: jumps to the middle, then the drag follows to the end.
        driver->dragSteps = {{sbX, 98 + 14 + 120}, {sbX, 98 + 14 + 152}};
        click(sbX, 98 + 14 + 76);
    });
    step([&] {
        EXPECT_EQ(panel->scrollTop(), 15);
        EXPECT_TRUE(driver->dragSteps.empty());
        click(sbX, 98 + 180 - 5);  // down arrow on the last page: nothing
    });
    step([&] {
        EXPECT_EQ(panel->scrollTop(), 15);
        clickRow("f33");  // the last row, shown at the bottom
    });
    step([&] {
        EXPECT_STREQ(panel->selName(), "f33");
        click(kOpen[0], kOpen[1]);
    });
    EXPECT_EQ(take(panel->run("Open", "/many")), "/many/f33");
}

TEST_F(FilePanelTest, HeaderClicksSortAndTheSizeStripCountsAsSize) {
    panel = make<JXFilePanel>();
    step([&] { click(10 + 50, 85); });  // Name: already ascending, so descending
    step([&] {
        EXPECT_EQ(panel->sortColumn(), FP_SORT_NAME);
        EXPECT_FALSE(panel->sortAscending());
        click(10 + 316 - 3, 85);  // above the scroll bar
    });
    step([&] {
        EXPECT_EQ(panel->sortColumn(), FP_SORT_SIZE);
        EXPECT_TRUE(panel->sortAscending());
        EXPECT_EQ(shown(panel), (std::vector<std::string>{"..", "docs", "notes", "Zed", "b.txt", "a.txt"}));
        click(kCancel[0], kCancel[1]);
    });
    EXPECT_EQ(panel->run("Open", "/home"), nullptr);
}

TEST_F(FilePanelTest, MaskFieldAndShowHiddenFilterWhileTyping) {
    panel = make<JXFilePanel>();
    step([&] {
        driver->userEditField(panel->window()->tree()->structHandle(), panel->maskField()->index(), "*.txt");
        click(kHidden[0], kHidden[1]);
    });
    step([&] {
        EXPECT_TRUE(panel->showsHidden());
        EXPECT_EQ(shown(panel), (std::vector<std::string>{"..", ".cache", "docs", "Zed", "a.txt", "b.txt"}));
        click(kCancel[0], kCancel[1]);
    });
    EXPECT_EQ(panel->run("Open", "/home"), nullptr);
}

TEST_F(FilePanelTest, RecentButtonListsRecentFilesAndARowChoosesAtOnce) {
    Ref<JXFilePanel> seed = make<JXFilePanel>();
    seed->addRecent("/x/one");
    seed->addRecent("/y/two");
    panel = make<JXFilePanel>();
    step([&] { click(kRecent[0], kRecent[1]); });
    step([&] {
        EXPECT_TRUE(panel->inRecents());
        EXPECT_STREQ(panel->pathLabel()->text(), "Recent files");
        EXPECT_STREQ(panel->recentBtn()->title(), "Folder");
        EXPECT_EQ(shown(panel), (std::vector<std::string>{"/y/two", "/x/one"}));
        click(10 + 50, 85);  // no sorting here
        click(kRecent[0], kRecent[1]);  // back to the folder
    });
    step([&] {
        EXPECT_EQ(panel->sortColumn(), FP_SORT_NAME);
        EXPECT_TRUE(panel->sortAscending());
        EXPECT_FALSE(panel->inRecents());
        EXPECT_STREQ(panel->recentBtn()->title(), "Recent");
        click(kRecent[0], kRecent[1]);
    });
    step([&] { click(20, 98 + FP_ROWH + 9); });  // "/x/one"
    EXPECT_EQ(take(panel->run("Open", "/home")), "/x/one");
    EXPECT_STREQ(jxCast<JXFileRow>(gFileRecents->_readSlot(0))->name(), "/x/one");
}

// Typing a new name into the selection field and pressing a Manage button.
TEST_F(FilePanelTest, RenameCopyMoveAskBeforeReplacingAndRefuseBadTargets) {
    struct Case {
        const char* name;
        const int16_t* button;
        const char* typed;  // null: the field left as the selection put it
        std::vector<int32_t> answers;
        std::vector<std::string> ops;
        int alerts;
        const char* lines = nullptr;  // the alert's; null: the replace question
    } cases[] = {
        {"rename", kRename, "c.txt", {}, {"rename /home/a.txt /home/c.txt"}, 0},
        {"copy", kCopy, "c.txt", {}, {"copy /home/a.txt /home/c.txt"}, 0},
        {"move into a folder", kMove, "docs/a.txt", {}, {"rename /home/a.txt /home/docs/a.txt"}, 0},
        // A whole path is used as it is, not put under the current folder.
        {"move to a whole path", kMove, "/home/docs/a.txt", {}, {"rename /home/a.txt /home/docs/a.txt"}, 0},
        {"copy to a whole path", kCopy, "/home/docs/c.txt", {}, {"copy /home/a.txt /home/docs/c.txt"}, 0},
        {"copy to a path going up", kCopy, "docs/../c.txt", {}, {"copy /home/a.txt /home/c.txt"}, 0},
        {"move onto an existing file by its whole path", kMove, "/home/docs/report.txt", {2}, {}, 1},
        {"copy onto itself", kCopy, nullptr, {}, {}, 0},
        {"rename onto itself", kRename, nullptr, {}, {}, 0},
        {"rename with a slash", kRename, "docs/x", {}, {}, 1,
         "A new name cannot hold \"/\".|docs/x|Move puts a file into another folder."},
        {"rename onto an existing file, kept", kRename, "b.txt", {2}, {}, 1},
        {"copy onto an existing file, replaced", kCopy, "b.txt", {1}, {"copy /home/a.txt /home/b.txt"}, 1},
        {"move onto an existing file below", kMove, "docs/report.txt", {2}, {}, 1},
        // A folder is never replaced by a file, and not offered as if it could be.
        {"rename onto a folder", kRename, "docs", {}, {}, 1,
         "A folder with this name already exists.|docs|Choose another name."},
        {"copy onto a folder", kCopy, "Zed", {}, {}, 1,
         "A folder with this name already exists.|Zed|Choose another name."},
        {"move onto a folder", kMove, "docs", {}, {}, 1,
         "A folder with this name already exists.|docs|Choose another name."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        driver->ops.clear();
        driver->log.clear();
        driver->alertAnswers.assign(c.answers.begin(), c.answers.end());
        runManage(c.button, c.typed);
        EXPECT_EQ(driver->ops, c.ops);
        EXPECT_EQ(driver->alerts(), c.alerts);
        if (c.alerts && c.lines) EXPECT_EQ(driver->lastAlertLines(), c.lines);
        else if (c.alerts)
            EXPECT_EQ(driver->lastAlertLines(), std::string("A file with this name already exists.|") + c.typed + "|Replace it?");
        EXPECT_FALSE(driver->ranOut);
        std::free(gFileLastDir);
        gFileLastDir = nullptr;
    }
}

// A target ending in a separator names a folder, as it does for saving: Move
// and Copy put the file into it under its own name when it is there, and say
// so when it is not, over real folders.
TEST_F(FilePanelTest, ATargetEndingInASeparatorNamesAFolder) {
    driver->realFolders = true;
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("jx-transfer-" + std::to_string(std::random_device{}()));
    const std::string root = base.generic_string(), start = root + "/start";
    for (const std::string& d : {root, start, start + "/docs", start + "/full", start + "/full/a.txt", start + "/held"})
        ASSERT_TRUE(std::filesystem::create_directories(d)) << d;
    for (const std::string& f : {start + "/a.txt", start + "/b.txt", start + "/held/a.txt"})
        if (FILE* fp = std::fopen(f.c_str(), "wb")) std::fclose(fp);
    const std::string missing = "This folder cannot be opened.|";
    struct Case {
        const char* what;
        const int16_t* button;
        std::string typed;
        std::vector<int32_t> answers;
        std::vector<std::string> ops;
        std::string alert;  // the last alert's lines; empty: none
    } cases[] = {
        {"move into a folder", kMove, "docs/", {}, {"rename " + start + "/a.txt " + start + "/docs/a.txt"}, ""},
        {"copy into a folder", kCopy, "docs/", {}, {"copy " + start + "/a.txt " + start + "/docs/a.txt"}, ""},
        {"move into a folder by its whole path", kMove, start + "/docs/", {},
         {"rename " + start + "/a.txt " + start + "/docs/a.txt"}, ""},
        {"move into the folder above", kMove, "../", {}, {"rename " + start + "/a.txt " + root + "/a.txt"}, ""},
        {"move into a folder, a step up and back", kMove, "docs/../docs/", {},
         {"rename " + start + "/a.txt " + start + "/docs/a.txt"}, ""},
        {"move into this folder", kMove, "./", {}, {}, ""},
        {"move into a missing folder", kMove, "newdir/", {}, {}, missing + "newdir/"},
        {"copy into a missing folder", kCopy, "newdir/", {}, {}, missing + "newdir/"},
        {"move into a file", kMove, "b.txt/", {}, {}, missing + "b.txt/"},
        {"move into a folder holding the name, kept", kMove, "held/", {2}, {},
         "A file with this name already exists.|held/a.txt|Replace it?"},
        {"copy into a folder holding the name, replaced", kCopy, "held/", {1},
         {"copy " + start + "/a.txt " + start + "/held/a.txt"}, "A file with this name already exists.|held/a.txt|Replace it?"},
        {"move into a folder holding a folder of the name", kMove, "full/", {}, {},
         "A folder with this name already exists.|full/a.txt|Choose another name."},
        // Without the separator the name is a new name, as before.
        {"move to a new name", kMove, "newdir", {}, {"rename " + start + "/a.txt " + start + "/newdir"}, ""},
        {"rename to the folder above", kRename, "..", {}, {},
         "A folder with this name already exists.|..|Choose another name."},
        {"rename with a trailing separator", kRename, "docs/", {}, {},
         "A new name cannot hold \"/\".|docs/|Move puts a file into another folder."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        driver->ops.clear();
        driver->log.clear();
        driver->steps.clear();
        driver->ranOut = false;
        driver->alertAnswers.assign(c.answers.begin(), c.answers.end());
        runManage(c.button, c.typed.c_str(), start.c_str());
        EXPECT_EQ(driver->ops, c.ops);
        EXPECT_EQ(driver->lastAlertLines(), c.alert);
        EXPECT_FALSE(driver->ranOut);
        std::free(gFileLastDir);
        gFileLastDir = nullptr;
    }
    std::filesystem::remove_all(root);
}

// A file operation that fails tells the user which one, on what, and why.
TEST_F(FilePanelTest, FailedFileOperationsSayWhatFailedAndWhy) {
    struct Case {
        const char* name;
        const int16_t* button;
        const char* typed;
        int err;
        std::string lines;
    } cases[] = {
        {"delete", kDelete, nullptr, EACCES, "The file could not be deleted.|a.txt|" + std::string(std::strerror(EACCES))},
        {"copy", kCopy, "c.txt", ENOTSUP, "The file could not be copied.|a.txt -> c.txt|" + std::string(std::strerror(ENOTSUP))},
        {"move", kMove, "docs/c.txt", EXDEV, "The file could not be moved.|a.txt -> docs/c.txt|" + std::string(std::strerror(EXDEV))},
        {"rename, no reason known", kRename, "c.txt", -1, "The file could not be renamed.|a.txt -> c.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        driver->ops.clear();
        driver->log.clear();
        driver->steps.clear();
        driver->ranOut = false;
        driver->alertAnswers = {1, 1};  // "Delete", then the message's OK
        driver->failWith = c.err;
        runManage(c.button, c.typed);
        EXPECT_EQ(driver->ops.size(), 1u);
        EXPECT_EQ(driver->lastAlertLines(), c.lines);
        std::free(gFileLastDir);
        gFileLastDir = nullptr;
    }
    driver->failWith = 0;
}

// A folder whose listing passes what the panel shows (70,000 names of 250
// bytes) says so in the panel; whether a target exists is asked of the file
// system, so a file off the shown part still gets its "Replace?".
TEST_F(FilePanelTest, AFolderListedInPartSaysSoAndReplaceIsAskedOfTheFileSystem) {
    auto nameOf = [](int i) {
        char head[16];
        std::snprintf(head, sizeof head, "%06d", i);
        return std::string(head) + std::string(244, 'x');
    };
    // A short name first and one last, past what the panel shows.
    std::string text = "f\t1\t000-first.txt\n";
    for (int i = 0; i < 70000; ++i) text += "f\t1\t" + nameOf(i) + "\n";
    text += "f\t1\tzz-last.txt\n";
    ASSERT_GT(text.size(), size_t(JXFilePanel::kListMax));
    driver->listings["/huge"] = text;
    const std::string last = "zz-last.txt";
    struct Case {
        const char* what;
        bool save;
        std::string typed;
        int alerts;
        std::vector<std::string> ops;
    } cases[] = {
        {"save over a file off the list", true, last, 1, {}},
        {"copy onto a file off the list", false, last, 1, {}},
        {"save under a new name", true, "fresh", 0, {}},
        {"copy to a new name", false, "fresh", 0, {"copy /huge/000-first.txt /huge/fresh"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        driver->ops.clear();
        driver->log.clear();
        driver->alertAnswers = {2};  // Cancel
        driver->steps.clear();        // a step the last case did not need
        driver->ranOut = false;
        panel = make<JXFilePanel>();
        step([&] {
            EXPECT_TRUE(panel->listedInPart());
            EXPECT_LT(panel->count(), 70003);
            EXPECT_LT(row("zz-last.txt"), 0);  // off the shown part
            EXPECT_NE(std::string(panel->pathLabel()->text()).find("(listed in part)"), std::string::npos);
            if (!c.save) clickRow("000-first.txt");
        });
        step([&] {
            driver->userEditField(panel->window()->tree()->structHandle(), panel->selField()->index(), c.typed.c_str());
            click(c.save ? kOpen[0] : kCopy[0], c.save ? kOpen[1] : kCopy[1]);
        });
        step([&] { if (!panel->isDone()) click(kCancel[0], kCancel[1]); });
        char* got = c.save ? panel->runSave("Save", "/huge", "x") : panel->run("Open", "/huge");
        if (c.save && !c.alerts) EXPECT_EQ(take(got), "/huge/fresh");
        else EXPECT_EQ(take(got), "(null)");
        EXPECT_EQ(driver->alerts(), c.alerts);
        EXPECT_EQ(driver->ops, c.ops);
        std::free(gFileLastDir);
        gFileLastDir = nullptr;
    }
    // A folder listed whole says nothing of the kind.
    Ref<JXFilePanel> p = modelAt("/home");
    EXPECT_FALSE(p->listedInPart());
}

// A name longer than the selection field holds: the field shows it cut, and
// every action still works on the whole name.
TEST_F(FilePanelTest, LongSelectedNameIsActedOnWhole) {
    const std::string longName = std::string(150, 'L') + ".txt";
    driver->listings["/long"] = "f\t1\t" + longName + "\nf\t1\tshort\n";
    panel = make<JXFilePanel>();
    step([&] { clickRow(longName.c_str()); });
    step([&] {
        EXPECT_EQ(std::strlen(panel->selField()->text()), 127u);
        EXPECT_EQ(std::string(panel->target()), longName);
        driver->alertAnswers = {1};
        click(kDelete[0], kDelete[1]);
    });
    step([&] {
        EXPECT_EQ(driver->ops, (std::vector<std::string>{"delete /long/" + longName}));
        clickRow(longName.c_str());
    });
    step([&] {
        // The user types over the field up to its end: that text may be cut, refused.
        driver->userEditField(panel->window()->tree()->structHandle(), panel->selField()->index(),
                              std::string(200, 'x').c_str());
        EXPECT_EQ(panel->target(), nullptr);
        click(kRename[0], kRename[1]);
        click(kOpen[0], kOpen[1]);
    });
    step([&] {
        EXPECT_EQ(driver->ops.size(), 1u);
        EXPECT_FALSE(panel->isDone());
        clickRow(longName.c_str());
    });
    step([&] { click(kOpen[0], kOpen[1]); });
    EXPECT_EQ(take(panel->run("Open", "/long")), "/long/" + longName);
}

// ---- the save flow -----------------------------------------------------------------------------------
TEST_F(FilePanelTest, SaveEntersFoldersAndAsksBeforeReplacing) {
    panel = make<JXFilePanel>();
    void* store = nullptr;
    auto type = [&](const char* s) {
        store = panel->window()->tree()->structHandle();
        driver->userEditField(store, panel->selField()->index(), s);
    };
    step([&] {
        type("docs");
        click(kOpen[0], kOpen[1]);
    });
    step([&] {
        EXPECT_STREQ(panel->curDir(), "/home/docs");
        EXPECT_STREQ(panel->selField()->text(), "new.txt");  // the default name back
        type("..");
        click(kOpen[0], kOpen[1]);
    });
    step([&] {
        EXPECT_STREQ(panel->curDir(), "/home");
        EXPECT_STREQ(panel->selField()->text(), "new.txt");
        type("a/b");
        click(kOpen[0], kOpen[1]);  // no folder "a" to save in: said so
    });
    step([&] {
        EXPECT_FALSE(panel->isDone());
        EXPECT_EQ(driver->lastAlertLines(), "The folder to save in cannot be opened.|/home/a|Check the path typed.");
        type("a.txt");
        driver->alertAnswers = {2};
        click(kOpen[0], kOpen[1]);
    });
    step([&] {
        EXPECT_FALSE(panel->isDone());
        EXPECT_EQ(driver->lastAlertLines(), "A file with this name already exists.|a.txt|Replace it?");
        driver->alertAnswers = {1};
        click(kOpen[0], kOpen[1]);
    });
    EXPECT_EQ(take(panel->runSave("Save", "/home", "new.txt")), "/home/a.txt");
    EXPECT_EQ(driver->alerts(), 3);
}

// A path typed into the name field is honoured: whole or from the current
// folder, saving into its folder when that exists (asking before replacing),
// going to it when it names a folder, and saying so when its folder is not there.
TEST_F(FilePanelTest, SaveHonoursAPathTypedIntoTheNameField) {
    struct Case {
        const char* typed;
        int32_t answer;      // to a replace question
        const char* chosen;  // null: the panel stays
        const char* dirAfter;
        const char* alert;  // the alert's lines, "" for none
    } cases[] = {
        {"/home/docs/new.txt", 0, "/home/docs/new.txt", "/home", ""},
        {"docs/fresh.txt", 0, "/home/docs/fresh.txt", "/home", ""},
        {"/home/docs/report.txt", 1, "/home/docs/report.txt", "/home",
         "A file with this name already exists.|report.txt|Replace it?"},
        {"docs/report.txt", 2, nullptr, "/home", "A file with this name already exists.|report.txt|Replace it?"},
        {"/home/docs", 0, nullptr, "/home/docs", ""},
        {"/home/docs/", 0, nullptr, "/home/docs", ""},
        {"/", 0, nullptr, "/", ""},
        {"/nowhere/x.txt", 0, nullptr, "/home", "The folder to save in cannot be opened.|/nowhere|Check the path typed."},
        {"/home/missing/", 0, nullptr, "/home", "This folder cannot be opened.|/home/missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        driver->log.clear();
        driver->steps.clear();
        driver->ranOut = false;
        driver->alertAnswers.clear();
        if (c.answer) driver->alertAnswers = {c.answer};
        panel = make<JXFilePanel>();
        step([&] {
            driver->userEditField(panel->window()->tree()->structHandle(), panel->selField()->index(), c.typed);
            click(kOpen[0], kOpen[1]);
        });
        step([&] {
            if (!panel->isDone()) click(kCancel[0], kCancel[1]);
        });
        EXPECT_EQ(take(panel->runSave("Save", "/home", "new.txt")), c.chosen ? c.chosen : "(null)");
        EXPECT_STREQ(panel->curDir(), c.dirAfter);
        EXPECT_EQ(driver->lastAlertLines(), c.alert);
        std::free(gFileLastDir);
        gFileLastDir = nullptr;
    }
}

// Return in the name field saves, as the Save button does; in an open panel
// it chooses nothing.
TEST_F(FilePanelTest, ReturnInTheNameFieldSaves) {
    for (bool save : {true, false}) {
        SCOPED_TRACE(save ? "save" : "open");
        driver->steps.clear();
        driver->ranOut = false;
        panel = make<JXFilePanel>();
        step([&] {
            driver->userEditField(panel->window()->tree()->structHandle(), panel->selField()->index(), "typed.txt");
            panel->window()->makeFirstResponder(panel->selField());
            driver->queueEvent(JXEventKeyDown, 0, 0, panel->window()->handle(), 0, 0, 13);
        });
        step([&] {
            if (!panel->isDone()) click(kCancel[0], kCancel[1]);
        });
        char* got = save ? panel->runSave("Save", "/home", "new.txt") : panel->run("Open", "/home");
        EXPECT_EQ(take(got), save ? "/home/typed.txt" : "(null)");
        std::free(gFileLastDir);
        gFileLastDir = nullptr;
    }
}

// An open panel's name field, by the Open button and by Return: a whole path
// is taken as it is, a name or a path from the folder shown opens what it
// names, a folder is gone into; with a row selected its name, edited or not,
// is chosen; with none, a name of nothing does nothing.
TEST_F(FilePanelTest, OpenPanelTakesANameOrPathTypedIntoTheNameField) {
    struct Case {
        const char* selectFirst;  // a row clicked before typing, or null
        const char* typed;        // null: the field as the click left it
        const char* chosen;       // null: the panel stays
        const char* dirAfter;
    } cases[] = {
        {nullptr, "b.txt", "/home/b.txt", "/home"},
        {nullptr, "docs/report.txt", "/home/docs/report.txt", "/home"},
        {nullptr, "/home/docs/report.txt", "/home/docs/report.txt", "/home"},
        {nullptr, "docs/../a.txt", "/home/a.txt", "/home"},
        {nullptr, "missing.txt", nullptr, "/home"},
        {nullptr, "/nowhere/x.txt", nullptr, "/home"},
        {nullptr, "docs", nullptr, "/home/docs"},
        {nullptr, "/home/docs/", nullptr, "/home/docs"},
        {"a.txt", nullptr, "/home/a.txt", "/home"},
        {"a.txt", "/home/docs/report.txt", "/home/docs/report.txt", "/home"},
        {"a.txt", "/srv/img/new.png", "/srv/img/new.png", "/home"},
        {"a.txt", "renamed.txt", "/home/renamed.txt", "/home"},
    };
    for (bool byReturn : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(byReturn ? "Return, " : "Open, ") + (c.selectFirst ? "row selected, " : "") +
                         (c.typed ? c.typed : "(untouched)"));
            driver->steps.clear();
            driver->ranOut = false;
            driver->log.clear();
            panel = make<JXFilePanel>();
            if (c.selectFirst) step([&] { clickRow(c.selectFirst); });
            step([&] {
                if (c.typed)
                    driver->userEditField(panel->window()->tree()->structHandle(), panel->selField()->index(),
                                          c.typed);
                if (byReturn) {
                    panel->window()->makeFirstResponder(panel->selField());
                    driver->queueEvent(JXEventKeyDown, 0, 0, panel->window()->handle(), 0, 0, 13);
                } else {
                    click(kOpen[0], kOpen[1]);
                }
            });
            step([&] {
                if (!panel->isDone()) click(kCancel[0], kCancel[1]);
            });
            EXPECT_EQ(take(panel->run("Open", "/home")), c.chosen ? c.chosen : "(null)");
            EXPECT_FALSE(driver->ranOut);
            EXPECT_STREQ(panel->curDir(), c.dirAfter);
            EXPECT_EQ(driver->alerts(), 0);
            std::free(gFileLastDir);
            gFileLastDir = nullptr;
        }
    }
}

// An exception thrown out of a callback while the panel runs leaves through
// run: the panel's window is closed and no longer the application's, the
// modal session is over, and a later panel runs as ever.
TEST_F(FilePanelTest, AnExceptionOutOfTheLoopClosesThePanelAndEndsItsSession) {
    struct Thrown : std::runtime_error {
        Thrown() : std::runtime_error("from a callback") {}
    };
    struct ThrowingPanel : JXFilePanel {
        void onFind(JXControl*) override { throw Thrown(); }
    };
    Ref<JXApplication> app = make<JXApplication>();
    gApp = app;
    Ref<JXWindow> document = make<JXWindow>();
    document->open("Document", JXRect{0, 0, 300, 200}, make<JXView>());
    app->addWindow(document);
    Ref<ThrowingPanel> p = make<ThrowingPanel>();
    step([&] {
        EXPECT_TRUE(app->inModal());
        EXPECT_EQ(app->windows()->count(), 2u);
        driver->queueEvent(JXEventMouseDown, kFind[0], kFind[1], p->window()->handle());
    });
    EXPECT_THROW(p->run("Open", "/home"), Thrown);
    EXPECT_FALSE(driver->ranOut);
    EXPECT_FALSE(p->window()->isOpen());
    EXPECT_EQ(app->windows()->count(), 1u);
    EXPECT_FALSE(app->inModal());
    EXPECT_TRUE(document->isOpen());

    panel = make<JXFilePanel>();
    step([&] { click(kCancel[0], kCancel[1]); });
    EXPECT_EQ(panel->run("Open", "/home"), nullptr);
    EXPECT_FALSE(driver->ranOut);
    EXPECT_EQ(app->windows()->count(), 1u);
    document->close();
    gApp = nullptr;
}

// Without a start folder (and no earlier run) the panel opens in the
// user's home folder, not at the root.
TEST_F(FilePanelTest, WithoutAStartFolderThePanelOpensAtHome) {
#if defined(_WIN32)
    const char* var = "USERPROFILE";
    const char *value = "C:\\Users\\someone", *want = "C:/Users/someone";
    auto put = [](const char* k, const char* v) { _putenv_s(k, v ? v : ""); };
#else
    const char* var = "HOME";
    const char *value = "/home", *want = "/home";
    auto put = [](const char* k, const char* v) { v ? setenv(k, v, 1) : unsetenv(k); };
#endif
    const char* before = std::getenv(var);
    const std::string saved = before ? before : "";
    put(var, value);
    for (const char* start : {static_cast<const char*>(nullptr), ""}) {
        driver->steps.clear();
        driver->ranOut = false;
        panel = make<JXFilePanel>();
        std::string dir;
        step([&] {
            dir = panel->curDir();
            click(kCancel[0], kCancel[1]);
        });
        EXPECT_EQ(panel->runSave("Save", start, "new.txt"), nullptr);
        EXPECT_EQ(dir, want);
        std::free(gFileLastDir);
        gFileLastDir = nullptr;
    }
    put(var, before ? saved.c_str() : nullptr);
}

TEST_F(FilePanelTest, SaveOfANewNameAsksNothing) {
    panel = make<JXFilePanel>();
    step([&] { click(kOpen[0], kOpen[1]); });
    EXPECT_EQ(take(panel->runSave("Save", "/home", "fresh.txt")), "/home/fresh.txt");
    EXPECT_EQ(driver->alerts(), 0);
}

// What a typed name or path names is asked of the file system itself, over a
// real folder: names the listing cannot carry are still there to replace; a
// path ending in a folder goes to that folder and is never handed over as
// the file to write; a name the file system cannot take is refused with a
// word; a text that fills the field saves once the user has seen it.
TEST_F(FilePanelTest, SaveAsksTheFileSystemWhatATypedNameOrPathNames) {
#if defined(_WIN32)
    GTEST_SKIP() << "names holding tabs and line breaks are POSIX ones";
#else
    driver->realFolders = true;
    char tmpl[] = "/tmp/jx-save-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string root = tmpl, start = root + "/a/b";
    for (const std::string& d : {root + "/a", start, start + "/sub"}) ASSERT_EQ(mkdir(d.c_str(), 0755), 0) << d;
    for (const char* f : {"tab\tname", "line\nbreak", "plain.txt"})
        if (FILE* fp = std::fopen((start + "/" + f).c_str(), "wb")) std::fclose(fp);
    // A whole path in this folder of n bytes.
    auto pathOf = [&](size_t n) { return start + "/" + std::string(n - start.size() - 1, 'q'); };
    const std::string p124 = pathOf(124), p127 = pathOf(127);
    const std::string replace = "A file with this name already exists.|";
    const std::string tooLong = "This name is too long for the file system.|" + std::string(60, 'n') + "\xE2\x80\xA6" +
                                "|Choose a shorter name.";
    const std::string fills = "The name fills the field and may have been cut short.|";
    struct Case {
        const char* what;
        std::string defName;  // what the panel opens with
        std::string typed;    // typed over it; empty: nothing typed
        std::vector<int32_t> answers;
        std::string chosen;  // empty: the panel stays
        std::string dirAfter;
        std::string alert;  // the last alert's lines; empty: none
    } cases[] = {
        {"a name holding a tab", "x", "tab\tname", {2}, "", start, replace + "tab\tname|Replace it?"},
        {"a name holding a line break", "x", "line\nbreak", {1}, start + "/line\nbreak", start,
         replace + "line\nbreak|Replace it?"},
        {"this folder", "x", ".", {}, "", start, ""},
        {"this folder with a slash", "x", "./", {}, "", start, ""},
        {"into a folder and out", "x", "sub/..", {}, "", start, ""},
        {"the folder above with a slash", "x", "../", {}, "", root + "/a", ""},
        {"two folders up", "x", "../..", {}, "", root, ""},
        {"a missing folder's parent", "x", "missing/..", {}, "", start, ""},
        {"a name of 300 bytes", std::string(300, 'n'), "", {}, "", start, tooLong},
        {"a name of 4 KB", std::string(4096, 'n'), "", {}, "", start, tooLong},
        {"a path of 124 bytes, saved once seen", "x", p124, {1}, p124, start, fills + p124 + "|Save under this name?"},
        {"a path of 127 bytes, kept back", "x", p127, {2}, "", start, fills + p127 + "|Save under this name?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        driver->log.clear();
        driver->steps.clear();
        driver->ranOut = false;
        driver->alertAnswers.assign(c.answers.begin(), c.answers.end());
        panel = make<JXFilePanel>();
        step([&] {
            if (!c.typed.empty())
                driver->userEditField(panel->window()->tree()->structHandle(), panel->selField()->index(),
                                      c.typed.c_str());
            click(kOpen[0], kOpen[1]);
        });
        step([&] {
            if (!panel->isDone()) click(kCancel[0], kCancel[1]);
        });
        EXPECT_EQ(take(panel->runSave("Save", start.c_str(), c.defName.c_str())),
                  c.chosen.empty() ? "(null)" : c.chosen);
        EXPECT_EQ(std::string(panel->curDir()), c.dirAfter);
        EXPECT_EQ(driver->lastAlertLines(), c.alert);
        EXPECT_FALSE(driver->ranOut);
        std::free(gFileLastDir);
        gFileLastDir = nullptr;
    }
    std::filesystem::remove_all(root);
#endif
}

// ---- modality ------------------------------------------------------------------------------------------
Ref<JXEvent> keyEvent(uint16_t key, uint16_t modifiers, int32_t handle) {
    Ref<JXEvent> e = make<JXEvent>();
    e->kind = JXEventKeyDown;
    e->key = key;
    e->modifiers = modifiers;
    e->handle = handle;
    return e;
}

// While the panel (or an alert over it) runs, the application's menu
// shortcuts and items do not reach the window beneath, nor do its presses or
// close requests; Escape cancels the panel, whichever way the keys come (a
// driver handing them to the application, or the panel's own loop). Once the
// panel is over, the same shortcut runs its item again.
TEST_F(FilePanelTest, WhileThePanelRunsTheMenusAndTheWindowBeneathTakeNoInput) {
    Ref<JXApplication> app = make<JXApplication>();  // keeps the installed driver
    gApp = app;
    DocumentMenus::install(app, JXRect{0, 0, 300, 200});
    std::vector<std::string>& menuRan = DocumentMenus::ran;
    Ref<JXWindow> document = DocumentMenus::document;
    const int32_t doc = document->handle();
    auto viaApp = [&](Ref<JXEvent> e) { app->dispatchEvent(e); };
    auto menuChoice = [](int32_t item) {
        Ref<JXEvent> e = make<JXEvent>();
        e->kind = JXEventMenuSelect;
        e->a = 2;  // the first title
        e->b = item;
        return e;
    };
    struct Case {
        const char* what;
        std::function<void()> input;
        bool duringAlert;       // given while the Replace? alert waits
        bool escapeThroughApp;  // else through the panel's own loop
    } cases[] = {
        {"Control+S handed to the application", [&] { viaApp(keyEvent('s', JX_MOD_CTRL, panel->window()->handle())); },
         false, true},
        {"Control+W handed to the application", [&] { viaApp(keyEvent('w', JX_MOD_CTRL, doc)); }, false, false},
        {"Control+S in the panel's own loop",
         [&] { driver->queueEvent(JXEventKeyDown, 0, 0, panel->window()->handle(), 0, 0, 's', JX_MOD_CTRL); }, false,
         false},
        {"the menu's Save and Close items", [&] { viaApp(menuChoice(0)); viaApp(menuChoice(1)); }, false, true},
        {"a press and a close request on the window beneath",
         [&] {
             Ref<JXEvent> e = make<JXEvent>();
             e->kind = JXEventMouseDown;
             e->handle = doc;
             e->x = e->y = 20;
             viaApp(e);
             e->kind = JXEventClose;
             viaApp(e);
         },
         false, true},
        {"Control+W and the Close item while an alert waits",
         [&] { viaApp(keyEvent('w', JX_MOD_CTRL, doc)); viaApp(menuChoice(1)); }, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        menuRan.clear();
        driver->steps.clear();
        driver->ranOut = false;
        driver->alertAnswers.clear();
        panel = make<JXFilePanel>();
        step([&] {
            if (c.duringAlert) {
                driver->duringAlert = c.input;
                driver->alertAnswers = {2};  // Cancel: the panel stays
                driver->userEditField(panel->window()->tree()->structHandle(), panel->selField()->index(), "a.txt");
                click(kOpen[0], kOpen[1]);
            } else {
                c.input();
            }
        });
        step([&] {
            EXPECT_EQ(menuRan, std::vector<std::string>{});
            EXPECT_TRUE(document->isOpen());
            EXPECT_FALSE(panel->isDone());
            if (c.escapeThroughApp) {
                viaApp(keyEvent(27, 0, panel->window()->handle()));
                EXPECT_TRUE(panel->isDone());
            } else {
                driver->queueEvent(JXEventKeyDown, 0, 0, panel->window()->handle(), 0, 0, 27);
            }
        });
        EXPECT_EQ(panel->runSave("Save", "/home", "new.txt"), nullptr);
        if (!c.escapeThroughApp) EXPECT_FALSE(driver->ranOut);  // Escape ended it, not the script's end
        EXPECT_TRUE(document->isOpen());
        EXPECT_FALSE(app->inModal());
        std::free(gFileLastDir);
        gFileLastDir = nullptr;
    }
    // The panel is over: the shortcut reaches the application's menu again.
    menuRan.clear();
    viaApp(keyEvent('s', JX_MOD_CTRL, doc));
    EXPECT_EQ(menuRan, std::vector<std::string>{"save"});
    DocumentMenus::remove();
    gApp = nullptr;
}

// The close box of the panel means Cancel, through the application or the
// panel's own loop, even while the panel is the application's only window (a
// program whose first act is an open panel): the run goes on, and the window
// the program opens next is its own.
TEST_F(FilePanelTest, ThePanelsCloseBoxCancelsItAndNeverEndsTheRun) {
    struct Starter : JXApplicationDelegate {
        std::function<int32_t(JXApplication*)> start;
        int32_t applicationDidStart(JXApplication* app) override { return start(app); }
    };
    for (bool throughApp : {true, false}) {
        SCOPED_TRACE(throughApp ? "close request handed to the application" : "close request in the panel's loop");
        driver->steps.clear();
        driver->ranOut = false;
        Ref<JXApplication> app = make<JXApplication>();
        gApp = app;
        Ref<Starter> d = make<Starter>();
        bool runningAfterPanel = false;
        std::string answer;
        Ref<JXWindow> main;
        d->start = [&](JXApplication* a) {
            panel = make<JXFilePanel>();
            step([&] {
                ASSERT_EQ(a->windows()->count(), 1u);  // the panel's, alone
                const int32_t h = panel->window()->handle();
                if (throughApp) {
                    Ref<JXEvent> e = make<JXEvent>();
                    e->kind = JXEventClose;
                    e->handle = h;
                    a->dispatchEvent(e);
                } else {
                    driver->queueEvent(JXEventClose, 0, 0, h);
                }
            });
            answer = take(panel->run("Open", "/home"));
            runningAfterPanel = a->isRunning();
            main = make<JXWindow>();
            main->open("Main", JXRect{0, 0, 200, 100}, make<JXView>());
            a->addWindow(main);
            driver->queueEvent(JXEventClose, 0, 0, main->handle());
            return 0;
        };
        app->setDelegate(d);
        const int stopsBefore = driver->callCount(JXOpRequestStop);
        // The loop ends with the main window's close.
        EXPECT_EQ(app->run(), 0);
        EXPECT_EQ(answer, "(null)");
        EXPECT_TRUE(runningAfterPanel);
        EXPECT_FALSE(panel->window()->isOpen());
        EXPECT_EQ(driver->callCount(JXOpRequestStop), stopsBefore + 1);  // the main window's close alone
        EXPECT_FALSE(main->isOpen());
        EXPECT_FALSE(app->inModal());
        main = nullptr;
        gApp = nullptr;
        std::free(gFileLastDir);
        gFileLastDir = nullptr;
    }
}

// The program closes its document, its last window, while the save panel
// runs over it: once the panel is over the run ends, as after any last
// window's close, unless the program opened another window meanwhile. The
// panel's own window never counts as the application's.
TEST_F(FilePanelTest, TheLastDocumentClosedUnderThePanelEndsTheRunWhenThePanelEnds) {
    struct Starter : JXApplicationDelegate {
        std::function<int32_t(JXApplication*)> start;
        int32_t applicationDidStart(JXApplication* app) override { return start(app); }
    };
    struct Case {
        const char* what;
        bool byApp;         // closeWindow, else the window's own close
        bool replace;       // another window opened before the close
        bool runningAfter;  // when the panel has returned
    } cases[] = {
        {"the document's own close", false, false, false},
        {"the application's closeWindow", true, false, false},
        {"a replacement opened first", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        driver->steps.clear();
        driver->ranOut = false;
        Ref<JXApplication> app = make<JXApplication>();
        gApp = app;
        Ref<JXWindow> document, replacement;
        bool panelRan = false, runningAfter = true;
        int stopsDuringPanel = -1;
        struct Item : Object {
            std::function<void()> run;
            void fire(JXMenuItem*) { run(); }
        };
        Ref<Item> save = make<Item>();
        Ref<JXMenuBar> bar = make<JXMenuBar>();
        bar->addMenu("File")->addItem("Save", JXMenuItem::Action(save.get(), &Item::fire))->setShortcut('s', false);
        save->run = [&] {
            panelRan = true;
            panel = make<JXFilePanel>();
            step([&] {
                if (c.replace) {
                    replacement = make<JXWindow>();
                    replacement->open("Next", JXRect{0, 0, 90, 60}, make<JXView>());
                    app->addWindow(replacement);
                }
                if (c.byApp) app->closeWindow(document);
                else document->close();
                EXPECT_TRUE(app->isRunning());  // the panel is still up
                stopsDuringPanel = driver->callCount(JXOpRequestStop);
                click(kCancel[0], kCancel[1]);
            });
            EXPECT_EQ(panel->runSave("Save", "/home", "a.txt"), nullptr);
            runningAfter = app->isRunning();
        };
        app->setMenuBar(bar);
        Ref<Starter> d = make<Starter>();
        d->start = [&](JXApplication* a) {
            document = make<JXWindow>();
            document->open("Document", JXRect{0, 0, 300, 200}, make<JXView>());
            a->addWindow(document);
            driver->queueEvent(JXEventKeyDown, 0, 0, document->handle(), 0, 0, 's', JX_MOD_CTRL);
            return 0;
        };
        app->setDelegate(d);
        const int stopsBefore = driver->callCount(JXOpRequestStop);
        EXPECT_EQ(app->run(), 0);
        EXPECT_TRUE(panelRan);
        EXPECT_EQ(stopsDuringPanel, stopsBefore);
        EXPECT_EQ(runningAfter, c.runningAfter);
        if (!c.runningAfter) EXPECT_EQ(driver->callCount(JXOpRequestStop), stopsBefore + 1);
        EXPECT_FALSE(document->isOpen());
        if (replacement) replacement->close();
        replacement = nullptr;
        gApp = nullptr;
        std::free(gFileLastDir);
        gFileLastDir = nullptr;
    }
}

// ---- the open panel -----------------------------------------------------------------------------------
TEST_F(FilePanelTest, OpenPanelUsesTheNativeDialogWhenThereIsOne) {
    driver->nativeOpen = true;
    driver->fileAnswers = {"/chosen/file.txt"};
    EXPECT_EQ(take(JXOpenPanel::run("Pick", "/start")), "/chosen/file.txt");
    EXPECT_EQ(driver->openWindowCount(), 0);
    // Cancelled: null, and no toolkit panel instead.
    EXPECT_EQ(JXOpenPanel::run("Pick", "/start"), nullptr);
    EXPECT_EQ(driver->callCount(JXOpWindowCreate), 0);
    // The native dialog always starts where it is told; it records nothing.
    EXPECT_EQ(driver->openStartDirs, (std::vector<std::string>{"/start", "/start"}));
    EXPECT_EQ(gFileLastDir, nullptr);
}

TEST_F(FilePanelTest, OpenPanelTakesLongNativePathsAndRefusesCutOnes) {
    driver->nativeOpen = true;
    const std::string fits = "/" + std::string(5000, 'p');
    const std::string tooLong = "/" + std::string(9000, 'q');
    driver->fileAnswers = {fits, tooLong};
    EXPECT_EQ(take(JXOpenPanel::run("Pick", "/")), fits);
    EXPECT_EQ(JXOpenPanel::run("Pick", "/"), nullptr);
}

TEST_F(FilePanelTest, OpenPanelFallsBackToTheToolkitPanel) {
    driver->nativeOpen = false;
    step([&] {
        const int32_t h = driver->lastWindow;
        EXPECT_EQ(driver->window(h)->title, "Pick one");
        driver->queueEvent(JXEventMouseDown, 20, 98 + 1 * FP_ROWH + 9, h);  // "docs"
    });
    step([&] { driver->queueEvent(JXEventMouseDown, 20, 98 + 1 * FP_ROWH + 9, driver->lastWindow); });
    step([&] { driver->queueEvent(JXEventMouseDown, kOpen[0], kOpen[1], driver->lastWindow); });
    // "..", "docs"... at /home; in /home/docs: "..", "draft.txt", "report.txt".
    EXPECT_EQ(take(JXOpenPanel::run("Pick one", "/home")), "/home/docs/draft.txt");
    EXPECT_EQ(driver->callCount(JXOpFileOpen), 0);
    // The second toolkit run starts where the first ended.
    step([&] {
        EXPECT_EQ(driver->listed.back(), "/home/docs");
        driver->queueEvent(JXEventClose, 0, 0, driver->lastWindow);
    });
    EXPECT_EQ(JXOpenPanel::runToolkit("Pick one", "/"), nullptr);
    EXPECT_FALSE(driver->ranOut);
}

// The save panel offers the native save dialog as the open panel offers
// the native open dialog, and the toolkit's panel in save mode without one.
TEST_F(FilePanelTest, SavePanelUsesTheNativeDialogWhenThereIsOne) {
    driver->nativeSave = true;
    driver->fileAnswers = {"/chosen/saved.txt"};
    EXPECT_EQ(take(JXSavePanel::run("Save as", "/start", "draft.txt")), "/chosen/saved.txt");
    EXPECT_EQ(JXSavePanel::run("Save as", "/start", "draft.txt"), nullptr);  // cancelled: no toolkit panel
    EXPECT_EQ(driver->callCount(JXOpWindowCreate), 0);
    EXPECT_EQ(driver->saveCalls, (std::vector<std::string>{"/start|draft.txt", "/start|draft.txt"}));
    driver->fileAnswers = {"/" + std::string(9000, 'q')};  // cut: nothing chosen
    EXPECT_EQ(JXSavePanel::run("Save as", "/start", "draft.txt"), nullptr);

    // Without one: the toolkit's panel, its name field holding the default
    // name, which Save takes.
    driver->nativeSave = false;
    step([&] {
        EXPECT_EQ(driver->window(driver->lastWindow)->title, "Save as");
        driver->queueEvent(JXEventMouseDown, kOpen[0], kOpen[1], driver->lastWindow);
    });
    EXPECT_EQ(take(JXSavePanel::run("Save as", "/home", "draft.txt")), "/home/draft.txt");
    EXPECT_EQ(driver->saveCalls.size(), 3u);
    EXPECT_FALSE(driver->ranOut);
}

// ---- drawing -------------------------------------------------------------------------------------------
// What the list and the header draw, from the recording graphics.
TEST_F(FilePanelTest, ListAndHeaderDrawRowsSizesScrollBarAndSortArrow) {
    using G = JXTestGraphics;
    auto drawn = [&](JXView* v, G::Op op) {
        std::vector<G::Call> out;
        for (const auto& c : driver->graphics->calls)
            if (c.origin == v->absoluteFrame() && c.op == op) out.push_back(c);
        return out;
    };
    auto paint = [&] {
        driver->graphics->clearCalls();
        panel->window()->displayAll();
        driver->flushPaints();
    };
    panel = make<JXFilePanel>();
    step([&] { clickRow("a.txt"); });
    step([&] {
        paint();
        JXView* list = panel->list();
        auto fills = drawn(list, G::FillRect);
        ASSERT_GE(fills.size(), 4u);
        EXPECT_EQ(fills[0].r, (JXRect{0, 0, 302, 180}));
        EXPECT_EQ(fills[0].pen, 0);
        EXPECT_EQ(fills[1].r, (JXRect{0, 3 * 18, 302, 18}));  // the selected row
        EXPECT_EQ(fills[1].pen, JX_PEN_SELECT);
        EXPECT_EQ(fills[fills.size() - 2].r, (JXRect{302, 0, 14, 180}));
        EXPECT_EQ(fills[fills.size() - 2].pen, 9);
        EXPECT_EQ(fills.back().r, (JXRect{304, 14, 10, 152}));  // six rows: the whole track
        std::vector<std::string> texts;
        for (const auto& t : drawn(list, G::DrawText))
            texts.push_back(t.text + "@" + std::to_string(t.r.x) + "," + std::to_string(t.r.y));
        EXPECT_EQ(texts, (std::vector<std::string>{"> ..@6,4", "> docs@6,22", "> Zed@6,40", "  a.txt@6,58",
                                                   "2.0K@272,58", "  b.txt@6,76", "10@284,76", "  notes@6,94",
                                                   "0@290,94"}));
        auto arrows = drawn(list, G::FillTriangle);
        ASSERT_EQ(arrows.size(), 2u);
        EXPECT_EQ(arrows[0].values, (std::vector<int32_t>{309, 3, 305, 11, 313, 11}));
        EXPECT_EQ(arrows[1].values, (std::vector<int32_t>{305, 169, 313, 169, 309, 177}));

        JXView* header = panel->header();
        auto slices = drawn(header, G::DrawTheme);
        ASSERT_EQ(slices.size(), 2u);
        EXPECT_EQ(slices[0].text, "header.pressed");
        EXPECT_EQ(slices[0].r, (JXRect{0, 0, 228, 18}));
        EXPECT_EQ(slices[1].text, "header");
        EXPECT_EQ(slices[1].r, (JXRect{228, 0, 74, 18}));
        auto up = drawn(header, G::FillTriangle);
        ASSERT_EQ(up.size(), 1u);
        EXPECT_EQ(up[0].values, (std::vector<int32_t>{214, 13, 222, 13, 218, 5}));
        click(10 + 300, 85);  // Size
        click(10 + 300, 85);  // Size again: descending
    });
    step([&] {
        paint();
        auto slices = drawn(panel->header(), G::DrawTheme);
        ASSERT_EQ(slices.size(), 2u);
        EXPECT_EQ(slices[0].text, "header");
        EXPECT_EQ(slices[1].text, "header.pressed");
        auto down = drawn(panel->header(), G::FillTriangle);
        ASSERT_EQ(down.size(), 1u);
        EXPECT_EQ(down[0].values, (std::vector<int32_t>{288, 5, 296, 5, 292, 13}));
        click(kRecent[0], kRecent[1]);
    });
    step([&] {
        paint();
        // Recent entries are full paths without a size.
        for (const auto& t : drawn(panel->list(), G::DrawText)) EXPECT_EQ(t.r.x, 6) << t.text;
        click(kCancel[0], kCancel[1]);
    });
    Ref<JXFilePanel> seed = make<JXFilePanel>();
    seed->addRecent("/r/one");
    EXPECT_EQ(panel->run("Open", "/home"), nullptr);
}

// Views whose panel is gone draw their plain look and ignore the mouse.
TEST_F(FilePanelTest, ViewsWithoutAPanelDrawPlainAndIgnoreClicks) {
    Ref<JXFileListView> list = make<JXFileListView>();
    Ref<JXFileHeader> header = make<JXFileHeader>();
    {
        Ref<JXFilePanel> p = make<JXFilePanel>();
        list->setPanel(p);
        header->setPanel(p);
    }
    EXPECT_EQ(list->panel(), nullptr);
    Ref<JXWindow> w = make<JXWindow>();
    Ref<JXView> root = make<JXView>();
    w->open("bare", JXRect{0, 0, 400, 300}, root);
    root->addSubview(header, JXRect{10, 10, 316, 18});
    root->addSubview(list, JXRect{10, 28, 316, 180});
    driver->graphics->clearCalls();
    w->displayAll();
    driver->flushPaints();
    int listCalls = 0, arrows = 0;
    for (const auto& c : driver->graphics->calls) {
        if (c.origin == list->absoluteFrame()) {
            ++listCalls;
            EXPECT_EQ(c.r, (JXRect{0, 0, 302, 180}));
        }
        if (c.origin == header->absoluteFrame() && c.op == JXTestGraphics::FillTriangle) {
            ++arrows;
            EXPECT_EQ(c.values, (std::vector<int32_t>{214, 13, 222, 13, 218, 5}));
        }
    }
    EXPECT_EQ(listCalls, 1);
    EXPECT_EQ(arrows, 1);
    Ref<JXEvent> e = make<JXEvent>();
    e->kind = JXEventMouseDown;
    e->x = 20, e->y = 40, e->handle = w->handle();
    list->mouseDown(e);
    header->mouseDown(e);
    w->close();
}

}  // namespace
