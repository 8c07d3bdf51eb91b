// What a container shows follows its masks when the container changes size:
// a view inside a tab's content, a split view's pane or a scroll view's
// document is moved and sized as any view's subview is, when the window
// grows and when the document does.
#include <gtest/gtest.h>

#include <functional>

#include "support/ControlHarness.h"
#include "toolkit/views/JXScrollView.h"
#include "toolkit/views/JXSplitView.h"
#include "toolkit/views/JXTabView.h"

using jxtest::ControlHarness;

namespace {

class ContentsResizeTest : public ::testing::TestWithParam<JXTestMode> {
protected:
    void SetUp() override { h.open(GetParam(), {JXKindSegmented}); }
    void TearDown() override { h.close(); }
    ControlHarness h;
};

// Each container fills the 400 x 300 window and grows with it; the child sits
// at (10, 10, 200, 100) in the view the container gives it.
TEST_P(ContentsResizeTest, AContainersContentLaysOutItsSubviewsWhenItsSizeChanges) {
    Ref<JXScrollView> scroll;
    auto tabContent = [&](int selected) {
        Ref<JXTabView> t = make<JXTabView>();
        Ref<JXView> pages[] = {make<JXView>(), make<JXView>()};
        t->addTab("One", pages[0]);
        t->addTab("Two", pages[1]);
        t->selectTab(selected);
        h.add(t, {0, 0, 400, 300})->setAutoresizeMask(JX_FLEX_WIDTH | JX_FLEX_HEIGHT);
        return pages[0];
    };
    auto document = [&] {
        scroll = make<JXScrollView>();
        h.add(scroll, {0, 0, 400, 300})->setAutoresizeMask(JX_FLEX_WIDTH | JX_FLEX_HEIGHT);
        scroll->setDocumentHeight(1000);
        return scroll->document();
    };
    const struct {
        const char* what;
        std::function<Ref<JXView>()> content;
        JXSize grow;         // what the window grows by
        int32_t docGrowth;   // then the scroll view's document grows by
        JXSize childSize;    // the child's size afterwards
    } cases[] = {
        {"the shown tab's content", [&] { return tabContent(0); }, {100, 100}, 0, {300, 200}},
        {"a hidden tab's content", [&] { return tabContent(1); }, {100, 100}, 0, {300, 200}},
        {"a tab's content, the window shrinking", [&] { return tabContent(0); }, {-50, -40}, 0, {150, 60}},
        {"a split view's second pane",
         [&] {
             Ref<JXSplitView> s = make<JXSplitView>();
             h.add(s, {0, 0, 400, 300})->setAutoresizeMask(JX_FLEX_WIDTH | JX_FLEX_HEIGHT);
             return s->secondPane();
         },
         {100, 100}, 0, {300, 200}},
        {"a scroll view's document, the window growing", document, {100, 100}, 0, {300, 100}},
        {"a scroll view's document, then the document growing", document, {100, 100}, 100, {300, 200}},
        {"a scroll view's document growing alone", document, {0, 0}, 150, {200, 250}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        h.close();
        h.open(GetParam(), {JXKindSegmented});
        Ref<JXView> content = c.content();
        ASSERT_TRUE(content && content->isAttached());
        Ref<JXView> child = make<JXView>();
        content->addSubview(child, {10, 10, 200, 100});
        child->setAutoresizeMask(JX_FLEX_WIDTH | JX_FLEX_HEIGHT);
        Ref<JXView> pinned = make<JXView>();
        const JXRect inContent = content->bounds();
        content->addSubview(pinned, {int16_t(inContent.w - 30), int16_t(inContent.h - 30), 20, 20});
        pinned->setAutoresizeMask(JX_ANCHOR_RIGHT | JX_ANCHOR_BOTTOM);
        h.show();
        // As a paint at the window's new size lays it out (the test driver's
        // window keeps its size: no paint follows).
        h.window->layoutFor(0, 0, int16_t(400 + c.grow.w), int16_t(300 + c.grow.h));
        if (c.docGrowth) scroll->setDocumentHeight(scroll->contentPx() + c.docGrowth);
        EXPECT_EQ(child->frame(), (JXRect{10, 10, c.childSize.w, c.childSize.h}));
        // A view pinned to the far corner keeps its distance from it.
        const JXRect now = content->bounds();
        EXPECT_EQ(pinned->frame(), (JXRect{int16_t(now.w - 30), int16_t(now.h - 30), 20, 20}));
        EXPECT_EQ(now.w - inContent.w, c.grow.w);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ContentsResizeTest, jxtest::kAllModes, jxtest::modeName);

}  // namespace
