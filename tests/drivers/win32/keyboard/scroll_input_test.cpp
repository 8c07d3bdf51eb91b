// Real presses, right presses, drags and releases (SendInput) in a scroll
// view's document on the Windows driver under Wine: every event names the
// document's pixel under the pointer, wherever the scroll view sits in its
// window (in a pane, a split view's pane, a tab, another scroll view's
// document) and however far each is scrolled. The document draws a marker
// pixel at each point the hand visits; the hand finds each marker on the
// screen and puts the pointer on it. Real input goes to the shared display,
// so the suite runs alone (see tests/CMakeLists.txt).
//
// Sections: fixture · the hand · cases.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "drivers/win32/JXWin32Driver.h"
#include "support/win32/W32Fixture.h"
#include "support/win32/W32Input.h"
#include "support/win32/W32Watchdog.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXGLView.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/views/JXScrollView.h"
#include "toolkit/views/JXSplitView.h"
#include "toolkit/views/JXTabView.h"

namespace {

// ---- fixture ---------------------------------------------------------------------------------
struct DocPt {
    int32_t x = -1, y = -1;
    bool operator==(const DocPt& o) const { return x == o.x && y == o.y; }
};
std::string showPt(const DocPt& p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }

// The points the hand visits, in the document view's own pixels, each drawn
// as one pixel of its own colour on white: the press, two drag steps and the
// release (reached by a last step).
constexpr int kMarks = 4;
constexpr COLORREF kMarkColour[kMarks] = {RGB(250, 10, 10), RGB(10, 250, 10), RGB(10, 10, 250), RGB(250, 10, 250)};
// A pixel of the row just above what a scrolled document shows: on the
// screen while the container still shows the document unscrolled (a repaint
// after the scroll not yet on the screen), when the markers are elsewhere.
constexpr COLORREF kStaleColour = RGB(250, 250, 10);

// Where each press, drag step and release of a tracking said the pointer
// was, in the tracking view's own pixels.
struct Notes {
    std::mutex m;
    DocPt press, release, rightPress;
    std::vector<DocPt> steps;
    std::atomic<int> pressed{0}, stepped{0}, released{0}, rightPressed{0};

    // From the hand, with no tracking under way: the notes start over.
    void forget() {
        std::lock_guard<std::mutex> l(m);
        press = release = DocPt{};
        steps.clear();
        pressed = stepped = released = 0;
    }
    // Before the right press the hand makes after the drag.
    void forgetRight() {
        std::lock_guard<std::mutex> l(m);
        rightPress = DocPt{};
        rightPressed = 0;
    }
};

// A view of any kind that tracks a press and notes, in its own pixels,
// where its events said the pointer was.
template <class Base>
class Noting : public Base {
public:
    Notes* notes = nullptr;
    DocPt own(const JXEvent* e) const {
        const JXRect a = this->absoluteFrame();
        return DocPt{e->x - a.x, e->y - a.y};
    }
    void mouseDown(JXEvent* e) override {
        {
            std::lock_guard<std::mutex> l(notes->m);
            notes->press = own(e);
        }
        ++notes->pressed;
        this->trackMouse(e);
    }
    void mouseDragged(JXEvent* e) override {
        {
            std::lock_guard<std::mutex> l(notes->m);
            notes->steps.push_back(own(e));
        }
        ++notes->stepped;
    }
    void mouseUp(JXEvent* e) override {
        {
            std::lock_guard<std::mutex> l(notes->m);
            notes->release = own(e);
        }
        ++notes->released;
    }
    void rightMouseDown(JXEvent* e) override {
        {
            std::lock_guard<std::mutex> l(notes->m);
            notes->rightPress = own(e);
        }
        ++notes->rightPressed;
    }
};

// A view that draws the markers (and notes its tracking when it takes the press).
class MarkedCanvas : public Noting<JXView> {
public:
    DocPt marks[kMarks];
    int32_t staleRow = -1;
    void drawRect(JXGraphics* g, JXRect) override {
        g->fillRectRGB(bounds(), 255, 255, 255);
        if (staleRow >= 0)
            g->fillRectRGB(JXRect{30, int16_t(staleRow), 1, 1}, GetRValue(kStaleColour), GetGValue(kStaleColour),
                           GetBValue(kStaleColour));
        for (int k = 0; k < kMarks; ++k)
            g->fillRectRGB(JXRect{int16_t(marks[k].x), int16_t(marks[k].y), 1, 1}, GetRValue(kMarkColour[k]),
                           GetGValue(kMarkColour[k]), GetBValue(kMarkColour[k]));
    }
};

// A shield over the canvas, at its frame (a layer that keeps presses from
// native controls of the document): it hands the canvas what it is given.
class CanvasShield : public JXShieldView {
public:
    MarkedCanvas* canvas = nullptr;
    void mouseDown(JXEvent* e) override { canvas->mouseDown(e); }
    void mouseDragged(JXEvent* e) override { canvas->mouseDragged(e); }
    void mouseUp(JXEvent* e) override { canvas->mouseUp(e); }
    void rightMouseDown(JXEvent* e) override { canvas->rightMouseDown(e); }
};

// Who takes the hand's press: the canvas, a shield over it, or an OpenGL
// view (a native child window of its own) beside it, kGlShift pixels to the
// right, the same size, whose pixels the hand finds from the canvas's
// markers.
enum class Taker { canvas, shield, gl };
constexpr int16_t kCanvasW = 96, kGlShift = 100;

// What holds the scroll view: the root, a pane placed at (sx, sy) (a pane
// beside a toolbar), the document of another scroll view placed there, or
// the content view the window is opened with, as an application written
// from the README builds it (its scroll view's document filled once the
// window is open, a row of buttons above and a menu bar when asked).
enum class Holder { root, pane, outerScroll, content };

// What holds the whole arrangement (a holder other than the content view):
// the root, a split view's second pane, the first tab's content.
enum class Around { root, split, tab };

struct Placement {
    int16_t sx = 0, sy = 0;
    int32_t offset = 0;
    Holder holder = Holder::root;
    bool nested = false;  // the canvas in a view of the document at (4, 10)
    Taker taker = Taker::canvas;
    bool docAtFrame = false;  // the document given the scroll view's own frame
    bool buttons = false, menu = false;
    bool moved = false;  // the window moved once open
    bool glContext = false;  // the OpenGL view's context made once the window is open
    int32_t outerOffset = 0;  // how far the other scroll view is scrolled
    Around around = Around::root;

    std::string describe() const {
        static const char* const holders[] = {"", " in a pane", " in another scroll view's document",
                                              " in the window's content view"};
        static const char* const takers[] = {"", ", a shield over the canvas", ", an OpenGL view taking the press"};
        return "scroll view at (" + std::to_string(sx) + "," + std::to_string(sy) + ")" + holders[int(holder)] +
               ", scrolled by " + std::to_string(offset) + (nested ? ", the canvas in a view of the document" : "") +
               takers[int(taker)] + (docAtFrame ? ", the document given the scroll view's frame" : "") +
               (buttons ? ", buttons above" : "") + (menu ? ", a menu bar" : "") + (moved ? ", the window moved" : "") +
               (glContext ? ", with its context" : "") +
               (outerOffset ? ", that one scrolled by " + std::to_string(outerOffset) : "") +
               (around == Around::split ? ", all in a split view's pane" : around == Around::tab ? ", all in a tab" : "");
    }
};

void noMenuAction(JXMenuItem*) {}

// The stale colour over the whole view: one pixel of a scrolled document's
// row above what it shows.
class StaleMark : public JXView {
public:
    void drawRect(JXGraphics* g, JXRect) override {
        g->fillRectRGB(bounds(), GetRValue(kStaleColour), GetGValue(kStaleColour), GetBValue(kStaleColour));
    }
};

// A window of 320 by 300 with a scroll view of 222 by 182 at (sx, sy) held
// as the setup says, its document 600 pixels tall and scrolled by `offset`,
// the canvas in it from (6, 0), in the document itself or deeper; a shield
// over the canvas or an OpenGL view beside it when asked.
class PlacedScrollWindow : public JXApplicationDelegate {
public:
    Placement c;
    Notes notes;
    Ref<JXWindow> window;
    Ref<JXScrollView> sv, outer;
    Ref<MarkedCanvas> canvas = make<MarkedCanvas>();
    Ref<Noting<JXGLView>> gl;

    // The scroll view's document and what goes in it.
    void fillDocument() {
        Ref<JXView> holder = sv->document();
        if (c.nested) {
            holder = make<JXView>();
            sv->document()->addSubview(holder.get(), JXRect{4, 10, 210, 590});
        }
        holder->addSubview(canvas.get(), JXRect{6, 0, kCanvasW, 580});
        if (c.taker == Taker::shield) {
            auto shield = make<CanvasShield>();
            shield->canvas = canvas.get();
            holder->addSubview(shield.get(), JXRect{6, 0, kCanvasW, 580});
        } else if (c.taker == Taker::gl) {
            gl = make<Noting<JXGLView>>();
            gl->notes = &notes;
            holder->addSubview(gl.get(), JXRect{int16_t(6 + kGlShift), 0, kCanvasW, 580});
        }
        if (c.taker != Taker::gl) canvas->notes = &notes;
        sv->setDocumentHeight(600);
        if (c.docAtFrame) sv->document()->setFrame(sv->frame());
    }
    int32_t applicationDidStart(JXApplication* app) override {
        if (c.menu) {
            Ref<JXMenuBar> bar = make<JXMenuBar>();
            bar->addMenu("File")->addItem("Open", JXMenuItem::Action(&noMenuAction));
            app->setMenuBar(bar);
        }
        auto root = make<JXView>();
        sv = make<JXScrollView>();
        window = make<JXWindow>();
        const JXRect at{40, 40, 320, 300};
        if (c.holder == Holder::content) {
            if (c.buttons)
                for (int16_t k = 0; k < 2; ++k) {
                    auto b = make<JXButton>();
                    b->setTitle(k ? "Pen" : "Open");
                    root->addSubview(b.get(), JXRect{int16_t(4 + 70 * k), 4, 64, int16_t(c.sy > 8 ? c.sy - 8 : 0)});
                }
            root->addSubview(sv.get(), JXRect{c.sx, c.sy, 222, 182});
            window->open("Scrolled", at, root.get());
            if (!window->isOpen()) return 1;
            fillDocument();
        } else {
            auto tree = make<JXViewTree>();
            root->attachTo(tree, JXRect{0, 0, 320, 300});
            Ref<JXView> base = root;
            if (c.around == Around::split) {
                auto split = make<JXSplitView>();
                root->addSubview(split.get(), JXRect{0, 0, 320, 300});
                split->setDividerPos(20);
                base = split->secondPane();
            } else if (c.around == Around::tab) {
                auto tabs = make<JXTabView>();
                base = make<JXView>();
                tabs->addTab("One", base.get());
                tabs->addTab("Two", make<JXView>().get());
                root->addSubview(tabs.get(), JXRect{0, 0, 320, 300});
            }
            if (c.holder == Holder::pane) {
                auto pane = make<JXView>();
                base->addSubview(pane.get(), JXRect{c.sx, c.sy, 240, 200});
                pane->addSubview(sv.get(), JXRect{0, 0, 222, 182});
            } else if (c.holder == Holder::outerScroll) {
                outer = make<JXScrollView>();
                base->addSubview(outer.get(), JXRect{c.sx, c.sy, 262, 240});
                outer->document()->addSubview(sv.get(), JXRect{10, 20, 222, 182});
                if (c.outerOffset > 0)
                    outer->document()->addSubview(make<StaleMark>().get(), JXRect{2, int16_t(c.outerOffset - 1), 1, 1});
                outer->setDocumentHeight(400);
            } else {
                base->addSubview(sv.get(), JXRect{c.sx, c.sy, 222, 182});
            }
            fillDocument();
            window->openWithTree("Scrolled", at, tree);
            if (!window->isOpen()) return 1;
        }
        app->addWindow(window);
        if (outer) outer->scrollTo(c.outerOffset);
        sv->scrollTo(c.offset);
        if (gl && c.glContext && !gl->makeGL()) return 1;
        return 0;
    }
};

// ---- the hand ----------------------------------------------------------------------------------
// Where on the screen each marker shows in window w's content (false until
// every one shows exactly once and the document shows scrolled).
// `seen` tells how many of each marker and stale pixels showed.
bool findScrollMarks(HWND w, POINT at[kMarks], std::string* seen) {
    RECT r{};
    GetClientRect(w, &r);
    POINT o{0, 0};
    ClientToScreen(w, &o);
    const int32_t cw = r.right, ch = r.bottom;
    if (cw < 1 || ch < 1) return false;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP dib = w32NewDib(mem, cw, ch, &bits);
    int found[kMarks] = {}, stale = 0;
    if (dib) {
        HGDIOBJ old = SelectObject(mem, dib);
        BitBlt(mem, 0, 0, cw, ch, screen, o.x, o.y, SRCCOPY);
        GdiFlush();
        const auto* p = static_cast<const uint32_t*>(bits);
        for (int32_t y = 0; y < ch; ++y)
            for (int32_t x = 0; x < cw; ++x) {
                const uint32_t v = p[y * cw + x];
                const COLORREF c = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
                if (c == kStaleColour) ++stale;
                for (int k = 0; k < kMarks; ++k)
                    if (c == kMarkColour[k]) {
                        ++found[k];
                        at[k] = POINT{o.x + x, o.y + y};
                    }
            }
        SelectObject(mem, old);
        DeleteObject(dib);
    }
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    *seen = "markers " + std::to_string(found[0]) + " " + std::to_string(found[1]) + " " + std::to_string(found[2]) +
            " " + std::to_string(found[3]) + " times, stale pixels " + std::to_string(stale);
    for (int k = 0; k < kMarks; ++k)
        if (found[k] != 1) return false;
    return stale == 0;
}

// ---- cases ------------------------------------------------------------------------------------------
// One setup: the hand presses on the first marker (in the top rows the
// document shows), drags over the second and third and lets go on the
// fourth, then right-presses there; the press, each step, the release and
// the right press name the marker's pixel. The
// watchdog lets go and closes the window 20 s on (at once when it never
// showed), so a setup whose input goes astray fails instead of hanging.
void pressDragAndRelease(const Placement& c, DWORD& lastRelease) {
    SCOPED_TRACE(c.describe());
    const DWORD ui = GetCurrentThreadId();
    auto app = make<JXApplication>();
    auto delegate = make<PlacedScrollWindow>();
    delegate->c = c;
    Notes& v = delegate->notes;
    // Near the top of what the document shows, then further in.
    const DocPt want[kMarks] = {{12, c.offset + 3}, {47, c.offset + 41}, {70, c.offset + 88}, {90, c.offset + 120}};
    for (int k = 0; k < kMarks; ++k) delegate->canvas->marks[k] = want[k];
    // The canvas's top row in what the container scrolls: below a view of
    // the document, or below the document's own frame when it was given one.
    const int32_t canvasTop = (c.nested ? 10 : 0) + (c.docAtFrame ? c.sy : 0);
    if (c.offset > canvasTop) delegate->canvas->staleRow = c.offset - 1 - canvasTop;
    app->setDelegate(delegate);
    std::string astray, rightAstray;
    W32Watchdog dog(20000, [ui] {
        w32RealPointer(POINT{5, 5}, MOUSEEVENTF_LEFTUP);
        w32CloseShown(ui, L"Scrolled");
    });
    std::thread hand([&] {
        HWND w = nullptr;
        POINT at[kMarks] = {};
        if (!w32WaitUntil([&] { return (w = w32ShownWindowTitled(ui, L"Scrolled")) != nullptr; })) {
            astray = "the window never showed";
            dog.fire(astray);
            return;
        }
        if (c.moved) SetWindowPos(w, nullptr, 130, 95, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        SetForegroundWindow(w);
        std::string seen = "the window never came to the front";
        if (!w32WaitUntil([&] { return GetForegroundWindow() == w && findScrollMarks(w, at, &seen); })) {
            astray = "the markers never showed on the screen (" + seen + ")";
            w32CloseShown(ui, L"Scrolled");
            return;
        }
        // The OpenGL view's pixels lie as far right of the canvas's.
        if (c.taker == Taker::gl)
            for (POINT& p : at) p.x += kGlShift;
        // Wine now and then reads the button as up when the press is
        // handled, and the drag ends at once with no step: the hand lets
        // go and presses again, the view's notes begun afresh.
        for (int tries = 0; tries < 4; ++tries) {
            // A press closer than the double-click time to the last
            // release would be a second click of it.
            w32WaitUntil([&] { return GetTickCount() - lastRelease > GetDoubleClickTime() + 50; });
            v.forget();
            w32RealPointer(at[0]);
            w32RealPointer(at[0], MOUSEEVENTF_LEFTDOWN);
            if (!w32WaitUntil([&] { return v.pressed.load() > 0; }, 5000)) {
                astray = "the press never reached the view";
                break;
            }
            w32RealPointer(at[1]);
            if (!w32WaitUntil([&] { return v.stepped.load() > 0 || v.released.load() > 0; }, 5000)) {
                astray = "the move to marker 1 made no drag step";
                break;
            }
            if (v.stepped.load() > 0 || tries == 3) break;
            w32RealPointer(at[1], MOUSEEVENTF_LEFTUP);
            lastRelease = GetTickCount();
        }
        for (int k = 2; k < kMarks && astray.empty(); ++k) {
            const int before = v.stepped.load();
            w32RealPointer(at[k]);
            if (!w32WaitUntil([&] { return v.stepped.load() > before; }, 5000))
                astray = "the move to marker " + std::to_string(k) + " made no drag step";
        }
        w32RealPointer(at[kMarks - 1], MOUSEEVENTF_LEFTUP);
        if (astray.empty() && !w32WaitUntil([&] { return v.released.load() > 0; }, 5000))
            astray = "the release never reached the view";
        lastRelease = GetTickCount();
        // A right press where the drag let go, the pointer already there
        // (a move's returning motion, handled late, would be a drag step
        // of a press after it; a click of another button is never a double
        // click with the release).
        v.forgetRight();
        w32RealPointer(at[kMarks - 1], MOUSEEVENTF_RIGHTDOWN);
        w32RealPointer(at[kMarks - 1], MOUSEEVENTF_RIGHTUP);
        if (!w32WaitUntil([&] { return v.rightPressed.load() > 0; }, 5000))
            rightAstray = "the right press never reached the view";
        w32CloseShown(ui, L"Scrolled");
    });
    EXPECT_EQ(app->run(), 0);
    dog.stop();
    hand.join();
    EXPECT_FALSE(dog.fired());
    EXPECT_EQ(astray, "");
    EXPECT_EQ(rightAstray, "");
    std::lock_guard<std::mutex> l(v.m);
    if (rightAstray.empty())
        EXPECT_TRUE(v.rightPress == want[kMarks - 1])
            << "the right press named " << showPt(v.rightPress) << ", under the pointer was " << showPt(want[kMarks - 1]);
    EXPECT_TRUE(v.press == want[0]) << "the press named " << showPt(v.press) << ", under the pointer was "
                                    << showPt(want[0]);
    // Each step names a marker the pointer was moved onto, the markers first
    // named in the order the hand visited them and the last step naming the
    // last (a step may repeat one when the pointer's position is reported
    // again). Under Wine each move the hand makes also comes back later from
    // the X server as a move to the same point, and the pointer goes there:
    // while the drag is read as it is made, the move to an earlier marker may
    // come back after a later move. The steps are then the hand's moves and
    // their returns, each in order: two runs that never go back, interleaved.
    // A step that goes back further than that, or names any other pixel, is
    // a point the pointer was never at when the step was made.
    auto markerAt = [&](const DocPt& s) {
        for (int k = 0; k < kMarks; ++k)
            if (s == want[k]) return k;
        return -1;
    };
    std::string stepList;
    for (const DocPt& s : v.steps) stepList += showPt(s) + " ";
    int next = 1;
    int runs[2] = {0, 0};  // where each run stands, runs[0] >= runs[1]
    for (const DocPt& s : v.steps) {
        const int k = markerAt(s);
        if (k == next && next < kMarks) ++next;
        if (k < 0 || k >= next) {
            ADD_FAILURE() << "a drag step named " << showPt(s) << ", under the pointer was "
                          << showPt(want[next - 1]) << " or " << (next < kMarks ? showPt(want[next]) : "nothing new")
                          << " (the steps: " << stepList << ")";
        } else if (k >= runs[0]) {
            runs[0] = k;
        } else if (k >= runs[1]) {
            runs[1] = k;
        } else {
            ADD_FAILURE() << "a drag step named " << showPt(s) << " after the pointer had come back to "
                          << showPt(want[runs[1]]) << " (the steps: " << stepList << ")";
        }
    }
    if (!v.steps.empty()) {
        EXPECT_TRUE(v.steps.back() == want[kMarks - 1]) << "the last step was not where the drag let go (the steps: "
                                                        << stepList << ")";
    }
    EXPECT_EQ(next, kMarks) << "the steps did not reach every marker";
    EXPECT_TRUE(v.release == want[kMarks - 1])
        << "the release named " << showPt(v.release) << ", under the pointer was " << showPt(want[kMarks - 1]);
    if (delegate->window->isOpen()) delegate->window->close();
    gApp = nullptr;
}

// The scroll view at the window's origin, under a 50-pixel bar, in a pane,
// in another scroll view's document (either scrolled or both, and in a
// split view's pane), in a split view's pane or a tab and in the content
// view an application opens its window with (its document filled and
// scrolled once the window is open, under buttons and a menu bar, the
// document given the scroll view's frame, the window moved); scrolled or
// not; the canvas in the document or deeper; the presses taken by the
// canvas, by a shield over it or by an OpenGL view, with its context or
// without (child windows of the container).
TEST(W32ScrollInput, PressDragAndReleaseNameThePixelUnderThePointer) {
    using H = Holder;
    using T = Taker;
    using A = Around;
    const Placement setups[] = {
        {0, 0, 0},
        {0, 0, 37},
        {50, 50, 0},
        {50, 50, 37},
        {30, 80, 211},
        {50, 50, 37, H::pane},
        {50, 50, 0, H::root, true},
        {50, 50, 0, H::root, false, T::shield},
        {0, 0, 37, H::root, true, T::shield},
        {30, 80, 211, H::pane, false, T::shield},
        {30, 40, 0, H::outerScroll},
        {30, 40, 37, H::outerScroll, true, T::canvas, false, false, false, false, false, 15},
        {30, 40, 37, H::outerScroll, false, T::shield, false, false, false, false, false, 15},
        {30, 40, 37, H::outerScroll, false, T::gl, false, false, false, false, true, 15},
        {0, 0, 0, H::root, false, T::gl},
        {50, 50, 0, H::root, false, T::gl},
        {50, 50, 37, H::root, false, T::gl},
        {50, 50, 37, H::root, false, T::gl, false, false, false, false, true},
        {50, 50, 37, H::content},
        {50, 50, 37, H::content, false, T::canvas, false, true, true},
        {50, 50, 80, H::content, false, T::canvas, true},
        {50, 50, 0, H::content, false, T::canvas, false, false, false, true},
        {.sx = 30, .sy = 40, .offset = 0, .holder = H::outerScroll, .outerOffset = 23},
        {.sx = 30, .sy = 40, .offset = 37, .holder = H::outerScroll, .outerOffset = 23},
        {.sx = 5, .sy = 10, .offset = 37, .holder = H::outerScroll, .outerOffset = 23, .around = A::split},
        {.sx = 20, .sy = 20, .offset = 37, .holder = H::pane, .around = A::split},
        {.sx = 20, .sy = 20, .offset = 37, .around = A::tab},
    };
    DWORD lastRelease = 0;
    for (const Placement& c : setups) pressDragAndRelease(c, lastRelease);
}

}  // namespace
