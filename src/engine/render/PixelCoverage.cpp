#include "engine/render/PixelCoverage.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace yx::render {

namespace {

// Vertices are placed on a 1/256 pixel grid before sampling, as graphics hardware does; edges
// that pass within a rounding error of a pixel centre then fall on the same side as there.
constexpr double kGrid = 256.0;
double snap(double v) { return std::nearbyint(v * kGrid) / kGrid; }
// Where an edge crosses a row, kept finer, only to make exact ties reproducible.
double snapFine(double v) { return std::nearbyint(v * 65536) / 65536; }

// Curves are cut into lines no farther than this from them (device pixels).
constexpr double kFlatness = 0.1;

struct Crossing {
    double x;
    int dir;
    bool operator<(const Crossing& o) const { return x < o.x; }
};

class Scanner {
public:
    explicit Scanner(const QRect& bounds) : bounds_(bounds), rows_(size_t(bounds.height())) {}

    void moveTo(QPointF p) {
        close();
        rawStart_ = raw_ = p;
        start_ = current_ = snapped(p);
    }
    void lineTo(QPointF p) {
        raw_ = p;
        p = snapped(p);
        edge(current_, p);
        current_ = p;
    }
    void cubicTo(QPointF c1, QPointF c2, QPointF end) {
        const QPointF p0 = raw_;
        // Shape curves are quadratic (stored raised to cubic degree): cut them as parabolas,
        // with segments spaced by curvature.
        const QPointF q = p0 + 1.5 * (c1 - p0);
        const QPointF q2 = end + 1.5 * (c2 - end);
        if (std::abs(q.x() - q2.x()) + std::abs(q.y() - q2.y()) < 1e-3) {
            quadTo(q, end);
            return;
        }
        const QPointF d1 = p0 - 2 * c1 + c2, d2 = c1 - 2 * c2 + end;
        const double m = std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y()));
        const int n = std::clamp(int(std::ceil(std::sqrt(0.75 * m / kFlatness))), 1, 1024);
        for (int i = 1; i < n; ++i) {
            const double t = double(i) / n, u = 1 - t;
            lineTo(u * u * u * p0 + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * end);
        }
        lineTo(end);
    }
    // The parabola flattening of R. Levien ("Flattening quadratic Béziers", 2019): the
    // integral of the square root of curvature, approximated in closed form, spaced evenly.
    static double approxIntegral(double x) {
        const double d = 0.67;
        return x / (1 - d + std::sqrt(std::sqrt(d * d * d * d + 0.25 * x * x)));
    }
    static double approxInvIntegral(double x) {
        const double b = 0.39;
        return x * (1 - b + std::sqrt(b * b + 0.25 * x * x));
    }
    void quadTo(QPointF p1, QPointF p2) {
        const QPointF p0 = raw_;
        const double ddx = 2 * p1.x() - p0.x() - p2.x(), ddy = 2 * p1.y() - p0.y() - p2.y();
        const double u0 = (p1.x() - p0.x()) * ddx + (p1.y() - p0.y()) * ddy;
        const double u2 = (p2.x() - p1.x()) * ddx + (p2.y() - p1.y()) * ddy;
        const double cross = (p2.x() - p0.x()) * ddy - (p2.y() - p0.y()) * ddx;
        if (std::abs(cross) < 1e-9) { // a straight line (or doubled back on itself)
            lineTo(p2);
            return;
        }
        const double x0 = u0 / cross, x2 = u2 / cross;
        const double scale = std::abs(cross) / (std::hypot(ddx, ddy) * std::abs(x2 - x0));
        const double a0 = approxIntegral(x0), a2 = approxIntegral(x2);
        const double count = 0.5 * std::abs(a2 - a0) * std::sqrt(scale / kFlatness);
        const int n = std::isfinite(count) ? std::clamp(int(std::ceil(count)), 1, 1024) : 1;
        const double v0 = approxInvIntegral(a0), v2 = approxInvIntegral(a2);
        for (int i = 1; i < n; ++i) {
            const double v = approxInvIntegral(a0 + (a2 - a0) * i / n);
            const double t = (v - v0) / (v2 - v0), u = 1 - t;
            lineTo(u * u * p0 + 2 * u * t * p1 + t * t * p2);
        }
        lineTo(p2);
    }
    void close() {
        if (current_ != start_) edge(current_, start_);
        current_ = start_;
        raw_ = rawStart_;
    }

    QPainterPath runs(Qt::FillRule rule) {
        close();
        QPainterPath out;
        out.setFillRule(Qt::WindingFill);
        for (size_t r = 0; r < rows_.size(); ++r) {
            std::vector<Crossing>& row = rows_[r];
            if (row.size() < 2) continue;
            std::sort(row.begin(), row.end());
            const int y = bounds_.top() + int(r);
            int winding = 0;
            int runStart = 0, runEnd = -1; // pixels [runStart, runEnd] still to be added
            bool haveRun = false;
            for (size_t i = 0; i + 1 < row.size(); ++i) {
                winding += row[i].dir;
                const bool inside = rule == Qt::OddEvenFill ? (winding & 1) != 0 : winding != 0;
                if (!inside) continue;
                // Pixels whose centre x + 0.5 lies in [from, to).
                int first = int(std::ceil(row[i].x - 0.5));
                int last = int(std::ceil(row[i + 1].x - 0.5)) - 1;
                first = std::max(first, bounds_.left());
                last = std::min(last, bounds_.right());
                if (first > last) continue;
                if (haveRun && first <= runEnd + 1) {
                    runEnd = std::max(runEnd, last);
                    continue;
                }
                if (haveRun) out.addRect(runStart, y, runEnd - runStart + 1, 1);
                runStart = first;
                runEnd = last;
                haveRun = true;
            }
            if (haveRun) out.addRect(runStart, y, runEnd - runStart + 1, 1);
        }
        return out;
    }

private:
    static QPointF snapped(QPointF p) { return {snap(p.x()), snap(p.y())}; }

    void edge(QPointF a, QPointF b) {
        if (a.y() == b.y()) return;
        const int dir = b.y() > a.y() ? 1 : -1;
        if (dir < 0) std::swap(a, b);
        // Rows whose centre y + 0.5 lies in [a.y, b.y).
        const int first = std::max(int(std::ceil(a.y() - 0.5)), bounds_.top());
        const int last = std::min(int(std::ceil(b.y() - 0.5)) - 1, bounds_.bottom());
        const double slope = (b.x() - a.x()) / (b.y() - a.y());
        for (int y = first; y <= last; ++y) {
            const double x = snapFine(a.x() + (y + 0.5 - a.y()) * slope);
            rows_[size_t(y - bounds_.top())].push_back({x, dir});
        }
    }

    QRect bounds_;
    std::vector<std::vector<Crossing>> rows_;
    QPointF start_, current_; // on the grid
    QPointF raw_, rawStart_;  // the same before snapping
};

} // namespace

QPainterPath pixelCoverage(const QPainterPath& path, const QTransform& toDevice, const QRect& bounds) {
    const QRect area = toDevice.mapRect(path.controlPointRect()).toAlignedRect().adjusted(-1, -1, 1, 1) & bounds;
    if (area.isEmpty() || path.isEmpty()) return {};
    Scanner scan(area);
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        const QPointF p = toDevice.map(QPointF(e.x, e.y));
        switch (e.type) {
        case QPainterPath::MoveToElement: scan.moveTo(p); break;
        case QPainterPath::LineToElement: scan.lineTo(p); break;
        case QPainterPath::CurveToElement: {
            if (i + 2 >= path.elementCount()) break;
            const QPainterPath::Element& c2 = path.elementAt(i + 1);
            const QPainterPath::Element& end = path.elementAt(i + 2);
            scan.cubicTo(p, toDevice.map(QPointF(c2.x, c2.y)), toDevice.map(QPointF(end.x, end.y)));
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement: break;
        }
    }
    return scan.runs(path.fillRule());
}

} // namespace yx::render
