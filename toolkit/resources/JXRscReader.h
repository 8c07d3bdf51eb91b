// JXRscReader: a resource file held in memory into a new JXRscDoc. The byte
// order is found by trial (big-endian first); a file whose header fails its
// checks in both orders gives null. Damage below the header is absorbed record
// by record. The document never points into the caller's bytes.
//
// Linking is hardened against hostile links: every object is attached to at
// most one parent, once, and the walks keep their own stacks, so a file whose
// links loop or share objects reads in bounded time and stack.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "toolkit/resources/JXRscDoc.h"

class JX_API JXRscReader : public Object {
    JX_CLASS(JXRscReader, Object)
public:
    static constexpr const char* kLossyWarning =
        "this file carries payloads this build does not preserve (icons / bit forms); re-export would lose them";
    // The bytes one trial may copy into strings (texts, free strings, names in
    // the extension block): a fixed allowance plus a multiple of the file's
    // size. Far above what any file of distinct strings needs, it stops a
    // small file whose thousands of string offsets point into one long run
    // without a zero byte from costing gigabytes; strings past it are cut.
    static constexpr int64_t kStringBudgetFixed = int64_t(16) << 20;
    static constexpr int64_t kStringBudgetPerByte = 16;

    JXRscReader() = default;
    static Ref<JXRscDoc> read(const uint8_t* bytes, int32_t n);
    // Never null: the document (or null) is in result, with warning and wasLossless.
    static Ref<JXRscReader> reader(const uint8_t* bytes, int32_t n);

    Ref<String> description() const override;

    Ref<JXRscDoc> tryParse(const uint8_t* bytes, int32_t n, bool bigEndian);
    const char* warning() const { return warn; }
    bool wasLossless() const { return unhandled == 0; }

    // ---- primitive reads, bounded by len (0 or "" outside) ----
    uint32_t rd16(int64_t off) const;
    int32_t rd16s(int64_t off) const;
    uint32_t rd32(int64_t off) const;
    static int32_t unpackCoord(uint32_t raw, int32_t cell);
    // Within a trial a classic string also ends where the classic part ends
    // (at the extension block), and strings come out of a budget of copied
    // bytes (see kStringBudget*); the same offset gives the same string.
    JXRscText cstrAt(int64_t off) const;

    // ---- steps ----
    void readSpec(JXRscObject* g, uint32_t spec);
    void attachChildren(Array* flat, Array* links, int32_t base, int32_t absIdx, int32_t nobs);
    static bool looksLikeMenu(JXRscObject* root);
    void readRscV2(JXRscDoc* res, int64_t at);
    void readNames(JXRscDoc* res, int64_t p, int64_t end);
    void readAttrs(JXRscDoc* res, int64_t p, int64_t end);
    JXRscText lenStr(int64_t* p, int64_t end) const;  // null when it does not fit
    Ref<JXRscRef> refAt(int64_t r) const;
    JXRscText blobStr(int64_t blob, int64_t end, uint32_t off) const;

    const uint8_t* buf = nullptr;
    int32_t len = 0;
    bool be = true;
    int32_t cellW = 8;
    int32_t cellH = 16;
    int32_t unhandled = 0;
    const char* warn = nullptr;
    Ref<JXRscDoc> result;
    int32_t nobjects = 0;

protected:
    void dealloc() override;

private:
    // Per trial: objects already attached somewhere (or roots being attached),
    // and each tree's object list, made once.
    std::vector<bool> seen_;
    std::vector<Ref<Array>> treeObjects_;
    Array* objectsOf(JXRscDoc* res, int32_t tree);
    // Per trial: where each attribute record read so far sits in the
    // document's list, by form, logical id, theme and key, so a later record
    // of the same keys replaces it without a search.
    std::unordered_map<std::string, uint32_t> attrAt_;
    // Per trial: where classic strings end, the string bytes still to copy,
    // and the strings made so far by offset and end.
    int64_t classicEnd_ = 0;
    mutable int64_t stringBudget_ = INT64_MAX;
    mutable std::unordered_map<int64_t, JXRscText> strings_;
    JXRscText stringIn(int64_t off, int64_t end) const;
    Ref<Data> freeString(int64_t off) const;
};
