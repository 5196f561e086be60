#include "engine/render/ShapeBuilder.h"

#include <cmath>
#include <unordered_map>

namespace yx::render::detail {

namespace {

// Edge ends meet exactly when they come from the same integer twips; morphs interpolate both
// ends with the same arithmetic, so a fine grid is enough to match them.
uint64_t pointKey(QPointF p) {
    const auto x = uint64_t(uint32_t(int32_t(std::llround(p.x() * 16))));
    const auto y = uint64_t(uint32_t(int32_t(std::llround(p.y() * 16))));
    return x << 32 | y;
}

bool samePoint(QPointF a, QPointF b) { return pointKey(a) == pointKey(b); }

// Chains the edges of one fill style into closed contours: each contour follows edges end to
// start until it returns to where it began. Edges that never close are closed straight.
QPainterPath buildFillPath(const std::vector<Edge>& edges, bool winding) {
    QPainterPath path;
    path.setFillRule(winding ? Qt::WindingFill : Qt::OddEvenFill);
    std::unordered_multimap<uint64_t, size_t> byStart;
    byStart.reserve(edges.size());
    for (size_t i = 0; i < edges.size(); ++i)
        byStart.emplace(pointKey(edges[i].from), i);
    std::vector<bool> used(edges.size(), false);
    auto take = [&](size_t i) {
        used[i] = true;
        const auto range = byStart.equal_range(pointKey(edges[i].from));
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == i) {
                byStart.erase(it);
                break;
            }
        const Edge& e = edges[i];
        if (e.curved)
            path.quadTo(e.control, e.to);
        else
            path.lineTo(e.to);
    };
    for (size_t first = 0; first < edges.size(); ++first) {
        if (used[first])
            continue;
        const QPointF start = edges[first].from;
        path.moveTo(start);
        take(first);
        size_t last = first;
        QPointF cur = edges[first].to;
        while (!samePoint(cur, start)) {
            size_t next = SIZE_MAX;
            // Prefer the record order: consecutive edges usually continue each other.
            if (last + 1 < edges.size() && !used[last + 1] && samePoint(edges[last + 1].from, cur))
                next = last + 1;
            else if (auto it = byStart.find(pointKey(cur)); it != byStart.end())
                next = it->second;
            if (next == SIZE_MAX)
                break;
            take(next);
            last = next;
            cur = edges[next].to;
        }
        path.closeSubpath();
    }
    return path;
}

} // namespace

void ShapeBuilder::beginGroup(std::vector<format::FillStyle> fills,
                              std::vector<format::LineStyle> lines) {
    flushGroup();
    Group g;
    g.fillEdges.resize(fills.size());
    g.linePaths.resize(lines.size());
    g.lineStarts.resize(lines.size());
    g.fills = std::move(fills);
    g.lines = std::move(lines);
    groups_.push_back(std::move(g));
    fill0_ = fill1_ = line_ = 0;
    penMoved_ = true;
}

void ShapeBuilder::setLine(uint32_t index) {
    if (index != line_)
        penMoved_ = true;
    line_ = index;
}

void ShapeBuilder::moveTo(QPointF p) {
    pen_ = p;
    penMoved_ = true;
}

void ShapeBuilder::lineTo(QPointF p) {
    addEdge({pen_, pen_, p, false});
    pen_ = p;
}

void ShapeBuilder::curveTo(QPointF control, QPointF anchor) {
    addEdge({pen_, control, anchor, true});
    pen_ = anchor;
}

void ShapeBuilder::addEdge(const Edge& e) {
    if (groups_.empty())
        beginGroup({}, {});
    Group& g = groups_.back();
    // An edge with the same fill on both sides bounds nothing: Flash leaves it out of the
    // fill outlines (its stroke, if any, is still drawn). Glyph outlines have one fill and
    // take every edge that selects it.
    const bool bounds = fill0_ != fill1_ || !skipInnerEdges_;
    if (bounds && fill1_ && fill1_ <= g.fills.size())
        g.fillEdges[fill1_ - 1].push_back(e);
    if (bounds && fill0_ && fill0_ <= g.fills.size() && fill0_ != fill1_)
        g.fillEdges[fill0_ - 1].push_back({e.to, e.control, e.from, e.curved});
    if (line_ && line_ <= g.lines.size()) {
        QPainterPath& path = g.linePaths[line_ - 1];
        if (penMoved_ || path.isEmpty() || !samePoint(path.currentPosition(), e.from)) {
            if (!path.isEmpty() && samePoint(path.currentPosition(), g.lineStarts[line_ - 1]) &&
                !g.lines[line_ - 1].noClose)
                path.closeSubpath();
            path.moveTo(e.from);
            g.lineStarts[line_ - 1] = e.from;
        }
        if (e.curved)
            path.quadTo(e.control, e.to);
        else
            path.lineTo(e.to);
        penMoved_ = false;
    }
}

void ShapeBuilder::flushGroup() {
    if (groups_.empty())
        return;
    Group& g = groups_.back();
    ShapeLayer layer;
    for (size_t i = 0; i < g.fills.size(); ++i) {
        if (g.fillEdges[i].empty())
            continue;
        layer.fills.push_back({buildFillPath(g.fillEdges[i], winding_), g.fills[i]});
    }
    for (size_t i = 0; i < g.lines.size(); ++i) {
        QPainterPath& path = g.linePaths[i];
        if (path.isEmpty())
            continue;
        if (samePoint(path.currentPosition(), g.lineStarts[i]) && !g.lines[i].noClose)
            path.closeSubpath();
        layer.strokes.push_back({std::move(path), g.lines[i]});
    }
    if (!layer.fills.empty() || !layer.strokes.empty())
        layers_.push_back(std::move(layer));
    groups_.clear();
}

CompiledShape ShapeBuilder::finish(QRectF bounds) {
    flushGroup();
    CompiledShape shape;
    shape.bounds = bounds;
    shape.layers = std::move(layers_);
    return shape;
}

} // namespace yx::render::detail
