// JXRscV2: questions about a resource file's extension block answered in
// place, without building a document: forms and the tree that serves a form
// on a device class and orientation, logical ids, references, class
// overrides, top objects, connections and their scopes, extension sections,
// and the connections of a form that cannot be resolved.
//
// The accessor borrows the caller's buffer and keeps only offsets into it:
// the buffer must stay alive and unchanged while the accessor is used, and
// every string returned is a pointer INTO that buffer (valid only as long as
// the buffer is). Every read is bounded by the buffer: a value past its end
// reads as 0, and a string reference outside the string storage, or one
// without a zero byte before the end of the buffer, answers "". Indices at or
// past their counts therefore read zeros; they never read outside the buffer.
#pragma once

#include <cstdint>

#include "foundation/Object.h"
#include "foundation/String.h"

enum : int32_t {
    JXNB_REF_VIEW = 0, JXNB_REF_TOP = 1, JXNB_REF_OWNER = 2, JXNB_REF_FIRSTR = 3, JXNB_REF_LOGICAL = 4,
    JXNB_CONN_OUTLET = 0, JXNB_CONN_ACTION = 1,
};

class JX_API JXRscV2 : public Object {
    JX_CLASS(JXRscV2, Object)
public:
    JXRscV2() = default;
    // Null for a missing or short buffer, no block at the header's resource
    // size, or a layout that runs past the buffer.
    static Ref<JXRscV2> open(const uint8_t* rsc, uint32_t rscLen);
    bool parse();

    Ref<String> description() const override;

    int32_t version() const { return ver; }
    uint32_t topStride() const { return ver < 3 ? 6 : 10; }
    uint32_t connStride() const { return ver < 3 ? 18 : 22; }
    uint32_t rdU16(uint64_t at) const;
    uint32_t rdU32(uint64_t at) const;
    uint8_t rdU8(uint64_t at) const;
    // The zero-terminated string with that reference, inside buf; "" when it
    // lies outside the storage or has no terminator before the end.
    const char* str(uint32_t off) const;

    // ---- forms and variants ----
    int32_t formCount() const { return nForms; }
    uint32_t formAt(int32_t f) const;
    uint32_t formOffById(int32_t formId) const;  // 0: none
    const char* formName(int32_t formId) const;  // null: no such form
    static int32_t chain(int32_t klass, int32_t step);
    int32_t chainAt(int32_t klass, int32_t step) const { return chain(klass, step); }
    static int32_t classOf(uint32_t word) { return int32_t(word & 0x3FFF); }
    static int32_t orientOf(uint32_t word) { return int32_t((word & 0xFFFF) >> 14); }
    // A form id without a record names the tree of that index when no form
    // record lists that tree (chosen class 0), as in version 1.
    int32_t selectTreeOriented(int32_t formId, int32_t klass, int32_t orient, int32_t* chosenClass,
                               int32_t* chosenOrient) const;
    int32_t selectTree(int32_t formId, int32_t klass, int32_t* chosenClass) const;

    // ---- logical ids and references ----
    int32_t objForLogical(int32_t tree, int32_t logicalId) const;
    int32_t refSpace(uint32_t at) const { return rdU8(at); }
    int32_t refA(uint32_t at) const { return int32_t(rdU16(uint64_t(at) + 1)); }
    int32_t refB(uint32_t at) const { return int32_t(rdU16(uint64_t(at) + 3)); }
    // Object index, -1 (not in that tree) or -2 (names no object of a tree).
    int32_t resolveView(uint32_t refAt, int32_t tree) const;

    // ---- class overrides, top objects, connections ----
    int32_t classOverrideCount() const { return nClasses; }
    uint32_t classOverrideAt(int32_t i) const;
    const char* classOverrideName(int32_t i) const;
    int32_t topObjectCount() const { return nObjects; }
    int32_t topObjectId(int32_t i) const;
    const char* topObjectName(int32_t i) const;
    const char* topObjectLabel(int32_t i) const;
    int32_t connCount() const { return nConns; }
    uint32_t connAt(int32_t i) const;
    int32_t connKind(int32_t i) const;
    uint32_t connSrc(int32_t i) const;
    uint32_t connDst(int32_t i) const;
    const char* connMember(int32_t i) const;
    uint32_t connScope(int32_t i) const;
    static uint32_t themeBit(int32_t klass, int32_t orient);
    bool connInScope(int32_t i, int32_t klass, int32_t orient) const;

    // ---- extension sections ----
    int32_t extCount() const { return nExt; }
    uint32_t extAt(int32_t i) const;
    uint32_t extTag(int32_t i) const;
    uint32_t extSize(int32_t i) const;
    uint32_t extBody(int32_t i) const;

    // ---- checking ----
    // Number of connections with an end that names nothing in the tree chosen
    // for (formId, klass); out gets the first cap indices. -1: no tree.
    int32_t validate(int32_t formId, int32_t klass, int32_t* out, int32_t cap) const;

    const uint8_t* buf = nullptr;
    uint32_t len = 0;
    int32_t ver = 0;
    uint32_t chunk = 0;
    uint32_t body = 0;
    int32_t nClasses = 0, nObjects = 0, nConns = 0, nForms = 0, nMaps = 0, nPres = 0, nExt = 0;
    uint32_t offForms = 0, offMaps = 0, offClassov = 0, offTopobj = 0, offConns = 0, offPres = 0, offExt = 0,
             offBlob = 0;

private:
    // Offsets computed from the file stay 64-bit until checked; an offset
    // past the buffer is clamped to len so every later read answers 0.
    uint32_t clampOff(uint64_t at) const { return at > len ? len : uint32_t(at); }
    // Whether some form record lists the tree as one of its variants.
    bool treeInAnyForm(int32_t tree) const;
};
