// A view the program keeps after its window closed, on the Windows driver
// under Wine: a window opened later takes the closed one's handle and has
// the same kinds of native views at the same nodes, and nothing the program
// does to the kept views reaches those controls or their views.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "foundation/String.h"
#include "support/KeptViews.h"
#include "support/win32/W32AppFixture.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/controls/JXSlider.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextView.h"

namespace {

// One of each kind of native peer, in one order, so that two windows built
// alike give each kind the same node.
struct Peers {
    Ref<JXView> root = make<JXView>();
    Ref<JXTextView> text = make<JXTextView>();
    Ref<JXTextField> field = make<JXTextField>();
    Ref<JXCheckbox> box = make<JXCheckbox>();
    Ref<JXSlider> slider = make<JXSlider>();
    Ref<JXWindow> window = make<JXWindow>();
    std::vector<JXView*> all() const { return {text.get(), field.get(), box.get(), slider.get()}; }
    void open(const char* title) {
        box->setTitle("Pinned");
        slider->setRange(0, 100);
        root->addSubview(text.get(), JXRect{10, 10, 200, 60});
        root->addSubview(field.get(), JXRect{10, 80, 200, 24});
        root->addSubview(box.get(), JXRect{220, 10, 120, 24});
        root->addSubview(slider.get(), JXRect{220, 50, 120, 30});
        window->open(title, JXRect{40, 40, 360, 200}, root);
    }
};

class W32ViewLife : public W32AppFixture {
protected:
    static HWND ctrlOf(JXWindow* w, JXView* v) { return controlOf(w->tree()->objects(), v->index()); }
    std::string nativeText(int32_t win, int32_t node) {
        int32_t nb = 0, nr = 0;
        d->textViewSize(win, node, &nb, &nr);
        std::string text(size_t(nb) + 1, '\0');
        d->textViewRead(win, node, text.data(), nb + 1, nullptr, 0);
        return text.c_str();
    }
    static std::string windowText(HWND h) {
        wchar_t w[64] = {};
        GetWindowTextW(h, w, 64);
        std::string s;
        for (const wchar_t* p = w; *p; ++p) s += char(*p);
        return s;
    }
};

// Window A is closed and the program keeps its views; window B takes A's
// handle with the same kinds at the same nodes. The kept views' setters
// change neither B's controls (text, check, position, enabling, visibility,
// place) nor B's views; the kept text view holds what it was given.
TEST_F(W32ViewLife, AViewKeptPastItsWindowsCloseReachesNothingOfTheNextWindow) {
    Peers a;
    a.open("A");
    a.text->setText(String::withCString("document A"));
    a.window->displayAll();
    ASSERT_TRUE(a.text->isNative());
    const int32_t handle = a.window->handle();
    a.window->close();
    drain();

    Peers b;
    b.open("B");
    ASSERT_EQ(b.window->handle(), handle) << "B must take A's handle for the case to mean anything";
    for (size_t k = 0; k < b.all().size(); ++k) ASSERT_EQ(b.all()[k]->index(), a.all()[k]->index());
    b.text->setText(String::withCString("document B"));
    b.field->setText("field B");
    b.slider->setValue(10);
    b.window->displayAll();
    pump();
    std::vector<RECT> places;
    for (JXView* v : b.all()) {
        HWND c = ctrlOf(b.window, v);
        ASSERT_TRUE(c) << v->index();
        RECT r{};
        GetWindowRect(c, &r);
        places.push_back(r);
    }

    jxtest::driveKeptViews(a.text, a.field, a.box, a.slider, JXRect{300, 150, 20, 20});
    b.window->displayAll();
    pump();

    EXPECT_EQ(nativeText(handle, b.text->index()), "document B");
    EXPECT_EQ(windowText(ctrlOf(b.window, b.field)), "field B");
    EXPECT_EQ(SendMessageW(ctrlOf(b.window, b.box), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(ctrlOf(b.window, b.slider), TBM_GETPOS, 0, 0), 10);
    for (size_t k = 0; k < b.all().size(); ++k) {
        JXView* v = b.all()[k];
        SCOPED_TRACE("node " + std::to_string(v->index()));
        HWND c = ctrlOf(b.window, v);
        EXPECT_TRUE(IsWindowEnabled(c));
        EXPECT_TRUE(IsWindowVisible(c));
        RECT r{};
        GetWindowRect(c, &r);
        EXPECT_TRUE(EqualRect(&r, &places[k]));
    }
    b.text->pull();
    EXPECT_EQ(std::string(b.text->text()->cString()), "document B");
    EXPECT_EQ(std::string(b.field->text()), "field B");
    EXPECT_FALSE(b.box->isChecked());
    EXPECT_EQ(b.slider->intValue(), 10);
    EXPECT_FALSE(a.text->isNative());
    EXPECT_NE(std::string(a.text->text()->cString()).find("STALE"), std::string::npos);
    b.window->close();
    drain();
}

}  // namespace
