// The AppKit bridge's services, alerts and panels, GL surfaces and dumps, run
// against the model of AppKit (the user's answers to modal dialogs are
// scripted in the model). Every case closes its windows and puts the
// bridge's and the model's settings back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "drivers/appkit/JXAppKitDriver.h"
#include "drivers/appkit/jx_ak.h"
#include "support/appkit/model/AKModel.h"
#include "support/appkit/model/AKModelServices.h"
#include "support/RewrittenFileContract.h"
#include "support/SettingsContract.h"
#include "toolkit/panels/JXKeyValueStore.h"

// Checks the C calls of the AppKit bridge by scripting the model first, making a bridge call, then
// comparing its answer with what the model recorded. A base fixture boots the bridge headless and
// remembers windows and files for clean-up; the settings, GL and drop fixtures build on it and
// must call its SetUp first and its TearDown last. Many checks read the model's log, so a test
// clears the log just before the step it measures. Windows are known by small bridge handles and
// separately by the model's window numbers, and the two are not interchangeable. The function here
// hands LeakSanitizer a suppression for leaks that come from the Objective-C runtime.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libobjc.so\n";
}

// GL calls an application makes on its context (the model's GL).
extern "C" {
// Declared by hand, so the tests need no GL header; that is why the calls below pass their
// enumerants as bare numbers.
void glEnable(uint32_t cap);
void glDisable(uint32_t cap);
void glScissor(int32_t x, int32_t y, int32_t w, int32_t h);
void glClearColor(float r, float g, float b, float a);
void glClear(uint32_t mask);
}

namespace {

// Returns copies in log order, so a result stays valid after a later ak_model_log_clear and can be
// compared with a whole expected sequence. The match is on the start of the line only.
std::vector<std::string> logLines(const char* prefix) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < ak_model_log_count(); ++i)
        if (std::strncmp(ak_model_log_line(i), prefix, std::strlen(prefix)) == 0) out.push_back(ak_model_log_line(i));
    return out;
}

std::string readFile(const std::string& path) {
    // Binary mode keeps the bytes of an image unchanged. A file that cannot be opened gives an
    // empty string, so a missing dump shows up as a failed comparison.
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// What a window's content draws: rectangles of colour, top-down.
struct Fill {
    // The members stand in the order of jx_ak_fill's arguments: place, size, then red, green, blue
    // and alpha from 0 to 255.
    int32_t x, y, w, h, r, g, b, a;
};
// The user data is the caller's own vector, read again at each drawing. It must outlive the
// window's content, and a test can change the picture by assigning to the vector and invalidating
// the window.
void drawFills(int32_t, int32_t, int32_t, int32_t, int32_t, void* ud) {
    for (const Fill& f : *static_cast<std::vector<Fill>*>(ud)) jx_ak_fill(f.x, f.y, f.w, f.h, f.r, f.g, f.b, f.a);
}

// Each test starts headless with a temporary directory of its own. Whatever it opens should go
// through window() or file(), because TearDown closes and deletes only what those lists hold.
class AppKitBridgeServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Headless is the starting state, so a panel opened by a test answers at once; tests that
        // need a scripted user turn interaction on themselves.
        jx_ak_set_interactive(0);
        jx_ak_boot();
        // An array rather than a pointer to a literal, because mkdtemp writes the final name over
        // the X characters in place.
        char tmpl[] = "/tmp/jx-ak-bridge-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        // A test that closes a window itself must take it out of this list, or it would be closed
        // a second time here.
        for (int32_t h : windows) jx_ak_window_close(h);
        jx_ak_set_interactive(0);
        jx_ak_gl_test_max(0);
        // These values match what the tests take for granted unless they say otherwise: one pixel
        // to a point, four samples and a largest GL size of 16384. The writable switch of the
        // defaults is not among them, so a test that turns it off turns it on again itself.
        ak_model_set_backing_scale(1);
        ak_model_gl_limits(4, 16384);
        ak_model_defaults_clear();
        ak_model_panel_answer(0, nullptr);
        ak_model_chooser_answer(nullptr, 0, 0, 0);
        ak_model_font_pick(nullptr, 0, 0, 0);
        ak_model_alert_press(0);
        // A path that was registered but never written makes remove fail, which does no harm. The
        // directory can go only once it is empty, so every file written into it has to be in the
        // list.
        for (const std::string& f : files) std::remove(f.c_str());
        rmdir(dir.c_str());
    }
    int32_t window(int32_t w, int32_t h, std::vector<Fill>* fills = nullptr) {
        const int32_t handle = jx_ak_window_create(0, 0, w, h);
        // Zero means that no window was made, so there is nothing to close later.
        if (handle) windows.push_back(handle);
        if (fills) jx_ak_window_set_content(handle, drawFills, fills);
        return handle;
    }
    std::string file(const char* name) {
        // Only registers the path for deletion; the file itself is made by whatever the test
        // calls. The caller gets a copy of the string, so later growth of the list does not
        // disturb it.
        files.push_back(dir + "/" + name);
        return files.back();
    }

    std::vector<int32_t> windows;
    std::vector<std::string> files;
    std::string dir;
};

// ---- settings -----------------------------------------------------------------------------------
// A domain the platform refuses as a suite is refused: it never reaches the
// standard defaults, which are the shared domain's.
TEST_F(AppKitBridgeServicesTest, SettingsGoToTheirSuiteOrTheStandardDefaults) {
    // An empty domain and a null one both mean the shared domain, which the model keeps under the
    // empty name.
    const struct {
        const char* domain;
        const char* stored;  // where the model keeps it
    } cases[] = {{"com.example.notes", "com.example.notes"}, {"", ""}, {nullptr, ""}};
    for (const char* refused : {AK_MODEL_APP_ID, "NSGlobalDomain"}) {
        // The buffer starts with other text, so the check for an empty string proves that a
        // refused read clears it.
        char out[8] = "zz";
        EXPECT_EQ(jx_ak_setting_set(refused, "width", "640"), 0) << refused;
        // Counting all stored values, rather than looking one up, also catches a value that landed
        // in some other domain.
        EXPECT_EQ(ak_model_default_count(), 0) << refused;
        EXPECT_EQ(jx_ak_setting_get(refused, "width", out, sizeof out), 0) << refused;
        EXPECT_STREQ(out, "");
        EXPECT_EQ(jx_ak_setting_remove(refused, "width"), 0) << refused;
    }
    for (const auto& c : cases) {
        const char* name = c.domain ? c.domain : "(null)";
        ASSERT_EQ(jx_ak_setting_set(c.domain, "width", "640"), 1) << name;
        // Asks the model directly, so a set and a get that were wrong in the same way could not
        // hide each other.
        EXPECT_STREQ(ak_model_default(c.stored, "width"), "640") << name;
        char out[8] = "zz";
        EXPECT_EQ(jx_ak_setting_get(c.domain, "width", out, sizeof out), 1) << name;
        EXPECT_STREQ(out, "640");
        EXPECT_EQ(jx_ak_setting_remove(c.domain, "width"), 1) << name;
        EXPECT_EQ(ak_model_default(c.stored, "width"), nullptr) << name;
    }
    // Three accepted domains with one set and one removal each make 3 x 2 = 6. The refused calls
    // and the reads add nothing.
    EXPECT_EQ(ak_model_default_syncs(), 6);  // every change is written at once
}

// Before the application exists the Mac build's settings store uses a
// driver that is never booted: its settings reach the user defaults all the
// same, since NSUserDefaults needs no running application.
TEST_F(AppKitBridgeServicesTest, SettingsOfADriverNeverBootedReachTheDefaults) {
    // The fixture has booted the bridge, but this driver object is new and its own boot is never
    // called.
    Ref<JXAppKitDriver> unbooted = make<JXAppKitDriver>();
    ASSERT_TRUE(unbooted->settingSet("com.example.early", "colour", "blue"));
    EXPECT_STREQ(ak_model_default("com.example.early", "colour"), "blue");
    char out[16] = {};
    // A second driver object reads the value, which shows that it lives in the user defaults and
    // not inside the driver that wrote it.
    ASSERT_TRUE(make<JXAppKitDriver>()->settingGet("com.example.early", "colour", out, sizeof out));
    EXPECT_STREQ(out, "blue");
    EXPECT_TRUE(unbooted->settingRemove("com.example.early", "colour"));
    EXPECT_EQ(ak_model_default("com.example.early", "colour"), nullptr);
}

// A value that does not reach the disk is answered false, so the store's
// setter says so too; a removal the same.
TEST_F(AppKitBridgeServicesTest, SettingsThatDoNotReachTheDiskAnswerFalse) {
    // Must be switched back within the test, since TearDown does not restore it and later tests
    // would find their writes refused.
    ak_model_set_defaults_writable(0);
    EXPECT_EQ(jx_ak_setting_set("com.example.full", "k", "v"), 0);
    EXPECT_EQ(jx_ak_setting_remove("com.example.full", "k"), 0);
    ak_model_set_defaults_writable(1);
    // The same calls succeed once writing is allowed again, so the zeros above came from the disk
    // and not from the domain or key.
    EXPECT_EQ(jx_ak_setting_set("com.example.full", "k", "v"), 1);
    EXPECT_EQ(jx_ak_setting_remove("com.example.full", "k"), 1);
}

// A change the disk refused leaves what this run reads as the next run
// will read it: the value before, or no value. Every setter of the settings
// store and its removal, over a key that held a value and one that held none.
TEST_F(AppKitBridgeServicesTest, ARefusedChangeLeavesTheValueBefore) {
    Ref<JXAppKitDriver> driver = make<JXAppKitDriver>();
    // gDriver is a plain pointer that does not keep the driver alive, so the local reference has
    // to last until the pointer is cleared at the end of the test.
    gDriver = driver.get();
    struct Change {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing; it lets
        // four setters with different value types share one loop.
        bool (*apply)(JXKeyValueStore*, const char*);
    };
    const Change changes[] = {
        {"setString", [](JXKeyValueStore* s, const char* k) { return s->setString(k, "refused"); }},
        {"setInt", [](JXKeyValueStore* s, const char* k) { return s->setInt(k, 77); }},
        {"setBool", [](JXKeyValueStore* s, const char* k) { return s->setBool(k, true); }},
        {"removeKey", [](JXKeyValueStore* s, const char* k) { return s->removeKey(k); }},
    };
    int round = 0;
    for (const Change& c : changes) {
        // The cast is needed: a braced list of a string literal and a bare nullptr has no single
        // element type to deduce.
        for (const char* before : {"kept", static_cast<const char*>(nullptr)}) {
            SCOPED_TRACE(std::string(c.what) + (before ? " over a value" : " over no value"));
            // A fresh domain for each round, four changes times two starting states, so no round
            // sees what an earlier one left behind.
            const std::string domain = "com.example.refused" + std::to_string(++round);
            Ref<JXKeyValueStore> store = JXKeyValueStore::forDomain(domain.c_str());
            // The earlier value is stored while writing still works; only the change under test
            // meets the refusal.
            if (before) ASSERT_TRUE(store->setString("k", before));
            ak_model_set_defaults_writable(0);
            EXPECT_FALSE(c.apply(store.get(), "k"));
            // Writing is allowed again before the reads, so they show what the refused change left
            // behind and not an effect of the refusal still being in force.
            ak_model_set_defaults_writable(1);
            char out[32] = "";
            // What the next run reads, and what this run reads of the domain.
            EXPECT_EQ(jx_ak_setting_get(domain.c_str(), "k", out, sizeof out), before ? 1 : 0);
            EXPECT_STREQ(out, before ? before : "");
            // Asks the same store object that made the refused change, which would expose a new
            // value kept in memory only. A null string means no value and is compared as "(none)".
            Ref<String> now = store->stringFor("k");
            EXPECT_STREQ(now ? now->cString() : "(none)", before ? before : "(none)");
        }
    }
    gDriver = nullptr;
}

TEST_F(AppKitBridgeServicesTest, ReadingCutsToTheBufferAndMissingKeysEmptyIt) {
    ASSERT_EQ(jx_ak_setting_set("", "k", "x"), 1);
    char out[4] = "zzz";
    // A capacity of 2 holds the one character and its terminator, so the value comes back whole.
    EXPECT_EQ(jx_ak_setting_get("", "k", out, 2), 1);
    EXPECT_STREQ(out, "x");
    std::strcpy(out, "zzz");
    // A capacity of 1 leaves room for the terminator only. The answer is still 1 because the key
    // exists, so the return value tells whether a key was found, not whether its text fitted.
    EXPECT_EQ(jx_ak_setting_get("", "k", out, 1), 1);
    EXPECT_STREQ(out, "");
    // Refilled before the next read, since the buffer is already empty and could not show that a
    // missing key clears it.
    std::strcpy(out, "zzz");
    EXPECT_EQ(jx_ak_setting_get("", "missing", out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    // A missing buffer or a missing key answers 0 rather than being read as an empty one.
    EXPECT_EQ(jx_ak_setting_get("", "k", nullptr, 4), 0);
    EXPECT_EQ(jx_ak_setting_get("", nullptr, out, 4), 0);
    // Removing a key that was never stored counts as success, because the state asked for already
    // holds.
    EXPECT_EQ(jx_ak_setting_remove("", "never-stored"), 1);
}

// Text that is not UTF-8 used to become Latin-1 text: another key or value
// than the caller's. It is refused now, and nothing is stored.
TEST_F(AppKitBridgeServicesTest, SettingsRefuseTextThatIsNotUTF8) {
    const struct {
        const char *domain, *key, *value;
    } cases[] = {
        {"", "caf\xE9", "1"},        // Latin-1 key
        {"", "k", "\xC3"},           // value cut inside a character
        {"", "\x80k", "v"},          // a stray continuation byte
        {"", nullptr, "v"},
        {"", "k", nullptr},
    };
    // Each row spoils just one part, the key or the value, so a refusal cannot be owed to another
    // part of the same row.
    for (const auto& c : cases) EXPECT_EQ(jx_ak_setting_set(c.domain, c.key, c.value), 0);
    EXPECT_EQ(ak_model_default_count(), 0);
    char out[8] = "zz";
    // Reading and removing refuse the bad key as well, so it cannot reach some other key by being
    // converted.
    EXPECT_EQ(jx_ak_setting_get("", "caf\xE9", out, sizeof out), 0);
    EXPECT_EQ(jx_ak_setting_remove("", "caf\xE9"), 0);
    // A domain that is not UTF-8 names no suite; its settings do not land in another domain.
    EXPECT_EQ(jx_ak_setting_set("d\xFF", "k", "v"), 0);
    EXPECT_EQ(jx_ak_setting_get("d\xFF", "k", out, sizeof out), 0);
    EXPECT_EQ(jx_ak_setting_remove("d\xFF", "k"), 0);
    EXPECT_EQ(ak_model_default_count(), 0);
    // Valid multi-byte text goes through unchanged.
    EXPECT_EQ(jx_ak_setting_set("", "caf\xC3\xA9", "\xE2\x82\xAC"), 1);
    // The value is three bytes long, so with its terminator it fits the eight-byte buffer and can
    // be compared whole.
    EXPECT_EQ(jx_ak_setting_get("", "caf\xC3\xA9", out, sizeof out), 1);
    EXPECT_STREQ(out, "\xE2\x82\xAC");
}

// ---- the settings every build keeps ---------------------------------------------------------------
// The user defaults, through a driver that is never booted (as before the
// application exists); they are no file a user edits, so the cases of files
// saved by hand do not apply.
class AppKitSettingsContract : public AppKitBridgeServicesTest {
protected:
    // Declared before place because members are initialised in the order of declaration and place
    // takes this driver's pointer. Both are made in the constructor, before SetUp boots the
    // bridge.
    Ref<JXAppKitDriver> driver = make<JXAppKitDriver>();
    // Built by a lambda called on the spot, so that the application's own identifier can be set
    // after the first two fields have been given.
    jxtest::SettingsPlace place = [this] {
        jxtest::SettingsPlace p{driver.get(), jxtest::settingsOnMac};
        p.applicationDomain = AK_MODEL_APP_ID;
        return p;
    }();
};

// The checks themselves live in the shared contract; this fixture only supplies the place to run
// them on, so the Mac driver is held to the contract's own rules.
TEST_F(AppKitSettingsContract, SettingsKeepEveryNameTheStoreTakesAndNoOther) { jxtest::jxCheckSettingsNames(place); }
TEST_F(AppKitSettingsContract, SettingsValuesComeBackWholeInANewRun) { jxtest::jxCheckSettingsValues(place); }
TEST_F(AppKitSettingsContract, SettingsNamesThatDifferOnlyInCaseKeepTheirOwnValues) {
    jxtest::jxCheckSettingsCaseTwins(place);
}

// A settings file the toolkit rewrites: here the system writes the user
// defaults, so every row is skipped, saying so.
class AppKitSettingsRewrite : public AppKitBridgeServicesTest, public ::testing::WithParamInterface<jxtest::RewriteRow> {};

TEST_P(AppKitSettingsRewrite, TheSettingsFileStaysTheUsers) {
    jxtest::RewrittenFileWriter w;
    // This text is the reason shown for the skipped rows, so it has to say why there is no file to
    // test.
    w.notAFile = "the user defaults are written by the system, never by the toolkit: no file of its own to rewrite";
    jxtest::jxCheckRewrittenFile(w, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, AppKitSettingsRewrite, ::testing::ValuesIn(jxtest::kRewriteRows),
                         jxtest::rewriteRowName);

// A domain the user defaults refuse as a suite (the application's own
// identifier, the global domain) used to read and write the standard
// defaults, the shared domain's keys.
class AppKitSettingsDomains : public AppKitSettingsContract,
                              public ::testing::WithParamInterface<jxtest::SettingsDomainRow> {};
TEST_P(AppKitSettingsDomains, KeepToTheirOwnKeys) { jxtest::jxCheckSettingsDomainKeepsToItsOwnKeys(place, GetParam()); }
INSTANTIATE_TEST_SUITE_P(Rows, AppKitSettingsDomains, ::testing::ValuesIn(jxtest::settingsDomainRows()),
                         jxtest::settingsDomainRowName);

// Adds the parameter through WithParamInterface, because the settings fixture already derives from
// ::testing::Test and a second copy of that base would not do.
class AppKitSettingsForms : public AppKitSettingsContract,
                            public ::testing::WithParamInterface<jxtest::SettingsFormRow> {};
TEST_P(AppKitSettingsForms, AWriteKeepsTheFilesForm) { jxtest::jxCheckSettingsFileKeepsItsForm(place, GetParam()); }
INSTANTIATE_TEST_SUITE_P(Rows, AppKitSettingsForms, ::testing::ValuesIn(jxtest::settingsFormRows()),
                         jxtest::settingsFormRowName);

// ---- sound -----------------------------------------------------------------------------------------
TEST_F(AppKitBridgeServicesTest, SoundsPlayFromAWaveFileAndOverlap) {
    // One second of sound at 44100 frames a second. The constant sample 7 makes the data easy to
    // recognise behind the file header.
    std::vector<int16_t> pcm(44100, 7);
    const int32_t before = ak_model_sounds_made();
    // The model ends no sound by itself here, so all three are still playing when they are
    // counted: a new sound does not stop the one before.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(jx_ak_audio_play(pcm.data(), 44100, 44100), 1);
    EXPECT_EQ(ak_model_sounds_made(), before + 3);
    EXPECT_EQ(jx_ak_audio_playing(), 3);
    int32_t size = 0;
    const uint8_t* wave = ak_model_last_sound(&size);
    // A wave header of 44 bytes and 44100 mono frames of two bytes: 44 + 88200 = 88244.
    ASSERT_EQ(size, 88244);
    EXPECT_EQ(std::memcmp(wave, "RIFF", 4), 0);
    // Byte 44 is the first after the header, the low byte of the first little-endian sample, hence
    // 7.
    EXPECT_EQ(wave[44], 7);
    ak_model_sounds_finish();
    EXPECT_EQ(jx_ak_audio_playing(), 0);
    // No frames, no rate, no data and a negative count are each refused, and the unchanged count
    // afterwards shows that no sound object was made for them.
    const struct {
        const int16_t* pcm;
        int32_t frames, rate;
    } bad[] = {{pcm.data(), 0, 44100}, {pcm.data(), 100, 0}, {nullptr, 100, 44100}, {pcm.data(), -5, 8000}};
    for (const auto& b : bad) EXPECT_EQ(jx_ak_audio_play(b.pcm, b.frames, b.rate), 0);
    EXPECT_EQ(ak_model_sounds_made(), before + 3);
}

// ---- icons --------------------------------------------------------------------------------------------
TEST_F(AppKitBridgeServicesTest, ApplicationIconKeepsItsColours) {
    const uint32_t blue = 0xFF0000FF;  // 0xAARRGGBB words
    // On a little-endian machine such a word lies in memory as blue, green, red, alpha. The last
    // argument of jx_ak_app_set_icon selects that order with 1 and plain red, green, blue, alpha
    // bytes with 0.
    std::vector<uint32_t> words(16 * 8, blue);
    // One differing pixel in the corner, so the test catches an icon that is flipped as well as
    // one whose red and blue are swapped.
    words[0] = 0xFFFF0000;
    ASSERT_EQ(jx_ak_app_set_icon(reinterpret_cast<const uint8_t*>(words.data()), 16, 8, 1), 1);
    int32_t w = 0, h = 0;
    EXPECT_EQ(jx_ak_app_icon_pixel(3, 2, &w, &h), 0x0000FF);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    EXPECT_EQ(jx_ak_app_icon_pixel(0, 0, nullptr, nullptr), 0xFF0000);
    const uint8_t rgba[4] = {0x00, 0x80, 0x00, 0xFF};
    ASSERT_EQ(jx_ak_app_set_icon(rgba, 1, 1, 0), 1);
    EXPECT_EQ(jx_ak_app_icon_pixel(0, 0, nullptr, nullptr), 0x008000);
    // A place outside the icon answers -1, which no colour can be, while 0 would mean black.
    EXPECT_EQ(jx_ak_app_icon_pixel(1, 0, nullptr, nullptr), -1);
    EXPECT_EQ(jx_ak_app_icon_pixel(-1, 0, nullptr, nullptr), -1);
    EXPECT_EQ(jx_ak_app_set_icon(nullptr, 1, 1, 0), 0);
    EXPECT_EQ(jx_ak_app_set_icon(rgba, 0, 1, 0), 0);
}

TEST_F(AppKitBridgeServicesTest, WindowIconIsTheRepresentedFile) {
    const int32_t h = window(100, 100);
    char buf[64];
    jx_ak_window_set_icon(h, "/Users/ann/notes.txt");
    EXPECT_EQ(jx_ak_window_icon(h, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "/Users/ann/notes.txt");
    // A relative path, an empty one and a null one all take the icon away.
    const char* removing[] = {"notes.txt", "", nullptr};
    for (const char* path : removing) {
        // Set anew in each round, so that the round's own call must do the removing.
        jx_ak_window_set_icon(h, "/Users/ann/notes.txt");
        jx_ak_window_set_icon(h, path);
        EXPECT_EQ(jx_ak_window_icon(h, buf, sizeof buf), 0) << (path ? path : "(null)");
        EXPECT_STREQ(buf, "");
    }
    jx_ak_window_set_icon(64, "/x");  // no such window: nothing happens
    EXPECT_EQ(jx_ak_window_icon(64, buf, sizeof buf), 0);
}

// ---- snapshots ----------------------------------------------------------------------------------------------
TEST_F(AppKitBridgeServicesTest, SnapshotIsTopDownOpaqueAndOverTheBackground) {
    // A red square in the corner and a small green bar away from both edges, so that a flipped or
    // shifted picture cannot pass.
    std::vector<Fill> fills = {{0, 0, 10, 10, 255, 0, 0, 255}, {20, 30, 4, 2, 0, 255, 0, 255}};
    const int32_t h = window(200, 100, &fills);
    std::vector<uint32_t> out(100, 0);
    ASSERT_EQ(jx_ak_window_snapshot(h, 0, 0, 10, 10, out.data()), 1);
    for (uint32_t v : out) EXPECT_EQ(v, 0xFFFF0000u);
    // The snapshot starts at 18,29 and the bar at 20,30, so the bar lands at column 2 and row 1.
    // Being 4 wide and 2 high, it fills columns 2 to 5 and rows 1 to 2.
    ASSERT_EQ(jx_ak_window_snapshot(h, 18, 29, 10, 10, out.data()), 1);
    // Where the content draws nothing, the window's background shows through, fully opaque.
    const uint32_t green = 0xFF00FF00, bg = 0xFFECECEC;
    for (int32_t row = 0; row < 10; ++row)
        for (int32_t col = 0; col < 10; ++col) {
            const bool in = col >= 2 && col < 6 && row >= 1 && row < 3;
            EXPECT_EQ(out[size_t(row * 10 + col)], in ? green : bg) << row << "," << col;
        }
    // One fault to a row: an unknown handle, an empty or negative size, or no buffer to write to.
    const struct {
        int32_t handle, w, h;
        bool buffer;
    } bad[] = {{0, 10, 10, true}, {64, 10, 10, true}, {h, 0, 10, true}, {h, 10, -1, true}, {h, 10, 10, false}, {h + 1, 10, 10, true}};
    for (const auto& b : bad)
        EXPECT_EQ(jx_ak_window_snapshot(b.handle, 0, 0, b.w, b.h, b.buffer ? out.data() : nullptr), 0) << b.handle;
}

// ---- alerts and panels ---------------------------------------------------------------------------------------------
TEST_F(AppKitBridgeServicesTest, AlertAnswersTheButtonPressedFromOne) {
    // The press counts buttons from 0 and the answer from 1, so pressing 2 answers 3. The first
    // part of the lines is the message and the rest become the informative text, joined by line
    // breaks. An alert without buttons still answers 1.
    const struct {
        int32_t icon;
        const char *lines, *buttons;
        int32_t press, answer, style;
        const char *message, *info, *titles;
    } cases[] = {
        {3, "Delete?|It cannot be undone.|Really.", "Delete|Cancel|Keep", 2, 3, 2, "Delete?",
         "It cannot be undone.\nReally.", "Delete|Cancel|Keep"},
        {0, "Saved", "OK", 0, 1, 1, "Saved", "", "OK"},
        {2, "Note", "", 0, 1, 1, "Note", "", ""},
        {7, "", "A|B", 1, 2, 2, "", "", "A|B"},
    };
    for (const auto& c : cases) {
        // The press has to be scripted beforehand, because jx_ak_alert returns only once the
        // model's user has answered.
        ak_model_alert_press(c.press);
        EXPECT_EQ(jx_ak_alert(c.icon, c.lines, c.buttons, 1), c.answer) << c.lines;
        EXPECT_EQ(ak_model_alert_style(), c.style) << c.lines;
        EXPECT_STREQ(ak_model_alert_text(0), c.message);
        EXPECT_STREQ(ak_model_alert_text(1), c.info);
        EXPECT_STREQ(ak_model_alert_text(2), c.titles);
    }
}

TEST_F(AppKitBridgeServicesTest, HeadlessDialogsAnswerNothingAndWriteNothing) {
    // Both dialogs are scripted to succeed, so the zeros below can come only from headless mode
    // and not from a user who cancelled.
    ak_model_panel_answer(1, "/tmp/chosen.txt");
    ak_model_chooser_answer("Select", 1, 0, 0);
    const int32_t runs = ak_model_modal_runs();
    char out[32] = "untouched";
    // Values no dialog would give, so that any write to an output shows.
    int32_t r = -1, g = -1, b = -1, size = -1;
    EXPECT_EQ(jx_ak_open_panel("Open", "/tmp", out, sizeof out), 0);
    EXPECT_EQ(jx_ak_save_panel("Save", "/tmp", "a.txt", out, sizeof out), 0);
    EXPECT_EQ(jx_ak_color_panel(1, 2, 3, &r, &g, &b), 0);
    EXPECT_EQ(jx_ak_font_panel("Helvetica", 12, 0, 0, out, sizeof out, &size, &r, &r), 0);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(r, -1);
    EXPECT_EQ(size, -1);
    // The count of modal runs is unchanged: no dialog was opened and then dismissed, none ran at
    // all.
    EXPECT_EQ(ak_model_modal_runs(), runs);
}

// A chosen path longer than the caller's buffer used to come back cut, as a
// success: a save could then go to another file.
TEST_F(AppKitBridgeServicesTest, ChosenPathsComeBackWholeOrNotAtAll) {
    jx_ak_set_interactive(1);
    const std::string path = "/Users/ann/Documents/report.txt";  // 31 bytes
    // The path needs 31 bytes and a terminator, so a capacity of 32 is the smallest that works and
    // 31 already fails. The last two rows are a cancelled panel and a confirmed one without a
    // path.
    const struct {
        int32_t response;
        const char* chosen;
        int32_t cap, answer;
    } cases[] = {{1, path.c_str(), 32, 1}, {1, path.c_str(), 31, 0}, {1, path.c_str(), 8, 0},
                 {0, path.c_str(), 64, 0}, {1, nullptr, 64, 0}};
    for (bool save : {false, true})
        for (const auto& c : cases) {
            ak_model_panel_answer(c.response, c.chosen);
            // Filled to the last byte with no terminator, so a failed call can be checked byte by
            // byte for having written nothing.
            std::vector<char> out(size_t(c.cap), 'x');
            const int32_t got = save ? jx_ak_save_panel("Save", "/tmp", "a.txt", out.data(), c.cap)
                                     : jx_ak_open_panel("Open", "/tmp", out.data(), c.cap);
            EXPECT_EQ(got, c.answer) << (save ? "save " : "open ") << c.cap;
            // Only after a success is the buffer known to end in a terminator, so only then may it
            // be read as a C string. Otherwise the whole buffer is compared.
            if (c.answer) EXPECT_EQ(std::string(out.data()), path);
            else EXPECT_EQ(std::string(out.begin(), out.end()), std::string(size_t(c.cap), 'x'));
        }
}

TEST_F(AppKitBridgeServicesTest, PanelsTakeTheirPromptDirectoryAndName) {
    jx_ak_set_interactive(1);
    // The user cancels, which is enough: the model records how the panel was set up whatever the
    // answer is, and the small buffer is never needed.
    ak_model_panel_answer(0, nullptr);
    char out[8];
    jx_ak_open_panel("Choose", "/Users/ann", out, sizeof out);
    // The order is the panel's kind, its button title, its message, its directory and its
    // suggested name. The open panel puts the prompt on the button.
    const std::vector<std::string> open = {"open", "Choose", "", "/Users/ann", ""};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ak_model_panel_setting(i), open[size_t(i)]) << i;
    jx_ak_save_panel("Export as", "", "draft.txt", out, sizeof out);
    const std::vector<std::string> save = {"save", "", "Export as", "", "draft.txt"};  // a message, not a button title
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ak_model_panel_setting(i), save[size_t(i)]) << i;
}

TEST_F(AppKitBridgeServicesTest, ColourChooserEndsOnItsOwnButtons) {
    jx_ak_set_interactive(1);
    // Parts from 0 to 1 become whole numbers up to 255, rounded to the nearest: 0.5 x 255 = 127.5
    // gives 128 and 0.25 x 255 = 63.75 gives 64. Cancelling, or pressing nothing, leaves the
    // outputs at -1.
    const struct {
        const char* button;
        double r, g, b;
        int32_t answer, outR, outG, outB;
    } cases[] = {{"Select", 1, 0, 0, 1, 255, 0, 0},
                 {"Select", 0.5, 0.25, 1, 1, 128, 64, 255},
                 {"Cancel", 0.5, 0.25, 1, 0, -1, -1, -1},
                 {nullptr, 0, 0, 0, 0, -1, -1, -1}};
    for (const auto& c : cases) {
        ak_model_chooser_answer(c.button, c.r, c.g, c.b);
        int32_t r = -1, g = -1, b = -1;
        EXPECT_EQ(jx_ak_color_panel(255, 0, 0, &r, &g, &b), c.answer) << (c.button ? c.button : "none");
        EXPECT_EQ(r, c.outR);
        EXPECT_EQ(g, c.outG);
        EXPECT_EQ(b, c.outB);
        EXPECT_EQ(ak_model_panel_visible(), 0);  // ordered out afterwards
    }
}

TEST_F(AppKitBridgeServicesTest, FontChooserStartsFromTheSystemFontAndFollowsTheUser) {
    jx_ak_set_interactive(1);
    char family[8];
    int32_t size = -1, bold = -1, italic = -1;
    ak_model_chooser_answer("Select", 0, 0, 0);
    // An unknown family and a size of 0 are replaced by the system font at 12 points, and the user
    // confirms without changing anything.
    EXPECT_EQ(jx_ak_font_panel("NoSuchFamily", 0, 0, 0, family, sizeof family, &size, &bold, &italic), 1);
    EXPECT_STREQ(family, "System");
    EXPECT_EQ(size, 12);
    EXPECT_EQ(bold, 0);
    EXPECT_FALSE(ak_model_font_target_set());  // no later change reaches a finished chooser

    // Scripts a change made by the user while the chooser is open. The "Select" answer from above
    // still holds, so the changed font is what comes back.
    ak_model_font_pick("Helvetica", 17.6, 1, 1);
    EXPECT_EQ(jx_ak_font_panel("Times", 12, 0, 0, family, 5, &size, &bold, &italic), 1);
    // With room for five bytes the family name is cut to four letters and still counts as a
    // success, unlike a chosen path. The size 17.6 is rounded to 18.
    EXPECT_STREQ(family, "Helv");
    EXPECT_EQ(size, 18);
    EXPECT_EQ(bold, 1);
    EXPECT_EQ(italic, 1);

    ak_model_chooser_answer("Cancel", 0, 0, 0);
    // Reset, because it still holds 18 from the run before and a write by the cancelled chooser
    // might go unnoticed.
    size = -1;
    EXPECT_EQ(jx_ak_font_panel("Times", 12, 0, 0, family, sizeof family, &size, &bold, &italic), 0);
    EXPECT_EQ(size, -1);
}

// ---- GL surfaces ------------------------------------------------------------------------------------------------------
class AppKitGLTest : public AppKitBridgeServicesTest {
protected:
    // The baseline is taken before the test makes any surface, so TearDown can tell the test's own
    // GL objects from those that were there already.
    void SetUp() override {
        AppKitBridgeServicesTest::SetUp();
        baseline = ak_model_gl_live();
        handle = window(400, 300);
    }
    void TearDown() override {
        // Runs over all sixteen entries, whether placed or not, and before the checks and the base
        // TearDown, so that what is measured is the release by jx_ak_gl_destroy and not by closing
        // the window.
        for (int& v : views) jx_ak_gl_destroy(&v);
        EXPECT_EQ(jx_ak_gl_slots_used(), 0);
        EXPECT_EQ(ak_model_gl_live(), baseline);  // every GL object went with its surface
        EXPECT_EQ(ak_model_gl_contexts(), 0);
        AppKitBridgeServicesTest::TearDown();
    }
    // The bridge knows a surface by the address handed to it, so the address of the array element
    // serves as its key. The last argument says whether the view is hidden; here it is shown.
    void* place(int i, int32_t w, int32_t h) {
        jx_ak_gl_place(handle, &views[i], 10, 20, w, h, 0);
        return &views[i];
    }

    // A fixed array keeps the addresses constant for the whole test, and sixteen entries are more
    // than the eight surfaces allowed at once.
    int views[16] = {};
    int32_t handle = 0, baseline = 0;
};

TEST_F(AppKitGLTest, SurfaceSizeFollowsScaleAndCap) {
    ak_model_set_backing_scale(2);
    void* v = place(0, 200, 100);
    ASSERT_NE(jx_ak_gl_make(v), 0);
    int32_t size[2] = {0, 0}, sizes[4] = {0, 0, 0, 0};
    ASSERT_EQ(jx_ak_gl_surface_size(v, size), 1);
    EXPECT_EQ(size[0], 400);
    EXPECT_EQ(size[1], 200);
    ASSERT_EQ(jx_ak_gl_backing(v, sizes), 1);
    // The first pair is the size in points and the second the size in pixels, twice as large at a
    // scale of 2.
    EXPECT_EQ(std::vector<int32_t>(sizes, sizes + 4), (std::vector<int32_t>{200, 100, 400, 200}));
    // The longer side, 400 pixels, is brought down to 256 and the shorter one keeps the
    // proportion: 200 x 256 / 400 = 128. The resize repeats the same size in points, so the cap
    // alone causes the change.
    jx_ak_gl_test_max(256);
    jx_ak_gl_resize(v, 200, 100);
    ASSERT_EQ(jx_ak_gl_surface_size(v, size), 1);
    EXPECT_EQ(size[0], 256);
    EXPECT_EQ(size[1], 128);
}

TEST_F(AppKitGLTest, AllocationSequence) {
    const struct {
        int32_t maxSamples;
        std::vector<std::string> lines;
    } cases[] = {
        {4, {"gl pixel-format samples=4", "gl tex-iosurface 120x60", "gl renderbuffer 120x60 samples=4",
             "gl viewport 0 0 120 60"}},
        {0, {"gl pixel-format samples=0", "gl tex-iosurface 120x60", "gl viewport 0 0 120 60"}},
    };
    int i = 0;
    for (const auto& c : cases) {
        // The limit has to be in place before the surface is made, since the pixel format is
        // chosen then.
        ak_model_gl_limits(c.maxSamples, 16384);
        ak_model_log_clear();
        void* v = place(i++, 120, 60);
        ASSERT_NE(jx_ak_gl_make(v), 0);
        // With four samples a separate multisampled renderbuffer stands beside the texture; with
        // none the texture is enough and that step is absent.
        EXPECT_EQ(logLines("gl "), c.lines) << "samples " << c.maxSamples;
        EXPECT_EQ(jx_ak_gl_samples(v), c.maxSamples);
        EXPECT_EQ(logLines("add-subview"), std::vector<std::string>{"add-subview below"});  // behind controls
        jx_ak_gl_destroy(v);
    }
}

TEST_F(AppKitGLTest, SurfaceFailuresAreReportedOnStandardError) {
    ak_model_gl_limits(4, 65536);  // the GL would take it; the surface cannot
    void* v = place(0, 20000, 10);
    ::testing::internal::CaptureStderr();
    // The message is the only account of the cause, because the answer itself is just 0.
    EXPECT_EQ(jx_ak_gl_make(v), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "gl: IOSurfaceCreate 20000x10 failed\n");
    int32_t size[2];
    // A failed attempt leaves no surface behind whose size could be asked for.
    EXPECT_EQ(jx_ak_gl_surface_size(v, size), 0);
}

TEST_F(AppKitGLTest, FramesReadBackTopRowFirst) {
    void* v = place(0, 4, 3);
    ASSERT_NE(jx_ak_gl_make(v), 0);
    // The whole surface is blue first, so the one red row below shows which way up the picture is.
    jx_ak_gl_test_fill(v, 0x0000FF);
    glEnable(0x0C11);
    // The clear is confined to this strip, one pixel high, so the other two rows keep their blue.
    glScissor(0, 0, 4, 1);  // GL's bottom row
    glClearColor(1, 0, 0, 1);
    glClear(0x4000);
    glDisable(0x0C11);
    jx_ak_gl_present(v);
    std::vector<uint32_t> out(12, 0);
    ASSERT_EQ(jx_ak_gl_read(v, out.data(), 4, 3), 1);
    // Entries 8 to 11 are the last row of a picture 4 wide and 3 high. GL's bottom row arriving
    // there shows that the read turned the picture over.
    for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(out[size_t(i)], i >= 8 ? 0xFFFF0000u : 0xFF0000FFu) << i;
    // 3 x 4 has the same twelve pixels as 4 x 3 and is still refused, so both sides are compared
    // and not just the total.
    EXPECT_EQ(jx_ak_gl_read(v, out.data(), 3, 4), 0);
    EXPECT_EQ(jx_ak_gl_read(v, out.data(), 4, 2), 0);
    // An address that was never placed has no surface to read.
    int other = 0;
    EXPECT_EQ(jx_ak_gl_read(&other, out.data(), 4, 3), 0);
}

TEST_F(AppKitGLTest, PresentedFramePaintsIntoTheWindow) {
    void* v = place(0, 64, 32);
    ASSERT_NE(jx_ak_gl_make(v), 0);
    ak_model_log_clear();
    jx_ak_gl_present(v);
    // Presenting does not draw at once; it marks the surface's rectangle, at the place given to
    // jx_ak_gl_place, for the next paint.
    EXPECT_EQ(logLines("needs-display"), std::vector<std::string>{"needs-display 10 20 64 32"});
    struct Ctx {
        void* v;
        int32_t drew;
    } ctx{v, 0};
    // The model makes a drawing context current only while the callback runs. The lambda cannot
    // capture, so the view goes in and the answer comes out through the struct.
    ak_model_with_context([](void* p) {
        Ctx* c = static_cast<Ctx*>(p);
        c->drew = jx_ak_gl_draw_view(c->v, 10, 20, 64, 32);
    }, &ctx);
    EXPECT_EQ(ctx.drew, 1);
    EXPECT_EQ(logLines("image-made"), std::vector<std::string>{"image-made 64x32 info=0x2006"});
    EXPECT_EQ(jx_ak_gl_draw_view(v, 10, 20, 64, 32), 0);  // no drawing context
}

// Slots used never to come back: after eight GL views in a process's life a
// new view got no GL, and a dead slot could match a new view at its address.
TEST_F(AppKitGLTest, ViewsMadeAndFreedKeepGettingSlots) {
    // Twelve rounds exceed the eight slots, so a slot that was not given back would make a later
    // round fail.
    for (int round = 0; round < 12; ++round) {
        void* v = place(round % 2, 32, 32);  // the same two addresses again and again
        ASSERT_NE(jx_ak_gl_make(v), 0) << "round " << round;
        EXPECT_EQ(jx_ak_gl_slots_used(), 1);
        jx_ak_gl_destroy(v);
        EXPECT_EQ(jx_ak_gl_slots_used(), 0);
        int32_t size[2];
        // Even with its address about to be used again, a destroyed view answers nothing.
        EXPECT_EQ(jx_ak_gl_surface_size(v, size), 0);  // nothing left under the old address
    }
    for (int i = 0; i < 8; ++i) ASSERT_NE(jx_ak_gl_make(place(i, 16, 16)), 0) << i;
    EXPECT_EQ(jx_ak_gl_make(place(8, 16, 16)), 0);  // eight at a time
    // Freeing one view from the middle is enough for the one just refused to get its slot.
    jx_ak_gl_destroy(&views[3]);
    EXPECT_NE(jx_ak_gl_make(place(8, 16, 16)), 0);
}

// The surface's tracking area follows it as the draw view's does: one area
// for entering, leaving and moving, active while the application is, and
// NSView's own update after each.
TEST_F(AppKitGLTest, AMovedSurfaceRefreshesItsTrackingArea) {
    place(0, 50, 50);
    void* surface = nullptr;
    // The surface is the bridge's own view and has no handle, so it is found by its class name
    // among the subviews of the window made last, the fixture's.
    for (int32_t i = 0; i < ak_model_subview_count(ak_model_last_window_number()) && !surface; ++i) {
        void* v = ak_model_subview(ak_model_last_window_number(), i);
        if (std::string(ak_model_text(v, "class")) == "JXGLSurface") surface = v;
    }
    ASSERT_NE(surface, nullptr);
    jx_ak_gl_place(handle, &views[0], 30, 40, 80, 60, 0);
    uint64_t options = 0;
    EXPECT_EQ(ak_model_view_tracking_areas(surface, &options), 1);
    EXPECT_EQ(options, 0x243u);
    // Earlier placing may have caused several updates, so the count is remembered and only the
    // next step is measured exactly.
    const int32_t updates = ak_model_super_tracking_updates(surface);
    EXPECT_GE(updates, 1);
    // Only the width changes, from 80 to 90, which is enough to renew the area once.
    jx_ak_gl_place(handle, &views[0], 30, 40, 90, 60, 0);
    EXPECT_EQ(ak_model_view_tracking_areas(surface, &options), 1);  // replaced, not added
    EXPECT_EQ(ak_model_super_tracking_updates(surface), updates + 1);
}

TEST_F(AppKitGLTest, HiddenViewsGetNoSurfaceAndClosingTheWindowTakesItsSurfaces) {
    jx_ak_gl_place(handle, &views[0], 0, 0, 50, 50, 1);
    // The view is known to the bridge but hidden, so no GL is set up for it; after it is placed
    // again as shown, the same call succeeds.
    EXPECT_EQ(jx_ak_gl_make(&views[0]), 0);
    jx_ak_gl_place(handle, &views[0], 0, 0, 50, 50, 0);
    ASSERT_NE(jx_ak_gl_make(&views[0]), 0);
    ASSERT_NE(jx_ak_gl_make(place(1, 20, 20)), 0);
    ak_model_advance(0);  // what earlier work left to release goes first
    const int32_t surfaces = ak_model_live("JXGLSurface");
    jx_ak_window_close(handle);
    // The test has closed the window itself, so TearDown must not close it again.
    windows.clear();
    EXPECT_EQ(jx_ak_gl_slots_used(), 0);
    // The surfaces take the mouse, so a window closed from their input keeps
    // them, as it keeps itself, until that event is done.
    EXPECT_EQ(ak_model_live("JXGLSurface"), surfaces);
    // Advancing by no time at all still runs the release that was put off, and the two surfaces
    // made here are gone.
    ak_model_advance(0);
    EXPECT_EQ(ak_model_live("JXGLSurface"), surfaces - 2);
}

// ---- drag and drop ---------------------------------------------------------------------------------------------------------
struct Delivery {
    // The text is kept as a string of its own, so it stays readable after the hook has returned.
    std::string kind, text;
    int32_t win, x, y;
    // Lets whole sequences of deliveries be compared, which checks their order and number as well
    // as their contents.
    bool operator==(const Delivery& o) const {
        return kind == o.kind && text == o.text && win == o.win && x == o.x && y == o.y;
    }
};
// GoogleTest prints through this when a comparison fails; otherwise it would show only raw bytes.
std::ostream& operator<<(std::ostream& os, const Delivery& d) {
    return os << d.kind << " " << d.text << " " << d.win << " " << d.x << "," << d.y;
}
// The hooks are plain functions with no user data, so what they receive has to go into a global.
// The drop fixture empties it before and after each test.
std::vector<Delivery> gDeliveries;
void onFile(const char* t, int32_t w, int32_t x, int32_t y) { gDeliveries.push_back({"file", t, w, x, y}); }
void onItem(const char* t, int32_t w, int32_t x, int32_t y) { gDeliveries.push_back({"item", t, w, x, y}); }
void onHover(const char* t, int32_t w, int32_t x, int32_t y) { gDeliveries.push_back({"hover", t, w, x, y}); }

class AppKitDropTest : public AppKitBridgeServicesTest {
protected:
    void SetUp() override {
        AppKitBridgeServicesTest::SetUp();
        gDeliveries.clear();
        jx_ak_set_file_drop(onFile);
        jx_ak_set_item_drop(onItem);
        jx_ak_set_item_hover(onHover);
        // Window 3 of 400 x 300; the model's windows count up.
        for (int i = 0; i < 3; ++i) handle = window(400, 300);
        // Drags are addressed to the model's window number, while deliveries carry the bridge's
        // handle, so both are kept.
        wn = ak_model_last_window_number();
    }
    void TearDown() override {
        // The hooks stay set in the bridge beyond a test, so they are taken out before the next
        // one runs.
        jx_ak_set_file_drop(nullptr);
        jx_ak_set_item_drop(nullptr);
        jx_ak_set_item_hover(nullptr);
        gDeliveries.clear();
        AppKitBridgeServicesTest::TearDown();
    }
    // Window coordinates (y up) of a point of the draw view (y down).
    double wy(double y) const { return 300 - y; }

    int32_t handle = 0, wn = 0;
};

TEST_F(AppKitDropTest, TwoFilesArriveInOrderAtTheDropPoint) {
    // The middle entry is not a file and is left out; the files on either side of it still arrive,
    // in order, and a space in a name does no harm.
    const char* files = "/tmp/a.txt\nhttp://example.com/b\n/tmp/c d.txt";
    // The second argument is the stage of the drag: 0 enters, 1 moves, 2 leaves and 3 drops.
    // Entering with files is accepted but delivers nothing yet.
    EXPECT_EQ(ak_model_drag(wn, 0, 100, wy(40), nullptr, files), 1);  // copy
    EXPECT_TRUE(gDeliveries.empty());
    EXPECT_EQ(ak_model_drag(wn, 3, 100, wy(40), nullptr, files), 1);
    // The drop is given at 300 - 40 = 260 from the bottom of the window and reported at 40 from
    // the top, the same point for both files.
    const std::vector<Delivery> want = {{"file", "/tmp/a.txt", handle, 100, 40}, {"file", "/tmp/c d.txt", handle, 100, 40}};
    EXPECT_EQ(gDeliveries, want);
    EXPECT_EQ(ak_model_drag(wn, 0, 100, wy(40), nullptr, "http://example.com/only"), 0);  // nothing to take
    EXPECT_EQ(ak_model_drag(wn, 3, 100, wy(40), nullptr, nullptr), 0);
}

TEST_F(AppKitDropTest, ARowStringWinsOverFilesAndReportsItsHovers) {
    EXPECT_EQ(ak_model_drag(wn, 0, 10, wy(20), "row 7", "/tmp/a.txt"), 1);
    EXPECT_EQ(ak_model_drag(wn, 1, 12, wy(25), "row 7", "/tmp/a.txt"), 1);
    ak_model_drag(wn, 2, 0, 0, "row 7", "/tmp/a.txt");
    EXPECT_EQ(ak_model_drag(wn, 3, 30, wy(45), "row 7", "/tmp/a.txt"), 1);
    // Four stages give five deliveries. A hover at -1,-1 marks the end of hovering: leaving sends
    // one, and the drop sends another before the item itself, so a receiver can clear its marker
    // first.
    const std::vector<Delivery> want = {{"hover", "row 7", handle, 10, 20}, {"hover", "row 7", handle, 12, 25},
                                        {"hover", "row 7", handle, -1, -1}, {"hover", "row 7", handle, -1, -1},
                                        {"item", "row 7", handle, 30, 45}};
    EXPECT_EQ(gDeliveries, want);
}

TEST_F(AppKitDropTest, WithoutHooksDragsAreRefused) {
    jx_ak_set_file_drop(nullptr);
    jx_ak_set_item_drop(nullptr);
    jx_ak_set_item_hover(nullptr);
    EXPECT_EQ(ak_model_drag(wn, 0, 10, 10, nullptr, "/tmp/a.txt"), 0);
    EXPECT_EQ(ak_model_drag(wn, 0, 10, 10, "row", nullptr), 0);
    // A drop that comes without a usable hook is refused too, even with both kinds of content on
    // offer.
    EXPECT_EQ(ak_model_drag(wn, 3, 10, 10, "row", "/tmp/a.txt"), 0);
    EXPECT_TRUE(gDeliveries.empty());
}

TEST_F(AppKitDropTest, AutomationDropsAndHovers) {
    // These calls reach the hooks with no drag behind them and take view coordinates directly, so
    // no turning of y is needed.
    EXPECT_EQ(jx_ak_test_drop_file(handle, "/tmp/x.png", 5, 6), 1);
    EXPECT_EQ(jx_ak_test_hover_item(handle, "r", 7, 8), 1);
    EXPECT_EQ(jx_ak_test_drop_item(handle, "r", 9, 10), 1);
    const std::vector<Delivery> want = {
        {"file", "/tmp/x.png", handle, 5, 6}, {"hover", "r", handle, 7, 8}, {"item", "r", handle, 9, 10}};
    EXPECT_EQ(gDeliveries, want);
    for (int32_t bad : {0, 64, handle + 1}) {
        EXPECT_EQ(jx_ak_test_drop_file(bad, "/tmp/x.png", 1, 1), 0);
        EXPECT_EQ(jx_ak_test_drop_item(bad, "r", 1, 1), 0);
        EXPECT_EQ(jx_ak_test_hover_item(bad, "r", 1, 1), 0);
    }
    // Still the three deliveries from above: a call with an unknown handle answers 0 and does not
    // reach a hook.
    EXPECT_EQ(gDeliveries.size(), 3u);
}

TEST_F(AppKitDropTest, IndicatorLineReportsItsEndAndGoesAway) {
    int32_t x = 0, y = 0;
    EXPECT_EQ(jx_ak_test_line(handle, &x, &y), 0);  // never shown
    ak_model_log_clear();
    // A line from 10,20 to 200,20 with a target rectangle at 150,10 that is 80 wide and 20 high.
    jx_ak_window_line(handle, 1, 10, 20, 200, 20, 150, 10, 80, 20);
    ASSERT_EQ(jx_ak_test_line(handle, &x, &y), 1);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 20);
    const std::vector<std::string> strokes = logLines("stroke-path");
    ASSERT_EQ(strokes.size(), 2u);
    // The outline lies one point outside the target: 150 - 1 = 149 and 10 - 1 = 9, up to 230 + 1 =
    // 231 and 30 + 1 = 31. rfind with position 0 tests how the line begins, so the rest of it is
    // left open.
    EXPECT_EQ(strokes[0].rfind("stroke-path M 149 9 L 231 9 L 231 31 L 149 31 Z | width=2", 0), 0u) << strokes[0];
    // Both control points sit halfway across, at (10 + 200) / 2 = 105, each at the height of its
    // own end, which keeps the curve level where it starts and stops.
    EXPECT_EQ(strokes[1].rfind("stroke-path M 10 20 C 105 20 105 20 200 20 | width=2", 0), 0u) << strokes[1];
    // The dot is 6 points wide and centred on the end of the line: 200 - 3 = 197 and 20 - 3 = 17.
    EXPECT_EQ(logLines("fill-path"), std::vector<std::string>{"fill-path O 197 17 6 6 rgba(38,115,242,255)"});
    // The line is drawn in a window of its own, attached to the target window once, when it is
    // first shown.
    EXPECT_EQ(logLines("child-window").size(), 1u);

    // Leftwards, without a target rectangle: only the mirrored curve and the dot.
    ak_model_log_clear();
    // The rectangle has a height but no width, and that already counts as none, so its outline is
    // not drawn.
    jx_ak_window_line(handle, 1, 200, 20, 10, 40, 0, 0, 0, 20);
    const std::vector<std::string> left = logLines("stroke-path");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind("stroke-path M 200 20 C 105 20 105 40 10 40 | width=2", 0), 0u) << left[0];
    EXPECT_TRUE(logLines("child-window").empty());  // still attached

    jx_ak_window_line(handle, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(jx_ak_test_line(handle, &x, &y), 0);
    jx_ak_window_line(64, 1, 0, 0, 1, 1, 0, 0, 0, 0);  // no such window: nothing happens
    EXPECT_EQ(jx_ak_test_line(64, &x, &y), 0);
}

// ---- dumps and probes ------------------------------------------------------------------------------------------------------
TEST_F(AppKitBridgeServicesTest, HeadlessRenderingDumpsAndProbes) {
    // Only the left one of the two pixels is painted; the right one shows how the bridge treats
    // content that was never drawn.
    std::vector<Fill> fills = {{0, 0, 1, 1, 255, 0, 0, 255}};
    const int32_t h = window(2, 1, &fills);
    jx_ak_window_invalidate(h);
    const std::string path = file("w.ppm");
    ASSERT_EQ(jx_ak_dump_ppm(path.c_str()), 1);
    // The length is given because the data holds zero bytes, which would end an ordinary literal:
    // 11 bytes of header and two pixels of three. The unpainted pixel is white in the file.
    EXPECT_EQ(readFile(path), std::string("P6\n2 1\n255\n\xFF\x00\x00\xFF\xFF\xFF", 17));
    EXPECT_EQ(jx_ak_pixel(h, 0, 0), 0xFF0000);
    EXPECT_EQ(jx_ak_pixel_alpha(h, 0, 0), 255);
    // The probe still tells unpainted from white, since it reads the alpha before the picture is
    // laid over white.
    EXPECT_EQ(jx_ak_pixel_alpha(h, 1, 0), 0);
    EXPECT_EQ(jx_ak_pixel(h, 5, 5), 0);  // outside reads zeros
    EXPECT_EQ(jx_ak_pixel_alpha(h, -1, 0), 0);

    // Black at alpha 128 over white leaves 255 - 128 = 127, or 0x7F, in each channel. The window
    // draws from this same vector, so assigning to it and invalidating is enough.
    fills = {{0, 0, 2, 1, 0, 0, 0, 128}};
    jx_ak_window_invalidate(h);
    ASSERT_EQ(jx_ak_dump_ppm(path.c_str()), 1);
    EXPECT_EQ(readFile(path), std::string("P6\n2 1\n255\n\x7F\x7F\x7F\x7F\x7F\x7F", 17));
    EXPECT_EQ(jx_ak_dump_ppm((dir + "/no/such/dir.ppm").c_str()), 0);
}

TEST_F(AppKitBridgeServicesTest, AlertDumpIsWrittenWithoutRunningTheAlert) {
    const int32_t runs = ak_model_modal_runs();
    const std::string path = file("alert.ppm");
    EXPECT_EQ(jx_ak_alert_dump(3, "Delete?|For good.", "Delete|Cancel", path.c_str()), 1);
    // The count of modal runs shows that the dump is drawn without waiting for a user, so it can
    // be made unattended.
    EXPECT_EQ(ak_model_modal_runs(), runs);
    EXPECT_STREQ(ak_model_alert_text(1), "For good.");
    // Only the header is compared, so the test fixes the picture's size, 420 by 160, but not its
    // drawing.
    EXPECT_EQ(readFile(path).compare(0, 15, "P6\n420 160\n255\n"), 0);
    EXPECT_EQ(jx_ak_alert_dump(0, "x", "OK", (dir + "/no/such/a.ppm").c_str()), 0);
}

// One pixel of a P6 file as 0xRRGGBB; -1 outside or without a header.
int32_t ppmPixel(const std::string& ppm, int32_t x, int32_t y) {
    int32_t w = 0, h = 0, at = 0;
    // %n stores how many characters were read, which is where the pixels begin, and does not count
    // towards the result of 2. It is reached only if the text before it matched, so a zero means
    // an incomplete header.
    if (std::sscanf(ppm.c_str(), "P6\n%d %d\n255\n%n", &w, &h, &at) != 2 || at == 0) return -1;
    // Rows lie one after another without padding, three bytes to a pixel. In a picture 80 wide,
    // pixel 10,5 begins (5 x 80 + 10) x 3 = 1230 bytes after the header.
    const size_t i = size_t(at) + (size_t(y) * size_t(w) + size_t(x)) * 3;
    if (x < 0 || y < 0 || x >= w || y >= h || i + 3 > ppm.size()) return -1;
    // Through unsigned char, because a plain char may be signed and a byte of 0xFF would then
    // spread into the other channels as -1.
    auto b = [&](size_t k) { return int32_t(static_cast<unsigned char>(ppm[i + k])); };
    return (b(0) << 16) | (b(1) << 8) | b(2);
}

// The whole frame of a titled window: the title bar above the content.
TEST_F(AppKitBridgeServicesTest, FrameDumpOfAHiddenWindowHasItsTitleBarAboveTheContent) {
    ASSERT_EQ(jx_ak_test_hidden_window(5, 80, 40), 1);
    // This window was not made through window(), so it has to be added by hand for TearDown to
    // close it.
    windows.push_back(5);
    EXPECT_EQ(ak_model_window_visible(ak_model_last_window_number()), 0);
    const std::string path = file("frame.ppm");
    ak_model_log_clear();
    ASSERT_EQ(jx_ak_test_frame_dump(5, path.c_str()), 1);
    const std::string ppm = readFile(path);
    // A title bar of 28 points above 40 of content gives a height of 68.
    EXPECT_EQ(ppm.compare(0, 13, "P6\n80 68\n255\n"), 0) << ppm.substr(0, 13);
    EXPECT_EQ(logLines("title-bar"), std::vector<std::string>{"title-bar Jaxtor"});
    EXPECT_NE(ppmPixel(ppm, 10, 5), 0xFFFFFF);    // title bar
    // Row 50 is 22 rows below the title bar, well inside the content.
    EXPECT_EQ(ppmPixel(ppm, 10, 50), 0xFFFFFF);  // empty content
    EXPECT_EQ(jx_ak_test_frame_dump(6, path.c_str()), 0);  // no window
}

// The capture hook: a fixed sample toolbar in the frame of a window never shown.
TEST_F(AppKitBridgeServicesTest, ToolbarDumpDrawsTheSampleToolbarBelowTheTitleBar) {
    // Remembered to show that the capture makes a window of its own; the call returns no handle to
    // it.
    const int32_t before = ak_model_last_window_number();
    const std::string path = file("toolbar.ppm");
    ak_model_log_clear();
    ASSERT_EQ(jx_ak_toolbar_dump(200, 60, path.c_str()), 1);
    const int32_t wn = ak_model_last_window_number();
    ASSERT_NE(wn, before);
    EXPECT_EQ(ak_model_window_visible(wn), 0);
    EXPECT_STREQ(ak_model_toolbar_text(wn, "ident"), "jx-cap");
    EXPECT_STREQ(ak_model_toolbar_text(wn, "delegate-class"), "JXCapToolbarDelegate");
    EXPECT_EQ(ak_model_toolbar_int(wn, "mode"), 1);
    EXPECT_STREQ(ak_model_toolbar_idents(wn, 0), "new|open|NSToolbarFlexibleSpaceItem|find");
    EXPECT_STREQ(ak_model_toolbar_idents(wn, 1), "new|open|NSToolbarFlexibleSpaceItem|find");

    // Laid out, then drawn: title bar, the items in order, the space made by AppKit itself.
    std::vector<std::string> drawn;
    // Title bar and toolbar lines are picked out of one pass, because two separate searches would
    // lose their order relative to each other.
    for (const std::string& l : logLines("t"))
        if (l.rfind("title-bar", 0) == 0 || l.rfind("toolbar-", 0) == 0) drawn.push_back(l);
    const std::vector<std::string> want = {
        "title-bar Jaxtor",
        "toolbar-item new label=New image=doc.badge.plus description=New mode=1",
        "toolbar-item open label=Open image=folder description=Open mode=1",
        "toolbar-space NSToolbarFlexibleSpaceItem",
        "toolbar-item find label=Find image=magnifyingglass description=Find mode=1",
    };
    EXPECT_EQ(drawn, want);
    ASSERT_FALSE(logLines("layout").empty());

    // The frame: 28 points of title bar and 52 of toolbar above the 60 of content.
    const std::string ppm = readFile(path);
    // The size asked for is that of the content, 200 by 60; the picture is higher by what stands
    // above it: 28 + 52 + 60 = 140.
    EXPECT_EQ(ppm.compare(0, 15, "P6\n200 140\n255\n"), 0) << ppm.substr(0, 15);
    // The three probes fall into the three bands: row 5 in the title bar, row 60 in the toolbar,
    // which covers rows 28 to 79, and row 120 in the content. Column 150 is the same for all.
    EXPECT_NE(ppmPixel(ppm, 150, 5), 0xFFFFFF);
    EXPECT_NE(ppmPixel(ppm, 150, 60), 0xFFFFFF);
    EXPECT_EQ(ppmPixel(ppm, 150, 120), 0xFFFFFF);

    // Any other identifier shows its own text with the generic document symbol.
    void* other = ak_model_toolbar_item_for(wn, "zoom");
    // Asks for an item that is not in the sample, which shows how an identifier without a label or
    // symbol of its own is handled.
    ASSERT_NE(other, nullptr);
    EXPECT_STREQ(ak_model_text(other, "text"), "zoom");
    EXPECT_STREQ(ak_model_text(other, "image"), "doc");
    EXPECT_STREQ(ak_model_text(other, "image-description"), "zoom");

    // A second capture makes its own window and delegate; an unwritable path or no size writes nothing.
    EXPECT_EQ(jx_ak_toolbar_dump(10, 10, (dir + "/no/such/t.ppm").c_str()), 0);
    const std::string none = file("none.ppm");
    for (const auto& wh : {std::pair<int32_t, int32_t>{0, 10}, {10, -1}}) {
        EXPECT_EQ(jx_ak_toolbar_dump(wh.first, wh.second, none.c_str()), 0);
        // The file must not exist at all: a size of zero or less is refused before anything is
        // opened for writing.
        EXPECT_EQ(access(none.c_str(), F_OK), -1);
    }
    EXPECT_NE(ak_model_last_window_number(), wn);
    EXPECT_STREQ(ak_model_toolbar_text(ak_model_last_window_number(), "delegate-class"), "JXCapToolbarDelegate");
}

TEST_F(AppKitBridgeServicesTest, SmallHelpers) {
    const std::string path = file("f.bin");
    {
        // The inner block ends the stream's life, so the five bytes are on disk before the size is
        // asked for.
        std::ofstream f(path, std::ios::binary);
        f << "hello";
    }
    EXPECT_EQ(jx_ak_file_size(path.c_str()), 5);
    uint8_t buf[8] = {0};
    // A buffer smaller than the file gets its first bytes and the number read; a larger one,
    // below, gets the five there are.
    EXPECT_EQ(jx_ak_read_file(path.c_str(), buf, 3), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "hel");
    EXPECT_EQ(jx_ak_read_file(path.c_str(), buf, 8), 5);
    // A missing file answers -1, which keeps it apart from an empty file of size 0.
    EXPECT_EQ(jx_ak_file_size((dir + "/missing").c_str()), -1);
    EXPECT_EQ(jx_ak_read_file((dir + "/missing").c_str(), buf, 8), -1);
    // An unset variable reads as an empty string and not as null, so a caller can use the result
    // at once.
    EXPECT_STREQ(jx_ak_env("JX_AK_SURELY_NOT_SET_ANYWHERE"), "");
    // The model's process has 4 MiB of footprint, 9 MiB of external peak and 30 MiB resident.
    EXPECT_EQ(jx_ak_test_footprint_kb(), 4096);
}

}  // namespace
