/*
 * Compiles a movie clip's drawing into a CompiledShape, with one layer per fill or line. The
 * result is kept in a cache on the drawing, which is rebuilt whenever the drawing's version
 * changes. Bitmap fills are renumbered 1, 2, 3 and so on. drawDrawing gives drawShape a lookup
 * from those ids to copies of the fills' pixels, and a copy is made again when its pixels' version
 * changes.
 */
#include "engine/render/DrawingShape.h"

#include "engine/player/MovieClip.h"
#include "engine/render/BitmapBackendQt.h"

namespace yx::render {

namespace {

struct DrawingCache final : player::CharacterCache {
    uint64_t version = 0;
    CompiledShape shape;
    // Bitmap fills' pixels by the bitmap id their fills were given (1 on), and copies of
    // them as drawn.
    std::vector<std::shared_ptr<const player::BitmapPixels>> bitmaps;
    std::vector<std::pair<uint64_t, QImage>> images;
};

DrawingCache* cacheOf(const player::DisplayObject& obj) {
    const player::MovieClip* clip = obj.asMovieClip();
    const player::Drawing* drawing = clip ? clip->drawing() : nullptr;
    if (!drawing || drawing->empty()) return nullptr;
    // A cache slot that is empty or holds another kind of cache is replaced by a fresh
    // DrawingCache.
    auto* cache = dynamic_cast<DrawingCache*>(drawing->cache.get());
    if (!cache) {
        drawing->cache = std::make_unique<DrawingCache>();
        cache = static_cast<DrawingCache*>(drawing->cache.get());
    }
    if (cache->version != drawing->version()) {
        cache->shape = compileDrawing(*drawing);
        cache->bitmaps.clear();
        // compileDrawing makes one layer per item, so the nth bitmap fill met here is the nth
        // bitmap-fill item below, and id n finds its pixels at bitmaps[n - 1].
        uint16_t next = 1;
        for (ShapeLayer& layer : cache->shape.layers)
            for (ShapeFill& fill : layer.fills)
                if (format::isBitmapFill(fill.style.type)) fill.style.bitmapId = next++;
        for (const player::DrawingItem& item : drawing->items())
            if (item.isFill && format::isBitmapFill(item.fill.type)) cache->bitmaps.push_back(item.bitmap);
        // One empty copy slot per bitmap, so each bitmap is copied on its first use.
        cache->images.assign(cache->bitmaps.size(), {0, QImage()});
        cache->version = drawing->version();
    }
    return cache;
}

QPainterPath pathOf(const player::DrawingItem& item) {
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    QPointF start;
    // A line that comes back to where its piece started joins there rather than ending in
    // two caps.
    auto closeIfBack = [&] {
        // Only lines are closed, and only when the piece is more than its move and ends where it
        // began, e.g. move (0,0), line (10,0), line (0,0) is closed.
        if (!item.isFill && path.elementCount() > 1 && path.currentPosition() == start &&
            !item.line.noClose)
            path.closeSubpath();
    };
    for (const player::DrawingCommand& c : item.commands) {
        const QPointF to(c.to.x, c.to.y);
        switch (c.kind) {
        case player::DrawingCommand::Kind::Move:
            // Checked before each move and again after the last command, so every piece gets its
            // chance to close.
            closeIfBack();
            path.moveTo(to);
            start = to;
            break;
        case player::DrawingCommand::Kind::Line: path.lineTo(to); break;
        case player::DrawingCommand::Kind::Curve: path.quadTo(QPointF(c.control.x, c.control.y), to); break;
        }
    }
    closeIfBack();
    return path;
}

} // namespace

CompiledShape compileDrawing(const player::Drawing& drawing) {
    CompiledShape out;
    for (const player::DrawingItem& item : drawing.items()) {
        ShapeLayer layer;
        if (item.isFill)
            layer.fills.push_back({pathOf(item), item.fill});
        else
            layer.strokes.push_back({pathOf(item), item.line});
        out.layers.push_back(std::move(layer));
    }
    const player::Bounds b = drawing.bounds();
    // When the bounds are invalid, out.bounds keeps the CompiledShape default.
    if (b.valid) out.bounds = QRectF(QPointF(b.xMin, b.yMin), QPointF(b.xMax, b.yMax));
    return out;
}

const CompiledShape* drawingShape(const player::DisplayObject& obj) {
    DrawingCache* cache = cacheOf(obj);
    return cache && !cache->shape.empty() ? &cache->shape : nullptr;
}

void drawDrawing(QPainter& painter, const player::DisplayObject& obj, const QTransform& toDevice,
                 const ColorTransform& color, const RenderContext& context) {
    DrawingCache* cache = cacheOf(obj);
    if (!cache || cache->shape.empty()) return;
    if (cache->bitmaps.empty()) {
        drawShape(painter, cache->shape, toDevice, color, context);
        return;
    }
    RenderContext withBitmaps = context;
    withBitmaps.bitmaps = [cache](uint16_t id) -> const QImage* {
        // Ids outside 1..bitmaps.size(), or a fill with no pixels, give null, so drawShape gets no
        // image for that fill.
        if (id == 0 || id > cache->bitmaps.size() || !cache->bitmaps[id - 1]) return nullptr;
        const player::BitmapPixels& pixels = *cache->bitmaps[id - 1];
        auto& [version, image] = cache->images[id - 1];
        // Draws from a copy of the pixels rather than a view of them, and refreshes the copy once
        // the pixels' version moves on.
        if (image.isNull() || version != pixels.version) {
            image = imageView(pixels).copy();
            version = pixels.version;
        }
        return image.isNull() ? nullptr : &image;
    };
    drawShape(painter, cache->shape, toDevice, color, withBitmaps);
}

} // namespace yx::render
