// Function, Function.prototype.call and apply.
#include "engine/avm1/Builtins.h"

namespace yx::avm1 {

namespace {

Value functionConstruct(NativeCall& c) {
    // There is no source compiler in the player: Function() makes an empty function.
    auto* f = c.vm.make<Function>(c.vm.functionProto);
    Object* proto = c.vm.newObject();
    proto->defineOwn("constructor", f, Attr::Hidden);
    f->defineOwn("prototype", proto, Attr::Hidden);
    return f;
}

// Function(...) called without new hands back its first argument, or with none an object
// with no prototype at all.
Value functionAsFunction(NativeCall& c) {
    if (!c.args.empty()) return c.args[0];
    return c.vm.make<Object>(nullptr);
}

Value noop(NativeCall&) { return Value(); }

Value functionCall(NativeCall& c) {
    Value thisArg = c.args[0];
    std::vector<Value> rest;
    for (size_t i = 1; i < c.args.size(); ++i) rest.push_back(c.args[i]);
    // No object given: the function runs on _global.
    if (thisArg.isNullish()) thisArg = c.vm.global;
    return c.vm.call(c.thisv, thisArg, Args(rest.data(), rest.size()));
}

Value functionApply(NativeCall& c) {
    Value thisArg = c.args[0];
    std::vector<Value> items;
    if (Object* a = c.args[1].asObject()) items = arrayItems(c.vm, a);
    if (thisArg.isNullish()) thisArg = c.vm.global;
    return c.vm.call(c.thisv, thisArg, Args(items.data(), items.size()));
}

} // namespace

void installFunction(Vm& vm) {
    Object* proto = vm.functionProto;
    auto* ctor = vm.make<Function>(proto);
    ctor->nativeConstruct = functionConstruct;
    ctor->native = functionAsFunction;
    ctor->defineOwn("prototype", proto, Attr::Hidden);
    proto->defineOwn("constructor", ctor, Attr::DontEnum);
    vm.global->defineOwn("Function", ctor, Attr::DontEnum);
    vm.defineMethod(proto, "call", functionCall, 0, Attr::DontEnum | Attr::OnlySwf6);
    vm.defineMethod(proto, "apply", functionApply, 0, Attr::DontEnum | Attr::OnlySwf6);
    (void)noop;
}

} // namespace yx::avm1
