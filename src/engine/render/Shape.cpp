#include "engine/render/Shape.h"

#include <QPainterPathStroker>

#include "engine/render/ShapeBuilder.h"

namespace yx::render {

namespace {

struct RecordWalker {
    detail::ShapeBuilder& builder;
    bool singleFill = false; // glyphs: any selected fill is fill 1

    void operator()(const format::StyleChangeRecord& r) const {
        if (r.newStyles)
            builder.beginGroup(r.newStyles->fillStyles, r.newStyles->lineStyles);
        auto pick = [&](uint32_t i) { return singleFill ? uint32_t(i != 0) : i; };
        if (r.fillStyle0)
            builder.setFill0(pick(*r.fillStyle0));
        if (r.fillStyle1)
            builder.setFill1(pick(*r.fillStyle1));
        if (r.lineStyle)
            builder.setLine(*r.lineStyle);
        if (r.moveTo)
            builder.moveTo(QPointF(r.moveTo->x, r.moveTo->y));
    }
    void operator()(const format::StraightEdgeRecord& r) const {
        builder.lineTo(builder.pen() + QPointF(r.dx, r.dy));
    }
    void operator()(const format::CurvedEdgeRecord& r) const {
        const QPointF control = builder.pen() + QPointF(r.controlDx, r.controlDy);
        builder.curveTo(control, control + QPointF(r.anchorDx, r.anchorDy));
    }
};

QRectF toRectF(const format::Rect& r) {
    return QRectF(QPointF(r.xMin, r.yMin), QPointF(r.xMax, r.yMax));
}

} // namespace

CompiledShape compileShapeRecords(const std::vector<format::ShapeRecord>& records,
                                  const format::ShapeStyles& styles, bool windingRule) {
    detail::ShapeBuilder builder(windingRule);
    builder.beginGroup(styles.fillStyles, styles.lineStyles);
    RecordWalker walker{builder};
    for (const auto& r : records)
        std::visit(walker, r);
    return builder.finish(QRectF());
}

CompiledShape compileShape(const format::DefineShape& shape) {
    detail::ShapeBuilder builder(shape.usesFillWindingRule);
    builder.beginGroup(shape.shape.styles.fillStyles, shape.shape.styles.lineStyles);
    RecordWalker walker{builder};
    for (const auto& r : shape.shape.records)
        std::visit(walker, r);
    CompiledShape out = builder.finish(toRectF(shape.bounds));
    out.tiledFills = true;
    return out;
}

QPainterPath compileOutline(const std::vector<format::ShapeRecord>& records) {
    detail::ShapeBuilder builder(false, false);
    builder.beginGroup({format::FillStyle{}}, {});
    RecordWalker walker{builder, true};
    for (const auto& r : records)
        std::visit(walker, r);
    CompiledShape shape = builder.finish(QRectF());
    if (shape.layers.empty() || shape.layers.front().fills.empty())
        return {};
    return shape.layers.front().fills.front().path;
}

bool hitTest(const CompiledShape& shape, QPointF p) {
    if (!shape.bounds.isNull() && !shape.bounds.contains(p))
        return false;
    for (const ShapeLayer& layer : shape.layers) {
        for (const ShapeFill& f : layer.fills)
            if (f.path.contains(p))
                return true;
        for (const ShapeStroke& s : layer.strokes) {
            if (!s.path.controlPointRect().adjusted(-s.style.width, -s.style.width,
                                                     s.style.width, s.style.width)
                     .contains(p))
                continue;
            QPainterPathStroker stroker;
            stroker.setWidth(std::max<double>(s.style.width, 20));
            if (stroker.createStroke(s.path).contains(p))
                return true;
        }
    }
    return false;
}

} // namespace yx::render
