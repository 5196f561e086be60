// Members, object and array literals, new, enumeration, instanceof and the AS2
// class support actions (Extends, CastOp, ImplementsOp).
#include "engine/avm1/Interpreter.h"

#include <algorithm>

namespace yx::avm1 {

namespace {

// Argument count from the stack, never more than the stack holds.
size_t popCount(Exec& x) {
    double d = x.vm.toNumber(x.pop());
    size_t avail = x.vm.stack().size() - std::min(x.vm.stack().size(), x.f.stackBase);
    if (!(d > 0)) return 0;
    return std::min<size_t>(static_cast<size_t>(std::min(d, 1e9)), avail);
}

std::vector<Value> popArgs(Exec& x, size_t n) {
    std::vector<Value> args;
    args.reserve(n);
    for (size_t i = 0; i < n; ++i) args.push_back(x.pop());
    return args;
}

void opGetMember(Exec& x, const uint8_t*, size_t) {
    Value name = x.pop();
    Value obj = x.pop();
    x.push(x.vm.getMember(obj, x.vm.toString(name)));
}

void opSetMember(Exec& x, const uint8_t*, size_t) {
    Value v = x.pop();
    Value name = x.pop();
    Value obj = x.pop();
    x.vm.setMember(obj, x.vm.toString(name), v);
}

// As after calls: a list whose timeline was removed under it ends here.
void stopIfBaseRemoved(Exec& x) {
    if (x.f.baseLive && !x.vm.displayOf(x.f.baseTarget)) x.f.returned = true;
}

void opNewObject(Exec& x, const uint8_t*, size_t) {
    std::string name = x.popString();
    size_t n = popCount(x);
    auto args = popArgs(x, n);
    Value ctor = x.vm.getVariable(name);
    x.push(x.vm.construct(ctor, Args(args.data(), args.size())));
    stopIfBaseRemoved(x);
}

void opNewMethod(Exec& x, const uint8_t*, size_t) {
    Value name = x.pop();
    Value obj = x.pop();
    size_t n = popCount(x);
    auto args = popArgs(x, n);
    Value ctor;
    std::string s = name.isUndefined() ? std::string() : x.vm.toString(name);
    ctor = s.empty() ? obj : x.vm.getMember(obj, s);
    x.push(x.vm.construct(ctor, Args(args.data(), args.size())));
    if (!obj.isNullish()) stopIfBaseRemoved(x);
}

void opInitObject(Exec& x, const uint8_t*, size_t) {
    size_t n = 0;
    {
        double d = x.vm.toNumber(x.pop());
        size_t avail = x.vm.stack().size() - std::min(x.vm.stack().size(), x.f.stackBase);
        n = d > 0 ? std::min<size_t>(static_cast<size_t>(std::min(d, 1e9)), avail / 2) : 0;
    }
    Object* o = x.vm.newObject();
    for (size_t i = 0; i < n; ++i) {
        Value v = x.pop();
        std::string name = x.popString();
        x.vm.put(o, name, v);
    }
    x.push(o);
}

void opInitArray(Exec& x, const uint8_t*, size_t) {
    // A count beyond what the stack holds makes nothing and takes nothing.
    double d = x.vm.toNumber(x.pop());
    size_t avail = x.vm.stack().size() - std::min(x.vm.stack().size(), x.f.stackBase);
    if (!(d >= 0) || d > static_cast<double>(avail)) {
        x.push(Value());
        return;
    }
    size_t n = static_cast<size_t>(d);
    auto items = popArgs(x, n);
    x.push(x.vm.newArray(items));
}

// The list of names starts with an undefined marker the loop stops at.
void pushEnumeration(Exec& x, const Value& v, Value terminator) {
    x.push(std::move(terminator));
    Object* o = v.asObject();
    if (!o) return;
    auto names = x.vm.enumerate(o);
    for (size_t i = names.size(); i-- > 0;) x.push(std::move(names[i]));
}

void opEnumerate(Exec& x, const uint8_t*, size_t) {
    std::string name = x.popString();
    pushEnumeration(x, x.vm.getVariable(name), Value());
}

void opEnumerate2(Exec& x, const uint8_t*, size_t) { pushEnumeration(x, x.pop(), Value()); }

void opInstanceOf(Exec& x, const uint8_t*, size_t) {
    Value ctor = x.pop();
    Value obj = x.pop();
    x.push(x.vm.isInstanceOf(obj.asObject(), ctor.asObject()));
}

void opExtends(Exec& x, const uint8_t*, size_t) {
    Value superclass = x.pop();
    Value subclass = x.pop();
    Object* sub = subclass.asObject();
    Object* sup = superclass.asObject();
    if (!sub || !sup) return;
    Object* proto = x.vm.make<Object>(x.vm.get(sup, "prototype").asObject());
    proto->defineOwn("__constructor__", sup, Attr::Hidden);
    x.vm.put(sub, "prototype", proto);
}

void opCastOp(Exec& x, const uint8_t*, size_t) {
    Value obj = x.pop();
    Value ctor = x.pop();
    Object* o = obj.asObject();
    x.push(o && x.vm.isInstanceOf(o, ctor.asObject()) ? obj : Value::null());
}

void opImplementsOp(Exec& x, const uint8_t*, size_t) {
    Value ctor = x.pop();
    size_t n = popCount(x);
    auto ifaces = popArgs(x, n);
    Object* c = ctor.asObject();
    if (!c) return;
    Object* proto = x.vm.get(c, "prototype").asObject();
    if (!proto) return;
    proto->interfaces.clear();
    for (auto& i : ifaces)
        if (Object* io = i.asObject()) proto->interfaces.push_back(io);
}

void opTargetPath(Exec& x, const uint8_t*, size_t) {
    Value v = x.pop();
    Object* o = v.asObject();
    if (o && x.vm.displayOf(o)) {
        x.push(x.vm.targetPath(o, false));
    } else {
        x.push(Value());
    }
}

} // namespace

void registerObjectOps(OpTable& t) {
    t.set(0x4E, opGetMember);
    t.set(0x4F, opSetMember);
    t.set(0x40, opNewObject);
    t.set(0x53, opNewMethod);
    t.set(0x43, opInitObject);
    t.set(0x42, opInitArray);
    t.set(0x46, opEnumerate);
    t.set(0x55, opEnumerate2);
    t.set(0x54, opInstanceOf);
    t.set(0x69, opExtends);
    t.set(0x2B, opCastOp);
    t.set(0x2C, opImplementsOp);
    t.set(0x45, opTargetPath);
}

} // namespace yx::avm1
