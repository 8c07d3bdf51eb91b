/*
 * Drives a notification centre through registration, posting and removal, and checks which
 * observers were called and in what order. Test observers append their tags to a shared log, so
 * one comparison with a list of strings checks both the set of calls and their sequence. An
 * observer can also carry an extra action that runs inside its callback, which is how the tests
 * change the list, post again or drop objects in the middle of a post. The last test replays
 * random operations against a plain vector that models the expected registrations.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "foundation/Map.h"
#include "foundation/Notification.h"
#include "foundation/Number.h"
#include "support/TestText.h"

namespace {


using Log = std::vector<std::string>;

// An observer that records "tag" (or "tag:name") and may run an extra action.
struct Obs : Object {
    // Borrowed, not owned. It has to be set before the first post, because on() writes through it
    // without a check.
    Log* log = nullptr;
    std::string tag;
    std::function<void(Notification*)> also;
    // A strong reference, so the notification and what it holds can still be read after the post
    // has returned.
    Ref<Notification> last;
    // The order matters: the tag is logged before the extra action runs, so an action that looks
    // at the log already sees its own call, and entries from a nested post come after it.
    void on(Notification* n) {
        log->push_back(tag);
        last = n;
        if (also) also(n);
    }
    // The callback carries its own target, apart from the observer given to addObserver. The two
    // are normally the same object, but a test may pair one observer with the callback of another.
    NotificationCenter::Callback cb() { return NotificationCenter::Callback(this, &Obs::on); }
};

// Hands back the one strong reference to the new observer. Setting that reference to null
// therefore ends the object, which the lifetime tests rely on. The log must outlive every post
// that can reach the observer.
Ref<Obs> observer(Log& log, const char* tag) {
    Ref<Obs> o = make<Obs>();
    o->log = &log;
    o->tag = tag;
    return o;
}

// GoogleTest builds a new fixture for each test, so each one starts with an empty centre and an
// empty log.
struct CenterTest : ::testing::Test {
    Ref<NotificationCenter> nc = make<NotificationCenter>();
    Log log;
    // Leaving out the name or the sender passes null, which registers for every name or every
    // sender. The string made by S lives until the statement ends, so the pointer from get() is
    // valid for the whole call.
    void add(Obs* o, const char* name = nullptr, Object* sender = nullptr) {
        nc->addObserver(o, o->cb(), name ? S(name).get() : nullptr, sender);
    }
};

TEST_F(CenterTest, DeliveredInRegistrationOrderWithThePostedValues) {
    auto a = observer(log, "a"), b = observer(log, "b"), c = observer(log, "c");
    // Registered in another order than created, so the expected "b", "a" can only come from the
    // order of registration.
    add(b, "A");
    add(a, "A");
    add(c, "B");
    Ref<Object> sender = make<Object>();
    Ref<Map> info = make<Map>();
    info->set(S("width"), Number::withI32(640));
    info->set(S("height"), Number::withI32(480));
    nc->post(S("A"), sender, info);
    EXPECT_EQ(log, (Log{"b", "a"}));
    ASSERT_TRUE(a->last);
    EXPECT_STREQ(a->last->name->cString(), "A");
    EXPECT_EQ(a->last->object.get(), sender.get());
    Ref<Object> w = a->last->userInfo->get(S("width"));
    EXPECT_EQ(jxCast<Number>(w.get())->asI32(), 640);
    nc->post(S("B"), nullptr);
    EXPECT_EQ(log, (Log{"b", "a", "c"}));
    // The post of "B" gave no info map, so the field is null and must be checked before use by
    // callbacks that read it.
    EXPECT_EQ(c->last->userInfo.get(), nullptr);
}

TEST_F(CenterTest, NameMatchingTable) {
    auto any = observer(log, "any"), named = observer(log, "named");
    add(any);
    add(named, "A");
    struct Row { const char* post; Log want; };
    const Row rows[] = {
        {"A", {"any", "named"}},
        {"B", {"any"}},
        {nullptr, {"any"}},  // a named registration gets no post without a name
    };
    // The log is cleared for each row, so a row sees just its own post. For "B" the named
    // registration is passed over and the log holds "any" alone.
    for (const auto& r : rows) {
        log.clear();
        nc->post(r.post ? S(r.post).get() : nullptr, nullptr);
        EXPECT_EQ(log, r.want) << (r.post ? r.post : "(null)");
    }
    log.clear();
    // Two calls but one expected entry: posting null delivers nothing, while the empty
    // notification has a null name and so reaches just the registration made without one.
    nc->postNotification(nullptr);
    nc->postNotification(make<Notification>());  // made the ordinary way: all fields null
    EXPECT_EQ(log, Log{"any"});
}

// The two strings have the same text, so a centre that compared senders with equals would deliver
// the first post and fail the empty-log check.
TEST_F(CenterTest, SenderIsMatchedByIdentityAndHeldWeakly) {
    auto o = observer(log, "o");
    Ref<String> s = S("x");
    Ref<String> t = S("x");  // equal to s by value, another object
    add(o, "A", s);
    nc->post(S("A"), t);
    EXPECT_TRUE(log.empty());
    nc->post(S("A"), s);
    EXPECT_EQ(log, Log{"o"});
    s = nullptr;  // the registration does not keep the sender alive
    // Neither a post without a sender nor one from the equal string t may get through. A
    // registration made for one sender must not turn into one for any sender once the test lets go
    // of s.
    nc->post(S("A"), nullptr);
    nc->post(S("A"), t);
    EXPECT_EQ(log, Log{"o"});
}

TEST_F(CenterTest, GoneObserversAndTargetsAreSkippedThenPruned) {
    auto keep = observer(log, "keep"), gone = observer(log, "gone");
    add(gone, "A");
    add(keep, "A");
    // A live observer whose callback names another object that goes away.
    auto target = observer(log, "target");
    // The observer here is keep but the method belongs to target, so this registration depends on
    // two lifetimes. Once target is gone it must be skipped although keep still lives.
    nc->addObserver(keep, target->cb(), S("A"), nullptr);
    EXPECT_EQ(nc->observerCount(), 3u);
    // The weak reference lets the test see the object's end without prolonging its life.
    Weak<Obs> watch(gone.get());
    gone = nullptr;
    target = nullptr;
    EXPECT_EQ(watch.get(), nullptr);  // the centre kept nothing alive
    nc->post(S("A"), nullptr);
    // One entry, from keep's own registration. The one of gone and the one calling into target are
    // both passed over.
    EXPECT_EQ(log, Log{"keep"});
    // Read before observerCount so that the 3 reflects the post alone: two dead registrations and
    // one live one are still in the list, while observerCount reports just the live one.
    EXPECT_EQ(nc->_registrationCount(), 3u);  // posting removes nothing
    EXPECT_EQ(nc->observerCount(), 1u);
}

TEST_F(CenterTest, PlainFunctionRegistrationWithoutObserverStays) {
    static int calls = 0;
    // A lambda without captures can become a plain function pointer but cannot reach locals, hence
    // the static counter. It is set back here because a static keeps its value if the test is run
    // again in the same process.
    calls = 0;
    nc->addObserver(nullptr, NotificationCenter::Callback(+[](Notification*) { ++calls; }), nullptr, nullptr);
    nc->post(S("A"), nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(nc->observerCount(), 1u);
    // Null is matched as the observer of this registration, so a function registered without an
    // observer can still be removed.
    nc->removeObserver(nullptr);
    EXPECT_EQ(nc->observerCount(), 0u);
}

// In a removal a null name or sender in the request matches everything, but a null in the
// registration does not match a given value. Removing "B" with s2 thus leaves the "B" registration
// that has no sender, and all 6 remain.
TEST_F(CenterTest, RemoveObserverFormsTable) {
    Ref<Object> s1 = make<Object>(), s2 = make<Object>();
    auto o = observer(log, "o"), other = observer(log, "other");
    struct Row {
        const char* name;
        Object* sender;
        uint32_t left;  // of o's five registrations below, plus other's one
    };
    const Row rows[] = {
        {"A", nullptr, 4},   // removes A/any and A/s1, keeps unnamed and B
        {nullptr, s1, 4},    // removes A/s1 and unnamed/s1, keeps those without sender
        {"A", s1, 5},        // removes A/s1 only
        {"B", s2, 6},        // matches nothing
        {nullptr, nullptr, 1},  // every registration of o
    };
    for (const auto& r : rows) {
        // Each row needs a fresh centre with the same six registrations, or the removals of
        // earlier rows would add up. For "A" without a sender, 6 less the two "A" registrations of
        // o gives 4.
        nc = make<NotificationCenter>();
        add(o, "A");
        add(o, "A", s1);
        add(o);
        add(o, nullptr, s1);
        add(o, "B");
        add(other, "A");
        nc->removeObserver(o, r.name ? S(r.name).get() : nullptr, r.sender);
        EXPECT_EQ(nc->observerCount(), r.left) << (r.name ? r.name : "(null)");
    }
    // The centre left by the last row holds nothing of o any more, so this removal finds no match
    // and must leave other in place.
    nc->removeObserver(o);
    log.clear();
    nc->post(S("A"), s1);
    EXPECT_EQ(log, Log{"other"});
}

TEST_F(CenterTest, ObserverAddedDuringAPostWaitsForTheNextPost) {
    auto a = observer(log, "a");
    auto late = observer(log, "late");
    a->also = [&](Notification*) {
        // The size is 1 only during the first call, since on() logs before it runs this action. In
        // the second post it is 2, so late is registered once and not again.
        if (log.size() == 1) add(late, "A");
    };
    add(a, "A");
    nc->post(S("A"), nullptr);
    EXPECT_EQ(log, Log{"a"});
    nc->post(S("A"), nullptr);
    EXPECT_EQ(log, (Log{"a", "a", "late"}));
}

// Removing a registration during a post shifts the live list; the walk must
// still reach every registration that was there and was not removed.
TEST_F(CenterTest, RemovingAnEarlierObserverDuringAPostSkipsNobody) {
    auto first = observer(log, "first"), remover = observer(log, "remover"), next = observer(log, "next");
    // When remover runs, first sits at index 0 and next at index 2. The removal moves next down to
    // index 1, so a walk that simply went on to index 2 would miss it.
    remover->also = [&](Notification*) { nc->removeObserver(first); };
    add(first, "A");
    add(remover, "A");
    add(next, "A");
    nc->post(S("A"), nullptr);
    EXPECT_EQ(log, (Log{"first", "remover", "next"}));
    log.clear();
    nc->post(S("A"), nullptr);
    // The second post shows that the removal lasted and was not just a skip within the first walk.
    EXPECT_EQ(log, (Log{"remover", "next"}));
}

TEST_F(CenterTest, RemovingItselfOrALaterObserverDuringAPost) {
    auto self = observer(log, "self"), next = observer(log, "next"), later = observer(log, "later"),
         last = observer(log, "last");
    self->also = [&](Notification*) {
        // The registration being delivered is removed while its own callback is still running, so
        // the walk must not depend on that entry after the call returns.
        nc->removeObserver(self);
        nc->removeObserver(later);  // not yet reached: it must not be called
    };
    add(self, "A");
    add(next, "A");
    add(later, "A");
    add(last, "A");
    nc->post(S("A"), nullptr);
    EXPECT_EQ(log, (Log{"self", "next", "last"}));
}

TEST_F(CenterTest, ObserverReleasedByAnEarlierCallbackIsSkipped) {
    auto killer = observer(log, "killer");
    Ref<Obs> victim = observer(log, "victim");
    auto after = observer(log, "after");
    // Drops the only strong reference to victim during the post. A walk that held all observers
    // strongly from its start would still call it, so liveness has to be checked just before each
    // call.
    killer->also = [&](Notification*) { victim = nullptr; };
    add(killer, "A");
    add(victim, "A");
    add(after, "A");
    nc->post(S("A"), nullptr);
    EXPECT_EQ(log, (Log{"killer", "after"}));
}

TEST_F(CenterTest, NestedPostsAndDroppingTheCentreDuringAPost) {
    auto outer = observer(log, "outer"), inner = observer(log, "inner");
    outer->also = [&](Notification* n) {
        // The name check ends the recursion. Since outer is registered for every name, it receives
        // the nested "B" too, and without the check would post "B" again without end.
        if (n->name->equalsCString("A")) nc->post(S("B"), nullptr);
    };
    add(outer);
    add(inner, "B");
    nc->post(S("A"), nullptr);
    // The nested post is finished before the outer one goes on: outer gets "A", posts "B", then
    // outer and inner log that "B". The outer walk then passes inner over.
    EXPECT_EQ(log, (Log{"outer", "outer", "inner"}));  // inner takes only B

    log.clear();
    auto dropper = observer(log, "dropper");
    dropper->also = [&](Notification*) { nc = nullptr; };  // the last outside reference
    // With a new centre, outer's registration for every name is out of play and the log shows just
    // dropper and inner.
    nc = make<NotificationCenter>();
    add(dropper, "C");
    add(inner, "C");
    // A raw pointer takes no reference, so once dropper clears nc the test holds none. The post
    // must still reach inner, which means the centre has to last until its own walk is over. The
    // pointer must not be used after that.
    NotificationCenter* raw = nc.get();
    raw->post(S("C"), nullptr);
    EXPECT_EQ(log, (Log{"dropper", "inner"}));
}

TEST(NotificationShared, OneCentreForTheProcess) {
    Ref<NotificationCenter> a = NotificationCenter::shared();
    Ref<NotificationCenter> b = NotificationCenter::shared();
    EXPECT_EQ(a.get(), b.get());
    Log log;
    auto o = observer(log, "o");
    // Registered through one reference and posted through the other, so delivery proves shared
    // state as well as equal pointers.
    a->addObserver(o, o->cb(), S("JXWindowDidResize"), nullptr);
    b->post(S("JXWindowDidResize"), nullptr);
    EXPECT_EQ(log, Log{"o"});
    // The shared centre outlives this test, so the registration is taken out to leave nothing
    // behind for other tests in the process.
    a->removeObserver(o);
}

TEST(NotificationRecords, MakeAndDescriptions) {
    Ref<String> name = S("n");
    Ref<Object> obj = make<Object>();
    Ref<Notification> n = Notification::make(name, obj, nullptr);
    EXPECT_EQ(n->name.get(), name.get());
    EXPECT_EQ(n->object.get(), obj.get());
    // One count for obj here and one for the notification's field.
    EXPECT_EQ(obj->retainCount(), 2);  // held strongly
    Ref<NotificationObserver> r = make<NotificationObserver>();
    EXPECT_STREQ(r->description()->cString(), "<_NotificationObserver>(1)");
    r->anySender = false;
    EXPECT_STREQ(r->description()->cString(), "<_NotificationObserver>(0)");
    // Creation by class name must give a working centre, so the cast and the count of zero are
    // checked too. The pointer c is borrowed and valid while byName holds the object.
    Ref<Object> byName = Object::newInstanceOfClass(S("NotificationCenter"));
    NotificationCenter* c = jxCast<NotificationCenter>(byName.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->observerCount(), 0u);
}

// Random registrations, removals, deaths and posts against a plain list model.
TEST(NotificationModel, RandomOperationsMatchAListModel) {
    struct Reg { int obs; int name; int sender; bool alive = true; };  // name/sender -1: any
    // The seed is fixed and the output of mt19937 is set by the C++ standard, so each run replays
    // the same operations and a reported round and step can be reached again.
    std::mt19937 rng(77);
    const char* names[] = {"A", "B"};
    for (int round = 0; round < 30; ++round) {
        Ref<NotificationCenter> nc = make<NotificationCenter>();
        Log log;
        std::vector<Ref<Obs>> obs;
        for (int i = 0; i < 5; ++i) obs.push_back(observer(log, std::to_string(i).c_str()));
        std::vector<Ref<Object>> senders = {make<Object>(), make<Object>()};
        std::vector<Reg> model;
        std::vector<bool> obsAlive(5, true), senderAlive(2, true);
        for (int step = 0; step < 120; ++step) {
            // Out of ten values, 0 to 3 add, 4 and 5 remove, 6 may drop an object and 7 to 9 post.
            const int op = int(rng() % 10);
            // The name and sender run from -1 to 1, where -1 stands for null, so about a third of
            // the draws use no name and a third no sender.
            const int o = int(rng() % 5), nm = int(rng() % 3) - 1, sd = int(rng() % 3) - 1;
            if (op < 4) {
                // Once dropped, an observer or sender is null here, and null means something else
                // to the centre: no observer, or any sender. Such draws are left out to keep the
                // model in step. The continue also skips the count check below.
                if (!obsAlive[o] || (sd >= 0 && !senderAlive[sd])) continue;
                nc->addObserver(obs[o], obs[o]->cb(), nm >= 0 ? S(names[nm]).get() : nullptr,
                                sd >= 0 ? senders[sd].get() : nullptr);
                model.push_back({o, nm, sd});
            } else if (op < 6) {
                if (!obsAlive[o] || (sd >= 0 && !senderAlive[sd])) continue;
                nc->removeObserver(obs[o], nm >= 0 ? S(names[nm]).get() : nullptr, sd >= 0 ? senders[sd].get() : nullptr);
                // The same rule as the centre's removal: -1 in the request matches every
                // registration, while a given value matches only an equal one. A registration
                // stored with -1 is therefore kept when a name or sender is given.
                std::erase_if(model, [&](const Reg& r) {
                    return r.obs == o && (nm < 0 || r.name == nm) && (sd < 0 || r.sender == sd);
                });
            } else if (op == 6) {
                // An observer is dropped in about one of four such steps. If that does not happen,
                // a sender may be dropped instead. The model keeps the registrations and marks
                // just the object as dead.
                if (rng() % 4 == 0 && obsAlive[o]) {
                    obs[o] = nullptr;
                    obsAlive[o] = false;
                } else if (sd >= 0 && senderAlive[sd] && rng() % 3 == 0) {
                    senders[sd] = nullptr;
                    senderAlive[sd] = false;
                }
            } else {
                log.clear();
                // A dropped sender is null by now, so this becomes a post without a sender, and
                // registrations made for a given sender must not receive it.
                nc->post(nm >= 0 ? S(names[nm]).get() : nullptr, sd >= 0 ? senders[sd].get() : nullptr);
                Log want;
                // The model is walked in the order of its push_back calls, so comparing the logs
                // also checks that deliveries follow the order of registration.
                for (const Reg& r : model) {
                    if (!obsAlive[r.obs]) continue;
                    if (r.name >= 0 && r.name != nm) continue;
                    if (r.sender >= 0 && (!senderAlive[r.sender] || r.sender != sd)) continue;
                    want.push_back(std::to_string(r.obs));
                }
                ASSERT_EQ(log, want) << "round " << round << " step " << step;
            }
            uint32_t live = 0;
            // Only the observer's life counts here. A registration whose sender was dropped is
            // still included, although no post can match it any more.
            for (const Reg& r : model) live += obsAlive[r.obs] ? 1 : 0;
            if (step % 10 == 0) {
                ASSERT_EQ(nc->observerCount(), live);
            }
        }
    }
}

}  // namespace
