// JXApplication: the process's one application object. Owns the open windows
// and the menu bar, knows the key window, routes every event, and runs the
// main loop over the installed driver.
//
// Sections: delegate · JXApplication · process-wide state and entry points.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/Array.h"
#include "foundation/Callback.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXImage.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/core/JXViewDriver.h"
#include "toolkit/core/JXWindow.h"

class JXApplication;

// ---- delegate -------------------------------------------------------------------------------
// Implemented by the application program.
class JX_API JXApplicationDelegate : public Object {
public:
    // Once, after the driver booted: open the windows here. Non-zero ends `run`
    // with that result.
    virtual int32_t applicationDidStart(JXApplication* app) = 0;
    // After a window's content area changed size (optional).
    virtual void windowDidResize(JXApplication* /*app*/, JXWindow* /*win*/, int32_t /*width*/,
                                 int32_t /*height*/) {}
};

// ---- JXApplication -------------------------------------------------------------------------
class JX_API JXApplication : public JXResponder {
    JX_CLASS(JXApplication, JXResponder)
public:
    using DropHandler = Bound<void(const char*, int32_t, int32_t, int32_t)>;
    using TurnFn = void (*)();

    // Installs the tracking routine and, when none is installed, the build's driver.
    JXApplication();

    Ref<String> description() const override;

    // ---- operations (slot order) ----
    // Lists w: only listed windows are kept up to date on screen, get presses
    // and become the key window.
    virtual void addWindow(JXWindow* w);
    virtual void beginBusy(const char* reason);
    virtual bool boot();
    // Closes w and forgets it; the run stops when no window is left (while a
    // modal session runs, once it ends: see beginModal). A window's own
    // close() does the same for a window the application lists.
    virtual void closeWindow(JXWindow* w);
    virtual void closeWindowLater(JXWindow* w);
    virtual void deliverFileDrop(const char* path, int32_t window, int32_t x, int32_t y);
    virtual void deliverItemDrop(const char* item, int32_t window, int32_t x, int32_t y);
    virtual void deliverItemHover(const char* item, int32_t window, int32_t x, int32_t y);
    virtual void dispatchEvent(JXEvent* ev);
    virtual void displayIfNeeded();
    virtual void drainPendingCloses();
    virtual void endBusy();
    virtual void everyTurn(TurnFn fn, int32_t ms);
    virtual bool isRunning() const { return running_; }
    virtual void pump(int32_t ms);
    // 1: the driver did not boot; 2: no delegate; the delegate's non-zero
    // start result; else 0 when the loop ends.
    virtual int32_t run();
    virtual int32_t screenHeight() const { return screenH_; }
    virtual int32_t screenWidth() const { return screenW_; }
    virtual void setDelegate(JXApplicationDelegate* d) { delegate_ = d; }
    virtual void setDriver(JXViewDriver* d);
    virtual void setEventTap(const Bound<void(JXEvent*)>& t);
    virtual void setFileDropHandler(const DropHandler& h) { fileDropped_ = h; }
    virtual void setHeadless(bool on);
    virtual bool setIcon(const JXImage* img);
    virtual bool setIconPixels(const uint8_t* data, int32_t w, int32_t h, int32_t format);
    virtual void setItemDropHandler(const DropHandler& h) { itemDropped_ = h; }
    virtual void setItemHoverHandler(const DropHandler& h) { itemHovered_ = h; }
    virtual void setMenuBar(JXMenuBar* mb);
    virtual int32_t startDelegate();
    virtual void stop();
    virtual bool turnIsDriven() const { return driverCallsTurn_; }
    virtual Ref<JXWindow> windowAt(int32_t x, int32_t y);
    virtual Ref<JXWindow> windowWithHandle(int32_t h);

    Array* windows() const { return windows_.get(); }
    JXWindow* keyWindow() const { return keyWindow_.get(); }
    JXMenuBar* menuBar() const { return menuBar_.get(); }
    JXApplicationDelegate* delegate() const { return delegate_.get(); }
    int32_t busyCount() const { return busyCount_; }
    // The JX_AUTOQUIT deadline the running loop keeps itself, from before
    // applicationDidStart: the milliseconds left (0 once it has passed), or
    // -1 when it keeps none. Loops nested in the run (a panel's, an alert's,
    // a native dialog's) end on it too.
    int32_t deadlineLeftMs() const;

    // Called by JXWindow::close for a window this application lists: forgets
    // it and, when it was the last one of a running application, stops.
    void _windowClosing(JXWindow* w);
    // Called by drivers when the user pressed or typed in the window with
    // this handle, or the window system made it active, whatever took the
    // input (a native control, the frame): it becomes the key window (a
    // window not listed yet, once it is). While a modal session runs the key
    // window stays the one the session serves.
    void _windowTookInput(int32_t handle);

    // ---- modal sessions (a panel's or an alert's loop) ----
    // While one runs, input reaches its window alone (none for an alert): the
    // menu bar's items and shortcuts do not run (its items show disabled),
    // the windows beneath take no press, key, wheel or close request, and
    // Escape and the session window's close box call `cancel`. The driver is
    // told (modalBegin) so native input of the other windows stops too, a
    // window opened during the session included (it waits until the
    // outermost session ends); the session serves the
    // outer session's window, or else the key window, which it makes key
    // again when the outermost session ends.
    // Sessions nest; the innermost one rules. The last of the application's
    // own windows closing during a session ends the run once the outermost
    // session ends (the session's window is not one of them). Use
    // JXModalSession to begin and end one.
    void beginModal(JXWindow* w, const Bound<void()>& cancel);
    void endModal();
    bool inModal() const { return !modal_.empty(); }
    // The innermost session's window; null for an alert or without a session.
    JXWindow* modalWindow() const { return modal_.empty() ? nullptr : modal_.back().win.get(); }
    // Escape without Control: the key that cancels a modal session.
    static bool isCancelKey(const JXEvent* e);

protected:
    void dealloc() override;

private:
    // Takes w out of the window list (and the key window); false when not listed.
    bool forgetWindow(JXWindow* w);
    // Routes ev while a modal session runs; false when it is not the session's to route.
    bool dispatchModal(JXEvent* ev);
    // Listed windows that are no running session's own.
    uint32_t ownWindowCount() const;
    // No window of the application's own is left: the run stops, or, while a
    // session runs, once the outermost one ends.
    void lastWindowClosed();

    struct Modal {
        Weak<JXWindow> win;
        Bound<void()> cancel;
        int32_t handle = 0;  // what the driver was told, for its modalEnd
        int32_t owner = 0;
    };
    std::vector<Modal> modal_;
    bool stopAfterModal_ = false;

    Ref<JXApplicationDelegate> delegate_;
    Ref<Array> windows_ = make<Array>();
    Weak<JXWindow> keyWindow_;
    // A window not listed yet when the platform made it active (opened, then
    // listed): it becomes the key window once addWindow lists it.
    Weak<JXWindow> tookInputUnlisted_;
    // The key window before such a window took over; a modal session whose
    // window that is (a panel lists its window just before it runs) serves it.
    Weak<JXWindow> keyBeforeListing_;
    Ref<JXMenuBar> menuBar_;
    DropHandler fileDropped_;
    DropHandler itemDropped_;
    DropHandler itemHovered_;
    bool running_ = false;
    bool hasDeadline_ = false;
    int32_t deadline_ = 0;
    int32_t screenW_ = 0;
    int32_t screenH_ = 0;
    Ref<Array> pendingCloses_ = make<Array>();
    TurnFn turnFn_ = nullptr;
    int32_t turnMs_ = 0;
    bool driverCallsTurn_ = false;
    int32_t busyCount_ = 0;
};

// ---- process-wide state and entry points ---------------------------------------------------
// The running application, set by `run`.
extern JX_API Ref<JXApplication> gApp;

extern "C" {
// The driver's posted-work hook: runs the main run loop's pending work, then
// repaints and closes queued windows.
JX_API void jxRunPosted();
// The modal mouse-tracking loop behind gJXTrackMouse.
JX_API void jxTrackMouse(JXView* view, JXEvent* press);
}

// A modal session of the running application (gApp) for its lifetime; with
// no application it does nothing.
class JX_API JXModalSession {
public:
    explicit JXModalSession(JXWindow* w = nullptr, const Bound<void()>& cancel = nullptr);
    ~JXModalSession();
    JXModalSession(const JXModalSession&) = delete;
    JXModalSession& operator=(const JXModalSession&) = delete;

private:
    Ref<JXApplication> app_;
};

// The JX_AUTOQUIT deadline in milliseconds; 0 for none.
JX_API int32_t jxAutoQuitMs();
