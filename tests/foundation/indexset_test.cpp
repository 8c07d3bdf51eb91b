#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/IndexSet.h"
#include "foundation/String.h"

namespace {

std::string desc(const Object* o) { return jxCStr(o->description()); }

Ref<IndexSet> setOf(std::initializer_list<int32_t> xs) {
    Ref<IndexSet> s = make<IndexSet>();
    for (int32_t x : xs) s->addIndex(x);
    return s;
}

// ---- Range ---------------------------------------------------------------------------
TEST(Range, IntervalArithmetic) {
    Ref<Range> a = Range::make(0, 2), b = Range::make(5, 1), c = Range::make(2, 3);
    EXPECT_EQ(desc(a->unionWith(b)), "<Range>(0, 6)");
    EXPECT_EQ(desc(a->intersection(b)), "<Range>(5, 0)");
    EXPECT_EQ(desc(c->intersection(Range::make(3, 10))), "<Range>(3, 2)");
    EXPECT_EQ(desc(a->intersection(nullptr)), "<Range>(0, 0)");
    EXPECT_FALSE(a->overlaps(c));
    EXPECT_TRUE(c->overlaps(Range::make(4, 9)));
    EXPECT_FALSE(c->overlaps(Range::make(3, 0)));
    EXPECT_FALSE(c->overlaps(nullptr));
    // An empty side contributes nothing to a union.
    EXPECT_EQ(desc(Range::make(7, 0)->unionWith(c)), "<Range>(2, 3)");
    EXPECT_EQ(desc(Range::make(7, 0)->unionWith(nullptr)), "<Range>(7, 0)");
    EXPECT_EQ(desc(c->unionWith(Range::make(9, -1))), "<Range>(2, 3)");
    EXPECT_TRUE(c->contains(2));
    EXPECT_FALSE(c->contains(5));
    EXPECT_EQ(c->end(), 5);
    EXPECT_EQ(desc(Range::make(-3, 70000)), "<Range>(-3, 4464)");
}

TEST(Range, EqualityAndHashFollowContent) {
    Ref<Range> a = Range::make(3, 2), b = Range::make(3, 2);
    EXPECT_TRUE(a->equals(b));
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(a->equals(Range::make(3, 1)));
    EXPECT_FALSE(a->equals(nullptr));
    EXPECT_FALSE(a->equals(String::withCString("x")));
    uint32_t h = 3u * 0x9e3779b1u ^ 2u;
    EXPECT_EQ(a->hash(), h ^ (h >> 15));
    EXPECT_EQ(Object::newInstanceOfClass(String::withCString("Range"))->description()->cString(),
              std::string("<Range>(0, 0)"));
}

TEST(Range, EndNearTheTopOfTheSpanDoesNotTrap) {
    Ref<Range> r = Range::make(INT32_MAX, 1);
    EXPECT_EQ(r->end(), INT32_MIN);  // wraps, as 32-bit arithmetic does
}

// ---- IndexSet: behaviour table ----------------------------------------------------------
TEST(IndexSet, QueriesOnOneThreeFourFive) {
    Ref<IndexSet> s = setOf({1, 3, 4, 5});
    EXPECT_EQ(desc(s), "(1, 3-5)");
    EXPECT_EQ(s->count(), 4);
    EXPECT_EQ(s->rangeCount(), 2);
    EXPECT_EQ(s->firstIndex(), 1);
    EXPECT_EQ(s->lastIndex(), 5);
    struct { int32_t (IndexSet::*fn)(int32_t) const; int32_t arg, expected; } rows[] = {
        {&IndexSet::indexGreaterThan, 1, 3},
        {&IndexSet::indexGreaterThan, 5, -1},
        {&IndexSet::indexGreaterThan, INT32_MAX, -1},
        {&IndexSet::indexGreaterThanOrEqualTo, 4, 4},
        {&IndexSet::indexGreaterThanOrEqualTo, 6, -1},
        {&IndexSet::indexGreaterThanOrEqualTo, -7, 1},
        {&IndexSet::indexLessThan, 3, 1},
        {&IndexSet::indexLessThan, 1, -1},
        {&IndexSet::indexLessThan, INT32_MIN, -1},
        {&IndexSet::indexLessThanOrEqualTo, 2, 1},
        {&IndexSet::indexLessThanOrEqualTo, 100, 5},
        {&IndexSet::indexLessThanOrEqualTo, -1, -1},
    };
    for (auto& row : rows) EXPECT_EQ(((*s).*row.fn)(row.arg), row.expected) << row.arg;
    EXPECT_TRUE(s->containsRange(Range::make(3, 3)));
    EXPECT_FALSE(s->containsRange(Range::make(2, 2)));
    EXPECT_TRUE(s->intersectsRange(Range::make(2, 2)));
    EXPECT_FALSE(s->intersectsRange(Range::make(6, 100)));
}

TEST(IndexSet, EmptyRangesAndEmptySets) {
    Ref<IndexSet> e = make<IndexSet>();
    EXPECT_EQ(desc(e), "()");
    EXPECT_TRUE(e->containsRange(Range::make(4, 0)));
    EXPECT_TRUE(e->containsRange(nullptr));
    EXPECT_FALSE(e->intersectsRange(Range::make(4, 0)));
    EXPECT_EQ(e->firstIndex(), IndexSet::notFound());
    EXPECT_EQ(e->lastIndex(), -1);
    EXPECT_TRUE(IndexSet::withIndex(-1)->isEmpty());
    EXPECT_TRUE(e->containsIndexes(nullptr));
}

// Each row: indexes added one by one, then an edit, then the stored form.
struct EditRow {
    const char* what;
    std::initializer_list<int32_t> start;
    void (*edit)(IndexSet*);
    const char* expected;
};

TEST(IndexSet, EditsKeepTheCanonicalForm) {
    const EditRow rows[] = {
        {"touching ranges merge", {1, 2, 4}, [](IndexSet* s) { s->addIndex(3); }, "(1-4)"},
        {"range touching on the right", {1, 2, 3, 4}, [](IndexSet* s) { s->addRange(Range::make(5, 2)); }, "(1-6)"},
        {"negative start clipped", {}, [](IndexSet* s) { s->addRange(Range::make(-3, 5)); }, "(0-1)"},
        {"wholly negative ignored", {}, [](IndexSet* s) { s->addRange(Range::make(-3, 3)); s->addRange(Range::make(-3, 2)); }, "()"},
        {"bridging range", {1, 9}, [](IndexSet* s) { s->addRange(Range::make(3, 4)); }, "(1, 3-6, 9)"},
        {"covering range", {2, 4, 6}, [](IndexSet* s) { s->addRange(Range::make(0, 10)); }, "(0-9)"},
        {"remove splits", {1, 2, 3, 4, 5}, [](IndexSet* s) { s->removeIndex(3); }, "(1-2, 4-5)"},
        {"remove everything", {1, 2, 3, 4, 5}, [](IndexSet* s) { s->removeRange(Range::make(0, 10)); }, "()"},
        {"remove negative", {1, 2, 3, 4, 5}, [](IndexSet* s) { s->removeRange(Range::make(-5, 1)); }, "(1-5)"},
        {"remove across ranges", {1, 2, 3, 5, 6, 8, 9}, [](IndexSet* s) { s->removeRange(Range::make(2, 7)); }, "(1, 9)"},
        {"remove from itself", {1, 5}, [](IndexSet* s) { s->removeIndexes(s); }, "()"},
        {"add itself", {1, 5}, [](IndexSet* s) { s->addIndexes(s); }, "(1, 5)"},
        {"shift opens a gap", {1, 3, 4, 5}, [](IndexSet* s) { s->shiftIndexes(3, 2); }, "(1, 5-7)"},
        {"shift closes a gap", {1, 3, 4, 5}, [](IndexSet* s) { s->shiftIndexes(3, -1); }, "(1-4)"},
        {"shift below zero drops", {1, 2}, [](IndexSet* s) { s->shiftIndexes(1, -3); }, "()"},
        {"shift splits a range", {2, 3, 4, 5}, [](IndexSet* s) { s->shiftIndexes(4, 3); }, "(2-3, 7-8)"},
        {"shift near the top clips", {5, 6}, [](IndexSet* s) { s->shiftIndexes(6, INT32_MAX); }, "(5)"},
        {"huge range clipped at the top", {}, [](IndexSet* s) { s->addRange(Range::make(INT32_MAX - 2, 100)); }, "(2147483645-2147483646)"},
    };
    for (const EditRow& row : rows) {
        Ref<IndexSet> s = setOf(row.start);
        row.edit(s);
        EXPECT_EQ(desc(s), row.expected) << row.what;
    }
}

TEST(IndexSet, SameIndexesInAnyOrderAreEqualWithEqualHash) {
    Ref<IndexSet> a = setOf({9, 1, 4, 3, 5}), b = setOf({3, 4, 5, 9, 1});
    EXPECT_TRUE(a->equals(b));
    EXPECT_EQ(a->hash(), b->hash());
    Ref<IndexSet> c = a->copy();
    EXPECT_TRUE(c->equals(a));
    c->addIndex(2);
    EXPECT_FALSE(c->equals(a));
    EXPECT_EQ(desc(a), "(1, 3-5, 9)");  // the copy owns its own ranges
    // rangeAt hands out a copy; _at the stored range.
    a->rangeAt(0)->length = 50;
    EXPECT_EQ(desc(a), "(1, 3-5, 9)");
}

// _at answers the stored range itself: one object per stored range, changed in
// place by the set's own edits; a copy of the set and a removed range are not it.
TEST(IndexSet, AtAnswersTheStoredRangeChangedInPlace) {
    Ref<IndexSet> a = setOf({1, 3, 4, 5, 9});
    Ref<Range> mid = a->_at(1);
    EXPECT_EQ(mid.get(), a->_at(1).get());
    EXPECT_NE(mid.get(), a->rangeAt(1).get());
    a->addIndex(6);  // grows 3-5 in place
    EXPECT_EQ(mid->location, 3);
    EXPECT_EQ(mid->length, 4);
    a->addIndex(2);  // merges 1 and 3-6: the merged range keeps the first object
    Ref<Range> first = a->_at(0);
    EXPECT_EQ(first->location, 1);
    EXPECT_EQ(first->length, 6);
    a->removeIndex(4);  // cuts 1-6 in two; the left piece keeps the object
    EXPECT_EQ(a->_at(0).get(), first.get());
    EXPECT_EQ(first->length, 3);
    Ref<IndexSet> c = a->copy();
    EXPECT_NE(c->_at(0).get(), first.get());
    c->addIndex(0);
    EXPECT_EQ(first->location, 1);  // the copy's edits do not reach the original's range
    Ref<Range> last = a->_at(a->rangeCount() - 1);
    a->removeIndex(9);  // a removed range is let go, unchanged, and lives on in its holder
    EXPECT_EQ(last->location, 9);
    EXPECT_EQ(desc(a), "(1-3, 5-6)");
    // Many ranges over several blocks: each stays its own object through splits.
    Ref<IndexSet> big = make<IndexSet>();
    for (int32_t i = 0; i < 400; i += 2) big->addIndex(i);
    std::vector<Ref<Range>> held;
    for (int32_t k = 0; k < big->rangeCount(); ++k) held.push_back(big->_at(k));
    for (int32_t i = 401; i < 800; i += 2) big->addIndex(i);
    for (int32_t k = 0; k < int32_t(held.size()); ++k) {
        EXPECT_EQ(big->_at(k).get(), held[size_t(k)].get());
        EXPECT_EQ(held[size_t(k)]->location, 2 * k);
    }
}

// What is written into the range _at hands out is the set's range: the
// set's next operation, whatever it is, reads it, whether the object was let
// go straight after the write or is still held.
TEST(IndexSet, AWriteThroughTheStoredRangeIsTheSets) {
    struct Case {
        const char* what;
        int32_t k, location, length;  // written into _at(k)
        const char* after;
        int32_t count, probe;  // count, and an index that is now in
    } cases[] = {
        {"longer first range", 0, -1, 10, "(1-10, 20, 30-31)", 13, 9},
        {"shorter first range", 0, -1, 1, "(1, 20, 30-31)", 4, 1},
        {"moved middle range", 1, 25, -1, "(1-3, 25, 30-31)", 6, 25},
        {"last range moved and grown", 2, 40, 5, "(1-3, 20, 40-44)", 9, 44},
    };
    for (const Case& c : cases) {
        for (bool held : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (held ? ", held" : ", let go"));
            Ref<IndexSet> s = setOf({1, 2, 3, 20, 30, 31});
            Ref<Range> keep;
            {
                Ref<Range> r = s->_at(c.k);
                if (c.location >= 0) r->location = c.location;
                if (c.length >= 0) r->length = c.length;
                if (held) keep = r;
            }
            EXPECT_EQ(desc(s), c.after);
            EXPECT_EQ(s->count(), c.count);
            EXPECT_TRUE(s->containsIndex(c.probe));
            EXPECT_EQ(s->lastIndex(), c.k == 2 ? c.probe : 31);
            EXPECT_EQ(desc(s->copy()), c.after);
            EXPECT_TRUE(s->equals(s->copy()));
            // The set goes on from the written range: its edits still reach
            // the object, and a later write is read again.
            s->addIndex(0);
            if (held) {
                EXPECT_EQ(s->_at(c.k).get(), keep.get());
                if (c.k == 0) EXPECT_EQ(keep->location, 0);
                keep->length += 1;
                EXPECT_EQ(s->count(), c.count + 2);
            }
        }
    }
    // A write into one of many handed-out ranges, far into a set of many
    // blocks, reaches the queries that search the blocks.
    Ref<IndexSet> big = make<IndexSet>();
    for (int32_t i = 0; i < 4000; i += 4) big->addIndex(i);
    std::vector<Ref<Range>> held;
    for (int32_t k = 0; k < big->rangeCount(); ++k) held.push_back(big->_at(k));
    held[900]->length = 3;  // 3600 .. 3602
    EXPECT_TRUE(big->containsIndex(3602));
    EXPECT_EQ(big->indexGreaterThan(3600), 3601);
    EXPECT_EQ(big->count(), 1002);
    big->removeIndex(3601);
    EXPECT_EQ(held[900]->length, 1);
    EXPECT_EQ(big->rangeAt(901)->location, 3602);
}

// Removals and insertions at the front of many blocks, the cheap way round
// for the list of blocks, against a std::set, with the numbered access
// (rangeAt, _firstEndingAfter) asked between the edits.
TEST(IndexSet, FrontFirstEditsMatchASetOfIntegers) {
    struct Order { const char* what; bool adding, frontFirst; } orders[] = {
        {"remove front first", false, true},
        {"remove back first", false, false},
        {"insert front first", true, true},
    };
    const int n = 3000;
    for (const Order& o : orders) {
        SCOPED_TRACE(o.what);
        Ref<IndexSet> s = make<IndexSet>();
        std::set<int> model;
        if (!o.adding) {
            for (int i = 0; i < n; ++i) s->addIndex(2 * i), model.insert(2 * i);
        }
        for (int step = 0; step < n; ++step) {
            const int i = o.frontFirst ? (o.adding ? n - 1 - step : step) : n - 1 - step;
            if (o.adding) s->addIndex(2 * i), model.insert(2 * i);
            else s->removeIndex(2 * i), model.erase(2 * i);
            if (step % 97 == 0 || step == n - 1) {
                ASSERT_EQ(s->rangeCount(), int32_t(model.size()));
                int32_t k = 0;
                for (int x : model) {
                    ASSERT_EQ(s->rangeAt(k)->location, x) << k;
                    ASSERT_EQ(s->_firstEndingAfter(x), k);
                    ++k;
                }
                ASSERT_EQ(s->firstIndex(), model.empty() ? -1 : *model.begin());
                ASSERT_EQ(s->lastIndex(), model.empty() ? -1 : *model.rbegin());
            }
        }
    }
}

// ---- IndexSet: model-based -----------------------------------------------------------------
// One edit applied to the set and to a std::set<int> model of it: op 0 adds
// index a, 1 adds [a, a + len), 2 removes a, 3 removes [a, a + len), 4 shifts
// the indexes from a on by delta. Negative indexes are never stored.
void applyEdit(IndexSet* s, std::set<int>& model, int op, int a, int len, int delta) {
    switch (op) {
    case 0: s->addIndex(a); if (a >= 0) model.insert(a); break;
    case 1:
        s->addRange(Range::make(a, len));
        for (int i = a; i < a + len; ++i) if (i >= 0) model.insert(i);
        break;
    case 2: s->removeIndex(a); model.erase(a); break;
    case 3:
        s->removeRange(Range::make(a, len));
        for (int i = a; i < a + len; ++i) model.erase(i);
        break;
    case 4: {
        s->shiftIndexes(a, delta);
        std::set<int> next;
        for (int i : model) {
            if (i < a) {
                if (delta < 0 && i >= a + delta) continue;  // deleted stretch
                next.insert(i);
            } else if (i + delta >= 0) {
                next.insert(i + delta);
            }
        }
        model = next;
        break;
    }
    }
}

// Random edits against a std::set<int>, checking the stored form and every query.
TEST(IndexSet, RandomEditsMatchASetOfIntegers) {
    std::mt19937 rng(12345);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 40; ++round) {
        Ref<IndexSet> s = make<IndexSet>();
        std::set<int> model;
        for (int step = 0; step < 150; ++step) {
            int op = pick(0, 5), a = pick(-8, 70), len = pick(-2, 12);
            if (op < 5) {
                applyEdit(s.get(), model, op, a, len, op == 4 ? pick(-10, 10) : 0);
            } else {
                // Another set's indexes added or removed.
                Ref<IndexSet> other = setOf({pick(0, 70), pick(0, 70)});
                bool adding = pick(0, 1);
                if (adding) s->addIndexes(other);
                else s->removeIndexes(other);
                for (int i = 0; i < 80; ++i) {
                    if (!other->containsIndex(i)) continue;
                    if (adding) model.insert(i);
                    else model.erase(i);
                }
            }
            // Stored form: sorted, positive lengths, non-touching.
            for (int32_t k = 0; k < s->rangeCount(); ++k) {
                Ref<Range> r = s->_at(k);
                // The object handed out earlier still describes the stored pair.
                const Ref<Range> pair = s->rangeAt(k);
                ASSERT_EQ(r->location, pair->location) << k;
                ASSERT_EQ(r->length, pair->length) << k;
                ASSERT_GE(r->length, 1);
                ASSERT_GE(r->location, 0);
                if (k) { ASSERT_GT(r->location, s->_at(k - 1)->end()); }
            }
            ASSERT_EQ(s->count(), int32_t(model.size()));
            for (int i = -3; i < 90; ++i) {
                ASSERT_EQ(s->containsIndex(i), model.count(i) == 1) << i;
                auto ge = model.lower_bound(i);
                ASSERT_EQ(s->indexGreaterThanOrEqualTo(i), ge == model.end() ? -1 : *ge);
                auto gt = model.upper_bound(i);
                ASSERT_EQ(s->indexGreaterThan(i), gt == model.end() ? -1 : *gt);
                auto le = model.upper_bound(i);
                ASSERT_EQ(s->indexLessThanOrEqualTo(i), le == model.begin() ? -1 : *std::prev(le));
                auto lt = model.lower_bound(i);
                ASSERT_EQ(s->indexLessThan(i), lt == model.begin() ? -1 : *std::prev(lt));
            }
            int a2 = pick(-3, 80), l2 = pick(0, 8);
            bool all = true, any = false;
            for (int i = a2; i < a2 + l2; ++i) { bool in = model.count(i); all = all && in; any = any || in; }
            ASSERT_EQ(s->containsRange(Range::make(a2, l2)), all);
            ASSERT_EQ(s->intersectsRange(Range::make(a2, l2)), any);
        }
    }
}

// Thousands of ranges, so edits split, empty and join the blocks the ranges
// are stored in; ranges, counts, equality and queries must still match a
// plain set of integers.
TEST(IndexSet, LargeRandomEditsMatchASetOfIntegers) {
    std::mt19937 rng(777);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int top = 6000;
    Ref<IndexSet> s = make<IndexSet>();
    std::set<int> model;
    auto check = [&](bool queries) {
        // The stored ranges are exactly the model's runs.
        int32_t k = 0;
        for (auto it = model.begin(); it != model.end(); ++k) {
            int first = *it, last = first;
            for (++it; it != model.end() && *it == last + 1; ++it) last = *it;
            ASSERT_LT(k, s->rangeCount());
            Ref<Range> r = s->rangeAt(k);
            ASSERT_EQ(r->location, first) << k;
            ASSERT_EQ(r->length, last - first + 1) << k;
        }
        ASSERT_EQ(s->rangeCount(), k);
        ASSERT_EQ(s->count(), int32_t(model.size()));
        ASSERT_EQ(s->firstIndex(), model.empty() ? -1 : *model.begin());
        ASSERT_EQ(s->lastIndex(), model.empty() ? -1 : *model.rbegin());
        if (!queries) return;
        for (int i = -1; i < top + 30; ++i) {
            ASSERT_EQ(s->containsIndex(i), model.count(i) == 1) << i;
            auto ge = model.lower_bound(i);
            ASSERT_EQ(s->indexGreaterThanOrEqualTo(i), ge == model.end() ? -1 : *ge) << i;
            auto le = model.upper_bound(i);
            ASSERT_EQ(s->indexLessThanOrEqualTo(i), le == model.begin() ? -1 : *std::prev(le)) << i;
        }
    };
    // Build up a few thousand ranges: single indexes with gaps.
    for (int n = 0; n < 2500; ++n) {
        int a = pick(0, top);
        s->addIndex(a);
        model.insert(a);
    }
    ASSERT_NO_FATAL_FAILURE(check(true));
    ASSERT_GT(s->rangeCount(), 1000);
    for (int step = 0; step < 300; ++step) {
        int op = pick(0, 5), a = pick(0, top), len = pick(1, op < 2 ? 40 : 1500);
        if (op < 5) {
            applyEdit(s.get(), model, op, a, len, op == 4 ? pick(-60, 60) : 0);
        } else {
            // Refill with scattered indexes, so removals keep having many blocks to cross.
            for (int n = 0; n < 200; ++n) {
                int b = pick(0, top);
                s->addIndex(b);
                model.insert(b);
            }
        }
        ASSERT_NO_FATAL_FAILURE(check(step % 20 == 0)) << "step " << step << " op " << op;
        if (step % 50 == 0) {
            // A copy, and the same indexes added in another order, are equal.
            Ref<IndexSet> c = s->copy();
            Ref<IndexSet> rebuilt = make<IndexSet>();
            for (auto it = model.rbegin(); it != model.rend(); ++it) rebuilt->addIndex(*it);
            ASSERT_TRUE(c->equals(s.get()));
            ASSERT_TRUE(rebuilt->equals(s.get()));
            ASSERT_EQ(rebuilt->hash(), s->hash());
        }
    }
}

}  // namespace
