// What the parts of JXTextView (JXTextView*.cpp) share; not installed.
#pragma once

#include <cstdint>

#include "foundation/Map.h"
#include "foundation/Number.h"
#include "foundation/String.h"
#include "toolkit/core/JXColor.h"
#include "toolkit/text/AttributedString.h"
#include "toolkit/text/JXTextStyle.h"

namespace jxtv {
constexpr int32_t kNoBest = 1000000;
constexpr int32_t kDefaultSelection = 0xB4CDF5;

inline bool isContinuationByte(uint8_t b) { return (b & 0xC0) == 0x80; }
inline Ref<String> S(const char* s) { return String::withCString(s); }

// Offsets are bytes of UTF-8: a range whose ends fall inside a character is
// widened to the whole characters it touches, and an empty one (a caret)
// goes to the start of its character, so no edit leaves part of a character.
inline void wholeCharacters(const AttributedString* model, int32_t* s, int32_t* e) {
    const char* t = model->_text()->cString();
    const int32_t n = model->length();
    const bool empty = *s >= *e;
    while (*s > 0 && *s < n && isContinuationByte(uint8_t(t[*s]))) --*s;
    if (empty) {
        *e = *s;
        return;
    }
    while (*e < n && isContinuationByte(uint8_t(t[*e]))) ++*e;
}

// The colour a run is drawn in, 0xRRGGBB: its own colour, else the colour of
// the pen it names (a markdown code span names one), else -1 for the view's
// ink. The native view is handed the same colour.
inline int32_t runColour(const Map* attrs, const JXTextStyle* st) {
    if (st->color >= 0) return st->color;
    static const Ref<String> kPen = S("pen");
    if (!attrs || !jxCast<Number>(attrs->get(kPen).get())) return -1;
    int32_t r = 0, g = 0, b = 0;
    jxPenRGB(st->pen, &r, &g, &b);
    return (r & 255) << 16 | (g & 255) << 8 | (b & 255);
}
}  // namespace jxtv
