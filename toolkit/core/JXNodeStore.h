// The node store: each window's view tree as a flat array of small records
// addressed by 16-bit index, and JXNodeStoreDriver, the one implementation of
// the contract's node-store operations (65-92), realizeTree's skeleton (115)
// and field editing (116-121) that every driver builds on. A driver passes in
// what differs between builds (JXNodeStorePolicy) and does its native work in
// the hooks.
//
// Sections: node record · field editor · policy · store · JXNodeStoreDriver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <type_traits>
#include <vector>

#include "toolkit/core/JXViewDriver.h"

// ---- node record --------------------------------------------------------------------
// The logical fields every build keeps. A build's record derives from it and
// adds its own fields (a native control handle, an autoresize mask); no caller
// sees the layout.
struct JXNode {
    int32_t kind = JXKindBox;
    int16_t x = 0, y = 0, w = 0, h = 0;  // frame relative to the parent
    int16_t hidden = 0;                   // own hidden flag
    int16_t selected = 0;
    int16_t enabled = 1;
    int16_t clips = 0;                    // children clipped when drawn
    int16_t clipR = 0;                    // clip corner radius
    int16_t clipIn = 0;                   // clip inset
    int16_t selectable = 0;
    int16_t editable = 0;
    void* spec = nullptr;                 // title text, or the field editor (kind 3)
    int16_t next = -1;                    // next sibling
    int16_t head = -1;                    // first child
    int16_t tail = -1;                    // last child, meaningful while head != -1
    int16_t parent = -1;
    Object* peer = nullptr;               // the node's view, borrowed
};

// The record of a build that keeps each node's autoresize mask (macOS).
struct JXAutoresizeNode : JXNode {
    int32_t autoresize = 0;
};

// ---- field editor -------------------------------------------------------------------------
// The record behind a single-line field, held in its node's `spec` field: the caller's
// text buffer (edited in place) plus a validation template, a placeholder and
// a secure flag. The template and placeholder are the editor's own copies.
struct JXFieldEditor {
    char* buf = nullptr;
    int32_t cap = 0;
    char* valid = nullptr;        // owned; null for none
    char* placeholder = nullptr;  // owned; null for none
    int32_t secure = 0;
};

// Whether the template allows byte c at text position pos.
JX_API bool jxTemplateAllows(const char* valid, int32_t pos, uint8_t c);

// ---- policy ---------------------------------------------------------------------------------
// Most nodes 16-bit links can reach: nodes 0..32767.
constexpr int32_t JX_NODE_LINK_LIMIT = 32768;

// What differs between the builds' node stores. Each build's values are the
// jxNodeStorePolicy<Build>() functions below; the defaults are neutral.
struct JXNodeStorePolicy {
    // Parent walks (detached, effectively hidden) give up after this many steps
    // and then count the node as attached.
    int32_t walkBound = 4096;
    // editText's answer for a key that changes nothing (backspace at caret 0, a
    // byte the template refuses, a byte that does not fit).
    int32_t refusedKeyAnswer = 0;
    // Most nodes a store holds.
    int32_t maxNodes = JX_NODE_LINK_LIMIT;
    // Frame, visibility and enable changes reach native controls only after
    // realizeTree recorded the window; realizeTree records it.
    bool nativeAfterRealize = false;
    // structSetAutoresize stores the mask, and a masked node's control is left to
    // native autoresizing by structSetFrame. Needs a record derived from
    // JXAutoresizeNode; useRecord turns it off for any other.
    bool storesAutoresize = false;

    // The build's record: its size and how a new node's own fields are set.
    size_t recordSize = sizeof(JXNode);
    void (*initRecord)(void* at) = [](void* at) { new (at) JXNode(); };

    // Call after setting storesAutoresize.

    template <class Record>
    void useRecord() {
        static_assert(std::is_base_of_v<JXNode, Record> && std::is_trivially_destructible_v<Record>);
        recordSize = sizeof(Record);
        initRecord = [](void* at) { new (at) Record(); };
        if (!std::is_base_of_v<JXAutoresizeNode, Record>) storesAutoresize = false;
    }
};

// Each build's node store, with the plain record (a driver with a record of
// its own calls useRecord on the result).
// Windows: walks of 256, a refused key is consumed (1), every linkable node,
// native changes at once.
JX_API JXNodeStorePolicy jxNodeStorePolicyWin32();
// GTK: walks of 4096, a refused key answers 0, native changes only once
// realizeTree bound the store to its window. The store holds every linkable
// node: the bridge's per-window tables cover nodes 0..4095, and nodes past
// them have no native control and stay self-drawn.
JX_API JXNodeStorePolicy jxNodeStorePolicyGtk();
// macOS: walks of 4096, a refused key is consumed (1), native changes only once
// realised, autoresize masks stored. The store holds every linkable node, as
// on GTK: the per-window tables of native controls cover nodes 0..4095, and
// nodes past them have no native control and stay self-drawn.
JX_API JXNodeStorePolicy jxNodeStorePolicyAppKit();

// ---- store -----------------------------------------------------------------------------------
// {nodes, count, cap, win}. Nodes are only appended, never removed or
// renumbered, so an index stays valid for the life of the store.
class JX_API JXNodeStore {
public:
    JXNode* node(int32_t i) { return reinterpret_cast<JXNode*>(bytes_ + size_t(i) * stride_); }
    const JXNode* node(int32_t i) const { return reinterpret_cast<const JXNode*>(bytes_ + size_t(i) * stride_); }
    template <class Record> Record* record(int32_t i) { return static_cast<Record*>(node(i)); }
    bool valid(int32_t i) const { return i >= 0 && i < count_; }

    int32_t count() const { return count_; }
    int32_t capacity() const { return cap_; }

    // Calls f(n) for root and every node below it, depth first, each node
    // before its children. Iterative and bounded by the node count, so neither
    // a deep tree nor a cyclic link can exhaust the stack or loop for ever.
    template <class F> void forEachInSubtree(int32_t root, F&& f) const {
        if (!valid(root)) return;
        std::vector<int32_t> pending{root};
        int32_t budget = count_;
        while (!pending.empty() && budget-- > 0) {
            const int32_t n = pending.back();
            pending.pop_back();
            f(n);
            int32_t seen = 0;
            for (int32_t c = node(n)->head; valid(c) && seen < count_; c = node(c)->next, ++seen) pending.push_back(c);
        }
    }

    // The window the store is realised in (0 until realizeTree, on builds that record it).
    int32_t win = 0;

private:
    friend class JXNodeStoreDriver;
    JXNodeStore() = default;
    ~JXNodeStore();

    uint8_t* bytes_ = nullptr;
    size_t stride_ = sizeof(JXNode);
    char** ownedText_ = nullptr;  // per node: the store's copy of a title spec, or null
    int32_t count_ = 0;
    int32_t cap_ = 0;
};

// ---- JXNodeStoreDriver ---------------------------------------------------------------------
// Neutral hook bodies keep their parameter names (see JXViewDriver.h).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
class JX_API JXNodeStoreDriver : public JXViewDriver {
    JX_CLASS(JXNodeStoreDriver, JXViewDriver)
public:
    const JXNodeStorePolicy& policy() const { return policy_; }

    // The store behind a handle from structNew (also the `tree` pointer).
    static JXNodeStore* storeOf(void* h) { return static_cast<JXNodeStore*>(h); }

    // Walks with the policy's bound: detached (walking up reaches -1 before node
    // 0), and effectively hidden (detached, or the node or an ancestor hidden).
    bool isDetached(const JXNodeStore* s, int32_t i) const;
    bool isEffectivelyHidden(const JXNodeStore* s, int32_t i) const;
    // Whether node i or an ancestor is disabled: the user reaches nothing
    // inside a disabled view, so its native controls are disabled with it.
    // Each node keeps its own flag, so enabling the ancestor again gives
    // every control back its own state.
    bool isEffectivelyDisabled(const JXNodeStore* s, int32_t i) const;
    // Whether an ancestor of node i is a table (its rows are the native table's).
    bool isBelowTable(const JXNodeStore* s, int32_t i) const;
    // How the views above node i that clip their children (a split view's
    // panes) cut its control, whose rectangle in window coordinates is *x,
    // *y, *w, *h: narrowed to the part left. -1 when an ancestor
    // `clipsItself` names comes first (a native scroll view, whose document
    // clips what it holds), and the rectangle is as it was; 1 when cut; 0
    // when the control shows whole.
    int32_t clipByViews(JXNodeStore* s, int32_t i, const std::function<bool(int32_t)>& clipsItself, int32_t* x,
                        int32_t* y, int32_t* w, int32_t* h);

    /* 65 */ void treeOffset(void* tree, int32_t obj, int32_t* ax, int32_t* ay) override;
    /* 66 */ int32_t treeHitTest(void* tree, int32_t start, int32_t x, int32_t y) override;
    /* 67 */ void structAbsFrame(void* h, int32_t i, int32_t* x, int32_t* y, int32_t* w, int32_t* ht) override;
    /* 68 */ void* structNew() override;
    /* 69 */ void structFree(void* h) override;
    /* 70 */ void structAdopt(void* h, void* t, int32_t n) override;
    /* 71 */ void* structObjects(void* h) override;
    /* 72 */ int32_t structLength(void* h) override;
    /* 73 */ int32_t structAppend(void* h, int32_t kind, int32_t x, int32_t y, int32_t w, int32_t ht) override;
    /* 74 */ void structAddChild(void* h, int32_t parent, int32_t child) override;
    /* 75 */ void structRemoveChild(void* h, int32_t parent, int32_t child) override;
    /* 76 */ void structFinalise(void* h) override;
    /* 77 */ void structSetFrame(void* h, int32_t i, int32_t x, int32_t y, int32_t w, int32_t ht) override;
    /* 78 */ void structFrame(void* h, int32_t i, int32_t* x, int32_t* y, int32_t* w, int32_t* ht) override;
    /* 79 */ void structSetHidden(void* h, int32_t i, int32_t on) override;
    /* 80 */ int32_t structIsHidden(void* h, int32_t i) override;
    /* 81 */ void structSetEnabled(void* h, int32_t i, int32_t on) override;
    /* 82 */ int32_t structIsEnabled(void* h, int32_t i) override;
    /* 83 */ void structSetSelected(void* h, int32_t i, int32_t on) override;
    /* 84 */ int32_t structIsSelected(void* h, int32_t i) override;
    /* 85 */ void structSetClips(void* h, int32_t i, int32_t on) override;
    /* 86 */ void structSetClipShape(void* h, int32_t i, int32_t radius, int32_t inset) override;
    /* 87 */ void structSetSpec(void* h, int32_t i, void* spec) override;
    /* 88 */ void structSetSelectable(void* h, int32_t i, int32_t on) override;
    /* 89 */ void structSetEditable(void* h, int32_t i, int32_t on) override;
    /* 90 */ void structSetPeer(void* h, int32_t i, Object* peer) override;
    /* 91 */ void structSetAutoresize(void* h, int32_t i, int32_t mask) override;
    /* 92 */ bool driverAutoresizes() override;
    /* 115 */ void realizeTree(int32_t handle, void* tree) override;
    /* 116 */ void* fieldEditorNew(char* buf, int32_t cap) override;
    /* 117 */ void fieldEditorSetValid(void* ed, const char* valid) override;
    /* 118 */ void fieldEditorSetPlaceholder(void* ed, const char* s) override;
    /* 119 */ void fieldEditorSetSecure(void* ed, int32_t on) override;
    /* 120 */ void fieldEditorFree(void* ed) override;
    /* 121 */ int32_t editText(void* tree, int32_t obj, int32_t key, int32_t* caret, int32_t mode) override;

protected:
    explicit JXNodeStoreDriver(const JXNodeStorePolicy& policy, uint32_t optionalMask = 0)
        : JXViewDriver(optionalMask), policy_(policy) {}

    // ---- native hooks (default: no native controls) ----
    // Node i's frame changed; place its control, if it has one, at the node's
    // absolute rectangle. Called only when native changes apply (see policy).
    virtual void nativeFrameChanged(JXNodeStore* s, int32_t i) {}
    // Show or hide node i's control, if it has one.
    virtual void nativeShow(JXNodeStore* s, int32_t i, bool visible) {}
    // Enable or disable node i's control, if it has one.
    virtual void nativeEnable(JXNodeStore* s, int32_t i, bool on) {}
    // Node i's view took (on) or gave up the first responder (editText's
    // Begin and End): its control, if it has one, takes the keyboard focus or
    // gives it back to the window.
    virtual void nativeFocus(JXNodeStore* s, int32_t i, bool on) {}
    // realizeTree, per node in index order: create node i's control in window
    // `handle` at the absolute rectangle, or re-place and refresh the existing
    // one. Answers whether the node has a control afterwards.
    virtual bool realizeNode(JXNodeStore* s, int32_t handle, int32_t i, int32_t ax, int32_t ay, int32_t aw,
                             int32_t ah, bool belowTable) { return false; }
    // realizeTree, after every node (reparent into scroll documents, raise
    // shields, bring the window to the front).
    virtual void realizeFinish(JXNodeStore* s, int32_t handle) {}
    // Re-applies native visibility to the subtree of i (79, 75).
    void reapplyVisibility(JXNodeStore* s, int32_t i);
    // Re-applies the effective enabled state to the subtree of i (81, 74).
    void reapplyEnabled(JXNodeStore* s, int32_t i);
    // Whether changes reach native controls now.
    bool nativeApplies(const JXNodeStore* s) const { return !policy_.nativeAfterRealize || s->win != 0; }

private:
    JXNodeStorePolicy policy_;
};
#pragma GCC diagnostic pop
