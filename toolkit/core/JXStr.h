// C-string utilities for the platform-facing code that works on zero-terminated
// byte strings. JXStr's results live on the C heap (the caller frees them) or in
// Data; JXText's string results are new reference-counted ByteBuffers. Lists of
// parts are Arrays of JXStrItem. No operation changes its input. Case mapping
// and classification are ASCII only.
//
// Sections: JXStrItem · JXStr · JXText.
#pragma once

#include <cstdint>

#include "foundation/Data.h"
#include "foundation/Object.h"

class Array;
class CharacterSet;

// ---- JXStrItem ------------------------------------------------------------------------------
// One part of a split: its own copy of the bytes.
class JX_API JXStrItem : public Object {
    JX_CLASS(JXStrItem, Object)
public:
    JXStrItem() = default;
    const char* s() const { return s_ ? s_->cString() : ""; }
    void setBuffer(ByteBuffer* b) { s_ = b; }

protected:
    void dealloc() override;

private:
    Ref<ByteBuffer> s_;
};

// ---- JXStr ------------------------------------------------------------------------------------
// Lengths are 16-bit: strings handed here stay below 65535 bytes. Arguments
// are non-null unless stated.
class JX_API JXStr {
public:
    static uint16_t len(const char* s);
    // a, then sep when sep is not 0 and a is not empty, then b. C heap.
    static char* cat(const char* a, char sep, const char* b);
    static char* append(const char* a, const char* b) { return cat(a, 0, b); }
    static char* dup(const char* s) { return cat(s, 0, ""); }
    // All of d's bytes then a terminator (a zero inside d ends the text early
    // for C readers); null d gives "".
    static Ref<ByteBuffer> cstr(const Data* d);
    static Ref<Data> toData(const char* s);
    // Spaces and tabs skipped, one sign, decimal digits wrapping modulo 2^32; null gives 0.
    static int32_t toInt(const char* s);
    static char* fromInt(int32_t v);   // C heap
    static char* fromHex(uint32_t v);  // C heap, lower case, no leading zeros
    // Whether s is well-formed UTF-8 (no overlong forms, surrogates or code
    // points past U+10FFFF); null is not. Any length.
    static bool isUtf8(const char* s);
    // Text fit for the platforms' text drawing, which drops (or stops at)
    // text that is not UTF-8: s itself when it is, else a copy held in
    // *repaired with U+FFFD in place of each bad sequence. Null stays null.
    static const char* drawable(const char* s, Ref<ByteBuffer>* repaired);
};

// ---- JXText -----------------------------------------------------------------------------------
// Lengths are 32-bit; a null string reads as empty wherever one is measured.
class JX_API JXText {
public:
    static int32_t slen(const char* s);
    // len bytes of s from start (len < 0 counts as 0); the caller keeps the
    // range within s.
    static Ref<ByteBuffer> dup(const char* s, int32_t start, int32_t len);
    static uint8_t lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }
    static uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }
    static Ref<ByteBuffer> toLower(const char* s);
    static Ref<ByteBuffer> toUpper(const char* s);
    // A copy without the leading and trailing bytes in cs (a null set trims nothing).
    static Ref<ByteBuffer> trim(const char* s, const CharacterSet* cs);
    // trim with space, TAB, LF, CR, VT and FF.
    static Ref<ByteBuffer> trimWhitespace(const char* s);
    static void addPart(Array* out, const char* s, int32_t start, int32_t len);
    // Every piece between delimiters, empty ones kept: n delimiters, n + 1 pieces.
    static Ref<Array> split(const char* s, char delim);
    // The maximal runs of bytes not in sep; no empty runs.
    static Ref<Array> tokenize(const char* s, const CharacterSet* sep);
    // The text of item i (a 16-bit ordinal), borrowed from the item; "" when
    // there is no such item.
    static const char* partAt(const Array* parts, int32_t i);
    static Ref<ByteBuffer> join(const Array* parts, const char* sep);
    static bool hasPrefix(const char* s, const char* p);
    static bool hasSuffix(const char* s, const char* suf);
    static bool contains(const char* hay, const char* needle);
    static Ref<ByteBuffer> replaceChar(const char* s, char from, char to);
};
