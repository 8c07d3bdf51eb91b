// JXTextLayout: measuring text through the driver's text metrics, breaking it
// into lines and placing a line inside a measure by its alignment, for plain
// zero-terminated UTF-8 and for attributed strings. Positions are byte
// offsets; lines and pieces never start or end inside a UTF-8 sequence.
// Without a driver every byte is 8 pixels wide, so layout works headless.
#pragma once

#include <cstdint>

#include "foundation/Array.h"
#include "foundation/Range.h"
#include "toolkit/text/AttributedString.h"
#include "toolkit/text/JXTextStyle.h"

enum : int32_t { JX_TL_SCRATCH = 1024 };

// Every measurement copies its bytes here (at most 1023 and a zero byte);
// user-interface thread only.
extern JX_API char gTLScratch[JX_TL_SCRATCH];

class JX_API JXTextLayout : public Object {
    JX_CLASS(JXTextLayout, Object)
public:
    static int32_t slen(const char* s);

    // ---- plain text ----
    static int32_t spanWidth(const char* text, int32_t start, int32_t end, int32_t size);
    // How many bytes from start fit in width: whole characters, at least one.
    static int32_t charsThatFit(const char* text, int32_t start, int32_t end, int32_t size, int32_t width);
    static Ref<Array> wrapFont(const char* text, int32_t width, int32_t size);
    static Ref<Array> wrap(const char* text, int32_t width, int32_t charWidth);
    static int32_t lineCount(const char* text, int32_t width, int32_t charWidth);
    static Ref<Array> layoutLine(const char* text, const Range* ln, int32_t measure, int32_t size, int32_t align,
                                 bool isLast);
    static bool isParagraphEnd(const char* text, const Array* lines, uint16_t i);

    // ---- attributed text ----
    static int32_t spanWidthAttr(const AttributedString* as, int32_t start, int32_t end, int32_t baseSize);
    // The same, except that measuring ends once the sum passes limit (a
    // width past the limit is then answered, not necessarily the whole one).
    static int32_t spanWidthAttrUpTo(const AttributedString* as, int32_t start, int32_t end, int32_t baseSize,
                                     int32_t limit);
    static int32_t styleEnd(const AttributedString* as, int32_t i, int32_t end);
    static Ref<Array> wrapAttr(const AttributedString* as, int32_t width, int32_t baseSize);
    // The lines of bytes [from, to) alone, which must start a paragraph and
    // end one (after its line break) or the text: what wrapAttr gives there.
    static Ref<Array> wrapAttrSpan(const AttributedString* as, int32_t from, int32_t to, int32_t width,
                                   int32_t baseSize);
    // The lines from byte `from`, which must be 0 or where a line of the
    // whole text's wrap starts, up to the first later line start for which
    // stop answers true (that line not included) or the end of the text.
    static Ref<Array> wrapAttrUntil(const AttributedString* as, int32_t from, int32_t width, int32_t baseSize,
                                    bool (*stop)(void* context, int32_t start), void* context);
    static Ref<Array> layoutLineWidth(const AttributedString* as, const Range* ln, int32_t measure,
                                      int32_t baseSize, int32_t align, bool isLast);
    static Ref<Array> layoutLineAttr(const AttributedString* as, const Range* ln, int32_t measure,
                                     int32_t baseSize, int32_t align, bool isLast);
};
