/*
 * Checks Set through its public calls, first with Strings and then with keys made afresh for every
 * operation. Enumeration follows insertion order, so a test can join the members into one string,
 * or walk them by index, and compare contents and order in one step. The cases go from
 * construction and algebra to the handling of equal members and growth, and end with a random run
 * held against a plain vector.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "foundation/Array.h"
#include "foundation/Set.h"
#include "foundation/String.h"
#include "support/CollidingKey.h"
#include "support/TestText.h"

namespace {


// Members of a set of Strings in enumeration order, joined: "abc".
std::string members(const Set* s) {
    // The cast is unchecked, so pass only sets whose members are all Strings.
    std::string out;
    for (uint32_t i = 0; i < s->enumLength(); ++i) out += jxCStr(static_cast<String*>(s->enumAt(i).get()));
    return out;
}

// Each byte becomes one String, added left to right: "ab" enumerates as a, then b.
Ref<Set> stringSet(const char* letters) {
    Ref<Set> s = make<Set>();
    for (const char* p = letters; *p; ++p) s->add(String::withBytes(p, 1));
    return s;
}

using Key = CollidingKey;

TEST(Set, FromArrayCollapsesDuplicatesAndSkipsNull) {
    Ref<Array> a = make<Array>();
    a->add(S("a"));
    a->add(S("b"));
    a->add(S("a"));
    a->add(nullptr);
    Ref<Set> s = Set::withArray(a);
    EXPECT_EQ(s->count(), 2u);
    EXPECT_EQ(members(s), "ab");
    EXPECT_EQ(Set::withArray(nullptr)->count(), 0u);
    Ref<Array> back = s->allObjects();
    EXPECT_EQ(back->count(), 2u);
    // The description shows the count, then the capacity.
    EXPECT_STREQ(jxCStr(s->description()), "<Set>(2, 16)");
}

TEST(Set, Algebra) {
    Ref<Set> ab = stringSet("ab"), bc = stringSet("bc");
    // A null operand acts as an empty set. Results keep the receiver's order, with members taken
    // from the argument after them: "ab" and "bc" give "ac" for the symmetric difference.
    struct { const char* what; Ref<Set> got; const char* expected; } rows[] = {
        {"union", ab->unionWith(bc), "abc"},
        {"symmetric difference", ab->symmetricDifference(bc), "ac"},
        {"intersect", ab->intersect(bc), "b"},
        {"subtract", ab->subtract(bc), "a"},
        {"union null", ab->unionWith(nullptr), "ab"},
        {"intersect null", ab->intersect(nullptr), ""},
        {"subtract null", ab->subtract(nullptr), "ab"},
        {"symmetric null", ab->symmetricDifference(nullptr), "ab"},
    };
    for (auto& r : rows) EXPECT_EQ(members(r.got), r.expected) << r.what;
    Ref<Set> empty = make<Set>();
    EXPECT_TRUE(empty->isSubsetOf(nullptr));
    EXPECT_FALSE(ab->isSubsetOf(nullptr));
    EXPECT_TRUE(ab->isSupersetOf(nullptr));
    EXPECT_TRUE(stringSet("b")->isSubsetOf(ab));
    EXPECT_TRUE(ab->isSupersetOf(stringSet("a")));
    EXPECT_TRUE(ab->intersects(bc));
    EXPECT_FALSE(ab->intersects(nullptr));
    EXPECT_TRUE(ab->isDisjointFrom(stringSet("cd")));
    // Insertion order plays no part in equalsSet: "ba" equals "ab".
    EXPECT_TRUE(ab->equalsSet(stringSet("ba")));
    EXPECT_FALSE(ab->equalsSet(stringSet("abc")));
    EXPECT_FALSE(ab->equals(stringSet("ab")));  // equals is identity
    EXPECT_TRUE(empty->equalsSet(nullptr));
}

TEST(Set, EqualMemberKeepsTheStoredObject) {
    Ref<Set> s = make<Set>();
    Ref<String> first = S("x"), second = S("x");
    s->add(first);
    s->add(second);
    EXPECT_EQ(s->count(), 1u);
    EXPECT_EQ(s->enumAt(0).get(), first.get());
    EXPECT_EQ(second->retainCount(), 1);  // not retained by the set
    // An index past the last member answers null.
    EXPECT_EQ(s->enumAt(1).get(), nullptr);
    s->add(nullptr);
    EXPECT_FALSE(s->contains(nullptr));
    s->remove(nullptr);
    EXPECT_EQ(s->count(), 1u);
}

TEST(Set, GrowsWhenAThirteenthMemberCouldArrive) {
    Ref<Set> s = make<Set>();
    // A new set has capacity 0; the first add brings it to 16.
    EXPECT_STREQ(jxCStr(s->description()), "<Set>(0, 0)");
    for (int i = 0; i < 12; ++i) s->add(String::withFormat("%d", i));
    // The twelfth add finds 11 members and leaves 16 slots; the next add finds 12, three quarters
    // of 16, and doubles them.
    EXPECT_EQ(s->capacity(), 16u);
    s->add(S("3"));  // present already: the load rule still runs
    EXPECT_EQ(s->capacity(), 32u);
    EXPECT_EQ(s->count(), 12u);
    // Growing must not disturb the insertion order.
    for (int i = 0; i < 12; ++i) EXPECT_STREQ(jxCStr(static_cast<String*>(s->enumAt(uint32_t(i)).get())),
                                              jxCStr(String::withFormat("%d", i)));
    // A requested capacity is rounded up, 17 to 32, and is never below 16.
    EXPECT_EQ(Set::withCapacity(17)->capacity(), 32u);
    EXPECT_EQ(Set::withCapacity(0)->capacity(), 16u);
    s->removeAll();
    EXPECT_EQ(s->count(), 0u);
    EXPECT_EQ(s->capacity(), 32u);
    s->add(S("again"));
    EXPECT_EQ(members(s), "again");
    Ref<Set> c = jxCast<Set>(jxCopy(s).get());
    ASSERT_TRUE(c);
    EXPECT_EQ(members(c), "again");
}

TEST(Set, RandomOperationsMatchAnOrderedList) {
    Key::live = 0;
    // The fixed seed makes a failing step repeatable.
    std::mt19937 rng(2024);
    {
        Ref<Set> s = make<Set>();
        std::vector<int> model;  // members in insertion order
        for (int step = 0; step < 6000; ++step) {
            // Of ten values, 0 to 4 add and 5 to 8 remove. A 9 clears the set one time in 40,
            // about 15 times in 6000 steps, and otherwise only the checks run.
            int id = int(rng() % 50), op = int(rng() % 10);
            Ref<Key> k = make<Key>(id);  // a fresh but equal key every time
            auto it = std::find(model.begin(), model.end(), id);
            if (op < 5) {
                s->add(k);
                // A repeated add must leave the member at its old place, so the model changes only
                // for a new id.
                if (it == model.end()) model.push_back(id);
            } else if (op < 9) {
                s->remove(k);
                if (it != model.end()) model.erase(it);
            } else if (rng() % 40 == 0) {
                s->removeAll();
                model.clear();
            }
            ASSERT_EQ(s->count(), model.size());
            // Searched again because the push or erase above may have invalidated the iterator.
            ASSERT_EQ(s->contains(k), std::find(model.begin(), model.end(), id) != model.end());
            for (size_t i = 0; i < model.size(); ++i)
                ASSERT_EQ(static_cast<Key*>(s->enumAt(uint32_t(i)).get())->id, model[i]);
        }
        // The algebra agrees with the model too.
        Ref<Set> other = make<Set>();
        for (int id = 0; id < 50; id += 2) other->add(make<Key>(id));
        Ref<Set> both = s->intersect(other);
        std::vector<int> expected;
        // The expected order is that of the receiver, not the ascending order of the other set.
        for (int id : model) if (id % 2 == 0) expected.push_back(id);
        ASSERT_EQ(both->count(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(static_cast<Key*>(both->enumAt(uint32_t(i)).get())->id, expected[i]);
    }
    // Checked outside the block, once the sets and keys in it are gone: a count above zero means a
    // reference was leaked.
    EXPECT_EQ(Key::live, 0);
}

}  // namespace
