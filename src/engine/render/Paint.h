#pragma once
// Brushes for fill styles (solid, gradients, bitmaps) shared by shapes, strokes and text.

#include <optional>

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include "engine/format/ShapeRecords.h"
#include "engine/render/ColorTransform.h"
#include "engine/render/RenderContext.h"

namespace yx::render::detail {

QTransform toQTransform(const format::Matrix& m);

// A brush for a solid or gradient fill whose coordinates are in the space the fill's matrix
// maps into (shape twips). Empty when the fill draws nothing.
std::optional<QBrush> gradientOrSolidBrush(const format::FillStyle& fill,
                                           const ColorTransform& color);

// The bitmap a fill uses, with the colour transform applied (cached), or a null image.
QImage fillBitmap(const format::FillStyle& fill, const ColorTransform& color,
                  const RenderContext& context);

// Fills `path` (in the coordinates `toDevice` maps from) with any fill style.
void fillPath(QPainter& painter, const QPainterPath& path, const format::FillStyle& fill,
              const QTransform& toDevice, const ColorTransform& color,
              const RenderContext& context);

} // namespace yx::render::detail
