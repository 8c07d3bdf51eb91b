// Real presses, drags and releases (SendInput) in a scroll view's document on
// the Windows driver under Wine: every event names the document's pixel under
// the pointer, wherever the scroll view sits in its window and however far it
// is scrolled. The document draws a marker pixel at each point the hand
// visits; the hand finds each marker on the screen and puts the pointer on
// it. Real input goes to the shared display, so the suite runs alone (see
// tests/CMakeLists.txt).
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
#include "support/win32/W32Watchdog.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/views/JXScrollView.h"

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

// A view that draws the markers and notes, in its own pixels, where each
// press, drag step and release of its tracking said the pointer was.
class MarkedCanvas : public JXView {
public:
    DocPt marks[kMarks];
    std::mutex m;
    DocPt press, release;
    std::vector<DocPt> steps;
    std::atomic<int> pressed{0}, stepped{0}, released{0};

    void drawRect(JXGraphics* g, JXRect) override {
        g->fillRectRGB(bounds(), 255, 255, 255);
        for (int k = 0; k < kMarks; ++k)
            g->fillRectRGB(JXRect{int16_t(marks[k].x), int16_t(marks[k].y), 1, 1}, GetRValue(kMarkColour[k]),
                           GetGValue(kMarkColour[k]), GetBValue(kMarkColour[k]));
    }
    DocPt own(const JXEvent* e) const {
        const JXRect a = absoluteFrame();
        return DocPt{e->x - a.x, e->y - a.y};
    }
    // From the hand, with no tracking under way: the notes start over.
    void forget() {
        std::lock_guard<std::mutex> l(m);
        press = release = DocPt{};
        steps.clear();
        pressed = stepped = released = 0;
    }
    void mouseDown(JXEvent* e) override {
        {
            std::lock_guard<std::mutex> l(m);
            press = own(e);
        }
        ++pressed;
        trackMouse(e);
    }
    void mouseDragged(JXEvent* e) override {
        {
            std::lock_guard<std::mutex> l(m);
            steps.push_back(own(e));
        }
        ++stepped;
    }
    void mouseUp(JXEvent* e) override {
        {
            std::lock_guard<std::mutex> l(m);
            release = own(e);
        }
        ++released;
    }
};

// A window of 320 by 300 with a scroll view of 222 by 182 at (sx, sy), as
// the root's child or at the origin of a pane placed there (a pane beside a
// toolbar), its document 600 pixels tall and scrolled by `offset`, the
// canvas filling it from (6, 0).
class PlacedScrollWindow : public JXApplicationDelegate {
public:
    int16_t sx = 0, sy = 0;
    bool inPane = false;
    int32_t offset = 0;
    Ref<JXWindow> window;
    Ref<JXScrollView> sv;
    Ref<MarkedCanvas> canvas = make<MarkedCanvas>();
    int32_t applicationDidStart(JXApplication* app) override {
        auto tree = make<JXViewTree>();
        auto root = make<JXView>();
        root->attachTo(tree, JXRect{0, 0, 320, 300});
        sv = make<JXScrollView>();
        if (inPane) {
            auto pane = make<JXView>();
            root->addSubview(pane.get(), JXRect{sx, sy, 240, 200});
            pane->addSubview(sv.get(), JXRect{0, 0, 222, 182});
        } else {
            root->addSubview(sv.get(), JXRect{sx, sy, 222, 182});
        }
        sv->document()->addSubview(canvas.get(), JXRect{6, 0, 200, 600});
        sv->setDocumentHeight(600);
        window = make<JXWindow>();
        window->openWithTree("Scrolled", JXRect{40, 40, 320, 300}, tree);
        if (!window->isOpen()) return 1;
        app->addWindow(window);
        sv->scrollTo(offset);
        return 0;
    }
};

// ---- the hand ----------------------------------------------------------------------------------
void handPointerAt(POINT p, DWORD button = 0) {
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = LONG(p.x * 65535 / (w - 1));
    in.mi.dy = LONG(p.y * 65535 / (h - 1));
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | button;
    SendInput(1, &in, sizeof in);
}

// Where on the screen each marker shows in window w's content (false until
// every one shows exactly once).
bool findScrollMarks(HWND w, POINT at[kMarks]) {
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
    int found[kMarks] = {};
    if (dib) {
        HGDIOBJ old = SelectObject(mem, dib);
        BitBlt(mem, 0, 0, cw, ch, screen, o.x, o.y, SRCCOPY);
        GdiFlush();
        const auto* p = static_cast<const uint32_t*>(bits);
        for (int32_t y = 0; y < ch; ++y)
            for (int32_t x = 0; x < cw; ++x) {
                const uint32_t v = p[y * cw + x];
                const COLORREF c = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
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
    for (int k = 0; k < kMarks; ++k)
        if (found[k] != 1) return false;
    return true;
}

// ---- cases ------------------------------------------------------------------------------------------
// The scroll view at the window's origin and under a 50-pixel bar, scrolled
// or not. The hand presses on the first marker (in the top rows the
// document shows), drags over the second and third and lets go on the
// fourth; the press, each step and the release name the marker's pixel. The
// watchdog lets go and closes the window 20 s on, so a case whose input goes
// astray fails instead of hanging.
TEST(W32ScrollInput, PressDragAndReleaseNameThePixelUnderThePointer) {
    const struct Case {
        int16_t sx, sy;
        int32_t offset;
        bool inPane;
    } cases[] = {{0, 0, 0, false},   {0, 0, 37, false}, {50, 50, 0, false},
                 {50, 50, 37, false}, {30, 80, 211, false}, {50, 50, 37, true}};
    const DWORD ui = GetCurrentThreadId();
    DWORD lastRelease = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("scroll view at (" + std::to_string(c.sx) + "," + std::to_string(c.sy) + ")" +
                     (c.inPane ? " in a pane" : "") + ", scrolled by " + std::to_string(c.offset));
        auto app = make<JXApplication>();
        auto delegate = make<PlacedScrollWindow>();
        delegate->sx = c.sx;
        delegate->sy = c.sy;
        delegate->offset = c.offset;
        delegate->inPane = c.inPane;
        MarkedCanvas& v = *delegate->canvas;
        // Near the top of what the document shows, then further in.
        const DocPt want[kMarks] = {{12, c.offset + 3}, {47, c.offset + 41}, {95, c.offset + 88}, {150, c.offset + 160}};
        for (int k = 0; k < kMarks; ++k) v.marks[k] = want[k];
        app->setDelegate(delegate);
        std::string astray;
        std::thread hand([&] {
            HWND w = nullptr;
            POINT at[kMarks] = {};
            if (!w32WaitUntil([&] { return (w = w32ShownWindowTitled(ui, L"Scrolled")) != nullptr; })) {
                astray = "the window never showed";
                return;
            }
            SetForegroundWindow(w);
            if (!w32WaitUntil([&] { return GetForegroundWindow() == w && findScrollMarks(w, at); })) {
                astray = "the markers never showed on the screen";
                w32CloseShown(ui, L"Scrolled");
                return;
            }
            // Wine now and then reads the button as up when the press is
            // handled, and the drag ends at once with no step: the hand lets
            // go and presses again, the view's notes begun afresh.
            for (int tries = 0; tries < 4; ++tries) {
                // A press closer than the double-click time to the last
                // release would be a second click of it.
                w32WaitUntil([&] { return GetTickCount() - lastRelease > GetDoubleClickTime() + 50; });
                v.forget();
                handPointerAt(at[0]);
                handPointerAt(at[0], MOUSEEVENTF_LEFTDOWN);
                if (!w32WaitUntil([&] { return v.pressed.load() > 0; }, 5000)) {
                    astray = "the press never reached the view";
                    break;
                }
                handPointerAt(at[1]);
                if (!w32WaitUntil([&] { return v.stepped.load() > 0 || v.released.load() > 0; }, 5000)) {
                    astray = "the move to marker 1 made no drag step";
                    break;
                }
                if (v.stepped.load() > 0 || tries == 3) break;
                handPointerAt(at[1], MOUSEEVENTF_LEFTUP);
                lastRelease = GetTickCount();
            }
            for (int k = 2; k < kMarks && astray.empty(); ++k) {
                const int before = v.stepped.load();
                handPointerAt(at[k]);
                if (!w32WaitUntil([&] { return v.stepped.load() > before; }, 5000))
                    astray = "the move to marker " + std::to_string(k) + " made no drag step";
            }
            handPointerAt(at[kMarks - 1], MOUSEEVENTF_LEFTUP);
            if (astray.empty() && !w32WaitUntil([&] { return v.released.load() > 0; }, 5000))
                astray = "the release never reached the view";
            lastRelease = GetTickCount();
            w32CloseShown(ui, L"Scrolled");
        });
        W32Watchdog dog(20000, [ui] {
            handPointerAt(POINT{5, 5}, MOUSEEVENTF_LEFTUP);
            w32CloseShown(ui, L"Scrolled");
        });
        EXPECT_EQ(app->run(), 0);
        dog.stop();
        hand.join();
        EXPECT_FALSE(dog.fired());
        EXPECT_EQ(astray, "");
        std::lock_guard<std::mutex> l(v.m);
        EXPECT_TRUE(v.press == want[0]) << "the press named " << showPt(v.press) << ", under the pointer was "
                                        << showPt(want[0]);
        // Each step names the marker the pointer was moved onto, in order (a
        // step may repeat one when the pointer's position is reported again).
        int next = 1;
        for (const DocPt& s : v.steps) {
            if (next < kMarks && s == want[next]) ++next;
            else if (!(s == want[next - 1]))
                ADD_FAILURE() << "a drag step named " << showPt(s) << ", under the pointer was " << showPt(want[next - 1])
                              << " or " << (next < kMarks ? showPt(want[next]) : std::string("nothing new"));
        }
        EXPECT_EQ(next, kMarks) << "the steps did not reach every marker";
        EXPECT_TRUE(v.release == want[kMarks - 1])
            << "the release named " << showPt(v.release) << ", under the pointer was " << showPt(want[kMarks - 1]);
        if (delegate->window->isOpen()) delegate->window->close();
        gApp = nullptr;
    }
}

}  // namespace
