/*
 * Holds the out-of-line parts of Bounds, Matrix and ColorTransform: growing a box point by point,
 * inverting a matrix and mapping boxes through it, and converting a colour transform back to its
 * 8.8 record form.
 */
#include "engine/player/Transform.h"

#include <algorithm>
#include <cstdint>

namespace yx::player {

void Bounds::add(double x, double y) {
    // The first point added to an invalid box sets all four edges.
    if (!valid) {
        xMin = xMax = x;
        yMin = yMax = y;
        valid = true;
        return;
    }
    xMin = std::min(xMin, x);
    xMax = std::max(xMax, x);
    yMin = std::min(yMin, y);
    yMax = std::max(yMax, y);
}

void Bounds::add(const Bounds& o) {
    if (!o.valid) return;
    add(o.xMin, o.yMin);
    add(o.xMax, o.yMax);
}

Matrix Matrix::inverted(bool* ok) const {
    double det = a * d - b * c;
    // A singular or non-finite matrix yields the identity and sets *ok to false.
    if (det == 0 || !std::isfinite(det)) {
        if (ok) *ok = false;
        return {};
    }
    if (ok) *ok = true;
    Matrix r;
    r.a = d / det;
    r.b = -b / det;
    r.c = -c / det;
    r.d = a / det;
    // The inverse translation is the original offset carried through the inverted linear part and
    // negated.
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
}

Bounds Matrix::apply(const Bounds& r) const {
    Bounds out;
    if (!r.valid) return out;
    // All four corners are mapped because rotation or skew can move any of them to an extreme. The
    // result is their axis-aligned hull.
    for (Point2 p : {Point2{r.xMin, r.yMin}, Point2{r.xMax, r.yMin}, Point2{r.xMin, r.yMax},
                     Point2{r.xMax, r.yMax}}) {
        Point2 q = apply(p);
        out.add(q.x, q.y);
    }
    return out;
}

format::CxForm ColorTransform::toCxForm() const {
    auto mul = [](double m) {
        // Multipliers become 8.8 fixed point (0.5 becomes 128), and values beyond the int16 range
        // are clamped.
        return int16_t(std::clamp(std::lround(m * 256.0), long(INT16_MIN), long(INT16_MAX)));
    };
    auto add = [](double v) {
        return int16_t(std::clamp(std::lround(v), long(INT16_MIN), long(INT16_MAX)));
    };
    format::CxForm cx;
    cx.multR = mul(rMul); cx.multG = mul(gMul); cx.multB = mul(bMul); cx.multA = mul(aMul);
    cx.addR = add(rAdd); cx.addG = add(gAdd); cx.addB = add(bAdd); cx.addA = add(aAdd);
    cx.hasAlpha = true;
    return cx;
}

} // namespace yx::player
