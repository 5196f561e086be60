#include "engine/render/Compositing.h"

#include <algorithm>

#include <QPainter>

namespace yx::render {

namespace {

using format::BlendMode;

QPainter::CompositionMode qtMode(BlendMode mode) {
    switch (mode) {
    case BlendMode::Multiply: return QPainter::CompositionMode_Multiply;
    case BlendMode::Screen: return QPainter::CompositionMode_Screen;
    case BlendMode::Lighten: return QPainter::CompositionMode_Lighten;
    case BlendMode::Darken: return QPainter::CompositionMode_Darken;
    case BlendMode::Difference: return QPainter::CompositionMode_Difference;
    case BlendMode::Add: return QPainter::CompositionMode_Plus;
    case BlendMode::Alpha: return QPainter::CompositionMode_DestinationIn;
    case BlendMode::Erase: return QPainter::CompositionMode_DestinationOut;
    case BlendMode::Overlay: return QPainter::CompositionMode_Overlay;
    case BlendMode::HardLight: return QPainter::CompositionMode_HardLight;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

// Modes Qt has no composition mode for, done per pixel on premultiplied values.
void blendPixels(QImage& target, const QImage& layer, QPoint at, BlendMode mode) {
    const QRect area = QRect(at, layer.size()).intersected(target.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* d = reinterpret_cast<uint32_t*>(target.scanLine(y));
        const auto* s = reinterpret_cast<const uint32_t*>(layer.constScanLine(y - at.y()));
        for (int x = area.left(); x <= area.right(); ++x) {
            const uint32_t sp = s[x - at.x()];
            const int sa = int(sp >> 24);
            if (sa == 0)
                continue;
            const uint32_t dp = d[x];
            const int da = int(dp >> 24);
            int out[3];
            for (int c = 0; c < 3; ++c) {
                const int shift = 16 - 8 * c;
                const int sc = int(sp >> shift & 0xFF), dc = int(dp >> shift & 0xFF);
                if (mode == BlendMode::Subtract) // destination minus source, floored at 0
                    out[c] = std::max(0, dc - sc);
                else // invert: the destination's inverse, as much as the layer covers
                    out[c] = ((da - dc) * sa + dc * (255 - sa)) / 255;
            }
            const int a = mode == BlendMode::Invert ? da : std::min(255, sa + da * (255 - sa) / 255);
            d[x] = uint32_t(a) << 24 | uint32_t(std::min(out[0], a)) << 16 |
                   uint32_t(std::min(out[1], a)) << 8 | uint32_t(std::min(out[2], a));
        }
    }
}

} // namespace

QImage newLayer(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void applyMask(QImage& content, const QImage& mask) {
    QPainter p(&content);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, mask);
}

bool needsLayer(format::BlendMode mode) {
    return mode != BlendMode::Normal0 && mode != BlendMode::Normal;
}

void compositeLayer(QImage& target, const QImage& layer, QPoint at, format::BlendMode mode) {
    if (mode == BlendMode::Subtract || mode == BlendMode::Invert) {
        if (target.format() != QImage::Format_ARGB32_Premultiplied)
            target.convertTo(QImage::Format_ARGB32_Premultiplied);
        if (layer.format() == QImage::Format_ARGB32_Premultiplied)
            blendPixels(target, layer, at, mode);
        else
            blendPixels(target, layer.convertToFormat(QImage::Format_ARGB32_Premultiplied), at,
                        mode);
        return;
    }
    QPainter p(&target);
    p.setCompositionMode(qtMode(mode));
    p.drawImage(at, layer);
}

} // namespace yx::render
