// Progress: a task measured in units, with child progresses that each stand
// for some of the parent's pending units. A plain model object: readers poll
// the fraction; nothing is pushed to observers.
#pragma once

#include <cstdint>

#include "foundation/Array.h"
#include "foundation/Object.h"

class JX_API Progress : public Object {
    JX_CLASS(Progress, Object)
public:
    Progress() = default;
    static Ref<Progress> withTotal(int64_t total);

    virtual void addChild(Progress* child, int64_t pendingUnitCount);
    virtual void cancel();
    virtual int64_t completedUnitCount() const { return completed_; }
    virtual double fractionCompleted() const;
    virtual uint32_t fractionPerMille() const;
    virtual void incrementBy(int64_t n) { completed_ += n; }
    virtual bool isCancelled() const { return cancelled_; }
    virtual bool isFinished() const;
    virtual bool isIndeterminate() const { return total_ <= 0; }
    virtual Ref<Progress> makeChild(int64_t total, int64_t pendingUnitCount);
    virtual void setCompletedUnitCount(int64_t completed) { completed_ = completed; }
    virtual void setTotalUnitCount(int64_t total) { total_ = total; }
    virtual int64_t totalUnitCount() const { return total_; }

    Ref<String> description() const override;

protected:
    void dealloc() override;

private:
    int64_t total_ = 0;
    int64_t completed_ = 0;
    Ref<Array> children_ = make<Array>();  // of ProgressChild, in the order added
    bool cancelled_ = false;
};

// One child of a progress and the parent units it stands for.
class JX_API ProgressChild : public Object {
    JX_CLASS(ProgressChild, Object)
public:
    Ref<Progress> child;
    int64_t pendingUnitCount = 0;
    Ref<String> description() const override;
protected:
    void dealloc() override { child = nullptr; }
};
