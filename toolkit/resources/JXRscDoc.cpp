/*
 * Holds a resource document in memory: object trees, forms that group variants of one tree, and
 * side tables for attributes, class overrides, top objects and connections. The side tables don't
 * point at tree objects; they name them by a form id and a logical id, so one record can serve the
 * same object in several variants. Setters give an object its logical id on first use, while the
 * getters treat id 0 as having no record. Trees are found by identity and position, and a tree's
 * position doubles as its form id until a form holds it. Documents can be deep-copied, and a tree
 * can be flattened into index-linked nodes.
 */
#include "toolkit/resources/JXRscDoc.h"

#include <cstring>
#include <string>
#include <unordered_map>

JX_DEFINE_CLASS(JXRscDoc, Object)

JXRscDoc::JXRscDoc()
    : trees(make<Array>()), freeStrings(make<Array>()), freeImages(make<Array>()), forms(make<Array>()),
      classOverrides(make<Array>()), topObjects(make<Array>()), connections(make<Array>()),
      extSections(make<Array>()), attrs(make<Array>()), ownerClass(jxRscText("")) {}

void JXRscDoc::dealloc() {
    trees = freeStrings = freeImages = forms = classOverrides = topObjects = connections = extSections = attrs =
        nullptr;
    ownerClass = nullptr;
    // The base dealloc runs last, because the members released above may no longer be touched once
    // it has run.
    Object::dealloc();
}

Ref<String> JXRscDoc::description() const {
    // The values are narrowed to 16 bits, so a mainMenu of -1, meaning no menu tree, becomes 65535
    // here. The count passed below must match the length of this array.
    const uint16_t f[6] = {uint16_t(mainMenu),   uint16_t(bigEndian), uint16_t(packedCoords),
                           uint16_t(embedIcons), uint16_t(charWidth), uint16_t(charHeight)};
    return String::_classDescribe("JXRscDoc", f, 6, 0x31);
}

Ref<JXRscDoc> JXRscDoc::emptyDialog() {
    Ref<JXRscDoc> d = make<JXRscDoc>();
    Ref<JXRscTree> t = make<JXRscTree>();
    t->name = jxRscText("DIALOG");
    t->kind = JXR_K_DIALOG;
    t->root = JXRscObject::make(G_BOX, 0, 0, 320, 200);
    d->addTree(t);
    return d;
}

// ---- trees and forms ----------------------------------------------------------------------------
void JXRscDoc::addTree(JXRscTree* t) {
    // A null tree is dropped silently. Appending leaves the positions of earlier trees unchanged,
    // which matters because mainMenu and formIdOf rely on them.
    if (t) trees->add(t);
}
int32_t JXRscDoc::treeCount() const { return int32_t(trees->count()); }
JXRscTree* JXRscDoc::treeAt(int32_t i) const { return jxRscSlot<JXRscTree>(trees, i); }

// Compares by identity, not by name or content; -1 means the tree is not in this document.
int32_t JXRscDoc::indexOfTree(const JXRscTree* t) const {
    for (int32_t i = 0; i < treeCount(); ++i)
        if (treeAt(i) == t) return i;
    return -1;
}

int32_t JXRscDoc::formCount() const { return int32_t(forms->count()); }
JXRscForm* JXRscDoc::formAt(int32_t i) const { return jxRscSlot<JXRscForm>(forms, i); }

JXRscForm* JXRscDoc::formById(int32_t formId) const {
    for (int32_t i = 0; i < formCount(); ++i)
        if (formAt(i)->formId == formId) return formAt(i);
    return nullptr;
}

// The first form with a variant for this tree wins, and null means the tree stands alone.
JXRscForm* JXRscDoc::formOf(const JXRscTree* t) const {
    for (int32_t i = 0; i < formCount(); ++i)
        if (formAt(i)->variantFor(t)) return formAt(i);
    return nullptr;
}

// A tree in no form uses its own index as form id. For example, a lone tree at index 4 answers 4,
// and a variant stored at index 9 of form 4 also answers 4. An unknown tree gives -1.
int32_t JXRscDoc::formIdOf(const JXRscTree* t) const {
    if (JXRscForm* f = formOf(t)) return f->formId;
    return indexOfTree(t);
}

JXRscTree* JXRscDoc::mainMenuTree() const {
    // The range check covers both the -1 that setMainMenuTree stores for an unknown tree and an
    // index past the end.
    return mainMenu >= 0 && mainMenu < treeCount() ? treeAt(mainMenu) : nullptr;
}

void JXRscDoc::setMainMenuTree(const JXRscTree* t) { mainMenu = indexOfTree(t); }

// ---- variants -----------------------------------------------------------------------------------
const char* JXRscDoc::variantSuffix(int32_t klass, int32_t orient) {
    // Orientation matters for tablet and phone only: 1 adds _P, 2 adds _L and other values add
    // nothing. An unlisted class falls back to _ANY.
    switch (klass) {
    case JXR_V_DESKTOP: return "_DESKTOP";
    case JXR_V_TABLET: return orient == 1 ? "_TABLET_P" : orient == 2 ? "_TABLET_L" : "_TABLET";
    case JXR_V_PHONE: return orient == 1 ? "_PHONE_P" : orient == 2 ? "_PHONE_L" : "_PHONE";
    default: return "_ANY";
    }
}

uint32_t JXRscDoc::themeOf(const JXRscTree* t) const {
    if (JXRscForm* f = formOf(t)) {
        // This needs no null check, since formOf picked the form by the same variantFor test.
        // Trees without a form use theme 1.
        JXRscVariant* v = f->variantFor(t);
        return JXRscConnection::themeBit(v->klass, v->orient);
    }
    return 1;
}

// Adds a copy of a tree as a further variant of its form, creating the form first if there is
// none. Returns null if the source is null, has no root or is not in this document, or if the
// combination is not allowed or already taken.
Ref<JXRscTree> JXRscDoc::addVariant(JXRscTree* from, int32_t klass, int32_t orient) {
    if (!from || !from->root || indexOfTree(from) < 0) return nullptr;
    // These two classes have no orientations, so anything but 0 is refused before the document is
    // changed.
    if ((klass == JXR_V_ANY || klass == JXR_V_DESKTOP) && orient != 0) return nullptr;
    Ref<JXRscForm> form = formOf(from);
    if (!form) {
        form = make<JXRscForm>();
        // Takes the index the tree has answered as its form id so far, so attributes, overrides
        // and references recorded before the form existed still match.
        form->formId = indexOfTree(from);
        form->name = from->name;
        Ref<JXRscVariant> v = make<JXRscVariant>();
        v->klass = JXR_V_DESKTOP;
        v->orient = 0;
        // The source tree itself becomes the desktop variant; it is not copied.
        v->tree = from;
        form->variants->add(v);
        forms->add(form);
    }
    // Keeps each class and orientation pair unique within the form.
    if (form->find(klass, orient)) return nullptr;
    // Unnumbered source objects get ids before the copy below is made; numbering them later would
    // reach the source alone, and the two trees could not be matched by id. If the next id is 5,
    // two unnumbered objects get 5 and 6, while existing ids stay as they are.
    int32_t id = form->nextLogicalId();
    Ref<Array> all = from->allObjects();
    for (uint32_t i = 0; i < all->count(); ++i) {
        JXRscObject* o = jxRscSlot<JXRscObject>(all, int32_t(i));
        if (o->logicalId == 0) o->logicalId = id++;
    }
    Ref<JXRscTree> t = make<JXRscTree>();
    t->setNameJoined(jxRscCStr(form->name), variantSuffix(klass, orient));
    t->kind = from->kind;
    t->root = from->root->deepCopy();
    addTree(t);
    Ref<JXRscVariant> v = make<JXRscVariant>();
    v->klass = klass;
    v->orient = orient;
    v->tree = t;
    form->variants->add(v);
    return t;
}

// ---- logical ids --------------------------------------------------------------------------------
int32_t JXRscDoc::ensureLogicalId(JXRscTree* t, JXRscObject* o) {
    if (!o) return 0;
    if (o->logicalId != 0) return o->logicalId;
    int32_t id = 1;
    if (JXRscForm* f = formOf(t)) {
        id = f->nextLogicalId();
    } else if (t) {
        Ref<Array> all = t->allObjects();
        for (uint32_t i = 0; i < all->count(); ++i) {
            const int32_t v = jxRscSlot<JXRscObject>(all, int32_t(i))->logicalId;
            if (v + 1 > id) id = v + 1;
        }
    }
    o->logicalId = id;
    return id;
}

Ref<JXRscRef> JXRscDoc::refFor(JXRscTree* t, JXRscObject* o) {
    // The id must be settled before the reference is built, as the reference stores the number and
    // not the object.
    const int32_t id = ensureLogicalId(t, o);
    return JXRscRef::make(JXR_REF_LOGICAL, formIdOf(t), id);
}

// ---- attributes ---------------------------------------------------------------------------------
bool JXRscDoc::seq(const char* a, const char* b) {
    // Two null keys count as equal, but a null key differs from an empty one. The key index in
    // deepCopy has to follow the same rule.
    if (a && b) return std::strcmp(a, b) == 0;
    return !a && !b;
}

// Looks for a value under the exact theme and falls back to the shared one. A themed match returns
// at once, while a shared match is only remembered, because a themed record may still follow. Null
// means neither exists.
ByteBuffer* JXRscDoc::attrIn(int32_t formId, int32_t logicalId, int32_t theme, const char* key) const {
    ByteBuffer* result = nullptr;
    for (uint32_t i = 0; i < attrs->count(); ++i) {
        JXRscAttr* a = jxRscSlot<JXRscAttr>(attrs, int32_t(i));
        if (a->formId != formId || a->logicalId != logicalId || !seq(jxRscCStr(a->key), key)) continue;
        if (theme == a->theme && theme != JXR_ATTR_SHARED) return a->value;
        if (a->theme == JXR_ATTR_SHARED) result = a->value;
    }
    return result;
}

// Replaces, adds or removes one record. The theme must match exactly here, with no fallback to the
// shared record, so setting a themed value leaves the shared one alone. A null value removes the
// record, or does nothing if there is none.
void JXRscDoc::setAttrIn(int32_t formId, int32_t logicalId, int32_t theme, ByteBuffer* key, ByteBuffer* value) {
    for (uint32_t i = 0; i < attrs->count(); ++i) {
        JXRscAttr* a = jxRscSlot<JXRscAttr>(attrs, int32_t(i));
        if (a->formId != formId || a->logicalId != logicalId || a->theme != theme ||
            !seq(jxRscCStr(a->key), jxRscCStr(key)))
            continue;
        if (value) a->value = value;
        else attrs->removeAt(i);
        // Leaving right after removeAt means the loop never goes on with shifted indexes.
        return;
    }
    if (!value) return;
    Ref<JXRscAttr> a = make<JXRscAttr>();
    a->formId = formId;
    a->logicalId = logicalId;
    a->theme = theme;
    a->key = key;
    a->value = value;
    attrs->add(a);
}

ByteBuffer* JXRscDoc::attrOf(JXRscTree* t, JXRscObject* o, const char* key) const {
    // An object without an id can have no record, and this const lookup must not assign one.
    if (!o || o->logicalId == 0) return nullptr;
    return attrIn(formIdOf(t), o->logicalId, JXR_ATTR_SHARED, key);
}

void JXRscDoc::setAttrOf(JXRscTree* t, JXRscObject* o, ByteBuffer* key, ByteBuffer* value) {
    if (!o) return;
    const int32_t id = ensureLogicalId(t, o);
    setAttrIn(formIdOf(t), id, JXR_ATTR_SHARED, key, value);
}

// The position of a letter is its bit number, so reordering this string would change the meaning
// of masks and stored text alike.
static const char kMaskLetters[] = "LRTBWH";

int32_t JXRscDoc::maskBit(uint8_t c) {
    // The bound of 6 leaves out the string's terminating zero. L gives 1, R 2, T 4, B 8, W 16 and
    // H 32; other characters give 0.
    for (int32_t i = 0; i < 6; ++i)
        if (uint8_t(kMaskLetters[i]) == c) return 1 << i;
    return 0;
}

int32_t JXRscDoc::maskFrom(const char* s) {
    if (!s) return 0;
    int32_t m = 0;
    // Letter order and repeats don't matter, and unknown letters are ignored: "LW" and "WLL" both
    // give 1 | 16 = 17.
    for (; *s; ++s) m |= maskBit(uint8_t(*s));
    return m;
}

// The reverse of maskFrom, with letters in table order: 17 gives "LW". Bits above the sixth are
// dropped, so the buffer cannot overflow, and the length is passed because no terminator is
// written.
Ref<ByteBuffer> JXRscDoc::maskLetters(int32_t m) {
    char out[7];
    uint32_t n = 0;
    for (int32_t i = 0; i < 6; ++i)
        if (m & (1 << i)) out[n++] = kMaskLetters[i];
    return ByteBuffer::withBytes(out, n);
}

int32_t JXRscDoc::autoresizeOf(JXRscTree* t, JXRscObject* o) const {
    if (!o || o->logicalId == 0) return 0;
    // Asks for the theme of this tree's variant, so variants may differ, with attrIn supplying a
    // shared value where the variant has none.
    return maskFrom(jxRscCStr(attrIn(formIdOf(t), o->logicalId, int32_t(themeOf(t)), "autoresize")));
}

void JXRscDoc::setAutoresizeOf(JXRscTree* t, JXRscObject* o, int32_t mask) {
    if (!o) return;
    const int32_t id = ensureLogicalId(t, o);
    // A mask of 0 is passed on as a null value, which makes setAttrIn remove the record for this
    // theme instead of storing empty text.
    Ref<ByteBuffer> v = mask != 0 ? maskLetters(mask) : nullptr;
    setAttrIn(formIdOf(t), id, int32_t(themeOf(t)), jxRscText("autoresize"), v);
}

// ---- class overrides ----------------------------------------------------------------------------
ByteBuffer* JXRscDoc::classOf(JXRscTree* t, JXRscObject* o) const {
    if (!o || o->logicalId == 0) return nullptr;
    // The reference is built by hand because refFor could assign an id, which a const lookup must
    // not do.
    Ref<JXRscRef> ref = JXRscRef::make(JXR_REF_LOGICAL, formIdOf(t), o->logicalId);
    for (uint32_t i = 0; i < classOverrides->count(); ++i) {
        JXRscClassOverride* c = jxRscSlot<JXRscClassOverride>(classOverrides, int32_t(i));
        if (ref->same(c->view)) return c->cls;
    }
    return nullptr;
}

void JXRscDoc::setClassOf(JXRscTree* t, JXRscObject* o, ByteBuffer* cls) {
    if (!o) return;
    Ref<JXRscRef> ref = refFor(t, o);
    // A null, empty or zero-led class name means no override, so it removes an existing entry
    // below. The size is tested before the first byte is read.
    const bool present = cls && cls->size() > 0 && cls->cString()[0] != 0;
    for (uint32_t i = 0; i < classOverrides->count(); ++i) {
        JXRscClassOverride* c = jxRscSlot<JXRscClassOverride>(classOverrides, int32_t(i));
        if (!ref->same(c->view)) continue;
        if (present) c->cls = cls;
        else classOverrides->removeAt(i);
        return;
    }
    if (!present) return;
    Ref<JXRscClassOverride> c = make<JXRscClassOverride>();
    c->view = ref;
    c->cls = cls;
    classOverrides->add(c);
}

// ---- top objects and connections ----------------------------------------------------------------
Ref<JXRscTopObject> JXRscDoc::addTopObject(ByteBuffer* cls, ByteBuffer* label) {
    // The new id is the highest in use plus one, starting at 1. With ids 1, 2 and 3, removing 3
    // and adding again hands out 3 once more.
    int32_t id = 1;
    for (uint32_t i = 0; i < topObjects->count(); ++i) {
        const int32_t k = jxRscSlot<JXRscTopObject>(topObjects, int32_t(i))->id;
        if (k + 1 > id) id = k + 1;
    }
    Ref<JXRscTopObject> o = make<JXRscTopObject>();
    o->id = id;
    o->cls = cls;
    o->label = label;
    topObjects->add(o);
    return o;
}

JXRscTopObject* JXRscDoc::topObjectById(int32_t id) const {
    for (uint32_t i = 0; i < topObjects->count(); ++i)
        if (jxRscSlot<JXRscTopObject>(topObjects, int32_t(i))->id == id) return jxRscSlot<JXRscTopObject>(topObjects, int32_t(i));
    return nullptr;
}

void JXRscDoc::removeTopObject(int32_t id) {
    for (uint32_t i = 0; i < topObjects->count(); ++i) {
        if (jxRscSlot<JXRscTopObject>(topObjects, int32_t(i))->id == id) {
            topObjects->removeAt(i);
            break;
        }
    }
    // Connections to the id go as well; since addTopObject can reuse it, a leftover connection
    // would otherwise attach to a later object.
    Ref<JXRscRef> r = JXRscRef::make(JXR_REF_TOP, id, 0);
    removeConnectionsTo(r);
}

bool JXRscDoc::refHits(const JXRscRef* a, const JXRscRef* r) {
    if (!a || !r || a->space != r->space) return false;
    // What identifies a target depends on its space: top objects by the first number alone, the
    // owner and FIRSTR spaces by the space itself, and the rest by both numbers.
    switch (a->space) {
    case JXR_REF_TOP: return a->a == r->a;
    case JXR_REF_OWNER:
    case JXR_REF_FIRSTR: return true;
    default: return a->a == r->a && a->b == r->b;
    }
}

void JXRscDoc::removeConnectionsTo(const JXRscRef* r) {
    // Survivors go into a new list in their old order, so no index shifts during the loop. A
    // connection is dropped if either end matches; a null reference matches nothing.
    Ref<Array> kept = make<Array>();
    for (uint32_t i = 0; i < connections->count(); ++i) {
        JXRscConnection* c = jxRscSlot<JXRscConnection>(connections, int32_t(i));
        if (!refHits(c->src, r) && !refHits(c->dst, r)) kept->add(c);
    }
    connections = kept;
}

// ---- copy and flat layout -----------------------------------------------------------------------
static Ref<JXRscRef> copyRef(const JXRscRef* r) {
    // A null reference becomes a default one, so copied records always hold a reference object.
    return r ? JXRscRef::make(r->space, r->a, r->b) : make<JXRscRef>();
}

// Builds a separate document with its own trees, forms and records. Trees must be copied before
// forms, because variants are re-pointed by tree index. Names, keys and values are carried over by
// reference.
Ref<JXRscDoc> JXRscDoc::deepCopy() const {
    Ref<JXRscDoc> d = make<JXRscDoc>();
    d->bigEndian = bigEndian;
    d->packedCoords = packedCoords;
    d->embedIcons = embedIcons;
    d->charWidth = charWidth;
    d->charHeight = charHeight;
    d->ownerClass = ownerClass;
    d->freeStrings = freeStrings;
    d->freeImages = freeImages;
    // The trees keep their order, so the index still names the menu tree.
    d->mainMenu = mainMenu;
    for (int32_t i = 0; i < treeCount(); ++i) {
        JXRscTree* s = treeAt(i);
        Ref<JXRscTree> t = make<JXRscTree>();
        t->name = s->name;
        t->nameStore = s->nameStore;
        t->kind = s->kind;
        if (s->root) t->root = s->root->deepCopy();
        d->addTree(t);
    }
    for (int32_t i = 0; i < formCount(); ++i) {
        JXRscForm* s = formAt(i);
        Ref<JXRscForm> f = make<JXRscForm>();
        f->formId = s->formId;
        f->name = s->name;
        for (int32_t k = 0; k < s->variantCount(); ++k) {
            JXRscVariant* sv = s->variantAt(k);
            const int32_t ti = indexOfTree(sv->tree);
            if (ti < 0) continue;  // a variant must name one of the trees
            Ref<JXRscVariant> v = make<JXRscVariant>();
            v->klass = sv->klass;
            v->orient = sv->orient;
            // Both documents hold their trees in the same order, so the source's index finds the
            // matching copy.
            v->tree = d->treeAt(ti);
            f->variants->add(v);
        }
        d->forms->add(f);
    }
    for (uint32_t i = 0; i < classOverrides->count(); ++i) {
        JXRscClassOverride* s = jxRscSlot<JXRscClassOverride>(classOverrides, int32_t(i));
        Ref<JXRscClassOverride> c = make<JXRscClassOverride>();
        c->view = copyRef(s->view);
        c->cls = s->cls;
        d->classOverrides->add(c);
    }
    for (uint32_t i = 0; i < topObjects->count(); ++i) {
        JXRscTopObject* s = jxRscSlot<JXRscTopObject>(topObjects, int32_t(i));
        Ref<JXRscTopObject> o = make<JXRscTopObject>();
        o->id = s->id;
        o->cls = s->cls;
        o->label = s->label;
        d->topObjects->add(o);
    }
    for (uint32_t i = 0; i < connections->count(); ++i) {
        JXRscConnection* s = jxRscSlot<JXRscConnection>(connections, int32_t(i));
        Ref<JXRscConnection> c = make<JXRscConnection>();
        c->kind = s->kind;
        c->src = copyRef(s->src);
        c->dst = copyRef(s->dst);
        c->member = s->member;
        c->scope = s->scope;
        d->connections->add(c);
    }
    // The list is new, but its entries are the same section objects as in the source.
    for (uint32_t i = 0; i < extSections->count(); ++i) d->extSections->add(extSections->_readSlot(i));
    // As setAttrIn record by record would copy them (a later record of the
    // same keys replaces the earlier value in its place), with the records
    // indexed as they are copied rather than searched for each one.
    // A record without a value removes, which shifts places: then record by record.
    bool removes = false;
    for (uint32_t i = 0; i < attrs->count() && !removes; ++i) removes = !jxRscSlot<JXRscAttr>(attrs, int32_t(i))->value;
    if (removes) {
        for (uint32_t i = 0; i < attrs->count(); ++i) {
            JXRscAttr* a = jxRscSlot<JXRscAttr>(attrs, int32_t(i));
            d->setAttrIn(a->formId, a->logicalId, a->theme, a->key, a->value);
        }
        return d;
    }
    std::unordered_map<std::string, uint32_t> at;
    std::string k;
    for (uint32_t i = 0; i < attrs->count(); ++i) {
        JXRscAttr* a = jxRscSlot<JXRscAttr>(attrs, int32_t(i));
        k.clear();
        // The three numbers go in as raw bytes of fixed width, 12 in total, so they need no
        // separators before the key text.
        for (int32_t v : {a->formId, a->logicalId, a->theme}) k.append(reinterpret_cast<const char*>(&v), sizeof v);
        // This marker byte keeps a null key apart from an empty one, as seq does.
        k.push_back(a->key ? 1 : 0);
        if (a->key) k.append(a->key->cString());
        // The current count is the slot a new record will take. For records A, B, A the map holds
        // A at 0 and B at 1; the third is not fresh, so its value replaces the one in slot 0 and
        // the copy has two records.
        auto [it, fresh] = at.try_emplace(k, d->attrs->count());
        if (!fresh) {
            jxRscSlot<JXRscAttr>(d->attrs, int32_t(it->second))->value = a->value;
            continue;
        }
        Ref<JXRscAttr> c = make<JXRscAttr>();
        c->formId = a->formId;
        c->logicalId = a->logicalId;
        c->theme = a->theme;
        c->key = a->key;
        c->value = a->value;
        d->attrs->add(c);
    }
    return d;
}

int32_t JXRscDoc::indexOf(const Array* flat, const JXRscObject* o) const {
    if (!flat) return -1;
    for (uint32_t i = 0; i < flat->count(); ++i)
        if (jxRscSlot<JXRscFlatNode>(flat, int32_t(i))->obj.get() == o) return int32_t(i);
    return -1;
}

// Turns a tree into a list of nodes linked by index: head and tail name the first and last child,
// and next the following sibling or, for a last child, the parent. A null tree or root gives an
// empty list.
Ref<Array> JXRscDoc::flatten(JXRscTree* t) {
    Ref<Array> flat = make<Array>();
    if (!t || !t->root) return flat;
    Ref<Array> all = t->allObjects();
    const int32_t n = int32_t(all->count());
    // First node of each object, as a search of the list from its start finds it.
    std::unordered_map<const JXRscObject*, int32_t> first;
    for (int32_t i = 0; i < n; ++i) {
        JXRscObject* o = jxRscSlot<JXRscObject>(all, i);
        // emplace keeps the first index if an object turns up again. The lookups below expect each
        // child to be in this map, since a missing one would be inserted as index 0.
        first.emplace(o, i);
        Ref<JXRscFlatNode> node = make<JXRscFlatNode>();
        node->obj = o;
        flat->add(node);
    }
    for (int32_t i = 0; i < n; ++i) {
        JXRscFlatNode* node = jxRscSlot<JXRscFlatNode>(flat, i);
        JXRscObject* o = node->obj;
        const int32_t c = o->childCount();
        if (c > 0) {
            node->head = first[o->childAt(0)];
            node->tail = first[o->childAt(c - 1)];
        }
    }
    // Sibling links, from each parent's own list: a last child links back to
    // its parent, the root to nothing.
    for (int32_t i = 0; i < n; ++i) {
        JXRscObject* p = jxRscSlot<JXRscFlatNode>(flat, i)->obj;
        // An object listed more than once links its children from its first node alone.
        if (first[p] != i) continue;
        const int32_t c = p->childCount();
        for (int32_t e = 0; e < c; ++e) {
            JXRscFlatNode* child = jxRscSlot<JXRscFlatNode>(flat, first[p->childAt(e)]);
            // The root's next stays unset even if the root also appears as somebody's child.
            if (child->obj.get() == t->root.get()) continue;
            if (child->next != -1) continue;  // linked by its first parent already
            // If the list runs root 0, A 1, A's child C 2, B 3, then A's next is 3, B's is 0 and
            // C's is 1.
            child->next = e + 1 < c ? first[p->childAt(e + 1)] : i;
        }
    }
    // The flag is set on the tree's own object, not on the flat node, so flattening writes to the
    // tree.
    if (n > 0) jxRscSlot<JXRscFlatNode>(flat, n - 1)->obj->flags |= JXR_F_LASTOB;
    return flat;
}
