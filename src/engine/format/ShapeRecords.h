#pragma once
// Shapes: fill and line styles, gradients, shape records, DefineShape 1-4 and DefineMorphShape 1-2.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "engine/format/Geometry.h"

namespace yx::format {

enum class SpreadMode : uint8_t { Pad = 0, Reflect = 1, Repeat = 2, Reserved = 3 };
enum class InterpolationMode : uint8_t { Normal = 0, Linear = 1, Reserved2 = 2, Reserved3 = 3 };

struct GradientRecord {
    uint8_t ratio = 0; // 0..255 along the gradient
    RGBA color;
    bool operator==(const GradientRecord&) const = default;
};

struct Gradient {
    SpreadMode spread = SpreadMode::Pad;
    InterpolationMode interpolation = InterpolationMode::Normal;
    std::vector<GradientRecord> records;
    double focalPoint = 0; // focal gradients only: -1..1 (signed 8.8)
    bool operator==(const Gradient&) const = default;
};

enum class FillType : uint8_t {
    Solid = 0x00,
    LinearGradient = 0x10,
    RadialGradient = 0x12,
    FocalRadialGradient = 0x13,
    RepeatingBitmap = 0x40,
    ClippedBitmap = 0x41,
    NonSmoothedRepeatingBitmap = 0x42,
    NonSmoothedClippedBitmap = 0x43,
};

inline bool isGradientFill(FillType t) {
    return t == FillType::LinearGradient || t == FillType::RadialGradient ||
           t == FillType::FocalRadialGradient;
}
inline bool isBitmapFill(FillType t) { return (uint8_t(t) & 0x40) != 0; }

struct FillStyle {
    FillType type = FillType::Solid;
    RGBA color;         // Solid (alpha only from DefineShape3 on)
    Matrix matrix;      // gradient or bitmap matrix
    Gradient gradient;  // gradient fills
    uint16_t bitmapId = 0; // bitmap fills; 0xFFFF means "no bitmap"
    bool operator==(const FillStyle&) const = default;
};

enum class CapStyle : uint8_t { Round = 0, None = 1, Square = 2 };
enum class JoinStyle : uint8_t { Round = 0, Bevel = 1, Miter = 2 };

// LINESTYLE (DefineShape 1-3) and LINESTYLE2 (DefineShape4, `extended` set).
struct LineStyle {
    uint16_t width = 0; // twips
    RGBA color;
    bool extended = false; // LINESTYLE2 fields below are meaningful
    CapStyle startCap = CapStyle::Round, endCap = CapStyle::Round;
    JoinStyle join = JoinStyle::Round;
    double miterLimit = 3; // unsigned 8.8, Miter joins only
    bool noHScale = false, noVScale = false, pixelHinting = false, noClose = false;
    bool hasFill = false;
    FillStyle fill; // when hasFill: replaces `color`
    bool operator==(const LineStyle&) const = default;
};

struct ShapeStyles {
    std::vector<FillStyle> fillStyles;
    std::vector<LineStyle> lineStyles;
    bool operator==(const ShapeStyles&) const = default;
};

struct Point {
    int32_t x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

// Style indices are 1-based into the current style arrays; 0 means "no style".
struct StyleChangeRecord {
    std::optional<Point> moveTo; // absolute, relative to the shape origin
    std::optional<uint32_t> fillStyle0, fillStyle1, lineStyle;
    std::optional<ShapeStyles> newStyles; // DefineShape2+ only; indices restart from these
    bool operator==(const StyleChangeRecord&) const = default;
};

struct StraightEdgeRecord {
    int32_t dx = 0, dy = 0; // twips, relative to the pen
    bool operator==(const StraightEdgeRecord&) const = default;
};

struct CurvedEdgeRecord {
    int32_t controlDx = 0, controlDy = 0; // control point relative to the pen
    int32_t anchorDx = 0, anchorDy = 0;   // anchor relative to the control point
    bool operator==(const CurvedEdgeRecord&) const = default;
};

using ShapeRecord = std::variant<StyleChangeRecord, StraightEdgeRecord, CurvedEdgeRecord>;

// SHAPE: records only (glyphs; styles come from the user: fill 1, no line).
struct Shape {
    std::vector<ShapeRecord> records; // the end record is implied
    bool operator==(const Shape&) const = default;
};

// SHAPEWITHSTYLE: initial styles plus records.
struct ShapeWithStyle {
    ShapeStyles styles;
    std::vector<ShapeRecord> records;
    bool operator==(const ShapeWithStyle&) const = default;
};

struct DefineShape {
    uint16_t id = 0;
    uint8_t version = 1; // 1..4 (DefineShape, DefineShape2, 3, 4)
    Rect bounds;
    Rect edgeBounds;     // version 4 only
    bool usesFillWindingRule = false, usesNonScalingStrokes = false, usesScalingStrokes = false;
    ShapeWithStyle shape;
    bool operator==(const DefineShape&) const = default;
};

struct MorphGradientRecord {
    uint8_t startRatio = 0;
    RGBA startColor;
    uint8_t endRatio = 0;
    RGBA endColor;
    bool operator==(const MorphGradientRecord&) const = default;
};

struct MorphGradient {
    SpreadMode spread = SpreadMode::Pad;
    InterpolationMode interpolation = InterpolationMode::Normal;
    std::vector<MorphGradientRecord> records;
    bool operator==(const MorphGradient&) const = default;
};

struct MorphFillStyle {
    FillType type = FillType::Solid;
    RGBA startColor, endColor;
    Matrix startMatrix, endMatrix;
    MorphGradient gradient;
    uint16_t bitmapId = 0;
    bool operator==(const MorphFillStyle&) const = default;
};

struct MorphLineStyle {
    uint16_t startWidth = 0, endWidth = 0;
    RGBA startColor, endColor;
    bool extended = false; // MORPHLINESTYLE2 (DefineMorphShape2)
    CapStyle startCap = CapStyle::Round, endCap = CapStyle::Round;
    JoinStyle join = JoinStyle::Round;
    double miterLimit = 3;
    bool noHScale = false, noVScale = false, pixelHinting = false, noClose = false;
    bool hasFill = false;
    MorphFillStyle fill;
    bool operator==(const MorphLineStyle&) const = default;
};

struct DefineMorphShape {
    uint16_t id = 0;
    uint8_t version = 1; // 1 or 2
    Rect startBounds, endBounds;
    Rect startEdgeBounds, endEdgeBounds; // version 2 only
    bool usesNonScalingStrokes = false, usesScalingStrokes = false;
    std::vector<MorphFillStyle> fillStyles;
    std::vector<MorphLineStyle> lineStyles;
    std::vector<ShapeRecord> startEdges; // style changes here carry the style indices
    std::vector<ShapeRecord> endEdges;   // edges and moves only
    bool operator==(const DefineMorphShape&) const = default;
};

} // namespace yx::format
