// Notifications: a publish and subscribe registry. Observers register a
// callback for a name (or every name) and optionally one sender; a post calls
// every matching callback at once, on the posting thread, in registration
// order. The registry keeps nobody alive: the observer, the callback's target
// and the sender are held weakly, and registrations whose observer or target
// has gone are skipped and later removed.
//
// A centre belongs to one thread at a time (in the toolkit, the user-interface
// thread).
//
// Sections: Notification · NotificationObserver · NotificationCenter.
#pragma once

#include <cstdint>

#include "foundation/Array.h"
#include "foundation/Callback.h"
#include "foundation/Map.h"
#include "foundation/Object.h"
#include "foundation/String.h"

// ---- Notification ----------------------------------------------------------------------------
// A plain record; its fields are read and written directly.
class JX_API Notification : public Object {
    JX_CLASS(Notification, Object)
public:
    Notification() = default;
    static Ref<Notification> make(String* name, Object* object, Map* userInfo);

    Ref<String> name;
    Ref<Object> object;  // the sender
    Ref<Map> userInfo;

protected:
    void dealloc() override;
};

// ---- NotificationObserver ----------------------------------------------------------------------
// One registration.
class JX_API NotificationObserver : public Object {
    JX_CLASS(NotificationObserver, Object)
public:
    using Callback = Bound<void(Notification*)>;

    NotificationObserver() = default;
    Ref<String> description() const override;  // "<_NotificationObserver>(anySender)": its registered name

    // Whether the observer or the callback's target has gone. A registration
    // made without an observer, or with a plain function, cannot die that way.
    bool isDead() const;

    Weak<Object> owner;
    bool hasOwner = false;
    Callback callback;
    Ref<String> name;  // null: every name
    Weak<Object> sender;
    bool anySender = true;
    // Set when the registration leaves the centre's list, so a post that is
    // walking an older copy of the list passes it by.
    bool removed = false;

protected:
    void dealloc() override;
};

// ---- NotificationCenter ----------------------------------------------------------------------------
class JX_API NotificationCenter : public Object {
    JX_CLASS(NotificationCenter, Object)
public:
    using Callback = NotificationObserver::Callback;

    NotificationCenter();
    // The process-wide centre, created on the first call.
    static Ref<NotificationCenter> shared();

    // Removes the dead registrations.
    virtual void _prune();
    // Registers; the same observer may register any number of times and is
    // called once per registration. Null name: every name; null sender: any sender.
    virtual void addObserver(Object* observer, const Callback& callback, String* name, Object* sender);
    // The number of live registrations, after removing the dead ones.
    virtual uint32_t observerCount();
    // Calls every registration that matches n and was registered when the post
    // began, unless it has been removed or has died by the time its turn comes.
    // A null n does nothing.
    virtual void postNotification(Notification* n);
    virtual void post(String* name, Object* object) { post(name, object, nullptr); }
    virtual void post(String* name, Object* object, Map* userInfo);
    // Every registration of observer, whatever its name and sender.
    virtual void removeObserver(Object* observer) { removeObserver(observer, nullptr, nullptr); }
    // observer's registrations matching name (null: any) and sender (null: any),
    // and every dead registration met on the way.
    virtual void removeObserver(Object* observer, const String* name, Object* sender);

    uint32_t _registrationCount() const { return observers_->count(); }

protected:
    void dealloc() override;

private:
    Ref<Array> observers_;  // NotificationObserver, in registration order
};
