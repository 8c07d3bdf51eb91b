// A key whose hash collides on purpose (id mod 3), so hash tables exercise
// probing and tombstones; equal ids are equal keys. Counts live instances to
// catch leaked or doubly released members.
#pragma once

#include "foundation/Object.h"

struct CollidingKey : Object {
    static inline int live = 0;
    int id;
    explicit CollidingKey(int i) : id(i) { ++live; }
    ~CollidingKey() override { --live; }
    uint32_t hash() const override { return uint32_t(id % 3); }
    bool equals(const Object* o) const override {
        auto* k = dynamic_cast<const CollidingKey*>(o);
        return k && k->id == id;
    }
};
