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

// True when the last renderStage into a viewport like `viewport` drew exactly what the
// player would draw now: then there is nothing to repaint.
bool stageUpToDate(const player::Player& player, const QRect& viewport);

} // namespace yx::render
