#include "foundation/Range.h"

#include "foundation/String.h"

JX_DEFINE_CLASS(Range, Object)

Ref<Range> Range::make(int32_t location, int32_t length) { return ::make<Range>(location, length); }

// Ends are computed with wrapping arithmetic: a range near the top of the i32
// span must not be undefined behaviour, only a range whose end wraps.
int32_t Range::end() const { return int32_t(uint32_t(location) + uint32_t(length)); }

bool Range::overlaps(const Range* other) const {
    if (!other || isEmpty() || other->isEmpty()) return false;
    return location < other->end() && other->location < end();
}

Ref<Range> Range::intersection(const Range* other) const {
    if (!other) return make(location, 0);
    int32_t start = location > other->location ? location : other->location;
    int32_t e1 = end(), e2 = other->end();
    int32_t stop = e1 < e2 ? e1 : e2;
    if (start < stop) return make(start, int32_t(uint32_t(stop) - uint32_t(start)));
    return make(start, 0);
}

Ref<Range> Range::unionWith(const Range* other) const {
    if (!other || other->isEmpty()) return make(location, length);
    if (isEmpty()) return make(other->location, other->length);
    int32_t start = location < other->location ? location : other->location;
    int32_t e1 = end(), e2 = other->end();
    int32_t stop = e1 > e2 ? e1 : e2;
    return make(start, int32_t(uint32_t(stop) - uint32_t(start)));
}

bool Range::equals(const Object* other) const {
    const Range* r = jxCast<const Range>(other);
    return r && r->location == location && r->length == length;
}

uint32_t Range::hash() const {
    uint32_t h = uint32_t(location) * 0x9e3779b1u ^ uint32_t(length);
    return h ^ (h >> 15);
}

Ref<String> Range::description() const {
    const uint16_t fields[2] = {uint16_t(location), uint16_t(length)};
    return String::_classDescribe("Range", fields, 2, 0x3);
}
