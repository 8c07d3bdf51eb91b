// Golden images: paths stroked through each of the painter's three routes and
// the icon set, rasterised by the test graphics and compared pixel for pixel
// with PPM fixtures. JX_UPDATE_GOLDEN=1 rewrites the fixtures.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/toolkit/drawing/drawing_support.h"
#include "toolkit/drawing/JXIcon.h"
#include "toolkit/drawing/JXPainter.h"

namespace {

using jxtest::RasterGraphics;

// Where a mismatch leaves the actual image and the difference image, for a
// person to look at: build/<tree>/test-output/golden/<fixture>.actual.ppm and
// .diff.ppm (the difference is black where the pixels agree and each channel's
// difference, brightened, where they do not).
std::string writeMismatch(const RasterGraphics& g, const char* name, const std::vector<uint32_t>& want, int w,
                          int h) {
    // All of this function's output goes into one folder under the build's test output, so the
    // fixtures stay untouched by a mismatch.
    const std::filesystem::path dir = std::filesystem::path(JX_TEST_OUTPUT_DIR) / "golden";
    std::error_code ec;
    // The error_code form does not throw, so a folder that cannot be made shows up below as a
    // "could not write" message and the mismatch itself is still reported.
    std::filesystem::create_directories(dir, ec);
    const std::string stem = std::filesystem::path(name).stem().string();
    const std::string actual = (dir / (stem + ".actual.ppm")).string();
    std::string said = g.writePPM(actual) ? "actual image " + actual : "could not write " + actual;
    // A pixel by pixel difference needs equal sizes, because want is laid out w pixels to a row;
    // otherwise the message names the actual image alone.
    if (w != g.W || h != g.H) return said;
    Ref<RasterGraphics> diff = make<RasterGraphics>(w, h, 0xFF000000u);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t a = g.at(x, y), b = want[size_t(y) * w + x];
            uint32_t d = 0xFF000000u;
            // Walks the three colour bytes and leaves the top byte at FF. The 64 added to a
            // difference makes the smallest one visible: 1 becomes 65, 100 becomes 164, and from
            // 191 up the result stays at 255.
            for (int shift = 0; shift <= 16; shift += 8) {
                const int delta = std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
                d |= uint32_t(delta ? std::min(255, 64 + delta) : 0) << shift;
            }
            diff->px[size_t(y) * w + x] = d;
        }
    const std::string diffPath = (dir / (stem + ".diff.ppm")).string();
    said += diff->writePPM(diffPath) ? ", difference image " + diffPath : ", could not write " + diffPath;
    return said;
}

// Compares g with the fixture, or in update mode writes g as the new fixture and compares nothing.
// It returns void because ASSERT_TRUE needs that; a failed assertion leaves this function but not
// the calling test, which goes on.
void expectGolden(const RasterGraphics& g, const char* name) {
    const std::string path = jxtest::fixturePath(name);
    if (std::getenv("JX_UPDATE_GOLDEN")) {
        ASSERT_TRUE(g.writePPM(path)) << path;
        return;
    }
    int w = 0, h = 0;
    std::vector<uint32_t> want;
    ASSERT_TRUE(jxtest::readPPM(path, &w, &h, &want)) << "missing or malformed fixture " << path;
    // Sizes are settled first, because the loop below uses the fixture's w and h to index both
    // images.
    if (w != g.W || h != g.H) {
        ADD_FAILURE() << name << ": " << g.W << " x " << g.H << " drawn against a fixture of " << w << " x " << h
                      << "; " << writeMismatch(g, name, want, w, h);
        return;
    }
    // The drawn pixel's alpha is forced to FF, as a PPM file holds no alpha. bad++ == 0 holds for
    // the first mismatch alone, so firstX and firstY keep the topmost one, leftmost in its row.
    int bad = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((g.at(x, y) | 0xFF000000u) != want[size_t(y) * w + x] && bad++ == 0) firstX = x, firstY = y;
    if (bad == 0) return;
    ADD_FAILURE() << name << ": " << bad << " pixels differ, the first at (" << firstX << ", " << firstY << "); "
                  << writeMismatch(g, name, want, w, h);
}

// A blank canvas against the star's fixture, for the mismatch test below.
void compareBlankWithStar() {
    // The size has to equal the star's, so that the comparison gets as far as the pixels and a
    // difference image is written.
    Ref<RasterGraphics> blank = make<RasterGraphics>(120, 132);
    expectGolden(*blank, "star_painter.ppm");
}

TEST(GoldenImage, MismatchLeavesTheActualAndDifferenceImagesAndNamesThem) {
    if (std::getenv("JX_UPDATE_GOLDEN")) GTEST_SKIP() << "would overwrite a fixture";
    const std::filesystem::path dir = std::filesystem::path(JX_TEST_OUTPUT_DIR) / "golden";
    const std::string actual = (dir / "star_painter.actual.ppm").string();
    const std::string diff = (dir / "star_painter.diff.ppm").string();
    // Images from an earlier run are removed, so the ones read below must come from this mismatch.
    std::filesystem::remove(actual);
    std::filesystem::remove(diff);
    // Passes for exactly one failure, non-fatal and with this text in it. A missing fixture would
    // raise a fatal one and fail here.
    EXPECT_NONFATAL_FAILURE(compareBlankWithStar(), "star_painter.diff.ppm");

    int w = 0, h = 0, dw = 0, dh = 0, fw = 0, fh = 0;
    std::vector<uint32_t> drawn, differs, fixture;
    ASSERT_TRUE(jxtest::readPPM(actual, &w, &h, &drawn));
    ASSERT_TRUE(jxtest::readPPM(diff, &dw, &dh, &differs));
    ASSERT_TRUE(jxtest::readPPM(jxtest::fixturePath("star_painter.ppm"), &fw, &fh, &fixture));
    ASSERT_EQ(w, 120);
    ASSERT_EQ(h, 132);
    ASSERT_EQ(dw, w);
    ASSERT_EQ(dh, h);
    EXPECT_EQ(drawn, std::vector<uint32_t>(size_t(w) * h, 0xFFFFFFFFu));  // the blank canvas as drawn
    // The difference image is black exactly where the two agree.
    int shown = 0;
    // The fixture's size needs no check of its own: with another size no difference image would
    // have been written, and reading it above would have ended the test.
    for (size_t i = 0; i < drawn.size(); ++i) {
        const bool same = drawn[i] == fixture[i];
        EXPECT_EQ(differs[i] == 0xFF000000u, same) << "pixel " << i;
        shown += !same;
    }
    // Without this, a fixture that was itself blank would pass the loop with nothing compared.
    EXPECT_GT(shown, 0);
}

// A five-pointed star as one closed self-crossing subpath, and an open zig-zag
// with a round start and an arrow end beneath it.
void drawStar(RasterGraphics* g) {
    Ref<JXShapePath> star = make<JXShapePath>();
    star->moveTo(60, 8), star->lineTo(91, 98), star->lineTo(12, 42), star->lineTo(108, 42), star->lineTo(29, 98);
    star->close();
    star->setJoin(JXJOIN_ROUND);
    JXPainter::strokePath(g, star, 5, JXPainter::rgb(200, 30, 30));
    Ref<JXShapePath> zig = make<JXShapePath>();
    zig->moveTo(14, 118), zig->lineTo(40, 108), zig->curveTo(60, 96, 70, 130, 92, 112);
    zig->setStartCap(JXCAP_ROUND);
    zig->setEndCap(JXCAP_ARROW);
    JXPainter::strokeOutlined(g, zig, 3, JXPainter::rgba(20, 90, 200, 255), 1, 1);
}

TEST(GoldenImage, StarStrokedByPainter) {
    Ref<RasterGraphics> g = make<RasterGraphics>(120, 132);
    drawStar(g);
    EXPECT_TRUE(g->only("strokeNative").empty());
    expectGolden(*g, "star_painter.ppm");
}

TEST(GoldenImage, StarStrokedNatively) {
    Ref<RasterGraphics> g = make<RasterGraphics>(120, 132);
    g->native = true;
    drawStar(g);
    EXPECT_FALSE(g->only("strokeNativeRGBA").empty());
    expectGolden(*g, "star_native.ppm");
}

void drawDashedRoundRect(RasterGraphics* g) {
    Ref<JXShapePath> rr = JXShapePath::roundRect(10, 10, 140, 70, 18);
    const int32_t dash[4] = {9, 4, 2, 4};
    rr->setDash(dash, 4, 3);
    // The fill covers 20 to 140 by 20 to 70, ten pixels inside the outline at 10 to 150 by 10 to
    // 80, so the stroke of width 3 does not touch it.
    JXPainter::fillRoundRectRGBA(g, JXRect{20, 20, 120, 50}, 12, 0, 160, 80, 120);
    JXPainter::strokePath(g, rr, 3, 1);
}

TEST(GoldenImage, DashedRoundRectByPainterDashes) {
    // Strokes natively but does not dash: the painter cuts the dashes.
    Ref<RasterGraphics> g = make<RasterGraphics>(160, 90);
    g->native = true;
    g->nativeDash = false;
    drawDashedRoundRect(g);
    EXPECT_TRUE(g->only("strokeNative").empty());
    expectGolden(*g, "dashed_rrect_painter.ppm");
}

TEST(GoldenImage, DashedRoundRectByNativeDashes) {
    Ref<RasterGraphics> g = make<RasterGraphics>(160, 90);
    g->native = true;
    g->nativeDash = true;
    drawDashedRoundRect(g);
    // The whole dashed outline must go out as a single native stroke; one call for each dash would
    // mean the painter had cut them.
    ASSERT_EQ(g->only("strokeNative").size(), 1u);
    expectGolden(*g, "dashed_rrect_native.ppm");
}

TEST(GoldenImage, IconSet) {
    // Five rows of five 16 x 16 cells, 4 pixels apart.
    Ref<RasterGraphics> g = make<RasterGraphics>(104, 104);
    // k % 5 is the column and k / 5 the row: icon 7 lands in column 2, row 1, at (44, 24). The
    // last cell ends at 4 + 80 + 16 = 100, which leaves the same margin of 4 on the far side.
    for (int k = 0; k < JX_ICON_COUNT; ++k)
        ASSERT_TRUE(JXIcon::draw(g, JXIcon::nameAt(k), 4 + (k % 5) * 20, 4 + (k / 5) * 20, 1));
    expectGolden(*g, "icons.ppm");
}

TEST(GoldenImage, RadialGradientFill) {
    Ref<RasterGraphics> g = make<RasterGraphics>(100, 100);
    Ref<JXGradient> grad = make<JXGradient>();
    // The middle stop sits off centre at 160, so an even spread of the three colours would not
    // match the fixture.
    grad->addStop(0, JXColor::rgb(255, 255, 200));
    grad->addStop(160, JXColor::rgb(240, 120, 0));
    grad->addStop(255, JXColor::rgb(120, 0, 60));
    Ref<JXShapePath> blob = JXShapePath::roundRect(5, 10, 90, 80, 30);
    JXPainter::fillShapeRadial(g, blob, grad, 12);
    expectGolden(*g, "radial.ppm");
}

TEST(PpmReader, MalformedFilesAreRefused) {
    const std::string dir = ::testing::TempDir();
    // n is the number of bytes written. short.ppm has 4 bytes after its header, the last being the
    // literal's closing zero, where 2 x 2 pixels need 12. huge.ppm announces about 30 GB of pixels
    // and has one byte of them.
    const struct {
        const char* name;
        const char* bytes;
        size_t n;
    } cases[] = {
        {"empty.ppm", "", 0},
        {"magic.ppm", "P5\n2 2\n255\n", 11},
        {"short.ppm", "P6\n2 2\n255\nabc", 15},
        {"huge.ppm", "P6\n99999 99999\n255\n", 20},
    };
    for (const auto& c : cases) {
        const std::string p = dir + c.name;
        FILE* f = std::fopen(p.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(c.bytes, 1, c.n, f);
        std::fclose(f);
        int w, h;
        std::vector<uint32_t> px;
        EXPECT_FALSE(jxtest::readPPM(p, &w, &h, &px)) << c.name;
    }
}

}  // namespace
