// The demo's controls window: every control of the toolkit on one page, wired
// together so that using one shows in another (the slider drives the progress
// bar, the stepper and pop-up report in the status line, the button greets
// whoever is named in the name field).
#pragma once

#include <cstdio>

#include "foundation/Progress.h"
#include "foundation/String.h"
#include "toolkit/controls/JXBreadcrumb.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/controls/JXComboBox.h"
#include "toolkit/controls/JXDatePicker.h"
#include "toolkit/controls/JXPopUpButton.h"
#include "toolkit/controls/JXProgressBar.h"
#include "toolkit/controls/JXSlider.h"
#include "toolkit/controls/JXStepper.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/text/JXTextField.h"
#include "demo/MediaPage.h"

namespace gallery {

// The page behind the controls: a title bar and captions for each group.
class ControlsBackdrop : public JXView {
public:
    void drawRect(JXGraphics* g, JXRect) override {
        const JXRect b = bounds();
        // The OpenGL view lies beneath this drawing: leave its rectangle unpainted.
        const JXRect h = hole;
        g->fillRectRGB(JXRect{0, 0, b.w, h.y}, 244, 246, 250);
        g->fillRectRGB(JXRect{0, h.y, h.x, h.h}, 244, 246, 250);
        g->fillRectRGB(JXRect{int16_t(h.x + h.w), h.y, int16_t(b.w - h.x - h.w), h.h}, 244, 246, 250);
        g->fillRectRGB(JXRect{0, int16_t(h.y + h.h), b.w, int16_t(b.h - h.y - h.h)}, 244, 246, 250);
        g->fillRectRGB(JXRect{0, 0, b.w, 44}, 38, 70, 140);
        g->drawTextFontRGBA("Jaxtor controls", 16, 11, "sans-serif", 20, 700, false, 255, 255, 255, 255);
        static const struct {
            const char* text;
            int16_t x, y;
        } captions[] = {{"Buttons", 20, 56}, {"Choices", 20, 142}, {"Values", 250, 56}, {"Text fields", 250, 202},
                       {"Pickers", 20, 252}, {"OpenGL and sound", 20, 366}};
        for (const auto& c : captions)
            g->drawTextFontRGBA(c.text, c.x, c.y, "sans-serif", 13, 700, false, 38, 70, 140, 255);
    }
    JXRect hole{20, 384, 150, 100};
};

// Builds the page into its own view tree and keeps the controls it updates.
class ControlsPage : public Object {
public:
    Ref<JXViewTree> build(JXRect frame) {
        Ref<JXViewTree> tree = make<JXViewTree>();
        Ref<ControlsBackdrop> root = make<ControlsBackdrop>();
        root->attachTo(tree, frame);

        // Buttons and the status line.
        hello = make<JXButton>();
        hello->setTitle("Say hello");
        hello->setAction(JXControl::Action(this, &ControlsPage::sayHello));
        root->addSubview(hello, JXRect{20, 76, 100, 28});
        Ref<JXButton> off = make<JXButton>();
        off->setTitle("Disabled");
        root->addSubview(off, JXRect{130, 76, 90, 28});
        off->setEnabled(false);
        status = make<JXLabel>();
        status->setText("Ready.");
        root->addSubview(status, JXRect{20, 110, 210, 20});

        // Check boxes and a radio group.
        const char* checks[] = {"Bold", "Italic"};
        for (int i = 0; i < 2; ++i) {
            Ref<JXCheckbox> cb = make<JXCheckbox>();
            cb->setTitle(checks[i]);
            cb->setChecked(i == 1);
            root->addSubview(cb, JXRect{20, int16_t(162 + 26 * i), 100, 24});
        }
        sizes = make<JXRadioGroup>();
        const char* radios[] = {"Small", "Medium", "Large"};
        for (int i = 0; i < 3; ++i) {
            Ref<JXRadioButton> rb = make<JXRadioButton>();
            rb->setTitle(radios[i]);
            sizes->add(rb);
            root->addSubview(rb, JXRect{120, int16_t(162 + 26 * i), 110, 24});
        }
        Ref<Object> medium = sizes->buttons()->get(1);
        sizes->select(jxCast<JXRadioButton>(medium.get()));

        // A slider driving a progress bar, a pop-up and a stepper.
        done = make<Progress>();
        done->setTotalUnitCount(100);
        slider = make<JXSlider>();
        slider->setRange(0, 100);
        slider->setValue(40);
        slider->setAction(JXControl::Action(this, &ControlsPage::slid));
        root->addSubview(slider, JXRect{250, 72, 210, 24});
        bar = make<JXProgressBar>();
        bar->setProgress(done);
        root->addSubview(bar, JXRect{250, 104, 210, 14});
        colour = make<JXPopUpButton>();
        for (const char* c : {"Red", "Green", "Blue"}) colour->addItem(c, 0);
        colour->selectItem(2);
        colour->setAction(JXControl::Action(this, &ControlsPage::chose));
        root->addSubview(colour, JXRect{250, 132, 110, 28});
        stepper = make<JXStepper>();
        stepper->setRange(0, 10);
        stepper->setValue(3);
        stepper->setWraps(true);
        stepper->setAction(JXControl::Action(this, &ControlsPage::stepped));
        root->addSubview(stepper, JXRect{366, 132, 52, 28});  // room for a native +/- pair
        count = make<JXLabel>();
        root->addSubview(count, JXRect{424, 136, 50, 20});
        slid(slider);
        stepped(stepper);

        // Text fields: plain with a placeholder, secure, and a date template.
        name = make<JXTextField>();
        name->setPlaceholder("Your name");
        root->addSubview(name, JXRect{250, 220, 210, 26});
        Ref<JXTextField> password = make<JXTextField>();
        password->setSecure(true);
        password->setText("secret");
        root->addSubview(password, JXRect{250, 252, 210, 26});
        Ref<JXTextField> date = make<JXTextField>();
        date->setPlaceholder("Date: 99-99-9999");
        root->addSubview(date, JXRect{250, 284, 210, 26});
        date->setValidation("99-99-9999");  // the editor exists once attached

        // A combo box completing its text, a date picker and a path bar.
        fruit = make<JXComboBox>();
        for (const char* f : {"Apple", "Apricot", "Banana", "Cherry"}) fruit->addItem(f);
        fruit->setText("apr");
        fruit->setAction(JXControl::Action(this, &ControlsPage::completed));
        root->addSubview(fruit, JXRect{20, 270, 160, 26});
        day = make<JXDatePicker>();
        day->setDate(JXDate::make(2026, 1, 31));
        day->setAction(JXControl::Action(this, &ControlsPage::nextMonth));
        root->addSubview(day, JXRect{20, 302, 130, 26});
        path = make<JXBreadcrumb>();
        for (const char* p : {"Home", "Documents", "Projects", "Jaxtor", "Demo", "Screenshots"})
            path->addSegment(p, 0);
        path->setAction(JXControl::Action(this, &ControlsPage::walked));
        root->addSubview(path, JXRect{250, 324, 210, 24});  // narrow enough to elide its middle

        // A spinning triangle in an OpenGL view and a note to play.
        triangle = make<SpinningTriangle>();
        root->addSubview(triangle, root->hole);
        Ref<JXButton> note = make<JXButton>();
        note->setTitle("Play a note");
        note->setAction(JXControl::Action(this, &ControlsPage::play));
        root->addSubview(note, JXRect{186, 384, 110, 28});
        return tree;
    }

    void sayHello(JXControl*) {
        const char* who = name && name->text()[0] ? name->text() : "world";
        Ref<String> s = String::withFormat("Hello, %s!", who);
        status->setText(s->cString());
    }
    void play(JXControl*) {
        status->setText(playNote() ? "Playing a note." : "No sound output here.");
    }
    // Called once the window is open: the OpenGL view needs its surface.
    void startMedia() {
        if (!triangle->start()) status->setText("No OpenGL here.");
    }
    void slid(JXControl*) {
        done->setCompletedUnitCount(slider->intValue());
        bar->setNeedsDisplay();
    }
    void chose(JXControl*) {
        Ref<String> s = String::withFormat("Colour: %s", colour->selectedTitle());
        status->setText(s->cString());
    }
    void stepped(JXControl*) {
        Ref<String> s = String::withFormat("%d of 10", stepper->intValue());
        count->setText(s->cString());
    }

    void completed(JXControl*) {
        fruit->acceptCompletion();
        Ref<String> s = String::withFormat("Completed: %s", fruit->text());
        status->setText(s->cString());
    }
    // Each click steps a month, the day kept where the month allows.
    void nextMonth(JXControl*) {
        day->stepMonth(1);
        day->setNeedsDisplay();
    }
    void walked(JXControl*) {
        Ref<String> s = String::withFormat("Path: %s", path->titleAt(path->selection()));
        status->setText(s->cString());
    }

    Ref<JXButton> hello;
    Ref<JXLabel> status, count;
    Ref<JXRadioGroup> sizes;
    Ref<Progress> done;
    Ref<JXSlider> slider;
    Ref<JXProgressBar> bar;
    Ref<JXPopUpButton> colour;
    Ref<JXStepper> stepper;
    Ref<JXTextField> name;
    Ref<SpinningTriangle> triangle;
    Ref<JXComboBox> fruit;
    Ref<JXDatePicker> day;
    Ref<JXBreadcrumb> path;
};

}  // namespace gallery
