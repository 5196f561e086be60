// Property instructions: by name, by slot, through super, and the scope-chain searches.
#include "engine/avm2/Interpreter.h"
#include "engine/avm2/Opcodes.h"
#include "engine/avm2/xml/XmlObject.h"

namespace yx::avm2 {

namespace {

bool scopeHas(Vm& vm, const Value& scope, bool isWith, bool, const Name& name) {
    // A Proxy on the scope chain (a method's `this`) answers by its own properties; its
    // handlers only see names looked up through `with`.
    if (!isWith && scope.isObject() && std::string_view(scope.asObject()->nativeKind()) == "Proxy")
        return vm.lookup(scope.asObject(), name).where != Lookup::None;
    return vm.hasProperty(scope, name);
}

// The innermost scope object that has `name`, or null.
bool findInScopes(Frame& f, const Name& name, Value& out) {
    for (size_t i = f.scopes.size(); i-- > 0;) {
        bool global = i == 0 && !f.outer;
        if (scopeHas(f.vm, f.scopes[i], f.withScopes[i], global, name)) {
            out = f.scopes[i];
            return true;
        }
    }
    for (Scope* s = f.outer; s; s = s->parent) {
        if (scopeHas(f.vm, s->object, s->isWith, !s->parent, name)) {
            out = s->object;
            return true;
        }
    }
    if (Object* g = f.vm.findDefinition(name)) {
        out = Value::object(g);
        return true;
    }
    return false;
}

Value globalOf(Frame& f) {
    Scope* s = f.outer;
    if (s) {
        while (s->parent) s = s->parent;
        return s->object;
    }
    return f.scopes.empty() ? Value() : f.scopes[0];
}

void findPropStrict(Frame& f, const Instr& in) {
    Name n = f.name(in.a);
    Value out;
    if (!findInScopes(f, n, out)) f.vm.throwReferenceError(1065, {f.vm.nameForError(n)});
    f.push(out);
}

void findProperty(Frame& f, const Instr& in) {
    Name n = f.name(in.a);
    Value out;
    if (!findInScopes(f, n, out)) out = globalOf(f);
    f.push(out);
}

void findDef(Frame& f, const Instr& in) {
    Name n = f.name(in.a);
    Object* g = f.vm.findDefinition(n);
    if (!g) f.vm.throwReferenceError(1065, {f.vm.nameForError(n)});
    f.push(Value::object(g));
}

void getLex(Frame& f, const Instr& in) {
    Name n = f.vm.name(f.unit, in.a);
    Value out;
    if (!findInScopes(f, n, out)) f.vm.throwReferenceError(1065, {f.vm.nameForError(n)});
    f.push(f.vm.getProperty(out, n));
}

void getProperty(Frame& f, const Instr& in) {
    Name n = f.name(in.a);
    Value obj = f.pop();
    f.push(f.vm.getProperty(obj, n));
}

void setProperty(Frame& f, const Instr& in) {
    Value v = f.pop();
    Name n = f.name(in.a);
    Value obj = f.pop();
    f.vm.setProperty(obj, n, v);
}

void initProperty(Frame& f, const Instr& in) {
    Value v = f.pop();
    Name n = f.name(in.a);
    Value obj = f.pop();
    f.vm.setProperty(obj, n, v, true);
}

void deleteProperty(Frame& f, const Instr& in) {
    Name n = f.name(in.a);
    Value obj = f.pop();
    f.push(Value::boolean(f.vm.deleteProperty(obj, n)));
}

Value& slotRef(Frame& f, const Value& obj, uint32_t id) {
    if (obj.isNullish()) f.vm.throwTypeError(obj.isNull() ? 1009 : 1010);
    Object* o = obj.isObject() ? obj.asObject() : nullptr;
    if (!o || id == 0 || id > o->slots.size())
        f.vm.throwError(f.vm.classes.verifyError, 1026,
                        {std::to_string(id), std::to_string(o ? o->slots.size() : 0), f.vm.describeForError(obj)});
    return o->slots[id - 1];
}

void getSlot(Frame& f, const Instr& in) {
    Value obj = f.pop();
    f.push(slotRef(f, obj, in.a));
}

void setSlotValue(Frame& f, const Value& obj, uint32_t id, const Value& v) {
    Value& slot = slotRef(f, obj, id);
    Object* o = obj.asObject();
    SlotInfo& si = o->traits->slots[id - 1];
    if (!si.typeResolved && si.unit) {
        si.type = f.vm.resolveClass(*const_cast<AbcUnit*>(si.unit), si.typeName);
        si.typeResolved = true;
    }
    slot = si.type ? f.vm.coerce(v, si.type) : v;
}

void setSlot(Frame& f, const Instr& in) {
    Value v = f.pop();
    Value obj = f.pop();
    setSlotValue(f, obj, in.a, v);
}

void getGlobalSlot(Frame& f, const Instr& in) { f.push(slotRef(f, globalOf(f), in.a)); }
void setGlobalSlot(Frame& f, const Instr& in) { setSlotValue(f, globalOf(f), in.a, f.pop()); }

ClassObject* superClass(Frame& f) {
    ClassObject* c = f.method.declaringClass;
    if (!c || !c->base) f.vm.throwError(f.vm.classes.verifyError, 1035, {toUtf8(f.method.displayName)});
    return c->base;
}

void getSuper(Frame& f, const Instr& in) {
    Name n = f.name(in.a);
    Value obj = f.pop();
    ClassObject* base = superClass(f);
    const Binding* b = base->instanceTraits->find(n);
    if (!b) {
        f.push(f.vm.getProperty(obj, n));
        return;
    }
    Traits* t = base->instanceTraits;
    switch (b->kind) {
    case BindingKind::Method: f.push(Value::object(f.vm.newMethodClosure(t->methods[b->method], obj))); break;
    case BindingKind::Accessor:
        if (b->method == UINT32_MAX) f.vm.throwReferenceError(1077, {f.vm.nameForError(n), f.vm.describeForError(obj)});
        f.push(f.vm.callRef(t->methods[b->method], obj, {}));
        break;
    default: f.push(obj.isObject() ? obj.asObject()->slots[b->slot] : Value()); break;
    }
}

void setSuper(Frame& f, const Instr& in) {
    Value v = f.pop();
    Name n = f.name(in.a);
    Value obj = f.pop();
    ClassObject* base = superClass(f);
    const Binding* b = base->instanceTraits->find(n);
    if (b && b->kind == BindingKind::Accessor && b->setter != UINT32_MAX) {
        Value arg[1] = {v};
        f.vm.callRef(base->instanceTraits->methods[b->setter], obj, arg);
        return;
    }
    f.vm.setProperty(obj, n, v);
}

void in(Frame& f, const Instr&) {
    Value obj = f.pop();
    Value key = f.pop();
    if (obj.isNullish()) f.vm.throwTypeError(obj.isNull() ? 1009 : 1010);
    Name n = Name::qname(f.vm.publicNs, f.vm.toString(key));
    n.hasKey = true;
    n.key = key;
    f.push(Value::boolean(f.vm.hasProperty(obj, n)));
}

// The default xml namespace lasts until the method that set it returns (Interpreter::run).
void dxns(Frame& f, const Instr& in) {
    String* uri = f.unit.strings[in.a];
    f.vm.defaultXmlNs = f.vm.ns(NsKind::Public, uri ? uri->text : u"");
}
void dxnsLate(Frame& f, const Instr&) {
    Value v = f.pop();
    XmlNs ns;
    e4x::namespaceParts(f.vm, v, ns);
    f.vm.defaultXmlNs = f.vm.ns(NsKind::Public, ns.uri->text);
}

void getDescendants(Frame& f, const Instr& in) {
    Name n = f.name(in.a);
    Value obj = f.pop();
    if (!e4x::isXmlValue(obj)) f.vm.throwTypeError(1016, {f.vm.describeForError(obj)});
    f.push(Value::object(e4x::descendants(f.vm, obj, e4x::nameFromMultiname(f.vm, n))));
}

void checkFilter(Frame& f, const Instr&) {
    Value& v = f.top();
    ClassObject* c = f.vm.classOf(v);
    if (!c || (c != f.vm.classes.xml && c != f.vm.classes.xmlList))
        f.vm.throwTypeError(1123, {c ? toUtf8(c->name) : f.vm.toUtf8(v)});
}

} // namespace

void registerPropertyOps(OpHandler* t) {
    t[op::findpropstrict] = &findPropStrict;
    t[op::findproperty] = &findProperty;
    t[op::finddef] = &findDef;
    t[op::getlex] = &getLex;
    t[op::getproperty] = &getProperty;
    t[op::setproperty] = &setProperty;
    t[op::initproperty] = &initProperty;
    t[op::deleteproperty] = &deleteProperty;
    t[op::getslot] = &getSlot;
    t[op::setslot] = &setSlot;
    t[op::getglobalslot] = &getGlobalSlot;
    t[op::setglobalslot] = &setGlobalSlot;
    t[op::getsuper] = &getSuper;
    t[op::setsuper] = &setSuper;
    t[op::in] = &in;
    t[op::dxns] = &dxns;
    t[op::dxnslate] = &dxnsLate;
    t[op::getdescendants] = &getDescendants;
    t[op::checkfilter] = &checkFilter;
}

} // namespace yx::avm2
