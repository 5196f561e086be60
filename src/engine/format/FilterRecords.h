#pragma once
// Bitmap filters attached to placed objects and button records (SWF 8+).

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include "engine/format/Geometry.h"

namespace yx::format {

struct DropShadowFilter {
    RGBA color;
    double blurX = 0, blurY = 0;  // 16.16
    double angle = 0;             // radians, 16.16
    double distance = 0;          // 16.16
    double strength = 0;          // 8.8
    bool inner = false, knockout = false, compositeSource = true;
    uint8_t passes = 1;
    bool operator==(const DropShadowFilter&) const = default;
};

struct BlurFilter {
    double blurX = 0, blurY = 0;
    uint8_t passes = 1;
    bool operator==(const BlurFilter&) const = default;
};

struct GlowFilter {
    RGBA color;
    double blurX = 0, blurY = 0;
    double strength = 0;
    bool inner = false, knockout = false, compositeSource = true;
    uint8_t passes = 1;
    bool operator==(const GlowFilter&) const = default;
};

struct BevelFilter {
    RGBA shadowColor, highlightColor;
    double blurX = 0, blurY = 0, angle = 0, distance = 0;
    double strength = 0;
    bool inner = false, knockout = false, compositeSource = true, onTop = false;
    uint8_t passes = 1;
    bool operator==(const BevelFilter&) const = default;
};

struct GradientGlowFilter {
    std::vector<RGBA> colors;
    std::vector<uint8_t> ratios; // same length as colors
    double blurX = 0, blurY = 0, angle = 0, distance = 0;
    double strength = 0;
    bool inner = false, knockout = false, compositeSource = true, onTop = false;
    uint8_t passes = 1;
    bool operator==(const GradientGlowFilter&) const = default;
};

// Same layout as the gradient glow; a distinct type so the variant tells them apart.
struct GradientBevelFilter : GradientGlowFilter {
    bool operator==(const GradientBevelFilter&) const = default;
};

struct ConvolutionFilter {
    uint8_t matrixX = 0, matrixY = 0;
    float divisor = 1, bias = 0;
    std::vector<float> matrix; // matrixX * matrixY values, row by row
    RGBA defaultColor;
    bool clamp = false, preserveAlpha = false;
    bool operator==(const ConvolutionFilter&) const = default;
};

struct ColorMatrixFilter {
    std::array<float, 20> matrix{}; // 4 rows of 5 (R, G, B, A, offset)
    bool operator==(const ColorMatrixFilter&) const = default;
};

// Variant index equals the filter id in the file (0 drop shadow ... 7 gradient bevel).
using Filter = std::variant<DropShadowFilter, BlurFilter, GlowFilter, BevelFilter,
                            GradientGlowFilter, ConvolutionFilter, ColorMatrixFilter,
                            GradientBevelFilter>;

enum class BlendMode : uint8_t {
    Normal0 = 0, Normal = 1, Layer = 2, Multiply = 3, Screen = 4, Lighten = 5, Darken = 6,
    Difference = 7, Add = 8, Subtract = 9, Invert = 10, Alpha = 11, Erase = 12, Overlay = 13,
    HardLight = 14,
};

} // namespace yx::format
