// LocalConnection between the movies of this player. A receiver connects under a name; a
// sender's message is delivered on a later timer pass, to whoever is connected under the
// name then, provided someone also was when it was sent. The sender first hears
// through onStatus whether it did ("status") or not ("error"), then the receiver's method runs.
#include "engine/avm1/Builtins.h"
#include "engine/avm1/Convert.h"

namespace yx::avm1 {

namespace {

// Where the names in use are kept: a hidden table on the constructor, so every movie of
// the player shares it.
Object* registry(Vm& vm) {
    Object* ctor = vm.get(vm.global, "LocalConnection").asObject();
    if (!ctor) return nullptr;
    Property* p = ctor->findOwn("__connections", true);
    if (p && p->value.isObject()) return p->value.asObject();
    Object* table = vm.newObject();
    ctor->defineOwn("__connections", table, Attr::Hidden);
    return table;
}

// Names without a leading underscore belong to the sender's domain.
std::string fullName(const std::string& domain, const std::string& name) {
    std::string n = foldCase(name);
    if (!n.empty() && n[0] == '_') return n;
    return foldCase(domain) + ":" + n;
}

constexpr const char* kDomain = "localhost";

Value lcDomain(NativeCall&) { return kDomain; }

Value lcConnect(NativeCall& c) {
    Vm& vm = c.vm;
    Object* o = c.thisObject();
    if (!o || c.args.empty() || !c.args[0].isString()) return false;
    const std::string& name = c.args[0].asString();
    if (name.empty() || name.find(':') != std::string::npos) return false;
    if (Property* p = o->findOwn("__connectedAs", true); p && !p->value.isUndefined()) return false;
    Object* table = registry(vm);
    if (!table) return false;
    std::string key = fullName(kDomain, name);
    if (Property* p = table->findOwn(key, true); p && p->value.isObject()) return false;
    defineValue(table, key, o, Attr::DontEnum);
    defineValue(o, "__connectedAs", key, Attr::Hidden);
    return true;
}

Value lcClose(NativeCall& c) {
    Object* o = c.thisObject();
    if (!o) return Value();
    Property* p = o->findOwn("__connectedAs", true);
    if (!p || !p->value.isString()) return Value();
    if (Object* table = registry(c.vm)) table->removeOwn(p->value.asString(), true);
    p->value = Value();
    return Value();
}

// Timer callback: args are the sender, the full name, the method, whether anyone was
// connected when it was sent, then the arguments.
Value lcDeliver(NativeCall& c) {
    Vm& vm = c.vm;
    Object* sender = c.args[0].asObject();
    std::string key = vm.toString(c.args[1]);
    std::string method = vm.toString(c.args[2]);
    Object* table = registry(vm);
    Property* p = table ? table->findOwn(key, true) : nullptr;
    Object* receiver = p ? p->value.asObject() : nullptr;
    if (!vm.toBool(c.args[3])) receiver = nullptr;
    // The sender hears first, then the receiver's method runs.
    if (sender) {
        Object* info = vm.newObject();
        info->defineOwn("level", receiver ? "status" : "error");
        Value arg = info;
        Value fn = vm.get(sender, "onStatus");
        if (argIsFunction(fn)) vm.call(fn, sender, Args(&arg, 1));
    }
    if (receiver) {
        std::vector<Value> rest(c.args.begin() + std::min<size_t>(4, c.args.size()), c.args.end());
        Value fn = vm.get(receiver, method);
        if (argIsFunction(fn)) vm.call(fn, receiver, Args(rest.data(), rest.size()));
    }
    return Value();
}

Value lcSend(NativeCall& c) {
    Vm& vm = c.vm;
    Object* o = c.thisObject();
    if (!o || c.args.size() < 2 || !c.args[0].isString() || !c.args[1].isString()) return false;
    const std::string& name = c.args[0].asString();
    const std::string& method = c.args[1].asString();
    if (name.empty() || method.empty()) return false;
    // Methods the player keeps for itself cannot be called from outside.
    for (const char* reserved : {"send", "connect", "close", "allowDomain", "allowInsecureDomain", "domain"})
        if (equalsFolded(method, reserved)) return false;
    std::string key;
    size_t colon = name.find(':');
    if (colon != std::string::npos) key = foldCase(name);
    else key = fullName(kDomain, name);
    Vm::Timer t;
    t.id = deferredTimerId(vm);
    t.interval = 0;
    t.due = vm.host().timerMs();
    t.repeat = false;
    t.fn = vm.newNative(lcDeliver);
    Object* table = registry(vm);
    Property* p = table ? table->findOwn(key, true) : nullptr;
    t.args = {Value(o), Value(key), Value(method), Value(p && p->value.isObject())};
    for (size_t i = 2; i < c.args.size(); ++i) t.args.push_back(c.args[i]);
    vm.timers[t.id] = std::move(t);
    return true;
}

} // namespace

void installLocalConnection(Vm& vm) {
    Function* ctor = vm.defineClass(vm.global, "LocalConnection", [](NativeCall&) { return Value(); },
                                    nullptr, Attr::DontEnum);
    Object* p = vm.get(ctor, "prototype").asObject();
    const uint32_t h = Attr::Hidden;
    vm.defineMethod(p, "connect", lcConnect, 0, h);
    vm.defineMethod(p, "send", lcSend, 0, h);
    vm.defineMethod(p, "close", lcClose, 0, h);
    vm.defineMethod(p, "domain", lcDomain, 0, h);
}

} // namespace yx::avm1
