// File chooser model: the extension filter, visible entries, moving between
// directories, the save-mode prompt and result paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Array.h"
#include "foundation/String.h"
#include "toolkit/panels/JXFileChooser.h"

namespace {

// Each pair is a name and whether it is a directory, added in the order given. The Ref from
// JXFileEntry::make ends with its statement, so the array's own reference is what keeps the entry
// alive.
Ref<Array> listing(const std::vector<std::pair<const char*, bool>>& items) {
    Ref<Array> a = make<Array>();
    for (const auto& [name, isDir] : items) a->add(JXFileEntry::make(name, isDir).get());
    return a;
}

// Copies the names into strings, so the result outlives a temporary array such as the one
// visibleEntries() returns. The cast is unchecked: the array must be non-null and hold only
// JXFileEntry objects.
std::vector<std::string> names(const Array* a) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < a->count(); ++i) out.push_back(static_cast<JXFileEntry*>(a->get(i).get())->name());
    return out;
}

// Only the text after the last dot counts, so "x.tar.png" passes and "a.png.txt" does not. A name
// with nothing before its dot (".png") or nothing after it ("a.") is refused, while a trailing
// slash does not hide the extension.
TEST(FileChooser, ExtensionFilterTable) {
    const struct {
        const char* name;
        bool accepted;
    } rows[] = {
        {"a.png", true},  {"a.PNG", true},      {"b.Png", true},    {"x.tar.png", true}, {"dir/a.png", true},
        {"a.jpg", true},  {"a.png.txt", false}, {"png", false},     {".png", false},     {"a.", false},
        {"a.pn", false},  {"a.pngx", false},    {"", false},        {"a.png/", true},    {"a\\b.png", true},
        {"pic.JPEG", false},
    };
    Ref<JXFileChooser> c = make<JXFileChooser>();
    // Until an extension is allowed everything passes, even the empty name, so this loop has to
    // run before the filter is filled.
    for (const auto& r : rows) EXPECT_TRUE(c->acceptsFile(r.name)) << "no filter: " << r.name;
    c->allowExtension("png");
    // Allowed in capitals yet expected to match "a.jpg": case is ignored on the filter's side as
    // well as the name's.
    c->allowExtension("JPG");
    for (const auto& r : rows) EXPECT_EQ(c->acceptsFile(r.name), r.accepted) << r.name;
    EXPECT_FALSE(c->acceptsFile(nullptr));
}

// The dot is kept as part of the extension, and text taken after a name's last dot cannot begin
// with one, so even "a..png" yields just "png".
TEST(FileChooser, ExtensionAllowedWithItsDotMatchesNothing) {
    Ref<JXFileChooser> c = make<JXFileChooser>();
    c->allowExtension(".png");
    for (const char* name : {"a.png", "a..png", ".png", "a.PNG"}) EXPECT_FALSE(c->acceptsFile(name)) << name;
}

TEST(FileChooser, VisibleEntriesKeepDirectoriesAndListingOrder) {
    Ref<JXFileChooser> c = make<JXFileChooser>();
    Ref<Array> list = listing({{"b.txt", false}, {"src", true}, {"a.png", false}, {"pics.png", true},
                               {".config", true}, {"c.PNG", false}});
    c->setEntries(list);
    EXPECT_EQ(names(c->visibleEntries()),
              (std::vector<std::string>{"b.txt", "src", "a.png", "pics.png", ".config", "c.PNG"}));
    // The filter drops files only: "src" and ".config" stay, and "b.txt" goes, which moves "a.png"
    // from index 2 of the listing to index 1 of the result.
    c->allowExtension("png");
    Ref<Array> shown = c->visibleEntries();
    EXPECT_EQ(names(shown), (std::vector<std::string>{"src", "a.png", "pics.png", ".config", "c.PNG"}));
    EXPECT_EQ(c->visibleCount(), int32_t(shown->count()));
    // The entries are the listing's own, and the listing is the caller's array.
    EXPECT_EQ(shown->get(1).get(), list->get(2).get());
    // Added after setEntries and still shown, so the filter is applied at each call and not once
    // when the listing is set.
    list->add(JXFileEntry::make("late.png", false).get());
    EXPECT_EQ(names(c->visibleEntries()).back(), "late.png");
    c->setEntries(nullptr);
    EXPECT_EQ(c->visibleCount(), 0);
}

TEST(FileChooser, MovingBetweenDirectories) {
    Ref<JXFileChooser> c = make<JXFileChooser>();
    EXPECT_STREQ(c->directory()->cString(), "/");
    c->setEntries(listing({{"docs", true}}));
    c->enter("docs");
    EXPECT_STREQ(c->directory()->cString(), "/docs");
    // Entering a directory drops the old listing; the caller has to set the new one.
    EXPECT_EQ(c->visibleCount(), 0);
    // Slashes around the name are trimmed, so this goes below "/docs" and does not start again
    // from the root.
    c->enter("/2024/");
    EXPECT_STREQ(c->directory()->cString(), "/docs/2024");
    c->goUp();
    EXPECT_STREQ(c->directory()->cString(), "/docs");
    c->goUp();
    EXPECT_STREQ(c->directory()->cString(), "/");
    c->goUp();
    EXPECT_STREQ(c->directory()->cString(), "/");

    // A relative path without a slash goes up to the empty path, not to "/".
    c->setDirectory(String::withCString("relative"));
    c->setEntries(listing({{"x", true}}));
    c->goUp();
    EXPECT_STREQ(c->directory()->cString(), "");
    EXPECT_EQ(c->visibleCount(), 0);
}

TEST(FileChooser, SaveModePromptAndResultPaths) {
    Ref<JXFileChooser> c = make<JXFileChooser>();
    EXPECT_STREQ(c->promptString(), "Open");
    c->setSaveMode(true);
    EXPECT_STREQ(c->promptString(), "Save");
    c->setSaveMode(false);
    EXPECT_STREQ(c->promptString(), "Save");

    Ref<JXFileChooser> e = make<JXFileChooser>();
    // A prompt set by the caller survives the switch to save mode, which replaces only the default
    // one.
    e->setPrompt("Export");
    e->setSaveMode(true);
    EXPECT_STREQ(e->promptString(), "Export");

    Ref<JXFileChooser> r = make<JXFileChooser>();
    r->setDirectory(String::withCString("/home/"));
    EXPECT_STREQ(r->resultPath("report.txt")->cString(), "/home/report.txt");
    // The save name has no effect until save mode is on; from then on it replaces the argument,
    // which may even be null.
    r->setSaveName("out.png");
    EXPECT_STREQ(r->resultPath("report.txt")->cString(), "/home/report.txt");
    r->setSaveMode(true);
    EXPECT_STREQ(r->resultPath("report.txt")->cString(), "/home/out.png");
    EXPECT_STREQ(r->resultPath(nullptr)->cString(), "/home/out.png");
    r->setDirectory(String::withCString("/"));
    EXPECT_STREQ(r->resultPath("ignored")->cString(), "/out.png");
}

TEST(FileChooser, TextsGivenAreCopied) {
    Ref<JXFileChooser> c = make<JXFileChooser>();
    // Longer than any short-string buffer: the assignments below move them.
    std::string prompt = "Choose a picture to open", save = "a-long-file-name.txt", ext = "txt-extension";
    c->setPrompt(prompt.c_str());
    c->setSaveName(save.c_str());
    c->allowExtension(ext.c_str());
    Ref<JXFileEntry> entry = JXFileEntry::make(save.c_str(), false);
    // 200 characters outgrow the old buffer, so a pointer kept from c_str() would no longer lead
    // to the original text.
    prompt.assign(std::string(200, 'X'));
    save.assign(std::string(200, 'Y'));
    ext.assign(std::string(200, 'Z'));
    EXPECT_STREQ(c->promptString(), "Choose a picture to open");
    EXPECT_STREQ(c->saveName(), "a-long-file-name.txt");
    EXPECT_STREQ(entry->name(), "a-long-file-name.txt");
    EXPECT_TRUE(c->acceptsFile("b.TXT-Extension"));
}

TEST(FileChooser, ComparisonsAndFactory) {
    EXPECT_TRUE(JXFileChooser::ieq("PnG", "png"));
    EXPECT_FALSE(JXFileChooser::ieq("png", "pngx"));
    // The second bytes, 0x89 and 0xA9, differ by 0x20 just as ASCII capitals and small letters do,
    // so folding without a range check would wrongly match them.
    EXPECT_FALSE(JXFileChooser::ieq("\xc3\x89", "\xc3\xa9"));  // ASCII only
    EXPECT_TRUE(JXFileChooser::streq(nullptr, nullptr));
    EXPECT_FALSE(JXFileChooser::streq("a", nullptr));
    EXPECT_EQ(JXFileChooser::lower('Q'), 'q');
    // '[' directly follows 'Z' in ASCII, which tests the upper end of the folded range.
    EXPECT_EQ(JXFileChooser::lower('['), '[');
    Ref<Object> o = Object::newInstanceOfClass(String::withCString("JXFileChooser"));
    ASSERT_NE(jxCast<JXFileChooser>(o.get()), nullptr);
    EXPECT_STREQ(jxCast<JXFileChooser>(o.get())->promptString(), "Open");
    // Created by class name, an entry has an empty name and not a null one, so it can still be
    // read as a string.
    Ref<Object> e = Object::newInstanceOfClass(String::withCString("JXFileEntry"));
    ASSERT_NE(jxCast<JXFileEntry>(e.get()), nullptr);
    EXPECT_STREQ(jxCast<JXFileEntry>(e.get())->name(), "");
}

}  // namespace
