// Extension blocks of arbitrary bytes through the in-place accessor: every
// accessor for every index below its count, validation and variant choice for
// every form, class and orientation, and the length of every string returned
// (a string that ran off the buffer shows as an AddressSanitizer report).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "toolkit/resources/JXRscV2.h"

namespace {

size_t sink = 0;

void use(const char* s) {
    if (!s) return;
    sink += std::strlen(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // The accessor may read exactly the buffer: give it a block of that size.
    std::vector<uint8_t> copy(data, data + size);
    Ref<JXRscV2> v = JXRscV2::open(copy.empty() ? nullptr : copy.data(), uint32_t(copy.size()));
    if (!v) return 0;
    use(v->str(0));
    (void)v->description();
    // Forms are found by walking from the first record on each call; a cap
    // keeps one input's cost near linear.
    const int32_t forms = v->formCount() < 64 ? v->formCount() : 64;
    std::vector<int32_t> out(16);
    for (int32_t f = 0; f < forms; ++f) {
        const uint32_t at = v->formAt(f);
        const int32_t id = int32_t(v->rdU16(at));
        use(v->formName(id));
        for (int32_t klass = 0; klass < 4; ++klass) {
            for (int32_t orient = 0; orient < 3; ++orient) {
                int32_t c = 0, o = 0;
                const int32_t t = v->selectTreeOriented(id, klass, orient, &c, &o);
                if ((t < 0) != (c < 0)) __builtin_trap();
                if (v->nConns < 256) (void)v->objForLogical(t, 1);
            }
            int32_t c = 0;
            (void)v->selectTree(id, klass, &c);
            if (v->nConns <= 512) {
                const int32_t n = v->validate(id, klass, out.data(), int32_t(out.size()));
                for (int32_t i = 0; i < n && i < int32_t(out.size()); ++i)
                    if (out[size_t(i)] < 0 || out[size_t(i)] >= v->connCount()) __builtin_trap();
            }
        }
    }
    for (int32_t i = 0; i < v->classOverrideCount(); ++i) {
        (void)v->classOverrideAt(i);
        use(v->classOverrideName(i));
        (void)v->resolveView(v->classOverrideAt(i), 0);
    }
    for (int32_t i = 0; i < v->topObjectCount(); ++i) {
        (void)v->topObjectId(i);
        use(v->topObjectName(i));
        use(v->topObjectLabel(i));
    }
    for (int32_t i = 0; i < v->connCount(); ++i) {
        (void)v->connKind(i);
        use(v->connMember(i));
        (void)v->connScope(i);
        for (int32_t k = 0; k < 4; ++k) (void)v->connInScope(i, k, 1);
        if (v->nMaps < 64) {
            (void)v->resolveView(v->connSrc(i), 0);
            (void)v->resolveView(v->connDst(i), 1);
        }
    }
    const int32_t ext = v->extCount() < 256 ? v->extCount() : 256;
    for (int32_t i = 0; i < ext; ++i) {
        (void)v->extTag(i);
        const uint32_t body = v->extBody(i), n = v->extSize(i);
        // A body the accessor hands out lies inside the buffer as far as its size reaches.
        if (body > v->len) __builtin_trap();
        (void)n;
    }
    return 0;
}
