// JXTableView and its parts. Sections: text metrics · columns and cells ·
// rows and header · wiring · building and reloading · geometry.
#include "toolkit/views/JXTableView.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "foundation/IndexSet.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/views/JXOutlineView.h"

JX_DEFINE_CLASS(JXTableColumn, Object)
JX_DEFINE_CLASS(JXTableCell, JXView)
JX_DEFINE_CLASS(JXTableRow, JXView)
JX_DEFINE_CLASS(JXTableHeader, JXView)
JX_DEFINE_CLASS(JXTableView, JXView)

namespace {

constexpr int16_t kTextInset = 4;

// Text in a strip of height h: at least size 13, centred vertically.
int32_t textSize(int32_t h) { return std::max(h - 6, 13); }
int16_t textTop(int32_t h) { return int16_t((h - textSize(h)) / 2); }

}  // namespace

// ---- columns and cells ------------------------------------------------------------------------
Ref<String> JXTableColumn::description() const {
    const uint16_t f[] = {uint16_t(width)};
    return String::_classDescribe("JXTableColumn", f, 1, 1);
}

void JXTableCell::drawRect(JXGraphics* g, JXRect) {
    if (!text) return;
    const int32_t h = bounds().h;
    g->drawText(text, kTextInset, textTop(h), JX_PEN_BLACK, textSize(h));
}

// ---- rows and header --------------------------------------------------------------------------------
Ref<String> JXTableRow::description() const {
    const uint16_t f[] = {uint16_t(row)};
    return String::_classDescribe("JXTableRow", f, 1, 1);
}

void JXTableRow::dealloc() {
    table = nullptr;
    JXView::dealloc();
}

bool JXTableRow::isSelected() const { return owner() && owner()->selectedOf(index()); }

void JXTableRow::drawRect(JXGraphics* g, JXRect) {
    if (Ref<JXTableView> t = table.strong()) ++t->drawCount;
    if (isSelected()) g->fillRect(bounds(), JX_PEN_SELECT);
}

void JXTableHeader::dealloc() {
    table = nullptr;
    JXView::dealloc();
}

void JXTableHeader::drawRect(JXGraphics* g, JXRect) {
    Ref<JXTableView> t = table.strong();
    if (!t) return;
    const JXRect b = bounds();
    g->fillRect(b, JX_PEN_GREY);
    int16_t x = kTextInset;
    for (int32_t k = 0; k < t->numberOfColumns(); ++k) {
        g->drawText(t->columnTitle(k), x, textTop(b.h), JX_PEN_BLACK, textSize(b.h));
        x = int16_t(x + t->columnWidth(k));
    }
    g->drawLine(0, int16_t(b.h - 1), b.w, int16_t(b.h - 1), JX_PEN_BLACK);
}

// ---- JXTableView: wiring ----------------------------------------------------------------------------
Ref<String> JXTableView::description() const {
    const uint16_t f[] = {uint16_t(nativeReload), uint16_t(nativeSelDirty), uint16_t(headerH_),
                          uint16_t(rowHeight_),   uint16_t(selectedRow),    uint16_t(allowsMultiple),
                          uint16_t(dragsRows),    uint16_t(nrows_),         uint16_t(drawCount),
                          uint16_t(builtRows_)};
    // headerH, rowHeight, selectedRow and nrows print signed.
    return String::_classDescribe("JXTableView", f, 10, 0x9C);
}

void JXTableView::dealloc() {
    dataSource_ = nullptr;
    delegate_ = nullptr;
    columns_ = nullptr;
    rows_ = nullptr;
    header_ = nullptr;
    scroll_ = nullptr;
    JXView::dealloc();
}

void JXTableView::setDataSource(Object* d) { dataSource_ = dynamic_cast<JXTableDataSource*>(d) ? d : nullptr; }
void JXTableView::setDelegate(Object* d) { delegate_ = dynamic_cast<JXTableDelegate*>(d) ? d : nullptr; }

JXTableDataSource* JXTableView::source() const { return dynamic_cast<JXTableDataSource*>(dataSource_.get()); }

bool JXTableView::setOutlet(const char* name, Object* value) {
    if (!name) return false;
    const bool isSource = std::strcmp(name, "dataSource") == 0;
    if (!isSource && std::strcmp(name, "delegate") != 0) return false;
    const bool conforms = value && (isSource ? dynamic_cast<JXTableDataSource*>(value) != nullptr
                                             : dynamic_cast<JXTableDelegate*>(value) != nullptr);
    (isSource ? dataSource_ : delegate_) = conforms ? value : nullptr;
    return !value || conforms;  // a value of the wrong kind clears the outlet
}

bool JXTableView::wireAction(const char*, JXControl*) { return false; }
bool JXTableView::wireMenuAction(const char*, JXMenuItem*) { return false; }

void JXTableView::addColumn(const char* title, int16_t width) {
    Ref<JXTableColumn> c = make<JXTableColumn>();
    c->title = title ? title : "";
    c->width = width;
    columns_->add(c);
}

int32_t JXTableView::numberOfColumns() const { return int32_t(columns_->count()); }

const char* JXTableView::columnTitle(int32_t c) const {
    if (c < 0 || c >= numberOfColumns()) return "";
    return static_cast<JXTableColumn*>(columns_->get(uint32_t(c)).get())->title;
}

int16_t JXTableView::columnWidth(int32_t c) const {
    if (c < 0 || c >= numberOfColumns()) return 80;
    return static_cast<JXTableColumn*>(columns_->get(uint32_t(c)).get())->width;
}

// At least one pixel: rows are found by dividing by the height.
void JXTableView::setRowHeight(int16_t h) { rowHeight_ = std::max<int16_t>(h, 1); }
int16_t JXTableView::rowHeightValue() const {
    return int16_t(nativeShown_ && nativeRowH_ > 0 ? nativeRowH_ : rowHeight_);
}

// ---- building and reloading ---------------------------------------------------------------------------
void JXTableView::attachTo(JXViewTree* t, JXRect frame) {
    JXView::attachTo(t, frame);
    if (!isAttached()) return;
    t->setPeerOf(index(), this);
    t->setClipsOf(index(), true);
    scroll_ = make<JXScrollView>();
    // Drivers leave a table's subtree to the toolkit: its scroll view is never native.
    scroll_->setSelfManaged(true);
    addSubview(scroll_, JXRect{0, 0, frame.w, frame.h});
    scroll_->setAutoresizeMask(JX_FLEX_WIDTH | JX_FLEX_HEIGHT);
    scroll_->setLineHeight(rowHeight_);
    // Its own link, apart from the observer a program may set on the scroll view.
    scroll_->setOwnerObserver(this);
    // A reload asked for before attaching found nothing to lay out, while a
    // native widget reads the source itself: it runs now, or the scroll view
    // would know none of the rows shown.
    if (reloadWhenAttached_ && source()) reloadData();
}

// A negative count from the data source is taken as none.
int32_t JXTableView::countRows() { return askRowCount(source()); }

int32_t JXTableView::rowCount() const { return nrows_; }
int32_t JXTableView::contentHeight() const { return int32_t(std::min<int64_t>(int64_t(rowPx()) * nrows_, INT32_MAX)); }

// Offsets are 32-bit: in a table so long that its rows would pass 2^31 - 1
// pixels, rows are drawn just short enough for the last one to be reached.
int32_t JXTableView::rowPx() const {
    const int32_t h = rowHeightValue();
    const int32_t most = nrows_ > 0 ? INT32_MAX / nrows_ : h;
    return std::max<int32_t>(1, std::min<int32_t>(h, most));
}

// Rows are asked for as they come into sight, long after reloadData counted
// them: the application may have shrunk its data since. The count is asked
// again once per pass, before its first row, and a row at or past it is
// never asked for.
int32_t JXTableView::liveRowCount(JXTableDataSource* ds) {
    if (!passAsked_) {
        askRowCount(ds);
        passAsked_ = true;
    }
    return std::min(answered_, nrows_);
}

int32_t JXTableView::askRowCount(JXTableDataSource* ds) {
    answered_ = ds ? std::max(ds->numberOfRows(this), 0) : 0;
    return answered_;
}

Ref<JXTableRow> JXTableView::newRow() { return make<JXTableRow>(); }
Ref<JXTableCell> JXTableView::newCell(int32_t) { return make<JXTableCell>(); }

JXTableRow* JXTableView::pooledRow(int32_t k) const {
    return k >= 0 && k < builtRows_ ? static_cast<JXTableRow*>(rows_->get(uint32_t(k)).get()) : nullptr;
}

JXTableRow* JXTableView::rowView(int32_t i) const {
    if (i < 0 || i >= nrows_ || poolSize_ < 1) return nullptr;
    JXTableRow* rv = pooledRow(i % poolSize_);
    return rv && rv->row == i ? rv : nullptr;
}

void JXTableView::ensureHeader() {
    if (header_ || !scroll_ || !owner()) return;  // nothing to build before attaching
    header_ = make<JXTableHeader>();
    header_->table = this;
    addSubview(header_, JXRect{0, 0, frame().w, headerH_});
    if (header_->isAttached()) owner()->setClipsOf(header_->index(), true);
    header_->setAutoresizeMask(JX_FLEX_WIDTH);
    scroll_->setHeaderView(header_, headerH_);
}

void JXTableView::ensureRows(int32_t want) {
    if (!scroll_ || !owner()) return;
    Ref<JXView> doc = scroll_->document();
    if (!doc) return;
    const int32_t n = numberOfColumns();
    for (int32_t r = builtRows_; r < want; ++r) {
        Ref<JXTableRow> rv = newRow();
        rv->table = this;
        rv->row = -1;  // shows nothing until laid out
        doc->addSubview(rv, JXRect{0, 0, doc->frame().w, int16_t(rowPx())});
        if (rv->isAttached()) {
            owner()->setClipsOf(rv->index(), true);
            owner()->setHiddenOf(rv->index(), true);
        }
        for (int32_t k = 0; k < n; ++k) rv->addSubview(newCell(k), JXRect{0, 0, 8, int16_t(rowPx())});
        rows_->add(rv);
        builtRows_ = r + 1;
    }
}

void JXTableView::configureRow(JXTableRow* rv, int32_t r) {
    JXViewTree* t = owner();
    JXTableDataSource* ds = source();
    if (!rv || !t) return;
    const int32_t live = liveRowCount(ds);
    int16_t x = 0;
    for (int32_t k = 0; k < numberOfColumns(); ++k) {
        // A row built before this column was added gains its cell now.
        if (uint32_t(k) >= rv->subviews()->count()) rv->addSubview(newCell(k), JXRect{0, 0, 8, int16_t(rowPx())});
        auto* cell = static_cast<JXTableCell*>(rv->subviews()->get(uint32_t(k)).get());
        if (!cell) continue;
        const int16_t w = columnWidth(k);
        if (cell->isAttached()) t->setFrameOf(cell->index(), JXRect{x, 0, w, int16_t(rowPx())});
        cell->text = ds && r >= 0 && r < live ? ds->valueForCell(this, r, k) : nullptr;
        x = int16_t(x + w);
    }
}

void JXTableView::reloadData() {
    JXViewTree* t = owner();
    reloadWhenAttached_ = !t || !scroll_;
    if (reloadWhenAttached_) return;  // the self-drawn rows exist only once attached
    rowsNeedReload();
    const int32_t n = countRows();
    // The rows laid out now are read against the count just answered.
    answered_ = std::max(n, 0);
    passAsked_ = reloading_ = true;
    refreshRows(n);
    passAsked_ = reloading_ = false;
}

void JXTableView::refreshRows(int32_t n) {
    JXViewTree* t = owner();
    if (!t || !scroll_) return;
    nrows_ = std::max(n, 0);
    ensureHeader();
    selection_->removeAllIndexes();
    selectedRow = -1;
    // Every pooled row is filled afresh from the data source.
    for (int32_t k = 0; k < builtRows_; ++k) pooledRow(k)->row = -1;
    scroll_->setLineHeight(int16_t(rowPx()));
    scroll_->setDocumentHeight(contentHeight());  // lays the rows out through the observer
    layoutRows();
    setNeedsDisplay();
}

void JXTableView::scrollViewDidScroll(JXScrollView* s) {
    if (s != scroll_.get()) return;
    // The self-managed scroll view moves only the toolkit's rows: a native
    // widget is told at the next pass, unless it is what moved.
    if (nativeShown_ && !hearingNative_ && s->scrollOffset() != nativePx_) {
        nativeScrollDirty_ = true;
        setNeedsDisplay();
    }
    layoutRows();
}

void JXTableView::resizeSubviews(int32_t oldW, int32_t oldH, int32_t newW, int32_t newH) {
    JXView::resizeSubviews(oldW, oldH, newW, newH);
    if (scroll_) scroll_->relayout();
    layoutRows();
}

void JXTableView::setShownNatively(bool on) {
    if (on == nativeShown_) return;
    nativeShown_ = on;
    if (!on) {
        nativeRowH_ = 0;
        nativeHeaderH_ = -1;
        if (scroll_) {
            scroll_->setLineHeight(int16_t(rowPx()));
            scroll_->setHeaderView(header_.get(), headerH_);
            scroll_->setDocumentHeight(contentHeight());
        }
        layoutRows();
        return;
    }
    // An offset set before the widget existed is handed to it.
    nativePx_ = 0;
    if (scroll_ && scroll_->scrollOffset() > 0) nativeScrollDirty_ = true;
    // The native widget reads the data source itself: the pool goes.
    Ref<Array> pool = rows_;
    rows_ = make<Array>();
    builtRows_ = 0;
    poolSize_ = 0;
    for (uint32_t k = 0; k < pool->count(); ++k)
        if (auto* rv = static_cast<JXTableRow*>(pool->get(k).get())) rv->removeFromSuperview();
}

void JXTableView::showSelectionOf(JXTableRow* rv) {
    JXViewTree* t = owner();
    if (!rv || !t || !rv->isAttached()) return;
    const bool on = rv->row >= 0 && isRowSelected(rv->row);
    if (t->selectedOf(rv->index()) == on) return;
    t->setSelectedOf(rv->index(), on);
    rv->setNeedsDisplay();
}

// Data row r shows in pool slot r % poolSize_, so a scroll by a few rows
// refills only the rows that came into sight. The pool holds as many rows as
// the viewport can cut into: its height in rows plus one, plus one.
void JXTableView::layoutRows() {
    JXViewTree* t = owner();
    if (!t || !scroll_ || nativeShown_ || layingOut_) return;
    Ref<JXView> doc = scroll_->document();
    if (!doc || !doc->isAttached()) return;
    layingOut_ = true;
    if (!reloading_) passAsked_ = false;  // a reload's pass keeps the reload's count
    const int32_t rh = rowPx();
    const int32_t vp = std::max(scroll_->viewportPx(), 0);
    const int32_t off = scroll_->scrollPx();
    const int32_t shift = scroll_->documentShift();
    const int32_t want = int32_t(std::min<int64_t>(vp / rh + 2, nrows_));
    ensureRows(want);
    if (want != poolSize_)
        for (int32_t k = 0; k < builtRows_; ++k) pooledRow(k)->row = -1;  // the slots change
    poolSize_ = want;
    const int32_t first = std::min(std::max(off, 0) / rh, std::max(nrows_ - want, 0));
    const int16_t w = doc->frame().w;
    for (int32_t k = 0; k < builtRows_; ++k) {
        JXTableRow* rv = pooledRow(k);
        if (!rv->isAttached()) continue;
        // The one row of [first, first + want) that lands in slot k.
        const int32_t r = k < want ? first + (k - first % want + want) % want : -1;
        if (r < 0 || r >= nrows_) {
            rv->row = -1;
            if (!t->hiddenOf(rv->index())) t->setHiddenOf(rv->index(), true);
            if (t->selectedOf(rv->index())) t->setSelectedOf(rv->index(), false);
            continue;
        }
        const JXRect f{0, int16_t(int64_t(r) * rh - shift), w, int16_t(rh)};
        if (t->frameOf(rv->index()) != f) t->setFrameOf(rv->index(), f);
        if (t->hiddenOf(rv->index())) t->setHiddenOf(rv->index(), false);
        if (rv->row != r) {
            rv->row = r;
            configureRow(rv, r);
            rv->setNeedsDisplay();
        }
        showSelectionOf(rv);
    }
    if (!reloading_) passAsked_ = false;
    layingOut_ = false;
}

// ---- geometry ---------------------------------------------------------------------------------------------
// In document pixels: the document node's place, plus what the content was
// moved up by (a tall document) or the native container scrolled.
int32_t JXTableView::rowAtWindowY(int16_t wy) const {
    if (!scroll_ || nrows_ < 1) return -1;
    Ref<JXView> doc = scroll_->document();
    if (!doc) return 0;
    const int64_t y = int64_t(wy) - doc->absoluteFrame().y + scroll_->documentShift() + scroll_->hitScrollOffset();
    const int64_t r = y >= 0 ? y / rowPx() : 0;
    return r >= nrows_ ? nrows_ - 1 : int32_t(r);
}

// ---- selection: flags ---------------------------------------------------------------------------------
bool JXTableView::allowsMultipleSelection() const { return allowsMultiple; }
// The selection stays; a native widget is shown it again in the new mode.
void JXTableView::setAllowsMultipleSelection(bool on) {
    const bool changed = on != allowsMultiple;
    allowsMultiple = on;
    if (changed) selectionNeedsPush();
}
void JXTableView::setDragsRows(bool on) { dragsRows = on; }
int32_t JXTableView::selection() const { return selectedRow; }

bool JXTableView::acceptsFirstResponder() { return true; }

bool JXTableView::becomeFirstResponder() { return focusNative(true); }
bool JXTableView::resignFirstResponder() { return focusNative(false); }

bool JXTableView::isRowSelected(int32_t r) const { return r >= 0 && r < nrows_ && selection_->containsIndex(r); }

int32_t JXTableView::selectedCount() const { return selection_->count(); }

int32_t JXTableView::selectedRows(int32_t* out, int32_t max) const {
    if (out && max > 0) selectedRowList(out, max);
    return selection_->count();
}

int32_t JXTableView::selectedRowList(int32_t* out, int32_t max) const {
    int32_t n = 0;
    for (int32_t k = 0; k < selection_->rangeCount() && n < max; ++k) {
        Ref<Range> rg = selection_->_at(k);
        for (int32_t i = rg->location; i < rg->end() && n < max; ++i) {
            if (out) out[n] = i;
            ++n;
        }
    }
    return n;
}

// The push flag is set even when the row already had that state.
void JXTableView::setRowSelected(int32_t r, bool on) {
    if (r < 0 || r >= nrows_) return;
    selectionNeedsPush();
    if (on) selection_->addIndex(r);
    else selection_->removeIndex(r);
    if (JXTableRow* rv = rowView(r)) {
        showSelectionOf(rv);
        rv->setNeedsDisplay();
    }
}

void JXTableView::deselectAllRows() {
    if (selection_->isEmpty()) return;
    selection_->removeAllIndexes();
    selectionNeedsPush();
    for (int32_t k = 0; k < builtRows_; ++k) showSelectionOf(pooledRow(k));
}

// A native widget shows the selection and the rows only when a display pass
// pushes them, and nothing else may ask for one: a program that changes
// them alone, from a timer or posted work, would leave the old ones shown.
void JXTableView::needsNativePush(bool& flag) {
    flag = true;
    if (nativeShown_ && !applyingNative_) setNeedsDisplay();
}

void JXTableView::selectionNeedsPush() { needsNativePush(nativeSelDirty); }
void JXTableView::rowsNeedReload() { needsNativePush(nativeReload); }

// ---- selection: changes that tell the delegate ---------------------------------------------------------
void JXTableView::selectRow(int32_t r) {
    if (selectedCount() == 1 && r >= 0 && isRowSelected(r)) return;  // already the selection
    deselectAllRows();
    selectedRow = r;
    setRowSelected(r, true);
    fireSelectionChanged(r);
}

void JXTableView::toggleRow(int32_t r) {
    if (r < 0 || r >= nrows_) return;
    const bool was = isRowSelected(r);
    setRowSelected(r, !was);
    selectedRow = was ? -1 : r;
    fireSelectionChanged(r);
}

// The anchor stays where the last plain click put it, so repeated extensions
// all start from the same row.
void JXTableView::extendSelectionTo(int32_t r) {
    if (r < 0 || r >= nrows_) return;
    // An anchor past the rows (a native selection may name one) still spans
    // from there: the rows that exist up to it are selected.
    const int32_t a = selectedRow >= 0 ? selectedRow : r;
    deselectAllRows();
    // One range, however many rows it spans.
    const int32_t first = std::min(a, r), last = std::min(std::max(a, r), nrows_ - 1);
    Ref<Range> span = Range::make(first, last - first + 1);
    selection_->addRange(span.get());
    selectionNeedsPush();
    for (int32_t k = 0; k < builtRows_; ++k) showSelectionOf(pooledRow(k));
    fireSelectionChanged(r);
}

void JXTableView::fireSelectionChanged(int32_t row) {
    if (Ref<Object> d = delegate_.strong())
        if (auto* del = dynamic_cast<JXTableDelegate*>(d.get())) del->tableSelectionDidChange(this, row);
}

// ---- selection: presses and drags ------------------------------------------------------------------------
void JXTableRow::mouseDown(JXEvent* e) {
    Ref<JXTableView> t = table.strong();
    if (!t || !e) return;
    if (t->allowsMultipleSelection() && (e->modifiers & JX_MOD_CTRL)) {
        // The table's own toggle: an outline's toggleRow expands and collapses.
        t->JXTableView::toggleRow(row);
        return;
    }
    if (t->allowsMultipleSelection() && (e->modifiers & JX_MOD_SHIFT)) {
        t->extendSelectionTo(row);
        return;
    }
    t->selectRow(row);
    if (t->rowDragText(row)) t->trackRowDrag(row, e->x, e->y);
    else t->beginDragSelect();
}

void JXTableRow::rightMouseDown(JXEvent* e) {
    Ref<JXTableView> t = table.strong();
    if (t && e && t->rowDragText(row)) {
        t->selectRow(row);
        t->trackRowDrag(row, e->x, e->y);
        return;
    }
    JXResponder::rightMouseDown(e);
}

void JXTableView::beginDragSelect() {
    if (!gDriver) return;
    int32_t x = 0, y = 0;
    while (gDriver->trackDragStep(&x, &y)) {
        const int32_t r = rowAtWindowY(int16_t(y));
        if (r >= 0) {
            if (allowsMultiple) extendSelectionTo(r);
            else selectRow(r);
        }
        if (gApp) gApp->displayIfNeeded();
    }
}

bool JXTableView::reportsDragStart() const { return false; }

const char* JXTableView::rowDragText(int32_t row) { return dragsRows ? nativeCellText(row, 0) : nullptr; }

void JXTableView::trackRowDrag(int32_t row, int32_t x0, int32_t y0) {
    const char* text = rowDragText(row);
    JXViewTree* t = owner();
    if (!text || !t || !gApp || !gDriver || !gDriver->dragTrackingIsModal()) return;
    const int32_t window = t->winHandle;
    int32_t x = x0, y = y0;
    bool dragging = false;
    while (gDriver->trackDragStep(&x, &y)) {
        // More than 3 pixels from the press makes it a drag; less is a click.
        if (!dragging && (x - x0) * (x - x0) + (y - y0) * (y - y0) > 9) {
            dragging = true;
            if (reportsDragStart()) gApp->deliverItemHover(text, window, x0, y0);
        }
        if (dragging) gApp->deliverItemHover(text, window, x, y);
    }
    if (!dragging) return;
    gApp->deliverItemHover(text, window, -1, -1);  // the drag has left
    gApp->deliverItemDrop(text, window, x, y);
}

// ---- native tables --------------------------------------------------------------------------------------------
void JXTableView::setNativeRowMetrics(int32_t rowH, int32_t headerH) {
    if (!scroll_) return;
    const int32_t row = rowH >= 1 ? std::min(rowH, 32767) : nativeRowH_;
    const int32_t head = headerH >= 0 ? std::min(headerH, 32767) : nativeHeaderH_;
    if (row == nativeRowH_ && head == nativeHeaderH_) return;
    const int32_t oldRow = rowPx(), oldOff = scroll_->scrollOffset();
    const bool atEnd = oldOff > 0 && oldOff >= scroll_->maxScroll();
    nativeRowH_ = row;
    nativeHeaderH_ = head;
    scroll_->setLineHeight(int16_t(rowPx()));
    if (nativeShown_ && head >= 0) scroll_->setHeaderView(header_.get(), int16_t(head));
    scroll_->setDocumentHeight(contentHeight());
    // The same rows in sight at the new height: the same top row, or the
    // end, where a log's newest row is.
    const int64_t off = atEnd ? scroll_->maxScroll() : int64_t(oldOff) * rowPx() / std::max(oldRow, 1);
    scroll_->scrollTo(int32_t(std::clamp<int64_t>(off, 0, INT32_MAX)));
    // The widget clamped or kept its own offset while its range changed.
    if (nativeShown_) nativeScrollDirty_ = true;
}

int32_t JXTableView::nativeScrollTarget() const { return scroll_ ? scroll_->scrollOffset() : 0; }

void JXTableView::clearNativeScrollPush() {
    nativeScrollDirty_ = false;
    nativePx_ = nativeScrollTarget();
}

void JXTableView::nativeDidScroll(int32_t px) {
    if (!scroll_) return;
    hearingNative_ = true;
    nativePx_ = std::max(px, 0);
    scroll_->nativeDidScroll(px);
    hearingNative_ = false;
}

// A native widget asks the count once per pass (its frame, or the refill),
// then its cells: those at or past the count answered are empty, unasked.
int32_t JXTableView::nativeRowCount() {
    const int32_t n = countRows();
    answered_ = std::max(n, 0);
    return n;
}

const char* JXTableView::nativeCellText(int32_t row, int32_t col) {
    JXTableDataSource* ds = source();
    if (!ds || row < 0 || row >= answered_) return "";
    return ds->valueForCell(this, row, col);
}

int32_t JXTableView::nativeAllowsMultiple() const { return allowsMultiple ? 1 : 0; }
int32_t JXTableView::nativeDragsRows() const { return dragsRows ? 1 : 0; }
int32_t JXTableView::nativeIsOutline() const { return 0; }
int32_t JXTableView::nativeRowLevel(int32_t) { return 0; }
int32_t JXTableView::nativeRowDisclosure(int32_t) { return 0; }
void JXTableView::nativeToggleRow(int32_t) {}
bool JXTableView::nativeNeedsReload() const { return nativeReload; }
void JXTableView::clearNativeReload() { nativeReload = false; }
bool JXTableView::nativeSelectionNeedsPush() const { return nativeSelDirty; }
void JXTableView::clearNativeSelectionPush() { nativeSelDirty = false; }

namespace {
// While the widget's own selection is stored, the changes ask for no pass:
// the widget shows them already (an override that throws ends it too).
struct NativeApply {
    bool& on;
    explicit NativeApply(bool& flag) : on(flag) { on = true; }
    ~NativeApply() { on = false; }
};
}  // namespace

void JXTableView::applyNativeSelection(const int32_t* list, int32_t n) {
    if (!list) n = 0;
    {
        NativeApply quiet(applyingNative_);
        deselectAllRows();
        for (int32_t i = 0; i < n; ++i) setRowSelected(list[i], true);
    }
    selectedRow = n > 0 ? list[n - 1] : -1;
    nativeSelDirty = false;  // the widget already shows it
    reportNativeSelection();
}

// Exactly a table or an outline, whose applyNativeSelection is the table's
// own, takes the ranges as they are. A subclass may override
// applyNativeSelection, so it hears the rows through it, one by one.
void JXTableView::applyNativeSelectionRanges(const int32_t* ranges, int32_t n) {
    if (!ranges) n = 0;
    if (typeid(*this) != typeid(JXTableView) && typeid(*this) != typeid(JXOutlineView)) {
        std::vector<int32_t> rows;
        for (int32_t i = 0; i < n; ++i)
            for (int64_t r = std::max(ranges[2 * i], 0), end = int64_t(ranges[2 * i]) + ranges[2 * i + 1]; r < end; ++r)
                rows.push_back(int32_t(r));
        applyNativeSelection(rows.data(), int32_t(rows.size()));
        return;
    }
    {
        NativeApply quiet(applyingNative_);
        deselectAllRows();
    }
    selectedRow = -1;
    for (int32_t i = 0; i < n; ++i) {
        const int64_t first = std::max(ranges[2 * i], 0);
        const int64_t end = std::min<int64_t>(int64_t(ranges[2 * i]) + ranges[2 * i + 1], nrows_);
        if (ranges[2 * i + 1] > 0) selectedRow = int32_t(std::min<int64_t>(int64_t(ranges[2 * i]) + ranges[2 * i + 1] - 1, INT32_MAX));
        if (end <= first) continue;
        Ref<Range> span = Range::make(int32_t(first), int32_t(end - first));
        selection_->addRange(span.get());
    }
    for (int32_t k = 0; k < builtRows_; ++k) showSelectionOf(pooledRow(k));
    nativeSelDirty = false;  // the widget already shows it
    reportNativeSelection();
}

void JXTableView::reportNativeSelection() {
    fireSelectionChanged(selectedRow);
    if (jxEventTapWanted()) {
        Ref<IndexSet> rows = selection_->copy();
        Ref<JXEvent> ev = make<JXEvent>();
        ev->kind = JXEventSelected;
        ev->a = index();
        ev->b = selectedRow;
        ev->data = rows;
        gEventTap(ev);
    }
}
