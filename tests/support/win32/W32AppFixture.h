// An application over the Windows driver's test fixture, for tests that run
// toolkit windows as a program does: the test's own application (of class
// App) is gApp while it runs (the one before comes back after), and its loop
// turns through the driver's pump until a condition holds.
#pragma once

#include <windows.h>

#include <functional>

#include "support/win32/W32Fixture.h"
#include "toolkit/core/JXApplication.h"

template <class App = JXApplication>
class W32AppFixtureOf : public W32Fixture {
protected:
    void SetUp() override {
        W32Fixture::SetUp();
        savedApp = gApp;
        app = make<App>();
        gApp = app;
    }
    void TearDown() override {
        gApp = savedApp;
        app = nullptr;
        W32Fixture::TearDown();
    }

    // The application's loop, until `done` holds (false when it does not
    // within 20 s).
    bool runUntil(const std::function<bool()>& done) {
        auto ev = make<JXEvent>();
        for (DWORD start = GetTickCount(); !done();) {
            if (GetTickCount() - start > 20000) return false;
            ev->init();
            d->nextEvent(20, ev.get());
            app->dispatchEvent(ev.get());
            app->displayIfNeeded();
        }
        return true;
    }

    // Top-level window w in front and active, as after the user's click on it.
    bool activate(HWND w) {
        SetForegroundWindow(w);
        return runUntil([w] { return GetActiveWindow() == w; });
    }

    // The loop turns until the double-click time has passed, so the next
    // click is not one double click with the last.
    void outwaitDoubleClick() {
        const DWORD at = GetTickCount();
        runUntil([at] { return GetTickCount() - at > GetDoubleClickTime(); });
    }

    Ref<App> app;
    Ref<JXApplication> savedApp;
};

using W32AppFixture = W32AppFixtureOf<>;
