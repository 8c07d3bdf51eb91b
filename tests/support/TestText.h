// Conversions the tests share, so that expectations read as plain strings.
#pragma once

#include <string>

#include "foundation/Data.h"
#include "foundation/Object.h"
#include "foundation/String.h"

// A new String holding a C string.
inline Ref<String> S(const char* s) { return String::withCString(s); }
// An object's description.
inline std::string describe(const Object* o) { return o->description()->cString(); }
// A String's bytes, zero bytes included.
inline std::string str(const String* s) {
    return std::string(reinterpret_cast<const char*>(s->_bytesAt(0)), s->byteLength());
}
// A zero-terminated byte text, "<absent>" for none.
inline std::string text(const ByteBuffer* t) { return t ? std::string(t->cString()) : std::string("<absent>"); }
