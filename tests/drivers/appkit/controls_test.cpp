// Native controls, text fields, menus and the window toolbar of the macOS
// driver: the real bridge against the model of AppKit, driven through
// JXAppKitDriver and real toolkit windows. The bridge's state is
// process-wide, so each case needs a process of its own; waits are on the
// model's virtual clock.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "drivers/appkit/JXAppKitDriver.h"
#include "drivers/appkit/jx_ak.h"
#include "drivers/appkit/jx_ak_core.h"
#include "toolkit/text/AttributedString.h"
#include "foundation/IndexSet.h"
#include "support/appkit/AKInteractive.h"
#include "support/FocusLeaves.h"
#include "support/ItemTree.h"
#include "support/KeptViews.h"
#include "support/JXNodeStoreConformance.h"
#include "support/KeyContract.h"
#include "support/KeyWindowScene.h"
#include "support/OutOfReach.h"
#include "support/PointerContract.h"
#include "support/ProgramTextCases.h"
#include "support/ScriptedPanel.h"
#include "toolkit/panels/JXFilePanel.h"
#include "support/ScrollObserverSpy.h"
#include "support/appkit/model/AKModel.h"
#include "support/appkit/model/AKModelViews.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/controls/JXPopUpButton.h"
#include "toolkit/controls/JXProgressBar.h"
#include "toolkit/controls/JXSegmentedControl.h"
#include "toolkit/controls/JXSlider.h"
#include "toolkit/controls/JXStepper.h"
#include "toolkit/controls/JXToolbar.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXImage.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextStyle.h"
#include "support/TranscriptEdits.h"
#include "toolkit/text/JXTextView.h"
#include "toolkit/views/JXOutlineView.h"
#include "toolkit/views/JXScrollView.h"
#include "toolkit/views/JXTabView.h"
#include "toolkit/views/JXTableView.h"

extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libobjc.so\n";
}

namespace {

// The shared node-store checks with native controls: interactive, so
// realization makes them, and their hidden state read back from the model.
Ref<JXViewDriver> makeInteractiveModelDriver() {
    Ref<JXAppKitDriver> d = make<JXAppKitDriver>();
    int32_t w = 0, h = 0;
    if (!d->boot(&w, &h)) return Ref<JXViewDriver>();
    jx_ak_set_interactive(1);
    return Ref<JXViewDriver>(d.get());
}

int akControlState(JXViewDriver*, void* h, int32_t i) {
    JXNodeStore* s = JXNodeStoreDriver::storeOf(h);
    if (!s || s->win <= 0) return -1;
    void* c = ak_model_control_with_tag(ak_model_last_window_number(), JX_AK_TAG(s->win, i));
    return c ? (ak_model_int(c, "hidden") ? 0 : 1) : -1;
}

INSTANTIATE_TEST_SUITE_P(AppKitNative, JXNodeStoreConformance,
                         ::testing::Values(jxNodeStoreTargetFor("AppKitBridgeNative", &makeInteractiveModelDriver,
                                                                jxNodeStorePolicyAppKit(), &akControlState)),
                         jxNodeStoreTargetName);

std::vector<JXControl*> gFires;
void noteFire(JXControl* c) { gFires.push_back(c); }
int firesOf(JXControl* c) {
    int n = 0;
    for (JXControl* f : gFires) n += f == c;
    return n;
}

struct Seen {
    int kind, x, y, handle, a, b;
};
Seen seenOf(const JXEvent* e) { return {e->kind, e->x, e->y, e->handle, e->a, e->b}; }

struct TapLog : Object {
    std::vector<Seen> seen;
    void tap(JXEvent* e) { seen.push_back(seenOf(e)); }
};

// An application that records the events that reach it and displays for real.
class App : public JXApplication {
public:
    std::vector<Seen> seen;
    std::vector<int> keys;  // of the key events, in order
    // A program guarding unsaved work: asked before a window closes, it may decline.
    int closeAsks = 0;
    bool declineClose = false;
    void closeWindow(JXWindow* w) override {
        ++closeAsks;
        if (!declineClose) JXApplication::closeWindow(w);
    }
    void dispatchEvent(JXEvent* ev) override {
        seen.push_back(seenOf(ev));
        if (ev->kind == JXEventKeyDown) keys.push_back(ev->key);
        JXApplication::dispatchEvent(ev);
    }
};

class AKNative : public ::testing::Test {
protected:
    void SetUp() override {
        gFires.clear();
        app = jxtest::akBootInteractive<App>(d);
        win = openWindow(window, root);
        wn = ak_model_last_window_number();
    }
    void TearDown() override {
        gEventTap = nullptr;
        for (Ref<JXWindow>& w : extra) w = nullptr;
        window = nullptr;
        root = nullptr;
        gApp = nullptr;
        gAKApp = nullptr;
        app = nullptr;
        gDriver = nullptr;
    }
    int32_t openWindow(Ref<JXWindow>& w, Ref<JXView>& content) {
        w = make<JXWindow>();
        content = make<JXView>();
        w->open("native", JXRect{0, 0, 400, 300}, content);
        app->addWindow(w);
        return w->handle();
    }
    // Two toolkit text fields, one above the other, realized: their native fields.
    std::pair<void*, void*> twoFields(Ref<JXTextField>& a, Ref<JXTextField>& b) {
        a = add<JXTextField>(JXRect{10, 10, 150, 24});
        b = add<JXTextField>(JXRect{10, 50, 150, 24});
        pass();
        return {ctl(a.get()), ctl(b.get())};
    }
    template <class V>
    Ref<V> add(JXRect f, const char* title = nullptr, JXView* in = nullptr) {
        Ref<V> v = make<V>();
        if (title) v->setTitle(title);
        v->setAction(JXControl::Action(&noteFire));
        (in ? in : root.get())->addSubview(v, f);
        return v;
    }
    void pass() { window->displayAll(); }
    void* ctl(JXView* v, int32_t handle = 0) {
        return ak_model_control_with_tag(handle ? wnOf(handle) : wn, JX_AK_TAG(handle ? handle : win, v->index()));
    }
    int32_t wnOf(int32_t handle) const { return handle == win ? wn : otherWn; }
    // The subview of the draw view whose frame starts at x.
    void* atX(int32_t x) {
        for (int32_t i = 0; i < ak_model_subview_count(wn); ++i)
            if (ak_model_double(ak_model_subview(wn, i), "x") == x) return ak_model_subview(wn, i);
        return nullptr;
    }

    Ref<JXAppKitDriver> d;
    Ref<App> app;
    Ref<JXWindow> window;
    Ref<JXView> root;
    std::vector<Ref<JXWindow>> extra;
    int32_t win = 0, wn = 0, otherWn = 0;
};

// ---- realization ----------------------------------------------------------------------------------

// The model converts a point between any two views by their places in the
// window (neither view flipped, the draw view they lie in flipped), and from
// and to the window.
TEST_F(AKNative, PointsConvertBetweenAnyTwoViews) {
    Ref<JXLabel> a = add<JXLabel>(JXRect{10, 10, 80, 20}, "A");
    Ref<JXLabel> b = add<JXLabel>(JXRect{100, 60, 80, 20}, "B");
    pass();
    void* va = atX(10);
    void* vb = atX(100);
    ASSERT_NE(va, nullptr);
    ASSERT_NE(vb, nullptr);
    const double ay = ak_model_double(va, "y"), ah = ak_model_double(va, "h");
    const double by = ak_model_double(vb, "y"), bh = ak_model_double(vb, "h");
    // (5, 5) of A, y up from its bottom edge, is (15, ay + ah - 5) of the draw view.
    double x = 5, y = 5;
    ak_model_convert_point(vb, va, &x, &y);
    EXPECT_EQ(x, 15 - 100);
    EXPECT_EQ(y, by + bh - (ay + ah - 5));
    x = 5, y = 5;
    ak_model_convert_point(ak_model_draw_view(wn), va, &x, &y);
    EXPECT_EQ(x, 15);
    EXPECT_EQ(y, ay + ah - 5);
    // And back through the window.
    x = 15, y = 300 - (ay + ah - 5);  // window coordinates: y up from the 300-point content's bottom
    ak_model_convert_point(va, nullptr, &x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 5);
}

// A window closed from inside its own control's action (a segmented
// control reports inside AppKit's action) is released after that action,
// as AppKit releases a closed window after the current event: until then
// AppKit still uses the window and the control.
int32_t gLiveInAction[2];
Ref<JXWindow> gClosing;
TEST_F(AKNative, AWindowClosedFromItsOwnControlsActionGoesAfterTheEvent) {
    Ref<JXSegmentedControl> seg = add<JXSegmentedControl>(JXRect{50, 10, 80, 30});
    seg->addSegment("A", 1);
    seg->addSegment("B", 2);
    pass();
    void* c = ctl(seg.get());
    ASSERT_NE(c, nullptr);
    ak_model_advance(0);  // what earlier work left to release goes first
    // The bridge's windows are of its own class, whose makeFirstResponder: follows the focus.
    const int32_t windows = ak_model_live("JXNativeWindow"), segs = ak_model_live("NSSegmentedControl");
    gClosing = window;
    seg->setAction(JXControl::Action(+[](JXControl*) {
        if (gClosing) gClosing->close();
        gLiveInAction[0] = ak_model_live("JXNativeWindow");
        gLiveInAction[1] = ak_model_live("NSSegmentedControl");
    }));
    ak_model_user_set_value(c, 1);
    gClosing = nullptr;
    EXPECT_FALSE(window->isOpen());
    EXPECT_EQ(gLiveInAction[0], windows);
    EXPECT_EQ(gLiveInAction[1], segs);
    ak_model_advance(0);
    EXPECT_EQ(ak_model_live("JXNativeWindow"), windows - 1);
    EXPECT_EQ(ak_model_live("NSSegmentedControl"), segs - 1);
}

// The close box asks the program before the window goes (its closeWindow,
// which may ask the user): declined, the window stays open and on screen;
// accepted, it closes. AppKit asks the window's delegate first
// (https://developer.apple.com/documentation/appkit/nswindowdelegate/windowshouldclose(_:),
// https://developer.apple.com/documentation/appkit/nswindow/performclose(_:)).
TEST_F(AKNative, TheCloseBoxAsksTheProgramWhichMayKeepTheWindow) {
    const struct {
        const char* what;
        bool decline;
    } cases[] = {{"declined", true}, {"accepted", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<JXWindow> w2;
        Ref<JXView> r2;
        openWindow(w2, r2);
        extra.push_back(w2);
        const int32_t w2n = ak_model_last_window_number();
        app->closeAsks = 0;
        app->declineClose = c.decline;
        ak_model_user_close(w2n);
        ak_model_advance(0);
        app->declineClose = false;
        EXPECT_EQ(app->closeAsks, 1);
        EXPECT_EQ(w2->isOpen(), c.decline);
        EXPECT_EQ(ak_model_window_visible(w2n) != 0, c.decline);
        EXPECT_EQ(app->windowWithHandle(w2->handle()).get() != nullptr, c.decline);
        if (c.decline) w2->close();
    }
}

// A window the program opens and lists is the key window once listed,
// whichever it did first: AppKit made it key as it opened it
// (https://developer.apple.com/documentation/appkit/nswindow/makekeyandorderfront(_:)),
// so Command-W's item closes it and the first window stays.
Ref<JXWindow> gOpened;
TEST_F(AKNative, AWindowTheProgramOpensIsTheKeyWindowOnceListed) {
    Ref<JXMenuBar> bar = make<JXMenuBar>();
    bar->addMenu("File")
        ->addItem("Close", JXMenuItem::Action(+[](JXMenuItem*) {
            if (gApp && gApp->keyWindow()) gApp->closeWindow(gApp->keyWindow());
        }))
        ->setShortcut('w', false);
    app->setMenuBar(bar);
    const struct {
        const char* what;
        bool listFirst;
    } cases[] = {{"open, then addWindow", false}, {"addWindow, then open", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ak_model_user_focus(wn, nullptr);
        ASSERT_EQ(app->keyWindow(), window.get());
        Ref<JXWindow> w2 = make<JXWindow>();
        extra.push_back(w2);
        if (c.listFirst) app->addWindow(w2);
        w2->open("two", JXRect{40, 40, 300, 200}, make<JXView>());
        if (!c.listFirst) app->addWindow(w2);
        const int32_t w2n = ak_model_last_window_number();
        EXPECT_EQ(app->keyWindow(), w2.get());
        ak_model_post_event(w2n, 10, 0, 0, 0x100000, 0, 0, "w");
        Ref<JXEvent> ev = make<JXEvent>();
        d->pumpMessages(0, ev.get());
        ak_model_advance(0);
        EXPECT_FALSE(w2->isOpen());
        EXPECT_TRUE(window->isOpen());
        if (w2->isOpen()) w2->close();
    }
    app->setMenuBar(nullptr);
}

TEST_F(AKNative, EachKindGetsItsControlWithItsTagTargetAndState) {
    Ref<JXButton> button = add<JXButton>(JXRect{10, 10, 80, 21}, "OK");
    Ref<JXLabel> label = add<JXLabel>(JXRect{20, 40, 80, 20}, "Name");
    Ref<JXCheckbox> box = add<JXCheckbox>(JXRect{30, 70, 100, 16}, "Wrap");
    box->setChecked(true);
    Ref<JXRadioButton> radio = add<JXRadioButton>(JXRect{40, 90, 100, 16}, "One");
    Ref<JXSlider> slider = add<JXSlider>(JXRect{50, 110, 100, 19});
    slider->setRange(10, 50);
    slider->setValue(30);
    Ref<JXPopUpButton> popup = add<JXPopUpButton>(JXRect{60, 130, 100, 21});
    popup->addItem("Red", 1);
    popup->addItem("Green", 2);
    popup->selectItem(1);
    Ref<JXStepper> stepper = add<JXStepper>(JXRect{70, 160, 40, 24});
    stepper->setRange(0, 9);
    stepper->setValue(4);
    Ref<JXProgressBar> bar = add<JXProgressBar>(JXRect{80, 190, 100, 10});
    Ref<Progress> p = Progress::withTotal(4);
    p->setCompletedUnitCount(1);
    bar->setProgress(p);
    Ref<JXSegmentedControl> seg = add<JXSegmentedControl>(JXRect{90, 210, 120, 22});
    seg->addSegment("A", 1);
    seg->addSegment("B", 2);
    seg->selectSegment(1);
    pass();

    struct Row {
        JXView* v;
        int32_t x;
        const char* cls;
        bool tagged;
        const char* action;  // "" for none
        const char* text;
    } rows[] = {
        {button.get(), 10, "NSButton", true, "jxBtn:", "OK"},
        {label.get(), 20, "NSTextField", false, "", "Name"},
        {box.get(), 30, "NSButton", true, "jxBtn:", "Wrap"},
        {radio.get(), 40, "NSButton", true, "jxBtn:", "One"},
        {slider.get(), 50, "NSSlider", true, "jxVal:", ""},
        {popup.get(), 60, "NSPopUpButton", true, "jxVal:", ""},
        {stepper.get(), 70, "NSStepper", true, "jxVal:", ""},
        {bar.get(), 80, "NSProgressIndicator", false, "", ""},
        {seg.get(), 90, "NSSegmentedControl", true, "jxVal:", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.cls + std::string(" at x ") + std::to_string(r.x));
        ASSERT_TRUE(jx_ak_has_control(win, r.v->index()));
        void* c = atX(r.x);
        ASSERT_NE(c, nullptr);
        EXPECT_STREQ(ak_model_text(c, "class"), r.cls);
        EXPECT_EQ(ak_model_int(c, "tag"), r.tagged ? JX_AK_TAG(win, r.v->index()) : 0);
        EXPECT_STREQ(ak_model_text(c, "action"), r.action);
        EXPECT_EQ(ak_model_int(c, "has-target") == 1, r.action[0] != 0);
        EXPECT_STREQ(ak_model_text(c, "text"), r.text);
        EXPECT_EQ(ak_model_int(c, "hidden"), 0);
    }
    EXPECT_EQ(ak_model_int(atX(10), "kind"), 0);
    EXPECT_EQ(ak_model_double(atX(10), "bezel"), 1);
    EXPECT_EQ(ak_model_double(atX(20), "mode"), 4);  // labels truncate their tail
    EXPECT_EQ(ak_model_int(atX(30), "kind"), 1);
    EXPECT_EQ(ak_model_int(atX(30), "state"), 1);
    EXPECT_EQ(ak_model_int(atX(40), "kind"), 2);
    EXPECT_EQ(ak_model_int(atX(40), "state"), 0);
    EXPECT_EQ(ak_model_double(atX(50), "min"), 10);
    EXPECT_EQ(ak_model_double(atX(50), "max"), 50);
    EXPECT_EQ(ak_model_double(atX(50), "value"), 30);
    EXPECT_EQ(ak_model_double(atX(50), "mode"), 1);  // continuous
    EXPECT_EQ(ak_model_int(atX(60), "count"), 2);
    EXPECT_STREQ(ak_model_text(atX(60), "item1"), "Green");
    EXPECT_EQ(ak_model_int(atX(60), "state"), 1);
    EXPECT_EQ(ak_model_double(atX(70), "max"), 9);
    EXPECT_EQ(ak_model_double(atX(70), "value"), 4);
    EXPECT_EQ(ak_model_double(atX(80), "max"), 1000);
    EXPECT_EQ(ak_model_double(atX(80), "value"), 250);
    EXPECT_EQ(ak_model_int(atX(90), "count"), 2);
    EXPECT_STREQ(ak_model_text(atX(90), "item0"), "A");
    EXPECT_EQ(ak_model_int(atX(90), "state"), 1);
    EXPECT_EQ(jx_ak_control_count(win), 9);
    EXPECT_TRUE(gFires.empty());
}

TEST_F(AKNative, ChoicesAreFixedAtCreationWhileStateFollowsEveryPass) {
    Ref<JXButton> button = add<JXButton>(JXRect{10, 10, 80, 21}, "OK");
    Ref<JXLabel> label = add<JXLabel>(JXRect{20, 40, 80, 20}, "Name");
    Ref<JXCheckbox> box = add<JXCheckbox>(JXRect{30, 70, 100, 16}, "Wrap");
    Ref<JXSlider> slider = add<JXSlider>(JXRect{50, 110, 100, 19});
    slider->setRange(0, 100);
    Ref<JXPopUpButton> popup = add<JXPopUpButton>(JXRect{60, 130, 100, 21});
    popup->addItem("Red", 1);
    popup->addItem("Green", 2);
    pass();
    void* nativeButton = atX(10);

    button->setTitle("Cancel");
    label->setTitle("Surname");
    box->setChecked(true);
    slider->setRange(0, 10);
    slider->setValue(7);
    popup->addItem("Blue", 3);
    popup->selectItem(2);
    pass();

    EXPECT_EQ(atX(10), nativeButton);  // never rebuilt
    EXPECT_STREQ(ak_model_text(atX(10), "text"), "Cancel");
    EXPECT_STREQ(ak_model_text(atX(20), "text"), "Surname");
    EXPECT_EQ(ak_model_int(atX(30), "state"), 1);
    EXPECT_EQ(ak_model_double(atX(50), "max"), 100);  // the range was fixed when made
    EXPECT_EQ(ak_model_double(atX(50), "value"), 7);
    EXPECT_EQ(ak_model_int(atX(60), "count"), 2);     // so were the items
    EXPECT_EQ(ak_model_int(atX(60), "state"), 2);     // the selection follows
    EXPECT_EQ(jx_ak_control_count(win), 5);
}

TEST_F(AKNative, ButtonsSlidersAndSegmentsAreCentredOnTheirOwnHeight) {
    // The model's metrics: push button 21 high with insets 2 and 3; check box 16;
    // slider 19; segmented control 22 with insets 1 and 1.
    Ref<JXButton> tall = add<JXButton>(JXRect{10, 10, 80, 41}, "OK");
    Ref<JXButton> small = add<JXButton>(JXRect{20, 10, 80, 20}, "OK");
    Ref<JXCheckbox> box = add<JXCheckbox>(JXRect{30, 10, 80, 30}, "On");
    Ref<JXSlider> slider = add<JXSlider>(JXRect{40, 10, 80, 29});
    Ref<JXSegmentedControl> seg = add<JXSegmentedControl>(JXRect{50, 10, 80, 30});
    seg->addSegment("A", 1);
    Ref<JXStepper> stepper = add<JXStepper>(JXRect{60, 10, 40, 30});
    Ref<JXTextField> field = add<JXTextField>(JXRect{70, 10, 80, 30});
    pass();
    const struct {
        int32_t x;
        double y, h;
    } rows[] = {
        {10, 10 + 10 - 2, 21 + 2 + 3},  // floor((41 - 21) / 2) = 10
        {20, 10, 20},                   // not taller than its own height: unchanged
        {30, 10 + 7, 16},
        {40, 10 + 5, 19},
        {50, 10 + 4 - 1, 22 + 1 + 1},
        {60, 10, 30},                   // steppers and fields take the frame as given
        {70, 10, 30},
    };
    for (const auto& r : rows) {
        void* c = atX(r.x);
        ASSERT_NE(c, nullptr) << r.x;
        EXPECT_EQ(ak_model_double(c, "y"), r.y) << r.x;
        EXPECT_EQ(ak_model_double(c, "h"), r.h) << r.x;
    }
    // A later pass centres again from the node's frame.
    tall->setFrame(JXRect{10, 100, 80, 41});
    pass();
    EXPECT_EQ(ak_model_double(atX(10), "y"), 108);
}

// The mask reaches AppKit, which moves the control with its window; a frame
// the program sets still places it.
TEST_F(AKNative, AnAutoresizedControlKeepsItsMaskAndTheProgramsFrame) {
    Ref<JXButton> b = add<JXButton>(JXRect{10, 10, 80, 21}, "OK");
    b->setAutoresizeMask(JX_FLEX_WIDTH | JX_ANCHOR_RIGHT);
    Ref<JXButton> fixed = add<JXButton>(JXRect{100, 10, 80, 21}, "Fixed");
    pass();
    void* c = atX(10);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(ak_model_int(c, "mask"), jx_ak_autoresize_mask(JX_FLEX_WIDTH | JX_ANCHOR_RIGHT));
    EXPECT_EQ(ak_model_int(atX(100), "mask"), 0);
    b->setFrame(JXRect{10, 50, 80, 21});
    pass();
    EXPECT_EQ(ak_model_double(c, "y"), 50);
    EXPECT_EQ(ak_model_int(c, "mask"), jx_ak_autoresize_mask(JX_FLEX_WIDTH | JX_ANCHOR_RIGHT));
}

TEST_F(AKNative, HiddenDisabledAndAlignedStateReachTheControls) {
    Ref<JXButton> b = add<JXButton>(JXRect{10, 10, 80, 21}, "OK");
    Ref<JXView> box = make<JXView>();
    root->addSubview(box, JXRect{0, 100, 200, 100});
    Ref<JXLabel> label = add<JXLabel>(JXRect{20, 10, 80, 20}, "Right", box.get());
    label->setAlignment(1);
    Ref<JXSlider> slider = add<JXSlider>(JXRect{30, 40, 80, 19}, nullptr, box.get());
    b->setEnabled(false);
    box->setHidden(true);
    pass();
    EXPECT_EQ(ak_model_int(atX(10), "enabled"), 0);
    EXPECT_EQ(jx_ak_control_enabled(win, b->index()), 0);
    EXPECT_EQ(ak_model_int(atX(20), "hidden"), 1);  // hidden through its parent
    EXPECT_EQ(ak_model_int(atX(30), "hidden"), 1);
    EXPECT_EQ(jx_ak_control_align(win, label->index()), 1);
    EXPECT_STREQ(ak_model_text(atX(20), "align"), "right");
    // Each alignment by the meaning of AppKit's value on this architecture.
    const struct {
        int32_t align, x;
        const char* name;
    } aligned[] = {{0, 120, "left"}, {1, 150, "right"}, {2, 180, "center"}};
    for (const auto& a : aligned) {
        Ref<JXLabel> l = add<JXLabel>(JXRect{int16_t(a.x), 70, 25, 20}, "A", box.get());
        l->setAlignment(a.align);
        pass();
        EXPECT_STREQ(ak_model_text(atX(a.x), "align"), a.name) << a.align;
        EXPECT_EQ(jx_ak_control_align(win, l->index()), a.align);
    }
    box->setHidden(false);
    b->setEnabled(true);
    pass();
    EXPECT_EQ(ak_model_int(atX(10), "enabled"), 1);
    EXPECT_EQ(ak_model_int(atX(20), "hidden"), 0);
    EXPECT_EQ(ak_model_int(atX(30), "hidden"), 0);
}

TEST_F(AKNative, ControlFrameIsMeasuredFromTheBottomOfTheDrawView) {
    Ref<JXLabel> label = add<JXLabel>(JXRect{5, 10, 80, 20}, "Low");
    pass();
    int32_t x = -1, y = -1, w = -1, h = -1;
    ASSERT_EQ(jx_ak_control_frame(win, label->index(), &x, &y, &w, &h), 1);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 270);
    EXPECT_EQ(w, 80);
    EXPECT_EQ(h, 20);
    EXPECT_EQ(d->controlFrame(window->tree()->objects(), label->index(), nullptr, &y, nullptr, nullptr), 1);
    EXPECT_EQ(jx_ak_control_frame(win, 4000, &x, &y, &w, &h), 0);
}

TEST_F(AKNative, WithoutNativeUserInterfaceNothingIsMadeAndTheTreeStaysUnbound) {
    jx_ak_set_interactive(0);
    Ref<JXButton> b = add<JXButton>(JXRect{10, 10, 80, 21}, "OK");
    void* tree = window->tree()->objects();
    JXAppKitDriver::storeOf(tree)->win = 0;
    d->realizeTree(win, tree);
    EXPECT_EQ(JXAppKitDriver::storeOf(tree)->win, 0);
    EXPECT_EQ(jx_ak_control_count(win), 0);
    jx_ak_set_interactive(1);
}

TEST_F(AKNative, ShieldNodesShareOneViewAboveEveryControl) {
    Ref<JXShieldView> s1 = make<JXShieldView>();
    root->addSubview(s1, JXRect{0, 0, 50, 50});
    Ref<JXButton> b = add<JXButton>(JXRect{10, 10, 80, 21}, "OK");
    Ref<JXShieldView> s2 = make<JXShieldView>();
    root->addSubview(s2, JXRect{100, 100, 60, 40});
    Ref<JXButton> later = add<JXButton>(JXRect{20, 60, 80, 21}, "Later");
    pass();
    ASSERT_EQ(jx_ak_has_shield(win), 1);
    const int32_t n = ak_model_subview_count(wn);
    void* top = ak_model_subview(wn, n - 1);
    EXPECT_STREQ(ak_model_text(top, "class"), "JXShield");
    EXPECT_EQ(ak_model_double(top, "x"), 100);
    EXPECT_EQ(ak_model_double(top, "w"), 60);
    int shields = 0;
    for (int32_t i = 0; i < n; ++i) shields += std::strcmp(ak_model_text(ak_model_subview(wn, i), "class"), "JXShield") == 0;
    EXPECT_EQ(shields, 1);
}

// ---- reports ---------------------------------------------------------------------------------------------

TEST_F(AKNative, ACheckBoxClickReachesTheToolkitThroughTheMainQueueAsAClickAtItsCentre) {
    Ref<JXCheckbox> box = add<JXCheckbox>(JXRect{30, 70, 100, 16}, "Wrap");
    pass();
    Ref<TapLog> taps = make<TapLog>();
    gEventTap = Bound<void(JXEvent*)>(taps.get(), &TapLog::tap);
    void* c = ctl(box.get());
    ASSERT_NE(c, nullptr);
    ak_model_user_click(c);
    // AppKit has flipped its own state; the toolkit hears nothing until the queue runs.
    EXPECT_EQ(ak_model_int(c, "state"), 1);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(ak_model_pending_blocks(), 1);
    ak_model_advance(0);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(firesOf(box.get()), 1);
    ASSERT_EQ(taps->seen.size(), 1u);
    EXPECT_EQ(taps->seen[0].kind, JXEventMouseDown);
    EXPECT_EQ(taps->seen[0].x, 30 + 100 / 2);
    EXPECT_EQ(taps->seen[0].y, 70 + 16 / 2);
    EXPECT_EQ(taps->seen[0].handle, win);
    EXPECT_EQ(ak_model_int(c, "state"), 1);  // the pass after the click agrees
}

TEST_F(AKNative, ARealClickOnARadioButtonSelectsItInItsGroupAndThePassTurnsTheOtherOff) {
    Ref<JXRadioGroup> group = make<JXRadioGroup>();
    Ref<JXRadioButton> a = add<JXRadioButton>(JXRect{10, 40, 100, 16}, "A");
    Ref<JXRadioButton> b = add<JXRadioButton>(JXRect{120, 40, 100, 16}, "B");
    group->add(a);
    group->add(b);
    group->select(a);
    pass();
    ASSERT_EQ(jx_ak_control_check(win, a->index()), 1);
    // The user clicks B's centre: the window's draw view hands it to the button under it.
    jx_ak_post_click(win, 120 + 50, 40 + 8);
    ak_model_set_run_limit(0.5);
    Ref<JXEvent> ev = make<JXEvent>();
    d->nextEvent(-1, ev.get());
    EXPECT_TRUE(b->isSelected());
    EXPECT_FALSE(a->isSelected());
    EXPECT_EQ(jx_ak_control_check(win, b->index()), 1);
    EXPECT_EQ(jx_ak_control_check(win, a->index()), 0);
    EXPECT_EQ(firesOf(b.get()), 1);
    EXPECT_TRUE(app->seen.empty());  // the click went to the control, not the window
}

TEST_F(AKNative, AValueReportStoresTheValueAndFiresOnce) {
    Ref<JXSlider> slider = add<JXSlider>(JXRect{50, 110, 100, 19});
    slider->setRange(0, 100);
    Ref<JXPopUpButton> popup = add<JXPopUpButton>(JXRect{60, 130, 100, 21});
    popup->addItem("Red", 1);
    popup->addItem("Green", 2);
    Ref<JXStepper> stepper = add<JXStepper>(JXRect{70, 160, 40, 24});
    stepper->setRange(0, 9);
    Ref<JXSegmentedControl> seg = add<JXSegmentedControl>(JXRect{90, 210, 120, 22});
    seg->addSegment("A", 1);
    seg->addSegment("B", 2);
    pass();
    ak_model_user_set_value(ctl(slider.get()), 42);
    ak_model_user_set_value(ctl(slider.get()), 43);  // a drag reports every value
    ak_model_user_set_value(ctl(popup.get()), 1);
    ak_model_user_set_value(ctl(stepper.get()), 6);
    ak_model_user_set_value(ctl(seg.get()), 1);
    // Values are reported at once: everything below holds before the main
    // queue (where only the closing of queued windows waits) is served.
    EXPECT_EQ(slider->intValue(), 43);
    EXPECT_EQ(firesOf(slider.get()), 2);
    EXPECT_EQ(popup->selectedIndex(), 1);
    EXPECT_EQ(firesOf(popup.get()), 1);
    EXPECT_EQ(stepper->intValue(), 6);
    EXPECT_EQ(firesOf(stepper.get()), 1);
    EXPECT_EQ(seg->selectedSegment(), 1);
    EXPECT_EQ(firesOf(seg.get()), 1);
}

// A control that counts its own end, so a case can tell it is gone.
struct Gone {
    static inline int freed = 0;
};
struct CountedCheckbox : JXCheckbox {
    ~CountedCheckbox() override { ++Gone::freed; }
};

// A click report is still on the main queue when the window closes and its
// views are freed: it must reach nothing.
TEST_F(AKNative, AClickReportArrivingAfterItsViewWasFreedReachesNothing) {
    Gone::freed = 0;
    Ref<JXWindow> w2;
    Ref<JXView> r2;
    const int32_t h2 = openWindow(w2, r2);
    const int32_t wn2 = ak_model_last_window_number();
    Ref<CountedCheckbox> box = make<CountedCheckbox>();
    box->setTitle("Wrap");
    box->setAction(JXControl::Action(&noteFire));
    r2->addSubview(box, JXRect{30, 70, 100, 16});
    w2->displayAll();
    const int32_t node = box->index();
    void* nativeBox = ak_model_control_with_tag(wn2, JX_AK_TAG(h2, node));
    ASSERT_NE(nativeBox, nullptr);
    ak_model_user_click(nativeBox);
    ASSERT_EQ(ak_model_pending_blocks(), 1);
    app->closeWindow(w2);
    w2 = nullptr;
    r2 = nullptr;
    box = nullptr;
    ASSERT_EQ(Gone::freed, 1);
    ak_model_advance(0);  // the report runs now
    EXPECT_TRUE(gFires.empty());
    EXPECT_FALSE(jx_ak_has_control(h2, node));
}

TEST_F(AKNative, ControlsOfNodesAboveAThousandReportToTheirOwnWindowAndNode) {
    // Window handles 1 (this one), 2 and 3; a slider at node 1500 of window 2
    // and one at node 500 of window 3.
    Ref<JXWindow> w2, w3;
    Ref<JXView> r2, r3;
    const int32_t h2 = openWindow(w2, r2);
    const int32_t wn2 = ak_model_last_window_number();
    const int32_t h3 = openWindow(w3, r3);
    const int32_t wn3 = ak_model_last_window_number();
    extra = {w2, w3};
    ASSERT_EQ(h2, 2);
    ASSERT_EQ(h3, 3);
    for (int i = 1; i < 1500; ++i) r2->addSubview(make<JXView>(), JXRect{0, 0, 1, 1});
    for (int i = 1; i < 500; ++i) r3->addSubview(make<JXView>(), JXRect{0, 0, 1, 1});
    Ref<JXSlider> far = add<JXSlider>(JXRect{10, 10, 100, 19}, nullptr, r2.get());
    Ref<JXSlider> near = add<JXSlider>(JXRect{10, 10, 100, 19}, nullptr, r3.get());
    far->setRange(0, 100);
    near->setRange(0, 100);
    ASSERT_EQ(far->index(), 1500);
    ASSERT_EQ(near->index(), 500);
    w2->displayAll();
    w3->displayAll();
    void* nativeFar = ak_model_control_with_tag(wn2, JX_AK_TAG(2, 1500));
    ASSERT_NE(nativeFar, nullptr);
    EXPECT_NE(ak_model_control_with_tag(wn3, JX_AK_TAG(3, 500)), nullptr);
    ak_model_user_set_value(nativeFar, 77);
    EXPECT_EQ(far->intValue(), 77);
    EXPECT_EQ(near->intValue(), 0);
    EXPECT_EQ(firesOf(far.get()), 1);
    EXPECT_EQ(firesOf(near.get()), 0);
}

TEST_F(AKNative, AWindowThatGetsAClosedWindowsHandleMakesFreshControls) {
    Ref<JXWindow> w2;
    Ref<JXView> r2;
    const int32_t h2 = openWindow(w2, r2);
    Ref<JXButton> old = add<JXButton>(JXRect{10, 10, 80, 21}, "Old", r2.get());
    w2->displayAll();
    ASSERT_TRUE(jx_ak_has_control(h2, old->index()));
    w2->close();
    EXPECT_FALSE(jx_ak_has_control(h2, old->index()));
    Ref<JXWindow> w3;
    Ref<JXView> r3;
    ASSERT_EQ(openWindow(w3, r3), h2);
    extra = {w2, w3};
    Ref<JXButton> fresh = add<JXButton>(JXRect{10, 10, 80, 21}, "New", r3.get());
    w3->displayAll();
    void* c = ak_model_control_with_tag(ak_model_last_window_number(), JX_AK_TAG(h2, fresh->index()));
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(ak_model_text(c, "text"), "New");
    ak_model_user_click(c);
    ak_model_advance(0);
    EXPECT_EQ(firesOf(fresh.get()), 1);
    EXPECT_EQ(firesOf(old.get()), 0);
}

// Window A with a native text view, field, check box, slider, outline,
// toolbar, table and push button is closed and the program keeps the views; window B opens under A's
// handle with the same kinds at the same nodes. Driving every kept view
// through its setters (the outline expanded, collapsed, reloaded and
// selected, the toolbar cleared, given other items and one selected, the
// table reloaded and selected, the button retitled) changes nothing B's
// native views (rows of its outline and table, items of its window's
// toolbar, the button's title) show, nor B's views. Put into B, the kept outline gets a native
// outline of its own showing its own rows. (A window's toolbar is built once
// in its chrome: a second toolbar in B shows there nowhere.)
TEST_F(AKNative, AViewKeptPastItsWindowsCloseReachesNothingOfTheNextWindow) {
    struct Set {
        Ref<JXTextView> text;
        Ref<JXTextField> field;
        Ref<JXCheckbox> box;
        Ref<JXSlider> slider;
        Ref<JXOutlineView> outline;
        Ref<JXToolbar> toolbar;
        Ref<JXTableView> table;
        Ref<JXButton> button;
        std::vector<JXView*> all() const {
            return {text.get(),    field.get(),   box.get(),   slider.get(),
                    outline.get(), toolbar.get(), table.get(), button.get()};
        }
    };
    Ref<jxtest::ItemTree> tree = jxtest::keptFolders();
    struct RowsB : Object, JXTableDataSource {
        int32_t numberOfRows(JXTableView*) override { return 2; }
        const char* valueForCell(JXTableView*, int32_t row, int32_t) override { return row ? "b-two" : "b-one"; }
    };
    Ref<RowsB> rowsB = make<RowsB>();
    // The table reads `rows` (none: no source).
    auto build = [&](JXView* in, Object* rows) {
        Set s;
        s.text = make<JXTextView>();
        in->addSubview(s.text, JXRect{10, 10, 200, 60});
        s.field = add<JXTextField>(JXRect{10, 80, 150, 24}, nullptr, in);
        s.box = add<JXCheckbox>(JXRect{220, 10, 100, 20}, "Pin", in);
        s.slider = add<JXSlider>(JXRect{220, 40, 100, 19}, nullptr, in);
        s.slider->setRange(0, 100);
        s.outline = make<JXOutlineView>();
        s.outline->addColumn("Folder", 120);
        s.outline->setOutlineSource(tree.get());
        in->addSubview(s.outline, JXRect{250, 100, 140, 90});
        s.toolbar = make<JXToolbar>();
        jxtest::fillToolbar(s.toolbar.get());
        in->addSubview(s.toolbar, JXRect{10, 250, 300, 32});
        s.table = make<JXTableView>();
        if (rows) s.table->setDataSource(rows);
        in->addSubview(s.table, JXRect{20, 150, 110, 80});
        s.button = add<JXButton>(JXRect{150, 150, 80, 24}, "Go", in);
        return s;
    };
    Set old = build(root, nullptr);
    old.text->setText(String::withCString("document A"));
    pass();
    ASSERT_TRUE(old.text->isNative());
    ASSERT_STREQ(ak_model_toolbar_idents(wn, 0), "jxtb_1|jxtb_2");
    window->close();
    Ref<JXWindow> w2;
    Ref<JXView> r2;
    ASSERT_EQ(openWindow(w2, r2), win);
    extra = {w2};
    const int32_t wn2 = ak_model_last_window_number();
    Set now = build(r2, rowsB.get());
    for (size_t k = 0; k < now.all().size(); ++k) ASSERT_EQ(now.all()[k]->index(), old.all()[k]->index());
    now.text->setText(String::withCString("document B"));
    now.field->setText("field B");
    now.slider->setValue(10);
    now.outline->reloadData();
    now.table->reloadData();
    w2->displayAll();
    auto native = [&](JXView* v) { return ak_model_control_with_tag(wn2, JX_AK_TAG(win, v->index())); };
    // The native outline of B at window x (in its scroll view).
    auto outlineAtX = [&](int32_t x) -> void* {
        for (int32_t i = 0; i < ak_model_subview_count(wn2); ++i)
            if (ak_model_double(ak_model_subview(wn2, i), "x") == x) return ak_model_document(ak_model_subview(wn2, i));
        return nullptr;
    };
    const std::vector<JXView*> controls = {now.field.get(), now.box.get(), now.slider.get(), now.button.get()};
    for (JXView* v : controls) ASSERT_NE(native(v), nullptr);
    ASSERT_TRUE(now.text->isNative());
    void* outlineB = outlineAtX(250);
    ASSERT_NE(outlineB, nullptr);
    ASSERT_EQ(ak_model_table_int(outlineB, "rows"), 2);
    ASSERT_STREQ(ak_model_toolbar_idents(wn2, 0), "jxtb_1|jxtb_2");
    void* tableB = outlineAtX(20);
    ASSERT_NE(tableB, nullptr);
    ASSERT_EQ(ak_model_table_int(tableB, "rows"), 2);

    jxtest::driveKeptViews(old.text, old.field, old.box, old.slider, JXRect{300, 250, 20, 20});
    jxtest::driveKeptOutlineAndToolbar(old.outline, tree, old.toolbar);
    old.table->reloadData();
    old.table->selectRow(0);
    old.button->setTitle("STALE");
    for (JXView* v : {static_cast<JXView*>(old.outline.get()), static_cast<JXView*>(old.toolbar.get()),
                      static_cast<JXView*>(old.table.get()), static_cast<JXView*>(old.button.get())}) {
        v->setFrame(JXRect{300, 250, 20, 20});
        v->setEnabled(false);
        v->setHidden(true);
    }
    w2->displayAll();
    ak_model_advance(0);

    int32_t nbytes = 0, nruns = 0;
    gDriver->textViewSize(win, now.text->index(), &nbytes, &nruns);
    std::string shown(size_t(nbytes) + 1, '\0');
    gDriver->textViewRead(win, now.text->index(), shown.data(), nbytes + 1, nullptr, 0);
    EXPECT_STREQ(shown.c_str(), "document B");
    EXPECT_STREQ(ak_model_text(native(now.field), "text"), "field B");
    EXPECT_EQ(ak_model_double(native(now.slider), "value"), 10);
    for (JXView* v : controls) {
        SCOPED_TRACE("node " + std::to_string(v->index()));
        EXPECT_EQ(ak_model_int(native(v), "hidden"), 0);
        EXPECT_EQ(ak_model_int(native(v), "enabled"), 1);
        EXPECT_NE(ak_model_double(native(v), "x"), 300);
    }
    EXPECT_EQ(ak_model_int(native(now.box), "state"), 0);
    EXPECT_STREQ(ak_model_text(native(now.button), "text"), "Go");
    EXPECT_EQ(outlineAtX(20), tableB);
    EXPECT_EQ(ak_model_table_int(tableB, "rows"), 2);
    EXPECT_EQ(ak_model_table_selection(tableB, nullptr, 0), 0);
    EXPECT_EQ(outlineAtX(250), outlineB);
    EXPECT_EQ(ak_model_table_int(outlineB, "rows"), 2);
    EXPECT_EQ(ak_model_table_int(outlineB, "expanded"), 0);
    EXPECT_EQ(ak_model_table_selection(outlineB, nullptr, 0), 0);
    EXPECT_STREQ(ak_model_table_cell(outlineB, 1, 0), "music");
    EXPECT_STREQ(ak_model_toolbar_idents(wn2, 0), "jxtb_1|jxtb_2");
    ASSERT_NE(ak_model_toolbar_item(wn2, 0), nullptr);
    EXPECT_EQ(ak_model_int(ak_model_toolbar_item(wn2, 0), "tag"), 1);
    EXPECT_EQ(ak_model_int(ak_model_toolbar_item(wn2, 0), "hidden"), 0);
    now.text->pull();
    EXPECT_EQ(std::string(now.text->text()->cString()), "document B");
    EXPECT_STREQ(now.field->text(), "field B");
    EXPECT_FALSE(now.box->isChecked());
    EXPECT_EQ(now.slider->intValue(), 10);
    EXPECT_EQ(now.outline->visibleCount(), 2);
    EXPECT_EQ(now.outline->selection(), -1);
    EXPECT_EQ(now.toolbar->count(), 2);
    EXPECT_EQ(now.toolbar->selection(), -1);
    EXPECT_FALSE(old.text->isNative());
    EXPECT_NE(std::string(old.text->text()->cString()).find("STALE"), std::string::npos);
    EXPECT_EQ(old.outline->visibleCount(), 4);
    EXPECT_EQ(old.outline->selection(), 1);
    EXPECT_EQ(old.toolbar->selection(), 0);

    // Shown again, the kept outline has a native outline of its own, which
    // shows the row the program selected.
    old.outline->removeFromSuperview();
    r2->addSubview(old.outline, JXRect{262, 195, 130, 90});
    old.outline->setHidden(false);
    old.outline->setEnabled(true);
    w2->displayAll();
    ak_model_advance(0);
    ASSERT_TRUE(jx_ak_has_control(win, old.outline->index()));
    void* keptOutline = outlineAtX(262);
    ASSERT_NE(keptOutline, nullptr);
    EXPECT_NE(keptOutline, outlineB);
    EXPECT_EQ(ak_model_table_int(keptOutline, "rows"), 4);
    EXPECT_STREQ(ak_model_table_cell(keptOutline, 1, 0), "d1");
    EXPECT_EQ(ak_model_table_int(keptOutline, "expanded"), 1);
    EXPECT_EQ(old.outline->selection(), 1);
    int32_t keptSel[2] = {-1, -1};
    EXPECT_EQ(ak_model_table_selection(keptOutline, keptSel, 2), 1);
    EXPECT_EQ(keptSel[0], 1);
    EXPECT_EQ(ak_model_table_int(outlineB, "rows"), 2);
    EXPECT_EQ(ak_model_table_selection(outlineB, nullptr, 0), 0);
}

// ---- text fields ----------------------------------------------------------------------------------------

// A field node of its own, with an editor over a buffer of any capacity, in this window.
struct BareField {
    JXAppKitDriver* d;
    void* tree;
    int32_t node;
    void* editor;
};

std::vector<std::pair<int32_t, int32_t>> gChanged, gSubmitted;
void noteChanged(int32_t w, int32_t n) { gChanged.push_back({w, n}); }
void noteSubmitted(int32_t w, int32_t n) { gSubmitted.push_back({w, n}); }

class AKFields : public AKNative {
protected:
    void SetUp() override {
        AKNative::SetUp();
        gChanged.clear();
        gSubmitted.clear();
    }
    void TearDown() override {
        for (void* e : editors) d->fieldEditorFree(e);
        for (void* t : trees) d->structFree(t);
        AKNative::TearDown();
    }
    // A store of one root and one field node, realised in a window of its own.
    void* field(char* buf, int32_t cap, int32_t secure, const char* placeholder = nullptr) {
        Ref<JXWindow> w;
        Ref<JXView> r;
        const int32_t h = openWindow(w, r);
        extra.push_back(w);
        void* t = d->structNew();
        const int32_t root = d->structAppend(t, JXKindView, 0, 0, 400, 300);
        const int32_t f = d->structAppend(t, JXKindField, 10, 20, 200, 24);
        d->structAddChild(t, root, f);
        void* ed = d->fieldEditorNew(buf, cap);
        d->fieldEditorSetSecure(ed, secure);
        if (placeholder) d->fieldEditorSetPlaceholder(ed, placeholder);
        d->structSetSpec(t, f, ed);
        d->realizeTree(h, t);
        trees.push_back(t);
        editors.push_back(ed);
        lastHandle = h;
        lastNode = f;
        return ak_model_control_with_tag(ak_model_last_window_number(), JX_AK_TAG(h, f));
    }
    void hooks() {
        jx_ak_set_field_hooks(&noteChanged);
        jx_ak_set_field_submit_hooks(&noteSubmitted);
    }
    std::vector<void*> trees, editors;
    int32_t lastHandle = 0, lastNode = 0;
};

// Fields made after the window was shown are in its key view loop: Tab
// moves from one to the next, and to one added later still.
TEST_F(AKNative, TabMovesBetweenFieldsAddedAfterTheWindowWasShown) {
    Ref<JXTextField> a, b;
    const auto [fa, fb] = twoFields(a, b);
    ASSERT_TRUE(fa && fb);
    ak_model_user_focus(wn, fa);
    ak_model_user_tab(wn);
    EXPECT_EQ(ak_model_key_view(wn), fb);
    Ref<JXTextField> c = add<JXTextField>(JXRect{10, 90, 150, 24});
    pass();
    ak_model_user_tab(wn);
    EXPECT_EQ(ak_model_key_view(wn), ctl(c.get()));
    // The loop closes: Tab comes back to the first field.
    for (int i = 0; i < 4 && ak_model_key_view(wn) != fa; ++i) ak_model_user_tab(wn);
    EXPECT_EQ(ak_model_key_view(wn), fa);
}

TEST_F(AKFields, TypingFillsTheToolkitBufferUpToItsCapacityWithoutSplittingACharacter) {
    hooks();
    const struct {
        int32_t cap;
        const char* typed;
        const char* kept;
    } rows[] = {
        {8, "abcdefghijklmnopqrst", "abcdefg"},
        {8, "abcdef\xC3\xA9xyz", "abcdef"},             // é would need bytes 7 and 8: left out whole
        {8, "abcde\xC3\xA9xyz", "abcde\xC3\xA9"},       // é ends at byte 7: kept
        {8, "ab\xE2\x9C\x93\xE2\x9C\x93", "ab\xE2\x9C\x93"},  // a second check mark would cut at byte 7
        {1, "xyz", ""},                                 // emptied, and still reported
        {64, "Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC", "Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.cap);
        std::vector<char> buf(size_t(r.cap) + 8, 'Z');
        std::memcpy(buf.data(), "old", r.cap >= 4 ? 4 : 1);
        if (r.cap < 4) buf[0] = 0;
        void* c = field(buf.data(), r.cap, 0);
        ASSERT_NE(c, nullptr);
        gChanged.clear();
        ak_model_user_types(c, r.typed);
        EXPECT_STREQ(buf.data(), r.kept);
        EXPECT_EQ(buf[size_t(r.cap)], 'Z');  // nothing past the capacity
        ASSERT_EQ(gChanged.size(), 1u);
        EXPECT_EQ(gChanged[0].first, lastHandle);
        EXPECT_EQ(gChanged[0].second, lastNode);
    }
}

TEST_F(AKFields, ReturnSubmitsAndOtherMovementsDoNot) {
    hooks();
    char buf[16] = "hi";
    void* c = field(buf, sizeof buf, 0);
    ASSERT_NE(c, nullptr);
    ak_model_user_ends_editing(c, 17);  // Tab
    EXPECT_TRUE(gSubmitted.empty());
    ak_model_user_ends_editing(c, 16);  // Return
    ASSERT_EQ(gSubmitted.size(), 1u);
    EXPECT_EQ(gSubmitted[0].first, lastHandle);
    EXPECT_EQ(gSubmitted[0].second, lastNode);
    // The automation hook posts AppKit's own notification.
    jx_ak_test_end_editing(lastHandle, lastNode, 17);
    EXPECT_EQ(gSubmitted.size(), 1u);
    jx_ak_test_end_editing(lastHandle, lastNode, 16);
    EXPECT_EQ(gSubmitted.size(), 2u);
    jx_ak_test_end_editing(lastHandle, 4095, 16);  // no control there
    EXPECT_EQ(gSubmitted.size(), 2u);
}

TEST_F(AKFields, SecureFieldsPlaceholdersAndANullBuffer) {
    hooks();
    char secret[16] = "pw";
    void* s = field(secret, sizeof secret, 1, "Password");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(ak_model_text(s, "class"), "NSSecureTextField");
    EXPECT_STREQ(ak_model_text(s, "placeholder"), "Password");
    EXPECT_STREQ(ak_model_text(s, "text"), "pw");
    EXPECT_EQ(ak_model_int(s, "has-delegate"), 1);
    EXPECT_EQ(ak_model_double(s, "y"), 20);  // fields are not centred
    void* n = field(nullptr, 0, 0);
    ASSERT_NE(n, nullptr);
    EXPECT_STREQ(ak_model_text(n, "class"), "NSTextField");
    EXPECT_STREQ(ak_model_text(n, "text"), "");
    ak_model_user_types(n, "typed");
    EXPECT_TRUE(gChanged.empty());  // no buffer: nothing written, nothing reported
}

TEST_F(AKFields, TheToolkitsTextReachesTheFieldEveryPassAndNonAsciiRoundTrips) {
    Ref<JXTextField> tf = add<JXTextField>(JXRect{10, 10, 200, 24});
    std::vector<std::string> changes;
    tf->setText("Stra\xC3\x9F" "e");
    pass();
    void* c = ctl(tf.get());
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(ak_model_text(c, "text"), "Stra\xC3\x9F" "e");
    ak_model_user_types(c, "\xE6\x97\xA5\xE6\x9C\xAC \xE2\x9C\x93");
    EXPECT_STREQ(tf->text(), "\xE6\x97\xA5\xE6\x9C\xAC \xE2\x9C\x93");
    tf->setText("caf\xC3\xA9");
    pass();
    EXPECT_STREQ(ak_model_text(c, "text"), "caf\xC3\xA9");
}

// ---- menus ---------------------------------------------------------------------------------------------------

class AKMenus : public AKNative {};

// One native menu item as a row of a test's table expects it.
void expectMenuItem(void* it, const std::string& title, const char* action, const char* key, int mods, int separator) {
    EXPECT_EQ(ak_model_menu_item_text(it, "title"), title);
    EXPECT_STREQ(ak_model_menu_item_text(it, "action"), action);
    EXPECT_STREQ(ak_model_menu_item_text(it, "key"), key);
    EXPECT_EQ(ak_model_menu_item_int(it, "mods"), mods);
    EXPECT_EQ(ak_model_menu_item_int(it, "separator"), separator);
}

TEST_F(AKMenus, ItemStringsBecomeItemsWithTagsChecksAndKeyEquivalents) {
    // The state byte: 1 checked, 2 disabled, 3 both.
    const char* file[] = {"Save\tS", "\x01" "Bold\t+B", "\x02" "Paste\tV", "Zoom\t+1", "Mark", "-", "-dash",
                          "\x01" "Mark\t+M", "\x03" "Locked\tL"};
    const char* edit[] = {"Undo\tz"};
    const JXMenuDef defs[] = {{"File", file, 9}, {"Edit", edit, 1}};
    void* menu = d->menuBuild(defs, 2, 1440);
    ASSERT_NE(menu, nullptr);
    d->menuShow(menu, 1);
    ASSERT_EQ(ak_model_main_menu(), menu);
    ASSERT_EQ(ak_model_menu_item_int(menu, "count"), 3);  // the application menu first
    void* top = ak_model_menu_item(menu, 1);
    EXPECT_STREQ(ak_model_menu_item_text(top, "title"), "File");
    EXPECT_STREQ(ak_model_menu_item_text(top, "key"), "");
    void* sub = ak_model_submenu(top);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(ak_model_menu_item_int(sub, "autoenables"), 0);
    // A standard edit shortcut sends its standard action along the responder chain.
    const struct {
        const char* title;
        int state, enabled;
        const char* key;
        int mods, separator;
        const char* action;
    } rows[] = {
        {"Save", 0, 1, "s", 0x100000, 0, "jxMenu:"},
        {"Bold", 1, 1, "B", 0x120000, 0, "jxMenu:"},
        {"Paste", 0, 0, "v", 0x100000, 0, "paste:"},
        {"Zoom", 0, 1, "1", 0x120000, 0, "jxMenu:"},
        {"Mark", 0, 1, "", 0, 0, "jxMenu:"},
        {"", 0, 1, "", 0, 1, ""},
        {"-dash", 0, 1, "", 0, 0, "jxMenu:"},
        {"Mark", 1, 1, "M", 0x120000, 0, "jxMenu:"},
        {"Locked", 1, 0, "l", 0x100000, 0, "jxMenu:"},
    };
    ASSERT_EQ(ak_model_menu_item_int(sub, "count"), 9);
    for (int j = 0; j < 9; ++j) {
        SCOPED_TRACE(j);
        void* it = ak_model_menu_item(sub, j);
        expectMenuItem(it, rows[j].title, rows[j].action, rows[j].key, rows[j].mods,
                       rows[j].separator);
        EXPECT_EQ(ak_model_menu_item_int(it, "state"), rows[j].state);
        EXPECT_EQ(ak_model_menu_item_int(it, "enabled"), rows[j].enabled);
        EXPECT_EQ(ak_model_menu_item_int(it, "tag"), rows[j].separator ? 0 : j);
    }
    EXPECT_EQ(ak_model_menu_item_int(ak_model_menu_item(ak_model_submenu(ak_model_menu_item(menu, 2)), 0), "tag"),
              JXAppKitDriver::menuTag(1, 0));
    EXPECT_EQ(JXAppKitDriver::menuTag(2, 5), 517);
}

TEST_F(AKMenus, AChoiceOrAShortcutReachesTheApplicationAsAMenuSelection) {
    const char* a[] = {"New\tn"};
    const char* b[] = {"One", "Two"};
    const char* c[] = {"A", "B", "C", "D", "E", "Quit\tq"};
    const JXMenuDef defs[] = {{"File", a, 1}, {"View", b, 2}, {"Tools", c, 6}};
    void* menu = d->menuBuild(defs, 3, 1440);
    d->menuShow(menu, 1);
    ak_model_user_choose(ak_model_menu_item(ak_model_submenu(ak_model_menu_item(menu, 3)), 5));
    ASSERT_EQ(app->seen.size(), 1u);
    EXPECT_EQ(app->seen[0].kind, JXEventMenuSelect);
    EXPECT_EQ(app->seen[0].a, 4);
    EXPECT_EQ(app->seen[0].b, 5);
    EXPECT_EQ(jx_ak_test_menu_press('q', 1, 0), 1);  // the application's own Quit, not the standard one
    ASSERT_EQ(app->seen.size(), 2u);
    EXPECT_EQ(app->seen[1].a, 4);
    EXPECT_EQ(app->seen[1].b, 5);
    EXPECT_EQ(jx_ak_test_menu_press('x', 1, 0), 0);  // no item has it
    EXPECT_EQ(jx_ak_test_menu_press('n', 1, 1), 0);  // Shift is not part of this shortcut
    EXPECT_EQ(app->seen.size(), 2u);
    EXPECT_EQ(d->menuItemOrd(menu, 1, 7), 7);
}

// Command-X, C, V and A do their work in a native field (its editor takes
// the standard edit actions along the responder chain) and reach the
// toolkit as its menu items' selections everywhere else.
std::vector<JXMenuItem*> gEditChosen;
void noteEdit(JXMenuItem* it) { gEditChosen.push_back(it); }

// A menu bar of one Edit menu, with Undo (Command-Z) and Redo
// (Command-Shift-Z) noting their runs in gEditChosen (cleared), set as the
// application's.
struct UndoRedoMenu {
    Ref<JXMenuBar> bar;
    Ref<JXMenu> edit;
    Ref<JXMenuItem> undo, redo;
};
UndoRedoMenu useUndoRedoMenu(JXApplication* app) {
    gEditChosen.clear();
    UndoRedoMenu m;
    m.bar = make<JXMenuBar>();
    m.edit = m.bar->addMenu("Edit");
    m.undo = m.edit->addItem("Undo", JXMenuItem::Action(&noteEdit))->setShortcut('z', false);
    m.redo = m.edit->addItem("Redo", JXMenuItem::Action(&noteEdit))->setShortcut('z', true);
    app->setMenuBar(m.bar);
    return m;
}

TEST_F(AKMenus, EditShortcutsWorkInNativeFieldsAndReachTheToolkitElsewhere) {
    gEditChosen.clear();
    Ref<JXMenuBar> bar = make<JXMenuBar>();
    Ref<JXMenu> edit = bar->addMenu("Edit");
    Ref<JXMenuItem> cut = edit->addItem("Cut", JXMenuItem::Action(&noteEdit))->setShortcut('x', false);
    Ref<JXMenuItem> copy = edit->addItem("Copy", JXMenuItem::Action(&noteEdit))->setShortcut('c', false);
    Ref<JXMenuItem> paste = edit->addItem("Paste", JXMenuItem::Action(&noteEdit))->setShortcut('v', false);
    Ref<JXMenuItem> all = edit->addItem("Select All", JXMenuItem::Action(&noteEdit))->setShortcut('a', false);
    app->setMenuBar(bar);
    Ref<JXTextField> a, b;
    const auto [fa, fb] = twoFields(a, b);
    ASSERT_TRUE(fa && fb);
    ak_model_user_types(fa, "hello");
    auto press = [&](const char* key) {
        ak_model_post_event(wn, 10, 0, 0, 0x100000, 0, 0, key);
        Ref<JXEvent> ev = make<JXEvent>();
        d->pumpMessages(0, ev.get());
    };
    ak_model_user_focus(wn, fa);
    press("a");
    press("c");
    ak_model_user_focus(wn, fb);
    press("v");
    EXPECT_STREQ(b->text(), "hello");
    ak_model_user_focus(wn, fa);
    press("a");
    press("x");
    EXPECT_STREQ(a->text(), "");
    EXPECT_TRUE(gEditChosen.empty());  // the fields took every one
    // No native field has the keys: the toolkit's items are chosen.
    ak_model_user_focus(wn, nullptr);
    press("c");
    press("v");
    EXPECT_EQ(gEditChosen, (std::vector<JXMenuItem*>{copy.get(), paste.get()}));
}

// Command-Z and Shift-Command-Z in a native field being edited undo and
// redo the field's own typing (its editor's undo manager, the window's);
// only with no native editor first responder do they reach the toolkit.
TEST_F(AKMenus, UndoAndRedoInANativeFieldUndoItsTypingAndReachTheToolkitElsewhere) {
    const UndoRedoMenu menus = useUndoRedoMenu(app.get());
    Ref<JXTextField> a, b;
    const auto [fa, fb] = twoFields(a, b);
    ASSERT_TRUE(fa && fb);
    auto press = [&](const char* key, uint64_t flags) {
        ak_model_post_event(wn, 10, 0, 0, flags, 0, 0, key);
        Ref<JXEvent> ev = make<JXEvent>();
        d->pumpMessages(0, ev.get());
    };
    ak_model_user_focus(wn, fa);
    ak_model_user_types(fa, "sea");
    ak_model_user_types(fa, "search");
    EXPECT_STREQ(a->text(), "search");
    press("z", 0x100000);
    EXPECT_STREQ(a->text(), "sea");
    EXPECT_STREQ(ak_model_text(fa, "text"), "sea");
    press("Z", 0x120000);
    EXPECT_STREQ(a->text(), "search");
    press("z", 0x100000);
    press("z", 0x100000);
    EXPECT_STREQ(a->text(), "");
    EXPECT_TRUE(gEditChosen.empty());  // the field took every one
    // No native editor has the keys: the toolkit's Undo and Redo are chosen.
    ak_model_user_focus(wn, nullptr);
    press("z", 0x100000);
    press("Z", 0x120000);
    EXPECT_EQ(gEditChosen, (std::vector<JXMenuItem*>{menus.undo.get(), menus.redo.get()}));
    EXPECT_STREQ(a->text(), "");
}

// A field's typing goes with its editing, however the editing ended: Tab to
// the next field, the program's focus on it, or a click elsewhere and back.
// Command-Z then never changes a field no longer being edited, and still
// undoes the edited field's own typing.
TEST_F(AKMenus, UndoNeverReachesAFieldWhoseEditingEnded) {
    const UndoRedoMenu menus = useUndoRedoMenu(app.get());
    Ref<JXTextField> a, b;
    const auto fields = twoFields(a, b);
    void* const fa = fields.first;
    void* const fb = fields.second;
    ASSERT_TRUE(fa && fb);
    auto undo = [&] {
        ak_model_post_event(wn, 10, 0, 0, 0x100000, 0, 0, "z");
        Ref<JXEvent> ev = make<JXEvent>();
        d->pumpMessages(0, ev.get());
    };
    const struct {
        const char* how;
        std::function<void()> away;
        void* edited;  // the field being edited afterwards
    } cases[] = {
        {"Tab", [&] { ak_model_user_tab(wn); }, fb},
        {"program focus", [&] { ASSERT_TRUE(window->makeFirstResponder(b)); }, fb},
        {"click away and back", [&] { ak_model_user_focus(wn, nullptr); ak_model_user_focus(wn, fa); }, fa},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ak_model_user_focus(wn, fa);
        const std::string typed = std::string("hello ") + c.how, other = b->text();
        ak_model_user_types(fa, typed.c_str());
        c.away();
        ASSERT_EQ(ak_model_key_view(wn), c.edited);
        undo();
        EXPECT_EQ(std::string(a->text()), typed);
        EXPECT_STREQ(ak_model_text(fa, "text"), typed.c_str());
        EXPECT_EQ(std::string(b->text()), other);
        // The field being edited undoes its own typing.
        JXTextField* now = c.edited == fa ? a.get() : b.get();
        const std::string before = now->text();
        ak_model_user_types(c.edited, (before + "!").c_str());
        undo();
        EXPECT_EQ(std::string(now->text()), before);
        EXPECT_EQ(std::string(a->text()), typed);
    }
    EXPECT_TRUE(gEditChosen.empty());  // a field took every one
}

// Command-Z in a field takes back what the user typed and never what the
// program put there: a text the program sets (before the field shows, while
// the user edits it, after an Undo) starts the field's history afresh, and
// Redo brings back nothing from before it. Each step is the user's typing (the
// field's whole text after it), a key, or the program's set, and the text the
// field and its toolkit view hold after it.
TEST_F(AKMenus, UndoInAFieldTakesBackOnlyWhatTheUserTyped) {
    const UndoRedoMenu menus = useUndoRedoMenu(app.get());
    struct Step {
        const char* typed;  // the field's text after the user's typing, or null
        const char* key;    // else "undo" or "redo", or null
        const char* set;    // else the program's setText
        const char* after;
    };
    const struct {
        const char* name;
        const char* start;
        std::vector<Step> steps;
    } cases[] = {
        {"typed after the program's text",
         "Task zero",
         {{"Task zeroXY", nullptr, nullptr, "Task zeroXY"},
          {nullptr, "undo", nullptr, "Task zero"},
          {nullptr, "undo", nullptr, "Task zero"},
          {nullptr, "redo", nullptr, "Task zeroXY"}}},
        {"set while the user edits",
         "",
         {{"ab", nullptr, nullptr, "ab"},
          {nullptr, nullptr, "fresh", "fresh"},
          {nullptr, "undo", nullptr, "fresh"},
          {"freshQ", nullptr, nullptr, "freshQ"},
          {nullptr, "undo", nullptr, "fresh"},
          {nullptr, "undo", nullptr, "fresh"},
          {nullptr, "redo", nullptr, "freshQ"}}},
        {"set after an undo",
         "Task zero",
         {{"Task zeroXY", nullptr, nullptr, "Task zeroXY"},
          {nullptr, "undo", nullptr, "Task zero"},
          {nullptr, nullptr, "Other", "Other"},
          {nullptr, "redo", nullptr, "Other"},
          {nullptr, "undo", nullptr, "Other"}}},
    };
    int16_t y = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<JXTextField> field = add<JXTextField>(JXRect{10, y, 200, 24});
        y = int16_t(y + 40);
        field->setText(c.start);
        pass();
        void* native = ctl(field.get());
        ASSERT_NE(native, nullptr);
        ak_model_user_focus(wn, native);
        for (const Step& st : c.steps) {
            SCOPED_TRACE(st.after);
            if (st.typed) {
                ak_model_user_types(native, st.typed);
            } else if (st.key) {
                const bool redo = std::strcmp(st.key, "redo") == 0;
                ak_model_post_event(wn, 10, 0, 0, redo ? 0x120000 : 0x100000, 0, 0, redo ? "Z" : "z");
                Ref<JXEvent> ev = make<JXEvent>();
                d->pumpMessages(0, ev.get());
            } else {
                field->setText(st.set);
                pass();
            }
            EXPECT_STREQ(field->text(), st.after);
            EXPECT_STREQ(ak_model_text(native, "text"), st.after);
        }
    }
    EXPECT_TRUE(gEditChosen.empty());  // a field took every key
    (void)menus;
}

// Removing the bar leaves the standard application menu, as at launch, and
// takes the bar's items and shortcuts with it; every bar replaced or removed
// is freed, so a program that rebuilds its bar (two menus of five items, 2,000
// times) leaves no growing count of native menus.
Ref<JXMenuBar> rebuiltBar(int round) {
    Ref<JXMenuBar> bar = make<JXMenuBar>();
    for (const char* title : {"File", "View"}) {
        Ref<JXMenu> m = bar->addMenu(title);
        for (int i = 0; i < 5; ++i) {
            const std::string name = std::string(title) + " " + std::to_string(round) + "." + std::to_string(i);
            Ref<JXMenuItem> it = m->addItem(name.c_str(), JXMenuItem::Action(&noteEdit));
            if (i == 0 && title[0] == 'F') it->setShortcut('s', false);
        }
    }
    return bar;
}
TEST_F(AKMenus, ARemovedBarLeavesTheApplicationMenuAndReplacedBarsAreFreed) {
    const int32_t launchMenus = ak_model_live("NSMenu"), launchItems = ak_model_live("NSMenuItem");
    ASSERT_EQ(ak_model_menu_item_int(ak_model_main_menu(), "count"), 1);  // the application menu alone
    app->setMenuBar(rebuiltBar(0));
    ak_model_advance(0);  // the launch bar goes after the current event
    const int32_t menus = ak_model_live("NSMenu"), items = ak_model_live("NSMenuItem");
    EXPECT_GT(menus, launchMenus);
    for (int round = 1; round <= 2000; ++round) {
        app->setMenuBar(rebuiltBar(round));
        if (round % 100) continue;
        ak_model_advance(0);  // a replaced bar goes after the current event
        ASSERT_EQ(ak_model_live("NSMenu"), menus) << round;
        ASSERT_EQ(ak_model_live("NSMenuItem"), items) << round;
    }
    EXPECT_STREQ(ak_model_menu_item_text(ak_model_menu_item(ak_model_submenu(ak_model_menu_item(ak_model_main_menu(), 1)), 0), "title"),
                 "File 2000.0");

    gEditChosen.clear();
    app->setMenuBar(nullptr);
    void* main = ak_model_main_menu();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(ak_model_menu_item_int(main, "count"), 1);
    EXPECT_EQ(ak_model_menu_bar_title(1), nullptr);
    void* appMenu = ak_model_submenu(ak_model_menu_item(main, 0));
    ASSERT_NE(appMenu, nullptr);
    EXPECT_STREQ(ak_model_menu_item_text(ak_model_menu_item(appMenu, 6), "action"), "terminate:");
    EXPECT_EQ(jx_ak_test_menu_press('s', 1, 0), 0);  // the removed bar's shortcut is gone
    EXPECT_TRUE(gEditChosen.empty());
    ak_model_advance(0);
    EXPECT_EQ(ak_model_live("NSMenu"), launchMenus);
    EXPECT_EQ(ak_model_live("NSMenuItem"), launchItems);
    // Removing twice, or with no bar, changes nothing.
    app->setMenuBar(nullptr);
    EXPECT_EQ(ak_model_main_menu(), main);
}

// A bar replaced from one of its own items' actions (a bar rebuilt from its
// own item, as a recent-files menu is) keeps its menus and items, the one
// whose action runs included, until the choice is done: AppKit uses the menu
// and the item after the action returns, posting didSendActionNotification
// with both (https://developer.apple.com/documentation/appkit/nsmenu/didsendactionnotification).
// Then it goes: rebuilt that way 100 times, no native menu is left over.
struct SelfRebuild {
    static inline JXApplication* app = nullptr;
    static inline int round = 0;
    static inline int32_t menusIn = -1, itemsIn = -1;
};
Ref<JXMenuBar> selfRebuildingBar(int round);
void rebuildFromItem(JXMenuItem*) {
    if (!SelfRebuild::app) return;
    SelfRebuild::app->setMenuBar(selfRebuildingBar(++SelfRebuild::round));
    SelfRebuild::menusIn = ak_model_live("NSMenu");
    SelfRebuild::itemsIn = ak_model_live("NSMenuItem");
}
Ref<JXMenuBar> selfRebuildingBar(int round) {
    Ref<JXMenuBar> bar = make<JXMenuBar>();
    for (const char* title : {"File", "Recent"}) {
        Ref<JXMenu> m = bar->addMenu(title);
        for (int i = 0; i < 4; ++i) {
            const std::string name = std::string(title) + " " + std::to_string(round) + "." + std::to_string(i);
            m->addItem(name.c_str(), i == 0 ? JXMenuItem::Action(&rebuildFromItem) : JXMenuItem::Action(&noteEdit));
        }
    }
    return bar;
}
TEST_F(AKMenus, ABarReplacedFromItsOwnItemStaysUntilTheChoiceIsDone) {
    SelfRebuild::app = app.get();
    SelfRebuild::round = 0;
    app->setMenuBar(selfRebuildingBar(0));
    ak_model_advance(0);
    // One bar (the launch bar has gone): its menus and items.
    const int32_t menus = ak_model_live("NSMenu"), items = ak_model_live("NSMenuItem");
    const int32_t barMenus = menus, barItems = items;
    for (int round = 1; round <= 100; ++round) {
        SCOPED_TRACE(round);
        void* file = ak_model_submenu(ak_model_menu_item(ak_model_main_menu(), 1));
        void* rebuild = ak_model_menu_item(file, 0);
        ASSERT_NE(rebuild, nullptr);
        SelfRebuild::menusIn = SelfRebuild::itemsIn = -1;
        ak_model_user_choose(rebuild);
        ASSERT_EQ(SelfRebuild::round, round);
        // Inside the action and as the choice returns: both bars.
        EXPECT_EQ(SelfRebuild::menusIn, menus + barMenus);
        EXPECT_EQ(SelfRebuild::itemsIn, items + barItems);
        EXPECT_EQ(ak_model_live("NSMenuItem"), items + barItems);
        ak_model_advance(0);  // the event is done
        EXPECT_EQ(ak_model_live("NSMenu"), menus);
        EXPECT_EQ(ak_model_live("NSMenuItem"), items);
        if (::testing::Test::HasFailure()) break;
    }
    const std::string title = "File 100.0";
    EXPECT_EQ(ak_model_menu_item_text(ak_model_menu_item(ak_model_submenu(ak_model_menu_item(ak_model_main_menu(), 1)), 0),
                                      "title"),
              title);
    SelfRebuild::app = nullptr;
}

// A window closed while a pop-up menu is open over it (by work the main
// queue runs while the menu tracks the user) goes only once the menu is
// done and the event that opened it has returned, as AppKit releases a
// closed window after the current event
// (https://developer.apple.com/documentation/appkit/nswindow/close()).
struct HeldNative {
    int32_t windows = -1, views = -1;
    void take() {
        windows = ak_model_live("JXNativeWindow");
        views = ak_model_live("JXDrawView");
    }
};
struct PopUpClose {
    static inline JXWindow* closing = nullptr;
    static inline HeldNative inside;
    static void close(void*) {
        if (closing) closing->close();
    }
    static void take(void*) { inside.take(); }
};
TEST_F(AKMenus, AWindowClosedWhileAPopUpMenuIsOpenGoesOnceTheMenuIsDone) {
    Ref<JXWindow> w2;
    Ref<JXView> r2;
    const int32_t h2 = openWindow(w2, r2);
    extra.push_back(w2);
    pass();
    ak_model_advance(0);
    HeldNative before, atReturn, after;
    before.take();
    PopUpClose::closing = w2.get();
    PopUpClose::inside = HeldNative{};
    ak_model_set_popup_choice(0);
    ak_model_set_popup_wait(0.3);
    ak_model_at(0.05, &PopUpClose::close, nullptr);
    ak_model_at(0.1, &PopUpClose::take, nullptr);
    Ref<JXMenu> m = make<JXMenu>();
    m->addItem("One", JXMenuItem::Action(&noteEdit));
    gEditChosen.clear();
    EXPECT_TRUE(m->popUp(h2, 20, 20));  // the user chose, after the window closed
    atReturn.take();
    ak_model_set_popup_wait(0);
    ak_model_set_popup_choice(-1);
    PopUpClose::closing = nullptr;
    EXPECT_FALSE(w2->isOpen());
    EXPECT_EQ(gEditChosen.size(), 1u);
    EXPECT_EQ(PopUpClose::inside.windows, before.windows) << "freed while the menu was open";
    EXPECT_EQ(PopUpClose::inside.views, before.views) << "freed while the menu was open";
    EXPECT_EQ(atReturn.windows, before.windows);
    ak_model_advance(0);
    after.take();
    EXPECT_EQ(after.windows, before.windows - 1);
    EXPECT_EQ(after.views, before.views - 1);
}

TEST_F(AKMenus, CheckAndEnableChangeExactlyTheNamedItem) {
    const char* a[] = {"X"};
    const char* b[] = {"\x01" "P", "\x01" "Q", "\x01" "R", "\x01" "S", "\x01" "T"};
    const JXMenuDef defs[] = {{"A", a, 1}, {"B", b, 5}};
    void* menu = d->menuBuild(defs, 2, 1440);
    d->menuCheck(menu, 1, 3, 0);
    d->menuEnable(menu, 1, 4, 0);
    d->menuCheck(menu, 1, 9, 0);  // no such item: nothing changes
    void* sub = ak_model_submenu(ak_model_menu_item(menu, 2));
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(ak_model_menu_item_int(ak_model_menu_item(sub, j), "state"), j == 3 ? 0 : 1) << j;
        EXPECT_EQ(ak_model_menu_item_int(ak_model_menu_item(sub, j), "enabled"), j == 4 ? 0 : 1) << j;
    }
    d->menuShow(menu, 1);
    void* other = d->menuBuild(defs, 1, 1440);
    d->menuShow(other, 0);  // hiding leaves the installed menu in place
    EXPECT_EQ(ak_model_main_menu(), menu);
}

// The menu bar shows the main menu's first item as the application menu:
// the standard one goes there, and every menu of the application keeps its title.
TEST_F(AKMenus, TheStandardApplicationMenuComesFirstAndEveryOwnMenuKeepsItsTitle) {
    const char* file[] = {"Open\to", "Close"};
    const char* edit[] = {"Undo\tz"};
    const JXMenuDef defs[] = {{"File", file, 2}, {"Edit", edit, 1}};
    void* menu = d->menuBuild(defs, 2, 1440);
    d->menuShow(menu, 1);
    const std::string name = program_invocation_short_name;
    ASSERT_NE(ak_model_menu_bar_title(0), nullptr);
    EXPECT_EQ(std::string(ak_model_menu_bar_title(0)), name);
    EXPECT_STREQ(ak_model_menu_bar_title(1), "File");
    EXPECT_STREQ(ak_model_menu_bar_title(2), "Edit");
    EXPECT_EQ(ak_model_menu_bar_title(3), nullptr);

    void* appMenu = ak_model_submenu(ak_model_menu_item(menu, 0));
    ASSERT_NE(appMenu, nullptr);
    const struct {
        std::string title;
        const char *action, *key;
        int mods, separator;
    } rows[] = {
        {"About " + name, "orderFrontStandardAboutPanel:", "", 0, 0},
        {"", "", "", 0, 1},
        {"Hide " + name, "hide:", "h", 0x100000, 0},
        {"Hide Others", "hideOtherApplications:", "h", 0x180000, 0},
        {"Show All", "unhideAllApplications:", "", 0, 0},
        {"", "", "", 0, 1},
        {"Quit " + name, "terminate:", "q", 0x100000, 0},
    };
    ASSERT_EQ(ak_model_menu_item_int(appMenu, "count"), 7);
    for (int j = 0; j < 7; ++j) {
        SCOPED_TRACE(j);
        expectMenuItem(ak_model_menu_item(appMenu, j), rows[j].title, rows[j].action, rows[j].key, rows[j].mods,
                       rows[j].separator);
    }

    // Title 0, item 0 is the application's "Open", never an item of the application menu.
    d->menuCheck(menu, 0, 0, 1);
    d->menuEnable(menu, 0, 0, 0);
    void* open = ak_model_menu_item(ak_model_submenu(ak_model_menu_item(menu, 1)), 0);
    EXPECT_EQ(ak_model_menu_item_int(open, "state"), 1);
    EXPECT_EQ(ak_model_menu_item_int(open, "enabled"), 0);
    for (int j = 0; j < 7; ++j) {
        EXPECT_EQ(ak_model_menu_item_int(ak_model_menu_item(appMenu, j), "state"), 0) << j;
        EXPECT_EQ(ak_model_menu_item_int(ak_model_menu_item(appMenu, j), "enabled"), 1) << j;
    }
}

TEST_F(AKMenus, PopUpsAnswerTheChosenIndexOrTheArmedAutomationValue) {
    const char* titles[] = {"Open", "", "Close", "Gone"};
    const int32_t flags[] = {0, 1, 0, 2};
    // Refused calls leave an armed value armed.
    jx_ak_test_menu_pick(3);
    EXPECT_EQ(d->menuPopUp(0, titles, flags, 3, 5, 5), -1);
    EXPECT_EQ(d->menuPopUp(64, titles, flags, 3, 5, 5), -1);
    EXPECT_EQ(d->menuPopUp(win, titles, flags, 0, 5, 5), -1);
    EXPECT_EQ(d->menuPopUp(win, titles, flags, 3, 5, 5), 3);  // not compared with the count
    EXPECT_STREQ(jx_ak_test_menu_titles(), "Open|-|Close");
    EXPECT_EQ(ak_model_popups_shown(), 0);
    // Then native menus again.
    ak_model_set_popup_choice(2);
    EXPECT_EQ(d->menuPopUp(win, titles, flags, 4, 40, 60), 2);
    double x = 0, y = 0;
    EXPECT_EQ(ak_model_last_popup(&x, &y), 4);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 60);
    ak_model_set_popup_choice(3);  // disabled
    EXPECT_EQ(d->menuPopUp(win, titles, flags, 4, 0, 0), -1);
    ak_model_set_popup_choice(-1);  // dismissed
    EXPECT_EQ(d->menuPopUp(win, titles, flags, 4, 0, 0), -1);
    EXPECT_EQ(ak_model_popups_shown(), 3);
    EXPECT_EQ(d->runPopupMenu(nullptr, 1, 2), -1);
    // Long lists are cut within the buffer.
    std::vector<std::string> many(200, "abcdefgh");
    std::vector<const char*> ptrs;
    for (auto& m : many) ptrs.push_back(m.c_str());
    std::vector<int32_t> noFlags(200, 0);
    jx_ak_test_menu_pick(0);
    EXPECT_EQ(d->menuPopUp(win, ptrs.data(), noFlags.data(), 200, 0, 0), 0);
    EXPECT_LT(std::strlen(jx_ak_test_menu_titles()), 512u);
}

// ---- window toolbar ----------------------------------------------------------------------------------------

class AKToolbar : public AKNative {
protected:
    Ref<JXToolbar> sample(JXView* in) {
        Ref<JXToolbar> tb = make<JXToolbar>();
        tb->addItem("open", "Open", 3, 48);
        tb->setItemIcon(3, "open");
        tb->addFlexibleSpace();
        tb->addSeparator();
        tb->addItem("help", "Help", 9, 48);
        tb->setAction(JXControl::Action(&noteFire));
        in->addSubview(tb, JXRect{0, 0, 400, 32});
        return tb;
    }
};

TEST_F(AKToolbar, ItemsGoToTheWindowChromeInOrderWithSymbolsOrButtons) {
    EXPECT_TRUE(JXWindow::toolbarInChrome());
    Ref<JXToolbar> tb = sample(root.get());
    pass();
    EXPECT_STREQ(ak_model_toolbar_text(wn, "ident"), ("jx_" + std::to_string(win) + "_" + std::to_string(tb->index())).c_str());
    EXPECT_EQ(ak_model_toolbar_int(wn, "customizable"), 1);
    EXPECT_EQ(ak_model_toolbar_int(wn, "mode"), 1);
    EXPECT_STREQ(ak_model_toolbar_idents(wn, 0), "jxtb_3|NSToolbarFlexibleSpaceItem|jxtb_9");
    // The palette always offers both spacers.
    EXPECT_STREQ(ak_model_toolbar_idents(wn, 1), "jxtb_3|NSToolbarFlexibleSpaceItem|jxtb_9|NSToolbarSpaceItem");
    void* open = ak_model_toolbar_item(wn, 0);
    ASSERT_NE(open, nullptr);
    EXPECT_STREQ(ak_model_text(open, "text"), "Open");
    EXPECT_STREQ(ak_model_text(open, "image"), "folder");
    EXPECT_EQ(ak_model_int(open, "tag"), 3);
    EXPECT_EQ(ak_model_int(open, "has-view"), 0);
    ak_model_user_click(open);
    EXPECT_EQ(tb->selection(), 0);
    EXPECT_EQ(firesOf(tb.get()), 1);
    void* help = ak_model_toolbar_item(wn, 2);
    ASSERT_NE(help, nullptr);
    EXPECT_STREQ(ak_model_text(help, "text"), "");  // the button shows the label
    EXPECT_EQ(ak_model_int(help, "has-view"), 1);
    EXPECT_EQ(ak_model_int(help, "tag"), 9);
    ak_model_user_click(help);
    EXPECT_EQ(tb->selection(), 3);
    EXPECT_EQ(firesOf(tb.get()), 2);
    // Built once: a later pass changes nothing.
    tb->addItem("more", "More", 11, 48);
    pass();
    EXPECT_STREQ(ak_model_toolbar_idents(wn, 0), "jxtb_3|NSToolbarFlexibleSpaceItem|jxtb_9");
}

TEST_F(AKToolbar, MissingSymbolsFallBackToButtonsAndPixelImagesKeepStraightAlpha) {
    ak_model_set_symbols_missing(1);
    Ref<JXToolbar> tb = make<JXToolbar>();
    tb->addItem("open", "Open", 3, 48);
    tb->setItemIcon(3, "open");
    tb->addItem("pic", "Picture", 4, 48);
    Ref<JXImage> img = JXImage::make(2, 1);
    img->setPixelRaw(0, 0, 0x80FF0000u);  // half-transparent red
    img->setPixelRaw(1, 0, 0xFF00FF00u);
    tb->setItemImage(4, img);
    root->addSubview(tb, JXRect{0, 0, 400, 32});
    pass();
    void* open = ak_model_toolbar_item(wn, 0);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(ak_model_int(open, "has-view"), 1);
    void* pic = ak_model_toolbar_item(wn, 1);
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(ak_model_int(pic, "has-image"), 1);
    EXPECT_EQ(ak_model_item_rgba(pic, 0, 0), 0xFF000080u);
    EXPECT_EQ(ak_model_item_rgba(pic, 1, 0), 0x00FF00FFu);
    ak_model_set_symbols_missing(0);
}

TEST_F(AKToolbar, AWindowThatGetsAClosedWindowsHandleGetsItsOwnToolbar) {
    Ref<JXWindow> w2;
    Ref<JXView> r2;
    const int32_t h2 = openWindow(w2, r2);
    Ref<JXToolbar> first = sample(r2.get());
    w2->displayAll();
    EXPECT_STRNE(ak_model_toolbar_idents(ak_model_last_window_number(), 0), "");
    app->closeWindow(w2);
    Ref<JXWindow> w3;
    Ref<JXView> r3;
    ASSERT_EQ(openWindow(w3, r3), h2);
    extra = {w2, w3};
    Ref<JXToolbar> second = make<JXToolbar>();
    second->addItem("x", "Only", 5, 48);
    r3->addSubview(second, JXRect{0, 0, 400, 32});
    ASSERT_EQ(second->index(), first->index());  // same window handle, same node
    w3->displayAll();
    EXPECT_STREQ(ak_model_toolbar_idents(ak_model_last_window_number(), 0), "jxtb_5");
}

// A toolbar item whose action closes its window: the toolbar's delegate is
// the item's target, which AppKit still uses until the action returns, so
// it goes after the event, with the window and its toolbar. Both kinds of
// item: a symbol item targets the delegate, a button item's button does.
const char* const kToolbarKinds[] = {"JXToolbarDelegate", "NSToolbar", "JXNativeWindow"};
int32_t gToolbarLiveInAction[3];
TEST_F(AKToolbar, AWindowClosedFromAToolbarItemsActionGoesAfterTheEvent) {
    const struct {
        const char* what;
        int32_t item;
    } cases[] = {{"symbol item", 0}, {"button item", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<JXWindow> w2;
        Ref<JXView> r2;
        openWindow(w2, r2);
        extra.push_back(w2);
        Ref<JXToolbar> tb = sample(r2.get());
        w2->displayAll();
        void* item = ak_model_toolbar_item(ak_model_last_window_number(), c.item);
        ASSERT_NE(item, nullptr);
        ak_model_advance(0);  // what earlier work left to release goes first
        int32_t before[3];
        for (int i = 0; i < 3; ++i) before[i] = ak_model_live(kToolbarKinds[i]);
        gClosing = w2;
        tb->setAction(JXControl::Action(+[](JXControl*) {
            if (gClosing) gClosing->close();
            for (int i = 0; i < 3; ++i) gToolbarLiveInAction[i] = ak_model_live(kToolbarKinds[i]);
        }));
        ak_model_user_click(item);
        gClosing = nullptr;
        EXPECT_FALSE(w2->isOpen());
        for (int i = 0; i < 3; ++i) EXPECT_EQ(gToolbarLiveInAction[i], before[i]) << kToolbarKinds[i];
        ak_model_advance(0);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(ak_model_live(kToolbarKinds[i]), before[i] - 1) << kToolbarKinds[i];
    }
}

// A window closed inside its own control's action that then runs the
// toolkit's file panel: the panel's loop serves the main queue while the
// action (and AppKit's tracking of the button or item beneath it) is still
// on the stack, so the window, the clicked button, the toolbar's delegate
// and the toolbar stay until the action returns, as AppKit keeps a closed
// window until the current event is done
// (https://developer.apple.com/documentation/appkit/nswindow/close()).
// A push button, a symbol item and a button item share one action; the
// window goes by close() and by closeWindowLater (which the panel's own
// steps carry out).
const char* const kHeldKinds[] = {"JXNativeWindow", "NSButton", "JXToolbarDelegate", "NSToolbar"};
struct HeldCounts {
    int32_t live[4] = {-1, -1, -1, -1};
    void take() {
        for (int i = 0; i < 4; ++i) live[i] = ak_model_live(kHeldKinds[i]);
    }
};
// A file panel that counts the live objects on its fourth pass, after its
// steps have served the main queue, and then cancels itself.
struct CountingPanel : JXFilePanel {
    int passes = 0;
    HeldCounts* into = nullptr;
    void syncMask() override {
        JXFilePanel::syncMask();
        if (isDone()) return;
        if (++passes == 4 && into) into->take();
        if (passes >= 4) onCancel(nullptr);
    }
};
struct CloseThenPanel {
    static inline Ref<JXWindow> closing;
    static inline bool later = false;
    static inline HeldCounts inPanel, atReturn;
    static inline int runs = 0;
    static void act(JXControl*) {
        if (!closing || !gApp) return;
        ++runs;
        if (later) gApp->closeWindowLater(closing);
        else closing->close();
        closing = nullptr;
        Ref<CountingPanel> panel = make<CountingPanel>();
        panel->into = &inPanel;
        std::free(panel->run("Open", "/"));
        atReturn.take();
    }
};
TEST_F(AKToolbar, AWindowClosedInItsOwnActionOutlivesAPanelThatActionRuns) {
    const struct {
        const char* what;
        int32_t item;  // toolbar item clicked; -1: the push button
        bool later;
    } cases[] = {{"push button, close()", -1, false},     {"push button, closeWindowLater", -1, true},
                 {"symbol item, close()", 0, false},      {"symbol item, closeWindowLater", 0, true},
                 {"button item, close()", 2, false},      {"button item, closeWindowLater", 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<JXWindow> w2;
        Ref<JXView> r2;
        openWindow(w2, r2);
        extra.push_back(w2);
        const int32_t w2n = ak_model_last_window_number();
        Ref<JXButton> push = add<JXButton>(JXRect{10, 60, 90, 24}, "Close", r2.get());
        push->setAction(JXControl::Action(&CloseThenPanel::act));
        Ref<JXToolbar> tb = sample(r2.get());
        tb->setAction(JXControl::Action(&CloseThenPanel::act));
        w2->displayAll();
        void* clicked = c.item < 0 ? ak_model_control_with_tag(w2n, JX_AK_TAG(w2->handle(), push->index()))
                                   : ak_model_toolbar_item(w2n, c.item);
        ASSERT_NE(clicked, nullptr);
        ak_model_advance(0);  // what earlier work left to release goes first
        // What the panel itself adds while it runs and as it returns (its
        // window and buttons, released after it), from a run of its own.
        HeldCounts calBefore, calIn, calRet;
        calBefore.take();
        {
            Ref<CountingPanel> panel = make<CountingPanel>();
            panel->into = &calIn;
            std::free(panel->run("Open", "/"));
            calRet.take();
        }
        ak_model_advance(0);
        HeldCounts before;
        before.take();
        CloseThenPanel::closing = w2;
        CloseThenPanel::later = c.later;
        CloseThenPanel::runs = 0;
        CloseThenPanel::inPanel = CloseThenPanel::atReturn = HeldCounts{};
        ak_model_user_click(clicked);
        ak_model_advance(0);  // a push button's click reaches the toolkit through the main queue
        ASSERT_EQ(CloseThenPanel::runs, 1);
        EXPECT_FALSE(w2->isOpen());
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(CloseThenPanel::inPanel.live[i], before.live[i] + calIn.live[i] - calBefore.live[i])
                << "inside the panel: " << kHeldKinds[i];
            EXPECT_EQ(CloseThenPanel::atReturn.live[i], before.live[i] + calRet.live[i] - calBefore.live[i])
                << "as the action returns: " << kHeldKinds[i];
        }
        ak_model_advance(0);
        for (int i = 0; i < 4; ++i)
            EXPECT_LT(ak_model_live(kHeldKinds[i]), CloseThenPanel::atReturn.live[i]) << "after: " << kHeldKinds[i];
        EXPECT_EQ(ak_model_live("JXNativeWindow"), before.live[0] - 1);
        EXPECT_EQ(ak_model_live("JXToolbarDelegate"), before.live[2] - 1);
        EXPECT_EQ(ak_model_live("NSToolbar"), before.live[3] - 1);
    }
}

TEST_F(AKToolbar, ACaptureDrawsTheToolbarItselfAndBuildsNothingNative) {
    jx_ak_set_interactive(0);
    jx_ak_set_capture(1);
    Ref<JXToolbar> tb = sample(root.get());
    pass();
    EXPECT_EQ(ak_model_toolbar_int(wn, "mode"), -1);  // no toolbar
    jx_ak_set_capture(0);
    jx_ak_set_interactive(1);
}

// ---- tables and outlines ------------------------------------------------------------------------------
struct Rows : Object, JXTableDataSource {
    int32_t n = 20;
    int32_t cellCalls = 0;
    std::vector<std::string> texts;
    int32_t numberOfRows(JXTableView*) override { return n; }
    const char* valueForCell(JXTableView*, int32_t row, int32_t col) override {
        ++cellCalls;
        if (texts.size() != size_t(n) * 2) {
            texts.clear();
            for (int32_t r = 0; r < n; ++r) {
                texts.push_back("row " + std::to_string(r));
                texts.push_back("info " + std::to_string(r));
            }
        }
        return texts[size_t(row) * 2 + size_t(col & 1)].c_str();
    }
};

using jxtest::item;
using Tree = jxtest::DraggableItemTree;

// The rows of every Selected event, in order.
std::vector<std::vector<int32_t>> gSelected;
void tapSelected(JXEvent* e) {
    if (e->kind != JXEventSelected) return;
    std::vector<int32_t> rows;
    if (auto* set = jxCast<IndexSet>(e->data.get()))
        for (int32_t r = set->firstIndex(); r >= 0; r = set->indexGreaterThan(r)) rows.push_back(r);
    gSelected.push_back(rows);
}

class AKTables : public AKNative {
protected:
    void SetUp() override {
        AKNative::SetUp();
        gSelected.clear();
        gEventTap = Bound<void(JXEvent*)>(&tapSelected);
    }
    Ref<JXTableView> table(JXRect f, Rows* rows) {
        Ref<JXTableView> t = make<JXTableView>();
        root->addSubview(t, f);
        t->setDataSource(rows);
        t->reloadData();
        return t;
    }
    // The native table or outline of a toolkit table (inside its scroll view).
    void* nativeOf(JXView* v) {
        return jx_ak_has_control(win, v->index()) ? ak_model_document(atX(v->absoluteFrame().x)) : nullptr;
    }
};

TEST_F(AKTables, ColumnsAndTheHeaderAreFixedFromTheToolkitViewWhenMade) {
    Ref<Rows> rows = make<Rows>();
    Ref<JXTableView> bare = table(JXRect{10, 10, 150, 100}, rows.get());
    Ref<JXTableView> titled = table(JXRect{170, 10, 150, 100}, rows.get());
    titled->addColumn("", 0);
    titled->addColumn("Size", 60);
    Ref<JXTableView> blank = table(JXRect{10, 150, 150, 100}, rows.get());
    blank->addColumn("", 50);
    blank->addColumn("", 50);
    Ref<Tree> tree = make<Tree>();
    Ref<JXOutlineView> outline = make<JXOutlineView>();
    root->addSubview(outline, JXRect{330, 150, 60, 100});
    outline->addColumn("", 0);
    outline->setOutlineSource(tree.get());
    outline->reloadData();
    pass();

    // No columns: one column "0" of 80 points, whose empty title hides the header.
    void* t = nativeOf(bare.get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(ak_model_table_int(t, "cols"), 1);
    EXPECT_STREQ(ak_model_column_text(t, 0, "ident"), "0");
    EXPECT_EQ(ak_model_column_width(t, 0), 80);
    EXPECT_EQ(ak_model_table_int(t, "header"), 0);
    EXPECT_EQ(ak_model_table_int(t, "alternating"), 1);
    EXPECT_EQ(ak_model_table_int(t, "autoresizing"), 1);
    EXPECT_EQ(ak_model_table_int(t, "mask-local"), 1);  // rows are dragged only within the application
    EXPECT_EQ(ak_model_table_int(t, "mask-remote"), 0);
    EXPECT_EQ(ak_model_table_int(t, "rows"), 20);
    EXPECT_STREQ(ak_model_table_cell(t, 3, 0), "row 3");
    EXPECT_TRUE(bare->isShownNatively());

    void* tt = nativeOf(titled.get());
    EXPECT_EQ(ak_model_table_int(tt, "cols"), 2);
    EXPECT_STREQ(ak_model_column_text(tt, 1, "ident"), "1");
    EXPECT_STREQ(ak_model_column_text(tt, 1, "title"), "Size");
    EXPECT_EQ(ak_model_column_width(tt, 0), 80);  // a width of 0
    EXPECT_EQ(ak_model_column_width(tt, 1), 60);
    EXPECT_EQ(ak_model_table_int(tt, "header"), 1);
    EXPECT_STREQ(ak_model_table_cell(tt, 2, 1), "info 2");
    EXPECT_EQ(ak_model_table_int(nativeOf(blank.get()), "header"), 0);

    void* o = nativeOf(outline.get());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(ak_model_table_int(o, "outline"), 1);
    EXPECT_EQ(ak_model_column_width(o, 0), 120);
    EXPECT_EQ(ak_model_table_int(o, "drag-types"), 1);
}

TEST_F(AKTables, RowsAreReadAgainOnlyAfterAReloadWhichKeepsTheSurvivingSelectionQuietly) {
    Ref<Rows> rows = make<Rows>();
    Ref<JXTableView> tv = table(JXRect{10, 10, 200, 200}, rows.get());
    tv->setAllowsMultipleSelection(true);
    pass();
    void* t = nativeOf(tv.get());
    ASSERT_NE(t, nullptr);
    const int32_t picked[2] = {7, 3};
    ak_model_user_select(t, picked, 2);
    ASSERT_EQ(gSelected.size(), 1u);
    EXPECT_EQ(gSelected[0], (std::vector<int32_t>{3, 7}));
    EXPECT_TRUE(tv->isRowSelected(3) && tv->isRowSelected(7));

    // Passes without a change read nothing.
    const int32_t calls = rows->cellCalls;
    const int64_t shown = ak_model_table_int(t, "shown-cells");
    pass();
    pass();
    EXPECT_EQ(rows->cellCalls, calls);
    EXPECT_EQ(ak_model_table_int(t, "shown-cells"), shown);

    // A reload that shrinks the rows to 5 keeps row 3 and reports nothing back.
    rows->n = 5;
    tv->reloadData();
    gSelected.clear();
    pass();
    EXPECT_EQ(ak_model_table_int(t, "rows"), 5);
    int32_t sel[8] = {};
    ASSERT_EQ(ak_model_table_selection(t, sel, 8), 1);
    EXPECT_EQ(sel[0], 3);
    EXPECT_TRUE(gSelected.empty());
    EXPECT_GT(ak_model_table_int(t, "shown-cells"), shown);
}

TEST_F(AKTables, PushedSelectionsDropInvalidRowsAndAreNotReportedBack) {
    Ref<Rows> rows = make<Rows>();
    rows->n = 10;
    Ref<JXTableView> tv = table(JXRect{10, 10, 200, 200}, rows.get());
    tv->setAllowsMultipleSelection(true);
    pass();
    void* t = nativeOf(tv.get());
    ASSERT_NE(t, nullptr);
    int32_t sel[8] = {};

    const int32_t some[2] = {2, 99};
    jx_ak_table_select(win, tv->index(), some, 2);
    ASSERT_EQ(ak_model_table_selection(t, sel, 8), 1);
    EXPECT_EQ(sel[0], 2);
    const int32_t none[2] = {-1, 10};
    jx_ak_table_select(win, tv->index(), none, 2);
    EXPECT_EQ(ak_model_table_selection(t, sel, 8), 0);
    EXPECT_TRUE(gSelected.empty());

    // The program's selection reaches the native table on the next pass, quietly.
    tv->selectRow(4);
    gSelected.clear();
    pass();
    ASSERT_EQ(ak_model_table_selection(t, sel, 8), 1);
    EXPECT_EQ(sel[0], 4);
    EXPECT_TRUE(gSelected.empty());
    EXPECT_EQ(tv->selection(), 4);
}

// However many rows the program selects, the native table shows each of
// them: every row, a run, and rows scattered over the table.
TEST_F(AKTables, TheProgramsSelectionOfThousandsOfRowsShowsWhole) {
    Ref<Rows> rows = make<Rows>();
    rows->n = 3000;
    Ref<JXTableView> tv = table(JXRect{10, 10, 200, 200}, rows.get());
    tv->setAllowsMultipleSelection(true);
    pass();
    void* t = nativeOf(tv.get());
    ASSERT_NE(t, nullptr);
    struct Case {
        const char* what;
        std::function<void()> select;
        std::vector<int32_t> want;
    };
    std::vector<int32_t> all(3000), run(1200), scattered;
    for (int32_t r = 0; r < 3000; ++r) all[size_t(r)] = r;
    for (int32_t r = 0; r < 1200; ++r) run[size_t(r)] = 1700 + r;
    for (int32_t r = 1; r < 3000; r += 3) scattered.push_back(r);
    const Case cases[] = {
        {"every row", [&] { tv->selectRow(0), tv->extendSelectionTo(2999); }, all},
        {"a run of 1,200", [&] { tv->selectRow(1700), tv->extendSelectionTo(2899); }, run},
        {"every third row",
         [&] {
             tv->deselectAllRows();
             for (int32_t r : scattered) tv->setRowSelected(r, true);
         },
         scattered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.select();
        pass();
        std::vector<int32_t> shown(3001);
        const int32_t n = ak_model_table_selection(t, shown.data(), int32_t(shown.size()));
        shown.resize(size_t(std::max(n, 0)));
        EXPECT_EQ(shown, c.want);
        EXPECT_EQ(tv->selectedCount(), int32_t(c.want.size())) << "the push came back as a change";
    }
}

TEST_F(AKTables, AHundredRowSelectionIsReportedWholeAndDragsCarryTheFirstColumn) {
    Ref<Rows> rows = make<Rows>();
    rows->n = 150;
    Ref<JXTableView> tv = table(JXRect{10, 10, 200, 200}, rows.get());
    tv->addColumn("Name", 80);
    tv->addColumn("Info", 80);
    tv->setAllowsMultipleSelection(true);
    pass();
    void* t = nativeOf(tv.get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(ak_model_table_int(t, "multi"), 1);
    EXPECT_EQ(ak_model_row_drag(t, 3), nullptr);  // this table does not drag rows

    std::vector<int32_t> hundred;
    for (int32_t r = 0; r < 100; ++r) hundred.push_back(r + 20);
    ak_model_user_select(t, hundred.data(), 100);
    ASSERT_EQ(gSelected.size(), 1u);
    EXPECT_EQ(gSelected[0], hundred);
    EXPECT_EQ(tv->selectedCount(), 100);

    tv->setDragsRows(true);
    ASSERT_NE(ak_model_row_drag(t, 3), nullptr);
    EXPECT_STREQ(ak_model_row_drag(t, 3), "row 3");
}

TEST_F(AKTables, AHundredThousandRowTableIsAskedOnlyForTheRowsInSight) {
    Ref<Rows> rows = make<Rows>();
    rows->n = 100000;
    Ref<JXTableView> tv = table(JXRect{10, 10, 200, 170}, rows.get());
    pass();
    void* t = nativeOf(tv.get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(ak_model_table_int(t, "rows"), 100000);
    EXPECT_GT(rows->cellCalls, 0);
    EXPECT_LE(rows->cellCalls, 12);  // 168 points of 17-point rows: 10 rows
    EXPECT_STREQ(ak_model_table_cell(t, 99999, 0), "row 99999");
}

// A view a program may put where a text view goes: a text view node whose view is no JXTextView.
class PlainTextNode : public JXView {
public:
    int32_t kind() const override { return JXKindTextView; }
};

// Forms set autoresize masks: AppKit moves and sizes these native views with the window.
TEST_F(AKTables, TablesOutlinesAndTextViewsWithAMaskFollowTheirWindow) {
    Ref<Rows> rows = make<Rows>();
    Ref<JXTableView> tv = table(JXRect{10, 10, 150, 100}, rows.get());
    tv->setAutoresizeMask(16 | 32);  // flexible width and height
    Ref<Tree> tree = make<Tree>();
    Ref<JXOutlineView> ov = make<JXOutlineView>();
    root->addSubview(ov, JXRect{170, 10, 100, 100});
    ov->setAutoresizeMask(2);  // held to the right edge
    ov->setOutlineSource(tree.get());
    Ref<JXTextView> text = make<JXTextView>();
    root->addSubview(text, JXRect{30, 150, 200, 60});
    text->setAutoresizeMask(16);
    Ref<PlainTextNode> plain = make<PlainTextNode>();
    root->addSubview(plain, JXRect{240, 220, 80, 40});
    plain->setAutoresizeMask(2 | 8);  // held to the bottom right corner
    pass();

    const struct {
        JXView* view;
        int64_t nativeMask;
        double x, y, w, h;  // after the window grew by 100 x 60
    } rows_[] = {
        {tv.get(), 2 | 16, 10, 10, 250, 160},  // width and height sizable
        {ov.get(), 1, 270, 10, 100, 100},      // flexible left margin
        {text.get(), 2, 30, 150, 300, 60},
        {plain.get(), 1 | 8, 340, 280, 80, 40},  // flexible left and top margins of the flipped view
    };
    std::vector<void*> natives;
    for (const auto& r : rows_) {
        SCOPED_TRACE(r.view->index());
        ASSERT_TRUE(jx_ak_has_control(win, r.view->index()));
        void* n = atX(r.view->absoluteFrame().x);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(ak_model_int(n, "mask"), r.nativeMask);
        natives.push_back(n);
    }
    ak_model_user_resize(wn, 500, 360);
    ak_model_advance(0);
    for (size_t k = 0; k < natives.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(ak_model_double(natives[k], "x"), rows_[k].x);
        EXPECT_EQ(ak_model_double(natives[k], "y"), rows_[k].y);
        EXPECT_EQ(ak_model_double(natives[k], "w"), rows_[k].w);
        EXPECT_EQ(ak_model_double(natives[k], "h"), rows_[k].h);
    }
}

TEST_F(AKTables, AFreedTableIsNeverReachedThroughItsNativeSource) {
    Ref<Rows> rows = make<Rows>();
    Ref<JXTableView> tv = table(JXRect{10, 10, 200, 200}, rows.get());
    Ref<Tree> tree = make<Tree>();
    tree->root->children = {item("a"), item("b")};
    Ref<JXOutlineView> ov = make<JXOutlineView>();
    root->addSubview(ov, JXRect{220, 10, 150, 200});
    ov->setOutlineSource(tree.get());
    ov->reloadData();
    pass();
    void* t = nativeOf(tv.get());
    void* o = nativeOf(ov.get());
    ASSERT_NE(t, nullptr);
    ASSERT_NE(o, nullptr);
    ASSERT_STREQ(ak_model_table_cell(o, 1, 0), "b");

    // AppKit may still draw a row after the toolkit views are gone.
    tv->removeFromSuperview();
    tv = nullptr;
    ov->removeFromSuperview();
    ov = nullptr;
    const int32_t calls = rows->cellCalls;
    EXPECT_STREQ(ak_model_table_cell(t, 3, 0), "");
    EXPECT_STREQ(ak_model_table_cell(o, 1, 0), "");
    EXPECT_EQ(ak_model_row_drag(o, 0), nullptr);
    EXPECT_EQ(rows->cellCalls, calls);
}

TEST_F(AKTables, AnOutlineKeepsOneObjectPerItemAndReportsExpansion) {
    Ref<Tree> tree = make<Tree>();
    tree->root->children = {item("docs", {item("a.txt"), item("b.txt")}), item("c.txt")};
    Ref<JXOutlineView> ov = make<JXOutlineView>();
    root->addSubview(ov, JXRect{10, 10, 200, 200});
    ov->setOutlineSource(tree.get());
    ov->reloadData();
    pass();
    void* o = nativeOf(ov.get());
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(ak_model_table_int(o, "rows"), 2);
    void* docs = ak_model_outline_item(o, 0);
    EXPECT_EQ(ak_model_outline_pointer(o, 0), tree->root->children[0].get());

    ak_model_user_expand(o, 0, 1);
    EXPECT_EQ(ak_model_table_int(o, "rows"), 4);
    EXPECT_TRUE(ov->nativeIsItemExpanded(tree->root->children[0].get()));
    EXPECT_STREQ(ak_model_table_cell(o, 2, 0), "b.txt");

    // A reload asks the children anew: the same items come back as the same
    // objects, so the native outline keeps them expanded.
    ov->reloadData();
    pass();
    EXPECT_EQ(ak_model_outline_item(o, 0), docs);
    EXPECT_EQ(ak_model_table_int(o, "rows"), 4);

    ak_model_user_expand(o, 0, 0);
    EXPECT_EQ(ak_model_table_int(o, "rows"), 2);
    EXPECT_FALSE(ov->nativeIsItemExpanded(tree->root->children[0].get()));
    EXPECT_EQ(jx_ak_dbg_expand_row0(win), 4);
    EXPECT_EQ(jx_ak_dbg_expand_row0(64), -1);
}

// What the program expands or collapses shows in the native outline: items
// expanded before it is made come expanded, and a later change shows after
// the next pass, without a report back as the user's.
TEST_F(AKTables, TheProgramsExpansionShowsInTheNativeOutline) {
    Ref<Tree> tree = make<Tree>();
    tree->root->children = {item("docs", {item("a.txt"), item("b.txt")}), item("music", {item("song")})};
    Object* docs = tree->root->children[0].get();
    Object* music = tree->root->children[1].get();
    Ref<JXOutlineView> ov = make<JXOutlineView>();
    root->addSubview(ov, JXRect{10, 10, 200, 200});
    ov->setOutlineSource(tree.get());
    ov->setExpanded(docs, true);
    ov->reloadData();
    pass();
    void* o = nativeOf(ov.get());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(ak_model_table_int(o, "rows"), 4);
    EXPECT_STREQ(ak_model_table_cell(o, 2, 0), "b.txt");

    ov->setExpanded(music, true);
    ov->setExpanded(docs, false);
    pass();
    EXPECT_EQ(ak_model_table_int(o, "rows"), 3);
    EXPECT_STREQ(ak_model_table_cell(o, 2, 0), "song");
    EXPECT_EQ(ak_model_table_int(o, "expanded"), 1);
    EXPECT_FALSE(ov->isExpanded(docs));
    EXPECT_TRUE(ov->isExpanded(music));
}

// What the program selects in an outline shows in the native outline: a row
// selected before it is made comes selected, a later choice shows after the
// next pass, a collapse above moves it on both sides, and the user's click
// moves both.
TEST_F(AKTables, TheProgramsSelectionShowsInTheNativeOutline) {
    Ref<Tree> tree = make<Tree>();
    tree->root->children = {item("docs", {item("a.txt"), item("b.txt")}), item("music", {item("song")})};
    Object* docs = tree->root->children[0].get();
    Ref<JXOutlineView> ov = make<JXOutlineView>();
    root->addSubview(ov, JXRect{10, 10, 200, 200});
    ov->setOutlineSource(tree.get());
    ov->setExpanded(docs, true);
    ov->reloadData();
    ov->selectRow(2);
    pass();
    void* o = nativeOf(ov.get());
    ASSERT_NE(o, nullptr);
    auto shown = [&] {
        int32_t rows[4] = {-1, -1, -1, -1};
        const int32_t n = ak_model_table_selection(o, rows, 4);
        return n == 1 ? rows[0] : n == 0 ? -1 : -2;
    };
    EXPECT_EQ(shown(), 2);
    EXPECT_STREQ(ak_model_table_cell(o, 2, 0), "b.txt");
    EXPECT_EQ(ov->selection(), 2);

    ov->selectRow(3);
    pass();
    EXPECT_EQ(shown(), 3);
    EXPECT_EQ(ov->selection(), 3);

    ov->setExpanded(docs, false);
    pass();
    EXPECT_EQ(ov->selection(), 1);
    EXPECT_EQ(shown(), 1);
    EXPECT_STREQ(ak_model_table_cell(o, 1, 0), "music");

    const int32_t click[1] = {0};
    ak_model_user_select(o, click, 1);
    EXPECT_EQ(ov->selection(), 0);
    pass();
    EXPECT_EQ(shown(), 0);
    EXPECT_EQ(ov->selection(), 0);
}

class DropApp : public App {
public:
    std::vector<std::string> got;
    void deliverItemDrop(const char* item, int32_t window, int32_t x, int32_t y) override {
        got.push_back(std::string("drop ") + item + " " + std::to_string(x) + " " + std::to_string(y));
    }
    void deliverItemHover(const char* item, int32_t window, int32_t x, int32_t y) override {
        got.push_back(std::string("hover ") + item + " " + std::to_string(x) + " " + std::to_string(y));
    }
};

TEST_F(AKTables, ARowDroppedOnAnOutlineIsRetargetedToTheRowsItemAndReported) {
    Ref<DropApp> dropper = make<DropApp>();
    dropper->setDriver(d.get());
    gApp = dropper;
    d->attachApp(dropper.get());
    Ref<Tree> tree = make<Tree>();
    tree->root->children = {item("docs"), item("c.txt")};
    Ref<JXOutlineView> ov = make<JXOutlineView>();
    root->addSubview(ov, JXRect{10, 20, 200, 150});
    ov->setOutlineSource(tree.get());
    ov->reloadData();
    pass();
    void* o = nativeOf(ov.get());
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(ak_model_row_drag(o, 1), "c.txt");

    // Window coordinates grow upwards: the draw view's y 50 is row 1 (the
    // bezel takes a point, the rows are 17 points).
    int32_t row = -2;
    EXPECT_EQ(ak_model_outline_drop(o, "c.txt", 40, 300 - 50, 1, &row), 2);
    EXPECT_EQ(row, 1);
    ASSERT_EQ(dropper->got.size(), 3u);
    EXPECT_EQ(dropper->got[0], "hover c.txt 40 50");
    EXPECT_EQ(dropper->got[1], "hover c.txt -1 -1");
    EXPECT_EQ(dropper->got[2], "drop c.txt 40 50");

    // Dragging a row out of the outline: a hover at the start, (-1, -1) at the end.
    dropper->got.clear();
    EXPECT_EQ(ak_model_outline_drag_session(o, 0, 40, 300 - 30), 1);
    EXPECT_EQ(dropper->got, (std::vector<std::string>{"hover docs 40 30", "hover docs -1 -1"}));

    // Below the last row, or without the row type, nothing is dropped.
    dropper->got.clear();
    EXPECT_EQ(ak_model_outline_drop(o, "c.txt", 40, 300 - 150, 1, &row), 0);
    EXPECT_EQ(row, -1);
    EXPECT_EQ(ak_model_outline_drop(o, nullptr, 40, 300 - 50, 1, &row), 0);
    EXPECT_TRUE(dropper->got.empty());
    gAKApp = app;
    gApp = app;
}

// The heights a native table reports are those the table shows, and each way
// a program scrolls the table's scroll view moves the rows it shows; the
// user's scrolling reaches the scroll view.
TEST_F(AKTables, ScrollingTheScrollViewMovesTheRowsShown) {
    enum How { kToEnd, kToEndBeforeShown, kByLines, kShowSelected, kReloadLongerToEnd, kOutlineToEnd };
    const struct {
        const char* name;
        How how;
    } cases[] = {
        {"scrollTo(maxScroll())", kToEnd},
        {"scrollTo(maxScroll()) right after reloadData, before the table is made", kToEndBeforeShown},
        {"scrollByLines (the wheel's way)", kByLines},
        {"selectRow(199) and scroll to show it", kShowSelected},
        {"reload with more rows, then scroll to the end", kReloadLongerToEnd},
        {"an outline, scrolled to its end", kOutlineToEnd},
    };
    Ref<Rows> rows = make<Rows>();
    Ref<jxtest::ItemTree> tree = make<jxtest::ItemTree>();
    std::vector<Ref<jxtest::Item>> items;
    for (int i = 0; i < 200; ++i) items.push_back(item(("item " + std::to_string(i)).c_str()));
    tree->root = item("", items);
    int16_t x = 10;  // a place of its own for each case's table: a removed one's view may stay
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++x;
        int32_t n = rows->n = 200;
        Ref<JXTableView> t;
        if (c.how == kOutlineToEnd) {
            Ref<JXOutlineView> o = make<JXOutlineView>();
            root->addSubview(o, JXRect{x, 10, 300, 260});
            o->addColumn("Name", 120);
            o->setOutlineSource(tree.get());
            o->reloadData();
            t = o;
        } else {
            t = table(JXRect{x, 10, 300, 260}, rows.get());
            t->addColumn("Name", 120);
        }
        JXScrollView* sv = t->scrollView();
        if (c.how == kToEndBeforeShown || c.how == kOutlineToEnd) sv->scrollTo(sv->maxScroll());
        pass();
        void* scroll = atX(t->absoluteFrame().x);
        void* nt = nativeOf(t.get());
        ASSERT_NE(scroll, nullptr);
        ASSERT_NE(nt, nullptr);
        const double clipH = ak_model_scroll_double(scroll, "clip-h");
        const int32_t rowH = int32_t(ak_model_table_int(nt, "row-h"));
        EXPECT_EQ(t->rowHeightValue(), rowH);
        EXPECT_EQ(t->contentHeight(), n * rowH);
        EXPECT_EQ(sv->viewportPx(), int32_t(clipH));
        const double before = ak_model_scroll_double(scroll, "clip-y");
        int32_t wantTop = -1, wantLast = n - 1;
        switch (c.how) {
            case kToEnd:
                sv->scrollTo(sv->maxScroll());
                break;
            case kByLines:
                sv->scrollByLines(6);
                wantTop = 6;
                wantLast = -1;
                break;
            case kShowSelected:
                t->selectRow(199);
                sv->scrollTo((199 + 1) * t->rowHeightValue() - sv->viewportPx());
                break;
            case kReloadLongerToEnd:
                n = rows->n = 400;
                wantLast = n - 1;
                t->reloadData();
                sv->scrollTo(sv->maxScroll());
                break;
            default:
                break;
        }
        pass();
        const double y = ak_model_scroll_double(scroll, "clip-y");
        if (c.how != kToEndBeforeShown && c.how != kOutlineToEnd) EXPECT_NE(y, before);
        // The rows the clip shows, whole or in part.
        const int32_t first = int32_t(y / rowH), last = int32_t((y + clipH - 1) / rowH);
        if (wantTop >= 0) EXPECT_EQ(first, wantTop);
        if (wantLast >= 0) {
            EXPECT_EQ(last, wantLast);
            EXPECT_EQ(y + clipH, double(n * rowH));  // the last row whole, at the bottom
        }
        EXPECT_EQ(sv->scrollPx(), int32_t(y));
        // The user scrolls to the top: the program's next scroll starts there.
        ak_model_user_scroll(scroll, 0);
        EXPECT_EQ(sv->scrollPx(), 0);
        sv->scrollTo(5 * rowH);
        pass();
        EXPECT_EQ(ak_model_scroll_double(scroll, "clip-y"), 5 * rowH);
        t->removeFromSuperview();
        pass();
    }
}

// A program that observes a table's or an outline's scroll view itself,
// set before or after the reload: the program's scrolling still moves the rows the native table shows, the
// user's scrolling reaches the scroll view, and the program's observer hears
// each offset; replacing the observer, or clearing it, leaves the table
// scrolling too.
TEST_F(AKTables, AProgramsOwnScrollObserverNeitherStopsTheRowsNorMissesAnOffset) {
    using Spy = jxtest::ScrollSpy;
    const struct {
        const char* name;
        bool outline, beforeReload;
    } cases[] = {
        {"table, observer set after the reload", false, false},
        {"table, observer set before the reload", false, true},
        {"outline, observer set after the reload", true, false},
        {"outline, observer set before the reload", true, true},
    };
    Ref<Rows> rows = make<Rows>();
    rows->n = 200;
    Ref<jxtest::ItemTree> tree = make<jxtest::ItemTree>();
    std::vector<Ref<jxtest::Item>> items;
    for (int i = 0; i < 200; ++i) items.push_back(item(("item " + std::to_string(i)).c_str()));
    tree->root = item("", items);
    int16_t x = 10;  // a place of its own for each case: a removed one's native view may stay
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++x;
        JXView* holder = root.get();
        const int16_t at = x;
        Ref<JXTableView> t;
        if (c.outline) {
            Ref<JXOutlineView> o = make<JXOutlineView>();
            holder->addSubview(o, JXRect{at, 10, 300, 260});
            o->addColumn("Name", 120);
            o->setOutlineSource(tree.get());
            t = o;
        } else {
            t = make<JXTableView>();
            holder->addSubview(t, JXRect{at, 10, 300, 260});
            t->addColumn("Name", 120);
            t->setDataSource(rows.get());
        }
        JXScrollView* sv = t->scrollView();
        Ref<Spy> spy = make<Spy>();
        if (c.beforeReload) sv->setScrollObserver(spy.get());
        t->reloadData();
        if (!c.beforeReload) sv->setScrollObserver(spy.get());
        pass();
        // The native scroll view of the table: the one whose document is the native table.
        void* scroll = nullptr;
        for (int32_t i = 0; i < ak_model_subview_count(wn) && !scroll; ++i) {
            void* s = ak_model_subview(wn, i);
            if (ak_model_double(s, "x") == t->absoluteFrame().x && ak_model_document(s) &&
                ak_model_table_int(ak_model_document(s), "rows") == 200)
                scroll = s;
        }
        ASSERT_NE(scroll, nullptr);
        ASSERT_GT(sv->maxScroll(), 0);
        sv->scrollTo(sv->maxScroll());
        pass();
        EXPECT_EQ(ak_model_scroll_double(scroll, "clip-y"), sv->maxScroll());
        ASSERT_FALSE(spy->heard.empty());
        EXPECT_EQ(spy->heard.back(), sv->maxScroll());
        const int32_t mid = sv->maxScroll() / 2;
        sv->scrollTo(mid);
        pass();
        EXPECT_EQ(ak_model_scroll_double(scroll, "clip-y"), mid);
        EXPECT_EQ(spy->heard.back(), mid);
        // The user scrolls on from there: the scroll view and the program hear it.
        ak_model_user_scroll(scroll, mid + 40);
        EXPECT_EQ(sv->scrollPx(), mid + 40);
        EXPECT_EQ(spy->heard.back(), mid + 40);
        // Another observer, then none: the rows still follow the program.
        jxtest::replaceThenClearObserver(sv, spy.get(), mid, [&] { pass(); }, [&](int32_t off, const char*) {
            EXPECT_EQ(ak_model_scroll_double(scroll, "clip-y"), off);
        });
        if (HasFatalFailure()) return;
        t->removeFromSuperview();
        pass();
    }
}

// ---- drag tracking, the outline's hit test and the row-drag hooks --------------------------------------------
TEST_F(AKTables, DragTrackingStepsFollowThePointerUntilTheButtonIsUp) {
    // Window coordinates grow upwards in a 300-point-high window.
    ak_model_post_event(wn, 6 /* left mouse dragged */, 40, 300 - 25, 0, 0, 0, nullptr);
    ak_model_post_event(wn, 6, 60, 300 - 75, 0, 0, 0, nullptr);
    ak_model_post_event(wn, 2 /* left mouse up */, 60, 300 - 75, 0, 0, 0, nullptr);
    int32_t x = -1, y = -1;
    EXPECT_EQ(d->trackDragStep(&x, &y), 1);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 25);
    EXPECT_EQ(d->trackDragStep(&x, &y), 1);
    EXPECT_EQ(x, 60);
    EXPECT_EQ(y, 75);
    EXPECT_EQ(d->trackDragStep(nullptr, nullptr), 0);
    EXPECT_TRUE(d->dragTrackingIsModal());
}

TEST_F(AKTables, DragStepsAddTheGrabOffsetAndAReplayEndsTrackingAtOnce) {
    const int32_t before = ak_model_queued_events();
    ak_model_post_event(wn, 5 /* mouse moved: not part of a drag */, 1, 1, 0, 0, 0, nullptr);
    ak_model_post_event(wn, 6 /* left mouse dragged */, 40, 300 - 25, 0, 0, 0, nullptr);
    ak_model_post_event(wn, 2 /* left mouse up */, 40, 300 - 25, 0, 0, 0, nullptr);
    const int32_t queued = ak_model_queued_events();
    // A replay reads no live pointer: no step, and the live events stay queued.
    gInputReplay = true;
    int32_t x = -1, y = -1;
    EXPECT_EQ(d->trackDragStep(&x, &y), 0);
    gInputReplay = false;
    EXPECT_EQ(x, -1);
    EXPECT_EQ(ak_model_queued_events(), queued);
    // The view core's grab offsets move every position the step answers.
    gJXDragDX = 7;
    gJXDragDY = -4;
    EXPECT_EQ(d->trackDragStep(&x, &y), 1);
    EXPECT_EQ(x, 47);
    EXPECT_EQ(y, 21);
    EXPECT_EQ(d->trackDragStep(&x, &y), 0);
    EXPECT_EQ(x, 47);  // the release leaves the last position as it was
    gJXDragDX = 0;
    gJXDragDY = 0;
    EXPECT_EQ(ak_model_queued_events(), before + 1);  // the move waits for the normal loop
}

TEST_F(AKTables, TheOutlineItemUnderAPointAndTheHitAndDragHooks) {
    Ref<Tree> tree = make<Tree>();
    tree->root->children = {item("docs"), item("c.txt")};
    Ref<JXOutlineView> ov = make<JXOutlineView>();
    root->addSubview(ov, JXRect{10, 20, 200, 100});
    ov->setOutlineSource(tree.get());
    ov->reloadData();
    Ref<Rows> rows = make<Rows>();
    Ref<JXTableView> tv = table(JXRect{220, 20, 150, 100}, rows.get());
    Ref<JXButton> button = add<JXButton>(JXRect{10, 200, 80, 21}, "OK");
    pass();
    ASSERT_TRUE(jxDriverProvides(JXOpOutlineItemAt));

    // The bezel takes a point: row 0 spans y 21..37 of the draw view, row 1 38..54.
    EXPECT_EQ(d->outlineItemAt(win, ov->index(), 40, 30), tree->root->children[0].get());
    EXPECT_EQ(d->outlineItemAt(win, ov->index(), 40, 45), tree->root->children[1].get());
    EXPECT_EQ(d->outlineItemAt(win, ov->index(), 40, 90), nullptr);   // below the last row
    EXPECT_EQ(d->outlineItemAt(win, ov->index(), 300, 30), nullptr);  // outside the outline
    EXPECT_EQ(d->outlineItemAt(win, tv->index(), 240, 30), nullptr);  // not an outline
    ov->setHidden(true);
    EXPECT_EQ(d->outlineItemAt(win, ov->index(), 40, 30), nullptr);
    ov->setHidden(false);

    EXPECT_EQ(jx_ak_test_hit(win, 20, 205), button->index());
    EXPECT_EQ(jx_ak_test_hit(win, 240, 30), tv->index());
    EXPECT_EQ(jx_ak_test_hit(win, 390, 290), -1);  // self-drawn content
    EXPECT_EQ(jx_ak_test_hit(64, 20, 205), -1);

    char buf[32] = "junk";
    EXPECT_EQ(jx_ak_test_row_drag(win, tv->index(), 2, buf, sizeof buf), 0);  // rows not dragged
    EXPECT_STREQ(buf, "");
    tv->setDragsRows(true);
    EXPECT_EQ(jx_ak_test_row_drag(win, tv->index(), 2, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "row 2");
    EXPECT_EQ(jx_ak_test_row_drag(win, tv->index(), 2, buf, 4), 1);  // cut to the room given
    EXPECT_STREQ(buf, "row");
    EXPECT_EQ(jx_ak_test_outline_drag(win, ov->index(), tree->root->children[1].get(), buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "c.txt");
    EXPECT_EQ(jx_ak_test_outline_drag(win, tv->index(), tree->root->children[1].get(), buf, sizeof buf), 0);
}

TEST_F(AKTables, ARightButtonDragStartsOnlyPastThreePointsAndOnlyForDraggableRows) {
    Ref<DropApp> dropper = make<DropApp>();
    dropper->setDriver(d.get());
    gApp = dropper;
    d->attachApp(dropper.get());
    Ref<Tree> tree = make<Tree>();
    tree->root->children = {item("docs"), item("")};
    ASSERT_EQ(tree->dragTextForItem(nullptr, tree->root->children[1].get()), nullptr);
    Ref<JXOutlineView> ov = make<JXOutlineView>();
    root->addSubview(ov, JXRect{10, 20, 200, 100});
    ov->setOutlineSource(tree.get());
    ov->reloadData();
    pass();
    void* o = nativeOf(ov.get());
    ASSERT_NE(o, nullptr);
    auto contextMenus = [] {
        int n = 0;
        for (int32_t i = 0; i < ak_model_log_count(); ++i) n += std::strcmp(ak_model_log_line(i), "context-menu") == 0;
        return n;
    };
    const char* dragged = nullptr;
    // Window y grows upwards: draw-view y 30 (row 0) is window y 270.
    ak_model_log_clear();
    ak_model_post_event(wn, 7 /* right mouse dragged */, 42, 270, 0, 0, 0, nullptr);  // within 3 points
    ak_model_post_event(wn, 4 /* right mouse up */, 42, 270, 0, 0, 0, nullptr);
    ak_model_user_right_press(o, 40, 270);
    EXPECT_EQ(ak_model_drag_sessions(nullptr), 0);
    EXPECT_EQ(contextMenus(), 1);

    ak_model_post_event(wn, 7, 40, 266, 0, 0, 0, nullptr);  // 4 points away
    ak_model_user_right_press(o, 40, 270);
    EXPECT_EQ(ak_model_drag_sessions(&dragged), 1);
    EXPECT_STREQ(dragged, "docs");
    EXPECT_EQ(dropper->got, (std::vector<std::string>{"hover docs 40 30", "hover docs -1 -1"}));
    EXPECT_EQ(ak_model_queued_events(), 0);

    // A row without drag text goes to the context menu at once.
    ak_model_log_clear();
    ak_model_user_right_press(o, 40, 300 - 45);
    EXPECT_EQ(ak_model_drag_sessions(nullptr), 1);
    EXPECT_EQ(contextMenus(), 1);
    gAKApp = app;
    gApp = app;
}

// The window of an outline closed while the user holds the right button on
// one of its rows (work the main queue runs meanwhile) goes only once the
// press is done: the outline, its window and its draw view stay while the
// press's loop runs, and go after it.
struct RightPressClose {
    static inline JXWindow* closing = nullptr;
    static inline int32_t wn = 0;
    static inline int32_t inside[3] = {-1, -1, -1};
    static void take(int32_t* into) {
        into[0] = ak_model_live("JXNativeWindow");
        into[1] = ak_model_live("JXDrawView");
        into[2] = ak_model_live("JXNativeOutline");
    }
    static void close(void*) {
        if (closing) closing->close();
    }
    static void takeInside(void*) { take(inside); }
    static void release(void*) { ak_model_post_event(wn, 4 /* right mouse up */, 40, 270, 0, 0, 0, nullptr); }
};
TEST_F(AKTables, AWindowClosedWhileTheRightButtonIsHeldOnARowGoesOnceThePressIsDone) {
    Ref<Tree> tree = make<Tree>();
    tree->root->children = {item("docs"), item("notes")};
    Ref<JXOutlineView> ov = make<JXOutlineView>();
    root->addSubview(ov, JXRect{10, 20, 200, 100});
    ov->setOutlineSource(tree.get());
    ov->reloadData();
    pass();
    void* o = nativeOf(ov.get());
    ASSERT_NE(o, nullptr);
    ak_model_advance(0);
    int32_t before[3], after[3];
    RightPressClose::take(before);
    RightPressClose::closing = window.get();
    RightPressClose::wn = wn;
    ak_model_at(0.05, &RightPressClose::close, nullptr);
    ak_model_at(0.10, &RightPressClose::takeInside, nullptr);
    ak_model_at(0.15, &RightPressClose::release, nullptr);
    ak_model_user_right_press(o, 40, 270);  // row 0, held without moving, then released
    RightPressClose::closing = nullptr;
    EXPECT_FALSE(window->isOpen());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(RightPressClose::inside[i], before[i]) << "freed inside the press: " << i;
    ak_model_advance(0);
    RightPressClose::take(after);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(after[i], before[i] - 1) << i;
}

// ---- scroll views ---------------------------------------------------------------------------------------
// A document view that fills itself red, so its painting shows in the model's log.
class RedDoc : public JXView {
public:
    void drawRect(JXGraphics* g, JXRect) override { g->fillRectRGB(JXRect{0, 0, 10, 10}, 255, 0, 0); }
};

class AKScroll : public AKNative {
protected:
    // The native scroll view of a toolkit one (scroll views carry no tag), a
    // point outside the toolkit's frame when it has a border.
    void* ctl(JXView* v) {
        if (!jx_ak_has_control(win, v->index())) return nullptr;
        void* bordered = atX(v->absoluteFrame().x - 1);
        return bordered ? bordered : atX(v->absoluteFrame().x);
    }
    Ref<JXScrollView> scroll(JXRect f, int32_t docH) {
        Ref<JXScrollView> sv = make<JXScrollView>();
        root->addSubview(sv, f);
        sv->setDocumentHeight(docH);
        return sv;
    }
    bool paintsRed(void* doc) {
        ak_model_log_clear();
        ak_model_display_view(doc);
        for (int32_t i = 0; i < ak_model_log_count(); ++i)
            if (std::strstr(ak_model_log_line(i), "rgba(255,0,0,255)")) return true;
        return false;
    }
};

TEST_F(AKScroll, TheDocumentIsAtLeastTheVisibleHeightAndScrollsWithinItsRange) {
    EXPECT_TRUE(d->scrollsNatively());
    Ref<JXScrollView> shortOne = scroll(JXRect{10, 10, 100, 102}, 40);
    Ref<JXScrollView> tall = scroll(JXRect{150, 10, 100, 102}, 1000);
    pass();
    void* s = ctl(shortOne.get());
    void* t = ctl(tall.get());
    ASSERT_NE(s, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(ak_model_text(ak_model_document(t), "class"), "JXScrollDoc");
    // The bezel takes a point each side, outside the toolkit's frame: what
    // shows is the toolkit's viewport.
    EXPECT_EQ(ak_model_scroll_double(s, "clip-h"), 102);
    EXPECT_EQ(ak_model_scroll_double(s, "clip-h"), shortOne->viewportPx());
    EXPECT_EQ(ak_model_scroll_double(s, "doc-h"), 102);
    EXPECT_EQ(ak_model_scroll_double(t, "doc-h"), 1000);
    EXPECT_EQ(ak_model_scroll_int(t, "border"), 2);

    void* h = tall->owner()->objects();
    d->nativeScrollTo(h, shortOne->index(), 30);
    EXPECT_EQ(ak_model_scroll_double(s, "clip-y"), 0);
    d->nativeScrollTo(h, tall->index(), 100000);
    EXPECT_EQ(ak_model_scroll_double(t, "clip-y"), 898);
    EXPECT_EQ(d->nativeScrollPx(h, tall->index()), 898);
    EXPECT_EQ(tall->maxScroll(), 898);
    d->nativeScrollTo(h, tall->index(), -5);
    EXPECT_EQ(ak_model_scroll_double(t, "clip-y"), 0);
    EXPECT_EQ(d->nativeScrollPx(h, root->index()), 0);  // no native scroll view there

    // The toolkit view scrolls through the native one and reads its offset back.
    tall->scrollTo(250);
    EXPECT_EQ(ak_model_scroll_double(t, "clip-y"), 250);
    // The user's scrolling is reported; the program's is not echoed back.
    std::vector<int32_t> scrolled;
    struct Note : Object {
        std::vector<int32_t>* out;
        void tap(JXEvent* e) {
            if (e->kind == JXEventScrolled) out->push_back(e->b);
        }
    };
    Ref<Note> note = make<Note>();
    note->out = &scrolled;
    gEventTap = Bound<void(JXEvent*)>(note.get(), &Note::tap);
    ak_model_user_scroll(t, 300);
    EXPECT_EQ(tall->scrollPx(), 300);
    EXPECT_EQ(tall->scrollOffset(), 300);
    tall->scrollTo(120);
    EXPECT_EQ(scrolled, (std::vector<int32_t>{300, 120}));
    gEventTap = nullptr;

    // The document follows the toolkit's height, never below the visible height.
    tall->setDocumentHeight(50);
    pass();
    EXPECT_EQ(ak_model_scroll_double(t, "doc-h"), 102);
}

TEST_F(AKScroll, CornersAndBordersGoToTheLayerAndBack) {
    Ref<JXScrollView> sv = scroll(JXRect{10, 10, 100, 100}, 400);
    pass();
    void* s = ctl(sv.get());
    ASSERT_NE(s, nullptr);
    const int32_t node = sv->index();
    EXPECT_EQ(jx_ak_scroll_corner(win, node), -1);
    jx_ak_scroll_style(win, node, 0, -1);  // nothing to undo
    EXPECT_EQ(ak_model_scroll_int(s, "layer"), 0);
    EXPECT_EQ(ak_model_scroll_int(s, "border"), 2);

    jx_ak_scroll_style(win, node, 6, -1);
    EXPECT_EQ(jx_ak_scroll_corner(win, node), 600);
    EXPECT_EQ(ak_model_scroll_int(s, "border"), 0);
    EXPECT_EQ(ak_model_scroll_int(s, "masks"), 1);
    EXPECT_EQ(ak_model_scroll_double(s, "inset-top"), 6);
    EXPECT_EQ(ak_model_scroll_double(s, "inset-bottom"), 6);

    jx_ak_scroll_style(win, node, 8, 0xFF0000);
    EXPECT_EQ(jx_ak_scroll_corner(win, node), 801);
    EXPECT_EQ(ak_model_scroll_int(s, "border-rgb"), 0xFF0000);
    jx_ak_scroll_style(win, node, 0, -1);
    EXPECT_EQ(jx_ak_scroll_corner(win, node), 0);
    EXPECT_EQ(ak_model_scroll_int(s, "border"), 2);
    EXPECT_EQ(ak_model_scroll_double(s, "inset-top"), 0);
    EXPECT_EQ(jx_ak_scroll_corner(win, 4096), -1);
}

TEST_F(AKScroll, AControlInTheDocumentMovesIntoItOnce) {
    Ref<JXScrollView> sv = scroll(JXRect{10, 10, 200, 200}, 600);
    Ref<JXButton> b = add<JXButton>(JXRect{5, 5, 80, 21}, "In", sv->document().get());
    pass();
    void* doc = ak_model_document(ctl(sv.get()));
    const int32_t moved = jx_ak_reparent_count();
    ASSERT_NE(doc, nullptr);
    EXPECT_GE(moved, 1);
    // The button is the document's subview now, no longer the draw view's.
    EXPECT_EQ(ak_model_control_with_tag(wn, JX_AK_TAG(win, b->index())), nullptr);
    ASSERT_NE(ak_model_view_child(doc, 0), nullptr);
    EXPECT_EQ(ak_model_int(ak_model_view_child(doc, 0), "tag"), JX_AK_TAG(win, b->index()));
    pass();
    pass();
    EXPECT_EQ(jx_ak_reparent_count(), moved);
}

// A control of a scroll view's document sits in the native document where
// the toolkit paints it, masked or not, however far the document was
// scrolled when the control arrived; never at its place in the window.
TEST_F(AKScroll, AControlMovedIntoTheDocumentTakesItsPlaceInTheDocument) {
    const struct {
        int32_t mask, scrolled;
    } cases[] = {
        {0, 0}, {JX_FLEX_WIDTH, 0}, {JX_ANCHOR_RIGHT, 0}, {0, 100}, {JX_FLEX_WIDTH, 100},
    };
    int32_t x = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " scrolled " << c.scrolled);
        Ref<JXScrollView> sv = scroll(JXRect{int16_t(x), 50, 70, 200}, 600);
        pass();
        if (c.scrolled) {
            sv->scrollTo(c.scrolled);
            pass();
        }
        Ref<JXButton> b = add<JXButton>(JXRect{5, 7, 40, 21}, "In", sv->document().get());
        if (c.mask) b->setAutoresizeMask(c.mask);
        pass();
        void* doc = ak_model_document(ctl(sv.get()));
        ASSERT_NE(doc, nullptr);
        void* native = ak_model_view_child(doc, 0);
        ASSERT_NE(native, nullptr);
        EXPECT_EQ(ak_model_int(native, "tag"), JX_AK_TAG(win, b->index()));
        EXPECT_EQ(ak_model_double(native, "x"), 5);
        EXPECT_EQ(ak_model_double(native, "y"), 7);
        x += 80;
    }
}

// A frame the program sets is where the control goes at once, masked or not:
// on the window in the window's coordinates, in a scroll view's document in
// the document's (however far it was scrolled).
TEST_F(AKScroll, AMovedControlGoesWhereTheProgramSaysMaskedOrNot) {
    Ref<JXScrollView> sv = scroll(JXRect{200, 10, 150, 200}, 600);
    pass();
    sv->scrollTo(30);
    pass();
    const struct {
        int32_t mask;
        bool inDocument;
    } cases[] = {{0, false}, {JX_FLEX_WIDTH, false}, {JX_ANCHOR_RIGHT, false},
                 {0, true},  {JX_FLEX_WIDTH, true},  {JX_ANCHOR_RIGHT, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << (c.inDocument ? " in the document" : " on the window"));
        Ref<JXButton> b = add<JXButton>(JXRect{20, 20, 40, 20}, "B", c.inDocument ? sv->document().get() : nullptr);
        if (c.mask) b->setAutoresizeMask(c.mask);
        pass();
        const int64_t tag = JX_AK_TAG(win, b->index());
        void* native = nullptr;
        if (c.inDocument) {
            void* doc = ak_model_document(ctl(sv.get()));
            for (int32_t k = 0; doc && !native && ak_model_view_child(doc, k); ++k)
                if (ak_model_int(ak_model_view_child(doc, k), "tag") == tag) native = ak_model_view_child(doc, k);
        } else {
            native = ak_model_control_with_tag(wn, tag);
        }
        ASSERT_NE(native, nullptr);
        EXPECT_EQ(ak_model_double(native, "x"), 20);
        b->setFrame(JXRect{40, 150, 40, 20});
        EXPECT_EQ(ak_model_double(native, "x"), 40);
        EXPECT_EQ(ak_model_double(native, "y"), 150);
        b->removeFromSuperview();
        pass();
    }
}

TEST_F(AKScroll, TheDocumentPaintsThroughTheToolkitUntilTheScrollViewGoes) {
    Ref<JXScrollView> sv = scroll(JXRect{10, 10, 200, 200}, 600);
    Ref<RedDoc> red = make<RedDoc>();
    sv->document()->addSubview(red, JXRect{0, 0, 50, 50});
    pass();
    void* doc = ak_model_document(ctl(sv.get()));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(paintsRed(doc));

    // AppKit may still display the document after the toolkit view is freed.
    sv->removeFromSuperview();
    red = nullptr;
    sv = nullptr;
    EXPECT_FALSE(paintsRed(doc));
}

TEST_F(AKScroll, AHeadlessWindowScrollsItsDocumentsItself) {
    jx_ak_set_interactive(0);
    EXPECT_FALSE(d->scrollsNatively());
    Ref<JXScrollView> sv = scroll(JXRect{10, 10, 100, 100}, 400);
    pass();
    EXPECT_FALSE(jx_ak_has_control(win, sv->index()));
    sv->scrollTo(120);
    EXPECT_EQ(sv->scrollPx(), 120);
    jx_ak_set_interactive(1);
}

// A view that notes where each right press said the pointer was, in its own pixels.
class RightPressNotes : public JXView {
public:
    std::vector<JXPoint> at;
    void rightMouseDown(JXEvent* e) override {
        const JXRect a = absoluteFrame();
        at.push_back(JXPoint{int16_t(e->x - a.x), int16_t(e->y - a.y)});
    }
};

// Scroll views inside scroll views, each scrolled or not: the innermost
// document shows where the window holds it (AppKit places a document in its
// clip view at the scroll position, and a nested scroll view in the outer
// one's document), and a right press on a point of it, at the window point
// AppKit converts it to, reaches the view under it naming that point.
TEST_F(AKScroll, APressInAScrollViewInsideScrollViewsNamesThePointPressed) {
    const struct {
        const char* name;
        std::vector<int32_t> offsets;  // outermost first
        int32_t mask = 0;              // the autoresizing of the inner ones
    } cases[] = {
        {"one, scrolled", {37}},
        {"two, the inner scrolled", {0, 37}},
        {"two, the outer scrolled", {23, 0}},
        {"two, both scrolled", {23, 37}},
        {"two, both scrolled, the inner one sized with the outer's document", {23, 37}, JX_FLEX_WIDTH},
        {"three, each scrolled", {23, 11, 37}},
    };
    int16_t x0 = 7;  // each case's own place: the native views of the one before stay, hidden
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Ref<JXScrollView>> chain;
        JXRect f{x0++, 9, 360, 280};
        for (size_t k = 0; k < c.offsets.size(); ++k) {
            Ref<JXScrollView> sv = make<JXScrollView>();
            (k == 0 ? root : chain.back()->document())->addSubview(sv, f);
            if (k > 0 && c.mask) sv->setAutoresizeMask(c.mask);
            sv->setDocumentHeight(1000);
            chain.push_back(sv);
            f = JXRect{11, 40, int16_t(f.w - 30), int16_t(f.h - 60)};
        }
        Ref<RightPressNotes> marked = make<RightPressNotes>();
        chain.back()->document()->addSubview(marked, JXRect{5, 30, 100, 900});
        pass();
        for (size_t k = 0; k < chain.size(); ++k) chain[k]->scrollTo(c.offsets[k]);
        pass();
        // The innermost native document, through the documents that hold it.
        void* native = ctl(chain[0].get());
        ASSERT_NE(native, nullptr);
        for (size_t k = 1; k < chain.size() && native; ++k) {
            void* doc = ak_model_document(native);
            void* inner = nullptr;
            for (int32_t i = 0; doc && !inner && ak_model_view_child(doc, i); ++i)
                if (ak_model_document(ak_model_view_child(doc, i))) inner = ak_model_view_child(doc, i);
            native = inner;
        }
        ASSERT_NE(native, nullptr) << "no native scroll view in the outer document";
        void* doc = ak_model_document(native);
        ASSERT_NE(doc, nullptr);
        const int32_t top = std::max(c.offsets.back() - 30, 0);  // the marked view's first row shown
        for (const JXPoint p : {JXPoint{12, int16_t(top + 6)}, JXPoint{47, int16_t(top + 30)}}) {
            double x = 5 + p.x, y = 30 + p.y;
            ak_model_convert_point(ak_model_draw_view(wn), doc, &x, &y);
            marked->at.clear();
            ak_model_post_event(wn, 3 /* right mouse down */, x, 300 - y, 0, 0, 0, nullptr);
            d->pumpMessages(0, make<JXEvent>().get());
            ASSERT_EQ(marked->at.size(), 1u) << "the press at (" << x << ", " << y << ") reached another view";
            EXPECT_EQ(marked->at[0].x, p.x);
            EXPECT_EQ(marked->at[0].y, p.y);
        }
        chain[0]->removeFromSuperview();
        pass();
    }
}

// ---- the pointer contract inside a scroll view ----------------------------------------------------------
// The rows of tests/support/PointerContract.h the model runs: a native table
// or outline lies in its scroll view's document (so the clip view shows it
// only where the document shows it, AppKit placing a document's subviews in
// the document's coordinates), at the document's scrolled place, off the
// field the document now shows where the unscrolled table was; the user's
// scrolling of the clip view (a wheel notch, the bar's thumb: AppKit tells
// its scroll view through reflectScrolledClipView:,
// https://developer.apple.com/documentation/appkit/nsscrollview/reflectscrolledclipview(_:))
// reaches scrollOffset() and the program's observer, and a right press on a
// marker, at the window point AppKit converts it to, names that marker; a
// wheel notch in the middle of a drag scrolls once the button is up, the
// drag naming the pixels under the pointer. An
// OpenGL view's surface lies in the document too, at the document's scrolled
// place, the document paints its frame there, and a frame presented after
// the scrolling marks that place of the document for display.
}  // namespace

// GL calls an application makes on its context (the model's GL, which the
// test's executable does not export for the driver's lookup).
extern "C" {
void glEnable(uint32_t cap);
void glDisable(uint32_t cap);
void glScissor(int32_t x, int32_t y, int32_t w, int32_t h);
void glClearColor(float r, float g, float b, float a);
void glClear(uint32_t mask);
}

namespace {

void* modelGL(const char* name) {
    static const std::pair<const char*, void*> known[] = {
        {"glEnable", reinterpret_cast<void*>(&glEnable)},         {"glDisable", reinterpret_cast<void*>(&glDisable)},
        {"glScissor", reinterpret_cast<void*>(&glScissor)},       {"glClearColor", reinterpret_cast<void*>(&glClearColor)},
        {"glClear", reinterpret_cast<void*>(&glClear)},
    };
    for (const auto& k : known)
        if (std::strcmp(k.first, name) == 0) return k.second;
    return nullptr;
}

class AKPointerContract : public AKScroll, public ::testing::WithParamInterface<jxtest::PointerRow> {
protected:
    // Where (x, y) of native view v lies in the draw view.
    JXPoint inWindow(void* v, double x = 0, double y = 0) {
        ak_model_convert_point(ak_model_draw_view(wn), v, &x, &y);
        return JXPoint{int16_t(x), int16_t(y)};
    }
    static bool holds(JXPoint o, double w, double h, JXPoint p) {
        return p.x >= o.x && p.y >= o.y && p.x < o.x + w && p.y < o.y + h;
    }
};

TEST_P(AKPointerContract, ThePixelPressedIsThePixelHeard) {
    using jxtest::PointerScene;
    jxtest::PointerScene scene(GetParam());
    scene.build(root.get());
    pass();
    if (scene.gl) ASSERT_TRUE(scene.paintGL(&modelGL)) << "no GL for the GL view";
    scene.scroll->scrollTo(scene.firstOffset());
    pass();
    void* sv = ctl(scene.scroll.get());
    ASSERT_NE(sv, nullptr);
    void* doc = ak_model_document(sv);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(ak_model_scroll_double(sv, "clip-y"), scene.firstOffset());

    if (GetParam().act == jxtest::PointerAct::glInScrolledDocument) {
        if (GetParam().wheel) {
            // Notches of three lines of ten points, as below.
            double y = 0;
            for (int n = 0; n < 10 && ak_model_scroll_double(sv, "clip-y") < PointerScene::kGLWheelLeast; ++n)
                ak_model_user_scroll(sv, y += 30);
            pass();
        }
        const int32_t off = int32_t(ak_model_scroll_double(sv, "clip-y"));
        if (GetParam().wheel) EXPECT_GE(off, PointerScene::kGLWheelLeast);
        else EXPECT_EQ(off, PointerScene::kGLOffset);
        EXPECT_EQ(scene.scroll->scrollOffset(), off);
        void* surface = nullptr;
        for (int32_t i = 0; ak_model_view_child(doc, i); ++i)
            if (std::strcmp(ak_model_text(ak_model_view_child(doc, i), "class"), "JXGLSurface") == 0)
                surface = ak_model_view_child(doc, i);
        ASSERT_NE(surface, nullptr) << "the GL view's surface is not in its scroll view's document";
        // Its top left (the surface is flipped), where the document shows the GL view.
        const JXRect t = PointerScene::kTable;
        const JXPoint g = inWindow(surface);
        EXPECT_EQ(g.x, PointerScene::kScroll.x + t.x);
        EXPECT_EQ(g.y, PointerScene::kScroll.y + t.y - off);
        EXPECT_FALSE(holds(g, t.w, t.h, PointerScene::fieldPoint(off))) << "the GL view covers the field";
        EXPECT_FALSE(holds(g, t.w, t.h, PointerScene::swatchPoint(off))) << "the GL view covers the swatch";
        // The document paints the frame at the GL view's place in it (the
        // surface's first pixel is the frame's bottom left: the band).
        auto logged = [](const std::string& prefix) {
            for (int32_t i = 0; i < ak_model_log_count(); ++i)
                if (std::string(ak_model_log_line(i)).rfind(prefix, 0) == 0) return std::string(ak_model_log_line(i));
            return std::string();
        };
        const std::string at = std::to_string(t.x) + " " + std::to_string(t.y) + " " + std::to_string(t.w) + " " +
                               std::to_string(t.h);
        ak_model_log_clear();
        ak_model_display_view(doc);
        const std::string drawn = logged("draw-image ");
        EXPECT_EQ(drawn.rfind("draw-image " + at + " ", 0), 0u) << "the document painted: " << drawn;
        EXPECT_NE(drawn.find("first=ffffff00"), std::string::npos) << drawn;  // yellow, in BGRA
        // A frame presented now marks that place of the document for display.
        ak_model_log_clear();
        scene.gl->presentGL();
        EXPECT_EQ(logged("needs-display "), "needs-display " + at);
        return;
    }

    if (GetParam().act == jxtest::PointerAct::nativeInScrolledDocument) {
        // The document's native views: the table's, which has a document of
        // its own, and the field's, a text field.
        void *table = nullptr, *field = nullptr;
        for (int32_t i = 0; ak_model_view_child(doc, i); ++i) {
            void* v = ak_model_view_child(doc, i);
            if (ak_model_document(v)) table = v;
            else if (std::strcmp(ak_model_text(v, "class"), "NSTextField") == 0) field = v;
        }
        ASSERT_NE(field, nullptr) << "the field is not in its scroll view's document";
        ASSERT_NE(table, nullptr) << "the table is not in its scroll view's document";
        // Their top left corners (neither view is flipped: y grows upwards in it).
        const double tw = ak_model_double(table, "w"), th = ak_model_double(table, "h");
        const JXPoint t = inWindow(table, 0, th), f = inWindow(field, 0, ak_model_double(field, "h"));
        EXPECT_EQ(t.x, PointerScene::kScroll.x + PointerScene::kTable.x);
        EXPECT_EQ(t.y, PointerScene::kScroll.y + PointerScene::kTable.y - PointerScene::kNativeOffset);
        EXPECT_FALSE(holds(t, tw, th, PointerScene::fieldPoint())) << "the table covers the field";
        EXPECT_FALSE(holds(t, tw, th, PointerScene::swatchPoint())) << "the table covers the swatch";
        EXPECT_TRUE(holds(f, ak_model_double(field, "w"), ak_model_double(field, "h"), PointerScene::fieldPoint()));
        return;
    }

    jxtest::ContractCanvas& c = *scene.canvas;
    scene.spy->heard.clear();
    if (GetParam().act == jxtest::PointerAct::wheelDuringDrag) {
        c.markFrom(scene.firstOffset());
        pass();
        const JXPoint m0 = c.at[0], m1 = c.at[1];
        double x[2] = {double(m0.x), double(m1.x)}, y[2] = {double(m0.y), double(m1.y)};
        for (int k = 0; k < 2; ++k) ak_model_convert_point(ak_model_draw_view(wn), doc, &x[k], &y[k]);
        // Press on marker 0, a step onto marker 1, a wheel notch down, a step
        // one pixel right, the release there. The drag's loop takes the
        // dragged and mouse-up events alone (nextEventMatchingMask:, "Events
        // that do not match the mask are left in the queue",
        // https://developer.apple.com/documentation/appkit/nsapplication/nextevent(matching:until:inmode:dequeue:)),
        // so the wheel scrolls once the button is up.
        ak_model_post_event(wn, 1 /* left mouse down */, x[0], 300 - y[0], 0, 0, 0, nullptr);
        ak_model_post_event(wn, 6 /* left mouse dragged */, x[1], 300 - y[1], 0, 0, 0, nullptr);
        ak_model_post_event(wn, 22 /* scroll wheel: a notch down */, x[1], 300 - y[1], 0, -1, 0, nullptr);
        ak_model_post_event(wn, 6, x[1] + 1, 300 - y[1], 0, 0, 0, nullptr);
        ak_model_post_event(wn, 2 /* left mouse up */, x[1] + 1, 300 - y[1], 0, 0, 0, nullptr);
        for (int n = 0; n < 20 && ak_model_queued_events() > 0; ++n) d->pumpMessages(0, make<JXEvent>().get());
        pass();
        EXPECT_EQ(ak_model_queued_events(), 0);
        const int32_t shown = int32_t(ak_model_scroll_double(sv, "clip-y"));
        EXPECT_GT(shown, scene.firstOffset()) << "the wheel did not scroll";
        jxtest::expectUserScrollReported(scene, shown);
        EXPECT_EQ(c.offsetAtRelease, scene.firstOffset()) << "the document scrolled before the release";
        jxtest::expectDragFollowedTheDocument(c, m0, m1, c.offsetAtRelease - scene.firstOffset());
        return;
    }
    // A notch: three lines of ten points; the bar: its thumb let go at 333.
    double y = scene.firstOffset();
    if (GetParam().act == jxtest::PointerAct::barDragged) {
        ak_model_user_scroll(sv, y = 333);
    } else {
        for (int n : GetParam().notches) ak_model_user_scroll(sv, y += 30 * n);
    }
    const int32_t shown = int32_t(ak_model_scroll_double(sv, "clip-y"));
    ASSERT_EQ(shown, int32_t(y));
    jxtest::expectUserScrollReported(scene, shown);
    c.markFrom(scene.scroll->scrollOffset());
    pass();
    for (int k = 0; k < jxtest::ContractCanvas::kMarks; ++k) {
        double x = c.at[k].x, yy = c.at[k].y;
        ak_model_convert_point(ak_model_draw_view(wn), doc, &x, &yy);
        c.hits.clear();
        ak_model_post_event(wn, 3 /* right mouse down */, x, 300 - yy, 0, 0, 0, nullptr);
        d->pumpMessages(0, make<JXEvent>().get());
        jxtest::expectCanvasHeard(c, 3, c.at[k]);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, AKPointerContract, ::testing::ValuesIn(jxtest::pointerRowsFor(jxtest::onMac)),
                         jxtest::pointerRowName);

// ---- the native text view -------------------------------------------------------------------------------
Ref<String> str(const char* s) { return String::withCString(s); }

struct Listener : JXTextViewDelegate {
    int changes = 0, selections = 0;
    void textDidChange(JXTextView*) override { ++changes; }
    void selectionDidChange(JXTextView*) override { ++selections; }
};

// "a", a two-byte "é", "bc", a three-byte "€", "d": nine bytes, six characters.
const char* const kText = "a\xC3\xA9" "bc\xE2\x82\xAC" "d";

class AKTextView : public AKNative {
protected:
    void SetUp() override {
        AKNative::SetUp();
        tv = make<JXTextView>();
        root->addSubview(tv, JXRect{20, 20, 300, 200});
        listener = make<Listener>();
        tv->delegate = listener.get();
        pass();
        ASSERT_TRUE(tv->isNative());
        ASSERT_EQ(tv->nativeWin, win);
        nv = ak_model_text_view(atX(20));
        ASSERT_NE(nv, nullptr);
    }
    void TearDown() override {
        tv = nullptr;
        listener = nullptr;
        AKNative::TearDown();
    }
    int32_t node() const { return tv->index(); }
    // The native view's text and packed runs, read through the driver.
    std::string nativeText(std::vector<int32_t>* runs = nullptr) {
        int32_t nbytes = 0, nruns = 0;
        gDriver->textViewSize(win, node(), &nbytes, &nruns);
        std::string buf(size_t(nbytes) + 1, 'X');
        std::vector<int32_t> r(size_t(nruns) * 5 + 5);
        const int32_t n = gDriver->textViewRead(win, node(), buf.data(), nbytes + 1, r.data(), nruns);
        r.resize(size_t(n) * 5);
        if (runs) *runs = r;
        return std::string(buf.c_str());
    }
    std::vector<int32_t> roundTrip(const char* text, std::vector<int32_t> runs) {
        jx_ak_textview_set_all(win, node(), text, int32_t(std::strlen(text)), runs.data(), int32_t(runs.size() / 5));
        std::vector<int32_t> back;
        EXPECT_EQ(nativeText(&back), text);
        return back;
    }
    std::string modelText() { return tv->text()->cString(); }
    Ref<JXTextView> tv;
    Ref<Listener> listener;
    void* nv = nullptr;
};

// The model's text view as AppKit's pages describe it: one made with
// initWithFrame: has its whole text system, a layout manager laying out its
// own storage, and a layout manager put into its container is installed.
TEST(AKModelText, AViewMadeWithInitWithFrameUsesALayoutManager) {
    void* v = ak_model_new_text_view(100, 50);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(ak_model_text_int(v, "textkit"), 1);
    ak_model_replace_layout_manager(v);
    EXPECT_EQ(ak_model_text_int(v, "textkit"), 1);
    ak_model_release(v);
}

// The default font size a program sets is the size of the native view's
// text, set after the view is shown, with or without new text after it.
TEST_F(AKTextView, TheDefaultFontSizeSetIsTheSizeOfTheNativeText) {
    tv->setText(str("Hg"));
    EXPECT_EQ(ak_model_text_int(nv, "font-size"), 13);
    for (bool thenText : {false, true}) {
        SCOPED_TRACE(thenText ? "then setText" : "alone");
        tv->setDefaultFontSize(0);
        tv->setText(str("Hg"));
        tv->setDefaultFontSize(28);
        if (thenText) tv->setText(str("Hg"));
        EXPECT_EQ(ak_model_text_int(nv, "font-size"), 28);
    }
}

TEST_F(AKTextView, TheNativeViewIsMadeOnceWithItsSettings) {
    EXPECT_STREQ(ak_model_text_text(nv, "class"), "JXNativeTextView");
    EXPECT_STREQ(ak_model_text_text(nv, "layout"), "JXTvLayout");
    EXPECT_EQ(ak_model_text_int(nv, "textkit"), 1);  // the layout manager lays out the view's own storage
    EXPECT_EQ(ak_model_text_int(nv, "rich"), 1);
    EXPECT_EQ(ak_model_text_int(nv, "allows-undo"), 1);
    EXPECT_EQ(ak_model_text_int(nv, "has-delegate"), 1);
    EXPECT_EQ(ak_model_text_int(nv, "tracks-width"), 1);
    // Identified as window × 4096 + node, as every other native control.
    EXPECT_EQ(std::string(ak_model_text_text(nv, "ident")), std::to_string(JX_AK_TAG(win, node())));
    pass();
    EXPECT_EQ(ak_model_text_view(atX(20)), nv);
}

// Closing the window lets go of each native text view's whole text system
// (the view, its storage and its own undo history), after the event.
TEST_F(AKTextView, ClosingTheWindowReleasesItsTextSystem) {
    jx_ak_textview_set_all(win, node(), kText, int32_t(std::strlen(kText)), nullptr, 0);
    ak_model_advance(0);  // what earlier work left to release goes first
    const char* const kinds[] = {"JXNativeTextView", "NSTextStorage", "NSUndoManager"};
    int32_t before[3];
    for (int i = 0; i < 3; ++i) {
        before[i] = ak_model_live(kinds[i]);
        ASSERT_GE(before[i], 1) << kinds[i];
    }
    tv = nullptr;
    window->close();
    ak_model_advance(0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ak_model_live(kinds[i]), before[i] - 1) << kinds[i];
}

TEST_F(AKTextView, PackedRunsBuildAndReadBack) {
    const int32_t red = 0x1FF0000;
    struct Case {
        const char* text;
        std::vector<int32_t> in, out;
    } cases[] = {
        {"hello world", {0, 5, JX_TV_BOLD, 0, 0}, {0, 5, JX_TV_BOLD, 0, 0, 5, 6, 0, 0, 0}},
        {"red text", {0, 3, 0, red, 0}, {0, 3, 0, red, 0, 3, 5, 0, 0, 0}},
        {"sizes", {0, 2, 0, 0, 13, 2, 3, 0, 0, 20}, {0, 2, 0, 0, 0, 2, 3, 0, 0, 20}},
        {"right centre", {0, 6, 16, 0, 0, 6, 6, 32 | JX_TV_ITALIC, 0, 0}, {0, 6, 16, 0, 0, 6, 6, 32 | JX_TV_ITALIC, 0, 0}},
        {"mono under", {0, 4, JX_TV_MONO, 0, 0, 5, 5, JX_TV_UNDERLINE, 0, 0},
         {0, 4, JX_TV_MONO, 0, 0, 4, 1, 0, 0, 0, 5, 5, JX_TV_UNDERLINE, 0, 0}},
        // A run reaching past the text is left out; its bytes come out plain.
        {"short", {0, 2, JX_TV_BOLD, 0, 0, 3, 9, JX_TV_ITALIC, 0, 0}, {0, 2, JX_TV_BOLD, 0, 0, 2, 3, 0, 0, 0}},
        {kText, {0, 3, JX_TV_BOLD, 0, 0, 3, 6, JX_TV_ITALIC, 0, 0}, {0, 3, JX_TV_BOLD, 0, 0, 3, 6, JX_TV_ITALIC, 0, 0}},
        // So is a run that starts past the text: nothing beyond the text is read.
        {"tiny", {7, 2, JX_TV_BOLD, 0, 0}, {0, 4, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(roundTrip(c.text, c.in), c.out);
    }
    // Under a look: a run in the ink's colour and the base size read back as plain.
    gDriver->textViewSetLook(win, node(), 0, 0x1102030, 0, 0, 16, 0);
    EXPECT_EQ(roundTrip("inked", {0, 5, 0, 0x1102030, 16}), (std::vector<int32_t>{0, 5, 0, 0, 0}));
    EXPECT_EQ(roundTrip("sized", {0, 5, 0, 0, 13}), (std::vector<int32_t>{0, 5, 0, 0, 13}));
    // A monospaced view reports the stored flags only.
    gDriver->textViewSetLook(win, node(), 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(roundTrip("mono", {0, 2, JX_TV_BOLD, 0, 0}), (std::vector<int32_t>{0, 2, JX_TV_BOLD, 0, 0, 2, 2, 0, 0, 0}));

    // Reading: nothing with no room; the text alone with no runs asked.
    char buf[8] = {'k', 'e', 'e', 'p', 0};
    int32_t runs[10] = {};
    EXPECT_EQ(gDriver->textViewRead(win, node(), buf, 0, runs, 2), 0);
    EXPECT_STREQ(buf, "keep");
    EXPECT_EQ(gDriver->textViewRead(win, node(), buf, 8, runs, 0), 0);
    EXPECT_STREQ(buf, "mono");
    EXPECT_EQ(gDriver->textViewRead(win, node(), buf, 3, runs, 2), 2);  // cut, with the runs of the whole
    EXPECT_STREQ(buf, "mo");
    EXPECT_EQ(runs[5 + 1], 2);
}

TEST_F(AKTextView, TheToolkitsStyledTextRoundTripsThroughTheNativeView) {
    Ref<AttributedString> as = AttributedString::withString(str(kText));
    JXTextStyle::setBold(as, true, 0, 3);
    JXTextStyle::setItalic(as, true, 3, 6);
    tv->setAttributedText(as);
    std::vector<int32_t> runs;
    EXPECT_EQ(nativeText(&runs), kText);
    EXPECT_EQ(runs, (std::vector<int32_t>{0, 3, JX_TV_BOLD, 0, 0, 3, 6, JX_TV_ITALIC, 0, 0}));
    tv->model = AttributedString::withString(str("stale"));
    tv->pull();
    EXPECT_EQ(modelText(), kText);
    ASSERT_EQ(tv->model->runCount(), 2u);
    EXPECT_TRUE(JXTextStyle::at(tv->model, 0)->bold);
    EXPECT_TRUE(JXTextStyle::at(tv->model, 5)->italic);

    // Restyling a range goes over as attributes only, and matches the model.
    Range mid(1, 4);
    tv->setSelectedRange(&mid);
    tv->toggleUnderline();
    tv->setColor(0x2040A0);
    EXPECT_EQ(nativeText(&runs), modelText());
    EXPECT_EQ(runs, (std::vector<int32_t>{0, 1, JX_TV_BOLD, 0, 0, 1, 2, JX_TV_BOLD | JX_TV_UNDERLINE, 0x12040A0, 0,
                                          3, 2, JX_TV_ITALIC | JX_TV_UNDERLINE, 0x12040A0, 0, 5, 4, JX_TV_ITALIC, 0, 0}));
    // An attribute-only replacement whose length does not match changes nothing.
    const int32_t bold[5] = {0, 2, JX_TV_BOLD, 0, 0};
    jx_ak_textview_replace(win, node(), 0, 3, "xy", 2, bold, 1, 1);
    EXPECT_EQ(nativeText(&runs), kText);
    EXPECT_EQ(runs[2], JX_TV_BOLD);
}

// The program's texts (bytes that are not UTF-8 and zero bytes too) and its
// positions after them: the native view shows what the model holds, and text
// put at the caret the program placed lands there.
TEST_F(AKTextView, TextAndPositionsTheProgramGivesHoldInTheNativeView) {
    jxtest::runProgramTextCases(tv.get(), [&] { return nativeText(); },
                                [&] {
                                    std::vector<int32_t> runs;
                                    nativeText(&runs);
                                    return runs;
                                });
}

TEST_F(AKTextView, OffsetsCrossBetweenBytesAndUtf16AtCharacterStarts) {
    // "é", a four-byte emoji (a surrogate pair), "e" with a combining acute, "x":
    // bytes 0, 2, 6, 7, 9; UTF-16 units 0, 1, 3, 4, 5.
    const char* text = "\xC3\xA9\xF0\x9F\x98\x80" "e\xCC\x81" "x";
    jx_ak_textview_set_all(win, node(), text, int32_t(std::strlen(text)), nullptr, 0);
    EXPECT_EQ(ak_model_text_int(nv, "length"), 6);
    struct Push {
        int32_t start, len, u16Start, u16Len;
    } pushes[] = {{1, 0, 0, 0}, {0, 2, 0, 1}, {2, 4, 1, 2}, {3, 4, 1, 3}, {6, 3, 3, 2}, {9, 1, 5, 1}, {0, 99, 0, 6}};
    for (const Push& p : pushes) {
        SCOPED_TRACE(p.start);
        jx_ak_textview_set_selection(win, node(), p.start, p.len);
        EXPECT_EQ(ak_model_text_int(nv, "sel-start"), p.u16Start);
        EXPECT_EQ(ak_model_text_int(nv, "sel-len"), p.u16Len);
    }
    struct Pick {
        int32_t u16Start, u16Len, start, len;
    } picks[] = {{2, 1, 2, 4}, {1, 2, 2, 4}, {4, 1, 6, 3}, {4, 2, 6, 4}, {0, 6, 0, 10}, {6, 0, 10, 0}};
    for (const Pick& p : picks) {
        SCOPED_TRACE(p.u16Start);
        ak_model_user_select_text(nv, p.u16Start, p.u16Len);
        int32_t s = -1, l = -1;
        gDriver->textViewSelection(win, node(), &s, &l);
        EXPECT_EQ(s, p.start);
        EXPECT_EQ(l, p.len);
    }
}

TEST_F(AKTextView, ProgramPushesAreQuietAndTheUsersEditsReachTheModel) {
    Ref<AttributedString> as = AttributedString::withString(str(kText));
    JXTextStyle::setBold(as, true, 0, 3);
    tv->setAttributedText(as);
    tv->insertText(str("XY"));
    tv->removeRange(0, 2);
    EXPECT_EQ(nativeText(), modelText()) << "a removal left the native text as it was";
    tv->undo();  // the removal, then the insertion
    EXPECT_EQ(nativeText(), modelText());
    tv->undo();
    tv->setInk(0x101010);
    tv->setMonospace(true);
    const int selectionsBefore = listener->selections;
    Range sel(3, 2);
    tv->setSelectedRange(&sel);  // tells the delegate once, itself
    tv->toggleBold();
    pass();
    EXPECT_FALSE(tv->typingRun) << "a push came back as the user's typing";
    EXPECT_EQ(listener->selections, selectionsBefore + 1);
    EXPECT_EQ(nativeText(), modelText());

    // The user types over the selection: the model follows, once per change.
    const int changesBefore = listener->changes;
    jx_ak_test_textview_type(win, node(), "Z");
    EXPECT_EQ(modelText(), nativeText());
    EXPECT_EQ(modelText(), std::string("a\xC3\xA9" "Z\xE2\x82\xAC" "d"));
    EXPECT_EQ(listener->changes, changesBefore + 1);

    // A change the view refuses changes nothing and leaves later reports working.
    ak_model_text_refuse(nv, 1);
    jx_ak_textview_replace(win, node(), 0, 1, "Q", 1, nullptr, 0, 0);
    EXPECT_EQ(nativeText(), modelText());
    ak_model_text_refuse(nv, 0);
    jx_ak_test_textview_type(win, node(), "W");
    EXPECT_EQ(listener->changes, changesBefore + 2);
    EXPECT_EQ(modelText(), nativeText());
}

TEST_F(AKTextView, TheUsersEditsAreTakenAsOneReplacementWhereTheBridgeCanFollowThem) {
    tv->setText(str(kText));  // bytes: a 0, é 1, b 3, c 4, € 5, d 8
    jx_ak_textview_set_hooks(nullptr, nullptr);  // the toolkit does not take the edits itself here
    int32_t s = -1, r = -1, i = -1, total = -1;
    EXPECT_EQ(jx_ak_textview_take_change(win, node(), &s, &r, &i, &total), 0);  // nothing yet

    jx_ak_textview_set_selection(win, node(), 3, 0);
    jx_ak_test_textview_type(win, node(), "XY");  // "aéXYbc€d"
    ak_model_user_select_text(nv, 6, 1);          // the "€"
    jx_ak_test_textview_type(win, node(), "e");   // "aéXYbced"
    ASSERT_EQ(jx_ak_textview_take_change(win, node(), &s, &r, &i, &total), 1);
    EXPECT_EQ(s, 3);  // bytes 3..8 of the old text ("bc€") became "XYbce"
    EXPECT_EQ(r, 5);
    EXPECT_EQ(i, 5);
    EXPECT_EQ(total, 9);
    EXPECT_EQ(jx_ak_textview_take_change(win, node(), &s, &r, &i, &total), 0);  // taken

    char buf[16] = {};
    int32_t runs[10] = {};
    EXPECT_EQ(jx_ak_textview_read_range(win, node(), 3, 5, buf, sizeof buf, runs, 2), 1);
    EXPECT_STREQ(buf, "XYbce");
    EXPECT_EQ(std::vector<int32_t>(runs, runs + 5), (std::vector<int32_t>{0, 5, 0, 0, 0}));
    EXPECT_EQ(jx_ak_textview_read_range(win, node(), 2, 2, buf, sizeof buf, runs, 2), -1);  // inside "é"
    EXPECT_EQ(jx_ak_textview_read_range(win, node(), 3, 5, buf, 5, runs, 2), -1);           // no room for the end

    // An undo changes what the bridge cannot follow: the text is read whole.
    jx_ak_test_textview_type(win, node(), "Q");
    tv->focus();
    EXPECT_EQ(jx_ak_test_textview_key(win, node(), 'z', 0), 1);
    EXPECT_EQ(jx_ak_textview_take_change(win, node(), &s, &r, &i, &total), 0);
    jx_ak_textview_set_hooks(&jxAKTextViewChanged, &jxAKTextViewSelected);

    // With the toolkit taking its edits, the styled model stays the native text.
    Ref<AttributedString> as = AttributedString::withString(str(kText));
    JXTextStyle::setBold(as, true, 0, 3);
    tv->setAttributedText(as);
    Range at(3, 0);
    tv->setSelectedRange(&at);
    jx_ak_test_textview_type(win, node(), "Z");
    std::vector<int32_t> native;
    EXPECT_EQ(nativeText(&native), modelText());
    int32_t n = 0;
    int32_t* packed = tv->packRuns(tv->model, &n);
    EXPECT_EQ(native, std::vector<int32_t>(packed, packed + 5 * n));
    std::free(packed);
}

// Edit > Undo and Redo chosen from the menu bar while the native view is
// first responder undo its own typing, which the toolkit hears of, as
// Command-Z does; the toolkit's own items are not run.
TEST_F(AKTextView, TheMenusUndoAndRedoActOnTheNativeViewBeingEdited) {
    const UndoRedoMenu menus = useUndoRedoMenu(app.get());
    tv->setText(str("abc"));
    jx_ak_textview_set_selection(win, node(), 3, 0);
    jx_ak_test_textview_type(win, node(), "d");
    ASSERT_EQ(modelText(), "abcd");
    ak_model_user_focus(wn, nv);
    void* editMenu = ak_model_submenu(ak_model_menu_item(ak_model_main_menu(), 1));
    ASSERT_NE(editMenu, nullptr);
    ak_model_user_choose(ak_model_menu_item(editMenu, 0));
    EXPECT_EQ(nativeText(), "abc");
    EXPECT_EQ(modelText(), "abc");
    ak_model_user_choose(ak_model_menu_item(editMenu, 1));
    EXPECT_EQ(nativeText(), "abcd");
    EXPECT_EQ(modelText(), "abcd");
    EXPECT_TRUE(gEditChosen.empty());
}

// A restyle to what the selection already has makes no step of the native
// view's undo history and tells the delegate nothing; each real one is a step
// of its own, undone one by one. Typing over a selection is one step too.
TEST_F(AKTextView, ARestyleThatChangesNothingMakesNoUndoStep) {
    tv->setText(str("alpha beta\ngamma"));
    Range beta(6, 4);
    tv->setSelectedRange(&beta);
    const int first = listener->changes;
    const int32_t steps = ak_model_text_int(nv, "undo");
    tv->setColor(-1);
    tv->setFontSize(0);
    tv->setAlignment(JX_ALIGN_LEFT);
    EXPECT_EQ(listener->changes, first) << "nothing to take away";
    EXPECT_EQ(ak_model_text_int(nv, "undo"), steps);
    const struct {
        const char* what;
        std::function<void()> run;
    } real[] = {
        {"colour", [&] { tv->setColor(0xC02020); }},
        {"size", [&] { tv->setFontSize(20); }},
        {"alignment", [&] { tv->setAlignment(JX_ALIGN_CENTER); }},
    };
    std::vector<std::vector<int32_t>> shown(1);
    nativeText(&shown.back());
    for (const auto& r : real) {
        SCOPED_TRACE(r.what);
        const int changes = listener->changes;
        r.run();
        EXPECT_EQ(listener->changes, changes + 1);
        shown.emplace_back();
        nativeText(&shown.back());
        EXPECT_NE(shown.back(), shown[shown.size() - 2]);
        r.run();
        EXPECT_EQ(listener->changes, changes + 1) << "the same again tells nothing";
    }
    EXPECT_EQ(ak_model_text_int(nv, "undo"), steps + 3);
    for (size_t k = shown.size() - 1; k > 0; --k) {
        tv->undo();
        std::vector<int32_t> runs;
        EXPECT_EQ(nativeText(&runs), "alpha beta\ngamma");
        EXPECT_EQ(runs, shown[k - 1]) << "undo " << shown.size() - k;
    }
    EXPECT_EQ(ak_model_text_int(nv, "undo"), steps);

    // The user selects everything and types over it: one step gives it back.
    ak_model_user_select_text(nv, 0, 16);
    jx_ak_test_textview_type(win, node(), "z");
    EXPECT_EQ(modelText(), "z");
    EXPECT_EQ(ak_model_text_int(nv, "undo"), steps + 1);
    tv->undo();
    EXPECT_EQ(modelText(), "alpha beta\ngamma");
    EXPECT_EQ(nativeText(), modelText());
}

// A transcript of styled lines (four runs a line), of 10 lines and then of
// 100: an appended styled line, a removed line and a restyle of five bytes
// each reach the native view and the model alike without the whole text
// crossing either way, each step moves as much at either size, and the
// native undo and redo put back exactly the text and styles of each state,
// in the native view and the model.
TEST_F(AKTextView, AnEditOfALongTextMovesOnlyWhatItChanges) {
    Ref<jxtest::WholeTrafficView> wt = jxtest::countingInPlaceOf(&tv, root, JXRect{20, 20, 300, 200});
    pass();
    ASSERT_TRUE(tv->isNative());
    jxtest::TranscriptChecks checks;
    checks.settle = [&] { pass(); };
    checks.shown = [&] {
        std::vector<int32_t> runs;
        ASSERT_EQ(nativeText(&runs), modelText());
        EXPECT_EQ(runs, jxtest::packedRunsOf(tv));
    };
    checks.reset = [&] { wt->pulls = wt->pushAlls = 0; };
    // The native view keeps the undo history: an edit crosses as itself.
    checks.cost = [&](int32_t changed) {
        if (changed < 0) return;
        EXPECT_EQ(wt->pulls, 0) << "the whole text was read back";
        EXPECT_EQ(wt->pushAlls, 0) << "the whole text was handed over";
    };
    jxtest::runTranscriptEditsAtTwoSizes(wt, 10, "\xC3\xA9", "<bob> a new line, \xE2\x82\xAC, appended at its end\n",
                                         checks);
}

TEST_F(AKTextView, KeyEquivalentsAndTheUndoTable) {
    tv->setText(str("abc"));
    EXPECT_EQ(jx_ak_textview_undo(win, node(), 2), 0);  // a whole text starts the history afresh
    EXPECT_EQ(jx_ak_test_textview_key(win, node(), 'z', 0), 1);  // consumed with nothing to undo
    EXPECT_EQ(modelText(), "abc");
    EXPECT_EQ(jx_ak_test_textview_key(win, node(), 'x', 1), 0);  // Command-Shift-X is not the view's
    EXPECT_EQ(jx_ak_test_textview_key(win, node(), 'q', 0), 0);  // left to the main menu
    EXPECT_EQ(jx_ak_test_textview_key(win, node(), 'c', 0), 1);
    EXPECT_STREQ(ak_model_text_text(nv, "action"), "copy");
    EXPECT_EQ(jx_ak_test_textview_key(win, node(), 'a', 0), 1);
    EXPECT_STREQ(ak_model_text_text(nv, "action"), "selectAll");

    jx_ak_textview_set_selection(win, node(), 3, 0);
    jx_ak_test_textview_type(win, node(), "d");
    EXPECT_EQ(modelText(), "abcd");
    EXPECT_EQ(jx_ak_textview_undo(win, node(), 2), 1);
    EXPECT_EQ(jx_ak_textview_undo(win, node(), 3), 0);
    // Command-Z undoes natively and the toolkit hears of it.
    EXPECT_EQ(jx_ak_test_textview_key(win, node(), 'z', 0), 1);
    EXPECT_EQ(modelText(), "abc");
    EXPECT_EQ(jx_ak_textview_undo(win, node(), 3), 1);
    EXPECT_EQ(jx_ak_test_textview_key(win, node(), 'z', 1), 1);  // redo
    EXPECT_EQ(modelText(), "abcd");
    EXPECT_EQ(jx_ak_textview_undo(win, node(), 0), 1);
    EXPECT_EQ(nativeText(), "abc");
    EXPECT_EQ(jx_ak_textview_undo(win, node(), 1), 1);
    EXPECT_EQ(nativeText(), "abcd");
    EXPECT_EQ(jx_ak_textview_undo(win, node(), 5), 1);
    EXPECT_EQ(jx_ak_textview_undo(win, node() + 1, 2), 0);  // no text view there
    EXPECT_EQ(jx_ak_textview_undo(-1, node(), 2), 0);
}

// On a Mac two text views of one window share the window's undo manager
// unless their delegate gives each its own: undo in one must not undo the other's edit.
TEST_F(AKTextView, EachViewUndoesOnlyItsOwnEdits) {
    Ref<JXTextView> other = make<JXTextView>();
    root->addSubview(other, JXRect{20, 230, 300, 60});
    pass();
    ASSERT_TRUE(other->isNative());
    tv->setText(str("one"));
    other->setText(str("two"));
    jx_ak_textview_set_selection(win, node(), 3, 0);
    jx_ak_test_textview_type(win, node(), "!");
    jx_ak_textview_set_selection(win, other->index(), 3, 0);
    jx_ak_test_textview_type(win, other->index(), "?");
    ASSERT_EQ(modelText(), "one!");
    ASSERT_STREQ(other->text()->cString(), "two?");

    EXPECT_EQ(jx_ak_textview_undo(win, node(), 0), 1);
    EXPECT_EQ(nativeText(), "one");
    EXPECT_STREQ(other->text()->cString(), "two?");
    int32_t nbytes = 0, nruns = 0;
    gDriver->textViewSize(win, other->index(), &nbytes, &nruns);
    EXPECT_EQ(nbytes, 4);  // still "two?" natively
    EXPECT_EQ(jx_ak_textview_undo(win, node(), 2), 0);  // this view has nothing more to undo
    EXPECT_EQ(jx_ak_textview_undo(win, other->index(), 2), 1);
    EXPECT_EQ(jx_ak_textview_undo(win, other->index(), 0), 1);
    gDriver->textViewSize(win, other->index(), &nbytes, &nruns);
    EXPECT_EQ(nbytes, 3);
    EXPECT_EQ(nativeText(), "one");
    other = nullptr;
}

// Reports of a text view at node 1005 of window 1 must not reach window 2's node 5.
std::vector<std::pair<int32_t, int32_t>> gTvReports;
void noteTv(int32_t win, int32_t node) { gTvReports.push_back({win, node}); }

TEST_F(AKTextView, ViewsBeyondNode999KeepTheirOwnIdentity) {
    jx_ak_make_textview(win, 1005, 0, 250, 100, 40);
    void* far = ak_model_text_view(atX(0));
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(std::string(ak_model_text_text(far, "ident")), std::to_string(JX_AK_TAG(win, 1005)));
    gTvReports.clear();
    jx_ak_textview_set_hooks(&noteTv, &noteTv);
    jx_ak_test_textview_type(win, 1005, "hi");
    jx_ak_textview_set_hooks(&jxAKTextViewChanged, &jxAKTextViewSelected);
    ASSERT_FALSE(gTvReports.empty());
    for (const auto& r : gTvReports) {
        EXPECT_EQ(r.first, win);
        EXPECT_EQ(r.second, 1005);
    }
    // Its look is its own too: a size set there does not change this view's base size.
    jx_ak_textview_set_look(win, 1005, 0, 0, 0, 0, 30, 0);
    EXPECT_EQ(roundTrip("base", {0, 4, 0, 0, 30}), (std::vector<int32_t>{0, 4, 0, 0, 30}));
}

TEST_F(AKTextView, ACustomSelectionColourReplacesTheSystemsOnly) {
    gDriver->textViewSetLook(win, node(), 0x1FFFFFF, 0, 0, 0x1FF8000, 0, 0);
    ak_model_log_clear();
    ak_model_text_paint_selection(nv, 1);
    ak_model_text_paint_selection(nv, 0);
    std::vector<std::string> fills;
    for (int32_t i = 0; i < ak_model_log_count(); ++i)
        if (std::strncmp(ak_model_log_line(i), "fill-selection", 14) == 0) fills.push_back(ak_model_log_line(i));
    EXPECT_EQ(fills, (std::vector<std::string>{"fill-selection 255,128,0", "fill-selection 128,128,128"}));
    EXPECT_EQ(ak_model_scroll_int(atX(20), "border"), 0);  // a background removes the bezel
}

// ---- keyboard focus --------------------------------------------------------------------------------------

// How often a field was submitted.
struct Submits : Object {
    int n = 0;
    void note(JXTextField*) { ++n; }
};
Ref<Submits> submitsOf(JXTextField* f) {
    Ref<Submits> s = make<Submits>();
    f->setOnSubmit(JXTextField::Callback(s.get(), &Submits::note));
    return s;
}

// A window holding, top to bottom, two fields, a push button, a table and a
// text view, all native.
class AKFocus : public AKNative {
protected:
    void SetUp() override {
        AKNative::SetUp();
        std::tie(fa, fb) = twoFields(a, b);
        button = add<JXButton>(JXRect{10, 90, 80, 24}, "OK");
        rows = make<Rows>();
        table = make<JXTableView>();
        root->addSubview(table, JXRect{10, 130, 150, 60});
        table->setDataSource(rows.get());
        table->reloadData();
        text = make<JXTextView>();
        root->addSubview(text, JXRect{170, 130, 150, 60});
        pass();
        ASSERT_TRUE(fa && fb && ctl(button.get()));
        tableView = documentAt(10, 130);
        textView = documentAt(170, 130);
        ASSERT_TRUE(tableView && textView);
    }
    void TearDown() override {
        ak_model_set_full_keyboard_access(0);
        a = b = nullptr;
        button = nullptr;
        table = nullptr;
        text = nullptr;
        rows = nullptr;
        AKNative::TearDown();
    }
    // The document of the scroll view whose frame starts at (x, y).
    void* documentAt(int32_t x, int32_t y) {
        for (int32_t i = 0; i < ak_model_subview_count(wn); ++i) {
            void* v = ak_model_subview(wn, i);
            if (ak_model_double(v, "x") == x && ak_model_double(v, "y") == y && ak_model_document(v))
                return ak_model_document(v);
        }
        return nullptr;
    }
    Ref<JXTextField> a, b;
    void *fa = nullptr, *fb = nullptr, *tableView = nullptr, *textView = nullptr;
    Ref<JXButton> button;
    Ref<Rows> rows;
    Ref<JXTableView> table;
    Ref<JXTextView> text;
};

// The program's first responder is AppKit's: a field is edited by the
// window's field editor, a table or text view holds the focus itself, and
// with none the draw view takes the keys for the toolkit.
TEST_F(AKFocus, TheProgramsFirstResponderTakesAppKitsFocus) {
    const struct {
        const char* what;
        JXView* view;
        void* native;
    } cases[] = {{"field", a.get(), fa}, {"table", table.get(), tableView}, {"text view", text.get(), textView},
                 {"other field", b.get(), fb}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(window->makeFirstResponder(c.view));
        EXPECT_EQ(ak_model_key_view(wn), c.native);
    }
    // A field is not AppKit's first responder itself: its field editor is, editing it.
    EXPECT_NE(ak_model_first_responder(wn), fb);
    EXPECT_STREQ(ak_model_text(ak_model_first_responder(wn), "class"), "AKFieldEditor");
    ASSERT_TRUE(window->makeFirstResponder(nullptr));
    EXPECT_EQ(ak_model_first_responder(wn), ak_model_draw_view(wn));
}

// The user's click or Tab moves the toolkit's first responder at once (no
// pass of the loop between), so a later program move starts from where the
// user is and reaches AppKit.
TEST_F(AKFocus, TheUsersClickOrTabMovesTheToolkitsFirstResponderAtOnce) {
    ASSERT_TRUE(window->makeFirstResponder(a));
    ak_model_user_focus(wn, fb);  // a click into the second field
    EXPECT_EQ(window->firstResponder(), b.get());
    // Back to the first field by program: AppKit follows (the toolkit knew it had left).
    ASSERT_TRUE(window->makeFirstResponder(a));
    EXPECT_EQ(ak_model_key_view(wn), fa);
    const struct {
        const char* what;
        void* native;
        JXResponder* view;
    } clicks[] = {{"table", tableView, table.get()}, {"text view", textView, text.get()}, {"field", fa, a.get()}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.what);
        ak_model_user_focus(wn, c.native);
        EXPECT_EQ(window->firstResponder(), c.view);
    }
    ak_model_user_tab(wn);  // AppKit's own key view loop
    EXPECT_EQ(ak_model_key_view(wn), fb);
    EXPECT_EQ(window->firstResponder(), b.get());
    // A click on the draw view takes the keys from the native view: the toolkit's field has none left.
    ak_model_user_focus(wn, nullptr);
    EXPECT_EQ(window->firstResponder(), nullptr);
}

// Return and Escape in a field being edited reach the toolkit as they do
// from the draw view: Return submits a field that takes it, else presses the
// window's default button; Escape goes up to the window.
TEST_F(AKFocus, ReturnAndEscapeInAFieldBeingEditedReachTheToolkit) {
    window->setDefaultButton(button);
    Ref<Submits> submitted = submitsOf(b.get());
    auto press = [&](const char* key) {
        ak_model_post_event(wn, 10, 0, 0, 0, 0, 0, key);
        Ref<JXEvent> ev = make<JXEvent>();
        d->pumpMessages(0, ev.get());
    };
    ASSERT_TRUE(window->makeFirstResponder(a));
    ASSERT_EQ(ak_model_key_view(wn), fa);
    press("\r");
    EXPECT_EQ(firesOf(button.get()), 1);
    ASSERT_TRUE(window->makeFirstResponder(b));
    press("\r");
    EXPECT_EQ(submitted->n, 1);  // once: the field took it, and its editing goes on
    EXPECT_EQ(firesOf(button.get()), 1);
    EXPECT_EQ(ak_model_key_view(wn), fb);
    app->keys.clear();
    press("\x1b");
    EXPECT_EQ(app->keys, std::vector<int>{27});
}

// Return in a field reached by a click or by AppKit's Tab, after text the
// user typed or the program set: without a submit callback the window's
// default button takes it, unless it is disabled, out of the user's reach
// (hidden, inside a hidden or disabled view, removed) or there is none, and
// then the Return goes on past the window; a field with a callback takes it
// itself, and the button does not run. A button brought back within reach
// takes Return again.
TEST_F(AKFocus, ReturnInAFieldPressesTheDefaultButtonUnlessTheFieldTakesIt) {
    const struct Case {
        const char* what;
        bool byTab;
        const char* preset;  // the field's text set by the program, or none
        const char* typed;   // the field's text after the user's typing, or none
        bool given, enabled, submits;
        int ok, submitted;
        bool early = false;  // a default button of its own, its state set before it was in the window
        const jxtest::OutOfReach* gone = nullptr;  // a default button of its own, out of reach so
    } cases[] = {
        {"clicked and typed", false, nullptr, "abc", true, true, false, 1, 0},
        {"reached by Tab", true, nullptr, "abc", true, true, false, 1, 0},
        {"text set by the program, nothing typed", false, "preset", nullptr, true, true, false, 1, 0},
        {"a disabled default button", false, nullptr, "abc", true, false, false, 0, 0},
        {"a default button disabled before it was in its window", false, nullptr, "abc", true, false, false, 0, 0,
         true},
        {"no default button", false, nullptr, "abc", false, true, false, 0, 0},
        {"a field with a submit callback", false, nullptr, "abc", true, true, true, 0, 1},
        {"a submit callback, reached by Tab", true, nullptr, "abc", true, true, true, 0, 1},
        {"a default button hidden before it was in its window", false, nullptr, "abc", true, true, false, 0, 0, false,
         &jxtest::kOutOfReach[0]},
        {"a default button hidden after the window opened", false, nullptr, "abc", true, true, false, 0, 0, false,
         &jxtest::kOutOfReach[1]},
        {"a default button inside a hidden view", true, nullptr, "abc", true, true, false, 0, 0, false,
         &jxtest::kOutOfReach[2]},
        {"a default button inside a view disabled after the window opened", false, nullptr, "abc", true, true, false,
         0, 0, false, &jxtest::kOutOfReach[3]},
        {"a default button removed from its window", false, nullptr, "abc", true, true, false, 0, 0, false,
         &jxtest::kOutOfReach[4]},
        {"a submit callback, its default button inside a disabled view", false, nullptr, "abc", true, true, true, 0,
         1, false, &jxtest::kOutOfReach[3]},
    };
    Ref<jxtest::ReturnsPast> past = make<jxtest::ReturnsPast>();
    past->setNextResponder(app.get());
    window->setNextResponder(past.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<JXTextField> f = add<JXTextField>(JXRect{170, 10, 150, 24});
        if (c.preset) f->setText(c.preset);
        Ref<Submits> submitted = c.submits ? submitsOf(f.get()) : make<Submits>();
        Ref<JXButton> target = button;
        Ref<JXView> holder = make<JXView>();
        if (c.early || c.gone) {
            target = make<JXButton>();
            target->setTitle("OK");
            target->setAction(JXControl::Action(&noteFire));
        }
        if (c.early) {
            target->setEnabled(c.enabled);  // kept until it is in the window
            root->addSubview(target, JXRect{170, 80, 90, 30});
        }
        if (c.gone) {
            if (c.gone->early) c.gone->apply(target, holder);
            root->addSubview(holder, JXRect{170, 80, 90, 30});
            holder->addSubview(target, JXRect{0, 0, 90, 30});
        }
        window->setDefaultButton(c.given ? target.get() : nullptr);
        if (!c.early) button->setEnabled(c.enabled);
        pass();
        if (c.gone && !c.gone->early) {
            c.gone->apply(target, holder);
            pass();
        }
        past->n = 0;
        void* nf = ctl(f.get());
        ASSERT_NE(nf, nullptr);
        if (c.byTab) {
            ak_model_user_focus(wn, fa);  // the field before it in AppKit's key view loop
            ak_model_user_tab(wn);
            ASSERT_EQ(ak_model_key_view(wn), nf);
        } else {
            ak_model_user_focus(wn, nf);
        }
        EXPECT_EQ(window->firstResponder(), f.get());
        if (c.typed) ak_model_user_types(nf, c.typed);
        const int before = firesOf(target.get());
        ak_model_post_event(wn, 10, 0, 0, 0, 0, 0, "\r");
        Ref<JXEvent> ev = make<JXEvent>();
        d->pumpMessages(0, ev.get());
        EXPECT_EQ(firesOf(target.get()) - before, c.ok);
        EXPECT_EQ(submitted->n, c.submitted);
        EXPECT_EQ(past->n, c.ok + c.submitted == 0 ? 1 : 0) << "Returns gone on past the window";
        EXPECT_STREQ(f->text(), c.typed ? c.typed : c.preset);
        EXPECT_EQ(window->firstResponder(), f.get());
        if (c.gone) {
            // Back within reach: Return presses it again, unless the field takes it.
            c.gone->undo(target, holder);
            pass();
            ak_model_post_event(wn, 10, 0, 0, 0, 0, 0, "\r");
            d->pumpMessages(0, ev.get());
            EXPECT_EQ(firesOf(target.get()) - before, c.submits ? 0 : 1) << "brought back";
            EXPECT_EQ(submitted->n, c.submits ? 2 : 0) << "brought back";
            EXPECT_EQ(past->n, c.submits ? 0 : 1) << "brought back";
            EXPECT_EQ(window->firstResponder(), f.get());
            holder->removeFromSuperview();
        }
        f->removeFromSuperview();
        if (c.early) target->removeFromSuperview();
        button->setEnabled(true);
        pass();
    }
    window->setNextResponder(app.get());
}

// Keys typed into a native field of another window go to that window and
// make it the application's key window, whichever window was key before.
TEST_F(AKFocus, KeysTypedInAFieldOfAnotherWindowGoToThatWindow) {
    ASSERT_TRUE(window->makeFirstResponder(a));
    Ref<JXWindow> second;
    Ref<JXView> content;
    const int32_t h2 = openWindow(second, content);
    extra.push_back(second);
    otherWn = ak_model_last_window_number();
    jx_ak_window_front(win);  // the user brings the first window back to the front: it is key again
    ASSERT_EQ(app->keyWindow(), window.get());
    Ref<JXTextField> f = make<JXTextField>();
    content->addSubview(f, JXRect{10, 10, 150, 24});
    Ref<Submits> submitted = submitsOf(f.get());
    second->displayAll();
    void* nf = ctl(f.get(), h2);
    ASSERT_NE(nf, nullptr);
    ak_model_user_focus(otherWn, nf);
    EXPECT_EQ(second->firstResponder(), f.get());
    ak_model_post_event(otherWn, 10, 0, 0, 0, 0, 0, "\r");
    Ref<JXEvent> ev = make<JXEvent>();
    d->pumpMessages(0, ev.get());
    EXPECT_EQ(submitted->n, 1);
    EXPECT_EQ(app->keyWindow(), second.get());
    EXPECT_EQ(window->firstResponder(), a.get());  // the first window's focus stays where it was
}

// A first responder the program chose before the window's native views
// were made takes AppKit's focus as soon as its view is there.
TEST_F(AKNative, AFirstResponderChosenBeforeItsViewWasMadeTakesTheFocusWhenItIs) {
    Ref<JXTextField> late = add<JXTextField>(JXRect{10, 10, 150, 24});
    ASSERT_TRUE(window->makeFirstResponder(late));
    EXPECT_EQ(ak_model_first_responder(wn), ak_model_draw_view(wn));
    pass();
    EXPECT_EQ(ak_model_key_view(wn), ctl(late.get()));
}

// A view the program focused before its window opened holds AppKit's focus
// once the window opens: a field (edited by the window's field editor), a
// table and a text view (their documents), a field on a tab view's page,
// and a field focused while its window was closed, then opened again.
TEST_F(AKNative, AViewFocusedBeforeItsWindowOpensHoldsAppKitsFocusOnceItOpens) {
    enum class Where { Field, Table, TextView, OnATabPage, WhileClosed };
    const struct {
        const char* what;
        Where where;
    } cases[] = {{"field", Where::Field},
                 {"table", Where::Table},
                 {"text view", Where::TextView},
                 {"field on a tab view's page", Where::OnATabPage},
                 {"field focused while its window was closed", Where::WhileClosed}};
    Ref<Rows> rows = make<Rows>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<JXWindow> w = make<JXWindow>();
        extra.push_back(w);
        Ref<JXView> content = make<JXView>();
        Ref<JXView> v;
        // Where the native view the focus goes to lies: a table's and a text
        // view's document inside their scroll view, at the view's frame.
        const JXRect f{10, 10, 200, 120};
        switch (c.where) {
        case Where::Table: {
            Ref<JXTableView> t = make<JXTableView>();
            t->setDataSource(rows.get());
            v = t;
            content->addSubview(t, f);
            break;
        }
        case Where::TextView:
            v = make<JXTextView>();
            content->addSubview(v, f);
            break;
        case Where::OnATabPage: {
            Ref<JXTabView> tabs = make<JXTabView>();
            Ref<JXView> page = make<JXView>();
            v = make<JXTextField>();
            page->addSubview(v, JXRect{10, 10, 150, 24});
            tabs->addTab("First", page);
            tabs->addTab("Second", make<JXView>());
            content->addSubview(tabs, JXRect{10, 10, 300, 200});
            break;
        }
        default:
            v = make<JXTextField>();
            content->addSubview(v, JXRect{10, 10, 150, 24});
            break;
        }
        const JXRect frame{420, 0, 360, 260};
        if (c.where == Where::WhileClosed) {
            Ref<JXTextField> first = make<JXTextField>();
            content->addSubview(first, JXRect{10, 50, 150, 24});
            w->open("closed", frame, content);
            app->addWindow(w);
            otherWn = ak_model_last_window_number();
            ASSERT_TRUE(w->makeFirstResponder(first));
            ASSERT_EQ(ak_model_key_view(otherWn), ctl(first.get(), w->handle()));
            w->close();
        }
        ASSERT_TRUE(w->makeFirstResponder(v));
        w->open("focused before open", frame, content);
        app->addWindow(w);
        otherWn = ak_model_last_window_number();
        void* native = nullptr;
        if (c.where == Where::Table || c.where == Where::TextView) {
            for (int32_t i = 0; i < ak_model_subview_count(otherWn) && !native; ++i) {
                void* sv = ak_model_subview(otherWn, i);
                if (ak_model_double(sv, "x") == f.x && ak_model_double(sv, "y") == f.y) native = ak_model_document(sv);
            }
        } else {
            native = ctl(v.get(), w->handle());
        }
        ASSERT_NE(native, nullptr);
        EXPECT_EQ(w->firstResponder(), v.get());
        EXPECT_EQ(ak_model_key_view(otherWn), native);
        w->close();
    }
}

// A field focused before its window opened but hidden or disabled (itself
// or through its container) before the open too gives the focus to the next
// field once the window opens: AppKit's focus is there, not on the field
// the user cannot reach.
TEST_F(AKNative, AFocusedFieldOutOfReachWhenItsWindowOpensGivesTheFocusToTheNext) {
    for (const jxtest::OutOfReachAtOpen& c : jxtest::kOutOfReachAtOpen) {
        SCOPED_TRACE(c.name);
        Ref<JXWindow> w = make<JXWindow>();
        extra.push_back(w);
        jxtest::OutOfReachAtOpenScene s(150, 24, 10);
        ASSERT_TRUE(w->makeFirstResponder(s.gone));
        s.apply(c);
        w->open("out of reach at open", JXRect{420, 0, 360, 260}, s.content);
        app->addWindow(w);
        otherWn = ak_model_last_window_number();
        EXPECT_EQ(w->firstResponder(), s.next.get());
        EXPECT_EQ(ak_model_key_view(otherWn), ctl(s.next.get(), w->handle()));
        w->close();
    }
}

// A field the program focused in one window, then moved into another
// window's content: the first window's focus, the toolkit's and AppKit's
// key view, moves on to its next field; the other window does not take the
// moved field as its key view.
TEST_F(AKNative, AFocusedFieldMovedToAnotherWindowLeavesTheFirstWindowsFocus) {
    for (const jxtest::MovedAway& c : jxtest::kMovedAway) {
        SCOPED_TRACE(c.name);
        Ref<JXWindow> mine = make<JXWindow>(), theirs = make<JXWindow>();
        extra.push_back(mine);
        extra.push_back(theirs);
        jxtest::MovedAwayScene s(150, 24);
        ASSERT_TRUE(mine->makeFirstResponder(s.moved));
        // The scene's openBoth, each window's number noted as it opens.
        int32_t mineWn = 0, theirsWn = 0;
        auto openMine = [&] {
            mine->open("focused here", JXRect{420, 0, 360, 260}, s.content);
            mineWn = ak_model_last_window_number();
        };
        if (!c.whileOpen) s.move(c);
        if (c.thisFirst) openMine();
        theirs->open("moved here", JXRect{420, 300, 360, 260}, s.otherContent);
        theirsWn = ak_model_last_window_number();
        if (!c.thisFirst) openMine();
        if (c.whileOpen) {
            s.move(c);
            mine->display();
            theirs->display();
        }
        app->addWindow(mine);
        app->addWindow(theirs);
        EXPECT_EQ(mine->firstResponder(), s.stay.get());
        EXPECT_NE(theirs->firstResponder(), s.moved.get());
        auto control = [](int32_t wn, JXWindow* w, JXView* v) {
            return ak_model_control_with_tag(wn, JX_AK_TAG(w->handle(), v->index()));
        };
        ASSERT_TRUE(control(mineWn, mine, s.stay));
        EXPECT_EQ(ak_model_key_view(mineWn), control(mineWn, mine, s.stay));
        EXPECT_NE(ak_model_key_view(theirsWn), control(theirsWn, theirs, s.moved));
        theirs->close();
        mine->close();
    }
}

// Tab reaches a push button only while the user has keyboard navigation on,
// as AppKit's own Tab does; fields, tables and text views either way.
TEST_F(AKFocus, TheToolkitsTabVisitsPushButtonsOnlyWithKeyboardNavigation) {
    for (int on : {0, 1}) {
        SCOPED_TRACE(on);
        ak_model_set_full_keyboard_access(on);
        ASSERT_TRUE(window->makeFirstResponder(b));
        std::vector<JXResponder*> seen;
        for (int i = 0; i < 4; ++i) {
            window->moveFocus(true);
            seen.push_back(window->firstResponder());
        }
        const std::vector<JXResponder*> want =
            on ? std::vector<JXResponder*>{button.get(), table.get(), text.get(), a.get()}
               : std::vector<JXResponder*>{table.get(), text.get(), a.get(), b.get()};
        EXPECT_EQ(seen, want);
        EXPECT_EQ(d->controlTakesFocus(window->tree()->objects(), button->index()), on == 1);
    }
    // A node without a native push button never takes it.
    ak_model_set_full_keyboard_access(1);
    EXPECT_FALSE(d->controlTakesFocus(window->tree()->objects(), a->index()));
    EXPECT_FALSE(d->controlTakesFocus(window->tree()->objects(), 4095));
}

// ---- controls inside a disabled view ------------------------------------------------------------------
// For each way a program disables a view holding a push button (the window's
// default button), a button the program disabled itself, a field and a check
// box (see jxtest::kDisabledHolders): the native controls inside are
// disabled (NSControl's enabled state, which a control consults before it
// acts on a click, https://developer.apple.com/documentation/appkit/nscontrol/isenabled).
// The user's clicks on the button, the field and the check box (self-drawn
// here, so the press reaches the toolkit through the draw view) run no
// action, tick nothing and make nothing first responder. (The model hands a
// press in a scroll view to the scroll view itself: there the user's click
// goes to the native button alone.) Enabled again, each
// control has its own state back: the button and the field enabled and the
// button acting on a click, the button the program disabled itself still
// disabled.
TEST_F(AKNative, NothingInsideADisabledViewTakesAClick) {
    for (const jxtest::DisabledHolder& row : jxtest::kDisabledHolders) {
        SCOPED_TRACE(row.name);
        gFires.clear();
        jxtest::DisabledScene sc(row);
        for (JXControl* c : {static_cast<JXControl*>(sc.button.get()), static_cast<JXControl*>(sc.mute.get()),
                             static_cast<JXControl*>(sc.check.get())})
            c->setAction(JXControl::Action(&noteFire));
        sc.build(root, 10, 10);
        window->setDefaultButton(sc.button);
        pass();
        sc.disableLate();
        pass();
        // The native control of v: in the draw view, or in a scroll view's document.
        std::function<void*(void*, int64_t)> inView = [&](void* in, int64_t tag) -> void* {
            for (int32_t k = 0; void* c = ak_model_view_child(in, k); ++k) {
                if (ak_model_int(c, "tag") == tag) return c;
                if (void* deeper = inView(c, tag)) return deeper;
            }
            return nullptr;
        };
        auto native = [&](JXView* v) -> void* {
            if (void* c = ctl(v)) return c;
            for (int32_t i = 0; i < ak_model_subview_count(wn); ++i) {
                void* sv = ak_model_subview(wn, i);
                if (!std::strstr(ak_model_text(sv, "class"), "Scroll")) continue;
                if (void* c = inView(ak_model_document(sv), JX_AK_TAG(win, v->index()))) return c;
            }
            return nullptr;
        };
        void* nb = native(sc.button.get());
        void* nm = native(sc.mute.get());
        void* nf = native(sc.field.get());
        void* no = native(sc.outside.get());
        ASSERT_TRUE(nb && nm && nf && no);
        auto enabled = [&] {
            return std::to_string(ak_model_int(nb, "enabled")) + std::to_string(ak_model_int(nm, "enabled")) +
                   std::to_string(ak_model_int(nf, "enabled"));
        };
        auto pump = [&] {
            Ref<JXEvent> ev = make<JXEvent>();
            d->pumpMessages(0, ev.get());
        };
        // The user's click on v's native control.
        auto click = [&](void* native) {
            ak_model_user_click(native);
            pump();
        };
        // A left press at the middle of v, in window coordinates (y up).
        auto pressOn = [&](JXView* v) {
            if (row.scrolled) return;
            const JXRect a = v->absoluteFrame();
            ak_model_post_event(wn, 1, a.x + a.w / 2, 300 - (a.y + a.h / 2), 0, 0, 0, nullptr);
            pump();
        };
        EXPECT_EQ(enabled(), "000") << "button, own disabled button, field";
        ASSERT_TRUE(window->makeFirstResponder(sc.outside));
        click(nb);
        pressOn(sc.button);
        pressOn(sc.field);
        pressOn(sc.check);
        EXPECT_TRUE(gFires.empty()) << gFires.size() << " actions ran";
        EXPECT_FALSE(sc.check->isChecked());
        EXPECT_EQ(window->firstResponder(), sc.outside.get());
        EXPECT_EQ(ak_model_key_view(wn), no);

        // Enabled again: each control has its own state back.
        sc.holder->setEnabled(true);
        pass();
        EXPECT_EQ(enabled(), "101") << "button, own disabled button, field";
        click(nm);
        pressOn(sc.mute);
        click(nb);
        pressOn(sc.check);
        EXPECT_EQ(sc.check->isChecked(), !row.scrolled);
        if (row.scrolled) EXPECT_EQ(gFires, (std::vector<JXControl*>{sc.button.get()}));
        else EXPECT_EQ(gFires, (std::vector<JXControl*>{sc.button.get(), sc.check.get()}));
        window->setDefaultButton(nullptr);
        window->makeFirstResponder(nullptr);
        if (sc.scroll) sc.scroll->removeFromSuperview();
        else sc.holder->removeFromSuperview();
        sc.outside->removeFromSuperview();
        pass();
        if (HasFailure()) return;
    }
}

// ---- the window the user works in ----------------------------------------------------------------
// Two document windows (KeyWindowScene) beside the fixture's own. The user's
// click or typing in any kind of view of window two makes it AppKit's key
// window, which tells the toolkit (windowDidBecomeKey:), so File > Which
// pressed as Command-P afterwards names window two.
class AKKeyWindow : public AKNative {
protected:
    void SetUp() override {
        AKNative::SetUp();
        scene = make<jxtest::KeyWindowScene>();
        scene->open(app.get(), 0, 320);
        oneWn = numbered("One");
        twoWn = numbered("Two");
        ASSERT_TRUE(oneWn && twoWn);
    }
    void TearDown() override {
        if (scene) scene->close();
        scene = nullptr;
        AKNative::TearDown();
    }
    static int32_t numbered(const char* title) {
        for (int32_t n = ak_model_last_window_number(); n > 0; --n)
            if (const char* t = ak_model_window_title(n); t && std::strcmp(t, title) == 0) return n;
        return 0;
    }
    void pump() {
        Ref<JXEvent> ev = make<JXEvent>();
        d->pumpMessages(0, ev.get());
    }
    // A left press at (20, y) of window wn's drawn content (window
    // coordinates, y up): 80 points below the top of windows one and two,
    // where they have no view.
    void pressContent(int32_t wn, double y = 200) {
        ak_model_post_event(wn, 1, 20, y, 0, 0, 0, nullptr);
        pump();
    }
    // The scroll view's document at (x, y) of window wn's draw view.
    static void* documentIn(int32_t wn, JXRect at) {
        for (int32_t i = 0; i < ak_model_subview_count(wn); ++i) {
            void* v = ak_model_subview(wn, i);
            if (ak_model_double(v, "x") == at.x && ak_model_double(v, "y") == at.y && ak_model_document(v))
                return ak_model_document(v);
        }
        return nullptr;
    }
    void* controlIn(JXView* v) { return ak_model_control_with_tag(twoWn, JX_AK_TAG(scene->two->handle(), v->index())); }
    // Command-P, sent to whatever window AppKit has key; the name it recorded.
    std::string which() {
        const size_t before = scene->seen.size();
        ak_model_post_event(0, 10, 0, 0, 0x100000, 0, 0, "p");
        pump();
        return scene->seen.size() > before ? scene->last() : "did not run";
    }

    Ref<jxtest::KeyWindowScene> scene;
    int32_t oneWn = 0, twoWn = 0;
};

TEST_F(AKKeyWindow, InputInAnyKindOfViewMakesItsWindowKeyBeforeAShortcut) {
    void* field = controlIn(scene->field.get());
    void* button = controlIn(scene->button.get());
    void* table = documentIn(twoWn, jxtest::KeyWindowScene::kTable);
    void* outline = documentIn(twoWn, jxtest::KeyWindowScene::kOutline);
    void* text = documentIn(twoWn, jxtest::KeyWindowScene::kText);
    ASSERT_TRUE(field && button && table && outline && text);
    const int32_t row = 1;
    const struct {
        const char* what;
        std::function<void()> input;
    } cases[] = {
        {"drawn content", [&] { pressContent(twoWn); }},
        {"native field",
         [&] {
             ak_model_user_focus(twoWn, field);
             ak_model_user_types(field, "k");
         }},
        {"native table", [&] { ak_model_user_select(table, &row, 1); }},
        {"native outline", [&] { ak_model_user_select(outline, &row, 1); }},
        {"native text view", [&] { ak_model_user_focus(twoWn, text); }},
        {"native button", [&] { ak_model_user_click(button); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pressContent(oneWn);
        ASSERT_EQ(app->keyWindow(), scene->one.get());
        c.input();
        pump();
        EXPECT_EQ(app->keyWindow(), scene->two.get());
        EXPECT_EQ(which(), "two");
    }
    EXPECT_EQ(scene->pressed, 1);  // the button's own action ran as well
}

// After typing in window two's native field the toolkit's panel serves
// window two; a window opened while it runs takes no click on its native
// button and no press on its content; the panel's end leaves window two key,
// and the new window takes input again.
TEST_F(AKKeyWindow, ThePanelServesTheWorkingWindowAndAWindowOpenedMeanwhileWaits) {
    pressContent(oneWn);
    void* field = controlIn(scene->field.get());
    ASSERT_NE(field, nullptr);
    ak_model_user_focus(twoWn, field);
    ak_model_user_types(field, "k");
    pump();
    ASSERT_EQ(app->keyWindow(), scene->two.get());

    int32_t parentWn = -1, threeWn = 0;
    Ref<JXWindow> three;
    Ref<JXView> threeRoot = make<JXView>();
    Ref<JXButton> late = add<JXButton>(JXRect{10, 10, 120, 30}, "Late", threeRoot.get());
    Ref<jxtest::ScriptedPanel> panel = make<jxtest::ScriptedPanel>();
    panel->onTurn = [&] {
        parentWn = ak_model_parent_window(ak_model_modal_window());
        three = make<JXWindow>();
        three->open("Three", JXRect{0, 420, 200, 100}, threeRoot);
        app->addWindow(three);
        three->displayAll();
        threeWn = ak_model_last_window_number();
        ak_model_user_click(ak_model_control_with_tag(threeWn, JX_AK_TAG(three->handle(), late->index())));
        pressContent(threeWn, 50);  // below its button
        ak_model_advance(0);        // what a click reports comes through the main queue
        panel->onCancel(nullptr);
    };
    std::free(panel->run("Open", "/"));
    EXPECT_EQ(parentWn, twoWn);
    EXPECT_EQ(firesOf(late.get()), 0);
    EXPECT_EQ(app->keyWindow(), scene->two.get());
    ASSERT_TRUE(three && threeWn);
    ak_model_user_click(ak_model_control_with_tag(threeWn, JX_AK_TAG(three->handle(), late->index())));
    ak_model_advance(0);
    EXPECT_EQ(firesOf(late.get()), 1);
    EXPECT_EQ(app->keyWindow(), three.get());
    three->close();
}

// Two presses on a folder's row of the toolkit's panel: one double click
// when AppKit counts them as one (clickCount 2, within the double-click
// interval) enters the folder once, though the second lands on its own first
// folder; two clicks further apart in time enter one folder, then the next.
TEST_F(AKKeyWindow, ADoubleClickOnAPanelsFolderRowEntersItOnce) {
    char tmpl[] = "/tmp/jx-ak-panel-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl, sub = dir + "/sub", deeper = sub + "/deeper";
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(deeper.c_str(), 0755), 0);
    for (const bool apart : {false, true}) {
        SCOPED_TRACE(apart ? "two clicks" : "a double click");
        std::string folder;
        Ref<jxtest::ScriptedPanel> panel = make<jxtest::ScriptedPanel>();
        panel->onTurn = [&] {
            const int32_t wn = ak_model_modal_window();
            // Row 1 ("sub", then "deeper"), in window coordinates, y up.
            const double y = panel->window()->contentView()->frame().h - (98 + FP_ROWH + FP_ROWH / 2);
            ak_model_post_event(wn, 1, 10 + 150, y, 0, 0, 0, nullptr);
            pump();
            if (apart) ak_model_advance(0.6);
            ak_model_post_event(wn, 1, 10 + 150, y, 0, 0, 0, nullptr);
            pump();
            folder = panel->curDir();
            panel->onCancel(nullptr);
        };
        std::free(panel->run("Open", dir.c_str()));
        EXPECT_EQ(folder, apart ? deeper : sub);
    }
    rmdir(deeper.c_str());
    rmdir(sub.c_str());
    rmdir(dir.c_str());
}

// The first responder that the program disables, hides or removes hands the
// focus to the next view of the key-view order on both sides, so AppKit's
// field editor never goes on editing a field the user cannot see.
TEST_F(AKFocus, TheFocusMovesOnWhenItsViewIsDisabledHiddenOrRemoved) {
    struct Row {
        const char* what;
        JXView* view;
        JXView* next;
        void* nextNative;
    };
    const Row rows[] = {{"field", a.get(), b.get(), fb},
                        {"table", table.get(), text.get(), textView},
                        {"text view", text.get(), a.get(), fa}};
    const struct {
        const char* name;
        void (*set)(JXView*, bool);
    } acts[] = {{"disable", [](JXView* v, bool on) { v->setEnabled(!on); }},
                {"hide", [](JXView* v, bool on) { v->setHidden(on); }}};
    for (const auto& act : acts) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(act.name) + " the focused " + r.what);
            ASSERT_TRUE(window->makeFirstResponder(r.view));
            act.set(r.view, true);
            pass();
            EXPECT_EQ(window->firstResponder(), r.next);
            EXPECT_EQ(ak_model_key_view(wn), r.nextNative);
            act.set(r.view, false);
            pass();
        }
    }
    // Removed views leave the order for good: the text view's next is then b.
    const Row removals[] = {{"field", a.get(), b.get(), fb},
                            {"table", table.get(), text.get(), textView},
                            {"text view", text.get(), b.get(), fb}};
    for (const Row& r : removals) {
        SCOPED_TRACE(std::string("remove the focused ") + r.what);
        ASSERT_TRUE(window->makeFirstResponder(r.view));
        r.view->removeFromSuperview();
        pass();
        EXPECT_EQ(window->firstResponder(), r.next);
        EXPECT_EQ(ak_model_key_view(wn), r.nextNative);
    }
}

// The user clicked into the window's only field and typed. The program
// disables, hides or removes it: with no other view to take the keys, the
// window is the first responder on both sides and the field editor has ended
// its editing, so a Return submits nothing of the field. A field added then
// takes the user's click, typing and Return.
TEST_F(AKNative, WithNoOtherViewToTakeTheKeysTheWindowTakesThem) {
    const auto& acts = jxtest::kFocusLeaves;
    auto press = [&](const char* key) {
        ak_model_post_event(wn, 10, 0, 0, 0, 0, 0, key);
        Ref<JXEvent> ev = make<JXEvent>();
        d->pumpMessages(0, ev.get());
    };
    for (const auto& act : acts) {
        SCOPED_TRACE(act.name);
        Ref<JXTextField> field = add<JXTextField>(JXRect{10, 10, 150, 24});
        pass();
        void* nf = ctl(field.get());
        ASSERT_NE(nf, nullptr);
        ak_model_user_focus(wn, nf);
        ASSERT_EQ(window->firstResponder(), field.get());
        ASSERT_STREQ(ak_model_text(ak_model_first_responder(wn), "class"), "AKFieldEditor");
        ak_model_user_types(nf, "ab");
        ASSERT_STREQ(field->text(), "ab");
        Ref<Submits> gone = submitsOf(field.get());

        act.apply(field.get());
        pass();
        EXPECT_EQ(window->firstResponder(), nullptr);
        EXPECT_EQ(ak_model_first_responder(wn), ak_model_draw_view(wn));
        EXPECT_NE(ak_model_key_view(wn), nf) << "the field editor goes on editing the field";
        press("\r");
        EXPECT_EQ(gone->n, 0);
        EXPECT_STREQ(field->text(), "ab");

        Ref<JXTextField> next = add<JXTextField>(JXRect{10, 50, 150, 24});
        pass();
        void* nn = ctl(next.get());
        ASSERT_NE(nn, nullptr);
        Ref<Submits> submitted = submitsOf(next.get());
        ak_model_user_focus(wn, nn);
        EXPECT_EQ(window->firstResponder(), next.get());
        EXPECT_EQ(ak_model_key_view(wn), nn);
        ak_model_user_types(nn, "ok");
        press("\r");
        EXPECT_STREQ(next->text(), "ok");
        EXPECT_EQ(submitted->n, 1);
        EXPECT_EQ(gone->n, 0);

        field->removeFromSuperview();
        next->removeFromSuperview();
        pass();
    }
}

// ---- the key contract -----------------------------------------------------------------------------------
// A stroke of the contract as AppKit gives it (the NSEvent documentation):
// modifierFlags, the characters typed and the characters ignoring every
// modifier but Shift. The keys without a character type the function-key
// characters (NSUpArrowFunctionKey 0xF700 ...) with the Function flag, the
// arrows the numeric-pad flag too; Backspace types NSDeleteCharacter (0x7F);
// Control with a letter its control character; Super is Command.
struct AKStroke {
    uint64_t flags;
    std::string chars, unmod;
};

std::string akUtf8(uint32_t u) {
    std::string s;
    if (u < 0x80) s += char(u);
    else if (u < 0x800) s += {char(0xC0 | (u >> 6)), char(0x80 | (u & 63))};
    else s += {char(0xE0 | (u >> 12)), char(0x80 | ((u >> 6) & 63)), char(0x80 | (u & 63))};
    return s;
}

AKStroke akStroke(const jxtest::Stroke& s) {
    using jxtest::K;
    constexpr uint64_t shift = 1 << 17, control = 1 << 18, option = 1 << 19, command = 1 << 20, numericPad = 1 << 21,
                       function = 1 << 23;
    uint64_t flags = 0;
    if (s.mods & jxtest::kShift) flags |= shift;
    if (s.mods & jxtest::kCtrl) flags |= control;
    if (s.mods & jxtest::kAlt) flags |= option;
    if (s.mods & jxtest::kSuper) flags |= command;
    uint32_t fn = 0;
    switch (s.key) {
        case K::text: {
            std::string unmod = s.text, chars = s.text;
            if (unmod.size() == 1 && (flags & shift)) {
                // A letter's capital, or the symbol the US layout's key types with Shift.
                char typed = char(std::toupper(unmod[0]));
                for (const jxtest::ShortcutChord& c : jxtest::kShortcutChords)
                    if (c.key == unmod[0] && c.shifted) typed = c.shifted;
                unmod = chars = std::string(1, typed);
            }
            // Control makes a letter, [, \ and ] their control characters.
            const bool controlled = std::isalpha(static_cast<unsigned char>(unmod[0])) ||
                                    std::strchr("[\\]{|}", unmod[0]) != nullptr;
            if (unmod.size() == 1 && (flags & control) && controlled) chars = std::string(1, char(unmod[0] & 0x1F));
            return {flags, chars, unmod};
        }
        case K::up: fn = 0xF700; flags |= numericPad; break;
        case K::down: fn = 0xF701; flags |= numericPad; break;
        case K::left: fn = 0xF702; flags |= numericPad; break;
        case K::right: fn = 0xF703; flags |= numericPad; break;
        case K::del: fn = 0xF728; break;
        case K::home: fn = 0xF729; break;
        case K::end: fn = 0xF72B; break;
        case K::pageUp: fn = 0xF72C; break;
        case K::pageDown: fn = 0xF72D; break;
        case K::backspace: return {flags, "\x7f", "\x7f"};
        case K::tab: return {flags, "\t", "\t"};
        case K::enter: return {flags, "\r", "\r"};
        case K::escape: return {flags, "\x1b", "\x1b"};
        default: return {flags, "", ""};
    }
    return {flags | function, akUtf8(fn), akUtf8(fn)};
}

// Every row of the contract reaches a focused self-drawn view as every
// build gives it: the keys without a character as their codes with Shift
// and Control named, any character whole. Option with a letter is left
// out: on macOS it types the layout's third character (Option+Q is "œ"),
// as AltGr does on Windows.
TEST_F(AKNative, EveryKeyReachesAFocusedSelfDrawnViewAsTheContractSays) {
    Ref<jxtest::KeyView> view = jxtest::keyViewScene(app.get(), root.get());
    pass();
    ASSERT_TRUE(window->makeFirstResponder(view));
    for (const jxtest::ViewKeyRow& row : jxtest::kViewKeyRows) {
        if (row.stroke.mods & jxtest::kAlt) continue;
        SCOPED_TRACE(row.what);
        view->heard.clear();
        for (const jxtest::Stroke& s : {row.stroke, jxtest::kMarkerStroke}) {
            const AKStroke k = akStroke(s);
            ak_model_post_key(wn, k.flags, k.chars.c_str(), k.unmod.c_str());
        }
        Ref<JXEvent> ev = make<JXEvent>();
        d->pumpMessages(0, ev.get());
        ASSERT_TRUE(jxtest::markerHeard(view->heard)) << "the marker never came; heard " << jxtest::describe(view->heard);
        jxtest::expectHeard(row, view->heard);
    }
    EXPECT_EQ(jxtest::gNewChosen, 0) << "Control+Command+N ran the item of Command+N";
    app->setMenuBar(nullptr);
}

// Past the views the bridge makes native (JX_AK_NODES) the toolkit draws a
// field or a text view itself: each edit of the contract does there what it
// does in a native one. AppKit gives a dead key as an event whose characters
// are empty and the letter after it as the composed character ("characters":
// "an empty string for dead keys"). Option with a letter is left out, as for
// the self-drawn view above.
class AKEditContract : public AKNative, public ::testing::WithParamInterface<bool> {};

TEST_P(AKEditContract, EditsAsTheContractSays) {
    Ref<JXView> chain = make<JXView>();
    root->addSubview(chain, JXRect{0, 0, 4, 4});
    for (int i = 0; i < JX_AK_NODES; ++i) chain->addSubview(make<JXView>(), JXRect{0, 0, 1, 1});
    Ref<JXTextField> field;
    Ref<JXTextView> notes;
    Ref<JXView> taker;
    jxtest::addEditTaker(root.get(), GetParam(), field, notes, taker);
    pass();
    ASSERT_GE(taker->index(), JX_AK_NODES);
    ASSERT_EQ(ctl(taker.get()), nullptr);
    const auto text = [&] { return field ? std::string(field->text()) : std::string(notes->text()->cString()); };
    Ref<JXEvent> ev = make<JXEvent>();
    for (const jxtest::EditRow& row : jxtest::editRows()) {
        SCOPED_TRACE(std::string(row.what) + ": " + jxtest::describe(row));
        if (field) field->setText("");
        else notes->setText(String::withCString(""));
        ASSERT_TRUE(window->makeFirstResponder(taker));
        bool dead = false;
        for (const jxtest::Stroke& s : row.strokes) {
            if (s.key == jxtest::K::click) {
                d->pumpMessages(0, ev.get());
                const std::string t = text();
                const JXRect f = taker->absoluteFrame();
                int x0 = 0, x1 = 0;
                if (field) {
                    x0 = 4 + d->textWidth(t.substr(0, size_t(s.at)).c_str(), 0);
                    x1 = 4 + d->textWidth(t.substr(0, size_t(s.at) + 1).c_str(), 0);
                } else {
                    for (int px = 0; px < f.w && x1 == 0; ++px) {
                        const int32_t i = notes->indexAt(px, 10);
                        if (i > s.at && x0 == 0) x0 = px;
                        if (i > s.at + 1) x1 = px;
                    }
                }
                jx_ak_post_click(win, f.x + (x0 + x1) / 2, f.y + (field ? f.h / 2 : 10));
                d->pumpMessages(0, ev.get());
                continue;
            }
            if (s.mods & jxtest::kAlt) continue;  // Option types the layout's third characters (above)
            if (s.key == jxtest::K::deadAcute) {
                ak_model_post_key(wn, 0, "", "\xC2\xB4");
                dead = true;
                continue;
            }
            AKStroke k = akStroke(s);
            if (dead && k.chars == "e") k.chars = "\xC3\xA9";
            dead = false;
            // Each character of a stroke's text is a key of its own.
            if (s.key == jxtest::K::text && s.mods == 0) {
                for (const char* p = k.chars.c_str(); *p;) {
                    const char* q = p + 1;
                    while ((uint8_t(*q) & 0xC0) == 0x80) ++q;
                    const std::string one(p, q);
                    ak_model_post_key(wn, 0, one.c_str(), one.c_str());
                    p = q;
                }
            } else {
                ak_model_post_key(wn, k.flags, k.chars.c_str(), k.unmod.c_str());
            }
        }
        d->pumpMessages(0, ev.get());
        EXPECT_TRUE(jxtest::holdsWhatTheRowAsks(row, text())) << "the text is \"" << text() << "\", not \"" << row.text << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(Takers, AKEditContract, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "SelfDrawnField" : "SelfDrawnTextView");
                         });

}  // namespace
