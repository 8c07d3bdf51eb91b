// Resource files of arbitrary bytes through the reader, then every walk and
// lookup of the document. Invariants: no object has two parents, and every
// variant's tree is one of the document's trees.
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "toolkit/resources/JXRsc.h"
#include "toolkit/resources/JXRscReader.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    Ref<JXRscReader> r = JXRscReader::reader(data, int32_t(size));
    Ref<JXRscDoc> d = r->result;
    if (!d) return 0;
    check(r->wasLossless() == (r->warning() == nullptr));

    std::unordered_map<const JXRscObject*, const JXRscObject*> parentOf;
    for (int32_t t = 0; t < d->treeCount(); ++t) {
        JXRscTree* tree = d->treeAt(t);
        Ref<Array> all = tree->allObjects();
        for (uint32_t i = 0; i < all->count(); ++i) {
            auto* o = static_cast<JXRscObject*>(all->_readSlot(i));
            for (int32_t c = 0; c < o->childCount(); ++c) {
                auto [it, fresh] = parentOf.emplace(o->childAt(c), o);
                check(fresh || it->second == o);
            }
            (void)d->attrOf(tree, o, "autoresize");
            (void)d->classOf(tree, o);
            (void)d->autoresizeOf(tree, o);
            // Each origin climbs by parent searches; objects early in pre-order
            // lie shallow, which keeps one input's cost bounded.
            int32_t x = 0, y = 0;
            if (i < 16) check(tree->absoluteOriginOf(o, &x, &y));
        }
        Ref<Array> flat = d->flatten(tree);
        check(flat->count() == all->count());
        (void)d->formIdOf(tree);
        (void)d->themeOf(tree);
    }
    for (int32_t f = 0; f < d->formCount(); ++f) {
        JXRscForm* form = d->formAt(f);
        for (int32_t k = 0; k < form->variantCount(); ++k) check(d->indexOfTree(form->variantAt(k)->tree) >= 0);
        for (int32_t klass = 0; klass < 4; ++klass)
            for (int32_t orient = 0; orient < 3; ++orient) {
                JXRscTree* t = JXRsc::selectTree(d, form->formId, klass, orient, nullptr, nullptr);
                check(!t || d->indexOfTree(t) >= 0);
            }
    }
    for (uint32_t i = 0; i < d->attrs->count(); ++i) {
        auto* a = static_cast<JXRscAttr*>(d->attrs->_readSlot(i));
        (void)d->attrIn(a->formId, a->logicalId, a->theme, jxRscCStr(a->key));
    }
    (void)d->mainMenuTree();
    Ref<JXRscDoc> copy = d->deepCopy();
    check(copy->treeCount() == d->treeCount());
    return 0;
}
