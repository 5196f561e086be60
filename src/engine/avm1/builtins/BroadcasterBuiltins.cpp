// AsBroadcaster: listener lists for objects (initialize, addListener, broadcastMessage).
#include "engine/avm1/Builtins.h"
#include "engine/avm1/Convert.h"
#include "engine/avm1/Interpreter.h"

namespace yx::avm1 {

namespace {

// The listener list, made anew when a script replaced it with a non-object.
Object* listeners(Vm& vm, Object* o) {
    Object* list = vm.get(o, "_listeners").asObject();
    if (!list) {
        list = vm.newArray();
        vm.put(o, "_listeners", list);
    }
    return list;
}

// Removes the first listener equal (==) to v; true when one went.
bool removeFrom(Vm& vm, Object* list, const Value& v) {
    auto items = arrayItems(vm, list);
    for (size_t i = 0; i < items.size(); ++i) {
        if (!abstractEquals(vm, items[i], v)) continue;
        Value splice = vm.get(list, "splice");
        Value argv[2] = {static_cast<double>(i), 1.0};
        vm.call(splice, list, Args(argv, 2));
        return true;
    }
    return false;
}

Value addListener(NativeCall& c) {
    Object* o = c.thisObject();
    if (!o) return false;
    Object* list = listeners(c.vm, o);
    removeFrom(c.vm, list, c.args[0]);
    Value push = c.vm.get(list, "push");
    c.vm.call(push, list, Args(&c.args[0], 1));
    return true;
}

Value removeListener(NativeCall& c) {
    Object* o = c.thisObject();
    if (!o) return false;
    return removeFrom(c.vm, listeners(c.vm, o), c.args[0]);
}

Value broadcastMessage(NativeCall& c) {
    Object* o = c.thisObject();
    if (!o || c.args.empty()) return Value();
    Object* list = c.vm.get(o, "_listeners").asObject();
    if (!list) return Value();
    std::string name = c.vm.toString(c.args[0]);
    auto items = arrayItems(c.vm, list);
    std::vector<Value> rest(c.args.begin() + 1, c.args.end());
    for (auto& v : items) c.vm.callMethod(v, name, Args(rest.data(), rest.size()));
    return items.empty() ? Value() : Value(true);
}

Value initialize(NativeCall& c) {
    if (Object* o = c.args[0].asObject()) makeBroadcaster(c.vm, o);
    return Value();
}

Value construct(NativeCall&) { return Value(); }

} // namespace

void makeBroadcaster(Vm& vm, Object* o) {
    Object* b = vm.asBroadcaster;
    for (const char* n : {"broadcastMessage", "addListener", "removeListener"})
        defineValue(o, n, vm.get(b, n), Attr::DontEnum);
    defineValue(o, "_listeners", vm.newArray(), Attr::DontEnum);
}

void installBroadcaster(Vm& vm) {
    Function* ctor = vm.defineClass(vm.global, "AsBroadcaster", construct, nullptr, Attr::DontEnum);
    vm.asBroadcaster = ctor;
    vm.defineMethod(ctor, "initialize", initialize, 0, Attr::DontEnum);
    vm.defineMethod(ctor, "addListener", addListener, 0, Attr::DontEnum);
    vm.defineMethod(ctor, "removeListener", removeListener, 0, Attr::DontEnum);
    vm.defineMethod(ctor, "broadcastMessage", broadcastMessage, 0, Attr::DontEnum);
}

} // namespace yx::avm1
