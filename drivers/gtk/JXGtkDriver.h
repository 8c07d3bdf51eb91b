// JXGtkDriver: the Linux build's driver. It calls no GTK, GLib or Cairo
// function itself: every platform effect is an exported function of the
// bridge libJaxtorGtk, and native events come back through the hooks that
// boot installs. The node store is the shared one with the GTK parameters.
//
// Sections: process-wide state · JXGtkDriver (frame and boot · loop and
// application · windows · node store hooks · drawing · everything else).
#pragma once

#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "drivers/gtk/JXCairoGraphics.h"
#include "toolkit/core/JXNodeStore.h"

class JXEvent;

// ---- process-wide state ----------------------------------------------------------------
// Globals rather than fields: the bridge's hooks carry no user data and find
// everything from the window handle and node index they are given.
constexpr int32_t JX_GTK_WINDOWS = JX_GTK_WINDOW_SLOTS;  // the bridge's tables
constexpr int32_t JX_GTK_NODES = JX_GTK_NODE_SLOTS;

// Per-window / per-node user-draw function of a paint (the view core's type).
using JXGtkUserDrawFn = JXUserDrawFn;

extern JX_API JXCairoGraphics* gGtkGfx;     // created by the first boot, never freed
extern JX_API Object* gGtkCtlPeer[JX_GTK_WINDOWS * JX_GTK_NODES];  // borrowed views
extern JX_API JXEvent* gGtkClickEvent;      // reused for every native button click
extern JX_API JXEvent* gGtkMouseEvent;      // reused for every pointer and menu event
extern JX_API int32_t gGtkMouseWin;         // window of the last such event
extern JX_API int32_t gGtkDrawOX, gGtkDrawOY;
extern JX_API JXGtkUserDrawFn gGtkUserFn;
extern JX_API void* gGtkUserUd;

// The hooks the bridge calls: pointer, key, menu and close input (kinds 1, 4,
// 7, 8, 11, 15, 16), native button clicks, native value changes, field edits
// and Return in a field. Each runs the redraw pass before it returns.
extern "C" {
JX_API void jxGtkDispatch(int kind, int x, int y, int win, int extra);
JX_API void jxGtkFireControl(int win, int node);
JX_API void jxGtkValueChanged(int win, int node, int value);
JX_API void jxGtkFieldChanged(int win, int node);
JX_API void jxGtkFieldSubmitted(int win, int node);
JX_API void jxGtkFileDrop(const char* path, int win, int x, int y);
JX_API void jxGtkItemDrop(const char* text, int win, int x, int y);
JX_API void jxGtkItemHover(const char* text, int win, int x, int y);
// The user scrolled a native scroll view (JXGtkScroll.cpp).
JX_API void jxGtkScrollChanged(int win, int node, int px);
// A native text view's text changed, its selection moved, or the user pressed
// an undo (redo 0) or redo key in it (JXGtkText.cpp).
JX_API void jxGtkTextViewChanged(int win, int node);
JX_API void jxGtkTextViewSelected(int win, int node);
JX_API void jxGtkTextViewUndo(int win, int node, int redo);
}
// Installs the scroll-content, scroll, table, outline and drop hooks (JXGtkTables.cpp).
void jxGtkInstallViewHooks();
// Views handed to the bridge (scroll views, tables, outlines) come back in its
// hooks as bare pointers: the driver remembers where each was realized and
// answers it only while that node's peer slot still holds it, so a view that
// was detached or freed is never called.
void jxGtkRememberPeer(Object* view, int32_t win, int32_t node);
Object* jxGtkLivePeer(void* view);
// The part of scroll node i's frame its widget takes: below its header strip.
void jxGtkScrollWidgetFrame(JXNodeStore* s, int32_t i, int32_t* ay, int32_t* ah);
// The nearest realized scroll view above node j of window `handle`, or -1.
int32_t jxGtkScrollAbove(JXNodeStore* s, int32_t handle, int32_t j);
// The text view behind a native text view, or null.
class JXTextView;
JX_API Ref<JXTextView> jxGtkTextViewAt(int win, int node);
// Where jxGtkDispatch delivers its events instead of the running application
// (a program that drives windows without JXApplication, like the demo).
extern JX_API void (*gGtkEventSink)(JXEvent* ev);

// The optional text-view operations the driver serves: every one but
// textViewUndo, so the toolkit keeps the undo history of native text views.
constexpr uint32_t jxGtkTextViewOps() {
    uint32_t m = 0;
    for (int32_t op = JXOpTextViewSetAll; op <= JXOpTextViewSetLook; ++op)
        if (op != JXOpTextViewUndo) m |= jxOptionalBit(op);
    return m;
}

class JX_API JXGtkDriver : public JXNodeStoreDriver {
    JX_CLASS(JXGtkDriver, JXNodeStoreDriver)
public:
    JXGtkDriver();
    void init();
    Ref<String> description() const override;

    // ---- own operations ----
    // Node i's subtree drawn through the installed user-draw function.
    void drawOne(JXNodeStore* t, int32_t i);
    // Whether node i of a bound store has a native control in the bridge.
    bool hasNative(const JXNodeStore* s, int32_t i) const;
    // The check state, alignment and value a control shows.
    int32_t alignOf(Object* peer);

    // OpenGL peers (none are bound until OpenGL views exist on Linux); a free slot holds null.
    void* gGtkGlPeer[16] = {};
    int32_t gGtkGlHandle[16] = {};
    int32_t gGtkGlNode[16] = {};
    int32_t gGtkGlCount = 0;
    // Operations on them (JXGtkServices.cpp).
    // Records the view shown by the GL area at (handle, node) in the first
    // free slot; a view keeps its first pair, and at most 16 views are bound
    // at once. gGtkGlCount is one past the highest slot in use.
    void glBindPeer(void* peer, int32_t handle, int32_t node);
    // The view's GL slot, or -1 when it is not bound.
    int32_t glSlot(const void* view) const;
    // Frees slot k (a view's context went), or every slot of a closing window.
    void glFreeSlot(int32_t k);
    void glForgetWindow(int32_t handle);
    // The realize pass's work for a GLView node: creates or places its GL area
    // at the absolute rectangle (in the document of the scroll view holding
    // it) and binds the node's view. Answers whether it did.
    bool realizeGL(JXNodeStore* s, int32_t handle, int32_t i, int32_t ax, int32_t ay, int32_t aw, int32_t ah);
    // The realize pass's work for a TextView node (JXGtkText.cpp): makes its
    // native text view and attaches the view to it, or places the existing one.
    bool realizeTextView(JXNodeStore* s, int32_t handle, int32_t i, int32_t ax, int32_t ay, int32_t aw, int32_t ah);

    // Native scroll views (JXGtkScroll.cpp) and tables and outlines
    // (JXGtkTables.cpp): the realize pass's work for Scroll and Table nodes,
    // and moving controls into the documents of realized scroll views.
    bool realizeScroll(JXNodeStore* s, int32_t handle, int32_t i, int32_t ax, int32_t ay, int32_t aw, int32_t ah);
    bool realizeTable(JXNodeStore* s, int32_t handle, int32_t i, int32_t ax, int32_t ay, int32_t aw, int32_t ah);
    void reparentIntoScrolls(JXNodeStore* s, int32_t handle);
    // Each control on the window shows only what of it the views above it
    // that clip their children leave visible.
    void clipToViews(JXNodeStore* s, int32_t handle);

    // ---- contract ----
    Object* outlineItemAt(int32_t handle, int32_t node, int32_t x, int32_t y) override;
    int32_t windowCreate(int32_t x, int32_t y, int32_t w, int32_t h) override;
    void windowSetContent(int32_t handle, JXContentFn fn, void* ud) override;
    void windowOpen(int32_t handle, int32_t x, int32_t y, int32_t w, int32_t h) override;
    void windowDestroy(int32_t handle) override;
    void windowSetTitle(int32_t handle, const char* s) override;
    void windowSetSubtitle(int32_t handle, const char* s) override;
    void windowSetInfo(int32_t handle, const char* s) override;
    void windowSetIcon(int32_t handle, const char* slice) override;
    bool appSetIcon(const uint8_t* data, int32_t w, int32_t h, int32_t format) override;
    bool audioPlay(const int16_t* pcm, int32_t frames, int32_t rate) override;
    void windowSetModified(int32_t handle, bool m) override;
    void windowContentSize(int32_t handle, int32_t w, int32_t h) override;
    int32_t windowScrollX(int32_t handle) override;
    int32_t windowScrollY(int32_t handle) override;
    void windowSetScroll(int32_t handle, int32_t x, int32_t y) override;
    void windowContentGeometry(int32_t handle, int32_t* w, int32_t* h) override;
    int32_t windowSnapshot(int32_t handle, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* out) override;
    void windowInvalidate(int32_t handle) override;
    void windowInvalidateRect(int32_t handle, int32_t x, int32_t y, int32_t w, int32_t h) override;
    void windowOrderFront(int32_t handle) override;
    void windowSetMinSize(int32_t handle, int32_t w, int32_t h) override;
    void windowLine(int32_t handle, int32_t on, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t hx,
                    int32_t hy, int32_t hw, int32_t hh) override;

    // Native text views (JXGtkText.cpp); no textViewUndo: the view keeps its own history.
    void textViewSetAll(int32_t handle, int32_t node, const char* text, int32_t nbytes, const int32_t* runs,
                        int32_t nruns) override;
    void textViewReplace(int32_t handle, int32_t node, int32_t start, int32_t len, const char* text, int32_t nbytes,
                         const int32_t* runs, int32_t nruns, int32_t attrsOnly) override;
    void textViewSize(int32_t handle, int32_t node, int32_t* nbytes, int32_t* nruns) override;
    int32_t textViewRead(int32_t handle, int32_t node, char* buf, int32_t cap, int32_t* runs,
                         int32_t maxRuns) override;
    void textViewSelection(int32_t handle, int32_t node, int32_t* start, int32_t* len) override;
    void textViewSetSelection(int32_t handle, int32_t node, int32_t start, int32_t len) override;
    void textViewSetTyping(int32_t handle, int32_t node, int32_t flags, int32_t colour, int32_t size) override;
    void textViewFocus(int32_t handle, int32_t node) override;
    void textViewSetLook(int32_t handle, int32_t node, int32_t background, int32_t ink, int32_t caret,
                         int32_t selection, int32_t size, int32_t monospace) override;
    bool textViewTakeChange(int32_t handle, int32_t node, int32_t* start, int32_t* removed, int32_t* inserted,
                            int32_t* total) override;
    int32_t textViewReadRange(int32_t handle, int32_t node, int32_t start, int32_t len, char* buf, int32_t cap,
                              int32_t* runs, int32_t maxRuns) override;

    bool hasNativeFileOpen() override;
    int32_t fileOpen(const char* prompt, const char* startDir, char* out, int32_t outCap) override;
    bool hasNativeNavigation() override;
    void* navAttach(int32_t win, int32_t navId, int32_t x, int32_t y, int32_t w, int32_t h) override;
    void navPush(void* nav, const char* title, int32_t animated) override;
    void navPop(void* nav, int32_t animated) override;
    bool hasNativeFileSave() override;
    int32_t fileSave(const char* prompt, const char* startDir, const char* defaultName, char* out,
                     int32_t outCap) override;
    bool hasNativeColorPicker() override;
    int32_t pickColor(int32_t r, int32_t g, int32_t b, int32_t* outR, int32_t* outG, int32_t* outB) override;
    bool hasNativeFontPicker() override;
    int32_t pickFont(const char* inFamily, int32_t inSize, int32_t inBold, int32_t inItalic, char* outFamily,
                     int32_t outCap, int32_t* outSize, int32_t* outBold, int32_t* outItalic) override;

    int32_t nowMs() override;
    int32_t nowUs() override;
    void nowUTC(int32_t* out7) override;
    int32_t localOffsetMinutes() override;

    bool settingGet(const char* domain, const char* key, char* out, int32_t cap) override;
    bool settingSet(const char* domain, const char* key, const char* value) override;
    bool settingRemove(const char* domain, const char* key) override;

    int32_t textWidth(const char* s, int32_t size) override;
    int32_t textWidthStyled(const char* s, const char* family, int32_t size, bool bold, bool italic) override;
    int32_t textWidthWeight(const char* s, const char* family, int32_t size, int32_t weight, bool italic) override;
    int32_t textAscent(const char* family, int32_t size, int32_t weight, bool italic) override;
    int32_t runPopupMenu(Object* peer, int32_t x, int32_t y) override;
    void structRemoveChild(void* h, int32_t parent, int32_t child) override;
    void structSetPeer(void* h, int32_t i, Object* peer) override;
    void structFree(void* h) override;
    int32_t fontFamilyCount() override;
    int32_t fontFamilyName(int32_t idx, char* out, int32_t cap) override;

    int32_t listDir(const char* path, char* out, int32_t outCap) override;
    int32_t fileDelete(const char* path) override;
    int32_t fileRename(const char* src, const char* dst) override;
    int32_t fileCopy(const char* src, const char* dst) override;

    void treeSetUserDraw(JXUserDrawFn fn, void* ud) override;
    void treeDraw(void* tree, int32_t start, int32_t clx, int32_t cly, int32_t clw, int32_t clh) override;
    Ref<JXGraphics> beginViewDraw(int32_t ax, int32_t ay, int32_t aw, int32_t ah) override;
    void endViewDraw() override;
    void setDrawOffset(int32_t x, int32_t y) override;
    bool scrollsNatively() override;
    void nativeScrollTo(void* h, int32_t node, int32_t px) override;
    int32_t nativeScrollPx(void* h, int32_t node) override;

    int32_t glKind() override;
    void* glProc(const char* name) override;
    void* makeGLContext(JXGLView* view) override;
    void destroyGLContext(JXGLView* view) override;
    void resizeGL(JXGLView* view, int32_t w, int32_t h) override;
    void presentGL(JXGLView* view) override;
    void glSetSwapInterval(int32_t interval) override;
    int32_t glDrawableSize(JXGLView* view, int32_t* pw, int32_t* ph) override;
    int32_t glReadFrame(JXGLView* view, uint32_t* out, int32_t pw, int32_t ph) override;
    bool compositesWithGL() override;

    bool setTurnHook(JXHookFn fn, int32_t ms) override;
    void setPostedHook(JXHookFn fn) override;
    void wakeForPosted() override;
    void setBusy(bool busy, const char* reason) override;

    void* menuBuild(const JXMenuDef* defs, int32_t n, int32_t screenW) override;
    void menuShow(void* menu, int32_t show) override;
    int32_t menuItemOrd(void* menu, int32_t titleOrd, int32_t itemObj) override;
    void menuCheck(void* menu, int32_t titleOrd, int32_t itemOrd, int32_t on) override;
    void menuEnable(void* menu, int32_t titleOrd, int32_t itemOrd, int32_t on) override;
    int32_t alertRun(int32_t icon, const char* lines, const char* buttons, int32_t defaultBtn) override;
    int32_t menuPopUp(int32_t handle, const char* const* titles, const int32_t* flags, int32_t n, int32_t x,
                      int32_t y) override;

    void nextEvent(int32_t timeoutMs, JXEvent* ev) override;
    void pumpMessages(int32_t timeoutMs, JXEvent* ev) override;
    int32_t windowAtPoint(int32_t x, int32_t y) override;
    int32_t trackDragStep(int32_t* x, int32_t* y) override;
    bool dragTrackingIsModal() override;
    bool boot(int32_t* screenW, int32_t* screenH) override;
    int32_t liveNativeCount() override;
    bool driverOwnsRunLoop() override;
    void appAttached(JXApplication* app) override;
    void requestStop() override;
    void setHeadless(bool on) override;
    bool stopAfterMs(int32_t ms) override;
    void runLoop() override;
    int32_t formFactorClass() override;
    int32_t orientation() override;
    void modalBegin(int32_t handle, int32_t owner) override;
    void modalEnd(int32_t handle, int32_t owner) override;
    // GTK's Tab visits push buttons.
    bool controlTakesFocus(void* tree, int32_t obj) override;

protected:
    // ---- node store hooks: frame, visibility and enabled reach existing controls ----
    void nativeFrameChanged(JXNodeStore* s, int32_t i) override;
    void nativeShow(JXNodeStore* s, int32_t i, bool visible) override;
    void nativeEnable(JXNodeStore* s, int32_t i, bool on) override;
    void nativeFocus(JXNodeStore* s, int32_t i, bool on) override;
    // ---- realizing the node store as widgets ----
    bool realizeNode(JXNodeStore* s, int32_t handle, int32_t i, int32_t ax, int32_t ay, int32_t aw, int32_t ah,
                     bool belowTable) override;
    void realizeFinish(JXNodeStore* s, int32_t handle) override;

private:
    // A first responder whose control was not made yet when it took the
    // focus (one per store: a later focus replaces it).
    struct PendingFocus {
        const JXNodeStore* store;
        int32_t node;
    };
    std::vector<PendingFocus> pendingFocus_;
    void focusMadeControl(JXNodeStore* s, int32_t handle);
};
