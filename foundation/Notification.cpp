// Notification, NotificationObserver and NotificationCenter.
//
// Sections: Notification · NotificationObserver · NotificationCenter.
#include "foundation/Notification.h"

JX_DEFINE_CLASS(Notification, Object)
JX_DEFINE_CLASS_NAMED(NotificationObserver, "_NotificationObserver", Object)
JX_DEFINE_CLASS(NotificationCenter, Object)

// ---- Notification --------------------------------------------------------------------------------
Ref<Notification> Notification::make(String* name, Object* object, Map* userInfo) {
    Ref<Notification> n = ::make<Notification>();
    n->name = name;
    n->object = object;
    n->userInfo = userInfo;
    return n;
}

void Notification::dealloc() {
    name = nullptr;
    object = nullptr;
    userInfo = nullptr;
    Object::dealloc();
}

// ---- NotificationObserver -------------------------------------------------------------------------
Ref<String> NotificationObserver::description() const {
    const uint16_t fields[] = {anySender};
    return String::_classDescribe("_NotificationObserver", fields, 1, 0);
}

bool NotificationObserver::isDead() const {
    if (hasOwner && !owner.get()) return true;
    return !callback.isLive();
}

void NotificationObserver::dealloc() {
    owner = nullptr;
    callback = Callback();
    name = nullptr;
    sender = nullptr;
    Object::dealloc();
}

// ---- NotificationCenter -----------------------------------------------------------------------------
namespace {
NotificationCenter* _gNotificationCenter = nullptr;

NotificationObserver* registrationAt(Array* list, uint32_t i, Ref<Object>& keep) {
    keep = list->get(i);
    return static_cast<NotificationObserver*>(keep.get());
}
}  // namespace

NotificationCenter::NotificationCenter() : observers_(::make<Array>()) {}

Ref<NotificationCenter> NotificationCenter::shared() {
    // Lives until the process ends.
    static NotificationCenter* const once = [] {
        _gNotificationCenter = ::make<NotificationCenter>().detach();
        return _gNotificationCenter;
    }();
    return Ref<NotificationCenter>(once);
}

void NotificationCenter::dealloc() {
    // Registrations still on a copy a post is walking must read as removed.
    const uint32_t n = observers_->count();
    Ref<Object> keep;
    for (uint32_t i = 0; i < n; ++i) registrationAt(observers_, i, keep)->removed = true;
    observers_ = nullptr;
    Object::dealloc();
}

void NotificationCenter::_prune() {
    Ref<Object> keep;
    for (uint32_t i = 0; i < observers_->count();) {
        NotificationObserver* r = registrationAt(observers_, i, keep);
        if (r->isDead()) {
            r->removed = true;
            observers_->removeAt(i);
        } else {
            ++i;
        }
    }
}

void NotificationCenter::addObserver(Object* observer, const Callback& callback, String* name,
                                     Object* sender) {
    _prune();
    Ref<NotificationObserver> r = ::make<NotificationObserver>();
    r->owner = observer;
    r->hasOwner = observer != nullptr;
    r->callback = callback;
    r->name = name;
    r->sender = sender;
    r->anySender = sender == nullptr;
    observers_->add(r);
}

uint32_t NotificationCenter::observerCount() {
    _prune();
    return observers_->count();
}

void NotificationCenter::removeObserver(Object* observer, const String* name, Object* sender) {
    Ref<Object> keep;
    for (uint32_t i = 0; i < observers_->count();) {
        NotificationObserver* r = registrationAt(observers_, i, keep);
        bool drop = r->isDead();
        if (!drop) {
            // A registration without a name does not match a given name.
            const bool nameMatches = !name || (r->name && r->name->equals(name));
            const bool senderMatches = !sender || r->sender.get() == sender;
            drop = r->owner.get() == observer && nameMatches && senderMatches;
        }
        if (drop) {
            r->removed = true;
            observers_->removeAt(i);
        } else {
            ++i;
        }
    }
}

void NotificationCenter::postNotification(Notification* n) {
    if (!n) return;
    Ref<Notification> hold(n);
    // Callbacks may add and remove registrations while the post runs. Walking a
    // copy of the list taken now reaches every registration that was there when
    // the post began and is still registered when its turn comes; removing one
    // never makes the walk skip the next, and ones added meanwhile wait for the
    // next post.
    Ref<Array> snapshot = Array::withArray(observers_);
    Ref<NotificationCenter> self(this);  // a callback may drop the last reference
    const uint32_t count = snapshot->count();
    Ref<Object> keep;
    for (uint32_t d = 0; d < count; ++d) {
        NotificationObserver* r = registrationAt(snapshot, d, keep);
        if (r->removed || r->isDead()) continue;  // dead ones stay until the next prune
        if (r->name && (!n->name || !r->name->equals(n->name.get()))) continue;
        if (!r->anySender) {
            Object* s = r->sender.get();
            if (!s || s != n->object.get()) continue;  // identity, not equality
        }
        r->callback(n);
    }
}

void NotificationCenter::post(String* name, Object* object, Map* userInfo) {
    Ref<Notification> n = Notification::make(name, object, userInfo);
    postNotification(n);
}
