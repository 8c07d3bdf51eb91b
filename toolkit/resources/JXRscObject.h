// The object level of the resource model: type codes, flags and states, the
// GEM colour word, the payload records, one object of a tree and the flat node
// that carries GEM sibling and child links.
//
// Texts of the model are zero-terminated byte strings that may be absent: a
// null Ref<ByteBuffer> is absent, a buffer of size 0 is empty. Texts are never
// changed in place, so records share them freely.
//
// Sections: codes · texts · JXRscColor · payloads · JXRscObject · JXRscFlatNode.
#pragma once

#include <cstdint>

#include "foundation/Array.h"
#include "foundation/Data.h"
#include "foundation/Object.h"
#include "foundation/String.h"

// ---- codes ----------------------------------------------------------------------------------
// A four-character code as the big-endian word that holds it.
constexpr uint32_t jxRscTag4(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}
// The low 16 bits of a stored field.
constexpr uint16_t jxRscU16(int64_t v) { return static_cast<uint16_t>(v); }
// Element i of an array of T, unretained: the array keeps it.
template <class T>
T* jxRscSlot(const Array* a, int32_t i) {
    return static_cast<T*>(a->_readSlot(uint32_t(i)));
}

enum : int32_t {
    G_BOX = 20, G_TEXT = 21, G_BOXTEXT = 22, G_IMAGE = 23, G_USERDEF = 24, G_IBOX = 25,
    G_BUTTON = 26, G_BOXCHAR = 27, G_STRING = 28, G_FTEXT = 29, G_FBOXTEXT = 30, G_ICON = 31,
    G_TITLE = 32, G_CHECKBOX = 40, G_RADIO = 41, G_POPUP = 42, G_FIELD = 43, G_CICON = 44,
    G_SCROLL = 45, G_SLIDER = 46,

    JXR_T_BOX = 20, JXR_T_TEXT = 21, JXR_T_BOXTEXT = 22, JXR_T_IMAGE = 23, JXR_T_USERDEF = 24,
    JXR_T_IBOX = 25, JXR_T_BUTTON = 26, JXR_T_BOXCHAR = 27, JXR_T_STRING = 28, JXR_T_FTEXT = 29,
    JXR_T_FBOXTEXT = 30, JXR_T_ICON = 31, JXR_T_TITLE = 32, JXR_T_CICONBLK = 33,
    JXR_T_CHECKBOX = 40, JXR_T_RADIO = 41, JXR_T_POPUP = 42, JXR_T_FIELD = 43, JXR_T_CICON = 44,
};

enum : int32_t {
    OF_NONE = 0x0000, OF_SELECTABLE = 0x0001, OF_DEFAULT = 0x0002, OF_EXIT = 0x0004,
    OF_EDITABLE = 0x0008, OF_RBUTTON = 0x0010, OF_LASTOB = 0x0020, OF_TOUCHEXIT = 0x0040,
    OF_HIDETREE = 0x0080, OF_CLIPCHILDREN = 0x1000,

    JXR_F_NONE = 0x0000, JXR_F_SELECTABLE = 0x0001, JXR_F_DEFAULT = 0x0002, JXR_F_EXIT = 0x0004,
    JXR_F_EDITABLE = 0x0008, JXR_F_RBUTTON = 0x0010, JXR_F_LASTOB = 0x0020,
    JXR_F_TOUCHEXIT = 0x0040, JXR_F_HIDETREE = 0x0080, JXR_F_INDIRECT = 0x0100,
    JXR_F_CANCEL = 0x0200, JXR_F_MOVEABLE = 0x0400, JXR_F_SUBMENU = 0x0800,
};

enum : int32_t {
    OS_NORMAL = 0x00, OS_SELECTED = 0x01, OS_CROSSED = 0x02, OS_CHECKED = 0x04,
    OS_DISABLED = 0x08, OS_OUTLINED = 0x10, OS_SHADOWED = 0x20,

    JXR_S_NORMAL = 0x00, JXR_S_SELECTED = 0x01, JXR_S_CROSSED = 0x02, JXR_S_CHECKED = 0x04,
    JXR_S_DISABLED = 0x08, JXR_S_OUTLINED = 0x10, JXR_S_SHADOWED = 0x20, JXR_S_WHITEBAK = 0x40,
};

// ---- texts ----------------------------------------------------------------------------------
using JXRscText = Ref<ByteBuffer>;

// A new text holding a copy of s; null s gives an absent text.
JX_API JXRscText jxRscText(const char* s);
// A new text of n bytes (a zero byte among them ends it for C readers).
JX_API JXRscText jxRscTextBytes(const void* p, uint32_t n);
// The bytes of a text, or null when it is absent.
inline const char* jxRscCStr(const ByteBuffer* t) { return t ? t->cString() : nullptr; }

// ---- JXRscColor -----------------------------------------------------------------------------
// The 16-bit colour word of GEM objects, unpacked (not the toolkit's JXColor).
class JX_API JXRscColor : public Object {
    JX_CLASS(JXRscColor, Object)
public:
    JXRscColor() = default;
    Ref<String> description() const override;

    virtual Ref<JXRscColor> copy() const;  // unpack(pack()): fields cut to their widths
    virtual uint16_t pack() const;
    static Ref<JXRscColor> unpack(uint16_t raw);

    int32_t border = 1;
    int32_t text = 1;
    bool replace = false;
    int32_t pattern = 0;
    int32_t inside = 0;
};

// ---- payloads ---------------------------------------------------------------------------------
class JX_API JXRscTedinfo : public Object {
    JX_CLASS(JXRscTedinfo, Object)
public:
    JXRscTedinfo();
    Ref<String> description() const override;
    virtual Ref<JXRscTedinfo> copy() const;

    JXRscText text;
    JXRscText tmplt;
    JXRscText valid;
    int32_t font = 5;
    int32_t fontId = 0;
    int32_t just = 0;
    Ref<JXRscColor> color;
    int32_t fontsize = 0;
    int32_t thickness = 0;

protected:
    void dealloc() override;
};

class JX_API JXRscBox : public Object {
    JX_CLASS(JXRscBox, Object)
public:
    JXRscBox();
    Ref<String> description() const override;
    virtual Ref<JXRscBox> copy() const;

    uint8_t character = 0;
    int32_t thickness = 1;
    Ref<JXRscColor> color;

protected:
    void dealloc() override;
};

// Carried, never interpreted; a copy shares the bitmap bytes.
class JX_API JXRscBitblk : public Object {
    JX_CLASS(JXRscBitblk, Object)
public:
    JXRscBitblk() = default;
    Ref<String> description() const override;
    virtual Ref<JXRscBitblk> copy() const;

    Ref<Data> data;
    int32_t wb = 0;
    int32_t hl = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t color = 1;

protected:
    void dealloc() override;
};

// Carried, never interpreted; a copy shares the image bytes.
class JX_API JXRscIcon : public Object {
    JX_CLASS(JXRscIcon, Object)
public:
    JXRscIcon();
    Ref<String> description() const override;
    virtual Ref<JXRscIcon> copy() const;

    bool isColor = false;
    JXRscText label;
    Ref<Data> pam;
    Ref<Data> ciconRaw;
    Ref<Data> selPam;
    JXRscText externalPath;
    Ref<Data> monoData;
    Ref<Data> monoMask;
    int32_t iconChar = 0, charX = 0, charY = 0;
    int32_t textX = 0, textY = 0, textW = 0, textH = 0;
    int32_t iconX = 0, iconY = 0, iconW = 0, iconH = 0;

protected:
    void dealloc() override;
};

// ---- JXRscObject ------------------------------------------------------------------------------
// One object of a tree. The tree walks (parentOf, collect, deepCopy, teardown)
// keep their own stacks instead of recursing, so a hierarchy thousands of
// levels deep costs heap, not call stack. Callers keep the hierarchy a tree:
// addChild does not look for cycles.
class JX_API JXRscObject : public Object {
    JX_CLASS(JXRscObject, Object)
public:
    JXRscObject();
    static Ref<JXRscObject> make(int32_t type, int32_t x, int32_t y, int32_t w, int32_t h);
    static bool typeHasTedinfo(int32_t t);

    Ref<String> description() const override;

    virtual void addChild(JXRscObject* c);
    virtual bool canHaveChildren() const;
    virtual bool canHoldChildren() const;
    virtual JXRscObject* childAt(int32_t i) const;  // borrowed; 0 <= i < childCount()
    virtual int32_t childCount() const;
    virtual void collect(Array* out);  // pre-order: this object, then each child's subtree
    virtual Ref<JXRscObject> deepCopy() const;
    virtual bool hasBitblk() const;
    virtual bool hasBox() const;
    virtual bool hasIcon() const;
    virtual bool hasStringSpec() const;
    virtual bool hasTedinfo() const;
    // This object or the one below it whose children include target; null when
    // target is not below this object (target == this included).
    virtual JXRscObject* parentOf(const JXRscObject* target);
    virtual void seedPayload();

    int32_t type = G_BOX;
    uint8_t extType = 0;
    uint8_t legacyExtType = 0;
    int32_t flags = 0;
    int32_t state = 0;
    int32_t x = 0, y = 0;
    int32_t w = 0, h = 0;
    JXRscText name;
    JXRscText text;
    int32_t logicalId = 0;
    Ref<JXRscTedinfo> ted;
    Ref<JXRscBox> box;
    Ref<JXRscIcon> icon;
    Ref<JXRscBitblk> bitblk;
    Ref<Array> children;
    bool holdsChildren = false;

protected:
    void dealloc() override;
};

// ---- JXRscFlatNode ----------------------------------------------------------------------------
// An object with GEM links: next sibling (the parent for a last child), first
// and last child; -1 for none.
class JX_API JXRscFlatNode : public Object {
    JX_CLASS(JXRscFlatNode, Object)
public:
    JXRscFlatNode() = default;
    Ref<String> description() const override;

    Ref<JXRscObject> obj;
    int32_t next = -1;
    int32_t head = -1;
    int32_t tail = -1;

protected:
    void dealloc() override;
};
