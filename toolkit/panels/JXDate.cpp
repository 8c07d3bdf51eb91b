// Sections: tables · arithmetic helpers · JXTimeZone · JXDate construction ·
// JXDate calculations.
//
// The calendar arithmetic runs in 64 bits and only the final 32-bit results
// wrap, so no intermediate value can overflow (signed overflow is undefined)
// and conversions stay exact for every date whose day number fits 32 bits.
#include "toolkit/panels/JXDate.h"

#include "toolkit/core/JXViewDriver.h"

JX_DEFINE_CLASS(JXTimeZone, Object)
JX_DEFINE_CLASS(JXDate, Object)

// ---- tables ----------------------------------------------------------------------------------------
const char* const gJXTzName[JX_TZ_KNOWN] = {
    "UTC", "GMT", "BST",    "IST", "CET",   "CEST", "EET",  "EEST",  "MSK", "GST", "IST_IN", "NPT",
    "ICT", "CST_CN", "JST", "ACST", "AEST", "AEDT", "NZST", "CHAST", "EST", "EDT", "PST",    "PDT",
};
// Minutes east of UTC, index for index with gJXTzName, so an entry added to one table needs its
// partner at the same place in the other and a matching JX_TZ_KNOWN.
const int32_t gJXTzOff[JX_TZ_KNOWN] = {
    0, 0, 60, 60, 60, 120, 120, 180, 180, 240, 330, 345, 420, 480, 540, 570, 600, 660, 720, 765, -300, -240, -480, -420,
};
const char* const gJXMonthFull[12] = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};
const char* const gJXMonthAbbr[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Starts on Sunday, matching the 0..6 that weekday() returns.
const char* const gJXDayFull[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const gJXDayAbbr[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// ---- arithmetic helpers ---------------------------------------------------------------------------
namespace {

constexpr int64_t kSecondsPerDay = 86400;

// The low 32 bits as a signed value (two's complement, defined since C++20).
int32_t wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint64_t>(v)); }

// Division rounding toward negative infinity, and its non-negative remainder.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    // C++ division truncates toward zero, so an inexact quotient of operands with different signs
    // is one too high: -1 / 86400 gives 0 and becomes -1, which makes floorMod return 86399.
    if ((a % b) != 0 && ((a < 0) != (b < 0))) --q;
    return q;
}
int64_t floorMod(int64_t a, int64_t b) { return a - floorDiv(a, b) * b; }

// Days from 1970-01-01, which is day 0, in the Gregorian calendar extended in both directions. The
// day of the month enters as a plain sum, so 32 January counts as 1 February.
int64_t dayNumberOf(int64_t y, int64_t m, int64_t d) {
    // Years start in March, so the leap day ends a year.
    const int64_t Y = m < 3 ? y - 1 : y;
    // The calendar repeats every 400 years, or 146097 days. Subtracting 399 rounds negative years
    // down, keeping yoe in 0..399: year -1 falls in era -1 with yoe 399.
    const int64_t era = Y >= 0 ? Y / 400 : (Y - 399) / 400;
    const int64_t yoe = Y - 400 * era;
    // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 31 for April,
    // 61 for May.
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int64_t doe = 365 * yoe + yoe / 4 - yoe / 100 + doy;
    return 146097 * era + doe - 719468;
}

struct Civil {
    int32_t year, month, day;
};

// The inverse of dayNumberOf, going from era to year of era, then day of the March-based year,
// then month and day.
Civil civilOf(int64_t n) {
    const int64_t z = n + 719468;
    const int64_t era = z >= 0 ? z / 146097 : (z - 146096) / 146097;
    const int64_t doe = z - 146097 * era;
    // Takes out the leap days passed so far, so that dividing by 365 gives the year. The last term
    // matters only on the era's final day: doe 146096 would otherwise give year 400 instead of
    // 399.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February end the March-based year, so they belong to the next calendar year.
    const int64_t year = yoe + 400 * era + (month <= 2 ? 1 : 0);
    return {wrap32(year), int32_t(month), int32_t(day)};
}

// Expects secondOfDay in 0..86399, as floorMod delivers it; 3661 becomes 01:01:01. A null zone
// leaves the UTC zone that the constructor set.
Ref<JXDate> dateAt(int64_t dayNumber, int64_t secondOfDay, int32_t micro, JXTimeZone* zone) {
    const Civil c = civilOf(wrap32(dayNumber));
    Ref<JXDate> d = JXDate::makeMicro(c.year, c.month, c.day, int32_t(secondOfDay / 3600),
                                      int32_t(secondOfDay % 3600 / 60), int32_t(secondOfDay % 60), micro);
    if (zone) d->zone = zone;
    return d;
}

}  // namespace

// ---- JXTimeZone -------------------------------------------------------------------------------------
Ref<JXTimeZone> JXTimeZone::make(const char* name, int32_t minutes) {
    Ref<JXTimeZone> z = ::make<JXTimeZone>();
    z->name = name;
    z->offsetMinutes = minutes;
    return z;
}

Ref<JXTimeZone> JXTimeZone::utc() { return make("UTC", 0); }

bool JXTimeZone::sameName(const char* a, const char* b) {
    // A null name equals only another null.
    if (!a || !b) return a == b;
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// Case-sensitive, and the names are the table's own: "IST" is the 60-minute entry, while 330
// minutes is found under "IST_IN". Unknown names give null.
Ref<JXTimeZone> JXTimeZone::named(const char* name) {
    if (!name) return nullptr;
    for (int32_t i = 0; i < JX_TZ_KNOWN; ++i)
        if (sameName(gJXTzName[i], name)) return make(gJXTzName[i], gJXTzOff[i]);
    return nullptr;
}

int32_t JXTimeZone::knownCount() { return JX_TZ_KNOWN; }

Ref<JXTimeZone> JXTimeZone::knownAt(int32_t index) {
    if (index < 0 || index >= JX_TZ_KNOWN) return nullptr;
    return make(gJXTzName[index], gJXTzOff[index]);
}

// The offset is read once, so the zone returned keeps it even if the system's offset changes
// later. Without a driver the result is UTC.
Ref<JXTimeZone> JXTimeZone::systemZone() {
    if (!gDriver) return utc();
    return make("local", gDriver->localOffsetMinutes());
}

Ref<String> JXTimeZone::description() const {
    const uint16_t f[1] = {uint16_t(offsetMinutes)};
    return String::_classDescribe("JXTimeZone", f, 1, 0x01);
}

Ref<String> JXTimeZone::offsetString() const {
    if (offsetMinutes == 0) return String::withCString("Z");
    // Widened before negation, since the lowest 32-bit value has no positive counterpart. An
    // offset of -300 prints as -05:00 and 345 as +05:45.
    const int64_t a = offsetMinutes < 0 ? -int64_t(offsetMinutes) : int64_t(offsetMinutes);
    return String::withFormat("%c%02d:%02d", offsetMinutes < 0 ? '-' : '+', int32_t(a / 60), int32_t(a % 60));
}

// ---- JXDate construction ----------------------------------------------------------------------------
JXDate::JXDate() : zone(JXTimeZone::utc()) {}

void JXDate::dealloc() {
    zone = nullptr;
    Object::dealloc();
}

Ref<JXDate> JXDate::make(int32_t year, int32_t month, int32_t day) { return makeMicro(year, month, day, 0, 0, 0, 0); }

Ref<JXDate> JXDate::makeTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                             int32_t second) {
    return makeMicro(year, month, day, hour, minute, second, 0);
}

// Stores the fields as given, without range checks or normalising, and in UTC until a caller
// replaces the zone.
Ref<JXDate> JXDate::makeMicro(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                              int32_t second, int32_t micro) {
    Ref<JXDate> d = ::make<JXDate>();
    d->year = year;
    d->month = month;
    d->day = day;
    d->hour = hour;
    d->minute = minute;
    d->second = second;
    d->micro = micro;
    return d;
}

Ref<JXDate> JXDate::currentDate() {
    if (!gDriver) return ::make<JXDate>();
    // Filled in the order year, month, day, hour, minute, second, microsecond.
    int32_t v[7] = {0, 0, 0, 0, 0, 0, 0};
    gDriver->nowUTC(v);
    // A driver that cannot tell the time reports year 0.
    if (v[0] == 0) return ::make<JXDate>();
    return makeMicro(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
}

Ref<JXDate> JXDate::currentDateLocal() {
    Ref<JXTimeZone> z = JXTimeZone::systemZone();
    return currentDate()->inZone(z);
}

Ref<JXDate> JXDate::fromEpochSeconds(int32_t seconds, int32_t micro) {
    // Flooring keeps times before 1970 valid: -1 becomes day -1 and second 86399, which is
    // 1969-12-31 23:59:59.
    return dateAt(floorDiv(seconds, kSecondsPerDay), floorMod(seconds, kSecondsPerDay), micro, nullptr);
}

Ref<JXDate> JXDate::fromDayNumber(int32_t n) { return dateAt(n, 0, 0, nullptr); }

bool JXDate::isLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Months outside 1..12 are not rejected and count as 31 days.
int32_t JXDate::daysInMonth(int32_t year, int32_t month) {
    if (month == 2) return isLeapYear(year) ? 29 : 28;
    if (month == 4 || month == 6 || month == 9 || month == 11) return 30;
    return 31;
}

Ref<String> JXDate::description() const {
    const uint16_t f[7] = {uint16_t(year), uint16_t(month),  uint16_t(day),  uint16_t(hour),
                           uint16_t(minute), uint16_t(second), uint16_t(micro)};
    return String::_classDescribe("JXDate", f, 7, 0x7F);
}

// ---- JXDate calculations ----------------------------------------------------------------------------
int32_t JXDate::dayNumber() const { return wrap32(dayNumberOf(year, month, day)); }

// Day 0 was a Thursday, index 4 with Sunday as 0. The floored remainder keeps earlier days in
// 0..6: day -1 gives 3, Wednesday.
int32_t JXDate::weekday() const { return int32_t(floorMod(int64_t(dayNumber()) + 4, 7)); }

int32_t JXDate::zoneOffsetMinutes() const { return zone ? zone->offsetMinutes : 0; }

// The fields hold local time, so the zone's offset is subtracted to reach UTC: 1970-01-01 01:00 at
// +60 minutes gives 0. Microseconds are left out.
int64_t JXDate::instantSeconds() const {
    return int64_t(dayNumber()) * kSecondsPerDay + int64_t(hour) * 3600 + int64_t(minute) * 60 + second -
           int64_t(zoneOffsetMinutes()) * 60;
}

int32_t JXDate::epochSeconds() const { return wrap32(instantSeconds()); }

// Compares calendar dates only, ignoring time of day and zone: from 23:59 to 00:01 the next day is
// 1.
int32_t JXDate::daysUntil(const JXDate* other) const {
    if (!other) return 0;
    return wrap32(int64_t(other->dayNumber()) - dayNumber());
}

// Dates in different zones can match, and a difference in microseconds alone does not count.
bool JXDate::isSameInstant(const JXDate* other) const {
    return other && instantSeconds() == other->instantSeconds();
}

Ref<JXDate> JXDate::inZone(JXTimeZone* z) const {
    Ref<JXTimeZone> target = z ? Ref<JXTimeZone>(z) : JXTimeZone::utc();
    // Goes through UTC seconds and adds the target's offset, so the new fields read as local time
    // there while the instant stays the same.
    const int64_t s = instantSeconds() + int64_t(target->offsetMinutes) * 60;
    Ref<JXDate> d = dateAt(floorDiv(s, kSecondsPerDay), floorMod(s, kSecondsPerDay), micro, nullptr);
    d->setZone(target);
    return d;
}

// Changes the zone and leaves the date and time fields alone, so the instant they stand for moves;
// inZone is the call that converts.
void JXDate::setZone(JXTimeZone* z) {
    if (z) zone = z;  // Ref retains the new zone before releasing the old one
    else zone = JXTimeZone::utc();
}

Ref<JXDate> JXDate::addingDays(int32_t n) const {
    // Only the date goes through the day arithmetic; the time of day is copied over afterwards
    // unchanged.
    Ref<JXDate> d = dateAt(int64_t(dayNumber()) + n, 0, micro, zone);
    d->hour = hour;
    d->minute = minute;
    d->second = second;
    return d;
}

Ref<JXDate> JXDate::addingWeeks(int32_t n) const { return addingDays(wrap32(int64_t(n) * 7)); }

namespace {
Ref<JXDate> shiftedMonths(const JXDate* from, int64_t n) {
    // Months counted from January of year 0, so one floored division handles year changes both
    // ways: January 2024 less one month is 24287, giving year 2023 and month 12.
    const int64_t t = int64_t(from->year) * 12 + (int64_t(from->month) - 1) + n;
    const int32_t y = wrap32(floorDiv(t, 12));
    const int32_t m = int32_t(floorMod(t, 12)) + 1;
    const int32_t len = JXDate::daysInMonth(y, m);
    // The day is cut to the length of the target month: 31 January 2023 plus one month is 28
    // February. Going back a month then gives 28 January, so shifts do not always undo each other.
    Ref<JXDate> d = JXDate::makeMicro(y, m, from->day < len ? from->day : len, from->hour, from->minute,
                                      from->second, from->micro);
    d->zone = from->zone;
    return d;
}

Ref<JXDate> shiftedSeconds(const JXDate* from, int64_t n) {
    // Works on local time, which suffices because a zone is one fixed offset. 23:00 plus two hours
    // is 90000 seconds: one day over and 3600 left, so 01:00 the next day.
    const int64_t t = int64_t(from->hour) * 3600 + int64_t(from->minute) * 60 + from->second + n;
    return dateAt(int64_t(from->dayNumber()) + floorDiv(t, kSecondsPerDay), floorMod(t, kSecondsPerDay),
                  from->micro, from->zone);
}
}  // namespace

// Years, hours and minutes are scaled in 64 bits: a shift of 70 years in
// minutes is already past 2^31 seconds.
Ref<JXDate> JXDate::addingMonths(int32_t n) const { return shiftedMonths(this, n); }
// Goes by months to get the same day limit: 29 February 2024 plus one year is 28 February 2025.
Ref<JXDate> JXDate::addingYears(int32_t n) const { return shiftedMonths(this, int64_t(n) * 12); }
Ref<JXDate> JXDate::addingSeconds(int32_t n) const { return shiftedSeconds(this, n); }
Ref<JXDate> JXDate::addingMinutes(int32_t n) const { return shiftedSeconds(this, int64_t(n) * 60); }
Ref<JXDate> JXDate::addingHours(int32_t n) const { return shiftedSeconds(this, int64_t(n) * 3600); }

Ref<JXDate> JXDate::addingMicroseconds(int32_t n) const {
    const int64_t t = int64_t(micro) + n;
    // Whole seconds carry into the date and the floored rest stays in 0..999999: taking 1 from
    // micro 0 moves back one second and leaves 999999.
    Ref<JXDate> d = shiftedSeconds(this, floorDiv(t, 1000000));
    d->micro = int32_t(floorMod(t, 1000000));
    return d;
}
