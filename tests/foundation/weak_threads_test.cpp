// Weak references turned strong while another thread drops the last strong
// reference: a call either runs on a live, retained object or does nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "foundation/Callback.h"
#include "foundation/Notification.h"

namespace {

constexpr uint32_t kAlive = 0xA11CE5u;
constexpr int kRounds = 10000;  // targets released in all
constexpr int kBatch = 100;     // released by one thread

// Records calls made while the object was whole; a call reaching it after
// dealloc (or after free: ASan) is counted as a fault.
struct Target : Object {
    std::atomic<uint32_t> magic{kAlive};
    static std::atomic<int> faults;
    static std::atomic<int> calls;
    void hit() {
        if (magic.load(std::memory_order_relaxed) != kAlive) faults.fetch_add(1);
        calls.fetch_add(1, std::memory_order_relaxed);
    }
    void onNote(Notification*) { hit(); }

protected:
    void dealloc() override {
        magic.store(0, std::memory_order_relaxed);
        Object::dealloc();
    }
};
std::atomic<int> Target::faults{0};
std::atomic<int> Target::calls{0};

// Drops the last strong reference of each target in turn, on a thread of its
// own, while the caller runs `call(k)` again and again for the target being
// released at that moment (k: how many are gone so far), so that every call
// races a release at a different point. One hand-over a batch: a thread that
// waited for the other every round would wait a whole time slice of whatever
// else shares its core, each round.
template <class Call>
void releaseWhileCalling(std::vector<Ref<Target>>& targets, Call call) {
    std::vector<Target*> raw;
    for (Ref<Target>& t : targets) raw.push_back(t.detach());
    targets.clear();
    std::atomic<int> released{0};
    std::thread dropper([&] {
        for (size_t i = 0; i < raw.size(); ++i) {
            raw[i]->release();
            released.store(int(i) + 1, std::memory_order_release);
        }
    });
    for (int k; (k = released.load(std::memory_order_acquire)) < int(raw.size());) call(k);
    dropper.join();
}

TEST(WeakPromotion, BoundCallRacingTheLastReleaseNeverReachesADeadTarget) {
    Target::faults = 0;
    Target::calls = 0;
    for (int round = 0; round < kRounds / kBatch; ++round) {
        std::vector<Ref<Target>> targets;
        std::vector<Bound<void()>> cbs;
        for (int i = 0; i < kBatch; ++i) {
            targets.push_back(make<Target>());
            cbs.emplace_back(targets.back().get(), &Target::hit);
        }
        releaseWhileCalling(targets, [&](int k) { cbs[k](); });
        for (Bound<void()>& cb : cbs) {
            cb();
            EXPECT_FALSE(cb.isLive());
        }
    }
    EXPECT_EQ(Target::faults.load(), 0);
}

TEST(WeakPromotion, NotificationPostRacingAnObserverReleasedElsewhere) {
    Target::faults = 0;
    Target::calls = 0;
    Ref<String> name = String::withCString("tick");
    for (int round = 0; round < kRounds / 4 / kBatch; ++round) {
        Ref<NotificationCenter> nc = make<NotificationCenter>();
        std::vector<Ref<Target>> targets;
        for (int i = 0; i < kBatch; ++i) {
            targets.push_back(make<Target>());
            Target* t = targets.back().get();
            nc->addObserver(targets.back(), NotificationCenter::Callback(t, &Target::onNote), name, nullptr);
        }
        releaseWhileCalling(targets, [&](int) { nc->post(name, nullptr, nullptr); });
        // Every observer is gone: a post reaches none.
        const int before = Target::calls.load();
        nc->post(name, nullptr, nullptr);
        EXPECT_EQ(Target::calls.load(), before);
    }
    EXPECT_EQ(Target::faults.load(), 0);
}

TEST(WeakPromotion, StrongReferenceFromAWeakOne) {
    struct Row {
        const char* what;
        bool permanent;
        bool dropFirst;
        bool expectObject;
    } rows[] = {
        {"live object", false, false, true},
        {"dead object", false, true, false},
        {"permanent object", true, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        static Target permanentTarget;  // never freed, as a permanent object must not be
        Target* raw = r.permanent ? &permanentTarget : new Target;
        Ref<Target> t = r.permanent ? Ref<Target>() : Ref<Target>::adopt(raw);
        if (r.permanent) raw->makePermanent();
        Weak<Target> w(raw);
        if (r.dropFirst) t = nullptr;
        Ref<Target> s = w.strong();
        EXPECT_EQ(s.get() != nullptr, r.expectObject);
        if (r.permanent) {
            EXPECT_EQ(raw->retainCount(), 0);
        } else if (s) {
            EXPECT_EQ(s->retainCount(), 2);
        }
    }
}

}  // namespace
