// JXDatePicker: a self-drawn field showing one date as year-month-day with up
// and down arrows at its right end. It steps the date by days, months or
// years on request; a click fires the action and the application decides
// what to step.
#pragma once

#include <cstdint>

#include "toolkit/core/JXControl.h"
#include "toolkit/panels/JXDate.h"

class JX_API JXDatePicker : public JXControl {
    JX_CLASS(JXDatePicker, JXControl)
public:
    JXDatePicker();

    // Days of month m of year y; 31 for a month outside 1..12.
    static int32_t daysInMonth(int32_t y, int32_t m);

    void drawRect(JXGraphics* g, JXRect dirty) override;
    int32_t kind() const override;

    // ---- operations (slot order) ----
    // The stored date itself (shared, not a copy).
    virtual Ref<JXDate> date() const { return dateVal_; }
    virtual int32_t day() const { return dateVal_->day; }
    // Ten characters and a zero into out (11 bytes at least): YYYY-MM-DD.
    virtual void formatInto(char* out) const;
    virtual int32_t month() const { return dateVal_->month; }
    // Shares d; a null date is ignored and the shown date kept.
    virtual void setDate(JXDate* d);
    // Keeps the time, microsecond and zone.
    virtual void stepDay(int32_t delta);
    // Clamps the day to the target month; the result is a UTC date with
    // microsecond 0 and the same hour, minute and second. The year stops at
    // the 32-bit range's ends (INT32_MIN, INT32_MAX) rather than wrapping.
    virtual void stepMonth(int32_t delta);
    // As stepMonth, by whole years.
    virtual void stepYear(int32_t delta);
    virtual int32_t year() const { return dateVal_->year; }

protected:
    void dealloc() override;

private:
    Ref<JXDate> dateVal_;
};
