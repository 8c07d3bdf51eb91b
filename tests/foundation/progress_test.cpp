/*
 * Checks how progress objects turn counted units into a fraction, how children add their share to
 * a parent, and how cancelling travels through the tree. A child is worth a fixed number of its
 * parent's units, and its own fraction decides how many of them count as done.
 */
#include <gtest/gtest.h>

#include "foundation/Progress.h"

namespace {

struct FractionCase {
    int64_t total, completed;
    double fraction;
    uint32_t perMille;
    bool indeterminate, finished;
};

TEST(Progress, FractionTable) {
    // A total of 0 or less has no meaningful fraction, so it reads as indeterminate with 0.
    // Otherwise the fraction is kept between 0 and 1: 150 of 100 gives 1 and -5 of 100 gives 0.
    const FractionCase cases[] = {
        {0, 5, 0, 0, true, false},     {-3, 5, 0, 0, true, false},   {100, 150, 1, 1000, false, true},
        {100, -5, 0, 0, false, false}, {100, 100, 1, 1000, false, true}, {100, 50, 0.5, 500, false, false},
    };
    for (const auto& c : cases) {
        Ref<Progress> p = Progress::withTotal(c.total);
        p->setCompletedUnitCount(c.completed);
        EXPECT_DOUBLE_EQ(p->fractionCompleted(), c.fraction) << c.total << "/" << c.completed;
        EXPECT_EQ(p->fractionPerMille(), c.perMille);
        EXPECT_EQ(p->isIndeterminate(), c.indeterminate);
        EXPECT_EQ(p->isFinished(), c.finished);
    }
    Ref<Progress> third = Progress::withTotal(3);
    third->incrementBy(1);
    // One third is 333.33 per mille and is reported as the whole number 333.
    EXPECT_EQ(third->fractionPerMille(), 333u);
}

TEST(Progress, ChildrenContributeTheirPendingUnits) {
    Ref<Progress> parent = Progress::withTotal(10);
    parent->setCompletedUnitCount(2);
    // The first argument is the child's own total, the second its worth in parent units. With 1 of
    // 2 done it adds half of 4, so the parent has (2 + 2) / 10 = 0.4.
    Ref<Progress> child = parent->makeChild(2, 4);
    child->incrementBy(1);
    EXPECT_DOUBLE_EQ(parent->fractionCompleted(), 0.4);
    EXPECT_EQ(parent->fractionPerMille(), 400u);
    parent->makeChild(0, 3);  // indeterminate children contribute nothing
    EXPECT_DOUBLE_EQ(parent->fractionCompleted(), 0.4);

    // Nested: a grandchild half done inside a child worth all of a parent's units.
    Ref<Progress> root = Progress::withTotal(4);
    // Here mid is worth all 4 units of root, and leaf all 2 of mid. With 5 of 10 done in leaf, mid
    // is at 1 of 2 and root at 2 of 4.
    Ref<Progress> mid = root->makeChild(2, 4);
    Ref<Progress> leaf = mid->makeChild(10, 2);
    leaf->setCompletedUnitCount(5);
    EXPECT_DOUBLE_EQ(root->fractionCompleted(), 0.5);
}

TEST(Progress, SameChildTwiceCountsTwice) {
    Ref<Progress> parent = Progress::withTotal(20);
    Ref<Progress> child = Progress::withTotal(1);
    child->setCompletedUnitCount(1);
    parent->addChild(child, 5);
    // Adding a child again is not merged with the first time: 5 + 5 of 20 gives 0.5. The null
    // child below adds nothing.
    parent->addChild(child, 5);
    parent->addChild(nullptr, 5);
    EXPECT_DOUBLE_EQ(parent->fractionCompleted(), 0.5);
}

TEST(Progress, CancelSpreadsDownOnly) {
    Ref<Progress> root = Progress::withTotal(1);
    Ref<Progress> child = root->makeChild(1, 1);
    Ref<Progress> grandchild = child->makeChild(1, 1);
    child->cancel();
    // Cancelling child reached grandchild but must leave its parent running.
    EXPECT_FALSE(root->isCancelled());
    EXPECT_TRUE(grandchild->isCancelled());
    root->cancel();
    EXPECT_TRUE(root->isCancelled());
    Ref<Progress> late = Progress::withTotal(1);
    // Joining a parent that is already cancelled cancels the child at once, so work added late
    // does not go on unnoticed.
    root->addChild(late, 1);
    EXPECT_TRUE(late->isCancelled());
}

TEST(Progress, Description) {
    Ref<Progress> p = Progress::withTotal(10);
    p->setCompletedUnitCount(-1);
    // The count is printed as it was set, -1. The limit at 0 applies to the fraction and does not
    // change the stored count.
    EXPECT_STREQ(p->description()->cString(), "<Progress>(10, -1, 0)");
}

}  // namespace
