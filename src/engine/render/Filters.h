#pragma once
// Bitmap filters (blur, drop shadow, glow, bevel, gradient glow/bevel, convolution, colour
// matrix) applied to an object's layer.

#include <vector>

#include <QImage>
#include <QMargins>

#include "engine/format/FilterRecords.h"

namespace yx::render {

// How far the filters reach beyond the object's pixels; the walk grows the layer by this
// before drawing the object into it. `scale` is device pixels per filter pixel.
QMargins filterMargins(const std::vector<format::Filter>& filters, double scale);

// Applies the filters in order to a premultiplied layer in place.
void applyFilters(QImage& layer, const std::vector<format::Filter>& filters, double scale);

} // namespace yx::render
