// Math: constants and functions over Numbers.
#include <cmath>
#include <random>

#include "engine/avm2/builtins/Builtins.h"

namespace yx::avm2 {

namespace {

double n(Vm& vm, std::span<const Value> a, size_t i) { return i < a.size() ? vm.toNumber(a[i]) : NAN; }

template <double (*F)(double)> Value unary(Vm& vm, Value, std::span<const Value> a) {
    return Value::numberOrInt(F(n(vm, a, 0)));
}

double roundHalfUp(double x) {
    if (std::isnan(x) || std::isinf(x)) return x;
    double f = std::floor(x);
    double r = x - f >= 0.5 ? f + 1 : f;
    if (r == 0 && (x < 0 || std::signbit(x))) return -0.0;
    return r;
}

Value atan2M(Vm& vm, Value, std::span<const Value> a) { return Value::numberOrInt(std::atan2(n(vm, a, 0), n(vm, a, 1))); }
Value powM(Vm& vm, Value, std::span<const Value> a) {
    double x = n(vm, a, 0), y = n(vm, a, 1);
    if (std::isnan(y)) return Value::number(NAN);
    if ((x == 1 || x == -1) && std::isinf(y)) return Value::number(NAN);
    return Value::numberOrInt(std::pow(x, y));
}

template <bool Max> Value extreme(Vm& vm, Value, std::span<const Value> a) {
    double r = Max ? -INFINITY : INFINITY;
    for (size_t i = 0; i < a.size(); ++i) {
        double x = vm.toNumber(a[i]);
        if (std::isnan(x)) return Value::number(NAN);
        if (Max ? (x > r || (x == 0 && r == 0 && !std::signbit(x))) : (x < r || (x == 0 && r == 0 && std::signbit(x)))) r = x;
    }
    return Value::numberOrInt(r);
}

// A fixed seed keeps runs repeatable; scripts cannot tell the difference.
std::mt19937_64& rng() {
    static std::mt19937_64 g(0x5eed);
    return g;
}

Value randomM(Vm&, Value, std::span<const Value>) {
    return Value::number(std::uniform_real_distribution<double>(0.0, 1.0)(rng()));
}

double absD(double x) { return std::fabs(x); }
double acosD(double x) { return std::acos(x); }
double asinD(double x) { return std::asin(x); }
double atanD(double x) { return std::atan(x); }
double ceilD(double x) { return std::ceil(x); }
double cosD(double x) { return std::cos(x); }
double expD(double x) { return std::exp(x); }
double floorD(double x) { return std::floor(x); }
double logD(double x) { return std::log(x); }
double sinD(double x) { return std::sin(x); }
double sqrtD(double x) { return std::sqrt(x); }
double tanD(double x) { return std::tan(x); }

} // namespace

void installMathClass(Vm& vm) {
    ClassObject* c = vm.defineClass("", "Math", nullptr, nullptr);
    c->isFinal = c->isSealed = true;
    vm.staticConst(c, "E", Value::number(M_E));
    vm.staticConst(c, "LN10", Value::number(M_LN10));
    vm.staticConst(c, "LN2", Value::number(M_LN2));
    vm.staticConst(c, "LOG10E", Value::number(M_LOG10E));
    vm.staticConst(c, "LOG2E", Value::number(M_LOG2E));
    vm.staticConst(c, "PI", Value::number(M_PI));
    vm.staticConst(c, "SQRT1_2", Value::number(M_SQRT1_2));
    vm.staticConst(c, "SQRT2", Value::number(M_SQRT2));
    vm.staticMethod(c, "abs", &unary<absD>, 1);
    vm.staticMethod(c, "acos", &unary<acosD>, 1);
    vm.staticMethod(c, "asin", &unary<asinD>, 1);
    vm.staticMethod(c, "atan", &unary<atanD>, 1);
    vm.staticMethod(c, "ceil", &unary<ceilD>, 1);
    vm.staticMethod(c, "cos", &unary<cosD>, 1);
    vm.staticMethod(c, "exp", &unary<expD>, 1);
    vm.staticMethod(c, "floor", &unary<floorD>, 1);
    vm.staticMethod(c, "log", &unary<logD>, 1);
    vm.staticMethod(c, "round", &unary<roundHalfUp>, 1);
    vm.staticMethod(c, "sin", &unary<sinD>, 1);
    vm.staticMethod(c, "sqrt", &unary<sqrtD>, 1);
    vm.staticMethod(c, "tan", &unary<tanD>, 1);
    vm.staticMethod(c, "atan2", &atan2M, 2);
    vm.staticMethod(c, "pow", &powM, 2);
    vm.staticMethod(c, "max", &extreme<true>, 2);
    vm.staticMethod(c, "min", &extreme<false>, 2);
    vm.staticMethod(c, "random", &randomM, 0);
}

} // namespace yx::avm2
