#include "engine/render/Paint.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <map>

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

// The colour of a piecewise-linear stop list at `pos` (straight channels, as Qt blends them).
QColor colourAt(const QGradientStops& stops, double pos) {
    if (pos <= stops.front().first)
        return stops.front().second;
    for (qsizetype i = 1; i < stops.size(); ++i) {
        if (pos > stops[i].first)
            continue;
        const auto& [p0, a] = stops[i - 1];
        const auto& [p1, b] = stops[i];
        const double t = p1 > p0 ? (pos - p0) / (p1 - p0) : 1.0;
        auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
        return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                      mix(a.alpha(), b.alpha()));
    }
    return stops.back().second;
}

// Flash draws gradients from a 256-entry colour ramp (entry i covers t in [i/256, (i+1)/256)).
// Where several stops share one ratio r, each stop but the last of the run takes one entry of
// its own, r, r + 1, ... in order, drawn over the smooth ramp; the last stop of the run only
// starts the next segment (at r, so it never shows as a band of its own unless it ends the
// gradient). The smooth ramp itself is the hard step the stops already make.
QGradientStops withEqualRatioBands(QGradientStops stops, const format::Gradient& g,
                                   const ColorTransform& color) {
    constexpr int kEntries = 256;
    constexpr double kEdge = 1e-6;
    std::map<int, QColor> bands;
    const auto& records = g.records;
    for (size_t i = 0; i + 1 < records.size();) {
        size_t end = i + 1;
        while (end < records.size() && records[end].ratio == records[i].ratio)
            ++end;
        for (size_t k = i; k + 1 < end; ++k) {
            const int entry = int(records[i].ratio) + int(k - i);
            if (entry < kEntries)
                bands[entry] = color.apply(records[k].color);
        }
        i = end;
    }
    // Each run of neighbouring entries replaces the smooth ramp over its span.
    for (auto it = bands.begin(); it != bands.end();) {
        auto last = it;
        while (std::next(last) != bands.end() && std::next(last)->first == last->first + 1)
            ++last;
        const double p0 = double(it->first) / kEntries;
        const double p1 = double(last->first + 1) / kEntries;
        QGradientStops next;
        for (const auto& s : stops)
            if (s.first < p0 - 2 * kEdge)
                next.append(s);
        if (p0 > 0)
            next.append({p0 - kEdge, colourAt(stops, p0)});
        for (auto e = it;; ++e) {
            const double from = double(e->first) / kEntries;
            next.append({e == it ? from : from + kEdge, e->second});
            next.append({double(e->first + 1) / kEntries - kEdge, e->second});
            if (e == last)
                break;
        }
        if (p1 < 1)
            next.append({p1, colourAt(stops, p1)});
        for (const auto& s : stops)
            if (s.first > p1 + kEdge)
                next.append(s);
        stops = std::move(next);
        it = std::next(last);
    }
    return stops;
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
    // Linear-light ramps hold each channel as a whole number of 1/255 in linear light (the
    // stops' channels cut down to it), so dark channels come back darker than given.
    auto linear8 = [](int c) { return std::floor(toLinear(c) * 255.0 + 1e-9) / 255.0; };
    auto throughLinear = [&](const QColor& c) {
        return QColor(int(std::lround(fromLinear(linear8(c.red())))),
                      int(std::lround(fromLinear(linear8(c.green())))),
                      int(std::lround(fromLinear(linear8(c.blue())))), c.alpha());
    };
    for (size_t i = 0; i < g.records.size(); ++i) {
        const QColor c = linearRgb ? throughLinear(color.apply(g.records[i].color))
                                   : color.apply(g.records[i].color);
        const double pos = g.records[i].ratio / 255.0;
        if (linearRgb && i > 0) {
            // Qt interpolates in sRGB; approximate linear-light blending with extra stops.
            const QColor p = color.apply(g.records[i - 1].color);
            const double p0 = g.records[i - 1].ratio / 255.0;
            constexpr int steps = 64; // sRGB is steep near black: coarse steps show
            for (int s = 1; s < steps; ++s) {
                const double t = double(s) / steps;
                auto mix = [&](int a, int b) {
                    return int(std::lround(fromLinear(linear8(a) * (1 - t) + linear8(b) * t)));
                };
                push(p0 + (pos - p0) * t,
                     QColor(mix(p.red(), c.red()), mix(p.green(), c.green()),
                            mix(p.blue(), c.blue()),
                            int(std::lround(p.alpha() * (1 - t) + c.alpha() * t))));
            }
        }
        push(pos, c);
    }
    return withEqualRatioBands(std::move(stops), g, color);
}

// Flash's radial ramp lands about one entry (of 256) further out than the exact distance
// from the centre puts it (measured on its output at several radii).
constexpr double kRadialLag = 0.9 / 256;

QGradientStops shiftedOutwards(QGradientStops stops, double by) {
    QGradientStops out;
    for (auto& s : stops) {
        const double pos = s.first + by;
        if (pos >= 1) {
            // Whatever passes the end is cut there, at the colour the ramp has at 1.
            out.append({1.0, colourAt(stops, 1 - by)});
            break;
        }
        out.append({pos, s.second});
    }
    return out;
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
        g.setStops(shiftedOutwards(gradientStops(fill.gradient, color), kRadialLag));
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
