// JXGroupBox: a passive frame with an optional title in its top edge, drawn
// around views placed over it. It takes no input and gets no native widget.
#pragma once

#include <cstdint>

#include "toolkit/core/JXView.h"

class JX_API JXGroupBox : public JXView {
    JX_CLASS(JXGroupBox, JXView)
public:
    JXGroupBox() = default;

    const char* title() const { return title_; }

    // ---- operations (slot order) ----
    // Frame and title; the inside is left unpainted so what lies behind shows.
    void drawRect(JXGraphics* g, JXRect dirty) override;
    int32_t kind() const override;
    // Keeps the pointer itself (the caller keeps the text alive as long as the
    // box); does not redraw.
    virtual void setTitle(const char* t) { title_ = t; }

private:
    const char* title_ = "";
};
