// Standard metrics per form factor, and the driver-backed forms.
#include <gtest/gtest.h>

#include "support/JXTestDriver.h"
#include "toolkit/core/JXMetrics.h"

namespace {

// A test driver that reports a chosen form factor.
struct FormDriver : JXTestDriver {
    // Tests change this while the driver is installed, to see whether the metrics notice.
    int32_t ff = JX_FORM_DESKTOP;
    int32_t formFactorClass() override {
        // The base class's answer is dropped; the call is made for its log entry, which callCount
        // reads.
        JXTestDriver::formFactorClass();  // logged, so the calls can be counted
        return ff;
    }
};

// One expected value for the desktop set and one for tablets and phones. The width table uses the
// same struct.
struct HeightRow { int32_t kind, desktop, device; };

TEST(Metrics, StandardHeightsTable) {
    const HeightRow rows[] = {
        {JXKindButton, 28, 44},   {JXKindField, 24, 36},     {JXKindLabel, 16, 20},
        {JXKindCheckbox, 20, 32}, {JXKindRadio, 20, 32},     {JXKindSlider, 20, 32},
        {JXKindPopup, 26, 36},    {JXKindStepper, 26, 32},   {JXKindSegmented, 26, 32},
        {JXKindProgress, 12, 8},  {JXKindTextView, 24, 44},  {JXKindBox, 24, 44},
        {JXKindTable, 24, 44},    {-1, 24, 44},              {1000, 24, 44},
    };
    // Form factors the metrics do not know, such as -1 and 99, fall back to the desktop values.
    // Unknown kinds have a fallback too: -1 and 1000 expect 24 on the desktop and 44 on a device.
    const int32_t desktops[] = {JX_FORM_ANY, JX_FORM_DESKTOP, 4, -1, 99};
    const int32_t devices[] = {JX_FORM_TABLET, JX_FORM_PHONE};
    for (const auto& r : rows) {
        for (int32_t ff : desktops) EXPECT_EQ(JXMetrics::stdHeightFor(r.kind, ff), r.desktop) << r.kind << "/" << ff;
        for (int32_t ff : devices) EXPECT_EQ(JXMetrics::stdHeightFor(r.kind, ff), r.device) << r.kind << "/" << ff;
    }
}

TEST(Metrics, MinimumWidthsTable) {
    // Device values are not simply larger: a stepper grows from 60 to 96, while a button shrinks
    // from 80 to 64.
    const HeightRow rows[] = {
        {JXKindButton, 80, 64},      {JXKindField, 120, 120},  {JXKindSlider, 120, 120},
        {JXKindProgress, 120, 120},  {JXKindSegmented, 120, 120}, {JXKindPopup, 100, 100},
        {JXKindStepper, 60, 96},     {JXKindLabel, 60, 60},    {JXKindCheckbox, 60, 60},
        {JXKindGLView, 60, 60},
    };
    for (const auto& r : rows) {
        for (int32_t ff : {0, 1, 4}) EXPECT_EQ(JXMetrics::minWidthFor(r.kind, ff), r.desktop) << r.kind;
        for (int32_t ff : {2, 3}) EXPECT_EQ(JXMetrics::minWidthFor(r.kind, ff), r.device) << r.kind;
    }
}

TEST(Metrics, SpacingsAndRealm) {
    struct Row { int32_t ff; bool device; int32_t nav, row, gutter; };
    const Row rows[] = {
        {0, false, 28, 8, 12}, {1, false, 28, 8, 12}, {2, true, 44, 12, 16},
        {3, true, 44, 12, 16}, {4, false, 28, 8, 12}, {-2, false, 28, 8, 12},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(JXMetrics::deviceRealm(r.ff), r.device) << r.ff;
        EXPECT_EQ(JXMetrics::navBarHeightFor(r.ff), r.nav) << r.ff;
        EXPECT_EQ(JXMetrics::rowSpacingFor(r.ff), r.row) << r.ff;
        EXPECT_EQ(JXMetrics::gutterFor(r.ff), r.gutter) << r.ff;
    }
}

TEST(Metrics, DriverFormsAskTheDriverEveryCall) {
    Ref<FormDriver> d = make<FormDriver>();
    gDriver = d;
    // A width of 0 or less means not given, and the kind's minimum width is used: 120 for a field.
    // The height comes from the standard table, 24 on the desktop. The position is passed through
    // unchanged.
    EXPECT_EQ(JXMetrics::stdFrame(JXKindField, 10, 20, 0), (JXRect{10, 20, 120, 24}));
    EXPECT_EQ(JXMetrics::stdFrame(JXKindField, 10, 20, 200), (JXRect{10, 20, 200, 24}));
    EXPECT_EQ(JXMetrics::stdFrame(JXKindField, 10, 20, -5), (JXRect{10, 20, 120, 24}));  // not given
    EXPECT_EQ(JXMetrics::stdHeight(JXKindButton), 28);
    EXPECT_EQ(JXMetrics::gutter(), 12);
    const int before = d->callCount(JXOpFormFactorClass);
    d->ff = JX_FORM_PHONE;  // no caching: the next calls see the change
    EXPECT_EQ(JXMetrics::stdHeight(JXKindButton), 44);
    EXPECT_EQ(JXMetrics::minWidth(JXKindStepper), 96);
    EXPECT_EQ(JXMetrics::navBarHeight(), 44);
    EXPECT_EQ(JXMetrics::rowSpacing(), 12);
    EXPECT_EQ(JXMetrics::gutter(), 16);
    EXPECT_EQ(JXMetrics::stdFrame(JXKindButton, -3, 4, 0), (JXRect{-3, 4, 64, 44}));
    // Six calls were made since the count was taken: stdHeight, minWidth, navBarHeight,
    // rowSpacing, gutter and stdFrame. stdFrame needs both a width and a height but may ask the
    // driver just once.
    EXPECT_EQ(d->callCount(JXOpFormFactorClass), before + 6);
    gDriver = nullptr;
    // Without a driver the desktop set applies.
    EXPECT_EQ(JXMetrics::stdHeight(JXKindButton), 28);
    EXPECT_EQ(JXMetrics::stdFrame(JXKindStepper, 0, 0, 0), (JXRect{0, 0, 60, 26}));
}

}  // namespace
