// Bitmaps scripts own: shown on the stage through an attached display object (and drawn
// again when their pixels change), and drawn into by the QPainter bitmap backend.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "SwfWriter.h"
#include "engine/format/Tag.h"
#include "engine/player/MovieClip.h"
#include "engine/player/Player.h"
#include "engine/player/ScriptBitmap.h"
#include "engine/render/BitmapBackendQt.h"
#include "engine/render/StageRenderer.h"

namespace {

using namespace yx::format;
using yx::player::BitmapPixels;

QImage draw(const yx::player::Player& player) {
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    yx::render::renderStage(player, painter, image.rect(), Qt::black);
    return image;
}

TEST(ScriptBitmap, ShownOnStageAndRedrawnWhenPixelsChange) {
    yx::testing::SwfWriter writer(10, {0, 20 * 20, 0, 20 * 20}, 24);
    writer.tag(SetBackgroundColor{{255, 255, 255, 255}});
    writer.showFrame();
    yx::player::Player player;
    player.load(writer.bytes());
    player.advanceFrame();
    auto pixels = std::make_shared<BitmapPixels>(4, 2, true, 0xFFFF0000u);
    pixels->at(0, 0) = 0x80000080u; // half-transparent blue, premultiplied
    auto* root = player.root();
    ASSERT_NE(root, nullptr);
    auto* shown = root->attachObject(
        std::make_unique<yx::player::ScriptBitmap>(root->runtime(), pixels, true, false), "",
        yx::player::kScriptDepthBase + 1);
    ASSERT_NE(shown, nullptr);
    shown->setX(5);
    shown->setY(6);
    EXPECT_DOUBLE_EQ(shown->width(), 4);

    QImage first = draw(player);
    EXPECT_EQ(first.pixel(5 + 3, 6 + 1), qRgb(255, 0, 0));
    EXPECT_EQ(first.pixel(5 + 4, 6 + 1), qRgb(255, 255, 255)); // right of the bitmap
    const QRgb blended = first.pixel(5, 6);                     // blue over white
    EXPECT_NEAR(qRed(blended), 127, 2);
    EXPECT_NEAR(qBlue(blended), 255, 2);

    // A script changing the pixels must show on the next drawing, not the cached one.
    pixels->at(3, 1) = 0xFF00FF00u;
    pixels->touch();
    EXPECT_EQ(draw(player).pixel(5 + 3, 6 + 1), qRgb(0, 255, 0));
}

TEST(ScriptBitmap, BackendDrawsBitmapsWithMatrixClipAndOpaqueTarget) {
    yx::player::Player player;
    yx::render::QtBitmapBackend backend(player);
    BitmapPixels source(2, 2, true, 0xFF0000FFu);
    BitmapPixels target(6, 6, false, 0xFF000000u);
    yx::player::BitmapDrawSpec spec;
    spec.bitmap = &source;
    spec.matrix[0] = 2; // scaled 2x, moved by (1, 1)
    spec.matrix[3] = 2;
    spec.matrix[4] = 1;
    spec.matrix[5] = 1;
    spec.hasClip = true;
    spec.clip[0] = 0;
    spec.clip[1] = 0;
    spec.clip[2] = 4;
    spec.clip[3] = 6;
    backend.draw(spec, target);
    EXPECT_EQ(target.at(1, 1), 0xFF0000FFu);
    EXPECT_EQ(target.at(3, 4), 0xFF0000FFu);
    EXPECT_EQ(target.at(4, 2), 0xFF000000u); // outside the clip
    EXPECT_EQ(target.at(0, 0), 0xFF000000u); // outside the drawn bitmap
    for (uint32_t v : target.argb) EXPECT_EQ(v >> 24, 0xFFu); // an opaque target stays opaque
}

} // namespace
