// Where a text field's background and border fall on the pixel grid, and how device text
// takes a field's turn or slant.

#include <cmath>

#include <gtest/gtest.h>

#include "RenderFixtures.h"
#include "engine/render/Text.h"

using namespace yx::render;
using namespace yx::render::fixtures;

namespace {

// One placement to check: where the field sits and how it is scaled, plus the half-open rectangle
// its background must cover in device pixels after snapping.
struct BoxCase {
    const char* name;
    double x, y, scale; // the field's position (twips) and scale; 200 x 200 twips
    double device;      // stage pixels to device pixels
    int left, top, right, bottom; // background pixels [left, right) x [top, bottom)
};

class FieldBox : public ::testing::TestWithParam<BoxCase> {};

// Draws the 200 by 200 twip field with no text through the case's transform onto a blank 240 by
// 240 image. Any pixels that come out painted are the field's own background or border.
QImage drawBox(const BoxCase& c, const FieldLook& look, bool embedded = false) {
    DefineEditText e;
    e.bounds = {0, 200, 0, 200};
    e.useOutlines = embedded;
    RenderContext ctx;
    QImage img = blank(240, 240);
    QPainter p(&img);
    // QTransform products apply the left factor first. The field is scaled, moved by (x, y) twips,
    // then converted to device pixels by device / 20. For "Whole", (100, 200) twips become (5, 10)
    // and the 200-twip side becomes 10 pixels, giving 5..15 by 10..20.
    const QTransform m = QTransform::fromScale(c.scale, c.scale) *
                         QTransform::fromTranslate(c.x, c.y) *
                         QTransform::fromScale(c.device / 20, c.device / 20);
    drawEditText(p, e, QString(), m, {}, ctx, look);
    // The painter is ended before the image is returned, so all drawing has finished.
    p.end();
    return img;
}

// Any alpha above zero counts, so a partly covered edge pixel also counts as painted.
bool painted(const QImage& img, int x, int y) { return px(img, x, y).alpha() > 0; }

TEST_P(FieldBox, BackgroundCoversTheSnappedBox) {
    const BoxCase& c = GetParam();
    FieldLook look;
    look.background = true;
    const QImage img = drawBox(c, look);
    // The scan reaches one pixel past each side of the expected rectangle. This proves the fill
    // stops exactly at the snapped edges as well as covering them.
    for (int y = c.top - 1; y <= c.bottom; ++y)
        for (int x = c.left - 1; x <= c.right; ++x) {
            const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
            ASSERT_EQ(painted(img, x, y), inside) << x << "," << y;
        }
}

// The border lies on row b and column r, which are just outside the background's half-open range.
// Pixels one step further out stay clear.
TEST_P(FieldBox, BorderRunsOnTheEdgesAndPastTheFarSides) {
    const BoxCase& c = GetParam();
    FieldLook look;
    look.border = true;
    const int l = c.left, t = c.top, r = c.right, b = c.bottom;
    for (const bool scripted : {false, true}) {
        look.scripted = scripted;
        const QImage img = drawBox(c, look);
        EXPECT_TRUE(painted(img, l, t));
        EXPECT_TRUE(painted(img, r, t));
        EXPECT_TRUE(painted(img, l, b));
        EXPECT_TRUE(painted(img, (l + r) / 2, b));
        EXPECT_TRUE(painted(img, r, (t + b) / 2));
        // With a side of 2 pixels or fewer, (l + 1, t + 1) lies on the border itself, so the
        // interior check is skipped.
        if (r - l > 2 && b - t > 2)
            EXPECT_FALSE(painted(img, l + 1, t + 1));
        EXPECT_FALSE(painted(img, r + 1, t));
        EXPECT_FALSE(painted(img, l, b + 1));
        // Only device-font fields made by script close the bottom-right corner.
        EXPECT_EQ(painted(img, r, b), scripted);
        // A field drawing embedded outlines covers five-eighths of it.
        EXPECT_NEAR(px(drawBox(c, look, true), r, b).alpha(), 160, 2);
    }
}

// In "HalvesRoundDown", 410 / 20 = 20.5 snaps to 20 and 1010 / 20 = 50.5 snaps to 50. In
// "ScaledTwice", 76.4 rounds to 76 and the size 27.3 rounds to 27, so the right edge is 103.
// Rounding the far edge at 103.7 would have given 104.
INSTANTIATE_TEST_SUITE_P(
    Grid, FieldBox,
    ::testing::Values(BoxCase{"Whole", 100, 200, 1, 1, 5, 10, 15, 20},
                      BoxCase{"HalvesRoundDown", 410, 1010, 1, 1, 20, 50, 30, 60},
                      BoxCase{"QuarterPixel", 105, 1005, 1, 1, 5, 50, 15, 60},
                      // 38.2 + 13.65 px: corner and size snap on their own
                      BoxCase{"Scaled", 764, 964, 1.3649749755859375, 1, 38, 48, 52, 62},
                      BoxCase{"ScaledTwice", 764, 964, 1.3649749755859375, 2, 76, 96, 103, 123},
                      BoxCase{"DeviceScale", 410, 1010, 1, 2, 41, 101, 61, 121}),
    [](const auto& info) { return std::string(info.param.name); });

// A turn of 0.3 degrees (sine about 0.0052) is accepted, but 0.4 degrees (about 0.0070) is not.
// The returned transform keeps the translation and an m11 within 1e-4 of 1, with no cross terms.
TEST(DeviceText, AHairOfTurnOrSlantIsDroppedMoreHidesTheText) {
    auto turned = [](double degrees) {
        return QTransform().rotate(degrees) * QTransform::fromTranslate(7, 9);
    };
    for (const double deg : {0.0, 0.0001, 0.01, 0.3, -0.3}) {
        const auto m = deviceTextTransform(turned(deg));
        ASSERT_TRUE(m) << deg;
        EXPECT_EQ(m->m12(), 0);
        EXPECT_EQ(m->m21(), 0);
        EXPECT_NEAR(m->m11(), 1, 1e-4);
        EXPECT_EQ(m->dx(), 7);
        EXPECT_EQ(m->dy(), 9);
    }
    for (const double deg : {0.4, 5.0, 90.0, 180.0 + 45})
        EXPECT_FALSE(deviceTextTransform(turned(deg))) << deg;
    // Slant is measured against the scale along the same axis.
    EXPECT_TRUE(deviceTextTransform(QTransform(2, 0.00488, 0, 2, 0, 0)));
    EXPECT_TRUE(deviceTextTransform(QTransform(1, 0, -0.00488, 1, 0, 0)));
    EXPECT_FALSE(deviceTextTransform(QTransform(1, 0, 0.01, 1, 0, 0)));
    // Flipped is still upright.
    EXPECT_TRUE(deviceTextTransform(QTransform(-1, 0, 0, 1, 0, 0)));
}

TEST(DeviceText, TurnedDeviceFieldDrawsNothing) {
    DefineEditText e;
    e.bounds = {0, 400, 0, 400};
    FieldLook look;
    look.background = true;
    RenderContext ctx;
    const QTransform m =
        QTransform().rotate(30) * QTransform::fromTranslate(600, 600) * QTransform::fromScale(0.05, 0.05);
    QImage img = blank(60, 60);
    {
        QPainter p(&img);
        drawEditText(p, e, "x", m, {}, ctx, look);
    }
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_FALSE(painted(img, x, y));
}

} // namespace
