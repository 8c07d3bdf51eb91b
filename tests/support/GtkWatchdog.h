// A deadline for a GUI case of the GTK build whose modal loop (an alert, a
// dialog, the toolkit's file panel) waits for input the case gives from a
// timer or another thread: once it passes, `end` runs from the main loop,
// which every modal loop of this build turns, and again every 100 ms until
// the case stops the watchdog, so the case ends what it opened and fails in
// seconds instead of hanging its suite. The default `end` cancels every
// alert and dialog the bridge runs and the toolkit's modal window.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include "bridge-gtk/jx_gtk.h"
#include "bridge-gtk/jx_gtk_menus.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXWindow.h"

namespace jxgui {

// Cancels what is modal now: the bridge's alerts and dialogs (innermost
// first to answer), then the toolkit's session window by its close box.
inline void endModals() {
    if (jx_gtk_test_end_modals() > 0) return;  // the loops beneath end on later turns
    if (gApp && gApp->modalWindow()) jx_gtk_test_close_request(gApp->modalWindow()->handle());
}

class GtkWatchdog {
public:
    explicit GtkWatchdog(int ms, std::function<void()> end = endModals)
        : end_(std::move(end)), due_(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)) {
        id_ = jx_gtk_test_every(100, &GtkWatchdog::tick, this);
    }
    ~GtkWatchdog() { stop(); }
    GtkWatchdog(const GtkWatchdog&) = delete;
    GtkWatchdog& operator=(const GtkWatchdog&) = delete;

    // Once the loop has returned; adds a failure saying why when it fired.
    void stop() {
        if (id_) jx_gtk_test_every_stop(id_);
        id_ = 0;
        if (fired_ && !reported_) {
            reported_ = true;
            ADD_FAILURE() << "the watchdog ended what was still open: the case's loop did not end by itself";
        }
    }
    bool fired() const { return fired_; }

private:
    static int tick(void* p) {
        auto* self = static_cast<GtkWatchdog*>(p);
        if (!self->fired_ && std::chrono::steady_clock::now() < self->due_) return 1;
        self->fired_ = true;
        self->end_();
        return 1;  // again, until stopped
    }
    std::function<void()> end_;
    std::chrono::steady_clock::time_point due_;
    unsigned id_ = 0;
    bool fired_ = false, reported_ = false;
};

// The application's run with the program's `delegate`, `turn` run every
// 10 ms until it stops the run; a watchdog stops it after `ms` (and the case
// fails). The run's answer.
inline int32_t runWithTurn(JXApplication* app, JXApplicationDelegate* delegate, JXApplication::TurnFn turn,
                           int ms = 15000) {
    app->setDelegate(delegate);
    app->everyTurn(turn, 10);
    GtkWatchdog dog(ms, [] {
        if (gApp) gApp->stop();
    });
    const int32_t r = app->run();
    dog.stop();
    app->everyTurn(nullptr, 0);
    return r;
}

}  // namespace jxgui
