// Array: model-based edits against std::vector (order, count, capacity steps,
// reference counts), the edge rows of positional editing, queries through
// bound methods, and the exact order the quicksort gives tied keys.
#include <gtest/gtest.h>
#include <pthread.h>
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#endif
#endif

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/Array.h"

namespace {

// A sortable element: orders by key only, so elements with the same key are
// ties whose final order shows what the sort did with them.
class Token : public Object {
    JX_CLASS(Token, Object)
public:
    Token() = default;
    // The letter plays no part in comparing; it identifies the element so that tests can see where
    // a tie went.
    Token(int k, char n) : key(k), name(n) {}
    int8_t compare(const Object* other) const override {
        auto* o = jxCast<const Token>(other);
        if (!o) return 0;
        // Answers by comparison, not subtraction: a difference such as 256 would be cut to 0 in
        // the int8_t result.
        return key < o->key ? -1 : key > o->key ? 1 : 0;
    }
    int key = 0;
    char name = '?';
};

}  // namespace

// Gives Token the Comparable protocol with equals and compare, which the tests calling sort() and
// sorted() on arrays of tokens depend on.
JX_DEFINE_CLASS(Token, Object, {Protocol::Comparable, JX_OP_EQUALS | JX_OP_COMPARE})

namespace {

// Casts without checking, so both arguments must be non-null Tokens. Equal keys answer 0, leaving
// the order of ties to the sort.
int8_t byKey(Object* a, Object* b) {
    int x = static_cast<Token*>(a)->key, y = static_cast<Token*>(b)->key;
    return x < y ? -1 : x > y ? 1 : 0;
}

// Spells the array as one character a slot: a token's letter, '#' for another kind of object and
// '-' for null.
std::string names(const Array* a) {
    std::string s;
    for (uint32_t i = 0; i < a->count(); ++i) {
        Ref<Object> e = a->get(i);
        auto* t = jxCast<Token>(e.get());
        s += t ? t->name : e ? '#' : '-';
    }
    return s;
}

// Letters follow the starting position, so keys 1, 0, 1, 0 give a1 b0 c1 d0. They repeat after 26
// elements, which is why larger arrays are compared by pointer. The array is left as the tokens'
// only owner.
Ref<Array> tokens(const std::vector<int>& keys) {
    Ref<Array> a = make<Array>();
    for (size_t i = 0; i < keys.size(); ++i)
        a->add(make<Token>(keys[i], static_cast<char>('a' + i % 26)).get());
    return a;
}

// Comparators callers write, besides byKey: some never answer 0.
int keyOf(Object* o) { return static_cast<Token*>(o)->key; }
// Equal keys answer 1 whichever way round they are passed, so this comparator contradicts itself
// on ties.
int8_t lessOrAfter(Object* a, Object* b) { return keyOf(a) < keyOf(b) ? -1 : 1; }
// Equal keys answer -1 both ways round, the opposite contradiction to the one above.
int8_t notAboveOrAfter(Object* a, Object* b) { return keyOf(a) <= keyOf(b) ? -1 : 1; }
// Descending order, with ties answering 1 both ways round.
int8_t greaterOrAfter(Object* a, Object* b) { return keyOf(a) > keyOf(b) ? -1 : 1; }
// Negating byKey turns the order round but keeps 0 for ties, so it stays consistent.
int8_t byKeyDescending(Object* a, Object* b) { return int8_t(-byKey(a, b)); }

// The partition steps exactly as written: plain recursion, no shortcuts.
void referenceQsort(std::vector<Object*>& s, int lo, int hi, int8_t (*cmp)(Object*, Object*) = &byKey) {
    // Both bounds are inclusive. An empty array arrives as 0 and -1 and stops here, as does a
    // range of one.
    if (lo >= hi) return;
    Object* pivot = s[hi];
    int j = lo;
    // Slots from lo up to j hold what compared at or below the pivot. For a1 b0 c1 d0 the pivot is
    // d0: only b0 moves forward, giving b a c d with j at 1.
    for (int i = lo; i < hi; ++i)
        if (cmp(s[i], pivot) <= 0) std::swap(s[j++], s[i]);
    // Puts the pivot in its final slot, where neither recursion touches it. In the example d
    // trades with a, giving b d c a; the right part c, a is then a tie and stays.
    std::swap(s[j], s[hi]);
    if (j > lo) referenceQsort(s, lo, j - 1, cmp);
    referenceQsort(s, j + 1, hi, cmp);
}

// The pointers are not retained, so they are good only while the array or another owner keeps the
// elements alive.
std::vector<Object*> slotsOf(const Array* a) {
    std::vector<Object*> v;
    for (uint32_t i = 0; i < a->count(); ++i) v.push_back(a->_readSlot(i));
    return v;
}

// ---- sorting ----------------------------------------------------------------------

// Worked by hand from the partition rule (pivot = last, <= goes left).
struct TieRow {
    // The starting keys; tokens() letters them a, b, c and so on.
    std::vector<int> keys;
    const char* expected;
};

TEST(ArraySort, TiedKeysLandWhereThePartitionPutsThem) {
    // Row two, traced: a2 b1 c2 d1 e2 has pivot e2 and everything goes left unchanged. Then d1 is
    // the pivot of the first four: b moves to the front and d trades with a, giving b d c a. The
    // pair c, a ties and stays, so the result is bdcae.
    const TieRow rows[] = {
        {{1, 0, 1, 0}, "bdca"},       // the 1s swap places, the 0s keep theirs
        {{2, 1, 2, 1, 2}, "bdcae"},   // ties of 2: c, a, e
        {{0, 0, 0}, "abc"},           // all equal: untouched
        {{3, 2, 1}, "cba"},
        {{1, 2, 1}, "acb"},           // pivot c ties a and goes after it
        {{2, 1, 1}, "bca"},
        {{5}, "a"},
        {{}, ""},
    };
    for (const TieRow& r : rows) {
        Ref<Array> a = tokens(r.keys);
        a->sortUsing(Array::Comparator(&byKey));
        EXPECT_EQ(names(a), r.expected);
    }
}

// Sorts seeded random arrays and the same starting order through the reference, then compares
// element by element. Ties have to match as well, so a shortcut in the sort may not rearrange
// equal keys differently.
TEST(ArraySort, SameOrderAsThePlainPartitionSteps) {
    // Few distinct keys make many ties; the shapes include long ascending and
    // descending runs that take the in-order shortcut, alone and mixed.
    std::mt19937 rng(7);
    for (int round = 0; round < 400; ++round) {
        int n = static_cast<int>(rng() % 300);
        int distinct = 1 + static_cast<int>(rng() % 6);
        std::vector<int> keys(n);
        for (int& k : keys) k = static_cast<int>(rng() % distinct);
        switch (round % 5) {
            case 1: std::sort(keys.begin(), keys.end()); break;
            // Sorting through reverse iterators leaves the vector descending when read forwards.
            case 2: std::sort(keys.rbegin(), keys.rend()); break;
            case 3:  // strictly descending, then a ragged tail
                for (int i = 0; i < n; ++i) keys[i] = n - i;
                // Only the last eight keys are shuffled, and only above 40 elements, so most of
                // the descending run stays intact.
                if (n > 40) std::shuffle(keys.end() - 8, keys.end(), rng);
                break;
            case 4:  // ascending with a few appended stragglers
                std::sort(keys.begin(), keys.end() - std::min(n, 5));
                break;
            default: break;
        }
        Ref<Array> a = tokens(keys);
        // Taken before sorting, because the reference must start from the same order. The array
        // still owns the tokens, so the raw pointers remain usable afterwards.
        std::vector<Object*> expected = slotsOf(a);
        referenceQsort(expected, 0, n - 1);
        a->sortUsing(Array::Comparator(&byKey));
        // Compares pointers, since letters repeat in arrays of more than 26.
        ASSERT_EQ(slotsOf(a), expected) << "round " << round << " n " << n;
        EXPECT_TRUE(a->isSortedUsing(Array::Comparator(&byKey)));
    }
}

// Comparators that order consistently get the order of the partition steps;
// those that never answer 0 get the same keys in the same places, the order
// of their ties not being promised. Shapes with long in-order, reversed and
// tied runs.
TEST(ArraySort, SameOrderAsThePartitionStepsForEveryComparator) {
    // The last field chooses the check: an exact match of elements where ties answer 0, otherwise
    // matching keys plus proof that no element was lost.
    struct Cmp { const char* name; int8_t (*fn)(Object*, Object*); bool answersZero; } cmps[] = {
        {"byKey", &byKey, true},
        {"a < b ? -1 : 1", &lessOrAfter, false},
        {"a <= b ? -1 : 1", &notAboveOrAfter, false},
        {"a > b ? -1 : 1", &greaterOrAfter, false},
        {"descending by key", &byKeyDescending, true},
    };
    std::mt19937 rng(11);
    for (const Cmp& c : cmps) {
        for (int round = 0; round < 300; ++round) {
            const int n = static_cast<int>(rng() % 200);
            // Odd rounds draw from at most 4 keys, even ones from up to 1000. As the shape is the
            // round modulo 6, a given shape sees only one of these ranges.
            const int distinct = 1 + static_cast<int>(rng() % (round % 2 ? 4 : 1000));
            std::vector<int> keys(static_cast<size_t>(n));
            for (int& k : keys) k = static_cast<int>(rng() % distinct);
            switch (round % 6) {
                case 1: std::sort(keys.begin(), keys.end()); break;
                case 2: std::sort(keys.rbegin(), keys.rend()); break;
                case 3: std::fill(keys.begin(), keys.end(), 7); break;
                case 4:  // a descending run with ties inside, then stragglers
                    std::sort(keys.rbegin(), keys.rend() - std::min(n, 6));
                    break;
                case 5:  // distinct and descending
                    for (int i = 0; i < n; ++i) keys[size_t(i)] = n - i;
                    break;
                default: break;
            }
            Ref<Array> a = tokens(keys);
            std::vector<Object*> expected = slotsOf(a);
            // The reference runs with the comparator under test, so descending ones are checked
            // against their own order.
            referenceQsort(expected, 0, n - 1, c.fn);
            a->sortUsing(Array::Comparator(c.fn));
            std::vector<Object*> got = slotsOf(a);
            if (c.answersZero) {
                ASSERT_EQ(got, expected) << c.name << ", round " << round << ", n " << n;
                continue;
            }
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(keyOf(got[i]), keyOf(expected[i])) << c.name << ", round " << round << ", slot " << i;
            // Sorting both lists by address removes the order from the comparison; what remains is
            // whether they hold the same elements.
            std::sort(got.begin(), got.end());
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(got, expected) << c.name << ", round " << round;
        }
    }
}

// Shapes on which every partition step puts (almost) the whole range on one
// side, so the bounded path takes over, with ties whose order it must
// reproduce: pairs of equal keys rotated so that the last element is always
// the range's least, plus the same with random disturbances, and few keys in
// runs ending on the largest.
TEST(ArraySort, DegenerateShapesWithTiesKeepThePartitionOrder) {
    std::mt19937 rng(23);
    for (int round = 0; round < 32; ++round) {
        const int n = 500 + static_cast<int>(rng() % 2000);
        // Shapes cycle by 4 and this count by 3, so the 32 rounds cover all 12 pairings.
        const int same = 1 + round % 3;  // elements per key
        std::vector<int> keys(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) keys[size_t(i)] = i / same;
        switch (round % 4) {
            case 0:  // the least last: every step sends the rest right
                // With two elements per key, 0 0 1 1 2 2 becomes 0 1 1 2 2 0. The pivot 0 takes
                // one element left and trades places with the first 1, leaving 1 2 2 1 on the
                // right: once more a range with its least key last.
                std::rotate(keys.begin(), keys.begin() + 1, keys.end());
                break;
            case 1:  // the same with a few elements moved about
                std::rotate(keys.begin(), keys.begin() + 1, keys.end());
                for (int k = 0; k < 3; ++k) std::swap(keys[rng() % size_t(n)], keys[rng() % size_t(n)]);
                break;
            case 2:  // descending runs of ties: the greatest is always last
                std::reverse(keys.begin(), keys.end());
                // Moves one of the greatest keys to the end, so the first ascending partition
                // sends the whole rest to the left.
                std::rotate(keys.begin(), keys.begin() + 1, keys.end());
                break;
            default:  // few keys, runs that end on the largest
                // Places a 9 at the end of each run of 97 among keys from 0 to 3.
                for (int i = 0; i < n; ++i) keys[size_t(i)] = (i % 97 == 96) ? 9 : static_cast<int>(rng() % 4);
                std::rotate(keys.begin(), keys.begin() + n / 2, keys.end());
                break;
        }
        // A shape that is lopsided for one direction need not be for the other, so both are tried.
        for (auto fn : {&byKey, &byKeyDescending}) {
            Ref<Array> a = tokens(keys);
            // The tokens are created afresh for each comparator, so the expected order has to be
            // taken from this very array.
            std::vector<Object*> expected = slotsOf(a);
            referenceQsort(expected, 0, n - 1, fn);
            a->sortUsing(Array::Comparator(fn));
            ASSERT_EQ(slotsOf(a), expected) << "round " << round << ", n " << n;
        }
    }
}

// A comparator that counts its calls; past the limit it answers "in order"
// for everything, which lets a sort that would go on for minutes finish.
struct Counting {
    static inline int8_t (*fn)(Object*, Object*) = nullptr;
    // A plain comparator function has no object to keep state in, so the counter, limit and
    // wrapped comparator are static. All three must be set before a sort.
    static inline uint64_t limit = 0, calls = 0;
    static int8_t cmp(Object* a, Object* b) { return ++calls > limit ? -1 : fn(a, b); }
};

// Multiplies n by its base-2 logarithm rounded up, with a minimum of 1. For 100000 the smallest
// sufficient power is 2^17 = 131072, giving 1,700,000.
uint64_t nLogN(uint64_t n) {
    uint64_t lg = 1;
    while ((uint64_t(1) << lg) < n) ++lg;
    return n * lg;
}

// Few keys over many elements, for comparators that answer 0 and those that
// never do, and shapes on which every partition is lopsided: the number of
// comparisons stays within a small multiple of n log2 n.
TEST(ArraySort, RepeatedKeysCostNLogNComparisons) {
    constexpr int n = 100000;
    struct Cmp { const char* name; int8_t (*fn)(Object*, Object*); } cmps[] = {
        {"byKey", &byKey},
        {"a < b ? -1 : 1", &lessOrAfter},
        {"a <= b ? -1 : 1", &notAboveOrAfter},
        {"a > b ? -1 : 1", &greaterOrAfter},
    };
    std::mt19937 rng(5);
    // The shapes are two keys, ten keys, one key throughout, and pairs of equal keys that are then
    // rotated to put a least key last.
    for (int shape = 0; shape < 4; ++shape) {
        std::vector<int> keys(n);
        for (int i = 0; i < n; ++i) {
            switch (shape) {
                case 0: keys[size_t(i)] = static_cast<int>(rng() % 2); break;
                case 1: keys[size_t(i)] = static_cast<int>(rng() % 10); break;
                case 2: keys[size_t(i)] = 1; break;
                default: keys[size_t(i)] = i / 2; break;
            }
        }
        if (shape == 3) std::rotate(keys.begin(), keys.begin() + 1, keys.end());
        for (const Cmp& c : cmps) {
            Ref<Array> a = tokens(keys);
            Counting::fn = c.fn;
            // The cut-off of 12 times n log n, 20,400,000 calls, lies above the allowed 8 times,
            // 13,600,000. A sort stopped by the limit has therefore already failed the check.
            Counting::limit = 12 * nLogN(n);
            Counting::calls = 0;
            a->sortUsing(Array::Comparator(&Counting::cmp));
            EXPECT_LE(Counting::calls, 8 * nLogN(n)) << c.name << ", shape " << shape;
            for (uint32_t i = 1; i < a->count(); ++i) {  // no neighbour pair out of order
                Object *x = a->_readSlot(i - 1), *y = a->_readSlot(i);
                // Both directions must agree before a pair counts as wrong. For equal keys "a <= b
                // ? -1 : 1" answers -1 either way, so testing one direction would reject a correct
                // tie.
                ASSERT_FALSE(c.fn(y, x) < 0 && c.fn(x, y) > 0) << c.name << ", shape " << shape << ", slot " << i;
            }
        }
    }
}

// Comparators that contradict themselves (random answers, an order that
// changes as it goes, one that is not transitive) still leave every element
// exactly once, with no read outside the array (the sanitizers watch).
TEST(ArraySort, AnyComparatorLeavesAPermutation) {
    struct Cmp { const char* name; int8_t (*fn)(Object*, Object*); };
    // The lambdas below convert to plain function pointers and so cannot capture; what they share
    // has to be static.
    static std::mt19937 coin(3);
    static int calls = 0;
    const Cmp cmps[] = {
        {"random", [](Object*, Object*) -> int8_t { return int8_t(int(coin() % 3) - 1); }},
        {"random, never 0", [](Object*, Object*) -> int8_t { return coin() % 2 ? 1 : -1; }},
        {"flips every 1000 calls", [](Object* a, Object* b) -> int8_t { return int8_t((++calls / 1000) % 2 ? byKey(a, b) : -byKey(a, b)); }},
        {"rock paper scissors", [](Object* a, Object* b) -> int8_t {
             // Makes a cycle: 1 comes after 0, 2 after 1, and 0 after 2, so no order satisfies all
             // three answers.
             int d = (keyOf(a) - keyOf(b) + 3) % 3;
             return int8_t(d == 0 ? 0 : d == 1 ? 1 : -1);
         }},
        {"always after", [](Object*, Object*) -> int8_t { return 1; }},
    };
    std::mt19937 rng(9);
    for (const Cmp& c : cmps) {
        // Covers the empty and smallest arrays, the sizes around 32, and large ones where wrong
        // answers have many steps to build up.
        for (int n : {0, 1, 2, 3, 31, 32, 33, 200, 5000, 60000}) {
            std::vector<int> keys(static_cast<size_t>(n));
            for (int& k : keys) k = static_cast<int>(rng() % 7);
            Ref<Array> a = tokens(keys);
            std::vector<Object*> before = slotsOf(a);
            a->sortUsing(Array::Comparator(c.fn));
            std::vector<Object*> after = slotsOf(a);
            // No particular order can be expected here, so both lists are sorted by address: a
            // lost or duplicated element still shows as a difference.
            std::sort(before.begin(), before.end());
            std::sort(after.begin(), after.end());
            ASSERT_EQ(after, before) << c.name << ", n " << n;
        }
    }
}

// A comparator that edits the array being sorted (removes from it, empties
// it, adds to it, drops the array's last owner) never hands the sort a freed
// element (the sanitizers watch): the sort works on the elements it took, the
// array reads as empty meanwhile, and what was added comes after them.
TEST(ArraySort, AComparatorEditingTheArrayFreesNothingItCompares) {
    static Array* sorting = nullptr;
    // A strong reference outside the sort call, so that an edit can release it from inside the
    // comparator.
    static Ref<Array> owner;  // the array's only reference
    static void (*edit)() = nullptr;
    // The last field spells what must follow the sorted elements. Null means the array does not
    // outlive the sort and there is nothing left to read.
    struct Edit { const char* name; void (*fn)(); const char* added; };
    // The adding edit runs at each comparison but acts only while the array reads as empty. Its
    // first Z ends that, so exactly one is added.
    const Edit edits[] = {
        {"removes the last", [] { sorting->removeLast(); }, ""},
        {"removes the first", [] { sorting->removeAt(0); }, ""},
        {"empties it", [] { sorting->removeAll(); }, ""},
        {"adds once", [] { if (sorting->isEmpty()) sorting->add(make<Token>(-1, 'Z').get()); }, "Z"},
        {"drops its owner", [] { owner = nullptr; }, nullptr},
    };
    std::vector<int> keys(40);
    // Forty elements over the 11 keys from 0 to 10, so ties are certain.
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = int(i * 7 % 11);
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        owner = tokens(keys);
        sorting = owner.get();
        edit = e.fn;
        // A second reference keeps the array readable after the sort. For the edit that drops the
        // owner there must be none, or that would not release the last reference.
        Ref<Array> watch = e.added ? owner : nullptr;
        const std::string before = names(sorting);
        sorting->sortUsing(Array::Comparator([](Object* x, Object* y) -> int8_t {
            edit();
            return byKey(x, y);
        }));
        owner = nullptr;
        if (!watch) continue;  // freed once the sort let go of it
        const std::string after = names(watch);
        // The removing edits find an empty array, so the length changes only by what was added.
        ASSERT_EQ(after.size(), before.size() + std::strlen(e.added));
        EXPECT_EQ(after.substr(before.size()), e.added);
        // With 40 elements the letters repeat, so the sorted strings compare how often each letter
        // occurs.
        std::string sortedBefore = before, sortedAfter = after.substr(0, before.size());
        std::sort(sortedBefore.begin(), sortedBefore.end());
        std::sort(sortedAfter.begin(), sortedAfter.end());
        EXPECT_EQ(sortedAfter, sortedBefore);  // each element once
        // Covers only the original elements; an added Z has key -1 and would break the order if it
        // were included.
        for (uint32_t i = 1; i < before.size(); ++i)
            EXPECT_LE(keyOf(watch->_readSlot(i - 1)), keyOf(watch->_readSlot(i)));
    }
}

// A comparator that throws part-way (an application error, bad_alloc) leaves
// the array holding every element once, references as they were, and what it
// added behind them; the copying sort frees its copy. The leak checker runs
// at the end, so an element or buffer lost on the way fails here.
TEST(ArraySort, AComparatorThatThrowsLosesNothing) {
    struct Thrown {};
    static int callsLeft = 0;
    static Array* sorting = nullptr;
    static bool addFirst = false;
    // throwAt counts the comparisons answered before the throw, so 0 throws at the first one. It
    // must stay below the number of calls the sort makes, or the case fails for not throwing.
    struct Case { const char* name; int n; int throwAt; bool adds; bool copying; };
    const Case cases[] = {
        {"at the first call", 2, 0, false, false},
        {"in the middle", 40, 30, false, false},
        {"late in a large sort", 20000, 150000, false, false},
        {"among many ties", 5000, 9000, false, false},
        {"after adding to the array", 300, 500, true, false},
        {"while sorting a copy", 20000, 10000, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> keys(static_cast<size_t>(c.n));
        // Three keys make unbalanced partitions (the slower path takes over).
        std::mt19937 rng(5);
        // Chosen by the case's text, so renaming that row in the table would quietly give it the
        // 1000-key input.
        const bool ties = !std::strcmp(c.name, "among many ties");
        for (int& k : keys) k = int(rng() % (ties ? 3 : 1000));
        Ref<Array> a = tokens(keys);
        const std::vector<Object*> before = slotsOf(a);
        // Recorded before the sort; a reference that the interrupted sort kept or dropped would
        // show as a changed count at the end.
        std::vector<int32_t> counts;
        for (Object* o : before) counts.push_back(o->retainCount());
        callsLeft = c.throwAt;
        sorting = a.get();
        addFirst = c.adds;
        Array::Comparator cmp([](Object* x, Object* y) -> int8_t {
            // Adds on the first call only. The throw comes 500 calls later, so the array has to
            // join the added token with the elements the sort was holding.
            if (addFirst) {
                sorting->add(make<Token>(-1, 'Z').get());
                addFirst = false;
            }
            // The test reads the value before decrementing it: with 0 the first call throws.
            // Afterwards the counter is negative, so later calls do not throw again.
            if (callsLeft-- == 0) throw Thrown{};
            return byKey(x, y);
        });
        bool threw = false;
        try {
            if (c.copying) (void)a->sortedUsing(cmp);
            else a->sortUsing(cmp);
        } catch (const Thrown&) {
            threw = true;
        }
        ASSERT_TRUE(threw) << "the comparator was not called often enough to throw";
        std::vector<Object*> after = slotsOf(a);
        ASSERT_EQ(after.size(), before.size() + (c.adds ? 1 : 0));
        if (c.adds) {
            // The key -1 occurs nowhere in the input and sorts before all of it, so finding it
            // last shows that it was appended, not sorted in.
            EXPECT_EQ(keyOf(after.back()), -1) << "what the comparator added comes last";
            after.pop_back();
        }
        if (c.copying) EXPECT_EQ(after, before) << "the original is not reordered";
        std::vector<Object*> sortedBefore = before;
        std::sort(sortedBefore.begin(), sortedBefore.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, sortedBefore) << "each element once";
        // For the copying sort this also shows that the abandoned copy gave back its references.
        for (size_t i = 0; i < before.size(); ++i) ASSERT_EQ(before[i]->retainCount(), counts[i]) << "element " << i;
    }
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    // This check reports leaks through its result instead of ending the process, so a leak fails
    // the test in the usual way.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "something the sorts held was lost";
#endif
#endif
}

TEST(ArraySort, MillionSortedElementsSortQuickly) {
    // In-order and reversed input is where the partition degenerates.
    constexpr uint32_t n = 1000000;
    // Keeps the original order for comparison and a second reference to each token.
    std::vector<Ref<Token>> owned;
    owned.reserve(n);
    Ref<Array> up = Array::withCapacity(n);
    for (uint32_t i = 0; i < n; ++i) {
        // Dividing by 3 gives runs of three equal keys. In ascending input each element is at or
        // below the last one, so the partition rule leaves every tie where it was, and the result
        // must equal the input.
        owned.push_back(make<Token>(static_cast<int>(i / 3), 'x'));
        up->add(owned.back().get());
    }
    up->sortUsing(Array::Comparator(&byKey));
    for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(up->_readSlot(i), owned[i].get());

    Ref<Array> down = up->reversed();
    Ref<Array> distinct = Array::withCapacity(n);
    // Strictly descending keys from n down to 1; here the order is checked, not the identity of
    // the elements.
    for (uint32_t i = n; i > 0; --i) distinct->add(make<Token>(static_cast<int>(i), 'y').get());
    distinct->sortUsing(Array::Comparator(&byKey));
    EXPECT_TRUE(distinct->isSortedUsing(Array::Comparator(&byKey)));
    // Goes through Token's own compare rather than a comparator, on input already in order.
    EXPECT_TRUE(up->sort());
}

// Runs fn on a thread with a small stack, so deep nesting overflows it.
template <class F>
void onSmallStack(F fn) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // 256 KiB: enough for a sort with shallow nesting, but not for thousands of nested calls.
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t t;
    // pthread_create takes a plain function, so the lambda captures nothing and gets the real
    // callable through its pointer argument.
    auto entry = [](void* p) -> void* { (*static_cast<F*>(p))(); return nullptr; };
    ASSERT_EQ(pthread_create(&t, &attr, entry, &fn), 0);
    // The callable lives in this stack frame, so the thread must finish before the function
    // returns.
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
}

TEST(ArraySort, DegenerateSplitsDoNotNestDeeply) {
    // 1, 2, ..., n-1, 0: every partition puts the whole rest on one side, and
    // no range is ever in order, so only the nesting rule keeps the stack flat.
    constexpr int n = 4000;
    std::vector<int> keys(n);
    for (int i = 0; i < n - 1; ++i) keys[i] = i + 1;
    // With 1 2 3 0 the pivot 0 trades with the 1, giving 0 2 3 1. The right part 2 3 1 has the
    // same shape one element shorter, so plain recursion would nest about once per element.
    keys[n - 1] = 0;
    Ref<Array> a = tokens(keys);
    onSmallStack([&] { a->sortUsing(Array::Comparator(&byKey)); });
    EXPECT_TRUE(a->isSortedUsing(Array::Comparator(&byKey)));
}

// The first element decides whether natural order applies: null, an Array or a plain Object there
// makes sort() answer false. Nulls further back are accepted and move to the front.
TEST(ArraySort, NaturalOrderPutsNullsFirstAndNeedsAComparableHead) {
    Ref<String> a = String::withCString("a"), b = String::withCString("b");
    Ref<Array> nullHead = Array::with(nullptr, b, a);
    EXPECT_FALSE(nullHead->sort());
    // A refused sort leaves the slots as they were.
    EXPECT_EQ(nullHead->_readSlot(1), b.get());

    Ref<Array> mixed = Array::with(b, nullptr, a);
    EXPECT_TRUE(mixed->sort());
    EXPECT_EQ(slotsOf(mixed), (std::vector<Object*>{nullptr, a.get(), b.get()}));

    Ref<Array> arrayHead = Array::with(make<Array>().get(), a);
    EXPECT_FALSE(arrayHead->sort());
    Ref<Array> plainHead = Array::with(make<Object>().get(), a);
    EXPECT_FALSE(plainHead->sort());

    EXPECT_TRUE(make<Array>()->sort());
    // A single element needs no comparing, so even a plain Object is accepted here, though it was
    // refused at the head of two.
    Ref<Array> one = Array::with(make<Object>().get());
    EXPECT_TRUE(one->sort());

    // Natural order and byKey agree on tokens, so ties land as in the table above: abcd becomes
    // bdca.
    Ref<Array> ties = tokens({1, 0, 1, 0});
    Ref<Array> copy = ties->sorted();
    EXPECT_EQ(names(copy), "bdca");
    EXPECT_EQ(names(ties), "abcd");  // the receiver is left alone
    // The copy is sized to its four elements, not to the usual first step of 8.
    EXPECT_EQ(copy->capacity(), 4u);
}

TEST(ArraySort, AbsentComparatorChangesNothing) {
    Ref<Array> a = tokens({3, 1, 2});
    // A default-made comparator has no function. Sorting then does nothing, and asking whether the
    // array is sorted answers false rather than true.
    a->sortUsing(Array::Comparator());
    EXPECT_EQ(names(a), "abc");
    EXPECT_FALSE(a->isSortedUsing(Array::Comparator()));
    EXPECT_TRUE(make<Array>()->isSortedUsing(Array::Comparator(&byKey)));
    EXPECT_FALSE(a->isSortedUsing(Array::Comparator(&byKey)));
    EXPECT_EQ(names(a->sortedUsing(Array::Comparator(&byKey))), "bca");
}

// ---- model-based editing ----------------------------------------------------------

struct Model {
    std::vector<Object*> v;
    uint32_t cap = 0;
    // Mirrors the array's capacity rule: 8 for the first slots, then doubling, so a start of 3
    // goes to 6 and 12. It must run before the element goes in.
    void growIfFull() {
        if (v.size() >= cap) cap = cap ? cap * 2 : 8;
    }
    void add(Object* x) { growIfFull(); v.push_back(x); }
    void insert(uint32_t i, Object* x) {
        // An index equal to the count appends. One beyond it is ignored before any growth, so the
        // capacity must not move either.
        if (i > v.size()) return;
        growIfFull();
        v.insert(v.begin() + i, x);
    }
    void removeRange(uint32_t start, uint32_t len) {
        if (start >= v.size()) return;
        // Limits the length by what is left after start. Adding start and length instead would
        // wrap round for 0xFFFFFFFF, which the random edits do pass.
        len = std::min<uint32_t>(len, static_cast<uint32_t>(v.size()) - start);
        v.erase(v.begin() + start, v.begin() + start + len);
    }
    // Takes the items by value, so the model's own vector can be passed and is read as it was
    // before. A position past the end is moved to the end.
    void insertAll(uint32_t i, std::vector<Object*> other) {
        uint32_t pos = std::min<uint32_t>(i, static_cast<uint32_t>(v.size()));
        for (size_t k = 0; k < other.size(); ++k) insert(pos + static_cast<uint32_t>(k), other[k]);
    }
    uint32_t indexOfEqual(const Object* x) const {
        // Null equals nothing here, not even a null slot; finding nulls is left to the identity
        // search.
        if (!x) return Array::notFound();
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i] && x->equals(v[i])) return static_cast<uint32_t>(i);
        return Array::notFound();
    }
};

bool isString(Object* o) { return jxCast<String>(o) != nullptr; }
// Maps Strings and nulls to null, which mapped() leaves out, so the result's length counts the
// plain objects.
Ref<Object> describeOrDrop(Object* o) { return isString(o) ? nullptr : Ref<Object>(o ? o->description() : nullptr); }

// Applies 1500 random edits for each of 12 seeds to the array and to the model, comparing
// contents, capacity and reference counts after each step. The message names seed, step and
// operation, which is enough to repeat a failure.
TEST(ArrayModel, RandomEditsMatchAVectorWithCapacityAndCounts) {
    std::vector<Ref<Object>> pool;
    for (int i = 0; i < 5; ++i) pool.push_back(make<Object>());
    // The two "x" strings are different objects with equal text, so searches by identity and by
    // equality can give different answers.
    for (const char* s : {"x", "y", "x", "z"}) pool.push_back(String::withCString(s));
    auto pick = [&](std::mt19937& rng) -> Object* {
        // One draw beyond the pool stands for null, so null elements take part in all edits that
        // pick a value.
        size_t k = rng() % (pool.size() + 1);
        return k == pool.size() ? nullptr : pool[k].get();
    };
    // Yields 0 to n + 2: the valid slots, the append position n and two positions beyond it.
    auto index = [](std::mt19937& rng, size_t n) { return static_cast<uint32_t>(rng() % (n + 3)); };

    for (uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        // Seeds 3, 6, 9 and 12 start with that capacity and the others with none, so doubling is
        // also seen from sizes other than 8.
        uint32_t initial = seed % 3 == 0 ? seed : 0;
        Ref<Array> a = Array::withCapacity(initial);
        Model m;
        m.cap = initial;
        for (int step = 0; step < 1500; ++step) {
            size_t n = m.v.size();
            Ref<Array> other = make<Array>();
            for (uint32_t k = rng() % 4; k > 0; --k) other->add(pick(rng));
            bool useSelf = rng() % 4 == 0;
            // Values 0 to 16 have their own cases; 17 falls to the default, which only reads.
            int op = static_cast<int>(rng() % 18);
            switch (op) {
                case 0: case 1: case 2: {
                    Object* x = pick(rng);
                    a->add(x); m.add(x);
                    break;
                }
                case 3: {
                    uint32_t i = index(rng, n); Object* x = pick(rng);
                    a->insert(i, x); m.insert(i, x);
                    break;
                }
                case 4: {
                    uint32_t i = index(rng, n); Object* x = pick(rng);
                    if (rng() % 2) a->set(i, x); else a->replaceAt(i, x);
                    if (i < n) m.v[i] = x;
                    break;
                }
                case 5: {
                    uint32_t i = index(rng, n);
                    a->removeAt(i);
                    if (i < n) m.v.erase(m.v.begin() + i);
                    break;
                }
                case 6:
                    a->removeFirst();
                    if (n) m.v.erase(m.v.begin());
                    break;
                case 7:
                    a->removeLast();
                    if (n) m.v.pop_back();
                    break;
                case 8: {
                    uint32_t s = index(rng, n);
                    // About one length in five is the largest uint32_t, where start plus length
                    // would overflow.
                    uint32_t len = rng() % 5 == 0 ? 0xFFFFFFFFu : rng() % 5;
                    a->removeRange(s, len); m.removeRange(s, len);
                    break;
                }
                case 9: {
                    uint32_t i = rng() % 8 == 0 ? 0xFFFFFFFFu : index(rng, n);
                    const Array* src = useSelf ? a.get() : other.get();
                    // Copied before the edit, because with the array as its own source the
                    // contents change during the insertion.
                    std::vector<Object*> items = useSelf ? m.v : slotsOf(other);
                    a->insertAll(i, src); m.insertAll(i, items);
                    break;
                }
                case 10: {
                    std::vector<Object*> items = useSelf ? m.v : slotsOf(other);
                    a->addAll(useSelf ? a.get() : other.get());
                    for (Object* x : items) m.add(x);
                    break;
                }
                case 11: {
                    uint32_t i = index(rng, n), len = rng() % 4;
                    bool none = rng() % 5 == 0;
                    const Array* src = none ? nullptr : useSelf ? a.get() : other.get();
                    std::vector<Object*> items = none ? std::vector<Object*>{} : useSelf ? m.v : slotsOf(other);
                    a->replaceRange(i, len, src);
                    // A start beyond the end removes nothing and the replacement is appended.
                    uint32_t pos = std::min<uint32_t>(i, static_cast<uint32_t>(n));
                    m.removeRange(pos, len);
                    m.insertAll(pos, items);
                    break;
                }
                case 12: {
                    uint32_t i = index(rng, n), j = index(rng, n);
                    a->swapAt(i, j);
                    if (i < n && j < n) std::swap(m.v[i], m.v[j]);
                    break;
                }
                case 13:
                    a->reverse();
                    std::reverse(m.v.begin(), m.v.end());
                    break;
                case 14: {
                    Object* x = pick(rng);
                    // std::find compares pointers, null included, so removing null takes out the
                    // first null slot.
                    auto it = std::find(m.v.begin(), m.v.end(), x);
                    EXPECT_EQ(a->remove(x), it != m.v.end());
                    if (it != m.v.end()) m.v.erase(it);
                    break;
                }
                case 15: {
                    Object* x = pick(rng);
                    uint32_t i = m.indexOfEqual(x);
                    EXPECT_EQ(a->indexOfEqual(x), i);
                    EXPECT_EQ(a->removeEqual(x), i != Array::notFound());
                    if (i != Array::notFound()) m.v.erase(m.v.begin() + i);
                    break;
                }
                case 16:
                    if (rng() % 6 == 0) {
                        a->removeAll();
                        m.v.clear();
                    } else {
                        const Array* src = rng() % 5 == 0 ? nullptr : useSelf ? a.get() : other.get();
                        std::vector<Object*> items = !src ? std::vector<Object*>{} : useSelf ? m.v : slotsOf(other);
                        a->setTo(src);
                        // Setting an array to itself changes nothing. For other sources the model
                        // clears its slots but keeps the capacity, so growth continues from the
                        // old size.
                        if (src != a.get()) {
                            m.v.clear();
                            for (Object* x : items) m.add(x);
                        }
                    }
                    break;
                default: {  // reading only
                    Object* x = pick(rng);
                    auto it = std::find(m.v.begin(), m.v.end(), x);
                    uint32_t want = it == m.v.end() ? Array::notFound() : static_cast<uint32_t>(it - m.v.begin());
                    EXPECT_EQ(a->indexOf(x), want);
                    EXPECT_EQ(a->contains(x), it != m.v.end());
                    EXPECT_EQ(a->containsEqual(x), m.indexOfEqual(x) != Array::notFound());
                    uint32_t s = index(rng, n), len = rng() % 6;
                    std::vector<Object*> sub;
                    // Subtracting s keeps the length test free of overflow, and a start beyond the
                    // end gives an empty result.
                    for (uint32_t k = s; k < n && k - s < len; ++k) sub.push_back(m.v[k]);
                    EXPECT_EQ(slotsOf(a->subarray(s, len)), sub);
                    std::vector<Object*> rev(m.v.rbegin(), m.v.rend());
                    EXPECT_EQ(slotsOf(a->reversed()), rev);
                    std::vector<Object*> strs;
                    for (Object* e : m.v) if (isString(e)) strs.push_back(e);
                    EXPECT_EQ(slotsOf(a->filtered(Array::Predicate(&isString))), strs);
                    EXPECT_EQ(a->countWhere(Array::Predicate(&isString)), strs.size());
                    auto described = std::count_if(m.v.begin(), m.v.end(), [](Object* e) { return e && !isString(e); });
                    EXPECT_EQ(a->mapped(Array::Mapping(&describeOrDrop))->count(), static_cast<uint32_t>(described));
                    Ref<Object> copy = a->copy();
                    EXPECT_TRUE(a->isEqualToArray(static_cast<Array*>(copy.get())));
                    break;
                }
            }
            // The helper array holds references to pool objects and must go before they are
            // counted below.
            other = nullptr;
            ASSERT_EQ(slotsOf(a), m.v) << "seed " << seed << " step " << step << " op " << op;
            ASSERT_EQ(a->capacity(), m.cap) << "seed " << seed << " step " << step << " op " << op;
            ASSERT_EQ(a->count(), a->length());
            ASSERT_EQ(a->enumLength(), m.v.size());
            // Each live slot owns exactly one count; the pool owns the other.
            for (const Ref<Object>& p : pool) {
                // An object may fill several slots and each must hold its own reference: one
                // sitting in three slots has a count of 4 with the pool's.
                auto held = std::count(m.v.begin(), m.v.end(), p.get());
                ASSERT_EQ(p->retainCount(), 1 + held) << "seed " << seed << " step " << step << " op " << op;
            }
        }
        a = nullptr;
        for (const Ref<Object>& p : pool) EXPECT_EQ(p->retainCount(), 1);
    }
}

// ---- positional edge rows -------------------------------------------------------------

TEST(ArrayEdit, CapacityStepsFollowDoubling) {
    Ref<Array> a = Array::withCapacity(0);
    EXPECT_EQ(a->capacity(), 0u);
    // Records the capacity after each add, so index 7 is the eighth add, which still fits in 8,
    // and index 8 the ninth, which doubles it.
    std::vector<uint32_t> seen;
    for (int i = 0; i < 17; ++i) {
        a->add(nullptr);
        seen.push_back(a->capacity());
    }
    EXPECT_EQ(seen[0], 8u);
    EXPECT_EQ(seen[7], 8u);
    EXPECT_EQ(seen[8], 16u);
    EXPECT_EQ(seen[15], 16u);
    EXPECT_EQ(seen[16], 32u);

    Ref<Array> five = Array::withCapacity(5);
    for (int i = 0; i < 6; ++i) five->add(nullptr);
    // Doubling starts from the given capacity: the sixth element takes 5 to 10, not to 8.
    EXPECT_EQ(five->capacity(), 10u);

    // A lone null is one element, not an empty list, and the array is made with exactly as many
    // slots as arguments.
    EXPECT_EQ(Array::with(nullptr)->capacity(), 1u);
    EXPECT_EQ(Array::with(nullptr, nullptr, nullptr)->capacity(), 3u);
    Ref<Object> x = make<Object>();
    Ref<Array> four = Array::with(x, nullptr, x, nullptr);
    EXPECT_EQ(four->capacity(), 4u);
    // The receiver stays at four elements; only the returned copy has the fifth, with room for
    // just that.
    EXPECT_EQ(four->adding(x)->capacity(), 5u);
    EXPECT_EQ(four->reversed()->capacity(), 4u);
    four->removeAll();
    EXPECT_EQ(four->capacity(), 4u);  // nothing shrinks
    EXPECT_EQ(Array::withArray(nullptr)->count(), 0u);
    EXPECT_EQ(make<Array>()->capacity(), 0u);
}

TEST(ArrayEdit, OutOfRangeEditsNeitherChangeNorRetain) {
    Ref<Object> a = make<Object>(), b = make<Object>(), x = make<Object>();
    Ref<Array> arr = Array::with(a, b);
    // The count is 2, so 3 is the first index insert refuses, while set, removeAt and the others
    // already refuse 2.
    arr->insert(3, x);
    arr->set(2, x);
    arr->replaceAt(0xFFFFFFFFu, x);
    arr->removeAt(2);
    arr->removeRange(2, 1);
    arr->swapAt(0, 2);
    arr->swapAt(1, 1);
    // Only the test's own reference may remain; a refused edit that had retained its argument
    // first would show here.
    EXPECT_EQ(x->retainCount(), 1);
    EXPECT_EQ(slotsOf(arr), (std::vector<Object*>{a.get(), b.get()}));
    arr->insert(2, x);  // at count: appends
    EXPECT_EQ(arr->last().get(), x.get());
    EXPECT_EQ(x->retainCount(), 2);
}

TEST(ArrayEdit, BulkEditsOfTheArrayWithItself) {
    Ref<Object> a = make<Object>(), b = make<Object>(), c = make<Object>();
    struct Row {
        const char* what;
        void (*edit)(Array*);
        std::vector<int> expected;  // indexes into {a, b, c}
    };
    // In replaceRange(0, 1, self) the source a, b is read before a is removed: b stays and a, b go
    // in front, giving a, b, b. Reading it after the removal would give only b, b.
    const Row rows[] = {
        {"addAll(self)", [](Array* s) { s->addAll(s); }, {0, 1, 0, 1}},
        {"insertAll(0, self)", [](Array* s) { s->insertAll(0, s); }, {0, 1, 0, 1}},
        {"insertAll(1, self)", [](Array* s) { s->insertAll(1, s); }, {0, 0, 1, 1}},
        {"insertAll(100, self)", [](Array* s) { s->insertAll(100, s); }, {0, 1, 0, 1}},
        {"replaceRange(0, 1, self)", [](Array* s) { s->replaceRange(0, 1, s); }, {0, 1, 1}},
        {"replaceRange(5, 1, self)", [](Array* s) { s->replaceRange(5, 1, s); }, {0, 1, 0, 1}},
        {"replaceRange(0, 9, null)", [](Array* s) { s->replaceRange(0, 9, nullptr); }, {}},
        {"setTo(self)", [](Array* s) { s->setTo(s); }, {0, 1}},
        {"setTo(null)", [](Array* s) { s->setTo(nullptr); }, {}},
        {"removeRange(1, 100)", [](Array* s) { s->removeRange(1, 100); }, {0}},
        {"removeRange(0, 0)", [](Array* s) { s->removeRange(0, 0); }, {0, 1}},
    };
    Object* objs[] = {a.get(), b.get(), c.get()};
    for (const Row& r : rows) {
        Ref<Array> arr = Array::with(a, b);
        r.edit(arr.get());
        std::vector<Object*> want;
        for (int k : r.expected) want.push_back(objs[k]);
        EXPECT_EQ(slotsOf(arr), want) << r.what;
    }
    Ref<Array> three = Array::with(a, b, c);
    three->insertAll(100, Array::with(c, a));
    EXPECT_EQ(slotsOf(three), (std::vector<Object*>{a.get(), b.get(), c.get(), c.get(), a.get()}));
    // Two slots hold a after the insertion, and the local reference makes three.
    EXPECT_EQ(a->retainCount(), 3);
    three = nullptr;
    EXPECT_EQ(a->retainCount(), 1);
}

TEST(ArrayEdit, ReplacingAnArrayWithOneItHoldsKeepsItAlive) {
    // setTo/replaceRange whose source lives only inside the receiver.
    Ref<Object> x = make<Object>();
    Ref<Array> outer = make<Array>();
    {
        // Once this scope ends, the outer array has the only reference to the inner one. setTo
        // must hold its source before it releases the old slots, or it would copy from a freed
        // array.
        Ref<Array> inner = Array::with(x);
        outer->add(inner);
    }
    outer->setTo(static_cast<Array*>(outer->_readSlot(0)));
    EXPECT_EQ(slotsOf(outer), (std::vector<Object*>{x.get()}));

    Ref<Array> holder = make<Array>();
    holder->add(Array::with(x, x));
    // The range being removed is the source itself, so its elements must be secured before the
    // slot is released.
    holder->replaceRange(0, 1, static_cast<Array*>(holder->_readSlot(0)));
    EXPECT_EQ(slotsOf(holder), (std::vector<Object*>{x.get(), x.get()}));
}

// ---- reading and queries --------------------------------------------------------------

TEST(ArrayRead, SearchesByIdentityAndByEquality) {
    Ref<String> x1 = String::withCString("x"), x2 = String::withCString("x");
    Ref<Object> o = make<Object>();
    Ref<Array> a = Array::with(nullptr, o, x1);
    EXPECT_EQ(a->indexOf(nullptr), 0u);
    // Equality never matches null, though the identity search on the line above finds it at 0.
    EXPECT_EQ(a->indexOfEqual(nullptr), Array::notFound());
    EXPECT_FALSE(a->containsEqual(nullptr));
    EXPECT_EQ(a->indexOf(x2), Array::notFound());
    EXPECT_EQ(a->indexOfEqual(x2), 2u);
    EXPECT_FALSE(a->contains(x2));
    EXPECT_TRUE(a->containsEqual(x2));
    EXPECT_FALSE(a->remove(x2));
    EXPECT_TRUE(a->removeEqual(x2));
    // The failed identity removal changed nothing, so only the equal one shortened the array from
    // 3.
    EXPECT_EQ(a->count(), 2u);

    Ref<Array> b = Array::with(nullptr, x2);
    Ref<Array> c = Array::with(nullptr, x1);
    EXPECT_TRUE(b->isEqualToArray(c));  // nulls pair up, Strings by content
    EXPECT_TRUE(b->isEqualToArray(b));
    EXPECT_FALSE(b->isEqualToArray(nullptr));
    EXPECT_FALSE(b->isEqualToArray(Array::with(nullptr)));
    EXPECT_FALSE(b->isEqualToArray(Array::with(x1, nullptr)));
    // Plain Objects are equal only to themselves, so two fresh ones differ.
    EXPECT_FALSE(Array::with(o)->isEqualToArray(Array::with(make<Object>())));

    EXPECT_EQ(make<Array>()->first().get(), nullptr);
    EXPECT_EQ(make<Array>()->last().get(), nullptr);
    // A null first element reads the same as an empty array, so first() cannot tell them apart;
    // isEmpty() can.
    EXPECT_EQ(b->first().get(), nullptr);
    EXPECT_EQ(b->last().get(), x2.get());
    EXPECT_EQ(b->get(2).get(), nullptr);  // beyond count reads null
    EXPECT_EQ(b->enumAt(1).get(), x2.get());
    EXPECT_TRUE(make<Array>()->isEmpty());
}

// Target for the bound methods, counting its calls so the test can see how many elements were
// visited.
struct Judge : Object {
    int calls = 0;
    bool isObject(Object* o) { ++calls; return o && !jxCast<String>(o); }
    // Wraps null as well and never returns null itself, so mapping with it keeps all slots.
    Ref<Object> wrap(Object* o) { ++calls; return Array::with(o); }
    void touch(Object*) { ++calls; }
};

Ref<Object> dropAll(Object*) { return nullptr; }

TEST(ArrayQuery, BoundMethodsDriveTheQueries) {
    Ref<Judge> j = make<Judge>();
    Ref<Object> o = make<Object>();
    Ref<String> s = String::withCString("s");
    Ref<Array> a = Array::with(s, nullptr, o, o);
    Array::Predicate isObject(j.get(), &Judge::isObject);

    EXPECT_EQ(a->indexWhere(isObject), 2u);
    EXPECT_EQ(a->firstWhere(isObject).get(), o.get());
    EXPECT_EQ(a->countWhere(isObject), 2u);
    EXPECT_TRUE(a->anySatisfy(isObject));
    EXPECT_FALSE(a->allSatisfy(isObject));
    EXPECT_EQ(slotsOf(a->filtered(isObject)), (std::vector<Object*>{o.get(), o.get()}));
    EXPECT_TRUE(Array::with(o)->allSatisfy(isObject));
    // With nothing to contradict it, the predicate holds for an empty array; with an absent
    // predicate the answer further down is false even there.
    EXPECT_TRUE(make<Array>()->allSatisfy(isObject));
    EXPECT_EQ(make<Array>()->indexWhere(isObject), Array::notFound());

    Ref<Array> wrapped = a->mapped(Array::Mapping(j.get(), &Judge::wrap));
    EXPECT_EQ(wrapped->count(), 4u);
    EXPECT_EQ(wrapped->capacity(), 4u);
    Ref<Array> none = a->mapped(Array::Mapping(&dropAll));
    EXPECT_EQ(none->count(), 0u);
    // Dropped results leave their room unused: the mapped array is sized for the source's four
    // elements.
    EXPECT_EQ(none->capacity(), 4u);

    j->calls = 0;
    a->forEach(Array::Action(j.get(), &Judge::touch));
    // Null slots are visited too, so the four elements give four calls.
    EXPECT_EQ(j->calls, 4);

    // Once the target is gone the bound method counts as absent.
    Array::Action touch(j.get(), &Judge::touch);
    Array::Mapping wrap(j.get(), &Judge::wrap);
    // The bound methods do not keep their target alive, so this releases it; what follows relies
    // on them noticing.
    j = nullptr;
    a->forEach(touch);
    EXPECT_EQ(a->indexWhere(isObject), Array::notFound());
    EXPECT_EQ(a->firstWhere(isObject).get(), nullptr);
    EXPECT_EQ(a->countWhere(isObject), 0u);
    EXPECT_FALSE(a->anySatisfy(isObject));
    EXPECT_FALSE(a->allSatisfy(isObject));
    EXPECT_FALSE(make<Array>()->allSatisfy(isObject));
    EXPECT_EQ(a->filtered(isObject)->count(), 0u);
    Ref<Array> deadMap = a->mapped(wrap);
    EXPECT_EQ(deadMap->count(), 0u);
    EXPECT_EQ(deadMap->capacity(), 4u);
}

// ---- ownership, description, protocols --------------------------------------------------

struct Counted : Object {
    static inline int live = 0;
    Counted() { ++live; }
    // Counts down when the object is torn down after its last reference goes, which is the moment
    // the tests want to observe.
    void dealloc() override { --live; }
};

TEST(ArrayOwnership, ElementsAreReleasedOnRemovalAndTeardown) {
    Counted::live = 0;
    // Weak references watch the elements without keeping them alive, and read as null once they
    // are gone.
    Weak<Object> kept, removed;
    {
        Ref<Array> a = make<Array>();
        {
            Ref<Counted> c1 = make<Counted>(), c2 = make<Counted>();
            kept = c1.get();
            removed = c2.get();
            a->add(c1);
            a->insert(0, c2);
            a->add(c2);
        }
        EXPECT_EQ(Counted::live, 2);
        // The slots were c2, c1, c2. Removing the first leaves c2 alive through the last one, and
        // only the removal after that ends it.
        a->removeAt(0);
        EXPECT_TRUE(removed);
        a->removeLast();
        EXPECT_FALSE(removed);  // its last slot went away
        EXPECT_TRUE(kept);
        // The copy holds its own references, so the remaining element survives the original array.
        Ref<Array> copy = a->sorted();  // a plain Object head: copied, unsorted
        a = nullptr;
        EXPECT_TRUE(kept);
    }
    EXPECT_FALSE(kept);
    EXPECT_EQ(Counted::live, 0);
}

TEST(ArrayOwnership, AReleasedElementSeesTheArrayWithoutIt) {
    // The element's teardown looks into the array it is leaving.
    struct Peeker : Object {
        // Weak, because the array owns this element; a strong reference back would make a cycle
        // that keeps both alive.
        Weak<Array> home;
        uint32_t seenCount = 99;
        uint32_t* out = nullptr;
        void dealloc() override { if (Array* h = home.get()) *out = h->count(); }
    };
    // Starts at 99, a value the array cannot give here, so a teardown that did not run would also
    // fail the test.
    uint32_t seen = 99;
    Ref<Array> a = Array::with(make<Object>());
    {
        Ref<Peeker> p = make<Peeker>();
        p->home = a.get();
        p->out = &seen;
        a->add(p);
    }
    a->removeAt(1);
    // Of two elements the released one is already out of the count when its teardown runs. The
    // array must update its slots before letting go of the element.
    EXPECT_EQ(seen, 1u);
}

TEST(ArrayClass, DescriptionCreationAndProtocols) {
    EXPECT_STREQ(jxCStr(Array::withCapacity(0)->description()), "<Array>(0, 0)");
    Ref<Array> a = Array::with(nullptr, nullptr, nullptr);
    EXPECT_STREQ(jxCStr(a->description()), "<Array>(3, 3)");
    Ref<Object> made = Object::newInstanceOfClass(String::withCString("Array"));
    ASSERT_TRUE(made);
    EXPECT_STREQ(jxCStr(made->className()), "Array");
    EXPECT_TRUE(_wqc_obj_conforms(a, Protocol::Copying));
    EXPECT_TRUE(_wqc_obj_conforms(a, Protocol::Enumerable));
    EXPECT_TRUE(_wqc_obj_conforms(a, Protocol::Hashable));
    EXPECT_EQ(jxCompare(a, a), 0);  // no compare: a zero answer
    Ref<Object> c = jxCopy(a);
    ASSERT_TRUE(jxCast<Array>(c.get()));
    EXPECT_TRUE(a->isEqualToArray(jxCast<Array>(c.get())));
    // equals() on arrays means the same object, so a copy with identical contents is not equal;
    // comparing contents takes isEqualToArray.
    EXPECT_FALSE(a->equals(c));  // identity, as Object
}

}  // namespace
