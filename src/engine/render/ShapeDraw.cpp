#include <algorithm>
#include <cmath>

#include "engine/render/Paint.h"
#include "engine/render/Shape.h"

namespace yx::render {

namespace {

// How much a transform scales stroke widths: the root mean square of its axis scales, which
// is the plain scale for uniform scaling and rotation.
double widthScale(const QTransform& t) {
    return std::sqrt((t.m11() * t.m11() + t.m12() * t.m12() + t.m21() * t.m21() +
                      t.m22() * t.m22()) /
                     2);
}

Qt::PenCapStyle capOf(format::CapStyle c) {
    switch (c) {
    case format::CapStyle::None: return Qt::FlatCap;
    case format::CapStyle::Square: return Qt::SquareCap;
    default: return Qt::RoundCap;
    }
}

void strokePath(QPainter& painter, const ShapeStroke& stroke, const QTransform& toDevice,
                const ColorTransform& color, const RenderContext& context) {
    const format::LineStyle& s = stroke.style;
    QBrush brush;
    if (s.hasFill) {
        if (format::isBitmapFill(s.fill.type)) {
            const QImage image = detail::fillBitmap(s.fill, color, context);
            if (image.isNull())
                return;
            brush = QBrush(image);
        } else {
            const auto b = detail::gradientOrSolidBrush(s.fill, color);
            if (!b)
                return;
            brush = *b;
        }
        // Strokes are drawn in device space, so the fill's matrix goes there too.
        brush.setTransform(detail::toQTransform(s.fill.matrix) * toDevice);
    } else {
        const QColor c = color.apply(s.color);
        if (c.alpha() == 0)
            return;
        brush = QBrush(c);
    }
    double width = s.width * widthScale(toDevice);
    if (s.noHScale || s.noVScale)
        width = s.width / 20.0 * context.stageScale;
    // Lines never get thinner than one device pixel (hairlines are width 0).
    width = std::max(width, 1.0);
    QPen pen(brush, width);
    if (s.extended) {
        pen.setCapStyle(capOf(s.startCap));
        switch (s.join) {
        case format::JoinStyle::Bevel: pen.setJoinStyle(Qt::BevelJoin); break;
        case format::JoinStyle::Miter:
            pen.setJoinStyle(Qt::MiterJoin);
            pen.setMiterLimit(std::max(1.0, s.miterLimit));
            break;
        default: pen.setJoinStyle(Qt::RoundJoin); break;
        }
    } else {
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    painter.setTransform(QTransform());
    painter.strokePath(toDevice.map(stroke.path), pen);
}

} // namespace

void drawShape(QPainter& painter, const CompiledShape& shape, const QTransform& toDevice,
               const ColorTransform& color, const RenderContext& context) {
    if (shape.layers.empty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, context.antialias);
    for (const ShapeLayer& layer : shape.layers) {
        for (const ShapeFill& fill : layer.fills)
            detail::fillPath(painter, fill.path, fill.style, toDevice, color, context);
        for (const ShapeStroke& stroke : layer.strokes)
            strokePath(painter, stroke, toDevice, color, context);
    }
    painter.restore();
}

} // namespace yx::render
