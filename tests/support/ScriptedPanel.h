// A file panel that runs a test's next step once, from inside its modal loop
// (its first pass through syncMask). A step that stopped at a failed
// assertion of its own and left the panel open cancels it, so the loop does
// not wait for ever for input the step never gave (cases run in a loop each
// get the same guard).
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "toolkit/panels/JXFilePanel.h"

namespace jxtest {

struct ScriptedPanel : JXFilePanel {
    std::function<void()> onTurn;
    void syncMask() override {
        JXFilePanel::syncMask();
        if (!onTurn) return;
        auto f = std::move(onTurn);
        onTurn = nullptr;
        const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
        const int before = result->total_part_count();
        f();
        for (int i = before; i < result->total_part_count() && !isDone(); ++i)
            if (result->GetTestPartResult(i).fatally_failed()) onCancel(nullptr);
    }
};

}  // namespace jxtest
