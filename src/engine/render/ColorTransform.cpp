/*
 * Converts and applies colour transforms: a multiplier and an offset per RGBA channel, kept as
 * floats. A format CxForm becomes real multipliers, and two transforms compose into one. The
 * transform applies to a single colour or to every pixel of an image. Images are processed in
 * premultiplied ARGB32, with a packed fast path when only alpha is scaled.
 */
#include "engine/render/ColorTransform.h"

#include <algorithm>
#include <cmath>

namespace yx::render {

namespace {

// Rounds to nearest, then clamps: 300.6 gives 255 and -3 gives 0.
int clampByte(float v) { return int(std::clamp(std::lround(v), 0L, 255L)); }

} // namespace

ColorTransform::ColorTransform(const format::CxForm& cx)
    : multR(cx.multR / 256.f), multG(cx.multG / 256.f), multB(cx.multB / 256.f),
      multA(cx.multA / 256.f), addR(cx.addR), addG(cx.addG), addB(cx.addB), addA(cx.addA) {}

bool ColorTransform::isIdentity() const {
    return multR == 1 && multG == 1 && multB == 1 && multA == 1 && addR == 0 && addG == 0 &&
           addB == 0 && addA == 0;
}

// Like isIdentity, except that multA may be anything.
bool ColorTransform::changesAlphaOnly() const {
    return multR == 1 && multG == 1 && multB == 1 && addR == 0 && addG == 0 && addB == 0 &&
           addA == 0;
}

// The result equals applying `in` first, then this: (x*in.mult + in.add)*mult + add, so each
// offset is the inner offset scaled by this multiplier plus this offset.
ColorTransform ColorTransform::operator*(const ColorTransform& in) const {
    ColorTransform r;
    r.multR = multR * in.multR;
    r.multG = multG * in.multG;
    r.multB = multB * in.multB;
    r.multA = multA * in.multA;
    r.addR = multR * in.addR + addR;
    r.addG = multG * in.addG + addG;
    r.addB = multB * in.addB + addB;
    r.addA = multA * in.addA + addA;
    return r;
}

QColor ColorTransform::apply(const format::RGBA& c) const {
    return QColor(clampByte(c.r * multR + addR), clampByte(c.g * multG + addG),
                  clampByte(c.b * multB + addB), clampByte(c.a * multA + addA));
}

QColor ColorTransform::apply(const QColor& c) const {
    return apply(format::RGBA{uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()),
                              uint8_t(c.alpha())});
}

void ColorTransform::applyTo(QImage& image) const {
    if (isIdentity() || image.isNull())
        return;
    // Converts first, so the pixel maths below always reads premultiplied ARGB32.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    // A negative multA is excluded, since it would turn m negative in the unsigned multiply.
    if (changesAlphaOnly() && multA >= 0) {
        // Scaling alpha of a premultiplied pixel scales every channel alike.
        const int m = std::min(256, int(std::lround(multA * 256)));
        for (int y = 0; y < image.height(); ++y) {
            auto* px = reinterpret_cast<uint32_t*>(image.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const uint32_t p = px[x];
                // Red and blue are scaled together in one multiply, then green and alpha together,
                // with truncation. With multA 0.5 (m=128), 0x80402010 becomes 0x40201008.
                const uint32_t rb = ((p & 0x00FF00FF) * m >> 8) & 0x00FF00FF;
                const uint32_t ag = (((p >> 8) & 0x00FF00FF) * m) & 0xFF00FF00;
                px[x] = rb | ag;
            }
        }
        return;
    }
    for (int y = 0; y < image.height(); ++y) {
        auto* px = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const uint32_t p = px[x];
            const int a = int(p >> 24);
            float r = 0, g = 0, b = 0;
            // The pixel is un-premultiplied; a zero alpha leaves the colour black.
            if (a) {
                r = float((p >> 16) & 0xFF) * 255.f / a;
                g = float((p >> 8) & 0xFF) * 255.f / a;
                b = float(p & 0xFF) * 255.f / a;
            }
            const int na = clampByte(a * multA + addA);
            // The new channel is re-premultiplied with truncation. Alpha 128 with red 64
            // un-premultiplies to 127.5, rounds to 128, and returns to 64.
            const int nr = clampByte(r * multR + addR) * na / 255;
            const int ng = clampByte(g * multG + addG) * na / 255;
            const int nb = clampByte(b * multB + addB) * na / 255;
            px[x] = uint32_t(na) << 24 | uint32_t(nr) << 16 | uint32_t(ng) << 8 | uint32_t(nb);
        }
    }
}

} // namespace yx::render
