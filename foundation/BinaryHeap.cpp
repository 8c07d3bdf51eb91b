#include "foundation/BinaryHeap.h"

#include <cstdlib>
#include <cstring>

#include "foundation/String.h"

JX_DEFINE_CLASS(BinaryHeap, Object)

void BinaryHeap::_grow() {
    uint32_t n = capacity_ ? capacity_ * 2 : 16;
    auto* objs = static_cast<Object**>(std::calloc(n, sizeof(Object*)));
    auto* pris = static_cast<int32_t*>(std::calloc(n, sizeof(int32_t)));
    if (count_) {
        std::memcpy(objs, objects_, count_ * sizeof(Object*));
        std::memcpy(pris, priorities_, count_ * sizeof(int32_t));
    }
    std::free(objects_);
    std::free(priorities_);
    objects_ = objs;
    priorities_ = pris;
    capacity_ = n;
}

void BinaryHeap::_swap(uint32_t i, uint32_t j) {
    Object* o = objects_[i];
    int32_t p = priorities_[i];
    objects_[i] = objects_[j];
    priorities_[i] = priorities_[j];
    objects_[j] = o;
    priorities_[j] = p;
}

// A new entry rises only past strictly larger priorities.
void BinaryHeap::_siftUp(uint32_t i) {
    while (i > 0) {
        uint32_t p = (i - 1) / 2;
        if (priorities_[p] <= priorities_[i]) break;
        _swap(i, p);
        i = p;
    }
}

// Ties stay where they are; of two equal children the left one is taken.
void BinaryHeap::_siftDown(uint32_t i) {
    for (;;) {
        uint32_t l = 2 * i + 1, r = 2 * i + 2, m = i;
        if (l < count_ && priorities_[l] < priorities_[i]) m = l;
        if (r < count_ && priorities_[r] < priorities_[m]) m = r;
        if (m == i) return;
        _swap(i, m);
        i = m;
    }
}

void BinaryHeap::insert(Object* x, int32_t priority) {
    if (!x) return;
    if (count_ == capacity_) _grow();
    jxRetain(x);
    _put(count_, x, priority);
    ++count_;
    _siftUp(count_ - 1);
}

Ref<Object> BinaryHeap::minimum() const { return count_ ? Ref<Object>(objects_[0]) : nullptr; }

Ref<Object> BinaryHeap::removeMinimum() {
    if (!count_) return nullptr;
    Object* root = objects_[0];  // the heap's reference passes to the caller
    uint32_t last = count_ - 1;
    if (count_ > 1) _put(0, objects_[last], priorities_[last]);
    _put(last, nullptr, 0);
    --count_;
    if (count_ > 0) _siftDown(0);
    return Ref<Object>::adopt(root);
}

void BinaryHeap::removeAll() {
    // Detach first: a released object's teardown may reach back into the heap.
    uint32_t n = count_;
    count_ = 0;
    for (uint32_t i = 0; i < n; ++i) {
        Object* o = objects_[i];
        _put(i, nullptr, 0);
        jxRelease(o);
    }
}

void BinaryHeap::dealloc() {
    removeAll();
    std::free(objects_);
    std::free(priorities_);
    objects_ = nullptr;
    priorities_ = nullptr;
    capacity_ = 0;
    Object::dealloc();
}

Ref<String> BinaryHeap::description() const {
    const uint16_t fields[2] = {uint16_t(count_), uint16_t(capacity_)};
    return String::_classDescribe("BinaryHeap", fields, 2, 0);
}
