// Classes made by bytecode (newclass), their traits, and types: resolution, coercion, tests.
#include <cmath>
#include <cstdio>

#include "engine/avm2/Vm.h"

namespace yx::avm2 {

namespace {

std::u16string methodName(const std::u16string& owner, const abc::Trait& tr, const std::u16string& local, bool isStatic) {
    std::u16string s = owner + (isStatic ? u"$/" : u"/");
    if (tr.kind == abc::TraitKind::Getter) s += u"get ";
    if (tr.kind == abc::TraitKind::Setter) s += u"set ";
    return s + local;
}

std::u16string dotted(const ClassObject* c) {
    if (!c->ns || c->ns->uri.empty()) return c->name;
    return c->ns->uri + u"." + c->name;
}

} // namespace

void Vm::fillTraits(Traits* t, AbcUnit& unit, const std::vector<abc::Trait>& traits, Scope* scope,
                    ClassObject* declaring, bool isStatic, Object* holder) {
    const uint32_t baseSlots = uint32_t(t->slots.size());
    const std::u16string owner = declaring ? declaring->qualifiedName() : u"global";
    for (const abc::Trait& tr : traits) {
        const RtMultiname& mn = unit.multinames[tr.name];
        if (!mn.local) continue;
        const std::u16string& local = mn.local->text;
        const Ns* ns = mn.nss.empty() ? publicNs : mn.nss[0];
        switch (tr.kind) {
        case abc::TraitKind::Slot:
        case abc::TraitKind::Const:
        case abc::TraitKind::Class:
        case abc::TraitKind::Function: {
            uint32_t idx = tr.slotId ? baseSlots + tr.slotId - 1 : uint32_t(t->slots.size());
            if (idx > 1000000) continue; // absurd slot id: ignore rather than allocate
            if (idx >= t->slots.size()) t->slots.resize(idx + 1);
            SlotInfo si;
            si.unit = &unit;
            si.typeName = tr.typeName;
            if (tr.kind == abc::TraitKind::Function) {
                MethodRef ref{method(unit, tr.index), nullptr, scope};
                si.initial = Value::object(newFunction(ref, int(ref.method->info->paramTypes.size())));
            } else if (tr.kind == abc::TraitKind::Class) {
                si.initial = Value::null();
                si.typeResolved = true;
            } else if (tr.value.index != 0 || tr.value.kind != abc::ConstKind::Undefined) {
                si.initial = constant(unit, tr.value);
            } else if (tr.typeName == 0) {
                si.initial = Value();
            } else {
                const RtMultiname& type = unit.multinames[tr.typeName];
                std::u16string tn = type.local ? type.local->text : u"*";
                bool topLevel = type.anyNs || (!type.nss.empty() && type.nss[0]->isPublic());
                if (topLevel && (tn == u"int" || tn == u"uint")) si.initial = Value::integer(0);
                else if (topLevel && tn == u"Number") si.initial = Value::number(NAN);
                else if (topLevel && tn == u"Boolean") si.initial = Value::boolean(false);
                else if (tn == u"*") si.initial = Value();
                else si.initial = Value::null();
            }
            t->slots[idx] = si;
            BindingKind k = tr.kind == abc::TraitKind::Const ? BindingKind::Const
                            : tr.kind == abc::TraitKind::Class ? BindingKind::Class : BindingKind::Slot;
            t->add(local, Binding{ns, k, idx});
            break;
        }
        case abc::TraitKind::Method:
        case abc::TraitKind::Getter:
        case abc::TraitKind::Setter: {
            Method* m = method(unit, tr.index);
            m->declaringClass = declaring;
            m->isStatic = isStatic;
            m->displayName = declaring || holder ? methodName(owner, tr, local, isStatic) : local;
            MethodRef ref{m, nullptr, scope};
            const Binding* existing = t->find(local, ns);
            if (tr.kind == abc::TraitKind::Method) {
                if (existing && existing->kind == BindingKind::Method) {
                    t->methods[existing->method] = ref;
                } else {
                    t->methods.push_back(ref);
                    Binding b{ns, BindingKind::Method};
                    b.method = uint32_t(t->methods.size() - 1);
                    t->add(local, b);
                }
            } else {
                Binding b = existing && existing->kind == BindingKind::Accessor ? *existing : Binding{ns, BindingKind::Accessor};
                t->methods.push_back(ref);
                uint32_t i = uint32_t(t->methods.size() - 1);
                if (tr.kind == abc::TraitKind::Getter) b.method = i;
                else b.setter = i;
                t->add(local, b);
            }
            break;
        }
        }
    }
}

ClassObject* Vm::newClass(AbcUnit& unit, uint32_t idx, ClassObject* base, Scope* scope) {
    const abc::AbcFile& f = *unit.file;
    const abc::Instance& inst = f.instances[idx];
    const abc::Class& ci = f.classes[idx];
    const RtMultiname& mn = unit.multinames[inst.name];

    auto* cls = heap.make<ClassObject>(newTraits(classes.cls->instanceTraits), classes.cls->prototype);
    cls->cls = classes.cls;
    cls->name = mn.local ? mn.local->text : u"";
    cls->ns = mn.nss.empty() ? publicNs : mn.nss[0];
    cls->base = base;
    cls->isInterface = inst.flags & abc::ClassInterface;
    cls->isFinal = inst.flags & abc::ClassFinal;
    cls->isSealed = inst.flags & abc::ClassSealed;
    if (base) {
        if (base->isFinal) throwError(classes.verifyError, 1103, {toUtf8(cls->qualifiedName()), toUtf8(base->qualifiedName())});
        if (base->isInterface) throwError(classes.verifyError, 1110, {toUtf8(cls->qualifiedName()), toUtf8(base->qualifiedName())});
        cls->alloc = base->alloc;
        cls->interfaces = base->interfaces;
    }
    Scope* classScope = newScope(scope, Value::object(cls), false);

    Traits* it = newTraits(base ? base->instanceTraits : nullptr);
    it->owner = cls;
    if (inst.flags & abc::ClassProtectedNs) it->protectedNs = unit.namespaces[inst.protectedNs];
    // Inherited protected members answer to this class's protected namespace too.
    if (base && base->instanceTraits->protectedNs && it->protectedNs) {
        std::vector<std::pair<std::u16string, Binding>> extra;
        for (auto& [local, list] : it->names)
            for (const Binding& b : list)
                if (b.ns == base->instanceTraits->protectedNs) {
                    Binding c = b;
                    c.ns = it->protectedNs;
                    extra.emplace_back(local, c);
                }
        for (auto& [local, b] : extra) it->add(local, b);
    }
    fillTraits(it, unit, inst.traits, classScope, cls, false, nullptr);
    cls->instanceTraits = it;

    for (uint32_t i : inst.interfaces) {
        ClassObject* iface = resolveClass(unit, i);
        if (!iface) continue;
        for (ClassObject* x : {iface}) {
            bool have = false;
            for (auto* y : cls->interfaces) have |= y == x;
            if (!have) cls->interfaces.push_back(x);
        }
        for (ClassObject* x : iface->interfaces) {
            bool have = false;
            for (auto* y : cls->interfaces) have |= y == x;
            if (!have) cls->interfaces.push_back(x);
        }
    }
    // Calls through an interface's namespace reach the public implementation.
    if (!cls->isInterface)
        for (ClassObject* iface : cls->interfaces)
            for (auto& [local, list] : iface->instanceTraits->names)
                for (const Binding& b : list) {
                    if (it->find(local, b.ns)) continue;
                    if (const Binding* pub = it->find(local, publicNs)) {
                        Binding c = *pub;
                        c.ns = b.ns;
                        it->add(local, c);
                    }
                }

    cls->prototype = heap.make<Object>(nullptr, base ? base->prototype : classes.object->prototype);
    cls->prototype->dyn.set(str("constructor"), Value::object(cls), true);
    Method* init = method(unit, inst.init);
    init->declaringClass = cls;
    init->displayName = cls->qualifiedName();
    cls->init = MethodRef{init, nullptr, classScope};

    fillTraits(cls->traits, unit, ci.traits, classScope, cls, true, cls);
    cls->slots.resize(cls->traits->slots.size());
    for (size_t i = 0; i < cls->traits->slots.size(); ++i) cls->slots[i] = cls->traits->slots[i].initial;
    unit.classes[idx] = cls;

    Method* cinit = method(unit, ci.init);
    cinit->declaringClass = cls;
    cinit->isStatic = true;
    cinit->displayName = cls->qualifiedName() + u"$cinit";
    callRef(MethodRef{cinit, nullptr, classScope}, Value::object(cls), {});
    return cls;
}

Traits* Vm::activationTraits(Method& m) {
    Traits* t = newTraits();
    if (m.body) fillTraits(t, *m.unit, m.body->traits, nullptr, nullptr, false, nullptr);
    return t;
}

Object* Vm::newCatchScope(AbcUnit& unit, const abc::ExceptionRecord& e) {
    Traits* t = newTraits();
    if (e.varName) {
        const RtMultiname& mn = unit.multinames[e.varName];
        if (mn.local) {
            t->slots.push_back(SlotInfo{});
            t->add(mn.local->text, Binding{mn.nss.empty() ? publicNs : mn.nss[0], BindingKind::Slot, 0});
        }
    }
    return heap.make<Object>(t, nullptr);
}

// ---- types ------------------------------------------------------------------------------------------

ClassObject* Vm::resolveClass(AbcUnit& unit, uint32_t index) {
    if (index == 0 || index >= unit.multinames.size()) return nullptr;
    if (unit.typeCache.size() != unit.multinames.size()) unit.typeCache.assign(unit.multinames.size(), nullptr);
    if (ClassObject* c = unit.typeCache[index]) return c;
    const RtMultiname& mn = unit.multinames[index];
    ClassObject* result = nullptr;
    if (mn.kind == abc::MultinameKind::TypeName) {
        ClassObject* base = resolveClass(unit, mn.typeBase);
        std::vector<Value> params;
        for (uint32_t p : mn.typeParams) {
            ClassObject* pc = resolveClass(unit, p);
            params.push_back(pc ? Value::object(pc) : Value::null());
        }
        result = base ? applyType(Value::object(base), params) : nullptr;
    } else {
        if (!mn.local || mn.local->text == u"*") return nullptr;
        Name n = name(unit, index);
        Object* g = findDefinition(n);
        if (!g) throwError(classes.verifyError, 1014, {toUtf8(mn.local->text)});
        Value v = getProperty(Value::object(g), n);
        if (v.isObject()) result = dynamic_cast<ClassObject*>(v.asObject());
        if (!result) return nullptr; // defined but not made yet: no check until it exists
    }
    unit.typeCache[index] = result;
    return result;
}

ClassObject* Vm::classOf(const Value& v) {
    switch (v.kind()) {
    case Kind::Undefined:
    case Kind::Null: return nullptr;
    case Kind::Boolean: return classes.boolean;
    case Kind::Int: return classes.intClass;
    case Kind::UInt: return classes.uintClass;
    case Kind::Number: {
        double d = v.asDouble();
        if (d == std::trunc(d) && d >= -2147483648.0 && d <= 2147483647.0 && !(d == 0 && std::signbit(d)))
            return classes.intClass;
        return classes.number;
    }
    case Kind::String: return classes.string;
    case Kind::Object: {
        Object* o = v.asObject();
        if (dynamic_cast<ClassObject*>(o)) return classes.cls;
        if (o->cls) return o->cls;
        if (dynamic_cast<FunctionObject*>(o)) return classes.function;
        return classes.object;
    }
    }
    return nullptr;
}

Object* Vm::prototypeOf(const Value& v) {
    ClassObject* c = classOf(v);
    return c ? c->prototype : nullptr;
}

bool Vm::isType(const Value& v, ClassObject* cls) {
    if (!cls) return true;
    if (v.isNullish()) return false;
    if (cls == classes.object) return true;
    if (v.isNumeric()) {
        double d = v.numeric();
        if (cls == classes.number) return true;
        if (cls == classes.intClass) return d == std::trunc(d) && d >= -2147483648.0 && d <= 2147483647.0;
        if (cls == classes.uintClass) return d == std::trunc(d) && d >= 0 && d <= 4294967295.0;
        return false;
    }
    ClassObject* c = classOf(v);
    return c && c->isSubclassOf(cls);
}

Value Vm::coerce(const Value& v, ClassObject* cls) {
    if (!cls) return v;
    if (cls == classes.intClass) return Value::integer(toInt32(v));
    if (cls == classes.uintClass) {
        uint32_t u = toUint32(v);
        return u <= 0x7FFFFFFF ? Value::integer(int32_t(u)) : Value::uinteger(u);
    }
    if (cls == classes.number) return Value::number(toNumber(v));
    if (cls == classes.boolean) return Value::boolean(toBoolean(v));
    if (cls == classes.string) return v.isNullish() ? Value::null() : Value::string(toString(v));
    if (v.isNullish()) return Value::null();
    if (cls == classes.object || isType(v, cls)) return v;
    std::string from;
    if (v.isObject()) {
        ClassObject* c = classOf(v);
        char addr[32];
        std::snprintf(addr, sizeof addr, "@%llx", (unsigned long long)(reinterpret_cast<uintptr_t>(v.asObject()) & 0xFFFFFFFF));
        from = (c ? yx::avm2::toUtf8(c->qualifiedName()) : std::string("Object")) + addr;
    } else {
        from = toUtf8(v);
    }
    throwTypeError(1034, {from, yx::avm2::toUtf8(dotted(cls))});
}

} // namespace yx::avm2
