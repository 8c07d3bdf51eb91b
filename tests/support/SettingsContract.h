// What every build's settings keep, through JXKeyValueStore over the build's
// own driver: the names a key and a domain may have (the rest refused with
// nothing written), the values that come back whole in a new run, what a
// write answers, names that differ only in letter case, and files a user
// saved by hand (a byte-order mark, line ends, text beyond ASCII). Each
// build's settings test calls the checks with its driver and, where it keeps
// settings in files a user edits, how such a file is saved there:
//
//   jxCheckSettingsValues(place);   // and the other jxCheckSettings... below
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

#include "toolkit/core/JXViewDriver.h"
#include "toolkit/panels/JXKeyValueStore.h"

namespace jxtest {

// One domain's part of a settings file saved by hand: its lines (no line
// ends), under the build's header for the domain.
struct SettingsSection {
    const char* domain;
    std::vector<std::string> lines;
};

struct SettingsPlace {
    explicit SettingsPlace(JXViewDriver* d) : driver(d) {}
    JXViewDriver* driver;
    // Names that differ only in letter case are one name to the file's other
    // readers (Windows): a write of the second such name is refused, and the
    // first keeps its value.
    bool caseBlindFile = false;
    // Saves the sections as a user's editor would, each domain's file (or
    // the one file) starting with bom and its lines ended by eol. Null: the
    // build keeps no file a user edits (the macOS user defaults), which runs
    // every check but jxCheckSettingsFilesSavedByHand.
    std::function<void(const std::vector<SettingsSection>&, const std::string& bom, const std::string& eol)>
        saveByHand;
    // The bytes of the file holding the domain.
    std::function<std::string(const char* domain)> fileOf;
    const char* commentMark = "#";  // a comment line in the build's format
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
        place.saveByHand({{"Hand", {comment, "name=Zo\xC3\xAB", "city=\xE6\x97\xA5\xE6\x9C\xAC", "plain=abc"}},
                          {"Hand.Other", {"greeting=gr\xC3\xBC\xC3\x9F Gott"}}},
                         f.bom, f.eol);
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

}  // namespace jxtest
