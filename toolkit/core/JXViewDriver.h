// JXViewDriver: the driver contract. Everything that touches the platform goes
// through the one installed driver, `gDriver`. The contract has 147 operations
// in a fixed order; each is declared below with its number. The other way
// round, the native* operations a driver calls on the controls and views it
// mirrors are listed in docs/driver-peers.md.
//
// Sections: shared types and constants · operation numbers · JXViewDriver
// (windows 0-19, optional extras 20-34, native panels 35-46, time 47-50,
// settings 51-53, text metrics and fonts 54-60, files 61-64, node store 65-92,
// drawing hooks 93-97, native scrolling 98-100, OpenGL 101-110, hooks 111-114,
// realizeTree 115, field editing 116-121, menu bar 122-126, alert 127, events
// and loop 128-140, device 141-142, optional native text view changes
// 143-144, optional modal sessions 145-146, optional keyboard focus 147) ·
// gDriver and optional-operation
// calls.
#pragma once

#include <cstdint>

#include "foundation/Object.h"
#include "toolkit/core/JXGeom.h"

class JXApplication;
class JXEvent;
class JXGLView;
class JXGraphics;

// ---- shared types and constants ------------------------------------------------------
// A window's content-draw callback.
using JXContentFn = void (*)(int32_t handle, int32_t x, int32_t y, int32_t w, int32_t h, void* ud);
// The per-node draw callback of a tree paint; its result is not used.
using JXUserDrawFn = int32_t (*)(void* tree, int32_t node, void* ud);
// The turn hook and the posted-work hook.
using JXHookFn = void (*)();

// One menu of the menu bar, in the encoded form the menu bar hands over.
struct JXMenuDef {
    const char* title;
    const char* const* items;
    int32_t nitems;
};

// Node kind of a view: decides whether a driver builds a native control.
enum JXKind : int32_t {
    JXKindBox = 0,
    JXKindView = 1,
    JXKindButton = 2,
    JXKindField = 3,
    JXKindLabel = 4,
    JXKindTable = 5,
    JXKindCheckbox = 6,
    JXKindRadio = 7,
    JXKindScroll = 8,
    JXKindSlider = 9,
    JXKindPopup = 10,
    JXKindStepper = 11,
    JXKindProgress = 12,
    JXKindSegmented = 13,
    JXKindToolbar = 14,
    JXKindShield = 15,
    JXKindGLView = 16,
    JXKindSurface = 17,
    JXKindTextView = 18,
};

// Whether a node of this kind carries a title: its spec is the title text,
// which the node store copies and a control's setTitle passes on.
constexpr bool jxKindHasTitle(int32_t kind) {
    return kind == JXKindButton || kind == JXKindLabel || kind == JXKindCheckbox || kind == JXKindRadio;
}

// Field-edit modes of editText. With Key, `key` is a key code (JXEvent's
// `key`); with Char, a Unicode code point to insert as typed text.
enum JXEdit : int32_t { JXEditBegin = 0, JXEditKey = 1, JXEditEnd = 2, JXEditChar = 3 };

// Autoresize bits and text alignments.
enum : int32_t {
    JX_ANCHOR_LEFT = 1,
    JX_ANCHOR_RIGHT = 2,
    JX_ANCHOR_TOP = 4,
    JX_ANCHOR_BOTTOM = 8,
    JX_FLEX_WIDTH = 16,
    JX_FLEX_HEIGHT = 32,
};
enum : int32_t { JX_ALIGN_LEFT = 0, JX_ALIGN_RIGHT = 1, JX_ALIGN_CENTER = 2, JX_ALIGN_JUSTIFY = 3 };

// OpenGL flavours, device classes and orientations.
enum : int32_t { JX_GL_NONE = 0, JX_GL_GLES3 = 1, JX_GL_GL33 = 2, JX_GL_WEBGL2 = 3 };
enum : int32_t { JX_FORM_ANY = 0, JX_FORM_DESKTOP = 1, JX_FORM_TABLET = 2, JX_FORM_PHONE = 3 };
enum : int32_t { JX_ORIENT_NONE = 0, JX_ORIENT_PORTRAIT = 1, JX_ORIENT_LANDSCAPE = 2 };

// Window handles are 1..63; 0 names no window.
constexpr int32_t JX_MAX_WINDOWS = 63;

// ---- operation numbers -----------------------------------------------------------------
enum JXDriverOp : int32_t {
    JXOpWindowCreate = 0, JXOpWindowSetContent, JXOpWindowOpen, JXOpWindowDestroy, JXOpWindowSetTitle,
    JXOpWindowSetSubtitle, JXOpWindowSetInfo, JXOpWindowSetIcon, JXOpAppSetIcon, JXOpAudioPlay,
    JXOpWindowSetModified = 10, JXOpWindowContentSize, JXOpWindowScrollX, JXOpWindowScrollY,
    JXOpWindowSetScroll, JXOpWindowContentGeometry, JXOpWindowSnapshot, JXOpWindowInvalidate,
    JXOpWindowInvalidateRect, JXOpWindowOrderFront,
    JXOpWindowSetMinSize = 20, JXOpToolbarInChrome, JXOpWindowLine, JXOpOutlineItemAt, JXOpMenuPopUp,
    JXOpTextViewSetAll, JXOpTextViewReplace, JXOpTextViewSize, JXOpTextViewRead, JXOpTextViewSelection,
    JXOpTextViewSetSelection = 30, JXOpTextViewUndo, JXOpTextViewSetTyping, JXOpTextViewFocus,
    JXOpTextViewSetLook,
    JXOpHasNativeFileOpen = 35, JXOpFileOpen, JXOpHasNativeNavigation, JXOpNavAttach, JXOpNavPush,
    JXOpNavPop = 40, JXOpHasNativeFileSave, JXOpFileSave, JXOpHasNativeColorPicker, JXOpPickColor,
    JXOpHasNativeFontPicker, JXOpPickFont,
    JXOpNowMs = 47, JXOpNowUs, JXOpNowUTC, JXOpLocalOffsetMinutes,
    JXOpSettingGet = 51, JXOpSettingSet, JXOpSettingRemove,
    JXOpTextWidth = 54, JXOpTextWidthStyled, JXOpTextWidthWeight, JXOpTextAscent, JXOpRunPopupMenu,
    JXOpFontFamilyCount, JXOpFontFamilyName = 60,
    JXOpListDir = 61, JXOpFileDelete, JXOpFileRename, JXOpFileCopy,
    JXOpTreeOffset = 65, JXOpTreeHitTest, JXOpStructAbsFrame, JXOpStructNew, JXOpStructFree,
    JXOpStructAdopt = 70, JXOpStructObjects, JXOpStructLength, JXOpStructAppend, JXOpStructAddChild,
    JXOpStructRemoveChild, JXOpStructFinalise, JXOpStructSetFrame, JXOpStructFrame, JXOpStructSetHidden,
    JXOpStructIsHidden = 80, JXOpStructSetEnabled, JXOpStructIsEnabled, JXOpStructSetSelected,
    JXOpStructIsSelected, JXOpStructSetClips, JXOpStructSetClipShape, JXOpStructSetSpec,
    JXOpStructSetSelectable, JXOpStructSetEditable,
    JXOpStructSetPeer = 90, JXOpStructSetAutoresize, JXOpDriverAutoresizes,
    JXOpTreeSetUserDraw = 93, JXOpTreeDraw, JXOpBeginViewDraw, JXOpEndViewDraw, JXOpSetDrawOffset,
    JXOpScrollsNatively = 98, JXOpNativeScrollTo, JXOpNativeScrollPx = 100,
    JXOpGlKind = 101, JXOpGlProc, JXOpMakeGLContext, JXOpDestroyGLContext, JXOpResizeGL, JXOpPresentGL,
    JXOpGlSetSwapInterval, JXOpGlDrawableSize, JXOpGlReadFrame, JXOpCompositesWithGL = 110,
    JXOpSetTurnHook = 111, JXOpSetPostedHook, JXOpWakeForPosted, JXOpSetBusy,
    JXOpRealizeTree = 115,
    JXOpFieldEditorNew = 116, JXOpFieldEditorSetValid, JXOpFieldEditorSetPlaceholder,
    JXOpFieldEditorSetSecure, JXOpFieldEditorFree = 120, JXOpEditText,
    JXOpMenuBuild = 122, JXOpMenuShow, JXOpMenuItemOrd, JXOpMenuCheck, JXOpMenuEnable,
    JXOpAlertRun = 127,
    JXOpNextEvent = 128, JXOpPumpMessages, JXOpWindowAtPoint = 130, JXOpTrackDragStep,
    JXOpDragTrackingIsModal, JXOpBoot, JXOpLiveNativeCount, JXOpDriverOwnsRunLoop, JXOpAppAttached,
    JXOpRequestStop, JXOpSetHeadless, JXOpStopAfterMs, JXOpRunLoop = 140,
    JXOpFormFactorClass = 141, JXOpOrientation = 142,
    JXOpTextViewTakeChange = 143, JXOpTextViewReadRange = 144,
    JXOpModalBegin = 145, JXOpModalEnd = 146,
    JXOpControlTakesFocus = 147,
    JXOpCount = 148,
};
static_assert(JXOpSetTurnHook == 111 && JXOpEditText == 121 && JXOpMenuEnable == 126);
static_assert(JXOpDriverOwnsRunLoop == 135 && JXOpStructSetEditable == 89 && JXOpGlReadFrame == 109);

// Optional operations are 20..34 (bits 0..14 of a driver's optional mask,
// bit op - 20) and 143..147 (bits 15 to 19).
constexpr int32_t JX_FIRST_OPTIONAL_OP = JXOpWindowSetMinSize;
constexpr int32_t JX_LAST_OPTIONAL_OP = JXOpTextViewSetLook;
constexpr int32_t JX_FIRST_LATE_OPTIONAL_OP = JXOpTextViewTakeChange;
constexpr int32_t JX_LAST_LATE_OPTIONAL_OP = JXOpControlTakesFocus;
constexpr bool jxIsOptionalOp(int32_t op) {
    return (op >= JX_FIRST_OPTIONAL_OP && op <= JX_LAST_OPTIONAL_OP) ||
           (op >= JX_FIRST_LATE_OPTIONAL_OP && op <= JX_LAST_LATE_OPTIONAL_OP);
}
constexpr uint32_t jxOptionalBit(int32_t op) {
    return op >= JX_FIRST_LATE_OPTIONAL_OP
               ? 1u << (JX_LAST_OPTIONAL_OP - JX_FIRST_OPTIONAL_OP + 1 + op - JX_FIRST_LATE_OPTIONAL_OP)
               : 1u << (op - JX_FIRST_OPTIONAL_OP);
}
// Every optional operation.
constexpr uint32_t JX_ALL_OPTIONAL_OPS = (jxOptionalBit(JX_LAST_LATE_OPTIONAL_OP) << 1) - 1;
static_assert(jxOptionalBit(JXOpTextViewSetLook) == 1u << 14 && jxOptionalBit(JXOpTextViewReadRange) == 1u << 16);

// ---- JXViewDriver ------------------------------------------------------------------------
// Texts are zero-terminated UTF-8, borrowed for the call (a driver copies what
// it keeps). Required operations are pure; an optional operation (20-34,
// 143-147) has a neutral body and counts as provided only when the driver's
// optional mask has its bit, which callers may test (jxDriverProvides) first.
// The neutral bodies below keep their parameter names, which document the
// contract; applications build with -Wextra, so silence the unused ones here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
class JX_API JXViewDriver : public Object {
    JX_CLASS(JXViewDriver, Object)
public:
    // Whether this driver provides operation `op`: every required operation,
    // and the optional ones whose bit it set. A plain field read.
    bool provides(int32_t op) const {
        if (op < 0 || op >= JXOpCount) return false;
        if (!jxIsOptionalOp(op)) return true;
        return (optional_ & jxOptionalBit(op)) != 0;
    }
    uint32_t optionalMask() const { return optional_; }

    // ---- 0-19: windows ----
    /* 0 */ virtual int32_t windowCreate(int32_t x, int32_t y, int32_t w, int32_t h) = 0;
    /* 1 */ virtual void windowSetContent(int32_t handle, JXContentFn fn, void* ud) = 0;
    /* 2 */ virtual void windowOpen(int32_t handle, int32_t x, int32_t y, int32_t w, int32_t h) = 0;
    /* 3 */ virtual void windowDestroy(int32_t handle) = 0;
    /* 4 */ virtual void windowSetTitle(int32_t handle, const char* s) = 0;
    /* 5 */ virtual void windowSetSubtitle(int32_t handle, const char* s) = 0;
    /* 6 */ virtual void windowSetInfo(int32_t handle, const char* s) = 0;
    /* 7 */ virtual void windowSetIcon(int32_t handle, const char* slice) = 0;
    /* 8 */ virtual bool appSetIcon(const uint8_t* data, int32_t w, int32_t h, int32_t format) = 0;
    /* 9 */ virtual bool audioPlay(const int16_t* pcm, int32_t frames, int32_t rate) = 0;
    /* 10 */ virtual void windowSetModified(int32_t handle, bool m) = 0;
    /* 11 */ virtual void windowContentSize(int32_t handle, int32_t w, int32_t h) = 0;
    /* 12 */ virtual int32_t windowScrollX(int32_t handle) = 0;
    /* 13 */ virtual int32_t windowScrollY(int32_t handle) = 0;
    /* 14 */ virtual void windowSetScroll(int32_t handle, int32_t x, int32_t y) = 0;
    /* 15 */ virtual void windowContentGeometry(int32_t handle, int32_t* w, int32_t* h) = 0;
    /* 16 */ virtual int32_t windowSnapshot(int32_t handle, int32_t x, int32_t y, int32_t w, int32_t h,
                                            uint32_t* out) = 0;
    /* 17 */ virtual void windowInvalidate(int32_t handle) = 0;
    /* 18 */ virtual void windowInvalidateRect(int32_t handle, int32_t x, int32_t y, int32_t w, int32_t h) = 0;
    /* 19 */ virtual void windowOrderFront(int32_t handle) = 0;

    // ---- 20-34: optional extras ----
    /* 20 */ virtual void windowSetMinSize(int32_t handle, int32_t w, int32_t h) {}
    /* 21 */ virtual bool toolbarInChrome() { return false; }
    /* 22 */ virtual void windowLine(int32_t handle, int32_t on, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                     int32_t hx, int32_t hy, int32_t hw, int32_t hh) {}
    // The result is borrowed: the caller takes its own reference.
    /* 23 */ virtual Object* outlineItemAt(int32_t handle, int32_t node, int32_t x, int32_t y) { return nullptr; }
    // Per item flag bit 0 marks a separator, bit 1 a disabled item; -1 for no choice.
    /* 24 */ virtual int32_t menuPopUp(int32_t handle, const char* const* titles, const int32_t* flags, int32_t n,
                                       int32_t x, int32_t y) { return -1; }
    /* 25 */ virtual void textViewSetAll(int32_t handle, int32_t node, const char* text, int32_t nbytes,
                                         const int32_t* runs, int32_t nruns) {}
    /* 26 */ virtual void textViewReplace(int32_t handle, int32_t node, int32_t start, int32_t len,
                                          const char* text, int32_t nbytes, const int32_t* runs, int32_t nruns,
                                          int32_t attrsOnly) {}
    /* 27 */ virtual void textViewSize(int32_t handle, int32_t node, int32_t* nbytes, int32_t* nruns) {}
    /* 28 */ virtual int32_t textViewRead(int32_t handle, int32_t node, char* buf, int32_t cap, int32_t* runs,
                                          int32_t maxRuns) { return 0; }
    /* 29 */ virtual void textViewSelection(int32_t handle, int32_t node, int32_t* start, int32_t* len) {}
    /* 30 */ virtual void textViewSetSelection(int32_t handle, int32_t node, int32_t start, int32_t len) {}
    /* 31 */ virtual int32_t textViewUndo(int32_t handle, int32_t node, int32_t what) { return 0; }
    /* 32 */ virtual void textViewSetTyping(int32_t handle, int32_t node, int32_t flags, int32_t colour,
                                            int32_t size) {}
    /* 33 */ virtual void textViewFocus(int32_t handle, int32_t node) {}
    /* 34 */ virtual void textViewSetLook(int32_t handle, int32_t node, int32_t background, int32_t ink,
                                          int32_t caret, int32_t selection, int32_t size, int32_t monospace) {}

    // ---- 35-46: native panels ----
    /* 35 */ virtual bool hasNativeFileOpen() = 0;
    /* 36 */ virtual int32_t fileOpen(const char* prompt, const char* startDir, char* out, int32_t outCap) = 0;
    /* 37 */ virtual bool hasNativeNavigation() = 0;
    /* 38 */ virtual void* navAttach(int32_t win, int32_t navId, int32_t x, int32_t y, int32_t w, int32_t h) = 0;
    /* 39 */ virtual void navPush(void* nav, const char* title, int32_t animated) = 0;
    /* 40 */ virtual void navPop(void* nav, int32_t animated) = 0;
    /* 41 */ virtual bool hasNativeFileSave() = 0;
    /* 42 */ virtual int32_t fileSave(const char* prompt, const char* startDir, const char* defaultName, char* out,
                                      int32_t outCap) = 0;
    // The platform's colour dialog, run modally from (r, g, b): non-zero with
    // the choice (each channel 0-255) written when the user confirms. This is
    // the call an application uses to ask for a colour.
    /* 43 */ virtual bool hasNativeColorPicker() = 0;
    /* 44 */ virtual int32_t pickColor(int32_t r, int32_t g, int32_t b, int32_t* outR, int32_t* outG,
                                       int32_t* outB) = 0;
    /* 45 */ virtual bool hasNativeFontPicker() = 0;
    /* 46 */ virtual int32_t pickFont(const char* inFamily, int32_t inSize, int32_t inBold, int32_t inItalic,
                                      char* outFamily, int32_t outCap, int32_t* outSize, int32_t* outBold,
                                      int32_t* outItalic) = 0;

    // ---- 47-50: time ----
    /* 47 */ virtual int32_t nowMs() = 0;
    /* 48 */ virtual int32_t nowUs() = 0;
    /* 49 */ virtual void nowUTC(int32_t* out7) = 0;
    /* 50 */ virtual int32_t localOffsetMinutes() = 0;

    // ---- 51-53: settings (null or empty domain: the standard domain) ----
    /* 51 */ virtual bool settingGet(const char* domain, const char* key, char* out, int32_t cap) = 0;
    /* 52 */ virtual bool settingSet(const char* domain, const char* key, const char* value) = 0;
    /* 53 */ virtual bool settingRemove(const char* domain, const char* key) = 0;

    // ---- 54-60: text metrics and fonts ----
    /* 54 */ virtual int32_t textWidth(const char* s, int32_t size) = 0;
    /* 55 */ virtual int32_t textWidthStyled(const char* s, const char* family, int32_t size, bool bold,
                                             bool italic) = 0;
    /* 56 */ virtual int32_t textWidthWeight(const char* s, const char* family, int32_t size, int32_t weight,
                                             bool italic) = 0;
    /* 57 */ virtual int32_t textAscent(const char* family, int32_t size, int32_t weight, bool italic) = 0;
    /* 58 */ virtual int32_t runPopupMenu(Object* peer, int32_t x, int32_t y) = 0;
    /* 59 */ virtual int32_t fontFamilyCount() = 0;
    /* 60 */ virtual int32_t fontFamilyName(int32_t idx, char* out, int32_t cap) = 0;

    // ---- 61-64: files ----
    // One line per entry, "<d|f>\t<size>\t<name>\n"; the format has no escape,
    // so every driver leaves out names holding a tab, CR or LF.
    /* 61 */ virtual int32_t listDir(const char* path, char* out, int32_t outCap) = 0;
    /* 62 */ virtual int32_t fileDelete(const char* path) = 0;
    // Renames or moves src to dst: 1 on success, else 0 with both left as
    // they were. A file already at dst is replaced (callers ask the user
    // first); a folder at dst is never replaced. Across file systems (or
    // volumes) a file is copied and the original removed, and a folder is
    // not moved (0).
    /* 63 */ virtual int32_t fileRename(const char* src, const char* dst) = 0;
    /* 64 */ virtual int32_t fileCopy(const char* src, const char* dst) = 0;

    // ---- 65-92: node store (one shared implementation: JXNodeStoreDriver) ----
    /* 65 */ virtual void treeOffset(void* tree, int32_t obj, int32_t* ax, int32_t* ay) = 0;
    /* 66 */ virtual int32_t treeHitTest(void* tree, int32_t start, int32_t x, int32_t y) = 0;
    /* 67 */ virtual void structAbsFrame(void* h, int32_t i, int32_t* x, int32_t* y, int32_t* w, int32_t* ht) = 0;
    /* 68 */ virtual void* structNew() = 0;
    /* 69 */ virtual void structFree(void* h) = 0;
    /* 70 */ virtual void structAdopt(void* h, void* t, int32_t n) = 0;
    /* 71 */ virtual void* structObjects(void* h) = 0;
    /* 72 */ virtual int32_t structLength(void* h) = 0;
    /* 73 */ virtual int32_t structAppend(void* h, int32_t kind, int32_t x, int32_t y, int32_t w, int32_t ht) = 0;
    /* 74 */ virtual void structAddChild(void* h, int32_t parent, int32_t child) = 0;
    /* 75 */ virtual void structRemoveChild(void* h, int32_t parent, int32_t child) = 0;
    /* 76 */ virtual void structFinalise(void* h) = 0;
    /* 77 */ virtual void structSetFrame(void* h, int32_t i, int32_t x, int32_t y, int32_t w, int32_t ht) = 0;
    /* 78 */ virtual void structFrame(void* h, int32_t i, int32_t* x, int32_t* y, int32_t* w, int32_t* ht) = 0;
    /* 79 */ virtual void structSetHidden(void* h, int32_t i, int32_t on) = 0;
    /* 80 */ virtual int32_t structIsHidden(void* h, int32_t i) = 0;
    /* 81 */ virtual void structSetEnabled(void* h, int32_t i, int32_t on) = 0;
    /* 82 */ virtual int32_t structIsEnabled(void* h, int32_t i) = 0;
    /* 83 */ virtual void structSetSelected(void* h, int32_t i, int32_t on) = 0;
    /* 84 */ virtual int32_t structIsSelected(void* h, int32_t i) = 0;
    /* 85 */ virtual void structSetClips(void* h, int32_t i, int32_t on) = 0;
    /* 86 */ virtual void structSetClipShape(void* h, int32_t i, int32_t radius, int32_t inset) = 0;
    /* 87 */ virtual void structSetSpec(void* h, int32_t i, void* spec) = 0;
    /* 88 */ virtual void structSetSelectable(void* h, int32_t i, int32_t on) = 0;
    /* 89 */ virtual void structSetEditable(void* h, int32_t i, int32_t on) = 0;
    /* 90 */ virtual void structSetPeer(void* h, int32_t i, Object* peer) = 0;
    /* 91 */ virtual void structSetAutoresize(void* h, int32_t i, int32_t mask) = 0;
    /* 92 */ virtual bool driverAutoresizes() = 0;

    // ---- 93-97: drawing hooks ----
    /* 93 */ virtual void treeSetUserDraw(JXUserDrawFn fn, void* ud) = 0;
    /* 94 */ virtual void treeDraw(void* tree, int32_t start, int32_t clx, int32_t cly, int32_t clw,
                                   int32_t clh) = 0;
    // The driver's graphics object bound to the view, as a new reference.
    /* 95 */ virtual Ref<JXGraphics> beginViewDraw(int32_t ax, int32_t ay, int32_t aw, int32_t ah) = 0;
    /* 96 */ virtual void endViewDraw() = 0;
    /* 97 */ virtual void setDrawOffset(int32_t x, int32_t y) = 0;

    // ---- 98-100: native scrolling ----
    /* 98 */ virtual bool scrollsNatively() = 0;
    /* 99 */ virtual void nativeScrollTo(void* h, int32_t node, int32_t px) = 0;
    /* 100 */ virtual int32_t nativeScrollPx(void* h, int32_t node) = 0;

    // ---- 101-110: OpenGL ----
    /* 101 */ virtual int32_t glKind() = 0;
    /* 102 */ virtual void* glProc(const char* name) = 0;
    /* 103 */ virtual void* makeGLContext(JXGLView* view) = 0;
    /* 104 */ virtual void destroyGLContext(JXGLView* view) = 0;
    /* 105 */ virtual void resizeGL(JXGLView* view, int32_t w, int32_t h) = 0;
    /* 106 */ virtual void presentGL(JXGLView* view) = 0;
    /* 107 */ virtual void glSetSwapInterval(int32_t interval) = 0;
    /* 108 */ virtual int32_t glDrawableSize(JXGLView* view, int32_t* pw, int32_t* ph) = 0;
    /* 109 */ virtual int32_t glReadFrame(JXGLView* view, uint32_t* out, int32_t pw, int32_t ph) = 0;
    /* 110 */ virtual bool compositesWithGL() = 0;

    // ---- 111-114: hooks ----
    /* 111 */ virtual bool setTurnHook(JXHookFn fn, int32_t ms) = 0;
    /* 112 */ virtual void setPostedHook(JXHookFn fn) = 0;
    // The one operation any thread may call.
    /* 113 */ virtual void wakeForPosted() = 0;
    /* 114 */ virtual void setBusy(bool busy, const char* reason) = 0;

    // ---- 115: realizeTree ----
    /* 115 */ virtual void realizeTree(int32_t handle, void* tree) = 0;

    // ---- 116-121: field editing ----
    /* 116 */ virtual void* fieldEditorNew(char* buf, int32_t cap) = 0;
    /* 117 */ virtual void fieldEditorSetValid(void* ed, const char* valid) = 0;
    /* 118 */ virtual void fieldEditorSetPlaceholder(void* ed, const char* s) = 0;
    /* 119 */ virtual void fieldEditorSetSecure(void* ed, int32_t on) = 0;
    /* 120 */ virtual void fieldEditorFree(void* ed) = 0;
    /* 121 */ virtual int32_t editText(void* tree, int32_t obj, int32_t key, int32_t* caret, int32_t mode) = 0;

    // ---- 122-126: menu bar ----
    /* 122 */ virtual void* menuBuild(const JXMenuDef* defs, int32_t n, int32_t screenW) = 0;
    /* 123 */ virtual void menuShow(void* menu, int32_t show) = 0;
    /* 124 */ virtual int32_t menuItemOrd(void* menu, int32_t titleOrd, int32_t itemObj) = 0;
    /* 125 */ virtual void menuCheck(void* menu, int32_t titleOrd, int32_t itemOrd, int32_t on) = 0;
    /* 126 */ virtual void menuEnable(void* menu, int32_t titleOrd, int32_t itemOrd, int32_t on) = 0;

    // ---- 127: alert ----
    /* 127 */ virtual int32_t alertRun(int32_t icon, const char* lines, const char* buttons, int32_t defaultBtn) = 0;

    // ---- 128-140: events and loop ----
    /* 128 */ virtual void nextEvent(int32_t timeoutMs, JXEvent* ev) = 0;
    /* 129 */ virtual void pumpMessages(int32_t timeoutMs, JXEvent* ev) = 0;
    /* 130 */ virtual int32_t windowAtPoint(int32_t x, int32_t y) = 0;
    /* 131 */ virtual int32_t trackDragStep(int32_t* x, int32_t* y) = 0;
    /* 132 */ virtual bool dragTrackingIsModal() = 0;
    /* 133 */ virtual bool boot(int32_t* screenW, int32_t* screenH) = 0;
    /* 134 */ virtual int32_t liveNativeCount() = 0;
    /* 135 */ virtual bool driverOwnsRunLoop() = 0;
    /* 136 */ virtual void appAttached(JXApplication* app) = 0;
    /* 137 */ virtual void requestStop() = 0;
    /* 138 */ virtual void setHeadless(bool on) = 0;
    /* 139 */ virtual bool stopAfterMs(int32_t ms) = 0;
    /* 140 */ virtual void runLoop() = 0;

    // ---- 141-142: device ----
    /* 141 */ virtual int32_t formFactorClass() = 0;
    /* 142 */ virtual int32_t orientation() = 0;

    // ---- 143-144: what changed in a native text view (optional) ----
    // The user's edits since the last take or whole read, as one replacement:
    // bytes [start, start + removed) of the text then are [start, start +
    // inserted) now, and the text is total bytes long. False when the driver
    // does not know: the caller reads the text whole.
    /* 143 */ virtual bool textViewTakeChange(int32_t handle, int32_t node, int32_t* start, int32_t* removed,
                                              int32_t* inserted, int32_t* total) {
        return false;
    }
    // Bytes [start, start + len) of the text, zero-terminated (cap > len), and
    // their packed runs counted from start: answers how many runs there are
    // (at most maxRuns copied), or -1 when the range is not whole characters
    // of the text.
    /* 144 */ virtual int32_t textViewReadRange(int32_t handle, int32_t node, int32_t start, int32_t len, char* buf,
                                               int32_t cap, int32_t* runs, int32_t maxRuns) {
        return -1;
    }

    // ---- 145-146: modal sessions (optional) ----
    // A modal session of the application begins: `handle` is the session's
    // own window (0 when the session has none of the toolkit's, as while a
    // native alert runs) and `owner` the window it serves (0 for none). Until
    // the matching modalEnd, the driver keeps every other window of the
    // application from taking native input (its native controls included)
    // and keeps `handle` above `owner`. Sessions nest: each modalEnd undoes
    // exactly what its modalBegin did, innermost first.
    /* 145 */ virtual void modalBegin(int32_t handle, int32_t owner) {}
    /* 146 */ virtual void modalEnd(int32_t handle, int32_t owner) {}

    // ---- 147: keyboard focus (optional) ----
    // Whether the native control at node `obj` is one the platform's Tab
    // visits beside text and lists (push buttons on most desktops), so its
    // view joins the window's key-view order. False for a node the driver
    // shows no control for.
    /* 147 */ virtual bool controlTakesFocus(void* tree, int32_t obj) { return false; }

protected:
    // A driver names the optional operations it provides (jxOptionalBit of each).
    explicit JXViewDriver(uint32_t optionalMask = 0) : optional_(optionalMask & JX_ALL_OPTIONAL_OPS) {}
    void setOptionalMask(uint32_t mask) { optional_ = mask & JX_ALL_OPTIONAL_OPS; }

private:
    uint32_t optional_ = 0;
};
#pragma GCC diagnostic pop

// ---- gDriver and optional-operation calls -----------------------------------------------
// The installed driver (strong), or null. Read at every call; nothing caches it.
extern JX_API Ref<JXViewDriver> gDriver;
// The guard of every driver call that needs the started application (a
// window, an alert, a native dialog): true when started; else it says
// through Log that `call` does nothing and what the caller gets `instead`,
// and answers false (the driver then answers as a closed window, a
// cancelled alert or dialog, without touching the window system).
JX_API bool jxDriverStarted(bool started, const char* call, const char* instead);
// What an alert with these buttons ("|" between titles) answers as
// cancelled: its last button (1 with none).
JX_API int32_t jxAlertCancelAnswer(const char* buttons);

// Whether the installed driver provides `op`; false when none is installed.
inline bool jxDriverProvides(int32_t op) { return gDriver && gDriver->provides(op); }
