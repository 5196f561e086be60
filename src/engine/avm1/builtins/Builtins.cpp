#include "engine/avm1/Builtins.h"

#include "engine/avm1/Convert.h"
#include "engine/avm1/VersionTable.h"
#include "engine/avm1/builtins/TextBuiltins.h"
#include "engine/avm1/builtins/BitmapData.h"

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

int32_t lengthOf(Vm& vm, Object* a) {
    if (!a) return 0;
    if (a->kind() == ObjectKind::Array) return a->arrayLength;
    return vm.toInt32(vm.get(a, "length"));
}

std::vector<Value> arrayItems(Vm& vm, Object* a) {
    std::vector<Value> out;
    int32_t n = lengthOf(vm, a);
    if (n <= 0) return out;
    vm.checkArrayItems(static_cast<uint64_t>(n));
    out.reserve(static_cast<size_t>(std::min<int32_t>(n, 1 << 20)));
    for (int32_t i = 0; i < n; ++i) {
        // Own elements are read as stored (a getter added over one does not apply).
        std::string key = std::to_string(i);
        if (Property* p = a->findOwn(key, true))
            out.push_back(p->value);
        else
            out.push_back(vm.get(a, key));
    }
    return out;
}

void defineAccessor(Vm& vm, Object* o, std::string_view name, NativeFn getter, NativeFn setter,
                    uint32_t attrs) {
    Property& p = o->defineOwn(name, Value(), attrs);
    p.getter = vm.newNative(getter);
    p.setter = setter ? vm.newNative(setter) : nullptr;
}

Object* packageObject(Vm& vm, std::string_view path, uint32_t attrs) {
    Object* cur = vm.global;
    size_t start = 0;
    while (start <= path.size()) {
        size_t e = path.find('.', start);
        if (e == std::string_view::npos) e = path.size();
        std::string part(path.substr(start, e - start));
        Property* p = cur->findOwn(part, true);
        Object* next = p ? p->value.asObject() : nullptr;
        if (!next) {
            next = vm.newObject();
            cur->defineOwn(part, next, cur == vm.global ? attrs : Attr::DontEnum);
        }
        cur = next;
        start = e + 1;
    }
    return cur;
}

void installBuiltins(Vm& vm) {
    vm.objectProto = vm.make<Object>(nullptr);
    vm.objectProto->deleteProtoSlot(); // the root of every chain has no __proto__
    vm.functionProto = vm.make<Object>(vm.objectProto);
    // _global has no prototype: it answers only its own names.
    vm.global = vm.make<Object>(nullptr);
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
    installGeom(vm);
    installXml(vm);
    installPlayerObjects(vm);
    installLoading(vm); // after the classes it adds loading to
    // text fields
    installTextFormat(vm);
    installTextField(vm);
    installStyleSheet(vm);
    installTextSnapshot(vm);
    installSelection(vm);
    installBitmapData(vm);
    installBitmapSupport(vm);
    installFilters(vm);
    installSound(vm);
    installFileReference(vm);
    installContextMenu(vm);
    installLocalConnection(vm);
    installExternalInterface(vm);
    installSharedObject(vm);
    installNetStream(vm);
    installPlayerExtras(vm);
    installAsNative(vm); // numbers the built-ins above
    applyVersionTable(vm); // last: the table marks members every installer above made
}

} // namespace yx::avm1
