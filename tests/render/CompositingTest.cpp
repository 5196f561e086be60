// Blend modes, clip masks and filters on small layers.

#include <gtest/gtest.h>

#include <QPainter>

#include "RenderFixtures.h"
#include "engine/render/Compositing.h"
#include "engine/render/BoxBlur.h"
#include "engine/render/Filters.h"

using namespace yx::render;
using namespace yx::render::fixtures;

namespace {

// fill sets every pixel, alpha included, so a translucent colour gives a uniformly translucent
// layer.
QImage solidImage(int w, int h, QColor c) {
    QImage img = blank(w, h);
    img.fill(c);
    return img;
}

struct BlendCase {
    const char* name;
    BlendMode mode;
    // src is the colour of the one-pixel layer; expected is the unpremultiplied result, compared
    // with a tolerance of 2.
    QColor src, expected;
};

class Blend : public ::testing::TestWithParam<BlendCase> {};

// Destination (200, 100, 50), opaque, under each mode.
TEST_P(Blend, CombinesWithTheBackground) {
    const auto& c = GetParam();
    QImage dst = solidImage(1, 1, QColor(200, 100, 50));
    compositeLayer(dst, solidImage(1, 1, c.src), QPoint(0, 0), c.mode);
    EXPECT_TRUE(near(px(dst, 0, 0), c.expected, 2));
}

const QColor kSrc(128, 255, 0);

// Alpha and erase change only the destination's alpha: alpha multiplies it by the source's 128,
// erase by 255 - 192 = 63 parts in 255. Overlay picks its formula by the destination channel, so
// 100 doubles to 200; hard light picks by the source channel, so green 255 stays 255.
INSTANTIATE_TEST_SUITE_P(
    Compositing, Blend,
    ::testing::Values(BlendCase{"normal", BlendMode::Normal, kSrc, kSrc},
                      BlendCase{"layer", BlendMode::Layer, kSrc, kSrc},
                      BlendCase{"multiply", BlendMode::Multiply, kSrc, QColor(100, 100, 0)},
                      BlendCase{"screen", BlendMode::Screen, kSrc, QColor(228, 255, 50)},
                      BlendCase{"lighten", BlendMode::Lighten, kSrc, QColor(200, 255, 50)},
                      BlendCase{"darken", BlendMode::Darken, kSrc, QColor(128, 100, 0)},
                      BlendCase{"difference", BlendMode::Difference, kSrc, QColor(72, 155, 50)},
                      BlendCase{"add", BlendMode::Add, kSrc, QColor(255, 255, 50)},
                      BlendCase{"subtract", BlendMode::Subtract, kSrc, QColor(72, 0, 50)},
                      BlendCase{"invert", BlendMode::Invert, kSrc, QColor(55, 155, 205)},
                      BlendCase{"invert_half", BlendMode::Invert, QColor(0, 0, 0, 128),
                                QColor(127, 127, 127)},
                      BlendCase{"overlay", BlendMode::Overlay, kSrc, QColor(200, 200, 0)},
                      BlendCase{"hardlight", BlendMode::HardLight, kSrc, QColor(200, 255, 0)},
                      BlendCase{"alpha", BlendMode::Alpha, QColor(0, 0, 0, 128),
                                QColor(200, 100, 50, 128)},
                      BlendCase{"erase", BlendMode::Erase, QColor(0, 0, 0, 192),
                                QColor(200, 100, 50, 63)}),
    [](const auto& info) { return std::string(info.param.name); });

// The 4x4 layer at (3, 3) covers 3 to 6; inside it the destination takes the layer's alpha, so its
// one opaque pixel keeps 255 and the transparent ones clear, while pixels outside the rectangle
// keep full alpha.
TEST(Compositing, AlphaModeActsWithinTheObjectsRectangleOnly) {
    QImage dst = solidImage(10, 10, QColor(200, 100, 50));
    QImage layer = blank(4, 4);
    layer.setPixel(0, 0, qRgba(0, 0, 0, 255));
    compositeLayer(dst, layer, QPoint(3, 3), BlendMode::Alpha);
    EXPECT_EQ(px(dst, 3, 3).alpha(), 255);
    EXPECT_EQ(px(dst, 5, 5).alpha(), 0); // inside, where the object is transparent
    EXPECT_EQ(px(dst, 1, 1).alpha(), 255);
    EXPECT_EQ(px(dst, 8, 5).alpha(), 255);
}

// The 6x6 layer at (7, 7) reaches past the 10x10 target and is clipped. Subtracting black leaves
// white; subtracting red empties the red channel only inside the layer, and (6, 6), outside it,
// stays white.
TEST(Compositing, LayerPlacedAtOffsetAndClippedToTarget) {
    QImage dst = solidImage(10, 10, Qt::white);
    compositeLayer(dst, solidImage(6, 6, QColor(0, 0, 0)), QPoint(7, 7), BlendMode::Subtract);
    EXPECT_TRUE(near(px(dst, 8, 8), QColor(255, 255, 255)));
    compositeLayer(dst, solidImage(6, 6, QColor(255, 0, 0)), QPoint(7, 7), BlendMode::Subtract);
    EXPECT_TRUE(near(px(dst, 8, 8), QColor(0, 255, 255)));
    EXPECT_TRUE(near(px(dst, 6, 6), QColor(255, 255, 255)));
}

// Both normal variants draw straight onto the target; every other mode checked needs its own
// layer.
TEST(Compositing, NeedsLayerForEveryModeButNormal) {
    EXPECT_FALSE(needsLayer(BlendMode::Normal0));
    EXPECT_FALSE(needsLayer(BlendMode::Normal));
    EXPECT_TRUE(needsLayer(BlendMode::Layer));
    EXPECT_TRUE(needsLayer(BlendMode::Multiply));
}

// Only the mask's coverage counts: its blue colour does not tint the red content, and where the
// mask is empty the content becomes transparent.
TEST(Compositing, MaskKeepsContentWhereTheMaskCovers) {
    QImage content = solidImage(10, 10, Qt::red);
    QImage mask = blank(10, 10);
    QPainter(&mask).fillRect(0, 0, 5, 10, QColor(0, 0, 255, 255));
    applyMask(content, mask);
    EXPECT_TRUE(near(px(content, 2, 5), QColor(255, 0, 0)));
    EXPECT_EQ(px(content, 7, 5).alpha(), 0);
}

// A 10x10 block of `c` in the middle of a 40x40 layer.
QImage block(QColor c, int size = 10) {
    QImage img = blank(40, 40);
    QPainter(&img).fillRect((40 - size) / 2, (40 - size) / 2, size, size, c);
    return img;
}

TEST(Filters, BlurSpreadsAndKeepsCoverage) {
    QImage img = block(Qt::black);
    const std::vector<Filter> filters{BlurFilter{8, 8, 1}};
    // Margins are how far the filter's output can reach past the layer; a symmetric blur needs the
    // same on both sides.
    const QMargins m = filterMargins(filters, 1);
    EXPECT_GE(m.left(), 4);
    EXPECT_EQ(m.left(), m.right());
    applyFilters(img, filters, 1);
    // x = 13 is two pixels left of the block's edge at 15, and x = 16 one pixel inside it.
    EXPECT_GT(px(img, 13, 20).alpha(), 20);  // outside the block
    EXPECT_LT(px(img, 16, 20).alpha(), 220); // inside edge softened
    long total = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            total += px(img, x, y).alpha();
    // The block's 100 pixels at alpha 255 must survive blurring within 5 percent, since truncation
    // in each pass loses a little.
    EXPECT_NEAR(total, 100 * 255, 100 * 255 / 20);
}

// m counts whole pixels each side of the centre and edge > 0 marks the part-weighted pixel beyond
// them; the rows pin how blur and stage zoom together choose the box. In blurBoxes(30, 3, 3, 1),
// reachX 45 is consistent with three passes of 14 whole pixels plus the partial one, and reachY 3
// with three passes of 1.
TEST(Filters, BoxWidthsFromTheBlurAndTheStageZoom) {
    struct Case {
        double blur, scale;
        int m;         // whole pixels each side of the centre (-1: no blur)
        bool partial;  // the two pixels beyond weigh part
    };
    const Case cases[] = {
        {1, 1, -1, false}, {1, 3, -1, false}, // 1 or less: no blur at any zoom
        {2, 1, 0, true},                      // 1/4, 1/2, 1/4
        {3, 1, 1, false},  {2, 2, 1, false},  // a box of 3 whole pixels
        {5, 1, 2, false},  {30, 1, 14, true}, {20, 1, 9, true}, {4, 2, 3, false},
    };
    for (const Case& c : cases) {
        const Box b = boxFor(c.blur, c.scale);
        EXPECT_EQ(b.m, c.m) << c.blur << " at " << c.scale;
        EXPECT_EQ(b.edge > 0, c.partial) << c.blur << " at " << c.scale;
    }
    const BlurBoxes b = blurBoxes(30, 3, 3, 1);
    EXPECT_EQ(b.reachX(), 45);
    EXPECT_EQ(b.reachY(), 3);
    EXPECT_TRUE(blurBoxes(30, 30, 0, 1).none()); // quality 0 blurs nothing
}

// The alpha along the middle row of a one-pixel vertical line at x = 8 in a 17x3 layer,
// blurred horizontally.
std::vector<int> impulse(double blurX, int quality, double scale = 1) {
    QImage img = blank(17, 3);
    for (int y = 0; y < 3; ++y)
        img.setPixel(8, y, qRgb(0, 0, 0));
    applyFilters(img, {BlurFilter{blurX, 0, uint8_t(quality)}}, scale);
    std::vector<int> row;
    for (int x = 0; x < 17; ++x)
        row.push_back(px(img, x, 1).alpha());
    return row;
}

TEST(Filters, BlurIsABoxTruncatedEachPass) {
    using Row = std::vector<int>;
    // Blur 3: a box of 3 whole pixels, 255 / 3 each; blur 5 a box of 5.
    EXPECT_EQ(impulse(3, 1), (Row{0, 0, 0, 0, 0, 0, 0, 85, 85, 85, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(impulse(5, 1), (Row{0, 0, 0, 0, 0, 0, 51, 51, 51, 51, 51, 0, 0, 0, 0, 0, 0}));
    // Blur 2: the pixel and half of each neighbour, over a width of 2.
    EXPECT_EQ(impulse(2, 1), (Row{0, 0, 0, 0, 0, 0, 0, 63, 127, 63, 0, 0, 0, 0, 0, 0, 0}));
    // Blur 4: three whole pixels of 1/4 and half weights beyond them.
    EXPECT_EQ(impulse(4, 1), (Row{0, 0, 0, 0, 0, 0, 31, 63, 63, 63, 31, 0, 0, 0, 0, 0, 0}));
    // Two passes: the second box averages the truncated first (51 * k / 5, rounded down).
    EXPECT_EQ(impulse(5, 2), (Row{0, 0, 0, 0, 10, 20, 30, 40, 51, 40, 30, 20, 10, 0, 0, 0, 0}));
    // A zoom of 2 stretches blur 2 to a box of 3; blur 1 stays none.
    EXPECT_EQ(impulse(2, 1, 2), impulse(3, 1));
    EXPECT_EQ(impulse(1, 1, 2)[8], 255);
}

TEST(Filters, BlurOfOneOrLessDoesNothing) {
    QImage img = block(Qt::black);
    // Blur 1 in both directions at three passes still leaves the block's edge hard: x = 14 empty,
    // x = 15 fully covered.
    applyFilters(img, {BlurFilter{1, 1, 3}}, 1);
    EXPECT_EQ(px(img, 14, 20).alpha(), 0);
    EXPECT_EQ(px(img, 15, 20).alpha(), 255);
}

TEST(Filters, DropShadowOffsetBehindTheObject) {
    DropShadowFilter f;
    f.color = kRed;
    f.blurX = f.blurY = 0;
    f.distance = 8;
    // With no blur the shadow is the block moved 8 right, from 23 to 32: x = 28 shows it, x = 20
    // shows the object drawn over it, and x = 12, left of both, stays empty.
    f.angle = 0; // to the right
    f.strength = 1;
    QImage img = block(Qt::blue);
    EXPECT_GE(filterMargins({f}, 1).right(), 8);
    applyFilters(img, {f}, 1);
    EXPECT_TRUE(near(px(img, 20, 20), QColor(0, 0, 255)));
    EXPECT_TRUE(near(px(img, 28, 20), QColor(255, 0, 0)));
    EXPECT_EQ(px(img, 12, 20).alpha(), 0);

    // Knockout removes the object itself, leaving only the shadow.
    f.knockout = true;
    QImage knocked = block(Qt::blue);
    applyFilters(knocked, {f}, 1);
    EXPECT_EQ(px(knocked, 20, 20).alpha(), 0);
    EXPECT_TRUE(near(px(knocked, 28, 20), QColor(255, 0, 0)));
}

TEST(Filters, GlowOuterAndInner) {
    GlowFilter g;
    g.color = kGreen;
    g.blurX = g.blurY = 6;
    g.strength = 2;
    QImage outer = block(Qt::blue);
    applyFilters(outer, {g}, 1);
    // x = 14 is just outside the block's left edge at 15, where the outer glow must show green
    // with real coverage.
    EXPECT_GT(px(outer, 14, 20).green(), 200);
    EXPECT_GT(px(outer, 14, 20).alpha(), 60);
    EXPECT_TRUE(near(px(outer, 20, 20), QColor(0, 0, 255)));

    g.inner = true;
    QImage inner = block(Qt::blue, 20);
    applyFilters(inner, {g}, 1);
    // The 20-wide block spans 10 to 29, so x = 11 is just inside its edge and x = 5 lies outside,
    // where an inner glow adds nothing.
    EXPECT_GT(px(inner, 11, 20).green(), 60);  // near the inside edge
    EXPECT_TRUE(near(px(inner, 20, 20), QColor(0, 0, 255), 10));
    EXPECT_EQ(px(inner, 5, 20).alpha(), 0);     // nothing outside
}

TEST(Filters, InnerEffectsKeepTheObjectsAlpha) {
    // Drawn atop a translucent object: the effect tints it but leaves it as translucent.
    GlowFilter g;
    g.color = kGreen;
    g.blurX = g.blurY = 6;
    g.strength = 1;
    g.inner = true;
    BevelFilter b;
    b.highlightColor = kWhite;
    b.shadowColor = kBlack;
    b.blurX = b.blurY = 4;
    b.distance = 3;
    b.angle = 0.785398;
    b.strength = 1;
    b.inner = true;
    for (const Filter& f : {Filter{g}, Filter{b}}) {
        QImage img = block(QColor(0, 0, 255, 128), 20);
        applyFilters(img, {f}, 1);
        // The streamed index labels which of the two filters a failure came from.
        EXPECT_NEAR(px(img, 11, 11).alpha(), 128, 1) << f.index();
        EXPECT_GT(px(img, 11, 11).green(), 60) << f.index();
        EXPECT_EQ(px(img, 9, 11).alpha(), 0) << f.index();
    }
}

TEST(Filters, InnerGlowTreatsBeyondTheLayerAsOutside) {
    // An object filling the layer to its left edge: that edge glows like the right one.
    GlowFilter g;
    g.color = kGreen;
    g.blurX = g.blurY = 6;
    g.strength = 1;
    g.inner = true;
    QImage img = blank(30, 10);
    // The object runs from x = 0 to 19; the glow at x = 0 must match that at the right edge x = 19
    // within 3.
    QPainter(&img).fillRect(0, 0, 20, 10, Qt::blue);
    applyFilters(img, {g}, 1);
    EXPECT_NEAR(px(img, 0, 5).green(), px(img, 19, 5).green(), 3);
    EXPECT_GT(px(img, 0, 5).green(), 60);
    EXPECT_EQ(px(img, 25, 5).alpha(), 0);
}

TEST(Filters, OnlyTheObjectsSurroundingsAreWorkedOn) {
    // A small object in a big layer: the result matches the same object in a tight layer.
    DropShadowFilter f;
    f.color = kRed;
    f.blurX = f.blurY = 4;
    f.distance = 3;
    f.strength = 1;
    QImage big = blank(200, 200), tight = blank(30, 30);
    QPainter(&big).fillRect(100, 100, 10, 10, Qt::blue);
    QPainter(&tight).fillRect(10, 10, 10, 10, Qt::blue);
    applyFilters(big, {f}, 1);
    applyFilters(tight, {f}, 1);
    // The 30x30 window of big starting at (90, 90) matches the whole of tight exactly, pixel by
    // pixel.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(big.pixel(90 + x, 90 + y), tight.pixel(x, y)) << x << "," << y;
    // A corner far from the object stays untouched.
    EXPECT_EQ(px(big, 5, 5).alpha(), 0);
}

TEST(Filters, BevelLightsTheEdgesFacingTheLight) {
    BevelFilter b;
    b.highlightColor = kWhite;
    b.shadowColor = kBlack;
    b.blurX = b.blurY = 2;
    b.distance = 3;
    // 0.785398 is about pi / 4 radians, 45 degrees.
    b.angle = 0.785398; // light from the top left
    b.strength = 1;
    b.inner = true;
    QImage img = block(QColor(128, 128, 128), 20);
    applyFilters(img, {b}, 1);
    // The top-left inner corner, facing the light, brightens, the bottom-right one at (28, 28)
    // darkens, and the centre stays within 4 of grey.
    EXPECT_GT(px(img, 11, 11).red(), 170);
    EXPECT_LT(px(img, 28, 28).red(), 90);
    EXPECT_TRUE(near(px(img, 20, 20), QColor(128, 128, 128), 4));
}

TEST(Filters, AbsurdParametersStayBounded) {
    DropShadowFilter far;
    far.distance = 30000;
    far.blurX = far.blurY = 255;
    far.passes = 3;
    far.strength = 1;
    const QMargins m = filterMargins({far}, 10);
    // At stage zoom 10, a 30000 distance and blur 255 still give margins of at most 8000 pixels.
    EXPECT_LE(m.right(), 8000);
    QImage img = block(Qt::blue);
    applyFilters(img, {far}, 10); // finishes, and the shadow lands off the layer
    ConvolutionFilter huge;
    huge.matrixX = huge.matrixY = 200;
    huge.matrix = std::vector<float>(40000, 1);
    QImage same = block(Qt::blue);
    // A 200x200 kernel of 40000 weights is skipped, so the block keeps its blue.
    applyFilters(same, {huge}, 1); // ignored rather than stalling
    EXPECT_TRUE(near(px(same, 20, 20), QColor(0, 0, 255)));
}

TEST(Filters, ColorMatrixSwapsChannels) {
    ColorMatrixFilter f;
    // Each row of five gives one output channel: red takes blue, green keeps green, blue takes red
    // and alpha keeps alpha, with zero offsets, so (200, 100, 50) becomes (50, 100, 200) at alpha
    // 128.
    f.matrix = {0, 0, 1, 0, 0, /**/ 0, 1, 0, 0, 0, /**/ 1, 0, 0, 0, 0, /**/ 0, 0, 0, 1, 0};
    QImage img = solidImage(2, 2, QColor(200, 100, 50, 128));
    applyFilters(img, {f}, 1);
    EXPECT_TRUE(near(px(img, 0, 0), QColor(50, 100, 200, 128), 3));
}

TEST(Filters, ConvolutionAveragesNeighbours) {
    ConvolutionFilter f;
    f.matrixX = f.matrixY = 3;
    f.matrix = std::vector<float>(9, 1);
    f.divisor = 9;
    f.clamp = true;
    f.preserveAlpha = true;
    QImage img = solidImage(3, 3, Qt::black);
    img.setPixel(1, 1, qRgb(255, 255, 255));
    applyFilters(img, {f}, 1);
    // With clamped edges every 3x3 neighbourhood, the corner's included, holds the one white pixel
    // once: 255 / 9 = 28.3, about 28; preserveAlpha keeps the layer opaque.
    EXPECT_TRUE(near(px(img, 0, 0), QColor(28, 28, 28), 2));
    EXPECT_TRUE(near(px(img, 1, 1), QColor(28, 28, 28), 2));
}

} // namespace
