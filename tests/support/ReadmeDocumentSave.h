// The README's saveDocument on every build, in a folder the caller gives (its
// own, empty): a first save and Save As to names not there yet (one outside
// the ANSI code page, in another folder), and saves beside files that only
// look like its own, which it leaves as they were. The README's snippet is
// compiled into the test program (scripts/readme-snippets.sh).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

// The README's own (compiled snippet).
bool saveDocument(const char* path, const void* bytes, size_t length);

namespace jxreadme {

namespace fs = std::filesystem;

// The path as the toolkit answers paths: UTF-8.
inline std::string utf8(const fs::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

inline bool save(const fs::path& p, const std::string& bytes) {
    return saveDocument(utf8(p).c_str(), bytes.data(), bytes.size());
}

inline std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : "<none>";
}

inline std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) out.insert(utf8(e.path().filename()));
    return out;
}

// Lines of one letter: a document whose bytes show a cut or a mix.
inline std::string linesOf(size_t bytes, char letter) {
    std::string text(bytes, letter);
    for (size_t i = 0; i < text.size(); i += 89) text[i] = '\n';
    return text;
}

// Each new document is the whole of its bytes, nothing is left beside it,
// and the document they were saved from stays as it was. madeWell checks
// what the build adds for a new file (its permissions on Linux).
inline void checkFirstSaves(const fs::path& top, const std::function<void(const fs::path&)>& madeWell = {}) {
    const fs::path doc = top / "Notes.txt", letters = top / "Letters";
    const std::string old = linesOf(100000, 'o');
    std::ofstream(doc, std::ios::binary) << old;
    ASSERT_TRUE(fs::create_directory(letters));
    const std::string resume = "R\xc3\xa9sum\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac.txt";
    struct Case {
        const char* what;
        fs::path path;
    } cases[] = {
        {"a new document's first save", top / "Untitled.txt"},
        {"Save As to a new name beside the document", top / "Notes (copy).txt"},
        {"Save As to a new name in another folder", letters / fs::path(std::u8string(resume.begin(), resume.end()))},
    };
    char letter = 'a';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fresh = linesOf(50000, letter++);
        EXPECT_TRUE(save(c.path, fresh));
        EXPECT_TRUE(readAll(c.path) == fresh) << "not the whole new document";
        if (madeWell && fs::exists(c.path)) madeWell(c.path);
    }
    EXPECT_EQ(namesIn(top), (std::set<std::string>{"Letters", "Notes.txt", "Notes (copy).txt", "Untitled.txt"}))
        << "nothing is left beside the documents";
    EXPECT_EQ(namesIn(letters), (std::set<std::string>{resume}));
    EXPECT_TRUE(readAll(doc) == old) << "the document saved under another name changed";
}

// A name the save would take may be taken already: by a save of this
// program's that was killed (a later process may have its id), or by a file
// of the user's that only looks like one. Here every name the process pid
// takes in its first two hundred saves is: the save takes another and
// leaves them all as they were.
inline void checkLookAlikesAreLeftAlone(const fs::path& top, long pid) {
    const fs::path doc = top / "Notes.txt";
    std::ofstream(doc, std::ios::binary) << linesOf(100000, 'o');
    std::map<std::string, std::string> theirs;  // name, bytes
    for (int n = 1; n <= 200; ++n) {
        const std::string name = ".saving-" + std::to_string(pid) + "-" + std::to_string(n);
        theirs[name] = "the user's own " + name;
        std::ofstream(top / name, std::ios::binary) << theirs[name];
    }
    struct Case {
        const char* what;
        fs::path path;
    } cases[] = {
        {"onto the document", doc},
        {"a new name", top / "New.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fresh = linesOf(60000, 'n');
        EXPECT_TRUE(save(c.path, fresh));
        EXPECT_TRUE(readAll(c.path) == fresh) << "not the whole new document";
    }
    std::set<std::string> names = namesIn(top);
    for (const auto& [name, bytes] : theirs) {
        EXPECT_EQ(readAll(top / name), bytes);
        names.erase(name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"Notes.txt", "New.txt"})) << "nothing else is left beside the document";
}

// A document named through a symbolic link to a file not there yet (a first
// save, Save As onto a link): the file the link names is made with the
// bytes and the link stays a link (what is written to the file reads back
// through it), as a second save through it shows too. link(text, at) makes a
// link at at whose text is text (relative to its folder, or a whole path)
// and answers false where no link can be made. A link into a folder that is
// not there saves nothing and makes nothing.
inline void checkFirstSavesThroughLinks(const fs::path& top,
                                        const std::function<bool(const fs::path&, const fs::path&)>& link,
                                        bool intoNoFolder = true) {
    const fs::path letters = top / "Letters";
    std::error_code made;
    fs::create_directory(letters, made);  // there already where the links were made beforehand
    ASSERT_TRUE(fs::is_directory(letters));
    struct Case {
        const char* what;
        std::vector<std::pair<fs::path, fs::path>> links;  // (text, at), the first one saved through
        fs::path file;                                       // where the bytes go
    } cases[] = {
        {"a link to a name beside it", {{"notyet.txt", top / "Notes link.txt"}}, top / "notyet.txt"},
        {"a link by whole path into another folder", {{letters / "Letter.txt", top / "Letter link.txt"}},
         letters / "Letter.txt"},
        {"a link to a link to a name in another folder",
         {{"Chain 2.txt", top / "Chain 1.txt"}, {"Letters/Chained.txt", top / "Chain 2.txt"}},
         letters / "Chained.txt"},
    };
    std::set<std::string> names = namesIn(top), inLetters;
    char letter = 'a';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [text, at] : c.links) {
            ASSERT_TRUE(link(text, at)) << "no link could be made";
            names.insert(utf8(at.filename()));
        }
        const fs::path via = c.links.front().second;
        const std::string fresh = linesOf(30000, letter++);
        EXPECT_TRUE(save(via, fresh)) << "the first save through the link";
        EXPECT_TRUE(readAll(c.file) == fresh) << "the file the link names does not hold the document";
        std::ofstream(c.file, std::ios::binary) << "written to the file";
        EXPECT_TRUE(readAll(via) == "written to the file") << "the link no longer names the file";
        const std::string again = linesOf(20000, letter++);
        EXPECT_TRUE(save(via, again)) << "a second save through the link";
        EXPECT_TRUE(readAll(c.file) == again) << "the second save did not reach the file";
        std::ofstream(c.file, std::ios::binary) << "written again";
        EXPECT_TRUE(readAll(via) == "written again") << "the link no longer names the file after a second save";
        (c.file.parent_path() == top ? names : inLetters).insert(utf8(c.file.filename()));
        EXPECT_EQ(namesIn(top), names) << "nothing else is left beside the link";
        EXPECT_EQ(namesIn(letters), inLetters) << "nothing else is left beside the file";
    }
    if (intoNoFolder) {
        SCOPED_TRACE("a link into a folder that is not there");
        ASSERT_TRUE(link("No folder/notyet.txt", top / "Lost link.txt"));
        const std::set<std::string> before = namesIn(top);  // the link where a listing shows links to nothing
        EXPECT_FALSE(save(top / "Lost link.txt", "bytes"));
        EXPECT_EQ(namesIn(top), before) << "nothing is made";
    }
}

}  // namespace jxreadme
