/*
 * Holds the parts of a resource document: trees of objects, forms that group trees as variants,
 * and the small records that refer to them. A tree reaches its objects through root alone and
 * builds its object list anew on each request, so positions in such a list hold only while the
 * hierarchy stays as it is. Object coordinates are relative to the parent; the tree sums them to
 * absolute origins and uses these to rebuild the hierarchy from geometry. Forms search their
 * variants in order and return the first match.
 */
#include "toolkit/resources/JXRscTree.h"

#include <cstring>
#include <unordered_map>
#include <vector>

JX_DEFINE_CLASS(JXRscTree, Object)
JX_DEFINE_CLASS(JXRscVariant, Object)
JX_DEFINE_CLASS(JXRscForm, Object)
JX_DEFINE_CLASS(JXRscRef, Object)
JX_DEFINE_CLASS(JXRscClassOverride, Object)
JX_DEFINE_CLASS(JXRscTopObject, Object)
JX_DEFINE_CLASS(JXRscConnection, Object)
JX_DEFINE_CLASS(JXRscAttr, Object)
JX_DEFINE_CLASS(JXRscExtSection, Object)

// ---- JXRscTree --------------------------------------------------------------------------------
JXRscTree::JXRscTree() : name(jxRscText("")) {}

void JXRscTree::dealloc() {
    name = nullptr;
    root = nullptr;
    nameStore = nullptr;
    Object::dealloc();
}

Ref<String> JXRscTree::description() const {
    const uint16_t f[1] = {jxRscU16(kind)};
    return String::_classDescribe("JXRscTree", f, 1, 0x01);
}

int32_t JXRscTree::len(const char* s) { return int32_t(std::strlen(s)); }

bool JXRscTree::isMenu() const { return kind == JXR_K_MENU; }

// Sets the name to base followed by suffix, taking null as empty. The joined bytes are complete
// before nameStore and name are replaced, so base may point into the present name.
void JXRscTree::setNameJoined(const char* base, const char* suffix) {
    if (!base) base = "";
    if (!suffix) suffix = "";
    const uint32_t nb = uint32_t(std::strlen(base)), ns = uint32_t(std::strlen(suffix));
    Ref<Data> d = Data::withCapacity(nb + ns + 1);
    d->appendBytes(base, nb);
    d->appendBytes(suffix, ns);
    d->appendByte(0);
    nameStore = d;
    // The length leaves out the closing zero: "abc" and "_x" take 6 bytes in the store and give a
    // name of 5.
    name = jxRscTextBytes(d->bytes(), nb + ns);
}

// Makes a new array on each call, empty when there is no root. Callers that need it often should
// keep the result.
Ref<Array> JXRscTree::allObjects() {
    Ref<Array> out = make<Array>();
    if (root) root->collect(out);
    return out;
}

JXRscObject* JXRscTree::parentOf(const JXRscObject* node) {
    // The root has no parent, so null can mean the root itself as well as a tree without one.
    if (!root || node == root.get()) return nullptr;
    return root->parentOf(node);
}

// Adds up the relative positions from node to the root. With a root at (10, 20), a box at (5, 5)
// and a button in it at (2, 3), the button is at (17, 28). For a null node, or one not under this
// root, the result is false and ox and oy stay untouched.
bool JXRscTree::absoluteOriginOf(JXRscObject* node, int32_t* ox, int32_t* oy) {
    int32_t sx = 0, sy = 0;
    JXRscObject* o = node;
    while (o) {
        sx += o->x;
        sy += o->y;
        if (o == root.get()) {
            if (ox) *ox = sx;
            if (oy) *oy = sy;
            return true;
        }
        o = parentOf(o);
    }
    return false;
}

// Gives each object the smallest container that encloses it as its parent, without moving it in
// absolute terms. The result is the number of objects whose parent changed; at 0 the tree is left
// as it was.
int32_t JXRscTree::reparentByGeometry() {
    if (!root) return 0;
    Ref<Array> all = allObjects();
    const int32_t n = int32_t(all->count());
    if (n < 2) return 0;
    std::vector<JXRscObject*> L(static_cast<size_t>(n), nullptr);
    std::unordered_map<const JXRscObject*, int32_t> index;
    for (int32_t i = 0; i < n; ++i) {
        L[size_t(i)] = static_cast<JXRscObject*>(all->_readSlot(uint32_t(i)));
        index.emplace(L[size_t(i)], i);  // the first place wins, as a search in L would
    }
    // Absolute origins and old parents in one pass down the hierarchy: every
    // object comes after its parent in L.
    const size_t sn = static_cast<size_t>(n);
    // In oldp, -1 means that no parent has been found yet.
    std::vector<int32_t> ax(sn), ay(sn), oldp(sn, -1), newp(sn, 0);
    ax[0] = L[0]->x;
    ay[0] = L[0]->y;
    for (int32_t i = 0; i < n; ++i) {
        JXRscObject* p = L[size_t(i)];
        if (index[p] != i) continue;  // seen before; the first place already set its children
        for (int32_t c = 0; c < p->childCount(); ++c) {
            JXRscObject* ch = p->childAt(c);
            const int32_t k = index[ch];
            // The first parent found is kept, and the root at place 0 never gets one.
            if (oldp[size_t(k)] != -1 || k == 0) continue;
            oldp[size_t(k)] = i;
            ax[size_t(k)] = ax[size_t(i)] + ch->x;
            ay[size_t(k)] = ay[size_t(i)] + ch->y;
        }
    }
    int32_t changed = 0;
    for (int32_t j = 1; j < n; ++j) {
        JXRscObject* o = L[size_t(j)];
        // Areas in 64 bits: a product of two large sizes must not overflow.
        const int64_t area = int64_t(o->w) * o->h;
        // The root is the fallback: an object that sticks out of every container becomes its
        // direct child.
        int32_t best = 0;
        int64_t bestArea = int64_t(L[0]->w) * L[0]->h;
        for (int32_t k = 0; k < n; ++k) {
            JXRscObject* c = L[size_t(k)];
            // An object cannot enclose itself, and types that hold no children are no candidates.
            if (k == j || !c->canHoldChildren()) continue;
            // Shared edges count as inside. In a container from 0 to 100, an object at 90 with
            // width 10 fits, and one with width 11 does not. The right and bottom edges are added
            // in 64 bits.
            const bool inside = ax[size_t(j)] >= ax[size_t(k)] && ay[size_t(j)] >= ay[size_t(k)] &&
                                int64_t(ax[size_t(j)]) + o->w <= int64_t(ax[size_t(k)]) + c->w &&
                                int64_t(ay[size_t(j)]) + o->h <= int64_t(ay[size_t(k)]) + c->h;
            if (!inside) continue;
            const int64_t f = int64_t(c->w) * c->h;
            // Two equal rectangles enclose each other. Letting only the earlier one hold the later
            // keeps them from becoming each other's parent.
            if (f == area && k > j) continue;
            // The smallest area wins: a 10 by 10 object inside both a 40 by 40 and a 100 by 100
            // box goes to the former. Equal areas go to the lower place in L.
            if (f < bestArea || (f == bestArea && k < best)) {
                best = k;
                bestArea = f;
            }
        }
        newp[size_t(j)] = best;
        if (best != oldp[size_t(j)]) ++changed;
    }
    if (changed == 0) return 0;
    // All child lists are emptied before the first object is added again, so no object is left in
    // its old list as well. The loops run over L, which does not depend on those lists.
    for (int32_t i = 0; i < n; ++i) L[size_t(i)]->children->removeAll();
    for (int32_t j = 1; j < n; ++j) {
        JXRscObject* o = L[size_t(j)];
        // Objects are added in the order of L, so siblings follow the order of the earlier walk.
        L[size_t(newp[size_t(j)])]->addChild(o);
        // Positions come from the saved absolute origins, not from x and y, which change during
        // this loop. An object at 50 under a parent at 30 gets x = 20.
        o->x = ax[size_t(j)] - ax[size_t(newp[size_t(j)])];
        o->y = ay[size_t(j)] - ay[size_t(newp[size_t(j)])];
    }
    return changed;
}

// ---- JXRscVariant -----------------------------------------------------------------------------
Ref<String> JXRscVariant::description() const {
    const uint16_t f[2] = {jxRscU16(klass), jxRscU16(orient)};
    return String::_classDescribe("JXRscVariant", f, 2, 0x03);
}

void JXRscVariant::dealloc() {
    tree = nullptr;
    Object::dealloc();
}

// ---- JXRscForm --------------------------------------------------------------------------------
JXRscForm::JXRscForm() : name(jxRscText("")), variants(make<Array>()) {}

void JXRscForm::dealloc() {
    name = nullptr;
    variants = nullptr;
    Object::dealloc();
}

Ref<String> JXRscForm::description() const {
    const uint16_t f[1] = {jxRscU16(formId)};
    return String::_classDescribe("JXRscForm", f, 1, 0x01);
}

int32_t JXRscForm::variantCount() const { return int32_t(variants->count()); }

// The index is handed on as it is; the callers here keep it from 0 to variantCount() - 1.
JXRscVariant* JXRscForm::variantAt(int32_t i) const {
    return static_cast<JXRscVariant*>(variants->_readSlot(uint32_t(i)));
}

JXRscVariant* JXRscForm::find(int32_t klass, int32_t orient) const {
    for (int32_t i = 0; i < variantCount(); ++i) {
        JXRscVariant* v = variantAt(i);
        if (v->klass == klass && v->orient == orient) return v;
    }
    return nullptr;
}

// Compares the tree by identity, so a tree with equal contents does not match.
JXRscVariant* JXRscForm::variantFor(const JXRscTree* t) const {
    for (int32_t i = 0; i < variantCount(); ++i) {
        JXRscVariant* v = variantAt(i);
        if (v->tree.get() == t) return v;
    }
    return nullptr;
}

// One more than the highest id in the trees of all variants, so a new id is unused in each of
// them. Ids 0, 3 and 7 give 8; a form without objects gives 1.
int32_t JXRscForm::nextLogicalId() const {
    int32_t top = 0;
    for (int32_t i = 0; i < variantCount(); ++i) {
        JXRscTree* t = variantAt(i)->tree;
        if (!t) continue;
        Ref<Array> all = t->allObjects();
        for (uint32_t k = 0; k < all->count(); ++k) {
            const int32_t id = static_cast<JXRscObject*>(all->_readSlot(k))->logicalId;
            if (id > top) top = id;
        }
    }
    return top + 1;
}

// ---- JXRscRef ---------------------------------------------------------------------------------
Ref<JXRscRef> JXRscRef::make(int32_t space, int32_t a, int32_t b) {
    // The leading :: is needed: inside this class, plain make would find this static function and
    // not the global template.
    Ref<JXRscRef> r = ::make<JXRscRef>();
    r->space = space;
    r->a = a;
    r->b = b;
    return r;
}

Ref<String> JXRscRef::description() const {
    const uint16_t f[3] = {jxRscU16(space), jxRscU16(a), jxRscU16(b)};
    return String::_classDescribe("JXRscRef", f, 3, 0x07);
}

// A null argument equals nothing.
bool JXRscRef::same(const JXRscRef* o) const { return o && o->space == space && o->a == a && o->b == b; }

// ---- document records -------------------------------------------------------------------------
void JXRscClassOverride::dealloc() {
    view = nullptr;
    cls = nullptr;
    Object::dealloc();
}

Ref<String> JXRscTopObject::description() const {
    const uint16_t f[1] = {jxRscU16(id)};
    return String::_classDescribe("JXRscTopObject", f, 1, 0x01);
}

void JXRscTopObject::dealloc() {
    cls = label = nullptr;
    Object::dealloc();
}

// Both ends start as real references, so a new connection can be read before src and dst are set.
JXRscConnection::JXRscConnection() : src(make<JXRscRef>()), dst(make<JXRscRef>()), member(jxRscText("")) {}

// Gives each class three neighbouring bits, one per orientation: klass 2 with orient 1 is bit 7,
// or 0x80. The mask keeps the shift below 32, so a sum of 33 lands on bit 1.
uint32_t JXRscConnection::themeBit(int32_t klass, int32_t orient) {
    return 1u << ((uint32_t(klass) * 3u + uint32_t(orient)) & 31);
}

bool JXRscConnection::inScope(int32_t klass, int32_t orient) const {
    // A scope of 0 means no restriction. A scope of 0x81 holds bits 0 and 7 and so admits klass 0
    // with orient 0 and klass 2 with orient 1.
    return scope == 0 || (scope & themeBit(klass, orient)) != 0;
}

Ref<String> JXRscConnection::description() const {
    const uint16_t f[2] = {jxRscU16(kind), jxRscU16(scope)};
    return String::_classDescribe("JXRscConnection", f, 2, 0x01);
}

void JXRscConnection::dealloc() {
    src = dst = nullptr;
    member = nullptr;
    Object::dealloc();
}

Ref<String> JXRscAttr::description() const {
    const uint16_t f[3] = {jxRscU16(formId), jxRscU16(logicalId), jxRscU16(theme)};
    return String::_classDescribe("JXRscAttr", f, 3, 0x03);
}

void JXRscAttr::dealloc() {
    key = value = nullptr;
    Object::dealloc();
}

Ref<String> JXRscExtSection::description() const {
    const uint16_t f[1] = {jxRscU16(tag)};
    return String::_classDescribe("JXRscExtSection", f, 1, 0);
}

void JXRscExtSection::dealloc() {
    body = nullptr;
    Object::dealloc();
}
