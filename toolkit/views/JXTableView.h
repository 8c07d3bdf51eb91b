// JXTableView: the rows of an application's data source in columns of text
// under a header strip. The table owns no data: row counts and cell texts come
// from its data source, selection changes go to its delegate. It is one node
// of kind Table (drivers may show a native table for it) and, below it, a
// self-drawn subtree: a scroll view filling the table, the header strip, and
// in the scroll view's document a small pool of row views, each with one cell
// per column, recycled for the data rows in sight as the view scrolls. The
// selection lives in the table (a set of data rows); a row view's node flag
// mirrors it for the row the view shows. While a driver shows the table
// natively there are no row views at all.
//
// Sections: protocols · columns, cells, rows and header · JXTableView.
#pragma once

#include <cstdint>

#include "foundation/Array.h"
#include "foundation/IndexSet.h"
#include "toolkit/core/JXView.h"
#include "toolkit/resources/JXDesignable.h"
#include "toolkit/views/JXScrollView.h"

class JXTableView;
class JXMenuItem;

// ---- protocols ----------------------------------------------------------------------------------
// Implemented by applications, on an Object subclass (the table holds it weakly).
// Rows are asked for lazily, as they come into sight, not only in reloadData:
// call reloadData after any change of the number of rows. The table asks the
// count once per reload and once per pass that brings rows into sight (a
// scroll, a resize, a native widget's frame), and never asks for a row at or
// past the count last answered.
class JX_API JXTableDataSource {
public:
    virtual ~JXTableDataSource() = default;
    virtual int32_t numberOfRows(JXTableView* t) = 0;
    // The text of a cell; the table keeps the pointer without copying it until
    // the row is configured again (the table asks for that cell again, or
    // reloadData runs), so it must stay valid that long: return text the data
    // source keeps, not one buffer reused for every call.
    virtual const char* valueForCell(JXTableView* t, int32_t row, int32_t col) = 0;
};

class JX_API JXTableDelegate {
public:
    virtual ~JXTableDelegate() = default;
    // After every selection change, with the row the change concerned.
    virtual void tableSelectionDidChange(JXTableView* t, int32_t row) { (void)t, (void)row; }
};

// ---- columns, cells, rows and header --------------------------------------------------------------
class JX_API JXTableColumn : public Object {
    JX_CLASS(JXTableColumn, Object)
public:
    JXTableColumn() = default;
    Ref<String> description() const override;

    const char* title = "";  // borrowed: the caller keeps it alive as long as the table
    int16_t width = 80;
};

class JX_API JXTableCell : public JXView {
    JX_CLASS(JXTableCell, JXView)
public:
    JXTableCell() = default;
    void drawRect(JXGraphics* g, JXRect dirty) override;
    int32_t kind() const override { return JXKindView; }

    const char* text = nullptr;  // the data source's pointer, until the row is configured again
};

class JX_API JXTableRow : public JXView {
    JX_CLASS(JXTableRow, JXView)
public:
    JXTableRow() = default;
    Ref<String> description() const override;
    // Select, extend (Shift) or toggle (Control) with multiple selection; a
    // plain press then drags the row out or drag-selects.
    void mouseDown(JXEvent* e) override;
    // Selects the row and drags it out when it carries drag text.
    void rightMouseDown(JXEvent* e) override;
    void drawRect(JXGraphics* g, JXRect dirty) override;
    int32_t kind() const override { return JXKindView; }

    // Whether the row's node carries the selected flag.
    virtual bool isSelected() const;

    Weak<JXTableView> table;
    int32_t row = 0;

protected:
    void dealloc() override;
};

class JX_API JXTableHeader : public JXView {
    JX_CLASS(JXTableHeader, JXView)
public:
    JXTableHeader() = default;
    void drawRect(JXGraphics* g, JXRect dirty) override;
    int32_t kind() const override { return JXKindView; }

    Weak<JXTableView> table;

protected:
    void dealloc() override;
};

// ---- JXTableView -----------------------------------------------------------------------------------
class JX_API JXTableView : public JXView, public JXDesignable, public JXScrollObserver {
    JX_CLASS(JXTableView, JXView)
public:
    JXTableView() = default;

    Ref<String> description() const override;
    // Builds the embedded scroll view; nothing is loaded here.
    void attachTo(JXViewTree* t, JXRect frame) override;
    // A table takes the keyboard focus (Tab reaches it); a native one takes
    // its widget's focus with it.
    bool acceptsFirstResponder() override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    int32_t kind() const override { return JXKindTable; }

    // ---- configuration and wiring ----
    virtual void addColumn(const char* title, int16_t width);
    virtual const char* columnTitle(int32_t c) const;  // "" out of range
    virtual int16_t columnWidth(int32_t c) const;      // 80 out of range
    virtual int32_t numberOfColumns() const;
    virtual void setDataSource(Object* d);  // must implement JXTableDataSource; held weakly
    virtual void setDelegate(Object* d);    // must implement JXTableDelegate; held weakly
    bool setOutlet(const char* name, Object* value) override;
    bool wireAction(const char* name, JXControl* control) override;
    virtual bool wireMenuAction(const char* name, JXMenuItem* item);
    virtual void setRowHeight(int16_t h);
    // The height rows are shown at: the one set, or the native widget's own
    // once it has measured its rows.
    virtual int16_t rowHeightValue() const;

    // ---- rows ----
    virtual void configureRow(JXTableRow* rv, int32_t r);
    virtual int32_t contentHeight() const;
    virtual int32_t countRows();
    virtual void ensureHeader();
    virtual void ensureRows(int32_t want);
    virtual Ref<JXTableCell> newCell(int32_t col);
    virtual Ref<JXTableRow> newRow();
    // Rebuilds the self-drawn rows from the data source and marks the native
    // widget for refilling.
    virtual void reloadData();
    virtual int32_t rowAtWindowY(int16_t wy) const;
    virtual int32_t rowCount() const;

    // ---- selection: a set of data rows kept by the table;
    // selectedRow is the anchor Shift-clicks and drag-selection extend from ----
    virtual bool allowsMultipleSelection() const;
    // Modal drag-selection inside a press.
    virtual void beginDragSelect();
    virtual void deselectAllRows();
    virtual void extendSelectionTo(int32_t r);
    virtual void fireSelectionChanged(int32_t row);
    virtual bool isRowSelected(int32_t r) const;
    virtual bool reportsDragStart() const;
    // The text a drag of the row carries; null when rows are not dragged.
    virtual const char* rowDragText(int32_t row);
    virtual int32_t selectedCount() const;
    // Selected rows ascending into out (at most max); answers the number written.
    virtual int32_t selectedRowList(int32_t* out, int32_t max) const;
    // The same, answering the number of all selected rows, which may exceed max.
    virtual int32_t selectedRows(int32_t* out, int32_t max) const;
    virtual void selectRow(int32_t r);
    virtual int32_t selection() const;
    virtual void setAllowsMultipleSelection(bool on);
    virtual void setDragsRows(bool on);
    virtual void setRowSelected(int32_t r, bool on);
    virtual void toggleRow(int32_t r);
    // Modal drag of a row out of the table, reported to the application.
    virtual void trackRowDrag(int32_t row, int32_t x0, int32_t y0);

    // ---- native tables: what drivers read, and the selection they report ----
    virtual void applyNativeSelection(const int32_t* list, int32_t n);
    // The same for n ranges, each two values (first row, row count),
    // ascending: the anchor is the last row of the last range. Rows are kept
    // as ranges, so a select-all costs the same for any number of rows; a
    // subclass hears the rows through its applyNativeSelection.
    void applyNativeSelectionRanges(const int32_t* ranges, int32_t n);
    virtual void clearNativeReload();
    virtual void clearNativeSelectionPush();
    virtual int32_t nativeAllowsMultiple() const;
    virtual const char* nativeCellText(int32_t row, int32_t col);
    virtual int32_t nativeDragsRows() const;
    virtual int32_t nativeIsOutline() const;
    virtual bool nativeNeedsReload() const;
    virtual int32_t nativeRowCount();
    virtual int32_t nativeRowDisclosure(int32_t r);
    virtual int32_t nativeRowLevel(int32_t r);
    virtual bool nativeSelectionNeedsPush() const;
    virtual void nativeToggleRow(int32_t r);

    // The selected rows, as ranges; read only (drivers hand them on).
    const IndexSet* selectedIndexes() const { return selection_.get(); }
    JXScrollView* scrollView() const { return scroll_.get(); }
    JXTableHeader* headerView() const { return header_.get(); }
    // The row view showing data row i, or null when none does (out of sight,
    // or the table is shown natively).
    JXTableRow* rowView(int32_t i) const;
    // Row views built so far (the pool), and pool slot k of them.
    int32_t builtRows() const { return builtRows_; }
    JXTableRow* pooledRow(int32_t k) const;
    // Drivers that show the table as a native widget say so when they realize
    // it: the self-drawn rows are dropped and no more are built.
    void setShownNatively(bool on);
    bool isShownNatively() const { return nativeShown_; }
    // The heights a native widget shows its rows and its header strip at,
    // once it has laid them out (below 1 for a row, below 0 for the header:
    // not known). The row height, the content height and the scroll view's
    // range follow them, and what was in sight stays: the top row, or the
    // end when the view was at its end.
    void setNativeRowMetrics(int32_t rowH, int32_t headerH);
    // An offset given to the scroll view while a native widget shows the
    // table, which the driver hands to the widget and then clears.
    bool nativeScrollNeedsPush() const { return nativeScrollDirty_; }
    int32_t nativeScrollTarget() const;
    void clearNativeScrollPush();
    // The user scrolled the native widget to px: the scroll view records it.
    void nativeDidScroll(int32_t px);
    // Places and fills the pooled rows for the rows now in sight.
    void layoutRows();
    void scrollViewDidScroll(JXScrollView* s) override;
    void resizeSubviews(int32_t oldW, int32_t oldH, int32_t newW, int32_t newH) override;
    int32_t drawCount = 0;  // row paints so far
    int32_t selectedRow = -1;  // selection anchor, -1 for none
    bool nativeReload = false;
    bool nativeSelDirty = false;
    bool allowsMultiple = false;
    bool dragsRows = false;

protected:
    void dealloc() override;
    JXTableDataSource* source() const;
    // Lays out n rows afresh (selection flags cleared, anchor reset) without
    // asking the data source for the count or marking the native widget.
    void refreshRows(int32_t n);
    // The rows changed on the program's side: a native widget lists them
    // again at the next display pass, which this asks for.
    void rowsNeedReload();

private:
    Weak<Object> dataSource_;
    Weak<Object> delegate_;
    Ref<Array> columns_ = make<Array>();
    Ref<Array> rows_ = make<Array>();  // the pool
    Ref<IndexSet> selection_ = make<IndexSet>();
    Ref<JXTableHeader> header_;
    Ref<JXScrollView> scroll_;
    int16_t headerH_ = 20;
    int16_t rowHeight_ = 16;
    int32_t nrows_ = 0;
    int32_t builtRows_ = 0;
    int32_t poolSize_ = 0;  // slots in use: data row r shows in slot r % poolSize_
    bool nativeShown_ = false;
    bool layingOut_ = false;
    int32_t nativeRowH_ = 0;     // measured by the widget; 0 before
    int32_t nativeHeaderH_ = -1;
    bool nativeScrollDirty_ = false;
    bool reloadWhenAttached_ = false;  // reloadData was called before attaching
    bool hearingNative_ = false;  // inside the widget's own scroll report
    bool applyingNative_ = false;  // storing a selection the widget shows already
    int32_t nativePx_ = 0;        // the widget's offset, as last told or reported

    void showSelectionOf(JXTableRow* rv);
    // The selection changed on the program's side: a native widget is shown
    // it at the next display pass, which this asks for.
    void selectionNeedsPush();
    // Sets a native widget's push flag (the reload's or the selection's) and
    // asks for the display pass that pushes it.
    void needsNativePush(bool& flag);
    // The height rows are laid out at: the row height, lowered only when the
    // rows would not fit in 2^31 - 1 pixels.
    int32_t rowPx() const;
    // The source's count for this pass, at most the count of the last
    // reload: asked at the pass's first row, or the reload's own answer.
    int32_t liveRowCount(JXTableDataSource* ds);
    // Asks the data source for its count (0 without one) and remembers it.
    int32_t askRowCount(JXTableDataSource* ds);

    int32_t answered_ = 0;     // the count the data source last answered
    bool passAsked_ = false;   // asked in the pass now laying rows out
    bool reloading_ = false;   // inside reloadData, which asked already
    // Tells the delegate and the event tap of a selection the widget made.
    void reportNativeSelection();
};
