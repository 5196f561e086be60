#include "platform/StageMapping.h"

#include <algorithm>

namespace yx::platform {

QRectF showAllRect(const QSizeF& stage, const QRect& viewport) {
    if (stage.width() <= 0 || stage.height() <= 0 || viewport.isEmpty()) return {};
    const double scale =
        std::min(viewport.width() / stage.width(), viewport.height() / stage.height());
    const QSizeF shown = stage * scale;
    return {viewport.x() + (viewport.width() - shown.width()) / 2,
            viewport.y() + (viewport.height() - shown.height()) / 2, shown.width(), shown.height()};
}

QPointF viewportToStage(const QPointF& point, const QSizeF& stage, const QPointF& stageOrigin,
                        const QRect& viewport) {
    const QRectF shown = showAllRect(stage, viewport);
    if (shown.isEmpty()) return stageOrigin;
    const double scale = shown.width() / stage.width();
    return stageOrigin + (point - shown.topLeft()) / scale;
}

} // namespace yx::platform
