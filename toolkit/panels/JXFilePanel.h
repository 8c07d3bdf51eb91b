// JXFilePanel: the toolkit's own modal open and save dialog, drawn by the
// toolkit itself. The model lists a directory through the driver, sorts,
// masks and scrolls its rows, navigates, keeps the recent files and runs the
// file operations behind the Manage buttons; the window side (the list, its
// header and the controls) and the modal loop drive it.
//
// Sections: constants and globals · JXFileRow · JXFilePanel · the panel's views.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/Array.h"
#include "foundation/String.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/core/JXControl.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/text/JXTextField.h"

class JXFileHeader;
class JXFileListView;
class JXFilePanelBack;

// ---- constants and globals -------------------------------------------------------------------
constexpr int32_t FP_ROWS = 10;     // rows shown at once
constexpr int32_t FP_ROWH = 18;     // row height
constexpr int32_t FP_HDRH = 18;     // header height
constexpr int32_t FP_SBW = 14;      // scroll-bar width
constexpr int32_t FP_SIZEW = 74;    // Size column width
constexpr int32_t FP_CHARW = 6;     // assumed character width, to right-align sizes
constexpr int32_t FP_RECMAX = 12;   // recent files kept
constexpr int32_t FP_SORT_NAME = 0;
constexpr int32_t FP_SORT_SIZE = 1;

// Recent files, newest first, full paths, in memory only (null until the first).
extern JX_API Array* gFileRecents;
// The directory in which the last run of any file panel ended (malloc'd), or null.
extern JX_API char* gFileLastDir;

// ---- JXFileRow --------------------------------------------------------------------------------
// One entry of a listing (its name) or of the recent files (a full path).
class JX_API JXFileRow : public Object {
    JX_CLASS(JXFileRow, Object)
public:
    JXFileRow() = default;
    // A row holding its own copy of n (null reads as "").
    static Ref<JXFileRow> make(const char* n, bool d, uint32_t sz);

    Ref<String> description() const override;

    const char* name() const { return name_->cString(); }
    bool isDir = false;
    uint32_t size = 0;

private:
    Ref<String> name_ = String::withCString("");
};

// ---- JXFilePanel --------------------------------------------------------------------------------
class JX_API JXFilePanel : public Object {
    JX_CLASS(JXFilePanel, Object)
public:
    using Action = JXControl::Action;

    JXFilePanel();

    // Listing buffer: the first try, and the most the shown listing may grow
    // to (a longer one is shown in part, and the panel says so).
    static constexpr int32_t kListFirst = 16384;
    static constexpr int32_t kListMax = 16 << 20;
    // The most a listing read to find out whether a name exists may grow to;
    // past it the name counts as existing, so a replacement is still asked.
    static constexpr int32_t kProbeMax = 1 << 30;
    // Room left for one more line: a listing closer to full than this may have
    // been cut, so it is read again into a larger buffer.
    static constexpr int32_t kLineRoom = 1200;

    Ref<String> description() const override;

    // Reads a directory listing text (zero-terminated) into directory and file
    // rows. A line that is not an entry is the rest of a name holding a line
    // break: it and the entry before it are left out. When full (the buffer
    // ran full) a last line without its line break may be cut and is left out.
    static void parseListing(const char* text, bool full, Array* dirs, Array* files);

    // ---- state, for the views and for callers ----
    const char* curDir() const { return curDir_->cString(); }
    const char* selName() const { return selName_->cString(); }
    const char* curMask() const { return curMask_->cString(); }
    const char* defName() const { return defName_->cString(); }
    const char* chosenPath() const { return chosenPath_; }
    bool isDone() const { return done_; }
    int32_t result() const { return result_; }
    bool isSaveMode() const { return saveMode_; }
    // Whether the current folder was listed only in part (too long a listing).
    bool listedInPart() const { return listedInPart_; }
    bool showsHidden() const { return showHidden_; }
    Array* allRows() const { return allRows_.get(); }
    Array* allDirs() const { return allDirs_.get(); }
    Array* allFiles() const { return allFiles_.get(); }
    JXWindow* window() const { return win_.get(); }
    JXFileListView* list() const { return list_.get(); }
    JXFileHeader* header() const { return header_.get(); }
    JXLabel* pathLabel() const { return pathLabel_.get(); }
    JXTextField* maskField() const { return maskField_.get(); }
    JXTextField* selField() const { return selField_.get(); }
    JXCheckbox* hiddenBox() const { return hiddenBox_.get(); }
    JXButton* recentBtn() const { return recentBtn_.get(); }
    // Sets the directory without listing it (the next reload lists it).
    void setCurDir(const char* dir);
    void setSaveMode(bool on, const char* defaultName);

    // ---- operations (slot order) ----
    virtual void addRecent(const char* path);
    virtual void applyMask();
    virtual bool before(const char* a, const char* b) const;
    virtual void buildPanel(JXFilePanelBack* canvas, const char* prompt);
    // Asks whether to replace an existing name; true for "Replace".
    virtual bool confirmReplace(const char* name);
    virtual int32_t count() const;
    // A new malloc'd copy.
    virtual char* dup(const char* s) const;
    virtual void enter(const char* name);
    virtual void formatSize(uint32_t n, char* out) const;
    virtual void freeRows();
    virtual void goUp();
    virtual bool hidden(const char* name) const;
    virtual bool inRecents() const { return recentsMode_; }
    virtual bool isDotDot(const char* name) const;
    // The path of leaf in dir, malloc'd.
    virtual char* join(const char* dir, const char* leaf) const;
    virtual bool less(const JXFileRow* a, const JXFileRow* b) const;
    virtual bool matchMask(const char* mask, const char* name) const;
    virtual Ref<JXButton> mkBtn(JXView* cv, const char* title, const Action& act, int16_t x, int16_t y, int16_t w,
                                int16_t h);
    virtual void onCancel(JXControl* c);
    virtual void onCopy(JXControl* c);
    virtual void onDelete(JXControl* c);
    virtual void onFind(JXControl* c);
    virtual void onMove(JXControl* c);
    // The Open or Save button. In an open panel: the recent file selected;
    // else the name field's text, taken as onSave takes it (a folder is gone
    // into), chosen when a row is selected (its name perhaps edited) or when
    // it names something there; nothing otherwise.
    virtual void onOpen(JXControl* c);
    virtual void onRecent(JXControl* c);
    virtual void onRename(JXControl* c);
    // Saves under the name field's text: a name in the current folder, or a
    // path (absolute, or from the current folder, its "." and ".." steps
    // taken) whose folder exists; a name or path of a folder goes to that
    // folder. What exists is asked of the file system; a name it cannot take
    // is refused, and a text that fills the field is shown before saving.
    virtual void onSave();
    // Return in the name field: what the Open or Save button does (onOpen).
    virtual void onSubmit(JXTextField* f);
    virtual void onToggleHidden(JXControl* c);
    virtual void rebuild();
    virtual void reload();
    virtual void repaintNow();
    virtual JXFileRow* rowAt(int32_t i) const;
    virtual void rowClicked(int32_t i);
    // Runs the open panel modally: the chosen path (malloc'd, the caller frees
    // it) or null.
    virtual char* run(const char* prompt, const char* startDir);
    virtual char* runSave(const char* prompt, const char* startDir, const char* defaultName);
    virtual void scrollBy(int32_t d);
    virtual int32_t scrollTop() const { return top_; }
    virtual void select(int32_t i);
    virtual int32_t selectedRow() const { return selected_; }
    virtual void setTopFromY(int32_t y, int32_t trkH);
    virtual void showRecents();
    virtual int32_t slen(const char* s) const;
    virtual bool sortAscending() const { return sortAsc_; }
    virtual void sortBy(int32_t key);
    virtual int32_t sortColumn() const { return sortKey_; }
    virtual Ref<Array> sortedCopy(const Array* src) const;
    virtual bool streq(const char* a, const char* b) const;
    virtual void syncMask();
    // The name the buttons act on: the selection field's text, or the selected
    // name while the field still shows it (even cut short); null when the
    // field's text may itself have been cut.
    virtual const char* target() const;
    virtual int32_t utoa(uint32_t n, char* out) const;
    // One wheel step (the event's a): towards the user (negative) moves the
    // list three rows towards its end, away three rows back.
    virtual void wheel(JXEvent* e);

    // Handles one event of the modal loop; events of other windows are ignored.
    void handleEvent(JXEvent* e);
    // A press on row i that is press `clicks` of a multi-click (0: not
    // known, taken as 1): a row click, except that the later presses of a
    // multi-click whose first press entered a folder or went up do nothing,
    // so a double click on a folder enters it once.
    void rowPressed(int32_t i, int32_t clicks);

protected:
    void dealloc() override;

private:
    // Lists dir into dirs and files, in a buffer of at most maxCap bytes;
    // false when the driver could not list it. *whole tells whether the
    // listing fitted.
    bool readListing(const char* dir, Array* dirs, Array* files, int32_t maxCap = kListMax,
                     bool* whole = nullptr) const;
    // What the file system holds under leaf in dir (never the shown list,
    // which may be filtered or cut): 0 nothing, 1 a file, 2 a folder, 3 not
    // known (the folder lists past kProbeMax), 4 a name or path longer than
    // the file system takes.
    int32_t entryIn(const char* dir, const char* leaf) const;
    // Whether dir holds an entry named leaf, or may hold one.
    bool existsIn(const char* dir, const char* leaf) const;
    // Sets the selection field's text, remembering the whole text it stands for.
    void setFieldText(const char* s);
    // The path the user typed, made whole from the current folder (see
    // onSave); *namesFolder as there, when asked.
    std::string typedPath(const char* typed, bool* namesFolder = nullptr) const;
    // Says that a name is too long for the file system.
    void tellTooLong(const char* name);
    // Rename, Move and Copy: checks the target (a folder is refused), confirms
    // a replacement, runs op; a failure is shown with `failed` and the reason.
    void transfer(int32_t (JXViewDriver::*op)(const char* src, const char* dst), bool allowSlash,
                  const char* failed);
    // Asks a question: the lines what, name and question (null: left out),
    // the buttons yes and "Cancel"; true for yes.
    bool ask(const char* what, const char* name, const char* question, const char* yes);
    // Tells the user what failed: an alert with the lines given (null lines left out).
    void tell(const char* what, const char* name, const char* why);
    // Whether the name field holds the window's focus (before an alert).
    bool nameFieldHasFocus() const;
    // After an alert asked about the name field's text (from the field, or by
    // the Open or Save button): the field has the focus back, its text selected.
    void afterAlert(bool fromField);
    void markList();
    // Gives the name field the focus with its whole text selected.
    void selectNameField();
    // Escape: the panel is cancelled.
    void cancelByKey();

    Ref<String> curDir_ = String::withCString("/");
    Ref<Array> allRows_ = make<Array>();
    Ref<Array> rows_ = make<Array>();
    int32_t selected_ = -1;
    bool listedInPart_ = false;
    int32_t moves_ = 0;              // folders entered or left, by any means
    bool pressMoved_ = false;        // the last press of a row entered a folder or went up
    Ref<String> selName_ = String::withCString("");
    int32_t top_ = 0;
    bool done_ = false;
    bool actingOnName_ = false;  // inside the Open or Save action, however it was started
    int32_t result_ = 0;
    char* chosenPath_ = nullptr;  // handed to the caller of run
    Ref<Array> allDirs_ = make<Array>();
    Ref<Array> allFiles_ = make<Array>();
    Ref<JXFileRow> dotRow_;
    Ref<JXWindow> win_;
    Ref<JXFileListView> list_;
    Ref<JXFileHeader> header_;
    Ref<JXLabel> pathLabel_;
    Ref<JXTextField> maskField_;
    Ref<JXTextField> selField_;
    Ref<JXCheckbox> hiddenBox_;
    Ref<JXButton> recentBtn_;
    Ref<String> curMask_ = String::withCString("*");
    bool showHidden_ = false;
    bool recentsMode_ = false;
    int32_t sortKey_ = FP_SORT_NAME;
    bool sortAsc_ = true;
    bool saveMode_ = false;
    Ref<String> defName_ = String::withCString("");
    // What the program last put in the selection field, whole, and what the
    // field showed of it: while the field still shows that, the whole text counts.
    Ref<String> fieldWhole_ = String::withCString("");
    Ref<String> fieldShown_ = String::withCString("");
};

// ---- the panel's views ------------------------------------------------------------------------
// The panel window's content view: a light grey canvas behind every control.
class JX_API JXFilePanelBack : public JXView {
    JX_CLASS(JXFilePanelBack, JXView)
public:
    void drawRect(JXGraphics* g, JXRect dirty) override;
};

// The rows of the panel with their scroll bar.
class JX_API JXFileListView : public JXView {
    JX_CLASS(JXFileListView, JXView)
public:
    JXFilePanel* panel() const { return panel_.get(); }
    void setPanel(JXFilePanel* p) { panel_ = p; }

    // Thumb height and top for n rows, the first shown at top, in a list h high.
    static void thumbGeometry(int32_t n, int32_t top, int16_t h, int16_t* ty, int16_t* th);

    void mouseDown(JXEvent* e) override;
    void scrollWheel(JXEvent* e) override;
    void drawRect(JXGraphics* g, JXRect dirty) override;
    int32_t kind() const override;

protected:
    void dealloc() override;

private:
    Weak<JXFilePanel> panel_;
};

// The Name and Size column header; a click sorts by the column.
class JX_API JXFileHeader : public JXView {
    JX_CLASS(JXFileHeader, JXView)
public:
    JXFilePanel* panel() const { return panel_.get(); }
    void setPanel(JXFilePanel* p) { panel_ = p; }

    void mouseDown(JXEvent* e) override;
    void drawRect(JXGraphics* g, JXRect dirty) override;
    int32_t kind() const override;
    // x of the boundary between the Name and Size cells.
    virtual int16_t splitX() const;

protected:
    void dealloc() override;

private:
    Weak<JXFilePanel> panel_;
};
