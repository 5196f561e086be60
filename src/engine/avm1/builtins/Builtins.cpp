#include "engine/avm1/Builtins.h"

#include "engine/avm1/Convert.h"

namespace yx::avm1 {

void defineValue(Object* o, std::string_view name, const Value& v, uint32_t attrs) {
    if (Property* p = o->findOwn(name, true)) {
        p->value = v;
        p->getter = p->setter = nullptr;
        p->attrs = attrs;
    } else {
        o->defineOwn(name, v, attrs);
    }
}

std::string thisString(NativeCall& c) {
    if (Object* o = c.thisv.asObject(); o && o->kind() == ObjectKind::String)
        return c.vm.toString(o->primitive);
    return c.vm.toString(c.thisv);
}

uint32_t lengthOf(Vm& vm, Object* a) {
    if (!a) return 0;
    if (a->kind() == ObjectKind::Array) return a->arrayLength;
    double d = vm.toNumber(vm.get(a, "length"));
    if (!(d > 0)) return 0;
    return d > 4294967295.0 ? 4294967295u : static_cast<uint32_t>(d);
}

std::vector<Value> arrayItems(Vm& vm, Object* a) {
    std::vector<Value> out;
    uint32_t n = lengthOf(vm, a);
    out.reserve(std::min<uint32_t>(n, 1u << 20));
    for (uint32_t i = 0; i < n; ++i) out.push_back(vm.get(a, indexToString(i)));
    return out;
}

void installBuiltins(Vm& vm) {
    vm.objectProto = vm.make<Object>(nullptr);
    vm.functionProto = vm.make<Object>(vm.objectProto);
    vm.global = vm.make<Object>(vm.objectProto);
    installObject(vm);
    installFunction(vm);
    installArray(vm);
    installString(vm);
    installNumberAndBoolean(vm);
    installMath(vm);
    installDate(vm);
    installError(vm);
    installGlobals(vm);
    installBroadcaster(vm);
    installMovieClip(vm);
}

} // namespace yx::avm1
