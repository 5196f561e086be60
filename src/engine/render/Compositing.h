#pragma once
// Helpers for the display-list walk: offscreen layers, clip masks and blend modes.
// Layers are device-sized (or device-region) QImage::Format_ARGB32_Premultiplied images.

#include <QImage>
#include <QPoint>
#include <QSize>

#include "engine/format/FilterRecords.h"

namespace yx::render {

// A transparent premultiplied layer.
QImage newLayer(QSize size);

// Keeps `content` only where `mask` covers it: content alpha *= mask alpha (same size; the
// mask is a layer into which the clip shapes were drawn in any colour).
void applyMask(QImage& content, const QImage& mask);

// True for the modes that need the object drawn into a layer of its own first (every mode
// except normal).
bool needsLayer(format::BlendMode mode);

// Composites `layer` onto `target` with its top-left at `at`, using Flash's blend mode.
// Alpha and erase use the layer's alpha on the target within the layer's rectangle (the
// target is then expected to be the parent's own layer, as Flash requires a parent with
// blend mode layer); the target outside it is left as it is.
void compositeLayer(QImage& target, const QImage& layer, QPoint at, format::BlendMode mode);

} // namespace yx::render
