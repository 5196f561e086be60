// Error: message/name and toString.
#include "engine/avm1/Builtins.h"

namespace yx::avm1 {

namespace {

Value errorConstruct(NativeCall& c) {
    Object* o = c.thisObject();
    // Without new, a fresh object is built from the callee's prototype, falling back to
    // errorProto, and that object is returned. With new, the returned undefined leaves the
    // constructed `this` as the result. An undefined message is never stored, so the inherited
    // "Error" shows.
    if (!c.construct || !o) {
        // Error("x") without new still makes an error object.
        Object* proto = c.vm.get(c.callee, "prototype").asObject();
        o = c.vm.make<Object>(proto ? proto : c.vm.errorProto);
        if (!c.args.empty() && !c.args[0].isUndefined()) c.vm.put(o, "message", c.args[0]);
        return o;
    }
    o->setKind(ObjectKind::Error);
    if (!c.args.empty() && !c.args[0].isUndefined()) c.vm.put(o, "message", c.args[0]);
    return Value();
}

Value errorToString(NativeCall& c) {
    Object* o = c.thisObject();
    if (!o) return Value();
    // Only message is used; name is not. new Error("x").toString() gives "x", and new
    // Error().toString() gives the prototype's "Error".
    return c.vm.toString(c.vm.get(o, "message"));
}

} // namespace

void installError(Vm& vm) {
    // The prototype must exist before defineClass, which links it as Error.prototype.
    vm.errorProto = vm.make<Object>(vm.objectProto);
    vm.defineClass(vm.global, "Error", errorConstruct, vm.errorProto, Attr::DontEnum);
    vm.errorProto->defineOwn("message", "Error", Attr::DontEnum);
    vm.errorProto->defineOwn("name", "Error", Attr::DontEnum);
    vm.defineMethod(vm.errorProto, "toString", errorToString, 0, Attr::DontEnum);
}

} // namespace yx::avm1
