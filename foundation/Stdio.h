// Stdio: unbuffered console output to standard output (1) and standard error (2).
// Every routine has issued all its writes when it returns; nothing is buffered,
// so text reaches the descriptor even when the process dies right after.
//
// Sections: write primitive · float text of each build · Stdio · C entry points.
#pragma once

#include <cstdint>

#include "foundation/String.h"

// ---- write primitive ---------------------------------------------------------------------
// Writes up to n bytes and returns how many were written (0 or less on failure).
// Windows: descriptor 2 is the standard error handle, any other the standard
// output handle. Elsewhere the POSIX write.
JX_API int32_t jxConsoleWrite(int fd, const void* bytes, uint32_t n);

// ---- float text of each build ------------------------------------------------------------
// Windows and Linux truncate, macOS rounds through the C library. Both are plain
// functions compiled everywhere so both are tested on every build.
//
// Truncating fixed point (Windows, Linux): writes into out (96 bytes) the text
// of v with exactly `precision` fraction digits cut, never rounded, off the
// exact digits ("2.71828", 2 -> "2.71"; precision 0 gives no point); returns the
// length to write.
JX_API uint32_t jxFloatTextTruncated(char* out, double v, uint8_t precision);
// Rounding (macOS): precision 0 is "%.6f" (single) or "%.10f" (double); any
// other precision p is "%.*f" with p + 1 digits and the last character dropped.
// out holds 64 bytes; returns the length to write.
JX_API uint32_t jxFloatTextRounded(char* out, double v, uint8_t precision, bool single);

// ---- Stdio -----------------------------------------------------------------------------------
class JX_API Stdio {
public:
    static void print(const char* s);
    static void print(uint16_t v) { _emitU32(v); }
    static void print(uint32_t v) { _emitU32(v); }
    static void print(int16_t v) { _emitI32(v); }
    static void print(int32_t v) { _emitI32(v); }
    static void print(float v);                     // 6 fraction digits
    static void print(double v);                    // 10 fraction digits
    static void print(float v, uint8_t precision);  // 0 means 6
    static void print(double v, uint8_t precision); // 0 means 10

    static void printHex(uint8_t v) { _emitHex(v, 2); }
    static void printHex(uint16_t v) { _emitHex(v, 4); }
    static void printHex(uint32_t v) { _emitHex(v, 8); }
    static void printHex(uint64_t v) { _emitHex64(v, 16); }

    // The text appendFormat makes of format and args, written to standard output.
    template <class... A>
    static void printf(const char* format, const A&... args) {
        Ref<String> s = make<String>();
        s->appendFormat(format, args...);
        _putString(s);
    }
    // As printf; the position is ignored (the console has no cursor control).
    template <class... A>
    static void printfAt(uint8_t /*x*/, uint8_t /*y*/, const char* format, const A&... args) {
        printf(format, args...);
    }
    static void setCursor(uint8_t /*x*/, uint8_t /*y*/) {}
    // Records have no console form: whatever is passed prints "?".
    template <class... A>
    static void printStruct(const A&...) { _putByte(1, '?'); }

    // The String's bytes to standard error, one write per byte; null writes nothing.
    static void error(const String* s);

    // Truncating float output; the Windows and Linux form of print.
    static void emitFloat(double v, uint8_t precision);

    static void _emitU32(uint32_t v);
    static void _emitI32(int32_t v);
    static void _emitU64(uint64_t v);
    static void _emitI64(int64_t v);
    static void _emitHex(uint32_t v, uint8_t digits);
    static void _emitHex64(uint64_t v, uint8_t digits);
    static void _emitStr(const char* s);
    static void _putString(const String* s);

private:
    static void _putByte(int fd, uint8_t b);
    static void _run(const void* bytes, uint32_t n);
    static void _printFloat(double v, uint8_t precision, bool single);
};

// ---- C entry points ----------------------------------------------------------------------------
// One byte to standard output / standard error with one write; the write's result.
extern "C" {
JX_API int _putc(int c);
JX_API int _putc_err(int c);
}
