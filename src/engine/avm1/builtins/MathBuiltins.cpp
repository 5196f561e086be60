// Math: functions and constants.
#include "engine/avm1/Builtins.h"
#include "engine/avm1/Vm.h"

#include <cmath>
#include <iterator>

namespace yx::avm1 {

namespace {

enum MathFn { Abs, Acos, Asin, Atan, Ceil, Cos, Exp, Floor, Log, Round, Sin, Sqrt, Tan };

Value unary(NativeCall& c) {
    if (c.args.empty()) return NAN;
    double x = c.vm.toNumber(c.args[0]);
    // A second argument is converted too (its valueOf runs), then ignored.
    if (c.args.size() > 1) c.vm.toNumber(c.args[1]);
    switch (c.callee ? static_cast<Function*>(c.callee)->magic : 0) {
    case Abs:
        return std::fabs(x);
    case Acos:
        return std::acos(x);
    case Asin:
        return std::asin(x);
    case Atan:
        return std::atan(x);
    case Ceil:
        return std::ceil(x);
    case Cos:
        return std::cos(x);
    case Exp:
        return std::exp(x);
    case Floor:
        return std::floor(x);
    case Log:
        return std::log(x);
    case Round:
        return std::floor(x + 0.5);
    case Sin:
        return std::sin(x);
    case Sqrt:
        return std::sqrt(x);
    case Tan:
        return std::tan(x);
    }
    return NAN;
}

Value atan2Fn(NativeCall& c) {
    double y = c.args.size() > 0 ? c.vm.toNumber(c.args[0]) : NAN;
    double x = c.args.size() > 1 ? c.vm.toNumber(c.args[1]) : NAN;
    return std::atan2(y, x);
}

// Missing arguments count as NaN; the C library's pow rules apply (1 to any power is 1).
Value powFn(NativeCall& c) {
    double x = c.args.size() > 0 ? c.vm.toNumber(c.args[0]) : NAN;
    double y = c.args.size() > 1 ? c.vm.toNumber(c.args[1]) : NAN;
    return std::pow(x, y);
}

// min/max compare two numbers: one argument alone gives NaN (after converting it).
Value minMax(NativeCall& c, bool isMax) {
    if (c.args.empty()) return isMax ? -INFINITY : INFINITY;
    double r = c.vm.toNumber(c.args[0]);
    if (c.args.size() == 1) return NAN;
    double b = c.vm.toNumber(c.args[1]);
    if (std::isnan(r) || std::isnan(b)) return NAN;
    return isMax ? std::max(r, b) : std::min(r, b);
}

Value maxFn(NativeCall& c) { return minMax(c, true); }
Value minFn(NativeCall& c) { return minMax(c, false); }

// Like every Math function, random converts its first two arguments (running valueOf).
Value randomFn(NativeCall& c) {
    for (size_t i = 0; i < c.args.size() && i < 2; ++i) c.vm.toNumber(c.args[i]);
    return static_cast<double>(c.vm.host().random(0x7FFFFFFF)) / 2147483647.0;
}

// An index of the Math family with no function behind it still converts two arguments.
Value missingMathFn(NativeCall& c) {
    for (size_t i = 0; i < c.args.size() && i < 2; ++i) c.vm.toNumber(c.args[i]);
    return NAN;
}

// ASnative(2, 0): whether the script function running now was called by new. Natives
// run in their caller's frame, so call, apply and getters see that function.
Value asNew(NativeCall& c) {
    Frame* f = c.vm.frame();
    return f != nullptr && f->constructing;
}

// ASnative(family, index) hands out the player's native functions by number. Math is
// family 200, numbered in the player's order.
Value asNative(NativeCall& c) {
    if (c.args.size() < 2) return Value();
    const int family = c.vm.toInteger(c.args[0]);
    const int index = c.vm.toInteger(c.args[1]);
    if (family == 2 && index == 0) return c.vm.newNative(asNew);
    if (family != 200 || index < 0) return Value();
    struct Entry {
        NativeFn fn;
        int magic;
    };
    static const Entry math[] = {{unary, Abs},   {minFn, 0},     {maxFn, 0},     {unary, Sin},
                                 {unary, Cos},   {atan2Fn, 0},   {unary, Tan},   {unary, Exp},
                                 {unary, Log},   {unary, Sqrt},  {unary, Round}, {randomFn, 0},
                                 {unary, Floor}, {unary, Ceil},  {unary, Atan},  {unary, Asin},
                                 {unary, Acos},  {powFn, 0}};
    if (static_cast<size_t>(index) >= std::size(math)) return c.vm.newNative(missingMathFn);
    return c.vm.newNative(math[index].fn, math[index].magic);
}

} // namespace

void installMath(Vm& vm) {
    Object* m = vm.newObject();
    vm.global->defineOwn("Math", m, Attr::DontEnum);
    const uint32_t h = Attr::DontEnum | Attr::DontDelete | Attr::ReadOnly;
    struct {
        const char* name;
        int fn;
    } fns[] = {{"abs", Abs},   {"acos", Acos}, {"asin", Asin},   {"atan", Atan}, {"ceil", Ceil},
               {"cos", Cos},   {"exp", Exp},   {"floor", Floor}, {"log", Log},   {"round", Round},
               {"sin", Sin},   {"sqrt", Sqrt}, {"tan", Tan}};
    for (auto& f : fns) vm.defineMethod(m, f.name, unary, f.fn, h);
    vm.defineMethod(m, "atan2", atan2Fn, 0, h);
    vm.defineMethod(m, "pow", powFn, 0, h);
    vm.defineMethod(m, "max", maxFn, 0, h);
    vm.defineMethod(m, "min", minFn, 0, h);
    vm.defineMethod(m, "random", randomFn, 0, h);
    vm.defineMethod(vm.global, "ASnative", asNative, 0, Attr::DontEnum);
    m->defineOwn("E", M_E, h);
    m->defineOwn("LN10", M_LN10, h);
    m->defineOwn("LN2", M_LN2, h);
    m->defineOwn("LOG10E", M_LOG10E, h);
    m->defineOwn("LOG2E", M_LOG2E, h);
    m->defineOwn("PI", M_PI, h);
    m->defineOwn("SQRT1_2", M_SQRT1_2, h);
    m->defineOwn("SQRT2", M_SQRT2, h);
}

} // namespace yx::avm1
