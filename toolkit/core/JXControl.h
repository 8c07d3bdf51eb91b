// JXControl: the base of every control. Adds an action (fired by a press on an
// enabled control, by Return on a window's default button, or by a driver
// when a native control changes), a title and a text alignment to JXView.
#pragma once

#include <cstdint>

#include "foundation/Callback.h"
#include "foundation/String.h"
#include "toolkit/core/JXView.h"


class JX_API JXControl : public JXView {
    JX_CLASS(JXControl, JXView)
public:
    // A plain function, Action(&fn), or an object and its method,
    // Action(obj, &Class::method), the object held weakly; a Block serves
    // through its invoke method (keep the block: it is held weakly too).
    using Action = Bound<void(JXControl*)>;

    JXControl() = default;

    Ref<String> description() const override;
    // Registers the control as its node's peer, so a native control's
    // reports find it.
    void attachTo(JXViewTree* t, JXRect frame) override;
    void mouseDown(JXEvent* e) override;
    // A control shown natively takes and gives back the native keyboard
    // focus with the first responder, so keys act on what the user sees.
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // ---- operations (slot order) ----
    virtual int32_t alignment() const { return align_; }
    // Calls the action with this control, once; nothing when its target is gone.
    virtual void fire();
    virtual void setAction(const Action& a) { action_ = a; }
    virtual void setAlignment(int32_t a);
    // The control keeps its own copy of the text, so callers may pass temporaries.
    virtual void setTitle(const char* s);

    const char* title() const { return title_->cString(); }
    const Action& action() const { return action_; }

protected:
    void dealloc() override;

private:
    Action action_;
    Ref<String> title_ = make<String>();
    int32_t align_ = JX_ALIGN_LEFT;
};
