// Form loading: the instance, the choice of the variant for the device,
// building the root and its subtree, top objects, connections by name and the
// awakening order.
//
// Sections: JXRscInstance · loading · references.
#include <unordered_map>

#include "foundation/String.h"
#include "toolkit/core/JXControl.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXViewDriver.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/resources/JXDesignable.h"
#include "toolkit/resources/JXRsc.h"
#include "toolkit/resources/JXRscInstance.h"
#include "toolkit/resources/JXRscReader.h"

// ---- JXRscInstance ---------------------------------------------------------------------------
JX_DEFINE_CLASS(JXRscInstance, Object)

JXRscInstance::JXRscInstance()
    : objs(::make<Array>()), views(::make<Array>()), tops(::make<Array>()), topRecs(::make<Array>()) {}

// Each value is cut to its low 16 bits for the listing, so a count of 65537 prints as 1 and -1
// prints as 65535. The fields themselves stay untouched.
Ref<String> JXRscInstance::description() const {
    auto u16 = [](int32_t v) { return uint16_t(uint32_t(v)); };
    const uint16_t f[6] = {u16(formId), u16(klass), u16(orient), u16(bound), u16(skipped), u16(outOfScope)};
    return String::_classDescribe("JXRscInstance", f, 6, 0x3F);
}

void JXRscInstance::dealloc() {
    root = nullptr;
    viewTree = nullptr;
    tree = nullptr;
    objs = nullptr;
    views = nullptr;
    tops = nullptr;
    topRecs = nullptr;
    Object::dealloc();
}

// Finds the record by id, then reads the object at the same index. This works because loadDocAs
// adds to tops and topRecs in pairs. The first record with the id wins, and an id whose object
// could not be made gives null.
Object* JXRscInstance::topObject(int32_t id) const {
    const uint32_t n = topRecs ? topRecs->count() : 0;
    for (uint32_t i = 0; i < n; ++i) {
        auto* rec = static_cast<JXRscTopObject*>(topRecs->get(i).get());
        if (rec && rec->id == id) return tops->get(i).get();
    }
    return nullptr;
}

// The index counts objects that were built, not records of the document. With three records of
// which the second could not be made, index 1 gives the third one's object.
Object* JXRscInstance::topObjectAt(int32_t i) const {
    if (!tops || i < 0 || uint32_t(i) >= tops->count()) return nullptr;
    return tops->get(uint32_t(i)).get();
}

int32_t JXRscInstance::topObjectCount() const { return tops ? int32_t(tops->count()) : 0; }

// Compares by identity, so a deep copy of an object finds nothing. The index found in objs is used
// to read views, which is why both arrays must grow together.
JXView* JXRscInstance::viewFor(const JXRscObject* o) const {
    if (!o || !objs) return nullptr;
    const uint32_t n = objs->count();
    for (uint32_t i = 0; i < n; ++i) {
        if (objs->get(i).get() == o) return static_cast<JXView*>(views->get(i).get());
    }
    return nullptr;
}

JXView* JXRscInstance::viewForLogical(int32_t logicalId) const {
    // Zero means that an object has no logical id. Without this test, a lookup of 0 would return
    // the view of the first object lacking one.
    if (logicalId == 0 || !objs) return nullptr;
    const uint32_t n = objs->count();
    for (uint32_t i = 0; i < n; ++i) {
        auto* o = static_cast<JXRscObject*>(objs->get(i).get());
        if (o && o->logicalId == logicalId) return static_cast<JXView*>(views->get(i).get());
    }
    return nullptr;
}

// ---- loading ---------------------------------------------------------------------------------
namespace {

// What connecting needs to look up, indexed once per load: the form owning
// each tree, and the built views and top objects, so that each connection
// end is found without a search of every form or view. Each map keeps the
// first entry of its key, as the searches of JXRsc::refConcerns, viewFor,
// viewForLogical and topObject find it.
struct LoadIndex {
    const JXRscDoc* doc;
    std::unordered_map<const JXRscTree*, int32_t> formIdOfTree;
    std::unordered_map<const JXRscObject*, JXView*> viewOfObject;
    std::unordered_map<int32_t, JXView*> viewOfLogical;
    std::unordered_map<int32_t, Object*> topOfId;

    // Takes a snapshot, so it must run after the views and top objects are built; anything added
    // later would not be found. When needed is false the maps stay empty, which suits a load
    // without connections because nothing is looked up then.
    LoadIndex(const JXRscDoc* d, const JXRscInstance* ni, bool needed) : doc(d) {
        if (!needed) return;
        for (int32_t f = 0; f < doc->formCount(); ++f) {
            const JXRscForm* form = doc->formAt(f);
            for (int32_t k = 0; k < form->variantCount(); ++k)
                formIdOfTree.emplace(form->variantAt(k)->tree.get(), form->formId);
        }
        const uint32_t n = ni->objs->count();
        for (uint32_t i = 0; i < n; ++i) {
            auto* o = static_cast<const JXRscObject*>(ni->objs->get(i).get());
            auto* v = static_cast<JXView*>(ni->views->get(i).get());
            viewOfObject.emplace(o, v);
            if (o && o->logicalId != 0) viewOfLogical.emplace(o->logicalId, v);
        }
        for (uint32_t i = 0; i < ni->topRecs->count(); ++i) {
            auto* rec = static_cast<JXRscTopObject*>(ni->topRecs->get(i).get());
            if (rec) topOfId.emplace(rec->id, ni->tops->get(i).get());
        }
    }

    bool refConcerns(const JXRscRef* r, int32_t formId) const {
        if (!r) return false;
        // References to other spaces need no tree lookup, so the general test answers them at no
        // extra cost.
        if (r->space != JXR_REF_VIEW) return JXRsc::refConcerns(doc, r, formId);
        if (r->a < 0 || r->a >= doc->treeCount()) return false;
        auto it = formIdOfTree.find(doc->treeAt(r->a));
        // A tree that no form lists stands for a form whose id is the tree's own index: with r->a
        // at 3, it concerns form 3.
        return it != formIdOfTree.end() ? it->second == formId : r->a == formId;
    }
    // Both ends must belong to the form. A connection with one end in another form's tree is
    // therefore not part of this load.
    bool concerns(const JXRscConnection* c, int32_t formId) const {
        return c && refConcerns(c->src, formId) && refConcerns(c->dst, formId);
    }

    // The null result for a missing key needs a map whose values are pointers, so formIdOfTree has
    // to be searched directly.
    template <class M, class K>
    static auto find(const M& m, const K& k) -> typename M::mapped_type {
        auto it = m.find(k);
        return it == m.end() ? nullptr : it->second;
    }
    // Mirrors JXRsc::resolve, with map lookups in place of the linear searches. A change to what a
    // reference means has to be made in both, or loading and the public function will disagree.
    Object* resolve(JXRscInstance* ni, const Array* order, int32_t treeIndex, const JXRscRef* r,
                    Object* owner) const {
        if (!r) return nullptr;
        switch (r->space) {
            case JXR_REF_VIEW:
                if (r->a != treeIndex || !order || r->b < 0 || uint32_t(r->b) >= order->count()) return nullptr;
                return find(viewOfObject, static_cast<const JXRscObject*>(order->get(uint32_t(r->b)).get()));
            case JXR_REF_TOP: return find(topOfId, r->a);
            case JXR_REF_LOGICAL: return r->b == 0 ? nullptr : find(viewOfLogical, r->b);
            // Owner references and unknown spaces go to the general function, which hands back the
            // owner or null.
            default: return JXRsc::resolve(ni, order, treeIndex, r, owner);
        }
    }
};

}  // namespace

Ref<JXRscInstance> JXRsc::load(const uint8_t* bytes, int32_t n, int32_t formId, Object* owner, JXView* into) {
    Ref<JXRscDoc> doc = JXRscReader::read(bytes, n);
    if (!doc) return nullptr;
    return loadDoc(doc, formId, owner, into);  // the instance holds the tree it built, not the document
}

// Without a driver there is no device to ask, so the desktop class with no orientation is used.
Ref<JXRscInstance> JXRsc::loadDoc(const JXRscDoc* doc, int32_t formId, Object* owner, JXView* into) {
    int32_t klass = JXR_V_DESKTOP, orient = JXR_V_ORIENT_NONE;
    if (gDriver) {
        klass = gDriver->formFactorClass();
        orient = gDriver->orientation();
    }
    return loadDocAs(doc, formId, klass, orient, owner, into);
}

// Builds in a fixed order: root, subtree, top objects, connections, awakening. Each step relies on
// the ones before it, since connections look up finished views and top objects, and awakened
// objects may use their outlets. Returns null when no tree is selected or the tree has no root
// object.
Ref<JXRscInstance> JXRsc::loadDocAs(const JXRscDoc* doc, int32_t formId, int32_t klass, int32_t orient,
                                    Object* owner, JXView* into) {
    // selectTree reports here the variant it settled on, which may differ from the one asked for.
    // The theme, the scope test and the instance's fields use these values instead of klass and
    // orient.
    int32_t gotClass = -1, gotOrient = 0;
    JXRscTree* tree = selectTree(doc, formId, klass, orient, &gotClass, &gotOrient);
    if (!tree || !tree->root) return nullptr;
    JXRscObject* rootObj = tree->root.get();

    Ref<JXRscInstance> ni = ::make<JXRscInstance>();
    ni->tree = tree;
    ni->formId = formId;
    ni->klass = gotClass;
    ni->orient = gotOrient;
    const int32_t treeIndex = doc->indexOfTree(tree);

    Ref<JXView> root;
    if (const char* cls = classFor(doc, formId, treeIndex, rootObj, 0)) {
        Ref<Object> made = make(cls);
        // A class name that does not lead to a JXView leaves root empty, and the plain view below
        // takes its place.
        if (JXView* v = jxCast<JXView>(made.get())) root = v;
    }
    if (!root) root = ::make<JXView>();
    // The root object's own x and y are ignored; its view starts at 0, 0. Sizes keep their low 16
    // bits read as signed, so a width of 40000 would become -25536.
    const JXRect frame{0, 0, int16_t(uint16_t(uint32_t(rootObj->w))), int16_t(uint16_t(uint32_t(rootObj->h)))};
    if (into) {
        into->addSubview(root, frame);
    } else {
        ni->viewTree = ::make<JXViewTree>();
        root->attachTo(ni->viewTree, frame);
    }
    // One bit per variant, with three neighbouring bits for each class. Class 1 with orientation 2
    // gives bit 5, a theme of 32. Orientations must stay within 0 to 2, or the bit would fall in
    // the next class's group.
    const int32_t theme = int32_t(1u << uint32_t(gotClass * 3 + gotOrient));
    root->setAutoresizeMask(autoresizeOf(doc, formId, rootObj->logicalId, theme));
    ni->root = root;
    // The root takes index 0 in both arrays, so it is the first view to be awakened and can be a
    // connection end like its descendants.
    ni->objs->add(rootObj);
    ni->views->add(root);

    // View references name an object by its position in this list, so the same list serves both
    // building and resolving.
    Ref<Array> order = tree->allObjects();
    buildChildren(doc, ni, order, treeIndex, rootObj, root);

    const uint32_t nTops = doc->topObjects ? doc->topObjects->count() : 0;
    for (uint32_t i = 0; i < nTops; ++i) {
        auto* rec = static_cast<JXRscTopObject*>(doc->topObjects->get(i).get());
        if (!rec) continue;
        Ref<Object> obj = make(jxRscCStr(rec->cls));
        // A top object that cannot be made is left out of both arrays, which keeps their indexes
        // matched. Connections to it later find no end and count as skipped.
        if (!obj) continue;
        ni->tops->add(obj);
        ni->topRecs->add(rec);
    }

    const uint32_t nConns = doc->connections ? doc->connections->count() : 0;
    const LoadIndex index(doc, ni, nConns > 0);
    for (uint32_t i = 0; i < nConns; ++i) {
        auto* c = static_cast<JXRscConnection*>(doc->connections->get(i).get());
        // Connections of other forms are passed over without being counted.
        if (!c || !index.concerns(c, formId)) continue;
        // Scope is tested before the ends are resolved, so a connection meant for another variant
        // counts as outOfScope and not as skipped, even if its ends are missing here.
        if (!c->inScope(gotClass, gotOrient)) {
            ++ni->outOfScope;
            continue;
        }
        Object* src = index.resolve(ni, order, treeIndex, c->src, owner);
        Object* dst = index.resolve(ni, order, treeIndex, c->dst, owner);
        if (!src || !dst) {
            ++ni->skipped;
            continue;
        }
        const char* member = jxRscCStr(c->member);
        bool ok = false;
        // For an outlet the source receives the destination under the member name. Any other kind
        // is taken as an action, where the roles turn round: the destination supplies the member
        // and the source must be a control.
        if (c->kind == JXR_CONN_OUTLET) {
            if (auto* d = dynamic_cast<JXDesignable*>(src)) ok = d->setOutlet(member, dst);
        } else {
            auto* d = dynamic_cast<JXDesignable*>(dst);
            JXControl* control = jxCast<JXControl>(src);
            if (d && control) ok = d->wireAction(member, control);
        }
        // A connection that reaches the resolving step adds one to either bound or skipped, so the
        // two together give the number in scope for this form.
        ++(ok ? ni->bound : ni->skipped);
    }

    // Top objects wake first, then the views starting with the root, and the owner last, so the
    // owner's hook runs when the others have had theirs.
    for (uint32_t i = 0; i < ni->tops->count(); ++i) awake(ni->tops->get(i).get());
    for (uint32_t i = 0; i < ni->views->count(); ++i) awake(ni->views->get(i).get());
    awake(owner);
    return ni;
}

void JXRsc::awake(Object* o) {
    // The cast gives null for a null object or one without the interface, so a load without an
    // owner needs no extra test.
    if (auto* a = dynamic_cast<JXRscAwaking*>(o)) a->awakeFromRsc();
}

// ---- references ------------------------------------------------------------------------------
bool JXRsc::refConcerns(const JXRscDoc* doc, const JXRscRef* r, int32_t formId) {
    if (!r) return false;
    // A logical reference carries its form id in a, so no tree has to be looked up.
    if (r->space == JXR_REF_LOGICAL) return r->a == formId;
    // Top object and owner references are tied to no form and concern every one; their connection
    // is then decided by its other end.
    if (r->space != JXR_REF_VIEW) return true;
    if (!doc || r->a < 0 || r->a >= doc->treeCount()) return false;
    const JXRscForm* f = doc->formOf(doc->treeAt(r->a));
    return f ? f->formId == formId : r->a == formId;
}

bool JXRsc::concerns(const JXRscDoc* doc, const JXRscConnection* c, int32_t formId) {
    return c && refConcerns(doc, c->src, formId) && refConcerns(doc, c->dst, formId);
}

// Gives null for an end this load did not build. For a logical reference just b is looked at, so
// the caller must first check with refConcerns that it belongs to this form.
Object* JXRsc::resolve(JXRscInstance* ni, const Array* order, int32_t treeIndex, const JXRscRef* r,
                       Object* owner) {
    if (!ni || !r) return nullptr;
    switch (r->space) {
        case JXR_REF_VIEW:
            // A reference into another variant of the same form passes refConcerns but stops here:
            // with tree 4 built, a reference with a at 5 gives null.
            if (r->a != treeIndex || !order || r->b < 0 || uint32_t(r->b) >= order->count()) return nullptr;
            return ni->viewFor(static_cast<JXRscObject*>(order->get(uint32_t(r->b)).get()));
        case JXR_REF_TOP: return ni->topObject(r->a);
        case JXR_REF_OWNER: return owner;
        case JXR_REF_LOGICAL: return ni->viewForLogical(r->b);
        default: return nullptr;
    }
}
