/*
 * Turns a date into text by walking the pattern one run of equal bytes at a time. format measures
 * each run with runLength, chooses the field from the letter and the width or name table from the
 * run's length, and appends through putNum or putStr. Both take the output length so far and
 * return the new one. The formatter holds only a pointer to the pattern text.
 */
#include "toolkit/panels/JXDateFormatter.h"

JX_DEFINE_CLASS(JXDateFormatter, Object)

Ref<JXDateFormatter> JXDateFormatter::withPattern(const char* pattern) {
    Ref<JXDateFormatter> f = make<JXDateFormatter>();
    f->pattern = pattern;
    return f;
}

int32_t JXDateFormatter::slen(const char* s) {
    if (!s) return 0;
    int32_t n = 0;
    while (s[n]) ++n;
    return n;
}

void JXDateFormatter::setPattern(const char* p) { pattern = p; }

int32_t JXDateFormatter::runLength(int32_t p) const {
    const int32_t len = slen(pattern);
    if (p < 0 || p > len) return 0;
    if (p == len) return 1;
    int32_t n = 1;
    while (p + n < len && pattern[p + n] == pattern[p]) ++n;
    return n;
}

int32_t JXDateFormatter::putNum(String* out, int32_t o, int32_t v, int32_t w) const {
    // Unsigned, so the magnitude of INT32_MIN needs no negation of a signed value.
    uint32_t u = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
    // Ten digits hold the largest 32-bit value, 4294967295. They are collected lowest first and
    // appended in reverse; the do loop gives 0 its one digit.
    char digits[10];
    int32_t n = 0;
    do {
        digits[n++] = char('0' + u % 10);
        u /= 10;
    } while (u);
    int32_t written = 0;
    // The width is a minimum and cuts nothing: with w 2, 7 gives 07 and 123 stays 123.
    for (int32_t pad = w - n; pad > 0; --pad, ++written) out->appendByte('0');
    while (n) out->appendByte(uint8_t(digits[--n])), ++written;
    return o + written;
}

int32_t JXDateFormatter::putStr(String* out, int32_t o, const char* s) const {
    const int32_t n = slen(s);
    out->appendBytes(s, uint32_t(n));
    return o + n;
}

namespace {
// A name from a table, or null when the index has no entry.
const char* nameAt(const char* const* table, int64_t count, int64_t index) {
    return index >= 0 && index < count ? table[index] : nullptr;
}
}  // namespace

Ref<String> JXDateFormatter::format(const JXDate* date) const {
    if (!date) return nullptr;
    const char* p = pattern ? pattern : "";
    const int32_t len = slen(p);
    Ref<String> out = make<String>();
    // The usual size; the string grows past it for fields far out of range.
    out->_reserve(uint32_t(len) * 4 + 32);
    int32_t o = 0;
    for (int32_t i = 0; i < len;) {
        const char c = p[i];
        // Since i lies inside the pattern, n is at least 1 and the loop moves on.
        const int32_t n = runLength(i);
        switch (c) {
            case 'y':
                // Year 2024 prints 24 for one or two letters and 2024 for more. The remainder
                // keeps a negative sign, which putNum drops.
                o = n <= 2 ? putNum(out, o, date->year % 100, 2) : putNum(out, o, date->year, 4);
                break;
            case 'M':
                // Months count from 1 and the tables from 0; subtracting in 64 bits keeps a month
                // of INT32_MIN from overflowing.
                if (n <= 2) {
                    o = putNum(out, o, date->month, n);
                } else if (const char* name = nameAt(n == 3 ? gJXMonthAbbr : gJXMonthFull, 12, int64_t(date->month) - 1)) {
                    o = putStr(out, o, name);
                } else {
                    // No name for a month outside 1..12: its number stands in.
                    o = putNum(out, o, date->month, 1);
                }
                break;
            case 'd': o = putNum(out, o, date->day, n == 1 ? 1 : 2); break;
            case 'H': o = putNum(out, o, date->hour, n == 1 ? 1 : 2); break;
            case 'm': o = putNum(out, o, date->minute, n == 1 ? 1 : 2); break;
            case 's': o = putNum(out, o, date->second, n == 1 ? 1 : 2); break;
            case 'E': {
                const int32_t wd = date->weekday();
                const char* name = nameAt(n <= 3 ? gJXDayAbbr : gJXDayFull, 7, wd);
                o = name ? putStr(out, o, name) : putNum(out, o, wd, 1);
                break;
            }
            default:
                // Bytes of multi-byte UTF-8 characters match no field letter, so they pass through
                // unchanged.
                for (int32_t k = 0; k < n; ++k) out->appendByte(uint8_t(c));
                o += n;
                break;
        }
        i += n;
    }
    return out;
}
