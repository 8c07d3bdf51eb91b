// Callbacks: bound methods (a weakly held target plus a function) and blocks
// (reference-counted closure objects with `invoke`).
#pragma once

#include <cstring>
#include <type_traits>
#include <utility>

#include "foundation/Object.h"

template <class Sig> class Bound;

// A bound method never keeps its target alive: once the target is torn down
// calling it does nothing and yields the zero of the result type. One made from
// a plain function calls that function with the arguments only, for as long as
// it is kept. Two bound methods are equal when target and function are.
template <class R, class... A>
class Bound<R(A...)> {
public:
    using Plain = R (*)(A...);

    Bound() = default;
    Bound(std::nullptr_t) {}

    // From a plain function.
    Bound(Plain f) : thunk_(f ? &callPlain : nullptr) {
        static_assert(sizeof(Plain) <= sizeof(fn_));
        std::memcpy(fn_, &f, sizeof f);
    }

    // From an object's method (const or not).
    template <class T>
    Bound(T* target, R (T::*method)(A...)) { bindMethod(target, method); }
    template <class T>
    Bound(const T* target, R (T::*method)(A...) const) { bindMethod(const_cast<T*>(target), method); }

    Bound(const Bound& o) : thunk_(o.thunk_), anchor_(o.anchor_) {
        std::memcpy(fn_, o.fn_, sizeof fn_);
        if (anchor_) anchor_->acquire();
    }
    Bound& operator=(const Bound& o) {
        if (this != &o) {
            if (o.anchor_) o.anchor_->acquire();
            if (anchor_) anchor_->drop();
            anchor_ = o.anchor_;
            thunk_ = o.thunk_;
            std::memcpy(fn_, o.fn_, sizeof fn_);
        }
        return *this;
    }
    ~Bound() { if (anchor_) anchor_->drop(); }

    // The live target; null for a plain function, an unset or a dead one.
    Object* target() const {
        return anchor_ ? anchor_->target.load(std::memory_order_acquire) : nullptr;
    }
    // A plain function is the only kind without an anchor. (Comparing thunk_
    // with &callPlain would fail across the library boundary: each module has
    // its own hidden copy of the template's thunk.)
    bool isPlain() const { return thunk_ && !anchor_; }
    // Whether a call would run anything.
    bool isLive() const { return thunk_ && (isPlain() || target()); }
    explicit operator bool() const { return isLive(); }

    R operator()(A... args) const {
        if (!thunk_) return zero();
        if (isPlain()) return thunk_(nullptr, fn_, std::forward<A>(args)...);
        // Retained in one step with the liveness check: the last other
        // reference may be dropped on another thread at any moment, and the
        // call itself may drop it too.
        Ref<Object> keep = Ref<Object>::adopt(jxWeakRetain(anchor_));
        if (!keep) return zero();
        return thunk_(keep.get(), fn_, std::forward<A>(args)...);
    }

    // By target and function, not by thunk: each module has its own copy of
    // the thunks, so one callback made in two modules must still compare equal.
    bool operator==(const Bound& o) const {
        return (thunk_ != nullptr) == (o.thunk_ != nullptr) && anchor_ == o.anchor_ &&
               std::memcmp(fn_, o.fn_, sizeof fn_) == 0;
    }
    bool operator!=(const Bound& o) const { return !(*this == o); }

private:
    using Thunk = R (*)(Object*, const unsigned char*, A...);

    static R zero() {
        if constexpr (std::is_void_v<R>) return;
        else return R{};
    }
    static R callPlain(Object*, const unsigned char* fn, A... args) {
        Plain f;
        std::memcpy(&f, fn, sizeof f);
        return f(std::forward<A>(args)...);
    }
    template <class T, class M>
    static R callMethod(Object* target, const unsigned char* fn, A... args) {
        M m;
        std::memcpy(&m, fn, sizeof m);
        return (static_cast<T*>(target)->*m)(std::forward<A>(args)...);
    }
    template <class T, class M>
    void bindMethod(T* target, M method) {
        static_assert(sizeof(M) <= sizeof(fn_));
        if (!target) return;
        std::memcpy(fn_, &method, sizeof method);
        thunk_ = &callMethod<T, M>;
        anchor_ = static_cast<const Object*>(target)->weakAnchor();
        anchor_->acquire();
    }

    Thunk thunk_ = nullptr;
    WeakAnchor* anchor_ = nullptr;
    alignas(8) unsigned char fn_[16] = {};
};

// The base block class of a signature: an object whose `invoke` does nothing
// until a subclass gives it a body. Block classes carry no class name.
JX_API const ClassInfo* jxBlockClass();

template <class Sig> class Block;

template <class R, class... A>
class Block<R(A...)> : public Object {
public:
    static const ClassInfo* staticClass() { return jxBlockClass(); }
    const ClassInfo* isa() const override { return jxBlockClass(); }
    virtual R invoke(A... args) {
        ((void)args, ...);
        if constexpr (std::is_void_v<R>) return;
        else return R{};
    }
};

template <class Sig, class F> class LambdaBlock;

template <class R, class... A, class F>
class LambdaBlock<R(A...), F> final : public Block<R(A...)> {
public:
    explicit LambdaBlock(F f) : f_(std::move(f)) {}
    R invoke(A... args) override { return f_(std::forward<A>(args)...); }
private:
    F f_;
};

// A block whose body is the lambda: makeBlock<void()>([]{ ... }).
template <class Sig, class F>
Ref<Block<Sig>> makeBlock(F f) {
    return Ref<Block<Sig>>::adopt(new LambdaBlock<Sig, F>(std::move(f)));
}
