// The pointer contract inside a scroll view, which every build keeps: the
// user's pixel under the pointer is the pixel the view hears, in its own
// coordinates, however the document got scrolled (by the program, by the
// wheel, by the bar, in the middle of a drag), and a native table or outline
// of the document shows, and takes presses, only where the document shows
// it (an OpenGL view of the document too, its pixels with it); a click just
// outside a scroll view reaches what shows there, not the part of its
// document hidden under the edge; a window that opens under a pointer that
// has not moved takes its first click and the keys after; files dragged in
// from another program reach the file drop handler, text does not; a press
// carries the modifiers held, through its drag and release, and so does the
// wheel, and a button the events have no kind for (the middle one) reaches
// no view as another. Each build's test makes these views, drives them with
// its own real input and checks what they noted with the checks here.
//
// Sections: the rows · the views · the scene · a click just outside a
// scroll view · the checks · a window that opens under the resting pointer ·
// files dragged in · what a press carries.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Object.h"
#include "support/GLTriangle.h"
#include "support/ItemTree.h"
#include "support/ScrollObserverSpy.h"
#include "toolkit/core/JXGLView.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/core/JXView.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextView.h"
#include "toolkit/views/JXOutlineView.h"
#include "toolkit/views/JXScrollView.h"
#include "toolkit/views/JXTableView.h"

namespace jxtest {

// ---- the rows ---------------------------------------------------------------------------------
enum PointerBuilds { onGtk = 1, onWindows = 2, onMac = 4 };

enum class PointerAct {
    // The program scrolls a document holding a native table (or outline) and
    // a field below it: the table moves with the document, cut to the view,
    // and the field now where the unscrolled table was takes the click and
    // the typing.
    nativeInScrolledDocument,
    // The same with an OpenGL view (drawing jxgl::Triangle) in the table's
    // place: its pixels move with the document, cut to the view, and the
    // field takes the click and the typing. With `wheel` the user scrolls
    // (wheel notches down until kGLWheelLeast) in place of the program.
    glInScrolledDocument,
    // The user turns the wheel a notch in the middle of a drag: the steps and
    // the release after it name the document's pixel under the pointer, and
    // the program hears the scrolling. GTK scrolls at once; Windows' and
    // AppKit's tracking loops take only the pointer's moves and release, so
    // there the wheel scrolls once the button is up.
    wheelDuringDrag,
    // The user turns the wheel (notches down, negative up) from the program's
    // offset: the program reads the offset the document shows, its observer
    // heard it, and a press lands on the pixel pressed.
    wheelNotches,
    // The user drags the scroll bar's thumb: as for the wheel.
    barDragged,
};

struct PointerRow {
    const char* name;
    PointerAct act;
    int builds;
    bool outline = false;            // nativeInScrolledDocument: an outline in place of a table
    int32_t startOffset = 0;         // where the program scrolled the document first
    std::vector<int> notches = {};   // wheelNotches: each turn in order, + down, - up
    bool wheel = false;              // glInScrolledDocument: the user's wheel scrolls
};

inline const std::vector<PointerRow>& pointerRows() {
    static const std::vector<PointerRow> rows = {
        {"TableMovesWithItsScrolledDocument", PointerAct::nativeInScrolledDocument, onGtk | onWindows | onMac},
        {"OutlineMovesWithItsScrolledDocument", PointerAct::nativeInScrolledDocument, onGtk | onWindows | onMac, true},
        {"AWheelNotchDuringADragMovesTheDragWithTheDocument", PointerAct::wheelDuringDrag, onGtk | onWindows | onMac,
         false, 120},
        {"OneNotchDown", PointerAct::wheelNotches, onGtk | onWindows | onMac, false, 0, {1}},
        {"OneNotchUp", PointerAct::wheelNotches, onGtk | onWindows | onMac, false, 237, {-1}},
        {"ThreeNotchesDownOneUp", PointerAct::wheelNotches, onGtk | onWindows | onMac, false, 0, {1, 1, 1, -1}},
        {"TwoNotchesUpThenTwoDown", PointerAct::wheelNotches, onGtk | onWindows | onMac, false, 400, {-1, -1, 1, 1}},
        {"FiveNotchesUp", PointerAct::wheelNotches, onGtk | onWindows | onMac, false, 600, {-1, -1, -1, -1, -1}},
        {"TheBarDragged", PointerAct::barDragged, onGtk | onWindows | onMac},
        {"GLViewMovesWithItsScrolledDocument", PointerAct::glInScrolledDocument, onGtk | onWindows | onMac},
        {"GLViewMovesWithTheDocumentTheWheelScrolled", PointerAct::glInScrolledDocument, onGtk | onWindows | onMac,
         false, 0, {}, true},
    };
    return rows;
}

inline void PrintTo(const PointerRow& r, std::ostream* o) { *o << r.name; }

// The rows a build runs, for its parameterized test.
inline std::vector<PointerRow> pointerRowsFor(int build) {
    std::vector<PointerRow> out;
    for (const PointerRow& r : pointerRows())
        if (r.builds & build) out.push_back(r);
    return out;
}
inline std::string pointerRowName(const ::testing::TestParamInfo<PointerRow>& i) { return i.param.name; }

// ---- the views ---------------------------------------------------------------------------------
struct PointerHit {
    int kind;  // 1 press, 3 right press, 6 drag step, 7 release
    int x, y;
    bool operator==(const PointerHit&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const PointerHit& h) {
    return o << h.kind << "@(" << h.x << "," << h.y << ")";
}

// A view that draws a marker pixel of its own colour at each of its points
// `at` on a plain ground and notes, in its own pixels, where each event said
// the pointer was. A press follows its drag.
template <int N>
struct MarkedCanvas : JXView {
    static constexpr int kMarks = N;
    static constexpr uint32_t kGround = 0xFAFAF0;
    JXPoint at[kMarks] = {};
    std::vector<PointerHit> hits;
    std::atomic<int> noted{0};  // for a build whose hand waits on its own thread
    static uint32_t colour(int k) {
        static const uint32_t c[] = {0xFA0A0A, 0x0AFA0A, 0x0A0AFA, 0xFA0AFA};
        static_assert(N <= int(sizeof c / sizeof c[0]));
        return c[k];
    }
    void drawRect(JXGraphics* g, JXRect) override {
        g->fillRectRGB(bounds(), int(kGround >> 16), int(kGround >> 8 & 0xFF), int(kGround & 0xFF));
        for (int k = 0; k < kMarks; ++k)
            g->fillRectRGB(JXRect{at[k].x, at[k].y, 1, 1}, int(colour(k) >> 16), int(colour(k) >> 8 & 0xFF),
                           int(colour(k) & 0xFF));
    }
    void note(int kind, JXEvent* e) {
        const JXRect a = absoluteFrame();
        hits.push_back({kind, e->x - a.x, e->y - a.y});
        ++noted;
    }
    void mouseDown(JXEvent* e) override {
        note(1, e);
        trackMouse(e);
    }
    void rightMouseDown(JXEvent* e) override { note(3, e); }
    void mouseDragged(JXEvent* e) override { note(6, e); }
    void mouseUp(JXEvent* e) override { note(7, e); }
    int count(int kind) const {
        int n = 0;
        for (const PointerHit& h : hits) n += h.kind == kind;
        return n;
    }
    // Where each marker shows in a picture of w x h pixels (0xRRGGBB, rows
    // top to bottom), once every one shows there exactly once.
    static bool findMarks(const std::vector<uint32_t>& px, int w, int h, JXPoint shown[kMarks]) {
        if (px.size() < size_t(w) * size_t(h)) return false;
        int found[kMarks] = {};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < kMarks; ++k)
                    if ((px[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF) == colour(k)) {
                        ++found[k];
                        shown[k] = JXPoint{int16_t(x), int16_t(y)};
                    }
        for (int k = 0; k < kMarks; ++k)
            if (found[k] != 1) return false;
        return true;
    }
};

// The canvas of the document: its markers in the middle rows of what the
// document shows.
struct ContractCanvas : MarkedCanvas<3> {
    // Where the markers lie in the middle rows of what the document shows,
    // from the top of what it shows.
    static constexpr JXPoint kShownAt[kMarks] = {{23, 71}, {61, 97}, {97, 129}};
    // With `follow`, each paint puts the markers where its document shows
    // (for a hand that cannot ask the program where they went).
    JXScrollView* follow = nullptr;
    void drawRect(JXGraphics* g, JXRect r) override {
        if (follow) placeMarks(follow->scrollPx());
        MarkedCanvas::drawRect(g, r);
    }
    // The markers in the middle rows of what the document shows at offset
    // `off` (the canvas filling the document from its top).
    void placeMarks(int32_t off) {
        for (int k = 0; k < kMarks; ++k) at[k] = JXPoint{kShownAt[k].x, int16_t(off + kShownAt[k].y)};
    }
    void markFrom(int32_t off) {
        placeMarks(off);
        setNeedsDisplay();
    }
    // The document's offset when the release came (-1: none yet).
    JXScrollView* within = nullptr;
    int32_t offsetAtRelease = -1;
    void mouseUp(JXEvent* e) override {
        if (within) offsetAtRelease = within->scrollPx();
        MarkedCanvas::mouseUp(e);
    }
};

// A view of one colour (0xRRGGBB).
struct ContractSwatch : JXView {
    uint32_t rgb = 0;
    void drawRect(JXGraphics* g, JXRect) override {
        g->fillRectRGB(bounds(), int(rgb >> 16), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
    }
};
inline Ref<ContractSwatch> swatchOf(uint32_t rgb) {
    Ref<ContractSwatch> p = make<ContractSwatch>();
    p->rgb = rgb;
    return p;
}

// The rows of the table: "row 0" … "row 39".
struct ContractRows : Object, JXTableDataSource {
    std::vector<std::string> names;
    ContractRows() {
        for (int i = 0; i < 40; ++i) names.push_back("row " + std::to_string(i));
    }
    int32_t numberOfRows(JXTableView*) override { return int32_t(names.size()); }
    const char* valueForCell(JXTableView*, int32_t row, int32_t) override { return names[size_t(row)].c_str(); }
};

// ---- the scene ---------------------------------------------------------------------------------
// A window of 320 by 300: a strip of kAbove right above a scroll view at
// kScroll, its document 2000 tall. For nativeInScrolledDocument the document
// holds a ground of kGround, the table (or outline) at kTable, a swatch of
// kSwatch and the field below it, and the program scrolls to kNativeOffset:
// the table's last rows then show at the view's top, and the swatch and the
// field where the unscrolled table was. For glInScrolledDocument an OpenGL
// view takes the table's place, the ground around it (nothing drawn beneath
// it), and the document is scrolled to kGLOffset (or by the user's wheel
// from 0 to at least kGLWheelLeast): the GL view's lower part then shows at
// the view's top, the swatch and the field where it was. Otherwise a marked
// canvas fills it.
struct PointerScene {
    static constexpr JXRect kScroll{20, 40, 280, 220};
    static constexpr JXRect kStrip{20, 20, 280, 20};
    static constexpr uint32_t kAbove = 0xC83C3C, kGround = 0x3C78B4, kSwatch = 0x28B43C;
    static constexpr JXRect kTable{10, 60, 200, 120};
    static constexpr JXRect kSwatchAt{10, 236, 200, 20};
    static constexpr JXRect kField{10, 262, 200, 26};
    static constexpr int32_t kNativeOffset = 170;
    static constexpr int32_t kDocH = 2000;
    // The GL view's frame: kGLBody with a band of kGLBand over its bottom
    // kGLBandRows rows (so what shows tells which part of it shows).
    static constexpr uint32_t kGLBody = jxgl::kBlue, kGLBand = jxgl::kYellow;
    static constexpr int kGLBandRows = 30;
    static constexpr int32_t kGLOffset = 130, kGLWheelLeast = 110;

    const PointerRow& row;
    Ref<JXScrollView> scroll;
    Ref<ContractCanvas> canvas;
    Ref<JXTableView> table;
    Ref<JXGLView> gl;
    Ref<JXTextField> field;
    Ref<ContractRows> rows;
    Ref<ItemTree> tree;
    Ref<ScrollSpy> spy = make<ScrollSpy>();

    explicit PointerScene(const PointerRow& r) : row(r) {}

    // Builds the scene in `root` (the window's content, 320 by 300).
    void build(JXView* root) {
        root->addSubview(swatchOf(kAbove), kStrip);
        scroll = make<JXScrollView>();
        root->addSubview(scroll, kScroll);
        scroll->setDocumentHeight(kDocH);
        Ref<JXView> doc = scroll->document();
        if (row.act == PointerAct::glInScrolledDocument) {
            // The ground around the GL view: a build may show GL beneath the
            // paint of the views under it.
            const int16_t w = int16_t(kScroll.w - 20), below = int16_t(kTable.y + kTable.h);
            doc->addSubview(swatchOf(kGround), JXRect{0, 0, w, kTable.y});
            doc->addSubview(swatchOf(kGround), JXRect{0, kTable.y, kTable.x, kTable.h});
            doc->addSubview(swatchOf(kGround), JXRect{int16_t(kTable.x + kTable.w), kTable.y,
                                                      int16_t(w - kTable.x - kTable.w), kTable.h});
            doc->addSubview(swatchOf(kGround), JXRect{0, below, w, int16_t(600 - below)});
            gl = make<JXGLView>();
            doc->addSubview(gl, kTable);
            doc->addSubview(swatchOf(kSwatch), kSwatchAt);
            field = make<JXTextField>();
            doc->addSubview(field, kField);
        } else if (row.act == PointerAct::nativeInScrolledDocument) {
            doc->addSubview(swatchOf(kGround), JXRect{0, 0, int16_t(kScroll.w - 20), 600});
            if (row.outline) {
                tree = make<ItemTree>();
                std::vector<Ref<Item>> items;
                for (int i = 0; i < 40; ++i) items.push_back(item(("item " + std::to_string(i)).c_str()));
                tree->root = item("", items);
                Ref<JXOutlineView> o = make<JXOutlineView>();
                table = Ref<JXTableView>(o.get());
                doc->addSubview(o, kTable);
                o->addColumn("Name", 180);
                o->setOutlineSource(tree);
            } else {
                rows = make<ContractRows>();
                table = make<JXTableView>();
                doc->addSubview(table, kTable);
                table->addColumn("Name", 180);
                table->setDataSource(rows);
            }
            table->reloadData();
            doc->addSubview(swatchOf(kSwatch), kSwatchAt);
            field = make<JXTextField>();
            doc->addSubview(field, kField);
        } else {
            canvas = make<ContractCanvas>();
            canvas->within = scroll.get();
            doc->addSubview(canvas, JXRect{0, 0, int16_t(kScroll.w - 20), int16_t(kDocH)});
        }
        scroll->setScrollObserver(spy);
    }
    // The program's first scrolling, once the window shows.
    int32_t firstOffset() const {
        if (row.act == PointerAct::glInScrolledDocument) return row.wheel ? 0 : kGLOffset;
        return row.act == PointerAct::nativeInScrolledDocument ? kNativeOffset : row.startOffset;
    }

    // One frame of the GL view, once its window shows: kGLBody, the band
    // over its bottom rows. GL functions are found through `lookup` (the
    // driver's glProc when null). False when the build gives it no GL.
    bool paintGL(jxgl::Triangle::Lookup lookup = nullptr) {
        using ClearColor = void (*)(float, float, float, float);
        using Cap = void (*)(unsigned);
        using Scissor = void (*)(int, int, int, int);
        if (!gl || !gDriver || !gl->makeGL()) return false;
        if (!lookup) lookup = [](const char* name) { return gDriver ? gDriver->glProc(name) : nullptr; };
        auto clearColor = reinterpret_cast<ClearColor>(lookup("glClearColor"));
        auto clear = reinterpret_cast<Cap>(lookup("glClear"));
        auto enable = reinterpret_cast<Cap>(lookup("glEnable"));
        auto disable = reinterpret_cast<Cap>(lookup("glDisable"));
        auto scissor = reinterpret_cast<Scissor>(lookup("glScissor"));
        int32_t w = 0, h = 0;
        if (!clearColor || !clear || !enable || !disable || !scissor || !gl->drawableSize(&w, &h)) return false;
        gDriver->resizeGL(gl, w, h);
        auto fill = [&](uint32_t rgb) {
            clearColor(float(rgb >> 16) / 255.0f, float(rgb >> 8 & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f, 1.0f);
            clear(0x4000 /* colour buffer */);
        };
        fill(kGLBody);
        enable(0x0C11 /* scissor test */);
        scissor(0, 0, w, h * kGLBandRows / kTable.h);  // GL's rows count from the bottom
        fill(kGLBand);
        disable(0x0C11);
        gl->presentGL();
        return true;
    }

    // Window points, for a document scrolled by `off`.
    static JXPoint shownAt(JXRect inDoc, int dx, int dy, int32_t off) {
        return JXPoint{int16_t(kScroll.x + inDoc.x + dx), int16_t(kScroll.y + inDoc.y + dy - off)};
    }
    // Where to look: the swatch's middle, the strip above the scroll view over
    // the table's column, the table's last rows at the view's top, and the
    // field's middle.
    static JXPoint swatchPoint() { return shownAt(kSwatchAt, 100, 10, kNativeOffset); }
    static JXPoint abovePoint() { return JXPoint{int16_t(kScroll.x + kTable.x + 60), int16_t(kScroll.y - 6)}; }
    static JXPoint tableTailPoint() { return JXPoint{int16_t(kScroll.x + kTable.x + 60), int16_t(kScroll.y + 4)}; }
    static JXPoint fieldPoint() { return shownAt(kField, 60, 13, kNativeOffset); }

    // For the GL view with the document at `off`: the swatch's and the
    // field's middles, and where two of the GL view's rows (one of its body,
    // one of its band) lie in the window, down its middle column; a row
    // scrolled out of the view must show no GL there.
    static JXPoint swatchPoint(int32_t off) { return shownAt(kSwatchAt, 100, 10, off); }
    static JXPoint fieldPoint(int32_t off) { return shownAt(kField, 60, 13, off); }
    static constexpr int kGLRows[2] = {75, 105};
    static JXPoint glRowPoint(int k, int32_t off) { return shownAt(kTable, kTable.w / 2, kGLRows[k], off); }
    static bool insideView(JXPoint p) { return p.y >= kScroll.y + 2 && p.y < kScroll.y + kScroll.h - 2; }
    // The window above the strip, over the GL view's column: nothing of the
    // document may show there.
    static JXPoint beyondPoint() { return JXPoint{int16_t(kScroll.x + kTable.x + 60), int16_t(kStrip.y - 4)}; }
};

// ---- a click just outside a scroll view --------------------------------------------------------
// A text view of a scroll view's document that reaches past an edge of the
// scroll view: a click on the window just outside that edge, where the user
// sees the window's background, must not reach it.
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

// ---- the checks --------------------------------------------------------------------------------
// The colours a build read at the scene's points, the field's text after the
// user clicked it and typed "hello", and the table's selection.
struct NativeSeen {
    int swatch = -1, above = -1, tableTail = -1;
    std::string fieldText;
    int32_t selectedRows = -1;
};
inline void expectNativeMovedWithDocument(const PointerScene& s, const NativeSeen& seen) {
    EXPECT_EQ(s.scroll->scrollOffset(), PointerScene::kNativeOffset);
    EXPECT_EQ(seen.swatch, int(PointerScene::kSwatch))
        << "the document's swatch is covered where the unscrolled table was";
    EXPECT_EQ(seen.above, int(PointerScene::kAbove)) << "the table shows outside its scroll view";
    EXPECT_NE(seen.tableTail, int(PointerScene::kGround)) << "the table's last rows do not show at the view's top";
    EXPECT_NE(seen.tableTail, -1);
    EXPECT_EQ(seen.fieldText, "hello") << "the field under the pointer did not take the click and the typing";
    EXPECT_EQ(seen.selectedRows, 0) << "the click meant for the field selected a row";
}

// The colours a build read at the GL scene's points (glRowPoint 0 and 1,
// swatchPoint, abovePoint, beyondPoint) with the document at `offset`, and
// the field's text after the user clicked it and typed "hello".
struct GLSeen {
    int32_t offset = -1;
    int glRow[2] = {-1, -1};
    int swatch = -1, above = -1, beyond = -1;
    std::string fieldText;
};
inline void expectGLMovedWithDocument(const PointerScene& s, const GLSeen& seen) {
    using S = PointerScene;
    if (s.row.wheel) EXPECT_GE(seen.offset, S::kGLWheelLeast);
    else EXPECT_EQ(seen.offset, S::kGLOffset);
    // The case shows the fault only with the field where the unscrolled GL view was.
    const int fieldRow = S::kField.y + 13 - seen.offset;
    EXPECT_TRUE(fieldRow >= S::kTable.y && fieldRow < S::kTable.y + S::kTable.h)
        << "the document at " << seen.offset << " puts the field elsewhere";
    EXPECT_EQ(s.scroll->scrollOffset(), seen.offset);
    int shownRows = 0;
    for (int k = 0; k < 2; ++k) {
        const JXPoint p = S::glRowPoint(k, seen.offset);
        if (S::insideView(p)) {
            ++shownRows;
            const int want = int(S::kGLRows[k] >= S::kTable.h - S::kGLBandRows ? S::kGLBand : S::kGLBody);
            EXPECT_EQ(seen.glRow[k], want) << "the GL view's row " << S::kGLRows[k] << " does not show at ("
                                           << p.x << ", " << p.y << ")";
        } else {
            EXPECT_NE(seen.glRow[k], int(S::kGLBody)) << "the GL view shows outside its scroll view";
            EXPECT_NE(seen.glRow[k], int(S::kGLBand)) << "the GL view shows outside its scroll view";
        }
    }
    EXPECT_GT(shownRows, 0) << "the scene shows none of the GL view's rows";
    EXPECT_EQ(seen.swatch, int(S::kSwatch)) << "the document's swatch is covered where the unscrolled GL view was";
    EXPECT_EQ(seen.above, int(S::kAbove)) << "the GL view shows outside its scroll view";
    EXPECT_NE(seen.beyond, int(S::kGLBody)) << "the GL view shows outside its scroll view";
    EXPECT_NE(seen.beyond, int(S::kGLBand)) << "the GL view shows outside its scroll view";
    EXPECT_EQ(seen.fieldText, "hello") << "the field under the pointer did not take the click and the typing";
}

// After the user's scrolling: the program reads the offset the document shows
// (`shown`, found from the markers on the screen), and its observer heard it.
inline void expectUserScrollReported(const PointerScene& s, int32_t shown) {
    EXPECT_EQ(s.scroll->scrollOffset(), shown) << "scrollOffset() is not the offset shown";
    ASSERT_FALSE(s.spy->heard.empty()) << "the observer heard none of the user's scrolling";
    EXPECT_EQ(s.spy->heard.back(), shown) << "the observer's last offset is not the one shown";
}

// A drag on the canvas: the press on marker 0 (at m0, its place in the
// canvas then), a step onto marker 1 (at m1), a wheel notch down, a step one
// pixel right, the release there. The document had scrolled by `d` when the
// release came (0 where the build keeps the wheel for after the drag): the
// press and the steps before the wheel name the pixels under the pointer at
// the first offset, the step after it and the release the pixel under the
// pointer with the document scrolled by `d`.
inline void expectDragFollowedTheDocument(const ContractCanvas& c, JXPoint m0, JXPoint m1, int32_t d) {
    const PointerHit after{6, m1.x + 1, m1.y + int(d)};
    ASSERT_GE(c.hits.size(), 3u) << ::testing::PrintToString(c.hits);
    EXPECT_EQ(c.hits.front(), (PointerHit{1, m0.x, m0.y}));
    EXPECT_EQ(c.hits.back(), (PointerHit{7, after.x, after.y})) << ::testing::PrintToString(c.hits);
    // The steps: onto marker 1, then, after the wheel, one pixel right of
    // where marker 1 went.
    bool sawAfter = false;
    for (size_t i = 1; i + 1 < c.hits.size(); ++i) {
        const PointerHit h = c.hits[i];
        if (h == after) sawAfter = true;
        else EXPECT_EQ(h, (PointerHit{6, m1.x, m1.y})) << "step " << i;
    }
    EXPECT_TRUE(sawAfter) << "no step after the wheel named the pixel under the pointer: "
                          << ::testing::PrintToString(c.hits);
}

// The canvas heard exactly `want` (moves and other kinds aside).
inline void expectCanvasHeard(const ContractCanvas& c, int kind, JXPoint want) {
    std::vector<PointerHit> got;
    for (const PointerHit& h : c.hits)
        if (h.kind == kind) got.push_back(h);
    const std::vector<PointerHit> one{PointerHit{kind, want.x, want.y}};
    EXPECT_EQ(got, one)
        << "all: " << ::testing::PrintToString(c.hits);
}

// ---- a window that opens under the resting pointer --------------------------------------------
// The pointer rests where a view of a window about to open will be; the
// window opens under it with another field focused, and the user clicks
// without moving the pointer first, then types. The click focuses the view
// under the pointer and the keys reach it, round after round, each with a
// window of its own. A row a build cannot make is skipped there by name.
enum class RestTarget { nativeField, drawnField, selfDrawn };

struct RestingRow {
    const char* name;
    RestTarget target;
    int builds;
    const char* whyNot = nullptr;  // on the other builds
};

inline const std::vector<RestingRow>& restingRows() {
    static const std::vector<RestingRow> rows = {
        {"NativeField", RestTarget::nativeField, onGtk | onWindows | onMac},
        {"DrawnField", RestTarget::drawnField, onGtk, "every text field of this build is a native one"},
        {"SelfDrawn", RestTarget::selfDrawn, onGtk | onWindows | onMac},
    };
    return rows;
}
inline void PrintTo(const RestingRow& r, std::ostream* o) { *o << r.name; }
inline std::string restingRowName(const ::testing::TestParamInfo<RestingRow>& i) { return i.param.name; }

// Each row's rounds: a window opened, clicked, typed into and closed.
inline constexpr int kRestingRounds = 3;
inline constexpr const char* kRestingTyped = "abc";

// A view that draws itself and keeps the letters typed into it.
struct LetterPad : JXView {
    std::string typed;
    bool acceptsFirstResponder() override { return true; }
    void drawRect(JXGraphics* g, JXRect) override { g->fillRectRGB(bounds(), 200, 220, 240); }
    void keyDown(JXEvent* e) override {
        if (e->key >= 'a' && e->key <= 'z') typed += char(e->key);
    }
};

// The window: 300 by 180, titled "at rest", a focused field (the decoy) at
// the top and the target below it. For the toolkit-drawn field, the build
// asks for `padTo`: plain views before the field until its index reaches it
// (past the native ones its bridge makes).
struct RestingScene {
    static constexpr JXRect kWindow{0, 0, 300, 180};
    static constexpr JXRect kDecoy{20, 20, 240, 28};
    static constexpr JXRect kTarget{20, 80, 240, 60};
    static constexpr const char* kTitle = "at rest";

    const RestingRow& row;
    Ref<JXTextField> decoy;
    Ref<JXView> target;
    std::vector<Ref<JXView>> pads;

    explicit RestingScene(const RestingRow& r) : row(r) {}
    // Builds the views in `root`, which must be in its window's tree.
    void build(JXView* root, int32_t padTo = 0) {
        decoy = make<JXTextField>();
        root->addSubview(decoy, kDecoy);
        if (row.target == RestTarget::drawnField)
            while (pads.size() < size_t(padTo) + 8 && (pads.empty() || pads.back()->index() < padTo - 1)) {
                Ref<JXView> v = make<JXView>();
                root->addSubview(v, JXRect{0, 0, 1, 1});
                pads.push_back(v);
            }
        if (row.target == RestTarget::selfDrawn) target = make<LetterPad>();
        else target = make<JXTextField>();
        root->addSubview(target, kTarget);
    }
    // Where the user clicks, in the window's content.
    static JXPoint clickPoint() { return JXPoint{int16_t(kTarget.x + 30), int16_t(kTarget.y + kTarget.h / 2)}; }
    // What the target holds of the letters typed.
    std::string typed() const {
        if (row.target == RestTarget::selfDrawn) return static_cast<const LetterPad*>(target.get())->typed;
        return static_cast<const JXTextField*>(target.get())->text();
    }
};

// After the click and the letters: the target took the focus and every
// letter, the decoy none.
inline void expectRestingClickTook(const RestingScene& s, const JXResponder* firstResponder) {
    EXPECT_EQ(firstResponder, static_cast<const JXResponder*>(s.target.get())) << "the click did not focus the view under the pointer";
    EXPECT_EQ(s.typed(), kRestingTyped) << "the keys typed after the click did not reach the view";
    EXPECT_STREQ(s.decoy->text(), "") << "the keys went to the field focused before the click";
}

// ---- files dragged in --------------------------------------------------------------------------
// Another program drags something onto a window of the program and lets go
// in the middle of it. What the other program offers, as each platform
// offers it: file paths (GTK: a URI list; Windows: a file drop list; macOS:
// file URLs), with or without the same as text, or text alone. What the
// program must get: each file once, in order, through its file drop
// handler with the window and a point inside it; text is not a file and no
// row, so neither the file nor the row drop handler hears it.
struct DragInRow {
    const char* name;
    std::vector<std::string> files;  // names in the build's folder; none: text alone
    bool withText;                   // the offer also holds text (the paths, or words)
    int builds = onGtk | onWindows | onMac;
    const char* whyNot = nullptr;
};

inline const std::vector<DragInRow>& dragInRows() {
    static const std::vector<DragInRow> rows = {
        {"AFileOfferedWithText", {"jx drop \xC3\xA9t\xC3\xA9.txt"}, true},
        {"AFileAlone", {"jx drop \xC3\xA9t\xC3\xA9.txt"}, false},
        {"TextAlone", {}, true},
        {"TwoFilesOfferedWithText", {"jx drop one.txt", "jx drop \xE6\x97\xA5\xE6\x9C\xAC.txt"}, true},
    };
    return rows;
}
inline void PrintTo(const DragInRow& r, std::ostream* o) { *o << r.name; }
inline std::string dragInRowName(const ::testing::TestParamInfo<DragInRow>& i) { return i.param.name; }

// The text offered when the row holds no file: words, not a path.
inline constexpr const char* kDraggedWords = "hello from elsewhere";

// The row's paths in `folder`, joined with `sep`.
inline std::vector<std::string> dragInPaths(const DragInRow& r, const std::string& folder, char sep) {
    std::vector<std::string> out;
    for (const std::string& f : r.files) out.push_back(folder + sep + f);
    return out;
}
// The text the offer holds with the files: their paths, a line each.
inline std::string dragInText(const DragInRow& r, const std::string& folder, char sep) {
    if (r.files.empty()) return kDraggedWords;
    std::string s;
    for (const std::string& p : dragInPaths(r, folder, sep)) s += (s.empty() ? "" : "\n") + p;
    return s;
}

// What the program's handlers heard.
struct DragInHeard {
    struct Drop {
        std::string text;
        int32_t window, x, y;
    };
    std::vector<Drop> files, rows;
};

// The program heard the row's files, each once and in order, on `window`
// within its content of w by h, and no row.
inline void expectDragInHeard(const DragInRow& r, const std::vector<std::string>& paths, const DragInHeard& h,
                              int32_t window, int w, int h2) {
    std::vector<std::string> got;
    for (const DragInHeard::Drop& d : h.files) {
        got.push_back(d.text);
        EXPECT_EQ(d.window, window) << d.text;
        EXPECT_TRUE(d.x >= 0 && d.y >= 0 && d.x < w && d.y < h2) << d.text << " at " << d.x << "," << d.y;
    }
    if (r.files.empty()) EXPECT_TRUE(got.empty()) << "text reached the file drop handler as " << ::testing::PrintToString(got);
    else EXPECT_EQ(got, paths) << "the files dropped are not the files dragged";
    EXPECT_TRUE(h.rows.empty()) << "the drag reached the row drop handler as " << h.rows.front().text;
}

// ---- what a press carries ------------------------------------------------------------------------
// The user presses a button over a self-drawn view, with Shift or Control
// held or none: the view hears the press with the modifiers held and its
// place in a multi-click, its drag's steps and its release with them too,
// and a wheel notch with them; a middle press reaches it as nothing at all
// (the events have no kind for it, and it is not a left press). The view
// lies in the window, or in a scroll view's document. To tell a middle
// press that came to nothing from one still on its way, a plain left click
// follows it and the view hears only that.
enum class PressButton { left, middle, right };
enum class PressAct { click, drag, wheel };
enum class PressPlace { window, scrollView };

struct PressRow {
    const char* name;
    PressAct act;
    PressButton button;
    uint16_t modifiers;  // held through the act: JX_MOD_CTRL, 1 for Shift, or 0
    PressPlace place;
    int builds = onGtk | onWindows | onMac;
    const char* whyNot = nullptr;
};

inline constexpr const char* kMacSecondaryClick =
    "Control with a click is the Mac's secondary click: it reaches the program as a right press";

inline const std::vector<PressRow>& pressRows() {
    using B = PressButton;
    using A = PressAct;
    using P = PressPlace;
    static const std::vector<PressRow> rows = {
        {"APlainClick", A::click, B::left, 0, P::window},
        {"AShiftClick", A::click, B::left, 1, P::window},
        {"ACtrlClick", A::click, B::left, JX_MOD_CTRL, P::window, onGtk | onWindows, kMacSecondaryClick},
        {"ACtrlShiftClick", A::click, B::left, JX_MOD_CTRL | 1, P::window, onGtk | onWindows, kMacSecondaryClick},
        {"AShiftClickInAScrollView", A::click, B::left, 1, P::scrollView},
        {"ACtrlClickInAScrollView", A::click, B::left, JX_MOD_CTRL, P::scrollView, onGtk | onWindows,
         kMacSecondaryClick},
        {"AShiftDrag", A::drag, B::left, 1, P::window},
        {"ACtrlDragInAScrollView", A::drag, B::left, JX_MOD_CTRL, P::scrollView, onGtk | onWindows,
         kMacSecondaryClick},
        {"AShiftRightClick", A::click, B::right, 1, P::window},
        {"ACtrlRightClickInAScrollView", A::click, B::right, JX_MOD_CTRL, P::scrollView},
        {"ACtrlWheelNotch", A::wheel, B::left, JX_MOD_CTRL, P::window},
        {"AShiftWheelNotch", A::wheel, B::left, 1, P::window},
        {"AMiddleClick", A::click, B::middle, 0, P::window},
        {"AMiddleClickInAScrollView", A::click, B::middle, 0, P::scrollView},
        {"AMiddleDrag", A::drag, B::middle, 0, P::window},
    };
    return rows;
}
inline void PrintTo(const PressRow& r, std::ostream* o) { *o << r.name; }
inline std::string pressRowName(const ::testing::TestParamInfo<PressRow>& i) { return i.param.name; }

// What the view heard of one event: its kind (JXEventKind), the modifiers
// and, for a press, its place in a multi-click.
struct PressHeard {
    int kind;
    uint16_t modifiers;
    int32_t clicks = 0;
    bool operator==(const PressHeard&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const PressHeard& h) {
    return o << "{kind " << h.kind << ", modifiers " << h.modifiers << ", clicks " << h.clicks << "}";
}

// A view that notes each pointer event it hears; a press tracks its drag.
struct PressPad : JXView {
    std::vector<PressHeard> heard;
    std::atomic<int> noted{0};  // for a build whose hand waits on its own thread
    void drawRect(JXGraphics* g, JXRect) override { g->fillRectRGB(bounds(), 230, 240, 200); }
    void note(JXEvent* e, int32_t clicks = 0) {
        heard.push_back({int(e->kind), e->modifiers, clicks});
        ++noted;
    }
    void mouseDown(JXEvent* e) override {
        note(e, e->a);
        trackMouse(e);
    }
    void mouseDragged(JXEvent* e) override { note(e); }
    void mouseUp(JXEvent* e) override { note(e); }
    void rightMouseDown(JXEvent* e) override { note(e); }
    void scrollWheel(JXEvent* e) override { note(e); }
    int count(int kind) const {
        int n = 0;
        for (const PressHeard& h : heard) n += h.kind == kind;
        return n;
    }
};

// A window of 320 by 300: the pad at kPad in the window, or filling the
// document (600 tall) of a scroll view at kScroll.
struct PressScene {
    static constexpr JXRect kPad{40, 40, 240, 200};
    static constexpr JXRect kScroll{40, 40, 240, 200};
    const PressRow& row;
    Ref<PressPad> pad = make<PressPad>();
    Ref<JXScrollView> scroll;

    explicit PressScene(const PressRow& r) : row(r) {}
    // `root` must be in its window's tree (a scroll view makes its document there).
    void build(JXView* root) {
        if (row.place == PressPlace::window) {
            root->addSubview(pad, kPad);
            return;
        }
        scroll = make<JXScrollView>();
        root->addSubview(scroll, kScroll);
        scroll->setDocumentHeight(600);
        scroll->document()->addSubview(pad, JXRect{0, 0, int16_t(kScroll.w - 20), 600});
    }
    // Where the user presses, in the window's content: inside the pad, away
    // from a scroll view's bar; a drag moves 30 pixels right and 20 down.
    static JXPoint pressPoint() { return JXPoint{int16_t(kPad.x + 60), int16_t(kPad.y + 60)}; }
    static JXPoint dragPoint() { return JXPoint{int16_t(kPad.x + 90), int16_t(kPad.y + 80)}; }
    // How many events the pad hears when the act has arrived (a middle act
    // with the plain click after it).
    int heardWhenDone() const {
        if (row.button == PressButton::middle) return 2;
        switch (row.act) {
        case PressAct::click: return row.button == PressButton::right ? 1 : 2;
        case PressAct::drag: return 3;
        case PressAct::wheel: return 1;
        }
        return 1;
    }
    bool done() const {
        if (row.act == PressAct::drag && row.button == PressButton::left)
            return pad->count(JXEventMouseUp) == 1;
        return int(pad->heard.size()) >= heardWhenDone();
    }
};

// What the pad heard is the row's act with the row's modifiers on every
// event: a click's press (a single press) and release, a drag's press, its
// steps and release, a right press, a wheel notch; a middle act nothing but
// the plain left click that followed it.
inline void expectPressCarried(const PressScene& s) {
    const PressRow& r = s.row;
    const std::vector<PressHeard>& h = s.pad->heard;
    const std::string all = ::testing::PrintToString(h);
    if (r.button == PressButton::middle) {
        const std::vector<PressHeard> want = {{JXEventMouseDown, 0, 1}, {JXEventMouseUp, 0, 0}};
        EXPECT_EQ(h, want) << "a middle press reached the view as a press of the left button or another";
        return;
    }
    const uint16_t m = r.modifiers;
    if (r.act == PressAct::wheel) {
        EXPECT_EQ(h, (std::vector<PressHeard>{{JXEventWheel, m, 0}}));
        return;
    }
    if (r.button == PressButton::right) {
        EXPECT_EQ(h, (std::vector<PressHeard>{{JXEventRightMouseDown, m, 0}}));
        return;
    }
    ASSERT_GE(h.size(), r.act == PressAct::drag ? 3u : 2u) << all;
    EXPECT_EQ(h.front(), (PressHeard{JXEventMouseDown, m, 1})) << all;
    EXPECT_EQ(h.back(), (PressHeard{JXEventMouseUp, m, 0})) << all;
    size_t steps = 0;
    for (size_t i = 1; i + 1 < h.size(); ++i) {
        EXPECT_EQ(h[i], (PressHeard{JXEventMouseDragged, m, 0})) << "event " << i << " of " << all;
        ++steps;
    }
    if (r.act == PressAct::drag) EXPECT_GE(steps, 1u) << "the drag made no step: " << all;
    else EXPECT_EQ(steps, 0u) << "the click made steps: " << all;
}

}  // namespace jxtest
