// JXNavigationView: a container dividing its width into a row of equal plain
// panes (the columns of a browser, say), each at least JX_NAV_MIN_PANE wide.
// Panes are made once the view is attached and never removed: lowering the
// count leaves the extra panes in place to the right.
#pragma once

#include <cstdint>

#include "foundation/Array.h"
#include "toolkit/core/JXView.h"

#define JX_NAV_MIN_PANE 60

class JX_API JXNavigationView : public JXView {
    JX_CLASS(JXNavigationView, JXView)
public:
    JXNavigationView() = default;

    Ref<String> description() const override;
    // Attaches, then makes and places the panes.
    void attachTo(JXViewTree* t, JXRect frame) override;
    int32_t kind() const override;
    // Places the panes again; their own subviews keep their frames.
    void resizeSubviews(int32_t oldW, int32_t oldH, int32_t newW, int32_t newH) override;

    // ---- operations (slot order) ----
    // The requested pane count (not the number made).
    virtual int32_t count() const { return paneCount_; }
    // Makes the missing panes; nothing while unattached.
    virtual void ensurePanes();
    virtual void layoutPanes();
    // Pane i (a negative i is pane 0), or null beyond the panes made.
    virtual Ref<JXView> paneAt(int32_t i);
    // Counts below 1 become 1.
    virtual void setPaneCount(int32_t n);

protected:
    void dealloc() override;

private:
    Ref<Array> panes_ = make<Array>();
    int32_t paneCount_ = 2;
};
