// GetVariable, SetVariable, DefineLocal(2), Delete, Delete2.
#include "engine/avm1/Interpreter.h"

namespace yx::avm1 {

namespace {

void opGetVariable(Exec& x, const uint8_t*, size_t) {
    std::string name = x.popString();
    Value v = x.vm.getVariable(name);
    // SWF 4 has no movie clip values: a name or path of a clip reads as undefined.
    if (x.f.version < 5 && x.vm.displayOf(v.asObject())) v = Value();
    x.push(std::move(v));
}

void opSetVariable(Exec& x, const uint8_t*, size_t) {
    Value v = x.pop();
    std::string name = x.popString();
    x.vm.setVariable(name, v);
}

void opDefineLocal(Exec& x, const uint8_t*, size_t) {
    Value v = x.pop();
    std::string name = x.popString();
    x.vm.defineLocal(name, v);
}

void opDefineLocal2(Exec& x, const uint8_t*, size_t) {
    std::string name = x.popString();
    bool inFunction = false;
    for (Scope* s = x.f.scope; s; s = s->parent)
        if (s->kind == ScopeKind::Local) inFunction = true;
    if (!inFunction && name.find_first_of(":/.") != std::string::npos) {
        if (x.vm.getVariable(name).isUndefined()) x.vm.defineLocal(name, Value());
        return;
    }
    // Declares without changing an existing local.
    for (Scope* s = x.f.scope; s; s = s->parent) {
        if (s->kind == ScopeKind::Local) {
            if (!s->obj->findOwn(name, x.vm.caseSensitive())) s->obj->defineOwn(name, Value());
            return;
        }
        if (s->kind == ScopeKind::Target) {
            Object* o = x.f.target ? x.f.target : s->obj;
            if (o && !x.vm.hasProperty(o, name)) x.vm.put(o, name, Value());
            return;
        }
    }
}

void opDelete(Exec& x, const uint8_t*, size_t) {
    std::string name = x.popString();
    Value obj = x.pop();
    x.push(x.vm.deleteMember(obj, name));
}

void opDelete2(Exec& x, const uint8_t*, size_t) {
    std::string name = x.popString();
    x.push(x.vm.deleteVariable(name));
}

} // namespace

void registerVariableOps(OpTable& t) {
    t.set(0x1C, opGetVariable);
    t.set(0x1D, opSetVariable);
    t.set(0x3C, opDefineLocal);
    t.set(0x41, opDefineLocal2);
    t.set(0x3A, opDelete);
    t.set(0x3B, opDelete2);
}

} // namespace yx::avm1
