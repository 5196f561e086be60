// Property access by name: fixed traits first, then an object's own special keys (array
// indices ...) and dynamic properties, then the prototype chain.
#include "engine/avm2/Vm.h"
#include "engine/avm2/xml/XmlObject.h"

namespace yx::avm2 {

namespace {

// "flash.text.TextField": how error messages name an object's class.
std::string dottedClassName(Vm& vm, const Value& v) {
    ClassObject* c = vm.classOf(v);
    if (!c) return "Object";
    std::u16string n = c->ns && !c->ns->uri.empty() ? c->ns->uri + u"." + c->name : c->name;
    if (v.isObject() && v.asObject() == c) n += u"$";
    return toUtf8(n);
}

Value specialKey(const Name& name) {
    return name.hasKey ? name.key : Value::string(name.local);
}

} // namespace

bool Vm::isArrayIndex(const std::u16string& s, uint32_t& index) {
    if (s.empty() || s.size() > 10) return false;
    if (s.size() > 1 && s[0] == u'0') return false;
    uint64_t v = 0;
    for (char16_t c : s) {
        if (c < u'0' || c > u'9') return false;
        v = v * 10 + (c - u'0');
    }
    if (v >= 0xFFFFFFFFull) return false;
    index = uint32_t(v);
    return true;
}

std::string Vm::nameForError(const Name& name) {
    if (name.hasKey) return toUtf8(name.key);
    if (!name.local) return "*";
    return yx::avm2::toUtf8(name.local->text);
}

Lookup Vm::lookup(Object* obj, const Name& name, bool searchProto) {
    Lookup r;
    if (!obj || !name.local) return r;
    if (obj->traits)
        if (const Binding* b = obj->traits->find(name)) {
            r.where = Lookup::Trait;
            r.holder = obj;
            r.binding = b;
            return r;
        }
    if (!name.hasPublic()) return r;
    for (Object* o = obj; o; o = searchProto ? o->proto : nullptr) {
        if (Value* v = o->dyn.find(name.local->text)) {
            r.where = Lookup::Dynamic;
            r.holder = o;
            r.dynamic = v;
            return r;
        }
        if (!searchProto) break;
    }
    return r;
}

Value Vm::getProperty(const Value& v, const Name& name) {
    if (v.isUndefined()) throwTypeError(1010);
    if (v.isNull()) throwTypeError(1009);
    Object* o = v.isObject() ? v.asObject() : nullptr;
    // XML names its children; only a namespace-qualified method name (AS3::name) reaches traits.
    if (o && o->xmlLike && (name.hasPublic() || !name.local || !o->traits->find(name)))
        return e4x::get(*this, o, e4x::nameFromMultiname(*this, name));
    if (o && name.hasPublic() && (name.local || name.hasKey)) {
        Value out;
        if (o->getSpecial(*this, specialKey(name), out)) return out;
    }
    if (name.hasKey && !name.local) return Value();
    // Primitives reach their class's fixed members and its prototype.
    Traits* traits = o ? o->traits : classOf(v)->instanceTraits;
    if (traits && name.local)
        if (const Binding* b = traits->find(name)) {
            switch (b->kind) {
            case BindingKind::Slot:
            case BindingKind::Const:
            case BindingKind::Class:
                if (o) return o->slots[b->slot];
                return Value();
            case BindingKind::Method: return Value::object(newMethodClosure(traits->methods[b->method], v));
            case BindingKind::Accessor:
                if (b->method == UINT32_MAX)
                    throwReferenceError(1077, {nameForError(name), dottedClassName(*this, v)});
                return callRef(traits->methods[b->method], v, {});
            }
        }
    if (Value out; o && o->proxy(*this, Object::ProxyOp::Get, name, {}, out)) return out;
    if (name.local && name.hasPublic()) {
        for (Object* p = o ? o : prototypeOf(v); p; p = p->proto)
            if (Value* dv = p->dyn.find(name.local->text)) return *dv;
    }
    if ((o && o->sealed) || !o)
        throwReferenceError(1069, {nameForError(name), dottedClassName(*this, v)});
    return Value();
}

void Vm::setProperty(const Value& v, const Name& name, const Value& val, bool init) {
    if (v.isUndefined()) throwTypeError(1010);
    if (v.isNull()) throwTypeError(1009);
    Object* o = v.isObject() ? v.asObject() : nullptr;
    if (o && o->xmlLike) return e4x::put(*this, o, e4x::nameFromMultiname(*this, name), val);
    if (o && name.hasPublic() && (name.local || name.hasKey))
        if (o->setSpecial(*this, specialKey(name), val)) return;
    Traits* traits = o ? o->traits : classOf(v)->instanceTraits;
    if (traits && name.local)
        if (const Binding* b = traits->find(name)) {
            switch (b->kind) {
            case BindingKind::Const:
            case BindingKind::Class:
                if (!init) throwReferenceError(1074, {nameForError(name), dottedClassName(*this, v)});
                [[fallthrough]];
            case BindingKind::Slot: {
                if (!o) break;
                SlotInfo& si = traits->slots[b->slot];
                if (!si.typeResolved && si.unit) {
                    si.type = resolveClass(*const_cast<AbcUnit*>(si.unit), si.typeName);
                    si.typeResolved = true;
                }
                o->slots[b->slot] = si.type ? coerce(val, si.type) : val;
                return;
            }
            case BindingKind::Method:
                throwReferenceError(1037, {nameForError(name), dottedClassName(*this, v)});
            case BindingKind::Accessor: {
                if (b->setter == UINT32_MAX)
                    throwReferenceError(1074, {nameForError(name), dottedClassName(*this, v)});
                Value arg[1] = {val};
                callRef(traits->methods[b->setter], v, arg);
                return;
            }
            }
        }
    if (Value out; o && o->proxy(*this, Object::ProxyOp::Set, name, std::span<const Value>(&val, 1), out)) return;
    if (!o || o->sealed || !name.hasPublic() || !name.local)
        throwReferenceError(1056, {nameForError(name), dottedClassName(*this, v)});
    o->dyn.set(name.local, val);
}

bool Vm::hasProperty(const Value& v, const Name& name) {
    if (v.isNullish()) return false;
    Object* o = v.isObject() ? v.asObject() : nullptr;
    if (o && o->xmlLike) {
        if (e4x::has(*this, o, e4x::nameFromMultiname(*this, name))) return true;
        if (!name.local || !name.hasPublic()) return false;
        for (Object* p = o; p; p = p->proto)
            if (p->dyn.find(name.local->text)) return true;
        return false;
    }
    if (o && name.hasPublic() && o->hasSpecial(*this, specialKey(name))) return true;
    if (!name.local) return false;
    Traits* traits = o ? o->traits : classOf(v)->instanceTraits;
    if (traits && traits->find(name)) return true;
    if (Value out; o && o->proxy(*this, Object::ProxyOp::Has, name, {}, out)) return toBoolean(out);
    if (!name.hasPublic()) return false;
    for (Object* p = o ? o : prototypeOf(v); p; p = p->proto)
        if (p->dyn.find(name.local->text)) return true;
    return false;
}

bool Vm::deleteProperty(const Value& v, const Name& name) {
    if (v.isUndefined()) throwTypeError(1010);
    if (v.isNull()) throwTypeError(1009);
    if (!v.isObject()) return false;
    Object* o = v.asObject();
    if (o->xmlLike) return e4x::remove(*this, o, e4x::nameFromMultiname(*this, name));
    if (name.hasPublic()) {
        bool result = false;
        if (o->deleteSpecial(*this, specialKey(name), result)) return result;
    }
    if (!name.local) return true;
    if (o->traits && o->traits->find(name)) return false;
    if (Value out; o->proxy(*this, Object::ProxyOp::Delete, name, {}, out)) return toBoolean(out);
    if (!name.hasPublic()) return true;
    o->dyn.remove(name.local->text);
    return true;
}

Value Vm::callProperty(const Value& v, const Name& name, std::span<const Value> args, bool lex) {
    if (v.isUndefined()) throwTypeError(1010);
    if (v.isNull()) throwTypeError(1009);
    Object* o = v.isObject() ? v.asObject() : nullptr;
    if (o && o->xmlLike) return e4x::callMethod(*this, o, name, args);
    Traits* traits = o ? o->traits : classOf(v)->instanceTraits;
    if (traits && name.local)
        if (const Binding* b = traits->find(name); b && b->kind == BindingKind::Method)
            return callRef(traits->methods[b->method], v, args);
    if (Value out; o && o->proxy(*this, Object::ProxyOp::Call, name, args, out)) return out;
    Value fn = getProperty(v, name);
    if (!fn.isObject()) throwTypeError(1006, {nameForError(name)});
    return call(fn, lex ? Value::null() : v, args);
}

Value Vm::constructProperty(const Value& v, const Name& name, std::span<const Value> args) {
    Value ctor = getProperty(v, name);
    return construct(ctor, args);
}

Value Vm::get(const Value& obj, std::string_view name) {
    return getProperty(obj, Name::qname(publicNs, str(name)));
}

void Vm::set(const Value& obj, std::string_view name, const Value& v) {
    setProperty(obj, Name::qname(publicNs, str(name)), v);
}

} // namespace yx::avm2
