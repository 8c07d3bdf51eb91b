// JXFont: a font description as an immutable value (family, size, bold,
// italic). Every variation returns a new font made by the virtual dup.
#pragma once

#include <cstdint>

#include "foundation/Object.h"
#include "foundation/String.h"

class JX_API JXFont : public Object {
    JX_CLASS(JXFont, Object)
public:
    // A null family is kept as the empty family: the text form and equality
    // read the family's bytes.
    static Ref<JXFont> make(const char* family, int16_t size);
    static Ref<JXFont> makeTraits(const char* family, int16_t size, bool bold, bool italic);
    static bool streq(const char* a, const char* b);
    static int32_t slen(const char* s);

    // The text form "Family 12 Bold Italic" as a String, like every other
    // class's description.
    Ref<String> description() const override;

    virtual Ref<JXFont> bolded() const;
    // The same text form as a new zero-terminated byte string (malloc); the
    // caller frees it.
    virtual char* cDescription() const;
    virtual Ref<JXFont> dup() const;
    virtual bool isBold() const;
    virtual bool isEqualTo(const JXFont* o) const;
    virtual bool isItalic() const;
    virtual Ref<JXFont> italicized() const;
    virtual int32_t putNum(char* out, int32_t o, int32_t v) const;
    virtual int32_t putStr(char* out, int32_t o, const char* s) const;
    virtual Ref<JXFont> scaledBy(int16_t pct) const;
    virtual Ref<JXFont> togglingBold() const;
    virtual Ref<JXFont> togglingItalic() const;
    virtual Ref<JXFont> unbolded() const;
    virtual Ref<JXFont> withFamily(const char* fam) const;
    virtual Ref<JXFont> withSize(int16_t s) const;

    const char* family = "System";  // borrowed; copies share the pointer
    int16_t size = 12;
    bool bold = false;
    bool italic = false;
};
