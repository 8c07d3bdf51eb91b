// A transcript of styled lines and the edits a chat client makes in it (a
// line appended in a colour, a line removed, five bytes restyled), each then
// undone and redone: what the text view tests of every build run to see that
// an edit of a long text moves only what it changes and lands exactly.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/Range.h"
#include "foundation/String.h"
#include "toolkit/text/AttributedString.h"
#include "toolkit/text/JXTextStyle.h"
#include "toolkit/text/JXTextView.h"

namespace jxtest {

// A text view that counts its whole-text traffic with a native view: each
// pull reads the whole text back, each pushAll hands it over whole; `handed`
// counts the bytes of the pieces it hands over in place of others.
class WholeTrafficView : public JXTextView {
public:
    int pulls = 0, pushAlls = 0;
    int64_t handed = 0;
    void pushReplace(int32_t s, int32_t l, const AttributedString* piece, int32_t attrsOnly) override {
        if (piece) handed += piece->length();
        JXTextView::pushReplace(s, l, piece, attrsOnly);
    }
    void pull() override {
        ++pulls;
        JXTextView::pull();
    }
    void pushAll() override {
        ++pushAlls;
        JXTextView::pushAll();
    }
};

// The view's model as packed runs (what its native view should hold).
inline std::vector<int32_t> packedRunsOf(JXTextView* tv) {
    int32_t n = 0;
    int32_t* packed = tv->packRuns(tv->model, &n);
    std::vector<int32_t> runs(packed, packed + 5 * n);
    std::free(packed);
    return runs;
}

// A view made to count its whole-text traffic, put in place of `tv` in its
// superview at `frame`.
inline Ref<WholeTrafficView> countingInPlaceOf(Ref<JXTextView>* tv, JXView* parent, JXRect frame) {
    (*tv)->removeFromSuperview();
    Ref<WholeTrafficView> wt = make<WholeTrafficView>();
    *tv = wt;
    parent->addSubview(*tv, frame);
    return wt;
}

// Lines of equal length ending in `tail`, four style runs each: a bold name,
// plain words, a coloured number, an italic word.
struct Transcript {
    std::string text;
    int32_t lines = 0, lineLen = 0;
    Ref<AttributedString> styled;
};

inline Transcript transcriptOf(int32_t lines, const std::string& tail) {
    Transcript t;
    t.lines = lines;
    for (int32_t k = 0; k < lines; ++k) t.text += "<alice> line " + std::to_string(100000 + k) + " of the transcript, " + tail + "\n";
    t.lineLen = int32_t(t.text.size()) / lines;
    t.styled = AttributedString::withString(String::withBytes(t.text.data(), uint32_t(t.text.size())));
    for (int32_t at = 0; at < t.styled->length(); at += t.lineLen) {
        JXTextStyle::setBold(t.styled, true, at, 7);
        JXTextStyle::setColor(t.styled, 0x2040A0, at + 8, 4);
        JXTextStyle::setItalic(t.styled, true, at + 20, 6);
    }
    return t;
}

// How each step is judged: after an edit `changed` is the bytes it put in or
// took out; after an undo or a redo it is -1.
struct TranscriptChecks {
    std::function<void()> settle;                // the display pass or message pump after a step
    std::function<void()> shown;                 // the native view shows the model
    std::function<void()> reset;                 // counters to zero before a step
    std::function<void(int32_t changed)> cost;  // what the step moved
};

// Appends `line` in a colour at the end, removes the middle line, makes five
// bytes near the end underlined; then undoes the three and redoes them, each
// state restored exactly (text and styles) in the model.
inline void runTranscriptEdits(JXTextView* tv, const Transcript& t, const std::string& line,
                               const TranscriptChecks& c) {
    tv->setAttributedText(t.styled);
    c.settle();
    const struct {
        const char* what;
        std::function<void()> edit;
        int32_t changed;
    } edits[] = {
        {"append a styled line",
         [&] {
             const Ref<Range> end = Range::make(tv->length(), 0);
             tv->setSelectedRange(end.get());
             tv->setColor(0x109030);
             tv->insertText(String::withBytes(line.data(), uint32_t(line.size())).get());
         },
         int32_t(line.size())},
        {"remove a line in the middle", [&] { tv->removeRange(t.lines / 2 * t.lineLen, (t.lines / 2 + 1) * t.lineLen); },
         t.lineLen},
        {"restyle five bytes",
         [&] {
             const Ref<Range> five = Range::make(tv->length() - 20, 5);
             tv->setSelectedRange(five.get());
             tv->toggleUnderline();
         },
         5},
    };
    std::vector<Ref<AttributedString>> states{tv->attributedText()};
    for (const auto& e : edits) {
        SCOPED_TRACE(e.what);
        c.reset();
        e.edit();
        c.settle();
        c.cost(e.changed);
        c.shown();
        states.push_back(tv->attributedText());
    }
    const std::string now = tv->text()->cString();
    EXPECT_EQ(now.substr(now.size() - line.size()), line);
    for (size_t k = states.size() - 1; k-- > 0;) {
        SCOPED_TRACE("undo to state " + std::to_string(k));
        c.reset();
        tv->undo();
        c.settle();
        c.cost(-1);
        EXPECT_TRUE(tv->model->equals(states[k]));
        c.shown();
    }
    for (size_t k = 1; k < states.size(); ++k) {
        SCOPED_TRACE("redo to state " + std::to_string(k));
        c.reset();
        tv->redo();
        c.settle();
        c.cost(-1);
        EXPECT_TRUE(tv->model->equals(states[k]));
        c.shown();
    }
}

// What one step of the transcript edits moved, as counts.
struct StepCost {
    int pulls = 0, pushAlls = 0;
    int64_t handed = 0;  // bytes of the pieces handed to the native view
    int32_t kept = -1;   // bytes the edit's undo step keeps (-1: an undo or redo, or no step of the view's)
    bool operator==(const StepCost&) const = default;
    friend void PrintTo(const StepCost& c, std::ostream* os) {
        *os << "{pulls " << c.pulls << ", pushAlls " << c.pushAlls << ", handed " << c.handed << ", kept " << c.kept
            << "}";
    }
};

// The transcript edits on a document of `lines` lines, then on one ten times
// as long: each step must move the same counts at both sizes. A cost that
// grows with the document shows as a difference between the two, so both can
// stay small enough for `c.shown` to compare the whole text after every step.
inline void runTranscriptEditsAtTwoSizes(WholeTrafficView* wt, int32_t lines, const std::string& tail,
                                         const std::string& line, const TranscriptChecks& c) {
    std::vector<StepCost> costs[2];
    for (int k = 0; k < 2; ++k) {
        const int32_t n = k == 0 ? lines : 10 * lines;
        SCOPED_TRACE(std::to_string(n) + " lines");
        TranscriptChecks counted = c;
        counted.reset = [&] {
            c.reset();
            wt->pulls = wt->pushAlls = 0;
            wt->handed = 0;
        };
        counted.cost = [&, k](int32_t changed) {
            c.cost(changed);
            StepCost s;
            s.pulls = wt->pulls;
            s.pushAlls = wt->pushAlls;
            s.handed = wt->handed;
            if (changed >= 0)
                if (Ref<JXTextSnapshot> step = wt->lastSnapshot.strong()) s.kept = step->heldBytes();
            costs[k].push_back(s);
        };
        runTranscriptEdits(wt, transcriptOf(n, tail), line, counted);
    }
    EXPECT_EQ(costs[0], costs[1]) << "what a step moved grew with the document (" << lines << " lines, then "
                                  << 10 * lines << ")";
}

// The costs of a view that keeps its own undo: no whole text either way,
// and an edit's undo step holding only what it replaced.
inline void expectOnlyTheChangeMoved(const WholeTrafficView* wt, int32_t changed) {
    EXPECT_EQ(wt->pulls, 0) << "the whole text was read back";
    EXPECT_EQ(wt->pushAlls, 0) << "the whole text was handed over";
    if (changed < 0) return;
    Ref<JXTextSnapshot> step = wt->lastSnapshot.strong();
    ASSERT_TRUE(step);
    EXPECT_FALSE(step->isWhole());
    EXPECT_LE(step->heldBytes(), changed) << "bytes the undo step keeps";
}

}  // namespace jxtest
