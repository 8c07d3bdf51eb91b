// JXWin32Driver: the Windows build's driver over Win32 and GDI. The driver
// object has no state of its own: every piece of driver state is a
// process-wide global (gW32...), since window procedures reach it without
// user data. The node store is the shared one with the Windows policy.
//
// Sections: records and constants · process-wide state · exported routines ·
// JXWin32Driver.
//
// The implementation is split by area: JXWin32Driver.cpp (boot, windows,
// driver answers), JXWin32Events.cpp (event pump, window procedures, posted
// work), JXWin32Paint.cpp (node store hooks, node painting, snapshots) and
// JXWin32Icons.cpp (window and application icons), JXWin32Controls.cpp
// (native controls and text measuring), JXWin32Fields.cpp (single-line
// edits), JXWin32Menus.cpp (menu bar, its shortcuts and pop-up menus) and
// JXWin32Toolbar.cpp (toolbars and their pictures), JXWin32Lists.cpp (list
// and tree views, row drags, the drop indicator), JXWin32Scroll.cpp (scroll
// containers) and JXWin32RichText.cpp (rich text views), whose records are in
// JXWin32Views.h; JXWin32Services.cpp (settings, fonts, files),
// JXWin32Dialogs.cpp (file, colour and font dialogs, alerts), JXWin32GL.cpp
// (OpenGL views), JXWin32Sound.cpp (sound output), JXGdiGraphics.cpp (the
// drawing contract over GDI) and W32Wide.cpp (UTF-16 conversion, system
// libraries); JXWin32.rc holds the library's common-controls manifest.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <atomic>
#include <string>

#include "drivers/win32/JXGdiGraphics.h"
#include "toolkit/core/JXNodeStore.h"

class JXEvent;
class JXImage;
class JXOutlineView;
class JXTableView;

// ---- records and constants ---------------------------------------------------------------
// The node record of this build: the shared fields plus the node's native child control.
struct W32Node : JXNode {
    HWND ctrl = nullptr;
    // The view became first responder before its control was made: the
    // control takes the focus once a realize pass makes it.
    bool wantsFocus = false;
    // The control's window region is the clip of the views above it.
    bool paneClipped = false;
};

constexpr int32_t W32_WINDOWS = 64;           // handles 1..63; entry 0 is never used
constexpr int32_t W32_CTRL_ID_BASE = 1000;    // control identifier = node index + this
constexpr UINT JX_W32_WM_POSTED = 0x8001;     // the posted-work wake message
constexpr UINT JX_W32_WM_RESIZED = 0x8002;    // a window's content size changed (one queued per window)
constexpr int32_t JX_W32_MANIFEST_ID = 101;   // the library's common-controls 6 manifest (JXWin32.rc)

// The signed low and high words of a message parameter (a point's x and y).
inline int16_t w32Lo16(LPARAM v) { return static_cast<int16_t>(v & 0xFFFF); }
inline int16_t w32Hi16(LPARAM v) { return static_cast<int16_t>((v >> 16) & 0xFFFF); }

// The Windows node-store parameters: walks of 256, a refused key is consumed,
// native changes apply at once.
JX_API JXNodeStorePolicy jxWin32NodePolicy();

// The field editor of this build: the shared record plus the view its edit
// reports to and the edit itself, so freeing the record can cut the edit loose.
struct W32Field : JXFieldEditor {
    Object* field = nullptr;  // the JXTextField, set when its edit is made
    HWND ctrl = nullptr;      // the edit control, null until made
    JXNodeStore* store = nullptr;  // the store and node that hold the record as their spec
    int32_t node = -1;
    wchar_t high = 0;         // a typed high surrogate, held until its low half comes
    bool wantsFocus = false;  // the field's view became the first responder before its edit was made
};

// ---- process-wide state --------------------------------------------------------------------
extern JX_API HINSTANCE gW32Inst;
extern JX_API int32_t gW32NextHandle;
extern JX_API int32_t gW32Native;
extern JX_API COLORREF gW32Face;
extern JX_API HBRUSH gW32FaceBrush;
extern JX_API HFONT gW32Font;
extern JX_API int32_t W32_UI_PX;
extern JX_API const char* gW32UiFace;
extern JX_API int32_t gW32FontH;
extern JX_API int32_t gW32LabelDY;
extern JX_API char gW32SysPath[300];
extern JX_API ULONG_PTR gW32ActCookie;
extern JX_API bool gW32Themed;
extern JX_API JXContentFn gW32ContentFn;
extern JX_API JXGdiGraphics* gW32Gfx;
extern JX_API HWND gW32PostedWin;
extern JX_API HMENU gW32Menu;
extern JX_API HICON gW32AppIcon;

// The window table, indexed by handle.
extern JX_API HWND gW32Hwnds[W32_WINDOWS];
extern JX_API char* gW32Title[W32_WINDOWS];
extern JX_API char* gW32Subtitle[W32_WINDOWS];
extern JX_API bool gW32Modified[W32_WINDOWS];
extern JX_API int32_t gW32WinW[W32_WINDOWS], gW32WinH[W32_WINDOWS];
extern JX_API int32_t gW32ScrollX[W32_WINDOWS], gW32ScrollY[W32_WINDOWS];
extern JX_API int32_t gW32ScrollMaxX[W32_WINDOWS], gW32ScrollMax[W32_WINDOWS];
extern JX_API int32_t gW32MinW[W32_WINDOWS], gW32MinH[W32_WINDOWS];
// The client size the window procedure last saw, and whether a resize
// message for it is queued.
extern JX_API int32_t gW32ClientW[W32_WINDOWS], gW32ClientH[W32_WINDOWS];
extern JX_API bool gW32ResizeQueued[W32_WINDOWS];

// Events and posted work.
extern JX_API JXHookFn gW32PostedFn;
extern JX_API std::atomic<int32_t> gW32PostedQueued;
extern JX_API JXEvent* gW32ClickEvent;

// Painting.
extern JX_API HDC gW32CurHdc;
extern JX_API JXNodeStore* gW32DrawTree;
extern JX_API JXUserDrawFn gW32UserFn;
extern JX_API void* gW32UserUd;
extern JX_API int32_t gW32DrawOX, gW32DrawOY;

// Native controls, fields, menus and toolbars.
extern JX_API JXNodeStore* gW32TreeOf[W32_WINDOWS];
extern JX_API HWND gW32Shield[W32_WINDOWS];
extern JX_API WNDPROC gW32EditProc;
extern JX_API HIMAGELIST gW32TbImages;
extern JX_API HDC gW32MeasureDC;
extern JX_API int32_t gW32MenuTestPick;
extern JX_API char gW32MenuTestTitles[512];

// Snapshots.
extern JX_API int32_t gW32SnapLoaded;
extern JX_API int32_t gW32UnderWine;

// ---- exported routines ----------------------------------------------------------------------
// A quit message queued when a box, a panel, a pop-up or a modal session
// begins (the program asked to quit just before), or posted while it waits
// for the user (by a timer, posted work, a window closed meanwhile), would
// end its loop and answer for the user: a dialog's loop ends on it with its
// first button, a menu's loop drops it, a panel's ends as cancelled. While
// any of them is up the thread's queue keeps no quit: it is taken out and
// held, and queued again once the outermost is over, so the application's
// loop ends on it after the user answered. take() begins a hold; giveBack(),
// called once on what take() gave, ends it.
struct W32HeldQuit {
    bool holding = false;
    static W32HeldQuit take();
    void giveBack();
};

// A child that passes a left press on to its top-level window at event
// coordinates (x, y) says where the press was on the screen: drags from it
// are measured from there.
void w32NotePress(HWND top, int32_t x, int32_t y, POINT screen);

// Files dropped on a top-level window: a drop list's files to the
// application at a client point; another program's OLE drags taken
// (w32AcceptDrags, as the window is made) and let go (w32RevokeDrags, as it
// is destroyed).
void w32DeliverDropList(HWND hwnd, HDROP drop, POINT p);
void w32AcceptDrags(HWND hwnd);
void w32RevokeDrags(HWND hwnd);

extern "C" {
JX_API int32_t w32HandleOf(HWND hwnd);
JX_API int32_t w32TopHandle(HWND hwnd, HWND* out);
JX_API bool w32VisualStyles(const INITCOMMONCONTROLSEX* icc);
JX_API void w32DpiScaling();
JX_API HFONT w32UiFont(int32_t px);
JX_API void w32SetBusy(bool busy);
// A window about to be destroyed leaves the modal sessions' records, and the
// windows it owns are cut loose (they would be destroyed with it).
JX_API void w32ModalForget(HWND w);
// A window made while a session with a window of its own runs waits like
// the ones open when it began: disabled until that session ends.
JX_API void w32ModalAdopt(HWND w);
// Whether w is a running modal session's own window (a panel).
JX_API bool w32IsModalOwnWindow(HWND w);
// Gives w the application's menu bar, or none for a session's own window,
// keeping its content's size.
JX_API void w32ApplyMenu(HWND w);
// The toolkit's modal sessions running now.
JX_API size_t w32ModalSessions();
// A box (alert or common dialog) begun outside every session holds w until
// it ends: false when there is none. Whether a box holds w. w leaves them,
// and a box or pop-up menu it owns is cut loose (it would go with w).
JX_API bool w32BoxAdopt(HWND w);
JX_API bool w32BoxHolds(HWND w);
JX_API void w32BoxForget(HWND w);
// Whether a pop-up menu of the driver's is up on this thread.
JX_API bool w32PopUpUp();
// Whether a modal session disabled w until it ends.
JX_API bool w32ModalWaits(HWND w);
// The application's run has passed its deadline (JX_AUTOQUIT): every loop
// the driver runs inside an event ends there.
JX_API bool w32DeadlinePassed();
// Handles the posted-work wake (posted blocks and run-loop timers) that a
// loop of the driver's own took or found queued, without touching input.
JX_API void w32RunPostedNow();
// A native control given the keyboard focus, at once when its window is the
// active one, else when that window is next activated (never activating it).
JX_API void w32FocusControl(HWND c);
// `now` was made in place of `old`, which is about to go.
JX_API void w32ControlReplaced(HWND old, HWND now);
JX_API void w32Place(HWND c, int32_t kind, int32_t x, int32_t y, int32_t w, int32_t h);
JX_API void w32_snap_load();
// A top-down 32-bit DIB section of w x h and its pixels; null (nothing to
// free) when it cannot be made.
JX_API HBITMAP w32NewDib(HDC dc, int32_t w, int32_t h, void** bits);
JX_API HWND w32Create(DWORD ex, const char* cls, const char* name, DWORD style, int32_t x, int32_t y, int32_t w,
                      int32_t h, HWND par, HMENU menu, HINSTANCE inst, void* param);
JX_API void w32SetText(HWND hwnd, const char* s);
JX_API int32_t w32GetText(HWND hwnd, char* out, int32_t cap);
JX_API LRESULT w32Send(HWND hwnd, UINT msg, WPARAM wp, const char* s);
JX_API void w32DrawText(HDC hdc, int32_t x, int32_t y, const char* s);
JX_API bool w32Same(const char* a, const char* b);
JX_API void w32SyncText(HWND c, const char* s);
// Scrolls the containers around a control that took the keyboard until it shows.
JX_API void w32ScrollFocusIntoView(HWND focus);
// A title for a button: its "&"s doubled, so each shows as written.
JX_API std::string w32PlainTitle(const char* s);
JX_API void w32SegFit(HWND c, int32_t w, int32_t h);
JX_API int32_t w32LabelDY(HFONT font);
JX_API void w32ValueChanged(HWND ctrl, int32_t value);
// WM_CTLCOLORSTATIC / WM_CTLCOLORBTN of a control: the brush it fills its
// background with.
JX_API LRESULT w32CtlColor(HDC dc, HWND control);
// The picture of a parent's content that its controls' backgrounds come from
// during one paint: WM_PRINTCLIENT of the parent answered from it (true), or
// left to the parent to draw (false: the picture itself is being drawn, or
// cannot be had). Forgotten when the parent paints again.
JX_API bool w32BackdropPrint(HWND parent, HDC dc);
// The window's controls that show its content behind them, within r (all
// when null), marked to be drawn again: the window clips its children.
JX_API void w32InvalidateSeeThrough(HWND win, const RECT* r);
JX_API void w32BackdropForget(HWND parent);
JX_API void w32FieldSubclass(HWND c);
JX_API int32_t w32FieldBand(HWND hwnd, int32_t* box);
JX_API void w32FieldBands(HWND hwnd, HDC hdc);
JX_API int32_t w32FieldEdge(HWND hwnd, HDC hdc);
JX_API void w32FieldChanged(HWND edit);
JX_API bool w32FieldSubmit(HWND edit, JXEvent* ev);
JX_API int32_t w32AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrSubmenu, const char* label);
JX_API UINT w32MenuShortcut(WPARAM vk);
// Menu bars the driver holds: the one shown and those replaced but not yet
// destroyed (a menu was open when they were replaced).
JX_API int32_t w32MenuBarsKept();
LRESULT CALLBACK w32FieldProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
JX_API void w32PrintChildren(HWND root, uint32_t* out, int32_t cw, int32_t ch);
JX_API HICON w32_app_icon_make(const uint8_t* data, int32_t w, int32_t h, int32_t format);
JX_API void w32_app_icon_apply(HWND hwnd);
JX_API DWORD_PTR w32SHGetFileInfoW(const wchar_t* path, DWORD attributes, void* info, UINT size, UINT flags);
JX_API void w32DestroyIcon(HICON icon);
LRESULT CALLBACK JXWin32Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK JXShield32Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK JXPosted32Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
}

// ---- JXWin32Driver -----------------------------------------------------------------------------
class JX_API JXWin32Driver : public JXNodeStoreDriver {
    JX_CLASS(JXWin32Driver, JXNodeStoreDriver)
public:
    JXWin32Driver();
    void init();
    Ref<String> description() const override;

    // ---- own operations ----
    HWND windowNative(int32_t handle);
    int32_t handleOf(HWND hwnd);
    int32_t isJXWindow(HWND hwnd);
    void composeTitle(int32_t handle);
    int32_t isEditClass(HWND hwnd);
    // Node i of store t and its subtree painted into gW32CurHdc.
    void drawOne(JXNodeStore* t, int32_t i);
    static W32Node* nodeOf(JXNodeStore* s, int32_t i) { return s->record<W32Node>(i); }

    // ---- native controls, menus and toolbars ----
    int32_t toggleState(Object* peer, int32_t k);
    int32_t alignOf(Object* peer);
    void pushAlign(HWND ctrl, int32_t kind, int32_t a);
    void syncFieldFromControl(HWND ctrl);
    static int32_t menuId(int32_t titleOrd, int32_t itemOrd);
    HWND w32MakeToolbar(HWND parent, int32_t nodeIdx, int32_t ax, int32_t ay, int32_t w, int32_t hh);
    void w32TbbInit(TBBUTTON* b);
    void w32ToolbarAdd(HWND tb, int32_t idCommand, const char* label, int32_t fsStyle, int32_t checked, int32_t image);
    void w32ToolbarAddSep(HWND tb);
    HIMAGELIST w32IconList();
    int32_t w32AddPicture(HIMAGELIST himl, const char* icon, JXImage* img);
    void w32DrawPicture(HDC hdc, const char* icon, JXImage* img);
    void w32FillRC(HDC hdc, int32_t x, int32_t y, int32_t w, int32_t h, COLORREF color);
    int32_t w32ItemImage(Object* tbw, int32_t j);

    // ---- list and tree views, scroll containers ----
    void tableFill(HWND lv, JXTableView* tv);
    // The list's rows counted again from the view (its columns stay).
    void tableReload(HWND lv, JXTableView* tv);
    void treeFill(HWND tv, JXOutlineView* o, Object* item, HTREEITEM hParent);
    void tablePushSelection(HWND lv, JXTableView* tv);
    void lvitemInit(LVITEMW* it);
    int32_t listRowHeight(HWND lv);
    // The window that scrolls node: its own container, or the list view of a
    // table it lies in (*isList 1); null when none.
    HWND scrollContainer(void* h, int32_t node, int32_t* isList);
    // The window node i's control lives in: the nearest scroll container
    // above the node (its document scrolls and clips the control), else top.
    // *x, *y go from window coordinates to that window's client coordinates.
    HWND hostOf(JXNodeStore* s, int32_t i, HWND top, int32_t* x, int32_t* y);
    // Node i's control moved into its host and placed at the node's frame there.
    void placeControl(JXNodeStore* s, int32_t i);
    // Each control shows, and takes the pointer, only within what the views
    // above it that clip their children leave visible (a window region).
    void clipToViews(JXNodeStore* s, int32_t handle);

    // ---- contract ----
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
    void windowLine(int32_t handle, int32_t on, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t hx, int32_t hy,
                    int32_t hw, int32_t hh) override;
    Object* outlineItemAt(int32_t handle, int32_t node, int32_t x, int32_t y) override;
    void textViewSetAll(int32_t handle, int32_t node, const char* text, int32_t nbytes, const int32_t* runs,
                        int32_t nruns) override;
    void textViewReplace(int32_t handle, int32_t node, int32_t start, int32_t len, const char* text, int32_t nbytes,
                         const int32_t* runs, int32_t nruns, int32_t attrsOnly) override;
    void textViewSize(int32_t handle, int32_t node, int32_t* nbytes, int32_t* nruns) override;
    int32_t textViewRead(int32_t handle, int32_t node, char* buf, int32_t cap, int32_t* runs, int32_t maxRuns) override;
    bool textViewTakeChange(int32_t handle, int32_t node, int32_t* start, int32_t* removed, int32_t* inserted,
                            int32_t* total) override;
    int32_t textViewReadRange(int32_t handle, int32_t node, int32_t start, int32_t len, char* buf, int32_t cap,
                              int32_t* runs, int32_t maxRuns) override;
    void textViewSelection(int32_t handle, int32_t node, int32_t* start, int32_t* len) override;
    void textViewSetSelection(int32_t handle, int32_t node, int32_t start, int32_t len) override;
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

    void* menuBuild(const JXMenuDef* defs, int32_t n, int32_t screenW) override;
    void menuShow(void* menu, int32_t show) override;
    int32_t menuItemOrd(void* menu, int32_t titleOrd, int32_t itemObj) override;
    void menuCheck(void* menu, int32_t titleOrd, int32_t itemOrd, int32_t on) override;
    void menuEnable(void* menu, int32_t titleOrd, int32_t itemOrd, int32_t on) override;
    int32_t menuPopUp(int32_t handle, const char* const* titles, const int32_t* flags, int32_t n, int32_t x,
                      int32_t y) override;
    void* fieldEditorNew(char* buf, int32_t cap) override;
    bool controlTakesFocus(void* tree, int32_t obj) override;
    void fieldEditorFree(void* ed) override;
    void structSetSpec(void* h, int32_t i, void* spec) override;
    void structFree(void* h) override;
    int32_t alertRun(int32_t icon, const char* lines, const char* buttons, int32_t defaultBtn) override;
    void modalBegin(int32_t handle, int32_t owner) override;
    void modalEnd(int32_t handle, int32_t owner) override;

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

protected:
    // ---- node store hooks: frame, visibility and enabled reach the node's control ----
    void nativeFrameChanged(JXNodeStore* s, int32_t i) override;
    void nativeShow(JXNodeStore* s, int32_t i, bool visible) override;
    void nativeEnable(JXNodeStore* s, int32_t i, bool on) override;
    void nativeFocus(JXNodeStore* s, int32_t i, bool on) override;
    bool realizeNode(JXNodeStore* s, int32_t handle, int32_t i, int32_t ax, int32_t ay, int32_t aw, int32_t ah,
                     bool belowTable) override;
    bool realizeGL(JXNodeStore* s, int32_t handle, int32_t i, int32_t ax, int32_t ay, int32_t aw, int32_t ah);
    bool realizeList(JXNodeStore* s, int32_t handle, int32_t i, int32_t ax, int32_t ay, int32_t aw, int32_t ah);
    bool realizeScroll(JXNodeStore* s, int32_t handle, int32_t i, int32_t ax, int32_t ay, int32_t aw, int32_t ah,
                       bool belowTable);
    bool realizeRichText(JXNodeStore* s, int32_t handle, int32_t i, int32_t ax, int32_t ay, int32_t aw, int32_t ah);
    void realizeFinish(JXNodeStore* s, int32_t handle) override;
    void focusMadeControls(JXNodeStore* s, int32_t handle);

public:
    void realizeTree(int32_t handle, void* tree) override;
};

#include "drivers/win32/JXWin32Views.h"
