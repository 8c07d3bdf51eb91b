// Where the keys and clicks go when a view leaves the window it was focused
// in, or when the user cannot see it: the cases and their views, which each
// build drives with its own real keys and clicks.
//
// First, a field the program focused in one window and then moved into
// another window's content (MovedAway): the first window keeps none of it,
// and the other does not take it as focused unless asked.
//
// Then a text view of a scroll view's document that reaches past an edge of
// the scroll view (PastTheEdge): a click on the window just outside that
// edge, where the user sees the window's background, must not reach it.
//
// Last, a field in a split view's pane that the program collapses
// (CollapsedPane): nothing of it shows over the other pane, and it takes no
// click, no Tab and no key.
#pragma once

#include "toolkit/core/JXGraphics.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextView.h"
#include "toolkit/views/JXScrollView.h"
#include "toolkit/views/JXSplitView.h"

namespace jxtest {

// ---- a focused field moved to another window --------------------------------------------------
struct MovedAway {
    const char* name;
    bool thisFirst;  // the window it was focused in opens before the other one
    bool removed;    // taken out of its superview before it is added to the other content
    bool inBox;      // the field lies in a box, and the box moves
    bool whileOpen;  // both windows are open when it moves (else it moves before either opens)
};

inline constexpr MovedAway kMovedAway[] = {
    {"removed, then added to the other content, its window opening first", true, true, false, false},
    {"added to the other content, the other window opening first", false, false, false, false},
    {"in a box added to the other content, its window opening first", true, false, true, false},
    {"in a box removed, then added to the other content, the other window opening first", false, true, true, false},
    {"added to the other content while both windows are open", false, false, false, true},
    {"in a box added to the other content while both windows are open", true, false, true, true},
};

// One case's views: `content`, the content of the window the program
// focuses `moved` in, holds `box`, which holds `moved`, and below the box
// `stay`, where the focus goes once `moved` has left. `otherContent`, the
// other window's content, holds `there`. The fields are w x h (each build's
// field height).
struct MovedAwayScene {
    Ref<JXView> content = make<JXView>(), otherContent = make<JXView>(), box = make<JXView>();
    Ref<JXTextField> moved = make<JXTextField>(), stay = make<JXTextField>(), there = make<JXTextField>();

    MovedAwayScene(int16_t w, int16_t h) {
        content->addSubview(box, JXRect{10, 10, 300, 60});
        box->addSubview(moved, JXRect{10, 10, w, h});
        content->addSubview(stay, JXRect{20, 100, w, h});
        otherContent->addSubview(there, JXRect{20, 100, w, h});
    }
    // Moves `moved` (or its box) into the other content the way `row` says.
    void move(const MovedAway& row) {
        Ref<JXView> going = row.inBox ? box.get() : static_cast<JXView*>(moved.get());
        if (row.removed) going->removeFromSuperview();
        otherContent->addSubview(going, JXRect{10, 10, 300, 60});
    }
    // Opens both windows, in the row's order, moving the field before or
    // after the opens as the row says. `mine` is the window the program
    // focused `moved` in (before this).
    void openBoth(const MovedAway& row, JXWindow* mine, JXWindow* other, JXRect mineAt, JXRect otherAt) {
        if (!row.whileOpen) move(row);
        if (row.thisFirst) mine->open("focused here", mineAt, content);
        other->open("moved here", otherAt, otherContent);
        if (!row.thisFirst) mine->open("focused here", mineAt, content);
        if (row.whileOpen) {
            move(row);
            mine->display();
            other->display();
        }
    }
};

// ---- a click just outside a scroll view ---------------------------------------------------------
enum class Edge { Below, Right, Left, Above };

struct PastTheEdge {
    const char* name;
    Edge edge;
    int32_t offset;  // the document's scroll offset
};

inline constexpr PastTheEdge kPastTheEdge[] = {
    {"just below, the document not scrolled", Edge::Below, 0},
    {"just below, the document scrolled", Edge::Below, 200},
    {"just right of it", Edge::Right, 0},
    {"just left of it", Edge::Left, 0},
    {"just above, the document scrolled", Edge::Above, 200},
};

// One case's views in a content of 360 x 300: `scroll` at (60, 60), 240 x
// 160, its document 1,000 high, holds `hidden`, a text view reaching past
// the row's edge; `field`, top left, holds the focus before the click.
// `outside` is the window point 6 pixels past the edge over the hidden part,
// `inside` the point 12 pixels within it, on the part shown.
struct PastTheEdgeScene {
    const PastTheEdge& row;
    Ref<JXScrollView> scroll = make<JXScrollView>();
    Ref<JXTextView> hidden = make<JXTextView>();  // a test may put one of its own in before build
    Ref<JXTextField> field = make<JXTextField>();
    JXPoint outside{}, inside{};

    explicit PastTheEdgeScene(const PastTheEdge& r) : row(r) {}
    // `content` must be in its window's tree (a scroll view makes its
    // document there).
    void build(JXView* content, int16_t fieldH) {
        content->addSubview(field, JXRect{10, 10, 150, fieldH});
        content->addSubview(scroll, JXRect{60, 60, 240, 160});
        scroll->setDocumentHeight(1000);
        const int16_t o = int16_t(row.offset);
        JXRect f{};
        switch (row.edge) {
        case Edge::Below:
            f = JXRect{20, int16_t(o + 100), 150, 200};
            outside = JXPoint{130, 226}, inside = JXPoint{130, 208};
            break;
        case Edge::Right:
            f = JXRect{150, 20, 200, 100};
            outside = JXPoint{306, 110}, inside = JXPoint{232, 110};
            break;
        case Edge::Left:
            f = JXRect{-100, 20, 200, 100};
            outside = JXPoint{54, 110}, inside = JXPoint{72, 110};
            break;
        case Edge::Above:
            f = JXRect{20, int16_t(o - 60), 150, 100};
            outside = JXPoint{130, 54}, inside = JXPoint{130, 72};
            break;
        }
        scroll->document()->addSubview(hidden, f);
    }
};

// ---- a field in a collapsed pane ------------------------------------------------------------------
struct CollapsedPane {
    const char* name;
    bool vertical;  // the panes stacked, the top one collapsed
    bool early;     // collapsed before the window opened
    bool boxed;     // the field lies in a box in the pane
};

inline constexpr CollapsedPane kCollapsedPanes[] = {
    {"the first pane collapsed in an open window", false, false, false},
    {"the top pane collapsed in an open window", true, false, false},
    {"the first pane collapsed before its window opened", false, true, false},
    {"a box in the first pane collapsed in an open window", false, false, true},
};

// A view filling the second pane in one colour that counts its presses.
struct Cover : JXView {
    static constexpr int32_t kRGB = 0x1EC828;
    int presses = 0;
    void drawRect(JXGraphics* g, JXRect) override { g->fillRectRGB(bounds(), 0x1E, 0xC8, 0x28); }
    void mouseDown(JXEvent*) override { ++presses; }
};

// One case's views in a content of 340 x 280: `split` fills it, its divider
// at 150; the first pane holds `gone` at (10, 10) (in `box` when the row
// says), the second `cover`, filling it, and `next` 150 down. Collapsed,
// the second pane starts at 10 (x or y) and `gone`'s place lies over it:
// `probes` are window points there, which must show the cover.
struct CollapsedPaneScene {
    const CollapsedPane& row;
    Ref<JXSplitView> split = make<JXSplitView>();
    Ref<JXView> box = make<JXView>();
    Ref<JXTextField> gone = make<JXTextField>(), next = make<JXTextField>();
    Ref<Cover> cover = make<Cover>();
    static constexpr JXPoint probes[] = {{60, 16}, {120, 24}, {200, 32}, {240, 20}};

    explicit CollapsedPaneScene(const CollapsedPane& r) : row(r) {}
    void build(JXView* content, int16_t fieldH) {
        split->setVertical(row.vertical);
        content->addSubview(split, JXRect{0, 0, 340, 280});
        split->setDividerPos(150);
        JXView* pane = split->firstPane().get();
        if (row.boxed) {
            pane->addSubview(box, JXRect{0, 0, 300, 100});
            pane = box.get();
        }
        pane->addSubview(gone, JXRect{10, 10, 260, fieldH});
        Ref<JXView> second = split->secondPane();
        const JXRect b = second->bounds();
        second->addSubview(cover, JXRect{0, 0, b.w, b.h});
        cover->setAutoresizeMask(JX_FLEX_WIDTH | JX_FLEX_HEIGHT);
        second->addSubview(next, JXRect{20, 150, 260, fieldH});
        if (row.early) collapse();
    }
    void collapse() { split->setDividerPos(0); }
};

}  // namespace jxtest
