// Sections: reading · primitive reads · one trial · payloads and links ·
// extension block · record readers.
#include "toolkit/resources/JXRscReader.h"

#include <cstring>

JX_DEFINE_CLASS(JXRscReader, Object)

void JXRscReader::dealloc() {
    // The members are released before the base class finishes the teardown, so Object::dealloc()
    // has to stay last.
    result = nullptr;
    treeObjects_.clear();
    attrAt_.clear();
    strings_.clear();
    Object::dealloc();
}

Ref<String> JXRscReader::description() const {
    // Each value is cut to 16 bits, so a len of 70000 is passed on as 4464.
    const uint16_t f[6] = {uint16_t(len),       uint16_t(be),        uint16_t(cellW),
                           uint16_t(cellH),     uint16_t(unhandled), uint16_t(nobjects)};
    return String::_classDescribe("JXRscReader", f, 6, 0x3D);
}

// ---- reading --------------------------------------------------------------------------------
Ref<JXRscReader> JXRscReader::reader(const uint8_t* bytes, int32_t n) {
    // Each trial resets the per-trial state, so unhandled and warn describe the last trial run.
    // After two failures they belong to the little-endian one.
    Ref<JXRscReader> r = make<JXRscReader>();
    Ref<JXRscDoc> d = r->tryParse(bytes, n, true);
    if (!d) d = r->tryParse(bytes, n, false);
    r->result = d;
    r->buf = nullptr;  // the bytes are the caller's; nothing may read them later
    return r;
}

// The temporary reader dies with this call while the returned reference keeps the document alive.
// A caller who also needs the warning must use reader().
Ref<JXRscDoc> JXRscReader::read(const uint8_t* bytes, int32_t n) { return reader(bytes, n)->result; }

// ---- primitive reads --------------------------------------------------------------------------
uint32_t JXRscReader::rd16(int64_t off) const {
    // The sum is done in 64 bits and cannot wrap. With len 36, offset 34 is the last that reads;
    // offset 35 gives 0, which callers cannot tell from a stored zero.
    if (!buf || off < 0 || off + 2 > len) return 0;
    const uint8_t* p = buf + off;
    // The bytes 12 34 (hex) give 0x1234 in big-endian order and 0x3412 otherwise.
    return be ? uint32_t(p[0]) << 8 | p[1] : uint32_t(p[1]) << 8 | p[0];
}

int32_t JXRscReader::rd16s(int64_t off) const {
    const int32_t v = int32_t(rd16(off));
    // Folds the upper half of the range to negatives: 0xFFFF becomes 65535 - 65536 = -1, the kind
    // of link value that ends a list in attachChildren.
    return v >= 32768 ? v - 65536 : v;
}

uint32_t JXRscReader::rd32(int64_t off) const {
    if (!buf || off < 0 || off + 4 > len) return 0;
    const uint8_t* p = buf + off;
    // Each byte is widened to unsigned before its shift; as a plain int, a first byte of 0x80 or
    // more would be shifted into the sign bit.
    return be ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
              : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// The low byte counts whole cells and the high byte is a signed adjustment. With raw 0xFE03 and a
// cell of 8 the result is 3 * 8 - 2 = 22.
int32_t JXRscReader::unpackCoord(uint32_t raw, int32_t cell) {
    return int32_t(raw & 0xFF) * cell + int32_t(int8_t(uint8_t((raw >> 8) & 0xFF)));
}

// Outside a trial classicEnd_ is 0, and the string may then run to the end of the buffer.
JXRscText JXRscReader::cstrAt(int64_t off) const {
    return stringIn(off, classicEnd_ > 0 && classicEnd_ < len ? classicEnd_ : len);
}

// A string runs to its first zero byte, to end, or until the budget is spent.
JXRscText JXRscReader::stringIn(int64_t off, int64_t end) const {
    static const JXRscText empty = [] {
        JXRscText e = jxRscText("");
        e->makePermanent();
        return e;
    }();
    // The end is clamped before anything is searched, so memchr stays inside the buffer. Offset 0
    // counts as no string and gives the shared empty one, at no cost to the budget.
    if (end > len) end = len;
    if (!buf || off < 1 || off >= end) return empty;
    // Offsets are below 2^32 and ends below 2^31: one key holds both.
    const int64_t key = off << 31 | end;
    // A hit costs no budget and hands out the same string object again. The end is part of the key
    // because one offset can be read with different limits and then give different text.
    if (auto it = strings_.find(key); it != strings_.end()) return it->second;
    const uint8_t* p = buf + off;
    const void* z = std::memchr(p, 0, size_t(end - off));
    int64_t n = z ? static_cast<const uint8_t*>(z) - p : end - off;
    // With the budget spent, n becomes 0 and the string comes out empty. The cut string is what
    // gets cached, so later reads of this offset agree with it.
    if (n > stringBudget_) n = stringBudget_;
    stringBudget_ -= n;
    JXRscText s = jxRscTextBytes(p, uint32_t(n));
    strings_.emplace(key, s);
    return s;
}

// Free strings are each a Data of their own (a Data can be changed), so
// every copy counts against the budget, shared or not.
Ref<Data> JXRscReader::freeString(int64_t off) const {
    // The first read of an offset pays twice, once for the cached string and once for the copy. A
    // 10-byte string listed three times costs 10 + 3 * 10 = 40 bytes.
    JXRscText s = cstrAt(off);
    int64_t n = s->size();
    if (n > stringBudget_) n = stringBudget_;
    stringBudget_ -= n;
    return Data::withBytes(s->bytes(), uint32_t(n));
}

// ---- one trial ----------------------------------------------------------------------------------
Ref<JXRscDoc> JXRscReader::tryParse(const uint8_t* bytes, int32_t n, bool bigEndian) {
    // buf, len and be must be set before the first header read, since the rd functions take their
    // bounds and byte order from them. Null bytes give len 0 and fail the size check below.
    buf = bytes;
    len = bytes ? n : 0;
    be = bigEndian;
    unhandled = 0;
    warn = nullptr;
    classicEnd_ = 0;
    // The cache keys hold offsets only, not the buffer, so strings of an earlier trial must not
    // survive into this one.
    strings_.clear();
    // For a 1000-byte file this is 16777216 + 16000 = 16793216 bytes.
    stringBudget_ = kStringBudgetFixed + kStringBudgetPerByte * int64_t(len);
    // The last header word read below is the one at offset 34, which ends at byte 36.
    if (len < 36) return nullptr;

    const int64_t O = rd16(2), T = rd16(18), N = rd16(20), K = rd16(22), R = rd16(34);
    const int32_t S = rd16s(30), I = rd16s(32);
    // These limits also help to expose the wrong byte order: 40 objects read with swapped bytes
    // become 0x2800 = 10240 and fail.
    if (N > 8000 || K > 2000) return nullptr;
    if (K == 0 && S < 1 && I < 1) return nullptr;
    // All object records of 24 bytes must fit, which is why the object loop needs no checks of its
    // own. With O = 36 and N = 2 the file needs at least 84 bytes.
    if (N > 0 && (O < 36 || O >= len || O + 24 * N > len)) return nullptr;
    if (K > 0 && T + 4 * K > len) return nullptr;
    if (R != 0 && R != len && R < O) return nullptr;

    // Where an extension block follows the classic part, no classic string
    // runs into it. (Without one the resource size may have wrapped at 16
    // bits and says nothing about where strings end.)
    classicEnd_ = len;
    // Magic and version take 8 bytes. The pairs accepted here must match those in readRscV2, or
    // strings would be cut at a block that is never read, or run into one that is.
    if (R >= 36 && R + 8 <= len && be) {
        const uint32_t magic = rd32(R), ver = rd32(R + 4);
        if ((magic == jxRscTag4("JXNA") && ver == 1) || (magic == jxRscTag4("JXNB") && (ver == 2 || ver == 3)))
            classicEnd_ = int32_t(R);
    }
    Ref<JXRscDoc> doc = make<JXRscDoc>();
    doc->bigEndian = be;
    nobjects = int32_t(N);

    // Two parallel arrays, both indexed by position in the file: flat holds the objects, links
    // their raw next, head and tail values for attachChildren.
    Ref<Array> flat = Array::withCapacity(uint32_t(N));
    Ref<Array> links = Array::withCapacity(uint32_t(N));
    for (int64_t i = 0; i < N; ++i) {
        const int64_t f = O + 24 * i;
        Ref<JXRscFlatNode> node = make<JXRscFlatNode>();
        node->next = rd16s(f);
        node->head = rd16s(f + 2);
        node->tail = rd16s(f + 4);
        Ref<JXRscObject> o = make<JXRscObject>();
        const uint32_t tw = rd16(f + 6);
        // The word holds two values: 0x1219 gives type 0x19 and legacyExtType 0x12.
        o->type = int32_t(tw & 0xFF);
        o->legacyExtType = uint8_t(tw >> 8);
        o->flags = int32_t(rd16(f + 8));
        o->state = int32_t(rd16(f + 10));
        o->x = unpackCoord(rd16(f + 16), cellW);
        o->y = unpackCoord(rd16(f + 18), cellH);
        o->w = unpackCoord(rd16(f + 20), cellW);
        o->h = unpackCoord(rd16(f + 22), cellH);
        // Must follow the assignment of type, because readSpec decides by type how the 32-bit
        // value is to be understood.
        readSpec(o, rd32(f + 12));
        o->seedPayload();
        node->obj = o;
        flat->add(o);
        links->add(node);
    }

    // One set of marks serves all trees of the trial, so an object attached under one tree is not
    // attached again under a later one.
    seen_.assign(size_t(N), false);
    for (int64_t j = 0; j < K; ++j) {
        // The table holds byte offsets. With O = 36, offset 84 gives object 2 and offset 12 gives
        // -1, which is skipped, while offset 20 gives -16 / 24 = 0 and so means the first object.
        const int64_t r = (int64_t(rd32(T + 4 * j)) - O) / 24;  // truncates toward zero
        if (r < 0 || r >= N) continue;
        // The root is also the base, so links count from the tree's root and not from the first
        // object of the file. The children must be attached before looksLikeMenu can inspect them.
        attachChildren(flat, links, int32_t(r), int32_t(r), int32_t(N));
        Ref<JXRscTree> t = make<JXRscTree>();
        t->kind = JXR_K_DIALOG;
        t->root = jxRscSlot<JXRscObject>(flat, int32_t(r));
        if (t->root->type == JXR_T_BOX && looksLikeMenu(t->root)) t->kind = JXR_K_MENU;
        doc->addTree(t);
    }
    seen_.clear();

    const int64_t F = rd16(10);
    if (S > 0 && F > 0) {
        // A table entry outside the file reads as offset 0 and adds an empty string, so the
        // strings after it keep their index.
        for (int64_t j = 0; j < S; ++j) doc->freeStrings->add(freeString(rd32(F + 4 * j)));
    }
    // These add to the icon and image objects counted by readSpec. Either kind makes wasLossless()
    // false and sets the warning, but does not fail the trial.
    if (I > 0) unhandled += I;
    if (unhandled > 0) warn = kLossyWarning;
    if (doc->treeCount() == 0 && doc->freeStrings->count() == 0) return nullptr;
    // Runs after the trees are linked, because the block's records refer to trees and objects by
    // index.
    if (R >= 36 && be) readRscV2(doc, R);
    // Both caches describe this document only. The null returns above come before readRscV2 can
    // fill them, so clearing them here is enough.
    treeObjects_.clear();
    attrAt_.clear();
    strings_.clear();
    classicEnd_ = 0;
    return doc;
}

// ---- payloads and links -----------------------------------------------------------------------
void JXRscReader::readSpec(JXRscObject* g, uint32_t spec) {
    switch (g->type) {
    case JXR_T_BOX:
    case JXR_T_IBOX:
    case JXR_T_BOXCHAR: {
        Ref<JXRscBox> b = make<JXRscBox>();
        // The value itself is the payload, not an offset: 0x41FF1180 splits into character 0x41,
        // thickness -1 and colour word 0x1180.
        b->character = uint8_t(spec >> 24);
        b->thickness = int32_t(int8_t(uint8_t((spec >> 16) & 0xFF)));
        b->color = JXRscColor::unpack(uint16_t(spec & 0xFFFF));
        g->box = b;
        break;
    }
    case JXR_T_BUTTON:
    case JXR_T_STRING:
    case JXR_T_TITLE:
    case JXR_T_CHECKBOX:
    case JXR_T_RADIO:
    // For these types the value is the offset of the text. Objects with equal offsets receive the
    // same string object from the cache.
    case JXR_T_POPUP: g->text = cstrAt(spec); break;
    case JXR_T_TEXT:
    case JXR_T_BOXTEXT:
    case JXR_T_FTEXT:
    case JXR_T_FBOXTEXT:
    case JXR_T_FIELD: {
        Ref<JXRscTedinfo> t = make<JXRscTedinfo>();
        const int64_t s = int32_t(spec);  // the offset is a signed value: a "negative" one never fits
        // The whole 28-byte record must fit. If it does not, the object still gets a JXRscTedinfo,
        // with its default values.
        if (s > 0 && s + 28 <= len) {
            t->text = cstrAt(rd32(s));
            t->tmplt = cstrAt(rd32(s + 4));
            t->valid = cstrAt(rd32(s + 8));
            t->font = rd16s(s + 12);
            t->fontId = rd16s(s + 14);
            t->just = rd16s(s + 16);
            t->color = JXRscColor::unpack(uint16_t(rd16(s + 18)));
            t->fontsize = rd16s(s + 20);
            t->thickness = rd16s(s + 22);
        }
        g->ted = t;
        break;
    }
    case JXR_T_IMAGE:
    case JXR_T_ICON:
    case JXR_T_CICONBLK:
    // No payload is stored for these types; the count is what later tells the caller that
    // something was left out.
    case JXR_T_CICON: ++unhandled; break;
    default: break;
    }
}

// Walks the links below absIdx depth first and attaches each object not yet seen to its parent.
// Links are relative to base: with base 5, a head of 1 means object 6.
void JXRscReader::attachChildren(Array* flat, Array* links, int32_t base, int32_t absIdx, int32_t nobs) {
    if (!flat || !links || absIdx < 0 || absIdx >= nobs) return;
    if (seen_.size() < size_t(nobs)) seen_.resize(size_t(nobs), false);
    // An object already attached (or a root already walked) keeps its place:
    // a second parent or a loop in the links adds nothing.
    if (seen_[size_t(absIdx)]) return;
    // Marking the start first means that a link leading back to it attaches nothing.
    seen_[size_t(absIdx)] = true;

    struct Walk {
        int32_t parent;  // absolute index of the object whose children are walked
        int32_t c;       // current link, relative to base
        int32_t tail;
        int32_t steps;
    };
    std::vector<Walk> stack;
    // Opens the child list of one object. A negative head means no children, and nothing is
    // pushed.
    auto begin = [&](int32_t idx) {
        JXRscFlatNode* L = jxRscSlot<JXRscFlatNode>(links, idx);
        if (L->head >= 0) stack.push_back({idx, L->head, L->tail, 0});
    };
    begin(absIdx);
    while (!stack.empty()) {
        // w refers into the vector, and begin() may push and move its storage. That is why w is
        // advanced and its parent copied out before begin() is called, and why w is not touched
        // afterwards.
        Walk& w = stack.back();
        // The step limit ends a sibling list that loops without ever meeting its tail: with 3
        // objects, it is dropped after 4 steps.
        if (w.c < 0 || w.steps > nobs) {
            stack.pop_back();
            continue;
        }
        ++w.steps;
        const int64_t g = int64_t(base) + w.c;
        // A link out of range ends this sibling list only; the lists of the levels above continue.
        if (g < 0 || g >= nobs) {
            stack.pop_back();
            continue;
        }
        const int32_t parent = w.parent;
        // The list ends at the tail, whose own next link is not followed as a sibling. The step to
        // the next sibling is taken before the seen_ test, so an object already placed is passed
        // over and its siblings are still visited.
        w.c = w.c == w.tail ? -1 : jxRscSlot<JXRscFlatNode>(links, int32_t(g))->next;
        if (seen_[size_t(g)]) continue;
        seen_[size_t(g)] = true;
        jxRscSlot<JXRscObject>(flat, parent)->addChild(jxRscSlot<JXRscObject>(flat, int32_t(g)));
        begin(int32_t(g));  // its children come before its next sibling
    }
}

// A tree counts as a menu when the first child of its root has a title among its direct children.
// Titles deeper down or under other children are not considered.
bool JXRscReader::looksLikeMenu(JXRscObject* root) {
    if (!root || root->childCount() < 1) return false;
    JXRscObject* first = root->childAt(0);
    for (int32_t i = 0; i < first->childCount(); ++i)
        if (first->childAt(i)->type == JXR_T_TITLE) return true;
    return false;
}

// ---- extension block ------------------------------------------------------------------------------
Array* JXRscReader::objectsOf(JXRscDoc* res, int32_t tree) {
    // The list is made once per tree because allObjects() builds a new array on each call. The
    // caller must have checked tree against treeCount(); the returned pointer lasts until
    // treeObjects_ is cleared.
    if (treeObjects_.size() < size_t(res->treeCount())) treeObjects_.resize(size_t(res->treeCount()));
    Ref<Array>& a = treeObjects_[size_t(tree)];
    if (!a) a = res->treeAt(tree)->allObjects();
    return a;
}

void JXRscReader::readRscV2(JXRscDoc* res, int64_t at) {
    if (!res || !buf) return;
    const int64_t B = at;
    // 20 bytes are the smallest block header. Versions 2 and 3 have further counts behind it, and
    // those read as 0 past the end of the file.
    if (int64_t(len) < B + 20) return;
    const uint32_t magic = rd32(B), ver = rd32(B + 4);
    if (!((magic == jxRscTag4("JXNA") && ver == 1) || (magic == jxRscTag4("JXNB") && (ver == 2 || ver == 3)))) return;
    const int64_t E = B + int64_t(rd32(B + 8));
    if (E > len) return;

    const int64_t nClasses = rd16(B + 12), nObjects = rd16(B + 14), nConns = rd16(B + 16);
    int64_t nForms = 0, nMaps = 0, nPres = 0, nExt = 0;
    if (ver >= 2) {
        nForms = rd16(B + 18);
        nMaps = rd16(B + 20);
        nPres = rd16(B + 22);
    }
    if (ver == 3) nExt = rd16(B + 24);
    // Version 3 records are 4 bytes longer: a top object gains the offset of its label, a
    // connection its scope.
    const int64_t topSize = ver == 3 ? 10 : 6, connSize = ver == 3 ? 22 : 18;
    const int64_t first = ver == 1 ? B + 20 : ver == 2 ? B + 24 : B + 28;

    // Layout: where every section begins, before anything is read.
    int64_t p = first;
    const int64_t offForms = p;
    // Forms vary in length, so their end is found by stepping over them: one with 2 variants takes
    // 10 + 4 * 2 = 18 bytes.
    for (int64_t i = 0; i < nForms && p + 10 <= E; ++i) p += 10 + 4 * int64_t(rd16(p + 6));
    const int64_t offMaps = p;
    for (int64_t i = 0; i < nMaps && p + 4 <= E; ++i) p += 4 + 4 * int64_t(rd16(p + 2));
    const int64_t offClassov = p;
    // These sections have records of fixed size and need no walk. In version 3, with 2 class
    // overrides and 3 top objects, offTop is offClassov + 20 and offConns is offTop + 30.
    const int64_t offTop = offClassov + 10 * nClasses;
    const int64_t offConns = offTop + nObjects * topSize;
    p = offConns + nConns * connSize;
    for (int64_t i = 0; i < nPres && p + 8 <= E; ++i) p += 8 + 4 * int64_t(rd16(p + 2));
    const int64_t offExt = p;
    for (int64_t i = 0; i < nExt && p + 8 <= E; ++i) {
        const int64_t size = rd32(p + 4);
        // Bodies of odd size are followed by one padding byte, so a size of 5 takes 8 + 5 + 1 = 14
        // bytes. The reading loop below must step in the same way.
        p += 8 + size + (size & 1);
    }
    // The block's strings begin where the last section ends, so no name can be read until the
    // layout is known. If that point lies past E, the whole block is ignored and the classic part
    // stands alone.
    const int64_t S = p;
    if (S > E) return;

    // Forms.
    int64_t t = offForms;
    for (int64_t i = 0; i < nForms && t + 10 <= E; ++i) {
        const int32_t id = int32_t(rd16(t));
        const uint32_t nameOff = rd32(t + 2);
        const int64_t n = rd16(t + 6);
        // A form whose single variant has a zero word and a tree equal to the form's own id, such
        // as form 4 with tree 4, makes no JXRscForm.
        const bool self = n == 1 && rd16(t + 10) == 0 && int32_t(rd16(t + 12)) == id;
        if (!self) {
            Ref<JXRscForm> form = make<JXRscForm>();
            form->formId = id;
            form->name = blobStr(S, E, nameOff);
            for (int64_t k = 0; k < n; ++k) {
                const uint32_t word = rd16(t + 10 + 4 * k);
                const int32_t tree = int32_t(rd16(t + 12 + 4 * k));
                if (tree >= res->treeCount()) continue;
                Ref<JXRscVariant> v = make<JXRscVariant>();
                // The low 14 bits are the class and the top two the orientation: 0x4002 gives
                // klass 2 and orient 1.
                v->klass = int32_t(word & 0x3FFF);
                v->orient = int32_t((word >> 14) & 3);
                v->tree = res->treeAt(tree);
                // Only a tree still without a name takes one from the form, so the first form to
                // name it wins. A NAME section, read later, may replace that name.
                if (!v->tree->name || v->tree->name->cString()[0] == 0) {
                    if (v->klass == JXR_V_DESKTOP && v->orient == 0) v->tree->name = form->name;
                    else v->tree->setNameJoined(jxRscCStr(form->name), JXRscDoc::variantSuffix(v->klass, v->orient));
                }
                form->variants->add(v);
            }
            res->forms->add(form);
        }
        t += 10 + 4 * n;
    }

    // Logical-id maps.
    t = offMaps;
    for (int64_t i = 0; i < nMaps && t + 4 <= E; ++i) {
        const int32_t tree = int32_t(rd16(t));
        const int64_t n = rd16(t + 2);
        if (tree < res->treeCount()) {
            Array* objs = objectsOf(res, tree);
            for (int64_t k = 0; k < n; ++k) {
                const uint32_t obj = rd16(t + 4 + 4 * k);
                // Each pair is an object's position in the tree's allObjects() list and its
                // logical id. Positions past the list are ignored.
                if (obj < objs->count()) jxRscSlot<JXRscObject>(objs, int32_t(obj))->logicalId = int32_t(rd16(t + 6 + 4 * k));
            }
        }
        t += 4 + 4 * n;
    }

    for (int64_t m = 0; m < nClasses; ++m) {
        const int64_t r = offClassov + 10 * m;
        Ref<JXRscClassOverride> c = make<JXRscClassOverride>();
        // The reference fills the first part of the record, and the offset of the class name
        // follows at byte 6.
        c->view = refAt(r);
        c->cls = blobStr(S, E, rd32(r + 6));
        res->classOverrides->add(c);
    }
    for (int64_t m = 0; m < nObjects; ++m) {
        const int64_t r = offTop + topSize * m;
        Ref<JXRscTopObject> o = make<JXRscTopObject>();
        o->id = int32_t(rd16(r));
        o->cls = blobStr(S, E, rd32(r + 2));
        o->label = ver == 3 ? blobStr(S, E, rd32(r + 6)) : jxRscText("");
        res->topObjects->add(o);
    }
    for (int64_t m = 0; m < nConns; ++m) {
        const int64_t r = offConns + connSize * m;
        Ref<JXRscConnection> c = make<JXRscConnection>();
        c->kind = int32_t(buf[r]);  // r < S <= E <= len
        c->src = refAt(r + 2);
        c->dst = refAt(r + 8);
        c->member = blobStr(S, E, rd32(r + 14));
        // Older versions store no scope; 0 makes inScope() accept every class and orientation.
        c->scope = ver == 3 ? rd32(r + 18) : 0;
        res->connections->add(c);
    }

    // Extension sections.
    t = offExt;
    for (int64_t i = 0; i < nExt && t + 8 <= E; ++i) {
        const int64_t size = int32_t(rd32(t + 4));
        // Sections are found only by stepping over the ones before, so a size that does not fit
        // ends the reading here. What was read so far is kept.
        if (size < 0 || t + 8 + size > E) break;
        const uint32_t tag = rd32(t);
        const int64_t body = t + 8;
        if (tag == jxRscTag4("NAME")) {
            readNames(res, body, body + size);
        } else if (tag == jxRscTag4("ATTR")) {
            readAttrs(res, body, body + size);
        } else if (tag == jxRscTag4("OWNR")) {
            res->ownerClass = jxRscTextBytes(buf + body, uint32_t(size));
        } else if (tag == jxRscTag4("MENU") && size >= 2) {
            // A MENU section shorter than 2 bytes fails this test and is kept as raw bytes by the
            // branch below.
            res->mainMenu = int32_t(rd16(body));
        } else {
            // A section with an unknown tag is kept whole with its tag instead of being dropped.
            Ref<JXRscExtSection> x = make<JXRscExtSection>();
            x->tag = tag;
            x->body = Data::withBytes(buf + body, uint32_t(size));
            res->extSections->add(x);
        }
        t += 8 + size + (size & 1);
    }
}

// ---- record readers -------------------------------------------------------------------------------
Ref<JXRscRef> JXRscReader::refAt(int64_t r) const {
    // One byte of space and two 16-bit numbers. Parts outside the file become 0, so the caller
    // gets a reference in any case.
    const int32_t space = r >= 0 && r < len ? int32_t(buf[r]) : 0;
    return JXRscRef::make(space, int32_t(rd16(r + 1)), int32_t(rd16(r + 3)));
}

// A string of the block's storage ends with the block at the latest.
JXRscText JXRscReader::blobStr(int64_t blob, int64_t end, uint32_t off) const {
    // Offsets count from the start of the string storage, and 0 means no string.
    if (off > 0 && blob + int64_t(off) < end) return stringIn(blob + int64_t(off), end);
    return jxRscText("");
}

JXRscText JXRscReader::lenStr(int64_t* p, int64_t end) const {
    // Moves *p past the length word and the bytes: 00 03 followed by three letters advances it by
    // 5. After a null the position may have moved by 2 already, so callers must stop there.
    if (*p + 2 > end) return nullptr;
    const int64_t L = rd16(*p);
    *p += 2;
    if (*p + L > end) return nullptr;
    JXRscText s = jxRscTextBytes(buf + *p, uint32_t(L));
    *p += L;
    return s;
}

void JXRscReader::readNames(JXRscDoc* res, int64_t p, int64_t end) {
    const int64_t count = rd16(p);
    int64_t pos = p + 2;
    for (int64_t i = 0; i < count && pos + 6 <= end; ++i) {
        const int32_t tree = int32_t(rd16(pos));
        const uint32_t obj = rd16(pos + 2);
        const int64_t L = rd16(pos + 4);
        // Without a length that fits, the next record cannot be located, so the rest of the
        // section is given up. Names set so far stay.
        if (pos + 6 + L > end) return;
        JXRscText name = jxRscTextBytes(buf + pos + 6, uint32_t(L));
        if (tree < res->treeCount()) {
            // Object number 0xFFFF stands for the tree itself; others are positions in its
            // allObjects() list.
            if (obj == 0xFFFF) {
                res->treeAt(tree)->name = name;
            } else {
                Array* objs = objectsOf(res, tree);
                if (obj < objs->count()) jxRscSlot<JXRscObject>(objs, int32_t(obj))->name = name;
            }
        }
        pos += 6 + L;
    }
}

void JXRscReader::readAttrs(JXRscDoc* res, int64_t p, int64_t end) {
    const int64_t count = rd16(p);
    int64_t pos = p + 2;
    std::string k;
    for (int64_t i = 0; i < count && pos + 8 <= end; ++i) {
        const int32_t formId = int32_t(rd16(pos)), logicalId = int32_t(rd16(pos + 2)), theme = int32_t(rd16(pos + 4));
        pos += 6;
        JXRscText key = lenStr(&pos, end);
        if (!key) return;
        JXRscText value = lenStr(&pos, end);
        if (!value) return;
        // The same keys setAttrIn matches by: the three numbers and the key up
        // to its first zero byte.
        k.clear();
        // Two bytes hold each number in full, since all three were read as 16-bit values: form 258
        // becomes the bytes 1 and 2. Six fixed bytes in front keep the numbers from running into
        // the key text.
        k.push_back(char(formId >> 8));
        k.push_back(char(formId));
        k.push_back(char(logicalId >> 8));
        k.push_back(char(logicalId));
        k.push_back(char(theme >> 8));
        k.push_back(char(theme));
        k.append(jxRscCStr(key));
        // The count is taken before the record is added, so it is the very slot the new record
        // will get. For keys already known the stored slot stays unchanged.
        auto [it, fresh] = attrAt_.try_emplace(k, res->attrs->count());
        if (fresh) {
            // No record of these keys yet: the new one goes last, as setAttrIn would put it.
            Ref<JXRscAttr> a = make<JXRscAttr>();
            a->formId = formId;
            a->logicalId = logicalId;
            a->theme = theme;
            a->key = key;
            a->value = value;
            res->attrs->add(a);
            continue;
        }
        JXRscAttr* a =
            it->second < res->attrs->count() ? static_cast<JXRscAttr*>(res->attrs->_readSlot(it->second)) : nullptr;
        // The slot is compared with the keys before it is overwritten; if it holds another record,
        // setAttrIn does the search instead.
        if (a && a->formId == formId && a->logicalId == logicalId && a->theme == theme &&
            JXRscDoc::seq(jxRscCStr(a->key), jxRscCStr(key))) {
            // The later value wins, but the record keeps its first place in the list.
            a->value = value;
        } else {
            res->setAttrIn(formId, logicalId, theme, key, value);
        }
    }
}
