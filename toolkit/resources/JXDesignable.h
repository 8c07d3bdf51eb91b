// JXDesignable: an object that resource loading connects by name. The loader
// tests conformance (a dynamic cast to this interface) before it calls either
// operation for each outlet and action connection of a form.
#pragma once

#include "foundation/Object.h"

class JXControl;

class JX_API JXDesignable {
public:
    virtual ~JXDesignable() = default;
    // True when the outlet name was taken.
    virtual bool setOutlet(const char* name, Object* value) = 0;
    // True when the action name was taken.
    virtual bool wireAction(const char* name, JXControl* control) = 0;
};
