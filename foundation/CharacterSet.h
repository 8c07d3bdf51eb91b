// CharacterSet: a set of byte values (not characters) for classifying the bytes
// of a String; a multi-byte UTF-8 character is seen as its separate bytes.
// Every predefined set holds ASCII bytes only.
#pragma once

#include <cstdint>

#include "foundation/Object.h"

class JX_API CharacterSet : public Object {
    JX_CLASS(CharacterSet, Object)
public:
    CharacterSet() = default;  // empty

    // ---- creation (each returns a new set) ----
    static Ref<CharacterSet> withCString(const char* s);
    static Ref<CharacterSet> withRange(uint8_t first, uint8_t last);
    static Ref<CharacterSet> whitespace();             // space and tab only
    static Ref<CharacterSet> newlines();               // LF, CR, VT, FF
    static Ref<CharacterSet> whitespaceAndNewlines();
    static Ref<CharacterSet> decimalDigits();
    static Ref<CharacterSet> hexDigits();
    static Ref<CharacterSet> letters();
    static Ref<CharacterSet> alphanumerics();
    static Ref<CharacterSet> identifiers();            // letters, digits and "_"
    static Ref<CharacterSet> uppercaseLetters();
    static Ref<CharacterSet> lowercaseLetters();
    static Ref<CharacterSet> punctuation();
    static Ref<CharacterSet> symbols();

    // ---- members ----
    bool contains(uint8_t b) const { return (bits_[b >> 3] >> (b & 7)) & 1; }
    virtual void add(uint8_t b);
    virtual void remove(uint8_t b);
    void addRange(uint8_t first, uint8_t last);  // nothing when first > last
    void addCString(const char* s);              // bytes before the first zero; null adds nothing
    bool isEmpty() const;

    // ---- set algebra ----
    void formUnion(const CharacterSet* other);         // null changes nothing
    void formIntersection(const CharacterSet* other);  // null changes nothing
    Ref<CharacterSet> inverted() const;

private:
    uint8_t bits_[32] = {};  // b is a member when bit (b & 7) of bits_[b >> 3] is set
};
