/*
 * Ranks a form's variants by running the same scan under ever looser conditions, so the first hit
 * is the best match.
 */
#include "toolkit/resources/JXRsc.h"

#include "toolkit/resources/JXRscV2.h"

JXRscTree* JXRsc::selectTree(const JXRscDoc* doc, int32_t formId, int32_t klass, int32_t orient,
                             int32_t* gotClass, int32_t* gotOrient) {
    if (gotClass) *gotClass = -1;
    if (gotOrient) *gotOrient = 0;
    if (!doc) return nullptr;
    JXRscForm* form = doc->formById(formId);
    if (!form) {
        if (formId < 0 || formId >= doc->treeCount()) return nullptr;
        JXRscTree* t = doc->treeAt(formId);
        // A tree that belongs to a form is refused, so a bare index cannot bypass that form's
        // variant choice.
        if (doc->formOf(t)) return nullptr;
        if (gotClass) *gotClass = 0;
        return t;
    }
    // For orient 1 the last pass accepts only 2, and the reverse; for other values, -1 makes it
    // accept any orientation.
    const int32_t opposite = orient == 1 ? 2 : orient == 2 ? 1 : -1;
    for (int32_t step = 0; step < 4; ++step) {
        const int32_t c = JXRscV2::chain(klass, step);
        // All passes finish within one class first: an opposite-orientation variant there beats an
        // exact one further along the chain.
        for (int32_t pass = 0; pass < 3; ++pass) {
            for (int32_t k = 0; k < form->variantCount(); ++k) {
                JXRscVariant* v = form->variantAt(k);
                if (v->klass != c) continue;
                const bool take = pass == 0   ? v->orient == orient
                                  : pass == 1 ? v->orient == 0
                                              : (opposite == -1 || v->orient == opposite);
                if (!take) continue;
                if (gotClass) *gotClass = c;
                if (gotOrient) *gotOrient = v->orient;
                return v->tree;
            }
        }
    }
    return nullptr;
}
