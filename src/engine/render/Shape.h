#pragma once
// Shapes and morph shapes: edge records turned into closed fill paths and stroke paths once
// (compile, cached by the caller), then drawn with QPainter any number of times.
// Paths are in the shape's own twips; the caller's transform maps twips to device pixels.

#include <cstdint>
#include <vector>

#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QTransform>

#include "engine/format/ShapeRecords.h"
#include "engine/render/ColorTransform.h"
#include "engine/render/RenderContext.h"

namespace yx::render {

// A path made for drawing at one scale (device pixels per path unit): curves flattened into
// lines as fine as the painter would make them, so an object that moves or turns without
// changing its scale is rasterised from the same lines every frame instead of being
// flattened (and, for strokes, outlined) anew.
struct ScaledPath {
    QPainterPath path;
    double scale = -1;
    double width = -1; // strokes: the outline's width in path units
};

// `source` with its curves flattened for drawing at `scale`; `source` itself when it has
// no curves.
QPainterPath flattenedForScale(const QPainterPath& source, double scale);

// How many device pixels one unit becomes along the transform's longer axis.
double maxAxisScale(const QTransform& t);

struct ShapeFill {
    QPainterPath path; // closed contours, odd-even or winding per the shape's flag
    format::FillStyle style;
    mutable ScaledPath drawn; // `path` as last drawn
};

struct ShapeStroke {
    QPainterPath path; // open or closed polylines/curves
    format::LineStyle style;
    mutable ScaledPath outline; // the stroke's outline as last drawn
};

// One style group: the initial styles, or a group started by a new-styles record. Flash
// draws each group's fills, then its strokes, group after group.
struct ShapeLayer {
    std::vector<ShapeFill> fills;
    std::vector<ShapeStroke> strokes;
};

struct CompiledShape {
    QRectF bounds; // twips: the declared bounds (edge bounds ignored)
    std::vector<ShapeLayer> layers;
    // The fills of each group tile the plane without overlapping (shape and morph
    // characters, whose edges carry a fill on each side): anti-aliased edges between them
    // are then drawn without the background showing through. Shapes built otherwise (the
    // drawing API) may overlap their fills and leave this off.
    bool tiledFills = false;
    bool empty() const { return layers.empty(); }
};

CompiledShape compileShape(const format::DefineShape& shape);
// Records with styles given from outside (font glyphs: fill 1 = `fill`, no lines).
CompiledShape compileShapeRecords(const std::vector<format::ShapeRecord>& records,
                                  const format::ShapeStyles& styles, bool windingRule = false);
// A glyph or other single-fill outline as one path (fill style 1 on either side).
QPainterPath compileOutline(const std::vector<format::ShapeRecord>& records);

// A morph shape at `ratio` (0 = start, 65535 = end): edges, colours, gradients, matrices and
// widths interpolated.
CompiledShape compileMorph(const format::DefineMorphShape& morph, uint16_t ratio);

// Draws with `toDevice` mapping shape twips to device pixels and `color` applied to every
// colour and bitmap. The painter's own transform is ignored (reset and restored).
void drawShape(QPainter& painter, const CompiledShape& shape, const QTransform& toDevice,
               const ColorTransform& color, const RenderContext& context);

// True when the point (shape twips) is inside a fill or on a stroke.
bool hitTest(const CompiledShape& shape, QPointF twips);

} // namespace yx::render
