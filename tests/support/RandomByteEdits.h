// Random edits at byte offsets of a text of one- to four-byte characters,
// against a model that keeps whole characters, for the tests of text views.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Range.h"
#include "foundation/String.h"
#include "toolkit/text/JXTextView.h"

namespace jxtest {

// Twelve random characters to start with, then one random edit after another:
// a removal of a byte range, or a replacement of it by zero to two random
// characters. A range that cuts a character takes the whole character, as a
// text view must; the model is the text the view should hold after each edit.
class RandomByteEdits {
public:
    struct Edit {
        int32_t start = 0, end = 0;  // the byte range
        bool remove = false;         // else: `piece` replaces the range
        std::string piece;
        bool changes = false;  // whether the text differs after it
    };

    explicit RandomByteEdits(uint32_t seed) : rng_(seed) {
        for (int i = 0; i < 12; ++i) chars_.push_back(randomChar());
    }

    // The model's text.
    std::string text() const {
        std::string out;
        for (const std::string& ch : chars_) out += ch;
        return out;
    }

    // The next random edit, already made in the model.
    Edit next() {
        Edit ed;
        const int32_t n = int32_t(text().size());
        ed.start = pick(n + 1);
        ed.end = pick(n + 1);
        if (ed.start > ed.end) std::swap(ed.start, ed.end);
        if (pick(4) == 0) ed.end = ed.start;  // an empty range now and then
        const int32_t c0 = charAt(ed.start), c1 = ed.end > ed.start ? charAt(ed.end - 1) + 1 : c0;
        std::vector<std::string> added;
        ed.remove = pick(2) == 0;
        if (!ed.remove)
            for (int k = pick(3); k > 0; --k) added.push_back(randomChar());
        for (const std::string& ch : added) ed.piece += ch;
        ed.changes = c1 > c0 || !added.empty();
        chars_.erase(chars_.begin() + c0, chars_.begin() + c1);
        chars_.insert(chars_.begin() + c0, added.begin(), added.end());
        return ed;
    }

    // Makes the edit through the view's program interface: removeRange, or
    // the range selected and the piece inserted over it.
    static void apply(JXTextView* tv, const Edit& ed) {
        if (ed.remove) {
            tv->removeRange(ed.start, ed.end);
        } else {
            Range r(ed.start, ed.end - ed.start);
            tv->setSelectedRange(&r);
            tv->insertText(String::withCString(ed.piece.c_str()));
        }
    }

    static std::string describe(int step, const Edit& ed) {
        return "step " + std::to_string(step) + ": bytes " + std::to_string(ed.start) + "-" + std::to_string(ed.end);
    }

private:
    int pick(int n) { return int(rng_() % uint32_t(n)); }
    std::string randomChar() {
        static const char* const pool[] = {"a", "b", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\n"};
        return pool[size_t(pick(int(sizeof pool / sizeof pool[0])))];
    }
    // The character holding byte b (the count of characters at the end).
    int32_t charAt(int32_t b) const {
        int32_t at = 0;
        for (size_t i = 0; i < chars_.size(); ++i) {
            at += int32_t(chars_[i].size());
            if (b < at) return int32_t(i);
        }
        return int32_t(chars_.size());
    }

    std::mt19937 rng_;
    std::vector<std::string> chars_;
};

}  // namespace jxtest
