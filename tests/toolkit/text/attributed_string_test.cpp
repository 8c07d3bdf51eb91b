#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "foundation/Number.h"
#include "toolkit/text/AttributedString.h"
#include "support/TestText.h"

namespace {


// (location, length, bold-or-absent) per run: -1 absent, 0 false, 1 true.
struct RunShape {
    int32_t location, length, bold;
    bool operator==(const RunShape&) const = default;
};

std::vector<RunShape> shape(const AttributedString* as) {
    std::vector<RunShape> out;
    Ref<String> bold = S("bold");
    for (uint32_t k = 0; k < as->runCount(); ++k) {
        Ref<Range> r = as->runRange(k);
        Ref<Map> m = as->runAttributes(k);
        Ref<Object> v = m->get(bold);
        Number* n = jxCast<Number>(v.get());
        out.push_back({r->location, r->length, n ? int32_t(n->asBool()) : -1});
    }
    return out;
}

void setBold(AttributedString* as, int32_t loc, int32_t len, bool on = true) {
    Range r(loc, len);
    as->setAttribute(S("bold"), Number::withBool(on), &r);
}

TEST(AttributedString, EmptyAndNullTextsHaveNoRuns) {
    for (Ref<AttributedString> as : {AttributedString::withString(nullptr), AttributedString::withString(S(""))}) {
        EXPECT_EQ(as->length(), 0);
        EXPECT_EQ(as->runCount(), 0u);
        Ref<Range> r = as->runRangeAt(0);
        EXPECT_EQ(r->location, 0);
        EXPECT_EQ(r->length, 0);
        EXPECT_EQ(as->attributesAt(0)->count(), 0u);
    }
    Ref<Map> attrs = make<Map>();
    attrs->set(S("bold"), Number::withBool(true));
    EXPECT_EQ(AttributedString::withAttributes(S(""), attrs)->runCount(), 0u);
    EXPECT_EQ(AttributedString::withAttributes(S("ab"), attrs)->attribute(S("bold"), 1).get() != nullptr, true);
}

TEST(AttributedString, SetAndRemoveSplitAndMerge) {
    Ref<AttributedString> as = AttributedString::withString(S("abc"));
    setBold(as, 1, 1);
    EXPECT_EQ(shape(as), (std::vector<RunShape>{{0, 1, -1}, {1, 1, 1}, {2, 1, -1}}));
    Range all(0, 3);
    as->removeAttribute(S("bold"), &all);
    EXPECT_EQ(shape(as), (std::vector<RunShape>{{0, 3, -1}}));

    // Equal maps merge across the seam, also when the values are distinct objects.
    setBold(as, 0, 2);
    setBold(as, 2, 1);
    EXPECT_EQ(shape(as), (std::vector<RunShape>{{0, 3, 1}}));

    // A false flag is kept, and it is not the same as an absent key.
    setBold(as, 0, 1, false);
    EXPECT_EQ(shape(as), (std::vector<RunShape>{{0, 1, 0}, {1, 2, 1}}));

    // A null value removes; a null key does nothing.
    Range first(0, 1);
    as->setAttribute(S("bold"), nullptr, &first);
    EXPECT_EQ(shape(as), (std::vector<RunShape>{{0, 1, -1}, {1, 2, 1}}));
    as->setAttribute(nullptr, Number::withBool(true), &all);
    EXPECT_EQ(shape(as), (std::vector<RunShape>{{0, 1, -1}, {1, 2, 1}}));
}

TEST(AttributedString, ClippedAndRejectedRanges) {
    struct Case {
        int32_t loc, len;
        std::vector<RunShape> want;
    };
    const Case cases[] = {
        {-5, 7, {{0, 2, 1}, {2, 2, -1}}},
        {3, 100, {{0, 3, -1}, {3, 1, 1}}},
        {4, 1, {{0, 4, -1}}},
        {2, 0, {{0, 4, -1}}},
        {2, -1, {{0, 4, -1}}},
        {0x7FFFFFF0, 0x7FFFFFF0, {{0, 4, -1}}},  // an end past the i32 span
        {-0x7FFFFFF0, 0x7FFFFFF2, {{0, 2, 1}, {2, 2, -1}}},
    };
    for (const Case& c : cases) {
        Ref<AttributedString> as = AttributedString::withString(S("abcd"));
        setBold(as, c.loc, c.len);
        EXPECT_EQ(shape(as), c.want) << c.loc << "," << c.len;
    }
}

TEST(AttributedString, ReplaceTakesAttributesFromTheRightByte) {
    struct Case {
        bool nullRange;
        int32_t loc, len;
        const char* insert;
        const char* text;
        std::vector<RunShape> want;
    };
    // 'a' bold, 'b' plain.
    const Case cases[] = {
        {false, 1, 0, "X", "aXb", {{0, 2, 1}, {2, 1, -1}}},  // insertion: the byte before
        {false, 0, 0, "X", "Xab", {{0, 2, 1}, {2, 1, -1}}},  // at the start: the first byte
        {false, 1, 1, "XY", "aXY", {{0, 1, 1}, {1, 2, -1}}},  // replacement: the replaced byte
        {false, 0, 1, "X", "Xb", {{0, 1, 1}, {1, 1, -1}}},
        {true, 0, 0, "XY", "abXY", {{0, 1, 1}, {1, 3, -1}}},  // null range appends
        {false, 0, 2, "", "", {}},
        {false, -3, 4, "", "b", {{0, 1, -1}}},
        {false, 9, 9, "Z", "abZ", {{0, 1, 1}, {1, 2, -1}}},
    };
    for (const Case& c : cases) {
        Ref<AttributedString> as = AttributedString::withString(S("ab"));
        setBold(as, 0, 1);
        Range r(c.loc, c.len);
        as->replace(c.nullRange ? nullptr : &r, S(c.insert));
        EXPECT_STREQ(as->text()->cString(), c.text) << c.insert;
        EXPECT_EQ(shape(as), c.want) << c.insert << " at " << c.loc;
    }
    Ref<AttributedString> empty = AttributedString::withString(nullptr);
    empty->replace(nullptr, S("xy"));
    EXPECT_EQ(shape(empty), (std::vector<RunShape>{{0, 2, -1}}));
    EXPECT_EQ(empty->attributesAt(0)->count(), 0u);
}

TEST(AttributedString, DeletingAMiddleRunMergesItsNeighbours) {
    Ref<AttributedString> as = AttributedString::withString(S("aaXbb"));
    setBold(as, 2, 1);
    Range mid(2, 1);
    as->replaceWithAttributed(&mid, nullptr);
    EXPECT_EQ(shape(as), (std::vector<RunShape>{{0, 4, -1}}));

    // Attributed insertion keeps its own runs; append of itself is safe.
    Ref<AttributedString> b = AttributedString::withString(S("B"));
    setBold(b, 0, 1);
    Range at(2, 0);
    as->replaceWithAttributed(&at, b);
    EXPECT_EQ(shape(as), (std::vector<RunShape>{{0, 2, -1}, {2, 1, 1}, {3, 2, -1}}));
    as->append(as);
    EXPECT_STREQ(as->text()->cString(), "aaBbbaaBbb");
    EXPECT_EQ(shape(as), (std::vector<RunShape>{{0, 2, -1}, {2, 1, 1}, {3, 4, -1}, {7, 1, 1}, {8, 2, -1}}));
}

TEST(AttributedString, SubstringCopyEqualsAndHash) {
    Ref<AttributedString> as = AttributedString::withString(S("hello"));
    setBold(as, 1, 2);
    struct Case {
        int32_t loc, len;
        const char* text;
        std::vector<RunShape> want;
    };
    const Case cases[] = {
        {-5, 7, "he", {{0, 1, -1}, {1, 1, 1}}},
        {2, 0, "", {}},
        {5, 3, "", {}},
        {1, -2, "", {}},
        {2, 2, "ll", {{0, 1, 1}, {1, 1, -1}}},
    };
    for (const Case& c : cases) {
        Range r(c.loc, c.len);
        Ref<AttributedString> sub = as->substring(&r);
        EXPECT_STREQ(sub->text()->cString(), c.text);
        EXPECT_EQ(shape(sub), c.want);
    }
    // Changing a copy leaves the source alone.
    Ref<AttributedString> cp = as->copy();
    EXPECT_TRUE(cp->equals(as));
    setBold(cp, 0, 5);
    EXPECT_FALSE(cp->equals(as));
    EXPECT_EQ(cp->hash(), as->hash());
    EXPECT_EQ(shape(as), (std::vector<RunShape>{{0, 1, -1}, {1, 2, 1}, {3, 2, -1}}));
    EXPECT_FALSE(as->equals(S("hello")));
    EXPECT_STREQ(as->description()->cString(), "hello");

    // Different edits that end alike are equal.
    Ref<AttributedString> other = AttributedString::withString(S("hXllo"));
    setBold(other, 1, 1);
    Range x(1, 1);
    other->replace(&x, S("e"));
    setBold(other, 2, 1);
    EXPECT_TRUE(other->equals(as));

    // Runs read through an index past the end answer empty values.
    EXPECT_EQ(as->runRange(99)->length, 0);
    EXPECT_EQ(as->runAttributes(99)->count(), 0u);
}

// Random edits against a model that keeps one attribute value per byte.
TEST(AttributedString, RandomEditsMatchAPerByteModel) {
    std::mt19937 rng(1234);
    Ref<String> keys[2] = {S("bold"), S("pen")};
    for (int round = 0; round < 40; ++round) {
        Ref<AttributedString> as = AttributedString::withString(nullptr);
        std::string text;
        std::vector<std::pair<int, int>> model;  // per byte: bold (-1 absent), pen (-1 absent)
        for (int step = 0; step < 60; ++step) {
            const int len = int(text.size());
            const int loc = int(rng() % (len + 3)) - 1;
            const int n = int(rng() % 5) - 1;
            const int a = std::max(0, std::min(loc, len));
            const int e = std::max(a, std::min(len, loc + n));
            const int op = int(rng() % 4);
            Range r(loc, n);
            if (op == 0 || op == 1) {
                const int key = op;
                const int value = int(rng() % 3) - 1;  // -1 removes
                Ref<Number> v = key == 0 ? Number::withBool(value == 1) : Number::withI32(value + 5);
                as->setAttribute(keys[key], value < 0 ? nullptr : v.get(), &r);
                for (int i = std::max(0, loc); i < std::min(len, loc + n); ++i) {
                    int& slot = key == 0 ? model[size_t(i)].first : model[size_t(i)].second;
                    slot = value < 0 ? -1 : (key == 0 ? value : value + 5);
                }
            } else if (op == 2) {
                std::string ins(size_t(rng() % 3), char('a' + rng() % 26));
                as->replace(&r, String::withCString(ins.c_str()).get());
                const int p = a < e ? a : (a > 0 ? a - 1 : 0);
                std::pair<int, int> at = len ? model[size_t(p)] : std::pair<int, int>{-1, -1};
                text.replace(size_t(a), size_t(e - a), ins);
                model.erase(model.begin() + a, model.begin() + e);
                model.insert(model.begin() + a, ins.size(), at);
            } else {
                as->replaceWithAttributed(&r, nullptr);
                text.erase(size_t(a), size_t(e - a));
                model.erase(model.begin() + a, model.begin() + e);
            }
            ASSERT_EQ(std::string(as->text()->cString()), text);
            // Runs tile the text, are never empty, and neighbours differ.
            int32_t at = 0;
            std::vector<std::pair<int, int>> seen;
            for (uint32_t k = 0; k < as->runCount(); ++k) {
                Ref<Range> rr = as->runRange(k);
                ASSERT_EQ(rr->location, at);
                ASSERT_GT(rr->length, 0);
                Ref<Map> m = as->runAttributes(k);
                if (k > 0) {
                    ASSERT_FALSE(AttributedString::_same(m, as->runAttributes(k - 1)));
                }
                at += rr->length;
            }
            ASSERT_EQ(at, int32_t(text.size()));
            for (size_t i = 0; i < text.size(); ++i) {
                Number* b = jxCast<Number>(as->attribute(keys[0], int32_t(i)).get());
                Number* p = jxCast<Number>(as->attribute(keys[1], int32_t(i)).get());
                ASSERT_EQ(b ? int(b->asBool()) : -1, model[i].first) << "byte " << i << " step " << step;
                ASSERT_EQ(p ? p->asI32() : -1, model[i].second) << "byte " << i << " step " << step;
            }
        }
    }
}

// Attribute changes over wide ranges of many runs: after each one the runs
// still tile the text with no two equal neighbours, and every byte carries
// what a per-byte model says.
TEST(AttributedString, WideRangeAttributeChangesMatchAPerByteModel) {
    std::mt19937 rng(160);
    Ref<String> key = S("k");
    const int len = 600;
    Ref<AttributedString> as = AttributedString::withString(S(std::string(size_t(len), 'a').c_str()));
    std::vector<int> model(size_t(len), -1);
    for (int step = 0; step < 400; ++step) {
        const int loc = int(rng() % len);
        const int n = rng() % 8 == 0 ? int(rng() % len) : int(rng() % 4) + 1;
        const int value = int(rng() % 4) - 1;  // -1 removes
        Range r(loc, n);
        switch (rng() % 3) {
        case 0: as->setAttribute(key, value < 0 ? nullptr : Number::withI32(value).get(), &r); break;
        case 1: {
            Ref<Map> m = make<Map>();
            if (value >= 0) m->set(key, Number::withI32(value));
            as->setAttributes(m, &r);
            break;
        }
        default: {
            if (value < 0) continue;
            Ref<Map> m = make<Map>();
            m->set(key, Number::withI32(value));
            as->addAttributes(m, &r);
            break;
        }
        }
        for (int i = loc; i < std::min(len, loc + n); ++i) model[size_t(i)] = value;
        int32_t at = 0;
        for (uint32_t k = 0; k < as->runCount(); ++k) {
            Ref<Range> rr = as->runRange(k);
            ASSERT_EQ(rr->location, at) << "step " << step;
            ASSERT_GT(rr->length, 0);
            if (k > 0) {
                ASSERT_FALSE(AttributedString::_same(as->runAttributes(k), as->runAttributes(k - 1))) << "step " << step;
            }
            at += rr->length;
        }
        ASSERT_EQ(at, len);
        for (int i = 0; i < len; ++i) {
            Number* v = jxCast<Number>(as->attribute(key, i).get());
            ASSERT_EQ(v ? v->asI32() : -1, model[size_t(i)]) << "byte " << i << " step " << step;
        }
    }
}

// Runs after a splice move lazily. Bursts of splices with styled pieces (at
// one place, nearby and far apart), attribute changes and reads that do and
// do not settle the pending move, against a per-byte model.
TEST(AttributedString, SplicesWithPendingMovesMatchAPerByteModel) {
    std::mt19937 rng(4404);
    Ref<String> key = S("k");
    auto valueAt = [&](const AttributedString* as, int32_t i) {
        Number* v = jxCast<Number>(as->attribute(key, i).get());
        return v ? v->asI32() : -1;
    };
    auto piece = [&](std::string* text, std::vector<int>* vals) {
        Ref<AttributedString> p = AttributedString::withString(nullptr);
        const int parts = int(rng() % 3) + 1;
        for (int j = 0; j < parts; ++j) {
            const int n = int(rng() % 3) + 1, v = int(rng() % 3) - 1;
            const std::string bytes(size_t(n), char('a' + rng() % 26));
            Ref<Map> m = make<Map>();
            if (v >= 0) m->set(key, Number::withI32(v));
            p->append(AttributedString::withAttributes(S(bytes.c_str()), m));
            *text += bytes;
            vals->insert(vals->end(), size_t(n), v);
        }
        return p;
    };
    for (int round = 0; round < 6; ++round) {
        std::string text;
        std::vector<int> model;
        Ref<AttributedString> as = piece(&text, &model);
        int at = 0;
        for (int step = 0; step < 300; ++step) {
            const int len = int(text.size());
            // Mostly near the last edit, sometimes anywhere.
            at = rng() % 4 == 0 ? int(rng() % (len + 1)) : std::clamp(at + int(rng() % 7) - 3, 0, len);
            const int gone = std::min(len - at, int(rng() % 3));
            const int op = int(rng() % 10);
            if (op < 7) {
                std::string ins;
                std::vector<int> vals;
                Ref<AttributedString> p = rng() % 5 == 0 ? AttributedString::withString(nullptr) : piece(&ins, &vals);
                Range r(at, gone);
                as->replaceWithAttributed(&r, p);
                text.replace(size_t(at), size_t(gone), ins);
                model.erase(model.begin() + at, model.begin() + at + gone);
                model.insert(model.begin() + at, vals.begin(), vals.end());
                at += int(ins.size());
            } else if (op == 7) {
                const int v = int(rng() % 3) - 1, n = int(rng() % 6) + 1;
                Range r(at, n);
                as->setAttribute(key, v < 0 ? nullptr : Number::withI32(v).get(), &r);
                for (int i = at; i < std::min(len, at + n); ++i) model[size_t(i)] = v;
            } else if (op == 8 && len > 0) {
                // A copy and a substring read through the pending move.
                const int s = int(rng() % len), n = int(rng() % (len - s)) + 1;
                Range r(s, n);
                Ref<AttributedString> sub = as->substring(&r);
                ASSERT_EQ(std::string(sub->text()->cString()), text.substr(size_t(s), size_t(n)));
                for (int i = 0; i < n; ++i) ASSERT_EQ(valueAt(sub, i), model[size_t(s + i)]) << "step " << step;
                ASSERT_TRUE(as->copy()->equals(as));
            } else if (len > 0) {
                const int i = int(rng() % len);
                Ref<Range> rr = as->runRangeAt(i);
                ASSERT_LE(rr->location, i);
                ASSERT_GT(rr->location + rr->length, i);
                for (int j = rr->location; j < rr->location + rr->length; ++j) ASSERT_EQ(model[size_t(j)], model[size_t(i)]);
                if (rr->location > 0) {
                    ASSERT_NE(model[size_t(rr->location - 1)], model[size_t(i)]);
                }
            }
            ASSERT_EQ(as->length(), int32_t(text.size()));
            for (int i = std::max(0, at - 8); i < std::min(int(text.size()), at + 8); ++i)
                ASSERT_EQ(valueAt(as, i), model[size_t(i)]) << "byte " << i << " step " << step;
            if (step % 9 != 0) continue;
            // The whole shape, through the borrowed runs (which settle) and the copies.
            ASSERT_EQ(std::string(as->text()->cString()), text);
            int32_t pos = 0;
            for (uint32_t k = 0; k < as->runCount(); ++k) {
                Ref<Range> rr = as->runRange(k);
                ASSERT_EQ(rr->location, pos) << "step " << step;
                ASSERT_GT(rr->length, 0);
                const int v = valueAt(as, pos);
                for (int j = pos; j < pos + rr->length; ++j) ASSERT_EQ(model[size_t(j)], v) << "step " << step;
                if (k > 0) {
                    ASSERT_NE(model[size_t(pos - 1)], v) << "step " << step;
                }
                pos += rr->length;
            }
            ASSERT_EQ(pos, int32_t(text.size()));
            if (step % 2 == 0) {
                int32_t p2 = 0;
                for (uint32_t k = 0; k < as->runCount(); ++k) {
                    ASSERT_EQ(as->_runAt(k)->location, p2);
                    p2 += as->_runAt(k)->length;
                }
            }
        }
    }
}

}  // namespace

namespace {

// Distinct attribute maps among the runs: runs of equal attributes share one.
size_t distinctMaps(const AttributedString* as) {
    std::vector<const Map*> seen;
    for (uint32_t k = 0; k < as->runCount(); ++k) seen.push_back(as->_runAt(k)->attributes.get());
    std::sort(seen.begin(), seen.end());
    return size_t(std::unique(seen.begin(), seen.end()) - seen.begin());
}

}  // namespace

// A find-and-style-all styles every match; it goes from the last match to the
// first so the earlier offsets stay valid, or from the first to the last.
// Both orders give the same runs, each costs work in proportion to the text
// (the back-to-front order moved every later run on each match), and all the
// styled runs share one map, as the plain ones do.
TEST(AttributedString, StylingEveryOtherWordInEitherOrder) {
    constexpr int kWords = 120000;
    std::string text;
    for (int i = 0; i < kWords; ++i) text += i % 2 ? "ipsum " : "lorem ";
    std::vector<std::vector<RunShape>> shapes;
    for (bool backwards : {false, true}) {
        Ref<AttributedString> as = AttributedString::withString(S(text.c_str()));
        for (int j = 0; j < kWords / 2; ++j) {
            const int word = 2 * (backwards ? kWords / 2 - 1 - j : j) + 1;
            setBold(as, word * 6, 5);
        }
        ASSERT_EQ(as->runCount(), uint32_t(kWords + 1));
        EXPECT_EQ(distinctMaps(as), 2u);
        shapes.push_back(shape(as));
    }
    EXPECT_EQ(shapes[0], shapes[1]);
    EXPECT_EQ(shapes[0][1], (RunShape{6, 5, 1}));
    EXPECT_EQ(shapes[0][2], (RunShape{11, 7, -1}));
}

// Runs share their maps with their neighbours, their copies and the pieces
// spliced into them: a change to one never shows in another.
TEST(AttributedString, SharedMapsNeverChangeUnderAnotherRun) {
    Ref<AttributedString> as = AttributedString::withString(S("abcdefghij"));
    setBold(as, 0, 10);
    Ref<AttributedString> before = as->copy();
    Range mid(3, 4);
    as->setAttribute(S("italic"), Number::withBool(true), &mid);  // splits a shared run
    EXPECT_EQ(as->attribute(S("italic"), 2).get(), nullptr);
    EXPECT_EQ(as->attribute(S("italic"), 7).get(), nullptr);
    EXPECT_NE(as->attribute(S("italic"), 3).get(), nullptr);
    EXPECT_EQ(before->runCount(), 1u);
    EXPECT_EQ(before->attributesAt(4)->count(), 1u);
    // A piece taken from the text and spliced back keeps its own attributes
    // when the text changes afterwards.
    Range piece(2, 3);
    Ref<AttributedString> sub = as->substring(&piece);
    Range end(10, 0);
    as->replaceWithAttributed(&end, sub);
    Range all(0, as->length());
    as->removeAttribute(S("bold"), &all);
    EXPECT_NE(sub->attribute(S("bold"), 0).get(), nullptr);
    EXPECT_NE(sub->attribute(S("italic"), 1).get(), nullptr);
    EXPECT_NE(before->attribute(S("bold"), 9).get(), nullptr);
    // The public copies of a run's map are the caller's to change.
    Ref<Map> m = before->runAttributes(0);
    m->remove(S("bold"));
    EXPECT_NE(before->attribute(S("bold"), 0).get(), nullptr);
}
