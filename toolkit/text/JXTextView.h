// JXTextView: the multi-line rich text view. It keeps its text as an
// AttributedString, a selection in UTF-8 byte offsets, a typing style for new
// text, an undo history of snapshots (differences once a newer step exists),
// a look and a weak delegate.
// With a driver that has native text views it mirrors one through packed
// runs (five i32 per run: start, length, flags, colour, size); otherwise it
// draws itself and handles keys, mouse and wheel.
//
// Sections: undo snapshots · delegate · creation · text and selection ·
// editing · styling · look · undo · native mirror · self-drawn display and
// input · state.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/UndoManager.h"
#include "toolkit/core/JXView.h"
#include "toolkit/text/AttributedString.h"
#include "toolkit/text/JXTextStyle.h"

enum : int32_t {
    JX_TV_BOLD = 1,
    JX_TV_ITALIC = 2,
    JX_TV_UNDERLINE = 4,
    JX_TV_MONO = 8,
    JX_TV_PAD = 4,
    JX_TV_SIZE = 13,
};

class JXTextView;

// ---- undo snapshots -----------------------------------------------------------------------
// The text and styles an undo step restores. It is kept whole while it is the
// newest step; once the next step starts it keeps only what differs from the
// text at that moment, which is the text it is restored onto (steps undo and
// redo in order), so a long history holds differences, not copies.
class JX_API JXTextSnapshot : public Object {
    JX_CLASS(JXTextSnapshot, Object)
public:
    static Ref<JXTextSnapshot> of(const AttributedString* as);
    // A snapshot that copies nothing: while it is the newest step, the view
    // tells it each change of `as` before making it (noteReplace), and it
    // keeps only the bytes and styles those changes replace.
    static Ref<JXTextSnapshot> tracking(const AttributedString* as);
    // Bytes [at, at + removed) of current are about to become `inserted`
    // bytes; nothing unless this snapshot tracks current.
    void noteReplace(const AttributedString* current, int32_t at, int32_t removed, int32_t inserted);
    // current is about to be replaced by next, a text of its own (a native
    // view read back whole): the change is noted as the stretch where the two
    // differ, and this snapshot tracks next from here; nothing unless it
    // tracks current.
    void noteSwap(const AttributedString* current, const AttributedString* next);
    // The restore as one change of current: bytes [at, at + len) become
    // piece; false when current is not the text this snapshot applies to.
    bool changeFor(const AttributedString* current, int32_t* at, int32_t* len, Ref<AttributedString>* piece) const;
    // Keeps only the bytes and styles that differ from base.
    void shrinkAgainst(const AttributedString* base);
    // The text to restore when the view holds `current`; null when current is
    // not the text the difference was taken against.
    Ref<AttributedString> resolve(const AttributedString* current) const;
    bool isWhole() const { return whole_; }
    // Bytes of text this snapshot holds itself.
    int32_t heldBytes() const;
    // Bytes read, in this process so far, to check that a text is a step's
    // own (a step reads only where its difference applies, not the whole text).
    static uint64_t _bytesChecked();

private:
    void keepCheckOf(const AttributedString* base, int32_t prefix, int32_t suffix);
    Ref<AttributedString> whole_;
    Ref<AttributedString> middle_;
    int32_t prefix_ = 0, suffix_ = 0, baseLen_ = 0;
    int32_t checkFrom_ = 0, checkTo_ = 0;  // the base's bytes the check reads
    uint64_t baseHash_ = 0;
    // While tracking: the text followed (never dereferenced after the step
    // ends), and whether any change was noted yet.
    const AttributedString* tracked_ = nullptr;
    bool changed_ = false;
};

// ---- delegate -----------------------------------------------------------------------------
// Both operations are optional: the defaults do nothing.
class JX_API JXTextViewDelegate : public Object {
    JX_CLASS(JXTextViewDelegate, Object)
public:
    virtual void textDidChange(JXTextView* view);
    virtual void selectionDidChange(JXTextView* view);
};

class JX_API JXTextView : public JXView {
    JX_CLASS(JXTextView, JXView)
public:
    // ---- creation ----
    JXTextView();

    Ref<String> description() const override;
    // Every text view takes the keyboard focus (Tab reaches it); a native one
    // takes its widget's focus with it. Inside, a plain Tab is text: Shift+Tab
    // and Ctrl+Tab move the focus on.
    bool acceptsFirstResponder() override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void keyDown(JXEvent* e) override;
    void mouseDown(JXEvent* e) override;
    void mouseDragged(JXEvent* e) override;
    void scrollWheel(JXEvent* e) override;
    void attachTo(JXViewTree* t, JXRect frame) override;
    void drawRect(JXGraphics* g, JXRect dirty) override;
    int32_t kind() const override;
    // Back to the view's own model: the handle and node name no native view any more.
    void nativeDetach() override;

    // ---- operations, in slot order ----
    virtual Ref<AttributedString> attributedText() const;
    virtual Ref<Map> attrsOf(const JXTextStyle* st) const;
    virtual bool canRedo();
    virtual bool canUndo();
    virtual Ref<Array> drawnLines();
    virtual void fireChange();
    virtual void fireSelection();
    virtual void focus();
    virtual bool hasFlag(const JXTextStyle* st, int32_t flag) const;
    virtual int32_t indexAt(int32_t px, int32_t py);
    virtual void insertText(const String* text);
    virtual bool isNative() const;
    virtual int32_t length() const;
    virtual int32_t lineHeightOf(const Range* ln);
    // Line indices are 32-bit: a long text has more than 65,535 lines.
    virtual int32_t lineOf(const Array* lines, int32_t i);
    virtual void lookChanged();
    virtual void moveTo(int32_t i, bool extend);
    virtual void nativeAttach(int32_t handle, int32_t node);
    virtual void nativeDidChange();
    virtual void nativeDidSelect();
    virtual int32_t nativeUndo(int32_t what);
    virtual bool nativeUndoes();
    virtual int32_t nextChar(int32_t i) const;
    // A C-heap array of runs × 5 integers (room for one more); the caller frees it.
    virtual int32_t* packRuns(const AttributedString* as, int32_t* n) const;
    virtual int32_t paragraphEnd(int32_t i) const;
    virtual int32_t paragraphStart(int32_t i) const;
    virtual int32_t prevChar(int32_t i) const;
    virtual void pull();
    virtual void pushAll();
    virtual void pushLook();
    virtual void pushReplace(int32_t s, int32_t l, const AttributedString* piece, int32_t attrsOnly);
    virtual void pushSelection();
    virtual void pushTyping();
    virtual void redo();
    virtual void removeRange(int32_t s, int32_t e);
    virtual void restoreSnapshot(Object* arg);
    virtual void restyle(const char* name, Object* value, int32_t s, int32_t l);
    virtual void scrollToCaret();
    virtual Ref<Range> selectedRange();
    virtual Ref<JXTextStyle> selectionStyle();
    virtual void setAlignment(int32_t align);
    virtual void setAttributedText(const AttributedString* as);
    virtual void setBackgroundColor(int32_t rgb);
    virtual void setCaretColor(int32_t rgb);
    virtual void setColor(int32_t rgb);
    virtual void setDefaultFontSize(int32_t size);
    virtual void setFlag(JXTextStyle* st, int32_t flag, bool v);
    virtual void setFontSize(int32_t size);
    virtual void setInk(int32_t rgb);
    virtual void setMonospace(bool on);
    virtual void setSelectedRange(const Range* r);
    virtual void setSelectionColor(int32_t rgb);
    virtual void setText(const String* text);
    virtual int32_t size0() const;
    virtual void snapshot();
    virtual Ref<JXTextStyle> styleBefore(int32_t i);
    virtual Ref<String> text() const;
    virtual void toggle(const char* name, int32_t flag);
    virtual void toggleBold();
    virtual void toggleItalic();
    virtual void toggleUnderline();
    virtual void typeText(const String* text);
    virtual void undo();
    virtual int32_t xIn(const Range* ln, int32_t i, int32_t measure);

    // ---- class operations ----
    static int32_t packColour(int32_t rgb);
    static int32_t part(int32_t rgb, int32_t dflt, int32_t shift);
    static int32_t flagsOf(const JXTextStyle* st);
    static int32_t colourOf(const JXTextStyle* st);
    static Ref<JXTextStyle> styleOfRun(int32_t flags, int32_t colour, int32_t size);

    // ---- state ----
    Ref<AttributedString> model;
    int32_t selStart = 0;
    int32_t selLen = 0;
    int32_t nativeWin = -1;
    int32_t nativeNode = -1;
    Ref<UndoManager> undoer;
    Ref<JXTextStyle> typing;
    bool typingRun = false;
    int32_t caret = 0;
    int32_t anchor = 0;
    int32_t scrollY = 0;
    int32_t background = -1;
    int32_t ink = -1;
    int32_t caretColor = -1;
    int32_t selectionColor = -1;
    int32_t baseSize = 0;
    bool baseMono = false;
    Weak<JXTextViewDelegate> delegate;
    // The newest undo snapshot, turned into a difference when the next is taken.
    Weak<JXTextSnapshot> lastSnapshot;
    // A driver calls this when the user starts a paste, a cut or a drop in
    // the native view: the change it reports next is an undo step of its own,
    // apart from any typing before or after it.
    void nativeEditOfItsOwn();
    // And this once that edit is over: when it made no change, the next
    // change is the user's typing again.
    void nativeEditOver();

protected:
    void dealloc() override;

private:
    bool styleHolds(const String* key, const Object* value, int32_t a, int32_t e) const;
    void changedCounts(const AttributedString* before, const AttributedString* after, int32_t* in,
                       int32_t* out) const;
    void verticalMove(bool up, bool shift);
    void replaceModel(int32_t s, int32_t l, const AttributedString* piece);
    void replaceNative(int32_t s, int32_t l, const AttributedString* piece, int32_t caretAt);
    // A program's edit of the native view: pushes it, then brings the model
    // along (pullEdit where the driver can read a range, else pull whole).
    void editNative(int32_t s, int32_t l, const AttributedString* piece, bool attrsOnly);
    // Bytes [s, s + removed) of the model were just replaced in the native
    // view by `piece`: reads back only the paragraphs the edit touched and
    // splices them into the model; false, leaving the model alone, when the
    // driver cannot read a range or its text there is not the one pushed.
    bool pullEdit(int32_t s, int32_t removed, const AttributedString* piece);
    // The same for an edit inside one paragraph that leaves its alignment
    // alone: only the piece is read back. False when that cannot be told.
    bool pullEditInLine(int32_t s, int32_t removed, const AttributedString* piece);
    // The native view's bytes [start, start + len) and their runs; null when
    // the driver cannot give exactly those.
    Ref<AttributedString> readNative(int32_t start, int32_t len);
    // Whether pull() notes its change into the open undo step (its caller
    // decides which step that is when it is false).
    bool pullNotes_ = true;
    // Splices the native view's last change into the model; false, leaving
    // the model alone, when the driver cannot say what changed or its answer
    // does not fit the model (the caller pulls the text whole then).
    // beforeApply hears how many characters the change puts in and takes
    // out, just before the model changes.
    bool pullChange(const std::function<void(int32_t, int32_t)>& beforeApply = nullptr);
    // The self-drawn view's wrapped lines and the top of each (one more: the
    // total height), kept while the model, its count of changes, the width
    // and the size stay: any change of the model's text or styles made behind
    // the view's back lays the lines out afresh; an edit through the view
    // (replaceModel, restyle) re-wraps only its paragraphs.
    Ref<Array> laid_;
    bool ownStepNext_ = false;  // the next native change is a paste, a cut or a drop
    std::vector<int32_t> tops_;
    Ref<AttributedString> laidModel_;
    uint64_t laidChanges_ = 0;
    int32_t laidWidth_ = -1, laidSize_ = -1;
    // Lines from tailLine_ on (starting at or after byte tailAt_) are the
    // old ones of an edit that moved every break after it, not yet checked;
    // tailAt_ is -1 when every line is checked.
    int32_t tailAt_ = -1;
    uint32_t tailLine_ = 0;
    // A long text is laid out where it is shown, edited or asked for: the
    // paragraphs not yet wrapped stand in the kept lines as gaps (a Range of
    // length kGapLength from a paragraph's first line start to the next
    // line's start), each with an estimated height in tops_.
    static constexpr int32_t kGapLength = -1;
    int32_t wrapWidth() const;
    // Whether the kept lines are those of the model as it stands.
    bool laidHolds() const;
    Ref<Array> laidLines();
    // The lines, checked at least through the line of byte pos (which is
    // wrapped) and down to y; every line between y0 and y is wrapped too.
    Ref<Array> laidThrough(int32_t pos, int32_t y, int32_t y0 = INT32_MAX);
    void rewrap(uint32_t k0, int32_t from, int32_t editEnd, int32_t delta, int32_t pos, int32_t y);
    // An edit of bytes [s, s + removed) is about to change the model.
    void settleLayout(int32_t s, int32_t removed);
    bool isGap(uint32_t k) const;
    int32_t gapEnd(uint32_t k) const;
    int32_t paragraphLineStart(int32_t p) const;
    int32_t paragraphLineBefore(int32_t x, int32_t from) const;
    int32_t paragraphLineAfter(int32_t x, int32_t to) const;
    void fillGap(uint32_t g, int32_t p0, int32_t p1);
    // Wraps the paragraph of byte x when it lies in a gap; false when it did not.
    bool fillParagraphAt(int32_t x);
    // held: whether the kept lines held just before the edit.
    void relayout(int32_t s, int32_t removed, int32_t inserted, bool held);
};
