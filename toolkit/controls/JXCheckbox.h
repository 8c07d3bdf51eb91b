// JXCheckbox, JXRadioButton and JXRadioGroup: two-state controls with a title.
// A group keeps at most one of its radio buttons on; each button refers to
// the group it was last added to weakly, the group holds its buttons strongly.
#pragma once

#include <cstdint>

#include "foundation/Array.h"
#include "toolkit/core/JXControl.h"

class JXRadioGroup;

// ---- JXCheckbox ---------------------------------------------------------------------------
class JX_API JXCheckbox : public JXControl {
    JX_CLASS(JXCheckbox, JXControl)
public:
    JXCheckbox() = default;

    Ref<String> description() const override;
    bool acceptsFirstResponder() override;
    // Toggles and fires while enabled.
    void mouseDown(JXEvent* e) override;

    // ---- operations (slot order) ----
    void attachTo(JXViewTree* t, JXRect frame) override;
    void drawRect(JXGraphics* g, JXRect dirty) override;
    int32_t kind() const override;
    virtual bool isChecked() const { return checked_; }
    // Stores the state and redraws; fires nothing.
    virtual void setChecked(bool c);

private:
    bool checked_ = false;
};

// ---- JXRadioButton ------------------------------------------------------------------------
class JX_API JXRadioButton : public JXControl {
    JX_CLASS(JXRadioButton, JXControl)
public:
    JXRadioButton() = default;

    Ref<String> description() const override;
    bool acceptsFirstResponder() override;
    // Turns itself on (through its group, which turns the others off) and
    // fires while enabled; a click never turns a radio button off.
    void mouseDown(JXEvent* e) override;

    // The group it was last added to, or null (also once that group is freed).
    JXRadioGroup* group() const { return group_.get(); }

    // ---- operations (slot order) ----
    void attachTo(JXViewTree* t, JXRect frame) override;
    void drawRect(JXGraphics* g, JXRect dirty) override;
    int32_t kind() const override;
    virtual bool isSelected() const { return selected_; }
    // Stores the state and redraws; fires nothing and leaves the group alone.
    virtual void setSelected(bool s);

protected:
    void dealloc() override;

private:
    friend class JXRadioGroup;
    bool selected_ = false;
    Weak<JXRadioGroup> group_;
};

// ---- JXRadioGroup -------------------------------------------------------------------------
class JX_API JXRadioGroup : public Object {
    JX_CLASS(JXRadioGroup, Object)
public:
    JXRadioGroup() = default;

    // The members in the order they were added.
    Array* buttons() const { return buttons_.get(); }

    // ---- operations (slot order) ----
    // Appends b (null is ignored) and makes this its group.
    virtual void add(JXRadioButton* b);
    // Turns chosen on and every other member off, in member order; fires nothing.
    virtual void select(JXRadioButton* chosen);
    // The first member that is on, or null.
    virtual Ref<JXRadioButton> selected() const;

protected:
    void dealloc() override;

private:
    Ref<Array> buttons_ = make<Array>();
};
