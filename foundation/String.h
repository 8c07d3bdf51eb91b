// String: mutable UTF-8 text, always zero-terminated in storage. Every index
// and length is a byte offset; character operations decode on demand and read
// malformed input as U+FFFD.
//
// Sections: format arguments · construction · storage · comparison ·
// characters · search · substrings · editing · derived strings · splitting ·
// paths · formatting.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "foundation/Object.h"

class Array;
class CharacterSet;

// ---- format arguments ------------------------------------------------------------
// Each argument of a formatting call travels as one tagged 8-byte value.
struct FmtArg {
    enum Kind : uint8_t { Int, Double, CStr, Obj, Ptr };
    Kind kind = Int;
    union {
        uint64_t u;
        double d;
        const void* p;
    };
    FmtArg() : u(0) {}
};

template <class T>
FmtArg jxFmtArg(const T& v) {
    FmtArg a;
    using D = std::decay_t<T>;
    if constexpr (std::is_same_v<D, bool>) {
        a.kind = FmtArg::Int; a.u = v ? 1 : 0;
    } else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) {
        a.kind = FmtArg::Int;
        if constexpr (std::is_signed_v<D> || std::is_enum_v<D>) a.u = static_cast<uint64_t>(static_cast<int64_t>(v));
        else a.u = static_cast<uint64_t>(v);
    } else if constexpr (std::is_floating_point_v<D>) {
        a.kind = FmtArg::Double; a.d = static_cast<double>(v);
    } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
        a.kind = FmtArg::CStr; a.p = v;
    } else if constexpr (std::is_array_v<T> && std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char>) {
        a.kind = FmtArg::CStr; a.p = v;
    } else if constexpr (std::is_pointer_v<D> &&
                         (std::is_same_v<std::remove_cv_t<std::remove_pointer_t<D>>, unsigned char> ||
                          std::is_same_v<std::remove_cv_t<std::remove_pointer_t<D>>, signed char> ||
                          std::is_same_v<std::remove_cv_t<std::remove_pointer_t<D>>, char8_t>)) {
        // Byte buffers holding text (String's own bytes among them).
        a.kind = FmtArg::CStr; a.p = v;
    } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
        a.kind = FmtArg::Ptr; a.p = nullptr;
    } else if constexpr (std::is_pointer_v<D> && std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<D>>>) {
        a.kind = FmtArg::Obj; a.p = static_cast<const Object*>(v);
    } else if constexpr (std::is_pointer_v<D>) {
        a.kind = FmtArg::Ptr; a.p = reinterpret_cast<const void*>(v);
    } else {
        // Ref<T> and other smart references to objects.
        a.kind = FmtArg::Obj; a.p = static_cast<const Object*>(v.get());
    }
    return a;
}

class JX_API String : public Object, public Copying {
    JX_CLASS(String, Object)
public:
    String() = default;
    ~String() override;

    // ---- construction (each returns a new string) ----
    static Ref<String> withCString(const char* s);
    static Ref<String> withString(const String* other);  // up to other's first zero byte
    static Ref<String> withBytes(const void* bytes, uint32_t n);
    static Ref<String> withEncodedBytes(const void* bytes, uint32_t n, uint8_t encoding);
    static Ref<String> withChar(uint32_t codePoint);
    static uint32_t _cstringLen(const char* s);

    enum Encoding : uint8_t { UTF8 = 0, ASCII = 1, Latin1 = 2, UTF16LE = 3, UTF16BE = 4 };

    // ---- storage ----
    uint32_t byteLength() const { return length_; }
    uint32_t capacity() const { return capacity_; }
    bool isEmpty() const { return length_ == 0; }
    uint8_t byteAt(uint32_t index) const { return bytes_[index]; }
    const uint8_t* _bytesAt(uint32_t index) const;
    uint8_t* _mutableBytesAt(uint32_t index);
    const char* cString() const;
    char* copyCString() const;  // new buffer (malloc), owned by the caller
    uint32_t getBytes(void* destination, uint32_t max) const;
    void reserve(uint32_t n) { _reserve(n); }
    virtual void _reserve(uint32_t n);
    Ref<Object> copy() const override;
    Ref<String> copyString() const;
    Ref<String> description() const override;

    // ---- comparison ----
    bool equals(const String* other) const;
    bool equals(const Object* other) const override;
    bool equalsCString(const char* s) const;
    int8_t compare(const String* other) const;
    int8_t compare(const Object* other) const override;
    int8_t caseInsensitiveCompare(const String* other) const;
    bool equalsIgnoringCase(const String* other) const;
    uint32_t hash() const override;

    // ---- characters ----
    uint32_t _decodeLenAt(uint32_t index) const;
    uint32_t charByteLength(uint32_t index) const;
    uint32_t charAtByte(uint32_t index) const;
    bool isCharBoundary(uint32_t index) const;
    uint32_t nextCharByte(uint32_t index) const;
    uint32_t prevCharByte(uint32_t index) const;
    uint32_t charCount() const;
    uint32_t byteIndexOfChar(uint32_t k) const;
    uint32_t charAt(uint32_t k) const;
    Ref<String> substringChars(uint32_t start, uint32_t count) const;
    void appendChar(uint32_t codePoint);
    bool isValidUtf8() const;
    Ref<String> sanitizedUtf8() const;
    // The same, with U+FFFD for each zero byte too when `zeros` is set (text
    // for a reader that stops at one). map, when given (byteLength() + 1
    // entries), gets where each byte lands: map[i] for every byte of a bad
    // sequence is its U+FFFD, map[byteLength()] the result's length.
    Ref<String> sanitizedUtf8(bool zeros, int32_t* map) const;

    // ---- search ----
    static constexpr uint32_t notFound() { return 0xFFFFFFFFu; }
    uint32_t indexOfByte(uint8_t b) const;
    uint32_t lastIndexOfByte(uint8_t b) const;
    bool _matchesAt(uint32_t position, const String* target) const;
    uint32_t byteIndexOf(const String* target, uint32_t from = 0) const;
    bool contains(const String* target) const;
    bool hasPrefix(const String* s) const;
    bool hasSuffix(const String* s) const;
    uint32_t byteIndexOfSet(const CharacterSet* set) const;
    uint32_t lastByteIndexOfSet(const CharacterSet* set) const;
    bool containsByteFromSet(const CharacterSet* set) const;

    // ---- substrings ----
    Ref<String> substringBytes(uint32_t start, uint32_t count) const;
    Ref<String> substringFromByte(uint32_t start) const;
    Ref<String> substringToByte(uint32_t count) const;

    // ---- editing in place ----
    // The common case (room in the buffer) is inline; growth goes through
    // _reserve.
    void append(const String* other) {
        if (other) appendBytes(other->bytes_, other->length_);
    }
    void appendByte(uint8_t byte) {
        uint8_t* b = bytes_;
        uint32_t len = length_;
        if (b && len < capacity_) {
            b[len] = byte;
            b[len + 1] = 0;
            length_ = len + 1;
        } else {
            _appendByteGrowing(byte);  // out of line and by value: `byte` stays in a register
        }
    }
    void appendBytes(const void* bytes, uint32_t n) {
        // Locals, so the byte stores (which may alias any field) force no reloads.
        uint8_t* b = bytes_;
        uint32_t len = length_;
        if (b && n <= capacity_ - len) {
            if (n) std::memcpy(b + len, bytes, n);  // text never overlaps the free tail
            b[len + n] = 0;
            length_ = len + n;
        } else {
            _appendGrowing(bytes, n);
        }
    }
    void appendCString(const char* s);
    // Replaces `deleteCount` bytes at `position` with `sourceCount` bytes; every
    // insertion, deletion and replacement goes through here.
    virtual void _splice(uint32_t position, uint32_t deleteCount, const void* source, uint32_t sourceCount);
    void insertAtByte(uint32_t position, const String* other);
    void insertCStringAtByte(uint32_t position, const char* s);
    void insertByte(uint32_t position, uint8_t b);
    void deleteByteRange(uint32_t position, uint32_t count);
    void replaceByteRange(uint32_t position, uint32_t count, const String* other);
    void clear();
    void setTo(const String* other);
    void setCString(const char* s);
    // Replaces non-overlapping occurrences left to right; returns how many.
    uint32_t replaceOccurrences(const String* target, const String* replacement);
    virtual void _truncateTo(uint32_t n);

    // ---- derived strings ----
    Ref<String> appending(const String* other) const;
    Ref<String> replacing(const String* target, const String* replacement) const;
    Ref<String> uppercased() const;  // ASCII letters only
    Ref<String> lowercased() const;
    Ref<String> trimmed() const;  // space, tab, line feed, carriage return
    Ref<String> trimmed(const CharacterSet* set) const;
    static bool _isSpace(uint8_t b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r'; }
    Ref<CharacterSet> asCharacterSet() const;

    // ---- splitting and joining ----
    // Pieces between the cuts, empty pieces included; always at least one.
    Ref<Array> splitOnByte(uint8_t b) const;
    Ref<Array> splitOnSet(const CharacterSet* set) const;
    // The String elements in order, separator between two joined elements;
    // null elements and other classes are skipped.
    static Ref<String> join(const Array* items, const String* separator);


    // ---- paths ----
    // Separator rules of each build, all compiled everywhere so every variant
    // can be checked on any machine. Windows also takes the backslash and
    // drive-letter roots; Linux and macOS know only "/".
    enum class PathRules : uint8_t { Posix, Windows, Mac };
    static constexpr PathRules buildPathRules() {
#if defined(_WIN32)
        return PathRules::Windows;
#elif defined(__APPLE__)
        return PathRules::Mac;
#else
        return PathRules::Posix;
#endif
    }
    static uint8_t pathSeparator() { return '/'; }  // inserted by joins on every build
    static bool isPathSeparator(uint8_t b, PathRules rules = buildPathRules()) {
        return b == '/' || (rules == PathRules::Windows && b == '\\');
    }
    uint32_t _lastComponentEnd(PathRules rules = buildPathRules()) const;
    uint32_t _lastComponentStart(uint32_t end, PathRules rules = buildPathRules()) const;
    uint32_t _extensionDot(PathRules rules = buildPathRules()) const;
    bool isAbsolutePath(PathRules rules = buildPathRules()) const;
    Ref<String> lastPathComponent(PathRules rules = buildPathRules()) const;
    Ref<String> deletingLastPathComponent(PathRules rules = buildPathRules()) const;
    Ref<String> pathExtension(PathRules rules = buildPathRules()) const;
    Ref<String> deletingPathExtension(PathRules rules = buildPathRules()) const;
    Ref<String> appendingPathExtension(const String* extension, PathRules rules = buildPathRules()) const;
    Ref<String> appendingPathComponent(const String* component, PathRules rules = buildPathRules()) const;
    Ref<Array> pathComponents(PathRules rules = buildPathRules()) const;
    static Ref<String> pathWithComponents(const Array* components, PathRules rules = buildPathRules());
    Ref<String> normalizedPath(PathRules rules = buildPathRules()) const;

    // ---- formatting ----
    template <class... A>
    void appendFormat(const char* format, const A&... args) {
        const FmtArg packed[sizeof...(A) + 1] = {jxFmtArg(args)...};
        appendFormatArgs(format, packed, sizeof...(A));
    }
    template <class... A>
    static Ref<String> withFormat(const char* format, const A&... args) {
        Ref<String> s = make<String>();
        s->appendFormat(format, args...);
        return s;
    }
    void appendFormatArgs(const char* format, const FmtArg* args, uint32_t count);

    // Number text: decimal, "-" and the magnitude for negative values.
    static Ref<String> withU32(uint32_t v);
    static Ref<String> withI32(int32_t v);
    static Ref<String> withU16(uint16_t v);
    static Ref<String> withI16(int16_t v);
    static Ref<String> withU64(uint64_t v);
    static Ref<String> withI64(int64_t v);
    // Cheap single-precision text with `digits` fraction digits, cut rather
    // than rounded: withFloat(1.15f, 2) is "1.14".
    static Ref<String> withFloat(float x, uint8_t digits = 6);
    void _appendU32(uint32_t v);
    void _appendI32(int32_t v);
    // `count` upper-case hexadecimal digits of v, most significant first.
    void _appendHex(uint32_t v, uint8_t count);
    void _appendHex64(uint64_t v, uint8_t count);
    // Right-justifies the text from `start` to the end within `width` bytes.
    void _padTo(uint32_t start, uint32_t width, bool zeros);

    // Pieces of the engine. Precision -1 means none.
    void _fmtOut(const String* prefix, const String* body, int32_t width, bool left, bool zeros);
    void _fmtFloat(double x, char conversion, int32_t precision, int32_t width, bool left, bool plus, bool space,
                   bool alternate, bool zeros);
    static Ref<String> _fmtDigits(uint64_t v, uint32_t base, bool upper, int32_t precision);

    // The generated description: "<Name>(f0, f1, ...)"; bit i of signedMask
    // prints field i as a signed 16-bit value (the first 8 fields only).
    static Ref<String> _classDescribe(const char* name, const uint16_t* fields, uint8_t count,
                                      uint8_t signedMask);

protected:
    void dealloc() override;

private:
    void _appendGrowing(const void* bytes, uint32_t n);
    void _appendByteGrowing(uint8_t byte);
    void _appendU64(uint64_t v);
    void _appendFill(uint8_t b, uint64_t n);
    void _fmtField(const char* prefix, uint32_t plen, uint64_t bodyZeros, const char* body, size_t blen,
                   int32_t width, bool left, bool zeros);

    uint8_t* bytes_ = nullptr;  // capacity_ + 1 bytes, bytes_[length_] == 0
    uint32_t length_ = 0;
    uint32_t capacity_ = 0;
};

// Reads as the text; for tests and logging.
inline const char* jxCStr(const String* s) { return s ? s->cString() : "(null)"; }
// The bytes before the first zero among n: the part of a string its copies keep.
inline uint32_t jxTextLength(const uint8_t* b, uint32_t n) {
    const void* z = n ? std::memchr(b, 0, n) : nullptr;
    return z ? uint32_t(static_cast<const uint8_t*>(z) - b) : n;
}
