// A program's own observer on a table's scroll view, for the tests on each
// driver that the observer neither stops the native rows nor misses an
// offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/Object.h"
#include "toolkit/views/JXScrollView.h"

namespace jxtest {

// What a program hears through the observer it set on a scroll view.
struct ScrollSpy : Object, JXScrollObserver {
    std::vector<int32_t> heard;
    void scrollViewDidScroll(JXScrollView* s) override { heard.push_back(s->scrollPx()); }
};

// Where a driver's native table or outline stands, and when the program
// sets its observer: straight in the window after the reload, or in a scroll
// view the program gave it before the reload.
struct ObserverCase {
    const char* name;
    bool outline, inScrollView, beforeReload;
};
inline constexpr ObserverCase kObserverCases[] = {
    {"table, observer set after the reload", false, false, false},
    {"table in the program's scroll view, observer set before the reload", false, true, true},
    {"outline, observer set after the reload", true, false, false},
    {"outline in the program's scroll view, observer set before the reload", true, true, true},
};

// Another observer in place of spy, then none, for a scroll view the
// program has at mid: the rows still follow the program. pass() runs the
// display pass; shownAt(off, step) checks, the driver's way, that the native
// rows show offset off ("to the top", then "with no observer"). The caller
// stops when this ends with a fatal failure; heardWhenReplaced, when given,
// is how many offsets spy had heard when it was replaced.
template <class Pass, class ShownAt>
void replaceThenClearObserver(JXScrollView* sv, ScrollSpy* spy, int32_t mid, Pass pass, ShownAt shownAt,
                              size_t* heardWhenReplaced = nullptr) {
    Ref<ScrollSpy> second = make<ScrollSpy>();
    sv->setScrollObserver(second.get());
    sv->scrollTo(0);
    pass();
    shownAt(0, "to the top");
    ASSERT_FALSE(second->heard.empty());
    EXPECT_EQ(second->heard.back(), 0);
    const size_t firstHeard = spy->heard.size();
    if (heardWhenReplaced) *heardWhenReplaced = firstHeard;
    sv->setScrollObserver(nullptr);
    sv->scrollTo(mid);
    pass();
    shownAt(mid, "with no observer");
    EXPECT_EQ(spy->heard.size(), firstHeard);  // replaced: told no more
    EXPECT_EQ(second->heard.back(), 0);        // cleared: told no more
}

}  // namespace jxtest
