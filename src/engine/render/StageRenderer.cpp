#include "engine/render/StageRenderer.h"

#include "engine/player/Player.h"

namespace yx::render {

void renderStage(const player::Player& player, QPainter& painter, const QRect& viewport,
                 const QColor& letterbox) {
    painter.fillRect(viewport, letterbox);
}

} // namespace yx::render
