#include "engine/player/HitTest.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace yx::player {

namespace {

struct Tester {
    Point2 p;
    // Per style group and fill index: the winding number (edges with the fill on their
    // right count with their direction, those with it on the left against it).
    std::map<std::pair<int, uint32_t>, int> winding;
    bool onStroke = false;
    int group = 0;
    const std::vector<format::LineStyle>* lines = nullptr;

    void crossing(Point2 a, Point2 b, uint32_t f0, uint32_t f1, uint32_t line) {
        if (f0 != f1) {
            // Half-open rule on y so a vertex shared by two edges counts once.
            if ((a.y <= p.y) != (b.y <= p.y)) {
                double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
                if (x > p.x) {
                    const int dir = b.y > a.y ? 1 : -1;
                    if (f0) winding[{group, f0}] -= dir;
                    if (f1) winding[{group, f1}] += dir;
                }
            }
        }
        if (line && lines && line <= lines->size() && !onStroke) {
            double half = std::max<double>((*lines)[line - 1].width, 20) / 2;
            double dx = b.x - a.x, dy = b.y - a.y;
            double len2 = dx * dx + dy * dy;
            double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
            double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
            if (ex * ex + ey * ey <= half * half) onStroke = true;
        }
    }
};

} // namespace

bool recordsContain(const std::vector<format::ShapeRecord>& records,
                    const format::ShapeStyles& styles, Point2 p, bool nonZero) {
    Tester t;
    t.p = p;
    t.lines = &styles.lineStyles;
    Point2 pen;
    uint32_t f0 = 0, f1 = 0, line = 0;
    for (const auto& rec : records) {
        if (auto* sc = std::get_if<format::StyleChangeRecord>(&rec)) {
            if (sc->newStyles) {
                ++t.group;
                t.lines = &sc->newStyles->lineStyles;
                f0 = f1 = line = 0;
            }
            if (sc->moveTo) pen = {double(sc->moveTo->x), double(sc->moveTo->y)};
            if (sc->fillStyle0) f0 = *sc->fillStyle0;
            if (sc->fillStyle1) f1 = *sc->fillStyle1;
            if (sc->lineStyle) line = *sc->lineStyle;
        } else if (auto* se = std::get_if<format::StraightEdgeRecord>(&rec)) {
            Point2 to{pen.x + se->dx, pen.y + se->dy};
            t.crossing(pen, to, f0, f1, line);
            pen = to;
        } else if (auto* ce = std::get_if<format::CurvedEdgeRecord>(&rec)) {
            Point2 c{pen.x + ce->controlDx, pen.y + ce->controlDy};
            Point2 to{c.x + ce->anchorDx, c.y + ce->anchorDy};
            constexpr int kSteps = 16;
            Point2 prev = pen;
            for (int i = 1; i <= kSteps; ++i) {
                double s = double(i) / kSteps, u = 1 - s;
                Point2 q{u * u * pen.x + 2 * u * s * c.x + s * s * to.x,
                         u * u * pen.y + 2 * u * s * c.y + s * s * to.y};
                t.crossing(prev, q, f0, f1, line);
                prev = q;
            }
            pen = to;
        }
    }
    if (t.onStroke) return true;
    for (const auto& [key, w] : t.winding)
        if (nonZero ? w != 0 : (w & 1) != 0) return true;
    return false;
}

bool shapeContains(const format::DefineShape& shape, Point2 p) {
    return recordsContain(shape.shape.records, shape.shape.styles, p, shape.usesFillWindingRule);
}

namespace {

std::pair<int, int> imageHeaderSize(const std::vector<uint8_t>& d) {
    auto be16 = [&](size_t i) { return int(d[i]) << 8 | d[i + 1]; };
    if (d.size() >= 24 && d[0] == 0x89 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G')
        return {int(d[16]) << 24 | int(d[17]) << 16 | be16(18), int(d[20]) << 24 | int(d[21]) << 16 | be16(22)};
    if (d.size() >= 10 && d[0] == 'G' && d[1] == 'I' && d[2] == 'F')
        return {d[6] | d[7] << 8, d[8] | d[9] << 8};
    // JPEG: the first start-of-frame marker (the data may hold a stray EOI/SOI pair first).
    size_t i = 0;
    while (i + 9 < d.size()) {
        if (d[i] != 0xFF) {
            ++i;
            continue;
        }
        uint8_t m = d[i + 1];
        if (m == 0xD8 || m == 0xD9 || m == 0xFF || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
            i += m == 0xFF ? 1 : 2;
            continue;
        }
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC)
            return {be16(i + 7), be16(i + 5)};
        i += 2 + size_t(be16(i + 2));
    }
    return {0, 0};
}

} // namespace

std::pair<int, int> bitmapSize(const BitmapDef& bitmap) {
    if (auto* l = std::get_if<format::DefineBitsLossless>(&bitmap.data)) return {l->width, l->height};
    if (auto* j = std::get_if<format::DefineBitsJpeg>(&bitmap.data)) return imageHeaderSize(j->imageData);
    if (auto* b = std::get_if<format::DefineBits>(&bitmap.data)) return imageHeaderSize(b->jpegData);
    return {0, 0};
}

} // namespace yx::player
