// The date picker: stepping by day, month and year with the day clamped to
// the month, the text form, a null date, and its drawing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/ControlHarness.h"
#include "toolkit/controls/JXDatePicker.h"

using jxtest::ActionCounter;
using jxtest::ControlHarness;
using Op = JXTestGraphics::Op;

namespace {

std::string shown(const JXDatePicker* p) {
    char buf[11];
    p->formatInto(buf);
    return buf;
}

TEST(DatePickerSteps, NewPickerShowsTheFirstDayOf2000) {
    Ref<JXDatePicker> p = make<JXDatePicker>();
    EXPECT_EQ(p->year(), 2000);
    EXPECT_EQ(p->month(), 1);
    EXPECT_EQ(p->day(), 1);
    EXPECT_EQ(shown(p), "2000-01-01");
    EXPECT_STREQ(p->date()->zone->name, "UTC");
}

// Each row: a start date, one step, then the dates after each step in turn.
TEST(DatePickerSteps, MonthYearAndDayStepsClampTheDay) {
    enum Unit { Day, Month, Year };
    struct Case {
        int32_t y, m, d;
        Unit unit;
        std::vector<int32_t> deltas;
        std::vector<std::string> after;
    } cases[] = {
        {2000, 1, 31, Month, {1, 1}, {"2000-02-29", "2000-03-29"}},
        {2000, 1, 15, Month, {-1}, {"1999-12-15"}},
        {2000, 12, 10, Month, {13}, {"2002-01-10"}},
        {2000, 3, 31, Month, {-13}, {"1999-02-28"}},
        {2000, 5, 31, Month, {-24, 1}, {"1998-05-31", "1998-06-30"}},
        {2000, 2, 29, Year, {1, 3}, {"2001-02-28", "2004-02-28"}},
        {2000, 3, 1, Day, {-1, 1, 365}, {"2000-02-29", "2000-03-01", "2001-03-01"}},
    };
    for (const Case& c : cases) {
        Ref<JXDatePicker> p = make<JXDatePicker>();
        p->setDate(JXDate::make(c.y, c.m, c.d));
        for (size_t k = 0; k < c.deltas.size(); ++k) {
            if (c.unit == Day) p->stepDay(c.deltas[k]);
            else if (c.unit == Month) p->stepMonth(c.deltas[k]);
            else p->stepYear(c.deltas[k]);
            EXPECT_EQ(shown(p), c.after[k]) << c.y << "-" << c.m << "-" << c.d << " step " << k;
        }
    }
}

TEST(DatePickerSteps, DaysInMonth) {
    struct Case {
        int32_t y, m, days;
    } cases[] = {{1900, 2, 28}, {2000, 2, 29}, {2004, 2, 29}, {2001, 2, 28}, {2001, 4, 30},
                 {2001, 11, 30}, {2001, 12, 31}, {2001, 13, 31}, {2001, 0, 31}};
    for (const Case& c : cases) EXPECT_EQ(JXDatePicker::daysInMonth(c.y, c.m), c.days) << c.y << "-" << c.m;
}

// Day steps keep zone, time and microsecond; month and year steps give a
// UTC date with microsecond 0 and the same wall-clock time.
TEST(DatePickerSteps, MonthAndYearStepsResetZoneAndMicrosecond) {
    Ref<JXTimeZone> z = JXTimeZone::make("CET", 60);
    Ref<JXDate> start = JXDate::makeMicro(2001, 6, 15, 13, 45, 30, 250);
    start->setZone(z);
    for (int which = 0; which < 4; ++which) {
        Ref<JXDatePicker> p = make<JXDatePicker>();
        p->setDate(start);
        EXPECT_EQ(p->date().get(), start.get());  // shared, not copied
        if (which == 0) p->stepDay(3);
        if (which == 1) p->stepMonth(1);
        if (which == 2) p->stepYear(-1);
        if (which == 3) p->stepMonth(0);  // still a fresh UTC copy
        Ref<JXDate> d = p->date();
        EXPECT_NE(d.get(), start.get());
        EXPECT_EQ(d->hour, 13);
        EXPECT_EQ(d->minute, 45);
        EXPECT_EQ(d->second, 30);
        if (which == 0) {
            EXPECT_EQ(d->zone.get(), z.get());
            EXPECT_EQ(d->micro, 250);
        } else {
            EXPECT_STREQ(d->zone->name, "UTC");
            EXPECT_EQ(d->zone->offsetMinutes, 0);
            EXPECT_EQ(d->micro, 0);
        }
    }
}

TEST(DatePickerSteps, NullDateIsIgnored) {
    Ref<JXDatePicker> p = make<JXDatePicker>();
    p->setDate(JXDate::make(2024, 7, 4));
    p->setDate(nullptr);
    EXPECT_EQ(shown(p), "2024-07-04");
    p->stepMonth(1);
    EXPECT_EQ(shown(p), "2024-08-04");
}

TEST(DatePickerSteps, OddFieldsStillFormatAsTenCharacters) {
    Ref<JXDatePicker> p = make<JXDatePicker>();
    p->setDate(JXDate::make(12345, 123, -4));
    const std::string s = shown(p);
    EXPECT_EQ(s.size(), 10u);
    EXPECT_EQ(s, "2345-23-04");
    // A month outside 1..12 is stepped by the same rules.
    p->setDate(JXDate::make(2000, 14, 31));
    p->stepMonth(0);
    EXPECT_EQ(shown(p), "2001-02-28");
    p->stepMonth(-100000000);  // far steps end at once
    EXPECT_GE(p->month(), 1);
    EXPECT_LE(p->month(), 12);
}

// Steps past the 32-bit year range stop at its ends instead of wrapping round
// to a year at the other end.
TEST(DatePickerSteps, YearStepsSaturateAtTheEndsOfTheRange) {
    struct Case {
        int32_t from;
        bool byYears;
        int32_t delta;
        int32_t year;
    } cases[] = {
        {2000, true, INT32_MAX, INT32_MAX},
        {2000, true, INT32_MIN, INT32_MIN + 2000},
        {-5, true, INT32_MIN, INT32_MIN},
        {INT32_MAX - 1, true, 5, INT32_MAX},
        {2000, true, -3000, -1000},  // negative years are years, not wrapping
        {INT32_MAX, false, 12, INT32_MAX},
        {INT32_MIN, false, -13, INT32_MIN},
    };
    for (const Case& c : cases) {
        Ref<JXDatePicker> p = make<JXDatePicker>();
        p->setDate(JXDate::make(c.from, 3, 15));
        if (c.byYears) p->stepYear(c.delta);
        else p->stepMonth(c.delta);
        EXPECT_EQ(p->year(), c.year) << c.from << " " << c.delta;
        EXPECT_EQ(p->day(), 15) << c.from << " " << c.delta;
    }
}

TEST(DatePickerClass, MadeByName) {
    Ref<Object> o = Ref<Object>::adopt(_wqc_class_new(String::withCString("JXDatePicker")));
    auto* p = jxCast<JXDatePicker>(o.get());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->year(), 2000);
}

class DatePickerTest : public ::testing::TestWithParam<JXTestMode> {
protected:
    void TearDown() override { h.close(); }
    ControlHarness h;
};

TEST_P(DatePickerTest, DrawsTextAndArrowsAndFiresOnClick) {
    h.open(GetParam());
    Ref<ActionCounter> target = make<ActionCounter>();
    Ref<JXDatePicker> p = h.add(make<JXDatePicker>(), {10, 10, 120, 24});
    p->setAction(target->action());
    p->setDate(JXDate::make(2026, 12, 13));
    h.show();
    auto texts = h.drawnBy(p, Op::DrawText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "2026-12-13");
    EXPECT_EQ(texts[0].r.x, 6);
    EXPECT_EQ(texts[0].r.y, 6);
    auto tri = h.drawnBy(p, Op::FillTriangle);
    ASSERT_EQ(tri.size(), 2u);
    EXPECT_EQ(tri[0].values, (std::vector<int32_t>{110, 5, 104, 10, 116, 10}));
    EXPECT_EQ(tri[1].values, (std::vector<int32_t>{110, 19, 104, 14, 116, 14}));
    h.pressIn(p, 110, 5);
    EXPECT_EQ(target->fired, 1);
    EXPECT_EQ(p->day(), 13);  // the application decides what a click steps
}

INSTANTIATE_TEST_SUITE_P(Modes, DatePickerTest, jxtest::kAllModes, jxtest::modeName);

}  // namespace
