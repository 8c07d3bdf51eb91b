// The containers whose content holds a view that must follow its masks when
// the container is resized: a tab's content (shown, and hidden while the
// window grows), a split view's second pane and a scroll view's document,
// each filling a 200 x 120 window. Shared by each build's on-screen test.
#pragma once

#include <functional>
#include <vector>

#include "toolkit/core/JXView.h"
#include "toolkit/views/JXScrollView.h"
#include "toolkit/views/JXSplitView.h"
#include "toolkit/views/JXTabView.h"

struct ContainerContentCase {
    const char* what;
    // Adds the container to root and answers its content; show, when set,
    // brings a hidden content forward after the resize.
    std::function<Ref<JXView>(JXView* root, std::function<void()>* show)> content;
    JXRect blueAfter;  // where a view filling the content is once the window is 320 x 240
};

inline std::vector<ContainerContentCase> containerContentCases() {
    return {
        {"a tab's content",
         [](JXView* root, std::function<void()>*) {
             Ref<JXTabView> t = make<JXTabView>();
             Ref<JXView> page = make<JXView>();
             t->addTab("One", page);
             t->addTab("Two", make<JXView>());
             root->addSubview(t, JXRect{0, 0, 200, 120});
             t->setAutoresizeMask(JX_FLEX_WIDTH | JX_FLEX_HEIGHT);
             return page;
         },
         JXRect{0, 20, 320, 220}},
        {"a tab's content hidden while the window grows",
         [](JXView* root, std::function<void()>* show) {
             Ref<JXTabView> t = make<JXTabView>();
             Ref<JXView> page = make<JXView>();
             t->addTab("One", make<JXView>());
             t->addTab("Two", page);
             root->addSubview(t, JXRect{0, 0, 200, 120});
             t->setAutoresizeMask(JX_FLEX_WIDTH | JX_FLEX_HEIGHT);
             *show = [t] { t->selectTab(1); };
             return page;
         },
         JXRect{0, 20, 320, 220}},
        {"a split view's second pane",
         [](JXView* root, std::function<void()>*) {
             Ref<JXSplitView> s = make<JXSplitView>();
             s->setDividerPos(60);
             root->addSubview(s, JXRect{0, 0, 200, 120});
             s->setAutoresizeMask(JX_FLEX_WIDTH | JX_FLEX_HEIGHT);
             return s->secondPane();
         },
         JXRect{65, 0, 255, 240}},
        {"a scroll view's document",
         [](JXView* root, std::function<void()>*) {
             Ref<JXScrollView> sv = make<JXScrollView>();
             root->addSubview(sv, JXRect{0, 0, 200, 120});
             sv->setAutoresizeMask(JX_FLEX_WIDTH | JX_FLEX_HEIGHT);
             sv->setDocumentHeight(120);
             return sv->document();
         },
         JXRect{0, 0, 320, 120}},
    };
}
