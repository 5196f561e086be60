#include "engine/render/CachedLayer.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "engine/player/DisplayObject.h"
#include "engine/render/ColorTransform.h"
#include "engine/render/Compositing.h"
#include "engine/render/PixelCoverage.h"

namespace yx::render {

namespace {

// Flash refuses to cache bitmaps beyond these and draws such objects as if uncached.
constexpr int kMaxSide = 8191;
constexpr qint64 kMaxPixels = 16777215;

bool axisAligned(const QTransform& t) { return t.m12() == 0 && t.m21() == 0; }

} // namespace

bool drawsThroughBitmap(const player::DisplayObject& obj) {
    return obj.cacheAsBitmap() || obj.scrollRect().has_value();
}

CachedPlacement placeCachedBitmap(const QTransform& toDevice, const QRectF& bounds,
                                  bool clipToBounds, bool snap) {
    CachedPlacement out;
    const QRectF r = toDevice.mapRect(bounds);
    if (!std::isfinite(r.x()) || !std::isfinite(r.y()) || !std::isfinite(r.width()) ||
        !std::isfinite(r.height()))
        return out;
    const double w = std::ceil(r.width()), h = std::ceil(r.height());
    if (w > kMaxSide || h > kMaxSide || qint64(w) * qint64(h) > kMaxPixels) return out;
    out.fits = true;
    if (snap) {
        // The bitmap's top-left pixel is the bounds' corner rounded to the nearest whole
        // pixel (halves go right and down).
        const QPointF snapped(std::floor(r.x() + 0.5), std::floor(r.y() + 0.5));
        out.shift = snapped - r.topLeft();
        out.area = QRect(int(snapped.x()), int(snapped.y()), int(w), int(h));
        if (clipToBounds && !axisAligned(toDevice))
            out.clip = (toDevice * QTransform::fromTranslate(out.shift.x(), out.shift.y()))
                           .map(QPolygonF(bounds));
    } else {
        // Left where it is: the content is cut to the exact outline.
        out.area = r.toAlignedRect();
        if (clipToBounds) out.clip = toDevice.map(QPolygonF(bounds));
    }
    return out;
}

void cutToOutline(QImage& layer, QPoint origin, const QPolygonF& outline, bool antialias) {
    if (layer.isNull() || outline.isEmpty()) return;
    QPainterPath inside;
    inside.addPolygon(outline);
    inside.closeSubpath();
    const QTransform toLayer = QTransform::fromTranslate(-origin.x(), -origin.y());
    QImage mask = newLayer(layer.size());
    if (mask.isNull()) return;
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, antialias);
        // Low quality keeps whole pixels by their centres, as fills do.
        if (antialias)
            p.fillPath(toLayer.map(inside), Qt::black);
        else
            p.fillPath(pixelCoverage(inside, toLayer, mask.rect()), Qt::black);
    }
    applyMask(layer, mask);
}

void applyCachedColorTransform(QImage& layer, const player::ColorTransform& cx) {
    if (cx.isIdentity() || layer.isNull()) return;
    const bool alphaOnly = cx.rMul == 1 && cx.gMul == 1 && cx.bMul == 1 && cx.rAdd == 0 &&
                           cx.gAdd == 0 && cx.bAdd == 0 && cx.aAdd == 0;
    if (alphaOnly && cx.aMul >= 0 && cx.aMul <= 1) {
        // The multiplier is 8.8 fixed point as the player keeps it; each premultiplied
        // channel is scaled alike and rounded.
        const uint32_t m = uint32_t(cx.aMul * 256);
        for (int y = 0; y < layer.height(); ++y) {
            auto* px = reinterpret_cast<uint32_t*>(layer.scanLine(y));
            for (int x = 0; x < layer.width(); ++x) {
                const uint32_t p = px[x];
                const uint32_t rb = (((p & 0x00FF00FF) * m + 0x00800080) >> 8) & 0x00FF00FF;
                const uint32_t ag = (((p >> 8) & 0x00FF00FF) * m + 0x00800080) & 0xFF00FF00;
                px[x] = rb | ag;
            }
        }
        return;
    }
    ColorTransform r;
    r.multR = float(cx.rMul); r.multG = float(cx.gMul); r.multB = float(cx.bMul); r.multA = float(cx.aMul);
    r.addR = float(cx.rAdd); r.addG = float(cx.gAdd); r.addB = float(cx.bAdd); r.addA = float(cx.aAdd);
    r.applyTo(layer);
}

void keepUncovered(QImage& alphaLayer, const QImage& coverage) {
    if (alphaLayer.isNull() || coverage.size() != alphaLayer.size()) return;
    for (int y = 0; y < alphaLayer.height(); ++y) {
        auto* px = reinterpret_cast<uint32_t*>(alphaLayer.scanLine(y));
        const auto* cov = reinterpret_cast<const uint32_t*>(coverage.constScanLine(y));
        for (int x = 0; x < alphaLayer.width(); ++x) {
            const uint32_t a = px[x] >> 24, c = cov[x] >> 24;
            // A pixel the object leaves fully transparent is skipped as if not drawn.
            const uint32_t kept = a == 0 ? 255 : std::min<uint32_t>(255, a + 255 - c);
            px[x] = (px[x] & 0x00FFFFFF) | kept << 24;
        }
    }
}

} // namespace yx::render
