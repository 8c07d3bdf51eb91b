// After any text change followed by scrollToCaret(), the view shows the
// caret's line however large the text: one table of cases for every build.
// A program loads a megabyte with setText and puts the caret at its end,
// appends 40 pieces of 2,500 lines, or follows a log at 10,000 lines a
// second (50 lines every 5 ms of its loop), each change followed by the
// caret at the end and scrollToCaret(). Each build runs the table on a view
// in an open window: turn(ms) runs its loop for about that long, settle()
// runs it until the view has laid out what it shows (by the build's own
// state, with a deadline), and shown() tells the lines at the top and the
// bottom of what the view shows and the caret's line (0 for the first).
// A build whose control takes long over texts this large runs the table
// shrunk: `shrink` divides the loaded text, the lines of each append and the
// steps of the log (which keeps its rate), so each case still ends hundreds
// of lines past what the view shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/String.h"
#include "toolkit/text/JXTextView.h"

namespace jxtest {

// Lines [from, from + count) of a log, each naming its number.
inline std::string caretLogLines(int32_t from, int32_t count) {
    std::string s;
    for (int32_t i = from; i < from + count; ++i) s += "log line " + std::to_string(i) + " with a few words after it\n";
    return s;
}

struct CaretInViewCase {
    const char* name;
    std::function<void(JXTextView*, const std::function<void(int)>& turn)> run;
};

inline void caretToEnd(JXTextView* tv) {
    tv->moveTo(tv->length(), false);
    tv->scrollToCaret();
}

inline void caretAppend(JXTextView* tv, const std::string& text) {
    tv->moveTo(tv->length(), false);
    tv->insertText(String::withCString(text.c_str()));
    tv->scrollToCaret();
}

inline std::vector<CaretInViewCase> caretInViewCases(int32_t shrink = 1) {
    return {
        {"a 1 MB setText, then the caret at its end",
         [shrink](JXTextView* tv, const std::function<void(int)>& turn) {
             std::string text;
             const size_t bytes = (size_t(1) << 20) / size_t(shrink);
             for (int32_t i = 0; text.size() < bytes; i += 1000) text += caretLogLines(i, 1000);
             tv->setText(String::withCString(text.c_str()));
             caretToEnd(tv);
             turn(0);
         }},
        {"40 appends of 2,500 lines",
         [shrink](JXTextView* tv, const std::function<void(int)>& turn) {
             const int32_t lines = 2500 / shrink;
             tv->setText(String::withCString(""));
             for (int32_t k = 0; k < 40; ++k) {
                 caretAppend(tv, caretLogLines(k * lines, lines));
                 turn(0);
             }
         }},
        {"a log followed at 10,000 lines a second",
         [shrink](JXTextView* tv, const std::function<void(int)>& turn) {
             tv->setText(String::withCString(""));
             for (int32_t k = 0; k < 300 / shrink; ++k) {
                 caretAppend(tv, caretLogLines(k * 50, 50));
                 turn(5);
             }
         }},
    };
}

// Each case `runs` times: once the view settled, it shows the caret's line.
// `row` runs one case of the table only (-1: all of them), for a build whose
// cases are long enough to be test cases of their own.
inline void runCaretInViewCases(JXTextView* tv, const std::function<void(int)>& turn,
                                const std::function<bool()>& settle,
                                const std::function<bool(int32_t*, int32_t*, int32_t*)>& shown, int runs = 3,
                                int32_t shrink = 1, int row = -1) {
    const std::vector<CaretInViewCase> cases = caretInViewCases(shrink);
    ASSERT_LT(row, int(cases.size())) << "no such row";
    for (int i = 0; i < int(cases.size()); ++i) {
        if (row >= 0 && i != row) continue;
        const CaretInViewCase& c = cases[size_t(i)];
        for (int run = 0; run < runs; ++run) {
            SCOPED_TRACE(std::string(c.name) + ", run " + std::to_string(run));
            c.run(tv, turn);
            EXPECT_TRUE(settle()) << "the view never settled";
            int32_t first = -1, last = -1, caret = -1;
            ASSERT_TRUE(shown(&first, &last, &caret));
            EXPECT_TRUE(caret >= first && caret <= last)
                << "lines " << first << " to " << last << " shown, the caret on line " << caret;
        }
    }
}

}  // namespace jxtest
