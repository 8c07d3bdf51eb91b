// Number and Null.
//
// Sections: float-to-integer conversions · factories · setters · getters ·
// comparison and text · Null.
#include "foundation/Number.h"

#include <cmath>

#include "foundation/String.h"

// Boxes a scalar as an object and provides the shared "no value" singleton. A Number has an
// integer slot and a double slot: a setter fills one and records it in kind_ and valid_, and a
// getter converts into the other on first demand. Narrow getters go through the wide ones. Listing
// JX_OP_COMPARE is what lets jxCompare reach compare.
JX_DEFINE_CLASS(Number, Object, {Protocol::Comparable, JX_OP_EQUALS | JX_OP_COMPARE})
JX_DEFINE_CLASS(Null, Object)

// ---- float-to-integer conversions --------------------------------------------------------
// 2^63 as a double; every double at or above it (or below -2^63) is out of range.
static constexpr double kTwo63 = 9223372036854775808.0;

int64_t jxFloatToI64Zeroing(double v) {
    // NaN must go first: it fails both range tests below, and casting it to an integer is
    // undefined behaviour.
    if (std::isnan(v)) return 0;
    if (v >= kTwo63 || v < -kTwo63) return 0;  // infinities included
    return static_cast<int64_t>(v);            // exactly -2^63 converts as itself
}

int64_t jxFloatToI64Saturating(double v) {
    if (std::isnan(v)) return 0;
    // INT64_MAX has no exact double, so the bound is 2^63 with >=. 1e19 gives INT64_MAX here and 0
    // in the zeroing variant.
    if (v >= kTwo63) return INT64_MAX;
    if (v < -kTwo63) return INT64_MIN;
    return static_cast<int64_t>(v);
}

int64_t jxFloatToI64(double v) {
#if defined(__APPLE__)
    return jxFloatToI64Saturating(v);
#else
    return jxFloatToI64Zeroing(v);
#endif
}

// ---- factories ------------------------------------------------------------------------------
namespace {
template <class T>
Ref<Number> boxed(T v) {
    Ref<Number> n = make<Number>();
    n->set(v);
    return n;
}
}  // namespace

Ref<Number> Number::with(int8_t v) { return boxed(v); }
Ref<Number> Number::with(uint8_t v) { return boxed(v); }
Ref<Number> Number::with(int16_t v) { return boxed(v); }
Ref<Number> Number::with(uint16_t v) { return boxed(v); }
Ref<Number> Number::with(int32_t v) { return boxed(v); }
Ref<Number> Number::with(uint32_t v) { return boxed(v); }
Ref<Number> Number::with(int64_t v) { return boxed(v); }
Ref<Number> Number::with(uint64_t v) { return boxed(v); }
Ref<Number> Number::with(float v) { return boxed(v); }
Ref<Number> Number::with(double v) { return boxed(v); }
Ref<Number> Number::withI8(int8_t v) { return boxed(v); }
Ref<Number> Number::withU8(uint8_t v) { return boxed(v); }
Ref<Number> Number::withI16(int16_t v) { return boxed(v); }
Ref<Number> Number::withU16(uint16_t v) { return boxed(v); }
Ref<Number> Number::withI32(int32_t v) { return boxed(v); }
Ref<Number> Number::withU32(uint32_t v) { return boxed(v); }
Ref<Number> Number::withI64(int64_t v) { return boxed(v); }
Ref<Number> Number::withU64(uint64_t v) { return boxed(v); }
Ref<Number> Number::withFloat(float v) { return boxed(v); }
Ref<Number> Number::withDouble(double v) { return boxed(v); }
Ref<Number> Number::withBool(bool v) {
    // Not through boxed: set has no bool overload, so the value would be promoted to int32_t and
    // lose its isBool_ mark.
    Ref<Number> n = make<Number>();
    n->setBool(v);
    return n;
}

// ---- setters --------------------------------------------------------------------------------
void Number::setI64(int64_t v) {
    kind_ = 0;
    isBool_ = false;
    // Assigned, not or-ed, to drop a double cached from the previous value.
    valid_ = 1;
    integerValue_ = v;
}

void Number::setBool(bool v) {
    // A boolean is an integer with a flag, so true equals the number 1.
    kind_ = 0;
    isBool_ = true;
    valid_ = 1;
    integerValue_ = v ? 1 : 0;
}

void Number::setDouble(double v) {
    kind_ = 1;
    isBool_ = false;
    valid_ = 2;
    floatValue_ = v;
}

void Number::setFloat(float v) { setDouble(static_cast<double>(v)); }

// ---- getters --------------------------------------------------------------------------------
int64_t Number::asI64() const {
    if (!(valid_ & 1)) {
        integerValue_ = jxFloatToI64(floatValue_);
        // Adds bit 0 and keeps bit 1: a Number holding 2.9 goes from valid_ 2 to 3, caches 2, and
        // still reads as 2.9 through asDouble.
        valid_ |= 1;
    }
    return integerValue_;
}

double Number::asDouble() const {
    if (!(valid_ & 2)) {
        // May round beyond 2^53; integerValue_ stays exact for integer reads.
        floatValue_ = static_cast<double>(integerValue_);
        valid_ |= 2;
    }
    return floatValue_;
}

float Number::asFloat() const { return static_cast<float>(asDouble()); }
// Keeps the low 32 bits instead of clamping: 3000000000 reads as -1294967296.
int32_t Number::asI32() const { return static_cast<int32_t>(asI64()); }
uint32_t Number::asU32() const { return static_cast<uint32_t>(asI64()); }
uint64_t Number::asU64() const { return static_cast<uint64_t>(asI64()); }
int16_t Number::asI16() const { return static_cast<int16_t>(asI32()); }
uint16_t Number::asU16() const { return static_cast<uint16_t>(asI32()); }
int8_t Number::asI8() const { return static_cast<int8_t>(asI32()); }
uint8_t Number::asU8() const { return static_cast<uint8_t>(asI32()); }

// A NaN float is true: it is not equal to zero.
bool Number::asBool() const { return kind_ == 1 ? asDouble() != 0.0 : asI64() != 0; }

// ---- comparison and text --------------------------------------------------------------------
bool Number::equals(const Number* other) const {
    if (kind_ == other->kind_) {
        // The slot named by kind_ is always filled, so no getter is needed. Integers compare
        // exactly: 2^53 and 2^53 + 1 differ here, though both convert to the same double. Two NaNs
        // are unequal.
        return kind_ == 0 ? integerValue_ == other->integerValue_ : floatValue_ == other->floatValue_;
    }
    return asDouble() == other->asDouble();
}

bool Number::equals(const Object* other) const {
    const Number* n = jxCast<const Number>(other);
    return n && equals(n);
}

int8_t Number::compare(const Number* other) const {
    if (kind_ == 0 && other->kind_ == 0) {
        if (integerValue_ < other->integerValue_) return -1;
        return other->integerValue_ < integerValue_ ? 1 : 0;
    }
    const double a = asDouble(), b = other->asDouble();
    if (a < b) return -1;
    return b < a ? 1 : 0;  // a NaN on either side compares equal
}

int8_t Number::compare(const Object* other) const {
    const Number* n = jxCast<const Number>(other);
    // 0 also covers null and objects that are not Numbers, so it does not imply equals.
    return n ? compare(n) : 0;
}

uint32_t Number::hash() const {
    // Hashing the integer view gives 1 and 1.0, which are equal, the same hash; 2 and 2.5 merely
    // collide.
    uint32_t h = static_cast<uint32_t>(asI32());
    uint32_t e = (h ^ (h >> 16)) * 0x85EBCA77u;
    return e ^ (e >> 13);
}

Ref<String> Number::description() const {
    // Tested before kind_, which is 0 for booleans too.
    if (isBool_) return String::withCString(integerValue_ != 0 ? "true" : "false");
    if (kind_ == 0) return String::withI64(asI64());
    Ref<String> s = make<String>();
    s->appendFormat("%f", asDouble());
    return s;
}

// ---- Null -----------------------------------------------------------------------------------
namespace {
std::atomic<Null*> _gNull{nullptr};
}

Ref<Null> Null::null() {
    static Null* const once = [] {
        auto* n = new Null;
        n->makePermanent();  // lives for the whole run; references are free
        _gNull.store(n, std::memory_order_release);
        return n;
    }();
    return Ref<Null>(once);
}

// The null check matters before the first null() call, when _gNull is still null and would match a
// null obj.
bool Null::isNull(const Object* obj) { return obj && obj == _gNull.load(std::memory_order_acquire); }
bool Null::isNothing(const Object* obj) { return !obj || isNull(obj); }
Ref<String> Null::description() const { return String::withCString("null"); }
