#pragma once
// Draws a video object's current picture, stretched over the stream's declared size.

#include <QPainter>
#include <QTransform>

#include "engine/render/ColorTransform.h"

namespace yx::player {
class VideoObject;
}

namespace yx::render {

void drawVideo(QPainter& painter, const player::VideoObject& video, const QTransform& toDevice,
               const ColorTransform& color);

} // namespace yx::render
