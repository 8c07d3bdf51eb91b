// The records of the resource model above the single object: object trees,
// device variants and the forms that group them, references, class overrides,
// top objects, outlet and action connections, string attributes and opaque
// extension sections.
//
// Sections: constants · JXRscTree · JXRscVariant · JXRscForm · JXRscRef ·
// document records.
#pragma once

#include <cstdint>

#include "toolkit/resources/JXRscObject.h"

// ---- constants --------------------------------------------------------------------------------
enum : int32_t {
    JXR_K_DIALOG = 0, JXR_K_MENU = 1, JXR_K_FREE = 2,

    JXR_V_ANY = 0, JXR_V_DESKTOP = 1, JXR_V_TABLET = 2, JXR_V_PHONE = 3,
    JXR_V_ORIENT_NONE = 0, JXR_V_ORIENT_PORTRAIT = 1, JXR_V_ORIENT_LANDSCAPE = 2,

    JXR_REF_VIEW = 0, JXR_REF_TOP = 1, JXR_REF_OWNER = 2, JXR_REF_FIRSTR = 3, JXR_REF_LOGICAL = 4,
    JXR_CONN_OUTLET = 0, JXR_CONN_ACTION = 1,

    JXR_ATTR_SHARED = 0xFFFF,
};

// ---- JXRscTree --------------------------------------------------------------------------------
// An object hierarchy with a name and a kind. Object index: the position of an
// object in allObjects (pre-order, the root at 0).
class JX_API JXRscTree : public Object {
    JX_CLASS(JXRscTree, Object)
public:
    JXRscTree();
    static int32_t len(const char* s);  // s must not be null

    Ref<String> description() const override;

    // Origin of node summed over it and its ancestors; false (outputs
    // untouched) when node is null or not in the tree.
    virtual bool absoluteOriginOf(JXRscObject* node, int32_t* ox, int32_t* oy);
    virtual Ref<Array> allObjects();
    virtual bool isMenu() const;
    virtual JXRscObject* parentOf(const JXRscObject* node);
    // Puts every object under the smallest container that holds its rectangle;
    // answers how many objects changed parent (0: nothing was touched).
    virtual int32_t reparentByGeometry();
    // name = base (null counts as empty) followed by suffix (not null).
    virtual void setNameJoined(const char* base, const char* suffix);

    JXRscText name;
    int32_t kind = JXR_K_DIALOG;
    Ref<JXRscObject> root;
    Ref<Data> nameStore;

protected:
    void dealloc() override;
};

// ---- JXRscVariant -----------------------------------------------------------------------------
class JX_API JXRscVariant : public Object {
    JX_CLASS(JXRscVariant, Object)
public:
    JXRscVariant() = default;
    Ref<String> description() const override;

    int32_t klass = 0;
    int32_t orient = 0;
    Ref<JXRscTree> tree;

protected:
    void dealloc() override;
};

// ---- JXRscForm --------------------------------------------------------------------------------
class JX_API JXRscForm : public Object {
    JX_CLASS(JXRscForm, Object)
public:
    JXRscForm();
    Ref<String> description() const override;

    virtual JXRscVariant* find(int32_t klass, int32_t orient) const;  // borrowed, exact match
    // One more than the largest logical id in the trees of all variants; at least 1.
    virtual int32_t nextLogicalId() const;
    virtual JXRscVariant* variantAt(int32_t i) const;  // borrowed; 0 <= i < variantCount()
    virtual int32_t variantCount() const;
    virtual JXRscVariant* variantFor(const JXRscTree* t) const;  // by identity

    int32_t formId = 0;
    JXRscText name;
    Ref<Array> variants;

protected:
    void dealloc() override;
};

// ---- JXRscRef ---------------------------------------------------------------------------------
class JX_API JXRscRef : public Object {
    JX_CLASS(JXRscRef, Object)
public:
    JXRscRef() = default;
    static Ref<JXRscRef> make(int32_t space, int32_t a, int32_t b);
    Ref<String> description() const override;
    virtual bool same(const JXRscRef* o) const;

    int32_t space = 0;
    int32_t a = 0;
    int32_t b = 0;
};

// ---- document records -------------------------------------------------------------------------
class JX_API JXRscClassOverride : public Object {
    JX_CLASS(JXRscClassOverride, Object)
public:
    JXRscClassOverride() = default;
    Ref<JXRscRef> view;
    JXRscText cls;

protected:
    void dealloc() override;
};

class JX_API JXRscTopObject : public Object {
    JX_CLASS(JXRscTopObject, Object)
public:
    JXRscTopObject() = default;
    Ref<String> description() const override;

    int32_t id = 0;
    JXRscText cls;
    JXRscText label;

protected:
    void dealloc() override;
};

class JX_API JXRscConnection : public Object {
    JX_CLASS(JXRscConnection, Object)
public:
    JXRscConnection();
    static uint32_t themeBit(int32_t klass, int32_t orient);
    Ref<String> description() const override;
    virtual bool inScope(int32_t klass, int32_t orient) const;

    int32_t kind = JXR_CONN_OUTLET;
    Ref<JXRscRef> src;
    Ref<JXRscRef> dst;
    JXRscText member;
    uint32_t scope = 0;  // theme bits; 0 means every variant

protected:
    void dealloc() override;
};

class JX_API JXRscAttr : public Object {
    JX_CLASS(JXRscAttr, Object)
public:
    JXRscAttr() = default;
    Ref<String> description() const override;

    int32_t formId = 0;
    int32_t logicalId = 0;
    int32_t theme = 0;
    JXRscText key;
    JXRscText value;

protected:
    void dealloc() override;
};

class JX_API JXRscExtSection : public Object {
    JX_CLASS(JXRscExtSection, Object)
public:
    JXRscExtSection() = default;
    Ref<String> description() const override;

    uint32_t tag = 0;  // the four tag bytes big-endian, first letter high
    Ref<Data> body;

protected:
    void dealloc() override;
};
