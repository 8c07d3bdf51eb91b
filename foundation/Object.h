// Object: the root of every class, with reference counting, weak references,
// class records (name, parent, protocols) and creation by class name.
//
// Sections: export macro · protocol ids · ClassInfo · Object · Ref · Weak ·
// class declaration macros · protocol calls.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

// ---- export macro ----------------------------------------------------------
#if defined(_WIN32)
#  if defined(JX_BUILDING_LIBRARY)
#    define JX_API __declspec(dllexport)
#  else
#    define JX_API __declspec(dllimport)
#  endif
#else
#  define JX_API __attribute__((visibility("default")))
#endif

class Object;
class String;
template <class T> class Ref;

// ---- protocol ids -----------------------------------------------------------
// A protocol is named by the 32-bit FNV-1a hash of its name, so the id can be
// computed by anyone who knows the name (callers outside the library included).
constexpr uint32_t jxFnv1a(const char* s, uint32_t h = 0x811C9DC5u) {
    return *s ? jxFnv1a(s + 1, (h ^ static_cast<uint8_t>(*s)) * 16777619u) : h;
}

namespace Protocol {
constexpr uint32_t Codable = jxFnv1a("Codable");
constexpr uint32_t Comparable = jxFnv1a("Comparable");
constexpr uint32_t Hashable = jxFnv1a("Hashable");
constexpr uint32_t Copying = jxFnv1a("Copying");
constexpr uint32_t Enumerable = jxFnv1a("Enumerable");
constexpr uint32_t Error = jxFnv1a("Error");
}  // namespace Protocol
static_assert(Protocol::Comparable == 0xE7A48CA9u);

// Operation bits inside a protocol entry, in the protocol's own order.
enum : uint32_t {
    JX_OP_CODABLE_ALL = 3,     // encodeWithCoder, initWithCoder
    JX_OP_EQUALS = 1,          // Comparable: equals
    JX_OP_COMPARE = 2,         // Comparable: compare
    JX_OP_HASHABLE_ALL = 3,    // hash, equals
    JX_OP_COPY = 1,            // Copying: copy
    JX_OP_ENUMERABLE_ALL = 3,  // enumLength, enumAt
    JX_OP_MESSAGE = 1,         // Error: message
};

struct ProtocolEntry {
    uint32_t id;
    uint32_t ops;  // bit i set: the protocol's operation i is provided
};

// ---- ClassInfo --------------------------------------------------------------
struct ClassInfo {
    const char* name;          // null for block classes
    const ClassInfo* parent;   // null only for Object
    Object* (*create)();       // null when the class cannot be made by name
    const ProtocolEntry* protocols;  // terminated by an entry with id 0

    bool inherits(const ClassInfo* other) const;
    // The entry for a protocol, looked up from this class towards Object.
    const ProtocolEntry* protocol(uint32_t id) const;
};

// ---- Object -------------------------------------------------------------------
struct WeakAnchor;
class Object;

// The anchor's target, retained, or null once it is dying or gone; safe on
// any thread while another thread drops the last reference. A permanent
// object comes back as it is (its count never changes). The caller owns the
// reference: adopt it into a Ref.
JX_API Object* jxWeakRetain(WeakAnchor* a);

class JX_API Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The five operations every class shares, in slot order.
    virtual Ref<String> description() const;
    virtual void encodeWithCoder(Object* coder);
    virtual bool equals(const Object* other) const;
    virtual uint32_t hash() const;
    virtual void initWithCoder(Object* coder);

    // Comparable's compare; only classes that list JX_OP_COMPARE provide it, so
    // callers go through jxCompare, which answers 0 for everyone else.
    virtual int8_t compare(const Object* other) const;

    Ref<String> className() const;
    static Ref<Object> newInstanceOfClass(const String* name);

    static const ClassInfo* staticClass();
    virtual const ClassInfo* isa() const;
    bool isKindOf(const ClassInfo* cls) const;
    template <class T> bool isKindOf() const { return isKindOf(T::staticClass()); }

    // Reference counting. A count of 0 marks a permanent object.
    void retain() const;
    void release() const;
    int32_t retainCount() const { return count_.load(std::memory_order_relaxed); }
    void makePermanent() {
        permanent_.store(true, std::memory_order_relaxed);
        count_.store(0, std::memory_order_release);
    }

    WeakAnchor* weakAnchor() const;  // created on first use

protected:
    // Runs once, on the still whole object, after weak references were cleared
    // and before the storage is freed: release strong references here.
    virtual void dealloc();
    virtual ~Object();

private:
    void teardown() const;
    // The function declared above, with its export attribute: a friend
    // declaration can't carry one, and GCC warns on every file that the
    // import attribute is not repeated.
#if defined(__GNUC__)
#    pragma GCC diagnostic push
#    pragma GCC diagnostic ignored "-Wattributes"
#endif
    friend Object* jxWeakRetain(WeakAnchor* a);
#if defined(__GNUC__)
#    pragma GCC diagnostic pop
#endif

    mutable std::atomic<int32_t> count_{1};
    // Set by makePermanent: tells a permanent object (count 0 for good) from
    // one whose count just reached 0 and is about to be torn down.
    std::atomic<bool> permanent_{false};
    mutable std::atomic<WeakAnchor*> anchor_{nullptr};
};

// Retain/release helpers that accept null and the small marker values that
// hash tables keep in reference slots.
inline bool jxIsObjectAddress(const void* p) { return reinterpret_cast<uintptr_t>(p) >= 65536; }
inline void jxRetain(const Object* o) { if (jxIsObjectAddress(o)) o->retain(); }
inline void jxRelease(const Object* o) { if (jxIsObjectAddress(o)) o->release(); }

// Shared between a target and the weak slots that name it; the target stores
// null here when it is torn down. `busy` is a small lock held while a weak
// reference is turned into a strong one and while teardown clears `target`,
// so the object cannot be freed between reading `target` and retaining it.
struct WeakAnchor {
    std::atomic<Object*> target;
    std::atomic<int32_t> holders;
    std::atomic<bool> busy{false};
    void acquire() { holders.fetch_add(1, std::memory_order_relaxed); }
    void drop() {
        if (holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
};

// ---- Ref: an owning reference -----------------------------------------------
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // From a borrowed pointer: retains.
    Ref(T* p) : p_(p) { jxRetain(p_); }
    Ref(const Ref& o) : p_(o.p_) { jxRetain(p_); }
    Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : p_(o.get()) { jxRetain(p_); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(Ref<U>&& o) noexcept : p_(o.detach()) {}
    ~Ref() { jxRelease(p_); }

    // Takes over a reference the caller already owns (a fresh object).
    static Ref adopt(T* p) { Ref r; r.p_ = p; return r; }

    Ref& operator=(const Ref& o) { reset(o.p_); return *this; }
    Ref& operator=(Ref&& o) noexcept {
        if (this != &o) { T* old = p_; p_ = o.p_; o.p_ = nullptr; jxRelease(old); }
        return *this;
    }
    Ref& operator=(T* p) { reset(p); return *this; }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref& operator=(const Ref<U>& o) { reset(o.get()); return *this; }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref& operator=(Ref<U>&& o) { T* old = p_; p_ = o.detach(); jxRelease(old); return *this; }
    Ref& operator=(std::nullptr_t) { reset(nullptr); return *this; }

    // Retains the new object before releasing the old one.
    void reset(T* p = nullptr) { jxRetain(p); T* old = p_; p_ = p; jxRelease(old); }
    // Hands the reference to the caller.
    T* detach() { T* p = p_; p_ = nullptr; return p; }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    operator T*() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// A new object owned by the caller.
template <class T, class... A>
Ref<T> make(A&&... args) { return Ref<T>::adopt(new T(std::forward<A>(args)...)); }

// Checked downcast by class record: null when obj is not a T.
template <class T, class U>
T* jxCast(U* obj) {
    return obj && obj->isKindOf(T::staticClass()) ? static_cast<T*>(obj) : nullptr;
}

// ---- Weak: a reference that does not keep its target alive ------------------
template <class T>
class Weak {
public:
    Weak() = default;
    Weak(T* t) { assign(t); }
    Weak(const Weak& o) : a_(o.a_) { if (a_) a_->acquire(); }
    Weak& operator=(const Weak& o) {
        if (o.a_) o.a_->acquire();
        if (a_) a_->drop();
        a_ = o.a_;
        return *this;
    }
    Weak& operator=(T* t) { assign(t); return *this; }
    ~Weak() { if (a_) a_->drop(); }

    // The target as a plain pointer: for the thread that keeps it alive.
    T* get() const {
        return a_ ? static_cast<T*>(a_->target.load(std::memory_order_acquire)) : nullptr;
    }
    // A strong reference to the target, or null once it is dying or gone; use
    // this where another thread may drop the last reference meanwhile.
    Ref<T> strong() const {
        return a_ ? Ref<T>::adopt(static_cast<T*>(jxWeakRetain(a_))) : Ref<T>();
    }
    T* operator->() const { return get(); }
    operator T*() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    void assign(T* t) {
        WeakAnchor* n = t ? static_cast<const Object*>(t)->weakAnchor() : nullptr;
        if (n) n->acquire();
        if (a_) a_->drop();
        a_ = n;
    }
    WeakAnchor* a_ = nullptr;
};

// ---- class declaration macros ---------------------------------------------------
// In the class body:      JX_CLASS(Name, Parent)
// In one source file:     JX_DEFINE_CLASS(Name, Parent, {protocol entries...})
// and list the class in its subsystem's classes.inc so it can be made by name.
#define JX_CLASS(Name, Parent)                               \
public:                                                      \
    using Super = Parent;                                    \
    static const ClassInfo* staticClass();                   \
    const ClassInfo* isa() const override;

template <class T>
Object* jxCreateInstance() {
    if constexpr (!std::is_abstract_v<T> && requires { new T(); }) return new T();
    else return nullptr;
}

#define JX_DEFINE_CLASS_NAMED(Name, NameText, Parent, ...)                                     \
    const ClassInfo* Name::staticClass() {                                                    \
        static const ProtocolEntry protocols[] = {__VA_ARGS__ __VA_OPT__(, ) ProtocolEntry{0, 0}}; \
        static const ClassInfo info{NameText, Parent::staticClass(), &jxCreateInstance<Name>, \
                                    protocols};                                               \
        return &info;                                                                         \
    }                                                                                         \
    const ClassInfo* Name::isa() const { return staticClass(); }                              \
    const ClassInfo* jxClass_##Name() { return Name::staticClass(); }

#define JX_DEFINE_CLASS(Name, Parent, ...) JX_DEFINE_CLASS_NAMED(Name, #Name, Parent, __VA_ARGS__)

// ---- protocol calls -----------------------------------------------------------
// Comparable's compare through the protocol table: 0 for null or a class that
// provides none.
JX_API int8_t jxCompare(const Object* a, const Object* b);
// Whether the object's class provides operation bit `op` of protocol `id`.
JX_API bool jxProvides(const Object* o, uint32_t protocolId, uint32_t op);

class JX_API Copying {
public:
    virtual Ref<Object> copy() const = 0;
protected:
    ~Copying() = default;
};

class JX_API Enumerable {
public:
    virtual uint32_t enumLength() const = 0;
    virtual Ref<Object> enumAt(uint32_t index) const = 0;
protected:
    ~Enumerable() = default;
};

// Copying's copy through the protocol: null for null or a class without it.
JX_API Ref<Object> jxCopy(const Object* o);

extern "C" {
JX_API bool _wqc_obj_conforms(const Object* object, uint32_t protocolId);
// Creation by name for callers outside the library; the name must not be null.
JX_API Object* _wqc_class_new(const String* name);
}

// Every class of the library that can be made by name (filled on first lookup).
JX_API const ClassInfo* jxLookupClass(const char* name, uint32_t length);
// Class i of that list, or null past its end.
JX_API const ClassInfo* jxClassAt(uint32_t i);
