/*
 * Implements the records that make up a resource tree: colour words, payloads, objects with their
 * children, and flat nodes. An object's type code decides which payload records it needs, and make
 * fills those in with defaults. Copying gives each object its own payload records and colours,
 * while texts and image data stay shared by reference. Walks over a hierarchy go through explicit
 * stacks, and a parent holds its children without the children knowing their parent.
 */
#include "toolkit/resources/JXRscObject.h"

#include <cstring>
#include <utility>
#include <vector>

JX_DEFINE_CLASS(JXRscColor, Object)
JX_DEFINE_CLASS(JXRscTedinfo, Object)
JX_DEFINE_CLASS(JXRscBox, Object)
JX_DEFINE_CLASS(JXRscBitblk, Object)
JX_DEFINE_CLASS(JXRscIcon, Object)
JX_DEFINE_CLASS(JXRscObject, Object)
JX_DEFINE_CLASS(JXRscFlatNode, Object)

// ---- texts ----------------------------------------------------------------------------------
JXRscText jxRscText(const char* s) {
    if (!s) return nullptr;
    // The length leaves out the closing zero byte, so "OK" is passed on as 2 bytes.
    return ByteBuffer::withBytes(s, uint32_t(std::strlen(s)));
}

JXRscText jxRscTextBytes(const void* p, uint32_t n) { return ByteBuffer::withBytes(p, n); }

// ---- JXRscColor -----------------------------------------------------------------------------
Ref<String> JXRscColor::description() const {
    const uint16_t f[5] = {jxRscU16(border), jxRscU16(text), jxRscU16(replace), jxRscU16(pattern), jxRscU16(inside)};
    return String::_classDescribe("JXRscColor", f, 5, 0x1B);
}

// From the top: 4 bits border, 4 text, 1 replace, 3 pattern, 4 inside. Border 2, text 1, replace
// on, pattern 7 and inside 4 give 0x21F4. Values too wide for their field lose their high bits
// instead of spilling into the neighbour.
uint16_t JXRscColor::pack() const {
    return uint16_t((border & 15) << 12 | (text & 15) << 8 | (replace ? 1 : 0) << 7 |
                    (pattern & 7) << 4 | (inside & 15));
}

// The exact inverse of pack: the five fields cover all 16 bits, so packing the result gives raw
// again. 0x21F4 yields 2, 1, true, 7 and 4.
Ref<JXRscColor> JXRscColor::unpack(uint16_t raw) {
    Ref<JXRscColor> c = ::make<JXRscColor>();
    c->border = (raw >> 12) & 15;
    c->text = (raw >> 8) & 15;
    c->replace = (raw >> 7) & 1;
    c->pattern = (raw >> 4) & 7;
    c->inside = raw & 15;
    return c;
}

// A copy can differ from its source when a field is out of range: an inside of 20 comes back as 4.
Ref<JXRscColor> JXRscColor::copy() const { return unpack(pack()); }

// A missing colour is replaced by a default one, so a copied payload has a colour even if its
// source had lost its own.
static Ref<JXRscColor> copyColor(const JXRscColor* c) { return c ? c->copy() : ::make<JXRscColor>(); }

// ---- payloads ---------------------------------------------------------------------------------
JXRscTedinfo::JXRscTedinfo() : text(jxRscText("")), tmplt(text), valid(text), color(::make<JXRscColor>()) {}

Ref<String> JXRscTedinfo::description() const {
    const uint16_t f[5] = {jxRscU16(font), jxRscU16(fontId), jxRscU16(just), jxRscU16(fontsize), jxRscU16(thickness)};
    return String::_classDescribe("JXRscTedinfo", f, 5, 0x1F);
}

// The three texts are shared because they are not changed in place. The colour can be edited, so
// it is duplicated; otherwise recolouring the copy would recolour the source as well.
Ref<JXRscTedinfo> JXRscTedinfo::copy() const {
    Ref<JXRscTedinfo> t = ::make<JXRscTedinfo>();
    t->text = text;
    t->tmplt = tmplt;
    t->valid = valid;
    t->font = font;
    t->fontId = fontId;
    t->just = just;
    t->color = copyColor(color);
    t->fontsize = fontsize;
    t->thickness = thickness;
    return t;
}

void JXRscTedinfo::dealloc() {
    text = tmplt = valid = nullptr;
    color = nullptr;
    Object::dealloc();
}

JXRscBox::JXRscBox() : color(::make<JXRscColor>()) {}

Ref<String> JXRscBox::description() const {
    const uint16_t f[2] = {jxRscU16(character), jxRscU16(thickness)};
    return String::_classDescribe("JXRscBox", f, 2, 0x02);
}

Ref<JXRscBox> JXRscBox::copy() const {
    Ref<JXRscBox> b = ::make<JXRscBox>();
    b->character = character;
    b->thickness = thickness;
    b->color = copyColor(color);
    return b;
}

void JXRscBox::dealloc() {
    color = nullptr;
    Object::dealloc();
}

Ref<String> JXRscBitblk::description() const {
    const uint16_t f[5] = {jxRscU16(wb), jxRscU16(hl), jxRscU16(x), jxRscU16(y), jxRscU16(color)};
    return String::_classDescribe("JXRscBitblk", f, 5, 0x1F);
}

Ref<JXRscBitblk> JXRscBitblk::copy() const {
    Ref<JXRscBitblk> b = ::make<JXRscBitblk>();
    b->data = data;
    b->wb = wb;
    b->hl = hl;
    b->x = x;
    b->y = y;
    b->color = color;
    return b;
}

void JXRscBitblk::dealloc() {
    data = nullptr;
    Object::dealloc();
}

JXRscIcon::JXRscIcon() : label(jxRscText("")) {}

Ref<String> JXRscIcon::description() const {
    const uint16_t f[12] = {jxRscU16(isColor), jxRscU16(iconChar), jxRscU16(charX), jxRscU16(charY), jxRscU16(textX), jxRscU16(textY),
                            jxRscU16(textW),   jxRscU16(textH),    jxRscU16(iconX), jxRscU16(iconY), jxRscU16(iconW), jxRscU16(iconH)};
    return String::_classDescribe("JXRscIcon", f, 12, 0xFE);
}

// Works field by field, and the image data is shared rather than duplicated. A field added to the
// class must be added here too, or copies will silently fall back to its default.
Ref<JXRscIcon> JXRscIcon::copy() const {
    Ref<JXRscIcon> c = ::make<JXRscIcon>();
    c->isColor = isColor;
    c->label = label;
    c->pam = pam;
    c->ciconRaw = ciconRaw;
    c->selPam = selPam;
    c->externalPath = externalPath;
    c->monoData = monoData;
    c->monoMask = monoMask;
    c->iconChar = iconChar;
    c->charX = charX;
    c->charY = charY;
    c->textX = textX;
    c->textY = textY;
    c->textW = textW;
    c->textH = textH;
    c->iconX = iconX;
    c->iconY = iconY;
    c->iconW = iconW;
    c->iconH = iconH;
    return c;
}

void JXRscIcon::dealloc() {
    label = externalPath = nullptr;
    pam = ciconRaw = selPam = monoData = monoMask = nullptr;
    Object::dealloc();
}

// ---- JXRscObject ------------------------------------------------------------------------------
JXRscObject::JXRscObject() : children(::make<Array>()) {}

Ref<JXRscObject> JXRscObject::make(int32_t type, int32_t x, int32_t y, int32_t w, int32_t h) {
    Ref<JXRscObject> o = ::make<JXRscObject>();
    o->type = type;
    o->x = x;
    o->y = y;
    o->w = w;
    o->h = h;
    // Must follow the assignment of type, since the type picks the payloads. Called earlier, it
    // would seed for the default box type.
    o->seedPayload();
    return o;
}

Ref<String> JXRscObject::description() const {
    const uint16_t f[11] = {jxRscU16(type), jxRscU16(extType), jxRscU16(legacyExtType), jxRscU16(flags), jxRscU16(state), jxRscU16(x),
                            jxRscU16(y),    jxRscU16(w),       jxRscU16(h),             jxRscU16(logicalId), jxRscU16(holdsChildren)};
    return String::_classDescribe("JXRscObject", f, 11, 0xE0);
}

// These predicates overlap: types 22 and 30 carry both a tedinfo and a box, so code that handles
// payloads must not treat them as alternatives.
bool JXRscObject::typeHasTedinfo(int32_t t) { return t == 21 || t == 22 || t == 29 || t == 30 || t == 43; }
bool JXRscObject::hasTedinfo() const { return typeHasTedinfo(type); }
// These types keep their wording in the object's own text field, unlike the tedinfo types, whose
// wording sits in ted.
bool JXRscObject::hasStringSpec() const {
    return type == 26 || type == 28 || type == 32 || type == 40 || type == 41 || type == 42;
}
bool JXRscObject::hasBox() const { return type == 20 || type == 22 || type == 25 || type == 27 || type == 30; }
bool JXRscObject::hasIcon() const { return type == 31 || type == 33 || type == 44; }
bool JXRscObject::hasBitblk() const { return type == 23; }
// Judges by type alone. The holdsChildren mark extends this to single objects of other types,
// which is what canHoldChildren reports; addChild checks neither.
bool JXRscObject::canHaveChildren() const { return type == 20 || type == 25 || type == 27 || type == 32; }
bool JXRscObject::canHoldChildren() const { return canHaveChildren() || holdsChildren; }

// Fills in just what is absent, so existing payloads survive and a second call changes nothing.
// After a change of type, the old payload stays beside the new one: going from 20 to 21 adds ted
// and keeps box.
void JXRscObject::seedPayload() {
    if (hasTedinfo() && !ted) ted = ::make<JXRscTedinfo>();
    if (hasBox() && !box) box = ::make<JXRscBox>();
    if (hasIcon() && !icon) icon = ::make<JXRscIcon>();
    if (hasBitblk() && !bitblk) bitblk = ::make<JXRscBitblk>();
    if (hasStringSpec() && !text) text = jxRscText("");
}

int32_t JXRscObject::childCount() const { return int32_t(children->count()); }

JXRscObject* JXRscObject::childAt(int32_t i) const {
    return static_cast<JXRscObject*>(children->_readSlot(uint32_t(i)));
}

void JXRscObject::addChild(JXRscObject* c) {
    // Null is dropped here, which lets the walks below use each child without a test. Nothing
    // stops the same object from being added twice; it would then be listed and visited twice.
    if (c) children->add(c);
}

namespace {
// One level of a walk in progress. The index is advanced before the walk descends, so on return
// the level carries on with the next sibling.
struct Frame {
    JXRscObject* node;
    int32_t next;  // index of the next child to visit
};
}  // namespace

// Objects keep no link to their parent, so this searches the whole subtree and its cost grows with
// the number of objects below this one.
JXRscObject* JXRscObject::parentOf(const JXRscObject* target) {
    // Depth first in child order: child i is compared, then searched, before child i + 1.
    std::vector<Frame> stack{{this, 0}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next >= f.node->childCount()) {
            stack.pop_back();
            continue;
        }
        // The node is copied out of the frame and next is advanced before the push, because
        // push_back may move the stack's storage and leave f dangling.
        JXRscObject* parent = f.node;
        JXRscObject* c = parent->childAt(f.next++);
        if (c == target) return parent;
        stack.push_back({c, 0});
    }
    return nullptr;
}

// Appends to out without clearing it, so the caller passes an empty array to get positions that
// start at 0. A root with children A and B, where A holds A1, gives root, A, A1, B.
void JXRscObject::collect(Array* out) {
    if (!out) return;
    std::vector<Frame> stack{{this, 0}};
    out->add(this);
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next >= f.node->childCount()) {
            stack.pop_back();
            continue;
        }
        JXRscObject* c = f.node->childAt(f.next++);
        out->add(c);
        // Pushing the child at once puts its whole subtree ahead of its next sibling, which makes
        // the order pre-order.
        stack.push_back({c, 0});
    }
}

// Copies everything but the children. Texts are shared, payloads become separate records, and an
// absent payload stays absent because seedPayload is not called. The logical id is kept, so source
// and copy answer to the same one.
static Ref<JXRscObject> shallowCopy(const JXRscObject* s) {
    Ref<JXRscObject> o = ::make<JXRscObject>();
    o->type = s->type;
    o->extType = s->extType;
    o->legacyExtType = s->legacyExtType;
    o->flags = s->flags;
    o->state = s->state;
    o->x = s->x;
    o->y = s->y;
    o->w = s->w;
    o->h = s->h;
    o->name = s->name;
    o->text = s->text;
    o->logicalId = s->logicalId;
    // The mark travels with the children it lets a non-container hold.
    o->holdsChildren = s->holdsChildren;
    if (s->ted) o->ted = s->ted->copy();
    if (s->box) o->box = s->box->copy();
    if (s->icon) o->icon = s->icon->copy();
    if (s->bitblk) o->bitblk = s->bitblk->copy();
    return o;
}

// Walks the source and builds the copy in step: a frame pairs a source object with its
// counterpart, and children are appended in source order. The result shares no object or payload
// record with the source.
Ref<JXRscObject> JXRscObject::deepCopy() const {
    struct CopyFrame {
        const JXRscObject* src;
        JXRscObject* dst;
        int32_t next;
    };
    Ref<JXRscObject> root = shallowCopy(this);
    std::vector<CopyFrame> stack{{this, root.get(), 0}};
    while (!stack.empty()) {
        CopyFrame& f = stack.back();
        if (f.next >= f.src->childCount()) {
            stack.pop_back();
            continue;
        }
        const JXRscObject* c = f.src->childAt(f.next++);
        Ref<JXRscObject> d = shallowCopy(c);
        // The parent must take hold of the copy before it goes on the stack. The frame keeps a
        // bare pointer, and d lets go at the end of this pass.
        f.dst->addChild(d);
        stack.push_back({c, d.get(), 0});
    }
    return root;
}

void JXRscObject::dealloc() {
    // Take the hierarchy apart one level at a time: a child that only this
    // object still holds hands its own children to the work list before it
    // goes, so freeing a deep tree never nests releases.
    std::vector<Ref<JXRscObject>> pending;
    auto takeChildren = [&pending](JXRscObject* o) {
        if (!o->children) return;
        const int32_t n = o->childCount();
        // The references are taken before removeAll runs. In the other order, children held by
        // this array alone would be freed right there, each one starting its own nested teardown.
        for (int32_t i = 0; i < n; ++i) pending.emplace_back(o->childAt(i));
        o->children->removeAll();
    };
    takeChildren(this);
    while (!pending.empty()) {
        // Moved out before the pop, so that this local reference is the last one for a child
        // nobody else holds.
        Ref<JXRscObject> o = std::move(pending.back());
        pending.pop_back();
        // A count of 1 means that just this reference is left, so the child is about to go and
        // must give up its children first. A child still held elsewhere keeps its subtree whole.
        if (o->retainCount() == 1) takeChildren(o);
    }
    children = nullptr;
    name = text = nullptr;
    ted = nullptr;
    box = nullptr;
    icon = nullptr;
    bitblk = nullptr;
    Object::dealloc();
}

// ---- JXRscFlatNode ----------------------------------------------------------------------------
Ref<String> JXRscFlatNode::description() const {
    const uint16_t f[3] = {jxRscU16(next), jxRscU16(head), jxRscU16(tail)};
    return String::_classDescribe("JXRscFlatNode", f, 3, 0x07);
}

void JXRscFlatNode::dealloc() {
    // The links next, head and tail are plain indexes, so the object is the one reference to give
    // up.
    obj = nullptr;
    Object::dealloc();
}
