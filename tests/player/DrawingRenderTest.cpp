// What a clip's drawing looks like on the stage: below the clip's children, fills and lines
// in drawing order, an open fill shown closed, and a drawn clip as a script mask.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "Fixtures.h"
#include "engine/player/Drawing.h"
#include "engine/render/StageRenderer.h"

namespace yx::player::testing {
namespace {

QRgb at(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

// A 200x200 white stage with library shape 1 (a green square at 50..100) unplaced.
struct DrawStage {
    Player p;
    DrawStage() {
        p.load(movie({rectShape(1, 50, 50, 50, 50, {0, 255, 0})}, {{}}));
        p.advanceFrame();
    }
    MovieClip& clip(const char* name, int depth) {
        return *p.root()->createEmptyClip(name, kScriptDepthBase + depth);
    }
    QImage render() {
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        yx::render::renderStage(p, painter, image.rect(), Qt::black);
        return image;
    }
};

format::FillStyle solid(uint8_t r, uint8_t g, uint8_t b) {
    format::FillStyle f;
    f.color = {r, g, b, 255};
    return f;
}

// A closed square of `size` pixels at (x, y), in twips.
void square(Drawing& d, double x, double y, double size) {
    d.moveTo({x * 20, y * 20});
    d.lineTo({(x + size) * 20, y * 20});
    d.lineTo({(x + size) * 20, (y + size) * 20});
    d.lineTo({x * 20, (y + size) * 20});
    d.lineTo({x * 20, y * 20});
}

TEST(DrawingRender, TheDrawingLiesBelowTheClipsChildren) {
    DrawStage s;
    MovieClip& a = s.clip("a", 1);
    Drawing& d = a.editDrawing();
    d.beginFill(solid(255, 0, 0));
    square(d, 0, 0, 100);
    d.endFill();
    a.changed();
    ASSERT_NE(a.attachCharacter(*s.p.library().get(1), "child", 1), nullptr);
    QImage img = s.render();
    EXPECT_EQ(at(img, 25, 25), 0xFF0000u);
    EXPECT_EQ(at(img, 75, 75), 0x00FF00u) << "the child covers the drawing";
    EXPECT_EQ(at(img, 150, 150), 0xFFFFFFu);
}

TEST(DrawingRender, FillsAndLinesShowInDrawingOrderAndAnOpenFillShowsClosed) {
    DrawStage s;
    MovieClip& a = s.clip("a", 1);
    Drawing& d = a.editDrawing();
    d.beginFill(solid(255, 0, 0));
    square(d, 0, 0, 100);
    d.beginFill(solid(0, 0, 255)); // over the red one
    square(d, 50, 50, 100);
    d.beginFill(solid(0, 255, 0)); // a triangle left open: its third side is implied
    d.moveTo({0, 150 * 20});
    d.lineTo({40 * 20, 150 * 20});
    d.lineTo({0, 190 * 20});
    a.changed();
    QImage img = s.render();
    EXPECT_EQ(at(img, 25, 25), 0xFF0000u);
    EXPECT_EQ(at(img, 75, 75), 0x0000FFu) << "the later fill on top";
    EXPECT_EQ(at(img, 5, 155), 0x00FF00u);
    EXPECT_EQ(at(img, 35, 185), 0xFFFFFFu) << "outside the closing side";
}

TEST(DrawingRender, ADrawnClipMasksByScriptAndIsNotDrawnItself) {
    DrawStage s;
    MovieClip& content = s.clip("content", 1);
    content.editDrawing().beginFill(solid(0, 0, 255));
    square(content.editDrawing(), 0, 0, 200);
    content.changed();
    MovieClip& mask = s.clip("mask", 2);
    mask.editDrawing().beginFill(solid(255, 0, 0));
    square(mask.editDrawing(), 0, 0, 50);
    mask.changed();
    content.setMaskObject(&mask);
    QImage img = s.render();
    EXPECT_EQ(at(img, 25, 25), 0x0000FFu) << "content inside the mask, the mask itself unseen";
    EXPECT_EQ(at(img, 100, 100), 0xFFFFFFu) << "content outside the mask is cut away";
    content.setMaskObject(nullptr);
    img = s.render();
    EXPECT_EQ(at(img, 25, 25), 0xFF0000u) << "an unused mask is drawn again";
    EXPECT_EQ(at(img, 100, 100), 0x0000FFu);
}

TEST(DrawingRender, BitmapFillsRepeatTheScriptsPixelsThroughTheirMatrix) {
    DrawStage s;
    MovieClip& a = s.clip("a", 1);
    auto pixels = std::make_shared<BitmapPixels>(2, 1, false, 0xFFFF0000u);
    pixels->at(1, 0) = 0xFF0000FFu;
    format::FillStyle f;
    f.type = format::FillType::NonSmoothedRepeatingBitmap;
    f.matrix.scaleX = f.matrix.scaleY = 200; // one bitmap pixel: 10 stage pixels
    a.editDrawing().beginFill(f, pixels);
    square(a.editDrawing(), 0, 0, 40);
    a.editDrawing().endFill();
    a.changed();
    QImage img = s.render();
    EXPECT_EQ(at(img, 5, 5), 0xFF0000u);
    EXPECT_EQ(at(img, 15, 5), 0x0000FFu);
    EXPECT_EQ(at(img, 25, 35), 0xFF0000u) << "repeated";
    EXPECT_EQ(at(img, 45, 5), 0xFFFFFFu) << "only inside the outline";
    // Changed pixels show on the next frame; a cleared drawing no longer listens.
    pixels->at(0, 0) = 0xFF00FF00u;
    pixels->touch();
    EXPECT_EQ(at(s.render(), 5, 5), 0x00FF00u);
    a.editDrawing().clear();
    EXPECT_TRUE(pixels->watchers.empty());
}

TEST(DrawingRender, FarAwayPointsAndDegenerateOutlinesDrawWithoutHarm) {
    DrawStage s;
    MovieClip& a = s.clip("a", 1);
    Drawing& d = a.editDrawing();
    format::LineStyle thick;
    thick.width = 200;
    d.lineStyle(thick);
    d.beginFill(solid(255, 0, 0));
    d.lineTo({2e10, 0});
    d.lineTo({2e10, 2e10});
    d.lineTo({0, 0}); // a sliver along the diagonal: all but empty
    d.beginFill(solid(0, 0, 255));
    d.curveTo({0, 0}, {0, 0}); // a curve that goes nowhere
    a.changed();
    QImage img = s.render();
    EXPECT_EQ(at(img, 199, 50), 0xFF0000u) << "the huge triangle covers the upper right";
    EXPECT_EQ(at(img, 100, 2), 0x000000u) << "its line along the top";
    EXPECT_EQ(at(img, 50, 150), 0xFFFFFFu);
}

} // namespace
} // namespace yx::player::testing
