// Arithmetic, comparison, logic and bit operations. The SWF 4 forms convert their
// operands to numbers; the SWF 5 forms (Add2, Less2, Equals2) follow the typed rules.
// Operand conversion order follows the player (it shows through valueOf calls).
#include "engine/avm1/Convert.h"
#include "engine/avm1/Interpreter.h"

#include <cmath>

namespace yx::avm1 {

bool isCallable(const Value& v) {
    Object* o = v.asObject();
    return o && o->kind() == ObjectKind::Function;
}

bool strictEquals(const Value& a, const Value& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case Type::Undefined:
    case Type::Null:
        return true;
    case Type::Bool:
        return a.asBool() == b.asBool();
    case Type::Number:
        // NaN equals NaN in this machine.
        return a.asNumber() == b.asNumber() || (std::isnan(a.asNumber()) && std::isnan(b.asNumber()));
    case Type::String:
        return a.asString() == b.asString();
    case Type::Object:
        return a.asObject() == b.asObject();
    }
    return false;
}

// Clip references name their clips by path: two live clips at one path (same-named
// siblings) are the same clip to a comparison.
static bool sameClipPath(Vm& vm, Object* a, Object* b) {
    if (!vm.displayOf(a) || !vm.displayOf(b)) return false;
    return vm.targetPath(a, false) == vm.targetPath(b, false);
}

bool abstractEquals(Vm& vm, const Value& a, const Value& b) {
    // Objects compare through valueOf; from SWF 6 two objects compare by identity.
    if (a.isObject() && b.isObject() && vm.version() >= 6)
        return a.asObject() == b.asObject() || sameClipPath(vm, a.asObject(), b.asObject());
    if (a.isObject() || b.isObject()) {
        Value pa = a.isObject() ? vm.toPrimitive(a) : a;
        Value pb = b.isObject() ? vm.toPrimitive(b) : b;
        if (pa.isObject() && pb.isObject()) return pa.asObject() == pb.asObject();
        if (pa.isObject() || pb.isObject()) return false;
        return abstractEquals(vm, pa, pb);
    }
    if (a.type() == b.type()) {
        // NaN equals NaN in this machine.
        if (a.isNumber()) return a.asNumber() == b.asNumber() || (std::isnan(a.asNumber()) && std::isnan(b.asNumber()));
        return strictEquals(a, b);
    }
    if (a.isNullish() && b.isNullish()) return true;
    if (a.isNullish() || b.isNullish()) return false;
    // Mixed types compare as numbers, where NaN matches nothing.
    if ((a.isNumber() || a.isString() || a.isBool()) && (b.isNumber() || b.isString() || b.isBool())) {
        if (a.isString() && b.isBool()) {
            double nb = b.asBool() ? 1.0 : 0.0;
            return vm.toNumber(a) == nb;
        }
        if (a.isBool() && b.isString()) {
            double na = a.asBool() ? 1.0 : 0.0;
            return na == vm.toNumber(b);
        }
        return vm.toNumber(a) == vm.toNumber(b);
    }
    return false;
}

// An operand of + : from SWF 6 a Date asks its toString (undefined when it has none),
// everything else valueOf.
static Value addOperand(Vm& vm, const Value& v) {
    Object* o = v.asObject();
    if (!o || o->kind() != ObjectKind::Date || vm.version() < 6) return vm.toPrimitive(v);
    Value fn = vm.get(o, "toString");
    Object* f = fn.asObject();
    if (!f || f->kind() != ObjectKind::Function) return Value();
    return vm.call(fn, v, Args());
}

Value addValues(Vm& vm, const Value& a, const Value& b) {
    Value pb = addOperand(vm, b);
    Value pa = addOperand(vm, a);
    // When valueOf gave an object back, the original operand is converted again.
    const Value& ca = pa.isObject() ? a : pa;
    const Value& cb = pb.isObject() ? b : pb;
    if (pa.isString() || pb.isString()) {
        std::string sa = vm.toString(ca);
        std::string sb = vm.toString(cb);
        vm.checkStringSize(uint64_t(sa.size()) + sb.size());
        return sa + sb;
    }
    double na = vm.toNumber(ca);
    return na + vm.toNumber(cb);
}

Value abstractLess(Vm& vm, const Value& a, const Value& b) {
    // An operand that stays an object ends the comparison: a display object gives
    // undefined, any other object false (the second operand is then not converted).
    auto objectResult = [&](const Value& p) {
        return vm.displayOf(p.asObject()) ? Value() : Value(false);
    };
    Value pa = vm.toPrimitive(a);
    if (pa.isObject()) return objectResult(pa);
    Value pb = vm.toPrimitive(b);
    if (pb.isObject()) return objectResult(pb);
    if (pa.isString() && pb.isString()) return compareByCodePoint(pa.asString(), pb.asString()) < 0;
    double na = vm.toNumber(pa), nb = vm.toNumber(pb);
    if (std::isnan(na) || std::isnan(nb)) return Value();
    return na < nb;
}

namespace {

// SWF 4 numeric ops: the movie version decides NaN vs 0 for bad strings.
void opAdd(Exec& x, const uint8_t*, size_t) {
    Value b = x.pop(), a = x.pop();
    double na = x.vm.toNumber(a);
    double nb = x.vm.toNumber(b);
    x.push(na + nb);
}

void opSubtract(Exec& x, const uint8_t*, size_t) {
    Value b = x.pop(), a = x.pop();
    double nb = x.vm.toNumber(b);
    double na = x.vm.toNumber(a);
    x.push(na - nb);
}

void opMultiply(Exec& x, const uint8_t*, size_t) {
    Value b = x.pop(), a = x.pop();
    double na = x.vm.toNumber(a);
    double nb = x.vm.toNumber(b);
    x.push(na * nb);
}

void opDivide(Exec& x, const uint8_t*, size_t) {
    Value b = x.pop(), a = x.pop();
    double nb = x.vm.toNumber(b);
    double na = x.vm.toNumber(a);
    if (nb == 0 && x.f.version < 5) {
        x.push("#ERROR#");
        return;
    }
    x.push(na / nb);
}

void opModulo(Exec& x, const uint8_t*, size_t) {
    Value b = x.pop(), a = x.pop();
    double nb = x.vm.toNumber(b);
    double na = x.vm.toNumber(a);
    x.push(std::fmod(na, nb));
}

void opEquals(Exec& x, const uint8_t*, size_t) {
    Value b = x.pop(), a = x.pop();
    double nb = x.vm.toNumber(b);
    double na = x.vm.toNumber(a);
    x.pushBool(na == nb);
}

void opLess(Exec& x, const uint8_t*, size_t) {
    Value b = x.pop(), a = x.pop();
    double na = x.vm.toNumber(a);
    double nb = x.vm.toNumber(b);
    x.pushBool(na < nb);
}

void opAnd(Exec& x, const uint8_t*, size_t) {
    Value b = x.pop(), a = x.pop();
    bool ba = x.vm.toBool(a);
    bool bb = x.vm.toBool(b);
    x.pushBool(ba && bb);
}

void opOr(Exec& x, const uint8_t*, size_t) {
    Value b = x.pop(), a = x.pop();
    bool ba = x.vm.toBool(a);
    bool bb = x.vm.toBool(b);
    x.pushBool(ba || bb);
}

void opNot(Exec& x, const uint8_t*, size_t) {
    Value a = x.pop();
    x.pushBool(!x.vm.toBool(a));
}

void opAdd2(Exec& x, const uint8_t*, size_t) {
    Value b = x.pop(), a = x.pop();
    x.push(addValues(x.vm, a, b));
}

void opLess2(Exec& x, const uint8_t*, size_t) {
    Value b = x.pop(), a = x.pop();
    x.push(abstractLess(x.vm, a, b));
}

void opGreater(Exec& x, const uint8_t*, size_t) {
    Value b = x.pop(), a = x.pop();
    x.push(abstractLess(x.vm, b, a));
}

void opEquals2(Exec& x, const uint8_t*, size_t) {
    Value b = x.pop(), a = x.pop();
    x.pushBool(abstractEquals(x.vm, a, b));
}

void opStrictEquals(Exec& x, const uint8_t*, size_t) {
    Value b = x.pop(), a = x.pop();
    x.pushBool(strictEquals(a, b) || (a.isObject() && b.isObject() && sameClipPath(x.vm, a.asObject(), b.asObject())));
}

void opIncrement(Exec& x, const uint8_t*, size_t) { x.push(x.popNumber() + 1); }
void opDecrement(Exec& x, const uint8_t*, size_t) { x.push(x.popNumber() - 1); }

void opToInteger(Exec& x, const uint8_t*, size_t) {
    double d = x.popNumber();
    x.push(static_cast<double>(doubleToInt32(d)));
}

void opToNumber(Exec& x, const uint8_t*, size_t) { x.push(x.popNumber()); }
void opToString(Exec& x, const uint8_t*, size_t) { x.push(x.popString()); }

void opTypeOf(Exec& x, const uint8_t*, size_t) { x.push(x.vm.typeOf(x.pop())); }

template <int Kind> void opBit(Exec& x, const uint8_t*, size_t) {
    Value b = x.pop(), a = x.pop();
    int32_t ib = x.vm.toInt32(b);
    int32_t ia = x.vm.toInt32(a);
    switch (Kind) {
    case 0:
        x.push(static_cast<double>(ia & ib));
        break;
    case 1:
        x.push(static_cast<double>(ia | ib));
        break;
    case 2:
        x.push(static_cast<double>(ia ^ ib));
        break;
    case 3:
        x.push(static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(ia) << (ib & 31))));
        break;
    case 4:
        x.push(static_cast<double>(ia >> (ib & 31)));
        break;
    case 5:
        // Players before SWF 9 hand the result back as a signed integer.
        if (x.f.version <= 8)
            x.push(static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(ia) >> (ib & 31))));
        else
            x.push(static_cast<double>(static_cast<uint32_t>(ia) >> (ib & 31)));
        break;
    }
}

} // namespace

void registerArithmeticOps(OpTable& t) {
    t.set(0x0A, opAdd);
    t.set(0x0B, opSubtract);
    t.set(0x0C, opMultiply);
    t.set(0x0D, opDivide);
    t.set(0x0E, opEquals);
    t.set(0x0F, opLess);
    t.set(0x10, opAnd);
    t.set(0x11, opOr);
    t.set(0x12, opNot);
    t.set(0x18, opToInteger);
    t.set(0x3F, opModulo);
    t.set(0x44, opTypeOf);
    t.set(0x47, opAdd2);
    t.set(0x48, opLess2);
    t.set(0x49, opEquals2);
    t.set(0x4A, opToNumber);
    t.set(0x4B, opToString);
    t.set(0x50, opIncrement);
    t.set(0x51, opDecrement);
    t.set(0x60, opBit<0>);
    t.set(0x61, opBit<1>);
    t.set(0x62, opBit<2>);
    t.set(0x63, opBit<3>);
    t.set(0x64, opBit<4>);
    t.set(0x65, opBit<5>);
    t.set(0x66, opStrictEquals);
    t.set(0x67, opGreater);
}

} // namespace yx::avm1
