// JXTimeZone and JXDate: calendar dates and wall-clock times of the proleptic
// Gregorian calendar (astronomical years: year 0 exists and is a leap year),
// read in a fixed-offset zone. Dates are values: every calculation returns a
// new date; only setZone changes one. Also the built-in zone table and the
// English month and weekday names the date formatter prints.
//
// Sections: name and zone tables · JXTimeZone · JXDate.
#pragma once

#include <cstdint>

#include "foundation/Object.h"
#include "foundation/String.h"

// ---- name and zone tables ---------------------------------------------------------------------
// Constant tables, ready before any code runs, so nothing needs filling.
constexpr int32_t JX_TZ_KNOWN = 24;
extern JX_API const char* const gJXTzName[JX_TZ_KNOWN];
extern JX_API const int32_t gJXTzOff[JX_TZ_KNOWN];
extern JX_API const char* const gJXMonthFull[12];  // January first
extern JX_API const char* const gJXMonthAbbr[12];
extern JX_API const char* const gJXDayFull[7];  // Sunday first, indexed by weekday
extern JX_API const char* const gJXDayAbbr[7];

// ---- JXTimeZone ---------------------------------------------------------------------------------
class JX_API JXTimeZone : public Object {
    JX_CLASS(JXTimeZone, Object)
public:
    // "UTC", offset 0.
    JXTimeZone() = default;

    // The name is kept by reference: the caller keeps the text alive as long
    // as the zone lives (built-in zones point at constant text).
    static Ref<JXTimeZone> make(const char* name, int32_t minutes);
    static Ref<JXTimeZone> utc();
    // Byte-for-byte equality; two nulls are equal, a null and a text are not.
    static bool sameName(const char* a, const char* b);
    // The built-in zone of that exact name (case and suffix count), or null.
    static Ref<JXTimeZone> named(const char* name);
    static int32_t knownCount();
    // Built-in row 0..23, or null.
    static Ref<JXTimeZone> knownAt(int32_t index);
    // "local" with the driver's offset; "UTC", 0 without a driver.
    static Ref<JXTimeZone> systemZone();

    Ref<String> description() const override;
    // "Z" for 0, otherwise "+05:30", "-00:30"...
    virtual Ref<String> offsetString() const;

    const char* name = "UTC";
    int32_t offsetMinutes = 0;  // local time minus UTC, east positive
};

// ---- JXDate ---------------------------------------------------------------------------------------
class JX_API JXDate : public Object {
    JX_CLASS(JXDate, Object)
public:
    // 1970-01-01 00:00:00.000000 in a new UTC zone.
    JXDate();

    // ---- construction: fields are stored as given, without checks ----
    static Ref<JXDate> make(int32_t year, int32_t month, int32_t day);
    static Ref<JXDate> makeTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                                int32_t second);
    static Ref<JXDate> makeMicro(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                                 int32_t second, int32_t micro);
    // The current UTC time from the driver; 1970-01-01 UTC without one.
    static Ref<JXDate> currentDate();
    static Ref<JXDate> currentDateLocal();
    static Ref<JXDate> fromEpochSeconds(int32_t seconds, int32_t micro);
    // The calendar date of a day number (1970-01-01 is day 0), midnight UTC.
    static Ref<JXDate> fromDayNumber(int32_t n);
    static int32_t daysInMonth(int32_t year, int32_t month);
    static bool isLeapYear(int32_t year);

    Ref<String> description() const override;

    // ---- operations (slot order) ----
    virtual Ref<JXDate> addingDays(int32_t n) const;
    virtual Ref<JXDate> addingHours(int32_t n) const;
    virtual Ref<JXDate> addingMicroseconds(int32_t n) const;
    virtual Ref<JXDate> addingMinutes(int32_t n) const;
    // Clamps the day down to the target month's length.
    virtual Ref<JXDate> addingMonths(int32_t n) const;
    virtual Ref<JXDate> addingSeconds(int32_t n) const;
    virtual Ref<JXDate> addingWeeks(int32_t n) const;
    virtual Ref<JXDate> addingYears(int32_t n) const;
    virtual int32_t dayNumber() const;
    // other's day number minus ours (calendar fields only); 0 for null.
    virtual int32_t daysUntil(const JXDate* other) const;
    // Seconds since 1970-01-01 00:00:00 UTC as a signed 32-bit value: exact
    // from 1901-12-13 20:45:52 to 2038-01-19 03:14:07 UTC, wrapping outside.
    virtual int32_t epochSeconds() const;
    // The same instant read on z's wall clock (null: UTC).
    virtual Ref<JXDate> inZone(JXTimeZone* z) const;
    // Whether both dates name the same second (micro ignored); false for null.
    virtual bool isSameInstant(const JXDate* other) const;
    // Relabels the fields with z (null: a new UTC zone); converts nothing.
    virtual void setZone(JXTimeZone* z);
    virtual int32_t weekday() const;  // 0 Sunday .. 6 Saturday
    virtual int32_t zoneOffsetMinutes() const;

    // Seconds since the epoch without the 32-bit wrap, for conversions and
    // comparisons of dates outside the 32-bit range.
    int64_t instantSeconds() const;

    int32_t year = 1970;
    int32_t month = 1;
    int32_t day = 1;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t micro = 0;
    Ref<JXTimeZone> zone;  // never null once made

protected:
    void dealloc() override;
};
