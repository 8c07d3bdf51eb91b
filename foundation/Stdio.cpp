// Stdio: console output without buffering or locale.
//
// Sections: write primitive · float text · integers and hexadecimal · byte runs ·
// floats · C entry points.
#include "foundation/Stdio.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

// ---- write primitive ---------------------------------------------------------------------
int32_t jxConsoleWrite(int fd, const void* bytes, uint32_t n) {
#if defined(_WIN32)
    HANDLE h = GetStdHandle(fd == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD written = 0;
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return 0;
    if (!WriteFile(h, bytes, n, &written, nullptr)) return 0;
    return static_cast<int32_t>(written);
#else
    const ssize_t r = ::write(fd, bytes, n);
    return static_cast<int32_t>(r);
#endif
}

// ---- float text ----------------------------------------------------------------------------
uint32_t jxFloatTextTruncated(char* out, double v, uint8_t precision) {
    // The fixed-point text is made with 8 digits more than asked (at most 24),
    // then cut: digits are taken off the fraction one by one, never rounded.
    char buf[96];
    uint32_t len = 0;
    if (std::isnan(v)) {
        std::memcpy(out, "nan", 3);
        return 3;
    }
    const bool negative = v < 0;
    if (negative) buf[len++] = '-';
    const double a = std::fabs(v);
    if (std::isinf(a)) {
        std::memcpy(buf + len, "inf", 3);
        std::memcpy(out, buf, len + 3);
        return len + 3;
    }
    const double whole = std::trunc(a);
    if (whole < 18446744073709551616.0) {
        char digits[24];
        uint32_t nd = 0;
        uint64_t w = static_cast<uint64_t>(whole);
        do {
            digits[nd++] = static_cast<char>('0' + w % 10);
            w /= 10;
        } while (w);
        while (nd) buf[len++] = digits[--nd];
    } else {
        // Beyond 64 bits the integer part is exact in the C library's text;
        // only as much of it as the buffer holds is kept.
        char big[320];
        const int n = std::snprintf(big, sizeof big, "%.0f", whole);
        for (int i = 0; i < n && i < int(sizeof big) - 1 && len < 95; ++i) buf[len++] = big[i];
    }
    const int fracDigits = precision + 8 < 24 ? precision + 8 : 24;
    if (len + 1 + uint32_t(fracDigits) <= sizeof buf) {
        double frac = a - whole;
        buf[len++] = '.';
        for (int i = 0; i < fracDigits; ++i) {
            frac *= 10.0;
            int d = static_cast<int>(frac);
            d = d < 0 ? 0 : d > 9 ? 9 : d;
            buf[len++] = static_cast<char>('0' + d);
            frac -= d;
        }
    }
    const uint32_t count = len < 95 ? len : 95;
    uint32_t n = count;
    for (uint32_t i = count; i-- > 0;) {
        if (buf[i] == '.') {
            const uint32_t keep = precision > 0 ? i + precision + 1 : i;
            n = keep < count ? keep : count;
            break;
        }
    }
    std::memcpy(out, buf, n);
    return n;
}

uint32_t jxFloatTextRounded(char* out, double v, uint8_t precision, bool single) {
    int n;
    if (precision == 0) {
        n = std::snprintf(out, 64, single ? "%.6f" : "%.10f", v);
    } else {
        n = std::snprintf(out, 64, "%.*f", precision + 1, v);
        if (n > 63) n = 63;  // what the buffer kept
        if (n > 0) --n;      // rounded at digit p + 1, then cut to p digits
    }
    if (n < 0) return 0;
    return static_cast<uint32_t>(n > 63 ? 63 : n);
}

// ---- integers and hexadecimal -----------------------------------------------------------------
void Stdio::_putByte(int fd, uint8_t b) { jxConsoleWrite(fd, &b, 1); }

// One write per digit, most significant first.
void Stdio::_emitU32(uint32_t v) {
    if (v > 9) _emitU32(v / 10);
    _putByte(1, static_cast<uint8_t>('0' + v % 10));
}

void Stdio::_emitU64(uint64_t v) {
    if (v > 9) _emitU64(v / 10);
    _putByte(1, static_cast<uint8_t>('0' + v % 10));
}

// The negation is taken in the unsigned width, so the most negative value prints in full.
void Stdio::_emitI32(int32_t v) {
    if (v < 0) {
        _putByte(1, '-');
        _emitU32(0u - static_cast<uint32_t>(v));
    } else {
        _emitU32(static_cast<uint32_t>(v));
    }
}

void Stdio::_emitI64(int64_t v) {
    if (v < 0) {
        _putByte(1, '-');
        _emitU64(0ull - static_cast<uint64_t>(v));
    } else {
        _emitU64(static_cast<uint64_t>(v));
    }
}

namespace {
inline uint8_t hexByte(unsigned nibble) {
    return static_cast<uint8_t>(nibble < 10 ? '0' + nibble : 'A' + nibble - 10);
}
}  // namespace

void Stdio::_emitHex(uint32_t v, uint8_t digits) {
    for (unsigned n = digits; n >= 1; --n) {
        const unsigned shift = 4 * n - 4;
        _putByte(1, hexByte(shift < 32 ? (v >> shift) & 15 : 0));
    }
}

void Stdio::_emitHex64(uint64_t v, uint8_t digits) {
    for (unsigned n = digits; n >= 1; --n) {
        const unsigned shift = 4 * n - 4;
        _putByte(1, hexByte(shift < 64 ? unsigned((v >> shift) & 15) : 0));
    }
}

// ---- byte runs -----------------------------------------------------------------------------------
// Hands the rest to the write until all is written; a failed write drops the rest.
void Stdio::_run(const void* bytes, uint32_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    while (n > 0) {
        const int32_t w = jxConsoleWrite(1, p, n);
        if (w <= 0) return;
        const uint32_t done = static_cast<uint32_t>(w) < n ? static_cast<uint32_t>(w) : n;
        p += done;
        n -= done;
    }
}

void Stdio::_emitStr(const char* s) { _run(s, static_cast<uint32_t>(std::strlen(s))); }
void Stdio::print(const char* s) { _emitStr(s); }

void Stdio::_putString(const String* s) {
    if (s) _run(s->cString(), s->byteLength());
}

void Stdio::error(const String* s) {
    if (!s) return;
    const uint32_t n = s->byteLength();
    for (uint32_t i = 0; i < n; ++i) _putByte(2, s->byteAt(i));
}

// ---- floats ----------------------------------------------------------------------------------------
void Stdio::emitFloat(double v, uint8_t precision) {
    char buf[96];
    const uint32_t n = jxFloatTextTruncated(buf, v, precision);
    if (n >= 1) jxConsoleWrite(1, buf, n);
}

void Stdio::_printFloat(double v, uint8_t precision, bool single) {
#if defined(__APPLE__)
    char buf[64];
    const uint32_t n = jxFloatTextRounded(buf, v, precision, single);
    if (n) jxConsoleWrite(1, buf, n);
#else
    emitFloat(v, precision ? precision : (single ? 6 : 10));
#endif
}

void Stdio::print(float v) { _printFloat(v, 0, true); }
void Stdio::print(double v) { _printFloat(v, 0, false); }
void Stdio::print(float v, uint8_t precision) { _printFloat(v, precision, true); }
void Stdio::print(double v, uint8_t precision) { _printFloat(v, precision, false); }

// ---- C entry points ----------------------------------------------------------------------------------
extern "C" int _putc(int c) {
    const uint8_t b = static_cast<uint8_t>(c);
    return jxConsoleWrite(1, &b, 1);
}

extern "C" int _putc_err(int c) {
    const uint8_t b = static_cast<uint8_t>(c);
    return jxConsoleWrite(2, &b, 1);
}
