// BinaryHeap: a min-heap of (object, i32 priority) pairs; the object with the
// smallest priority comes out first. Among equal priorities the order of
// removal is not the order of insertion.
#pragma once

#include <cstdint>

#include "foundation/Object.h"

class JX_API BinaryHeap : public Object {
    JX_CLASS(BinaryHeap, Object)
public:
    BinaryHeap() = default;

    Ref<String> description() const override;

    void insert(Object* x, int32_t priority);  // null is not inserted
    Ref<Object> minimum() const;
    int32_t minimumPriority() const { return count_ ? priorities_[0] : 0; }
    Ref<Object> removeMinimum();
    uint32_t count() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    uint32_t capacity() const { return capacity_; }
    void removeAll();

    // ---- internals: entry access without reference counting ----
    Object* _obj(uint32_t i) const { return objects_[i]; }
    int32_t _pri(uint32_t i) const { return priorities_[i]; }
    void _put(uint32_t i, Object* x, int32_t priority) { objects_[i] = x; priorities_[i] = priority; }
    void _swap(uint32_t i, uint32_t j);
    void _siftUp(uint32_t i);
    void _siftDown(uint32_t i);
    void _grow();

protected:
    void dealloc() override;

private:
    Object** objects_ = nullptr;
    int32_t* priorities_ = nullptr;
    uint32_t count_ = 0;
    uint32_t capacity_ = 0;
};
