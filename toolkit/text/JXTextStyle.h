// JXTextStyle: the look of a stretch of attributed text, resolved from its
// attribute map with fixed defaults, plus one setter per attribute that
// writes it over a byte range. JXTextRun: a laid-out byte range of a line,
// its x offset in the line's measure and, for attributed text, its style.
#pragma once

#include <cstdint>

#include "foundation/Map.h"
#include "foundation/Range.h"
#include "toolkit/core/JXViewDriver.h"  // JX_ALIGN_*
#include "toolkit/text/AttributedString.h"

class JX_API JXTextStyle : public Object {
    JX_CLASS(JXTextStyle, Object)
public:
    JXTextStyle() = default;  // the defaults below

    // A new style: the defaults, overridden by the keys of attrs that hold a
    // Number. A null map gives the defaults.
    static Ref<JXTextStyle> of(const Map* attrs);
    // The style at byte i; outside the text the default style.
    static Ref<JXTextStyle> at(const AttributedString* as, int32_t i);

    Ref<String> description() const override;
    // All eight fields equal; false for null.
    virtual bool sameAs(const JXTextStyle* o) const;

    // Setters over Range(start, len); the range is clipped to the text.
    static void setBold(AttributedString* as, bool v, int32_t start, int32_t len);
    static void setItalic(AttributedString* as, bool v, int32_t start, int32_t len);
    static void setUnderline(AttributedString* as, bool v, int32_t start, int32_t len);
    static void setMonospace(AttributedString* as, bool v, int32_t start, int32_t len);
    static void setPen(AttributedString* as, int32_t pen, int32_t start, int32_t len);
    static void setSize(AttributedString* as, int16_t size, int32_t start, int32_t len);
    static void setAlignment(AttributedString* as, int32_t align, int32_t start, int32_t len);
    // A negative colour removes the "color" key over the range.
    static void setColor(AttributedString* as, int32_t rgb, int32_t start, int32_t len);

    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool monospace = false;
    int32_t pen = 1;
    int32_t color = -1;     // 0xRRGGBB; negative: no colour of its own
    int16_t size = 0;       // 0 or less: the drawer's base size
    int32_t alignment = 0;  // JX_ALIGN_*
};

class JX_API JXTextRun : public Range {
    JX_CLASS(JXTextRun, Range)
public:
    JXTextRun() = default;
    static Ref<JXTextRun> at(int32_t l, int32_t n, int32_t px);
    static Ref<JXTextRun> styled(int32_t l, int32_t n, int32_t px, JXTextStyle* a);

    Ref<String> description() const override;

    int32_t x = 0;
    Ref<JXTextStyle> attr;  // null for plain-text layout

protected:
    void dealloc() override;
};
