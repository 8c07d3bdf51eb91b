#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/String.h"
#include "toolkit/core/JXEvent.h"

namespace {

// Records which handler reached it; optionally handles (stops) one kind.
struct ResponderLog : JXResponder {
    std::vector<std::string>* trail = nullptr;
    std::string name;
    bool handlesKeys = false;
    void keyDown(JXEvent* e) override {
        trail->push_back(name + ":key");
        if (!handlesKeys) JXResponder::keyDown(e);
    }
    void mouseDown(JXEvent* e) override {
        trail->push_back(name + ":down");
        JXResponder::mouseDown(e);
    }
};

TEST(JXEvent, NewDescribesAsZerosAndInitResets) {
    auto e = make<JXEvent>();
    EXPECT_STREQ(e->description()->cString(), "<JXEvent>(0, 0, 0, 0, 0, 0, 0, 0, 0)");
    e->kind = JXEventWheel;
    e->x = -3, e->y = 70, e->handle = 2, e->a = 1, e->b = -100, e->key = JX_KEY_LEFT, e->modifiers = JX_MOD_CTRL;
    EXPECT_STREQ(e->description()->cString(), "<JXEvent>(11, -3, 70, 0, 19200, 4, 2, 1, 65436)");
    auto payload = make<Object>();
    Weak<Object> watch(payload.get());
    e->data = payload;
    payload = nullptr;
    ASSERT_TRUE(watch.get());
    e->init();
    EXPECT_FALSE(watch.get());  // init released the data
    EXPECT_STREQ(e->description()->cString(), "<JXEvent>(0, 0, 0, 0, 0, 0, 0, 0, 0)");
}

TEST(JXResponder, DefaultsAndForwardingUpTheChain) {
    std::vector<std::string> trail;
    auto app = make<ResponderLog>(), win = make<ResponderLog>(), view = make<ResponderLog>();
    app->trail = win->trail = view->trail = &trail;
    app->name = "app", win->name = "win", view->name = "view";
    view->setNextResponder(win);
    win->setNextResponder(app);
    win->handlesKeys = true;
    auto e = make<JXEvent>();
    e->kind = JXEventMouseDown;
    view->mouseDown(e);
    view->keyDown(e);
    EXPECT_EQ(trail, (std::vector<std::string>{"view:down", "win:down", "app:down", "view:key", "win:key"}));

    EXPECT_FALSE(view->acceptsFirstResponder());
    EXPECT_TRUE(view->becomeFirstResponder());
    EXPECT_TRUE(view->resignFirstResponder());

    // A freed next responder ends the chain at the one before it.
    win = nullptr;
    EXPECT_EQ(view->nextResponder(), nullptr);
    trail.clear();
    view->mouseDown(e);
    EXPECT_EQ(trail, (std::vector<std::string>{"view:down"}));
    // Every default handler with no next responder does nothing.
    auto lone = make<JXResponder>();
    for (auto h : {&JXResponder::mouseDown, &JXResponder::mouseUp, &JXResponder::mouseDragged,
                   &JXResponder::mouseMoved, &JXResponder::rightMouseDown, &JXResponder::scrollWheel,
                   &JXResponder::keyDown})
        (lone.get()->*h)(e);
}

struct Tap : Object {
    std::vector<Ref<JXEvent>> seen;
    void take(JXEvent* e) { seen.push_back(Ref<JXEvent>(e)); }
};

// Password fields must not leak their text into recordings: the text-changed
// event of a secure field carries no text.
TEST(EventTap, TextChangedOfASecureFieldCarriesNoText) {
    auto tap = make<Tap>();
    gEventTap = Bound<void(JXEvent*)>(tap.get(), &Tap::take);
    jxTapTextChanged(7, "hunter2", true);
    jxTapTextChanged(8, "visible", false);
    gInputReplay = true;
    jxTapTextChanged(9, "replayed", false);  // nothing while replaying
    gInputReplay = false;
    ASSERT_EQ(tap->seen.size(), 2u);
    EXPECT_EQ(tap->seen[0]->kind, JXEventTextChanged);
    EXPECT_EQ(tap->seen[0]->a, 7);
    EXPECT_EQ(tap->seen[0]->data.get(), nullptr);
    auto* text = jxCast<String>(tap->seen[1]->data.get());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->cString(), "visible");
    // A tap whose target is gone is skipped.
    tap = nullptr;
    EXPECT_FALSE(jxEventTapWanted());
    jxTapTextChanged(10, "x", false);
    gEventTap = nullptr;
}

}  // namespace
