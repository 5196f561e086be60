// DefineFunction, DefineFunction2, CallFunction, CallMethod.
#include "engine/avm1/Interpreter.h"

#include <algorithm>

namespace yx::avm1 {

Function* makeFunction(Exec& x, std::string name, std::vector<Param> params, size_t bodyStart,
                       size_t bodySize, bool v2, uint16_t flags, uint8_t regCount) {
    Vm& vm = x.vm;
    auto* fn = vm.make<Function>(vm.functionProto);
    fn->code = x.f.code;
    fn->start = bodyStart;
    fn->end = std::min(bodyStart + bodySize, x.f.code->bytes.size());
    fn->params = std::move(params);
    fn->pool = x.f.pool;
    fn->scope = x.f.scope;
    fn->definedIn = x.f.target;
    fn->isV2 = v2;
    fn->flags = flags;
    fn->registerCount = regCount;
    fn->name = std::move(name);
    Object* proto = vm.newObject();
    proto->defineOwn("constructor", fn, Attr::Hidden);
    fn->defineOwn("prototype", proto, Attr::Hidden);
    return fn;
}

namespace {

void finishDefinition(Exec& x, Function* fn, size_t bodyEnd) {
    if (fn->name.empty()) {
        x.push(fn);
    } else {
        x.vm.defineLocal(fn->name, fn);
    }
    x.next = bodyEnd;
}

void opDefineFunction(Exec& x, const uint8_t* d, size_t n) {
    Payload p(d, n);
    std::string name = p.str();
    uint16_t count = p.u16();
    std::vector<Param> params;
    for (uint16_t i = 0; i < count && p.ok(); ++i) params.push_back(Param{p.str(), 0});
    uint16_t size = p.u16();
    if (!p.ok()) return;
    Function* fn = makeFunction(x, std::move(name), std::move(params), x.next, size, false, 0, 4);
    finishDefinition(x, fn, x.next + size);
}

void opDefineFunction2(Exec& x, const uint8_t* d, size_t n) {
    Payload p(d, n);
    std::string name = p.str();
    uint16_t count = p.u16();
    uint8_t regs = p.u8();
    uint16_t flags = p.u16();
    std::vector<Param> params;
    for (uint16_t i = 0; i < count && p.ok(); ++i) {
        uint8_t r = p.u8();
        params.push_back(Param{p.str(), r});
    }
    uint16_t size = p.u16();
    if (!p.ok()) return;
    Function* fn = makeFunction(x, std::move(name), std::move(params), x.next, size, true, flags,
                                regs);
    finishDefinition(x, fn, x.next + size);
}

size_t popCount(Exec& x) {
    double d = x.vm.toNumber(x.pop());
    size_t avail = x.vm.stack().size() - std::min(x.vm.stack().size(), x.f.stackBase);
    if (!(d > 0)) return 0;
    return std::min<size_t>(static_cast<size_t>(std::min(d, 1e9)), avail);
}

// A list whose timeline left the stage (the call itself may have removed it) ends after a
// call, as the player stops running code of removed clips there.
void stopIfBaseRemoved(Exec& x) {
    if (x.f.baseLive && !x.vm.displayOf(x.f.baseTarget)) x.f.returned = true;
}

void opCallFunction(Exec& x, const uint8_t*, size_t) {
    std::string name = x.popString();
    size_t n = popCount(x);
    std::vector<Value> args;
    args.reserve(n);
    for (size_t i = 0; i < n; ++i) args.push_back(x.pop());
    // `this` is the object the function was found on: the timeline, a with-object,
    // even a function's local scope.
    Object* holder = nullptr;
    Value fn = x.vm.getVariable(name, holder);
    Value thisv = holder ? Value(holder) : Value();
    x.push(x.vm.call(fn, thisv, Args(args.data(), args.size())));
    stopIfBaseRemoved(x);
}

void opCallMethod(Exec& x, const uint8_t*, size_t) {
    Value name = x.pop();
    Value obj = x.pop();
    size_t n = popCount(x);
    std::vector<Value> args;
    args.reserve(n);
    for (size_t i = 0; i < n; ++i) args.push_back(x.pop());
    std::string method = name.isUndefined() ? std::string() : x.vm.toString(name);
    Args a(args.data(), args.size());
    if (method.empty()) {
        Object* o = obj.asObject();
        if (o && o->kind() == ObjectKind::Super) {
            x.push(x.vm.callMethod(obj, "", a));
        } else {
            x.push(x.vm.call(obj, Value(), a));
        }
        stopIfBaseRemoved(x);
        return;
    }
    x.push(x.vm.callMethod(obj, method, a));
    // A method of nothing is no call at all.
    if (!obj.isNullish()) stopIfBaseRemoved(x);
}

} // namespace

void registerFunctionOps(OpTable& t) {
    t.set(0x9B, opDefineFunction);
    t.set(0x8E, opDefineFunction2);
    t.set(0x3D, opCallFunction);
    t.set(0x52, opCallMethod);
}

} // namespace yx::avm1
