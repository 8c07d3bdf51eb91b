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

}  // namespace jxreadme
