// The demo's form window: its views come from the resource file demo/form.rsc
// (built into the executable), loaded into a plain backdrop. The demo makes
// one class of its own for the form ("DemoSwatch") through a registered
// factory, takes the name field as an outlet and wires "close:" to the
// window's Close button.
#pragma once

#include <cstdio>
#include <cstring>

#include "demo_form_rsc.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXControl.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/resources/JXDesignable.h"
#include "toolkit/resources/JXRsc.h"
#include "toolkit/resources/JXRscInstance.h"
#include "toolkit/text/JXTextField.h"

namespace gallery {

class FormBackdrop : public JXView {
public:
    void drawRect(JXGraphics* g, JXRect) override { g->fillRectRGB(bounds(), 250, 248, 240); }
};

// A block of the demo's blue, made by name for the form.
class DemoSwatch : public JXView {
public:
    void drawRect(JXGraphics* g, JXRect) override { g->fillRectRGB(bounds(), 0x30, 0x70, 0xC0); }
};

inline Object* demoFactory(const char* cls) {
    return cls && std::strcmp(cls, "DemoSwatch") == 0 ? new DemoSwatch() : nullptr;
}

// The form's owner: the outlets and actions the resource file names.
class FormOwner : public Object, public JXDesignable {
public:
    Ref<JXWindow> window;
    Ref<JXTextField> nameField;
    Ref<JXRscInstance> form;

    bool setOutlet(const char* name, Object* value) override {
        if (std::strcmp(name, "nameField") != 0) return false;
        nameField = jxCast<JXTextField>(value);
        return true;
    }
    bool wireAction(const char* name, JXControl* control) override {
        if (std::strcmp(name, "close:") != 0) return false;
        control->setAction(JXControl::Action(this, &FormOwner::close));
        return true;
    }
    void close(JXControl*) {
        std::printf("jaxtor-demo: the form says goodbye to %s\n", nameField ? nameField->text() : "nobody");
        if (gApp && window) gApp->closeWindowLater(window);
    }

    // Opens the window at `frame` and loads the form into it; false when either fails.
    bool open(JXApplication* app, JXRect frame) {
        static bool registered = false;
        if (!registered) {
            JXRsc::registerViewFactory(&demoFactory);
            registered = true;
        }
        Ref<FormBackdrop> backdrop = make<FormBackdrop>();
        window = make<JXWindow>();
        window->open("Jaxtor form", frame, backdrop);
        if (!window->isOpen()) return false;
        form = JXRsc::load(kDemoFormRsc, int32_t(sizeof kDemoFormRsc), 1, this, backdrop);
        if (!form) return false;
        window->resizesContent = true;
        app->addWindow(window);
        return true;
    }
};

}  // namespace gallery
