// Object, Object.prototype (addProperty, watch, hasOwnProperty ...) and ASSetPropFlags.
#include "engine/avm1/Builtins.h"
#include "engine/avm1/ClassRegistry.h"
#include "engine/avm1/Convert.h"

namespace yx::avm1 {

namespace {

Value objectConstruct(NativeCall& c) {
    const Value& a = c.args[0];
    if (c.construct && c.thisv.isObject()) return Value(); // super() from a subclass
    if (a.isObject()) return a;
    if (!a.isNullish() && !c.args.empty()) return c.vm.toObject(a);
    // Object() called as a function makes an object with no prototype at all.
    if (!c.construct) return c.vm.make<Object>(nullptr);
    return c.vm.newObject();
}

Value objectToString(NativeCall& c) {
    Object* o = c.thisObject();
    if (o && o->kind() == ObjectKind::Function) return "[type Function]";
    return "[object Object]";
}

Value objectValueOf(NativeCall& c) { return c.thisv; }

Value hasOwnProperty(NativeCall& c) {
    Object* o = c.thisObject();
    if (!o || c.args.empty()) return false;
    return c.vm.hasOwnProperty(o, c.vm.toString(c.args[0]));
}

Value isPropertyEnumerable(NativeCall& c) {
    Object* o = c.thisObject();
    if (!o || c.args.empty()) return false;
    Property* p = o->findOwn(c.vm.toString(c.args[0]), c.vm.caseSensitive());
    return p && !(p->attrs & Attr::DontEnum) && visibleInVersion(p->attrs, c.vm.version());
}

Value isPrototypeOf(NativeCall& c) {
    Object* o = c.thisObject();
    Object* other = c.args[0].asObject();
    if (!o || !other) return false;
    int n = 0;
    for (Object* p = other->proto(); p && n < 256; p = p->proto(), ++n)
        if (p == o) return true;
    return false;
}

Value addProperty(NativeCall& c) {
    Object* o = c.thisObject();
    if (!o || c.args.size() < 2) return false;
    std::string name = c.vm.toString(c.args[0]);
    const Value& getter = c.args[1];
    const Value& setter = c.args[2];
    if (name.empty() || !argIsFunction(getter)) return false;
    if (!argIsFunction(setter) && !setter.isNull()) return false;
    Property* p = o->findOwn(name, c.vm.caseSensitive());
    // An existing value stays stored under the accessor (array methods still see it).
    if (!p) p = &o->defineOwn(name, Value(), 0);
    p->getter = getter.asObject();
    p->setter = setter.asObject();
    return true;
}

Value watch(NativeCall& c) {
    Object* o = c.thisObject();
    if (!o || c.args.size() < 2 || !argIsFunction(c.args[1])) return false;
    std::string name = c.vm.toString(c.args[0]);
    auto& ws = o->ensureWatches();
    for (auto& w : ws)
        if (c.vm.caseSensitive() ? w.name == name : equalsFolded(w.name, name)) {
            w.callback = c.args[1].asObject();
            w.userData = c.args[2];
            return true;
        }
    ws.push_back(Object::Watch{name, c.args[1].asObject(), c.args[2]});
    return true;
}

Value unwatch(NativeCall& c) {
    Object* o = c.thisObject();
    if (!o || !o->watches()) return false;
    std::string name = c.vm.toString(c.args[0]);
    auto& ws = *o->watches();
    for (size_t i = 0; i < ws.size(); ++i)
        if (c.vm.caseSensitive() ? ws[i].name == name : equalsFolded(ws[i].name, name)) {
            ws.erase(ws.begin() + static_cast<long>(i));
            return true;
        }
    return false;
}

// The table of registered classes, kept on the Object constructor out of scripts' reach.
struct ClassTable : NativeData {
    struct Entry {
        std::string name;
        Object* cls;
    };
    std::vector<Entry> entries;
    void trace(Tracer& t) override {
        for (auto& e : entries) t.mark(e.cls);
    }
};


ClassTable* classTable(Vm& vm, bool create) {
    Object* holder = vm.objectCtor;
    if (!holder) return nullptr;
    auto* table = holder->nativeAs<ClassTable>();
    if (!table && create) {
        holder->native = std::make_unique<ClassTable>();
        table = holder->nativeAs<ClassTable>();
    }
    return table;
}

// registerClass(name, class): a function registers, anything else removes the name.
Value registerClass(NativeCall& c) {
    if (c.args.size() < 2) return false;
    std::string name = c.vm.toString(c.args[0]);
    ClassTable* table = classTable(c.vm, true);
    if (!table) return false;
    auto& entries = table->entries;
    Object* cls = argIsFunction(c.args[1]) ? c.args[1].asObject() : nullptr;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].name != name) continue;
        if (cls) {
            entries[i].cls = cls;
        } else {
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return true;
    }
    if (cls) entries.push_back(ClassTable::Entry{name, cls});
    return true;
}

// ASSetPropFlags(object, names, set, clear): names is null (all), "a,b" or an array.
Value asSetPropFlags(NativeCall& c) {
    Object* o = c.args[0].asObject();
    if (!o) return Value();
    Vm& vm = c.vm;
    const Value& which = c.args[1];
    // The flags are converted before the names (valueOf, then toString, run in that order).
    uint32_t set = static_cast<uint32_t>(vm.toInt32(c.args[2]));
    uint32_t clear = c.args.size() > 3 ? static_cast<uint32_t>(vm.toInt32(c.args[3])) : 0;
    auto apply = [&](uint32_t& attrs) { attrs = (attrs & ~clear) | set; };
    // null means every property; undefined is the name "undefined".
    if (which.isNull()) {
        for (auto& p : o->properties()) apply(p.attrs);
        return Value();
    }
    std::vector<std::string> names;
    if (Object* list = which.asObject(); list && list->kind() == ObjectKind::Array) {
        for (auto& v : arrayItems(vm, list)) names.push_back(vm.toString(v));
    } else {
        std::string s = vm.toString(which);
        size_t start = 0;
        while (start <= s.size()) {
            size_t e = s.find(',', start);
            if (e == std::string::npos) e = s.size();
            names.push_back(s.substr(start, e - start));
            start = e + 1;
        }
    }
    for (auto& n : names) {
        if (equalsFolded(n, "__proto__")) {
            apply(o->protoAttrs);
            continue;
        }
        if (Property* p = o->findOwn(n, vm.caseSensitive())) apply(p->attrs);
    }
    return Value();
}

} // namespace

void installObject(Vm& vm) {
    Object* proto = vm.objectProto;
    auto* ctor = vm.make<Function>(vm.functionProto);
    ctor->nativeConstruct = objectConstruct;
    ctor->defineOwn("prototype", proto, Attr::Hidden);
    proto->defineOwn("constructor", ctor, Attr::DontEnum);
    vm.global->defineOwn("Object", ctor, Attr::DontEnum);
    vm.objectCtor = ctor;

    vm.defineMethod(proto, "toString", objectToString, 0, Attr::DontEnum);
    vm.defineMethod(proto, "toLocaleString", objectToString, 0, Attr::DontEnum);
    vm.defineMethod(proto, "valueOf", objectValueOf, 0, Attr::DontEnum);
    vm.defineMethod(proto, "hasOwnProperty", hasOwnProperty, 0, Attr::DontEnum | Attr::OnlySwf6);
    vm.defineMethod(proto, "isPropertyEnumerable", isPropertyEnumerable, 0,
                    Attr::DontEnum | Attr::OnlySwf6);
    vm.defineMethod(proto, "isPrototypeOf", isPrototypeOf, 0, Attr::DontEnum | Attr::OnlySwf6);
    vm.defineMethod(proto, "addProperty", addProperty, 0, Attr::DontEnum | Attr::OnlySwf6);
    vm.defineMethod(proto, "watch", watch, 0, Attr::DontEnum | Attr::OnlySwf6);
    vm.defineMethod(proto, "unwatch", unwatch, 0, Attr::DontEnum | Attr::OnlySwf6);
    vm.defineMethod(ctor, "registerClass", registerClass, 0, Attr::DontEnum);
    vm.defineMethod(vm.global, "ASSetPropFlags", asSetPropFlags, 0, Attr::DontEnum);
}

Function* registeredClass(Vm& vm, std::string_view exportName, Object* clip) {
    ClassTable* table = classTable(vm, false);
    if (!table || table->entries.empty()) return nullptr;
    DisplayObject* d = vm.displayOf(clip);
    const bool cs = d ? d->swfVersion() >= 7 : vm.caseSensitive();
    for (auto& e : table->entries)
        if (cs ? e.name == exportName : equalsFolded(e.name, exportName))
            return static_cast<Function*>(e.cls);
    return nullptr;
}

void adoptClass(Vm& vm, Object* clip, Function* cls) {
    if (!clip || !cls) return;
    if (Object* proto = vm.get(cls, "prototype").asObject()) clip->setProto(proto);
    defineValue(clip, "__constructor__", cls, Attr::Hidden);
    if (vm.version() < 6) defineValue(clip, "constructor", cls, Attr::Hidden);
}

void constructAsClass(Vm& vm, Object* clip, Function* cls) {
    if (!clip || !cls || cls->isNative()) return;
    vm.invoke(cls, clip, Args(), vm.get(cls, "prototype").asObject(), true);
}

} // namespace yx::avm1
