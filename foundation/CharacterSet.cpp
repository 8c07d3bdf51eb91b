// CharacterSet: 256 bits, one per byte value.
#include "foundation/CharacterSet.h"

JX_DEFINE_CLASS(CharacterSet, Object)

// ---- members ---------------------------------------------------------------------------
void CharacterSet::add(uint8_t b) { bits_[b >> 3] |= uint8_t(1u << (b & 7)); }
void CharacterSet::remove(uint8_t b) { bits_[b >> 3] &= uint8_t(~(1u << (b & 7))); }

void CharacterSet::addRange(uint8_t first, uint8_t last) {
    if (first > last) return;
    for (uint32_t b = first; b <= last; ++b) add(uint8_t(b));  // u32, so (0, 255) ends
}

void CharacterSet::addCString(const char* s) {
    if (!s) return;
    for (; *s; ++s) add(uint8_t(*s));
}

bool CharacterSet::isEmpty() const {
    for (uint8_t v : bits_)
        if (v) return false;
    return true;
}

// ---- set algebra -------------------------------------------------------------------------
void CharacterSet::formUnion(const CharacterSet* other) {
    if (!other) return;
    for (int i = 0; i < 32; ++i) bits_[i] |= other->bits_[i];
}

void CharacterSet::formIntersection(const CharacterSet* other) {
    if (!other) return;
    for (int i = 0; i < 32; ++i) bits_[i] &= other->bits_[i];
}

Ref<CharacterSet> CharacterSet::inverted() const {
    Ref<CharacterSet> s = make<CharacterSet>();
    for (int i = 0; i < 32; ++i) s->bits_[i] = uint8_t(~bits_[i]);
    return s;
}

// ---- creation ----------------------------------------------------------------------------
Ref<CharacterSet> CharacterSet::withCString(const char* s) {
    Ref<CharacterSet> set = make<CharacterSet>();
    set->addCString(s);
    return set;
}

Ref<CharacterSet> CharacterSet::withRange(uint8_t first, uint8_t last) {
    Ref<CharacterSet> set = make<CharacterSet>();
    set->addRange(first, last);
    return set;
}

Ref<CharacterSet> CharacterSet::whitespace() { return withCString(" \t"); }
Ref<CharacterSet> CharacterSet::newlines() { return withCString("\n\r\v\f"); }
Ref<CharacterSet> CharacterSet::whitespaceAndNewlines() { return withCString(" \t\n\r\v\f"); }
Ref<CharacterSet> CharacterSet::decimalDigits() { return withRange('0', '9'); }

Ref<CharacterSet> CharacterSet::hexDigits() {
    Ref<CharacterSet> set = withRange('0', '9');
    set->addRange('a', 'f');
    set->addRange('A', 'F');
    return set;
}

Ref<CharacterSet> CharacterSet::letters() {
    Ref<CharacterSet> set = withRange('a', 'z');
    set->addRange('A', 'Z');
    return set;
}

Ref<CharacterSet> CharacterSet::alphanumerics() {
    Ref<CharacterSet> set = letters();
    set->addRange('0', '9');
    return set;
}

Ref<CharacterSet> CharacterSet::identifiers() {
    Ref<CharacterSet> set = alphanumerics();
    set->add('_');
    return set;
}

Ref<CharacterSet> CharacterSet::uppercaseLetters() { return withRange('A', 'Z'); }
Ref<CharacterSet> CharacterSet::lowercaseLetters() { return withRange('a', 'z'); }

// With symbols, exactly the printable ASCII bytes that are neither letters,
// digits nor space.
Ref<CharacterSet> CharacterSet::punctuation() { return withCString("!\"#%&'()*,-./:;?@[\\]_{}"); }
Ref<CharacterSet> CharacterSet::symbols() { return withCString("$+<=>^`|~"); }
