// What every build's settings keep, through JXKeyValueStore over the build's
// own driver: the names a key and a domain may have (the rest refused with
// nothing written), the values that come back whole in a new run, what a
// write answers, names that differ only in letter case, a domain that never
// reaches another's keys, and files a user or another program saved (a
// byte-order mark, line ends, text beyond ASCII, the system code page), which
// a write changes only in the lines it writes. Each build's settings test
// calls the checks with its driver and, where it keeps settings in files a
// user edits, how such a file is saved there:
//
//   jxCheckSettingsValues(place);   // and the other jxCheckSettings... below
//
// The tables of rows (kSettingsDomainRows, kSettingsFormRows) are run one
// test per row (TEST_P); a row a build cannot express is skipped there by
// name, with the reason.
//
// "A new run" is a store that has cached nothing (invalidate), asking the
// driver again.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/RewrittenFileContract.h"
#include "toolkit/core/JXViewDriver.h"
#include "toolkit/panels/JXKeyValueStore.h"

namespace jxtest {

// One domain's part of a settings file saved by hand: its lines (no line
// ends), under the build's header for the domain.
struct SettingsSection {
    const char* domain;
    std::vector<std::string> lines;
};

// How a file was saved: its byte-order mark, its line ends, whether its text
// is in the system code page (the lines given in UTF-8 are converted), and
// whether its headers have spaces inside their brackets ("[ Domain ]").
struct SettingsForm {
    std::string bom;
    std::string eol = "\n";
    bool codePage = false;
    bool paddedHeader = false;
};

// The builds, for the rows that apply to some of them.
enum SettingsBuild { settingsOnGtk = 1, settingsOnWindows = 2, settingsOnMac = 4 };
inline constexpr int kSettingsEveryBuild = settingsOnGtk | settingsOnWindows | settingsOnMac;
inline constexpr int kSettingsFileBuilds = settingsOnGtk | settingsOnWindows;

struct SettingsPlace {
    SettingsPlace(JXViewDriver* d, SettingsBuild b) : driver(d), build(b) {}
    JXViewDriver* driver;
    SettingsBuild build;
    // Names that differ only in letter case are one name to the file's other
    // readers (Windows): a write of the second such name is refused, and the
    // first keeps its value.
    bool caseBlindFile = false;
    // The bytes of the file that holds the domain, as an editor saves the
    // sections in the form. Null: the build keeps no file a user edits (the
    // macOS user defaults), which runs every check but those of files.
    std::function<std::string(const std::vector<SettingsSection>&, const SettingsForm&, const char* domain)>
        handText;
    // Writes the file of each domain of the sections as handText gives it.
    std::function<void(const std::vector<SettingsSection>&, const SettingsForm&)> saveByHand;
    // The bytes of the file holding the domain.
    std::function<std::string(const char* domain)> fileOf;
    const char* commentMark = "#";  // a comment line in the build's format
    // A domain the platform keeps for the application's own settings (the
    // macOS application identifier), or null.
    const char* applicationDomain = nullptr;
};

// The driver installed for the checks, and the one before put back.
class SettingsDriverScope {
public:
    explicit SettingsDriverScope(JXViewDriver* d) : saved_(gDriver) { gDriver = d; }
    ~SettingsDriverScope() { gDriver = saved_; }
    SettingsDriverScope(const SettingsDriverScope&) = delete;
    SettingsDriverScope& operator=(const SettingsDriverScope&) = delete;

private:
    Ref<JXViewDriver> saved_;
};

// What a new run reads for the key in the domain ("" the shared one): the
// text, or "(none)".
inline std::string settingInANewRun(const char* domain, const char* key) {
    Ref<JXKeyValueStore> s = domain && *domain ? JXKeyValueStore::forDomain(domain) : make<JXKeyValueStore>();
    s->invalidate();
    Ref<String> v = s->stringFor(key);
    return v ? std::string(v->cString()) : std::string("(none)");
}

// ---- names -------------------------------------------------------------------------------------
struct SettingsName {
    const char* name;
    bool kept;
};

inline constexpr SettingsName kSettingsKeys[] = {
    {"Window Size", true},
    {"caf\xC3\xA9", true},
    {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", true},  // 日本語
    {"a.b-c_d (1)", true},
    {"100%", true},
    {"a\nb", false},
    {"k=v", false},
    {"[group]", false},
    {"#comment", false},
    {";comment", false},
    {" lead", false},
    {"trail ", false},
    {"", false},
    {"bad\xFF\xFE", false},
};

inline constexpr SettingsName kSettingsDomains[] = {
    {"My App", true},
    {"com.example.Mail", true},
    {"R\xC3\xA9glages", true},  // Réglages
    {"\xE6\x97\xA5\xE6\x9C\xAC", true},
    {"../x", false},
    {"a/b", false},
    {"a\\b", false},
    {".hidden", false},
    {"a\nb", false},
    {"x]y", false},
    {" lead", false},
    {"CON", false},
    {"bad\xFF", false},
};

// A name the store keeps reaches the driver and comes back in a new run; a
// refused one answers false, and nothing is read under it nor changed beside it.
inline void jxCheckSettingsNames(const SettingsPlace& place) {
    SettingsDriverScope scope(place.driver);
    ASSERT_TRUE(JXKeyValueStore::forDomain("Names")->setString("other", "untouched"));
    for (const SettingsName& k : kSettingsKeys) {
        SCOPED_TRACE(::testing::PrintToString(std::string(k.name)));
        EXPECT_EQ(JXKeyValueStore::forDomain("Names")->setString(k.name, "value of the key"), k.kept);
        EXPECT_EQ(settingInANewRun("Names", k.name), k.kept ? "value of the key" : "(none)");
        EXPECT_EQ(settingInANewRun("Names", "other"), "untouched");
    }
    for (const SettingsName& d : kSettingsDomains) {
        SCOPED_TRACE(::testing::PrintToString(std::string(d.name)));
        EXPECT_EQ(JXKeyValueStore::forDomain(d.name)->setString("Window Size", "640x480"), d.kept);
        EXPECT_EQ(settingInANewRun(d.name, "Window Size"), d.kept ? "640x480" : "(none)");
        EXPECT_EQ(settingInANewRun("Names", "other"), "untouched");
    }
}

// ---- values -------------------------------------------------------------------------------------
inline std::string settingsPrintable() {
    std::string s;
    for (char c = ' '; c <= '~'; ++c) s += c;
    return s;
}

// A signature of 10,000 characters, some beyond ASCII, with line breaks.
inline std::string settingsSignature() {
    std::string s;
    while (s.size() < 10000) s += "Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC -- line\n";
    return s;
}

// Every value a setter answers true for comes back byte for byte in a new
// run, and a write of one key changes no other key's value.
inline void jxCheckSettingsValues(const SettingsPlace& place) {
    SettingsDriverScope scope(place.driver);
    const std::string values[] = {
        "",
        "Zo\xC3\xAB",
        "\xE6\x97\xA5\xE6\x9C\xAC",
        "\xF0\x9F\x98\x80 smile",
        settingsPrintable(),
        "first line\nsecond\r\nthird\n",
        "  spaces either side  ",
        "\ttab\t",
        "\"quoted\"",
        "'single'",
        "C:\\new\\table \\s\\n",
        "#not a comment",
        ";not a comment",
        "[Other]",
        "k=v",
        "\xEF\xB7\x90starts with U+FDD0",
        settingsSignature(),
        std::string(size_t(JX_KV_VALUE_LIMIT - 1), 'v'),
    };
    ASSERT_TRUE(JXKeyValueStore::forDomain("Values")->setString("neighbour", "Zo\xC3\xAB stays"));
    ASSERT_TRUE(JXKeyValueStore::forDomain("Values.Other")->setString("body", "other domain"));
    for (const std::string& v : values) {
        SCOPED_TRACE(::testing::PrintToString(v.substr(0, 60)) + " (" + std::to_string(v.size()) + " bytes)");
        ASSERT_TRUE(JXKeyValueStore::forDomain("Values")->setString("body", v.c_str()));
        EXPECT_EQ(settingInANewRun("Values", "body"), v);
        EXPECT_EQ(settingInANewRun("Values", "neighbour"), "Zo\xC3\xAB stays");
        EXPECT_EQ(settingInANewRun("Values.Other", "body"), "other domain");
    }
    // Typed values keep their stored text; a removal answers true, also of
    // a key never stored, and leaves the rest.
    Ref<JXKeyValueStore> s = JXKeyValueStore::forDomain("Values");
    ASSERT_TRUE(s->setInt("count", -42));
    ASSERT_TRUE(s->setBool("shown", true));
    EXPECT_EQ(settingInANewRun("Values", "count"), "-42");
    EXPECT_EQ(settingInANewRun("Values", "shown"), "1");
    EXPECT_TRUE(s->removeKey("count"));
    EXPECT_TRUE(s->removeKey("never stored"));
    EXPECT_EQ(settingInANewRun("Values", "count"), "(none)");
    EXPECT_EQ(settingInANewRun("Values", "shown"), "1");
    EXPECT_EQ(settingInANewRun("Values", "neighbour"), "Zo\xC3\xAB stays");
}

// ---- names that differ only in case -------------------------------------------------------------
struct SettingsCaseTwins {
    const char* what;
    const char *firstDomain, *firstKey, *secondDomain, *secondKey;
};

inline constexpr SettingsCaseTwins kSettingsCaseTwins[] = {
    {"keys", "Mail.Twins", "Server", "Mail.Twins", "server"},
    {"domains", "MailTwins", "port", "mailtwins", "port"},
    {"keys beyond ASCII", "Mail.Twins", "\xC3\x89t\xC3\xA9", "Mail.Twins", "\xC3\xA9t\xC3\xA9"},  // Été, été
    {"the shared domain's keys", "", "Volume", "", "VOLUME"},
};

// Two names that differ only in letter case: each keeps its own value, or
// (a case-blind file) the second is refused and the first keeps its value;
// a write never answers true and then reads another key's value. A removal
// of the second never removes the first.
inline void jxCheckSettingsCaseTwins(const SettingsPlace& place) {
    SettingsDriverScope scope(place.driver);
    const auto store = [](const char* domain) {
        return *domain ? JXKeyValueStore::forDomain(domain) : JXKeyValueStore::standard();
    };
    for (const SettingsCaseTwins& c : kSettingsCaseTwins) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(store(c.firstDomain)->setString(c.firstKey, "first"));
        EXPECT_EQ(store(c.secondDomain)->setString(c.secondKey, "second"), !place.caseBlindFile);
        EXPECT_EQ(settingInANewRun(c.firstDomain, c.firstKey), "first");
        EXPECT_EQ(settingInANewRun(c.secondDomain, c.secondKey), place.caseBlindFile ? "(none)" : "second");
        // The first one is changed again: the second stays what it was.
        ASSERT_TRUE(store(c.firstDomain)->setString(c.firstKey, "first again"));
        EXPECT_EQ(settingInANewRun(c.secondDomain, c.secondKey), place.caseBlindFile ? "(none)" : "second");
        EXPECT_TRUE(store(c.secondDomain)->removeKey(c.secondKey));
        EXPECT_EQ(settingInANewRun(c.firstDomain, c.firstKey), "first again");
        EXPECT_EQ(settingInANewRun(c.secondDomain, c.secondKey), "(none)");
        EXPECT_TRUE(store(c.firstDomain)->removeKey(c.firstKey));
        // With the first key gone, its other spelling is free (a domain's
        // section stays in a case-blind file, and so does its refusal).
        if (place.caseBlindFile && std::strcmp(c.firstDomain, c.secondDomain) != 0) continue;
        EXPECT_TRUE(store(c.secondDomain)->setString(c.secondKey, "second"));
        EXPECT_EQ(settingInANewRun(c.secondDomain, c.secondKey), "second");
        EXPECT_EQ(settingInANewRun(c.firstDomain, c.firstKey), "(none)");
        EXPECT_TRUE(store(c.secondDomain)->removeKey(c.secondKey));
    }
}

// ---- files saved by hand ------------------------------------------------------------------------
struct SettingsHandFile {
    const char* what;
    const char* bom;
    const char* eol;
};

inline constexpr SettingsHandFile kSettingsHandFiles[] = {
    {"UTF-8 without a byte-order mark", "", "\n"},
    {"UTF-8 after a byte-order mark", "\xEF\xBB\xBF", "\n"},
    {"UTF-8 with CRLF line ends", "", "\r\n"},
    {"UTF-8 after a byte-order mark, CRLF", "\xEF\xBB\xBF", "\r\n"},
};

// A file the user saved in an editor reads as written; a write of one key
// answers true and leaves every other value, the comment and the
// byte-order mark as they were, in this domain and in another.
inline void jxCheckSettingsFilesSavedByHand(const SettingsPlace& place) {
    ASSERT_TRUE(place.saveByHand && place.fileOf) << "for builds that keep settings in files a user edits";
    SettingsDriverScope scope(place.driver);
    const std::string comment = std::string(place.commentMark) + " saved by hand, Zo\xC3\xAB";
    for (const SettingsHandFile& f : kSettingsHandFiles) {
        SCOPED_TRACE(f.what);
        SettingsForm form;
        form.bom = f.bom;
        form.eol = f.eol;
        place.saveByHand({{"Hand", {comment, "name=Zo\xC3\xAB", "city=\xE6\x97\xA5\xE6\x9C\xAC", "plain=abc"}},
                          {"Hand.Other", {"greeting=gr\xC3\xBC\xC3\x9F Gott"}}},
                         form);
        EXPECT_EQ(settingInANewRun("Hand", "name"), "Zo\xC3\xAB");
        EXPECT_EQ(settingInANewRun("Hand", "city"), "\xE6\x97\xA5\xE6\x9C\xAC");
        EXPECT_EQ(settingInANewRun("Hand", "plain"), "abc");
        EXPECT_EQ(settingInANewRun("Hand.Other", "greeting"), "gr\xC3\xBC\xC3\x9F Gott");

        EXPECT_TRUE(JXKeyValueStore::forDomain("Hand")->setString("added", "\xC3\xA9t\xC3\xA9"));
        EXPECT_TRUE(JXKeyValueStore::forDomain("Hand")->removeKey("plain"));
        EXPECT_EQ(settingInANewRun("Hand", "added"), "\xC3\xA9t\xC3\xA9");
        EXPECT_EQ(settingInANewRun("Hand", "plain"), "(none)");
        EXPECT_EQ(settingInANewRun("Hand", "name"), "Zo\xC3\xAB");
        EXPECT_EQ(settingInANewRun("Hand", "city"), "\xE6\x97\xA5\xE6\x9C\xAC");
        EXPECT_EQ(settingInANewRun("Hand.Other", "greeting"), "gr\xC3\xBC\xC3\x9F Gott");
        // The file keeps its mark, its comment, and the untouched values as
        // they were on disk (UTF-8, not a re-encoding of a misreading).
        const std::string after = place.fileOf("Hand");
        EXPECT_EQ(after.compare(0, std::strlen(f.bom), f.bom), 0) << after.substr(0, 8);
        EXPECT_NE(after.find(comment), std::string::npos) << after;
        EXPECT_NE(after.find("name=Zo\xC3\xAB"), std::string::npos) << after;
        EXPECT_NE(after.find("city=\xE6\x97\xA5\xE6\x9C\xAC"), std::string::npos) << after;
        EXPECT_NE(place.fileOf("Hand.Other").find("greeting=gr\xC3\xBC\xC3\x9F Gott"), std::string::npos);
    }
}

// ---- a domain never reaches another's keys ------------------------------------------------------
// A domain named like the place the build keeps the shared domain in (the
// Windows file's section "Shared", in any letter case), or like a domain the
// platform keeps for itself: it either keeps keys of its own (a write answers
// true and reads back) or is refused (false); either way its writes and
// removals never change the shared domain's keys, and the shared domain is
// never kept from writing by it.
struct SettingsDomainRow {
    const char* name;
    const char* domain;  // null: the place's applicationDomain
    int keptOn;          // the builds where the domain keeps keys of its own
    int builds;
    const char* whyNot = nullptr;  // on the other builds
};

inline const std::vector<SettingsDomainRow>& settingsDomainRows() {
    static const std::vector<SettingsDomainRow> rows = {
        {"NamedShared", "Shared", kSettingsEveryBuild, kSettingsEveryBuild},
        {"NamedSharedInCapitals", "SHARED", kSettingsEveryBuild, kSettingsEveryBuild},
        {"NamedSharedInSmallLetters", "shared", kSettingsEveryBuild, kSettingsEveryBuild},
        // The user defaults refuse a suite of the global domain's name.
        {"NamedGlobalDomain", "NSGlobalDomain", settingsOnGtk | settingsOnWindows, kSettingsEveryBuild},
        {"NamedAfterTheApplication", nullptr, 0, settingsOnMac,
         "no domain name stands for the application's own settings on this build"},
    };
    return rows;
}
inline void PrintTo(const SettingsDomainRow& r, std::ostream* o) { *o << r.name; }
inline std::string settingsDomainRowName(const ::testing::TestParamInfo<SettingsDomainRow>& i) {
    return i.param.name;
}

inline void jxCheckSettingsDomainKeepsToItsOwnKeys(const SettingsPlace& place, const SettingsDomainRow& row) {
    if (!(row.builds & place.build)) GTEST_SKIP() << row.whyNot;
    const char* domain = row.domain ? row.domain : place.applicationDomain;
    ASSERT_TRUE(domain && *domain);
    SettingsDriverScope scope(place.driver);
    const bool kept = (row.keptOn & place.build) != 0;
    Ref<JXKeyValueStore> named = JXKeyValueStore::forDomain(domain);
    Ref<JXKeyValueStore> shared = JXKeyValueStore::standard();
    // The domain writes first, then the shared domain.
    EXPECT_EQ(named->setString("Volume", "domain"), kept);
    ASSERT_TRUE(shared->setString("Volume", "shared")) << "the shared domain is kept from writing";
    ASSERT_TRUE(shared->setString("Only", "shared"));
    EXPECT_EQ(settingInANewRun("", "Volume"), "shared");
    EXPECT_EQ(settingInANewRun(domain, "Volume"), kept ? "domain" : "shared");
    // Written again, and removed: the shared domain's keys stay.
    EXPECT_EQ(named->setString("Volume", "domain again"), kept);
    EXPECT_EQ(settingInANewRun("", "Volume"), "shared");
    EXPECT_EQ(settingInANewRun(domain, "Volume"), kept ? "domain again" : "shared");
    EXPECT_EQ(named->removeKey("Only"), kept);
    EXPECT_EQ(named->removeKey("Volume"), kept);
    EXPECT_EQ(settingInANewRun("", "Volume"), "shared");
    EXPECT_EQ(settingInANewRun("", "Only"), "shared");
    // With its own value gone, the domain reads the shared one.
    EXPECT_EQ(settingInANewRun(domain, "Volume"), "shared");
    // The shared domain's changes leave the domain's keys.
    if (kept) ASSERT_TRUE(named->setString("Volume", "domain"));
    EXPECT_TRUE(shared->setString("Volume", "shared again"));
    EXPECT_TRUE(shared->removeKey("Only"));
    EXPECT_EQ(settingInANewRun(domain, "Volume"), kept ? "domain" : "shared again");
    EXPECT_TRUE(shared->removeKey("Volume"));
    EXPECT_EQ(settingInANewRun(domain, "Volume"), kept ? "domain" : "(none)");
    if (kept) EXPECT_TRUE(named->removeKey("Volume"));
}

// ---- the file keeps its form --------------------------------------------------------------------
// A settings file as a user's editor or another program saved it: its keys
// read as that program's readers read them, and one write changes only the
// lines of its key. The file keeps its encoding (ASCII stays as it was, UTF-8
// stays UTF-8, the system code page stays so while every character fits),
// its byte-order mark, its line ends and every line not written, and a write
// never adds a second header for a domain the file holds. Lines starting
// with "#" are comments (in the build's own mark). The file holds the
// domain "Hand" after the domain "Hand.Other", which stays as it was.
struct SettingsFormRow {
    const char* name;
    SettingsForm form;
    std::vector<std::string> lines;                   // "Hand" as saved
    std::vector<std::pair<const char*, const char*>> reads;  // what a new run reads before the write
    const char* key;
    const char* value;                                // null: the key is removed
    std::vector<std::string> after;                   // "Hand" after the change
    int builds;
    const char* whyNot = nullptr;  // on the other builds
};

inline const std::vector<SettingsFormRow>& settingsFormRows() {
    static const char* kLf = "\n";
    static const char* kCrLf = "\r\n";
    static const char* kBom = "\xEF\xBB\xBF";
    static const std::vector<SettingsFormRow> rows = {
        {"AsciiWithoutAMarkTakesAnAsciiValue", {"", kCrLf}, {"# saved by Notepad", "name=Zoe", "plain=abc"},
         {{"name", "Zoe"}, {"plain", "abc"}}, "plain", "xyz",
         {"# saved by Notepad", "name=Zoe", "plain=xyz"}, kSettingsFileBuilds},
        {"AsciiWithoutAMarkTakesAValueBeyondAsciiAsUtf8", {"", kCrLf}, {"# saved by Notepad", "name=Zoe"},
         {{"name", "Zoe"}}, "added", "\xC3\xA9t\xC3\xA9",
         {"# saved by Notepad", "name=Zoe", "added=\xC3\xA9t\xC3\xA9"}, kSettingsFileBuilds},
        {"AsciiWithLfLinesLosesAKey", {"", kLf}, {"# top", "name=Zoe", "plain=abc"}, {{"plain", "abc"}}, "name",
         nullptr, {"# top", "plain=abc"}, kSettingsFileBuilds},
        {"Utf8AfterAMarkWithCrlfLines", {kBom, kCrLf}, {"# Zo\xC3\xAB's", "name=Zo\xC3\xAB", "plain=abc"},
         {{"name", "Zo\xC3\xAB"}}, "plain", "xyz", {"# Zo\xC3\xAB's", "name=Zo\xC3\xAB", "plain=xyz"},
         kSettingsFileBuilds},
        {"Utf8WithoutAMarkTakesANewKey", {"", kLf}, {"# Zo\xC3\xAB's", "name=Zo\xC3\xAB"}, {{"name", "Zo\xC3\xAB"}},
         "added", "1", {"# Zo\xC3\xAB's", "name=Zo\xC3\xAB", "added=1"}, kSettingsFileBuilds},
        {"CrLineEnds", {"", "\r"}, {"# saved on an old Mac", "name=Zoe", "plain=abc"},
         {{"name", "Zoe"}, {"plain", "abc"}}, "added", "1",
         {"# saved on an old Mac", "name=Zoe", "plain=abc", "added=1"}, settingsOnWindows,
         "a key file ends its lines at line feeds alone"},
        {"ALoneCrInsideCrlfLines", {"", kCrLf}, {"# top", "first=1\rsecond=2", "plain=abc"},
         {{"first", "1"}, {"second", "2"}, {"plain", "abc"}}, "second", "3",
         {"# top", "first=1\rsecond=3", "plain=abc"}, settingsOnWindows,
         "a key file ends its lines at line feeds alone"},
        {"SpacesInsideTheHeader", {"", kCrLf, false, true}, {"name=Zoe"}, {{"name", "Zoe"}}, "added", "1",
         {"name=Zoe", "added=1"}, settingsOnWindows, "a key file's group name keeps the spaces in its brackets"},
        {"TheSystemCodePage", {"", kCrLf, true}, {"# Zo\xC3\xAB's", "name=Zo\xC3\xAB", "plain=abc"},
         {{"name", "Zo\xC3\xAB"}}, "plain", "caf\xC3\xA9", {"# Zo\xC3\xAB's", "name=Zo\xC3\xAB", "plain=caf\xC3\xA9"},
         settingsOnWindows, "a key file is UTF-8 by its format"},
    };
    return rows;
}
inline void PrintTo(const SettingsFormRow& r, std::ostream* o) { *o << r.name; }
inline std::string settingsFormRowName(const ::testing::TestParamInfo<SettingsFormRow>& i) { return i.param.name; }

inline void jxCheckSettingsFileKeepsItsForm(const SettingsPlace& place, const SettingsFormRow& row) {
    if (!place.saveByHand) GTEST_SKIP() << "the settings of this build are no file a user edits";
    if (!(row.builds & place.build)) GTEST_SKIP() << row.whyNot;
    SettingsDriverScope scope(place.driver);
    const auto marked = [&](std::vector<std::string> lines) {
        for (std::string& l : lines)
            if (!l.empty() && l[0] == '#') l.replace(0, 1, place.commentMark);
        return lines;
    };
    const SettingsSection other{"Hand.Other", {"greeting=hello"}};
    const std::vector<SettingsSection> before{other, {"Hand", marked(row.lines)}};
    place.saveByHand(before, row.form);
    const std::string otherBefore = place.fileOf("Hand.Other");
    for (const auto& [key, value] : row.reads) EXPECT_EQ(settingInANewRun("Hand", key), value) << key;
    EXPECT_EQ(settingInANewRun("Hand.Other", "greeting"), "hello");

    Ref<JXKeyValueStore> hand = JXKeyValueStore::forDomain("Hand");
    EXPECT_TRUE(row.value ? hand->setString(row.key, row.value) : hand->removeKey(row.key));
    EXPECT_EQ(settingInANewRun("Hand", row.key), row.value ? row.value : "(none)");
    EXPECT_EQ(settingInANewRun("Hand.Other", "greeting"), "hello");
    const std::vector<SettingsSection> after{other, {"Hand", marked(row.after)}};
    const auto shown = [](const std::string& b) { return ::testing::PrintToString(b); };
    EXPECT_EQ(shown(place.fileOf("Hand")), shown(place.handText(after, row.form, "Hand")));
    if (place.fileOf("Hand.Other") != place.fileOf("Hand")) EXPECT_EQ(place.fileOf("Hand.Other"), otherBefore);
}

// The settings store as the writer of the rewritten-file rows: each write
// sets one key of domain "Rewritten", which a fresh read of the file gives
// back. `file` is where the build keeps that domain, holding `before` at the
// start of each row; `lockName` is the lock the store keeps beside it.
inline RewrittenFileWriter settingsRewriter(std::filesystem::path file, std::string before, std::string lockName) {
    RewrittenFileWriter w;
    w.file = std::move(file);
    w.before = std::move(before);
    w.write = [](const std::string& token) {
        return JXKeyValueStore::forDomain("Rewritten")->setString("written", token.c_str());
    };
    w.readBack = [] {
        Ref<JXKeyValueStore> s = JXKeyValueStore::forDomain("Rewritten");
        s->invalidate();
        Ref<String> v = s->stringFor("written");
        return v ? std::string(v->cString()) : std::string();
    };
    w.isOwnFile = [lockName](const std::string& name) { return name == lockName; };
    return w;
}

}  // namespace jxtest
