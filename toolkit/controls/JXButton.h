// JXButton and JXLabel: a push button and a static text. Both show their
// title, natively where the driver builds a widget for their node kind, and
// drawn here otherwise.
#pragma once

#include <cstdint>

#include "toolkit/core/JXControl.h"

// A push button: a click on it fires its action while it is enabled.
class JX_API JXButton : public JXControl {
    JX_CLASS(JXButton, JXControl)
public:
    JXButton() = default;

    // ---- operations (slot order) ----
    // Pushes the title as the node's spec, the button as its peer, and marks
    // the node selectable.
    void attachTo(JXViewTree* t, JXRect frame) override;
    int32_t kind() const override;
    // Reached only when the driver has no native button for the node.
    void drawRect(JXGraphics* g, JXRect dirty) override;
    // Enabled and shown by a native button the platform's Tab visits.
    bool acceptsFirstResponder() override;
};

// A static text. A click on an enabled label fires its action, like any control.
class JX_API JXLabel : public JXControl {
    JX_CLASS(JXLabel, JXControl)
public:
    JXLabel() = default;

    // ---- operations (slot order) ----
    void attachTo(JXViewTree* t, JXRect frame) override;
    int32_t kind() const override;
    // Reached only when the driver has no native label for the node.
    void drawRect(JXGraphics* g, JXRect dirty) override;
    // Sets the title and, when attached, pushes it as the node's spec.
    virtual void setText(const char* s);
    virtual const char* text() const { return title(); }
};
