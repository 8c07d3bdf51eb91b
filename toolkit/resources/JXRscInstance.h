// JXRscInstance: what one form load built (root view, its view tree when the
// load made one, the built tree, object-to-view map, top objects and the
// connection counters), and JXRscAwaking, the interface of objects that want
// to hear that loading has finished with them.
#pragma once

#include <cstdint>

#include "foundation/Array.h"
#include "toolkit/resources/JXRscTree.h"

class JXView;
class JXViewTree;

// An object told once, after every connection of its load was made.
class JX_API JXRscAwaking {
public:
    virtual ~JXRscAwaking() = default;
    virtual void awakeFromRsc() = 0;
};

class JX_API JXRscInstance : public Object {
    JX_CLASS(JXRscInstance, Object)
public:
    JXRscInstance();
    Ref<String> description() const override;

    // ---- operations (slot order) ----
    virtual Object* topObject(int32_t id) const;
    virtual Object* topObjectAt(int32_t i) const;  // 0 <= i < topObjectCount()
    virtual int32_t topObjectCount() const;
    virtual JXView* viewFor(const JXRscObject* o) const;
    virtual JXView* viewForLogical(int32_t logicalId) const;

    Ref<JXView> root;
    Ref<JXViewTree> viewTree;  // null when the root went into a given view
    Ref<JXRscTree> tree;
    int32_t formId = 0;
    int32_t klass = 0;
    int32_t orient = 0;
    Ref<Array> objs;
    Ref<Array> views;
    Ref<Array> tops;
    Ref<Array> topRecs;
    int32_t bound = 0;
    int32_t skipped = 0;
    int32_t outOfScope = 0;

protected:
    void dealloc() override;
};
