// ControlHarness: one window of the test driver with a plain root view, to
// drive controls through the view core as an application does: presses go
// through the window's hit test, keys through its first responder, native
// changes through the driver's fake controls, paints through the recording
// graphics.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/JXTestDriver.h"
#include "toolkit/core/JXControl.h"
#include "toolkit/core/JXWindow.h"

namespace jxtest {

// The action target of a control: counts the calls and keeps the last sender.
struct ActionCounter : Object {
    int fired = 0;
    JXControl* last = nullptr;
    void act(JXControl* c) {
        ++fired;
        last = c;
    }
    JXControl::Action action() { return JXControl::Action(this, &ActionCounter::act); }
};

struct ControlHarness {
    Ref<JXTestDriver> driver;
    Ref<JXWindow> window;
    Ref<JXView> root;

    // Installs a driver of that mode, with no native control for the kinds
    // in selfDrawn, and opens a 400 x 300 window.
    void open(JXTestMode mode, std::set<int32_t> selfDrawn = {}) {
        driver = JXTestDriver::install(mode);
        driver->selfDrawnKinds = std::move(selfDrawn);
        window = make<JXWindow>();
        root = make<JXView>();
        window->open("Controls", JXRect{0, 0, 400, 300}, root);
        show();
    }
    void close() {
        if (window) window->close();
        window = nullptr;
        root = nullptr;
        driver = nullptr;
        gDriver = nullptr;
    }

    void* store() const { return window->tree()->structHandle(); }

    // Adds v to the root view at f.
    template <class V>
    Ref<V> add(Ref<V> v, JXRect f) {
        root->addSubview(v, f);
        return v;
    }

    // A display pass: realises the native controls and runs the paints.
    void show() {
        driver->graphics->clearCalls();
        window->displayAll();
        driver->flushPaints();
    }

    // The fake native control of v's node, or null when it is self-drawn.
    const JXTestDriver::Control* control(JXView* v) const { return driver->controlOf(store(), v->index()); }

    // A press at window point (x, y), through the window's hit test.
    void press(int16_t x, int16_t y) {
        Ref<JXEvent> e = make<JXEvent>();
        e->kind = JXEventMouseDown;
        e->x = x;
        e->y = y;
        e->handle = window->handle();
        window->dispatchMouse(e);
    }
    // A press at a point of v, in v's own coordinates.
    void pressIn(JXView* v, int16_t x, int16_t y) {
        const JXRect af = v->absoluteFrame();
        press(int16_t(af.x + x), int16_t(af.y + y));
    }
    void pressCentre(JXView* v) {
        const JXRect af = v->absoluteFrame();
        press(int16_t(af.x + af.w / 2), int16_t(af.y + af.h / 2));
    }
    // A click the way the build delivers it: through the fake native control
    // when there is one, else as a press on the self-drawn view.
    void click(JXView* v) {
        if (control(v)) driver->userClick(store(), v->index());
        else pressCentre(v);
    }

    // A key typed into the window (to its first responder).
    void key(uint16_t k) {
        Ref<JXEvent> e = make<JXEvent>();
        e->kind = JXEventKeyDown;
        e->key = k;
        e->handle = window->handle();
        window->dispatchKey(e);
    }
    void type(const char* s) {
        for (; *s; ++s) key(uint8_t(*s));
    }

    // What v drew at the last paint (calls bound to its absolute frame).
    std::vector<JXTestGraphics::Call> drawnBy(JXView* v) const {
        std::vector<JXTestGraphics::Call> out;
        const JXRect af = v->absoluteFrame();
        for (const auto& c : driver->graphics->calls)
            if (c.origin == af) out.push_back(c);
        return out;
    }
    // The calls of one operation v drew, in order.
    std::vector<JXTestGraphics::Call> drawnBy(JXView* v, JXTestGraphics::Op op) const {
        std::vector<JXTestGraphics::Call> out;
        for (const auto& c : drawnBy(v))
            if (c.op == op) out.push_back(c);
        return out;
    }
};

inline std::string modeName(const ::testing::TestParamInfo<JXTestMode>& info) {
    return jxTestModeName(info.param);
}

inline const auto kAllModes = ::testing::Values(JXTestMode::Win32, JXTestMode::Gtk, JXTestMode::AppKit);

}  // namespace jxtest
