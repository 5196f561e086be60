#pragma once
// Turns a walk over shape edges (pen moves, straight and curved edges, style selections) into
// a CompiledShape. Used by plain shapes, morph shapes and glyph outlines.

#include <cstdint>
#include <vector>

#include <QPointF>

#include "engine/render/Shape.h"

namespace yx::render::detail {

struct Edge {
    QPointF from, control, to;
    bool curved = false;
};

class ShapeBuilder {
public:
    explicit ShapeBuilder(bool windingRule, bool skipInnerEdges = true)
        : winding_(windingRule), skipInnerEdges_(skipInnerEdges) {}

    // Starts a style group (the shape's initial styles or a new-styles record); selections
    // reset to "none" as the group's indices refer to the new arrays.
    void beginGroup(std::vector<format::FillStyle> fills, std::vector<format::LineStyle> lines);
    void setFill0(uint32_t index) { fill0_ = index; }
    void setFill1(uint32_t index) { fill1_ = index; }
    void setLine(uint32_t index);
    void moveTo(QPointF p);
    void lineTo(QPointF p);
    void curveTo(QPointF control, QPointF anchor);
    QPointF pen() const { return pen_; }

    CompiledShape finish(QRectF bounds);

private:
    struct Group {
        std::vector<format::FillStyle> fills;
        std::vector<format::LineStyle> lines;
        std::vector<std::vector<Edge>> fillEdges; // per fill style
        std::vector<QPainterPath> linePaths;      // per line style
        std::vector<QPointF> lineStarts;          // start of each line path's open sub-path
    };
    void addEdge(const Edge& e);
    void flushGroup();

    bool winding_;
    bool skipInnerEdges_; // edges with one fill on both sides stay out of fill outlines
    std::vector<Group> groups_;
    uint32_t fill0_ = 0, fill1_ = 0, line_ = 0;
    QPointF pen_;
    bool penMoved_ = true; // a line path must start a new sub-path
    std::vector<ShapeLayer> layers_;
};

} // namespace yx::render::detail
