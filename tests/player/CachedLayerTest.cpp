// Objects drawn through a bitmap of their own: cacheAsBitmap lays the bitmap on whole device
// pixels and colours the finished pixels, scrollRect moves and cuts the content, and an
// opaque background fills the bounds. Low quality, so every pixel is exact.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "Fixtures.h"
#include "engine/render/StageRenderer.h"

namespace yx::player::testing {
namespace {

QImage render(Player& p) {
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    yx::render::renderStage(p, painter, image.rect(), Qt::black);
    return image;
}

QRgb at(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

Player& loaded(Player& p, const std::vector<TagValue>& defs, const std::vector<TagValue>& frame) {
    p.setQuality(Quality::Low);
    p.load(movie(defs, {frame}));
    p.advanceFrame();
    return p;
}

// A sprite holding a 20x20 red square, placed at x = 10.5 pixels.
PlaceObject halfPixelSprite(bool cached) {
    PlaceObject po = place(1, 10);
    po.version = 3;
    po.matrix->translateX = 210;
    if (cached) po.bitmapCache = 1;
    return po;
}

TEST(CachedLayer, TheBitmapLandsOnWholePixels) {
    // Uncached, the square's pixels are those whose centres it covers: 10..29 (10.5 counts
    // in on the left edge). Cached, the bitmap starts at 10.5 rounded to 11: 11..30.
    struct Row {
        bool cached;
        int first, last;
    };
    for (Row row : {Row{false, 10, 29}, Row{true, 11, 30}}) {
        Player p;
        loaded(p, {rectShape(1, 0, 0, 20, 20, {255, 0, 0}), sprite(10, {{place(1, 1)}})},
               {halfPixelSprite(row.cached)});
        QImage img = render(p);
        EXPECT_EQ(at(img, row.first - 1, 5), 0xFFFFFFu) << "cached " << row.cached;
        EXPECT_EQ(at(img, row.first, 5), 0xFF0000u) << "cached " << row.cached;
        EXPECT_EQ(at(img, row.last, 5), 0xFF0000u) << "cached " << row.cached;
        EXPECT_EQ(at(img, row.last + 1, 5), 0xFFFFFFu) << "cached " << row.cached;
    }
}

TEST(CachedLayer, TheColourTransformActsOnTheFinishedPixels) {
    // Alpha 30% is 76/256 as the player keeps it; blue over white then gives 179 in red and
    // green on the cached bitmap (each fill coloured alone would give 178).
    Player p;
    loaded(p, {rectShape(1, 0, 0, 50, 50, {0, 0, 255}), sprite(10, {{place(1, 1)}})},
           {halfPixelSprite(true)});
    p.root()->childAtDepth(1)->setAlpha(30);
    EXPECT_EQ(at(render(p), 30, 20), 0xB3B3FFu);
}

TEST(CachedLayer, ScrollRectMovesAndCutsTheContent) {
    // A 100x100 green square with a red 10x10 corner at (20, 30); the rectangle (20, 30, 40,
    // 50) shows from the red corner on, moved to the clip's origin at (50, 50).
    Player p;
    loaded(p,
           {rectShape(1, 0, 0, 100, 100, {0, 255, 0}), rectShape(2, 20, 30, 10, 10, {255, 0, 0}),
            sprite(10, {{place(1, 1), place(2, 2)}})},
           {place(1, 10, 50, 50)});
    DisplayObject& clip = *p.root()->childAtDepth(1);
    clip.setScrollRect(Bounds{20 * 20, 30 * 20, 60 * 20, 80 * 20, true});
    QImage img = render(p);
    EXPECT_EQ(at(img, 50, 50), 0xFF0000u) << "the rectangle's corner at the origin";
    EXPECT_EQ(at(img, 65, 65), 0x00FF00u);
    EXPECT_EQ(at(img, 89, 99), 0x00FF00u) << "last pixel inside";
    EXPECT_EQ(at(img, 90, 60), 0xFFFFFFu) << "cut at its width";
    EXPECT_EQ(at(img, 60, 100), 0xFFFFFFu) << "cut at its height";
    EXPECT_EQ(at(img, 49, 60), 0xFFFFFFu) << "nothing left of the origin";

    clip.setScrollRect(std::nullopt);
    img = render(p);
    EXPECT_EQ(at(img, 50, 50), 0x00FF00u) << "removed: the whole content again";
    EXPECT_EQ(at(img, 75, 85), 0xFF0000u);
}

TEST(CachedLayer, ScrollRectHoldsOnAFilteredClip) {
    // The same square and rectangle as above, with a slight blur: the content still moves
    // by the rectangle's corner and is cut to its size before the blur spreads it.
    PlaceObject po = place(1, 10, 50, 50);
    po.version = 3;
    po.filters = std::vector<Filter>{BlurFilter{2, 2, 1}};
    Player p;
    loaded(p,
           {rectShape(1, 0, 0, 100, 100, {0, 255, 0}), rectShape(2, 20, 30, 10, 10, {255, 0, 0}),
            sprite(10, {{place(1, 1), place(2, 2)}})},
           {po});
    p.root()->childAtDepth(1)->setScrollRect(Bounds{20 * 20, 30 * 20, 60 * 20, 80 * 20, true});
    QImage img = render(p);
    EXPECT_EQ(at(img, 55, 55), 0xFF0000u) << "the rectangle's corner at the origin";
    EXPECT_EQ(at(img, 75, 85), 0x00FF00u);
    EXPECT_EQ(at(img, 100, 75), 0xFFFFFFu) << "cut at its width";
    EXPECT_EQ(at(img, 75, 110), 0xFFFFFFu) << "cut at its height";
}

TEST(CachedLayer, OpaqueBackgroundFillsTheBoundsBehindTheContent) {
    // Two squares with a gap between them: the background shows in the gap, not outside.
    PlaceObject po = place(1, 10, 20, 20);
    po.version = 3;
    po.backgroundColor = RGBA{0, 0, 255, 255};
    Player p;
    loaded(p,
           {rectShape(1, 0, 0, 10, 10, {255, 0, 0}), rectShape(2, 30, 30, 10, 10, {255, 0, 0}),
            sprite(10, {{place(1, 1), place(2, 2)}})},
           {po});
    QImage img = render(p);
    EXPECT_EQ(at(img, 25, 25), 0xFF0000u);
    EXPECT_EQ(at(img, 40, 40), 0x0000FFu) << "the gap";
    EXPECT_EQ(at(img, 59, 59), 0xFF0000u);
    EXPECT_EQ(at(img, 60, 60), 0xFFFFFFu) << "outside the bounds";
    EXPECT_EQ(at(img, 19, 40), 0xFFFFFFu);
}

TEST(CachedLayer, AlphaBlendLeavesWhatItsObjectDoesNotDraw) {
    // In a layer of red: an alpha-mode sprite drawing a fully transparent strip (x 0..50) and
    // a half-transparent one (x 100..150). Only the half-transparent strip thins the red;
    // Flash skips fully transparent pixels, and the gap between the strips is not drawn.
    PlaceObject group = place(1, 20);
    group.version = 3;
    group.blendMode = BlendMode::Layer;
    PlaceObject alpha = place(2, 21);
    alpha.version = 3;
    alpha.blendMode = BlendMode::Alpha;
    Player p;
    loaded(p,
           {rectShape(1, 0, 0, 200, 200, {255, 0, 0}), rectShape(2, 0, 0, 50, 200, {0, 0, 0, 0}),
            rectShape(3, 100, 0, 50, 200, {0, 0, 0, 128}),
            sprite(21, {{place(1, 2), place(2, 3)}}), sprite(20, {{place(1, 1), alpha}})},
           {group});
    QImage img = render(p);
    EXPECT_EQ(at(img, 25, 100), 0xFF0000u) << "fully transparent: skipped";
    EXPECT_EQ(at(img, 75, 100), 0xFF0000u) << "not drawn";
    const QColor half = img.pixelColor(125, 100);
    EXPECT_EQ(half.red(), 255);
    EXPECT_NEAR(half.green(), 127, 2) << "half the red over white";
    EXPECT_EQ(at(img, 175, 100), 0xFF0000u) << "outside the object";
}

} // namespace
} // namespace yx::player::testing
