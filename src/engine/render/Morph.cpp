/*
 * Builds the shape for one frame of a morph. Fill and line styles are interpolated at ratio/65535.
 * The start and end edge lists are then walked side by side, and each pair of edges is mixed into
 * one builder edge. Fill and line selections come only from the start list's style changes; the
 * end list only follows its pen moves. The bounds are interpolated as well, and the result is
 * flagged with tiledFills.
 */
#include <cmath>

#include "engine/render/Shape.h"
#include "engine/render/ShapeBuilder.h"

namespace yx::render {

namespace {

double lerp(double a, double b, double t) { return a + (b - a) * t; }

uint8_t lerpByte(uint8_t a, uint8_t b, double t) {
    // Rounds to the nearest value. For example, 0 to 255 at t = 0.5 gives 127.5, which rounds to
    // 128.
    return uint8_t(std::lround(lerp(a, b, t)));
}

// Colours mix in 16-bit fixed point as Flash mixes them: the difference times the ratio,
// shifted down (so rounded towards minus infinity); the last ratio gives the end colour.
uint8_t mixChannel(uint8_t a, uint8_t b, double t) {
    // For example, 0 to 255 at t = 0.5 gives a ratio of 32768, and (255 * 32768) >> 16 = 127.
    // Going 255 to 0, the shift floors -127.5 to -128, which also gives 127.
    const int ratio = int(std::lround(t * 65535));
    // Without this, a ratio of 65535 would give a + diff * 65535 / 65536, which stops short of b.
    if (ratio >= 65535) return b;
    return uint8_t(int(a) + (((int(b) - int(a)) * ratio) >> 16));
}

format::RGBA lerpColor(const format::RGBA& a, const format::RGBA& b, double t) {
    return {mixChannel(a.r, b.r, t), mixChannel(a.g, b.g, t), mixChannel(a.b, b.b, t),
            mixChannel(a.a, b.a, t)};
}

format::Matrix lerpMatrix(const format::Matrix& a, const format::Matrix& b, double t) {
    format::Matrix m;
    m.scaleX = lerp(a.scaleX, b.scaleX, t);
    m.scaleY = lerp(a.scaleY, b.scaleY, t);
    m.rotateSkew0 = lerp(a.rotateSkew0, b.rotateSkew0, t);
    m.rotateSkew1 = lerp(a.rotateSkew1, b.rotateSkew1, t);
    // Translations are rounded to whole twips because the matrix stores them as integers.
    m.translateX = int32_t(std::lround(lerp(a.translateX, b.translateX, t)));
    m.translateY = int32_t(std::lround(lerp(a.translateY, b.translateY, t)));
    return m;
}

format::FillStyle fillAt(const format::MorphFillStyle& f, double t) {
    format::FillStyle s;
    s.type = f.type;
    s.color = lerpColor(f.startColor, f.endColor, t);
    s.matrix = lerpMatrix(f.startMatrix, f.endMatrix, t);
    s.bitmapId = f.bitmapId;
    s.gradient.spread = f.gradient.spread;
    s.gradient.interpolation = f.gradient.interpolation;
    // Gradient records are paired one to one, and each ratio is rounded through lerpByte.
    for (const auto& r : f.gradient.records)
        s.gradient.records.push_back(
            {lerpByte(r.startRatio, r.endRatio, t), lerpColor(r.startColor, r.endColor, t)});
    return s;
}

format::LineStyle lineAt(const format::MorphLineStyle& l, double t) {
    format::LineStyle s;
    s.width = uint16_t(std::lround(lerp(l.startWidth, l.endWidth, t)));
    s.color = lerpColor(l.startColor, l.endColor, t);
    s.extended = l.extended;
    s.startCap = l.startCap;
    s.endCap = l.endCap;
    s.join = l.join;
    s.miterLimit = l.miterLimit;
    s.noHScale = l.noHScale;
    s.noVScale = l.noVScale;
    s.pixelHinting = l.pixelHinting;
    s.noClose = l.noClose;
    s.hasFill = l.hasFill;
    // The fill is interpolated only for lines that declare one; otherwise s.fill keeps its
    // default.
    if (l.hasFill)
        s.fill = fillAt(l.fill, t);
    return s;
}

// An edge in absolute twips; straight edges carry their midpoint as control so that a
// straight edge can morph into a curve.
struct AbsEdge {
    QPointF control, anchor;
    bool curved = false;
};

// Walks one record list, keeping its own pen.
class EdgeCursor {
public:
    explicit EdgeCursor(const std::vector<format::ShapeRecord>& r) : records_(r) {}

    // Consumes style changes up to the next edge, applying their moves.
    void skipStyleChanges() {
        while (i_ < records_.size()) {
            const auto* sc = std::get_if<format::StyleChangeRecord>(&records_[i_]);
            if (!sc)
                return;
            if (sc->moveTo)
                pen_ = QPointF(sc->moveTo->x, sc->moveTo->y);
            ++i_;
        }
    }
    bool atEnd() const { return i_ >= records_.size(); }
    bool atStyleChange() const {
        return !atEnd() && std::holds_alternative<format::StyleChangeRecord>(records_[i_]);
    }
    // The next edge (after any style changes); false at the end.
    bool nextEdge(AbsEdge& e) {
        skipStyleChanges();
        if (atEnd())
            return false;
        const QPointF from = pen_;
        if (const auto* s = std::get_if<format::StraightEdgeRecord>(&records_[i_])) {
            pen_ += QPointF(s->dx, s->dy);
            e = {(from + pen_) / 2, pen_, false};
        } else {
            const auto& c = std::get<format::CurvedEdgeRecord>(records_[i_]);
            const QPointF control = from + QPointF(c.controlDx, c.controlDy);
            // The anchor delta is relative to the control point, not to the edge's start.
            pen_ = control + QPointF(c.anchorDx, c.anchorDy);
            e = {control, pen_, true};
        }
        ++i_;
        return true;
    }
    QPointF pen() const { return pen_; }
    const format::ShapeRecord& current() const { return records_[i_]; }
    // Steps over the current style change, applying its move.
    void takeStyleChange() {
        const auto& sc = std::get<format::StyleChangeRecord>(records_[i_]);
        if (sc.moveTo)
            pen_ = QPointF(sc.moveTo->x, sc.moveTo->y);
        ++i_;
    }

private:
    const std::vector<format::ShapeRecord>& records_;
    size_t i_ = 0;
    // The pen starts at the origin until a moveTo sets it.
    QPointF pen_;
};

} // namespace

CompiledShape compileMorph(const format::DefineMorphShape& morph, uint16_t ratio) {
    // A ratio of 0 gives the start shape exactly and 65535 gives the end shape exactly.
    const double t = ratio / 65535.0;
    std::vector<format::FillStyle> fills;
    for (const auto& f : morph.fillStyles)
        fills.push_back(fillAt(f, t));
    std::vector<format::LineStyle> lines;
    for (const auto& l : morph.lineStyles)
        lines.push_back(lineAt(l, t));

    detail::ShapeBuilder builder(false);
    builder.beginGroup(std::move(fills), std::move(lines));
    EdgeCursor start(morph.startEdges), end(morph.endEdges);
    auto mix = [t](QPointF a, QPointF b) { return a + (b - a) * t; };
    // The start list drives the loop, so any end edges beyond the start list's count are never
    // used.
    while (!start.atEnd()) {
        if (start.atStyleChange()) {
            const auto& sc = std::get<format::StyleChangeRecord>(start.current());
            if (sc.fillStyle0)
                builder.setFill0(*sc.fillStyle0);
            if (sc.fillStyle1)
                builder.setFill1(*sc.fillStyle1);
            if (sc.lineStyle)
                builder.setLine(*sc.lineStyle);
            // The start pen is read only after this call, because the call is what applies the
            // move. sc stays valid because the record vector is not modified.
            start.takeStyleChange();
            if (sc.moveTo) {
                // The end shape moves at the same place in its own list.
                end.skipStyleChanges();
                builder.moveTo(mix(start.pen(), end.pen()));
            }
            continue;
        }
        AbsEdge a, b;
        if (!start.nextEdge(a))
            break;
        if (!end.nextEdge(b))
            b = a; // a short end list leaves the remaining edges unmorphed
        const QPointF anchor = mix(a.anchor, b.anchor);
        // A curve is emitted if either side is curved. Because straight edges carry their midpoint
        // as the control, a straight edge morphing into a curve bends smoothly from zero.
        if (!a.curved && !b.curved)
            builder.lineTo(anchor);
        else
            builder.curveTo(mix(a.control, b.control), anchor);
    }
    const auto& sb = morph.startBounds;
    const auto& eb = morph.endBounds;
    const QRectF bounds(QPointF(lerp(sb.xMin, eb.xMin, t), lerp(sb.yMin, eb.yMin, t)),
                        QPointF(lerp(sb.xMax, eb.xMax, t), lerp(sb.yMax, eb.yMax, t)));
    CompiledShape out = builder.finish(bounds);
    out.tiledFills = true;
    return out;
}

} // namespace yx::render
