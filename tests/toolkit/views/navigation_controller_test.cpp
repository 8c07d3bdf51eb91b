// The navigation controller: the stack and what the delegate hears, the bar
// and its back-press boundary, forms pushed before attaching, the bar height
// by form factor, and the native host contract (a test driver that hosts
// native navigation).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/ControlHarness.h"
#include "toolkit/views/JXNavigationController.h"

using jxtest::ControlHarness;
using Op = JXTestGraphics::Op;

namespace {

// Records what it hears as "show:<tag>@depth" / "hide:<tag>@depth".
struct Listener : Object, JXNavigationDelegate {
    std::vector<std::string> heard;
    std::vector<std::pair<JXView*, std::string>> names;
    std::string nameOf(JXView* v) const {
        for (const auto& [view, name] : names)
            if (view == v) return name;
        return v ? "?" : "null";
    }
    void formWillShow(JXNavigationController*, JXView* c, int32_t d) override {
        heard.push_back("show:" + nameOf(c) + "@" + std::to_string(d));
    }
    void formDidHide(JXNavigationController*, JXView* c, int32_t d) override {
        heard.push_back("hide:" + nameOf(c) + "@" + std::to_string(d));
    }
};

// A driver whose form factor and native navigation can be chosen.
struct NavDriver : JXTestDriver {
    int32_t formFactor = JX_FORM_DESKTOP;
    bool native = false;
    bool attachFails = false;
    int hostToken = 0;
    explicit NavDriver(JXTestMode m) : JXTestDriver(m) {}
    int32_t formFactorClass() override { return formFactor; }
    bool hasNativeNavigation() override { return native; }
    void* navAttach(int32_t win, int32_t navId, int32_t x, int32_t y, int32_t w, int32_t h) override {
        JXTestDriver::navAttach(win, navId, x, y, w, h);
        return attachFails ? nullptr : &hostToken;
    }
};

class NavigationControllerTest : public ::testing::Test {
protected:
    void open(int32_t formFactor = JX_FORM_DESKTOP, bool native = false) {
        nav = make<NavDriver>(JXTestMode::Gtk);
        nav->formFactor = formFactor;
        nav->native = native;
        h.driver = nav;
        gDriver = nav.get();
        h.window = make<JXWindow>();
        h.root = make<JXView>();
        h.window->open("Navigation", JXRect{0, 0, 400, 300}, h.root);
        h.show();
    }
    void TearDown() override { h.close(); }
    Ref<JXView> content(const char* name) {
        Ref<JXView> v = make<JXView>();
        listener->names.push_back({v.get(), name});
        return v;
    }
    std::vector<std::pair<int32_t, int64_t>> navCalls() const {  // (op, animated) of navPush / navPop
        std::vector<std::pair<int32_t, int64_t>> out;
        for (const auto& c : nav->log)
            if (c.op == JXOpNavPush || c.op == JXOpNavPop) out.push_back({c.op, c.args.empty() ? -1 : c.args[0]});
        return out;
    }
    ControlHarness h;
    Ref<NavDriver> nav;
    Ref<Listener> listener = make<Listener>();
};

TEST_F(NavigationControllerTest, DelegateHearsHideBeforeShowOnPushAndPop) {
    open();
    Ref<JXNavigationController> n = h.add(make<JXNavigationController>(), {0, 0, 400, 300});
    n->setDelegate(listener);
    Ref<JXView> home = content("Home"), detail = content("Detail"), more = content("More");
    n->push("Home", home);
    n->push("Detail", detail);
    n->pop();
    n->pop();  // at the root: nothing, nobody told
    n->push("Detail", detail);
    n->push("More", more);
    n->push("Empty", nullptr);
    n->popToRoot();
    EXPECT_EQ(listener->heard,
              (std::vector<std::string>{"show:Home@1", "hide:Home@1", "show:Detail@2", "hide:Detail@2", "show:Home@1",
                                        "hide:Home@1", "show:Detail@2", "hide:Detail@2", "show:More@3",
                                        "hide:More@3", "show:null@4", "hide:null@4", "show:More@3", "hide:More@3",
                                        "show:Detail@2", "hide:Detail@2", "show:Home@1"}));
    EXPECT_EQ(n->depth(), 1);
    EXPECT_FALSE(home->isHidden());
    EXPECT_TRUE(detail->isHidden());
    EXPECT_TRUE(more->isHidden());
    EXPECT_EQ(detail->superview(), n.get());  // popped forms stay hidden subviews
    EXPECT_EQ(navCalls().size(), 0u);        // no native host
}

TEST_F(NavigationControllerTest, BarShowsBackTitleAndCentredTitle) {
    open();
    Ref<JXNavigationController> n = h.add(make<JXNavigationController>(), {0, 0, 400, 300});
    Ref<JXView> home = make<JXView>(), detail = make<JXView>();
    n->push("Home", home);
    n->push("Detail", detail);
    h.show();
    EXPECT_EQ(n->barHeight(), 28);
    EXPECT_TRUE(home->isHidden());
    EXPECT_FALSE(detail->isHidden());
    EXPECT_EQ(detail->frame(), (JXRect{0, 28, 400, 272}));
    auto fills = h.drawnBy(n, Op::FillRect);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].r, (JXRect{0, 0, 400, 28}));
    EXPECT_EQ(fills[0].pen, 8);
    EXPECT_EQ(fills[1].r, (JXRect{0, 27, 400, 1}));
    EXPECT_EQ(fills[1].pen, 9);
    auto tri = h.drawnBy(n, Op::FillTriangle);
    ASSERT_EQ(tri.size(), 1u);
    EXPECT_EQ(tri[0].values, (std::vector<int32_t>{10, 14, 17, 8, 17, 20}));
    auto texts = h.drawnBy(n, Op::DrawText);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Home");
    EXPECT_EQ(texts[0].r, (JXRect{22, 8, 0, 0}));
    EXPECT_EQ(texts[1].text, "Detail");
    EXPECT_EQ(texts[1].r, (JXRect{179, 8, 0, 0}));  // (400 - 42) / 2
}

TEST_F(NavigationControllerTest, TitleNeverLeftOfNinetyAndPlacedByBytes) {
    struct Case {
        int16_t w;
        const char* title;
        int16_t x;
    } cases[] = {{400, "Detail", 179}, {200, "Detail", 90}, {400, "\xC3\xA9t\xC3\xA9", 182},  // 5 bytes
                 {400, "A title far too long to be centred in the bar at all", 90}};
    for (const Case& c : cases) {
        open();
        Ref<JXNavigationController> n = h.add(make<JXNavigationController>(), {0, 0, c.w, 100});
        n->push(c.title, nullptr);
        h.show();
        auto texts = h.drawnBy(n, Op::DrawText);
        ASSERT_EQ(texts.size(), 1u);  // no back title at the root
        EXPECT_EQ(texts[0].r.x, c.x) << c.title;
        h.close();
    }
}

// Presses relative to a controller placed at (50, 40): only the bar's left
// 90 pixels pop, and only with a form to go back to.
TEST_F(NavigationControllerTest, BackPressBoundary) {
    struct Case {
        int16_t x, y;
        int32_t depth, after;
    } cases[] = {
        {89, 10, 2, 1}, {0, 0, 2, 1}, {89, 27, 3, 2},  // inside the bar's back area
        {90, 10, 2, 2},                                // one pixel to the right
        {10, 28, 2, 2},                                // just below the bar
        {10, 10, 1, 1},                                // nothing to go back to
    };
    for (const Case& c : cases) {
        open();
        Ref<JXNavigationController> n = h.add(make<JXNavigationController>(), {50, 40, 300, 200});
        for (int32_t i = 0; i < c.depth; ++i) n->push("Form", nullptr);
        h.pressIn(n, c.x, c.y);
        EXPECT_EQ(n->depth(), c.after) << c.x << "," << c.y << " depth " << c.depth;
        h.close();
    }
    // The same window point, seen from a controller at the window's origin,
    // is outside its back area.
    open();
    Ref<JXNavigationController> n = h.add(make<JXNavigationController>(), {0, 0, 300, 200});
    n->push("A", nullptr);
    n->push("B", nullptr);
    h.press(50 + 95, 40 + 10);
    EXPECT_EQ(n->depth(), 2);
}

// Forms pushed before the controller is attached show once it is.
TEST_F(NavigationControllerTest, PushBeforeAttachShowsTopContentAtAttach) {
    open();
    Ref<JXNavigationController> n = make<JXNavigationController>();
    Ref<JXView> home = make<JXView>(), detail = make<JXView>();
    n->push("Home", home);
    n->push("Detail", detail);
    EXPECT_FALSE(detail->isAttached());
    h.add(n, JXRect{0, 0, 400, 300});
    ASSERT_TRUE(detail->isAttached());
    EXPECT_FALSE(detail->isHidden());
    EXPECT_TRUE(home->isHidden());
    EXPECT_EQ(detail->frame(), (JXRect{0, 28, 400, 272}));
    n->pop();
    EXPECT_FALSE(home->isHidden());
    EXPECT_TRUE(detail->isHidden());
}

TEST_F(NavigationControllerTest, SameContentTwiceIsAttachedOnceAndShownWhenCurrent) {
    open();
    Ref<JXNavigationController> n = h.add(make<JXNavigationController>(), {0, 0, 400, 300});
    Ref<JXView> shared = make<JXView>(), other = make<JXView>();
    n->push("One", shared);
    n->push("Two", other);
    n->push("Three", shared);
    EXPECT_EQ(n->subviews()->count(), 2u);
    EXPECT_FALSE(shared->isHidden());
    n->pop();
    EXPECT_TRUE(shared->isHidden());
    n->pop();
    EXPECT_FALSE(shared->isHidden());
}

TEST_F(NavigationControllerTest, TabletAndPhoneBarsAreTaller) {
    for (int32_t ff : {int32_t(JX_FORM_DESKTOP), int32_t(JX_FORM_TABLET), int32_t(JX_FORM_PHONE), 7}) {
        open(ff);
        Ref<JXNavigationController> n = h.add(make<JXNavigationController>(), {0, 0, 400, 300});
        n->push("Home", nullptr);
        h.show();
        const int16_t bar = (ff == JX_FORM_TABLET || ff == JX_FORM_PHONE) ? 44 : 28;
        EXPECT_EQ(n->barHeight(), bar);
        EXPECT_EQ(n->contentFrame(), (JXRect{0, bar, 400, int16_t(300 - bar)}));
        auto texts = h.drawnBy(n, Op::DrawText);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].r.y, bar == 44 ? 16 : 8);
        h.close();
    }
}

TEST(NavigationControllerModel, WithoutDriverOrStack) {
    Ref<JXViewDriver> saved = gDriver;
    gDriver = nullptr;
    Ref<JXNavigationController> n = make<JXNavigationController>();
    EXPECT_EQ(n->barHeight(), 28);
    EXPECT_FALSE(n->ensureNative());
    EXPECT_STREQ(n->topTitle(), "");
    EXPECT_STREQ(n->backTitle(), "");
    EXPECT_FALSE(n->topContent());
    EXPECT_FALSE(n->popModel());
    EXPECT_FALSE(n->itemAt(0));
    EXPECT_STREQ(n->titleAt(-1), "");
    n->push("Root", nullptr);
    n->push("Next", nullptr);
    EXPECT_STREQ(n->backTitle(), "Root");
    EXPECT_TRUE(n->canGoBack());
    EXPECT_TRUE(n->isFormVisible(1));
    jxNavNativePopped(-1);
    jxNavNativePopped(1 << 20);
    EXPECT_EQ(n->depth(), 2);
    gDriver = saved;
    Ref<Object> o = Ref<Object>::adopt(_wqc_class_new(String::withCString("JXNavigationController")));
    EXPECT_TRUE(jxCast<JXNavigationController>(o.get()));
}

// With a native host the controller mirrors its stack, draws no bar, takes
// no presses, and follows the host's own pops.
TEST_F(NavigationControllerTest, NativeHostMirrorsTheStack) {
    open(JX_FORM_DESKTOP, true);
    Ref<JXNavigationController> n = make<JXNavigationController>();
    n->setDelegate(listener);
    n->push("Root", nullptr);  // unattached: no host yet
    EXPECT_FALSE(n->isNative());
    h.add(n, JXRect{20, 30, 300, 200});
    n->push("A", nullptr);  // attaches the host, which gets every title
    ASSERT_TRUE(n->isNative());
    EXPECT_EQ(nav->callCount(JXOpNavAttach), 1);
    const auto& attach = *std::find_if(nav->log.begin(), nav->log.end(), [](auto& c) { return c.op == JXOpNavAttach; });
    EXPECT_EQ(attach.args, (std::vector<int64_t>{h.window->handle(), n->navId(), 20, 30, 300, 200}));
    n->push("B", nullptr);
    n->push("C", nullptr);
    h.show();
    EXPECT_TRUE(h.drawnBy(n).empty());
    h.pressIn(n, 10, 10);
    EXPECT_EQ(n->depth(), 4);
    listener->heard.clear();
    jxNavNativePopped(n->navId());  // the user popped in the host: no pop goes back
    EXPECT_EQ(n->depth(), 3);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"hide:null@4", "show:null@3"}));
    n->push("D", nullptr);
    n->popToRoot();
    EXPECT_EQ(n->depth(), 1);
    EXPECT_EQ(navCalls(), (std::vector<std::pair<int32_t, int64_t>>{
                              {JXOpNavPush, 0}, {JXOpNavPush, 0},  // Root, A at attach
                              {JXOpNavPush, 1}, {JXOpNavPush, 1},  // B, C
                              {JXOpNavPush, 1},                    // D
                              {JXOpNavPop, 0}, {JXOpNavPop, 0}, {JXOpNavPop, 1}}));
    EXPECT_EQ(n->navId(), int32_t(gNavRegistry->count()) - 1);
}

TEST_F(NavigationControllerTest, FailedAttachKeepsTheOwnBarAndRetries) {
    open(JX_FORM_DESKTOP, true);
    nav->attachFails = true;
    Ref<JXNavigationController> n = h.add(make<JXNavigationController>(), {0, 0, 300, 200});
    n->push("Root", nullptr);
    h.show();
    EXPECT_FALSE(n->isNative());
    EXPECT_GE(n->navId(), 0);
    const int32_t id = n->navId();
    EXPECT_FALSE(h.drawnBy(n).empty());
    nav->attachFails = false;
    n->push("Next", nullptr);
    EXPECT_TRUE(n->isNative());
    EXPECT_EQ(n->navId(), id);  // registered once
}

}  // namespace
