// JXTestDriver: an in-memory implementation of the whole driver contract for
// tests (never shipped). It reuses the shared node store, records fake native
// controls when realising, logs every call outside the node store, keeps
// window handles 1..63 with reuse, paints through a recording JXTestGraphics
// into a per-window canvas, answers drags, pop-up menus and alerts from
// scripts, runs a fake millisecond clock and keeps settings in memory. Its
// mode makes it behave like one build where the builds differ.
//
// Sections: modes · call log · windows and painting · fake native controls ·
// scripts and clock · the contract.
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "JXTestGraphics.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXImage.h"
#include "toolkit/core/JXNodeStore.h"

// ---- modes ---------------------------------------------------------------------------------
// Each mode's node store is its build's (jxNodeStorePolicy<Build>()) with the
// test record.
enum class JXTestMode {
    // Windows-like: native changes at once, synchronous clipped repaint, events
    // returned from nextEvent.
    Win32,
    // GTK-like: native changes only once realised, deferred whole-window
    // repaint, input dispatched from inside the wait.
    Gtk,
    // macOS-like (headless): as GTK but autoresize masks stored, every optional
    // operation provided.
    AppKit,
};

const char* jxTestModeName(JXTestMode m);
JXNodeStorePolicy jxTestPolicy(JXTestMode m);

// The test driver's node record: a fake control number (0 for none).
struct JXTestNode : JXAutoresizeNode {
    int32_t ctrl = 0;
};

class JXTestDriver : public JXNodeStoreDriver {
    JX_CLASS(JXTestDriver, JXNodeStoreDriver)
public:
    explicit JXTestDriver(JXTestMode mode = JXTestMode::Gtk);
    static Ref<JXTestDriver> install(JXTestMode mode = JXTestMode::Gtk);  // into gDriver

    JXTestMode mode() const { return mode_; }

    // ---- call log ----
    // Every operation outside the node store (65-92) appends one entry.
    struct Call {
        int32_t op;
        std::vector<int64_t> args;
        std::string text;
    };
    std::vector<Call> log;
    int callCount(int32_t op) const;
    // Operation numbers in the order they were called.
    std::vector<int32_t> opSequence() const;

    // ---- windows and painting ----
    struct Window {
        bool exists = false;
        bool open = false;
        int32_t x = 0, y = 0, w = 0, h = 0;
        std::string title, subtitle, info, icon;
        bool modified = false;
        int32_t minW = 0, minH = 0;
        JXContentFn content = nullptr;
        void* ud = nullptr;
        bool paintPending = false;
        JXRect pendingRect{};
        int paints = 0;
        Ref<JXImage> canvas;  // w x h, white before each paint
    };
    Window* window(int32_t handle);
    int32_t openWindowCount() const;
    // Runs the deferred paints (GTK- and macOS-like modes).
    void flushPaints();
    // Paints the window now through its content function.
    void paint(int32_t handle, JXRect r);
    // Nodes handed to the user-draw callback by the last treeDraw calls.
    std::vector<int32_t> drawnNodes;
    Ref<JXTestGraphics> graphics;

    // ---- fake native controls ----
    struct Control {
        int32_t node = -1;
        int32_t window = 0;
        int32_t kind = 0;
        int32_t x = 0, y = 0, w = 0, h = 0;
        bool visible = true;
        bool enabled = true;
        std::string title;
        Object* peer = nullptr;
        int placements = 0;
        // What the control shows, read through the peer's native getters at
        // each realisation (as a real widget is refreshed from them).
        int32_t value = 0, minValue = 0, maxValue = 0, step = 0;
        bool wraps = false;
        bool checked = false;                // check box and radio button state
        int32_t fractionMille = 0;           // progress bar
        bool indeterminate = false;
        std::vector<std::string> items;      // pop-up item titles
        int32_t selected = -1;               // pop-up choice, -1 for none
        std::string placeholder;             // field editor
        bool secure = false;
        std::string validation;
    };
    std::vector<Control> controls;
    // Node i's control, or null.
    const Control* controlOf(void* h, int32_t i);
    // Whether the mode's build makes a native control for this node.
    bool hasNativeKind(int32_t kind, bool hasSpec) const;
    // Kinds this driver builds no control for, whatever the mode: their nodes
    // are drawn by their views, as on a build without that native widget.
    std::set<int32_t> selfDrawnKinds;

    // ---- the user working a fake native control ----
    // Each stores the change through the control's apply operation (or the
    // setter a driver uses for that kind), fires, and, in the GTK- and
    // macOS-like modes, runs the application's redraw pass at once. False when
    // node i of tree h has no control.
    bool userSetValue(void* h, int32_t i, int32_t v);         // slider, stepper
    bool userSelectItem(void* h, int32_t i, int32_t item);    // pop-up
    bool userToggle(void* h, int32_t i, bool on);             // check box, radio button
    bool userClick(void* h, int32_t i);                       // a native push button
    // Replaces the native entry's text (cut to the buffer) and reports it.
    bool userEditField(void* h, int32_t i, const char* text);

    // ---- scripts and clock ----
    std::deque<JXEvent*> events;  // owned; queued input for nextEvent
    void queueEvent(uint8_t kind, int16_t x, int16_t y, int32_t handle, int32_t a = 0, int32_t b = 0,
                    uint16_t key = 0, uint16_t modifiers = 0);
    // GTK-like input goes straight to this hook from inside nextEvent.
    void (*dispatchHook)(JXEvent* ev, void* ud) = nullptr;
    void* dispatchUd = nullptr;
    std::deque<std::pair<int32_t, int32_t>> dragSteps;  // positions until release
    bool nativeScrolling = true;  // scrollsNatively's answer
    bool nativeTables = true;     // false: tables are left to draw themselves
    Ref<Object> outlineItemAnswer;  // what outlineItemAt answers (borrowed by the caller)
    // Takes an optional operation away, as a driver without it would be.
    void withdraw(int32_t op) { setOptionalMask(optionalMask() & ~jxOptionalBit(op)); }
    bool modalDragTracking = true;  // dragTrackingIsModal's answer
    std::deque<int32_t> popUpAnswers;                  // menuPopUp answers (-1 when empty)
    std::deque<int32_t> popUpButtonAnswers;            // runPopupMenu answers (-1 when empty)
    std::deque<int32_t> alertAnswers;                  // alertRun answers (default button when empty)
    std::deque<std::string> fileAnswers;               // fileOpen / fileSave paths (cancel when empty)
    int32_t clockMs = 0;                               // advanced by waits
    std::map<std::string, std::string> settings;       // "domain\x1Fkey" -> value
    bool settingSetFails = false;                      // settingSet and settingRemove change nothing, answer false
    int postedRuns = 0;

    ~JXTestDriver() override;

    // ---- the contract (node store 65-92, 115 skeleton and 116-121 shared) ----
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
    bool toolbarInChrome() override;
    void windowLine(int32_t handle, int32_t on, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t hx,
                    int32_t hy, int32_t hw, int32_t hh) override;
    Object* outlineItemAt(int32_t handle, int32_t node, int32_t x, int32_t y) override;
    int32_t menuPopUp(int32_t handle, const char* const* titles, const int32_t* flags, int32_t n, int32_t x,
                      int32_t y) override;
    void textViewSetAll(int32_t handle, int32_t node, const char* text, int32_t nbytes, const int32_t* runs,
                        int32_t nruns) override;
    void textViewReplace(int32_t handle, int32_t node, int32_t start, int32_t len, const char* text,
                         int32_t nbytes, const int32_t* runs, int32_t nruns, int32_t attrsOnly) override;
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
    void realizeTree(int32_t handle, void* tree) override;
    int32_t editText(void* tree, int32_t obj, int32_t key, int32_t* caret, int32_t mode) override;
    void* menuBuild(const JXMenuDef* defs, int32_t n, int32_t screenW) override;
    void menuShow(void* menu, int32_t show) override;
    int32_t menuItemOrd(void* menu, int32_t titleOrd, int32_t itemObj) override;
    void menuCheck(void* menu, int32_t titleOrd, int32_t itemOrd, int32_t on) override;
    void menuEnable(void* menu, int32_t titleOrd, int32_t itemOrd, int32_t on) override;
    int32_t alertRun(int32_t icon, const char* lines, const char* buttons, int32_t defaultBtn) override;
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
    // Modal sessions as the driver hears them: each begin adds its (handle,
    // owner) and each end takes the innermost off (the test checks the pair).
    void modalBegin(int32_t handle, int32_t owner) override;
    void modalEnd(int32_t handle, int32_t owner) override;
    std::vector<std::pair<int32_t, int32_t>> modalStack;
    // Whether the platform's Tab visits push buttons (asked of button nodes only).
    bool controlTakesFocus(void* tree, int32_t obj) override;
    bool buttonsTakeFocus = false;

    // A menu bar as the driver keeps it: deep copies of the titles and items.
    struct Menu {
        std::vector<std::string> titles;
        std::vector<std::vector<std::string>> items;
        std::map<std::pair<int32_t, int32_t>, bool> checked, enabled;
        bool shown = false;
    };
    std::vector<Menu*> menus;  // owned

    bool booted = false;
    bool headless = false;
    JXApplication* attachedApp = nullptr;
    int32_t lastPointerWindow = 0;

protected:
    void nativeFrameChanged(JXNodeStore* s, int32_t i) override;
    void nativeShow(JXNodeStore* s, int32_t i, bool visible) override;
    void nativeEnable(JXNodeStore* s, int32_t i, bool on) override;
    bool realizeNode(JXNodeStore* s, int32_t handle, int32_t i, int32_t ax, int32_t ay, int32_t aw, int32_t ah,
                     bool belowTable) override;

private:
    void record(int32_t op, std::vector<int64_t> args = {}, const char* text = nullptr);
    Control* controlFor(JXNodeStore* s, int32_t i);
    void runPostedIfPending();
    void drawSubtree(JXNodeStore* s, int32_t start, JXRect clip);

    JXTestMode mode_;
    Window windows_[JX_MAX_WINDOWS + 1];
    JXUserDrawFn userDraw_ = nullptr;
    void* userDrawUd_ = nullptr;
    int32_t offsetX_ = 0, offsetY_ = 0;
    JXHookFn postedHook_ = nullptr;
    JXHookFn turnHook_ = nullptr;
    std::atomic<bool> wakePending_{false};
    std::map<std::pair<void*, int32_t>, int32_t> scrollPx_;
};
