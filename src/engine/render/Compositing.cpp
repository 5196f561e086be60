/*
 * Composites offscreen layers for the renderer. newLayer hands out transparent premultiplied
 * ARGB32 images whose buffers come from a shared, mutex-guarded pool, and each buffer goes back to
 * the pool when the last QImage copy using it is destroyed. compositeLayer maps most blend modes
 * onto QPainter composition modes. It computes subtract and invert per pixel, after bringing both
 * images to the premultiplied format. applyMask cuts content down to a mask's alpha.
 */
#include "engine/render/Compositing.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include <QPainter>

namespace yx::render {

namespace {

using format::BlendMode;

// Unlisted modes, subtract and invert among them, fall back to source-over; compositeLayer handles
// those two itself before it would call this.
QPainter::CompositionMode qtMode(BlendMode mode) {
    switch (mode) {
    case BlendMode::Multiply: return QPainter::CompositionMode_Multiply;
    case BlendMode::Screen: return QPainter::CompositionMode_Screen;
    case BlendMode::Lighten: return QPainter::CompositionMode_Lighten;
    case BlendMode::Darken: return QPainter::CompositionMode_Darken;
    case BlendMode::Difference: return QPainter::CompositionMode_Difference;
    case BlendMode::Add: return QPainter::CompositionMode_Plus;
    // These two change only the target pixels under the drawn layer: DestinationIn scales the
    // target's alpha by the layer's alpha, and DestinationOut scales it by the inverse.
    case BlendMode::Alpha: return QPainter::CompositionMode_DestinationIn;
    case BlendMode::Erase: return QPainter::CompositionMode_DestinationOut;
    case BlendMode::Overlay: return QPainter::CompositionMode_Overlay;
    case BlendMode::HardLight: return QPainter::CompositionMode_HardLight;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

// Modes Qt has no composition mode for, done per pixel on premultiplied values.
void blendPixels(QImage& target, const QImage& layer, QPoint at, BlendMode mode) {
    // Clips the layer's placed rectangle to the target, so a layer wholly off the target gives an
    // empty area and no iterations.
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
            // Shifts 16, 8 and 0 pick red, green and blue out of the 0xAARRGGBB word. In
            // premultiplied values a channel's inverse is da - dc, so da 255, dc 55, sa 128 gives
            // (200*128 + 55*127)/255 = 127.
            for (int c = 0; c < 3; ++c) {
                const int shift = 16 - 8 * c;
                const int sc = int(sp >> shift & 0xFF), dc = int(dp >> shift & 0xFF);
                if (mode == BlendMode::Subtract) // destination minus source, floored at 0
                    out[c] = std::max(0, dc - sc);
                else // invert: the destination's inverse, as much as the layer covers
                    out[c] = ((da - dc) * sa + dc * (255 - sa)) / 255;
            }
            // Invert keeps the target's alpha, while subtract takes source-over alpha, e.g. sa 128
            // over da 255 gives 128 + 127 = 255. Each channel is then capped at that alpha so the
            // word stays a valid premultiplied pixel.
            const int a = mode == BlendMode::Invert ? da : std::min(255, sa + da * (255 - sa) / 255);
            d[x] = uint32_t(a) << 24 | uint32_t(std::min(out[0], a)) << 16 |
                   uint32_t(std::min(out[1], a)) << 8 | uint32_t(std::min(out[2], a));
        }
    }
}

} // namespace

namespace {

// Layer memory is recycled: a frame may need several screen-sized layers, and fresh pages
// from the system cost more than drawing into them. A layer's QImage hands its buffer back
// here when the last copy of it goes.
struct LayerPool {
    std::mutex mutex;
    std::vector<std::pair<size_t, uchar*>> free; // capacity, buffer
    size_t freeBytes = 0;
};

LayerPool& layerPool() {
    static LayerPool* pool = new LayerPool; // outlives every layer, never destroyed
    return *pool;
}

// QImage's cleanup callback for the block newLayer gave it. The buffer is pooled only if freeBytes
// stays within 64 MiB. Clearing block->second then makes the delete[] a no-op, and any freeing
// happens after the lock is released.
void returnLayer(void* info) {
    auto* block = static_cast<std::pair<size_t, uchar*>*>(info);
    LayerPool& pool = layerPool();
    {
        std::lock_guard lock(pool.mutex);
        constexpr size_t kKeepBytes = size_t(64) << 20;
        if (pool.freeBytes + block->first <= kKeepBytes) {
            pool.free.push_back(*block);
            pool.freeBytes += block->first;
            block->second = nullptr;
        }
    }
    delete[] block->second;
    delete block;
}

} // namespace

QImage newLayer(QSize size) {
    if (size.isEmpty())
        return QImage();
    // Four bytes per pixel with no row padding, so 1920 x 1080 gives a 7680-byte stride and
    // 8,294,400 bytes.
    const qsizetype stride = qsizetype(size.width()) * 4;
    const size_t bytes = size_t(stride) * size_t(size.height());
    uchar* buffer = nullptr;
    size_t capacity = 0;
    {
        LayerPool& pool = layerPool();
        std::lock_guard lock(pool.mutex);
        // The smallest free buffer that fits, not one far too big for it.
        auto best = pool.free.end();
        // Candidates hold between bytes and four times bytes. The image uses only the first bytes
        // of a larger buffer, and the full capacity is kept so the pool counts the whole block
        // when it comes back.
        for (auto it = pool.free.begin(); it != pool.free.end(); ++it)
            if (it->first >= bytes && it->first <= bytes * 4 &&
                (best == pool.free.end() || it->first < best->first))
                best = it;
        if (best != pool.free.end()) {
            capacity = best->first;
            buffer = best->second;
            pool.freeBytes -= capacity;
            pool.free.erase(best);
        }
    }
    if (!buffer) {
        // When nothing in the pool fits, a buffer of exactly the needed size is allocated; if that
        // allocation fails, a null image is returned instead of an exception.
        buffer = new (std::nothrow) uchar[bytes];
        if (!buffer)
            return QImage();
        capacity = bytes;
    }
    auto* block = new std::pair<size_t, uchar*>(capacity, buffer);
    QImage image(buffer, size.width(), size.height(), stride, QImage::Format_ARGB32_Premultiplied,
                 returnLayer, block);
    // Recycled buffers still hold earlier pixels.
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
        // blendPixels reads and writes raw premultiplied words, so the target is converted in
        // place and a layer of another format is converted into a temporary copy.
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
