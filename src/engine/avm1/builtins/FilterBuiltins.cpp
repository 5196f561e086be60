// flash.filters (SWF 8): BitmapFilter and its nine subclasses. Each instance keeps its
// settings natively, converted and clamped the way Flash Player stores them; scripts reach
// them through getter/setter pairs on the prototypes, so subclasses built with super() work.
#include "engine/avm1/Builtins.h"
#include "engine/format/FilterRecords.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace yx::avm1 {

namespace {

// Chooses how setProp converts a script value into stored form and how getProp converts it back.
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

// def seeds numeric slots in freshData. defText seeds the text slot of BevelType and Mode
// properties.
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
// Each table's order is the constructor argument order and also the index into nums and texts.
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
// Shared by GradientBevelFilter and GradientGlowFilter. colors must precede alphas and ratios,
// because those two read the stop count colors sets.
const PropSpec kGradient[] = {{"distance", Kind::Number, 4}, {"angle", Kind::Angle, 45},
                              {"colors", Kind::Colors, 0},   {"alphas", Kind::Alphas, 0},
                              {"ratios", Kind::Ratios, 0},   {"blurX", Kind::Clamp255, 4},
                              {"blurY", Kind::Clamp255, 4},  {"strength", Kind::Clamp255, 1},
                              {"quality", Kind::Quality, 1}, {"type", Kind::BevelType, 0, "inner"},
                              {"knockout", Kind::Bool, 0}};
// matrixX and matrixY must stay at indices 0 and 1: fitConvolution and the ConvMatrix case read
// them as nums[0] and nums[1].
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
// freshData recognises the colour matrix class by its first property being CmMatrix.
const PropSpec kColorMatrix[] = {{"matrix", Kind::CmMatrix, 0}};

// count must equal the length of props.
struct ClassSpec {
    const char* name;
    const PropSpec* props;
    int count;
    int family; // ASnative family: getters at 2i+1, setters at 2i+2; 0 when not numbered
    const char* listed = nullptr; // for..in order of the properties, when not argument order
};

// Order must match the ClassIndex enum, because fromRecord and toRecord use those indices. Only
// ConvolutionFilter has an ASnative family.
const ClassSpec kClasses[] = {
    {"BlurFilter", kBlur, 3},
    {"BevelFilter", kBevel, 12, 0,
     "distance angle highlightColor highlightAlpha shadowColor shadowAlpha quality strength knockout blurX blurY type"},
    {"DropShadowFilter", kDropShadow, 11, 0,
     "distance angle color alpha quality inner knockout blurX blurY strength hideObject"},
    {"GlowFilter", kGlow, 8, 0, "color alpha quality inner knockout blurX blurY strength"},
    {"GradientBevelFilter", kGradient, 11, 0,
     "distance angle colors alphas ratios blurX blurY quality strength knockout type"},
    {"GradientGlowFilter", kGradient, 11, 0,
     "distance angle colors alphas ratios blurX blurY quality strength knockout type"},
    {"ConvolutionFilter", kConvolution, 9, 1109},
    {"DisplacementMapFilter", kDisplacement, 9},
    {"ColorMatrixFilter", kColorMatrix, 1},
};
// 5 bits allow 32 properties per class; the largest here has 12. For example, class 6, property 2
// gives 6 << 5 | 2 = 194.
constexpr int kPropBits = 5; // magic = class << kPropBits | property

constexpr int kMaxStops = 16;

// Lives in Object::native. A clone copy-constructs it whole.
struct FilterNative : NativeData {
    int cls = 0;
    std::vector<double> nums;      // one per property (numbers, bytes, bools as 0/1)
    // Sized like nums, but only BevelType and Mode slots are used.
    std::vector<std::string> texts; // type/mode per property
    // Gradient stops: fixed storage with a count, as the player keeps them.
    std::array<uint32_t, kMaxStops> colors{};
    std::array<uint8_t, kMaxStops> alphas{};
    std::array<uint8_t, kMaxStops> ratios{};
    int stops = 0;
    // Holds the convolution or the colour matrix, depending on the class.
    std::vector<double> matrix;
    // Kept as a script value, so trace marks it for the collector.
    Value mapBitmap;
    int32_t pointX = 0, pointY = 0;

    void trace(Tracer& t) override {
        if (Object* o = mapBitmap.asObject()) t.mark(o);
    }
};

// Callers treat null as "not a filter" and do nothing.
FilterNative* dataOf(const Value& v) {
    Object* o = v.asObject();
    return o ? o->nativeAs<FilterNative>() : nullptr;
}

// NaN gives 255. Single alphas truncate and gradient alphas round: 0.5 gives 127 truncated, 128
// rounded.
uint8_t alphaByte(double a, bool round) {
    if (std::isnan(a)) return 255;
    a = std::clamp(a, 0.0, 1.0) * 255.0;
    return static_cast<uint8_t>(round ? std::lround(a) : a);
}

double clampNum(double v, double lo, double hi) {
    // NaN gives lo, or 0 when lo is negative. So NaN gives 0 both for Scale (-65535..65535) and
    // for Clamp255.
    if (std::isnan(v)) return lo < 0 ? 0 : lo;
    return std::clamp(v, lo, hi);
}

// The player's float-to-int cast: out of range and NaN give the lowest int.
int32_t castInt(double v) {
    // The comparison is written so that NaN fails it too.
    if (!(v >= -2147483648.0 && v < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int arrayLikeLength(Vm& vm, const Value& v) {
    if (v.isUndefined() || v.isNull()) return 0;
    // Reads length from any value through getMember; undefined and null give 0, and negative
    // lengths give 0.
    return std::max(0, vm.toInteger(vm.getMember(v, "length")));
}

Value elementOf(Vm& vm, const Value& v, int i) { return vm.getMember(v, std::to_string(i)); }

// A new side length resizes the matrix to fit, unless either side is zero.
void fitConvolution(FilterNative& d) {
    // Pads with zeros or truncates to matrixX × matrixY. A 3x3 matrix holding 4 entries grows to
    // 9, and a zero side leaves the matrix alone.
    const size_t want = static_cast<size_t>(d.nums[0]) * static_cast<size_t>(d.nums[1]);
    if (want > 0 && d.matrix.size() < want) d.matrix.resize(want, 0.0);
    else if (want > 0 && d.matrix.size() > want) d.matrix.resize(want);
}

// Conversions may run script through valueOf or toString and so may throw. A throw leaves the
// earlier slots already written.
void setProp(Vm& vm, FilterNative& d, int index, const Value& v) {
    const PropSpec& p = kClasses[d.cls].props[index];
    double& n = d.nums[index];
    switch (p.kind) {
    case Kind::Number: n = vm.toNumber(v); break;
    case Kind::Clamp255: n = clampNum(vm.toNumber(v), 0, 255); break;
    case Kind::Angle: {
        // fmod keeps the sign. 450 gives 90, stored as π/2; -90 stays -90, stored as -π/2; NaN
        // stays NaN.
        double deg = std::fmod(vm.toNumber(v), 360.0);
        n = deg * std::numbers::pi / 180.0;
        break;
    }
    // 0x12345678 is stored as 0x345678.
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
        // Each side change refits the matrix, so constructor order (sides first, then the matrix)
        // decides the final size.
        n = std::clamp(vm.toInt32(v), 0, 15);
        fitConvolution(d);
        break;
    case Kind::ConvMatrix: {
        const int len = arrayLikeLength(vm, v);
        std::vector<double> m;
        for (int i = 0; i < len; ++i) m.push_back(vm.toNumber(elementOf(vm, v, i)));
        d.matrix = std::move(m);
        const size_t want = static_cast<size_t>(d.nums[0]) * static_cast<size_t>(d.nums[1]);
        // A longer array is kept whole and only a shorter one is padded. For example, 3x3 with 12
        // elements keeps 12.
        if (d.matrix.size() < want) d.matrix.resize(want, 0.0);
        break;
    }
    case Kind::CmMatrix:
        // null or undefined keeps the old matrix. Missing elements read as NaN.
        if (v.isUndefined() || v.isNull()) break;
        d.matrix.assign(20, 0.0);
        for (int i = 0; i < 20; ++i) d.matrix[i] = vm.toNumber(elementOf(vm, v, i));
        break;
    case Kind::Colors: {
        if (v.isUndefined() || v.isNull()) break;
        // Sets the stop count, at most 16, so 20 colours keep 16.
        d.stops = std::min(arrayLikeLength(vm, v), kMaxStops);
        for (int i = 0; i < d.stops; ++i) d.colors[i] = vm.toUint32(elementOf(vm, v, i)) & 0xFFFFFF;
        break;
    }
    case Kind::Alphas:
        if (v.isUndefined() || v.isNull()) break;
        // Uses the count the colours set. Alphas past the array's end read as NaN and so become
        // 255.
        for (int i = 0; i < d.stops; ++i) d.alphas[i] = alphaByte(vm.toNumber(elementOf(vm, v, i)), true);
        break;
    case Kind::Ratios: {
        if (v.isUndefined() || v.isNull()) break;
        // Ratios can only shrink the stop count, to the ratio array's length.
        d.stops = std::min(d.stops, arrayLikeLength(vm, v));
        for (int i = 0; i < d.stops; ++i)
            d.ratios[i] = static_cast<uint8_t>(clampNum(vm.toNumber(elementOf(vm, v, i)), 0, 255));
        break;
    }
    case Kind::MapBitmap:
        // A non-object leaves the old map bitmap in place.
        if (v.isObject()) d.mapBitmap = v;
        break;
    case Kind::MapPoint:
    {
        // Both coordinates are converted even when one throws (that one reads as the
        // lowest int); a point missing either is the origin. The first throw goes on after.
        d.pointX = d.pointY = 0;
        if (!v.isObject()) break;
        std::optional<ScriptThrow> thrown;
        auto coord = [&](const Value& c) {
            try {
                return castInt(vm.toNumber(c));
            } catch (ScriptThrow& t) {
                if (!thrown) thrown = t;
                return INT32_MIN;
            }
        };
        // Both members are read before either is converted.
        const Value xv = vm.getMember(v, "x");
        const Value yv = vm.getMember(v, "y");
        const int32_t x = coord(xv);
        const int32_t y = coord(yv);
        if (!xv.isUndefined() && !yv.isUndefined()) {
            d.pointX = x;
            d.pointY = y;
        }
        if (thrown) throw *thrown;
        break;
    }
    }
}

// Builds a new array on each read, so editing the returned array changes nothing stored.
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
    // The default stored angle of 0.785398163 reads back as about 45 degrees.
    case Kind::Angle: return n * 180.0 / std::numbers::pi;
    // A stored byte of 128 reads back as about 0.502.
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
        // A new flash.geom.Point is constructed on each read.
        return vm.construct(vm.get(geom, "Point"), Args(xy, 2));
    }
    // Number, Clamp255, Color, Quality, Int, Scale and MatrixDim values are returned as stored.
    default: return n;
    }
}

Value propGetter(NativeCall& c) {
    const int magic = static_cast<Function*>(c.callee)->magic;
    FilterNative* d = dataOf(c.thisv);
    // The high bits of magic name the class. Reading one class's getter on another class's
    // instance gives undefined; for example, magic 194 is class 6, property 2.
    if (!d || d->cls != magic >> kPropBits) return Value();
    return getProp(c.vm, *d, magic & ((1 << kPropBits) - 1));
}

Value propSetter(NativeCall& c) {
    const int magic = static_cast<Function*>(c.callee)->magic;
    FilterNative* d = dataOf(c.thisv);
    // A call with no argument changes nothing.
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
        // Angles always start at kDefaultAngle, whatever def says. Alpha defaults go from 0..1 to
        // a byte, so 1 gives 255.
        d->nums[i] = p.kind == Kind::Angle   ? kDefaultAngle
                     : p.kind == Kind::Alpha ? alphaByte(p.def, false)
                                             : p.def;
        if (p.defText) d->texts[i] = p.defText;
    }
    // The colour matrix starts as identity: with 5 entries per row, indices 0, 6, 12 and 18 are
    // the diagonal. A convolution matrix starts empty, since both sides default to 0.
    if (spec.props[0].kind == Kind::CmMatrix) {
        d->matrix.assign(20, 0.0);
        for (int i : {0, 6, 12, 18}) d->matrix[i] = 1.0;
    }
    return d;
}

Value filterConstruct(NativeCall& c) {
    Object* o = c.thisObject();
    if (!o) return Value();
    // The callee's magic is the class index.
    const int cls = static_cast<Function*>(c.callee)->magic;
    auto d = freshData(cls);
    const ClassSpec& spec = kClasses[cls];
    // Arguments are applied in property order, and undefined ones keep their defaults. Data is
    // attached only after all succeed, so a throw leaves `this` unchanged.
    for (int i = 0; i < spec.count && static_cast<size_t>(i) < c.args.size(); ++i)
        if (!c.args[i].isUndefined()) setProp(c.vm, *d, i, c.args[i]);
    o->native = std::move(d);
    return Value();
}

Value filterClone(NativeCall& c) {
    FilterNative* d = dataOf(c.thisv);
    // The prototype comes from the clone function, not from the instance. A copy of a subclass
    // instance therefore gets the filter class's own prototype.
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
    // Needs exactly two arguments.
    if (c.args.size() != 2) return Value();
    const int32_t family = c.vm.toInt32(c.args[0]);
    const int32_t index = c.vm.toInt32(c.args[1]);
    for (int cls = 0; cls < static_cast<int>(std::size(kClasses)); ++cls) {
        const ClassSpec& spec = kClasses[cls];
        // Valid indices are 1 to 2 × count: odd ones are getters and even ones setters.
        // ConvolutionFilter, with 9 properties, accepts 1..18.
        if (spec.family == 0 || spec.family != family || index < 1 || index > 2 * spec.count) continue;
        Object* ctor = c.vm.get(packageObject(c.vm, "flash.filters", Attr::DontEnum | Attr::OnlySwf8), spec.name).asObject();
        Property* table = ctor ? ctor->findOwn("__accessors", true) : nullptr;
        if (!table) return Value();
        return c.vm.get(table->value.asObject(), std::to_string(index));
    }
    // Other families go to the ASnative that was installed before this one, called with an
    // undefined `this`.
    Property* prev = c.callee->findOwn("__previous", true);
    if (prev && argIsFunction(prev->value)) return c.vm.call(prev->value, Value(), c.args);
    return Value();
}

// The BitmapFilter base keeps no data, and its clone answers undefined.
Value bitmapFilterConstruct(NativeCall&) { return Value(); }
Value bitmapFilterClone(NativeCall&) { return Value(); }

// ---- clip filter lists: the placed object's records as script objects and back ----

enum ClassIndex { kBlurIx, kBevelIx, kDropShadowIx, kGlowIx, kGradBevelIx, kGradGlowIx, kConvIx, kDispIx, kCmIx };

// A linear search. -1 makes the helpers below skip names the class lacks.
int propIndex(int cls, std::string_view name) {
    for (int i = 0; i < kClasses[cls].count; ++i)
        if (name == kClasses[cls].props[i].name) return i;
    return -1;
}

// Raw stored form: radians for angles, bytes for alphas, 0/1 for flags.
void putRaw(FilterNative& d, std::string_view name, double v) {
    int i = propIndex(d.cls, name);
    if (i >= 0) d.nums[i] = v;
}
double raw(const FilterNative& d, std::string_view name) {
    int i = propIndex(d.cls, name);
    return i >= 0 ? d.nums[i] : 0.0;
}
void putText(FilterNative& d, std::string_view name, const std::string& t) {
    int i = propIndex(d.cls, name);
    if (i >= 0) d.texts[i] = t;
}
std::string text(const FilterNative& d, std::string_view name) {
    int i = propIndex(d.cls, name);
    return i >= 0 ? d.texts[i] : std::string();
}
// Packs the colour into 24-bit RGB.
double rgb(const format::RGBA& c) { return double(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b); }
format::RGBA rgba(double color, double alpha) {
    const uint32_t v = static_cast<uint32_t>(color);
    // alpha is already a byte here.
    return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), uint8_t(alpha)};
}
// onTop wins over inner: inner and onTop together give "full".
const char* bevelType(bool inner, bool onTop) { return onTop ? "full" : inner ? "inner" : "outer"; }

// Rebuilds native data from a placed object's filter record. Record kinds not handled below leave
// null, which filterListToArray skips.
std::unique_ptr<FilterNative> fromRecord(const format::Filter& f) {
    std::unique_ptr<FilterNative> d;
    // Captures d by reference, so each call must come after freshData.
    auto common = [&](double blurX, double blurY, double strength, uint8_t passes, bool knockout) {
        putRaw(*d, "blurX", blurX);
        putRaw(*d, "blurY", blurY);
        putRaw(*d, "strength", strength);
        putRaw(*d, "quality", passes);
        putRaw(*d, "knockout", knockout);
    };
    if (auto* x = std::get_if<format::DropShadowFilter>(&f)) {
        d = freshData(kDropShadowIx);
        common(x->blurX, x->blurY, x->strength, x->passes, x->knockout);
        putRaw(*d, "distance", x->distance);
        putRaw(*d, "angle", x->angle);
        putRaw(*d, "color", rgb(x->color));
        putRaw(*d, "alpha", x->color.a);
        putRaw(*d, "inner", x->inner);
        // hideObject is the inverse of compositeSource.
        putRaw(*d, "hideObject", !x->compositeSource);
    } else if (auto* x = std::get_if<format::BlurFilter>(&f)) {
        d = freshData(kBlurIx);
        putRaw(*d, "blurX", x->blurX);
        putRaw(*d, "blurY", x->blurY);
        putRaw(*d, "quality", x->passes);
    } else if (auto* x = std::get_if<format::GlowFilter>(&f)) {
        d = freshData(kGlowIx);
        common(x->blurX, x->blurY, x->strength, x->passes, x->knockout);
        putRaw(*d, "color", rgb(x->color));
        putRaw(*d, "alpha", x->color.a);
        putRaw(*d, "inner", x->inner);
    } else if (auto* x = std::get_if<format::BevelFilter>(&f)) {
        d = freshData(kBevelIx);
        common(x->blurX, x->blurY, x->strength, x->passes, x->knockout);
        putRaw(*d, "distance", x->distance);
        putRaw(*d, "angle", x->angle);
        putRaw(*d, "highlightColor", rgb(x->highlightColor));
        putRaw(*d, "highlightAlpha", x->highlightColor.a);
        putRaw(*d, "shadowColor", rgb(x->shadowColor));
        putRaw(*d, "shadowAlpha", x->shadowColor.a);
        putText(*d, "type", bevelType(x->inner, x->onTop));
    } else if (std::holds_alternative<format::GradientGlowFilter>(f) ||
               std::holds_alternative<format::GradientBevelFilter>(f)) {
        const bool bevel = std::holds_alternative<format::GradientBevelFilter>(f);
        // GradientBevelFilter is handled through its GradientGlowFilter base, so the same fields
        // fill both classes.
        const format::GradientGlowFilter& x =
            bevel ? std::get<format::GradientBevelFilter>(f) : std::get<format::GradientGlowFilter>(f);
        d = freshData(bevel ? kGradBevelIx : kGradGlowIx);
        common(x.blurX, x.blurY, x.strength, x.passes, x.knockout);
        putRaw(*d, "distance", x.distance);
        putRaw(*d, "angle", x.angle);
        putText(*d, "type", bevelType(x.inner, x.onTop));
        // At most 16 stops are kept, and stops without a ratio get 0.
        d->stops = static_cast<int>(std::min<size_t>(x.colors.size(), kMaxStops));
        for (int i = 0; i < d->stops; ++i) {
            d->colors[i] = static_cast<uint32_t>(rgb(x.colors[i]));
            d->alphas[i] = x.colors[i].a;
            d->ratios[i] = i < static_cast<int>(x.ratios.size()) ? x.ratios[i] : 0;
        }
    } else if (auto* x = std::get_if<format::ConvolutionFilter>(&f)) {
        d = freshData(kConvIx);
        putRaw(*d, "matrixX", x->matrixX);
        putRaw(*d, "matrixY", x->matrixY);
        // Copied as-is; the length is not fitted to the sides here.
        d->matrix.assign(x->matrix.begin(), x->matrix.end());
        putRaw(*d, "divisor", x->divisor);
        putRaw(*d, "bias", x->bias);
        putRaw(*d, "preserveAlpha", x->preserveAlpha);
        putRaw(*d, "clamp", x->clamp);
        putRaw(*d, "color", rgb(x->defaultColor));
        putRaw(*d, "alpha", x->defaultColor.a);
    } else if (auto* x = std::get_if<format::ColorMatrixFilter>(&f)) {
        d = freshData(kCmIx);
        d->matrix.assign(x->matrix.begin(), x->matrix.end());
    }
    return d;
}

// The reverse of fromRecord, reading the stored raw values.
std::optional<format::Filter> toRecord(const FilterNative& d) {
    auto fill = [&](auto& x) {
        x.blurX = raw(d, "blurX");
        x.blurY = raw(d, "blurY");
        x.strength = raw(d, "strength");
        // quality was clamped to 0..15, so the cast fits.
        x.passes = static_cast<uint8_t>(raw(d, "quality"));
        x.knockout = raw(d, "knockout") != 0;
    };
    switch (d.cls) {
    case kDropShadowIx: {
        format::DropShadowFilter x;
        fill(x);
        x.distance = raw(d, "distance");
        x.angle = raw(d, "angle");
        x.color = rgba(raw(d, "color"), raw(d, "alpha"));
        x.inner = raw(d, "inner") != 0;
        x.compositeSource = raw(d, "hideObject") == 0;
        return x;
    }
    case kBlurIx: {
        format::BlurFilter x;
        x.blurX = raw(d, "blurX");
        x.blurY = raw(d, "blurY");
        x.passes = static_cast<uint8_t>(raw(d, "quality"));
        return x;
    }
    case kGlowIx: {
        format::GlowFilter x;
        fill(x);
        x.color = rgba(raw(d, "color"), raw(d, "alpha"));
        x.inner = raw(d, "inner") != 0;
        return x;
    }
    case kBevelIx: {
        format::BevelFilter x;
        fill(x);
        x.distance = raw(d, "distance");
        x.angle = raw(d, "angle");
        x.highlightColor = rgba(raw(d, "highlightColor"), raw(d, "highlightAlpha"));
        x.shadowColor = rgba(raw(d, "shadowColor"), raw(d, "shadowAlpha"));
        const std::string t = text(d, "type");
        x.inner = t == "inner";
        // "outer" sets neither flag.
        x.onTop = t == "full";
        return x;
    }
    case kGradBevelIx:
    case kGradGlowIx: {
        format::GradientGlowFilter x;
        fill(x);
        x.distance = raw(d, "distance");
        x.angle = raw(d, "angle");
        const std::string t = text(d, "type");
        x.inner = t == "inner";
        x.onTop = t == "full";
        for (int i = 0; i < d.stops; ++i) {
            x.colors.push_back(rgba(d.colors[i], d.alphas[i]));
            x.ratios.push_back(d.ratios[i]);
        }
        if (d.cls == kGradGlowIx) return x;
        format::GradientBevelFilter b;
        static_cast<format::GradientGlowFilter&>(b) = std::move(x);
        return b;
    }
    case kConvIx: {
        format::ConvolutionFilter x;
        x.matrixX = static_cast<uint8_t>(raw(d, "matrixX"));
        x.matrixY = static_cast<uint8_t>(raw(d, "matrixY"));
        for (double m : d.matrix) x.matrix.push_back(static_cast<float>(m));
        // The record's matrix is padded or truncated to exactly matrixX × matrixY entries.
        x.matrix.resize(size_t(x.matrixX) * x.matrixY, 0.0f);
        x.divisor = static_cast<float>(raw(d, "divisor"));
        x.bias = static_cast<float>(raw(d, "bias"));
        x.preserveAlpha = raw(d, "preserveAlpha") != 0;
        x.clamp = raw(d, "clamp") != 0;
        x.defaultColor = rgba(raw(d, "color"), raw(d, "alpha"));
        return x;
    }
    case kCmIx: {
        format::ColorMatrixFilter x;
        // Copies at most 20 entries; any the stored matrix lacks keep the record's own values.
        for (size_t i = 0; i < 20 && i < d.matrix.size(); ++i) x.matrix[i] = static_cast<float>(d.matrix[i]);
        return x;
    }
    default: return std::nullopt; // no record form (displacement map)
    }
}

} // namespace

// Objects get the class prototype so the accessors work. Native data is attached directly, without
// running the constructor.
Value filterListToArray(Vm& vm, const std::vector<format::Filter>& filters) {
    Object* pkg = packageObject(vm, "flash.filters", Attr::DontEnum | Attr::OnlySwf8);
    std::vector<Value> items;
    for (const format::Filter& f : filters) {
        std::unique_ptr<FilterNative> d = fromRecord(f);
        if (!d) continue;
        Object* o = vm.newObject();
        Object* ctor = vm.get(pkg, kClasses[d->cls].name).asObject();
        if (Object* proto = ctor ? vm.get(ctor, "prototype").asObject() : nullptr) o->setProto(proto);
        o->native = std::move(d);
        items.emplace_back(o);
    }
    return vm.newArray(items);
}

std::vector<format::Filter> filterListFromValue(Vm& vm, const Value& v) {
    std::vector<format::Filter> out;
    Object* a = v.asObject();
    // A non-object gives an empty list. Items without filter data, and displacement maps, are
    // skipped: [blur, 5, map] gives one record.
    if (!a) return out;
    for (const Value& item : arrayItems(vm, a))
        if (FilterNative* d = dataOf(item))
            if (auto r = toRecord(*d)) out.push_back(std::move(*r));
    return out;
}

void installFilters(Vm& vm) {
    const uint32_t h = Attr::DontEnum;
    Object* pkg = packageObject(vm, "flash.filters", Attr::DontEnum | Attr::OnlySwf8);
    Object* baseProto = vm.newObject();
    // Every filter prototype below inherits from this one.
    vm.defineClass(pkg, "BitmapFilter", bitmapFilterConstruct, baseProto, h);
    vm.defineMethod(baseProto, "clone", bitmapFilterClone, 0, h);
    for (int cls = 0; cls < static_cast<int>(std::size(kClasses)); ++cls) {
        const ClassSpec& spec = kClasses[cls];
        Object* proto = vm.newObject();
        proto->setProto(baseProto);
        Function* ctor = vm.defineClass(pkg, spec.name, filterConstruct, proto, h);
        ctor->magic = cls;
        Object* accessors = vm.newObject();
        // The hidden accessor table, keyed "1", "2", ..., is shared by the prototype properties
        // and ASnative lookups.
        ctor->defineOwn("__accessors", Value(accessors), Attr::Hidden);
        std::vector<int> order;
        if (spec.listed) {
            std::string names = spec.listed;
            size_t start = 0;
            while (start < names.size()) {
                size_t end = names.find(' ', start);
                if (end == std::string::npos) end = names.size();
                order.push_back(propIndex(cls, std::string_view(names).substr(start, end - start)));
                start = end + 1;
            }
        } else {
            for (int i = 0; i < spec.count; ++i) order.push_back(i);
        }
        // Every accessor function is created in argument order. Only the property order on the
        // prototype follows the listed order.
        for (int i = 0; i < spec.count; ++i) {
            const int magic = cls << kPropBits | i;
            accessors->defineOwn(std::to_string(2 * i + 1), Value(vm.newNative(propGetter, magic)));
            accessors->defineOwn(std::to_string(2 * i + 2), Value(vm.newNative(propSetter, magic)));
        }
        for (int i : order) {
            // Attributes 0 make the slot enumerable. The getter and setter are attached to the
            // slot defineValue just made.
            defineValue(proto, spec.props[i].name, Value(), 0);
            Property& p = *proto->findOwn(spec.props[i].name, true);
            p.getter = vm.get(accessors, std::to_string(2 * i + 1)).asObject();
            p.setter = vm.get(accessors, std::to_string(2 * i + 2)).asObject();
        }
        // Listed by for..in after the properties, as the player does.
        Function* clone = vm.defineMethod(proto, "clone", filterClone, 0, 0);
        // Lets filterClone find this class's prototype.
        clone->defineOwn("__cloneProto", Value(proto), Attr::Hidden);
    }
    // The current ASnative is read before being replaced, so unknown families can still reach it.
    Value previous = vm.get(vm.global, "ASnative");
    Function* native = vm.defineMethod(vm.global, "ASnative", filterNative, 0, Attr::DontEnum);
    if (argIsFunction(previous)) native->defineOwn("__previous", previous, Attr::Hidden);
}

} // namespace yx::avm1
