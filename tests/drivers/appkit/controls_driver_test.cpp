// The macOS driver's own decisions about native controls, fields, menus and
// the toolbar, against the recording stand-in of the bridge's C interface:
// which bridge calls each realization makes, in which order, and what the
// callbacks do with the toolkit views behind the controls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drivers/appkit/JXAppKitDriver.h"
#include "support/appkit/AKRecordingBridge.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/controls/JXPopUpButton.h"
#include "toolkit/controls/JXProgressBar.h"
#include "toolkit/controls/JXSegmentedControl.h"
#include "toolkit/controls/JXSlider.h"
#include "toolkit/controls/JXStepper.h"
#include "toolkit/controls/JXToolbar.h"
#include "toolkit/core/JXImage.h"
#include "toolkit/core/JXViewDriver.h"

namespace {

std::vector<JXControl*> gFires;
void noteFire(JXControl* c) { gFires.push_back(c); }

class AKControlsDriver : public ::testing::Test {
protected:
    void SetUp() override {
        saved = gDriver.get();
        gAKRec.reset();
        gAKRec.interactive = 1;
        gFires.clear();
        d = make<JXAppKitDriver>();
        gDriver = d.get();
        t = d->structNew();
        root = add(-1, JXKindView, 0, 0, 400, 300);
    }
    void TearDown() override {
        for (void* e : editors) d->fieldEditorFree(e);
        d->structFree(t);
        JXAppKitDriver::clearNativePeers(2);
        gDriver = saved.get();
    }
    int32_t add(int32_t parent, int32_t kind, int32_t x, int32_t y, int32_t w, int32_t h, Object* peer = nullptr) {
        const int32_t i = d->structAppend(t, kind, x, y, w, h);
        if (parent >= 0) d->structAddChild(t, parent, i);
        if (peer) d->structSetPeer(t, i, peer);
        return i;
    }
    // The calls of one realization that name window 2 and this node.
    std::vector<std::string> callsFor(int32_t node) const {
        const std::string key = " 2 " + std::to_string(node);
        std::vector<std::string> out;
        for (const std::string& l : gAKRec.log) {
            const size_t sp = l.find(' ');
            if (sp != std::string::npos && l.compare(sp, key.size(), key) == 0 &&
                (l.size() == sp + key.size() || l[sp + key.size()] == ' '))
                out.push_back(l);
        }
        return out;
    }
    void realize() {
        gAKRec.log.clear();
        d->realizeTree(2, t);
    }

    Ref<JXAppKitDriver> d;
    Ref<JXViewDriver> saved;
    void* t = nullptr;
    int32_t root = 0;
    std::vector<void*> editors;
};

TEST_F(AKControlsDriver, EachKindIsMadeOnceThenRefreshedInTheOrderOfItsRow) {
    char ok[] = "OK", name[] = "Name", wrap[] = "Wrap";
    char text[32] = "secret";
    Ref<JXCheckbox> box = make<JXCheckbox>();
    box->setChecked(true);
    Ref<JXSlider> slider = make<JXSlider>();
    slider->setRange(10, 50);
    slider->setValue(30);
    Ref<JXPopUpButton> popup = make<JXPopUpButton>();
    popup->addItem("Red", 1);
    popup->addItem("Green", 2);
    popup->selectItem(1);
    Ref<JXProgressBar> bar = make<JXProgressBar>();
    Ref<JXButton> notASlider = make<JXButton>();

    const int32_t b = add(root, JXKindButton, 10, 10, 80, 21, nullptr);
    const int32_t l = add(root, JXKindLabel, 10, 40, 80, 20);
    const int32_t f = add(root, JXKindField, 10, 70, 80, 24);
    const int32_t c = add(root, JXKindCheckbox, 10, 100, 80, 16, box.get());
    const int32_t s = add(root, JXKindSlider, 10, 130, 80, 19, slider.get());
    const int32_t p = add(root, JXKindPopup, 10, 160, 80, 21, popup.get());
    const int32_t g = add(root, JXKindProgress, 10, 190, 80, 10, bar.get());
    const int32_t wrong = add(root, JXKindSlider, 10, 210, 80, 19, notASlider.get());
    const int32_t table = add(root, JXKindTable, 100, 0, 200, 200);
    const int32_t rowButton = add(table, JXKindButton, 0, 0, 50, 20);
    const int32_t plain = add(root, JXKindBox, 0, 0, 10, 10);
    d->structSetSpec(t, b, ok);
    d->structSetSpec(t, l, name);
    d->structSetSpec(t, c, wrap);
    void* ed = d->fieldEditorNew(text, sizeof text);
    editors.push_back(ed);
    d->fieldEditorSetSecure(ed, 1);
    d->fieldEditorSetPlaceholder(ed, "Password");
    d->structSetSpec(t, f, ed);
    d->structSetEnabled(t, s, 0);

    realize();
    using V = std::vector<std::string>;
    EXPECT_EQ(callsFor(b), (V{"make_button 2 1 10 10 80 21 OK", "control_autoresize 2 1 0", "control_enabled 2 1 1",
                              "control_hidden 2 1 0"}));
    EXPECT_EQ(callsFor(l), (V{"make_label 2 2 10 40 80 20 Name", "control_autoresize 2 2 0", "control_enabled 2 2 1",
                              "control_hidden 2 2 0", "control_align 2 2 0"}));
    EXPECT_EQ(callsFor(f), (V{"make_field 2 3 10 70 80 24 buf 32 1", "field_placeholder 2 3 Password",
                              "control_autoresize 2 3 0", "control_enabled 2 3 1", "control_hidden 2 3 0",
                              "control_align 2 3 0"}));
    EXPECT_EQ(callsFor(c), (V{"make_check 2 4 10 100 80 16 Wrap 1", "control_autoresize 2 4 0", "control_hidden 2 4 0"}));
    EXPECT_EQ(callsFor(s), (V{"make_slider 2 5 10 130 80 19 10 50 30", "control_autoresize 2 5 0",
                              "control_hidden 2 5 0", "control_enabled 2 5 0"}));
    EXPECT_EQ(callsFor(p), (V{"make_popup 2 6 10 160 80 21", "popup_add_item 2 6 Red", "popup_add_item 2 6 Green",
                              "popup_select 2 6 1", "control_autoresize 2 6 0", "control_hidden 2 6 0"}));
    EXPECT_EQ(callsFor(g), (V{"make_progress 2 7 10 190 80 10", "control_autoresize 2 7 0", "progress 2 7 0 1",  // no progress object: indeterminate
                              "control_hidden 2 7 0"}));
    EXPECT_TRUE(callsFor(wrong).empty());      // a peer of another class stays self-drawn
    EXPECT_TRUE(callsFor(rowButton).empty());  // the table's rows are its own
    EXPECT_TRUE(callsFor(plain).empty());
    EXPECT_EQ(gAKCtlPeer[JX_AK_TAG(2, c)], box.get());
    EXPECT_EQ(gAKCtlPeer[JX_AK_TAG(2, l)], nullptr);  // labels never report

    box->setChecked(false);
    slider->setValue(40);
    realize();
    EXPECT_EQ(callsFor(b), (V{"control_frame 2 1 10 10 80 21", "label_text 2 1 OK", "control_enabled 2 1 1",
                              "control_hidden 2 1 0"}));
    EXPECT_EQ(callsFor(f), (V{"control_frame 2 3 10 70 80 24", "update_field 2 3", "control_enabled 2 3 1",
                              "control_hidden 2 3 0", "control_align 2 3 0"}));
    EXPECT_EQ(callsFor(c), (V{"control_frame 2 4 10 100 80 16", "control_check 2 4 0", "label_text 2 4 Wrap",
                              "control_hidden 2 4 0"}));
    EXPECT_EQ(callsFor(s), (V{"control_frame 2 5 10 130 80 19", "slider_value 2 5 40", "control_hidden 2 5 0",
                              "control_enabled 2 5 0"}));
    EXPECT_EQ(callsFor(p), (V{"control_frame 2 6 10 160 80 21", "popup_select 2 6 1", "control_hidden 2 6 0"}));
}

TEST_F(AKControlsDriver, NothingHappensWithoutNativeUserInterfaceAndMaskedControlsKeepTheirFrame) {
    char ok[] = "OK";
    const int32_t b = add(root, JXKindButton, 10, 10, 80, 21);
    d->structSetSpec(t, b, ok);
    d->structSetAutoresize(t, b, JX_FLEX_WIDTH);
    gAKRec.interactive = 0;
    realize();
    EXPECT_TRUE(gAKRec.log.empty());
    EXPECT_EQ(JXNodeStoreDriver::storeOf(t)->win, 0);
    gAKRec.capture = 1;  // capturing shows native controls too
    realize();
    EXPECT_EQ(callsFor(b).front(), "make_button 2 1 10 10 80 21 OK");
    EXPECT_EQ(callsFor(b)[1], "control_autoresize 2 1 16");
    realize();
    EXPECT_TRUE(gAKRec.calls("control_frame").empty());  // AppKit moves it
}

TEST_F(AKControlsDriver, ShieldsArePlacedAndRaisedAfterEveryControl) {
    char ok[] = "OK";
    const int32_t s = add(root, JXKindShield, 0, 0, 50, 50);
    const int32_t b = add(root, JXKindButton, 10, 10, 80, 21);
    d->structSetSpec(t, b, ok);
    d->structSetHidden(t, s, 1);
    realize();
    EXPECT_EQ(gAKRec.log.front(), "make_shield 2 0 0 50 50 1");
    EXPECT_EQ(gAKRec.log.back(), "raise_shield 2");
}

TEST_F(AKControlsDriver, TheToolbarIsBuiltOncePerWindowLifeAndNotWhileCapturing) {
    Ref<JXToolbar> bar = make<JXToolbar>();
    bar->addItem("open", "Open", 3, 48);
    bar->setItemIcon(3, "open");
    bar->addFlexibleSpace();
    bar->addItem("pic", "Picture", 4, 48);
    Ref<JXImage> img = JXImage::make(2, 2);
    img->setPixelRaw(0, 0, 0x80FF0000u);
    bar->setItemImage(4, img);
    const int32_t n = add(root, JXKindToolbar, 0, 0, 400, 32, bar.get());
    gAKRec.capture = 1;
    realize();
    EXPECT_TRUE(gAKRec.calls("toolbar").empty());
    gAKRec.capture = 0;
    realize();
    const std::vector<std::string> tb = gAKRec.calls("toolbar");
    ASSERT_GE(tb.size(), 6u);
    EXPECT_EQ(tb.front(), "toolbar_begin 2 " + std::to_string(n));
    EXPECT_EQ(tb[1], "toolbar_add 2 1 3 Open 0");
    EXPECT_EQ(tb[2], "toolbar_symbol 3 folder");
    EXPECT_EQ(gAKRec.calls("toolbar_pixels"), std::vector<std::string>{"toolbar_pixels 4 2 2 80ff0000"});
    EXPECT_EQ(tb.back(), "toolbar_install 2 1");
    EXPECT_TRUE(gAKRec.calls("control_hidden").empty());  // no hidden state for the toolbar
    realize();
    EXPECT_TRUE(gAKRec.calls("toolbar").empty());
    // A new window on the same handle builds its own.
    d->windowDestroy(2);
    realize();
    EXPECT_EQ(gAKRec.calls("toolbar_install"), std::vector<std::string>{"toolbar_install 2 1"});
}

TEST_F(AKControlsDriver, ReportsReachOnlyLiveInRangePeersOfTheirClass) {
    Ref<JXSlider> slider = make<JXSlider>();
    slider->setRange(0, 100);
    slider->setAction(JXControl::Action(&noteFire));
    const int32_t s = add(root, JXKindSlider, 10, 10, 80, 19, slider.get());
    realize();
    jxAKValueChanged(2, s, 42);
    EXPECT_EQ(slider->intValue(), 42);
    EXPECT_EQ(gFires.size(), 1u);
    jxAKValueChanged(64, s, 1);
    jxAKValueChanged(2, 4096, 1);
    jxAKValueChanged(-1, s, 1);
    jxAKFieldChanged(2, s);  // not a text field
    jxAKFieldSubmitted(2, s);
    EXPECT_EQ(slider->intValue(), 42);
    EXPECT_EQ(gFires.size(), 1u);
    d->structRemoveChild(t, root, s);
    jxAKValueChanged(2, s, 7);  // its node left the tree
    EXPECT_EQ(slider->intValue(), 42);
    d->structAddChild(t, root, s);
    realize();
    d->windowDestroy(2);
    EXPECT_EQ(gAKCtlPeer[JX_AK_TAG(2, s)], nullptr);
}

TEST_F(AKControlsDriver, TheMenuBarIsDecodedIntoBridgeCalls) {
    const char* file[] = {"Save\tS", "-", "\x01" "Bold\t+B", "\x02" "Paste\tV", "Mark", "-x"};
    const JXMenuDef defs[] = {{"File", file, 6}};
    void* menu = d->menuBuild(defs, 1, 1440);
    const std::vector<std::string> want = {
        "menu_new",
        "menu_add_title 1 File",
        "menu_add_item 2 Save 0 0 0 0",
        "menu_item_key 2 0 83 0",
        "menu_add_item 2  1 0 0 1",
        "menu_add_item 2 Bold 2 1 0 0",
        "menu_item_key 2 2 66 1",
        "menu_add_item 2 Paste 3 0 1 0",
        "menu_item_key 2 3 86 0",
        "menu_add_item 2 Mark 4 0 0 0",
        "menu_add_item 2 -x 5 0 0 0",
    };
    EXPECT_EQ(gAKRec.log, want);
    gAKRec.log.clear();
    d->menuCheck(menu, 1, 3, 0);
    d->menuEnable(menu, 0, 2, 1);
    d->menuShow(menu, 0);
    d->menuShow(menu, 1);
    const std::vector<std::string> after = {"menu_check 1 259 0", "menu_enable 1 2 1", "menu_remove 1",
                                            "menu_set_main 1"};
    EXPECT_EQ(gAKRec.log, after);
    EXPECT_TRUE(d->toolbarInChrome());
    EXPECT_TRUE(d->provides(JXOpToolbarInChrome));
    EXPECT_TRUE(d->provides(JXOpMenuPopUp));
}

TEST_F(AKControlsDriver, ASecureFieldsPlaceholderShowsBulletsNeverItsText) {
    gAKRec.interactive = 0;
    char text[16] = "p\xC3\xA4ss";  // four characters, five bytes
    const int32_t f = add(root, JXKindField, 100, 10, 80, 20);
    void* ed = d->fieldEditorNew(text, sizeof text);
    editors.push_back(ed);
    d->structSetSpec(t, f, ed);
    d->treeDraw(t, 0, 0, 0, 0, 0);
    EXPECT_EQ(gAKRec.calls("text "), std::vector<std::string>{"text p\xC3\xA4ss 103 12 0 0 0 255 12"});
    d->fieldEditorSetSecure(ed, 1);
    gAKRec.log.clear();
    d->treeDraw(t, 0, 0, 0, 0, 0);
    EXPECT_EQ(gAKRec.calls("text "),
              std::vector<std::string>{"text \xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2 103 12 0 0 0 255 12"});
}

TEST_F(AKControlsDriver, EditingASelfDrawnFieldFollowsItsTemplate) {
    char text[4] = "";
    const int32_t f = add(root, JXKindField, 0, 0, 80, 20);
    void* ed = d->fieldEditorNew(text, sizeof text);
    editors.push_back(ed);
    d->fieldEditorSetValid(ed, "99");
    d->structSetSpec(t, f, ed);
    const struct {
        int32_t key, caret, mode;
        int32_t answer, caretAfter;
        const char* after;
    } steps[] = {
        {'a', 0, JXEditKey, 1, 0, ""},     // a letter where a digit belongs: consumed, refused
        {'4', 0, JXEditKey, 1, 1, "4"},
        {'x', 1, JXEditKey, 1, 1, "4"},
        {'2', 1, JXEditKey, 1, 2, "42"},
        {'x', 2, JXEditKey, 1, 3, "42x"},  // past the template anything goes
        {'y', 3, JXEditKey, 1, 3, "42x"},  // full (cap - 1 bytes)
        {127, 3, JXEditKey, 0, 3, "42x"},
        {8, 0, JXEditKey, 1, 0, "42x"},    // backspace at the start
        {8, 3, JXEditKey, 1, 2, "42"},
        {0, 0, JXEditBegin, 1, 2, "42"},
        {0, 0, JXEditEnd, 1, 2, "42"},
    };
    for (const auto& st : steps) {
        int32_t caret = st.caret;
        EXPECT_EQ(d->editText(t, f, st.key, &caret, st.mode), st.answer) << st.key;
        EXPECT_EQ(caret, st.caretAfter) << st.key;
        EXPECT_STREQ(text, st.after) << st.key;
    }
}

}  // namespace
