// Native list and tree views, scroll containers and rich text views of the
// Windows driver: their records, state and exported routines. The driver's
// own operations for them are declared with JXWin32Driver.
//
// Sections: lists, trees and the drop indicator · scroll containers · rich
// text views.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Object.h"
#include "toolkit/text/JXTextView.h"

class Array;

// The toolkit's views repainted now, after a native control reported a change.
void w32DisplayNow();

// ---- lists, trees and the drop indicator (JXWin32Lists.cpp) ---------------------------------
extern JX_API int32_t gW32SelPush;
extern JX_API HWND gW32LineWin[64];
extern JX_API int32_t gW32LineOn[64];
extern JX_API int32_t gW32LineV[64 * 8];
extern JX_API int32_t gW32LineClass;

extern "C" {
JX_API void w32TvitemInit(TVITEMW* it);
// The drop indicator's end point while it is shown: 1, else 0 and nothing written.
JX_API int32_t w32TestLine(int32_t handle, int32_t* x1, int32_t* y1);
JX_API void w32RowDrag(HWND src, bool isTree, const char* text, bool right, int32_t sx, int32_t sy);
// A WM_NOTIFY of a list or tree view, handled: true and *result set.
JX_API bool w32ListNotify(HWND top, LPARAM lParam, LRESULT* result);
JX_API void w32LineDropWindow(int32_t handle);
LRESULT CALLBACK JXLine32Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
}

// ---- scroll containers (JXWin32Scroll.cpp) ------------------------------------------------------
constexpr int32_t W32_MAX_SCROLLERS = 64;
extern JX_API HWND gW32Scrollers[W32_MAX_SCROLLERS];
extern JX_API int32_t gW32ScrollerWin[W32_MAX_SCROLLERS];
extern JX_API int32_t gW32ScrollerN;

extern "C" {
JX_API void w32ScrollerAdd(HWND hwnd, int32_t winHandle);
JX_API void w32ScrollerDropWindow(int32_t winHandle);
JX_API void w32ScrollersInvalidate(int32_t winHandle);
JX_API void w32ScrollRange(HWND hwnd, int32_t contentH, int32_t winH);
JX_API void w32ScrollFrame(HWND hwnd, HDC hdc, int32_t off);
JX_API void w32ScrollReframe(HWND hwnd);
JX_API void w32ScrollPlaceChildren(HWND hwnd);
JX_API void w32ScrollPaint(HWND hwnd, HDC hdc);
LRESULT CALLBACK JXScroll32Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
}

// ---- rich text views (JXWin32RichText.cpp) ----------------------------------------------------------
// One rich edit control of a text view node, and the view it shows.
class JX_API W32TextView : public Object {
    JX_CLASS(W32TextView, Object)
public:
    W32TextView() = default;
    Ref<String> description() const override;

    // The record of a control, or of a (window, node); null when none.
    static W32TextView* of(HWND hwnd);
    static W32TextView* at(int32_t handle, int32_t node);
    static Ref<W32TextView> make(int32_t handle, int32_t node, HWND parent, int32_t x, int32_t y, int32_t w,
                                 int32_t h, JXTextView* tv);
    // UTF-8 bytes and UTF-16 units (CR paragraph ends inside the control).
    static char* utf8Of(wchar_t* w, int32_t n, int32_t* nb);
    static wchar_t* wideOf(const char* t, int32_t nb, int32_t* n);
    static int32_t u16At(const char* t, int32_t nb, int32_t bytes);
    static int32_t u8At(const wchar_t* w, int32_t n, int32_t i);

    virtual int32_t alignmentAt(int32_t a);
    virtual void applyRuns(const char* t, int32_t nb, int32_t base, const int32_t* runs, int32_t nruns);
    virtual void changed();
    virtual int32_t defaultHeight() const;
    // Uniform over [a, b): size, colour, face and the three effects.
    virtual bool formatOf(int32_t a, int32_t b, int32_t* flags, int32_t* colour, int32_t* size);
    virtual void replace(int32_t start, int32_t len, const char* text, int32_t nb, const int32_t* runs, int32_t nruns,
                         bool attrsOnly);
    virtual void select(int32_t a, int32_t b);
    virtual void selected();
    virtual void selection(int32_t* a, int32_t* b);
    virtual void selectionBytes(int32_t* start, int32_t* len);
    virtual void setAlignment(int32_t al);
    virtual void setAll(const char* text, int32_t nb, const int32_t* runs, int32_t nruns);
    // The whole text and its runs streamed in at once; false (the text left
    // as it may be) where it has no exact form for that.
    bool streamAll(const wchar_t* w, int32_t n, const char* t, int32_t nb, const int32_t* runs, int32_t nruns);
    virtual void setFormat(int32_t flags, int32_t colour, int32_t size);
    virtual void setLook(int32_t background, int32_t ink, int32_t size, bool mono);
    virtual void setSelectionBytes(int32_t start, int32_t len);
    virtual void setTyping(int32_t flags, int32_t colour, int32_t size);
    virtual void undoKey(bool redo);
    // Text and runs read back; answers the number of runs, stored or not.
    virtual int32_t walk(char* buf, int32_t cap, int32_t* runs, int32_t maxRuns, int32_t* nbytes);
    virtual wchar_t* wide(int32_t* n);
    static void zero(void* p, size_t n);
    // Bytes [start, start + len) and their runs (counted from start); -1
    // when they are not whole characters of the text.
    int32_t readRange(int32_t start, int32_t len, char* buf, int32_t cap, int32_t* runs, int32_t maxRuns);
    // The user changed the text: what the record knew of its offsets is gone.
    void forgetOffsets() {
        knownBytes = -1;
        nearText.clear();
        written.valid = false;
    }
    // A key is about to reach the control: its change, when it makes one,
    // is measured against the text around the selection now (armKey) and
    // handed to the view as one replacement (takeChange) instead of the
    // whole text read again. Any change of the program's disarms.
    void armKey();
    static void disarmKeys();
    bool takeChange(int32_t* start, int32_t* removed, int32_t* inserted, int32_t* total);

    HWND hwnd = nullptr;
    Ref<JXTextView> tv;
    int32_t handle = 0;
    int32_t node = 0;
    int32_t quiet = 0;
    bool userMoved = false;
    int32_t defHeight = 0;
    wchar_t defFace[32] = {};
    int32_t lookBackground = 0;
    int32_t lookInk = 0;
    int32_t lookSize = 0;
    bool lookMono = false;

protected:
    void dealloc() override;
    void resolveDefault();
    // A fresh control, empty and set up as this one, made in its place.
    HWND renew();
    // The whole text and its runs put in the control, replacing its own.
    void fill(const char* text, int32_t nb, const int32_t* runs, int32_t nruns);

private:
    // Offsets: the text's length in bytes and units as last known (-1 bytes:
    // unknown, read whole on the next need) and a place whose byte offset is
    // known (the last one converted), so an offset near it, the start or the
    // end is converted by reading the units in between, not the whole text.
    int32_t knownBytes = -1, knownUnits = 0, ancUnit = 0, ancByte = 0;
    // The program set a typing format at the caret since it last placed it.
    bool typingSet = false;
    // The units last read around an offset converted (empty: none), the
    // first at byte nearByte; cleared when the text changes (a line appended
    // right after them joins them).
    std::wstring nearText;
    int32_t nearUnit = 0, nearByte = 0, nearBytes = 0;
    void keepNear(const wchar_t* w, int32_t n, int32_t unit, int32_t byte, bool byteAtEnd);
    void keepAfterInsertion(int32_t p, int32_t q, const wchar_t* piece, int32_t wn);
    // The armed key: the selection and length (units and bytes) before it,
    // the units [keyFrom, keyFrom + keyWin.size()) around the selection and
    // the byte offset of the first; the change it made, in bytes, until taken.
    bool keyArmed = false, changeKnown = false;
    int32_t keyA = 0, keyB = 0, keyUnits = 0, keyBytes = 0, keyFrom = 0, keyFromByte = 0;
    std::wstring keyWin;
    int32_t chStart = 0, chRemoved = 0, chInserted = 0, chTotal = 0;
    bool measureKeyChange();
    int32_t unitCount();
    wchar_t* stretch(int32_t a, int32_t b, int32_t* n);
    void knowOffsets();
    // The unit where the character holding byte `at` starts; *landed gets its byte offset.
    int32_t unitOfByte(int32_t at, int32_t* landed);
    // The byte offset of unit u (inside a surrogate pair: of the pair).
    int32_t byteOfUnit(int32_t u);
    // The runs of units [0, n) of w, which start at unit base of the control.
    int32_t runsOf(const wchar_t* w, int32_t n, int32_t base, int32_t* runs, int32_t maxRuns);
    // What the last edit left in the control, as the control reported it
    // while the edit was there (the format each inserted run took at the
    // caret, a restyled selection's format and text), so the edit's read-back
    // need not find it again by its offsets; valid until anything else
    // touches the control. Runs packed as readRange gives them.
    struct Written {
        bool valid = false;
        int32_t byte = 0, bytes = 0;
        std::wstring text;
        std::vector<int32_t> runs;
        void add(int32_t start, int32_t len, int32_t flags, int32_t colour, int32_t size);
    } written;
    bool insertRuns(const wchar_t* piece, const char* t, int32_t nb, const int32_t* runs, int32_t nruns,
                    int32_t atByte);
    void noteRestyle(int32_t p, int32_t q, int32_t bp);
    // The current selection's format (at a caret: what text put there takes); false where mixed.
    bool selectionFormat(int32_t* flags, int32_t* colour, int32_t* size);
    int32_t paraAlignment(bool* uniform);
};

extern JX_API Array* gW32TextViews;
extern JX_API HMODULE gW32RichLib;

// Drops the records of a window's text views (its window is going).
JX_API void w32TextViewDropWindow(int32_t handle);
// The node's control `old` was replaced by `now`.
JX_API void w32TextViewRenewed(int32_t handle, int32_t node, HWND old, HWND now);
// A command or notification from a rich edit, handled: true.
JX_API bool w32TextViewCommand(HWND control, int32_t code);
JX_API bool w32TextViewNotify(LPARAM lParam);
// Before dispatch: a caret move of the user marked, undo keys taken to the
// view (true: the message is consumed).
JX_API bool w32TextViewPump(const MSG* msg);
