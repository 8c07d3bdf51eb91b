// Range: a half-open interval of integers {location, length}, a small
// reference-counted value with interval arithmetic. Every operation that
// answers a range answers a new one.
#pragma once

#include <cstdint>

#include "foundation/Object.h"

class JX_API Range : public Object {
    JX_CLASS(Range, Object)
public:
    Range() = default;
    Range(int32_t loc, int32_t len) : location(loc), length(len) {}

    static Ref<Range> make(int32_t location, int32_t length);

    Ref<String> description() const override;
    bool equals(const Object* other) const override;
    uint32_t hash() const override;

    // location + length, the first index past the range.
    int32_t end() const;
    bool isEmpty() const { return length <= 0; }
    bool contains(int32_t i) const { return location <= i && i < end(); }
    bool overlaps(const Range* other) const;
    Ref<Range> intersection(const Range* other) const;
    // The hull of both; a gap between them is covered.
    Ref<Range> unionWith(const Range* other) const;

    int32_t location = 0;
    int32_t length = 0;
};
