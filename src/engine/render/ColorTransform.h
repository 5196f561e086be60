#pragma once
// Colour transforms as the renderer applies them: c' = c * mult + add per channel, on
// non-premultiplied 0..255 values. Kept in floats so nested transforms combine without the
// 8.8 rounding and int16 range of the file record.

#include <QColor>
#include <QImage>

#include "engine/format/Geometry.h"

namespace yx::render {

struct ColorTransform {
    float multR = 1, multG = 1, multB = 1, multA = 1; // 1.0 = unchanged
    float addR = 0, addG = 0, addB = 0, addA = 0;     // in 0..255 units

    ColorTransform() = default;
    ColorTransform(const format::CxForm& cx); // NOLINT: implicit on purpose

    bool isIdentity() const;
    bool changesAlphaOnly() const;

    // The transform that applies `inner` first, then this one: (a * b)(c) == a(b(c)).
    ColorTransform operator*(const ColorTransform& inner) const;

    QColor apply(const format::RGBA& c) const;
    QColor apply(const QColor& c) const;
    // Transforms every pixel of a premultiplied ARGB32 image in place.
    void applyTo(QImage& premultiplied) const;

    bool operator==(const ColorTransform&) const = default;
};

} // namespace yx::render
