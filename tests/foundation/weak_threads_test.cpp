// Weak references turned strong while another thread drops the last strong
// reference: a call either runs on a live, retained object or does nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "foundation/Callback.h"
#include "foundation/Notification.h"

namespace {

constexpr uint32_t kAlive = 0xA11CE5u;
constexpr int kRounds = 10000;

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

// A thread that releases whatever reference it is handed, as soon as it can.
class Dropper {
public:
    Dropper() : thread_([this] { run(); }) {}
    ~Dropper() {
        stop_.store(true);
        thread_.join();
    }
    // Hands over the caller's reference.
    void drop(Ref<Target> t) { slot_.store(t.detach(), std::memory_order_release); }
    bool idle() const { return slot_.load(std::memory_order_acquire) == nullptr; }

private:
    void run() {
        while (!stop_.load(std::memory_order_relaxed)) {
            if (Target* t = slot_.load(std::memory_order_acquire)) {
                t->release();
                slot_.store(nullptr, std::memory_order_release);
            } else {
                std::this_thread::yield();
            }
        }
    }
    std::atomic<Target*> slot_{nullptr};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Whether the dropper still holds its reference. Where both threads share
// one core the dropper runs only once the caller lets go of it: after a
// burst of calls that found it still held, each further look yields, so a
// round takes microseconds there too instead of a whole time slice.
bool stillHeld(const Dropper& dropper) {
    static thread_local int looks = 0;
    if (dropper.idle()) {
        looks = 0;
        return false;
    }
    if (++looks > 256) std::this_thread::yield();
    return true;
}

TEST(WeakPromotion, BoundCallRacingTheLastReleaseNeverReachesADeadTarget) {
    Target::faults = 0;
    Dropper dropper;
    for (int i = 0; i < kRounds; ++i) {
        Ref<Target> t = make<Target>();
        Bound<void()> cb(t.get(), &Target::hit);
        dropper.drop(std::move(t));
        // Keep calling until the other thread has let go: every call races
        // the release at a different point.
        do cb(); while (stillHeld(dropper));
        cb();
        EXPECT_FALSE(cb.isLive());
    }
    EXPECT_EQ(Target::faults.load(), 0);
}

TEST(WeakPromotion, NotificationPostRacingAnObserverReleasedElsewhere) {
    Target::faults = 0;
    Ref<String> name = String::withCString("tick");
    Dropper dropper;
    for (int i = 0; i < kRounds / 4; ++i) {
        Ref<NotificationCenter> nc = make<NotificationCenter>();
        Ref<Target> t = make<Target>();
        nc->addObserver(t, NotificationCenter::Callback(t.get(), &Target::onNote), name, nullptr);
        dropper.drop(std::move(t));
        do nc->post(name, nullptr, nullptr); while (stillHeld(dropper));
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
