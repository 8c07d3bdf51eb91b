// Windows against the test driver: layout, redraw, snapshots, input and focus,
// and the drawing callbacks.
#include <gtest/gtest.h>

#include <vector>

#include "support/JXTestDriver.h"
#include "support/TestText.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/core/JXControl.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextView.h"
#include "toolkit/views/JXTableView.h"

namespace {

// A self-drawn view that records what reached it.
struct Probe : JXView {
    bool focusable = false;
    int downs = 0, drags = 0, ups = 0, draws = 0, keys = 0;
    int lastY = 0;
    std::vector<int> resizes;  // old w, old h, new w, new h of each resizeSubviews
    JXRect lastDirty{};
    bool gl = false;
    bool acceptsFirstResponder() override { return focusable; }
    void mouseDown(JXEvent* e) override { ++downs; lastY = e->y; }
    void mouseDragged(JXEvent* e) override { ++drags; lastY = e->y; }
    void mouseUp(JXEvent* e) override { ++ups; lastY = e->y; }
    void keyDown(JXEvent* e) override {
        ++keys;
        JXView::keyDown(e);  // on up the responder chain, as views do
    }
    void drawRect(JXGraphics* g, JXRect dirty) override { ++draws; lastDirty = dirty; }
    bool ownsGL() const override { return gl; }
    void resizeSubviews(int32_t ow, int32_t oh, int32_t nw, int32_t nh) override {
        resizes.insert(resizes.end(), {ow, oh, nw, nh});
        JXView::resizeSubviews(ow, oh, nw, nh);
    }
};

// A scroll container showing the document at node `doc`, scrolled down by `off`.
struct Scroller : Probe {
    int32_t doc = -1, off = 0;
    int32_t hitScrollDoc() override { return doc; }
    int32_t hitScrollOffset() override { return off; }
};

// A driver scrolled by a fixed amount.
struct ScrolledDriver : JXTestDriver {
    using JXTestDriver::JXTestDriver;
    int32_t sx = 0, sy = 0;
    int32_t windowScrollX(int32_t) override { return sx; }
    int32_t windowScrollY(int32_t) override { return sy; }
};

struct Counter : Object {
    int fired = 0;
    void act(JXControl*) { ++fired; }
};

Ref<JXEvent> windowEvent(uint8_t kind, int16_t x, int16_t y, uint16_t key = 0, uint16_t mods = 0) {
    Ref<JXEvent> e = make<JXEvent>();
    e->kind = kind;
    e->x = x;
    e->y = y;
    e->key = key;
    e->modifiers = mods;
    return e;
}

class WindowTest : public ::testing::TestWithParam<JXTestMode> {
protected:
    void SetUp() override { driver = JXTestDriver::install(GetParam()); }
    void TearDown() override { gDriver = nullptr; }

    Ref<JXWindow> openWindow(JXRect f = {10, 10, 300, 200}) {
        Ref<JXWindow> w = make<JXWindow>();
        root = make<Probe>();
        w->open("Test", f, root);
        return w;
    }
    Ref<Probe> addProbe(JXView* parent, JXRect f, bool focusable = false) {
        Ref<Probe> p = make<Probe>();
        p->focusable = focusable;
        parent->addSubview(p, f);
        return p;
    }

    Ref<JXTestDriver> driver;
    Ref<Probe> root;
};

TEST_P(WindowTest, OpenCreatesTitlesShowsAndPaints) {
    Ref<JXWindow> w = openWindow();
    ASSERT_TRUE(w->isOpen());
    auto* win = driver->window(w->handle());
    ASSERT_NE(win, nullptr);
    EXPECT_TRUE(win->open);
    EXPECT_EQ(win->title, "Test");
    EXPECT_EQ(w->tree()->winHandle, w->handle());
    EXPECT_EQ(root->nextResponder(), w.get());
    driver->flushPaints();
    EXPECT_GE(root->draws, 1);
    EXPECT_EQ(root->lastDirty, (JXRect{0, 0, 300, 200}));

    const int32_t h = w->handle();
    w->close();
    EXPECT_FALSE(w->isOpen());
    EXPECT_EQ(w->tree()->winHandle, 0);
    EXPECT_EQ(driver->window(h), nullptr);
    const size_t calls = driver->log.size();
    w->close();
    w->orderFront();
    EXPECT_EQ(driver->log.size(), calls);  // nothing reaches the driver for a closed window
}

TEST_P(WindowTest, ContentSizeReachesTheDriverOncePerChange) {
    Ref<JXWindow> w = openWindow();
    w->setContentSize(200, 300);
    w->setContentSize(200, 300);
    EXPECT_EQ(driver->callCount(JXOpWindowContentSize), 1);
}

TEST_P(WindowTest, LayoutTakesTheWindowSizeAndContentHeight) {
    Ref<JXWindow> w = openWindow();
    w->layoutFor(0, 0, 640, 480);
    EXPECT_EQ(w->tree()->frameOf(0), (JXRect{0, 0, 640, 480}));
    w->setContentSize(500, 1000);
    w->layoutFor(0, 0, 640, 480);
    EXPECT_EQ(w->tree()->frameOf(0), (JXRect{0, 0, 640, 1000}));
}

TEST_P(WindowTest, RootResizesItsSubviewsOncePerSizeChange) {
    Ref<JXWindow> w = openWindow({0, 0, 300, 200});
    root->resizes.clear();
    w->layoutFor(0, 0, 400, 200);
    w->layoutFor(0, 0, 400, 200);
    EXPECT_EQ(root->resizes, (std::vector<int>{300, 200, 400, 200}));
}

TEST_P(WindowTest, WindowOpenedOverATreeKeepsItsRootFrame) {
    Ref<JXViewTree> vt = make<JXViewTree>();
    Ref<Probe> r = make<Probe>();
    r->attachTo(vt, JXRect{0, 0, 120, 80});
    Ref<JXWindow> w = make<JXWindow>();
    w->openWithTree("Form", JXRect{0, 0, 300, 200}, vt);
    EXPECT_EQ(w->contentView(), r.get());
    EXPECT_FALSE(w->resizesContent);
    w->layoutFor(0, 0, 640, 480);
    EXPECT_EQ(w->tree()->frameOf(0), (JXRect{0, 0, 120, 80}));
    EXPECT_TRUE(r->resizes.empty());
}

TEST_P(WindowTest, DisplayWithoutDamageCallsNothing) {
    Ref<JXWindow> w = openWindow();
    driver->flushPaints();
    const size_t calls = driver->log.size();
    w->display();
    EXPECT_EQ(driver->log.size(), calls);
}

TEST_P(WindowTest, DamageRepaintDrawsOnlyWhatItMeetsOnWindows) {
    Ref<JXWindow> w = openWindow({0, 0, 300, 200});
    Ref<Probe> near = addProbe(root, {0, 0, 20, 20});
    Ref<Probe> far = addProbe(root, {100, 100, 20, 20});
    w->display();  // the damage of adding them
    driver->flushPaints();
    near->draws = far->draws = 0;
    const uint32_t visits = gUserDrawVisits, draws = gUserDrawDraws;

    w->tree()->markDirty(JXRect{0, 0, 10, 10});
    w->display();
    driver->flushPaints();
    EXPECT_FALSE(w->hasDamage());
    if (GetParam() == JXTestMode::Win32) {
        // Synchronous paint inside display, clipped to the damage.
        EXPECT_EQ(near->draws, 1);
        EXPECT_EQ(far->draws, 0);
        EXPECT_GT(gUserDrawVisits - visits, gUserDrawDraws - draws);
    } else {
        // Deferred whole-window paint: every self-drawn view is drawn.
        EXPECT_EQ(near->draws, 1);
        EXPECT_EQ(far->draws, 1);
    }
}

TEST_P(WindowTest, OpenGLViewsAreVisitedButNotDrawn) {
    Ref<JXWindow> w = openWindow();
    Ref<Probe> gl = addProbe(root, {0, 0, 20, 20});
    gl->gl = true;
    w->displayAll();
    driver->flushPaints();
    EXPECT_EQ(gl->draws, 0);
    EXPECT_GT(root->draws, 0);
}

TEST_P(WindowTest, SnapshotRegions) {
    Ref<JXWindow> w = openWindow({0, 0, 100, 50});
    driver->flushPaints();
    EXPECT_EQ(make<JXWindow>()->snapshot(nullptr).get(), nullptr);  // never opened
    const JXRect outside{-10, -10, 5, 5};
    EXPECT_EQ(w->snapshot(&outside).get(), nullptr);
    const JXRect partly{-10, 0, 30, 20};
    Ref<JXImage> img = w->snapshot(&partly);
    ASSERT_NE(img.get(), nullptr);
    EXPECT_EQ(img->width(), 20);
    EXPECT_EQ(img->height(), 20);
    Ref<JXImage> all = w->snapshot(nullptr);
    ASSERT_NE(all.get(), nullptr);
    EXPECT_EQ(all->width(), 100);
    EXPECT_EQ(all->height(), 50);
}

TEST_P(WindowTest, OptionalLineNeedsTheDriver) {
    Ref<JXWindow> w = openWindow();
    const bool has = driver->provides(JXOpWindowLine);
    EXPECT_EQ(w->showLine(0, 0, 10, 10, JXRect{0, 0, 4, 4}), has);
    w->hideLine();
    EXPECT_EQ(driver->callCount(JXOpWindowLine), has ? 2 : 0);
}

// ---- input and focus ----

TEST_P(WindowTest, TabMovesFocusInNodeOrderSkippingHiddenViews) {
    Ref<JXWindow> w = openWindow();
    std::vector<Ref<Probe>> v;  // nodes 1..5; 1, 3 and 5 accept focus
    for (int i = 1; i <= 5; ++i) v.push_back(addProbe(root, {int16_t(i * 20), 0, 10, 10}, i % 2 == 1));
    Ref<JXEvent> tab = windowEvent(JXEventKeyDown, 0, 0, JX_KEY_TAB);
    Ref<JXEvent> backTab = windowEvent(JXEventKeyDown, 0, 0, 0x0100 | JX_KEY_TAB, 1);  // only the low byte counts

    w->dispatchKey(tab);
    EXPECT_EQ(w->firstResponder(), v[0].get());
    w->makeFirstResponder(v[4]);
    w->dispatchKey(tab);
    EXPECT_EQ(w->firstResponder(), v[0].get());
    w->dispatchKey(backTab);
    EXPECT_EQ(w->firstResponder(), v[4].get());

    v[2]->setHidden(true);  // node 3 is hidden: Tab from node 1 goes to node 5
    w->makeFirstResponder(v[0]);
    w->dispatchKey(tab);
    EXPECT_EQ(w->firstResponder(), v[4].get());
}

// A first responder that is disabled, hidden or removed (itself, or with a
// view it lies in) hands the focus to the next view of the key-view order
// that can take keys; with none left, the window keeps the keys. Tab skips
// disabled views and views inside a hidden one.
TEST_P(WindowTest, TheFocusLeavesAViewThatIsDisabledHiddenOrRemoved) {
    const struct {
        const char* what;
        bool onGroup;  // applied to the group the first responder lies in
        void (*apply)(JXView*);
    } cases[] = {
        {"disabled", false, [](JXView* v) { v->setEnabled(false); }},
        {"hidden", false, [](JXView* v) { v->setHidden(true); }},
        {"removed", false, [](JXView* v) { v->removeFromSuperview(); }},
        {"group hidden", true, [](JXView* v) { v->setHidden(true); }},
        {"group removed", true, [](JXView* v) { v->removeFromSuperview(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<JXWindow> w = openWindow();
        Ref<Probe> first = addProbe(root, {0, 0, 10, 10}, true);
        Ref<Probe> group = addProbe(root, {20, 0, 50, 50});
        Ref<Probe> inner = addProbe(group, {0, 0, 10, 10}, true);
        Ref<Probe> last = addProbe(root, {80, 0, 10, 10}, true);
        ASSERT_TRUE(w->makeFirstResponder(inner));
        c.apply(c.onGroup ? group.get() : inner.get());
        EXPECT_EQ(w->firstResponder(), last.get());
        // Tab goes round the two views left, never back into the one that went.
        Ref<JXEvent> tab = windowEvent(JXEventKeyDown, 0, 0, JX_KEY_TAB);
        w->dispatchKey(tab);
        EXPECT_EQ(w->firstResponder(), first.get());
        w->dispatchKey(tab);
        EXPECT_EQ(w->firstResponder(), last.get());
        last->setEnabled(false);
        EXPECT_EQ(w->firstResponder(), first.get());
        // With no view left that takes keys, the window has them.
        c.apply(first.get());
        EXPECT_EQ(w->firstResponder(), nullptr);
        w->close();
    }
}

// Tab and Shift+Tab visit every view that takes keys in node order: a field,
// a table and a text view. Each is told to the driver as it takes the focus
// (so a native one takes its widget's focus) and as it leaves. Inside the
// text view a plain Tab is text; Shift+Tab goes back and Ctrl+Tab on.
TEST_P(WindowTest, TabVisitsFieldsTablesAndTextViews) {
    Ref<JXWindow> w = openWindow();
    Ref<JXTextField> field = make<JXTextField>();
    root->addSubview(field, JXRect{0, 0, 100, 20});
    Ref<JXTableView> table = make<JXTableView>();
    root->addSubview(table, JXRect{0, 30, 100, 60});
    Ref<JXTextView> text = make<JXTextView>();
    root->addSubview(text, JXRect{0, 100, 100, 60});
    Ref<JXEvent> tab = windowEvent(JXEventKeyDown, 0, 0, JX_KEY_TAB);
    Ref<JXEvent> backTab = windowEvent(JXEventKeyDown, 0, 0, JX_KEY_TAB, 1);
    Ref<JXEvent> ctrlTab = windowEvent(JXEventKeyDown, 0, 0, JX_KEY_TAB, JX_MOD_CTRL);
    // The node and mode of the driver's last focus call.
    auto lastFocus = [&] {
        for (auto it = driver->log.rbegin(); it != driver->log.rend(); ++it)
            if (it->op == JXOpEditText && (it->args[3] == JXEditBegin || it->args[3] == JXEditEnd))
                return std::make_pair(int(it->args[0]), int(it->args[3]));
        return std::make_pair(-1, -1);
    };

    w->makeFirstResponder(field);
    w->dispatchKey(tab);
    EXPECT_EQ(w->firstResponder(), table.get());
    EXPECT_EQ(lastFocus(), std::make_pair(int(table->index()), int(JXEditBegin)));
    w->dispatchKey(tab);
    EXPECT_EQ(w->firstResponder(), text.get());
    EXPECT_EQ(lastFocus(), std::make_pair(int(text->index()), int(JXEditBegin)));
    w->dispatchKey(tab);  // text: the focus stays
    EXPECT_EQ(w->firstResponder(), text.get());
    EXPECT_EQ(str(text->text().get()), "\t");
    w->dispatchKey(backTab);
    EXPECT_EQ(w->firstResponder(), table.get());
    w->dispatchKey(tab);
    w->dispatchKey(ctrlTab);
    EXPECT_EQ(w->firstResponder(), field.get());
    EXPECT_EQ(str(text->text().get()), "\t");
    w->dispatchKey(backTab);
    EXPECT_EQ(w->firstResponder(), text.get());
    w->dispatchKey(backTab);
    EXPECT_EQ(lastFocus(), std::make_pair(int(table->index()), int(JXEditBegin)));
    w->dispatchKey(backTab);
    EXPECT_EQ(w->firstResponder(), field.get());
    EXPECT_EQ(lastFocus().second, int(JXEditBegin));
}

// Push buttons join the key-view order only where the driver says the
// platform's Tab visits its native buttons (enabled ones); a check box or
// button taking or leaving the focus tells the driver, so its native
// control takes or gives back the keyboard focus.
TEST_P(WindowTest, ButtonsJoinTheKeyViewsWhereThePlatformTabsToThem) {
    Ref<JXWindow> w = openWindow();
    Ref<JXTextField> field = make<JXTextField>();
    root->addSubview(field, JXRect{0, 0, 100, 20});
    Ref<JXCheckbox> check = make<JXCheckbox>();
    check->setTitle("Wrap");
    root->addSubview(check, JXRect{0, 30, 100, 20});
    Ref<JXButton> ok = make<JXButton>(), off = make<JXButton>();
    ok->setTitle("OK");
    off->setTitle("Off");
    root->addSubview(ok, JXRect{0, 60, 80, 24});
    root->addSubview(off, JXRect{0, 90, 80, 24});
    off->setEnabled(false);
    Ref<JXEvent> tab = windowEvent(JXEventKeyDown, 0, 0, JX_KEY_TAB);
    // The driver's focus calls since `from` in the log, as (node, mode).
    auto focusCalls = [&](size_t from) {
        std::vector<std::pair<int, int>> calls;
        for (size_t i = from; i < driver->log.size(); ++i) {
            const auto& c = driver->log[i];
            if (c.op == JXOpEditText && (c.args[3] == JXEditBegin || c.args[3] == JXEditEnd))
                calls.emplace_back(int(c.args[0]), int(c.args[3]));
        }
        return calls;
    };
    const int f = field->index(), c = check->index(), b = ok->index();
    const struct {
        bool buttons;
        std::vector<JXView*> visits;
    } cases[] = {
        {false, {check.get(), field.get(), check.get()}},
        {true, {check.get(), ok.get(), field.get()}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.buttons ? "the platform tabs to buttons" : "it does not");
        driver->buttonsTakeFocus = k.buttons;
        w->makeFirstResponder(field);
        for (JXView* v : k.visits) {
            w->dispatchKey(tab);
            EXPECT_EQ(w->firstResponder(), v);
        }
    }
    // From the check box to the button and on: each leaves, then the next takes.
    w->makeFirstResponder(check);
    const size_t mark = driver->log.size();
    w->dispatchKey(tab);
    w->dispatchKey(tab);
    EXPECT_EQ(focusCalls(mark), (std::vector<std::pair<int, int>>{
                                    {c, JXEditEnd}, {b, JXEditBegin}, {b, JXEditEnd}, {f, JXEditBegin}}));
}

TEST_P(WindowTest, TabWithoutFocusableViewsKeepsFocus) {
    Ref<JXWindow> w = openWindow();
    addProbe(root, {0, 0, 10, 10});
    Ref<JXEvent> tab = windowEvent(JXEventKeyDown, 0, 0, JX_KEY_TAB);
    w->dispatchKey(tab);
    EXPECT_EQ(w->firstResponder(), nullptr);
}

TEST_P(WindowTest, ReturnFiresTheDefaultButtonOnly) {
    struct Catcher : JXResponder {
        int keys = 0;
        void keyDown(JXEvent*) override { ++keys; }
    };
    Ref<JXWindow> w = openWindow();
    Ref<Catcher> next = make<Catcher>();
    w->setNextResponder(next);
    Ref<Counter> c = make<Counter>();
    Ref<JXControl> ok = make<JXControl>();
    root->addSubview(ok, JXRect{0, 0, 50, 20});
    ok->setAction(JXControl::Action(c.get(), &Counter::act));
    Ref<JXEvent> ret = windowEvent(JXEventKeyDown, 0, 0, JX_KEY_RETURN);

    w->dispatchKey(ret);
    EXPECT_EQ(c->fired, 0);
    EXPECT_EQ(next->keys, 1);  // no default button: the key goes on
    w->setDefaultButton(ok);
    w->dispatchKey(ret);
    EXPECT_EQ(c->fired, 1);
    EXPECT_EQ(next->keys, 1);
    // A default button the user cannot reach does not act on Return, as on a
    // click, and the key goes on as with none; back within reach it acts again.
    Ref<JXView> box = make<JXView>();
    root->addSubview(box, JXRect{0, 30, 60, 30});
    const struct {
        const char* what;
        void (*apply)(JXControl*, JXView*, bool out);
    } outOfReach[] = {
        {"disabled", [](JXControl* b, JXView*, bool out) { b->setEnabled(!out); }},
        {"hidden", [](JXControl* b, JXView*, bool out) { b->setHidden(out); }},
        {"inside a disabled view", [](JXControl*, JXView* v, bool out) { v->setEnabled(!out); }},
        {"inside a hidden view", [](JXControl*, JXView* v, bool out) { v->setHidden(out); }},
        {"removed", [](JXControl* b, JXView* v, bool out) {
             if (out) b->removeFromSuperview();
             else v->addSubview(b, JXRect{0, 0, 50, 20});
         }},
    };
    ok->removeFromSuperview();
    box->addSubview(ok, JXRect{0, 0, 50, 20});
    for (const auto& o : outOfReach) {
        SCOPED_TRACE(o.what);
        const int fired = c->fired, passed = next->keys;
        o.apply(ok, box, true);
        w->dispatchKey(ret);
        EXPECT_EQ(c->fired, fired);
        EXPECT_EQ(next->keys, passed + 1);
        o.apply(ok, box, false);
        w->dispatchKey(ret);
        EXPECT_EQ(c->fired, fired + 1);
        EXPECT_EQ(next->keys, passed + 1);
    }
}

TEST_P(WindowTest, PressGrabsTheViewAndFocusesItWhenItAccepts) {
    Ref<JXWindow> w = openWindow();
    Ref<Probe> plain = addProbe(root, {0, 0, 50, 50});
    Ref<Probe> field = addProbe(root, {100, 0, 50, 50}, true);
    Ref<JXEvent> press = windowEvent(JXEventMouseDown, 110, 10);
    w->dispatchMouse(press);
    EXPECT_EQ(field->downs, 1);
    EXPECT_EQ(w->firstResponder(), field.get());
    Ref<JXEvent> press2 = windowEvent(JXEventMouseDown, 10, 10);
    w->dispatchMouse(press2);
    EXPECT_EQ(plain->downs, 1);
    EXPECT_EQ(w->mouseGrab(), plain.get());
    EXPECT_EQ(w->firstResponder(), field.get());  // plain view does not take focus
    EXPECT_EQ(w->tree()->pressX, 10);
    EXPECT_FALSE(gJXPressLive);
    Ref<JXEvent> up = windowEvent(JXEventMouseUp, 12, 12);
    w->dispatchMouseUp(up);
    EXPECT_EQ(plain->ups, 1);
    EXPECT_EQ(w->mouseGrab(), nullptr);
}

TEST_P(WindowTest, PressInsideAScrolledDocumentIsShifted) {
    Ref<JXWindow> w = openWindow({0, 0, 300, 300});
    Ref<Scroller> sc = make<Scroller>();
    root->addSubview(sc, JXRect{0, 0, 200, 100});
    Ref<Probe> doc = addProbe(sc, {0, 0, 200, 400});
    Ref<Probe> item = addProbe(doc, {0, 40, 200, 20});
    sc->doc = doc->index();
    sc->off = 40;
    // (10, 10) on screen is (10, 50) in the document: the item at y 40..60.
    Ref<JXEvent> press = windowEvent(JXEventMouseDown, 10, 10);
    w->dispatchMouse(press);
    EXPECT_EQ(item->downs, 1);
    EXPECT_EQ(item->lastY, 50);
    EXPECT_EQ(w->grabDX(), 0);
    EXPECT_EQ(w->grabDY(), 40);
    Ref<JXEvent> drag = windowEvent(JXEventMouseDragged, 10, 20);
    w->dispatchMouseDragged(drag);
    EXPECT_EQ(item->lastY, 60);
}

TEST_P(WindowTest, HitTestingStopsAfterEightScrollLevels) {
    Ref<JXWindow> w = openWindow({0, 0, 300, 300});
    JXView* parent = root;
    std::vector<Ref<Scroller>> levels;
    for (int i = 0; i < 9; ++i) {
        Ref<Scroller> s = make<Scroller>();
        parent->addSubview(s, JXRect{0, 0, 100, 100});
        Ref<Probe> d = addProbe(s, {0, 0, 100, 100});
        s->doc = d->index();  // unscrolled: each level only descends
        levels.push_back(s);
        parent = d;
    }
    Ref<JXEvent> press = windowEvent(JXEventMouseDown, 5, 5);
    EXPECT_GE(w->hitScrolled(press), 0);
    EXPECT_EQ(press->y, 5);
}

TEST_P(WindowTest, MakeFirstResponderHonoursRefusalToResign) {
    struct Sticky : Probe {
        bool resignFirstResponder() override { return false; }
    };
    Ref<JXWindow> w = openWindow();
    Ref<Sticky> s = make<Sticky>();
    root->addSubview(s, JXRect{0, 0, 10, 10});
    Ref<Probe> other = addProbe(root, {20, 0, 10, 10}, true);
    EXPECT_TRUE(w->makeFirstResponder(s));
    EXPECT_TRUE(w->makeFirstResponder(s));  // already first: nobody is asked
    EXPECT_FALSE(w->makeFirstResponder(other));
    EXPECT_EQ(w->firstResponder(), s.get());
}

TEST_P(WindowTest, KeysGoToTheFirstResponderOrTheWindow) {
    Ref<JXWindow> w = openWindow();
    Ref<Probe> field = addProbe(root, {0, 0, 10, 10}, true);
    Ref<JXEvent> key = windowEvent(JXEventKeyDown, 0, 0, 'a');
    w->dispatchKey(key);
    EXPECT_EQ(field->keys, 0);
    w->makeFirstResponder(field);
    w->dispatchKey(key);
    EXPECT_EQ(field->keys, 1);
}

// ---- controls ----

TEST_P(WindowTest, DisabledControlIgnoresPressesAndDeadTargetsAreSkipped) {
    Ref<JXWindow> w = openWindow();
    Ref<JXControl> b = make<JXControl>();
    root->addSubview(b, JXRect{0, 0, 50, 20});
    Ref<Counter> c = make<Counter>();
    b->setAction(JXControl::Action(c.get(), &Counter::act));
    Ref<JXEvent> press = windowEvent(JXEventMouseDown, 5, 5);
    w->dispatchMouse(press);
    EXPECT_EQ(c->fired, 1);
    b->setEnabled(false);
    w->dispatchMouse(press);
    EXPECT_EQ(c->fired, 1);
    b->setEnabled(true);
    c = nullptr;
    b->fire();  // target released: nothing runs, nothing fails
}

TEST_P(WindowTest, TitleBecomesTheSpecOfTitledKindsOnly) {
    struct Slider : JXControl {
        int32_t kind() const override { return JXKindSlider; }
    };
    struct Button : JXControl {
        int32_t kind() const override { return JXKindButton; }
    };
    Ref<JXWindow> w = openWindow();
    Ref<Button> b = make<Button>();
    Ref<Slider> s = make<Slider>();
    root->addSubview(b, JXRect{0, 0, 50, 20});
    root->addSubview(s, JXRect{0, 30, 50, 20});
    {
        std::string temporary = "OK";
        b->setTitle(temporary.c_str());
    }  // the control keeps its own copy
    s->setTitle("Volume");
    EXPECT_STREQ(b->title(), "OK");
    EXPECT_STREQ(s->title(), "Volume");
    w->display();
    const auto* bc = driver->controlOf(w->tree()->structHandle(), b->index());
    ASSERT_NE(bc, nullptr);
    EXPECT_EQ(bc->title, "OK");
    b->setTitle(b->title());  // its own text again
    EXPECT_STREQ(b->title(), "OK");
    EXPECT_STREQ(b->description()->cString(), "<JXControl>(0)");
}

TEST_P(WindowTest, DrawCallbacksToleratesNullsAndRestoreTheOffset) {
    Ref<JXWindow> w = openWindow();
    jx_draw_node_surface(nullptr, 0, 10, 10);
    const size_t afterOpen = driver->log.size();
    jx_draw_node_surface(w->tree(), -1, 10, 10);
    jx_view_surface_draw(nullptr, 10, 10);
    jx_window_draw(0, 0, 0, 10, 10, nullptr);
    EXPECT_EQ(jx_userdraw(nullptr, 0, nullptr), 0);
    EXPECT_EQ(driver->log.size(), afterOpen);

    Ref<Probe> p = addProbe(root, {30, 40, 20, 10});
    p->draws = 0;
    jx_view_surface_draw(p, 20, 10);
    EXPECT_EQ(p->draws, 1);
    EXPECT_EQ(p->lastDirty, (JXRect{0, 0, 20, 10}));
    const auto seq = driver->opSequence();
    ASSERT_GE(seq.size(), 2u);
    EXPECT_EQ(seq.back(), JXOpSetDrawOffset);
    EXPECT_EQ(driver->log.back().args, (std::vector<int64_t>{0, 0}));
}

TEST_P(WindowTest, ScrolledWindowPlacesTheRootAboveTheTop) {
    Ref<ScrolledDriver> d = make<ScrolledDriver>(GetParam());
    gDriver = d;
    d->sy = 120;
    Ref<JXWindow> w = make<JXWindow>();
    Ref<Probe> r = make<Probe>();
    w->open("S", JXRect{0, 0, 300, 200}, r);
    w->layoutFor(0, 0, 300, 200);
    EXPECT_EQ(w->tree()->frameOf(0).y, -120);
}

// ---- building before the window opens -------------------------------------------------------

// A window and its views made before any driver is installed (as an
// application delegate's members are) still build, attach and take presses.
TEST_P(WindowTest, WindowMadeBeforeTheDriverTakesItsStoreWhenItOpens) {
    gDriver = nullptr;
    Ref<JXWindow> w = make<JXWindow>();
    root = make<Probe>();
    Ref<Probe> early = addProbe(root, JXRect{10, 10, 50, 40});
    gDriver = driver;
    w->open("Early", JXRect{0, 0, 200, 100}, root);
    ASSERT_TRUE(w->isOpen());
    Ref<Probe> late = addProbe(root, JXRect{100, 10, 50, 40});
    for (Probe* p : {early.get(), late.get()}) {
        SCOPED_TRACE(p == early.get() ? "early" : "late");
        EXPECT_TRUE(p->isAttached());
        EXPECT_EQ(p->superview(), root.get());
    }
    EXPECT_EQ(w->tree()->length(), 3);
    w->dispatchMouse(windowEvent(JXEventMouseDown, 110, 20));
    w->dispatchMouse(windowEvent(JXEventMouseDown, 20, 20));
    EXPECT_EQ(late->downs, 1);
    EXPECT_EQ(early->downs, 1);
}

// A hierarchy built before open() (nested, with a frame changed while
// waiting, a view moved between waiting superviews) appears whole, in order,
// with its frames, and takes presses.
TEST_P(WindowTest, HierarchyBuiltBeforeOpenIsAttachedWithItsFrames) {
    Ref<JXWindow> w = make<JXWindow>();
    root = make<Probe>();
    Ref<Probe> panel = addProbe(root, JXRect{20, 10, 200, 100});
    Ref<Probe> inner = addProbe(panel, JXRect{5, 5, 10, 10});
    inner->setFrame(JXRect{30, 40, 60, 20});
    Ref<Probe> other = addProbe(root, JXRect{250, 10, 40, 40});
    Ref<Probe> moved = addProbe(other, JXRect{0, 0, 5, 5});
    panel->addSubview(moved, JXRect{100, 0, 30, 30});
    EXPECT_FALSE(panel->isAttached());
    EXPECT_EQ(other->subviews()->count(), 0u);
    EXPECT_EQ(inner->frame(), (JXRect{30, 40, 60, 20}));

    w->open("Built", JXRect{0, 0, 300, 200}, root);
    struct Row {
        Probe* view;
        Probe* sup;
        JXRect abs;
    } rows[] = {
        {panel.get(), root.get(), {20, 10, 200, 100}},
        {inner.get(), panel.get(), {50, 50, 60, 20}},
        {other.get(), root.get(), {250, 10, 40, 40}},
        {moved.get(), panel.get(), {120, 10, 30, 30}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.abs.x);
        ASSERT_TRUE(r.view->isAttached());
        EXPECT_EQ(r.view->owner(), w->tree());
        EXPECT_EQ(r.view->superview(), r.sup);
        EXPECT_EQ(r.view->nextResponder(), r.sup);
        EXPECT_EQ(r.view->absoluteFrame(), r.abs);
    }
    ASSERT_EQ(panel->subviews()->count(), 2u);
    EXPECT_EQ(panel->subviews()->get(0).get(), inner.get());
    EXPECT_EQ(panel->subviews()->get(1).get(), moved.get());
    EXPECT_EQ(w->tree()->length(), 5);
    w->dispatchMouse(windowEvent(JXEventMouseDown, 60, 55));
    w->dispatchMouse(windowEvent(JXEventMouseDown, 125, 15));
    EXPECT_EQ(inner->downs, 1);
    EXPECT_EQ(moved->downs, 1);
    driver->flushPaints();
    EXPECT_GE(inner->draws, 1);
    EXPECT_GE(moved->draws, 1);
}

// The size open() gives the content view reaches resizeSubviews as any later
// size change does: an override laying out its children sees it, and
// subviews built for another size autoresize from that size.
TEST_P(WindowTest, OpenGivesTheContentItsSizeThroughResizeSubviews) {
    struct Case {
        const char* what;
        JXRect before;            // the content's frame while it was built (empty: none)
        std::vector<int> resize;  // the call open() makes
        JXRect child;             // the flexible child, built at {10, 10, 80, 30}
    } cases[] = {
        {"no frame of its own", {}, {300, 200, 300, 200}, {10, 10, 80, 30}},
        {"built for 100 x 50", {0, 0, 100, 50}, {100, 50, 300, 200}, {10, 10, 280, 180}},
    };
    for (const Case& c : cases) {
        Ref<JXWindow> w = make<JXWindow>();
        Ref<Probe> content = make<Probe>();
        if (c.before.w > 0) content->setFrame(c.before);
        Ref<Probe> child = addProbe(content, JXRect{10, 10, 80, 30});
        child->setAutoresizeMask(JX_FLEX_WIDTH | JX_FLEX_HEIGHT);
        w->open("Sized", JXRect{0, 0, 300, 200}, content);
        EXPECT_EQ(content->resizes, c.resize) << c.what;
        EXPECT_EQ(child->frame(), c.child) << c.what;
        EXPECT_EQ(content->frame(), (JXRect{0, 0, 300, 200})) << c.what;
        w->close();
    }
}

// A subtree built apart and added to a shown view arrives whole.
TEST_P(WindowTest, SubtreeAddedToAShownViewArrivesWhole) {
    Ref<JXWindow> w = openWindow();
    Ref<Probe> box = make<Probe>();
    Ref<Probe> leaf = addProbe(box, JXRect{4, 6, 10, 10});
    root->addSubview(box, JXRect{40, 30, 100, 100});
    ASSERT_TRUE(leaf->isAttached());
    EXPECT_EQ(leaf->absoluteFrame(), (JXRect{44, 36, 10, 10}));
    w->dispatchMouse(windowEvent(JXEventMouseDown, 48, 40));
    EXPECT_EQ(leaf->downs, 1);
    // A view taken out of the window and put in a new, unattached box comes
    // back with the box.
    leaf->removeFromSuperview();
    Ref<Probe> box2 = make<Probe>();
    box2->addSubview(leaf, JXRect{1, 2, 10, 10});
    EXPECT_EQ(leaf->superview(), box2.get());
    root->addSubview(box2, JXRect{200, 100, 50, 50});
    EXPECT_EQ(leaf->superview(), box2.get());
    EXPECT_EQ(leaf->absoluteFrame(), (JXRect{201, 102, 10, 10}));
    w->dispatchMouse(windowEvent(JXEventMouseDown, 205, 105));
    EXPECT_EQ(leaf->downs, 2);
}

int gDisabledFires = 0;
void countDisabledFire(JXControl*) { ++gDisabledFires; }

// A view the program disables holds, directly or through a box of their
// own, a probe that takes the focus, a push button and a button the program
// disabled itself. Presses on the probe and the button reach neither (no
// press, no focus, no action), nor does the driver's report of a native
// click on the button; both native buttons are disabled. The disabled view
// itself still hears a press on its own ground, as a disabled view does.
// Enabled again, each has its own state back.
TEST_P(WindowTest, NothingInsideADisabledViewTakesAPress) {
    for (bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "through a box" : "directly");
        gDisabledFires = 0;
        Ref<JXWindow> w = openWindow();
        Ref<Probe> holder = addProbe(root, JXRect{10, 10, 200, 100});
        Ref<Probe> box = nested ? addProbe(holder, JXRect{0, 0, 200, 50}) : nullptr;
        JXView* in = nested ? static_cast<JXView*>(box.get()) : holder.get();
        Ref<Probe> probe = addProbe(in, JXRect{10, 10, 40, 20}, true);
        Ref<JXButton> button = make<JXButton>(), mute = make<JXButton>();
        in->addSubview(button, JXRect{60, 10, 60, 20});
        in->addSubview(mute, JXRect{130, 10, 60, 20});
        button->setAction(JXControl::Action(&countDisabledFire));
        mute->setAction(JXControl::Action(&countDisabledFire));
        mute->setEnabled(false);
        w->displayAll();
        void* h = w->tree()->objects();
        ASSERT_NE(driver->controlOf(h, button->index()), nullptr);
        ASSERT_NE(driver->controlOf(h, mute->index()), nullptr);
        auto pressOn = [&](JXView* v) {
            const JXRect a = v->absoluteFrame();
            w->dispatchMouse(windowEvent(JXEventMouseDown, int16_t(a.x + 5), int16_t(a.y + 5)));
        };

        holder->setEnabled(false);
        w->displayAll();
        pressOn(probe);
        pressOn(button);
        button->mouseDown(windowEvent(JXEventMouseDown, 0, 0));
        EXPECT_EQ(probe->downs, 0);
        EXPECT_EQ(w->firstResponder(), nullptr);
        EXPECT_EQ(gDisabledFires, 0);
        EXPECT_FALSE(driver->controlOf(h, button->index())->enabled);
        EXPECT_FALSE(driver->controlOf(h, mute->index())->enabled);
        w->dispatchMouse(windowEvent(JXEventMouseDown, 110, 90));  // the holder's own ground
        EXPECT_EQ(holder->downs, 1);

        holder->setEnabled(true);
        w->displayAll();
        EXPECT_TRUE(driver->controlOf(h, button->index())->enabled);
        EXPECT_FALSE(driver->controlOf(h, mute->index())->enabled);
        pressOn(probe);
        pressOn(button);
        pressOn(mute);
        EXPECT_EQ(probe->downs, 1);
        EXPECT_EQ(w->firstResponder(), probe.get());
        EXPECT_EQ(gDisabledFires, 1);
        w->close();
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, WindowTest,
                         ::testing::Values(JXTestMode::Win32, JXTestMode::Gtk, JXTestMode::AppKit),
                         [](const auto& info) { return std::string(jxTestModeName(info.param)); });

TEST(WindowDescription, GeneratedForm) {
    Ref<JXWindow> w = make<JXWindow>();
    EXPECT_STREQ(w->description()->cString(), "<JXWindow>(0, 1, 0, 0, 0, 0, 0, 0, 0)");
    // The previous width prints signed; the previous height, the ninth field,
    // always prints unsigned.
    struct Case { int16_t w, h; const char* want; } cases[] = {
        {-5, -3, "<JXWindow>(0, 1, 0, 0, 0, 0, 0, -5, 65533)"},
        {300, 200, "<JXWindow>(0, 1, 0, 0, 0, 0, 0, 300, 200)"},
    };
    for (const Case& c : cases) {
        Ref<JXWindow> opened = make<JXWindow>();
        opened->open("W", JXRect{0, 0, c.w, c.h}, nullptr);
        EXPECT_STREQ(opened->description()->cString(), c.want);
    }
}

}  // namespace
