// Sections: store memory · walks · node operations (65-92) · realizeTree
// skeleton (115) · field editing (116-121).
#include "toolkit/core/JXNodeStore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "toolkit/core/JXEvent.h"

JX_DEFINE_CLASS(JXNodeStoreDriver, JXViewDriver)

// ---- the builds' policies ----------------------------------------------------------------------
namespace {
JXNodeStorePolicy policyOf(int32_t walkBound, int32_t refusedKeyAnswer, int32_t maxNodes, bool nativeAfterRealize) {
    JXNodeStorePolicy p;
    p.walkBound = walkBound;
    p.refusedKeyAnswer = refusedKeyAnswer;
    p.maxNodes = maxNodes;
    p.nativeAfterRealize = nativeAfterRealize;
    return p;
}
}  // namespace

JXNodeStorePolicy jxNodeStorePolicyWin32() { return policyOf(256, 1, JX_NODE_LINK_LIMIT, false); }

JXNodeStorePolicy jxNodeStorePolicyGtk() { return policyOf(4096, 0, JX_NODE_LINK_LIMIT, true); }

JXNodeStorePolicy jxNodeStorePolicyAppKit() {
    JXNodeStorePolicy p = policyOf(4096, 1, JX_NODE_LINK_LIMIT, true);
    p.storesAutoresize = true;
    p.useRecord<JXAutoresizeNode>();
    return p;
}

namespace {
constexpr int32_t kInitialCapacity = 16;

char* copyText(const char* s) {
    if (!s) return nullptr;
    size_t n = std::strlen(s) + 1;
    char* c = static_cast<char*>(std::malloc(n));
    if (c) std::memcpy(c, s, n);
    return c;
}
}  // namespace

// ---- store memory ----------------------------------------------------------------------

JXNodeStore::~JXNodeStore() {
    if (ownedText_)
        for (int32_t i = 0; i < count_; ++i) std::free(ownedText_[i]);
    std::free(ownedText_);
    std::free(bytes_);
}

void* JXNodeStoreDriver::structNew() {
    auto* s = new (std::nothrow) JXNodeStore();
    if (!s) return nullptr;
    s->stride_ = policy_.recordSize;
    s->bytes_ = static_cast<uint8_t*>(std::calloc(kInitialCapacity, s->stride_));
    s->ownedText_ = static_cast<char**>(std::calloc(kInitialCapacity, sizeof(char*)));
    if (!s->bytes_ || !s->ownedText_) {
        delete s;
        return nullptr;
    }
    s->cap_ = kInitialCapacity;
    return s;
}

void JXNodeStoreDriver::structFree(void* h) { delete storeOf(h); }

// ---- walks ------------------------------------------------------------------------------

bool JXNodeStoreDriver::isDetached(const JXNodeStore* s, int32_t i) const {
    if (!s || !s->valid(i)) return true;
    if (i == 0) return false;
    int32_t cur = i;
    for (int32_t step = 0; step < policy_.walkBound; ++step) {
        int32_t p = s->node(cur)->parent;
        if (p == 0) return false;
        if (!s->valid(p)) return true;  // -1 (or a link that leads nowhere)
        cur = p;
    }
    return false;  // gave up: counts as attached
}

bool JXNodeStoreDriver::isEffectivelyHidden(const JXNodeStore* s, int32_t i) const {
    if (isDetached(s, i)) return true;
    int32_t cur = i;
    for (int32_t step = 0; step <= policy_.walkBound && s->valid(cur); ++step) {
        if (s->node(cur)->hidden) return true;
        cur = s->node(cur)->parent;
    }
    return false;
}

bool JXNodeStoreDriver::isEffectivelyDisabled(const JXNodeStore* s, int32_t i) const {
    if (!s || !s->valid(i)) return false;
    int32_t cur = i;
    for (int32_t step = 0; step <= policy_.walkBound && s->valid(cur); ++step) {
        if (!s->node(cur)->enabled) return true;
        cur = s->node(cur)->parent;
    }
    return false;
}

bool JXNodeStoreDriver::isBelowTable(const JXNodeStore* s, int32_t i) const {
    if (!s || !s->valid(i)) return false;
    int32_t cur = s->node(i)->parent;
    for (int32_t step = 0; step < policy_.walkBound && s->valid(cur); ++step) {
        if (s->node(cur)->kind == JXKindTable) return true;
        cur = s->node(cur)->parent;
    }
    return false;
}

int32_t JXNodeStoreDriver::clipByViews(JXNodeStore* s, int32_t i, const std::function<bool(int32_t)>& clipsItself,
                                       int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
    if (!s || !s->valid(i)) return 0;
    int32_t x0 = *x, y0 = *y, x1 = *x + std::max(*w, 0), y1 = *y + std::max(*h, 0);
    bool cut = false;
    int32_t p = s->node(i)->parent;
    for (int32_t step = 0; s->valid(p) && step < s->count(); ++step, p = s->node(p)->parent) {
        if (clipsItself(p)) return -1;
        const JXNode* a = s->node(p);
        if (!a->clips) continue;
        int32_t ax = 0, ay = 0, aw = 0, ah = 0;
        structAbsFrame(s, p, &ax, &ay, &aw, &ah);
        const int32_t in = std::max<int32_t>(a->clipIn, 0);
        const int32_t cx0 = ax + in, cy0 = ay + in, cx1 = ax + aw - in, cy1 = ay + ah - in;
        if (x0 < cx0 || y0 < cy0 || x1 > cx1 || y1 > cy1) cut = true;
        x0 = std::max(x0, cx0), y0 = std::max(y0, cy0);
        x1 = std::min(x1, cx1), y1 = std::min(y1, cy1);
    }
    *x = x0, *y = y0, *w = std::max(x1 - x0, 0), *h = std::max(y1 - y0, 0);
    return cut ? 1 : 0;
}

void JXNodeStoreDriver::reapplyVisibility(JXNodeStore* s, int32_t i) {
    if (!s || !s->valid(i) || !nativeApplies(s)) return;
    s->forEachInSubtree(i, [&](int32_t n) { nativeShow(s, n, !isEffectivelyHidden(s, n)); });
}

void JXNodeStoreDriver::reapplyEnabled(JXNodeStore* s, int32_t i) {
    if (!s || !s->valid(i) || !nativeApplies(s)) return;
    s->forEachInSubtree(i, [&](int32_t n) { nativeEnable(s, n, !isEffectivelyDisabled(s, n)); });
}

// ---- node operations ------------------------------------------------------------------------

/* 65 */ void JXNodeStoreDriver::treeOffset(void* tree, int32_t obj, int32_t* ax, int32_t* ay) {
    if (ax) *ax = 0;
    if (ay) *ay = 0;
}

/* 66 */ int32_t JXNodeStoreDriver::treeHitTest(void* tree, int32_t start, int32_t x, int32_t y) {
    JXNodeStore* s = storeOf(tree);
    if (!s || !s->valid(start)) return -1;
    // The answer is the last node, in depth-first order (a node before its
    // children, children in sibling order), that contains the point and has no
    // hidden node on its path from start. Iterative, so deep trees cannot
    // exhaust the stack; bounded by the node count, so a cycle ends.
    struct Frame { int32_t node, ox, oy; };
    std::vector<Frame> path;
    int32_t best = -1;
    int32_t cur = start, ox = 0, oy = 0;
    int32_t budget = s->count();
    for (;;) {
        if (s->valid(cur) && budget > 0) {
            --budget;
            const JXNode* n = s->node(cur);
            if (!n->hidden) {
                const int32_t ax = ox + n->x, ay = oy + n->y;
                if (ax <= x && x < ax + n->w && ay <= y && y < ay + n->h) best = cur;
                path.push_back({cur, ox, oy});
                ox = ax, oy = ay;
                cur = n->head;
                continue;
            }
            if (path.empty()) return best;  // a hidden start hides everything
            cur = n->next;
            continue;
        }
        if (path.size() <= 1) return best;  // start's siblings are not searched
        Frame f = path.back();
        path.pop_back();
        ox = f.ox, oy = f.oy;
        cur = budget > 0 ? s->node(f.node)->next : -1;
    }
}

/* 67 */ void JXNodeStoreDriver::structAbsFrame(void* h, int32_t i, int32_t* x, int32_t* y, int32_t* w,
                                                int32_t* ht) {
    JXNodeStore* s = storeOf(h);
    if (!s || !s->valid(i)) return;
    const JXNode* n = s->node(i);
    int32_t ax = n->x, ay = n->y;
    // A tree is never deeper than its node count; the bound only stops a cycle.
    int32_t p = n->parent;
    for (int32_t step = 0; s->valid(p) && step < s->count(); ++step) {
        ax += s->node(p)->x;
        ay += s->node(p)->y;
        p = s->node(p)->parent;
    }
    if (x) *x = ax;
    if (y) *y = ay;
    if (w) *w = n->w;
    if (ht) *ht = n->h;
}

/* 70 */ void JXNodeStoreDriver::structAdopt(void* h, void* t, int32_t n) {}

/* 71 */ void* JXNodeStoreDriver::structObjects(void* h) { return h; }

/* 72 */ int32_t JXNodeStoreDriver::structLength(void* h) {
    JXNodeStore* s = storeOf(h);
    return s ? s->count() : 0;
}

/* 73 */ int32_t JXNodeStoreDriver::structAppend(void* h, int32_t kind, int32_t x, int32_t y, int32_t w,
                                                  int32_t ht) {
    JXNodeStore* s = storeOf(h);
    if (!s) return -1;
    // Refused beyond the build's limit: 16-bit links reach only nodes
    // 0..32767, and per-window native tables may hold fewer.
    if (s->count_ >= policy_.maxNodes || s->count_ > 32767) return -1;
    if (s->count_ + 1 > s->cap_) {
        int32_t cap = s->cap_;
        while (cap < s->count_ + 1) cap *= 2;
        auto* bytes = static_cast<uint8_t*>(std::realloc(s->bytes_, size_t(cap) * s->stride_));
        if (!bytes) return -1;
        s->bytes_ = bytes;
        auto* owned = static_cast<char**>(std::realloc(s->ownedText_, size_t(cap) * sizeof(char*)));
        if (!owned) return -1;
        s->ownedText_ = owned;
        s->cap_ = cap;
    }
    const int32_t i = s->count_;
    policy_.initRecord(s->node(i));
    JXNode* n = s->node(i);
    n->kind = kind;
    n->x = static_cast<int16_t>(x);
    n->y = static_cast<int16_t>(y);
    n->w = static_cast<int16_t>(w);
    n->h = static_cast<int16_t>(ht);
    s->ownedText_[i] = nullptr;
    s->count_ = i + 1;
    return i;
}

/* 74 */ void JXNodeStoreDriver::structAddChild(void* h, int32_t parent, int32_t child) {
    JXNodeStore* s = storeOf(h);
    if (!s || !s->valid(parent) || !s->valid(child)) return;
    JXNode* p = s->node(parent);
    JXNode* c = s->node(child);
    c->parent = static_cast<int16_t>(parent);
    c->next = -1;
    if (p->head == -1) p->head = static_cast<int16_t>(child);
    else if (s->valid(p->tail)) s->node(p->tail)->next = static_cast<int16_t>(child);
    p->tail = static_cast<int16_t>(child);
    // A subtree moved into a disabled view (or out of one, back in) takes the
    // state of its new place.
    reapplyEnabled(s, child);
}

/* 75 */ void JXNodeStoreDriver::structRemoveChild(void* h, int32_t parent, int32_t child) {
    JXNodeStore* s = storeOf(h);
    if (!s || !s->valid(parent) || !s->valid(child)) return;
    JXNode* p = s->node(parent);
    JXNode* c = s->node(child);
    int32_t pred = -1;
    bool found = false;
    if (p->head == child) {
        p->head = c->next;
        found = true;
    } else {
        int32_t seen = 0;
        for (int32_t k = p->head; s->valid(k) && seen < s->count(); k = s->node(k)->next, ++seen) {
            if (s->node(k)->next == child) {
                s->node(k)->next = c->next;
                pred = k;
                found = true;
                break;
            }
        }
    }
    if (found && p->tail == child) p->tail = static_cast<int16_t>(pred);
    c->next = -1;
    c->parent = -1;
    reapplyVisibility(s, child);
}

/* 76 */ void JXNodeStoreDriver::structFinalise(void* h) {}

/* 77 */ void JXNodeStoreDriver::structSetFrame(void* h, int32_t i, int32_t x, int32_t y, int32_t w, int32_t ht) {
    JXNodeStore* s = storeOf(h);
    if (!s || !s->valid(i)) return;
    JXNode* n = s->node(i);
    n->x = static_cast<int16_t>(x);
    n->y = static_cast<int16_t>(y);
    n->w = static_cast<int16_t>(w);
    n->h = static_cast<int16_t>(ht);
    if (!nativeApplies(s)) return;
    // A control with an autoresize mask is left to native autoresizing.
    if (policy_.storesAutoresize && static_cast<JXAutoresizeNode*>(n)->autoresize != 0) return;
    nativeFrameChanged(s, i);
}

/* 78 */ void JXNodeStoreDriver::structFrame(void* h, int32_t i, int32_t* x, int32_t* y, int32_t* w, int32_t* ht) {
    JXNodeStore* s = storeOf(h);
    if (!s || !s->valid(i)) return;
    const JXNode* n = s->node(i);
    if (x) *x = n->x;
    if (y) *y = n->y;
    if (w) *w = n->w;
    if (ht) *ht = n->h;
}

#define JX_NODE_FLAG(setter, getter, field)                                     \
    void JXNodeStoreDriver::setter(void* h, int32_t i, int32_t on) {            \
        JXNodeStore* s = storeOf(h);                                            \
        if (s && s->valid(i)) s->node(i)->field = static_cast<int16_t>(on);     \
    }                                                                           \
    int32_t JXNodeStoreDriver::getter(void* h, int32_t i) {                     \
        JXNodeStore* s = storeOf(h);                                            \
        return s && s->valid(i) ? s->node(i)->field : 0;                        \
    }
JX_NODE_FLAG(structSetSelected, structIsSelected, selected)  // 83, 84
#undef JX_NODE_FLAG

/* 79 */ void JXNodeStoreDriver::structSetHidden(void* h, int32_t i, int32_t on) {
    JXNodeStore* s = storeOf(h);
    if (!s || !s->valid(i)) return;
    s->node(i)->hidden = static_cast<int16_t>(on);
    reapplyVisibility(s, i);
}

/* 80 */ int32_t JXNodeStoreDriver::structIsHidden(void* h, int32_t i) {
    JXNodeStore* s = storeOf(h);
    return s && s->valid(i) ? s->node(i)->hidden : 0;
}

/* 81 */ void JXNodeStoreDriver::structSetEnabled(void* h, int32_t i, int32_t on) {
    JXNodeStore* s = storeOf(h);
    if (!s || !s->valid(i)) return;
    s->node(i)->enabled = static_cast<int16_t>(on);
    reapplyEnabled(s, i);
}

/* 82 */ int32_t JXNodeStoreDriver::structIsEnabled(void* h, int32_t i) {
    JXNodeStore* s = storeOf(h);
    return s && s->valid(i) ? s->node(i)->enabled : 0;
}

/* 85 */ void JXNodeStoreDriver::structSetClips(void* h, int32_t i, int32_t on) {
    JXNodeStore* s = storeOf(h);
    if (s && s->valid(i)) s->node(i)->clips = static_cast<int16_t>(on);
}

/* 86 */ void JXNodeStoreDriver::structSetClipShape(void* h, int32_t i, int32_t radius, int32_t inset) {
    JXNodeStore* s = storeOf(h);
    if (!s || !s->valid(i)) return;
    s->node(i)->clipR = static_cast<int16_t>(radius);
    s->node(i)->clipIn = static_cast<int16_t>(inset);
}

/* 87 */ void JXNodeStoreDriver::structSetSpec(void* h, int32_t i, void* spec) {
    JXNodeStore* s = storeOf(h);
    if (!s || !s->valid(i)) return;
    JXNode* n = s->node(i);
    char* old = s->ownedText_[i];
    s->ownedText_[i] = nullptr;
    if (jxKindHasTitle(n->kind) && spec) {
        // Titles are kept as the store's own copy: a caller may hand over a
        // temporary text that is gone before the next realizeTree reads it.
        char* copy = copyText(static_cast<const char*>(spec));
        s->ownedText_[i] = copy;
        n->spec = copy;
    } else {
        n->spec = spec;
    }
    std::free(old);
}

/* 88 */ void JXNodeStoreDriver::structSetSelectable(void* h, int32_t i, int32_t on) {
    JXNodeStore* s = storeOf(h);
    if (s && s->valid(i)) s->node(i)->selectable = static_cast<int16_t>(on);
}

/* 89 */ void JXNodeStoreDriver::structSetEditable(void* h, int32_t i, int32_t on) {
    JXNodeStore* s = storeOf(h);
    if (s && s->valid(i)) s->node(i)->editable = static_cast<int16_t>(on);
}

/* 90 */ void JXNodeStoreDriver::structSetPeer(void* h, int32_t i, Object* peer) {
    JXNodeStore* s = storeOf(h);
    if (s && s->valid(i)) s->node(i)->peer = peer;
}

/* 91 */ void JXNodeStoreDriver::structSetAutoresize(void* h, int32_t i, int32_t mask) {
    // Only a build whose record keeps the mask stores it (macOS).
    JXNodeStore* s = storeOf(h);
    if (!policy_.storesAutoresize || !s || !s->valid(i)) return;
    static_cast<JXAutoresizeNode*>(s->node(i))->autoresize = mask;
}

/* 92 */ bool JXNodeStoreDriver::driverAutoresizes() { return false; }

// ---- realizeTree skeleton ----------------------------------------------------------------------

/* 115 */ void JXNodeStoreDriver::realizeTree(int32_t handle, void* tree) {
    JXNodeStore* s = storeOf(tree);
    if (!s) return;
    if (policy_.nativeAfterRealize) s->win = handle;
    for (int32_t i = 0; i < s->count(); ++i) {
        int32_t ax = 0, ay = 0, aw = 0, ah = 0;
        structAbsFrame(s, i, &ax, &ay, &aw, &ah);
        if (!realizeNode(s, handle, i, ax, ay, aw, ah, isBelowTable(s, i))) continue;
        nativeEnable(s, i, !isEffectivelyDisabled(s, i));
        nativeShow(s, i, !isEffectivelyHidden(s, i));
    }
    realizeFinish(s, handle);
}

// ---- field editing --------------------------------------------------------------------------------

bool jxTemplateAllows(const char* valid, int32_t pos, uint8_t c) {
    if (!valid || pos < 0) return true;
    if (static_cast<size_t>(pos) >= std::strlen(valid)) return true;
    switch (valid[pos]) {
        case '9': return c >= '0' && c <= '9';
        case 'A': return (c >= 'A' && c <= 'Z') || c == ' ';
        case 'a': return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        default: return true;
    }
}

/* 116 */ void* JXNodeStoreDriver::fieldEditorNew(char* buf, int32_t cap) {
    auto* ed = new (std::nothrow) JXFieldEditor();
    if (!ed) return nullptr;
    ed->buf = buf;
    ed->cap = cap;
    return ed;
}

/* 117 */ void JXNodeStoreDriver::fieldEditorSetValid(void* ed, const char* valid) {
    auto* e = static_cast<JXFieldEditor*>(ed);
    if (!e) return;
    // The editor keeps its own copy, so a temporary template cannot dangle.
    char* copy = copyText(valid);
    std::free(e->valid);
    e->valid = copy;
}

/* 118 */ void JXNodeStoreDriver::fieldEditorSetPlaceholder(void* ed, const char* s) {
    auto* e = static_cast<JXFieldEditor*>(ed);
    if (!e) return;
    char* copy = copyText(s);
    std::free(e->placeholder);
    e->placeholder = copy;
}

/* 119 */ void JXNodeStoreDriver::fieldEditorSetSecure(void* ed, int32_t on) {
    if (auto* e = static_cast<JXFieldEditor*>(ed)) e->secure = on;
}

/* 120 */ void JXNodeStoreDriver::fieldEditorFree(void* ed) {
    auto* e = static_cast<JXFieldEditor*>(ed);
    if (!e) return;
    std::free(e->valid);
    std::free(e->placeholder);
    delete e;
}

namespace {
// Code point u as UTF-8 in out; its length, 0 for what is no text (a control
// character, a surrogate, past U+10FFFF).
int32_t fieldUtf8Encode(uint32_t u, char* out) {
    if (u < 0x20 || u == 0x7F || (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF) return 0;
    if (u < 0x80) {
        out[0] = char(u);
        return 1;
    }
    if (u < 0x800) {
        out[0] = char(0xC0 | (u >> 6));
        out[1] = char(0x80 | (u & 0x3F));
        return 2;
    }
    if (u < 0x10000) {
        out[0] = char(0xE0 | (u >> 12));
        out[1] = char(0x80 | ((u >> 6) & 0x3F));
        out[2] = char(0x80 | (u & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (u >> 18));
    out[1] = char(0x80 | ((u >> 12) & 0x3F));
    out[2] = char(0x80 | ((u >> 6) & 0x3F));
    out[3] = char(0x80 | (u & 0x3F));
    return 4;
}

// Takes bytes [from, to) out of the len bytes of text in buf; the freed tail
// becomes zeros (a full buffer has no terminator of its own).
void fieldRemoveBytes(char* buf, int32_t len, int32_t from, int32_t to) {
    std::memmove(buf + from, buf + to, static_cast<size_t>(len - to));
    std::memset(buf + len - (to - from), 0, static_cast<size_t>(to - from));
}
}  // namespace

/* 121 */ int32_t JXNodeStoreDriver::editText(void* tree, int32_t obj, int32_t key, int32_t* caret, int32_t mode) {
    JXNodeStore* s = storeOf(tree);
    if (!s || !s->valid(obj)) return 0;
    if (mode == JXEditBegin || mode == JXEditEnd) nativeFocus(s, obj, mode == JXEditBegin);
    auto* e = static_cast<JXFieldEditor*>(s->node(obj)->kind == JXKindField ? s->node(obj)->spec : nullptr);
    if (!e || !e->buf || e->cap < 1) return 0;
    // The text ends at its zero, or at the buffer's end if the caller left none.
    int32_t len = 0;
    while (len < e->cap && e->buf[len]) ++len;
    if (mode == JXEditBegin || mode == JXEditEnd) {
        if (caret) *caret = len;
        return 1;
    }
    if (mode != JXEditKey && mode != JXEditChar) return 0;
    int32_t c = caret ? *caret : len;
    if (c < 0) c = 0;
    if (c > len) c = len;
    // Whole characters only: a step over UTF-8 never leaves half of one.
    const auto lead = [&](int32_t i) { return i <= 0 || i >= len || (uint8_t(e->buf[i]) & 0xC0) != 0x80; };
    while (!lead(c)) ++c;  // a caret inside a character stands after it
    if (mode == JXEditChar) {
        char bytes[4];
        const int32_t n = fieldUtf8Encode(uint32_t(key), bytes);
        if (n == 0) return 0;
        // A template position asks for an ASCII class, which no other character is in.
        const uint8_t probe = n == 1 ? uint8_t(bytes[0]) : 0x80;
        if (len + n > e->cap - 1 || !jxTemplateAllows(e->valid, c, probe)) return policy_.refusedKeyAnswer;
        std::memmove(e->buf + c + n, e->buf + c, static_cast<size_t>(len - c) + 1);
        std::memcpy(e->buf + c, bytes, size_t(n));
        if (caret) *caret = c + n;
        return 1;
    }
    const uint8_t k = static_cast<uint8_t>(key & 0xFF);
    if (k == JX_KEY_BACKSPACE) {
        if (c == 0) return policy_.refusedKeyAnswer;
        int32_t from = c - 1;
        while (!lead(from)) --from;
        fieldRemoveBytes(e->buf, len, from, c);
        if (caret) *caret = from;
        return 1;
    }
    if ((key & 0xFFFF) == JX_KEY_DELETE) {  // forward delete
        if (c == len) return policy_.refusedKeyAnswer;
        int32_t to = c + 1;
        while (!lead(to)) ++to;
        fieldRemoveBytes(e->buf, len, c, to);
        return 1;
    }
    if (k >= ' ' && k <= '~') {  // printable ASCII
        if (len >= e->cap - 1 || !jxTemplateAllows(e->valid, c, k)) return policy_.refusedKeyAnswer;
        std::memmove(e->buf + c + 1, e->buf + c, static_cast<size_t>(len - c) + 1);
        e->buf[c] = static_cast<char>(k);
        if (caret) *caret = c + 1;
        return 1;
    }
    return 0;
}
