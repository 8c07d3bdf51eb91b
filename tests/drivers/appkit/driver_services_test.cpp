// The macOS driver's services, panels and OpenGL against the recording
// stand-in of the bridge: the calendar answers, the GL surface following its
// node, the GL frame standing in for the node's own paint, and the answers
// the view core reads.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "drivers/appkit/JXAppKitDriver.h"
#include "foundation/Log.h"
#include "support/FileEdgeCases.h"
#include "support/FileRenameContract.h"
#include "support/ListingEdgeCases.h"
#include "support/appkit/AKRecordingBridge.h"
#include "support/appkit/AKRecordingServices.h"
#include "toolkit/core/JXGLView.h"
#include "toolkit/core/JXWindow.h"

namespace {

class AppKitServicesDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        gAKRec.reset();
        gAKRecSvc.reset();
        gAKDrawOX = gAKDrawOY = 0;
        d = make<JXAppKitDriver>();
        t = d->structNew();
        root = add(-1, JXKindView, 0, 0, 400, 300);
    }
    void TearDown() override {
        d->structFree(t);
        gAKUserFn = nullptr;
        gAKUserUd = nullptr;
        gAKDrawOX = gAKDrawOY = 0;
        gAKRec.reset();
        gAKRecSvc.reset();
    }
    int32_t add(int32_t parent, int32_t kind, int32_t x, int32_t y, int32_t w, int32_t h) {
        const int32_t i = d->structAppend(t, kind, x, y, w, h);
        if (parent >= 0) d->structAddChild(t, parent, i);
        return i;
    }

    Ref<JXAppKitDriver> d;
    void* t = nullptr;
    int32_t root = 0;
};

// The calendar used to answer all zeros: every date on macOS was the default date.
TEST_F(AppKitServicesDriverTest, CalendarAnswersTheCurrentUTCTime) {
    int32_t f[7] = {0, 0, 0, 0, 0, 0, -1};
    const std::time_t before = std::time(nullptr);
    d->nowUTC(f);
    const std::time_t after = std::time(nullptr);
    std::tm lo{}, hi{};
    gmtime_r(&before, &lo);
    gmtime_r(&after, &hi);
    EXPECT_GE(f[0], lo.tm_year + 1900);
    EXPECT_LE(f[0], hi.tm_year + 1900);
    EXPECT_GE(f[1], 1);
    EXPECT_LE(f[1], 12);
    EXPECT_GE(f[2], 1);
    EXPECT_LE(f[2], 31);
    EXPECT_GE(f[6], 0);
    EXPECT_LE(f[6], 999999);
    d->nowUTC(nullptr);  // no buffer, no write
}

TEST_F(AppKitServicesDriverTest, GLSurfaceFollowsItsNodeOnceRealised) {
    Ref<JXGLView> view = make<JXGLView>();
    const int32_t box = add(root, JXKindBox, 10, 20, 200, 200);
    const int32_t gl = add(box, JXKindGLView, 5, 6, 120, 80);
    d->structSetPeer(t, gl, view.get());
    d->structSetFrame(t, gl, 5, 6, 120, 80);
    EXPECT_TRUE(gAKRec.calls("gl_").empty());  // no window yet
    d->realizeTree(3, t);
    gAKRec.log.clear();
    d->structSetFrame(t, gl, 7, 8, 100, 50);
    d->structSetFrame(t, box, 10, 20, 200, 200);  // not a GL node
    d->structSetHidden(t, gl, 1);
    d->structSetFrame(t, gl, 7, 8, 100, 50);
    const std::vector<std::string> want = {"gl_place 3 17 28 100 50 0", "gl_resize 100 50",
                                           "gl_place 3 17 28 100 50 1", "gl_resize 100 50"};
    EXPECT_EQ(gAKRec.calls("gl_"), want);
    d->structSetPeer(t, gl, nullptr);
}

// Realising a tree places its GL surfaces at once, self-drawn or with native controls.
TEST_F(AppKitServicesDriverTest, RealisingPlacesGLSurfaces) {
    for (const int32_t interactive : {0, 1}) {
        SCOPED_TRACE(interactive);
        gAKRec.interactive = interactive;
        void* tree = d->structNew();
        const int32_t top = d->structAppend(tree, JXKindView, 0, 0, 400, 300);
        const int32_t box = d->structAppend(tree, JXKindBox, 10, 20, 200, 200);
        d->structAddChild(tree, top, box);
        const int32_t gl = d->structAppend(tree, JXKindGLView, 5, 6, 120, 80);
        d->structAddChild(tree, box, gl);
        Ref<JXGLView> view = make<JXGLView>();
        d->structSetPeer(tree, gl, view.get());
        gAKRec.log.clear();
        d->realizeTree(4, tree);
        const std::vector<std::string> want = {"gl_place 4 15 26 120 80 0", "gl_resize 120 80"};
        EXPECT_EQ(gAKRec.calls("gl_"), want);
        // A hidden box hides the surface inside it, though the GL node's own flag is clear.
        d->structSetHidden(tree, box, 1);
        gAKRec.log.clear();
        d->realizeTree(4, tree);
        const std::vector<std::string> hidden = {"gl_place 4 15 26 120 80 1", "gl_resize 120 80"};
        EXPECT_EQ(gAKRec.calls("gl_"), hidden);
        d->structSetPeer(tree, gl, nullptr);
        d->structFree(tree);
    }
    gAKRec.interactive = 0;
}

std::vector<int32_t> gVisits;
int32_t visit(void*, int32_t node, void*) {
    gVisits.push_back(node);
    return 0;
}

// A presented frame replaces the node's own drawing (and its children's);
// without one the view core's callback paints it as any other view.
TEST_F(AppKitServicesDriverTest, PresentedGLFrameStandsInForTheNodesPaint) {
    Ref<JXGLView> view = make<JXGLView>();
    const int32_t gl = add(root, JXKindGLView, 30, 40, 64, 32);
    const int32_t child = add(gl, JXKindView, 0, 0, 8, 8);
    d->structSetPeer(t, gl, view.get());
    d->treeSetUserDraw(visit, nullptr);
    d->setDrawOffset(10, 5);
    struct Case {
        int32_t drew;
        std::vector<int32_t> visits;
    } cases[] = {{1, {root}}, {0, {root, gl, child}}};
    for (const Case& c : cases) {
        gAKRecSvc.glDrew = c.drew;
        gAKRec.log.clear();
        gVisits.clear();
        d->treeDraw(t, 0, 0, 0, 0, 0);
        EXPECT_EQ(gAKRec.calls("gl_draw_view"), std::vector<std::string>{"gl_draw_view 20 35 64 32"});
        EXPECT_EQ(gVisits, c.visits) << "drew " << c.drew;
    }
    d->structSetPeer(t, gl, nullptr);
}

TEST_F(AppKitServicesDriverTest, GLAnswers) {
    Ref<JXGLView> view = make<JXGLView>();
    EXPECT_EQ(d->glKind(), JX_GL_GL33);
    EXPECT_FALSE(d->compositesWithGL());
    gAKRecSvc.glMake = 0;
    EXPECT_EQ(d->makeGLContext(view.get()), nullptr);
    gAKRecSvc.glMake = 3;
    EXPECT_NE(d->makeGLContext(view.get()), nullptr);

    int32_t pw = -1, ph = -1;
    EXPECT_EQ(d->glDrawableSize(view.get(), &pw, &ph), 0);  // no surface
    EXPECT_EQ(pw, -1);
    gAKRecSvc.glSizes[0] = 200, gAKRecSvc.glSizes[1] = 100, gAKRecSvc.glSizes[2] = 400, gAKRecSvc.glSizes[3] = 200;
    EXPECT_EQ(d->glDrawableSize(view.get(), &pw, &ph), 1);  // pixels, not points
    EXPECT_EQ(pw, 400);
    EXPECT_EQ(ph, 200);
}

TEST_F(AppKitServicesDriverTest, NativeDialogsAreOfferedButNotNavigation) {
    EXPECT_TRUE(d->hasNativeFileOpen());
    EXPECT_TRUE(d->hasNativeFileSave());
    EXPECT_TRUE(d->hasNativeColorPicker());
    EXPECT_TRUE(d->hasNativeFontPicker());
    EXPECT_FALSE(d->hasNativeNavigation());
    EXPECT_EQ(d->navAttach(1, 1, 0, 0, 10, 10), nullptr);
    for (int32_t answer : {0, 1}) {
        gAKRecSvc.answer = answer;
        char buf[16] = "";
        EXPECT_EQ(d->settingGet("d", "k", buf, sizeof buf), answer != 0);
        EXPECT_EQ(d->settingSet("d", "k", "v"), answer != 0);
        EXPECT_EQ(d->settingRemove("d", "k"), answer != 0);
        EXPECT_EQ(d->audioPlay(nullptr, 0, 0), answer != 0);
        EXPECT_EQ(d->appSetIcon(nullptr, 1, 1, 0), answer != 0);
    }
}

// Files are renamed through the shared POSIX helper, as on Linux.
TEST_F(AppKitServicesDriverTest, RenameKeepsTheDriverContract) {
    jxCheckFileRenameContract(d.get(), std::filesystem::temp_directory_path());
}

// The same helper keeps a file moved or copied onto another name of itself,
// through a second mount of its folder too, as it was.
TEST_F(AppKitServicesDriverTest, AMoveOrCopyOntoItselfUnderAnotherNameChangesNothing) {
    jxCheckSameFileUnderTwoNames(d.get(), std::filesystem::temp_directory_path());
}

// Listings go through the same helper: a name its lines cannot carry is left
// out, and an entry deep in a tree, past PATH_MAX, keeps its kind and size.
TEST_F(AppKitServicesDriverTest, ListingLeavesOutOddNamesAndKnowsEntriesPastPathMax) {
    jxCheckListingOfOddNamesAndLongPaths(d.get(), std::filesystem::temp_directory_path());
}

// Moves between disks go through the same helper: a failure leaves both
// files, and a link at the target is replaced, not written through.
TEST_F(AppKitServicesDriverTest, MoveAcrossDisksKeepsTheDriverContract) {
    char tmpl[] = "/tmp/jx-akmove-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    chmod(tmpl, 0755);  // the source folder is read by another user
    const std::filesystem::path other = jxOtherDiskFolder(tmpl);
    if (other.empty()) {
        std::filesystem::remove_all(tmpl);
        GTEST_SKIP() << "no second file system: /dev/shm is missing or on the same disk as /tmp";
    }
    jxCheckFileMoveAcrossDisks(d.get(), tmpl, other, &jxCallUnableToWrite, true);
    std::filesystem::remove_all(other);
    std::filesystem::remove_all(tmpl);
}

// Copies go through the same helper: a full disk or a folder the user may
// not write never leaves the file cut.
TEST_F(AppKitServicesDriverTest, CopyOntoAFileOnAFullDiskLeavesItWholeOrReplaced) {
    char tmpl[] = "/tmp/jx-akcopy-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    jxCheckFileCopyOntoAFileOnASmallDisk(d.get(), tmpl);
    std::filesystem::remove_all(tmpl);
}

// A Move between disks that cannot end leaves the original as it was.
TEST_F(AppKitServicesDriverTest, FailedMoveAcrossDisksKeepsTheOriginalsOwnerAndTimes) {
    char tmpl[] = "/tmp/jx-akkeep-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    chmod(tmpl, 0755);  // the source folder is read by another user
    const std::filesystem::path other = jxOtherDiskFolder(tmpl);
    if (!other.empty()) {
        jxCheckFailedMoveAcrossDisksKeepsTheOriginal(d.get(), tmpl, other);
        std::filesystem::remove_all(other);
    }
    std::filesystem::remove_all(tmpl);
    if (other.empty()) GTEST_SKIP() << "no second file system: /dev/shm is missing or on the same disk as /tmp";
}

// Runs check on a fresh folder under /tmp, removed with all it holds after.
void inFreshFolder(const std::function<void(const std::filesystem::path&)>& check) {
    char tmpl[] = "/tmp/jx-akfiles-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    check(tmpl);
    std::filesystem::remove_all(tmpl);
}

// A Move between disks whose original is on a full disk and whose last step
// fails leaves the original under its name, as on Linux.
TEST_F(AppKitServicesDriverTest, FailedMoveFromAFullDiskKeepsTheOriginalUnderItsName) {
    inFreshFolder([&](const std::filesystem::path& dir) { jxCheckFailedMoveFromAFullDiskKeepsTheOriginal(d.get(), dir); });
}

// Copy and Move never put a plain file in place of a named pipe, a device
// node or a socket, and a link at the target stays as each promises.
TEST_F(AppKitServicesDriverTest, CopyAndMoveOntoWhatIsNoRegularFile) {
    inFreshFolder([&](const std::filesystem::path& dir) {
        const std::filesystem::path other = jxOtherDiskFolder(dir);
        jxCheckCopyAndMoveOntoWhatIsNoRegularFile(d.get(), dir, other);
        if (!other.empty()) std::filesystem::remove_all(other);
    });
}

// A file that reports more bytes than it holds (sysfs) is copied whole.
TEST_F(AppKitServicesDriverTest, CopyOfAFileWhoseSizeIsNotWhatItReads) {
    inFreshFolder([&](const std::filesystem::path& dir) { jxCheckCopyOfFilesWhoseSizeIsNotWhatTheyRead(d.get(), dir); });
}

// A window opened before boot (before the application's run) stays closed
// and says why; the bridge is not asked for one. Nothing in this program
// boots the driver.
TEST_F(AppKitServicesDriverTest, AWindowOpenedBeforeBootStaysClosed) {
    static std::vector<std::string> warnings;
    const Log::Monitor monitor([](const String*, uint8_t level, const String* message) {
        if (level == Log::levelWarning()) warnings.push_back(message->cString());
    });
    Log::addMonitor(monitor);
    gDriver = d.get();
    Ref<JXWindow> early = make<JXWindow>();
    early->open("Too early", JXRect{0, 0, 100, 80}, make<JXView>().get());
    Log::removeMonitor(monitor);
    EXPECT_FALSE(early->isOpen());
    early = nullptr;  // its tree goes back to the driver that made it
    gDriver = nullptr;
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("has not started"), std::string::npos) << warnings[0];
}

}  // namespace
