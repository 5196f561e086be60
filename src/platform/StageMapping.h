#pragma once
// The "show all" placement of a stage in a viewport: aspect kept, centred, bars beside it.

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>

namespace yx::platform {

// Where a stage of `stage` pixels appears inside `viewport`. An empty stage or viewport
// gives an empty rectangle.
QRectF showAllRect(const QSizeF& stage, const QRect& viewport);

// Maps a viewport point to stage pixels; `stageOrigin` is the stage's top-left corner in
// its own coordinates (the frame rectangle's minimum, in pixels).
QPointF viewportToStage(const QPointF& point, const QSizeF& stage, const QPointF& stageOrigin,
                        const QRect& viewport);

} // namespace yx::platform
