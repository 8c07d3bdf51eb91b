// The value-bearing controls and the text field as native GTK widgets, driven
// by real pointer and key input (xdotool) under Xvfb: what the user does
// reaches the control's value and fires it once; what the program sets is
// shown without coming back as a user change.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "drivers/gtk/JXGtkDriver.h"
#include "support/GtkInput.h"
#include "support/GtkWindowTest.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/controls/JXPopUpButton.h"
#include "toolkit/controls/JXProgressBar.h"
#include "toolkit/controls/JXSlider.h"
#include "toolkit/controls/JXStepper.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/text/JXTextField.h"

using jxgui::pumpUntil;

namespace {

std::vector<JXControl*> gFires;
void noteFire(JXControl* c) { gFires.push_back(c); }
int firesOf(JXControl* c) {
    int n = 0;
    for (JXControl* f : gFires) n += f == c;
    return n;
}

class GtkControls : public jxgui::GtkWindowTest<> {
protected:
    GtkControls() : GtkWindowTest("controls", 360, 300) {}
    void SetUp() override {
        gFires.clear();
        GtkWindowTest::SetUp();
    }
    template <class V>
    Ref<V> add(JXRect f, const char* title = nullptr) {
        return GtkWindowTest::add<V>(f, title, JXControl::Action(&noteFire));
    }
};

class GtkControlsInput : public GtkControls {};

// ---- realizing ---------------------------------------------------------------------------------

TEST_F(GtkControls, EachValueControlGetsAWidgetShowingItsState) {
    Ref<JXCheckbox> box = add<JXCheckbox>(JXRect{10, 10, 140, 24}, "Wrap lines");
    box->setChecked(true);
    Ref<JXSlider> slider = add<JXSlider>(JXRect{10, 40, 200, 24});
    slider->setRange(10, 50);
    slider->setValue(30);
    Ref<JXPopUpButton> popup = add<JXPopUpButton>(JXRect{10, 70, 140, 30});
    popup->addItem("Red", 1);
    popup->addItem("Green", 2);
    popup->selectItem(1);
    Ref<JXStepper> stepper = add<JXStepper>(JXRect{10, 110, 100, 30});
    stepper->setRange(0, 9);
    stepper->setValue(4);
    Ref<JXProgressBar> bar = add<JXProgressBar>(JXRect{10, 150, 200, 20});
    Ref<Progress> p = Progress::withTotal(4);
    p->setCompletedUnitCount(1);
    bar->setProgress(p);
    pass();
    for (JXControl* c : std::initializer_list<JXControl*>{box.get(), slider.get(), popup.get(), stepper.get(), bar.get()})
        ASSERT_TRUE(jx_gtk_has_control(win, c->index())) << c->kind();
    EXPECT_EQ(jx_gtk_get_check(win, box->index()), 1);
    char buf[64];
    ASSERT_GT(jx_gtk_test_control_text(win, box->index(), buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "Wrap lines");
    EXPECT_EQ(jx_gtk_test_native_value(win, slider->index()), 30);
    int lo = 0, hi = 0;
    ASSERT_TRUE(jx_gtk_test_range(win, slider->index(), &lo, &hi));
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 50);
    EXPECT_EQ(jx_gtk_popup_item_count(win, popup->index()), 2);
    ASSERT_GT(jx_gtk_test_item_text(win, popup->index(), 1, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "Green");
    EXPECT_EQ(jx_gtk_test_native_value(win, popup->index()), 1);
    EXPECT_EQ(jx_gtk_test_native_value(win, stepper->index()), 4);
    EXPECT_EQ(jx_gtk_test_native_value(win, bar->index()), 250);
    EXPECT_TRUE(gFires.empty());
}

TEST_F(GtkControls, ProgramChangesReachTheWidgetsWithoutEchoingBack) {
    Ref<JXCheckbox> box = add<JXCheckbox>(JXRect{10, 10, 140, 24}, "On");
    Ref<JXRadioGroup> group = make<JXRadioGroup>();
    Ref<JXRadioButton> a = add<JXRadioButton>(JXRect{10, 40, 100, 24}, "A");
    Ref<JXRadioButton> b = add<JXRadioButton>(JXRect{120, 40, 100, 24}, "B");
    group->add(a);
    group->add(b);
    group->select(a);
    Ref<JXSlider> slider = add<JXSlider>(JXRect{10, 70, 200, 24});
    slider->setRange(0, 100);
    Ref<JXPopUpButton> popup = add<JXPopUpButton>(JXRect{10, 100, 140, 30});
    popup->addItem("One", 1);
    popup->addItem("Two", 2);
    Ref<JXStepper> stepper = add<JXStepper>(JXRect{10, 140, 100, 30});
    stepper->setRange(0, 9);
    Ref<JXProgressBar> bar = add<JXProgressBar>(JXRect{10, 180, 200, 20});
    Ref<Progress> p = Progress::withTotal(10);
    bar->setProgress(p);
    pass();
    pass();  // a pass over existing widgets with nothing changed sends nothing back

    box->setChecked(true);
    group->select(b);
    slider->setRange(0, 200);
    slider->setValue(150);
    popup->addItem("Three", 3);
    popup->selectItem(2);
    stepper->setRange(0, 20);
    stepper->setValue(12);
    p->setCompletedUnitCount(5);
    pass();
    jx_gtk_pump();

    EXPECT_EQ(jx_gtk_get_check(win, box->index()), 1);
    EXPECT_EQ(jx_gtk_get_check(win, a->index()), 0);
    EXPECT_EQ(jx_gtk_get_check(win, b->index()), 1);
    int lo = 0, hi = 0;
    ASSERT_TRUE(jx_gtk_test_range(win, slider->index(), &lo, &hi));
    EXPECT_EQ(hi, 200);
    EXPECT_EQ(jx_gtk_test_native_value(win, slider->index()), 150);
    EXPECT_EQ(jx_gtk_popup_item_count(win, popup->index()), 3);
    EXPECT_EQ(jx_gtk_test_native_value(win, popup->index()), 2);
    EXPECT_EQ(jx_gtk_test_native_value(win, stepper->index()), 12);
    EXPECT_EQ(jx_gtk_test_native_value(win, bar->index()), 500);
    // Nothing the program set came back as a user change.
    EXPECT_TRUE(gFires.empty());
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
    EXPECT_EQ(slider->intValue(), 150);
    EXPECT_EQ(popup->selectedIndex(), 2);
    EXPECT_EQ(stepper->intValue(), 12);

    // Items taken away leave the drop-down too.
    popup->removeAllItems();
    popup->addItem("Only", 9);
    popup->selectItem(0);
    pass();
    EXPECT_EQ(jx_gtk_popup_item_count(win, popup->index()), 1);
    char buf[32];
    ASSERT_GT(jx_gtk_test_item_text(win, popup->index(), 0, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "Only");
    EXPECT_TRUE(gFires.empty());
}

// Each native report applies to the control its class names, whatever value
// the widget reports, and fires once; a radio turned off by its group fires
// nothing.
TEST_F(GtkControls, NativeReportsApplyToTheControlAndFireOnce) {
    Ref<JXCheckbox> box = add<JXCheckbox>(JXRect{10, 10, 140, 24}, "Box");
    Ref<JXSlider> slider = add<JXSlider>(JXRect{10, 40, 200, 24});
    slider->setRange(0, 10);
    Ref<JXStepper> stepper = add<JXStepper>(JXRect{10, 70, 100, 30});
    stepper->setRange(0, 5);
    Ref<JXPopUpButton> popup = add<JXPopUpButton>(JXRect{10, 110, 140, 30});
    popup->addItem("x", 1);
    popup->addItem("y", 2);
    Ref<JXRadioButton> lone = add<JXRadioButton>(JXRect{10, 150, 100, 24}, "Lone");
    pass();
    struct Case {
        JXControl* c;
        int value;
        std::function<int()> read;
        int expect;
        int fires;
    } cases[] = {
        {box.get(), 1, [&] { return int(box->isChecked()); }, 1, 1},
        {box.get(), 0, [&] { return int(box->isChecked()); }, 0, 1},
        {slider.get(), 7, [&] { return slider->intValue(); }, 7, 1},
        {slider.get(), 99, [&] { return slider->intValue(); }, 10, 1},  // clamped by the control
        {stepper.get(), 3, [&] { return stepper->intValue(); }, 3, 1},
        {popup.get(), 1, [&] { return popup->selectedIndex(); }, 1, 1},
        {lone.get(), 0, [&] { return int(lone->isSelected()); }, 0, 0},
        {lone.get(), 1, [&] { return int(lone->isSelected()); }, 1, 1},
    };
    for (const Case& k : cases) {
        gFires.clear();
        jxGtkValueChanged(win, k.c->index(), k.value);
        EXPECT_EQ(k.read(), k.expect) << k.c->kind() << " " << k.value;
        EXPECT_EQ(firesOf(k.c), k.fires) << k.c->kind() << " " << k.value;
    }
    // Reports for pairs out of range or without a peer do nothing.
    gFires.clear();
    jxGtkValueChanged(win, 4095, 1);
    jxGtkValueChanged(-1, 0, 1);
    jxGtkValueChanged(win, JX_GTK_NODES, 1);
    jxGtkFieldChanged(win, box->index());  // not a text field
    EXPECT_TRUE(gFires.empty());
}

// A check box that counts the times it draws itself.
struct CountingCheckbox : JXCheckbox {
    int draws = 0;
    void drawRect(JXGraphics* g, JXRect r) override {
        ++draws;
        JXCheckbox::drawRect(g, r);
    }
};

TEST_F(GtkControls, NodesBeyondTheBridgeTableStaySelfDrawn) {
    Ref<CountingCheckbox> near = add<CountingCheckbox>(JXRect{10, 10, 140, 24}, "Near");
    // Pad the tree so the next check box lands beyond the native table.
    std::vector<Ref<JXView>> pads;
    while (pads.empty() || pads.back()->index() < JX_GTK_NODES - 1) {
        Ref<JXView> v = make<JXView>();
        root->addSubview(v, JXRect{0, 0, 1, 1});
        pads.push_back(v);
        ASSERT_LT(pads.size(), size_t(JX_GTK_NODES) + 8);
    }
    Ref<CountingCheckbox> far = add<CountingCheckbox>(JXRect{10, 40, 140, 24}, "Far");
    ASSERT_GE(far->index(), JX_GTK_NODES);
    pass();
    ASSERT_TRUE(pumpUntil([&] { return far->draws > 0; }));
    EXPECT_TRUE(jx_gtk_has_control(win, near->index()));
    EXPECT_EQ(near->draws, 0);
    // No widget was made for the far node under a wrapped index.
    EXPECT_FALSE(jx_gtk_has_control(win, far->index() - JX_GTK_NODES));
    far->setChecked(true);
    pass();
    EXPECT_EQ(jx_gtk_get_check(win, near->index()), 0);
}

// ---- real input --------------------------------------------------------------------------------

TEST_F(GtkControlsInput, RealClickTogglesACheckBoxOnce) {
    Ref<JXCheckbox> box = add<JXCheckbox>(JXRect{20, 20, 160, 30}, "Remember");
    pass();
    ASSERT_TRUE(jx_gtk_has_control(win, box->index()));
    ASSERT_TRUE(jxgui::clickAt(win, box->index(), 10, 15));
    ASSERT_TRUE(pumpUntil([&] { return box->isChecked(); }));
    ASSERT_TRUE(jxgui::clickAt(win, box->index(), 10, 15));
    ASSERT_TRUE(pumpUntil([&] { return !box->isChecked(); }));
    EXPECT_EQ(firesOf(box.get()), 2);
    EXPECT_EQ(jx_gtk_get_check(win, box->index()), 0);
}

TEST_F(GtkControlsInput, RealClickOnARadioButtonTurnsTheOthersOfItsGroupOff) {
    Ref<JXRadioGroup> group = make<JXRadioGroup>();
    Ref<JXRadioButton> r[3];
    for (int k = 0; k < 3; ++k) {
        r[k] = add<JXRadioButton>(JXRect{20, int16_t(20 + 40 * k), 160, 30}, ("Choice " + std::to_string(k)).c_str());
        group->add(r[k]);
    }
    group->select(r[0]);
    pass();
    ASSERT_TRUE(jxgui::clickAt(win, r[2]->index(), 10, 15));
    ASSERT_TRUE(pumpUntil([&] { return r[2]->isSelected(); }));
    EXPECT_FALSE(r[0]->isSelected());
    EXPECT_FALSE(r[1]->isSelected());
    EXPECT_EQ(group->selected().get(), r[2].get());
    // The native group agrees, and only the chosen button fired.
    EXPECT_EQ(jx_gtk_get_check(win, r[0]->index()), 0);
    EXPECT_EQ(jx_gtk_get_check(win, r[2]->index()), 1);
    EXPECT_EQ(gFires, (std::vector<JXControl*>{r[2].get()}));
    ASSERT_TRUE(jxgui::clickAt(win, r[1]->index(), 10, 15));
    ASSERT_TRUE(pumpUntil([&] { return r[1]->isSelected(); }));
    EXPECT_FALSE(r[2]->isSelected());
    EXPECT_EQ(gFires, (std::vector<JXControl*>{r[2].get(), r[1].get()}));
}

TEST_F(GtkControlsInput, SliderMovedByTheUserReachesTheControlsValue) {
    Ref<JXSlider> slider = add<JXSlider>(JXRect{20, 20, 300, 30});
    slider->setRange(0, 100);
    pass();
    ASSERT_TRUE(jx_gtk_has_control(win, slider->index()));
    // A press on the trough moves the knob there.
    ASSERT_TRUE(jxgui::clickAt(win, slider->index(), 240, 15));
    ASSERT_TRUE(pumpUntil([&] { return slider->intValue() > 50; }));
    EXPECT_EQ(slider->intValue(), jx_gtk_test_native_value(win, slider->index()));
    EXPECT_GE(firesOf(slider.get()), 1);
    EXPECT_EQ(gFires.size(), size_t(firesOf(slider.get())));
}

TEST_F(GtkControlsInput, PopUpChoiceMadeWithTheKeyboardSelectsTheItem) {
    Ref<JXPopUpButton> popup = add<JXPopUpButton>(JXRect{20, 20, 160, 34});
    popup->addItem("Small", 10);
    popup->addItem("Medium", 20);
    popup->addItem("Large", 30);
    popup->selectItem(0);
    pass();
    ASSERT_TRUE(jxgui::focusWindow(win));
    ASSERT_TRUE(jxgui::clickAt(win, popup->index(), 80, 17));
    // The list opens on the current item; two steps down and Return choose "Large".
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_popup_open(win, popup->index()) == 1; }));
    ASSERT_TRUE(jxgui::pressKey("Down"));
    ASSERT_TRUE(jxgui::pressKey("Down"));
    ASSERT_TRUE(jxgui::pressKey("Return"));
    ASSERT_TRUE(pumpUntil([&] { return popup->selectedIndex() == 2; }));
    EXPECT_EQ(popup->selectedTag(), 30);
    EXPECT_EQ(gFires, (std::vector<JXControl*>{popup.get()}));
}

TEST_F(GtkControlsInput, StepperClicksStepTheValueThroughItsRange) {
    Ref<JXStepper> stepper = add<JXStepper>(JXRect{20, 20, 120, 34});
    stepper->setRange(0, 3);
    stepper->setValue(2);
    pass();
    ASSERT_TRUE(jx_gtk_has_control(win, stepper->index()));
    // The arrow pair sits centred: "-" left of the middle, "+" right of it.
    ASSERT_TRUE(jxgui::clickAt(win, stepper->index(), 70, 17));
    ASSERT_TRUE(pumpUntil([&] { return stepper->intValue() == 3; }));
    // At the maximum a step up changes nothing and fires nothing; a step down does.
    ASSERT_TRUE(jxgui::clickAt(win, stepper->index(), 70, 17));
    ASSERT_TRUE(jxgui::clickAt(win, stepper->index(), 50, 17));
    ASSERT_TRUE(pumpUntil([&] { return stepper->intValue() == 2; }));
    EXPECT_EQ(firesOf(stepper.get()), 2);
}

std::vector<std::string> gTapTexts;
int gTapSecretless = 0;
void tapText(JXEvent* e) {
    if (e->kind != JXEventTextChanged) return;
    if (auto* s = jxCast<String>(e->data.get())) gTapTexts.push_back(s->cString());
    else ++gTapSecretless;
}

std::vector<std::string> gChanges, gSubmits;
void noteChange(JXTextField* f) { gChanges.push_back(f->text()); }
void noteSubmit(JXTextField* f) { gSubmits.push_back(f->text()); }

TEST_F(GtkControlsInput, TypingIntoAFieldFillsItsTextAndReturnSubmits) {
    struct Case {
        bool secure;
    } cases[] = {{false}, {true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.secure ? "secure" : "plain");
        gTapTexts.clear();
        gTapSecretless = 0;
        gEventTap = Bound<void(JXEvent*)>(&tapText);
        gChanges.clear();
        gSubmits.clear();
        Ref<JXTextField> field = make<JXTextField>();
        field->setSecure(k.secure);
        field->setOnChange(JXTextField::Callback(&noteChange));
        field->setOnSubmit(JXTextField::Callback(&noteSubmit));
        root->addSubview(field, JXRect{20, 20, 200, 34});
        pass();
        ASSERT_TRUE(jx_gtk_has_control(win, field->index()));
        ASSERT_TRUE(jxgui::focusWindow(win));
        ASSERT_TRUE(jxgui::clickAt(win, field->index(), 100, 17));
        ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_has_focus(win, field->index()); }));
        ASSERT_TRUE(jxgui::typeText("abc9"));
        ASSERT_TRUE(pumpUntil([&] { return std::strcmp(field->text(), "abc9") == 0; }));
        ASSERT_TRUE(jxgui::pressKey("Return"));
        ASSERT_TRUE(pumpUntil([&] { return !gSubmits.empty(); }));
        EXPECT_EQ(gChanges, (std::vector<std::string>{"a", "ab", "abc", "abc9"}));
        EXPECT_EQ(gSubmits, (std::vector<std::string>{"abc9"}));
        EXPECT_STREQ(field->text(), "abc9");  // Return is not inserted
        char shown[32];
        ASSERT_TRUE(jx_gtk_test_entry_text(win, field->index(), shown, sizeof shown));
        EXPECT_STREQ(shown, "abc9");
        if (k.secure) {
            EXPECT_TRUE(gTapTexts.empty());
            EXPECT_EQ(gTapSecretless, 4);
        } else {
            EXPECT_EQ(gTapTexts, gChanges);
        }
        // Text the program sets is shown, not reported.
        field->setText("set");
        pass();
        jx_gtk_pump();
        char buf[32];
        ASSERT_TRUE(jx_gtk_test_entry_text(win, field->index(), buf, sizeof buf));
        EXPECT_STREQ(buf, "set");
        EXPECT_EQ(gChanges.size(), 4u);
        gEventTap = nullptr;
        field->removeFromSuperview();
        pass();
    }
}

// A field typed into at its capacity keeps the entry and its text equal:
// what does not fit whole is not inserted, the caret stays where the user
// put it, and later keys still reach the text.
TEST_F(GtkControlsInput, TypingIntoAFullFieldInsertsOnlyWhatFits) {
    std::string e63;
    for (int k = 0; k < 63; ++k) e63 += "\xC3\xA9";  // 126 bytes
    struct Case {
        const char* what;
        std::string start;
        const char* typed;
        std::string want;  // after the typing, then End and BackSpace
    } cases[] = {
        {"full", std::string(127, 'x'), "z", std::string(126, 'x')},
        {"one byte left", e63, "zz", "z" + e63.substr(0, 124)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Ref<JXTextField> field = make<JXTextField>();
        root->addSubview(field, JXRect{20, 20, 300, 34});
        field->setText(k.start.c_str());
        ASSERT_EQ(std::string(field->text()), k.start);
        pass();
        ASSERT_TRUE(jx_gtk_has_control(win, field->index()));
        ASSERT_TRUE(jxgui::focusWindow(win));
        ASSERT_TRUE(jxgui::clickAt(win, field->index(), 150, 17));
        ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_has_focus(win, field->index()); }));
        ASSERT_TRUE(jxgui::pressKey("Home"));
        ASSERT_TRUE(jxgui::typeText(k.typed));
        ASSERT_TRUE(jxgui::pressKey("End"));
        ASSERT_TRUE(jxgui::pressKey("BackSpace"));
        ASSERT_TRUE(pumpUntil([&] { return std::string(field->text()) == k.want; })) << field->text();
        char shown[512];
        ASSERT_TRUE(jx_gtk_test_entry_text(win, field->index(), shown, sizeof shown));
        EXPECT_EQ(std::string(shown), k.want);
        field->removeFromSuperview();
        pass();
    }
}

// Undo in a field takes back what the user typed, step by step, and never
// what the program put there: a text set by the program (before the field
// shows or while the user edits it) starts the field's history afresh. Each
// step is real input or the program's set, and the text it leaves; a key that
// must change nothing is followed by a typed marker, whose text shows that
// the key was handled and changed nothing.
TEST_F(GtkControlsInput, UndoInAFieldTakesBackOnlyWhatTheUserTyped) {
    struct Step {
        const char* type;   // typed text, or null
        const char* key;    // else a key, or null
        const char* set;    // else the program's setText
        const char* after;  // the field's text after it; null: the next step shows it
    };
    const struct {
        const char* name;
        const char* start;  // set before the field shows
        std::vector<Step> steps;
        std::vector<std::string> never;  // texts no change may report
    } cases[] = {
        {"typed after the program's text, undone",
         "Task zero",
         {{"XY", nullptr, nullptr, "Task zeroXY"},
          {nullptr, "ctrl+z", nullptr, "Task zero"},
          {nullptr, "ctrl+z", nullptr, nullptr},
          {"Q", nullptr, nullptr, "Task zeroQ"}},
         {"", "Q"}},
        {"redo after undo",
         "Task zero",
         {{"XY", nullptr, nullptr, "Task zeroXY"},
          {nullptr, "ctrl+z", nullptr, "Task zero"},
          {nullptr, "ctrl+shift+z", nullptr, "Task zeroXY"},
          {nullptr, "ctrl+z", nullptr, "Task zero"},
          {nullptr, "ctrl+y", nullptr, "Task zeroXY"}},
         {""}},
        {"set while the user edits",
         "",
         {{"ab", nullptr, nullptr, "ab"},
          {nullptr, nullptr, "fresh", "fresh"},
          {nullptr, "ctrl+z", nullptr, nullptr},
          {"Q", nullptr, nullptr, "freshQ"},
          {nullptr, "ctrl+z", nullptr, "fresh"},
          {nullptr, "ctrl+z", nullptr, nullptr},
          {"W", nullptr, nullptr, "freshW"}},
         {"", "Q", "ab"}},
        {"set after an undo",
         "Task zero",
         {{"XY", nullptr, nullptr, "Task zeroXY"},
          {nullptr, "ctrl+z", nullptr, "Task zero"},
          {nullptr, nullptr, "Other", "Other"},
          {nullptr, "ctrl+shift+z", nullptr, nullptr},
          {nullptr, "ctrl+z", nullptr, nullptr},
          {nullptr, "End", nullptr, nullptr},
          {"Q", nullptr, nullptr, "OtherQ"}},
         {"", "Q", "Task zero", "Task zeroXY"}},
        {"several steps",
         "Task",
         {{"ab", nullptr, nullptr, "Taskab"},
          {nullptr, "BackSpace", nullptr, "Taska"},
          {nullptr, "Home", nullptr, nullptr},
          {"cd", nullptr, nullptr, "cdTaska"},
          {nullptr, "ctrl+z", nullptr, "Taska"},
          {nullptr, "ctrl+z", nullptr, "Taskab"},
          {nullptr, "ctrl+z", nullptr, "Task"},
          {nullptr, "ctrl+z", nullptr, nullptr},
          {nullptr, "End", nullptr, nullptr},
          {"Q", nullptr, nullptr, "TaskQ"},
          {nullptr, "ctrl+z", nullptr, "Task"},
          {nullptr, "ctrl+shift+z", nullptr, "TaskQ"}},
         {"", "Q"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gChanges.clear();
        Ref<JXTextField> field = make<JXTextField>();
        field->setText(c.start);
        field->setOnChange(JXTextField::Callback(&noteChange));
        root->addSubview(field, JXRect{20, 20, 260, 34});
        pass();
        ASSERT_TRUE(jx_gtk_has_control(win, field->index()));
        ASSERT_TRUE(jxgui::focusWindow(win));
        // The user clicks at the end of the text.
        ASSERT_TRUE(jxgui::clickAt(win, field->index(), 240, 17));
        ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_has_focus(win, field->index()); }));
        ASSERT_TRUE(jxgui::pressKey("End"));
        size_t setAt = 0;  // changes reported before the program's last set
        for (const Step& st : c.steps) {
            SCOPED_TRACE(st.type ? st.type : st.key ? st.key : st.set);
            if (st.type) ASSERT_TRUE(jxgui::typeText(st.type));
            else if (st.key) ASSERT_TRUE(jxgui::pressKey(st.key));
            else {
                field->setText(st.set);
                pass();
                setAt = gChanges.size();
            }
            if (!st.after) continue;
            ASSERT_TRUE(pumpUntil([&] { return std::strcmp(field->text(), st.after) == 0; })) << field->text();
            char shown[160];
            ASSERT_TRUE(jx_gtk_test_entry_text(win, field->index(), shown, sizeof shown));
            EXPECT_STREQ(shown, st.after);
        }
        for (size_t k = setAt; k < gChanges.size(); ++k)
            for (const std::string& bad : c.never) EXPECT_NE(gChanges[k], bad) << "change " << k;
        field->removeFromSuperview();
        pass();
    }
}

// The native field shows the placeholder the program gives, and its changes.
TEST_F(GtkControls, FieldShowsItsPlaceholder) {
    Ref<JXTextField> field = make<JXTextField>();
    field->setPlaceholder("Your name");
    root->addSubview(field, JXRect{20, 20, 200, 34});
    pass();
    ASSERT_TRUE(jx_gtk_has_control(win, field->index()));
    char buf[64];
    EXPECT_TRUE(jx_gtk_test_placeholder(win, field->index(), buf, sizeof buf));
    EXPECT_STREQ(buf, "Your name");
    field->setPlaceholder("Another");
    pass();
    EXPECT_TRUE(jx_gtk_test_placeholder(win, field->index(), buf, sizeof buf));
    EXPECT_STREQ(buf, "Another");
    field->setPlaceholder(nullptr);
    pass();
    EXPECT_FALSE(jx_gtk_test_placeholder(win, field->index(), buf, sizeof buf));
}

}  // namespace
