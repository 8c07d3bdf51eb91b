// The macOS driver booted against the model of AppKit with native controls,
// and an application of type App attached to it, as a program's run has
// them: what the interactive model tests start from.
#pragma once

#include "drivers/appkit/JXAppKitDriver.h"
#include "toolkit/core/JXApplication.h"

namespace jxtest {

template <class App = JXApplication>
Ref<App> akBootInteractive(Ref<JXAppKitDriver>& d) {
    d = make<JXAppKitDriver>();
    gDriver = d.get();
    Ref<App> app = make<App>();
    app->setDriver(d.get());  // interactive: native user interface
    int32_t w = 0, h = 0;
    d->boot(&w, &h);
    gApp = app;
    return app;
}

}  // namespace jxtest
