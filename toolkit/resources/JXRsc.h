// JXRsc: loading forms from resource documents. This holds the choice of the
// tree that serves a form on a device class and orientation, over a document;
// it walks the same device-class chain as JXRscV2, so the two choices agree.
#pragma once

#include <cstdint>

#include "toolkit/resources/JXRscDoc.h"

class JX_API JXRsc {
public:
    // The variant tree for (klass, orient): device classes along
    // JXRscV2::chain, and within one class the exact orientation, then none,
    // then the opposite one. A form id that names no form is taken as the
    // index of a tree without a form. Null (gotClass -1) when nothing serves.
    static JXRscTree* selectTree(const JXRscDoc* doc, int32_t formId, int32_t klass, int32_t orient,
                                 int32_t* gotClass, int32_t* gotOrient);
};
