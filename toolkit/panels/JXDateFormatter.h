// JXDateFormatter: prints a JXDate by a pattern of letters. A run of one
// letter stands for a field (y year, M month, d day, H hour, m minute,
// s second, E weekday); every other byte is copied. There is no quoting.
// The date's stored fields are printed as they are, in the date's own zone.
#pragma once

#include <cstdint>

#include "foundation/Object.h"
#include "foundation/String.h"
#include "toolkit/panels/JXDate.h"

class JX_API JXDateFormatter : public Object {
    JX_CLASS(JXDateFormatter, Object)
public:
    // Pattern "yyyy-MM-dd".
    JXDateFormatter() = default;

    // The pattern is kept by reference: the caller keeps it alive as long as
    // the formatter uses it.
    static Ref<JXDateFormatter> withPattern(const char* pattern);
    static int32_t slen(const char* s);  // 0 for null

    // ---- operations (slot order) ----
    // The date as text; null for a null date. A null pattern prints nothing.
    virtual Ref<String> format(const JXDate* date) const;
    // Appends the decimal digits of |v| (no sign), zero-padded to w digits, to
    // out, whose length is o; returns o plus the bytes written.
    virtual int32_t putNum(String* out, int32_t o, int32_t v, int32_t w) const;
    // Appends s without its terminator; returns o plus its length.
    virtual int32_t putStr(String* out, int32_t o, const char* s) const;
    // How many pattern bytes from p equal the byte at p (1 at the terminator,
    // 0 outside the pattern).
    virtual int32_t runLength(int32_t p) const;
    virtual void setPattern(const char* pattern);

    const char* pattern = "yyyy-MM-dd";
};
