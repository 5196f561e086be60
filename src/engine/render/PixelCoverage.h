#pragma once
// Aliased coverage as Flash takes it at low quality: a pixel belongs to a fill when its centre
// lies inside the outline, a centre exactly on a left or top edge counted in, on a right or
// bottom edge counted out. Qt's aliased rasterizer first rounds outlines to 1/64 of a pixel
// and so picks other pixels along slanted edges; here the outline is kept exact.

#include <QPainterPath>
#include <QRect>
#include <QTransform>

namespace yx::render {

// The pixels covered by `path` mapped through `toDevice`, within `bounds` (device pixels), as a
// path of whole-pixel rectangles (one per run of a row). The path's own fill rule applies.
QPainterPath pixelCoverage(const QPainterPath& path, const QTransform& toDevice, const QRect& bounds);

} // namespace yx::render
