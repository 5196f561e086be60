#include "engine/render/DrawingShape.h"

#include "engine/player/MovieClip.h"

namespace yx::render {

namespace {

struct DrawingCache final : player::CharacterCache {
    uint64_t version = 0;
    CompiledShape shape;
};

QPainterPath pathOf(const player::DrawingItem& item) {
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    QPointF start;
    // A line that comes back to where its piece started joins there rather than ending in
    // two caps.
    auto closeIfBack = [&] {
        if (!item.isFill && path.elementCount() > 1 && path.currentPosition() == start &&
            !item.line.noClose)
            path.closeSubpath();
    };
    for (const player::DrawingCommand& c : item.commands) {
        const QPointF to(c.to.x, c.to.y);
        switch (c.kind) {
        case player::DrawingCommand::Kind::Move:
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
    if (b.valid) out.bounds = QRectF(QPointF(b.xMin, b.yMin), QPointF(b.xMax, b.yMax));
    return out;
}

const CompiledShape* drawingShape(const player::DisplayObject& obj) {
    const player::MovieClip* clip = obj.asMovieClip();
    const player::Drawing* drawing = clip ? clip->drawing() : nullptr;
    if (!drawing || drawing->empty()) return nullptr;
    auto* cache = dynamic_cast<DrawingCache*>(drawing->cache.get());
    if (!cache) {
        drawing->cache = std::make_unique<DrawingCache>();
        cache = static_cast<DrawingCache*>(drawing->cache.get());
    }
    if (cache->version != drawing->version()) {
        cache->shape = compileDrawing(*drawing);
        cache->version = drawing->version();
    }
    return cache->shape.empty() ? nullptr : &cache->shape;
}

} // namespace yx::render
