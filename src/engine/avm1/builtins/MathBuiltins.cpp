// Math: functions and constants.
#include "engine/avm1/Builtins.h"

#include <cmath>

namespace yx::avm1 {

namespace {

enum MathFn { Abs, Acos, Asin, Atan, Ceil, Cos, Exp, Floor, Log, Round, Sin, Sqrt, Tan };

Value unary(NativeCall& c) {
    if (c.args.empty()) return NAN;
    double x = c.vm.toNumber(c.args[0]);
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
    if (c.args.size() < 2) return NAN;
    double y = c.vm.toNumber(c.args[0]);
    double x = c.vm.toNumber(c.args[1]);
    return std::atan2(y, x);
}

Value powFn(NativeCall& c) {
    if (c.args.size() < 2) return NAN;
    double x = c.vm.toNumber(c.args[0]);
    double y = c.vm.toNumber(c.args[1]);
    if (std::isnan(y)) return NAN;
    if ((x == 1 || x == -1) && std::isinf(y)) return NAN;
    return std::pow(x, y);
}

Value maxFn(NativeCall& c) {
    double r = -INFINITY;
    for (const Value& v : c.args) {
        double d = c.vm.toNumber(v);
        if (std::isnan(d)) return NAN;
        if (d > r) r = d;
    }
    return r;
}

Value minFn(NativeCall& c) {
    double r = INFINITY;
    for (const Value& v : c.args) {
        double d = c.vm.toNumber(v);
        if (std::isnan(d)) return NAN;
        if (d < r) r = d;
    }
    return r;
}

Value randomFn(NativeCall& c) {
    return static_cast<double>(c.vm.host().random(0x7FFFFFFF)) / 2147483647.0;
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
