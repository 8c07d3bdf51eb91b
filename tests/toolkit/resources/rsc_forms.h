// In-memory resource documents for the building and loading tests: objects,
// trees, forms with variants, attributes, class overrides, top objects and
// connections, put together with a few calls.
#pragma once

#include <initializer_list>

#include "toolkit/resources/JXRscDoc.h"

namespace rsc_test {

// A null text stays null instead of becoming an empty buffer, and logical id 0 means that the
// object has no id yet.
inline Ref<JXRscObject> obj(int32_t type, int32_t x, int32_t y, int32_t w, int32_t h, const char* text = nullptr,
                            int32_t logicalId = 0) {
    Ref<JXRscObject> o = JXRscObject::make(type, x, y, w, h);
    o->text = text ? jxRscText(text) : nullptr;
    o->logicalId = logicalId;
    return o;
}

// Appends the children in list order and returns the same parent, so calls can be nested to write
// a whole tree as one expression.
inline Ref<JXRscObject> with(Ref<JXRscObject> parent, std::initializer_list<Ref<JXRscObject>> kids) {
    for (const Ref<JXRscObject>& k : kids) parent->addChild(k);
    return parent;
}

// Here tree is the index returned by DocBuilder::tree.
struct VariantSpec {
    int32_t klass, orient, tree;
};

struct DocBuilder {
    Ref<JXRscDoc> doc = make<JXRscDoc>();

    // Returns the index of the added tree, counted from 0.
    int32_t tree(Ref<JXRscObject> root, int32_t kind = JXR_K_DIALOG) {
        Ref<JXRscTree> t = make<JXRscTree>();
        t->root = root;
        t->kind = kind;
        doc->addTree(t);
        return doc->treeCount() - 1;
    }
    void form(int32_t id, std::initializer_list<VariantSpec> variants) {
        Ref<JXRscForm> f = make<JXRscForm>();
        f->formId = id;
        for (const VariantSpec& s : variants) {
            Ref<JXRscVariant> v = make<JXRscVariant>();
            v->klass = s.klass;
            v->orient = s.orient;
            // The index is resolved right away, so the trees of a form have to be added before the
            // form.
            v->tree = doc->treeAt(s.tree);
            f->variants->add(v);
        }
        doc->forms->add(f);
    }
    // Goes through setAttrIn, so a repeated form, id, theme and key replaces the earlier value.
    // The builders below append without looking, which lets a test create two top objects with one
    // id.
    void attr(int32_t formId, int32_t logicalId, const char* key, const char* value,
              int32_t theme = JXR_ATTR_SHARED) {
        doc->setAttrIn(formId, logicalId, theme, jxRscText(key), jxRscText(value));
    }
    void override(int32_t space, int32_t a, int32_t b, const char* cls) {
        Ref<JXRscClassOverride> co = make<JXRscClassOverride>();
        co->view = JXRscRef::make(space, a, b);
        co->cls = jxRscText(cls);
        doc->classOverrides->add(co);
    }
    void top(int32_t id, const char* cls) {
        Ref<JXRscTopObject> t = make<JXRscTopObject>();
        t->id = id;
        t->cls = jxRscText(cls);
        doc->topObjects->add(t);
    }
    // Scope 0 ties the connection to no particular variant; a bit from JXRscConnection::themeBit
    // limits it to that one.
    void conn(int32_t kind, Ref<JXRscRef> src, Ref<JXRscRef> dst, const char* member, uint32_t scope = 0) {
        Ref<JXRscConnection> c = make<JXRscConnection>();
        c->kind = kind;
        c->src = src;
        c->dst = dst;
        c->member = jxRscText(member);
        c->scope = scope;
        doc->connections->add(c);
    }
};

inline Ref<JXRscRef> ref(int32_t space, int32_t a = 0, int32_t b = 0) { return JXRscRef::make(space, a, b); }

}  // namespace rsc_test
