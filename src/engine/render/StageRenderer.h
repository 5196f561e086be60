#pragma once
// Draws a player's stage with QPainter.

#include <QColor>
#include <QPainter>
#include <QRect>

namespace yx::player {
class Player;
}

namespace yx::render {

// Draws the current frame of `player` into `viewport` of `painter`, scaled "show all"
// (aspect kept, centred); the bars beside the stage are filled with `letterbox`.
// A player with no frame ready draws only the letterbox colour.
void renderStage(const player::Player& player, QPainter& painter, const QRect& viewport,
                 const QColor& letterbox);

} // namespace yx::render
