// Number and Boolean: conversion functions, wrappers, toString(radix), constants.
#include "engine/avm1/Builtins.h"
#include "engine/avm1/Convert.h"

#include <cfloat>
#include <cmath>

namespace yx::avm1 {

namespace {

Value numberConstruct(NativeCall& c) {
    double d = c.args.empty() ? 0.0 : c.vm.toNumber(c.args[0]);
    if (!c.construct) return d;
    if (Object* o = c.thisObject()) {
        o->setKind(ObjectKind::Number);
        o->primitive = d;
    }
    return d; // what super(...) gives back in a subclass
}

Value numberToStringFn(NativeCall& c) {
    Object* o = c.thisObject();
    Value prim = c.thisv;
    if (o) {
        if (o->kind() != ObjectKind::Number) return Value();
        prim = o->primitive;
    }
    double d = c.vm.toNumber(prim);
    int radix = 10;
    if (!c.args.empty() && !c.args[0].isUndefined()) radix = c.vm.toInteger(c.args[0]);
    if (radix < 2 || radix > 36 || radix == 10) return numberToString(d);
    return numberToRadix(d, radix);
}

Value numberValueOf(NativeCall& c) {
    Object* o = c.thisObject();
    if (o && o->kind() == ObjectKind::Number) return o->primitive;
    if (c.thisv.isNumber()) return c.thisv;
    return Value();
}

Value booleanConstruct(NativeCall& c) {
    if (!c.construct && c.args.empty()) return Value(); // Boolean() gives undefined
    bool b = c.args.empty() ? false : c.vm.toBool(c.args[0]);
    if (!c.construct) return b;
    if (Object* o = c.thisObject()) {
        o->setKind(ObjectKind::Boolean);
        o->primitive = b;
    }
    return b;
}

Value booleanToString(NativeCall& c) {
    Object* o = c.thisObject();
    if (o && o->kind() == ObjectKind::Boolean) return o->primitive.asBool() ? "true" : "false";
    if (c.thisv.isBool()) return c.thisv.asBool() ? "true" : "false";
    return Value();
}

Value booleanValueOf(NativeCall& c) {
    Object* o = c.thisObject();
    if (o && o->kind() == ObjectKind::Boolean) return o->primitive;
    if (c.thisv.isBool()) return c.thisv;
    return Value();
}

} // namespace

void installNumberAndBoolean(Vm& vm) {
    vm.numberProto = vm.make<Object>(vm.objectProto, ObjectKind::Number);
    vm.numberProto->primitive = 0.0;
    Function* num = vm.defineClass(vm.global, "Number", numberConstruct, vm.numberProto,
                                   Attr::DontEnum);
    vm.defineMethod(vm.numberProto, "toString", numberToStringFn, 0, Attr::DontEnum);
    vm.defineMethod(vm.numberProto, "valueOf", numberValueOf, 0, Attr::DontEnum);
    const uint32_t k = Attr::DontEnum | Attr::DontDelete | Attr::ReadOnly;
    num->defineOwn("MAX_VALUE", DBL_MAX, k);
    num->defineOwn("MIN_VALUE", 4.9406564584124654e-324, k);
    num->defineOwn("NaN", NAN, k);
    num->defineOwn("NEGATIVE_INFINITY", -INFINITY, k);
    num->defineOwn("POSITIVE_INFINITY", INFINITY, k);

    vm.booleanProto = vm.make<Object>(vm.objectProto, ObjectKind::Boolean);
    vm.booleanProto->primitive = false;
    vm.defineClass(vm.global, "Boolean", booleanConstruct, vm.booleanProto, Attr::DontEnum);
    vm.defineMethod(vm.booleanProto, "toString", booleanToString, 0, Attr::DontEnum);
    vm.defineMethod(vm.booleanProto, "valueOf", booleanValueOf, 0, Attr::DontEnum);
}

} // namespace yx::avm1
