#pragma once
// The player's bitmap backend on QPainter (BitmapData.loadBitmap and draw), and how a
// bitmap attached by script is drawn on the stage.

#include <QImage>
#include <QPainter>
#include <QTransform>

#include "engine/player/BitmapBackend.h"
#include "engine/render/ColorTransform.h"

namespace yx::player {
class Player;
class ScriptBitmap;
struct ColorTransform;
class DisplayObject;
}

namespace yx::render {

class QtBitmapBackend final : public player::BitmapBackend {
public:
    explicit QtBitmapBackend(const player::Player& player) : player_(player) {}
    bool decode(const player::Character& character, player::BitmapPixels& out) override;
    void draw(const player::BitmapDrawSpec& spec, player::BitmapPixels& target) override;

private:
    const player::Player& player_;
};

// A view of the pixels as a premultiplied image (no copy; valid while the pixels are).
QImage imageView(const player::BitmapPixels& pixels);

// `toDevice` maps twips to device pixels; pixel snapping keeps an unscaled, unrotated bitmap
// on whole device pixels, smoothing applies only when the player draws antialiased.
void drawScriptBitmap(QPainter& painter, const player::ScriptBitmap& bitmap,
                      const QTransform& toDevice, const ColorTransform& color, bool antialias);

// Draws `obj`'s content (its own placement ignored) into `target`, `toTarget` mapping the
// object's pixels to the target's (StageRenderer.cpp).
void renderObjectInto(const player::Player& player, const player::DisplayObject& obj, QImage& target,
                      const QTransform& toTarget, const player::ColorTransform& cx);

} // namespace yx::render
