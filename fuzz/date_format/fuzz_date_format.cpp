// Date formatting and calendar arithmetic over arbitrary fields and patterns:
// the first 36 bytes give seven date fields, a zone offset and a shift; the
// rest is the pattern. Any text is fine; a crash, an overflow report or a
// text longer than the fields can need is not.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "toolkit/panels/JXDateFormatter.h"
#include "toolkit/panels/JXKeyValueStore.h"

namespace {
int32_t word(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return int32_t(v);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 36 || size > 4096) return 0;
    int32_t f[9];
    for (int i = 0; i < 9; ++i) f[i] = word(data + 4 * i);
    const std::string pattern(reinterpret_cast<const char*>(data + 36), size - 36);

    Ref<JXDate> d = JXDate::makeMicro(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
    Ref<JXTimeZone> z = JXTimeZone::make("fuzz", f[7]);
    d->setZone(z);
    Ref<JXDateFormatter> fmt = JXDateFormatter::withPattern(pattern.c_str());
    const Ref<JXDate> dates[] = {d,
                                 d->inZone(JXTimeZone::knownAt(f[8] & 31)),
                                 d->addingMonths(f[8]),
                                 d->addingYears(f[8]),
                                 d->addingSeconds(f[8]),
                                 d->addingMinutes(f[8]),
                                 d->addingHours(f[8]),
                                 d->addingDays(f[8]),
                                 d->addingWeeks(f[8]),
                                 d->addingMicroseconds(f[8]),
                                 JXDate::fromDayNumber(f[8]),
                                 JXDate::fromEpochSeconds(f[8], f[6])};
    const size_t plen = std::strlen(pattern.c_str());
    for (const Ref<JXDate>& x : dates) {
        Ref<String> s = fmt->format(x);
        // At most ten digits or nine name bytes per pattern byte.
        if (!s || s->byteLength() > plen * 10) __builtin_trap();
        if (x->weekday() < 0 || x->weekday() > 6) __builtin_trap();
        x->isSameInstant(d);
        x->epochSeconds();
        d->daysUntil(x);
    }
    z->offsetString();
    JXKeyValueStore::isValidDomain(pattern.c_str());
    JXKeyValueStore::isValidKey(pattern.c_str());
    return 0;
}
