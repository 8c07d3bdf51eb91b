// GDI graphics and node painting of the Windows driver, checked on the pixels
// that windowSnapshot reads back from real windows under Wine. Text is checked
// as ink inside its box, never by font metrics: Wine substitutes fonts.
//
// Sections: fixture · pens and rectangles · lines and shapes · native strokes
// · pixels · text · node painting · the draw offset · snapshots · through the
// view core.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/ContainerContents.h"
#include "support/win32/W32Fixture.h"
#include "toolkit/core/JXImage.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/views/JXScrollView.h"
#include "toolkit/views/JXSplitView.h"
#include "toolkit/views/JXTabView.h"

namespace {

// ---- fixture ---------------------------------------------------------------------------------
constexpr uint32_t kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u, kRed = 0xFFFF0000u;

struct Probe {
    int16_t x, y;      // window content coordinates
    uint32_t colour;   // 0: the window background
};

class W32PaintTest : public W32Fixture {
public:
    void SetUp() override {
        W32Fixture::SetUp();
        win = openWindow(240, 160);
    }
    // Draws with the driver's graphics object bound to a view at `view`.
    std::vector<uint32_t> draw(const std::function<void(JXGraphics*)>& f, JXRect view = JXRect{10, 10, 200, 140}) {
        return render(win, [&] {
            Ref<JXGraphics> g = d->beginViewDraw(view.x, view.y, view.w, view.h);
            f(g.get());
            d->endViewDraw();
        });
    }
    void expectProbes(const std::vector<uint32_t>& px, const std::vector<Probe>& probes) {
        for (const Probe& p : probes) {
            const uint32_t want = p.colour ? p.colour : face();
            EXPECT_EQ(at(px, p.x, p.y), want) << "at " << p.x << "," << p.y;
        }
    }
    int32_t win = 0;
};

struct Case {
    const char* what;
    std::function<void(JXGraphics*)> draw;
    std::vector<Probe> probes;  // view at (10, 10): view (x, y) is window (x + 10, y + 10)
};

void runCases(W32PaintTest* t, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> px = t->draw(c.draw);
        t->expectProbes(px, c.probes);
    }
}

// ---- pens and rectangles ------------------------------------------------------------------------
TEST_F(W32PaintTest, PenPaletteAndRectangles) {
    runCases(this, {
        {"pen palette",
         [](JXGraphics* g) {
             const int32_t pens[] = {0, 1, 2, 3, 8, 9, 250, 256, int32_t(0xFF00FF00)};
             for (int k = 0; k < 9; ++k) g->fillRect(JXRect{int16_t(k * 20), 0, 10, 10}, pens[k]);
         },
         {{15, 15, kWhite}, {35, 15, kBlack}, {55, 15, kRed}, {75, 15, kBlack}, {95, 15, 0xFFC0C0C0u},
          {115, 15, 0xFF808080u}, {135, 15, 0xFFB3D7FFu}, {155, 15, kBlack}, {175, 15, kBlack},
          {20, 15, 0}, {15, 20, 0}}},
        {"RGB channels carry over 255",
         [](JXGraphics* g) { g->fillRectRGB(JXRect{0, 0, 10, 10}, 300, 0, 0); },
         {{14, 14, 0xFF2C0100u}}},
        {"RGBA fill: alpha 0 paints nothing, 255 paints opaquely",
         [](JXGraphics* g) {
             g->fillRectRGBA(JXRect{0, 0, 10, 10}, 10, 20, 30, 0);
             g->fillRectRGBA(JXRect{20, 0, 10, 10}, 10, 20, 30, 255);
         },
         {{14, 14, 0}, {34, 14, 0xFF0A141Eu}}},
        {"outline of width 3 leaves the inside",
         [](JXGraphics* g) { g->drawRect(JXRect{0, 0, 40, 30}, 3, 2); },
         {{10, 10, kRed}, {12, 12, kRed}, {13, 13, 0}, {49, 39, kRed}, {46, 36, 0}, {50, 40, 0}}},
        {"RGB outline",
         [](JXGraphics* g) { g->drawRectRGB(JXRect{0, 0, 20, 20}, 1, 0, 0, 255); },
         {{10, 10, 0xFF0000FFu}, {29, 29, 0xFF0000FFu}, {20, 20, 0}}},
        {"clear is white, theme art light grey",
         [](JXGraphics* g) {
             g->clearRect(JXRect{0, 0, 10, 10});
             g->drawTheme("button", JXRect{20, 0, 10, 10});
         },
         {{15, 15, kWhite}, {35, 15, 0xFFC0C0C0u}}},
    });
    Ref<JXGraphics> g = d->beginViewDraw(0, 0, 1, 1);
    EXPECT_FALSE(g->blendsAlpha());
    EXPECT_TRUE(g->strokesNatively());
    EXPECT_FALSE(g->dashesNatively());
    EXPECT_FALSE(g->hasThemeArt());
}

// ---- lines and shapes ------------------------------------------------------------------------------
TEST_F(W32PaintTest, LinesCirclesAndPolygons) {
    std::vector<int16_t> many;
    // The first 128 points trace a square; points beyond them would reach far right.
    const int16_t square[] = {0, 60, 40, 60, 40, 100, 0, 100};
    for (int k = 0; k < 128; ++k) {
        many.push_back(square[(k < 4 ? k : 3) * 2]);
        many.push_back(square[(k < 4 ? k : 3) * 2 + 1]);
    }
    for (int k = 128; k < 200; ++k) {
        many.push_back(180);
        many.push_back(80);
    }
    runCases(this, {
        {"horizontal line: one pixel high with both ends",
         [](JXGraphics* g) { g->drawLine(5, 7, 1, 7, 1); },
         {{11, 17, kBlack}, {15, 17, kBlack}, {15, 18, 0}, {16, 17, 0}, {10, 17, 0}, {13, 16, 0}}},
        {"vertical line",
         [](JXGraphics* g) { g->drawLine(3, 9, 3, 4, 2); },
         {{13, 14, kRed}, {13, 19, kRed}, {14, 16, 0}, {13, 20, 0}, {13, 13, 0}}},
        {"slanted line",
         [](JXGraphics* g) { g->drawLine(0, 0, 100, 50, 2); },
         {{60, 35, kRed}, {60, 37, 0}, {60, 10, 0}}},
        {"circle is a disc",
         [](JXGraphics* g) { g->fillCircle(10, 10, 4, 2); },
         {{19, 19, kRed}, {20, 20, kRed}, {17, 20, kRed}, {16, 16, 0}, {23, 23, 0}, {25, 20, 0}}},
        {"polygon of two points draws nothing",
         [](JXGraphics* g) {
             const int16_t two[] = {0, 0, 50, 50};
             g->fillPolygon(two, 2, 1);
         },
         {{20, 20, 0}, {10, 10, 0}}},
        {"polygon uses only its first 128 points",
         [&many](JXGraphics* g) { g->fillPolygonRGB(many.data(), 200, 0, 128, 0); },
         {{30, 90, 0xFF008000u}, {150, 90, 0}, {100, 90, 0}}},
        {"polygon RGBA with alpha 0 paints nothing",
         [](JXGraphics* g) {
             const int16_t tri[] = {100, 0, 140, 0, 100, 40};
             g->fillPolygonRGBA(tri, 3, 0, 0, 200, 0);
         },
         {{115, 15, 0}, {145, 45, 0}}},
        {"triangle: filled, without an outline",
         [](JXGraphics* g) { g->fillTriangle(0, 0, 60, 0, 0, 60, 0); },
         {{20, 20, kWhite}, {10, 10, kWhite}, {30, 10, kWhite}, {45, 40, 0}, {60, 60, 0}}},
    });
}

// ---- native strokes -----------------------------------------------------------------------------------
// Rows painted in column x of the picture, from y0 to y1.
int32_t paintedRows(W32PaintTest* t, const std::vector<uint32_t>& px, int32_t x, int32_t y0, int32_t y1) {
    int32_t n = 0;
    for (int32_t y = y0; y <= y1; ++y) n += px[size_t(y) * 240 + x] != W32Fixture::face();
    return n;
}

TEST_F(W32PaintTest, StrokeWidthsRoundToWholePixels) {
    const struct {
        double width;
        int32_t rows;
    } rows[] = {{0.4, 0}, {0.5, 1}, {1.0, 1}, {1.5, 2}, {2.49, 2}, {6.0, 6}, {-3.0, 0}, {1e12, 0}};
    for (const auto& r : rows) {
        std::vector<uint32_t> px = draw([&](JXGraphics* g) {
            int32_t ops[] = {JXSTROKE_MOVE, 20, 40, JXSTROKE_LINE, 150, 40};
            g->strokeNative(ops, 6, r.width, JXCAP_NONE, JXCAP_NONE, JXJOIN_MITER, nullptr, 0, 0, 1);
        });
        EXPECT_EQ(paintedRows(this, px, 80, 30, 70), r.rows) << r.width;
    }
}

TEST_F(W32PaintTest, StrokeCapsJoinsAndStreams) {
    // A horizontal stroke from view x 20 to 100 at y 40: window x 30..110, y 50.
    runCases(this, {
        {"flat caps stop at the ends",
         [](JXGraphics* g) {
             int32_t ops[] = {0, 20, 40, 1, 100, 40};
             g->strokeNativeRGB(ops, 6, 8.0, JXCAP_NONE, JXCAP_NONE, JXJOIN_ROUND, nullptr, 0, 0, 0, 0, 255);
         },
         {{60, 50, 0xFF0000FFu}, {113, 50, 0}, {26, 50, 0}}},
        {"a round start cap rounds both ends",
         [](JXGraphics* g) {
             int32_t ops[] = {0, 20, 40, 1, 100, 40};
             g->strokeNativeRGB(ops, 6, 8.0, JXCAP_ROUND, JXCAP_NONE, JXJOIN_ROUND, nullptr, 0, 0, 0, 0, 255);
         },
         {{113, 50, 0xFF0000FFu}, {27, 50, 0xFF0000FFu}}},
        {"square caps extend both ends",
         [](JXGraphics* g) {
             int32_t ops[] = {0, 20, 40, 1, 100, 40};
             g->strokeNativeRGBA(ops, 6, 8.0, JXCAP_NONE, JXCAP_SQUARE, JXJOIN_ROUND, nullptr, 0, 0, 0, 0, 255, 7);
         },
         {{113, 47, 0xFF0000FFu}, {27, 53, 0xFF0000FFu}}},
        {"a line without a move only starts a subpath",
         [](JXGraphics* g) {
             int32_t ops[] = {1, 20, 40, 1, 100, 40};
             g->strokeNative(ops, 3, 4.0, 0, 0, 0, nullptr, 0, 0, 1);
         },
         {{60, 50, 0}}},
        {"then the next line draws from it; a cut operation ends the walk",
         [](JXGraphics* g) {
             int32_t ops[] = {1, 20, 40, 1, 100, 40, 0, 5};
             g->strokeNative(ops, 8, 4.0, 0, 0, 0, nullptr, 0, 0, 1);
         },
         {{60, 50, kBlack}}},
        {"close draws back to the start",
         [](JXGraphics* g) {
             int32_t ops[] = {0, 20, 20, 1, 100, 20, 1, 100, 100, 3};
             g->strokeNative(ops, 10, 2.0, 0, 0, 0, nullptr, 0, 0, 2);
         },
         {{70, 70, kRed}, {40, 80, 0}}},
        {"curves",
         [](JXGraphics* g) {
             int32_t ops[] = {0, 20, 100, 2, 20, 20, 100, 20, 100, 100};
             g->strokeNative(ops, 10, 3.0, 0, 0, 0, nullptr, 0, 0, 2);
         },
         {{70, 50, kRed}, {70, 80, 0}, {30, 109, kRed}}},
        {"an unknown opcode stops the walk",
         [](JXGraphics* g) {
             int32_t ops[] = {0, 20, 40, 9, 1, 100, 40};
             g->strokeNative(ops, 7, 4.0, 0, 0, 0, nullptr, 0, 0, 1);
         },
         {{60, 50, 0}}},
    });
}

// ---- pixels ----------------------------------------------------------------------------------------------
TEST_F(W32PaintTest, DrawPixelsClipsScalesAndBlends) {
    // 20 x 20 RGBA: column k has red 10 * k; row 19 is fully transparent.
    std::vector<uint8_t> rgba(20 * 20 * 4);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            uint8_t* p = &rgba[size_t(y * 20 + x) * 4];
            p[0] = uint8_t(10 * x), p[1] = 0, p[2] = 100, p[3] = y == 19 ? 0 : 255;
        }
    const uint8_t argb[4] = {0x30, 0x20, 0x10, 0xFF};  // 0xFF102030 in memory order
    const uint8_t half[4] = {0, 0, 0, 0x80};           // black at half alpha
    runCases(this, {
        {"src starting left of the image copies from column 0",
         [&](JXGraphics* g) { g->drawPixels(rgba.data(), 20, 20, JXPIX_RGBA, JXRect{-5, 0, 10, 10}, JXRect{0, 0, 10, 10}, 255); },
         {{10, 10, 0xFF000064u}, {19, 15, 0xFF5A0064u}, {20, 15, 0}}},
        {"src beyond the image is cut to it; scaled up",
         [&](JXGraphics* g) { g->drawPixels(rgba.data(), 20, 20, JXPIX_RGBA, JXRect{18, 0, 10, 1}, JXRect{0, 0, 20, 10}, 255); },
         {{15, 15, 0xFFB40064u}, {25, 15, 0xFFBE0064u}, {30, 15, 0}}},
        {"alpha above 255 counts as 255; transparent pixels leave the background",
         [&](JXGraphics* g) { g->drawPixels(rgba.data(), 20, 20, JXPIX_RGBA, JXRect{0, 18, 20, 2}, JXRect{0, 0, 20, 2}, 300); },
         {{10, 10, 0xFF000064u}, {10, 11, 0}}},
        {"machine-order words",
         [&](JXGraphics* g) { g->drawPixels(argb, 1, 1, JXPIX_ARGB32, JXRect{0, 0, 1, 1}, JXRect{0, 0, 4, 4}, 255); },
         {{12, 12, 0xFF102030u}}},
        {"per-pixel and overall alpha over white",
         [&](JXGraphics* g) {
             g->clearRect(JXRect{0, 0, 40, 10});
             g->drawPixels(half, 1, 1, JXPIX_RGBA, JXRect{0, 0, 1, 1}, JXRect{0, 0, 10, 10}, 255);
             g->drawPixels(argb, 1, 1, JXPIX_ARGB32, JXRect{0, 0, 1, 1}, JXRect{20, 0, 10, 10}, 0);
         },
         {{15, 15, 0xFF7F7F7Fu}, {35, 15, kWhite}}},
        {"nothing for an empty destination or source",
         [&](JXGraphics* g) {
             g->drawPixels(rgba.data(), 20, 20, JXPIX_RGBA, JXRect{0, 0, 20, 20}, JXRect{0, 0, 0, 10}, 255);
             g->drawPixels(rgba.data(), 20, 20, JXPIX_RGBA, JXRect{25, 0, 5, 5}, JXRect{0, 0, 10, 10}, 255);
             g->drawPixels(nullptr, 20, 20, JXPIX_RGBA, JXRect{0, 0, 5, 5}, JXRect{0, 0, 10, 10}, 255);
         },
         {{12, 12, 0}}},
    });
}

// A large image shown scrolled, at full size and at half size, in a view of
// 200 x 140: each paint copies what the view shows, not the image. The image
// is reserved, not written, except for the stripes shown, so only the
// paint's own copy can raise the peak working set.
TEST_F(W32PaintTest, ALargeImageCostsMemoryForWhatThePaintShows) {
    constexpr int kSide = 8000;
    const size_t bytes = size_t(kSide) * kSide * 4;
    auto* px = static_cast<uint8_t*>(VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(px, nullptr);
    // Rows 0-399: red from column 1000 to 1099, blue from 1100 to 1299 (RGBA).
    for (int y = 0; y < 400; ++y)
        for (int x = 1000; x < 1300; ++x) {
            uint8_t* p = px + (size_t(y) * kSide + x) * 4;
            p[0] = x < 1100 ? 255 : 0, p[1] = 0, p[2] = x < 1100 ? 0 : 255, p[3] = 255;
        }
    auto peak = [] {
        PROCESS_MEMORY_COUNTERS c{};
        c.cb = sizeof c;
        K32GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c);
        return size_t(c.PeakWorkingSetSize);
    };
    const struct {
        int dx, dw;
        Probe red, blue;  // view (x, y) is window (x + 10, y + 10)
    } views[] = {{-1000, kSide, {60, 60, 0xFFFF0000u}, {160, 60, 0xFF0000FFu}},
                 {-500, kSide / 2, {35, 110, 0xFFFF0000u}, {85, 110, 0xFF0000FFu}}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.dw);
        const size_t before = peak();
        std::vector<uint32_t> shown = draw([&](JXGraphics* g) {
            g->drawPixels(px, kSide, kSide, JXPIX_RGBA, JXRect{0, 0, kSide, kSide}, JXRect{int16_t(v.dx), 0, int16_t(v.dw), int16_t(v.dw)}, 255);
        });
        EXPECT_LT(peak() - before, size_t(32) << 20);
        expectProbes(shown, {v.red, v.blue});
    }
    VirtualFree(px, 0, MEM_RELEASE);
}

// ---- text -----------------------------------------------------------------------------------------------
TEST_F(W32PaintTest, TextInkStaysInsideItsBox) {
    const struct {
        const char* what;
        std::function<void(JXGraphics*)> draw;
    } rows[] = {
        {"UI font", [](JXGraphics* g) { g->drawText("Hello", 20, 20, 1, 0); }},
        {"sized", [](JXGraphics* g) { g->drawText("Hello", 20, 20, 2, 14); }},
        {"RGBA", [](JXGraphics* g) { g->drawTextRGBA("caf\xc3\xa9 \xe2\x9c\x93", 20, 20, 0, 0, 200, 9, 14); }},
        {"named font", [](JXGraphics* g) { g->drawTextFont("Hello", 20, 20, 1, "Arial", 0, true, true); }},
        {"named font RGBA", [](JXGraphics* g) { g->drawTextFontRGBA("Hello", 20, 20, "", 16, 0, false, 200, 0, 0, 255); }},
    };
    // Text at view (20, 20) is at window (30, 30); a box of 120 x 40 holds it.
    const JXRect box{30, 30, 120, 40};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<uint32_t> px = draw(r.draw);
        EXPECT_GT(inkIn(px, box, face()), 0);
        const int32_t all = inkIn(px, JXRect{0, 0, 240, 160}, face());
        EXPECT_EQ(all, inkIn(px, box, face())) << "ink outside the box";
    }
    // Null text draws nothing.
    std::vector<uint32_t> px = draw([](JXGraphics* g) {
        g->drawText(nullptr, 0, 0, 1, 12);
        g->drawTextFont(nullptr, 0, 0, 1, "", 12, false, false);
    });
    EXPECT_EQ(inkIn(px, JXRect{0, 0, 240, 160}, face()), 0);
    // The exported text output draws with the context's own font and colour.
    px = render(win, [] {
        SetTextColor(gW32CurHdc, 0);
        SetBkMode(gW32CurHdc, TRANSPARENT);
        gdiTextOut(gW32CurHdc, 40, 40, "Hello there", 5);
    });
    EXPECT_GT(inkIn(px, JXRect{40, 40, 80, 30}, face()), 0);
    EXPECT_EQ(inkIn(px, JXRect{0, 0, 240, 40}, face()), 0);
}

// ---- node painting --------------------------------------------------------------------------------------
// Each self-drawn node fills far beyond its frame in its own colour.
std::map<int32_t, uint32_t>& nodeColours() {
    static std::map<int32_t, uint32_t> colours;
    return colours;
}

int32_t fillNode(void* tree, int32_t node, void* ud) {
    auto* d = static_cast<JXWin32Driver*>(ud);
    int32_t x = 0, y = 0, w = 0, h = 0;
    d->structAbsFrame(tree, node, &x, &y, &w, &h);
    Ref<JXGraphics> g = d->beginViewDraw(x, y, w, h);
    const uint32_t c = nodeColours()[node];
    g->fillRectRGB(JXRect{-500, -500, 2000, 2000}, c >> 16 & 255, c >> 8 & 255, c & 255);
    d->endViewDraw();
    return 0;
}

class W32NodePaintTest : public W32PaintTest {
protected:
    void SetUp() override {
        W32PaintTest::SetUp();
        store = d->structNew();
        nodeColours().clear();
    }
    void TearDown() override {
        d->structFree(store);
        W32PaintTest::TearDown();
    }
    int32_t add(int32_t parent, int32_t kind, JXRect f, uint32_t colour = 0) {
        const int32_t i = d->structAppend(store, kind, f.x, f.y, f.w, f.h);
        if (parent >= 0) d->structAddChild(store, parent, i);
        if (colour) nodeColours()[i] = colour;
        return i;
    }
    std::vector<uint32_t> paintTree(int32_t clx = 0, int32_t cly = 0, int32_t clw = 240, int32_t clh = 160) {
        return render(win, [=, this] {
            d->treeSetUserDraw(&fillNode, d.get());
            d->treeDraw(d->structObjects(store), 0, clx, cly, clw, clh);
        });
    }
    void* store = nullptr;
};

TEST_F(W32NodePaintTest, ViewsAreClippedToTheirFramesAndHiddenSubtreesSkipped) {
    const int32_t root = add(-1, JXKindBox, JXRect{0, 0, 240, 160});
    const int32_t a = add(root, JXKindView, JXRect{20, 20, 60, 40}, 0xFFCC0000);
    add(a, JXKindView, JXRect{40, 30, 50, 50}, 0xFF0000CC);  // reaches beyond its parent
    const int32_t hidden = add(root, JXKindBox, JXRect{150, 10, 80, 80});
    add(hidden, JXKindView, JXRect{0, 0, 40, 40}, 0xFF00CC00);
    d->structSetHidden(store, hidden, 1);
    const int32_t label = add(root, JXKindLabel, JXRect{150, 100, 80, 50});  // no title: draws nothing
    add(label, JXKindView, JXRect{10, 10, 20, 20}, 0xFFCCCC00);
    std::vector<uint32_t> px = paintTree();
    expectProbes(px, {
        {25, 25, 0xFFCC0000u}, {79, 45, 0xFFCC0000u}, {80, 30, 0}, {19, 25, 0},  // a: cut at its frame
        {65, 55, 0xFF0000CCu}, {100, 90, 0xFF0000CCu}, {109, 99, 0xFF0000CCu},    // child: beyond a, own frame
        {110, 100, 0}, {59, 55, 0xFFCC0000u},
        {160, 20, 0}, {200, 60, 0},                                              // hidden subtree
        {165, 115, 0xFFCCCC00u}, {155, 105, 0},                                 // the untitled label's child
    });
    // Any clip rectangle draws the same.
    EXPECT_EQ(paintTree(0, 0, 1, 1), px);
    // Showing the subtree again draws it.
    d->structSetHidden(store, hidden, 0);
    px = paintTree();
    expectProbes(px, {{160, 20, 0xFF00CC00u}, {200, 60, 0}});
}

TEST_F(W32NodePaintTest, PlaceholdersForNodesWithoutControls) {
    const int32_t root = add(-1, JXKindBox, JXRect{0, 0, 240, 160});
    char text[16] = "abc";
    void* ed = d->fieldEditorNew(text, sizeof text);
    const int32_t field = add(root, JXKindField, JXRect{10, 10, 100, 24});
    d->structSetSpec(store, field, ed);
    add(root, JXKindTable, JXRect{120, 10, 100, 24});  // a table given nothing to show
    const int32_t button = add(root, JXKindButton, JXRect{10, 60, 100, 30});
    d->structSetSpec(store, button, const_cast<char*>("Press"));
    const int32_t label = add(root, JXKindLabel, JXRect{120, 60, 100, 30});
    d->structSetSpec(store, label, const_cast<char*>("Label"));
    std::vector<uint32_t> px = paintTree();
    // Fields and tables: a white sunken box; the field's text inside it.
    EXPECT_EQ(at(px, 60, 30), kWhite);
    EXPECT_EQ(at(px, 215, 30), kWhite);
    EXPECT_EQ(inkIn(px, JXRect{124, 13, 92, 18}, kWhite), 0);  // an untitled table box is blank
    EXPECT_GT(inkIn(px, JXRect{13, 13, 60, 18}, kWhite), 0);    // "abc"
    // Button: face-coloured and raised, its title inside; label text inside its box.
    EXPECT_GT(inkIn(px, JXRect{14, 62, 90, 26}, face()), 0);
    EXPECT_NE(at(px, 10, 60), face());  // the raised edge
    EXPECT_GT(inkIn(px, JXRect{120, 60, 100, 30}, face()), 0);
    EXPECT_EQ(inkIn(px, JXRect{0, 100, 240, 60}, face()), 0);
    // A disabled button's title is grey.
    d->structSetEnabled(store, button, 0);
    px = paintTree();
    bool grey = false;
    for (int32_t y = 62; y < 88; ++y)
        for (int32_t x = 14; x < 104; ++x) grey = grey || at(px, x, y) == 0xFF808080u;
    EXPECT_TRUE(grey);
    d->structSetSpec(store, field, nullptr);
    d->fieldEditorFree(ed);
}

// ---- the draw offset ---------------------------------------------------------------------------------
// Scroll documents and own surfaces draw with an offset: self-drawn views and
// the placeholders the driver draws itself move together.
TEST_F(W32NodePaintTest, DrawOffsetMovesViewsAndPlaceholdersAlike) {
    const int32_t root = add(-1, JXKindBox, JXRect{0, 0, 240, 160});
    add(root, JXKindView, JXRect{50, 50, 20, 20}, 0xFF0000CC);
    const int32_t field = add(root, JXKindTable, JXRect{120, 60, 60, 30});
    (void)field;
    std::vector<uint32_t> px = render(win, [this] {
        d->setDrawOffset(10, 20);
        d->treeSetUserDraw(&fillNode, d.get());
        d->treeDraw(d->structObjects(store), 0, 0, 0, 240, 160);
        d->setDrawOffset(0, 0);
    });
    expectProbes(px, {
        {40, 30, 0xFF0000CCu}, {59, 49, 0xFF0000CCu}, {60, 50, 0}, {65, 65, 0},  // view at (40, 30)
        {140, 55, kWhite}, {175, 80, 0},                                          // table box at (110, 40)
    });
    // The graphics object is bound at the offset too.
    d->setDrawOffset(10, 20);
    Ref<JXGraphics> g = d->beginViewDraw(50, 50, 10, 10);
    EXPECT_EQ(gW32Gfx->origin(), (JXRect{40, 30, 10, 10}));
    d->setDrawOffset(0, 0);
}

// ---- snapshots --------------------------------------------------------------------------------------
TEST_F(W32PaintTest, SnapshotsReadARectangleAndFailCleanly) {
    render(win, [this] {
        Ref<JXGraphics> g = d->beginViewDraw(0, 0, 240, 160);
        g->fillRectRGB(JXRect{5, 6, 1, 1}, 1, 2, 3);
        g->clearRect(JXRect{100, 100, 4, 4});
    });
    int32_t w = 0, h = 0;
    d->windowContentGeometry(win, &w, &h);
    EXPECT_EQ(w, 240);
    EXPECT_EQ(h, 160);
    uint32_t part[4 * 3];
    ASSERT_EQ(d->windowSnapshot(win, 4, 5, 4, 3, part), 1);
    EXPECT_EQ(part[1 * 4 + 1], 0xFF010203u);  // (5, 6)
    EXPECT_EQ(part[0], face());
    ASSERT_EQ(d->windowSnapshot(win, 100, 100, 4, 4, part), 1);
    EXPECT_EQ(part[0], kWhite);
    // Failures answer 0 and leave the caller's pixels alone.
    std::vector<uint32_t> out(size_t(241) * 160, 0x12345678u);
    const struct {
        int32_t handle, x, y, w, h;
    } bad[] = {
        {0, 0, 0, 10, 10}, {64, 0, 0, 10, 10}, {-1, 0, 0, 10, 10}, {win, 0, 0, 241, 160},
        {win, 1, 0, 240, 1}, {win, 0, 1, 1, 160}, {win, -1, 0, 2, 2}, {win, 0, 0, 0, 5},
    };
    for (const auto& b : bad) {
        EXPECT_EQ(d->windowSnapshot(b.handle, b.x, b.y, b.w, b.h, out.data()), 0) << b.handle << " " << b.w;
        EXPECT_EQ(out.front(), 0x12345678u);
        EXPECT_EQ(out.back(), 0x12345678u);
    }
    EXPECT_EQ(d->windowSnapshot(win, 0, 0, 1, 1, nullptr), 0);
    EXPECT_EQ(gW32UnderWine, 1);
}

// A real native button shows in the snapshot over the window's own content.
TEST_F(W32NodePaintTest, SnapshotShowsNativeControls) {
    const int32_t root = add(-1, JXKindBox, JXRect{0, 0, 240, 160});
    const int32_t button = add(root, JXKindButton, JXRect{20, 20, 100, 30});
    d->structSetSpec(store, button, const_cast<char*>("Native"));
    d->realizeTree(win, store);
    std::vector<uint32_t> px = paintTree();
    EXPECT_GT(inkIn(px, JXRect{22, 22, 96, 26}, face()), 0);
    d->structSetHidden(store, button, 1);
    px = paintTree();
    EXPECT_EQ(inkIn(px, JXRect{20, 20, 100, 30}, face()), 0);
}

// The print path (what a snapshot takes where the window's pixels cannot be
// copied) shows a native field as the screen does: its sunken edge, its
// bands and its text at the same rows. Wine takes the copy path: it is
// turned off here to try the print path itself against it.
TEST_F(W32NodePaintTest, ThePrintPathShowsAFieldAsTheScreenDoes) {
    const int32_t root = add(-1, JXKindBox, JXRect{0, 0, 240, 160});
    const JXRect fr{20, 20, 160, 30};
    const int32_t field = add(root, JXKindField, fr);
    char buf[32] = "Hello Wg";
    void* ed = d->fieldEditorNew(buf, sizeof buf);
    ASSERT_TRUE(ed);
    d->structSetSpec(store, field, ed);
    d->realizeTree(win, store);
    HWND edit = controlOf(store, field);
    ASSERT_TRUE(edit);
    ASSERT_TRUE(GetWindowLongPtrW(edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    auto blank = [] {};
    w32_snap_load();
    ASSERT_EQ(gW32UnderWine, 1);
    const std::vector<uint32_t> copied = render(win, blank);
    gW32UnderWine = 0;
    const std::vector<uint32_t> printed = render(win, blank);
    gW32UnderWine = 1;
    // The edge, the white inside and the text ink are there at all.
    EXPECT_NE(at(printed, fr.x, fr.y), face());
    EXPECT_NE(at(printed, fr.x + fr.w - 1, fr.y + fr.h - 1), face());
    EXPECT_EQ(at(printed, fr.x + fr.w - 6, fr.y + fr.h / 2), 0xFFFFFFFFu);
    EXPECT_GT(inkIn(printed, JXRect{int16_t(fr.x + 3), int16_t(fr.y + 3), 60, int16_t(fr.h - 6)}, 0xFFFFFFFFu), 20);
    // Row by row as the screen shows it.
    int32_t differ = 0;
    for (int32_t y = fr.y; y < fr.y + fr.h; ++y)
        for (int32_t x = fr.x; x < fr.x + fr.w; ++x) differ += at(printed, x, y) != at(copied, x, y);
    EXPECT_EQ(differ, 0);
    d->structSetSpec(store, field, nullptr);
    d->fieldEditorFree(ed);
}

// ---- through the view core ---------------------------------------------------------------------------
class Swatch : public JXView {
public:
    uint8_t r = 0, g = 0, b = 0;
    void drawRect(JXGraphics* gfx, JXRect) override {
        gfx->fillRectRGB(bounds(), r, g, b);
        gfx->fillRectRGB(JXRect{-50, -50, 10, 10}, 255, 0, 0);  // outside: cut away
    }
};

TEST_F(W32PaintTest, WindowOfViewsPaintsThroughTheViewCore) {
    auto tree = make<JXViewTree>();
    auto root = make<Swatch>();
    root->r = 250, root->g = 250, root->b = 250;
    root->attachTo(tree, JXRect{0, 0, 160, 120});
    auto inner = make<Swatch>();
    inner->r = 30, inner->g = 60, inner->b = 90;
    root->addSubview(inner.get(), JXRect{40, 30, 50, 40});
    auto window = make<JXWindow>();
    window->openWithTree("Views", JXRect{0, 0, 160, 120}, tree);
    ASSERT_TRUE(window->isOpen());
    window->displayAll();
    Ref<JXImage> img = window->snapshot(nullptr);
    ASSERT_TRUE(img);
    ASSERT_EQ(img->width(), 160);
    ASSERT_EQ(img->height(), 120);
    EXPECT_EQ(img->pixelRaw(5, 5), 0xFFFAFAFAu);
    EXPECT_EQ(img->pixelRaw(45, 35), 0xFF1E3C5Au);
    EXPECT_EQ(img->pixelRaw(89, 69), 0xFF1E3C5Au);
    EXPECT_EQ(img->pixelRaw(90, 70), 0xFFFAFAFAu);
    EXPECT_EQ(img->pixelRaw(0, 0), 0xFFFAFAFAu);
    // The window title went through the driver.
    wchar_t title[32] = {};
    GetWindowTextW(gW32Hwnds[window->handle()], title, 32);
    EXPECT_EQ(std::wstring(title), std::wstring(L"Views"));
    window->close();
}


// The menu row sits above the client area: a window that shows the bar,
// given before it opens or after, snapshots its own content, pixel for pixel
// where its views are. A bar given later resizes the frame, which leaves the
// content to repaint; the snapshot must not copy it before that paint.
TEST_F(W32PaintTest, SnapshotOfAWindowWithAMenuBarShowsItsViews) {
    const char* items[] = {"Open"};
    const JXMenuDef defs[] = {{"File", items, 1}};
    for (const bool barFirst : {true, false}) {
        SCOPED_TRACE(barFirst ? "bar before the window" : "bar after the window");
        void* bar = d->menuBuild(defs, 1, 1024);
        ASSERT_TRUE(bar);
        if (barFirst) d->menuShow(bar, 1);
        auto tree = make<JXViewTree>();
        auto root = make<Swatch>();
        root->r = 250, root->g = 250, root->b = 250;
        root->attachTo(tree, JXRect{0, 0, 160, 120});
        auto inner = make<Swatch>();
        inner->r = 30, inner->g = 60, inner->b = 90;
        root->addSubview(inner.get(), JXRect{40, 30, 50, 40});
        auto window = make<JXWindow>();
        window->openWithTree("Menu", JXRect{0, 0, 160, 120}, tree);
        ASSERT_TRUE(window->isOpen());
        window->displayAll();
        if (!barFirst) d->menuShow(bar, 1);
        Ref<JXImage> img = window->snapshot(nullptr);
        d->menuShow(nullptr, 0);
        DestroyMenu(static_cast<HMENU>(bar));
        ASSERT_TRUE(img);
        ASSERT_EQ(img->width(), 160);
        ASSERT_EQ(img->height(), 120);
        EXPECT_EQ(img->pixelRaw(0, 0), 0xFFFAFAFAu);
        EXPECT_EQ(img->pixelRaw(40, 30), 0xFF1E3C5Au);
        EXPECT_EQ(img->pixelRaw(89, 69), 0xFF1E3C5Au);
        EXPECT_EQ(img->pixelRaw(159, 119), 0xFFFAFAFAu);
        window->close();
    }
}

// A view inside a container's content follows its masks when the window is
// resized: the content of a tab (shown, and hidden while the window grows),
// the second pane of a split view and the document of a scroll view, each
// filling the window. A blue view filling its content at first fills it
// again at the new size, on screen.
TEST_F(W32PaintTest, AContainersContentFillsTheResizedWindow) {
    for (const ContainerContentCase& c : containerContentCases()) {
        SCOPED_TRACE(c.what);
        auto root = make<Swatch>();
        root->r = 250, root->g = 250, root->b = 250;
        auto window = make<JXWindow>();
        window->open("Contents", JXRect{40, 40, 200, 120}, root);
        ASSERT_TRUE(window->isOpen());
        std::function<void()> showLater;
        Ref<JXView> content = c.content(root, &showLater);
        auto blue = make<Swatch>();
        blue->r = 20, blue->g = 40, blue->b = 220;
        content->addSubview(blue, content->bounds());
        blue->setAutoresizeMask(JX_FLEX_WIDTH | JX_FLEX_HEIGHT);
        window->displayAll();
        pump();
        HWND h = gW32Hwnds[window->handle()];
        RECT r{0, 0, 320, 240};
        AdjustWindowRect(&r, DWORD(GetWindowLongW(h, GWL_STYLE)), GetMenu(h) != nullptr);
        SetWindowPos(h, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
        pump();
        if (showLater) showLater();
        window->displayAll();
        pump();
        ASSERT_EQ(root->frame(), (JXRect{0, 0, 320, 240}));
        EXPECT_EQ(blue->absoluteFrame(), c.blueAfter);
        // On screen: blue up to the new far corner.
        const JXRect b = c.blueAfter;
        Ref<JXImage> img = window->snapshot(nullptr);
        ASSERT_TRUE(img);
        EXPECT_EQ(img->pixelRaw(b.x + b.w - 4, b.y + b.h - 4), 0xFF1428DCu);
        window->close();
        drain();
    }
}

}  // namespace
