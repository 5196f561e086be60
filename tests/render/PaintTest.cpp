// Fill styles: gradients (kinds, spreads, interpolation), bitmap fills, colour transforms.

#include <gtest/gtest.h>

#include "RenderFixtures.h"

using namespace yx::render;
using namespace yx::render::fixtures;

namespace {

// This is the expected colour for pixels that no fill reaches.
const QColor kNone(0, 0, 0, 0);

// Pad spread and Normal interpolation are the defaults, so most tests only give the kind, stops
// and matrix.
FillStyle gradient(FillType type, std::vector<GradientRecord> stops, Matrix m,
                   SpreadMode spread = SpreadMode::Pad,
                   InterpolationMode mode = InterpolationMode::Normal) {
    FillStyle f;
    f.type = type;
    f.matrix = m;
    f.gradient.records = std::move(stops);
    f.gradient.spread = spread;
    f.gradient.interpolation = mode;
    return f;
}

// Maps the gradient square (32768 twips wide) onto [x0, x0 + width) pixels horizontally.
Matrix across(double x0, double width, double y0 = 0, double height = 0) {
    Matrix m;
    // The square is 32768 units wide, so this scale maps it to width * 20 twips, which is width
    // pixels. For width 256, the scale is 0.15625.
    m.scaleX = width * 20 / 32768.0;
    // A height of zero keeps the square's aspect by reusing the x scale.
    m.scaleY = height > 0 ? height * 20 / 32768.0 : m.scaleX;
    // The gradient square is centred, so the translation points at the middle of the pixel span,
    // in twips, truncated to an integer.
    m.translateX = int32_t((x0 + width / 2) * 20);
    m.translateY = int32_t((y0 + (height > 0 ? height : width) / 2) * 20);
    return m;
}

// Fills a w by h rectangle with f and draws it into an image of exactly that size, so every pixel
// lies inside the shape.
QImage fillRect(const FillStyle& f, int w, int h, const ColorTransform& cx = {},
                const RenderContext& ctx = {}) {
    Records r;
    r.rect(0, 0, w, h, 0, 1);
    return draw(compileShape(makeShape({{f}, {}}, r)), w, h, cx, ctx);
}

TEST(Gradient, LinearRunsAcrossTheSquare) {
    const QImage img = fillRect(
        gradient(FillType::LinearGradient, {{0, kRed}, {255, kBlue}}, across(0, 256)), 256, 10);
    EXPECT_TRUE(near(px(img, 0, 5), q(kRed), 3));
    EXPECT_TRUE(near(px(img, 128, 5), QColor(127, 0, 128), 3));
    EXPECT_TRUE(near(px(img, 255, 5), q(kBlue), 3));
}

TEST(Gradient, StopsAtTheirRatios) {
    // Red until a quarter, then to green at three quarters.
    const QImage img = fillRect(gradient(FillType::LinearGradient,
                                         {{64, kRed}, {191, kGreen}}, across(0, 256)),
                                256, 10);
    EXPECT_TRUE(near(px(img, 30, 5), q(kRed), 3));
    // Pixel 128 lies about half way between the stops at pixels 64 and 192, so red and green are
    // each near 128.
    EXPECT_TRUE(near(px(img, 128, 5), QColor(127, 128, 0), 4));
    EXPECT_TRUE(near(px(img, 230, 5), q(kGreen), 3));
}

// Beyond the square's end (t = 1.254): pad holds the end colour, repeat starts over,
// reflect runs back.
struct SpreadCase {
    SpreadMode spread;
    QColor at160;
};

class GradientSpread : public ::testing::TestWithParam<SpreadCase> {};

TEST_P(GradientSpread, ContinuesPastTheSquare) {
    const QImage img =
        fillRect(gradient(FillType::LinearGradient, {{0, kRed}, {255, kBlue}}, across(0, 128),
                          GetParam().spread),
                 256, 10);
    EXPECT_TRUE(near(px(img, 160, 5), GetParam().at160, 4));
}

// Pixel 160's centre gives t = 160.5 / 128 = 1.254. Repeat uses 0.254, giving red 190 and blue 65.
// Reflect uses 0.746, giving red 65 and blue 190.
INSTANTIATE_TEST_SUITE_P(Paint, GradientSpread,
                         ::testing::Values(SpreadCase{SpreadMode::Pad, QColor(0, 0, 255)},
                                           SpreadCase{SpreadMode::Repeat, QColor(190, 0, 65)},
                                           SpreadCase{SpreadMode::Reflect, QColor(65, 0, 190)}));

TEST(Gradient, RadialFromCentreToCircle) {
    const QImage img = fillRect(gradient(FillType::RadialGradient, {{0, kRed}, {255, kBlue}},
                                         across(0, 200)),
                                200, 200);
    EXPECT_TRUE(near(px(img, 100, 100), q(kRed), 4));
    // The centre at 170.5 is 0.705 of the 100-pixel radius from the middle, giving red about 75
    // and blue about 180.
    EXPECT_TRUE(near(px(img, 170, 100), QColor(77, 0, 178), 5));
    EXPECT_TRUE(near(px(img, 2, 2), q(kBlue), 3)); // outside the circle: padded
}

TEST(Gradient, FocalPointMovesTheStart) {
    FillStyle f = gradient(FillType::FocalRadialGradient, {{0, kRed}, {255, kBlue}},
                           across(0, 200));
    // A focal point of 0.5 moves the red start to half the radius along x, at pixel 150.
    f.gradient.focalPoint = 0.5;
    const QImage img = fillRect(f, 200, 200);
    EXPECT_TRUE(near(px(img, 150, 100), q(kRed), 6));
    // The centre lies a third of the way from the focal point to the circle.
    EXPECT_TRUE(near(px(img, 100, 100), QColor(170, 0, 85), 8));
}

TEST(Gradient, LinearRgbInterpolationIsBrighterInTheMiddle) {
    auto mid = [](InterpolationMode mode) {
        return px(fillRect(gradient(FillType::LinearGradient, {{0, kBlack}, {255, kWhite}},
                                    across(0, 256), SpreadMode::Pad, mode),
                           256, 10),
                  128, 5)
            .red();
    };
    EXPECT_NEAR(mid(InterpolationMode::Normal), 128, 3);
    // Linear interpolation mixes in linear light, and half intensity there encodes back to sRGB as
    // about 188.
    EXPECT_NEAR(mid(InterpolationMode::Linear), 188, 4);
}

TEST(Gradient, ChannelsBlendUnpremultiplied) {
    // Transparent black to white: half way is half-transparent grey, not faded white.
    const QImage img = fillRect(gradient(FillType::LinearGradient,
                                         {{0, RGBA{0, 0, 0, 0}}, {255, kWhite}}, across(0, 256)),
                                256, 10);
    // At t = 0.5 each channel and the alpha are 128. This shows colour and alpha were interpolated
    // separately.
    EXPECT_TRUE(near(px(img, 128, 5), QColor(128, 128, 128, 128), 4));
}

TEST(Gradient, ColourTransformAppliesToStops) {
    ColorTransform cx;
    cx.multA = 0.5f;
    const QImage img = fillRect(
        gradient(FillType::LinearGradient, {{0, kRed}, {255, kRed}}, across(0, 64)), 64, 4, cx);
    // Only alpha is halved, from 255 to 128, and the red is kept.
    EXPECT_TRUE(near(px(img, 32, 2), QColor(255, 0, 0, 128), 3));
}

TEST(Gradient, DegenerateMatrixShowsOneColourInsteadOfFailing) {
    Matrix m;
    m.scaleX = m.scaleY = 0;
    const QImage img = fillRect(
        gradient(FillType::LinearGradient, {{0, kRed}, {255, kBlue}}, m), 20, 20);
    // A zero scale cannot be inverted, and the test expects the last stop's colour across the
    // whole fill.
    EXPECT_TRUE(near(px(img, 10, 10), q(kBlue), 3));
}

// Stops sharing a ratio: each but the last shows as one ramp entry (one pixel here, where
// 256 entries span 256 pixels); the last one starts the next segment from the shared ratio.
struct EqualRatioCase {
    int x;
    QColor expected;
};

class GradientEqualRatios : public ::testing::TestWithParam<EqualRatioCase> {};

TEST_P(GradientEqualRatios, EachStopButTheLastTakesOneEntry) {
    const QImage img = fillRect(gradient(FillType::LinearGradient,
                                         {{0, kWhite}, {100, kRed}, {100, kGreen}, {100, kBlue},
                                          {100, kBlack}, {255, kWhite}},
                                         across(0, 256)),
                                256, 4);
    // The ramp's 256 entries span 256 pixels, so each pixel column reads one entry.
    EXPECT_TRUE(near(px(img, GetParam().x, 2), GetParam().expected, 4))
        << "x " << GetParam().x << " got " << px(img, GetParam().x, 2).name().toStdString();
}

// At x 99, white is 99/100 of the way to red, leaving green and blue at 3. At 103, black is 3/155
// of the way to white, giving 5. At 180, it is 80/155 of the way, giving 131.
INSTANTIATE_TEST_SUITE_P(
    Paint, GradientEqualRatios,
    ::testing::Values(EqualRatioCase{99, QColor(255, 3, 3)}, EqualRatioCase{100, q(kRed)},
                      EqualRatioCase{101, q(kGreen)}, EqualRatioCase{102, q(kBlue)},
                      // black itself never shows: the ramp to white is already under way
                      EqualRatioCase{103, QColor(5, 5, 5)},
                      EqualRatioCase{180, QColor(131, 131, 131)}));

// A 2x2 bitmap: red green / blue white, each pixel drawn 10 device pixels wide.
struct BitmapFixture {
    QImage image;
    RenderContext ctx;
    // The lambda captures this, so a fixture must stay where it was built. A copy would resolve id
    // 7 to the original's image.
    BitmapFixture() {
        image = QImage(2, 2, QImage::Format_ARGB32_Premultiplied);
        image.setPixel(0, 0, qRgb(255, 0, 0));
        image.setPixel(1, 0, qRgb(0, 255, 0));
        image.setPixel(0, 1, qRgb(0, 0, 255));
        image.setPixel(1, 1, qRgb(255, 255, 255));
        // Only id 7 resolves, and any other id yields nullptr.
        ctx.bitmaps = [this](uint16_t id) { return id == 7 ? &image : nullptr; };
    }
    static FillStyle fill(FillType type, uint16_t id = 7) {
        FillStyle f;
        f.type = type;
        f.bitmapId = id;
        f.matrix.scaleX = f.matrix.scaleY = 200; // bitmap pixel -> 10 px in twips
        return f;
    }
};

TEST(BitmapFill, RepeatingTilesTheBitmap) {
    BitmapFixture b;
    const QImage img = fillRect(b.fill(FillType::NonSmoothedRepeatingBitmap), 40, 40, {}, b.ctx);
    // Each bitmap pixel spans 10 device pixels. Pixel 25 therefore starts the second tile and
    // shows red again.
    EXPECT_TRUE(near(px(img, 5, 5), QColor(255, 0, 0)));
    EXPECT_TRUE(near(px(img, 15, 5), QColor(0, 255, 0)));
    EXPECT_TRUE(near(px(img, 25, 5), QColor(255, 0, 0)));
    EXPECT_TRUE(near(px(img, 35, 35), QColor(255, 255, 255)));
}

TEST(BitmapFill, ClippedExtendsTheEdgePixels) {
    BitmapFixture b;
    const QImage img = fillRect(b.fill(FillType::NonSmoothedClippedBitmap), 40, 40, {}, b.ctx);
    EXPECT_TRUE(near(px(img, 5, 5), QColor(255, 0, 0)));
    // The bitmap ends at 20 pixels, and beyond that the edge pixels carry on instead of tiling.
    EXPECT_TRUE(near(px(img, 35, 5), QColor(0, 255, 0)));
    EXPECT_TRUE(near(px(img, 5, 35), QColor(0, 0, 255)));
    EXPECT_TRUE(near(px(img, 35, 35), QColor(255, 255, 255)));
}

TEST(BitmapFill, SmoothingBlendsNeighboursOnlyWhenAsked) {
    BitmapFixture b;
    const QImage hard = fillRect(b.fill(FillType::NonSmoothedClippedBitmap), 20, 20, {}, b.ctx);
    const QImage soft = fillRect(b.fill(FillType::ClippedBitmap), 20, 20, {}, b.ctx);
    // Pixel 9 sits next to the red and green boundary at 10. Only the smoothed fill mixes green
    // into it.
    EXPECT_TRUE(near(px(hard, 9, 2), QColor(255, 0, 0)));
    EXPECT_GT(px(soft, 9, 2).green(), 60);
}

TEST(BitmapFill, ColourTransformTintsTheBitmap) {
    BitmapFixture b;
    ColorTransform cx;
    cx.multR = 0;
    cx.addB = 100;
    const QImage img = fillRect(b.fill(FillType::NonSmoothedRepeatingBitmap), 20, 20, cx, b.ctx);
    EXPECT_TRUE(near(px(img, 5, 5), QColor(0, 0, 100)));
    // The white pixel keeps green and has blue clamped at 255 after adding 100, while its red is
    // multiplied by 0.
    EXPECT_TRUE(near(px(img, 15, 15), QColor(0, 255, 255)));
}

TEST(BitmapFill, MissingBitmapDrawsNothing) {
    BitmapFixture b;
    const QImage img =
        fillRect(b.fill(FillType::RepeatingBitmap, 0xFFFF), 20, 20, {}, b.ctx);
    // Id 0xFFFF resolves to nothing, so the rectangle stays fully transparent.
    EXPECT_TRUE(near(px(img, 5, 5), kNone));
}

TEST(ColorTransformTest, SolidFillMultiplyAndAdd) {
    ColorTransform cx(CxForm{128, 256, 0, 128, 0, 10, 50, 0, true});
    const QImage img = fillRect(solid(RGBA{200, 100, 100, 255}), 10, 10, cx);
    // The factors are in 256ths. Red is 200 * 128 / 256 = 100, green is 100 + 10, blue is 0 + 50,
    // and alpha is 255 * 128 / 256, about 128.
    EXPECT_TRUE(near(px(img, 5, 5), QColor(100, 110, 50, 128), 2));
}

TEST(ColorTransformTest, CombinesLikeApplyingInnerThenOuter) {
    const ColorTransform inner(CxForm{128, 256, 512, 256, 10, -20, 0, 0, true});
    const ColorTransform outer(CxForm{256, 128, 128, 128, 0, 5, -40, 0, true});
    const RGBA c{100, 150, 60, 200};
    const QColor direct = outer.apply(inner.apply(c));
    // The product must match inner then outer within one level, including the negative adds.
    EXPECT_TRUE(near((outer * inner).apply(c), direct, 1));
}

TEST(ColorTransformTest, AppliesToPremultipliedImages) {
    QImage img(2, 1, QImage::Format_ARGB32_Premultiplied);
    img.setPixel(0, 0, qPremultiply(qRgba(200, 100, 0, 128)));
    img.setPixel(1, 0, qPremultiply(qRgba(200, 100, 0, 255)));
    ColorTransform alphaOnly;
    alphaOnly.multA = 0.5f;
    // Each transform works on its own copy, so both start from the same pixels.
    QImage a = img.copy();
    alphaOnly.applyTo(a);
    // The opaque pixel's alpha halves while its unpremultiplied colour stays (200, 100, 0). This
    // shows the transform acts on straight colour.
    EXPECT_TRUE(near(px(a, 1, 0), QColor(200, 100, 0, 128), 2));
    ColorTransform tint;
    tint.multR = 0.5f;
    tint.addB = 255;
    QImage t = img.copy();
    tint.applyTo(t);
    // Red 200 * 0.5 = 100, green is unchanged, blue 0 + 255, and alpha stays 128.
    EXPECT_TRUE(near(px(t, 0, 0), QColor(100, 100, 255, 128), 3));
}

} // namespace
