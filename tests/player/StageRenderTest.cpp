// The stage walk: "show all" placement with letterbox bars, clip layers, nested colour
// transforms and blend modes that need a parent layer. Checked by probing pixels.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "Fixtures.h"
#include "engine/render/StageRenderer.h"

namespace yx::player::testing {
namespace {

// Movie stage: 200x200 pixels (see movie()), white unless a SetBackgroundColor says otherwise.
QImage render(Player& p, QSize size = {200, 200}, QColor letterbox = Qt::black) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    yx::render::renderStage(p, painter, image.rect(), letterbox);
    return image;
}

QRgb at(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

Player& loaded(Player& p, const std::vector<TagValue>& defs,
               const std::vector<std::vector<TagValue>>& frames) {
    p.load(movie(defs, frames));
    p.advanceFrame();
    return p;
}

TEST(StageRender, ShowAllCentresTheStageBetweenBars) {
    Player p;
    loaded(p, {SetBackgroundColor{{255, 0, 0}}, rectShape(1, 0, 0, 10, 10, {0, 255, 0})},
           {{place(1, 1)}});
    QImage img = render(p, {400, 200});
    EXPECT_EQ(at(img, 50, 100), 0x000000u) << "left bar";
    EXPECT_EQ(at(img, 350, 100), 0x000000u) << "right bar";
    EXPECT_EQ(at(img, 200, 100), 0xFF0000u) << "stage background";
    EXPECT_EQ(at(img, 105, 5), 0x00FF00u) << "the shape at the stage's corner";
    QImage big = render(p, {400, 400});
    EXPECT_EQ(at(big, 15, 15), 0x00FF00u) << "scaled by two";
    EXPECT_EQ(at(big, 25, 25), 0xFF0000u);
}

TEST(StageRender, NothingButTheLetterboxBeforeTheFirstFrame) {
    Player p;
    p.load(movie({SetBackgroundColor{{255, 0, 0}}}, {{}}));
    QImage img = render(p, {100, 100}, Qt::blue);
    EXPECT_EQ(at(img, 50, 50), 0x0000FFu);
}

TEST(StageRender, ClipLayersMaskTheDepthsUpToTheirClipDepth) {
    // Mask: left half (0..100); masked: a full-width bar at depth 2; depth 4 is above the
    // mask's reach.
    PlaceObject mask = place(1, 1);
    mask.clipDepth = 3;
    Player p;
    loaded(p,
           {rectShape(1, 0, 0, 100, 200, {0, 0, 0}), rectShape(2, 0, 0, 200, 50, {0, 0, 255}),
            rectShape(3, 0, 150, 200, 50, {0, 255, 0})},
           {{mask, place(2, 2), place(4, 3)}});
    QImage img = render(p);
    EXPECT_EQ(at(img, 50, 25), 0x0000FFu) << "inside the mask";
    EXPECT_EQ(at(img, 150, 25), 0xFFFFFFu) << "outside the mask";
    EXPECT_EQ(at(img, 50, 100), 0xFFFFFFu) << "the mask itself is not drawn";
    EXPECT_EQ(at(img, 150, 175), 0x00FF00u) << "above the clip depth";
}

TEST(StageRender, NestedClipLayers) {
    PlaceObject outer = place(1, 1); // left half
    outer.clipDepth = 10;
    PlaceObject inner = place(2, 2); // top half
    inner.clipDepth = 5;
    Player p;
    loaded(p,
           {rectShape(1, 0, 0, 100, 200, {0, 0, 0}), rectShape(2, 0, 0, 200, 100, {0, 0, 0}),
            rectShape(3, 0, 0, 200, 200, {0, 0, 255})},
           {{outer, inner, place(3, 3)}});
    QImage img = render(p);
    EXPECT_EQ(at(img, 50, 50), 0x0000FFu);
    EXPECT_EQ(at(img, 150, 50), 0xFFFFFFu);
    EXPECT_EQ(at(img, 50, 150), 0xFFFFFFu);
}

TEST(StageRender, ColourTransformsNestThroughSprites) {
    PlaceObject outer = place(1, 10);
    CxForm half;
    half.multR = 128;
    outer.colorTransform = half;
    PlaceObject innerShape = place(1, 1);
    CxForm addBlue;
    addBlue.addB = 100;
    innerShape.colorTransform = addBlue;
    Player p;
    loaded(p, {rectShape(1, 0, 0, 200, 200, {255, 0, 0}), sprite(10, {{innerShape}})}, {{outer}});
    QImage img = render(p);
    QColor c = img.pixelColor(100, 100);
    EXPECT_NEAR(c.red(), 128, 1);
    EXPECT_EQ(c.green(), 0);
    EXPECT_NEAR(c.blue(), 100, 1);
}

TEST(StageRender, EraseActsOnlyInsideALayer) {
    // A blue square with a red one erasing its middle, in a sprite with and without "layer".
    PlaceObject eraser = place(2, 2, 50, 50);
    eraser.version = 3;
    eraser.blendMode = BlendMode::Erase;
    std::vector<TagValue> defs = {SetBackgroundColor{{0, 255, 0}},
                                  rectShape(1, 0, 0, 200, 200, {0, 0, 255}),
                                  rectShape(2, 0, 0, 100, 100, {255, 0, 0}),
                                  sprite(10, {{place(1, 1), eraser}}, 10)};
    for (bool layer : {false, true}) {
        PlaceObject group = place(1, 10);
        group.version = 3;
        if (layer) group.blendMode = BlendMode::Layer;
        Player p;
        loaded(p, defs, {{group}});
        QImage img = render(p);
        EXPECT_EQ(at(img, 10, 10), 0x0000FFu);
        EXPECT_EQ(at(img, 100, 100), layer ? 0x00FF00u : 0x0000FFu)
            << (layer ? "erased to the background" : "no layer: the eraser shows nothing");
    }
}

TEST(StageRender, InvisibleObjectsAreNotDrawn) {
    Player p;
    loaded(p, {rectShape(1, 0, 0, 200, 200, {255, 0, 0})}, {{place(1, 1)}});
    p.root()->childAtDepth(1)->setVisible(false);
    EXPECT_EQ(at(render(p), 100, 100), 0xFFFFFFu);
}

// The walk keeps the last picture and finished layers while nothing changed: every kind of
// change below must still show on the next render.
TEST(StageRender, EveryChangeShowsOnTheNextRender) {
    PlaceObject blurred = place(2, 10);
    blurred.version = 3;
    blurred.filters = std::vector<Filter>{BlurFilter{2, 2, 1}};
    Player p;
    loaded(p, {rectShape(1, 0, 0, 40, 40, {255, 0, 0}), sprite(10, {{place(1, 1, 100, 0)}})},
           {{place(1, 1), blurred}});
    MovieClip& root = *p.root();
    EXPECT_EQ(at(render(p), 20, 20), 0xFF0000u);
    EXPECT_EQ(at(render(p), 20, 20), 0xFF0000u) << "the same picture again";
    root.childAtDepth(1)->setX(50);
    EXPECT_EQ(at(render(p), 20, 20), 0xFFFFFFu) << "moved away";
    ColorTransform green;
    green.rMul = 0;
    green.gAdd = 255;
    root.childAtDepth(1)->setColorTransform(green);
    EXPECT_EQ(at(render(p), 70, 20), 0x00FF00u);
    // Inside the filtered sprite: its cached layer must not hide the change.
    EXPECT_EQ(at(render(p), 120, 20), 0xFF0000u);
    DisplayObject* inner = root.childAtDepth(2)->asMovieClip()->childAtDepth(1);
    inner->setY(100);
    QImage moved = render(p);
    EXPECT_EQ(at(moved, 120, 20), 0xFFFFFFu);
    EXPECT_EQ(at(moved, 120, 120), 0xFF0000u);
    root.removeChild(*root.childAtDepth(2));
    EXPECT_EQ(at(render(p), 120, 120), 0xFFFFFFu);
    p.setQuality(Quality::Low);
    EXPECT_EQ(at(render(p), 70, 20), 0x00FF00u);
}

} // namespace
} // namespace yx::player::testing
