// JXOutlineView: a tree of application objects as indented, expandable rows.
// A table whose rows come from a tree-shaped data source: it keeps the list
// of visible rows (one node per row) and the set of expanded items, by
// identity. A reload walks the source through every expanded item; an
// expansion or collapse afterwards changes only the rows below the item, and
// the row count is read from the list until the next reload.
//
// Sections: protocol · JXOutlineNode · JXOutlineRow · JXOutlineView.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "toolkit/views/JXTableView.h"

class JXOutlineView;

// ---- protocol -------------------------------------------------------------------------------
// Implemented by applications on an Object subclass (held weakly). Items are
// objects; null stands for the invisible root.
class JX_API JXOutlineDataSource {
public:
    virtual ~JXOutlineDataSource() = default;
    virtual int32_t numberOfChildren(JXOutlineView* o, Object* item) = 0;
    // Child i of item, as a new reference.
    virtual Ref<Object> childOfItem(JXOutlineView* o, Object* item, int32_t i) = 0;
    virtual bool isExpandable(JXOutlineView* o, Object* item) = 0;
    // Kept without copying until the next reload.
    virtual const char* valueForItem(JXOutlineView* o, Object* item, int32_t col) = 0;
    // The text a drag of the item carries; null (the default) makes it undraggable.
    virtual const char* dragTextForItem(JXOutlineView* o, Object* item) { (void)o, (void)item; return nullptr; }
};

// ---- JXOutlineNode: one visible row -----------------------------------------------------------
class JX_API JXOutlineNode : public Object {
    JX_CLASS(JXOutlineNode, Object)
public:
    JXOutlineNode() = default;
    static Ref<JXOutlineNode> make(Object* it, int32_t lv, bool exp, bool open);
    Ref<String> description() const override;

    Ref<Object> item;
    int32_t level = 0;
    bool expandable = false;
    bool expanded = false;
};

// ---- JXOutlineRow: the self-drawn row, with indentation and a disclosure triangle ----------------
class JX_API JXOutlineRow : public JXTableRow {
    JX_CLASS(JXOutlineRow, JXTableRow)
public:
    JXOutlineRow() = default;
    // A press in the disclosure area toggles the item; any other press is a table row's.
    void mouseDown(JXEvent* e) override;
    void drawRect(JXGraphics* g, JXRect dirty) override;

    Weak<JXOutlineView> outline;

protected:
    void dealloc() override;
};

constexpr int32_t JX_INDENT = 12;

// ---- JXOutlineView -----------------------------------------------------------------------------------
class JX_API JXOutlineView : public JXTableView {
    JX_CLASS(JXOutlineView, JXTableView)
public:
    JXOutlineView() = default;

    // Lists the rows once attached, when a source is set.
    void attachTo(JXViewTree* t, JXRect frame) override;
    // ---- table operations it replaces ----
    void configureRow(JXTableRow* rv, int32_t r) override;
    // Rebuilds the visible rows from the data source and answers their number.
    int32_t countRows() override;
    // The rows listed, without walking the source again once they are.
    int32_t nativeRowCount() override;
    const char* nativeCellText(int32_t row, int32_t col) override;
    int32_t nativeIsOutline() const override { return 1; }
    // 0: no triangle; 1: collapsed; 3: expanded.
    int32_t nativeRowDisclosure(int32_t r) override;
    int32_t nativeRowLevel(int32_t r) override;
    void nativeToggleRow(int32_t r) override;
    Ref<JXTableRow> newRow() override;
    bool reportsDragStart() const override { return true; }
    const char* rowDragText(int32_t row) override;
    // Expands or collapses the row's item: the rows below it are listed or
    // dropped, the rows after them move, and the selection moves with them.
    void toggleRow(int32_t r) override;

    // ---- its own (slot order) ----
    // Appends the rows below item, at level, depth first.
    virtual void flatten(Object* item, int32_t level);
    virtual bool isExpanded(const Object* item) const;
    virtual Ref<Object> itemAtWindowPoint(int32_t x, int32_t y);
    virtual Object* nativeChild(Object* item, int32_t i);
    virtual int32_t nativeChildren(Object* item);
    virtual void nativeDidExpand(Object* item, int32_t on);
    virtual const char* nativeDragText(Object* item);
    virtual int32_t nativeExpandable(Object* item);
    virtual int32_t nativeIsItemExpanded(const Object* item) const;
    virtual const char* nativeItemValue(Object* item, int32_t col);
    virtual Ref<JXOutlineNode> nodeAt(int32_t r) const;
    virtual int32_t rowForItem(const Object* item) const;
    // Stores the state; rows already listed change at once, as after a toggle
    // (the selection moves with them), and a native tree lists them again.
    virtual void setExpanded(Object* item, bool open);
    virtual void setOutlineSource(Object* d);  // must implement JXOutlineDataSource
    virtual int32_t visibleCount() const;

    // Rows past this many are not listed; the row and expansion searches are
    // 16-bit wide in stored forms of the outline.
    static constexpr int32_t kMaxRows = 65535;

protected:
    // Rows listed after row `after` (inserted) or dropped from just after it
    // (removed); a list of them runs from the last row up.
    struct RowChange {
        int32_t after, inserted, removed;
    };

    void dealloc() override;
    JXOutlineDataSource* outlineSource() const;
    // Shows item expanded or collapsed at every row listing it (`hint`, when
    // not -1, is one of them) and moves the rows and the selection.
    void changeExpansion(Object* item, bool open, int32_t hint, bool fromNative);
    // Lays the rows out again after changes to the list and carries the
    // selection and the anchor over: rows after a change move by what it
    // inserted or removed, rows it removed leave the selection (one
    // selection-change report, and a Selected event when the native tree made
    // the change). A table told of inserted and removed rows could keep the
    // row views above the first change instead of laying all out again.
    void rowsChanged(const std::vector<RowChange>& changes, bool fromNative);

private:
    // Appends to out the rows below item at level, depth first; onPath holds
    // the items whose children are being listed. False when it stopped at
    // `room` rows with rows left to list.
    bool listBelow(Object* item, int32_t level, std::unordered_set<const Object*>& onPath,
                   std::vector<Ref<JXOutlineNode>>& out, size_t room);
    void clearRows();
    void appendRows(std::vector<Ref<JXOutlineNode>>& rows);
    void insertRows(int32_t at, std::vector<Ref<JXOutlineNode>>& rows);
    void removeRows(int32_t from, int32_t to);
    // The items on the way down to row r, the invisible root among them.
    std::unordered_set<const Object*> pathTo(int32_t r) const;
    // The selected items and the anchor's, by identity, and how many rows were selected.
    struct SelectedItems {
        std::unordered_map<const Object*, Ref<Object>> items;
        Ref<Object> anchor;
        int32_t count = 0;
    };
    SelectedItems selectedItems() const;
    // Selects the rows listing those items, the anchor at the first row of
    // its item; answers how many rows that selected.
    int32_t reselect(const SelectedItems& kept);
    // Lists every row again, keeping the selected items selected.
    void relist(bool fromNative);
    void reportLostSelection(bool fromNative);

    // The visible rows, in order, in blocks of a few hundred: a change moves
    // the rows of one block, not all the rows after it, and a row is found by
    // a search over the blocks' first rows.
    struct RowBlock {
        std::vector<Ref<JXOutlineNode>> nodes;
        std::vector<const Object*> items;  // each row's item, for searches
        int32_t start = 0;                 // the row of the first node
    };
    // The block holding row r (r < visibleCount()), and r's place in it.
    size_t blockOfRow(int32_t r) const;
    const Object* itemAt(int32_t r) const;
    JXOutlineNode* nodeRef(int32_t r) const;
    // Renumbers the blocks from index b on, after a change in block b.
    void renumberFrom(size_t b);
    // Splits block b while it holds too many rows, merges it with the next
    // while both hold few, and drops it when empty.
    void rebalance(size_t b);
    void noteBlock(RowBlock* blk, size_t from);
    // The rows showing item, ascending.
    std::vector<int32_t> rowsOf(const Object* item, int32_t hint) const;

    Weak<Object> outlineSource_;
    std::vector<std::unique_ptr<RowBlock>> blocks_;
    int32_t rowTotal_ = 0;
    // How many rows show each item, and the block of an item shown once (null:
    // not known, search the rows): most show once, so a toggle finds its row
    // without a search.
    struct Shown {
        int32_t count = 0;
        RowBlock* block = nullptr;
    };
    std::unordered_map<const Object*, Shown> shown_;
    bool listed_ = false;  // the rows have been listed since the source was set
    bool storing_ = false;  // setExpanded only stores: changeExpansion changes the rows
    // By identity, holding each expanded item; a lookup per listed row, so hashed.
    std::unordered_map<const Object*, Ref<Object>> expanded_;
    // The driver's native tree hands items back as the pointers nativeChild
    // answered; the outline keeps those children alive until the next walk.
    Ref<Array> handedOut_ = ::make<Array>();
};
