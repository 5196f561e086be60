#include <algorithm>
#include <cmath>

#include <QPainterPathStroker>

#include "engine/render/Compositing.h"
#include "engine/render/Paint.h"
#include "engine/render/PixelCoverage.h"
#include "engine/render/Shape.h"

namespace yx::render {

namespace {

bool sameScale(double a, double b) { return std::abs(a - b) <= 1e-9 * std::abs(b); }

// How much a transform scales stroke widths: the root mean square of its axis scales, which
// is the plain scale for uniform scaling and rotation.
double widthScale(const QTransform& t) {
    return std::sqrt((t.m11() * t.m11() + t.m12() * t.m12() + t.m21() * t.m21() +
                      t.m22() * t.m22()) /
                     2);
}

// True when the transform keeps shapes (rotation, uniform scale, translation, mirroring), so a
// pen drawn through it keeps its width in every direction.
bool isSimilarity(const QTransform& t) {
    if (t.type() > QTransform::TxRotate)
        return false;
    const double tol = 1e-6 * (std::abs(t.m11()) + std::abs(t.m12()) + 1e-12);
    return (std::abs(t.m11() - t.m22()) < tol && std::abs(t.m12() + t.m21()) < tol) ||
           (std::abs(t.m11() + t.m22()) < tol && std::abs(t.m12() - t.m21()) < tol);
}

// Aliased hairlines reach a little past the ends of an open line: a pixel whose centre lies
// on an end, or up to about a third of a pixel past it along a slant, is drawn; one half a
// pixel past it is not. Closed outlines keep their corners as they are.
QPainterPath withHairlineEnds(QPainterPath path) {
    constexpr double kReach = 0.375;
    const int n = path.elementCount();
    auto extend = [&](int end, int toward) {
        const QPointF e = path.elementAt(end), t = path.elementAt(toward);
        const QPointF d = e - t;
        const double len = std::hypot(d.x(), d.y());
        if (len < 1e-9) return;
        const QPointF moved = e + d * (kReach / len);
        path.setElementPositionAt(end, moved.x(), moved.y());
    };
    for (int start = 0; start < n;) {
        int last = start + 1;
        while (last < n && !path.elementAt(last).isMoveTo()) ++last;
        --last; // the subpath's final element
        if (last > start && QPointF(path.elementAt(start)) != QPointF(path.elementAt(last))) {
            extend(start, start + 1);
            extend(last, last - 1);
        }
        start = last + 1;
    }
    return path;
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
    const double scale = widthScale(toDevice);
    if (scale < 1e-12)
        return; // collapsed to nothing
    double width = s.width * scale;
    // Scaling modes: a stroke may follow only the vertical or only the horizontal scale of
    // its object, or neither: then it keeps its width in device pixels, whatever the
    // object's or the stage's zoom (a resized player window leaves it as thin as authored).
    if (s.noHScale && s.noVScale)
        width = s.width / 20.0;
    else if (s.noHScale)
        width = s.width * std::hypot(toDevice.m21(), toDevice.m22());
    else if (s.noVScale)
        width = s.width * std::hypot(toDevice.m11(), toDevice.m12());
    // Lines never get thinner than one device pixel (hairlines are width 0).
    // Without anti-aliasing they are filled outlines one pixel wide, so they take the pixels
    // whose centres they cover, as fills do (Qt's aliased cosmetic lines pick others).
    const bool hairline = width <= 1.0;
    if (hairline)
        width = 1.0;
    // Thin and shape-keeping cases stroke through the painter's transform (Qt's fast paths);
    // skewed or stretched ones stroke the mapped path so the width stays even.
    // Without anti-aliasing every stroke is outlined in device space and filled by pixel
    // centres, like fills.
    const bool deviceSpace =
        !context.antialias || (!hairline && !isSimilarity(toDevice));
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
        const QTransform m = detail::toQTransform(s.fill.matrix);
        brush.setTransform(deviceSpace ? m * toDevice : m);
    } else {
        const QColor c = color.apply(s.color);
        if (c.alpha() == 0)
            return;
        brush = QBrush(c);
    }
    QPen pen(brush, 1);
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
    if (hairline && context.antialias) {
        pen.setCosmetic(true);
        painter.setTransform(toDevice);
        painter.strokePath(stroke.path, pen);
    } else if (hairline) {
        // Aliased hairlines are the pixels whose centres lie in a one-pixel band along each
        // edge (no caps or corner pixels), a centre on the band's top or left side included.
        QPainterPathStroker stroker;
        stroker.setWidth(1.0);
        stroker.setJoinStyle(Qt::BevelJoin);
        stroker.setCapStyle(Qt::FlatCap);
        const QPaintDevice* device = painter.device();
        const QRect deviceRect = device ? QRect(0, 0, device->width(), device->height()) : QRect();
        painter.setTransform(QTransform());
        painter.fillPath(pixelCoverage(stroker.createStroke(withHairlineEnds(toDevice.map(stroke.path))),
                                       QTransform(), deviceRect),
                         pen.brush());
    } else if (!context.antialias) {
        pen.setWidthF(width);
        QPainterPathStroker stroker(pen);
        const QPaintDevice* device = painter.device();
        const QRect deviceRect = device ? QRect(0, 0, device->width(), device->height()) : QRect();
        painter.setTransform(QTransform());
        painter.fillPath(pixelCoverage(stroker.createStroke(toDevice.map(stroke.path)), QTransform(),
                                       deviceRect),
                         pen.brush());
    } else if (deviceSpace) {
        pen.setWidthF(width);
        painter.setTransform(QTransform());
        painter.strokePath(toDevice.map(stroke.path), pen);
    } else {
        const double local = width / scale;
        const double pixels = maxAxisScale(toDevice);
        ScaledPath& cached = stroke.outline;
        if (!sameScale(cached.width, local) || !sameScale(cached.scale, pixels)) {
            QPainterPathStroker stroker(pen);
            stroker.setWidth(local);
            cached.path = flattenedForScale(stroker.createStroke(stroke.path), pixels);
            cached.width = local;
            cached.scale = pixels;
        }
        painter.setTransform(toDevice);
        painter.fillPath(cached.path, pen.brush());
    }
}

// The fill's path as drawn at this transform: flattened once per scale when anti-aliased
// (without anti-aliasing the exact path decides which pixel centres are covered).
const QPainterPath& fillArea(const ShapeFill& fill, const QTransform& toDevice, const RenderContext& context) {
    if (!context.antialias)
        return fill.path;
    const double pixels = maxAxisScale(toDevice);
    if (!sameScale(fill.drawn.scale, pixels)) {
        fill.drawn.path = flattenedForScale(fill.path, pixels);
        fill.drawn.scale = pixels;
    }
    return fill.drawn.path;
}

// Fills of one style group that tile the shape: along a shared edge their anti-aliased
// coverages add up to one. Drawn one over the other, the background would show through that edge;
// added together in a layer of their own, the edge is as solid as Flash draws it.
void fillsWithoutSeams(QPainter& painter, const std::vector<ShapeFill>& fills,
                       const QTransform& toDevice, const ColorTransform& color,
                       const RenderContext& context) {
    QRectF bounds;
    for (const ShapeFill& f : fills)
        bounds |= f.path.controlPointRect();
    const QTransform current = painter.transform();
    painter.setTransform(QTransform());
    QRect area = toDevice.mapRect(bounds).toAlignedRect().adjusted(-1, -1, 1, 1);
    if (const QPaintDevice* device = painter.device())
        area &= QRect(0, 0, device->width(), device->height());
    if (area.isEmpty()) {
        painter.setTransform(current);
        return;
    }
    QImage group = newLayer(area.size());
    if (group.isNull()) { // no memory for the layer: draw the plain way
        painter.setTransform(current);
        for (const ShapeFill& fill : fills)
            detail::fillPath(painter, fill.path, fill.style, toDevice, color, context);
        return;
    }
    // Each fill is drawn alone (its colour times its coverage), then added to the group.
    // Qt's additive mode cannot take the coverage itself: it saturates before weighing it.
    QImage one = newLayer(area.size());
    if (one.isNull()) {
        painter.setTransform(current);
        for (const ShapeFill& fill : fills)
            detail::fillPath(painter, fill.path, fill.style, toDevice, color, context);
        return;
    }
    {
        const QTransform local = toDevice * QTransform::fromTranslate(-area.left(), -area.top());
        QPainter sum(&group);
        sum.setCompositionMode(QPainter::CompositionMode_Plus);
        QPainter p(&one);
        p.setRenderHint(QPainter::Antialiasing);
        for (const ShapeFill& fill : fills) {
            const QRect r = local.mapRect(fill.path.controlPointRect())
                                .toAlignedRect()
                                .adjusted(-1, -1, 1, 1)
                                .intersected(one.rect());
            if (r.isEmpty())
                continue;
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.resetTransform();
            p.fillRect(r, Qt::transparent);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            detail::fillPath(p, fillArea(fill, local, context), fill.style, local, color, context);
            sum.drawImage(r.topLeft(), one, r);
        }
    }
    painter.drawImage(area.topLeft(), group);
    painter.setTransform(current);
}

} // namespace

double maxAxisScale(const QTransform& t) {
    return std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
}

QPainterPath flattenedForScale(const QPainterPath& source, double scale) {
    bool curved = false;
    for (int i = 0, n = source.elementCount(); i < n && !curved; ++i)
        curved = source.elementAt(i).isCurveTo();
    if (!curved || !(scale > 1e-12) || !std::isfinite(scale))
        return source;
    // Qt flattens to half a unit of what it is given, and the rasteriser flattens curves to a
    // quarter of a device pixel: handed over in half pixels, the lines are the very ones the
    // painter would have made, and so are the pixels.
    constexpr double kSubPixels = 2;
    const QTransform up = QTransform::fromScale(scale * kSubPixels, scale * kSubPixels);
    const QTransform down = QTransform::fromScale(1 / (scale * kSubPixels), 1 / (scale * kSubPixels));
    QPainterPath flat;
    flat.setFillRule(source.fillRule());
    for (const QPolygonF& polygon : source.toSubpathPolygons(up))
        flat.addPolygon(down.map(polygon));
    return flat;
}

void drawShape(QPainter& painter, const CompiledShape& shape, const QTransform& toDevice,
               const ColorTransform& color, const RenderContext& context) {
    if (shape.layers.empty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, context.antialias);
    if (context.clipLayer) {
        const QPaintDevice* device = painter.device();
        const QRect deviceRect = device ? QRect(0, 0, device->width(), device->height()) : QRect();
        for (const ShapeLayer& layer : shape.layers)
            for (const ShapeFill& fill : layer.fills) {
                if (context.antialias) {
                    painter.setTransform(toDevice);
                    painter.fillPath(fill.path, Qt::black);
                } else {
                    painter.setTransform(QTransform());
                    painter.fillPath(pixelCoverage(fill.path, toDevice, deviceRect), Qt::black);
                }
            }
        painter.restore();
        return;
    }
    for (const ShapeLayer& layer : shape.layers) {
        if (shape.tiledFills && layer.fills.size() > 1 && context.antialias)
            fillsWithoutSeams(painter, layer.fills, toDevice, color, context);
        else
            for (const ShapeFill& fill : layer.fills)
                detail::fillPath(painter, fillArea(fill, toDevice, context), fill.style, toDevice, color, context);
        for (const ShapeStroke& stroke : layer.strokes)
            strokePath(painter, stroke, toDevice, color, context);
    }
    painter.restore();
}

} // namespace yx::render
