/*
 * Checks the base object layer: reference counts and teardown, weak references, bound callbacks,
 * blocks, protocol checks and creation by class name. A small probe class records what it sees
 * while it is being torn down and serves as the target for the bound methods. The callback tests
 * rest on the lifetime rules checked first: a binding holds its target weakly, so calls after the
 * target's end do nothing and return zero.
 */
#include <gtest/gtest.h>

#include "foundation/Callback.h"
#include "foundation/String.h"

namespace {

// Records what its teardown saw, to check the order of teardown steps.
struct Probe : Object {
    // Static because it is read after the object that wrote it is gone.
    static inline bool weakWasNullInDealloc = false;
    // Shared by all probes, including those that die in other tests, so a test has to reset it
    // before counting.
    static inline int deallocs = 0;
    // Points to a weak reference outside the probe, which must outlive it. Null means there is
    // nothing to watch, and the result is then recorded as false.
    Weak<Object>* watch = nullptr;
    int calls = 0;
    int ping(int x) { ++calls; return x * 2; }
    int pingConst(int x) const { return x + 1; }
    void dealloc() override {
        ++deallocs;
        weakWasNullInDealloc = watch && watch->get() == nullptr;
        // Re-entrant retain/release during teardown must not start a second one.
        retain();
        release();
        // The Ref takes a count and gives it back at the end of the block, so the count falls
        // again while teardown is running. A second dealloc would show as 2 in the counter.
        Ref<Object> again(this);
    }
};

int triple(int x) { return x * 3; }

TEST(ObjectLifetime, WeakSlotIsNullBeforeDeallocRuns) {
    Probe::deallocs = 0;
    Weak<Object> w;
    // A new object starts with one count that belongs to its creator, so the single release below
    // ends it.
    auto* p = new Probe;
    w = p;
    p->watch = &w;
    EXPECT_EQ(w.get(), p);
    p->release();
    EXPECT_TRUE(Probe::weakWasNullInDealloc);
    EXPECT_EQ(Probe::deallocs, 1);
    EXPECT_EQ(w.get(), nullptr);
}

TEST(ObjectLifetime, PermanentObjectSurvivesAnyRetainRelease) {
    static Probe* p = new Probe;  // permanent: lives for the whole run
    p->makePermanent();
    // The releases come first on purpose: an ordinary object with a count of 1 would be gone after
    // the first of them.
    for (int i = 0; i < 1000; ++i) p->release();
    for (int i = 0; i < 1000; ++i) p->retain();
    // A permanent object reports 0, so a count of 0 does not mean that the object is dead.
    EXPECT_EQ(p->retainCount(), 0);
    EXPECT_EQ(p->ping(1), 2);
}

TEST(ObjectLifetime, SmallValuesAreNeverRetained) {
    // Marker values of hash-table slots are no addresses: retaining one would
    // write through it (and crash, or show as a sanitizer report).
    for (uintptr_t v : {uintptr_t(0), uintptr_t(1), uintptr_t(2), uintptr_t(65535)}) {
        // Made from a bare number and not read here; the helpers have to decide by the address
        // value alone.
        const Object* marker = reinterpret_cast<const Object*>(v);
        EXPECT_FALSE(jxIsObjectAddress(marker)) << v;
        jxRetain(marker);
        jxRelease(marker);
    }
    // A real object is counted by the same helpers.
    Ref<Object> o = make<Object>();
    EXPECT_TRUE(jxIsObjectAddress(o.get()));
    jxRetain(o.get());
    EXPECT_EQ(o->retainCount(), 2);
    jxRelease(o.get());
    EXPECT_EQ(o->retainCount(), 1);
}

TEST(BoundMethod, DeadTargetDoesNothingAndYieldsZero) {
    Ref<Probe> p = make<Probe>();
    Bound<int(int)> b(p.get(), &Probe::ping);
    // 4 doubled gives 8. After the target is gone the same call gives 0, which a caller cannot
    // tell from a real result of 0 unless it tests the binding first.
    EXPECT_EQ(b(4), 8);
    EXPECT_EQ(p->calls, 1);
    p = nullptr;
    EXPECT_FALSE(b);
    EXPECT_EQ(b(4), 0);
}

TEST(BoundMethod, StoredMethodDoesNotKeepTargetAlive) {
    Weak<Probe> w;
    Bound<int(int)> b;
    {
        Ref<Probe> p = make<Probe>();
        w = p.get();
        b = Bound<int(int)>(p.get(), &Probe::ping);
        // Binding added no count, so the end of this block destroys the probe.
        EXPECT_EQ(p->retainCount(), 1);
    }
    EXPECT_EQ(w.get(), nullptr);
    EXPECT_EQ(b(1), 0);
}

TEST(BoundMethod, PlainFunctionKeepsWorking) {
    // A plain function has no target whose end could disable it, so the binding and its copies
    // stay callable.
    Bound<int(int)> b(&triple);
    Bound<int(int)> copy = b;
    EXPECT_TRUE(b.isPlain());
    EXPECT_EQ(copy(5), 15);
    EXPECT_EQ(b, copy);
}

TEST(BoundMethod, EqualityByTargetAndFunction) {
    Ref<Probe> a = make<Probe>(), c = make<Probe>();
    Bound<int(int)> x(a.get(), &Probe::ping), y(a.get(), &Probe::ping), z(c.get(), &Probe::ping);
    // The cast to a const pointer goes with the const method. The target is the same as for x, so
    // the inequality below comes from the function alone.
    Bound<int(int)> w(static_cast<const Probe*>(a.get()), &Probe::pingConst);
    EXPECT_EQ(x, y);
    EXPECT_NE(x, z);
    EXPECT_NE(x, w);
    EXPECT_EQ(w(1), 2);
}

TEST(Block, InvokesBodyAndHasNoClassName) {
    int hits = 0;
    // The body captures hits by reference, so the block must not be invoked after this scope ends.
    Ref<Block<void()>> blk = makeBlock<void()>([&] { ++hits; });
    blk->invoke();
    blk->invoke();
    EXPECT_EQ(hits, 2);
    EXPECT_EQ(blk->className().get(), nullptr);
    EXPECT_TRUE(_wqc_obj_conforms(blk, Protocol::Hashable));
    // A block made without a body is still callable and returns the zero value of its result type.
    Block<int(int)> base;
    EXPECT_EQ(base.invoke(3), 0);
}

// A callback slot (a Bound) takes a block through its invoke method; like any
// bound target the block is held weakly, so the caller keeps it.
TEST(Block, ServesAsABoundCallbackWhileKept) {
    int sum = 0;
    Ref<Block<void(int)>> blk = makeBlock<void(int)>([&](int v) { sum += v; });
    Bound<void(int)> b(blk.get(), &Block<void(int)>::invoke);
    // 3 and 4 add up to 7. The later call with 5 must leave the sum there, since the block has
    // been released by then.
    b(3);
    b(4);
    EXPECT_EQ(sum, 7);
    EXPECT_EQ(blk->retainCount(), 1);
    blk = nullptr;
    b(5);
    EXPECT_EQ(sum, 7);
}

TEST(Object, IdentityEqualityAndStableHash) {
    Ref<Object> o = make<Object>();
    EXPECT_TRUE(o->equals(o));
    EXPECT_FALSE(o->equals(nullptr));
    // The hash is the identity's: another object of the same content hashes
    // apart, and the value does not change while the object lives.
    Ref<Object> other = make<Object>();
    const uint32_t h = o->hash();
    EXPECT_NE(h, other->hash());
    other = nullptr;
    // The end of another object must not change this one's hash, since a hash table may have filed
    // the object under it.
    EXPECT_EQ(o->hash(), h);
    EXPECT_STREQ(o->description()->cString(), "<Object>");
}

TEST(Object, CompareThroughProtocolIsZeroWithoutCompare) {
    Ref<Object> o = make<Object>();
    Ref<String> s = String::withCString("a");
    // The 0 says nothing about order here, as the plain object offers no compare. Code that needs
    // to know must ask jxProvides.
    EXPECT_EQ(jxCompare(o, s), 0);
    EXPECT_EQ(jxCompare(nullptr, s), 0);
    EXPECT_FALSE(jxProvides(o, Protocol::Comparable, JX_OP_COMPARE));
    EXPECT_TRUE(jxProvides(s, Protocol::Comparable, JX_OP_COMPARE));
}

TEST(Object, Conformance) {
    Ref<String> s = String::withCString("x");
    Ref<Object> o = make<Object>();
    EXPECT_TRUE(_wqc_obj_conforms(s, Protocol::Copying));
    EXPECT_FALSE(_wqc_obj_conforms(o, Protocol::Copying));
    EXPECT_TRUE(_wqc_obj_conforms(o, Protocol::Codable));
    EXPECT_FALSE(_wqc_obj_conforms(nullptr, Protocol::Codable));
    Ref<Object> c = jxCopy(s);
    EXPECT_TRUE(c->equals(s));
    // A copy has to be a distinct object with equal content.
    EXPECT_NE(c.get(), s.get());
    // Copying an object that does not conform to Copying gives null, so the result needs a check
    // before use.
    EXPECT_EQ(jxCopy(o).get(), nullptr);
}

// The class name is read only for rows in which an object was made, so the failing rows can leave
// it null.
struct NameCase { const char* name; bool made; const char* className; };

TEST(Object, CreationByName) {
    // Names must match in full and in case: "string" and the shortened "Strin" make nothing, and
    // neither does an empty name.
    const NameCase cases[] = {
        {"String", true, "String"}, {"Object", true, "Object"},
        {"", false, nullptr},       {"string", false, nullptr}, {"Strin", false, nullptr},
    };
    for (const auto& c : cases) {
        Ref<String> n = String::withCString(c.name);
        Ref<Object> o = Object::newInstanceOfClass(n);
        EXPECT_EQ(bool(o), c.made) << c.name;
        if (o) {
            EXPECT_STREQ(o->className()->cString(), c.className);
        }
    }
    EXPECT_EQ(Object::newInstanceOfClass(nullptr).get(), nullptr);
    Ref<String> n = String::withCString("String");
    // This call returns a raw object, and adopt puts it under a Ref that releases it at the end of
    // the test.
    Ref<Object> raw = Ref<Object>::adopt(_wqc_class_new(n));
    auto* s = jxCast<String>(raw.get());
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isEmpty());
}

}  // namespace
