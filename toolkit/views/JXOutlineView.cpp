// JXOutlineView. Sections: nodes and rows · the data source · building the
// rows · expansion · the table's operations · native trees · hit testing.
#include "toolkit/views/JXOutlineView.h"

#include <unordered_set>
#include <vector>

#include "toolkit/core/JXGraphics.h"

JX_DEFINE_CLASS(JXOutlineNode, Object)
JX_DEFINE_CLASS(JXOutlineRow, JXTableRow)
JX_DEFINE_CLASS(JXOutlineView, JXTableView)

namespace {
constexpr int32_t kPenBlack = 1;
}  // namespace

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
                        int16_t(m + 4), kPenBlack);
    else  // pointing right
        g->fillTriangle(int16_t(L + 2), int16_t(m - 4), int16_t(L + 10), m, int16_t(L + 2), int16_t(m + 4),
                        kPenBlack);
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
    nodes_ = nullptr;
    expanded_.clear();
    handedOut_ = nullptr;
    outlineSource_ = nullptr;
    JXTableView::dealloc();
}

void JXOutlineView::setOutlineSource(Object* d) {
    outlineSource_ = dynamic_cast<JXOutlineDataSource*>(d) ? d : nullptr;
}

JXOutlineDataSource* JXOutlineView::outlineSource() const {
    return dynamic_cast<JXOutlineDataSource*>(outlineSource_.get());
}

// ---- building the rows -----------------------------------------------------------------------------
int32_t JXOutlineView::countRows() {
    if (!outlineSource()) return 0;
    nodes_->removeAll();
    handedOut_->removeAll();
    flatten(nullptr, 0);
    return int32_t(nodes_->count());
}

// Depth first, an item before its descendants, children in the source's
// order. Walked with an explicit stack, so a deep tree cannot exhaust the
// thread's stack; an expanded item met again among its own descendants (a
// source that is not a tree) is listed collapsed instead of without end.
void JXOutlineView::flatten(Object* item, int32_t level) {
    JXOutlineDataSource* ds = outlineSource();
    if (!ds) return;
    struct Frame {
        Ref<Object> item;
        int32_t level, next, count;
    };
    std::vector<Frame> stack;
    std::unordered_set<const Object*> onPath;  // the items whose children are being listed
    stack.push_back({Ref<Object>(item), level, 0, ds->numberOfChildren(this, item)});
    onPath.insert(item);
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next >= f.count || int32_t(nodes_->count()) >= kMaxRows) {
            onPath.erase(f.item.get());
            stack.pop_back();
            continue;
        }
        const int32_t i = f.next++;
        Ref<Object> child = ds->childOfItem(this, f.item, i);
        const bool exp = ds->isExpandable(this, child);
        const bool open = exp && isExpanded(child) && !onPath.count(child.get());
        const int32_t childLevel = f.level;
        nodes_->add(JXOutlineNode::make(child, childLevel, exp, open));
        if (open) {
            const int32_t n = ds->numberOfChildren(this, child);
            onPath.insert(child.get());
            stack.push_back({child, childLevel + 1, 0, n});
        }
    }
}

Ref<JXOutlineNode> JXOutlineView::nodeAt(int32_t r) const {
    if (r < 0 || r >= int32_t(nodes_->count())) return nullptr;
    return Ref<JXOutlineNode>(static_cast<JXOutlineNode*>(nodes_->get(uint32_t(r)).get()));
}

int32_t JXOutlineView::visibleCount() const { return int32_t(nodes_->count()); }

int32_t JXOutlineView::rowForItem(const Object* item) const {
    for (uint32_t r = 0; r < nodes_->count(); ++r)
        if (static_cast<JXOutlineNode*>(nodes_->get(r).get())->item.get() == item) return int32_t(r);
    return -1;
}

// ---- expansion: by identity, never by equals --------------------------------------------------------
bool JXOutlineView::isExpanded(const Object* item) const { return expanded_.count(item) != 0; }

void JXOutlineView::setExpanded(Object* item, bool open) {
    if (!open) expanded_.erase(item);
    else if (item) expanded_.emplace(item, Ref<Object>(item));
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
    setExpanded(node->item, !node->expanded);
    reloadData();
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

// The native tree already shows the change: the rows follow it, and the
// selected items (the anchor among them) stay selected at their new rows, as
// they do in the native tree; rows hidden by a collapse leave the selection.
void JXOutlineView::nativeDidExpand(Object* item, int32_t on) {
    setExpanded(item, on != 0);
    std::unordered_set<const Object*> selected;
    for (int32_t r = 0; r < rowCount(); ++r)
        if (isRowSelected(r))
            if (Ref<JXOutlineNode> n = nodeAt(r)) selected.insert(n->item.get());
    Ref<JXOutlineNode> anchorNode = nodeAt(selectedRow);
    Ref<Object> anchor = anchorNode ? anchorNode->item : nullptr;
    nodes_->removeAll();
    if (outlineSource()) flatten(nullptr, 0);
    refreshRows(visibleCount());
    for (int32_t r = 0; r < visibleCount() && !selected.empty(); ++r) {
        Ref<JXOutlineNode> n = nodeAt(r);
        if (!n || !selected.count(n->item.get())) continue;
        setRowSelected(r, true);
        if (anchor && n->item.get() == anchor.get()) selectedRow = r;
    }
}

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
