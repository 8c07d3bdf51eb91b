/*
 * Turns the attribute map of a stretch of text into a style object with typed fields, and writes
 * single attributes back into the string under the same keys. Reading goes from a byte position to
 * its run, to that run's map, to a new style; writing goes through one helper that stores a Number
 * over a range. Layout reads styles this way, compares them to find where the look changes, and
 * puts them into the runs it hands out.
 */
#include "toolkit/text/JXTextStyle.h"

#include "foundation/Number.h"

JX_DEFINE_CLASS(JXTextStyle, Object)
JX_DEFINE_CLASS(JXTextRun, Range)

namespace {
// Null when the key is absent or holds something other than a Number; the caller then keeps the
// field's default.
Number* numberAt(const Map* attrs, const char* key) {
    Ref<Object> v = attrs->get(String::withCString(key));
    // The map keeps the value alive while the caller reads it.
    return jxCast<Number>(v.get());
}

void setNumber(AttributedString* as, const char* key, Ref<Number> value, int32_t start, int32_t len) {
    if (!as) return;
    Range r(start, len);
    as->setAttribute(String::withCString(key), value, &r);
}
}  // namespace

Ref<JXTextStyle> JXTextStyle::of(const Map* attrs) {
    Ref<JXTextStyle> s = make<JXTextStyle>();
    // Plain text takes this exit and skips eight lookups, each of which makes a key string.
    if (!attrs || attrs->count() == 0) return s;
    if (Number* n = numberAt(attrs, "bold")) s->bold = n->asBool();
    if (Number* n = numberAt(attrs, "italic")) s->italic = n->asBool();
    if (Number* n = numberAt(attrs, "underline")) s->underline = n->asBool();
    if (Number* n = numberAt(attrs, "monospace")) s->monospace = n->asBool();
    if (Number* n = numberAt(attrs, "color")) s->color = n->asI32();
    if (Number* n = numberAt(attrs, "alignment")) s->alignment = n->asI32();
    if (Number* n = numberAt(attrs, "pen")) s->pen = n->asI32();
    // setSize takes 16 bits as well, so sizes written through it survive this narrowing.
    if (Number* n = numberAt(attrs, "size")) s->size = int16_t(n->asI32());
    return s;
}

Ref<JXTextStyle> JXTextStyle::at(const AttributedString* as, int32_t i) {
    // The run's own map, read in place: layout asks this for every piece.
    if (!as || i < 0 || i >= as->length()) return of(nullptr);
    return of(as->_runAttributesRef(as->_runIndexAt(i)));
}

// Compares resolved values, not maps: a run storing bold as false equals one without the key, so
// JXTextLayout::styleEnd measures both as one piece.
bool JXTextStyle::sameAs(const JXTextStyle* o) const {
    return o && o->bold == bold && o->italic == italic && o->underline == underline && o->monospace == monospace &&
           o->pen == pen && o->color == color && o->size == size && o->alignment == alignment;
}

Ref<String> JXTextStyle::description() const {
    // Each value is cut to its low 16 bits here: colour 0x123456 goes in as 0x3456, and -1 as
    // 0xFFFF.
    const uint16_t fields[8] = {bold, italic, underline, monospace,
                                uint16_t(pen), uint16_t(color), uint16_t(size), uint16_t(alignment)};
    return String::_classDescribe("JXTextStyle", fields, 8, 0xF0);
}

void JXTextStyle::setBold(AttributedString* as, bool v, int32_t start, int32_t len) {
    setNumber(as, "bold", Number::withBool(v), start, len);
}
void JXTextStyle::setItalic(AttributedString* as, bool v, int32_t start, int32_t len) {
    setNumber(as, "italic", Number::withBool(v), start, len);
}
void JXTextStyle::setUnderline(AttributedString* as, bool v, int32_t start, int32_t len) {
    setNumber(as, "underline", Number::withBool(v), start, len);
}
void JXTextStyle::setMonospace(AttributedString* as, bool v, int32_t start, int32_t len) {
    setNumber(as, "monospace", Number::withBool(v), start, len);
}
void JXTextStyle::setPen(AttributedString* as, int32_t pen, int32_t start, int32_t len) {
    setNumber(as, "pen", Number::withI32(pen), start, len);
}
void JXTextStyle::setSize(AttributedString* as, int16_t size, int32_t start, int32_t len) {
    setNumber(as, "size", Number::withI16(size), start, len);
}
void JXTextStyle::setAlignment(AttributedString* as, int32_t align, int32_t start, int32_t len) {
    setNumber(as, "alignment", Number::withI32(align), start, len);
}
void JXTextStyle::setColor(AttributedString* as, int32_t rgb, int32_t start, int32_t len) {
    if (!as) return;
    // Zero is black and is stored; with the key removed, of() answers the default -1 again.
    if (rgb < 0) {
        Range r(start, len);
        as->removeAttribute(String::withCString("color"), &r);
        return;
    }
    setNumber(as, "color", Number::withI32(rgb), start, len);
}

// ---- JXTextRun ------------------------------------------------------------------------
Ref<JXTextRun> JXTextRun::at(int32_t l, int32_t n, int32_t px) { return styled(l, n, px, nullptr); }

Ref<JXTextRun> JXTextRun::styled(int32_t l, int32_t n, int32_t px, JXTextStyle* a) {
    // The leading :: is needed because the make inherited from Range would otherwise hide the
    // global template.
    Ref<JXTextRun> r = ::make<JXTextRun>();
    r->location = l;
    r->length = n;
    r->x = px;
    r->attr = a;
    return r;
}

Ref<String> JXTextRun::description() const {
    const uint16_t fields[1] = {uint16_t(x)};
    return String::_classDescribe("JXTextRun", fields, 1, 0x1);
}

void JXTextRun::dealloc() {
    // Drops this run's hold on its style before the base class tears down the rest.
    attr = nullptr;
    Range::dealloc();
}
