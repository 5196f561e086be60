// flash.geom: Point, Rectangle and Matrix (SWF 8). Fields are ordinary properties and
// arithmetic follows ActionScript's own operators, so odd inputs (strings, objects,
// missing arguments) give the same results a script-written class would.
#include "engine/avm1/Builtins.h"
#include "engine/avm1/Convert.h"
#include "engine/avm1/Interpreter.h"

#include <cmath>

namespace yx::avm1 {

namespace {

Value field(Vm& vm, const Value& o, const char* name) { return vm.getMember(o, name); }
double num(Vm& vm, const Value& o, const char* name) { return vm.toNumber(field(vm, o, name)); }
void setField(Vm& vm, const Value& o, const char* name, const Value& v) { vm.setMember(o, name, v); }

Value newPoint(Vm& vm, Value x, Value y) {
    Value argv[2] = {std::move(x), std::move(y)};
    return vm.construct(vm.pointCtor, Args(argv, 2));
}

// ---- Point ----

Value pointConstruct(NativeCall& c) {
    Object* o = c.thisObject();
    if (!o) return Value();
    const bool none = c.args.empty();
    c.vm.put(o, "x", none ? Value(0.0) : c.args[0]);
    c.vm.put(o, "y", none ? Value(0.0) : c.args[1]);
    return Value();
}

Value pointToString(NativeCall& c) {
    Vm& vm = c.vm;
    return "(x=" + vm.toString(field(vm, c.thisv, "x")) + ", y=" + vm.toString(field(vm, c.thisv, "y")) + ")";
}

Value pointAdd(NativeCall& c) {
    Vm& vm = c.vm;
    const Value& p = c.args[0];
    return newPoint(vm, addValues(vm, field(vm, c.thisv, "x"), field(vm, p, "x")),
                    addValues(vm, field(vm, c.thisv, "y"), field(vm, p, "y")));
}

Value pointSubtract(NativeCall& c) {
    Vm& vm = c.vm;
    const Value& p = c.args[0];
    return newPoint(vm, num(vm, c.thisv, "x") - num(vm, p, "x"), num(vm, c.thisv, "y") - num(vm, p, "y"));
}

Value pointEquals(NativeCall& c) {
    Vm& vm = c.vm;
    Object* p = c.args[0].asObject();
    if (!p || !vm.isInstanceOf(p, vm.pointCtor)) return false;
    return abstractEquals(vm, field(vm, c.thisv, "x"), field(vm, p, "x")) &&
           abstractEquals(vm, field(vm, c.thisv, "y"), field(vm, p, "y"));
}

Value pointClone(NativeCall& c) {
    return newPoint(c.vm, field(c.vm, c.thisv, "x"), field(c.vm, c.thisv, "y"));
}

Value pointOffset(NativeCall& c) {
    Vm& vm = c.vm;
    setField(vm, c.thisv, "x", addValues(vm, field(vm, c.thisv, "x"), c.args[0]));
    setField(vm, c.thisv, "y", addValues(vm, field(vm, c.thisv, "y"), c.args[1]));
    return Value();
}

double pointLength(Vm& vm, const Value& p) {
    double x = num(vm, p, "x"), y = num(vm, p, "y");
    return std::sqrt(x * x + y * y);
}

Value pointGetLength(NativeCall& c) { return pointLength(c.vm, c.thisv); }

Value pointNormalize(NativeCall& c) {
    Vm& vm = c.vm;
    double len = pointLength(vm, c.thisv);
    if (len > 0) {
        double f = vm.toNumber(c.args[0]) / len;
        setField(vm, c.thisv, "x", num(vm, c.thisv, "x") * f);
        setField(vm, c.thisv, "y", num(vm, c.thisv, "y") * f);
    }
    return Value();
}

Value pointDistance(NativeCall& c) {
    Vm& vm = c.vm;
    Object* a = c.args[0].asObject();
    if (!a || !vm.isInstanceOf(a, vm.pointCtor)) return Value();
    double dx = num(vm, a, "x") - num(vm, c.args[1], "x");
    double dy = num(vm, a, "y") - num(vm, c.args[1], "y");
    return std::sqrt(dx * dx + dy * dy);
}

Value pointInterpolate(NativeCall& c) {
    Vm& vm = c.vm;
    const Value &p1 = c.args[0], &p2 = c.args[1];
    double f = c.args.size() > 2 ? vm.toNumber(c.args[2]) : NAN;
    double x2 = num(vm, p2, "x"), y2 = num(vm, p2, "y");
    return newPoint(vm, x2 + (num(vm, p1, "x") - x2) * f, y2 + (num(vm, p1, "y") - y2) * f);
}

Value pointPolar(NativeCall& c) {
    Vm& vm = c.vm;
    double len = vm.toNumber(c.args[0]);
    double angle = c.args.size() > 1 ? vm.toNumber(c.args[1]) : NAN;
    return newPoint(vm, len * std::cos(angle), len * std::sin(angle));
}

// ---- Rectangle ----

Value newRect(Vm& vm, Value x, Value y, Value w, Value h) {
    Value argv[4] = {std::move(x), std::move(y), std::move(w), std::move(h)};
    return vm.construct(vm.rectangleCtor, Args(argv, 4));
}

Value rectConstruct(NativeCall& c) {
    Object* o = c.thisObject();
    if (!o) return Value();
    const bool none = c.args.empty();
    const char* names[4] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) c.vm.put(o, names[i], none ? Value(0.0) : c.args[i]);
    return Value();
}

Value rectToString(NativeCall& c) {
    Vm& vm = c.vm;
    const Value& t = c.thisv;
    return "(x=" + vm.toString(field(vm, t, "x")) + ", y=" + vm.toString(field(vm, t, "y")) +
           ", w=" + vm.toString(field(vm, t, "width")) + ", h=" + vm.toString(field(vm, t, "height")) + ")";
}

Value rectClone(NativeCall& c) {
    Vm& vm = c.vm;
    const Value& t = c.thisv;
    return newRect(vm, field(vm, t, "x"), field(vm, t, "y"), field(vm, t, "width"), field(vm, t, "height"));
}

Value rectIsEmpty(NativeCall& c) {
    return !(num(c.vm, c.thisv, "width") > 0) || !(num(c.vm, c.thisv, "height") > 0);
}

Value rectSetEmpty(NativeCall& c) {
    for (const char* n : {"x", "y", "width", "height"}) setField(c.vm, c.thisv, n, 0.0);
    return Value();
}

Value rectContains(NativeCall& c) {
    Vm& vm = c.vm;
    double px = vm.toNumber(c.args[0]), py = vm.toNumber(c.args[1]);
    double x = num(vm, c.thisv, "x"), y = num(vm, c.thisv, "y");
    return px >= x && py >= y && px < x + num(vm, c.thisv, "width") && py < y + num(vm, c.thisv, "height");
}

Value rectContainsPoint(NativeCall& c) {
    Vm& vm = c.vm;
    Value argv[2] = {field(vm, c.args[0], "x"), field(vm, c.args[0], "y")};
    NativeCall inner{vm, c.thisv, Args(argv, 2), c.callee, false};
    return rectContains(inner);
}

Value rectOffset(NativeCall& c) {
    Vm& vm = c.vm;
    setField(vm, c.thisv, "x", addValues(vm, field(vm, c.thisv, "x"), c.args[0]));
    setField(vm, c.thisv, "y", addValues(vm, field(vm, c.thisv, "y"), c.args[1]));
    return Value();
}

Value rectInflate(NativeCall& c) {
    Vm& vm = c.vm;
    double dx = vm.toNumber(c.args[0]), dy = vm.toNumber(c.args[1]);
    setField(vm, c.thisv, "x", num(vm, c.thisv, "x") - dx);
    setField(vm, c.thisv, "width", num(vm, c.thisv, "width") + 2 * dx);
    setField(vm, c.thisv, "y", num(vm, c.thisv, "y") - dy);
    setField(vm, c.thisv, "height", num(vm, c.thisv, "height") + 2 * dy);
    return Value();
}

// The point forms take a Point's x and y for the two numbers.
Value rectOffsetPoint(NativeCall& c) {
    Value argv[2] = {field(c.vm, c.args[0], "x"), field(c.vm, c.args[0], "y")};
    NativeCall inner{c.vm, c.thisv, Args(argv, 2), c.callee, false};
    return rectOffset(inner);
}

Value rectInflatePoint(NativeCall& c) {
    Value argv[2] = {field(c.vm, c.args[0], "x"), field(c.vm, c.args[0], "y")};
    NativeCall inner{c.vm, c.thisv, Args(argv, 2), c.callee, false};
    return rectInflate(inner);
}

// Whether the other rectangle lies wholly inside this one (edges may touch).
Value rectContainsRectangle(NativeCall& c) {
    Vm& vm = c.vm;
    double x = num(vm, c.thisv, "x"), y = num(vm, c.thisv, "y");
    double r = x + num(vm, c.thisv, "width"), b = y + num(vm, c.thisv, "height");
    double ox = vm.toNumber(field(vm, c.args[0], "x")), oy = vm.toNumber(field(vm, c.args[0], "y"));
    double orr = ox + vm.toNumber(field(vm, c.args[0], "width"));
    double ob = oy + vm.toNumber(field(vm, c.args[0], "height"));
    return ox >= x && oy >= y && orr <= r && ob <= b;
}

Value rectEquals(NativeCall& c) {
    Vm& vm = c.vm;
    Object* r = c.args[0].asObject();
    if (!r || !vm.isInstanceOf(r, vm.rectangleCtor)) return false;
    for (const char* n : {"x", "y", "width", "height"})
        if (!abstractEquals(vm, field(vm, c.thisv, n), field(vm, r, n))) return false;
    return true;
}

struct Box {
    double l, t, r, b;
};
Box boxOf(Vm& vm, const Value& v) {
    double x = num(vm, v, "x"), y = num(vm, v, "y");
    return {x, y, x + num(vm, v, "width"), y + num(vm, v, "height")};
}

Value rectIntersects(NativeCall& c) {
    Box a = boxOf(c.vm, c.thisv), b = boxOf(c.vm, c.args[0]);
    return std::max(a.l, b.l) < std::min(a.r, b.r) && std::max(a.t, b.t) < std::min(a.b, b.b);
}

Value rectIntersection(NativeCall& c) {
    Box a = boxOf(c.vm, c.thisv), b = boxOf(c.vm, c.args[0]);
    double l = std::max(a.l, b.l), t = std::max(a.t, b.t), r = std::min(a.r, b.r), bt = std::min(a.b, b.b);
    if (!(l < r && t < bt)) return newRect(c.vm, 0.0, 0.0, 0.0, 0.0);
    return newRect(c.vm, l, t, r - l, bt - t);
}

Value rectUnion(NativeCall& c) {
    Box a = boxOf(c.vm, c.thisv), b = boxOf(c.vm, c.args[0]);
    double l = std::min(a.l, b.l), t = std::min(a.t, b.t), r = std::max(a.r, b.r), bt = std::max(a.b, b.b);
    return newRect(c.vm, l, t, r - l, bt - t);
}

enum RectSide { Left, Top, Right, Bottom, TopLeft, BottomRight, Size };

Value rectGet(NativeCall& c) {
    Vm& vm = c.vm;
    const Value& t = c.thisv;
    switch (static_cast<Function*>(c.callee)->magic) {
    case Left:
        return field(vm, t, "x");
    case Top:
        return field(vm, t, "y");
    case Right:
        return addValues(vm, field(vm, t, "x"), field(vm, t, "width"));
    case Bottom:
        return addValues(vm, field(vm, t, "y"), field(vm, t, "height"));
    case TopLeft:
        return newPoint(vm, field(vm, t, "x"), field(vm, t, "y"));
    case BottomRight:
        return newPoint(vm, addValues(vm, field(vm, t, "x"), field(vm, t, "width")),
                        addValues(vm, field(vm, t, "y"), field(vm, t, "height")));
    case Size:
        return newPoint(vm, field(vm, t, "width"), field(vm, t, "height"));
    }
    return Value();
}

// ---- Matrix ----

const char* const kM[6] = {"a", "b", "c", "d", "tx", "ty"};

void readMatrix(Vm& vm, const Value& o, double m[6]) {
    for (int i = 0; i < 6; ++i) m[i] = num(vm, o, kM[i]);
}

void writeMatrix(Vm& vm, const Value& o, const double m[6]) {
    for (int i = 0; i < 6; ++i) setField(vm, o, kM[i], m[i]);
}

Value matrixConstruct(NativeCall& c) {
    Object* o = c.thisObject();
    if (!o) return Value();
    if (c.args.empty()) {
        const double id[6] = {1, 0, 0, 1, 0, 0};
        for (int i = 0; i < 6; ++i) c.vm.put(o, kM[i], id[i]);
        return Value();
    }
    for (int i = 0; i < 6; ++i) c.vm.put(o, kM[i], c.args[static_cast<size_t>(i)]);
    return Value();
}

Value matrixToString(NativeCall& c) {
    Vm& vm = c.vm;
    std::string s = "(";
    for (int i = 0; i < 6; ++i) {
        if (i) s += ", ";
        s += std::string(kM[i]) + "=" + vm.toString(field(vm, c.thisv, kM[i]));
    }
    return s + ")";
}

Value matrixClone(NativeCall& c) {
    Vm& vm = c.vm;
    Value argv[6];
    for (int i = 0; i < 6; ++i) argv[i] = field(vm, c.thisv, kM[i]);
    return vm.construct(vm.matrixCtor, Args(argv, 6));
}

Value matrixIdentity(NativeCall& c) {
    const double id[6] = {1, 0, 0, 1, 0, 0};
    writeMatrix(c.vm, c.thisv, id);
    return Value();
}

// this = this * other (other applied after this)
void concatInto(Vm& vm, const Value& self, const double o[6]) {
    double m[6];
    readMatrix(vm, self, m);
    const double r[6] = {m[0] * o[0] + m[1] * o[2], m[0] * o[1] + m[1] * o[3],
                         m[2] * o[0] + m[3] * o[2], m[2] * o[1] + m[3] * o[3],
                         m[4] * o[0] + m[5] * o[2] + o[4], m[4] * o[1] + m[5] * o[3] + o[5]};
    writeMatrix(vm, self, r);
}

Value matrixConcat(NativeCall& c) {
    double o[6];
    readMatrix(c.vm, c.args[0], o);
    concatInto(c.vm, c.thisv, o);
    return Value();
}

Value matrixScale(NativeCall& c) {
    const double o[6] = {c.vm.toNumber(c.args[0]), 0, 0, c.vm.toNumber(c.args[1]), 0, 0};
    concatInto(c.vm, c.thisv, o);
    return Value();
}

Value matrixRotate(NativeCall& c) {
    double a = c.vm.toNumber(c.args[0]);
    const double o[6] = {std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0};
    concatInto(c.vm, c.thisv, o);
    return Value();
}

Value matrixTranslate(NativeCall& c) {
    Vm& vm = c.vm;
    setField(vm, c.thisv, "tx", num(vm, c.thisv, "tx") + vm.toNumber(c.args[0]));
    setField(vm, c.thisv, "ty", num(vm, c.thisv, "ty") + vm.toNumber(c.args[1]));
    return Value();
}

Value matrixInvert(NativeCall& c) {
    double m[6];
    readMatrix(c.vm, c.thisv, m);
    double det = m[0] * m[3] - m[1] * m[2];
    const double r[6] = {m[3] / det,
                         -m[1] / det,
                         -m[2] / det,
                         m[0] / det,
                         (m[2] * m[5] - m[3] * m[4]) / det,
                         (m[1] * m[4] - m[0] * m[5]) / det};
    writeMatrix(c.vm, c.thisv, r);
    return Value();
}

void createBox(NativeCall& c, bool gradient) {
    Vm& vm = c.vm;
    double sx = vm.toNumber(c.args[0]), sy = vm.toNumber(c.args[1]);
    double rot = c.args.size() > 2 ? vm.toNumber(c.args[2]) : (gradient ? 0.0 : NAN);
    double tx = c.args.size() > 3 ? vm.toNumber(c.args[3]) : 0;
    double ty = c.args.size() > 4 ? vm.toNumber(c.args[4]) : 0;
    if (gradient) {
        // Gradients are defined on a 1638.4 pixel square centred on the origin.
        sx /= 1638.4;
        sy /= 1638.4;
        tx += vm.toNumber(c.args[0]) / 2;
        ty += vm.toNumber(c.args[1]) / 2;
    }
    const double m[6] = {sx * std::cos(rot), sy * std::sin(rot), -sx * std::sin(rot),
                         sy * std::cos(rot), tx, ty};
    writeMatrix(vm, c.thisv, m);
}

Value matrixCreateBox(NativeCall& c) {
    createBox(c, false);
    return Value();
}
Value matrixCreateGradientBox(NativeCall& c) {
    createBox(c, true);
    return Value();
}

Value transformPoint(NativeCall& c, bool delta) {
    Vm& vm = c.vm;
    double m[6];
    readMatrix(vm, c.thisv, m);
    double x = num(vm, c.args[0], "x"), y = num(vm, c.args[0], "y");
    double rx = m[0] * x + m[2] * y + (delta ? 0 : m[4]);
    double ry = m[1] * x + m[3] * y + (delta ? 0 : m[5]);
    return newPoint(vm, rx, ry);
}
Value matrixTransformPoint(NativeCall& c) { return transformPoint(c, false); }
Value matrixDeltaTransformPoint(NativeCall& c) { return transformPoint(c, true); }

} // namespace

void installGeom(Vm& vm) {
    Object* geom = packageObject(vm, "flash.geom", Attr::DontEnum | Attr::OnlySwf8);
    const uint32_t h = Attr::DontEnum;

    Object* pp = vm.newObject();
    vm.pointCtor = vm.defineClass(geom, "Point", pointConstruct, pp, h);
    vm.defineMethod(pp, "toString", pointToString, 0, h);
    vm.defineMethod(pp, "add", pointAdd, 0, h);
    vm.defineMethod(pp, "subtract", pointSubtract, 0, h);
    vm.defineMethod(pp, "equals", pointEquals, 0, h);
    vm.defineMethod(pp, "clone", pointClone, 0, h);
    vm.defineMethod(pp, "offset", pointOffset, 0, h);
    vm.defineMethod(pp, "normalize", pointNormalize, 0, h);
    defineAccessor(vm, pp, "length", pointGetLength, nullptr);
    vm.defineMethod(vm.pointCtor, "distance", pointDistance, 0, h);
    vm.defineMethod(vm.pointCtor, "interpolate", pointInterpolate, 0, h);
    vm.defineMethod(vm.pointCtor, "polar", pointPolar, 0, h);

    Object* rp = vm.newObject();
    vm.rectangleCtor = vm.defineClass(geom, "Rectangle", rectConstruct, rp, h);
    vm.defineMethod(rp, "toString", rectToString, 0, h);
    vm.defineMethod(rp, "clone", rectClone, 0, h);
    vm.defineMethod(rp, "isEmpty", rectIsEmpty, 0, h);
    vm.defineMethod(rp, "setEmpty", rectSetEmpty, 0, h);
    vm.defineMethod(rp, "contains", rectContains, 0, h);
    vm.defineMethod(rp, "containsPoint", rectContainsPoint, 0, h);
    vm.defineMethod(rp, "offset", rectOffset, 0, h);
    vm.defineMethod(rp, "inflate", rectInflate, 0, h);
    vm.defineMethod(rp, "offsetPoint", rectOffsetPoint, 0, h);
    vm.defineMethod(rp, "inflatePoint", rectInflatePoint, 0, h);
    vm.defineMethod(rp, "containsRectangle", rectContainsRectangle, 0, h);
    vm.defineMethod(rp, "equals", rectEquals, 0, h);
    vm.defineMethod(rp, "intersects", rectIntersects, 0, h);
    vm.defineMethod(rp, "intersection", rectIntersection, 0, h);
    vm.defineMethod(rp, "union", rectUnion, 0, h);
    const struct {
        const char* name;
        int side;
    } sides[] = {{"left", Left},       {"top", Top},
                 {"right", Right},     {"bottom", Bottom},
                 {"topLeft", TopLeft}, {"bottomRight", BottomRight},
                 {"size", Size}};
    for (auto& s : sides) {
        Property& p = rp->defineOwn(s.name, Value(), h);
        p.getter = vm.newNative(rectGet, s.side);
    }

    Object* mp = vm.newObject();
    vm.matrixCtor = vm.defineClass(geom, "Matrix", matrixConstruct, mp, h);
    vm.defineMethod(mp, "toString", matrixToString, 0, h);
    vm.defineMethod(mp, "clone", matrixClone, 0, h);
    vm.defineMethod(mp, "identity", matrixIdentity, 0, h);
    vm.defineMethod(mp, "concat", matrixConcat, 0, h);
    vm.defineMethod(mp, "scale", matrixScale, 0, h);
    vm.defineMethod(mp, "rotate", matrixRotate, 0, h);
    vm.defineMethod(mp, "translate", matrixTranslate, 0, h);
    vm.defineMethod(mp, "invert", matrixInvert, 0, h);
    vm.defineMethod(mp, "createBox", matrixCreateBox, 0, h);
    vm.defineMethod(mp, "createGradientBox", matrixCreateGradientBox, 0, h);
    vm.defineMethod(mp, "transformPoint", matrixTransformPoint, 0, h);
    vm.defineMethod(mp, "deltaTransformPoint", matrixDeltaTransformPoint, 0, h);
}

} // namespace yx::avm1
