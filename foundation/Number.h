// Number: one boxed integer, float or boolean, readable back in any width.
// Null: the singleton that stands for "no value" where a collection needs an
// object.
//
// Sections: float-to-integer conversions of each build · Number · Null.
#pragma once

#include <cstdint>

#include "foundation/Object.h"

// ---- float-to-integer conversions of each build -----------------------------------
// Both variants truncate toward zero and read NaN as 0. They differ only for
// values outside the signed 64-bit range: Windows and Linux give 0 there,
// macOS clamps to the nearest end. Every build compiles both so both are tested.
JX_API int64_t jxFloatToI64Zeroing(double v);
JX_API int64_t jxFloatToI64Saturating(double v);
// The variant of this build.
JX_API int64_t jxFloatToI64(double v);

// ---- Number ---------------------------------------------------------------------------
class JX_API Number : public Object {
    JX_CLASS(Number, Object)
public:
    Number() = default;  // the integer 0

    static Ref<Number> with(int8_t v);
    static Ref<Number> with(uint8_t v);
    static Ref<Number> with(int16_t v);
    static Ref<Number> with(uint16_t v);
    static Ref<Number> with(int32_t v);
    static Ref<Number> with(uint32_t v);
    static Ref<Number> with(int64_t v);
    static Ref<Number> with(uint64_t v);
    static Ref<Number> with(float v);
    static Ref<Number> with(double v);
    static Ref<Number> withI8(int8_t v);
    static Ref<Number> withU8(uint8_t v);
    static Ref<Number> withI16(int16_t v);
    static Ref<Number> withU16(uint16_t v);
    static Ref<Number> withI32(int32_t v);
    static Ref<Number> withU32(uint32_t v);
    static Ref<Number> withI64(int64_t v);
    static Ref<Number> withU64(uint64_t v);
    static Ref<Number> withFloat(float v);
    static Ref<Number> withDouble(double v);
    static Ref<Number> withBool(bool v);

    Ref<String> description() const override;
    bool equals(const Object* other) const override;
    uint32_t hash() const override;

    virtual bool asBool() const;
    virtual double asDouble() const;
    virtual float asFloat() const;
    virtual int16_t asI16() const;
    virtual int32_t asI32() const;
    virtual int64_t asI64() const;
    virtual int8_t asI8() const;
    virtual uint16_t asU16() const;
    virtual uint32_t asU32() const;
    virtual uint64_t asU64() const;
    virtual uint8_t asU8() const;
    virtual int8_t compare(const Number* other) const;  // other must not be null
    int8_t compare(const Object* other) const override;
    virtual bool equals(const Number* other) const;  // other must not be null
    virtual bool isBool() const { return isBool_; }
    virtual bool isFloat() const { return kind_ == 1; }
    virtual bool isInt() const { return kind_ == 0; }
    virtual void setBool(bool v);
    virtual void setDouble(double v);
    virtual void setFloat(float v);
    virtual void setI16(int16_t v) { setI64(v); }
    virtual void setI32(int32_t v) { setI64(v); }
    virtual void setI64(int64_t v);
    virtual void setI8(int8_t v) { setI64(v); }
    virtual void setU16(uint16_t v) { setI64(int64_t(v)); }
    virtual void setU32(uint32_t v) { setI64(int64_t(v)); }
    virtual void setU64(uint64_t v) { setI64(static_cast<int64_t>(v)); }
    virtual void setU8(uint8_t v) { setI64(int64_t(v)); }

    void set(double v) { setDouble(v); }
    void set(float v) { setFloat(v); }
    void set(int16_t v) { setI16(v); }
    void set(int32_t v) { setI32(v); }
    void set(int64_t v) { setI64(v); }
    void set(int8_t v) { setI8(v); }
    void set(uint16_t v) { setU16(v); }
    void set(uint32_t v) { setU32(v); }
    void set(uint64_t v) { setU64(v); }
    void set(uint8_t v) { setU8(v); }

    // value<T>(): the getter of that type.
    template <class T> T value() const;

    uint8_t kind() const { return kind_; }
    uint8_t valid() const { return valid_; }

private:
    uint8_t kind_ = 0;     // 0 integer (booleans included), 1 floating point
    bool isBool_ = false;
    // Bit 0: integerValue_ holds the value; bit 1: floatValue_ does. Getters
    // fill the other slot as a conversion cache, hence mutable.
    mutable uint8_t valid_ = 1;
    mutable int64_t integerValue_ = 0;
    mutable double floatValue_ = 0.0;
};

template <> inline int8_t Number::value<int8_t>() const { return asI8(); }
template <> inline uint8_t Number::value<uint8_t>() const { return asU8(); }
template <> inline int16_t Number::value<int16_t>() const { return asI16(); }
template <> inline uint16_t Number::value<uint16_t>() const { return asU16(); }
template <> inline int32_t Number::value<int32_t>() const { return asI32(); }
template <> inline uint32_t Number::value<uint32_t>() const { return asU32(); }
template <> inline int64_t Number::value<int64_t>() const { return asI64(); }
template <> inline uint64_t Number::value<uint64_t>() const { return asU64(); }
template <> inline float Number::value<float>() const { return asFloat(); }
template <> inline double Number::value<double>() const { return asDouble(); }

// ---- Null -------------------------------------------------------------------------------
class JX_API Null : public Object {
    JX_CLASS(Null, Object)
public:
    // The process-wide singleton, created on the first call.
    static Ref<Null> null();
    static bool isNull(const Object* obj);
    static bool isNothing(const Object* obj);
    Ref<String> description() const override;
};
