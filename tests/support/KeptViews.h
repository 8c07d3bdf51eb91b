// Views a program keeps after their window closed, driven through their
// setters, for the tests that the next window under the same handle feels
// nothing of them.
#pragma once

#include "foundation/String.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/controls/JXSlider.h"
#include "toolkit/core/JXView.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextView.h"

namespace jxtest {

// New text ("STALE", then "+more"), a red background and the focus for the
// text view; "STALE" for the field; the box checked; the slider at 90; then
// each of the four moved to `frame`, disabled and hidden.
inline void driveKeptViews(JXTextView* text, JXTextField* field, JXCheckbox* box, JXSlider* slider, JXRect frame) {
    text->setText(String::withCString("STALE"));
    text->insertText(String::withCString("+more"));
    text->setBackgroundColor(0xFF0000);
    text->focus();
    field->setText("STALE");
    box->setChecked(true);
    slider->setValue(90);
    for (JXView* v : {static_cast<JXView*>(text), static_cast<JXView*>(field), static_cast<JXView*>(box),
                      static_cast<JXView*>(slider)}) {
        v->setFrame(frame);
        v->setEnabled(false);
        v->setHidden(true);
    }
}

}  // namespace jxtest
