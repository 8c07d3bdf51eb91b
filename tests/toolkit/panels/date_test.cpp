// Dates and time zones: the calendar, weekdays, epoch seconds, shifts,
// conversions between zones and offsets as text.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>

#include "foundation/String.h"
#include "support/JXTestDriver.h"
#include "toolkit/panels/JXDate.h"

namespace {

// Checks the date class from the calendar upwards: day numbers and weekdays first, then epoch
// seconds, shifts, zones and the driver's clock, which build on them. Most tests are tables of
// known dates, backed by walks over long ranges of day numbers that check each date against its
// neighbour or convert it back. Results are compared field by field through one helper, because
// two dates can name the same instant with different fields. The clock test swaps the global
// driver and must put it back to null; the other tests share no state.
struct Ymd {
    int32_t y, m, d;
};

// Compares the seven calendar and time fields but not the zone, which callers check themselves
// where it matters. It takes a plain pointer, so a temporary date passed in lives until the call
// ends.
void expectFields(const JXDate* d, int32_t y, int32_t mo, int32_t dd, int32_t h, int32_t mi, int32_t s,
                  int32_t us, const char* what) {
    // Failures are reported at the lines in here, so the trace names the case that called.
    SCOPED_TRACE(what);
    // A fatal assertion returns from this helper only: it guards the reads below, while the
    // calling test goes on.
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->year, y);
    EXPECT_EQ(d->month, mo);
    EXPECT_EQ(d->day, dd);
    EXPECT_EQ(d->hour, h);
    EXPECT_EQ(d->minute, mi);
    EXPECT_EQ(d->second, s);
    EXPECT_EQ(d->micro, us);
}

// ---- calendar -----------------------------------------------------------------------------------

TEST(DateCalendar, DayNumbersOfKnownDates) {
    // Day 0 is 1970-01-01, and year 0 exists as a leap year: its 366 days lead from -719528 to
    // -719162, the first day of year 1. In the overflow rows, January 32 is February 1, March 0 is
    // February 29, and month 0 is December of the year before.
    const struct {
        Ymd date;
        int32_t n;
    } rows[] = {
        {{1970, 1, 1}, 0},         {{2000, 3, 1}, 11017},      {{1969, 12, 31}, -1},
        {{0, 3, 1}, -719468},      {{0, 1, 1}, -719528},       {{-1, 12, 31}, -719529},
        {{0, 2, 29}, -719469},     {{2024, 3, 7}, 19789},      {{1, 1, 1}, -719162},
        // Days and months outside their ranges run on into the neighbours.
        {{2024, 1, 32}, 19754},    {{2024, 3, 0}, 19782},      {{2023, 13, 1}, 19723},
        {{2024, 0, 1}, 19692},     {{2024, -1, 1}, 19662},     {{2023, 14, 1}, 19754},
    };
    for (const auto& r : rows) {
        Ref<JXDate> d = JXDate::make(r.date.y, r.date.m, r.date.d);
        EXPECT_EQ(d->dayNumber(), r.n) << r.date.y << "-" << r.date.m << "-" << r.date.d;
    }
    Ref<JXDate> yearZero = JXDate::fromDayNumber(-719468);
    expectFields(yearZero, 0, 3, 1, 0, 0, 0, 0, "year 0, March 1");
}

TEST(DateCalendar, DayNumberRoundTripAcrossYearZero) {
    // Every day from 221 BCE to 2243 CE, each one day after the last.
    Ref<JXDate> prev = JXDate::fromDayNumber(-800000);
    // Starts one past the seed, so prev is always the day just before d.
    for (int32_t n = -800000 + 1; n <= 100000; ++n) {
        Ref<JXDate> d = JXDate::fromDayNumber(n);
        ASSERT_EQ(d->dayNumber(), n);
        const bool nextDay = d->year == prev->year && d->month == prev->month && d->day == prev->day + 1;
        // The length check catches skipped days, such as January 30 followed by February 1. It
        // also catches an extra day: January 32 would pass as nextDay, but the step to February 1
        // would then fail.
        const bool nextMonth = d->year == prev->year && d->month == prev->month + 1 && d->day == 1 &&
                               prev->day == JXDate::daysInMonth(prev->year, prev->month);
        const bool nextYear = d->year == prev->year + 1 && d->month == 1 && d->day == 1 && prev->month == 12 &&
                              prev->day == 31;
        ASSERT_TRUE(nextDay || nextMonth || nextYear) << "day number " << n;
        // Weekdays must run on without a break across months, year zero and the epoch, with 6
        // followed by 0.
        ASSERT_EQ(d->weekday(), (prev->weekday() + 1) % 7) << "day number " << n;
        prev = d;
    }
}

TEST(DateCalendar, DayNumberRoundTripOverTheWholeRange) {
    // Every day number of 32 bits names a date that gives it back, with the
    // ends of the range included.
    for (int64_t n = INT32_MIN; n <= INT32_MAX; n += 7919) {
        // The counter is 64 bits wide because its last step goes past INT32_MAX, where a 32-bit
        // counter would overflow. Narrowing is exact for every value the loop lets in.
        Ref<JXDate> d = JXDate::fromDayNumber(int32_t(n));
        ASSERT_EQ(d->dayNumber(), int32_t(n));
        ASSERT_GE(d->month, 1);
        ASSERT_LE(d->month, 12);
        ASSERT_GE(d->day, 1);
        ASSERT_LE(d->day, JXDate::daysInMonth(d->year, d->month));
    }
    // The stride above starts on INT32_MIN but makes its last stop 2617 short of INT32_MAX, so the
    // ends are tested by themselves.
    for (int32_t n : {INT32_MIN, INT32_MIN + 1, INT32_MAX - 1, INT32_MAX}) {
        Ref<JXDate> d = JXDate::fromDayNumber(n);
        EXPECT_EQ(d->dayNumber(), n);
        EXPECT_GE(d->weekday(), 0);
        EXPECT_LE(d->weekday(), 6);
    }
    // Adding the epoch's weekday to a day number this large would overflow 32 bits; a wrapped sum
    // would break the step from one day to the next.
    EXPECT_EQ(JXDate::fromDayNumber(INT32_MAX)->weekday(), (JXDate::fromDayNumber(INT32_MAX - 1)->weekday() + 1) % 7);
}

TEST(DateCalendar, WeekdaysOnBothSidesOfTheEpoch) {
    // 0 is Sunday and 6 is Saturday. Before the epoch a plain remainder goes negative: 1969-12-27
    // is day -5, and (-5 + 4) % 7 is -1 in C++, where the answer must be 6.
    const struct {
        Ymd date;
        int32_t weekday;
    } rows[] = {
        {{1970, 1, 1}, 4},  {{1969, 12, 28}, 0}, {{1969, 12, 27}, 6}, {{1969, 12, 31}, 3},
        {{1969, 12, 29}, 1}, {{1969, 12, 26}, 5}, {{2024, 3, 7}, 4},   {{0, 1, 1}, 6},
        {{-1, 12, 31}, 5},  {{2000, 1, 1}, 6},
    };
    for (const auto& r : rows)
        EXPECT_EQ(JXDate::make(r.date.y, r.date.m, r.date.d)->weekday(), r.weekday)
            << r.date.y << "-" << r.date.m << "-" << r.date.d;
}

TEST(DateCalendar, MonthLengthsAndLeapYears) {
    // Months outside 1 to 12 answer 31 and are not wrapped: counted back, month -3 would be
    // September with 30 days. The leap rule holds below zero too, so -4 and -400 are leap years
    // and -100 is not.
    const struct {
        int32_t y, m, days;
    } rows[] = {
        {2023, 13, 31}, {1900, 2, 28}, {2000, 2, 29}, {2024, 2, 29}, {2023, 2, 28}, {0, 2, 29},
        {-4, 2, 29},    {-100, 2, 28}, {2024, 4, 30}, {2024, 11, 30}, {2024, 0, 31}, {2024, -3, 31},
    };
    for (const auto& r : rows) EXPECT_EQ(JXDate::daysInMonth(r.y, r.m), r.days) << r.y << "-" << r.m;
    EXPECT_TRUE(JXDate::isLeapYear(-400));
    EXPECT_FALSE(JXDate::isLeapYear(-1));
}

// ---- epoch seconds --------------------------------------------------------------------------------

TEST(DateEpoch, EpochSecondsAndTheir32BitEnds) {
    // The result is cut to 32 bits, so one second past either end comes out at the other end. The
    // last row is 19789 days of 86400 seconds plus 32703 seconds for 09:05:03.
    const struct {
        int32_t y, mo, d, h, mi, s;
        int32_t expected;
    } rows[] = {
        {1970, 1, 1, 0, 0, 0, 0},
        {1969, 12, 31, 23, 59, 59, -1},
        {2038, 1, 19, 3, 14, 7, INT32_MAX},
        {2038, 1, 19, 3, 14, 8, INT32_MIN},  // wraps
        {1901, 12, 13, 20, 45, 52, INT32_MIN},
        {1901, 12, 13, 20, 45, 51, INT32_MAX},  // wraps
        {2024, 3, 7, 9, 5, 3, 1709802303},
    };
    for (const auto& r : rows)
        EXPECT_EQ(JXDate::makeTime(r.y, r.mo, r.d, r.h, r.mi, r.s)->epochSeconds(), r.expected) << r.y;
}

TEST(DateEpoch, FromEpochSeconds) {
    // Negative seconds must round down to the day: -1 belongs to day -1 at 23:59:59, not to day 0
    // with a negative time.
    expectFields(JXDate::fromEpochSeconds(-1, 0), 1969, 12, 31, 23, 59, 59, 0, "-1");
    expectFields(JXDate::fromEpochSeconds(0, 0), 1970, 1, 1, 0, 0, 0, 0, "0");
    expectFields(JXDate::fromEpochSeconds(INT32_MAX, 5), 2038, 1, 19, 3, 14, 7, 5, "max");
    expectFields(JXDate::fromEpochSeconds(INT32_MIN, 0), 1901, 12, 13, 20, 45, 52, 0, "min");
    // Microseconds are kept as given, not normalised.
    expectFields(JXDate::fromEpochSeconds(86400, 2500000), 1970, 1, 2, 0, 0, 0, 2500000, "micro");
    EXPECT_STREQ(JXDate::fromEpochSeconds(0, 0)->zone->name, "UTC");
}

// ---- shifts -----------------------------------------------------------------------------------------

TEST(DateShift, MonthsAndYearsClampTheDayDown) {
    // The month count is carried into the year with rounding down, also below zero: May 2024 less
    // 25 months is April 2022, and January of year 0 less one is December of year -1. Only then is
    // the day cut to the new month's length, so 31 becomes 30 there. February 29 plus one month
    // stays on the 29th and does not move to the month's end.
    const struct {
        Ymd from;
        int32_t months;
        Ymd to;
    } rows[] = {
        {{2024, 1, 31}, 1, {2024, 2, 29}},  {{2023, 1, 31}, 1, {2023, 2, 28}},   {{2024, 2, 29}, 12, {2025, 2, 28}},
        {{2024, 1, 15}, -1, {2023, 12, 15}}, {{2024, 3, 31}, -1, {2024, 2, 29}}, {{2024, 2, 29}, 1, {2024, 3, 29}},
        {{0, 1, 31}, -1, {-1, 12, 31}},     {{-1, 12, 31}, 2, {0, 2, 29}},      {{2024, 5, 31}, -25, {2022, 4, 30}},
    };
    for (const auto& r : rows) {
        // A time other than midnight shows that month shifts leave the clock fields alone.
        Ref<JXDate> from = JXDate::makeTime(r.from.y, r.from.m, r.from.d, 10, 20, 30);
        Ref<JXDate> to = from->addingMonths(r.months);
        expectFields(to, r.to.y, r.to.m, r.to.d, 10, 20, 30, 0, "addingMonths");
        // The shifted date refers to the very same zone object, not to an equal one.
        EXPECT_EQ(to->zone.get(), from->zone.get());
    }
    expectFields(JXDate::make(2024, 2, 29)->addingYears(1), 2025, 2, 28, 0, 0, 0, 0, "addingYears");
    expectFields(JXDate::make(2024, 2, 29)->addingYears(-4), 2020, 2, 29, 0, 0, 0, 0, "addingYears back");
    // A day past the month's end is clamped, never raised.
    expectFields(JXDate::make(2024, 2, 10)->addingMonths(1), 2024, 3, 10, 0, 0, 0, 0, "no raise");
}

TEST(DateShift, SecondsAndMicrosecondsCrossMidnight) {
    // One step from the new year in every field, so a single microsecond has to carry all the way
    // up to the year, while a whole second leaves the microseconds as they are.
    Ref<JXDate> late = JXDate::makeMicro(2023, 12, 31, 23, 59, 59, 999999);
    expectFields(late->addingSeconds(1), 2024, 1, 1, 0, 0, 0, 999999, "+1 s");
    expectFields(late->addingMicroseconds(1), 2024, 1, 1, 0, 0, 0, 0, "+1 us");
    Ref<JXDate> midnight = JXDate::make(2024, 3, 1);
    expectFields(midnight->addingSeconds(-1), 2024, 2, 29, 23, 59, 59, 0, "-1 s");
    expectFields(midnight->addingMicroseconds(-1), 2024, 2, 29, 23, 59, 59, 999999, "-1 us");
    expectFields(midnight->addingMinutes(-1), 2024, 2, 29, 23, 59, 0, 0, "-1 min");
    expectFields(midnight->addingHours(25), 2024, 3, 2, 1, 0, 0, 0, "+25 h");
    expectFields(midnight->addingDays(-366), 2023, 3, 1, 0, 0, 0, 0, "-366 d");
    expectFields(midnight->addingWeeks(2), 2024, 3, 15, 0, 0, 0, 0, "+2 w");
    expectFields(JXDate::makeTime(2024, 3, 1, 7, 8, 9)->addingDays(1), 2024, 3, 2, 7, 8, 9, 0, "time kept");
    // -2147483648 microseconds round down to -2148 seconds plus 516352 microseconds. 2148 seconds
    // are 35 minutes 48 seconds, which leads back from midnight to 23:24:12.
    expectFields(midnight->addingMicroseconds(INT32_MIN), 2024, 2, 29, 23, 24, 12, 516352, "min us");
}

TEST(DateShift, LongShiftsInMinutesAndHoursDoNotWrap) {
    // 40 million minutes are 2.4 billion seconds: past 2^31.
    Ref<JXDate> start = JXDate::make(2000, 1, 1);
    expectFields(start->addingMinutes(40000000), 2076, 1, 19, 18, 40, 0, 0, "minutes");
    // 700000 hours are 2.52 billion seconds. Going back 29166 days and 16 hours lands at 08:00 on
    // the day before.
    expectFields(start->addingHours(-700000), 1920, 2, 23, 8, 0, 0, 0, "hours");
    // The shift itself fits in 32 bits, but its sum with the start's epoch seconds does not.
    expectFields(JXDate::makeTime(2000, 1, 1, 12, 0, 0)->addingSeconds(INT32_MAX), 2068, 1, 19, 15, 14, 7, 0,
                 "seconds");
    // 200 million years are 2.4 billion months, so the month arithmetic needs more than 32 bits as
    // well.
    expectFields(start->addingYears(200000000), 200002000, 1, 1, 0, 0, 0, 0, "years");
}

TEST(DateShift, ShiftsLeaveTheReceiverAlone) {
    Ref<JXDate> d = JXDate::makeMicro(2024, 3, 7, 9, 5, 3, 7);
    // The results are dropped on purpose: each shift returns a new date, and only the receiver is
    // checked afterwards.
    d->addingDays(3);
    d->addingMonths(5);
    d->addingSeconds(-90000);
    d->inZone(JXTimeZone::named("JST"));
    expectFields(d, 2024, 3, 7, 9, 5, 3, 7, "receiver");
    // Whole calendar days are counted and the time of day is ignored: from 09:05 on March 7 to
    // midnight on April 1 is less than 25 full days, yet the answer is 25.
    EXPECT_EQ(d->daysUntil(JXDate::make(2024, 4, 1)), 25);
    EXPECT_EQ(JXDate::make(2024, 4, 1)->daysUntil(d), -25);
    EXPECT_EQ(d->daysUntil(nullptr), 0);
}

// ---- zones ----------------------------------------------------------------------------------------

TEST(DateZone, BuiltInTable) {
    EXPECT_EQ(JXTimeZone::knownCount(), 24);
    // Names must match in full and in case: "IST_" is a prefix of IST_IN and still finds nothing,
    // and neither does a trailing space.
    const struct {
        const char* name;
        int32_t offset;  // INT32_MIN: no such zone
    } rows[] = {
        {"UTC", 0},   {"IST", 60},     {"IST_IN", 330}, {"CHAST", 765},   {"PDT", -420}, {"NPT", 345},
        {"ist", INT32_MIN}, {"IST_", INT32_MIN}, {"", INT32_MIN},  {"UTC ", INT32_MIN},
    };
    for (const auto& r : rows) {
        Ref<JXTimeZone> z = JXTimeZone::named(r.name);
        // INT32_MIN marks a row whose name must not be found, since 0 is a real offset.
        if (r.offset == INT32_MIN) {
            EXPECT_EQ(z.get(), nullptr) << r.name;
        } else {
            ASSERT_NE(z.get(), nullptr) << r.name;
            EXPECT_EQ(z->offsetMinutes, r.offset);
            EXPECT_STREQ(z->name, r.name);
        }
    }
    EXPECT_EQ(JXTimeZone::named(nullptr).get(), nullptr);
    // Indexes run from 0 to 23; one step outside on either side gives null instead of reading past
    // the table.
    EXPECT_EQ(JXTimeZone::knownAt(-1).get(), nullptr);
    EXPECT_EQ(JXTimeZone::knownAt(24).get(), nullptr);
    EXPECT_STREQ(JXTimeZone::knownAt(0)->name, "UTC");
    EXPECT_STREQ(JXTimeZone::knownAt(23)->name, "PDT");
    EXPECT_EQ(JXTimeZone::knownAt(13)->offsetMinutes, 480);
    // Each call makes a new zone.
    EXPECT_NE(JXTimeZone::named("JST").get(), JXTimeZone::named("JST").get());
    // Two null names count as the same, but a null never equals a real name.
    EXPECT_TRUE(JXTimeZone::sameName(nullptr, nullptr));
    EXPECT_FALSE(JXTimeZone::sameName("a", nullptr));
}

TEST(DateZone, OffsetStrings) {
    // The sign comes from the whole offset, because -30 minutes has an hour part of 0 that cannot
    // carry it. Hours take as many digits as they need. INT32_MIN splits into 35791394 hours and 8
    // minutes, from a magnitude that does not fit in int32_t.
    const struct {
        int32_t minutes;
        const char* text;
    } rows[] = {
        {0, "Z"},          {330, "+05:30"},   {-300, "-05:00"}, {765, "+12:45"},
        {-30, "-00:30"},   {60, "+01:00"},    {-720, "-12:00"}, {6000, "+100:00"},
        {INT32_MIN, "-35791394:08"},          {INT32_MAX, "+35791394:07"},
    };
    for (const auto& r : rows)
        EXPECT_STREQ(JXTimeZone::make("X", r.minutes)->offsetString()->cString(), r.text) << r.minutes;
}

TEST(DateZone, ConversionKeepsTheInstant) {
    Ref<JXDate> utc = JXDate::make(2024, 1, 1);
    Ref<JXTimeZone> india = JXTimeZone::named("IST_IN");
    // The fields move by the difference of the offsets, here 330 minutes, so the clock reads 05:30
    // while the instant stays the same.
    Ref<JXDate> there = utc->inZone(india);
    expectFields(there, 2024, 1, 1, 5, 30, 0, 0, "IST_IN");
    EXPECT_EQ(there->zone.get(), india.get());
    EXPECT_TRUE(there->isSameInstant(utc));
    EXPECT_STREQ(india->offsetString()->cString(), "+05:30");

    // PST is eight hours behind, so 02:00 on New Year's Day turns into 18:00 of the old year. The
    // microseconds pass through unchanged.
    Ref<JXDate> west = JXDate::makeMicro(2024, 1, 1, 2, 0, 0, 42)->inZone(JXTimeZone::named("PST"));
    expectFields(west, 2023, 12, 31, 18, 0, 0, 42, "PST");
    // A null zone stands for UTC, here and in setZone.
    Ref<JXDate> back = west->inZone(nullptr);
    expectFields(back, 2024, 1, 1, 2, 0, 0, 42, "back to UTC");
    EXPECT_STREQ(back->zone->name, "UTC");
}

TEST(DateZone, ConversionOutsideThe32BitRangeKeepsTheDate) {
    // 2100 lies past the last 32-bit second; the conversion still names the
    // same day, and dates 2^32 seconds apart are different instants.
    Ref<JXDate> late = JXDate::makeTime(2100, 6, 1, 12, 0, 0);
    expectFields(late->inZone(JXTimeZone::named("JST")), 2100, 6, 1, 21, 0, 0, 0, "2100 in JST");
    expectFields(JXDate::makeTime(1800, 1, 1, 3, 0, 0)->inZone(JXTimeZone::named("EST")), 1799, 12, 31, 22, 0, 0,
                 0, "1800 in EST");
    // The 32-bit seconds of 2100 have wrapped, so reading them back gives a date 2^32 seconds
    // earlier, in the 1960s. Both dates report equal epochSeconds, which is why isSameInstant
    // cannot rely on that value alone.
    Ref<JXDate> early = JXDate::fromEpochSeconds(late->epochSeconds(), 0);
    EXPECT_EQ(early->epochSeconds(), late->epochSeconds());
    EXPECT_FALSE(late->isSameInstant(early));
}

TEST(DateZone, SameInstantAndRelabelling) {
    // The microseconds differ, 1 against 999, and the instants still count as equal: the
    // comparison works in whole seconds.
    Ref<JXDate> noon = JXDate::makeMicro(2024, 5, 5, 12, 0, 0, 1);
    Ref<JXDate> cet = JXDate::makeMicro(2024, 5, 5, 13, 0, 0, 999);
    cet->setZone(JXTimeZone::named("CET"));
    EXPECT_TRUE(noon->isSameInstant(cet));
    EXPECT_TRUE(cet->isSameInstant(noon));
    EXPECT_FALSE(noon->isSameInstant(nullptr));

    Ref<JXDate> relabelled = JXDate::makeTime(2024, 5, 5, 12, 0, 0);
    const int32_t before = relabelled->epochSeconds();
    // Unlike inZone, setZone changes the date in place and keeps its fields. The same noon one
    // hour east of UTC comes 3600 seconds earlier.
    relabelled->setZone(JXTimeZone::make("plus-one", 60));
    expectFields(relabelled, 2024, 5, 5, 12, 0, 0, 0, "relabelled");
    EXPECT_EQ(relabelled->epochSeconds(), before - 3600);
    EXPECT_EQ(relabelled->zoneOffsetMinutes(), 60);
    relabelled->setZone(nullptr);
    EXPECT_STREQ(relabelled->zone->name, "UTC");
    EXPECT_EQ(relabelled->zoneOffsetMinutes(), 0);
}

// ---- the driver's clock -----------------------------------------------------------------------------

TEST(DateClock, CurrentTimeWithAndWithoutADriver) {
    // The driver is a global that an earlier test may have left set, so it is cleared first.
    // Without one, the clock falls back to the epoch and the zone to UTC.
    gDriver = nullptr;
    expectFields(JXDate::currentDate(), 1970, 1, 1, 0, 0, 0, 0, "no driver");
    EXPECT_STREQ(JXTimeZone::systemZone()->name, "UTC");

    Ref<JXTestDriver> d = JXTestDriver::install();
    d->clockMs = 3723004;  // 01:02:03.004 after the test driver's start of 2026
    expectFields(JXDate::currentDate(), 2026, 1, 1, 1, 2, 3, 4000, "test driver");
    Ref<JXTimeZone> local = JXTimeZone::systemZone();
    EXPECT_STREQ(local->name, "local");
    // The count is read before currentDateLocal is called, and shows that currentDate did not ask
    // for the local offset: only systemZone did.
    EXPECT_EQ(d->callCount(JXOpLocalOffsetMinutes), 1);
    Ref<JXDate> here = JXDate::currentDateLocal();
    EXPECT_STREQ(here->zone->name, "local");
    EXPECT_EQ(here->hour, 1);
    // Later tests must not find this driver still installed.
    gDriver = nullptr;
}

// ---- objects ----------------------------------------------------------------------------------------

TEST(DateObject, MadeByNameAndDescribed) {
    Ref<Object> o = Object::newInstanceOfClass(String::withCString("JXDate"));
    JXDate* d = jxCast<JXDate>(o.get());
    ASSERT_NE(d, nullptr);
    expectFields(d, 1970, 1, 1, 0, 0, 0, 0, "factory");
    EXPECT_STREQ(d->zone->name, "UTC");
    Ref<Object> z = Object::newInstanceOfClass(String::withCString("JXTimeZone"));
    ASSERT_NE(jxCast<JXTimeZone>(z.get()), nullptr);
    EXPECT_STREQ(jxCast<JXTimeZone>(z.get())->name, "UTC");

    // The fields go in as 16-bit values in the order year to microsecond, so -44 is passed as
    // 65492. The array is a temporary that lives until the whole comparison is done.
    EXPECT_EQ(std::string(JXDate::makeMicro(-44, 3, 15, 9, 5, 3, 7)->description()->cString()),
              std::string(String::_classDescribe("JXDate",
                                                 std::array<uint16_t, 7>{uint16_t(-44), 3, 15, 9, 5, 3, 7}.data(), 7,
                                                 0x7F)
                              ->cString()));
    // The year must come out with its sign, not as the unsigned 65492.
    EXPECT_NE(std::string(JXDate::make(-44, 3, 15)->description()->cString()).find("-44"), std::string::npos);
    EXPECT_NE(std::string(JXTimeZone::make("X", -300)->description()->cString()).find("-300"), std::string::npos);
}

}  // namespace
