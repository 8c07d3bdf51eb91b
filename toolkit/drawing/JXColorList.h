// JXColorList: a small list of named colours, and the process-wide default
// theme of the toolkit's ten standard colours.
#pragma once

#include <cstdint>

#include "foundation/Array.h"
#include "foundation/Object.h"
#include "toolkit/core/JXColor.h"

class JX_API JXColorEntry : public Object {
    JX_CLASS(JXColorEntry, Object)
public:
    const char* name = "";   // borrowed: names are normally string literals
    Ref<JXColor> color;      // may be null

protected:
    void dealloc() override;
};

class JX_API JXColorList : public Object {
    JX_CLASS(JXColorList, Object)
public:
    JXColorList();

    // Exact byte equality; null matches only null.
    static bool streq(const char* a, const char* b);
    // The same list for every caller, built on first use and kept for the
    // life of the process.
    static Ref<JXColorList> defaultTheme();

    // colorOr(name, opaque black).
    virtual Ref<JXColor> color(const char* name);
    // The stored colour (null when the entry holds none), else fallback, else
    // a new opaque black.
    virtual Ref<JXColor> colorOr(const char* name, JXColor* fallback);
    virtual int32_t count();
    virtual bool has(const char* name);
    // Replaces the colour of the entry named name, else appends an entry. The
    // name pointer is kept, not copied.
    virtual void set(const char* name, JXColor* color);

    Ref<Array> entries;

protected:
    void dealloc() override;

private:
    JXColorEntry* find(const char* name);
};
