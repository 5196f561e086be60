// flash.display.Graphics: the drawing API of Sprite and Shape on the player's own drawing
// (the same one ActionScript 1/2's drawing methods use). Units are pixels here, twips there.
#include <cmath>

#include "engine/avm2/bridge/DisplayNode.h"
#include "engine/avm2/builtins/Builtins.h"
#include "engine/player/MovieClip.h"

namespace yx::avm2::bridge {

namespace {

using Args = std::span<const Value>;

class GraphicsObject final : public Object {
public:
    using Object::Object;
    DisplayNode* node = nullptr;
    player::Point2 pen; // twips; where a cubic curve starts
    void trace(Heap& heap) override {
        Object::trace(heap);
        heap.mark(node);
    }
};

player::MovieClip* target(Vm& vm, const Value& self) {
    auto* g = self.isObject() ? dynamic_cast<GraphicsObject*>(self.asObject()) : nullptr;
    if (!g || !g->node || !g->node->obj) return nullptr;
    return g->node->obj->asMovieClip();
}

double px(Vm& vm, Args a, size_t i) { return vm.toNumber(arg(a, i)); }
player::Point2 twips(double x, double y) { return {x * 20.0, y * 20.0}; }

format::RGBA color(uint32_t rgb, double alpha) {
    if (std::isnan(alpha)) alpha = 1;
    alpha = std::clamp(alpha, 0.0, 1.0);
    return {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), uint8_t(std::lround(alpha * 255))};
}

GraphicsObject* graphics(const Value& self) {
    return self.isObject() ? dynamic_cast<GraphicsObject*>(self.asObject()) : nullptr;
}

void setPen(const Value& self, player::Point2 p) {
    if (GraphicsObject* g = graphics(self)) g->pen = p;
}

template <class F> Value draw(Vm& vm, const Value& self, F&& f) {
    if (player::MovieClip* c = target(vm, self)) {
        f(c->editDrawing());
        c->changed();
    }
    return Value();
}

Value beginFill(Vm& vm, Value s, Args a) {
    format::FillStyle fill;
    fill.color = color(vm.toUint32(arg(a, 0)), a.size() > 1 ? vm.toNumber(a[1]) : 1.0);
    return draw(vm, s, [&](player::Drawing& d) { d.beginFill(fill); });
}

// The gradient's matrix: a flash.geom.Matrix in pixels, or the default square.
format::Matrix gradientMatrix(Vm& vm, const Value& m) {
    format::Matrix out;
    if (!m.isObject()) return out;
    out.scaleX = vm.toNumber(vm.get(m, "a"));
    out.rotateSkew0 = vm.toNumber(vm.get(m, "b"));
    out.rotateSkew1 = vm.toNumber(vm.get(m, "c"));
    out.scaleY = vm.toNumber(vm.get(m, "d"));
    out.translateX = int32_t(std::lround(vm.toNumber(vm.get(m, "tx")) * 20));
    out.translateY = int32_t(std::lround(vm.toNumber(vm.get(m, "ty")) * 20));
    return out;
}

std::vector<Value> items(Vm& vm, const Value& v) {
    std::vector<Value> out;
    if (!v.isObject()) return out;
    int n = std::min(vm.toInt32(vm.get(v, "length")), 16); // the format keeps 15 stops
    for (int i = 0; i < n; ++i) out.push_back(vm.getProperty(v, Name::qname(vm.publicNs, vm.str(std::to_string(i)))));
    return out;
}

// (type, colors, alphas, ratios, matrix, spreadMethod, interpolationMethod, focalPointRatio)
format::FillStyle gradientFill(Vm& vm, Args a) {
    format::FillStyle fill;
    std::string type = vm.toUtf8(arg(a, 0));
    if (type != "linear" && type != "radial") vm.throwArgumentError(2008, {"type"});
    double focal = a.size() > 7 ? vm.toNumber(a[7]) : 0;
    fill.type = type == "linear"     ? format::FillType::LinearGradient
                : focal != 0 && !std::isnan(focal) ? format::FillType::FocalRadialGradient
                                                   : format::FillType::RadialGradient;
    auto colors = items(vm, arg(a, 1)), alphas = items(vm, arg(a, 2)), ratios = items(vm, arg(a, 3));
    size_t n = std::min({colors.size(), alphas.size(), ratios.size()});
    for (size_t i = 0; i < n; ++i) {
        format::GradientRecord r;
        r.color = color(vm.toUint32(colors[i]), vm.toNumber(alphas[i]));
        r.ratio = uint8_t(std::clamp(vm.toNumber(ratios[i]), 0.0, 255.0));
        fill.gradient.records.push_back(r);
    }
    fill.matrix = gradientMatrix(vm, arg(a, 4));
    std::string spread = a.size() > 5 ? vm.toUtf8(a[5]) : "pad";
    fill.gradient.spread = spread == "reflect" ? format::SpreadMode::Reflect
                           : spread == "repeat" ? format::SpreadMode::Repeat
                                                : format::SpreadMode::Pad;
    if (a.size() > 6 && vm.toUtf8(a[6]) == "linearRGB") fill.gradient.interpolation = format::InterpolationMode::Linear;
    fill.gradient.focalPoint = std::isnan(focal) ? 0 : std::clamp(focal, -1.0, 1.0);
    return fill;
}

Value beginGradientFill(Vm& vm, Value s, Args a) {
    format::FillStyle fill = gradientFill(vm, a);
    return draw(vm, s, [&](player::Drawing& d) { d.beginFill(fill); });
}

Value endFill(Vm& vm, Value s, Args) {
    return draw(vm, s, [](player::Drawing& d) { d.endFill(); });
}

// lineStyle(thickness, color, alpha, pixelHinting, scaleMode, caps, joints, miterLimit):
// no thickness means no line.
Value lineStyle(Vm& vm, Value s, Args a) {
    double thickness = a.empty() ? NAN : vm.toNumber(a[0]);
    if (std::isnan(thickness)) return draw(vm, s, [](player::Drawing& d) { d.lineStyle(std::nullopt); });
    format::LineStyle line;
    line.width = uint16_t(std::lround(std::clamp(thickness, 0.0, 255.0) * 20));
    line.color = color(vm.toUint32(arg(a, 1)), a.size() > 2 ? vm.toNumber(a[2]) : 1.0);
    line.extended = true;
    line.pixelHinting = vm.toBoolean(arg(a, 3));
    std::string scale = a.size() > 4 && !a[4].isNullish() ? vm.toUtf8(a[4]) : "normal";
    line.noHScale = scale == "none" || scale == "horizontal";
    line.noVScale = scale == "none" || scale == "vertical";
    std::string caps = a.size() > 5 && !a[5].isNullish() ? vm.toUtf8(a[5]) : "round";
    line.startCap = line.endCap = caps == "none" ? format::CapStyle::None
                                  : caps == "square" ? format::CapStyle::Square
                                                     : format::CapStyle::Round;
    std::string joints = a.size() > 6 && !a[6].isNullish() ? vm.toUtf8(a[6]) : "round";
    line.join = joints == "bevel" ? format::JoinStyle::Bevel
                : joints == "miter" ? format::JoinStyle::Miter
                                    : format::JoinStyle::Round;
    line.miterLimit = a.size() > 7 ? std::clamp(vm.toNumber(a[7]), 1.0, 255.0) : 3.0;
    return draw(vm, s, [&](player::Drawing& d) { d.lineStyle(line); });
}

Value lineGradientStyle(Vm& vm, Value s, Args a) {
    format::FillStyle fill = gradientFill(vm, a);
    return draw(vm, s, [&](player::Drawing& d) {
        if (format::LineStyle* cur = d.currentLineStyle()) {
            format::LineStyle changed = *cur;
            changed.hasFill = true;
            changed.fill = fill;
            d.lineStyle(changed);
        }
    });
}

Value moveTo(Vm& vm, Value s, Args a) {
    player::Point2 p = twips(px(vm, a, 0), px(vm, a, 1));
    setPen(s, p);
    return draw(vm, s, [&](player::Drawing& d) { d.moveTo(p); });
}
Value lineTo(Vm& vm, Value s, Args a) {
    player::Point2 p = twips(px(vm, a, 0), px(vm, a, 1));
    setPen(s, p);
    return draw(vm, s, [&](player::Drawing& d) { d.lineTo(p); });
}
Value curveTo(Vm& vm, Value s, Args a) {
    player::Point2 c = twips(px(vm, a, 0), px(vm, a, 1)), p = twips(px(vm, a, 2), px(vm, a, 3));
    setPen(s, p);
    return draw(vm, s, [&](player::Drawing& d) { d.curveTo(c, p); });
}

// A cubic as quadratics: each of 8 pieces takes the midpoint of its tangents as control.
void cubic(player::Drawing& d, player::Point2 p0, player::Point2 c1, player::Point2 c2, player::Point2 p3) {
    auto at = [&](double t) {
        double u = 1 - t;
        return player::Point2{u * u * u * p0.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * p3.x,
                              u * u * u * p0.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * p3.y};
    };
    auto tangent = [&](double t) {
        double u = 1 - t;
        return player::Point2{3 * u * u * (c1.x - p0.x) + 6 * u * t * (c2.x - c1.x) + 3 * t * t * (p3.x - c2.x),
                              3 * u * u * (c1.y - p0.y) + 6 * u * t * (c2.y - c1.y) + 3 * t * t * (p3.y - c2.y)};
    };
    const int pieces = 8;
    for (int i = 0; i < pieces; ++i) {
        double t0 = double(i) / pieces, t1 = double(i + 1) / pieces, h = (t1 - t0) / 2;
        player::Point2 a = at(t0), b = at(t1), ta = tangent(t0), tb = tangent(t1);
        // Control point: where the end tangents would meet, approximated by their average.
        player::Point2 c{(a.x + ta.x * h + b.x - tb.x * h) / 2, (a.y + ta.y * h + b.y - tb.y * h) / 2};
        d.curveTo(c, b);
    }
}

Value cubicCurveTo(Vm& vm, Value s, Args a) {
    player::Point2 c1 = twips(px(vm, a, 0), px(vm, a, 1)), c2 = twips(px(vm, a, 2), px(vm, a, 3)),
                   p = twips(px(vm, a, 4), px(vm, a, 5));
    GraphicsObject* g = graphics(s);
    player::Point2 from = g ? g->pen : player::Point2{};
    setPen(s, p);
    return draw(vm, s, [&](player::Drawing& d) { cubic(d, from, c1, c2, p); });
}

// An ellipse in the box (x, y, w, h) as eight quadratic curves, starting at its right.
void ellipse(player::Drawing& d, double x, double y, double w, double h) {
    double rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry;
    const double step = M_PI / 4, k = 1 / std::cos(step / 2);
    d.moveTo(twips(cx + rx, cy));
    for (int i = 1; i <= 8; ++i) {
        double mid = (i - 0.5) * step, end = i * step;
        d.curveTo(twips(cx + rx * k * std::cos(mid), cy + ry * k * std::sin(mid)),
                  twips(cx + rx * std::cos(end), cy + ry * std::sin(end)));
    }
}

Value drawRect(Vm& vm, Value s, Args a) {
    double x = px(vm, a, 0), y = px(vm, a, 1), w = px(vm, a, 2), h = px(vm, a, 3);
    setPen(s, twips(x, y));
    return draw(vm, s, [&](player::Drawing& d) {
        d.moveTo(twips(x, y));
        d.lineTo(twips(x + w, y));
        d.lineTo(twips(x + w, y + h));
        d.lineTo(twips(x, y + h));
        d.lineTo(twips(x, y));
    });
}

Value drawCircle(Vm& vm, Value s, Args a) {
    double x = px(vm, a, 0), y = px(vm, a, 1), r = px(vm, a, 2);
    setPen(s, twips(x + r, y));
    return draw(vm, s, [&](player::Drawing& d) { ellipse(d, x - r, y - r, 2 * r, 2 * r); });
}

Value drawEllipse(Vm& vm, Value s, Args a) {
    double x = px(vm, a, 0), y = px(vm, a, 1), w = px(vm, a, 2), h = px(vm, a, 3);
    setPen(s, twips(x + w, y + h / 2));
    return draw(vm, s, [&](player::Drawing& d) { ellipse(d, x, y, w, h); });
}

// Corners are quarter ellipses of the given width and height (height defaults to width).
Value drawRoundRect(Vm& vm, Value s, Args a) {
    double x = px(vm, a, 0), y = px(vm, a, 1), w = px(vm, a, 2), h = px(vm, a, 3);
    double ew = px(vm, a, 4), eh = a.size() > 5 && !std::isnan(vm.toNumber(a[5])) ? vm.toNumber(a[5]) : ew;
    double rx = std::min(std::abs(ew) / 2, std::abs(w) / 2), ry = std::min(std::abs(eh) / 2, std::abs(h) / 2);
    if (std::isnan(rx) || std::isnan(ry) || rx == 0 || ry == 0) return drawRect(vm, s, a);
    setPen(s, twips(x + w, y + h - ry));
    return draw(vm, s, [&](player::Drawing& d) {
        auto quarter = [&](double cx, double cy, double a0) {
            double a1 = a0 + M_PI / 2, mid = a0 + M_PI / 4;
            double kk = 1 / std::cos(M_PI / 8);
            double m1 = a0 + M_PI / 8, m2 = mid + M_PI / 8;
            d.curveTo(twips(cx + rx * kk * std::cos(m1), cy + ry * kk * std::sin(m1)),
                      twips(cx + rx * std::cos(mid), cy + ry * std::sin(mid)));
            d.curveTo(twips(cx + rx * kk * std::cos(m2), cy + ry * kk * std::sin(m2)),
                      twips(cx + rx * std::cos(a1), cy + ry * std::sin(a1)));
        };
        d.moveTo(twips(x + w, y + h - ry));
        quarter(x + w - rx, y + h - ry, 0);
        d.lineTo(twips(x + rx, y + h));
        quarter(x + rx, y + h - ry, M_PI / 2);
        d.lineTo(twips(x, y + ry));
        quarter(x + rx, y + ry, M_PI);
        d.lineTo(twips(x + w - rx, y));
        quarter(x + w - rx, y + ry, 3 * M_PI / 2);
        d.lineTo(twips(x + w, y + h - ry));
    });
}

Value clear(Vm& vm, Value s, Args) {
    setPen(s, {});
    return draw(vm, s, [](player::Drawing& d) { d.clear(); });
}

Value noConstruct(Vm& vm, Value, Args) { vm.throwArgumentError(2012, {"Graphics"}); }

Object* allocGraphics(Vm& vm, ClassObject* cls) {
    return vm.heap.make<GraphicsObject>(cls->instanceTraits, cls->prototype);
}

} // namespace

Value graphicsOf(Vm& vm, DisplayNode& node) {
    if (!node.graphics.isObject() && host(vm).classes.graphics) {
        auto* g = dynamic_cast<GraphicsObject*>(vm.allocInstance(host(vm).classes.graphics));
        if (!g) return Value::null();
        g->node = &node;
        node.graphics = Value::object(g);
    }
    return node.graphics;
}

void installGraphicsClass(Vm& vm, Host& h) {
    ClassObject* c = vm.defineClass("flash.display", "Graphics", nullptr, &noConstruct, &allocGraphics);
    c->isSealed = true;
    c->isFinal = true;
    h.classes.graphics = c;
    vm.instanceMethod(c, "beginFill", &beginFill, 1);
    vm.instanceMethod(c, "beginGradientFill", &beginGradientFill, 4);
    vm.instanceMethod(c, "endFill", &endFill, 0);
    vm.instanceMethod(c, "lineStyle", &lineStyle, 0);
    vm.instanceMethod(c, "lineGradientStyle", &lineGradientStyle, 4);
    vm.instanceMethod(c, "moveTo", &moveTo, 2);
    vm.instanceMethod(c, "lineTo", &lineTo, 2);
    vm.instanceMethod(c, "curveTo", &curveTo, 4);
    vm.instanceMethod(c, "cubicCurveTo", &cubicCurveTo, 6);
    vm.instanceMethod(c, "drawRect", &drawRect, 4);
    vm.instanceMethod(c, "drawRoundRect", &drawRoundRect, 5);
    vm.instanceMethod(c, "drawCircle", &drawCircle, 3);
    vm.instanceMethod(c, "drawEllipse", &drawEllipse, 4);
    vm.instanceMethod(c, "clear", &clear, 0);
}

} // namespace yx::avm2::bridge
