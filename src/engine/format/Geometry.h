#pragma once
// Basic records shared by every family: colours, rectangles, matrices, colour transforms.
// Coordinates are in twips (1/20 pixel) as in the file.

#include <cstdint>

namespace yx::format {

struct RGBA {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    uint32_t argb() const { return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b; }
    bool operator==(const RGBA&) const = default;
};

struct Rect {
    int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0; // twips
    int32_t width() const { return xMax - xMin; }
    int32_t height() const { return yMax - yMin; }
    bool operator==(const Rect&) const = default;
};

// x' = scaleX*x + rotateSkew1*y + translateX ; y' = rotateSkew0*x + scaleY*y + translateY
struct Matrix {
    double scaleX = 1, scaleY = 1;           // 16.16 in the file
    double rotateSkew0 = 0, rotateSkew1 = 0; // 16.16 in the file
    int32_t translateX = 0, translateY = 0;  // twips
    bool operator==(const Matrix&) const = default;
};

// Colour transform: c' = clamp(c * mult / 256 + add). Multipliers are 8.8 (256 = 1.0).
// `hasAlpha` says whether the record carried the alpha terms (CXFORMWITHALPHA).
struct CxForm {
    int16_t multR = 256, multG = 256, multB = 256, multA = 256;
    int16_t addR = 0, addG = 0, addB = 0, addA = 0;
    bool hasAlpha = false;
    bool isIdentity() const {
        return multR == 256 && multG == 256 && multB == 256 && multA == 256 && addR == 0 &&
               addG == 0 && addB == 0 && addA == 0;
    }
    bool operator==(const CxForm&) const = default;
};

} // namespace yx::format
