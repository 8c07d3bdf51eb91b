// JXRscDoc: the whole editable resource document (trees, forms with device
// variants, class overrides, top objects, connections, string attributes,
// extension sections, free strings) with the lookups view building needs and
// the edits an editing application makes.
//
// Texts passed in are held by reference, never copied; texts handed out are
// borrowed from the document's records unless the operation says "new".
//
// Sections: trees and forms · variants · logical ids · attributes · class
// overrides · top objects and connections · copy and flat layout.
#pragma once

#include <cstdint>

#include "toolkit/resources/JXRscTree.h"

class JX_API JXRscDoc : public Object {
    JX_CLASS(JXRscDoc, Object)
public:
    JXRscDoc();
    // One "DIALOG" tree holding a 320 x 200 box; no forms, no main menu.
    static Ref<JXRscDoc> emptyDialog();

    Ref<String> description() const override;

    // ---- trees and forms ----
    virtual void addTree(JXRscTree* t);
    virtual int32_t treeCount() const;
    virtual JXRscTree* treeAt(int32_t i) const;  // borrowed; 0 <= i < treeCount()
    virtual int32_t indexOfTree(const JXRscTree* t) const;
    virtual int32_t formCount() const;
    virtual JXRscForm* formAt(int32_t i) const;  // borrowed; 0 <= i < formCount()
    virtual JXRscForm* formById(int32_t formId) const;
    virtual JXRscForm* formOf(const JXRscTree* t) const;
    // The form's id, or for a tree no form lists its tree index (-1 when not here).
    virtual int32_t formIdOf(const JXRscTree* t) const;
    virtual JXRscTree* mainMenuTree() const;
    virtual void setMainMenuTree(const JXRscTree* t);

    // ---- variants ----
    // A copy of from as the variant (klass, orient) of from's form, made a form
    // first when it has none; null when nothing was added.
    virtual Ref<JXRscTree> addVariant(JXRscTree* from, int32_t klass, int32_t orient);
    static const char* variantSuffix(int32_t klass, int32_t orient);
    virtual uint32_t themeOf(const JXRscTree* t) const;

    // ---- logical ids ----
    virtual int32_t ensureLogicalId(JXRscTree* t, JXRscObject* o);
    virtual Ref<JXRscRef> refFor(JXRscTree* t, JXRscObject* o);

    // ---- attributes ----
    // A record of exactly the asked theme wins; else the last shared record.
    virtual ByteBuffer* attrIn(int32_t formId, int32_t logicalId, int32_t theme, const char* key) const;
    // Sets, replaces or (value null) removes the one record of exactly these keys.
    virtual void setAttrIn(int32_t formId, int32_t logicalId, int32_t theme, ByteBuffer* key, ByteBuffer* value);
    virtual ByteBuffer* attrOf(JXRscTree* t, JXRscObject* o, const char* key) const;
    virtual void setAttrOf(JXRscTree* t, JXRscObject* o, ByteBuffer* key, ByteBuffer* value);
    virtual int32_t autoresizeOf(JXRscTree* t, JXRscObject* o) const;
    virtual void setAutoresizeOf(JXRscTree* t, JXRscObject* o, int32_t mask);
    static int32_t maskFrom(const char* s);
    static Ref<ByteBuffer> maskLetters(int32_t m);  // new
    static int32_t maskBit(uint8_t c);
    // Equal texts, or both absent.
    static bool seq(const char* a, const char* b);

    // ---- class overrides ----
    virtual ByteBuffer* classOf(JXRscTree* t, JXRscObject* o) const;
    virtual void setClassOf(JXRscTree* t, JXRscObject* o, ByteBuffer* cls);

    // ---- top objects and connections ----
    virtual Ref<JXRscTopObject> addTopObject(ByteBuffer* cls, ByteBuffer* label);
    virtual JXRscTopObject* topObjectById(int32_t id) const;
    virtual void removeTopObject(int32_t id);
    virtual void removeConnectionsTo(const JXRscRef* r);
    static bool refHits(const JXRscRef* a, const JXRscRef* r);

    // ---- copy and flat layout ----
    virtual Ref<JXRscDoc> deepCopy() const;
    // The tree as a GEM object array; sets JXR_F_LASTOB on the last object.
    virtual Ref<Array> flatten(JXRscTree* t);
    virtual int32_t indexOf(const Array* flat, const JXRscObject* o) const;

    Ref<Array> trees;
    Ref<Array> freeStrings;
    Ref<Array> freeImages;
    Ref<Array> forms;
    Ref<Array> classOverrides;
    Ref<Array> topObjects;
    Ref<Array> connections;
    Ref<Array> extSections;
    Ref<Array> attrs;
    JXRscText ownerClass;
    int32_t mainMenu = -1;
    bool bigEndian = true;
    bool packedCoords = true;
    bool embedIcons = true;
    int32_t charWidth = 8;
    int32_t charHeight = 16;

protected:
    void dealloc() override;
};
