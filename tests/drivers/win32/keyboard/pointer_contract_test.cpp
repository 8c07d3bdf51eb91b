// The pointer contract inside a scroll view (tests/support/PointerContract.h)
// on the Windows driver under Wine, with real input (SendInput): a native
// table or outline scrolls with its document, cut to the view, and the field
// now where the unscrolled table was takes the click and the typing; an
// OpenGL view's pixels move with the document the program or the wheel
// scrolled, and the field now where it was takes the click; the user's
// wheel notches and a drag of the scroll bar's thumb reach
// scrollOffset() and the program's observer, and a press lands on the pixel
// pressed; a wheel notch in the middle of a drag scrolls once the button is
// up, the drag's steps and release naming the pixels under the pointer.
// A press, its drag and release and a wheel notch carry the modifiers held,
// and a middle press reaches no view; a native table's delegate hears each
// selection the user makes once. What shows is read from the screen. Real input goes to the shared
// display, so the suite runs alone (see tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "drivers/win32/JXWin32Driver.h"
#include "support/PointerContract.h"
#include "support/TableSelectionContract.h"
#include "support/win32/W32Fixture.h"
#include "support/win32/W32Input.h"
#include "support/win32/W32Screen.h"
#include "support/win32/W32Watchdog.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/core/JXWindow.h"

namespace {

using jxtest::ContractCanvas;
using jxtest::PointerAct;
using jxtest::PointerRow;
using jxtest::PointerScene;

constexpr wchar_t kTitle[] = L"Pointer contract";

// The colour (0xRRGGBB) at each of `at` (window w's client points) on the
// screen, -1 off the window.
std::vector<int> screenColours(HWND w, const std::vector<POINT>& at) {
    const RECT r = w32ClientOnScreen(w);
    const int32_t cw = r.right - r.left, ch = r.bottom - r.top;
    std::vector<int> out(at.size(), -1);
    const std::vector<uint32_t> shown = w32ScreenPixels(r);
    if (shown.empty()) return out;
    for (size_t i = 0; i < at.size(); ++i)
        if (at[i].x >= 0 && at[i].y >= 0 && at[i].x < cw && at[i].y < ch) out[i] = int(shown[size_t(at[i].y * cw + at[i].x)]);
    return out;
}

POINT screenOf(HWND w, JXPoint p) {
    POINT s{p.x, p.y};
    ClientToScreen(w, &s);
    return s;
}

// The application: the scene in a window of 320 by 300, scrolled by the
// program once it shows.
class SceneWindow : public JXApplicationDelegate {
public:
    explicit SceneWindow(const PointerRow& r) : scene(r) {}
    PointerScene scene;
    Ref<JXWindow> window;
    int32_t applicationDidStart(JXApplication* app) override {
        auto tree = make<JXViewTree>();
        auto root = make<JXView>();
        root->attachTo(tree, JXRect{0, 0, 320, 300});
        root->addSubview(jxtest::swatchOf(0xFFFFFF), JXRect{0, 0, 320, 300});
        scene.build(root.get());
        if (scene.canvas) scene.canvas->follow = scene.scroll.get();
        window = make<JXWindow>();
        window->openWithTree("Pointer contract", JXRect{40, 40, 320, 300}, tree);
        if (!window->isOpen()) return 1;
        app->addWindow(window);
        // The GL view draws its frame before the document scrolls.
        if (scene.gl && !scene.paintGL()) return 1;
        scene.scroll->scrollTo(scene.firstOffset());
        scene.spy->heard.clear();
        return 0;
    }
};

class W32PointerContract : public ::testing::TestWithParam<PointerRow> {};
// The OpenGL rows in a process of their own: a process that used OpenGL may
// take longer to exit (Mesa's teardown) than the second Wine's server gives
// it on a busy machine, and is killed then, failing whatever else it ran.
class W32PointerContractGL : public W32PointerContract {};

std::vector<PointerRow> windowsRows(bool gl) {
    std::vector<PointerRow> out;
    for (const PointerRow& r : jxtest::pointerRowsFor(jxtest::onWindows))
        if ((r.act == PointerAct::glInScrolledDocument) == gl) out.push_back(r);
    return out;
}

// Everything the hand saw, for the checks once the loop has returned.
struct HandSaw {
    std::string astray;
    jxtest::NativeSeen native;
    jxtest::GLSeen gl;
    std::wstring fieldText;
    int32_t shown = -1;
};

// The hand for a table or outline: the colours at the scene's points once
// the document shows scrolled, then a click on the field and "hello" typed.
void handOnNative(HWND w, HandSaw& saw) {
    const JXPoint strip{25, 25};
    const JXPoint ground{int16_t(PointerScene::kScroll.x + 230), int16_t(PointerScene::kScroll.y + 30)};
    const std::vector<POINT> at = {{strip.x, strip.y},
                                   {ground.x, ground.y},
                                   {PointerScene::swatchPoint().x, PointerScene::swatchPoint().y},
                                   {PointerScene::abovePoint().x, PointerScene::abovePoint().y},
                                   {PointerScene::tableTailPoint().x, PointerScene::tableTailPoint().y}};
    // The window shows (the strip, the document's ground), then the
    // document scrolled: the swatch where the program scrolled it, unless
    // something covers it (the wait's deadline, then what shows is checked).
    std::vector<int> c;
    if (!w32WaitUntil([&] {
            c = screenColours(w, at);
            return c[0] == int(PointerScene::kAbove) && c[1] == int(PointerScene::kGround);
        })) {
        saw.astray = "the document never showed";
        return;
    }
    w32WaitUntil([&] { return (c = screenColours(w, at))[2] == int(PointerScene::kSwatch); }, 5000);
    saw.native.swatch = c[2];
    saw.native.above = c[3];
    saw.native.tableTail = c[4];
    HWND edit = w32ChildWhere(w, [](HWND h) { return w32Class(h) == L"Edit"; });
    w32RealClickAt(screenOf(w, PointerScene::fieldPoint()));
    w32RealType(L"hello");
    if (edit) w32WaitUntil([&] { return w32Text(edit) == L"hello"; }, 5000);
}

// The hand for a GL view: the wheel's notches down first when the row asks,
// then the colours at the scene's points once the document shows at its
// offset, then a click on the field and "hello" typed.
void handOnGL(HWND w, const PointerRow& row, HandSaw& saw) {
    using S = PointerScene;
    const JXPoint strip{25, 25};
    const JXPoint ground{int16_t(S::kScroll.x + 230), int16_t(S::kScroll.y + 30)};
    std::vector<int> c;
    if (!w32WaitUntil([&] {
            c = screenColours(w, {{strip.x, strip.y}, {ground.x, ground.y}});
            return c[0] == int(S::kAbove) && c[1] == int(S::kGround);
        })) {
        saw.astray = "the document never showed";
        return;
    }
    HWND sc = w32ChildWhere(w, [](HWND h) { return w32Class(h) == L"JXScroll32"; });
    if (!sc) {
        saw.astray = "no scroll container";
        return;
    }
    if (row.wheel) {
        const POINT over = screenOf(w, JXPoint{int16_t(S::kScroll.x + 240), int16_t(S::kScroll.y + 100)});
        w32RealPointer(over);
        for (int n = 0; n < 10 && GetScrollPos(sc, SB_VERT) < S::kGLWheelLeast; ++n) {
            const int32_t before = GetScrollPos(sc, SB_VERT);
            w32RealPointer(over, MOUSEEVENTF_WHEEL, LONG(-WHEEL_DELTA));
            if (!w32WaitUntil([&] { return GetScrollPos(sc, SB_VERT) != before; }, 5000)) {
                saw.astray = "a wheel notch did not scroll";
                return;
            }
        }
    } else if (!w32WaitUntil([&] { return GetScrollPos(sc, SB_VERT) == S::kGLOffset; }, 5000)) {
        saw.astray = "the program's scrolling never reached the scroll bar";
        return;
    }
    const int32_t off = saw.gl.offset = GetScrollPos(sc, SB_VERT);
    auto pt = [](JXPoint p) { return POINT{p.x, p.y}; };
    const std::vector<POINT> at = {pt(S::glRowPoint(0, off)), pt(S::glRowPoint(1, off)), pt(S::swatchPoint(off)),
                                   pt(S::abovePoint()), pt(S::beyondPoint())};
    // What shows once the document shows at its offset, or what showed when
    // the wait ran out.
    w32WaitUntil([&] {
        c = screenColours(w, at);
        return c[1] == int(S::kGLBand) && c[2] == int(S::kSwatch);
    }, 5000);
    saw.gl.glRow[0] = c[0];
    saw.gl.glRow[1] = c[1];
    saw.gl.swatch = c[2];
    saw.gl.above = c[3];
    saw.gl.beyond = c[4];
    HWND edit = w32ChildWhere(w, [](HWND h) { return w32Class(h) == L"Edit"; });
    w32RealClickAt(screenOf(w, S::fieldPoint(off)));
    w32RealType(L"hello");
    if (edit) w32WaitUntil([&] { return w32Text(edit) == L"hello"; }, 5000);
}

// The hand for the user's scrolling: wheel notches over the document, or the
// bar's thumb dragged down; then a press on marker 0 where it shows.
void handOnScrolling(HWND w, const PointerRow& row, ContractCanvas& canvas, HandSaw& saw) {
    HWND c = nullptr;
    if (!w32WaitUntil([&] { return (c = w32ChildWhere(w, [](HWND h) { return w32Class(h) == L"JXScroll32"; })); })) {
        saw.astray = "no scroll container";
        return;
    }
    // The markers show at their places from the document's top shown.
    auto marksShown = [&] {
        std::vector<POINT> at;
        POINT o{0, 0};
        MapWindowPoints(c, w, &o, 1);
        for (const JXPoint p : ContractCanvas::kShownAt) at.push_back(POINT{o.x + p.x, o.y + p.y});
        const std::vector<int> got = screenColours(w, at);
        for (int k = 0; k < ContractCanvas::kMarks; ++k)
            if (got[size_t(k)] != int(ContractCanvas::colour(k))) return false;
        return true;
    };
    // The program's own scrolling first (the window may show before it).
    if (!w32WaitUntil([&] { return GetScrollPos(c, SB_VERT) == row.startOffset; }) || !w32WaitUntil(marksShown)) {
        saw.astray = "the markers never showed where the program scrolled";
        return;
    }
    if (row.act == PointerAct::wheelDuringDrag) {
        // Press on marker 0, a step onto marker 1, a wheel notch down, a
        // step one pixel right, the release there; then the wheel's scrolling.
        POINT m[2];
        for (int k = 0; k < 2; ++k) {
            m[k] = POINT{ContractCanvas::kShownAt[k].x, ContractCanvas::kShownAt[k].y};
            ClientToScreen(c, &m[k]);
        }
        const int32_t before = GetScrollPos(c, SB_VERT);
        const int noted = canvas.noted.load();
        w32RealPointer(m[0]);
        w32RealPointer(m[0], MOUSEEVENTF_LEFTDOWN);
        w32RealPointer(m[1]);
        w32RealPointer(m[1], MOUSEEVENTF_WHEEL, LONG(-WHEEL_DELTA));
        w32RealPointer(POINT{m[1].x + 1, m[1].y});
        w32RealPointer(POINT{m[1].x + 1, m[1].y}, MOUSEEVENTF_LEFTUP);
        // The press, two steps and the release at least.
        if (!w32WaitUntil([&] { return canvas.noted.load() >= noted + 4; }, 5000)) {
            saw.astray = "the drag never ended";
            return;
        }
        if (!w32WaitUntil([&] { return GetScrollPos(c, SB_VERT) != before; }, 5000)) {
            saw.astray = "the wheel turned during the drag never scrolled";
            return;
        }
        saw.shown = GetScrollPos(c, SB_VERT);
        if (!w32WaitUntil(marksShown)) saw.astray = "the markers never showed after the scrolling";
        return;
    }
    RECT cr{};
    GetClientRect(c, &cr);
    POINT mid{cr.right / 2, cr.bottom / 2};
    ClientToScreen(c, &mid);
    w32RealPointer(mid);
    if (row.act == PointerAct::barDragged) {
        SCROLLBARINFO sbi{};
        sbi.cbSize = sizeof sbi;
        if (!GetScrollBarInfo(c, OBJID_VSCROLL, &sbi)) {
            saw.astray = "no scroll bar";
            return;
        }
        const int32_t before = GetScrollPos(c, SB_VERT);
        const POINT thumb{(sbi.rcScrollBar.left + sbi.rcScrollBar.right) / 2,
                          sbi.rcScrollBar.top + (sbi.xyThumbTop + sbi.xyThumbBottom) / 2};
        w32RealPointer(thumb);
        w32RealPointer(thumb, MOUSEEVENTF_LEFTDOWN);
        w32RealPointer(POINT{thumb.x, thumb.y + 20});
        w32RealPointer(POINT{thumb.x, thumb.y + 40});
        w32RealPointer(POINT{thumb.x, thumb.y + 40}, MOUSEEVENTF_LEFTUP);
        if (!w32WaitUntil([&] { return GetScrollPos(c, SB_VERT) != before; }, 5000)) {
            saw.astray = "the thumb's drag did not scroll";
            return;
        }
        w32RealPointer(mid);
    } else {
        for (int n : row.notches) {
            const int32_t before = GetScrollPos(c, SB_VERT);
            w32RealPointer(mid, MOUSEEVENTF_WHEEL, LONG(-n * WHEEL_DELTA));
            if (!w32WaitUntil([&] { return GetScrollPos(c, SB_VERT) != before; }, 5000)) {
                saw.astray = "a wheel notch did not scroll";
                return;
            }
        }
    }
    saw.shown = GetScrollPos(c, SB_VERT);
    if (!w32WaitUntil(marksShown)) {
        saw.astray = "the markers never showed after the scrolling";
        return;
    }
    POINT m{ContractCanvas::kShownAt[0].x, ContractCanvas::kShownAt[0].y};
    ClientToScreen(c, &m);
    const int before = canvas.noted.load();
    w32RealClickAt(m);
    if (!w32WaitUntil([&] { return canvas.noted.load() >= before + 2; }, 5000)) saw.astray = "the press never arrived";
}

void runRow(const PointerRow& row) {
    const DWORD ui = GetCurrentThreadId();
    auto app = make<JXApplication>();
    auto delegate = make<SceneWindow>(row);
    app->setDelegate(delegate);
    HandSaw saw;
    W32Watchdog dog(30000, [ui] {
        w32RealPointer(POINT{5, 5}, MOUSEEVENTF_LEFTUP);
        w32CloseShown(ui, kTitle);
    });
    std::thread hand([&] {
        HWND w = nullptr;
        if (!w32WaitUntil([&] { return (w = w32ShownWindowTitled(ui, kTitle)) != nullptr; })) {
            saw.astray = "the window never showed";
            dog.fire(saw.astray);
            return;
        }
        SetForegroundWindow(w);
        w32WaitUntil([&] { return GetForegroundWindow() == w; }, 5000);
        if (row.act == PointerAct::nativeInScrolledDocument) handOnNative(w, saw);
        else if (row.act == PointerAct::glInScrolledDocument) handOnGL(w, row, saw);
        else handOnScrolling(w, row, *delegate->scene.canvas, saw);
        w32CloseShown(ui, kTitle);
    });
    EXPECT_EQ(app->run(), 0);
    dog.stop();
    hand.join();
    EXPECT_FALSE(dog.fired());
    EXPECT_EQ(saw.astray, "");
    PointerScene& s = delegate->scene;
    if (saw.astray.empty()) {
        if (row.act == PointerAct::nativeInScrolledDocument) {
            saw.native.fieldText = s.field->text();
            saw.native.selectedRows = s.table->selectedCount();
            jxtest::expectNativeMovedWithDocument(s, saw.native);
        } else if (row.act == PointerAct::glInScrolledDocument) {
            saw.gl.fieldText = s.field->text();
            jxtest::expectGLMovedWithDocument(s, saw.gl);
        } else if (row.act == PointerAct::wheelDuringDrag) {
            // The drag's modal loop takes only the pointer's moves and the
            // release: the wheel scrolls once the button is up, so the whole
            // drag names pixels at the first offset.
            const ContractCanvas& c = *s.canvas;
            auto mark = [&](int k) {
                return JXPoint{ContractCanvas::kShownAt[k].x, int16_t(row.startOffset + ContractCanvas::kShownAt[k].y)};
            };
            EXPECT_GT(saw.shown, row.startOffset) << "the wheel did not scroll";
            jxtest::expectUserScrollReported(s, saw.shown);
            EXPECT_EQ(c.offsetAtRelease, row.startOffset) << "the document scrolled before the release";
            jxtest::expectDragFollowedTheDocument(c, mark(0), mark(1), c.offsetAtRelease - row.startOffset);
        } else {
            jxtest::expectUserScrollReported(s, saw.shown);
            jxtest::expectCanvasHeard(*s.canvas, 1, JXPoint{ContractCanvas::kShownAt[0].x,
                                                             int16_t(saw.shown + ContractCanvas::kShownAt[0].y)});
        }
    }
    if (delegate->window && delegate->window->isOpen()) delegate->window->close();
    gApp = nullptr;
}

TEST_P(W32PointerContract, ThePixelPressedIsThePixelHeard) { runRow(GetParam()); }
TEST_P(W32PointerContractGL, ThePixelPressedIsThePixelHeard) { runRow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rows, W32PointerContract, ::testing::ValuesIn(windowsRows(false)), jxtest::pointerRowName);
INSTANTIATE_TEST_SUITE_P(Rows, W32PointerContractGL, ::testing::ValuesIn(windowsRows(true)), jxtest::pointerRowName);

// ---- what a press carries -------------------------------------------------------------------------
constexpr wchar_t kPressTitle[] = L"Press carries";

// Holds (or lets go) the modifier keys of `m` on the display itself, as a
// user's keyboard does, through xdotool run by Wine, until Wine has them as
// held (or up). Keys given to SendInput are held only in Wine's own state:
// each pointer event that comes back from the display brings the display's
// modifiers with it, where those keys are up.
bool displayKeys(uint16_t m, bool down) {
    struct Key {
        uint16_t bit;
        int vk;
        const wchar_t* name;
    };
    for (const Key k : {Key{JX_MOD_CTRL, VK_CONTROL, L"ctrl"}, Key{JX_MOD_SHIFT, VK_SHIFT, L"shift"}}) {
        if (!(m & k.bit)) continue;
        std::wstring cmd = std::wstring(L"Z:\\usr\\bin\\xdotool ") + (down ? L"keydown " : L"keyup ") + k.name;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        if (!w32WaitUntil([&] { return (GetAsyncKeyState(k.vk) < 0) == down; }, 5000)) return false;
    }
    return true;
}

// Opens a window titled `title` of 320 by 300 whose content `build` fills.
template <class Build>
Ref<JXWindow> openSceneWindow(JXApplication* app, const char* title, Build build) {
    auto tree = make<JXViewTree>();
    auto root = make<JXView>();
    root->attachTo(tree, JXRect{0, 0, 320, 300});
    root->addSubview(jxtest::swatchOf(0xFFFFFF), JXRect{0, 0, 320, 300});
    build(root.get());
    Ref<JXWindow> w = make<JXWindow>();
    w->openWithTree(title, JXRect{40, 40, 320, 300}, tree);
    if (!w->isOpen()) return nullptr;
    app->addWindow(w);
    return w;
}

class PressWindow : public JXApplicationDelegate {
public:
    explicit PressWindow(const jxtest::PressRow& r) : scene(r) {}
    jxtest::PressScene scene;
    Ref<JXWindow> window;
    int32_t applicationDidStart(JXApplication* app) override {
        window = openSceneWindow(app, "Press carries", [&](JXView* root) { scene.build(root); });
        return window ? 0 : 1;
    }
};

// The hand: the row's modifiers held through its act over the pad, a plain
// click after a middle act, until the pad heard it all.
void pressHand(HWND w, const jxtest::PressRow& row, jxtest::PressScene& s, std::string& astray) {
    using jxtest::PressAct;
    using jxtest::PressButton;
    const POINT p = screenOf(w, jxtest::PressScene::pressPoint()), q = screenOf(w, jxtest::PressScene::dragPoint());
    const DWORD down = row.button == PressButton::left     ? MOUSEEVENTF_LEFTDOWN
                       : row.button == PressButton::middle ? MOUSEEVENTF_MIDDLEDOWN
                                                           : MOUSEEVENTF_RIGHTDOWN;
    const DWORD up = row.button == PressButton::left     ? MOUSEEVENTF_LEFTUP
                     : row.button == PressButton::middle ? MOUSEEVENTF_MIDDLEUP
                                                         : MOUSEEVENTF_RIGHTUP;
    w32RealPointer(p);
    if (!displayKeys(row.modifiers, true)) {
        astray = "the keys were not held";
        displayKeys(row.modifiers, false);
        return;
    }
    if (row.act == PressAct::wheel) {
        w32RealPointer(p, MOUSEEVENTF_WHEEL, LONG(-WHEEL_DELTA));
    } else if (row.act == PressAct::click) {
        w32RealPointer(p, down);
        w32RealPointer(p, up);
    } else {
        w32RealPointer(p, down);
        w32RealPointer(POINT{(p.x + q.x) / 2, (p.y + q.y) / 2});
        w32RealPointer(q);
        w32RealPointer(q, up);
    }
    // The keys held until the act arrived, as a user's hand holds them.
    if (row.button == PressButton::middle) w32RealClickAt(p);
    if (!w32WaitUntil([&] { return s.pad->noted.load() >= s.heardWhenDone(); }, 5000)) astray = "the act never arrived";
    if (!displayKeys(row.modifiers, false) && astray.empty()) astray = "the keys were not let go";
}

class W32PressCarries : public ::testing::TestWithParam<jxtest::PressRow> {};

TEST_P(W32PressCarries, TheViewHearsTheButtonAndTheModifiersHeld) {
    const jxtest::PressRow& row = GetParam();
    if (!(row.builds & jxtest::onWindows)) GTEST_SKIP() << row.name << ": " << row.whyNot;
    const DWORD ui = GetCurrentThreadId();
    auto app = make<JXApplication>();
    auto delegate = make<PressWindow>(row);
    app->setDelegate(delegate);
    std::string astray;
    W32Watchdog dog(30000, [ui] {
        displayKeys(JX_MOD_CTRL | 1, false);
        w32RealPointer(POINT{5, 5}, MOUSEEVENTF_LEFTUP | MOUSEEVENTF_MIDDLEUP | MOUSEEVENTF_RIGHTUP);
        w32CloseShown(ui, kPressTitle);
    });
    std::thread hand([&] {
        HWND w = nullptr;
        if (!w32WaitUntil([&] { return (w = w32ShownWindowTitled(ui, kPressTitle)) != nullptr; })) {
            astray = "the window never showed";
            dog.fire(astray);
            return;
        }
        SetForegroundWindow(w);
        w32WaitUntil([&] { return GetForegroundWindow() == w; }, 5000);
        pressHand(w, row, delegate->scene, astray);
        w32CloseShown(ui, kPressTitle);
    });
    EXPECT_EQ(app->run(), 0);
    dog.stop();
    hand.join();
    EXPECT_FALSE(dog.fired());
    EXPECT_EQ(astray, "");
    if (astray.empty()) jxtest::expectPressCarried(delegate->scene);
    if (delegate->window && delegate->window->isOpen()) delegate->window->close();
    gApp = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Rows, W32PressCarries, ::testing::ValuesIn(jxtest::pressRows()), jxtest::pressRowName);

// ---- a table's selection reports ----------------------------------------------------------------
constexpr wchar_t kTableTitle[] = L"Table selection";

class TableWindow : public JXApplicationDelegate {
public:
    explicit TableWindow(const jxtest::TableSelectionRow& r) : scene(r) {}
    jxtest::TableSelectionScene scene;
    Ref<JXWindow> window;
    int32_t applicationDidStart(JXApplication* app) override {
        window = openSceneWindow(app, "Table selection", [&](JXView* root) { scene.build(root); });
        return window ? 0 : 1;
    }
};

// The rows the list shows selected (asked of the list's own thread).
std::vector<int32_t> listShows(HWND lv) {
    std::vector<int32_t> rows;
    for (LRESULT at = -1; (at = SendMessageW(lv, LVM_GETNEXTITEM, WPARAM(at), MAKELPARAM(LVNI_SELECTED, 0))) >= 0;)
        rows.push_back(int32_t(at));
    return rows;
}

// The user's step on the list: a click on a row's label (Ctrl or Shift
// held as it asks, until the caller lets them go), or Down. A click on the
// row clicked last waits out the double-click time first: it is a click of
// its own, not a double click.
void tableStep(HWND lv, const jxtest::TableStep& st) {
    using jxtest::Gesture;
    static int32_t lastRow = -1;
    static DWORD lastAt = 0;
    if (st.gesture == Gesture::down) {
        w32RealKey(VK_DOWN);
        return;
    }
    if (st.row == lastRow && GetTickCount() - lastAt <= GetDoubleClickTime())
        Sleep(GetDoubleClickTime() + 50 - (GetTickCount() - lastAt));
    RECT r{};
    r.left = LVIR_LABEL;
    SendMessageW(lv, LVM_GETITEMRECT, WPARAM(st.row), reinterpret_cast<LPARAM>(&r));
    POINT at{r.left + 10, (r.top + r.bottom) / 2};
    ClientToScreen(lv, &at);
    const uint16_t m = st.gesture == Gesture::ctrlClick ? JX_MOD_CTRL : st.gesture == Gesture::shiftClick ? 1 : 0;
    displayKeys(m, true);
    w32RealClickAt(at);
    lastRow = st.row;
    lastAt = GetTickCount();
}

class W32TableSelection : public ::testing::TestWithParam<jxtest::TableSelectionRow> {};

TEST_P(W32TableSelection, TheDelegateHearsTheUsersSelectionOnce) {
    const jxtest::TableSelectionRow& row = GetParam();
    if (!(row.builds & jxtest::tableOnWindows)) GTEST_SKIP() << row.name << ": " << row.whyNot;
    const DWORD ui = GetCurrentThreadId();
    auto app = make<JXApplication>();
    auto delegate = make<TableWindow>(row);
    app->setDelegate(delegate);
    std::string astray;
    W32Watchdog dog(30000, [ui] {
        displayKeys(JX_MOD_CTRL | 1, false);
        w32RealPointer(POINT{5, 5}, MOUSEEVENTF_LEFTUP);
        w32CloseShown(ui, kTableTitle);
    });
    std::thread hand([&] {
        HWND w = nullptr, lv = nullptr;
        if (!w32WaitUntil([&] { return (w = w32ShownWindowTitled(ui, kTableTitle)) != nullptr; }) ||
            !w32WaitUntil([&] { return (lv = w32ChildWhere(w, [](HWND h) { return w32Class(h) == L"SysListView32"; })); })) {
            astray = "the table never showed";
            dog.fire(astray);
            return;
        }
        SetForegroundWindow(w);
        w32WaitUntil([&] { return GetForegroundWindow() == w; }, 5000);
        // The user's own first selection, each step taken before the next.
        std::vector<jxtest::TableStep> done;
        for (const jxtest::TableStep& st : row.before) {
            tableStep(lv, st);
            done.push_back(st);
            const std::vector<int32_t> want = jxtest::selectionAfter(done);
            const bool came = w32WaitUntil([&] { return listShows(lv) == want; }, 5000);
            displayKeys(JX_MOD_CTRL | 1, false);
            if (!came) {
                astray = "the first selection never came";
                w32CloseShown(ui, kTableTitle);
                return;
            }
        }
        // The list's thread is past the steps' reports once it answers.
        SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0);
        delegate->scene.actStarts();
        tableStep(lv, row.act);
        if (!w32WaitUntil([&] { return listShows(lv) == row.want; }, 5000)) astray = "the act never showed";
        displayKeys(JX_MOD_CTRL | 1, false);
        SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0);
        w32CloseShown(ui, kTableTitle);
    });
    EXPECT_EQ(app->run(), 0);
    dog.stop();
    hand.join();
    EXPECT_FALSE(dog.fired());
    EXPECT_EQ(astray, "");
    if (astray.empty()) jxtest::expectOneReport(delegate->scene);
    if (delegate->window && delegate->window->isOpen()) delegate->window->close();
    gApp = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Rows, W32TableSelection, ::testing::ValuesIn(jxtest::tableSelectionRows()),
                         jxtest::tableSelectionRowName);

}  // namespace
