// flash.filters (SWF 8): BitmapFilter and its nine subclasses. Each instance keeps its
// settings natively, converted and clamped the way Flash Player stores them; scripts reach
// them through getter/setter pairs on the prototypes, so subclasses built with super() work.
#include "engine/avm1/Builtins.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace yx::avm1 {

namespace {

enum class Kind {
    Number,     // any number
    Clamp255,   // blur sizes, strength: 0 to 255
    Angle,      // degrees outside, radians inside
    Color,      // 24-bit RGB
    Alpha,      // kept as a byte
    Quality,    // whole passes, 0 to 15
    Bool,
    BevelType,  // inner, outer or full
    Mode,       // displacement edge mode
    Int,        // truncated to an integer
    Scale,      // displacement scale: -65535 to 65535
    MatrixDim,  // convolution matrix side, 0 to 15
    ConvMatrix,
    CmMatrix,   // colour matrix, always 20 numbers
    Colors,     // gradient stops
    Alphas,
    Ratios,
    MapBitmap,
    MapPoint,
};

struct PropSpec {
    const char* name;
    Kind kind;
    double def; // numeric default (strings and arrays have their own)
    const char* defText = nullptr;
};

// The default angle as the player stores it (45 degrees to nine places).
constexpr double kDefaultAngle = 0.785398163;

// Properties in constructor argument order.
const PropSpec kBlur[] = {{"blurX", Kind::Clamp255, 4}, {"blurY", Kind::Clamp255, 4}, {"quality", Kind::Quality, 1}};
const PropSpec kBevel[] = {{"distance", Kind::Number, 4},       {"angle", Kind::Angle, 45},
                           {"highlightColor", Kind::Color, 0xFFFFFF}, {"highlightAlpha", Kind::Alpha, 1},
                           {"shadowColor", Kind::Color, 0},     {"shadowAlpha", Kind::Alpha, 1},
                           {"blurX", Kind::Clamp255, 4},        {"blurY", Kind::Clamp255, 4},
                           {"strength", Kind::Clamp255, 1},     {"quality", Kind::Quality, 1},
                           {"type", Kind::BevelType, 0, "inner"}, {"knockout", Kind::Bool, 0}};
const PropSpec kDropShadow[] = {{"distance", Kind::Number, 4}, {"angle", Kind::Angle, 45},
                                {"color", Kind::Color, 0},     {"alpha", Kind::Alpha, 1},
                                {"blurX", Kind::Clamp255, 4},  {"blurY", Kind::Clamp255, 4},
                                {"strength", Kind::Clamp255, 1}, {"quality", Kind::Quality, 1},
                                {"inner", Kind::Bool, 0},      {"knockout", Kind::Bool, 0},
                                {"hideObject", Kind::Bool, 0}};
const PropSpec kGlow[] = {{"color", Kind::Color, 0xFF0000}, {"alpha", Kind::Alpha, 1},
                          {"blurX", Kind::Clamp255, 6},     {"blurY", Kind::Clamp255, 6},
                          {"strength", Kind::Clamp255, 2},  {"quality", Kind::Quality, 1},
                          {"inner", Kind::Bool, 0},         {"knockout", Kind::Bool, 0}};
const PropSpec kGradient[] = {{"distance", Kind::Number, 4}, {"angle", Kind::Angle, 45},
                              {"colors", Kind::Colors, 0},   {"alphas", Kind::Alphas, 0},
                              {"ratios", Kind::Ratios, 0},   {"blurX", Kind::Clamp255, 4},
                              {"blurY", Kind::Clamp255, 4},  {"strength", Kind::Clamp255, 1},
                              {"quality", Kind::Quality, 1}, {"type", Kind::BevelType, 0, "inner"},
                              {"knockout", Kind::Bool, 0}};
const PropSpec kConvolution[] = {{"matrixX", Kind::MatrixDim, 0}, {"matrixY", Kind::MatrixDim, 0},
                                 {"matrix", Kind::ConvMatrix, 0}, {"divisor", Kind::Number, 1},
                                 {"bias", Kind::Number, 0},       {"preserveAlpha", Kind::Bool, 1},
                                 {"clamp", Kind::Bool, 1},        {"color", Kind::Color, 0},
                                 {"alpha", Kind::Alpha, 0}};
const PropSpec kDisplacement[] = {{"mapBitmap", Kind::MapBitmap, 0}, {"mapPoint", Kind::MapPoint, 0},
                                  {"componentX", Kind::Int, 0},      {"componentY", Kind::Int, 0},
                                  {"scaleX", Kind::Scale, 0},        {"scaleY", Kind::Scale, 0},
                                  {"mode", Kind::Mode, 0, "wrap"},   {"color", Kind::Color, 0},
                                  {"alpha", Kind::Alpha, 0}};
const PropSpec kColorMatrix[] = {{"matrix", Kind::CmMatrix, 0}};

struct ClassSpec {
    const char* name;
    const PropSpec* props;
    int count;
    int family; // ASnative family: getters at 2i+1, setters at 2i+2; 0 when not numbered
};

const ClassSpec kClasses[] = {
    {"BlurFilter", kBlur, 3},
    {"BevelFilter", kBevel, 12},
    {"DropShadowFilter", kDropShadow, 11},
    {"GlowFilter", kGlow, 8},
    {"GradientBevelFilter", kGradient, 11},
    {"GradientGlowFilter", kGradient, 11},
    {"ConvolutionFilter", kConvolution, 9, 1109},
    {"DisplacementMapFilter", kDisplacement, 9},
    {"ColorMatrixFilter", kColorMatrix, 1},
};
constexpr int kPropBits = 5; // magic = class << kPropBits | property

constexpr int kMaxStops = 16;

struct FilterNative : NativeData {
    int cls = 0;
    std::vector<double> nums;      // one per property (numbers, bytes, bools as 0/1)
    std::vector<std::string> texts; // type/mode per property
    // Gradient stops: fixed storage with a count, as the player keeps them.
    std::array<uint32_t, kMaxStops> colors{};
    std::array<uint8_t, kMaxStops> alphas{};
    std::array<uint8_t, kMaxStops> ratios{};
    int stops = 0;
    std::vector<double> matrix;
    Value mapBitmap;
    int32_t pointX = 0, pointY = 0;

    void trace(Tracer& t) override {
        if (Object* o = mapBitmap.asObject()) t.mark(o);
    }
};

FilterNative* dataOf(const Value& v) {
    Object* o = v.asObject();
    return o ? o->nativeAs<FilterNative>() : nullptr;
}

uint8_t alphaByte(double a, bool round) {
    if (std::isnan(a)) return 255;
    a = std::clamp(a, 0.0, 1.0) * 255.0;
    return static_cast<uint8_t>(round ? std::lround(a) : a);
}

double clampNum(double v, double lo, double hi) {
    if (std::isnan(v)) return lo < 0 ? 0 : lo;
    return std::clamp(v, lo, hi);
}

// The player's float-to-int cast: out of range and NaN give the lowest int.
int32_t castInt(double v) {
    if (!(v >= -2147483648.0 && v < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int arrayLikeLength(Vm& vm, const Value& v) {
    if (v.isUndefined() || v.isNull()) return 0;
    return std::max(0, vm.toInteger(vm.getMember(v, "length")));
}

Value elementOf(Vm& vm, const Value& v, int i) { return vm.getMember(v, std::to_string(i)); }

void fitConvolution(FilterNative& d, const PropSpec* props) {
    (void)props;
    const size_t want = static_cast<size_t>(d.nums[0]) * static_cast<size_t>(d.nums[1]);
    if (want > 0 && d.matrix.size() < want) d.matrix.resize(want, 0.0);
    else if (want > 0 && d.matrix.size() > want) d.matrix.resize(want);
}

void setProp(Vm& vm, FilterNative& d, int index, const Value& v) {
    const PropSpec& p = kClasses[d.cls].props[index];
    double& n = d.nums[index];
    switch (p.kind) {
    case Kind::Number: n = vm.toNumber(v); break;
    case Kind::Clamp255: n = clampNum(vm.toNumber(v), 0, 255); break;
    case Kind::Angle: {
        double deg = std::fmod(vm.toNumber(v), 360.0);
        n = deg * std::numbers::pi / 180.0;
        break;
    }
    case Kind::Color: n = static_cast<double>(vm.toUint32(v) & 0xFFFFFF); break;
    case Kind::Alpha: n = alphaByte(vm.toNumber(v), false); break;
    case Kind::Quality: n = std::clamp(vm.toInt32(v), 0, 15); break;
    case Kind::Bool: n = vm.toBool(v) ? 1 : 0; break;
    case Kind::BevelType: {
        std::string s = vm.toString(v);
        d.texts[index] = (s == "inner" || s == "outer") ? s : "full";
        break;
    }
    case Kind::Mode: {
        std::string s = vm.toString(v);
        d.texts[index] = (s == "clamp" || s == "ignore" || s == "color") ? s : "wrap";
        break;
    }
    case Kind::Int: n = vm.toInt32(v); break;
    case Kind::Scale: n = clampNum(vm.toNumber(v), -65535, 65535); break;
    case Kind::MatrixDim:
        n = std::clamp(vm.toInt32(v), 0, 15);
        fitConvolution(d, kClasses[d.cls].props);
        break;
    case Kind::ConvMatrix: {
        const int len = arrayLikeLength(vm, v);
        std::vector<double> m;
        for (int i = 0; i < len; ++i) m.push_back(vm.toNumber(elementOf(vm, v, i)));
        d.matrix = std::move(m);
        const size_t want = static_cast<size_t>(d.nums[0]) * static_cast<size_t>(d.nums[1]);
        if (d.matrix.size() < want) d.matrix.resize(want, 0.0);
        break;
    }
    case Kind::CmMatrix:
        if (v.isUndefined() || v.isNull()) break;
        d.matrix.assign(20, 0.0);
        for (int i = 0; i < 20; ++i) d.matrix[i] = vm.toNumber(elementOf(vm, v, i));
        break;
    case Kind::Colors: {
        if (v.isUndefined() || v.isNull()) break;
        d.stops = std::min(arrayLikeLength(vm, v), kMaxStops);
        for (int i = 0; i < d.stops; ++i) d.colors[i] = vm.toUint32(elementOf(vm, v, i)) & 0xFFFFFF;
        break;
    }
    case Kind::Alphas:
        if (v.isUndefined() || v.isNull()) break;
        for (int i = 0; i < d.stops; ++i) d.alphas[i] = alphaByte(vm.toNumber(elementOf(vm, v, i)), true);
        break;
    case Kind::Ratios: {
        if (v.isUndefined() || v.isNull()) break;
        d.stops = std::min(d.stops, arrayLikeLength(vm, v));
        for (int i = 0; i < d.stops; ++i)
            d.ratios[i] = static_cast<uint8_t>(clampNum(vm.toNumber(elementOf(vm, v, i)), 0, 255));
        break;
    }
    case Kind::MapBitmap:
        if (v.isObject()) d.mapBitmap = v;
        break;
    case Kind::MapPoint:
        d.pointX = d.pointY = 0;
        if (v.isObject()) {
            d.pointX = castInt(vm.toNumber(vm.getMember(v, "x")));
            d.pointY = castInt(vm.toNumber(vm.getMember(v, "y")));
        }
        break;
    }
}

Value numberArray(Vm& vm, const double* items, size_t n) {
    std::vector<Value> values;
    values.reserve(n);
    for (size_t i = 0; i < n; ++i) values.emplace_back(items[i]);
    return vm.newArray(values);
}

Value getProp(Vm& vm, FilterNative& d, int index) {
    const PropSpec& p = kClasses[d.cls].props[index];
    const double n = d.nums[index];
    switch (p.kind) {
    case Kind::Angle: return n * 180.0 / std::numbers::pi;
    case Kind::Alpha: return n / 255.0;
    case Kind::Bool: return n != 0;
    case Kind::BevelType:
    case Kind::Mode: return d.texts[index];
    case Kind::ConvMatrix:
    case Kind::CmMatrix: return numberArray(vm, d.matrix.data(), d.matrix.size());
    case Kind::Colors:
    case Kind::Alphas:
    case Kind::Ratios: {
        std::vector<double> out;
        for (int i = 0; i < d.stops; ++i)
            out.push_back(p.kind == Kind::Colors   ? double(d.colors[i])
                          : p.kind == Kind::Alphas ? d.alphas[i] / 255.0
                                                   : double(d.ratios[i]));
        return numberArray(vm, out.data(), out.size());
    }
    case Kind::MapBitmap: return d.mapBitmap;
    case Kind::MapPoint: {
        Object* geom = packageObject(vm, "flash.geom", Attr::DontEnum | Attr::OnlySwf8);
        Value xy[2] = {Value(double(d.pointX)), Value(double(d.pointY))};
        return vm.construct(vm.get(geom, "Point"), Args(xy, 2));
    }
    default: return n;
    }
}

Value propGetter(NativeCall& c) {
    const int magic = static_cast<Function*>(c.callee)->magic;
    FilterNative* d = dataOf(c.thisv);
    if (!d || d->cls != magic >> kPropBits) return Value();
    return getProp(c.vm, *d, magic & ((1 << kPropBits) - 1));
}

Value propSetter(NativeCall& c) {
    const int magic = static_cast<Function*>(c.callee)->magic;
    FilterNative* d = dataOf(c.thisv);
    if (!d || d->cls != magic >> kPropBits || c.args.size() == 0) return Value();
    setProp(c.vm, *d, magic & ((1 << kPropBits) - 1), c.args[0]);
    return Value();
}

std::unique_ptr<FilterNative> freshData(int cls) {
    auto d = std::make_unique<FilterNative>();
    d->cls = cls;
    const ClassSpec& spec = kClasses[cls];
    d->nums.resize(spec.count);
    d->texts.resize(spec.count);
    for (int i = 0; i < spec.count; ++i) {
        const PropSpec& p = spec.props[i];
        d->nums[i] = p.kind == Kind::Angle   ? kDefaultAngle
                     : p.kind == Kind::Alpha ? alphaByte(p.def, false)
                                             : p.def;
        if (p.defText) d->texts[i] = p.defText;
    }
    if (spec.props[0].kind == Kind::CmMatrix) {
        d->matrix.assign(20, 0.0);
        for (int i : {0, 6, 12, 18}) d->matrix[i] = 1.0;
    }
    return d;
}

Value filterConstruct(NativeCall& c) {
    Object* o = c.thisObject();
    if (!o) return Value();
    const int cls = static_cast<Function*>(c.callee)->magic;
    auto d = freshData(cls);
    const ClassSpec& spec = kClasses[cls];
    for (int i = 0; i < spec.count && static_cast<size_t>(i) < c.args.size(); ++i)
        if (!c.args[i].isUndefined()) setProp(c.vm, *d, i, c.args[i]);
    o->native = std::move(d);
    return Value();
}

Value filterClone(NativeCall& c) {
    FilterNative* d = dataOf(c.thisv);
    Property* protoSlot = c.callee->findOwn("__cloneProto", true);
    if (!d || !protoSlot) return Value();
    Object* o = c.vm.newObject();
    if (Object* proto = protoSlot->value.asObject()) o->setProto(proto);
    o->native = std::make_unique<FilterNative>(*d);
    return o;
}

// ASnative(family, index) for the filter accessors; the full ASnative table, installed
// later, asks this one for the families it does not hold.
Value filterNative(NativeCall& c) {
    if (c.args.size() != 2) return Value();
    const int32_t family = c.vm.toInt32(c.args[0]);
    const int32_t index = c.vm.toInt32(c.args[1]);
    for (int cls = 0; cls < static_cast<int>(std::size(kClasses)); ++cls) {
        const ClassSpec& spec = kClasses[cls];
        if (spec.family == 0 || spec.family != family || index < 1 || index > 2 * spec.count) continue;
        Object* ctor = c.vm.get(packageObject(c.vm, "flash.filters", Attr::DontEnum | Attr::OnlySwf8), spec.name).asObject();
        Property* table = ctor ? ctor->findOwn("__accessors", true) : nullptr;
        if (!table) return Value();
        return c.vm.get(table->value.asObject(), std::to_string(index));
    }
    Property* prev = c.callee->findOwn("__previous", true);
    if (prev && argIsFunction(prev->value)) return c.vm.call(prev->value, Value(), c.args);
    return Value();
}

Value bitmapFilterConstruct(NativeCall&) { return Value(); }
Value bitmapFilterClone(NativeCall&) { return Value(); }

} // namespace

void installFilters(Vm& vm) {
    const uint32_t h = Attr::DontEnum;
    Object* pkg = packageObject(vm, "flash.filters", Attr::DontEnum | Attr::OnlySwf8);
    Object* baseProto = vm.newObject();
    vm.defineClass(pkg, "BitmapFilter", bitmapFilterConstruct, baseProto, h);
    vm.defineMethod(baseProto, "clone", bitmapFilterClone, 0, h);
    for (int cls = 0; cls < static_cast<int>(std::size(kClasses)); ++cls) {
        const ClassSpec& spec = kClasses[cls];
        Object* proto = vm.newObject();
        proto->setProto(baseProto);
        Function* ctor = vm.defineClass(pkg, spec.name, filterConstruct, proto, h);
        ctor->magic = cls;
        Function* clone = vm.defineMethod(proto, "clone", filterClone, 0, h);
        clone->defineOwn("__cloneProto", Value(proto), Attr::Hidden);
        Object* accessors = vm.newObject();
        ctor->defineOwn("__accessors", Value(accessors), Attr::Hidden);
        for (int i = 0; i < spec.count; ++i) {
            const int magic = cls << kPropBits | i;
            Function* getter = vm.newNative(propGetter, magic);
            Function* setter = vm.newNative(propSetter, magic);
            accessors->defineOwn(std::to_string(2 * i + 1), Value(getter));
            accessors->defineOwn(std::to_string(2 * i + 2), Value(setter));
            defineValue(proto, spec.props[i].name, Value(), h);
            Property& p = *proto->findOwn(spec.props[i].name, true);
            p.getter = getter;
            p.setter = setter;
        }
    }
    Value previous = vm.get(vm.global, "ASnative");
    Function* native = vm.defineMethod(vm.global, "ASnative", filterNative, 0, Attr::DontEnum);
    if (argIsFunction(previous)) native->defineOwn("__previous", previous, Attr::Hidden);
}

} // namespace yx::avm1
