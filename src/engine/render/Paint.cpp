#include "engine/render/Paint.h"

#include <algorithm>
#include <cmath>
#include <list>

#include <QLinearGradient>
#include <QRadialGradient>

#include "engine/render/PixelCoverage.h"

namespace yx::render::detail {

namespace {

// Flash's gradient square: the gradient matrix maps it onto the shape.
constexpr double kGradientHalf = 16384.0;

double toLinear(double c) {
    c /= 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double fromLinear(double c) {
    c = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    return std::clamp(c * 255.0, 0.0, 255.0);
}

QGradientStops gradientStops(const format::Gradient& g, const ColorTransform& color) {
    QGradientStops stops;
    double last = -1;
    auto push = [&](double pos, const QColor& c) {
        // Qt needs increasing positions; equal ratios make a hard step.
        if (pos <= last)
            pos = last + 1e-6;
        last = pos;
        stops.append({std::min(pos, 1.0), c});
    };
    const bool linearRgb = g.interpolation == format::InterpolationMode::Linear;
    for (size_t i = 0; i < g.records.size(); ++i) {
        const QColor c = color.apply(g.records[i].color);
        const double pos = g.records[i].ratio / 255.0;
        if (linearRgb && i > 0) {
            // Qt interpolates in sRGB; approximate linear-light blending with extra stops.
            const QColor p = color.apply(g.records[i - 1].color);
            const double p0 = g.records[i - 1].ratio / 255.0;
            constexpr int steps = 64; // sRGB is steep near black: coarse steps show
            for (int s = 1; s < steps; ++s) {
                const double t = double(s) / steps;
                auto mix = [&](int a, int b) {
                    return int(std::lround(fromLinear(toLinear(a) * (1 - t) + toLinear(b) * t)));
                };
                push(p0 + (pos - p0) * t,
                     QColor(mix(p.red(), c.red()), mix(p.green(), c.green()),
                            mix(p.blue(), c.blue()),
                            int(std::lround(p.alpha() * (1 - t) + c.alpha() * t))));
            }
        }
        push(pos, c);
    }
    return stops;
}

QGradient::Spread spreadOf(format::SpreadMode m) {
    switch (m) {
    case format::SpreadMode::Reflect: return QGradient::ReflectSpread;
    case format::SpreadMode::Repeat: return QGradient::RepeatSpread;
    default: return QGradient::PadSpread;
    }
}

bool invertible(const QTransform& t) { return std::abs(t.determinant()) > 1e-12; }

struct CachedBitmap {
    qint64 key;
    ColorTransform color;
    QImage image;
};

// Colour-transformed copies of bitmaps, so a tinted bitmap fill is not recomputed each frame.
QImage transformedBitmap(const QImage& source, const ColorTransform& color) {
    if (color.isIdentity())
        return source;
    static thread_local std::list<CachedBitmap> cache;
    const qint64 key = source.cacheKey();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->key == key && it->color == color) {
            cache.splice(cache.begin(), cache, it);
            return it->image;
        }
    }
    QImage copy = source.copy();
    color.applyTo(copy);
    cache.push_front({key, color, copy});
    if (cache.size() > 32)
        cache.pop_back();
    return copy;
}

// `devicePath`: the path is already in device pixels (an aliased pixel coverage).
void fillClippedBitmap(QPainter& painter, const QPainterPath& path, bool devicePath,
                       const QImage& image, const QTransform& bitmapToShape,
                       const QTransform& toDevice) {
    const QTransform bitmapToDevice = bitmapToShape * toDevice;
    painter.setTransform(devicePath ? QTransform() : toDevice);
    painter.setClipPath(path);
    painter.setTransform(bitmapToDevice);
    const QRectF imageRect(0, 0, image.width(), image.height());
    painter.drawImage(imageRect, image);
    // Outside the bitmap, Flash repeats its edge pixels outwards.
    const QRectF reach = devicePath ? bitmapToDevice.inverted().mapRect(path.controlPointRect())
                                    : bitmapToShape.inverted().mapRect(path.controlPointRect());
    if (imageRect.adjusted(-0.5, -0.5, 0.5, 0.5).contains(reach))
        return;
    const double w = image.width(), h = image.height();
    const double l = std::min(0.0, reach.left()), t = std::min(0.0, reach.top());
    const double r = std::max(w, reach.right()), b = std::max(h, reach.bottom());
    auto strip = [&](QRectF target, QRectF source) {
        if (target.width() > 0 && target.height() > 0)
            painter.drawImage(target, image, source);
    };
    strip(QRectF(l, 0, -l, h), QRectF(0, 0, 1, h));
    strip(QRectF(w, 0, r - w, h), QRectF(w - 1, 0, 1, h));
    strip(QRectF(0, t, w, -t), QRectF(0, 0, w, 1));
    strip(QRectF(0, h, w, b - h), QRectF(0, h - 1, w, 1));
    strip(QRectF(l, t, -l, -t), QRectF(0, 0, 1, 1));
    strip(QRectF(w, t, r - w, -t), QRectF(w - 1, 0, 1, 1));
    strip(QRectF(l, h, -l, b - h), QRectF(0, h - 1, 1, 1));
    strip(QRectF(w, h, r - w, b - h), QRectF(w - 1, h - 1, 1, 1));
}

} // namespace

QTransform toQTransform(const format::Matrix& m) {
    return QTransform(m.scaleX, m.rotateSkew0, m.rotateSkew1, m.scaleY, m.translateX,
                      m.translateY);
}

std::optional<QBrush> gradientOrSolidBrush(const format::FillStyle& fill,
                                           const ColorTransform& color) {
    if (fill.type == format::FillType::Solid) {
        const QColor c = color.apply(fill.color);
        if (c.alpha() == 0)
            return std::nullopt;
        return QBrush(c);
    }
    if (!format::isGradientFill(fill.type))
        return std::nullopt;
    const auto& records = fill.gradient.records;
    if (records.empty())
        return std::nullopt;
    const QTransform m = toQTransform(fill.matrix);
    if (records.size() == 1 || !invertible(m)) {
        // A collapsed gradient shows a single colour: the end the square degenerates to.
        return QBrush(color.apply(records.back().color));
    }
    QBrush brush;
    if (fill.type == format::FillType::LinearGradient) {
        QLinearGradient g(-kGradientHalf, 0, kGradientHalf, 0);
        g.setStops(gradientStops(fill.gradient, color));
        g.setSpread(spreadOf(fill.gradient.spread));
        // Flash blends the stops' plain (not premultiplied) channels.
        g.setInterpolationMode(QGradient::ComponentInterpolation);
        brush = QBrush(g);
    } else {
        double focal = 0;
        if (fill.type == format::FillType::FocalRadialGradient)
            focal = std::clamp(fill.gradient.focalPoint, -0.998, 0.998);
        QRadialGradient g(QPointF(0, 0), kGradientHalf, QPointF(focal * kGradientHalf, 0));
        g.setStops(gradientStops(fill.gradient, color));
        g.setSpread(spreadOf(fill.gradient.spread));
        g.setInterpolationMode(QGradient::ComponentInterpolation);
        brush = QBrush(g);
    }
    brush.setTransform(m);
    return brush;
}

QImage fillBitmap(const format::FillStyle& fill, const ColorTransform& color,
                  const RenderContext& context) {
    if (!context.bitmaps)
        return {};
    const QImage* source = context.bitmaps(fill.bitmapId);
    if (!source || source->isNull())
        return {};
    return transformedBitmap(*source, color);
}

void fillPath(QPainter& painter, const QPainterPath& path, const format::FillStyle& fill,
              const QTransform& toDevice, const ColorTransform& color,
              const RenderContext& context) {
    // Without anti-aliasing the covered pixels are found exactly and filled as whole pixels.
    const bool devicePath = !painter.testRenderHint(QPainter::Antialiasing);
    QPainterPath pixels;
    if (devicePath) {
        const QPaintDevice* device = painter.device();
        if (!device)
            return;
        pixels = pixelCoverage(path, toDevice, QRect(0, 0, device->width(), device->height()));
        if (pixels.isEmpty())
            return;
    }
    const QPainterPath& area = devicePath ? pixels : path;
    const QTransform pathToDevice = devicePath ? QTransform() : toDevice;
    // Brushes are made in shape space; over a device-space path they carry the shape's mapping.
    auto place = [&](QBrush& brush, const QTransform& inShape) {
        brush.setTransform(devicePath ? inShape * toDevice : inShape);
    };
    if (!format::isBitmapFill(fill.type)) {
        auto brush = gradientOrSolidBrush(fill, color);
        if (!brush)
            return;
        if (brush->style() != Qt::SolidPattern)
            place(*brush, brush->transform());
        painter.setTransform(pathToDevice);
        painter.fillPath(area, *brush);
        return;
    }
    const QImage image = fillBitmap(fill, color, context);
    const QTransform m = toQTransform(fill.matrix);
    if (image.isNull() || !invertible(m))
        return;
    const bool smooth = context.antialias && (fill.type == format::FillType::RepeatingBitmap ||
                                              fill.type == format::FillType::ClippedBitmap);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    if (fill.type == format::FillType::RepeatingBitmap ||
        fill.type == format::FillType::NonSmoothedRepeatingBitmap) {
        QBrush brush(image);
        place(brush, m);
        painter.setTransform(pathToDevice);
        painter.fillPath(area, brush);
    } else {
        fillClippedBitmap(painter, area, devicePath, image, m, toDevice);
    }
    painter.restore();
}

} // namespace yx::render::detail
