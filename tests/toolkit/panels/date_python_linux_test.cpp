// Differential check of the calendar against Python's datetime.date for every
// day of the years 1 to 9999: day numbers both ways and weekdays.
#include <gtest/gtest.h>

#include <cstdio>

#include "toolkit/panels/JXDate.h"

namespace {

// One line per day: year, month, day, ordinal (0001-01-01 is 1), ISO weekday.
constexpr const char* kReference =
    "python3 -c \""
    "import datetime,sys\n"
    "d=datetime.date(1,1,1); one=datetime.timedelta(days=1); out=sys.stdout\n"
    "while True:\n"
    "    out.write('%d %d %d %d %d\\n' % (d.year,d.month,d.day,d.toordinal(),d.isoweekday()))\n"
    "    if d==datetime.date.max: break\n"
    "    d+=one\n"
    "\"";

TEST(DatePython, EveryDayOfYears1To9999MatchesPython) {
    FILE* p = popen(kReference, "r");
    ASSERT_NE(p, nullptr) << "python3 is needed for this test";
    // Python's ordinal of 1970-01-01.
    constexpr int32_t kEpochOrdinal = 719163;
    int32_t y, m, d, ordinal, iso;
    int64_t days = 0;
    while (std::fscanf(p, "%d %d %d %d %d", &y, &m, &d, &ordinal, &iso) == 5) {
        const int32_t n = ordinal - kEpochOrdinal;
        Ref<JXDate> date = JXDate::make(y, m, d);
        ASSERT_EQ(date->dayNumber(), n) << y << "-" << m << "-" << d;
        ASSERT_EQ(date->weekday(), iso % 7) << y << "-" << m << "-" << d;
        Ref<JXDate> back = JXDate::fromDayNumber(n);
        ASSERT_TRUE(back->year == y && back->month == m && back->day == d) << "day number " << n;
        ++days;
    }
    EXPECT_EQ(pclose(p), 0);
    // The stream ended at 9999-12-31, not earlier.
    EXPECT_EQ(y, 9999);
    EXPECT_EQ(m, 12);
    EXPECT_EQ(d, 31);
    EXPECT_EQ(days, int64_t(ordinal));
}

}  // namespace
