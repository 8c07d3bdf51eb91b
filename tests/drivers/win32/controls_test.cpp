// Native controls of the Windows driver under Wine: the class and style each
// node kind gets, what every realize pass keeps in step, and real input posted
// to the real child windows reaching the views exactly once.
//
// Sections: fixture · classes and styles · what a pass keeps in step · clicks,
// values and selections · placement · text helpers · text measuring.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Progress.h"
#include "support/win32/W32Fixture.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/controls/JXPopUpButton.h"
#include "toolkit/controls/JXProgressBar.h"
#include "toolkit/controls/JXSegmentedControl.h"
#include "toolkit/controls/JXSlider.h"
#include "toolkit/controls/JXStepper.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/text/JXTextField.h"

namespace {

// ---- fixture ------------------------------------------------------------------------------------
class Counter : public Object {
public:
    int fired = 0;
    void onAction(JXControl*) { ++fired; }
};

class W32ControlsTest : public W32Fixture {
protected:
    void SetUp() override {
        W32Fixture::SetUp();
        win = openWindow(400, 300, 40, 40);
        tree = make<JXViewTree>();  // its store made by this test's driver
        root = make<JXView>();
        root->attachTo(tree, JXRect{0, 0, 400, 300});
        counter = make<Counter>();
    }
    void TearDown() override {
        // The views and their store go while this test's driver is installed.
        root = nullptr;
        tree = nullptr;
        W32Fixture::TearDown();
    }

    template <class V>
    Ref<V> add(JXRect frame) {
        auto v = make<V>();
        root->addSubview(v.get(), frame);
        v->setAction(JXControl::Action(counter.get(), &Counter::onAction));
        return v;
    }
    void realize() { d->realizeTree(win, tree->objects()); }
    HWND ctrl(JXView* v) { return controlOf(tree->objects(), v->index()); }
    static std::string className(HWND c) {
        char name[64] = {};
        GetClassNameA(c, name, sizeof name);
        return name;
    }
    static LONG_PTR style(HWND c) { return GetWindowLongPtrW(c, GWL_STYLE); }
    static RECT frameIn(HWND c) {
        RECT r{};
        GetWindowRect(c, &r);
        MapWindowPoints(HWND_DESKTOP, GetParent(c), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    // A press and release at (x, y) of the control, as the mouse gives them.
    void click(HWND c, int32_t x, int32_t y) {
        PostMessageW(c, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        PostMessageW(c, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        pump();
    }
    void key(HWND c, UINT vk) {
        PostMessageW(c, WM_KEYDOWN, vk, 1);
        PostMessageW(c, WM_KEYUP, vk, 0xC0000001);
        pump();
    }

    int32_t win = 0;
    Ref<JXViewTree> tree;
    Ref<JXView> root;
    Ref<Counter> counter;
};

// ---- classes and styles ----------------------------------------------------------------------------
TEST_F(W32ControlsTest, EachKindGetsItsControlClassAndStyle) {
    auto button = add<JXButton>(JXRect{10, 10, 80, 24});
    button->setTitle("Go");
    auto check = add<JXCheckbox>(JXRect{10, 40, 80, 20});
    auto radio = add<JXRadioButton>(JXRect{10, 70, 80, 20});
    auto slider = add<JXSlider>(JXRect{10, 100, 120, 24});
    auto popup = add<JXPopUpButton>(JXRect{10, 130, 120, 24});
    popup->addItem("One", 1);
    auto stepper = add<JXStepper>(JXRect{150, 10, 40, 24});
    auto progress = add<JXProgressBar>(JXRect{150, 40, 120, 16});
    auto seg = add<JXSegmentedControl>(JXRect{150, 70, 120, 24});
    seg->addSegment("A", 0);
    auto label = add<JXLabel>(JXRect{150, 100, 80, 20});
    realize();
    const struct {
        const char* what;
        JXView* view;
        const char* cls;
        LONG_PTR bits;  // style bits the control must have
        LONG_PTR low;   // the kind's own low style bits, compared whole
        LONG_PTR lowMask;
    } rows[] = {
        {"button", button.get(), "Button", WS_CHILD | WS_VISIBLE | WS_TABSTOP, BS_PUSHBUTTON, 0xF},
        {"check box", check.get(), "Button", WS_CHILD | WS_VISIBLE | WS_TABSTOP, BS_AUTOCHECKBOX, 0xF},
        // A radio button keeps a tab stop only while chosen (the button's own rule).
        {"radio", radio.get(), "Button", WS_CHILD | WS_VISIBLE, BS_AUTORADIOBUTTON, 0xF},
        {"slider", slider.get(), "msctls_trackbar32", WS_CHILD | WS_VISIBLE | WS_TABSTOP, TBS_AUTOTICKS, 0x1},
        {"pop-up", popup.get(), "ComboBox", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CBS_DROPDOWNLIST, 0x3},
        {"stepper", stepper.get(), "msctls_updown32", WS_CHILD | WS_VISIBLE, UDS_ARROWKEYS, UDS_ARROWKEYS},
        {"progress", progress.get(), "msctls_progress32", WS_CHILD | WS_VISIBLE, 0, 0},
        {"segmented", seg.get(), "ToolbarWindow32", WS_CHILD | WS_VISIBLE | TBSTYLE_LIST | CCS_NORESIZE, CCS_NODIVIDER,
         CCS_NODIVIDER},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        HWND c = ctrl(r.view);
        ASSERT_TRUE(c);
        EXPECT_EQ(GetParent(c), hwnd(win));
        EXPECT_EQ(GetDlgCtrlID(c), r.view->index() + W32_CTRL_ID_BASE);
        EXPECT_STRCASEEQ(className(c).c_str(), r.cls);
        EXPECT_EQ(style(c) & r.bits, r.bits);
        EXPECT_EQ(style(c) & r.lowMask, r.low);
    }
    // Labels are drawn by the driver: no control.
    EXPECT_EQ(ctrl(label.get()), nullptr);
    // Texts cross as UTF-16: a title outside the ANSI code page survives whole.
    button->setTitle("Ω café 𝄞");
    realize();
    wchar_t text[32] = {};
    GetWindowTextW(ctrl(button.get()), text, 32);
    EXPECT_STREQ(text, L"Ω café \U0001D11E");
}

// ---- what a pass keeps in step -----------------------------------------------------------------------
TEST_F(W32ControlsTest, APassDisablesAndHidesButNeverShowsAHiddenNodesControl) {
    auto a = add<JXButton>(JXRect{10, 10, 80, 24});
    auto b = add<JXCheckbox>(JXRect{10, 40, 80, 24});
    b->setHidden(true);
    a->setEnabled(false);
    realize();
    ASSERT_TRUE(ctrl(a.get()) && ctrl(b.get()));
    EXPECT_FALSE(IsWindowEnabled(ctrl(a.get())));
    EXPECT_FALSE(IsWindowVisible(ctrl(b.get())));
    // Passes keep them so.
    realize();
    realize();
    EXPECT_FALSE(IsWindowEnabled(ctrl(a.get())));
    EXPECT_FALSE(IsWindowVisible(ctrl(b.get())));
    // The view's own changes reach the control at once.
    a->setEnabled(true);
    b->setHidden(false);
    EXPECT_TRUE(IsWindowEnabled(ctrl(a.get())));
    EXPECT_TRUE(IsWindowVisible(ctrl(b.get())));
    realize();
    EXPECT_TRUE(IsWindowEnabled(ctrl(a.get())));
    EXPECT_TRUE(IsWindowVisible(ctrl(b.get())));
    // A removed view's control is hidden and stays hidden through passes.
    b->removeFromSuperview();
    realize();
    EXPECT_FALSE(IsWindowVisible(ctrl(b.get())));
}

// Counts the texts set on a window, whatever sets them.
struct TextCount {
    static LRESULT CALLBACK proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_SETTEXT) ++sets;
        return CallWindowProcW(prev, h, m, w, l);
    }
    static inline WNDPROC prev = nullptr;
    static inline int sets = 0;
};

TEST_F(W32ControlsTest, UnchangedTitlesAreNotSentAgainWhateverTheirLength) {
    auto button = add<JXButton>(JXRect{10, 10, 200, 24});
    const std::string longTitle(300, 'x');
    for (const std::string& title : {std::string("Short"), longTitle, std::string("é") + longTitle}) {
        SCOPED_TRACE(title.size());
        button->setTitle(title.c_str());
        realize();
        HWND c = ctrl(button.get());
        ASSERT_TRUE(c);
        TextCount::prev = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(c, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TextCount::proc)));
        TextCount::sets = 0;
        realize();
        realize();
        EXPECT_EQ(TextCount::sets, 0);
        SetWindowLongPtrW(c, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TextCount::prev));
        char back[400] = {};
        EXPECT_EQ(w32GetText(c, back, sizeof back), int32_t(title.size()));
        EXPECT_EQ(back, title);
    }
}

TEST_F(W32ControlsTest, ValuesArePushedOnEveryPass) {
    auto slider = add<JXSlider>(JXRect{10, 10, 160, 30});
    slider->setRange(0, 50);
    slider->setValue(20);
    auto stepper = add<JXStepper>(JXRect{10, 50, 40, 24});
    stepper->setRange(-5, 5);
    stepper->setValue(3);
    auto popup = add<JXPopUpButton>(JXRect{10, 90, 120, 24});
    for (const char* t : {"Red", "Grün", "Blue"}) popup->addItem(t, 0);
    popup->selectItem(1);
    auto progress = add<JXProgressBar>(JXRect{10, 130, 160, 16});
    Ref<Progress> work = Progress::withTotal(1000);
    work->setCompletedUnitCount(500);
    progress->setProgress(work.get());
    auto check = add<JXCheckbox>(JXRect{10, 160, 100, 20});
    check->setChecked(true);
    realize();
    EXPECT_EQ(SendMessageW(ctrl(slider.get()), TBM_GETRANGEMIN, 0, 0), 0);
    EXPECT_EQ(SendMessageW(ctrl(slider.get()), TBM_GETRANGEMAX, 0, 0), 50);
    EXPECT_EQ(SendMessageW(ctrl(slider.get()), TBM_GETPOS, 0, 0), 20);
    int lo = 0, hi = 0;
    SendMessageW(ctrl(stepper.get()), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
    EXPECT_EQ(lo, -5);
    EXPECT_EQ(hi, 5);
    EXPECT_EQ(SendMessageW(ctrl(stepper.get()), UDM_GETPOS32, 0, 0), 3);
    EXPECT_EQ(SendMessageW(ctrl(popup.get()), CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(ctrl(popup.get()), CB_GETCURSEL, 0, 0), 1);
    wchar_t item[16] = {};
    SendMessageW(ctrl(popup.get()), CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, L"Grün");
    EXPECT_EQ(SendMessageW(ctrl(progress.get()), PBM_GETRANGE, TRUE, 0), 0);
    EXPECT_EQ(SendMessageW(ctrl(progress.get()), PBM_GETRANGE, FALSE, 0), 1000);
    EXPECT_EQ(SendMessageW(ctrl(progress.get()), PBM_GETPOS, 0, 0), 500);
    EXPECT_EQ(SendMessageW(ctrl(check.get()), BM_GETCHECK, 0, 0), BST_CHECKED);
    // The views change; the next pass shows it.
    slider->setValue(35);
    stepper->setValue(-2);
    popup->selectItem(2);
    work->setCompletedUnitCount(1000);
    check->setChecked(false);
    realize();
    EXPECT_EQ(SendMessageW(ctrl(slider.get()), TBM_GETPOS, 0, 0), 35);
    EXPECT_EQ(SendMessageW(ctrl(stepper.get()), UDM_GETPOS32, 0, 0), -2);
    EXPECT_EQ(SendMessageW(ctrl(popup.get()), CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessageW(ctrl(progress.get()), PBM_GETPOS, 0, 0), 1000);
    EXPECT_EQ(SendMessageW(ctrl(check.get()), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // Programmatic pushes report nothing back.
    pump();
    EXPECT_EQ(counter->fired, 0);
}

// What the program gives a control after it was made reaches it on the next
// pass: items, ranges, labels, placeholder and secrecy, not only the values.
TEST_F(W32ControlsTest, ChangesAfterTheControlWasMadeReachItOnTheNextPass) {
    auto popup = add<JXPopUpButton>(JXRect{10, 10, 120, 24});
    popup->addItem("One", 1);
    auto slider = add<JXSlider>(JXRect{10, 40, 160, 30});
    slider->setRange(0, 10);
    auto stepper = add<JXStepper>(JXRect{10, 80, 40, 24});
    stepper->setRange(0, 5);
    auto seg = add<JXSegmentedControl>(JXRect{10, 110, 120, 24});
    seg->addSegment("A", 0);
    auto field = add<JXTextField>(JXRect{10, 140, 160, 24});
    realize();
    for (JXView* v : std::initializer_list<JXView*>{popup.get(), slider.get(), stepper.get(), seg.get(), field.get()})
        ASSERT_TRUE(ctrl(v));
    popup->addItem("Two", 2);
    popup->selectItem(1);
    slider->setRange(-20, 80);
    slider->setValue(70);
    stepper->setRange(-3, 30);
    stepper->setValue(25);
    seg->addSegment("B", 1);
    seg->segAt(0)->label = "First";
    seg->selectSegment(1);
    field->setPlaceholder("Search");
    field->setSecure(true);
    realize();
    HWND p = ctrl(popup.get());
    EXPECT_EQ(SendMessageW(p, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(p, CB_GETCURSEL, 0, 0), 1);
    wchar_t text[32] = {};
    SendMessageW(p, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, L"Two");
    EXPECT_EQ(SendMessageW(ctrl(slider.get()), TBM_GETRANGEMIN, 0, 0), -20);
    EXPECT_EQ(SendMessageW(ctrl(slider.get()), TBM_GETRANGEMAX, 0, 0), 80);
    EXPECT_EQ(SendMessageW(ctrl(slider.get()), TBM_GETPOS, 0, 0), 70);
    int lo = 0, hi = 0;
    SendMessageW(ctrl(stepper.get()), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
    EXPECT_EQ(lo, -3);
    EXPECT_EQ(hi, 30);
    EXPECT_EQ(SendMessageW(ctrl(stepper.get()), UDM_GETPOS32, 0, 0), 25);
    HWND tb = ctrl(seg.get());
    ASSERT_EQ(SendMessageW(tb, TB_BUTTONCOUNT, 0, 0), 2);
    for (int32_t j = 0; j < 2; ++j) {
        TBBUTTON b{};
        SendMessageW(tb, TB_GETBUTTON, j, reinterpret_cast<LPARAM>(&b));
        std::memset(text, 0, sizeof text);
        SendMessageW(tb, TB_GETBUTTONTEXTW, b.idCommand, reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, j == 0 ? L"First" : L"B");
        EXPECT_EQ(SendMessageW(tb, TB_ISBUTTONCHECKED, j, 0) != 0, j == 1) << j;
        RECT ir{};
        SendMessageW(tb, TB_GETITEMRECT, j, reinterpret_cast<LPARAM>(&ir));
        EXPECT_EQ(ir.right - ir.left, 60) << j;  // the width shared again
    }
    HWND f = ctrl(field.get());
    std::memset(text, 0, sizeof text);
    SendMessageW(f, EM_GETCUEBANNER, reinterpret_cast<WPARAM>(text), 32);
    EXPECT_STREQ(text, L"Search");
    EXPECT_NE(SendMessageW(f, EM_GETPASSWORDCHAR, 0, 0), 0);
    // The user's choice stays the control's: a pass with nothing new leaves it.
    SendMessageW(p, CB_SETCURSEL, 0, 0);
    popup->applyNativeSelection(0);
    realize();
    EXPECT_EQ(SendMessageW(p, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(SendMessageW(p, CB_GETCOUNT, 0, 0), 2);
    // Items taken away go from the control too.
    popup->removeAllItems();
    realize();
    EXPECT_EQ(SendMessageW(p, CB_GETCOUNT, 0, 0), 0);
    pump();
    EXPECT_EQ(counter->fired, 0);
}

// ---- clicks, values and selections ----------------------------------------------------------------------
TEST_F(W32ControlsTest, CheckBoxAndRadioClicksRoundTrip) {
    auto check = add<JXCheckbox>(JXRect{10, 10, 100, 20});
    auto group = make<JXRadioGroup>();
    auto r1 = add<JXRadioButton>(JXRect{10, 40, 100, 20});
    auto r2 = add<JXRadioButton>(JXRect{10, 70, 100, 20});
    group->add(r1.get());
    group->add(r2.get());
    group->select(r1.get());
    realize();
    click(ctrl(check.get()), 5, 10);
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(counter->fired, 1);
    realize();
    EXPECT_EQ(SendMessageW(ctrl(check.get()), BM_GETCHECK, 0, 0), BST_CHECKED);
    click(ctrl(check.get()), 5, 10);
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(counter->fired, 2);
    realize();
    EXPECT_EQ(SendMessageW(ctrl(check.get()), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // Choosing the second radio button moves the group's choice.
    click(ctrl(r2.get()), 5, 10);
    EXPECT_TRUE(r2->isSelected());
    EXPECT_FALSE(r1->isSelected());
    EXPECT_EQ(counter->fired, 3);
    realize();
    EXPECT_EQ(SendMessageW(ctrl(r1.get()), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(ctrl(r2.get()), BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(W32ControlsTest, ButtonClickFiresOnceAndGivesNoEvent) {
    auto button = add<JXButton>(JXRect{10, 10, 80, 24});
    button->setTitle("Go");
    realize();
    PostMessageW(ctrl(button.get()), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    PostMessageW(ctrl(button.get()), WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    auto ev = make<JXEvent>();
    std::string events;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) {
        d->nextEvent(1000, ev.get());
        // The tests' display is shared with cases that move the real
        // pointer: one crossing this window is a move of its own, not the
        // click's.
        if (ev->kind != JXEventNone && ev->kind != JXEventMouseMoved) events += std::to_string(ev->kind) + " ";
    }
    EXPECT_EQ(events, "") << "event kinds the click gave";
    EXPECT_EQ(counter->fired, 1);
}

TEST_F(W32ControlsTest, NativeValueChangesReachTheViewAndFireOnce) {
    auto slider = add<JXSlider>(JXRect{10, 10, 200, 30});
    slider->setRange(0, 10);
    slider->setValue(4);
    auto stepper = add<JXStepper>(JXRect{10, 50, 40, 40});
    stepper->setRange(0, 9);
    stepper->setValue(5);
    auto popup = add<JXPopUpButton>(JXRect{10, 100, 120, 24});
    for (const char* t : {"a", "b", "c"}) popup->addItem(t, 0);
    realize();
    struct Row {
        const char* what;
        std::function<void()> input;
        std::function<int32_t()> value;
        int32_t want;
    } rows[] = {
        {"slider, right arrow", [&] { key(ctrl(slider.get()), VK_RIGHT); }, [&] { return slider->intValue(); }, 5},
        {"slider, home", [&] { key(ctrl(slider.get()), VK_HOME); }, [&] { return slider->intValue(); }, 0},
        {"stepper, upper arrow", [&] { click(ctrl(stepper.get()), 5, 3); }, [&] { return stepper->intValue(); }, 6},
        {"stepper, lower arrow", [&] { click(ctrl(stepper.get()), 5, 36); }, [&] { return stepper->intValue(); }, 5},
        {"pop-up, down arrow", [&] { key(ctrl(popup.get()), VK_DOWN); }, [&] { return popup->selectedIndex(); }, 1},
        {"pop-up, end", [&] { key(ctrl(popup.get()), VK_END); }, [&] { return popup->selectedIndex(); }, 2},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.what);
        counter->fired = 0;
        r.input();
        EXPECT_EQ(r.value(), r.want);
        EXPECT_EQ(counter->fired, 1);
        realize();
    }
}

TEST_F(W32ControlsTest, SegmentsShareTheWidthAndReportClicks) {
    const struct {
        int32_t w, n;
        bool multi;
        std::vector<int32_t> widths;
    } rows[] = {
        {100, 3, false, {33, 33, 34}},
        {90, 3, true, {30, 30, 30}},
        {101, 2, false, {50, 51}},
    };
    int32_t y = 10;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.w);
        auto seg = add<JXSegmentedControl>(JXRect{10, int16_t(y), int16_t(r.w), 24});
        y += 30;
        seg->setMultiSelect(r.multi);
        for (int32_t j = 0; j < r.n; ++j) seg->addSegment(("S" + std::to_string(j)).c_str(), j);
        realize();
        HWND tb = ctrl(seg.get());
        ASSERT_TRUE(tb);
        ASSERT_EQ(SendMessageW(tb, TB_BUTTONCOUNT, 0, 0), r.n);
        int32_t sum = 0;
        for (int32_t j = 0; j < r.n; ++j) {
            TBBUTTON b{};
            SendMessageW(tb, TB_GETBUTTON, j, reinterpret_cast<LPARAM>(&b));
            EXPECT_EQ(b.idCommand, j);
            EXPECT_EQ(b.fsStyle, BYTE(BTNS_SHOWTEXT | (r.multi ? BTNS_CHECK : BTNS_CHECKGROUP)));
            RECT ir{};
            SendMessageW(tb, TB_GETITEMRECT, j, reinterpret_cast<LPARAM>(&ir));
            EXPECT_EQ(ir.right - ir.left, r.widths[size_t(j)]) << j;
            sum += ir.right - ir.left;
        }
        EXPECT_EQ(sum, r.w);
        // A click on the last segment selects it, fires once, and the pass
        // shows the selection.
        counter->fired = 0;
        RECT last{};
        SendMessageW(tb, TB_GETITEMRECT, r.n - 1, reinterpret_cast<LPARAM>(&last));
        click(tb, (last.left + last.right) / 2, (last.top + last.bottom) / 2);
        EXPECT_TRUE(seg->isSelected(r.n - 1));
        EXPECT_EQ(counter->fired, 1);
        realize();
        EXPECT_TRUE(SendMessageW(tb, TB_ISBUTTONCHECKED, r.n - 1, 0));
    }
}

// A shield covers the controls made in the same pass; of two, the later node's.
TEST_F(W32ControlsTest, TheShieldCoversTheControls) {
    auto first = make<JXShieldView>();
    root->addSubview(first.get(), JXRect{0, 0, 100, 100});
    auto button = add<JXButton>(JXRect{10, 10, 80, 24});
    auto shield = make<JXShieldView>();
    root->addSubview(shield.get(), JXRect{0, 0, 400, 300});
    auto late = add<JXCheckbox>(JXRect{10, 40, 80, 24});
    tree->setPeerOf(shield->index(), shield.get());  // the view its presses are forwarded for
    realize();
    HWND s = ctrl(shield.get());
    ASSERT_TRUE(s);
    EXPECT_STRCASEEQ(className(s).c_str(), "JXShield32");
    EXPECT_EQ(gW32Shield[win], s);
    EXPECT_EQ(GetWindow(hwnd(win), GW_CHILD), s);  // first in the stacking order: on top
    EXPECT_EQ(reinterpret_cast<Object*>(GetWindowLongPtrW(s, GWLP_USERDATA)), shield.get());
    // A hidden shield is hidden by the pass, and shown again with its view.
    shield->setHidden(true);
    realize();
    EXPECT_FALSE(IsWindowVisible(s));
    shield->setHidden(false);
    EXPECT_TRUE(IsWindowVisible(s));
    // The window's entries go with it.
    d->windowDestroy(win);
    EXPECT_EQ(gW32Shield[win], nullptr);
    EXPECT_EQ(gW32TreeOf[win], nullptr);
}

// The shield draws nothing of its own: the window's content beneath it shows,
// and shows what the content paints next, while presses still land on it.
TEST_F(W32ControlsTest, TheContentBeneathTheShieldIsPainted) {
    COLORREF fill = RGB(250, 240, 200);
    w32TestPaint() = [&] {
        Ref<JXGraphics> g = d->beginViewDraw(0, 0, 400, 300);
        g->fillRectRGB(JXRect{0, 0, 400, 300}, GetRValue(fill), GetGValue(fill), GetBValue(fill));
    };
    auto shield = make<JXShieldView>();
    root->addSubview(shield.get(), JXRect{100, 50, 200, 150});
    tree->setPeerOf(shield->index(), shield.get());
    realize();
    HWND s = ctrl(shield.get());
    ASSERT_TRUE(s);
    // The window's own pixels, through the shield and beside it.
    const auto pixelAt = [&](HWND w, int32_t x, int32_t y) {
        HDC dc = GetDC(w);
        const COLORREF v = GetPixel(dc, x, y);
        ReleaseDC(w, dc);
        return v;
    };
    for (const COLORREF c : {RGB(250, 240, 200), RGB(20, 60, 200), RGB(200, 30, 30)}) {
        SCOPED_TRACE(int(c));
        fill = c;
        d->windowInvalidate(win);
        drain();
        EXPECT_EQ(pixelAt(hwnd(win), 20, 20), fill) << "beside the shield";
        EXPECT_EQ(pixelAt(s, 100, 75), fill) << "beneath the shield";
        EXPECT_EQ(pixelAt(s, 1, 1), fill) << "beneath the shield";
    }
    // Part of the window only, across the shield's edge.
    fill = RGB(0, 128, 0);
    d->windowInvalidateRect(win, 50, 40, 100, 60);
    drain();
    EXPECT_EQ(pixelAt(s, 10, 10), fill);
    EXPECT_EQ(pixelAt(s, 150, 120), RGB(200, 30, 30)) << "outside the repainted part";
    // The point under the shield is still the shield's: presses reach it.
    EXPECT_EQ(ChildWindowFromPointEx(hwnd(win), POINT{200, 125}, CWP_SKIPINVISIBLE), s);
}

// ---- backgrounds -------------------------------------------------------------------------------------------
// What the X display shows at screen point (x, y), read through the screen's
// device context (Wine reads it from the display).
COLORREF screenPixel(int32_t x, int32_t y) {
    HDC screen = GetDC(nullptr);
    const COLORREF v = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return v;
}

// Check boxes, radio buttons and sliders show the views beneath them around
// their marks, not a grey box: read from the screen, next to each mark.
TEST_F(W32ControlsTest, TogglesAndSlidersShowTheViewBeneathThem) {
    const COLORREF cream = RGB(250, 240, 200);
    w32TestPaint() = [&] {
        Ref<JXGraphics> g = d->beginViewDraw(0, 0, 400, 300);
        g->fillRectRGB(JXRect{0, 0, 400, 300}, 250, 240, 200);
    };
    auto check = add<JXCheckbox>(JXRect{10, 10, 160, 24});
    auto radio = add<JXRadioButton>(JXRect{10, 50, 160, 24});
    auto slider = add<JXSlider>(JXRect{10, 90, 200, 36});
    realize();
    const struct {
        const char* what;
        JXView* view;
        int32_t x, y;  // a point of the control's own background
    } rows[] = {
        {"check box", check.get(), 150, 12},
        {"radio button", radio.get(), 150, 12},
        {"slider", slider.get(), 1, 1},
    };
    RedrawWindow(hwnd(win), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        HWND c = ctrl(r.view);
        ASSERT_TRUE(c);
        POINT p{r.x, r.y};
        ClientToScreen(c, &p);
        // The display is written as the window's pixels are flushed: the
        // loop ends when it shows the colour, or after a bounded number of turns.
        COLORREF seen = 0;
        for (int turn = 0; turn < 200 && (seen = screenPixel(p.x, p.y)) != cream; ++turn)
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT), pump();
        EXPECT_EQ(seen, cream);
        // The window's own pixels agree.
        HDC dc = GetDC(c);
        EXPECT_EQ(GetPixel(dc, r.x, r.y), cream);
        ReleaseDC(c, dc);
    }
}

// Every control of a repaint reads the colour beneath it from one drawing of
// the window's content, however many there are (each drew the whole window
// again, twice); the next paint of new content shows through at once.
TEST_F(W32ControlsTest, ControlsOfARepaintShareOneDrawingOfTheWindow) {
    int32_t draws = 0;
    COLORREF fill = RGB(250, 240, 200);
    w32TestPaint() = [&] {
        ++draws;
        Ref<JXGraphics> g = d->beginViewDraw(0, 0, 400, 300);
        g->fillRectRGB(JXRect{0, 0, 400, 300}, GetRValue(fill), GetGValue(fill), GetBValue(fill));
    };
    std::vector<Ref<JXCheckbox>> boxes;
    auto repaint = [&] {
        draws = 0;
        RedrawWindow(hwnd(win), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        return draws;
    };
    for (const int32_t n : {0, 10, 40}) {
        SCOPED_TRACE(std::to_string(n) + " check boxes");
        while (int32_t(boxes.size()) < n) {
            const int32_t k = int32_t(boxes.size());
            boxes.push_back(add<JXCheckbox>(JXRect{int16_t(10 + (k % 4) * 95), int16_t(10 + (k / 4) * 28), 90, 24}));
        }
        realize();
        drain();
        ASSERT_TRUE(n == 0 || ctrl(boxes.back().get()));
        EXPECT_GE(repaint(), 1);
        EXPECT_LE(repaint(), 2) << "the window's own paint and one drawing for its controls";
    }
    HWND c = ctrl(boxes.front().get());
    const auto beneath = [&] {
        HDC dc = GetDC(c);
        const COLORREF v = GetPixel(dc, 85, 12);  // right of the label, inside the box
        ReleaseDC(c, dc);
        return v;
    };
    EXPECT_EQ(beneath(), fill);
    fill = RGB(20, 60, 200);
    d->windowInvalidate(win);
    RedrawWindow(hwnd(win), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_EQ(beneath(), fill);
}

// Paints a control receives, counted by a subclass of its window.
LRESULT CALLBACK countPaints(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR count) {
    if (msg == WM_PAINT) ++*reinterpret_cast<int*>(count);
    return DefSubclassProc(h, msg, wp, lp);
}

// A repaint of the window's content leaves its native controls alone (each
// was erased and drawn again), but for those that show the content behind
// them, which show the new content.
TEST_F(W32ControlsTest, RepaintingTheContentRedrawsOnlySeeThroughControls) {
    COLORREF fill = RGB(250, 240, 200);
    w32TestPaint() = [&] {
        Ref<JXGraphics> g = d->beginViewDraw(0, 0, 400, 300);
        g->fillRectRGB(JXRect{0, 0, 400, 300}, GetRValue(fill), GetGValue(fill), GetBValue(fill));
    };
    auto field = add<JXTextField>(JXRect{10, 10, 160, 24});
    auto push = add<JXButton>(JXRect{10, 50, 100, 24});
    auto box = add<JXCheckbox>(JXRect{200, 10, 160, 24});
    push->setTitle("Go");
    realize();
    drain();
    int paints[3] = {};
    HWND controls[3] = {ctrl(field.get()), ctrl(push.get()), ctrl(box.get())};
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(SetWindowSubclass(controls[k], countPaints, 1, reinterpret_cast<DWORD_PTR>(&paints[k])));
    const struct {
        const char* what;
        std::function<void()> repaint;
        int boxPaints;
    } rows[] = {
        {"whole window", [&] { d->windowInvalidate(win); }, 1},
        {"area under the box", [&] { d->windowInvalidateRect(win, 190, 0, 200, 60); }, 1},
        {"area away from the box", [&] { d->windowInvalidateRect(win, 0, 150, 400, 100); }, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        drain();
        paints[0] = paints[1] = paints[2] = 0;
        r.repaint();
        drain();
        EXPECT_EQ(paints[0], 0) << "field drawn again";
        EXPECT_EQ(paints[1], 0) << "button drawn again";
        EXPECT_EQ(paints[2], r.boxPaints);
    }
    fill = RGB(20, 60, 200);
    d->windowInvalidate(win);
    drain();
    HDC dc = GetDC(controls[2]);
    EXPECT_EQ(GetPixel(dc, 150, 12), fill) << "the box shows the new content";
    ReleaseDC(controls[2], dc);
    for (HWND c : controls) RemoveWindowSubclass(c, countPaints, 1);
}

// ---- placement --------------------------------------------------------------------------------------------
TEST_F(W32ControlsTest, ControlsArePlacedPerKind) {
    auto stepper = add<JXStepper>(JXRect{100, 10, 40, 30});
    auto narrow = add<JXStepper>(JXRect{200, 10, 8, 30});
    auto popup = add<JXPopUpButton>(JXRect{10, 60, 120, 24});
    popup->addItem("x", 0);
    realize();
    const int32_t sb = GetSystemMetrics(SM_CXVSCROLL);
    RECT r = frameIn(ctrl(stepper.get()));
    EXPECT_EQ(r.left, 100 + (40 - sb) / 2);
    EXPECT_EQ(r.right - r.left, sb);
    EXPECT_EQ(r.bottom - r.top, 30);
    r = frameIn(ctrl(narrow.get()));
    EXPECT_EQ(r.left, 200);
    EXPECT_EQ(r.right - r.left, 8);
    r = frameIn(ctrl(popup.get()));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 60);
    EXPECT_EQ(r.bottom - r.top, 24);  // the closed box keeps the node's height
    // Moving the view moves its control at once.
    stepper->setFrame(JXRect{120, 20, 40, 30});
    r = frameIn(ctrl(stepper.get()));
    EXPECT_EQ(r.left, 120 + (40 - sb) / 2);
    EXPECT_EQ(r.top, 20);
}

// ---- text helpers -----------------------------------------------------------------------------------------
TEST_F(W32ControlsTest, GetTextNeverSplitsACharacter) {
    HWND c = CreateWindowExW(0, L"STATIC", L"a\u00F1b", WS_CHILD, 0, 0, 10, 10, hwnd(win), nullptr, gW32Inst, nullptr);
    ASSERT_TRUE(c);
    const struct {
        const wchar_t* text;
        int32_t cap;
        const char* want;
    } rows[] = {
        {L"a\u00F1b", 4, "a\xC3\xB1"},           // ñ is 2 bytes: a and ñ fit in 3
        {L"a\u00F1b", 3, "a"},
        {L"a\u00F1b", 2, "a"},                   // half of ñ is never written
        {L"a\u00F1b", 1, ""},
        {L"x\U0001D11E", 5, "x"},                // the pair needs 4 bytes
        {L"x\U0001D11E", 6, "x\xF0\x9D\x84\x9E"},
        {L"", 8, ""},
    };
    for (const auto& r : rows) {
        SetWindowTextW(c, r.text);
        char out[16];
        std::memset(out, 0x55, sizeof out);
        const int32_t n = w32GetText(c, out, r.cap);
        EXPECT_EQ(n, int32_t(std::strlen(r.want))) << r.cap;
        EXPECT_STREQ(out, r.want) << r.cap;
        EXPECT_EQ(uint8_t(out[r.cap]), 0x55) << "wrote past cap " << r.cap;
    }
    char none[1] = {'z'};
    EXPECT_EQ(w32GetText(c, none, 0), 0);
    EXPECT_EQ(none[0], 'z');
    DestroyWindow(c);
}

// ---- text measuring ------------------------------------------------------------------------------------------
TEST_F(W32ControlsTest, TextIsMeasuredInTheFontsItIsDrawnIn) {
    // The UI font measured directly, as controls draw in it.
    auto direct = [](HFONT f, const wchar_t* s) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, f);
        SIZE sz{};
        GetTextExtentPoint32W(dc, s, int(wcslen(s)), &sz);
        SelectObject(dc, old);
        DeleteDC(dc);
        return int32_t(sz.cx);
    };
    EXPECT_EQ(d->textWidth("", 0), 0);
    EXPECT_EQ(d->textWidth(nullptr, 12), 0);
    EXPECT_EQ(d->textWidth("Hello", 0), direct(gW32Font, L"Hello"));
    EXPECT_GT(d->textWidth("Hello", 0), 0);
    EXPECT_EQ(d->textWidth("caf\xC3\xA9", 0), direct(gW32Font, L"caf\u00E9"));
    EXPECT_LT(d->textWidth("iiii", 14), d->textWidth("WWWW", 14));
    EXPECT_LT(d->textWidth("Hello", 12), d->textWidth("Hello", 24));
    // Runs measured apart add up to the whole (within rounding of kerning).
    const int32_t whole = d->textWidthWeight("Hello world", "", 14, 400, false);
    const int32_t parts = d->textWidthWeight("Hello ", "", 14, 400, false) + d->textWidthWeight("world", "", 14, 400, false);
    EXPECT_NEAR(whole, parts, 2);
    EXPECT_GT(whole, 0);
    EXPECT_EQ(d->textWidthStyled("Bold", "", 14, true, false), d->textWidthWeight("Bold", "", 14, 600, false));
    EXPECT_EQ(d->textWidthStyled("Plain", "", 0, false, false), d->textWidthWeight("Plain", "", 12, 400, false));
    const int32_t a12 = d->textAscent("", 12, 400, false), a24 = d->textAscent("", 24, 400, false);
    EXPECT_GT(a12, 0);
    EXPECT_LE(a12, 12);
    EXPECT_GT(a24, a12);
    // A face nobody has: the system's substitute still measures.
    EXPECT_GT(d->textAscent("No Such Face Anywhere", 16, 400, false), 0);
    EXPECT_GT(d->textWidthWeight("abc", "No Such Face Anywhere", 16, 400, false), 0);
}

}  // namespace

