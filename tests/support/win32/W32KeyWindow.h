// A toolkit window of the test's own application, for tests that send real
// keys to it: the application is gApp while the test runs, the keyboard's
// state comes back afterwards, and the loop turns through the application
// until a condition holds.
#pragma once

#include <windows.h>

#include <functional>

#include "support/win32/W32Fixture.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/core/JXWindow.h"

class W32KeyWindowFixture : public W32Fixture {
protected:
    // The window's title and the size of its content.
    W32KeyWindowFixture(const char* title, int16_t w, int16_t h) : title_(title), w_(w), h_(h) {}

    void SetUp() override {
        W32Fixture::SetUp();
        GetKeyboardState(savedKeys);
        tree = make<JXViewTree>();
        root = make<JXView>();
        root->attachTo(tree, JXRect{0, 0, w_, h_});
        savedApp = gApp;
        app = make<JXApplication>();
        gApp = app;
    }
    void TearDown() override {
        SetKeyboardState(savedKeys);
        if (window) app->closeWindow(window);
        gApp = savedApp;
        window = nullptr;
        app = nullptr;
        root = nullptr;
        tree = nullptr;
        W32Fixture::TearDown();
    }
    // The window, showing the tree, in front of the application.
    void open() {
        window = make<JXWindow>();
        window->openWithTree(title_, JXRect{40, 40, w_, h_}, tree);
        ASSERT_TRUE(window->isOpen());
        app->addWindow(window);
        window->displayAll();
    }
    HWND top() { return hwnd(window->handle()); }

    // Each event the loop takes, before the application has it.
    virtual void answered(JXEvent*) {}
    // Turns of the application's loop until `done` holds; false when it
    // never does within `ms`.
    bool turnsUntil(const std::function<bool()>& done, DWORD ms = 20000) {
        auto ev = make<JXEvent>();
        for (DWORD start = GetTickCount(); !done();) {
            if (GetTickCount() - start > ms) return false;
            ev->init();
            d->nextEvent(20, ev.get());
            answered(ev.get());
            if (ev->kind != JXEventNone) app->dispatchEvent(ev.get());
        }
        return true;
    }
    // The window in front, the keyboard focus in `w` (the window itself, or
    // a native control of it).
    void focus(HWND w) {
        ASSERT_TRUE(turnsUntil([&] {
            if (GetForegroundWindow() != top()) SetForegroundWindow(top());
            if (GetFocus() != w) SetFocus(w);
            return GetForegroundWindow() == top() && GetFocus() == w;
        }));
    }

    Ref<JXViewTree> tree;
    Ref<JXView> root;
    Ref<JXApplication> app, savedApp;
    Ref<JXWindow> window;
    BYTE savedKeys[256] = {};

private:
    const char* title_;
    int16_t w_, h_;
};
