// Sections: opening · reads · forms and variants · references · records ·
// extension sections · checking.
#include "toolkit/resources/JXRscV2.h"

#include <cstring>

#include "toolkit/resources/JXRscObject.h"

JX_DEFINE_CLASS(JXRscV2, Object)

// ---- opening --------------------------------------------------------------------------------------
Ref<JXRscV2> JXRscV2::open(const uint8_t* rsc, uint32_t rscLen) {
    if (!rsc || rscLen < 48) return nullptr;
    Ref<JXRscV2> v = make<JXRscV2>();
    v->buf = rsc;
    v->len = rscLen;
    v->chunk = v->rdU16(34);
    if (uint64_t(rscLen) < uint64_t(v->chunk) + 12) return nullptr;
    const uint32_t magic = v->rdU32(v->chunk), ver = v->rdU32(uint64_t(v->chunk) + 4);
    if (!((magic == jxRscTag4("JXNB") && (ver == 2 || ver == 3)) || (magic == jxRscTag4("JXNA") && ver == 1))) return nullptr;
    v->ver = int32_t(ver);
    v->body = v->chunk + 12;
    if (!v->parse()) return nullptr;
    return v;
}

bool JXRscV2::parse() {
    nClasses = int32_t(rdU16(body));
    nObjects = int32_t(rdU16(uint64_t(body) + 2));
    nConns = int32_t(rdU16(uint64_t(body) + 4));
    uint64_t p;
    if (ver == 1) {
        nForms = nMaps = nPres = nExt = 0;
        p = uint64_t(body) + 8;
    } else {
        nForms = int32_t(rdU16(uint64_t(body) + 6));
        nMaps = int32_t(rdU16(uint64_t(body) + 8));
        nPres = int32_t(rdU16(uint64_t(body) + 10));
        nExt = 0;
        p = uint64_t(body) + 12;
        if (ver == 3) {
            nExt = int32_t(rdU16(uint64_t(body) + 12));
            p = uint64_t(body) + 16;
        }
    }
    // Every step is summed in 64 bits: counts and sizes from the file cannot
    // wrap an offset back into the buffer.
    const uint64_t forms = p;
    for (int32_t i = 0; i < nForms; ++i) p += 10 + 4 * uint64_t(rdU16(p + 6));
    const uint64_t maps = p;
    for (int32_t i = 0; i < nMaps; ++i) p += 4 + 4 * uint64_t(rdU16(p + 2));
    const uint64_t classov = p;
    const uint64_t topobj = classov + 10 * uint64_t(nClasses);
    const uint64_t conns = topobj + uint64_t(nObjects) * topStride();
    const uint64_t pres = conns + uint64_t(nConns) * connStride();
    p = pres;
    if (ver >= 2)
        for (int32_t i = 0; i < nPres; ++i) p += 8 + 4 * uint64_t(rdU16(p + 2));
    const uint64_t ext = p;
    for (int32_t i = 0; i < nExt; ++i) {
        if (len < p + 8) break;
        const uint64_t size = rdU32(p + 4);
        p += 8 + size + (size & 1);
    }
    if (p > len) return false;
    // Every offset lies at or below offBlob <= len, so each fits 32 bits.
    offForms = uint32_t(forms);
    offMaps = uint32_t(maps);
    offClassov = uint32_t(classov);
    offTopobj = uint32_t(topobj);
    offConns = uint32_t(conns);
    offPres = uint32_t(pres);
    offExt = uint32_t(ext);
    offBlob = uint32_t(p);
    return true;
}

Ref<String> JXRscV2::description() const {
    const uint16_t f[19] = {uint16_t(len),       uint16_t(ver),       uint16_t(chunk),     uint16_t(body),
                            uint16_t(nClasses),  uint16_t(nObjects),  uint16_t(nConns),    uint16_t(nForms),
                            uint16_t(nMaps),     uint16_t(nPres),     uint16_t(nExt),      uint16_t(offForms),
                            uint16_t(offMaps),   uint16_t(offClassov), uint16_t(offTopobj), uint16_t(offConns),
                            uint16_t(offPres),   uint16_t(offExt),    uint16_t(offBlob)};
    return String::_classDescribe("JXRscV2", f, 19, 0);
}

// ---- reads ------------------------------------------------------------------------------------------
uint8_t JXRscV2::rdU8(uint64_t at) const { return buf && at < len ? buf[at] : 0; }

uint32_t JXRscV2::rdU16(uint64_t at) const {
    if (!buf || at + 2 > len) return 0;
    return uint32_t(buf[at]) << 8 | buf[at + 1];
}

uint32_t JXRscV2::rdU32(uint64_t at) const {
    if (!buf || at + 4 > len) return 0;
    return uint32_t(buf[at]) << 24 | uint32_t(buf[at + 1]) << 16 | uint32_t(buf[at + 2]) << 8 | buf[at + 3];
}

const char* JXRscV2::str(uint32_t off) const {
    const uint64_t at = uint64_t(offBlob) + off;
    if (!buf || at >= len) return "";
    const char* s = reinterpret_cast<const char*>(buf + at);
    if (!std::memchr(s, 0, size_t(len - at))) return "";  // it would run off the buffer
    return s;
}

// ---- forms and variants -------------------------------------------------------------------------------
uint32_t JXRscV2::formAt(int32_t f) const {
    if (f < 0) return len;
    uint64_t p = offForms;
    for (int32_t i = 0; i < f && p < len; ++i) p += 10 + 4 * uint64_t(rdU16(p + 6));
    return clampOff(p);
}

uint32_t JXRscV2::formOffById(int32_t formId) const {
    uint64_t p = offForms;
    for (int32_t i = 0; i < nForms && p < len; ++i) {
        if (int32_t(rdU16(p)) == formId) return uint32_t(p);
        p += 10 + 4 * uint64_t(rdU16(p + 6));
    }
    return 0;
}

const char* JXRscV2::formName(int32_t formId) const {
    const uint32_t r = formOffById(formId);
    return r ? str(rdU32(uint64_t(r) + 2)) : nullptr;
}

int32_t JXRscV2::chain(int32_t klass, int32_t step) {
    static const int32_t rows[4][3] = {{0, 1, 2}, {1, 2, 3}, {2, 1, 3}, {3, 2, 1}};
    if (klass >= 1 && klass <= 3) return step >= 0 && step <= 2 ? rows[klass][step] : 0;
    return step >= 0 && step <= 2 ? rows[0][step] : 3;
}

bool JXRscV2::treeInAnyForm(int32_t tree) const {
    uint64_t p = offForms;
    for (int32_t i = 0; i < nForms && p < len; ++i) {
        const uint32_t n = rdU16(p + 6);
        for (uint32_t k = 0; k < n; ++k)
            if (int32_t(rdU16(p + 12 + 4 * uint64_t(k))) == tree) return true;
        p += 10 + 4 * uint64_t(n);
    }
    return false;
}

int32_t JXRscV2::selectTreeOriented(int32_t formId, int32_t klass, int32_t orient, int32_t* chosenClass,
                                    int32_t* chosenOrient) const {
    if (chosenOrient) *chosenOrient = 0;
    if (ver == 1) {
        if (chosenClass) *chosenClass = 0;
        return formId;
    }
    const uint32_t r = formOffById(formId);
    if (r != 0) {
        const int32_t n = int32_t(rdU16(uint64_t(r) + 6));
        const int32_t d = orient == 1 ? 2 : orient == 2 ? 1 : -1;
        for (int32_t step = 0; step < 4; ++step) {
            const int32_t c = chain(klass, step);
            for (int32_t pass = 0; pass < 3; ++pass) {
                for (int32_t k = 0; k < n; ++k) {
                    const uint64_t at = uint64_t(r) + 10 + 4 * uint64_t(k);
                    if (at >= len) break;  // the rest of the record lies past the buffer
                    const uint32_t word = rdU16(at);
                    if (classOf(word) != c) continue;
                    const int32_t o = orientOf(word);
                    const bool take = pass == 0 ? o == orient : pass == 1 ? o == 0 : (d == -1 || o == d);
                    if (!take) continue;
                    if (chosenClass) *chosenClass = c;
                    if (chosenOrient) *chosenOrient = o;
                    return int32_t(rdU16(at + 2));
                }
            }
        }
    } else if (formId >= 0 && !treeInAnyForm(formId)) {
        if (chosenClass) *chosenClass = 0;
        return formId;
    }
    if (chosenClass) *chosenClass = -1;
    return -1;
}

int32_t JXRscV2::selectTree(int32_t formId, int32_t klass, int32_t* chosenClass) const {
    if (ver == 1) {
        if (chosenClass) *chosenClass = 0;
        return formId;
    }
    const uint32_t r = formOffById(formId);
    if (r != 0) {
        const int32_t n = int32_t(rdU16(uint64_t(r) + 6));
        for (int32_t step = 0; step < 4; ++step) {
            const int32_t c = chain(klass, step);
            for (int32_t k = 0; k < n; ++k) {
                const uint64_t at = uint64_t(r) + 10 + 4 * uint64_t(k);
                if (at >= len) break;
                if (classOf(rdU16(at)) != c) continue;
                if (chosenClass) *chosenClass = c;
                return int32_t(rdU16(at + 2));
            }
        }
    } else if (formId >= 0 && !treeInAnyForm(formId)) {
        if (chosenClass) *chosenClass = 0;
        return formId;
    }
    if (chosenClass) *chosenClass = -1;
    return -1;
}

// ---- references ---------------------------------------------------------------------------------------
int32_t JXRscV2::objForLogical(int32_t tree, int32_t logicalId) const {
    uint64_t p = offMaps;
    for (int32_t i = 0; i < nMaps && p < len; ++i) {
        const int32_t n = int32_t(rdU16(p + 2));
        if (int32_t(rdU16(p)) == tree) {
            for (int32_t k = 0; k < n; ++k) {
                const uint64_t e = p + 4 + 4 * uint64_t(k);
                if (e >= len) break;
                if (int32_t(rdU16(e + 2)) == logicalId) return int32_t(rdU16(e));
            }
            return -1;
        }
        p += 4 + 4 * uint64_t(n);
    }
    return -1;
}

int32_t JXRscV2::resolveView(uint32_t refAt, int32_t tree) const {
    switch (refSpace(refAt)) {
    case JXNB_REF_VIEW: return refA(refAt) == tree ? refB(refAt) : -1;
    case JXNB_REF_LOGICAL: return objForLogical(tree, refB(refAt));
    default: return -2;
    }
}

// ---- records -----------------------------------------------------------------------------------------
uint32_t JXRscV2::classOverrideAt(int32_t i) const {
    return i < 0 ? len : clampOff(uint64_t(offClassov) + 10 * uint64_t(i));
}
const char* JXRscV2::classOverrideName(int32_t i) const {
    return str(rdU32(uint64_t(classOverrideAt(i)) + 6));
}

static uint64_t recordAt(uint32_t start, int32_t i, uint32_t stride) { return uint64_t(start) + uint64_t(i) * stride; }

int32_t JXRscV2::topObjectId(int32_t i) const {
    return i < 0 ? 0 : int32_t(rdU16(recordAt(offTopobj, i, topStride())));
}
const char* JXRscV2::topObjectName(int32_t i) const {
    return i < 0 ? "" : str(rdU32(recordAt(offTopobj, i, topStride()) + 2));
}
const char* JXRscV2::topObjectLabel(int32_t i) const {
    if (ver < 3 || i < 0) return "";
    return str(rdU32(recordAt(offTopobj, i, topStride()) + 6));
}

uint32_t JXRscV2::connAt(int32_t i) const { return i < 0 ? len : clampOff(recordAt(offConns, i, connStride())); }
int32_t JXRscV2::connKind(int32_t i) const { return rdU8(connAt(i)); }
uint32_t JXRscV2::connSrc(int32_t i) const { return clampOff(uint64_t(connAt(i)) + 2); }
uint32_t JXRscV2::connDst(int32_t i) const { return clampOff(uint64_t(connAt(i)) + 8); }
const char* JXRscV2::connMember(int32_t i) const { return str(rdU32(uint64_t(connAt(i)) + 14)); }
uint32_t JXRscV2::connScope(int32_t i) const { return ver > 2 ? rdU32(uint64_t(connAt(i)) + 18) : 0; }

uint32_t JXRscV2::themeBit(int32_t klass, int32_t orient) {
    return 1u << ((uint32_t(klass) * 3u + uint32_t(orient)) % 32);
}

bool JXRscV2::connInScope(int32_t i, int32_t klass, int32_t orient) const {
    const uint32_t s = connScope(i);
    return s == 0 || (s & themeBit(klass, orient)) != 0;
}

// ---- extension sections ---------------------------------------------------------------------------
uint32_t JXRscV2::extAt(int32_t i) const {
    if (i < 0) return len;
    uint64_t p = offExt;
    for (int32_t k = 0; k < i && p < len; ++k) {
        const uint64_t size = rdU32(p + 4);
        p += 8 + size + (size & 1);
    }
    return clampOff(p);
}
uint32_t JXRscV2::extTag(int32_t i) const { return rdU32(extAt(i)); }
uint32_t JXRscV2::extSize(int32_t i) const { return rdU32(uint64_t(extAt(i)) + 4); }
uint32_t JXRscV2::extBody(int32_t i) const { return clampOff(uint64_t(extAt(i)) + 8); }

// ---- checking -----------------------------------------------------------------------------------------
int32_t JXRscV2::validate(int32_t formId, int32_t klass, int32_t* out, int32_t cap) const {
    const int32_t tree = selectTree(formId, klass, nullptr);
    if (tree < 0) return -1;
    int32_t count = 0;
    for (int32_t j = 0; j < nConns; ++j) {
        if (resolveView(connSrc(j), tree) == -1 || resolveView(connDst(j), tree) == -1) {
            if (out && count < cap) out[count] = j;
            ++count;
        }
    }
    return count;
}
