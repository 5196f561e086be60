// Boolean, Number, int and uint. Their values are primitives, not objects: the classes
// convert when called or constructed, and their prototypes serve the primitive values.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/avm2/NumberFormat.h"
#include "engine/avm2/builtins/Builtins.h"

namespace yx::avm2 {

namespace {

Value toBool(Vm& vm, Value, std::span<const Value> a) { return Value::boolean(!a.empty() && vm.toBoolean(a[0])); }
Value toNum(Vm& vm, Value, std::span<const Value> a) { return Value::number(a.empty() ? 0 : vm.toNumber(a[0])); }
Value toInt(Vm& vm, Value, std::span<const Value> a) { return Value::integer(a.empty() ? 0 : vm.toInt32(a[0])); }
Value toUint(Vm& vm, Value, std::span<const Value> a) {
    uint32_t u = a.empty() ? 0 : vm.toUint32(a[0]);
    return u <= 0x7FFFFFFF ? Value::integer(int32_t(u)) : Value::uinteger(u);
}

// The receiver of a Number method as a number; the prototype object itself counts as 0.
double thisNumber(Vm& vm, const Value& self, const char* method) {
    if (self.isNumeric()) return self.numeric();
    if (self.isObject() && (self.asObject() == vm.classes.number->prototype ||
                            self.asObject() == vm.classes.intClass->prototype ||
                            self.asObject() == vm.classes.uintClass->prototype))
        return 0;
    vm.throwTypeError(1004, {method});
}

Value numberToStringM(Vm& vm, Value self, std::span<const Value> a) {
    double d = thisNumber(vm, self, "Number.prototype.toString");
    int radix = a.empty() || a[0].isUndefined() ? 10 : vm.toInt32(a[0]);
    if (radix < 2 || radix > 36) vm.throwRangeError(1003, {std::to_string(radix)});
    return vm.strValue(numberToRadix(d, radix));
}

Value numberValueOf(Vm& vm, Value self, std::span<const Value>) {
    return Value::numberOrInt(thisNumber(vm, self, "Number.prototype.valueOf"));
}

std::string fixExponent(std::string s) {
    // printf writes e+05; ActionScript writes e+5.
    size_t e = s.find('e');
    if (e == std::string::npos) return s;
    std::string mant = s.substr(0, e);
    char sign = s[e + 1];
    int exp = std::atoi(s.c_str() + e + 2);
    return mant + "e" + sign + std::to_string(exp);
}

Value toFixed(Vm& vm, Value self, std::span<const Value> a) {
    double d = thisNumber(vm, self, "Number.prototype.toFixed");
    int digits = a.empty() ? 0 : vm.toInt32(a[0]);
    if (digits < 0 || digits > 20) vm.throwRangeError(1002);
    if (!std::isfinite(d) || std::fabs(d) >= 1e21) return vm.strValue(numberToString(d));
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", digits, d);
    std::string s = buf;
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return vm.strValue(s);
}

Value toExponential(Vm& vm, Value self, std::span<const Value> a) {
    double d = thisNumber(vm, self, "Number.prototype.toExponential");
    int digits = a.empty() || a[0].isUndefined() ? -1 : vm.toInt32(a[0]);
    if (digits < -1 || digits > 20) vm.throwRangeError(1002);
    if (!std::isfinite(d)) return vm.strValue(numberToString(d));
    char buf[128];
    if (digits < 0) {
        // As many digits as needed to tell the number apart.
        std::string shortest = numberToString(d);
        for (int p = 0; p <= 20; ++p) {
            std::snprintf(buf, sizeof buf, "%.*e", p, d);
            if (std::strtod(buf, nullptr) == d) break;
        }
    } else {
        std::snprintf(buf, sizeof buf, "%.*e", digits, d);
    }
    return vm.strValue(fixExponent(buf));
}

Value toPrecision(Vm& vm, Value self, std::span<const Value> a) {
    double d = thisNumber(vm, self, "Number.prototype.toPrecision");
    if (a.empty() || a[0].isUndefined()) return vm.strValue(numberToString(d));
    int p = vm.toInt32(a[0]);
    if (p < 1 || p > 21) vm.throwRangeError(1002);
    if (!std::isfinite(d)) return vm.strValue(numberToString(d));
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.*e", p - 1, d);
    int e = std::atoi(std::strchr(buf, 'e') + 1);
    if (d == 0) e = 0;
    if (e < -6 || e >= p) return vm.strValue(fixExponent(buf));
    std::snprintf(buf, sizeof buf, "%.*f", p - 1 - e, d);
    return vm.strValue(buf);
}

Value booleanToString(Vm& vm, Value self, std::span<const Value>) {
    if (self.isBoolean()) return vm.strValue(self.asBool() ? "true" : "false");
    if (self.isObject() && self.asObject() == vm.classes.boolean->prototype) return vm.strValue("false");
    vm.throwTypeError(1004, {"Boolean.prototype.toString"});
}

Value booleanValueOf(Vm& vm, Value self, std::span<const Value>) {
    if (self.isBoolean()) return self;
    if (self.isObject() && self.asObject() == vm.classes.boolean->prototype) return Value::boolean(false);
    vm.throwTypeError(1004, {"Boolean.prototype.valueOf"});
}

void numberMethods(Vm& vm, ClassObject* c) {
    vm.prototypeMethod(c, "toString", &numberToStringM, 1);
    vm.prototypeMethod(c, "toLocaleString", &numberToStringM, 0);
    vm.prototypeMethod(c, "valueOf", &numberValueOf, 0);
    vm.prototypeMethod(c, "toFixed", &toFixed, 1);
    vm.prototypeMethod(c, "toExponential", &toExponential, 1);
    vm.prototypeMethod(c, "toPrecision", &toPrecision, 1);
}

} // namespace

void installPrimitiveClasses(Vm& vm) {
    CoreClasses& c = vm.classes;
    c.boolean = vm.defineClass("", "Boolean", nullptr, nullptr);
    c.boolean->call = c.boolean->construct = &toBool;
    c.boolean->isFinal = c.boolean->isSealed = true;
    vm.prototypeMethod(c.boolean, "toString", &booleanToString, 0);
    vm.prototypeMethod(c.boolean, "valueOf", &booleanValueOf, 0);
    vm.staticConst(c.boolean, "length", Value::integer(1));

    c.number = vm.defineClass("", "Number", nullptr, nullptr);
    c.number->call = c.number->construct = &toNum;
    numberMethods(vm, c.number);
    vm.staticConst(c.number, "NaN", Value::number(NAN));
    vm.staticConst(c.number, "POSITIVE_INFINITY", Value::number(INFINITY));
    vm.staticConst(c.number, "NEGATIVE_INFINITY", Value::number(-INFINITY));
    vm.staticConst(c.number, "MAX_VALUE", Value::number(std::numeric_limits<double>::max()));
    vm.staticConst(c.number, "MIN_VALUE", Value::number(std::numeric_limits<double>::denorm_min()));
    vm.staticConst(c.number, "length", Value::integer(1));

    c.intClass = vm.defineClass("", "int", nullptr, nullptr);
    c.intClass->call = c.intClass->construct = &toInt;
    numberMethods(vm, c.intClass);
    vm.staticConst(c.intClass, "MAX_VALUE", Value::integer(2147483647));
    vm.staticConst(c.intClass, "MIN_VALUE", Value::integer(-2147483647 - 1));
    vm.staticConst(c.intClass, "length", Value::integer(1));

    c.uintClass = vm.defineClass("", "uint", nullptr, nullptr);
    c.uintClass->call = c.uintClass->construct = &toUint;
    numberMethods(vm, c.uintClass);
    vm.staticConst(c.uintClass, "MAX_VALUE", Value::uinteger(4294967295u));
    vm.staticConst(c.uintClass, "MIN_VALUE", Value::integer(0));
    vm.staticConst(c.uintClass, "length", Value::integer(1));
    for (ClassObject* k : {c.number, c.intClass, c.uintClass}) k->isFinal = k->isSealed = true;
}

} // namespace yx::avm2
