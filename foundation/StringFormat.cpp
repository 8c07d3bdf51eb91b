// String formatting: the printf engine with %@, exact floating-point output,
// number-to-text constructors, the truncating float printer and generated
// descriptions.
//
// Sections: field layout · integer digits · exact float digits · float forms ·
// format scanner · number constructors · truncating float · descriptions.
#include <cstdlib>
#include <cstring>

#include "foundation/String.h"

namespace {

// Working text of one conversion: inline for the usual short fields, on the
// heap when a large precision asks for more (no fixed upper bound).
class Scratch {
public:
    Scratch() = default;
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() {
        if (p_ != inline_) std::free(p_);
    }
    void push(char c) {
        if (n_ == cap_) grow(1);
        p_[n_++] = c;
    }
    void fill(char c, uint64_t count) {
        if (!count) return;
        if (cap_ - n_ < count) grow(count);
        std::memset(p_ + n_, c, size_t(count));
        n_ += size_t(count);
    }
    void put(const char* s, size_t count) {
        if (!count) return;
        if (cap_ - n_ < count) grow(count);
        std::memcpy(p_ + n_, s, count);
        n_ += count;
    }
    char* data() { return p_; }
    size_t size() const { return n_; }
    void resize(size_t n) { n_ = n; }

private:
    void grow(uint64_t extra) {
        size_t want = cap_ * 2;
        if (want < n_ + extra) want = size_t(n_ + extra);
        char* np = static_cast<char*>(std::malloc(want));
        std::memcpy(np, p_, n_);
        if (p_ != inline_) std::free(p_);
        p_ = np;
        cap_ = want;
    }
    char inline_[200];
    char* p_ = inline_;
    size_t n_ = 0;
    size_t cap_ = sizeof inline_;
};

// ---- integer digits --------------------------------------------------------------
// Writes the digits of v in base 8, 10 or 16 to the end of buf (at least 22
// bytes) and returns where they start.
char* digitsOf(uint64_t v, unsigned base, bool upper, char* end) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char* p = end;
    if (base == 10) {
        while (v >= 10) {
            *--p = char('0' + v % 10);
            v /= 10;
        }
        *--p = char('0' + v);
    } else {
        unsigned shift = base == 16 ? 4 : 3, mask = base - 1;
        do {
            *--p = set[v & mask];
            v >>= shift;
        } while (v);
    }
    return p;
}

// ---- exact float digits ---------------------------------------------------------
// The exact decimal expansion of a double: x = 0.D × 10^E, D without trailing
// zeros. A double's expansion has at most 767 significant digits (2^53 × 5^1074
// is below 10^767), and one more can appear when rounding carries out.
struct Decimal {
    char d[800];
    int32_t len = 0;
    int32_t exp = 0;
};

// Multi-word unsigned integer in 32-bit words, least significant first. The
// largest value built is a 53-bit significand times 5^1074: 2547 bits.
struct BigNum {
    uint32_t w[84];
    uint32_t n = 0;

    // Multiplies by a factor below 2^32.
    void mul(uint32_t f) {
        uint64_t carry = 0;
        for (uint32_t i = 0; i < n; ++i) {
            uint64_t t = uint64_t(w[i]) * f + carry;
            w[i] = uint32_t(t);
            carry = t >> 32;
        }
        if (carry) w[n++] = uint32_t(carry);
    }
    // Divides by 10^9 and returns the remainder.
    uint32_t divBillion() {
        uint64_t rem = 0;
        for (uint32_t i = n; i-- > 0;) {
            uint64_t cur = (rem << 32) | w[i];
            w[i] = uint32_t(cur / 1000000000u);
            rem = cur % 1000000000u;
        }
        while (n && w[n - 1] == 0) --n;
        return uint32_t(rem);
    }
};

void fmtExact(double x, Decimal& out) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    uint64_t m = bits & ((uint64_t(1) << 52) - 1);
    int32_t be = int32_t((bits >> 52) & 0x7FF);
    int32_t e2;
    if (be == 0) {
        e2 = -1074;
    } else {
        m |= uint64_t(1) << 52;
        e2 = be - 1075;
    }
    out.len = 0;
    out.exp = 0;
    if (m == 0) return;
    // Fewer powers of five to multiply by when the significand is even.
    while (e2 < 0 && !(m & 1)) {
        m >>= 1;
        ++e2;
    }
    BigNum b;
    b.w[0] = uint32_t(m);
    b.w[1] = uint32_t(m >> 32);
    b.n = b.w[1] ? 2 : 1;
    int32_t k = 0;  // the decimal point moves k places left
    if (e2 > 0) {
        for (int32_t s = e2; s > 0; s -= 31) b.mul(uint32_t(1) << (s < 31 ? s : 31));
    } else if (e2 < 0) {
        k = -e2;
        static const uint32_t pow5[14] = {1, 5, 25, 125, 625, 3125, 15625, 78125, 390625, 1953125,
                                          9765625, 48828125, 244140625, 1220703125};
        for (int32_t s = k; s > 0; s -= 13) b.mul(pow5[s < 13 ? s : 13]);
    }
    // Nine digits per division, least significant group first.
    uint32_t groups[90];
    uint32_t g = 0;
    while (b.n) groups[g++] = b.divBillion();
    char* p = out.d;
    char tmp[12];
    char* end = tmp + sizeof tmp;
    char* s = digitsOf(groups[g - 1], 10, false, end);
    std::memcpy(p, s, size_t(end - s));
    p += end - s;
    for (uint32_t i = g - 1; i-- > 0;) {
        uint32_t v = groups[i];
        for (int j = 8; j >= 0; --j) {
            p[j] = char('0' + v % 10);
            v /= 10;
        }
        p += 9;
    }
    int32_t total = int32_t(p - out.d);
    out.exp = total - k;
    while (total > 0 && out.d[total - 1] == '0') --total;
    out.len = total;
}

// Rounds D to n significant digits, ties to even.
void fmtRound(Decimal& D, int64_t n) {
    if (n >= D.len) return;
    if (n < 0) {
        D.len = 0;
        return;
    }
    int32_t cut = int32_t(n);
    char first = D.d[cut];
    bool up = first > '5' ||
              (first == '5' && (cut + 1 < D.len || (cut > 0 && ((D.d[cut - 1] - '0') & 1))));
    D.len = cut;
    if (!up) return;
    int32_t i = cut - 1;
    while (i >= 0 && D.d[i] == '9') D.d[i--] = '0';
    if (i >= 0) {
        ++D.d[i];
    } else {
        std::memmove(D.d + 1, D.d, size_t(D.len));
        D.d[0] = '1';
        ++D.len;
        ++D.exp;
    }
}

// Appends the digits at positions [from, to) of D, "0" outside it.
void putDigits(Scratch& out, const Decimal& D, int64_t from, int64_t to) {
    if (from >= to) return;
    int64_t a = from, b = to;
    if (a < 0) {
        int64_t z = (b < 0 ? b : 0) - a;
        out.fill('0', uint64_t(z));
        a = 0;
    }
    if (a < b && a < D.len) {
        int64_t e = b < D.len ? b : D.len;
        out.put(D.d + a, size_t(e - a));
        a = e;
    }
    if (a < b) out.fill('0', uint64_t(b - a));
}

// "f": D rounded to E + P digits.
void fmtFixed(Scratch& out, Decimal& D, int64_t P, bool alt) {
    fmtRound(D, int64_t(D.exp) + P);
    if (D.exp <= 0) out.push('0');
    else putDigits(out, D, 0, D.exp);
    if (P > 0 || alt) out.push('.');
    putDigits(out, D, D.exp, int64_t(D.exp) + P);
}

// "e": D rounded to P + 1 digits.
void fmtExp(Scratch& out, Decimal& D, int64_t P, bool alt, bool upper) {
    fmtRound(D, P + 1);
    int32_t X = D.len ? D.exp - 1 : 0;
    putDigits(out, D, 0, 1);
    if (P > 0 || alt) out.push('.');
    putDigits(out, D, 1, P + 1);
    out.push(upper ? 'E' : 'e');
    out.push(X < 0 ? '-' : '+');
    uint32_t mag = X < 0 ? uint32_t(-int64_t(X)) : uint32_t(X);
    if (mag < 10) out.push('0');
    char tmp[12];
    char* end = tmp + sizeof tmp;
    char* s = digitsOf(mag, 10, false, end);
    out.put(s, size_t(end - s));
}

// Drops the zeros at the end of the fraction (before any exponent), and the
// point when nothing remains after it.
void fmtTrimZeros(Scratch& out) {
    char* s = out.data();
    size_t n = out.size();
    size_t dot = n, expo = n;
    for (size_t i = 0; i < n; ++i) {
        if (s[i] == '.') dot = i;
        else if (s[i] == 'e' || s[i] == 'E') { expo = i; break; }
    }
    if (dot == n) return;
    size_t end = expo;
    while (end > dot + 1 && s[end - 1] == '0') --end;
    if (end == dot + 1) end = dot;
    std::memmove(s + end, s + expo, n - expo);
    out.resize(end + (n - expo));
}

}  // namespace

// ---- field layout -----------------------------------------------------------------
void String::_appendFill(uint8_t b, uint64_t n) {
    if (!n || n > 0xFFFFFFFFu - length_) return;
    _reserve(uint32_t(length_ + n));
    std::memset(bytes_ + length_, b, size_t(n));
    length_ += uint32_t(n);
    bytes_[length_] = 0;
}

// The body may start with `bodyZeros` zero digits that it does not spell out.
void String::_fmtField(const char* prefix, uint32_t plen, uint64_t bodyZeros, const char* body, size_t blen,
                       int32_t width, bool left, bool zeros) {
    uint64_t used = plen + bodyZeros + blen;
    uint64_t pad = width > 0 && uint64_t(width) > used ? uint64_t(width) - used : 0;
    if (!left && !zeros) _appendFill(' ', pad);
    appendBytes(prefix, plen);
    if (zeros && !left) _appendFill('0', pad);
    _appendFill('0', bodyZeros);
    appendBytes(body, uint32_t(blen));
    if (left) _appendFill(' ', pad);
}

void String::_fmtOut(const String* prefix, const String* body, int32_t width, bool left, bool zeros) {
    _fmtField(prefix ? reinterpret_cast<const char*>(prefix->bytes_) : "", prefix ? prefix->length_ : 0, 0,
              body ? reinterpret_cast<const char*>(body->bytes_) : "", body ? body->length_ : 0, width, left,
              zeros);
}

Ref<String> String::_fmtDigits(uint64_t v, uint32_t base, bool upper, int32_t precision) {
    Ref<String> s = make<String>();
    char buf[24];
    char* end = buf + sizeof buf;
    char* d = digitsOf(v, base, upper, end);
    uint32_t n = uint32_t(end - d);
    if (v == 0 && precision == 0) n = 0;
    if (precision > 0 && uint32_t(precision) > n) s->_appendFill('0', uint32_t(precision) - n);
    s->appendBytes(end - n, n);
    return s;
}

// ---- float forms ------------------------------------------------------------------
void String::_fmtFloat(double x, char conversion, int32_t precision, int32_t width, bool left, bool plus,
                       bool space, bool alternate, bool zeros) {
    bool upper = conversion == 'F' || conversion == 'E' || conversion == 'G';
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const char* sign = (bits >> 63) ? "-" : plus ? "+" : space ? " " : "";
    uint32_t slen = *sign ? 1 : 0;
    if (((bits >> 52) & 0x7FF) == 0x7FF) {  // infinity or NaN
        bool nan = (bits & ((uint64_t(1) << 52) - 1)) != 0;
        const char* body = nan ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
        _fmtField(sign, slen, 0, body, 3, width, left, false);
        return;
    }
    Decimal D;
    fmtExact(x, D);
    Scratch body;
    int64_t P = precision < 0 ? 6 : precision;
    switch (conversion) {
    case 'f':
    case 'F':
        fmtFixed(body, D, P, alternate);
        break;
    case 'e':
    case 'E':
        fmtExp(body, D, P, alternate, upper);
        break;
    default: {  // g, G
        if (P == 0) P = 1;
        fmtRound(D, P);
        int64_t X = D.len ? D.exp - 1 : 0;
        if (P > X && X >= -4) fmtFixed(body, D, P - 1 - X, alternate);
        else fmtExp(body, D, P - 1, alternate, upper);
        if (!alternate) fmtTrimZeros(body);
        break;
    }
    }
    _fmtField(sign, slen, 0, body.data(), body.size(), width, left, zeros);
}

// ---- format scanner ----------------------------------------------------------------
namespace {

enum Length : uint8_t { LenNone, LenHH, LenH, LenWide };


// Digits of a width or precision; saturates instead of overflowing.
int32_t readNumber(const char*& f) {
    int64_t v = 0;
    while (*f >= '0' && *f <= '9') {
        v = v * 10 + (*f++ - '0');
        if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
    }
    return int32_t(v);
}

}  // namespace

void String::appendFormatArgs(const char* f, const FmtArg* args, uint32_t count) {
    if (!f) return;  // no format: nothing to add, as appendCString(nullptr)
    uint32_t ai = 0;
    auto next = [&]() -> FmtArg { return ai < count ? args[ai++] : FmtArg{}; };
    auto nextInt32 = [&]() -> int32_t { return int32_t(uint32_t(next().u)); };
    while (*f) {
        if (*f != '%') {
            // Copy the run of plain bytes at once.
            const char* run = f;
            while (*f && *f != '%') ++f;
            appendBytes(run, uint32_t(f - run));
            continue;
        }
        ++f;
        bool left = false, plus = false, space = false, alt = false, zeros = false;
        for (;; ++f) {
            if (*f == '-') left = true;
            else if (*f == '+') plus = true;
            else if (*f == ' ') space = true;
            else if (*f == '#') alt = true;
            else if (*f == '0') zeros = true;
            else break;
        }
        int32_t width = 0;
        if (*f == '*') {
            ++f;
            int32_t w = nextInt32();
            if (w < 0) {
                left = true;
                width = w == INT32_MIN ? 0x7FFFFFFF : -w;
            } else {
                width = w;
            }
        } else {
            width = readNumber(f);
        }
        int32_t precision = -1;
        if (*f == '.') {
            ++f;
            if (*f == '*') {
                ++f;
                int32_t p = nextInt32();
                precision = p < 0 ? -1 : p;
            } else {
                precision = readNumber(f);
            }
        }
        Length len = LenNone;
        if (*f == 'h') {
            ++f;
            if (*f == 'h') { ++f; len = LenHH; }
            else len = LenH;
        } else if (*f == 'l') {
            ++f;
            if (*f == 'l') ++f;
            len = LenWide;
        } else if (*f == 'j' || *f == 'L' || *f == 'z' || *f == 't') {
            ++f;
            len = LenWide;
        }
        char conv = *f;
        if (!conv) return;  // an unfinished specification ends the format
        ++f;
        switch (conv) {
        case '%':
            appendByte('%');
            break;
        case 'd':
        case 'i': {
            uint64_t raw = next().u;
            int64_t v = len == LenWide ? int64_t(raw)
                        : len == LenHH ? int64_t(int8_t(uint8_t(raw)))
                        : len == LenH  ? int64_t(int16_t(uint16_t(raw)))
                                       : int64_t(int32_t(uint32_t(raw)));
            uint64_t mag = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
            const char* prefix = v < 0 ? "-" : plus ? "+" : space ? " " : "";
            char buf[24];
            char* end = buf + sizeof buf;
            char* d = digitsOf(mag, 10, false, end);
            uint32_t n = mag == 0 && precision == 0 ? 0 : uint32_t(end - d);
            uint64_t pz = precision > 0 && uint32_t(precision) > n ? uint32_t(precision) - n : 0;
            _fmtField(prefix, *prefix ? 1 : 0, pz, end - n, n, width, left, zeros && precision < 0);
            break;
        }
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            uint64_t raw = next().u;
            uint64_t v = len == LenWide ? raw : len == LenHH ? uint8_t(raw) : len == LenH ? uint16_t(raw) : uint32_t(raw);
            unsigned base = conv == 'u' ? 10 : conv == 'o' ? 8 : 16;
            char buf[24];
            char* end = buf + sizeof buf;
            char* d = digitsOf(v, base, conv == 'X', end);
            uint32_t n = v == 0 && precision == 0 ? 0 : uint32_t(end - d);
            uint64_t pz = precision > 0 && uint32_t(precision) > n ? uint32_t(precision) - n : 0;
            const char* prefix = "";
            if (alt) {
                if (conv == 'o') {
                    if (pz == 0 && (n == 0 || end[-int32_t(n)] != '0')) prefix = "0";
                } else if (conv != 'u' && v != 0) {
                    prefix = conv == 'x' ? "0x" : "0X";
                }
            }
            _fmtField(prefix, uint32_t(std::strlen(prefix)), pz, end - n, n, width, left, zeros && precision < 0);
            break;
        }
        case 'c': {
            char c = char(uint8_t(next().u));
            _fmtField("", 0, 0, &c, 1, width, left, false);
            break;
        }
        case 's':
        case '@': {
            FmtArg a = next();
            Ref<String> text;
            const char* s = nullptr;
            size_t n = 0;
            if (a.kind == FmtArg::Obj) {
                auto* o = static_cast<const Object*>(a.p);
                if (o && o->isa() == String::staticClass()) {
                    // A plain String describes itself as its text up to the
                    // first zero byte: read it in place instead of copying.
                    auto* t = static_cast<const String*>(o);
                    s = t->cString();
                    n = jxTextLength(t->bytes_, t->length_);
                    if (precision >= 0 && uint32_t(precision) < n) n = uint32_t(precision);
                    _fmtField("", 0, 0, s, n, width, left, false);
                    break;
                }
                if (o) text = o->description();
            } else if (a.kind == FmtArg::CStr) {
                s = static_cast<const char*>(a.p);
            }
            // Any other argument (a number, a pointer to something that is not
            // text) is a mismatch and prints as "(null)" below: reading it as
            // text could run far past what it points at.
            if (text) {
                s = text->cString();
                n = text->length_;
                if (precision >= 0 && uint32_t(precision) < n) n = uint32_t(precision);
            } else if (s) {
                // Reads no further than the precision allows.
                if (precision >= 0) {
                    const void* z = std::memchr(s, 0, size_t(precision));
                    n = z ? size_t(static_cast<const char*>(z) - s) : size_t(precision);
                } else {
                    n = std::strlen(s);
                }
            } else {
                s = "(null)";
                n = 6;
                if (precision >= 0 && uint32_t(precision) < n) n = uint32_t(precision);
            }
            _fmtField("", 0, 0, s, n, width, left, false);
            break;
        }
        case 'p': {
            char buf[24];
            char* end = buf + sizeof buf;
            char* d = digitsOf(uint64_t(reinterpret_cast<uintptr_t>(next().p)), 16, false, end);
            _fmtField("0x", 2, 0, d, size_t(end - d), width, left, false);
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G': {
            FmtArg a = next();
            // An integer passed to a floating conversion is taken by value.
            double x = a.kind == FmtArg::Double ? a.d : double(int64_t(a.u));
            _fmtFloat(x, conv, precision, width, left, plus, space, alt, zeros);
            break;
        }
        case 'n':
            next();
            break;
        default:
            appendByte('%');
            appendByte(uint8_t(conv));
            break;
        }
    }
}

// ---- number constructors ------------------------------------------------------------
void String::_appendU32(uint32_t v) {
    char buf[24];
    char* end = buf + sizeof buf;
    char* d = digitsOf(v, 10, false, end);
    appendBytes(d, uint32_t(end - d));
}

void String::_appendI32(int32_t v) {
    if (v < 0) appendByte('-');
    _appendU32(v < 0 ? 0u - uint32_t(v) : uint32_t(v));
}

void String::_appendU64(uint64_t v) {
    char buf[24];
    char* end = buf + sizeof buf;
    char* d = digitsOf(v, 10, false, end);
    appendBytes(d, uint32_t(end - d));
}

void String::_appendHex(uint32_t v, uint8_t count) { _appendHex64(v, count > 8 ? 8 : count); }

void String::_appendHex64(uint64_t v, uint8_t count) {
    if (count > 16) count = 16;
    char buf[16];
    for (uint8_t k = count; k >= 1; --k) buf[count - k] = "0123456789ABCDEF"[(v >> (4 * (k - 1))) & 0xF];
    appendBytes(buf, count);
}

void String::_padTo(uint32_t start, uint32_t width, bool zeros) {
    uint32_t have = length_ - start;
    if (have >= width) return;
    Ref<String> text = substringFromByte(start);
    _truncateTo(start);
    _appendFill(zeros ? '0' : ' ', width - have);
    append(text);
}

Ref<String> String::withU32(uint32_t v) {
    Ref<String> s = make<String>();
    s->_appendU32(v);
    return s;
}

Ref<String> String::withI32(int32_t v) {
    Ref<String> s = make<String>();
    s->_appendI32(v);
    return s;
}

Ref<String> String::withU16(uint16_t v) { return withU32(v); }
Ref<String> String::withI16(int16_t v) { return withI32(v); }

Ref<String> String::withU64(uint64_t v) {
    Ref<String> s = make<String>();
    s->_appendU64(v);
    return s;
}

Ref<String> String::withI64(int64_t v) {
    Ref<String> s = make<String>();
    if (v < 0) s->appendByte('-');
    s->_appendU64(v < 0 ? 0 - uint64_t(v) : uint64_t(v));
    return s;
}

// ---- truncating float ----------------------------------------------------------------
// Cheap text for a float in single precision: the digits are cut, not rounded.
Ref<String> String::withFloat(float x, uint8_t digits) {
    bool negative = 0.0f > x;
    float a = negative ? -x : x;
    // Values that do not fit a signed 32-bit integer (and NaN) count as 0.
    auto toInt = [](float v) -> int32_t { return v >= 0.0f && v < 2147483648.0f ? int32_t(v) : 0; };
    int32_t whole = toInt(a);
    float scale = 1.0f;
    for (uint8_t i = 0; i < digits; ++i) scale *= 10.0f;
    float fracF = (a - float(whole)) * scale;
    int32_t frac = toInt(fracF);
    Ref<String> s = make<String>();
    if (negative) s->appendByte('-');
    s->_appendI32(whole);
    s->appendByte('.');
    for (float h = scale / 10.0f; h > 1.0f && float(frac) < h; h /= 10.0f) s->appendByte('0');
    s->_appendI32(frac);
    return s;
}

// ---- descriptions -----------------------------------------------------------------------
// "<Name>(f0, f1, ...)". Written straight into the growing string, so long
// class names and many fields need no fixed working buffer.
Ref<String> String::_classDescribe(const char* name, const uint16_t* fields, uint8_t count, uint8_t signedMask) {
    Ref<String> s = make<String>();
    s->appendByte('<');
    if (name) s->appendCString(name);
    s->appendBytes(">(", 2);
    for (uint32_t i = 0; i < count; ++i) {
        if (i) s->appendBytes(", ", 2);
        if (i < 8 && ((signedMask >> i) & 1)) s->_appendI32(int16_t(fields[i]));
        else s->_appendU32(fields[i]);
    }
    s->appendByte(')');
    return s;
}
