// MovieClip drawing methods (beginFill, lineStyle, lineTo, ...) and setMask.
#include "engine/avm1/Builtins.h"
#include "engine/avm1/Vm.h"
#include "engine/avm1/builtins/BitmapData.h"
#include "engine/avm1/builtins/ClipBuiltins.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace yx::avm1 {

namespace {

// Gradients take at most this many colours; further ones are dropped.
constexpr size_t kMaxGradientStops = 15;

// Null when `this` is not a display object. draw() then drops the op, so every drawing method on a
// non-clip quietly returns undefined.
DisplayObject* self(NativeCall& c) { return c.vm.displayOf(c.thisObject()); }

// std::clamp passes NaN through, so NaN is mapped to lo first. A NaN alpha therefore becomes 0 and
// a NaN line width becomes 0.
double clampNum(double v, double lo, double hi) {
    if (std::isnan(v)) return lo;
    return std::clamp(v, lo, hi);
}

// The colour goes through toInt32, and only its low 24 bits are kept as r, g, b. The alpha is a
// percentage scaled to a byte. For example, alpha 50 gives lround(127.5) = 128, and undefined
// alpha counts as 100, which gives 255.
format::RGBA colorOf(Vm& vm, const Value& rgb, const Value& alpha) {
    const uint32_t v = static_cast<uint32_t>(vm.toInt32(rgb));
    const double a = alpha.isUndefined() ? 100 : clampNum(vm.toNumber(alpha), 0, 100);
    return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), uint8_t(std::lround(a * 255 / 100))};
}

// Pixels to twips, kept within what 32-bit twips hold; false for a coordinate that is not a
// number.
bool twips(Vm& vm, const Value& v, double& out) {
    // Infinity and NaN make the caller ignore the whole call. For example, 10.37 pixels becomes
    // round(207.4) = 207 twips, and the clamp is symmetric at ±2147483647.
    const double n = vm.toNumber(v);
    if (!std::isfinite(n)) return false;
    out = std::clamp(std::round(n * 20), -2147483647.0, 2147483647.0);
    return true;
}

using Op = DisplayObject::DrawOp;
using K = Op::Kind;

// Always answers undefined. The op is only queued when `this` is a clip.
Value draw(NativeCall& c, Op op) {
    if (DisplayObject* d = self(c)) d->draw(op);
    return Value();
}

// A gradient's matrix: a flash.geom.Matrix (a, b, c, d, tx, ty), the "box" form (x, y, w, h,
// r) or the 3x3 form (a, b, d, e, g, h). The gradient square is 32768 twips across.
format::Matrix gradientMatrix(Vm& vm, Object* m) {
    // With no matrix object, the gradient keeps a default-constructed matrix.
    format::Matrix out;
    if (!m) return out;
    auto num = [&](const char* name) { return vm.toNumber(vm.get(m, name)); };
    // The gradient square is 32768 twips, which is 1638.4 pixels, so w / 1638.4 scales it to the
    // box width. For example, w = 200 and r = 0 give scaleX ≈ 0.122. The translation is the box
    // centre: x = 10 and w = 200 give (10 + 100) * 20 = 2200 twips.
    if (vm.toString(vm.get(m, "matrixType")) == "box") {
        const double w = num("w"), h = num("h"), r = num("r"), x = num("x"), y = num("y");
        out.scaleX = std::cos(r) * w / 1638.4;
        out.rotateSkew0 = std::sin(r) * w / 1638.4;
        out.rotateSkew1 = -std::sin(r) * h / 1638.4;
        out.scaleY = std::cos(r) * h / 1638.4;
        out.translateX = int32_t(std::lround((x + w / 2) * 20));
        out.translateY = int32_t(std::lround((y + h / 2) * 20));
    } else if (vm.hasProperty(m, "tx") || !vm.hasProperty(m, "g")) {
        out.scaleX = num("a");
        out.rotateSkew0 = num("b");
        out.rotateSkew1 = num("c");
        out.scaleY = num("d");
        out.translateX = int32_t(std::lround(num("tx") * 20));
        out.translateY = int32_t(std::lround(num("ty") * 20));
    } else {
        // The 3x3 form takes d and e as its second column and g and h as its translation.
        out.scaleX = num("a");
        out.rotateSkew0 = num("b");
        out.rotateSkew1 = num("d");
        out.scaleY = num("e");
        out.translateX = int32_t(std::lround(num("g") * 20));
        out.translateY = int32_t(std::lround(num("h") * 20));
    }
    auto finite = [](double& v) {
        if (!std::isfinite(v)) v = 0;
    };
    // Only the four scale and skew parts are forced finite here; the translations were already
    // rounded to integers above.
    finite(out.scaleX), finite(out.rotateSkew0), finite(out.rotateSkew1), finite(out.scaleY);
    return out;
}

// beginGradientFill/lineGradientStyle arguments as a fill; nullopt when they make none.
std::optional<format::FillStyle> gradientFill(NativeCall& c) {
    Vm& vm = c.vm;
    // Flash Player takes five to eight arguments; any other count makes no gradient.
    if (c.args.size() < 5 || c.args.size() > 8) return std::nullopt;
    const std::string type = vm.toString(c.args[0]);
    Object* colors = c.args[1].asObject();
    Object* alphas = c.args[2].asObject();
    Object* ratios = c.args[3].asObject();
    // The type must be exactly "linear" or "radial", and colours, alphas and ratios must all be
    // objects.
    if ((type != "linear" && type != "radial") || !colors || !alphas || !ratios) return std::nullopt;
    const std::vector<Value> cs = arrayItems(vm, colors), as = arrayItems(vm, alphas),
                             rs = arrayItems(vm, ratios);
    // The three arrays must have equal, non-zero length; for example, 3 colours with 2 alphas
    // gives no gradient at all.
    if (cs.size() != as.size() || cs.size() != rs.size() || cs.empty()) return std::nullopt;
    format::FillStyle f;
    f.type = type == "linear" ? format::FillType::LinearGradient : format::FillType::RadialGradient;
    f.matrix = gradientMatrix(vm, c.args[4].asObject());
    // Extra stops are dropped rather than rejected: 20 colours keep the first 15.
    for (size_t i = 0; i < std::min(cs.size(), kMaxGradientStops); ++i) {
        format::GradientRecord r;
        r.color = colorOf(vm, cs[i], as[i]);
        // Ratios are whole numbers (fractions cut off, NaN is 0); outside 0..255 none is made.
        const double ratio = std::trunc(vm.toNumber(rs[i]));
        // One bad ratio cancels the whole gradient, not just that stop. NaN fails both
        // comparisons, so it passes through and becomes 0 on the next line.
        if (ratio < 0 || ratio > 255) return std::nullopt;
        r.ratio = std::isnan(ratio) ? 0 : uint8_t(ratio);
        f.gradient.records.push_back(r);
    }
    const std::string spread = vm.toString(c.args[5]);
    // Any spread other than "reflect" or "repeat" gives Pad.
    f.gradient.spread = spread == "reflect"  ? format::SpreadMode::Reflect
                        : spread == "repeat" ? format::SpreadMode::Repeat
                                             : format::SpreadMode::Pad;
    // Any other value leaves the interpolation at its default.
    if (vm.toString(c.args[6]) == "linearRGB")
        f.gradient.interpolation = format::InterpolationMode::Linear;
    // A focal point exists only for radial gradients given an eighth argument. It is clamped to
    // -1..1, and NaN counts as 0. For example, 0.5 becomes a focal radial gradient at 0.5, 3
    // becomes 1, and 0 stays a plain radial gradient.
    if (f.type == format::FillType::RadialGradient && c.args.size() > 7) {
        const double n = vm.toNumber(c.args[7]);
        const double focal = std::isnan(n) ? 0 : std::clamp(n, -1.0, 1.0);
        if (focal != 0) {
            f.type = format::FillType::FocalRadialGradient;
            f.gradient.focalPoint = focal;
        }
    }
    return f;
}

Value beginFill(NativeCall& c) {
    Op op{K::BeginFill};
    // With no colour, or an undefined one, a BeginFill op without a fill is queued. An absent
    // alpha reads as 100.
    if (!c.args.empty() && !c.args[0].isUndefined()) {
        op.fill.emplace();
        op.fill->color = colorOf(c.vm, c.args[0], c.args[1]);
    }
    return draw(c, op);
}

Value beginGradientFill(NativeCall& c) {
    Op op{K::BeginFill};
    // An invalid gradient still queues BeginFill, with an empty fill, just like beginFill() with
    // no colour.
    op.fill = gradientFill(c);
    return draw(c, op);
}

// beginBitmapFill(bitmap, matrix, repeat = true, smoothing = false): the matrix places the
// bitmap's pixels in the clip's pixels.
Value beginBitmapFill(NativeCall& c) {
    Op op{K::BeginFill};
    // Anything that is not bitmap pixels leaves the op without a fill.
    op.bitmap = bitmapPixelsOf(c.args[0]);
    if (op.bitmap) {
        format::FillStyle& f = op.fill.emplace();
        // Repeat defaults to true when fewer than three arguments are given, and smoothing to
        // false when fewer than four. The two flags pick one of the four bitmap fill types.
        const bool repeat = c.args.size() < 3 || c.vm.toBool(c.args[2]);
        const bool smooth = c.args.size() >= 4 && c.vm.toBool(c.args[3]);
        f.type = repeat ? (smooth ? format::FillType::RepeatingBitmap
                                  : format::FillType::NonSmoothedRepeatingBitmap)
                        : (smooth ? format::FillType::ClippedBitmap
                                  : format::FillType::NonSmoothedClippedBitmap);
        if (Object* m = c.args[1].asObject()) {
            auto num = [&](const char* name) {
                const double v = c.vm.toNumber(c.vm.get(m, name));
                return std::isfinite(v) ? v : 0.0;
            };
            // Bitmap fills map one bitmap pixel onto 20 twips.
            f.matrix.scaleX = num("a") * 20;
            f.matrix.rotateSkew0 = num("b") * 20;
            f.matrix.rotateSkew1 = num("c") * 20;
            f.matrix.scaleY = num("d") * 20;
            // tx and ty are pixels, so they become twips like the scale parts.
            f.matrix.translateX = int32_t(std::lround(num("tx") * 20));
            f.matrix.translateY = int32_t(std::lround(num("ty") * 20));
        } else {
            // With no matrix object, the fill gets 20 twips per bitmap pixel and no offset.
            f.matrix.scaleX = f.matrix.scaleY = 20;
        }
    }
    return draw(c, op);
}

Value endFill(NativeCall& c) { return draw(c, Op{K::EndFill}); }

Value lineStyle(NativeCall& c) {
    Vm& vm = c.vm;
    Op op{K::LineStyle};
    // With no thickness, or an undefined one, a LineStyle op with no line is queued.
    if (c.args.empty() || c.args[0].isUndefined()) return draw(c, op);
    format::LineStyle s;
    // The thickness is clamped to 0..255 pixels before conversion to twips: 2.5 gives 50, and NaN
    // gives 0.
    s.width = uint16_t(std::lround(clampNum(vm.toNumber(c.args[0]), 0, 255) * 20));
    s.color = colorOf(vm, c.args[1], c.args[2]);
    // The extended flag is always set, so the caps, joins, scale flags and miter limit below take
    // effect.
    s.extended = true;
    s.pixelHinting = vm.toBool(c.args[3]);
    const std::string scale = c.args[4].isUndefined() ? "normal" : vm.toString(c.args[4]);
    // "none" fixes both directions, while "horizontal" or "vertical" fixes just one. "normal" and
    // any other text scale both.
    s.noHScale = scale == "none" || scale == "horizontal";
    s.noVScale = scale == "none" || scale == "vertical";
    const std::string caps = c.args[5].isUndefined() ? "round" : vm.toString(c.args[5]);
    // Both ends get the same cap; anything other than "none" or "square" is round.
    s.startCap = s.endCap = caps == "none"     ? format::CapStyle::None
                            : caps == "square" ? format::CapStyle::Square
                                               : format::CapStyle::Round;
    const std::string joint = c.args[6].isUndefined() ? "round" : vm.toString(c.args[6]);
    s.join = joint == "miter"   ? format::JoinStyle::Miter
             : joint == "bevel" ? format::JoinStyle::Bevel
                                : format::JoinStyle::Round;
    // The miter limit is only set when given. It is clamped to 1..255, and NaN becomes 1.
    if (!c.args[7].isUndefined()) s.miterLimit = clampNum(vm.toNumber(c.args[7]), 1, 255);
    op.line = s;
    return draw(c, op);
}

Value lineGradientStyle(NativeCall& c) {
    // With no arguments nothing is queued, whereas beginGradientFill still queues an op. Bad
    // arguments queue LineFill with an empty fill.
    if (c.args.empty()) return Value(); // changes nothing
    Op op{K::LineFill};
    op.fill = gradientFill(c);
    return draw(c, op);
}

Value moveTo(NativeCall& c) {
    Op op{K::MoveTo};
    // Fewer than two arguments, or a non-finite coordinate, drops the call. Because of the
    // short-circuit, a bad x means y is never converted.
    if (c.args.size() < 2 || !twips(c.vm, c.args[0], op.x) || !twips(c.vm, c.args[1], op.y)) return Value();
    return draw(c, op);
}

Value lineTo(NativeCall& c) {
    Op op{K::LineTo};
    if (c.args.size() < 2 || !twips(c.vm, c.args[0], op.x) || !twips(c.vm, c.args[1], op.y)) return Value();
    return draw(c, op);
}

Value curveTo(NativeCall& c) {
    Op op{K::CurveTo};
    // The control point (cx, cy) is converted before the anchor (x, y). The first bad value stops
    // conversion and drops the call.
    if (c.args.size() < 4 || !twips(c.vm, c.args[0], op.cx) || !twips(c.vm, c.args[1], op.cy) ||
        !twips(c.vm, c.args[2], op.x) || !twips(c.vm, c.args[3], op.y))
        return Value();
    return draw(c, op);
}

Value clear(NativeCall& c) { return draw(c, Op{K::Clear}); }

// setMask(clip | target path | null): true when the mask was set or removed, false when the
// argument names no clip; nothing happens without an argument.
Value setMask(NativeCall& c) {
    DisplayObject* d = self(c);
    if (!d || c.args.empty()) return Value();
    const Value& v = c.args[0];
    // null or undefined removes the mask, and the result is whatever the clip's setMask answers.
    if (v.isNull() || v.isUndefined()) return d->setMask(nullptr);
    DisplayObject* mask = c.vm.displayOf(v.asObject());
    // A path is looked up only for non-object arguments. An object that is not a clip gets false
    // without any lookup.
    if (!mask && !v.asObject()) mask = c.vm.displayOf(c.vm.resolveTarget(c.vm.toString(v)));
    if (!mask) return false;
    return d->setMask(mask);
}

} // namespace

void installDrawing(Vm& vm) {
    Object* p = vm.movieClipProto;
    const uint32_t h = Attr::DontEnum;
    // Each method goes on the MovieClip prototype with DontEnum, so for..in over a clip does not
    // list it.
    vm.defineMethod(p, "beginFill", beginFill, 0, h);
    vm.defineMethod(p, "beginGradientFill", beginGradientFill, 0, h);
    vm.defineMethod(p, "beginBitmapFill", beginBitmapFill, 0, h);
    vm.defineMethod(p, "endFill", endFill, 0, h);
    vm.defineMethod(p, "lineStyle", lineStyle, 0, h);
    vm.defineMethod(p, "lineGradientStyle", lineGradientStyle, 0, h);
    vm.defineMethod(p, "moveTo", moveTo, 0, h);
    vm.defineMethod(p, "lineTo", lineTo, 0, h);
    vm.defineMethod(p, "curveTo", curveTo, 0, h);
    vm.defineMethod(p, "clear", clear, 0, h);
    vm.defineMethod(p, "setMask", setMask, 0, h);
}

} // namespace yx::avm1
