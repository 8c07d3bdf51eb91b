#include "foundation/Object.h"

#include <cstring>
#include <thread>

#include "foundation/Callback.h"
#include "foundation/String.h"

// ---- ClassInfo ----------------------------------------------------------------
bool ClassInfo::inherits(const ClassInfo* other) const {
    for (const ClassInfo* c = this; c; c = c->parent)
        if (c == other) return true;
    return false;
}

const ProtocolEntry* ClassInfo::protocol(uint32_t id) const {
    for (const ClassInfo* c = this; c; c = c->parent)
        for (const ProtocolEntry* p = c->protocols; p && p->id; ++p)
            if (p->id == id) return p;
    return nullptr;
}

// ---- Object --------------------------------------------------------------------
const ClassInfo* Object::staticClass() {
    static const ProtocolEntry protocols[] = {
        {Protocol::Codable, JX_OP_CODABLE_ALL},
        {Protocol::Comparable, JX_OP_EQUALS},
        {Protocol::Hashable, JX_OP_HASHABLE_ALL},
        {0, 0},
    };
    static const ClassInfo info{"Object", nullptr, &jxCreateInstance<Object>, protocols};
    return &info;
}
const ClassInfo* Object::isa() const { return staticClass(); }
const ClassInfo* jxClass_Object() { return Object::staticClass(); }

const ClassInfo* jxBlockClass() {
    static const ProtocolEntry none[] = {{0, 0}};
    static const ClassInfo info{nullptr, Object::staticClass(), nullptr, none};
    return &info;
}

Object::~Object() = default;

Ref<String> Object::description() const { return String::withCString("<Object>"); }
void Object::encodeWithCoder(Object*) {}
void Object::initWithCoder(Object*) {}
void Object::dealloc() {}
bool Object::equals(const Object* other) const { return other == this; }
int8_t Object::compare(const Object*) const { return 0; }

uint32_t Object::hash() const {
    uint32_t x = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));
    x ^= x >> 16;
    x *= 0x85EBCA77u;
    x ^= x >> 13;
    return x;
}

Ref<String> Object::className() const {
    const char* n = isa()->name;
    return n ? String::withCString(n) : nullptr;
}

bool Object::isKindOf(const ClassInfo* cls) const { return isa()->inherits(cls); }

void Object::retain() const {
    int32_t c = count_.load(std::memory_order_relaxed);
    // Count 0 is permanent (or already being torn down): leave it alone.
    while (c != 0 && !count_.compare_exchange_weak(c, c + 1, std::memory_order_relaxed)) {
    }
}

void Object::release() const {
    // The only reference, with no weak slot: nobody else can reach the object
    // to retain it meanwhile, so the count needs no atomic update. (Read the
    // count first: its acquire makes an anchor made by a former holder visible.)
    int32_t c = count_.load(std::memory_order_acquire);
    if (c == 1 && !anchor_.load(std::memory_order_acquire)) {
        count_.store(0, std::memory_order_relaxed);
        teardown();
        return;
    }
    while (c != 0) {
        if (count_.compare_exchange_weak(c, c - 1, std::memory_order_acq_rel)) {
            if (c == 1) teardown();
            return;
        }
    }
}

namespace {

// The anchor's lock is held for a few instructions at a time: spinning beats
// sleeping, and a yield keeps a preempted holder from being starved.
struct AnchorLock {
    explicit AnchorLock(WeakAnchor* a) : a_(a) {
        while (a_->busy.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
    }
    ~AnchorLock() { a_->busy.store(false, std::memory_order_release); }
    WeakAnchor* a_;
};

}  // namespace

Object* jxWeakRetain(WeakAnchor* a) {
    if (!a) return nullptr;
    AnchorLock lock(a);
    // While the lock is held teardown cannot clear `target`, so a non-null
    // target is still allocated; its count says whether it is still alive.
    Object* t = a->target.load(std::memory_order_acquire);
    if (!t) return nullptr;
    int32_t c = t->count_.load(std::memory_order_relaxed);
    while (true) {
        if (c == 0) return t->permanent_.load(std::memory_order_relaxed) ? t : nullptr;
        if (t->count_.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel)) return t;
    }
}

void Object::teardown() const {
    // Weak slots first, so dealloc and anything it triggers already see null.
    // Under the anchor's lock, so no weak reference is being promoted while
    // the object goes.
    if (WeakAnchor* a = anchor_.load(std::memory_order_acquire) ? anchor_.exchange(nullptr, std::memory_order_acq_rel)
                                                                  : nullptr) {
        {
            AnchorLock lock(a);
            a->target.store(nullptr, std::memory_order_release);
        }
        a->drop();
    }
    Object* self = const_cast<Object*>(this);
    self->dealloc();  // the count stays 0, so retains/releases here are no-ops
    delete self;
}

WeakAnchor* Object::weakAnchor() const {
    WeakAnchor* a = anchor_.load(std::memory_order_acquire);
    if (a) return a;
    auto* fresh = new WeakAnchor{{const_cast<Object*>(this)}, {1}};
    if (anchor_.compare_exchange_strong(a, fresh, std::memory_order_acq_rel)) return fresh;
    delete fresh;
    return a;
}

Ref<Object> Object::newInstanceOfClass(const String* name) {
    if (!name) return nullptr;
    const ClassInfo* c = jxLookupClass(reinterpret_cast<const char*>(name->_bytesAt(0)), name->byteLength());
    if (!c || !c->create) return nullptr;
    return Ref<Object>::adopt(c->create());
}

// ---- protocol calls ---------------------------------------------------------------
bool jxProvides(const Object* o, uint32_t protocolId, uint32_t op) {
    if (!o) return false;
    const ProtocolEntry* p = o->isa()->protocol(protocolId);
    return p && (p->ops & op) == op;
}

int8_t jxCompare(const Object* a, const Object* b) {
    return jxProvides(a, Protocol::Comparable, JX_OP_COMPARE) ? a->compare(b) : 0;
}

Ref<Object> jxCopy(const Object* o) {
    if (!jxProvides(o, Protocol::Copying, JX_OP_COPY)) return nullptr;
    auto* c = dynamic_cast<const Copying*>(o);
    return c ? c->copy() : nullptr;
}

extern "C" bool _wqc_obj_conforms(const Object* object, uint32_t protocolId) {
    return object && object->isa()->protocol(protocolId) != nullptr;
}

extern "C" Object* _wqc_class_new(const String* name) {
    return Object::newInstanceOfClass(name).detach();
}
