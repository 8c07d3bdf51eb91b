#include "toolkit/controls/JXDatePicker.h"

#include <cstdint>
#include "toolkit/controls/JXControlTheme.h"

#include "toolkit/core/JXGraphics.h"

JX_DEFINE_CLASS(JXDatePicker, JXControl)

JXDatePicker::JXDatePicker() : dateVal_(JXDate::make(2000, 1, 1)) {}

void JXDatePicker::dealloc() {
    dateVal_ = nullptr;
    JXControl::dealloc();
}

int32_t JXDatePicker::daysInMonth(int32_t y, int32_t m) {
    if (m == 2) return JXDate::isLeapYear(y) ? 29 : 28;
    if (m == 4 || m == 6 || m == 9 || m == 11) return 30;
    return 31;
}

int32_t JXDatePicker::kind() const { return JXKindView; }

void JXDatePicker::setDate(JXDate* d) {
    if (d) dateVal_ = d;
}

void JXDatePicker::stepDay(int32_t delta) { dateVal_ = dateVal_->addingDays(delta); }

namespace {
// A step past the calendar's last or first year stops there instead of
// wrapping round to the other end.
int32_t saturatedYear(int64_t y) { return int32_t(y > INT32_MAX ? INT32_MAX : (y < INT32_MIN ? INT32_MIN : y)); }
}  // namespace

void JXDatePicker::stepMonth(int32_t delta) {
    const JXDate* o = dateVal_.get();
    // 64-bit: a month far outside 1..12 cannot overflow on the way.
    int64_t m = int64_t(o->month) + delta;
    int64_t y = o->year;
    // Normalised arithmetically: the loop form takes forever for huge deltas.
    if (m > 12 || m < 1) {
        const int64_t shift = (m > 12) ? (m - 1) / 12 : -((12 - m) / 12);
        m -= shift * 12;
        y += shift;
    }
    const int32_t year = saturatedYear(y);
    const int32_t dim = daysInMonth(year, int32_t(m));
    const int32_t d = o->day < dim ? o->day : dim;
    dateVal_ = JXDate::makeTime(year, int32_t(m), d, o->hour, o->minute, o->second);
}

void JXDatePicker::stepYear(int32_t delta) {
    const JXDate* o = dateVal_.get();
    const int32_t y = saturatedYear(int64_t(o->year) + delta);
    const int32_t dim = daysInMonth(y, o->month);
    const int32_t d = o->day < dim ? o->day : dim;
    dateVal_ = JXDate::makeTime(y, o->month, d, o->hour, o->minute, o->second);
}

void JXDatePicker::formatInto(char* out) const {
    const int32_t y = year(), mo = month(), d = day();
    // Each place is one digit, also for years past 9999 or negative fields,
    // so the text is always ten characters.
    auto digit = [](int32_t v) { return char('0' + (v % 10 < 0 ? -(v % 10) : v % 10)); };
    out[0] = digit(y / 1000);
    out[1] = digit((y / 100) % 10);
    out[2] = digit((y / 10) % 10);
    out[3] = digit(y % 10);
    out[4] = '-';
    out[5] = digit(mo / 10);
    out[6] = digit(mo % 10);
    out[7] = '-';
    out[8] = digit(d / 10);
    out[9] = digit(d % 10);
    out[10] = 0;
}

void JXDatePicker::drawRect(JXGraphics* g, JXRect) {
    const JXRect r = bounds();
    JXControlTheme::drawFieldBox(g, r);
    char buf[11];
    formatInto(buf);
    g->drawText(buf, 6, int16_t((r.h - 12) / 2), 1, 0);
    const int16_t ax = int16_t(r.w - 10), my = int16_t(r.h / 2);
    const int16_t l = int16_t(r.w - 16), rt = int16_t(r.w - 4);
    g->fillTriangle(ax, int16_t(my - 7), l, int16_t(my - 2), rt, int16_t(my - 2), 1);
    g->fillTriangle(ax, int16_t(my + 7), l, int16_t(my + 2), rt, int16_t(my + 2), 1);
}
