// JXTabView and JXTab: one of several content views at a time under a strip
// of tab buttons (a segmented control across the top). The strip exists only
// once the tab view is attached; tabs added before that are caught up then.
#pragma once

#include <cstdint>

#include "foundation/Array.h"
#include "foundation/String.h"
#include "toolkit/controls/JXSegmentedControl.h"
#include "toolkit/core/JXView.h"

// One tab. The label is borrowed: the text passed to addTab must outlive the tab.
class JX_API JXTab : public Object {
    JX_CLASS(JXTab, Object)
public:
    JXTab() = default;

    const char* label = "";
    Ref<JXView> content;

protected:
    void dealloc() override;
};

class JX_API JXTabView : public JXView {
    JX_CLASS(JXTabView, JXView)
public:
    JXTabView() = default;

    Ref<String> description() const override;
    // Builds the strip from the recorded tabs and mounts every content.
    void attachTo(JXViewTree* t, JXRect frame) override;
    int32_t kind() const override;
    // The view core's autoresizing, then relayout.
    void resizeSubviews(int32_t oldW, int32_t oldH, int32_t newW, int32_t newH) override;

    // ---- operations (slot order) ----
    // Appends a tab; while attached also extends the strip, mounts the content
    // and lays out. A null label is taken as "".
    virtual void addTab(const char* label, JXView* content);
    // Null outside [0, count) and for a tab without content.
    virtual Ref<JXView> contentAt(int32_t i) const;
    virtual int32_t count() const;
    virtual bool isTabVisible(int32_t i) const { return i == selected_; }
    // "" outside [0, count).
    virtual const char* labelAt(int32_t i) const;
    // Hides every content but the selected one.
    virtual void layoutTabs();
    // Adds the tab's content as a subview unless it already is one.
    virtual void mount(JXTab* t);
    // The strip's action.
    virtual void onStrip(JXControl* s);
    // Sizes the strip and every content to the bounds, then layoutTabs.
    virtual void relayout();
    // Selects tab i when it is a tab's index (other values are ignored). While
    // attached it also selects the strip's segment and shows that tab's
    // content alone, without firing the strip's action.
    virtual void selectTab(int32_t i);
    virtual Ref<JXView> selectedContent() const;
    virtual int32_t selectedIndex() const { return selected_; }
    virtual const char* selectedLabel() const;
    // Null outside [0, count).
    virtual Ref<JXTab> tabAt(int32_t i) const;

    JXSegmentedControl* strip() const { return strip_.get(); }
    int16_t stripHeight() const { return stripH_; }

protected:
    void dealloc() override;

private:
    Ref<Array> tabs_ = make<Array>();
    int32_t selected_ = 0;
    Ref<JXSegmentedControl> strip_;
    int16_t stripH_ = 20;
};
