// JXAppKitDriver: the macOS build's driver. Almost every operation is a
// one-line forward to the AppKit bridge (jx_ak.h); the bridge's native events
// come back through jxAKDispatch and its turn callback through jxAKTurn. The
// node store is the shared one with the macOS parameters; painting walks it
// here and draws through JXCocoaGraphics.
//
// Sections: process-wide state · JXAppKitDriver (own operations · contract:
// windows · events and loop · node store hooks · drawing · text and fonts ·
// services, panels and OpenGL · the peer pop-up menu).
#pragma once

#include <string>
#include <type_traits>

#include "drivers/appkit/JXCocoaGraphics.h"
#include "toolkit/core/JXNodeStore.h"

class JXApplication;
class JXEvent;
class JXTextView;

// ---- process-wide state ----------------------------------------------------------------
// Globals rather than fields: the bridge's callbacks carry no user data.
extern JX_API bool gAKBooted;                  // boot ran: the application object exists
extern JX_API bool gAKHeadless;                // set by setHeadless
extern JX_API Ref<JXApplication> gAKApp;       // the attached application
extern JX_API Ref<JXCocoaGraphics> gAKGfx;     // the one drawing object, made by boot
extern JX_API JXHookFn gAKTurnFn;              // the application's turn function
extern JX_API Ref<JXEvent> gAKEvent;           // reused for every native event
extern JX_API int32_t gAKMouseWin;             // window of the last MouseDown
extern JX_API JXUserDrawFn gAKUserFn;          // per-node paint callback
extern JX_API void* gAKUserUd;
extern JX_API int32_t gAKDrawOX, gAKDrawOY;    // subtracted from absolute coordinates while painting

// AppKit is not exception-safe: no exception may unwind through its frames.
// Every call AppKit makes into the toolkit (events, actions, posted work,
// the turn, delegates and data sources, painting) goes through AKEdge, which
// keeps what the toolkit throws and ends the loop running now
// (jx_ak_loop_fail); every loop the driver runs goes through akLoop, which
// throws it again from the driver's frame once that loop has returned, so
// the next run, box or loop starts with nothing of AppKit's skipped.
JX_API void akFail() noexcept;   // inside a catch block: keeps the exception, ends the loop
JX_API void akRethrowFailure();  // throws what akFail kept, if anything

template <class F>
decltype(auto) akLoop(F&& f) {
    akRethrowFailure();
    if constexpr (std::is_void_v<decltype(f())>) {
        f();
        akRethrowFailure();
    } else {
        auto r = f();
        akRethrowFailure();
        return r;
    }
}

// AKEdge<&fn>::call: fn as AppKit may call it; a throw answers the type's zero.
template <auto Fn>
struct AKEdge;
template <class R, class... A, R (*Fn)(A...)>
struct AKEdge<Fn> {
    static R call(A... a) noexcept {
        try {
            return Fn(a...);
        } catch (...) {
            akFail();
            return R();
        }
    }
};

// ---- native controls, fields, menus and the toolbar (JXAppKitControls.cpp) ----
// The toolkit view behind each native control, indexed window × 4096 + node;
// borrowed, and cleared whenever the view may go (its node leaves the tree,
// its peer changes, its tree is freed, its window is destroyed).
extern JX_API Object* gAKCtlPeer[64 * 4096];
extern JX_API Ref<JXEvent> gAKClickEvent;  // reused for every natively clicked control
// The toolbar view built natively in each window's life (0 when none yet).
extern JX_API Object* gAKToolbarBuilt[64];
// The text view behind a native text view (a new reference), null for any other slot.
JX_API Ref<JXTextView> jxAKTextViewAt(int32_t win, int32_t node);

// After a native event or action reached the toolkit: displays what it
// marked, closes queued windows soon (on the main queue) and ends the native
// loop once the application has stopped.
JX_API void jxAKAfterNative();

// The macOS node-store parameters: walks of 4096, a refused key is consumed
// (1), native changes after realizeTree, autoresize masks kept per node.
JX_API JXNodeStorePolicy jxAKNodePolicy();

// The text a secure field's placeholder shows for its buffer (at most cap
// bytes): one bullet per UTF-8 character.
JX_API std::string akBullets(const char* s, int32_t cap);

// The font families offered by fontFamilyName; every index outside 0..8
// names the last one.
JX_API const char* akFamily(int32_t i);

class JX_API JXAppKitDriver : public JXNodeStoreDriver {
    JX_CLASS(JXAppKitDriver, JXNodeStoreDriver)
public:
    JXAppKitDriver();
    void init();
    Ref<String> description() const override;

    // ---- own operations ----
    // Stores the application and installs the bridge's callbacks.
    static void attachApp(JXApplication* app);
    static void setInteractive(bool on);
    // Native user interface in use: interactive or capturing. Asked afresh at every decision.
    static bool nativeUI();
    // One node and its subtree; a surface composites as one transparency layer.
    void drawOne(JXNodeStore* t, int32_t i);
    // One node: native skip, callback or placeholder, child clip, children.
    void drawNode(JXNodeStore* t, int32_t i);
    // Whether a table lies above node i (node i itself not counted).
    bool isUnderTable(const JXNodeStore* t, int32_t i) const;

    // ---- contract: windows ----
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

    // ---- contract: events and loop ----
    void nextEvent(int32_t timeoutMs, JXEvent* ev) override;
    void pumpMessages(int32_t timeoutMs, JXEvent* ev) override;
    void modalBegin(int32_t handle, int32_t owner) override;
    void modalEnd(int32_t handle, int32_t owner) override;
    int32_t windowAtPoint(int32_t x, int32_t y) override;
    int32_t trackDragStep(int32_t* x, int32_t* y) override;
    bool dragTrackingIsModal() override;
    Object* outlineItemAt(int32_t handle, int32_t node, int32_t x, int32_t y) override;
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
    bool setTurnHook(JXHookFn fn, int32_t ms) override;
    void setPostedHook(JXHookFn fn) override;
    void wakeForPosted() override;
    void setBusy(bool busy, const char* reason) override;
    int32_t nowMs() override;
    int32_t nowUs() override;

    // ---- contract: drawing ----
    void treeSetUserDraw(JXUserDrawFn fn, void* ud) override;
    void treeDraw(void* tree, int32_t start, int32_t clx, int32_t cly, int32_t clw, int32_t clh) override;
    Ref<JXGraphics> beginViewDraw(int32_t ax, int32_t ay, int32_t aw, int32_t ah) override;
    void endViewDraw() override;
    void setDrawOffset(int32_t x, int32_t y) override;
    bool scrollsNatively() override;

    // ---- contract: text and fonts ----
    int32_t textWidth(const char* s, int32_t size) override;
    int32_t textWidthStyled(const char* s, const char* family, int32_t size, bool bold, bool italic) override;
    int32_t textWidthWeight(const char* s, const char* family, int32_t size, int32_t weight, bool italic) override;
    int32_t textAscent(const char* family, int32_t size, int32_t weight, bool italic) override;
    int32_t fontFamilyCount() override;
    int32_t fontFamilyName(int32_t idx, char* out, int32_t cap) override;

    // ---- contract: panels, services and OpenGL (JXAppKitDriverServices.cpp); the
    // peer pop-up menu (JXAppKitDriver.cpp); native scrolling (JXAppKitViews.cpp) ----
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
    void nowUTC(int32_t* out7) override;
    int32_t localOffsetMinutes() override;
    bool settingGet(const char* domain, const char* key, char* out, int32_t cap) override;
    bool settingSet(const char* domain, const char* key, const char* value) override;
    bool settingRemove(const char* domain, const char* key) override;
    int32_t runPopupMenu(Object* peer, int32_t x, int32_t y) override;
    int32_t listDir(const char* path, char* out, int32_t outCap) override;
    int32_t fileDelete(const char* path) override;
    int32_t fileRename(const char* src, const char* dst) override;
    int32_t fileCopy(const char* src, const char* dst) override;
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
    void* menuBuild(const JXMenuDef* defs, int32_t n, int32_t screenW) override;
    void menuShow(void* menu, int32_t show) override;
    int32_t menuItemOrd(void* menu, int32_t titleOrd, int32_t itemObj) override;
    void menuCheck(void* menu, int32_t titleOrd, int32_t itemOrd, int32_t on) override;
    void menuEnable(void* menu, int32_t titleOrd, int32_t itemOrd, int32_t on) override;
    int32_t alertRun(int32_t icon, const char* lines, const char* buttons, int32_t defaultBtn) override;

    // ---- native controls, fields, menus and the toolbar (JXAppKitControls.cpp) ----
    static int32_t alignOf(Object* peer);
    static int32_t toggleState(Object* peer, int32_t kind);
    static int32_t menuTag(int32_t titleOrd, int32_t itemOrd);
    // Automation hooks: -1 (controlFrame: 0) for a tree without a window.
    int32_t controlEnabled(void* tree, int32_t node);
    int32_t controlChecked(void* tree, int32_t node);
    int32_t controlFrame(void* tree, int32_t node, int32_t* x, int32_t* y, int32_t* w, int32_t* h);
    int32_t controlAlign(void* tree, int32_t node);
    // Forgets every toolkit view reachable through window handle's controls.
    static void clearNativePeers(int32_t handle);
    void realizeTree(int32_t handle, void* tree) override;
    // A realized push button while the user has keyboard navigation on.
    bool controlTakesFocus(void* tree, int32_t obj) override;
    bool toolbarInChrome() override;
    int32_t menuPopUp(int32_t handle, const char* const* titles, const int32_t* flags, int32_t n, int32_t x,
                      int32_t y) override;
    void structRemoveChild(void* h, int32_t parent, int32_t child) override;
    void structSetPeer(void* h, int32_t i, Object* peer) override;
    void structFree(void* h) override;

    // ---- native tables, outlines and scroll views (JXAppKitViews.cpp) ----
    static void installViewHooks();
    void realizeTable(JXNodeStore* s, int32_t win, int32_t i, int32_t x, int32_t y, int32_t w, int32_t h);
    void realizeScroll(JXNodeStore* s, int32_t win, int32_t i, int32_t x, int32_t y, int32_t w, int32_t h);
    void reparentIntoScrolls(JXNodeStore* s, int32_t win);
    // Each control of the window shown only inside the ancestors that clip it.
    void clipToViews(JXNodeStore* s, int32_t win);
    // The realized scroll view whose document holds node j's control or GL
    // surface (-1: none, it is on the window) and j's frame in that document.
    int32_t scrollDocumentFrame(JXNodeStore* s, int32_t win, int32_t j, int32_t* x, int32_t* y, int32_t* w,
                                int32_t* h);
    // Every frame the program sets reaches the control, masked or not.
    void structSetFrame(void* h, int32_t i, int32_t x, int32_t y, int32_t w, int32_t ht) override;
    // The view behind node (view: the one its slot held) is going.
    static void forgetNativeView(int32_t win, int32_t node, Object* view);

    // ---- the native text view (JXAppKitTextView.cpp) ----
    void realizeTextView(JXNodeStore* s, int32_t win, int32_t i, int32_t x, int32_t y, int32_t w, int32_t h);
    void textViewSetAll(int32_t handle, int32_t node, const char* text, int32_t nbytes, const int32_t* runs,
                        int32_t nruns) override;
    void textViewReplace(int32_t handle, int32_t node, int32_t start, int32_t len, const char* text, int32_t nbytes,
                         const int32_t* runs, int32_t nruns, int32_t attrsOnly) override;
    void textViewSize(int32_t handle, int32_t node, int32_t* nbytes, int32_t* nruns) override;
    int32_t textViewRead(int32_t handle, int32_t node, char* buf, int32_t cap, int32_t* runs,
                         int32_t maxRuns) override;
    void textViewSelection(int32_t handle, int32_t node, int32_t* start, int32_t* len) override;
    void textViewSetSelection(int32_t handle, int32_t node, int32_t start, int32_t len) override;
    int32_t textViewUndo(int32_t handle, int32_t node, int32_t what) override;
    void textViewSetTyping(int32_t handle, int32_t node, int32_t flags, int32_t colour, int32_t size) override;
    void textViewFocus(int32_t handle, int32_t node) override;
    void textViewSetLook(int32_t handle, int32_t node, int32_t background, int32_t ink, int32_t caret,
                         int32_t selection, int32_t size, int32_t monospace) override;
    bool textViewTakeChange(int32_t handle, int32_t node, int32_t* start, int32_t* removed, int32_t* inserted,
                            int32_t* total) override;
    int32_t textViewReadRange(int32_t handle, int32_t node, int32_t start, int32_t len, char* buf, int32_t cap,
                              int32_t* runs, int32_t maxRuns) override;
    // ---- contract: drag and drop ----
    void windowLine(int32_t handle, int32_t on, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t hx,
                    int32_t hy, int32_t hw, int32_t hh) override;

protected:
    // ---- node store hooks: frame, visibility and enabled reach existing controls ----
    void nativeFrameChanged(JXNodeStore* s, int32_t i) override;
    void nativeShow(JXNodeStore* s, int32_t i, bool visible) override;
    void nativeEnable(JXNodeStore* s, int32_t i, bool on) override;
    // A field, text view, table or control taking or giving up the first
    // responder takes or gives back AppKit's keyboard focus too.
    void nativeFocus(JXNodeStore* s, int32_t i, bool on) override;

private:
    bool hasNative(const JXNodeStore* s, int32_t i) const;
    // After realizing: the toolkit's first responder takes AppKit's focus if its view was just made.
    void focusRealized(JXNodeStore* s);
    // A GL view's surface follows its node's absolute frame and hidden flag.
    void placeGL(JXNodeStore* s, int32_t i);
    bool inNativeRun_ = false;  // inside the native loop nextEvent runs
};
