#pragma once
// Affine matrices and colour transforms of the display list, in plain doubles.
// Translations are in twips like the file; scales are ratios.

#include <cmath>

#include "engine/format/Geometry.h"

namespace yx::player {

struct Point2 {
    double x = 0, y = 0;
};

struct Bounds {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0; // twips
    bool valid = false;                             // false: empty
    void add(double x, double y);
    void add(const Bounds& b);
    double width() const { return valid ? xMax - xMin : 0; }
    double height() const { return valid ? yMax - yMin : 0; }
    bool contains(double x, double y) const {
        return valid && x >= xMin && x <= xMax && y >= yMin && y <= yMax;
    }
};

// x' = a*x + c*y + tx ; y' = b*x + d*y + ty
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Matrix() = default;
    Matrix(double a_, double b_, double c_, double d_, double tx_, double ty_)
        : a(a_), b(b_), c(c_), d(d_), tx(tx_), ty(ty_) {}
    explicit Matrix(const format::Matrix& m)
        : a(m.scaleX), b(m.rotateSkew0), c(m.rotateSkew1), d(m.scaleY), tx(m.translateX),
          ty(m.translateY) {}

    // (this * inner)(p) == this(inner(p))
    Matrix operator*(const Matrix& inner) const {
        return {a * inner.a + c * inner.b,           b * inner.a + d * inner.b,
                a * inner.c + c * inner.d,           b * inner.c + d * inner.d,
                a * inner.tx + c * inner.ty + tx,    b * inner.tx + d * inner.ty + ty};
    }
    Point2 apply(Point2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The inverse, or identity when the matrix is singular.
    Matrix inverted(bool* ok = nullptr) const;
    Bounds apply(const Bounds& r) const;
    bool operator==(const Matrix&) const = default;
};

// c' = c * mult + add per channel on 0..255 values.
struct ColorTransform {
    double rMul = 1, gMul = 1, bMul = 1, aMul = 1;
    double rAdd = 0, gAdd = 0, bAdd = 0, aAdd = 0;

    ColorTransform() = default;
    explicit ColorTransform(const format::CxForm& cx)
        : rMul(cx.multR / 256.0), gMul(cx.multG / 256.0), bMul(cx.multB / 256.0),
          aMul(cx.multA / 256.0), rAdd(cx.addR), gAdd(cx.addG), bAdd(cx.addB), aAdd(cx.addA) {}

    // (this * inner)(c) == this(inner(c))
    ColorTransform operator*(const ColorTransform& inner) const {
        ColorTransform r;
        r.rMul = rMul * inner.rMul; r.gMul = gMul * inner.gMul;
        r.bMul = bMul * inner.bMul; r.aMul = aMul * inner.aMul;
        r.rAdd = rMul * inner.rAdd + rAdd; r.gAdd = gMul * inner.gAdd + gAdd;
        r.bAdd = bMul * inner.bAdd + bAdd; r.aAdd = aMul * inner.aAdd + aAdd;
        return r;
    }
    bool isIdentity() const {
        return rMul == 1 && gMul == 1 && bMul == 1 && aMul == 1 && rAdd == 0 && gAdd == 0 &&
               bAdd == 0 && aAdd == 0;
    }
    // The record form (8.8 multipliers), as the renderer takes it.
    format::CxForm toCxForm() const;
    bool operator==(const ColorTransform&) const = default;
};

inline Bounds toBounds(const format::Rect& r) {
    return {double(r.xMin), double(r.yMin), double(r.xMax), double(r.yMax), true};
}

} // namespace yx::player
