// JXOutlineView. Sections: nodes and rows · the data source · building the
// rows · expansion · the table's operations · native trees · hit testing.
#include "toolkit/views/JXOutlineView.h"

#include <algorithm>

#include "foundation/IndexSet.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXGraphics.h"

JX_DEFINE_CLASS(JXOutlineNode, Object)
JX_DEFINE_CLASS(JXOutlineRow, JXTableRow)
JX_DEFINE_CLASS(JXOutlineView, JXTableView)

// ---- nodes and rows -----------------------------------------------------------------------------
Ref<JXOutlineNode> JXOutlineNode::make(Object* it, int32_t lv, bool exp, bool open) {
    Ref<JXOutlineNode> n = ::make<JXOutlineNode>();
    n->item = it;
    n->level = lv;
    n->expandable = exp;
    n->expanded = open;
    return n;
}

Ref<String> JXOutlineNode::description() const {
    const uint16_t f[] = {uint16_t(level), uint16_t(expandable), uint16_t(expanded)};
    return String::_classDescribe("JXOutlineNode", f, 3, 1);
}

void JXOutlineRow::dealloc() {
    outline = nullptr;
    JXTableRow::dealloc();
}

void JXOutlineRow::drawRect(JXGraphics* g, JXRect dirty) {
    JXTableRow::drawRect(g, dirty);
    Ref<JXOutlineView> o = outline.strong();
    Ref<JXOutlineNode> node = o ? o->nodeAt(row) : nullptr;
    if (!node || !node->expandable) return;
    const int16_t L = int16_t(node->level * JX_INDENT), m = int16_t(bounds().h / 2);
    if (node->expanded)  // pointing down
        g->fillTriangle(int16_t(L + 2), int16_t(m - 4), int16_t(L + 10), int16_t(m - 4), int16_t(L + 6),
                        int16_t(m + 4), JX_PEN_BLACK);
    else  // pointing right
        g->fillTriangle(int16_t(L + 2), int16_t(m - 4), int16_t(L + 10), m, int16_t(L + 2), int16_t(m + 4),
                        JX_PEN_BLACK);
}

void JXOutlineRow::mouseDown(JXEvent* e) {
    Ref<JXOutlineView> o = outline.strong();
    Ref<JXOutlineNode> node = o ? o->nodeAt(row) : nullptr;
    if (node && node->expandable && e) {
        const int32_t left = absoluteFrame().x + node->level * JX_INDENT;
        if (e->x >= left && e->x < left + JX_INDENT) {
            o->toggleRow(row);  // the disclosure area neither selects nor drags
            return;
        }
    }
    JXTableRow::mouseDown(e);
}

// ---- the data source ------------------------------------------------------------------------------
void JXOutlineView::dealloc() {
    clearRows();
    expanded_.clear();
    handedOut_ = nullptr;
    outlineSource_ = nullptr;
    JXTableView::dealloc();
}

void JXOutlineView::setOutlineSource(Object* d) {
    outlineSource_ = dynamic_cast<JXOutlineDataSource*>(d) ? d : nullptr;
    listed_ = false;  // the rows listed are another source's
}

JXOutlineDataSource* JXOutlineView::outlineSource() const {
    return dynamic_cast<JXOutlineDataSource*>(outlineSource_.get());
}

// An outline built before its window opened was reloaded before it had
// rows to lay out, and a native tree lists the source itself once shown:
// the rows are listed on arrival, so the rows mapped are the rows shown.
// Put into a window, another one too, the outline lists its rows afresh and
// keeps the items the program selected selected.
void JXOutlineView::attachTo(JXViewTree* t, JXRect frame) {
    const SelectedItems kept = selectedItems();
    JXTableView::attachTo(t, frame);
    if (!isAttached() || !outlineSource()) return;
    reloadData();
    if (reselect(kept) < kept.count) reportLostSelection(false);
}

// ---- building the rows -----------------------------------------------------------------------------
int32_t JXOutlineView::countRows() {
    clearRows();
    handedOut_->removeAll();
    listed_ = outlineSource() != nullptr;
    if (listed_) flatten(nullptr, 0);
    return visibleCount();
}

int32_t JXOutlineView::nativeRowCount() { return listed_ ? visibleCount() : countRows(); }

void JXOutlineView::flatten(Object* item, int32_t level) {
    std::unordered_set<const Object*> onPath;
    std::vector<Ref<JXOutlineNode>> rows;
    const size_t room = kMaxRows - std::min(size_t(rowTotal_), size_t(kMaxRows));
    listBelow(item, level, onPath, rows, room);
    appendRows(rows);
}

// Depth first, an item before its descendants, children in the source's
// order. Walked with an explicit stack, so a deep tree cannot exhaust the
// thread's stack; an expanded item met again among its own descendants (a
// source that is not a tree) is listed collapsed instead of without end.
bool JXOutlineView::listBelow(Object* item, int32_t level, std::unordered_set<const Object*>& onPath,
                              std::vector<Ref<JXOutlineNode>>& out, size_t room) {
    JXOutlineDataSource* ds = outlineSource();
    if (!ds) return true;
    struct Frame {
        Ref<Object> item;
        int32_t level, next, count;
    };
    std::vector<Frame> stack;
    const size_t start = out.size();
    bool complete = true;
    stack.push_back({Ref<Object>(item), level, 0, ds->numberOfChildren(this, item)});
    onPath.insert(item);
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next < f.count && out.size() - start >= room) complete = false;
        if (f.next >= f.count || !complete) {
            onPath.erase(f.item.get());
            stack.pop_back();
            continue;
        }
        const int32_t i = f.next++;
        Ref<Object> child = ds->childOfItem(this, f.item, i);
        const bool exp = ds->isExpandable(this, child);
        const bool open = exp && isExpanded(child) && !onPath.count(child.get());
        const int32_t childLevel = f.level;
        out.push_back(JXOutlineNode::make(child, childLevel, exp, open));
        if (open) {
            const int32_t n = ds->numberOfChildren(this, child);
            onPath.insert(child.get());
            stack.push_back({child, childLevel + 1, 0, n});
        }
    }
    return complete;
}

namespace {
// Rows per block: a block past twice this is split, and one below a quarter
// of it merges with a neighbour that has room.
constexpr size_t kBlockRows = 512;
}  // namespace

void JXOutlineView::clearRows() {
    blocks_.clear();
    rowTotal_ = 0;
    shown_.clear();
}

size_t JXOutlineView::blockOfRow(int32_t r) const {
    auto it = std::upper_bound(blocks_.begin(), blocks_.end(), r,
                               [](int32_t v, const std::unique_ptr<RowBlock>& b) { return v < b->start; });
    return size_t(it - blocks_.begin()) - 1;
}

const Object* JXOutlineView::itemAt(int32_t r) const {
    const RowBlock& b = *blocks_[blockOfRow(r)];
    return b.items[size_t(r - b.start)];
}

JXOutlineNode* JXOutlineView::nodeRef(int32_t r) const {
    const RowBlock& b = *blocks_[blockOfRow(r)];
    return b.nodes[size_t(r - b.start)].get();
}

void JXOutlineView::renumberFrom(size_t b) {
    int32_t s = b == 0 || b > blocks_.size() ? 0 : blocks_[b - 1]->start + int32_t(blocks_[b - 1]->nodes.size());
    if (b > blocks_.size()) b = 0;
    for (size_t i = b; i < blocks_.size(); ++i) {
        blocks_[i]->start = s;
        s += int32_t(blocks_[i]->nodes.size());
    }
    rowTotal_ = s;
}

// Items that moved to blk from position `from` on: a known block follows them.
void JXOutlineView::noteBlock(RowBlock* blk, size_t from) {
    for (size_t i = from; i < blk->items.size(); ++i) {
        auto it = shown_.find(blk->items[i]);
        if (it != shown_.end() && it->second.block) it->second.block = blk;
    }
}

void JXOutlineView::rebalance(size_t b) {
    if (b >= blocks_.size()) return;
    RowBlock* blk = blocks_[b].get();
    if (blk->nodes.empty()) {
        blocks_.erase(blocks_.begin() + ptrdiff_t(b));
        return;
    }
    const size_t n = blk->nodes.size();
    if (n > 2 * kBlockRows) {
        std::vector<std::unique_ptr<RowBlock>> tail;
        for (size_t at = kBlockRows; at < n; at += kBlockRows) {
            const size_t stop = std::min(n, at + kBlockRows);
            auto nb = std::make_unique<RowBlock>();
            nb->nodes.assign(std::make_move_iterator(blk->nodes.begin() + ptrdiff_t(at)),
                             std::make_move_iterator(blk->nodes.begin() + ptrdiff_t(stop)));
            nb->items.assign(blk->items.begin() + ptrdiff_t(at), blk->items.begin() + ptrdiff_t(stop));
            noteBlock(nb.get(), 0);
            tail.push_back(std::move(nb));
        }
        blk->nodes.resize(kBlockRows);
        blk->items.resize(kBlockRows);
        blocks_.insert(blocks_.begin() + ptrdiff_t(b) + 1, std::make_move_iterator(tail.begin()),
                       std::make_move_iterator(tail.end()));
        return;
    }
    if (n >= kBlockRows / 4) return;
    // Few rows: into the previous block, or the next one into this.
    size_t into = b, from = b + 1;
    if (b > 0 && blocks_[b - 1]->nodes.size() + n <= kBlockRows) into = b - 1, from = b;
    if (from >= blocks_.size() || blocks_[into]->nodes.size() + blocks_[from]->nodes.size() > kBlockRows) return;
    RowBlock* dst = blocks_[into].get();
    RowBlock* src = blocks_[from].get();
    const size_t had = dst->nodes.size();
    dst->nodes.insert(dst->nodes.end(), std::make_move_iterator(src->nodes.begin()),
                      std::make_move_iterator(src->nodes.end()));
    dst->items.insert(dst->items.end(), src->items.begin(), src->items.end());
    noteBlock(dst, had);
    blocks_.erase(blocks_.begin() + ptrdiff_t(from));
}

void JXOutlineView::appendRows(std::vector<Ref<JXOutlineNode>>& rows) { insertRows(rowTotal_, rows); }

void JXOutlineView::insertRows(int32_t at, std::vector<Ref<JXOutlineNode>>& rows) {
    if (rows.empty()) return;
    if (blocks_.empty()) blocks_.push_back(std::make_unique<RowBlock>());
    // At a block's end, the rows join that block rather than the next.
    const size_t b = at >= rowTotal_ ? blocks_.size() - 1 : blockOfRow(at);
    RowBlock* blk = blocks_[b].get();
    const size_t off = size_t(at - blk->start);
    auto note = [this](const Object* it, RowBlock* in) {
        Shown& s = shown_[it];
        s.block = ++s.count == 1 ? in : nullptr;  // known only while the item shows once
    };
    if (blk->nodes.size() + rows.size() <= 2 * kBlockRows) {
        std::vector<const Object*> items;
        items.reserve(rows.size());
        for (const Ref<JXOutlineNode>& n : rows) {
            items.push_back(n->item.get());
            note(n->item.get(), blk);
        }
        blk->nodes.insert(blk->nodes.begin() + ptrdiff_t(off), std::make_move_iterator(rows.begin()),
                          std::make_move_iterator(rows.end()));
        blk->items.insert(blk->items.begin() + ptrdiff_t(off), items.begin(), items.end());
        rebalance(b);
    } else {
        // Many rows: blocks of their own between the block's two halves, each
        // row's item noted once, with its final block.
        std::vector<std::unique_ptr<RowBlock>> made;
        for (size_t from = 0; from < rows.size(); from += kBlockRows) {
            auto nb = std::make_unique<RowBlock>();
            const size_t stop = std::min(rows.size(), from + kBlockRows);
            nb->nodes.reserve(stop - from);
            nb->items.reserve(stop - from);
            for (size_t i = from; i < stop; ++i) {
                nb->items.push_back(rows[i]->item.get());
                note(rows[i]->item.get(), nb.get());
                nb->nodes.push_back(std::move(rows[i]));
            }
            made.push_back(std::move(nb));
        }
        if (off < blk->nodes.size()) {
            auto tail = std::make_unique<RowBlock>();
            tail->nodes.assign(std::make_move_iterator(blk->nodes.begin() + ptrdiff_t(off)),
                               std::make_move_iterator(blk->nodes.end()));
            tail->items.assign(blk->items.begin() + ptrdiff_t(off), blk->items.end());
            blk->nodes.resize(off);
            blk->items.resize(off);
            noteBlock(tail.get(), 0);
            made.push_back(std::move(tail));
        }
        const size_t last = b + made.size();
        blocks_.insert(blocks_.begin() + ptrdiff_t(b) + 1, std::make_move_iterator(made.begin()),
                       std::make_move_iterator(made.end()));
        rebalance(last);  // the tail, or the last new block
        rebalance(b);     // the head: empty when the rows went first
    }
    renumberFrom(b == 0 ? 0 : b - 1);
}

void JXOutlineView::removeRows(int32_t from, int32_t to) {
    if (from >= to) return;
    const size_t b0 = blockOfRow(from);
    size_t b = b0;
    int32_t left = to - from;
    while (left > 0 && b < blocks_.size()) {
        RowBlock* blk = blocks_[b].get();
        const size_t off = b == b0 ? size_t(from - blk->start) : 0;
        const size_t n = std::min(size_t(left), blk->nodes.size() - off);
        for (size_t i = off; i < off + n; ++i) {
            const Object* it = blk->items[i];
            auto c = shown_.find(it);
            if (c == shown_.end()) continue;
            if (--c->second.count <= 0) shown_.erase(c);
            else if (c->second.count == 1) c->second.block = nullptr;  // which one stays is not known
        }
        blk->nodes.erase(blk->nodes.begin() + ptrdiff_t(off), blk->nodes.begin() + ptrdiff_t(off + n));
        blk->items.erase(blk->items.begin() + ptrdiff_t(off), blk->items.begin() + ptrdiff_t(off + n));
        left -= int32_t(n);
        ++b;
    }
    // Blocks emptied whole go; the first and the one after the cut may merge.
    for (size_t k = b0, touched = b - b0; touched > 0; --touched)
        if (blocks_[k]->nodes.empty()) blocks_.erase(blocks_.begin() + ptrdiff_t(k));
        else ++k;
    rebalance(b0 + 1);
    rebalance(b0);
    renumberFrom(b0 == 0 ? 0 : b0 - 1);
}

Ref<JXOutlineNode> JXOutlineView::nodeAt(int32_t r) const {
    if (r < 0 || r >= rowTotal_) return nullptr;
    return Ref<JXOutlineNode>(nodeRef(r));
}

int32_t JXOutlineView::visibleCount() const { return rowTotal_; }

std::vector<int32_t> JXOutlineView::rowsOf(const Object* item, int32_t hint) const {
    auto seen = shown_.find(item);
    const int32_t times = seen == shown_.end() ? 0 : seen->second.count;
    if (times == 0) return {};
    if (times == 1) {
        if (hint >= 0 && hint < rowTotal_ && itemAt(hint) == item) return {hint};
        if (const RowBlock* blk = seen->second.block) {
            auto it = std::find(blk->items.begin(), blk->items.end(), item);
            if (it != blk->items.end()) return {blk->start + int32_t(it - blk->items.begin())};
        }
    }
    std::vector<int32_t> at;
    for (const auto& blk : blocks_)
        for (size_t i = 0; i < blk->items.size() && int32_t(at.size()) < times; ++i)
            if (blk->items[i] == item) at.push_back(blk->start + int32_t(i));
    return at;
}

int32_t JXOutlineView::rowForItem(const Object* item) const {
    const std::vector<int32_t> at = rowsOf(item, -1);
    return at.empty() ? -1 : at.front();
}

std::unordered_set<const Object*> JXOutlineView::pathTo(int32_t r) const {
    std::unordered_set<const Object*> path{nullptr};
    int32_t level = nodeRef(r)->level;
    for (int32_t q = r - 1; q >= 0 && level > 0; --q)
        if (const JXOutlineNode* n = nodeRef(q); n->level < level) {
            level = n->level;
            path.insert(itemAt(q));
        }
    return path;
}

// ---- changing the rows in place ---------------------------------------------------------------------------
void JXOutlineView::changeExpansion(Object* item, bool open, int32_t hint, bool fromNative) {
    storing_ = true;  // the rows change below, with the hint and the report the caller gave
    setExpanded(item, open);
    storing_ = false;
    if (!listed_ || !outlineSource()) return;
    const std::vector<int32_t> at = rowsOf(item, hint);  // ascending
    if (at.empty()) return;
    // A list cut at the row limit may hide rows a collapse would bring back.
    if (!open && rowTotal_ >= kMaxRows) return relist(fromNative);
    std::vector<RowChange> changes;  // from the last row up, as the rows are changed
    for (auto p = at.rbegin(); p != at.rend(); ++p) {
        JXOutlineNode* node = nodeRef(*p);
        if (open) {
            if (node->expanded || !node->expandable) continue;
            std::unordered_set<const Object*> path = pathTo(*p);
            if (path.count(item)) continue;  // inside its own subtree: listed collapsed
            std::vector<Ref<JXOutlineNode>> rows;
            if (!listBelow(item, node->level + 1, path, rows, size_t(kMaxRows - rowTotal_)))
                return relist(fromNative);  // past the row limit: the whole list is cut again
            node->expanded = true;
            const int32_t n = int32_t(rows.size());
            insertRows(*p + 1, rows);
            changes.push_back({*p, n, 0});  // even none: the triangle turns
        } else {
            if (!node->expanded) continue;
            node->expanded = false;
            int32_t end = *p + 1;
            while (end < rowTotal_ && nodeRef(end)->level > node->level) ++end;
            const int32_t n = int32_t(end) - *p - 1;
            removeRows(*p + 1, end);
            changes.push_back({*p, 0, n});
        }
    }
    if (!changes.empty()) rowsChanged(changes, fromNative);
}

void JXOutlineView::rowsChanged(const std::vector<RowChange>& changes, bool fromNative) {
    const int32_t had = selectedRows(nullptr, 0);
    std::vector<int32_t> selected(size_t(std::max(had, 0)));
    selectedRows(selected.data(), had);
    const int32_t anchor = selectedRow;
    const bool pushPending = nativeSelectionNeedsPush();
    // Where an old row went: -1 when a change removed it.
    auto moved = [&](int32_t r) {
        int32_t shift = 0;
        for (auto c = changes.rbegin(); c != changes.rend(); ++c) {  // first row down
            if (r <= c->after) break;
            if (r <= c->after + c->removed) return -1;
            shift += c->inserted - c->removed;
        }
        return r + shift;
    };
    refreshRows(visibleCount());
    int32_t kept = 0;
    for (int32_t r : selected)
        if (const int32_t m = moved(r); m >= 0) {
            setRowSelected(m, true);
            ++kept;
        }
    selectedRow = anchor >= 0 ? moved(anchor) : -1;
    // The native tree moved its own selection the same way.
    if (fromNative && !pushPending) clearNativeSelectionPush();
    if (kept < had) reportLostSelection(fromNative);
}

void JXOutlineView::reportLostSelection(bool fromNative) {
    fireSelectionChanged(selectedRow);
    if (!fromNative || !jxEventTapWanted()) return;
    Ref<IndexSet> rows = ::make<IndexSet>();
    for (int32_t r = 0; r < rowCount(); ++r)
        if (isRowSelected(r)) rows->addIndex(r);
    Ref<JXEvent> ev = ::make<JXEvent>();
    ev->kind = JXEventSelected;
    ev->a = index();
    ev->b = selectedRow;
    ev->data = rows;
    gEventTap(ev);
}

// Held by reference, so that no other object takes a selected item's
// address while the rows are listed again.
JXOutlineView::SelectedItems JXOutlineView::selectedItems() const {
    SelectedItems kept;
    for (int32_t r = 0; r < rowCount(); ++r)
        if (isRowSelected(r))
            if (Ref<JXOutlineNode> n = nodeAt(r)) kept.items.emplace(n->item.get(), n->item);
    if (Ref<JXOutlineNode> a = nodeAt(selectedRow)) kept.anchor = a->item;
    kept.count = selectedCount();
    return kept;
}

int32_t JXOutlineView::reselect(const SelectedItems& kept) {
    int32_t rows = 0;
    for (int32_t r = 0; r < visibleCount() && !kept.items.empty(); ++r) {
        const Object* it = itemAt(r);
        if (!kept.items.count(it)) continue;
        setRowSelected(r, true);
        ++rows;
        if (kept.anchor && it == kept.anchor.get() && selectedRow < 0) selectedRow = r;
    }
    return rows;
}

// Selected items stay selected wherever they are listed now.
void JXOutlineView::relist(bool fromNative) {
    const SelectedItems kept = selectedItems();
    const bool pushPending = nativeSelectionNeedsPush();
    clearRows();
    flatten(nullptr, 0);
    refreshRows(visibleCount());
    const int32_t rows = reselect(kept);
    if (fromNative && !pushPending) clearNativeSelectionPush();
    if (rows < kept.count) reportLostSelection(fromNative);
}

// ---- expansion: by identity, never by equals --------------------------------------------------------
bool JXOutlineView::isExpanded(const Object* item) const { return expanded_.count(item) != 0; }

// A native tree reads the stored state whenever it lists its rows, so the
// rows listed here follow at once: the rows the program maps and the rows on
// the screen stay the same whichever comes first, this or a reload.
void JXOutlineView::setExpanded(Object* item, bool open) {
    const bool was = isExpanded(item);
    if (!open) expanded_.erase(item);
    else if (item) expanded_.emplace(item, Ref<Object>(item));
    if (storing_ || was == isExpanded(item) || !listed_) return;
    changeExpansion(item, open, -1, false);
    // Marked after the change, which may run a pass of its own (a delegate
    // told of a lost selection may display at once): the pass asked for now
    // lists the tree again.
    rowsNeedReload();
}

// ---- the table's operations ---------------------------------------------------------------------------
Ref<JXTableRow> JXOutlineView::newRow() {
    Ref<JXOutlineRow> r = ::make<JXOutlineRow>();
    r->outline = this;
    return r;
}

void JXOutlineView::configureRow(JXTableRow* rv, int32_t r) {
    Ref<JXOutlineNode> node = nodeAt(r);
    JXViewTree* t = owner();
    if (!node || !rv || !t) return;
    JXOutlineDataSource* ds = outlineSource();
    int16_t x = 0;
    for (int32_t c = 0; c < numberOfColumns(); ++c) {
        if (uint32_t(c) >= rv->subviews()->count()) rv->addSubview(newCell(c), JXRect{0, 0, 8, rowHeightValue()});
        auto* cell = static_cast<JXTableCell*>(rv->subviews()->get(uint32_t(c)).get());
        const int16_t w = columnWidth(c);
        const int16_t indent = c == 0 ? int16_t(node->level * JX_INDENT + JX_INDENT) : int16_t(0);
        if (cell && cell->isAttached())
            t->setFrameOf(cell->index(), JXRect{int16_t(x + indent), 0, int16_t(w - indent), rowHeightValue()});
        if (cell) cell->text = ds ? ds->valueForItem(this, node->item, c) : nullptr;
        x = int16_t(x + w);
    }
}

void JXOutlineView::toggleRow(int32_t r) {
    Ref<JXOutlineNode> node = nodeAt(r);
    if (!node || !node->expandable) return;
    changeExpansion(node->item, !node->expanded, r, false);
    rowsNeedReload();  // a native tree shown for the outline lists it again, as after setExpanded
}

const char* JXOutlineView::rowDragText(int32_t row) {
    Ref<JXOutlineNode> node = nodeAt(row);
    return node ? nativeDragText(node->item) : nullptr;
}

const char* JXOutlineView::nativeCellText(int32_t row, int32_t col) {
    Ref<JXOutlineNode> node = nodeAt(row);
    JXOutlineDataSource* ds = outlineSource();
    return node && ds ? ds->valueForItem(this, node->item, col) : "";
}

int32_t JXOutlineView::nativeRowLevel(int32_t r) {
    Ref<JXOutlineNode> node = nodeAt(r);
    return node ? node->level : 0;
}

int32_t JXOutlineView::nativeRowDisclosure(int32_t r) {
    Ref<JXOutlineNode> node = nodeAt(r);
    if (!node || !node->expandable) return 0;
    return node->expanded ? 3 : 1;
}

void JXOutlineView::nativeToggleRow(int32_t r) { toggleRow(r); }

// ---- native trees: straight to the data source ---------------------------------------------------------
int32_t JXOutlineView::nativeChildren(Object* item) {
    JXOutlineDataSource* ds = outlineSource();
    return ds ? ds->numberOfChildren(this, item) : 0;
}

// Kept alive here until the next rebuild, for a source that makes its items
// as they are asked for.
Object* JXOutlineView::nativeChild(Object* item, int32_t i) {
    JXOutlineDataSource* ds = outlineSource();
    if (!ds) return nullptr;
    Ref<Object> child = ds->childOfItem(this, item, i);
    if (child) handedOut_->add(child);
    return child.get();
}

int32_t JXOutlineView::nativeExpandable(Object* item) {
    JXOutlineDataSource* ds = outlineSource();
    return ds && ds->isExpandable(this, item) ? 1 : 0;
}

const char* JXOutlineView::nativeItemValue(Object* item, int32_t col) {
    JXOutlineDataSource* ds = outlineSource();
    return ds ? ds->valueForItem(this, item, col) : "";
}

int32_t JXOutlineView::nativeIsItemExpanded(const Object* item) const { return isExpanded(item) ? 1 : 0; }

// The native tree already shows the change: the rows follow it as they
// would after a toggle, and so does the selection, as it does in the tree.
void JXOutlineView::nativeDidExpand(Object* item, int32_t on) { changeExpansion(item, on != 0, -1, true); }

const char* JXOutlineView::nativeDragText(Object* item) {
    JXOutlineDataSource* ds = outlineSource();
    return ds ? ds->dragTextForItem(this, item) : nullptr;
}

// ---- hit testing ---------------------------------------------------------------------------------------------
Ref<Object> JXOutlineView::itemAtWindowPoint(int32_t x, int32_t y) {
    JXViewTree* t = owner();
    if (!t) return nullptr;
    if (jxDriverProvides(JXOpOutlineItemAt)) return Ref<Object>(gDriver->outlineItemAt(t->winHandle, index(), x, y));
    const JXRect r = absoluteFrame();
    if (x < r.x || y < r.y || x >= r.x + r.w || y >= r.y + r.h || t->hiddenOf(index())) return nullptr;
    Ref<JXOutlineNode> node = nodeAt(rowAtWindowY(int16_t(y)));
    return node ? node->item : nullptr;
}
