#include "engine/render/VideoDraw.h"

#include <QImage>

#include "engine/player/Video.h"
#include "engine/render/Bitmap.h"

namespace yx::render {

void drawVideo(QPainter& painter, const player::VideoObject& video, const QTransform& toDevice,
               const ColorTransform& color) {
    const video::Picture* pic = video.picture();
    const player::VideoDef* def = video.def();
    if (!pic || pic->empty() || !def) return;
    // Wraps the decoder's pixels; drawBitmap copies before tinting.
    const QImage image(reinterpret_cast<const uchar*>(pic->argb.data()), pic->width, pic->height,
                       pic->width * 4, QImage::Format_ARGB32_Premultiplied);
    const double sx = def->stream.width > 0 ? double(def->stream.width) / pic->width : 1.0;
    const double sy = def->stream.height > 0 ? double(def->stream.height) / pic->height : 1.0;
    drawBitmap(painter, image, QTransform::fromScale(sx, sy) * toDevice, color, video.smoothing());
}

} // namespace yx::render
