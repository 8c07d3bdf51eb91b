// Text a program gives a text view, and the positions it gives after it, as
// one table for every build: setText, setAttributedText and insertText at the
// end, the start and the middle, the caret put at the end with moveTo, a
// range the program computed, bytes that are not UTF-8 and a zero byte. The
// view holds each bad sequence and each zero byte as U+FFFD (as every build
// shows them), drops nothing, and counts every position it answers and
// accepts in the text it holds. Each build's test runs the table on a view in
// an open window and compares the model with what the view shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Range.h"
#include "foundation/String.h"
#include "toolkit/text/AttributedString.h"
#include "toolkit/text/JXTextStyle.h"
#include "toolkit/text/JXTextView.h"

namespace jxtest {

struct ProgramTextStep {
    enum Kind { SetText, SetStyled, Insert, Type, MoveTo, MoveToEnd, ExtendTo, Select } kind;
    std::string text;  // SetText, SetStyled, Insert, Type (any bytes, zero bytes too)
    int32_t a, b;      // MoveTo, ExtendTo: a; Select: (a, b); SetStyled: bold over [a, b)
    ProgramTextStep(Kind k, std::string t = "", int32_t a0 = 0, int32_t b0 = 0)
        : kind(k), text(std::move(t)), a(a0), b(b0) {}
};

struct ProgramTextCase {
    const char* name;
    std::vector<ProgramTextStep> steps;
    std::string text;                  // what the view holds and shows after the steps
    int32_t selStart, selLen;          // its selection then
    int32_t boldFrom = 0, boldTo = 0;  // the bytes that are bold then (none when equal)
};

inline std::string programTextFFFD() { return "\xEF\xBF\xBD"; }

inline std::vector<ProgramTextCase> programTextCases() {
    using St = ProgramTextStep;
    const std::string R = programTextFFFD();
    const std::string lines = "line one\nline two\nline three\n";  // 29 bytes
    const std::string withZero("line1 A\0B\nline2 after the NUL\n", 30);
    return {
        {"the caret put at the end after setText stays there", {{St::SetText, lines}, {St::MoveToEnd}}, lines, 29, 0},
        {"text inserted at the end after setText",
         {{St::SetText, lines}, {St::MoveToEnd}, {St::Insert, "APPENDED\n"}},
         lines + "APPENDED\n",
         38,
         0},
        {"text typed by the program at the end after setText",
         {{St::SetText, lines}, {St::MoveToEnd}, {St::Type, "typed"}, {St::Type, " on\xFF"}},
         lines + "typed on" + R,
         40,
         0},
        {"text inserted at the end after setAttributedText",
         {{St::SetStyled, lines, 5, 8}, {St::MoveToEnd}, {St::Insert, "APPENDED\n"}},
         lines + "APPENDED\n",
         38,
         0,
         5,
         8},
        {"text inserted at the start after the caret was at the end",
         {{St::SetText, "body\n"}, {St::MoveToEnd}, {St::MoveTo, "", 0}, {St::Insert, "head\n"}},
         "head\nbody\n",
         5,
         0},
        {"text inserted in the middle", {{St::SetText, "abcdef"}, {St::MoveTo, "", 3}, {St::Insert, "-"}}, "abc-def", 4, 0},
        {"a range selected with moveTo and extend is replaced",
         {{St::SetText, "abcdef"}, {St::MoveTo, "", 1}, {St::ExtendTo, "", 4}, {St::Insert, "X"}},
         "aXef",
         2,
         0},
        {"a range the program computed is replaced",
         {{St::SetText, "abcdef"}, {St::Select, "", 2, 3}, {St::Insert, "X"}},
         "abXf",
         3,
         0},
        {"a caret put inside a character goes to its start",
         {{St::SetText, "a\xC3\xA9z"}, {St::MoveTo, "", 2}, {St::Insert, "X"}},
         "aX\xC3\xA9z",
         2,
         0},
        {"lines appended around one that is not UTF-8 stay in order",
         {{St::MoveToEnd},
          {St::Insert, "1 first line\n"},
          {St::MoveToEnd},
          {St::Insert, "2 bad \xFF\xFE utf8 \xC3 end\n"},
          {St::MoveToEnd},
          {St::Insert, "3 third line\n"},
          {St::MoveToEnd},
          {St::Insert, "4 fourth line\n"}},
         "1 first line\n2 bad " + R + R + " utf8 " + R + " end\n3 third line\n4 fourth line\n",
         66,
         0},
        {"a line appended after setText of text that is not UTF-8",
         {{St::SetText, "caf\xE9\n"}, {St::MoveToEnd}, {St::Insert, "end\n"}},
         "caf" + R + "\nend\n",
         11,
         0},
        {"styles after bytes that are not UTF-8 stay on their characters",
         {{St::SetStyled, "\xFF\xC3 bold tail", 3, 7}, {St::MoveToEnd}, {St::Insert, "!"}},
         R + R + " bold tail!",
         17,
         0,
         7,
         11},
        {"a zero byte inserted keeps everything after it", {{St::Insert, withZero}}, "line1 A" + R + "B\nline2 after the NUL\n", 32, 0},
        {"a zero byte set keeps everything after it, and the end is after it",
         {{St::SetText, withZero}, {St::MoveToEnd}, {St::Insert, "+"}},
         "line1 A" + R + "B\nline2 after the NUL\n+",
         33,
         0},
    };
}

inline Ref<String> programTextString(const std::string& s) {
    return String::withBytes(s.data(), uint32_t(s.size()));
}

inline void programTextApply(JXTextView* tv, const ProgramTextStep& st) {
    switch (st.kind) {
    case ProgramTextStep::SetText:
        tv->setText(programTextString(st.text));
        break;
    case ProgramTextStep::SetStyled: {
        Ref<AttributedString> as = AttributedString::withString(programTextString(st.text));
        JXTextStyle::setBold(as, true, st.a, st.b - st.a);
        tv->setAttributedText(as);
        break;
    }
    case ProgramTextStep::Insert:
        tv->insertText(programTextString(st.text));
        break;
    case ProgramTextStep::Type:
        tv->typeText(programTextString(st.text));
        break;
    case ProgramTextStep::MoveTo:
        tv->moveTo(st.a, false);
        break;
    case ProgramTextStep::MoveToEnd:
        tv->moveTo(tv->length(), false);
        break;
    case ProgramTextStep::ExtendTo:
        tv->moveTo(st.a, true);
        break;
    case ProgramTextStep::Select: {
        Range r(st.a, st.b);
        tv->setSelectedRange(&r);
        break;
    }
    }
}

// The model's text with its zero bytes.
inline std::string programTextModel(JXTextView* tv) {
    const String* t = tv->model->_text();
    return std::string(t->cString(), t->byteLength());
}

// The model's runs, packed as they cross to a native view.
inline std::vector<int32_t> programTextModelRuns(JXTextView* tv) {
    int32_t n = 0;
    int32_t* p = tv->packRuns(tv->model.get(), &n);
    std::vector<int32_t> runs(p, p + 5 * n);
    std::free(p);
    return runs;
}

// Runs every case on a view starting empty (each case from setText of ""):
// shown() gives what the view shows (for a native view, its text read back),
// compared with the case's text as asShown makes it, when given; shownRuns(),
// when given, the native view's packed runs.
inline void runProgramTextCases(JXTextView* tv, const std::function<std::string()>& shown,
                                const std::function<std::vector<int32_t>()>& shownRuns = nullptr,
                                const std::function<std::string(const std::string&)>& asShown = nullptr) {
    for (const ProgramTextCase& c : programTextCases()) {
        SCOPED_TRACE(c.name);
        tv->setText(String::withCString(""));
        for (const ProgramTextStep& st : c.steps) programTextApply(tv, st);
        EXPECT_EQ(programTextModel(tv), c.text);
        EXPECT_EQ(tv->length(), int32_t(c.text.size()));
        EXPECT_EQ(shown(), asShown ? asShown(c.text) : c.text);
        Ref<Range> r = tv->selectedRange();
        EXPECT_EQ(r->location, c.selStart);
        EXPECT_EQ(r->length, c.selLen);
        for (int32_t i = 0; i < tv->length(); ++i) {
            const bool bold = i >= c.boldFrom && i < c.boldTo;
            if (JXTextStyle::at(tv->model, i)->bold != bold) {
                ADD_FAILURE() << "byte " << i << (bold ? " is not bold" : " is bold");
                break;
            }
        }
        if (shownRuns) EXPECT_EQ(shownRuns(), programTextModelRuns(tv));
    }
}

}  // namespace jxtest
